// The trial of a stage's team against one thread: given the times of its first calls, the
// threads of every call and the verdict.
#include "numerics/team_trial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/threads.h"

namespace kav {
namespace {

// Runs a trial of 4 threads asked for with the given time per unit of work for the calls on one
// thread and on the team, in the order they come; returns the threads of each call.
std::vector<int> run_trial(TeamTrial& t, const std::vector<double>& one,
                           const std::vector<double>& team, int calls) {
  std::vector<int> threads;
  size_t a = 0, b = 0;
  for (int c = 0; c < calls; ++c) {
    const int n = trial_threads(t, 4, false);
    threads.push_back(n);
    if (t.pending == 1) trial_note(t, one.at(a++));
    if (t.pending == 2) trial_note(t, team.at(b++));
  }
  return threads;
}

TEST(TeamTrial, TheTeamKeepsTheStageOnlyWhereItIsClearlyFaster) {
  struct Case {
    const char* what;
    std::vector<double> one, team;
    TeamTrial::Verdict verdict;
  };
  const Case cases[] = {
      {"twice as fast on the team",
       {2.0, 2.1, 2.0, 2.0},
       {1.0, 1.1, 1.0, 1.0},
       TeamTrial::Verdict::team},
      {"slower on the team", {1.0, 1.0, 1.0, 1.0}, {1.4, 1.3, 1.5, 1.4}, TeamTrial::Verdict::one},
      // 3 % faster is within what a shared machine's noise gives: one thread.
      {"hardly faster on the team",
       {1.0, 1.0, 1.0, 1.0},
       {0.97, 0.97, 0.97, 0.97},
       TeamTrial::Verdict::one},
      // The least time of each side counts: one slow call on one thread (other work took its
      // core) does not hand the stage to the team.
      {"one slow call on one thread",
       {3.0, 1.0, 1.0, 1.0},
       {1.2, 1.2, 1.2, 1.2},
       TeamTrial::Verdict::one},
      {"one slow call on the team",
       {1.0, 1.0, 1.0, 1.0},
       {3.0, 0.5, 0.6, 0.6},
       TeamTrial::Verdict::team},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TeamTrial t;
    const std::vector<int> threads = run_trial(t, c.one, c.team, 10);
    // A first call on one thread, the trial's calls (one, team, team, one, one, team), then the
    // verdict's.
    const int after = c.verdict == TeamTrial::Verdict::team ? 4 : 1;
    EXPECT_EQ(threads, (std::vector<int>{1, 1, 4, 4, 1, 1, 4, after, after, after}));
    EXPECT_EQ(t.verdict, c.verdict);
  }
}

// A stage whose calls alternate between two kinds of work (a forward and a backward pass, two
// equations' factorisations) that take the same time on either side: both sides time both
// kinds, so neither looks faster. Taken in plain turns, one side would have timed only the
// cheap kind and won by its cost alone.
TEST(TeamTrial, CallsOfAlternatingKindsWeighBothSidesAlike) {
  for (const double second_kind : {1.5, 0.6}) {
    SCOPED_TRACE(second_kind);
    TeamTrial t;
    std::vector<int> threads;
    for (int c = 0; c < 10; ++c) {
      threads.push_back(trial_threads(t, 4, false));
      // Calls 0, 2, 4, ... are the first kind, costing 1 on one thread and on the team; the
      // others the second kind. The team is no faster: one thread keeps the stage.
      if (t.pending != 0) trial_note(t, c % 2 == 0 ? 1.0 : second_kind);
    }
    EXPECT_EQ(t.verdict, TeamTrial::Verdict::one);
    EXPECT_EQ(t.best_one, t.best_team);
    EXPECT_EQ(threads.back(), 1);
  }
}

// A halving trial (a row pipeline's): where the whole team of 8 lost, half of it takes its turns
// against one thread anew, without an untimed first call, and so on down to two threads. The
// team it keeps is the first that wins; where none wins, one thread.
TEST(TeamTrial, AHalvingTrialTriesHalfTheTeamWhereTheWholeLost) {
  struct Case {
    const char* what;
    double eight, four, two;  // time per unit of work on each team; 1 on one thread
    const char* threads;      // of each call; bars set the trials apart
    TeamTrial::Verdict verdict;
    int size;
  };
  const Case cases[] = {
      {"eight win", 0.5, 0.4, 0.4, "1 1 8 8 1 1 8 | 8 8", TeamTrial::Verdict::team, 0},
      {"four win", 1.2, 0.6, 0.4, "1 1 8 8 1 1 8 | 1 4 4 1 1 4 | 4 4", TeamTrial::Verdict::team, 4},
      {"two win", 1.2, 1.1, 0.7, "1 1 8 8 1 1 8 | 1 4 4 1 1 4 | 1 2 2 1 1 2 | 2 2",
       TeamTrial::Verdict::team, 2},
      {"none wins", 1.2, 1.1, 1.0, "1 1 8 8 1 1 8 | 1 4 4 1 1 4 | 1 2 2 1 1 2 | 1 1",
       TeamTrial::Verdict::one, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TeamTrial t = halving_trial();
    std::string threads;
    const std::string expected = c.threads;
    while (threads.size() < expected.size()) {
      if (!threads.empty()) threads += expected[threads.size() + 1] == '|' ? " | " : " ";
      const int n = trial_threads(t, 8, false);
      threads += std::to_string(n);
      trial_note(t, n == 8 ? c.eight : n == 4 ? c.four : n == 2 ? c.two : 1.0);
    }
    EXPECT_EQ(threads, c.threads);
    EXPECT_EQ(t.verdict, c.verdict);
    EXPECT_EQ(t.size, c.size);
    // Opened again (the end of a ramp), the trial starts from the whole team, still halving.
    trial_restart(t);
    EXPECT_TRUE(t.halves);
    EXPECT_EQ(t.size, 0);
    EXPECT_EQ(t.verdict, TeamTrial::Verdict::open);
  }
  // A trial that does not halve keeps one thread where the team lost; three threads are not
  // halved (one and a half threads would be one).
  for (const int asked : {8, 3}) {
    TeamTrial t;
    t.halves = asked == 3;
    for (int k = 0; k < 7; ++k) trial_note(t, trial_threads(t, asked, false) == 1 ? 1.0 : 1.5);
    EXPECT_EQ(t.verdict, TeamTrial::Verdict::one);
    EXPECT_EQ(t.size, 0);
    EXPECT_EQ(trial_threads(t, asked, false), 1);
  }
}

// The machine's load changes through a run: a verdict stands for kAgain calls (those on one
// thread asked for count, those of a fixed team do not), and the next call opens the trial again
// from the whole team, without an untimed first call; its six calls give the new verdict.
TEST(TeamTrial, AVerdictStandsForItsCallsAndTheTrialIsMadeAgain) {
  struct Case {
    const char* what;
    double first, again;  // the team's time per unit of work in each trial; 1 on one thread
    TeamTrial::Verdict before, after;
  };
  const Case cases[] = {
      {"the team loses once others hold its cores", 0.5, 3.0, TeamTrial::Verdict::team,
       TeamTrial::Verdict::one},
      {"the team wins once the cores are free", 1.5, 0.5, TeamTrial::Verdict::one,
       TeamTrial::Verdict::team},
      {"nothing changed", 0.5, 0.5, TeamTrial::Verdict::team, TeamTrial::Verdict::team},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TeamTrial t;
    double team = c.first;
    auto call = [&](int asked, bool fixed) {
      const int n = trial_threads(t, asked, fixed);
      if (t.pending != 0) trial_note(t, n == 1 ? 1.0 : team);
      return n;
    };
    for (int k = 0; k < TeamTrial::kFirst + 2 * TeamTrial::kPairs; ++k) call(4, false);
    ASSERT_EQ(t.verdict, c.before);
    const int kept = c.before == TeamTrial::Verdict::team ? 4 : 1;
    for (int k = 0; k < TeamTrial::kAgain; k += 2) {
      EXPECT_EQ(call(4, false), kept);
      EXPECT_EQ(call(1, false), 1);
      EXPECT_EQ(call(4, true), 4);
    }
    EXPECT_EQ(t.verdict, c.before);
    EXPECT_EQ(t.rounds, 0);
    team = c.again;
    std::vector<int> threads;
    for (int k = 0; k < 2 * TeamTrial::kPairs; ++k) threads.push_back(call(4, false));
    EXPECT_EQ(threads, (std::vector<int>{1, 4, 4, 1, 1, 4}));
    EXPECT_EQ(t.rounds, 1);
    EXPECT_EQ(t.verdict, c.after);
    EXPECT_EQ(call(4, false), c.after == TeamTrial::Verdict::team ? 4 : 1);
    EXPECT_EQ(t.since, 1);
  }
  // A halving trial that kept two of eight threads tries all eight again.
  TeamTrial t = halving_trial();
  t.verdict = TeamTrial::Verdict::team;
  t.size = 2;
  for (int k = 0; k < TeamTrial::kAgain; ++k) EXPECT_EQ(trial_threads(t, 8, false), 2);
  EXPECT_EQ(trial_threads(t, 8, false), 1);
  trial_note(t, 1.0);
  EXPECT_EQ(trial_threads(t, 8, false), 8);
  EXPECT_TRUE(t.halves);
  EXPECT_EQ(t.rounds, 1);
}

// Calls on the team kept that take longer than the trial's one thread did (other work took the
// team's cores) open the trial again at the kSlow-th in a row, once kWatch calls have passed
// under the verdict; a call as fast as before breaks the row.
TEST(TeamTrial, CallsOnTheTeamSlowerThanOneThreadOpenTheTrialAgain) {
  struct Case {
    const char* what;
    std::vector<double> times;  // of the calls on the team after the first kWatch; 1 on one thread
    int reopened_at;            // the call (from 1) after which the trial is open; 0 never
  };
  const Case cases[] = {
      {"slow from the first", {5.0, 5.0, 5.0, 5.0}, 3},
      {"a fast call breaks the row", {5.0, 5.0, 0.5, 5.0, 5.0, 0.9, 5.0}, 0},
      {"as fast as one thread is not slower", {1.0, 1.0, 1.0, 1.0}, 0},
      {"slow after a fast one", {0.5, 1.1, 1.1, 1.1, 1.1}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TeamTrial t;
    for (int k = 0; k < TeamTrial::kFirst + 2 * TeamTrial::kPairs; ++k)
      trial_note(t, trial_threads(t, 4, false) == 1 ? 1.0 : 0.5);
    ASSERT_EQ(t.verdict, TeamTrial::Verdict::team);
    // Slow calls before kWatch calls under the verdict leave it (noise of the run's first
    // steps); a fast one ends their row.
    for (int k = 0; k < TeamTrial::kWatch; ++k) {
      EXPECT_EQ(trial_threads(t, 4, false), 4);
      trial_note(t, k + 1 < TeamTrial::kWatch ? 5.0 : 0.5);
    }
    EXPECT_EQ(t.verdict, TeamTrial::Verdict::team);
    int reopened_at = 0;
    for (size_t k = 0; k < c.times.size(); ++k) {
      EXPECT_EQ(trial_threads(t, 4, false), reopened_at > 0 ? 1 : 4);
      trial_note(t, c.times[k]);
      if (reopened_at == 0 && t.verdict == TeamTrial::Verdict::open)
        reopened_at = static_cast<int>(k) + 1;
    }
    EXPECT_EQ(reopened_at, c.reopened_at);
    EXPECT_EQ(t.rounds, c.reopened_at > 0 ? 1 : 0);
  }
}

TEST(TeamTrial, CallsOnOneThreadAskedForAndFixedTeamsAreNoSamples) {
  TeamTrial t;
  EXPECT_EQ(trial_threads(t, 4, false), 1);  // the first call
  EXPECT_EQ(trial_threads(t, 4, false), 1);  // the trial's first call on one thread
  trial_note(t, 1.0);
  // Other work left the stage one thread: no call on the team to time.
  EXPECT_EQ(trial_threads(t, 1, false), 1);
  EXPECT_EQ(t.pending, 0);
  trial_note(t, 100.0);  // not a sample: ignored
  // A fixed team is what was asked for, and no sample either.
  EXPECT_EQ(trial_threads(t, 8, true), 8);
  EXPECT_EQ(t.pending, 0);
  trial_note(t, 100.0);
  EXPECT_EQ(t.calls, 2);
  EXPECT_EQ(t.best_one, 1.0);
  // The trial goes on where it stood: the team's turn.
  EXPECT_EQ(trial_threads(t, 4, false), 4);
  EXPECT_EQ(t.pending, 2);
  // A verdict of one thread still yields to a fixed team.
  t.verdict = TeamTrial::Verdict::one;
  EXPECT_EQ(trial_threads(t, 4, false), 1);
  EXPECT_EQ(trial_threads(t, 4, true), 4);
}

TEST(TeamTrial, TheEnvironmentFixesTheTeam) {
  TeamTrial t;
  t.verdict = TeamTrial::Verdict::one;
  {
    const testing::TeamSetting fixed("false");
    EXPECT_EQ(trial_begin(t, 4), 4);
    EXPECT_FALSE(trial_chose_one(t));
  }
  {
    const testing::TeamSetting free(nullptr);
    EXPECT_EQ(trial_begin(t, 4), 1);
    EXPECT_TRUE(trial_chose_one(t));
  }
  // A timed call of the open trial: trial_end notes a time per unit of work (never negative).
  const testing::TeamSetting free(nullptr);
  TeamTrial open;
  EXPECT_EQ(trial_begin(open, 4), 1);
  trial_end(open, 10.0);
  EXPECT_EQ(trial_begin(open, 4), 1);
  EXPECT_EQ(open.pending, 1);
  trial_end(open, 10.0);
  EXPECT_GE(open.best_one, 0.0);
  EXPECT_EQ(open.calls, 2);
}

}  // namespace
}  // namespace kav
