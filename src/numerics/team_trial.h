#pragma once
// Whether a stage that recurs through a run is faster on its team of threads than on one thread,
// found by timing the run's own first calls of it.
//
// A team pays only where each thread's share of the work outweighs what the team costs: the
// wake-up of the threads, the barriers that wait for the slowest, the cache lines that pass
// between cores. What that costs depends on the machine (a core-to-core round trip took about
// 800 ns on the virtual machines the program was measured on, against 100 ns on a desktop), on
// how busy its cores are and on the size of the stage's work, so no threshold in the code holds
// everywhere: on an 8-core virtual machine, every example case ran 1.1 to 2.8 times as long on
// two threads as on one, while a 500 by 500 basin ran 2.2 times as fast on eight.
//
// So the stage measures itself: after a first call that settles its storage, its next calls run
// on one thread and on the team in the order one, team, team, one, one, team, and each side's
// least time per unit of work counts (the least, because other work on the machine only ever
// adds time). The order matters where a stage's calls alternate between two kinds of work: the
// substitutions' pipeline runs a forward pass, then a backward one; a solver's factorisation
// may serve two equations in turn. Taken one, team, one, team, every call on one thread was a
// backward pass and every call on the team a forward one, and the verdict weighed the two
// passes, not the two team sizes; in the order above each side times both kinds. The team
// keeps the stage for the rest of the run only when it took less than kGain of one thread's
// time; otherwise the stage runs on one thread. Every stage that takes a trial gives the same
// bits on any number of threads, so the trial changes the time of a run, never its result.
//
// A stage that can run on part of its team (a row pipeline, whose share of the rows is made for
// the team's size; the flow step, which sets the team of everything in it) halves its team where
// the whole team lost, and tries again, down to two threads. A pipeline's rows pass their values
// between the threads at every grid row, and a team of many threads may lose to one thread where
// half of it wins: the 250,000-row substitutions of a 500 by 500 basin took 2.4 to 3.0 ms a pass
// on four threads against 5.4 to 6.2 ms on one, while on eight quiet threads the trial found one
// thread faster and the passes (15 % of the step on one thread) stayed on one.
//
// A machine's load changes through a long run: a team chosen on quiet cores waits for threads
// that lost their cores once other work arrives (a 200 by 200 step on two threads took 1.2 to
// 1.9 s a step, against 0.16 s quiet, once a busy loop held one of its cores), and one thread
// chosen on busy cores leaves the team idle once the work has gone. So the calls on the team
// chosen are timed as well: kSlow of them in a row that take longer than the trial's one thread
// did open the trial again (not before kWatch calls under the verdict, so that noise cannot
// keep the stage in trials). And any verdict stands for kAgain calls of the stage at most (those
// on one thread asked for included), when the trial is made again: six calls, three of them on
// the side that loses, about 1 % of the calls between two trials where that side takes twice
// the time. A trial opened again starts from the whole team.
//
// The user's environment can fix the team: with OMP_DYNAMIC=false (OpenMP's own word for "never
// adjust the team size") no trial is made and the stage runs on the team it was given.
#include <limits>

namespace kav {

struct TeamTrial {
  static constexpr int kFirst = 1;       // calls before the trial, on one thread
  static constexpr int kPairs = 3;       // calls on one thread and on the team, each
  static constexpr double kGain = 0.95;  // the team's share of one thread's time to keep it
  static constexpr int kAgain = 300;     // calls a verdict stands for before the next trial
  static constexpr int kSlow = 3;        // calls on the team slower than one thread that end it
  static constexpr int kWatch = 30;      // calls under a verdict before kSlow may end it
  enum class Verdict { open, one, team };
  Verdict verdict = Verdict::open;
  int calls = 0;  // calls of the trial so far (kFirst of them untimed)
  int since = 0;   // calls since the verdict
  int slow = 0;    // calls on the team in a row since then slower than the trial's one thread
  int rounds = 0;  // trials opened again after a verdict
  double best_one = std::numeric_limits<double>::infinity();   // least time per unit of work
  double best_team = std::numeric_limits<double>::infinity();  // the same on the team
  int pending = 0;  // the call under way: 0 untimed, 1 one thread, 2 the team, 3 the verdict's team
  double started = 0.0;  // its start (omp_get_wtime)
  // Whether the stage may run on part of the team (then a lost trial halves it), the most
  // threads it takes (0: the team asked for) and the threads of the trial's calls on the team.
  bool halves = false;
  int size = 0;
  int tried = 0;
};

// A trial that halves its team where the whole team lost.
inline TeamTrial halving_trial() {
  TeamTrial t;
  t.halves = true;
  return t;
}

// The trial opened again on the whole team asked for, as a new one (its kind and its count of
// rounds are kept).
inline void trial_restart(TeamTrial& t) {
  const bool halves = t.halves;
  const int rounds = t.rounds;
  t = TeamTrial{};
  t.halves = halves;
  t.rounds = rounds;
}

// Opens a trial that has given its verdict again, on the whole team asked for: its next calls
// take their turns anew, without an untimed first call (the stage's storage is settled). A trial
// still open goes on as it is.
inline void trial_reopen(TeamTrial& t) {
  if (t.verdict == TeamTrial::Verdict::open) return;
  trial_restart(t);
  t.calls = TeamTrial::kFirst;
  ++t.rounds;
}

// The threads of the stage's next call when `requested` are asked for (the team is fixed when
// `fixed`): one during the trial's calls on one thread and once the trial found the team slower,
// the team otherwise (`requested`, or fewer where a halving trial has cut it: trial_team).
// Notes which side of the trial the call stands for. The call after kAgain calls under a verdict
// opens the trial again (trial_reopen): the first of its calls where more than one thread is
// asked for.
int trial_threads(TeamTrial& t, int requested, bool fixed);

// Notes the time per unit of work of the call that trial_threads last gave the threads of, and
// gives the verdict once the trial's calls are done; under a verdict of the team, opens the
// trial again where kSlow calls in a row took longer than the trial's one thread.
void trial_note(TeamTrial& t, double seconds_per_unit);

// The team of a stage when `requested` threads are asked for: `requested`, or at most the
// threads that a halving trial has come down to.
inline int trial_team(const TeamTrial& t, int requested) {
  return t.size > 0 && t.size < requested ? t.size : requested;
}

// trial_threads for this process's environment (OMP_DYNAMIC), with the call's clock started.
int trial_begin(TeamTrial& t, int requested);

// Ends the call begun by trial_begin: it did `work` units of work (cells times iterations, rows).
void trial_end(TeamTrial& t, double work);

// Whether the trial has found one thread faster and the environment leaves the choice to it: a
// stage may then skip what only its team needs (a pipeline's schedule).
bool trial_chose_one(const TeamTrial& t);

}  // namespace kav
