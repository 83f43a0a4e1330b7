#pragma once
// Plane geometry of triangles and polygon cells: areas, point-in-figure tests, segment
// crossings, and the geometry of one polygon cell of an unstructured mesh.
//
// Areas are formed on coordinates shifted by the smallest x and y of the points involved, so
// that coordinates of a projected system (millions of metres) keep their small differences.
// Node order may run either way round.
#include <array>
#include <optional>
#include <span>

#include "core/array.h"

namespace kav {

// Area of the polygon with nodes (x(j), y(j)) in order (|shoelace sum| / 2); 0 for fewer than
// three nodes.
double polygon_area(std::span<const double> x, std::span<const double> y);

// Area of a triangle (the interpolation builders pass it to interp_tri_weights).
double bbox_overlap(const std::array<double, 3>& x, const std::array<double, 3>& y);

// Whether (px, py) lies in the triangle or on its sides: the three triangles the point forms
// with the sides fill the triangle's area to a relative 1e-4. A triangle of area 1e-15 or less
// (given or computed) holds no point.
bool interp_tri_weights(double px, double py, const std::array<double, 3>& x,
                        const std::array<double, 3>& y, std::optional<double> area = {});

// Area of the quadrilateral with corners (x(j), y(j)) in order: half the cross product of its
// diagonals.
double quad_area(const std::array<double, 4>& x, const std::array<double, 4>& y);

// Whether (px, py) lies in the quadrilateral: the four triangles the point forms with the sides
// fill its area (given or computed) to a relative 1e-3. A quadrilateral of zero area holds no
// point.
bool quad_point_inside(double px, double py, const std::array<double, 4>& x,
                       const std::array<double, 4>& y, std::optional<double> area = {});

// Whether (px, py) lies in the polygon with nodes (x(j), y(j)) in order: the triangles the point
// forms with the sides fill its area (given or computed) to a relative 1e-3. The sum is given up
// as soon as it exceeds the area by more than half a per cent, so a point far outside costs a
// few triangles. No nodes, or a polygon of zero area, hold no point. The test suits convex
// polygons: a concave one refuses a point from which part of its outline is hidden.
bool polygon_point_inside_area(double px, double py, std::span<const double> x,
                               std::span<const double> y, std::optional<double> area = {});

// Orders the nodes by their angle atan2(x - mean x, y - mean y) about their mean point,
// ascending. For a convex polygon this gives its outline whatever order the nodes came in.
void polygon_sort_nodes(std::span<double> x, std::span<double> y);

// Whether (px, py) lies in the polygon whose nodes, in any order, are first ordered by
// polygon_sort_nodes (even-odd rule on the ordered outline; a horizontal edge is never crossed).
// False for no nodes.
bool interp_nearest_sort(double px, double py, std::span<const double> x,
                         std::span<const double> y);

struct SegmentCrossing {
  double x = 0.0, y = 0.0;  // where the two lines meet (0, 0 when they are parallel)
  // -1 the lines are parallel (|d| < 1e-10); 0 the point lies strictly inside both segments
  // (0 < t < 1 along each); 1 the lines meet elsewhere, an end point included.
  int flag = -1;
};
// Intersection of the segments (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4). The test runs on the
// parameters along the segments, so segments parallel to an axis are found like any other.
SegmentCrossing segment_intersect(double x1, double y1, double x2, double y2, double x3, double y3,
                                  double x4, double y4);

// Geometry of one face of a polygon cell.
struct PolygonFace {
  double ds = 0.0;              // length
  double fnx = 0.0, fny = 0.0;  // outward unit normal
  double dsx = 0.0, dsy = 0.0;  // normal times length
  double rx = 0.0, ry = 0.0;    // centre to face midpoint
  // The centre-to-midpoint vector split as r = rp + rn: rn runs along the normal from a point
  // R to the midpoint, rp from the centre to R. R lies level with the midpoint on the line
  // through the centre parallel to the face, unless that point is outside the cell: then R is
  // where the normal through the midpoint leaves the cell, and rn is shorter.
  double rnx = 0.0, rny = 0.0;
  double rpx = 0.0, rpy = 0.0;
};

enum class PolygonFault { none, zero_area, zero_face_length };

struct PolygonGeometry {
  double area = 0.0;
  double xc = 0.0, yc = 0.0;  // centroid
  Array1<PolygonFace> face;   // face k joins node k to node k + 1 (node n to node 1)
  // A degenerate cell is not computed: the caller reports it, naming the cell.
  PolygonFault fault = PolygonFault::none;
  int fault_face = 0;  // the first face of zero length
};

// Geometry of the polygon cell with nodes (x(k), y(k)) in face order, either way round.
PolygonGeometry polygon_geometry(std::span<const double> x, std::span<const double> y);

}  // namespace kav
