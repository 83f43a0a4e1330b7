// Stencils from a triangular mesh to points: barycentric weights, the nearest-node fallback and
// its cut-off weight.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fatal_error.h"
#include "operators/interp.h"
#include "operators/interp_kernels.h"
#include "operators/interp_wave.h"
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
    EXPECT_EQ(s.count(3), 1);  // its nearest node alone
    EXPECT_EQ(s.idx(1, 3), 5);
    EXPECT_EQ(s.idx(2, 3), 0);
    EXPECT_DOUBLE_EQ(s.wt(2, 3), 0.0);
    EXPECT_NEAR(s.wt(1, 3), interp_cutoff_weight(std::sqrt(18.0), r), 1e-12);
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The one-point kernels that no builder calls: weights that sum to 1, exactness on the fields
// each is made for, and the bilinear map and its inverse as a round trip.
TEST(InterpKernels, WeightsExactnessAndRoundTrips) {
  // One dimension: linear held at the ends; the parabola through three points is exact inside.
  const std::array<double, 2> x2{2.0, 6.0}, y2{1.0, -3.0};
  EXPECT_DOUBLE_EQ(interp_1d_linear(x2, y2, 3.0), 0.0);
  EXPECT_DOUBLE_EQ(interp_1d_linear(x2, y2, -5.0), 1.0);
  EXPECT_DOUBLE_EQ(interp_1d_linear(x2, y2, 9.0), -3.0);
  auto parabola = [](double x) { return 2.0 - 0.5 * x + 0.25 * x * x; };
  const std::array<double, 3> x3{-1.0, 0.5, 3.0};
  const std::array<double, 3> y3{parabola(-1.0), parabola(0.5), parabola(3.0)};
  for (double xi : {-0.7, 0.0, 0.5, 1.9, 2.99}) {
    EXPECT_NEAR(interp_1d_quadratic(x3, y3, xi), parabola(xi), 1e-13) << xi;
  }
  EXPECT_EQ(interp_1d_quadratic(x3, y3, -4.0), y3[0]);
  EXPECT_EQ(interp_1d_quadratic(x3, y3, 4.0), y3[2]);

  // Scattered sources around a target (projected coordinates, large offsets).
  const std::array<double, 5> xs{500010.0, 500003.0, 499990.0, 499996.0, 500012.0};
  const std::array<double, 5> ys{4100002.0, 4100011.0, 4100004.0, 4099991.0, 4099990.0};
  const double xt = 500001.0, yt = 4100000.5;
  auto linear = [](double x, double y) { return 3.0 + 0.02 * (x - 5e5) - 0.05 * (y - 4.1e6); };
  std::array<double, 5> w{};
  for (int kernel = 0; kernel < 3; ++kernel) {
    SCOPED_TRACE(kernel);
    if (kernel == 0) interp_weights_idw(xt, yt, xs, ys, 2.0, w);
    if (kernel == 1) interp_weights_linear(xt, yt, xs, ys, w);
    if (kernel == 2) {
      testing::CapturedDiag q;
      std::array<double, 4> wq{};
      interp_quad_coef(q.d, xt, yt, {xs[0], xs[1], xs[2], xs[3]}, {ys[0], ys[1], ys[2], ys[3]}, wq);
      w = {wq[0], wq[1], wq[2], wq[3], 0.0};
    }
    double sum = 0.0, value = 0.0;
    for (size_t k = 0; k < 5; ++k) {
      sum += w[k];
      value += w[k] * linear(xs[k], ys[k]);
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    if (kernel == 1) {
      EXPECT_NEAR(value, linear(xt, yt), 1e-9);
    }
  }
  // Inverse distance by hand: distances 1 and 3, power 1: 3/4 and 1/4; a source on the target
  // takes everything.
  std::array<double, 2> w2{};
  interp_weights_idw(0.0, 0.0, std::array<double, 2>{1.0, 0.0}, std::array<double, 2>{0.0, 3.0},
                     1.0, w2);
  EXPECT_DOUBLE_EQ(w2[0], 0.75);
  EXPECT_DOUBLE_EQ(w2[1], 0.25);
  interp_weights_idw(1.0, 0.0, std::array<double, 2>{1.0, 0.0}, std::array<double, 2>{0.0, 3.0},
                     1.0, w2);
  EXPECT_EQ(w2[0], 1.0);
  EXPECT_EQ(w2[1], 0.0);

  // A skewed quadrilateral: the forward map of (xi, eta), inverted, gives them back, and the
  // corner weights reproduce the point.
  const std::array<double, 4> xq{0.0, 10.0, 12.0, 1.0}, yq{0.0, 1.0, 9.0, 7.0};
  const std::array<double, 4> a = interp_bilinear_coef(xq), b = interp_bilinear_coef(yq);
  EXPECT_EQ(a, (std::array<double, 4>{0.0, 10.0, 1.0, 1.0}));
  for (auto [s, t] :
       {std::pair{0.3, 0.6}, std::pair{0.0, 0.0}, std::pair{1.0, 0.5}, std::pair{0.9, 0.05}}) {
    const double xp = a[0] + a[1] * s + a[2] * t + a[3] * s * t;
    const double yp = b[0] + b[1] * s + b[2] * t + b[3] * s * t;
    std::array<double, 4> wb{};
    ASSERT_TRUE(interp_bilinear_inverse(xq, yq, xp, yp, wb)) << s << " " << t;
    EXPECT_NEAR(wb[1] + wb[2], s, 1e-12);
    EXPECT_NEAR(wb[2] + wb[3], t, 1e-12);
    double px = 0.0, py = 0.0;
    for (size_t k = 0; k < 4; ++k) {
      px += wb[k] * xq[k];
      py += wb[k] * yq[k];
    }
    EXPECT_NEAR(px, xp, 1e-11);
    EXPECT_NEAR(py, yp, 1e-11);
  }
  std::array<double, 4> out{};
  EXPECT_FALSE(interp_bilinear_inverse(xq, yq, 20.0, 3.0, out));
  EXPECT_EQ(out, (std::array<double, 4>{}));
}

// Face values from node values: the mean of each face's two nodes, the last face closing on
// the first node.
TEST(InterpKernels, NodeToFace) {
  GridGeometry g;
  g.ncells = 1;
  g.ncface.resize(1, 3);
  g.cell2node.resize(4, 1, 0);
  g.cell2node(1, 1) = 2;
  g.cell2node(2, 1) = 3;
  g.cell2node(3, 1) = 1;
  const Array1<double> node = [] {
    Array1<double> n(3);
    n(1) = 1.0;
    n(2) = 3.0;
    n(3) = 7.0;
    return n;
  }();
  Array2<double> face(4, 1, -1.0);
  interp_node2face(g, node, face);
  EXPECT_EQ(face(1, 1), 5.0);
  EXPECT_EQ(face(2, 1), 4.0);
  EXPECT_EQ(face(3, 1), 2.0);
  EXPECT_EQ(face(4, 1), -1.0);
}

}  // namespace
}  // namespace kav
