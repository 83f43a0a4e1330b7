#include "numerics/polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace kav {
namespace {

using Nodes = std::vector<double>;

// ---------------------------------------------------------------------------------------------
// Areas and point-in-figure tests

TEST(PolygonArea, AnalyticAreasEitherWayRoundAndFarFromTheOrigin) {
  EXPECT_EQ(bbox_overlap({0, 4, 0}, {0, 0, 3}), 6.0);
  EXPECT_EQ(bbox_overlap({0, 0, 4}, {0, 3, 0}), 6.0);  // clockwise
  EXPECT_EQ(bbox_overlap({500000, 500004, 500000}, {4000000, 4000000, 4000003}), 6.0);
  EXPECT_EQ(polygon_area(Nodes{0, 1, 1, 0}, Nodes{0, 0, 1, 1}), 1.0);
  // A concave L of three unit squares.
  EXPECT_EQ(polygon_area(Nodes{0, 2, 2, 1, 1, 0}, Nodes{0, 0, 1, 1, 2, 2}), 3.0);
  EXPECT_EQ(polygon_area(Nodes{0, 1}, Nodes{0, 1}), 0.0);
}

TEST(PointInTriangle, InsideOnTheSidesAndOutside) {
  const std::array<double, 3> x{0, 1, 0}, y{0, 0, 1};
  EXPECT_TRUE(interp_tri_weights(0.25, 0.25, x, y));
  EXPECT_TRUE(interp_tri_weights(0.5, 0.5, x, y));  // on the long side
  EXPECT_TRUE(interp_tri_weights(0.0, 0.0, x, y));  // a corner
  EXPECT_FALSE(interp_tri_weights(0.6, 0.6, x, y));
  EXPECT_FALSE(interp_tri_weights(-0.01, 0.5, x, y));
  EXPECT_TRUE(interp_tri_weights(0.25, 0.25, x, y, bbox_overlap(x, y)));
  // Three corners on a line hold no point, not even their own.
  const std::array<double, 3> cx{0, 1, 2}, cy{0, 1, 2};
  EXPECT_FALSE(interp_tri_weights(1.0, 1.0, cx, cy));
  EXPECT_FALSE(interp_tri_weights(0.0, 0.0, cx, cy));
  // Far from the origin the same decisions hold.
  const double ox = 500000, oy = 4000000;
  const std::array<double, 3> fx{ox, ox + 1, ox}, fy{oy, oy, oy + 1};
  EXPECT_TRUE(interp_tri_weights(ox + 0.25, oy + 0.25, fx, fy));
  EXPECT_FALSE(interp_tri_weights(ox + 0.6, oy + 0.6, fx, fy));
}

// The inside tests by areas on a unit square (as a quadrilateral and as a polygon) and on a
// convex hexagon, also far from the origin; a figure of zero area holds no point.
TEST(PointInFigureByAreas, QuadrilateralsAndPolygons) {
  EXPECT_EQ(quad_area({0, 1, 1, 0}, {0, 0, 1, 1}), 1.0);
  EXPECT_EQ(quad_area({0, 0, 1, 1}, {0, 1, 1, 0}), 1.0);  // clockwise
  EXPECT_EQ(quad_area({500000, 500002, 500002, 500000}, {4000000, 4000000, 4000003, 4000003}), 6.0);
  // The hexagon of area 9: a 2 by 3 rectangle with a triangle of area 1.5 on either side.
  const Nodes hx{0, 2, 3, 2, 0, -1}, hy{0, 0, 1.5, 3, 3, 1.5};
  ASSERT_EQ(polygon_area(hx, hy), 9.0);
  struct {
    double px, py;
    bool in_square, in_hexagon;
  } cases[] = {
      {0.5, 0.5, true, true},     {1.5, 0.5, false, true},  {2.6, 1.5, false, true},
      {2.8, 2.5, false, false},   {0.999, 0.2, true, true}, {1.0, 0.5, true, true},  // a side
      {-0.2, 0.5, false, true},   {-0.9, 1.5, false, true}, {-0.9, 0.5, false, false},
      {50.0, 50.0, false, false},  // far outside: given up after the first triangle
  };
  for (const double ox : {0.0, 500000.0}) {
    const double oy = ox == 0.0 ? 0.0 : 4000000.0;
    const std::array<double, 4> qx{ox, ox + 1, ox + 1, ox}, qy{oy, oy, oy + 1, oy + 1};
    Nodes px(hx), py(hy);
    for (double& v : px) v += ox;
    for (double& v : py) v += oy;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.px << ", " << c.py << " + " << ox);
      const double x = ox + c.px, y = oy + c.py;
      EXPECT_EQ(quad_point_inside(x, y, qx, qy), c.in_square);
      EXPECT_EQ(quad_point_inside(x, y, qx, qy, 1.0), c.in_square);
      EXPECT_EQ(
          polygon_point_inside_area(x, y, Nodes(qx.begin(), qx.end()), Nodes(qy.begin(), qy.end())),
          c.in_square);
      EXPECT_EQ(polygon_point_inside_area(x, y, px, py), c.in_hexagon);
      EXPECT_EQ(polygon_point_inside_area(x, y, px, py, 9.0), c.in_hexagon);
    }
  }
  EXPECT_FALSE(quad_point_inside(0.5, 0.0, {0, 1, 2, 3}, {0, 0, 0, 0}));
  EXPECT_FALSE(polygon_point_inside_area(0.5, 0.0, Nodes{0, 1, 2}, Nodes{0, 0, 0}));
  EXPECT_FALSE(polygon_point_inside_area(0.0, 0.0, Nodes{}, Nodes{}));
  // Against a wrong (too large) area the square holds nothing: the check is on the area.
  EXPECT_FALSE(quad_point_inside(0.5, 0.5, {0, 1, 1, 0}, {0, 0, 1, 1}, 2.0));
}

TEST(PointInPolygon, OrderOfNodesDoesNotMatter) {
  // A convex hexagon, its nodes listed in every order.
  Nodes x{0, 2, 3, 2, 0, -1}, y{0, 0, 1.5, 3, 3, 1.5};
  std::vector<int> perm{0, 1, 2, 3, 4, 5};
  std::vector<std::pair<double, double>> points;
  for (double px = -1.5; px <= 3.5; px += 0.23)
    for (double py = -0.5; py <= 3.5; py += 0.19) points.emplace_back(px, py);
  std::vector<bool> expected;
  for (auto [px, py] : points) expected.push_back(interp_nearest_sort(px, py, x, y));
  EXPECT_TRUE(interp_nearest_sort(1.0, 1.5, x, y));
  EXPECT_FALSE(interp_nearest_sort(3.0, 3.0, x, y));
  int orders = 0;
  while (std::next_permutation(perm.begin(), perm.end()) && ++orders < 200) {
    Nodes px, py;
    for (int k : perm) {
      px.push_back(x[static_cast<size_t>(k)]);
      py.push_back(y[static_cast<size_t>(k)]);
    }
    for (size_t i = 0; i < points.size(); ++i)
      ASSERT_EQ(interp_nearest_sort(points[i].first, points[i].second, px, py), expected[i]);
  }
  EXPECT_FALSE(interp_nearest_sort(0.0, 0.0, Nodes{}, Nodes{}));
}

TEST(PointInPolygon, CrossingAndAreaTestsAgreeOnTriangles) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const std::array<double, 3> x{-0.8, 0.9, 0.1}, y{-0.7, -0.2, 0.85};
  for (int i = 0; i < 2000; ++i) {
    const double px = u(rng), py = u(rng);
    EXPECT_EQ(interp_nearest_sort(px, py, x, y), interp_tri_weights(px, py, x, y))
        << px << " " << py;
  }
}

TEST(PolygonSortNodes, OrdersByAngleAboutTheMeanPoint) {
  Nodes x{1, 0, 1, 0}, y{1, 0, 0, 1};
  polygon_sort_nodes(x, y);
  // atan2(dx, dy) runs from south-west through north-west, north-east to south-east.
  EXPECT_EQ(x, (Nodes{0, 0, 1, 1}));
  EXPECT_EQ(y, (Nodes{0, 1, 1, 0}));
}

// ---------------------------------------------------------------------------------------------
// Segment intersection

TEST(SegmentIntersect, TableOfCases) {
  struct Case {
    double x1, y1, x2, y2, x3, y3, x4, y4;
    int flag;
    double x, y;
  };
  const Case cases[] = {
      {0, 0, 2, 2, 0, 2, 2, 0, 0, 1, 1},    // crossing diagonals
      {0, 0, 1, 1, 2, 0, 3, 1, -1, 0, 0},   // parallel
      {0, 0, 2, 2, 0, 4, 4, 0, 1, 2, 2},    // meet at an end point of the first
      {0, 0, 1, 1, 0, 4, 4, 0, 1, 2, 2},    // lines meet beyond the first segment
      {0, -1, 0, 1, -1, 0, 1, 0, 0, 0, 0},  // axis-parallel segments crossing
      {-1, 0.5, 3, 0.5, 1, 0, 1, 2, 0, 1, 0.5}, {0, 0, 4, 0, 1, 0, 3, 0, -1, 0, 0},  // collinear
  };
  for (const Case& c : cases) {
    const SegmentCrossing s = segment_intersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4);
    EXPECT_EQ(s.flag, c.flag) << c.x1 << "," << c.y1 << " " << c.x3 << "," << c.y3;
    EXPECT_DOUBLE_EQ(s.x, c.x);
    EXPECT_DOUBLE_EQ(s.y, c.y);
  }
}

TEST(SegmentIntersect, FarFromTheOrigin) {
  const double ox = 500000.25, oy = 4000000.5;
  const SegmentCrossing s =
      segment_intersect(ox, oy - 1, ox, oy + 1, ox - 1, oy + 0.3, ox + 1, oy + 0.3);
  EXPECT_EQ(s.flag, 0);
  EXPECT_EQ(s.x, ox);
  EXPECT_NEAR(s.y, oy + 0.3, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// Polygon cell geometry

// The face of g whose midpoint is (mx, my).
const PolygonFace& face_at(const PolygonGeometry& g, double mx, double my, double tol = 1e-9) {
  for (int k = 1; k <= g.face.size(); ++k) {
    const PolygonFace& f = g.face(k);
    if (std::hypot(g.xc + f.rx - mx, g.yc + f.ry - my) < tol) return f;
  }
  ADD_FAILURE() << "no face with midpoint " << mx << ", " << my;
  return g.face(1);
}

// Closed-outline identities that hold for any polygon with outward normals: the face vectors
// sum to zero, the integral of x nx (and of y ny) over the outline is the area, and that of
// r . n over the outline is twice the area.
void expect_closed_outline(const PolygonGeometry& g, double tol) {
  double sx = 0, sy = 0, xnx = 0, yny = 0, rn = 0;
  for (int k = 1; k <= g.face.size(); ++k) {
    const PolygonFace& f = g.face(k);
    EXPECT_NEAR(std::hypot(f.fnx, f.fny), 1.0, 1e-14);
    EXPECT_NEAR(f.dsx, f.fnx * f.ds, 1e-14 * f.ds);
    EXPECT_NEAR(f.rnx + f.rpx, f.rx, tol);
    EXPECT_NEAR(f.rny + f.rpy, f.ry, tol);
    sx += f.dsx;
    sy += f.dsy;
    xnx += f.rx * f.dsx;  // relative to the centre: the centre's own term sums to zero
    yny += f.ry * f.dsy;
    rn += f.rx * f.dsx + f.ry * f.dsy;
  }
  EXPECT_NEAR(sx, 0.0, tol);
  EXPECT_NEAR(sy, 0.0, tol);
  EXPECT_NEAR(xnx, g.area, tol);
  EXPECT_NEAR(yny, g.area, tol);
  EXPECT_NEAR(rn, 2 * g.area, tol);
}

TEST(PolygonGeometry, UnitSquare) {
  const PolygonGeometry g = polygon_geometry(Nodes{0, 1, 1, 0}, Nodes{0, 0, 1, 1});
  ASSERT_EQ(g.fault, PolygonFault::none);
  EXPECT_EQ(g.area, 1.0);
  EXPECT_EQ(g.xc, 0.5);
  EXPECT_EQ(g.yc, 0.5);
  const PolygonFace& f = g.face(1);
  EXPECT_EQ(f.ds, 1.0);
  EXPECT_EQ(f.fnx, 0.0);
  EXPECT_EQ(f.fny, -1.0);
  EXPECT_EQ(f.rx, 0.0);
  EXPECT_EQ(f.ry, -0.5);
  EXPECT_EQ(f.rnx, 0.0);
  EXPECT_EQ(f.rny, -0.5);
  EXPECT_EQ(f.rpx, 0.0);
  EXPECT_EQ(f.rpy, 0.0);
  expect_closed_outline(g, 1e-15);

  // Listed clockwise: the same area, centre and outward normals.
  const PolygonGeometry c = polygon_geometry(Nodes{0, 0, 1, 1}, Nodes{0, 1, 1, 0});
  EXPECT_EQ(c.area, 1.0);
  EXPECT_EQ(c.xc, 0.5);
  EXPECT_EQ(c.yc, 0.5);
  const double mid[4][4] = {{0.5, 0, 0, -1}, {1, 0.5, 1, 0}, {0.5, 1, 0, 1}, {0, 0.5, -1, 0}};
  for (const auto& m : mid) {
    const PolygonFace& cf = face_at(c, m[0], m[1]);
    EXPECT_EQ(cf.fnx, m[2]);
    EXPECT_EQ(cf.fny, m[3]);
  }
}

TEST(PolygonGeometry, ThreeFourFiveTriangle) {
  const PolygonGeometry g = polygon_geometry(Nodes{0, 4, 0}, Nodes{0, 0, 3});
  EXPECT_DOUBLE_EQ(g.area, 6.0);
  EXPECT_DOUBLE_EQ(g.xc, 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(g.yc, 1.0);
  const PolygonFace& h = g.face(2);  // (4,0) to (0,3)
  EXPECT_DOUBLE_EQ(h.ds, 5.0);
  EXPECT_DOUBLE_EQ(h.fnx, 0.6);
  EXPECT_DOUBLE_EQ(h.fny, 0.8);
  // The centre is at distance 2A / (3 * 5) = 0.8 from the hypotenuse.
  EXPECT_DOUBLE_EQ(h.rnx * h.fnx + h.rny * h.fny, 0.8);
  expect_closed_outline(g, 1e-14);
}

TEST(PolygonGeometry, ObtuseTriangleClipsToTheLongFace) {
  const PolygonGeometry g = polygon_geometry(Nodes{0, 10, 5}, Nodes{0, 1, 1.6});
  EXPECT_DOUBLE_EQ(g.area, 5.5);
  EXPECT_DOUBLE_EQ(g.xc, 5.0);
  EXPECT_NEAR(g.yc, 2.6 / 3.0, 1e-15);
  const PolygonFace& f = g.face(2);  // (10,1) to (5,1.6); its R would fall below the long face
  EXPECT_NEAR(f.rpx, 2.433, 5e-4);
  EXPECT_NEAR(f.rpy, -0.123, 5e-4);
  EXPECT_NEAR(f.rnx, 0.067, 5e-4);
  EXPECT_NEAR(f.rny, 0.557, 5e-4);
  EXPECT_NEAR(f.rx, 2.5, 1e-15);
  EXPECT_NEAR(f.ry, 1.3 - 2.6 / 3.0, 1e-15);
  // The clipped point lies on the long face y = x / 10 ...
  const double X = g.xc + f.rpx, Y = g.yc + f.rpy;
  EXPECT_NEAR(Y, X / 10, 1e-14);
  // ... on the segment from the face midpoint to R, the foot of the unclipped split.
  const double p = f.fnx * f.rx + f.fny * f.ry;
  const double rx = g.xc + f.rx - p * f.fnx, ry = g.yc + f.ry - p * f.fny;  // R
  const double mx = g.xc + f.rx, my = g.yc + f.ry;
  EXPECT_NEAR((X - mx) * (ry - my) - (Y - my) * (rx - mx), 0.0, 1e-13);
  EXPECT_NEAR(rx, 7.413, 5e-4);
  EXPECT_NEAR(ry, 0.577, 5e-4);
  expect_closed_outline(g, 1e-13);
}

TEST(PolygonGeometry, AxisParallelFaceIsFoundWhenClipping) {
  // Both short faces put R below the x axis, which is the long face.
  const PolygonGeometry g = polygon_geometry(Nodes{0, 10, 5}, Nodes{0, 0, 0.5});
  for (int k : {2, 3}) {
    const PolygonFace& f = g.face(k);
    const double X = g.xc + f.rpx, Y = g.yc + f.rpy;
    EXPECT_NEAR(Y, 0.0, 1e-15) << k;
    EXPECT_GT(X, 0.0);
    EXPECT_LT(X, 10.0);
  }
  // The long face's own split is not clipped: R is the centre's projection level with it.
  EXPECT_NEAR(g.face(1).rpx, 0.0, 1e-15);
  EXPECT_NEAR(g.face(1).rpy, 0.0, 1e-15);
  expect_closed_outline(g, 1e-13);
}

TEST(PolygonGeometry, ConcaveCellKeepsOutwardNormals) {
  // A dart whose centroid (7/6, 1) lies beyond the line of the face from (1.5,1) to (0,0).
  const PolygonGeometry g = polygon_geometry(Nodes{0, 2, 0, 1.5}, Nodes{0, 1, 2, 1});
  EXPECT_DOUBLE_EQ(g.area, 0.5);
  EXPECT_NEAR(g.xc, 7.0 / 6.0, 1e-15);
  EXPECT_NEAR(g.yc, 1.0, 1e-15);
  const double s = std::sqrt(3.25);
  EXPECT_NEAR(g.face(4).fnx, -1.0 / s, 1e-15);
  EXPECT_NEAR(g.face(4).fny, 1.5 / s, 1e-15);
  EXPECT_NEAR(g.face(3).fnx, -1.0 / s, 1e-15);
  EXPECT_NEAR(g.face(3).fny, -1.5 / s, 1e-15);
  expect_closed_outline(g, 1e-14);
}

// A random convex polygon of n nodes, counter-clockwise, about the origin. Coordinates are
// multiples of 2^-20 m, so that a shift by a few million metres is exact in the input.
void random_convex(std::mt19937& rng, int n, Nodes& x, Nodes& y) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> a(static_cast<size_t>(n));
  for (double& t : a) t = 2 * std::numbers::pi * u(rng);
  std::sort(a.begin(), a.end());
  const double rx = 5 + 50 * u(rng), ry = 5 + 50 * u(rng);
  x.clear();
  y.clear();
  for (double t : a) {
    x.push_back(std::ldexp(std::round(std::ldexp(rx * std::cos(t), 20)), -20));
    y.push_back(std::ldexp(std::round(std::ldexp(ry * std::sin(t), 20)), -20));
  }
}

// A flat triangle with an obtuse corner (like (0,0), (10,1), (5,1.6)), turned at random:
// the splits of its short faces need clipping.
void random_obtuse(std::mt19937& rng, Nodes& x, Nodes& y) {
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  const double bx[3] = {0.0, 10.0, 5.0}, by[3] = {0.0, 1.0, 1.6};
  const double turn = 10 * u(rng), c = std::cos(turn), s = std::sin(turn);
  x.clear();
  y.clear();
  for (int k = 0; k < 3; ++k) {
    const double px = bx[k] + u(rng), py = by[k] + 0.2 * u(rng);
    x.push_back(std::ldexp(std::round(std::ldexp(c * px - s * py, 20)), -20));
    y.push_back(std::ldexp(std::round(std::ldexp(s * px + c * py, 20)), -20));
  }
}

TEST(PolygonGeometry, InvariantUnderOrientationAndLargeShifts) {
  std::mt19937 rng(2024);
  const double ox = 5e5, oy = 4e6;
  int tested = 0, clipped = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 3 + trial % 6;  // the obtuse triangles replace some of these
    Nodes x, y;
    if (trial % 4 == 0)
      random_obtuse(rng, x, y);
    else
      random_convex(rng, n, x, y);
    const PolygonGeometry g = polygon_geometry(x, y);
    if (g.fault != PolygonFault::none || g.area < 1.0) continue;  // nearly flat draws
    ++tested;
    const double size = std::sqrt(g.area);
    expect_closed_outline(g, 1e-12 * g.area);
    EXPECT_NEAR(g.area, polygon_area(x, y), 1e-12 * g.area);

    Nodes xr(x.rbegin(), x.rend()), yr(y.rbegin(), y.rend());
    Nodes xs = x, ys = y;
    for (double& v : xs) v += ox;
    for (double& v : ys) v += oy;
    const PolygonGeometry r = polygon_geometry(xr, yr);
    const PolygonGeometry s = polygon_geometry(xs, ys);
    // Everything is computed relative to the cell's own corner: the shifted cell gives the
    // same numbers, only the centre moves.
    EXPECT_EQ(s.area, g.area);
    EXPECT_NEAR(s.xc - ox, g.xc, 1e-15 * ox);
    EXPECT_NEAR(s.yc - oy, g.yc, 1e-15 * oy);
    for (int k = 1; k <= g.face.size(); ++k) {
      const PolygonFace& f = g.face(k);
      // Clipping shortens rn below the centre's distance from the face line.
      if (f.rnx * f.fnx + f.rny * f.fny < f.rx * f.fnx + f.ry * f.fny - 1e-9 * size) ++clipped;
      const PolygonFace& o = s.face(k);
      EXPECT_EQ(o.ds, f.ds);
      EXPECT_EQ(o.fnx, f.fnx);
      EXPECT_EQ(o.fny, f.fny);
      EXPECT_EQ(o.rnx, f.rnx);
      EXPECT_EQ(o.rny, f.rny);
      EXPECT_EQ(o.rpx, f.rpx);
      EXPECT_EQ(o.rpy, f.rpy);
    }
    // Listed the other way round: the same geometry to rounding.
    EXPECT_NEAR(r.area, g.area, 1e-13 * g.area);
    EXPECT_NEAR(r.xc, g.xc, 1e-13 * size);
    EXPECT_NEAR(r.yc, g.yc, 1e-13 * size);
    for (int k = 1; k <= g.face.size(); ++k) {
      const PolygonFace& f = g.face(k);
      const PolygonFace& o = face_at(r, g.xc + f.rx, g.yc + f.ry, 1e-12 * size);
      EXPECT_EQ(o.ds, f.ds);
      EXPECT_EQ(o.fnx, f.fnx);
      EXPECT_EQ(o.fny, f.fny);
      EXPECT_NEAR(o.rnx, f.rnx, 1e-12 * size);
      EXPECT_NEAR(o.rny, f.rny, 1e-12 * size);
      EXPECT_NEAR(o.rpx, f.rpx, 1e-12 * size);
      EXPECT_NEAR(o.rpy, f.rpy, 1e-12 * size);
    }
  }
  EXPECT_GT(tested, 250);
  EXPECT_GT(clipped, 10);  // the clipping path took part
}

TEST(PolygonGeometry, DegenerateCellsAreReported) {
  const PolygonGeometry line = polygon_geometry(Nodes{0, 1, 2}, Nodes{0, 1, 2});
  EXPECT_EQ(line.fault, PolygonFault::zero_area);
  const PolygonGeometry twice = polygon_geometry(Nodes{0, 1, 1, 1, 0}, Nodes{0, 0, 1, 1, 1});
  EXPECT_EQ(twice.fault, PolygonFault::zero_face_length);
  EXPECT_EQ(twice.fault_face, 3);
  const PolygonGeometry point = polygon_geometry(Nodes{3, 3, 3}, Nodes{4, 4, 4});
  EXPECT_NE(point.fault, PolygonFault::none);
  EXPECT_EQ(polygon_geometry(Nodes{0, 1}, Nodes{0, 0}).fault, PolygonFault::zero_area);
}

}  // namespace
}  // namespace kav
