// The structures' set-up through the program's own set-up: the bed under each kind, the block
// mounds from their datasets, the refusals of what the input left open, and the summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "flow/flow_case.h"
#include "sediment/sed_datasets.h"

namespace kav::test {
namespace {

constexpr int kNx = 6;
constexpr int kNy = 3;

int id(int i, int j) {
  return (j - 1) * kNx + i;
}

// A closed 6 by 3 basin of 10 m cells; row 1 holds the depths given, the rest 3 m.
void basin(FlowCase& c, const std::vector<double>& row1, const std::string& cards) {
  c.write("case.cart", cart_grid(kNx, kNy, 10.0, 10.0, [&](int i, int j) {
            return j == 1 ? row1[static_cast<size_t>(i - 1)] : 3.0;
          }));
  c.setup("GRID_FILE case.cart\n" + basic_cards(10.0) + cards);
}

double zb(const FlowCase& c, int full_id) {
  return c.m.grid.zb(c.m.grid.idfull2active(full_id));
}

const char* kGateSchedule = "TIDE_GATE_OPERATION_SCHEDULE 4 0\n";

TEST(StructSetup, TheBedUnderEachKind) {
  FlowCase c;
  // Gate over cells 1, 2 of row 1 (beds -3.0, -1.5); culvert bay cell 3 (bed -3.0, invert -4.0),
  // sea cell 4 (bed -5.0, invert -4.5); a one-line mound on cell 5 keeps its bed.
  basin(c, {3.0, 1.5, 3.0, 5.0, 2.0, 3.0},
        "TIDE_GATE 1 2 1 2 1 1 2 0.6 0.6 1.0 -2.0 1\n" + std::string(kGateSchedule) +
            "CULVERT 1 3 4 2 0 1.0 1.0 -4.0 -4.5 10.0 0.5 0.5 0.5 0.5 0.04 0.02 0 0\n"
            "RUBBLE_MOUND 1 1 5 0.5 0.4 1\n");
  EXPECT_EQ(zb(c, id(1, 1)), -2.0);
  EXPECT_EQ(zb(c, id(2, 1)), -1.5);
  EXPECT_EQ(zb(c, id(3, 1)), -4.0);
  EXPECT_EQ(zb(c, id(4, 1)), -5.0);
  EXPECT_EQ(zb(c, id(5, 1)), -2.0);
  EXPECT_EQ(c.m.structs.tg.cells(1), c.m.grid.idfull2active(id(1, 1)));
  // What the flow learns: the METH-1 gate cells held dry, the gate and culvert cells seeding
  // ponding reach, every face of the mound cell closed to the eddy viscosity.
  const FlowLinks& l = c.m.links;
  const auto a = [&](int i, int j) { return c.m.grid.idfull2active(id(i, j)); };
  EXPECT_EQ(l.dry_cells, (std::vector<int>{a(1, 1), a(2, 1)}));
  EXPECT_EQ(l.reach_cells, (std::vector<int>{a(1, 1), a(2, 1), a(3, 1), a(4, 1)}));
  ASSERT_EQ(l.no_viscosity_faces.size(), 4u);
  for (const CellFace& cf : l.no_viscosity_faces) EXPECT_EQ(cf.cell, a(5, 1));
}

TEST(StructSetup, BlockMoundsTakeTheirOwnCellsValues) {
  FlowCase c;
  std::vector<double> mound(kNx * kNy, 0.0), por(kNx * kNy, 0.0);
  mound[1] = 2.5;  // cells 2 and 4 are the mounds
  mound[3] = 1.0;
  por[0] = 0.9;  // a positive value at no mound: not the first mound's
  por[1] = 0.3;
  por[3] = 0.5;
  testing::write_datasets(c.file("rm.h5"), {{"M", mound}, {"P", por}});
  basin(c, {3.0, 3.0, 3.0, 1.0, 3.0, 3.0},
        "RUBBLE_MOUND_BEGIN\n RUBBLE_MOUND_DATASET rm.h5 Data/M\n ROCK_DIAMETER_CONSTANT 0.3\n"
        " ROCK_DIAMETER_DATASET rm.h5 Data/NotThere\n STRUCTURE_POROSITY_DATASET rm.h5 Data/P\n"
        " STRUCTURE_BASE_DEPTH_CONSTANT 5.0\n FORCHHEIMER_COEFF_METHOD 4\nRUBBLE_MOUND_END\n");
  const Structures& s = c.m.structs;
  ASSERT_EQ(s.rm_n, 2);
  EXPECT_EQ(s.rm.cells(1), c.m.grid.idfull2active(2));
  EXPECT_EQ(s.rm.cells(2), c.m.grid.idfull2active(4));
  EXPECT_EQ(s.rm.d(1), 0.3);
  EXPECT_EQ(s.rm.d(2), 0.3);
  // The datasets hold single precision.
  EXPECT_FLOAT_EQ(s.rm.por(1), 0.3);
  EXPECT_FLOAT_EQ(s.rm.por(2), 0.5);
  // The base sets the bed, also where it was lower or higher.
  EXPECT_EQ(zb(c, 2), -5.0);
  EXPECT_EQ(zb(c, 4), -5.0);
  // Code 4 by its own row.
  const Forchheimer f = struct_forchheimer(4, 0.3, 0.5, c.m.hydro.visck, c.m.hydro.grav);
  EXPECT_DOUBLE_EQ(s.rm.fa(2), f.a);
  EXPECT_DOUBLE_EQ(s.rm.fb(2), f.b);
}

TEST(StructSetup, AMoundDatasetOfZerosGivesNoMoundsAndReadsNothingElse) {
  FlowCase c;
  testing::write_datasets(c.file("rm.h5"), {{"M", std::vector<double>(kNx * kNy, 0.0)}});
  basin(c, std::vector<double>(kNx, 3.0),
        "RUBBLE_MOUND_BEGIN\n RUBBLE_MOUND_DATASET rm.h5 Data/M\n"
        " ROCK_DIAMETER_DATASET rm.h5 Data/NotThere\nEND\n");
  EXPECT_EQ(c.m.structs.rm_n, 0);
  EXPECT_NE(c.screen().find("  Structures:                   OFF\n"), std::string::npos);
}

TEST(StructSetup, TheSummaryWithItsCulvertTable) {
  FlowCase c;
  basin(c, std::vector<double>(kNx, 3.0),
        "TIDE_GATE 2 1 2 7 8 1 1 1 0.6 0.6 1 -3 1 1 0.6 0.6 1 -3 1\n"
        "TIDE_GATE_OPERATION_SCHEDULE 4 4 0 0\n"
        "CULVERT 1 3 4 1 0 1.2 1.0 -4.0 -4.5 10.0 0.1 0.2 0.3 0.4 0.04 0.02 90 45\n");
  const std::string expect =
      "  Structures:                   ON\n"
      "    Number of Tidal Gates:        2\n"
      "    Number of Culverts:            1\n"
      "                                                 Loss Coefficients                     "
      "Outflow\n"
      "                                     Elevation    Exit      Entry     Friction         "
      "Angles \n"
      "    ID, Type, Width, Height, Length, Bay, Sea,  Bay, Sea, Bay, Sea, Darcy, Mannings, Bay,"
      "    Sea\n"
      "    1    1    1.200  1.200   10.00  -4.00 -4.50 0.20 0.40 0.10 0.30 0.040   0.020    "
      "90.00  45.00\n";
  EXPECT_NE(c.screen().find(expect), std::string::npos) << c.screen();
  EXPECT_NE(c.diag_file().find(expect), std::string::npos);
}

TEST(StructSetup, OnlyMoundsOrNothingIsOff) {
  FlowCase c;
  basin(c, std::vector<double>(kNx, 3.0), "RUBBLE_MOUND 1 1 5 0.5 0.4 1\nTIDE_GATE 0\n");
  EXPECT_NE(c.screen().find("  Structures:                   OFF\n"), std::string::npos);
}

TEST(StructSetup, WhatTheInputLeftOpenStops) {
  struct Row {
    const char* name;
    std::string cards;
    const char* says;
  };
  const std::string culvert_head = "CULVERT_BEGIN\n NUMBER_CULVERTS 1\n CELLS 3 4\n";
  const std::vector<Row> rows = {
      {"gates without a schedule", "TIDE_GATE 1 1 1 1 1 0.6 0.6 1 -3 1\n",
       "Tide gate 1: no operation schedule (SCHEDULE_BEGIN block) is given"},
      {"a regular period of 0",
       "TIDE_GATE 1 1 1 1 1 0.6 0.6 1 -3 1\nTIDE_GATE_OPERATION_SCHEDULE 1 3 0 0 1\n",
       "period not above 0: 0"},
      {"a gate whose ORIENTATION was never given",
       "TIDE_GATE_BEGIN\n NUMBER_TIDE_GATE 1\n NUM_CELL_TIDE_GATE 1\n CELLS 1\n"
       " DISTRIBUTION_COEFFICIENT 1\n OPEN_HEIGHT 1\n METH 1\n SCHEDULE_BEGIN\n"
       "  OPERATION_TYPE OPEN\n END\nEND\n",
       "ORIENTATION outside 1-4: 0"},
      {"a culvert without its length",
       culvert_head + " WIDTH 1\n HEIGHT 1\n INVERT_ELEVATIONS -3 -3\n OUTFLOW_ANGLES 0 0\nEND\n",
       "Culvert 1: no LENGTH is given"},
      {"a box culvert without its height",
       culvert_head + " WIDTH 1\n LENGTH 5\n INVERT_ELEVATIONS -3 -3\n OUTFLOW_ANGLES 0 0\nEND\n",
       "a box culvert with no HEIGHT"},
      {"a culvert of width 0",
       culvert_head +
           " WIDTH 0\n HEIGHT 1\n LENGTH 5\n INVERT_ELEVATIONS -3 -3\n OUTFLOW_ANGLES 0 0\nEND\n",
       "width of culvert 1 must be above 0 and at most 10000: 0"},
      {"a structure cell outside the grid", "WEIR 1 1 99 1 2 1 0.5 0.5 -1 1\n",
       "Problem mapping cell from full grid to active"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FlowCase c;
    EXPECT_THROW(basin(c, std::vector<double>(kNx, 3.0), r.cards), FatalError);
    EXPECT_NE(c.screen().find(r.says), std::string::npos) << c.screen();
  }
}

}  // namespace
}  // namespace kav::test
