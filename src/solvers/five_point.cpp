// Solvers of the five-point equation of a Cartesian grid: the strongly implicit procedure and
// the conjugate gradient method preconditioned by the diagonal incomplete Cholesky
// factorisation (also used by the BiCGSTAB form in krylov.cpp). Faces 1..4 are north, east,
// south, west; south and west neighbours carry lower numbers (solver_init sends every other
// grid to GMRES). Dummy-cell entries of the work vectors stay zero, so a dummy neighbour adds
// nothing to the factors, the sweeps and the products; the known dummy values of phi enter
// through the residual only.
//
// The factorisations and triangular sweeps need the values just computed for a cell's earlier
// (or, backwards, later) neighbours; they run through the grid's row pipeline, which gives the
// sequential result. Residuals, products and updates are plain parallel loops.
#include <cmath>

#include "solvers/row_pipeline.h"
#include "solvers/solvers_internal.h"

namespace kav {

namespace {

// max(x, f) that also gives f for a NaN.
inline double floor_at(double x, double f) {
  return x > f ? x : f;
}

// A divisor of the conjugate gradient recurrences: only a value that is not positive (a matrix
// or preconditioner that is not positive definite, or a NaN) takes the guard. A fixed floor on
// positive values would cap the reachable accuracy at a level set by the units of the equation.
inline double cg_divisor(double x) {
  return x > 0.0 ? x : 1e-10;
}

}  // namespace

void ic_factor(const CellSystem& e, double* d, bool floor_pivots) {
  zero_range(d, 0, e.ncellsD);
  row_pipeline_run(e.pipe, e.ncells, true, [&](int i) {
    const double* a = e.a + e.off(i);
    const int* nb = e.nb + e.off(i);
    const double p = e.ap[i - 1] - a[3] * a[3] * d[nb[3] - 1] - a[2] * a[2] * d[nb[2] - 1];
    if (floor_pivots)
      d[i - 1] = 1.0 / floor_at(p, 1e-3);  // absolute floor; a NaN pivot gets it too
    else
      d[i - 1] = (p == 0.0 || !std::isfinite(p)) ? 1.0 / 1e-3 : 1.0 / p + 1e-20;
  });
}

// Forward sweep, diagonal scaling, backward sweep (the scaling folded into the backward sweep).
void ic_apply(const CellSystem& e, const double* d, const double* x, double* y) {
  row_pipeline_run(e.pipe, e.ncells, true, [&](int i) {
    const double* a = e.a + e.off(i);
    const int* nb = e.nb + e.off(i);
    y[i - 1] = (a[3] * y[nb[3] - 1] + x[i - 1] + a[2] * y[nb[2] - 1]) * d[i - 1];
  });
  row_pipeline_run(e.pipe, e.ncells, false, [&](int i) {
    const double* a = e.a + e.off(i);
    const int* nb = e.nb + e.off(i);
    y[i - 1] = (a[1] * y[nb[1] - 1] + y[i - 1] / d[i - 1] + a[0] * y[nb[0] - 1]) * d[i - 1];
  });
}

SolverOutcome sip5(Solvers& s, const CellSystem& e, int maxit, double* phi) {
  constexpr double alpha = 0.92;  // partial cancellation factor
  const int n = e.ncells, nd = e.ncellsD;
  double* LS = scratch(s, 0, nd);
  double* LW = scratch(s, 1, nd);
  double* LP = scratch(s, 2, nd);
  double* UN = scratch(s, 3, nd);
  double* UE = scratch(s, 4, nd);
  double* R = scratch(s, 5, nd);
  double* res = scratch(s, 6, n);
  for (double* v : {LS, LW, LP, UN, UE, R}) zero_range(v, n, nd);

  row_pipeline_run(e.pipe, n, true, [&](int i) {
    const double* a = e.a + e.off(i);
    const int* nb = e.nb + e.off(i);
    const int is = nb[2] - 1, iw = nb[3] - 1;
    LS[i - 1] = -a[2] / (1.0 + alpha * UE[is]);
    LW[i - 1] = -a[3] / (1.0 + alpha * UN[iw]);
    const double p1 = alpha * UE[is] * LS[i - 1];
    const double p2 = alpha * UN[iw] * LW[i - 1];
    LP[i - 1] = 1.0 / (p1 + p2 + e.ap[i - 1] - UN[is] * LS[i - 1] - UE[iw] * LW[i - 1]);
    UE[i - 1] = -(p1 + a[1]) * LP[i - 1];
    UN[i - 1] = -(p2 + a[0]) * LP[i - 1];
  });

  double res0 = 0.0, norm = 0.0;
  for (int it = 1; it <= maxit; ++it) {
    double sum = ordered_sum(n, [&](int ix, double& acc) {
      const int i = ix + 1;
      res[i - 1] = cell_residual<true>(e, i, phi);
      acc += res[i - 1] * res[i - 1];
    });
    norm = std::sqrt(sum / n);
    if (it == 1) {
      res0 = norm;
      if (res0 == 0.0) return make_outcome(0, 0.0, 0.0, SolverStop::converged);
    }
    row_pipeline_run(e.pipe, n, true, [&](int i) {
      const int* nb = e.nb + e.off(i);
      R[i - 1] = (res[i - 1] - LS[i - 1] * R[nb[2] - 1] - LW[i - 1] * R[nb[3] - 1]) * LP[i - 1];
    });
    // Backward substitution; each R(i) is final once computed, so the correction goes with it.
    row_pipeline_run(e.pipe, n, false, [&](int i) {
      const int* nb = e.nb + e.off(i);
      R[i - 1] = R[i - 1] - UN[i - 1] * R[nb[0] - 1] - UE[i - 1] * R[nb[1] - 1];
      phi[i - 1] += R[i - 1];
    });
    // The ratio is that of the residual measured before this iteration's correction.
    const double ratio = norm / floor_at(res0, 1e-6);
    if (it > maxit / 2 && ratio < 1e-3) return make_outcome(it, res0, norm, SolverStop::converged);
    if (ratio > 10.0) return make_outcome(it, res0, norm, SolverStop::diverged);
  }
  return make_outcome(std::max(maxit, 0), res0, norm, SolverStop::max_iterations);
}

SolverOutcome iccg5(Solvers& s, const CellSystem& e, int maxit, double* phi) {
  const int n = e.ncells, nd = e.ncellsD;
  double* d = scratch(s, 0, nd);
  double* r = scratch(s, 1, nd);
  double* z = scratch(s, 2, nd);
  double* p = scratch(s, 3, nd);
  zero_range(z, 0, nd);
  zero_range(p, 0, nd);
  double res0 = ordered_sum(n, [&](int ix, double& acc) {  // residuals are sums of absolute values
    const int i = ix + 1;
    r[i - 1] = cell_residual<true>(e, i, phi);
    acc += std::abs(r[i - 1]);
  });
  ic_factor(e, d, true);
  if (maxit < 1) return make_outcome(0, res0, res0, SolverStop::max_iterations);
  // An exact initial guess gives zero updates in every iteration.
  if (res0 == 0.0) return make_outcome(0, 0.0, 0.0, SolverStop::converged);

  double rho_old = 1e20, res = res0;
  for (int it = 1; it <= maxit; ++it) {
    ic_apply(e, d, r, z);
    const double rho = adbk(n, r, z);
    const double beta = rho / cg_divisor(rho_old);
    team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
      for (int i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];
    });
    double pq = ordered_sum(n, [&](int ix, double& acc) {
      const int i = ix + 1;
      z[i - 1] = av<true>(e, i, p);
      acc += p[i - 1] * z[i - 1];
    });
    const double alpha = rho / cg_divisor(pq);
    res = ordered_sum(n, [&](int i, double& acc) {
      r[i] -= alpha * z[i];
      acc += std::abs(r[i]);
      phi[i] += alpha * p[i];
    });
    const double ratio = res / floor_at(res0, 1e-10);
    rho_old = rho;
    if (it > maxit / 2 && ratio < 1e-3) return make_outcome(it, res0, res, SolverStop::converged);
    if (ratio > 10.0) return make_outcome(it, res0, res, SolverStop::diverged);
  }
  return make_outcome(maxit, res0, res, SolverStop::max_iterations);
}

}  // namespace kav
