// Statistics updates: the window of a group, the flow group's accumulation, and the statistics
// step of the time loop.
#include <algorithm>
#include <cmath>

#include "numerics/loop_threads.h"
#include "output/statistics.h"

namespace kav {

namespace {

inline void keep_max(double& m, double v) {
  if (v > m) m = v;
}

}  // namespace

bool stat_window_due(StatGroup& g, double time_sec) {
  constexpr double tol = 1e-4;  // s: a step this close to a window end closes it
  const double len = g.end - g.start;
  if (!(len > 0.0)) return true;  // a window of no length closes at every update
  if (!g.started) {
    // The first window end at or after the first update: the start itself for a run that begins
    // there, a later end for one that begins inside a window (a hot start).
    const double k = std::max(0.0, std::ceil((time_sec - g.start - tol) / len));
    g.next_end = g.start + k * len;
    g.started = true;
  }
  if (time_sec + tol < g.next_end) return false;
  // A step may pass more than one end when the window is shorter than the step: one output.
  while (g.next_end <= time_sec + tol) g.next_end += len;
  return true;
}

void stat_accum_flow(StatFlow& a, const StatFields& x, double dt, double timehrs, bool cartesian) {
  const GridGeometry& g = x.g;
  const FlowState& f = x.f;
  const double grav = x.hydro.grav;
  const double gravinv = x.hydro.gravinv;
  const int ncells = g.ncells;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (f.iwet(i) == 0) continue;
      const double eta = f.eta(i), u = f.u(i), v = f.v(i), uv = f.uv(i);
      if (eta > a.wse_max(i)) {
        a.wse_max(i) = eta;
        a.wse_max_time(i) = timehrs;
      }
      if (eta < a.wse_min(i)) {
        a.wse_min(i) = eta;
        a.wse_min_time(i) = timehrs;
      }
      if (uv > a.cur_max_mag(i)) {
        a.cur_max_mag(i) = uv;
        a.cur_max_x(i) = u;
        a.cur_max_y(i) = v;
        a.cur_max_time(i) = timehrs;
      }
      a.wse_sum(i) += eta;
      a.cur_sum_x(i) += u;
      a.cur_sum_y(i) += v;
      a.curv_sum(i) += curvature(u, v, u * u + v * v, f.dux(i), f.duy(i), f.dvx(i), f.dvy(i));
      a.wet_count(i) += 1.0;
      a.rsu_sum(i) += f.rsu(i);
      a.rsv_sum(i) += f.rsv(i);
      a.rsp_sum(i) += f.rsp(i);
      keep_max(a.rsu_max(i), f.rsu(i));
      keep_max(a.rsv_max(i), f.rsv(i));
      keep_max(a.rsp_max(i), f.rsp(i));
      keep_max(a.wse_grad_max(i), gravinv * std::hypot(f.dpx(i), f.dpy(i)));
      keep_max(a.cur_grad_max(i),
               std::max(std::hypot(f.dux(i), f.duy(i)), std::hypot(f.dvx(i), f.dvy(i))));
      const double c = std::sqrt(grav * std::max(f.h(i), 0.0));
      if (c > 0.0) {
        keep_max(a.fr_max_x(i), u / c);
        keep_max(a.fr_max_y(i), v / c);
      }
      double gx = 0.0, gy = 0.0;
      der_grad_cell(x.der_coef_b, i, f.dux, f.duy, gx, gy);
      keep_max(a.dudx_max(i), gx);
      keep_max(a.dudy_max(i), gy);
      der_grad_cell(x.der_coef_b, i, f.dvx, f.dvy, gx, gy);
      keep_max(a.dvdx_max(i), gx);
      keep_max(a.dvdy_max(i), gy);
    }
  });
  if (!cartesian) return;
  // Courant and grid-quality numbers in every cell, wet or dry; a term whose divisor is not
  // positive (no depth, no step) keeps the earlier maximum.
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const double c = std::sqrt(grav * std::max(f.h(i), 0.0));
      const double au = std::abs(f.u(i)), av = std::abs(f.v(i));
      const double dx = g.dx(i), dy = g.dy(i);
      if (dx > 0.0) keep_max(a.cr_max_x(i), (au + c) * dt / dx);
      if (dy > 0.0) keep_max(a.cr_max_y(i), (av + c) * dt / dy);
      if (dt <= 0.0) continue;
      if (au + c > 0.0) keep_max(a.gq_cr_x(i), (dx / dt) / (au + c));
      if (av + c > 0.0) keep_max(a.gq_cr_y(i), (dy / dt) / (av + c));
      if (c > 0.0) {
        keep_max(a.gq_fr_x(i), au * (dx / dt) / c);
        keep_max(a.gq_fr_y(i), av * (dy / dt) / c);
      }
    }
  });
}

void stat_accum_sal(StatSal& a, const Array1<double>& sal, const Array1<double>& rssal,
                    int ncells) {
  // The salinity moves in dry cells too (it is held there), so every active cell counts.
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const double v = sal(i);
      keep_max(a.sal_max(i), v);
      if (v < a.sal_min(i)) a.sal_min(i) = v;
      a.sal_sum(i) += v;
      a.res_sum(i) += rssal.size() >= i ? rssal(i) : 0.0;
    }
  });
}

void stat_accum_sed(StatSed& a, const Array1<double>& qtx, const Array1<double>& qty,
                    const Array1<double>& conc_res, const Array1<int>& iwet, int ncells) {
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (iwet(i) == 0) continue;
      const double qx = qtx(i), qy = qty(i);
      if (std::abs(qx) > std::abs(a.max_x(i))) a.max_x(i) = qx;
      if (std::abs(qy) > std::abs(a.max_y(i))) a.max_y(i) = qy;
      keep_max(a.max_mag(i), 0.0);
      a.net_x(i) += qx;
      a.net_y(i) += qy;
      a.gross(i) += std::hypot(qx, qy);
      a.res_sum(i) += conc_res(i);
    }
  });
}

void stat_accum_wave(StatWave& a, const WaveFields& w, const FlowState& f, int ncells) {
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (f.iwet(i) == 0) continue;
      const double h = f.h(i), H = w.Whgt(i);
      keep_max(a.hgt_max(i), H);
      keep_max(a.brk_max(i), w.wdiss(i));
      // A wet cell has depth; the guard keeps a cell at the drying depth from dividing by zero.
      if (h > 0.0) keep_max(a.ursell_max(i), H * w.Wlen(i) * w.Wlen(i) / (h * h * h));
      a.hgt_sum_x(i) += H * w.wunitx(i);
      a.hgt_sum_y(i) += H * w.wunity(i);
      a.per_sum(i) += w.Wper(i);
    }
  });
}

void stat_eval(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d) {
  if (s.flow.on) stat_udate_flow(s, x, c, d);
  if (s.sed.on && x.qtx != nullptr) stat_udate_sed(s, x, c, d);
  if (s.sal.on && x.sal != nullptr) stat_udate_sal(s, x, c, d);
  if (s.wave.on && x.waves != nullptr && x.waves->on) stat_update_wave(s, x, c, d);
}

}  // namespace kav
