// Salinity in the flow model: its boundaries taken from the flow's open boundaries, its set-up,
// and its step after the flow step, with the debug-mode check of the assembled equation and the
// stop when the solution is not a number.
#include "core/fortran_format.h"
#include "model/flow_model.h"
#include "model/solver_dump.h"

namespace kav {

namespace {

SalStepInputs step_inputs(FlowModel& m) {
  return {m.grid,
          m.flow,
          m.solvers,
          m.c2f,
          m.der_coef_b,
          m.der.limiter,
          m.hydro.advection_scheme,
          m.hydro.skewness_correction,
          flow_time_scheme(m.clock, m.hydro),
          m.clock.timehrs,
          {m.hydro.gravinv, m.hydro.hmin}};
}

}  // namespace

std::vector<SalBoundSource> sal_bound_sources(const Boundaries& b) {
  std::vector<SalBoundSource> out;
  for (const NamedString& named : bound_strings(b)) {
    const BoundHead& h = *named.head;
    SalBoundSource s;
    s.file = h.bidfile;
    s.path = h.bidpath;
    s.name = bound_string_name(named);
    const int n = std::min({h.nbcells, h.cells.size(), h.faces.size()});
    s.cells.resize(n);
    s.faces.resize(n);
    for (int j = 1; j <= n; ++j) {
      s.cells(j) = h.cells(j);
      s.faces(j) = h.faces(j);
    }
    out.push_back(std::move(s));
  }
  return out;
}

void sal_init(FlowModel& m, Diag& d) {
  bound_sal_init(m.sal, m.sal_state, sal_bound_sources(m.bound), m.clock.timehrs,
                 m.clock.end_time_sec / 3600.0, d);
  SalInitInputs in{m.grid, m.flow, m.solvers, &m.bound};
  in.grid_origin_x = m.grid_settings.grid_origin_x;
  in.grid_origin_y = m.grid_settings.grid_origin_y;
  in.grid_angle = m.grid_settings.grid_angle;
  in.timehrs = m.clock.timehrs;
  sal_init(m.sal, m.sal_state, in, d);
}

int transport_nan_check(const FlowModel& m, Diag& d, int ieq) {
  const int status = equation_nan_scan(m, d, ieq);
  if (status == status_diverged) flow_debug_output(m, d);
  return status;
}

void sal_imp(FlowModel& m, Diag& d) {
  const SalStepInputs in = step_inputs(m);
  sal_assemble(m.sal, m.sal_state, in);
  // Salt passes the structures with their discharges.
  if (m.structs.on()) {
    struct_bound_sal(m.structs, m.grid, m.sal_state.sal, m.sal_state.sal_aux, m.flow.sp,
                     m.flow.acoef);
  }
  if (d.debug_mode) {
    // The explicit part of the equation is what the iterations hand the solver.
    for (int i = 1; i <= m.grid.ncells; ++i) m.flow.su(i) = m.sal_state.sal_aux(i);
    transport_nan_check(m, d, eq_salinity);
  }
  const int bad = sal_iterate(m.sal, m.sal_state, in, d);
  if (bad == 0) return;
  // A salinity that is not a number would spread into every result: stop where it arose, with
  // the state kept for the user as a diverging flow step keeps it.
  diag_solver_failure(m, d, bad, eq_salinity);
  flow_debug_output(m, d);
  diag_error(d, {"Salinity transport diverged: the solution is not a number",
                 "  Cell " + std::to_string(grid_cell_id(m.grid, bad)) +
                     " at " + trim(fort_f(m.clock.timehrs, 15, 4)) + " hours",
                 "  Please check model setup and restart run"});
}

}  // namespace kav
