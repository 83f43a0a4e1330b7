// The serial reference solver of reference_bicgstab.h (ILU(0): Saad, Iterative Methods for
// Sparse Linear Systems, 2nd ed., algorithm 10.4; BiCGSTAB: van der Vorst 1992, right
// preconditioned).
#include "reference_bicgstab.h"

#include <cmath>
#include <cstddef>

namespace kav::bench {

// Rows run j*nside+i, and entries go in ascending column order (south, west, centre, east, north).
// `ilu0` relies on that order and on `diag` to find each row's lower part. Corner rows hold 3
// entries, edge rows 4, interior rows 5. A diagonal of 4.01 against off-diagonals summing to at
// most 4 makes the matrix strictly diagonally dominant.
ReferenceSystem reference_system(int nside) {
  ReferenceSystem s;
  s.n = nside * nside;
  s.rowptr.push_back(0);
  for (int j = 0; j < nside; ++j) {
    for (int i = 0; i < nside; ++i) {
      const int row = j * nside + i;
      auto add = [&](int c, double a) {
        if (c == row) s.diag.push_back(static_cast<int>(s.col.size()));
        s.col.push_back(c);
        s.val.push_back(a);
      };
      if (j > 0) add(row - nside, -1.0);
      if (i > 0) add(row - 1, -1.0);
      add(row, 4.01);
      if (i + 1 < nside) add(row + 1, -1.0);
      if (j + 1 < nside) add(row + nside, -1.0);
      s.rowptr.push_back(static_cast<int>(s.col.size()));
      s.b.push_back(std::sin(0.05 * i) + std::cos(0.03 * j));
    }
  }
  const size_t n = static_cast<size_t>(s.n);
  // Work vectors are sized here so that `reference_solve` allocates nothing.
  for (auto* w : {&s.x, &s.r, &s.r0, &s.p, &s.v, &s.s, &s.t, &s.y, &s.z}) w->assign(n, 0.0);
  return s;
}

namespace {

// Keeps A's pattern. For each lower entry (i,c), it stores the multiplier l_ic = a_ic/u_cc. It
// then subtracts l_ic times row c's upper part, but only where row i already has an entry; `where`
// maps a column to its position in row i.
void ilu0(ReferenceSystem& s) {
  s.lu = s.val;
  std::vector<int> where(static_cast<size_t>(s.n), -1);
  for (int i = 0; i < s.n; ++i) {
    for (int k = s.rowptr[i]; k < s.rowptr[i + 1]; ++k) where[s.col[k]] = k;
    for (int k = s.rowptr[i]; k < s.diag[i]; ++k) {
      const int c = s.col[k];
      const double m = s.lu[k] / s.lu[s.diag[c]];
      s.lu[k] = m;
      for (int q = s.diag[c] + 1; q < s.rowptr[c + 1]; ++q)
        if (where[s.col[q]] >= 0) s.lu[where[s.col[q]]] -= m * s.lu[q];
    }
    // Only this row's columns are reset, so `where` is all -1 again before the next row without an
    // O(n) clear.
    for (int k = s.rowptr[i]; k < s.rowptr[i + 1]; ++k) where[s.col[k]] = -1;
  }
}

// out = (LU)^-1 in
void precondition(const ReferenceSystem& s, const std::vector<double>& in,
                  std::vector<double>& out) {
  // Forward pass with a unit-diagonal L. `out[col]` for col < i already holds the forward result,
  // so one array serves both passes.
  for (int i = 0; i < s.n; ++i) {
    double v = in[i];
    for (int k = s.rowptr[i]; k < s.diag[i]; ++k) v -= s.lu[k] * out[s.col[k]];
    out[i] = v;
  }
  for (int i = s.n - 1; i >= 0; --i) {
    double v = out[i];
    for (int k = s.diag[i] + 1; k < s.rowptr[i + 1]; ++k) v -= s.lu[k] * out[s.col[k]];
    out[i] = v / s.lu[s.diag[i]];
  }
}

void multiply(const ReferenceSystem& s, const std::vector<double>& in, std::vector<double>& out) {
  for (int i = 0; i < s.n; ++i) {
    double v = 0.0;
    for (int k = s.rowptr[i]; k < s.rowptr[i + 1]; ++k) v += s.val[k] * in[s.col[k]];
    out[i] = v;
  }
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d += a[i] * b[i];
  return d;
}

}  // namespace

// The factorisation runs inside every call, so a timed call includes it.
double reference_solve(ReferenceSystem& s, int iterations) {
  ilu0(s);
  const size_t n = static_cast<size_t>(s.n);
  for (size_t i = 0; i < n; ++i) {
    s.x[i] = 0.0;
    s.r[i] = s.b[i];
    s.r0[i] = s.b[i];
    s.p[i] = 0.0;
    s.v[i] = 0.0;
  }
  // With p and v at zero, the first beta has no effect and p starts as r.
  double rho = 1.0, alpha = 1.0, omega = 1.0;
  for (int it = 0; it < iterations; ++it) {
    const double rho1 = dot(s.r0, s.r);
    const double beta = (rho1 / rho) * (alpha / omega);
    rho = rho1;
    for (size_t i = 0; i < n; ++i) s.p[i] = s.r[i] + beta * (s.p[i] - omega * s.v[i]);
    precondition(s, s.p, s.y);
    multiply(s, s.y, s.v);
    alpha = rho / dot(s.r0, s.v);
    for (size_t i = 0; i < n; ++i) s.s[i] = s.r[i] - alpha * s.v[i];
    precondition(s, s.s, s.z);
    multiply(s, s.z, s.t);
    omega = dot(s.t, s.s) / dot(s.t, s.t);
    for (size_t i = 0; i < n; ++i) {
      // Right preconditioning: x grows by the preconditioned directions y and z, not by p and s.
      s.x[i] += alpha * s.y[i] + omega * s.z[i];
      s.r[i] = s.s[i] - omega * s.t[i];
    }
  }
  // The result is the norm of the recurrence residual r, not of b − Ax recomputed.
  return std::sqrt(dot(s.r, s.r));
}

}  // namespace kav::bench
