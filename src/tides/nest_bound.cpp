// Nested boundary values: the parent's buffered levels averaged onto the boundary cells, moved on
// with the run, interpolated in time; gaps along a water-level string filled, fast currents
// reported.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include "core/fortran_format.h"
#include "numerics/time_series_interp.h"
#include "tides/nest.h"

namespace kav {

namespace {

constexpr double kNull = -999.0;
constexpr double kFastCurrent = 3.0;  // m/s

void add_row(NestSeriesRows& rows, double timehrs, std::vector<double> values) {
  rows.times.push_back(timehrs * 3600.0);
  rows.rows.push_back(std::move(values));
}

std::vector<double> column(const Array2<double>& a, int col) {
  std::vector<double> v(static_cast<size_t>(a.dim1()));
  for (int i = 1; i <= a.dim1(); ++i) v[static_cast<size_t>(i - 1)] = a(i, col);
  return v;
}

std::vector<double> pairs(const Array2<double>& u, const Array2<double>& v, int col) {
  std::vector<double> r;
  for (int i = 1; i <= u.dim1(); ++i) {
    r.push_back(u(i, col));
    r.push_back(v(i, col));
  }
  return r;
}

// Fills the buffer from the parent's levels on the first call.
void fill(const NestParentLevels& p, const PointStencil& s, double fillv, NestBoundLevels& b) {
  const int nt = p.nt;
  b.resize(s.count.size(), nt);
  for (int k = 1; k <= nt + 1; ++k) {
    b.times(k) = (*p.times)(k);
    for (int i = 1; i <= s.count.size(); ++i)
      b.vals(i, k) = nest_stencil_value(s, i, *p.vals, k, fillv);
  }
}

// The parent level that follows the buffer's last one; 0 when the parent holds none yet (the
// buffer cannot move on).
int next_level(const NestParentLevels& p, double last) {
  for (int k = 1; k <= p.nt + 1; ++k)
    if ((*p.times)(k) > last) return k;
  return 0;
}

void shift(NestBoundLevels& b, int nt) {
  for (int j = 1; j <= nt; ++j) {
    b.times(j) = b.times(j + 1);
    for (int i = 1; i <= b.vals.dim1(); ++i) b.vals(i, j) = b.vals(i, j + 1);
  }
}

// Weights of the levels that bracket t, with a fresh window search.
int time_weights(const NestBoundLevels& b, int nt, double t, std::array<double, 4>& w, int& first) {
  first = 0;
  return plagr_fit(std::span<const double>(&b.times(1), static_cast<size_t>(nt + 1)), t, w, 3,
                   first);
}

std::string index_row(const PointStencil& s, int i) {
  std::string r = std::to_string(s.count(i));
  for (int j = 1; j <= s.idx.dim1(); ++j) r += " " + std::to_string(s.idx(j, i));
  return r;
}

std::string weight_row(const PointStencil& s, int i) {
  std::string r;
  for (int j = 1; j <= s.wt.dim1(); ++j) r += (j > 1 ? " " : "") + list_real(s.wt(j, i));
  return r;
}

void warn_fast(const char* title, const PointStencil& s, const Array1<double>& u,
               const Array1<double>& v, Diag& d) {
  for (int i = 1; i <= u.size(); ++i) {
    // A cell without a current (NaN) is not fast.
    if (!(std::abs(u(i)) > kFastCurrent) && !(std::abs(v(i)) > kFastCurrent)) continue;
    diag_warning(d, {title, "   Cell: " + std::to_string(i),
                     "   Velocities: " + list_real(u(i)) + " " + list_real(v(i)),
                     "   Interpolation Index: " + index_row(s, i),
                     "   Interpolation Coeff: " + weight_row(s, i)});
  }
}

// A wet cell without a value is a gap; a dry one keeps its -999.
Array1<int> wet_gaps(const Array1<int>& cells, const Array1<int>& iwet,
                     const Array1<double>& values) {
  const int n = values.size();
  Array1<int> gap(n, 0);
  for (int i = 1; i <= n; ++i) {
    const int c = cells(i);
    const bool wet = c >= 1 && c <= iwet.size() && iwet(c) == 1;
    gap(i) = wet && values(i) == kNull ? 1 : 0;
  }
  return gap;
}

// One cell's velocity component at t from the levels first..first + nfit of the buffer: the
// plain weighted sum, or, when a level holds no parent value, the sum over the levels that do,
// renormalised (-999 when none does).
double time_value(const NestBoundLevels& b, int i, int first, int nfit,
                  const std::array<double, 4>& w) {
  double sum = 0.0, total = 0.0, plain = 0.0;
  bool all = true;
  for (int k = 0; k <= nfit; ++k) {
    const double v = b.vals(i, first + k);
    const double wk = w[static_cast<size_t>(k)];
    plain += wk * v;
    if (!(v > -99.0)) {
      all = false;
      continue;
    }
    sum += wk * v;
    total += wk;
  }
  if (all) return plain;
  return std::abs(total) < 1e-15 ? kNull : sum / total;
}

}  // namespace

void nest_fill_gaps(const Array1<int>& gap, int n, Array1<double>& values, Diag& d, bool warn) {
  // The sources are the values as they stand before any gap is filled, so that a filled gap
  // never serves as one; a position without a value (-999) is no source either.
  const Array1<double> before = values;
  auto has = [&](int i) { return gap(i) != 1 && before(i) != kNull; };
  for (int i = 1; i <= n; ++i) {
    if (gap(i) != 1) continue;
    int lo = i - 1, hi = i + 1;
    while (lo >= 1 && !has(lo)) --lo;
    while (hi <= n && !has(hi)) ++hi;
    if (lo >= 1 && hi <= n) {
      const double f = std::clamp(static_cast<double>(i - lo) / (hi - lo), 0.0, 1.0);
      values(i) = (1.0 - f) * before(lo) + f * before(hi);
    } else if (lo >= 1) {
      values(i) = before(lo);
    } else if (hi <= n) {
      values(i) = before(hi);
    } else if (warn) {
      diag_warning(d, {"Could not fill-in gap", "  Boundary String Cell:" + fort_i(i, 6)});
    }
  }
}

void nest_bound_wse(const NestParentLevels& parent, const PointStencil& s, const Array1<int>& cells,
                    const Array1<int>& iwet, double t, NestBoundLevels& buf, Array1<double>& wse,
                    bool out, NestSeriesRows& rows, Diag& d) {
  const int nt = parent.nt;
  const int n = s.count.size();
  if (!buf.filled) {
    fill(parent, s, kNull, buf);
    buf.filled = true;
    if (out) {
      rows.start = true;
      rows.title = "Boundary WSE";
      rows.nval = n;
      for (int k = 1; k <= nt + 1; ++k) add_row(rows, buf.times(k), column(buf.vals, k));
    }
  }
  while (t > buf.times(std::max(nt, 2))) {
    const int k = next_level(parent, buf.times(nt + 1));
    if (k == 0) break;
    shift(buf, nt);
    buf.times(nt + 1) = (*parent.times)(k);
    for (int i = 1; i <= n; ++i)
      buf.vals(i, nt + 1) = nest_stencil_value(s, i, *parent.vals, k, kNull);
    if (out) add_row(rows, buf.times(nt + 1), column(buf.vals, nt + 1));
  }

  wse.resize(n);
  if (t <= buf.times(1) + 1e-5) {
    for (int i = 1; i <= n; ++i) wse(i) = buf.vals(i, 1);
  } else if (t >= buf.times(nt + 1)) {
    for (int i = 1; i <= n; ++i) wse(i) = buf.vals(i, nt + 1);
  } else {
    std::array<double, 4> w{};
    int first = 0;
    const int nfit = time_weights(buf, nt, t, w, first);
    for (int i = 1; i <= n; ++i) {
      double sum = 0.0, total = 0.0;
      for (int k = 0; k <= nfit; ++k) {
        const double v = buf.vals(i, first + k);
        if (!(v > -99.0)) continue;
        sum += w[static_cast<size_t>(k)] * v;
        total += w[static_cast<size_t>(k)];
      }
      wse(i) = std::abs(total) < 1e-15 ? kNull : sum / total;
    }
  }

  // A wet cell outside the parent's cells has the level of the nearest parent cell, off its
  // place by up to half a parent cell: where the string has cells inside the parent, it is
  // filled from them along the string as a cell without a level is, so that a level across the
  // string stays level; a string with none keeps the nearest cells' levels.
  Array1<int> gap = wet_gaps(cells, iwet, wse);
  bool inside = false;
  for (int i = 1; i <= n && !inside; ++i) inside = !nest_extrapolated(s, i) && wse(i) != kNull;
  for (int i = 1; i <= n && inside; ++i) {
    const int c = cells(i);
    if (nest_extrapolated(s, i) && c >= 1 && c <= iwet.size() && iwet(c) == 1) gap(i) = 1;
  }
  nest_fill_gaps(gap, n, wse, d);
}

void nest_bound_vel(const NestParentLevels& pu, const Array2<double>& pv, const PointStencil& s,
                    const Array1<int>& cells, const Array1<int>& iwet, double t,
                    NestBoundLevels& bu, NestBoundLevels& bv, Array1<double>& u,
                    Array1<double>& v, bool out, NestSeriesRows& rows, Diag& d) {
  const int nt = pu.nt;
  const int n = s.count.size();
  const NestParentLevels pvl{nt, pu.times, &pv};
  // A cell whose stencil holds no parent current gets none (-999), never a current of 0.
  if (!bu.filled) {
    fill(pu, s, kNull, bu);
    fill(pvl, s, kNull, bv);
    bu.filled = bv.filled = true;
    if (out) {
      rows.start = true;
      rows.title = "Boundary Vel";
      rows.nval = 2 * n;
      for (int k = 1; k <= nt + 1; ++k) add_row(rows, bu.times(k), pairs(bu.vals, bv.vals, k));
    }
  }
  while (t > bu.times(std::max(nt, 2))) {
    const int k = next_level(pu, bu.times(nt + 1));
    if (k == 0) break;
    shift(bu, nt);
    shift(bv, nt);
    bu.times(nt + 1) = bv.times(nt + 1) = (*pu.times)(k);
    for (int i = 1; i <= n; ++i) {
      bu.vals(i, nt + 1) = nest_stencil_value(s, i, *pu.vals, k, kNull);
      bv.vals(i, nt + 1) = nest_stencil_value(s, i, pv, k, kNull);
    }
    if (out) add_row(rows, bu.times(nt + 1), pairs(bu.vals, bv.vals, nt + 1));
  }

  u.resize(n);
  v.resize(n);
  const char* title = "Large forcing velocities found";
  if (t <= bu.times(1)) {
    title = "Large forcing velocities";
    for (int i = 1; i <= n; ++i) {
      u(i) = bu.vals(i, 1);
      v(i) = bv.vals(i, 1);
    }
  } else if (t >= bu.times(nt + 1)) {
    for (int i = 1; i <= n; ++i) {
      u(i) = bu.vals(i, nt + 1);
      v(i) = bv.vals(i, nt + 1);
    }
  } else {
    std::array<double, 4> w{};
    int first = 0;
    const int nfit = time_weights(bu, nt, t, w, first);
    for (int i = 1; i <= n; ++i) {
      u(i) = time_value(bu, i, first, nfit, w);
      v(i) = time_value(bv, i, first, nfit, w);
    }
  }

  // Wet cells without a current take it along the string as levels do (the two components lack
  // a value together, so the gaps are warned about once); what stays without one is NaN.
  nest_fill_gaps(wet_gaps(cells, iwet, u), n, u, d);
  nest_fill_gaps(wet_gaps(cells, iwet, v), n, v, d, false);
  for (int i = 1; i <= n; ++i) {
    if (u(i) == kNull || v(i) == kNull) u(i) = v(i) = std::numeric_limits<double>::quiet_NaN();
  }
  warn_fast(title, s, u, v, d);
  warn_fast("Large forcing velocities found", s, u, v, d);
}

}  // namespace kav
