#include "numerics/time_series_interp.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "core/fortran_format.h"

namespace kav {

namespace {

// The last window start whose first time is at or below t, among starts 1 .. n - nfit.
int bisect_window(std::span<const double> x, double t, int nfit) {
  const int n = static_cast<int>(x.size());
  int lo = 1;
  int hi = n - nfit + 1;
  while (hi > lo + 1) {
    const int mid = (lo + hi) / 2;
    if (x[mid - 1] > t)
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

}  // namespace

int plagr_fit(std::span<const double> x, double t, std::span<double> w, int p, int& position,
              std::ostream& out) {
  const int n = static_cast<int>(x.size());
  const int m = static_cast<int>(w.size());
  const int nfit = std::min({n - 1, m - 1, p});
  std::fill(w.begin(), w.end(), 0.0);
  if (nfit < 0) return nfit;

  auto X = [&](int i) { return x[static_cast<size_t>(i - 1)]; };
  const int last = n - nfit;  // the last window that fits in the series

  if (t < X(1)) {
    w[0] = 1.0;
    position = 1;
    return nfit;
  }
  if (t > X(n)) {
    w[static_cast<size_t>(nfit)] = 1.0;
    position = last;
    return nfit;
  }

  int g;
  if (position < 1) {
    g = bisect_window(x, t, nfit);
  } else {
    // A position saved for a longer series or a lower degree would look past the last time.
    g = std::min(position, last);
    while (g <= last && t > X(g + nfit)) ++g;
    if (t < X(g) || t > X(g + nfit)) {
      out << list_record("WARNING: Problem calculating starting location in plagr_fit") << '\n'
          << list_record("  Using Bisection search") << '\n';
      g = bisect_window(x, t, nfit);
    }
  }
  position = g;

  for (int j = 0; j <= nfit; ++j) {
    const double xj = X(g + j);
    double wj = 1.0;
    for (int k = 0; k <= nfit; ++k) {
      if (k == j) continue;
      const double xk = X(g + k);
      wj = wj * (t - xk) / (xj - xk);
    }
    w[static_cast<size_t>(j)] = wj;
  }
  return nfit;
}

double weighted_sum(std::span<const double> f, std::span<const double> w, int nfit, int position) {
  if (nfit < 0) return 0.0;
  KAV_CHECK(position >= 1 && position + nfit <= static_cast<int>(f.size()));
  KAV_CHECK(nfit < static_cast<int>(w.size()));
  double s = 0.0;
  for (int k = 0; k <= nfit; ++k)
    s += w[static_cast<size_t>(k)] * f[static_cast<size_t>(position - 1 + k)];
  return s;
}

}  // namespace kav
