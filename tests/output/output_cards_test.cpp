// The output cards: defaults, every synonym, time lists, blocks and the cards that are refused.
#include <gtest/gtest.h>

#include <filesystem>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "output/output.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// The control file text read card by card as the card pass does; every card must be taken.
struct CardRun {
  // Each run gets its own temporary folder, so the card file and the default output path of one
  // case never reach the next.
  TempDir t;
  // Captures what the reader prints, so a case can search the screen text for warnings after the
  // run.
  CapturedDiag cd;
  OutputSettings s;

  // Reads every card of text into s, starting from the defaults; a card that output_cards does not
  // take fails the expectation with its name, so a case may only contain output cards.
  explicit CardRun(const std::string& text) {
    // Defaults come first because a card only overwrites what it names; the folder passed here is
    // what the defaults test later expects as output_path.
    output_default(s, t.dir());
    // The card file is written into the run's own folder before reading, and cd.d receives every
    // message of the reader.
    ControlFile cf(cd.d, t.write("case.kvcards", text));
    // One Card is reused for each line; cf is passed along so that blocks and time lists can read
    // on into the following lines.
    Card c;
    while (cf.next_card(c)) EXPECT_TRUE(output_cards(s, cd.d, c, cf)) << c.name;
  }
};

// The fatal message of a control file, empty when it reads without one.
std::string fatal_of(const std::string& text) {
  // Same setup as CardRun, but without expectations, because a refused card is meant to stop the
  // read.
  TempDir t;
  CapturedDiag cd;
  OutputSettings s;
  output_default(s, t.dir());
  // Only FatalError is caught; a card that output_cards does not take is ignored here, so only a
  // fatal stop changes the result.
  try {
    ControlFile cf(cd.d, t.write("case.kvcards", text));
    Card c;
    while (cf.next_card(c)) output_cards(s, cd.d, c, cf);
  } catch (const FatalError&) {
    // The screen holds the ERROR text printed before the throw, which the cases search for the
    // card's wording.
    return cd.screen();
  }
  // An empty string tells the caller the file read to its end without a fatal stop.
  return {};
}

// One switch of OutputSwitches, reached through a member pointer so that one table drives both the
// defaults test and the synonym test.
struct SwitchCase {
  // Read as s.sw.*(flag), which works for any of the bool members listed below.
  bool OutputSwitches::*flag;
  // The value the switch must have after output_default when no card names it.
  bool on_by_default;
  // Every card name that sets this switch; the first one labels failures.
  std::initializer_list<const char*> cards;
};

// Only vel_mag_output, conc_output, capac_output and morph_output start on; every other switch in
// the table starts off until a card turns it on.
const SwitchCase kSwitchCases[] = {
    {&OutputSwitches::vel_mag_output,
     true,
     {"VEL_MAG_OUTPUT", "OUTPUT_VELOCITY_MAGNITUDE", "VELOCITY_MAGNITUDE_OUTPUT"}},
    {&OutputSwitches::total_vel_output,
     false,
     {"TOTAL_VEL_OUTPUT", "OUTPUT_TOTAL_VELOCITY", "TOTAL_FLUX_VELOCITY_OUTPUT",
      "TOTAL_FLUX_VEL_OUTPUT"}},
    {&OutputSwitches::total_vel_mag_output,
     false,
     {"TOTAL_VEL_MAG_OUTPUT", "OUTPUT_TOTAL_VELOCITY_MAGNITUDE", "TOTAL_FLUX_VELOCITY_MAG_OUTPUT",
      "TOTAL_FLUX_VEL_MAG_OUTPUT"}},
    {&OutputSwitches::pressure_output,
     false,
     {"PRESSURE_OUTPUT", "WATER_PRESSURE_OUTPUT", "OUTPUT_PRESSURE", "PRES_OUTPUT",
      "OUTPUT_WATER_PRESSURE"}},
    {&OutputSwitches::pressure_gradient_output,
     false,
     {"PRESSURE_GRADIENT_OUTPUT", "WATER_PRES_GRAD_OUTPUT", "OUTPUT_PRESSURE_GRADIENT",
      "PRES_GRAD_OUTPUT"}},
    {&OutputSwitches::total_depth_output,
     false,
     {"TOTAL_DEPTH_OUTPUT", "WATER_DEPTH_OUTPUT", "TOTAL_WATER_DEPTH_OUTPUT",
      "OUTPUT_WATER_DEPTH"}},
    {&OutputSwitches::pred_water_depth_output,
     false,
     {"PRED_WATER_DEPTH_OUTPUT", "PREDICTED_TOTAL_WATER_DEPTH_OUTPUT",
      "PREDICTED_WATER_DEPTH_OUTPUT"}},
    {&OutputSwitches::predicted_water_level_output,
     false,
     {"PREDICTED_WATER_LEVEL_OUTPUT", "PREDICTED_WATER_ELEVATION_OUTPUT", "PRED_WATER_LEVEL_OUTPUT",
      "PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT"}},
    {&OutputSwitches::pred_cur_vel_output,
     false,
     {"PRED_CUR_VEL_OUTPUT", "PREDICTED_CURRENT_VELOCITY_OUTPUT"}},
    {&OutputSwitches::velocity_curvature_output,
     false,
     {"VELOCITY_CURVATURE_OUTPUT", "OUTPUT_VELOCITY_CURVATURE"}},
    {&OutputSwitches::velocity_gradient_output,
     false,
     {"VELOCITY_GRADIENT_OUTPUT", "OUTPUT_VELOCITY_GRADIENT"}},
    {&OutputSwitches::streamwise_curvature_output,
     false,
     {"STREAMWISE_CURVATURE_OUTPUT", "OUTPUT_STREAMWISE_CURVATURE"}},
    {&OutputSwitches::water_level_gradient_output,
     false,
     {"WATER_LEVEL_GRADIENT_OUTPUT", "OUTPUT_WATER_LEVEL_GRADIENT"}},
    {&OutputSwitches::pressure_correction_output,
     false,
     {"PRESSURE_CORRECTION_OUTPUT", "PRES_COR_OUTPUT", "OUTPUT_PRES_COR",
      "OUTPUT_PRESSURE_CORRECTION"}},
    {&OutputSwitches::pressure_correction_gradient_output,
     false,
     {"PRESSURE_CORRECTION_GRADIENT_OUTPUT", "PRES_COR_GRAD_OUTPUT", "OUTPUT_PRES_COR_GRAD",
      "OUTPUT_PRESSURE_CORRECTION_GRADIENT"}},
    {&OutputSwitches::vol_res_output,
     false,
     {"VOL_RES_OUTPUT", "VOLUME_RESIDUAL_OUTPUT", "OUTPUT_VOLUME_RESIDUAL", "VOLUME_BALANCE_OUTPUT",
      "OUTPUT_VOLUME_BALANCE"}},
    {&OutputSwitches::pressure_residuals_output,
     false,
     {"PRESSURE_RESIDUALS_OUTPUT", "OUTPUT_PRESSURE_RESIDUALS"}},
    {&OutputSwitches::velocity_residuals_output,
     false,
     {"VELOCITY_RESIDUALS_OUTPUT", "OUTPUT_VELOCITY_RESIDUALS"}},
    {&OutputSwitches::cell_area_output,
     false,
     {"CELL_AREA_OUTPUT", "OUTPUT_CELL_AREA", "OUTPUT_AREA", "AREA_OUTPUT"}},
    {&OutputSwitches::conc_output,
     true,
     {"CONC_OUTPUT", "CONCENTRATION_OUTPUT", "OUTPUT_CONC", "OUTPUT_CONCENTRATION"}},
    {&OutputSwitches::capac_output,
     true,
     {"CAPAC_OUTPUT", "CAPACITY_OUTPUT", "OUTPUT_CAPAC", "OUTPUT_CAPACITY"}},
    {&OutputSwitches::morph_output,
     true,
     {"MORPH_OUTPUT", "OUTPUT_MORPH", "OUTPUT_MORPHOLOGY_CHANGE"}},
    {&OutputSwitches::conc_frac_output,
     false,
     {"CONC_FRAC_OUTPUT", "OUTPUT_CONC_FRAC", "OUTPUT_CONCENCTRATION_FRACTION"}},
    {&OutputSwitches::conc_susp_output,
     false,
     {"CONC_SUSP_OUTPUT", "OUTPUT_CONC_SUSP", "OUTPUT_CONCENCTRATION_SUSPENDED"}},
    {&OutputSwitches::frac_susp_output,
     false,
     {"FRAC_SUSP_OUTPUT", "SUSP_FRAC_OUTPUT", "OUTPUT_FRAC_SUSP", "FRACTION_SUSPENDED_OUTPUT"}},
    {&OutputSwitches::bed_frac_output,
     false,
     {"BED_FRAC_OUTPUT", "BED_FRACTION_OUTPUT", "OUTPUT_BED_FRAC", "OUTPUT_BED_FRACTION",
      "SIZE_FRACTION_OUTPUT", "OUTPUT_SIZE_FRACTION", "SED_FRAC_OUTPUT", "OUTPUT_SED_FRACTION"}},
    {&OutputSwitches::thickness_output,
     false,
     {"THICKNESS_OUTPUT", "OUTPUT_THICKNESS", "LAYER_THICKNESS_OUTPUT", "OUTPUT_LAYER_THICKNESS"}},
    {&OutputSwitches::adaptation_coefficient_total_output,
     false,
     {"ADAPTATION_COEFFICIENT_TOTAL_OUTPUT", "OUTPUT_ADAPTATION_COEFFICIENT_TOTAL",
      "ADAPTATION_TOTAL_OUTPUT", "OUTPUT_ADAPTATION_TOTAL"}},
    {&OutputSwitches::adaptation_length_total_output,
     false,
     {"ADAPTATION_LENGTH_TOTAL_OUTPUT", "OUTPUT_ADAPTATION_LENGTH_TOTAL"}},
    {&OutputSwitches::adaptation_length_suspended_output,
     false,
     {"ADAPTATION_LENGTH_SUSPENDED_OUTPUT", "OUTPUT_ADAPTATION_SUSPENDED_TOTAL"}},
    {&OutputSwitches::adaptation_length_bed_output,
     false,
     {"ADAPTATION_LENGTH_BED_OUTPUT", "OUTPUT_ADAPTATION_BED_TOTAL"}},
    {&OutputSwitches::sediment_correction_total_output,
     false,
     {"SEDIMENT_CORRECTION_TOTAL_OUTPUT", "OUTPUT_SEDIMENT_CORRECTION_TOTAL"}},
    {&OutputSwitches::sediment_correction_suspended_output,
     false,
     {"SEDIMENT_CORRECTION_SUSPENDED_OUTPUT", "OUTPUT_SEDIMENT_CORRECTION_SUSPENDED"}},
    {&OutputSwitches::bedload_velocity_output,
     false,
     {"BEDLOAD_VELOCITY_OUTPUT", "OUTPUT_BEDLOAD_VELOCITY", "BED_LOAD_VELOCITY_OUTPUT",
      "OUTPUT_BED_LOAD_VELOCITY"}},
    {&OutputSwitches::output_wave_details, false, {"OUTPUT_WAVE_DETAILS", "WAVE_OUTPUT_DETAILS"}},
    {&OutputSwitches::wave_diss_output,
     false,
     {"WAVE_DISS_OUTPUT", "WAVE_DISSIP_OUTPUT", "WAVE_BREAK_DISS_OUTPUT",
      "WAVE_DISSIPATION_OUTPUT"}},
    {&OutputSwitches::wave_rad_output,
     false,
     {"WAVE_RAD_OUTPUT", "WAVE_STRESS_OUTPUT", "WAVE_RADIATION_STRESS_OUTPUT"}},
    {&OutputSwitches::wave_break_index_output,
     false,
     {"WAVE_BREAK_INDEX_OUTPUT", "WAVE_BREAKING_INDEX_OUTPUT"}},
    {&OutputSwitches::wave_frac_break_output, false, {"WAVE_FRAC_BREAK_OUTPUT"}},
    {&OutputSwitches::wave_dissip_coef_output,
     false,
     {"WAVE_DISSIP_COEF_OUTPUT", "WAVE_DISSIP_COEFF_OUTPUT"}},
    {&OutputSwitches::wave_bot_orb_vel_output,
     false,
     {"WAVE_BOT_ORB_VEL_OUTPUT", "WAVE_ORB_VEL_OUTPUT"}},
    {&OutputSwitches::wave_length_output, false, {"WAVE_LENGTH_OUTPUT", "OUTPUT_WAVE_LENGTH"}},
    {&OutputSwitches::wave_velocity_output,
     false,
     {"WAVE_VELOCITY_OUTPUT", "OUTPUT_WAVE_VELOCITY", "WAVE_VEL_OUTPUT",
      "WAVE_FLUX_VELOCITY_OUTPUT"}},
    {&OutputSwitches::wave_velocity_magnitude_output,
     false,
     {"WAVE_VELOCITY_MAGNITUDE_OUTPUT", "OUTPUT_WAVE_VELOCITY_MAGNITUDE", "WAVE_VEL_MAG_OUTPUT",
      "WAVE_FLUX_VELOCITY_MAG_OUTPUT", "WAVE_FLUX_VEL_MAG_OUTPUT"}},
    {&OutputSwitches::roller_energy_output,
     false,
     {"ROLLER_ENERGY_OUTPUT", "OUTPUT_ROLLER_ENERGY"}},
    {&OutputSwitches::roller_stress_output,
     false,
     {"ROLLER_STRESS_OUTPUT", "OUTPUT_ROLLER_STRESS"}},
    {&OutputSwitches::roller_dissipation_output,
     false,
     {"ROLLER_DISSIPATION_OUTPUT", "OUTPUT_ROLLER_DISSIPATION"}},
    {&OutputSwitches::wind_velocity_output,
     false,
     {"OUTPUT_WIND_VELOCITY", "WIND_VELOCITY_OUTPUT"}},
    {&OutputSwitches::output_wind_magnitude,
     false,
     {"WIND_MAG_OUTPUT", "OUTPUT_WIND_MAG", "WIND_MAGNITUDE_OUTPUT", "OUTPUT_WIND_MAGNITUDE"}},
    {&OutputSwitches::wind_stress_output, false, {"WIND_STRESS_OUTPUT", "OUTPUT_WIND_STRESS"}},
    {&OutputSwitches::wind_stress_mag_output,
     false,
     {"WIND_STRESS_MAG_OUTPUT", "OUTPUT_WIND_STRESS_MAG"}},
    {&OutputSwitches::atm_press_output,
     false,
     {"ATM_PRESS_OUTPUT", "OUTPUT_ATM_PRESS", "ATM_PRES_OUTPUT", "OUTPUT_ATM_PRES",
      "OUTPUT_ATMOSPHERIC_PRESSURE"}},
    {&OutputSwitches::atm_press_grad_output,
     false,
     {"ATM_PRESS_GRAD_OUTPUT", "OUTPUT_ATM_PRESS_GRAD", "ATM_PRES_GRAD_OUTPUT",
      "OUTPUT_ATM_PRES_GRAD", "OUTPUT_ATMOSPHERIC_PRESSURE_GRADIENT"}},
    {&OutputSwitches::mean_bed_shear_stress_output,
     false,
     {"MEAN_BED_SHEAR_STRESS_OUTPUT", "OUTPUT_MEAN_BED_SHEAR_STRESS"}},
    {&OutputSwitches::normalized_bed_roughness_output,
     false,
     {"NORMALIZED_BED_ROUGHNESS_OUTPUT", "NORMALIZED_ROUGHNESS_OUTPUT", "NORM_BED_ROUGH_OUTPUT"}},
    {&OutputSwitches::normalized_apparent_roughness_output,
     false,
     {"NORMALIZED_APPARENT_ROUGHNESS_OUTPUT", "NORM_BED_APP_ROUGH_OUTPUT"}},
    {&OutputSwitches::roughness_height_output,
     false,
     {"ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::ripple_roughness_height_output,
     false,
     {"RIPPLE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_RIPPLE_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::megaripple_roughness_height_output,
     false,
     {"MEGARIPPLE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_MEGARIPPLE_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::dune_roughness_height_output,
     false,
     {"DUNE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_DUNE_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::grain_roughness_height_output,
     false,
     {"GRAIN_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_GRAIN_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::transport_roughness_height_output,
     false,
     {"TRANSPORT_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_TRANSPORT_ROUGHNESS_HEIGHT"}},
    {&OutputSwitches::output_cell_to_cell, false, {"CELL_TO_CELL_OUTPUT", "OUTPUT_CELL_TO_CELL"}},
    {&OutputSwitches::cell_from_cell_output,
     false,
     {"CELL_FROM_CELL_OUTPUT", "OUTPUT_CELL_FROM_CELL"}},
    {&OutputSwitches::output_cell_to_node, false, {"CELL_TO_NODE_OUTPUT", "OUTPUT_CELL_TO_NODE"}},
    {&OutputSwitches::output_node_to_cell, false, {"NODE_TO_CELL_OUTPUT", "OUTPUT_NODE_TO_CELL"}},
    {&OutputSwitches::output_geo_cells,
     false,
     {"GEOMETRY_OUTPUT", "OUTPUT_GEOMETRY", "GEO_CELLS_OUTPUT", "OUTPUT_GEO_CELLS"}},
    {&OutputSwitches::grid_ascii_output, false, {"GRID_ASCII_OUTPUT", "OUTPUT_ASCII_GRID"}},
};

// A file holding only a comment line takes no card, so every setting must be what output_default
// gives.
TEST(OutputCards, DefaultsWithoutOutputCards) {
  CardRun r("! no output cards\n");
  const OutputSettings& s = r.s;
  EXPECT_EQ(s.simulation_label, "Simulation");
  // The default output path is the folder passed to output_default, unchanged.
  EXPECT_EQ(s.output_path, r.t.dir());
  EXPECT_EQ(s.kora_compression, 0);
  // No time list is filled in, and every group points at list id 0; ids of real lists count from
  // 1, so 0 points at none.
  for (const auto& l : s.time_lists) EXPECT_TRUE(l.empty());
  for (const auto& g : s.groups) EXPECT_EQ(g.time_list_id, 0);
  // Walks the whole switch table; the first synonym names the switch in a failure.
  for (const SwitchCase& k : kSwitchCases)
    EXPECT_EQ(s.sw.*(k.flag), k.on_by_default) << k.cards.begin()[0];
  // Observation cells and save points stay off until a block or card turns them on.
  EXPECT_FALSE(s.obs_cells_on);
  EXPECT_FALSE(s.save_points_on);
  // The save-point groups come prefilled: group 0 holds four variables, of which the third is
  // checked for name, units and kind.
  EXPECT_EQ(s.save_point_groups[0].name, "HYDRO");
  ASSERT_EQ(s.save_point_groups[0].vars.size(), 4u);
  EXPECT_EQ(s.save_point_groups[0].vars[2].name, "flux");
  EXPECT_EQ(s.save_point_groups[0].vars[2].units, "m^2/sec");
  EXPECT_EQ(s.save_point_groups[0].vars[2].kind, 2);
  // The fifth group's name is compared letter for letter with what output_default sets.
  EXPECT_EQ(s.save_point_groups[4].name, "Morhology");
}

// For each synonym, ON must set the switch and a later OFF must clear it.
TEST(OutputCards, EverySwitchSynonymTurnsItsSwitchOnAndOff) {
  for (const SwitchCase& k : kSwitchCases) {
    for (const char* card : k.cards) {
      // For a switch that is on by default this check passes even if the card went elsewhere, so
      // the OFF run below is what proves the card reached that switch.
      CardRun on(std::string(card) + " ON\n");
      EXPECT_TRUE(on.s.sw.*(k.flag)) << card;
      // Two cards of the same switch in order: the later OFF must win over the earlier ON.
      CardRun off(std::string(card) + " ON\n" + card + " OFF\n");
      EXPECT_FALSE(off.s.sw.*(k.flag)) << card;
    }
  }
}

// Ties one output group number to every card naming its time list and every card naming its file.
struct GroupCase {
  // Group number as taken by s.group(g), counting from 1.
  int group;
  std::initializer_list<const char*> time_list;
  std::initializer_list<const char*> file;
};

// Group 8 has only file cards here; no time-list card is listed for it.
const GroupCase kGroupCases[] = {
    {1, {"WSE_OUT_TIMES_LIST"}, {"GLOBAL_WATER_LEVEL_OUTPUT", "WSE_OUT_FILE", "WSE_SOL_FILE"}},
    {2, {"VEL_OUT_TIMES_LIST"}, {"GLOBAL_VELOCITY_OUTPUT", "VEL_OUT_FILE", "VEL_SOL_FILE"}},
    {3,
     {"EDDY_OUT_TIMES_LIST", "VISC_OUT_TIMES_LIST", "EDDY_VISCOSITY_OUT_TIMES_LIST"},
     {"GLOBAL_EDDY_VISCOSITY_OUTPUT", "EDDY_VISCOSITY_OUT_FILE", "EDDY_OUT_FILE", "VISC_OUT_FILE",
      "VISC_SOL_FILE"}},
    {4, {"SED_OUT_TIMES_LIST"}, {"SED_OUT_FILE", "SED_SOL_FILE", "SEDIMENT_OUTPUT_FILE"}},
    {5,
     {"MORPH_OUT_TIMES_LIST"},
     {"GLOBAL_MORPHOLOGY_OUTPUT", "MORPH_OUT_FILE", "MORPHOLOGY_OUTPUT_FILE"}},
    {6,
     {"SALT_OUT_TIMES_LIST"},
     {"GLOBAL_SALINITY_OUTPUT", "SAL_OUT_FILE", "SALT_OUT_FILE", "SALINITY_OUTPUT_FILE"}},
    {7,
     {"WAVE_OUT_TIMES_LIST", "WAVES_OUT_TIMES_LIST"},
     {"GLOBAL_WAVES_OUTPUT", "GLOBAL_WAVE_OUTPUT", "WAVE_OUT_FILE", "WAVES_OUT_FILE",
      "WAVE_SOL_FILE"}},
    {8, {}, {"GLOBAL_WIND_OUTPUT", "WIND_OUT_FILE", "WIND_SOL_FILE", "WIND_OUTPUT_FILE"}},
    {9,
     {"TRANS_OUT_TIMES_LIST"},
     {"GLOBAL_TRANS_RATE_OUTPUT", "TRANS_OUT_FILE", "TRANSPORT_OUTPUT_FILE"}},
    {10,
     {"BED_OUT_TIMES_LIST", "BEDCOMP_OUT_TIMES_LIST"},
     {"BED_OUT_FILE", "BED_SOL_FILE", "BEDCOMP_OUT_FILE", "BEDCOMP_SOL_FILE"}},
    {11, {"SEDMIX_OUT_TIMES_LIST", "FRAC_OUT_TIMES_LIST"}, {"SEDMIX_OUT_FILE"}},
    {12, {"WAVE_DETAILS_OUT_TIMES_LIST"}, {"WAVEADV_OUT_FILE", "WAVEADV_OUTPUT_FILE"}},
    {13,
     {"STRESS_OUT_TIMES_LIST", "BED_SHEAR_STRESS_OUT_TIMES_LIST", "ROUGHNESS_OUT_TIMES_LIST",
      "ROUGH_OUT_TIMES_LIST", "ROUGHNESS_STRESS_OUT_TIMES_LIST", "FRICTION_OUT_TIMES_LIST",
      "FRIC_OUT_TIMES_LIST"},
     {"BED_SHEAR_STRESS_OUT_FILE", "SHEAR_OUT_FILE", "ROUGHNESS_OUT_FILE",
      "ROUGHNESS_OUTPUT_FILE"}},
};

// A time-list card must set the list id of its own group only; every other group keeps 0.
TEST(OutputCards, EveryGroupCardReachesItsGroup) {
  for (const GroupCase& k : kGroupCases) {
    for (const char* card : k.time_list) {
      // The value 3 is the id of a time list, not a time.
      CardRun r(std::string(card) + " 3\n");
      // Groups run from 1 to n_output_groups inclusive.
      for (int g = 1; g <= n_output_groups; ++g)
        EXPECT_EQ(r.s.group(g).time_list_id, g == k.group ? 3 : 0) << card;
    }
    for (const char* card : k.file) {
      // A file card stores its value exactly as written.
      CardRun r(std::string(card) + " my.h5\n");
      EXPECT_EQ(r.s.group(k.group).file, "my.h5") << card;
    }
  }
}

// TIME_SERIES_n takes a count and then that many times: "TIME_SERIES_2 3 0 12 6" gives {0, 12, 6}
// in card order, "TIME_SERIES_1 4 1 2" is two values short and takes "3 4" from the next line, and
// a count of 0 leaves the list empty.
TEST(OutputCards, TimeSeriesKeepsItsOrderAndReadsOnToTheNextLines) {
  CardRun r(
      "TIME_SERIES_2 3 0 12 6\n"
      "TIME_SERIES_1 4 1 2\n"
      "3 4\n"
      "TIME_SERIES_3 0\n"
      "SIMULATION_LABEL after\n");
  // time_lists counts from 0, so TIME_SERIES_2 fills index 1.
  EXPECT_EQ(r.s.time_lists[1], (std::vector<double>{0, 12, 6}));
  EXPECT_EQ(r.s.time_lists[0], (std::vector<double>{1, 2, 3, 4}));
  EXPECT_TRUE(r.s.time_lists[2].empty());
  // The label card after the lists is still read as a card of its own, so the reader stopped after
  // exactly the counted values.
  EXPECT_EQ(r.s.simulation_label, "after");
  // A later card of the same list replaces it whole.
  CardRun again("TIME_SERIES_2 3 0 12 6\nTIME_LIST_2 1 0 2 1\n");
  // "TIME_LIST_2 1 0 2 1" is one segment from 0 to 2 by 1, giving {0, 1, 2}, and it replaces the
  // three times of the earlier card rather than adding to them.
  EXPECT_EQ(again.s.time_lists[1], (std::vector<double>{0, 1, 2}));
}

// TIME_LIST_n takes a segment count and then the segments' values; times end up in hours, with a
// trailing unit word converted.
TEST(OutputCards, TimeListsFromSegments) {
  struct Case {
    const char* card;
    std::vector<double> times;
  };
  // 0 to 86400 seconds by 3600 seconds is 25 times, 0 to 24 in hours.
  std::vector<double> hourly;
  for (int k = 0; k <= 24; ++k) hourly.push_back(k);
  // The two segments of the second case must yield 0 to 12 every hour, then 15 to 24 every three
  // hours: 17 times.
  std::vector<double> two = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 18, 21, 24};
  const Case cases[] = {
      {"TIME_LIST_1 1 0 48 6", {0, 6, 12, 18, 24, 30, 36, 42, 48}},
      {"TIME_LIST_1 2 0 6 12 24 1 3", two},
      {"TIME_LIST_1 1 0 86400 3600 sec", hourly},
      {"TIME_LIST_1 1 10 9.5 1", {10}},              // ends less than a step before it starts
      {"TIME_LIST_1 1 5 5 0", {5}},                  // no increment: its start only
      {"TIME_LIST_1 2 10 0 5 6 1 2", {0, 2, 4, 6}},  // the first segment is empty
      {"TIME_LIST_1 1 0 1 0.5 days", {0, 12, 24}},
  };
  for (const Case& c : cases) {
    CardRun r(std::string(c.card) + "\n");
    // Sizes are checked first so that the indexing below stays inside both vectors.
    ASSERT_EQ(r.s.time_lists[0].size(), c.times.size()) << c.card;
    for (size_t k = 0; k < c.times.size(); ++k)
      EXPECT_NEAR(r.s.time_lists[0][k], c.times[k], 1e-12) << c.card;
  }
}

TEST(OutputCards, ValuesOfTheOtherCards) {
  // OUTPUT_PATH must name a folder that exists.
  testing::TempDir out;
  // The trailing slash matters: output_path must equal this string exactly.
  const std::string folder = out.dir() + "run1/";
  std::filesystem::create_directories(folder);
  // The quoted label keeps both its words, and U_TIME_SERIES_OUTPUT has no value yet must still be
  // taken.
  CardRun r(
      "SIMULATION_LABEL \"Bay run\"\n"
      "OUTPUT_PATH " +
      folder +
      "\n"
      "HYDRO_OUTPUT_INTERVAL 0.5\n"
      "WAVES_OUTPUT_INTERVAL 30 min\n"
      "TIME_SERIES_INCREMENT 900\n"
      "SAVE_POINT_LABEL harbour\n"
      "GLOBAL_TECPLOT_FILES ON\n"
      "GLOBAL_SUPER_ASCII ON\n"
      "U_TIME_SERIES_OUTPUT\n"
      "CONC_SUSP_OUTPUT ON\n");
  EXPECT_EQ(r.s.simulation_label, "Bay run");
  EXPECT_EQ(r.s.output_path, folder);
  // HYDRO_OUTPUT_INTERVAL 0.5 (hours) becomes 1800 in save-point group 0, and
  // WAVES_OUTPUT_INTERVAL 30 min becomes the same 1800 in group 3, so intervals are kept in
  // seconds.
  EXPECT_DOUBLE_EQ(r.s.save_point_groups[0].interval, 1800.0);
  EXPECT_DOUBLE_EQ(r.s.save_point_groups[3].interval, 1800.0);
  // TIME_SERIES_INCREMENT 900 reaches observation group 0 as 900, unconverted.
  EXPECT_DOUBLE_EQ(r.s.obs_groups[0].increment, 900.0);
  EXPECT_EQ(r.s.save_point_label, "harbour");
  EXPECT_TRUE(r.s.global_tecplot_files);
  EXPECT_TRUE(r.s.global_super_ascii);
  EXPECT_TRUE(r.s.sw.conc_susp_output);
  // Without quotes only the first word of the label is kept.
  CardRun plain("SIMULATION_LABEL Bay run\n");
  EXPECT_EQ(plain.s.simulation_label, "Bay");
}

TEST(OutputCards, KoraCompressionWords) {
  struct Case {
    const char* cards;
    int compression;
  };
  // ON and OFF are taken in any case, and a later card replaces an earlier one.
  const Case cases[] = {
      {"KORA_COMPRESSION ON\n", 1},
      {"KORA_COMPRESSION on\n", 1},
      {"KORA_COMPRESSION ON\nKORA_COMPRESSION off\n", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CardRun(c.cards).s.kora_compression, c.compression) << c.cards;
  // Another word would write the results other than asked, without a word.
  for (const char* cards : {"KORA_COMPRESSION OFFxyz\n", "KORA_COMPRESSION ONE\n",
                            "KORA_COMPRESSION\n"}) {
    // Trailing letters, a longer word and a missing value must each stop the run rather than be
    // read as ON or OFF.
    const std::string screen = fatal_of(cards);
    EXPECT_NE(screen.find("Invalid value for card KORA_COMPRESSION"), std::string::npos) << screen;
    EXPECT_NE(screen.find("either ON or OFF"), std::string::npos) << screen;
  }
}

// WSE_OUT_FILE also sets the eddy-viscosity group's file, so its order against VISC_OUT_FILE
// decides the eddy file.
TEST(OutputCards, WaterLevelFileCardAlsoNamesTheEddyViscosityFile) {
  CardRun a("WSE_OUT_FILE a.h5\nVISC_OUT_FILE b.h5\n");
  // Here VISC_OUT_FILE comes later and keeps b.h5 for the eddy group.
  EXPECT_EQ(a.s.group(og_wse).file, "a.h5");
  EXPECT_EQ(a.s.group(og_eddy).file, "b.h5");
  CardRun b("VISC_OUT_FILE b.h5\nWSE_OUT_FILE a.h5\n");
  // Here WSE_OUT_FILE comes last and overwrites b.h5 in the eddy group with a.h5.
  EXPECT_EQ(b.s.group(og_eddy).file, "a.h5");
}

// A block lists one cell per line until its own _END card or a bare END; comment lines inside it
// are skipped.
TEST(OutputCards, ObservationCellBlocks) {
  CardRun r(
      "ELEV_OBS_CELLS_BEGIN\n12\n57\n! a comment\n3\nELEV_OBS_CELLS_END\n"
      "FLOW_OBS_CELLS_BEGIN\n12 13\nEND\n"
      "BED_OBS_CELLS_BEGIN\nEND\n");
  // ELEV fills observation group 0, whose name and variable names come with it.
  EXPECT_EQ(r.s.obs_groups[0].cells, (std::vector<int>{12, 57, 3}));
  EXPECT_EQ(r.s.obs_groups[0].name, "Time_Series");
  EXPECT_EQ(r.s.obs_groups[0].var_names, (std::vector<std::string>{"u", "v", "eta", "velpro"}));
  // On a line with two numbers only the first is kept: "12 13" gives {12}.
  EXPECT_EQ(r.s.obs_groups[1].cells, (std::vector<int>{12}));
  // An empty block still switches its group on; BED is group 3.
  EXPECT_TRUE(r.s.obs_groups[3].on);
  EXPECT_TRUE(r.s.obs_groups[3].cells.empty());
  EXPECT_TRUE(r.s.obs_cells_on);

  // An empty block alone leaves obs_cells_on off; in the first run the other blocks' cells turned
  // it on.
  CardRun empty("BED_OBS_CELLS_BEGIN\nEND\n");
  EXPECT_FALSE(empty.s.obs_cells_on);

  // A second block of a group replaces the first, with a warning.
  CardRun twice("ELEV_OBS_CELLS_BEGIN\n1\n2\nEND\nHYDRO_OBS_CELLS_BEGIN\n7\nEND\n");
  EXPECT_EQ(twice.s.obs_groups[0].cells, (std::vector<int>{7}));
  EXPECT_NE(twice.cd.screen().find("WARNING: Second observation-cell block of group Time_Series"),
            std::string::npos);
}

TEST(OutputCards, SavePoints) {
  // The one-line SAVE_POINT takes name, cell, x, y and then group names; the block form sets the
  // same fields with keyword lines, and COLOUR, unknown there, is reported and skipped instead of
  // stopping the read.
  CardRun r(
      "SAVE_POINT \"Pier head\" 15 100.5 200.25 HYDRO WAVES\n"
      "SAVE_POINT_BEGIN\n"
      "NAME buoy\n"
      "! comments do not count against the block\n"
      "!\n!\n!\n!\n!\n!\n!\n!\n!\n"
      "CELL 7\n"
      "COORDINATES 1 2\n"
      "COLOUR red\n"
      "GROUPS HYDRO SEDIMENT\n"
      "SAVE_POINT_END\n"
      "SAVE_POINT_BEGIN\n"
      "NAME gauge\n"
      "GROUPS \"SALT MORPH\"\n"
      "END\n");
  const auto& hydro = r.s.save_point_groups[0].points;
  ASSERT_EQ(hydro.size(), 2u);
  // Names are stored inside double quotes, whether written quoted or not.
  EXPECT_EQ(hydro[0].name, "\"Pier head\"");
  EXPECT_EQ(hydro[0].cell, 15);
  EXPECT_DOUBLE_EQ(hydro[0].x, 100.5);
  EXPECT_DOUBLE_EQ(hydro[0].y, 200.25);
  // The block's point follows the SAVE_POINT card's point, so points keep the order of their
  // cards.
  EXPECT_EQ(hydro[1].name, "\"buoy\"");
  EXPECT_EQ(hydro[1].cell, 7);
  EXPECT_EQ(r.s.save_point_groups[3].points.size(), 1u);
  EXPECT_TRUE(r.s.save_point_groups[1].points.empty());  // unquoted: its first word only
  EXPECT_EQ(r.s.save_point_groups[2].points.size(), 1u);
  EXPECT_EQ(r.s.save_point_groups[4].points.size(), 1u);
  // save_points_on turns on once points are stored.
  EXPECT_TRUE(r.s.save_points_on);
  // The skipped COLOUR line leaves the rest of its block read and its point stored.
  EXPECT_NE(r.cd.screen().find("not found in save point block"), std::string::npos);
  EXPECT_NE(r.cd.screen().find("Check input KAV Card File. Skipping card."), std::string::npos);
}

// Each refused input must print an ERROR line holding the given text before the fatal stop; list
// ids 5 and -1 are refused, while 3 was taken above.
TEST(OutputCards, RefusedCardsStopNamingTheCard) {
  struct Case {
    const char* cards;
    const char* message;
  };
  const Case cases[] = {
      {"TIME_SERIES_1 -2\n", "TIME_SERIES_1 -2"},
      {"WSE_OUT_TIMES_LIST 5\n", "WSE_OUT_TIMES_LIST 5"},
      {"VEL_OUT_TIMES_LIST -1\n", "VEL_OUT_TIMES_LIST -1"},
      {"TIME_LIST_2 2 0 6 12 24 1\n", "TIME_LIST_2 2 0 6 12 24 1"},
      {"TIME_SERIES_1 3 1 2\n", "Missing values of card TIME_SERIES_1"},
      {"TIME_SERIES_1 2 1 x\n", "Not a number: x"},
      {"TIME_LIST_1 1 0 10 1 m\n", "Unit of another kind on card TIME_LIST_1: m"},
      {"ELEV_OBS_CELLS_BEGIN\n1\n2\n", "Block ELEV_OBS_CELLS_BEGIN has no end card"},
      {"ELEV_OBS_CELLS_BEGIN\n1\nFLOW_OBS_CELLS_BEGIN\n", "FLOW_OBS_CELLS_BEGIN begins first"},
      {"ELEV_OBS_CELLS_BEGIN\n1\nSIMULATION_LABEL x\nEND\n", "Invalid line in block"},
      {"SAVE_POINT_BEGIN\nNAME a\nGROUPS HYDRO\n", "Block SAVE_POINT_BEGIN has no end card"},
  };
  for (const Case& c : cases) {
    const std::string screen = fatal_of(c.cards);
    EXPECT_NE(screen.find("ERROR: "), std::string::npos) << c.cards;
    EXPECT_NE(screen.find(c.message), std::string::npos) << c.cards << screen;
  }
}

// A card no output reader knows returns false and is left for other readers, with no error.
TEST(OutputCards, OtherCardsAreNotTaken) {
  TempDir t;
  CapturedDiag cd;
  OutputSettings s;
  output_default(s, t.dir());
  ControlFile cf(cd.d, t.write("c.kvcards", "HYDRO_TIMESTEP 60\n"));
  Card c;
  ASSERT_TRUE(cf.next_card(c));
  EXPECT_FALSE(output_cards(s, cd.d, c, cf));
}

}  // namespace
}  // namespace kav
