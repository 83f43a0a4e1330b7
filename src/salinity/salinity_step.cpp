// The salinity transport step: the equation assembled once per step, then iterated with the
// deferred corrections of the higher-order convection schemes.
#include <cmath>

#include "core/fortran_format.h"
#include "flow/convection.h"
#include "flow/schemes/deferred_correction.h"
#include "numerics/loop_threads.h"
#include "salinity/salinity.h"

namespace kav {

// Builds, cell by cell, the time part of the salinity equation: the explicit part goes into
// sal_aux, which sal_iterate copies into su on every pass, and the implicit part into sp. Each
// face coefficient acoef comes from weight(D, flux). Cells are independent, so the static OpenMP
// split writes disjoint entries.
void sal_coefficients(const GridGeometry& g, const FlowState& f, double sal_schmidt,
                      const TimeScheme& ts, const WaterDepth& water, ConvFn weight,
                      Array2<double>& acoef, Array1<double>& sp, SalState& st) {
  const double rdt = 1.0 / ts.dt;
  const double rsc = 1.0 / sal_schmidt;
  // A time_levels of 1 selects the two-level branch. Every other value uses the three-level
  // weights ts.b and ts.c, and only then is shoreline_moves asked.
  const bool two_levels = ts.time_levels == 1;
  const bool moving = !two_levels && shoreline_moves(f, g);
  // older_taken counts only when it covers every cell. A shorter array, for example an empty one
  // when pass_on_older has not run, makes handed zero.
  const bool taken = st.older_taken.size() >= g.ncells;
  const int ncells = g.ncells;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      // The water the cell held at the old levels (where it wets, what it kept while dry): with
      // the continuity of the flow step this keeps the salt of a closed basin where cells dry
      // and wet.
      const TransportWater w = transport_water(f, g, water, ts.time_levels, moving, i);
      if (two_levels) {
        const double a = g.areap(i) * w.old * rdt;
        st.sal_aux(i) = a * st.sal1(i);
        sp(i) = -a;
      } else {
        const double c1 = ts.b * w.old * g.areap(i) * rdt;
        const double c2 = ts.c * w.older * g.areap(i) * rdt;
        const double counted = ts.c * w.counted * g.areap(i) * rdt;
        const double handed = taken ? ts.c * st.older_taken(i) * g.areap(i) * rdt : 0.0;
        st.sal_aux(i) = c1 * st.sal1(i) - c2 * st.sal2(i) - handed;
        // sp is ts.c*w.counted*area/dt minus c1. The older level reaches only sal_aux, through c2
        // and handed.
        sp(i) = counted - c1;
      }
      for (int k = 1; k <= g.ncface(i); ++k) {
        // D is facevel divided by sal_schmidt, times hk and dsxy. weight, chosen by the advection
        // scheme in sal_assemble, combines it with the face flux.
        const double D = f.facevel(k, i) * rsc * f.hk(k, i) * g.dsxy(k, i);
        acoef(k, i) = weight(D, f.flux(k, i));
      }
    }
  });
}

// Order matters here. pass_on_older fills older_taken before sal_coefficients tests and reads it,
// and bound_sal comes last so that it works on the finished acoef and sp.
void sal_assemble(const SalSettings& s, SalState& st, const SalStepInputs& in) {
  bound_sal_update(st.sal_str, in.timehrs);
  if (in.ts.time_levels == 2)
    pass_on_older(
        in.f, in.g, in.water, [&](int i) { return st.sal1(i); }, [&](int i) { return st.sal2(i); },
        st.older_taken);
  sal_coefficients(in.g, in.f, s.sal_schmidt, in.ts, in.water, conv_transport(in.advection_scheme),
                   in.f.acoef, in.f.sp, st);
  bound_sal(in.g, in.f.iwet, in.f.flux, in.f.acoef, in.f.sp, st);
}

std::string sal_iter_line(int iter, double residual) {
  return "    " + fort_i(iter, 10) + " " + fort_e(residual, 13, 4) + " ";
}

// Each pass rebuilds su from sal_aux, adds the deferred correction for the current sal and solves
// for sal. It stops at a not-a-number outcome, or once the residual is below sal_tol from the
// sixth pass on, or at sal_maxit. Returns 0, or a positive cell index after a not-a-number
// outcome.
int sal_iterate(const SalSettings& s, SalState& st, const SalStepInputs& in, Diag& d) {
  const GridGeometry& g = in.g;
  FlowState& f = in.f;
  const SolverMesh mesh{g.grid_type, g.ncells, g.ncellsD, g.nmaxfaces, &g.ncface, &g.cell2cell};
  const DefcorEquation e{g, in.c2f, f.flux, f.acoef, f.iwet};
  const bool cartesian = defcor_cartesian(g);
  diag_print(d, {" Salinity: iter     Sal_res"});
  // With sal_maxit of zero no pass runs, and sal_residual is left at 100.
  st.sal_residual = 100.0;
  // The salinity solve must not change what the flow step decided for the next step.
  const int flow_status = in.solvers.solver_status;
  int iter = 0, bad_cell = 0;
  bool shown = false;
  while (iter < s.sal_maxit) {
    ++iter;
    // Every pass starts su from the same explicit part before defcor_transport changes it for the
    // current sal.
    for (int i = 1; i <= g.ncells; ++i) f.su(i) = st.sal_aux(i);
    // Gradients are evaluated only on non-Cartesian grids. On Cartesian grids dsalx and dsaly are
    // passed as they stand.
    if (!cartesian) der_grad_eval(g, in.der_coef_b, in.der_limiter, st.sal, st.dsalx, st.dsaly);
    defcor_transport(e, in.advection_scheme, in.skewness_correction, st.sal, st.dsalx, st.dsaly,
                     f.su);
    solve(in.solvers, mesh, f.iwet, f.acoef, f.su, f.sp, st.rssal, st.sal, eq_salinity, d);
    st.sal_residual = in.solvers.residual[eq_salinity - 1];
    const SolverOutcome& o = in.solvers.outcome[eq_salinity - 1];
    // Progress goes to the screen on pass 1 and on every tenth pass. A run ending at pass 7 shows
    // passes 1 and 7, the latter through the check after the loop.
    shown = iter == 1 || iter % 10 == 0;
    if (shown) diag_screen(d, sal_iter_line(iter, st.sal_residual));
    if (o.stop == SolverStop::not_a_number) {
      // A solver outcome that names no cell still yields 1, so the caller always sees a nonzero
      // return.
      bad_cell = o.bad_cell > 0 ? o.bad_cell : 1;
      break;
    }
    if (st.sal_residual < s.sal_tol && iter > 5) break;
  }
  // Restores the status saved before the loop, dropping whatever the salinity solves set.
  in.solvers.solver_status = flow_status;
  st.iterations = iter;
  if (iter > 0) {
    const std::string last = sal_iter_line(iter, st.sal_residual);
    if (!shown) diag_screen(d, last);
    diag_file_only(d, last);
  }
  // On failure the statistics and their print are skipped, so st.stats keeps what it held.
  if (bad_cell > 0) return bad_cell;
  st.stats = sal_stats(g, f.iwet, st.sal);
  diag_print(d, {sal_stats_line(g, st.stats)});
  return 0;
}

// Only cells with iwet equal to 1 count. With none, avg is 0, and max, min and their cells keep
// the defaults of SalStepStats.
SalStepStats sal_stats(const GridGeometry& g, const Array1<int>& iwet, const Array1<double>& sal) {
  SalStepStats r;
  double sum = 0.0;
  int n = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (iwet(i) != 1) continue;
    sum += sal(i);
    ++n;
    if (sal(i) > r.max) {
      r.max = sal(i);
      r.max_cell = i;
    }
    if (sal(i) < r.min) {
      r.min = sal(i);
      r.min_cell = i;
    }
  }
  r.avg = sum / (n > 0 ? n : 1);
  return r;
}

std::string sal_stats_line(const GridGeometry& g, const SalStepStats& s) {
  auto id = [&](int i) { return grid_cell_id(g, i); };
  return "   salavg=" + fort_f(s.avg, 6, 3) + ", salmax(" + fort_i(id(s.max_cell), 6) +
         ")=" + fort_f(s.max, 6, 3) + ", salmin(" + fort_i(id(s.min_cell), 6) +
         ")=" + fort_f(s.min, 6, 3);
}

// The omp for ending the first loop has an implicit barrier, so sal2 takes the old sal1 before the
// second loop overwrites sal1 with sal.
void sal_update(SalState& st, bool three_levels) {
  const int n = st.sal.size();
  team_region(omp_get_max_threads(), [&] {
    if (three_levels) {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) st.sal2(i) = st.sal1(i);
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) st.sal1(i) = st.sal(i);
  });
}

// Sums area times depth times salinity over every cell up to ncells, dry ones included. For
// example, two cells of area 10, depth 2 and salinity 30 give 1200.
double sal_mass(const GridGeometry& g, const FlowState& f, const Array1<double>& sal) {
  double m = 0.0;
  for (int i = 1; i <= g.ncells; ++i) m += g.areap(i) * f.h(i) * sal(i);
  return m;
}

}  // namespace kav
