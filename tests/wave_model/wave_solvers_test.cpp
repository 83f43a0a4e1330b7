// The three solvers of a column system against a dense direct solve.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numerics/team_trial.h"
#include "prop_case.h"
#include "support/threads.h"

namespace kav::testing {
namespace {

// A model whose column system is nr cells by nb bins; the strict tolerance applies.
struct SystemCase {
  PropCase c{3, 12, 0.5, 0.5, [](int, int) { return 5.0; }};
  int nr, nb, n;
  SystemCase(int rows, int bins) : nr(rows), nb(bins), n(rows * bins) {
    c.spectrum({0.1}, 0.01, bins, 1, 1, 1.0);
    WaveProp& p = c.w.prop;
    p.col_spec.resize(nr + 2, kWaveMaxFreq + 1, 0.0);
    p.sys.reserve(n);
    p.sys.n = n;
    for (int r = 1; r <= n; ++r)
      for (int k = 1; k <= 5; ++k) {
        p.sys.a(k, r) = 0.0;
        p.sys.q(k, r) = 0;
      }
  }
  // Random M-matrix: negative couplings to the regular neighbours, a dominant diagonal and a
  // positive right-hand side, so the solution is positive. `cells` false keeps bin couplings only.
  void random(unsigned seed, bool cells = true) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.05, 1.0);
    WaveSystem& s = c.w.prop.sys;
    for (int r = 1; r <= n; ++r) {
      const int m = (r - 1) % nb;
      double sum = 0.0;
      auto put = [&](int slot, int q, bool on) {
        if (!on) return;
        s.a(slot, r) = -u(gen);
        s.q(slot, r) = q;
        sum += -s.a(slot, r);
      };
      put(2, r - nb, cells && r - nb >= 1);
      put(3, r + nb, cells && r + nb <= n);
      put(4, r - 1, m > 0);
      put(5, r + 1, m < nb - 1);
      s.a(1, r) = sum + 0.5 + u(gen);
      s.q(1, r) = r;
      s.rhs[static_cast<size_t>(r)] = u(gen);
    }
  }
  std::vector<double> dense() const {
    const WaveSystem& s = c.w.prop.sys;
    std::vector<std::vector<double>> A(static_cast<size_t>(n),
                                       std::vector<double>(static_cast<size_t>(n) + 1, 0.0));
    for (int r = 1; r <= n; ++r) {
      auto& row = A[static_cast<size_t>(r - 1)];
      for (int k = 1; k <= 5; ++k) {
        const int q = s.q(k, r);
        if (q >= 1 && q <= n) row[static_cast<size_t>(q - 1)] += s.a(k, r);
      }
      row[static_cast<size_t>(n)] = s.rhs[static_cast<size_t>(r)];
    }
    const auto N = static_cast<size_t>(n);
    for (size_t col = 0; col < N; ++col) {
      size_t piv = col;
      for (size_t r = col + 1; r < N; ++r)
        if (std::abs(A[r][col]) > std::abs(A[piv][col])) piv = r;
      std::swap(A[col], A[piv]);
      for (size_t r = 0; r < N; ++r) {
        if (r == col) continue;
        const double f = A[r][col] / A[col][col];
        for (size_t k = col; k <= N; ++k) A[r][k] -= f * A[col][k];
      }
    }
    std::vector<double> x(N);
    for (size_t r = 0; r < N; ++r) x[r] = A[r][N] / A[r][r];
    return x;
  }
  double value(int r) const { return c.w.prop.col_spec((r - 1) / nb + 1, (r - 1) % nb + 1); }
  int solve(int which) {
    c.w.prop.col_spec.fill(-7.0);
    switch (which) {
      case 0:
        return wave_solve_gsr(c.w, 1, 1, nr, n, c.q.d);
      case 1:
        return wave_solve_adi(c.w, 1, 1, nr, n, c.q.d);
      default:
        return wave_solve_gsm(c.w, 1, 1, nr, n, c.q.d);
    }
  }
};

TEST(WaveSolvers, AgreeWithADenseSolveOnRandomDominantSystems) {
  for (unsigned seed : {1u, 2u, 3u})
    for (int which : {0, 1, 2})
      for (int threads : {1, 4}) {
        if (which != 0 && threads != 1) continue;
        SystemCase s(10, 7);
        s.random(seed);
        s.c.w.prop.threads = threads;
        s.c.w.prop.par_min = 0;
        const auto x = s.dense();
        ASSERT_EQ(s.solve(which), 0);
        for (int r = 1; r <= s.n; ++r)
          EXPECT_NEAR(s.value(r), x[static_cast<size_t>(r - 1)],
                      1e-4 * x[static_cast<size_t>(r - 1)])
              << "solver " << which << " threads " << threads << " row " << r;
      }
}

// A sweep shared by four threads gives the one-thread solution to the bit, on a team the
// environment fixes and where it leaves the team to the program: a sweep outside a column's team
// then tries its own team against one thread on its first solves and keeps the faster, and
// every solve, on either side of the trial, gives the same bits.
TEST(WaveSolvers, PointSweepGivesTheSameSolutionOnOneAndFourThreads) {
  SystemCase a(30, 9), b(30, 9);
  a.random(7);
  b.random(7);
  b.c.w.prop.threads = 4;
  b.c.w.prop.par_min = 0;
  ASSERT_EQ(a.solve(0), 0);
  ASSERT_EQ(b.solve(0), 0);
  for (int r = 1; r <= a.n; ++r) EXPECT_EQ(a.value(r), b.value(r));
  const TeamSetting free(nullptr);
  for (int call = 1; call <= TeamTrial::kFirst + 2 * TeamTrial::kPairs + 1; ++call) {
    ASSERT_EQ(b.solve(0), 0);
    for (int r = 1; r <= a.n; ++r) ASSERT_EQ(a.value(r), b.value(r)) << "solve " << call;
  }
  EXPECT_NE(b.c.w.prop.sweep_team.verdict, TeamTrial::Verdict::open);
  EXPECT_LT(b.c.w.prop.sweep_team.best_team, 1.0);  // a sweep ran on the team
}

TEST(WaveSolvers, AdiIsExactWithBinCouplingsOnly) {
  SystemCase s(6, 11);
  s.random(5, false);
  const auto x = s.dense();
  ASSERT_EQ(s.solve(1), 0);
  for (int r = 1; r <= s.n; ++r) EXPECT_NEAR(s.value(r), x[static_cast<size_t>(r - 1)], 1e-9);
}

// Two bins of one cell coupled by a: the point sweeps contract by a^2, so the sweeps a solve
// needs grow with a. Where the last a that converges meets the first that does not, the solve
// that converges has used every permitted sweep, and it is a success.
TEST(WaveSolvers, ASolveConvergingOnItsLastPermittedSweepSucceeds) {
  struct Outcome {
    int status;
    long long sweeps;
  };
  for (int which : {0, 2}) {
    auto solve = [&](double a) {
      SystemCase s(1, 2);
      WaveSystem& y = s.c.w.prop.sys;
      for (int r = 1; r <= 2; ++r) {
        y.a(1, r) = 1.0;
        y.q(1, r) = r;
        y.rhs[static_cast<size_t>(r)] = 1.0;
      }
      y.a(5, 1) = -a;
      y.q(5, 1) = 2;
      y.a(4, 2) = -a;
      y.q(4, 2) = 1;
      s.c.w.wave_cell_size = 10.0;  // the loose limits: 1000 sweeps, tolerance 1e-3
      s.c.w.prop.sweep_rows = 0;
      const int status = s.solve(which);
      if (status == 0) {
        EXPECT_GT(s.value(1), 1.0);
      }
      return Outcome{status, s.c.w.prop.sweep_rows / 2};
    };
    // Close to 1 the relative change falls like 1/sweeps and meets the tolerance again: the
    // first coupling that fails is found from below.
    double lo = 0.99, hi = lo;
    ASSERT_EQ(solve(lo).status, 0);
    while (hi < 0.9999 && solve(hi).status == 0) {
      lo = hi;
      hi += 1e-4;
    }
    ASSERT_EQ(solve(hi).status, 2);
    for (int k = 0; k < 60 && hi - lo > 1e-15; ++k) {
      const double mid = 0.5 * (lo + hi);
      (solve(mid).status == 0 ? lo : hi) = mid;
    }
    EXPECT_EQ(solve(lo).sweeps, 1000) << "solver " << which;
    EXPECT_EQ(solve(hi).sweeps, 1000) << "solver " << which;
  }
}

TEST(WaveSolvers, FailuresLeaveThePlaneAndSayWhy) {
  // A slot 1 that does not name its own variable.
  for (int which : {0, 2}) {
    SystemCase s(4, 3);
    s.random(3);
    s.c.w.prop.sys.q(1, 5) = 6;
    EXPECT_EQ(s.solve(which), 1);
    EXPECT_EQ(s.value(1), -7.0);
    EXPECT_NE(s.c.q.screen().find(which == 0 ? "GSR TYPE 1:" : "GSM TYPE 1:"), std::string::npos);
  }
  // A system that grows without bound never converges (the line solver solves it directly).
  for (int which : {0, 2}) {
    SystemCase s(2, 1);
    WaveSystem& y = s.c.w.prop.sys;
    y.a(1, 1) = y.a(1, 2) = 1.0;
    y.q(1, 1) = 1;
    y.q(1, 2) = 2;
    y.a(3, 1) = -2.0;
    y.q(3, 1) = 2;
    y.a(2, 2) = -2.0;
    y.q(2, 2) = 1;
    y.rhs[1] = y.rhs[2] = 1.0;
    s.c.w.wave_cell_size = 10.0;
    EXPECT_EQ(s.solve(which), 2);
    EXPECT_EQ(s.value(1), -7.0);
    EXPECT_NE(s.c.q.screen().find(which == 0 ? "GSR TYPE 2:" : "GSM TYPE 2:"), std::string::npos);
  }
  // Nothing to solve: the zero right-hand side is the solution, with no sweep.
  for (int which : {0, 1, 2}) {
    SystemCase s(3, 2);
    s.random(9);
    for (auto& v : s.c.w.prop.sys.rhs) v = 0.0;
    EXPECT_EQ(s.solve(which), 0);
    EXPECT_EQ(s.value(4), 0.0);
  }
}

}  // namespace
}  // namespace kav::testing
