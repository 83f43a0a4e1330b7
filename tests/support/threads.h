#pragma once
// Running a block of test code on a chosen number of OpenMP threads.
#include <omp.h>

namespace kav::testing {

// Runs f on n threads, then goes back to one.
template <class F>
void on_threads(int n, F&& f) {
  omp_set_num_threads(n);
  f();
  omp_set_num_threads(1);
}

}  // namespace kav::testing
