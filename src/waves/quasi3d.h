#pragma once
// The quasi-3D component: its settings, cards and summary, the surface stress and vertical eddy
// viscosity the sediment step uses, and the vertical profiles of the current with the dispersion
// terms they give. The card pass does not offer cards to it, so a run holds its zero settings.
#include <array>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"

namespace kav {

struct Q3dSettings {
  bool q3d_mode = false;
  bool quasi3d_to_flow = false;
  bool quasi3d_wave_current = false;
  double wave_cur_dev_inter_factor = 0.0;
  int wave_effective_velocity = 0;  // NONE, MEAN, SURFACE, WEIGHTED
  int streamwise_profile = 0;       // NONE, LOG, POWER
  int transverse_profile = 0;       // NONE, LINEAR
  int surfzone_profile = 0;         // NONE, QUAD, LOG
  double eddy_viscosity_vertical_base = 0.0;
  double eddy_viscosity_vertical_celerity = 0.0;
  double eddy_viscosity_vertical_shear = 0.0;
  double eddy_viscosity_vertical_efficiency = 0.0;
  double eddy_viscosity_vertical_slope = 0.0;
  double eddy_viscosity_vertical_slope_coef = 0.0;
  int nvert = 0;
  bool quasi3d_layers = false;
  int vertical_layers_number = 0;
};

// The per-cell quasi-3D terms whose gradients enter the forcing along the open boundaries: the
// xx, xy and yy components. Nothing computes them (no card switches the quasi-3D mode on), so
// they stay unallocated and the boundaries read them as zero.
struct Q3dBoundaryTerms {
  Array1<double> bnd_a, bnd_b, bnd_c;
};

// The component's own defaults (a run never calls it: its settings stay as constructed).
void q3d_default(Q3dSettings& s);
bool q3d_cards(Q3dSettings& s, Diag& d, const Card& c);
void q3d_print(const Q3dSettings& s, Diag& d);

// What the surface stress of one cell reads, as plain values.
struct SurfaceStressCell {
  int run_mode = 2;
  double grav = 9.81, rhow = 1025.0;
  double drying_depth = 0.05;  // no wave stress at or below this depth
  double roller_efficiency = 1.0, roller_dissipation = 0.1;
  // The cell's flow and waves.
  double h = 0.0, u = 0.0, v = 0.0, us = 0.0, vs = 0.0;
  double whgt = 0.0, wdiss = 0.0, roller = 0.0, wunitx = 0.0, wunity = 0.0;
  // The wind: reference 0 the stress of the wind, 1 relative to the current.
  int wind_reference = 0;
  bool wind_curve_on = false, wind_file_on = false;
  double tauwind_x = 0.0, tauwind_y = 0.0;  // curve's constant stress or the cell's (m2/s2)
  double wind_x = 0.0, wind_y = 0.0;        // curve's constant wind or the cell's (m/s)
  double lagrangian_drag = 0.0;             // the cell's drag per unit area (m/s)
};

struct SurfaceStress {
  double tau_x = 0.0, tau_y = 0.0;
  double ustar = 0.0;  // surface shear velocity
};

// The stress at the surface of a cell from breaking waves, the roller and the wind, and its
// shear velocity sqrt(|tau| / rho). A cell at or below the drying depth has no wave part.
SurfaceStress q3d_sed_profile(const Q3dSettings& s, const SurfaceStressCell& c);
// The vertical eddy viscosity depth (Cc sqrt(g depth) + Cs (tau_bed + ustar)) + nu0.
double q3d_shear(const Q3dSettings& s, double grav, double depth, double tau_bed, double ustar);

// ---- Vertical profiles (sigma from 0 at the bed to 1 at the surface) ----

// The quadratic surf-zone profile u = U + b (sigma - 1/2) + c (sigma^2 - 1/3) from the bed and
// surface stresses, the depth and the viscosity; each component alike.
struct QuadCoef {
  double bx = 0.0, by = 0.0, cx = 0.0, cy = 0.0;
};
QuadCoef q3d_quad_coef(double tau_bx, double tau_by, double tau_sx, double tau_sy, double h,
                       double rho, double nu);
double q3d_quad_profile(double mean, double b, double c, double sigma);
// Dispersion coefficients h * integral of u'u', u'v', v'v' of the quadratic profile.
struct Dispersion {
  double dxx = 0.0, dxy = 0.0, dyy = 0.0;
};
Dispersion q3d_quad_dispersion(const QuadCoef& q, double h);
// The surface deviation of the quadratic profile, 2/3 c + 1/2 b.
double q3d_quad_wci(double b, double c);
// The wave-current correction of the dispersion coefficients with the surface deviations.
void q3d_wci_correction(Dispersion& dsp, double factor, double h, double us, double vs, double wx,
                        double wy);
// The logarithmic streamwise profile outside the surf zone with relative bed and surface
// roughness zb, zs, the relative wind wind_rel = W - U and the transverse amplitude t.
double q3d_log_profile(double mean, double wind_rel, double t, double zb, double zs, double sigma);
// The power-law profile with exponents from -2 log10 of the roughness.
double q3d_power_profile(double mean, double wind_rel, double t, double zb, double zs,
                         double sigma);
// The surf-zone logarithmic profile: viscosity nu_b (1 + m sigma) growing with slope s from the
// bed, m = h s / nu_b; u = U - a + d sigma + e ln(1 + m sigma) per component.
struct SurfVisc {
  double slope = 0.0, nu_bed = 0.0;
};
// Slope s = min(Csl sqrt(g h) / (0.7071 H / h) + s0, 2 (nu - nu_water) / h) and the bed
// viscosity nu_b = max(nu - s h / 2, 1e-6).
SurfVisc q3d_surf_visc(const Q3dSettings& s, double grav, double h, double whgt, double nu,
                       double nu_water);
struct LogCoef {
  double m = 0.0;  // h s / nu_b
  double ax = 0.0, ay = 0.0, dx = 0.0, dy = 0.0, ex = 0.0, ey = 0.0;
};
LogCoef q3d_log_coef(double tau_bx, double tau_by, double tau_sx, double tau_sy, double h,
                     double rho, const SurfVisc& v);
// One component of the surf-zone logarithmic profile (a, d, e of that component).
double q3d_surflog_profile(double mean, double a, double d, double e, double m, double sigma);
// Exact depth integrals h * int (u'u', u'v', v'v') of the surf-zone logarithmic profile.
Dispersion q3d_log_dispersion(const LogCoef& c, double h);
// Its surface deviation d - a + e ln(1 + m) (one component).
double q3d_log_wci(double a, double d, double e, double m);

// The streamwise profiles outside the surf zone share their inputs: the depth mean (U, V), the
// relative wind (Wx - U, Wy - V), the transverse amplitudes (Tx, Ty) and the relative bed and
// surface roughness.
struct StreamProfile {
  double u = 0.0, v = 0.0;
  double wind_x = 0.0, wind_y = 0.0;  // relative wind
  double tx = 0.0, ty = 0.0;
  double zb = 1e-3, zs = 1e-4;
};
// Exact depth integrals of the logarithmic and the power-law streamwise profiles.
Dispersion q3d_streamlog_dispersion(const StreamProfile& p, double h);
Dispersion q3d_power_dispersion(const StreamProfile& p, double h);
// Surface deviations of the two (x and y).
struct Deviation {
  double x = 0.0, y = 0.0;
};
Deviation q3d_streamlog_wci(const StreamProfile& p);
Deviation q3d_power_wci(const StreamProfile& p);

// The transverse (secondary-flow) amplitudes from the curvature kappa and the Coriolis parameter
// f: G = 6.25 (1.5 - 3 / (ln(1 / zb) - 1)), Tx = h G (|V| kappa + sign(V) f / 2),
// Ty = -h G (|U| kappa + sign(U) f / 2).
Deviation q3d_transverse(double h, double u, double v, double zb, double kappa, double fc);
// The relative surface roughness exp(1 - 0.4 / sqrt(Cd)) of a wind (wx, wy), Cd the drag
// coefficient of the wind speed with drag constant k.
double met_drag_coef_uv(double wx, double wy, double k = 0.4);

// The wave drift of a profile: the current weighted over the depth by the vertical structure of
// the wave motion, q cosh(q sigma) / sinh(q) with q = 2 k h (mean 1), less the depth mean: what
// the waves feel of the profile beyond (U, V). One component each.
// The quadratic profile's, in closed form (2 k h limited to 20).
double q3d_drift_quad(double b, double c, double kh2);
// The surf-zone logarithmic profile's (2 k h not limited) and the power-law profile's (k h
// limited to 10), by Gauss-Legendre quadrature over the depth.
double q3d_drift_log(double a, double d, double e, double m, double kh2);
double q3d_drift_power(const StreamProfile& p, bool y, double kh2);

// The suspended-sediment flux term of one cell and class: the depth integral of the exponential
// concentration profile exp(-beta sigma), beta = h ws / eps, times the quadratic profile's
// deviation b (sigma - 1/2) + c (sigma^2 - 1/3), scaled by exp(-beta) and the class coefficient.
double q3d_sed_flux_term(double b, double c, double h, double ws, double eps, double coef);

// ---- The cells of a quasi-3D run ----

// What the profile of one cell reads, as plain values: the surface stress inputs (depth, current,
// wave mass-flux velocities, waves, the wind that applies: the cell's from files, else the
// constant one), and the bed, roughness, curvature and wave terms of the profiles.
struct Q3dCell {
  SurfaceStressCell s;
  bool wet = true;
  double tau_bed_mean = 0.0;                   // Pa
  double uelwc = 0.0, uv = 0.0, cfrict = 0.0;  // the bed stress scale, speed and drag coefficient
  double dux = 0.0, duy = 0.0, dvx = 0.0, dvy = 0.0;  // current gradients
  double fc = 0.0;                                    // Coriolis parameter (1/s)
  bool streaming = false;                             // bed boundary-layer streaming
  double worbrep = 0.0, wper = 0.0, wlen = 0.0;
  double wind_drag = 0.4;    // the wind drag constant of the surface roughness
  double nu_water = 1.0e-6;  // kinematic viscosity of water
};

// Which profile a wet cell takes: 0 none, 1 LOG, 2 POWER, 3 surf-zone QUAD, 4 surf-zone LOG.
enum Q3dCode { q3d_none = 0, q3d_log = 1, q3d_power = 2, q3d_quad = 3, q3d_surflog = 4 };

// The profile of one cell with everything it was made from.
struct Q3dProfile {
  int code = q3d_none;
  double u = 0.0, v = 0.0;            // Eulerian depth mean
  double tau_bx = 0.0, tau_by = 0.0;  // bed stress along it (Pa)
  double nu = 0.0;                    // vertical viscosity (surf zone)
  QuadCoef quad;
  SurfVisc visc;
  LogCoef log;
  StreamProfile stream;  // outside the surf zone: relative wind, roughness, transverse amplitudes
  double kappa = 0.0;    // streamline curvature
};

// Where the surf-zone profile applies: by the cell's wave dissipation (above 0.001 in run modes 3
// and above), in every cell of run modes 3 and above, or in every cell.
enum class Q3dZone { by_dissipation, by_run_mode, surf };

// The profile of a cell: the Eulerian mean and its bed stress (less the streaming stress when
// `with_streaming` and the cell's switch ask for it), then the surf-zone or the streamwise profile
// the settings choose. A dry cell has none (all zero).
Q3dProfile q3d_cell_profile(const Q3dSettings& s, const Q3dCell& c, Q3dZone zone,
                            bool with_streaming = true);
// The profile at the levels sigma into u and v (as many values as levels). The LOG profile's bed
// roughness is taken no higher than the lowest level; without a profile the current is uniform.
void q3d_profile_levels(const Q3dProfile& p, const std::vector<double>& sigma, double* u,
                        double* v);
// Its dispersion coefficients (zero without a profile) and its surface deviations.
Dispersion q3d_profile_dispersion(const Q3dProfile& p, double h);
Deviation q3d_profile_wci(const Q3dProfile& p);

// The arrays of a quasi-3D run (one value per cell unless said).
struct Q3dState {
  Array1<double> dxx, dxy, dyy;       // dispersion coefficients
  Array1<double> wci_x, wci_y;        // surface deviations, with the wave-current interaction
  Array2<double> sed_x, sed_y;        // (class, cell), with sediment transport
  std::vector<double> station_sigma;  // the nvert levels of the observation-cell profiles
  std::vector<double> layer_sigma;    // the levels of the layer velocities
  Array2<double> layer_u, layer_v;    // (level, cell)
};

// Sizes the arrays (all zero) and the levels, and settles the viscosity settings: the base at
// least the viscosity of water, and only one of the celerity and the shear coefficients.
void q3d_init(Q3dSettings& s, Q3dState& q, int ncells, int nsed, bool sediment, double nu_water);
// The cell routines, over cells 1 .. cells.size() (their profile inputs); a dry cell gets zeros.
// Dispersion coefficients of each cell's profile (a wet cell without one keeps its values), and
// with the wave-current interaction its surface deviations and their correction.
void q3d_dispersion(const Q3dSettings& s, Q3dState& q, const Array1<Q3dCell>& cells);
// The surface deviations alone; in run modes 3 and above every wet cell takes the surf-zone
// profile.
void q3d_wave_current(const Q3dSettings& s, Q3dState& q, const Array1<Q3dCell>& cells);
// The Eulerian current plus the wave drift of the surf-zone profile into (ux, uy); the y
// surface deviations are cleared.
void q3d_wave_drift(const Q3dSettings& s, Q3dState& q, const Array1<Q3dCell>& cells,
                    Array1<double>& ux, Array1<double>& uy);
// The suspended-sediment flux terms of the quadratic profile for each class: fall velocity
// wsfall(k), mixing coefficient eps(k, cell), class coefficient coef(k, cell).
void q3d_sed_dispersion(const Q3dSettings& s, Q3dState& q, const Array1<Q3dCell>& cells,
                        const std::vector<double>& wsfall, const Array2<double>& eps,
                        const Array2<double>& coef);
// The profile of each cell at the layer levels.
void q3d_layer_velocity(const Q3dSettings& s, Q3dState& q, const Array1<Q3dCell>& cells);

// The profile of one observation cell at the nvert station levels into prof_u and prof_v, its
// code and twelve parameters: U, V, Tx, Ty, the relative wind (x, y), zb, zs, the curvature, the
// viscosity terms (nu and 0 for QUAD, nu_b and the slope for the surf-zone LOG) and a 0. A dry
// cell gets zero profiles, code and parameters.
struct Q3dOutput {
  int code = 0;
  std::array<double, 12> r{};
};
Q3dOutput q3d_output_profile(const Q3dSettings& s, const Q3dState& q, const Q3dCell& c, int nvert,
                             double* prof_u, double* prof_v);

// The depth integral (numerical, over `n` levels) of the square deviation of a profile from its
// mean: the dispersion of any profile shape.
template <class F, class G>
Dispersion q3d_numeric_dispersion(F pu, G pv, double h, int n = 2000) {
  double mu = 0.0, mv = 0.0;
  for (int k = 0; k < n; ++k) {
    const double s = (k + 0.5) / n;
    mu += pu(s) / n;
    mv += pv(s) / n;
  }
  Dispersion d;
  for (int k = 0; k < n; ++k) {
    const double s = (k + 0.5) / n;
    const double a = pu(s) - mu, b = pv(s) - mv;
    d.dxx += h * a * a / n;
    d.dxy += h * a * b / n;
    d.dyy += h * b * b / n;
  }
  return d;
}

}  // namespace kav
