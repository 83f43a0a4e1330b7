// Cell and face metrics of Cartesian grids (and of the telescoping cases the same code serves).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grid/grid.h"
#include "grid_fixture.h"
#include "support/grids.h"

namespace kav {
namespace {

using test::GridTest;

// Builds the cells of a grid from column widths wx (west to east) and row widths wy (south to
// north), with types giving each cell's activity; the tests pass an empty list for a grid whose
// cells are all active.
GridGeometry cartesian(const std::vector<double>& wx, const std::vector<double>& wy,
                       const std::vector<int>& types, Diag& d) {
  return testing::cartesian_cells(wx, wy, types, d);
}

// A grid given cell by cell, as a telescoping reader hands it over: each active cell lists its
// faces as (direction code, neighbour), neighbour 0 for a whole-side dummy cell.
struct HandCell {
  // Centre and widths of the cell.
  double x, y, dx, dy;
  // Faces in the order they get face indices 1, 2, ...; the direction code (1 north, 2 east, 3
  // south, 4 west, as the step tables place dummies) picks the side, and several faces may share a
  // code on a telescoping side.
  std::vector<std::pair<int, int>> faces;
};

// Fills only the arrays the geometry code reads: centres, widths, map ids, face counts,
// connectivity and face directions. Active cells come first, numbered from 1, and each dummy cell
// is appended after them in the order its face is met.
GridGeometry by_hand(const std::vector<HandCell>& cells) {
  // Index 0 is unused; codes 1 to 4 step north, east, south and west, so a dummy cell lies one of
  // its owner's widths beyond that side.
  constexpr int step_x[5] = {0, 0, 1, 0, -1};
  constexpr int step_y[5] = {0, 1, 0, -1, 0};
  GridGeometry g;
  g.grid_type = 1;
  g.nmaxfaces = 6;
  g.nmaxcellnodes = 4;
  g.ncells = static_cast<int>(cells.size());
  // Every face with neighbour 0 gets a dummy cell of its own, so a cell with two open sides adds
  // two.
  int ndummy = 0;
  for (const auto& c : cells)
    for (const auto& f : c.faces) ndummy += f.second == 0 ? 1 : 0;
  g.ncellsD = g.ncells + ndummy;
  for (auto* a : {&g.x, &g.y, &g.dx, &g.dy}) a->resize(g.ncellsD, 0.0);
  g.idmap.resize(g.ncellsD, 0);
  // Dummy cells keep four faces; only the one facing back to their owner is set below.
  g.ncface.resize(g.ncellsD, 4);
  // Room for up to six faces per cell, matching nmaxfaces; faces beyond ncface stay at neighbour
  // 0.
  g.cell2cell.resize(6, g.ncellsD, 0);
  g.idirface.resize(6, g.ncellsD, 0);
  int nd = g.ncells;
  for (int n = 1; n <= g.ncells; ++n) {
    const HandCell& c = cells[static_cast<size_t>(n - 1)];
    g.x(n) = c.x;
    g.y(n) = c.y;
    g.dx(n) = c.dx;
    g.dy(n) = c.dy;
    // Map ids 101, 102, ... keep cell numbers in error messages apart from face indices; dummy
    // cells keep id 0, which is why a dummy neighbour is reported as 0.
    g.idmap(n) = 100 + n;
    g.ncface(n) = static_cast<int>(c.faces.size());
    for (int k = 1; k <= g.ncface(n); ++k) {
      const auto [code, nb] = c.faces[static_cast<size_t>(k - 1)];
      g.idirface(k, n) = code;
      if (nb != 0) {
        g.cell2cell(k, n) = nb;
        continue;
      }
      // nd runs on from ncells, so the first dummy cell is ncells + 1.
      g.cell2cell(k, n) = ++nd;
      g.x(nd) = c.x + step_x[code] * c.dx;
      g.y(nd) = c.y + step_y[code] * c.dy;
      g.dx(nd) = c.dx;
      g.dy(nd) = c.dy;
      // The dummy's face on the opposite side points back at its owner, as real neighbours must.
      g.cell2cell(idir_opposite[code], nd) = n;
    }
  }
  return g;
}

class Geometry : public GridTest {
 protected:
  // Computes every metric of g in place from the fixture's settings s, which a test may change
  // first.
  void compute(GridGeometry& g) { grid_geometry_cartesian(g, s, d); }
  GridSettings s;
};

TEST_F(Geometry, TallCellAmongEqualCells) {
  // 3 by 3 cells of 10 m (x) by 20 m (y); cell 5 is the centre.
  GridGeometry g = cartesian({10, 10, 10}, {20, 20, 20}, {}, d);
  compute(g);
  struct Face {
    // Expected values of one face of cell 5, checked against the arrays of the same names.
    double ds, dn, rx, ry, dsxy, dsx, dsy, rfx, rfy, rnx, rny, rpx, rpy;
  };
  // Faces in order north, east, south, west. North: face length ds = dx = 10, centre distance dn =
  // dy = 20, dsxy = ds / dn = 0.5, and dsy = 10 is the outward normal times the length.
  const Face faces[] = {
      {10, 20, 0, 10, 0.5, 0, 10, 0, 20, 0, 10, 0, 0},      // north
      {20, 10, 5, 0, 2, 20, 0, 10, 0, 5, 0, 0, 0},          // east
      {10, 20, 0, -10, 0.5, 0, -10, 0, -20, 0, -10, 0, 0},  // south
      {20, 10, -5, 0, 2, -20, 0, -10, 0, -5, 0, 0, 0},      // west
  };
  for (int k = 1; k <= 4; ++k) {
    const Face& e = faces[k - 1];
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(g.ds(k, 5), e.ds);
    EXPECT_DOUBLE_EQ(g.dn(k, 5), e.dn);
    // On a grid of equal cells dcell matches dn.
    EXPECT_DOUBLE_EQ(g.dcell(k, 5), e.dn);
    EXPECT_DOUBLE_EQ(g.rx(k, 5), e.rx);
    EXPECT_DOUBLE_EQ(g.ry(k, 5), e.ry);
    EXPECT_DOUBLE_EQ(g.dsxy(k, 5), e.dsxy);
    EXPECT_DOUBLE_EQ(g.dsx(k, 5), e.dsx);
    EXPECT_DOUBLE_EQ(g.dsy(k, 5), e.dsy);
    EXPECT_DOUBLE_EQ(g.rfx(k, 5), e.rfx);
    EXPECT_DOUBLE_EQ(g.rfy(k, 5), e.rfy);
    EXPECT_DOUBLE_EQ(g.rnx(k, 5), e.rnx);
    EXPECT_DOUBLE_EQ(g.rny(k, 5), e.rny);
    EXPECT_DOUBLE_EQ(g.rpx(k, 5), e.rpx);
    EXPECT_DOUBLE_EQ(g.rpy(k, 5), e.rpy);
    // Whatever the side, the face normal has unit length.
    EXPECT_DOUBLE_EQ(std::hypot(g.fnx(k, 5), g.fny(k, 5)), 1.0);
  }
  // 10 by 20 m.
  EXPECT_DOUBLE_EQ(g.areap(5), 200.0);
  // A grid of equal cells has no joint cells.
  EXPECT_EQ(g.ncells_joint, 0);
}

// Properties every Cartesian grid has, on one with uneven widths and a hole.
TEST_F(Geometry, CartesianInvariants) {
  // 4 by 3 cells with the sixth (the second cell of the middle row) inactive, so 11 active.
  GridGeometry g = cartesian({10, 20, 5, 40}, {8, 16, 4}, {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, d);
  compute(g);
  ASSERT_EQ(g.ncells, 11);
  EXPECT_EQ(g.ncells_joint, 0);
  ASSERT_EQ(g.ncells_simple, 11);
  // With no joint cells every active cell is simple and keeps its own number.
  for (int n = 1; n <= 11; ++n) EXPECT_EQ(g.idcellsimple(n), n);

  double amin = 1e30, amax = 0, asum = 0;
  std::set<std::pair<int, int>> owned;  // faces as (lower cell, higher cell) or (cell, dummy)
  for (int i = 1; i <= g.ncells; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(g.areap(i), g.dx(i) * g.dy(i));
    amin = std::min(amin, g.areap(i));
    amax = std::max(amax, g.areap(i));
    asum += g.areap(i);
    double sx = 0, sy = 0;
    for (int k = 1; k <= 4; ++k) {
      const int nb = g.cell2cell(k, i);
      // The twin face points back, from either side.
      if (nb <= g.ncells) {
        // kface_nb gives the face index in the neighbour that faces back to i, with the same
        // normal distance and length.
        EXPECT_EQ(g.cell2cell(g.kface_nb(k, i), nb), i);
        EXPECT_DOUBLE_EQ(g.dn(k, i), g.dn(g.kface_nb(k, i), nb));
        EXPECT_DOUBLE_EQ(g.ds(k, i), g.ds(g.kface_nb(k, i), nb));
      } else {
        // A dummy neighbour's back face is the face of the opposite direction.
        EXPECT_EQ(g.kface_nb(k, i), idir_opposite[k]);
      }
      // rpx and rpy are zero on every Cartesian face, unlike the telescoping case below where they
      // equal rx.
      EXPECT_DOUBLE_EQ(g.rpx(k, i), 0.0);
      EXPECT_DOUBLE_EQ(g.rpy(k, i), 0.0);
      sx += g.dsx(k, i);
      sy += g.dsy(k, i);
    }
    // A closed cell: the face vectors sum to zero.
    EXPECT_NEAR(sx, 0.0, 1e-12);
    EXPECT_NEAR(sy, 0.0, 1e-12);
    // Owned faces, split by axis, each face of the grid exactly once.
    EXPECT_EQ(g.nface_sel(i), g.nnbrx(i) + g.nnbry(i));
    for (int m = 1; m <= g.nface_sel(i); ++m) {
      const int k = g.kface_sel(m, i);
      const int nb = g.cell2cell(k, i);
      // A failed insert means two cells own the same face.
      EXPECT_TRUE(owned.insert({std::min(i, nb), std::max(i, nb)}).second) << k;
    }
    // Faces in nnbrx have even codes (east, west), those in nnbry odd ones (north, south).
    for (int m = 1; m <= g.nnbrx(i); ++m) EXPECT_EQ(g.idirface(g.inbrx(m, i), i) % 2, 0);
    for (int m = 1; m <= g.nnbry(i); ++m) EXPECT_EQ(g.idirface(g.inbry(m, i), i) % 2, 1);
  }
  // Faces of the grid: the dummy cells plus the shared faces, counted from the rectangle.
  const int shared = (3 * 3 + 4 * 2) - 4;  // interior faces of 4 by 3, less the hole's four
  // 3 interior column lines in each of 3 rows plus 2 interior row lines in each of 4 columns give
  // 17 shared faces; the hole removes 4, leaving 13, and every dummy face adds one more.
  EXPECT_EQ(static_cast<int>(owned.size()), (g.ncellsD - g.ncells) + shared);
  // The aux values hold the mean, minimum and maximum area over the active cells only.
  EXPECT_DOUBLE_EQ(g.grid_aux_a, asum / 11);
  EXPECT_DOUBLE_EQ(g.grid_aux_b, amin);
  EXPECT_DOUBLE_EQ(g.grid_aux_c, amax);
  // Dummy cells get areas as well, from their copied widths.
  for (int i = 1; i <= g.ncellsD; ++i) EXPECT_DOUBLE_EQ(g.areap(i), g.dx(i) * g.dy(i));
  EXPECT_EQ(g.dzbx.size(), g.ncellsD);
  EXPECT_EQ(g.dzby.size(), g.ncellsD);
}

TEST_F(Geometry, GlobalCoordinates) {
  s.grid_origin_x = 1000.0;
  s.grid_origin_y = -500.0;
  struct Case {
    double angle;
    double (*gx)(double, double);
    double (*gy)(double, double);
  };
  const Case cases[] = {
      {0.0, [](double x, double) { return 1000.0 + x; },
       [](double, double y) { return -500.0 + y; }},
      {90.0, [](double, double y) { return 1000.0 - y; },
       [](double x, double) { return -500.0 + x; }},
      {180.0, [](double x, double) { return 1000.0 - x; },
       [](double, double y) { return -500.0 - y; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    // The grid turns about the origin counter-clockwise by grid_angle degrees: at 90 a step in
    // local x moves the point north.
    s.grid_angle = c.angle;
    GridGeometry g = cartesian({10, 20, 30}, {5, 10}, {}, d);
    compute(g);
    // Dummy cells are mapped too; 1e-9 allows for sin and cos of the angle not being exact.
    for (int i = 1; i <= g.ncellsD; ++i) {
      EXPECT_NEAR(g.xglobal(i), c.gx(g.x(i), g.y(i)), 1e-9);
      EXPECT_NEAR(g.yglobal(i), c.gy(g.x(i), g.y(i)), 1e-9);
    }
  }
}

TEST_F(Geometry, ProjectionNames) {
  GridGeometry g = cartesian({10, 10}, {10, 10}, {}, d);
  s.grid_proj.horiz_datum = kDatumNad83;
  s.grid_proj.horiz_system = kSystemUtm;
  s.grid_proj.zone = 17;
  s.grid_proj.vert_datum = 7;
  s.grid_proj.vert_units = 3;
  compute(g);
  // The zone is written in a four-character field.
  EXPECT_EQ(g.horiz_projection_name, "\"NAD83, UTM, ZONE   17, METERS\"");
  EXPECT_EQ(g.vert_datum_name, "\"NAVD88, US_FEE\"");

  GridGeometry h = cartesian({10, 10}, {10, 10}, {}, d);
  s.grid_proj.zone = 12345;
  compute(h);
  // A zone too wide for its field is written as asterisks.
  EXPECT_EQ(h.horiz_projection_name, "\"NAD83, UTM, ZONE ****, METERS\"");
}

TEST_F(Geometry, HorizontalUnitsMustBeMeters) {
  for (int units : {kUnitsFeet, kUnitsDegrees}) {
    GridGeometry g = cartesian({10, 10}, {10, 10}, {}, d);
    s.grid_proj.horiz_units = units;
    const std::string text = fatal([&] { compute(g); });
    EXPECT_NE(text.find("ERROR: Input horizontal units must be meters"), std::string::npos);
    // The unit check comes before any metric is stored, so areap stays empty.
    EXPECT_TRUE(g.areap.empty());
  }
}

// A 100 m cell with two 50 m cells across its north side.
TEST_F(Geometry, TelescopingNorthSide) {
  // Cell 1 is 100 m square centred at (50, 50); cells 2 and 3, 50 m square, sit at (25, 125) and
  // (75, 125), each across one of cell 1's two north faces.
  GridGeometry g = by_hand({
      {50, 50, 100, 100, {{1, 2}, {1, 3}, {2, 0}, {3, 0}, {4, 0}}},
      {25, 125, 50, 50, {{1, 0}, {2, 3}, {3, 1}, {4, 0}}},
      {75, 125, 50, 50, {{1, 0}, {2, 0}, {3, 1}, {4, 2}}},
  });
  compute(g);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_DOUBLE_EQ(g.ds(k, 1), 50.0);
    // From the big centre to the middle of each half face: x offsets of -25 and +25, y offset 50.
    EXPECT_DOUBLE_EQ(g.rx(k, 1), k == 1 ? -25.0 : 25.0);
    EXPECT_DOUBLE_EQ(g.ry(k, 1), 50.0);
    // Centre distance across the face: 125 - 50 = 75 in y.
    EXPECT_DOUBLE_EQ(g.dn(k, 1), 75.0);
    EXPECT_DOUBLE_EQ(g.rpx(k, 1), g.rx(k, 1));
    EXPECT_DOUBLE_EQ(g.rny(k, 1), 50.0);
    // Both small cells face back through their own face 3, the south one.
    EXPECT_EQ(g.kface_nb(k, 1), 3);
  }
  // Seen from a small cell, the big cell's centre is off to the side.
  EXPECT_DOUBLE_EQ(g.ds(3, 2), 50.0);
  // rx is 50 - 25 = 25, the big centre's x less the small one's; ry is -25, down to the shared
  // edge at y = 100.
  EXPECT_DOUBLE_EQ(g.rx(3, 2), 25.0);
  EXPECT_DOUBLE_EQ(g.ry(3, 2), -25.0);
  EXPECT_DOUBLE_EQ(g.rx(3, 3), -25.0);
  EXPECT_EQ(g.kface_nb(3, 2), 1);
  EXPECT_EQ(g.kface_nb(3, 3), 2);
  // All three cells touch the telescoping side, so all are joint and none is simple.
  EXPECT_EQ(g.ncells_joint, 3);
  EXPECT_EQ(g.ncells_simple, 0);
  // Ownership: the big cell owns all five faces, the small ones what is left.
  EXPECT_EQ(g.nface_sel(1), 5);
  // Cell 2 owns its two dummy faces and its east face to cell 3, the lower-numbered side of that
  // pair; its south face belongs to cell 1.
  EXPECT_EQ(g.nface_sel(2), 3);
  // Cell 3 is left with its north and east dummy faces.
  EXPECT_EQ(g.nface_sel(3), 2);
  EXPECT_EQ(g.nnbrx(1), 2);
  // Cell 1's east and west faces are its faces 3 and 5, after the two north faces.
  EXPECT_EQ(g.inbrx(1, 1), 3);
  EXPECT_EQ(g.inbrx(2, 1), 5);
  EXPECT_EQ(g.nnbry(1), 3);
}

TEST_F(Geometry, JointCellsBySizeRatio) {
  // Two cells side by side (east-west) of heights 10 and h: joint beyond a factor 1.2 either
  // way (12 / 10 is exactly 1.2; 8 / 10 is 0.8 but 10 / 8 is 1.25).
  struct Case {
    double h;
    int joint;
  };
  // Heights 10 and 12 keep the ratio within 1.2; 12.5 gives 1.25 and 8 gives 10 / 8 = 1.25, so
  // both cells become joint.
  for (const Case c : {Case{10.0, 0}, Case{12.0, 0}, Case{12.5, 2}, Case{8.0, 2}}) {
    SCOPED_TRACE(c.h);
    GridGeometry g = by_hand({
        {5, 5, 10, 10, {{1, 0}, {2, 2}, {3, 0}, {4, 0}}},
        {15, 5, 10, c.h, {{1, 0}, {2, 0}, {3, 0}, {4, 1}}},
    });
    compute(g);
    EXPECT_EQ(g.ncells_joint, c.joint);
    // The shared face is as long as the shorter of the two sides.
    EXPECT_DOUBLE_EQ(g.ds(2, 1), std::min(10.0, c.h));
  }
}

TEST_F(Geometry, BrokenTopologyIsFatal) {
  struct Case {
    const char* what;
    std::vector<HandCell> cells;
    std::string expected;
  };
  // Each case breaks one rule of the by-hand grid; the messages name cells by their map ids (101,
  // 102) and a dummy neighbour as 0.
  const Case cases[] = {
      {"zero width",
       {{5, 5, 10, 10, {{1, 0}, {2, 2}, {3, 0}, {4, 0}}},
        {15, 5, 0, 10, {{1, 0}, {2, 0}, {3, 0}, {4, 1}}}},
       "ERROR: Problem in calculating cell face length at:\n  Cell: 102\n  Face: 1\n"
       "  Neighbor: 0\n"},
      {"centres level across the face",
       {{5, 5, 10, 10, {{1, 0}, {2, 2}, {3, 0}, {4, 0}}},
        {5, 5, 10, 10, {{1, 0}, {2, 0}, {3, 0}, {4, 1}}}},
       "ERROR: Problem in calculating cell distance at:\n  Cell: 101\n  Face: 2\n"
       "  Neighbor: 102\n"},
      {"neighbour that does not point back",
       {{5, 5, 10, 10, {{1, 0}, {2, 2}, {3, 0}, {4, 0}}},
        {15, 5, 10, 10, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}}},
       "ERROR: Problem is calculating backwards cell to cell connectivity\n  Cell: 101\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridGeometry g = by_hand(c.cells);
    // fatal expects a FatalError and returns what was written to the console up to it.
    const std::string text = fatal([&] { compute(g); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kav
