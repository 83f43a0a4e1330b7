// Structures in whole runs of kav2d at a fixed step: a closed basin of 24 by 8 cells of 50 m,
// 3 m deep, cut in two by a dyke of land in column 12 whose gaps hold the structures, its water
// driven east by a wind of 15 m/s for the first hour and sloshing after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::TempDir;

constexpr int kNx = 24;
constexpr int kNy = 8;

// The cells of the dyke that are gaps for structures (ids of the input grid).
const std::set<int> kGaps = {12, 36, 84, 132};

std::string basin_grid() {
  std::ostringstream t;
  t << "GRID_NUMBER_CELLS_X " << kNx << "\nGRID_NUMBER_CELLS_Y " << kNy
    << "\nGRID_RESOLUTION_X_BEGIN\n";
  for (int i = 0; i < kNx; ++i) t << "50.0\n";
  t << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
  for (int j = 0; j < kNy; ++j) t << "50.0\n";
  t << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
  for (int id = 1; id <= kNx * kNy; ++id)
    t << ((id - 1) % kNx + 1 == 12 && kGaps.count(id) == 0 ? "-2.0\n" : "3.0\n");
  t << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int id = 1; id <= kNx * kNy; ++id) t << "1\n";
  return t.str() + "GRID_ACTIVITY_END\n";
}

// Writes the basin with the structure cards and runs it for `hours`, a level record every half
// hour into case_wse.h5 and the water balance in KAV_DIAG.txt.
testing::ProgramOutcome run_basin(const TempDir& t, const std::string& structures, double hours) {
  t.write("case.cart", basin_grid());
  t.write("speed.xys", "XYS 1 4 speed\n0.0 15.0\n1.0 15.0\n1.1 0.0\n1000.0 0.0\n");
  t.write("dir.xys", "XYS 2 4 dir\n0.0 270.0\n1.0 270.0\n1.1 270.0\n1000.0 270.0\n");
  std::ostringstream c;
  c << "KAV_VERSION 4.1\nGRID_FILE case.cart\nHYDRO_TIMESTEP 30.0 sec\nSIMULATION_DURATION "
    << hours
    << " hrs\nRAMP_DURATION 0.0 days\nVARIABLE_TIMESTEP OFF\n"
       "STARTING_DATE_TIME 2014-11-14 00:00:00\nNUM_THREADS 1\nMANNINGS_N_CONSTANT 0.025\n"
       "SIMULATION_LABEL case\nWIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n"
       "WATER_BALANCE ON\nTIME_LIST_1 1 0.0 "
    << hours << " 0.5\nWSE_OUT_TIMES_LIST 1\n"
    << structures << "END_PARAMETERS\n";
  t.write("case.kvcards", c.str());
  return testing::run_kav2d(t, "case.kvcards");
}

// The number after `title` on every line of the text that holds the title and a number after it.
std::vector<double> values_after(const std::string& text, const std::string& title) {
  std::vector<double> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(title);
    if (at == std::string::npos) continue;
    const char* from = line.c_str() + at + title.size();
    char* end = nullptr;
    const double x = std::strtod(from, &end);
    if (end != from) v.push_back(x);
  }
  return v;
}

// The one-line structure cards: METH-1 and METH-2 weirs in gaps 12 and 36, METH-1 and METH-2
// gates (always open) in gaps 84 and 132, a circular culvert with a flap gate and a box culvert
// under the dyke, a rubble mound of four cells in the west half.
const char* kWeir1 = "WEIR 1 1 12 1.0 2 1 0.544 0.544 -1.0 1\n";
const char* kGate1 =
    "TIDE_GATE 1 1 84 1.0 2 0.6 0.5 0.5 -2.0 1\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n";
const char* kGate2 =
    "TIDE_GATE 1 1 132 1.0 2 0.05 0.05 0.5 -2.0 2\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n";
const char* kAllButMound =
    "WEIR 2 1 2 12 36 1.0 1.0 2 1 0.544 0.544 -1.0 1 2 1 0.05 0.05 -1.0 2\n"
    "TIDE_GATE 2 1 2 84 132 1.0 1.0 2 0.6 0.5 0.5 -2.0 1 2 0.05 0.05 0.5 -2.0 2\n"
    "TIDE_GATE_OPERATION_SCHEDULE 4 4 0 0\n"
    "CULVERT 2 59 61 1 1 1.0 1.0 -2.5 -2.5 50.0 0.5 1.0 0.5 1.0 0.02 0.015 180 0 "
    "155 157 2 0 1.0 1.0 -2.5 -2.5 50.0 0.5 1.0 0.5 1.0 0.02 0.015 180 0\n";
const char* kMound = "RUBBLE_MOUND 1 4 53 77 101 125 0.5 0.4 1\n";

// Every step at the fixed step converges (a METH-1 gate passing a small flow between nearly
// equal levels stalled the pressure residual at step 10 and stopped the run as "Model is
// divergent"), and the closed basin keeps its water as the continuity counts it: a rubble
// mound's cells at their pore volume. Without structures the basin keeps it to 5e-12 of its
// 1.38e6 m^3 over the two hours; the METH-1 weir lost 2.1e-3 m^3 (1.5e-9), each side of it
// linearised in its own level only, and the balance counted the mound's rock as water (1.8e-9).
// With the mound the error is that of the outer iterations' convergence, as large with a
// porosity of 1 (2.4e-10), not of its storage: the mound alone lost 1.8e-10 at the default
// PRES_MIN_RES of 1e-8, 1.6e-11 at 1e-9 and nothing past round-off (2e-18) at 1e-10.
TEST(StructProgram, FixedStepRunsThroughAndTheClosedBasinKeepsItsWater) {
  struct Case {
    const char* name;
    std::string cards;
    double share;  // of the volume, that the run may gain or lose
  };
  const std::vector<Case> cases = {
      {"METH-1 gate", kGate1, 5e-11},
      {"METH-1 weir", kWeir1, 5e-11},
      {"every structure but a rubble mound", kAllButMound, 5e-11},
      {"every structure", std::string(kAllButMound) + kMound, 1e-9},
      {"a rubble mound, converged further", std::string(kMound) + "PRES_MIN_RES 1e-10\n", 1e-14},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir t;
    const testing::ProgramOutcome r = run_basin(t, k.cards, 2.0);
    EXPECT_EQ(r.status, 0) << r.screen;
    if (r.status != 0) continue;
    const std::string diag = testing::read_file(t.file("KAV_DIAG.txt"));
    // The storage change of the run, counted by the continuity's own depths.
    const std::vector<double> storage = values_after(diag, " Cumulative ");
    ASSERT_EQ(storage.size(), 2u * 240u);
    double volume = 0.0;
    for (int id = 1; id <= kNx * kNy; ++id)
      if ((id - 1) % kNx + 1 != 12 || kGaps.count(id) != 0) volume += 2500.0 * 3.0;
    EXPECT_LT(std::fabs(storage.back()), k.share * volume) << storage.back();
  }
}

// The first record shows every wet cell with its level: a METH-2 gate's cell, wet from the start,
// was written as dry (the null value) there, the set-up's pass having kept every gate closed.
TEST(StructProgram, TheFirstRecordShowsAWetHeadLossGateCell) {
  TempDir t;
  const testing::ProgramOutcome r = run_basin(t, kGate2, 0.5);
  ASSERT_EQ(r.status, 0) << r.screen;
  const testing::Stored wse = testing::read_stored(t.file("case_wse.h5"), "case/Water_Elevation");
  ASSERT_TRUE(wse.found);
  ASSERT_EQ(wse.rows.size(), 2u);
  for (size_t n = 0; n < wse.rows.size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(wse.rows[n].size(), static_cast<size_t>(kNx * kNy));
    for (int id = 1; id <= kNx * kNy; ++id) {
      const bool land = (id - 1) % kNx + 1 == 12 && kGaps.count(id) == 0;
      const double z = wse.rows[n][static_cast<size_t>(id) - 1];
      if (land) {
        EXPECT_EQ(z, -999.0) << "cell " << id;
      } else if (kGaps.count(id) == 0 || id == 132) {
        EXPECT_NE(z, -999.0) << "cell " << id;
        EXPECT_LT(std::fabs(z), 0.1) << "cell " << id;
      }
    }
  }
}

}  // namespace
}  // namespace kav
