#pragma once
// Stencils between the flow grid and the rectangular wave grid, built once and applied at every
// exchange.
//
// Flow to wave: every wave point (i, j) gets a count code and up to nmax flow cells with weights
// (the table form): count >= 1 a weighted mean of wet cells; 0 an extrapolation from the cell
// idx(1) under the cut-off weight wt(1); -1 no value (idx(1), wt(1) hold the nearest dummy cell
// and its cut-off weight for reference).
//
// Wave to flow: every flow cell (dummy cells included) gets the lower-left wave point (i, j) of
// the four centres around it and their bilinear weights (the bilinear form); negative (i, j)
// name the wave point on the grid's border it is extrapolated from under the cut-off weight
// wav_wt(1); (0, 0) was never built.
//
// The wave grid is given by its origin (x0w, y0w), its azimuth in degrees and the coordinates of
// its cell centres along its two axes, wav_dx(1:ni) and wav_dy(1:nj), measured from the origin.
#include <array>
#include <span>
#include <string>

#include "core/array.h"
#include "core/diag.h"
#include "grid/grid.h"
#include "operators/interp.h"

namespace kav {

struct WaveGridFrame {
  int ni = 0, nj = 0;
  double x0 = 0.0, y0 = 0.0, azimuth = 0.0;  // degrees
  Array1<double> xc, yc;                     // centres along each axis (wav_dx, wav_dy)
  Array1<double> wx, wy;                     // cell widths along each axis (wav_dxw, wav_dyw)
};

// Table form, one target per wave point p = (j - 1) ni + i.
struct FlowWaveStencil {
  int nmax = 0, ni = 0, nj = 0;
  Array1<int> count;  // (ni nj)
  Array2<int> idx;    // (nmax, ni nj)
  Array2<double> wt;  // (nmax, ni nj)
  void resize(int nmax_, int ni_, int nj_);
  int point(int i, int j) const { return (j - 1) * ni + i; }
};

// Bilinear form, one target per flow cell.
struct WaveFlowStencil {
  Array2<int> wav_ij;     // (2, ncellsD)
  Array2<double> wav_wt;  // (4, ncellsD)
  void resize(int ncellsD);
};

// Inverse-distance weights of the np = xp.size() vertices of a polygon at (xi, yi), in
// coordinates normalised by the vertices' extent; w(np+1..nmax) = 0. A vertex at the point takes
// nearly all the weight. Weights that do not sum to 1 (no vertices) are dumped and stop the run.
// A vertex set without extent along an axis leaves that axis unscaled; without any extent the
// nearest vertex (the first) takes weight 1.
void interp_poly_coef(Diag& d, double xi, double yi, std::span<const double> xp,
                      std::span<const double> yp, std::span<double> w);

// The same weights for the four vertices of a quadrilateral (its own dump title).
void interp_quad_coef(Diag& d, double xi, double yi, const std::array<double, 4>& xq,
                      const std::array<double, 4>& yq, std::array<double, 4>& w);

// How the builders search: every candidate in turn, or through buckets that give exactly the
// same stencils (the brute force stays as the reference the index is checked against).
enum class StencilSearch { indexed, brute };

// Flow to wave for a Cartesian or telescoping grid (x, y in the grid's local frame, turned by
// grid_angle and moved to the grid origin). bnd_cell(c) is 1 for a cell on a boundary string
// (empty: none is); only beyond those cells do wave points outside the grid get values.
// Progress lines go to the screen.
void interp_coef_tel2cart(const GridGeometry& g, double grid_origin_x, double grid_origin_y,
                          double grid_angle, const WaveGridFrame& w, double ext_dist,
                          const Array1<int>& bnd_cell, FlowWaveStencil& s, Diag& d,
                          StencilSearch search = StencilSearch::indexed);

// The same rules for a list of points (xpt, ypt) in a frame placed at (x0, y0) and turned by
// `angle` degrees: a matching cell is one whose centre lies within 0.001 m of the point, and a
// point outside the grid takes its nearest active cell under the cut-off weight (count 0). No
// progress lines. Entries sized 4 per point.
void interp_coef_tel2pts(const GridGeometry& g, double grid_origin_x, double grid_origin_y,
                         double grid_angle, const Array1<double>& xpt, const Array1<double>& ypt,
                         double x0, double y0, double angle, double ext_dist, PointStencil& s,
                         Diag& d);

// Flow to wave for an unstructured mesh (cell centres in global coordinates); the progress table
// goes to the screen and the stage of every wave point to "Poly2cart.xyz" in `folder` (the
// working directory when empty), replaced whole.
void interp_coef_poly2cart(const GridGeometry& g, const WaveGridFrame& w, double ext_dist,
                           FlowWaveStencil& s, Diag& d, const std::string& folder = {},
                           StencilSearch search = StencilSearch::indexed);

// Wave to flow: for a Cartesian or telescoping grid (local frame) and for a mesh (global frame).
void interp_coef_cart2tel(const WaveGridFrame& w, const GridGeometry& g, double grid_origin_x,
                          double grid_origin_y, double grid_angle, double ext_dist,
                          WaveFlowStencil& s, Diag& d);
void interp_coef_cart2poly(const WaveGridFrame& w, const GridGeometry& g, double ext_dist,
                           WaveFlowStencil& s, Diag& d);

// Appliers. Flow to wave: f over cells, iwet the flow wet flags (1 wet), out over wave points
// (ni, nj). Wave to flow: f over wave points, wav_wet per wave point (1 usable), out over cells.
// extrap_mode: 1 the value times the cut-off weight, 2 blended into the value held, 3 the value
// itself; 0 leaves extrapolated targets alone.
void interp_scal_tel2cart(const FlowWaveStencil& s, const Array1<double>& f,
                          const Array1<int>& iwet, Array2<double>& out, double fill,
                          int extrap_mode);
void interp_vec_tel2cart(const FlowWaveStencil& s, const Array1<double>& fx,
                         const Array1<double>& fy, const Array1<int>& iwet, Array2<double>& outx,
                         Array2<double>& outy, double fill, int extrap_mode);
void interp_scal_cart2tel(const WaveFlowStencil& s, const Array2<double>& f,
                          const Array2<int>& wav_wet, Array1<double>& out, double fill,
                          int extrap_mode);
void interp_vec_cart2tel(const WaveFlowStencil& s, const Array2<double>& fx,
                         const Array2<double>& fy, const Array2<int>& wav_wet, Array1<double>& outx,
                         Array1<double>& outy, double fill, int extrap_mode);

}  // namespace kav
