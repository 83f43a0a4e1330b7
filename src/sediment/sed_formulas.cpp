#include "sediment/sed_formulas.h"

#include <algorithm>
#include <cmath>

namespace kav {

void sed_class_diameters(int n, std::span<const double> bounds, std::span<double> diam) {
  for (int k = 0; k < n; ++k) {
    diam[static_cast<size_t>(k)] =
        std::sqrt(bounds[static_cast<size_t>(k)] * bounds[static_cast<size_t>(k) + 1]);
  }
}

double sed_fallvel_soulsby(double visck, double d, double dstar, double c) {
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

double sed_shields_cr_wuwang(double dstar) {
  if (dstar < 1.5) return 0.126 * std::pow(dstar, -0.44);
  if (dstar < 10.0) return 0.131 * std::pow(dstar, -0.55);
  if (dstar < 20.0) return 0.0685 * std::pow(dstar, -0.27);
  if (dstar < 40.0) return 0.0173 * std::pow(dstar, 0.19);
  if (dstar < 150.0) return 0.0115 * std::pow(dstar, 0.3);
  return 0.052;
}

double sed_dey_factor(double sl, double st, double tan_phi) {
  const double along = std::max(1.0 + sl / tan_phi, 0.0);
  const double across = std::max(1.0 - std::abs(st) / tan_phi, 0.0);
  return std::pow(along, 0.75) * std::pow(across, 0.37);
}

double adaptcoef_armanini_disilvio(double h, double d90, double ws, double ustar,
                                   double sqrt_grav) {
  const double chezy = 18.0 * std::log(4.0 * h / d90);
  const double a = 33.0 / std::exp(1.0 + 0.4 * chezy / sqrt_grav);
  const double alpha = 1.0 / (a + (1.0 - a) * std::exp(-1.5 * std::pow(a, -0.1667) * ws / ustar));
  return std::clamp(alpha, 0.1, 30.0);
}

double adaptcoef_lin(double ws, double ustar) {
  return std::clamp(3.25 + 0.55 * std::log(ws / (0.4 * ustar)), 0.1, 30.0);
}

double adapttime_gallappatti(double h, double u, double ws, double ustar) {
  const double c = ustar / u;
  const double w = ws / ustar;
  const double f = ((326.832 * std::pow(c, 2.2047) - 0.2 + (1.547 - 20.12 * c) * w) * w +
                    (0.1385 * std::log(c) - 6.4061)) *
                       w +
                   (0.5467 * c + 2.1963);
  return std::max(std::exp(f) * h / ustar, 0.2);
}

double sed_bedload_velocity(double tau, double tau_cr, double d, double reduced_gravity) {
  return 1.64 * std::sqrt(reduced_gravity * d * std::max(tau / tau_cr - 1.0, 1e-15));
}

}  // namespace kav
