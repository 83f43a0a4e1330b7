#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/card_effects.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/safe_write.h"
#include "core/tokenizer.h"
#include "core/units.h"
#include "output/output.h"

namespace kav {

namespace {

// Why no file can be made in the folder (the system's words), or an empty text when one can: a
// file of a name no one can foresee (so that none planted there can stand in its way) is made
// and removed at once.
std::string folder_write_refusal(const std::string& folder) {
  std::string probe;
  const int fd = create_temp_file(folder + ".kav_write_probe", probe, 0600);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

using Names = std::initializer_list<const char*>;

// Cards are matched on their whole first word: a long synonym such as
// PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT is longer than a card name is kept.
bool is_any(const Card& c, Names names) {
  for (const char* n : names)
    if (c.full_name() == n) return true;
  return false;
}

std::string line_of(const Card& c) {
  return "  Line " + std::to_string(c.line_no) + " of " + c.file;
}

// ---- Tables of cards ----

struct SwitchCards {
  bool OutputSwitches::*flag;
  Names names;
};

// In the order the cards are tested: cell area, grid dumps, hydrodynamics, sediment, waves,
// roller, wind and pressure, friction and roughness.
const SwitchCards kSwitches[] = {
    {&OutputSwitches::cell_area_output,
     {"CELL_AREA_OUTPUT", "OUTPUT_CELL_AREA", "OUTPUT_AREA", "AREA_OUTPUT"}},
    {&OutputSwitches::output_cell_to_cell, {"CELL_TO_CELL_OUTPUT", "OUTPUT_CELL_TO_CELL"}},
    {&OutputSwitches::cell_from_cell_output, {"CELL_FROM_CELL_OUTPUT", "OUTPUT_CELL_FROM_CELL"}},
    {&OutputSwitches::output_cell_to_node, {"CELL_TO_NODE_OUTPUT", "OUTPUT_CELL_TO_NODE"}},
    {&OutputSwitches::output_node_to_cell, {"NODE_TO_CELL_OUTPUT", "OUTPUT_NODE_TO_CELL"}},
    {&OutputSwitches::output_geo_cells,
     {"GEOMETRY_OUTPUT", "OUTPUT_GEOMETRY", "GEO_CELLS_OUTPUT", "OUTPUT_GEO_CELLS"}},
    {&OutputSwitches::grid_ascii_output, {"GRID_ASCII_OUTPUT", "OUTPUT_ASCII_GRID"}},
    {&OutputSwitches::vel_mag_output,
     {"VEL_MAG_OUTPUT", "OUTPUT_VELOCITY_MAGNITUDE", "VELOCITY_MAGNITUDE_OUTPUT"}},
    {&OutputSwitches::total_vel_output,
     {"TOTAL_VEL_OUTPUT", "OUTPUT_TOTAL_VELOCITY", "TOTAL_FLUX_VELOCITY_OUTPUT",
      "TOTAL_FLUX_VEL_OUTPUT"}},
    {&OutputSwitches::total_vel_mag_output,
     {"TOTAL_VEL_MAG_OUTPUT", "OUTPUT_TOTAL_VELOCITY_MAGNITUDE", "TOTAL_FLUX_VELOCITY_MAG_OUTPUT",
      "TOTAL_FLUX_VEL_MAG_OUTPUT"}},
    {&OutputSwitches::pressure_output,
     {"PRESSURE_OUTPUT", "WATER_PRESSURE_OUTPUT", "OUTPUT_PRESSURE", "PRES_OUTPUT",
      "OUTPUT_WATER_PRESSURE"}},
    {&OutputSwitches::pressure_gradient_output,
     {"PRESSURE_GRADIENT_OUTPUT", "WATER_PRES_GRAD_OUTPUT", "OUTPUT_PRESSURE_GRADIENT",
      "PRES_GRAD_OUTPUT"}},
    {&OutputSwitches::total_depth_output,
     {"TOTAL_DEPTH_OUTPUT", "WATER_DEPTH_OUTPUT", "TOTAL_WATER_DEPTH_OUTPUT",
      "OUTPUT_WATER_DEPTH"}},
    {&OutputSwitches::pred_water_depth_output,
     {"PRED_WATER_DEPTH_OUTPUT", "PREDICTED_TOTAL_WATER_DEPTH_OUTPUT",
      "PREDICTED_WATER_DEPTH_OUTPUT"}},
    {&OutputSwitches::predicted_water_level_output,
     {"PREDICTED_WATER_LEVEL_OUTPUT", "PREDICTED_WATER_ELEVATION_OUTPUT", "PRED_WATER_LEVEL_OUTPUT",
      "PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT"}},
    {&OutputSwitches::pred_cur_vel_output,
     {"PRED_CUR_VEL_OUTPUT", "PREDICTED_CURRENT_VELOCITY_OUTPUT"}},
    {&OutputSwitches::velocity_curvature_output,
     {"VELOCITY_CURVATURE_OUTPUT", "OUTPUT_VELOCITY_CURVATURE"}},
    {&OutputSwitches::velocity_gradient_output,
     {"VELOCITY_GRADIENT_OUTPUT", "OUTPUT_VELOCITY_GRADIENT"}},
    {&OutputSwitches::streamwise_curvature_output,
     {"STREAMWISE_CURVATURE_OUTPUT", "OUTPUT_STREAMWISE_CURVATURE"}},
    {&OutputSwitches::water_level_gradient_output,
     {"WATER_LEVEL_GRADIENT_OUTPUT", "OUTPUT_WATER_LEVEL_GRADIENT"}},
    {&OutputSwitches::pressure_correction_output,
     {"PRESSURE_CORRECTION_OUTPUT", "PRES_COR_OUTPUT", "OUTPUT_PRES_COR",
      "OUTPUT_PRESSURE_CORRECTION"}},
    {&OutputSwitches::pressure_correction_gradient_output,
     {"PRESSURE_CORRECTION_GRADIENT_OUTPUT", "PRES_COR_GRAD_OUTPUT", "OUTPUT_PRES_COR_GRAD",
      "OUTPUT_PRESSURE_CORRECTION_GRADIENT"}},
    {&OutputSwitches::vol_res_output,
     {"VOL_RES_OUTPUT", "VOLUME_RESIDUAL_OUTPUT", "OUTPUT_VOLUME_RESIDUAL", "VOLUME_BALANCE_OUTPUT",
      "OUTPUT_VOLUME_BALANCE"}},
    {&OutputSwitches::pressure_residuals_output,
     {"PRESSURE_RESIDUALS_OUTPUT", "OUTPUT_PRESSURE_RESIDUALS"}},
    {&OutputSwitches::velocity_residuals_output,
     {"VELOCITY_RESIDUALS_OUTPUT", "OUTPUT_VELOCITY_RESIDUALS"}},
    {&OutputSwitches::conc_output,
     {"CONC_OUTPUT", "CONCENTRATION_OUTPUT", "OUTPUT_CONC", "OUTPUT_CONCENTRATION"}},
    {&OutputSwitches::capac_output,
     {"CAPAC_OUTPUT", "CAPACITY_OUTPUT", "OUTPUT_CAPAC", "OUTPUT_CAPACITY"}},
    {&OutputSwitches::morph_output, {"MORPH_OUTPUT", "OUTPUT_MORPH", "OUTPUT_MORPHOLOGY_CHANGE"}},
    {&OutputSwitches::conc_frac_output,
     {"CONC_FRAC_OUTPUT", "OUTPUT_CONC_FRAC", "OUTPUT_CONCENCTRATION_FRACTION"}},
    {&OutputSwitches::conc_susp_output,
     {"CONC_SUSP_OUTPUT", "OUTPUT_CONC_SUSP", "OUTPUT_CONCENCTRATION_SUSPENDED"}},
    {&OutputSwitches::frac_susp_output,
     {"FRAC_SUSP_OUTPUT", "SUSP_FRAC_OUTPUT", "OUTPUT_FRAC_SUSP", "FRACTION_SUSPENDED_OUTPUT"}},
    {&OutputSwitches::bed_frac_output,
     {"BED_FRAC_OUTPUT", "BED_FRACTION_OUTPUT", "OUTPUT_BED_FRAC", "OUTPUT_BED_FRACTION",
      "SIZE_FRACTION_OUTPUT", "OUTPUT_SIZE_FRACTION", "SED_FRAC_OUTPUT", "OUTPUT_SED_FRACTION"}},
    {&OutputSwitches::thickness_output,
     {"THICKNESS_OUTPUT", "OUTPUT_THICKNESS", "LAYER_THICKNESS_OUTPUT", "OUTPUT_LAYER_THICKNESS"}},
    {&OutputSwitches::adaptation_coefficient_total_output,
     {"ADAPTATION_COEFFICIENT_TOTAL_OUTPUT", "OUTPUT_ADAPTATION_COEFFICIENT_TOTAL",
      "ADAPTATION_TOTAL_OUTPUT", "OUTPUT_ADAPTATION_TOTAL"}},
    {&OutputSwitches::adaptation_length_total_output,
     {"ADAPTATION_LENGTH_TOTAL_OUTPUT", "OUTPUT_ADAPTATION_LENGTH_TOTAL"}},
    {&OutputSwitches::adaptation_length_suspended_output,
     {"ADAPTATION_LENGTH_SUSPENDED_OUTPUT", "OUTPUT_ADAPTATION_SUSPENDED_TOTAL"}},
    {&OutputSwitches::adaptation_length_bed_output,
     {"ADAPTATION_LENGTH_BED_OUTPUT", "OUTPUT_ADAPTATION_BED_TOTAL"}},
    {&OutputSwitches::sediment_correction_total_output,
     {"SEDIMENT_CORRECTION_TOTAL_OUTPUT", "OUTPUT_SEDIMENT_CORRECTION_TOTAL"}},
    {&OutputSwitches::sediment_correction_suspended_output,
     {"SEDIMENT_CORRECTION_SUSPENDED_OUTPUT", "OUTPUT_SEDIMENT_CORRECTION_SUSPENDED"}},
    {&OutputSwitches::bedload_velocity_output,
     {"BEDLOAD_VELOCITY_OUTPUT", "OUTPUT_BEDLOAD_VELOCITY", "BED_LOAD_VELOCITY_OUTPUT",
      "OUTPUT_BED_LOAD_VELOCITY"}},
    {&OutputSwitches::wave_diss_output,
     {"WAVE_DISS_OUTPUT", "WAVE_DISSIP_OUTPUT", "WAVE_BREAK_DISS_OUTPUT",
      "WAVE_DISSIPATION_OUTPUT"}},
    {&OutputSwitches::wave_rad_output,
     {"WAVE_RAD_OUTPUT", "WAVE_STRESS_OUTPUT", "WAVE_RADIATION_STRESS_OUTPUT"}},
    {&OutputSwitches::wave_break_index_output,
     {"WAVE_BREAK_INDEX_OUTPUT", "WAVE_BREAKING_INDEX_OUTPUT"}},
    {&OutputSwitches::wave_frac_break_output, {"WAVE_FRAC_BREAK_OUTPUT"}},
    {&OutputSwitches::wave_dissip_coef_output,
     {"WAVE_DISSIP_COEF_OUTPUT", "WAVE_DISSIP_COEFF_OUTPUT"}},
    {&OutputSwitches::wave_bot_orb_vel_output, {"WAVE_BOT_ORB_VEL_OUTPUT", "WAVE_ORB_VEL_OUTPUT"}},
    {&OutputSwitches::wave_length_output, {"WAVE_LENGTH_OUTPUT", "OUTPUT_WAVE_LENGTH"}},
    {&OutputSwitches::wave_velocity_output,
     {"WAVE_VELOCITY_OUTPUT", "OUTPUT_WAVE_VELOCITY", "WAVE_VEL_OUTPUT",
      "WAVE_FLUX_VELOCITY_OUTPUT"}},
    {&OutputSwitches::wave_velocity_magnitude_output,
     {"WAVE_VELOCITY_MAGNITUDE_OUTPUT", "OUTPUT_WAVE_VELOCITY_MAGNITUDE", "WAVE_VEL_MAG_OUTPUT",
      "WAVE_FLUX_VELOCITY_MAG_OUTPUT", "WAVE_FLUX_VEL_MAG_OUTPUT"}},
    {&OutputSwitches::roller_energy_output, {"ROLLER_ENERGY_OUTPUT", "OUTPUT_ROLLER_ENERGY"}},
    {&OutputSwitches::roller_stress_output, {"ROLLER_STRESS_OUTPUT", "OUTPUT_ROLLER_STRESS"}},
    {&OutputSwitches::roller_dissipation_output,
     {"ROLLER_DISSIPATION_OUTPUT", "OUTPUT_ROLLER_DISSIPATION"}},
    {&OutputSwitches::wind_velocity_output, {"OUTPUT_WIND_VELOCITY", "WIND_VELOCITY_OUTPUT"}},
    {&OutputSwitches::output_wind_magnitude,
     {"WIND_MAG_OUTPUT", "OUTPUT_WIND_MAG", "WIND_MAGNITUDE_OUTPUT", "OUTPUT_WIND_MAGNITUDE"}},
    {&OutputSwitches::wind_stress_output, {"WIND_STRESS_OUTPUT", "OUTPUT_WIND_STRESS"}},
    {&OutputSwitches::wind_stress_mag_output, {"WIND_STRESS_MAG_OUTPUT", "OUTPUT_WIND_STRESS_MAG"}},
    {&OutputSwitches::atm_press_output,
     {"ATM_PRESS_OUTPUT", "OUTPUT_ATM_PRESS", "ATM_PRES_OUTPUT", "OUTPUT_ATM_PRES",
      "OUTPUT_ATMOSPHERIC_PRESSURE"}},
    {&OutputSwitches::atm_press_grad_output,
     {"ATM_PRESS_GRAD_OUTPUT", "OUTPUT_ATM_PRESS_GRAD", "ATM_PRES_GRAD_OUTPUT",
      "OUTPUT_ATM_PRES_GRAD", "OUTPUT_ATMOSPHERIC_PRESSURE_GRADIENT"}},
    {&OutputSwitches::mean_bed_shear_stress_output,
     {"MEAN_BED_SHEAR_STRESS_OUTPUT", "OUTPUT_MEAN_BED_SHEAR_STRESS"}},
    {&OutputSwitches::normalized_bed_roughness_output,
     {"NORMALIZED_BED_ROUGHNESS_OUTPUT", "NORMALIZED_ROUGHNESS_OUTPUT", "NORM_BED_ROUGH_OUTPUT"}},
    {&OutputSwitches::normalized_apparent_roughness_output,
     {"NORMALIZED_APPARENT_ROUGHNESS_OUTPUT", "NORM_BED_APP_ROUGH_OUTPUT"}},
    {&OutputSwitches::roughness_height_output,
     {"ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::ripple_roughness_height_output,
     {"RIPPLE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_RIPPLE_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::megaripple_roughness_height_output,
     {"MEGARIPPLE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_MEGARIPPLE_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::dune_roughness_height_output,
     {"DUNE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_DUNE_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::grain_roughness_height_output,
     {"GRAIN_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_GRAIN_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::transport_roughness_height_output,
     {"TRANSPORT_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_TRANSPORT_ROUGHNESS_HEIGHT"}},
};

struct GroupCards {
  Names time_list;
  Names file;
};

const GroupCards kGroupCards[n_output_groups] = {
    {{"WSE_OUT_TIMES_LIST"}, {"GLOBAL_WATER_LEVEL_OUTPUT", "WSE_OUT_FILE", "WSE_SOL_FILE"}},
    {{"VEL_OUT_TIMES_LIST"}, {"GLOBAL_VELOCITY_OUTPUT", "VEL_OUT_FILE", "VEL_SOL_FILE"}},
    {{"EDDY_OUT_TIMES_LIST", "VISC_OUT_TIMES_LIST", "EDDY_VISCOSITY_OUT_TIMES_LIST"},
     {"GLOBAL_EDDY_VISCOSITY_OUTPUT", "EDDY_VISCOSITY_OUT_FILE", "EDDY_OUT_FILE", "VISC_OUT_FILE",
      "VISC_SOL_FILE"}},
    {{"SED_OUT_TIMES_LIST"}, {"SED_OUT_FILE", "SED_SOL_FILE", "SEDIMENT_OUTPUT_FILE"}},
    {{"MORPH_OUT_TIMES_LIST"},
     {"GLOBAL_MORPHOLOGY_OUTPUT", "MORPH_OUT_FILE", "MORPHOLOGY_OUTPUT_FILE"}},
    // The SALT time list stays here until salinity reads its own cards; the meteorology reads
    // WIND_OUT_TIMES_LIST and hands it to the output's set-up.
    {{"SALT_OUT_TIMES_LIST"},
     {"GLOBAL_SALINITY_OUTPUT", "SAL_OUT_FILE", "SALT_OUT_FILE", "SALINITY_OUTPUT_FILE"}},
    {{"WAVE_OUT_TIMES_LIST", "WAVES_OUT_TIMES_LIST"},
     {"GLOBAL_WAVES_OUTPUT", "GLOBAL_WAVE_OUTPUT", "WAVE_OUT_FILE", "WAVES_OUT_FILE",
      "WAVE_SOL_FILE"}},
    {{}, {"GLOBAL_WIND_OUTPUT", "WIND_OUT_FILE", "WIND_SOL_FILE", "WIND_OUTPUT_FILE"}},
    {{"TRANS_OUT_TIMES_LIST"},
     {"GLOBAL_TRANS_RATE_OUTPUT", "TRANS_OUT_FILE", "TRANSPORT_OUTPUT_FILE"}},
    {{"BED_OUT_TIMES_LIST", "BEDCOMP_OUT_TIMES_LIST"},
     {"BED_OUT_FILE", "BED_SOL_FILE", "BEDCOMP_OUT_FILE", "BEDCOMP_SOL_FILE"}},
    {{"SEDMIX_OUT_TIMES_LIST", "FRAC_OUT_TIMES_LIST"}, {"SEDMIX_OUT_FILE"}},
    {{"WAVE_DETAILS_OUT_TIMES_LIST"}, {"WAVEADV_OUT_FILE", "WAVEADV_OUTPUT_FILE"}},
    {{"STRESS_OUT_TIMES_LIST", "BED_SHEAR_STRESS_OUT_TIMES_LIST", "ROUGHNESS_OUT_TIMES_LIST",
      "ROUGH_OUT_TIMES_LIST", "ROUGHNESS_STRESS_OUT_TIMES_LIST", "FRICTION_OUT_TIMES_LIST",
      "FRIC_OUT_TIMES_LIST"},
     {"BED_SHEAR_STRESS_OUT_FILE", "SHEAR_OUT_FILE", "ROUGHNESS_OUT_FILE",
      "ROUGHNESS_OUTPUT_FILE"}},
};

struct ObsCards {
  const char* name;
  std::initializer_list<const char*> vars;
  Names begin;
  const char* end;
  const char* increment;
};

// Card value of ELEV_OBS_CELLS_BEGIN: block of cell IDs, up to its END card: the current and
//   the water level at those cells every TIME_SERIES_INCREMENT, into text files named after the
//   control file ("<name>_u.txt", "_v.txt", "_eta.txt"); no salinity
// Card value of FLOW_OBS_CELLS_BEGIN: block of cell IDs, up to its END card: the flow rate per
//   unit width at those cells every FLOW_RATE_INCREMENT ("<name>_Qx.txt", "_Qy.txt")
// Card value of Q_TRANS_OBS_CELLS_BEGIN: block of cell IDs, up to its END card: every
//   Q_TRANS_RATE_INCREMENT, with sediment transport on, the suspended concentration and the
//   transport at those cells ("<name>_Csus.txt", "_qtx.txt", "_qty.txt"), and with salinity on
//   their salinity ("<name>_sal.txt", ppt): the only observation cells that write salinity
// Card value of BED_OBS_CELLS_BEGIN: block of cell IDs, up to its END card: with sediment
//   transport on, each size class's share of the mixing layer at those cells every
//   BED_COMPOSITION_INCREMENT ("<name>_bed.txt", one line per class)
const ObsCards kObsCards[4] = {
    {"Time_Series",
     {"u", "v", "eta", "velpro"},
     {"ELEV_OBS_CELLS_BEGIN", "HYDRO_OBS_CELLS_BEGIN", "TIME_SERIES_OBS_CELLS_BEGIN"},
     "ELEV_OBS_CELLS_END",
     "TIME_SERIES_INCREMENT"},
    {"Flow_Rate",
     {"Qx", "Qy"},
     {"FLOW_OBS_CELLS_BEGIN"},
     "FLOW_OBS_CELLS_END",
     "FLOW_RATE_INCREMENT"},
    {"Transport",
     {"Csus", "qtx", "qty", "sal", "Csuspro"},
     {"Q_TRANS_OBS_CELLS_BEGIN"},
     "Q_TRANS_OBS_CELLS_END",
     "Q_TRANS_RATE_INCREMENT"},
    {"Bed_Composition",
     {"bed"},
     {"BED_OBS_CELLS_BEGIN"},
     "BED_OBS_CELLS_END",
     "BED_COMPOSITION_INCREMENT"},
};

struct SavePointDefaults {
  const char* name;
  std::initializer_list<SavePointVar> vars;
  Names interval;
};

const SavePointDefaults kSavePointGroups[5] = {
    {"HYDRO",
     {{"eta", "m", 1}, {"uv", "m/sec", 2}, {"flux", "m^2/sec", 2}, {"totdep", "m", 1}},
     {"HYDRO_OUTPUT_INTERVAL", "FLOW_OUTPUT_INTERVAL"}},
    {"SEDIMENT",
     {{"susp_conc", "kg/m^3", 1},
      {"trans", "kg/m/sec", 2},
      {"susp_epsv", "m^2/sec", 1},
      {"susp_beta", "-", 1}},
     {"SEDIMENT_OUTPUT_INTERVAL"}},
    {"SALINITY", {{"salt", "ppt", 1}}, {"SALINITY_OUTPUT_INTERVAL", "SALT_OUTPUT_INTERVAL"}},
    {"WAVES",
     {{"height", "m", 1}, {"period", "sec", 1}, {"hgt-vec", "m", 2}, {"diss", "N/m/s", 1}},
     {"WAVE_OUTPUT_INTERVAL", "WAVES_OUTPUT_INTERVAL"}},
    {"Morhology",
     {{"depth", "m", 1}, {"morph", "m", 1}},
     {"MORPHOLOGY_OUTPUT_INTERVAL", "MORPH_OUTPUT_INTERVAL"}},
};

// Switches taken from the cards that no output follows: a switch turned on is named in a warning.
bool OutputSwitches::*const kWrittenByNone[] = {
    &OutputSwitches::conc_susp_output,
    &OutputSwitches::cell_from_cell_output,
    &OutputSwitches::grid_ascii_output,
    &OutputSwitches::sediment_correction_total_output,
    &OutputSwitches::sediment_correction_suspended_output,
    &OutputSwitches::bedload_velocity_output,
};

// Cards that are valid and change nothing (their reader names them in a warning).
// Card value: ON or OFF, accepted and without effect; default OFF
const Names kIgnored = {
    "GLBL_CONC_CAPAC_OUTPUT", "GLBL_CONCENTRATION_OUTPUT", "U_TIME_SERIES_OUTPUT",
    "V_TIME_SERIES_OUTPUT",   "ETA_TIME_SERIES_OUTPUT",    "X_FLOW_RATE_OUTPUT",
    "Y_FLOW_RATE_OUTPUT",     "QX_TRANS_RATE_OUTPUT",      "QY_TRANS_RATE_OUTPUT"};

// ---- Readers ----

// The card's values after its name, and as many more from the following lines as it takes to
// reach `count` (each line consumed whole). The end of the file first is fatal.
std::vector<std::string> values_continued(Diag& d, const Card& c, ControlFile& cf, size_t count,
                                          size_t skip) {
  std::vector<std::string> v(
      c.values.begin() + static_cast<long>(std::min(skip + 1, c.values.size())), c.values.end());
  Card next;
  while (v.size() < count) {
    if (!cf.next_line(next))
      diag_error(d, {"Missing values of card " + c.name,
                     "  " + std::to_string(count) + " values wanted, the file ended after " +
                         std::to_string(v.size()),
                     line_of(c)});
    v.insert(v.end(), next.values.begin(), next.values.end());
  }
  return v;
}

double real_value(Diag& d, const Card& c, const std::string& s) {
  double v = 0.0;
  if (!parse_real(s, v)) card_invalid(d, c, "  Not a number: " + s);
  return v;
}

// TIME_SERIES_n: a count, then that many times in hours, in the order given.
void read_time_series(OutputSettings& s, Diag& d, const Card& c, ControlFile& cf) {
  const int n = card_read_int(d, c);
  if (n < 0) card_invalid(d, c, "  The number of times must not be negative: " + c.value(1));
  const std::vector<std::string> v = values_continued(d, c, cf, static_cast<size_t>(n), 1);
  std::vector<double>& times = s.time_lists[static_cast<size_t>(c.name.back() - '1')];
  times.clear();
  for (int k = 0; k < n; ++k) times.push_back(real_value(d, c, v[static_cast<size_t>(k)]));
}

}  // namespace

// TIME_LIST_n m starts... ends... increments... [unit]: segments merged into one ascending list,
// a time within 1 % of its segment's increment of the previous one dropped.
void read_time_list(OutputSettings& s, Diag& d, const Card& c) {
  const int m = card_read_int(d, c);
  if (m < 0) card_invalid(d, c, "  The number of segments must not be negative: " + c.value(1));
  // Counted in 64 bits: three values a segment overflow an int for a count near 2^31.
  const long long need = 3LL * m;
  if (c.nvalues() < 1 + need)
    card_invalid(d, c,
                 "  " + std::to_string(m) + " segments need " + std::to_string(need) +
                     " values (starts, ends, increments); the line holds " +
                     std::to_string(c.nvalues() - 1));
  std::vector<double> start(static_cast<size_t>(m)), end(start), inc(start);
  for (int t = 0; t < m; ++t) {
    start[static_cast<size_t>(t)] = real_value(d, c, c.value(2 + t));
    end[static_cast<size_t>(t)] = real_value(d, c, c.value(2 + m + t));
    inc[static_cast<size_t>(t)] = real_value(d, c, c.value(2 + 2 * m + t));
  }
  const std::string unit = c.nvalues() >= 2 + 3 * m ? c.value(2 + 3 * m) : "hrs";
  const UnitPair conv = card_unit_coef(d, c, unit, "hrs");

  std::vector<int> count(static_cast<size_t>(m)), next(static_cast<size_t>(m), 0);
  int total = 0;
  for (size_t t = 0; t < static_cast<size_t>(m); ++t) {
    // A segment that ends an increment or more before its start holds no time.
    count[t] = inc[t] > 0.0 ? std::max(0, static_cast<int>((end[t] - start[t]) / inc[t]) + 1) : 1;
    total += count[t];
  }
  std::vector<double> result;
  // The first time is always taken, whatever its distance from anything before it.
  double previous = 0.0;
  for (int k = 0; k < total; ++k) {
    int sel = -1;
    double best = 1e25;
    for (int t = 0; t < m; ++t) {
      const size_t u = static_cast<size_t>(t);
      if (next[u] >= count[u]) continue;
      const double v = start[u] + next[u] * inc[u];
      if (v <= best) {
        best = v;
        sel = t;
      }
    }
    if (sel < 0) break;
    const size_t u = static_cast<size_t>(sel);
    if (result.empty() || std::abs(best - previous) > 0.01 * inc[u]) {
      result.push_back(best);
      previous = best;
    }
    ++next[u];
  }
  std::vector<double>& times = s.time_lists[static_cast<size_t>(c.name.back() - '1')];
  times.clear();
  for (double v : result) times.push_back(v * conv.scale + conv.offset);
}

namespace {

bool is_block_end(const std::string& name) {
  return name == "END" || (name.size() >= 4 && name.compare(name.size() - 4, 4, "_END") == 0);
}
bool is_block_begin(const std::string& name) {
  return name.size() >= 6 && name.compare(name.size() - 6, 6, "_BEGIN") == 0;
}

[[noreturn]] void block_unended(Diag& d, const Card& begin, const std::string& why) {
  diag_error(d, {"Block " + begin.name + " has no end card", why, line_of(begin)});
}

// The cells of an observation-cell block, one id a line, to the block's end card; a 0 ends the
// list early. A second block of a group replaces the first.
void read_cell_list(OutputSettings& s, Diag& d, const Card& begin, ControlFile& cf, int i) {
  ObsCellGroup& g = s.obs_groups[static_cast<size_t>(i - 1)];
  const ObsCards& k = kObsCards[i - 1];
  if (g.on)
    diag_warning(
        d, {"Second observation-cell block of group " + std::string(k.name) + " replaces the first",
            line_of(begin)});
  g.name = k.name;
  g.on = true;
  g.var_names.assign(k.vars.begin(), k.vars.end());
  g.cells.clear();
  Card c;
  while (true) {
    if (!cf.next_line(c)) block_unended(d, begin, "  The file ends first");
    if (c.name.empty()) continue;  // comment or empty line
    int id = 0;
    if (parse_int(c.name, id)) {
      if (id == 0) break;
      g.cells.push_back(id);
      continue;
    }
    if (is_block_end(c.name)) break;
    if (is_block_begin(c.name))
      block_unended(d, begin, "  " + c.name + " begins first at line " + std::to_string(c.line_no));
    diag_error(d, {"Invalid line in block " + begin.name + ": " + c.line,
                   "  A cell id (an integer) or the block's end card is expected", line_of(c)});
  }
  if (!g.cells.empty()) s.obs_cells_on = true;
}

int save_point_group_number(const std::string& w) {
  if (w == "HYDRO" || w == "FLOW") return 1;
  if (w == "SEDIMENT" || w == "SED") return 2;
  if (w == "SALINITY" || w == "SAL" || w == "SALT") return 3;
  if (w == "WAVE" || w == "WAVES") return 4;
  if (w == "MORPH" || w == "MORPHOLOGY") return 5;
  return 0;
}

void save_point_group_parse(OutputSettings& s, const std::string& name, int cell, double x,
                            double y, bool has_xy, const std::vector<std::string>& words) {
  for (size_t k = 0; k < words.size() && k < 5; ++k) {
    const int g = save_point_group_number(words[k]);
    if (g == 0) continue;
    SavePointGroup& sg = s.save_point_groups[static_cast<size_t>(g - 1)];
    sg.on = true;
    sg.points.push_back({"\"" + rtrim(name) + "\"", cell, x, y, has_xy});
    s.save_points_on = true;
  }
}

int int_value(Diag& d, const Card& c, int i) {
  int v = 0;
  if (!parse_int(card_read_text(d, c, i), v)) card_invalid(d, c, "  Not an integer: " + c.value(i));
  return v;
}

// A save point's x and y, which a letter after them would not move.
constexpr std::string_view kSavePointSign =
    "x and y in the grid's projection, signed as the grid's";

// SAVE_POINT name cell x y group...
void read_save_point_line(OutputSettings& s, Diag& d, const Card& c) {
  const std::string name = card_read_text(d, c, 1);
  const int cell = int_value(d, c, 2);
  card_no_hemisphere(d, c, 3, kSavePointSign);
  card_no_hemisphere(d, c, 4, kSavePointSign);
  const double x = real_value(d, c, card_read_text(d, c, 3));
  const double y = real_value(d, c, card_read_text(d, c, 4));
  card_no_unit_word(d, c, 5);
  std::vector<std::string> words;
  for (int i = 5; i <= c.nvalues(); ++i) words.push_back(c.value(i));
  save_point_group_parse(s, name, cell, x, y, true, words);
}

// SAVE_POINT_BEGIN ... SAVE_POINT_END, read to its end card whatever its length.
void read_save_point_block(OutputSettings& s, Diag& d, const Card& begin, ControlFile& cf) {
  std::string name;
  int cell = 0;
  double x = 0.0, y = 0.0;
  bool has_xy = false;
  std::vector<std::string> words;
  Card c;
  while (true) {
    if (!cf.next_line(c)) block_unended(d, begin, "  The file ends first");
    if (c.name.empty()) continue;
    if (c.is("NAME") || c.is("LABEL")) {
      // Card default: an empty name
      name = card_read_text(d, c);
    } else if (c.is("CELL")) {
      // Card default: 0 (none: the cell nearest the COORDINATES)
      cell = int_value(d, c, 1);
    } else if (c.is("COORDINATES")) {
      // Card value: two numbers, the point's x and y; default none (the point is the CELL's)
      card_no_hemisphere(d, c, 1, kSavePointSign);
      card_no_hemisphere(d, c, 2, kSavePointSign);
      x = real_value(d, c, card_read_text(d, c, 1));
      y = real_value(d, c, card_read_text(d, c, 2));
      has_xy = true;
    } else if (c.is("GROUPS")) {
      // Card default: none (the point is saved in no group)
      words = split_values(card_read_text(d, c));
    } else if (c.is("SAVE_POINT_END") || c.is("SAVEPOINT_END") || c.is("END")) {
      break;
    } else if (is_block_begin(c.name)) {
      block_unended(d, begin, "  " + c.name + " begins first at line " + std::to_string(c.line_no));
    } else {
      diag_screen(d, list_record("WARNING: Card " + pad_right(c.name, 37) +
                                 " not found in save point block"));
      diag_screen(d, list_record("  Check input KAV Card File. Skipping card."));
      card_not_taken(d, c, &begin);
    }
  }
  save_point_group_parse(s, name, cell, x, y, has_xy, words);
}

}  // namespace

void output_default(OutputSettings& s, const std::string& flow_path) {
  s = OutputSettings{};
  s.output_path = flow_path;
  s.cards_folder = flow_path;
  for (size_t g = 0; g < 5; ++g) {
    s.save_point_groups[g].name = kSavePointGroups[g].name;
    s.save_point_groups[g].vars.assign(kSavePointGroups[g].vars.begin(),
                                       kSavePointGroups[g].vars.end());
  }
}

bool output_cards(OutputSettings& s, Diag& d, const Card& c, ControlFile& cf) {
  if (c.is("SIMULATION_LABEL")) {
    s.simulation_label = card_read_text(d, c);
    return true;
  }
  if (c.is("OUTPUT_PATH")) {
    // Card value: a folder, which must exist; the result files' names follow it
    s.output_path = card_read_text(d, c);
    s.output_path_card = card_where(c);
    // A relative folder lies beside the control file, as every file the cards name does, not in
    // the folder the program was started from.
    if (!s.output_path.empty() && !std::filesystem::path(s.output_path).is_absolute())
      s.output_path = s.cards_folder + s.output_path;
    // The names are glued to it: a folder named without its separator would become part of
    // every file name ("outchannel_wse.h5"), and one that does not exist failed only at the first
    // output time.
    std::error_code ec;
    if (!std::filesystem::is_directory(s.output_path, ec))
      card_invalid(d, c, "  OUTPUT_PATH names no folder: \"" + s.output_path + "\"");
    if (s.output_path.back() != '/' && s.output_path.back() != '\\') s.output_path += '/';
    // A folder the run cannot write into stopped it only at its first output time, hours on.
    const std::string refused = folder_write_refusal(s.output_path);
    if (!refused.empty())
      card_invalid(d, c,
                   "  OUTPUT_PATH names a folder the run cannot write into: \"" + s.output_path +
                       "\" (" + refused + ")");
    return true;
  }
  for (const char* stem : {"TIME_SERIES_", "TIME_LIST_"}) {
    for (int n = 1; n <= 4; ++n) {
      if (c.name != stem + std::to_string(n)) continue;
      if (stem[5] == 'S')
        read_time_series(s, d, c, cf);
      else
        read_time_list(s, d, c);
      return true;
    }
  }
  for (int g = 1; g <= n_output_groups; ++g) {
    if (!is_any(c, kGroupCards[g - 1].time_list)) continue;
    // Card default: 0 (the group is not written)
    const int id = card_read_int(d, c);
    if (id < 0 || id > 4)
      card_invalid(d, c, "  The time list must be 1 to 4 (0 for none): " + c.value(1));
    s.group(g).time_list_id = id;
    return true;
  }
  for (int i = 1; i <= 4; ++i) {
    const ObsCards& k = kObsCards[i - 1];
    if (c.is(k.increment)) {
      // Card default: 0 s, raised to the time step at set-up
      s.obs_groups[static_cast<size_t>(i - 1)].increment = card_read_real(d, c);
      return true;
    }
    if (is_any(c, k.begin)) {
      read_cell_list(s, d, c, cf, i);
      return true;
    }
    if (c.is(k.end)) return true;
  }
  if (c.is("END")) return true;
  if (c.is("KORA_COMPRESSION")) {
    // Card default: OFF
    bool on = false;
    card_read_onoff(d, c, on);
    s.kora_compression = on ? 1 : 0;
    return true;
  }
  if (c.is("GLOBAL_TECPLOT_FILES")) return card_read_onoff(d, c, s.global_tecplot_files), true;
  if (is_any(c, {"GLOBAL_SUPER_FILES", "GLOBAL_SUPER_ASCII"}))
    return card_read_onoff(d, c, s.global_super_ascii), true;
  if (c.is("WRITE_ASCII_INPUT_FILES")) {
    card_read_onoff(d, c, s.write_ascii_input_files);
    if (s.write_ascii_input_files)
      card_without_effect(d, c, "No output of this program writes the input files as text");
    return true;
  }
  if (is_any(c, {"OUTPUT_WAVE_DETAILS", "WAVE_OUTPUT_DETAILS"}))
    return card_read_onoff(d, c, s.sw.output_wave_details), true;
  for (int g = 1; g <= n_output_groups; ++g) {
    if (!is_any(c, kGroupCards[g - 1].file)) continue;
    // Card default: the result files are named after the control file
    // The group files are named by output_init whatever these say; they are kept as read, and
    // the user is told, since the name given is never written.
    s.group(g).file = card_read_text(d, c);
    diag_warning(d, {"The card " + c.name + " is not used: " + c.value(1) + " is not written",
                     "  The result files are named after the control file",
                     "  Line " + std::to_string(c.line_no) + " of " + c.file});
    if (g == og_wse) s.group(og_eddy).file = s.group(g).file;
    return true;
  }
  if (is_any(c, kIgnored)) {
    card_without_effect(d, c,
                        "It is taken for older control files; no output of this program "
                        "writes it");
    return true;
  }
  for (const SwitchCards& k : kSwitches) {
    if (!is_any(c, k.names)) continue;
    card_read_onoff(d, c, s.sw.*(k.flag));
    if (s.sw.*(k.flag) && std::find(std::begin(kWrittenByNone), std::end(kWrittenByNone), k.flag) !=
                              std::end(kWrittenByNone))
      card_without_effect(d, c, "No output of this program writes this dataset");
    return true;
  }
  for (size_t g = 0; g < 5; ++g) {
    if (!is_any(c, kSavePointGroups[g].interval)) continue;
    // Card default: 0 sec, raised to the time step at set-up
    s.save_point_groups[g].interval = card_read_real_units(d, c, "hrs", "sec");
    return true;
  }
  if (c.is("SAVE_POINT_LABEL")) {
    s.save_point_label = card_read_text(d, c);
    return true;
  }
  if (c.is("SAVE_POINT_BEGIN")) {
    read_save_point_block(s, d, c, cf);
    return true;
  }
  if (c.is("SAVE_POINT")) {
    // Card value: a name, the cell ID, x and y, then up to five groups to save there (HYDRO,
    //   SEDIMENT, SALINITY, WAVES, MORPHOLOGY). x and y are in the frame of the grid's
    //   projection, as GRID_ORIGIN_X and GRID_ORIGIN_Y (not along the grid's own axes from its
    //   origin): the point goes to the active cell whose centre is nearest to them, and the
    //   cell ID only draws a WARNING where it names another cell; default none
    read_save_point_line(s, d, c);
    return true;
  }
  return false;
}

}  // namespace kav
