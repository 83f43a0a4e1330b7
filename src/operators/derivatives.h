#pragma once
// Gradients of cell fields.
//
// The x- and y-derivative of a cell field at a cell is a fixed linear combination of cell values:
// a short stencil of cells and their weights, one stencil per direction. The stencils depend on
// the grid and, in the wet-aware structure, on which cells are wet; they are built once at set-up
// (and again for the wet-aware structure wherever the wet state changes) and applied many times
// per time step. Method 2 adds reconstruction terms that carry the offset between a face's centre
// and the line joining the two cell centres (joint cells of telescoping grids, mesh cells),
// through the gradients held in the output arrays from the previous evaluation.
//
// Slope limiters scale a computed gradient down where extrapolating the field from the cell
// centre to its faces would create new extrema.
//
// Per-cell arrays have ncellsD entries (active cells, then dummy cells). Evaluators write the
// active cells only; dummy-cell entries of the outputs are left as they were.
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "grid/grid.h"

namespace kav {

// Derivative method codes, as the card SPATIAL_DERIVATIVE_METHOD selects them.
enum DerMethodCode : int {
  der_cbgg = 1,     // cell-based Green-Gauss
  der_cbggcr = 2,   // the same with cell reconstruction
  der_cbggfr = 3,   // face reconstruction (no builder)
  der_cbgglr = 4,   // linear (no builder)
  der_nbgg = 5,     // node-based Green-Gauss (no builder)
  der_cbwlsfs = 6,  // weighted least squares over the face neighbours
  der_cbwlsns = 7,  // extended least squares (no builder)
  der_cbfd = 8,     // finite differences
};
// Short names of the methods (index = code; 0 unused), as the summary prints them.
inline constexpr std::array<std::string_view, 9> der_method_name = {
    "", "CBGG", "CBGGCR", "CBGGFR", "CBGGLR", "NBGG", "CBWLSFS", "CBWLSNS", "CBFD"};

// Slope limiter codes; the card SLOPE_LIMITER gives the name, the code is its position.
enum LimiterCode : int {
  limiter_none = 0,
  limiter_minmod = 1,
  limiter_vanleer = 2,
  limiter_vanalbada = 3,
  limiter_muscl = 4,
  limiter_bj = 5,
  limiter_bjv = 6,
  limiter_lcd = 7,
  limiter_lcdv = 8,
};
inline constexpr std::array<std::string_view, 9> limiter_names = {
    "NONE", "MINMOD", "VAN_LEER", "VAN_ALBADA", "MUSCL", "BJ", "BJV", "LCD", "LCDV"};

// The settings of the derivative component, with their defaults.
struct DerSettings {
  int method = der_cbggcr;     // der_init lowers 2 to 1 where no reconstruction is wanted
  int idw_power = 1;           // power p of the 1/d^p weights of weighted least squares, 0..2
  int limiter = limiter_none;  // slope limiter code passed by the flow and transport steps
};

// Gradient coefficients of every cell. Column i of each (slot, cell) array holds cell i's
// stencil; entries beyond the counts are left over from earlier builds and never read.
struct DerCoef {
  int iwetdry = 0;  // 0: stencils ignore the wet state; 1: dry cells and neighbours are left out
  int method = 0;   // the method the stencils are built for
  int ndim = 0;     // cell columns: ncellsD
  int nmax = 0;     // slots of the plain stencils
  int nmaxr = 0;    // slots of the reconstruction stencils (method 2 only)

  // Plain stencils: dphi/dx(i) = sum_k wx(k,i) phi(isx(k,i)), k = 1..nsx(i); likewise y.
  Array1<int> nsx, nsy;
  Array2<int> isx, isy;
  Array2<double> wx, wy;  // 1/m

  // Reconstruction (method 2): dphi/dx(i) += sum_k wxx(k,i) gx(irx(k,i)) + wxy(k,i) gy(irx(k,i))
  // and dphi/dy(i) += sum_k wyx(k,i) gx(iry(k,i)) + wyy(k,i) gy(iry(k,i)), with gx, gy the
  // gradient held by the output arrays on entry. wxx and wyy exist on meshes only.
  Array1<int> nrx, nry;
  Array2<int> irx, iry;
  Array2<double> wxy, wyx, wxx, wyy;

  // Distance ratios of the slope-ratio limiters, (x(i) - x(W)) / (x(E) - x(i)) and the same in
  // y; 1 where no ratio applies (mesh cells, dummy cells).
  Array1<double> fx, fy;
};

// ---- Settings ----

void der_default(DerSettings& s);

// Takes the card if it is one of the derivative cards (true) and reads its value; false leaves
// the settings as they were. An unknown method word is fatal; methods that no builder serves
// give a warning and the default method.
bool der_cards(DerSettings& s, Diag& d, const Card& c, ControlFile& cf);

// ---- Set-up and renewal ----

// Builds both structures over every active cell: `a` ignores the wet state, `b` follows iwet.
// Lowers method 2 to 1 on a plain Cartesian grid or without the skewness correction; a method
// without a builder is fatal. c2f is the cell-to-face weight of interp_coef_cell2face; iwet has
// ncellsD entries.
void der_init(DerSettings& s, const GridGeometry& g, const Array2<double>& c2f,
              const Array1<int>& iwet, bool skewness_correction, DerCoef& a, DerCoef& b, Diag& d);

// Rebuilds `b` for every active cell whose wet flag changed since the previous time level
// (iwet differs from iwet1), for their active face neighbours, and for every active cell next to
// a dummy cell whose flag changed, so that `b` always follows the flags of every cell. Returns the
// rebuilt cells in ascending order (none when no flag changed).
std::vector<int> der_coef_update(const DerSettings& s, const GridGeometry& g,
                                 const Array2<double>& c2f, const Array1<int>& iwet,
                                 const Array1<int>& iwet1, DerCoef& b, Diag& d);

// With a slope limiter selected (code > 0) and simple cells in the grid: fx and fy sized to
// ncellsD and set to 1 (der_init fills them itself; this sizes them alone).
void der_limiter_alloc(DerCoef& coef, const GridGeometry& g, int limiter);

// Sizes the structure's arrays from its header (iwetdry, method, ndim, nmax) and zeroes them:
// every stencil empty. nfaces > 0 (a mesh) adds wxx and wyy to method 2.
void der_coef_alloc(DerCoef& coef, const GridGeometry& g);

// ---- Builders: each rewrites the columns of the listed active cells and no other ----

// Green-Gauss with face values interpolated linearly between the two cells of each face; in
// the wet-aware structure a dry neighbour's face takes the cell's own value.
void der_coef_cbgg(DerCoef& coef, const GridGeometry& g, const Array2<double>& c2f,
                   const Array1<int>& iwet, std::span<const int> cells, Diag& d);
// The reconstruction stencils of method 2 (after der_coef_cbgg on the same cells).
void der_coef_cbggcr(DerCoef& coef, const GridGeometry& g, const Array2<double>& c2f,
                     const Array1<int>& iwet, std::span<const int> cells);
// Three-point finite differences, exact for quadratics; one-sided next to dry cells in the
// wet-aware structure. Cartesian grids only (fatal otherwise).
void der_coef_cbfd(DerCoef& coef, const GridGeometry& g, const Array1<int>& iwet,
                   std::span<const int> cells, Diag& d);
// Weighted least squares over the face neighbours (and, on a mesh, the cells sharing only a
// node), each difference weighted by 1/d^idw_power; exact for linear fields. A cell whose
// neighbours lie (almost) on one line gets der_coef_cbgg's stencils, with a warning.
void der_coef_cbwls(DerCoef& coef, const GridGeometry& g, const Array2<double>& c2f,
                    const Array1<int>& iwet, int idw_power, std::span<const int> cells, Diag& d);

// Stores cell i's stencils from work arrays indexed 0..n (index 0 the cell itself): keeps, in
// index order, the weights of magnitude above 1e-8 (NaN dropped). A stencil longer than nmax is
// fatal, naming the cell.
void der_coef_compact(DerCoef& coef, int i, std::span<const double> wxt,
                      std::span<const double> wyt, std::span<const int> xcell,
                      std::span<const int> ycell, Diag& d);
// der_coef_compact, then the mean of each kept stencil's weights subtracted from each weight,
// so that a constant field has a zero gradient to round-off.
void der_coef_store(DerCoef& coef, int i, std::span<const double> wxt, std::span<const double> wyt,
                    std::span<const int> xcell, std::span<const int> ycell, Diag& d);

// ---- Evaluation ----

// x- and y-derivatives of phi at every active cell: plain stencil sums, the reconstruction of
// method 2 (with the gradient the output arrays hold on entry), then the slope limiter of the
// given code (0 or any code outside 1..8: none).
void der_grad_eval(const GridGeometry& g, const DerCoef& coef, int limiter,
                   const Array1<double>& phi, Array1<double>& dphix, Array1<double>& dphiy);
// The same for the two components of a vector field: (dux, duy) from u, (dvx, dvy) from v.
void der_gradvec_eval(const GridGeometry& g, const DerCoef& coef, int limiter,
                      const Array1<double>& u, const Array1<double>& v, Array1<double>& dux,
                      Array1<double>& duy, Array1<double>& dvx, Array1<double>& dvy);

// The variants that refresh only what reconstruction touches. On a mesh der_grad_eval_recon is
// der_grad_eval; on a Cartesian or telescoping grid it recomputes the joint cells alone (plain
// sums, then the reconstruction of method 2 from the gradient held on entry), leaves every other
// cell as it was and applies no limiter: a plain Cartesian grid is left untouched.
// der_gradvec_eval_recon is der_gradvec_eval on a mesh; on a Cartesian or telescoping grid it
// evaluates every active cell like der_gradvec_eval but limits only with codes 1 to 6
// (der_limit_vec), so the neighbour-bounds codes 7 and 8 leave the gradient unlimited there.
void der_grad_eval_recon(const GridGeometry& g, const DerCoef& coef, int limiter,
                         const Array1<double>& phi, Array1<double>& dphix, Array1<double>& dphiy);
void der_gradvec_eval_recon(const GridGeometry& g, const DerCoef& coef, int limiter,
                            const Array1<double>& u, const Array1<double>& v, Array1<double>& dux,
                            Array1<double>& duy, Array1<double>& dvx, Array1<double>& dvy);

// Plain stencil sums at one cell, without reconstruction or limiting; safe inside a caller's
// parallel loop.
double der_gradx_cell(const DerCoef& coef, int i, const Array1<double>& phi);
double der_grady_cell(const DerCoef& coef, int i, const Array1<double>& phi);
// Both derivatives of one field at cell i.
void der_gradxy_cell(const DerCoef& coef, int i, const Array1<double>& phi, double& resx,
                     double& resy);
// Derivative of phi normal to face k of cell i: towards a dummy cell the plain difference over
// dn; otherwise the values extrapolated from both centres along the face's tangential offsets
// (rpx, rpy) with the cell gradients gx, gy, differenced over dn.
double der_gradn_face(const GridGeometry& g, int i, int k, const Array1<double>& phi,
                      const Array1<double>& gx, const Array1<double>& gy);
// x-derivative of a and y-derivative of b at cell i (with a gradient pair: second derivatives).
void der_grad_cell(const DerCoef& coef, int i, const Array1<double>& a, const Array1<double>& b,
                   double& ax, double& by);
// At every active cell: gxx the x-derivative of gx and gyy the y-derivative of gy, by the plain
// stencils (with a velocity gradient pair, the second derivatives). Dummy cells are untouched.
void curvxy(const GridGeometry& g, const DerCoef& coef, const Array1<double>& gx,
            const Array1<double>& gy, Array1<double>& gxx, Array1<double>& gyy);

// ---- Slope limiters ----

// Limiter functions of the ratio r: the factor that turns the central slope into the limited
// one (minmod, van Leer, van Albada, monotonised central), Barth-Jespersen, Venkatakrishnan.
double lim_minmod(double r);
double lim_vanleer(double r);
double lim_vanalbada(double r);
double lim_muscl(double r);
double lim_bj(double r);
double lim_bjv(double r);
using LimiterFn = double (*)(double);
// The function of a limiter code (1..8), nullptr for any other code.
LimiterFn limiter_function(int limiter);

// Ratio of slopes on each axis (simple and joint cells; mesh cells are not limited). fx and fy
// are the distance ratios of the structure.
void limitslope(LimiterFn fn, const GridGeometry& g, const Array1<double>& fx,
                const Array1<double>& fy, const Array1<double>& phi, Array1<double>& dphix,
                Array1<double>& dphiy);
// Extremum bounds: no face-extrapolated value beyond the largest or smallest of the cell and
// its neighbours (on simple cells each axis against both its neighbours).
void bjlim(LimiterFn fn, const GridGeometry& g, const Array1<double>& phi, Array1<double>& dphix,
           Array1<double>& dphiy);
// Neighbour bounds: no face-extrapolated value beyond the neighbour across that face, nor away
// from it.
void lcdlim(LimiterFn fn, const GridGeometry& g, const Array1<double>& phi, Array1<double>& dphix,
            Array1<double>& dphiy);
// The vector forms of limitslope and bjlim: u limits (dux, duy) and v limits (dvx, dvy), each
// component as a scalar field of its own.
void limitslopevec(LimiterFn fn, const GridGeometry& g, const Array1<double>& fx,
                   const Array1<double>& fy, const Array1<double>& u, const Array1<double>& v,
                   Array1<double>& dux, Array1<double>& duy, Array1<double>& dvx,
                   Array1<double>& dvy);
void bjlimvec(LimiterFn fn, const GridGeometry& g, const Array1<double>& u, const Array1<double>& v,
              Array1<double>& dux, Array1<double>& duy, Array1<double>& dvx, Array1<double>& dvy);
// The vector form of lcdlim (its joint-cell pass tests the neighbour bounds as the other passes).
void lcdlimvec(LimiterFn fn, const GridGeometry& g, const Array1<double>& u,
               const Array1<double>& v, Array1<double>& dux, Array1<double>& duy,
               Array1<double>& dvx, Array1<double>& dvy);

// Limits an existing gradient with the limiter of the code (1..8; anything else: none).
void der_limit_scal(const GridGeometry& g, const DerCoef& coef, int limiter,
                    const Array1<double>& phi, Array1<double>& dphix, Array1<double>& dphiy);
// Limits a vector field's gradient, each component on its own, with the limiter of codes 1 to 6
// (anything else, 7 and 8 included: none).
void der_limit_vec(const GridGeometry& g, const DerCoef& coef, int limiter, const Array1<double>& u,
                   const Array1<double>& v, Array1<double>& dux, Array1<double>& duy,
                   Array1<double>& dvx, Array1<double>& dvy);

}  // namespace kav
