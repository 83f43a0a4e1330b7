// The model's last state written for inspection on its way to a failure.
#include <cmath>

#include "core/fortran_format.h"
#include "output/output.h"
#include "output/text_output.h"

namespace kav {

namespace {

// A field the model has not made (a run that stops before its set-up finished) is written as
// zeros rather than read out of range.
const Array1<double>& or_zero(const Array1<double>& a, const Array1<double>& zero) {
  // A field with fewer entries than the zero row, ncellsD of them, is replaced by that zero row.
  return a.size() >= zero.size() ? a : zero;
}

}  // namespace

// Writes the flow, sediment, wave and wind fields to the diagnostic file under "<label>_diag/",
// then, on grid type 2 with global SUPER ASCII output, a selection of them as ASCII datasets.
void debug_output(const OutputSettings& o, const DebugFields& x, Diag& d) {
  const GridGeometry& g = x.g;
  const FlowState& f = x.f;
  const int n = g.ncellsD;
  const Array1<double> zero(n, 0.0);
  auto fld = [&zero](const Array1<double>& a) -> const Array1<double>& { return or_zero(a, zero); };
  // Work rows: the step may still be recomputed from the model's own fields, so they stay as
  // they are.
  Array1<double> depth(n, 0.0), wet(n, 0.0), eta(n, 0.0);
  for (int i = 1; i <= n; ++i) {
    // A cell beyond the end of iwet counts as dry.
    const bool is_wet = i <= f.iwet.size() && f.iwet(i) != 0;
    depth(i) = -g.zb(i);
    wet(i) = is_wet ? 1.0 : 0.0;
    // Water elevation is pressure times gravinv on wet cells, and the null -999 on dry ones.
    eta(i) = is_wet ? fld(f.p)(i) * x.gravinv : -999.0;
  }
  const KoraTarget t{g, f.iwet, o.time_ref_out, o.kora_compression};
  const std::string& file = o.diag_kora_file;
  const std::string path = rtrim(o.simulation_label) + "_diag/";
  const double time = x.timehrs;
  // Every scalar goes to the same file, path, time and target; only name, values, units and the
  // mode argument vary.
  auto scal = [&](const char* name, const Array1<double>& v, const char* units, int mode) {
    write_kora_scal(t, file, path, name, v, units, time, mode, d);
  };
  scal("Depth_Debug", depth, "m", 1);
  scal("Wet_Debug", wet, "m", 1);
  scal("Total_Depth_Debug", fld(f.h), "m", 1);
  scal("Water_Elevation_Debug", eta, "m", 0);
  write_kora_vec(t, file, path, "Current_Velocity_Debug", fld(f.u), fld(f.v), "m/s", time, 0, d);
  scal("dux_Debug", fld(f.dux), "m/s", 0);
  scal("duy_Debug", fld(f.duy), "m/s", 0);
  scal("dvx_Debug", fld(f.dvx), "m/s", 0);
  scal("dvy_Debug", fld(f.dvy), "m/s", 0);
  scal("Current_Magnitude_Debug", fld(f.uv), "m/s", 0);
  scal("Eddy_Viscosity_Debug", fld(f.vis), "m^2/s", 0);
  scal("Pressure_Debug", fld(f.p), "m^2/s^2", 1);
  scal("dpx_Debug", fld(f.dpx), "m/s^2", 1);
  scal("dpy_Debug", fld(f.dpy), "m/s^2", 1);
  scal("Pressure_Correction_Debug", fld(f.pp), "m^2/s^2", 1);
  scal("dppx_Debug", fld(f.dppx), "m/s^2", 1);
  scal("dppy_Debug", fld(f.dppy), "m/s^2", 1);
  scal("Vx_Norm_Res", fld(f.rsu), "none", 1);
  scal("Vy_Norm_Res", fld(f.rsv), "none", 1);
  scal("Pres_Norm_Res", fld(f.rsp), "none", 1);
  // Each sediment field is written only when its pointer is set.
  if (x.sed != nullptr) {
    const DebugFields::Sediment& sd = *x.sed;
    auto opt = [&](const char* name, const Array1<double>* v, const char* units, int mode) {
      if (v != nullptr) scal(name, fld(*v), units, mode);
    };
    opt("Concentration_Debug", sd.ct, "kg/m^3", 0);
    opt("Capacity_Debug", sd.ctstar, "kg/m^3", 0);
    // The transport vector needs both components; one alone is not written.
    if (sd.qtx != nullptr && sd.qty != nullptr)
      write_kora_vec(t, file, path, "Total_Sediment_Transport_Debug", fld(*sd.qtx), fld(*sd.qty),
                     "m^2/s", time, 0, d);
    opt("alphat_Debug", sd.alphat, "", 0);
    opt("vLsus_Debug", sd.vlsus, "", 0);
    opt("vLtot_Debug", sd.vltot, "", 0);
    opt("Beta_t_Debug", sd.beta_t, "", 0);
    opt("Beta_s_Debug", sd.beta_s, "", 0);
    // One dataset for each grain-size entry, named by that entry.
    for (const DebugFields::Sediment::Named& gs : sd.grain_sizes)
      opt(gs.name.c_str(), gs.mm, "mm", 1);
  }
  if (x.waves != nullptr && x.waves->on) {
    const WaveFields& w = *x.waves;
    Array1<double> hx(n, 0.0), hy(n, 0.0), mag(n, 0.0);
    // Only the first ncells entries get a height vector; those up to ncellsD stay 0, while the
    // stress magnitude below covers all n.
    for (int i = 1; i <= g.ncells; ++i) {
      hx(i) = fld(w.Whgt)(i) * fld(w.wunitx)(i);
      hy(i) = fld(w.Whgt)(i) * fld(w.wunity)(i);
    }
    for (int i = 1; i <= n; ++i) mag(i) = std::hypot(fld(w.wavestrx)(i), fld(w.wavestry)(i));
    // The wave height is a length, whatever unit the original label gave it.
    scal("Wave_Height_Debug", fld(w.Whgt), "m", 0);
    scal("Wave_Period_Debug", fld(w.Wper), "s", 0);
    write_kora_vec(t, file, path, "Wave_Height_Vec", hx, hy, "m", time, 0, d);
    write_kora_vec(t, file, path, "Wave_Rad_Stress_Debug", fld(w.wavestrx), fld(w.wavestry), "none",
                   time, 0, d);
    scal("Wave_Rad_Str_Mag_Debug", mag, "none", 0);
  }
  // A wind curve gives one stress for every cell; otherwise the cell fields are used when both are
  // present, and nothing is written when neither case holds.
  if (x.wind_curve) {
    const Array1<double> tx(n, x.tauwindx_const), ty(n, x.tauwindy_const);
    write_kora_vec(t, file, path, "Wind_Stress_Debug", tx, ty, "none", time, 0, d);
  } else if (x.wind_cells && x.tauwindx != nullptr && x.tauwindy != nullptr) {
    write_kora_vec(t, file, path, "Wind_Stress_Debug", fld(*x.tauwindx), fld(*x.tauwindy), "none",
                   time, 0, d);
  }

  if (g.grid_type != 2 || !o.global_super_ascii) return;
  // Every row passed below has at least ncellsD entries, through fld or its own size, which meets
  // the size check of write_ascii_scal.
  const SuperAscii sa{o.super_prefix, x.debug_mode ? g.ncellsD : g.ncells, o.time_ref_out,
                      o.grid_angle};
  // Each call writes one time step into "<prefix>_<tag>.dat", starting the file anew when the time
  // is under 1e-6 hours or the file is missing.
  write_ascii_scal(sa, time, "Pressure_Debug", "pres", fld(f.p), d);
  write_ascii_scal(sa, time, "dpx_Debug", "dpx", fld(f.dpx), d);
  write_ascii_scal(sa, time, "dpy_Debug", "dpy", fld(f.dpy), d);
  write_ascii_scal(sa, time, "Pressure_Correction_Debug", "pp", fld(f.pp), d);
  write_ascii_scal(sa, time, "Depth_Debug", "depth", depth, d);
  // The total depth has a file of its own, not a step among the bed depths.
  write_ascii_scal(sa, time, "Total_Depth_Debug", "totdep", fld(f.h), d);
  write_ascii_scal(sa, time, "Eddy_Viscosity_Debug", "vis", fld(f.vis), d);
  write_ascii_vec(sa, time, "Current_Velocity_Debug", "vel", fld(f.u), fld(f.v), d);
  write_ascii_scal(sa, time, "Vx_Norm_Res", "rsu", fld(f.rsu), d);
  write_ascii_scal(sa, time, "Vy_Norm_Res", "rsv", fld(f.rsv), d);
  write_ascii_scal(sa, time, "Pres_Norm_Res", "rsp", fld(f.rsp), d);
}

}  // namespace kav
