// The levels that the forcing along a boundary supports: the set-up of water-level strings and
// the cross-shore strings' velocity and level; and the boundary routines of other formulations
// of the step (an equation for the pressure itself, ghost cells set without an equation).
#include <algorithm>
#include <cmath>

#include "boundary/boundary.h"

namespace kav {

namespace {

// Trapezoidal step of g h dzeta/ds = F between two cells; nothing over a zero depth sum.
double trapezoid(double fa, double fb, double ds, double ha, double hb, double gravinv) {
  // The halves of the trapezoid cancel: the mean forcing (fa + fb) / 2 over the mean depth (ha +
  // hb) / 2 becomes (fa + fb) / (ha + hb). For example, fa = fb = 1e-4, ds = 10 and ha = hb = 2
  // give 2e-4 * 10 / 4 / 9.81, about 5.1e-5 m.
  const double hs = ha + hb;
  return hs > 0.0 ? (fa + fb) * ds / hs * gravinv : 0.0;
}

// The step from cell cp (the reference side) to cell c, by the direction of c's boundary face.
double setup_step(int c, int cp, int k, const GridGeometry& g, const Array1<double>& h,
                  const BoundTermInputs& in) {
  const double tx = trapezoid(bound_force_x(in, c), bound_force_x(in, cp), g.x(c) - g.x(cp), h(c),
                              h(cp), in.gravinv);
  const double ty = trapezoid(bound_force_y(in, c), bound_force_y(in, cp), g.y(c) - g.y(cp), h(c),
                              h(cp), in.gravinv);
  // The case is chosen by the boundary face's entries. If |ry| is at least 0.999, only the x step
  // counts. If neither |rx| nor |ry| reaches 0.999, the x and y steps are summed. Otherwise only
  // the y step counts.
  if (std::fabs(g.ry(k, c)) >= 0.999) return tx;
  if (std::fabs(g.rx(k, c)) < 0.999) return tx + ty;
  return ty;
}

// The middle cell's face direction decides whether a cross-shore string runs along y.
bool runs_along_y(const CsStr& c, const GridGeometry& g) {
  // Positions are 1-based, so a one-cell string takes m = 1 rather than 0. A five-cell string
  // takes m = 2.
  const int m = std::max(1, c.nbcells / 2);
  const int d = g.idirface(c.faces(m), c.cells(m));
  return d == 2 || d == 4;
}

// The width of cell c along one axis is the largest rx (or ry) over its faces less the smallest.
// lo and hi start at 0, so the result is never negative. Offsets of -5 and +5 give 10.
double spacing(const GridGeometry& g, int c, bool along_y) {
  double lo = 0.0, hi = 0.0;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const double r = along_y ? g.ry(k, c) : g.rx(k, c);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  return hi - lo;
}

// The friction coefficient of cross-shore cell j whose solved component is w: without wave
// fields the drag coefficient itself; under waves the drag coefficient times the velocity scale
// of the wave-current model, for the current of the solved component paired with the ghost
// cell's other component.
double cs_friction(const FlowState& f, const GridGeometry& g, const BoundTermInputs& in,
                   const CsStr& c, int j, double wu, double wv, bool along_y) {
  const int cj = c.cells(j);
  // An absent or empty drag array gives 0.
  const double cf = in.cfrict == nullptr || in.cfrict->empty() ? 0.0 : (*in.cfrict)(cj);
  // The wave-current model is used only when waves are on and both the friction settings and the
  // table are given.
  if (!in.waves.waves || in.fric == nullptr || in.wavecur == nullptr) return cf;
  const int gh = g.cell2cell(c.faces(j), cj);
  auto at = [cj](const Array1<double>* a) { return a == nullptr || a->empty() ? 0.0 : (*a)(cj); };
  const double z0 = at(in.norm_rough);
  // The solved component comes from the caller. The other component is the ghost cell's, so the
  // caller's 0 in that slot is never used.
  const double u = along_y ? wu : f.u(gh);
  const double v = along_y ? f.v(gh) : wv;
  const BedPoint p{f.h(cj), cf, z0, u, v, at(&f.us), at(&f.vs)};
  const WavePoint w{at(in.waves.worb), at(in.waves.worbrep), at(in.waves.wper), at(in.waves.wang)};
  return fric_wave_current_stress(*in.fric, *in.wavecur, p, w);
}

}  // namespace

void bound_wse_correct(int n, const Array1<int>& cells, const Array1<int>& faces,
                       const Array1<double>& wse, Array1<double>& wse_corr, const GridGeometry& g,
                       const Array1<double>& h, const BoundTermInputs& in) {
  // The array only grows. A larger wse_corr keeps its entries beyond n.
  if (wse_corr.size() < n) wse_corr.resize(n);
  // Without extent a string carries no set-up.
  if (n < 2) {
    for (int j = 1; j <= n; ++j) wse_corr(j) = wse(j);
    return;
  }
  // The set-up is 0 at position mid, and each s(j) builds on its neighbour nearer mid, so both
  // loops must run away from mid. For n = 4 with mid = 2: s(3) = step(3, 2), s(4) = s(3) + step(4,
  // 3), s(1) = step(1, 2).
  const int mid = n / 2;
  Array1<double> s(n, 0.0);
  for (int j = mid + 1; j <= n; ++j)
    s(j) = s(j - 1) + setup_step(cells(j), cells(j - 1), faces(j), g, h, in);
  for (int j = mid - 1; j >= 1; --j)
    s(j) = s(j + 1) + setup_step(cells(j), cells(j + 1), faces(j), g, h, in);
  for (int j = 1; j <= n; ++j) wse_corr(j) = wse(j) + s(j);
}

int bound_cs_sweeps(int flow_iter) {
  // Early outer iterations get more sweeps. flow_iter 1, 2, 3, 4 give 29, 26, 21, 14, and every
  // later iteration gets 5.
  return std::max(5, 30 - flow_iter * flow_iter);
}

void bound_cs_velocity(Boundaries& b, const FlowState& f, const GridGeometry& g,
                       const BoundTermInputs& in) {
  const int nsweep = bound_cs_sweeps(in.flow_iter);
  for (CsStr& c : b.cs_str) {
    const int n = c.nbcells;
    if (n < 1) continue;
    const bool along_y = runs_along_y(c, g);
    // A string running along y solves csu, driven by force_x. Otherwise it solves csv, driven by
    // force_y.
    Array1<double>& w = along_y ? c.csu : c.csv;
    Array1<double>& other = along_y ? c.csv : c.csu;
    // The unsolved component is reset to 0 on every call.
    other.fill(0.0);
    for (int sweep = 1; sweep <= nsweep; ++sweep) {
      for (int j = 1; j <= n; ++j) {
        const int cj = c.cells(j);
        const double dj = spacing(g, cj, along_y);
        double asum = 0.0, aw = 0.0;
        // End cells have only one neighbour inside the string.
        for (const int jp : {j - 1, j + 1}) {
          if (jp < 1 || jp > n) continue;
          const int cp = c.cells(jp);
          const double vis = f.vis.empty() ? 0.0 : 0.5 * (f.vis(cj) + f.vis(cp));
          // The coupling is 0 toward a dry neighbour, and also whenever f.vis is empty.
          const double a =
              f.iwet(cp) * vis * (f.h(cj) + f.h(cp)) / dj / (dj + spacing(g, cp, along_y));
          asum += a;
          aw += a * w(jp);
        }
        // Friction is evaluated at the velocity from before this update.
        const double kj = cs_friction(f, g, in, c, j, along_y ? w(j) : 0.0, along_y ? 0.0 : w(j),
                                      along_y);
        const double F = along_y ? bound_force_x(in, cj) : bound_force_y(in, cj);
        // w(j) is updated in place, so position j + 1 already sees the new w(j) within the same
        // sweep. The new value is the mean of the old value and the balance. A dry cell gets 0.
        // The 1e-15 keeps the division finite when there is neither mixing nor friction.
        w(j) = 0.5 * f.iwet(cj) * (w(j) + (F + aw) / (asum + 1e-15 + kj));
      }
    }
  }
}

void bound_cs_wse(Boundaries& b, const FlowState& f, const GridGeometry& g,
                  const BoundTermInputs& in) {
  for (CsStr& c : b.cs_str) {
    const int n = c.nbcells;
    if (n < 1) continue;
    const bool along_y = runs_along_y(c, g);
    // The level starts at the first cell's pressure over g. Each later cell adds a trapezoid step
    // from the previous one.
    c.cswse(1) = f.p(c.cells(1)) * in.gravinv;
    for (int j = 1; j < n; ++j) {
      const int a = c.cells(j);
      const int bb = c.cells(j + 1);
      const double ds = along_y ? g.y(bb) - g.y(a) : g.x(bb) - g.x(a);
      const double fa = along_y ? bound_force_y(in, a) : bound_force_x(in, a);
      const double fb = along_y ? bound_force_y(in, bb) : bound_force_x(in, bb);
      c.cswse(j + 1) = c.cswse(j) + trapezoid(fa, fb, ds, f.h(a), f.h(bb), in.gravinv);
    }
  }
}

// ---- Other formulations ----

void bound_p_wse(int n, const Array1<int>& cells, const Array1<int>& faces,
                 const Array1<double>& wse, FlowState& f, const GridGeometry& g, double grav) {
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j);
    const int k = faces(j);
    const int gh = g.cell2cell(k, i);
    // The coefficient must be read before it is zeroed. A face listed twice adds its term only
    // once, because the second pass reads 0.
    const double a = f.acoef(k, i);
    f.p(gh) = grav * wse(j);
    f.h(gh) = wse(j) - g.zb(gh);
    // The ghost's known pressure moves into the row's sources, so the row no longer couples to the
    // ghost.
    f.su(i) += grav * wse(j) * a;
    f.sp(i) -= a;
    f.acoef(k, i) = 0.0;
  }
}

void bound_ghost_wse_flux(int n, const Array1<int>& cells, const Array1<int>& faces,
                          const Array1<double>& wse, FlowState& f, const GridGeometry& g,
                          double grav) {
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j);
    const int k = faces(j);
    const int gh = g.cell2cell(k, i);
    f.eta(gh) = wse(j);
    f.p(gh) = grav * wse(j);
    f.h(gh) = wse(j) - g.zb(gh);
    const double area = g.ds(k, i) * f.hk(k, i);
    // The face's normal velocity is its flux over the wet face area ds * hk. An area of 1e-12 or
    // less gives 0.
    const double un = area > 1e-12 ? f.flux(k, i) / area : 0.0;
    f.u(gh) = g.fnx(k, i) * un;
    f.v(gh) = g.fny(k, i) * un;
  }
}

namespace {

template <class R>
const Array1<double>& level_of(R& r, FlowState& f, const GridGeometry& g,
                               const BoundTermInputs& in) {
  // With the correction on, wsecorr is recomputed on each call from the current depths.
  if (!r.wsecorr_on) return r.wsecell;
  bound_wse_correct(r.nbcells, r.cells, r.faces, r.wsecell, r.wsecorr, g, f.h, in);
  return r.wsecorr;
}

template <class Fn>
void each_level(Boundaries& b, FlowState& f, const GridGeometry& g, const BoundTermInputs& in,
                Fn fn) {
  // Only the tidal, single, and both tidal-database types receive the set-up correction. The
  // multiple and nested strings pass wsecell as it stands. Strings are handled in this order, so a
  // ghost shared by two strings keeps the later one's values.
  for (TidStr& t : b.tid_str) fn(t, level_of(t, f, g, in));
  for (HStr& h : b.h_str) fn(h, level_of(h, f, g, in));
  for (MhStr& m : b.mh_str) fn(m, m.wsecell);
  for (MhvStr& m : b.mhv_str) fn(m, m.wsecell);
  for (NhStr& m : b.nh_str) fn(m, m.wsecell);
  for (NhvStr& m : b.nhv_str) fn(m, m.wsecell);
  for (TdbhStr& t : b.tdbh_str) fn(t, level_of(t, f, g, in));
  for (TdbhvStr& t : b.tdbhv_str) fn(t, level_of(t, f, g, in));
}

}  // namespace

void bound_p(Boundaries& b, FlowState& f, const GridGeometry& g, const BoundTermInputs& in) {
  for (const QStr& q : b.q_str) {
    // Flux faces are closed before the level strings are applied.
    for (int j = 1; j <= q.nbcells; ++j) f.acoef(q.faces(j), q.cells(j)) = 0.0;
  }
  each_level(b, f, g, in, [&](const BoundHead& r, const Array1<double>& wse) {
    bound_p_wse(r.nbcells, r.cells, r.faces, wse, f, g, in.grav);
  });
}

void bound_ghost_update(Boundaries& b, FlowState& f, const GridGeometry& g,
                        const BoundTermInputs& in) {
  for (const QStr& q : b.q_str) {
    for (int j = 1; j <= q.nbcells; ++j) {
      const int i = q.cells(j);
      const int gh = g.cell2cell(q.faces(j), i);
      f.h(gh) = f.h(i);
      // A flux string's ghost takes its cell's depth, placed on the ghost's own bed. The level
      // strings that follow overwrite any ghost they share.
      f.eta(gh) = f.h(i) + g.zb(gh);
    }
  }
  each_level(b, f, g, in, [&](const BoundHead& r, const Array1<double>& wse) {
    bound_ghost_wse_flux(r.nbcells, r.cells, r.faces, wse, f, g, in.grav);
  });
}

double bound_wse_step_x(int a, int b, const GridGeometry& g, const Array1<double>& h,
                        const BoundTermInputs& in) {
  // The distance is x(a) - x(b), so this is the step from b to a.
  return trapezoid(bound_force_x(in, a), bound_force_x(in, b), g.x(a) - g.x(b), h(a), h(b),
                   in.gravinv);
}

double bound_wse_step_y(int a, int b, const GridGeometry& g, const Array1<double>& h,
                        const BoundTermInputs& in) {
  return trapezoid(bound_force_y(in, a), bound_force_y(in, b), g.y(a) - g.y(b), h(a), h(b),
                   in.gravinv);
}

}  // namespace kav
