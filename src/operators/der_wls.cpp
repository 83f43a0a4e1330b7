// Weighted least-squares gradients: at each cell the gradient that best fits the differences
// between the cell's value and its neighbours' values, each difference weighted by an inverse
// power of the distance between the centres. The neighbours are the cells across the faces
// and, on a mesh, the cells that share only a node (the extended stencil).
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "operators/derivatives.h"

namespace kav {

namespace {

// The fit is taken as ill-conditioned when the normal matrix is this close to singular
// relative to its diagonal: candidates (almost) on one line through the cell. The test is
// scale-free, so the grid spacing and the distance power do not decide it.
constexpr double kIllConditioned = 1e-6;
constexpr double kMaxWeightSum = 1e-5;  // the weights of a stencil sum to zero, relatively

// 1 / d^p for an integer power p.
double inverse_power(double d, int p) {
  double dp = 1.0;
  for (int k = 0; k < p; ++k) dp *= d;
  return 1.0 / dp;
}

[[noreturn]] void inconsistent(int i, std::span<const double> wxt, std::span<const double> wyt,
                               double sx, double sy, Diag& d) {
  std::string all;
  for (const double w : wxt) all += fmt::format(" {}", w);
  for (const double w : wyt) all += fmt::format(" {}", w);
  diag_error(
      d, {"Problem calculating gradient coefficients", fmt::format(" {} {} {}", i, sx, sy), all});
}

}  // namespace

void der_coef_cbwls(DerCoef& coef, const GridGeometry& g, const Array2<double>& c2f,
                    const Array1<int>& iwet, int idw_power, std::span<const int> cells, Diag& d) {
  const bool mesh = g.nfaces > 0;
  std::vector<double> a, b, w, wxt, wyt;
  std::vector<int> cell;
  for (const int i : cells) {
    if (coef.iwetdry == 1 && iwet(i) == 0) {
      coef.nsx(i) = coef.nsy(i) = 0;
      continue;
    }
    // Index 0 is the cell itself, 1..ncface its face neighbours, then its extended stencil.
    const int nface = g.ncface(i);
    const int n = nface + (mesh ? g.nstencil(i) : 0);
    const size_t size = static_cast<size_t>(n) + 1;
    a.assign(size, 0.0);
    b.assign(size, 0.0);
    w.assign(size, 0.0);
    wxt.assign(size, 0.0);
    wyt.assign(size, 0.0);
    cell.assign(size, 0);
    cell[0] = i;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int m = 1; m <= n; ++m) {
      const int nb = m <= nface ? g.cell2cell(m, i) : g.istencil(m - nface, i);
      if (!(iwet(nb) == 1 || coef.iwetdry == 0)) continue;
      const double dx = g.x(nb) - g.x(i), dy = g.y(nb) - g.y(i);
      const double dist = std::hypot(dx, dy);
      // A centre on top of the cell's own says nothing about the slope.
      if (dist == 0.0) continue;
      const size_t k = static_cast<size_t>(m);
      cell[k] = nb;
      w[k] = inverse_power(dist, idw_power);
      a[k] = dx * w[k];
      b[k] = dy * w[k];
      sxx += a[k] * a[k];
      syy += b[k] * b[k];
      sxy += a[k] * b[k];
    }

    const double det = sxx * syy - sxy * sxy;
    if (det <= kIllConditioned * sxx * syy) {
      diag_warning(
          d, {"Problem in Cell-based weighted least-squares method", "  Ill conditioned matrix",
              "  Cell: " + std::to_string(grid_cell_id(g, i)),
              "  Calculating using CBGG"});
      der_coef_cbgg(coef, g, c2f, iwet, std::span<const int>(&i, 1), d);
      continue;
    }

    // The normal equations [sxx sxy; sxy syy] (gx, gy) = sum (a, b) w (phi(nb) - phi(i)),
    // solved once and written as weights of the cell values.
    for (size_t k = 1; k < size; ++k) {
      if (cell[k] == 0) continue;
      const double f = w[k] / det;
      wxt[k] = (syy * a[k] - sxy * b[k]) * f;
      wyt[k] = f * (b[k] * sxx - a[k] * sxy);
      wxt[0] -= wxt[k];
      wyt[0] -= wyt[k];
    }
    double sx = 0.0, sy = 0.0, mx = 0.0, my = 0.0;
    for (size_t k = 0; k < size; ++k) {
      sx += wxt[k];
      sy += wyt[k];
      mx = std::max(mx, std::fabs(wxt[k]));
      my = std::max(my, std::fabs(wyt[k]));
    }
    if (std::fabs(sx) > kMaxWeightSum * mx || std::fabs(sy) > kMaxWeightSum * my) {
      inconsistent(i, wxt, wyt, sx, sy, d);
    }
    der_coef_store(coef, i, wxt, wyt, cell, cell, d);
  }
}

}  // namespace kav
