/*
 * Computes areas and point-in-figure tests for triangles, quadrilaterals and polygons, segment
 * crossings, and the full geometry of one mesh cell. Area sums shift coordinates by their smallest
 * x and y before forming cross products. The point tests split the figure into triangles that
 * share the point as a corner and compare their summed area with the figure's. polygon_geometry
 * uses even_odd_inside and segment_intersect to keep each face's point R inside the cell.
 * interp_nearest_sort orders the nodes with polygon_sort_nodes, which rests on sort_with_index and
 * sum_array, then applies the even-odd test.
 */
#include "numerics/polygon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fatal_error.h"
#include "numerics/special_functions.h"

namespace kav {

namespace {

// Even-odd rule over the outline (x(1), y(1)) .. (x(n), y(n)) and back to node 1.
bool even_odd_inside(double px, double py, std::span<const double> x, std::span<const double> y) {
  // Casts a ray from the point toward +x and flips inside at each edge it crosses. The half-open
  // test takes each edge's lower end and not its upper end, so a vertex on the ray is not counted
  // twice, and a horizontal edge never passes, so yb - ya is never zero below.
  const size_t n = x.size();
  bool inside = false;
  for (size_t a = 0; a < n; ++a) {
    const size_t b = a + 1 < n ? a + 1 : 0;
    const double xa = x[a], ya = y[a], xb = x[b], yb = y[b];
    if ((ya <= py && py < yb) || (yb <= py && py < ya)) {
      // x of the edge at height py; a crossing counts only when it lies strictly right of the
      // point.
      if (px < xa + (py - ya) * (xb - xa) / (yb - ya)) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

double polygon_area(std::span<const double> x, std::span<const double> y) {
  const size_t n = x.size();
  KAV_CHECK(y.size() == n);
  if (n < 3) return 0.0;
  // Shifting by the smallest x and y leaves the shoelace sum unchanged but keeps large projected
  // coordinates from cancelling in each product.
  const double xmin = *std::min_element(x.begin(), x.end());
  const double ymin = *std::min_element(y.begin(), y.end());
  double s = 0.0;
  for (size_t j = 0; j < n; ++j) {
    const size_t k = j + 1 < n ? j + 1 : 0;
    // Shoelace term for the edge from j to the next node, wrapping to node 0; the unit square run
    // counterclockwise gives s = 2 and area 1, and clockwise gives s = -2, hence fabs.
    s += (x[j] - xmin) * (y[k] - ymin) - (x[k] - xmin) * (y[j] - ymin);
  }
  return std::fabs(s) * 0.5;
}

double bbox_overlap(const std::array<double, 3>& x, const std::array<double, 3>& y) {
  return polygon_area(x, y);
}

bool interp_tri_weights(double px, double py, const std::array<double, 3>& x,
                        const std::array<double, 3>& y, std::optional<double> area) {
  const double a = area ? *area : bbox_overlap(x, y);
  if (a <= 1e-15) return false;
  // Each sub-triangle replaces one corner with the point. For the triangle (0,0), (1,0), (0,1) of
  // area 0.5, the point (0.25, 0.25) gives sub-areas summing to 0.5, and is inside; the point (1,
  // 1) gives 1.5, a relative excess of 2, and is refused.
  const double sum = bbox_overlap({px, x[1], x[2]}, {py, y[1], y[2]}) +
                     bbox_overlap({px, x[0], x[2]}, {py, y[0], y[2]}) +
                     bbox_overlap({px, x[0], x[1]}, {py, y[0], y[1]});
  return std::fabs(sum - a) / a <= 1e-4;
}

double quad_area(const std::array<double, 4>& x, const std::array<double, 4>& y) {
  const double xmin = *std::min_element(x.begin(), x.end());
  const double ymin = *std::min_element(y.begin(), y.end());
  const auto sx = [&](size_t j) { return x[j] - xmin; };
  const auto sy = [&](size_t j) { return y[j] - ymin; };
  // Half the cross product of the diagonals 0-2 and 1-3, which equals the shoelace area of any
  // simple quadrilateral, on coordinates shifted as in polygon_area.
  return std::fabs((sx(0) - sx(2)) * (sy(1) - sy(3)) + (sx(1) - sx(3)) * (sy(2) - sy(0))) * 0.5;
}

bool quad_point_inside(double px, double py, const std::array<double, 4>& x,
                       const std::array<double, 4>& y, std::optional<double> area) {
  const double a = area ? *area : quad_area(x, y);
  // No minimum area is checked here: with a = 0 the strict comparison below cannot hold, so the
  // point is refused.
  const double sum = bbox_overlap({px, x[0], x[1]}, {py, y[0], y[1]}) +
                     bbox_overlap({px, x[2], x[1]}, {py, y[2], y[1]}) +
                     bbox_overlap({px, x[2], x[3]}, {py, y[2], y[3]}) +
                     bbox_overlap({px, x[0], x[3]}, {py, y[0], y[3]});
  return std::fabs(sum - a) < 1e-3 * a;
}

bool polygon_point_inside_area(double px, double py, std::span<const double> x,
                               std::span<const double> y, std::optional<double> area) {
  const size_t n = x.size();
  KAV_CHECK(y.size() == n);
  if (n < 1) return false;
  const double a = area ? *area : polygon_area(x, y);
  // The negated test also rejects a NaN area.
  if (!(a > 0.0)) return false;
  double sum = 0.0;
  for (size_t j = 0; j < n; ++j) {
    const size_t k = j + 1 < n ? j + 1 : 0;
    sum += bbox_overlap({px, x[j], x[k]}, {py, y[j], y[k]});
    // Each term is an absolute area, so the partial sum only grows; once it passes the area by 0.5
    // % the full sum cannot return within 1e-3, and the loop stops early.
    if ((sum - a) / a > 0.005) return false;
  }
  return std::fabs(sum - a) / a < 1e-3;
}

void polygon_sort_nodes(std::span<double> x, std::span<double> y) {
  const size_t n = x.size();
  KAV_CHECK(y.size() == n);
  if (n == 0) return;
  const double xbar = sum_array(x) / static_cast<double>(n);
  const double ybar = sum_array(y) / static_cast<double>(n);
  std::vector<double> angle(n);
  std::vector<int> perm(n);
  // atan2(dx, dy) measures from the +y axis toward +x, so ascending angle runs clockwise, starting
  // from due south at -pi.
  for (size_t j = 0; j < n; ++j) angle[j] = std::atan2(x[j] - xbar, y[j] - ybar);
  sort_with_index(angle, perm);
  // The copies keep the original order while x and y are overwritten; perm holds 1-based positions
  // from sort_with_index, hence the - 1.
  const std::vector<double> x0(x.begin(), x.end());
  const std::vector<double> y0(y.begin(), y.end());
  for (size_t k = 0; k < n; ++k) {
    x[k] = x0[static_cast<size_t>(perm[k] - 1)];
    y[k] = y0[static_cast<size_t>(perm[k] - 1)];
  }
}

bool interp_nearest_sort(double px, double py, std::span<const double> x,
                         std::span<const double> y) {
  KAV_CHECK(y.size() == x.size());
  if (x.empty()) return false;
  // Sorting works on copies, so the caller's arrays keep their order.
  std::vector<double> xs(x.begin(), x.end());
  std::vector<double> ys(y.begin(), y.end());
  polygon_sort_nodes(xs, ys);
  return even_odd_inside(px, py, xs, ys);
}

SegmentCrossing segment_intersect(double x1, double y1, double x2, double y2, double x3, double y3,
                                  double x4, double y4) {
  SegmentCrossing c;
  // d is the cross product of the two directions; below 1e-10 the lines count as parallel and c
  // keeps flag -1 and (0, 0).
  const double d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
  if (std::fabs(d) < 1e-10) return c;
  // Point = (x1, y1) + t (x2 - x1, y2 - y1) = (x3, y3) + u (x4 - x3, y4 - y3).
  const double t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d;
  const double u = ((x1 - x3) * (y1 - y2) - (y1 - y3) * (x1 - x2)) / d;
  c.x = x1 + t * (x2 - x1);
  c.y = y1 + t * (y2 - y1);
  // Open intervals on both parameters, so a crossing at an end point gets flag 1. For (0,0)-(2,0)
  // against (1,-1)-(1,1), d = 4 and t = u = 0.5, giving (1, 0) with flag 0.
  c.flag = (t > 0.0 && t < 1.0 && u > 0.0 && u < 1.0) ? 0 : 1;
  return c;
}

PolygonGeometry polygon_geometry(std::span<const double> x, std::span<const double> y) {
  const int n = static_cast<int>(x.size());
  KAV_CHECK(y.size() == x.size());
  PolygonGeometry g;
  // Fewer than three nodes leave face empty and report zero area.
  if (n < 3) {
    g.fault = PolygonFault::zero_area;
    return g;
  }
  g.face.resize(n);
  // Face n wraps back to node 1.
  auto next = [n](int k) { return k < n ? k + 1 : 1; };

  // Everything below runs on coordinates relative to the lower-left corner of the cell's box;
  // only the centre is shifted back.
  const auto [xlo, xhi] = std::minmax_element(x.begin(), x.end());
  const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
  const double xmin = *xlo, ymin = *ylo;
  // The thresholds below scale with the larger side of the bounding box, so they do not depend on
  // the mesh's units; nodes that all coincide give extent 0 and fail the face-length test.
  const double extent = std::max(*xhi - xmin, *yhi - ymin);
  Array1<double> xs(n), ys(n), xm(n), ym(n);
  for (int k = 1; k <= n; ++k) {
    xs(k) = x[static_cast<size_t>(k - 1)] - xmin;
    ys(k) = y[static_cast<size_t>(k - 1)] - ymin;
  }

  double s = 0.0, sx = 0.0, sy = 0.0;
  for (int k = 1; k <= n; ++k) {
    const int k2 = next(k);
    // c is twice the signed area of the triangle formed by the origin and face k. For the unit
    // square run counterclockwise, c is 0, 1, 1, 0 per face, so as = 1, sx = 1.5 and xc = 1.5 / 1
    // / 3 = 0.5.
    const double c = xs(k) * ys(k2) - xs(k2) * ys(k);
    xm(k) = (xs(k) + xs(k2)) * 0.5;
    ym(k) = (ys(k) + ys(k2)) * 0.5;
    s += c;
    sx += xm(k) * c;
    sy += c * ym(k);
    g.face(k).ds = std::hypot(xs(k2) - xs(k), ys(k2) - ys(k));
    // Only the first zero-length face is recorded; the loop goes on so that the area is still
    // summed.
    if (g.fault == PolygonFault::none && !(g.face(k).ds > 1e-12 * extent)) {
      g.fault = PolygonFault::zero_face_length;
      g.fault_face = k;
    }
  }
  const double as = s * 0.5;
  g.area = std::fabs(as);
  // A faulty cell returns with area and face lengths set, but no centroid or normals.
  if (g.fault != PolygonFault::none) return g;
  if (!(g.area > 1e-12 * extent * extent)) {
    g.fault = PolygonFault::zero_area;
    return g;
  }
  const double xc = (sx / as) / 3.0;
  const double yc = (sy / as) / 3.0;
  g.xc = xc + xmin;
  g.yc = yc + ymin;

  // The outward normal follows from the sense in which the nodes run (the sign of the signed
  // area), which holds for concave cells too, where the centroid may lie beyond a face's line.
  const double sense = as > 0.0 ? 1.0 : -1.0;
  for (int k = 1; k <= n; ++k) {
    PolygonFace& f = g.face(k);
    const int k2 = next(k);
    const double ex = xs(k2) - xs(k);
    const double ey = ys(k2) - ys(k);
    f.rx = xm(k) - xc;
    f.ry = ym(k) - yc;
    // Turning the edge (ex, ey) to (ey, -ex) gives the outward normal for counterclockwise nodes,
    // and sense flips it for clockwise ones: in the unit square, face 1 from (0,0) to (1,0) gets
    // (0, -1).
    f.fnx = sense * ey / f.ds;
    f.fny = -sense * ex / f.ds;
    f.dsx = f.fnx * f.ds;
    f.dsy = f.fny * f.ds;
    const double p = f.fnx * f.rx + f.fny * f.ry;  // distance of the centre from the face line
    // For that face, the centre (0.5, 0.5) gives r = (0, -0.5), p = 0.5, rn = (0, -0.5) and rp =
    // (0, 0), so R is the centre itself.
    f.rnx = f.fnx * p;
    f.rny = f.fny * p;
    f.rpx = f.rx - f.rnx;
    f.rpy = f.ry - f.rny;

    // R, level with the midpoint on the line through the centre parallel to the face, can fall
    // outside a cell with an obtuse corner; then R is pulled back along the normal to where
    // the segment from the midpoint to R leaves the cell.
    const double rxp = xc + f.rpx, ryp = yc + f.rpy;
    // The test runs on the shifted coordinates, the same frame as rxp and ryp.
    if (even_odd_inside(rxp, ryp, xs.vec(), ys.vec())) continue;
    // The first other face whose crossing lies strictly inside both segments sets R; if none
    // qualifies, the split computed above is kept.
    for (int m = 1; m <= n; ++m) {
      if (m == k) continue;
      const int m2 = next(m);
      const SegmentCrossing c =
          segment_intersect(xm(k), ym(k), rxp, ryp, xs(m), ys(m), xs(m2), ys(m2));
      if (c.flag != 0) continue;
      f.rpx = c.x - xc;
      f.rpy = c.y - yc;
      // rn now runs from the crossing to the midpoint, so rp + rn still adds up to r.
      f.rnx = xm(k) - c.x;
      f.rny = ym(k) - c.y;
      break;
    }
  }
  return g;
}

}  // namespace kav
