#pragma once
// Where a flow step's time goes, for the flow-step benchmarks: the share of each phase and the
// step's time against a memory-bandwidth bound.
//
// The model times its own phases (FlowStepState: solves, assembly, gradients and corrections).
// Inside the solves, the incomplete LU factorisation and its triangular solves are timed by
// wrapping the two kernels at link time (flow_step_phases.cmake), so the program itself carries
// no clock in the solver kernels. Where the two momentum equations are solved side by side, the
// kernels of the second count in the calls but not in the time: its time shows in the other
// solver work as far as it outlasts the first.
//
// The bandwidth bound is the bytes a step moves divided by the bandwidth a triad loop
// (a = b + s*c, 24 bytes per element) reaches on one core. The bytes are an estimate counted from
// the sizes of the arrays and matrices each phase reads and writes, each once per pass:
//   factorisation      per call: the matrix (value and column) read, the factors written
//   triangular solves  per call: the factors read, the right-hand side read, the result written
//   other solver work  per preconditioner application: the matrix-vector product and six vector
//                      passes of the orthogonalisation; per solve: the copy into compressed rows
//                      and six vector passes (relaxation, residual, update)
//   assembly           per outer iteration, for the momentum and the pressure equations: five
//                      face arrays read and the coefficients written, twelve cell arrays
//   gradients          per outer iteration, six gradients: two coefficient arrays per face, the
//                      field read and two components written
// The rest of the step (wetting and drying, fluxes, friction, the convergence test) is not
// counted, so the bound is a lower one.
#include <benchmark/benchmark.h>

#include "model/flow_model.h"

namespace kav::bench {

// Counts and wall-clock seconds of the wrapped kernels since the last reset ("ilu applies" is
// the triangular solves per step, "factorisations" the factorisations per step).
struct IluClock {
  long factorisations = 0;
  long solves = 0;
  double factor_seconds = 0.0;
  double solve_seconds = 0.0;
};
IluClock& ilu_clock();

// Clears the step's phase clocks and the kernels' counts before the timed steps.
void phases_reset(FlowModel& m);

// Sets the counters of a flow-step benchmark after `steps` timed steps taking `seconds` in all:
// "cells*steps/s", the outer iterations per step, the share of each phase, the estimated bytes
// per step ("GB/step"), the bandwidth bound ("bound s/step") and the step's time over it
// ("x bound").
void phases_report(benchmark::State& state, const FlowModel& m, long steps, double seconds,
                   long outer_iterations);

}  // namespace kav::bench
