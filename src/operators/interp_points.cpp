// Stencils that carry values from a triangular mesh or a grid of cells to scattered points: the
// triangle and bilinear weights and the cut-off weight of a point that nothing holds.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "numerics/polygon.h"
#include "operators/interp.h"
#include "operators/interp_kernels.h"

namespace kav {

namespace {

std::string list3(const std::array<double, 3>& v) {
  return list_real(v[0]) + " " + list_real(v[1]) + " " + list_real(v[2]);
}

// A point that nothing holds takes its nearest source alone, under the cut-off weight: a stencil
// of one entry, so that an average over the stencil's entries reads that source.
void set_nearest(PointStencil& s, int p, int source, double weight) {
  s.count(p) = 1;
  s.idx(1, p) = source;
  s.wt(1, p) = weight;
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

double interp_1d_linear(const std::array<double, 2>& x, const std::array<double, 2>& y, double xi) {
  if (x[1] == x[0]) return y[0];
  const double t = std::clamp((xi - x[0]) / (x[1] - x[0]), 0.0, 1.0);
  return (1.0 - t) * y[0] + t * y[1];
}

double interp_1d_quadratic(const std::array<double, 3>& x, const std::array<double, 3>& y,
                           double xi) {
  if (xi <= x[0]) return y[0];
  if (xi >= x[2]) return y[2];
  const double f12 = (y[1] - y[0]) / (x[1] - x[0]);
  const double f123 = ((y[2] - y[1]) / (x[2] - x[1]) - f12) / (x[2] - x[0]);
  return y[0] + (xi - x[0]) * (f12 + f123 * (xi - x[1]));
}

void interp_weights_idw(double xt, double yt, std::span<const double> xs,
                        std::span<const double> ys, double p, std::span<double> w) {
  const size_t n = xs.size();
  double sum = 0.0;
  for (size_t k = 0; k < n; ++k) {
    const double dist = std::hypot(xs[k] - xt, ys[k] - yt);
    if (dist == 0.0) {
      std::fill(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n), 0.0);
      w[k] = 1.0;
      return;
    }
    w[k] = std::pow(dist, -p);
    sum += w[k];
  }
  for (size_t k = 0; k < n; ++k) w[k] /= sum;
}

// The weights of Holmes and Connell (1989, "Solution of the 2D Navier-Stokes equations on
// unstructured adaptive grids", AIAA paper 89-1932): with Rx, Ry the sums of the offsets and
// Ixx, Iyy, Ixy the sums of their products, lx = (Ixy Ry - Iyy Rx) / D and
// ly = (Ixy Rx - Ixx Ry) / D, D = Ixx Iyy - Ixy^2, which make sum w dx = sum w dy = 0.
void interp_weights_linear(double xt, double yt, std::span<const double> xs,
                           std::span<const double> ys, std::span<double> w) {
  const size_t n = xs.size();
  double rx = 0.0, ry = 0.0, ixx = 0.0, iyy = 0.0, ixy = 0.0;
  for (size_t k = 0; k < n; ++k) {
    const double dx = xs[k] - xt, dy = ys[k] - yt;
    rx += dx;
    ry += dy;
    ixx += dx * dx;
    iyy += dy * dy;
    ixy += dx * dy;
  }
  const double det = ixx * iyy - ixy * ixy;
  const bool spread = std::abs(det) > 1e-12 * std::max(ixx * iyy, 1e-300);
  const double lx = spread ? (ixy * ry - iyy * rx) / det : 0.0;
  const double ly = spread ? (ixy * rx - ixx * ry) / det : 0.0;
  double sum = 0.0;
  for (size_t k = 0; k < n; ++k) {
    w[k] = 1.0 + lx * (xs[k] - xt) + ly * (ys[k] - yt);
    sum += w[k];
  }
  for (size_t k = 0; k < n; ++k) w[k] /= sum;
}

void interp_node2face(const GridGeometry& g, const Array1<double>& node, Array2<double>& face) {
  for (int i = 1; i <= g.ncells; ++i) {
    const int nf = g.ncface(i);
    for (int k = 1; k <= nf; ++k) {
      const int a = g.cell2node(k, i), b = g.cell2node(k == nf ? 1 : k + 1, i);
      face(k, i) = 0.5 * (node(a) + node(b));
    }
  }
}

std::array<double, 4> interp_bilinear_coef(const std::array<double, 4>& xq) {
  return {xq[0], xq[1] - xq[0], xq[3] - xq[0], xq[0] - xq[1] + xq[2] - xq[3]};
}

bool interp_bilinear_inverse(const std::array<double, 4>& xq, const std::array<double, 4>& yq,
                             double xp, double yp, std::array<double, 4>& w) {
  const std::array<double, 4> a = interp_bilinear_coef(xq), b = interp_bilinear_coef(yq);
  // Eliminating xi from the two equations leaves A eta^2 + B eta + C = 0.
  const double px = xp - a[0], py = yp - b[0];
  const double qa = a[2] * b[3] - a[3] * b[2];
  const double qb = a[3] * py - b[3] * px + a[2] * b[1] - a[1] * b[2];
  const double qc = a[1] * py - b[1] * px;
  const double scale = std::max({std::abs(a[1]), std::abs(a[2]), std::abs(b[1]), std::abs(b[2])});
  constexpr double tol = 1e-9;
  auto inside = [](double t) { return t >= -tol && t <= 1.0 + tol; };
  std::vector<double> roots;
  if (std::abs(qa) <= 1e-12 * scale * scale) {
    if (qb != 0.0) roots.push_back(-qc / qb);
  } else {
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc >= 0.0) {
      // The root of the larger magnitude first, the other from the product of the roots, so
      // that neither loses its digits to cancellation.
      const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
      if (q != 0.0) roots.push_back(qc / q);
      roots.push_back(q / qa);
    }
  }
  w = {0.0, 0.0, 0.0, 0.0};
  for (double eta : roots) {
    if (!inside(eta)) continue;
    const double dxd = a[1] + a[3] * eta, dyd = b[1] + b[3] * eta;
    if (dxd == 0.0 && dyd == 0.0) continue;
    const double xi =
        std::abs(dxd) >= std::abs(dyd) ? (px - a[2] * eta) / dxd : (py - b[2] * eta) / dyd;
    if (!inside(xi)) continue;
    const double s = std::clamp(xi, 0.0, 1.0), t = std::clamp(eta, 0.0, 1.0);
    w = {(1 - s) * (1 - t), s * (1 - t), s * t, (1 - s) * t};
    return true;
  }
  return false;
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
    if (nearest > 0) set_nearest(s, p, nearest, interp_cutoff_weight(best, r));
  }
  return s;
}

namespace {

bool is_active(const CellGrid& g, int c) {
  return c >= 1 && c <= g.ncells && g.active(c) > 0;
}

// The neighbour across side `code` when the cell has exactly one entry on that side, else -1
// (none, or two half-size neighbours at a telescoping joint).
int only_neighbour(const CellGrid& g, int c, int code) {
  int found = -1;
  int count = 0;
  for (int k = 1; k <= g.nnb(c); ++k) {
    if (g.side(k, c) != code) continue;
    ++count;
    found = g.nb(k, c);
  }
  return count == 1 ? found : -1;
}

}  // namespace

PointStencil interp_coef_grid2pts(Diag& d, const CellGrid& g, const Array1<double>& xpt,
                                  const Array1<double>& ypt, double r) {
  const int npts = xpt.size();
  PointStencil s;
  s.count.resize(npts, 0);
  s.idx.resize(4, npts, 0);
  s.wt.resize(4, npts, 0.0);

  // Lower-left corners of bilinear rectangles: one north and one east neighbour, the east one
  // with one north neighbour of its own. Joints of a telescoping grid form none.
  struct Corner {
    int c, e, n, ne;
  };
  std::vector<Corner> corners;
  for (int c = 1; c <= g.ncells; ++c) {
    if (!is_active(g, c)) continue;
    const int n = only_neighbour(g, c, 1);
    const int e = only_neighbour(g, c, 2);
    if (n < 0 || e <= 0) continue;
    const int ne = only_neighbour(g, e, 1);
    if (ne <= 0) continue;
    if (is_active(g, n) && is_active(g, e) && is_active(g, ne)) corners.push_back({c, e, n, ne});
  }

  const double th = g.angle * 3.14159265358979323846 / 180.0;
  const double ct = std::cos(th), st = std::sin(th);
  constexpr double tiny = 1e-15;
  for (int p = 1; p <= npts; ++p) {
    const double xl = (xpt(p) - g.x0) * ct + (ypt(p) - g.y0) * st;
    const double yl = -(xpt(p) - g.x0) * st + (ypt(p) - g.y0) * ct;
    auto dist = [&](int c) {
      const double dx = g.xc(c) - xl, dy = g.yc(c) - yl;
      return std::sqrt(dx * dx + tiny + dy * dy);
    };

    bool done = false;
    for (int c = 1; c <= g.ncells && !done; ++c) {
      if (is_active(g, c) && dist(c) < 0.001) {
        s.count(p) = 1;
        s.idx(1, p) = c;
        s.wt(1, p) = 1.0;
        done = true;
      }
    }
    for (size_t k = 0; k < corners.size() && !done; ++k) {
      const Corner& q = corners[k];
      if (xl < g.xc(q.c) - tiny || xl > g.xc(q.e) + tiny || yl < g.yc(q.c) - tiny ||
          yl > g.yc(q.n) + tiny)
        continue;
      const double sx = (xl - g.xc(q.c)) / (g.xc(q.e) - g.xc(q.c));
      const double ty = (yl - g.yc(q.c)) / (g.yc(q.n) - g.yc(q.c));
      s.count(p) = 4;
      s.idx(1, p) = q.c;
      s.idx(2, p) = q.e;
      s.idx(3, p) = q.ne;
      s.idx(4, p) = q.n;
      s.wt(1, p) = (1.0 - sx) * (1.0 - ty);
      s.wt(2, p) = sx * (1.0 - ty);
      s.wt(3, p) = sx * ty;
      s.wt(4, p) = (1.0 - sx) * ty;
      done = true;
    }
    if (!done) {
      // Only the first cell whose box holds the point is tried.
      int c = 0;
      for (int k = 1; k <= g.ncells && c == 0; ++k) {
        if (is_active(g, k) && 2.0 * std::abs(g.xc(k) - xl) <= g.dx(k) + 1e-5 &&
            2.0 * std::abs(g.yc(k) - yl) <= g.dy(k) + 1e-5)
          c = k;
      }
      const int nf = c > 0 ? g.nnb(c) : 0;
      for (int j = 1; j <= nf && !done; ++j) {
        const int a = g.nb(j, c);
        const int b = g.nb(j == nf ? 1 : j + 1, c);
        if (!is_active(g, a) || !is_active(g, b)) continue;
        const std::array<double, 3> xt{g.xc(c), g.xc(a), g.xc(b)};
        const std::array<double, 3> yt{g.yc(c), g.yc(a), g.yc(b)};
        if (!interp_tri_weights(xl, yl, xt, yt)) continue;
        std::array<double, 3> w{};
        interp_tri_coef(d, xl, yl, xt, yt, w);
        s.count(p) = 3;
        const int src[3] = {c, a, b};
        for (int k = 1; k <= 3; ++k) {
          s.idx(k, p) = src[k - 1];
          s.wt(k, p) = w[static_cast<size_t>(k - 1)];
        }
        done = true;
      }
    }
    if (done) continue;
    double best = 1e20;
    int nearest = 0;
    for (int c = 1; c <= g.ncells; ++c) {
      if (!is_active(g, c)) continue;
      const double dc = dist(c);
      if (dc < best) {
        best = dc;
        nearest = c;
      }
    }
    if (nearest > 0) set_nearest(s, p, nearest, interp_cutoff_weight(best, r));
  }
  return s;
}

PointStencil interp_coef_tri2cells(Diag& d, const Array1<double>& xnode,
                                   const Array1<double>& ynode, const Array2<int>& elem,
                                   const Array1<int>& cells, const Array1<double>& xcell,
                                   const Array1<double>& ycell, double x0, double y0, double angle,
                                   double r) {
  const double th = angle * std::numbers::pi / 180.0;
  const double cs = std::cos(th), sn = std::sin(th);
  const int n = cells.size();
  Array1<double> xp(n), yp(n);
  for (int m = 1; m <= n; ++m) {
    const int c = cells(m);
    xp(m) = x0 + xcell(c) * cs - ycell(c) * sn;
    yp(m) = y0 + xcell(c) * sn + ycell(c) * cs;
  }
  return interp_coef_tri2pts(d, xnode, ynode, elem, xp, yp, r);
}

}  // namespace kav
