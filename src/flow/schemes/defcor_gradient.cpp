// Deferred corrections of telescoping grids and meshes: the far-upwind value from the upwind
// cell's gradient, and the skewness correction of joint and polygon cells.
#include <algorithm>
#include <cmath>

#include "flow/schemes/defcor_internal.h"
#include "numerics/loop_threads.h"

namespace kav {

using defcor::Scheme;

namespace {

struct GradientForm {
  Scheme scheme;
  NvdFn weight;
  // Leave out every polygon cell that touches a dummy cell, with all the faces it owns.
  bool skip_polygons_at_dummies;
};

// A face of cell i towards nb as the two sides see it: the skewness shift of each side's value
// (its gradient times its offset; 0 on a side that is not reconstructed) and the projection of
// each side's gradient on its rf vector.
struct FaceSides {
  double d_p = 0.0, d_n = 0.0;
  double g_p = 0.0, g_n = 0.0;
};

// Stores the correction of face k of cell i and its mirror for the neighbour: the skewness part
// (acoef + F) d_P - acoef d_N, plus the scheme part evaluated with the shifted values.
void store_face(const DefcorEquation& e, const GradientForm& form, const CellValues* phi,
                Array2<double>& fcor, int k, int i, int nb, const FaceSides& s) {
  const double F = e.flux(k, i);
  const double a = e.acoef(k, i);
  double c = (a + F) * s.d_p - a * s.d_n;
  if (phi != nullptr) {
    const double phi_p = (*phi)(i) + s.d_p;
    const double phi_n = (*phi)(nb) + s.d_n;
    // At F = 0 the neighbour counts as upwind; the scheme part then vanishes anyway.
    const bool from_nb = F <= 0.0;
    const double phi_u = from_nb ? phi_n : phi_p;
    const double phi_d = from_nb ? phi_p : phi_n;
    const double g_u = from_nb ? s.g_n : s.g_p;
    if (std::fabs(g_u) > defcor::kTinyProjection) {
      // phi_UU = phi_D - 2 g_U, never formed.
      const double phin = 1.0 - (phi_d - phi_u) * 0.5 / g_u;
      if (defcor::monotone(phin)) {
        c += defcor::scheme_part(form.scheme, form.weight, F, phin, phi_u, phi_d, phi_p, phi_n,
                                 e.c2f(k, i));
      }
    }
  }
  fcor(k, i) = c;
  fcor(e.g.kface_nb(k, i), nb) = -c;
}

// A face of a regular or joint cell: on an x-face the offset runs along y and rf along x, on a
// y-face the other way round. A joint face is shifted on one side only, the cell's own first.
FaceSides axis_face(const DefcorEquation& e, CellValues gx, CellValues gy, int k, int i, int nb,
                    bool x_face, bool joint) {
  const GridGeometry& g = e.g;
  const int kk = g.kface_nb(k, i);
  const CellValues& along = x_face ? gx : gy;   // meets rf
  const CellValues& across = x_face ? gy : gx;  // meets the offset
  const Array2<double>& rf = x_face ? g.rfx : g.rfy;
  const Array2<double>& rp = x_face ? g.rpy : g.rpx;
  FaceSides s;
  s.g_p = along(i) * rf(k, i);
  s.g_n = along(nb) * rf(kk, nb);
  if (joint) {
    if (std::fabs(rp(k, i)) > defcor::kTinyOffset) {
      s.d_p = across(i) * rp(k, i);
    } else if (std::fabs(rp(kk, nb)) > defcor::kTinyOffset) {
      s.d_n = across(nb) * rp(kk, nb);
    }
  }
  return s;
}

// A face of a polygon cell: both sides shifted, full vectors.
FaceSides polygon_face(const DefcorEquation& e, CellValues gx, CellValues gy, int k, int i,
                       int nb) {
  const GridGeometry& g = e.g;
  const int kk = g.kface_nb(k, i);
  FaceSides s;
  s.d_p = gx(i) * g.rpx(k, i) + gy(i) * g.rpy(k, i);
  s.d_n = gx(nb) * g.rpx(kk, nb) + gy(nb) * g.rpy(kk, nb);
  s.g_p = gx(i) * g.rfx(k, i) + gy(i) * g.rfy(k, i);
  s.g_n = gx(nb) * g.rfx(kk, nb) + gy(nb) * g.rfy(kk, nb);
  return s;
}

bool touches_dummy(const GridGeometry& g, int i) {
  for (int k = 1; k <= g.ncface(i); ++k) {
    if (g.cell2cell(k, i) > g.ncells) return true;
  }
  return false;
}

// The faces a regular or joint cell owns, x-faces first.
void axis_faces(const DefcorEquation& e, const GradientForm& form, const CellValues* phi,
                CellValues gx, CellValues gy, Array2<double>& fcor, int i, bool joint) {
  const GridGeometry& g = e.g;
  if (e.iwet(i) == 0) return;
  for (int x = 1; x >= 0; --x) {
    const bool x_face = x == 1;
    const int n = x_face ? g.nnbrx(i) : g.nnbry(i);
    for (int j = 1; j <= n; ++j) {
      const int k = x_face ? g.inbrx(j, i) : g.inbry(j, i);
      const int nb = g.cell2cell(k, i);
      if (!defcor::active_wet(e, nb)) continue;
      store_face(e, form, phi, fcor, k, i, nb, axis_face(e, gx, gy, k, i, nb, x_face, joint));
    }
  }
}

void gradient(const DefcorEquation& e, const GradientForm& form, const CellValues* phi,
              CellValues gx, CellValues gy, Array1<double>& su) {
  const GridGeometry& g = e.g;
  defcor::check_sizes(e, std::min(gx.size(), gy.size()), su);
  KAV_CHECK(phi == nullptr || phi->size() >= g.ncellsD);
  KAV_CHECK(e.acoef.dim1() >= g.nmaxfaces && e.acoef.dim2() >= g.ncellsD);
  Array2<double> fcor = defcor::face_corrections(g);
  // Regular cells have no skewness part: the skewness correction alone leaves them out.
  const int nsimple = phi != nullptr ? g.ncells_simple : 0;
  const int njoint = g.ncells_joint;
  const int npoly = g.nfaces;
  // Each face is owned by one cell, listed once in one of the three loops, so the loops write
  // disjoint slots; the sums wait for all of them.
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int n = 1; n <= nsimple; ++n) {
      axis_faces(e, form, phi, gx, gy, fcor, g.idcellsimple(n), false);
    }
#pragma omp for schedule(static)
    for (int n = 1; n <= njoint; ++n) {
      axis_faces(e, form, phi, gx, gy, fcor, g.idcelljoint(n), true);
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= npoly; ++i) {
      if (e.iwet(i) == 0) continue;
      if (form.skip_polygons_at_dummies && touches_dummy(g, i)) continue;
      for (int j = 1; j <= g.nface_sel(i); ++j) {
        const int k = g.kface_sel(j, i);
        const int nb = g.cell2cell(k, i);
        if (!defcor::active_wet(e, nb)) continue;
        store_face(e, form, phi, fcor, k, i, nb, polygon_face(e, gx, gy, k, i, nb));
      }
    }
    // Every active cell: a regular cell beside a joint cell receives the mirror of the joint
    // cell's skewness correction, which keeps the correction free of sources and sinks.
    defcor::subtract_face_sums(g, fcor, su);
  });
}

}  // namespace

void defcorparagrad(const DefcorEquation& e, CellValues gx, CellValues gy, Array1<double>& su) {
  gradient(e, {Scheme::skewness_only, nullptr, false}, nullptr, gx, gy, su);
}

void defcorpara(const DefcorEquation& e, const DerCoef& coef, int limiter,
                const Array1<double>& phi, Array1<double>& su) {
  Array1<double> gx(e.g.ncellsD, 0.0), gy(e.g.ncellsD, 0.0);
  der_grad_eval_recon(e.g, coef, limiter, phi, gx, gy);
  defcorparagrad(e, gx, gy, su);
}

void defcorhlpagrad(const DefcorEquation& e, CellValues phi, CellValues gx, CellValues gy,
                    Array1<double>& su) {
  gradient(e, {Scheme::hlpa, nullptr, false}, &phi, gx, gy, su);
}

void defcorgammagrad(const DefcorEquation& e, NvdFn weight, CellValues phi, CellValues gx,
                     CellValues gy, Array1<double>& su) {
  KAV_CHECK(weight != nullptr);
  gradient(e, {Scheme::gamma, weight, false}, &phi, gx, gy, su);
}

void defcorparagradvec(const DefcorEquation& e, const Array1<double>& dux,
                       const Array1<double>& duy, const Array1<double>& dvx,
                       const Array1<double>& dvy, Array1<double>& su, Array1<double>& sv) {
  const GradientForm form{Scheme::skewness_only, nullptr, true};
  gradient(e, form, nullptr, dux, duy, su);
  gradient(e, form, nullptr, dvx, dvy, sv);
}

void defcorhlpagradvec(const DefcorEquation& e, const Array1<double>& u, const Array1<double>& v,
                       const Array1<double>& dux, const Array1<double>& duy,
                       const Array1<double>& dvx, const Array1<double>& dvy, Array1<double>& su,
                       Array1<double>& sv) {
  const GradientForm form{Scheme::hlpa, nullptr, false};
  const CellValues cu(u), cv(v);
  gradient(e, form, &cu, dux, duy, su);
  gradient(e, form, &cv, dvx, dvy, sv);
}

void defcorgammagradvec(const DefcorEquation& e, NvdFn weight, const Array1<double>& u,
                        const Array1<double>& v, const Array1<double>& dux,
                        const Array1<double>& duy, const Array1<double>& dvx,
                        const Array1<double>& dvy, Array1<double>& su, Array1<double>& sv) {
  KAV_CHECK(weight != nullptr);
  const GradientForm form{Scheme::gamma, weight, false};
  const CellValues cu(u), cv(v);
  gradient(e, form, &cu, dux, duy, su);
  gradient(e, form, &cv, dvx, dvy, sv);
}

}  // namespace kav
