// Every solver code reaches the direct solution of known systems, on every grid it accepts.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "solvers/solvers_internal.h"
#include "solvers/test_systems.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using test::TestSystem;

// Solvers with no under-relaxation (so the solution is that of the equation as given) and
// generous iteration counts.
Solvers make_solvers(int code, const TestSystem& t, Diag& d, int iterations) {
  Solvers s = test::make_solvers(code, t, d);
  s.settings.iter.fill(iterations);
  s.settings.iter_in.fill(iterations);
  return s;
}

// Calls solve as the outer iteration does, until the equation's residual is at round-off.
int iterate(Solvers& s, TestSystem& t, int ieq, Diag& d, int max_calls) {
  Array1<double> rs(t.ncellsD);
  int calls = 0;
  while (calls < max_calls) {
    Array1<double> su = t.su;
    solve(s, t.mesh(), t.iwet, t.acoef, su, t.sp, rs, t.phi, ieq, d);
    ++calls;
    EXPECT_EQ(s.solver_status, status_continue);
    if (s.residual[static_cast<size_t>(ieq - 1)] < 1e-12) break;
  }
  return calls;
}

struct Case {
  std::string name;
  std::function<TestSystem()> build;
  int ieq;
  bool five_point_grid;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {"poisson", [] { return test::cartesian(12, 9); }, eq_pressure, true},
      {"poisson_as_u", [] { return test::cartesian(12, 9); }, eq_u, true},
      {"convection", [] { return test::cartesian(11, 10, 0.8, -0.5); }, eq_v, true},
      {"telescoping", [] { return test::telescoping(6, 6); }, eq_pressure, false},
      {"telescoping_convection", [] { return test::telescoping(6, 6, -0.6, 0.4); }, eq_u, false},
      {"triangles", [] { return test::triangles(6, 5); }, eq_pressure, false},
      {"triangles_convection", [] { return test::triangles(6, 5, 0.7, 0.3); }, eq_salinity, false},
  };
  return c;
}

class EverySolver : public ::testing::TestWithParam<int> {};

TEST_P(EverySolver, ReachesTheDirectSolution) {
  const int code = GetParam();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    TestSystem t = c.build();
    const std::vector<double> exact = test::direct_solution(t);
    testing::CapturedDiag q;
    Solvers s = make_solvers(code, t, q.d, 40);
    const bool falls_back = code >= solver_sip && !c.five_point_grid;
    EXPECT_EQ(s.settings.solver_type, falls_back ? solver_gmres : code);
    EXPECT_EQ(q.out.str().find("Solver used instead: GMRES") != std::string::npos, falls_back);
    iterate(s, t, c.ieq, q.d, 400);
    EXPECT_LT(test::max_error(t, exact), 1e-9);
    // Dummy (boundary) values are never written.
    for (int j = t.ncells + 1; j <= t.ncellsD; ++j) EXPECT_EQ(t.phi(j), 1.0 + 0.05 * (j % 7));
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, EverySolver, ::testing::Range(1, 9), [](const auto& info) {
  std::string n(solver_name[static_cast<size_t>(info.param)]);
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
});

// The solvers that factorise the compressed-row matrix find it filled by solve's first pass over
// the equation: its values are those coef2csr writes from the diagonal that pass formed, to the
// bit, on every grid (the factors then match a factorisation of coef2csr's matrix).
TEST(SolveFirstPass, FillsTheMatrixAsCoef2csr) {
  for (int code : {solver_gmres, solver_bicgstab}) {
    for (const Case& c : cases()) {
      SCOPED_TRACE(std::string(solver_name[static_cast<size_t>(code)]) + " " + c.name);
      TestSystem t = c.build();
      testing::CapturedDiag q;
      Solvers s = make_solvers(code, t, q.d, 3);
      s.settings.relax[static_cast<size_t>(c.ieq - 1)] = 0.7;  // a diagonal that is not the sum
      Array1<double> su = t.su, rs(t.ncellsD);
      solve(s, t.mesh(), t.iwet, t.acoef, su, t.sp, rs, t.phi, c.ieq, q.d);
      EXPECT_FALSE(s.csr_filled);  // taken by the factorisation
      // The diagonal as the pass formed it (the solvers' scratch vector 15).
      const double* ap = scratch(s, 15, t.ncells);
      CsrMatrix ref = s.csr;
      std::fill(ref.val.begin(), ref.val.end(), std::nan(""));
      coef2csr(ref, cell_system(t.mesh(), s.four_faces, t.acoef, ap, su.data()));
      ASSERT_EQ(ref.val.size(), s.csr.val.size());
      for (size_t p = 0; p < ref.val.size(); ++p)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ref.val[p]),
                  std::bit_cast<std::uint64_t>(s.csr.val[p]));
      IluFactors f;
      ilutp(ref, s.settings, f);
      EXPECT_EQ(f.lval, s.ilu.lval);
      EXPECT_EQ(f.lcol, s.ilu.lcol);
      EXPECT_EQ(f.uval, s.ilu.uval);
      EXPECT_EQ(f.ucol, s.ilu.ucol);
    }
  }
}

// One call of each iterative solver meets its own stopping test: the residual falls by a
// factor 1000 (or the budget is spent), and the outcome says so.
TEST(SolverOutcome, OneCallReducesTheResidualAsReported) {
  struct Expect {
    int code, ieq;
    const char* routine;
  };
  for (Expect x : {Expect{solver_gmres, eq_u, "pgmres"}, Expect{solver_bicgstab, eq_u, "pbicgstab"},
                   Expect{solver_sip, eq_u, "sip5"}, Expect{solver_iccg, eq_pressure, "iccg5"},
                   Expect{solver_iccgstab, eq_v, "iccgstab5"}}) {
    SCOPED_TRACE(x.routine);
    TestSystem t = test::cartesian(20, 16);
    testing::CapturedDiag q;
    Solvers s = make_solvers(x.code, t, q.d, 60);
    Array1<double> rs(t.ncellsD);
    solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, x.ieq, q.d);
    const SolverOutcome& o = s.outcome[static_cast<size_t>(x.ieq - 1)];
    EXPECT_EQ(o.routine, x.routine);
    EXPECT_EQ(o.stop, SolverStop::converged);
    EXPECT_GT(o.iterations, 0);
    EXPECT_LE(o.res_final, 1e-3 * o.res_initial);
    EXPECT_EQ(s.solver_status, status_continue);
    EXPECT_EQ(q.out.str(), "");  // a normal solve writes nothing outside debug mode
  }
}

// GMRES keeps the history of its last call, a pair per restart cycle: the true residual norm
// at the start and the rotated estimate at the end. The guard 1e-15 added under every square
// root puts a floor of about 3.16e-8 under the estimate of a cycle that starts with a smaller
// residual, while the target is a thousandth of the first residual norm: a call that starts
// near the solution spends all its cycles, however small its residual. (In the flow step the
// last pressure correction of a step often starts below 3.16e-5, and its cycles after the
// residual has fallen under the floor run to no purpose.)
TEST(SolverOutcome, GmresHistoryShowsTheFloorOfTheEstimate) {
  for (const bool at_solution : {false, true}) {
    SCOPED_TRACE(at_solution);
    TestSystem t = test::cartesian(20, 16);
    if (at_solution) {
      const std::vector<double> x = test::direct_solution(t);
      for (int i = 1; i <= t.ncells; ++i) t.phi(i) = x[static_cast<size_t>(i - 1)];
    }
    testing::CapturedDiag q;
    Solvers s = make_solvers(solver_gmres, t, q.d, 20);
    s.settings.relax.fill(1.0);
    Array1<double> rs(t.ncellsD);
    solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_pressure, q.d);
    const SolverOutcome& o = s.outcome[eq_pressure - 1];
    const auto& h = s.gmres_history;
    ASSERT_EQ(static_cast<int>(h.size()), o.iterations);
    EXPECT_EQ(h.back()[1], o.res_final);
    EXPECT_NEAR(h.front()[0], o.res_initial, 1e-15 / o.res_initial);
    if (!at_solution) {
      EXPECT_EQ(o.stop, SolverStop::converged);
      EXPECT_LT(o.iterations, 20);
      continue;
    }
    EXPECT_LT(h.front()[0], 1e-9);
    EXPECT_EQ(o.stop, SolverStop::max_iterations);
    EXPECT_EQ(o.iterations, 20);
    for (const auto& [beta, rho] : h) {
      EXPECT_LT(beta, 1e-9);
      EXPECT_GT(rho, 0.99 * std::sqrt(1e-15));
    }
  }
}

// Results with one and with four threads agree to round-off; the point sweeps, which run in
// cell order on one thread and have no sums, agree to the bit. The grids are large enough for
// every parallel loop to fork.
TEST(SolverThreads, OneAndFourThreadsAgree) {
  struct Row {
    int code;
    bool triangles;
  };
  const int saved = omp_get_max_threads();
  for (Row r : {Row{solver_gauss_seidel, false}, Row{solver_gauss_seidel_sor, false},
                Row{solver_bicgstab, false}, Row{solver_gmres, false}, Row{solver_sip, false},
                Row{solver_iccg, false}, Row{solver_iccgstab, false}, Row{solver_hybrid, true},
                Row{solver_gmres, true}}) {
    SCOPED_TRACE(std::string(solver_name[static_cast<size_t>(r.code)]) +
                 (r.triangles ? " triangles" : " cartesian"));
    std::vector<double> result[2];
    for (int pass = 0; pass < 2; ++pass) {
      omp_set_num_threads(pass == 0 ? 1 : 4);
      TestSystem t =
          r.triangles ? test::triangles(70, 60, 0.5, 0.2) : test::cartesian(100, 90, 0.3, 0.2);
      testing::CapturedDiag q;
      Solvers s = make_solvers(r.code, t, q.d, 10);
      s.grid_pipeline.min_rows_per_thread = s.ilu.pipeline.min_rows_per_thread = 0;
      s.ilu.pipeline.factor_min_rows_per_thread = s.ilu.pipeline.factor_min_mean_chunk = 0;
      Array1<double> rs(t.ncellsD);
      for (int ieq : {eq_pressure, eq_u}) {
        Array1<double> su = t.su;
        solve(s, t.mesh(), t.iwet, t.acoef, su, t.sp, rs, t.phi, ieq, q.d);
      }
      result[pass].assign(t.phi.begin(), t.phi.end());
    }
    double diff = 0.0, scale = 0.0;
    for (size_t i = 0; i < result[0].size(); ++i) {
      diff = std::max(diff, std::abs(result[0][i] - result[1][i]));
      scale = std::max(scale, std::abs(result[0][i]));
    }
    EXPECT_LE(diff, 1e-9 * scale);
    if (r.code == solver_gauss_seidel || r.code == solver_gauss_seidel_sor) {
      EXPECT_EQ(result[0], result[1]);
    }
  }
  omp_set_num_threads(saved);
}

}  // namespace
}  // namespace kav
