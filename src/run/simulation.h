#pragma once
// The simulation object: everything one run of the program holds. `main` creates it and passes
// it down; the run set-up fills the run control and the diagnostics, the flow set-up the flow
// model. The flow and wave models do not know each other: what passes between them is the
// steering's, moved by the top.
#include "core/diag.h"
#include "core/run_control.h"
#include "core/run_lock.h"
#include "model/flow_model.h"
#include "steering/steer_state.h"
#include "steering/steering.h"
#include "wave_model/wave_model.h"

namespace kav {

struct Simulation {
  Simulation() = default;
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  RunControl run;
  Diag diag;
  SteerSettings steer;     // the steering's cards
  SteerState steer_state;  // what passes between the two models, and the stencils between grids
  FlowModel flow_model;
  WaveModel wave_model;
  RunLock lock;  // held from the set-up to the end: no second run of the case in its folder
};

}  // namespace kav
