// Nested boundaries at set-up and in the forcing: the parents' windows of records, their time
// origin, and boundary values that reproduce a parent solution linear in x, y and t.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "boundary/boundary.h"
#include "core/clock.h"
#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/parent_runs.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// A parent of two points whose water levels (and currents) are stored every hour from 0 to 6.
NestParent hourly_parent(const TempDir& t, int order, const std::string& name = "p_sol.h5") {
  const std::string file = t.file(name);
  std::vector<double> times;
  for (int h = 0; h <= 6; ++h) times.push_back(h);
  test::write_parent_results(file, "Sim/Water_Elevation", 2, times,
                             [](int i, double tt) { return i + tt; });
  NestParent p;
  p.wse_iorder = order;
  p.nparcells = 2;
  p.time_scale = 1.0;
  p.start_hours = 0.0;
  p.wse_solfile = file;
  p.wse_solpath = "Sim/Water_Elevation";
  p.wse_ptimes.resize(order + 1, 0.0);
  p.wse_pvals.resize(2, order + 1, 0.0);
  return p;
}

TEST(NestWindow, HoldsTheRecordsAroundTheTime) {
  TempDir t;
  CapturedDiag cd;
  NestParent p1 = hourly_parent(t, 1);
  nest_read_parent_wse(p1, 2.5, cd.d);
  EXPECT_DOUBLE_EQ(p1.wse_ptimes(1), 2.0);
  EXPECT_DOUBLE_EQ(p1.wse_ptimes(2), 3.0);
  EXPECT_DOUBLE_EQ(p1.wse_pvals(2, 2), 5.0);
  NestParent p3 = hourly_parent(t, 3);
  nest_read_parent_wse(p3, 2.5, cd.d);
  for (int j = 1; j <= 4; ++j) EXPECT_DOUBLE_EQ(p3.wse_ptimes(j), j);
  // The window never moves back.
  nest_read_parent_wse(p3, 0.5, cd.d);
  EXPECT_DOUBLE_EQ(p3.wse_ptimes(1), 1.0);
}

TEST(NestWindow, RunningPastTheParentOrAnUnknownFormatStops) {
  TempDir t;
  CapturedDiag cd;
  NestParent p = hourly_parent(t, 1);
  nest_read_parent_wse(p, 5.5, cd.d);
  EXPECT_THROW(nest_read_parent_wse(p, 6.0, cd.d), FatalError);
  EXPECT_NE(cd.screen().find("Water Elevation"), std::string::npos);
  EXPECT_NE(cd.screen().find(p.wse_solfile), std::string::npos);
  EXPECT_NE(cd.screen().find("Sim/Water_Elevation"), std::string::npos);

  NestParent q = hourly_parent(t, 1);
  q.wse_solfile = t.write("levels.dat", "");
  EXPECT_THROW(nest_read_parent_wse(q, 0.0, cd.d), FatalError);
  EXPECT_NE(cd.screen().find("Format not understood for file: " + q.wse_solfile),
            std::string::npos);
}

TEST(NestWindow, ParentTimesThatDoNotIncreaseStop) {
  TempDir t;
  CapturedDiag cd;
  NestParent p = hourly_parent(t, 1);
  test::write_parent_results(p.wse_solfile, "Sim/Water_Elevation", 2, {0.0, 1.0, 1.0},
                             [](int i, double tt) { return i + tt; });
  nest_read_parent_wse(p, 0.5, cd.d);
  EXPECT_THROW(nest_read_parent_wse(p, 1.5, cd.d), FatalError);
  EXPECT_NE(cd.screen().find("Parent solution times do not increase: " + p.wse_solfile),
            std::string::npos);
}

std::string fort63(double scale) {
  std::string s = "run\n3 2 3600.0 360 1\n";
  for (int k = 1; k <= 3; ++k)
    s += fmt::format("{} {}\n1 {}\n2 {}\n", 3600.0 * k, 360 * k, scale * k, -scale * k);
  return s;
}

TEST(NestWindow, AdcircParentsReadTheirOwnFilesInTheirOwnTime) {
  TempDir t;
  CapturedDiag cd;
  NestParent a, b;
  for (NestParent* p : {&a, &b}) {
    p->wse_iorder = 1;
    p->nparcells = 2;
    p->time_scale = 1.0 / 3600.0;
    p->wse_ptimes.resize(2, 0.0);
    p->wse_pvals.resize(2, 2, 0.0);
  }
  a.wse_solfile = t.write("a.63", fort63(1.0));
  b.wse_solfile = t.write("b.63", fort63(10.0));
  a.start_hours = 5.0;
  b.start_hours = -1.0;
  nest_read_parent_wse(a, 0.0, cd.d);
  nest_read_parent_wse(b, 0.0, cd.d);
  EXPECT_DOUBLE_EQ(a.wse_ptimes(1), 6.0);  // 3600 s, an hour after the parent's start
  EXPECT_DOUBLE_EQ(b.wse_ptimes(1), 0.0);
  nest_read_parent_wse(b, 1.0, cd.d);
  EXPECT_DOUBLE_EQ(b.wse_ptimes(2), 2.0);
  EXPECT_DOUBLE_EQ(b.wse_pvals(1, 2), 30.0);
  EXPECT_DOUBLE_EQ(a.wse_pvals(1, 2), 2.0);
  EXPECT_DOUBLE_EQ(a.wse_pvals(2, 1), -1.0);
}

// The parent's control file, grid and (empty) result file in a folder; cards added.
std::string parent_files(const TempDir& t, const std::string& cards) {
  test::write_parent_grid(t.file("grid.h5"), {100, 200, 300}, {100, 200});
  t.write("bay_sol.h5", "");
  return t.write("bay.kvcards",
                 "GRID_FILE grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n" + cards);
}

TEST(NestParents, TimeOriginInDoubleDayCounts) {
  TempDir t;
  CapturedDiag cd;
  BoundStart start;
  start.start_time_ref = cal2julian(2014, 3, 16, 3, 0, 0);
  {
    Boundaries b;
    NestParent& p = bound_add_parent(b);
    p.ctlfile = parent_files(t, "STARTING_DATE_TIME 2014-03-15 01:00:00\n");
    bound_nest_parents(b, start, cd.d);
    EXPECT_EQ(b.nest_parent[0].start_hours, -26.0);
    EXPECT_EQ(b.nest_parent[0].ptype, 1);
    EXPECT_EQ(b.nest_parent[0].nparcells, 6);
    EXPECT_EQ(b.nest_parent[0].time_scale, 1.0);
  }
  {
    Boundaries b;
    NestParent& p = bound_add_parent(b);
    p.ctlfile = parent_files(t, "STARTING_DATE_TIME 2014-03-15 01:00:00\n");
    p.start_kind = parent_start_relative;
    p.start_hours = 0.0;
    bound_resolve_cards(b, start, cd.d);
    bound_nest_parents(b, start, cd.d);
    EXPECT_EQ(b.nest_parent[0].start_hours, 0.0);
  }
  {
    Boundaries b;
    NestParent& p = bound_add_parent(b);
    p.ctlfile = parent_files(t, "");
    EXPECT_THROW(bound_nest_parents(b, start, cd.d), FatalError);
    EXPECT_NE(cd.screen().find("Parent start date not given"), std::string::npos);
  }
}

// A parent grid of 100 m cells placed at (-120, -130), whose stored levels and currents are
// linear in the global x, y and the time; a 4 by 2 child of 100 m cells inside it, its south
// row a nested level-and-velocity string.
double level(double x, double y, double t) {
  return 0.5 + 1e-3 * x - 2e-3 * y + 0.1 * t;
}
double ucur(double x, double y, double t) {
  return 0.2 + 1e-3 * x + 5e-4 * y - 0.05 * t;
}
double vcur(double x, double y, double t) {
  return -0.1 - 4e-4 * x + 1e-3 * y + 0.02 * t;
}

// The nested level-and-velocity string along the south row of a 4 by 2 child, its parent the
// first.
void south_string(Boundaries& b, const TempDir& t, int order) {
  NhvStr& r = bound_add_nest_wse_vel(b);
  r.bidfile = t.write("south.bid", "1\n4\n1 2 3 4\n");
  r.bidpath = "1";
  r.idnum = 1;
  r.idtype = 1;
  r.iparent = 1;
  r.wse_iorder = r.vel_iorder = order;
}

// The string's levels and currents every 0.35 h over 6 h equal the linear solution at the
// parent's time, the child's time plus `shift` hours, where the string holds them: at the
// centres of the dummy cells beyond its faces, one cell width south of its cells (`beyond`), or
// at the cells' own centres.
void expect_linear(Boundaries& b, const GridGeometry& g, double shift, CapturedDiag& cd,
                   bool beyond = true) {
  const NhvStr& s = b.nhv_str[0];
  ASSERT_EQ(s.nbcells, 4);
  Array1<double> h(g.ncellsD, 5.0);
  Array1<int> wet(g.ncellsD, 1);
  for (double tt = 0.0; tt <= 6.0; tt += 0.35) {
    bound_eval(b, tt, 1.0, h, 0.0, wet, cd.d);
    for (int j = 1; j <= s.nbcells; ++j) {
      const int gh = g.cell2cell(s.faces(j), s.cells(j));
      ASSERT_NEAR(g.yglobal(gh), g.yglobal(s.cells(j)) - 100.0, 1e-9);
      const int at = beyond ? gh : s.cells(j);
      const double x = g.xglobal(at), y = g.yglobal(at);
      EXPECT_NEAR(s.wsecell(j), level(x, y, tt + shift), 1e-6) << tt << " " << j;
      EXPECT_NEAR(s.ucell(j), ucur(x, y, tt + shift), 1e-6) << tt << " " << j;
      EXPECT_NEAR(s.vcell(j), vcur(x, y, tt + shift), 1e-6) << tt << " " << j;
    }
  }
}

// A parent grid of 7 by 5 cells of 100 m placed at (x0, y0), whose stored levels and currents
// are linear in the global x, y and the time, hourly for 12 hours from 2014-03-16 00:00; the
// 4 by 2 child of 100 m cells at the origin, its south row a nested string of this parent,
// set up two hours into the parent's run.
void linear_parent_child(const TempDir& t, CapturedDiag& cd, double x0, double y0, int order,
                         GridGeometry& g, Boundaries& b) {
  const int ni = 7, nj = 5;
  std::vector<double> ci, cj;
  for (int i = 1; i <= ni; ++i) ci.push_back(100.0 * i);
  for (int j = 1; j <= nj; ++j) cj.push_back(100.0 * j);
  test::write_parent_grid(t.file("grid.h5"), ci, cj);
  auto gx = [&](int c) { return x0 + 100.0 * ((c - 1) % ni) + 50.0; };
  auto gy = [&](int c) { return y0 + 100.0 * ((c - 1) / ni) + 50.0; };
  std::vector<double> times;
  for (int h = 0; h <= 12; ++h) times.push_back(h);
  const std::string sol = t.file("bay_sol.h5");
  test::write_parent_results(sol, "Simulation/Water_Elevation", ni * nj, times,
                             [&](int c, double tt) { return level(gx(c), gy(c), tt); });
  test::write_parent_results(
      sol, "Simulation/Current_Velocity", ni * nj, times,
      [&](int c, double tt) { return ucur(gx(c), gy(c), tt); },
      [&](int c, double tt) { return vcur(gx(c), gy(c), tt); }, true);
  const std::string ctl = t.write(
      "bay.kvcards", fmt::format("GRID_FILE grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
                                 "GRID_ORIGIN_X {}\nGRID_ORIGIN_Y {}\n"
                                 "STARTING_DATE_TIME 2014-03-16 00:00:00\n",
                                 x0, y0));
  g = testing::uniform_grid(4, 2, 100.0);
  NestParent& p = bound_add_parent(b);
  p.ctlfile = ctl;
  p.gridfile = t.file("grid.h5");
  p.wse_iorder = p.vel_iorder = order;
  p.vel_needed = true;
  south_string(b, t, order);
  BoundStart start;
  start.start_time_ref = cal2julian(2014, 3, 16, 2, 0, 0);  // two hours into the parent
  bound_init(b, g, cd.d, start);
}

// The parent placed around the child, and along its south edge: there the dummy cells beyond
// the nested string lie outside the parent's cells, and the string takes the parent's values at
// its cells' centres, inside them, rather than the nearest parent cell's.
TEST(NestBoundaries, ReproduceAParentLinearInSpaceAndTime) {
  const struct {
    double y0;
    bool beyond;
  } placements[] = {{-130.0, true}, {0.0, false}};
  for (const auto& pl : placements) {
    for (int order = 1; order <= 3; ++order) {
      SCOPED_TRACE(fmt::format("parent at y {}, order {}", pl.y0, order));
      TempDir t;
      CapturedDiag cd;
      GridGeometry g;
      Boundaries b;
      linear_parent_child(t, cd, -120.0, pl.y0, order, g, b);
      expect_linear(b, g, 2.0, cd, pl.beyond);
      // The parent's grid is let go once the stencils exist.
      EXPECT_EQ(b.nest_parent[0].grid.ncells, 0);
    }
  }
}

// An ADCIRC solution as the parent, through the boundary set-up: a control file that is not
// this program's makes the parent a mesh; its records count seconds from its own start, given
// in the block. Two triangles over the child carry levels and currents linear in x, y and t,
// which the triangle stencils and the window reproduce at every boundary cell.
TEST(NestBoundaries, AdcircParentMeshAndRecordsReproduceALinearSolution) {
  for (int order : {1, 3}) {
    SCOPED_TRACE(order);
    TempDir t;
    CapturedDiag cd;
    const double nx[] = {-100.0, 600.0, 600.0, -100.0}, ny[] = {-100.0, -100.0, 300.0, 300.0};
    std::string mesh = "parent\n2 4\n";
    for (int k = 0; k < 4; ++k) mesh += fmt::format("{} {} {} 10.0\n", k + 1, nx[k], ny[k]);
    mesh += "1 3 1 2 3\n2 3 1 3 4\n";
    // The parent started an hour before the child: its record k, at 3600 k s, is the child's
    // hour k - 1.
    std::string f63 = "run\n10 4 3600.0 360 1\n", f64 = "run\n10 4 3600.0 360 2\n";
    for (int k = 1; k <= 10; ++k) {
      f63 += fmt::format("{} {}\n", 3600.0 * k, 360 * k);
      f64 += fmt::format("{} {}\n", 3600.0 * k, 360 * k);
      for (int n = 0; n < 4; ++n) {
        f63 += fmt::format("{} {:.17g}\n", n + 1, level(nx[n], ny[n], k - 1.0));
        f64 += fmt::format("{} {:.17g} {:.17g}\n", n + 1, ucur(nx[n], ny[n], k - 1.0),
                           vcur(nx[n], ny[n], k - 1.0));
      }
    }
    ProjRecord utm;
    proj_record_default(utm);
    utm.horiz_datum = kDatumNad83;
    utm.horiz_system = kSystemUtm;
    utm.zone = 18;

    GridGeometry g = testing::uniform_grid(4, 2, 100.0);
    Boundaries b;
    NestParent& p = bound_add_parent(b);
    p.ctlfile = t.write("parent.15", "not this program's cards\n");
    p.gridfile = t.write("parent.14", mesh);
    p.wse_solfile = t.write("fort.63", f63);
    p.vel_solfile = t.write("fort.64", f64);
    p.parproj = utm;
    p.start_kind = parent_start_relative;
    p.start_hours = -1.0;
    p.wse_iorder = p.vel_iorder = order;
    p.vel_needed = true;
    south_string(b, t, order);
    BoundStart start;
    start.grid_proj = utm;
    start.start_time_ref = cal2julian(2014, 3, 16, 0, 0, 0);
    bound_init(b, g, cd.d, start);
    ASSERT_EQ(b.nest_parent[0].ptype, 2);
    EXPECT_EQ(b.nest_parent[0].nparcells, 4);
    expect_linear(b, g, 0.0, cd);
  }
}

}  // namespace
}  // namespace kav
