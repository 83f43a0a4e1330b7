// The frame every deferred correction shares, and the correction each equation gets by grid and
// scheme code.
#include "flow/schemes/deferred_correction.h"

#include "flow/schemes/defcor_internal.h"

namespace kav {

namespace defcor {

void subtract_face_sums(const GridGeometry& g, const Array2<double>& fcor, Array1<double>& su) {
  const int ncells = g.ncells;
#pragma omp for schedule(static)
  for (int i = 1; i <= ncells; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) sum += fcor(k, i);
    su(i) -= sum;
  }
}

void check_sizes(const DefcorEquation& e, int field_size, const Array1<double>& su) {
  const int n = e.g.ncellsD;
  KAV_CHECK(field_size >= n && su.size() >= n && e.iwet.size() >= n);
  KAV_CHECK(e.flux.dim1() >= e.g.nmaxfaces && e.flux.dim2() >= n);
  KAV_CHECK(e.c2f.dim1() >= e.g.nmaxfaces && e.c2f.dim2() >= n);
}

}  // namespace defcor

bool defcor_cartesian(const GridGeometry& g) {
  // Meshes count none of their cells as regular or joint, so an all-quadrilateral mesh never
  // passes for a Cartesian grid, whose face numbering the Cartesian forms rely on.
  return g.ncells_joint == 0 && g.nfaces == 0;
}

void defcor_momentum(FlowState& f, const GridGeometry& g, const Array2<double>& c2f, int scheme) {
  const DefcorEquation e{g, c2f, f.flux, f.acoef, f.iwet};
  const NvdFn weight = nvd_weighting(scheme);
  if (defcor_cartesian(g)) {
    if (scheme == adv_hlpa) {
      defcorhlpavec(e, f.u, f.v, f.su, f.sv);
    } else if (weight != nullptr) {
      defcorgammavec(e, weight, f.u, f.v, f.su, f.sv);
    }
    return;
  }
  if (scheme == adv_none) return;
  if (scheme == adv_hlpa) {
    defcorhlpagradvec(e, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy, f.su, f.sv);
  } else if (weight != nullptr) {
    defcorgammagradvec(e, weight, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy, f.su, f.sv);
  } else {
    // The face values of joint and polygon cells always need their skewness part here.
    defcorparagradvec(e, f.dux, f.duy, f.dvx, f.dvy, f.su, f.sv);
  }
}

void defcor_transport(const DefcorEquation& e, int scheme, bool skewness_correction, CellValues phi,
                      CellValues gx, CellValues gy, Array1<double>& su) {
  const NvdFn weight = nvd_weighting(scheme);
  if (defcor_cartesian(e.g)) {
    if (scheme == adv_hlpa) {
      defcorhlpa(e, phi, su);
    } else if (weight != nullptr) {
      defcorgamma(e, weight, phi, su);
    }
    return;
  }
  if (scheme == adv_hlpa) {
    defcorhlpagrad(e, phi, gx, gy, su);
  } else if (weight != nullptr) {
    defcorgammagrad(e, weight, phi, gx, gy, su);
  } else if (skewness_correction) {
    defcorparagrad(e, gx, gy, su);
  }
}

}  // namespace kav
