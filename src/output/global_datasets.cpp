// The result datasets as a table: per group, in the order they are written, each dataset's name,
// units, contributing cells, condition and values.
#include <cmath>

#include "core/fortran_format.h"
#include "output/global_output.h"

namespace kav {

namespace {

// Formats k through fort_i with width and digit count both 2; the layer comment in
// output_global_datasets shows class 1 named "Fraction_01", so the suffixes of class families come
// from here.
std::string two_digits(int k) {
  return fort_i(k, 2, 2);
}

// Derived fields are computed into these, allocated for one output step.
struct Work {
  // Shared scratch for every getter: scalar results and x components go to a, y components to b.
  // Both are sized to ncellsD on the first due row of a step and then reused, so a derived array
  // stays valid only until the next getter runs.
  Array1<double> a, b;
};

using Get = const Array1<double>& (*)(const OutputFields&, Work&);
using When = bool (*)(const OutputSwitches&, const OutputFields&);

// One entry of kRows: a single dataset, or with `many` set, a family of datasets that
// output_global_datasets expands itself and whose x and y are null.
struct DatasetRow {
  int group;
  const char* name;
  const char* units;
  // Passed unchanged to write_kora_scal or write_kora_vec with each dataset.
  int cell_mode;  // 1 every active cell; 0 wet cells only
  When when;      // nullptr: whenever the group is due
  Get x;
  Get y = nullptr;  // the second component of a vector
  // Rows that stand for several datasets: "Concentration_kk" and "Capacity_kk" of every class,
  // the grain sizes of the bed composition, the bed layers.
  enum Many { one, classes, percentiles, layers } many = one;
};

// Active cells only; the writers read no other.
template <class F>
const Array1<double>& per_cell(const OutputFields& x, Array1<double>& w, F value) {
  // Only indices 1..ncells are written. Entries between ncells and ncellsD keep whatever the
  // scratch array held before: its initial zeros or an earlier row's values.
  for (int i = 1; i <= x.g.ncells; ++i) w(i) = value(i);
  return w;
}

double wave_u(const OutputFields& x, int i) {
  // A missing wave flux counts as zero, so the current then equals the stored velocity.
  return x.f.us.empty() ? 0.0 : x.f.us(i);
}
double wave_v(const OutputFields& x, int i) {
  return x.f.vs.empty() ? 0.0 : x.f.vs(i);
}

const Array1<double>& current_u(const OutputFields& x, Work& w) {
  // Without the wave transport velocity the stored velocity already is the current, and it is
  // returned by reference with no copy into scratch.
  if (!x.hydro.wave_transport_velocity) return x.f.u;
  // Otherwise the current is the total flux velocity less the wave flux velocity, e.g. u = 0.5 and
  // us = 0.1 give 0.4. The u part goes to w.a and the v part to w.b, so the vector row keeps both.
  return per_cell(x, w.a, [&](int i) { return x.f.u(i) - wave_u(x, i); });
}
const Array1<double>& current_v(const OutputFields& x, Work& w) {
  if (!x.hydro.wave_transport_velocity) return x.f.v;
  return per_cell(x, w.b, [&](int i) { return x.f.v(i) - wave_v(x, i); });
}

// Curvature of the streamlines of the current less the wave flux: the rate at which the flow
// turns per metre travelled, so the speed enters as (ue^2 + ve^2)^1.5.
const Array1<double>& streamwise_curvature(const OutputFields& x, Work& w) {
  // Works on the same current as current_u/current_v, but subtracts the wave flux in every case,
  // whatever wave_transport_velocity says.
  const FlowState& f = x.f;
  return per_cell(x, w.a, [&](int i) {
    const double ue = f.u(i) - wave_u(x, i), ve = f.v(i) - wave_v(x, i);
    // The third argument is the squared speed of that current; the velocity gradients are the
    // stored total-velocity gradients.
    return curvature(ue, ve, ue * ue + ve * ve, f.dux(i), f.duy(i), f.dvx(i), f.dvy(i));
  });
}

const Array1<double>& vol_per_err(const OutputFields& x, Work& w) {
  // The residual volume per cell is computed into w.b first, because w.a receives the result and
  // the lambda below reads w.b.
  flow_volres(x.f, x.g, x.ts, x.ramp, x.precip, x.forcing, {x.hydro.gravinv, x.hydro.hmin}, w.b);
  // Residual as a percent of the cell's water volume h·area, e.g. a residual of 2 m^3 in a 1 m
  // deep, 400 m^2 cell gives 100·2/400 = 0.5.
  return per_cell(x, w.a, [&](int i) { return 100.0 * w.b(i) / (x.f.h(i) * x.g.areap(i)); });
}

// A run without salinity never has its group due; the zeros only guard a caller that forgot it.
const Array1<double>& salinity(const OutputFields& x, Work& w) {
  // Returns the stored salinity by reference, and otherwise the scratch array as it stands.
  return x.sal ? *x.sal : w.a;
}

template <bool second>
const Array1<double>& curv_u(const OutputFields& x, Work& w) {
  // Each call computes both second derivatives of u, into w.a and w.b. The d2udx2 and d2udy2 rows
  // each recompute them, and `second` picks the one the row writes.
  curvxy(x.g, x.der_coef_b, x.f.dux, x.f.duy, w.a, w.b);
  return second ? w.b : w.a;
}
template <bool second>
const Array1<double>& curv_v(const OutputFields& x, Work& w) {
  curvxy(x.g, x.der_coef_b, x.f.dvx, x.f.dvy, w.a, w.b);
  return second ? w.b : w.a;
}

// The wind group: a curve gives its uniform wind in every cell; files and stations their cells'.
bool has(const Array1<double>* a) {
  // True only for an array that exists and has been allocated.
  return a != nullptr && !a->empty();
}
bool cell_wind(const OutputFields& x) {
  // Cell wind is written only when no curve overrides it, the cells supply wind, the wind is not
  // given as a stress alone, and wndx exists. This guards the dereference of wndx in wind_u.
  return !x.met.wind_curve && x.met.wind_cells && !x.met.stress_only && has(x.met.wndx);
}
bool cell_stress(const OutputFields& x) {
  // stress_only is not tested here, so a wind given only as a stress still yields the stress
  // datasets.
  return !x.met.wind_curve && x.met.wind_cells && has(x.met.tauwindx);
}
const Array1<double>& wind_u(const OutputFields& x, Work& w) {
  // With a curve the constant wind is spread over w.a; otherwise the cell array is returned by
  // reference.
  if (!x.met.wind_curve) return *x.met.wndx;
  return per_cell(x, w.a, [&](int) { return x.met.wndx_const; });
}
const Array1<double>& wind_v(const OutputFields& x, Work& w) {
  if (!x.met.wind_curve) return *x.met.wndy;
  return per_cell(x, w.b, [&](int) { return x.met.wndy_const; });
}
double wind_speed(const OutputFields& x, int i) {
  // A curve's speed is the same in every cell, e.g. components 3 and 4 give 5 m/s.
  if (x.met.wind_curve) return std::hypot(x.met.wndx_const, x.met.wndy_const);
  return std::hypot((*x.met.wndx)(i), (*x.met.wndy)(i));
}

const Array1<double>& pressure(const OutputFields& x, Work& w) {
  // As with the wind, a curve's single value fills w.a and files are returned by reference.
  if (!x.met.pressure_curve) return *x.met.pressatm;
  return per_cell(x, w.a, [&](int) { return x.met.pressatm_const; });
}
template <bool second>
const Array1<double>& pressure_grad(const OutputFields& x, Work& w) {
  // A pressure curve is uniform, so both gradient components are written as zeros, each into its
  // own scratch array.
  if (!x.met.pressure_curve) return second ? *x.met.pressatmdy : *x.met.pressatmdx;
  return per_cell(x, second ? w.b : w.a, [](int) { return 0.0; });
}

// The wave group: the fields of the waves that act on the flow. A run without waves never has
// the group due; without fields nothing is written.
bool waves_on(const OutputFields& x) {
  // The wave rows require a wave struct that exists and is switched on. The WAVES_AND conditions
  // test this before any getter dereferences x.waves.
  return x.waves != nullptr && x.waves->on;
}
// The member pointers choose which wave fields to combine, so one body serves both components of
// any scale-times-direction vector.
template <Array1<double> WaveFields::*scale, Array1<double> WaveFields::*ux,
          Array1<double> WaveFields::*uy, bool second>
const Array1<double>& wave_product(const OutputFields& x, Work& w) {
  const WaveFields& f = *x.waves;
  // Scale times the unit direction component, e.g. Whgt = 2 m and wunitx = 0.6 give an x component
  // of 1.2 m. The x result lands in w.a and the y result in w.b.
  return per_cell(x, second ? w.b : w.a,
                  [&](int i) { return (f.*scale)(i) * (second ? (f.*uy)(i) : (f.*ux)(i)); });
}
const Array1<double>& wave_height_x(const OutputFields& x, Work& w) {
  return wave_product<&WaveFields::Whgt, &WaveFields::wunitx, &WaveFields::wunity, false>(x, w);
}
const Array1<double>& wave_height_y(const OutputFields& x, Work& w) {
  return wave_product<&WaveFields::Whgt, &WaveFields::wunitx, &WaveFields::wunity, true>(x, w);
}
const Array1<double>& flux_u(const OutputFields& x, Work& w) {
  // Without a wave flux array, zeros are written through w.a instead of an empty array; flux_v
  // does the same through w.b.
  return x.f.us.empty() ? per_cell(x, w.a, [](int) { return 0.0; }) : x.f.us;
}
const Array1<double>& flux_v(const OutputFields& x, Work& w) {
  return x.f.vs.empty() ? per_cell(x, w.b, [](int) { return 0.0; }) : x.f.vs;
}

// Stored fields are handed to the writer by reference. DERIVED always fills w.a, so it suits
// scalar rows and x components only; a derived y component needs its own getter on w.b.
#define FIELD(expr) [](const OutputFields& x, Work&) -> const Array1<double>& { return expr; }
#define DERIVED(expr)                                           \
  [](const OutputFields& x, Work& w) -> const Array1<double>& { \
    return per_cell(x, w.a, [&](int i) { return expr; });       \
  }
// The row is due whenever this switch of OutputSwitches is set.
#define SWITCH(flag) [](const OutputSwitches& s, const OutputFields&) { return s.flag; }
#define WAVE_FIELD(name) FIELD(x.waves->name)
// The cast keeps conditions that never name s free of an unused-parameter warning. waves_on is
// tested first, so cond may read x.waves.
#define WAVES_AND(cond)                                \
  [](const OutputSwitches& s, const OutputFields& x) { \
    (void)s;                                           \
    return waves_on(x) && (cond);                      \
  }

// Within a group, datasets are written in this table's order. Groups are tested in kOrder, so rows
// of one group may sit apart here: Mannings_Coefficient follows the friction rows and the roller
// rows follow the wave rows in their files.
const DatasetRow kRows[] =
    {
        // Water level.
        {og_wse, "Water_Elevation", "m", 0, nullptr, FIELD(x.f.eta)},
        {og_wse, "Pres_Norm_Res", "none", 0, SWITCH(pressure_residuals_output), FIELD(x.f.rsp)},
        {og_wse, "Pressure", "m^2/s^2", 1, SWITCH(pressure_output), FIELD(x.f.p)},
        {og_wse, "Total_Water_Depth", "m", 0, SWITCH(total_depth_output), FIELD(x.f.h)},
        // The implicit scheme, the only one, keeps the level's gradient as the pressure's.
        {og_wse, "detax", "none", 0, SWITCH(water_level_gradient_output),
         DERIVED(x.hydro.gravinv* x.f.dpx(i))},
        {og_wse, "detay", "none", 0, SWITCH(water_level_gradient_output),
         DERIVED(x.hydro.gravinv* x.f.dpy(i))},
        {og_wse, "dpx", "none", 1, SWITCH(pressure_gradient_output), FIELD(x.f.dpx)},
        {og_wse, "dpy", "none", 1, SWITCH(pressure_gradient_output), FIELD(x.f.dpy)},
        {og_wse, "Pressure_Correction", "m^2/s^2", 1, SWITCH(pressure_correction_output),
         FIELD(x.f.pp)},
        {og_wse, "dppx", "m/s^2", 1, SWITCH(pressure_correction_gradient_output), FIELD(x.f.dppx)},
        {og_wse, "dppy", "m/s^2", 1, SWITCH(pressure_correction_gradient_output), FIELD(x.f.dppy)},
        {og_wse, "Vol_Per_Err", "", 0, SWITCH(vol_res_output), vol_per_err},
        // Current.
        {og_vel, "Current_Magnitude", "m/s", 0, SWITCH(vel_mag_output), FIELD(x.f.uv)},
        {og_vel, "Current_Velocity", "m/s", 0, nullptr, current_u, current_v},
        {og_vel, "Total_Flux_Velocity", "m/s", 0,
         [](const OutputSwitches& s, const OutputFields& x) {
           // Total flux is a dataset of its own only when it differs from the current, i.e. with
           // the wave transport velocity on.
           return x.hydro.wave_transport_velocity && s.total_vel_output;
         },
         FIELD(x.f.u), FIELD(x.f.v)},
        {og_vel, "Total_Flux_Velocity_Magnitude", "m/s", 0,
         [](const OutputSwitches& s, const OutputFields& x) {
           // The magnitude also needs the vector's switch, so it is never written without the
           // vector.
           return x.hydro.wave_transport_velocity && s.total_vel_output && s.total_vel_mag_output;
         },
         DERIVED(std::hypot(x.f.u(i), x.f.v(i)))},
        {og_vel, "dux", "none", 0, SWITCH(velocity_gradient_output), FIELD(x.f.dux)},
        {og_vel, "duy", "none", 0, SWITCH(velocity_gradient_output), FIELD(x.f.duy)},
        {og_vel, "dvx", "none", 0, SWITCH(velocity_gradient_output), FIELD(x.f.dvx)},
        {og_vel, "dvy", "none", 0, SWITCH(velocity_gradient_output), FIELD(x.f.dvy)},
        {og_vel, "d2udx2", "1/m/s", 0, SWITCH(velocity_curvature_output), curv_u<false>},
        {og_vel, "d2udy2", "1/m/s", 0, SWITCH(velocity_curvature_output), curv_u<true>},
        {og_vel, "d2vdx2", "1/m/s", 0, SWITCH(velocity_curvature_output), curv_v<false>},
        {og_vel, "d2vdy2", "1/m/s", 0, SWITCH(velocity_curvature_output), curv_v<true>},
        {og_vel, "Streamwise_Curvature", "1/m", 0, SWITCH(streamwise_curvature_output),
         streamwise_curvature},
        {og_vel, "Vx_Norm_Res", "none", 0, SWITCH(velocity_residuals_output), FIELD(x.f.rsu)},
        {og_vel, "Vy_Norm_Res", "none", 0, SWITCH(velocity_residuals_output), FIELD(x.f.rsv)},
        // Eddy viscosity.
        {og_eddy, "Eddy_Viscosity", "m^2/s", 0, nullptr, FIELD(x.f.vis)},
        // Salinity.
        {og_salt, "Salinity", "ppt", 0, nullptr, salinity},
        // Sediment.
        {og_sed, "Concentration", "kg/m^3", 0,
         [](const OutputSwitches& s, const OutputFields& x) { return x.sed && s.conc_output; },
         FIELD(*x.sed->ct)},
        {og_sed, "Capacity", "kg/m^3", 0,
         [](const OutputSwitches& s, const OutputFields& x) {
           // Under EXNER there are no capacities to write.
           return x.sed && s.capac_output && !x.sed->exner;
         },
         FIELD(*x.sed->ctstar)},
        {og_sed, "Concentration_", "kg/m^3", 0,
         [](const OutputSwitches& s, const OutputFields& x) {
           // A family row: no getter, because the classes branch of output_global_datasets writes
           // one Concentration_kk, and Capacity_kk where present, per class.
           return x.sed && s.conc_frac_output && !x.sed->ctk.empty();
         },
         nullptr, nullptr, DatasetRow::classes},
        {og_sed, "Total_Sediment_Transport", "kg/m/s", 0,
         [](const OutputSwitches&, const OutputFields& x) { return x.sed != nullptr; },
         FIELD(*x.sed->qtx), FIELD(*x.sed->qty)},
        {og_sed, "Fraction_Suspended", "none", 0,
         [](const OutputSwitches& s, const OutputFields& x) { return x.sed && s.frac_susp_output; },
         FIELD(*x.sed->fraction_suspended)},
        {og_sed, "Conc_Res", "-", 0,
         [](const OutputSwitches&, const OutputFields& x) { return x.sed && x.sed->conc_res; },
         FIELD(*x.sed->conc_res)},
        {og_sed, "alphat", "", 0,
         [](const OutputSwitches& s, const OutputFields& x) {
           return x.sed && s.adaptation_coefficient_total_output;
         },
         FIELD(*x.sed->alphat)},
        {og_sed, "Wave_Sed_Trans_Onshore", "m^2/s", 0,
         [](const OutputSwitches&, const OutputFields& x) { return x.sed && x.sed->wave_q; },
         FIELD(*x.sed->wave_q)},
        {og_sed, "Wave_Sed_Trans", "m^2/s", 0,
         [](const OutputSwitches&, const OutputFields& x) { return x.sed && x.sed->wave_q; },
         FIELD(*x.sed->wave_qx), FIELD(*x.sed->wave_qy)},
        {og_morph, "Depth", "m", 1,
         [](const OutputSwitches&, const OutputFields& x) { return x.sed != nullptr; },
         FIELD(*x.sed->depth)},
        {og_morph, "Morphology_Change", "m", 1,
         [](const OutputSwitches& s, const OutputFields& x) { return x.sed && s.morph_output; },
         FIELD(*x.sed->morph_change)},
        {og_bedcomp, "D50", "mm", 1,
         [](const OutputSwitches&, const OutputFields& x) { return x.sed != nullptr; },
         FIELD(*x.sed->d50_mm)},
        {og_bedcomp, "D", "mm", 1,
         [](const OutputSwitches&, const OutputFields& x) { return x.sed != nullptr; }, nullptr,
         nullptr, DatasetRow::percentiles},
        {og_bedcomp, "Thickness", "", 1,
         [](const OutputSwitches& s,
            const OutputFields& x) { return x.sed && (s.thickness_output || s.bed_frac_output); },
         nullptr, nullptr, DatasetRow::layers},
        // Bed shear stress, roughness and friction.
        {og_fric, "Bed_Shear_Stress_Mean", "Pa", 0, SWITCH(mean_bed_shear_stress_output),
         FIELD(x.fric.tau_bed_mean)},
        {og_fric, "Norm_App_Rough", "-", 0, SWITCH(normalized_apparent_roughness_output),
         DERIVED(fric_cd_limited(x.fric.uelwc(i), x.f.uv(i), x.fric.cfrict(i)))},
        {og_fric, "Norm_Rough", "-", 0, SWITCH(normalized_bed_roughness_output),
         DERIVED(x.fric.norm_rough(i) / x.f.h(i))},
        {og_fric, "Roughness_Height_Total", "-", 0, SWITCH(roughness_height_output),
         DERIVED(30.0 * x.fric.norm_rough(i))},
        // The bedform heights exist with the dynamic roughness method only.
        {og_fric, "Roughness_Height_Ripple", "-", 0,
         [](const OutputSwitches& s, const OutputFields& x) {
           // Each switch applies only where the array is allocated, which the comment above ties
           // to the dynamic roughness method.
           return s.ripple_roughness_height_output && !x.fric.rough_ripple.empty();
         },
         FIELD(x.fric.rough_ripple)},
        {og_fric, "Roughness_Height_Megaripple", "-", 0,
         [](const OutputSwitches& s, const OutputFields& x) {
           return s.megaripple_roughness_height_output && !x.fric.rough_megaripple.empty();
         },
         FIELD(x.fric.rough_megaripple)},
        {og_fric, "Roughness_Height_Dune", "-", 0,
         [](const OutputSwitches& s, const OutputFields& x) {
           return s.dune_roughness_height_output && !x.fric.rough_dune.empty();
         },
         FIELD(x.fric.rough_dune)},
        {og_fric, "Roughness_Height_Grain", "-", 0,
         [](const OutputSwitches& s, const OutputFields& x) {
           return s.grain_roughness_height_output && !x.fric.rough_grain.empty();
         },
         FIELD(x.fric.rough_grain)},
        {og_fric, "Roughness_Height_Transport_Current", "-", 0,
         [](const OutputSwitches& s, const OutputFields& x) {
           return s.transport_roughness_height_output && !x.fric.rough_transport.empty();
         },
         FIELD(x.fric.rough_transport)},
        // Waves (the roller's rows come with the roller solve of the steered wave model).
        {og_wave, "Wave_Height", "m", 0, WAVES_AND(true), WAVE_FIELD(Whgt)},
        {og_wave, "Wave_Period", "s", 0, WAVES_AND(true), WAVE_FIELD(Wper)},
        {og_wave, "Wave_Height_Vec", "m", 0, WAVES_AND(true), wave_height_x, wave_height_y},
        {og_wave, "Wave_Dissipation", "none", 0, WAVES_AND(s.wave_diss_output), WAVE_FIELD(wdiss)},
        {og_wave, "Wave_Breaking", "none", 0, WAVES_AND(s.wave_break_index_output),
         WAVE_FIELD(wbrkind)},
        {og_wave, "Wave_Rad_Str", "none", 0, WAVES_AND(s.wave_rad_output), WAVE_FIELD(wavestrx),
         WAVE_FIELD(wavestry)},
        {og_wave, "Wave_Rad_Str_Mag", "none", 0, WAVES_AND(s.wave_rad_output),
         DERIVED(std::hypot(x.waves->wavestrx(i), x.waves->wavestry(i)))},
        {og_wave, "Wave_Bot_Orb_Vel", "m/s", 0, WAVES_AND(s.wave_bot_orb_vel_output),
         WAVE_FIELD(Worb)},
        {og_wave, "Wave_Length", "m", 0, WAVES_AND(s.wave_length_output), WAVE_FIELD(Wlen)},
        {og_wave, "Wave_Flux_Velocity", "m/s", 0, WAVES_AND(s.wave_velocity_output), flux_u,
         flux_v},
        {og_wave, "Wave_Flux_Velocity_Magnitude", "m/s", 0,
         WAVES_AND(s.wave_velocity_output&& s.wave_velocity_magnitude_output),
         DERIVED(std::hypot(wave_u(x, i), wave_v(x, i)))},
        // Wind and atmospheric pressure.
        {og_met, "Wind_Velocity", "m/s", 1,
         [](const OutputSwitches&,
            const OutputFields& x) { return x.met.wind_curve || cell_wind(x); },
         wind_u, wind_v},
        {og_met, "Wind_Magnitude", "m/s", 1,
         [](const OutputSwitches& s,
            const OutputFields&
                x) { return x.met.wind_curve || (cell_wind(x) && s.output_wind_magnitude); },
         DERIVED(wind_speed(x, i))},
        {og_met, "Wind_Stress", "N/m^2", 1,
         [](const OutputSwitches& s, const OutputFields& x) {
           // The stresses are stored per unit water density, so they are scaled by rhow, e.g.
           // 0.001 · 1025 = 1.025 N/m^2.
           return cell_stress(x) && s.wind_stress_output;
         },
         DERIVED(x.met.rhow* (*x.met.tauwindx)(i)),
         [](const OutputFields& x, Work& w) -> const Array1<double>& {
           // Written by hand into w.b because DERIVED would overwrite the x component already held
           // in w.a.
           return per_cell(x, w.b, [&](int i) { return x.met.rhow * (*x.met.tauwindy)(i); });
         }},
        {og_met, "Wind_Stress_Magnitude", "N/m^2", 1,
         [](const OutputSwitches& s, const OutputFields& x) {
           return cell_stress(x) && s.wind_stress_mag_output;
         },
         DERIVED(x.met.rhow* std::hypot((*x.met.tauwindx)(i), (*x.met.tauwindy)(i)))},
        {og_met, "Atm_Pressure", "Pa", 1,
         [](const OutputSwitches& s,
            const OutputFields&
                x) { return s.atm_press_output && (x.met.pressure_curve || has(x.met.pressatm)); },
         pressure},
        {og_met, "Atm_Pressure_GradX", "Pa/m", 1,
         [](const OutputSwitches& s, const OutputFields& x) {
           // The gradient rows, like the pressure row, are due with a curve or with the matching
           // file array present.
           return s.atm_press_grad_output && (x.met.pressure_curve || has(x.met.pressatmdx));
         },
         pressure_grad<false>},
        {og_met, "Atm_Pressure_GradY", "Pa/m", 1,
         [](const OutputSwitches& s, const OutputFields& x) {
           return s.atm_press_grad_output && (x.met.pressure_curve || has(x.met.pressatmdy));
         },
         pressure_grad<true>},
        {og_fric, "Mannings_Coefficient", "-", 0, SWITCH(mannings_coefficient_output),
         FIELD(x.fric.coefman)},
        // The surface roller, last of the wave group.
        {og_wave, "Roller_Energy", "", 0,
         [](const OutputSwitches& s,
            const OutputFields& x) { return s.roller_energy_output && x.roller != nullptr; },
         DERIVED(0.5 * (*x.roller->energy)(i))},
        {og_wave, "Roller_Stress", "m/s", 0,
         [](const OutputSwitches& s,
            const OutputFields& x) { return s.roller_stress_output && x.roller != nullptr; },
         FIELD(*x.roller->stress_x), FIELD(*x.roller->stress_y)},
        {og_wave, "Roller_Dissipation", "", 0,
         [](const OutputSwitches& s,
            const OutputFields& x) { return s.roller_dissipation_output && x.roller != nullptr; },
         FIELD(*x.roller->diss)},
};

#undef FIELD
#undef DERIVED
#undef SWITCH
#undef WAVE_FIELD
#undef WAVES_AND

// The groups in the order they are tested, and whether a due group announces the output step.
struct GroupOrder {
  // One group's slot in the test order.
  int group;
  // When false, the group's datasets are written without calling output_time_print.
  bool prints;
};
// The order groups are checked and written in. Salinity, bed composition and friction never
// announce the step on their own.
const GroupOrder kOrder[] = {{og_wse, true},      {og_vel, true},   {og_eddy, true}, {og_sed, true},
                             {og_morph, true},    {og_salt, false}, {og_wave, true}, {og_met, true},
                             {og_bedcomp, false}, {og_fric, false}};

}  // namespace

void output_global_datasets(OutputSettings& s, const OutputFields& x, RunClock& c, Diag& d,
                            bool& printed) {
  // Each dataset lives under the simulation label inside its group's file.
  const std::string path = s.simulation_label + "/";
  // Built once per call and shared by every dataset written at this step.
  KoraTarget target{x.g, x.f.iwet, s.time_ref_out, s.kora_compression};
  // A continued run shares its result files with the run it continues, which may have stopped
  // between the files of one output time (or between the datasets of one file): each dataset
  // takes the records it lacks and none it holds.
  target.once = !s.cold_start;
  // Allocated lazily: a step with no due row allocates no scratch.
  Work w;
  for (const GroupOrder& go : kOrder) {
    // A group is skipped unless its output time has come. The check may advance the clock's
    // schedule, which is why RunClock is passed non-const.
    if (!output_time_check(s, go.group, c, x.hydro.solution_scheme, d)) continue;
    // `printed` lets output_time_print write the step's announcement line once, even when several
    // groups are due.
    if (go.prints) output_time_print(printed, c, d);
    const std::string& file = s.group(go.group).file;
    for (const DatasetRow& r : kRows) {
      // A row with no condition is written whenever its group is due.
      if (r.group != go.group || (r.when && !r.when(s.sw, x))) continue;
      if (w.a.empty()) {
        // Sized to ncellsD and zero-filled, so a getter that returns scratch untouched gives
        // zeros.
        w.a.resize(x.g.ncellsD, 0.0);
        w.b.resize(x.g.ncellsD, 0.0);
      }
      // Binds the file, path, time and cell mode that every scalar of this row shares.
      auto scal = [&](const std::string& name, const Array1<double>& v, const char* units) {
        write_kora_scal(target, file, path, name, v, units, s.output_time, r.cell_mode, d);
      };
      if (r.many == DatasetRow::classes) {
        const OutputSediment& sd = *x.sed;
        // Class k (from 0) is named with k+1, e.g. the first class gives Concentration_01.
        for (size_t k = 0; k < sd.ctk.size(); ++k) {
          const std::string kk = two_digits(static_cast<int>(k) + 1);
          scal("Concentration_" + kk, *sd.ctk[k], r.units);
          // Capacities are skipped under EXNER, and also for classes beyond the length of ctkstar.
          if (!sd.exner && k < sd.ctkstar.size()) scal("Capacity_" + kk, *sd.ctkstar[k], r.units);
        }
      } else if (r.many == DatasetRow::percentiles) {
        // Each percentile is written under its own stored name, e.g. "D90".
        for (const OutputSediment::Named& p : x.sed->percentiles) scal(p.name, *p.values, r.units);
      } else if (r.many == DatasetRow::layers) {
        // Each layer's thickness, then its classes' shares: "Thickness (1)", "Fraction_01 (1)" ...
        const std::vector<OutputSediment::Layer>& ls = x.sed->layers;
        // Layers are numbered from 1 in the suffix, e.g. the second layer gives " (2)".
        for (size_t l = 0; l < ls.size(); ++l) {
          const std::string suffix = " (" + std::to_string(l + 1) + ")";
          // A layer without a thickness array writes no thickness but may still write fractions.
          if (s.sw.thickness_output && ls[l].thickness)
            scal("Thickness" + suffix, *ls[l].thickness, "m");
          // Fractions are written only with BED_FRAC_OUTPUT; the row itself is due when either
          // switch is on.
          if (!s.sw.bed_frac_output) continue;
          for (size_t k = 0; k < ls[l].fractions.size(); ++k)
            scal("Fraction_" + two_digits(static_cast<int>(k) + 1) + suffix, *ls[l].fractions[k],
                 "none");
        }
      } else if (r.y) {
        // A derived x component lies in w.a, a derived y component in w.b.
        const Array1<double>& u = r.x(x, w);
        // Called after r.x, so a derived u in w.a and a derived v in w.b are both still intact
        // when written.
        const Array1<double>& v = r.y(x, w);
        write_kora_vec(target, file, path, r.name, u, v, r.units, s.output_time, r.cell_mode, d);
      } else {
        // Plain scalar rows: a single dataset named after the row.
        scal(r.name, r.x(x, w), r.units);
      }
    }
  }
}

void output_eval(OutputSettings& s, const OutputFields& x, RunClock& c, Diag& d, bool results,
                 bool records) {
  // Shared by the result datasets and SUPER ASCII, so the step is announced once across both.
  bool printed = false;
  if (results && s.global_tecplot_files) tecplot_step(s, x, c, d);
  // A continued run writes result datasets even without `results`. The once flag set in
  // output_global_datasets then lets each dataset take only the records it lacks.
  if (results || !s.cold_start) output_global_datasets(s, x, c, d, printed);
  if (results && s.global_super_ascii) output_super_ascii(s, x, c, d, printed);
  // Observation cells and save points are skipped without `records`, independent of `results`.
  if (!records) return;
  if (s.obs_cells_on) obs_cells_write(s, x, c, d);
  if (s.save_points_on) save_point_write(s, x, c, d);
}

}  // namespace kav
