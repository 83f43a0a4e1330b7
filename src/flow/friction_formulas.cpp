// Drag, wave-friction and bedform formulas shared by the boundaries, the sediment transport and
// the output.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "flow/friction.h"

namespace kav {

namespace {

constexpr double kKappa = 0.4;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

double excursion(double uw, double period) {
  return uw * period / kTwoPi;
}

}  // namespace

// ---- Drag and stress ----

double fric_cd_loglaw(double h, double z0) {
  double z = std::min(std::max(z0, 1e-6), h);
  // The law has no meaning for a roughness as high as the water; half the depth is the same cap
  // as the depth-averaged profile takes.
  if (z >= h) z = 0.5 * h;
  const double r = kKappa / std::log(h / z);
  return r * r;
}

double fric_wavecur_vecsum(double a, double b, double phi) {
  return std::hypot(a + b * std::cos(phi), b * std::sin(phi));
}

double fric_cd_limited(double a, double b, double c) {
  const double cf = std::max(a / std::max(b, 1e-6) * c, 1e-5);
  return std::min(std::exp(-1.0 - kKappa / std::sqrt(cf)), 0.01);
}

double fric_neg2log10(double x) {
  return -2.0 * std::log10(x);
}

EulerianStress fric_eulerian_stress(double tau, double u, double v, double us, double vs) {
  EulerianStress e;
  e.ue = u - us;
  e.ve = v - vs;
  e.speed = std::max(std::hypot(e.ue, e.ve), 1e-8);
  e.taux = e.ue * tau / e.speed;
  e.tauy = e.ve * tau / e.speed;
  return e;
}

double fric_wave_term(double c, double uw, double period, double q) {
  // 1.39 (A / z0)^-0.52 for z0 = 1.25e-5 m, written with the velocity and the period.
  const double fw = 3.6147 * std::pow(1.25e-5 / (std::max(uw, 1e-6) * period), 0.52);
  return 0.0637 * c * fw * uw * uw * uw * q / period;
}

// ---- Wave friction factors ----

double fric_fw_soulsby(double r) {
  return 0.237 * std::pow(std::max(r, 0.3), -0.52);
}

double fric_rel_roughness(double uw, double period, double z0) {
  return excursion(uw, period) / (30.0 * z0);
}

// ---- Bedforms ----

Bedform bedform_ripple_soulsby(double d50) {
  const double length = 1000.0 * d50;
  return {length / 7.0, length};
}

Bedform bedform_ripple_raudkivi(double d50) {
  const double length = 2.7489 * std::pow(d50, 0.35);
  return {0.0129 * length * std::pow(d50, -0.253), length};
}

Bedform bedform_wave_ripple_sw(double a, double d50) {
  const double ad = a / d50;
  if (ad >= 6000.0) return {0.0, a / 9.2063};
  const double length = a / (1.0 + 0.00187 * ad * (1.0 - std::exp(-std::pow(2e-4 * ad, 1.5))));
  return {0.15 * length * (1.0 - std::exp(-std::pow(5000.0 / ad, 3.5))), length};
}

Bedform bedform_current_ripple_sw(double d50, double dstar, double theta) {
  const double length = d50 * (500.0 + 1881.0 * std::pow(dstar, -1.5));
  double height = 202.0 * d50 * std::pow(dstar, -0.554);
  // Washed out between two Shields numbers of the skin friction.
  const double wo1 = dstar <= 1.58 ? 0.916 : 1.66 * std::pow(dstar, -1.3);
  const double wo2 = dstar <= 1.58 ? 1.25 : 2.26 * std::pow(dstar, -1.3);
  if (theta >= wo2) {
    height = 0.0;
  } else if (theta > wo1) {
    height *= (wo2 - theta) / (wo2 - wo1);
  }
  return {height, length};
}

Bedform bedform_wave_ripple_nielsen(double a, double psi) {
  if (psi < 10.0) return {0.22 * a, 1.25 * a};
  if (psi < 250.0) {
    return {2.8e-13 * a * std::pow(250.0 - psi, 5.0), 1.4e-6 * a * std::pow(250.0 - psi, 2.5)};
  }
  return {0.0, 0.0};
}

Bedform bedform_dune_vanrijn(double h, double d50, double stage) {
  const double height =
      0.11 * h * std::pow(d50 / h, 0.3) * (1.0 - std::exp(-0.5 * stage)) * (25.0 - stage);
  return {std::max(height, 0.0), 7.3 * h};
}

double rough_dune_form(const Bedform& b) {
  if (b.height <= 0.0) return 0.0;
  return 1.1 * b.height * (1.0 - std::exp(-25.0 * b.height / b.length));
}

double rough_from_bedform(const Bedform& b) {
  return 8.01 * b.height * b.height / std::max({b.length, b.height, 1e-4});
}

double rough_transport_a(double d50, double theta, double theta_cr) {
  return theta > theta_cr ? 170.0 * d50 * std::sqrt(theta - theta_cr) : 0.0;
}

double rough_transport_b(double d50, double stage) {
  const double l = std::log(100.0 * d50);
  return 0.0038 * d50 * stage / (1.0 + (0.0204 * l * l + 0.0709 * l) * stage);
}

}  // namespace kav
