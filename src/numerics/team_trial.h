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
// The user's environment can fix the team: with OMP_DYNAMIC=false (OpenMP's own word for "never
// adjust the team size") no trial is made and the stage runs on the team it was given.
#include <limits>

namespace kav {

struct TeamTrial {
  static constexpr int kFirst = 1;       // calls before the trial, on one thread
  static constexpr int kPairs = 3;       // calls on one thread and on the team, each
  static constexpr double kGain = 0.95;  // the team's share of one thread's time to keep it
  enum class Verdict { open, one, team };
  Verdict verdict = Verdict::open;
  int calls = 0;  // calls of the trial so far (kFirst of them untimed)
  double best_one = std::numeric_limits<double>::infinity();   // least time per unit of work
  double best_team = std::numeric_limits<double>::infinity();  // the same on the team
  int pending = 0;       // the call under way: 0 no sample, 1 one thread, 2 the team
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

// The trial opened again on the whole team asked for, as a new one (the kind it is kept).
inline void trial_restart(TeamTrial& t) {
  const bool halves = t.halves;
  t = TeamTrial{};
  t.halves = halves;
}

// The threads of the stage's next call when `requested` are asked for (the team is fixed when
// `fixed`): one during the trial's calls on one thread and once the trial found the team slower,
// the team otherwise (`requested`, or fewer where a halving trial has cut it: trial_team).
// Notes which side of the trial the call stands for.
int trial_threads(TeamTrial& t, int requested, bool fixed);

// Notes the time per unit of work of the call that trial_threads last gave the threads of, and
// gives the verdict once the trial's calls are done.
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
