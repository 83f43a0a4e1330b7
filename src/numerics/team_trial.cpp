// The trial of a stage's team against one thread.
#include "numerics/team_trial.h"

#include <omp.h>

#include <algorithm>

#include "numerics/thread_share.h"

namespace kav {

int trial_threads(TeamTrial& t, int requested, bool fixed) {
  t.pending = 0;
  if (requested > 1 && fixed) return requested;
  if (t.verdict != TeamTrial::Verdict::open && ++t.since > TeamTrial::kAgain) trial_reopen(t);
  if (requested <= 1) return 1;
  switch (t.verdict) {
    case TeamTrial::Verdict::one:
      return 1;
    case TeamTrial::Verdict::team:
      t.pending = 3;
      return trial_team(t, requested);
    case TeamTrial::Verdict::open:
      break;
  }
  if (t.calls < TeamTrial::kFirst) {
    ++t.calls;
    return 1;
  }
  // One thread, the team, the team, one thread, and on: the two sides see the same moments of
  // the run, and both kinds of a stage whose calls alternate (team_trial.h).
  const int k = (t.calls - TeamTrial::kFirst) % 4;
  const bool team = k == 1 || k == 2;
  t.pending = team ? 2 : 1;
  if (team) t.tried = trial_team(t, requested);
  return team ? t.tried : 1;
}

void trial_note(TeamTrial& t, double seconds_per_unit) {
  if (t.pending == 3 && t.verdict == TeamTrial::Verdict::team) {
    // Other work may have taken the team's cores since the trial (team_trial.h).
    t.slow = seconds_per_unit > t.best_one ? t.slow + 1 : 0;
    if (t.slow >= TeamTrial::kSlow && t.since >= TeamTrial::kWatch) trial_reopen(t);
    t.pending = 0;
    return;
  }
  if (t.pending == 0 || t.verdict != TeamTrial::Verdict::open) {
    t.pending = 0;
    return;
  }
  double& best = t.pending == 2 ? t.best_team : t.best_one;
  best = std::min(best, seconds_per_unit);
  t.pending = 0;
  if (++t.calls < TeamTrial::kFirst + 2 * TeamTrial::kPairs) return;
  t.verdict = t.best_team < TeamTrial::kGain * t.best_one ? TeamTrial::Verdict::team
                                                          : TeamTrial::Verdict::one;
  // The whole team lost: half of it takes its turns against one thread anew (without an untimed
  // first call: the stage's storage is settled).
  if (t.verdict == TeamTrial::Verdict::one && t.halves && t.tried >= 4) {
    const int half = t.tried / 2;
    trial_restart(t);
    t.size = half;
    t.calls = TeamTrial::kFirst;
  }
}

int trial_begin(TeamTrial& t, int requested) {
  const int threads = trial_threads(t, requested, requested > 1 && team_fixed());
  if (t.pending != 0) t.started = omp_get_wtime();
  return threads;
}

void trial_end(TeamTrial& t, double work) {
  if (t.pending == 0) return;
  trial_note(t, (omp_get_wtime() - t.started) / std::max(work, 1.0));
}

bool trial_chose_one(const TeamTrial& t) {
  return t.verdict == TeamTrial::Verdict::one && !team_fixed();
}

}  // namespace kav
