// SUPER ASCII output: the cell fields of the groups due, one ASCII dataset file per field.
#include <cmath>
#include <limits>

#include "output/global_output.h"
#include "output/text_output.h"

namespace kav {

namespace {

struct Work {
  Array1<double> a, b;
};

// The wave group's files; the roller's last, when the steered wave model runs the roller.
void super_waves(const SuperAscii& sa, const OutputSwitches& sw, const OutputFields& x,
                 double timehrs, Work& w, Diag& d) {
  const WaveFields& f = *x.waves;
  const int n = x.g.ncellsD;
  write_ascii_scal(sa, timehrs, "Wave_Height", "Hs", f.Whgt, d);
  write_ascii_scal(sa, timehrs, "Wave_Period", "Tp", f.Wper, d);
  for (int i = 1; i <= n; ++i) {
    w.a(i) = f.Whgt(i) * f.wunitx(i);
    w.b(i) = f.Whgt(i) * f.wunity(i);
  }
  write_ascii_vec(sa, timehrs, "Wave_Vector", "wav", w.a, w.b, d);
  if (sw.wave_diss_output) write_ascii_scal(sa, timehrs, "Wave_Dissipation", "wdiss", f.wdiss, d);
  if (sw.wave_break_index_output)
    write_ascii_scal(sa, timehrs, "Wave_Breaking", "wbrkind", f.wbrkind, d);
  if (sw.wave_rad_output)
    write_ascii_vec(sa, timehrs, "Wave_Stress", "rad", f.wavestrx, f.wavestry, d);
  if (sw.wave_bot_orb_vel_output)
    write_ascii_scal(sa, timehrs, "Wave_Bot_Orb_Vel", "wOrb", f.Worb, d);
  if (sw.wave_length_output) write_ascii_scal(sa, timehrs, "Wave_Length", "wLen", f.Wlen, d);
  if (sw.wave_velocity_output && !x.f.us.empty())
    write_ascii_vec(sa, timehrs, "Wave_Flux_Velocity", "wvel", x.f.us, x.f.vs, d);
  if (x.roller == nullptr) return;
  const RollerFields& r = *x.roller;
  if (sw.roller_energy_output) {
    for (int i = 1; i <= n; ++i) w.a(i) = 0.5 * (*r.energy)(i);
    write_ascii_scal(sa, timehrs, "Roller_Energy", "rolenergy", w.a, d);
  }
  if (sw.roller_stress_output)
    write_ascii_vec(sa, timehrs, "Roller_Stress", "rolstress", *r.stress_x, *r.stress_y, d);
  if (sw.roller_dissipation_output)
    write_ascii_scal(sa, timehrs, "Roller_Dissipation", "roldiss", *r.diss, d);
}

// The datasets of every group due; with `claimed`, the dataset files of every group that is on,
// into it, and nothing written.
void super_datasets(OutputSettings& s, const OutputFields& x, RunClock& c, Diag& d, bool& printed,
                    std::vector<std::string>* claimed) {
  const GridGeometry& g = x.g;
  const FlowState& f = x.f;
  const OutputSwitches& sw = s.sw;
  const SuperAscii sa{s.super_prefix, d.debug_mode ? g.ncellsD : g.ncells, s.time_ref_out,
                      s.grid_angle, claimed};
  auto due = [&](int group, bool print = true) {
    if (claimed != nullptr) return s.group(group).on;
    if (!output_time_check(s, group, c, x.hydro.solution_scheme, d)) return false;
    if (print) output_time_print(printed, c, d);
    return true;
  };
  const int n = g.ncellsD;
  Work w;
  w.a.resize(n, 0.0);
  w.b.resize(n, 0.0);
  auto fill = [n](Array1<double>& out, auto value) -> const Array1<double>& {
    for (int i = 1; i <= n; ++i) out(i) = value(i);
    return out;
  };
  auto scal = [&](const char* name, const Array1<double>& v) {
    write_ascii_scal(sa, s.output_time, name, name, v, d);
  };
  auto wave_u = [&](int i) { return f.us.empty() ? 0.0 : f.us(i); };
  auto wave_v = [&](int i) { return f.vs.empty() ? 0.0 : f.vs(i); };

  if (due(og_wse)) {
    // The dummy cells' level from their pressure, computed aside: the model's eta stays as it is.
    fill(w.a, [&](int i) { return i <= g.ncells ? f.eta(i) : f.p(i) * x.hydro.gravinv; });
    write_ascii_scal(sa, s.output_time, "Water_Elevation", "eta", w.a, d);
    if (sw.pressure_residuals_output)
      write_ascii_scal(sa, s.output_time, "Pres_Norm_Res", "rsp", f.rsp, d);
    if (sw.pressure_output) write_ascii_scal(sa, s.output_time, "Pressure", "p", f.p, d);
    if (sw.total_depth_output) write_ascii_scal(sa, s.output_time, "Total_Water_Depth", "h", f.h, d);
    if (sw.water_level_gradient_output) {
      scal("detax", fill(w.a, [&](int i) { return f.dpx(i) * x.hydro.gravinv; }));
      scal("detay", fill(w.a, [&](int i) { return f.dpy(i) * x.hydro.gravinv; }));
    }
    if (sw.pressure_gradient_output) {
      scal("dpx", f.dpx);
      scal("dpy", f.dpy);
    }
    if (sw.pressure_correction_output)
      write_ascii_scal(sa, s.output_time, "Pressure_Correction", "pp", f.pp, d);
    if (sw.pressure_correction_gradient_output) {
      scal("dppx", f.dppx);
      scal("dppy", f.dppy);
    }
  }

  if (due(og_vel)) {
    if (x.hydro.wave_transport_velocity) {
      fill(w.a, [&](int i) { return f.u(i) - wave_u(i); });
      fill(w.b, [&](int i) { return f.v(i) - wave_v(i); });
      write_ascii_vec(sa, s.output_time, "Current_Velocity", "vel", w.a, w.b, d);
      if (sw.total_vel_output)
        write_ascii_vec(sa, s.output_time, "Total_Velocity", "totvel", f.u, f.v, d);
    } else {
      write_ascii_vec(sa, s.output_time, "Current_Velocity", "vel", f.u, f.v, d);
    }
    if (sw.velocity_gradient_output) {
      scal("dux", f.dux);
      scal("duy", f.duy);
      scal("dvx", f.dvx);
      scal("dvy", f.dvy);
    }
    if (sw.velocity_curvature_output) {
      curvxy(g, x.der_coef_b, f.dux, f.duy, w.a, w.b);
      scal("d2udx2", w.a);
      scal("d2udy2", w.b);
      curvxy(g, x.der_coef_b, f.dvx, f.dvy, w.a, w.b);
      scal("d2vdx2", w.a);
      scal("d2vdy2", w.b);
    }
    if (sw.streamwise_curvature_output) {
      // As the result dataset: the turning of the current less the wave flux per metre; the
      // dummy cells have no curvature of their own.
      fill(w.a, [&](int i) {
        if (i > g.ncells) return std::numeric_limits<double>::quiet_NaN();
        const double ue = f.u(i) - wave_u(i), ve = f.v(i) - wave_v(i);
        return curvature(ue, ve, ue * ue + ve * ve, f.dux(i), f.duy(i), f.dvx(i), f.dvy(i));
      });
      scal("curv", w.a);
    }
    if (sw.velocity_residuals_output) {
      write_ascii_scal(sa, s.output_time, "Vx_Norm_Res", "rsu", f.rsu, d);
      write_ascii_scal(sa, s.output_time, "Vy_Norm_Res", "rsv", f.rsv, d);
    }
  }

  if (due(og_eddy)) {
    write_ascii_scal(sa, s.output_time, "Eddy_Viscosity", "vis", f.vis, d);
  }
  // A run without sediment transport has no sediment fields; its time list still moves on.
  if (due(og_sed)) {
    if (x.sed != nullptr) {
      const OutputSediment& sd = *x.sed;
      if (sw.conc_output) write_ascii_scal(sa, s.output_time, "Concentration", "Ct", *sd.ct, d);
      if (sw.capac_output && !sd.exner)
        write_ascii_scal(sa, s.output_time, "Capacity", "Ctstar", *sd.ctstar, d);
      write_ascii_vec(sa, s.output_time, "Total_Sediment_Transport", "Qt", *sd.qtx, *sd.qty, d);
      if (sw.frac_susp_output)
        write_ascii_scal(sa, s.output_time, "Fraction_Suspended", "rs", *sd.fraction_suspended, d);
    }
  }
  if (due(og_morph)) {
    write_ascii_scal(sa, s.output_time, "Depth", "dep", fill(w.a, [&](int i) { return -g.zb(i); }), d);
    if (x.sed != nullptr && sw.morph_output)
      write_ascii_scal(sa, s.output_time, "Morphology_Change", "dzb", *x.sed->morph_change, d);
  }
  if (due(og_salt, false) && x.sal)
    write_ascii_scal(sa, s.output_time, "Salinity", "sal", *x.sal, d);
  if (due(og_wave)) {
    if (x.waves != nullptr && x.waves->on) super_waves(sa, s.sw, x, s.output_time, w, d);
  }
  // The group is on only with wind from stations, a curve or a file; a curve's uniform wind is
  // written to the result files only.
  if (due(og_met)) {
    const MetFields& m = x.met;
    const bool cells = m.wind_cells && m.wndx != nullptr && !m.wndx->empty();
    if (cells && !m.stress_only)
      write_ascii_vec(sa, s.output_time, "Wind_Velocity", "wind", *m.wndx, *m.wndy, d);
    if (cells && s.sw.wind_stress_output && m.tauwindx != nullptr && !m.tauwindx->empty())
      write_ascii_vec(sa, s.output_time, "Wind_Stress", "wndstr", *m.tauwindx, *m.tauwindy, d);
  }
  if (claimed != nullptr) return;
  for (int grp : {og_bedcomp, og_sedfrac, og_fric})
    output_time_check(s, grp, c, x.hydro.solution_scheme, d);
}

}  // namespace

void output_super_ascii(OutputSettings& s, const OutputFields& x, RunClock& c, Diag& d,
                        bool& printed) {
  // Every dataset file of the run claimed before the first is written: a continuation cuts an
  // unlisted one as it cut the listed ones, a cold start begins an earlier run's anew.
  if (!s.super_claimed) {
    std::vector<std::string> files;
    super_datasets(s, x, c, d, printed, &files);
    super_files_claim(s.super_prefix, files, s.cold_start, s.restart_time, d);
    s.super_claimed = true;
  }
  super_datasets(s, x, c, d, printed, nullptr);
}

}  // namespace kav
