// The set-up of tidal-database boundaries: projection, choice of database, matching to the
// constituent table of the start year, units, the fill of cells without data.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"
#include "tdb_fixtures.h"
#include "tides/tidal_db.h"
#include "tides/tides.h"

namespace kav {
namespace {

using testing::AdcircDb;
using testing::CapturedDiag;
using testing::GridDbFile;
using testing::kDeg;
using testing::TempDir;

// Tests bound_tdb_setup, the set-up of tidal-database boundaries. Each test builds a DbSetup,
// writes a small grid or ADCIRC-format database into its temporary directory, sets the boundary
// points, runs the set-up, and then checks the screen text and the returned constants. The fields
// are linear in longitude and latitude, so interpolated values are exact and can even be solved
// back for the point that was used. The projection record and the smoothing width go in by
// reference, and the tests read them afterwards.
bool setup_has(const std::string& s, const std::string& what) {
  return s.find(what) != std::string::npos;
}

// NAD83 geographic coordinates in degrees; the other fields keep their defaults. It serves as both
// the grid's and the database's projection unless a test changes one.
ProjRecord geographic() {
  ProjRecord p;
  p.horiz_datum = kDatumNad83;
  p.horiz_system = kSystemGeographic;
  p.horiz_units = kUnitsDegrees;
  return p;
}

// Values are in cm. A field linear in x and y gives exact bilinear values; for example, (285, 42)
// gives c = 113 and s = -4.5.
void linear(double x, double y, double& c, double& s) {
  c = 50.0 + 0.2 * x + 3.0 * (y - 40.0);
  s = 20.0 - 0.1 * x + 2.0 * (y - 40.0);
}

// Bundles everything one call needs. The request points its database path and its check-file
// directory at the temporary directory, and the start year picks the constituent table.
struct DbSetup {
  TempDir t;
  CapturedDiag cd;
  TdbRequest r;
  ProjRecord dbproj = geographic();
  int width = 0;
  Array1<double> x, y;

  DbSetup() {
    r.dbpath = t.dir();
    r.grid_proj = geographic();
    r.start_year = 2011;
    r.check_dir = t.dir();
  }
  // Resizes both arrays to the count and fills them from index 1. Calling it again replaces the
  // earlier points.
  void points(const std::vector<std::pair<double, double>>& p) {
    x.resize(static_cast<int>(p.size()));
    y.resize(static_cast<int>(p.size()));
    for (size_t i = 0; i < p.size(); ++i) {
      x(static_cast<int>(i) + 1) = p[i].first;
      y(static_cast<int>(i) + 1) = p[i].second;
    }
  }
  // dbproj and width are passed by reference, so the set-up can fill in the projection and raise
  // the width for the test to inspect.
  TdbSetup run() { return bound_tdb_setup(cd.d, r, x, y, dbproj, width); }
};

TEST(TdbSetup, WithoutAProjectionTheDatabaseIsReadInGeographicNad83Degrees) {
  DbSetup s;
  GridDbFile g;
  g.field = linear;
  s.t.write("M2.legi", g.text());
  s.r.dbname = "LEPROVOST";
  s.r.requested = {"M2"};
  // An empty record counts as an unspecified projection, which triggers the warning and the
  // geographic NAD83 default.
  s.dbproj = ProjRecord{};
  // UTM zone 18 north, on the central meridian (75 W) at 42 N.
  s.r.grid_proj.horiz_system = kSystemUtm;
  s.r.grid_proj.zone = 18;
  s.r.grid_proj.horiz_units = kUnitsMeters;
  s.r.latitude_average = 42.0;
  s.points({{500000.0, 4649776.22}});
  const TdbSetup out = s.run();
  EXPECT_TRUE(setup_has(s.cd.screen(),
                        "WARNING: Tidal Database Horizontal Projection not specified\n"
                        " Assuming Projection: Geographic, NAD83, degrees\n"))
      << s.cd.screen();
  EXPECT_EQ(s.dbproj.horiz_datum, kDatumNad83);
  EXPECT_EQ(s.dbproj.horiz_system, kSystemGeographic);
  EXPECT_EQ(s.dbproj.horiz_units, kUnitsDegrees);
  EXPECT_EQ(s.dbproj.vert_datum, kVertDatumLocal);
  EXPECT_EQ(s.dbproj.vert_units, kVertUnitsMeters);
  // The constants are linear in longitude and latitude: solve them back for the point.
  const double c = 100.0 * out.c.wse_amp(1, 1) * std::cos(out.c.wse_phase(1, 1));
  const double sn = 100.0 * out.c.wse_amp(1, 1) * std::sin(out.c.wse_phase(1, 1));
  // Inverting c = 50 + 0.2x + 3(y-40) and s = 20 - 0.1x + 2(y-40) gives a determinant of 0.7. For
  // c = 113 and s = -4.5, lon = (126 + 73.5)/0.7 = 285 and lat = 40 + 1.4/0.7 = 42.
  const double det = 0.2 * 2.0 + 0.1 * 3.0;
  const double lon = ((c - 50.0) * 2.0 - 3.0 * (sn - 20.0)) / det;
  const double lat = 40.0 + (0.2 * (sn - 20.0) + 0.1 * (c - 50.0)) / det;
  // 75 W appears as 285 on a grid that runs eastward from 0.
  EXPECT_NEAR(lon, 360.0 - 75.0, 1e-6);  // the grid runs 0 to 360 east
  EXPECT_NEAR(lat, 42.0, 1e-6);
  EXPECT_EQ(s.x(1), 500000.0);  // the caller's coordinates stay as they were
}

TEST(TdbSetup, ConstituentsMatchTheYearsTableAndEndInRadians) {
  DbSetup s;
  AdcircDb db;
  // One triangle with corners (0,0), (10,0) and (0,10). All three points at y = 1 lie inside it.
  db.x = {0.0, 10.0, 0.0};
  db.y = {0.0, 0.0, 10.0};
  db.elems = {{1, 2, 3}};
  // M2 is matched to the table. STEADY has speed 0 and draws no warning. XX9 is unknown, so it
  // gets nodal factor 1 and equilibrium argument 0.
  db.names = {"M2", "STEADY", "XX9"};
  db.speeds = {testing::table_speed("M2"), 0.0, 12.5};
  // The values do not depend on position, so interpolation and smoothing leave the same constants
  // at every point.
  db.wse = [](int k, double, double, double& c, double& sn) {
    c = 0.1 * k;
    sn = -0.2;
  };
  db.u = db.v = [](int, double, double, double& c, double& sn) {
    c = 0.3;
    sn = 0.4;
  };
  db.write(s.t);
  s.r.dbname = "ORCATD";
  s.r.velocities = true;
  s.r.smooth_iter = 1;
  // An even width, raised to 5 by the set-up.
  s.width = 4;
  s.points({{1.0, 1.0}, {2.0, 1.0}, {3.0, 1.0}});
  const TdbSetup out = s.run();
  const std::string screen = s.cd.screen();
  EXPECT_FALSE(setup_has(screen, "Name: STEADY"));
  EXPECT_TRUE(setup_has(screen, "WARNING: Tidal constituent not found\n  Name: XX9\n  Speed: "));
  EXPECT_TRUE(
      setup_has(screen, "\n  Setting nodal factor to 1.0\n  Setting equilibrium argument to 0.0"));
  EXPECT_FALSE(setup_has(screen, "Horizontal Projection not specified"));

  Array1<std::string> names;
  Array1<double> speeds, factors, args;
  Array1<int> species;
  // The database's first constituent is compared with the table's first entry for the start year.
  tide_const_table(2011, names, speeds, species, factors, args);
  ASSERT_EQ(out.c.m, 3);
  EXPECT_DOUBLE_EQ(out.nodal(1), factors(1));
  EXPECT_NEAR(out.eqarg(1), args(1) * kDeg, 1e-15);
  EXPECT_NEAR(out.c.speeds(1), speeds(1) * kDeg, 1e-12);
  for (int k : {2, 3}) {
    EXPECT_DOUBLE_EQ(out.nodal(k), 1.0);
    EXPECT_DOUBLE_EQ(out.eqarg(k), 0.0);
  }
  EXPECT_NEAR(out.c.speeds(3), 12.5 * kDeg, 1e-9);
  // Phases in radians; smoothing hands them back in -pi..pi.
  for (int i = 1; i <= 3; ++i) {
    for (int k = 1; k <= 3; ++k) {
      double c = 0, sn = 0;
      db.wse(k, 0, 0, c, sn);
      // The expected phase is atan2 in radians; for k = 1 that is atan2(-0.2, 0.1).
      EXPECT_NEAR(out.c.wse_phase(i, k), std::atan2(sn, c), 1e-9);
      EXPECT_NEAR(out.c.u_phase(i, k), std::atan2(0.4, 0.3), 1e-9);
      // The expected amplitude is hypot(0.3, 0.4) = 0.5.
      EXPECT_NEAR(out.c.v_amp(i, k), 0.5, 1e-9);
    }
  }
  EXPECT_EQ(s.width, 5);  // an even smoothing width is raised and kept
}

TEST(TdbSetup, DatabaseNamesAndSpeedsThatStopTheRun) {
  struct Case {
    std::string name, expect;
  };
  // A lower-case orcatd is refused, even though ORCATD is accepted elsewhere.
  for (const Case& c : {Case{"TPXO7.2", "ERROR: Tidal database not supported: TPXO7.2"},
                        Case{"orcatd", "ERROR: Unknown tidal database: orcatd"},
                        Case{"ADCIRC_EC2", "ERROR: Unknown tidal database: ADCIRC_EC2"}}) {
    DbSetup s;
    s.r.dbname = c.name;
    s.points({{1.0, 1.0}});
    EXPECT_THROW(s.run(), FatalError) << c.name;
    EXPECT_TRUE(setup_has(s.cd.screen(), c.expect)) << s.cd.screen();
  }
  // M2 given 0.0002 degrees per hour too fast.
  DbSetup s;
  AdcircDb db;
  db.x = {0.0, 10.0, 0.0};
  db.y = {0.0, 0.0, 10.0};
  db.elems = {{1, 2, 3}};
  db.names = {"K1", "M2"};
  // K1 matches the table, so only M2 should be named in the error.
  db.speeds = {testing::table_speed("K1"), 28.9843};
  db.wse = db.u = db.v = [](int, double, double, double& c, double& sn) { c = sn = 0.1; };
  // The files take the lower-case base name, while the request uses the upper-case database name.
  db.write(s.t, "mantatide");
  s.r.dbname = "MANTATIDE";
  s.points({{1.0, 1.0}});
  EXPECT_THROW(s.run(), FatalError);
  EXPECT_TRUE(setup_has(s.cd.screen(),
                        "ERROR: Invalid tidal constituent speed found in tidal database\n"
                        "  Tidal database: MANTATIDE\n  Name: M2\n"))
      << s.cd.screen();
}

TEST(TdbSetup, CellsWithoutDataTakeTheNearestCellsConstantsAndNoneIsFatal) {
  DbSetup s;
  GridDbFile g;
  g.field = linear;
  // Columns 20 to 22 lie at 114, 120 and 126 E in every row. The cell from 114 to 120 E, which
  // holds the point at 118 E, therefore has no defined corner.
  g.undefined = [](int i, int) { return i >= 20 && i <= 22; };  // land from 114 to 126 E
  s.t.write("M2.legi", g.text());
  s.r.dbname = "LEPROVOST";
  s.r.requested = {"M2"};
  // 112 E is 6 degrees from 118 E, against 18 for 100 E and 28 for 90 E.
  s.points({{100.0, 41.0}, {118.0, 41.0}, {112.0, 41.0}, {90.0, 41.0}});
  const TdbSetup out = s.run();
  // The cell at 118 E takes the constants of the one at 112 E, nearer than 100 E and 90 E.
  EXPECT_DOUBLE_EQ(out.c.wse_amp(2, 1), out.c.wse_amp(3, 1));
  EXPECT_DOUBLE_EQ(out.c.wse_phase(2, 1), out.c.wse_phase(3, 1));
  EXPECT_GT(out.c.wse_amp(2, 1), 0.0);
  // Only the point at 118 E lacks data, so the count is 1.
  EXPECT_TRUE(setup_has(s.cd.screen(), "WARNING: Boundary cells without tidal database data: 1"));

  DbSetup none;
  none.t.write("M2.legi", g.text());
  none.r.dbname = "LEPROVOST";
  none.r.requested = {"M2"};
  // Both points fall in cells whose corners are all land, so no cell has data to lend.
  none.points({{118.0, 41.0}, {120.0, 41.5}});
  EXPECT_THROW(none.run(), FatalError);
  EXPECT_TRUE(setup_has(none.cd.screen(),
                        "ERROR: No boundary cell lies where the tidal database has data\n"
                        "  Tidal database: LEPROVOST"));

  // A mesh nowhere near the string gives nothing to interpolate from.
  DbSetup far;
  AdcircDb db;
  db.x = {0.0, 10.0, 0.0};
  db.y = {0.0, 0.0, 10.0};
  db.elems = {{1, 2, 3}};
  db.names = {"M2"};
  db.speeds = {testing::table_speed("M2")};
  db.wse = db.u = db.v = [](int, double, double, double& c, double& sn) { c = sn = 0.1; };
  db.write(far.t);
  far.r.dbname = "ORCATD";
  // Both points lie far outside the triangle, so no element contains them.
  far.points({{500.0, 500.0}, {501.0, 500.0}});
  EXPECT_THROW(far.run(), FatalError);
  EXPECT_TRUE(
      setup_has(far.cd.screen(), "ERROR: No boundary cell lies where the tidal database has data"));
  EXPECT_FALSE(setup_has(far.cd.screen(), "nearest database node"));
}

// A boundary holds its constants beyond its cells: where the database has none there (land at
// 118 E) but has at the cell's own centre (112 E), the point takes the cell's, with no warning;
// a point with data of its own keeps it.
TEST(TdbSetup, PointsWithoutDataTakeTheirCellsConstants) {
  GridDbFile g;
  g.field = linear;
  g.undefined = [](int i, int) { return i >= 20 && i <= 22; };  // land from 114 to 126 E
  // The inner points are set first and copied out. The held points then replace x and y, and both
  // sets go to the eight-argument form of bound_tdb_setup.
  auto run = [&](const std::vector<std::pair<double, double>>& held,
                 const std::vector<std::pair<double, double>>& inner, std::string& screen) {
    DbSetup s;
    s.t.write("M2.legi", g.text());
    s.r.dbname = "LEPROVOST";
    s.r.requested = {"M2"};
    s.points(inner);
    const Array1<double> xin = s.x, yin = s.y;
    s.points(held);
    const TdbSetup out = bound_tdb_setup(s.cd.d, s.r, s.x, s.y, s.dbproj, s.width, xin, yin);
    screen = s.cd.screen();
    return out;
  };
  std::string screen, alone;
  // The point at 118 E has no data, but the first inner point lies at 112 E.
  const TdbSetup out = run({{118.0, 41.0}, {100.0, 41.0}}, {{112.0, 41.0}, {106.0, 41.0}}, screen);
  // The reference puts 112 E in place of 118 E and gives no inner points. Equal results show that
  // the held point took the constants from 112 E.
  const TdbSetup ref = run({{112.0, 41.0}, {100.0, 41.0}}, {}, alone);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(out.c.wse_amp(i, 1), ref.c.wse_amp(i, 1)) << i;
    EXPECT_DOUBLE_EQ(out.c.wse_phase(i, 1), ref.c.wse_phase(i, 1)) << i;
  }
  // A point filled from its cell raises no warning about missing data.
  EXPECT_FALSE(setup_has(screen, "without tidal database data")) << screen;
}

}  // namespace
}  // namespace kav
