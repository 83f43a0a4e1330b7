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
// Measured on a shared 8-core machine under a load average of about 27 to 36 from other
// builds, one iteration each (wall time; the figures are pessimistic and noisy):
//   1 thread                          26.6 s   3.36 M variable-sweeps/s/thread, 0.59 M cells/s
//   2 threads, OMP_WAIT_POLICY=passive 23.1 s  1.94 M variable-sweeps/s/thread, 0.68 M cells/s
//   4 threads, passive                33.2 s   0.67 M variable-sweeps/s/thread
//   8 threads, passive                33.7 s   0.33 M variable-sweeps/s/thread
//   2 threads, default (spinning) wait 163 s; 4 threads over 600 s (stopped)
// Every run makes 5.67 sweeps per variable. A profile of the 1-thread run (perf, 199 Hz) puts
// about 72 % of the time in the dispersion relation and the assembly's functions (pow 27 %,
// wave_dispersion_current 15 %, expm1 and tanh 17 %, sincos 8 %, exp 4 %), 7 % in the assembly
// itself and only about 6 % in the point solver's sweep, which is all the threads share: the
// speed-up cannot exceed about 1.06 (the differences above are the machine's noise), and a
// spinning wait on an oversubscribed machine costs far more than that.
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
