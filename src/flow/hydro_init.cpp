// The hydrodynamic set-up after the card pass, and the flow state arrays.
#include <fmt/format.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "core/clock.h"
#include "flow/hydro.h"

namespace kav {

namespace {

constexpr double kTwoOmega = 1.4544411e-4;  // 1/s
constexpr double kDegToRad = 0.017453292;
constexpr double kEarthRadius = 6.371e6;  // m

// Three time levels are prepared whenever the clock may switch to them.
bool three_levels_possible(const HydroSettings& s) {
  return s.implicit_weighting_factor > 1e-4;
}

// The arrays that every run makes at set-up and releases at its end.
std::array<Array2<double>*, 7> run_face_arrays(FlowState& f) {
  // Each pointer here is sized to g.nmaxfaces by g.ncellsD in hydro_alloc and cleared in
  // hydro_dealloc, so an array listed here is always made and released together. The count in the
  // return type must match the list exactly: a larger count leaves null pointers that both loops
  // would dereference.
  return {&f.flux, &f.flux1, &f.pk, &f.hk, &f.acoef, &f.facevel, &f.visk};
}
// The same rule holds for these per-cell arrays, each sized to g.ncellsD: adding an array means
// adding it here and raising the count, which is now 46.
std::array<Array1<double>*, 46> run_cell_arrays(FlowState& f) {
  return {&f.p,         &f.p1,        &f.dpx,       &f.dpy,       &f.eta,       &f.uv,   &f.h,
          &f.h1,        &f.u,         &f.u1,        &f.dux,       &f.duy,       &f.v,    &f.v1,
          &f.dvx,       &f.dvy,       &f.su,        &f.sv,        &f.sp,        &f.spu,  &f.spv,
          &f.stat_src1, &f.stat_src2, &f.stat_src3, &f.stat_src4, &f.stat_src5, &f.pp,   &f.dppx,
          &f.dppy,      &f.anbap,     &f.dap,       &f.ddapx,     &f.ddapy,     &f.uhat, &f.duhatx,
          &f.duhaty,    &f.vhat,      &f.dvhatx,    &f.dvhaty,    &f.rsp,       &f.rsu,  &f.rsv,
          &f.vis,       &f.hdry,      &f.dpfx,      &f.dpfy};
}

// Derives the missing water properties from the card values. Density is settled first because the
// UNESCO viscosity branch divides by s.rhow.
void water_properties(HydroSettings& s) {
  switch (s.density_method) {
    case property_given: {
      // The salinity that gives the density on the card at the water temperature.
      const SecantResult r = secant_solve([&](double S) { return density_unesco(s.temp_ref, S); },
                                          s.rhow, 25.0, 35.0, 0.001, 0.001, 100);
      // The solved salinity replaces sal_ref, so the summary and the UNESCO viscosity below both
      // use the salinity that matches the given density.
      s.sal_ref = r.root;
      break;
    }
    case property_eckart:
      s.rhow = density_eckart(s.temp_ref, s.sal_ref);
      break;
    case property_unesco:
      s.rhow = density_unesco(s.temp_ref, s.sal_ref);
      break;
    case property_unesco_variant:
      s.rhow = density_unesco_b(s.temp_ref, s.sal_ref);
      break;
    // Any other density method keeps rhow as the card gave it.
    default:
      break;
  }
  // Other viscosity methods leave visck as given. The UNESCO branch turns dynamic viscosity into
  // kinematic viscosity by dividing by the density set above.
  if (s.viscosity_method == property_eckart) {
    s.visck = visc_kinematic_temp(s.temp_ref);
  } else if (s.viscosity_method == property_unesco) {
    s.visck = visc_dynamic_temp_sal(s.temp_ref, s.sal_ref) / s.rhow;
  }
}

// The ramp lasts at least one step, and the cosine ramp is used only when it spans more than one
// whole step. For example, dt 600 s with a 0.25 h ramp gives 900/600 = 1.5, truncated to 1 step,
// so the ramp stays at 1.0.
void ramp_and_clock(RunClock& clk) {
  clk.ramp = 1.0;
  if (clk.ramp_duration <= clk.dt / 3600.0) clk.ramp_duration = clk.dt / 3600.0;
  const long long ramp_steps = static_cast<long long>(clk.ramp_duration * 3600.0 / clk.dt);
  if (ramp_steps > 1) clk.ramp = ramp_cosine(clk.timehrs, clk.ramp_duration);

  // The clock starts at sal_time_ref, held in seconds, in hours and in the double-precision copy,
  // and the step and reduction counters start at zero.
  clk.time_sec = clk.sal_time_ref;
  clk.timehrs = clk.sal_time_ref / 3600.0;
  clk.time_sec_d = clk.sal_time_ref;
  clk.dt_reductions = 0;
  clk.nstep = 0;
  clk.older_level = false;
  clk.dt_recalc_count = 0;
}

// Every cell up to ncellsD gets the constant fc0. With the beta-plane, fc varies linearly about
// the mean y of the computational cells. For example, with fc0 1e-4, beta 2e-11 and a cell 10 km
// north of the mean, fc is 1.0002e-4.
void coriolis(HydroSettings& s, FlowState& f, const GridGeometry& g, double latitude) {
  s.fc0 = coriolis_param(latitude);
  f.fc.resize(g.ncellsD, s.fc0);
  if (s.coriolis_approx != coriolis_beta_plane) return;
  s.fc_beta = kTwoOmega * std::cos(kDegToRad * latitude) / kEarthRadius;
  // Global coordinates where the grid has them (Cartesian and telescoping), else the mesh's own.
  const Array1<double>& y = g.ncells_simple > 0 ? g.yglobal : g.y;
  double ymean = 0.0;
  // The mean is taken over the ncells computational cells only, but the loop below also reaches up
  // to ncellsD, so y must hold ncellsD entries.
  for (int i = 1; i <= g.ncells; ++i) ymean += y(i);
  ymean /= g.ncells;
  for (int i = 1; i <= g.ncellsD; ++i) f.fc(i) = s.fc0 + s.fc_beta * (y(i) - ymean);
}

void setting_corrections(HydroSettings& s, const GridGeometry& g) {
  // Models above parabolic need a horizontal eddy coefficient, so a near-zero one drops the model
  // back to parabolic.
  if (s.turb_model > turb_parabolic && s.eddy_coef_horiz < 1e-6) s.turb_model = turb_parabolic;
  if (s.eddy_visc_const < 1e-6 && s.turb_model == turb_constant &&
      (s.advection_scheme == adv_hybrid || s.advection_scheme == adv_powerlaw ||
       s.advection_scheme == adv_exponential)) {
    s.advection_scheme = adv_upwind;
  }
  // The solver code itself is settled by the solver set-up, which runs first.
  if (g.ncells_joint == 0 && g.nfaces == 0) s.skewness_correction = false;
}

// A nonzero hydro_max_iter_in from the card is kept. Zero means the count comes from the solver
// type and grid size, and that count is written back to hydro_max_iter_in.
void iteration_counts(HydroSettings& s, SolverSettings& ss, const GridGeometry& g) {
  solver_fill_counts(ss);
  if (s.hydro_max_iter_in == 0) s.hydro_max_iter = hydro_outer_iterations(ss.solver_type, g.ncells);
  s.hydro_max_iter_in = s.hydro_max_iter;
}

}  // namespace

int hydro_outer_iterations(int solver_type, int ncells) {
  const bool point_solver =
      solver_type == solver_gauss_seidel || solver_type == solver_gauss_seidel_sor;
  // Integer division: 60000 cells gives 12 + 30 = 42 with a Gauss-Seidel solver and 6 + 20 = 26
  // with any other.
  return point_solver ? ncells / 5000 + 30 : ncells / 10000 + 20;
}

void hydro_init(HydroSettings& s, FlowState& f, RunClock& clk, SolverSettings& ss, GridSettings& gs,
                const GridGeometry& g, const FlowLinks& links, Diag& d) {
  // Without a time step the ramp, the clock and every equation would divide by zero.
  if (!(clk.dt >= 1e-6)) {
    diag_error(d, {"Invalid time step: ", fmt::format("{}", clk.dt),
                   "  Give the time step in seconds on the card HYDRO_TIMESTEP"});
  }
  // The run must end: a step longer than the run, or more steps than the step counter holds
  // (a tiny step or a huge duration), is refused before anything is set up.
  if (clk.end_time_sec > 0.0 && clk.dt > clk.end_time_sec) {
    diag_error(d, {"Invalid time step: " + fmt::format("{}", clk.dt) + " s",
                   "  HYDRO_TIMESTEP is longer than the run (SIMULATION_DURATION " +
                       fmt::format("{}", clk.simulation_duration) + " hrs)"});
  }
  // The negated test also catches NaN and infinity, such as 0/0 when the step and the end time are
  // both zero. For example, 720 h at 0.001 s gives 2.592e9 steps, which is above 2147483647.
  if (!(clk.end_time_sec / clk.dt <= std::numeric_limits<int>::max())) {
    diag_error(
        d, {"Too many time steps in the run: " + fmt::format("{:.6g}", clk.end_time_sec / clk.dt),
            "  SIMULATION_DURATION " + fmt::format("{}", clk.simulation_duration) +
                " hrs with HYDRO_TIMESTEP " + fmt::format("{}", clk.dt) + " s",
            fmt::format("  At most {} steps can be counted", std::numeric_limits<int>::max())});
  }
  // gravinv is also what the summary uses to turn wse_max into metres.
  s.gravinv = 1.0 / s.grav;
  s.sqrt_grav = std::sqrt(s.grav);
  water_properties(s);
  ramp_and_clock(clk);

  // Two levels are used only when the weighting factor exceeds 1e-4 and the solution scheme is 0.
  // The summary prints any value other than 1 as THREE-LEVEL.
  clk.time_levels = three_levels_possible(s) && s.solution_scheme == 0 ? 2 : 1;
  clk.print_interval_steps = 20;

  hydro_alloc(f, s, g);
  // Any face forces narrow channels on. Without narrow channels, drying depth 0.05 gives one-cell
  // and two-cell depths of 0.25 and 0.10.
  if (g.nfaces >= 1) s.narrow_channels = true;
  if (!s.narrow_channels) {
    s.drying_depth_one_cell = 5.0 * s.drying_depth;
    s.drying_depth_two_cell = 2.0 * s.drying_depth;
  }
  s.hmin = s.drying_depth;
  flow_wetdry(f, s, g, links);

  // The previous levels start from the state left by flow_wetdry, so the first step sees no change
  // in time.
  f.u1 = f.u;
  f.v1 = f.v;
  f.p1 = f.p;
  f.h1 = f.h;
  if (three_levels_possible(s)) {
    f.u2 = f.u1;
    f.v2 = f.v1;
    f.p2 = f.p1;
    f.h2 = f.h1;
    // For a weighting factor of 0.5 this gives c = 0.25, a = 1.25 and b = 1.5.
    s.flow_coef_c = 0.5 * s.implicit_weighting_factor;
    s.flow_coef_a = 1.0 + s.flow_coef_c;
    s.flow_coef_b = 1.0 + s.implicit_weighting_factor;
  }

  // The mean latitude is taken only when lat covers all computational cells. Otherwise the
  // setting's latitude_average is used as it stands, for both Coriolis and the summary.
  if (g.ncells > 0 && g.lat.size() >= g.ncells) {
    double sum = 0.0;
    for (int i = 1; i <= g.ncells; ++i) sum += g.lat(i);
    gs.latitude_average = sum / g.ncells;
  }
  coriolis(s, f, g, gs.latitude_average);

  // The coefficient is grid_aux_a times eddy_coef_horiz squared, and is squared again for
  // hmix_coef_sq.
  s.hmix_coef = g.grid_aux_a * s.eddy_coef_horiz * s.eddy_coef_horiz;
  s.hmix_coef_sq = s.hmix_coef * s.hmix_coef;
  setting_corrections(s, g);
  iteration_counts(s, ss, g);
  s.res_ref.fill(1.0e10);

  omp_set_num_threads(s.num_threads);
}

void hydro_alloc(FlowState& f, const HydroSettings& s, const GridGeometry& g) {
  const int n = g.ncellsD;
  // All cells start wet (1) and without a wall (0).
  f.iwet.resize(n, 1);
  f.iwet1.resize(n, 1);
  f.iwall.resize(n, 0);
  for (auto* a : run_face_arrays(f)) a->resize(g.nmaxfaces, n);
  for (auto* a : run_cell_arrays(f)) a->resize(n);
  f.us.resize(n);
  f.vs.resize(n);
  if (s.water_balance) f.hinit.resize(n);
  if (three_levels_possible(s)) {
    for (auto* a : {&f.u2, &f.v2, &f.p2}) a->resize(n);
    // h2 is copied from h, which the cell-array loop above has already sized, so the two match in
    // length.
    f.h2 = f.h;
  }
  // Mixing-length runs start every wall distance at 1.0e8.
  if (s.turb_model == turb_mixing_length) f.dwall.resize(n, 1.0e8);
}

void hydro_dealloc(FlowState& f) {
  for (auto* a : {&f.iwet, &f.iwet1, &f.iwall}) a->clear();
  for (auto* a : run_face_arrays(f)) a->clear();
  for (auto* a : run_cell_arrays(f)) a->clear();
  // The third-level arrays and dwall are cleared whether or not hydro_alloc made them.
  for (auto* a : {&f.u2, &f.v2, &f.p2, &f.h2, &f.dwall}) a->clear();
}

}  // namespace kav
