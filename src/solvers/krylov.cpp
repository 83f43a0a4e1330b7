// Krylov solvers: BiCGSTAB with the incomplete Cholesky preconditioner of the five-point
// equation or with the incomplete LU factors of any grid, and restarted GMRES with the incomplete
// LU factors. Residuals and matrix products read the equation in its per-face form (dummy
// neighbours included in the residual); the compressed-row matrix only builds the incomplete LU
// preconditioner, refilled and refactorised at every call.
#include <cmath>
#include <limits>
#include <type_traits>

#include "solvers/solvers_internal.h"

namespace kav {

namespace {

void ilu_factorise(Solvers& s, const CellSystem& e) {
  KAV_CHECK(s.csr.n == e.ncells);
  // Filled already by solve's first pass over this equation.
  if (!s.csr_filled) coef2csr(s.csr, e);
  s.csr_filled = false;
  ilutp(s.csr, s.settings, s.ilu);
}

// The small constants that keep the BiCGSTAB recurrences finite; the two forms use their own.
struct BicgstabGuards {
  double offset;       // added to every cell's initial residual
  double beta_add;     // added to the denominator of beta
  double omega_floor;  // floor of t.t in omega
  double omega_add;    // added to t.t in omega
  double res0_floor;   // floor of the initial residual in the stopping ratio
};

// BiCGSTAB, residuals as sums of absolute values; stops when the residual has fallen by a
// factor 1000 or after maxit iterations. factorise() builds the preconditioner, apply(x, y)
// applies it (y zero in the dummy cells).
template <bool Four, class Factorise, class Apply>
SolverOutcome bicgstab(Solvers& s, const CellSystem& e, int maxit, double* phi,
                       const BicgstabGuards& g, Factorise factorise, Apply apply) {
  const int n = e.ncells, nd = e.ncellsD;
  double* r = scratch(s, 0, n);
  double* rh = scratch(s, 1, n);  // the shadow residual: the initial one, kept
  double* p = scratch(s, 2, n);
  double* v = scratch(s, 3, n);
  double* t = scratch(s, 4, n);
  double* y = scratch(s, 5, nd);

  double res0 = ordered_sum(n, [&](int ix, double& acc) {
    const int i = ix + 1;
    const double ri = (e.su[i - 1] + g.offset - e.ap[i - 1] * phi[i - 1]) + nbsum<Four>(e, i, phi);
    r[i - 1] = rh[i - 1] = ri;
    p[i - 1] = v[i - 1] = t[i - 1] = 0.0;
    acc += std::abs(ri);
  });
  factorise();
  zero_range(y, n, nd);  // the preconditioner writes the rest before it is read
  if (maxit < 1) return make_outcome(0, res0, res0, SolverStop::max_iterations);
  // An exact field: nothing to do (and the first step would divide zero by zero).
  if (res0 == 0.0) return make_outcome(0, 0.0, 0.0, SolverStop::converged);

  double rho_old = 1.0, alpha = 1.0, omega = 1.0, res = res0;
  for (int it = 1; it <= maxit; ++it) {
    const double rho = adbk(n, r, rh);
    const double beta = (rho * alpha) / (omega * rho_old + g.beta_add);
    rho_old = rho;
    team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
      for (int i = 0; i < n; ++i) p[i] = r[i] + beta * (p[i] - omega * v[i]);
    });
    apply(p, y);
    double rv = ordered_sum(n, [&](int ix, double& acc) {
      const int i = ix + 1;
      v[i - 1] = av<Four>(e, i, y);
      acc += rh[i - 1] * v[i - 1];
    });
    // Breakdown (the shadow residual is orthogonal to the new direction): keep the iterate.
    if (rv == 0.0 || !std::isfinite(rv)) return make_outcome(it, res0, res, SolverStop::breakdown);
    alpha = rho / rv;
    team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
      for (int i = 0; i < n; ++i) {
        phi[i] += alpha * y[i];
        r[i] -= alpha * v[i];  // r now holds s
      }
    });
    apply(r, y);  // y now holds z
    const auto sums = ordered_sums<2>(n, [&](int ix, std::array<double, 2>& acc) {
      const int i = ix + 1;
      const double ti = av<Four>(e, i, y);
      t[i - 1] = ti;
      acc[0] += ti * ti;
      acc[1] += r[i - 1] * ti;
    });
    const double tt = sums[0];
    const double ts = sums[1];
    omega = ts / ((tt > g.omega_floor ? tt : g.omega_floor) + g.omega_add);
    res = ordered_sum(n, [&](int i, double& acc) {
      phi[i] += omega * y[i];
      r[i] -= omega * t[i];
      acc += std::abs(r[i]);
    });
    if (res / (res0 > g.res0_floor ? res0 : g.res0_floor) < 1e-3)
      return make_outcome(it, res0, res, SolverStop::converged);
  }
  return make_outcome(maxit, res0, res, SolverStop::max_iterations);
}

// Restarted GMRES(3), right-preconditioned, modified Gram-Schmidt and Givens rotations. A call
// stops when the rotated residual estimate falls to 0.001 times the first cycle's residual
// norm, or after maxit cycles.
template <bool Four>
SolverOutcome pgmres_t(Solvers& s, const CellSystem& e, int maxit, double* phi) {
  constexpr int m = 3;
  constexpr double guard = 1.0e-15;
  const int n = e.ncells, nd = e.ncellsD;
  double* vbase = scratch(s, 0, (m + 1) * n);
  auto V = [&](int j) { return vbase + static_cast<size_t>(j - 1) * static_cast<size_t>(n); };
  // Z_j = M^-1 V_j, kept for the correction: x + M^-1 (sum y_j V_j) = x + sum y_j Z_j, which
  // spares the preconditioner solve of the correction (a quarter of them). Only entries
  // 1..ncells are written, so the Z_j are zero in the dummy cells for the products.
  double* zbase = scratch(s, 1, m * nd);
  auto Z = [&](int j) { return zbase + static_cast<size_t>(j - 1) * static_cast<size_t>(nd); };
  for (int j = 1; j <= m; ++j) zero_range(Z(j), n, nd);
  ilu_factorise(s, e);
  if (maxit <= 0) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return make_outcome(0, nan, nan, SolverStop::max_iterations);
  }

  double H[m + 2][m + 1] = {};  // 1-based: H[l][j]
  double c[m + 1] = {}, sn[m + 1] = {}, g[m + 2] = {};
  double eps1 = 0.0, beta1 = 0.0, rho = 0.0;
  s.gmres_history.clear();
  for (int k = 1; k <= maxit; ++k) {
    double* v1 = V(1);
    double ss = ordered_sum(n, [&](int ix, double& acc) {
      const int i = ix + 1;
      const double ri = cell_residual<Four>(e, i, phi);
      v1[i - 1] = ri;
      acc += ri * ri;
    });
    // phi satisfies the equation exactly: later cycles would change nothing.
    if (ss == 0.0) return make_outcome(k - 1, k == 1 ? 0.0 : beta1, 0.0, SolverStop::converged);
    const double beta = std::sqrt(ss + guard);
    if (k == 1) {
      eps1 = 1e-3 * beta;
      beta1 = beta;
    }
    // v1 is scaled by 1/(beta + guard), and each later basis vector by 1/t, in the forward
    // pass of the preconditioner solve that reads it first (nothing reads it before).
    double scale = 1.0 / (beta + guard);
    g[1] = beta;

    int j = 0;
    do {
      ++j;
      double* z = Z(j);
      ilu_solve_scaled(s.ilu, scale, V(j), z);
      double* w = V(j + 1);
      // Modified Gram-Schmidt, each subtraction made in the pass that takes the next product
      // (the product with A in the pass of the first): one pass over w for each of them.
      H[1][j] = adbk_fill(n, V(1), w, [&](int i) { w[i] = av<Four>(e, i + 1, z); });
      for (int l = 2; l <= j + 1; ++l) {
        // w -= H(l-1,j) V(l-1), as aesmbpak: nothing when the factor is zero. The choice is
        // made once for the pass, so that the subtraction's loop has no branch.
        const double h = -H[l - 1][j];
        const double* vl = V(l - 1);
        auto product = [&](auto sub) {
          return l <= j ? adbk_fill(n, V(l), w, sub) : std::sqrt(adak_fill(n, w, sub) + guard);
        };
        H[l][j] = h != 0.0 ? product([&](int i) { w[i] += h * vl[i]; }) : product([](int) {});
      }
      const double t = H[j + 1][j];
      for (int l = 1; l < j; ++l) {
        const double h1 = H[l][j], h2 = H[l + 1][j];
        H[l][j] = c[l] * h1 + sn[l] * h2;
        H[l + 1][j] = -sn[l] * h1 + c[l] * h2;
      }
      const double r = std::sqrt(H[j][j] * H[j][j] + H[j + 1][j] * H[j + 1][j]);
      c[j] = H[j][j] / r;
      sn[j] = H[j + 1][j] / r;
      g[j + 1] = -sn[j] * g[j];
      g[j] = c[j] * g[j];
      H[j][j] = c[j] * H[j][j] + sn[j] * H[j + 1][j];
      rho = std::abs(g[j + 1]);
      // The next basis vector, scaled as the next solve reads it; the last one of a cycle is
      // never read (the next cycle writes every vector before it reads it), nor scaled.
      scale = 1.0 / t;
    } while (j < m && rho > eps1);

    // y overwrites g.
    g[j] = g[j] / H[j][j];
    for (int l = j - 1; l >= 1; --l) {
      double sum = g[l];
      for (int q = l + 1; q <= j; ++q) sum -= H[l][q] * g[q];
      g[l] = sum / H[l][l];
    }
    // The correction with the count of its terms fixed at compile time, which unrolls its loop.
    auto correct = [&](auto terms) {
      constexpr int J = decltype(terms)::value;
      const double* zq[J + 1] = {};
      double gq[J + 1] = {};
      for (int q = 1; q <= J; ++q) {
        zq[q] = Z(q);
        gq[q] = g[q];
      }
      team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) {
          double zi = 0.0;
          for (int q = 1; q <= J; ++q) zi += gq[q] * zq[q][i];
          phi[i] += zi;
        }
      });
    };
    static_assert(m == 3);
    if (j == 1)
      correct(std::integral_constant<int, 1>{});
    else if (j == 2)
      correct(std::integral_constant<int, 2>{});
    else
      correct(std::integral_constant<int, 3>{});
    s.gmres_history.push_back({std::sqrt(ss), rho});
    if (rho <= eps1) return make_outcome(k, beta1, rho, SolverStop::converged);
  }
  return make_outcome(maxit, beta1, rho, SolverStop::max_iterations);
}

}  // namespace

// Five-point BiCGSTAB with the incomplete Cholesky preconditioner (guards added to the
// denominators).
SolverOutcome iccgstab5(Solvers& s, const CellSystem& e, int maxit, double* phi) {
  double* d = scratch(s, 6, e.ncellsD);
  const BicgstabGuards g{0.0, 1e-20, 0.0, 1e-20, 1e-10};
  return bicgstab<true>(
      s, e, maxit, phi, g, [&] { ic_factor(e, d, false); },
      [&](const double* x, double* y) { ic_apply(e, d, x, y); });
}

// BiCGSTAB on any grid with the incomplete LU preconditioner.
SolverOutcome pbicgstab(Solvers& s, const CellSystem& e, int maxit, double* phi) {
  const BicgstabGuards g{1e-15, 1e-15, 1e-15, 0.0, 0.0};
  auto factorise = [&] { ilu_factorise(s, e); };
  auto apply = [&](const double* x, double* y) { ilu_solve(s.ilu, x, y); };
  return e.four ? bicgstab<true>(s, e, maxit, phi, g, factorise, apply)
                : bicgstab<false>(s, e, maxit, phi, g, factorise, apply);
}

SolverOutcome pgmres(Solvers& s, const CellSystem& e, int maxit, double* phi) {
  return e.four ? pgmres_t<true>(s, e, maxit, phi) : pgmres_t<false>(s, e, maxit, phi);
}

}  // namespace kav
