// The gradient coefficient structures: allocation, storing a cell's stencils, the set-up of
// both structures and the renewal of the wet-aware one.
#include <cmath>
#include <string>
#include <vector>

#include "operators/derivatives.h"

namespace kav {

namespace {

constexpr double kDropWeight = 1e-8;

// Builds the listed cells of one structure with the builders of its method, which read the
// settings they need.
void build(DerCoef& coef, const DerSettings& s, const GridGeometry& g, const Array2<double>& c2f,
           const Array1<int>& iwet, std::span<const int> cells, Diag& d) {
  switch (coef.method) {
    case der_cbgg:
      der_coef_cbgg(coef, g, c2f, iwet, cells, d);
      break;
    case der_cbggcr:
      der_coef_cbgg(coef, g, c2f, iwet, cells, d);
      der_coef_cbggcr(coef, g, c2f, iwet, cells);
      break;
    case der_cbwlsfs:
      der_coef_cbwls(coef, g, c2f, iwet, s.idw_power, cells, d);
      break;
    case der_cbfd:
      der_coef_cbfd(coef, g, iwet, cells, d);
      break;
    default:
      // der_init refuses every method without a builder.
      KAV_CHECK(false);
  }
}

bool has_builder(int method) {
  return method == der_cbgg || method == der_cbggcr || method == der_cbwlsfs || method == der_cbfd;
}

// Stencil slots: a simple cell needs itself and the cells along one axis; a joint cell all its
// faces; a mesh cell its faces and its extended stencil.
int stencil_slots(const GridGeometry& g) {
  if (g.ncells_simple == g.ncells) return g.nmaxcellnodes + 1;
  if (g.ncells_joint > 0) return g.nmaxfaces + 1;
  return g.nmaxfaces + 1 + g.nmaxfacenodes;
}

double ratio(double below, double centre, double above) {
  return (centre - below) / (above - centre);
}

// Distance ratios of the slope-ratio limiters for simple and joint cells; a joint side with
// several faces takes its last neighbour.
void limiter_ratios(DerCoef& coef, const GridGeometry& g) {
  coef.fx.resize(g.ncellsD, 1.0);
  coef.fy.resize(g.ncellsD, 1.0);
  for (int j = 1; j <= g.ncells_simple; ++j) {
    const int i = g.idcellsimple(j);
    coef.fx(i) = ratio(g.x(g.cell2cell(4, i)), g.x(i), g.x(g.cell2cell(2, i)));
    coef.fy(i) = ratio(g.y(g.cell2cell(3, i)), g.y(i), g.y(g.cell2cell(1, i)));
  }
  for (int j = 1; j <= g.ncells_joint; ++j) {
    const int i = g.idcelljoint(j);
    int side[5] = {0, 0, 0, 0, 0};
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int code = g.idirface(k, i);
      if (code >= 1 && code <= 4) side[code] = g.cell2cell(k, i);
    }
    if (side[2] && side[4]) coef.fx(i) = ratio(g.x(side[4]), g.x(i), g.x(side[2]));
    if (side[1] && side[3]) coef.fy(i) = ratio(g.y(side[3]), g.y(i), g.y(side[1]));
  }
}

}  // namespace

void der_limiter_alloc(DerCoef& coef, const GridGeometry& g, int limiter) {
  if (limiter <= limiter_none || g.ncells_simple <= 0) return;
  coef.fx.resize(g.ncellsD);
  coef.fx.fill(1.0);
  coef.fy.resize(g.ncellsD);
  coef.fy.fill(1.0);
}

void der_coef_alloc(DerCoef& coef, const GridGeometry& g) {
  const int n = coef.ndim;
  coef.nsx.resize(n, 0);
  coef.nsy.resize(n, 0);
  coef.isx.resize(coef.nmax, n, 0);
  coef.isy.resize(coef.nmax, n, 0);
  coef.wx.resize(coef.nmax, n, 0.0);
  coef.wy.resize(coef.nmax, n, 0.0);
  for (auto* a : {&coef.nrx, &coef.nry}) a->clear();
  for (auto* a : {&coef.irx, &coef.iry}) a->clear();
  for (auto* a : {&coef.wxy, &coef.wyx, &coef.wxx, &coef.wyy}) a->clear();
  coef.nmaxr = 0;
  if (coef.method != der_cbggcr) return;
  coef.nmaxr = g.nmaxfaces + 1;
  coef.nrx.resize(n, 0);
  coef.nry.resize(n, 0);
  coef.irx.resize(coef.nmaxr, n, 0);
  coef.iry.resize(coef.nmaxr, n, 0);
  coef.wxy.resize(coef.nmaxr, n, 0.0);
  coef.wyx.resize(coef.nmaxr, n, 0.0);
  if (g.nfaces > 0) {
    coef.wxx.resize(coef.nmaxr, n, 0.0);
    coef.wyy.resize(coef.nmaxr, n, 0.0);
  }
}

void der_coef_compact(DerCoef& coef, int i, std::span<const double> wxt,
                      std::span<const double> wyt, std::span<const int> xcell,
                      std::span<const int> ycell, Diag& d) {
  KAV_CHECK(wxt.size() == wyt.size() && xcell.size() == wxt.size() && ycell.size() == wxt.size());
  auto keep = [&](std::span<const double> w, std::span<const int> cell, int& count, Array2<int>& is,
                  Array2<double>& ws, const char* axis) {
    count = 0;
    for (size_t j = 0; j < w.size(); ++j) {
      if (!(std::fabs(w[j]) > kDropWeight)) continue;
      if (count == coef.nmax) {
        diag_error(d,
                   {"Gradient stencil too large", "  Cell: " + std::to_string(i),
                    std::string("  Direction: ") + axis, "  Slots: " + std::to_string(coef.nmax)});
      }
      ++count;
      is(count, i) = cell[j];
      ws(count, i) = w[j];
    }
  };
  keep(wxt, xcell, coef.nsx(i), coef.isx, coef.wx, "x");
  keep(wyt, ycell, coef.nsy(i), coef.isy, coef.wy, "y");
}

void der_coef_store(DerCoef& coef, int i, std::span<const double> wxt, std::span<const double> wyt,
                    std::span<const int> xcell, std::span<const int> ycell, Diag& d) {
  der_coef_compact(coef, i, wxt, wyt, xcell, ycell, d);
  auto remove_mean = [i](int n, Array2<double>& w) {
    if (n < 1) return;
    double s = 0.0;
    for (int k = 1; k <= n; ++k) s += w(k, i);
    const double mean = s / n;
    for (int k = 1; k <= n; ++k) w(k, i) -= mean;
  };
  remove_mean(coef.nsx(i), coef.wx);
  remove_mean(coef.nsy(i), coef.wy);
}

void der_init(DerSettings& s, const GridGeometry& g, const Array2<double>& c2f,
              const Array1<int>& iwet, bool skewness_correction, DerCoef& a, DerCoef& b, Diag& d) {
  KAV_CHECK(iwet.size() == g.ncellsD);
  const bool plain_cartesian = g.ncells_joint == 0 && g.nfaces == 0;
  if (s.method == der_cbggcr && (plain_cartesian || !skewness_correction)) s.method = der_cbgg;
  if (!has_builder(s.method)) {
    const std::string name = s.method >= 1 && s.method <= 8
                                 ? std::string(der_method_name[static_cast<size_t>(s.method)])
                                 : std::to_string(s.method);
    diag_error(d, {"Spatial derivative method " + name + " is not available",
                   "  Available methods: CBGG, CBGGCR, CBWLSFS, CBFD"});
  }

  a.iwetdry = 0;
  b.iwetdry = 1;
  std::vector<int> all(static_cast<size_t>(g.ncells));
  for (int i = 1; i <= g.ncells; ++i) all[static_cast<size_t>(i - 1)] = i;
  for (DerCoef* c : {&a, &b}) {
    c->method = s.method;
    c->ndim = g.ncellsD;
    c->nmax = stencil_slots(g);
    der_coef_alloc(*c, g);
    // Built from the present wet flags, so a renewal right after would change nothing.
    build(*c, s, g, c2f, iwet, all, d);
    limiter_ratios(*c, g);
  }
}

std::vector<int> der_coef_update(const DerSettings& s, const GridGeometry& g,
                                 const Array2<double>& c2f, const Array1<int>& iwet,
                                 const Array1<int>& iwet1, DerCoef& b, Diag& d) {
  KAV_CHECK(b.method == s.method && b.ndim == g.ncellsD);
  std::vector<char> flag(static_cast<size_t>(g.ncellsD) + 1, 0);
  for (int i = 1; i <= g.ncells; ++i) {
    if (iwet(i) != iwet1(i)) {
      flag[static_cast<size_t>(i)] = 1;
      for (int k = 1; k <= g.ncface(i); ++k) flag[static_cast<size_t>(g.cell2cell(k, i))] = 1;
    }
    // A dummy cell's flag enters its cell's stencils as well (a wall is dry): a stencil left
    // from an earlier flag would make the gradients depend on when the cell was last rebuilt.
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb > g.ncells && iwet(nb) != iwet1(nb)) flag[static_cast<size_t>(i)] = 1;
    }
  }
  std::vector<int> cells;
  for (int i = 1; i <= g.ncells; ++i) {
    if (flag[static_cast<size_t>(i)]) cells.push_back(i);
  }
  if (!cells.empty()) build(b, s, g, c2f, iwet, cells, d);
  return cells;
}

}  // namespace kav
