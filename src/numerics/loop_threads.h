#pragma once
// How many threads a parallel loop over cells or faces takes.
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
#include <omp.h>

#include <algorithm>

namespace kav {

inline constexpr int loop_min_per_thread = 8192;

inline int loop_threads(int n) {
  return std::clamp(n / loop_min_per_thread, 1, omp_get_max_threads());
}

}  // namespace kav
