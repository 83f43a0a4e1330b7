#pragma once
// The implicit hydrodynamic time step: an outer pressure-correction iteration (SIMPLEC on a
// collocated grid) of the U and V momentum equations and the equation of the pressure
// correction, with its convergence test, the recomputation of a diverged step with a shorter
// step, and the work after the iteration (water level, face velocities, statistics, water
// balance).
//
// One outer iteration: the momentum equations share their face coefficients and implicit
// source; after the U and V solves the relaxed momentum diagonal gives per cell the SIMPLEC
// ratio `anbap`, `dap` and the velocities without their pressure-gradient part (`uhat`, `vhat`);
// momentum interpolation turns these into face fluxes; the continuity residual of each cell is
// the source of the pressure-correction equation, whose solution `pp` corrects velocities,
// fluxes, pressure and depth.
//
// Statuses are those of the solvers: diverged, continue, converged, reduce the time step.
#include <array>
#include <functional>
#include <string>

#include "core/array.h"
#include "core/diag.h"
#include "core/once_per_step.h"
#include "core/run_clock.h"
#include "flow/convection.h"
#include "flow/flow_forcing.h"
#include "flow/friction.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "numerics/team_trial.h"
#include "numerics/thread_share.h"
#include "operators/derivatives.h"

namespace kav {

// What the convergence test keeps between its calls: the reference residuals of the step and
// those of the last stagnation comparison (pressure correction, U, V), and the last ratios and
// drops it formed.
struct ConvTest {
  std::array<double, 3> res_ref{};
  std::array<double, 3> res_prev{};
  double res_ratio_p = 0.0;
  double res_ratio_uv = 0.0;
  double res_drop_p = 0.0;
  double res_drop_uv = 0.0;
};

// Volumes (m3) accumulated over the run by the water balance.
struct WaterBalance {
  double cum_storage = 0.0;
  double cum_bnd_efflux = 0.0;
  double cum_face_efflux = 0.0;
  double cum_precip = 0.0;
  double cum_evap = 0.0;  // negative: a loss
  double max_storage = 0.0;
};

// Precipitation and evaporation rates (m/h) as the balances see them, and what the step's pass
// (flow_precip_evap) found: the evaporation that met no water, and the change of the water that
// cells dry through the whole step hold (their levels do not tell it).
struct PrecipEvap {
  bool on = false;
  double precipitation = 0.0;
  double evaporation = 0.0;
  double evap_held = 0.0;  // m3, at least 0
  double dry_gain = 0.0;   // m3
  // Per active cell, what the volume residual must add so that those two do not count as error
  // (m3); empty before the first pass.
  Array1<double> volres_adjust{};
  // Per active cell, its share of evap_held and of dry_gain (m3), summed in cell order.
  Array1<double> held_cell{};
  Array1<double> dry_gain_cell{};
};

// The time derivative of the step, (a new - b old + c older) / dt: (1, 1, 0) with two levels,
// (1 + theta/2, 1 + theta, theta/2) with three.
struct TimeScheme {
  double dt = 0.0;
  int time_levels = 1;
  double a = 1.0, b = 1.0, c = 0.0;
};
TimeScheme flow_time_scheme(const RunClock& clk, const HydroSettings& s);

// The flow step's own state, kept for the run.
struct FlowStepState {
  PrecipEvap precip;
  ConvTest conv;
  WaterBalance wb;
  StepStats stats;               // extremes found by the last step statistics
  Array1<double> fric_aux_b;     // linearised bottom friction times cell area
  Array1<double> wave_dir_grid;  // wave direction for the friction (radians, grid frame)
  Array2<double> skewcor;        // skewness part of the pressure-correction source, per face
  Array2<double> hk_before;      // the face depths of the outer iteration before
  // Wall-clock time of the step's phases, summed over the steps (seconds): the solves, the
  // assembly of the equations (with their boundary and structure terms) and the gradients with
  // the corrections (the gradients of the pressure-correction sources, pvfc, the face values).
  double solve_seconds = 0.0;
  double assembly_seconds = 0.0;
  double gradient_seconds = 0.0;
  ThreadShare threads;  // other work seen at the last steps, which sets the step's thread count
  // Whether the step runs faster on its threads than on one, or else on half of them, or a
  // quarter (team_trial.h): on a machine whose other work holds some of the cores, a step may
  // lose on all the threads it asked for and win on fewer.
  TeamTrial team = halving_trial();
};

// The time-step line and an iteration line as the screen and the diagnostic file show them.
std::string flow_step_line(int nstep, double dt, double time_sec);
std::string flow_iter_line(int iter, double p_res, double u_res, double v_res);

// ---- Kernels ----

// Three levels: each cell that runs dry in this step, or takes part at both levels with its
// trend (b h1 - c h2) below its bed, hands the share of its trend still to come (c (h1 - h2)
// times its area) to its face neighbours taking part at both levels (where none does, the
// nearest such cells), by their areas, through their older levels p2, and keeps none itself
// (p2 = p1, h2 = h1); a neighbour whose trend then lies below its bed hands it on in turn. Two
// levels: nothing.
void flow_pass_on_trends(FlowState& f, const GridGeometry& g, const TimeScheme& ts, double grav);

// The storage terms of the step from the old levels: stat_src1..3 of the momentum equations and
// stat_src4..5 of the pressure-correction equation, for every active cell. The implicit storage
// coefficient is kept from turning positive where the extrapolated depth of three levels would
// fall below hmin.
void flow_srcsnk_static(FlowState& f, const GridGeometry& g, const TimeScheme& ts, double grav,
                        double hmin);

// The momentum storage of the cells that wet in this step, where the advection of momentum
// carries the current of the water that fills them: stat_src1..3 from the water the cell held
// while dry (at least hmin deep), which was at rest, not from the level it followed.
void flow_wetting_momentum(FlowState& f, const GridGeometry& g, const TimeScheme& ts, double hmin);
// Without the advection of momentum: a cell that wets in this step holds the current of the
// water that fills it, its wet face neighbours' at the old level, or where none was wet those its
// neighbours wetting with it take (stat_src1..2, once a step), ...
void flow_wetting_current(FlowState& f, const GridGeometry& g);
// ... and counts in its momentum storage (after coeffsourcesink_uv, in every outer iteration)
// the water it holds in the iteration where that is more than the storage counted, at the same
// current.
void flow_wetting_storage(FlowState& f, const GridGeometry& g, const TimeScheme& ts);
// ... and a wet triangle or cell of a Cartesian or telescoping grid with a dry face neighbour, or
// a wet quadrilateral of a mesh whose current at the old level runs towards one (in a
// three-level step, whose current runs most towards one), takes in its
// momentum (after coeffsourcesink_uv) each component of its pressure gradient no larger than the
// one of the wet cells around it, its own level left out, and none where they differ in sign.
void flow_front_gradient(FlowState& f, const GridGeometry& g, const TimeScheme& ts);

// After coeffsourcesink_uv, with the advection of momentum on: a wet cell the iteration has
// drained to hmin whose faces carry out more water than it held and received takes, on the
// momentum diagonal sp, the new water and the water leaving it (the momentum-conserving form).
void flow_draining_momentum(FlowState& f, const GridGeometry& g, const TimeScheme& ts, double hmin);

// The momentum equations: face coefficients acoef by the weighting function, the explicit
// sources su, sv (pressure gradient, Coriolis force and the forcing's momentum sources) and the
// shared implicit source sp (storage, bottom friction and the forcing's implicit part).
// fric_aux_b receives the friction term times the cell area. Friction arrays left empty mean no
// friction (cfrict, uelwc 0, bed-slope factor 1).
void coeffsourcesink_uv(FlowState& f, const GridGeometry& g, ConvFn weight, const FricState& fr,
                        const FlowForcing& fo, Array1<double>& fric_aux_b);

// The pressure-correction equation after the momentum solves: anbap, dap, uhat, vhat; the
// SIMPLEC face coefficients; the face fluxes by momentum interpolation (with the skewness
// correction when it is on; `flux_gradients` fills the gradients of uhat, vhat and dap that it
// needs) and the given fluxes of boundary faces; the continuity residual, with the forcing's
// mass sources, as source.
struct PressureEquation {
  double vel_relax = 0.8;  // the under-relaxation of the momentum equations
  bool skewness_correction = false;
  // Above 0 (1/g): the faces of triangles compare levels over the higher bed where one lies
  // below the other cell's bed (flow_imp_flux_skew).
  double gravinv = 0.0;
  // Of the storage of the new level, the share the correction's diagonal counts: the time
  // derivative's a in a three-level step where cells lie dry (flow_correction_storage), else 1.
  double storage = 1.0;
};
// The share above for the step: a where the step has three levels and a cell is dry, else 1.
double flow_correction_storage(const FlowState& f, const GridGeometry& g, const TimeScheme& ts);
void coefsourcesink_pp(FlowState& f, const GridGeometry& g, const Array2<double>& c2f,
                       const TimeScheme& ts, const PressureEquation& pe, const FlowForcing& fo,
                       const std::function<void(FlowState&)>& flux_gradients,
                       Array2<double>& skewcor);

// Applies the pressure correction: dummy cells of walls and flux boundaries, gradient of pp,
// velocities and fluxes of wet cells (with the skewness part), then p += pres_relax pp,
// pp *= pres_corr_fac and the depths of every cell, and p (and h) of the dummy cells.
struct PressureUpdate {
  double pres_relax = 1.0;
  double pres_corr_fac = 0.2;
  double gravinv = 1.0 / 9.81;
  double hmin = 0.05;
  bool skewness_correction = false;
};
void pvfc(FlowState& f, const GridGeometry& g, const DerCoef& coef_b, int limiter,
          const FlowLinks& links, const PressureUpdate& pu);

// Velocity gradients, p at the faces, the face depths and the pressure gradient of every active
// cell (by the divergence theorem over its faces); given the links, the faces through which the
// flux and cross-shore strings give water carry their cells' level along that gradient.
void flow_grad_interp(FlowState& f, const GridGeometry& g, const Array2<double>& c2f,
                      const DerCoef& coef_b, int limiter, bool skewness_correction, double gravinv,
                      double hmin, const FlowLinks* links = nullptr);

// Without the advection of momentum, on a mesh, between outer iterations: a face between two wet
// cells, one of them drained below its bed by the iteration, takes the mean of the depth the
// face levels give now (hk, from flow_grad_interp) and the depth it had before (hk_before).
void flow_settle_draining_faces(FlowState& f, const GridGeometry& g,
                                const Array2<double>& hk_before, double gravinv);

// The convergence test after an outer iteration `iter` with the residuals res (pressure
// correction, U, V first). stats are the extremes that debug mode checks. Returns the status and,
// in debug mode, writes the coded line of a decision.
int flow_conv_test(ConvTest& t, const HydroSettings& s, int iter, const std::array<double, 5>& res,
                   const StepStats& stats, bool debug_mode, Diag& d);

// After the iteration: water level, dry cells reset, cell velocities of Cartesian and
// telescoping grids bounded by their faces' normal velocities, current speed, facevel, and the
// check of the flux boundaries' flux (a warning once per string and step: warned).
void velface_eta(FlowState& f, const GridGeometry& g, const FlowLinks& links, double gravinv,
                 double hmin, OncePerStep& warned, Diag& d);

// Precipitation less evaporation over the step, after the iteration: the water of every active
// cell changes by ramp (precipitation - evaporation) dt / 3600, but a cell loses at most the water
// it holds; a wet cell's pressure, level and depth follow, a dry cell keeps its share in hdry.
// Dummy cells follow their pressure by the full rate. Fills pe.evap_held and pe.dry_gain.
void flow_precip_evap(FlowState& f, const GridGeometry& g, PrecipEvap& pe, double ramp, double dt,
                      double grav, double hmin);

// The explicit viscous cross terms that the Laplacian face coefficients leave out:
// su += A (d/dx(vis h du/dx) + d/dy(vis h dv/dx)), sv += A (d/dx(vis h du/dy) + d/dy(vis h dv/dy)),
// the outer derivatives by the x and y stencils of coef (the wet-aware structure). A stencil cell
// that is a dummy cell or dry contributes the centre cell's value (a zero-gradient continuation).
// Nothing in the step calls it: the step carries viscosity through its face coefficients alone.
void flow_crossdiff(FlowState& f, const GridGeometry& g, const DerCoef& coef);

// No cell gives more water than it holds. The pressure correction balances every cell's storage
// against its fluxes, but nothing in it keeps a draining cell's level above its bed: a cell a few
// centimetres deep can be drained below its bed in one step, its neighbours gaining the water it
// does not have. The outflows of such a cell to its wet neighbours are cut back, all in the same
// proportion, until the cell ends the step empty; its level and its neighbours' follow the cut by
// the step's own storage term, so that every cell's balance stays what the step left it. A cut
// inflow may empty a neighbour in turn, which is then cut back too. A cell still below its bed
// (the outer iterations' residual left it there) takes back what it lacks by its own balance of
// storage, fluxes and sources from the wet face neighbours that hold more than theirs gives. What
// round-off leaves below a bed, a few units in the last place of the level, is lifted to it. The
// same on every grid form. A step that leaves every cell at or above its bed is left as it is.
// Returns the number of cells cut back or given water back.
int flow_keep_water(FlowState& f, const GridGeometry& g, const TimeScheme& ts, double grav,
                    double hmin, const FlowForcing& fo);

// How the budgets read the water a cell holds: its depth h while wet, its own level's depth
// where the minimum depth holds h above that level (a cell running dry), hdry while dry.
struct WaterDepth {
  double gravinv = 1.0 / 9.81;
  double hmin = 0.05;
};

// The water in cell i, as a depth, at the new and the old time level. A wet cell holds its
// depth, unless the minimum depth holds h above its level (a cell running dry in the step): then
// its level tells what it holds. A dry cell holds what it had when it ran dry, whatever its h.
inline double water_new(const FlowState& f, const GridGeometry& g, const WaterDepth& w, int i) {
  if (f.iwet(i) != 1) return f.hdry(i);
  return f.h(i) > w.hmin ? f.h(i) : f.p(i) * w.gravinv - g.zb(i);
}
inline double water_old(const FlowState& f, const GridGeometry& g, const WaterDepth& w, int i) {
  if (f.iwet1(i) != 1) return f.hdry(i);
  return f.h1(i) > w.hmin ? f.h1(i) : f.p1(i) * w.gravinv - g.zb(i);
}

// The water a transport equation's storage counts in cell i at its time levels, the depths with
// which the flow step's continuity moved the water: now and at the old level as above; at the
// older level of a three-level step (time_levels 2) the cell's own depth two steps back (older),
// and the older water the continuity counted (counted). A cell that wets in the step held the
// water it kept while dry at both old levels, at rest. With continuity a transport equation so
// carries in its storage what its cell holds: a wet cell's depth, the same to the bit where no
// cell dries or wets, and the water of a cell running dry or wetting.
// The continuity counts the older level p2, with the trends handed on to it (h2_taken), over the
// bed of the step; the older depth h2 lies over the bed of two steps back. Where the shoreline
// moves in the step (shoreline_moves), the storage counts the continuity's own older water; else
// h2 and what was handed on, as ever.
struct TransportWater {
  double now = 0.0, old = 0.0, older = 0.0, counted = 0.0;
};
inline TransportWater transport_water(const FlowState& f, const GridGeometry& g,
                                      const WaterDepth& w, int time_levels, bool moving, int i) {
  TransportWater r{water_new(f, g, w, i), water_old(f, g, w, i), 0.0, 0.0};
  if (time_levels == 2) {
    const bool wet = f.iwet1(i) == 1;
    r.older = wet ? f.h2(i) : r.old;
    if (!wet) {
      r.counted = r.old;
    } else if (moving) {
      r.counted = f.p2(i) * w.gravinv - g.zb(i);
    } else {
      r.counted = f.h2(i) + (f.h2_taken.size() >= i ? f.h2_taken(i) : 0.0);
    }
  }
  return r;
}

// Whether a cell of the step dries or wets: an active cell wet at one of its levels and dry at
// the other.
inline bool shoreline_moves(const FlowState& f, const GridGeometry& g) {
  for (int i = 1; i <= g.ncells; ++i)
    if (f.iwet(i) != f.iwet1(i)) return true;
  return false;
}

// What the trends handed on at the start of a three-level step (flow_pass_on_trends, f.handed)
// add to the older content of a quantity the water carries (salt, sediment), per unit area, at
// the concentration old_conc(i) at the old level and older_conc(i) at the older one: as the
// water's older level took them, each cell that handed its trend on takes its old content as
// its older one, and the cells that took the trend share its difference, area times
// (old - older content), over their area. A cell's own older content is its depth h2 two steps
// back (that before its first hand-on where it handed one on) at older_conc. taken is 0 where
// no trend was handed. So a transport equation's storage keeps, with the trends still to come,
// what its cells hold where cells dry in a three-level step.
void pass_on_older(const FlowState& f, const GridGeometry& g, const WaterDepth& w,
                   const std::function<double(int)>& old_conc,
                   const std::function<double(int)>& older_conc, Array1<double>& taken);

// The water volumes of the step and of the run, written as a block of seven lines.
// The forcing's mass sources count with the precipitation.
void flow_water_balance(WaterBalance& wb, const FlowState& f, const GridGeometry& g,
                        const FlowLinks& links, const TimeScheme& ts, double ramp,
                        const PrecipEvap& pe, const FlowForcing& fo, const WaterDepth& w, Diag& d);

// Per active cell, the volume (m3) by which the last step fails to balance: storage change plus
// outflow minus precipitation and the forcing's mass sources.
void flow_volres(const FlowState& f, const GridGeometry& g, const TimeScheme& ts, double ramp,
                 const PrecipEvap& pe, const FlowForcing& fo, const WaterDepth& w,
                 Array1<double>& volres);

}  // namespace kav
