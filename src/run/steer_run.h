#pragma once
// The flow model steering the spectral wave model (run mode 3): the first wave run and the
// exchange of every flow step. The simulation object holds both models; these routines move
// fields between them through the steering's state.
#include "output/global_output.h"
#include "run/simulation.h"

namespace kav {

// The first wave run (steering cycle 1) at the flow model's start time, the steering state and
// the stencils between the grids (read from or written to their cache files), the first wave
// fields on the flow grid at both wave times, fitted to the depths, and the friction and eddy
// viscosity under them.
void wave_init_steered(Simulation& sim);

// What a steered run's hot-start file carries of the exchange, added to `more` (nothing outside a
// steered run): the wave times and cycle, the fields of both wave times, the wave grid's state;
// a run started from the file continues the exchange from it instead of running the wave model.
void steer_hotstart_state(Simulation& sim, std::vector<HotstartProperty>& more);

// The exchange before a flow step: when the flow time has passed the later wave time, a new
// steering cycle (the flow state handed to the wave grid, one wave spectrum run, its fields
// brought back as the later wave time's, one steering interval on); then the roller's field on
// the flow grid. Does nothing outside run mode 3. A negative steering interval stops the run.
void steer_wave_eval(Simulation& sim);

// The roller's fields on the flow grid for the result files, held in `rows`: the roller field of
// the exchange and the roller's force and dissipation interpolated from the wave grid. Null
// unless a steered run has the roller on.
struct SteerRollerRows {
  Array1<double> stress_x, stress_y, diss;
  RollerFields fields;
};
const RollerFields* steer_roller_rows(const Simulation& sim, SteerRollerRows& rows);

// One step of a steered run as the time loop takes it (sim_solve_step: clock, exchange,
// forcing, flow, sediment and salinity steps), then the new level made the old one; the loop's
// output and hot-start files are left out.
void sim_advance(Simulation& sim);

}  // namespace kav
