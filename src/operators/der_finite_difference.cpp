// Finite-difference gradient coefficients on Cartesian grids: the three-point difference over a
// cell and its two neighbours on each axis, exact for a quadratic on uneven spacing.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "operators/derivatives.h"

namespace kav {

namespace {

constexpr double kRelativeClosure = 1e-5;

// Slots of the work arrays: the cell, then its neighbours across faces 1 to 4.
constexpr size_t kCell = 0, kNorth = 1, kEast = 2, kSouth = 3, kWest = 4;

struct Axis {
  double own = 0.0, ahead = 0.0, behind = 0.0;
};

// Weights of the cell and of its neighbours ahead (east or north) and behind, at distances
// d_ahead and d_behind; one-sided when only one neighbour may be used.
Axis axis_weights(double d_ahead, double d_behind, bool use_ahead, bool use_behind) {
  Axis a;
  if (use_ahead && use_behind) {
    a.ahead = d_behind / (d_ahead * (d_ahead + d_behind));
    a.behind = -(d_ahead / (d_behind * (d_ahead + d_behind)));
    a.own = -(a.behind + a.ahead);
  } else if (use_ahead) {
    a.ahead = 1.0 / d_ahead;
    a.own = -a.ahead;
  } else if (use_behind) {
    a.behind = -1.0 / d_behind;
    a.own = -a.behind;
  }
  return a;
}

bool closes(const std::array<double, 5>& w) {
  double s = 0.0, m = 0.0;
  for (double v : w) {
    s += v;
    m = std::max(m, std::fabs(v));
  }
  return m == 0.0 || (std::isfinite(s / m) && std::fabs(s / m) <= kRelativeClosure);
}

std::string numbers(const std::array<double, 5>& w) {
  std::string s;
  for (double v : w) s += fmt::format(" {:.7g}", v);
  return s;
}

}  // namespace

void der_coef_cbfd(DerCoef& coef, const GridGeometry& g, const Array1<int>& iwet,
                   std::span<const int> cells, Diag& d) {
  if (g.ncells_simple != g.ncells) {
    diag_error(d, {"Cannot use CBFD scheme for Telescoping or Unstructured Grids"});
  }
  for (const int i : cells) {
    if (coef.iwetdry == 1 && iwet(i) == 0) {
      coef.nsx(i) = coef.nsy(i) = 0;
      continue;
    }
    const int n = g.cell2cell(1, i), e = g.cell2cell(2, i);
    const int s = g.cell2cell(3, i), w = g.cell2cell(4, i);
    const std::array<int, 5> cell = {i, n, e, s, w};
    auto wet = [&](int c) { return coef.iwetdry == 0 || iwet(c) == 1; };
    const Axis ax = axis_weights(g.x(e) - g.x(i), g.x(i) - g.x(w), wet(e), wet(w));
    const Axis ay = axis_weights(g.y(n) - g.y(i), g.y(i) - g.y(s), wet(n), wet(s));
    std::array<double, 5> wxt{}, wyt{};
    wxt[kCell] = ax.own;
    wxt[kEast] = ax.ahead;
    wxt[kWest] = ax.behind;
    wyt[kCell] = ay.own;
    wyt[kNorth] = ay.ahead;
    wyt[kSouth] = ay.behind;
    if (!closes(wxt) || !closes(wyt)) {
      double sx = 0.0, sy = 0.0;
      for (size_t j = 0; j < 5; ++j) {
        sx += wxt[j];
        sy += wyt[j];
      }
      diag_error(d, {"Problem calculating gradient coefficients", "Cell: " + std::to_string(i),
                     fmt::format("sumwx,sumwy: {:.7g} {:.7g}", sx, sy),
                     "wcxt(0:ncface(i)):" + numbers(wxt), "wcyt(0:ncface(i)):" + numbers(wyt)});
    }
    der_coef_store(coef, i, wxt, wyt, cell, cell, d);
  }
}

}  // namespace kav
