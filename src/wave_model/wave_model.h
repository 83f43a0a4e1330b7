#pragma once
// The spectral wave model.
#include "core/diag.h"
#include "core/run_control.h"

namespace kav {

// The spectral wave model's own state, allocated to the grid it reads.
struct WaveModel {};

// Runs the spectral wave model for the run as set up. The wave model is not part of this
// version of the program: the call stops the run with a message that says so.
void wave_model_run(WaveModel& w, const RunControl& run, Diag& d);

}  // namespace kav
