#pragma once
// The output step: result datasets over the whole grid at the groups' output times.
#include "core/diag.h"
#include "core/run_clock.h"
#include "flow/flow_forcing.h"
#include "flow/flow_step.h"
#include "flow/friction.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "operators/derivatives.h"
#include "output/output.h"

namespace kav {

// The fields the result datasets are made of, and what the volume residual needs.
struct OutputFields {
  const GridGeometry& g;
  const FlowState& f;
  const HydroSettings& hydro;
  const FricState& fric;
  const DerCoef& der_coef_b;
  TimeScheme ts;
  double ramp = 1.0;
  const PrecipEvap& precip;
  const FlowForcing& forcing;
};

// The datasets of every group due at the clock's time, group by group in their fixed order.
// printed: whether this output step has written its " WRITING GLOBAL OUTPUT - " line.
void output_global_datasets(OutputSettings& s, const OutputFields& x, RunClock& c, Diag& d,
                            bool& printed);

// The output step of the time loop.
void output_eval(OutputSettings& s, const OutputFields& x, RunClock& c, Diag& d);

}  // namespace kav
