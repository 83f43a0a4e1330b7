#pragma once
// The flow run from set-up to end: set-up sequence, time loop, clock and run frame.
#include <functional>

#include "run/flow_model.h"

namespace kav {

// The per-step work that the time loop calls in its fixed order: the hydrodynamic time step and
// the output of what is due. Tests replace them with scripted ones.
struct StepHooks {
  std::function<void(FlowModel&)> flow_step;
  std::function<void(FlowModel&)> output;
};

void flow_driver(FlowModel& m);
// Output at the start (unless a hot start already holds it), then steps until the end time.
void flow_time_loop(FlowModel& m, const StepHooks& hooks);
void flow_init(FlowModel& m);
// Moves the new time level to the old ones at the end of a step.
void flow_update(FlowModel& m);
void start_message(FlowModel& m);
void end_summary(FlowModel& m);

}  // namespace kav
