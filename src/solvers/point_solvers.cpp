// Gauss-Seidel and SOR sweeps over the active cells.
//
// A sweep updates every active cell once, in place, so that a cell updated earlier in the sweep
// enters the neighbour sum of the cells after it. Each update reads neighbours that the same
// sweep writes, so a plain parallel split of the cells would make the iterate depend on the
// thread count and on timing; the sweeps run through the grid's row pipeline instead, which
// gives the sequential result.
#include <algorithm>
#include <limits>

#include "solvers/row_pipeline.h"
#include "solvers/solvers_internal.h"

namespace kav {

namespace {

template <bool Four, bool Relaxed>
void sweep(const CellSystem& e, double omega, double* phi, bool forward) {
  const double w1 = 1.0 - omega;
  auto update = [&](int i) {
    const double s = nbsum<Four>(e, i, phi);
    if constexpr (Relaxed)
      phi[i - 1] = w1 * phi[i - 1] + omega * (s + e.su[i - 1]) / e.ap[i - 1];
    else
      phi[i - 1] = (s + e.su[i - 1]) / e.ap[i - 1];
  };
  row_pipeline_run(e.pipe, e.ncells, forward, update);
}

template <bool Relaxed>
void sweep(const CellSystem& e, double omega, double* phi, bool forward) {
  if (e.four)
    sweep<true, Relaxed>(e, omega, phi, forward);
  else
    sweep<false, Relaxed>(e, omega, phi, forward);
}

SolverOutcome swept(int nsweeps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return make_outcome(nsweeps, nan, nan, SolverStop::sweeps);
}

}  // namespace

SolverOutcome gauss_seidel(const CellSystem& e, int maxit, double* phi) {
  for (int it = 1; it <= maxit; ++it) sweep<false>(e, 1.0, phi, true);
  return swept(std::max(maxit, 0));
}

SolverOutcome gauss_seidel_sor(const CellSystem& e, int maxit, double omega, double* phi) {
  for (int it = 1; it <= maxit; ++it) sweep<true>(e, omega, phi, true);
  return swept(std::max(maxit, 0));
}

// Symmetric forms: maxit/2 double sweeps (ascending, then descending); an odd count loses its
// last sweep.
SolverOutcome solv_sgs(const CellSystem& e, int maxit, double* phi) {
  const int npairs = std::max(maxit, 0) / 2;
  for (int it = 1; it <= npairs; ++it) {
    sweep<false>(e, 1.0, phi, true);
    sweep<false>(e, 1.0, phi, false);
  }
  return swept(2 * npairs);
}

SolverOutcome solv_ssor(const CellSystem& e, int maxit, double omega, double* phi) {
  const int npairs = std::max(maxit, 0) / 2;
  for (int it = 1; it <= npairs; ++it) {
    sweep<true>(e, omega, phi, true);
    sweep<true>(e, omega, phi, false);
  }
  return swept(2 * npairs);
}

}  // namespace kav
