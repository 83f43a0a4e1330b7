// Vector kernels and the edge cases of the point and five-point solvers.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "solvers/solvers_internal.h"
#include "solvers/test_systems.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using test::TestSystem;
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(VectorKernels, SumsAndUpdates) {
  // Small integers: every summation order gives the exact sum.
  std::vector<double> a(40), b(40);
  for (int i = 0; i < 40; ++i) {
    a[static_cast<size_t>(i)] = i + 1;
    b[static_cast<size_t>(i)] = 2 - i % 3;
  }
  for (int n : {-3, 0, 4, 5, 12, 40}) {
    double dot = 0.0, sq = 0.0;
    for (int i = 0; i < n; ++i) {
      dot += a[static_cast<size_t>(i)] * b[static_cast<size_t>(i)];
      sq += a[static_cast<size_t>(i)] * a[static_cast<size_t>(i)];
    }
    EXPECT_EQ(adbk(n, a.data(), b.data()), dot) << n;
    EXPECT_EQ(adak(n, a.data()), sq) << n;
  }
  // A zero factor: aesmbpak leaves a as it is, aesmak zeroes it, whatever they hold.
  std::vector<double> x = {1.0, nan, 3.0}, y = {nan, nan, nan};
  aesmbpak(3, 0.0, y.data(), x.data());
  EXPECT_EQ(x[0], 1.0);
  EXPECT_TRUE(std::isnan(x[1]));
  aesmak(3, 0.0, x.data());
  EXPECT_EQ(x, (std::vector<double>{0.0, 0.0, 0.0}));
  x = {1.0, 2.0, 3.0};
  aesmak(3, nan, x.data());
  EXPECT_TRUE(std::isnan(x[2]));
  x = {1.0, 2.0, 3.0};
  aesmbpak(3, 2.0, std::vector<double>{1.0, 1.5, 1.0}.data(), x.data());
  EXPECT_EQ(x, (std::vector<double>{3.0, 5.0, 5.0}));
}

// The kernels the solvers do not use, by hand: sums of absolute values, scaled copies,
// element-wise products and a combination of columns.
TEST(VectorKernels, UnusedMembersByHand) {
  const std::vector<double> a = {1.0, -2.0, 3.0, -4.0, 5.0, -6.0, 7.0, -8.0, 9.0};
  struct {
    int n;
    double sum;
  } sums[] = {{-1, 0.0}, {0, 0.0}, {3, 6.0}, {7, 28.0}, {9, 45.0}};
  for (const auto& c : sums) EXPECT_EQ(sumabsk(c.n, a.data()), c.sum) << c.n;

  std::vector<double> x = {nan, 1.0, 2.0};
  aesmbk(3, 0.0, std::vector<double>{nan, nan, 1.0}.data(), x.data());
  EXPECT_EQ(x, (std::vector<double>{0.0, 0.0, 0.0}));  // a zero factor zeroes, NaNs or not
  aesmbk(3, -2.0, std::vector<double>{1.0, 2.5, -3.0}.data(), x.data());
  EXPECT_EQ(x, (std::vector<double>{-2.0, -5.0, 6.0}));
  aeambk(3, x.data(), std::vector<double>{0.5, 2.0, -1.0}.data());
  EXPECT_EQ(x, (std::vector<double>{-1.0, -10.0, -6.0}));
  aeapbk(3, x.data(), std::vector<double>{1.5, 10.0, -0.25}.data());
  EXPECT_EQ(x, (std::vector<double>{0.5, 0.0, -6.25}));
  aeapbk(3, x.data(), std::vector<double>{1.5, 10.0, -0.25}.data());
  EXPECT_EQ(x, (std::vector<double>{2.0, 10.0, -6.5}));
  x = {-1.0, -10.0, -6.0};
  std::vector<double> z(3, nan);
  ceambk(3, x.data(), std::vector<double>{3.0, 0.0, 0.5}.data(), z.data());
  EXPECT_EQ(z, (std::vector<double>{-3.0, 0.0, -3.0}));

  // b is 3 by 3 by columns; the zero factor of the second column skips its NaN.
  const std::vector<double> b = {1.0, 2.0, 3.0, nan, nan, nan, 10.0, 20.0, 30.0};
  struct {
    int m;
    std::vector<double> c, want;
  } combos[] = {
      {3, {2.0, 0.0, 0.5}, {7.0, 14.0, 21.0}},
      {1, {2.0, 5.0, 5.0}, {2.0, 4.0, 6.0}},
      {0, {-1.0, 5.0, 5.0}, {-1.0, -2.0, -3.0}},  // the first column counts even for m < 1
      {3, {0.0, 0.0, 1.0}, {10.0, 20.0, 30.0}},
  };
  for (const auto& c : combos) {
    std::vector<double> out(3, nan);
    aesumbmck(3, c.m, b.data(), c.c.data(), out.data());
    EXPECT_EQ(out, c.want) << c.m;
  }
}

// The documented order of the sums: the first n mod L terms in order, then blocks of L terms
// added left to right, the blocks in chunks of ordered_sum_chunk summed in order, the chunks'
// sums added in order, and the leading terms' sum added last.
double blocked_reference(int n, int L, const std::vector<double>& t) {
  const int r = n % L;
  double s = 0.0;
  for (int i = 0; i < r; ++i) s += t[static_cast<size_t>(i)];
  const int nblk = (n - r) / L;
  double total = 0.0;
  for (int c = 0; c * ordered_sum_chunk < nblk; ++c) {
    double acc = 0.0;
    for (int k = c * ordered_sum_chunk; k < std::min(nblk, (c + 1) * ordered_sum_chunk); ++k) {
      double b = t[static_cast<size_t>(r + k * L)];
      for (int q = 1; q < L; ++q) b += t[static_cast<size_t>(r + k * L + q)];
      acc += b;
    }
    total += acc;
  }
  return s + total;
}

// Sums whose order shows in the last bits: the same bits as the documented order on one thread
// and on several, and the same bits where the summed vector is written in the pass of the sum.
TEST(VectorKernels, SumsKeepTheirOrderAndFusedFillsChangeNoBit) {
  const int threads = omp_get_max_threads();
  for (int n : {1, 4, 6, 7, 13, 40963, 5 * ordered_sum_chunk * 3 + 4, 7 * ordered_sum_chunk + 6}) {
    std::vector<double> a(static_cast<size_t>(n)), b(a.size()), ab(a.size()), aa(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = std::sin(0.37 * static_cast<double>(i) + 0.1) * 1e3;
      b[i] = std::cos(1.13 * static_cast<double>(i)) / 7.0;
      ab[i] = a[i] * b[i];
      aa[i] = a[i] * a[i];
    }
    const double dot = blocked_reference(n, 5, ab), sq = blocked_reference(n, 7, aa);
    for (int t : {1, 4}) {
      omp_set_num_threads(t);
      EXPECT_EQ(adbk(n, a.data(), b.data()), dot) << n << " on " << t;
      EXPECT_EQ(adak(n, a.data()), sq) << n << " on " << t;
      std::vector<double> w(a.size(), nan), v(a.size(), nan);
      EXPECT_EQ(adbk_fill(n, a.data(), w.data(), [&](int i) { w[i] = b[i]; }), dot) << n;
      EXPECT_EQ(w, b);
      EXPECT_EQ(adak_fill(n, v.data(), [&](int i) { v[i] = a[i]; }), sq) << n;
      EXPECT_EQ(v, a);
    }
  }
  omp_set_num_threads(threads);
}

CellSystem view(TestSystem& t, std::vector<double>& ap) {
  ap.assign(static_cast<size_t>(t.ncells), 0.0);
  for (int i = 1; i <= t.ncells; ++i) {
    for (int k = 1; k <= t.ncface(i); ++k) ap[static_cast<size_t>(i - 1)] += t.acoef(k, i);
    ap[static_cast<size_t>(i - 1)] -= t.sp(i);
  }
  bool four = t.nmaxfaces == 4;
  for (int i = 1; i <= t.ncells; ++i) four = four && t.ncface(i) == 4;
  return cell_system(t.mesh(), four, t.acoef, ap.data(), t.su.data());
}

// One Gauss-Seidel sweep written out: the reference for the sweep counts.
void reference_sweep(TestSystem& t, const std::vector<double>& ap, bool forward, double omega) {
  for (int s = 1; s <= t.ncells; ++s) {
    const int i = forward ? s : t.ncells + 1 - s;
    double sum = 0.0;
    for (int k = 1; k <= t.ncface(i); ++k) sum += t.acoef(k, i) * t.phi(t.cell2cell(k, i));
    t.phi(i) = (1 - omega) * t.phi(i) + omega * (sum + t.su(i)) / ap[static_cast<size_t>(i - 1)];
  }
}

TEST(PointSolvers, SweepCounts) {
  TestSystem base = test::triangles(4, 3, 0.5, 0.2);
  struct Row {
    const char* name;
    int maxit;
    int double_sweeps;  // symmetric forms: maxit/2 pairs
  };
  for (Row r : {Row{"sgs", 0, 0}, Row{"sgs", 1, 0}, Row{"sgs", 7, 3}, Row{"ssor", 1, 0},
                Row{"ssor", 4, 2}}) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.maxit));
    const double omega = std::string(r.name) == "ssor" ? 1.4 : 1.0;
    TestSystem t = base, ref = base;
    std::vector<double> ap;
    CellSystem e = view(t, ap);
    if (omega == 1.0)
      solv_sgs(e, r.maxit, t.phi.data());
    else
      solv_ssor(e, r.maxit, omega, t.phi.data());
    for (int p = 0; p < r.double_sweeps; ++p) {
      reference_sweep(ref, ap, true, omega);
      reference_sweep(ref, ap, false, omega);
    }
    for (int i = 1; i <= t.ncellsD; ++i) EXPECT_NEAR(t.phi(i), ref.phi(i), 1e-14);
  }
  // With omega = 1 the over-relaxed sweeps are the plain ones, to the bit.
  TestSystem t1 = base, t2 = base;
  std::vector<double> ap;
  CellSystem e1 = view(t1, ap);
  gauss_seidel_sor(e1, 5, 1.0, t1.phi.data());
  CellSystem e2 = view(t2, ap);
  gauss_seidel(e2, 5, t2.phi.data());
  EXPECT_EQ(t1.phi, t2.phi);
}

// The members the dispatcher does not select: ascending sweeps, and symmetric double sweeps
// whose factor rises from 1 towards 1.8 (1.233 in the second, 1.429 in the third).
TEST(PointSolvers, UnselectedMembers) {
  EXPECT_EQ(ssorac_omega(0), 1.0);
  EXPECT_NEAR(ssorac_omega(1), 1.233, 1e-3);
  EXPECT_NEAR(ssorac_omega(2), 1.429, 1e-3);
  TestSystem base = test::triangles(4, 3, 0.5, 0.2);
  struct Row {
    const char* name;
    int maxit;
    std::vector<std::pair<bool, double>> sweeps;  // the reference: (forward, omega) in turn
  };
  const double w1 = 1.0 + 0.8 * std::tanh(0.3);
  for (const Row& r : {Row{"gs", 0, {}}, Row{"gs", 3, {{true, 1.0}, {true, 1.0}, {true, 1.0}}},
                       Row{"sor", 2, {{true, 1.4}, {true, 1.4}}}, Row{"ssorac", 1, {}},
                       Row{"ssorac", 4, {{true, 1.0}, {false, 1.0}, {true, w1}, {false, w1}}}}) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.maxit));
    TestSystem t = base, ref = base;
    std::vector<double> ap;
    CellSystem e = view(t, ap);
    const std::string name = r.name;
    if (name == "gs") solv_gs(e, r.maxit, t.phi.data());
    if (name == "sor") solv_sor(e, r.maxit, 1.4, t.phi.data());
    if (name == "ssorac") solv_ssorac(e, r.maxit, t.phi.data());
    for (auto [forward, omega] : r.sweeps) reference_sweep(ref, ap, forward, omega);
    for (int i = 1; i <= t.ncellsD; ++i) EXPECT_NEAR(t.phi(i), ref.phi(i), 1e-14);
  }
  // omega 1 makes SOR the Gauss-Seidel sweep, to the bit.
  TestSystem t1 = base, t2 = base;
  std::vector<double> ap;
  CellSystem e1 = view(t1, ap);
  solv_sor(e1, 5, 1.0, t1.phi.data());
  CellSystem e2 = view(t2, ap);
  solv_gs(e2, 5, t2.phi.data());
  EXPECT_EQ(t1.phi, t2.phi);
}

// maxit 0 leaves phi as it is; an exact initial guess is left exact.
TEST(FivePointSolvers, EdgeCases) {
  using Kernel = SolverOutcome (*)(Solvers&, const CellSystem&, int, double*);
  const std::pair<const char*, Kernel> kernels[] = {{"sip5", sip5},
                                                    {"iccg5", iccg5},
                                                    {"iccgstab5", iccgstab5},
                                                    {"pbicgstab", pbicgstab},
                                                    {"pgmres", pgmres}};
  for (const auto& [name, kernel] : kernels) {
    SCOPED_TRACE(name);
    TestSystem t = test::cartesian(6, 5);
    testing::CapturedDiag q;
    Solvers s = test::make_solvers(solver_gmres, t, q.d, false);
    std::vector<double> ap;
    CellSystem e = view(t, ap);
    const Array1<double> phi0 = t.phi;
    kernel(s, e, 0, t.phi.data());
    EXPECT_EQ(t.phi, phi0);

    const std::vector<double> exact = test::direct_solution(t);
    for (int i = 1; i <= t.ncells; ++i) t.phi(i) = exact[static_cast<size_t>(i - 1)];
    // The residual of the exact solution is round-off, not zero: the solver must not spoil it.
    kernel(s, e, 30, t.phi.data());
    EXPECT_LT(test::max_error(t, exact), 1e-12);
  }
}

// The incomplete Cholesky factorisation and sweeps run through the grid's row pipeline: with
// four threads they give the sequential result to the bit.
TEST(FivePointSolvers, ParallelSweepsAreExact) {
  TestSystem t = test::cartesian(80, 70, 0.3, 0.1);
  const int saved = omp_get_max_threads();
  std::vector<double> y[2];
  for (int pass = 0; pass < 2; ++pass) {
    omp_set_num_threads(pass == 0 ? 1 : 4);
    testing::CapturedDiag q;
    Solvers s = test::make_solvers(solver_iccg, t, q.d);
    s.grid_pipeline.min_rows_per_thread = 0;  // the pipeline even for this small grid
    std::vector<double> ap;
    CellSystem e = view(t, ap);
    e.pipe = &s.grid_pipeline;
    s.grid_pipeline.epoch = UINT32_MAX - 1;  // the pass number wraps within the three passes
    EXPECT_EQ(s.grid_pipeline.fwd.start.size(), 71u);  // one chunk per grid row

    std::vector<double> d(static_cast<size_t>(t.ncellsD)), x(static_cast<size_t>(t.ncells));
    for (int i = 1; i <= t.ncells; ++i) x[static_cast<size_t>(i - 1)] = std::cos(0.2 * i);
    y[pass].assign(static_cast<size_t>(t.ncellsD), 0.0);
    ic_factor(e, d.data(), true);
    ic_apply(e, d.data(), x.data(), y[pass].data());
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(y[0], y[1]);
}

// A zero pivot in the BiCGSTAB incomplete Cholesky factorisation takes a floor instead of an
// infinite inverse.
TEST(FivePointSolvers, ZeroPivotStaysFinite) {
  TestSystem t = test::cartesian(4, 4);
  t.acoef.fill(1.0);
  for (int i = 1; i <= t.ncells; ++i) t.sp(i) = 0.0;
  t.sp(1) = 4.0;  // ap(1) = 0: the first pivot is zero
  testing::CapturedDiag q;
  Solvers s = test::make_solvers(solver_gmres, t, q.d, false);
  std::vector<double> ap;
  CellSystem e = view(t, ap);
  iccgstab5(s, e, 5, t.phi.data());
  for (int i = 1; i <= t.ncells; ++i) EXPECT_TRUE(std::isfinite(t.phi(i)));
}

}  // namespace
}  // namespace kav
