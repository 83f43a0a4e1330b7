#pragma once
// The whole flow model: one of each component's structs, the run control, the clock and the
// diagnostics. The driver creates it and passes it down; nothing else holds model state.
#include "output/output.h"
#include "run/diag.h"
#include "run/run_clock.h"
#include "run/run_control.h"
#include "steering/steering.h"

namespace kav {

struct FlowModel {
  RunControl run;
  Diag diag;
  RunClock clock;
  SteerSettings steer;
  OutputSettings output;
  HotstartSettings hotstart;
};

}  // namespace kav
