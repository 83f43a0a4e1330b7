// Boundary terms of the momentum and pressure-correction equations: dry cells, walls and the
// faces of flux boundaries.
#include <algorithm>
#include <cmath>

#include "boundary/boundary.h"
#include "flow/friction.h"

namespace kav {

void bound_uv(FlowState& f, const GridGeometry& g, const WallFriction& wall,
              const Array1<double>& norm_rough) {
  const bool walls = wall.on;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) == 0) {
      f.u(i) = f.v(i) = 0.0;
      f.su(i) = f.sv(i) = 0.0;
      f.sp(i) = f.spu(i) = f.spv(i) = -1.0;
      continue;
    }
    f.spu(i) = f.spv(i) = f.sp(i);
    if (!walls) continue;
    const double z0 = wall.factor * (norm_rough.empty() ? 0.0 : norm_rough(i));
    for (int k = 1; k <= g.ncface(i); ++k) {
      if (f.iwet(g.cell2cell(k, i)) != 0) continue;
      const double fnx = g.fnx(k, i);
      const double fny = g.fny(k, i);
      const double area = f.hk(k, i) * g.ds(k, i);
      if (std::fabs(fny) > 0.999) {
        f.spu(i) -= fric_cd_loglaw(std::fabs(g.ry(k, i)), z0) * std::fabs(f.u(i)) * area;
      } else if (std::fabs(fnx) > 0.999) {
        f.spv(i) -= fric_cd_loglaw(std::fabs(g.rx(k, i)), z0) * std::fabs(f.v(i)) * area;
      } else {
        const double c = fric_cd_loglaw(std::hypot(g.rx(k, i), g.ry(k, i)), z0);
        const double un = fnx * f.u(i) + fny * f.v(i);
        const double ut = std::hypot(f.u(i) - fnx * un, f.v(i) - fny * un);
        f.spu(i) -= c * ut * area;
        f.spv(i) -= c * ut * area;
      }
    }
  }
}

void bound_pp(const Boundaries& b, FlowState& f, const GridGeometry& g) {
  const int ncells = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= ncells; ++i) {
    if (f.iwet(i) != 0) continue;
    int nwet = 0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb <= ncells) nwet += f.iwet(nb);
    }
    double wsum = 0.0;
    double su = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      double w = 0.0;
      if (nwet >= 1) {
        w = f.iwet(nb);
      } else if (nb <= ncells) {
        w = g.dsxy(k, i);
      }
      f.acoef(k, i) = w;
      wsum += w;
      su += w * f.p(nb);
    }
    if (wsum > 0.0) {
      f.su(i) = su - wsum * f.p(i);
      f.sp(i) = 0.0;
    } else {
      // Nothing to follow: the cell keeps its level instead of a row without a diagonal.
      f.su(i) = 0.0;
      f.sp(i) = -1.0;
    }
  }

  for (const QStr& q : b.q_str) {
    for (int j = 1; j <= q.nbcells; ++j) f.acoef(q.faces(j), q.cells(j)) = 0.0;
  }
}

}  // namespace kav
