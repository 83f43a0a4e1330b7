// Friction evaluation: the drag coefficient and its equivalents from the depth, the bed-slope
// factor, and the mean bed shear stress under current alone or under waves and current.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/fatal_error.h"
#include "flow/friction.h"
#include "flow/roughness.h"
#include "numerics/loop_threads.h"

namespace kav {

namespace {

// The von Kármán constant of the logarithmic velocity profile, used by the z0 and drag conversions
// below.
constexpr double kKappa = 0.4;
constexpr double kPi = std::numbers::pi;
// Below this orbital velocity (m/s) the parametric models see no waves.
constexpr double kNoWaves = 0.001;
// Manning's law takes the depth to this power (a decimal, not 1/3).
constexpr double kThird = 0.3333;

// Linear interpolation of a four-value table at x = 2, 3, 4, 5, extrapolated from the end
// segments outside.
double table_at(const std::array<double, 4>& t, double x) {
  // The clamp picks one of the three segments, k = 0..2, and r may fall outside 0..1, which
  // extrapolates. For x = 3.5, i = 3 and r = 0.5, giving the mean of t[1] and t[2]. For x = 6, i =
  // 4 and r = 2, giving 2 t[3] - t[2].
  const double i = std::clamp(std::floor(x), 2.0, 4.0);
  const double r = x - i;
  const auto k = static_cast<size_t>(i) - 2;
  return (1.0 - r) * t[k] + r * t[k + 1];
}

// One coefficient of a fit: c1 + c2 c + (c3 + c4 c) L.
double fit(const std::array<double, 4>& k, double c, double L) {
  // In the callers, c is |cos phi|^J and L is log10(fw / cd).
  return k[0] + k[1] * c + (k[2] + k[3] * c) * L;
}

// Packs the current speed, the combined speed and the stress with the friction velocity sqrt(tau /
// rho). The tiny offset gives u* of about 3e-8 m/s rather than exactly 0 at zero stress.
BedStress from_tau(double rho, double uv, double uwc, double tau) {
  return {uv, uwc, tau, std::sqrt(tau / rho + 1e-15)};
}

// The flow speed taken relative to (us, vs); every wave-current model below uses it except in its
// no-wave branch.
double relative_speed(const BedPoint& p) {
  return std::hypot(p.u - p.us, p.v - p.vs);
}

}  // namespace

// ---- Conversions ----

double fric_cf_from_z0(double z0, double h) {
  // The depth-averaged log profile gives cf = (kappa / (ln(h / z0) - 1))^2, with z0 capped at half
  // the depth and floored at 1e-5. For h = 10 and z0 = 0.001: ln 10000 = 9.21, r = 0.4 / 8.21 =
  // 0.0487, cf = 0.00237.
  const double z = std::max(std::min(z0, 0.5 * h), 1e-5);
  const double r = kKappa / (std::log(h / z) - 1.0);
  return r * r;
}

double fric_z0_from_cf(double cf, double h) {
  // The inverse of fric_cf_from_z0. For cf = 0.00237 and h = 10, exp(1 + 8.21) = 10000 and z0 =
  // 0.001, floored at 1e-6.
  return std::max(h / std::exp(1.0 + kKappa / std::sqrt(cf)), 1e-6);
}

double fric_manning_from_cf(double g, double cf, double h, double hcap) {
  // Solves cf = g n^2 / h^(1/3) for n, with the depth capped at hcap. For cf = 0.00237 and h = 10,
  // n = sqrt(0.00237 * 2.154 / 9.81) = 0.0228.
  return std::sqrt(cf * std::pow(std::min(hcap, h), kThird) / g);
}

double fric_cf_from_manning(double g, double n, double h, double hcap) {
  // The floor of 0.1 n keeps the depth term above zero for a positive n even at zero depth.
  return g * n * n / std::pow(std::max(std::min(hcap, h), 0.1 * n), kThird);
}

// ---- Parts of the parametric models ----

double fric_fw_table(const WaveCurrentTable& t, double uw, double period, double z0) {
  // An excursion of nothing (no period) takes the largest factor rather than a logarithm of 0.
  const double a = std::log10(std::max(uw * period / (2.0 * kPi * z0), 1e-30));
  // a is log10 of the excursion A = uw T / 2pi over z0, so A / z0 = 1000 reads table point 3. The
  // table holds natural logarithms of fw, hence the exp; the result is capped at 0.3.
  return std::min(std::exp(table_at(t.fw, a)), 0.3);
}

double fric_cd_table(const WaveCurrentTable& t, double h, double z0) {
  // Reads the table at log10(h / z0) in the same way, with the depth floored at 1e-5.
  return std::exp(table_at(t.cd, std::log10(std::max(h, 1e-5) / z0)));
}

double fric_wavecur_factor(const WaveCurrentTable& t, double tau_c, double tau_w, double fw,
                           double cd, double phi) {
  // With no current, X = 0, and X^p for a negative fitted p would be infinite; the mean stress
  // then equals the current stress, a factor of 1.
  if (tau_c < 1e-15) return 1.0;
  const double c = std::pow(std::abs(std::cos(phi)), t.J);
  const double L = std::log10(fw / cd);
  const double X = tau_c / (tau_c + tau_w);
  // Y = 1 + b X^p (1 - X)^q, where X is the current's share of the summed stresses; for X = 0.5
  // both powers take 0.5 as their base.
  return 1.0 + fit(t.b, c, L) * std::pow(X, fit(t.p, c, L)) * std::pow(1.0 - X, fit(t.q, c, L));
}

double fric_wavecur_max(const MaxStressFit& t, double tau_c, double tau_w, double fw, double cd,
                        double phi) {
  // With no current, the maximum is the wave stress alone.
  if (tau_c < 1e-15) return tau_w;
  const double c = std::pow(std::abs(std::cos(phi)), t.I);
  const double L = std::log10(fw / cd);
  const double X = tau_c / (tau_c + tau_w);
  // The summed stresses scaled by 1 + a X^m (1 - X)^n, each exponent fitted like those of
  // fric_wavecur_factor.
  return (tau_c + tau_w) *
         (1.0 + fit(t.a, c, L) * std::pow(X, fit(t.m, c, L)) * std::pow(1.0 - X, fit(t.n, c, L)));
}

// ---- Stress models ----

BedStress fric_current_stress(double rho, double cf, double u, double v) {
  const double U = std::hypot(u, v);
  // Without waves, the speed and the combined speed are the same U.
  return from_tau(rho, U, U, rho * cf * U * U);
}

BedStress fric_wavecur_quad(double rho, double cw, const BedPoint& p, double worb) {
  const double uc = relative_speed(p);
  // For uc = 1, worb = 1 and cw = 1, uwc = sqrt 2, so tau = 1.41 rho cf.
  const double uwc = std::sqrt(cw * worb * worb + uc * uc);
  return from_tau(rho, uc, uwc, rho * p.cf * uc * uwc);
}

BedStress fric_wavecur_data2(double rho, const BedPoint& p, double uw, double period) {
  // With negligible waves, this runs the current-only law on the absolute velocity, not the
  // relative one.
  if (uw <= kNoWaves) return fric_current_stress(rho, p.cf, p.u, p.v);
  const double uc = relative_speed(p);
  const double tau_c = rho * p.cf * uc * uc;
  const double fw = fric_fw_soulsby(fric_rel_roughness(uw, period, p.z0));
  const double tau_w = 0.5 * rho * fw * uw * uw;
  // For tau_w = tau_c, 0.5^3.2 = 0.109 and Y = 1.13.
  const double Y = 1.0 + 1.2 * std::pow(tau_w / (tau_c + tau_w), 3.2);
  // Setting uwc = Y uc keeps tau = rho cf uc uwc.
  return from_tau(rho, uc, Y * uc, tau_c * Y);
}

BedStress fric_wavecur_parametric(int model, const WaveCurrentTable& t, double rho,
                                  const BedPoint& p, double uw, double period, double dir) {
  // HT91 takes its drag from its own table of the relative depth.
  const double cd = model == wc_ht91 ? fric_cd_table(t, p.h, p.z0) : p.cf;
  if (uw <= kNoWaves) {
    const double U = std::hypot(p.u, p.v);
    return from_tau(rho, U, U, rho * cd * U * U);
  }
  const double uc = relative_speed(p);
  const double tau_c = rho * cd * uc * uc;
  const double fw = model == wc_data13 ? fric_fw_soulsby(fric_rel_roughness(uw, period, p.z0))
                                       : fric_fw_table(t, uw, period, p.z0);
  const double tau_w = 0.5 * rho * fw * uw * uw;
  // The angle between the wave direction and the current direction; both are in radians, as atan2
  // gives. Only |cos phi| is used, so the sign does not matter.
  const double phi = std::abs(dir - std::atan2(p.v, p.u));
  const double Y = fric_wavecur_factor(t, tau_c, tau_w, fw, cd, phi);
  return from_tau(rho, uc, Y * uc, tau_c * Y);
}

BedStress fric_bed_stress(const FricSettings& s, const WaveCurrentTable& t, double rho,
                          const BedPoint& p, const WavePoint& w) {
  // DATA13, HT91, F84 and DSK88 pass their own model, and any other value runs GM79.
  switch (s.wave_current_mean_stress) {
    case wc_quad:
      return fric_wavecur_quad(rho, s.wave_bottom_friction_coefficient, p, w.worb);
    case wc_data2:
      return fric_wavecur_data2(rho, p, w.uw, w.period);
    case wc_data13:
    case wc_ht91:
    case wc_f84:
    case wc_dsk88:
      return fric_wavecur_parametric(s.wave_current_mean_stress, t, rho, p, w.uw, w.period, w.dir);
    default:
      return fric_wavecur_parametric(wc_gm79, t, rho, p, w.uw, w.period, w.dir);
  }
}

double fric_wave_current_stress(const FricSettings& s, const WaveCurrentTable& t, const BedPoint& p,
                                const WavePoint& w) {
  // Evaluated at unit density, so the result is cf times the combined speed and does not depend on
  // rho.
  return p.cf * fric_bed_stress(s, t, 1.0, p, w).uwc;
}

// ---- Evaluation over the cells ----

void fric_eval(FricState& fr, const FricSettings& s, const HydroSettings& hs, FlowState& f,
               const GridGeometry& g, const FricInputs& in) {
  const int n = g.ncells;
  const double grav = hs.grav;

  // Each iteration writes only cell i, so the guided loop over the team needs no locking.
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= n; ++i) {
      const double h = f.h(i);
      // The method decides which array is the input and which are derived from it. The derived
      // ones are refreshed on every call because they depend on the current depth.
      switch (s.bottom_roughness_method) {
        case fric_dynamic:
        case fric_roughness_height:
          fr.cfrict(i) = fric_cf_from_z0(fr.norm_rough(i), h);
          fr.coefman(i) = fric_manning_from_cf(grav, fr.cfrict(i), h);
          break;
        case fric_coefficient:
          fr.coefman(i) = fric_manning_from_cf(grav, fr.cfrict(i), h);
          fr.norm_rough(i) = fric_z0_from_cf(fr.cfrict(i), h);
          break;
        case fric_manning:
          fr.cfrict(i) = fric_cf_from_manning(grav, fr.coefman(i), h);
          fr.norm_rough(i) = fric_z0_from_cf(fr.cfrict(i), h);
          break;
        case fric_linear:
          // The stress rho r h U / uelwc * U * uelwc is linear in the speed of the last evaluation.
          fr.cfrict(i) = s.fric_value * h / std::max(fr.uelwc(i), 1e-15);
          // A cap of h lets Manning's n use the full depth.
          fr.coefman(i) = fric_manning_from_cf(grav, fr.cfrict(i), h, h);
          fr.norm_rough(i) = fric_z0_from_cf(fr.cfrict(i), h);
          break;
        // Any other method leaves all three arrays as they were.
        default:
          break;
      }
    }
  });

  // The bed-slope factor is sqrt(1 + dzbx^2 + dzby^2), the ratio of sloping bed area to plan area;
  // a slope of 0.1 gives 1.005. Otherwise fric_aux_a keeps its earlier values.
  if (s.bed_slope_friction_factor && in.morph_during_ramp_calc) {
    KAV_CHECK(g.dzbx.size() >= n && g.dzby.size() >= n);
    team_region(loop_threads(n), [&] {
#pragma omp for schedule(guided)
      for (int i = 1; i <= n; ++i) {
        fr.fric_aux_a(i) = std::sqrt(1.0 + g.dzbx(i) * g.dzbx(i) + g.dzby(i) * g.dzby(i));
      }
    });
  }

  const double rho = hs.rhow;
  if (in.waves) {
    // QUAD needs only the orbital velocity, and every other model needs the representative
    // velocity, the period and the direction.
    const bool quad = s.wave_current_mean_stress == wc_quad;
    KAV_CHECK(quad ? in.worb != nullptr
                   : in.worbrep != nullptr && in.wper != nullptr && in.wang != nullptr);
  }
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= n; ++i) {
      BedStress b;
      if (!in.waves) {
        b = fric_current_stress(rho, fr.cfrict(i), f.u(i), f.v(i));
      } else {
        const BedPoint p{f.h(i), fr.cfrict(i), fr.norm_rough(i), f.u(i), f.v(i), f.us(i), f.vs(i)};
        WavePoint w;
        // An input that is not supplied leaves that WavePoint field at its default.
        if (in.worb) w.worb = (*in.worb)(i);
        if (in.worbrep) w.uw = (*in.worbrep)(i);
        if (in.wper) w.period = (*in.wper)(i);
        if (in.wang) w.dir = (*in.wang)(i);
        b = fric_bed_stress(s, fr.wavecur, rho, p, w);
      }
      f.uv(i) = b.uv;
      // uelwc feeds the linear method of the next call.
      fr.uelwc(i) = b.uwc;
      fr.tau_bed_mean(i) = b.tau;
      fr.fric_aux_c(i) = b.ustar;
    }
  });
}

}  // namespace kav
