#pragma once
// The flow model as a whole: one of each flow component's structs, the forcing that the
// components give the flow step, and the routines that drive the components in their fixed
// order (the step, the derived state, the forcing). The simulation object owns one; the set-up
// sequence fills it. It holds no pointer into itself or anything else, and cannot be copied.
#include <deque>
#include <functional>

#include "boundary/boundary.h"
#include "core/diag.h"
#include "core/run_clock.h"
#include "flow/flow_forcing.h"
#include "flow/flow_step.h"
#include "flow/friction.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "met/met.h"
#include "operators/derivatives.h"
#include "output/global_output.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sed_morph.h"
#include "sediment/sediment.h"
#include "solvers/solve.h"
#include "structures/structures.h"
#include "waves/quasi3d.h"
#include "waves/waves.h"

namespace kav {

struct FlowModel {
  FlowModel() = default;
  FlowModel(const FlowModel&) = delete;
  FlowModel& operator=(const FlowModel&) = delete;

  RunClock clock;
  GridSettings grid_settings;
  GridGeometry grid;
  Solvers solvers;
  HydroSettings hydro;
  FlowState flow;
  FlowLinks links;      // what the boundaries and structures give the flow routines
  FlowForcing forcing;  // the sources and given fluxes of the step
  Array2<double> c2f;   // cell-to-face weights of every face
  DerSettings der;
  DerCoef der_coef_a;  // gradient coefficients that ignore the wet state
  DerCoef der_coef_b;  // the same over wet cells only, renewed where the wet state changes
  int flow_iter = 0;   // outer iteration of the current flow step
  FlowStepState step;  // the flow step's own state
  FricSettings fric;
  FricState friction;
  Boundaries bound;
  Structures structs;
  HotstartSettings hotstart;
  SedSettings sed;
  SedState sed_state;  // built by sed_init when sediment transport is on
  SalSettings sal;
  SalState sal_state;  // built by sal_init when salinity transport is on
  MetSettings met;
  RollerSettings rol;
  OutputSettings output;
  StatSettings stat;
  WaveSettings wave;
  Q3dSettings q3d;              // no card sets them: the quasi-3D coefficients stay zero
  Q3dBoundaryTerms q3d_terms;   // never allocated while the quasi-3D mode stays off
  WaveFields waves;             // wave fields on the flow grid (run modes 4 and 5)
  WaveDatasetInput wave_input;  // where the wave datasets are and how they are treated
};

// ---- The step ----

// The forcing of the coming step: cleared, then filled by the components that give any, in
// their fixed order (boundaries, meteorology, waves, structures). With none of them on, the
// forcing stays as it is, so a caller may set it by hand.
void flow_forcing_eval(FlowModel& m, Diag& d);

// What the structure routines read of the clock and the hydrodynamics.
StructStepInputs struct_inputs(const FlowModel& m);

// One time step at the clock's time. With the variable time step on, a diverged step is
// recomputed from the old time level with half the step, again and again, until it succeeds or
// the step would be 1/256 of the base step ("Model is divergent"); without it a divergence stops
// the run at once.
void flow_imp(FlowModel& m, Diag& d);

// Restores the old time level, halves the step once more (fatal at the floor) and recomputes the
// fields derived from the state, ready for the step to be solved again.
void flow_recalculate(FlowModel& m, Diag& d);

// The vertical sediment mixing coefficient of every active cell and size class, for the capacity
// formulas that do not give one themselves (all but LUND-VETR): the quasi-3D eddy viscosity of
// the cell's depth, mean bed shear stress and surface shear velocity (from breaking waves, the
// roller and the wind) over the Schmidt number.
void sed_vertical_mixing(FlowModel& m);

// Moves the new time level to the old ones at the end of a step.
void flow_update(FlowModel& m);

// With MAKE_FLOW_1D on a Cartesian grid: u, v and p of every column (the cells of one column
// index i) replaced by their means over the column's active cells, and uv by the speed of the
// mean velocity. Nothing in the time step calls it (the card reader warns so).
void flow_make_1d(FlowModel& m);
// Releases the flow state arrays of the run (hydro_dealloc).
void flow_dealloc(FlowModel& m);

// Bottom friction, then eddy viscosity, of the state as it stands.
void flow_friction_eddyvis(FlowModel& m);

// What the wave wet/dry pass does in this run: the wave (and, with the roller's flux velocity, the
// roller's) mass-flux velocity with WAVE_TRANSPORT_VELOCITY, and the wet indicator of a steered
// run with sediment transport.
WaveWetDrySettings wave_wetdry_settings(const FlowModel& m);

// The model's state as it stands, as one step of the debug datasets, for the user to inspect
// when the model gives up or an equation holds a value that is not a number.
void flow_debug_output(const FlowModel& m, Diag& d);

// ---- The state ----

// Everything that follows from the water level, the velocities and the bed: wet and dry cells
// (ponding switched on when every active cell is dry), the wet-only gradient coefficients, the
// old wet flags, the water surface elevation, the start depths of the water balance, the bed
// slopes and face beds, the gradients and face values of the flow, the face fluxes from the
// velocities (unless fluxes_given: a file supplied them) with the forcing's given fluxes, the
// friction and the eddy viscosity. The set-up, a hot start and a bed change call it. With
// flags_given (a hot-start file kept the step's wet flags) the flags stand as they are, and the
// wet and dry pass only decides whether ponding is on; the next step's pass then sees the cells
// that wet or dry, as it would have without the restart. With gradients_given (a hot-start file
// kept the gradients the step left) the velocity gradients stand as read, and the face values,
// friction and eddy viscosity are taken with them; with face_bed the face beds stand as read.
// Without dry_water a dry cell holds the water its level gives (none at or below its bed), not
// what an earlier state left in hdry.
// The bed slopes follow from the bed alone,
// however often the state is derived.
struct DerivedGiven {
  bool fluxes = false;
  bool flags = false;
  bool gradients = false;
  bool face_bed = false;   // the face beds stand as read
  bool dry_water = false;  // the water held by dry cells (hdry) stands as the hot start set it
  // The eddy viscosity of the cells and their faces stands as read: the step took it in its last
  // iteration, before the level and the flags it ended with.
  bool viscosity = false;
  bool pressure_gradient = false;  // the pressure gradient stands as read
};
void flow_derive_state(FlowModel& m, Diag& d, DerivedGiven given = {});

// ---- Hot start ----

// Turns the initial condition read at a hot start into a consistent state: the start time
// (ic_time when given, else the earlier run's last output time, else 0) on the clock; depths,
// wet flags and levels from the pressure and the bed (wet flags, dry-cell water and the older
// time level as read when the file held them); the open boundaries' dummy cells from their
// cells; the new level made the old one.
void hotstart_init(FlowModel& m, Diag& d);
// After the state is derived at a hot start: the dummy cells' water level as the file keeps it
// (the derivation takes it from their pressure, the boundaries set it otherwise).
void hotstart_ghost_levels(FlowModel& m);
// The water level (and, in the records that keep them, the velocities) that each boundary
// record's ramp starts from become those of its cells in the state (a dry cell's: the surface its
// pressure gives).
// A hot-start file that kept the ramp start of every record (`kept`, as hotstart_ramp_start gives
// it) restores it instead: a restart within the ramp then ramps from where the run started.
void hotstart_boundary_levels(Boundaries& b, const FlowState& f, double gravinv,
                              const std::vector<double>& kept = {});

// The levels (and velocities) the boundary records ramp from, record by record in a fixed order.
std::vector<double> hotstart_ramp_start(const Boundaries& b);

// ---- Salinity ----

// The flow's open boundaries as salinity boundaries, in their fixed order: flux, tidal,
// water-level, multiple water-level, multiple water-level and velocity, cross-shore, nested and
// tidal-database strings.
std::vector<SalBoundSource> sal_bound_sources(const Boundaries& b);
// Builds the salinity boundaries from the open boundaries and sets the initial salinity.
void sal_init(FlowModel& m, Diag& d);
// The salinity step after the flow step, at the clock's time. A solution that is not a number
// stops the run with the cell dump.
void sal_imp(FlowModel& m, Diag& d);

// ---- Sediment ----

// The open faces of every boundary string, as the sediment routines take them.
std::vector<SedOpenFace> sed_open_faces(const FlowModel& m);
// The sediment step after the flow step, at the clock's time: capacities, inflow and the
// coefficients of the step, the transport equations of the size classes iterated with the bed
// change, then with the morphology on the new bed, its slopes and face beds and the depths
// (the concentrations rescaled so that each water column keeps its sediment). A solve or an
// equation that is not a number writes the debug datasets and stops the run.
void sed_imp(FlowModel& m, Diag& d);
// The morphology switch of a step at timehrs (the bed moves from MORPH_START_TIME on, with an
// acceleration factor of at least 1e-6) and the bed-composition switch (off for good once its
// start time lies ahead). The friction's bed-slope factor reads the first.
void sed_morph_switch(SedSettings& s, double timehrs);
// The sediment's share of the end-of-step update: zb1, Ctk1 (and ctk2), btk1 (and btk2) where
// the correction varies, the top-layer fractions and layer thicknesses of a sorted bed.
void sed_update(FlowModel& m, bool three_levels);
// A recomputed step starts again from the old level: bed, concentrations, corrections, bed.
void sed_restore(FlowModel& m);

// Arrays that the sediment's output and hot-start datasets point into, kept until written.
struct SedFieldWork {
  std::deque<Array1<double>> arrays;
};
// The sediment's fields of the result datasets: per class, per bed layer as the switches ask; the
// concentration residual in debug mode.
void sed_output_fields(const FlowModel& m, const OutputSwitches& sw, bool debug_mode,
                       OutputSediment& o, SedFieldWork& work);
// The sediment's debug datasets: the totals, the first class's correction factors, the
// adaptation lengths and, in a multi-size run, the grain sizes in mm (kept in `work`).
void sed_debug_fields(const FlowModel& m, DebugFields::Sediment& o,
                      std::deque<Array1<double>>& work);
// The sediment's share of the hot-start file: the datasets and the running budget.
void sed_hotstart_fields(const FlowModel& m, HotstartFields& hf, SedFieldWork& work);
// At a hot start from a model data file, before the hot-start initialisation: the bed, the
// concentrations, the bed layers, the bed change, the correction factors and the running budget
// that the file holds. Concentrations it lacks are set to equilibrium by sed_hotstart_equilibrium
// once the flow state is derived.
void sed_hotstart_read(FlowModel& m, Diag& d);
void sed_hotstart_equilibrium(FlowModel& m, Diag& d);

// The bed slopes from the bed alone and the face beds from them.
void flow_bed_slopes(FlowModel& m);
// The debug datasets of the state as it stands (before a stop).
void flow_debug_output(const FlowModel& m, Diag& d);

// ---- Calling interface ----

// Gives every active cell the water level eta(x, y) at its centre (the dummy cells that of their
// cell), derives the state from it and makes it the old time level too, as a start.
void flow_set_level(FlowModel& m, Diag& d, const std::function<double(double, double)>& eta);

// One step of the time loop without output: the clock, the forcing, the step, sediment and
// salinity when they are on, the new level made the old one.
void flow_advance(FlowModel& m, Diag& d);

// The water the active cells hold (m3), as the water balance counts it: a wet cell its level
// above its bed, a dry cell the water it kept when it ran dry (hdry).
double flow_volume(const FlowModel& m);

// ---- Debug-mode checks of the assembled equations ----

// NaN in the momentum sources or coefficients, and flux or coefficients at faces with a dry
// side: a warning and the cell dump for each finding. Returns the status (diverged after any
// finding, else continue).
int flow_uv_check(const FlowModel& m, Diag& d);
// NaN in the sources or coefficients of equation ieq as assembled in su, sp, acoef: a screen
// line and the cell dump for each finding. Returns the status as flow_uv_check.
int equation_nan_scan(const FlowModel& m, Diag& d, int ieq);
// The same scan for the transport equations (4 sediment, 5 salinity), before they are solved.
// It reports, writes the debug datasets once when it found anything, and returns; the flow
// step's status for the next step stays as it was.
int transport_nan_check(const FlowModel& m, Diag& d, int ieq);

}  // namespace kav
