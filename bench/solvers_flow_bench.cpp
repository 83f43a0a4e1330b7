// The incomplete LU factorisation and its triangular solves on the flow step's own matrices: the
// U and V momentum equations and the pressure correction of a 500 by 500 basin of 100 m cells
// (depth 5 to 10 m) sloshing from a tilted surface, taken after three steps. The pressure
// correction's coefficients are the last ones the step assembled; the momentum coefficients are
// assembled once more from the state at the end of the step (on a closed basin no boundary
// terms change them). Beside them a triad loop a[i] = b[i] + s*c[i] over arrays far larger than
// the caches gives the memory bandwidth that one core reaches, as the reference of the
// triangular solves: "GB/s" counts the bytes each must move at least (triad: 24 per element;
// solve: 12 per factor entry and 56 per row, in the two passes).
//
// Run at one thread: OMP_NUM_THREADS=1 ./bench_solvers_flow --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flow/convection.h"
#include "flow/flow_step.h"
#include "model/flow_model.h"
#include "run/flow_driver.h"
#include "run/simulation.h"
#include "solvers/row_pipeline.h"
#include "solvers/solvers_internal.h"

namespace kav {
namespace {

// The 500 by 500 basin, set up by the program from a control file and started from a tilted
// surface.
struct Basin {
  static constexpr int n = 500;
  std::ostringstream out;
  std::istringstream in;
  std::unique_ptr<Simulation> sim = std::make_unique<Simulation>();
  FlowModel& m = sim->flow_model;

  Basin() {
    // A folder of this process's own, so that runs side by side do not share it.
    const auto dir = std::filesystem::temp_directory_path() /
                     fmt::format("kav_bench_solvers_flow_{}", static_cast<long>(getpid()));
    std::filesystem::create_directories(dir);
    {
      std::ofstream grid(dir / "basin.cart");
      grid << fmt::format("GRID_NUMBER_CELLS_X {0}\nGRID_NUMBER_CELLS_Y {0}\n", n);
      grid << "GRID_RESOLUTION_X_BEGIN\n";
      for (int i = 0; i < n; ++i) grid << "100\n";
      grid << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
      for (int i = 0; i < n; ++i) grid << "100\n";
      grid << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) grid << 5.0 + 5.0 * (i + j) / (2.0 * n) << '\n';
      grid << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
      for (int k = 0; k < n * n; ++k) grid << "1\n";
      grid << "GRID_ACTIVITY_END\n";
    }
    std::ofstream(dir / "basin.kvcards")
        << "KAV_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 60 sec\n"
           "SIMULATION_DURATION 10 hrs\nRAMP_DURATION 0 days\nNUM_THREADS 1\nEND_PARAMETERS\n";
    sim->diag.out = &out;
    sim->diag.in = &in;
    flow_open(*sim, (dir / "basin.kvcards").string());
    sim->diag.diag_file.clear();
    std::filesystem::remove_all(dir);
    flow_set_level(m, sim->diag, [&](double x, double) { return 0.1 * (x / (100.0 * n) - 0.5); });
  }
  void step() {
    flow_advance(m, sim->diag);
    out.str("");
  }
};

// The three matrices in compressed-row form, with the solver settings of the run.
struct FlowMatrices {
  SolverSettings settings;
  CsrMatrix eq[3];  // U, V, pressure correction

  FlowMatrices() {
    Basin b;
    for (int s = 0; s < 3; ++s) b.step();
    FlowModel& m = b.m;
    const GridGeometry& g = m.grid;
    const SolverMesh mesh{g.grid_type, g.ncells, g.ncellsD, g.nmaxfaces, &g.ncface, &g.cell2cell};
    settings = m.solvers.settings;
    FlowState& f = m.flow;
    auto fill = [&](CsrMatrix& c, const Array1<double>& sp, int ieq) {
      const double r = settings.relax[static_cast<size_t>(ieq - 1)];
      std::vector<double> ap(static_cast<size_t>(g.ncells));
      for (int i = 1; i <= g.ncells; ++i) {
        double sa = 0.0;
        for (int k = 1; k <= g.ncface(i); ++k) sa += f.acoef(k, i);
        ap[static_cast<size_t>(i - 1)] = (sa - sp(i)) / r;
      }
      csr_pattern(c, mesh);
      coef2csr(c, cell_system(mesh, m.solvers.four_faces, f.acoef, ap.data(), f.su.data()));
    };
    fill(eq[2], f.sp, eq_pressure);
    coeffsourcesink_uv(f, g, conv_momentum(m.hydro.advection_scheme), m.friction, m.forcing,
                       m.step.fric_aux_b);
    fill(eq[0], f.spu, eq_u);
    fill(eq[1], f.spv, eq_v);
  }
};

FlowMatrices& matrices() {
  static FlowMatrices fm;
  return fm;
}

constexpr const char* eq_names[] = {"U", "V", "pressure"};

// The argument is the equation: 0 U, 1 V, 2 pressure correction.
void BM_FlowIlutp(benchmark::State& st) {
  omp_set_num_threads(1);
  FlowMatrices& fm = matrices();
  const CsrMatrix& c = fm.eq[st.range(0)];
  IluFactors f;
  for (auto _ : st) ilutp(c, fm.settings, f);
  st.SetLabel(eq_names[st.range(0)]);
  st.counters["entries/row"] = static_cast<double>(f.lcol.size() + f.ucol.size()) / f.n;
  st.counters["rows/s"] = benchmark::Counter(c.n, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FlowIlutp)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The factorisation on several threads (the arguments: the equation as above, the thread
// count), through the row pipeline where the factors' thresholds let it run.
void BM_FlowIlutpThreads(benchmark::State& st) {
  omp_set_num_threads(static_cast<int>(st.range(1)));
  FlowMatrices& fm = matrices();
  const CsrMatrix& c = fm.eq[st.range(0)];
  IluFactors f;
  for (auto _ : st) ilutp(c, fm.settings, f);
  st.SetLabel(eq_names[st.range(0)]);
  st.counters["rows/s"] = benchmark::Counter(c.n, benchmark::Counter::kIsIterationInvariantRate);
  omp_set_num_threads(1);
}
BENCHMARK(BM_FlowIlutpThreads)
    ->ArgsProduct({{2}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Forward and backward substitution with the factors of the equation (the argument as above).
void BM_FlowIluSolve(benchmark::State& st) {
  omp_set_num_threads(1);
  FlowMatrices& fm = matrices();
  const CsrMatrix& c = fm.eq[st.range(0)];
  IluFactors f;
  ilutp(c, fm.settings, f);
  std::vector<double> r(static_cast<size_t>(c.n), 1.0), z(static_cast<size_t>(c.n));
  for (auto _ : st) {
    ilu_solve(f, r.data(), z.data());
    benchmark::DoNotOptimize(z.data());
  }
  st.SetLabel(eq_names[st.range(0)]);
  const double bytes = 12.0 * static_cast<double>(f.lcol.size() + f.ucol.size()) + 56.0 * c.n;
  st.counters["GB/s"] =
      benchmark::Counter(bytes * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FlowIluSolve)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The substitutions on several threads (the arguments: the equation as above, the thread count),
// sent through the row pipeline from two threads, whatever the thresholds the program keeps, to
// show what the pipeline gives at this size. The
// result must be the sequential loop's to the bit; the benchmark stops with an error otherwise.
void BM_FlowIluSolveThreads(benchmark::State& st) {
  const int threads = static_cast<int>(st.range(1));
  omp_set_num_threads(threads);
  FlowMatrices& fm = matrices();
  const CsrMatrix& c = fm.eq[st.range(0)];
  IluFactors f;
  f.pipeline.min_rows_per_thread = 1;
  f.pipeline.min_threads = 2;
  ilutp(c, fm.settings, f);
  std::vector<double> r(static_cast<size_t>(c.n)), z(r.size()), z1(r.size());
  for (size_t i = 0; i < r.size(); ++i) r[i] = 1.0 + 1e-3 * static_cast<double>(i % 97);
  for (auto _ : st) {
    ilu_solve(f, r.data(), z.data());
    benchmark::DoNotOptimize(z.data());
  }
  const bool piped = threads > 1 && row_pipeline_parallel(&f.pipeline, c.n, true);
  omp_set_num_threads(1);
  ilu_solve(f, r.data(), z1.data());
  if (z1 != z) st.SkipWithError("the pipeline's result differs from the sequential loop's");
  st.SetLabel(fmt::format("{}{}", eq_names[st.range(0)], piped ? ", pipeline" : ""));
  const double bytes = 12.0 * static_cast<double>(f.lcol.size() + f.ucol.size()) + 56.0 * c.n;
  st.counters["GB/s"] =
      benchmark::Counter(bytes * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FlowIluSolveThreads)
    ->ArgsProduct({{2}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The time for one thread to hand a value to another and get an answer back: two threads pass a
// counter to and fro through two cache lines. Every wait of the row pipelines costs at least one
// way of this, and every value a row reads from a row that another core has just computed costs
// about as much again, beside the few nanoseconds a substitution row takes on one core.
void BM_CoreRoundTrip(benchmark::State& st) {
  struct alignas(64) Line {
    std::atomic<long> v{0};
  };
  Line ping, pong;
  constexpr long trips = 100000;
  std::atomic<bool> done{false};
  std::thread other([&] {
    for (long seen = 0; !done.load(std::memory_order_acquire);) {
      const long v = ping.v.load(std::memory_order_acquire);
      if (v != seen) {
        seen = v;
        pong.v.store(v, std::memory_order_release);
      }
    }
  });
  long k = 0;
  double seconds = 0.0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < trips; ++i) {
      ping.v.store(++k, std::memory_order_release);
      while (pong.v.load(std::memory_order_acquire) != k) {
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  done.store(true, std::memory_order_release);
  other.join();
  st.counters["ns/trip"] = seconds * 1e9 / static_cast<double>(k);
}
BENCHMARK(BM_CoreRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pressure-correction factorisation on one thread, pinned to each processor of the
// machine in turn (the best of three on each): a parallel loop split evenly among the threads
// waits for its slowest processor, and a pipeline of rows moves at its slowest thread's pace.
// "slow cpus" counts the processors that took more than 1.3 times the fastest.
void BM_FlowIlutpOnEachCpu(benchmark::State& st) {
  omp_set_num_threads(1);
  FlowMatrices& fm = matrices();
  const CsrMatrix& c = fm.eq[2];
  IluFactors f;
  cpu_set_t all;
  CPU_ZERO(&all);
  if (sched_getaffinity(0, sizeof all, &all) != 0) {
    st.SkipWithError("sched_getaffinity failed");
    return;
  }
  std::vector<double> best;
  for (auto _ : st) {
    best.clear();
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &all)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (sched_setaffinity(0, sizeof one, &one) != 0) continue;
      double b = 1e30;
      for (int rep = 0; rep < 3; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        ilutp(c, fm.settings, f);
        b = std::min(
            b, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                   .count());
      }
      best.push_back(b);
    }
    sched_setaffinity(0, sizeof all, &all);
  }
  if (best.empty()) return;
  const double lo = *std::min_element(best.begin(), best.end());
  const double hi = *std::max_element(best.begin(), best.end());
  st.counters["fastest ms"] = lo;
  st.counters["slowest ms"] = hi;
  st.counters["slow cpus"] = static_cast<double>(
      std::count_if(best.begin(), best.end(), [&](double b) { return b > 1.3 * lo; }));
  std::string each;
  for (double b : best) each += fmt::format("{}{:.0f}", each.empty() ? "" : " ", b);
  st.SetLabel("ms on each cpu: " + each);
}
BENCHMARK(BM_FlowIlutpOnEachCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Steps of the basin, each step's last pressure-correction solve with its restart cycles and
// how it stopped; "spent" is the share of steps in which it spent all its cycles. With
// KAV_BENCH_HISTORY set, the residual history of each such solve goes to the standard error.
void BM_FlowStepPressureCycles(benchmark::State& st) {
  omp_set_num_threads(1);
  Basin b;
  b.step();
  const bool show = std::getenv("KAV_BENCH_HISTORY") != nullptr;
  double steps = 0, spent = 0, cycles = 0, iterations = 0;
  for (auto _ : st) {
    b.step();
    const SolverOutcome& o = b.m.solvers.outcome[eq_pressure - 1];
    steps += 1;
    cycles += o.iterations;
    iterations += b.m.flow_iter;
    const bool all = o.stop != SolverStop::converged;
    spent += all;
    if (show) {
      fmt::print(stderr, "step {} outer iterations {} last pressure solve: {} after {} cycles\n",
                 b.m.clock.nstep, b.m.flow_iter, solver_stop_name(o.stop), o.iterations);
      for (const auto& [beta, rho] : b.m.solvers.gmres_history)
        fmt::print(stderr, "  true residual {:.6e}  estimate {:.6e}  target {:.6e}\n", beta, rho,
                   1e-3 * b.m.solvers.gmres_history.front()[0]);
    }
  }
  st.counters["spent"] = spent / steps;
  st.counters["cycles"] = cycles / steps;
  st.counters["outer iterations"] = iterations / steps;
}
BENCHMARK(BM_FlowStepPressureCycles)->Iterations(12)->Unit(benchmark::kMillisecond);

// The triad over 2^24 doubles per array (three arrays of 128 MiB).
void BM_Triad(benchmark::State& st) {
  const size_t n = size_t{1} << 24;
  std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
  const double s = 0.5;
  for (auto _ : st) {
    double* ap = a.data();
    const double* bp = b.data();
    const double* cp = c.data();
    for (size_t i = 0; i < n; ++i) ap[i] = bp[i] + s * cp[i];
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  st.counters["GB/s"] = benchmark::Counter(24.0 * static_cast<double>(n) * 1e-9,
                                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Triad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kav

BENCHMARK_MAIN();
