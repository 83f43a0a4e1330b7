#include "run/flow_driver.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/fortran_format.h"
#include "core/held_stops.h"
#include "output/global_output.h"
#include "run/run_setup.h"
#include "run/steer_run.h"

namespace kav {

namespace {

std::string now_text(Diag& d) {
  const DateTime t = local_date_time();
  return time_cal2str(d, 100, t.year, t.month, t.day, t.hour, t.minute, t.second);
}

MetFields met_fields(const FlowModel& m) {
  const MetSettings& s = m.met;
  MetFields f;
  f.wind_curve = s.wind_curve_on;
  f.wind_cells = s.wind_file_on || s.met_station_on;
  f.stress_only = s.wind_file_format == 7 && s.wind_file_on;
  f.wndx_const = s.wndx_const;
  f.wndy_const = s.wndy_const;
  f.tauwindx_const = s.tauwindx_const;
  f.tauwindy_const = s.tauwindy_const;
  f.wndx = &s.wndx;
  f.wndy = &s.wndy;
  f.tauwindx = &s.tauwindx;
  f.tauwindy = &s.tauwindy;
  f.pressure_curve = s.pressure_curve_on && !s.pressure_file_on;
  f.pressatm_const = s.pressure_const;
  if (s.pressure_file_on) {
    f.pressatm = &s.pressatm;
    f.pressatmdx = &s.pressatmdx;
    f.pressatmdy = &s.pressatmdy;
  }
  f.rhow = m.hydro.rhow;
  return f;
}

void output_step(FlowModel& m, const RunControl& run, Diag& d, const RollerFields* roller,
                 bool results, bool records = true) {
  OutputFields x{m.grid,       m.flow,        m.hydro,
                 m.friction,   m.der_coef_b,  flow_time_scheme(m.clock, m.hydro),
                 m.clock.ramp, m.step.precip, m.forcing};
  x.roller = roller;
  if (m.sal.calc_salinity) x.sal = &m.sal_state.sal;
  x.met = met_fields(m);
  if (m.waves.on) x.waves = &m.waves;
  x.steered_waves = run.run_mode == 3;
  OutputSediment sed;
  SedFieldWork work;
  if (m.sed.calc_sediment_transport) {
    sed_output_fields(m, m.output.sw, d.debug_mode, sed, work);
    x.sed = &sed;
  }
  output_eval(m.output, x, m.clock, d, results, records);
}

bool stat_any_on(const StatSettings& s) {
  return s.flow.on || s.sed.on || s.sal.on || s.wave.on;
}

void stat_step(FlowModel& m, Diag& d) {
  if (!stat_any_on(m.stat)) return;
  StatFields x{
      m.grid, m.flow, m.hydro, m.der_coef_b, m.output.time_ref_out, m.output.kora_compression};
  if (m.sal.calc_salinity) {
    x.sal = &m.sal_state.sal;
    x.rssal = &m.sal_state.rssal;
  }
  if (m.waves.on) x.waves = &m.waves;
  if (m.sed.calc_sediment_transport) {
    x.qtx = &m.sed_state.qtx;
    x.qty = &m.sed_state.qty;
    x.conc_res = &m.sed_state.conc_res;
  }
  stat_eval(m.stat, x, m.clock, d);
}

}  // namespace

void start_message(RunClock& c, Diag& d) {
  c.cpu_start = time_cpu();
  c.clock_start = c.clock_last = time_elapsed_clock();
  c.time_sec_last = c.time_sec;
  diag_records(d, {"", std::string(25, '*'), "  START OF SIMULATION ", "  " + now_text(d),
                   std::string(25, '*')});
}

std::string speed_text(double speed) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, "%.2f", speed);
  return fort_f(speed, std::max(8, n), 2);
}

void end_summary(const RunClock& c, const RunControl& run, Diag& d) {
  const double elapsed = time_elapsed_clock() - c.clock_start;
  const double cpu = time_cpu() - c.cpu_start;
  // A run that took no measurable clock time has no meaningful speed: show 0.
  const double speed = elapsed > 0.0 ? c.end_time_sec / elapsed : 0.0;
  Lines b = {"", std::string(33, '*'), "  END OF SIMULATION ", "  " + now_text(d),
             "  - Clock time: " + time_sec2str(d, elapsed)};
  if (run.flow_given) b.push_back("  - Computational Speed: " + speed_text(speed));
  b.push_back("  - CPU time:   " + time_sec2str(d, cpu));
  b.push_back(std::string(33, '*'));
  diag_records(d, b);
}

HotstartFields hotstart_fields(const FlowModel& m) {
  const GridGeometry& g = m.grid;
  const RunClock& c = m.clock;
  const HotstartClock clock{c.dt_reductions, c.dt_recalc_count, c.dt_d, m.solvers.solver_status,
                            m.solvers.residual[0]};
  HotstartFields hf{g, m.flow, m.hydro.implicit_weighting_factor > 1e-4, clock,
                    m.output.time_ref_out};
  hf.grav = m.hydro.grav;
  if (m.sal.calc_salinity) {
    hf.sal = &m.sal_state.sal;
    hf.sal1 = &m.sal_state.sal1;
    // The dummy cells' salinity, which the datasets of the cells leave out: the new level, then
    // the old.
    std::vector<double> ghosts;
    for (const Array1<double>* a : {&m.sal_state.sal, &m.sal_state.sal1})
      for (int i = g.ncells + 1; i <= g.ncellsD && i <= a->size(); ++i) ghosts.push_back((*a)(i));
    hf.more.push_back({"Boundary_State", "Salinity", ghosts, "dummy cells' salinity"});
  }
  if (stat_any_on(m.stat)) hf.stat = &m.stat;
  if ((m.wave.const_waves || m.waves.datasets) && m.waves.on) hf.const_waves = &m.waves;
  hf.more.push_back(
      {"Boundary_Ramp", "Start", hotstart_ramp_start(m.bound), "boundaries' ramp start"});
  // The steps taken so far and the time in seconds as the clock summed it, beside the step
  // control: a continued run counts on from them (the hours of the datasets' times, turned back
  // into seconds, may miss the sum by a rounding error).
  hf.more.push_back({"Run_Clock", "Elapsed", {static_cast<double>(c.nstep), c.time_sec_d},
                     "steps and seconds elapsed"});
  if (m.structs.cv_n > 0)
    hf.more.push_back({"Structures", "Culvert_Discharge",
                       std::vector<double>(m.structs.cv.q.begin(), m.structs.cv.q.end()),
                       "culverts' discharges"});
  return hf;
}

bool output_due(const RunClock& c, const HotstartSettings& hs) {
  return c.timehrs > hs.hot_start_time + kStepTolerance * c.dt_d / 3600.0;
}

bool records_due(const RunClock& c, const HotstartSettings& hs) {
  return output_due(c, hs) || (!hs.cold_start && c.timehrs > hs.hot_start_begin_time);
}

void sim_solve_step(Simulation& sim) {
  FlowModel& m = sim.flow_model;
  flow_timestep(m.clock, sim.diag, m.solvers.solver_status, m.solvers.residual[0],
                m.hydro.pres_target_res, m.hydro.implicit_weighting_factor);
  solve_new_step(m.solvers);
  steer_wave_eval(sim);
  flow_forcing_eval(m, sim.diag);
  flow_imp(m, sim.diag);
  if (m.sed.calc_sediment_transport) sed_imp(m, sim.diag);
  if (m.sal.calc_salinity) sal_imp(m, sim.diag);
}

namespace {

// A run stopped by a signal at the end of a step (or before its first, `first_step` the count it
// started from): what it reached and which files hold what, on the screen and in the diagnostic
// file, before it ends as the signal would. The save points' files take their closing lines, as
// at the run's end.
[[noreturn]] void stopped_by_signal(Simulation& sim, int first_step) {
  const FlowModel& m = sim.flow_model;
  if (m.output.save_points_on) save_point_close(m.output, sim.diag);
  const auto hours = [](double h) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", h);
    return std::string(buf);
  };
  // Each group's last record: the groups' intervals differ, and a file holds no record after its
  // group's last.
  double least = -1.0;
  std::string each;
  bool differ = false;
  for (const OutputGroup& g : m.output.groups) {
    if (!g.on || g.last_written <= 0 || g.last_written > g.ntimes()) continue;
    const double t = g.times[static_cast<size_t>(g.last_written - 1)];
    differ = differ || (least >= 0.0 && t != least);
    least = least < 0.0 ? t : std::min(least, t);
    each += (each.empty() ? "" : ", ") + g.name + " " + hours(t);
  }
  const std::string where =
      m.clock.nstep == first_step ? "before its first step." : "at the end of the step.";
  Lines l = {"",
             "STOPPED by " + std::string(DeferredStops::describe(DeferredStops::pending())) +
                 " at " + hours(m.clock.timehrs) + " hours of simulated time (step " +
                 std::to_string(m.clock.nstep) + "), " + where,
             "  Every file the run wrote is whole."};
  if (least >= 0.0)
    l.push_back("  The result files hold their records up to " + hours(least) + " hours" +
                (differ ? " (each group's last, in hours: " + each + ")" : std::string()) +
                (m.hotstart.hot_start_out
                     ? "; a run continued from a hot-start file writes the later ones."
                     : "."));
  diag_print(sim.diag, l);
  output_files_written(m.output, sim.diag);
  sim.lock.release();
  DeferredStops::stop();
}

// The time loop, under a deferral of stops by signal that the caller holds from before it
// (DeferredStops): a stop waits for the end of the step, or for the first output time, where the
// run can say what it wrote.
void time_loop(Simulation& sim) {
  FlowModel& m = sim.flow_model;
  RunClock& c = m.clock;
  const int first_step = c.nstep;
  // A restarted run continues the earlier run's text files from its start time on: each loses
  // the records later than it, which the run writes again.
  if (!m.hotstart.cold_start) {
    stops_test_pause("text_trim");
    text_output_restart(m.output, m.hotstart.hot_start_begin_time, sim.diag);
    m.structs.logs.continue_after = m.hotstart.hot_start_begin_time;
  }
  SteerRollerRows roller;
  {
    // A stop by signal waits until every file of the output time has its record.
    HeldStops held;
    if (records_due(c, m.hotstart)) {
      output_step(m, sim.run, sim.diag, steer_roller_rows(sim, roller), true);
      stat_step(m, sim.diag);
    } else if (!m.hotstart.cold_start) {
      // The records at the start time that a result file of the run continued may lack.
      output_step(m, sim.run, sim.diag, steer_roller_rows(sim, roller), false, false);
    }
  }
  // The end is reached by the step that comes within a small part of a step of it: a duration
  // that is not exact in binary takes no step more. A stop asked once no step is left ends the
  // run as it would have ended.
  const auto steps_left = [&c] { return c.end_time_sec - c.time_sec_d > kStepTolerance * c.dt_d; };
  if (DeferredStops::pending() != 0 && steps_left()) stopped_by_signal(sim, first_step);
  while (steps_left()) {
    const double t_prev = c.time_sec_d;
    sim_solve_step(sim);
    {
      HeldStops held;
      if (records_due(c, m.hotstart)) {
        output_step(m, sim.run, sim.diag, steer_roller_rows(sim, roller), true);
        stat_step(m, sim.diag);
      }
      // After the statistics of the step, which the file carries.
      if (m.hotstart.hot_start_out && hotstart_due(m.hotstart, t_prev, c.time_sec_d, c.dt_base)) {
        SedFieldWork work;
        HotstartFields hf = hotstart_fields(m);
        sed_hotstart_fields(m, hf, work);
        steer_hotstart_state(sim, hf.more);
        hotstart_write(m.hotstart, hf, t_prev, c.time_sec_d, c.dt_base, sim.diag);
      }
    }
    flow_update(m);
    if (DeferredStops::pending() != 0 && steps_left()) stopped_by_signal(sim, first_step);
  }
  DeferredStops::steps_done();
  output_end(m.output, c.time_sec_d / 3600.0, sim.diag);
  if (m.output.save_points_on) save_point_close(m.output, sim.diag);
}

}  // namespace

void flow_time_loop(Simulation& sim) {
  DeferredStops deferred(sim.run.run_mode == 3);
  time_loop(sim);
}

void flow_open(Simulation& sim, const std::string& control_file) {
  steer_default(sim.run, sim.steer);
  run_setup(sim, {control_file});
  write_banner(sim);
  flow_init(sim);
}

void flow_driver(Simulation& sim) {
  flow_init(sim);
  start_message(sim.flow_model.clock, sim.diag);
  {
    // From before a continuation's trim of its text files until the end is written: a stop
    // after the last step lets the run end as it would have, with its summary and status.
    DeferredStops deferred(sim.run.run_mode == 3);
    time_loop(sim);
    bound_flux_warnings_end(sim.flow_model.bound, sim.diag);
    end_summary(sim.flow_model.clock, sim.run, sim.diag);
    // With the results, every other file the run wrote: the structures' discharge logs, the
    // wave model's files and the interpolation caches under steering, the statistics and
    // hot-start files, the grid's dumps.
    output_files_written(sim.flow_model.output, sim.diag);
    card_report_not_taken(sim.diag, sim.run.control_file);
    if (const int sig = DeferredStops::pending(); sig != 0)
      diag_print(sim.diag, {"", "A stop asked by " + std::string(DeferredStops::describe(sig)) +
                                    " came in the run's last step or after it: the run "
                                    "ended as it would have, every file whole."});
  }
  hydro_dealloc(sim.flow_model.flow);
}

}  // namespace kav
