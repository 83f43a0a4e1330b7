// Sediment transport in the flow model: the step after the flow step, iterating the total-load
// equations of the size classes with the bed change until both converge, then the new bed and
// depths; the sediment's share of the end-of-step update and of a recomputed step.
#include "model/flow_sediment.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "flow/schemes/deferred_correction.h"
#include "model/flow_model.h"
#include "model/solver_dump.h"
#include "numerics/loop_threads.h"
#include "sediment/sed_coef.h"
#include "sediment/sed_morph.h"
#include "sediment/sed_step.h"

namespace kav {

namespace {

SedFlowInputs flow_inputs(const FlowModel& m) {
  const FricState& fr = m.friction;
  return {m.flow.h,  m.flow.uv,  m.flow.u, m.flow.v,      m.flow.iwet, fr.tau_bed_mean,
          fr.cfrict, fr.coefman, fr.uelwc, fr.fric_aux_c, m.hydro};
}

// The wave direction in radians in the grid frame, as the friction takes it.
const Array1<double>& wave_direction(const FlowModel& m) {
  // Uses the grid-frame direction that the step keeps when it has one entry per entry of Wang.
  // Otherwise it falls back to Wang as it stands. For example, while wave_dir_grid is still empty
  // and Wang holds ncells values, Wang is used.
  return m.step.wave_dir_grid.size() == m.waves.Wang.size() ? m.step.wave_dir_grid : m.waves.Wang;
}

int cell_id(const GridGeometry& g, int i) {
  return grid_cell_id(g, i);
}

// Marked noreturn: the diag_error at the end is what ends the run, so nothing may follow a call. A
// cell of 0 names no cell, which leaves out both the solver dump and the "Cell" line. That is the
// case for a NaN found by the scan before the solve.
[[noreturn]] void sed_failed(FlowModel& m, Diag& d, int cell, int k, int iter,
                             const std::string& what) {
  if (cell > 0) diag_solver_failure(m, d, cell, eq_sediment);
  flow_debug_output(m, d);
  Lines l = {"Sediment transport diverged: " + what,
             "  Size class " + std::to_string(k) + ", sediment iteration " + std::to_string(iter) +
                 " at " + trim(fort_f(m.clock.timehrs, 15, 4)) + " hours"};
  if (cell > 0) l.push_back("  Cell " + std::to_string(cell_id(m.grid, cell)));
  l.push_back("  Please check model setup and restart run");
  diag_error(d, l);
}

// Copies rows 1..n of column k of a into out, so out must already hold at least n entries.
void copy_column(const Array2<double>& a, int k, int n, Array1<double>& out) {
  for (int i = 1; i <= n; ++i) out(i) = a(i, k);
}

}  // namespace

// Adds the open-face terms of class k, then the structures' terms, to the same assembled su, sp
// and acoef. It must therefore run after the interior assembly and deferred correction, and before
// the NaN scan and the solve.
void sed_bound_terms(FlowModel& m, int k, std::span<const SedOpenFace> faces,
                     const SedEquationInputs& eq) {
  SedState& st = m.sed_state;
  FlowState& f = m.flow;
  sed_bound_faces(st, eq, k, faces, f.acoef, f.su, f.sp);
  if (m.structs.on()) {
    const int nd = m.grid.ncellsD;
    Array1<double> r(nd, 1.0);
    // The structures read class k's column of rsk over every cell, dummy cells included.
    copy_column(st.rsk, k, nd, r);
    struct_sed_b(m.structs, m.grid, st.phi, r, f.su, f.sp, f.acoef);
  }
}

namespace {

// One size class in one iteration: assembly, deferred correction, boundary faces, solve, clip,
// residuals and gradients.
void solve_class(FlowModel& m, Diag& d, int k, std::span<const SedOpenFace> faces,
                 const SedEquationInputs& eq) {
  SedSettings& s = m.sed;
  SedState& st = m.sed_state;
  const GridGeometry& g = m.grid;
  FlowState& f = m.flow;
  const int nd = g.ncellsD;
  // The callback dumps any cell the assembly reports, before the assembly routine decides what
  // follows.
  coeffsourcesink_c(st, s, eq, conv_transport(m.hydro.advection_scheme), k, f.acoef, f.su, f.sp, d,
                    [&](int i) { diag_solver_failure(m, d, i, eq_sediment); });
  // phi, phix and phiy are work arrays shared by all classes. They are loaded with class k's
  // concentration and its gradients from the previous iteration, because the deferred correction
  // reads them.
  copy_column(st.Ctk, k, nd, st.phi);
  copy_column(st.dctkx, k, nd, st.phix);
  copy_column(st.dctky, k, nd, st.phiy);
  const DefcorEquation de{g, m.c2f, f.flux, f.acoef, f.iwet};
  defcor_transport(de, m.hydro.advection_scheme, m.hydro.skewness_correction, st.phi, st.phix,
                   st.phiy, f.su);
  sed_bound_terms(m, k, faces, eq);
  if (transport_nan_check(m, d, eq_sediment) != status_continue)
    sed_failed(m, d, 0, k, st.sed_iter, "the equation holds a value that is not a number");
  // The solve starts from class k's stored concentration.
  copy_column(st.Ctk, k, nd, st.phi);
  const SolverMesh mesh{g.grid_type, g.ncells, g.ncellsD, g.nmaxfaces, &g.ncface, &g.cell2cell};
  solve(m.solvers, mesh, f.iwet, f.acoef, f.su, f.sp, st.sed_imp_aux, st.phi, eq_sediment, d);
  // Solver outcomes and residuals are indexed from 0, while the equation numbers start at 1.
  const SolverOutcome& o = m.solvers.outcome[eq_sediment - 1];
  if (o.stop == SolverStop::not_a_number)
    sed_failed(m, d, o.bad_cell > 0 ? o.bad_cell : 0, k, st.sed_iter,
               "the solution is not a number");
  // Ctk_res ends each iteration as the largest solver residual over all classes. sed_imp resets it
  // to 0 before each iteration.
  st.Ctk_res = std::max(st.Ctk_res, m.solvers.residual[eq_sediment - 1]);
  const double cmax = s.capacity_max_total;
  // The solution is clipped to [0, capacity_max_total] on real cells only. For example, -0.002
  // becomes 0. phi takes the clipped value so that the gradients below match the stored
  // concentration.
  for (int i = 1; i <= g.ncells; ++i) {
    st.Ctk(i, k) = std::min(std::max(st.phi(i), 0.0), cmax);
    st.phi(i) = st.Ctk(i, k);
    st.conc_res(i) = std::min(st.conc_res(i), st.sed_imp_aux(i));
  }
  // The gradients of the clipped field over wet cells are stored back into dctkx and dctky, where
  // the next iteration's deferred correction for this class reads them.
  der_grad_eval(g, m.der_coef_b, m.der.limiter, st.phi, st.phix, st.phiy);
  for (int i = 1; i <= nd; ++i) {
    st.dctkx(i, k) = st.phix(i);
    st.dctky(i, k) = st.phiy(i);
  }
}

// Gathers one cell's equation and flow values for the sediment cell dump. The wave fields are
// filled only with waves on; otherwise they keep SedDumpCell's defaults.
SedDumpCell dump_cell(const FlowModel& m, int i) {
  const FlowState& f = m.flow;
  SedDumpCell c;
  c.su = f.su(i);
  c.sp = f.sp(i);
  c.h = f.h(i);
  c.eta = f.eta(i);
  c.uv = f.uv(i);
  c.u = f.u(i);
  c.v = f.v(i);
  if (m.waves.on) {
    const WaveFields& w = m.waves;
    c.whgt = w.Whgt(i);
    c.worb = w.Worb(i);
    c.worbrep = w.Worbrep(i);
    c.wang = w.Wang(i);
    c.wper = w.Wper(i);
    c.wlen = w.Wlen(i);
  }
  return c;
}

// The new bed: the warning for large changes, avalanching, slopes and face beds, the depths with
// the concentrations rescaled so that the water column keeps its sediment, and what the flow
// derives from the depths.
void bed_update(FlowModel& m, Diag& d) {
  SedSettings& s = m.sed;
  SedState& st = m.sed_state;
  GridGeometry& g = m.grid;
  FlowState& f = m.flow;
  const int nc = g.ncells;
  for (int i = 1; i <= nc; ++i) {
    // Warns for each wet cell whose bed change exceeds half its depth. For example, h = 1.0 m and
    // dzb = -0.6 m triggers the warning. The dump layout is 4 with waves and 2 without.
    if (f.iwet(i) == 1 && std::fabs(st.dzb(i)) > 0.5 * f.h(i)) {
      diag_warning(d, {"Large bed change", "  Cell " + std::to_string(cell_id(g, i)) +
                                               ", bed change " + trim(fort_f(st.dzb(i), 15, 4)) +
                                               " m, depth " + trim(fort_f(f.h(i), 15, 4)) + " m"});
      sed_cell_dump(i, 1, st, g, dump_cell(m, i), m.waves.on ? 4 : 2, d);
    }
  }
  // The new bed is always the old time level's bed plus this step's change, so a recomputed or
  // repeated update does not accumulate changes.
  for (int i = 1; i <= nc; ++i) g.zb(i) = st.zb1(i) + st.dzb(i);
  if (s.use_avalanching) avalanche(st, s, g, g.zb, d);
  // Slopes and face beds follow the bed after avalanching has reshaped it.
  flow_bed_slopes(m);
  const double dry = m.hydro.drying_depth;
  const double gi = m.hydro.gravinv;
  const int n = s.nsed;
  team_region(loop_threads(nc), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= nc; ++i) {
      const double h_old = f.h(i);
      // The depth is the level from the unchanged pressure minus the new bed, never below the
      // drying depth.
      f.h(i) = std::max(dry, f.p(i) * gi - g.zb(i));
      // The factor r keeps the sediment load C·h of the column unchanged. For example, h_old = 2.0
      // and new h = 2.5 give r = 0.8, so C = 0.01 becomes 0.008 and the load stays 0.02. Cells
      // that were or are at most twice the drying depth keep their concentration.
      if (f.h(i) > 2.0 * dry && h_old > 2.0 * dry) {
        const double r = h_old / f.h(i);
        for (int k = 1; k <= n; ++k) st.Ctk(i, k) *= r;
      }
    }
  });
  // The face depths, gradients, friction and eddy viscosity of the new depths, as the state
  // derived from them has them (a hot start derives them so).
  flow_grad_interp(f, g, m.c2f, m.der_coef_b, m.der.limiter, m.hydro.skewness_correction, gi,
                   m.hydro.hmin, &m.links);
  flow_friction_eddyvis(m);
}

}  // namespace

void sed_morph_switch(SedSettings& s, double timehrs) {
  // The morphology switch is recomputed on each call. With morph_start_time 2.0 it is off at 1.5 h
  // and on from 2.0 h, and an acceleration factor of 0 keeps it off. The bed-composition flag can
  // only be cleared: with a start time of 3.0, a call at 1.0 h clears it, and a later call at 4.0
  // h cannot set it again.
  s.morph_during_ramp_calc = timehrs >= s.morph_start_time && s.morph_accel_factor >= 1e-6;
  s.bed_composition_calc = s.bed_composition_calc && s.bed_comp_start_time <= timehrs;
}

std::vector<SedOpenFace> sed_open_faces(const FlowModel& m) {
  std::vector<SedOpenFace> out;
  out.reserve(m.links.string_faces.size());
  // The string faces are taken in the order the links hold them, which is the order the boundary
  // and budget routines see them.
  for (const CellFace& c : m.links.string_faces) out.push_back({c.cell, c.face});
  return out;
}

void sed_vertical_mixing(FlowModel& m) {
  SedState& st = m.sed_state;
  const GridGeometry& g = m.grid;
  const FlowState& f = m.flow;
  const WaveFields& w = m.waves;
  const MetSettings& met = m.met;
  const HydroSettings& h = m.hydro;
  const Array1<double>& tau_bed = m.friction.tau_bed_mean;
  const double schmidt = m.sed.schmidt_number;
  const int nc = g.ncells;
  const int n = m.sed.nsed;
  // An index beyond an array's size reads as 0. Fields that were never allocated (size 0), such as
  // the stokes velocities or wind arrays, therefore contribute nothing.
  auto at = [](const Array1<double>& a, int i) { return i <= a.size() ? a(i) : 0.0; };
  team_region(loop_threads(nc), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= nc; ++i) {
      SurfaceStressCell c;
      c.run_mode = w.on ? 3 : 2;  // waves act on the flow in run modes 3 to 5
      c.grav = h.grav;
      c.rhow = h.rhow;
      // The profile receives hmin as its drying depth, not drying_depth.
      c.drying_depth = h.hmin;
      c.roller_efficiency = m.rol.roller_efficiency_coefficient;
      c.roller_dissipation = m.rol.roller_dissipation_coefficient;
      c.h = f.h(i);
      c.u = f.u(i);
      c.v = f.v(i);
      c.us = at(f.us, i);
      c.vs = at(f.vs, i);
      if (w.on) {
        c.whgt = at(w.Whgt, i);
        c.wdiss = at(w.wdiss, i);
        c.roller = at(w.wave_aux1, i);
        c.wunitx = at(w.wunitx, i);
        c.wunity = at(w.wunity, i);
      }
      c.wind_reference = met.wind_relative_velocity ? 1 : 0;
      c.wind_curve_on = met.wind_curve_on;
      c.wind_file_on = met.wind_file_on;
      // A constant wind curve takes precedence over a wind file. With neither on, the wind members
      // keep their SurfaceStressCell defaults.
      if (met.wind_curve_on) {
        c.tauwind_x = met.tauwindx_const;
        c.tauwind_y = met.tauwindy_const;
        c.wind_x = met.wndx_const;
        c.wind_y = met.wndy_const;
      } else if (met.wind_file_on) {
        c.tauwind_x = at(met.tauwindx, i);
        c.tauwind_y = at(met.tauwindy, i);
        c.wind_x = at(met.wndx, i);
        c.wind_y = at(met.wndy, i);
      }
      // The Lagrangian drag is kept per unit area already.
      c.lagrangian_drag = at(met.met_cell_aux, i);
      const SurfaceStress s = q3d_sed_profile(m.q3d, c);
      // Every size class of the cell receives the same coefficient, because only the flow, waves
      // and wind enter it.
      const double eps = q3d_shear(m.q3d, h.grav, f.h(i), at(tau_bed, i), s.ustar) / schmidt;
      for (int k = 1; k <= n; ++k) st.sedk_aux1(i, k) = eps;
    }
  });
}

void sed_imp(FlowModel& m, Diag& d) {
  SedSettings& s = m.sed;
  SedState& st = m.sed_state;
  GridGeometry& g = m.grid;
  FlowState& f = m.flow;
  const RunClock& c = m.clock;
  const int nc = g.ncells;
  const int n = s.nsed;
  const SedFlowInputs fin = flow_inputs(m);
  std::optional<SedWaveFields> waves;
  const WaveFields& w = m.waves;
  // Wave fields are bundled only with waves on. Otherwise wp stays null and the capacity is
  // computed without waves.
  if (w.on)
    waves.emplace(SedWaveFields{w.Worb, w.Worbrep, w.Wper, wave_direction(m), w.Wlen, w.Whgt,
                                w.Whgt2, w.wdiss});
  const SedWaveFields* wp = waves ? &*waves : nullptr;
  const std::vector<SedOpenFace> faces = sed_open_faces(m);
  const TimeScheme ts = flow_time_scheme(c, m.hydro);
  // A scheme with more than one time level needs ctk2 and btk2. The first time they are empty they
  // start as copies of the old level.
  if (ts.time_levels != 1 && st.ctk2.empty()) {
    st.ctk2 = st.Ctk1;
    st.btk2 = st.btk1;
  }
  const WaterDepth water{m.hydro.gravinv, m.hydro.hmin};
  if (ts.time_levels != 1) sed_pass_on_older(st, f, g, water, n);

  sed_hiding(st, s, nc);
  // Dey's bed-slope correction acts before the capacity is computed, Bailard's (formulation 2)
  // after it and after the face diffusivities.
  if (s.bedslope_capacity_formulation == 1) bedslopecor_dey(st, s, g, fin);
  sed_capacity(st, s, nc, fin, wp);
  // Capacity formula 1 supplies its own mixing coefficient in sedk_aux1, so the quasi-3D
  // coefficient is computed only for the others.
  if (s.sed_capacity_formula != 1) sed_vertical_mixing(m);
  const double rsc = 1.0 / s.schmidt_number;
  const double cmix = s.sediment_constant_mix_coefficient;
  team_region(loop_threads(nc), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= nc; ++i)
      for (int j = 1; j <= g.ncface(i); ++j) st.sed_visk(j, i) = f.facevel(j, i) * rsc + cmix;
  });
  if (s.bedslope_capacity_formulation == 2) bedslopecor_bailard(st, s, g, fin);
  sed_bnd_inflow(st, s, {g, f.flux, f.iwet, f.h, f.uv, faces, c.ramp, c.timehrs}, d);
  // The switch is set here, before the iterations, because both the bed update below and the
  // budget read it.
  sed_morph_switch(s, c.timehrs);
  adaptcoef(st, s, nc, fin);
  if (s.total_load_corr_method == 1) btklogexp(st, s, nc, fin);
  if (s.total_load_corr_method == 2) btklogrouse(st, s, nc, fin);
  if (n > 1) mixing_layer(s, st, nc, w.on, w.Worb, w.Wper);

  // A class whose equation already meets the concentration tolerance is converged, not stalled.
  m.solvers.settings.converged_res[eq_sediment - 1] = s.sed_conc_res_tol;
  const bool coupled = n > 1 && s.sediment_coupling;
  diag_screen(d, sed_iter_header(coupled));
  const SedEquationInputs eq{g, m.c2f, f, m.friction.fric_aux_c, ts, water, shoreline_moves(f, g)};
  // The sediment solves overwrite solver_status. It is saved here and restored after the loop so
  // that the flow step's status for the next step is unchanged.
  const int flow_status = m.solvers.solver_status;
  SedConvState conv;
  const int maxit = s.sediment_max_iter;
  // Stays maxit when no iteration converges.
  int last = maxit;
  for (st.sed_iter = 1; st.sed_iter <= maxit; ++st.sed_iter) {
    const int it = st.sed_iter;
    st.Ctk_res = 0.0;
    st.sed_bed_res = 0.0;
    st.conc_res.fill(0.0);
    // The bed-slope and wave terms are formed anew in every iteration.
    st.Sb.fill(0.0);
    // Within one iteration every class is solved, in order 1..n, against the bed change of the
    // previous iteration. The bed change is then taken once from all of them.
    for (int k = 1; k <= n; ++k) solve_class(m, d, k, faces, eq);
    if (s.bedslope_diffusion_on) bedslope(st, s, g, fin, {m.c2f, g.zb, faces}, f.acoef);
    if (s.wave_induced_sed_trans && w.on)
      sed_wave_divergence(st, s, g, {w.wunitx, w.wunity, f.iwet, m.c2f, g.zb, faces}, d);
    if (s.singlesize) {
      bedchange(st, s, nc, ts.dt);
    } else {
      bedchangesort(st, s, nc, ts.dt, f.iwet, st.sed_bed_res);
    }
    // No bed change under gates and weirs; through the pores of rubble mounds.
    if (m.structs.on()) struct_sed_a(m.structs, st.dzb, st.dzbk);
    // Applied after the structures so that the limit acts on the final dzb of the iteration.
    sed_hardbottom_limit(st, s);
    // The progress line is printed on iteration 1 and on every tenth iteration.
    if (it == 1 || it % 10 == 0)
      diag_screen(d, sed_iter_line(it, st.Ctk_res, st.sed_bed_res, coupled));
    if (sed_converged(s, it, st.Ctk_res, st.sed_bed_res, conv)) {
      last = it;
      break;
    }
  }
  // When no break occurs, the loop leaves sed_iter at maxit + 1. For example, 21 with maxit 20 is
  // set back to 20.
  if (st.sed_iter > maxit) st.sed_iter = maxit;
  m.solvers.solver_status = flow_status;
  st.sed_residual = st.Ctk_res;
  if (!s.singlesize && s.bed_composition_calc) bedgrad(st, s, nc, f.iwet);
  const std::string line = sed_iter_line(last, st.Ctk_res, st.sed_bed_res, coupled);
  diag_file_only(d, sed_iter_header(coupled));
  diag_file_only(d, line);
  // Repeats the final line on screen unless it was already printed as a tenth iteration or the
  // loop ran to its last one or two. For example, last = 7 with maxit 20 is printed, while last =
  // 10 and last = 19 are not.
  if (last % 10 != 0 && last < maxit - 1) diag_screen(d, line);
  if (!s.singlesize) {
    sedpercentile(st, n, nc, 50, st.d50);
    sedpercentile(st, n, nc, 90, st.d90);
  }
  // Without morphology the bed stays put, and the step's bed change is zeroed so that the totals
  // and statistics below see none. Per-class changes are zeroed only with two or more classes.
  if (s.morph_during_ramp_calc) {
    bed_update(m, d);
  } else {
    team_region(loop_threads(nc), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= nc; ++i) {
        st.dzb(i) = 0.0;
        if (n >= 2)
          for (int k = 1; k <= n; ++k) st.dzbk(i, k) = 0.0;
      }
    });
  }
  // With waves off, empty arrays stand in place of the wave unit vectors.
  const Array1<double> none;
  sed_total(st, s, nc,
            {f.u, f.v, f.h, f.vis, g.dzbx, g.dzby, w.on ? w.wunitx : none, w.on ? w.wunity : none});
  sed_step_stat(st, s, g, f.iwet, d);
  if (s.global_sediment_balance && s.morph_during_ramp_calc) {
    const SedBudgetInputs b{f, water, g.zb, ts.dt, ts.time_levels, ts.a, ts.b, ts.c, faces};
    sed_budget(st, s, g, b, d);
  }
  // Runs last, on the bed that the update left.
  sed_ghost_bed(st, g, faces);
}

void sed_output_fields(const FlowModel& m, const OutputSwitches& sw, bool debug_mode,
                       OutputSediment& o, SedFieldWork& work) {
  const SedSettings& s = m.sed;
  const SedState& st = m.sed_state;
  const GridGeometry& g = m.grid;
  const int nd = g.ncellsD;
  // work is a deque because emplace_back keeps references to earlier elements valid. The datasets
  // point into these arrays until they are written. Each array starts as nd zeros.
  auto make = [&]() -> Array1<double>& { return work.arrays.emplace_back(nd, 0.0); };
  Array1<double>& depth = make();
  Array1<double>& change = make();
  Array1<double>& d50 = make();
  for (int i = 1; i <= nd; ++i) {
    // The depth is written positive downward. The change is measured from the initial bed, and D50
    // is converted from m to mm.
    depth(i) = -g.zb(i);
    change(i) = g.zb(i) - st.zbinit(i);
    d50(i) = 1000.0 * st.d50(i);
  }
  o.ct = &st.ct;
  o.ctstar = &st.ctstar;
  o.qtx = &st.qtx;
  o.qty = &st.qty;
  o.fraction_suspended = &st.fraction_suspended;
  o.alphat = &st.alphat;
  o.depth = &depth;
  o.morph_change = &change;
  o.d50_mm = &d50;
  o.exner = s.sed_trans_formulation == 3;
  // The fraction-weighted mixing coefficient exists with the LUND-VETR capacity only.
  const bool has_eps = s.sed_capacity_formula == 1 && st.sedk_aux1.dim1() > 0;
  Array1<double>& epsv = make();
  Array1<double>& beta = make();
  const Array2<double>& pb = st.pbk(1);
  for (int k = 1; k <= s.nsed; ++k) {
    Array1<double>& frac = make();
    for (int i = 1; i <= nd; ++i) {
      // The class index is clamped to the columns that the top layer pb holds. A one-column top
      // layer therefore gives every class its column 1.
      const double w = pb(i, std::min(k, pb.dim2()));
      frac(i) = w;
      if (has_eps) epsv(i) += w * st.sedk_aux1(i, k);
      beta(i) += w * st.bsk(i, k);
    }
    o.bed_fraction.push_back(&frac);
  }
  // Without the fraction-weighted coefficient, the dataset is filled with -999.
  if (!has_eps) epsv.fill(-999.0);
  o.susp_epsv = &epsv;
  o.susp_beta = &beta;
  if (debug_mode) o.conc_res = &st.conc_res;
  auto column = [&](const Array2<double>& a, int k) -> const Array1<double>* {
    Array1<double>& c = make();
    for (int i = 1; i <= nd; ++i) c(i) = a(i, k);
    return &c;
  };
  const WaveFields& w = m.waves;
  // Written only when qws has a row for every cell, dummies included. The total over classes is
  // then split along the wave direction unit vector.
  if (s.wave_induced_sed_trans && w.on && st.qws.dim1() == nd) {
    Array1<double>& q = make();
    Array1<double>& qx = make();
    Array1<double>& qy = make();
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= s.nsed; ++k) q(i) += st.qws(i, k);
      qx(i) = q(i) * w.wunitx(i);
      qy(i) = q(i) * w.wunity(i);
    }
    o.wave_q = &q;
    o.wave_qx = &qx;
    o.wave_qy = &qy;
  }
  // The percentiles that the bed layers' datasets gave: D90 as the step keeps it, the others
  // from the mixing layer's composition.
  for (size_t slot = 0; slot < sed_percentiles.size(); ++slot) {
    const int p = sed_percentiles[slot];
    // D50 is written above. A percentile is written only when the settings mark it used.
    if (p == 50 || !s.sed_pct_used[slot]) continue;
    Array1<double>& v = make();
    if (p == 90) {
      for (int i = 1; i <= nd; ++i) v(i) = st.d90(i);
    } else {
      sedpercentile(st, s.nsed, g.ncells, p, v);
    }
    for (int i = 1; i <= g.ncells; ++i) v(i) *= 1000.0;
    o.percentiles.push_back({"D" + fort_i(p, 2), &v});
  }
  // "D90" comes first, right after "D50".
  std::stable_partition(o.percentiles.begin(), o.percentiles.end(),
                        [](const OutputSediment::Named& n) { return n.name == "D90"; });
  // Layers are written only for a sorted bed, one entry per column of db, holding the thickness
  // and/or the fraction of each class.
  if (!s.singlesize && (sw.thickness_output || sw.bed_frac_output))
    for (int l = 1; l <= st.db.dim2(); ++l) {
      OutputSediment::Layer& layer = o.layers.emplace_back();
      if (sw.thickness_output) layer.thickness = column(st.db, l);
      if (sw.bed_frac_output)
        for (int k = 1; k <= s.nsed; ++k) layer.fractions.push_back(column(st.pbk(l), k));
    }
  // Per-class concentrations and capacities are written only with conc_frac_output.
  if (!sw.conc_frac_output) return;
  for (int k = 1; k <= s.nsed; ++k) {
    o.ctk.push_back(column(st.Ctk, k));
    o.ctkstar.push_back(column(st.Ctkstar, k));
  }
}

void sed_debug_fields(const FlowModel& m, DebugFields::Sediment& o,
                      std::deque<Array1<double>>& work) {
  const SedSettings& s = m.sed;
  const SedState& st = m.sed_state;
  const int nd = m.grid.ncellsD;
  o.ct = &st.ct;
  if (s.sed_trans_formulation != 3) o.ctstar = &st.ctstar;
  o.qtx = &st.qtx;
  o.qty = &st.qty;
  o.alphat = &st.alphat;
  // The adaptation lengths are written only for adaptation methods 5 and above.
  if (s.adaptation_method_total >= 5) {
    o.vlsus = &st.vlsus;
    o.vltot = &st.vltot;
  }
  // The first class's factors; a field not yet made stays empty and is written as zeros.
  auto first_class = [&](const Array2<double>& a) {
    Array1<double>& c = work.emplace_back();
    // A field with fewer than nd rows, or no class column, is returned empty.
    if (a.dim1() < nd || a.dim2() < 1) return &c;
    c.resize(nd, 0.0);
    for (int i = 1; i <= nd; ++i) c(i) = a(i, 1);
    return &c;
  };
  o.beta_t = first_class(st.btk);
  o.beta_s = first_class(st.bsk);
  if (s.singlesize) return;
  auto mm = [&](const std::string& name, int pct) {
    Array1<double>& v = work.emplace_back(nd, 0.0);
    if (pct == 50) {
      // D50 copies at most nd entries, and the rest stay zero.
      for (int i = 1; i <= std::min(nd, st.d50.size()); ++i) v(i) = st.d50(i);
    } else {
      sedpercentile(st, s.nsed, m.grid.ncells, pct, v);
    }
    for (int i = 1; i <= nd; ++i) v(i) *= 1000.0;
    o.grain_sizes.push_back({name, &v});
  };
  mm("D50", 50);
  // When the first bed layer's composition input is 2, D16 and D84 are written. Otherwise D35 and
  // D90 are written.
  const bool d16_d84 = !s.bed_layers.empty() && s.bed_layers[0].comp_input == 2;
  mm(d16_d84 ? "D16" : "D35", d16_d84 ? 16 : 35);
  mm(d16_d84 ? "D84" : "D90", d16_d84 ? 84 : 90);
}

void sed_hotstart_equilibrium(FlowModel& m, Diag&) {
  SedState& st = m.sed_state;
  // The flag makes this a one-shot call, cleared below, so a second call leaves the concentrations
  // alone.
  if (!st.ic_conc_equilibrium) return;
  const SedSettings& s = m.sed;
  const int nc = m.grid.ncells;
  sed_hiding(st, s, nc);
  sed_capacity(st, s, nc, flow_inputs(m), nullptr);
  for (int k = 1; k <= s.nsed; ++k)
    for (int i = 1; i <= nc; ++i)
      st.Ctk(i, k) = st.Ctkstar(i, k) = st.CtstarP(i, k) * st.pbk(1)(i, k);
  // The old level matches, so the first step starts from equilibrium too.
  st.Ctk1 = st.Ctk;
  st.ic_conc_equilibrium = false;
}

void sed_update(FlowModel& m, bool three_levels) {
  SedState& st = m.sed_state;
  const SedSettings& s = m.sed;
  const int nd = m.grid.ncellsD;
  // Returns without change when the concentrations are not sized to nd, that is, when sed_init
  // never built them.
  if (st.Ctk.dim1() != nd) return;
  const int n = s.nsed;
  const bool btk_varies = s.total_load_corr_method > 0;
  st.zb1 = m.grid.zb;
  // ctk2 must take Ctk1 before Ctk1 takes Ctk. In the other order both would hold the new level.
  if (three_levels && !st.ctk2.empty()) st.ctk2 = st.Ctk1;
  st.Ctk1 = st.Ctk;
  if (btk_varies) {
    if (three_levels && !st.btk2.empty()) st.btk2 = st.btk1;
    st.btk1 = st.btk;
  }
  if (!s.singlesize) {
    for (int i = 1; i <= nd; ++i)
      for (int k = 1; k <= n; ++k) st.pbk1(i, k) = st.pbk(1)(i, k);
    st.db1 = st.db;
  }
}

// Undoes the new level for a recomputed step: the bed, concentrations, varying corrections and,
// for a sorted bed, the top-layer fractions and layer thicknesses. The older level ctk2 and btk2
// is left as it is.
void sed_restore(FlowModel& m) {
  SedState& st = m.sed_state;
  const SedSettings& s = m.sed;
  const int nd = m.grid.ncellsD;
  if (st.Ctk.dim1() != nd) return;
  m.grid.zb = st.zb1;
  st.Ctk = st.Ctk1;
  if (s.total_load_corr_method > 0) st.btk = st.btk1;
  if (!s.singlesize) {
    for (int i = 1; i <= nd; ++i)
      for (int k = 1; k <= s.nsed; ++k) st.pbk(1)(i, k) = st.pbk1(i, k);
    st.db = st.db1;
  }
}

}  // namespace kav
