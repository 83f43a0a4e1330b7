// Run mode 3: the first wave run and the exchange between the flow model and the wave model.
#include "run/steer_run.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/fortran_format.h"
#include "run/flow_driver.h"
#include "solvers/solve.h"
#include "steering/steer_exchange.h"

namespace kav {

namespace {

WaveRunContext wave_context(const Simulation& sim) {
  const FlowModel& m = sim.flow_model;
  WaveRunContext x;
  x.run_mode = 3;
  x.wave_path = sim.run.wave_path;
  x.wave_sim_file = sim.run.wave_sim_file;
  x.steer_cycle = sim.steer.steer_cycle;
  x.steering_interval = sim.steer.steering_interval;
  x.time_sec = m.clock.time_sec;
  x.cold_start = m.hotstart.cold_start;
  x.time_ref_out = m.output.time_ref_out;
  x.bed_method = sim.steer.flow_to_wave_bed_elevation;
  return x;
}

SteerFlowFields flow_fields(const FlowModel& m) {
  SteerFlowFields f;
  f.iwet = &m.flow.iwet;
  f.zb = &m.grid.zb;
  // The bed moves only with sediment transport, which keeps the bed of the start.
  f.zbinit = m.sed.calc_sediment_transport ? &m.sed_state.zbinit : &m.grid.zb;
  f.p = &m.flow.p;
  f.u = &m.flow.u;
  f.v = &m.flow.v;
  if (m.hydro.wave_transport_velocity) {
    f.us = &m.flow.us;
    f.vs = &m.flow.vs;
  }
  f.iwet_max = &m.waves.iwet_max;
  f.gravinv = m.hydro.gravinv;
  f.drying_depth = m.hydro.drying_depth;
  f.grid_angle = m.grid_settings.grid_angle;
  return f;
}

SteerWaveSettings wave_settings(const Simulation& sim) {
  const FlowModel& m = sim.flow_model;
  SteerWaveSettings w;
  w.rhow = m.hydro.rhow;
  w.grav = m.hydro.grav;
  w.drying_depth = m.hydro.drying_depth;
  w.grid_angle = m.grid_settings.grid_angle;
  w.ncells = m.grid.ncells;
  w.wave_transport_velocity = m.hydro.wave_transport_velocity;
  w.roller = m.rol.roller;
  w.roller_settings = m.rol;
  w.roller_out.ikora = sim.wave_model.opt.ikora;
  w.roller_out.file = sim.wave_model.wave_kora_file();
  w.roller_out.time_hours = (sim.steer.steer_cycle - 1) * sim.steer.steering_interval / 3600.0;
  w.roller_out.time_ref_out = m.output.time_ref_out;
  return w;
}

// The boundary water level at time t (s), under the present ramp: at the flow time and at the
// wave time alike, so that the change handed to the wave model is the tide's alone, not the ramp's.
double tide_at(const FlowModel& m, double t) {
  const RunClock& c = m.clock;
  return bound_wse_eval(m.bound, t, c.ramp, c.bnd_time_ref);
}

// The current wave fields at the flow time: the two wave times blended, the ramp applied.
void blend_now(FlowModel& m, Diag& d) {
  wave_eval(m.waves, false, m.wave_input, m.grid, m.flow.iwet, m.grid_settings.grid_angle,
            m.hydro.rhow, m.clock.time_sec, m.clock.ramp, d);
}

// The roller's field on the flow grid (twice its energy), under the ramp as the forcing is.
void roller_field(Simulation& sim) {
  FlowModel& m = sim.flow_model;
  const SteerState& st = sim.steer_state;
  WaveFields& w = m.waves;
  if (!(m.rol.roller && m.hydro.wave_transport_velocity && st.roller_energy.dim1() > 0)) return;
  interp_scal_cart2tel_wrap(st, st.roller_energy, w.wave_aux1);
  for (int i = 1; i <= m.grid.ncells; ++i) w.wave_aux1(i) *= m.clock.ramp;
}

// Once the wave model has read its grid: the steering state, the stencils between the grids, the
// wave grid's spacings and the wave fields on the flow grid (cleared, the wet indicator of the
// start), steered.
// A wave grid that reaches no flow cell gives the steered run no waves at all, and one that
// reaches only part of the wet flow grid leaves the rest without waves: the first is refused, the
// second said.
void wave_grid_reach(const SteerState& st, const GridGeometry& g, const Array1<int>& iwet,
                     const std::string& sim_file, Diag& d) {
  const Array2<int>& ij = st.wavfl.wav_ij;
  if (ij.dim2() < g.ncells) return;
  int reached = 0, wet = 0, wet_reached = 0;
  for (int c = 1; c <= g.ncells; ++c) {
    // Inside the wave grid (a cell beyond it takes at most the nearest wave cell's values).
    const bool in = ij(1, c) >= 1;
    reached += in ? 1 : 0;
    const bool is_wet = iwet.size() >= c && iwet(c) == 1;
    wet += is_wet ? 1 : 0;
    wet_reached += is_wet && in ? 1 : 0;
  }
  if (reached == 0)
    diag_error(d, {"The wave grid does not overlap the flow grid: no flow cell lies in it",
                   "  Wave simulation file: " + sim_file,
                   "  Check the wave grid's origin and azimuth against GRID_ORIGIN_X, "
                   "GRID_ORIGIN_Y and GRID_ANGLE"});
  if (wet_reached < wet)
    diag_warning(d, {"The wave grid covers only part of the wet flow grid: " +
                         std::to_string(wet - wet_reached) + " of its " + std::to_string(wet) +
                         " wet cells lie outside it",
                     "  Wave simulation file: " + sim_file});
}

void steer_setup(Simulation& sim) {
  FlowModel& m = sim.flow_model;
  SteerState& st = sim.steer_state;
  SteerSettings& s = sim.steer;
  Diag& d = sim.diag;
  steer_init(st, s, sim.run, sim.wave_model, m.grid, m.sed.calc_sediment_transport);
  // "Poly2cart.xyz" of a mesh goes to the working directory, not beside the control file.
  steer_intpcoef_flwav(st, s, m.grid, m.grid_settings, m.bound, d);
  steer_intpcoef_wavfl(st, s, m.grid, m.grid_settings, d);
  wave_grid_reach(st, m.grid, m.flow.iwet, sim.run.wave_path + sim.run.wave_sim_file, d);
  wave_grid_spacing(st, m.rol.roller, m.hydro.roller_flux_velocity);
  steer_dealloc(st);
  WaveFields& w = m.waves;
  wave_alloc(w, m.grid.ncellsD);
  steer_wet_start(w.iwet_max, m.grid, m.hydro.drying_depth);
  w.steered = true;
  m.wave_input.temporal_interpolation = s.temporal_wave_interpolation;
}

// ---- The exchange in the hot-start file ----
//
// Group "Steering_State": "Clock" holds the two wave times (s), the steering cycle, the spectra
// the wave model has read and the boundary levels of the last exchange; "Flow_Grid" the fields of
// both wave times on the flow grid and the wet indicator since the last exchange (ncellsD each);
// "Wave_Grid" what the wave grid keeps from one exchange to the next: the level and current last
// handed over (a wave cell beyond the flow grid's reach keeps them), the wave model's depth grid
// and, with the roller, its energy (from which the next exchange iterates), force and dissipation.

constexpr const char* kSteerGroup = "Steering_State";

// The fields of both wave times, the wet indicator, and the fields as the step left them: blended,
// fitted to the depths at the step's start, with the wave length and orbital velocities, the
// roller's field and the wave flux velocity, which the friction and the next exchange read before
// the next step makes them anew.
std::vector<Array1<double>*> flow_grid_arrays(FlowModel& m) {
  WaveFields& w = m.waves;
  return {&w.Whgt1,     &w.Wper1,    &w.wdiss1,   &w.wavestrx1, &w.wavestry1, &w.wunitx1,
          &w.wunity1,   &w.wbrkind1, &w.Whgt2,    &w.Wper2,     &w.wdiss2,    &w.wavestrx2,
          &w.wavestry2, &w.wunitx2,  &w.wunity2,  &w.wbrkind2,  &w.iwet_max,  &w.Whgt,
          &w.Wper,      &w.Wang,     &w.wunitx,   &w.wunity,    &w.wavestrx,  &w.wavestry,
          &w.wdiss,     &w.wbrkind,  &w.Wlen,     &w.Worb,      &w.Worbrep,   &w.wave_aux1,
          &m.flow.us,   &m.flow.vs};
}

std::vector<Array2<double>*> wave_grid_arrays(SteerState& st, WaveModel& wm, bool roller) {
  std::vector<Array2<double>*> a = {&st.wav_wse, &st.wav_u, &st.wav_v, &wm.wave_grid_aux};
  if (roller)
    for (Array2<double>* r :
         {&st.roller_energy, &st.roller_stress_x, &st.roller_stress_y, &st.roller_diss})
      a.push_back(r);
  return a;
}

size_t count(const Array1<double>& a) {
  return static_cast<size_t>(a.size());
}
size_t count(const Array2<double>& a) {
  return static_cast<size_t>(a.dim1()) * static_cast<size_t>(a.dim2());
}

template <class A>
std::vector<double> pack(const std::vector<A*>& arrays) {
  std::vector<double> v;
  for (const A* a : arrays) v.insert(v.end(), a->data(), a->data() + count(*a));
  return v;
}

// Fills the arrays in order; false (nothing changed) unless `v` holds exactly their values.
template <class A>
bool unpack(const std::vector<double>& v, const std::vector<A*>& arrays) {
  size_t n = 0;
  for (const A* a : arrays) n += count(*a);
  if (n == 0 || v.size() != n) return false;
  const double* p = v.data();
  for (A* a : arrays) {
    std::copy(p, p + count(*a), a->data());
    p += count(*a);
  }
  return true;
}

// Where the wave grid lies and how its cells are cut: its origin, azimuth, cell counts and the
// widths of its columns and rows. The state of the wave grid laid onto another one of as many
// cells would put every value in the wrong place.
std::vector<double> wave_frame(const WaveModel& w) {
  std::vector<double> v = {w.wave_x0, w.wave_y0, w.wave_azimuth, static_cast<double>(w.wave_ni),
                           static_cast<double>(w.wave_nj)};
  for (int i = 1; i <= w.wave_ni && i <= w.wave_dx.size(); ++i) v.push_back(w.wave_dx(i));
  for (int j = 1; j <= w.wave_nj && j <= w.wave_dy.size(); ++j) v.push_back(w.wave_dy(j));
  return v;
}

std::string frame_text(const std::vector<double>& v) {
  if (v.size() < 5) return "(not known)";
  std::string t = fmt::format("origin ({}, {}), azimuth {}, {} by {} cells", v[0], v[1], v[2],
                              v[3], v[4]);
  if (v.size() > 5) t += fmt::format(", the first {} m wide", v[5]);
  return t;
}

// A steered run continued from a hot-start file that carries the exchange: the wave model set up
// and its spectrum file read on past the spectra the earlier run used, without a wave run; the
// fields of both wave times, the times and the wave grid's state as the earlier run left them.
// False when the file does not carry them (an older file, or one of another kind of run): the
// start then runs the wave model once, as a cold start does.
bool continue_exchange(Simulation& sim) {
  FlowModel& m = sim.flow_model;
  SteerState& st = sim.steer_state;
  SteerSettings& s = sim.steer;
  Diag& d = sim.diag;
  if (m.hotstart.cold_start) return false;
  const std::vector<double> clock = hotstart_read_property(m.hotstart, kSteerGroup, "Clock", d);
  if (clock.size() != 6 || !(clock[2] >= 1.0) || !(clock[3] >= 0.0)) return false;
  // The cycle and spectrum counts become integers.
  for (int k : {2, 3})
    if (!(clock[static_cast<size_t>(k)] <= 1e9 &&
          clock[static_cast<size_t>(k)] == std::floor(clock[static_cast<size_t>(k)])))
      diag_error(d, {"The hot-start file's steering clock holds a count that is no whole number "
                     "of a sensible size: " +
                         fmt::format("{}", clock[static_cast<size_t>(k)]),
                     "  File: " + m.hotstart.ic_file,
                     "  Property: " + std::string(kSteerGroup) + "/Clock, entry " +
                         std::to_string(k + 1)});
  WaveRunContext x = wave_context(sim);
  x.steer_cycle = 1;
  x.spectra_read = static_cast<int>(clock[3]);
  wave_model_start(sim.wave_model, x, d);
  s.steer_cycle = static_cast<int>(clock[2]);
  steer_setup(sim);
  // A file that keeps its wave grid's frame is checked against this run's; an older one by the
  // lengths of its arrays alone.
  const std::vector<double> frame = hotstart_read_property(m.hotstart, kSteerGroup, "Wave_Frame", d);
  const std::vector<double> own = wave_frame(sim.wave_model);
  bool same = frame.empty() || frame.size() == own.size();
  for (size_t k = 0; same && k < frame.size(); ++k)
    same = std::fabs(frame[k] - own[k]) <= 1e-9 * std::max(1.0, std::fabs(own[k]));
  if (!same)
    diag_error(d, {"The hot-start file's steering state was written for another wave grid",
                   "  File: " + m.hotstart.ic_file, "  In the file: " + frame_text(frame),
                   "  This run:    " + frame_text(own),
                   "  Check the card INITIAL_CONDITION_FILE and the wave grid's files"});
  WaveFields& w = m.waves;
  const bool roller = st.roller_energy.dim1() > 0;
  if (!unpack(hotstart_read_property(m.hotstart, kSteerGroup, "Flow_Grid", d),
              flow_grid_arrays(m)) ||
      !unpack(hotstart_read_property(m.hotstart, kSteerGroup, "Wave_Grid", d),
              wave_grid_arrays(st, sim.wave_model, roller)))
    diag_error(d, {"The hot-start file's steering state does not fit this run's grids",
                   "  File: " + m.hotstart.ic_file,
                   "  Check the card INITIAL_CONDITION_FILE, the grid and the wave grid"});
  w.wave_time1 = st.wave_time1 = clock[0];
  w.wave_time2 = st.wave_time2 = clock[1];
  st.wave_time_aux_a = clock[4];
  st.wave_time_aux_b = clock[5];
  diag_print(d, {"  Read steering state: " + std::string(kSteerGroup), " ",
                 "*** Starting KAV-Flow Run ***"});
  return true;
}

}  // namespace

void steer_hotstart_state(Simulation& sim, std::vector<HotstartProperty>& more) {
  FlowModel& m = sim.flow_model;
  SteerState& st = sim.steer_state;
  WaveFields& w = m.waves;
  if (sim.run.run_mode != 3 || !w.steered) return;
  more.push_back({kSteerGroup, "Clock",
                  {w.wave_time1, w.wave_time2, static_cast<double>(sim.steer.steer_cycle),
                   static_cast<double>(sim.wave_model.itms), st.wave_time_aux_a,
                   st.wave_time_aux_b},
                  "steering clock"});
  more.push_back({kSteerGroup, "Flow_Grid", pack(flow_grid_arrays(m)), "steered wave fields"});
  more.push_back({kSteerGroup, "Wave_Grid",
                  pack(wave_grid_arrays(st, sim.wave_model, st.roller_energy.dim1() > 0)),
                  "wave grid's state"});
  more.push_back({kSteerGroup, "Wave_Frame", wave_frame(sim.wave_model), "wave grid's frame"});
}

void wave_init_steered(Simulation& sim) {
  FlowModel& m = sim.flow_model;
  SteerState& st = sim.steer_state;
  SteerSettings& s = sim.steer;
  Diag& d = sim.diag;
  RunClock& c = m.clock;
  // The bed method in use from the first run on: none without sediment transport.
  if (s.flow_to_wave_bed_elevation < 0) s.flow_to_wave_bed_elevation = 1;
  if (!m.sed.calc_sediment_transport) s.flow_to_wave_bed_elevation = 0;
  if (continue_exchange(sim)) {
    flow_friction_eddyvis(m);
    return;
  }
  s.steer_cycle += 1;
  wave_model_run(sim.wave_model, wave_context(sim), d);
  steer_setup(sim);
  WaveFields& w = m.waves;
  getwave(st, s, wave_settings(sim), sim.wave_model, w, d);
  diag_print(d, {"*** Finished KAV-Wave Run ***", " ", "*** Starting KAV-Flow Run ***"});

  c.timehrs = c.time_sec / 3600.0;
  c.ramp = c.ramp_duration > 0.0 ? std::min(c.timehrs / c.ramp_duration, 1.0) : 1.0;
  w.wave_time1 = w.wave_time2 = c.time_sec;
  st.wave_time1 = st.wave_time2 = c.time_sec;
  st.wave_time_aux_b = tide_at(m, w.wave_time2);
  st.wave_time_aux_a = st.wave_time_aux_b;
  wave_shift_levels(w);
  blend_now(m, d);
  wave_ramp_dissipation(w, c.ramp, m.grid.ncellsD);
  wave_wetdry(w, m.flow, m.grid.ncells, wave_wetdry_settings(m), d);
  flow_friction_eddyvis(m);
}

void steer_wave_eval(Simulation& sim) {
  if (sim.run.run_mode != 3 || !sim.flow_model.waves.steered) return;
  FlowModel& m = sim.flow_model;
  SteerState& st = sim.steer_state;
  SteerSettings& s = sim.steer;
  Diag& d = sim.diag;
  WaveFields& w = m.waves;
  const double t = m.clock.time_sec;
  if (t > w.wave_time2) {
    diag_print(d, {" ", "*** KAV-Flow run succesful ***"});
    w.wave_time1 = w.wave_time2;
    s.steer_cycle += 1;
    st.wave_time_aux_a = tide_at(m, t);
    wave_shift_levels(w);
    w.wave_time2 += s.steering_interval;
    st.wave_time1 = w.wave_time1;
    st.wave_time2 = w.wave_time2;
    st.wave_time_aux_b = tide_at(m, w.wave_time2);
    setwave(st, s, flow_fields(m), sim.wave_model, d);
    diag_print(d, {"*** Starting KAV-Wave run ***", " "});
    wave_model_run(sim.wave_model, wave_context(sim), d);
    diag_print(d, {" ", "*** KAV-Wave run succesful ***"});
    getwave(st, s, wave_settings(sim), sim.wave_model, w, d);
    if (m.sed.calc_sediment_transport) w.iwet_max.fill(0.0);
    diag_print(d, {" ", "*** Starting KAV-Flow Run ***"});
    if (w.wave_time1 > w.wave_time2)
      diag_error(d, {"Wave boundary input time series is wrong at: ",
                     "  steering cycle " + std::to_string(s.steer_cycle) + ": wave times " +
                         trim(fort_f(w.wave_time1, 20, 1)) + " s and " +
                         trim(fort_f(w.wave_time2, 20, 1)) + " s (STEERING_INTERVAL " +
                         trim(fort_f(s.steering_interval / 3600.0, 20, 3)) + " hrs)"});
  }
  roller_field(sim);
}

const RollerFields* steer_roller_rows(const Simulation& sim, SteerRollerRows& rows) {
  const FlowModel& m = sim.flow_model;
  const SteerState& st = sim.steer_state;
  if (sim.run.run_mode != 3 || !m.rol.roller || !m.waves.steered || st.roller_energy.dim1() == 0)
    return nullptr;
  const int n = m.grid.ncellsD;
  for (Array1<double>* a : {&rows.stress_x, &rows.stress_y, &rows.diss}) a->resize(n, 0.0);
  interp_vec_cart2tel_wrap(st, st.roller_stress_x, st.roller_stress_y, rows.stress_x,
                           rows.stress_y);
  // The result files hold vectors in the flow grid's frame.
  rotate_vector(n, m.grid_settings.grid_angle - st.frame.azimuth, rows.stress_x, rows.stress_y);
  interp_scal_cart2tel_wrap(st, st.roller_diss, rows.diss);
  rows.fields = {&m.waves.wave_aux1, &rows.stress_x, &rows.stress_y, &rows.diss};
  return &rows.fields;
}

void sim_advance(Simulation& sim) {
  sim_solve_step(sim);
  flow_update(sim.flow_model);
}

}  // namespace kav
