// The parent run's control file and grids, its stored time steps, the stencil average and the
// nested boundary buffers.
#include "tides/nest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/parent_runs.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// Returns the default projection record unchanged; the fault cases below treat it as a local
// child, so a parent that carries kUtmBlock must be refused against it.
ProjRecord local_proj() {
  ProjRecord p;
  proj_record_default(p);
  return p;
}

// Builds the projection that kUtmBlock's cards describe (NAD83, UTM, zone 18), so a child with
// this record and a parent with that block agree, and a parent without the block does not.
ProjRecord utm18() {
  ProjRecord p;
  proj_record_default(p);
  p.horiz_datum = kDatumNad83;
  p.horiz_system = kSystemUtm;
  p.zone = 18;
  return p;
}

const char* kUtmBlock =
    "HORIZONTAL_PROJECTION_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 18\n  UNITS METERS\n"
    "HORIZONTAL_PROJECTION_END\n";

// One control-file case for nest_read_parent_cards. The expected paths are built under the outer
// directory and rebased onto the case's own directory before they are compared.
struct CardCase {
  const char* name;
  std::string cards;
  std::vector<std::string> files;  // made beside the control file
  ProjRecord child;
  // What must come out (empty: not checked).
  std::string wse_file{}, wse_path{}, vel_file{}, vel_path{}, gridfile{};
  // The stored angle is 360 minus the GRID_ANGLE card: 30 gives 330, and 45 gives 315 in the
  // long-file test.
  double angle = 0.0;
  // -999 is what start_jday must hold when no date card is given; it is compared exactly.
  double start = -999.0;
  bool telescoping = false;
};

TEST(NestParentCards, ReadsWhatLocatesTheParent) {
  TempDir t;
  const std::string dir = t.dir();
  // Traces: with only bay_sol.h5 present, both results come from the control file's stem plus
  // _sol.h5 under the "Simulation" label. When bay_wse.h5 and bay_vel.h5 exist they win over the
  // sol file. STARTING_JDATE 14075 is year 14 and day 75, which is 2014-03-16 (31 + 28 days before
  // March), and the hour card adds 6. The two leading digits 99 and 20 show the century split,
  // giving 1999 and 2020.
  const std::vector<CardCase> cases = {
      {"derived sol file and default label",
       "GRID_FILE grid.h5\n",
       {"bay_sol.h5"},
       local_proj(),
       dir + "bay_sol.h5",
       "Simulation/Water_Elevation",
       dir + "bay_sol.h5",
       "Simulation/Current_Velocity",
       dir + "grid.h5"},
      {"own wse and vel files before sol, label",
       "SIMULATION_LABEL Harbor\n",
       {"bay_sol.h5", "bay_wse.h5", "bay_vel.h5"},
       local_proj(),
       dir + "bay_wse.h5",
       "Harbor/Water_Elevation",
       dir + "bay_vel.h5",
       "Harbor/Current_Velocity"},
      {"given output files, a name with a directory kept",
       "WSE_OUT_FILE levels.h5\nGLOBAL_VELOCITY_OUTPUT /elsewhere/v.h5\nGRID_FILE /g/grid.h5\n",
       {},
       local_proj(),
       dir + "levels.h5",
       "",
       "/elsewhere/v.h5",
       "",
       "/g/grid.h5"},
      {"angle and telescoping",
       "GRID_ANGLE 30\nTELESCOPING bay.tel\n",
       {"bay_sol.h5"},
       local_proj(),
       "",
       "",
       "",
       "",
       dir + "bay.tel",
       330.0,
       -999.0,
       true},
      {"julian date and hour",
       "STARTING_JDATE 14075\nSTARTING_JDATE_HOUR 6\n",
       {"bay_sol.h5"},
       local_proj(),
       "",
       "",
       "",
       "",
       "",
       0.0,
       cal2julian(2014, 3, 16, 6, 0, 0)},
      {"year digits 99",
       "STARTING_JDATE 99001\nSTARTING_JDATE_HOUR 0\n",
       {"bay_sol.h5"},
       local_proj(),
       "",
       "",
       "",
       "",
       "",
       0.0,
       cal2julian(1999, 1, 1, 0, 0, 0)},
      {"year digits 20",
       "STARTING_JDATE 20001\nSTARTING_JDATE_HOUR 0\n",
       {"bay_sol.h5"},
       local_proj(),
       "",
       "",
       "",
       "",
       "",
       0.0,
       cal2julian(2020, 1, 1, 0, 0, 0)},
      {"date card and projection",
       std::string("START_DATE_TIME 2014-03-16 06:30:00\n") + kUtmBlock,
       {"bay_sol.h5"},
       utm18(),
       "",
       "",
       "",
       "",
       "",
       0.0,
       cal2julian(2014, 3, 16, 6, 30, 0)},
  };
  for (const CardCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets a fresh directory, so a result file made for one case can never satisfy the
    // file search of another.
    TempDir c;
    for (const std::string& f : k.files) c.write(f, "");
    // The cards are closed with END_PARAMETERS, so every case is read as a complete control file.
    const std::string ctl = c.write("bay.kvcards", k.cards + "END_PARAMETERS\n");
    CapturedDiag cd;
    ParentCards p;
    nest_read_parent_cards(ctl, k.child, p, cd.d);
    // Maps an expected path under the outer directory onto this case's directory. dir +
    // "bay_sol.h5" becomes c.dir() + "bay_sol.h5", while "/elsewhere/v.h5" and "/g/grid.h5" pass
    // through unchanged, because a name that already has a directory is kept.
    auto at = [&](const std::string& want) {
      return want.starts_with(dir) ? c.dir() + want.substr(dir.size()) : want;
    };
    if (!k.wse_file.empty()) {
      EXPECT_EQ(p.wse_file, at(k.wse_file));
    }
    if (!k.wse_path.empty()) {
      EXPECT_EQ(p.wse_path, k.wse_path);
    }
    if (!k.vel_file.empty()) {
      EXPECT_EQ(p.vel_file, at(k.vel_file));
    }
    if (!k.vel_path.empty()) {
      EXPECT_EQ(p.vel_path, k.vel_path);
    }
    if (!k.gridfile.empty()) {
      EXPECT_EQ(p.gridfile, at(k.gridfile));
    }
    // The angle, start and telescoping flag are checked in every case; for these the defaults (0,
    // -999, false) are themselves the expectation.
    EXPECT_DOUBLE_EQ(p.angle, k.angle);
    EXPECT_EQ(p.start_jday, k.start);
    EXPECT_EQ(p.telescoping, k.telescoping);
    // Every successful read must announce the control file on the screen.
    EXPECT_NE(cd.screen().find("Reading parent KAV grid control file:"), std::string::npos);
  }
}

TEST(NestParentCards, FaultsStopTheRunWithTheirMessages) {
  struct Bad {
    const char* name;
    std::string cards;
    bool sol;
    ProjRecord child;
    std::vector<std::string> expect;
  };
  // Each fault case lists the screen lines that must appear before the FatalError. A line may be a
  // fragment, such as just the card name for the unreadable date.
  const std::vector<Bad> cases = {
      {"local child, parent with a projection",
       kUtmBlock,
       true,
       local_proj(),
       {"If the child KAV-Flow simulation has a local projection",
        "  then the Parent KAV-Flow Simulatation must also have a local projection",
        "  either in the parent or child KAV-Flow card files."}},
      {"projected child, local parent",
       "",
       true,
       utm18(),
       {"If the child KAV-Flow simulation does not have a local projection",
        "  then the parent KAV-Flow simulation must also have a non-local projection."}},
      {"no result file", "", false, local_proj(), {"Could not find parent wse solution file:"}},
      {"unreadable julian date", "STARTING_JDATE 14x75\n", true, local_proj(), {"STARTING_JDATE"}},
  };
  for (const Bad& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir c;
    // Without bay_sol.h5 the reader finds no result file for the parent, which is the third case's
    // fault. The other cases need the file so that they reach their own fault.
    if (k.sol) c.write("bay_sol.h5", "");
    const std::string ctl = c.write("bay.kvcards", k.cards);
    CapturedDiag cd;
    ParentCards p;
    EXPECT_THROW(nest_read_parent_cards(ctl, k.child, p, cd.d), FatalError);
    for (const std::string& line : k.expect)
      EXPECT_NE(cd.screen().find(line), std::string::npos) << line;
  }
  // A control file that does not exist is fatal before anything else is read.
  CapturedDiag cd;
  ParentCards p;
  EXPECT_THROW(nest_read_parent_cards("/no/such/parent.kvcards", local_proj(), p, cd.d),
               FatalError);
  EXPECT_NE(cd.screen().find("Could not find parent control file:"), std::string::npos);
}

// There are 1399 comment lines before GRID_ANGLE and 100 unknown cards after it. The read must get
// past both, take the angle (45 stored as 315) and not stop on the unknown cards.
TEST(NestParentCards, ALongControlFileIsReadToItsEnd) {
  TempDir c;
  c.write("bay_sol.h5", "");
  std::string text;
  for (int i = 1; i < 1400; ++i) text += "! comment line " + std::to_string(i) + "\n";
  text += "GRID_ANGLE 45\n";
  for (int i = 1401; i <= 1500; ++i) text += "UNKNOWN_CARD 1\n";
  CapturedDiag cd;
  ParentCards p;
  nest_read_parent_cards(c.write("bay.kvcards", text), local_proj(), p, cd.d);
  EXPECT_DOUBLE_EQ(p.angle, 315.0);
}

// The trailing flag decides whether a velocity file must be found. With false, only bay_wse.h5 is
// needed and vel_file stays empty. With true, the same directory, which has no velocity or sol
// file, is fatal.
TEST(NestParentCards, VelocityFileIsDerivedOnlyWhenAskedFor) {
  TempDir c;
  c.write("bay_wse.h5", "");
  CapturedDiag cd;
  ParentCards p;
  nest_read_parent_cards(c.write("bay.kvcards", ""), local_proj(), p, cd.d, false);
  EXPECT_EQ(p.wse_file, c.dir() + "bay_wse.h5");
  EXPECT_TRUE(p.vel_file.empty());
  EXPECT_THROW(nest_read_parent_cards(c.file("bay.kvcards"), local_proj(), p, cd.d, true),
               FatalError);
  EXPECT_NE(cd.screen().find("Could not find parent velocity solution file:"), std::string::npos);
}

// The x edges 10, 30, 60 and the y edges 5, 15 give 3 by 2 cells numbered along x first, so cell 4
// starts the second row. Neighbour slots run north, east, south, west; cell 5's row {0, 6, 2, 4}
// has no north neighbour, 6 to the east, 2 to the south and 4 to the west. Zero slots still count
// in nnb.
TEST(NestParentGrid, CartesianCellsAndNeighboursStayInTheGrid) {
  TempDir t;
  const std::string file = t.file("grid.h5");
  test::write_parent_grid(file, {10, 30, 60}, {5, 15}, {1, 1, 3, 1, 0, 1});
  CapturedDiag cd;
  const CellGrid g = nest_read_parent_grid(file, "Grid/PROPERTIES/CellTypes", cd.d);
  ASSERT_EQ(g.ncells, 6);
  EXPECT_EQ(g.nmaxnb, 4);
  const int nb[6][4] = {{4, 2, 0, 0}, {5, 3, 0, 1}, {6, 0, 0, 2},
                        {0, 5, 1, 0}, {0, 6, 2, 4}, {0, 0, 3, 5}};
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(g.nnb(c), 4);
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(g.nb(k, c), nb[c - 1][k - 1]) << c << " " << k;
      EXPECT_EQ(g.side(k, c), k);
    }
  }
  // Centres and widths come from consecutive edges measured from 0. Cell 3 spans 30 to 60, giving
  // centre 45 and width 30; cell 4's row spans 5 to 15, giving centre 10 and height 10.
  EXPECT_DOUBLE_EQ(g.xc(1), 5.0);
  EXPECT_DOUBLE_EQ(g.xc(2), 20.0);
  EXPECT_DOUBLE_EQ(g.xc(3), 45.0);
  EXPECT_DOUBLE_EQ(g.dx(3), 30.0);
  EXPECT_DOUBLE_EQ(g.yc(4), 10.0);
  EXPECT_DOUBLE_EQ(g.dy(4), 10.0);
  EXPECT_EQ(g.active(3), 1);  // a type above 1 counts as 1
  EXPECT_EQ(g.active(5), 0);
  EXPECT_EQ(g.nactive, 5);
}

// The grid is written without its coordinate datasets. The reader must look for them under the
// first group of the cell-types path ("Grid/CoordsJ") and name both that dataset and the file in
// its fault.
TEST(NestParentGrid, CoordinatesComeFromTheTopGroupOfTheCellTypesPath) {
  TempDir t;
  const std::string file = t.file("grid.h5");
  test::write_parent_grid(file, {10, 30, 60}, {5, 15}, {}, false);
  CapturedDiag cd;
  EXPECT_THROW(nest_read_parent_grid(file, "Grid/PROPERTIES/CellTypes", cd.d), FatalError);
  EXPECT_NE(cd.screen().find("Grid/CoordsJ"), std::string::npos);
  EXPECT_NE(cd.screen().find(file), std::string::npos);
}

// Builds one telescoping-grid line: id, centre x and y, the cell size twice, the neighbour ids in
// slot order, then the depth.
std::string tel_line(int id, double x, double y, double s, std::vector<int> nb, double depth) {
  std::string l = fmt::format("{} {} {} {} {}", id, x, y, s, s);
  for (int n : nb) l += " " + std::to_string(n);
  return l + fmt::format(" {}\n", depth);
}

// The eight neighbour slots pair up by side: slots 1–2 north, 3–4 east, 5–6 south, 7–8 west. Cell
// 1 holds 2 and 3 in slots 3 and 4, so both neighbours are on side 2. Cell 2 holds 3 in slot 5
// (side 3) and 1 in slot 7 (side 4). Only non-zero slots count in nnb, and a depth of -999 makes a
// cell inactive.
TEST(NestParentGrid, TelescopingCellsKeepTheirNeighboursInSlotOrder) {
  TempDir t;
  // A 2 by 2 cell with two half-size cells on its east side; the second of them is dry land.
  std::string text = "title\n0 0 0 3\n";
  text += tel_line(1, 1, 1, 2, {0, 0, 2, 3, 0, 0, 0, 0}, 5.0);
  text += tel_line(2, 2.5, 1.5, 1, {0, 0, 0, 0, 3, 0, 1, 0}, 5.0);
  text += tel_line(3, 2.5, 0.5, 1, {2, 0, 0, 0, 0, 0, 0, 1}, -999.0);
  CapturedDiag cd;
  const CellGrid g = nest_find_parent_grid(t.write("p.tel", text), cd.d);
  ASSERT_EQ(g.ncells, 3);
  EXPECT_EQ(g.nmaxnb, 6);
  EXPECT_EQ(g.nnb(1), 2);
  EXPECT_EQ(g.nb(1, 1), 2);
  EXPECT_EQ(g.nb(2, 1), 3);
  EXPECT_EQ(g.side(1, 1), 2);
  EXPECT_EQ(g.side(2, 1), 2);
  EXPECT_EQ(g.nb(1, 2), 3);
  EXPECT_EQ(g.side(1, 2), 3);
  EXPECT_EQ(g.side(2, 2), 4);
  EXPECT_EQ(g.active(3), 0);
  EXPECT_EQ(g.nactive, 2);
  EXPECT_DOUBLE_EQ(g.xc(2), 2.5);

  // One cell that names itself in seven slots must be refused, with the count given in the
  // message.
  const std::string seven =
      "title\n0 0 0 1\n" + tel_line(1, 0, 0, 1, {1, 1, 1, 1, 1, 1, 1, 0}, 5.0);
  EXPECT_THROW(nest_find_parent_grid(t.write("q.tel", seven), cd.d), FatalError);
  EXPECT_NE(cd.screen().find("has 7 neighbors"), std::string::npos);
  // A missing telescoping file is fatal, and the message points at the parent grid's path.
  EXPECT_THROW(nest_find_parent_grid(t.file("none.tel"), cd.d), FatalError);
  EXPECT_NE(cd.screen().find("Make sure path is assigned to parent grid."), std::string::npos);
}

// Levels are 10·cell + time, and currents are ±(cell + time). The third of three steps has time
// 2.0, so cell 3 reads 10·3 + 2 = 32. Step 2 has time 1.0, so cell 2 reads u = 3 and v = -3.
// Asking one step past the stored three gives -999, and a dataset path that is not in the file
// gives a negative result.
TEST(NestParentSteps, FetchReturnsTheStepAndRefusesOnePastTheEnd) {
  TempDir t;
  const std::string file = t.file("p_sol.h5");
  test::write_parent_results(file, "Sim/Water_Elevation", 3, {0.0, 1.0, 2.0},
                             [](int i, double tt) { return 10.0 * i + tt; });
  test::write_parent_results(
      file, "Sim/Current_Velocity", 3, {0.0, 1.0, 2.0}, [](int i, double tt) { return i + tt; },
      [](int i, double tt) { return -i - tt; }, true);
  double time = -1;
  Array1<double> w, u, v;
  EXPECT_GE(nest_read_times_wse(file, "Sim/Water_Elevation", 3, 3, time, w), 0);
  EXPECT_DOUBLE_EQ(time, 2.0);
  EXPECT_DOUBLE_EQ(w(3), 32.0);
  EXPECT_EQ(nest_read_times_wse(file, "Sim/Water_Elevation", 3, 4, time, w), -999);
  EXPECT_GE(nest_read_times_vel(file, "Sim/Current_Velocity", 2, 3, time, u, v), 0);
  EXPECT_DOUBLE_EQ(time, 1.0);
  EXPECT_DOUBLE_EQ(u(2), 3.0);
  EXPECT_DOUBLE_EQ(v(2), -3.0);
  EXPECT_EQ(nest_read_times_vel(file, "Sim/Current_Velocity", 4, 3, time, u, v), -999);
  EXPECT_LT(nest_read_times_wse(file, "Sim/Nothing", 3, 1, time, w), 0);
}

// One point per column of the tables: sources and weights.
PointStencil stencil(const std::vector<std::vector<std::pair<int, double>>>& rows, int code = 4) {
  PointStencil s;
  const int n = static_cast<int>(rows.size());
  s.count.resize(n, code);
  s.idx.resize(4, n, 0);
  s.wt.resize(4, n, 0.0);
  for (int i = 1; i <= n; ++i) {
    const auto& r = rows[static_cast<size_t>(i - 1)];
    for (size_t j = 0; j < r.size(); ++j) {
      s.idx(static_cast<int>(j) + 1, i) = r[j].first;
      s.wt(static_cast<int>(j) + 1, i) = r[j].second;
    }
  }
  return s;
}

// Point 1 has weight 0.7 on a wet cell and 0.3 on a dry one. Renormalising over the wet cell alone
// gives 2.0·0.7/0.7 = 2.0. Point 2 has only dry cells, so it takes the fill value passed in (-999,
// then 0). Point 3's only wet cell carries weight 5e-5, and the test expects the fill value there
// too.
TEST(NestStencilAverage, RenormalisesOverParentCellsWithAValue) {
  Array2<double> src(3, 1, 0.0);
  src(1, 1) = 2.0;
  src(2, 1) = -999.0;  // dry
  src(3, 1) = -999.0;
  const PointStencil s =
      stencil({{{1, 0.7}, {2, 0.3}}, {{2, 0.5}, {3, 0.5}}, {{1, 5e-5}, {2, 0.9}}});
  Array1<double> out;
  nest_stencil_average(s, src, 1, -999.0, out);
  EXPECT_DOUBLE_EQ(out(1), 2.0);
  EXPECT_DOUBLE_EQ(out(2), -999.0);
  EXPECT_DOUBLE_EQ(out(3), -999.0);
  nest_stencil_average(s, src, 1, 0.0, out);
  EXPECT_DOUBLE_EQ(out(2), 0.0);
  // A point outside the parent has a stencil without entries (the nearest cell it notes is not
  // one): it takes the fill value, whatever that cell holds.
  const PointStencil far = stencil({{{1, 0.2}}, {{1, 5e-5}}}, 0);
  nest_stencil_average(far, src, 1, -999.0, out);
  EXPECT_DOUBLE_EQ(out(1), -999.0);
  EXPECT_DOUBLE_EQ(out(2), -999.0);
  nest_stencil_average(far, src, 1, 0.0, out);
  EXPECT_DOUBLE_EQ(out(1), 0.0);
}

// A parent of one cell per boundary cell (identity stencil) whose levels are given per level.
struct Levels {
  Array1<double> times;
  Array2<double> vals;
  // The view holds pointers to this object's arrays, so the Levels must outlive the view.
  // Reassigning p between calls changes what the next view shows.
  NestParentLevels view(int nt) const { return {nt, &times, &vals}; }
};

// Rows of vals are boundary cells and columns are time levels, so v[i][k] is cell i + 1 at time
// t[k].
Levels levels(const std::vector<double>& t, const std::vector<std::vector<double>>& v) {
  Levels l;
  l.times.resize(static_cast<int>(t.size()));
  l.vals.resize(static_cast<int>(v.size()), static_cast<int>(t.size()), 0.0);
  for (size_t k = 0; k < t.size(); ++k) l.times(static_cast<int>(k) + 1) = t[k];
  for (size_t i = 0; i < v.size(); ++i)
    for (size_t k = 0; k < t.size(); ++k)
      l.vals(static_cast<int>(i) + 1, static_cast<int>(k) + 1) = v[i][k];
  return l;
}

// Gives each of n points exactly one entry, its own parent cell, at weight 1, so each boundary
// cell sees its own row of the levels.
PointStencil identity(int n) {
  std::vector<std::vector<std::pair<int, double>>> rows;
  for (int i = 1; i <= n; ++i) rows.push_back({{i, 1.0}});
  return stencil(rows, 1);
}

Array1<int> ids(int n) {
  Array1<int> c(n);
  for (int i = 1; i <= n; ++i) c(i) = i;
  return c;
}

TEST(NestBoundWse, BufferFillsOnceAndMovesOnAtTheDocumentedTimes) {
  CapturedDiag cd;
  Array1<int> wet(1, 1);
  // nt = 1: moves on once the time passes the second level.
  {
    Levels p = levels({1.0, 2.0}, {{10.0, 20.0}});
    NestBoundLevels b;
    NestSeriesRows rows;
    Array1<double> w;
    // The first call fills the buffer from the parent's times {1, 2}: at 1.5 the level is 15,
    // halfway between them. With recording on, it also writes nt + 1 = 2 rows and marks the start.
    nest_bound_wse(p.view(1), identity(1), ids(1), wet, 1.5, b, w, true, rows, cd.d);
    EXPECT_DOUBLE_EQ(w(1), 15.0);
    EXPECT_TRUE(rows.start);
    EXPECT_EQ(rows.times.size(), 2u);
    p = levels({2.0, 3.0}, {{20.0, 30.0}});  // the parent's window moved on
    // At time 2.0 the time has not yet passed the second buffered level, so the buffer keeps its
    // old window starting at 1.0.
    nest_bound_wse(p.view(1), identity(1), ids(1), wet, 2.0, b, w, true, rows, cd.d);
    EXPECT_DOUBLE_EQ(b.times(1), 1.0);
    // At 2.25 the buffer shifts to {2, 3}: 20 + 0.25·10 = 22.5. One row is appended for the new
    // level, stored at 3 hours × 3600 = 10800.
    nest_bound_wse(p.view(1), identity(1), ids(1), wet, 2.25, b, w, true, rows, cd.d);
    EXPECT_DOUBLE_EQ(b.times(1), 2.0);
    EXPECT_DOUBLE_EQ(b.times(2), 3.0);
    EXPECT_DOUBLE_EQ(w(1), 22.5);
    ASSERT_EQ(rows.times.size(), 3u);  // nt + 1 + one move
    EXPECT_DOUBLE_EQ(rows.times[2], 3.0 * 3600.0);
  }
  // nt = 3: moves on once the time passes the third level.
  {
    Levels p = levels({0.0, 1.0, 2.0, 3.0}, {{0.0, 1.0, 2.0, 3.0}});
    NestBoundLevels b;
    NestSeriesRows rows;
    Array1<double> w;
    // With nt = 3 there are four buffered levels. At 2.0 the time has not passed the third (2.0),
    // so the first call fills the buffer and nothing moves. At 2.5 it has passed, and the window
    // becomes {1..4}.
    nest_bound_wse(p.view(3), identity(1), ids(1), wet, 2.0, b, w, false, rows, cd.d);
    EXPECT_DOUBLE_EQ(b.times(1), 0.0);
    p = levels({1.0, 2.0, 3.0, 4.0}, {{1.0, 2.0, 3.0, 4.0}});
    nest_bound_wse(p.view(3), identity(1), ids(1), wet, 2.5, b, w, false, rows, cd.d);
    EXPECT_DOUBLE_EQ(b.times(1), 1.0);
    EXPECT_DOUBLE_EQ(b.times(4), 4.0);
    // Cubic interpolation over levels that rise linearly with time returns the time itself, 2.5,
    // to rounding.
    EXPECT_NEAR(w(1), 2.5, 1e-12);
    EXPECT_TRUE(rows.times.empty());
  }
  // A parent whose times lie before the child's start (negative) is filled once all the same.
  {
    Levels p = levels({-26.0, -25.0}, {{1.0, 2.0}});
    NestBoundLevels b;
    NestSeriesRows rows;
    Array1<double> w;
    // Two calls at the same time before the child's start must not fill the buffer twice: only the
    // first call's two rows are recorded, and the level stays 1.5.
    nest_bound_wse(p.view(1), identity(1), ids(1), wet, -25.5, b, w, true, rows, cd.d);
    nest_bound_wse(p.view(1), identity(1), ids(1), wet, -25.5, b, w, true, rows, cd.d);
    EXPECT_EQ(rows.times.size(), 2u);
    EXPECT_DOUBLE_EQ(w(1), 1.5);
  }
}

TEST(NestBoundWse, FirstLevelWithinAllowanceButVelocitiesInterpolate) {
  CapturedDiag cd;
  Array1<int> wet(1, 1);
  Levels p = levels({1.0, 2.0}, {{10.0, 20.0}});
  NestBoundLevels b, bu, bv;
  NestSeriesRows rows;
  Array1<double> w, u, v;
  // Just past the first level, levels snap to that level's value (10), while currents interpolate
  // linearly: 10 + 10·5e-6.
  const double t = 1.0 + 5e-6;
  nest_bound_wse(p.view(1), identity(1), ids(1), wet, t, b, w, false, rows, cd.d);
  EXPECT_DOUBLE_EQ(w(1), 10.0);
  nest_bound_vel(p.view(1), p.vals, identity(1), ids(1), wet, t, bu, bv, u, v, false, rows,
                 cd.d);
  EXPECT_NEAR(u(1), 10.0 + 10.0 * 5e-6, 1e-9);
  EXPECT_GT(u(1), 10.0);
}

TEST(NestBoundWse, GapsAlongTheStringAreFilledFromGoodCells) {
  struct GapCase {
    const char* name;
    std::vector<double> values;
    std::vector<int> wet;
    std::vector<double> want;
    int warnings;
  };
  const std::vector<GapCase> cases = {
      {"two gaps between 1 and 4",
       {1.0, -999.0, -999.0, 4.0},
       {1, 1, 1, 1},
       {1.0, 2.0, 3.0, 4.0},
       0},
      {"a gap at the first position", {-999.0, 5.0, 6.0}, {1, 1, 1}, {5.0, 5.0, 6.0}, 0},
      {"a gap at the last position", {5.0, 6.0, -999.0}, {1, 1, 1}, {5.0, 6.0, 6.0}, 0},
      {"no good cell", {-999.0, -999.0}, {1, 1}, {-999.0, -999.0}, 2},
      {"a dry cell keeps -999", {1.0, -999.0, 3.0}, {1, 0, 1}, {1.0, -999.0, 3.0}, 0},
      {"a dry cell is no source",
       {1.0, -999.0, -999.0, 7.0},
       {1, 0, 1, 1},
       {1.0, -999.0, 5.0, 7.0},
       0},
  };
  for (const GapCase& k : cases) {
    SCOPED_TRACE(k.name);
    CapturedDiag cd;
    const int n = static_cast<int>(k.values.size());
    std::vector<std::vector<double>> rows_in;
    // Each value is given at both levels, so interpolating at 0.5 returns it unchanged and only
    // gap filling changes the result.
    for (double x : k.values) rows_in.push_back({x, x});
    Levels p = levels({0.0, 1.0}, rows_in);
    Array1<int> wet(n);
    for (int i = 1; i <= n; ++i) wet(i) = k.wet[static_cast<size_t>(i - 1)];
    NestBoundLevels b;
    NestSeriesRows rows;
    Array1<double> w;
    // Traces: 1, gap, gap, 4 fills linearly by position to 2 and 3. An end gap copies the nearest
    // good cell. When cell 2 is dry, the gap at cell 3 is filled between cells 1 and 4: 1 + (3 −
    // 1)/(4 − 1)·(7 − 1) = 5.
    nest_bound_wse(p.view(1), identity(n), ids(n), wet, 0.5, b, w, false, rows, cd.d);
    for (int i = 1; i <= n; ++i) EXPECT_DOUBLE_EQ(w(i), k.want[static_cast<size_t>(i - 1)]) << i;
    // Currents lack a value where the levels do and are filled alike; one without a value at
    // all is NaN (nothing imposed), never 0, and its gap is warned about once.
    NestBoundLevels bu, bv;
    Array1<double> u, v;
    nest_bound_vel(p.view(1), p.vals, identity(n), ids(n), wet, 0.5, bu, bv, u, v, false, rows,
                   cd.d);
    for (int i = 1; i <= n; ++i) {
      const double want = k.want[static_cast<size_t>(i - 1)];
      if (want == -999.0) {
        EXPECT_TRUE(std::isnan(u(i)) && std::isnan(v(i))) << i << " " << u(i) << " " << v(i);
      } else {
        EXPECT_DOUBLE_EQ(u(i), want) << i;
        EXPECT_DOUBLE_EQ(v(i), want) << i;
      }
    }
    size_t count = 0;
    for (size_t at = cd.screen().find("Could not fill-in gap"); at != std::string::npos;
         at = cd.screen().find("Could not fill-in gap", at + 1))
      ++count;
    // The level call and the current call each warn per unfilled gap, so the count is twice the
    // case's warnings; the two-cell "no good cell" case expects four.
    EXPECT_EQ(static_cast<int>(count), 2 * k.warnings);
  }
}

// The middle cell of a string has a stencil without an entry (only a cell noted, holding 9),
// so it takes no parent value and is filled along the string between its neighbours.
TEST(NestBoundWse, ACellOutsideTheParentIsFilledAlongItsString) {
  CapturedDiag cd;
  Levels p = levels({0.0, 1.0}, {{1.0, 1.0}, {9.0, 9.0}, {3.0, 3.0}});
  PointStencil s = identity(3);
  // A count of 0 leaves cell 2's stencil without an entry, so the 9 in its noted parent cell is
  // ignored and the cell is filled as (1 + 3)/2 = 2.
  s.count(2) = 0;
  Array1<int> wet(3, 1);
  NestBoundLevels b;
  NestSeriesRows rows;
  Array1<double> w;
  nest_bound_wse(p.view(1), s, ids(3), wet, 0.5, b, w, false, rows, cd.d);
  EXPECT_DOUBLE_EQ(w(1), 1.0);
  EXPECT_DOUBLE_EQ(w(2), 2.0);
  EXPECT_DOUBLE_EQ(w(3), 3.0);
  EXPECT_EQ(cd.screen().find("Could not fill-in gap"), std::string::npos) << cd.screen();
}

// Cells outside the parent hold their nearest parent cell under a weight below 1. Their
// currents are that cell's; their levels are filled along the string from the cells inside the
// parent, and keep the nearest cell's only where the string has no cell inside it.
TEST(NestBoundWse, CellsOutsideTheParentTakeLevelsFromTheStringAndCurrentsFromTheNearestCell) {
  struct OutsideCase {
    const char* name;
    std::vector<double> weights;  // per cell, of its one parent cell; below 1: outside
    std::vector<double> want;     // levels
  };
  // Traces: with both ends outside, the inside cells 2 and 3 (9 and 3) are copied outward. With
  // only the middle outside, it is filled as (1 + 3)/2 = 2. With every cell outside, no string
  // value exists, so each keeps its nearest cell's level: 1, 9, 3, 4.
  const std::vector<OutsideCase> cases = {
      {"both ends outside", {0.99, 1.0, 1.0, 0.99}, {9.0, 9.0, 3.0, 3.0}},
      {"the middle outside", {1.0, 0.99, 1.0, 1.0}, {1.0, 2.0, 3.0, 4.0}},
      {"every cell outside", {0.99, 0.99, 0.99, 0.99}, {1.0, 9.0, 3.0, 4.0}},
  };
  for (const OutsideCase& k : cases) {
    SCOPED_TRACE(k.name);
    CapturedDiag cd;
    const Levels p = levels({0.0, 1.0}, {{1.0, 1.0}, {9.0, 9.0}, {3.0, 3.0}, {4.0, 4.0}});
    std::vector<std::vector<std::pair<int, double>>> rows;
    for (int i = 1; i <= 4; ++i) rows.push_back({{i, k.weights[static_cast<size_t>(i - 1)]}});
    const PointStencil s = stencil(rows, 1);
    Array1<int> wet(4, 1);
    NestBoundLevels b, bu, bv;
    NestSeriesRows out;
    Array1<double> w, u, v;
    nest_bound_wse(p.view(1), s, ids(4), wet, 0.5, b, w, false, out, cd.d);
    // The same table serves as levels and as both current components, so each current must equal
    // its own parent cell's value even where the level was refilled.
    nest_bound_vel(p.view(1), p.vals, s, ids(4), wet, 0.5, bu, bv, u, v, false, out, cd.d);
    for (int i = 1; i <= 4; ++i) {
      EXPECT_DOUBLE_EQ(w(i), k.want[static_cast<size_t>(i - 1)]) << i;
      EXPECT_DOUBLE_EQ(u(i), p.vals(i, 1)) << i;
    }
    EXPECT_EQ(cd.screen().find("Could not fill-in gap"), std::string::npos) << cd.screen();
  }
}

TEST(NestBoundWse, InterpolationLeavesOutLevelsWithoutAValue) {
  CapturedDiag cd;
  // The single cell is marked dry here, and the test still expects an interpolated level for it.
  Array1<int> wet(1, 0);
  Levels p = levels({0.0, 1.0, 2.0, 3.0}, {{1.0, -999.0, 3.0, 4.0}});
  NestBoundLevels b;
  NestSeriesRows rows;
  Array1<double> w;
  // Worked: (−1 + 27 − 4)/16 = 22/16, divided by 7/16, gives 22/7 ≈ 3.142857. The weights of the
  // levels that hold a value are rescaled to sum to 1.
  nest_bound_wse(p.view(3), identity(1), ids(1), wet, 1.5, b, w, false, rows, cd.d);
  // Cubic weights at 1.5 over 0..3: -1/16, 9/16, 9/16, -1/16; the -999 level is left out.
  const double want = (-1.0 / 16 * 1.0 + 9.0 / 16 * 3.0 - 1.0 / 16 * 4.0) / (1.0 - 9.0 / 16);
  EXPECT_NEAR(w(1), want, 1e-12);
}

// Cell 1's u of 3.5 must be reported while the 0.1 of cell 2 is not, and the value is kept. Two
// copies of the report are expected, one for each recorded row. Each row holds u and v per cell
// interleaved (u1, v1, u2, v2), so nval is 4 and rows[0][2] is cell 2's u.
TEST(NestBoundVel, FastCurrentsAreReportedTwiceAndKept) {
  CapturedDiag cd;
  Levels pu = levels({0.0, 1.0}, {{3.5, 3.5}, {0.1, 0.1}});
  Levels pv = levels({0.0, 1.0}, {{0.0, 0.0}, {0.0, 0.0}});
  NestBoundLevels bu, bv;
  NestSeriesRows rows;
  Array1<double> u, v;
  nest_bound_vel(pu.view(1), pv.vals, identity(2), ids(2), Array1<int>(2, 1), 0.5, bu, bv, u, v,
                 true, rows, cd.d);
  EXPECT_DOUBLE_EQ(u(1), 3.5);
  size_t count = 0;
  for (size_t at = cd.screen().find("Large forcing velocities found"); at != std::string::npos;
       at = cd.screen().find("Large forcing velocities found", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);
  EXPECT_NE(cd.screen().find("Cell: 1\n"), std::string::npos) << cd.screen();
  EXPECT_EQ(cd.screen().find("Cell: 2\n"), std::string::npos);
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.nval, 4);
  EXPECT_EQ(rows.title, "Boundary Vel");
  EXPECT_DOUBLE_EQ(rows.rows[0][0], 3.5);
  EXPECT_DOUBLE_EQ(rows.rows[0][2], 0.1);
}

TEST(NestAdcircParent, SolutionFilesAndDefaultPaths) {
  TempDir t;
  // The mesh has four nodes at the corners of a 10 by 10 square and two triangles. The point (4,
  // 2) lies in the first, (1, 2, 3), so its stencil has three nodes.
  t.write("mesh.14",
          "mesh\n2 4\n1 0 0 10\n2 10 0 10\n3 10 10 10\n4 0 10 10\n1 3 1 2 3\n2 3 1 3 4\n");
  t.write("sol.h5", "");
  t.write("fort.64", "");
  CapturedDiag cd;
  Array1<double> x(1, 4.0), y(1, 2.0);
  // A mesh without a projection is taken as longitudes and latitudes, like the child here.
  ProjRecord p = local_proj();
  p.horiz_datum = kDatumNad83;
  p.horiz_system = kSystemGeographic;
  p.horiz_units = kUnitsDegrees;
  // With an empty dataset path, the water-level file gets the default path shown next. The current
  // file, fort.64, is not a model data file and gets no default path. The mesh has no projection,
  // and the notice about that must appear.
  const NestAdcircSetup s = nest_adcirc_parent_init(
      t.file("mesh.14"), local_proj(), p, x, y, t.file("sol.h5"), "", t.file("fort.64"), "", cd.d);
  EXPECT_EQ(s.nnodes, 4);
  EXPECT_EQ(s.wse_path, "Datasets/Water Surface Elevation (63)");
  EXPECT_TRUE(s.vel_path.empty());  // not a model data file: no default path
  EXPECT_EQ(s.stencil.count(1), 3);
  EXPECT_NE(cd.screen().find("No horizontal projection defined for ADCIRC grid"),
            std::string::npos);
  // A water-level file that does not exist is fatal and is named as the water level solution file.
  EXPECT_THROW(nest_adcirc_parent_init(t.file("mesh.14"), p, p, x, y, t.file("none.63"), "",
                                       t.file("fort.64"), "", cd.d),
               FatalError);
  EXPECT_NE(cd.screen().find("Could not find parent water level solution file:"),
            std::string::npos);
}

TEST(NestAdcircParent, AProjectedMeshIsConvertedNotReplaced) {
  TempDir t;
  t.write("mesh.14",
          "mesh\n1 3\n1 500000 4500000 10\n2 500100 4500000 10\n"
          "3 500000 4500100 10\n1 3 1 2 3\n");
  CapturedDiag cd;
  ProjRecord p = utm18();
  Array1<double> x, y;
  Array2<int> elem;
  // The mesh and the child are both UTM 18, so the record passed in stays UTM, no notice appears,
  // and the node coordinates come through unchanged.
  nest_adcirc_mesh(t.file("mesh.14"), p, utm18(), x, y, elem, cd.d);
  EXPECT_EQ(p.horiz_system, kSystemUtm);
  EXPECT_EQ(cd.screen().find("No horizontal projection"), std::string::npos);
  EXPECT_DOUBLE_EQ(x(2), 500100.0);
  EXPECT_DOUBLE_EQ(y(3), 4500100.0);
  EXPECT_EQ(elem(3, 1), 3);
}

// The edges give 100 m cells with centres at 50, 150 and 250 by 50 and 150. The card angle 90 is
// stored as −270 degrees in radians. Point 1 is equidistant from four centres and takes 0.25 from
// each; point 2 sits on cell 1's centre and takes that cell alone.
TEST(NestParentSetup, ReadsTheParentAndBuildsStencilsToThePoints) {
  TempDir t;
  test::write_parent_grid(t.file("grid.h5"), {100, 200, 300}, {100, 200});
  t.write("bay_sol.h5", "");
  const std::string ctl =
      t.write("bay.kvcards",
              "GRID_FILE grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\nGRID_ORIGIN_X 1000\n"
              "GRID_ANGLE 90\n");
  CapturedDiag cd;
  // The parent's frame is turned by 270 degrees: its x axis runs south from (1000, 0).
  Array1<double> x(2), y(2);
  x(1) = 1000.0 + 100.0, y(1) = -100.0;  // local (100, 100): midpoint of four centres
  x(2) = 1000.0 + 50.0, y(2) = -50.0;    // local (50, 50): the first cell's centre
  const NestParentSetup s = nest_parent_setup(ctl, local_proj(), 0.0, x, y, {}, false, cd.d);
  EXPECT_EQ(s.grid.ncells, 6);
  EXPECT_NEAR(s.angle_rad, -270.0 * 3.14159265358979323846 / 180.0, 1e-12);
  EXPECT_EQ(s.stencil.count(1), 4);
  EXPECT_NEAR(s.stencil.wt(1, 1), 0.25, 1e-12);
  EXPECT_EQ(s.stencil.count(2), 1);
  EXPECT_EQ(s.stencil.idx(1, 2), 1);
}

}  // namespace
}  // namespace kav
