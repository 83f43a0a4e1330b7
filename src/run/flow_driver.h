#pragma once
// The flow run from set-up to end: set-up sequence, time loop, clock and run frame.
#include "run/flow_model.h"

namespace kav {

void flow_driver(FlowModel& m);
void flow_init(FlowModel& m);
void start_message(FlowModel& m);
void end_summary(FlowModel& m);

}  // namespace kav
