#pragma once
// Values of cell fields at the faces.
//
// Each face of a cell carries one geometric weight c(k, i), the weight of the neighbour's value:
// the linear face value is (1 - c) phi(i) + c phi(n), n = cell2cell(k, i). The weight is the
// cell's share of the distance between the two centres across the face, so the face value leans
// towards the nearer centre and a linear field is exact where the face centre lies on the line
// joining the centres.
#include <array>

#include "core/array.h"
#include "core/diag.h"
#include "grid/grid.h"

namespace kav {

// How interp_scal_cell2face treats dry cells (wi, wn the wet flags of the two sides).
enum FaceMode : int {
  face_reconstructed = -1,  // gradients required: each side reconstructed at the face, bounded
  face_linear = 0,          // linear whatever the wet state
  face_wet_side = 1,        // the wet side's value; the mean of two dry cells
  face_dry_dummy_own = 2,   // linear, but a dry dummy cell's face takes the active cell's value
  face_wet_only = 3,        // linear between wet cells, 0 at any face with a dry side
};

// The weights of every face of every active cell, (nmaxfaces, ncellsD); faces of dummy cells
// on Cartesian and telescoping grids, and slots beyond a cell's faces, are 0.
Array2<double> interp_coef_cell2face(const GridGeometry& g);

// Face values of val written to both sides of every face (valk is (nmaxfaces, ncellsD); slots
// beyond a cell's faces are left as they were). A mode outside -1..3 writes nothing in the mode
// step. The overload with gradients (dvalx, dvaly) adds, when skewness_correction is on, the
// correction for the offset between the face centre and the line joining the cell centres, on
// mesh cells and on the faces of joint cells between two wet cells (each side carried along the
// face to the face's centre); mode -1 needs it.
void interp_scal_cell2face(const GridGeometry& g, const Array2<double>& c2f,
                           const Array1<int>& iwet, bool skewness_correction,
                           const Array1<double>& val, int mode, Array2<double>& valk);
void interp_scal_cell2face(const GridGeometry& g, const Array2<double>& c2f,
                           const Array1<int>& iwet, bool skewness_correction,
                           const Array1<double>& val, int mode, Array2<double>& valk,
                           const Array1<double>& dvalx, const Array1<double>& dvaly);

// ---- Stencils from other discretisations to points ----

// Weight of a value extrapolated over distance dist under the extrapolation distance r: 1 at 0,
// 0.5 at r / 2, 0 from r on. A distance r of 0 or less fades nothing: 1 at 0, else 0.
double interp_cutoff_weight(double dist, double r);

// Barycentric weights of (xi, yi) in the triangle (xt, yt), formed on coordinates normalised by
// the vertices' extent so that projected coordinates keep their digits. Weights whose sum strays
// from 1 by more than 1e-5 mean a degenerate triangle: the values are dumped on the screen and
// the run stops. A triangle without extent along an axis gives its nearest vertex weight 1.
void interp_tri_coef(Diag& d, double xi, double yi, const std::array<double, 3>& xt,
                     const std::array<double, 3>& yt, std::array<double, 3>& w);

// Per point: count 3, the nodes of the first triangle holding it with their weights; count 4,
// the four cell centres of a bilinear rectangle; count 1, a coincident cell centre (weight 1) or,
// for a point that nothing holds, the nearest source under the cut-off weight (below 1, an
// extrapolation). Unused entries 0.
struct PointStencil {
  Array1<int> count;  // (npts)
  Array2<int> idx;    // (nmax, npts): 3 from a mesh, 4 from a cell grid
  Array2<double> wt;  // (nmax, npts)
};

// Stencils of the points (xpt, ypt) on a triangular mesh (nodes xnode, ynode; elem(3, nelem) node
// numbers from 1); r is the extrapolation distance. Every triangle is tried for every point.
PointStencil interp_coef_tri2pts(Diag& d, const Array1<double>& xnode, const Array1<double>& ynode,
                                 const Array2<int>& elem, const Array1<double>& xpt,
                                 const Array1<double>& ypt, double r);

// A grid of rectangular cells (Cartesian or telescoping) in its own local frame, as a parent
// simulation's grid is read: cells numbered from 1 in the grid file's order, each with its centre,
// size, neighbour entries (side code 1 north, 2 east, 3 south, 4 west; neighbour 0 none) and
// whether it is active. The frame sits at (x0, y0) of the points' frame, turned counter-clockwise
// by `angle` degrees.
struct CellGrid {
  int ncells = 0;
  int nactive = 0;
  int nmaxnb = 4;  // neighbour slots per cell: 4 Cartesian, 6 telescoping
  Array1<double> xc, yc, dx, dy;
  Array2<int> nb;    // (nmaxnb, ncells)
  Array2<int> side;  // (nmaxnb, ncells)
  Array1<int> nnb;   // entries used per cell
  Array1<int> active;
  double x0 = 0.0, y0 = 0.0, angle = 0.0;
};

// Stencils of the points (xpt, ypt) on the active cells of a cell grid: a coincident centre
// (count 1), else the bilinear rectangle of four active centres holding the point (count 4), else
// a triangle of the centre of the cell whose box holds the point and two consecutive active
// neighbours (count 3), else the nearest active centre under the cut-off weight for the
// extrapolation distance r (count 1). Cells that are not active never enter a stencil.
PointStencil interp_coef_grid2pts(Diag& d, const CellGrid& g, const Array1<double>& xpt,
                                  const Array1<double>& ypt, double r);

}  // namespace kav

namespace kav {

// ---- Wind grid to cells ----

// A wind grid of ni by nj nodes, (ni - 1) by (nj - 1) quadrilaterals; node (i, j) at
// (x(i, j), y(i, j)). Per cell the first corner (i, j) of the quadrilateral that holds its centre
// (0, 0 for none) and the weights of the corners (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1).
struct WindStencil {
  Array2<int> ij;      // (2, ncells)
  Array2<double> wij;  // (4, ncells)
};

// The area of the quadrilateral whose first corner is (i, j), by the shoelace formula, so that
// skewed and non-parallel quadrilaterals get their true area.
double wind_quad_area(const Array2<double>& xw, const Array2<double>& yw, int i, int j);

// Whether (px, py) lies in the quadrilateral of first corner (i, j) of reference area a, and if so
// its four corner weights.
bool wind_quad_weights(const Array2<double>& xw, const Array2<double>& yw, int i, int j, double a,
                       double px, double py, std::array<double, 4>& w);

// The stencils of ncell cells (centres xcell, ycell in the wind grid's coordinates). The first
// quadrilateral in search order (i outer, j inner) holding a centre takes it; a centre outside
// every quadrilateral gets a warning and the nearest first corner with weight 1.
WindStencil interp_coef_wind2tel(Diag& d, const Array2<double>& xw, const Array2<double>& yw,
                                 int ncell, const Array1<double>& xcell,
                                 const Array1<double>& ycell);

// The acceptance rule of wind-grid values: a value counts when it differs from vnull by more
// than 0.001 and lies strictly between vmin and vmax; a cell without counted corners (or without
// a stencil) takes vdefault.
struct WindValueRule {
  double vnull = -9999.0;
  double vmin = -1e30, vmax = 1e30;
  double vdefault = 0.0;
};

// A scalar field of the wind grid onto the cells 1..out.size(), counted corners renormalised.
void interp_scal_curv2tel(const WindStencil& st, const WindValueRule& r, const Array2<double>& v,
                          Array1<double>& out);
// The same for a vector: a corner counts only when both components do.
void interp_vec_curv2tel(const WindStencil& st, const WindValueRule& r, const Array2<double>& vx,
                         Array1<double>& outx, const Array2<double>& vy, Array1<double>& outy);

}  // namespace kav
