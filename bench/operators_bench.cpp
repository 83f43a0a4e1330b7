// Gradient evaluation on a 500 by 500 Cartesian grid of uneven cells: the scalar and vector
// evaluators without and with each family of slope limiter, the cell-to-face values, and the
// set-up of both coefficient structures.
//
// The argument is the thread count (0: all cores). "cells/s" counts active cells per second.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "operators/derivatives.h"
#include "operators/interp.h"
#include "operators/operators_fixture.h"

namespace kav {
namespace {

// Each side of the grid has this many cells, so a case holds 500 × 500 = 250000 active cells.
constexpr int kN = 500;

// One grid with its interpolation weights, wet mask, both coefficient structures and the input and
// output fields, built once and reused by every benchmark of its method. `der_init` fills `a` and
// `b` together; the gradient benchmarks read `b` and the face-value benchmark reads `a`.
struct Case {
  GridGeometry g;
  Array2<double> c2f;
  Array1<int> iwet;
  DerSettings s;
  DerCoef a, b;
  Array1<double> u, v, gx, gy, hx, hy;
  Array2<double> valk;
  testing::CapturedDiag q;

  explicit Case(int method) {
    std::vector<double> w(kN);
    // Cell widths swing between 5 and 15 around 10, so neighbouring cells differ in size and the
    // grid is not uniform.
    for (int i = 0; i < kN; ++i) w[static_cast<size_t>(i)] = 10.0 + 5.0 * std::sin(0.37 * i);
    g = testing::cartesian_grid(w, w);
    c2f = interp_coef_cell2face(g);
    iwet.resize(g.ncellsD, 1);
    // Every 17th active cell from cell 1 is dry (1, 18, 35, …), about 14700 of the 250000 cells.
    for (int i = 1; i <= g.ncells; i += 17) iwet(i) = 0;  // scattered dry cells
    s.method = method;
    der_init(s, g, c2f, iwet, true, a, b, q.d);
    u = test::field(g, [](double x, double y) { return std::sin(0.01 * x) * std::cos(0.013 * y); });
    v = test::field(g, [](double x, double y) { return std::cos(0.011 * x + 0.007 * y); });
    // Outputs are sized to ncellsD so they also cover the dummy cells beyond the grid.
    for (auto* f : {&gx, &gy, &hx, &hy}) f->resize(g.ncellsD, 0.0);
    valk.resize(g.nmaxfaces, g.ncellsD, 0.0);
  }
};

// Both statics are initialised on the first call, whichever method is asked for. Any method other
// than `der_cbfd` gets the `der_cbgg` case.
Case& shared_case(int method) {
  static Case cbgg(der_cbgg);
  static Case cbfd(der_cbfd);
  return method == der_cbfd ? cbfd : cbgg;
}

void threads(const benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // An argument of 0 (or below) means all processors the runtime reports.
  omp_set_num_threads(n > 0 ? n : omp_get_num_procs());
}

void count_cells(benchmark::State& state, const Case& c) {
  // An iteration-invariant rate multiplies by the iteration count and divides by the time, giving
  // active cells per second. Dry cells are still counted; dummy cells are not.
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(c.g.ncells),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

template <int Method, int Limiter>
void BM_GradEval(benchmark::State& state) {
  Case& c = shared_case(Method);
  threads(state);
  for (auto _ : state) {
    der_grad_eval(c.g, c.b, Limiter, c.u, c.gx, c.gy);
    benchmark::DoNotOptimize(c.gx.data());
  }
  count_cells(state, c);
}

template <int Limiter>
void BM_GradVecEval(benchmark::State& state) {
  Case& c = shared_case(der_cbgg);
  threads(state);
  for (auto _ : state) {
    der_gradvec_eval(c.g, c.b, Limiter, c.u, c.v, c.gx, c.gy, c.hx, c.hy);
    benchmark::DoNotOptimize(c.gx.data());
  }
  count_cells(state, c);
}

void BM_FaceValues(benchmark::State& state) {
  Case& c = shared_case(der_cbgg);
  threads(state);
  // The gradient is computed once, outside the loop, so only the cell-to-face interpolation is
  // timed.
  der_grad_eval(c.g, c.a, limiter_none, c.u, c.gx, c.gy);
  for (auto _ : state) {
    interp_scal_cell2face(c.g, c.c2f, c.iwet, true, c.u, face_wet_side, c.valk, c.gx, c.gy);
    benchmark::DoNotOptimize(c.valk.data());
  }
  count_cells(state, c);
}

void BM_CoefficientSetUp(benchmark::State& state) {
  Case& c = shared_case(der_cbgg);
  // This benchmark takes no thread argument. It runs at whatever thread count the previous
  // benchmark left set. Fresh settings and coefficients each pass mean set-up from nothing is
  // timed.
  for (auto _ : state) {
    DerSettings s = c.s;
    DerCoef a, b;
    der_init(s, c.g, c.c2f, c.iwet, true, a, b, c.q.d);
    benchmark::DoNotOptimize(a.wx.data());
  }
  count_cells(state, c);
}

void thread_args(benchmark::internal::Benchmark* b) {
  // The arguments 1, 4 and 0 run on one thread, four threads and all cores. Real time is reported
  // because CPU time would add up over the threads.
  b->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_GradEval<der_cbgg, limiter_none>)->Apply(thread_args);
BENCHMARK(BM_GradEval<der_cbfd, limiter_none>)->Apply(thread_args);
BENCHMARK(BM_GradEval<der_cbgg, limiter_minmod>)->Apply(thread_args);
BENCHMARK(BM_GradEval<der_cbgg, limiter_bj>)->Apply(thread_args);
BENCHMARK(BM_GradEval<der_cbgg, limiter_lcdv>)->Apply(thread_args);
BENCHMARK(BM_GradVecEval<limiter_none>)->Apply(thread_args);
BENCHMARK(BM_GradVecEval<limiter_vanleer>)->Apply(thread_args);
BENCHMARK(BM_FaceValues)->Apply(thread_args);
BENCHMARK(BM_CoefficientSetUp)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kav

BENCHMARK_MAIN();
