// Second derivatives of a velocity component from its gradient: the x-derivative of its
// x-gradient and the y-derivative of its y-gradient, by the plain stencils.
#include "numerics/loop_threads.h"
#include "operators/derivatives.h"

namespace kav {

void curvxy(const GridGeometry& g, const DerCoef& coef, const Array1<double>& gx,
            const Array1<double>& gy, Array1<double>& gxx, Array1<double>& gyy) {
  team_region(loop_threads(g.ncells), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) der_grad_cell(coef, i, gx, gy, gxx(i), gyy(i));
  });
}

}  // namespace kav
