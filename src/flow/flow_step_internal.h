#pragma once
// Pieces shared by the pressure-correction equation and its correction step.
#include <algorithm>
#include <cmath>

#include "flow/hydro.h"
#include "grid/grid.h"
#include "numerics/loop_threads.h"

namespace kav::flow_internal {

// The skewness term of face k of cell i (neighbour nb across it, kb the same face seen from nb)
// for the pressure correction with gradient (dppx, dppy): the flux the pressure-correction
// coefficient a would carry from the difference between the values carried to the face centre
// on both sides and the values at the cell centres. The equation's source takes it, the
// correction of the flux takes its negative.
//
// A joint cell's face carries the gradient along the face on one side only: the cell's own
// when its centre lies off the face normal (offset above 1e-6), else the neighbour's. A polygon
// cell's face carries both sides with both offset components.
inline double skew_joint_face(const FlowState& f, const GridGeometry& g, int k, int i,
                              bool normal_x) {
  constexpr double kOffsetMin = 1e-6;
  const int nb = g.cell2cell(k, i);
  const int kb = g.kface_nb(k, i);
  const Array1<double>& dpp = normal_x ? f.dppy : f.dppx;
  const double r = normal_x ? g.rpy(k, i) : g.rpx(k, i);
  const double rb = normal_x ? g.rpy(kb, nb) : g.rpx(kb, nb);
  const double a = f.acoef(k, i);
  if (std::fabs(r) > kOffsetMin) return -dpp(i) * a * r;
  if (std::fabs(rb) > kOffsetMin) return a * dpp(nb) * rb;
  return 0.0;
}

inline double skew_poly_face(const FlowState& f, const GridGeometry& g, int k, int i) {
  const int nb = g.cell2cell(k, i);
  const int kb = g.kface_nb(k, i);
  return f.acoef(k, i) * (f.dppx(nb) * g.rpx(kb, nb) + f.dppy(nb) * g.rpy(kb, nb) -
                          f.dppx(i) * g.rpx(k, i) - f.dppy(i) * g.rpy(k, i));
}

// Whether the skewness terms treat the neighbour across a face: an active wet cell.
inline bool skew_neighbour(const FlowState& f, const GridGeometry& g, int nb) {
  return nb <= g.ncells && f.iwet(nb) == 1;
}

// Visits every face that the skewness terms treat: (k, i, term) for the listed faces of wet
// joint cells (x-faces, then y-faces) and of wet polygon cells towards wet active neighbours.
// Each face is owned by one cell, so fn may write both of its sides inside the parallel loops.
template <class Fn>
void skew_faces(const FlowState& f, const GridGeometry& g, Fn&& fn) {
  const int njoint = g.ncells_joint;
  const int npoly = g.nfaces;
  team_region(loop_threads(njoint), [&] {
#pragma omp for schedule(static)
    for (int n = 1; n <= njoint; ++n) {
      const int i = g.idcelljoint(n);
      if (f.iwet(i) != 1) continue;
      for (int j = 1; j <= g.nnbrx(i); ++j) {
        const int k = g.inbrx(j, i);
        if (skew_neighbour(f, g, g.cell2cell(k, i))) fn(k, i, skew_joint_face(f, g, k, i, true));
      }
      for (int j = 1; j <= g.nnbry(i); ++j) {
        const int k = g.inbry(j, i);
        if (skew_neighbour(f, g, g.cell2cell(k, i))) fn(k, i, skew_joint_face(f, g, k, i, false));
      }
    }
  });
  team_region(loop_threads(npoly), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= npoly; ++i) {
      if (f.iwet(i) != 1) continue;
      for (int j = 1; j <= g.nface_sel(i); ++j) {
        const int k = g.kface_sel(j, i);
        if (skew_neighbour(f, g, g.cell2cell(k, i))) fn(k, i, skew_poly_face(f, g, k, i));
      }
    }
  });
}

// The pressure of wet cell n as wet cell i sees it: p(n) itself, unless the level of one of
// them lies below the bed of the other (a thin layer draining down a slope into water standing
// at its own bed, far below). There the two levels are compared as they stand over the higher of
// the two beds (the hydrostatic reconstruction of Audusse, Bouchut, Bristeau, Klein and Perthame
// 2004, SIAM J. Sci. Comput. 25(6), 2050-2065), so that the difference is at most the depth of
// the layer above it: the difference of the levels measured the step of the bed, and a layer of
// 0.02 m on the slope of a bowl ran down it at three times the fastest current of the rocking.
inline double level_seen(const FlowState& f, const GridGeometry& g, int i, int n, double gravinv) {
  const double zf = std::max(g.zb(i), g.zb(n));
  const double below_n = zf - f.p(n) * gravinv;
  const double below_i = zf - f.p(i) * gravinv;
  if (!(below_n > 0.0 || below_i > 0.0)) return f.p(n);
  return f.p(n) + (std::max(below_n, 0.0) - std::max(below_i, 0.0)) / gravinv;
}

// Whether a cell of a mesh has a triangle across one of its faces.
inline bool beside_triangle(const GridGeometry& g, int i) {
  for (int k = 1; k <= g.ncface(i); ++k) {
    const int n = g.cell2cell(k, i);
    if (n <= g.ncells && g.ncface(n) == 3) return true;
  }
  return false;
}

// Whether the level of exactly one of wet cells i and n lies below the bed of the other.
inline bool one_level_below(const FlowState& f, const GridGeometry& g, int i, int n,
                            double gravinv) {
  const double zf = std::max(g.zb(i), g.zb(n));
  return (zf - f.p(i) * gravinv > 0.0) != (zf - f.p(n) * gravinv > 0.0);
}

}  // namespace kav::flow_internal
