// The pressure-correction equation of the flow step.
//
// The SIMPLEC coefficient of a face, dap / (1 - anbap), is the cell area over the relaxed
// momentum diagonal less its neighbour coefficients. With no storage and no friction in a cell
// (sp = 0) and no relaxation, 1 - anbap vanishes; it is kept at least 1e-6, the floor that the
// momentum diagonal has too.
#include <algorithm>

#include "flow/flow_step.h"
#include "flow/flow_step_internal.h"
#include "numerics/loop_threads.h"

namespace kav {

namespace {

constexpr double kPressureFloor = 1e-6;
constexpr double kSkewFactor = 0.2;

// The skewness part of the source of joint and polygon cells: a fixed share of the flux that the
// pressure-correction gradient of the previous iteration carries across their skewed faces.
void skewness_source(FlowState& f, const GridGeometry& g, Array2<double>& skewcor) {
  const int njoint = g.ncells_joint;
  const int npoly = g.nfaces;
  auto clear = [&](int i) {
    for (int k = 1; k <= g.ncface(i); ++k) skewcor(k, i) = 0.0;
  };
  team_region(loop_threads(njoint), [&] {
#pragma omp for schedule(guided)
    for (int n = 1; n <= njoint; ++n) clear(g.idcelljoint(n));
  });
  team_region(loop_threads(npoly), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= npoly; ++i) clear(i);
  });

  flow_internal::skew_faces(f, g, [&](int k, int i, double c) {
    skewcor(k, i) = c;
    skewcor(g.kface_nb(k, i), g.cell2cell(k, i)) = -c;
  });

  auto add = [&](int i) {
    double s = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) s += skewcor(k, i);
    f.su(i) += kSkewFactor * s;
  };
  team_region(loop_threads(njoint), [&] {
#pragma omp for schedule(guided)
    for (int n = 1; n <= njoint; ++n) add(g.idcelljoint(n));
  });
  team_region(loop_threads(npoly), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= npoly; ++i) add(i);
  });
}

}  // namespace

// The storage of the new level is a A p / (g dt) in the balance, while the correction's diagonal
// counted A / (g dt): in a cell where the storage outweighs the face coefficients (shallow water,
// a Courant number c dt / dx below about a half) each correction overshot by the factor a, and
// the error of a three-level step changed sign from one outer iteration to the next, falling by
// only 0.6 an iteration where two levels gave 0.4. On the shallow flanks of Thacker's bowl that
// was too slow for the default limit of 20: every grid with the advection of momentum or the
// drying thresholds at 0.01 m, and the triangle mesh, stopped as "Model is divergent" within
// seven steps, and the steps accepted at the limit held the water to only 1e-8. Only the
// diagonal changes: a step that converges finds the same levels. Steps with every cell wet keep
// the diagonal they had, their results the same to the bit.
double flow_correction_storage(const FlowState& f, const GridGeometry& g, const TimeScheme& ts) {
  if (ts.time_levels != 2) return 1.0;
  for (int i = 1; i <= g.ncells; ++i)
    if (f.iwet(i) != 1) return ts.a;
  return 1.0;
}

void coefsourcesink_pp(FlowState& f, const GridGeometry& g, const Array2<double>& c2f,
                       const TimeScheme& ts, const PressureEquation& pe, const FlowForcing& fo,
                       const std::function<void(FlowState&)>& flux_gradients,
                       Array2<double>& skewcor) {
  const int ncells = g.ncells;
  const double alpha = pe.vel_relax;
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= ncells; ++i) {
      double S = 0.0;
      for (int k = 1; k <= g.ncface(i); ++k) S += f.acoef(k, i);
      const double wet = f.iwet(i);
      const double r = wet * alpha / std::max(S - f.sp(i), kPressureFloor);
      f.anbap(i) = S * r;
      f.dap(i) = g.areap(i) * r;
      f.uhat(i) = wet * (f.u(i) + f.dap(i) * f.dpx(i) * f.h(i));
      f.vhat(i) = wet * (f.v(i) + f.dap(i) * f.dpy(i) * f.h(i));
    }
  });

  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= ncells; ++i) {
      for (int j = 1; j <= g.nface_sel(i); ++j) {
        const int k = g.kface_sel(j, i);
        const int nb = g.cell2cell(k, i);
        double a = 0.0;
        if (f.iwet(i) * f.iwet(nb) != 0) {
          const double hf = f.hk(k, i);
          const double geo = hf * hf * g.ds(k, i) / g.dn(k, i);
          if (nb > ncells) {
            a = geo * f.dap(i) / std::max(1.0 - f.anbap(i), kPressureFloor);
          } else {
            const double w = c2f(k, i);
            const double dapf = w * f.dap(nb) + (1.0 - w) * f.dap(i);
            const double anbf = w * f.anbap(nb) + (1.0 - w) * f.anbap(i);
            a = geo * dapf / std::max(1.0 - anbf, kPressureFloor);
          }
        }
        f.acoef(k, i) = a;
        f.acoef(g.kface_nb(k, i), nb) = a;
      }
    }
  });

  if (pe.skewness_correction) {
    flow_imp_flux_skew(f, g, c2f, flux_gradients, pe.gravinv);
  } else {
    flow_imp_flux_noskew(f, g, c2f);
  }
  flow_given_fluxes(f, g, fo);

  const double ca = ts.a;
  const bool mass = fo.mass;
  team_region(loop_threads(ncells), [&] {
#pragma omp for schedule(guided)
    for (int i = 1; i <= ncells; ++i) {
      double out = 0.0;
      for (int k = 1; k <= g.ncface(i); ++k) out += f.flux(k, i);
      f.su(i) = ca * f.p(i) * f.stat_src5(i) + f.stat_src4(i) - out;
      f.sp(i) = pe.storage * f.stat_src5(i);
      if (mass) f.su(i) += fo.mass_src(i);
    }
  });

  if (pe.skewness_correction) skewness_source(f, g, skewcor);
}

}  // namespace kav
