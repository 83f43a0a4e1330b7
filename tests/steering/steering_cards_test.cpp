/*
 * Tests how steering cards are read and reported. Words are turned into level, current and bed
 * method codes. Prescan sets defaults with steer_default and then passes each line to steer_cards,
 * which sets the run mode, the wave path and sim file, and the settings, converting units and
 * bounding iteration counts. steer_cards_check decides which cards belong to steering. steer_print
 * writes the run summary, and the tests compare it blank for blank on screen and in the diagnostic
 * file.
 */
#include <gtest/gtest.h>

#include "steering/steering.h"
#include "support/captured_diag.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::read_records;
using testing::records_of;
using testing::TempDir;

struct Prescan {
  RunControl run;
  SteerSettings s;
  CapturedDiag cd;
  // Defaults come first so that each card overrides them, and the cards are applied in the order
  // listed; the run mode depends on that order.
  explicit Prescan(std::initializer_list<const char*> lines) {
    steer_default(run, s);
    for (const char* l : lines) steer_cards(run, s, cd.diag, make_card(l));
  }
};

// "0", "2" and "TIDAL" all give 2, 1, 2, as "1" and "None" both give all zeros. "LAST" gives 1, 1,
// 1, but lower-case "last" gives a level of 2 and a bed of 1. "TIDAL_X" matches "3".
TEST(SteeringCards, MethodWords) {
  struct {
    const char* w;
    int level, current, bed;
  } cases[] = {{"0", 2, 1, 2},    {"1", 0, 0, 0},       {"2", 2, 1, 2},
               {"3", 3, 1, 2},    {"None", 0, 0, 0},    {"LAST", 1, 1, 1},
               {"last", 2, 1, 1}, {"TIDAL_X", 3, 1, 2}, {"TIDAL", 2, 1, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(steer_water_level_method(c.w), c.level) << c.w;
    EXPECT_EQ(steer_current_method(c.w), c.current) << c.w;
    EXPECT_EQ(steer_bed_method(c.w), c.bed) << c.w;
  }
}

TEST(SteeringCards, PrescanSetsModeAndSettings) {
  // With WAVE_SIM_FILE first, the run mode is 4. The path "runs/" is split off, and the file's
  // extension becomes .sim, so "w.x" is stored as "w.sim". With the same two cards in the other
  // order, the mode is 3.
  Prescan a({"WAVE_SIM_FILE runs/w.x", "WAVE_HEIGHT_DATASET g.h5 Waves/Height"});
  EXPECT_EQ(a.run.run_mode, 4);
  EXPECT_EQ(a.run.wave_path, "runs/");
  EXPECT_EQ(a.run.wave_sim_file, "w.sim");
  EXPECT_EQ(a.s.wave_height_dataset, "Waves/Height");
  Prescan b({"WAVE_HEIGHT_DATASET g.h5 Waves/Height", "WAVE_SIM_FILE w.sim"});
  EXPECT_EQ(b.run.run_mode, 3);

  // The interval of 2 is read in hours, giving 7200 s. Smoothing counts of -3 and 25 end up as 0
  // and 10. A distance of 3 km is stored as 3000 m and sets extrapolation mode 1.
  Prescan c({"STEERING_INTERVAL 2", "WAVE_STRESS_SMOOTH_ITER -3", "WAVE_PERIOD_SMOOTH_ITER 25",
             "TEMPORAL_WAVE_INTERPOLATION OFF", "FLOW_EXTRAPOLATION_DISTANCE 3 km"});
  EXPECT_TRUE(c.run.steering_flag);
  EXPECT_EQ(c.run.run_mode, 3);
  EXPECT_DOUBLE_EQ(c.s.steering_interval, 7200.0);
  EXPECT_EQ(c.s.wave_stress_smooth_iter, 0);
  EXPECT_EQ(c.s.wave_period_smooth_iter, 10);
  EXPECT_FALSE(c.s.temporal_wave_interpolation);
  EXPECT_DOUBLE_EQ(c.s.flow_to_wave_extrapolation_distance, 3000.0);
  EXPECT_EQ(c.s.flow_to_wave_extrapolation_mode, 1);

  // A card starting with "!" is not taken, so steering stays off.
  Prescan d({"! WAVE_SIM_FILE w.sim", "HYDRO_TIMESTEP 60"});
  EXPECT_FALSE(d.run.steering_flag);
}

TEST(SteeringCards, CheckClaimsVersionAndSteeringCards) {
  EXPECT_TRUE(steer_cards_check(make_card("KAV_VERSION 4.1")));
  EXPECT_TRUE(steer_cards_check(make_card("FLOW-TO-WAVE_WATER_DEPTH LAST")));
  EXPECT_FALSE(steer_cards_check(make_card("HYDRO_TIMESTEP 60")));
}

TEST(SteeringCards, SummaryOfASteeredRun) {
  // The summary prints the card file's base name, version 4.1 as "4.10", and the interval as
  // "2.000 hrs" starting in column 33.
  Prescan p({"STEERING_INTERVAL 2", "FLOW_TO_WAVE_BED_ELEVATION 2"});
  p.run.control_file = "runs/bay.kvcards";
  p.run.flow_path = "runs/";
  p.run.input_version = 4.1;
  steer_print(p.run, p.s, p.cd.diag);
  const std::string s = p.cd.screen();
  EXPECT_NE(s.find("KAV-Flow Card File:             bay.kvcards\n"), std::string::npos);
  EXPECT_NE(s.find("Input Version:                  4.10\n"), std::string::npos);
  EXPECT_NE(s.find("Steering Interval:" + std::string(14, ' ') + "2.000 hrs\n"), std::string::npos);
  EXPECT_NE(s.find("           + zb(flow_time,flow_grid) - zb(start_time,flow_grid)\n"),
            std::string::npos);
}

// The summary's records, blank for blank, on the screen and in the diagnostic file: labels such
// as "    Water Level: " and the first line of a two-line method keep their trailing blank, and a
// dataset label padded to 31 characters keeps its blank before an empty path.
TEST(SteeringCards, SummaryRecordsKeepTheirBlanks) {
  // Dataset labels are padded to 31 characters and then followed by one blank; with an empty path
  // the line ends in that blank.
  const std::string pad31 = std::string(31, ' ');
  struct {
    const char* name;
    std::initializer_list<const char*> cards;
    std::vector<std::string> records;
  } cases[] = {
      {"steered, two-line methods",
       {"STEERING_INTERVAL 2", "FLOW_TO_WAVE_BED_ELEVATION 2"},
       {"",
        "KAV-Flow Path:                  runs/",
        "KAV-Flow Card File:             bay.kvcards",
        "Input Version:                  4.10",
        "",
        "KAV-Wave Path:                  waves/",
        "KAV-Wave Sim File:              bay.sim",
        "",
        "Steering Mode:                  ON",
        "Steering Interval:              2.000 hrs",
        "Wave-to-Flow Coupling:",
        "  Temporal Interpolation:       LINEAR",
        "",
        "Wave-to-Flow Coupling:",
        "  Temporal Extrapolation: ",
        "    Water Level: ",
        "      wse(wave_time,wave_grid) = wse(flow_time,flow_grid) ",
        "             + tide(wave_time) - tide(flow_time)",
        "    Current Velocities:",
        "      vel(wave_time,wave_grid) = vel(flow_time,flow_grid)",
        "    Bed Elevation: ",
        "      zb(wave_time,wave_grid) = zb(start_time,wave_grid) ",
        "           + zb(flow_time,flow_grid) - zb(start_time,flow_grid)"}},
      {"wave datasets",
       {"WAVE_HEIGHT_DATASET g.h5 Waves/Height"},
       {"", "KAV-Flow Path:                  runs/", "KAV-Flow Card File:             bay.kvcards",
        "Input Version:                  4.10", "Wave Height Dataset:            Waves/Height",
        "Wave Period Dataset:" + pad31.substr(20) + " ",
        "Wave Direction Dataset:" + pad31.substr(23) + " ",
        "Wave Dissipation Dataset:" + pad31.substr(25) + " ",
        "Radiation Stress Dataset:" + pad31.substr(25) + " "}},
  };
  // Each case gets its own temporary diagnostic file, and the screen and the file must hold the
  // same records.
  for (const auto& c : cases) {
    TempDir t;
    Prescan p(c.cards);
    p.cd.diag.diag_file = t.file("KAV_DIAG.txt");
    p.run.control_file = "runs/bay.kvcards";
    p.run.flow_path = "runs/";
    p.run.input_version = 4.1;
    p.run.wave_path = "waves/";
    // Only the base name "bay.sim" of this path appears in the summary.
    p.run.wave_sim_file = "waves/bay.sim";
    steer_print(p.run, p.s, p.cd.diag);
    EXPECT_EQ(records_of(p.cd.screen()), c.records) << c.name;
    EXPECT_EQ(read_records(t.file("KAV_DIAG.txt")), c.records) << c.name;
  }
}

}  // namespace
}  // namespace kav
