#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <utility>

#include "core/card.h"
#include "core/card_effects.h"
#include "core/debug.h"
#include "core/fatal_error.h"
#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "flow/flow_step.h"
#include "flow/hydro_depth_cards.h"
#include "model/solver_dump.h"
#include "operators/interp.h"
#include "run/flow_driver.h"
#include "run/run_setup.h"
#include "run/steer_run.h"

namespace kav {

namespace {

void screen(Diag& d, const std::string& s) {
  diag_screen(d, list_record(s));
}

// KAV_VERSION is read wherever it stands, after END_PARAMETERS too.
void version_pass(RunControl& run, Diag& d) {
  ControlFile cf(d, run.control_file);
  Card c;
  while (cf.next_card(c)) {
    if (c.name.rfind("KAV_VERSION", 0) == 0) {
      // Card default: none
      run.input_version = card_read_real(d, c);
      return;
    }
  }
}

void set_defaults(FlowModel& m, RunControl& run, Diag& d) {
  screen(d, "Setting Module Defaults");
  grid_default(m.grid_settings, m.grid, run.flow_path, run.base_name);
  hydro_default(m.hydro);
  solver_default(m.solvers);
  fric_default(m.fric);
  bound_default(m.bound);
  struct_default(m.structs);
  hotstart_default(m.hotstart, run.flow_path);
  sed_default(m.sed);
  sal_default(m.sal);
  met_default(m.met);
  rol_default(m.rol);
  output_default(m.output, run.flow_path);
  stat_default(m.stat, run.flow_path, run.base_name);
  der_default(m.der);
  debug_default(d);
  wave_default(m.wave);
  if (run.flp_given) output_apply_flow_marker(m.output, m.hotstart);
}

// Offers a card to the component readers in their fixed order; the first that takes it wins.
bool offer_card(FlowModel& m, RunControl& run, Diag& d, const Card& c, ControlFile& cf) {
  return steer_cards_check(c) ||
         grid_cards(m.grid_settings, d, c, cf, run.flow_path, run.input_file_buf) ||
         hydro_cards(m.hydro, m.clock, m.solvers.settings, run, d, c, cf) ||
         bound_cards(m.bound, d, c, cf,
                     {run.flow_path, rtrim(run.flow_path) + rtrim(run.base_name) + "_mp.h5"}) ||
         struct_cards(m.structs, d, c, cf) ||
         fric_cards(m.fric, d, c, cf, run.flow_path, run.input_file_buf) ||
         hotstart_cards(m.hotstart, d, c, cf, run.flow_path) ||
         sed_cards(m.sed, m.solvers.settings, m.clock, {run.flow_path, run.input_file_buf}, d, c,
                   cf) ||
         sal_cards(m.sal, m.hydro.sal_ref, d, c, cf, {run.flow_path, run.input_file_buf}) ||
         met_cards(m.met, d, c, cf) || rol_cards(m.rol, d, c, cf) ||
         output_cards(m.output, d, c, cf) || debug_cards(d, c, run.flow_path) || wave_cards(m.wave, d, c, cf) ||
         der_cards(m.der, d, c, cf) || stat_cards(m.stat, d, c, cf);
}

// A diagnostic file named on the card that cannot be written was skipped without a word, and an
// earlier run's file of that name passed for this run's: the run stops, naming the card and why.
void check_diag_file(Diag& d) {
  if (!d.diag_file_card.empty()) diag_check_file(d);
}

// A block whose END card is missing or misplaced reads on over the cards that follow it: a card
// the block did not take that is a card of the top level stops the run, naming both.
void check_blocks_ended(Diag& d, const std::string& control_file) {
  for (const CardNotTaken& n : d.cards_not_taken) {
    if (n.block.empty() || !flow_card_taken(n.name, control_file)) continue;
    diag_error(d, {"The block " + n.block + " at line " + std::to_string(n.block_line) +
                       " has no END card before the card " + n.name + " at line " +
                       std::to_string(n.line_no),
                   "  " + n.name + " is a card of the control file's top level, not of the block",
                   "  Control file: " + control_file,
                   "  Give the block's END card before it (the END cards of nested blocks in "
                   "their order)"});
  }
}

// The depth cards a user gave, as the set-up may replace their values: the last of each kind.
using DepthCards = std::vector<Card>;

void card_pass(Simulation& sim, DepthCards& depth_cards) {
  FlowModel& m = sim.flow_model;
  RunControl& run = sim.run;
  Diag& d = sim.diag;
  const SplitPath sp = split_file_path(run.control_file);
  screen(d, "Reading KAV-Flow Card File: " + sp.name + "." + sp.extension);
  ControlFile cf(d, run.control_file);
  // A DIAGNOSTIC_FILE card may come before the cards that name the grid files: what the pass
  // reports is written only once every input file is known and none of them is the target.
  diag_keep_pending(d);
  Card c;
  while (cf.next_card(c)) {
    // Card value: no value: ends the cards; the lines after it are not read
    if (c.name.rfind("END_PARAMETERS", 0) == 0) break;
    if (!offer_card(m, run, d, c, cf)) {
      diag_records(d, {list_record(rtrim(c.name) + " not found")});
      card_not_taken(d, c);
    } else if (hydro_depth_card_field(c) != nullptr) {
      depth_cards.push_back(c);
    }
  }
  // The files the cards name were noted by the run set-up, every line of the file read; the grid
  // files follow from the cards and their defaults.
  const GridSettings& gs = m.grid_settings;
  for (const std::string& f : {gs.grid_file, gs.telescoping_file, run.input_file_buf,
                               gs.cell_latitudes_file, gs.cell_longitudes_file})
    diag_note_input(d, f);
  // Two outputs in one file would overwrite each other (a hot-start file named as a result file
  // replaced the results): refused before anything is written.
  std::vector<NamedOutput> outputs =
      output_result_names(m.output, run.base_name, run.flow_path, run.input_version);
  // A continued run adds to its model data files where they stand.
  if (!m.hotstart.cold_start)
    for (NamedOutput& o : outputs) o.at_name = AtName::opened;
  if (m.hotstart.hot_start_out)
    outputs.push_back({m.hotstart.hot_start_file, "the hot-start file",
                       m.hotstart.hot_start_file_card.empty()
                           ? std::string("its default name in the control file's folder")
                           : m.hotstart.hot_start_file_card});
  if (run.steering_flag) {
    // The wave model's data file, which a steered run writes every cycle.
    const WaveRunContext x = wave_names_context(run);
    outputs.push_back({wave_data_file(x), "the wave model's data file",
                       "named in the wave simulation file " + x.sim_arg});
    // The steering's cached stencils, made anew when they do not fit the grids.
    outputs.push_back({run.flow_path + "Intpcoef_flwav.bin", "the flow-to-wave stencils",
                       "their fixed name in the control file's folder"});
    outputs.push_back({run.wave_path + "Intpcoef_wavfl.bin", "the wave-to-flow stencils",
                       "their fixed name in the wave simulation file's folder"});
  }
  // The structures' discharge logs, in the folder the program is started from: two runs started
  // there write the same ones. The logs and the diagnostic file are emptied or added to where
  // they stand.
  for (int unit : struct_log_units(m.structs))
    outputs.push_back({struct_log_name(unit), "a structure's discharge log",
                       struct_log_origin(unit), AtName::opened});
  if (!d.diag_file.empty())
    outputs.push_back(
        {d.diag_file, "the diagnostic file",
         d.diag_file_card.empty() ? std::string("its default name") : d.diag_file_card,
         AtName::opened});
  output_names_check(outputs, d.diag_file, d);
  // No other run under way may write any of them.
  lock_outputs(sim, outputs);
  check_diag_file(d);
  diag_release_pending(d);
  check_blocks_ended(d, run.control_file);
  // A misspelt card leaves the run without what it says: one warning that cannot be missed,
  // repeated at the end of the run.
  card_report_not_taken(d, run.control_file);
  card_audit(d, run.control_file);
}

void read_grid(FlowModel& m, RunControl& run, Diag& d) {
  screen(d, "Reading Grid");
  GridSettings& s = m.grid_settings;
  if (file_exists(s.telescoping_file)) s.grid_type = 1;
  const std::string named_by = s.grid_file_card.empty()
                                   ? "  No GRID_FILE card: the grid file is then the control "
                                     "file's name followed by _grid.h5"
                                   : s.grid_file_card;
  if (s.grid_type != 1 && !file_exists(s.grid_file))
    diag_error(d, {"Could not find the grid file: " + s.grid_file, named_by});
  switch (s.grid_type) {
    case 0: {
      const std::string ext = file_extension(s.grid_file);
      if (ext.rfind("cart", 0) == 0) {
        grid_read_cart(s, m.grid, d);
      } else if (ext.rfind("h5", 0) == 0) {
        grid_read_h5(s, m.grid, d);
      } else if (lowercase(ext) == "tel") {
        // GRID_FILE names a Cartesian grid; a telescoping grid has a card of its own, which a
        // user coming from the Cartesian cards would not guess from a bare refusal.
        diag_error(d, {"Unsupported Cartesian grid file: " + s.grid_file, named_by,
                       "  The file must be *.cart or *.h5",
                       "  A telescoping grid is read with the card TELESCOPING (or "
                       "TELESCOPING_FILE) in place of GRID_FILE:",
                       "  TELESCOPING " + s.grid_file});
      } else {
        diag_error(d, {"Unsupported Cartesian grid file: " + s.grid_file, named_by,
                       "  The file must be *.cart or *.h5 (or *.2dm for a mesh)"});
      }
      break;
    }
    case 1:
      grid_read_telescoping(s, m.grid, d);
      break;
    case 2: {
      MeshDumps dumps;
      dumps.prefix = rtrim(run.flow_path) + rtrim(run.base_name);
      dumps.cell_to_cell = m.output.sw.output_cell_to_cell;
      dumps.cell_to_node = m.output.sw.output_cell_to_node;
      dumps.node_to_cell = m.output.sw.output_node_to_cell;
      dumps.geo_cells = m.output.sw.output_geo_cells;
      dumps.mesh_file = s.grid_file;
      grid_read_2dm(s, m.grid, dumps, d);
      grid_geometry_unstructured(m.grid, dumps, d);
      return;
    }
    default:
      diag_error(d, {"Unsupported Input Grid Type"});
  }
  grid_geometry_cartesian(m.grid, s, d);
}

SolverMesh solver_mesh(const GridGeometry& g) {
  SolverMesh sm;
  sm.grid_type = g.grid_type;
  sm.ncells = g.ncells;
  sm.ncellsD = g.ncellsD;
  sm.nmaxfaces = g.nmaxfaces;
  sm.ncface = &g.ncface;
  sm.cell2cell = &g.cell2cell;
  return sm;
}

// Constant waves make the run mode 5 and steer nothing (the wave start-up sets both once the
// initial state stands); the output and the statistics, set up before it, must see that mode
// already, or a run under constant waves would lose its wave group.
int run_mode_under_waves(const FlowModel& m, const RunControl& run) {
  return m.wave.const_waves ? 5 : run.run_mode;
}

OutputContext output_context(const FlowModel& m, const RunControl& run, const Diag& d) {
  OutputContext x;
  x.flow_path = run.flow_path;
  x.base_name = run.base_name;
  x.input_version = run.input_version;
  x.run_mode = run_mode_under_waves(m, run);
  x.debug_mode = d.debug_mode;
  x.solution_scheme = m.hydro.solution_scheme;
  x.predictor_corrector = m.hydro.predictor_corrector;
  x.wave_transport_velocity = m.hydro.wave_transport_velocity;
  x.roller = m.rol.roller;
  x.calc_sediment_transport = m.sed.calc_sediment_transport;
  x.singlesize = m.sed.singlesize;
  x.adaptation_method_total = m.sed.adaptation_method_total;
  x.calc_salinity = m.sal.calc_salinity;
  x.cold_start = m.hotstart.cold_start;
  x.steering_flag = run.steering_flag && !m.wave.const_waves;
  x.grid_angle = m.grid_settings.grid_angle;
  x.grid_origin_x = m.grid_settings.grid_origin_x;
  x.grid_origin_y = m.grid_settings.grid_origin_y;
  x.met_station_on = m.met.met_station_on;
  x.wind_curve_on = m.met.wind_curve_on;
  x.wind_file_on = m.met.wind_file_on;
  x.pressure_curve_on = m.met.pressure_curve_on;
  x.pressure_file_on = m.met.pressure_file_on;
  x.met_time_list = m.met.wind_out_times_list;
  x.stress_file = m.met.wind_file_format == 7;
  x.version = run.version;
  x.revision = run.revision;
  return x;
}

// The values of the depth cards that the hydrodynamics' set-up replaced, each named with the
// value in force.
void warn_depths_replaced(const HydroSettings& s, const DepthCards& cards, Diag& d) {
  for (const Card& c : cards) {
    double HydroSettings::*field = hydro_depth_card_field(c);
    const char* why =
        field == &HydroSettings::hmin ? "The minimum depth is the drying depth (DRYING_DEPTH)"
        : field == &HydroSettings::drying_depth_one_cell
            ? "Without NARROW_CHANNELS ON the one-cell drying depth is 5 times the drying depth "
              "(DRYING_DEPTH)"
            : "Without NARROW_CHANNELS ON the two-cell drying depth is 2 times the drying depth "
              "(DRYING_DEPTH)";
    // The card was read once already: its value reads again as it did then.
    card_value_replaced(d, c, card_read_real_units(d, c, "m", "m"), s.*field, "m", why);
  }
}

void init_modules(FlowModel& m, const RunControl& run, const DepthCards& depth_cards, Diag& d) {
  screen(d, "Initializing Modules");
  BoundStart bstart = bound_start(m.grid_settings, m.clock);
  bstart.grav = m.hydro.grav;
  bound_init(m.bound, m.grid, d, bstart);
  struct_init(m.structs, m.grid, d);
  solver_init(m.solvers, solver_mesh(m.grid), d);
  m.links = bound_flow_links(m.bound);
  struct_links(m.structs, m.grid, m.links);
  struct_check_sides(m.structs, m.grid, m.links, d);
  forcing_init(m.forcing, m.grid.ncellsD);
  grid_read_latitudes(m.grid_settings, m.grid, d);  // the hydrodynamics average them
  hydro_init(m.hydro, m.flow, m.clock, m.solvers.settings, m.grid_settings, m.grid, m.links, d);
  // An equation that meets its tolerance before it is solved has converged, not stalled: the
  // flow's at the residuals where its outer iteration counts as converged, the salinity's at its
  // own (the sediment's is set by its step).
  auto& converged = m.solvers.settings.converged_res;
  converged[eq_pressure - 1] = m.hydro.pres_min_res;
  converged[eq_u - 1] = converged[eq_v - 1] = m.hydro.vel_min_res;
  converged[eq_salinity - 1] = m.sal.sal_tol;
  warn_depths_replaced(m.hydro, depth_cards, d);
  struct_mound_coefficients(m.structs, m.hydro.visck, m.hydro.grav);
  if (m.grid.grid_type == 2) grid_node_weights(m.grid);
  m.c2f = interp_coef_cell2face(m.grid);
  der_init(m.der, m.grid, m.c2f, m.flow.iwet, m.hydro.skewness_correction, m.der_coef_a,
           m.der_coef_b, d);
  fric_init(m.friction, m.fric, m.grid, FricSediment{m.sed.calc_sediment_transport}, d);
  MetContext mx;
  mx.grid = &m.grid;
  mx.grid_proj = m.grid_settings.grid_proj;
  mx.grid_angle = m.grid_settings.grid_angle;
  mx.start_time_ref = m.clock.start_time_ref;
  mx.simulation_duration = m.clock.simulation_duration;
  mx.flow_path = run.flow_path;
  mx.debug_mode = d.debug_mode;
  mx.ramp = m.clock.ramp;
  mx.timehrs = m.clock.timehrs;
  mx.grav = m.hydro.grav;
  mx.rhow = m.hydro.rhow;
  if (m.grid_settings.latitude_average != 0.0)
    mx.latitude_average = m.grid_settings.latitude_average;
  mx.iwet = &m.flow.iwet;
  mx.der_coef_a = &m.der_coef_a;
  met_init(m.met, mx, d);
  m.step.precip.on = m.met.precip_evap_on;
  m.step.precip.precipitation = m.met.precipitation_value;
  m.step.precip.evaporation = m.met.evaporation_constant;
  if (m.sed.calc_sediment_transport) {
    const SedBoundInputs sb{&m.grid, &m.bound, run.flow_path, run.input_file_buf};
    // Constant waves act on the sediment as on the flow, though the run mode says so only later.
    sed_init(m.sed, m.sed_state,
             {&m.grid, &m.hydro, run_mode_under_waves(m, run), m.clock.time_levels}, d, sb);
    // Gate bottoms are hard bottom. Nothing in the sediment set-up after its hard-bottom step
    // reads the hard bottom, so raising it here is raising it there.
    if (m.structs.on()) struct_sed_init(m.structs, m.sed_state.hardbottom);
  }
  if (m.sal.calc_salinity) sal_init(m, d);
  const OutputContext ox = output_context(m, run, d);
  output_init(m.output, ox, m.clock, m.grid, m.flow.iwet, d);
  if (m.output.obs_cells_on) obs_cell_files_init(m.output, ox, m.clock, m.grid, d);
  if (m.output.save_points_on) save_point_init(m.output, ox, m.clock, m.grid, d);
}

void stat_setup(FlowModel& m, const RunControl& run, Diag& d) {
  // A continued run adds to its statistics file where it stands.
  diag_guard_output(d, m.stat.stat_file, "The statistics file",
                    "The statistics cards write it (named after the control file); give the "
                    "input file another name",
                    m.hotstart.cold_start ? AtName::replaced : AtName::opened);
  StatContext x;
  x.simulation_label = m.output.simulation_label;
  x.cold_start = m.hotstart.cold_start;
  x.run_mode = run_mode_under_waves(m, run);
  x.dt_base = m.clock.dt_base;
  x.calc_sediment_transport = m.sed.calc_sediment_transport;
  x.calc_salinity = m.sal.calc_salinity;
  stat_init(m.stat, x, m.grid);
}

// Constant waves take their length and orbital velocities from the state of the run's start, wave
// datasets from the state at the start of the step before: a hot start takes them from the file,
// where it keeps them, with the friction under them.
void hotstart_wave_lengths(FlowModel& m, Diag& d) {
  WaveFields& w = m.waves;
  bool all = true;
  for (auto& [name, a] : {std::pair<const char*, Array1<double>*>{"Wave_Length", &w.Wlen},
                          {"Wave_Orbital_Velocity", &w.Worb},
                          {"Wave_Orbital_Velocity_Rep", &w.Worbrep}})
    all = all && !hotstart_read_dataset(m.hotstart, m.grid, name, *a, d).empty();
  if (all) flow_friction_eddyvis(m);
}

// The state at the start: wet and dry cells, water surface, bed slopes and face beds, face
// fluxes and eddy viscosity.
// The first wave fields on the flow grid, from the state of the initial condition: constant
// waves (run mode 5) or the first records of the wave datasets (run mode 4); run mode 3 starts
// in wave_init_steered. The friction and
// eddy viscosity of the start are then taken under those waves.
void wave_init(FlowModel& m, const RunControl& run, const SteerSettings& steer, Diag& d) {
  RunClock& c = m.clock;
  if (run.run_mode == 5) {
    wave_init_constant(m.waves, m.wave, m.grid_settings.grid_angle, m.flow, m.grid.ncells,
                       m.grid.ncellsD, m.hydro.grav, d);
  } else if (run.run_mode == 4 && run.steering_flag) {
    WaveDatasetInput& in = m.wave_input;
    in.file = m.grid_settings.grid_file;
    in.height = steer.wave_height_dataset;
    in.period = steer.wave_period_dataset;
    in.direction = steer.wave_direction_dataset;
    in.diss = steer.wave_diss_dataset;
    in.rstress = steer.wave_rstress_dataset;
    in.breaking_smooth_iter = steer.wave_breaking_smooth_iter;
    in.dissipation_smooth_iter = steer.wave_dissipation_smooth_iter;
    in.stress_smooth_iter = steer.wave_stress_smooth_iter;
    in.period_smooth_iter = steer.wave_period_smooth_iter;
    in.steer_tol = steer.steer_tol;
    in.temporal_interpolation = steer.temporal_wave_interpolation;
    c.timehrs = c.time_sec / 3600.0;
    c.ramp = c.ramp_duration > 0.0 ? std::min(c.timehrs / c.ramp_duration, 1.0) : 1.0;
    wave_init_datasets(m.waves, in, m.grid, m.flow.iwet, m.grid_settings.grid_angle, m.hydro.rhow,
                       c.time_sec, c.ramp, d);
    m.waves.datasets = true;
    // A hot start takes up the records where the earlier run had them at its time: the two
    // around it, blended there.
    if (!m.hotstart.cold_start)
      wave_eval(m.waves, true, in, m.grid, m.flow.iwet, m.grid_settings.grid_angle, m.hydro.rhow,
                c.time_sec, c.ramp, d, true);
    wave_wetdry(m.waves, m.flow, m.grid.ncells, wave_wetdry_settings(m), d);
  } else {
    return;
  }
  flow_friction_eddyvis(m);
}

void initial_state(Simulation& sim) {
  FlowModel& m = sim.flow_model;
  RunControl& run = sim.run;
  Diag& d = sim.diag;
  // The wet flags the wet-only gradient coefficients were built on, before a file replaces them.
  const Array1<int> iwet_built = m.flow.iwet;
  if (!m.hotstart.cold_start) {
    hotstart_read_ic(m.hotstart, m.output, m.grid, m.flow, m.hydro.grav, m.clock.timehrs, d);
    const bool kora = file_extension(m.hotstart.ic_file).rfind("h5", 0) == 0;
    if (m.sed.calc_sediment_transport && kora) sed_hotstart_read(m, d);
    if (m.sal.calc_salinity && kora)
      hotstart_read_salinity(m.hotstart, m.grid, m.sal_state.sal, m.sal_state.sal1, d);
  }
  // Constant waves win over a wave simulation file: nothing is steered then.
  if (m.wave.const_waves) {
    run.run_mode = 5;
    run.steering_flag = false;
  }
  if (m.hotstart.cold_start) {
    flow_derive_state(m, d);
  } else {
    hotstart_init(m, d);
    // The output times are placed from the restart time, not from the clock of the set-up; the
    // times the continued results already hold are not missed.
    output_start_at(m.output, m.clock.timehrs, m.hotstart.hot_start_time);
    output_note_kept_records(m.output, m.clock.timehrs, d);
    // The switches as the step before the restart left them.
    if (m.sed.calc_sediment_transport) sed_morph_switch(m.sed, m.clock.timehrs);
    der_coef_update(m.der, m.grid, m.c2f, m.flow.iwet, iwet_built, m.der_coef_b, d);
    const HotstartSettings& hs = m.hotstart;
    flow_derive_state(
        m, d,
        {hs.initial_condition_read, hs.ic_wetdry_read, hs.ic_gradients_read, hs.ic_face_bed_read,
         true, hs.ic_viscosity_read, hs.ic_pressure_gradient_read});
    hotstart_ghost_levels(m);
    if (m.sed.calc_sediment_transport) sed_hotstart_equilibrium(m, d);
  }
  const Array1<double> vis = m.flow.vis;
  const Array2<double> visk = m.flow.visk;
  // Run mode 3: the wave model runs once at the start, and the first wave fields come from it.
  if (run.steering_flag && run.run_mode == 3)
    wave_init_steered(sim);
  else
    wave_init(m, run, sim.steer, d);
  if (m.hotstart.cold_start) return;
  if (run.run_mode == 5 || m.waves.datasets) hotstart_wave_lengths(m, d);
  // The wave start-up takes the eddy viscosity afresh under the waves; the one the step left
  // stands where the file keeps it.
  if (m.hotstart.ic_viscosity_read) {
    m.flow.vis = vis;
    m.flow.visk = visk;
  }
}

// The cells deep enough to be wet that the narrow-channel rules dry (NARROW_CHANNELS OFF, the
// default): a side channel one cell wide is dry from the start, and a structure in it passes
// nothing, with no other word than the count of dry cells.
void warn_channel_dried(const FlowModel& m, Diag& d) {
  const std::vector<int> dried = flow_channel_dried(m.flow, m.hydro, m.grid, m.links);
  if (dried.empty()) return;
  constexpr size_t kNamed = 10;
  std::string ids;
  for (size_t k = 0; k < dried.size() && k < kNamed; ++k)
    ids += (k == 0 ? "" : ", ") + std::to_string(grid_cell_id(m.grid, dried[k]));
  if (dried.size() > kNamed) ids += ", ...";
  const HydroSettings& s = m.hydro;
  diag_warning(
      d, {std::to_string(dried.size()) + " wet " + (dried.size() == 1 ? "cell is" : "cells are") +
              " dried by the narrow-channel rule (NARROW_CHANNELS OFF): cell" +
              (dried.size() == 1 ? " " : "s ") + ids,
          "  Each is deeper than the drying depth, but has fewer than two wet neighbours, or "
          "lies in a channel one cell wide shallower than " +
              trim(fort_f(s.drying_depth_one_cell, 10, 3)) +
              " m or two cells wide shallower than " +
              trim(fort_f(s.drying_depth_two_cell, 10, 3)) + " m",
          "  NARROW_CHANNELS ON (or ONE_CELL_WIDE_CHANNELS ON) keeps them wet"});
}

// The depths and the dry cells of the start, after the summary: a grid of bed elevations (positive
// up) read as depths leaves most cells dry, and a boundary on dry cells passes nothing; both
// runs end well and say so only here.
void start_state_report(const FlowModel& m, Diag& d) {
  const GridGeometry& g = m.grid;
  const int n = g.ncells;
  if (n < 1) return;
  double shallow = 0.0, deep = 0.0;
  int dry = 0;
  for (int i = 1; i <= n; ++i) {
    const double depth = -g.zb(i);
    shallow = i == 1 ? depth : std::min(shallow, depth);
    deep = i == 1 ? depth : std::max(deep, depth);
    dry += m.flow.iwet(i) == 1 ? 0 : 1;
  }
  const std::string range =
      trim(fort_f(shallow, 14, 3)) + " to " + trim(fort_f(deep, 14, 3)) + " m";
  const std::string of = std::to_string(dry) + " of " + std::to_string(n);
  diag_records(d, {"", "Start State", "  Depths:                      " + range + " (positive down)",
                   "  Dry Cells:                   " + of});
  if (2 * dry > n)
    diag_warning(d, {"Most cells are dry at the start: " + of,
                     "  Depths are positive down (below the datum); the grid's depths run from " +
                         range,
                     "  A grid of bed elevations (positive up) needs its sign turned"});
  warn_channel_dried(m, d);
  bound_warn_dry(m.bound, g, m.flow.iwet, d);
}

void run_summary(FlowModel& m, const SteerSettings& steer, const RunControl& run_in, Diag& d) {
  // The summary shows the bed method the run uses: none without sediment transport.
  SteerSettings shown = steer;
  if (shown.flow_to_wave_bed_elevation < 0) shown.flow_to_wave_bed_elevation = 1;
  if (!m.sed.calc_sediment_transport) shown.flow_to_wave_bed_elevation = 0;
  // The run mode turns to constant waves only at the wave start-up, after the summary; the
  // summary shows the waves that will drive the run.
  RunControl run = run_in;
  run.run_mode = run_mode_under_waves(m, run_in);
  if (m.wave.const_waves) run.steering_flag = false;
  steer_print(run, shown, d);
  debug_print(d);
  grid_print(m.grid_settings, m.grid, d);
  hydro_print(m.hydro, m.clock, m.solvers.settings, run, m.grid_settings.latitude_average,
              m.der.method, m.der.limiter, d);
  bound_print(m.bound, m.grid, m.grid_settings.grid_angle, d);
  struct_print(m.structs, d);
  fric_print(m.fric, run, d);
  met_print(m.met, d);
  sed_print(
      m.sed, m.sed_state,
      {m.clock.dt, m.solvers.settings.solver_type, m.clock.time_levels,
       m.hydro.implicit_weighting_factor, m.hydro.advection_scheme, m.der.method, m.grid.ncells},
      d);
  sal_print(m.sal, d);
  output_print(m.output, d.debug_mode, m.sed.calc_sediment_transport, m.sal.calc_salinity, d);
  stat_print(m.stat, d);
  rol_print(m.rol, m.hydro.roller_flux_velocity, d);
  hotstart_print(m.hotstart, d);
}

}  // namespace

void flow_init(Simulation& sim) {
  FlowModel& m = sim.flow_model;
  RunControl& run = sim.run;
  Diag& d = sim.diag;
  version_pass(run, d);
  set_defaults(m, run, d);
  DepthCards depth_cards;
  card_pass(sim, depth_cards);
  hotstart_cards_done(m.hotstart, m.clock.start_time_ref, d);
  // A run continued from its own hot-start file reads it whole at the start and replaces it whole
  // later: that is the chain of restarts, not an input destroyed.
  const HotstartSettings& hs = m.hotstart;
  if (hs.hot_start_out && (hs.cold_start || !same_file_on_disk(hs.hot_start_file, hs.ic_file)))
    diag_guard_output(d, hs.hot_start_file, "The hot-start file",
                      "Give another name on the card HOT_START_FILE");
  if (m.hotstart.cold_start && m.hotstart.hot_start_out) delete_file(m.hotstart.hot_start_file);
  read_grid(m, run, d);
  init_modules(m, run, depth_cards, d);
  stat_setup(m, run, d);
  run_summary(m, sim.steer, run, d);
  initial_state(sim);
  start_state_report(m, d);
}

bool flow_card_taken(const std::string& name, const std::string& control_file) {
  if (name.empty()) return false;
  // A model of its own, and messages that reach no one: a reader that meets the card without its
  // value stops as it would in a run.
  std::ostringstream quiet;
  std::istringstream no_answer;
  Diag d;
  d.out = &quiet;
  d.in = &no_answer;
  auto m = std::make_unique<FlowModel>();
  RunControl run;
  run.control_file = control_file;
  set_defaults(*m, run, d);
  const Card c = make_card(name, control_file, 0);
  ControlFile cf(d, control_file);
  try {
    return offer_card(*m, run, d, c, cf);
  } catch (const FatalError&) {
    return true;
  }
}

}  // namespace kav
