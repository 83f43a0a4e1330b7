// The compressed-row matrix and the incomplete LU preconditioner.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "solvers/row_pipeline.h"
#include "solvers/solvers_internal.h"
#include "solvers/test_systems.h"
#include "support/captured_diag.h"
#include "support/threads.h"

namespace kav {
namespace {

using test::TestSystem;

std::vector<double> diagonal(const TestSystem& t) {
  std::vector<double> ap(static_cast<size_t>(t.ncells), 0.0);
  for (int i = 1; i <= t.ncells; ++i) {
    for (int k = 1; k <= t.ncface(i); ++k) ap[static_cast<size_t>(i - 1)] += t.acoef(k, i);
    ap[static_cast<size_t>(i - 1)] -= t.sp(i);
  }
  return ap;
}

// Rows of a Cartesian grid read south, west, diagonal, east, north; faces to dummy cells have no
// entry; values are the diagonal and the negated coefficients.
TEST(CsrMatrix, RowLayoutAndValues) {
  TestSystem t = test::cartesian(4, 3, 0.5, 0.0);
  CsrMatrix c;
  csr_pattern(c, t.mesh());
  ASSERT_EQ(c.n, 12);
  auto row = [&](int i) {
    return std::vector<int>(c.col.begin() + c.rowptr[i], c.col.begin() + c.rowptr[i + 1]);
  };
  EXPECT_EQ(row(6), (std::vector<int>{2, 5, 6, 7, 10}));  // interior: S, W, P, E, N
  EXPECT_EQ(row(1), (std::vector<int>{1, 2, 5}));         // south-west corner
  EXPECT_EQ(row(12), (std::vector<int>{8, 11, 12}));      // north-east corner
  const std::vector<double> ap = diagonal(t);
  coef2csr(c, cell_system(t.mesh(), true, t.acoef, ap.data(), t.su.data()));
  const int p = c.rowptr[6];
  EXPECT_EQ(c.val[static_cast<size_t>(p)], -t.acoef(3, 6));      // south
  EXPECT_EQ(c.val[static_cast<size_t>(p + 1)], -t.acoef(4, 6));  // west
  EXPECT_EQ(c.val[static_cast<size_t>(p + 2)], ap[5]);
  EXPECT_EQ(c.val[static_cast<size_t>(p + 3)], -t.acoef(2, 6));  // east
  EXPECT_EQ(c.val[static_cast<size_t>(p + 4)], -t.acoef(1, 6));  // north

  // A cell whose faces all lead to dummy cells has the diagonal only.
  TestSystem one = test::cartesian(1, 1);
  CsrMatrix c1;
  csr_pattern(c1, one.mesh());
  EXPECT_EQ(c1.col, std::vector<int>{1});
}

TEST(SplitByMagnitude, PartialOrder) {
  std::vector<double> a = {0.5, -3.0, 2.0, 0.1, -7.0, 4.0, 1.0};
  std::vector<int> ind = {1, 2, 3, 4, 5, 6, 7};
  const auto a0 = a;
  const auto i0 = ind;
  split_by_magnitude(a.data(), ind.data(), 7, 0);
  split_by_magnitude(a.data(), ind.data(), 7, 8);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(ind, i0);
  split_by_magnitude(a.data(), ind.data(), 7, 3);
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(a[static_cast<size_t>(k)], a0[static_cast<size_t>(ind[static_cast<size_t>(k)] - 1)]);
    if (k < 2) {
      EXPECT_GE(std::abs(a[static_cast<size_t>(k)]), std::abs(a[2]));
    }
    if (k > 2) {
      EXPECT_LE(std::abs(a[static_cast<size_t>(k)]), std::abs(a[2]));
    }
  }
  EXPECT_EQ(std::abs(a[2]), 3.0);
}

// Factorises the equation of t with the given settings.
void factor(const TestSystem& t, const SolverSettings& st, CsrMatrix& c, IluFactors& f,
            std::vector<double>& ap) {
  ap = diagonal(t);
  csr_pattern(c, t.mesh());
  coef2csr(c, cell_system(t.mesh(), false, t.acoef, ap.data(), t.su.data()));
  ilutp(c, st, f);
}

// Without dropping and with room for every entry ILUTP is the exact LU factorisation, so the
// preconditioned solve is the direct one, in place or not.
TEST(Ilutp, NoDroppingIsExact) {
  TestSystem t = test::triangles(5, 4, 0.6, -0.3);
  SolverSettings st;
  st.ilu_droptol = 0.0;
  st.ilu_fill = t.ncells;
  CsrMatrix c;
  IluFactors f;
  std::vector<double> ap;
  factor(t, st, c, f, ap);
  // r = A x for a known x; (LU)^-1 r must give x back.
  std::vector<double> x(static_cast<size_t>(t.ncells)), r(x.size()), z(x.size());
  for (int i = 1; i <= t.ncells; ++i) x[static_cast<size_t>(i - 1)] = std::cos(0.7 * i);
  for (int i = 1; i <= t.ncells; ++i) {
    double s = 0.0;
    for (int p = c.rowptr[i]; p < c.rowptr[i + 1]; ++p)
      s +=
          c.val[static_cast<size_t>(p)] * x[static_cast<size_t>(c.col[static_cast<size_t>(p)] - 1)];
    r[static_cast<size_t>(i - 1)] = s;
  }
  ilu_solve(f, r.data(), z.data());
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(z[i], x[i], 1e-12);
  ilu_solve(f, r.data(), r.data());
  EXPECT_EQ(r, z);
}

// The solve that scales its right-hand side as it reads it gives, to the bit, the scaling pass
// and the plain solve, and leaves r scaled as that pass does: zeros for a zero scale, even where
// r held a NaN.
TEST(Ilutp, ScaledSolveIsTheScalingThenTheSolve) {
  TestSystem t = test::triangles(7, 6, 0.6, -0.3);
  SolverSettings st;
  CsrMatrix c;
  IluFactors f;
  std::vector<double> ap;
  factor(t, st, c, f, ap);
  const size_t n = static_cast<size_t>(t.ncells);
  for (double scale : {1.0 / 3.7, -2.5e-7, 0.0}) {
    SCOPED_TRACE(scale);
    std::vector<double> r(n), z(n), r1, z1(n);
    for (size_t i = 0; i < n; ++i) r[i] = std::sin(1.3 * static_cast<double>(i) + 0.2);
    if (scale == 0.0) r[n / 2] = std::nan("");
    r1 = r;
    aesmak(t.ncells, scale, r1.data());
    ilu_solve(f, r1.data(), z1.data());
    ilu_solve_scaled(f, scale, r.data(), z.data());
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r[i]), std::bit_cast<std::uint64_t>(r1[i]));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(z[i]), std::bit_cast<std::uint64_t>(z1[i]));
    }
  }
}

// The substitutions run in parallel through the factors' row pipeline: the result is that of
// the sequential loops, to the bit.
TEST(Ilutp, ParallelSubstitutionsAreExact) {
  for (bool tri : {false, true}) {
    SCOPED_TRACE(tri ? "triangles" : "cartesian");
    TestSystem t = tri ? test::triangles(60, 40, 0.6, -0.3) : test::cartesian(90, 70, 0.4, 0.2);
    const int saved = omp_get_max_threads();
    std::vector<double> z[2];
    for (int pass = 0; pass < 2; ++pass) {
      omp_set_num_threads(pass == 0 ? 1 : 4);
      CsrMatrix c;
      IluFactors f;
      // The pipelines even for this small system.
      f.pipeline.min_rows_per_thread = f.pipeline.factor_min_rows_per_thread = 0;
      f.pipeline.factor_min_mean_chunk = 0;
      if (tri) f.pipeline.min_piece = 1000000;
      std::vector<double> ap;
      factor(t, SolverSettings{}, c, f, ap);
      if (pass == 1) {
        EXPECT_GE(f.pipeline.fwd.start.size(), 9u);  // enough chunks for four threads
        EXPECT_GE(f.pipeline.bwd.start.size(), 9u);
        // The grid's rows are cut into a piece per thread; the triangles' chunks go to the
        // threads whole, in turn: both shares give the sequential result.
        const size_t chunks = f.pipeline.fwd.start.size() - 1;
        EXPECT_EQ(f.pipeline.fwd.rfirst.size(), tri ? chunks : 4 * chunks);
      }
      std::vector<double> r(static_cast<size_t>(t.ncells));
      for (int i = 1; i <= t.ncells; ++i) r[static_cast<size_t>(i - 1)] = std::sin(0.3 * i);
      z[pass].resize(r.size());
      for (int rep = 0; rep < 3; ++rep) ilu_solve(f, r.data(), z[pass].data());
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(z[0], z[1]);
  }
}

// The factorisation runs as a pipeline of row chunks on several threads: the factors are those
// of the sequential loop, to the bit. A factorisation that exchanges columns starts again on one
// thread, with the same result. The grid's rows are cut into a strip per thread; the triangles'
// chunks go to the threads whole, in turn.
TEST(Ilutp, ParallelFactorisationIsExact) {
  struct Case {
    const char* name;
    TestSystem system;
    bool exchanges;
    int min_piece;
  };
  const Case cases[] = {
      {"cartesian", test::cartesian(70, 60, 0.9, 0.4, 0.01), false, 16},
      {"cartesian, exchanging", test::cartesian(70, 60, 0.9, 0.4, -3.5), true, 16},
      {"triangles", test::triangles(60, 40, 0.6, -0.3), false, 1000000}};
  for (const Case& k : cases) {
    for (int fill : {8, 35}) {
      SCOPED_TRACE(std::string(k.name) + " fill " + std::to_string(fill));
      const TestSystem& t = k.system;
      SolverSettings st;
      st.ilu_fill = fill;
      const int saved = omp_get_max_threads();
      IluFactors f[2];
      for (IluFactors& fk : f) {
        fk.pipeline.min_rows_per_thread = fk.pipeline.factor_min_rows_per_thread =
            fk.pipeline.factor_min_mean_chunk = 0;
        fk.pipeline.min_piece = k.min_piece;
      }
      for (int pass = 0; pass < 2; ++pass) {
        omp_set_num_threads(pass == 0 ? 1 : 4);
        CsrMatrix c;
        std::vector<double> ap;
        factor(t, st, c, f[pass], ap);
        factor(t, st, c, f[pass], ap);  // again, with the work arrays of the first
      }
      omp_set_num_threads(saved);
      EXPECT_EQ(f[0].permuted, k.exchanges);
      EXPECT_EQ(f[0].permuted, f[1].permuted);
      EXPECT_EQ(f[0].lptr, f[1].lptr);
      EXPECT_EQ(f[0].uptr, f[1].uptr);
      EXPECT_EQ(f[0].lcol, f[1].lcol);
      EXPECT_EQ(f[0].ucol, f[1].ucol);
      EXPECT_EQ(f[0].lval, f[1].lval);
      EXPECT_EQ(f[0].uval, f[1].uval);
      EXPECT_EQ(f[0].dinv, f[1].dinv);
    }
  }
}

// A fingerprint of every bit of the factors: structure, values, pivots and column order. It is
// taken over the factors laid out row by row, each row's L part followed by its U part (the
// row pointers, the first U position of each row, the columns and the values), so that the
// stored fingerprints hold whatever layout the factors keep.
std::uint64_t fingerprint(const IluFactors& f) {
  std::uint64_t h = 14695981039346656037ull;
  auto bytes = [&](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
  };
  const int n = f.n;
  std::vector<int> rowptr(static_cast<size_t>(n) + 2, 0), upos(static_cast<size_t>(n)), col;
  std::vector<double> val;
  for (int i = 1; i <= n; ++i) {
    const size_t r = static_cast<size_t>(i);
    col.insert(col.end(), f.lcol.begin() + f.lptr[r], f.lcol.begin() + f.lptr[r + 1]);
    val.insert(val.end(), f.lval.begin() + f.lptr[r], f.lval.begin() + f.lptr[r + 1]);
    upos[r - 1] = static_cast<int>(col.size());
    col.insert(col.end(), f.ucol.begin() + f.uptr[r], f.ucol.begin() + f.uptr[r + 1]);
    val.insert(val.end(), f.uval.begin() + f.uptr[r], f.uval.begin() + f.uptr[r + 1]);
    rowptr[r + 1] = static_cast<int>(col.size());
  }
  bytes(rowptr.data(), rowptr.size() * sizeof(int));
  bytes(upos.data(), upos.size() * sizeof(int));
  bytes(col.data(), col.size() * sizeof(int));
  bytes(val.data(), val.size() * sizeof(double));
  bytes(f.dinv.data(), f.dinv.size() * sizeof(double));
  bytes(&f.permuted, sizeof f.permuted);
  if (f.permuted) bytes(f.perm.data(), f.perm.size() * sizeof(int));
  return h;
}

// Symmetric stencils with uniform coefficients give many equal magnitudes, so which entries a
// row keeps, in what order, and which column becomes the pivot, hang on how ties are broken. The
// factors must stay those the factorisation has always given, to the bit: the fingerprints were
// taken from it before its bookkeeping was made faster.
TEST(Ilutp, FactorsWithTiesStayTheSame) {
  struct Case {
    const char* name;
    TestSystem t;
    int fill;
    double droptol;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"uniform grid, fill 3", test::cartesian(30, 25), 3, 0.001, 0xcff47b45de576b4f},
      {"uniform grid, fill 8", test::cartesian(30, 25), 8, 0.001, 0xae8cfcb2751a2a6},
      {"uniform grid, fill 20, no dropping", test::cartesian(30, 25), 20, 0.0, 0x5bb93c74e2dfa5d9},
      {"uniform grid, weak diagonal, fill 8", test::cartesian(30, 25, 0, 0, -3.5), 8, 0.001,
       0xcb949a34cdef2273},
      {"uniform grid, weak diagonal, fill 20", test::cartesian(30, 25, 0, 0, -2.0), 20, 0.0,
       0xe86ded352b6dc73a},
      {"current, fill 8", test::cartesian(30, 25, 0.5, 0.5), 8, 0.001, 0xc57c2bd59375e647},
      {"telescoping, fill 8", test::telescoping(16, 20), 8, 0.001, 0x71784797d513e643},
      {"triangles, fill 8", test::triangles(20, 15), 8, 0.001, 0x398804ca2e5b18e3},
      {"triangles, fill 12, no dropping", test::triangles(20, 15), 12, 0.0, 0xb345d1b89895f83d},
  };
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SolverSettings st;
    st.ilu_fill = k.fill;
    st.ilu_droptol = k.droptol;
    CsrMatrix c;
    IluFactors f;
    std::vector<double> ap;
    factor(k.t, st, c, f, ap);
    EXPECT_EQ(fingerprint(f), k.expected) << "0x" << std::hex << fingerprint(f);
  }
  omp_set_num_threads(saved);
}

// At most ilu_fill entries of L and ilu_fill-1 of U per row.
TEST(Ilutp, FillLimit) {
  TestSystem t = test::cartesian(9, 9, 0.3, 0.3);
  SolverSettings st;
  st.ilu_droptol = 0.0;
  st.ilu_fill = 3;
  CsrMatrix c;
  IluFactors f;
  std::vector<double> ap;
  factor(t, st, c, f, ap);
  int widest_l = 0, widest_u = 0;
  for (int i = 1; i <= t.ncells; ++i) {
    widest_l = std::max(widest_l, f.lptr[i + 1] - f.lptr[i]);
    widest_u = std::max(widest_u, f.uptr[i + 1] - f.uptr[i]);
  }
  EXPECT_EQ(widest_l, 3);
  EXPECT_EQ(widest_u, 2);
}

// Solvers with an exact preconditioner: GMRES needs one Arnoldi step of one cycle and BiCGSTAB
// one iteration. With a weak diagonal the factorisation exchanges columns; the exchange must
// stay within the factorisation, so that every later call is exact again.
TEST(Ilutp, ExactPreconditionerSolvesInOneIteration) {
  struct Row {
    const char* name;
    double sp_extra;  // a large negative value weakens the diagonal
    bool exchanges;
  };
  for (Row r : {Row{"dominant", 0.01, false}, Row{"weak diagonal", -3.5, true}}) {
    for (int code : {solver_gmres, solver_bicgstab}) {
      SCOPED_TRACE(std::string(r.name) + " " + std::string(solver_name[static_cast<size_t>(code)]));
      TestSystem t = test::cartesian(7, 6, 0.9, 0.4, r.sp_extra);
      const std::vector<double> exact = test::direct_solution(t);
      testing::CapturedDiag q;
      Solvers s = test::make_solvers(code, t, q.d);
      s.settings.ilu_droptol = 0.0;
      s.settings.ilu_fill = t.ncells;
      s.settings.iter.fill(5);
      Array1<double> rs(t.ncellsD);
      for (int call = 1; call <= 3; ++call) {
        SCOPED_TRACE(call);
        for (int i = 1; i <= t.ncells; ++i) t.phi(i) = 0.1 * call;
        solve(s, t.mesh(), t.iwet, t.acoef, t.su, t.sp, rs, t.phi, eq_u, q.d);
        EXPECT_EQ(s.ilu.permuted, r.exchanges);
        EXPECT_EQ(s.outcome[eq_u - 1].iterations, 1);
        EXPECT_EQ(s.outcome[eq_u - 1].stop, SolverStop::converged);
        EXPECT_LT(test::max_error(t, exact), 1e-9);
      }
    }
  }
}

// The factor storage grows when rows need more room than a fixed allotment of 40 positions per
// cell would give.
TEST(Ilutp, StorageGrows) {
  TestSystem t = test::cartesian(45, 45, 0.2, 0.1);
  SolverSettings st;
  st.ilu_droptol = 0.0;
  st.ilu_fill = 35;
  CsrMatrix c;
  IluFactors f;
  std::vector<double> ap;
  factor(t, st, c, f, ap);
  EXPECT_GT(f.lcol.size() + f.ucol.size(), static_cast<size_t>(40 * t.ncellsD));
  EXPECT_EQ(f.lptr[t.ncells + 1], static_cast<int>(f.lcol.size()));
  EXPECT_EQ(f.uptr[t.ncells + 1], static_cast<int>(f.ucol.size()));
}

// A row whose own multipliers all drop takes no fill, so that it is read straight from the
// matrix; a row whose columns do not ascend is always unpacked and eliminated. With each row's
// entries reversed every row goes the second way, and the factors must be the same to the bit:
// on rows that all drop, on a mix of rows with fill and rows without, after column exchanges,
// and where U keeps fewer entries than a row offers. The values are multiples of 2^-9 of few
// bits, so that a row's mean magnitude sums exactly in either order, and no two entries of a
// row beyond the diagonal share a magnitude, so that the candidates' order decides nothing. On
// four threads, through the pipeline of rows, the factors are those of one thread.
TEST(Ilutp, RowsWithoutFillAreThoseOfTheElimination) {
  struct Case {
    const char* name;
    int weak_every;      // one cell in so many (at random) has a weak diagonal; 0: none
    int exchange_every;  // one in so many has a far larger east entry; 0: none
    int fill;
    bool exchanges;
  };
  const Case cases[] = {
      {"strong diagonal", 0, 0, 8, false},
      {"strong diagonal, fill 2", 0, 0, 2, false},
      {"weak rows among strong", 7, 0, 8, false},
      {"weak rows among strong, fill 2", 3, 0, 2, false},
      {"column exchanges", 9, 40, 8, true},
  };
  constexpr int nx = 40, ny = 30, n = nx * ny;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::uint32_t seed = 12345;
    auto draw = [&](int m) {  // 0..m-1
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(m));
    };
    constexpr double unit = 1.0 / 512;
    CsrMatrix ascending;
    ascending.n = n;
    ascending.rowptr.assign(n + 2, 0);
    for (int i = 1; i <= n; ++i) {
      const int ix = (i - 1) % nx + 1, iy = (i - 1) / nx + 1;
      double diag = 64.0 + draw(64) / 8.0, east = -(2 * draw(16) + 1) * unit;
      if (k.weak_every > 0 && draw(k.weak_every) == 0) diag = 1.0 + draw(64) / 64.0;
      if (k.exchange_every > 0 && draw(k.exchange_every) == 0) {
        diag = 1.0 / 64;
        east = -1.0;
      }
      auto add = [&](int j, double v) {
        ascending.col.push_back(j);
        ascending.val.push_back(v);
      };
      if (iy > 1) add(i - nx, -(draw(32) + 1) * unit);
      if (ix > 1) add(i - 1, -(draw(32) + 1) * unit);
      add(i, diag);
      if (ix < nx) add(i + 1, east);
      if (iy < ny) add(i + nx, -(2 * draw(16) + 2) * unit);
      ascending.rowptr[i + 1] = static_cast<int>(ascending.col.size());
    }
    CsrMatrix reversed = ascending;
    for (int i = 1; i <= n; ++i) {
      std::reverse(reversed.col.begin() + reversed.rowptr[i],
                   reversed.col.begin() + reversed.rowptr[i + 1]);
      std::reverse(reversed.val.begin() + reversed.rowptr[i],
                   reversed.val.begin() + reversed.rowptr[i + 1]);
    }
    SolverSettings st;
    st.ilu_fill = k.fill;
    const int saved = omp_get_max_threads();
    IluFactors f[3];
    for (IluFactors& fk : f)
      fk.pipeline.min_rows_per_thread = fk.pipeline.factor_min_rows_per_thread =
          fk.pipeline.factor_min_mean_chunk = 0;
    omp_set_num_threads(1);
    ilutp(ascending, st, f[0]);
    ilutp(reversed, st, f[1]);
    omp_set_num_threads(4);
    ilutp(ascending, st, f[2]);
    ilutp(ascending, st, f[2]);  // again, with the work arrays of the first
    omp_set_num_threads(saved);
    EXPECT_EQ(f[0].permuted, k.exchanges);
    EXPECT_EQ(fingerprint(f[1]), fingerprint(f[0]));
    EXPECT_EQ(fingerprint(f[2]), fingerprint(f[0]));
    // Both kinds of row are there: rows without L, and rows with fill where the diagonal is weak.
    int without_l = 0;
    for (int i = 1; i <= n; ++i) without_l += f[0].lptr[i + 1] == f[0].lptr[i];
    EXPECT_GT(without_l, n / 4);
    if (k.weak_every > 0) {
      EXPECT_LT(without_l, n);
    }
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// A tridiagonal matrix has no fill, so the factorisation without fill is its exact LU: one
// substitution solves the system. ceaambk multiplies by the matrix.
TEST(Ilu0, SolvesATridiagonalSystemExactly) {
  const int n = 6;
  CsrMatrix c;
  c.n = n;
  c.rowptr.assign(static_cast<size_t>(n) + 2, 0);
  for (int i = 1; i <= n; ++i) {
    c.rowptr[static_cast<size_t>(i)] = static_cast<int>(c.col.size());
    if (i > 1) {
      c.col.push_back(i - 1);
      c.val.push_back(-1.0 - 0.1 * i);
    }
    c.col.push_back(i);
    c.val.push_back(4.0 + i);
    if (i < n) {
      c.col.push_back(i + 1);
      c.val.push_back(-2.0 + 0.3 * i);
    }
  }
  c.rowptr[static_cast<size_t>(n) + 1] = static_cast<int>(c.col.size());
  const std::vector<double> x = {1.0, -2.0, 0.5, 3.0, -1.25, 2.0};
  std::vector<double> b(static_cast<size_t>(n), 0.0);
  ceaambk(c, x.data(), b.data());
  // Row 1 by hand: 5 * 1 + (-1.7) * (-2).
  EXPECT_DOUBLE_EQ(b[0], 5.0 + 1.7 * 2.0);
  IluFactors f;
  ilu0(c, f);
  std::vector<double> z(static_cast<size_t>(n), 0.0);
  ilu_solve(f, b.data(), z.data());
  for (int i = 0; i < n; ++i)
    EXPECT_NEAR(z[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-13) << i;
  // In place, as the Krylov solvers apply it.
  ilu_solve(f, b.data(), b.data());
  for (int i = 0; i < n; ++i) EXPECT_EQ(b[static_cast<size_t>(i)], z[static_cast<size_t>(i)]) << i;
}

// Where the environment leaves the team to the program, the first factorisations and passes
// run through the pipelines and as the loops in turn, and the faster keeps them (team_trial.h):
// every factorisation and every solve gives the bits of one thread, before and after the choice.
// When the loops win, the factors no longer build the pipeline of their substitutions.
TEST(Ilutp, TheTrialsOfThePipelinesKeepEveryBit) {
  const testing::TeamSetting free(nullptr);
  TestSystem t = test::cartesian(90, 70, 0.4, 0.2);
  std::vector<double> r(static_cast<size_t>(t.ncells));
  for (int i = 1; i <= t.ncells; ++i) r[static_cast<size_t>(i - 1)] = std::sin(0.3 * i);
  auto setup = [](IluFactors& f) {
    f.pipeline.min_rows_per_thread = f.pipeline.factor_min_rows_per_thread = 0;
    f.pipeline.factor_min_mean_chunk = 0;
    // The whole team against one thread only: a lost trial would try half the team anew.
    f.pipeline.trial.halves = f.pipeline.factor_trial.halves = false;
  };
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  CsrMatrix c1;
  IluFactors f1;
  setup(f1);
  std::vector<double> ap;
  factor(t, SolverSettings{}, c1, f1, ap);
  std::vector<double> z1(r.size());
  ilu_solve(f1, r.data(), z1.data());

  omp_set_num_threads(4);
  CsrMatrix c;
  IluFactors f;
  setup(f);
  const int rounds = TeamTrial::kFirst + 2 * TeamTrial::kPairs + 1;
  for (int k = 0; k < rounds; ++k) {
    SCOPED_TRACE(k);
    factor(t, SolverSettings{}, c, f, ap);
    EXPECT_EQ(fingerprint(f), fingerprint(f1));
    std::vector<double> z(r.size());
    ilu_solve(f, r.data(), z.data());  // a forward and a backward pass: two calls of the trial
    EXPECT_EQ(z, z1);
  }
  // Both trials ran their calls on both sides and chose.
  for (const TeamTrial* tr : {&f.pipeline.factor_trial, &f.pipeline.trial}) {
    EXPECT_NE(tr->verdict, TeamTrial::Verdict::open);
    EXPECT_LT(tr->best_one, 1.0);
    EXPECT_LT(tr->best_team, 1.0);
  }
  // One thread chosen for the passes: the next factorisation builds no pipeline for them.
  f.pipeline.trial.verdict = TeamTrial::Verdict::one;
  factor(t, SolverSettings{}, c, f, ap);
  EXPECT_FALSE(f.pipeline.built);
  EXPECT_FALSE(row_pipeline_parallel(&f.pipeline, t.ncells, true));
  std::vector<double> z(r.size());
  ilu_solve(f, r.data(), z.data());
  EXPECT_EQ(z, z1);
  omp_set_num_threads(saved);
}

// Factors made on one thread (the momentum equations' side by side) between factors made on the
// team (the pressure's) share their storage: the pipeline keeps its chunks and share for the
// next factors built on the team, but its waits were made for the factors before, so the passes
// of the factors made on one thread run as the loops, and every solve keeps the bits of one
// thread.
TEST(Ilutp, FactorsMadeOnOneThreadLeaveNoWaitsOfOthers) {
  const testing::TeamSetting fixed("false");
  const TestSystem systems[] = {test::cartesian(90, 70, 0.4, 0.2),
                                test::cartesian(90, 70, -2.5, 1.7, 0.3)};
  std::vector<double> r(static_cast<size_t>(systems[0].ncells));
  for (size_t i = 0; i < r.size(); ++i) r[i] = std::sin(0.3 * static_cast<double>(i + 1));
  std::vector<double> ap, expected[2];
  for (int k = 0; k < 2; ++k) {
    CsrMatrix c;
    IluFactors f;
    expected[k].resize(r.size());
    testing::on_threads(1, [&] {
      factor(systems[k], SolverSettings{}, c, f, ap);
      ilu_solve(f, r.data(), expected[k].data());
    });
  }
  ASSERT_NE(expected[0], expected[1]);
  CsrMatrix c;
  IluFactors f;
  f.pipeline.min_rows_per_thread = f.pipeline.factor_min_rows_per_thread = 0;
  f.pipeline.factor_min_mean_chunk = 0;
  std::vector<double> z(r.size());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    testing::on_threads(4, [&] { factor(systems[0], SolverSettings{}, c, f, ap); });
    EXPECT_TRUE(f.pipeline.built);
    const std::vector<int> chunks = f.pipeline.fwd.start;
    testing::on_threads(1, [&] { factor(systems[1], SolverSettings{}, c, f, ap); });
    EXPECT_FALSE(f.pipeline.built);
    EXPECT_EQ(f.pipeline.fwd.start, chunks);  // kept for the next factors on the team
    testing::on_threads(4, [&] {
      EXPECT_FALSE(row_pipeline_parallel(&f.pipeline, systems[1].ncells, true));
      ilu_solve(f, r.data(), z.data());
    });
    EXPECT_EQ(z, expected[1]);
    testing::on_threads(4, [&] {
      factor(systems[0], SolverSettings{}, c, f, ap);
      EXPECT_TRUE(row_pipeline_parallel(&f.pipeline, systems[0].ncells, false));
      ilu_solve(f, r.data(), z.data());
    });
    EXPECT_EQ(z, expected[0]);
  }
}

// Where the trials have halved the pipelines' team, the factorisation and the substitutions run
// on part of the threads (two or three of four; the share of the substitutions is made for that
// team): the factors and every solve keep the bits of one thread. A team halved after the
// factorisation built the share runs the passes as the loops until the next one builds it anew.
TEST(Ilutp, PipelinesOnPartOfTheTeamKeepEveryBit) {
  const testing::TeamSetting free(nullptr);
  for (bool tri : {false, true}) {
    SCOPED_TRACE(tri ? "triangles" : "cartesian");
    TestSystem t = tri ? test::triangles(60, 40, 0.6, -0.3) : test::cartesian(90, 70, 0.4, 0.2);
    std::vector<double> r(static_cast<size_t>(t.ncells));
    for (int i = 1; i <= t.ncells; ++i) r[static_cast<size_t>(i - 1)] = std::cos(0.7 * i);
    auto setup = [tri](IluFactors& f) {
      f.pipeline.min_rows_per_thread = f.pipeline.factor_min_rows_per_thread = 0;
      f.pipeline.factor_min_mean_chunk = 0;
      if (tri) f.pipeline.min_piece = 1000000;
    };
    std::vector<double> ap;
    CsrMatrix c1;
    IluFactors f1;
    setup(f1);
    std::vector<double> z1(r.size());
    testing::on_threads(1, [&] {
      factor(t, SolverSettings{}, c1, f1, ap);
      ilu_solve(f1, r.data(), z1.data());
    });
    for (int team : {2, 3}) {
      SCOPED_TRACE(team);
      testing::on_threads(4, [&] {
        CsrMatrix c;
        IluFactors f;
        setup(f);
        for (TeamTrial* tr : {&f.pipeline.trial, &f.pipeline.factor_trial}) {
          tr->verdict = TeamTrial::Verdict::team;
          tr->size = team;
        }
        factor(t, SolverSettings{}, c, f, ap);
        EXPECT_EQ(fingerprint(f), fingerprint(f1));
        EXPECT_EQ(f.pipeline.fwd.threads, team);
        EXPECT_EQ(f.pipeline.bwd.threads, team);
        EXPECT_TRUE(row_pipeline_parallel(&f.pipeline, t.ncells, true));
        std::vector<double> z(r.size());
        for (int rep = 0; rep < 3; ++rep) {
          ilu_solve(f, r.data(), z.data());
          EXPECT_EQ(z, z1);
        }
        // Halved once more: the share is for another team, the passes run as the loops.
        f.pipeline.trial.size = 1;
        EXPECT_FALSE(row_pipeline_parallel(&f.pipeline, t.ncells, true));
        ilu_solve(f, r.data(), z.data());
        EXPECT_EQ(z, z1);
      });
    }
  }
}

}  // namespace
}  // namespace kav
