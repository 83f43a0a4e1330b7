// Vector rotation, smoothing of series and vector means, for the forcing and coupling code.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "solvers/solvers_internal.h"

namespace kav {

// The angle is in degrees and each of the first n pairs is turned in place. At 90 degrees (u, v) =
// (1, 0) becomes (0, -1). Angles under 1e-4 degrees leave the arrays as they are.
void rotate_vector(int n, double angle, Array1<double>& u, Array1<double>& v) {
  KAV_CHECK(n <= u.size() && n <= v.size());
  if (std::abs(angle) < 1e-4) return;
  const double a = angle * std::numbers::pi / 180.0;
  const double cs = std::cos(a), sn = std::sin(a);
  double* up = u.data();
  double* vp = v.data();
  team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
    for (int i = 0; i < n; ++i) {
      const double u0 = up[i], v0 = vp[i];
      up[i] = cs * u0 + sn * v0;
      vp[i] = cs * v0 - sn * u0;
    }
  });
}

void smooth_moving_window(int npass, int& width, int n, Array1<double>& x) {
  KAV_CHECK(n <= x.size());
  // An even width grows by one, and the caller's width changes with it, so that the window is
  // centred.
  if (width % 2 == 0) ++width;
  // A width below 1 comes from a card; it smooths nothing rather than zeroing the series.
  if (width <= 1 || n < 1) return;
  const int half = (width - 1) / 2;
  std::vector<double> y(static_cast<size_t>(n));
  for (int pass = 1; pass <= npass; ++pass) {
    for (int k = 1; k <= n; ++k) {
      // The window narrows symmetrically near the ends. With width 5 and n = 10, cell 2 averages
      // x(1..3), and the end cells keep their value.
      const int h = std::min({k - 1, n - k, half});
      double sum = 0.0;
      for (int j = k - h; j <= k + h; ++j) sum += x(j);
      y[static_cast<size_t>(k - 1)] = sum / (2 * h + 1);
    }
    // The copy comes only after the whole pass, so each average reads the previous pass's values
    // and never those of its own pass.
    for (int k = 1; k <= n; ++k) x(k) = y[static_cast<size_t>(k - 1)];
  }
}

void harmonic_sum(int npass, int& width, int n, Array1<double>& amp, Array1<double>& phase) {
  KAV_CHECK(n <= amp.size() && n <= phase.size());
  // Phase is in radians. The sine and cosine components are smoothed separately, so opposite
  // phases cancel instead of averaging their angles.
  Array1<double> a(n), b(n);
  for (int i = 1; i <= n; ++i) {
    a(i) = amp(i) * std::sin(phase(i));
    b(i) = amp(i) * std::cos(phase(i));
  }
  smooth_moving_window(npass, width, n, b);
  smooth_moving_window(npass, width, n, a);
  for (int i = 1; i <= n; ++i) {
    amp(i) = std::sqrt(a(i) * a(i) + b(i) * b(i));
    // The recombined phase lies in [-pi, pi], measured the same way as the input.
    phase(i) = std::atan2(a(i), b(i));
  }
}

void vec_mag_dir(int n, const Array1<double>& amp, const Array1<double>& dir, double& mag,
                 double& angle) {
  KAV_CHECK(n <= amp.size() && n <= dir.size());
  mag = angle = 0.0;
  if (n < 1) return;
  double x = 0.0, y = 0.0;
  // Directions are taken from the y axis: the sine gives the x component and the cosine the y
  // component.
  for (int i = 1; i <= n; ++i) {
    x += amp(i) * std::sin(dir(i));
    y += amp(i) * std::cos(dir(i));
  }
  const double xm = x / n, ym = y / n;
  mag = std::sqrt(xm * xm + ym * ym);
  constexpr double two_pi = 2.0 * std::numbers::pi;
  angle = std::atan2(xm, ym);
  // atan2 gives [-pi, pi], so the mean direction ends up in [0, 2pi).
  if (angle < 0.0)
    angle += two_pi;
  else if (angle > two_pi)
    angle -= two_pi;
}

namespace {

// x'(k) = sum_j w(j) x(k + off - j + 1) / sum of the w(j) whose value lies in 1..n: the n values
// of the full convolution (n + nk - 1 values) from offset off on, normalised by the weights that
// overlap the series.
void normalised_convolution(const std::vector<double>& w, int n, Array1<double>& x) {
  const int nk = static_cast<int>(w.size());
  // With 3 weights, off = 1 and cell k reads k+1, k and k-1, centred. With 4 weights, off = 2 and
  // it reads k+2 down to k-1.
  const int off = nk % 2 == 1 ? (nk - 1) / 2 : nk / 2;
  std::vector<double> out(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    double s = 0.0, ws = 0.0;
    for (int j = 1; j <= nk; ++j) {
      const int m = k + off - j + 1;
      if (m < 1 || m > n) continue;
      s += w[static_cast<size_t>(j - 1)] * x(m);
      ws += w[static_cast<size_t>(j - 1)];
    }
    // Near the ends only the overlapping weights are summed and divided by. A cell whose
    // overlapping weights sum to zero keeps its value.
    out[static_cast<size_t>(k - 1)] = ws != 0.0 ? s / ws : x(k);
  }
  for (int k = 1; k <= n; ++k) x(k) = out[static_cast<size_t>(k - 1)];
}

}  // namespace

void smooth_box_conv(int npass, int width, int n, Array1<double>& x) {
  KAV_CHECK(n <= x.size());
  if (width < 1 || n < 1) return;
  // The width is not made odd here, so an even width reaches one cell further ahead than behind.
  const std::vector<double> w(static_cast<size_t>(width), 1.0 / width);
  for (int pass = 1; pass <= npass; ++pass) normalised_convolution(w, n, x);
}

void smooth_kernel_conv(const std::vector<double>& kernel, int n, Array1<double>& x) {
  KAV_CHECK(n <= x.size());
  if (kernel.empty() || n < 1) return;
  normalised_convolution(kernel, n, x);
}

PrincipalAxes principal_axes(int n, const Array1<double>& x, const Array1<double>& y) {
  KAV_CHECK(n <= x.size() && n <= y.size());
  PrincipalAxes a;
  if (n < 2) return a;
  double mx = 0.0, my = 0.0;
  for (int i = 1; i <= n; ++i) {
    mx += x(i);
    my += y(i);
  }
  mx /= n;
  my /= n;
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (int i = 1; i <= n; ++i) {
    sxx += (x(i) - mx) * (x(i) - mx);
    syy += (y(i) - my) * (y(i) - my);
    sxy += (x(i) - mx) * (y(i) - my);
  }
  // These are sample variances and covariance (divided by n - 1).
  sxx /= n - 1;
  syy /= n - 1;
  sxy /= n - 1;
  // The major axis's angle from the x axis, in radians within [-pi/2, pi/2]. The variances are the
  // covariance matrix's eigenvalues.
  a.theta = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  a.theta2 = a.theta + std::numbers::pi;
  const double root = std::sqrt((sxx - syy) * (sxx - syy) + 4.0 * sxy * sxy);
  a.var_major = 0.5 * (sxx + syy + root);
  a.var_minor = 0.5 * (sxx + syy - root);
  const double sd = std::sqrt(sxx) * std::sqrt(syy);
  // When either variance is zero the correlation is set to 0.
  a.corr = sd > 0.0 ? sxy / sd : 0.0;
  return a;
}

}  // namespace kav
