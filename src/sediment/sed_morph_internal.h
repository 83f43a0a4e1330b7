#pragma once
// Helpers shared by the bed-side routines of the sediment step.
#include <cmath>

namespace kav::sed_detail {

// A value kept with its sign and the cell where its magnitude is largest. Of two equal
// magnitudes the lower cell wins, so that the merge of per-thread results does not depend on
// the order in which the threads arrive.
struct CellMax {
  double v = 0.0;
  int cell = 1;
  void offer(double value, int c) {
    if (std::abs(value) > std::abs(v)) {
      v = value;
      cell = c;
    }
  }
};

inline CellMax cell_max_merge(const CellMax& a, const CellMax& b) {
  if (std::abs(b.v) > std::abs(a.v)) return b;
  if (std::abs(b.v) == std::abs(a.v) && b.cell < a.cell) return b;
  return a;
}

// The largest value and its cell, ties to the lower cell.
struct CellTop {
  double v = 0.0;
  int cell = 1;
  void offer(double value, int c) {
    if (value > v) {
      v = value;
      cell = c;
    }
  }
};

inline CellTop cell_top_merge(const CellTop& a, const CellTop& b) {
  if (b.v > a.v || (b.v == a.v && b.cell < a.cell)) return b;
  return a;
}

}  // namespace kav::sed_detail

// Each thread's copy starts empty: a copy taken from the shared value may already hold another
// thread's result (the LLVM runtime merges finished threads into it while others start), and
// a tie would then keep that thread's cell instead of the lowest.
#pragma omp declare reduction(cellmax                                                       \
                              : kav::sed_detail::CellMax                                    \
                              : omp_out = kav::sed_detail::cell_max_merge(omp_out, omp_in)) \
    initializer(omp_priv = kav::sed_detail::CellMax{})

#pragma omp declare reduction(celltop                                                       \
                              : kav::sed_detail::CellTop                                    \
                              : omp_out = kav::sed_detail::cell_top_merge(omp_out, omp_in)) \
    initializer(omp_priv = kav::sed_detail::CellTop{})
