// Volume fluxes through the faces: momentum interpolation in the pressure-correction step, and
// the fluxes of the initial velocities.
//
// Each face is listed by exactly one of its two cells, which writes both of its sides, so the
// parallel face loops never write an entry twice.
#include <cmath>

#include "flow/flow_step_internal.h"
#include "flow/flow_variants.h"
#include "flow/hydro.h"
#include "numerics/loop_threads.h"

namespace kav {

namespace {

constexpr double kOffsetMin = 1e-6;

// The velocities a flux form interpolates with their gradients: the pseudo-velocities of the
// pressure-correction step, or the cell velocities with the pressure-gradient correction of
// momentum interpolation (rc).
struct Fields {
  const Array1<double>& u;
  const Array1<double>& v;
  const Array1<double>& ux;
  const Array1<double>& uy;
  const Array1<double>& vx;
  const Array1<double>& vy;
  bool rc;
  double gravinv = 0.0;  // above 0 (1/g): faces of triangles compare levels as level_seen does
};

Fields pseudo_fields(const FlowState& f) {
  return {f.uhat, f.vhat, f.duhatx, f.duhaty, f.dvhatx, f.dvhaty, false};
}

Fields cell_fields(const FlowState& f) {
  return {f.u, f.v, f.dux, f.duy, f.dvx, f.dvy, true};
}

// The face value of q at face k of cell i with the neighbour's weight w.
inline double face_value(const Array1<double>& q, double w, int i, int nb) {
  return w * q(nb) + (1.0 - w) * q(i);
}

// Writes F to face k of cell i and -F to the same face seen from the neighbour.
inline void set_flux(FlowState& f, const GridGeometry& g, int k, int i, double F) {
  const int nb = g.cell2cell(k, i);
  f.flux(k, i) = F;
  f.flux(g.kface_nb(k, i), nb) = -F;
}

inline bool face_wet(const FlowState& f, int i, int nb) {
  return f.iwet(i) * f.iwet(nb) != 0;
}

// The momentum-interpolated flux: the pseudo-velocity at the face along the normal (vn), minus
// dap at the face times the depth times the pressure difference across it.
inline double mi_flux(const GridGeometry& g, const FlowState& f, int k, int i, double vn,
                      double dapf, double dp) {
  const double hk = f.hk(k, i);
  return g.ds(k, i) * hk * (vn - hk * dapf * dp / g.dn(k, i));
}

// With the cell velocities, an interior face adds dap at the face times the depth times the
// face-interpolated pressure gradient along the normal, so that the pressure difference acts
// only through its departure from the interpolated gradient (Rhie and Chow 1983, AIAA J. 21).
inline double mi_flux_face(const GridGeometry& g, const FlowState& f, const Fields& q,
                           const Array2<double>& c2f, int k, int i, double vn, double dapf,
                           double dp) {
  const int nb = g.cell2cell(k, i);
  if (!q.rc || nb > g.ncells) return mi_flux(g, f, k, i, vn, dapf, dp);
  const double w = c2f(k, i);
  const double gpn =
      face_value(f.dpx, w, i, nb) * g.fnx(k, i) + face_value(f.dpy, w, i, nb) * g.fny(k, i);
  const double hk = f.hk(k, i);
  return g.ds(k, i) * hk * (vn - hk * dapf * dp / g.dn(k, i) + hk * dapf * gpn);
}

// A face of a simple (non-skewed) cell, by the axis of its normal: x uses only the x terms.
void simple_face(FlowState& f, const GridGeometry& g, const Array2<double>& c2f, const Fields& fl,
                 int k, int i, bool normal_x) {
  const int nb = g.cell2cell(k, i);
  if (!face_wet(f, i, nb)) {
    set_flux(f, g, k, i, 0.0);
    return;
  }
  const Array1<double>& q = normal_x ? fl.u : fl.v;
  const double fn = normal_x ? g.fnx(k, i) : g.fny(k, i);
  const double dp = f.p(nb) - f.p(i);
  if (nb > g.ncells) {
    set_flux(f, g, k, i, mi_flux(g, f, k, i, q(i) * fn, f.dap(i), dp));
    return;
  }
  const double w = c2f(k, i);
  set_flux(f, g, k, i,
           mi_flux_face(g, f, fl, c2f, k, i, face_value(q, w, i, nb) * fn,
                        face_value(f.dap, w, i, nb), dp));
}

// A face of a joint cell: the side whose face centre lies off the line of the two centres is
// carried along the face by its tangential gradients (the cell's own side first).
void joint_face(FlowState& f, const GridGeometry& g, const Array2<double>& c2f, const Fields& fl,
                int k, int i, bool normal_x) {
  const int nb = g.cell2cell(k, i);
  if (!face_wet(f, i, nb) || nb > g.ncells) {
    simple_face(f, g, c2f, fl, k, i, normal_x);
    return;
  }
  const int kb = g.kface_nb(k, i);
  // Along a face normal to x the tangent is y, and the reverse.
  const Array1<double>& q = normal_x ? fl.u : fl.v;
  const Array1<double>& dq = normal_x ? fl.uy : fl.vx;
  const Array1<double>& ddap = normal_x ? f.ddapy : f.ddapx;
  const Array1<double>& dpt = normal_x ? f.dpy : f.dpx;
  const double r = normal_x ? g.rpy(k, i) : g.rpx(k, i);
  const double rb = normal_x ? g.rpy(kb, nb) : g.rpx(kb, nb);
  const double fn = normal_x ? g.fnx(k, i) : g.fny(k, i);
  const double w = c2f(k, i);
  double qf = face_value(q, w, i, nb);
  double dapf = face_value(f.dap, w, i, nb);
  double dp = f.p(nb) - f.p(i);
  if (std::fabs(r) > kOffsetMin) {
    qf = w * q(nb) + (1.0 - w) * (q(i) + dq(i) * r);
    dapf = w * f.dap(nb) + (1.0 - w) * (f.dap(i) + ddap(i) * r);
    dp = f.p(nb) - (f.p(i) + dpt(i) * r);
  } else if (std::fabs(rb) > kOffsetMin) {
    qf = w * (q(nb) + dq(nb) * rb) + (1.0 - w) * q(i);
    dapf = w * (f.dap(nb) + ddap(nb) * rb) + (1.0 - w) * f.dap(i);
    dp = f.p(nb) + dpt(nb) * rb - f.p(i);
  }
  set_flux(f, g, k, i, mi_flux_face(g, f, fl, c2f, k, i, qf * fn, dapf, dp));
}

// A face of a mesh cell: both sides carried to the face along both offset components.
void mesh_face(FlowState& f, const GridGeometry& g, const Array2<double>& c2f, const Fields& fl,
               int k, int i) {
  const int nb = g.cell2cell(k, i);
  if (!face_wet(f, i, nb)) {
    set_flux(f, g, k, i, 0.0);
    return;
  }
  const double fnx = g.fnx(k, i);
  const double fny = g.fny(k, i);
  if (nb > g.ncells) {
    // At a boundary face the cell's own depth stands in the pressure term.
    const double dp = f.p(nb) - f.p(i);
    const double F = g.ds(k, i) * f.hk(k, i) *
                     (fl.u(i) * fnx + fl.v(i) * fny - f.dap(i) * f.h(i) * dp / g.dn(k, i));
    set_flux(f, g, k, i, F);
    return;
  }
  const int kb = g.kface_nb(k, i);
  auto carried = [&](const Array1<double>& q, const Array1<double>& qx, const Array1<double>& qy,
                     int c, int kc) { return q(c) + qx(c) * g.rpx(kc, c) + qy(c) * g.rpy(kc, c); };
  const double w = c2f(k, i);
  const double uf =
      w * carried(fl.u, fl.ux, fl.uy, nb, kb) + (1.0 - w) * carried(fl.u, fl.ux, fl.uy, i, k);
  const double vf =
      w * carried(fl.v, fl.vx, fl.vy, nb, kb) + (1.0 - w) * carried(fl.v, fl.vx, fl.vy, i, k);
  double dp = carried(f.p, f.dpx, f.dpy, nb, kb) - carried(f.p, f.dpx, f.dpy, i, k);
  // A triangle's face sees the level of the other side as the triangle's pressure gradient
  // does (level_seen): where a thin layer lies above water standing at its own bed, far below,
  // the difference of the two levels measures the step of the bed, not the water's slope. Only
  // where one level lies below the other cell's bed: where both do (a cell the outer iteration
  // has drained below its own bed), level_seen takes neither level and the face would carry no
  // pressure-driven flux whatever the correction did, while the pressure-correction equation
  // couples the two cells through it as through any face. The correction then could not refill
  // the cell, the outer iterations ended with a continuity residual a thousand times larger
  // than elsewhere (pressure residual 1e-5 against 1e-8), and since a step ends on the corrected
  // fluxes, the water the last correction left unbalanced was lost or gained: 3e-10 of the
  // bowl's water in 40 steps. The plain difference of the two levels lets the correction act.
  if (fl.gravinv > 0.0 && (g.ncface(i) == 3 || g.ncface(nb) == 3) &&
      flow_internal::one_level_below(f, g, i, nb, fl.gravinv))
    dp += flow_internal::level_seen(f, g, i, nb, fl.gravinv) - f.p(nb);
  set_flux(f, g, k, i,
           mi_flux_face(g, f, fl, c2f, k, i, uf * fnx + vf * fny, face_value(f.dap, w, i, nb), dp));
}

void flux_noskew(FlowState& f, const GridGeometry& g, const Array2<double>& c2f, const Fields& fl) {
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= g.ncells; ++i) {
      for (int j = 1; j <= g.nface_sel(i); ++j) {
        const int k = g.kface_sel(j, i);
        const int nb = g.cell2cell(k, i);
        double F = 0.0;
        if (face_wet(f, i, nb)) {
          const double dp = f.p(nb) - f.p(i);
          const double fnx = g.fnx(k, i);
          const double fny = g.fny(k, i);
          if (nb > g.ncells) {
            F = mi_flux(g, f, k, i, fl.u(i) * fnx + fl.v(i) * fny, f.dap(i), dp);
          } else {
            const double w = c2f(k, i);
            const double vn = face_value(fl.u, w, i, nb) * fnx + face_value(fl.v, w, i, nb) * fny;
            F = mi_flux_face(g, f, fl, c2f, k, i, vn, face_value(f.dap, w, i, nb), dp);
          }
        }
        set_flux(f, g, k, i, F);
      }
    }
  });
}

void flux_skew(FlowState& f, const GridGeometry& g, const Array2<double>& c2f, const Fields& fl) {
  const int nsimple = g.ncells_simple;
  const int njoint = g.ncells_joint;
  team_region(loop_threads(nsimple), [&] {
#pragma omp for schedule(guided)
    for (int n = 1; n <= nsimple; ++n) {
      const int i = g.idcellsimple(n);
      for (int j = 1; j <= g.nnbrx(i); ++j) simple_face(f, g, c2f, fl, g.inbrx(j, i), i, true);
      for (int j = 1; j <= g.nnbry(i); ++j) simple_face(f, g, c2f, fl, g.inbry(j, i), i, false);
    }
  });
  team_region(loop_threads(njoint), [&] {
#pragma omp for schedule(guided)
    for (int n = 1; n <= njoint; ++n) {
      const int i = g.idcelljoint(n);
      for (int j = 1; j <= g.nnbrx(i); ++j) joint_face(f, g, c2f, fl, g.inbrx(j, i), i, true);
      for (int j = 1; j <= g.nnbry(i); ++j) joint_face(f, g, c2f, fl, g.inbry(j, i), i, false);
    }
  });
  if (g.nfaces > 0) {
    team_region(loop_threads(g.nfaces), [&] {
#pragma omp for schedule(guided)
      for (int i = 1; i <= g.nfaces; ++i) {
        for (int j = 1; j <= g.nface_sel(i); ++j) mesh_face(f, g, c2f, fl, g.kface_sel(j, i), i);
      }
    });
  }
}

}  // namespace

void flow_imp_flux_noskew(FlowState& f, const GridGeometry& g, const Array2<double>& c2f) {
  flux_noskew(f, g, c2f, pseudo_fields(f));
}

void flow_imp_flux_skew(FlowState& f, const GridGeometry& g, const Array2<double>& c2f,
                        const std::function<void(FlowState&)>& gradients, double gravinv) {
  if (gradients) gradients(f);
  Fields fl = pseudo_fields(f);
  fl.gravinv = gravinv;
  flux_skew(f, g, c2f, fl);
}

void flow_imp_flux_noskew_rc(FlowState& f, const GridGeometry& g, const Array2<double>& c2f) {
  flux_noskew(f, g, c2f, cell_fields(f));
}

void flow_imp_flux_skew_rc(FlowState& f, const GridGeometry& g, const Array2<double>& c2f) {
  flux_skew(f, g, c2f, cell_fields(f));
}

void flow_convflux(FlowState& f, const GridGeometry& g, const Array2<double>& c2f) {
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= g.ncells; ++i) {
      for (int j = 1; j <= g.nface_sel(i); ++j) {
        const int k = g.kface_sel(j, i);
        const int nb = g.cell2cell(k, i);
        const double fnx = g.fnx(k, i);
        const double fny = g.fny(k, i);
        const double w = c2f(k, i);
        const double vn =
            (1.0 - w) * (f.u(i) * fnx + f.v(i) * fny) + w * (f.u(nb) * fnx + f.v(nb) * fny);
        set_flux(f, g, k, i, g.ds(k, i) * f.hk(k, i) * f.iwet(i) * f.iwet(nb) * vn);
      }
    }
  });
}

}  // namespace kav
