#pragma once
// How many threads a flow step takes on a machine shared with other work.
//
// A parallel region ends at a barrier that waits for its slowest thread. When other processes
// hold the cores, a thread of the team waits for a core of its own and the whole team waits with
// it: on an 8-core machine whose cores were all kept busy, a 500 by 500 step took 2.7 s on 8
// threads and 1.15 s on 1. So before each step the program counts the tasks of other processes
// that are ready to run (the kernel's count of runnable tasks, less this process's own running
// threads) and gives the step the cores they leave: at most the thread count the run asked for,
// at least one. A run gives the same bits on any number of threads (docs/architecture.md), so
// the count changes the time of a step, never its result.
//
// The count is an instant's, and a short-lived task (a kernel worker, a shell command) is often
// caught in it. A step therefore goes to fewer threads only when other work has been seen at the
// last few steps in a row (the run's first count stands for the steps before it: work that is
// there when the run starts is taken as lasting), and back to more as soon as it is gone. A
// low-priority background job counts as other work: the step leaves it its core.
//
// The user's environment can fix the team: OMP_DYNAMIC=false, OpenMP's own word for "never adjust
// the team size", keeps the thread count the run asked for.
namespace kav {

struct ThreadShare {
  static constexpr int kSamples = 3;
  int recent[kSamples] = {0, 0, 0};  // tasks of other processes ready to run, last steps
  int next = 0;
  bool started = false;  // the first count stands for the steps before it
};

// Whether the environment fixes the team: OMP_DYNAMIC=false (or 0, no).
bool team_fixed();

// Tasks of other processes ready to run at this instant; -1 when the system does not say.
int runnable_elsewhere();

// The thread count of a step on `cores` cores when the run asked for `requested` and
// `busy_now` tasks of other processes are ready to run (-1: unknown). Notes the count in `share`.
int share_threads(ThreadShare& share, int cores, int busy_now, int requested);

// The same for this machine at this instant; `requested` when OMP_DYNAMIC=false.
int step_threads(ThreadShare& share, int requested);

}  // namespace kav
