// The water balance lines of whole runs: the step's error is a share of the water the step
// moved, so a healthy through-flow shows a small error at every step, not 100 %.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "run/rest_basin.h"
#include "support/program_case.h"
#include "support/program_run.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::TempDir;

struct BalanceLine {
  double value = 0.0;
  bool of_volume = false;
};

std::vector<BalanceLine> lines_of(const std::string& diag, const std::string& title) {
  std::vector<BalanceLine> out;
  std::istringstream in(diag);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find(title);
    if (at == std::string::npos) continue;
    out.push_back({std::strtod(line.c_str() + at + title.size(), nullptr),
                   line.find("(of the water volume)") != std::string::npos});
  }
  return out;
}

// The channel example: a river flood through a channel held at the sea end. Inflow and outflow
// nearly cancel at every step, so its storage change and net efflux are both small beside the
// water that crosses the ends; the current error of each step stays as small as the cumulative
// error of the run.
TEST(MassError, ThroughFlowShowsASmallErrorAtEveryStep) {
  TempDir t;
  testing::copy_example(t, "channel");
  const testing::ProgramOutcome r = testing::run_kav2d(t, "channel.kvcards");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string diag = testing::read_file(t.file("KAV_DIAG.txt"));
  const std::vector<BalanceLine> current = lines_of(diag, "Current Water Percent Mass Error:");
  const std::vector<BalanceLine> cumulative =
      lines_of(diag, "Cumulative Water Percent Mass Error:");
  ASSERT_EQ(current.size(), 144u);  // one per step: 12 hours of 300 s
  ASSERT_EQ(cumulative.size(), current.size());
  double worst = 0.0;
  for (const BalanceLine& b : current) {
    EXPECT_FALSE(b.of_volume);
    worst = std::max(worst, std::fabs(b.value));
  }
  // 100 % at every step before the error was measured against the water that crossed the ends.
  EXPECT_LT(worst, 1e-3);
  EXPECT_LT(std::fabs(cumulative.back().value), 0.01);
}

// The inlet example's tide floods and drains the flats of its bay: the run keeps its water with
// either time derivative. The three-level one carries each cell's trend into the step, and the
// flats' cells that ran dry took the share of it still to come out of the solve while the cells
// they drained into kept rising by theirs: 0.63 % of the water over the tide, against 4e-5 %
// with two levels.
TEST(MassError, TheInletKeepsItsWaterWithEitherTimeDerivative) {
  for (const char* scheme : {"TWO-LEVEL", "THREE-LEVEL"}) {
    SCOPED_TRACE(scheme);
    TempDir t;
    const std::string control = testing::copy_example(
        t, "inlet", {}, std::string("TEMPORAL_SCHEME ") + scheme + "\n");
    const testing::ProgramOutcome r = testing::run_kav2d(t, control);
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::vector<BalanceLine> cumulative = lines_of(
        testing::read_file(t.file("KAV_DIAG.txt")), "Cumulative Water Percent Mass Error:");
    ASSERT_EQ(cumulative.size(), 150u);  // 12.5 hours of 300 s
    EXPECT_LT(std::fabs(cumulative.back().value), 1e-4);
  }
}

// A closed basin at rest moves no water: both errors are given relative to the water volume,
// and say so.
TEST(MassError, ABasinAtRestIsMeasuredAgainstItsVolume) {
  TempDir t;
  test::write_rest_basin(t);
  std::string cards = testing::read_file(t.file("basin.kvcards"));
  cards = std::regex_replace(cards, std::regex("SIMULATION_DURATION +12.0"),
                             "WATER_BALANCE ON\nSIMULATION_DURATION 2.0");
  t.write("basin.kvcards", cards);
  const testing::ProgramOutcome r = testing::run_kav2d(t, "basin.kvcards");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string diag = testing::read_file(t.file("KAV_DIAG.txt"));
  const std::vector<BalanceLine> current = lines_of(diag, "Current Water Percent Mass Error:");
  ASSERT_EQ(current.size(), 12u);
  for (const BalanceLine& b : current) {
    EXPECT_TRUE(b.of_volume);
    EXPECT_LT(std::fabs(b.value), 1e-6);
  }
}

// A frictionless dam break onto a dry bed in a closed channel of 100 by 3 cells of 4 m, water
// 2 m deep over the first 200 m, written as an ASCII initial water level, run for 10.8 s.
// - Manning's n of 0 is taken (it was refused).
// - The channel keeps its water: the cumulative error is a share of the water the model holds and
//   says so. Measured against the largest storage change so far, a near-nothing with a drying
//   depth of 0.01 m, it read 100 % from the second step on.
// - Ritter's solution: the level at the gate stays at 4/9 of the reservoir's depth, and the front
//   runs ahead of it at no more than twice the long-wave speed.
// - At 0.1 s as at 0.2 s. The dry plain's level follows the reservoir's over the first step's
//   iterations; taken as depth, it wetted the whole plain with 2 m of water no face had brought,
//   and the second step stopped as "Model is divergent" however far the step was cut.
TEST(MassError, ADryBedBreakKeepsItsWater) {
  const struct {
    double dt;
    const char* drying;  // the card's value; empty: the default
  } cases[] = {{0.2, ""}, {0.2, "0.01"}, {0.1, ""}};
  const int nx = 100, ny = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("dt {} drying depth {}", c.dt, *c.drying ? c.drying : "default"));
    TempDir t;
    t.write("db.cart", cart_grid(nx, ny, 4.0, 4.0, [](int, int) { return 0.0; }));
    std::string ic = "DATASET\nOBJTYPE \"grid2d\"\nBEGSCL\nND 300\nNC 300\nNAME \"WSE\"\n"
                     "TIMEUNITS hours\nTS 0 0.0\n";
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) ic += (i <= 50 ? "2.0\n" : "0.0\n");
    t.write("ic.dat", ic + "ENDDS\n");
    std::string cards = "GRID_FILE db.cart\nHYDRO_TIMESTEP " + std::to_string(c.dt) +
                        " sec\nSIMULATION_DURATION 0.003 hrs\nRAMP_DURATION 0.0 days\n"
                        "INITIAL_CONDITION_FILE ic.dat\nMANNINGS_N_CONSTANT 0.0\n"
                        "WATER_BALANCE ON\nSIMULATION_LABEL db\n"
                        "TIME_LIST_1 1 0.0 0.003 0.003\nWSE_OUT_TIMES_LIST 1\n";
    if (*c.drying) cards += std::string("DRYING_DEPTH ") + c.drying + "\n";
    t.write("db.kvcards", cards + "END_PARAMETERS\n");
    const testing::ProgramOutcome r = testing::run_kav2d(t, "db.kvcards");
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_EQ(r.screen.find("Time Step Reduced"), std::string::npos) << r.screen;
    const std::string diag = testing::read_file(t.file("KAV_DIAG.txt"));
    const std::vector<BalanceLine> cumulative =
        lines_of(diag, "Cumulative Water Percent Mass Error:");
    ASSERT_EQ(cumulative.size(), static_cast<size_t>(std::lround(10.8 / c.dt)));
    for (const BalanceLine& b : cumulative) {
      EXPECT_TRUE(b.of_volume);
      EXPECT_LT(std::fabs(b.value), 1e-6);
    }
    const testing::Stored wse = testing::read_stored(t.file("db_sol.h5"), "db/Water_Elevation");
    ASSERT_EQ(wse.rows.size(), 2u);
    const std::vector<double>& w = wse.rows.back();
    // (7 % high after 10.8 s on 4 m cells, 3.5 % after 36 s: the gate's smearing wanes)
    EXPECT_NEAR(0.5 * (w[49] + w[50]), 4.0 / 9.0 * 2.0, 0.1 * 4.0 / 9.0 * 2.0);
    int last_wet = 0;
    for (int i = 1; i <= nx; ++i)
      if (w[static_cast<size_t>(i - 1)] > -998.0) last_wet = i;
    const double front = 4.0 * last_wet - 200.0;  // beyond the gate, m
    EXPECT_GE(front, 40.0);  // ten cells: the shorter the step, the more the front lags
    EXPECT_LT(front, 2.0 * std::sqrt(9.81 * 2.0) * 10.8 + 4.0);
  }
}

// Two classes, sand of 0.1 mm and gravel of 4 mm, in the sediment example's river flow, which
// moves only the sand: the gravel's equation meets its tolerance before it is solved, so the
// solver's failure to reduce its round-off is no stall and no warning is written (it was, four
// times in the hour, and thousands of times over a long run), while the sand is carried.
TEST(SedimentClasses, AClassThatCannotMoveGivesNoSolverWarning) {
  testing::TempDir t;
  const std::string control = testing::copy_example(
      t, "sediment",
      {{"TRANSPORT_FORMULA           SOULSBY\n", ""},
       {"CONSTANT_GRAIN_SIZE         0.2",
        "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 4.0\nSEDIMENT_SIZE_CLASS_FRACTIONS 2 1 1"},
       {"SIMULATION_DURATION         6.0    hrs", "SIMULATION_DURATION 1.0 hrs"}});
  const testing::ProgramRun r = testing::run_program(t, control);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.screen.find("Linear solver"), std::string::npos) << r.screen;
  const testing::Stored c =
      testing::read_stored(t.file("sediment_sed.h5"), "sediment/Concentration");
  ASSERT_FALSE(c.rows.empty());
  EXPECT_GT(*std::max_element(c.rows.back().begin(), c.rows.back().end()), 1e-4);
}

}  // namespace
}  // namespace kav
