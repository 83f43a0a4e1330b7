// Building the two stencils between the flow grid and a 1000 by 1000 wave grid of 3 m cells
// turned by 17 degrees: over a 250 by 250 Cartesian grid of 10 m cells, and over a mesh of about
// 60,000 cells (212 by 212 jittered squares, every third cut in two) on the same square. The
// wave grid reaches 250 m beyond the flow grid on every side, so every rule of the builders runs,
// extrapolation included. The builders are serial; each runs once per iteration.
//
// Results on the shared machine, loaded by other developers' builds while measured (wall time,
// one iteration each; the mesh's set-up not counted), at two times of the day:
//   flow to wave, Cartesian    0.32 s, 1.31 s      wave to flow, Cartesian    0.21 s, 0.26 s
//   flow to wave, mesh         0.94 s, 2.13 s      wave to flow, mesh         0.24 s, 0.23 s
// (the second under a load average of about 30 on the 8 cores).
// The flow-to-wave builders find their candidates through buckets; the wave-to-flow builders
// search each axis of the rectilinear wave grid once per cell.
// A scan of every cell for every wave point (StencilSearch::brute, the reference the bucket
// search is tested against) would take hours at this size.
#include <benchmark/benchmark.h>

#include <sstream>

#include "operators/interp_wave.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

WaveGridFrame wave_grid() {
  WaveGridFrame w;
  w.ni = w.nj = 1000;
  w.x0 = -250.0;
  w.y0 = -250.0;
  w.azimuth = 17.0;
  w.wx.resize(w.ni, 3.0);
  w.wy.resize(w.nj, 3.0);
  w.xc.resize(w.ni);
  w.yc.resize(w.nj);
  for (int i = 1; i <= w.ni; ++i) w.xc(i) = (i - 0.5) * 3.0;
  for (int j = 1; j <= w.nj; ++j) w.yc(j) = (j - 0.5) * 3.0;
  return w;
}

const GridGeometry& cartesian() {
  static const GridGeometry g = testing::uniform_grid(250, 250, 10.0);
  return g;
}

const GridGeometry& mesh() {
  static const GridGeometry g = [] {
    testing::TempDir dir;
    GridSettings s;
    s.grid_file =
        dir.write("mesh.2dm", testing::jittered_mesh(212, 212, false, 0.0, 0.0, 2500.0 / 212));
    testing::CapturedDiag q;
    GridGeometry m;
    grid_read_2dm(s, m, MeshDumps{}, q.d);
    grid_geometry_unstructured(m, MeshDumps{}, q.d);
    return m;
  }();
  return g;
}

void BM_FlowToWave(benchmark::State& state) {
  const bool on_mesh = state.range(0) == 1;
  const GridGeometry& g = on_mesh ? mesh() : cartesian();
  const WaveGridFrame w = wave_grid();
  testing::TempDir dir;
  for (auto _ : state) {
    testing::CapturedDiag q;
    FlowWaveStencil s;
    if (on_mesh)
      interp_coef_poly2cart(g, w, 20.0, s, q.d, dir.dir());
    else
      interp_coef_tel2cart(g, 0.0, 0.0, 0.0, w, 20.0, Array1<int>(g.ncellsD, 1), s, q.d);
    benchmark::DoNotOptimize(s.count.data());
  }
  state.counters["cells"] = g.ncells;
}

void BM_WaveToFlow(benchmark::State& state) {
  const bool on_mesh = state.range(0) == 1;
  const GridGeometry& g = on_mesh ? mesh() : cartesian();
  const WaveGridFrame w = wave_grid();
  for (auto _ : state) {
    testing::CapturedDiag q;
    WaveFlowStencil s;
    if (on_mesh)
      interp_coef_cart2poly(w, g, 6.0, s, q.d);
    else
      interp_coef_cart2tel(w, g, 0.0, 0.0, 0.0, 6.0, s, q.d);
    benchmark::DoNotOptimize(s.wav_ij.data());
  }
  state.counters["cells"] = g.ncells;
}

BENCHMARK(BM_FlowToWave)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WaveToFlow)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace kav

BENCHMARK_MAIN();
