#pragma once
// How many threads a parallel loop over cells or faces takes, and how a loop on one thread
// stays out of the OpenMP runtime.
//
// Starting a parallel region wakes every thread of the team and ends at a barrier that waits
// for the last of them: a few microseconds on an idle machine, far more when other work holds
// the cores and a woken thread has to wait for one. A loop that gives each thread only a little
// work is therefore slower on many threads than on few. loop_threads gives a loop one thread per
// loop_min_per_thread items, at most the team's size.
//
// Only loops whose result does not depend on how the items are shared take it (each item
// written by its own iteration, no sums across items): there the thread count changes the time,
// never a bit of the result. The flow step's heavy loops of this kind share their items guided,
// not in fixed blocks: the cores of a virtual machine do not run at one speed, and a loop cut in
// equal blocks waits for the slowest core.
//
// A parallel region of one thread still goes through the runtime, and the runtime ends every
// region at a barrier whose last thread makes a wake-up system call, even when no other thread
// waits: a run on one thread made hundreds of them a step, each dear on a virtual machine.
// team_region therefore decides the team before the region and, for one thread, calls the
// region's code as a plain function: its worksharing loops (`#pragma omp for`), outside any
// region, run every iteration on the calling thread without a barrier or a system call.
#include <omp.h>

#include <algorithm>

namespace kav {

inline constexpr int loop_min_per_thread = 8192;

inline int loop_threads(int n) {
  return std::clamp(n / loop_min_per_thread, 1, omp_get_max_threads());
}

// Runs region() as an OpenMP parallel region of `threads` threads, or, when that is one thread,
// as a plain call. region() shares its loops with `#pragma omp for` (never `parallel`), holds
// no reduction clause (a reduction needs a variable shared in the region: each thread sums into
// a variable of its own and adds it to the shared one atomically at the end) and ends no loop
// with `nowait` whose results the next loop reads. Within an enclosing parallel region the region is
// nested as before, so that its loops bind to its own team, not to the enclosing one.
template <class Region>
void team_region(int threads, Region&& region) {
  if (threads <= 1 && !omp_in_parallel()) {
    region();
    return;
  }
#pragma omp parallel num_threads(std::max(threads, 1))
  region();
}

}  // namespace kav
