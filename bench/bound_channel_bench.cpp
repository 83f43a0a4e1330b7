// One implicit flow step on a channel of n by n 100 m cells, 5 m deep, with both kinds of open
// boundary: a flux of 2 m3/s per metre of width entering through the west column and a water
// level of 0 holding the east column, set up by the program from a control file and run to a
// moving state before timing. Beside the step, the boundary routines alone on the same state:
// the forcing evaluation once a step, and per outer iteration the flux distribution with the
// boundary face fluxes (twice), the momentum terms and the pressure-correction terms.
//
// Arguments: n, and the thread count (0: all cores). Besides the counters of every flow-step
// benchmark (flow_step_phases.h: "cells*steps/s", the phase shares, the bandwidth bound),
// "boundary share" is the boundary routines' time for one step (the forcing
// evaluation plus the step's outer iterations times one iteration's boundary work) over the
// step's wall-clock time.
//
// Measured on an 8-core machine (Release) shared with other builds (load average near 50): the
// 500 by 500 step took 1.6 s on one thread in 7 outer iterations, of which the boundary routines
// took 0.3 % (0.5 % on 100 by 100). Most of that is the cell pass of the momentum terms and the
// dry-cell pass of the pressure correction, which visit every cell; the 1000 string faces cost
// little, and the rest of the step is the momentum and pressure-correction assembly and the
// solves. On all cores the same machine, oversubscribed, gave no meaningful time.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <omp.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench_grids.h"
#include "boundary/boundary.h"
#include "flow_step_phases.h"
#include "model/flow_model.h"
#include "run/flow_driver.h"
#include "run/simulation.h"

namespace kav {
namespace {

struct Channel {
  std::filesystem::path dir;
  std::ostringstream out;
  std::istringstream in;
  std::unique_ptr<Simulation> sim = std::make_unique<Simulation>();
  FlowModel* m = &sim->flow_model;

  Channel(int n, int threads) {
    dir = std::filesystem::temp_directory_path() /
          fmt::format("kav_bench_bound_channel_{}_{}", n, static_cast<long>(getpid()));
    std::filesystem::create_directories(dir);
    bench::write_square_cart(dir / "channel.cart", n, [](int, int) { return 5.0; });
    const std::string boundaries = bench::write_edge_boundaries(dir, n, 2.0 * 100.0 * n);
    const std::string control = (dir / "channel.kvcards").string();
    std::ofstream(control) << fmt::format(
        "KAV_VERSION 4.1\nGRID_FILE channel.cart\nHYDRO_TIMESTEP 60 sec\n"
        "SIMULATION_DURATION 1000 hrs\nRAMP_DURATION 0.01 days\nNUM_THREADS {}\n"
        "MANNINGS_N_CONSTANT 0.025\n{}END_PARAMETERS\n",
        threads > 0 ? threads : omp_get_num_procs(), boundaries);
    sim->diag.out = &out;
    sim->diag.in = &in;
    flow_open(*sim, control);
    sim->diag.diag_file.clear();  // the lines of every step would only fill the disk
    flow_set_level(*m, sim->diag, [](double, double) { return 0.0; });
  }
  ~Channel() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void step() {
    flow_advance(*m, sim->diag);
    out.str("");
  }
};

// The boundary work of one step on the model's state as it stands, on copies so that the model
// is left untouched: seconds for the evaluation and for one outer iteration.
struct BoundaryTimes {
  double eval = 0.0;
  double iteration = 0.0;
};
BoundaryTimes time_boundaries(FlowModel& m) {
  FlowState f = m.flow;
  Boundaries b = m.bound;
  std::vector<FaceFlux> given;
  BoundTermInputs in;
  in.grav = m.hydro.grav;
  in.gravinv = m.hydro.gravinv;
  in.hmin = m.hydro.hmin;
  in.norm_rough = &m.friction.norm_rough;
  in.cfrict = &m.friction.cfrict;
  in.der_coef_b = &m.der_coef_b;
  constexpr int reps = 5;
  const double t0 = omp_get_wtime();
  for (int r = 0; r < reps; ++r) bound_eval(b, m.clock.timehrs, m.clock.ramp, f.h);
  const double t1 = omp_get_wtime();
  for (int r = 0; r < reps; ++r) {
    for (int twice = 0; twice < 2; ++twice) {
      bound_flux_distrib(b, f, m.grid, m.friction.coefman, nullptr);
      bound_flux_faces(b, f, m.grid, given);
    }
    bound_uv(b, f, m.grid, in);
    bound_pp(b, f, m.grid, in);
  }
  const double t2 = omp_get_wtime();
  return {(t1 - t0) / reps, (t2 - t1) / reps};
}

void BM_ChannelStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Channel c(n, static_cast<int>(state.range(1)));
  for (int s = 0; s < 3; ++s) c.step();  // water moving, the solver storage settled
  bench::phases_reset(*c.m);
  double elapsed = 0.0;
  long iterations = 0;
  for (auto _ : state) {
    const double t0 = omp_get_wtime();
    c.step();
    elapsed += omp_get_wtime() - t0;
    iterations += c.m->flow_iter;
  }
  const long steps = static_cast<long>(state.iterations());
  bench::phases_report(state, *c.m, steps, elapsed, iterations);
  const BoundaryTimes bt = time_boundaries(*c.m);
  const double per_step =
      bt.eval + bt.iteration * static_cast<double>(iterations) / static_cast<double>(steps);
  state.counters["boundary share"] =
      elapsed > 0.0 ? per_step / (elapsed / static_cast<double>(steps)) : 0.0;
  omp_set_num_threads(1);
}

BENCHMARK(BM_ChannelStep)
    ->Args({100, 1})
    ->Args({500, 1})
    ->Args({500, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kav

BENCHMARK_MAIN();
