/*
 * Advances the run clock once per step and, now and then, prints a progress block on simulated and
 * clock time. flow_timestep bumps the step count, halves the step when the previous solve asked
 * for it, and doubles it back once pressure residuals stay low. It then moves simulation time,
 * hours and the ramp forward. RunClock carries the speed baseline (clock_last, time_sec_last) from
 * one progress block to the next.
 */
#include "core/run_clock.h"

#include <cmath>

#include "core/clock.h"
#include "core/fortran_format.h"

namespace kav {

namespace {
// Solver status that asks for a smaller step.
constexpr int kStatusReduce = 3;
}

void progress_block(RunClock& c, Diag& d) {
  const double now = time_elapsed_clock();
  const double elapsed = now - c.clock_start;
  const double interval = now - c.clock_last;
  // With no clock time passed since the last block the speed is unknown: show 0.
  const double speed = interval > 0.0 ? (c.time_sec - c.time_sec_last) / interval : 0.0;
  // E.g. 3600 simulated seconds left at speed 10 gives 360 clock seconds.
  const double remaining = speed > 0.0 ? (c.end_time_sec - c.time_sec) / speed : 0.0;
  c.clock_last = now;
  c.time_sec_last = c.time_sec;
  diag_print(d, {"", "Elapsed Simulation Time:  " + time_sec2str(d, c.time_sec_d, 100)});
  diag_print(d, {"Elapsed Clock Time:       " + time_sec2str(d, elapsed, 100)});
  diag_print(d, {"Computational Speed:      " + fort_f(speed, 10, 3)});
  diag_print(d, {"Remaining Clock Time:     " + time_sec2str(d, remaining, 100)});
}

void flow_timestep(RunClock& c, Diag& d, int solver_status, double pres_residual,
                   double pres_target_res, double implicit_weighting_factor) {
  c.nstep += 1;
  if (c.nstep == 11 || (c.print_interval_steps > 0 && c.nstep % c.print_interval_steps == 0))
    progress_block(c, d);

  bool changed = false;
  // Ratios 1, 2, 4, 8 pass, so the step is halved at most four times, down to dt_base/16.
  if (solver_status == kStatusReduce && c.dt_base / c.dt_d <= 8.0) {
    diag_screen(d, list_record("Time Step Reduced"));
    c.dt_reductions += 1;
    c.dt_d = c.dt_base / std::pow(2.0, c.dt_reductions);
    c.dt = c.dt_d;
    changed = true;
  } else if (c.dt_reductions > 0 && c.dt_recalc_count >= 2 &&
             (pres_residual < pres_target_res / 100.0 ||
              (c.dt_recalc_count >= 4 && pres_residual < pres_target_res / 10.0))) {
    // Double the step again only where the doubled step lands on one of its own multiples.
    const double candidate = c.dt_base / std::pow(2.0, c.dt_reductions - 1);
    // E.g. base 60 s, two reductions: candidate 30 s; at time 90 s, fmod(120, 30) = 0, so the step
    // doubles.
    const double r = std::fmod(c.time_sec_d + candidate, candidate);
    if (r < 0.01 || std::fabs(r) / candidate < 0.01) {
      c.dt_d = c.dt = candidate;
      c.dt_reductions -= 1;
      changed = true;
    }
  }
  // After a change the count restarts at 1, so recovery waits at least two steps.
  c.dt_recalc_count = (changed ? 0 : c.dt_recalc_count) + 1;

  c.time_sec_d += c.dt_d;
  c.time_sec = c.time_sec_d;
  c.timehrs = c.time_sec / 3600.0;
  c.ramp = ramp_cosine(c.timehrs, c.ramp_duration);
  // Three-level stepping needs an older level, a non-negligible weighting and a step equal to
  // dt_prev.
  c.time_levels = (c.older_level && implicit_weighting_factor > 1e-4 &&
                   std::fabs(c.dt - c.dt_prev) < 1e-4)
                      ? 2
                      : 1;
  // The level this step starts from is the older one of the next.
  c.older_level = true;
}

}  // namespace kav
