// Stencils that carry values from a triangular mesh to scattered points: the triangle weights
// and the cut-off weight of a point that no triangle holds.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/fortran_format.h"
#include "numerics/polygon.h"
#include "operators/interp.h"

namespace kav {

namespace {

std::string list3(const std::array<double, 3>& v) {
  return list_real(v[0]) + " " + list_real(v[1]) + " " + list_real(v[2]);
}

}  // namespace

double interp_cutoff_weight(double dist, double r) {
  constexpr double pi = 3.14159265358979323846;
  // No distance to fade over: only a target on its source keeps the value.
  if (r <= 0.0) return dist <= 0.0 ? 1.0 : 0.0;
  return 0.5 + 0.5 * std::cos(pi * std::min(dist, r) / r);
}

void interp_tri_coef(Diag& d, double xi, double yi, const std::array<double, 3>& xt,
                     const std::array<double, 3>& yt, std::array<double, 3>& w) {
  double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin;
  double ymin = xmin, ymax = -xmin;
  for (int k = 0; k < 3; ++k) {
    xmin = std::min(xmin, xt[k]);
    xmax = std::max(xmax, xt[k]);
    ymin = std::min(ymin, yt[k]);
    ymax = std::max(ymax, yt[k]);
  }
  const double sx = xmax - xmin, sy = ymax - ymin;
  if (sx == 0.0 || sy == 0.0) {
    // Nothing to normalise by: the nearest vertex (the first of equals) takes it all.
    int best = 0;
    for (int k = 1; k < 3; ++k)
      if (std::hypot(xt[k] - xi, yt[k] - yi) < std::hypot(xt[best] - xi, yt[best] - yi)) best = k;
    w = {0.0, 0.0, 0.0};
    w[best] = 1.0;
    return;
  }
  const double x1 = (xt[0] - xmin) / sx, y1 = (yt[0] - ymin) / sy;
  const double x2 = (xt[1] - xmin) / sx, y2 = (yt[1] - ymin) / sy;
  const double x3 = (xt[2] - xmin) / sx, y3 = (yt[2] - ymin) / sy;
  const double xp = (xi - xmin) / sx, yp = (yi - ymin) / sy;
  const double det = x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2);
  w[0] = ((y2 - y3) * (xp - x3) + (x3 - x2) * (yp - y3)) / det;
  w[1] = ((y3 - y1) * (xp - x3) + (x1 - x3) * (yp - y3)) / det;
  w[2] = ((y1 - y2) * (xp - x1) + (x2 - x1) * (yp - y1)) / det;
  const double s = w[0] + w[1] + w[2];
  for (double& v : w) v /= s;
  // A NaN sum (a triangle without extent) fails the test too.
  if (!(std::abs(s - 1.0) <= 1e-5))
    console_error(
        d, {"ERROR: Problem calculating interpolation coefficients", "w = " + list3(w),
            "sum = w(1:3) = " + list_real(s), "xt(1:3) = " + list3(xt), "yt(1:3) = " + list3(yt),
            "xi = " + list_real(xi), "yi = " + list_real(yi), "d = " + list_real(det)});
}

PointStencil interp_coef_tri2pts(Diag& d, const Array1<double>& xnode, const Array1<double>& ynode,
                                 const Array2<int>& elem, const Array1<double>& xpt,
                                 const Array1<double>& ypt, double r) {
  const int npts = xpt.size();
  const int nelem = elem.dim2();
  const int nnode = xnode.size();
  PointStencil s;
  s.count.resize(npts, 0);
  s.idx.resize(3, npts, 0);
  s.wt.resize(3, npts, 0.0);
  for (int p = 1; p <= npts; ++p) {
    bool found = false;
    for (int e = 1; e <= nelem && !found; ++e) {
      std::array<double, 3> xt{}, yt{};
      for (int k = 1; k <= 3; ++k) {
        xt[k - 1] = xnode(elem(k, e));
        yt[k - 1] = ynode(elem(k, e));
      }
      if (!interp_tri_weights(xpt(p), ypt(p), xt, yt)) continue;
      std::array<double, 3> w{};
      interp_tri_coef(d, xpt(p), ypt(p), xt, yt, w);
      s.count(p) = 3;
      for (int k = 1; k <= 3; ++k) {
        s.idx(k, p) = elem(k, e);
        s.wt(k, p) = w[k - 1];
      }
      found = true;
    }
    if (found) continue;
    double best = 1e20;
    int nearest = 0;
    for (int n = 1; n <= nnode; ++n) {
      const double dx = xnode(n) - xpt(p), dy = ynode(n) - ypt(p);
      const double dist = std::sqrt(dx * dx + 1e-15 + dy * dy);
      if (dist < best) {
        best = dist;
        nearest = n;
      }
    }
    if (nearest > 0) {
      s.idx(1, p) = nearest;
      s.wt(1, p) = interp_cutoff_weight(best, r);
    }
  }
  return s;
}

}  // namespace kav
