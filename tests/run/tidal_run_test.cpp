// Runs forced by tidal boundaries: a channel driven by one constituent, and by a tidal database
// written here, for the water level and for the current. After the ramp the boundary values
// follow an independent sum of f A cos(w t + V - g) over the constituents.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "flow/flow_case.h"
#include "support/temp_dir.h"
#include "tides/tides.h"

namespace kav {
namespace {

// Degrees to radians (π/180); the tests keep angles and speeds in degrees and turn them into
// radians only inside the cosine.
constexpr double kDeg = 0.017453292519943295;
// 2011-03-01 00:00 is 31 + 28 days after the start of its year.
constexpr double kTimeRef = 24.0 * 59.0;

// Per-constituent names, speeds, species, nodal factors and equilibrium arguments for one year,
// filled by tide_const_table and indexed from 1 like the program's own arrays.
struct YearTable {
  Array1<std::string> names;
  Array1<double> speeds, factors, args;
  Array1<int> species;
  explicit YearTable(int year) { tide_const_table(year, names, speeds, species, factors, args); }
  int index(const std::string& n) const {
    for (int k = 1; k <= tide_ncons; ++k)
      if (names(k) == n) return k;
    // Zero means no constituent of that name; the arrays start at 1, so zero is never a valid
    // entry.
    return 0;
  }
};

// A 10 by 3 channel of 100 m cells, 5 m deep, its west end a boundary string.
std::string channel_cards(test::FlowCase& c, const std::string& grid_extra,
                          const std::string& boundary_block) {
  c.write("case.cart", test::cart_grid(10, 3, 100.0, 100.0, [](int, int) { return 5.0; }));
  // One cell string of three cells; with rows of ten cells, 1, 11 and 21 lie one row apart, so the
  // string runs down the west column.
  c.write("west.bid", "1\n3\n1 11 21\n");
  // The card order matters: the last test counts newlines to find the line of BOUNDARY_BEGIN. The
  // starting date here is the one kTimeRef is measured from.
  return "GRID_FILE case.cart\n" + grid_extra + test::basic_cards(60.0) +
         "STARTING_DATE_TIME 2011-03-01 00:00:00\nBOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n" +
         boundary_block + "BOUNDARY_END\n";
}

// Used as the grid's projection and inside the database block, so the database's coordinates and
// the grid's are in the same projection.
const char* kUtm =
    "HORIZONTAL_PROJECTION_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 18\n  UNITS METERS\n"
    "HORIZONTAL_PROJECTION_END\n";

// Two triangles far larger than the channel, and the constants of two constituents linear in
// the vector components.
struct Db {
  // Each field is linear in x and y, so linear interpolation inside a triangle gives back exactly
  // the formula's value at any point; that is what lets the tests compare at 1e-9 against the
  // formula at the cell.
  static void wse(int k, double x, double y, double& c, double& s) {
    c = 0.4 / k + 1e-5 * x - 2e-5 * y;
    s = 0.1 * k - 1e-5 * x + 3e-5 * y;
  }
  static void u(int k, double x, double y, double& c, double& s) {
    c = 0.3 + 1e-5 * x * k;
    s = -0.2 + 2e-5 * y;
  }
  static void v(int k, double x, double y, double& c, double& s) {
    c = 0.1 * k - 1e-5 * y;
    s = 0.15 + 1e-5 * x;
  }
  // Turns cosine and sine parts into amplitude and phase in degrees, folded into [0, 360); for
  // example c = 0, s = -1 gives amplitude 1 and phase -90 + 360 = 270. The 17-digit format keeps
  // the full double.
  static std::string pairs(void (*f)(int, double, double, double&, double&), double x, double y) {
    std::string t;
    for (int k = 1; k <= 2; ++k) {
      double c = 0, s = 0;
      f(k, x, y, c, s);
      double p = std::atan2(s, c) / kDeg;
      if (p < 0) p += 360.0;
      t += fmt::format(" {:.17g} {:.17g}", std::hypot(c, s), p);
    }
    return t + "\n";
  }
  static void write(test::FlowCase& c) {
    const double xs[] = {-5000.0, 5000.0, 5000.0, -5000.0};
    const double ys[] = {-5000.0, -5000.0, 5000.0, 5000.0};
    // Two elements over four nodes, each node 100 m deep; the two triangles share the diagonal
    // from node 1 to node 3 and cover a 10 km square.
    std::string grd = "database\n2 4\n";
    for (int i = 0; i < 4; ++i) grd += fmt::format("{} {} {} 100.0\n", i + 1, xs[i], ys[i]);
    grd += "1 3 1 2 3\n2 3 1 3 4\n";
    c.write("orcatd.grd", grd);
    std::string tdb = "2\n";
    // 206264.8 is 180 × 3600 / π, so the division turns a speed in degrees per hour into radians
    // per second. Constituent 1 is labelled M2 and 4 is K1.
    tdb += fmt::format("{:.17g} 1.0 0.0 M2\n", tide_constituent(1).speed / 206264.8);
    tdb += fmt::format("{:.17g} 1.0 0.0 K1\n", tide_constituent(4).speed / 206264.8);
    tdb += "4\n";
    for (int i = 0; i < 4; ++i)
      tdb += std::to_string(i + 1) + pairs(wse, xs[i], ys[i]) + pairs(u, xs[i], ys[i]) +
             pairs(v, xs[i], ys[i]);
    c.write("orcatd.tdb", tdb);
  }
  static std::string block(const test::FlowCase& c, bool velocity) {
    return std::string("  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL_DATABASE\n  END\n") +
           (velocity ? "  VEL_BEGIN\n    VEL_CONSTITUENTS TIDAL_DATABASE\n  END\n" : "") +
           "  TIDAL_DATABASE_BEGIN\n    NAME ORCATD\n    PATH " + c.t.dir() + "\n" + kUtm +
           "  TIDAL_DATABASE_END\n";
  }
  // f A cos(w t + V - g) summed over M2 and K1, for one field, at hours t after the start.
  static double sum(void (*f)(int, double, double, double&, double&), double x, double y,
                    double t) {
    // 2011 matches the starting date, so these nodal factors and arguments are the ones the run
    // should use.
    const YearTable tab(2011);
    double z = 0.0;
    for (int k = 1; k <= 2; ++k) {
      // k = 1 is M2 and k = 2 is K1, the order in which write lists them.
      const int j = tab.index(k == 1 ? "M2" : "K1");
      double c = 0, s = 0;
      f(k, x, y, c, s);
      // The phase g is atan2(s, c) in radians; t + kTimeRef is the hour counted from the start of
      // 2011, so at t = 0 the speed is applied over 1416 hours.
      z += tab.factors(j) * std::hypot(c, s) *
           std::cos(tab.speeds(j) * kDeg * (t + kTimeRef) + tab.args(j) * kDeg - std::atan2(s, c));
    }
    return z;
  }
};

TEST(TidalRun, ChannelForcedByOneConstituentFollowsItsNodalSum) {
  test::FlowCase c;
  c.setup(channel_cards(c, "",
                        "  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL\n  END\n"
                        "  TIDAL_CONSTITUENTS_BEGIN\n    CONSTITUENT M2 0.3 40.0\n"
                        "  TIDAL_CONSTITUENTS_END\n"));
  // Starts from still water at level zero everywhere.
  c.set_level([](double, double) { return 0.0; });
  const YearTable tab(2011);
  const int m2 = tab.index("M2");
  ASSERT_EQ(c.m.bound.tid_str.size(), 1u);
  const TidStr& r = c.m.bound.tid_str[0];
  for (int n = 0; n < 3; ++n) {
    c.step();
    const double t = c.m.clock.timehrs;
    const double want =
        0.3 * tab.factors(m2) *
        std::cos(tab.speeds(m2) * kDeg * (t + kTimeRef) + tab.args(m2) * kDeg - 40.0 * kDeg);
    for (int j = 1; j <= r.nbcells; ++j) EXPECT_NEAR(r.wsecell(j), want, 1e-9) << t;
  }
  // The one-constituent boundary must be supported, not rejected with a notice.
  EXPECT_EQ(c.screen().find("not available in this version"), std::string::npos);
}

TEST(TidalRun, TidalDatabaseLevelBoundaryFollowsTheIndependentSum) {
  test::FlowCase c;
  Db::write(c);
  c.setup(channel_cards(c, kUtm, Db::block(c, false)));
  c.set_level([](double, double) { return 0.0; });
  ASSERT_EQ(c.m.bound.tdbh_str.size(), 1u);
  const TdbhStr& r = c.m.bound.tdbh_str[0];
  for (int n = 0; n < 3; ++n) {
    c.step();
    const double t = c.m.clock.timehrs;
    // The database's level where the string holds it: at the dummy cell beyond the face.
    for (int j = 1; j <= r.nbcells; ++j) {
      const int gh = c.m.grid.cell2cell(r.faces(j), r.cells(j));
      EXPECT_NEAR(r.wsecell(j), Db::sum(Db::wse, c.m.grid.xglobal(gh), c.m.grid.yglobal(gh), t),
                  1e-9);
    }
  }
}

TEST(TidalRun, TidalDatabaseCurrentBoundaryTurnsTheCurrentIntoTheGridsAxes) {
  test::FlowCase c;
  Db::write(c);
  // A turned grid, so the current's east and north components differ from the grid's u and v.
  c.setup(channel_cards(c, std::string(kUtm) + "GRID_ANGLE 30\n", Db::block(c, true)));
  c.set_level([](double, double) { return 0.0; });
  ASSERT_EQ(c.m.bound.tdbhv_str.size(), 1u);
  const TdbhvStr& r = c.m.bound.tdbhv_str[0];
  // The grid's x axis in the map, measured from two cells of a row.
  const GridGeometry& g = c.m.grid;
  // Cells 1 and 2 are neighbours along a row, so their difference is the grid's x direction in map
  // coordinates.
  double ex = g.xglobal(2) - g.xglobal(1), ey = g.yglobal(2) - g.yglobal(1);
  const double len = std::hypot(ex, ey);
  ex /= len;
  ey /= len;
  ASSERT_GT(std::abs(ey), 0.1);  // the grid is turned
  for (int n = 0; n < 3; ++n) {
    c.step();
    const double t = c.m.clock.timehrs;
    for (int j = 1; j <= r.nbcells; ++j) {
      const int gh = g.cell2cell(r.faces(j), r.cells(j));  // where the string holds its values
      const double x = g.xglobal(gh), y = g.yglobal(gh);
      const double ue = Db::sum(Db::u, x, y, t), vn = Db::sum(Db::v, x, y, t);
      EXPECT_NEAR(r.wsecell(j), Db::sum(Db::wse, x, y, t), 1e-9);
      // Projects east/north onto the grid's axes: with ex = cos 30°, ey = sin 30°, ue = 1 and vn =
      // 0, u = 0.866 and v = -0.5.
      EXPECT_NEAR(r.ucell(j), ue * ex + vn * ey, 1e-9) << t;
      EXPECT_NEAR(r.vcell(j), -ue * ey + vn * ex, 1e-9) << t;
    }
  }
}

TEST(TidalRun, FaultsOfADatabaseStopTheProgramWithStatusOne) {
  struct Case {
    std::string name, tdb, expect;
  };
  // The header claims 39 constituents, more than the program accepts; the node count of 0 after
  // them ends the file.
  std::string many = "39\n";
  for (int k = 1; k <= 39; ++k) many += "1.0e-4 1.0 0.0 C" + std::to_string(k) + "\n";
  for (const Case& k : {Case{"39 constituents", many + "0\n", "Maximum number of constituents"},
                        Case{"no constituent file", "", "Could not find Tidal Database File: "}}) {
    SCOPED_TRACE(k.name);
    test::FlowCase c;
    Db::write(c);
    if (k.tdb.empty()) {
      // An empty text stands for a missing file: the grid file stays and the constituent file is
      // removed.
      std::remove(c.file("orcatd.tdb").c_str());
    } else {
      c.write("orcatd.tdb", k.tdb);
    }
    c.write("case.kvcards", channel_cards(c, kUtm, Db::block(c, false)) +
                                "SIMULATION_DURATION 0.1 hrs\n"
                                "END_PARAMETERS\n");
    // The faults end the program, so it runs as its own process, with no console input, and its
    // screen goes to a file.
    const std::string cmd = std::string(KAV2D_PATH) + " " + c.file("case.kvcards") +
                            " < /dev/null > " + c.file("screen.txt") + " 2>&1";
    const int rc = std::system(cmd.c_str());
    // The program must end by exiting, not by a signal, before its status can be read.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_NE(testing::read_file(c.file("screen.txt")).find(k.expect), std::string::npos)
        << testing::read_file(c.file("screen.txt"));
  }
}

TEST(TidalRun, TidalBlockWithoutConstituentsStopsNamingTheBlockAndItsLine) {
  test::FlowCase c;
  c.write("case.kvcards", channel_cards(c, "", "  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL\n  END\n") +
                              "SIMULATION_DURATION 0.1 hrs\nEND_PARAMETERS\n");
  const std::string cmd = std::string(KAV2D_PATH) + " " + c.file("case.kvcards") +
                          " < /dev/null > " + c.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  const std::string screen = testing::read_file(c.file("screen.txt"));
  // The BOUNDARY_BEGIN card stands after the grid card and the basic cards.
  const std::string cards = testing::read_file(c.file("case.kvcards"));
  const std::size_t at = cards.find("BOUNDARY_BEGIN");
  ASSERT_NE(at, std::string::npos);
  // The line number is one more than the newlines before the card; a card at the start of the
  // third line has two before it, giving 3.
  const long line = 1 + std::count(cards.begin(), cards.begin() + static_cast<long>(at), '\n');
  EXPECT_NE(screen.find("Missing tidal constituents"), std::string::npos) << screen;
  EXPECT_NE(screen.find("BOUNDARY_BEGIN"), std::string::npos) << screen;
  EXPECT_NE(screen.find("line " + std::to_string(line) + " of"), std::string::npos) << screen;
}

}  // namespace
}  // namespace kav
