// The quasi-3D settings, the surface stress and vertical mixing of a cell, and the profiles of
// the current with their dispersion terms.
#include "waves/quasi3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/fortran_format.h"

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

}  // namespace kav
