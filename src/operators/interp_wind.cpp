// Stencils from a curvilinear wind grid to the cell centres, and their application with the
// undefined and out-of-range corners left out.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "numerics/loop_threads.h"
#include "operators/interp.h"
#include "operators/interp_kernels.h"

namespace kav {

namespace {

// Half the absolute cross product of AB and AC, so the area comes out positive whichever way the
// corners turn; for (0,0), (1,0), (0,1) it is 0.5.
double tri_area(double ax, double ay, double bx, double by, double cx, double cy) {
  return 0.5 * std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay));
}

// Up to ten significant digits in the stream's default notation, so 12.5 prints as "12.5" with no
// trailing zeros.
std::string free_real(double v) {
  std::ostringstream o;
  o.precision(10);
  o << v;
  return o.str();
}

// A value is used only when it lies more than 0.001 from vnull and strictly between vmin and vmax;
// a value equal to either bound is left out.
bool counts(const WindValueRule& r, double v) {
  return std::fabs(v - r.vnull) > 0.001 && v > r.vmin && v < r.vmax;
}

}  // namespace

// Shoelace formula over the four corners; the absolute value makes either winding give a positive
// area, so a unit square gives 1.
double wind_quad_area(const Array2<double>& xw, const Array2<double>& yw, int i, int j) {
  // Corners in order around the quadrilateral: (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1).
  const double x[4] = {xw(i, j), xw(i + 1, j), xw(i + 1, j + 1), xw(i, j + 1)};
  const double y[4] = {yw(i, j), yw(i + 1, j), yw(i + 1, j + 1), yw(i, j + 1)};
  double s = 0.0;
  for (int k = 0; k < 4; ++k) {
    // Wraps 3 back to 0, which closes the polygon with the edge (i, j + 1) to (i, j).
    const int n = (k + 1) % 4;
    s += x[k] * y[n] - x[n] * y[k];
  }
  return 0.5 * std::fabs(s);
}

// Point-in-quadrilateral test and bilinear-like weights from the areas of the four triangles that
// p forms with the edges. Inside, the triangles tile the quadrilateral, so their sum equals a;
// outside, the sum grows. A 0.1% margin lets points on an edge in. Example on the unit square with
// p = (0.25, 0.5): a1 = 0.25, a2 = 0.375, a3 = 0.25, a4 = 0.125, so s = 0.5, t = 0.25, w = {0.375,
// 0.125, 0.375, 0.125}.
bool wind_quad_weights(const Array2<double>& xw, const Array2<double>& yw, int i, int j, double a,
                       double px, double py, std::array<double, 4>& w) {
  const double ax = xw(i, j), ay = yw(i, j);
  const double bx = xw(i + 1, j), by = yw(i + 1, j);
  const double cx = xw(i + 1, j + 1), cy = yw(i + 1, j + 1);
  const double dx = xw(i, j + 1), dy = yw(i, j + 1);
  const double a1 = tri_area(px, py, ax, ay, bx, by);
  const double a2 = tri_area(px, py, bx, by, cx, cy);
  const double a3 = tri_area(px, py, cx, cy, dx, dy);
  const double a4 = tri_area(px, py, dx, dy, ax, ay);
  // Written as a negated less-than so that a NaN area sum also rejects the quadrilateral.
  if (!(a1 + a2 + a3 + a4 < 1.001 * a)) return false;
  // A degenerate quadrilateral (zero area) holds nothing: the test above fails for it.
  const double s = a1 / (a1 + a3);  // from the edge j towards the edge j + 1
  const double t = a4 / (a4 + a2);  // from the edge i towards the edge i + 1
  // The weight order is (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1), not the order around the
  // quadrilateral, and matches the corner order read in interp_scal_curv2tel and
  // interp_vec_curv2tel; the four weights always sum to 1.
  w = {(1.0 - s) * (1.0 - t), (1.0 - s) * t, s * (1.0 - t), s * t};
  return true;
}

namespace {

// A stencil for ncell cells that names no quadrilateral yet.
WindStencil empty_stencil(int ncell) {
  WindStencil st;
  // An index of 0 marks a cell with no quadrilateral, which the interpolation functions fill with
  // r.vdefault; every weight starts at 0.
  st.ij.resize(2, ncell, 0);
  st.wij.resize(4, ncell, 0.0);
  return st;
}

// The area of every quadrilateral of the wind grid (at least 2 by 2 nodes).
Array2<double> quad_areas(const Array2<double>& xw, const Array2<double>& yw) {
  const int ni = xw.dim1(), nj = xw.dim2();
  // One entry per quadrilateral, indexed by its lowest corner (i, j), i up to ni - 1 and j up to
  // nj - 1.
  Array2<double> area(ni - 1, nj - 1);
  for (int i = 1; i < ni; ++i)
    for (int j = 1; j < nj; ++j) area(i, j) = wind_quad_area(xw, yw, i, j);
  return area;
}

// Column c gets the lowest corner in rows 1 and 2 of ij and the four weights in rows 1 to 4 of
// wij.
void set_quad(WindStencil& st, int c, int i, int j, const std::array<double, 4>& w) {
  st.ij(1, c) = i;
  st.ij(2, c) = j;
  for (int k = 1; k <= 4; ++k) st.wij(k, c) = w[static_cast<size_t>(k - 1)];
}

}  // namespace

// Exhaustive search: each cell tests every quadrilateral in i then j order and keeps the first
// that holds it, so a point on a shared edge goes to the lower index.
WindStencil interp_coef_wind2tel(Diag& d, const Array2<double>& xw, const Array2<double>& yw,
                                 int ncell, const Array1<double>& xcell,
                                 const Array1<double>& ycell) {
  const int ni = xw.dim1(), nj = xw.dim2();
  WindStencil st = empty_stencil(ncell);
  // A grid under 2 by 2 nodes has no quadrilateral; every cell is left empty and so later gets the
  // default.
  if (ni < 2 || nj < 2) return st;
  const Array2<double> area = quad_areas(xw, yw);
  for (int c = 1; c <= ncell; ++c) {
    const double px = xcell(c), py = ycell(c);
    bool found = false;
    std::array<double, 4> w{};
    for (int i = 1; i < ni && !found; ++i) {
      for (int j = 1; j < nj && !found; ++j) {
        if (wind_quad_weights(xw, yw, i, j, area(i, j), px, py, w)) {
          found = true;
          set_quad(st, c, i, j, w);
        }
      }
    }
    if (found) continue;
    diag_warning(
        d, {"No wind grid cell found for: ",
            "  Cell=" + std::to_string(c) + ", x=" + free_real(px) + "m, y=" + free_real(py) + "m",
            "  Using nearest neighbor"});
    double best = 1e20;
    // Only nodes with i < ni and j < nj are candidates, so the chosen node is always a lowest
    // corner whose (i + 1, j + 1) neighbour exists when the stencil is applied.
    for (int i = 1; i < ni; ++i) {
      for (int j = 1; j < nj; ++j) {
        const double ddx = xw(i, j) - px, ddy = yw(i, j) - py;
        const double dist = std::sqrt(ddx * ddx + 1e-20 + ddy * ddy);
        // Strict comparison keeps the first of equally near nodes.
        if (dist < best) {
          best = dist;
          st.ij(1, c) = i;
          st.ij(2, c) = j;
        }
      }
    }
    // The other three weights stay 0, so the cell takes v(i, j) when that value counts and the
    // default otherwise, the weight sum then being 0.
    st.wij(1, c) = 1.0;
  }
  return st;
}

// A weighted mean over the corners that count, renormalised by the weights used: with weights
// {0.375, 0.125, 0.375, 0.125} and the second corner null, the sum of the other three is divided
// by 0.875.
void interp_scal_curv2tel(const WindStencil& st, const WindValueRule& r, const Array2<double>& v,
                          Array1<double>& out) {
  const int n = out.size();
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(static)
    for (int c = 1; c <= n; ++c) {
      const int i = st.ij(1, c), j = st.ij(2, c);
      if (i == 0 || j == 0) {
        out(c) = r.vdefault;
        continue;
      }
      const double val[4] = {v(i, j), v(i + 1, j), v(i, j + 1), v(i + 1, j + 1)};
      double s = 0.0, ws = 0.0;
      for (int k = 0; k < 4; ++k) {
        if (!counts(r, val[k])) continue;
        s += st.wij(k + 1, c) * val[k];
        ws += st.wij(k + 1, c);
      }
      // Corners that count but carry less than 1e-6 of weight together give the default rather
      // than a near-zero division.
      out(c) = ws > 1e-6 ? s / ws : r.vdefault;
    }
  });
}

void interp_vec_curv2tel(const WindStencil& st, const WindValueRule& r, const Array2<double>& vx,
                         Array1<double>& outx, const Array2<double>& vy, Array1<double>& outy) {
  const int n = outx.size();
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(static)
    for (int c = 1; c <= n; ++c) {
      const int i = st.ij(1, c), j = st.ij(2, c);
      if (i == 0 || j == 0) {
        outx(c) = outy(c) = r.vdefault;
        continue;
      }
      const double x[4] = {vx(i, j), vx(i + 1, j), vx(i, j + 1), vx(i + 1, j + 1)};
      const double y[4] = {vy(i, j), vy(i + 1, j), vy(i, j + 1), vy(i + 1, j + 1)};
      double sx = 0.0, sy = 0.0, ws = 0.0;
      for (int k = 0; k < 4; ++k) {
        // A corner is dropped when either component fails, so both components use the same corners
        // and the same weight sum.
        if (!counts(r, x[k]) || !counts(r, y[k])) continue;
        sx += st.wij(k + 1, c) * x[k];
        sy += st.wij(k + 1, c) * y[k];
        ws += st.wij(k + 1, c);
      }
      outx(c) = ws > 1e-6 ? sx / ws : r.vdefault;
      outy(c) = ws > 1e-6 ? sy / ws : r.vdefault;
    }
  });
}

void interp_curv2pts(const WindStencil& st, const WindValueRule& r, const Array2<double>& vx,
                     const Array2<double>& vy, const Array2<double>& v, Array1<double>& outx,
                     Array1<double>& outy, Array1<double>& out) {
  interp_vec_curv2tel(st, r, vx, outx, vy, outy);
  interp_scal_curv2tel(st, r, v, out);
}

// The same stencil for cells given in a frame turned by angle degrees and shifted by (x0, y0);
// each search starts around the last quadrilateral found and widens until it succeeds or covers
// the grid.
WindStencil interp_coef_wind2tel_window(Diag& d, const Array2<double>& xw, const Array2<double>& yw,
                                        int ncell, const Array1<double>& xcell,
                                        const Array1<double>& ycell, double x0, double y0,
                                        double angle) {
  const int ni = xw.dim1(), nj = xw.dim2();
  WindStencil st = empty_stencil(ncell);
  if (ni < 2 || nj < 2) return st;
  const Array2<double> area = quad_areas(xw, yw);
  const double th = angle * 3.14159265358979323846 / 180.0;
  // Kept from cell to cell, so cells listed in spatial order are found within the first small
  // window.
  int i0 = 1, j0 = 1;  // the last quadrilateral found
  for (int c = 1; c <= ncell; ++c) {
    // Rotation then offset: with angle 90, cell (1, 0) maps to (x0, y0 + 1).
    const double px = x0 + xcell(c) * std::cos(th) - ycell(c) * std::sin(th);
    const double py = y0 + xcell(c) * std::sin(th) + ycell(c) * std::cos(th);
    bool found = false;
    std::array<double, 4> w{};
    // Half-widths 2, 4, 8 and so on, clamped to the grid; each wider window rescans the
    // quadrilaterals already tested.
    for (int half = 2;; half *= 2) {
      const int ilo = std::max(1, i0 - half), ihi = std::min(ni - 1, i0 + half);
      const int jlo = std::max(1, j0 - half), jhi = std::min(nj - 1, j0 + half);
      for (int i = ilo; i <= ihi && !found; ++i) {
        for (int j = jlo; j <= jhi && !found; ++j) {
          if (!wind_quad_weights(xw, yw, i, j, area(i, j), px, py, w)) continue;
          found = true;
          i0 = i;
          j0 = j;
          set_quad(st, c, i, j, w);
        }
      }
      const bool whole = ilo == 1 && jlo == 1 && ihi == ni - 1 && jhi == nj - 1;
      if (found || whole) break;
      diag_screen(d, "  Expanding search: " + std::to_string(ilo) + " " + std::to_string(ihi) +
                         " " + std::to_string(jlo) + " " + std::to_string(jhi));
    }
    // Unlike interp_coef_wind2tel, no nearest-node fallback: the cell keeps index 0 and gets the
    // default when applied.
    if (!found) {
      diag_print(d, {"  No wind grid cell found for KAV cell i,x,y = " + std::to_string(c) + " " +
                     free_real(px) + " " + free_real(py)});
    }
  }
  return st;
}

}  // namespace kav
