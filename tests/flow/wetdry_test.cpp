// Wetting and drying and water ponding on small drawn grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "flow/flow_variants.h"
#include "flow/hydro.h"
#include "flow_fixture.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::drawn_grid;
using testing::DrawnGrid;

// A grid in still water at datum: digits are depths, '0' dry land inside the grid. Without
// boundary strings every dummy cell is a wall.
class WetDry : public ::testing::Test {
 protected:
  void make(const std::vector<std::string>& rows) {
    grid = drawn_grid(rows);
    s = HydroSettings{};
    s.gravinv = 1.0 / s.grav;
    s.drying_depth = s.hmin = 0.05;
    s.drying_depth_one_cell = 0.25;
    s.drying_depth_two_cell = 0.1;
    f = FlowState{};
    hydro_alloc(f, s, grid.g);
    links = flow_links_from_strings(grid.g, {});
  }
  void run() { flow_wetdry(f, s, grid.g, links); }
  int wet(int i, int j) const { return f.iwet(grid.id(i, j)); }
  // The flags of a row, west to east, as digits.
  std::string row(int j) const {
    std::string r;
    for (int i = 1; i <= grid.nx; ++i) r += grid.id(i, j) ? char('0' + wet(i, j)) : '.';
    return r;
  }
  int count_wet() const {
    int n = 0;
    for (int i = 1; i <= grid.g.ncells; ++i) n += f.iwet(i);
    return n;
  }

  DrawnGrid grid;
  HydroSettings s;
  FlowState f;
  FlowLinks links;
};

TEST_F(WetDry, DepthAgainstTheDryingDepth) {
  make({"55555", "55555", "55555"});
  s.water_ponding = true;
  s.narrow_channels = true;
  test::set_zb(grid.g, grid.id(2, 2), -0.05);    // exactly the drying depth
  test::set_zb(grid.g, grid.id(4, 2), -0.0499);  // just below
  test::set_zb(grid.g, grid.id(5, 1), 1.0);      // above the water
  run();
  EXPECT_EQ(wet(2, 2), 1);
  EXPECT_EQ(f.h(grid.id(2, 2)), 0.05);
  EXPECT_EQ(wet(4, 2), 0);
  EXPECT_EQ(f.h(grid.id(4, 2)), 0.05);  // raised to the minimum depth
  EXPECT_EQ(wet(5, 1), 0);
  EXPECT_EQ(f.h(grid.id(5, 1)), 0.05);
  EXPECT_EQ(wet(3, 3), 1);
  EXPECT_EQ(f.h(grid.id(3, 3)), 5.0);
  EXPECT_EQ(f.p(grid.id(5, 1)), 0.0);
}

// A cell that runs dry keeps the water its own level gives it, though its h is raised to the
// minimum depth; a cell that was dry already keeps what it held, whatever level it now follows.
// A level below the bed after a step is water the step took beyond what the cell held: the cell
// owes it. At set-up the same level only means dry land.
TEST_F(WetDry, ACellRunningDryKeepsItsWater) {
  for (const bool after_step : {false, true}) {
    SCOPED_TRACE(after_step);
    make({"555", "555", "555"});
    s.water_ponding = true;
    s.narrow_channels = true;
    const int film = grid.id(1, 1);
    const int drawn = grid.id(3, 1);
    const int was_dry = grid.id(1, 3);
    const int deep = grid.id(2, 2);
    f.p.fill(0.0);
    for (const int c : {film, drawn, was_dry}) test::set_zb(grid.g, c, -0.5);
    f.p(film) = s.grav * (-0.5 + 0.03);
    f.p(drawn) = s.grav * (-0.5 - 0.02);
    f.p(was_dry) = s.grav * (-0.5 + 0.04);  // the level it follows
    f.iwet1(was_dry) = 0;
    f.hdry(was_dry) = 0.01;
    f.hdry(deep) = 7.0;
    flow_wetdry(f, s, grid.g, links, after_step);
    for (const int c : {film, drawn, was_dry}) {
      EXPECT_EQ(f.iwet(c), 0) << c;
      EXPECT_EQ(f.h(c), 0.05) << c;
    }
    EXPECT_NEAR(f.hdry(film), 0.03, 1e-12);
    EXPECT_NEAR(f.hdry(drawn), after_step ? -0.02 : 0.0, 1e-12);
    EXPECT_EQ(f.hdry(was_dry), 0.01);
    EXPECT_EQ(f.hdry(deep), 7.0);  // wet: not touched
  }
}

// Water 2 m deep at rest over the first three columns of cells 10 m wide, a flat bed beyond it
// whose levels followed the water's to 2 m. The column beside the water wets by its level; a
// column farther off only when the fastest front, 2 sqrt(2 g) = 8.86 m/s, reaches its centre from
// the column that wets in the step: at set-up (no step) every column wets.
TEST_F(WetDry, DryCellsBeyondTheReachOfTheWaterStayDry) {
  const struct {
    double dt;
    const char* flags;
  } cases[] = {{0.0, "11111111"}, {0.1, "11110000"}, {1.2, "11111000"}, {2.4, "11111100"},
               {10.0, "11111111"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dt);
    make({"22222222", "22222222", "22222222"});
    s.water_ponding = true;
    s.narrow_channels = true;
    for (int i = 1; i <= grid.g.ncells; ++i) {
      test::set_zb(grid.g, i, 0.0);
      f.p(i) = 2.0 * s.grav;
      const bool water = grid.g.x(i) < 30.0;
      f.iwet1(i) = water ? 1 : 0;
      f.h1(i) = water ? 2.0 : 0.05;
      f.u1(i) = f.v1(i) = 0.0;
      f.hdry(i) = 0.0;
    }
    for (int i = grid.g.ncells + 1; i <= grid.g.ncellsD; ++i) f.iwet1(i) = 0;  // walls, as ever
    flow_wetdry(f, s, grid.g, links, true, c.dt);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(row(j), c.flags) << "row " << j;
    for (int i = 1; i <= grid.g.ncells; ++i) {
      EXPECT_EQ(f.p(i), 2.0 * s.grav) << i;  // a cell held dry keeps its level and its water
      EXPECT_EQ(f.hdry(i), 0.0) << i;
    }
  }
}

TEST_F(WetDry, ClosedBoundariesAreDryOpenOnesWet) {
  make({"555", "555"});
  // One open boundary: the south face of the south-west cell.
  links = flow_links_from_strings(grid.g, {{grid.id(1, 1), 3}});
  f.p.fill(10.0 * s.grav);  // 10 m above datum: every dummy cell is deep
  run();
  const int open = grid.g.cell2cell(3, grid.id(1, 1));
  for (int d = grid.g.ncells + 1; d <= grid.g.ncellsD; ++d)
    EXPECT_EQ(f.iwet(d), d == open ? 1 : 0) << d;
  EXPECT_EQ(count_wet(), grid.g.ncells);
}

TEST_F(WetDry, NarrowChannelsOffDryDeadEndsCellByCell) {
  make({"99900000", "99999999", "99900000"});
  s.water_ponding = true;
  run();
  EXPECT_EQ(row(2), "11100000");
  EXPECT_EQ(row(1), "11100000");
  EXPECT_EQ(row(3), "11100000");
}

TEST_F(WetDry, NarrowChannelsOnKeepChannelsAndDryLoneCells) {
  make({"99900000", "99999999", "99900000", "99900090"});
  s.water_ponding = true;
  s.narrow_channels = true;
  run();
  EXPECT_EQ(row(3), "11111111");
  EXPECT_EQ(row(1), "11100000");  // the lone cell at (7, 1) has no wet neighbour
  EXPECT_EQ(row(2), "11100000");
  EXPECT_EQ(row(4), "11100000");
}

TEST_F(WetDry, ThroughChannelDriesWhereShallowerThanTheOneCellDepth) {
  for (const double depth : {1.0, 0.25, 0.2}) {
    make({"99900999", "99999999", "99900999"});
    s.water_ponding = true;
    for (int i = 4; i <= 5; ++i) test::set_zb(grid.g, grid.id(i, 2), -depth);
    run();
    SCOPED_TRACE(depth);
    EXPECT_EQ(row(2), depth >= 0.25 ? "11111111" : "11100111");
    EXPECT_EQ(row(1), "11100111");
  }
}

TEST_F(WetDry, DryingPropagatesAlongAChannel) {
  // One shallow cell dries; the deep channel cells beside it are then left with one wet
  // neighbour each and dry in turn.
  make({"999000000999", "999999999999", "999000000999"});
  s.water_ponding = true;
  test::set_zb(grid.g, grid.id(7, 2), -0.2);
  run();
  EXPECT_EQ(row(2), "111000000111");
}

TEST_F(WetDry, TwoCellChannelDriesBelowTheTwoCellDepth) {
  for (const double depth : {0.15, 0.08}) {
    make({"999000999", "999999999", "999999999", "999000999"});
    s.water_ponding = true;
    for (int j = 2; j <= 3; ++j) {
      for (int i = 4; i <= 6; ++i) test::set_zb(grid.g, grid.id(i, j), -depth);
    }
    run();
    SCOPED_TRACE(depth);
    const char* channel = depth >= 0.1 ? "111111111" : "111000111";
    EXPECT_EQ(row(2), channel);
    EXPECT_EQ(row(3), channel);
  }
}

// A channel two cells wide between dry banks, one side shallower than the two-cell drying depth
// and the other deeper than the one-cell one: the shallow side dries and the deep side stays, on
// whichever bank the shallow side lies and whichever way the channel runs.
TEST_F(WetDry, TwoCellChannelDriesAlikeInEveryOrientation) {
  const std::vector<std::string> east_west = {"999000999", "999999999", "999999999", "999000999"};
  const std::vector<std::string> north_south = {"9999", "9999", "9999", "0990", "0990",
                                                "0990", "9999", "9999", "9999"};
  struct Case {
    const char* name;
    const std::vector<std::string>& rows;
    int i0, i1, j0, j1;  // the channel's cells
    bool shallow_first;  // the shallow side: the first row (column) of the channel, or the last
    bool along_x;
  };
  const Case cases[] = {{"east-west, shallow south", east_west, 4, 6, 2, 3, true, true},
                        {"east-west, shallow north", east_west, 4, 6, 2, 3, false, true},
                        {"north-south, shallow west", north_south, 2, 3, 4, 6, true, false},
                        {"north-south, shallow east", north_south, 2, 3, 4, 6, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.rows);
    s.water_ponding = true;
    auto shallow = [&](int i, int j) {
      const int across = c.along_x ? j : i;
      const int first = c.along_x ? c.j0 : c.i0;
      return (across == first) == c.shallow_first;
    };
    for (int j = c.j0; j <= c.j1; ++j)
      for (int i = c.i0; i <= c.i1; ++i)
        test::set_zb(grid.g, grid.id(i, j), shallow(i, j) ? -0.08 : -0.3);
    run();
    for (int j = c.j0; j <= c.j1; ++j)
      for (int i = c.i0; i <= c.i1; ++i)
        EXPECT_EQ(wet(i, j), shallow(i, j) ? 0 : 1) << i << "," << j;
  }
}

// Banks, shoals and channels of every kind at random, and their mirror images north-south and
// east-west: the channel pass visits the cells in another order relative to the bed, and the
// flags come out mirrored.
TEST_F(WetDry, ChannelPassKeepsMirrorSymmetry) {
  const int nx = 14, ny = 12;
  const double depths[] = {0.0, 0.06, 0.08, 0.15, 0.3, 1.0};
  std::mt19937 rng(61);
  std::uniform_int_distribution<int> pick(0, 5);
  std::vector<double> depth(static_cast<size_t>(nx * ny));
  for (double& d : depth) d = depths[pick(rng)];
  auto depth_at = [&](int i, int j) { return depth[static_cast<size_t>((j - 1) * nx + i - 1)]; };
  const std::vector<std::string> rows(static_cast<size_t>(ny),
                                      std::string(static_cast<size_t>(nx), '9'));
  auto flags = [&](bool flip_i, bool flip_j) {
    make(rows);
    s.water_ponding = true;
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i)
        test::set_zb(grid.g, grid.id(flip_i ? nx + 1 - i : i, flip_j ? ny + 1 - j : j),
                     -depth_at(i, j));
    run();
    std::vector<int> w;  // in the unflipped cells' order
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i)
        w.push_back(wet(flip_i ? nx + 1 - i : i, flip_j ? ny + 1 - j : j));
    return w;
  };
  const std::vector<int> plain = flags(false, false);
  EXPECT_EQ(flags(false, true), plain);
  EXPECT_EQ(flags(true, false), plain);
  EXPECT_EQ(flags(true, true), plain);
  // Something was dried by the channel rules beyond the cells dry by their depth.
  int dried = 0;
  for (size_t c = 0; c < depth.size(); ++c) dried += depth[c] > 0.05 && plain[c] == 0 ? 1 : 0;
  EXPECT_GT(dried, 5);
}

TEST_F(WetDry, NewlyWetCellStartsFromItsWetNeighbours) {
  make({"999", "999", "999"});
  s.water_ponding = true;
  s.narrow_channels = true;
  const int c = grid.id(2, 2);
  test::set_zb(grid.g, grid.id(2, 1), 1.0);  // dry south neighbour
  test::set_zb(grid.g, grid.id(1, 2), 1.0);  // dry west neighbour
  f.iwet1(c) = 0;
  f.u(grid.id(2, 3)) = f.u(grid.id(3, 2)) = 1.0;
  f.v(grid.id(2, 3)) = 0.5;
  f.vis(grid.id(2, 3)) = f.vis(grid.id(3, 2)) = 0.1;
  f.vis(grid.id(2, 1)) = f.vis(grid.id(1, 2)) = 0.5;  // dry neighbours count in the sums
  run();
  ASSERT_EQ(f.iwet(c), 1);
  EXPECT_DOUBLE_EQ(f.u(c), 2.0 / 2.0 / 1.25);
  EXPECT_DOUBLE_EQ(f.v(c), 0.5 / 2.0 / 1.25);
  EXPECT_DOUBLE_EQ(f.vis(c), 1.2 / 2.0);
  EXPECT_EQ(f.u(grid.id(3, 3)), 0.0);  // wet before: untouched
}

TEST_F(WetDry, NewlyWetNeighboursSeeEachOtherOnePassLate) {
  make({"9999", "9999", "9999"});
  s.water_ponding = true;
  f.u.fill(1.0);
  const int a = grid.id(2, 2);
  const int b = grid.id(3, 2);
  f.u(a) = f.u(b) = 0.0;
  f.iwet1(a) = f.iwet1(b) = 0;
  testing::on_threads(4, [&] { run(); });
  // Each pass: (3 + the other's value from the pass before) / 4 / 1.25.
  double x = 0.0;
  for (int pass = 1; pass <= 5; ++pass) x = (3.0 + x) / 5.0;
  EXPECT_DOUBLE_EQ(f.u(a), x);
  EXPECT_DOUBLE_EQ(f.u(b), x);
}

TEST_F(WetDry, FacesWithADrySideClose) {
  make({"999", "999", "909"});
  s.water_ponding = true;
  s.narrow_channels = true;
  f.flux.fill(1.0);
  f.visk.fill(2.0);
  run();
  const GridGeometry& g = grid.g;
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      const bool open = f.iwet(i) == 1 && f.iwet(nb) == 1;
      EXPECT_EQ(f.flux(k, i), open ? 1.0 : 0.0) << i << " " << k;
      EXPECT_EQ(f.visk(k, i), open ? 2.0 : 0.0) << i << " " << k;
      EXPECT_EQ(f.flux(g.kface_nb(k, i), nb), f.flux(k, i));
    }
  }
  EXPECT_EQ(f.flux(1, grid.id(2, 1)), 0.0);  // north face of the dry cell
  EXPECT_EQ(f.flux(2, grid.id(1, 2)), 1.0);  // between two wet cells
}

TEST_F(WetDry, WallFlagsMarkWetCellsWithTwoDryNeighbours) {
  make({"999", "909", "999"});
  s.water_ponding = true;
  s.narrow_channels = true;
  run();
  // Corners touch two walls; edge cells next to the dry centre have a wall and the centre.
  EXPECT_EQ(f.iwall(grid.id(1, 1)), 1);
  EXPECT_EQ(f.iwall(grid.id(2, 1)), 1);
  EXPECT_EQ(f.iwall(grid.id(2, 2)), 0);  // dry itself

  make({"9999", "9999", "9999"});
  s.water_ponding = true;
  run();
  EXPECT_EQ(f.iwall(grid.id(2, 2)), 0);
  EXPECT_EQ(f.iwall(grid.id(2, 1)), 0);  // one wall only
  EXPECT_EQ(f.iwall(grid.id(1, 1)), 1);
}

TEST_F(WetDry, WallDistanceForTheMixingLengthModel) {
  make({"999", "999", "999"});
  s.water_ponding = true;
  s.turb_model = turb_mixing_length;
  hydro_alloc(f, s, grid.g);
  links = FlowLinks{};  // no walls: no dry cell anywhere
  run();
  for (int i = 1; i <= grid.g.ncells; ++i) EXPECT_EQ(f.dwall(i), 1.0e6);

  grid.g.zb(grid.id(1, 1)) = 1.0;
  run();
  // 10 m cells: centre distance less half the dry cell's width.
  EXPECT_DOUBLE_EQ(f.dwall(grid.id(2, 1)), 5.0);
  EXPECT_DOUBLE_EQ(f.dwall(grid.id(2, 2)), std::sqrt(200.0) - 5.0);
  EXPECT_DOUBLE_EQ(f.dwall(grid.id(3, 3)), std::sqrt(800.0) - 5.0);
  EXPECT_DOUBLE_EQ(f.dwall(grid.id(1, 1)), 1.0e6);  // the dry cell itself has no other
}

TEST_F(WetDry, StructureCellsHeldDryBeforeTheChannelPass) {
  make({"99999", "99999", "99999"});
  s.water_ponding = true;
  const int gate = grid.id(3, 2);
  links.dry_cells = {gate};
  run();
  EXPECT_EQ(wet(3, 2), 0);
  EXPECT_EQ(f.iwall(grid.id(3, 1)), 1);  // the wall and the closed gate
}

// ---- Ponding ----

TEST_F(WetDry, BasinWithoutBoundaryDriesUnlessPondingIsOn) {
  make({"555", "555"});
  run();
  EXPECT_EQ(count_wet(), 0);
  EXPECT_DOUBLE_EQ(f.h(1), 5.0);  // only the flag changes
  s.water_ponding = true;
  run();
  EXPECT_EQ(count_wet(), grid.g.ncells);
}

TEST_F(WetDry, ReachSpreadsFromBoundaryStringsThroughWetCells) {
  make({"55555", "00000", "55555"});
  s.narrow_channels = true;
  const int seed = grid.id(1, 1);
  links = flow_links_from_strings(grid.g, {{seed, 3}});
  run();
  EXPECT_EQ(row(1), "11111");
  EXPECT_EQ(row(3), "00000");                       // cut off by a row of dry cells
  EXPECT_EQ(f.iwet(grid.g.cell2cell(3, seed)), 1);  // the open boundary's dummy cell
  // Reach crosses the grid against the cell order too.
  make({"55555", "00005", "55555"});
  s.narrow_channels = true;
  links = flow_links_from_strings(grid.g, {{grid.id(1, 3), 1}});
  run();
  EXPECT_EQ(row(1), "11111");
  EXPECT_EQ(row(3), "11111");
}

TEST_F(WetDry, CornerContactPassesNoReach) {
  make({"5500", "5500", "0055", "0055"});
  s.narrow_channels = true;
  links = flow_links_from_strings(grid.g, {{grid.id(4, 1), 2}});
  run();
  EXPECT_EQ(row(4), "0000");
  EXPECT_EQ(row(3), "0000");
  EXPECT_EQ(row(2), "0011");
  EXPECT_EQ(row(1), "0011");
}

TEST_F(WetDry, StructuresReachTheirPonds) {
  make({"5500", "5500", "0055", "0055"});
  s.narrow_channels = true;
  links = flow_links_from_strings(grid.g, {{grid.id(4, 1), 2}});
  links.reach_cells = {grid.id(1, 4)};  // a weir
  run();
  EXPECT_EQ(row(4), "1100");
  EXPECT_EQ(row(3), "1100");
}

TEST_F(WetDry, ADryStringCellSeedsNothing) {
  make({"55555", "55550"});
  links = flow_links_from_strings(grid.g, {{grid.id(5, 1), 2}});
  s.narrow_channels = true;
  run();
  EXPECT_EQ(count_wet(), 0);
}

// The same flags and starting values on 1 and on 4 threads, with channels and newly wet cells.
TEST(WetDryThreads, SameResultOnOneAndFourThreads) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> digit(0, 3);
  std::vector<std::string> rows(30, std::string(40, '0'));
  for (auto& r : rows) {
    for (auto& ch : r) ch = static_cast<char>('0' + digit(rng));
  }
  DrawnGrid grid = drawn_grid(rows);
  const GridGeometry& g = grid.g;
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  for (const bool narrow : {false, true}) {
    HydroSettings s;
    s.gravinv = 1.0 / s.grav;
    s.narrow_channels = narrow;
    s.water_ponding = !narrow;
    s.turb_model = turb_mixing_length;
    FlowState base;
    hydro_alloc(base, s, g);
    for (int i = 1; i <= g.ncellsD; ++i) {
      base.p(i) = s.grav * (u01(rng) - 0.5);
      base.u(i) = u01(rng);
      base.v(i) = u01(rng) - 0.5;
      base.vis(i) = u01(rng);
      base.iwet1(i) = u01(rng) < 0.3 ? 0 : 1;
    }
    std::vector<CellFace> south;
    for (int i = 1; i <= grid.nx; ++i) south.push_back({grid.id(i, 1), 3});
    const FlowLinks links = flow_links_from_strings(g, south);
    FlowState one = base;
    FlowState four = base;
    testing::on_threads(1, [&] { flow_wetdry(one, s, g, links); });
    testing::on_threads(4, [&] { flow_wetdry(four, s, g, links); });
    SCOPED_TRACE(narrow);
    EXPECT_GT(std::count(one.iwet.begin(), one.iwet.end(), 1), 50);
    EXPECT_EQ(one.iwet, four.iwet);
    EXPECT_EQ(one.h, four.h);
    EXPECT_EQ(one.u, four.u);
    EXPECT_EQ(one.v, four.v);
    EXPECT_EQ(one.vis, four.vis);
    EXPECT_EQ(one.iwall, four.iwall);
    EXPECT_EQ(one.dwall, four.dwall);
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The older wetting and drying touches only the faces whose wet state changed: a face that
// dries carries nothing, one that wets takes the interpolated normal velocity's flux and the
// interpolated viscosity; every other face keeps what it had.
TEST_F(WetDry, OlderFormTouchesOnlyChangedFaces) {
  for (const bool wetting : {false, true}) {
    SCOPED_TRACE(wetting ? "wetting" : "drying");
    make({"5555", "5555", "5555"});
    s.water_ponding = true;  // no boundary strings here to reach the water from
    const GridGeometry& g = grid.g;
    const Array2<double> c2f = test::cell2face_weights(g);
    const int c = grid.id(2, 2);
    auto set_dry = [&](bool dry) { f.p(c) = dry ? s.grav * (g.zb(c) - 1.0) : 0.0; };
    set_dry(wetting);
    run();
    f.iwet1 = f.iwet;
    set_dry(!wetting);
    f.flux.fill(5.0);
    f.visk.fill(3.0);
    f.hk.fill(2.0);
    for (int i = 1; i <= g.ncellsD; ++i) {
      f.u(i) = 0.4;
      f.v(i) = 0.0;
      f.vis(i) = 2.0;
    }
    flow_wetdry0(f, s, g, links, c2f);
    EXPECT_EQ(f.iwet(c), wetting ? 1 : 0);
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(k, c);
      // A newly wet cell starts from its neighbours' velocity, so take the one it holds.
      const double w = c2f(k, c);
      const double un = ((1.0 - w) * f.u(c) + w * 0.4) * g.fnx(k, c);
      const double want = wetting ? g.ds(k, c) * 2.0 * un : 0.0;
      EXPECT_NEAR(f.flux(k, c), want, 1e-14) << k;
      EXPECT_NEAR(f.flux(g.kface_nb(k, c), nb), -want, 1e-14) << k;
      EXPECT_NEAR(f.visk(k, c), wetting ? 2.0 : 0.0, 1e-12) << k;
    }
    // A face between two cells that stayed wet keeps its flux.
    const int a = grid.id(4, 3), b = grid.id(3, 3);
    for (int k = 1; k <= g.ncface(a); ++k) {
      if (g.cell2cell(k, a) == b) {
        EXPECT_EQ(f.flux(k, a), 5.0);
      }
    }
  }
}

}  // namespace
}  // namespace kav
