// ADCIRC-format tidal databases read from small meshes and constituent files written here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"
#include "tdb_fixtures.h"
#include "tides/tidal_db.h"

namespace kav {
namespace {

using testing::AdcircDb;
using testing::CapturedDiag;
using testing::kDeg;
using testing::TempDir;

// True when what occurs anywhere in s.
bool has(const std::string& s, const std::string& what) {
  return s.find(what) != std::string::npos;
}

// A 3 by 3 lattice of nodes 1 km apart (8 triangles), two constituents and currents, each field
// linear in x and y in its vector components.
AdcircDb lattice() {
  // Nodes are numbered row by row from the south-west corner, x first: node 3j + i + 1 sits at
  // (1000i, 1000j).
  AdcircDb db;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      db.x.push_back(1000.0 * i);
      db.y.push_back(1000.0 * j);
    }
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      // a is a square's south-west node; a + 1 is east of it, a + 3 north and a + 4 north-east.
      // The square is split along the a to a + 4 diagonal, so for a = 1 the triangles are (1, 2,
      // 5) and (1, 5, 4).
      const int a = 3 * j + i + 1;
      db.elems.push_back({a, a + 1, a + 4});
      db.elems.push_back({a, a + 4, a + 3});
    }
  db.names = {"M2", "K1"};
  db.speeds = {testing::table_speed("M2"), testing::table_speed("K1")};
  // Each field gives the cosine and sine parts c and s for constituent k at (x, y). Being linear,
  // they are reproduced exactly by linear interpolation inside any triangle.
  db.wse = [](int k, double x, double y, double& c, double& s) {
    c = 0.5 * k + 1e-4 * x - 2e-4 * y;
    s = -0.3 + 3e-4 * x + 1e-4 * k * y;
  };
  db.u = [](int k, double x, double y, double& c, double& s) {
    c = 0.2 + 1e-5 * x * k;
    s = 0.1 - 2e-5 * y;
  };
  db.v = [](int k, double x, double y, double& c, double& s) {
    c = -0.1 + 3e-5 * y;
    s = 0.05 * k + 1e-5 * x;
  };
  return db;
}

// Checks that amp·cos(phase) and amp·sin(phase) match the field's parts at the point, and that the
// phase lies in 0..360 degrees.
void expect_constants(const testing::Harmonic& f, int k, double x, double y, double amp,
                      double phase_deg) {
  double c = 0, s = 0;
  f(k, x, y, c, s);
  EXPECT_NEAR(amp * std::cos(phase_deg * kDeg), c, 1e-6) << x << " " << y;
  EXPECT_NEAR(amp * std::sin(phase_deg * kDeg), s, 1e-6) << x << " " << y;
  EXPECT_GE(phase_deg, 0.0);
  EXPECT_LE(phase_deg, 360.0);
}

TEST(TdbAdcirc, CellConstantsOfLinearFieldsAreExactForLevelsAndCurrents) {
  TempDir t;
  CapturedDiag cd;
  const AdcircDb db = lattice();
  db.write(t, "mantatide");
  Array1<double> x(4), y(4);
  // The points include one inside each of two different squares, the lattice's centre node (1000,
  // 1000), and one a metre inside the east edge.
  const double px[] = {250.0, 1700.0, 1000.0, 1999.0};
  const double py[] = {600.0, 400.0, 1000.0, 1500.0};
  for (int i = 1; i <= 4; ++i) {
    x(i) = px[i - 1];
    y(i) = py[i - 1];
  }
  // The database was written under the name mantatide and is read through "MANTATIDE2"; the screen
  // check below shows mantatide.tdb being read. The last argument set to true also reads currents,
  // which are checked alongside the levels.
  const TdbConstants c = tdb_adcirc_extract(cd.d, "MANTATIDE2", t.dir(), x, y, true);
  ASSERT_EQ(c.m, 2);
  EXPECT_EQ(c.names, (std::vector<std::string>{"M2", "K1"}));
  EXPECT_NEAR(c.speeds(1), testing::table_speed("M2"), 1e-9);
  for (int i = 1; i <= 4; ++i) {
    for (int k = 1; k <= 2; ++k) {
      expect_constants(db.wse, k, x(i), y(i), c.wse_amp(i, k), c.wse_phase(i, k));
      expect_constants(db.u, k, x(i), y(i), c.u_amp(i, k), c.u_phase(i, k));
      expect_constants(db.v, k, x(i), y(i), c.v_amp(i, k), c.v_phase(i, k));
    }
  }
  const std::string s = cd.screen();
  EXPECT_TRUE(has(s, " Reading Tidal Database Grid ...\n   Elements: 8 Nodes: 9\n"));
  EXPECT_TRUE(has(s, " Reading Tidal Database: " + t.dir() + "mantatide.tdb"));
  EXPECT_TRUE(has(s, "    Percent Read: ")) << s;
}

TEST(TdbAdcirc, AmplitudeAndPhaseAreAveragedAsOneVector) {
  TempDir t;
  CapturedDiag cd;
  AdcircDb db;
  db.x = {0.0, 2.0, 1.0};
  db.y = {0.0, 0.0, 5.0};
  db.elems = {{1, 2, 3}};
  db.names = {"M2"};
  db.speeds = {testing::table_speed("M2")};
  // Amplitude 1 at 350 and 30 degrees on the two nodes of the bottom side; the point halfway.
  db.wse = [](int, double x, double, double& c, double& s) {
    const double p = (x < 1.0 ? 350.0 : 30.0) * kDeg;
    c = std::cos(p);
    s = std::sin(p);
  };
  db.velocity_records_override = "0 0";
  db.write(t);
  Array1<double> x(1, 1.0), y(1, 0.0);
  const TdbConstants c = tdb_adcirc_extract(cd.d, "ORCATD", t.dir(), x, y, false);
  EXPECT_NEAR(c.wse_amp(1, 1), std::cos(20.0 * kDeg), 1e-12);
  EXPECT_NEAR(c.wse_amp(1, 1), 0.940, 5e-4);
  EXPECT_NEAR(c.wse_phase(1, 1), 10.0, 1e-9);
}

TEST(TdbAdcirc, AxisParallelStringInsideLargeElementsKeepsItsTide) {
  // Two triangles 100 km wide; the string runs along y = 50 km with no node in its box.
  TempDir t;
  CapturedDiag cd;
  AdcircDb db;
  db.x = {0.0, 1e5, 1e5, 0.0};
  db.y = {0.0, 0.0, 1e5, 1e5};
  db.elems = {{1, 2, 3}, {1, 3, 4}};
  db.names = {"M2"};
  db.speeds = {testing::table_speed("M2")};
  db.wse = [](int, double x, double y, double& c, double& s) {
    c = 0.3 + 2e-6 * x;
    s = 0.1 + 1e-6 * y;
  };
  db.velocity_records_override = "0 0";
  db.write(t);
  // Five points along y = 50 km at x = 45..65 km lie inside the two large triangles, far from
  // every node. Each must still get its triangle's exact linear value, with no warning.
  Array1<double> x(5), y(5, 5e4);
  for (int i = 1; i <= 5; ++i) x(i) = 4e4 + 5e3 * i;
  const TdbConstants c = tdb_adcirc_extract(cd.d, "ORCATD", t.dir(), x, y, false);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_GT(c.wse_amp(i, 1), 0.3);
    expect_constants(db.wse, 1, x(i), y(i), c.wse_amp(i, 1), c.wse_phase(i, 1));
  }
  EXPECT_FALSE(has(cd.screen(), "WARNING")) << cd.screen();
}

TEST(TdbAdcirc, PointOutsideTheMeshTakesItsNearestNodeWithAWarning) {
  TempDir t;
  CapturedDiag cd;
  AdcircDb db = lattice();
  db.write(t);
  Array1<double> x(2), y(2);
  x(1) = 500.0;
  y(1) = 500.0;
  // The nearest node is 112 m away; the next, (2000, 2000), is nearly 950 m away.
  x(2) = 2100.0;  // beyond the east side, nearest node (2000, 1000)
  y(2) = 1050.0;
  const TdbConstants c = tdb_adcirc_extract(cd.d, "ORCATD", t.dir(), x, y, false);
  expect_constants(db.wse, 1, 2000.0, 1000.0, c.wse_amp(2, 1), c.wse_phase(2, 1));
  EXPECT_TRUE(has(cd.screen(), "WARNING: Boundary cells outside every triangle")) << cd.screen();
  EXPECT_TRUE(has(cd.screen(), "  Cell 2 of the string at "));
}

TEST(TdbAdcirc, WaterLevelReadNeverTouchesTheCurrentRecords) {
  TempDir t;
  CapturedDiag cd;
  AdcircDb db = lattice();
  db.velocity_records_override = "garbage, not numbers at all";
  db.write(t);
  Array1<int> all(9);
  for (int i = 1; i <= 9; ++i) all(i) = i;
  // Reading levels for all nine nodes with currents off must not parse the garbage current
  // records.
  const TdbNodal n = tdb_adcirc_read(cd.d, t.file("orcatd.tdb"), all, false);
  EXPECT_EQ(n.m, 2);
  EXPECT_TRUE(n.u_amp.empty());
  // The same file read for currents stops at the first garbage record, naming the file.
  CapturedDiag cv;
  EXPECT_THROW(tdb_adcirc_read(cv.d, t.file("orcatd.tdb"), all, true), FatalError);
  EXPECT_TRUE(has(cv.screen(), "Problem reading Tidal Database File: " + t.file("orcatd.tdb")));
  EXPECT_TRUE(has(cv.screen(), "garbage"));
}

TEST(TdbAdcirc, ConstituentCountsAndFaultsOfTheConstituentFile) {
  TempDir t;
  // Writes nconst constituent lines (speed, two numbers, name C1..), then the node count and one
  // level record per node at amplitude 0.5 and phase 45. Two placeholder lines follow each record,
  // in place of the current records, which a level read skips.
  auto file_of = [&](int nconst, int nodes) {
    std::string s = std::to_string(nconst) + "\n";
    for (int k = 1; k <= nconst; ++k) s += "1.0e-4 1.0 0.0 C" + std::to_string(k) + "\n";
    s += std::to_string(nodes) + "\n";
    for (int i = 1; i <= nodes; ++i) {
      s += std::to_string(i);
      for (int k = 1; k <= nconst; ++k) s += " 0.5 45.0";
      s += "\nx\nx\n";
    }
    return t.write("f.tdb", s);
  };
  Array1<int> nodes(2);
  nodes(1) = 1;
  nodes(2) = 2;
  {
    CapturedDiag cd;
    const TdbNodal n = tdb_adcirc_read(cd.d, file_of(38, 2), nodes, false);
    EXPECT_EQ(n.m, 38);
    EXPECT_EQ(n.names.back(), "C38");
    EXPECT_DOUBLE_EQ(n.wse_phase(2, 38), 45.0);
    // With 38 constituents the read succeeds and keeps the last name and phase.
    EXPECT_FALSE(has(cd.screen(), "Percent Read"));  // fewer than four nodes: no progress lines
  }
  {
    // 100 node records: a progress line at every quarter, until the last node wanted is read.
    struct Case {
      int last;
      std::vector<std::string> shown, not_shown;
    };
    // Progress percentages are right-aligned in five characters, so "25.0" prints as " 25.0". With
    // the last wanted node at 60 of 100, reading stops after the 50 percent line.
    for (const Case& k : {Case{100, {"25.0", "50.0", "75.0", "100.0"}, {}},
                          Case{60, {"25.0", "50.0"}, {"75.0", "100.0"}}}) {
      SCOPED_TRACE(k.last);
      Array1<int> want(k.last);
      for (int i = 1; i <= k.last; ++i) want(i) = i;
      CapturedDiag cd;
      const TdbNodal n = tdb_adcirc_read(cd.d, file_of(1, 100), want, false);
      EXPECT_DOUBLE_EQ(n.wse_amp(k.last, 1), 0.5);
      for (const std::string& p : k.shown)
        EXPECT_TRUE(
            has(cd.screen(), "    Percent Read: " + std::string(5 - p.size(), ' ') + p + "\n"))
            << cd.screen();
      for (const std::string& p : k.not_shown)
        EXPECT_FALSE(has(cd.screen(), "Percent Read: " + std::string(5 - p.size(), ' ') + p));
    }
  }
  {
    CapturedDiag cd;
    // A 39th constituent is fatal, and the message names the file.
    EXPECT_THROW(tdb_adcirc_read(cd.d, file_of(39, 2), nodes, false), FatalError);
    // Screen lines in free format, each with its leading blank.
    EXPECT_TRUE(has(cd.screen(),
                    " ERROR: Maximum number of constituents exceeded in\n"
                    " Tidal Database File: " +
                        t.file("f.tdb")));
  }
  {
    // A node of the subgrid that the file lacks is named.
    CapturedDiag cd;
    Array1<int> want(2);
    want(1) = 1;
    want(2) = 3;
    // The file holds nodes 1 and 2 only, so asking for node 3 is fatal and names it.
    EXPECT_THROW(tdb_adcirc_read(cd.d, file_of(2, 2), want, false), FatalError);
    EXPECT_TRUE(has(cd.screen(), "Node 3 of the database grid is missing")) << cd.screen();
  }
  {
    CapturedDiag cd;
    EXPECT_THROW(tdb_adcirc_read(cd.d, t.file("none.tdb"), nodes, false), FatalError);
    EXPECT_TRUE(has(cd.screen(), "Could not find Tidal Database File: " + t.file("none.tdb")));
  }
}

TEST(TdbAdcirc, NodeMissingFromTheFileIsFatalAndNamed) {
  TempDir t;
  CapturedDiag cd;
  const AdcircDb db = lattice();
  // The point asked for, (1000, 1000), is the lattice's centre node 5. The writer is given 5 here,
  // and the extraction is expected to stop, naming node 5 as missing.
  db.write(t, "orcatd", 5);
  Array1<double> x(1, 1000.0), y(1, 1000.0);
  EXPECT_THROW(tdb_adcirc_extract(cd.d, "ORCATD", t.dir(), x, y, false), FatalError);
  EXPECT_TRUE(has(cd.screen(), "Node 5 of the database grid is missing")) << cd.screen();
}

}  // namespace
}  // namespace kav
