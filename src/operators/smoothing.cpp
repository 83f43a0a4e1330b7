// Flow-grid smoothing passes.
#include "operators/smoothing.h"

namespace kav {

void smooth_flowgrid_scal(const GridGeometry& g, const Array1<int>& iwet, Array1<double>& f,
                          int npass) {
  if (npass <= 0) return;
  const int n = g.ncells;
  Array1<double> t(n);
  for (int pass = 1; pass <= npass; ++pass) {
#pragma omp parallel
    {
#pragma omp for schedule(static)
      for (int k = 1; k <= n; ++k) {
        if (iwet(k) == 0) {
          t(k) = f(k);
          continue;
        }
        double sum = f(k);
        int count = 1;
        for (int j = 1; j <= g.ncface(k); ++j) {
          const int m = g.cell2cell(j, k);
          if (m >= 1 && m <= n && iwet(m) == 1) {
            sum += f(m);
            ++count;
          }
        }
        t(k) = sum / count;
      }
      // The loop's barrier: every new value is formed from the old field before any is copied.
#pragma omp for schedule(static)
      for (int k = 1; k <= n; ++k) f(k) = t(k);
    }
  }
}

void smooth_flowgrid_vec(const GridGeometry& g, const Array1<int>& iwet, Array1<double>& fx,
                         Array1<double>& fy, int npass) {
  smooth_flowgrid_scal(g, iwet, fx, npass);
  smooth_flowgrid_scal(g, iwet, fy, npass);
}

}  // namespace kav
