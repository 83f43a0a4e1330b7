// Drag, wave-friction and bedform formulas shared by the boundaries, the sediment transport and
// the output.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/fatal_error.h"
#include "flow/friction.h"
#include "flow/roughness.h"

namespace kav {

namespace {

constexpr double kFormulasKappa = 0.4;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The orbital excursion A = uw T / 2pi; uw = 1 and T = 6.283 give A = 1.
double excursion(double uw, double period) {
  return uw * period / kTwoPi;
}

}  // namespace

// ---- Drag and stress ----

double fric_cd_loglaw(double h, double z0) {
  // The point log law, without the -1 of the depth average: h = 10 and z0 = 0.001 give r = 0.0434
  // and cd = 0.00189. A z0 at or above the depth becomes 0.5 h.
  double z = std::min(std::max(z0, 1e-6), h);
  // The law has no meaning for a roughness as high as the water; half the depth is the same cap
  // as the depth-averaged profile takes.
  if (z >= h) z = 0.5 * h;
  const double r = kFormulasKappa / std::log(h / z);
  return r * r;
}

double fric_wavecur_vecsum(double a, double b, double phi) {
  // The magnitude of a + b at angle phi: phi = 0 gives a + b, pi gives |a - b|, and pi/2 gives
  // sqrt(a^2 + b^2).
  return std::hypot(a + b * std::cos(phi), b * std::sin(phi));
}

double fric_cd_limited(double a, double b, double c) {
  const double cf = std::max(a / std::max(b, 1e-6) * c, 1e-5);
  // exp(-1 - kappa / sqrt(cf)) is the ratio z0 / h of fric_z0_from_cf; cf = 0.00237 gives 1e-4.
  // The result is capped at 0.01.
  return std::min(std::exp(-1.0 - kFormulasKappa / std::sqrt(cf)), 0.01);
}

double fric_neg2log10(double x) {
  return -2.0 * std::log10(x);
}

EulerianStress fric_eulerian_stress(double tau, double u, double v, double us, double vs) {
  EulerianStress e;
  e.ue = u - us;
  e.ve = v - vs;
  // The speed floor makes a zero velocity give zero components instead of 0/0. For ue = 3, ve = 4
  // and tau = 10, taux = 6 and tauy = 8.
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
  // The roughness ratio is floored at 0.3, so fw is at most 0.443. For r = 100, fw = 0.237 *
  // 0.0912 = 0.0216.
  return 0.237 * std::pow(std::max(r, 0.3), -0.52);
}

double fric_rel_roughness(double uw, double period, double z0) {
  // The excursion over ks = 30 z0; A = 1 with z0 = 0.001 gives r = 33.3.
  return excursion(uw, period) / (30.0 * z0);
}

// ---- Bedforms ----

Bedform bedform_ripple_soulsby(double d50) {
  // d50 = 0.0002 m gives a length of 0.2 m and a height of 0.0286 m.
  const double length = 1000.0 * d50;
  return {length / 7.0, length};
}

Bedform bedform_ripple_raudkivi(double d50) {
  const double length = 2.7489 * std::pow(d50, 0.35);
  return {0.0129 * length * std::pow(d50, -0.253), length};
}

Bedform bedform_wave_ripple_sw(double a, double d50) {
  const double ad = a / d50;
  // At an excursion of 6000 grains or more, the height is zero and the length is a / 9.2063.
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
  // The three ranges of the mobility number join smoothly: at psi = 10, the middle range gives
  // 0.223 a and 1.249 a.
  if (psi < 10.0) return {0.22 * a, 1.25 * a};
  if (psi < 250.0) {
    return {2.8e-13 * a * std::pow(250.0 - psi, 5.0), 1.4e-6 * a * std::pow(250.0 - psi, 2.5)};
  }
  return {0.0, 0.0};
}

Bedform bedform_dune_vanrijn(double h, double d50, double stage) {
  const double height =
      0.11 * h * std::pow(d50 / h, 0.3) * (1.0 - std::exp(-0.5 * stage)) * (25.0 - stage);
  // The height is negative for a stage below 0 (no motion) or above 25, and the floor sets it to
  // zero there. The length is 7.3 h.
  return {std::max(height, 0.0), 7.3 * h};
}

double rough_dune_form(const Bedform& b) {
  if (b.height <= 0.0) return 0.0;
  return 1.1 * b.height * (1.0 - std::exp(-25.0 * b.height / b.length));
}

double rough_from_bedform(const Bedform& b) {
  // The max guards against a zero or tiny length.
  return 8.01 * b.height * b.height / std::max({b.length, b.height, 1e-4});
}

double rough_transport_a(double d50, double theta, double theta_cr) {
  // No sheet-flow roughness applies until the Shields number passes its critical value.
  return theta > theta_cr ? 170.0 * d50 * std::sqrt(theta - theta_cr) : 0.0;
}

double rough_transport_b(double d50, double stage) {
  const double l = std::log(100.0 * d50);
  return 0.0038 * d50 * stage / (1.0 + (0.0204 * l * l + 0.0709 * l) * stage);
}

// ---- Formulas that no step calls ----

// The roughness function of Cebeci and Bradshaw (1977, "Momentum transfer in boundary layers",
// Hemisphere) as wall-function codes write it: smooth below ks+ = 2.25, fully rough above 90,
// and between them ((ks+ - 2.25) / 87.75 + Cs ks+)^sin(0.4258 (ln ks+ - 0.811)). The velocity
// profile is u / u* = ln(9 z+ / fn) / kappa; Cs = 9 / 30 makes the fully rough limit the
// roughness length ks / 30, and a depth within the viscous sublayer (h+ <= 11.63) takes the
// depth mean of the linear profile, U = u*^2 h / (2 nu).
double fric_cd_transition(double u, double h, double z0, double nu) {
  double cd = fric_cf_from_z0(z0, h);
  // The negated tests also send a NaN input back with the rough-wall drag.
  if (!(u > 0.0) || !(h > 0.0) || !(nu > 0.0)) return cd;
  const double ks = 30.0 * z0;
  constexpr double cs = 9.0 / 30.0;
  for (int pass = 1; pass <= 10; ++pass) {
    // Each pass takes u* from the drag of the previous pass, for at most 10 passes, and stops when
    // the drag changes by less than 0.1%.
    const double ustar = std::sqrt(cd) * u;
    const double hplus = ustar * h / nu;
    double next = 0.0;
    if (hplus <= 11.63) {
      // From U = u*^2 h / (2 nu) with u*^2 = cd U^2 follows cd = 2 nu / (U h).
      next = 2.0 * nu / (u * h);
    } else {
      const double ksp = ustar * ks / nu;
      double fn = 1.0;
      if (ksp >= 90.0) {
        fn = 1.0 + cs * ksp;
      } else if (ksp > 2.25) {
        fn = std::pow((ksp - 2.25) / 87.75 + cs * ksp, std::sin(0.4258 * (std::log(ksp) - 0.811)));
      }
      // For large ks+, 9 h+ / fn approaches 30 h / ks = h / z0, which matches fric_cf_from_z0.
      const double r = kFormulasKappa / (std::log(9.0 * hplus / fn) - 1.0);
      next = r * r;
    }
    const double change = std::abs(next - cd) / cd;
    cd = next;
    if (change < 0.001) break;
  }
  return cd;
}

double fric_manning_from_z0(double h, double z0) {
  const double z = std::max(std::min(z0, 0.5 * h), 1e-5);
  return std::pow(h, 1.0 / 6.0) / (18.0 * std::log(0.4 * h / z));
}

double fric_fw_swart(double r) {
  return std::min(std::exp(5.213 * std::pow(r, -0.194) - 5.977), 0.3);
}

double fric_fw_nielsen(double r) {
  return std::min(std::exp(5.5 * std::pow(r, -0.2) - 6.3), 0.3);
}

double fric_wave_reynolds(double uw, double period, double nu) {
  return uw * excursion(uw, period) / std::max(nu, 1e-20);
}

Bedform bedform_megaripple(double h, double x, double y) {
  // The shape term is zero once y reaches 0.5. The height is floored at zero, and the length is
  // the depth clamped to 0.3..5 m.
  const double shape = 0.5 - y > 0.0 ? std::pow(0.5 - y, 0.1) : 0.0;
  const double height = 0.3 * std::pow(h, 0.6) * (0.7 - std::exp(-4.0 * x)) * (0.6 - x) * shape;
  return {std::max(height, 0.0), std::clamp(h, 0.3, 5.0)};
}

Bedform bedform_relax(const Bedform& previous, const Bedform& equilibrium, double dt, double tr) {
  if (!(dt > 0.0) || !(tr > 0.0)) return equilibrium;
  // The fraction of the gap closed in dt: dt = tr closes 63%. A non-positive dt or tr jumps
  // straight to equilibrium.
  const double f = 1.0 - std::exp(-dt / tr);
  return {previous.height + f * (equilibrium.height - previous.height),
          previous.length + f * (equilibrium.length - previous.length)};
}

// The time-evolving ripples of Soulsby, Whitehouse and Marten (2012, "Prediction of
// time-evolving sand ripples in shelf seas", Continental Shelf Research 38): wave ripples
// approach equilibrium at the rate 2.996 psi^1.07 / (21700 + psi^1.07) per wave period.
Bedform bedform_wave_ripple_sw_relaxed(const Bedform& previous, double a, double d50, double psi,
                                       double period, double dt) {
  const Bedform eq = bedform_wave_ripple_sw(a, d50);
  const double p = std::pow(std::max(psi, 0.0), 1.07);
  const double rate = 2.996 * p / (21700.0 + p);
  // With zero mobility the rate is zero and the ripples stay as they were. The time scale is the
  // period over the rate, so the rate approaches 2.996 per period at high mobility.
  return rate > 0.0 && period > 0.0 ? bedform_relax(previous, eq, dt, period / rate) : previous;
}

Bedform bedform_current_ripple_sw_relaxed(const Bedform& previous, double d50, double dstar,
                                          double theta, double ripple_time_scale, double dt) {
  return bedform_relax(previous, bedform_current_ripple_sw(d50, dstar, theta), dt,
                       ripple_time_scale);
}

Bedform bedform_ripple_sw(const Bedform& previous, double a, double period, double d50,
                          double dstar, double theta, double psi_wave, double psi_current,
                          double ripple_time_scale, double dt) {
  const bool waves = a > 0.0 && period > 0.0;
  // Wave ripples are chosen when waves exist and their mobility is at least that of the current. A
  // non-positive dt takes the equilibrium without relaxing.
  if (waves && psi_wave >= psi_current) {
    if (!(dt > 0.0)) return bedform_wave_ripple_sw(a, d50);
    return bedform_wave_ripple_sw_relaxed(previous, a, d50, psi_wave, period, dt);
  }
  if (!(dt > 0.0)) return bedform_current_ripple_sw(d50, dstar, theta);
  return bedform_current_ripple_sw_relaxed(previous, d50, dstar, theta, ripple_time_scale, dt);
}

RoughnessHeights fric_dynamic_roughness_point(const FricSettings& s, const RoughnessParams& p,
                                              const RoughnessPoint& pt) {
  KAV_CHECK(p.shields_cr != nullptr);
  RoughnessHeights r;
  const double sg = p.rhos / p.rho;
  // Grain roughness, the grain Shields number and the transport stage.
  r.grain = 3.0 * pt.d90 * s.grain_roughness_scale_factor;
  const double cfg = fric_cf_from_z0(r.grain / 30.0, pt.h);
  const double theta = cfg * p.rho * pt.speed * pt.speed / ((p.rhos - p.rho) * p.grav * pt.d50);
  const double dstar =
      pt.d50 * std::pow((sg - 1.0) * p.grav, 0.3333333) / std::pow(p.nu, 0.6666667);
  const double theta_cr = p.shields_cr(dstar);
  // The stage is negative below the threshold of motion.
  const double stage = theta / theta_cr - 1.0;
  // Dunes and megaripples.
  const double dune_factor = 0.5 + 0.5 * std::cos(std::numbers::pi * std::min(pt.dune_ratio, 1.0));
  r.dune = rough_dune_form(bedform_dune_vanrijn(pt.h, pt.d50, stage)) * dune_factor *
           s.dune_roughness_scale_factor;
  r.megaripple = rough_from_bedform(bedform_megaripple(pt.h, pt.mr_x, pt.mr_y)) *
                 s.megaripple_roughness_scale_factor;
  // Ripples.
  r.ripples = pt.ripple;
  switch (s.ripple_method) {
    case 1:
      r.ripples = bedform_ripple_soulsby(pt.d50);
      break;
    case 2:
      r.ripples = bedform_ripple_raudkivi(pt.d50);
      break;
    case 4: {
      const double mob = (sg - 1.0) * p.grav * pt.d50;
      // The mobility numbers are uw^2 and U^2 over (s - 1) g d50.
      r.ripples = bedform_ripple_sw(pt.ripple, excursion(pt.uw, pt.period), pt.period, pt.d50,
                                    dstar, theta, pt.uw * pt.uw / mob, pt.speed * pt.speed / mob,
                                    s.ripple_time_scale, p.dt);
      break;
    }
    default:
      break;  // 3: the ripples stay as they were
  }
  r.ripple = rough_from_bedform(r.ripples) * s.ripple_roughness_scale_factor;
  // Sheet flow.
  r.transport = (s.transport_roughness_form == 2 ? rough_transport_b(pt.d50, stage)
                                                 : rough_transport_a(pt.d50, theta, theta_cr)) *
                s.transport_roughness_scale_factor;
  // The summed roughness heights become one roughness length, ks / 30.
  r.z0 = (r.grain + r.dune + r.megaripple + r.ripple + r.transport) / 30.0;
  return r;
}

void fric_dynamic_roughness(FricState& fr, const FricSettings& s, const RoughnessParams& p,
                            int ncells, const Array1<double>& h, const Array1<double>& speed,
                            const Array1<double>& d50, const Array1<double>& d90,
                            const Array1<double>& uw, const Array1<double>& period,
                            std::vector<Bedform>& ripples) {
  // New entries start as default bedforms.
  ripples.resize(static_cast<size_t>(ncells));
  for (int i = 1; i <= ncells; ++i) {
    // The negated test also skips a NaN depth.
    if (!(h(i) > 0.0)) continue;  // a dry cell keeps its roughness
    RoughnessPoint pt;
    pt.h = h(i);
    pt.speed = speed(i);
    pt.d50 = d50(i);
    pt.d90 = d90(i);
    // Without wave arrays, pt.uw and pt.period keep their defaults.
    if (!uw.empty()) {
      pt.uw = uw(i);
      pt.period = period(i);
    }
    // The ripple vector counts from 0, and the cells from 1.
    pt.ripple = ripples[static_cast<size_t>(i - 1)];
    const RoughnessHeights r = fric_dynamic_roughness_point(s, p, pt);
    ripples[static_cast<size_t>(i - 1)] = r.ripples;
    fr.rough_grain(i) = r.grain;
    fr.rough_dune(i) = r.dune;
    fr.rough_megaripple(i) = r.megaripple;
    fr.rough_ripple(i) = r.ripple;
    fr.rough_transport(i) = r.transport;
    fr.norm_rough(i) = r.z0;
  }
}

}  // namespace kav
