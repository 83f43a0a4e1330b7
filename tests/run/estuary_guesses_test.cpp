// What a user building an estuary from the docs met without a word, said now: unit words on the
// lines of block cards, the wet cells that the narrow-channel rule dries, salinity results asked
// for in a run without salinity, a constant river's total, a weir facing land, a boundary string
// off the grid's edge and a telescoping grid named on GRID_FILE. An estuary of 8 by 5 cells of
// 100 m (ids along x first: cell i of row j is i + 8 (j - 1)): rows 1 to 3 a channel 3 m deep,
// a river of 10 m^3/s a cell entering at its west end (cells 1, 9, 17), an M2 and K1 tide at its
// east end (cells 8, 16, 24); rows 4 and 5 land but for a side channel one cell wide and 2 m
// deep in column 5 (cells 29 and 37), dead-ended at the grid's north edge.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_case.h"
#include "support/shared_runs.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

constexpr int kEstuaryNx = 8;
constexpr int kEstuaryNy = 5;

bool in_side_channel(int i, int j) {
  return j <= 3 || i == 5;
}

std::string estuary_grid() {
  std::string g = "GRID_NUMBER_CELLS_X " + std::to_string(kEstuaryNx) + "\nGRID_NUMBER_CELLS_Y " +
                  std::to_string(kEstuaryNy) + "\nGRID_RESOLUTION_X_BEGIN\n";
  for (int i = 0; i < kEstuaryNx; ++i) g += "100\n";
  g += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
  for (int j = 0; j < kEstuaryNy; ++j) g += "100\n";
  g += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
  for (int j = 1; j <= kEstuaryNy; ++j)
    for (int i = 1; i <= kEstuaryNx; ++i) g += j <= 3 ? "3.0\n" : (i == 5 ? "2.0\n" : "-999\n");
  g += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int j = 1; j <= kEstuaryNy; ++j)
    for (int i = 1; i <= kEstuaryNx; ++i) g += in_side_channel(i, j) ? "1\n" : "0\n";
  return g + "GRID_ACTIVITY_END\n";
}

// The tide's block as the user wrote it: a unit word after a value.
const char* const kEstuaryTide =
    "  TIDAL_CONSTITUENTS_BEGIN\n"
    "    CONSTITUENT M2 0.5 0.698 rad\n"
    "    CONSTITUENT K1 20 cm 30\n"
    "  TIDAL_CONSTITUENTS_END\n";

// Writes the estuary into t: the sea's string `sea`, its constituents' block `tide`, `cards`
// added before END_PARAMETERS; three steps of 60 s.
void write_estuary(const testing::TempDir& t, const std::string& sea = "8 16 24",
                   const std::string& tide = kEstuaryTide, const std::string& cards = "") {
  t.write("est.cart", estuary_grid());
  t.write("river.bid", "1\n3\n1 9 17\n");
  t.write("sea.bid", "1\n3\n" + sea + "\n");
  t.write("case.kvcards",
          "GRID_FILE est.cart\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.05 hrs\n"
          "STARTING_DATE_TIME 2014-11-14 00:00:00\n"
          "BOUNDARY_BEGIN\n  CELLSTRING river.bid 1\n  FLUX_BEGIN\n    FLUX_CONSTANT 10.0\n"
          "  FLUX_END\nBOUNDARY_END\n"
          "BOUNDARY_BEGIN\n  CELLSTRING sea.bid 1\n  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL\n"
          "  WSE_END\n" +
              tide + "BOUNDARY_END\n" + cards + "END_PARAMETERS\n");
}

// A weir in the main channel at cell 20 (METH 2: the cell stays wet), facing north: land there.
const char* const kEstuaryWeir =
    "WEIR_BEGIN\n  NUMBER_WEIRS 1\n  NUM_CELL_WEIRS 1\n  CELLS 20\n"
    "  DISTRIBUTION_COEFFICIENT 1.0\n  ORIENTATION 1\n  FLOW_COEFFICIENT 0.544 0.544\n"
    "  CREST_ELEVATION -2.0\n  METH 2\nWEIR_END\n";

// The estuary as the user ran it: salinity asked for by a misspelt card, its results too.
testing::SharedRun run_estuary() {
  testing::TempDir t;
  write_estuary(t, "8 16 24", kEstuaryTide,
                "CALC_SALINTY ON\nTIME_LIST_1 1 0.0 0.05 0.05\nSALT_OUT_TIMES_LIST 1\n"
                "Q_TRANS_OBS_CELLS_BEGIN\n  12\nQ_TRANS_OBS_CELLS_END\n" +
                    std::string(kEstuaryWeir));
  return testing::shared_run(t);
}

// A phase of 0.698 rad is 39.99 degrees (it ran as 0.70 degrees), an amplitude of 20 cm 0.2 m.
TEST(EstuaryGuesses, AUnitWordAfterAConstituentsValueIsTaken) {
  const testing::SharedRun r = run_estuary();
  ASSERT_EQ(r.status, 0) << r.screen();
  const std::string s = r.screen();
  EXPECT_NE(s.find("  M2     28.98410    0.500     39.99 "), std::string::npos) << s;
  EXPECT_NE(s.find("  K1     15.04107    0.200     30.00 "), std::string::npos) << s;
}

// The side channel is 2 m deep, far above the drying depth, and dry from the start: the rule's
// warning names both its cells and the card that keeps them wet.
TEST(EstuaryGuesses, CellsTheChannelRuleDriesAreNamedWithTheCardThatKeepsThemWet) {
  const testing::SharedRun r = run_estuary();
  ASSERT_EQ(r.status, 0) << r.screen();
  const std::string s = r.screen();
  EXPECT_NE(s.find("  Dry Cells:                   2 of 26"), std::string::npos) << s;
  EXPECT_NE(s.find("WARNING: 2 wet cells are dried by the narrow-channel rule (NARROW_CHANNELS "
                   "OFF): cells 29, 37\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("  NARROW_CHANNELS ON (or ONE_CELL_WIDE_CHANNELS ON) keeps them wet"),
            std::string::npos);
}

// Salinity off (its card misspelt): the results it was asked for are named in a warning.
TEST(EstuaryGuesses, SalinityResultsAskedForInARunWithoutSalinityAreNamed) {
  const testing::SharedRun r = run_estuary();
  ASSERT_EQ(r.status, 0) << r.screen();
  const std::string s = r.screen();
  EXPECT_NE(s.find("WARNING: Salinity results asked for are not written: salinity is off "
                   "(CALC_SALINITY ON computes it)\n"
                   "  SALT_OUT_TIMES_LIST: no \"Salinity\" in case_salt.h5\n"
                   "  Q_TRANS_OBS_CELLS_BEGIN: no case_sal.txt"),
            std::string::npos)
      << s;
  EXPECT_FALSE(std::filesystem::exists(r.file("case_salt.h5")));
}

// The weir faces the land north of the channel: named with its cell and side.
TEST(EstuaryGuesses, AWeirFacingLandIsNamed) {
  const testing::SharedRun r = run_estuary();
  ASSERT_EQ(r.status, 0) << r.screen();
  EXPECT_NE(r.screen().find("WARNING: Weir 1, cell 20: no water on its north (+y) side "
                            "(ORIENTATION 1): only land, a wall or the grid's edge there\n"),
            std::string::npos)
      << r.screen();
}

// FLUX_CONSTANT 10 without a unit word is per cell: the summary gives the river's 30 m^3/s.
TEST(EstuaryGuesses, AConstantFlowPerCellIsSummedUpInTheSummary) {
  const testing::SharedRun r = run_estuary();
  ASSERT_EQ(r.status, 0) << r.screen();
  EXPECT_NE(r.screen().find("      Flux Input Units:          m^3/s/cell\n"
                            "      Boundary Total:            0.300E+02 m^3/s over 3 cells\n"),
            std::string::npos)
      << r.screen();
}

// Each stops before the run, naming what is wrong: a unit word where a block card takes none (it
// was dropped, the value read in the card's own unit), or one that is no unit of the value; a sea
// string along row 2, off the grid's edge.
TEST(EstuaryGuesses, StopsNameTheCardTheLineAndTheWord) {
  auto tide = [](const std::string& line) {
    return "  TIDAL_CONSTITUENTS_BEGIN\n    " + line + "\n  TIDAL_CONSTITUENTS_END\n";
  };
  struct Case {
    const char* name;
    std::string sea, tide, cards;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a unit word on a weir's line",
       "8 16 24",
       kEstuaryTide,
       testing::replaced(kEstuaryWeir, "CREST_ELEVATION -2.0", "CREST_ELEVATION -2.0 ft"),
       {"ERROR: Unit word not taken on card CREST_ELEVATION: ft", "  CREST_ELEVATION -2.0 ft",
        "  Line 28 of "}},
      {"a unit word on a harmonic's line",
       "8 16 24",
       "  HARMONIC_CONSTITUENTS_BEGIN\n    HARMONIC 28.9841 0.5 0.698 rad\n"
       "  HARMONIC_CONSTITUENTS_END\n",
       "",
       {"ERROR: Unit word not taken on card HARMONIC: rad", "  Line 17 of "}},
      {"a word of no unit after a phase",
       "8 16 24",
       tide("CONSTITUENT M2 0.5 40 degs"),
       "",
       {"ERROR: Unknown unit on card CONSTITUENT: degs"}},
      {"a length after a phase",
       "8 16 24",
       tide("CONSTITUENT M2 0.5 40 m"),
       "",
       {"ERROR: Unit of another kind on card CONSTITUENT: m"}},
      {"a string off the edge",
       "14 15 16",
       kEstuaryTide,
       "",
       {"ERROR: Boundary end cell is not on the grid's edge\n"
        "  The string's cells face the grid's east (+x) side: cell 14 (entry 1) is the first "
        "not on it"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing::TempDir t;
    write_estuary(t, k.sea, k.tide, k.cards);
    testing::expect_clear_stop(t, "case.kvcards", k.expected);
  }
}

// GRID_FILE naming a telescoping file of another name than the control file's reads it, and the
// grid summary names the file the cells came from.
TEST(EstuaryGuesses, GridFileNamesATelescopingGridOfAnyName) {
  testing::TempDir t;
  testing::copy_example(
      t, "telescoping",
      {{"tel.kvcards", "case.kvcards"}, {"SIMULATION_DURATION         6.0", "SIMULATION_DURATION 0.1"},
       {"TIME_LIST_1                 1  0.0  6.0  1.0", "TIME_LIST_1 1 0.0 0.1 0.1"}});
  const testing::ProgramRun r = testing::run_program(t, "case.kvcards");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find("  Grid File:                    tel.tel\n"), std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find("  Telescoping:                  ON"), std::string::npos);
}

}  // namespace
}  // namespace kav
