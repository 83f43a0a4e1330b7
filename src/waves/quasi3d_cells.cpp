// The quasi-3D profile of each cell, and the cell routines that turn it into dispersion
// coefficients, surface deviations, wave drift, sediment flux terms, layer velocities and the
// profiles of the observation cells.
#include <algorithm>
#include <cmath>

#include "flow/friction.h"
#include "flow/hydro.h"
#include "waves/quasi3d.h"

namespace kav {

namespace {

// Used only to form 2 k h = 4 pi h / L for the wave drift.
constexpr double kPi = 3.141592653589793;

// The Eulerian mean and the bed stress along it, less the streaming stress along the waves.
void bed_terms(Q3dProfile& p, const Q3dCell& c, bool with_streaming) {
  const SurfaceStressCell& s = c.s;
  // The friction module gives the Eulerian mean (ue, ve) and its bed stress from the mean bed
  // stress, the current (u, v) and the wave mass-flux velocities (us, vs).
  const EulerianStress e = fric_eulerian_stress(c.tau_bed_mean, s.u, s.v, s.us, s.vs);
  p.u = e.ue;
  p.v = e.ve;
  p.tau_bx = e.taux;
  p.tau_by = e.tauy;
  // The streaming stress comes off along the wave direction (wunitx, wunity) only when the caller
  // asks, the cell's switch is on and waves run (run mode 3 or above); q3d_sed_dispersion passes
  // false, so its bed stress never has it.
  if (with_streaming && c.streaming && s.run_mode >= 3) {
    const double t = fric_wave_term(s.rhow, c.worbrep, c.wper, c.wlen);
    p.tau_bx -= t * s.wunitx;
    p.tau_by -= t * s.wunity;
  }
}

// The vertical viscosity of a surf-zone cell and the surface stress it mixes down.
double surf_viscosity(const Q3dSettings& s, const Q3dCell& c, SurfaceStress& ss) {
  // Fills ss as well: the caller needs both the surface stress and the viscosity, and the
  // viscosity reads the shear velocity ss.ustar, so the stress must come first.
  ss = q3d_sed_profile(s, c.s);
  return q3d_shear(s, c.s.grav, c.s.h, c.tau_bed_mean, ss.ustar);
}

}  // namespace

Q3dProfile q3d_cell_profile(const Q3dSettings& s, const Q3dCell& c, Q3dZone zone,
                            bool with_streaming) {
  Q3dProfile p;
  // A dry cell returns code q3d_none with every field zero, which q3d_profile_levels turns into
  // zero velocities.
  if (!c.wet) return p;
  const SurfaceStressCell& sc = c.s;
  const double h = sc.h, rho = sc.rhow;
  bed_terms(p, c, with_streaming);
  const bool waves = sc.run_mode >= 3;
  // surf always takes the surf-zone branch, by_run_mode needs run mode 3 or above, and
  // by_dissipation also needs wdiss above 0.001; for example run mode 2 with wdiss 0.5 under
  // by_dissipation still takes the streamwise branch.
  const bool surf = zone == Q3dZone::surf || (waves && zone == Q3dZone::by_run_mode) ||
                    (waves && zone == Q3dZone::by_dissipation && sc.wdiss > 0.001);
  if (surf) {
    SurfaceStress ss;
    p.nu = surf_viscosity(s, c, ss);
    // Only surfzone_profile 1 uses the quadratic profile with nu directly; any other value, 0
    // included, goes the logarithmic way.
    if (s.surfzone_profile == 1) {
      p.code = q3d_quad;
      p.quad = q3d_quad_coef(p.tau_bx, p.tau_by, ss.tau_x, ss.tau_y, h, rho, p.nu);
    } else {
      p.visc = q3d_surf_visc(s, sc.grav, h, sc.whgt, p.nu, c.nu_water);
      // The test is m = h s / nu_b; a slope of zero gives m = 0 and falls back to the quadratic
      // form below.
      if (p.visc.slope * h / p.visc.nu_bed > 1.0e-6) {
        p.code = q3d_surflog;
        p.log = q3d_log_coef(p.tau_bx, p.tau_by, ss.tau_x, ss.tau_y, h, rho, p.visc);
      } else {
        // A viscosity that does not grow upwards (no mixing beyond that of water) is constant:
        // the logarithmic profile's limit is the quadratic one with the bed viscosity.
        p.code = q3d_quad;
        p.quad = q3d_quad_coef(p.tau_bx, p.tau_by, ss.tau_x, ss.tau_y, h, rho, p.visc.nu_bed);
      }
    }
    // A surf-zone cell returns here, so its stream terms and kappa stay zero.
    return p;
  }
  StreamProfile& st = p.stream;
  st.u = p.u;
  st.v = p.v;
  st.wind_x = sc.wind_x - p.u;
  st.wind_y = sc.wind_y - p.v;
  st.zs = met_drag_coef_uv(st.wind_x, st.wind_y, c.wind_drag);
  st.zb = fric_cd_limited(c.uelwc, c.uv, c.cfrict);
  // Without transverse_profile 1, kappa, tx and ty stay zero.
  if (s.transverse_profile == 1) {
    // The curvature of the streamlines of the Eulerian current, (U^2 Vx + U V (Vy - Ux) - V^2 Uy)
    // / |U|^3, the form the curvature output uses.
    p.kappa = curvature(p.u, p.v, p.u * p.u + p.v * p.v, c.dux, c.duy, c.dvx, c.dvy);
    const Deviation t = q3d_transverse(h, p.u, p.v, st.zb, p.kappa, c.fc);
    st.tx = t.x;
    st.ty = t.y;
  }
  // With streamwise_profile 0 the stream inputs are filled but the code stays q3d_none, so the
  // dispersion is zero and the levels take the uniform mean.
  if (s.streamwise_profile == 1) p.code = q3d_log;
  if (s.streamwise_profile == 2) p.code = q3d_power;
  return p;
}

void q3d_profile_levels(const Q3dProfile& p, const std::vector<double>& sigma, double* u,
                        double* v) {
  const StreamProfile& st = p.stream;
  // The logarithmic profile would turn against the current below its bed roughness.
  const double lowest = sigma.empty() ? 1.0 : *std::min_element(sigma.begin(), sigma.end());
  const double zb = std::min(st.zb, lowest);
  for (size_t k = 0; k < sigma.size(); ++k) {
    const double sg = sigma[k];
    switch (p.code) {
      case q3d_log:
        u[k] = q3d_log_profile(p.u, st.wind_x, st.tx, zb, st.zs, sg);
        v[k] = q3d_log_profile(p.v, st.wind_y, st.ty, zb, st.zs, sg);
        break;
      case q3d_power:
        // The power-law profile takes the roughness as stored, not lowered to the lowest level.
        u[k] = q3d_power_profile(p.u, st.wind_x, st.tx, st.zb, st.zs, sg);
        v[k] = q3d_power_profile(p.v, st.wind_y, st.ty, st.zb, st.zs, sg);
        break;
      case q3d_quad:
        u[k] = q3d_quad_profile(p.u, p.quad.bx, p.quad.cx, sg);
        v[k] = q3d_quad_profile(p.v, p.quad.by, p.quad.cy, sg);
        break;
      case q3d_surflog:
        u[k] = q3d_surflog_profile(p.u, p.log.ax, p.log.dx, p.log.ex, p.log.m, sg);
        v[k] = q3d_surflog_profile(p.v, p.log.ay, p.log.dy, p.log.ey, p.log.m, sg);
        break;
      default:
        u[k] = p.u;
        v[k] = p.v;
    }
  }
}

Dispersion q3d_profile_dispersion(const Q3dProfile& p, double h) {
  switch (p.code) {
    case q3d_log:
      return q3d_streamlog_dispersion(p.stream, h);
    case q3d_power:
      return q3d_power_dispersion(p.stream, h);
    case q3d_quad:
      return q3d_quad_dispersion(p.quad, h);
    case q3d_surflog:
      return q3d_log_dispersion(p.log, h);
    default:
      return {};
  }
}

Deviation q3d_profile_wci(const Q3dProfile& p) {
  switch (p.code) {
    case q3d_log:
      return q3d_streamlog_wci(p.stream);
    case q3d_power:
      return q3d_power_wci(p.stream);
    case q3d_quad:
      return {q3d_quad_wci(p.quad.bx, p.quad.cx), q3d_quad_wci(p.quad.by, p.quad.cy)};
    case q3d_surflog:
      return {q3d_log_wci(p.log.ax, p.log.dx, p.log.ex, p.log.m),
              q3d_log_wci(p.log.ay, p.log.dy, p.log.ey, p.log.m)};
    default:
      return {};
  }
}

void q3d_init(Q3dSettings& s, Q3dState& q, int ncells, int nsed, bool sediment, double nu_water) {
  // The base viscosity is raised to that of water; when both coefficients exceed 1e-6 the celerity
  // one wins, so celerity 0.1 with shear 0.2 leaves shear 0.
  s.eddy_viscosity_vertical_base = std::max(s.eddy_viscosity_vertical_base, nu_water);
  if (s.eddy_viscosity_vertical_celerity > 1.0e-6)
    s.eddy_viscosity_vertical_shear = 0.0;
  else if (s.eddy_viscosity_vertical_shear > 1.0e-6)
    s.eddy_viscosity_vertical_celerity = 0.0;
  // Starts from empty arrays; the deviation and sediment arrays are sized only when enabled, and
  // the cell routines test them for emptiness.
  q = Q3dState{};
  q.dxx.resize(ncells);
  q.dxy.resize(ncells);
  q.dyy.resize(ncells);
  if (s.quasi3d_wave_current) {
    q.wci_x.resize(ncells);
    q.wci_y.resize(ncells);
  }
  if (sediment) {
    q.sed_x.resize(nsed, ncells);
    q.sed_y.resize(nsed, ncells);
  }
  // Station levels lie evenly inside (0, 1): nvert 3 gives 0.25, 0.5 and 0.75.
  for (int k = 1; k <= s.nvert; ++k) q.station_sigma.push_back(k / (s.nvert + 1.0));
  const int n = s.vertical_layers_number;
  if (n >= 2) {
    // Layer levels run from bed to surface kept off both ends: n 3 gives 0.02, 0.5 and 0.98; fewer
    // than two layers leaves no levels, and q3d_layer_velocity then returns at once.
    for (int k = 0; k < n; ++k) q.layer_sigma.push_back(std::clamp(k / (n - 1.0), 0.02, 0.98));
    q.layer_u.resize(n, ncells);
    q.layer_v.resize(n, ncells);
  }
}

void q3d_dispersion(const Q3dSettings& s, Q3dState& q, const Array1<Q3dCell>& cells) {
  // The deviations are written only when the setting is on and their arrays were sized in
  // q3d_init.
  const bool wci = s.quasi3d_wave_current && !q.wci_x.empty();
  for (int i = 1; i <= cells.size(); ++i) {
    const Q3dCell& c = cells(i);
    const Q3dProfile p = q3d_cell_profile(s, c, Q3dZone::by_dissipation);
    if (!c.wet) {
      q.dxx(i) = q.dxy(i) = q.dyy(i) = 0.0;
      if (wci) q.wci_x(i) = q.wci_y(i) = 0.0;
      continue;
    }
    // A wet cell without a profile keeps the coefficients it had.
    if (p.code == q3d_none) continue;
    Dispersion d = q3d_profile_dispersion(p, c.s.h);
    if (wci) {
      const Deviation w = q3d_profile_wci(p);
      q.wci_x(i) = w.x;
      q.wci_y(i) = w.y;
      // The stored deviations are those before the correction; only the dispersion coefficients
      // are corrected.
      q3d_wci_correction(d, s.wave_cur_dev_inter_factor, c.s.h, c.s.us, c.s.vs, w.x, w.y);
    }
    q.dxx(i) = d.dxx;
    q.dxy(i) = d.dxy;
    q.dyy(i) = d.dyy;
  }
}

void q3d_wave_current(const Q3dSettings& s, Q3dState& q, const Array1<Q3dCell>& cells) {
  if (q.wci_x.empty()) return;  // allocated with the wave-current interaction only
  for (int i = 1; i <= cells.size(); ++i) {
    // A dry cell's empty profile gives zero deviations.
    const Deviation w = q3d_profile_wci(q3d_cell_profile(s, cells(i), Q3dZone::by_run_mode));
    q.wci_x(i) = w.x;
    q.wci_y(i) = w.y;
  }
}

void q3d_wave_drift(const Q3dSettings& s, Q3dState& q, const Array1<Q3dCell>& cells,
                    Array1<double>& ux, Array1<double>& uy) {
  // Only the y deviations are cleared; ux and uy are overwritten for every cell below.
  q.wci_y.fill(0.0);
  for (int i = 1; i <= cells.size(); ++i) {
    const Q3dCell& c = cells(i);
    const Q3dProfile p = q3d_cell_profile(s, c, Q3dZone::surf);
    if (!c.wet) {
      ux(i) = uy(i) = 0.0;
      continue;
    }
    // 2 k h; without a wave length the waves are long and feel the mean alone.
    const double kh2 = c.wlen > 0.0 ? 4.0 * kPi * c.s.h / c.wlen : 0.0;
    if (p.code == q3d_quad) {
      ux(i) = p.u + q3d_drift_quad(p.quad.bx, p.quad.cx, kh2);
      uy(i) = p.v + q3d_drift_quad(p.quad.by, p.quad.cy, kh2);
    } else {
      ux(i) = p.u + q3d_drift_log(p.log.ax, p.log.dx, p.log.ex, p.log.m, kh2);
      uy(i) = p.v + q3d_drift_log(p.log.ay, p.log.dy, p.log.ey, p.log.m, kh2);
    }
  }
}

void q3d_sed_dispersion(const Q3dSettings& s, Q3dState& q, const Array1<Q3dCell>& cells,
                        const std::vector<double>& wsfall, const Array2<double>& eps,
                        const Array2<double>& coef) {
  // The class count comes from the sediment array, so wsfall, eps and coef must cover that many
  // classes.
  const int nsed = q.sed_x.dim1();
  for (int i = 1; i <= cells.size(); ++i) {
    const Q3dCell& c = cells(i);
    if (!c.wet) {
      for (int k = 1; k <= nsed; ++k) q.sed_x(k, i) = q.sed_y(k, i) = 0.0;
      continue;
    }
    Q3dProfile p;
    // The flux terms always use the quadratic profile with the surf-zone viscosity and no
    // streaming, whatever the zone or surfzone_profile.
    bed_terms(p, c, false);
    SurfaceStress ss;
    const double nu = surf_viscosity(s, c, ss);
    const QuadCoef qc = q3d_quad_coef(p.tau_bx, p.tau_by, ss.tau_x, ss.tau_y, c.s.h, c.s.rhow, nu);
    for (int k = 1; k <= nsed; ++k) {
      // wsfall is indexed from 0 while the classes run from 1.
      const double ws = wsfall[static_cast<size_t>(k - 1)];
      q.sed_x(k, i) = q3d_sed_flux_term(qc.bx, qc.cx, c.s.h, ws, eps(k, i), coef(k, i));
      q.sed_y(k, i) = q3d_sed_flux_term(qc.by, qc.cy, c.s.h, ws, eps(k, i), coef(k, i));
    }
  }
}

void q3d_layer_velocity(const Q3dSettings& s, Q3dState& q, const Array1<Q3dCell>& cells) {
  const int n = static_cast<int>(q.layer_sigma.size());
  if (n == 0) return;
  for (int i = 1; i <= cells.size(); ++i) {
    const Q3dProfile p = q3d_cell_profile(s, cells(i), Q3dZone::by_dissipation);
    // A dry cell has no profile and a zero mean: its layers are still.
    q3d_profile_levels(p, q.layer_sigma, q.layer_u.col(i), q.layer_v.col(i));
  }
}

Q3dOutput q3d_output_profile(const Q3dSettings& s, const Q3dState& q, const Q3dCell& c, int nvert,
                             double* prof_u, double* prof_v) {
  Q3dOutput out;
  // A negative nvert counts as no levels.
  const size_t levels = static_cast<size_t>(std::max(nvert, 0));
  // A dry cell's profiles, and levels beyond the stations set up, are zero.
  std::fill(prof_u, prof_u + levels, 0.0);
  std::fill(prof_v, prof_v + levels, 0.0);
  if (!c.wet) return out;
  const Q3dProfile p = q3d_cell_profile(s, c, Q3dZone::by_dissipation);
  // Only the first min(nvert, stations) levels get profile values; the rest keep the zeros written
  // above.
  const size_t n = std::min(levels, q.station_sigma.size());
  const std::vector<double> sigma(q.station_sigma.begin(),
                                  q.station_sigma.begin() + static_cast<std::ptrdiff_t>(n));
  q3d_profile_levels(p, sigma, prof_u, prof_v);
  const StreamProfile& st = p.stream;
  double visc1 = 0.0, visc2 = 0.0;
  // A quadratic profile has a nonzero nu_bed only when it fell back from the logarithmic form, and
  // then reports that bed viscosity; otherwise it reports nu.
  if (p.code == q3d_quad) visc1 = p.visc.nu_bed > 0.0 ? p.visc.nu_bed : p.nu;
  if (p.code == q3d_surflog) {
    visc1 = p.visc.nu_bed;
    visc2 = p.visc.slope;
  }
  out.code = p.code;
  out.r = {p.u, p.v, st.tx, st.ty, st.wind_x, st.wind_y, st.zb, st.zs, p.kappa, visc1, visc2, 0.0};
  // Entries 2 to 8 are Tx, Ty, the relative wind, zb, zs and the curvature.
  if (p.code == q3d_quad || p.code == q3d_surflog) {
    // A surf-zone cell has no streamwise terms.
    for (size_t k = 2; k <= 8; ++k) out.r[k] = 0.0;
  }
  return out;
}

}  // namespace kav
