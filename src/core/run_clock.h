#pragma once
// The run clock: step counter, step size with its reductions, and simulation time.
namespace kav {

struct RunClock {
  int nstep = 0;
  // The state holds the level of the step before the current one (a step was taken, or a
  // hot-start file gave it), which a three-level step needs: a step count carried on from a
  // hot-start file does not tell.
  bool older_level = false;
  int print_interval_steps = 20;
  double dt_base = 0.0;  // s, card HYDRO_TIMESTEP
  double dt_d = 0.0;     // s, the current step
  double dt = 0.0;       // s (kept apart from dt_d where the step logic compares the two)
  double dt_prev = 0.0;
  int dt_reductions = 0;
  int dt_recalc_count = 0;
  double time_sec_d = 0.0;
  double time_sec = 0.0;
  double timehrs = 0.0;
  double end_time_sec = 0.0;
  double simulation_duration = 0.0;  // h
  double ramp = 1.0;
  double ramp_duration = 0.0;  // days on the card, hours here
  int time_levels = 1;
  int start_year = 0, start_month = 0, start_day = 0;
  int start_hour = 0, start_minute = 0, start_second = 0;
  double start_time_ref = 0.0;  // the start as a day count (days since 1899-12-30)
  double met_time_ref = 0.0;    // h, 24 * start_time_ref
  double bnd_time_ref = 0.0;    // h from 1 January 00:00 of the starting year to the start
  double sal_time_ref = 0.0;    // s, the clock's start time (a hot start sets it)
  double cpu_start = 0.0;
  double clock_start = 0.0;
  double clock_last = 0.0;
  double time_sec_last = 0.0;
};

}  // namespace kav

#include "core/diag.h"

namespace kav {

// Advances the clock at the start of a step: step counter, progress block, step size with its
// reduction (after a step that asked for it) and recovery, time, ramp and time levels.
// solver_status and pres_residual are what the previous step left; pres_target_res and
// implicit_weighting_factor are hydrodynamic settings.
void flow_timestep(RunClock& c, Diag& d, int solver_status, double pres_residual,
                   double pres_target_res, double implicit_weighting_factor);

// The progress block: simulated and clock time so far, speed and the clock time remaining.
void progress_block(RunClock& c, Diag& d);

}  // namespace kav
