// One implicit flow step, set up by the program from a control file, on three cases:
//   basin  a closed square basin of n by n 100 m cells (depth 5 to 10 m) sloshing from a tilted
//          surface;
//   open   the same basin with open boundaries: a river flux of 1 m3/s per metre of width in
//          through the west column, a water level of 0 holding the east column;
//   mesh   a mesh of about n cells on a jittered lattice of 100 m squares, every third square
//          cut into two triangles, the basin's depths and tilt (n = 200000: 200,725 cells).
// And, to set beside the step, one output step writing the water level and the current (with
// its magnitude) of the basin into its result files; the statistics step of the flow group on
// the same basin; one salinity step carrying a salt blob in the same basin; and one sediment
// step (its iterations with the bed change and the new bed) over a sand bed of one or four size
// classes.
//
// Arguments: n, and the thread count (0: all cores). Every flow-step benchmark reports
// "cells*steps/s" (active cells times steps per second), the outer iterations per step, the
// share of each phase of the step (factorisation, triangular solves, other solver work,
// assembly, gradients and corrections, the rest) and the step's time against the bandwidth
// bound of its bytes (flow_step_phases.h). bench/speedup.sh runs the steps at 1, 2, 4 and 8
// threads and prints the speed-ups.
//
// Measured on an 8-core machine (Release) shared with other builds (load average near 28), one
// thread: on 500 by 500 the flow step took 1.8 s in 7 outer iterations and the statistics step of
// the flow group 18 ms, 1.0 % of it.
//
// The team each step takes is the faster of its team and one thread, found by the run's first
// steps (team_trial.h); OMP_DYNAMIC=false keeps the team asked for. With STEP_TIMES=1 in the
// environment each timed step of BM_FlowStep and the others prints a line to standard error:
// seconds since the first, the step's milliseconds and its threads (to watch a run's steps
// while the machine's load changes).
//
// bench/speedup.sh on the same machine (load average 11 to 15, minimum of two runs), passive
// waits: the 500 by 500 step took 1.18 s at 1 thread (45 % factorisation, 14 % triangular
// solves, about 5 times the bandwidth bound of its 9.3 GB), 4.07 s at 2 threads (the triangular
// solves through the row pipeline), 1.23 s at 4 and 1.15 s at 8; the mesh of 200,725 cells
// 3.35 s at 1 thread (16 outer iterations) and 2.90 to 3.13 s at 2 to 8. With the OpenMP
// runtime's spinning waits (GOMP_SPINCOUNT=300000) the 500 by 500 step took 11.2 s at 8 threads.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "bench_grids.h"
#include "flow_step_phases.h"
#include "model/flow_model.h"
#include "output/global_output.h"
#include "reference_bicgstab.h"
#include "run/flow_driver.h"
#include "run/simulation.h"
#include "run/wait_policy.h"

namespace kav {
namespace {

enum class Kind { basin, open, mesh };

// The grid files of a case in dir; returns the cards that name them.
std::string write_basin(const std::filesystem::path& dir, int n, bool open) {
  bench::write_square_cart(dir / "basin.cart", n,
                           [n](int i, int j) { return 5.0 + 5.0 * (i + j) / (2.0 * n); });
  if (!open) return "GRID_FILE basin.cart\n";
  return "GRID_FILE basin.cart\nMANNINGS_N_CONSTANT 0.025\n" +
         bench::write_edge_boundaries(dir, n, 100.0 * n);
}

// A jittered m by m lattice of 100 m squares (interior nodes moved by up to a fifth of a side),
// every third square cut into two triangles: m = sqrt(3 cells / 4).
std::string write_mesh(const std::filesystem::path& dir, int cells, double& side) {
  const int m = static_cast<int>(std::lround(std::sqrt(0.75 * cells)));
  side = 100.0 * m;
  std::mt19937 rng(20261212);
  std::uniform_real_distribution<double> jitter(-20.0, 20.0);
  std::ofstream mesh(dir / "basin.2dm");
  mesh << "MESH2D\n";
  auto node = [m](int i, int j) { return j * (m + 1) + i + 1; };
  int e = 0, k = 0;
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < m; ++i) {
      const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      if (++k % 3 == 0) {
        mesh << fmt::format("E3T {} {} {} {} 1\nE3T {} {} {} {} 1\n", e + 1, a, b, c, e + 2, a, c,
                            d);
        e += 2;
      } else {
        mesh << fmt::format("E4Q {} {} {} {} {} 1\n", ++e, a, b, c, d);
      }
    }
  }
  for (int j = 0; j <= m; ++j) {
    for (int i = 0; i <= m; ++i) {
      const bool inner = i > 0 && i < m && j > 0 && j < m;
      const double x = 100.0 * i + (inner ? jitter(rng) : 0.0);
      const double y = 100.0 * j + (inner ? jitter(rng) : 0.0);
      mesh << fmt::format("ND {} {:.17g} {:.17g} {:.17g}\n", node(i, j), x, y,
                          5.0 + 5.0 * (x + y) / (2.0 * side));
    }
  }
  return "GRID_FILE basin.2dm\n";
}

struct Basin {
  std::filesystem::path dir;
  std::ostringstream out;
  std::istringstream in;
  std::unique_ptr<Simulation> sim = std::make_unique<Simulation>();
  FlowModel* m = &sim->flow_model;

  Basin(int n, int threads, const std::string& extra_cards = {}, Kind kind = Kind::basin) {
    dir = std::filesystem::temp_directory_path() / fmt::format("kav_bench_flow_step_{}_{}_{}",
                                                               static_cast<int>(kind), n,
                                                               static_cast<long>(getpid()));
    std::filesystem::create_directories(dir);
    double L = 100.0 * n;
    const std::string grid =
        kind == Kind::mesh ? write_mesh(dir, n, L) : write_basin(dir, n, kind == Kind::open);
    const std::string control = (dir / "basin.kvcards").string();
    std::ofstream(control) << fmt::format(
        "KAV_VERSION 4.1\n{}HYDRO_TIMESTEP 60 sec\n"
        "SIMULATION_DURATION 1000 hrs\nRAMP_DURATION 0 days\nNUM_THREADS {}\n"
        "TIME_SERIES_1 1 0.0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n{}END_PARAMETERS\n",
        grid, threads > 0 ? threads : omp_get_num_procs(), extra_cards);
    sim->diag.out = &out;
    sim->diag.in = &in;
    flow_open(*sim, control);
    sim->diag.diag_file.clear();  // the lines of every step would only fill the disk

    // A surface tilted by 10 cm across the basin.
    flow_set_level(*m, sim->diag, [&](double x, double) { return 0.1 * (x / L - 0.5); });
  }
  ~Basin() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void step() {
    flow_advance(*m, sim->diag);
    out.str("");
  }
};

// What a trial found: 0 still open (or never tried), 1 one thread, 2 the team.
double verdict_code(const TeamTrial& t) {
  return t.verdict == TeamTrial::Verdict::open  ? 0.0
         : t.verdict == TeamTrial::Verdict::one ? 1.0
                                                : 2.0;
}

// Timed steps of a case after one untimed step, which settles the solver storage, and after the
// steps in which a run on more than one thread tries its team against one thread
// (team_trial.h): the timed steps run as the rest of a run does. Every thread count leaves the
// same steps untimed, so that each times the same steps of the sloshing basin (later steps take
// fewer outer iterations). "team" is the thread count the steps ran on (one where the trial
// found one thread faster); "step trial", "factor trial" and "pass trial" what the trials of
// the step, of the factorisation's pipeline and of the substitutions' pipeline found (0 open or
// never tried, 1 one thread, 2 the team), "pair trial" how the momentum pair runs (1 side by
// side, 2 on the team); "factor team" and "pass team" the threads of the
// pipelines' team (fewer than "team" where their trials halved it).
void time_steps(benchmark::State& state, Kind kind) {
  const int n = static_cast<int>(state.range(0));
  Basin b(n, static_cast<int>(state.range(1)), {}, kind);
  b.step();
  for (int k = 0; k < TeamTrial::kFirst + 2 * TeamTrial::kPairs; ++k) b.step();
  bench::phases_reset(*b.m);
  double elapsed = 0.0;
  long steps = 0, iterations = 0;
  const bool trace = std::getenv("STEP_TIMES") != nullptr;
  const double start = omp_get_wtime();
  for (auto _ : state) {
    const double t0 = omp_get_wtime();
    b.step();
    const double t1 = omp_get_wtime();
    elapsed += t1 - t0;
    if (trace) fmt::print(stderr, "{:.2f} {:.1f} {}\n", t1 - start, 1e3 * (t1 - t0), omp_get_max_threads());
    iterations += b.m->flow_iter;
    ++steps;
  }
  bench::phases_report(state, *b.m, steps, elapsed, iterations);
  state.counters["ns/cell-step"] =
      steps > 0 ? 1e9 * elapsed / (static_cast<double>(steps) * b.m->grid.ncells) : 0.0;
  state.counters["team"] = omp_get_max_threads();  // as the last step left it
  state.counters["step trial"] = verdict_code(b.m->step.team);
  state.counters["factor trial"] = verdict_code(b.m->solvers.ilu.pipeline.factor_trial);
  state.counters["pass trial"] = verdict_code(b.m->solvers.ilu.pipeline.trial);
  // 1: the momentum pair side by side on a thread each, 2: one after the other on the team.
  state.counters["pair trial"] = verdict_code(b.m->solvers.pair_trial);
  // The threads the two pipelines run on where their trials chose the team (a halved team where
  // the whole one lost).
  const RowPipeline& p = b.m->solvers.ilu.pipeline;
  state.counters["factor team"] = trial_team(p.factor_trial, omp_get_max_threads());
  state.counters["pass team"] = trial_team(p.trial, omp_get_max_threads());
  omp_set_num_threads(1);
}

void BM_FlowStep(benchmark::State& state) {
  time_steps(state, Kind::basin);
}
void BM_FlowStepOpen(benchmark::State& state) {
  time_steps(state, Kind::open);
}
void BM_FlowStepMesh(benchmark::State& state) {
  time_steps(state, Kind::mesh);
}

// The output step at a listed time: water level to "basin_wse.h5", current and its magnitude to
// "basin_vel.h5", each output appending one time step.
void BM_OutputStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Basin b(n, static_cast<int>(state.range(1)));
  b.step();
  FlowModel& m = *b.m;
  const OutputFields x{m.grid,       m.flow,        m.hydro,
                       m.friction,   m.der_coef_b,  flow_time_scheme(m.clock, m.hydro),
                       m.clock.ramp, m.step.precip, m.forcing};
  for (auto _ : state) {
    for (int g : {og_wse, og_vel}) m.output.group(g).next_index = 1;
    m.clock.timehrs = 0.0;
    output_eval(m.output, x, m.clock, b.sim->diag);
    b.out.str("");
  }
  state.counters["cells*outputs/s"] =
      benchmark::Counter(static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate);
  omp_set_num_threads(1);
}

// The flow statistics' accumulation of one step, to set beside BM_FlowStep of the same size. A
// step already counted is not counted again, so each timed call comes a hundredth of a second
// after the one before: no window of an hour ends among the timed calls ("outputs" shows it).
void BM_StatEval(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Basin b(n, static_cast<int>(state.range(1)), "FLOW_STATISTICS 0 1000 1\n");
  b.step();
  FlowModel& m = *b.m;
  const StatFields x{m.grid, m.flow, m.hydro, m.der_coef_b, m.output.time_ref_out, 0};
  RunClock c = m.clock;
  stat_eval(m.stat, x, c, b.sim->diag);  // closes the window of time 0
  b.out.str("");
  for (auto _ : state) {
    c.time_sec_d += 0.01;
    c.time_sec = c.time_sec_d;
    stat_eval(m.stat, x, c, b.sim->diag);
  }
  state.counters["cells*steps/s"] =
      benchmark::Counter(static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["outputs"] =
      static_cast<double>(b.out.str().find("Writing Flow Statistics") != std::string::npos);
  state.counters["steps counted"] = m.stat.flow.count;
  omp_set_num_threads(1);
}

BENCHMARK(BM_StatEval)
    ->Args({200, 1})
    ->Args({500, 1})
    ->Args({500, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The salinity step alone, after one flow step, on a field of 30 ppt with a blob of 34 ppt in
// the middle of the basin.
void BM_SalinityStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Basin b(n, static_cast<int>(state.range(1)), "CALC_SALINITY ON\n");
  FlowModel& m = *b.m;
  const double c = 50.0 * n;
  for (int i = 1; i <= m.grid.ncellsD; ++i) {
    const double r2 = (m.grid.x(i) - c) * (m.grid.x(i) - c) + (m.grid.y(i) - c) * (m.grid.y(i) - c);
    m.sal_state.sal(i) = m.sal_state.sal1(i) = 30.0 + 4.0 * std::exp(-r2 / (0.01 * c * c));
  }
  b.step();
  for (auto _ : state) {
    sal_imp(m, b.sim->diag);
    b.out.str("");
  }
  state.counters["cells*steps/s"] =
      benchmark::Counter(static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["iterations"] = m.sal_state.iterations;
  omp_set_num_threads(1);
}

BENCHMARK(BM_SalinityStep)
    ->Args({500, 1})
    ->Args({500, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sediment step alone, after one flow step, with 0.1 kg/m3 in suspension at the start:
// arguments n, the number of size classes (1 or 4) and the thread count.
void BM_SedimentStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string cards = state.range(1) == 1
                                ? "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\n"
                                : "CALC_SEDIMENT_TRANSPORT ON\n"
                                  "SEDIMENT_SIZE_CLASS_DIAMETERS 4 0.1 0.2 0.4 0.8\n"
                                  "SEDIMENT_SIZE_CLASS_FRACTIONS 4 1 1 1 1\n";
  Basin b(n, static_cast<int>(state.range(2)), cards);
  FlowModel& m = *b.m;
  // Sediment in suspension settles and the iterations have work to do.
  m.sed_state.Ctk.fill(0.1);
  m.sed_state.Ctk1.fill(0.1);
  b.step();
  long iterations = 0;
  for (auto _ : state) {
    sed_imp(m, b.sim->diag);
    iterations += m.sed_state.sed_iter;
    b.out.str("");
  }
  state.counters["cells*steps/s"] =
      benchmark::Counter(static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["iterations"] =
      static_cast<double>(iterations) / static_cast<double>(state.iterations());
  omp_set_num_threads(1);
}

BENCHMARK(BM_SedimentStep)
    ->Args({500, 1, 1})
    ->Args({500, 1, 0})
    ->Args({500, 4, 1})
    ->Args({500, 4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_OutputStep)
    ->Args({200, 0})
    ->Args({500, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The step per cell-step from 100 by 100 to 800 by 800 on 1, 2 and all threads; 500 by 500 also
// on 4 and 8.
BENCHMARK(BM_FlowStep)
    ->ArgsProduct({{100, 200, 400, 800}, {1, 2, 0}})
    ->ArgsProduct({{500}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_FlowStepOpen)
    ->ArgsProduct({{500}, {1, 2, 4, 8}})
    ->Args({500, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_FlowStepMesh)
    ->ArgsProduct({{200000}, {1, 2, 4, 8}})
    ->Args({200000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The yardstick of the 200 by 200 step at one thread: a plain serial ILU(0)-preconditioned
// BiCGSTAB of 20 iterations on the five-point operator of the same size, in compressed rows,
// factorisation included.
void BM_ReferenceBicgstab(benchmark::State& state) {
  bench::ReferenceSystem s = bench::reference_system(static_cast<int>(state.range(0)));
  double res = 0.0;
  for (auto _ : state) res = bench::reference_solve(s, 20);
  state.counters["residual"] = res;
}
BENCHMARK(BM_ReferenceBicgstab)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The step of an n by n basin at one thread set beside the yardstick of the same size in one
// sitting: each iteration sets the basin up afresh and, after the untimed step that settles the
// solver storage, times its next three steps (the steps that BM_FlowStep times, the same work in
// every iteration), each followed by a reference solve, so that on a shared machine both meet
// the same load. "x reference" is the fastest step over the fastest reference solve ("step ms",
// "reference ms"); "outer iterations" those of the three steps.
void BM_FlowStepVsReference(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::ReferenceSystem s = bench::reference_system(n);
  double best_step = INFINITY, best_ref = INFINITY, res = 0.0;
  long outer = 0, steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Basin b(n, 1);
    b.step();
    state.ResumeTiming();
    for (int k = 0; k < 3; ++k) {
      const double t0 = omp_get_wtime();
      b.step();
      const double t1 = omp_get_wtime();
      res = bench::reference_solve(s, 20);
      const double t2 = omp_get_wtime();
      best_step = std::min(best_step, t1 - t0);
      best_ref = std::min(best_ref, t2 - t1);
      outer += b.m->flow_iter;
      ++steps;
    }
  }
  benchmark::DoNotOptimize(res);
  state.counters["step ms"] = 1e3 * best_step;
  state.counters["reference ms"] = 1e3 * best_ref;
  state.counters["x reference"] = best_step / best_ref;
  state.counters["outer iterations"] = static_cast<double>(outer) / static_cast<double>(steps);
  omp_set_num_threads(1);
}
BENCHMARK(BM_FlowStepVsReference)
    ->Arg(200)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The steps and reference solves of one iteration of BM_FlowStepVsReference, run once, for an
// instruction count (valgrind --tool=callgrind), which a shared machine does not disturb as it
// does the times: the inclusive counts of counted_steps and of reference_solve, each over three
// calls, give the instruction ratio. Not timed: one iteration, the set-up included.
[[gnu::noinline]] void counted_steps(Basin& b, int steps) {
  for (int k = 0; k < steps; ++k) b.step();
}
void BM_FlowStepInstructions(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::ReferenceSystem s = bench::reference_system(n);
  double res = 0.0;
  for (auto _ : state) {
    Basin b(n, 1);
    b.step();
    counted_steps(b, 3);
    for (int k = 0; k < 3; ++k) res = bench::reference_solve(s, 20);
  }
  benchmark::DoNotOptimize(res);
  omp_set_num_threads(1);
}
BENCHMARK(BM_FlowStepInstructions)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kav

// The program's own wait policy, so that the steps run as the program runs them.
int main(int argc, char** argv) {
  kav::omp_wait_policy_default(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
