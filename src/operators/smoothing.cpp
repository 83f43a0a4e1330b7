// Smoothing passes on the wave grid and the flow grid.
#include "operators/smoothing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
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

namespace {

// npass Jacobi passes over a wave-grid field: value(i, j, im, ip, jm, jp) gives the new value of
// cell (i, j) from the old field, with its neighbours' indices clamped to the grid.
template <class Stencil>
void wavegrid_passes(Array2<double>& f, int npass, Stencil value) {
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
          t(i, j) = value(i, j, im, ip, jm, jp);
        }
      }
#pragma omp for schedule(static)
      for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) f(i, j) = t(i, j);
    });
  }
}

}  // namespace

void smooth_wavegrid_scal(Array2<double>& f, int npass) {
  wavegrid_passes(f, npass, [&](int i, int j, int im, int ip, int jm, int jp) {
    return (2.0 * f(i, j) + f(ip, j) + f(im, j) + f(i, jp) + f(i, jm)) / 6.0;
  });
}

void smooth_wavegrid_vec(Array2<double>& fx, Array2<double>& fy, int npass) {
  smooth_wavegrid_scal(fx, npass);
  smooth_wavegrid_scal(fy, npass);
}

void smooth_wavegrid_scal(Array2<double>& f, int npass, int mode, const Array2<double>& dep,
                          double drying_depth) {
  if (mode != 1) {
    smooth_wavegrid_scal(f, npass);
    return;
  }
  wavegrid_passes(f, npass, [&](int i, int j, int im, int ip, int jm, int jp) {
    if (!(dep(i, j) > drying_depth)) return f(i, j);
    // A shallow neighbour stands in as the cell itself.
    auto nb = [&](int x, int y) { return dep(x, y) > drying_depth ? f(x, y) : f(i, j); };
    return f(i, j) / 3.0 + (nb(ip, j) + nb(im, j) + nb(i, jp) + nb(i, jm)) / 6.0;
  });
}

int wavegrid_nan_check(Array2<double>& f, const std::string& label, Diag& d) {
  int status = 0;
  for (int j = 1; j <= f.dim2(); ++j)
    for (int i = 1; i <= f.dim1(); ++i) {
      if (!std::isnan(f(i, j))) continue;
      diag_print(d, {label + "(" + fort_i(i, 5) + fort_i(j, 5) + ")=" + fort_f(f(i, j), 12, 5)});
      f(i, j) = 0.0;
      status = -1;
    }
  return status;
}

}  // namespace kav
