// Structures in runs of the program's own set-up: a culvert and a weir between two held water
// levels, two closed basins joined by a culvert, flap and ebb gates, and the head lost through
// a rubble mound.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "salinity/sal_support.h"

namespace kav::test {
namespace {

constexpr double kDx = 10.0;

// A Cartesian grid of nx by ny cells of 10 m and 3 m depth; the cells of column `wall` (if any)
// inactive.
std::string grid_text(int nx, int ny, int wall) {
  return cart_grid(
      nx, ny, kDx, kDx, [](int, int) { return 3.0; }, [&](int i, int) { return i != wall; });
}

std::string wse_block(const std::string& name, double level) {
  return fmt::format(
      "BOUNDARY_BEGIN\n  CELLSTRING bounds.h5 {}\n  WSE_BEGIN\n    WSE_CONSTANT {}\n  WSE_END\n"
      "BOUNDARY_END\n",
      name, level);
}

// The run's cards for a grid of nx by 3 cells; with levels, the west and east columns hold them.
void setup(FlowCase& c, int nx, int wall, const std::string& cards, bool levels, double west = 0.5,
           double east = 0.0) {
  c.write("case.cart", grid_text(nx, 3, wall));
  std::string b;
  if (levels) {
    write_bid(c.file("bounds.h5"),
              {{"West", column_ids(nx, 3, 1), {}, {}}, {"East", column_ids(nx, 3, nx), {}, {}}});
    b = wse_block("West", west) + wse_block("East", east);
  }
  c.setup("GRID_FILE case.cart\n" + basic_cards(5.0) + "MANNINGS_N_CONSTANT 0.02\n" + b + cards);
}

int cell(const FlowCase& c, int nx, int i, int j) {
  return c.m.grid.idfull2active((j - 1) * nx + i);
}

double level(const FlowCase& c, int i) {
  return c.m.flow.p(i) / c.m.hydro.grav;
}

// The flux into the active cells through the faces of the string cells west of x.
double inflow_west_of(const FlowCase& c, double x) {
  double q = 0.0;
  for (const CellFace& cf : c.m.links.string_faces)
    if (c.m.grid.x(cf.cell) < x) q -= c.m.flow.flux(cf.face, cf.cell);
  return q;
}

// The last line of a discharge log: time and discharge.
std::vector<double> last_log_line(const std::string& file) {
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  std::istringstream s(last);
  std::vector<double> v;
  double x = 0.0;
  while (s >> x) v.push_back(x);
  return v;
}

std::vector<double> log_column(const std::string& file, int col) {
  std::ifstream in(file);
  std::vector<double> v;
  double t = 0.0, q = 0.0;
  while (in >> t >> q) v.push_back(col == 0 ? t : q);
  return v;
}

// A culvert card joining (3, 2) and (5, 2) of a 7 by 3 grid (ids 10 and 12).
const char* kCulvert =
    "CULVERT 1 10 12 2 {} 1.0 1.0 -3.0 -3.0 10.0 0.5 0.5 0.5 0.5 0.04 0.02 180 0\n";

TEST(StructRuns, ACulvertBetweenTwoHeldLevelsPassesItsFormula) {
  FlowCase c;
  setup(c, 7, 4, fmt::format(fmt::runtime(kCulvert), 0), true);
  c.set_level([](double x, double) { return x < 35.0 ? 0.5 : 0.0; });
  for (int n = 0; n < 300; ++n) c.step();
  const int b = cell(c, 7, 3, 2), s = cell(c, 7, 5, 2);
  const CulvertGeom cg{2, 0.5, 1.0, 1.0, 10.0, 0.04, 0.02};
  const double q =
      struct_culvert_q(cg, level(c, b), level(c, s), -3.0, -3.0, 0.5, 0.5, c.m.hydro.grav).q;
  ASSERT_GT(q, 0.5);
  EXPECT_NEAR(c.m.structs.cv.q(1), q, 1e-3 * q);
  // The report line of the last step.
  const std::string line = "   Culvert    1 Flow" + fort_f(c.m.structs.cv.q(1), 12, 5) + " m^3/s";
  EXPECT_NE(c.screen().rfind(line), std::string::npos);
  // Steady: what enters at the west boundary leaves through the culvert.
  EXPECT_NEAR(inflow_west_of(c, 35.0), q, 2e-3 * q);
}

TEST(StructRuns, AWeirBetweenTwoHeldLevelsPassesItsFormula) {
  FlowCase c;
  const std::string log = c.file("weir.log");
  setenv("FORT108", log.c_str(), 1);
  // A METH-1 weir over column 4 (ids 4, 11, 18), crest at -1.0, flowing east.
  setup(c, 7, 0, "WEIR 1 3 4 11 18 1 1 1 2 1 0.544 0.544 -1.0 1\n", true);
  c.set_level([](double x, double) { return x < 35.0 ? 0.5 : 0.0; });
  for (int n = 0; n < 300; ++n) c.step();
  unsetenv("FORT108");
  const Structures& st = c.m.structs;
  const GridGeometry& g = c.m.grid;
  double q = 0.0;
  for (int k = 1; k <= 3; ++k) {
    const int wc = st.wr.cells(k);
    const int west = cell(c, 7, 3, k), east = cell(c, 7, 5, k);
    EXPECT_EQ(g.zb(wc), -1.0);
    q +=
        kDx * struct_weir_q(level(c, west), level(c, east), g.zb(wc), 0.544, 1.0, c.m.hydro.grav).q;
  }
  ASSERT_GT(q, 1.0);
  const std::vector<double> last = last_log_line(log);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_NEAR(last[0], c.m.clock.time_sec / 3600.0, 1e-9);
  EXPECT_NEAR(last[1], q, 1e-9 * q);
  EXPECT_EQ(log_column(log, 1).size(), 300u);  // one line per step
  EXPECT_NEAR(inflow_west_of(c, 35.0), q, 2e-3 * q);
}

TEST(StructRuns, AHeadLossWeirLogsTheFlowThroughItsCells) {
  FlowCase c;
  const std::string log = c.file("weir2.log");
  setenv("FORT208", log.c_str(), 1);
  // A METH-2 weir over column 4: its cells carry the flow, slowed by their roughness.
  setup(c, 7, 0, "WEIR 1 3 4 11 18 1 1 1 2 1 0.05 0.05 -1.0 2\n", true);
  c.set_level([](double x, double) { return x < 35.0 ? 0.5 : 0.0; });
  for (int n = 0; n < 300; ++n) c.step();
  unsetenv("FORT208");
  const std::vector<double> q = log_column(log, 1);
  ASSERT_EQ(q.size(), 300u);
  ASSERT_GT(q.back(), 1.0);
  // Steady: what the west boundary lets in passes the weir's cells.
  EXPECT_NEAR(q.back(), inflow_west_of(c, 35.0), 2e-3 * q.back());
}

TEST(StructRuns, TwoBasinsJoinedByACulvertKeepTheirWaterAndSettleToOneLevel) {
  FlowCase c;
  setup(c, 7, 4, fmt::format(fmt::runtime(kCulvert), 0), false);
  c.set_level([](double x, double) { return x < 35.0 ? 0.5 : 0.0; });
  const double v0 = c.volume();
  const int b = cell(c, 7, 3, 2), s = cell(c, 7, 5, 2);
  double gap = 0.5;
  for (int n = 0; n < 400; ++n) {
    c.step();
    const double now = level(c, b) - level(c, s);
    EXPECT_LE(now, gap + 1e-3) << n;  // falls, give or take the slosh within a basin
    gap = now;
  }
  EXPECT_NEAR(c.volume(), v0, 1e-4 * v0);
  EXPECT_NEAR(level(c, b), 0.25, 5e-3);
  EXPECT_NEAR(level(c, s), 0.25, 5e-3);
}

TEST(StructRuns, AFlapGateStopsTheSeaFromFillingTheBay) {
  FlowCase c;
  setup(c, 7, 4, fmt::format(fmt::runtime(kCulvert), 1), false);
  c.set_level([](double x, double) { return x < 35.0 ? 0.0 : 0.5; });  // the sea stands higher
  const int b = cell(c, 7, 3, 2);
  for (int n = 0; n < 50; ++n) c.step();
  EXPECT_EQ(c.m.structs.cv.q(1), 0.0);
  EXPECT_NEAR(level(c, b), 0.0, 1e-6);
}

TEST(StructRuns, AnEbbGateClosesWhenTheHeadReverses) {
  for (const double west : {0.5, -0.5}) {
    SCOPED_TRACE(west);
    FlowCase c;
    const std::string log = c.file("gate.log");
    setenv("FORT107", log.c_str(), 1);
    // A METH-1 gate over column 4, passing flow east, open on the ebb only.
    setup(c, 7, 0,
          "TIDE_GATE 1 3 4 11 18 1 1 1 2 0.6 0.6 1.0 -3.0 1\n"
          "TIDE_GATE_OPERATION_SCHEDULE 3 0\n",
          false);
    c.set_level([&](double x, double) { return x < 35.0 ? west : 0.0; });
    for (int n = 0; n < 200; ++n) c.step();
    unsetenv("FORT107");
    const std::vector<double> q = log_column(log, 1);
    ASSERT_EQ(q.size(), 200u);
    double most = 0.0;
    for (double v : q) {
      EXPECT_GE(v, 0.0);  // never back against the gate's direction
      most = std::max(most, v);
    }
    if (west > 0.0) {
      EXPECT_GT(most, 1.0);
      EXPECT_EQ(q.back(), 0.0);  // closed once the levels met
    } else {
      EXPECT_EQ(most, 0.0);
    }
  }
}

TEST(StructRuns, SteadyFlowThroughARubbleMoundLosesTheForchheimerHead) {
  FlowCase c;
  constexpr int nx = 20;
  write_bid(c.file("bounds.h5"),
            {{"West", column_ids(nx, 2, 1), {}, {}}, {"East", column_ids(nx, 2, nx), {}, {}}});
  c.write("case.cart", cart_grid(nx, 2, kDx, kDx, [](int, int) { return 3.0; }));
  // A channel two cells wide; mound columns 8 to 13 of rock 0.5 m, porosity 0.4, method 1.
  c.setup("GRID_FILE case.cart\n" + basic_cards(5.0) + "MANNINGS_N_CONSTANT 0.01\n" +
          "BOUNDARY_BEGIN\n  CELLSTRING bounds.h5 West\n  FLUX_BEGIN\n    FLUX_CONSTANT 6.0 "
          "m^3/s\n  FLUX_END\nBOUNDARY_END\n" +
          wse_block("East", 0.0) +
          "RUBBLE_MOUND 1 12 8 9 10 11 12 13 28 29 30 31 32 33 0.5 0.4 1\n");
  c.set_level([](double, double) { return 0.0; });
  for (int n = 0; n < 600; ++n) c.step();
  const FlowState& f = c.m.flow;
  const Structures& s = c.m.structs;
  const int c9 = c.m.grid.idfull2active(9), c12 = c.m.grid.idfull2active(12);
  const double drop = level(c, c9) - level(c, c12);
  // Over the 30 m between the centres of cells 9 and 12, all inside the mound: the Forchheimer
  // gradient a u + b u^2 of each cell's own speed, and the bed friction's n^2 u^2 / h^(4/3).
  double expect = 0.0;
  for (int id = 9; id <= 12; ++id) {
    const int i = c.m.grid.idfull2active(id);
    const double u = f.u(i), h = f.h(i);
    const double slope =
        s.rm.fa(1) * u + s.rm.fb(1) * u * u + 0.01 * 0.01 * u * u / std::pow(h, 4.0 / 3.0);
    expect += (id == 9 || id == 12 ? 0.5 : 1.0) * slope * kDx;
  }
  ASSERT_GT(f.u(c9), 0.05);
  EXPECT_NEAR(drop, expect, 0.02 * expect);
}

// Sediment over a weir: water held 0.5 m higher in the west runs through a METH-2 weir, whose
// wet cells carry the flow, over a sand bed. The bed under the weir never moves while the sand
// around it does, and the suspended load reaches the cells past the weir. A tide gate's bottom
// becomes hard bottom.
TEST(StructRuns, SedimentPassesAWeirWhoseBedStaysAndAGateBottomIsHardBottom) {
  const std::string sand =
      "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\nTOTAL_LOAD_CORR_FACTOR_CONSTANT 1.0\n"
      "ADAPTATION_METHOD_TOTAL CONSTANT_LENGTH\nADAPTATION_LENGTH_TOTAL 20.0 m\n";
  {
    FlowCase c;
    setenv("FORT108", c.file("weir.log").c_str(), 1);
    setup(c, 7, 0, "WEIR 1 3 4 11 18 1 1 1 2 1 0.05 0.05 -1.0 2\n" + sand, true);
    c.set_level([](double x, double) { return x < 35.0 ? 0.5 : 0.0; });
    const Array1<double> zb0 = c.m.grid.zb;
    for (int n = 0; n < 100; ++n) c.step();
    unsetenv("FORT108");
    const FlowModel& m = c.m;
    double moved = 0.0, past = 0.0;
    for (int k = 1; k <= 3; ++k) {
      const int wc = m.structs.wr.cells(k);
      EXPECT_EQ(m.grid.zb(wc), zb0(wc)) << "weir cell " << wc;
      EXPECT_EQ(m.sed_state.dzb(wc), 0.0) << "weir cell " << wc;
      for (int i : {2, 3, 5, 6})
        moved = std::max(moved, std::abs(m.grid.zb(cell(c, 7, i, k)) - zb0(cell(c, 7, i, k))));
      past = std::max(past, m.sed_state.ct(cell(c, 7, 5, k)));
    }
    EXPECT_GT(moved, 0.0);
    EXPECT_GT(past, 0.0);
  }
  {
    FlowCase c;
    setenv("FORT107", c.file("gate.log").c_str(), 1);
    // A METH-1 gate over column 4 with its bottom at -2.5 m, above the bed at -3 m.
    setup(c, 7, 0,
          "TIDE_GATE 1 3 4 11 18 1 1 1 2 0.6 0.6 1.0 -2.5 1\n"
          "TIDE_GATE_OPERATION_SCHEDULE 3 0\n" +
              sand,
          false);
    unsetenv("FORT107");
    const FlowModel& m = c.m;
    for (int k = 1; k <= 3; ++k) {
      const int gc = m.structs.tg.cells(k);
      EXPECT_EQ(m.sed_state.hardbottom(gc), std::max(-2.5, m.grid.zb(gc))) << "gate cell " << gc;
      EXPECT_EQ(m.sed_state.hardbottom(cell(c, 7, 2, k)), -999.0);
    }
  }
}

}  // namespace
}  // namespace kav::test
