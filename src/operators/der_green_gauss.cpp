// Green-Gauss gradient coefficients: the gradient over a cell is the sum over its faces of the
// face value times the face length times the outward normal, over the cell area.
#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "operators/derivatives.h"

namespace kav {

namespace {

// The weights of a closed cell sum to zero; anything else means broken face metrics.
constexpr double kClosureTolerance = 1e-5;  // 1/m
// Cells whose extents along a shared face differ by less than this fraction need no
// reconstruction across it.
constexpr double kSameExtent = 0.1;
constexpr double kGreenGaussDropWeight = 1e-8;

std::string listed_numbers(const std::vector<double>& v) {
  std::string s;
  for (double x : v) s += fmt::format(" {:.7g}", x);
  return s;
}

bool skips_dry(const DerCoef& coef, const Array1<int>& iwet, int i) {
  return coef.iwetdry == 1 && iwet(i) == 0;
}

// A neighbour takes part in the reconstruction when it is active and, in the wet-aware
// structure, wet.
bool usable(const DerCoef& coef, const GridGeometry& g, const Array1<int>& iwet, int nb) {
  return nb <= g.ncells && (iwet(nb) != 0 || coef.iwetdry != 1);
}

// Mesh form: every usable neighbour carries the full two-by-two correction of its face value.
void cbggcr_mesh(DerCoef& coef, const GridGeometry& g, const Array2<double>& c2f,
                 const Array1<int>& iwet, int i) {
  const double area = g.areap(i);
  double t1 = 0.0, t2 = 0.0, t3 = 0.0, t4 = 0.0;
  int n = 1;
  coef.irx(1, i) = coef.iry(1, i) = i;
  for (int k = 1; k <= g.ncface(i); ++k) {
    const int nb = g.cell2cell(k, i);
    if (!usable(coef, g, iwet, nb)) continue;
    const int kb = g.kface_nb(k, i);
    const double fk = c2f(k, i);
    const double ox = g.dsx(k, i) * (1.0 - fk);
    const double oy = g.dsy(k, i) * (1.0 - fk);
    t1 += g.rpx(k, i) * ox / area;
    t2 += ox * g.rpy(k, i) / area;
    t3 += g.rpx(k, i) * oy / area;
    t4 += g.rpy(k, i) * oy / area;
    ++n;
    coef.irx(n, i) = coef.iry(n, i) = nb;
    coef.wxx(n, i) = g.rpx(kb, nb) * g.dsx(k, i) * fk / area;
    coef.wxy(n, i) = g.dsx(k, i) * fk * g.rpy(kb, nb) / area;
    coef.wyx(n, i) = g.rpx(kb, nb) * g.dsy(k, i) * fk / area;
    coef.wyy(n, i) = g.rpy(kb, nb) * g.dsy(k, i) * fk / area;
  }
  coef.nrx(i) = coef.nry(i) = n;
  coef.wxx(1, i) = t1;
  coef.wxy(1, i) = t2;
  coef.wyx(1, i) = t3;
  coef.wyy(1, i) = t4;
}

// Telescoping form: the x-derivative is corrected through the y-derivatives across the owned
// x-faces between cells of different height, and the y-derivative likewise.
void cbggcr_telescoping(DerCoef& coef, const GridGeometry& g, const Array2<double>& c2f,
                        const Array1<int>& iwet, int i, std::vector<double>& cx,
                        std::vector<double>& cy, std::vector<int>& xcell, std::vector<int>& ycell) {
  const double area = g.areap(i);
  std::fill(cx.begin(), cx.end(), 0.0);
  std::fill(cy.begin(), cy.end(), 0.0);
  std::fill(xcell.begin(), xcell.end(), 0);
  std::fill(ycell.begin(), ycell.end(), 0);
  xcell[0] = ycell[0] = i;
  auto face = [&](int k, bool normal_x) {
    const int nb = g.cell2cell(k, i);
    const double extent = normal_x ? g.dy(i) / g.dy(nb) : g.dx(i) / g.dx(nb);
    if (!usable(coef, g, iwet, nb) || !(std::fabs(extent - 1.0) >= kSameExtent)) return;
    const int kb = g.kface_nb(k, i);
    const double fk = c2f(k, i);
    const auto slot = static_cast<size_t>(k);
    if (normal_x) {
      cx[0] += (1.0 - fk) * g.dsx(k, i) * g.rpy(k, i) / area;
      cx[slot] = g.dsx(k, i) * fk * g.rpy(kb, nb) / area;
      xcell[slot] = nb;
    } else {
      cy[0] += (1.0 - fk) * g.dsy(k, i) * g.rpx(k, i) / area;
      cy[slot] = g.dsy(k, i) * fk * g.rpx(kb, nb) / area;
      ycell[slot] = nb;
    }
  };
  for (int j = 1; j <= g.nnbrx(i); ++j) face(g.inbrx(j, i), true);
  for (int j = 1; j <= g.nnbry(i); ++j) face(g.inbry(j, i), false);
  coef.nrx(i) = coef.nry(i) = 0;
  for (size_t j = 0; j < cx.size(); ++j) {
    if (std::fabs(cx[j]) > kGreenGaussDropWeight) {
      coef.irx(++coef.nrx(i), i) = xcell[j];
      coef.wxy(coef.nrx(i), i) = cx[j];
    }
    if (std::fabs(cy[j]) > kGreenGaussDropWeight) {
      coef.iry(++coef.nry(i), i) = ycell[j];
      coef.wyx(coef.nry(i), i) = cy[j];
    }
  }
}

}  // namespace

void der_coef_cbgg(DerCoef& coef, const GridGeometry& g, const Array2<double>& c2f,
                   const Array1<int>& iwet, std::span<const int> cells, Diag& d) {
  const auto n = static_cast<size_t>(g.nmaxfaces) + 1;
  std::vector<double> wxt(n), wyt(n);
  std::vector<int> xcell(n), ycell(n);
  for (const int i : cells) {
    if (skips_dry(coef, iwet, i)) {
      coef.nsx(i) = coef.nsy(i) = 0;
      continue;
    }
    std::fill(wxt.begin(), wxt.end(), 0.0);
    std::fill(wyt.begin(), wyt.end(), 0.0);
    std::fill(xcell.begin(), xcell.end(), 0);
    std::fill(ycell.begin(), ycell.end(), 0);
    xcell[0] = ycell[0] = i;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      const auto slot = static_cast<size_t>(k);
      xcell[slot] = ycell[slot] = nb;
      if (iwet(nb) == 1 || coef.iwetdry == 0) {
        const double fk = c2f(k, i);
        wxt[0] += g.dsx(k, i) * (1.0 - fk);
        wyt[0] += (1.0 - fk) * g.dsy(k, i);
        wxt[slot] = g.dsx(k, i) * fk;
        wyt[slot] = g.dsy(k, i) * fk;
      } else {
        // The face takes the cell's own value.
        wxt[0] += g.dsx(k, i);
        wyt[0] += g.dsy(k, i);
      }
    }
    double sx = 0.0, sy = 0.0;
    for (size_t j = 0; j < n; ++j) {
      wxt[j] /= g.areap(i);
      wyt[j] /= g.areap(i);
      sx += wxt[j];
      sy += wyt[j];
    }
    if (!(std::fabs(sx) <= kClosureTolerance && std::fabs(sy) <= kClosureTolerance)) {
      diag_error(d, {"Problem calculating gradient coefficients",
                     std::to_string(i) + listed_numbers({sx, sy}), "wcxt: " + listed_numbers(wxt),
                     "wcyt: " + listed_numbers(wyt)});
    }
    der_coef_store(coef, i, wxt, wyt, xcell, ycell, d);
  }
}

void der_coef_cbggcr(DerCoef& coef, const GridGeometry& g, const Array2<double>& c2f,
                     const Array1<int>& iwet, std::span<const int> cells) {
  KAV_CHECK(coef.method == der_cbggcr && coef.nrx.size() == coef.ndim);
  const bool mesh = g.ncells_joint < 1;
  KAV_CHECK(!mesh || !coef.wxx.empty());
  const auto n = static_cast<size_t>(g.nmaxfaces) + 1;
  std::vector<double> cx(n), cy(n);
  std::vector<int> xcell(n), ycell(n);
  for (const int i : cells) {
    if (skips_dry(coef, iwet, i)) {
      coef.nrx(i) = coef.nry(i) = 0;
    } else if (mesh) {
      cbggcr_mesh(coef, g, c2f, iwet, i);
    } else {
      cbggcr_telescoping(coef, g, c2f, iwet, i, cx, cy, xcell, ycell);
    }
  }
}

}  // namespace kav
