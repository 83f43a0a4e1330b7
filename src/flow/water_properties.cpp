// Water properties from temperature and salinity, the Coriolis parameter, a secant root finder
// and the streamline curvature term.
#include "flow/water_properties.h"

#include <algorithm>
#include <cmath>

#include "flow/hydro.h"

namespace kav {

namespace {

// The one-atmosphere international equation of state of sea water (EOS-80); c3 is the T^3
// coefficient of the pure-water part, which the variant replaces.
double unesco(double T, double S, double c3) {
  const double T2 = T * T;
  const double T3 = T2 * T;
  const double T4 = T3 * T;
  const double T5 = T4 * T;
  const double water = 999.842594 + 6.793952e-2 * T - 9.095290e-3 * T2 + c3 * T3 -
                       1.120083e-6 * T4 + 6.536332e-9 * T5;
  const double a = 0.824493 - 4.0899e-3 * T + 7.6438e-5 * T2 - 8.2467e-7 * T3 + 5.3875e-9 * T4;
  const double b = -5.72466e-3 + 1.0227e-4 * T - 1.6546e-6 * T2;
  const double c = 4.8314e-4;
  return water + a * S + b * S * std::sqrt(std::max(S, 0.0)) + c * S * S;
}

}  // namespace

double density_unesco(double T, double S) {
  return unesco(T, S, 1.001685e-4);
}

double density_unesco_b(double T, double S) {
  return unesco(T, S, 1.00168e-4);
}

double density_eckart(double T, double S) {
  const double p0 = 5890.0 + 38.0 * T - 0.375 * T * T + 3.0 * S;
  const double lambda = 1779.5 + 11.25 * T - 0.0745 * T * T - (3.8 + 0.01 * T) * S;
  return 1000.0 * p0 / (lambda + 0.698 * p0);
}

// A linear equation of state, quadratic in temperature, about 35 ppt.
double density_linear(double T, double S) {
  return 1028.14 - 0.0735 * T - 0.00469 * T * T + (0.802 - 0.002 * T) * (S - 35.0);
}

std::pair<double, double> porous_coef_a(double a, double b) {
  return {0.00333 * std::pow(b, 0.06) * std::pow(a, -1.5),
          0.194 * std::pow(a, -1.265) * std::pow(b, -1.14)};
}

std::pair<double, double> porous_coef_b(double a, double b, double c, double n) {
  return {255.0 * a * (1.0 - n) / (std::pow(n, 3.7) * b * c * c),
          2.0 * (1.0 - n) / (b * n * n * n * c)};
}

double visc_kinematic_temp(double T) {
  return (1.793 - 0.06149 * T + 0.001519 * T * T - 2.436e-5 * T * T * T +
          1.773e-7 * T * T * T * T) *
         1e-6;
}

double visc_dynamic_temp_sal(double T, double S) {
  return 1.802863e-3 - 6.1086e-5 * T + 1.31419e-6 * T * T - 1.35576e-8 * T * T * T +
         2.15123e-6 * S + 3.59406e-11 * S * S;
}

double coriolis_param(double latitude) {
  return 1.4544411e-4 * std::sin(0.017453292 * latitude);
}

SecantResult secant_solve(const std::function<double(double)>& fn, double target, double x1,
                          double x2, double tol_x, double tol_r, int maxit) {
  SecantResult r;
  double r1 = target - fn(x1);
  double r2 = target - fn(x2);
  r.root = x2;
  r.residual = r2;
  for (int i = 1; i <= maxit; ++i) {
    // Equal residuals give no secant: the estimate so far stands.
    if (r1 == r2) break;
    r.iterations = i;
    const double x3 = x2 - (x1 - x2) * r2 / (r1 - r2);
    r.step = std::fabs(x2 - x3);
    r.root = x3;
    if (r.step < tol_x) break;
    x1 = x2;
    x2 = x3;
    r1 = r2;
    r2 = target - fn(x2);
    r.residual = r2;
    if (std::fabs(r2) < tol_r) break;
  }
  return r;
}

double curvature(double u, double v, double w, double a, double b, double c, double d) {
  const double wf = std::max(w, 1e-6);
  return (c * u * u + (d - a) * u * v - b * v * v) / (wf * std::sqrt(wf));
}

}  // namespace kav
