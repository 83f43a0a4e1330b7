/*
 * Computes grain physics as functions of their arguments alone, with no shared state. Each size
 * class's diameter is the geometric mean of its two bounds. From a diameter and its dimensionless
 * size dstar follow the fall velocity, the critical Shields parameter, the slope factor of the
 * threshold, suspended-load adaptation coefficients and time, and the bed-load particle velocity.
 */
#include "sediment/sed_formulas.h"

#include <algorithm>
#include <cmath>

namespace kav {

// bounds must hold n + 1 ascending entries and diam n; bounds 0.1 and 0.4 give a class diameter of
// sqrt(0.04) = 0.2.
void sed_class_diameters(int n, std::span<const double> bounds, std::span<double> diam) {
  for (int k = 0; k < n; ++k) {
    diam[static_cast<size_t>(k)] =
        std::sqrt(bounds[static_cast<size_t>(k)] * bounds[static_cast<size_t>(k) + 1]);
  }
}

double sed_fallvel_soulsby(double visck, double d, double dstar, double c) {
  // 107.3296 is 10.36 squared, so the velocity goes to 0 as dstar does; the factor (1 - c)^4.7
  // lowers it as concentration rises, to 0 at c = 1.
  return visck / d *
         (std::sqrt(107.3296 + 1.049 * std::pow(1.0 - c, 4.7) * dstar * dstar * dstar) - 10.36);
}

double sed_fallvel_wuwang(double sf, double d, double dstar, double visck) {
  const double m = 53.5 * std::exp(-0.65 * sf);
  const double nn = 5.65 * std::exp(-2.5 * sf);
  const double n = 0.7 + 0.9 * sf;
  const double inner = std::pow(4.0 / 3.0 * nn / (m * m) * dstar * dstar * dstar, 1.0 / n);
  return m * visck / (nn * d) * std::pow(std::sqrt(0.25 + inner) - 0.5, n);
}

double sed_shields_cr_soulsby(double dstar) {
  return 0.3 / (1.0 + 1.2 * dstar) + 0.055 * (1.0 - std::exp(-0.02 * dstar));
}

// Five power laws joined at dstar 1.5, 10, 20, 40 and 150; past the last the value is fixed at
// 0.052, near the 0.0517 the last law gives at 150.
double sed_shields_cr_wuwang(double dstar) {
  if (dstar < 1.5) return 0.126 * std::pow(dstar, -0.44);
  if (dstar < 10.0) return 0.131 * std::pow(dstar, -0.55);
  if (dstar < 20.0) return 0.0685 * std::pow(dstar, -0.27);
  if (dstar < 40.0) return 0.0173 * std::pow(dstar, 0.19);
  if (dstar < 150.0) return 0.0115 * std::pow(dstar, 0.3);
  return 0.052;
}

// With no slope the factor is 1; an upslope sl of half tan_phi gives 1.5^0.75, about 1.36, a
// raised threshold.
double sed_dey_factor(double sl, double st, double tan_phi) {
  const double along = std::max(1.0 + sl / tan_phi, 0.0);
  const double across = std::max(1.0 - std::abs(st) / tan_phi, 0.0);
  return std::pow(along, 0.75) * std::pow(across, 0.37);
}

namespace {

// Armanini and di Silvio's coefficient at relative reference height a.
double armanini_disilvio(double a, double ws, double ustar) {
  const double alpha = 1.0 / (a + (1.0 - a) * std::exp(-1.5 * std::pow(a, -0.1667) * ws / ustar));
  return std::clamp(alpha, 0.1, 30.0);
}

}  // namespace

double adaptcoef_armanini_disilvio(double h, double d90, double ws, double ustar,
                                   double sqrt_grav) {
  // The Chezy coefficient from log(4 h / d90) gives the relative reference height 33 / exp(1 + 0.4
  // C / sqrt g); h and d90 must be positive for the logarithm.
  const double chezy = 18.0 * std::log(4.0 * h / d90);
  return armanini_disilvio(33.0 / std::exp(1.0 + 0.4 * chezy / sqrt_grav), ws, ustar);
}

double adaptcoef_armanini_disilvio_ratio(double p, double q, double ws, double ustar) {
  return armanini_disilvio(33.0 * q / p, ws, ustar);
}

double adaptcoef_lin(double ws, double ustar) {
  // When ws equals 0.4 ustar the logarithm is 0 and the coefficient is 3.25.
  return std::clamp(3.25 + 0.55 * std::log(ws / (0.4 * ustar)), 0.1, 30.0);
}

double adapttime_gallappatti(double h, double u, double ws, double ustar) {
  const double c = ustar / u;
  const double w = ws / ustar;
  // A cubic in w = ws / ustar in nested form, its coefficients set by c = ustar / u, which must be
  // positive for its logarithm.
  const double f = ((326.832 * std::pow(c, 2.2047) - 0.2 + (1.547 - 20.12 * c) * w) * w +
                    (0.1385 * std::log(c) - 6.4061)) *
                       w +
                   (0.5467 * c + 2.1963);
  return std::max(std::exp(f) * h / ustar, 0.2);
}

double sed_bedload_velocity(double tau, double tau_cr, double d, double reduced_gravity) {
  // The floor 1e-15 keeps the square root real when tau is below tau_cr.
  return 1.64 * std::sqrt(reduced_gravity * d * std::max(tau / tau_cr - 1.0, 1e-15));
}

// ---- Formulas that no step calls ----

void sed_class_bounds_from_diameters(int n, std::span<const double> diam,
                                     std::span<double> bounds) {
  if (n < 2) return;
  for (int k = 2; k <= n; ++k)
    bounds[static_cast<size_t>(k - 1)] =
        std::sqrt(diam[static_cast<size_t>(k - 2)] * diam[static_cast<size_t>(k - 1)]);
  // The end bounds make each end diameter the geometric mean of its bounds: diameters 1 and 4 give
  // the inner bound 2, then 1 / 2 = 0.5 and 16 / 2 = 8.
  bounds[0] = diam[0] * diam[0] / bounds[1];
  const auto last = static_cast<size_t>(n - 1);
  bounds[last + 1] = diam[last] * diam[last] / bounds[last];
}

double sed_percentile_diameter(int n, std::span<const double> frac, std::span<const double> bounds,
                               double p) {
  double below = 0.0;
  for (int k = 1; k <= n; ++k) {
    const auto i = static_cast<size_t>(k - 1);
    const double upto = below + frac[i];
    // Fractions accumulate from the finest class; with fractions 0.5 and 0.5 over bounds 1, 2, 4,
    // p = 0.25 gives w = 0.5 and sqrt(1 x 2), about 1.41.
    if (below < p && p <= upto) {
      const double w = (upto - p) / (upto - below);
      return std::exp(w * std::log(bounds[i]) + (1.0 - w) * std::log(bounds[i + 1]));
    }
    below = upto;
  }
  // No class holds the fraction p: the nearer end of the distribution.
  return p <= 0.0 ? bounds[0] : bounds[static_cast<size_t>(n)];
}

double sed_fallvel_ranges(double reduced_gravity, double visck, double d) {
  if (d > 6.5e-5 && d <= 1e-4) return reduced_gravity * d * d / (18.0 * visck);
  if (d > 1e-4 && d <= 0.001)
    return 10.0 * visck / d *
           (std::sqrt(1.0 + 0.01 * reduced_gravity * d * d * d / (visck * visck)) - 1.0);
  return 1.1 * std::sqrt(reduced_gravity * d);
}

double sed_fallvel_zhang(double visck, double g, double s, double d) {
  const double b = 13.95 * visck / d;
  return std::sqrt(b * b + 1.09 * (s - 1.0) * g * d) - b;
}

double sed_power_021(double x) {
  return 0.21 / std::pow(x + 0.002, 0.21) + 0.13;
}

double sed_angle_ratio_term(double a, double b, double p, double e) {
  const double f = std::sin(a) / std::sin(b);
  if (a > 0.0) return p + (1.0 + 0.22 * std::pow(p / e, 0.15) * std::exp(2.0 * f)) * e * f;
  return p + e * f;
}

double sed_ucr_soulsby(double d50, double dstar, double h, double reduced_gravity) {
  return 7.0 * std::pow(h / d50, 0.14285715) *
         std::sqrt(reduced_gravity * d50 * sed_shields_cr_soulsby(dstar));
}

double sed_sqrt_ratio_term(double p, double q, double r, double s) {
  if (!(s > r)) return 0.0;
  return 10.0 * std::sqrt(q / p) * (1.0 - 0.7 * std::sqrt(q / s));
}

}  // namespace kav
