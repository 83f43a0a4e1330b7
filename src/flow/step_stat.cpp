// The extremes of the flow over the wet cells, checked and printed during the flow step.
#include <algorithm>
#include <cmath>

#include "core/fortran_format.h"
#include "flow/hydro.h"
#include "numerics/loop_threads.h"

namespace kav {

namespace {

// One extreme: the value of largest magnitude and its cell. A larger magnitude replaces it, and
// an equal one from a lower cell too, so that merging per-thread extremes in any order gives what
// one ascending pass over the cells gives.
struct Extreme {
  double value = 0.0;
  int cell = 1;
  void offer(double v, int c) {
    const double a = std::fabs(v);
    const double b = std::fabs(value);
    if (a > b || (a == b && c < cell)) {
      value = v;
      cell = c;
    }
  }
};

struct Extremes {
  Extreme wse, u, v, cr;
  void merge(const Extremes& o) {
    wse.offer(o.wse.value, o.wse.cell);
    u.offer(o.u.value, o.u.cell);
    v.offer(o.v.value, o.v.cell);
    cr.offer(o.cr.value, o.cr.cell);
  }
};

}  // namespace

StepStats flow_step_stat(const FlowState& f, const HydroSettings& s, double dt,
                         const GridGeometry& g, Diag& d, bool print) {
  Extremes all;
  const bool by_widths = g.ncells_simple >= 1;
  team_region(loop_threads(g.ncells), [&] {
    Extremes mine;
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      if (f.iwet(i) != 1) continue;
      mine.wse.offer(f.p(i), i);
      mine.u.offer(f.u(i), i);
      mine.v.offer(f.v(i), i);
      const double c = std::sqrt(f.h(i) * s.grav);
      const double au = std::fabs(f.u(i)) + c;
      const double av = std::fabs(f.v(i)) + c;
      const double cr = by_widths ? dt * std::max(au / g.dx(i), av / g.dy(i))
                                  : dt * std::max(au, av) / std::sqrt(g.areap(i));
      mine.cr.offer(cr, i);
    }
#pragma omp critical(kav_flow_step_stat)
    all.merge(mine);
  });

  auto id = [&](int cell) { return grid_cell_id(g, cell); };
  StepStats r;
  r.max_wse = all.wse.value;
  r.max_wse_cell = id(all.wse.cell);
  r.max_u = all.u.value;
  r.max_u_cell = id(all.u.cell);
  r.max_v = all.v.value;
  r.max_v_cell = id(all.v.cell);
  r.max_cr = all.cr.value;
  r.max_cr_cell = id(all.cr.cell);
  if (print) {
    diag_print(d,
               {"  WSE(" + fort_i(r.max_wse_cell, 6) + ")=" + fort_f(r.max_wse * s.gravinv, 9, 4) +
                ", U(" + fort_i(r.max_u_cell, 6) + ")=" + fort_f(r.max_u, 7, 3) + ", V(" +
                fort_i(r.max_v_cell, 6) + ")=" + fort_f(r.max_v, 7, 3)});
  }
  return r;
}

}  // namespace kav
