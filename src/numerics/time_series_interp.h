#pragma once
// Piecewise Lagrange interpolation in a time series.
//
// `plagr_fit` chooses a window of consecutive points around the query time and computes the
// Lagrange weights of those points; `weighted_sum` applies the weights to one column of the
// series. The caller keeps the window position between calls (one per series), so that a time
// advancing step by step finds its window with a short forward search.
#include <iostream>
#include <span>

namespace kav {

// Series times x (strictly increasing; two equal times in a window divide by zero), query time
// t, and the weights w, whose length m is the caller's capacity. The degree used,
// nfit = min(n - 1, m - 1, p), is returned; nfit + 1 points take part. Outside the series the
// end value is held. `position` is the first point of the window (1-based): below 1 means none
// is known yet; it is left between 1 and n - nfit. A saved window that does not hold t (a
// series restarted, or time stepping back) is reported on `out` and found again by bisection.
// With no points, no weight slot or p < 0, nfit is negative and the weights are all zero.
int plagr_fit(std::span<const double> x, double t, std::span<double> w, int p, int& position,
              std::ostream& out = std::cout);

// The sum of w(k) f(position + k - 1) for k = 1 .. nfit + 1; 0 when nfit is negative.
double weighted_sum(std::span<const double> f, std::span<const double> w, int nfit, int position);

}  // namespace kav
