// Smoothing passes on the wave grid and the flow grid.
#include "operators/smoothing.h"

#include <algorithm>

#include "numerics/loop_threads.h"

namespace kav {

void smooth_flowgrid_scal(const GridGeometry& g, const Array1<int>& iwet, Array1<double>& f,
                          int npass) {
  if (npass <= 0) return;
  const int n = g.ncells;
  Array1<double> t(n);
  for (int pass = 1; pass <= npass; ++pass) {
    team_region(loop_threads(n), [&] {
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
    });
  }
}

void smooth_flowgrid_vec(const GridGeometry& g, const Array1<int>& iwet, Array1<double>& fx,
                         Array1<double>& fy, int npass) {
  smooth_flowgrid_scal(g, iwet, fx, npass);
  smooth_flowgrid_scal(g, iwet, fy, npass);
}

void smooth_wavegrid_scal(Array2<double>& f, int npass) {
  if (npass <= 0) return;
  const int ni = f.dim1(), nj = f.dim2();
  Array2<double> t(ni, nj);
  for (int pass = 1; pass <= npass; ++pass) {
    team_region(loop_threads(ni * nj), [&] {
#pragma omp for schedule(static)
      for (int j = 1; j <= nj; ++j) {
        const int jm = std::max(j - 1, 1), jp = std::min(j + 1, nj);
        for (int i = 1; i <= ni; ++i) {
          const int im = std::max(i - 1, 1), ip = std::min(i + 1, ni);
          t(i, j) = (2.0 * f(i, j) + f(ip, j) + f(im, j) + f(i, jp) + f(i, jm)) / 6.0;
        }
      }
#pragma omp for schedule(static)
      for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) f(i, j) = t(i, j);
    });
  }
}

void smooth_wavegrid_vec(Array2<double>& fx, Array2<double>& fy, int npass) {
  smooth_wavegrid_scal(fx, npass);
  smooth_wavegrid_scal(fy, npass);
}

}  // namespace kav
