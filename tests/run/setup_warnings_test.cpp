// Set-ups that run wrong say so: a grid of bed elevations read as depths, a boundary string on dry
// cells or along the wrong edge, a solve that starts converged, and a salinity series missing
// from a boundary given in a text ID file. Whole runs of a 12 by 3 bay of 100 m cells (ids
// numbered along x first: cell i of row j is i + 12 (j - 1), its centre at 100 i - 50,
// 100 j - 50), its river at the west end and the sea on three cells.
#include <gtest/gtest.h>

#include <string>

#include "support/shared_runs.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

constexpr int kNx = 12;
constexpr int kNy = 3;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The bay: depth 5 - 0.3 i positive down (all wet), or, as a user who wrote bed elevations would
// give it, -(5 - 0.5 i): cells 1 to 10 of each row above the sea's level and dry, 11 and 12 wet.
// A river of 5 m^3/s enters at the west end (cells 1, 13, 25); the sea holds 0 m on `sea`.
struct Bay {
  bool elevations = false;
  std::string sea = "9 10 11";
  std::string cards;
};

testing::SharedRun run_bay(const Bay& b) {
  testing::TempDir t;
  std::string g = "GRID_NUMBER_CELLS_X " + std::to_string(kNx) + "\nGRID_NUMBER_CELLS_Y " +
                  std::to_string(kNy) + "\nGRID_RESOLUTION_X_BEGIN\n";
  for (int i = 0; i < kNx; ++i) g += "100\n";
  g += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
  for (int j = 0; j < kNy; ++j) g += "100\n";
  g += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
  for (int j = 1; j <= kNy; ++j)
    for (int i = 1; i <= kNx; ++i)
      g += std::to_string(b.elevations ? -(5.0 - 0.5 * i) : 5.0 - 0.3 * i) + "\n";
  g += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int k = 0; k < kNx * kNy; ++k) g += "1\n";
  t.write("bay.cart", g + "GRID_ACTIVITY_END\n");
  t.write("river.bid", "1\n3\n1 13 25\n");
  t.write("sea.bid", "1\n3\n" + b.sea + "\n");
  t.write("case.kvcards",
          "GRID_FILE bay.cart\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.1 hrs\n"
          "BOUNDARY_BEGIN\n  CELLSTRING river.bid 1\n  FLUX_BEGIN\n    FLUX_CONSTANT 5.0\n"
          "    FLUX_UNITS m^3/s\n  FLUX_END\nBOUNDARY_END\n"
          "BOUNDARY_BEGIN\n  CELLSTRING sea.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
          "  WSE_END\nBOUNDARY_END\n" +
              b.cards + "END_PARAMETERS\n");
  return testing::shared_run(t);
}

// Bed elevations given as depths: 30 of the 36 cells dry at the start (rows of 10 cells with a
// depth at or below 0), the river's string among them. The run goes on, but the summary gives the
// depths and the dry count, a warning states the convention, and another names the dry string.
TEST(SetUpThatRunsWrong, BedElevationsReadAsDepthsAreNamed) {
  const testing::SharedRun r = run_bay({.elevations = true});
  ASSERT_EQ(r.status, 0) << r.screen();
  const std::string s = r.screen();
  EXPECT_NE(s.find("  Depths:                      -4.500 to 1.000 m (positive down)"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("  Dry Cells:                   30 of 36"), std::string::npos) << s;
  EXPECT_NE(s.find("WARNING: Most cells are dry at the start: 30 of 36"), std::string::npos);
  EXPECT_NE(s.find("Depths are positive down"), std::string::npos);
  EXPECT_NE(s.find("WARNING: Every cell of Flux Boundary 1 (cellstring \"1\" of river.bid) is "
                   "dry at the start"),
            std::string::npos)
      << s;
  // The sea's string has a wet cell (11): not named.
  EXPECT_EQ(count(s, "is dry at the start"), 1u) << s;
}

// The river on dry cells cannot enter: its warning once per time step (six steps of 60 s in the
// 0.1 hours), where it came at every outer iteration, and the rest counted at the end.
TEST(SetUpThatRunsWrong, AFluxBoundaryOnDryCellsWarnsOncePerStep) {
  const testing::SharedRun r = run_bay({.elevations = true});
  ASSERT_EQ(r.status, 0) << r.screen();
  const std::string s = r.screen();
  EXPECT_EQ(count(s, "Problem distributing flow at flux boundary\n  Flux Boundary:"), 6u) << s;
  const size_t end = s.find("  Written once per string and time step; ");
  ASSERT_NE(end, std::string::npos) << s;
  EXPECT_LT(end, s.find("END OF SIMULATION"));
  EXPECT_GT(std::stoi(s.substr(end + 41)), 0);
}

// The boundary summary gives each string's ends and the side of the grid it looks out of: the
// river along the west side; the sea, numbered along x (9, 10, 11) as if the string were a column,
// on the south side, which tells a string numbered along the wrong edge.
TEST(SetUpThatRunsWrong, BoundarySummaryGivesEachStringsEndsAndSide) {
  const testing::SharedRun r = run_bay({.elevations = true});
  ASSERT_EQ(r.status, 0) << r.screen();
  const std::string s = r.screen();
  EXPECT_NE(s.find("      Boundary Cells:                3\n"
                   "      First Cell:               1 at (50.0, 50.0) m\n"
                   "      Last Cell:                25 at (50.0, 250.0) m\n"
                   "      Grid Side:                west (-x)\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("      First Cell:               9 at (850.0, 50.0) m\n"
                   "      Last Cell:                11 at (1050.0, 50.0) m\n"
                   "      Grid Side:                south (-y)\n"),
            std::string::npos)
      << s;
}

// The bay as it should be (all wet, the sea along the east side): the flow along x leaves the
// V-momentum equation at round-off from the first step (3e-8, below the 1e-7 at which the flow's
// iteration counts as converged), which the solver cannot reduce: converged, not a stall. No set-up
// warning either.
TEST(SetUpThatRunsWrong, ASolveThatStartsConvergedGivesNoSolverWarning) {
  const testing::SharedRun r = run_bay({.sea = "12 24 36"});
  ASSERT_EQ(r.status, 0) << r.screen();
  const std::string s = r.screen();
  EXPECT_EQ(s.find("Linear solver"), std::string::npos) << s;
  EXPECT_NE(s.find("  Dry Cells:                   0 of 36"), std::string::npos) << s;
  EXPECT_EQ(s.find("WARNING"), std::string::npos) << s;
}

// Salinity on, both strings in text ID files: the stop names the boundary that has no series, by
// its own kind, and says where its series go.
TEST(SetUpThatRunsWrong, SalinityStopNamesTheBoundaryAndWhereItsSeriesGo) {
  const testing::SharedRun r = run_bay({.sea = "12 24 36", .cards = "CALC_SALINITY ON\n"});
  ASSERT_EQ(r.status, 1) << r.screen();
  const std::string s = r.screen();
  EXPECT_NE(s.find("ERROR: Salinity must be specified at every open boundary: Flux Boundary 1 "
                   "(cellstring \"1\" of river.bid) has none"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("model data ID file"), std::string::npos) << s;
  EXPECT_NE(s.find("\"Sal_Times\" (hours) and \"Salinity\" (ppt)"), std::string::npos) << s;
  EXPECT_EQ(s.find("multi-wse"), std::string::npos) << s;
}

}  // namespace
}  // namespace kav
