// Stencils from a triangular mesh to points: barycentric weights, the nearest-node fallback and
// its cut-off weight.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fatal_error.h"
#include "operators/interp.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

TEST(InterpTriCoef, WeightsReproduceLinearFieldsAtVerticesEdgesAndInside) {
  testing::CapturedDiag cd;
  // Projected coordinates of millions of metres keep their digits through the normalisation.
  const std::array<double, 3> xt = {4.0e5, 4.1e5, 4.02e5};
  const std::array<double, 3> yt = {4.6e6, 4.601e6, 4.615e6};
  auto f = [](double x, double y) { return 2.0 + 3e-3 * x - 7e-4 * y; };
  struct Case {
    double x, y;
  };
  const Case cases[] = {
      {xt[0], yt[0]},
      {0.5 * (xt[0] + xt[1]), 0.5 * (yt[0] + yt[1])},
      {(xt[0] + xt[1] + xt[2]) / 3, (yt[0] + yt[1] + yt[2]) / 3},
      {0.2 * xt[0] + 0.3 * xt[1] + 0.5 * xt[2], 0.2 * yt[0] + 0.3 * yt[1] + 0.5 * yt[2]}};
  for (const Case& c : cases) {
    std::array<double, 3> w{};
    interp_tri_coef(cd.d, c.x, c.y, xt, yt, w);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-14);
    const double v = w[0] * f(xt[0], yt[0]) + w[1] * f(xt[1], yt[1]) + w[2] * f(xt[2], yt[2]);
    EXPECT_NEAR(v, f(c.x, c.y), 1e-9) << c.x << " " << c.y;
  }
  std::array<double, 3> w{};
  interp_tri_coef(cd.d, xt[1], yt[1], xt, yt, w);
  EXPECT_NEAR(w[1], 1.0, 1e-14);
  interp_tri_coef(cd.d, 0.5 * (xt[1] + xt[2]), 0.5 * (yt[1] + yt[2]), xt, yt, w);
  EXPECT_NEAR(w[0], 0.0, 1e-14);  // on the edge opposite the first vertex
}

TEST(InterpTriCoef, TriangleWithoutAreaStopsWithTheDump) {
  testing::CapturedDiag cd;
  std::array<double, 3> w{};
  EXPECT_THROW(interp_tri_coef(cd.d, 1.0, 1.0, {0.0, 1.0, 2.0}, {0.0, 1.0, 2.0}, w), FatalError);
  const std::string s = cd.screen();
  EXPECT_NE(s.find("ERROR: Problem calculating interpolation coefficients"), std::string::npos);
  EXPECT_NE(s.find("sum = w(1:3) = "), std::string::npos);
  EXPECT_NE(s.find("xt(1:3) = "), std::string::npos);
  EXPECT_NE(s.find("Press any key to continue."), std::string::npos);
}

TEST(InterpCutoffWeight, OneAtTheSourceHalfAtHalfTheDistanceZeroBeyond) {
  EXPECT_DOUBLE_EQ(interp_cutoff_weight(0.0, 1.0e6), 1.0);
  EXPECT_NEAR(interp_cutoff_weight(5.0e5, 1.0e6), 0.5, 1e-15);
  EXPECT_DOUBLE_EQ(interp_cutoff_weight(1.0e6, 1.0e6), 0.0);
  EXPECT_DOUBLE_EQ(interp_cutoff_weight(3.0e6, 1.0e6), 0.0);
  EXPECT_DOUBLE_EQ(interp_cutoff_weight(1.0e5, 1.0e20), 1.0);
}

TEST(InterpCoefTri2Pts, PointsInsideTakeTheirTriangleOthersTheNearestNode) {
  testing::CapturedDiag cd;
  // A unit square split along its diagonal, and a degenerate triangle that never holds a point.
  Array1<double> xn(5), yn(5);
  xn(1) = 0;
  yn(1) = 0;
  xn(2) = 1;
  yn(2) = 0;
  xn(3) = 1;
  yn(3) = 1;
  xn(4) = 0;
  yn(4) = 1;
  xn(5) = 2;
  yn(5) = 2;
  Array2<int> el(3, 3);
  const int corners[3][3] = {{1, 3, 5}, {1, 2, 3}, {1, 3, 4}};  // the first has no area
  for (int e = 1; e <= 3; ++e)
    for (int k = 1; k <= 3; ++k) el(k, e) = corners[e - 1][k - 1];
  Array1<double> xp(3), yp(3);
  xp(1) = 0.75;
  yp(1) = 0.25;  // second triangle
  xp(2) = 0.25;
  yp(2) = 0.75;  // third
  xp(3) = 5.0;
  yp(3) = 5.0;  // outside: nearest node 5
  for (double r : {1.0e20, 1.0e6}) {
    const PointStencil s = interp_coef_tri2pts(cd.d, xn, yn, el, xp, yp, r);
    EXPECT_EQ(s.count(1), 3);
    EXPECT_EQ(s.idx(2, 1), 2);
    EXPECT_NEAR(s.wt(1, 1) * 0 + s.wt(2, 1) * 1 + s.wt(3, 1) * 1, 0.75, 1e-14);  // x
    EXPECT_EQ(s.count(2), 3);
    EXPECT_EQ(s.idx(3, 2), 4);
    EXPECT_EQ(s.count(3), 0);
    EXPECT_EQ(s.idx(1, 3), 5);
    EXPECT_EQ(s.idx(2, 3), 0);
    EXPECT_DOUBLE_EQ(s.wt(2, 3), 0.0);
    EXPECT_NEAR(s.wt(1, 3), interp_cutoff_weight(std::sqrt(18.0), r), 1e-12);
  }
}

}  // namespace
}  // namespace kav
