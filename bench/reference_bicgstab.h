#pragma once
// A plain serial ILU(0)-preconditioned BiCGSTAB on the five-point operator of an n by n grid,
// held in compressed rows: the yardstick that the flow step of the same size is set beside
// (bench_flow_step, BM_ReferenceBicgstab). One call factorises and runs a fixed number of
// iterations, as the step's pressure solve does.
#include <vector>

namespace kav::bench {

struct ReferenceSystem {
  int n = 0;  // unknowns
  std::vector<int> rowptr, col, diag;
  std::vector<double> val, lu, b, x;
  std::vector<double> r, r0, p, v, s, t, y, z;
};

// The operator 4.01 on the diagonal, -1 to each of the four neighbours (the grid's edges
// closed), and a right-hand side that varies across the grid.
ReferenceSystem reference_system(int nside);

// ILU(0) of the matrix, then `iterations` BiCGSTAB iterations from x = 0; returns the final
// residual's norm.
double reference_solve(ReferenceSystem& s, int iterations);

}  // namespace kav::bench
