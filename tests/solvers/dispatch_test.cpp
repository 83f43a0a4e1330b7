// The dispatcher and the settings: solver names, counts, the grid check, under-relaxation and
// residuals, the choice of routine, and the reports of failed solves.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "core/fatal_error.h"
#include "solvers/solvers_internal.h"
#include "solvers/test_systems.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"
#include "support/threads.h"

namespace kav {
namespace {

using test::TestSystem;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

Card solver_card(const std::string& value) {
  Card c;
  c.name = "MATRIX_SOLVER";
  c.line = "MATRIX_SOLVER " + value;
  c.values = {"MATRIX_SOLVER"};
  if (!value.empty()) c.values.push_back(value);
  return c;
}

TEST(SolverCard, NamesMapToCodes) {
  struct Row {
    const char* value;
    int current, expected;
    const char* warning;  // empty: none
  };
  const Row rows[] = {
      {"GMRES", solver_sip, solver_gmres, ""},
      {"GAUSS-SEIDEL-SOR", solver_gmres, solver_gauss_seidel_sor, ""},
      {"ICCGSTAB", solver_gmres, solver_iccgstab, ""},
      {"SIP   ", solver_gmres, solver_sip, ""},
      // An underscore where the name has a hyphen: the solver stays, with a warning.
      {"GAUSS_SEIDEL", solver_bicgstab, solver_bicgstab,
       "Unknown matrix solver on card MATRIX_SOLVER: GAUSS_SEIDEL"},
      {"gmres", solver_sip, solver_sip, "Solver used instead: SIP"},
      // ADI solves nothing: the run would never advance.
      {"ADI", solver_sip, solver_gmres, "ADI on card MATRIX_SOLVER is not available"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    testing::CapturedDiag q;
    EXPECT_EQ(solver_code_from_card(q.d, solver_card(r.value), r.current), r.expected);
    if (*r.warning) {
      EXPECT_TRUE(contains(q.out.str(), "WARNING: ") && contains(q.out.str(), r.warning))
          << q.out.str();
    } else {
      EXPECT_EQ(q.out.str(), "");
    }
  }
}

TEST(SolverCard, MissingValueIsFatal) {
  testing::CapturedDiag q;
  EXPECT_THROW(solver_code_from_card(q.d, solver_card(""), solver_gmres), FatalError);
  EXPECT_TRUE(contains(q.out.str(), "Missing Card Value"));
}

TEST(SolverSettings, DefaultsAndCounts) {
  Solvers s;
  s.solver_status = status_diverged;
  solver_default(s);
  EXPECT_EQ(s.settings.solver_type, solver_gmres);
  EXPECT_EQ(s.solver_status, status_continue);
  EXPECT_EQ(s.settings.ilu_fill, 8);
  EXPECT_DOUBLE_EQ(s.settings.sor_constant, 1.8);
  EXPECT_DOUBLE_EQ(s.settings.relax[1], 0.8);
  solver_fill_counts(s.settings);
  EXPECT_EQ(s.settings.iter, (std::array<int, 5>{20, 5, 5, 3, 3}));
  EXPECT_EQ(s.settings.iter_in, s.settings.iter);

  // A count from a card stays; the others come from the solver's row.
  SolverSettings st;
  st.solver_type = solver_gauss_seidel;
  st.iter[0] = st.iter_in[0] = 7;
  solver_fill_counts(st);
  EXPECT_EQ(st.iter, (std::array<int, 5>{7, 30, 30, 15, 15}));
}

// SIP, ICCG and ICCGSTAB need the five-point structure of a Cartesian grid; any other grid runs
// GMRES, with a warning, and gets the GMRES storage.
TEST(SolverInit, FivePointSolversFallBackToGmres) {
  TestSystem cart = test::cartesian(4, 3);
  TestSystem tele = test::telescoping(4, 4);
  TestSystem tri = test::triangles(3, 3);
  // A Cartesian grid numbered column by column: west neighbours come later.
  TestSystem bad = cart;
  for (int i = 1; i <= bad.ncells; ++i) std::swap(bad.cell2cell(2, i), bad.cell2cell(4, i));
  struct Row {
    TestSystem* t;
    bool keeps;
  };
  for (int code : {solver_sip, solver_iccg, solver_iccgstab}) {
    for (Row r : {Row{&cart, true}, Row{&tele, false}, Row{&tri, false}, Row{&bad, false}}) {
      testing::CapturedDiag q;
      Solvers s = test::make_solvers(code, *r.t, q.d, false);
      EXPECT_EQ(s.settings.solver_type, r.keeps ? code : solver_gmres);
      EXPECT_EQ(contains(q.out.str(), "Solver used instead: GMRES"), !r.keeps);
      EXPECT_EQ(s.csr.n, r.keeps ? 0 : r.t->ncells);  // storage only for the Krylov solvers
    }
  }
  // A code with no solver (ADI, or out of range) is replaced too.
  for (int code : {static_cast<int>(solver_adi), 12}) {
    testing::CapturedDiag q;
    Solvers s = test::make_solvers(code, cart, q.d, false);
    EXPECT_EQ(s.settings.solver_type, solver_gmres);
    EXPECT_TRUE(contains(q.out.str(), "is not available"));
    EXPECT_EQ(s.csr.n, cart.ncells);
  }
}

// A face that leads nowhere is a broken grid, stopped before any solver reads across it.
TEST(SolverInit, RejectsAFaceWithoutANeighbour) {
  TestSystem t = test::triangles(3, 2);
  t.cell2cell(2, 4) = 0;
  testing::CapturedDiag q;
  Solvers s;
  solver_default(s);
  EXPECT_THROW(solver_init(s, t.mesh(), q.d), FatalError);
}

// solve forms ap = (sum a - sp)/r, under-relaxes su by (1-r)*ap*phi and measures
// rs = (su - ap*phi + sum a*phi(nb))/ap in wet cells; the equation's residual is the root mean
// square over all active cells, dry ones included.
TEST(Solve, UnderRelaxesAndMeasuresTheResidual) {
  TestSystem t = test::cartesian(5, 4, 0.4, 0.1);
  for (int i = 1; i <= t.ncells; ++i) t.phi(i) = 0.3 * i - 2.0;
  t.iwet(7) = 0;
  // A dry cell with no equation at all (a zero diagonal) must not spoil the residual.
  for (int k = 1; k <= 4; ++k) t.acoef(k, 7) = 0.0;
  t.sp(7) = 0.0;
  testing::CapturedDiag q;
  Solvers s = test::make_solvers(solver_gauss_seidel, t, q.d, false);
  s.settings.iter.fill(0);  // no sweep: phi stays and the residual can be checked afterwards
  const double r = s.settings.relax[eq_v - 1];
  ASSERT_DOUBLE_EQ(r, 0.8);
  Array1<double> su = t.su, rs(t.ncellsD, -1.0);
  const Array1<double> phi0 = t.phi;
  solve(s, t.mesh(), t.iwet, t.acoef, su, t.sp, rs, t.phi, eq_v, q.d);
  double sum = 0.0;
  for (int i = 1; i <= t.ncells; ++i) {
    double sa = 0.0, snb = 0.0;
    for (int k = 1; k <= t.ncface(i); ++k) {
      sa += t.acoef(k, i);
      snb += t.acoef(k, i) * phi0(t.cell2cell(k, i));
    }
    const double ap = (sa - t.sp(i)) / r;
    EXPECT_NEAR(su(i), t.su(i) + (1 - r) * ap * phi0(i), 1e-12);
    const double expect = t.iwet(i) ? (su(i) - ap * phi0(i) + snb) / ap : 0.0;
    EXPECT_NEAR(rs(i), expect, 1e-12);
    sum += expect * expect;
  }
  EXPECT_EQ(rs(7), 0.0);
  EXPECT_NEAR(s.residual[eq_v - 1], std::sqrt(sum / t.ncells), 1e-12);
  EXPECT_EQ(t.phi, phi0);
  EXPECT_EQ(s.solver_status, status_continue);
}

// The routine that runs for each code and equation, including the residual thresholds of the
// SSOR and hybrid choices and the scaled counts of the hybrid.
TEST(Solve, ChoosesTheRoutine) {
  // With phi = 0 and a = 1, sp = 0 everywhere the residual of every cell is su/ap = su/4.
  auto system = [](double residual) {
    TestSystem t = test::cartesian(6, 5);
    t.acoef.fill(1.0);
    for (int i = 1; i <= t.ncellsD; ++i) t.phi(i) = 0.0;
    for (int i = 1; i <= t.ncells; ++i) {
      t.sp(i) = 0.0;
      t.su(i) = 4.0 * residual;
    }
    return t;
  };
  struct Row {
    int code, ieq;
    double residual;
    const char* routine;
    int iterations;  // -1: not checked
  };
  const Row rows[] = {
      {solver_gauss_seidel, eq_pressure, 1.0, "gauss_seidel", 6},
      {solver_gauss_seidel_sor, eq_pressure, 5e-4, "solv_ssor", 6},
      {solver_gauss_seidel_sor, eq_pressure, 2e-3, "solv_sgs", 6},
      {solver_gauss_seidel_sor, eq_u, 5e-4, "solv_sgs", 4},
      {solver_hybrid, eq_pressure, 2e-4, "pbicgstab", -1},
      {solver_hybrid, eq_pressure, 5e-5, "gauss_seidel_sor", 24},
      {solver_hybrid, eq_u, 1.0, "gauss_seidel", 20},
      {solver_hybrid, eq_sediment, 1.0, "gauss_seidel", 15},  // 3 times the U base count
      {solver_hybrid, eq_salinity, 1.0, "gauss_seidel", 21},  // 3 times the V base count
      {solver_iccg, eq_pressure, 1.0, "iccg5", -1},
      {solver_iccg, eq_v, 1.0, "sip5", -1},
      {solver_iccgstab, eq_pressure, 1.0, "iccg5", -1},
      {solver_iccgstab, eq_sediment, 1.0, "iccgstab5", -1},
      {solver_sip, eq_pressure, 1.0, "sip5", -1},
      {solver_bicgstab, eq_salinity, 1.0, "pbicgstab", -1},
      {solver_gmres, eq_pressure, 1.0, "pgmres", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(solver_name[static_cast<size_t>(r.code)]) + " eq " +
                 std::to_string(r.ieq));
    TestSystem t = system(r.residual);
    testing::CapturedDiag q;
    Solvers s = test::make_solvers(r.code, t, q.d);
    s.settings.iter = s.settings.iter_in = {6, 5, 7, 4, 4};
    if (r.code == solver_gauss_seidel_sor) s.settings.iter[eq_u - 1] = 5;  // odd: 2 double sweeps
    Array1<double> rs(t.ncellsD);
    solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, r.ieq, q.d);
    ASSERT_NEAR(s.residual[static_cast<size_t>(r.ieq - 1)], r.residual, 1e-12 * r.residual);
    const SolverOutcome& o = s.outcome[static_cast<size_t>(r.ieq - 1)];
    EXPECT_EQ(o.routine, r.routine);
    if (r.iterations >= 0) {
      EXPECT_EQ(o.iterations, r.iterations);
    }
    if (r.code == solver_hybrid) {
      // Pressure and velocity counts go back to their base; sediment and salinity keep the
      // scaled ones.
      EXPECT_EQ(s.settings.iter[0], 6);
      EXPECT_EQ(s.settings.iter[1], 5);
      EXPECT_EQ(s.settings.iter[2], 7);
      if (r.ieq != eq_pressure || r.residual < 1e-4) {
        EXPECT_EQ(s.settings.iter[3], 15);
      }
    }
  }
}

// A NaN in the solution is found in every mode: status diverged and a warning naming the
// equation and the first cell; debug mode adds the console line and the cell dump.
TEST(Solve, DetectsNanInTheSolution) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debug" : "normal");
    TestSystem t = test::cartesian(5, 4);
    t.su(7) = std::numeric_limits<double>::quiet_NaN();
    t.su(3) = std::numeric_limits<double>::quiet_NaN();
    testing::CapturedDiag q;
    q.d.debug_mode = debug;
    Solvers s = test::make_solvers(solver_gauss_seidel, t, q.d, false);
    s.settings.iter.fill(1);
    Array1<double> rs(t.ncellsD);
    solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_u, q.d);
    EXPECT_EQ(s.solver_status, status_diverged);
    EXPECT_EQ(s.outcome[eq_u - 1].stop, SolverStop::not_a_number);
    const std::string out = q.out.str();
    EXPECT_TRUE(
        contains(out, "NaN or infinity in the solution of the U-momentum equation at cell 3"))
        << out;
    EXPECT_EQ(contains(out, " isnan(phi(i))\n"), debug);
    // The outcome names the first cell for the caller's dump.
    EXPECT_EQ(s.outcome[eq_u - 1].bad_cell, 3);
    // The next good solve sets the status back to continue.
    TestSystem good = test::cartesian(5, 4);
    solve(s, good.mesh(), good.iwet, good.acoef, good.su, good.sp, rs, good.phi, eq_u, q.d);
    EXPECT_EQ(s.solver_status, status_continue);
  }
}

// A field that satisfies its equation exactly (the residual is zero to the bit): the Krylov
// solvers leave it as it is instead of dividing zero by zero.
TEST(Solve, ExactFieldStaysExact) {
  for (int code : {solver_bicgstab, solver_gmres, solver_iccgstab, solver_iccg, solver_sip}) {
    SCOPED_TRACE(solver_name[static_cast<size_t>(code)]);
    TestSystem t = test::cartesian(6, 5);
    t.acoef.fill(1000.0);  // large enough that a residual offset of 1e-15 is lost in round-off
    for (int i = 1; i <= t.ncellsD; ++i) t.phi(i) = 1.0;
    for (int i = 1; i <= t.ncells; ++i) t.su(i) = t.sp(i) = 0.0;
    testing::CapturedDiag q;
    Solvers s = test::make_solvers(code, t, q.d);
    s.settings.iter.fill(10);
    Array1<double> rs(t.ncellsD);
    solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_u, q.d);
    EXPECT_EQ(s.solver_status, status_continue);
    EXPECT_EQ(s.outcome[eq_u - 1].stop, SolverStop::converged);
    for (int i = 1; i <= t.ncells; ++i) EXPECT_EQ(t.phi(i), 1.0);
  }
}

// A matrix of zeros: the preconditioner stays finite (pivot 1 for a zero row), GMRES makes no
// progress, and the stall is reported rather than passed over.
TEST(Solve, ReportsAStall) {
  TestSystem t = test::cartesian(4, 4);
  t.acoef.fill(0.0);
  for (int i = 1; i <= t.ncells; ++i) {
    t.sp(i) = 0.0;
    t.iwet(i) = 0;  // dry: no residual from a zero diagonal
  }
  testing::CapturedDiag q;
  Solvers s = test::make_solvers(solver_gmres, t, q.d, false);
  s.settings.iter.fill(3);
  Array1<double> rs(t.ncellsD);
  const Array1<double> phi0 = t.phi;
  solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_pressure, q.d);
  EXPECT_EQ(s.outcome[0].stop, SolverStop::stalled);
  EXPECT_EQ(s.solver_status, status_continue);
  EXPECT_EQ(t.phi, phi0);
  EXPECT_TRUE(
      contains(q.out.str(), "Linear solver made no progress: pressure equation, solver pgmres"))
      << q.out.str();
  // Named once in a time step however often the equation is solved, and again in the next.
  const auto named = [&] {
    size_t n = 0;
    const std::string out = q.out.str();
    for (size_t at = out.find("made no progress"); at != std::string::npos;
         at = out.find("made no progress", at + 1))
      ++n;
    return n;
  };
  solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_pressure, q.d);
  EXPECT_EQ(named(), 1u);
  solve_new_step(s);
  solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_pressure, q.d);
  EXPECT_EQ(named(), 2u);
  // An equation whose residual already meets its tolerance has converged, not stalled.
  solve_new_step(s);
  s.settings.converged_res[eq_pressure - 1] = 1e-8;
  solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_pressure, q.d);
  EXPECT_EQ(s.outcome[0].stop, SolverStop::converged);
  EXPECT_EQ(named(), 2u);
}

// ICCG on a matrix that is not positive definite diverges; its divergence test stops it and
// the divergence is reported.
TEST(Solve, ReportsDivergence) {
  TestSystem t = test::cartesian(8, 8, 0.0, 0.0, -6.0);  // ap = 4 - 6 < 0
  testing::CapturedDiag q;
  Solvers s = test::make_solvers(solver_iccg, t, q.d);
  s.settings.iter.fill(30);
  Array1<double> rs(t.ncellsD);
  solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_pressure, q.d);
  EXPECT_EQ(s.outcome[0].stop, SolverStop::diverged);
  EXPECT_TRUE(contains(q.out.str(), "Linear solver diverged: pressure equation, solver iccg5"))
      << q.out.str();
}

// Debug mode writes one line per solve with its outcome.
TEST(Solve, DebugModeLogsEverySolve) {
  TestSystem t = test::cartesian(5, 5);
  testing::CapturedDiag q;
  q.d.debug_mode = true;
  Solvers s = test::make_solvers(solver_gmres, t, q.d, false);
  solver_fill_counts(s.settings);
  Array1<double> rs(t.ncellsD);
  solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_v, q.d);
  EXPECT_TRUE(contains(q.out.str(), " V-momentum equation, solver pgmres: converged"))
      << q.out.str();

  // A point solver keeps no residuals: its line gives the sweeps alone, never "nan".
  testing::CapturedDiag p;
  p.d.debug_mode = true;
  Solvers g = test::make_solvers(solver_gauss_seidel, t, p.d, false);
  g.settings.iter.fill(3);
  solve(g, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_u, p.d);
  EXPECT_TRUE(contains(p.out.str(),
                       " U-momentum equation, solver gauss_seidel: sweeps done,   3 iterations\n"))
      << p.out.str();
  EXPECT_FALSE(contains(p.out.str(), "nan")) << p.out.str();
}

// Two equations on one grid and one set of face coefficients, as the U and V momentum
// equations are: the pair gives what two solves one after the other give, to the bit (arrays,
// residuals, outcomes, status and messages), also when one of them fails, on one thread, side
// by side on several and one after the other on the team.
TEST(SolvePair, GivesWhatTwoSolvesInTurnGive) {
  struct Row {
    const char* what;
    int code;
    int nan_cell_first, nan_cell_second;  // a NaN source in this cell (0: none)
    int iterations;
  };
  const Row rows[] = {
      {"GMRES", solver_gmres, 0, 0, 5},
      {"BiCGSTAB", solver_bicgstab, 0, 0, 5},
      {"GMRES, one cycle", solver_gmres, 0, 0, 1},
      {"GMRES, the first fails", solver_gmres, 17, 0, 5},
      {"GMRES, the second fails", solver_gmres, 0, 40, 5},
      {"Gauss-Seidel, one after the other", solver_gauss_seidel, 0, 0, 5},
  };
  struct Eq {
    Array1<double> su, sp, rs, phi;
  };
  auto bits_equal = [](const Array1<double>& a, const Array1<double>& b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<size_t>(a.size())) == 0;
  };
  const int threads = omp_get_max_threads();
  for (const Row& r : rows) {
    // Four threads as the run's first calls find them (side by side), and with the team fixed
    // (one after the other, each solve on the team).
    for (const auto& [nt, dynamic] :
         {std::pair<int, const char*>{1, nullptr}, {4, nullptr}, {4, "false"}}) {
      SCOPED_TRACE(std::string(r.what) + " on " + std::to_string(nt) + " threads" +
                   (dynamic ? ", the team fixed" : ""));
      const testing::TeamSetting team(dynamic);
      omp_set_num_threads(nt);
      const TestSystem t = test::cartesian(23, 17, 0.4, -0.3);
      Eq start[2];
      for (int k = 0; k < 2; ++k) {
        start[k] = {t.su, t.sp, Array1<double>(t.ncellsD, -1.0), t.phi};
        if (k == 1) {
          for (int i = 1; i <= t.ncellsD; ++i) {
            start[1].su(i) = 0.7 * t.su(i) - 0.2 * i;
            start[1].sp(i) = t.sp(i) - 0.05 * (i % 3);
            start[1].phi(i) = -0.5 * t.phi(i);
          }
        }
      }
      if (r.nan_cell_first > 0) start[0].su(r.nan_cell_first) = std::nan("");
      if (r.nan_cell_second > 0) start[1].su(r.nan_cell_second) = std::nan("");

      // One after the other, the second only when the first did not fail.
      Eq seq[2] = {start[0], start[1]};
      testing::CapturedDiag qs;
      Solvers a = test::make_solvers(r.code, t, qs.d, false);
      a.settings.iter.fill(r.iterations);
      a.gmres_history = {{1.0, 2.0}};
      solve(a, t.mesh(), t.iwet, t.acoef, seq[0].su, seq[0].sp, seq[0].rs, seq[0].phi, eq_u, qs.d);
      if (a.solver_status != status_diverged)
        solve(a, t.mesh(), t.iwet, t.acoef, seq[1].su, seq[1].sp, seq[1].rs, seq[1].phi, eq_v,
              qs.d);

      Eq par[2] = {start[0], start[1]};
      testing::CapturedDiag qp;
      Solvers b = test::make_solvers(r.code, t, qp.d, false);
      b.settings.iter.fill(r.iterations);
      // A history left by an earlier GMRES call, which BiCGSTAB leaves alone.
      b.gmres_history = {{1.0, 2.0}};
      // Twice: the second call finds its workspace made.
      for (int call = 0; call < 2; ++call) {
        if (call == 1) {
          seq[0] = start[0];
          seq[1] = start[1];
          par[0] = start[0];
          par[1] = start[1];
          qs.out.str("");
          qp.out.str("");
          solve(a, t.mesh(), t.iwet, t.acoef, seq[0].su, seq[0].sp, seq[0].rs, seq[0].phi, eq_u,
                qs.d);
          if (a.solver_status != status_diverged)
            solve(a, t.mesh(), t.iwet, t.acoef, seq[1].su, seq[1].sp, seq[1].rs, seq[1].phi, eq_v,
                  qs.d);
        }
        solve_pair(b, t.mesh(), t.iwet, t.acoef,
                   {&par[0].su, &par[0].sp, &par[0].rs, &par[0].phi, eq_u},
                   {&par[1].su, &par[1].sp, &par[1].rs, &par[1].phi, eq_v}, qp.d);
        // The team is the caller's again.
        EXPECT_EQ(omp_get_max_threads(), nt);
        for (int k = 0; k < 2; ++k) {
          EXPECT_TRUE(bits_equal(par[k].phi, seq[k].phi)) << k;
          EXPECT_TRUE(bits_equal(par[k].su, seq[k].su)) << k;
          EXPECT_TRUE(bits_equal(par[k].rs, seq[k].rs)) << k;
        }
        for (int ieq : {eq_u, eq_v}) {
          const size_t e = static_cast<size_t>(ieq - 1);
          EXPECT_EQ(std::memcmp(&a.residual[e], &b.residual[e], sizeof(double)), 0) << ieq;
          const SolverOutcome &x = a.outcome[e], &y = b.outcome[e];
          EXPECT_EQ(x.routine, y.routine);
          EXPECT_EQ(x.iterations, y.iterations);
          EXPECT_EQ(x.stop, y.stop);
          EXPECT_EQ(x.bad_cell, y.bad_cell);
          EXPECT_EQ(std::memcmp(&x.res_final, &y.res_final, sizeof(double)), 0) << ieq;
        }
        EXPECT_EQ(a.solver_status, b.solver_status);
        ASSERT_EQ(a.gmres_history.size(), b.gmres_history.size());
        EXPECT_EQ(std::memcmp(a.gmres_history.data(), b.gmres_history.data(),
                              sizeof(a.gmres_history[0]) * a.gmres_history.size()),
                  0);
        EXPECT_EQ(qp.out.str(), qs.out.str());
      }
      // Side by side or on the team where it can be: the twin's storage serves the second
      // equation, and on the team the first as well.
      const bool krylov = r.code == solver_gmres || r.code == solver_bicgstab;
      EXPECT_EQ(b.twin != nullptr, nt > 1 && krylov);
      if (nt > 1 && krylov) {
        EXPECT_EQ(b.ilu.dinv.empty(), dynamic != nullptr);
      }
      if (r.nan_cell_first > 0) {
        // The second equation stays as it was.
        EXPECT_EQ(b.solver_status, status_diverged);
        EXPECT_TRUE(bits_equal(par[1].phi, start[1].phi));
        EXPECT_TRUE(bits_equal(par[1].su, start[1].su));
      }
      if (r.nan_cell_second > 0) {
        EXPECT_TRUE(contains(qp.out.str(), "NaN or infinity in the solution of the V-momentum"))
            << qp.out.str();
      }
    }
  }
  omp_set_num_threads(threads);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// A solver block fills one equation's record and ends at its end card, or after ten lines
// (comments among them), or at the end of the file; the line after it is left to the caller.
TEST(SolverBlock, FillsTheRecordAndEndsWhereItShould) {
  struct Row {
    std::string text;
    int type, iter;
    double relax, omega;
    std::string next;  // the card that the control file gives next ("" at the end)
    bool warns;
  };
  const std::vector<Row> rows = {
      {"! the pressure\nMATRIX_SOLVER SIP\nRELAXATION 0.7\nSOR 1.5\nITERATIONS 12\nSOLVER_END\n"
       "ITERATIONS 99\n",
       solver_sip, 12, 0.7, 1.5, "ITERATIONS", false},
      {"SOLVER_TYPE GAUSS_SEIDEL\nSOR_CONSTANT 1.2\nEND\nNEXT_CARD\n", solver_gmres, 0, 1.0, 1.2,
       "NEXT_CARD", false},
      {"SUCCESSIVE_OVER_RELAXATION_CONSTANT 1.3\nWHATEVER 1\n", solver_gmres, 0, 1.0, 1.3, "",
       true},
      {"#1\n#2\n#3\n#4\n#5\n#6\n#7\n#8\n#9\nITERATIONS 4\nITERATIONS 5\n", solver_gmres, 4, 1.0,
       1.8, "ITERATIONS", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    testing::TempDir tmp;
    testing::CapturedDiag cd;
    ControlFile cf(cd.diag, tmp.write("s.kvcards", r.text));
    SolverBlock b;
    solver_block_cards(b, cd.diag, cf);
    EXPECT_EQ(b.solver_type, r.type);
    EXPECT_EQ(b.iter, r.iter);
    EXPECT_EQ(b.iter_base, r.iter);
    EXPECT_EQ(b.relax, r.relax);
    EXPECT_EQ(b.omega, r.omega);
    Card c;
    EXPECT_EQ(cf.next_card(c) ? c.name : std::string(), r.next);
    EXPECT_EQ(cd.screen().find("WHATEVER not found") != std::string::npos, r.warns);
  }
}

}  // namespace
}  // namespace kav
