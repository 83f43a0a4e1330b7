// Gauss-Seidel and SOR sweeps over the active cells.
//
// A sweep updates every active cell once, in place, so that a cell updated earlier in the sweep
// enters the neighbour sum of the cells after it. Each update reads neighbours that the same
// sweep writes, so a plain parallel split of the cells would make the iterate depend on the
// thread count and on timing; the sweeps run through the grid's row pipeline instead, which
// gives the sequential result.
#include <algorithm>
#include <cmath>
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

// The members that sweep the first ncells mod 5 cells on one thread and the rest in groups of
// five: through the row pipeline every sweep gives the sequential ascending result, so they are
// the ascending sweeps above.
SolverOutcome solv_gs(const CellSystem& e, int maxit, double* phi) {
  return gauss_seidel(e, maxit, phi);
}

SolverOutcome solv_sor(const CellSystem& e, int maxit, double omega, double* phi) {
  return gauss_seidel_sor(e, maxit, omega, phi);
}

// Symmetric over-relaxation with a factor that rises from 1 (plain symmetric Gauss-Seidel in
// the first double sweep) towards 1.8: omega_j = 1 + 0.8 tanh(0.3 j), j = 0, 1, 2, ...
double ssorac_omega(int j) {
  return 1.0 + 0.8 * std::tanh(0.3 * j);
}

SolverOutcome solv_ssorac(const CellSystem& e, int maxit, double* phi) {
  const int npairs = std::max(maxit, 0) / 2;
  for (int j = 0; j < npairs; ++j) {
    const double omega = ssorac_omega(j);
    sweep<true>(e, omega, phi, true);
    sweep<true>(e, omega, phi, false);
  }
  return swept(2 * npairs);
}

}  // namespace kav
