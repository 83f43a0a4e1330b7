// One propagation of the spectral wave model over a plane beach of 400 columns by 300 rows
// (10 m cells, 1:50 from 12 m to dry land), 35 direction bins and 25 frequencies, with the
// point solver's sweep on 1 to 8 threads.
//
// The second argument lays a longshore current of 0.5 m/s over the beach (0: none). "cbf/s/thread"
// counts wet cells x bins x frequencies per second and thread, "cells/s" the same per second;
// "sweep_rows/s/thread" counts the solver's variables times its sweeps per second and thread.
// BM_WavePropagationSmall is the same beach 20 rows wide, short enough to run under callgrind:
//   valgrind --tool=callgrind build-bench/bench_wave_prop --benchmark_filter=Small/1/0
//
// Instructions of wave_propagate in the 20-row case at 1 thread (callgrind, which a busy machine
// does not disturb), before and after the dispersion relation's direction-free part, its edge
// terms and the bins' sines and cosines were made once per cell and frequency:
//   no current   8.57 G -> 2.82 G (3.04 times fewer)
//   0.5 m/s      11.94 G -> 6.51 G (1.83 times fewer)
// and then with the previous column's intrinsic frequencies and the shared corners' speeds kept
// from the column before, and each cell's direction-free part shared with the assembly:
//   no current   2.82 G -> 2.68 G (3.19 times fewer than at first)
//   0.5 m/s      6.51 G -> 5.17 G (2.31 times fewer than at first)
// and then with one team for all of a system's sweeps (none on one thread), each row's
// neighbours listed once per solve, and the wind terms' row factors made once per row:
//   no current   2.68 G -> 2.33 G (3.68 times fewer than at first)
//   0.5 m/s      5.17 G -> 4.80 G (2.49 times fewer than at first)
// The full case without a current on 6 cores under a load average of 25 to 30 (wall time; CPU
// time in brackets; indicative only): at 1 thread 5.83 s (5.20 s) -> 4.11 s (3.42 s); at 4
// threads 674 s (101 s) -> 136 s (36.6 s). Under such a load a thread that loses its core
// holds every barrier of the sweep (two a sweep) for a time slice, so more threads are far
// slower than one; only a quiet machine shows what they gain.
// The full case at 1 thread on a machine under a load average of about 30 (wall time; CPU time
// in brackets): 56.3 s (16.0 s) -> 15.9 s (4.4 s) without a current, 106 s (27.8 s) -> 37.4 s
// (16.2 s) with one. With the relation shared, the point solver's sweep, which is all the
// threads share, is a larger part; an earlier loaded run found no gain from more threads.
// Since then one team serves a whole column: every stage of a column system (the intrinsic
// frequencies, the corner speeds, the system's rows, the solver's preparation and sweeps, the
// limiter, the smoothing and the new energies) shares the column's rows, the stages parted by a
// barrier that spins and then yields (OpenMP's passive policy put the threads to sleep at every
// one of them). The team never exceeds the process's cores. On 3 cores of an 8-core machine
// whose other cores were busy (taskset -c 0,1,3; wall time, s; no current / 0.5 m/s):
//   1 thread 3.36 / 10.9, 2 threads 2.28 / 5.76, 8 threads (cut to 3) 1.62 / 3.88
// and with OMP_WAIT_POLICY=PASSIVE 3.24 / 10.4, 2.24 / 6.15, 1.62 / 4.12; the code before on
// the same cores: 1 thread 3.28 / 11.0, 2 threads 3.05 / 10.6.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "wave_model/prop_case.h"

namespace kav {
namespace {

constexpr int kCols = 400, kRows = 300, kSmallRows = 20, kBins = 35, kFreq = 25;

std::unique_ptr<testing::PropCase> make_case(int rows, int threads, bool current) {
  auto c = std::make_unique<testing::PropCase>(
      kCols, rows, 10.0, 10.0, [](int i, int) { return 12.0 - (i - 0.5) * 10.0 / 50.0; });
  std::vector<double> f;
  for (int s = 0; s < kFreq; ++s) f.push_back(0.05 + 0.01 * s);
  c->spectrum(f, 0.01, kBins, 18, 6, 1.0);
  for (int s = 1; s <= kFreq; ++s)
    for (int d = 14; d <= 22; ++d) c->w.wave_spec(s, d) = 1e-3;
  if (current)
    for (int i = 1; i <= kCols; ++i)
      for (int j = 1; j <= rows; ++j) c->w.wave_curr_v_local(i, j) = 0.5;
  c->w.prop.threads = threads;
  return c;
}

void propagate(benchmark::State& state, int rows) {
  const int threads = static_cast<int>(state.range(0));
  const bool current = state.range(1) != 0;
  long long wet = 0, sweeps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto c = make_case(rows, threads, current);
    state.ResumeTiming();
    c->run();
    state.PauseTiming();
    wet = 0;
    sweeps = c->w.prop.sweep_rows;
    for (int i = 1; i <= kCols; ++i)
      for (int j = 1; j <= rows; ++j) wet += c->w.wave_depth_local(i, j) >= 0.01 ? 1 : 0;
    state.ResumeTiming();
  }
  const double cbf = static_cast<double>(wet) * kBins * kFreq;
  state.counters["cbf/s/thread"] =
      benchmark::Counter(cbf / threads, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cells/s"] =
      benchmark::Counter(cbf, benchmark::Counter::kIsIterationInvariantRate);
  // Variables times solver sweeps, per second and per thread.
  state.counters["sweep_rows/s/thread"] =
      benchmark::Counter(static_cast<double>(sweeps) / threads, benchmark::Counter::kIsRate);
  state.counters["sweeps_per_var"] = static_cast<double>(sweeps) / cbf;
}

void BM_WavePropagation(benchmark::State& state) {
  propagate(state, kRows);
}

void BM_WavePropagationSmall(benchmark::State& state) {
  propagate(state, kSmallRows);
}

BENCHMARK(BM_WavePropagation)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK(BM_WavePropagationSmall)
    ->ArgsProduct({{1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kav

BENCHMARK_MAIN();
