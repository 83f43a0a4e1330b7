// The solver dispatcher: under-relaxation, residuals, the choice of solver, the NaN check and
// the report of each solve.
#include <fmt/format.h>
#include <omp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <type_traits>

#include "solvers/solvers_internal.h"

namespace kav {

namespace {
constexpr int ap_slot = 15;    // scratch slot of the diagonal; the solvers use lower slots
constexpr int kept_slot = 12;  // 12 to 14: the arrays of solve_pair's second equation as they were
constexpr int n_slots = 16;
}  // namespace

double* scratch(Solvers& s, int slot, int n) {
  if (s.work.size() < n_slots) s.work.resize(n_slots);
  auto& v = s.work[static_cast<size_t>(slot)];
  if (v.size() < static_cast<size_t>(n)) v.resize(static_cast<size_t>(n));
  return v.data();
}

CellSystem cell_system(const SolverMesh& m, bool four_faces, const Array2<double>& acoef,
                       const double* ap, const double* su, RowPipeline* pipe) {
  CellSystem e;
  e.ncells = m.ncells;
  e.ncellsD = m.ncellsD;
  e.nmf = m.nmaxfaces;
  e.four = four_faces;
  e.ncface = m.ncface->data();
  e.nb = m.cell2cell->data();
  e.a = acoef.data();
  e.ap = ap;
  e.su = su;
  e.pipe = pipe;
  return e;
}

std::string_view equation_name(int ieq) {
  static constexpr std::string_view names[] = {"pressure", "U-momentum", "V-momentum",
                                               "sediment transport", "salinity transport"};
  return ieq >= 1 && ieq <= n_equations ? names[ieq - 1] : "unknown";
}

std::string_view solver_stop_name(SolverStop s) {
  switch (s) {
    case SolverStop::not_run:
      return "not run";
    case SolverStop::converged:
      return "converged";
    case SolverStop::max_iterations:
      return "iterations spent";
    case SolverStop::stalled:
      return "stalled";
    case SolverStop::diverged:
      return "diverged";
    case SolverStop::breakdown:
      return "broke down";
    case SolverStop::sweeps:
      return "sweeps done";
    case SolverStop::not_a_number:
      return "NaN in the solution";
  }
  return "";
}

namespace {

// Runs the routine that the solver code gives equation ieq; res is the equation's residual
// before the solve. A code that names no solver stops the run: solving nothing would leave the
// equation as it was and look like a converged step.
SolverOutcome dispatch(Solvers& s, const CellSystem& e, int ieq, double res, double* phi, Diag& d) {
  SolverSettings& st = s.settings;
  const int maxit = st.iter[static_cast<size_t>(ieq - 1)];
  const double omega = st.sor_constant;
  auto run = [](std::string_view name, SolverOutcome o) {
    o.routine = name;
    return o;
  };
  switch (st.solver_type) {
    case solver_gauss_seidel:
      return run("gauss_seidel", gauss_seidel(e, maxit, phi));
    case solver_gauss_seidel_sor:
      if (ieq == eq_pressure && res < 1e-3)
        return run("solv_ssor", solv_ssor(e, maxit, omega, phi));
      return run("solv_sgs", solv_sgs(e, maxit, phi));
    case solver_bicgstab:
      return run("pbicgstab", pbicgstab(s, e, maxit, phi));
    case solver_gmres:
      return run("pgmres", pgmres(s, e, maxit, phi));
    case solver_hybrid: {
      // BiCGSTAB while the pressure residual is large; otherwise point sweeps with counts
      // scaled from the base counts (sediment from the U count, salinity from the V count).
      if (ieq == eq_pressure && res > 1e-4) return run("pbicgstab", pbicgstab(s, e, maxit, phi));
      auto& it = st.iter;
      const auto& base = st.iter_in;
      it[0] = 4 * base[0];
      it[1] = 4 * base[1];
      it[2] = 4 * base[2];
      it[3] = 3 * base[1];
      it[4] = 3 * base[2];
      SolverOutcome o;
      if (ieq == eq_pressure && res < 1e-3)
        o = run("gauss_seidel_sor", gauss_seidel_sor(e, it[0], omega, phi));
      else
        o = run("gauss_seidel", gauss_seidel(e, it[static_cast<size_t>(ieq - 1)], phi));
      it[0] = base[0];
      it[1] = base[1];
      it[2] = base[2];
      return o;
    }
    case solver_sip:
      return run("sip5", sip5(s, e, maxit, phi));
    case solver_iccg:
      if (ieq == eq_pressure) return run("iccg5", iccg5(s, e, maxit, phi));
      return run("sip5", sip5(s, e, maxit, phi));
    case solver_iccgstab:
      if (ieq == eq_pressure) return run("iccg5", iccg5(s, e, maxit, phi));
      return run("iccgstab5", iccgstab5(s, e, maxit, phi));
  }
  diag_error(d, {fmt::format("Unknown linear solver code {} for the {} equation", st.solver_type,
                             equation_name(ieq)),
                 "  Valid codes are 1 to 8; please check the solver cards"});
}

void report(Solvers& s, const SolverOutcome& o, int ieq, Diag& d) {
  std::string_view headline;
  switch (o.stop) {
    case SolverStop::diverged:
      headline = "Linear solver diverged: ";
      break;
    case SolverStop::breakdown:
      headline = "Linear solver broke down: ";
      break;
    case SolverStop::stalled: {
      bool& named = s.stall_named[static_cast<size_t>(ieq - 1)];
      if (named) return;
      named = true;
      headline = "Linear solver made no progress: ";
      break;
    }
    default:
      if (!d.debug_mode || o.routine.empty()) return;  // a normal solve is logged in debug mode
      break;
  }
  const std::string what = fmt::format("{} equation, solver {}", equation_name(ieq), o.routine);
  // The point solvers sweep a fixed number of times and keep no residuals: only the count.
  const std::string numbers =
      o.stop == SolverStop::sweeps
          ? fmt::format("  {} iterations", o.iterations)
          : fmt::format("  {} iterations, residual {:.4e} at the start, {:.4e} at the end",
                        o.iterations, o.res_initial, o.res_final);
  if (headline.empty())
    diag_print(d, {fmt::format(" {}: {}, {}", what, solver_stop_name(o.stop), numbers)});
  else
    diag_warning(d, {std::string(headline) + what, numbers});
}

}  // namespace

namespace {

void solve_checks(const SolverMesh& m, const Array1<int>& iwet, const Array2<double>& acoef,
                  const EquationArrays& q) {
  KAV_CHECK(q.ieq >= 1 && q.ieq <= n_equations);
  KAV_CHECK(q.su != nullptr && q.sp != nullptr && q.rs != nullptr && q.phi != nullptr);
  KAV_CHECK(acoef.dim1() == m.nmaxfaces && acoef.dim2() >= m.ncellsD);
  KAV_CHECK(q.su->size() >= m.ncellsD && q.sp->size() >= m.ncellsD && q.rs->size() >= m.ncellsD &&
            q.phi->size() >= m.ncellsD && iwet.size() >= m.ncells);
}

// The solve of one equation without its messages (solve_messages writes them): sets the
// residual of the equation, the outcome and the status, and returns the outcome.
SolverOutcome solve_quiet(Solvers& s, const SolverMesh& m, const Array1<int>& iwet,
                          const Array2<double>& acoef, const EquationArrays& q, Diag& d) {
  const int ieq = q.ieq;
  const int n = m.ncells;
  // Diagonal, under-relaxation, the residual of each cell divided by its diagonal and the sum of
  // the squares of the residuals, in one pass; dry cells have no residual (and may have no
  // diagonal).
  const double r = s.settings.relax[static_cast<size_t>(ieq - 1)];
  const double rinv = 1.0 / r;
  double* ap = scratch(s, ap_slot, n);
  const int nmf = m.nmaxfaces;
  const int* ncface = m.ncface->data();
  const int* nb = m.cell2cell->data();
  const double* a = acoef.data();
  double* sup = q.su->data();
  double* rsp = q.rs->data();
  double* phip = q.phi->data();
  const double* spp = q.sp->data();
  const int* wet = iwet.data();
  // The solvers that factorise the compressed-row copy of the equation find it filled by this
  // pass, which has each row's coefficients at hand (the values coef2csr would write).
  const int code = s.settings.solver_type;
  const bool fill = (code == solver_gmres || code == solver_bicgstab) && s.csr.n == n &&
                    s.csr.nmf == nmf && !s.csr.rowptr.empty();
  // A grid of four-faced cells has its face loop unrolled (the same sums in the same order).
  auto pass = [&](auto fill_csr, auto four) {
    return adak_fill(n, rsp, [&](int c) {
      const size_t o = static_cast<size_t>(c) * static_cast<size_t>(nmf);
      const int nf = decltype(four)::value ? 4 : ncface[c];
      double sa = 0.0, snb = 0.0;
      for (int k = 0; k < nf; ++k) {
        sa += a[o + k];
        snb += a[o + k] * phip[nb[o + k] - 1];
      }
      const double api = (sa - spp[c]) * rinv;
      ap[c] = api;
      if constexpr (decltype(fill_csr)::value)
        csr_fill_row<decltype(four)::value>(s.csr, c + 1, api, a + o);
      sup[c] += (1.0 - r) * api * phip[c];
      rsp[c] = wet[c] != 0 ? wet[c] * (sup[c] - api * phip[c] + snb) / api : 0.0;
    });
  };
  const bool four = s.four_faces;
  const double ss = fill ? (four ? pass(std::true_type{}, std::true_type{})
                                 : pass(std::true_type{}, std::false_type{}))
                         : (four ? pass(std::false_type{}, std::true_type{})
                                 : pass(std::false_type{}, std::false_type{}));
  s.csr_filled = fill;
  const double res = n > 0 ? std::sqrt(ss / n) : 0.0;
  s.residual[static_cast<size_t>(ieq - 1)] = res;

  // The sweeps' share of the threads follows the thread count of this step.
  const int sweep_team = trial_team(s.grid_pipeline.trial, omp_get_max_threads());
  if (omp_get_max_threads() > 1 && s.grid_pipeline.fwd.threads != sweep_team)
    grid_pipeline_build(s.grid_pipeline, m);
  const CellSystem e = cell_system(m, s.four_faces, acoef, ap, sup, &s.grid_pipeline);
  SolverOutcome o = dispatch(s, e, ieq, res, phip, d);
  s.csr_filled = false;
  // An equation that holds before the solve, within its tolerance (a sediment class that nothing
  // moves, all but zero), is converged, whatever the solver's guards made of its residual;
  // otherwise a budget spent without any reduction is a stall.
  if (res < s.settings.converged_res[static_cast<size_t>(ieq - 1)] &&
      (o.stop == SolverStop::max_iterations || o.stop == SolverStop::breakdown))
    o.stop = SolverStop::converged;
  else if (o.stop == SolverStop::max_iterations && o.iterations > 0 &&
           !(o.res_final < o.res_initial))
    o.stop = SolverStop::stalled;
  s.solver_status = status_continue;

  // A NaN (or infinite) value anywhere in the solution: the first such cell is reported.
  int bad = INT_MAX;
  team_region(solver_threads(n), [&, &first_bad = bad] {
    int bad = INT_MAX;
#pragma omp for schedule(static) nowait
    for (int i = 1; i <= n; ++i)
      if (!std::isfinite(phip[i - 1]) && i < bad) bad = i;
#pragma omp critical(kav_solve_nan_scan)
    first_bad = std::min(first_bad, bad);
  });
  if (bad != INT_MAX) {
    o.stop = SolverStop::not_a_number;
    o.bad_cell = bad;
    s.solver_status = status_diverged;
  }
  s.outcome[static_cast<size_t>(ieq - 1)] = o;
  return o;
}

void solve_messages(Solvers& s, const SolverOutcome& o, int ieq, Diag& d) {
  if (o.stop != SolverStop::not_a_number) {
    report(s, o, ieq, d);
    return;
  }
  diag_warning(d, {fmt::format("NaN or infinity in the solution of the {} equation at cell {}",
                               equation_name(ieq), o.bad_cell),
                   fmt::format("  Solver {}: {} iterations; the iteration is diverged",
                               o.routine.empty() ? "none" : o.routine, o.iterations)});
  if (d.debug_mode) diag_screen(d, " isnan(phi(i))");
}

void solve_ready(Solvers& s, const SolverMesh& m, Diag& d) {
  if (!s.ready) solver_init(s, m, d);
  if (s.settled_type != s.settings.solver_type) solver_settle(s, m, d);
}

// The second workspace of solve_pair: the settings of s, and its matrix structure.
Solvers& twin_of(Solvers& s) {
  if (!s.twin) s.twin = std::make_unique<Solvers>();
  Solvers& t = *s.twin;
  t.settings = s.settings;
  // The structure is made once for the grid (solver_settle), so its sizes tell a new one.
  if (t.csr.n != s.csr.n || t.csr.nmf != s.csr.nmf || t.csr.col.size() != s.csr.col.size()) {
    t.csr = s.csr;
    t.ilu = IluFactors{};  // its storage grows to what the second equation's factors need
  }
  t.ready = s.ready;
  t.settled_type = s.settled_type;
  t.five_point = s.five_point;
  t.four_faces = s.four_faces;
  return t;
}

// What the twin's solve of equation ieq leaves in s, as if s had solved it.
void take_from_twin(Solvers& s, const Solvers& t, int ieq) {
  const size_t k = static_cast<size_t>(ieq - 1);
  s.residual[k] = t.residual[k];
  s.outcome[k] = t.outcome[k];
  s.solver_status = t.solver_status;
}

// Whether a trial has begun (its stage runs on several threads) and not yet given its verdict.
bool trial_settling(const TeamTrial& t) {
  return t.verdict == TeamTrial::Verdict::open && t.calls > 0;
}

// The pair one after the other, each solve on the whole team, both on the twin's storage: its
// pipelines and their trials then serve the two momentum-like equations alone, not s's own
// (the pressure equation's, of another size of work per row).
void solve_pair_on_team(Solvers& s, Solvers& t, const SolverMesh& m, const Array1<int>& iwet,
                        const Array2<double>& acoef, const EquationArrays& first,
                        const EquationArrays& second, Diag& d) {
  const int code = s.settings.solver_type;
  for (const EquationArrays* q : {&first, &second}) {
    const SolverOutcome o = solve_quiet(t, m, iwet, acoef, *q, d);
    take_from_twin(s, t, q->ieq);
    if (code == solver_gmres) s.gmres_history.swap(t.gmres_history);  // the last GMRES call's
    solve_messages(s, o, q->ieq, d);
    if (s.solver_status == status_diverged) return;
  }
}

// The pair side by side, each solve on one thread of its own, the first on s's storage and the
// second on the twin's. The second equation's arrays are kept as they were, to be put back when
// the first solve fails: then the second is as if not solved, as when the two come one after the
// other.
void solve_pair_side_by_side(Solvers& s, Solvers& t, const SolverMesh& m, const Array1<int>& iwet,
                             const Array2<double>& acoef, const EquationArrays& first,
                             const EquationArrays& second, Diag& d) {
  const int code = s.settings.solver_type;
  const int n = m.ncells;
  Array1<double>* const arrays[] = {second.phi, second.su, second.rs};
  double* kept[3];
  for (int a = 0; a < 3; ++a) kept[a] = scratch(t, kept_slot + a, n);
  SolverOutcome o[2];
  std::exception_ptr err[2];
#pragma omp parallel num_threads(2)
  {
    omp_set_num_threads(1);
    for (int k = omp_get_thread_num(); k < 2; k += omp_get_num_threads()) {
      try {
        if (k == 0) {
          o[0] = solve_quiet(s, m, iwet, acoef, first, d);
        } else {
          for (int a = 0; a < 3; ++a) std::copy_n(arrays[a]->data(), n, kept[a]);
          o[1] = solve_quiet(t, m, iwet, acoef, second, d);
        }
      } catch (...) {
        err[k] = std::current_exception();
      }
    }
  }
  for (const auto& e : err)
    if (e) std::rethrow_exception(e);
  solve_messages(s, o[0], first.ieq, d);
  if (s.solver_status == status_diverged) {
    for (int a = 0; a < 3; ++a) std::copy_n(kept[a], n, arrays[a]->data());
    return;
  }
  take_from_twin(s, t, second.ieq);
  if (code == solver_gmres) s.gmres_history.swap(t.gmres_history);  // the last GMRES call's
  solve_messages(s, o[1], second.ieq, d);
}

}  // namespace

void solve_new_step(Solvers& s) { s.stall_named.fill(false); }

void solve(Solvers& s, const SolverMesh& m, const Array1<int>& iwet, const Array2<double>& acoef,
           Array1<double>& su, const Array1<double>& sp, Array1<double>& rs, Array1<double>& phi,
           int ieq, Diag& d) {
  const EquationArrays q{&su, &sp, &rs, &phi, ieq};
  solve_checks(m, iwet, acoef, q);
  solve_ready(s, m, d);
  solve_messages(s, solve_quiet(s, m, iwet, acoef, q, d), ieq, d);
}

void solve_pair(Solvers& s, const SolverMesh& m, const Array1<int>& iwet,
                const Array2<double>& acoef, const EquationArrays& first,
                const EquationArrays& second, Diag& d) {
  solve_checks(m, iwet, acoef, first);
  solve_checks(m, iwet, acoef, second);
  KAV_CHECK(first.ieq != second.ieq && first.phi != second.phi && first.su != second.su &&
            first.rs != second.rs);
  solve_ready(s, m, d);
  const int code = s.settings.solver_type;
  const int threads = omp_get_max_threads();
  if (threads < 2 || omp_in_parallel() || d.debug_mode ||
      (code != solver_gmres && code != solver_bicgstab)) {
    solve_messages(s, solve_quiet(s, m, iwet, acoef, first, d), first.ieq, d);
    if (s.solver_status == status_diverged) return;
    solve_messages(s, solve_quiet(s, m, iwet, acoef, second, d), second.ieq, d);
    return;
  }
  Solvers& t = twin_of(s);
  // While the trials of the twin's own pipelines are under way the pair runs on the team
  // untimed: they settle first, so that the pair's trial weighs the team as it will run.
  const bool settling =
      trial_settling(t.ilu.pipeline.factor_trial) || trial_settling(t.ilu.pipeline.trial);
  if (settling || trial_begin(s.pair_trial, threads) > 1) {
    solve_pair_on_team(s, t, m, iwet, acoef, first, second, d);
  } else {
    solve_pair_side_by_side(s, t, m, iwet, acoef, first, second, d);
  }
  if (!settling) trial_end(s.pair_trial, m.ncells);
}

}  // namespace kav
