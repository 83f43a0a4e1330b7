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

#include "boundary/boundary.h"
#include "core/array.h"
#include "flow/convection.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "operators/derivatives.h"
#include "core/diag.h"
#include "core/run_clock.h"

namespace kav {

struct FlowModel;

// What the step reads of the bottom friction. Absent arrays mean no friction (cfrict, uelwc 0,
// bed-slope factor 1); an empty eval leaves the friction as it is.
struct FlowFriction {
  const Array1<double>* cfrict = nullptr;      // bottom friction coefficient
  const Array1<double>* uelwc = nullptr;       // velocity scale of the bed stress (m/s)
  const Array1<double>* fric_aux_a = nullptr;  // bed-slope factor
  const Array1<double>* ustar = nullptr;       // bed shear velocity, for the eddy viscosity
  WallFriction wall;                           // walls and dry neighbours
  std::function<void(FlowModel&)> eval;        // brings the arrays up to date with the flow
};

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

// Precipitation and evaporation rates (m/h) as the balances see them.
struct PrecipEvap {
  bool on = false;
  double precipitation = 0.0;
  double evaporation = 0.0;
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
  FlowFriction fric;
  PrecipEvap precip;
  ConvTest conv;
  WaterBalance wb;
  StepStats stats;             // extremes found by the last step statistics
  Array1<double> fric_aux_b;   // linearised bottom friction times cell area
  Array2<double> skewcor;      // skewness part of the pressure-correction source, per face
  double solve_seconds = 0.0;  // wall-clock time spent in the solves of the step, summed
};

// ---- The step ----

// Bottom friction, then eddy viscosity, of the state as it stands.
void flow_friction_eddyvis(FlowModel& m);

// One time step at the clock's time. With the variable time step on, a diverged step is
// recomputed from the old time level with half the step, again and again, until it succeeds or
// the step would be 1/256 of the base step ("Model is divergent"); without it a divergence stops
// the run at once.
void flow_imp(FlowModel& m);

// Restores the old time level, halves the step once more (fatal at the floor) and recomputes the
// fields derived from the state, ready for the step to be solved again.
void flow_recalculate(FlowModel& m);

// The time-step line and an iteration line as the screen and the diagnostic file show them.
std::string flow_step_line(int nstep, double dt, double time_sec);
std::string flow_iter_line(int iter, double p_res, double u_res, double v_res);

// ---- Kernels ----

// The storage terms of the step from the old levels: stat_src1..3 of the momentum equations and
// stat_src4..5 of the pressure-correction equation, for every active cell. The implicit storage
// coefficient is kept from turning positive where the extrapolated depth of three levels would
// fall below hmin.
void flow_srcsnk_static(FlowState& f, const GridGeometry& g, const TimeScheme& ts, double grav,
                        double hmin);

// The momentum equations: face coefficients acoef by the weighting function, the explicit
// sources su, sv (pressure gradient and Coriolis force) and the shared implicit source sp
// (storage and bottom friction). fric_aux_b receives the friction term times the cell area.
void coeffsourcesink_uv(FlowState& f, const GridGeometry& g, ConvFn weight, const FlowFriction& fr,
                        Array1<double>& fric_aux_b);

// The pressure-correction equation after the momentum solves: anbap, dap, uhat, vhat; the
// SIMPLEC face coefficients; the face fluxes by momentum interpolation (with the skewness
// correction when it is on; `flux_gradients` fills the gradients of uhat, vhat and dap that it
// needs) and the fluxes of boundary faces; the continuity residual as source.
struct PressureEquation {
  double vel_relax = 0.8;  // the under-relaxation of the momentum equations
  bool skewness_correction = false;
};
void coefsourcesink_pp(FlowState& f, const GridGeometry& g, const Array2<double>& c2f,
                       const TimeScheme& ts, const PressureEquation& pe, const FlowLinks& links,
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
          const Boundaries& b, const PressureUpdate& pu);

// Velocity gradients, p at the faces, the face depths and the pressure gradient of every active
// cell (by the divergence theorem over its faces).
void flow_grad_interp(FlowState& f, const GridGeometry& g, const Array2<double>& c2f,
                      const DerCoef& coef_b, int limiter, bool skewness_correction, double gravinv,
                      double hmin);

// The convergence test after an outer iteration `iter` with the residuals res (pressure
// correction, U, V first). stats are the extremes that debug mode checks. Returns the status and,
// in debug mode, writes the coded line of a decision.
int flow_conv_test(ConvTest& t, const HydroSettings& s, int iter, const std::array<double, 5>& res,
                   const StepStats& stats, bool debug_mode, Diag& d);

// After the iteration: water level, dry cells reset, cell velocities of Cartesian and
// telescoping grids bounded by their faces' normal velocities, current speed, facevel, and the
// check of the flux boundaries' flux.
void velface_eta(FlowState& f, const GridGeometry& g, const Boundaries& b, double gravinv,
                 double hmin, Diag& d);

// How the budgets read the water a cell holds: its depth h while wet, its own level's depth
// where the minimum depth holds h above that level (a cell running dry), hdry while dry.
struct WaterDepth {
  double gravinv = 1.0 / 9.81;
  double hmin = 0.05;
};

// The water volumes of the step and of the run, written as a block of seven lines.
void flow_water_balance(WaterBalance& wb, const FlowState& f, const GridGeometry& g,
                        const Boundaries& b, const TimeScheme& ts, double ramp,
                        const PrecipEvap& pe, const WaterDepth& w, Diag& d);

// Per active cell, the volume (m3) by which the last step fails to balance: storage change plus
// outflow minus precipitation.
void flow_volres(const FlowState& f, const GridGeometry& g, const TimeScheme& ts, double ramp,
                 const PrecipEvap& pe, const WaterDepth& w, Array1<double>& volres);

// ---- Debug-mode checks of the assembled equations ----

// NaN in the momentum sources or coefficients, and flux or coefficients at faces with a dry
// side: a warning and the cell dump for each finding. Returns the status (diverged after any
// finding, else continue).
int flow_uv_check(FlowModel& m);
// NaN in the sources or coefficients of equation ieq as assembled in su, sp, acoef: a screen
// line and the cell dump for each finding. Returns the status as flow_uv_check.
int equation_nan_scan(FlowModel& m, int ieq);

}  // namespace kav
