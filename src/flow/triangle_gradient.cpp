// The pressure gradient of wet triangles: the divergence-theorem gradient, corrected on the
// smooth part of the level by a least-squares fit.
//
// On triangles the divergence theorem with face values interpolated between the two centres is
// only first-order: its error, about a sixth of the cell size times the curvature of the level,
// changes sign between neighbouring triangles. The momentum interpolation of the face fluxes
// takes this gradient out of the cell velocities and puts back the difference across the face,
// so the error does not cancel in the divergence: it acts as a diffusion of the level with a
// coefficient of order g h dt, and a long wave lost a fifth of its amplitude per period more
// than on quadrilaterals.
//
// A least-squares fit over the neighbours and the node neighbours is exact for a linear level,
// but taken alone it broke the pairing of the pressure gradient with the divergence of the face
// fluxes: the divergence-theorem gradient with face values shared by both sides is (minus) the
// transpose of that divergence, so that the work of the pressure on the currents is exactly the
// change of potential energy and a step of the linear equations cannot create energy. The fit
// has no such partner; on grid-scale patterns it fed energy into a mode that grew whenever the
// time scheme's damping (which falls with the step) was weaker, so a tide driven for a few days
// on a fine step diverged. The fit is therefore applied only to the smooth part of the level:
// the correction is fit minus divergence theorem, both taken of the level smoothed through the
// nodes. Node values are each cell's level carried to the node along its own fitted gradient
// (exact for a linear level, at the edge of the mesh too), a triangle's smoothed level is the
// mean of its three nodes. A smooth level is left as it is, so the correction keeps its
// accuracy; a grid-scale pattern largely cancels at the nodes, so there the gradient stays the
// divergence-theorem one that conserves energy.
#include <cmath>

#include "flow/flow_step.h"
#include "flow/flow_step_internal.h"
#include "numerics/loop_threads.h"

namespace kav::flow_internal {

namespace {

bool wet_triangle(const FlowState& f, const GridGeometry& g, int i) {
  return g.ncface(i) == 3 && f.iwet(i) == 1;
}

// The gradient of q in a wet triangle by weighted least squares (weights 1/d) over its wet face
// neighbours and the cells sharing one of its nodes; false when they lie on one line.
bool least_squares_gradient(const FlowState& f, const GridGeometry& g, const Array1<double>& q,
                            int i, double& gx, double& gy) {
  const int nface = g.ncface(i);
  const int n = nface + g.nstencil(i);
  double sxx = 0.0, syy = 0.0, sxy = 0.0, sxq = 0.0, syq = 0.0;
  for (int m = 1; m <= n; ++m) {
    const int nb = m <= nface ? g.cell2cell(m, i) : g.istencil(m - nface, i);
    if (f.iwet(nb) != 1) continue;
    const double dx = g.x(nb) - g.x(i), dy = g.y(nb) - g.y(i);
    const double dist = std::hypot(dx, dy);
    if (dist == 0.0) continue;
    const double w = 1.0 / dist;
    const double a = dx * w, b = dy * w;
    const double dq = (q(nb) - q(i)) * w;
    sxx += a * a;
    syy += b * b;
    sxy += a * b;
    sxq += a * dq;
    syq += b * dq;
  }
  const double det = sxx * syy - sxy * sxy;
  if (!(det > 1e-6 * sxx * syy)) return false;
  gx = (syy * sxq - sxy * syq) / det;
  gy = (sxx * syq - sxy * sxq) / det;
  return true;
}

}  // namespace

void triangle_pressure_gradients(FlowState& f, const GridGeometry& g, const Array2<double>& c2f) {
  const int ncells = g.ncells;
  bool any = false;
  for (int i = 1; i <= ncells && !any; ++i) any = wet_triangle(f, g, i);
  if (!any) return;

  // Each wet cell's gradient to carry its level to the nodes: the fit on triangles, the
  // divergence theorem on the other cells.
  Array1<double> gx(ncells, 0.0), gy(ncells, 0.0);
#pragma omp parallel for schedule(static) num_threads(loop_threads(ncells))
  for (int i = 1; i <= ncells; ++i) {
    gx(i) = f.dpx(i);
    gy(i) = f.dpy(i);
    double a = 0.0, b = 0.0;
    if (wet_triangle(f, g, i) && least_squares_gradient(f, g, f.p, i, a, b)) {
      gx(i) = a;
      gy(i) = b;
    }
  }
  const int nnodes = g.nnodes;
  Array1<double> node(nnodes, 0.0);
#pragma omp parallel for schedule(static) num_threads(loop_threads(nnodes))
  for (int n = 1; n <= nnodes; ++n) {
    double s = 0.0, w = 0.0;
    for (int m = 1; m <= g.nncell(n); ++m) {
      const int c = g.node2cell(m, n);
      if (c < 1 || c > ncells || f.iwet(c) != 1) continue;
      // The node weights of the output (inverse areas); equal weights on a grid without them.
      const double wk = g.interp_out_coef.empty() ? 1.0 : g.interp_out_coef(m, n);
      s += wk * (f.p(c) + gx(c) * (g.xnode(n) - g.x(c)) + gy(c) * (g.ynode(n) - g.y(c)));
      w += wk;
    }
    node(n) = w > 0.0 ? s / w : 0.0;
  }
  Array1<double> smooth = f.p;
#pragma omp parallel for schedule(static) num_threads(loop_threads(ncells))
  for (int i = 1; i <= ncells; ++i) {
    if (!wet_triangle(f, g, i)) continue;
    smooth(i) = (node(g.cell2node(1, i)) + node(g.cell2node(2, i)) + node(g.cell2node(3, i))) / 3.0;
  }
#pragma omp parallel for schedule(static) num_threads(loop_threads(ncells))
  for (int i = 1; i <= ncells; ++i) {
    double fx = 0.0, fy = 0.0;
    if (!wet_triangle(f, g, i) || !least_squares_gradient(f, g, smooth, i, fx, fy)) continue;
    // The divergence theorem on the smoothed level, with the face values of the level's own
    // (the wet side's value where the neighbour is dry or a dummy cell).
    double sx = 0.0, sy = 0.0;
    for (int k = 1; k <= 3; ++k) {
      const int nb = g.cell2cell(k, i);
      const double w = c2f(k, i);
      const double face =
          nb <= ncells && f.iwet(nb) == 1 ? (1.0 - w) * smooth(i) + w * smooth(nb) : smooth(i);
      sx += g.dsx(k, i) * face;
      sy += g.dsy(k, i) * face;
    }
    f.dpx(i) += fx - sx / g.areap(i);
    f.dpy(i) += fy - sy / g.areap(i);
  }
}

}  // namespace kav::flow_internal
