#include "run/flow_driver.h"

#include "core/fortran_format.h"
#include "core/clock.h"

namespace kav {

namespace {

std::string now_text(Diag& d) {
  const DateTime t = local_date_time();
  return time_cal2str(d, 100, t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace

void start_message(FlowModel& m) {
  RunClock& c = m.clock;
  c.cpu_start = time_cpu();
  c.clock_start = c.clock_last = time_elapsed_clock();
  c.time_sec_last = c.time_sec;
  diag_print(m.diag, {"", std::string(25, '*'), "  START OF SIMULATION ", "  " + now_text(m.diag),
                      std::string(25, '*')});
}

void end_summary(FlowModel& m) {
  RunClock& c = m.clock;
  const double elapsed = time_elapsed_clock() - c.clock_start;
  const double cpu = time_cpu() - c.cpu_start;
  // A run that took no measurable clock time has no meaningful speed: show 0.
  const double speed = elapsed > 0.0 ? c.end_time_sec / elapsed : 0.0;
  Lines b = {"", std::string(33, '*'), "  END OF SIMULATION ", "  " + now_text(m.diag),
             "  - Clock time: " + time_sec2str(m.diag, elapsed)};
  if (m.run.flow_given) b.push_back("  - Computational Speed: " + fort_f(speed, 8, 2));
  b.push_back("  - CPU time:   " + time_sec2str(m.diag, cpu));
  b.push_back(std::string(33, '*'));
  diag_print(m.diag, b);
}

void flow_time_loop(FlowModel& m, const StepHooks& hooks) {
  RunClock& c = m.clock;
  if (c.timehrs > m.hotstart.hot_start_time && hooks.output) hooks.output(m);
  while (c.end_time_sec > c.time_sec) {
    flow_timestep(c, m.diag, m.solvers.solver_status, m.solvers.residual[0],
                  m.hydro.pres_target_res, m.hydro.implicit_weighting_factor);
    if (hooks.flow_step) hooks.flow_step(m);
    if (c.timehrs > m.hotstart.hot_start_time && hooks.output) hooks.output(m);
    flow_update(m);
  }
}

void flow_update(FlowModel& m) {
  m.clock.dt_prev = m.clock.dt;
  FlowState& f = m.flow;
  const int n = m.grid.ncellsD;
  if (f.u.size() < n || f.u1.size() < n) return;  // no flow state (a clock-only run)
  const bool three_levels = m.hydro.implicit_weighting_factor > 1e-4;
  const bool clear_correction = m.hydro.solution_scheme == 0;
  const int nf = f.flux.dim1();
#pragma omp parallel
  {
    if (three_levels) {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        f.u2(i) = f.u1(i);
        f.v2(i) = f.v1(i);
        f.p2(i) = f.p1(i);
        f.h2(i) = f.h1(i);
      }
      // The implicit barrier of the loop: no level is overwritten before it has been saved.
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      f.u1(i) = f.u(i);
      f.v1(i) = f.v(i);
      f.p1(i) = f.p(i);
      f.h1(i) = f.h(i);
      f.iwet1(i) = f.iwet(i);
      for (int k = 1; k <= nf; ++k) f.flux1(k, i) = f.flux(k, i);
      if (clear_correction) {
        f.pp(i) = 0.0;
        f.dppx(i) = 0.0;
        f.dppy(i) = 0.0;
      }
    }
  }
}

void flow_driver(FlowModel& m) {
  flow_init(m);
  start_message(m);
  flow_time_loop(m, StepHooks{flow_imp, {}});
  end_summary(m);
  hydro_dealloc(m.flow);
}

}  // namespace kav
