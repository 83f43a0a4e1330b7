#include "flow/convection.h"

#include <algorithm>
#include <cmath>

namespace kav {

namespace {

// Floor of the conductance and of the exponential's denominator.
constexpr double kFloor = 1e-6;

double outflow_part(double F) {
  return std::max(-F, 0.0);
}

// |P| while |F| < D, and exactly 1 from |F| >= D on: POWERLAW and EXPONENTIAL keep the weight
// they have at |P| = 1 for every stronger convection.
double capped_peclet(double D, double F) {
  const double a = std::fabs(F);
  return a / std::max({D, a, kFloor});
}

}  // namespace

double conv_none(double /*D*/, double /*F*/) {
  return 0.0;
}

double conv_upwind(double D, double F) {
  return D + outflow_part(F);
}

double conv_hybrid(double D, double F) {
  return outflow_part(F) + D * std::max(0.0, 1.0 - 0.5 * std::fabs(F) / std::max(D, kFloor));
}

double conv_powerlaw(double D, double F) {
  const double c = capped_peclet(D, F);
  const double c2 = c * c;
  return outflow_part(F) + D * (1.0 - c2 * c2 * c);
}

double conv_exponential(double D, double F) {
  const double c = capped_peclet(D, F);
  // The weight c/(e^c - 1) tends to 1 as c tends to 0: still water diffuses fully. A floor on
  // the denominator would instead drop the weight towards 0 below c = 1e-6 and remove all
  // diffusion at zero flux; expm1 keeps the ratio exact down to the smallest c.
  // From |F| >= D on c is exactly 1, and so is its weight, taken once: by the library's expm1
  // at run time, as every other c (the compiler would fold a constant one correctly rounded,
  // which may differ in the last bit).
  static const double weight_at_one = [] {
    volatile double one = 1.0;
    return one / std::expm1(one);
  }();
  const double weight = c == 1.0 ? weight_at_one : c > 0.0 ? c / std::expm1(c) : 1.0;
  return outflow_part(F) + D * weight;
}

// Each weighting is 2(y - x)/(1 - x) for the scheme's normalised face value y; intervals are
// open below and closed above.

double nvd_gamma(double x) {
  if (x > 0.0 && x <= 0.5) return 2.0 * x;
  if (x > 0.5 && x <= 1.0) return 1.0;
  return 0.0;
}

double nvd_cubista(double x) {
  if (x > 0.0 && x <= 0.375) return 1.5 * x / (1.0 - x);
  if (x > 0.375 && x <= 0.75) return (3.0 - 2.0 * x) / (4.0 - 4.0 * x);
  if (x > 0.75 && x <= 1.0) return 1.5;
  return 0.0;
}

double nvd_alvsmart(double x) {
  if (x > 0.0 && x <= 0.25) return 2.5 * x / (1.0 - x);
  if (x > 0.25 && x <= 0.75) return (3.0 - 2.0 * x) / (4.0 - 4.0 * x);
  if (x > 0.75 && x <= 1.0) return 1.5;
  return 0.0;
}

double nvd_hoab(double x) {
  // The first breakpoint is the decimal 0.1667, not 1/6.
  if (x > 0.0 && x <= 0.1667) return 5.0 * x / (1.0 - x);
  if (x > 0.1667 && x <= 0.5) return 1.0;
  if (x > 0.5 && x <= 0.75) return 0.5 / (1.0 - x);
  if (x > 0.75 && x <= 1.0) return 2.0;
  return 0.0;
}

ConvFn conv_momentum(int scheme) {
  return scheme == adv_none ? conv_none : conv_transport(scheme);
}

ConvFn conv_transport(int scheme) {
  switch (scheme) {
    case adv_hybrid:
      return conv_hybrid;
    case adv_powerlaw:
      return conv_powerlaw;
    case adv_exponential:
      return conv_exponential;
    default:
      return conv_upwind;
  }
}

NvdFn nvd_weighting(int scheme) {
  switch (scheme) {
    case adv_gamma:
      return nvd_gamma;
    case adv_cubista:
      return nvd_cubista;
    case adv_alvsmart:
      return nvd_alvsmart;
    case adv_hoab:
      return nvd_hoab;
    default:
      return nullptr;
  }
}

}  // namespace kav
