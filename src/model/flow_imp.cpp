// The hydrodynamic time step: preparation, the outer pressure-correction iteration with its
// screen and diagnostic-file lines, the handling of a diverged step, and the work after the
// iteration.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/fortran_format.h"
#include "flow/flow_step.h"
#include "flow/schemes/deferred_correction.h"
#include "model/flow_model.h"
#include "model/solver_dump.h"
#include "numerics/loop_threads.h"
#include "numerics/thread_share.h"

namespace kav {

namespace {

constexpr const char* kIterHeader = " Flow: iter    p_res          U_res          V_res";

}  // namespace

void flow_debug_output(const FlowModel& m, Diag& d) {
  DebugFields x{m.grid, m.flow, m.hydro.gravinv, m.clock.timehrs, d.debug_mode};
  const MetSettings& met = m.met;
  x.wind_curve = met.wind_curve_on;
  x.wind_cells = met.wind_file_on || met.met_station_on;
  x.tauwindx_const = met.tauwindx_const;
  x.tauwindy_const = met.tauwindy_const;
  x.tauwindx = &met.tauwindx;
  x.tauwindy = &met.tauwindy;
  // Steered waves and wave datasets; constant waves are the cards' and need no record.
  if (m.waves.on && !m.wave.const_waves) x.waves = &m.waves;
  DebugFields::Sediment sed;
  std::deque<Array1<double>> work;
  if (m.sed.calc_sediment_transport) {
    sed_debug_fields(m, sed, work);
    x.sed = &sed;
  }
  debug_output(m.output, x, d);
}

namespace {

// The last state is kept for the user before the run stops.
[[noreturn]] void divergent(const FlowModel& m, Diag& d) {
  flow_debug_output(m, d);
  diag_error(d, {"Model is divergent", "  Please check model setup and restart run"});
}

// The work arrays of the step, made once for the grid.
void step_arrays(FlowStepState& st, const GridGeometry& g) {
  if (st.fric_aux_b.size() != g.ncellsD) st.fric_aux_b.resize(g.ncellsD);
  if (st.skewcor.dim1() != g.nmaxfaces || st.skewcor.dim2() != g.ncellsD)
    st.skewcor.resize(g.nmaxfaces, g.ncellsD);
}

EddyInputs eddy_inputs(const FricState& fr, const WaveFields& w) {
  EddyInputs in;
  in.cfrict = &fr.cfrict;
  in.ustar = &fr.fric_aux_c;
  if (w.on) {
    in.waves = true;
    in.whgt = &w.Whgt;
    in.worb = &w.Worb;
    in.wdiss = &w.wdiss;
  }
  return in;
}

// The bottom friction of the state as it stands, under waves and current when the flow grid
// carries waves. The wave-current models take the wave direction in radians in the grid frame,
// the angle of the unit vector, whatever frame the wave fields keep their direction in.
// The wave fields the bed stress models read; the direction as the last friction evaluation took
// it from the wave unit vector.
FricInputs wave_fric_inputs(const FlowModel& m) {
  FricInputs in;
  const WaveFields& w = m.waves;
  if (w.on) {
    in.waves = true;
    in.worb = &w.Worb;
    in.worbrep = &w.Worbrep;
    in.wper = &w.Wper;
    in.wang = &m.step.wave_dir_grid;
  }
  return in;
}

void friction_eval(FlowModel& m) {
  if (m.friction.cfrict.empty()) return;  // no friction set up
  const WaveFields& w = m.waves;
  if (w.on) {
    Array1<double>& dir = m.step.wave_dir_grid;
    if (dir.size() != w.wunitx.size()) dir.resize(w.wunitx.size());
    for (int i = 1; i <= dir.size(); ++i) dir(i) = std::atan2(w.wunity(i), w.wunitx(i));
  }
  FricInputs in = wave_fric_inputs(m);
  // The bed-slope factor acts while the bed moves.
  in.morph_during_ramp_calc = m.sed.calc_sediment_transport && m.sed.morph_during_ramp_calc;
  fric_eval(m.friction, m.fric, m.hydro, m.flow, m.grid, in);
}

void grad_interp(FlowModel& m) {
  flow_grad_interp(m.flow, m.grid, m.c2f, m.der_coef_b, m.der.limiter, m.hydro.skewness_correction,
                   m.hydro.gravinv, m.hydro.hmin, &m.links);
}

BoundTermInputs term_inputs(const FlowModel& m) {
  BoundTermInputs in;
  in.grav = m.hydro.grav;
  in.gravinv = m.hydro.gravinv;
  in.hmin = m.hydro.hmin;
  in.flow_iter = m.flow_iter;
  in.mesh = m.grid.grid_type == 2;
  in.wall = WallFriction{m.fric.use_wall_friction, m.fric.wall_friction_factor};
  in.norm_rough = &m.friction.norm_rough;
  in.cfrict = &m.friction.cfrict;
  if (m.forcing.momentum) {
    in.force_x = &m.forcing.mom_x;
    in.force_y = &m.forcing.mom_y;
  }
  if (m.forcing.pressure) {
    in.pres_x = &m.forcing.pres_x;
    in.pres_y = &m.forcing.pres_y;
    in.depth = &m.flow.h;
  }
  in.der_coef_b = &m.der_coef_b;
  in.fric = &m.fric;
  in.wavecur = &m.friction.wavecur;
  in.waves = wave_fric_inputs(m);
  // The forcing rows along the water-level strings that the momentum sources leave out.
  if (m.met.wind_relative_velocity && met_wind_on(m.met)) in.wind_drag = &m.met.met_cell_aux;
  in.u = &m.flow.u;
  in.v = &m.flow.v;
  if (m.hydro.wave_transport_velocity) in.fric_area = &m.step.fric_aux_b;
  in.us = &m.flow.us;
  in.vs = &m.flow.vs;
  in.areap = &m.grid.areap;
  in.streaming = m.fric.flow_bbl_streaming;
  in.rhow = m.hydro.rhow;
  in.wlen = &m.waves.Wlen;
  in.wunitx = &m.waves.wunitx;
  in.wunity = &m.waves.wunity;
  in.q3d = m.q3d.q3d_mode && m.q3d.quasi3d_to_flow;
  in.ramp = m.clock.ramp;
  in.q3d_a = &m.q3d_terms.bnd_a;
  in.q3d_b = &m.q3d_terms.bnd_b;
  in.q3d_c = &m.q3d_terms.bnd_c;
  return in;
}

// The flux strings' shares of their flux and the face fluxes of the flux and cross-shore
// strings, which the step keeps among its given fluxes; the structures' discharges from the
// levels as they stand. A string that cannot carry its flux (its cells dry) is reported once in
// the step, so the user sees the flux that did not enter; the end of the run counts the repeats.
void boundary_fluxes(FlowModel& m, Diag& d) {
  bound_flux_distrib(m.bound, m.flow, m.grid, m.friction.coefman, &d);
  bound_flux_faces(m.bound, m.flow, m.grid, m.forcing.face_flux);
  if (m.structs.on()) struct_flux(m.structs, m.flow, m.grid, struct_inputs(m));
}

std::string iter_line(const FlowModel& m, int iter) {
  const auto& r = m.solvers.residual;
  return flow_iter_line(iter, r[eq_pressure - 1], r[eq_u - 1], r[eq_v - 1]);
}

// Adds the wall-clock time since start to sum and restarts the clock there.
void lap(double& sum, std::chrono::steady_clock::time_point& start) {
  const auto now = std::chrono::steady_clock::now();
  sum += std::chrono::duration<double>(now - start).count();
  start = now;
}

bool solve_eq(FlowModel& m, Diag& d, Array1<double>& su, const Array1<double>& sp,
              Array1<double>& rs, Array1<double>& phi, int ieq) {
  const GridGeometry& g = m.grid;
  const SolverMesh mesh{g.grid_type, g.ncells, g.ncellsD, g.nmaxfaces, &g.ncface, &g.cell2cell};
  auto start = std::chrono::steady_clock::now();
  solve(m.solvers, mesh, m.flow.iwet, m.flow.acoef, su, sp, rs, phi, ieq, d);
  lap(m.step.solve_seconds, start);
  const SolverOutcome& o = m.solvers.outcome[static_cast<size_t>(ieq - 1)];
  // Debug mode dumps the cell whose solution is not a number.
  if (d.debug_mode && o.stop == SolverStop::not_a_number)
    diag_solver_failure(m, d, o.bad_cell, ieq);
  return m.solvers.solver_status != status_diverged;
}

// The two momentum equations, U then V (side by side where the solvers can).
bool solve_uv(FlowModel& m, Diag& d) {
  const GridGeometry& g = m.grid;
  FlowState& f = m.flow;
  const SolverMesh mesh{g.grid_type, g.ncells, g.ncellsD, g.nmaxfaces, &g.ncface, &g.cell2cell};
  auto start = std::chrono::steady_clock::now();
  solve_pair(m.solvers, mesh, f.iwet, f.acoef, {&f.su, &f.spu, &f.rsu, &f.u, eq_u},
             {&f.sv, &f.spv, &f.rsv, &f.v, eq_v}, d);
  lap(m.step.solve_seconds, start);
  // Debug mode dumps the cell whose solution is not a number (the pair stops at the first).
  for (int ieq : {eq_u, eq_v}) {
    const SolverOutcome& o = m.solvers.outcome[static_cast<size_t>(ieq - 1)];
    if (d.debug_mode && o.stop == SolverStop::not_a_number) {
      diag_solver_failure(m, d, o.bad_cell, ieq);
      break;
    }
  }
  return m.solvers.solver_status != status_diverged;
}

// The pressure-correction solve. With cross-shore strings whose faces water leaves, the
// strings' held levels follow their first cells' new levels: the equation is solved once more
// per such string for its response to a unit rise of the string's levels, and the rises that
// make each string's levels follow its first cell are added (bound_cs_follow_first_cell). The
// residual, outcome and status the convergence test reads stay those of the assembled
// equation's solve.
bool solve_pressure(FlowModel& m, Diag& d) {
  FlowState& f = m.flow;
  if (!solve_eq(m, d, f.su, f.sp, f.rsp, f.pp, eq_pressure)) return false;
  if (m.bound.cs_str.empty()) return true;
  const int n = m.grid.ncellsD;
  std::vector<int> strings;
  std::vector<Array1<double>> response;
  Array1<double> su(n, 0.0), rs(n, 0.0);
  const auto residual = m.solvers.residual;
  const auto outcome = m.solvers.outcome;
  const int status = m.solvers.solver_status;
  for (size_t s = 0; s < m.bound.cs_str.size(); ++s) {
    if (!bound_cs_unit_sources(m.bound.cs_str[s], su)) continue;
    Array1<double> r(n, 0.0);
    if (!solve_eq(m, d, su, f.sp, rs, r, eq_pressure)) return false;
    strings.push_back(static_cast<int>(s));
    response.push_back(std::move(r));
  }
  m.solvers.residual = residual;
  m.solvers.outcome = outcome;
  m.solvers.solver_status = status;
  bound_cs_follow_first_cell(m.bound, f, m.grid, strings, response);
  return true;
}

// Debug mode: how many faces of each cross-shore string would change their condition in this
// outer iteration if the flux signs of the iteration decided it (the faces keep the condition of
// the step's first iteration).
void cs_flip_line(const FlowModel& m, Diag& d, int iter) {
  std::string l = " Cross-shore faces changing direction, iteration " + std::to_string(iter) + ":";
  for (const CsStr& c : m.bound.cs_str) l += " " + std::to_string(c.csflips);
  diag_print(d, {l});
}

// One attempt at the step. False when it diverged with the variable time step on: the caller
// then shortens the step and tries again.
bool flow_imp_attempt(FlowModel& m, Diag& d) {
  FlowState& f = m.flow;
  const GridGeometry& g = m.grid;
  HydroSettings& s = m.hydro;
  RunClock& clk = m.clock;
  FlowStepState& st = m.step;
  const FlowForcing& fo = m.forcing;
  step_arrays(st, g);

  flow_wetdry(f, s, g, m.links, true, clk.dt);
  der_coef_update(m.der, g, m.c2f, f.iwet, f.iwet1, m.der_coef_b, d);
  if (m.waves.datasets || m.waves.steered)
    wave_wetdry(m.waves, f, g.ncells, wave_wetdry_settings(m), d);
  // A message, not a laid-out record: its one-blank first line reaches the file empty.
  diag_print(d, {" ", flow_step_line(clk.nstep, clk.dt, clk.time_sec), kIterHeader});
  const TimeScheme ts = flow_time_scheme(clk, s);
  flow_pass_on_trends(f, g, ts, s.grav);
  flow_srcsnk_static(f, g, ts, s.grav, s.hmin);
  if (s.advection_scheme != adv_none) {
    flow_wetting_momentum(f, g, ts, s.hmin);
  } else {
    flow_wetting_current(f, g);
  }

  const ConvFn weight = conv_momentum(s.advection_scheme);
  // With the advection of momentum, a thin layer on the slope of a triangle mesh drains into
  // water standing far below it by its own depth, not by the step of the bed (with every drying
  // threshold at 0.01 m the bowl stopped as "Model is divergent" at its fifth step). Without
  // advection the run completes without it, and with it the largest current of the bowl at
  // 0.01 m rose from 1.79 to 1.86 times the amplitude.
  const PressureEquation pe{m.solvers.settings.relax[eq_u - 1], s.skewness_correction,
                            s.advection_scheme != adv_none ? s.gravinv : 0.0,
                            flow_correction_storage(f, g, ts)};
  const PressureUpdate pu{m.solvers.settings.relax[7], s.pres_corr_fac, s.gravinv, s.hmin,
                          s.skewness_correction};
  // The phase clock: each lap goes to the phase that just ended (the solves time themselves).
  auto clock = std::chrono::steady_clock::now();
  auto flux_gradients = [&](FlowState& fs) {
    lap(st.assembly_seconds, clock);
    der_gradvec_eval(m.grid, m.der_coef_b, m.der.limiter, fs.uhat, fs.vhat, fs.duhatx, fs.duhaty,
                     fs.dvhatx, fs.dvhaty);
    der_grad_eval(m.grid, m.der_coef_b, m.der.limiter, fs.dap, fs.ddapx, fs.ddapy);
    lap(st.gradient_seconds, clock);
  };
  const bool debug = d.debug_mode;
  const int maxit = s.hydro_max_iter;
  const int every = s.iter_print_interval;

  // A failed solve: recompute with the variable time step, else stop after the line and the
  // statistics.
  auto solve_failed = [&](int iter) -> bool {
    if (s.variable_timestep) return false;
    if (iter % every != 0) diag_print(d, {iter_line(m, iter)});
    st.stats = flow_step_stat(f, s, clk.dt, g, d, true);
    divergent(m, d);
  };

  for (m.flow_iter = 1; m.flow_iter <= maxit; ++m.flow_iter) {
    const int it = m.flow_iter;
    boundary_fluxes(m, d);
    // The Lagrangian frame's drag follows the current of the iteration.
    if (m.met.wind_relative_velocity && met_wind_on(m.met))
      wind_lagrangian_update(m.met, f.u, f.v, &f.us, &f.vs, g.ncells, clk.ramp, m.forcing);
    clock = std::chrono::steady_clock::now();
    coeffsourcesink_uv(f, g, weight, m.friction, fo, st.fric_aux_b);
    if (s.advection_scheme != adv_none) {
      flow_draining_momentum(f, g, ts, s.hmin);
    } else {
      flow_wetting_storage(f, g, ts);
      flow_front_gradient(f, g, ts);
    }
    defcor_momentum(f, g, m.c2f, s.advection_scheme);
    bound_uv(m.bound, f, g, term_inputs(m));
    if (m.structs.on()) struct_bound_uv(m.structs, f, g, struct_inputs(m));
    lap(st.assembly_seconds, clock);
    if (debug && flow_uv_check(m, d) == status_diverged) flow_debug_output(m, d);
    if (!solve_uv(m, d)) return solve_failed(it);
    // The cross-shore faces start the correction from the fluxes of this iteration's momentum.
    if (!m.bound.cs_str.empty()) {
      bound_cs_outflow_ghosts(m.bound, f, g, s.hmin);
      bound_flux_faces(m.bound, f, g, m.forcing.face_flux, true);
    }

    clock = std::chrono::steady_clock::now();
    coefsourcesink_pp(f, g, m.c2f, ts, pe, fo, flux_gradients, st.skewcor);
    bound_pp(m.bound, f, g, term_inputs(m));
    if (m.structs.on()) struct_bound_pp(m.structs, f, g, struct_inputs(m));
    lap(st.assembly_seconds, clock);
    if (debug && !m.bound.cs_str.empty()) cs_flip_line(m, d, it);
    if (debug && equation_nan_scan(m, d, eq_pressure) == status_diverged) flow_debug_output(m, d);
    if (!solve_pressure(m, d)) return solve_failed(it);
    if (m.structs.on()) struct_after_pressure(m.structs, f);
    if (!m.bound.cs_str.empty()) {
      bound_cs_correct_fluxes(m.bound, f, g);
      bound_wse_correct_fluxes(m.bound, f, g);
      bound_cs_held_faces(m.bound, m.links);
    }
    clock = std::chrono::steady_clock::now();
    pvfc(f, g, m.der_coef_b, m.der.limiter, m.links, pu);
    const bool settle = g.nfaces > 0 && s.advection_scheme == adv_none && it > 1;
    if (settle) st.hk_before = f.hk;
    grad_interp(m);
    if (settle) flow_settle_draining_faces(f, g, st.hk_before, s.gravinv);
    lap(st.gradient_seconds, clock);
    boundary_fluxes(m, d);
    flow_given_fluxes(f, g, fo);
    flow_friction_eddyvis(m);
    if (debug) st.stats = flow_step_stat(f, s, clk.dt, g, d, false);

    if (it == 2) diag_screen(d, iter_line(m, 1));
    const bool shown = it % every == 0;
    if (shown) diag_screen(d, iter_line(m, it));
    const int status = flow_conv_test(st.conv, s, it, m.solvers.residual, st.stats, debug, d);
    m.solvers.solver_status = status;
    if (status == status_converged) {
      if (!shown && !debug) diag_screen(d, iter_line(m, it));
      diag_file_only(d, iter_line(m, it));
      break;
    }
    if (status == status_diverged) {
      if (!shown) diag_screen(d, iter_line(m, it));
      diag_file_only(d, iter_line(m, it));
      st.stats = flow_step_stat(f, s, clk.dt, g, d, true);
      if (s.variable_timestep) {
        // The state that diverged is kept for the user before the step starts again.
        flow_debug_output(m, d);
        return false;
      }
      divergent(m, d);
    }
    if (it == maxit) {
      if (!shown) diag_screen(d, iter_line(m, it));
      diag_file_only(d, iter_line(m, it));
    }
  }

  // The face levels and depths follow the levels that a cut-back changed, as a run continued from
  // this state computes them.
  if (flow_keep_water(f, g, ts, s.grav, s.hmin, fo) > 0) grad_interp(m);
  flow_precip_evap(f, g, st.precip, clk.ramp, clk.dt, s.grav, s.hmin);
  velface_eta(f, g, m.links, s.gravinv, s.hmin, m.bound.flux_warned, d);
  if (m.structs.on()) struct_velface(m.structs, f, g);
  friction_eval(m);
  if (m.structs.on()) struct_update(m.structs, f, g, clk.time_sec, d);
  st.stats = flow_step_stat(f, s, clk.dt, g, d, true);
  if (s.water_balance) {
    flow_water_balance(st.wb, f, g, m.links, ts, clk.ramp, st.precip, fo, {s.gravinv, s.hmin}, d);
  }
  return true;
}

// The least cells of a step that tries its team against one thread. Below 2 times
// loop_min_per_thread cells no loop of the step shares its items (loop_threads), nor do the
// solvers' pipelines (25,000 rows a thread): a team of any size could only run the two momentum
// solves side by side, while each of the trial's calls on the team costs its wake-ups. The step
// of a 100 by 100 basin (10,000 cells) took 68 to 91 ms on two threads against 64 to 70 ms on
// one (two processors of a shared 8-core virtual machine), and the trial of every example case
// (18 to 584 cells) found its team slower. Below it the step runs on one thread, unless the
// environment fixes the team (OMP_DYNAMIC=false).
constexpr int step_team_min_cells = 2 * loop_min_per_thread;

// Opens the trials of the pipelines and of the momentum pair again (team_trial.h), with the
// step's: each then weighs its team within steps on the team as they now run.
void reopen_solver_trials(Solvers& s) {
  trial_reopen(s.ilu.pipeline.trial);
  trial_reopen(s.ilu.pipeline.factor_trial);
  trial_reopen(s.pair_trial);
  if (s.twin) {
    trial_reopen(s.twin->ilu.pipeline.trial);
    trial_reopen(s.twin->ilu.pipeline.factor_trial);
  }
}

}  // namespace

void flow_friction_eddyvis(FlowModel& m) {
  friction_eval(m);
  flow_eddyvis_cells(m.flow, m.hydro, m.grid, eddy_inputs(m.friction, m.waves));
  bound_copy_ghost(m.bound, m.grid, m.flow.vis);
  flow_eddyvis_adjust(m.flow, m.hydro, m.grid, m.c2f, m.links);
}

WaveWetDrySettings wave_wetdry_settings(const FlowModel& m) {
  WaveWetDrySettings s;
  s.grav = m.hydro.grav;
  s.rhow = m.hydro.rhow;
  s.transport_velocity = m.hydro.wave_transport_velocity;
  s.roller_flux = m.rol.roller && m.hydro.roller_flux_velocity;
  // Land that a tide or a surge floods hands its water to the wave model only once marked.
  s.record_wet = m.waves.steered;
  return s;
}

std::string flow_step_line(int nstep, double dt, double time_sec) {
  return "ntime=" + fort_i(nstep, 8) + ",  dt=" + fort_f(dt, 8, 3) +
         ", time=" + fort_1pe(time_sec, 12, 5);
}

std::string flow_iter_line(int iter, double p_res, double u_res, double v_res) {
  return " " + fort_i(iter, 8) + "   " + fort_1pe(p_res, 12, 4) + "   " + fort_1pe(u_res, 12, 4) +
         "   " + fort_1pe(v_res, 12, 4);
}

void flow_imp(FlowModel& m, Diag& d) {
  // The run's first steps start from rest and, under a ramp, from weak forcing: the step that
  // ends a ramp of more than one step tries the team again, with the factorisation's and the
  // substitutions' pipelines and the momentum pair's share of the team, on steps like the rest of
  // the run's.
  const RunClock& c = m.clock;
  m.bound.flux_warned.new_step();
  if (c.ramp_duration * 3600.0 > c.dt && c.timehrs >= c.ramp_duration &&
      c.timehrs - c.dt / 3600.0 < c.ramp_duration) {
    trial_reopen(m.step.team);
    reopen_solver_trials(m.solvers);
  }
  // The cores that other work leaves this step (the step's transport solves included), at most
  // the part of them that the run's first steps found faster than one thread, or one thread
  // where none was (team_trial.h). The step's work is
  // its cells times its outer iterations. A grid below step_team_min_cells runs on one thread
  // without a trial, unless the environment fixes the team.
  const int asked = m.grid.ncells >= step_team_min_cells || team_fixed() ? m.hydro.num_threads : 1;
  // The step's trial made again once the machine's load may have changed (team_trial.h) takes
  // the pipelines' and the pair's with it.
  int rounds = m.step.team.rounds;
  auto follow = [&] {
    if (m.step.team.rounds != rounds) reopen_solver_trials(m.solvers);
    rounds = m.step.team.rounds;
  };
  omp_set_num_threads(trial_begin(m.step.team, step_threads(m.step.threads, asked)));
  follow();
  while (!flow_imp_attempt(m, d)) flow_recalculate(m, d);
  trial_end(m.step.team, static_cast<double>(m.grid.ncells) * std::max(m.flow_iter, 1));
  follow();
}

void flow_recalculate(FlowModel& m, Diag& d) {
  RunClock& c = m.clock;
  const double old_dt = c.dt_d;
  c.dt_reductions += 1;
  c.time_levels = 1;
  c.dt_recalc_count = 1;
  c.dt_d = c.dt_base / static_cast<double>(1LL << c.dt_reductions);
  c.time_sec_d = std::max(c.sal_time_ref, c.time_sec_d - old_dt) + c.dt_d;
  c.time_sec = c.time_sec_d;
  c.timehrs = c.time_sec / 3600.0;
  c.ramp = ramp_cosine(c.timehrs, c.ramp_duration);
  c.dt = c.dt_d;
  if (c.dt_base / 256.0 >= c.dt) divergent(m, d);
  diag_screen(d, "");
  diag_screen(d, list_record("Time Step Reduced. Recalculating ..."));

  FlowState& f = m.flow;
  const GridGeometry& g = m.grid;
  const int ncellsD = g.ncellsD;
  const int nmf = g.nmaxfaces;
  team_region(loop_threads(ncellsD), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncellsD; ++i) {
      f.u(i) = f.u1(i);
      f.v(i) = f.v1(i);
      f.p(i) = f.p1(i);
      f.h(i) = f.h1(i);
      f.pp(i) = f.dppx(i) = f.dppy(i) = 0.0;
      f.iwet(i) = f.iwet1(i);
      for (int k = 1; k <= nmf; ++k) f.flux(k, i) = f.flux1(k, i);
    }
  });
  if (m.sed.calc_sediment_transport) sed_restore(m);
  if (m.sal.calc_salinity) {
    SalState& st = m.sal_state;
    team_region(loop_threads(st.sal.size()), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= st.sal.size(); ++i) st.sal(i) = st.sal1(i);
    });
  }

  // The step starts again at its new time: so does all its forcing, as a fresh step's would
  // (boundaries and the flux strings' fluxes, wind, pressure and stations, the waves between
  // their levels, the structures' gates).
  flow_forcing_eval(m, d);
  flow_wetdry(f, m.hydro, g, m.links, true, m.clock.dt);
  bound_flux_faces(m.bound, f, g, m.forcing.face_flux);
  flow_given_fluxes(f, g, m.forcing);
  grad_interp(m);
  flow_friction_eddyvis(m);
}

}  // namespace kav
