// Stencils from a grid of cells to points: coincident centres, bilinear rectangles, triangles at
// telescoping joints and the nearest-cell fallback.
#include <gtest/gtest.h>

#include <cmath>

#include "operators/interp.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

// A Cartesian grid of ni by nj cells of size dx by dy in its own frame, numbered row by row.
CellGrid cart(int ni, int nj, double dx, double dy) {
  CellGrid g;
  g.ncells = ni * nj;
  const int n = g.ncells;
  g.xc.resize(n);
  g.yc.resize(n);
  g.dx.resize(n, dx);
  g.dy.resize(n, dy);
  g.nb.resize(4, n, 0);
  g.side.resize(4, n, 0);
  g.nnb.resize(n, 4);
  g.active.resize(n, 1);
  for (int j = 1; j <= nj; ++j) {
    for (int i = 1; i <= ni; ++i) {
      const int c = (j - 1) * ni + i;
      g.xc(c) = (i - 0.5) * dx;
      g.yc(c) = (j - 0.5) * dy;
      g.nb(1, c) = j < nj ? c + ni : 0;
      g.nb(2, c) = i < ni ? c + 1 : 0;
      g.nb(3, c) = j > 1 ? c - ni : 0;
      g.nb(4, c) = i > 1 ? c - 1 : 0;
      for (int k = 1; k <= 4; ++k) g.side(k, c) = k;
    }
  }
  g.nactive = n;
  return g;
}

Array1<double> pts(std::initializer_list<double> v) {
  Array1<double> a(static_cast<int>(v.size()));
  int i = 1;
  for (double x : v) a(i++) = x;
  return a;
}

TEST(InterpGrid2Pts, CountCodesOfTheFourRules) {
  testing::CapturedDiag cd;
  const CellGrid g = cart(3, 3, 10.0, 10.0);
  // A centre (also a rectangle corner), the midpoint of four centres, 500 km east of the grid.
  const PointStencil s = interp_coef_grid2pts(cd.d, g, pts({15.0, 10.0, 25.0 + 5.0e5}),
                                              pts({15.0, 10.0, 25.0}), 1.0e6);
  EXPECT_EQ(s.count(1), 1);
  EXPECT_EQ(s.idx(1, 1), 5);
  EXPECT_DOUBLE_EQ(s.wt(1, 1), 1.0);
  EXPECT_EQ(s.count(2), 4);
  const int corners[4] = {1, 2, 5, 4};  // c, its east, north-east and north neighbours
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(s.idx(k, 2), corners[k - 1]);
    EXPECT_DOUBLE_EQ(s.wt(k, 2), 0.25);
  }
  EXPECT_EQ(s.count(3), 1);  // its nearest cell alone
  EXPECT_EQ(s.idx(1, 3), 9);
  EXPECT_NEAR(s.wt(1, 3), 0.5, 1e-12);
  EXPECT_EQ(s.idx(2, 3), 0);
}

TEST(InterpGrid2Pts, BilinearStencilsReproduceBilinearFieldsInATurnedFrame) {
  testing::CapturedDiag cd;
  CellGrid g = cart(5, 4, 20.0, 30.0);
  g.x0 = 1000.0;
  g.y0 = -500.0;
  g.angle = 30.0;
  auto f = [](double x, double y) { return 1.5 + 0.2 * x - 0.3 * y + 0.01 * x * y; };
  const double th = 30.0 * 3.14159265358979323846 / 180.0;
  Array1<double> x(30), y(30), xl(30), yl(30);
  for (int p = 1; p <= 30; ++p) {
    xl(p) = 10.0 + 80.0 * std::fmod(0.37 * p, 1.0);
    yl(p) = 15.0 + 90.0 * std::fmod(0.61 * p, 1.0);
    x(p) = g.x0 + xl(p) * std::cos(th) - yl(p) * std::sin(th);
    y(p) = g.y0 + xl(p) * std::sin(th) + yl(p) * std::cos(th);
  }
  const PointStencil s = interp_coef_grid2pts(cd.d, g, x, y, 1.0e6);
  for (int p = 1; p <= 30; ++p) {
    ASSERT_EQ(s.count(p), 4) << p;
    double v = 0.0;
    for (int k = 1; k <= 4; ++k) v += s.wt(k, p) * f(g.xc(s.idx(k, p)), g.yc(s.idx(k, p)));
    EXPECT_NEAR(v, f(xl(p), yl(p)), 1e-9) << p;
  }
}

TEST(InterpGrid2Pts, TelescopingJointIsCoveredByATriangle) {
  testing::CapturedDiag cd;
  // A 2 by 2 cell with two half-size cells along its east side.
  CellGrid g;
  g.ncells = 3;
  g.nmaxnb = 6;
  g.xc = pts({1.0, 2.5, 2.5});
  g.yc = pts({1.0, 1.5, 0.5});
  g.dx = pts({2.0, 1.0, 1.0});
  g.dy = g.dx;
  g.nb.resize(6, 3, 0);
  g.side.resize(6, 3, 0);
  g.nnb.resize(3, 2);
  g.active.resize(3, 1);
  g.nb(1, 1) = 2, g.side(1, 1) = 2, g.nb(2, 1) = 3, g.side(2, 1) = 2;
  g.nb(1, 2) = 3, g.side(1, 2) = 3, g.nb(2, 2) = 1, g.side(2, 2) = 4;
  g.nb(1, 3) = 2, g.side(1, 3) = 1, g.nb(2, 3) = 1, g.side(2, 3) = 4;
  const PointStencil s = interp_coef_grid2pts(cd.d, g, pts({1.8}), pts({1.1}), 1.0e6);
  ASSERT_EQ(s.count(1), 3);
  EXPECT_EQ(s.idx(1, 1), 1);
  auto f = [](double x, double y) { return 3.0 - 2.0 * x + 0.5 * y; };
  double v = 0.0;
  for (int k = 1; k <= 3; ++k) v += s.wt(k, 1) * f(g.xc(s.idx(k, 1)), g.yc(s.idx(k, 1)));
  EXPECT_NEAR(v, f(1.8, 1.1), 1e-12);

  // With the half-size cells out of the grid the point falls to its nearest active centre.
  g.active(3) = 0;
  const PointStencil n = interp_coef_grid2pts(cd.d, g, pts({1.8}), pts({1.1}), 1.0e6);
  EXPECT_EQ(n.count(1), 1);
  EXPECT_EQ(n.idx(1, 1), 2);
}

}  // namespace
}  // namespace kav
