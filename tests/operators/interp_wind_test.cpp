// Stencils from a curvilinear wind grid to cell centres: exact on bilinear fields, the search
// order, skewed quadrilaterals, the nearest-node fallback and the corner acceptance rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "operators/interp.h"
#include "operators/interp_kernels.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

// A wind grid of ni by nj nodes: node (i, j) at map(i, j).
struct WindGrid {
  Array2<double> x, y;
  WindGrid(int ni, int nj, const std::function<std::pair<double, double>(double, double)>& map) {
    x.resize(ni, nj);
    y.resize(ni, nj);
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) std::tie(x(i, j), y(i, j)) = map(i, j);
  }
};

Array1<double> vals(std::initializer_list<double> v) {
  Array1<double> a(static_cast<int>(v.size()));
  int k = 1;
  for (double d : v) a(k++) = d;
  return a;
}

// Rows (i) run south along y, columns (j) east along x; a rotated grid turns by 30 degrees.
std::pair<double, double> rotated(double i, double j) {
  const double a = std::numbers::pi / 6.0;
  const double u = 100.0 * (j - 1), v = -50.0 * (i - 1);
  return {1000.0 + u * std::cos(a) - v * std::sin(a), 2000.0 + u * std::sin(a) + v * std::cos(a)};
}

TEST(InterpWindStencil, BilinearFieldsAreExactAndTheCentreWeighsAQuarter) {
  testing::CapturedDiag cd;
  const WindGrid rect(4, 5, [](double i, double j) {
    return std::pair{10.0 * (j - 1), 300.0 - 20.0 * (i - 1)};
  });
  const WindGrid rot(4, 5, rotated);
  // Points by their position (i, j) in grid index space.
  const double pi[] = {1.5, 2.25, 3.9, 1.0, 2.0};
  const double pj[] = {1.5, 3.7, 4.1, 2.5, 5.0};
  for (const WindGrid* g : {&rect, &rot}) {
    Array1<double> xc(5), yc(5);
    for (int c = 1; c <= 5; ++c) {
      // Inside a parallelogram the position is bilinear (here affine) in the indices.
      const auto [x, y] = g == &rect
                              ? std::pair{10.0 * (pj[c - 1] - 1), 300.0 - 20.0 * (pi[c - 1] - 1)}
                              : rotated(pi[c - 1], pj[c - 1]);
      xc(c) = x;
      yc(c) = y;
    }
    const WindStencil st = interp_coef_wind2tel(cd.d, g->x, g->y, 5, xc, yc);
    // A field bilinear in the grid's own axes, a + b s + c t + d s t, is exact; on the
    // axis-parallel grid that is a + b x + c y + d x y.
    auto f = [](double i, double j) { return 3.0 + 2.0 * j - 0.5 * i + 0.25 * i * j; };
    Array2<double> v(4, 5);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 5; ++j) v(i, j) = f(i, j);
    Array1<double> out(5);
    interp_scal_curv2tel(st, WindValueRule{}, v, out);
    for (int c = 1; c <= 5; ++c) EXPECT_NEAR(out(c), f(pi[c - 1], pj[c - 1]), 1e-9) << c;
    // The centre of the first quadrilateral.
    EXPECT_EQ(st.ij(1, 1), 1);
    EXPECT_EQ(st.ij(2, 1), 1);
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(st.wij(k, 1), 0.25, 1e-12);
    // A node on the last column, on the edge of the quadrilaterals (1, 4) and (2, 4), belongs to
    // the first in search order.
    EXPECT_EQ(st.ij(1, 5), 1);
    EXPECT_EQ(st.ij(2, 5), 4);
  }
  // x y on the axis-parallel grid.
  Array1<double> xc = vals({3.0, 27.5, 11.0}), yc = vals({291.0, 250.0, 282.0});
  const WindStencil st = interp_coef_wind2tel(cd.d, rect.x, rect.y, 3, xc, yc);
  Array2<double> v(4, 5);
  auto h = [](double x, double y) { return 1.0 + 0.3 * x - 0.2 * y + 0.01 * x * y; };
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 5; ++j) v(i, j) = h(rect.x(i, j), rect.y(i, j));
  Array1<double> out(3);
  interp_scal_curv2tel(st, WindValueRule{}, v, out);
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(out(c), h(xc(c), yc(c)), 1e-9);
  EXPECT_EQ(cd.screen().find("No wind grid cell"), std::string::npos);
}

TEST(InterpWindStencil, SkewedQuadrilateralHoldsItsPoints) {
  testing::CapturedDiag cd;
  // One quadrilateral far from a parallelogram: twice the area of one of its triangles as the
  // reference would take in points outside it, such as (2, 5).
  Array2<double> x(2, 2), y(2, 2);
  x(1, 1) = 0.0, y(1, 1) = 0.0;
  x(2, 1) = 10.0, y(2, 1) = 0.0;
  x(2, 2) = 10.0, y(2, 2) = 10.0;
  x(1, 2) = 0.0, y(1, 2) = 3.0;
  Array1<double> xc = vals({2.0, 8.0, 5.0, 2.0}), yc = vals({2.5, 8.0, 4.0, 5.0});
  const WindStencil st = interp_coef_wind2tel(cd.d, x, y, 4, xc, yc);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(st.ij(1, c), 1) << c;
    double sum = 0.0;
    for (int k = 1; k <= 4; ++k) {
      EXPECT_GE(st.wij(k, c), 0.0);
      sum += st.wij(k, c);
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
  EXPECT_EQ(st.wij(1, 4), 1.0);
  EXPECT_NE(cd.screen().find("  Cell=4, x=2m, y=5m"), std::string::npos) << cd.screen();
  EXPECT_EQ(cd.screen().find("Cell=1,"), std::string::npos) << cd.screen();
  EXPECT_NEAR(wind_quad_area(x, y, 1, 1), 0.5 * (3.0 + 10.0) * 10.0, 1e-12);
}

TEST(InterpWindStencil, CellOutsideTheGridTakesTheNearestFirstCorner) {
  testing::CapturedDiag cd;
  const WindGrid g(3, 3, [](double i, double j) {
    return std::pair{10.0 * (j - 1), -10.0 * (i - 1)};
  });
  // Beyond the last column: the nearest first corner is in the second-last column.
  Array1<double> xc = vals({35.0, -4.0}), yc = vals({-10.0, 1.0});
  const WindStencil st = interp_coef_wind2tel(cd.d, g.x, g.y, 2, xc, yc);
  EXPECT_EQ(st.ij(1, 1), 2);
  EXPECT_EQ(st.ij(2, 1), 2);
  EXPECT_EQ(st.ij(1, 2), 1);
  EXPECT_EQ(st.ij(2, 2), 1);
  for (int c = 1; c <= 2; ++c) {
    EXPECT_EQ(st.wij(1, c), 1.0);
    EXPECT_EQ(st.wij(2, c) + st.wij(3, c) + st.wij(4, c), 0.0);
  }
  const std::string s = cd.screen();
  EXPECT_NE(s.find("No wind grid cell found for:\n"), std::string::npos) << s;
  EXPECT_NE(s.find("  Cell=1, x=35m, y=-10m"), std::string::npos) << s;
  EXPECT_NE(s.find("  Using nearest neighbor"), std::string::npos) << s;
}

TEST(InterpWindStencil, UnusableCornersAreLeftOutAndTheRestRenormalised) {
  // One cell at the quadrilateral's centre (weights 0.25), one without a stencil.
  WindStencil st;
  st.ij.resize(2, 2, 0);
  st.wij.resize(4, 2, 0.0);
  st.ij(1, 1) = st.ij(2, 1) = 1;
  for (int k = 1; k <= 4; ++k) st.wij(k, 1) = 0.25;
  const WindValueRule pres{-9999.0, 100000.0, 110000.0, 101325.0};
  struct Case {
    const char* name;
    double v11, v21, v12, v22;
    double want;
  };
  const Case cases[] = {
      {"all usable", 101000, 101200, 101400, 101600, 101300},
      {"one undefined", -9999.0004, 101200, 101400, 101600, 101400},
      {"100000 lies outside the open range", 100000, 101200, 101400, 101600, 101400},
      {"110000 likewise", 101000, 110000, 101400, 101600, (101000 + 101400 + 101600) / 3.0},
      {"none usable", -9999, 100000, 99000, 120000, 101325},
  };
  for (const Case& k : cases) {
    Array2<double> v(2, 2);
    v(1, 1) = k.v11, v(2, 1) = k.v21, v(1, 2) = k.v12, v(2, 2) = k.v22;
    Array1<double> out(2);
    interp_scal_curv2tel(st, pres, v, out);
    EXPECT_NEAR(out(1), k.want, 1e-9) << k.name;
    EXPECT_EQ(out(2), 101325.0) << k.name;  // no stencil
  }
  // Vector: one bad component removes its corner for both.
  const WindValueRule wind{-9999.0, -100.0, 100.0, 0.0};
  Array2<double> vx(2, 2, 4.0), vy(2, 2, -2.0);
  vx(1, 1) = 8.0;
  vy(1, 1) = 150.0;
  Array1<double> ox(2), oy(2);
  interp_vec_curv2tel(st, wind, vx, ox, vy, oy);
  EXPECT_NEAR(ox(1), 4.0, 1e-12);
  EXPECT_NEAR(oy(1), -2.0, 1e-12);
  EXPECT_EQ(ox(2), 0.0);
  vx.fill(-9999.0);
  interp_vec_curv2tel(st, wind, vx, ox, vy, oy);
  EXPECT_EQ(ox(1), 0.0);
  EXPECT_EQ(oy(1), 0.0);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The older wind builder, with the cells in a turned frame, finds the quadrilaterals the builder
// in use finds for the same centres; a centre outside the grid gets no stencil and a line. The
// one-call applier is the vector and the scalar applier together.
TEST(InterpWindOlder, SameStencilsThroughTheWindowAndOneCallApplier) {
  const int ni = 7, nj = 6;
  Array2<double> xw(ni, nj), yw(ni, nj), vx(ni, nj), vy(ni, nj), v(ni, nj);
  for (int i = 1; i <= ni; ++i) {
    for (int j = 1; j <= nj; ++j) {
      xw(i, j) = 100.0 * i + 7.0 * j;
      yw(i, j) = 80.0 * j - 5.0 * i;
      vx(i, j) = 0.1 * i;
      vy(i, j) = -0.2 * j;
      v(i, j) = 1000.0 + i * j;
    }
  }
  const double x0 = 150.0, y0 = 60.0, angle = 20.0;
  const int n = 9;
  Array1<double> xl(n), yl(n), xg(n), yg(n);
  const double th = angle * 3.14159265358979323846 / 180.0;
  for (int c = 1; c <= n; ++c) {
    xl(c) = 45.0 * c;
    yl(c) = 30.0 + 20.0 * (c % 4);
    xg(c) = x0 + xl(c) * std::cos(th) - yl(c) * std::sin(th);
    yg(c) = y0 + xl(c) * std::sin(th) + yl(c) * std::cos(th);
  }
  xl(n) = 5000.0;  // far outside
  xg(n) = x0 + xl(n) * std::cos(th) - yl(n) * std::sin(th);
  yg(n) = y0 + xl(n) * std::sin(th) + yl(n) * std::cos(th);
  testing::CapturedDiag q;
  const WindStencil a = interp_coef_wind2tel_window(q.d, xw, yw, n, xl, yl, x0, y0, angle);
  const WindStencil b = interp_coef_wind2tel(q.d, xw, yw, n, xg, yg);
  for (int c = 1; c < n; ++c) {
    ASSERT_GT(b.wij(1, c) + b.wij(2, c) + b.wij(3, c) + b.wij(4, c), 0.0) << c;
    EXPECT_EQ(a.ij(1, c), b.ij(1, c)) << c;
    EXPECT_EQ(a.ij(2, c), b.ij(2, c)) << c;
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(a.wij(k, c), b.wij(k, c), 1e-12) << c;
  }
  EXPECT_EQ(a.ij(1, n), 0);
  EXPECT_NE(q.screen().find("  No wind grid cell found for KAV cell i,x,y = 9"), std::string::npos);
  EXPECT_NE(q.screen().find("  Expanding search: "), std::string::npos);

  WindValueRule r;
  Array1<double> ox(n), oy(n), o(n), px(n), py(n), ps(n);
  interp_curv2pts(a, r, vx, vy, v, ox, oy, o);
  interp_vec_curv2tel(a, r, vx, px, vy, py);
  interp_scal_curv2tel(a, r, v, ps);
  EXPECT_EQ(ox, px);
  EXPECT_EQ(oy, py);
  EXPECT_EQ(o, ps);
}

// The triangle builder for listed cells in a turned frame is the point builder at their places.
TEST(InterpTriToCells, ListedCellsInATurnedFrame) {
  Array1<double> xn(4), yn(4);
  xn(1) = 0.0, yn(1) = 0.0;
  xn(2) = 10.0, yn(2) = 0.0;
  xn(3) = 10.0, yn(3) = 10.0;
  xn(4) = 0.0, yn(4) = 10.0;
  Array2<int> elem(3, 2);
  const int tri[2][3] = {{1, 2, 3}, {1, 3, 4}};
  for (int e = 1; e <= 2; ++e)
    for (int k = 1; k <= 3; ++k) elem(k, e) = tri[e - 1][k - 1];
  Array1<double> xc(5), yc(5);
  for (int c = 1; c <= 5; ++c) {
    xc(c) = 1.5 * c;
    yc(c) = 0.5 + 0.4 * c;
  }
  Array1<int> cells(3);
  cells(1) = 2, cells(2) = 5, cells(3) = 4;
  const double x0 = 2.0, y0 = 1.0, angle = 30.0, th = angle * 3.14159265358979323846 / 180.0;
  Array1<double> xp(3), yp(3);
  for (int m = 1; m <= 3; ++m) {
    xp(m) = x0 + xc(cells(m)) * std::cos(th) - yc(cells(m)) * std::sin(th);
    yp(m) = y0 + xc(cells(m)) * std::sin(th) + yc(cells(m)) * std::cos(th);
  }
  testing::CapturedDiag q;
  const PointStencil a =
      interp_coef_tri2cells(q.d, xn, yn, elem, cells, xc, yc, x0, y0, angle, 5.0);
  const PointStencil b = interp_coef_tri2pts(q.d, xn, yn, elem, xp, yp, 5.0);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.idx, b.idx);
  EXPECT_EQ(a.wt, b.wt);
  for (int m = 1; m <= 3; ++m) {
    if (a.count(m) != 3) continue;
    double value = 0.0;
    for (int k = 1; k <= 3; ++k)
      value += a.wt(k, m) * (2.0 + 0.5 * xn(a.idx(k, m)) - yn(a.idx(k, m)));
    EXPECT_NEAR(value, 2.0 + 0.5 * xp(m) - yp(m), 1e-12) << m;
  }
}

}  // namespace
}  // namespace kav
