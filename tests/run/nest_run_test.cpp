// Runs nested in a parent run of this program: the parent, a channel driven by a tide at its west
// end, writes its results; a child over the eastern part of the channel, of the same cells,
// takes its west boundary's levels and currents from them and follows the parent's levels.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "flow/flow_case.h"
#include "input/input.h"
#include "support/parent_runs.h"
#include "support/temp_dir.h"
#include "tides/nest.h"

namespace kav {
namespace {

constexpr int kNi = 12, kNj = 3;  // parent cells of 100 m
constexpr int kChildI0 = 4;       // the child starts after this many parent columns
constexpr int kChildNi = kNi - kChildI0;
constexpr double kRange = 0.6;  // m, twice the amplitude

// The parent run: an h5 grid, a tide of 0.3 m at its west end, levels and currents every
// quarter hour for four hours. The tide's phase (degrees) of 0 starts it at high water, so that
// the four hours ebb; 180 makes them flood.
void run_parent(const testing::TempDir& t, int phase = 0) {
  std::vector<double> ci, cj;
  for (int i = 1; i <= kNi; ++i) ci.push_back(100.0 * i);
  for (int j = 1; j <= kNj; ++j) cj.push_back(100.0 * j);
  test::write_parent_grid(t.file("parent_grid.h5"), ci, cj, {}, true,
                          std::vector<double>(kNi * kNj, 5.0));
  t.write("west.bid", fmt::format("1\n3\n1 {} {}\n", kNi + 1, 2 * kNi + 1));
  std::string times;
  for (int k = 0; k <= 16; ++k) times += fmt::format(" {}", 0.25 * k);
  t.write("parent.kvcards",
          "KAV_VERSION 4.1\nGRID_FILE parent_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
          "BATHYMETRY_DATASET parent_grid.h5 Grid/Depth\nHYDRO_TIMESTEP 60 "
          "sec\nSIMULATION_DURATION 4.0 hrs\n"
          "RAMP_DURATION 0 days\nSTARTING_DATE_TIME 2014-03-16 00:00:00\n"
          "TURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0.0\n"
          "TIME_SERIES_1 17" +
              times +
              "\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
              "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n    WSE_CONSTITUENTS "
              "TIDAL\n  END\n  TIDAL_CONSTITUENTS_BEGIN\n    CONSTITUENT M2 0.3 " +
              std::to_string(phase) + "\n  TIDAL_CONSTITUENTS_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file("parent.kvcards") +
                          " < /dev/null > " + t.file("parent_screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0)
      << testing::read_file(t.file("parent_screen.txt"));
}

// A cell string file of the given cells.
std::string string_file(const std::vector<int>& cells) {
  std::string s = fmt::format("1\n{}\n", cells.size());
  for (int c : cells) s += fmt::format(" {}", c);
  return s + "\n";
}

// The child's cards: its grid placed over parent columns kChildI0 + 1 to kNi and a nested level
// and velocity boundary on its west column (or on the cells given, with the placement given).
std::string child_cards(const testing::TempDir& t, const std::string& grid_cards,
                        const std::vector<int>& cells = {1, kChildNi + 1, 2 * kChildNi + 1},
                        const std::string& place = fmt::format("GRID_ORIGIN_X {}\n",
                                                               100.0 * kChildI0)) {
  t.write("child_west.bid", string_file(cells));
  return grid_cards + place +
         test::basic_cards(60.0, "STARTING_DATE_TIME 2014-03-16 00:00:00\n") +
         "BOUNDARY_BEGIN\n  CELLSTRING " + t.file("child_west.bid") +
         " 1\n  WSE_BEGIN\n    WSE_NEST\n  END\n  VEL_BEGIN\n    VEL_NEST\n  END\n"
         "  PARENT_BEGIN\n    CONTROL_FILE " +
         t.file("parent.kvcards") + "\n    GRID_FILE " + t.file("parent_grid.h5") +
         "\n  PARENT_END\nBOUNDARY_END\n";
}

// Steps the child to 3 hours and compares every interior cell with the parent's stored level at
// every quarter hour from the first hour on.
void compare(test::FlowCase& c, const testing::TempDir& t) {
  c.set_level([](double, double) { return 0.0; });
  const std::string sol = t.file("parent_wse.h5");
  int checked = 0;
  for (int n = 1; n <= 180; ++n) {
    c.step();
    if (n % 15 != 0 || n < 60) continue;
    double time = 0.0;
    Array1<double> parent;
    ASSERT_GE(
        nest_read_times_wse(sol, "Simulation/Water_Elevation", kNi * kNj, n / 15 + 1, time, parent),
        0);
    ASSERT_NEAR(time, c.m.clock.timehrs, 1e-9);
    for (int j = 1; j <= kNj; ++j) {
      for (int i = 2; i <= kChildNi; ++i) {
        const int child = (j - 1) * kChildNi + i;
        const int cell = c.m.grid.idfull2active(child);
        const double want = parent((j - 1) * kNi + kChildI0 + i);
        EXPECT_NEAR(c.m.flow.eta(cell), want, 0.02 * kRange) << c.m.clock.timehrs << " " << i;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// The parent's stored currents of record k, per parent cell (numbered row by row).
struct ParentCurrents {
  double time = 0.0;
  Array1<double> u, v;
};
ParentCurrents parent_currents(const testing::TempDir& t, int k) {
  ParentCurrents p;
  EXPECT_GE(nest_read_times_vel(t.file("parent_vel.h5"), "Simulation/Current_Velocity", k,
                                kNi * kNj, p.time, p.u, p.v),
            0);
  return p;
}
int parent_cell(int i, int j) {
  return (j - 1) * kNi + i;
}

TEST(NestRun, CartesianChildFollowsTheParentsLevels) {
  testing::TempDir t;
  run_parent(t);
  test::FlowCase c;
  c.write("child.cart", test::cart_grid(kChildNi, kNj, 100.0, 100.0, [](int, int) { return 5.0; }));
  // An angle card of 0 is read as a whole turn: the child lies in the parent's axes, and the
  // parent's currents reach its boundary as they were stored, to the bit: those of parent column
  // 4, under the dummy cells beyond the child's west face, where the boundary holds them.
  c.setup(child_cards(t, "GRID_FILE " + c.file("child.cart") + "\nGRID_ANGLE 0\n"));
  ASSERT_EQ(c.m.bound.nhv_str.size(), 1u);
  EXPECT_EQ(c.m.bound.nest_parent[0].vel_rot_angle, 0.0);
  compare(c, t);
  const NhvStr& r = c.m.bound.nhv_str[0];
  const ParentCurrents p = parent_currents(t, 13);  // 3 h, the child's time
  ASSERT_NEAR(p.time, c.m.clock.timehrs, 1e-9);
  for (int j = 1; j <= kNj; ++j) {
    EXPECT_EQ(r.ucell(j), p.u(parent_cell(kChildI0, j))) << j;
    EXPECT_EQ(r.vcell(j), p.v(parent_cell(kChildI0, j))) << j;
  }
}

// A child of 50 m cells: the dummy cells beyond the first and last cells of its nested string,
// where the string holds the parent's values, lie between the parent's walls and its first row
// of centres, where no rectangle or triangle of parent centres holds them. They take the nearest
// parent cell's current, as every other cell of the string takes the parent's, and the child's
// currents follow the parent's up to its walls.
TEST(NestRun, FinerChildTakesTheParentsCurrentsUpToItsWalls) {
  testing::TempDir t;
  run_parent(t, 90);  // a flood: the nested side lets the water in
  test::FlowCase c;
  constexpr int ni = 2 * kChildNi, nj = 2 * kNj;
  c.write("child.cart", test::cart_grid(ni, nj, 50.0, 50.0, [](int, int) { return 5.0; }));
  std::vector<int> west;
  for (int j = 1; j <= nj; ++j) west.push_back((j - 1) * ni + 1);
  c.setup(child_cards(t, "GRID_FILE " + c.file("child.cart") + "\n", west));
  c.set_level([](double, double) { return 0.0; });
  const NhvStr& r = c.m.bound.nhv_str[0];
  double worst_corner = 0.0, worst_u = 0.0, worst_v = 0.0, umax = 0.0;
  for (int n = 1; n <= 180; ++n) {
    c.step();
    if (n % 15 != 0 || n < 60) continue;
    const ParentCurrents p = parent_currents(t, n / 15 + 1);
    ASSERT_NEAR(p.time, c.m.clock.timehrs, 1e-9);
    // The corner cells' dummy cells (x = 375 m, 25 m from a wall): parent column 4 of the first
    // and last row.
    for (const auto& [j, row] : {std::pair{1, 1}, std::pair{nj, kNj}}) {
      const double want = p.u(parent_cell(kChildI0, row));
      worst_corner = std::max(worst_corner, std::abs(r.ucell(j) - want));
      umax = std::max(umax, std::abs(want));
    }
    // Every child cell between the parent's first and last column centres: the parent's
    // current, linear along the channel between the centres of its row.
    for (int j = 1; j <= nj; ++j) {
      const int row = (j + 1) / 2;
      for (int i = 1; i <= ni; ++i) {
        const double x = 100.0 * kChildI0 + 50.0 * i - 25.0;
        if (x < 450.0 || x > 1150.0) continue;
        const int a = static_cast<int>((x + 50.0) / 100.0);
        const double f = (x - (100.0 * a - 50.0)) / 100.0;
        const double ua = p.u(parent_cell(a, row)), ub = p.u(parent_cell(std::min(a + 1, kNi), row));
        const int cell = c.m.grid.idfull2active((j - 1) * ni + i);
        worst_u = std::max(worst_u, std::abs(c.m.flow.u(cell) - ((1.0 - f) * ua + f * ub)));
        worst_v = std::max(worst_v, std::abs(c.m.flow.v(cell)));
      }
    }
  }
  ASSERT_GT(umax, 1e-3);
  EXPECT_LT(worst_corner, 1e-6 * umax) << "the corner cells' nested current";
  EXPECT_LT(worst_u, 0.1 * umax) << "largest current " << umax;
  EXPECT_LT(worst_v, 0.05 * umax) << "largest current " << umax;
}

// A child turned half a turn over the same cells, its nested string on its own east side (over
// parent column 5, its dummy cells over column 4): the parent's currents are turned into its
// axes, and its levels and currents follow the parent's.
TEST(NestRun, TurnedChildTakesTheParentsCurrentsTurned) {
  testing::TempDir t;
  run_parent(t);
  test::FlowCase c;
  c.write("child.cart", test::cart_grid(kChildNi, kNj, 100.0, 100.0, [](int, int) { return 5.0; }));
  c.setup(child_cards(t, "GRID_FILE " + c.file("child.cart") + "\n",
                      {kChildNi, 2 * kChildNi, 3 * kChildNi},
                      fmt::format("GRID_ORIGIN_X {}\nGRID_ORIGIN_Y {}\nGRID_ANGLE 180\n",
                                  100.0 * kNi, 100.0 * kNj)));
  c.set_level([](double, double) { return 0.0; });
  const NhvStr& r = c.m.bound.nhv_str[0];
  // Child cell (i, j) lies on parent cell (kNi + 1 - i, kNj + 1 - j).
  auto under = [](int i, int j) { return parent_cell(kNi + 1 - i, kNj + 1 - j); };
  const int first = c.m.grid.idfull2active(1);
  ASSERT_NEAR(c.m.grid.xglobal(first), 100.0 * kNi - 50.0, 1e-9);
  double worst_bnd = 0.0, worst_u = 0.0, worst_eta = 0.0, umax = 0.0;
  for (int n = 1; n <= 180; ++n) {
    c.step();
    if (n % 15 != 0 || n < 60) continue;
    const ParentCurrents p = parent_currents(t, n / 15 + 1);
    double time = 0.0;
    Array1<double> eta;
    ASSERT_GE(nest_read_times_wse(t.file("parent_wse.h5"), "Simulation/Water_Elevation", kNi * kNj,
                                  n / 15 + 1, time, eta),
              0);
    for (int j = 1; j <= kNj; ++j) {
      const int pc = under(kChildNi + 1, j);  // under the dummy cell
      worst_bnd = std::max({worst_bnd, std::abs(r.ucell(j) + p.u(pc)),
                            std::abs(r.vcell(j) + p.v(pc))});
      umax = std::max(umax, std::abs(p.u(pc)));
      for (int i = 1; i < kChildNi; ++i) {
        const int cell = c.m.grid.idfull2active((j - 1) * kChildNi + i);
        worst_u = std::max(worst_u, std::abs(c.m.flow.u(cell) + p.u(under(i, j))));
        worst_eta = std::max(worst_eta, std::abs(c.m.flow.eta(cell) - eta(under(i, j))));
      }
    }
  }
  ASSERT_GT(umax, 1e-3);
  EXPECT_LT(worst_bnd, 1e-9) << "the nested currents, against the parent's turned";
  EXPECT_LT(worst_u, 0.1 * umax) << "largest current " << umax;
  EXPECT_LT(worst_eta, 0.02 * kRange);
}

TEST(NestRun, TelescopingChildFollowsTheParentsLevels) {
  testing::TempDir t;
  run_parent(t);
  test::FlowCase c;
  // The same cells as a telescoping grid file: neighbours in the first slot of each side.
  std::string tel = "child\n0 0 0 " + std::to_string(kChildNi * kNj) + "\n";
  for (int j = 1; j <= kNj; ++j) {
    for (int i = 1; i <= kChildNi; ++i) {
      const int id = (j - 1) * kChildNi + i;
      const int n = j < kNj ? id + kChildNi : 0, e = i < kChildNi ? id + 1 : 0;
      const int s = j > 1 ? id - kChildNi : 0, w = i > 1 ? id - 1 : 0;
      tel += fmt::format("{} {} {} 100 100 {} 0 {} 0 {} 0 {} 0 5.0\n", id, 100.0 * i - 50.0,
                         100.0 * j - 50.0, n, e, s, w);
    }
  }
  c.write("child.tel", tel);
  c.setup(child_cards(t, "TELESCOPING " + c.file("child.tel") + "\n"));
  ASSERT_EQ(c.m.grid.grid_type, 1);
  compare(c, t);
}

TEST(NestRun, BoundarySeriesFileHoldsEveryLevelTheBufferTookIn) {
  testing::TempDir t;
  run_parent(t);
  test::FlowCase c;
  c.write("child.cart", test::cart_grid(kChildNi, kNj, 100.0, 100.0, [](int, int) { return 5.0; }));
  std::string cards = child_cards(t, "GRID_FILE " + c.file("child.cart") + "\n");
  cards.replace(cards.find("    WSE_NEST\n"), 13, "    WSE_NEST\n    WSE_OUTPUT ON\n");
  c.setup(cards);
  c.set_level([](double, double) { return 0.0; });
  for (int n = 1; n <= 40; ++n) c.step();  // to 40 minutes
  const NhvStr& r = c.m.bound.nhv_str[0];
  EXPECT_NE(r.wse_outfile.find("Nest_bnd_wse1.tsd"), std::string::npos) << r.wse_outfile;
  const TsdSeries s = read_tsd(r.wse_outfile, c.d);
  EXPECT_EQ(s.series_label, "Boundary WSE");
  EXPECT_EQ(s.nval, 3);
  // nt + 1 levels at the first call, then one per move of the buffer (its first level moved
  // from 0 by a quarter hour each time).
  const int nt = c.m.bound.nest_parent[0].wse_iorder;
  const int k = static_cast<int>(std::lround(r.wse_buf.times(1) / 0.25));
  EXPECT_GE(k, 1);
  ASSERT_EQ(s.nrow, nt + 1 + k);
  for (int n = 1; n <= s.nrow; ++n) EXPECT_DOUBLE_EQ(s.times(n), 900.0 * (n - 1));
  for (int l = 1; l <= 3; ++l)  // written to four decimals
    EXPECT_NEAR(s.values(s.nrow, l), r.wse_buf.vals(l, nt + 1), 5e-5);
}

}  // namespace
}  // namespace kav
