// Result file names, the "Global Output" summary, the clean slate of a cold start and the
// output-time test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/output.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// Output settings at their defaults plus a run context, a clock and a small grid whose cells all
// have iwet 1, for output_init.
struct InitCase {
  TempDir t;
  CapturedDiag cd;
  OutputSettings s;
  OutputContext x;
  RunClock c;
  GridGeometry g = testing::uniform_grid(3, 2, 10.0);
  Array1<int> iwet = Array1<int>(g.ncellsD, 1);

  InitCase() {
    // Output path and flow path are the same folder, so every result file comes out as folder +
    // "bay" + suffix.
    output_default(s, t.dir());
    x.flow_path = t.dir();
    x.base_name = "bay";
    // The input version chooses how the result files are named.
    x.input_version = 4.1;
    // The start date 2000-01-01 sets time_ref_out after init.
    c.start_year = 2000;
    c.start_month = 1;
    c.start_day = 1;
  }
  // Tests change s and x first, because output_init derives file names, times and switches from
  // them.
  void init() { output_init(s, x, c, g, iwet, cd.d); }
  std::string summary() {
    CapturedDiag p;
    // The second and third flags tell whether sediment and salinity run; both are off here.
    output_print(s, false, false, false, p.d);
    return p.screen();
  }
};

TEST(OutputFiles, NamesFollowTheInputVersion) {
  struct Case {
    double version;
    const char* wse;
    const char* vel;
  };
  // From 3.8 up, water level and velocity get files of their own; at 3.7 and below both go to
  // bay_sol.h5.
  const Case cases[] = {{4.1, "bay_wse.h5", "bay_vel.h5"},
                        {3.8, "bay_wse.h5", "bay_vel.h5"},
                        {3.7, "bay_sol.h5", "bay_sol.h5"},
                        {0.0, "bay_sol.h5", "bay_sol.h5"}};
  for (const Case& k : cases) {
    InitCase r;
    r.x.input_version = k.version;
    r.init();
    EXPECT_EQ(r.s.group(og_wse).file, r.t.dir() + k.wse) << k.version;
    EXPECT_EQ(r.s.group(og_vel).file, r.t.dir() + k.vel) << k.version;
    // The solution and diagnostic files do not depend on the version.
    EXPECT_EQ(r.s.sol_file, r.t.dir() + "bay_sol.h5");
    EXPECT_EQ(r.s.diag_kora_file, r.t.dir() + "bay_diag.h5");
    // A group without a time list gets a file name but stays off.
    EXPECT_FALSE(r.s.group(og_wse).on);
    const std::string sum = r.summary();
    // Labels are padded to one column, and the name is shown without its folder.
    EXPECT_NE(sum.find(std::string("  Water Level File:             ") + k.wse + "\n"),
              std::string::npos)
        << sum;
    EXPECT_NE(sum.find(std::string("  Current Velocity File:        ") + k.vel + "\n"),
              std::string::npos);
  }
  InitCase julian;
  julian.init();
  // The Julian day of the start date at midnight.
  EXPECT_DOUBLE_EQ(julian.s.time_ref_out, 2451544.5);  // 2000-01-01 00:00:00
}

// "Transport File:" names the file the sediment and salinity datasets are written to: their own
// groups' files, or the transport group's when only TRANS_OUT_TIMES_LIST gives them times.
TEST(OutputFiles, TheTransportFileIsTheOneWritten) {
  struct Case {
    int sed_list, sal_list, trans_list;
    bool sediment, salinity;
    std::vector<std::string> files;
  };
  // The third case shows the transport group's file standing in when only it has a list; the
  // fourth shows that only salinity's file is listed when sediment is off.
  const Case cases[] = {
      {1, 0, 0, true, false, {"bay_sed.h5"}},
      {1, 1, 2, true, true, {"bay_sed.h5", "bay_salt.h5"}},
      {0, 0, 1, true, true, {"bay_trans.h5"}},
      {0, 2, 0, false, true, {"bay_salt.h5"}},
  };
  for (const Case& k : cases) {
    InitCase r;
    // List ids pick from these: id 1 is {0, 1}, id 2 is {0, 2}.
    r.s.time_lists[0] = {0.0, 1.0};
    r.s.time_lists[1] = {0.0, 2.0};
    r.s.group(og_sed).time_list_id = k.sed_list;
    r.s.group(og_salt).time_list_id = k.sal_list;
    r.s.group(og_trans).time_list_id = k.trans_list;
    r.x.calc_sediment_transport = k.sediment;
    r.x.calc_salinity = k.salinity;
    r.init();
    CapturedDiag p;
    output_print(r.s, false, k.sediment, k.salinity, p.d);
    std::string want;
    for (const std::string& f : k.files) want += "  Transport File:               " + f + "\n";
    const std::string sum = p.screen();
    const size_t at = sum.find("  Transport File:");
    ASSERT_NE(at, std::string::npos) << sum;
    EXPECT_EQ(sum.substr(at, want.size()), want) << sum;
    // The Transport lines must be together, in the order given, and appear nowhere else.
    EXPECT_EQ(sum.find("  Transport File:", at + want.size()), std::string::npos) << sum;
    if (k.sediment) {
      // With sediment on, the sediment group's file is the first name shown, e.g. bay_trans.h5
      // when only the transport group has times.
      EXPECT_EQ(r.s.group(og_sed).file, r.t.dir() + k.files[0]);
    }
  }
}

TEST(OutputFiles, SummaryBlock) {
  InitCase r;
  r.s.simulation_label = "Bay run";
  r.s.time_lists[0] = {0.0, 1.0};
  for (int g : {og_wse, og_vel, og_eddy}) r.s.group(g).time_list_id = 1;
  r.s.global_tecplot_files = true;
  r.init();
  const std::string dir = r.t.dir();
  // Only the three groups with times appear, and the Tecplot line carries the full path, unlike
  // the group files.
  EXPECT_EQ(r.summary(),
            "\nGlobal Output\n"
            "  Output Path:                  " +
                dir +
                "\n"
                "  Simulation Label:             Bay run\n"
                "  Water Level File:             bay_wse.h5\n"
                "  Current Velocity File:        bay_vel.h5\n"
                "  Eddy Viscosity File:          bay_visc.h5\n"
                "  Tecplot Snapshot File:        " +
                dir + "bay_tecplot.dat\n");
}

// A cold start removes the old solution file and the files of groups with times, a hot start keeps
// them, and the diagnostic file is removed either way.
TEST(OutputFiles, ColdStartRemovesOldResultsHotStartKeepsThem) {
  for (bool cold : {true, false}) {
    InitCase r;
    r.x.cold_start = cold;
    r.s.time_lists[1] = {0.0};
    r.s.group(og_wse).time_list_id = 2;
    for (const char* f : {"bay_sol.h5", "bay_wse.h5", "bay_vel.h5", "bay_diag.h5"})
      r.t.write(f, "old");
    r.init();
    EXPECT_EQ(std::filesystem::exists(r.t.file("bay_sol.h5")), !cold);
    EXPECT_EQ(std::filesystem::exists(r.t.file("bay_wse.h5")), !cold);
    EXPECT_TRUE(std::filesystem::exists(r.t.file("bay_vel.h5")));  // its group is off
    EXPECT_FALSE(std::filesystem::exists(r.t.file("bay_diag.h5")));
  }
}

// Mean bed shear stress output turns the friction group on with the velocity group's file and
// times, and turns on two more switches.
TEST(OutputFiles, FrictionDatasetsFollowTheVelocityGroup) {
  InitCase r;
  r.s.time_lists[0] = {0.0, 6.0};
  r.s.group(og_vel).time_list_id = 1;
  r.s.sw.mean_bed_shear_stress_output = true;
  r.init();
  const OutputGroup& f = r.s.group(og_fric);
  EXPECT_TRUE(f.on);
  EXPECT_EQ(f.file, r.s.group(og_vel).file);
  EXPECT_EQ(f.times, r.s.group(og_vel).times);
  EXPECT_TRUE(r.s.sw.mannings_coefficient_output);
  EXPECT_TRUE(r.s.sw.roughness_height_output);
  EXPECT_NE(r.summary().find("  Bed Friction/Roughness File:  bay_vel.h5"), std::string::npos);
}

// InitCase sets no component flag in x, so groups of those components stay off even with times,
// and their switches are cleared.
TEST(OutputFiles, SwitchesOfAbsentComponentsGoOff) {
  InitCase r;
  r.s.time_lists[0] = {0.0};
  for (int g : {og_sed, og_morph, og_salt, og_wave, og_met, og_trans})
    r.s.group(g).time_list_id = 1;
  r.s.sw.pred_cur_vel_output = r.s.sw.total_vel_output = r.s.sw.wave_rad_output = true;
  r.s.sw.atm_press_output = r.s.sw.output_wind_magnitude = true;
  r.init();
  for (int g : {og_sed, og_morph, og_salt, og_wave, og_met, og_trans})
    EXPECT_FALSE(r.s.group(g).on) << g;
  EXPECT_FALSE(r.s.sw.pred_cur_vel_output);
  EXPECT_FALSE(r.s.sw.total_vel_output);
  EXPECT_FALSE(r.s.sw.wave_rad_output);
  EXPECT_FALSE(r.s.sw.atm_press_output);
  EXPECT_FALSE(r.s.sw.output_wind_magnitude);
}

// ---- Output times ----

struct TimeCase {
  CapturedDiag cd;
  OutputSettings s;
  RunClock c;

  TimeCase(std::vector<double> times, double dt) {
    OutputGroup& g = s.group(og_wse);
    g.name = "WSE";
    g.on = true;
    g.times = std::move(times);
    c.dt = dt;
  }
  // Sets the step in hours and seconds together; scheme 1 widens the tolerance around a listed
  // time.
  bool at(double hours, int scheme = 0) {
    c.timehrs = hours;
    c.time_sec = hours * 3600.0;
    return output_time_check(s, og_wse, c, scheme, cd.d);
  }
};

// With 900-second steps the 1.1-hour time falls between the steps at 1.0 and 1.25, so neither
// writes and next_index moves past it to 2.
TEST(OutputTimes, ATimeNoStepComesNearIsPassedWithAWarning) {
  TimeCase k({1.1, 2.0}, 900.0);
  EXPECT_FALSE(k.at(1.0));
  EXPECT_FALSE(k.at(1.25));
  EXPECT_EQ(k.s.group(og_wse).next_index, 2);
  EXPECT_NE(k.cd.screen().find("WARNING: Output time passed without output: group WSE"),
            std::string::npos);
  EXPECT_NE(k.cd.screen().find("Time: 1.1000 hrs, passed at 1.2500 hrs"), std::string::npos);
  EXPECT_TRUE(k.at(2.0));
}

// The records carry the listed time; the clock keeps the step's own (moved to the listed time, a
// clock short of the end took one step more, and one just past a hot-start time crossed it again).
TEST(OutputTimes, AWiderToleranceGivesTheRecordsTheListedTimeAndLeavesTheClock) {
  // Under scheme 1 the step at 1.0 already writes 1.1: the records take the listed time while the
  // clock keeps 1 hour and 3600 seconds.
  TimeCase k({1.1, 2.0}, 900.0);
  EXPECT_TRUE(k.at(1.0, 1));
  EXPECT_EQ(k.s.output_time, 1.1);
  EXPECT_EQ(k.c.timehrs, 1.0);
  EXPECT_EQ(k.c.time_sec, 3600.0);
  // The written time is not reported as passed when the next step goes beyond it.
  EXPECT_FALSE(k.at(1.25, 1));
  EXPECT_EQ(k.cd.screen().find("WARNING"), std::string::npos);
}

// With hourly steps 0 and 12 are written; 6 is next only after 12, when the clock is already past
// it, so it is reported as passed.
TEST(OutputTimes, AListOutOfOrderNeverWritesTheTimeItPassed) {
  TimeCase k({0.0, 12.0, 6.0}, 3600.0);
  std::vector<double> written;
  for (int h = 0; h <= 24; ++h)
    if (k.at(h)) written.push_back(k.s.output_time);
  EXPECT_EQ(written, (std::vector<double>{0.0, 12.0}));
  EXPECT_NE(k.cd.screen().find("Time: 6.0000 hrs"), std::string::npos);
}

// missed_after 12 passes 0, 6 and 12 without warning at 12.25, leaving 18 as the next time.
TEST(OutputTimes, AHotStartPassesTheEarlierTimesQuietly) {
  TimeCase k({0.0, 6.0, 12.0, 18.0}, 900.0);
  k.s.missed_after = 12.0;
  EXPECT_FALSE(k.at(12.25));
  EXPECT_EQ(k.s.group(og_wse).next_index, 4);
  EXPECT_TRUE(k.at(18.0));
  EXPECT_EQ(k.cd.screen().find("WARNING"), std::string::npos);
}

// After both times are written next_index is 3, one past the list, and any later step answers
// false, as does a group switched off.
TEST(OutputTimes, AnExhaustedListAnswersFalse) {
  TimeCase k({0.0, 1.0}, 900.0);
  EXPECT_TRUE(k.at(0.0));
  EXPECT_TRUE(k.at(1.0));
  EXPECT_FALSE(k.at(5.0));
  EXPECT_FALSE(k.at(6.0));
  EXPECT_EQ(k.s.group(og_wse).next_index, 3);
  k.s.group(og_wse).on = false;
  EXPECT_FALSE(k.at(0.0));
}

// 5400 seconds prints as 1 hrs, 30 min; the printed flag keeps the second call silent.
TEST(OutputTimes, OneLinePerOutputStep) {
  CapturedDiag cd;
  RunClock c;
  c.time_sec_d = 5400.0;
  bool printed = false;
  output_time_print(printed, c, cd.d);
  output_time_print(printed, c, cd.d);
  EXPECT_EQ(cd.screen(), " WRITING GLOBAL OUTPUT -  1 hrs, 30 min,   0.000 s\n");
}

}  // namespace
}  // namespace kav
