// Salt and sediment through structures, and what structures allow the bed.
//
// The transport equations store at the old depth and convect at inflow faces only, so water that
// leaves a cell takes nothing out of its equation. Through a METH-1 gate or weir or a culvert the
// downstream cells receive the upstream side's concentration with the discharge; the upstream
// cells lose nothing, except that sediment keeps the bed load the structure stops, which stays
// behind as an explicit source. The links across a gate's or weir's faces are cut, so that
// nothing diffuses through the structure either.
#include <algorithm>
#include <cmath>

#include "structures/struct_internal.h"

namespace kav {

namespace {

constexpr double kTinyTransport = 1e-15;

// Applies the terms of every METH-1 gate cell that is open and every METH-1 weir cell:
// fn(c, orient, q).
template <typename F>
void each_discharge_cell(const Structures& s, F fn) {
  const TideGateSet& t = s.tg;
  struct_each_cell(t.icum, s.tg_n, [&](int j, int k) {
    if (t.meth(j) == 1 && t.open(k) == 1) fn(t.cells(k), t.orient2(j), t.q(k));
  });
  const WeirSet& w = s.wr;
  struct_each_cell(w.icum, s.wr_n, [&](int j, int k) {
    if (w.meth(j) == 1) fn(w.cells(k), w.orient2(j), w.q(k));
  });
}

// The upstream side's mean concentration and suspended fraction of one cell, by side (A the
// opposite side, O the orientation side).
struct SideLoad {
  double cA = 0.0, rA = 0.0, cO = 0.0, rO = 0.0;
  bool both = false;
};

SideLoad side_load(const GridGeometry& g, int c, int orient, const Array1<double>& C,
                   const Array1<double>* r) {
  double scA = 0.0, srcA = 0.0, scO = 0.0, srcO = 0.0;
  int nA = 0, nO = 0;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int side = CellSides::side(g.idirface(k, c), orient);
    const int n = g.cell2cell(k, c);
    const double rc = r ? (*r)(n)*C(n) : C(n);
    if (side > 0) {
      scO += C(n);
      srcO += rc;
      nO += 1;
    } else if (side < 0) {
      scA += C(n);
      srcA += rc;
      nA += 1;
    }
  }
  SideLoad l;
  l.both = nA > 0 && nO > 0;
  if (!l.both) return l;
  l.cA = scA / nA;
  l.cO = scO / nO;
  l.rA = r ? srcA / (scA + kTinyTransport) : 1.0;
  l.rO = r ? srcO / (scO + kTinyTransport) : 1.0;
  return l;
}

// The terms of one gate or weir cell in a transport equation. r absent: salt, all in
// suspension.
void cell_terms(const GridGeometry& g, int c, int orient, double q, const Array1<double>& C,
                const Array1<double>* r, Array1<double>& su, Array1<double>& sp,
                Array2<double>& acoef) {
  const SideLoad l = side_load(g, c, orient, C, r);
  const double qp = std::max(q, 0.0);
  const double qm = std::max(-q, 0.0);
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int side = CellSides::side(g.idirface(k, c), orient);
    if (side == 0) continue;
    const int n = g.cell2cell(k, c);
    acoef(g.kface_nb(k, c), n) = 0.0;
    if (!l.both) continue;  // a one-sided cell passes nothing
    const double ds = g.ds(k, c);
    // Downstream: the other side's suspended load comes in; upstream: the bed load stays.
    const double in = side > 0 ? qp : qm;
    const double out = side > 0 ? qm : qp;
    const double cin = side > 0 ? l.cA * l.rA : l.cO * l.rO;
    su(n) += cin * ds * in;
    sp(n) -= ds * in;
    if (r) su(n) += out * ds * (1.0 - (*r)(n)) * C(n);
  }
}

void culvert_terms(const Structures& s, const Array1<double>& C, const Array1<double>* r,
                   Array1<double>& su, Array1<double>& sp) {
  for (int i = 1; i <= s.cv_n; ++i) {
    const double Q = s.cv.q(i);
    const int up = Q > 0.0 ? s.cv.bay(i) : s.cv.sea(i);
    const int dn = Q > 0.0 ? s.cv.sea(i) : s.cv.bay(i);
    const double aq = std::fabs(Q);
    const double rup = r ? (*r)(up) : 1.0;
    su(dn) += C(up) * rup * aq;
    sp(dn) -= aq;
    su(up) += aq * (1.0 - rup) * C(up);
  }
}

}  // namespace

void struct_bound_sal(const Structures& s, const GridGeometry& g, const Array1<double>& sal,
                      Array1<double>& sal_aux, Array1<double>& sp, Array2<double>& acoef) {
  each_discharge_cell(s, [&](int c, int orient, double q) {
    cell_terms(g, c, orient, q, sal, nullptr, sal_aux, sp, acoef);
  });
  culvert_terms(s, sal, nullptr, sal_aux, sp);
}

void struct_sed_b(const Structures& s, const GridGeometry& g, const Array1<double>& C,
                  const Array1<double>& r, Array1<double>& su, Array1<double>& sp,
                  Array2<double>& acoef) {
  each_discharge_cell(
      s, [&](int c, int orient, double q) { cell_terms(g, c, orient, q, C, &r, su, sp, acoef); });
  culvert_terms(s, C, &r, su, sp);
}

void struct_sed_a(const Structures& s, Array1<double>& dzb, Array2<double>& dzbk) {
  const int nsed = dzbk.dim2();
  auto scale = [&](int c, double f) {
    dzb(c) *= f;
    for (int k = 1; k <= nsed; ++k) dzbk(c, k) *= f;
  };
  struct_each_cell(s.tg.icum, s.tg_n, [&](int, int k) { scale(s.tg.cells(k), 0.0); });
  struct_each_cell(s.wr.icum, s.wr_n, [&](int, int k) { scale(s.wr.cells(k), 0.0); });
  // The exchanged sediment fills or empties the pores only.
  struct_each_cell(s.rm.icum, s.rm_n,
                   [&](int j, int k) { scale(s.rm.cells(k), 1.0 / s.rm.por(j)); });
}

void struct_sed_init(const Structures& s, Array1<double>& hardbottom) {
  struct_each_cell(s.tg.icum, s.tg_n, [&](int j, int k) {
    const int c = s.tg.cells(k);
    hardbottom(c) = std::max(hardbottom(c), s.tg.zbot(j));
  });
}

}  // namespace kav
