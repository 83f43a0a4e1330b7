// Linear solvers on five-point systems: every solver code through `solve` on a 200 by 200 grid,
// GMRES and BiCGSTAB with ILUTP on a 1000 by 1000 grid, and the pieces of one GMRES call
// (matrix fill, factorisation, triangular solves, products, dot products) on the large grid.
//
// Counters: "iters" is the solver's iteration count per solve (GMRES: restart cycles), and
// "unknown_iters/s" is cells times iterations per second. The second argument is the thread
// count (0: all cores).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <sstream>

#include "solvers/solvers_internal.h"

namespace kav {
namespace {

// A convection-diffusion system on an nx by ny Cartesian grid, cells numbered row by row from
// the south-west, faces N, E, S, W, one dummy cell behind every boundary face.
struct Grid5 {
  int nx, ny;
  int ncells, ncellsD;
  Array1<int> ncface, iwet;
  Array2<int> cell2cell;
  Array2<double> acoef;
  Array1<double> su, sp, phi;

  Grid5(int nx_, int ny_, double u, double v) : nx(nx_), ny(ny_) {
    ncells = nx * ny;
    ncellsD = ncells + 2 * (nx + ny);
    ncface.resize(ncellsD, 4);
    iwet.resize(ncellsD, 1);
    cell2cell.resize(4, ncellsD, 0);
    acoef.resize(4, ncellsD, 0.0);
    su.resize(ncellsD, 0.0);
    sp.resize(ncellsD, 0.0);
    phi.resize(ncellsD, 0.0);
    int d = ncells;
    const double flux[4] = {v, u, -v, -u};  // outward flux through N, E, S, W
    for (int r = 0; r < ny; ++r) {
      for (int c = 0; c < nx; ++c) {
        const int i = r * nx + c + 1;
        const int nb[4] = {r + 1 < ny ? i + nx : 0, c + 1 < nx ? i + 1 : 0, r > 0 ? i - nx : 0,
                           c > 0 ? i - 1 : 0};
        for (int k = 0; k < 4; ++k) {
          int j = nb[k];
          if (j == 0) {
            j = ++d;
            phi(j) = 1.0;
          }
          cell2cell(k + 1, i) = j;
          acoef(k + 1, i) = 1.0 + std::max(-flux[k], 0.0);
        }
        su(i) = 0.1 * std::sin(0.001 * i);
        sp(i) = -1e-4;
      }
    }
  }
  SolverMesh mesh() const { return {grid_cartesian, ncells, ncellsD, 4, &ncface, &cell2cell}; }
};

Grid5& grid(int n) {
  static Grid5 small(200, 200, 0.3, 0.2);
  static Grid5* large = nullptr;
  if (n == 200) return small;
  if (!large) large = new Grid5(1000, 1000, 0.3, 0.2);
  return *large;
}

void set_threads(benchmark::State& st, int arg) {
  const int n = arg > 0 ? arg : omp_get_num_procs();
  omp_set_num_threads(n);
  st.counters["threads"] = n;
}

// One solve of the pressure equation with the solver's default iteration counts, from a zero
// field each time.
void run_solve(benchmark::State& st, int code, int n) {
  set_threads(st, static_cast<int>(st.range(1)));
  Grid5& g = grid(n);
  std::ostringstream out;
  Diag d;
  d.out = &out;
  Solvers s;
  solver_default(s);
  s.settings.solver_type = code;
  solver_init(s, g.mesh(), d);
  solver_fill_counts(s.settings);
  Array1<double> su(g.ncellsD), phi(g.ncellsD), rs(g.ncellsD);
  double iters = 0;
  for (auto _ : st) {
    su = g.su;
    phi = g.phi;
    solve(s, g.mesh(), g.iwet, g.acoef, su, g.sp, rs, phi, eq_pressure, d);
    iters += s.outcome[0].iterations;
    benchmark::DoNotOptimize(phi.data());
  }
  st.counters["iters"] = benchmark::Counter(iters, benchmark::Counter::kAvgIterations);
  st.counters["unknown_iters/s"] =
      benchmark::Counter(iters * g.ncells, benchmark::Counter::kIsRate);
}

void BM_Solve200(benchmark::State& st) {
  run_solve(st, static_cast<int>(st.range(0)), 200);
}
BENCHMARK(BM_Solve200)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8}, {1, 0}})
    ->ArgNames({"code", "threads"})
    ->Unit(benchmark::kMillisecond);

void BM_Solve1000(benchmark::State& st) {
  run_solve(st, static_cast<int>(st.range(0)), 1000);
}
BENCHMARK(BM_Solve1000)
    ->ArgsProduct({{solver_bicgstab, solver_gmres}, {1, 4, 0}})
    ->ArgNames({"code", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The pieces of a GMRES call on the large grid.
struct Pieces {
  Grid5& g = grid(1000);
  Solvers s;
  std::vector<double> ap;
  CellSystem e;
  std::vector<double> x, y;
  Pieces() {
    std::ostringstream out;
    Diag d;
    d.out = &out;
    solver_default(s);
    solver_init(s, g.mesh(), d);
    ap.assign(static_cast<size_t>(g.ncells), 0.0);
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= 4; ++k) ap[static_cast<size_t>(i - 1)] += g.acoef(k, i);
    e = cell_system(g.mesh(), true, g.acoef, ap.data(), g.su.data());
    coef2csr(s.csr, e);
    ilutp(s.csr, s.settings, s.ilu);
    x.assign(static_cast<size_t>(g.ncellsD), 1.0);
    y.assign(static_cast<size_t>(g.ncellsD), 0.0);
  }
};
Pieces& pieces() {
  static Pieces p;
  return p;
}

void BM_Coef2csr(benchmark::State& st) {
  set_threads(st, static_cast<int>(st.range(0)));
  Pieces& p = pieces();
  for (auto _ : st) coef2csr(p.s.csr, p.e);
}
BENCHMARK(BM_Coef2csr)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The argument is the fill: 8 for GMRES, 35 for BiCGSTAB.
void BM_Ilutp(benchmark::State& st) {
  set_threads(st, static_cast<int>(st.range(1)));  // several threads: the pipeline is built too
  Pieces& p = pieces();
  SolverSettings set = p.s.settings;
  set.ilu_fill = static_cast<int>(st.range(0));
  IluFactors f;
  for (auto _ : st) ilutp(p.s.csr, set, f);
  st.counters["entries/row"] = static_cast<double>(f.lcol.size() + f.ucol.size()) / f.n;
}
BENCHMARK(BM_Ilutp)
    ->ArgsProduct({{8, 35}, {1, 4}})
    ->ArgNames({"fill", "threads"})
    ->Unit(benchmark::kMillisecond);

// The arguments are the fill and the thread count; the factors' pipeline is built for the
// thread count of the run.
void BM_IluSolve(benchmark::State& st) {
  set_threads(st, static_cast<int>(st.range(1)));
  Pieces& p = pieces();
  SolverSettings set = p.s.settings;
  set.ilu_fill = static_cast<int>(st.range(0));
  IluFactors f;
  ilutp(p.s.csr, set, f);
  for (auto _ : st) ilu_solve(f, p.x.data(), p.y.data());
}
BENCHMARK(BM_IluSolve)
    ->ArgsProduct({{8, 35}, {1, 4, 0}})
    ->ArgNames({"fill", "threads"})
    ->Unit(benchmark::kMillisecond);

void BM_Matvec(benchmark::State& st) {
  set_threads(st, static_cast<int>(st.range(0)));
  Pieces& p = pieces();
  const int n = p.e.ncells;
  for (auto _ : st) {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) p.y[static_cast<size_t>(i - 1)] = av<true>(p.e, i, p.x.data());
    benchmark::DoNotOptimize(p.y.data());
  }
}
BENCHMARK(BM_Matvec)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Dot(benchmark::State& st) {
  set_threads(st, static_cast<int>(st.range(0)));
  Pieces& p = pieces();
  for (auto _ : st) benchmark::DoNotOptimize(adbk(p.e.ncells, p.x.data(), p.y.data()));
}
BENCHMARK(BM_Dot)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kav

BENCHMARK_MAIN();
