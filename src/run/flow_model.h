#pragma once
// The whole flow model: one of each component's structs, the run control, the clock and the
// diagnostics. The driver creates it and passes it down; nothing else holds model state.
#include "boundary/boundary.h"
#include "flow/flow_step.h"
#include "flow/friction.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "met/met.h"
#include "operators/derivatives.h"
#include "output/output.h"
#include "core/diag.h"
#include "core/run_clock.h"
#include "core/run_control.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "solvers/solve.h"
#include "steering/steering.h"
#include "structures/structures.h"
#include "waves/waves.h"

namespace kav {

struct FlowModel {
  RunControl run;
  Diag diag;
  RunClock clock;
  SteerSettings steer;
  GridSettings grid_settings;
  GridGeometry grid;
  Solvers solvers;
  HydroSettings hydro;
  FlowState flow;
  FlowLinks links;     // what the flow routines need of the boundaries and structures
  Array2<double> c2f;  // cell-to-face weights of every face
  DerSettings der;
  DerCoef der_coef_a;  // gradient coefficients that ignore the wet state
  DerCoef der_coef_b;  // the same over wet cells only, renewed where the wet state changes
  int flow_iter = 0;   // outer iteration of the current flow step
  FlowStepState step;  // the flow step's own state and what it reads of the friction
  FricSettings fric;
  FricState friction;
  Boundaries bound;
  Structures structs;
  HotstartSettings hotstart;
  SedSettings sed;
  SalSettings sal;
  MetSettings met;
  RollerSettings rol;
  OutputSettings output;
  StatSettings stat;
  WaveSettings wave;
};

}  // namespace kav
