// The quasi-3D settings, the surface stress and vertical mixing of a cell, and the profiles of
// the current with their dispersion terms.
#include "waves/quasi3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/fortran_format.h"
#include "numerics/special_functions.h"

namespace kav {

namespace {

constexpr std::array<std::string_view, 4> kEffective = {"NONE", "MEAN", "SURFACE", "WEIGHTED"};
constexpr std::array<std::string_view, 3> kStreamwise = {"NONE", "LOG", "POWER"};
constexpr std::array<std::string_view, 2> kTransverse = {"NONE", "LINEAR"};
constexpr std::array<std::string_view, 3> kSurfzone = {"NONE", "QUAD", "LOG"};

bool is_any(const Card& c, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return c.is(n); });
}

// An option word, compared as written (case kept); a word that is no entry leaves it unchanged.
template <size_t N>
void option(int& value, const std::array<std::string_view, N>& table, const std::string& word) {
  for (size_t k = 0; k < N; ++k) {
    if (table[k] == word) {
      value = static_cast<int>(k);
      return;
    }
  }
}

template <size_t N>
std::string word(const std::array<std::string_view, N>& table, int k) {
  return pad_right(k >= 0 && k < static_cast<int>(N) ? table[static_cast<size_t>(k)] : "", 20);
}

std::string num(double v) {
  return fort_f(v, 8, 5);
}

}  // namespace

void q3d_default(Q3dSettings& s) {
  s = Q3dSettings{};
  s.quasi3d_to_flow = true;
  s.wave_cur_dev_inter_factor = 0.5;
  s.wave_effective_velocity = 1;
  s.streamwise_profile = 1;
  s.eddy_viscosity_vertical_base = 1.0e-4;
  s.eddy_viscosity_vertical_shear = 0.067;
  s.eddy_viscosity_vertical_efficiency = 0.5;
  s.eddy_viscosity_vertical_slope = 0.05;
  s.eddy_viscosity_vertical_slope_coef = 0.0085;
  s.nvert = 50;
  s.vertical_layers_number = 3;
}

bool q3d_cards(Q3dSettings& s, Diag& d, const Card& c) {
  if (is_any(c, {"QUASI3D_MODE", "Q3D_MODE"})) {
    card_read_onoff(d, c, s.q3d_mode);
  } else if (c.is("QUASI3D_TO_FLOW")) {
    card_read_onoff(d, c, s.quasi3d_to_flow);
  } else if (is_any(c, {"QUASI3D_WAVE_CURRENT", "QUASI3D_WAVE_CURRENT_INTERACTION",
                        "WAVE_CUR_DEV_INTER"})) {
    card_read_onoff(d, c, s.quasi3d_wave_current);
  } else if (c.is("WAVE_CUR_DEV_INTER_FACTOR")) {
    s.wave_cur_dev_inter_factor = card_read_real(d, c);
    s.quasi3d_wave_current = s.wave_cur_dev_inter_factor > 1.0e-6;
  } else if (c.is("WAVE_EFFECTIVE_VELOCITY")) {
    // Card default: NONE
    option(s.wave_effective_velocity, kEffective, card_read_text(d, c));
  } else if (c.is("STREAMWISE_PROFILE")) {
    // Card default: NONE
    option(s.streamwise_profile, kStreamwise, card_read_text(d, c));
  } else if (c.is("TRANSVERSE_PROFILE")) {
    // Card default: NONE
    option(s.transverse_profile, kTransverse, card_read_text(d, c));
  } else if (c.is("SURFZONE_PROFILE")) {
    // Card default: NONE
    option(s.surfzone_profile, kSurfzone, card_read_text(d, c));
  } else if (is_any(c, {"EDDY_VISCOSITY_VERTICAL_BASE", "EDDY_VISCOSITY_VERTICAL_CONSTANT",
                        "EDDY_VISCOSITY_VERTICAL_BACKGROUND"})) {
    s.eddy_viscosity_vertical_base = std::max(card_read_real(d, c), 1.0e-6);
  } else if (c.is("EDDY_VISCOSITY_VERTICAL_CELERITY")) {
    s.eddy_viscosity_vertical_celerity = std::max(card_read_real(d, c), 0.0);
  } else if (c.is("EDDY_VISCOSITY_VERTICAL_SHEAR")) {
    s.eddy_viscosity_vertical_shear = std::max(card_read_real(d, c), 0.0);
  } else if (is_any(c, {"EDDY_VISCOSITY_VERTICAL_EFFICIENCY", "EDDY_VISCOSITY_VERTICAL_EFF"})) {
    s.eddy_viscosity_vertical_efficiency = card_read_real(d, c);
  } else if (is_any(c, {"EDDY_VISCOSITY_VERTICAL_SLOPE", "EDDY_VISCOSITY_VERTICAL_SLOPE_BASE"})) {
    s.eddy_viscosity_vertical_slope = std::max(card_read_real(d, c), 1.0e-6);
  } else if (is_any(c, {"EDDY_VISCOSITY_VERTICAL_SLOPE_COEF",
                        "EDDY_VISCOSITY_VERTICAL_SLOPE_COEFF"})) {
    s.eddy_viscosity_vertical_slope_coef = std::max(card_read_real(d, c), 0.0);
  } else if (is_any(c, {"VERTICAL_GRID_NUMBER", "VERTICAL_GRID_NUMBER_STATION",
                        "STATION_VERTICAL_GRID_NUMBER", "SAVEPOINT_VERTICAL_GRID_NUMBER"})) {
    s.nvert = std::clamp(card_read_int(d, c), 5, 100);
  } else if (c.is("QUASI3D_LAYERS")) {
    card_read_onoff(d, c, s.quasi3d_layers);
  } else if (is_any(c, {"VERTICAL_GRID_NUMBER_LAYERS", "GLOBAL_VERTICAL_GRID_NUMBER",
                        "VERTICAL_LAYERS_NUMBER"})) {
    s.vertical_layers_number = std::clamp(card_read_int(d, c), 2, 10);
    s.quasi3d_layers = true;
  } else {
    return false;
  }
  return true;
}

void q3d_print(const Q3dSettings& s, Diag& d) {
  Lines l{"Quasi-3D Mode:                  ON  (BETA)",
          std::string("  Q3D to 2DH Interaction:       ") + (s.quasi3d_to_flow ? "ON" : "OFF")};
  if (s.quasi3d_wave_current) {
    l.push_back("  Wave-current Interaction:     ON");
    l.push_back("    Factor:                    " + num(s.wave_cur_dev_inter_factor));
  } else {
    l.push_back("  Wave-current Interaction:     OFF");
  }
  l.push_back("  Profiles:");
  l.push_back("    Streamwise:                 " + word(kStreamwise, s.streamwise_profile));
  l.push_back("    Transverse:                 " + word(kTransverse, s.transverse_profile));
  l.push_back("    Surf zone:                  " + word(kSurfzone, s.surfzone_profile));
  l.push_back("  Vertical Viscosity: ");
  l.push_back("    Base Value:                " + num(s.eddy_viscosity_vertical_base));
  l.push_back("    Surface Stress Factor:     " + num(s.eddy_viscosity_vertical_efficiency));
  l.push_back("    Shear Coefficient:         " + num(s.eddy_viscosity_vertical_shear));
  l.push_back("    Celerity Coefficient:      " + num(s.eddy_viscosity_vertical_celerity));
  if (s.surfzone_profile == 2) {
    l.push_back("    Slope Base Value:          " + num(s.eddy_viscosity_vertical_slope));
    l.push_back("    Slope Coefficient:         " + num(s.eddy_viscosity_vertical_slope_coef));
  }
  Lines screen{"", ""};
  screen.insert(screen.end(), l.begin(), l.end());
  for (const std::string& r : screen) diag_screen(d, r);
  diag_file_only(d, "");
  for (const std::string& r : l) diag_file_only(d, r);
}

SurfaceStress q3d_sed_profile(const Q3dSettings& s, const SurfaceStressCell& c) {
  SurfaceStress r;
  // A cell without water carries no breaking waves: the stress would be 0/0 there.
  if (c.run_mode >= 3 && c.h > c.drying_depth) {
    const double celerity = std::sqrt(c.grav * c.h);
    const double diss = c.roller_efficiency * c.grav * c.roller_dissipation * c.roller +
                        (1.0 - c.roller_efficiency) * c.wdiss;
    const double mag = s.eddy_viscosity_vertical_efficiency * diss / celerity;
    const double a = 0.5 * c.whgt / 1.4142135 / c.h;
    r.tau_x = c.wunitx * mag * a;
    r.tau_y = c.wunity * mag * a;
  }
  if (c.wind_reference == 0) {
    if (c.wind_curve_on || c.wind_file_on) {
      r.tau_x += c.tauwind_x;
      r.tau_y += c.tauwind_y;
    }
  } else if (c.wind_reference == 1) {
    if (c.wind_curve_on || c.wind_file_on) {
      r.tau_x += (c.wind_x - c.u + c.us) * c.lagrangian_drag;
      r.tau_y += (c.wind_y - c.v + c.vs) * c.lagrangian_drag;
    }
  }
  r.ustar = std::sqrt(std::hypot(r.tau_x, r.tau_y) / c.rhow);
  return r;
}

double q3d_shear(const Q3dSettings& s, double grav, double depth, double tau_bed, double ustar) {
  return depth * (s.eddy_viscosity_vertical_celerity * std::sqrt(grav * depth) +
                  s.eddy_viscosity_vertical_shear * (tau_bed + ustar)) +
         s.eddy_viscosity_vertical_base;
}

QuadCoef q3d_quad_coef(double tau_bx, double tau_by, double tau_sx, double tau_sy, double h,
                       double rho, double nu) {
  const double f = h / (rho * nu);
  return {tau_bx * f, tau_by * f, (tau_sx - tau_bx) * f / 2.0, (tau_sy - tau_by) * f / 2.0};
}

double q3d_quad_profile(double mean, double b, double c, double sigma) {
  return mean + b * (sigma - 0.5) + c * (sigma * sigma - 1.0 / 3.0);
}

Dispersion q3d_quad_dispersion(const QuadCoef& q, double h) {
  const double a = 0.08888889, e = 0.083333336;
  return {h * (a * q.cx * q.cx + (q.bx * q.bx + 2.0 * q.bx * q.cx) * e),
          h * (a * q.cx * q.cy + (q.bx * q.by + q.bx * q.cy + q.by * q.cx) * e),
          h * (a * q.cy * q.cy + (q.by * q.by + 2.0 * q.by * q.cy) * e)};
}

double q3d_quad_wci(double b, double c) {
  return 2.0 / 3.0 * c + 0.5 * b;
}

void q3d_wci_correction(Dispersion& dsp, double factor, double h, double us, double vs, double wx,
                        double wy) {
  dsp.dxx -= 2.0 * factor * h * us * wx;
  dsp.dxy -= factor * h * (us * wy + vs * wx);
  dsp.dyy -= 2.0 * factor * h * vs * wy;
}

double q3d_log_profile(double mean, double wind_rel, double t, double zb, double zs, double sigma) {
  const double m = std::log(sigma / zb) / (std::log(1.0 / zb) - 1.0) - 1.0;
  const double k = 1.0 + std::log((1.0 - sigma) / zs) / (1.0 - std::log(1.0 / zs));
  return mean * (1.0 + m) + 0.035355337 * wind_rel * k + t * (2.0 * sigma - 1.0);
}

double q3d_power_profile(double mean, double wind_rel, double t, double zb, double zs,
                         double sigma) {
  const double nb = -2.0 * std::log10(zb), ns = -2.0 * std::log10(zs);
  const double pb = (nb + 1.0) / nb * std::pow(sigma, 1.0 / nb) - 1.0;
  const double ps = (ns + 1.0) / ns * std::pow(1.0 - sigma, 1.0 / ns) - 1.0;
  return mean * (1.0 + pb) + 0.035355337 * wind_rel * ps + t * (2.0 * sigma - 1.0);
}

SurfVisc q3d_surf_visc(const Q3dSettings& s, double grav, double h, double whgt, double nu,
                       double nu_water) {
  SurfVisc v;
  v.slope =
      std::min(s.eddy_viscosity_vertical_slope_coef * std::sqrt(grav * h) / (0.7071 * whgt / h) +
                   s.eddy_viscosity_vertical_slope,
               2.0 * (nu - nu_water) / h);
  v.nu_bed = std::max(nu - 0.5 * v.slope * h, 1.0e-6);
  return v;
}

namespace {

// int_0^1 ln(1 + m sigma) d sigma, with its series for small m, where the closed form cancels.
double log_mean(double m) {
  if (std::abs(m) < 1e-4) return m / 2.0 - m * m / 6.0 + m * m * m / 12.0;
  return ((1.0 + m) * (std::log1p(m) - 1.0) + 1.0) / m;
}

// int_0^1 sigma ln(1 + m sigma) and int_0^1 ln^2(1 + m sigma): with t = 1 + m sigma,
// int_1^T (t - 1) ln t dt = (T^2 / 2 - T) ln T - T^2 / 4 + T - 3 / 4 and
// int_1^T ln^2 t dt = T ln^2 T - 2 T ln T + 2 T - 2; series for small m.
double log_first_moment(double m) {
  if (std::abs(m) < 1e-3) return m / 3.0 - m * m / 8.0 + m * m * m / 15.0;
  const double t = 1.0 + m, l = std::log1p(m);
  return ((t * t / 2.0 - t) * l - t * t / 4.0 + t - 0.75) / (m * m);
}
double log_square_mean(double m) {
  if (std::abs(m) < 1e-3) return m * m / 3.0 - m * m * m / 4.0;
  const double t = 1.0 + m, l = std::log1p(m);
  return (t * l * l - 2.0 * t * l + 2.0 * t - 2.0) / m;
}

double sign_of(double x) {
  return x >= 0.0 ? 1.0 : -1.0;
}

// Gauss-Legendre nodes and weights of order 48 on [0, 1], computed once by Newton's iteration.
struct Gauss {
  static constexpr int n = 48;
  double x[n], w[n];
  Gauss() {
    for (int i = 0; i < n; ++i) {
      double z = std::cos(3.141592653589793 * (i + 0.75) / (n + 0.5));
      double dp = 1.0;
      for (int it = 0; it < 100; ++it) {
        double p0 = 1.0, p1 = z;
        for (int k = 2; k <= n; ++k) {
          const double p2 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        dp = n * (z * p1 - p0) / (z * z - 1.0);
        const double dz = p1 / dp;
        z -= dz;
        if (std::abs(dz) < 1e-16) break;
      }
      x[i] = 0.5 * (1.0 - z);
      w[i] = 1.0 / ((1.0 - z * z) * dp * dp);
    }
  }
};

// int_0^1 f(sigma) q cosh(q sigma) / sinh(q) d sigma, as exp(q (sigma - 1)) terms so that a large
// q does not overflow.
template <class F>
double drift_weighted(F f, double q) {
  static const Gauss g;
  double sum = 0.0;
  for (int i = 0; i < Gauss::n; ++i) {
    const double s = g.x[i];
    const double w = q < 1e-6 ? 1.0
                              : q * (std::exp(q * (s - 1.0)) + std::exp(-q * (s + 1.0))) /
                                    (1.0 - std::exp(-2.0 * q));
    sum += g.w[i] * f(s) * w;
  }
  return sum;
}

}  // namespace

LogCoef q3d_log_coef(double tau_bx, double tau_by, double tau_sx, double tau_sy, double h,
                     double rho, const SurfVisc& v) {
  LogCoef c;
  c.m = h * v.slope / v.nu_bed;
  const double rs = rho * v.slope;
  const double i1 = log_mean(c.m);
  auto one = [&](double tb, double ts, double& a, double& d, double& e) {
    d = (ts - tb) / rs;
    // e = tb / (rho s) - d / m; as m -> 0 the profile tends to the quadratic one and e d / m
    // cancel in the profile, so e is kept as the formula gives it.
    e = tb / rs - d / c.m;
    a = 0.5 * d + e * i1;
  };
  one(tau_bx, tau_sx, c.ax, c.dx, c.ex);
  one(tau_by, tau_sy, c.ay, c.dy, c.ey);
  return c;
}

double q3d_surflog_profile(double mean, double a, double d, double e, double m, double sigma) {
  return mean - a + d * sigma + e * std::log1p(m * sigma);
}

Dispersion q3d_log_dispersion(const LogCoef& c, double h) {
  // u' = d sigma + e L - a with L = ln(1 + m sigma) and a the mean of d sigma + e L:
  // int u'v' = dx dy / 3 + (dx ey + dy ex) J + ex ey K - ax ay, J = int sigma L, K = int L^2.
  const double j = log_first_moment(c.m), k = log_square_mean(c.m);
  auto cov = [&](double ap, double dp, double ep, double aq, double dq, double eq) {
    return h * (dp * dq / 3.0 + (dp * eq + dq * ep) * j + ep * eq * k - ap * aq);
  };
  return {cov(c.ax, c.dx, c.ex, c.ax, c.dx, c.ex), cov(c.ax, c.dx, c.ex, c.ay, c.dy, c.ey),
          cov(c.ay, c.dy, c.ey, c.ay, c.dy, c.ey)};
}

double q3d_log_wci(double a, double d, double e, double m) {
  return d - a + e * std::log1p(m);
}

Dispersion q3d_streamlog_dispersion(const StreamProfile& p, double h) {
  // With A = ln(1/zb) - 1 and B = ln(1/zs) - 1 the shapes are M = (ln sigma + 1) / A,
  // K = -(ln(1 - sigma) + 1) / B and P = 2 sigma - 1, each of mean 0, and
  // int M^2 = 1/A^2, int K^2 = 1/B^2, int P^2 = 1/3, int M K = (pi^2/6 - 1) / (A B),
  // int M P = 1 / (2 A), int K P = 1 / (2 B).
  const double c = 0.035355337;
  const double a = std::log(1.0 / p.zb) - 1.0, b = std::log(1.0 / p.zs) - 1.0;
  const double mm = 1.0 / (a * a), kk = 1.0 / (b * b), pp = 1.0 / 3.0;
  const double mk = 0.64493406 / (a * b), mp = 0.5 / a, kp = 0.5 / b;
  auto cov = [&](double u1, double w1, double t1, double u2, double w2, double t2) {
    return h * (u1 * u2 * mm + c * c * w1 * w2 * kk + t1 * t2 * pp + c * (u1 * w2 + u2 * w1) * mk +
                (u1 * t2 + u2 * t1) * mp + c * (w1 * t2 + w2 * t1) * kp);
  };
  return {cov(p.u, p.wind_x, p.tx, p.u, p.wind_x, p.tx),
          cov(p.u, p.wind_x, p.tx, p.v, p.wind_y, p.ty),
          cov(p.v, p.wind_y, p.ty, p.v, p.wind_y, p.ty)};
}

Dispersion q3d_power_dispersion(const StreamProfile& p, double h) {
  // With Pb = (nb + 1) / nb sigma^(1/nb) - 1 and Ps = (ns + 1) / ns (1 - sigma)^(1/ns) - 1:
  // int Pb^2 = 1 / (nb (nb + 2)), int Ps^2 = 1 / (ns (ns + 2)),
  // int Pb Ps = (nb + 1)(ns + 1) / (nb ns) B(1 + 1/nb, 1 + 1/ns) - 1,
  // int Pb P = 1 / (2 nb + 1), int Ps P = -1 / (2 ns + 1), P = 2 sigma - 1.
  const double c = 0.035355337;
  const double nb = -2.0 * std::log10(p.zb), ns = -2.0 * std::log10(p.zs);
  const double bb = 1.0 / (nb * (nb + 2.0)), ss = 1.0 / (ns * (ns + 2.0)), pp = 1.0 / 3.0;
  const double bs =
      (nb + 1.0) * (ns + 1.0) / (nb * ns) * beta_function(1.0 + 1.0 / nb, 1.0 + 1.0 / ns) - 1.0;
  const double bp = 1.0 / (2.0 * nb + 1.0), sp = -1.0 / (2.0 * ns + 1.0);
  auto cov = [&](double u1, double w1, double t1, double u2, double w2, double t2) {
    return h * (u1 * u2 * bb + c * c * w1 * w2 * ss + t1 * t2 * pp + c * (u1 * w2 + u2 * w1) * bs +
                (u1 * t2 + u2 * t1) * bp + c * (w1 * t2 + w2 * t1) * sp);
  };
  return {cov(p.u, p.wind_x, p.tx, p.u, p.wind_x, p.tx),
          cov(p.u, p.wind_x, p.tx, p.v, p.wind_y, p.ty),
          cov(p.v, p.wind_y, p.ty, p.v, p.wind_y, p.ty)};
}

Deviation q3d_streamlog_wci(const StreamProfile& p) {
  const double a = std::log(1.0 / p.zb) - 1.0;
  const double k = 1.0 + (-11.511568 - std::log(p.zs)) / (1.0 + std::log(p.zs));
  return {p.u / a + p.tx + 0.034921516 * p.wind_x * k, p.v / a + p.ty + 0.034921516 * p.wind_y * k};
}

Deviation q3d_power_wci(const StreamProfile& p) {
  const double nb = -2.0 * std::log10(p.zb);
  return {p.u / nb + p.tx + 0.034921516 * p.wind_x, p.v / nb + p.ty + 0.034921516 * p.wind_y};
}

Deviation q3d_transverse(double h, double u, double v, double zb, double kappa, double fc) {
  const double g = 6.25 * (1.5 - 3.0 / (std::log(1.0 / zb) - 1.0));
  return {h * g * (std::abs(v) * kappa + sign_of(v) * 0.5 * fc),
          -h * g * (std::abs(u) * kappa + sign_of(u) * 0.5 * fc)};
}

double met_drag_coef_uv(double wx, double wy, double k) {
  const double w = std::hypot(wx, wy);
  double cd = 0.0;
  if (w <= 30.0) {
    const double r = k / (14.56 - 2.0 * std::log(std::max(w, 0.01)));
    cd = r * r;
  } else {
    cd = std::max(0.00386 - 0.00004 * w, 0.0015);
  }
  return std::exp(1.0 - 0.4 / std::sqrt(cd));
}

double q3d_drift_quad(double b, double c, double kh2) {
  // With w = q cosh(q sigma) / sinh q: int sigma w = 1 - tanh(q/2) / q and
  // int sigma^2 w = 1 - 2 coth(q) / q + 2 / q^2; the deviation's means 1/2 and 1/3 subtracted.
  const double q = std::min(kh2, 20.0);
  if (q < 1e-4) return b * q * q / 24.0 + c * q * q * 2.0 / 45.0;
  const double w1 = 1.0 - std::tanh(0.5 * q) / q;
  const double w2 = 1.0 - 2.0 / (q * std::tanh(q)) + 2.0 / (q * q);
  return b * (w1 - 0.5) + c * (w2 - 1.0 / 3.0);
}

double q3d_drift_log(double a, double d, double e, double m, double kh2) {
  return drift_weighted([&](double s) { return d * s + e * std::log1p(m * s) - a; }, kh2);
}

double q3d_drift_power(const StreamProfile& p, bool y, double kh2) {
  const double q = std::min(kh2, 20.0);  // k h at most 10
  const double mean = y ? p.v : p.u, wind = y ? p.wind_y : p.wind_x, t = y ? p.ty : p.tx;
  return drift_weighted(
      [&](double s) { return q3d_power_profile(mean, wind, t, p.zb, p.zs, s) - mean; }, q);
}

double q3d_sed_flux_term(double b, double c, double h, double ws, double eps, double coef) {
  if (!(eps > 0.0)) return 0.0;
  const double beta = h * ws / eps;
  double e0 = 0.0, e1 = 0.0, e2 = 0.0;  // int sigma^n exp(-beta sigma), n = 0, 1, 2
  if (std::abs(beta) < 1e-3) {
    e0 = 1.0 - beta / 2.0 + beta * beta / 6.0;
    e1 = 0.5 - beta / 3.0 + beta * beta / 8.0;
    e2 = 1.0 / 3.0 - beta / 4.0 + beta * beta / 10.0;
  } else {
    const double x = std::exp(-beta);
    e0 = (1.0 - x) / beta;
    e1 = (1.0 - x * (1.0 + beta)) / (beta * beta);
    e2 = (2.0 - x * (beta * beta + 2.0 * beta + 2.0)) / (beta * beta * beta);
  }
  return coef * std::exp(-beta) * (b * (e1 - 0.5 * e0) + c * (e2 - e0 / 3.0));
}

}  // namespace kav
