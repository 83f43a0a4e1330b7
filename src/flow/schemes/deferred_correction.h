#pragma once
// Higher-order convection through deferred corrections.
//
// The transport equations (U and V momentum, sediment size classes, salinity) are assembled
// implicitly with the upwind face value. The higher-order schemes HLPA and the GAMMA family
// (GAMMA, CUBISTA, ALVSMART, HOAB) then act through an explicit source: per face, the change of
// the convective outflow when the upwind face value is replaced by the scheme's face value, both
// taken from the current field. On telescoping grids (joint cells) and meshes (polygon cells) the
// same corrections also carry the skewness correction: a cell gives a face its value plus its
// gradient times the face's offset (rpx, rpy), and the change of the face's flux this makes is
// moved into the source. The linear systems keep their upwind coefficients; the higher-order part
// enters with the field of the previous outer iteration.
//
// Every correction works per face: the face's correction c (the change of the outflow of cell i
// through face k) is stored for cell i and, negated, for the neighbour, and each cell's source
// then loses the sum over its faces. Nothing is created or lost: the source changes of every
// correction sum to zero over the active cells. Faces between a wet cell and a dry cell, and
// faces onto dummy cells, get no correction, so dry cells keep their sources.
//
// The scheme part of a face needs the normalised value phin of its upwind cell U, between the
// far-upwind value (UU) and the downwind value (D): phin = (phi_U - phi_UU) / (phi_D - phi_UU).
// Only 0 < phin < 1 (a monotone profile) gets a correction; a local extremum keeps the upwind
// value. On Cartesian grids UU is the cell behind U along the face's axis; on the other grids the
// far-upwind value comes from the gradient at U: phi_UU = phi_D - 2 grad(U) . rf, rf being the
// face normal times the distance between the two centres.
//
//   HLPA:         c = F (phi_D - phi_U) phin
//   GAMMA family: c = F beta(phin) (w phi_N + (1 - w) phi_P - phi_U)
//
// with F the face flux out of cell i, beta the scheme's normalised-variable weighting
// (nvd_gamma, nvd_cubista, nvd_alvsmart, nvd_hoab) and w the neighbour's weight of the linear
// face value between cell P = i and its neighbour N.
#include "core/array.h"
#include "flow/convection.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "operators/derivatives.h"

namespace kav {

// Read-only view of a cell field of ncellsD values, cell 1 first: a whole Array1, or one column
// of an array that holds one field per size class.
class CellValues {
 public:
  // Implicit, so that an Array1 passes where a view is asked for.
  CellValues(const Array1<double>& a) : p_(a.data()), n_(a.size()) {}
  CellValues(const double* p, int n) : p_(p), n_(n) {}
  double operator()(int i) const {
    KAV_BOUNDS(i >= 1 && i <= n_);
    return p_[i - 1];
  }
  int size() const { return n_; }

 private:
  const double* p_;
  int n_;
};

// What every correction reads besides the field: the grid, the cell-to-face weights, and the
// equation being assembled. The arrays are the caller's, read only.
struct DefcorEquation {
  const GridGeometry& g;
  const Array2<double>& c2f;    // weight of the neighbour's value at each face
  const Array2<double>& flux;   // volume flux out of the cell through each face
  const Array2<double>& acoef;  // neighbour coefficients of the equation (skewness part only)
  const Array1<int>& iwet;      // 1 wet, 0 dry
};

// ---- Cartesian grids (no joint and no polygon cells) ----
//
// The far-upwind cell is the cell behind the upwind cell along the face's axis, found by the
// faces' direction codes. Where the grid names no cell there, the face gets no correction. The
// variants differ in what they accept as the far-upwind cell: defcorhlpa and defcorgammavec take
// its value whatever it is (a dummy cell's boundary value, a dry cell's value); defcorgamma and
// defcorhlpavec give the face no correction unless it is an active wet cell.

void defcorhlpa(const DefcorEquation& e, CellValues phi, Array1<double>& su);
void defcorgamma(const DefcorEquation& e, NvdFn weight, CellValues phi, Array1<double>& su);
// u and v as two fields carried by the same fluxes: each its own phin, tests and correction.
void defcorhlpavec(const DefcorEquation& e, const Array1<double>& u, const Array1<double>& v,
                   Array1<double>& su, Array1<double>& sv);
void defcorgammavec(const DefcorEquation& e, NvdFn weight, const Array1<double>& u,
                    const Array1<double>& v, Array1<double>& su, Array1<double>& sv);

// ---- Telescoping grids and meshes: the gradient forms ----
//
// Regular cells take the scheme part alone; joint cells and polygon cells add the skewness part
// and evaluate the scheme part with the reconstructed values. On the faces that regular and
// joint cells own only the gradient component along the face normal enters (x-faces: d/dx with
// rfx, d/dy with the offset rpy; y-faces the other way round); polygon faces take both. A joint
// face is reconstructed on one side only: the cell's own side when its offset exceeds 1e-6 in
// magnitude, else the neighbour's.
//
// gx, gy (and dux, duy, dvx, dvy) are the gradients of the field at every cell.

// The skewness correction alone, at the faces that joint and polygon cells own. A correction
// made at a face that a joint cell shares with a regular cell also reaches the regular cell's
// source, so no correction creates or loses anything.
void defcorparagrad(const DefcorEquation& e, CellValues gx, CellValues gy, Array1<double>& su);
// The same with the gradients of phi evaluated here, by der_grad_eval_recon over coef (the
// wet-aware structure) with the given limiter, from zero: on a mesh the full gradients, on a
// telescoping grid those of the joint cells, the only ones the skewness part reads. No step calls
// it: every caller holds the gradients already.
void defcorpara(const DefcorEquation& e, const DerCoef& coef, int limiter,
                const Array1<double>& phi, Array1<double>& su);
void defcorhlpagrad(const DefcorEquation& e, CellValues phi, CellValues gx, CellValues gy,
                    Array1<double>& su);
void defcorgammagrad(const DefcorEquation& e, NvdFn weight, CellValues phi, CellValues gx,
                     CellValues gy, Array1<double>& su);

// The vector forms: u with (dux, duy) into su, v with (dvx, dvy) into sv. The skewness-only
// form leaves out every polygon cell that touches a dummy cell (all the faces it owns).
void defcorparagradvec(const DefcorEquation& e, const Array1<double>& dux,
                       const Array1<double>& duy, const Array1<double>& dvx,
                       const Array1<double>& dvy, Array1<double>& su, Array1<double>& sv);
void defcorhlpagradvec(const DefcorEquation& e, const Array1<double>& u, const Array1<double>& v,
                       const Array1<double>& dux, const Array1<double>& duy,
                       const Array1<double>& dvx, const Array1<double>& dvy, Array1<double>& su,
                       Array1<double>& sv);
void defcorgammagradvec(const DefcorEquation& e, NvdFn weight, const Array1<double>& u,
                        const Array1<double>& v, const Array1<double>& dux,
                        const Array1<double>& duy, const Array1<double>& dvx,
                        const Array1<double>& dvy, Array1<double>& su, Array1<double>& sv);

// ---- The correction each equation gets ----

// True when the grid has neither joint cells nor polygon cells: the Cartesian forms serve it.
bool defcor_cartesian(const GridGeometry& g);

// The momentum equations, once per outer iteration, after the coefficients (acoef, su, sv) and
// before the boundary terms. Cartesian grids: HLPA (code 5) or the GAMMA family (6 to 9), no
// correction for the other codes. Other grids: none for code 0, HLPA or the GAMMA family with
// the skewness correction, and the skewness correction alone for every other code. Reads the
// velocities, their gradients (as the previous iteration left them), the fluxes, acoef and the
// wet flags of f.
void defcor_momentum(FlowState& f, const GridGeometry& g, const Array2<double>& c2f, int scheme);

// A transported scalar (a sediment size class, salinity), after its equation's coefficients and
// before its boundary terms; `scheme` is the flow's advection scheme code. Cartesian grids: HLPA
// or the GAMMA family, nothing for the other codes (gx and gy are not read). Other grids: HLPA
// or the GAMMA family with the skewness correction; for every other code the skewness correction
// alone when skewness_correction is on, else nothing. The caller evaluates gx and gy beforehand
// on those grids (salinity: der_grad_eval with the wet-aware coefficients and the run's slope
// limiter; sediment: the gradients of the size class).
void defcor_transport(const DefcorEquation& e, int scheme, bool skewness_correction, CellValues phi,
                      CellValues gx, CellValues gy, Array1<double>& su);

}  // namespace kav
