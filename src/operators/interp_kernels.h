#pragma once
// Interpolation routines that no step of the run calls: weights of one target over a few sources
// (one-dimensional interpolation, inverse-distance and linear-offset weights, face values from
// node values, the bilinear map of a quadrilateral and its inverse), and the stencil builders and
// appliers beside the ones in use.
#include <array>
#include <span>

#include "core/array.h"
#include "grid/grid.h"
#include "operators/interp.h"

namespace kav {

// Linear interpolation between (x(1), y(1)) and (x(2), y(2)), held at the end values outside;
// coincident abscissae give y(1).
double interp_1d_linear(const std::array<double, 2>& x, const std::array<double, 2>& y, double xi);
// The parabola through three points (Newton's divided differences), held at the end values
// outside x(1)..x(3) (ascending abscissae).
double interp_1d_quadratic(const std::array<double, 3>& x, const std::array<double, 3>& y,
                           double xi);

// ---- Weight kernels of one target over a short list of sources ----

// Inverse-distance weights d^-p of the sources (xs, ys) at the target (xt, yt), normalised to
// sum 1; a source on the target takes all the weight.
void interp_weights_idw(double xt, double yt, std::span<const double> xs,
                        std::span<const double> ys, double p, std::span<double> w);
// Weights linear in the source offsets, 1 + lx dx + ly dy (dx, dy the offsets from the target),
// normalised to sum 1: lx and ly make the weighted offsets vanish, so that a linear field is
// reproduced. Sources on one line (no such lx, ly) take equal weights.
void interp_weights_linear(double xt, double yt, std::span<const double> xs,
                           std::span<const double> ys, std::span<double> w);
// Face values from node values: face k of a cell takes the mean of its nodes k and k + 1, the
// last face closing on node 1. face is (nmaxfaces, ncells); slots beyond a cell's faces stay.
void interp_node2face(const GridGeometry& g, const Array1<double>& node, Array2<double>& face);
// Bilinear map of a quadrilateral with corners 1 to 4 counter-clockwise:
// x = a0 + a1 xi + a2 eta + a3 xi eta (a from the x corners; the same call with the y corners
// gives b).
std::array<double, 4> interp_bilinear_coef(const std::array<double, 4>& xq);
// Its inverse: the (xi, eta) of (xp, yp) and the corner weights (1 - xi)(1 - eta), xi (1 - eta),
// xi eta, (1 - xi) eta when both lie in 0..1; four zeros (and false) otherwise.
bool interp_bilinear_inverse(const std::array<double, 4>& xq, const std::array<double, 4>& yq,
                             double xp, double yp, std::array<double, 4>& w);

// ---- Builders and appliers ----

// interp_coef_tri2pts for the cells listed in `cells`, whose centres (xcell, ycell) lie in a
// local frame placed at (x0, y0) of the mesh's frame and turned counter-clockwise by `angle`
// degrees. Entry n of the stencil serves cells(n).
PointStencil interp_coef_tri2cells(Diag& d, const Array1<double>& xnode,
                                   const Array1<double>& ynode, const Array2<int>& elem,
                                   const Array1<int>& cells, const Array1<double>& xcell,
                                   const Array1<double>& ycell, double x0, double y0, double angle,
                                   double r);

// A vector field and a scalar field of the wind grid at the points of a stencil, in one call, by
// the rules of interp_vec_curv2tel and interp_scal_curv2tel.
void interp_curv2pts(const WindStencil& st, const WindValueRule& r, const Array2<double>& vx,
                     const Array2<double>& vy, const Array2<double>& v, Array1<double>& outx,
                     Array1<double>& outy, Array1<double>& out);

// The older wind-grid builder: cell centres (xcell, ycell) in the flow grid's frame, placed at
// (x0, y0) and turned by `angle` degrees; each search starts in a window of 2 quadrilaterals
// around the last one found and doubles it ("  Expanding search: " and the window's bounds)
// until it covers the grid. A quadrilateral holds a centre when its four triangle areas sum to
// within 0.1 % of its area. A centre outside every quadrilateral gets "  No wind grid cell found
// for KAV cell i,x,y = " and no stencil (0, 0).
WindStencil interp_coef_wind2tel_window(Diag& d, const Array2<double>& xw, const Array2<double>& yw,
                                        int ncell, const Array1<double>& xcell,
                                        const Array1<double>& ycell, double x0, double y0,
                                        double angle);

}  // namespace kav
