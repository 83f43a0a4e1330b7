#include <gtest/gtest.h>

#include "steering/steering.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using testing::CapturedDiag;

struct Prescan {
  RunControl run;
  SteerSettings s;
  CapturedDiag cd;
  explicit Prescan(std::initializer_list<const char*> lines) {
    steer_default(run, s);
    for (const char* l : lines) steer_cards(run, s, cd.diag, make_card(l));
  }
};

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
  Prescan a({"WAVE_SIM_FILE runs/w.x", "WAVE_HEIGHT_DATASET g.h5 Waves/Height"});
  EXPECT_EQ(a.run.run_mode, 4);
  EXPECT_EQ(a.run.wave_path, "runs/");
  EXPECT_EQ(a.run.wave_sim_file, "w.sim");
  EXPECT_EQ(a.s.wave_height_dataset, "Waves/Height");
  Prescan b({"WAVE_HEIGHT_DATASET g.h5 Waves/Height", "WAVE_SIM_FILE w.sim"});
  EXPECT_EQ(b.run.run_mode, 3);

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

  Prescan d({"! WAVE_SIM_FILE w.sim", "HYDRO_TIMESTEP 60"});
  EXPECT_FALSE(d.run.steering_flag);
}

TEST(SteeringCards, CheckClaimsVersionAndSteeringCards) {
  EXPECT_TRUE(steer_cards_check(make_card("KAV_VERSION 4.1")));
  EXPECT_TRUE(steer_cards_check(make_card("FLOW-TO-WAVE_WATER_DEPTH LAST")));
  EXPECT_FALSE(steer_cards_check(make_card("HYDRO_TIMESTEP 60")));
}

TEST(SteeringCards, SummaryOfASteeredRun) {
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

}  // namespace
}  // namespace kav
