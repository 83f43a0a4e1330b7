#include <algorithm>
#include <array>
#include <filesystem>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "steering/steering.h"

namespace kav {

namespace {

template <size_t N>
bool one_of(const Card& c, const std::array<const char*, N>& names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return c.name == n; });
}

const std::array<const char*, 4> kSimFile = {"KAV-WAVE_SIM_FILE", "KAV_WAVE_SIM_FILE",
                                             "KAVWAVE_SIM_FILE", "WAVE_SIM_FILE"};
const std::array<const char*, 5> kWaterLevel = {
    "WAVE_WATER_LEVEL", "FLOW-TO-WAVE_WATER_LEVEL", "FLOW_TO_WAVE_WATER_LEVEL",
    "FLOW-TO-WAVE_WATER_ELEVATION", "FLOW_TO_WAVE_WATER_ELEVATION"};
const std::array<const char*, 3> kCurrent = {
    "WAVE_CURRENT_VELOCITY", "FLOW-TO-WAVE_CURRENT_VELOCITY", "FLOW_TO_WAVE_CURRENT_VELOCITY"};
const std::array<const char*, 7> kBed = {"WAVE_BED_ELEVATION",         "FLOW-TO-WAVE_BED_ELEVATION",
                                         "FLOW_TO_WAVE_BED_ELEVATION", "WAVE_WATER_DEPTH",
                                         "FLOW-TO-WAVE_WATER_DEPTH",   "FLOW_TO_WAVE_WATER_DEPTH",
                                         "FLOW_TO_WAVE_DEPTH"};
const std::array<const char*, 3> kFlowExtrap = {"FLOW_EXTRAPOLATION_DISTANCE",
                                                "FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE",
                                                "FLOW-TO-WAVE_EXTRAPOLATION_DISTANCE"};
const std::array<const char*, 3> kWaveExtrap = {"WAVE_EXTRAPOLATION_DISTANCE",
                                                "WAVE_TO_FLOW_EXTRAPOLATION_DISTANCE",
                                                "WAVE-TO-FLOW_EXTRAPOLATION_DISTANCE"};
const std::array<const char*, 3> kBreakIter = {"WAVE_BREAKING_SMOOTHING_ITERATIONS",
                                               "WAVE_BREAKING_SMOOTHING_ITER",
                                               "WAVE_BREAKING_SMOOTH_ITER"};
const std::array<const char*, 3> kDissIter = {"WAVE_DISSIPATION_SMOOTHING_ITERATIONS",
                                              "WAVE_DISSIPATION_SMOOTHING_ITER",
                                              "WAVE_DISSIPATION_SMOOTH_ITER"};
const std::array<const char*, 5> kStressIter = {
    "WAVE_STRESSES_SMOOTHING_ITERATIONS", "WAVE_STRESS_SMOOTHING_ITERATIONS",
    "WAVE_STRESSES_SMOOTHING_ITER", "WAVE_STRESSES_SMOOTH_ITER", "WAVE_STRESS_SMOOTH_ITER"};
const std::array<const char*, 3> kPeriodIter = {
    "WAVE_PERIOD_SMOOTHING_ITERATIONS", "WAVE_PERIOD_SMOOTHING_ITER", "WAVE_PERIOD_SMOOTH_ITER"};
// Card value: a file (not kept: the datasets are read from the flow grid's model data file),
//   then the dataset's path in it; default none
const std::array<const char*, 5> kDatasets = {"WAVE_RSTRESS_DATASET", "WAVE_HEIGHT_DATASET",
                                              "WAVE_PERIOD_DATASET", "WAVE_DIRECTION_DATASET",
                                              "WAVE_DISS_DATASET"};

int clamp_iter(Diag& d, const Card& c) {
  return std::clamp(card_read_int(d, c), 0, 10);
}

}  // namespace

void steer_default(RunControl& run, SteerSettings& s) {
  s = SteerSettings{};
  run.run_mode = 3;
  run.flow_given = false;
  run.steering_flag = false;
  run.flow_path.clear();
  run.wave_path.clear();
}

int steer_water_level_method(const std::string& w) {
  const char c = w.empty() ? ' ' : w[0];
  if (c == '1' || c == 'N' || c == 'n') return 0;
  if (c == 'L') return 1;
  if (c == '3') return 3;
  return (w.size() >= 6 && w[5] == '_') ? 3 : 2;
}

int steer_current_method(const std::string& w) {
  const char c = w.empty() ? ' ' : w[0];
  return (c == '1' || c == 'N' || c == 'n') ? 0 : 1;
}

int steer_bed_method(const std::string& w) {
  const char c = w.empty() ? ' ' : w[0];
  if (c == '1' || c == 'N' || c == 'n') return 0;
  if (c == 'L' || c == 'l') return 1;
  return 2;
}

void steer_cards(RunControl& run, SteerSettings& s, Diag& d, const Card& c) {
  if (one_of(c, kSimFile)) {
    // Card value: the wave model's simulation file (its extension is replaced by .sim; a relative
    //   name lies in the control file's folder); default none: the second command-line argument,
    //   or no wave model
    // A relative name is taken from the control file's folder, as the outputs' names are,
    // wherever the run is started.
    const std::string named = card_read_text(d, c);
    const SplitPath sp = split_file_path(named);
    run.wave_path = (std::filesystem::path(named).is_absolute() ? "" : run.flow_path) + sp.directory;
    run.wave_name = sp.name;
    run.wave_sim_file = sp.name + ".sim";
    run.steering_flag = true;
    run.run_mode = 3;
  } else if (c.is("STEERING_INTERVAL")) {
    // Card default: the third command-line argument; without one 10800 sec (3 hours), or the
    //   answer to a prompt when kav2d runs without arguments
    s.steering_interval = card_read_real_units(d, c, "hrs", "sec");
    // A negative interval would silently become the default of three hours; 0 would give every
    // wave run the time 0 in the wave results and leave a hot start without its spectra passed.
    if (!(s.steering_interval > 0.0))
      card_invalid(d, c, "  The steering interval must be more than 0: " + c.value(1));
    run.steering_flag = true;
  } else if (c.is("TEMPORAL_WAVE_INTERPOLATION")) {
    card_read_onoff(d, c, s.temporal_wave_interpolation);
  } else if (one_of(c, kWaterLevel)) {
    // Card value: word: NONE (or 1) none, LAST the flow's level, TIDE the tide at the wave time,
    //   TIDE_AND_SETUP (or 3) the flow's level carried to the wave time by the tide; default
    //   TIDE_AND_SETUP
    s.flow_to_wave_water_elevation = steer_water_level_method(card_read_text(d, c));
  } else if (one_of(c, kCurrent)) {
    // Card value: word: NONE (or 1) no current, any other word the flow's current; default the
    //   flow's current
    s.flow_to_wave_current_velocity = steer_current_method(card_read_text(d, c));
  } else if (one_of(c, kBed)) {
    // Card value: word: NONE (or 1) the wave grid's own bed, LAST the flow's bed, any other word
    //   the wave grid's bed changed as the flow's bed changes; default LAST
    s.flow_to_wave_bed_elevation = steer_bed_method(card_read_text(d, c));
  } else if (one_of(c, kFlowExtrap)) {
    s.flow_to_wave_extrapolation_distance = card_read_real_units(d, c, "m", "m");
    s.flow_to_wave_extrapolation_mode = 1;
  } else if (one_of(c, kWaveExtrap)) {
    s.wave_to_flow_extrapolation_distance = card_read_real_units(d, c, "m", "m");
    s.wave_to_flow_extrapolation_mode = 1;
  } else if (one_of(c, kDatasets)) {
    // The datasets are read from the grid file; the card's file value is not kept.
    const std::string path = card_read_text(d, c, 2);
    if (c.is("WAVE_RSTRESS_DATASET")) s.wave_rstress_dataset = path;
    if (c.is("WAVE_HEIGHT_DATASET")) s.wave_height_dataset = path;
    if (c.is("WAVE_PERIOD_DATASET")) s.wave_period_dataset = path;
    if (c.is("WAVE_DIRECTION_DATASET")) s.wave_direction_dataset = path;
    if (c.is("WAVE_DISS_DATASET")) s.wave_diss_dataset = path;
    run.run_mode = 4;
    run.steering_flag = true;
  } else if (one_of(c, kBreakIter)) {
    s.wave_breaking_smooth_iter = clamp_iter(d, c);
  } else if (one_of(c, kDissIter)) {
    s.wave_dissipation_smooth_iter = clamp_iter(d, c);
  } else if (one_of(c, kStressIter)) {
    s.wave_stress_smooth_iter = clamp_iter(d, c);
  } else if (one_of(c, kPeriodIter)) {
    s.wave_period_smooth_iter = clamp_iter(d, c);
  }
}

bool steer_cards_check(const Card& c) {
  return c.is("KAV_VERSION") || one_of(c, kSimFile) || c.is("STEERING_INTERVAL") ||
         c.is("TEMPORAL_WAVE_INTERPOLATION") || one_of(c, kWaterLevel) || one_of(c, kCurrent) ||
         one_of(c, kBed) || one_of(c, kFlowExtrap) || one_of(c, kWaveExtrap) ||
         one_of(c, kDatasets) || one_of(c, kBreakIter) || one_of(c, kDissIter) ||
         one_of(c, kStressIter) || one_of(c, kPeriodIter);
}

void steer_print(const RunControl& run, const SteerSettings& s, Diag& d) {
  Lines b;
  auto label = [](const char* l) { return pad_right(l, 31); };
  if (run.run_mode >= 2) {
    const SplitPath cf = split_file_path(run.control_file);
    b.emplace_back();
    b.push_back(label("KAV-Flow Path:") + " " + rtrim(run.flow_path));
    b.push_back(label("KAV-Flow Card File:") + " " + rtrim(cf.name + "." + cf.extension));
    b.push_back(label("Input Version:") + fort_f(run.input_version, 5, 2));
  }
  if (run.run_mode == 3) {
    const SplitPath wf = split_file_path(run.wave_sim_file);
    b.emplace_back();
    b.push_back(label("KAV-Wave Path:") + " " + rtrim(run.wave_path));
    b.push_back(label("KAV-Wave Sim File:") + " " + rtrim(wf.name + "." + wf.extension));
    b.emplace_back();
    b.push_back("Steering Mode:                  ON");
    b.push_back(pad_right("Steering Interval:", 29) + fort_f(s.steering_interval / 3600.0, 8, 3) +
                " hrs");
    b.push_back("Wave-to-Flow Coupling:");
    b.push_back(std::string("  Temporal Interpolation:       ") +
                (s.temporal_wave_interpolation ? "LINEAR" : "OFF"));
    b.emplace_back();
    b.push_back("Wave-to-Flow Coupling:");
    b.push_back("  Temporal Extrapolation: ");
    b.push_back("    Water Level: ");
    switch (s.flow_to_wave_water_elevation) {
      case 0:
        b.push_back("      wse(wave_time,wave_grid) = 0.0");
        break;
      case 1:
        b.push_back("      wse(wave_time,wave_grid) = wse(flow_time,flow_grid)");
        break;
      case 2:
        b.push_back("      wse(wave_time,wave_grid) = tide(wave_time,flow_grid)");
        break;
      case 3:
        b.push_back("      wse(wave_time,wave_grid) = wse(flow_time,flow_grid) ");
        b.push_back("             + tide(wave_time) - tide(flow_time)");
        break;
      default:
        break;
    }
    b.push_back("    Current Velocities:");
    switch (s.flow_to_wave_current_velocity) {
      case 0:
        b.push_back("      vel(wave_time,wave_grid) = 0.0");
        break;
      case 1:
        b.push_back("      vel(wave_time,wave_grid) = vel(flow_time,flow_grid)");
        break;
      default:
        break;
    }
    b.push_back("    Bed Elevation: ");
    switch (s.flow_to_wave_bed_elevation) {
      case 0:
        b.push_back("      zb(wave_grid) = zb(wave_grid)");
        break;
      case 1:
        b.push_back("      zb(wave_time,wave_grid) = zb(flow_time,flow_grid)");
        break;
      case 2:
        b.push_back("      zb(wave_time,wave_grid) = zb(start_time,wave_grid) ");
        b.push_back("           + zb(flow_time,flow_grid) - zb(start_time,flow_grid)");
        break;
      default:
        break;
    }
  } else if (run.run_mode == 4) {
    b.push_back(label("Wave Height Dataset:") + " " + rtrim(s.wave_height_dataset));
    b.push_back(label("Wave Period Dataset:") + " " + rtrim(s.wave_period_dataset));
    b.push_back(label("Wave Direction Dataset:") + " " + rtrim(s.wave_direction_dataset));
    b.push_back(label("Wave Dissipation Dataset:") + " " + rtrim(s.wave_diss_dataset));
    b.push_back(label("Radiation Stress Dataset:") + " " + rtrim(s.wave_rstress_dataset));
  }
  diag_records(d, b);
}

}  // namespace kav
