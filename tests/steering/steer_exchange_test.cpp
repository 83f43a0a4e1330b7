// The transfers of a steering exchange on small hand-made stencils: the flow state handed to the
// wave grid by each method, and the wave model's fields brought back onto the flow grid from
// each working frame.
#include "steering/steer_exchange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

namespace kav {
namespace {

constexpr double kG = 9.806;

// Flow to wave: three flow cells and a wave grid of 3 by 1 points. Point 1 takes flow cell 1,
// point 2 the mean of cells 2 and 3, point 3 lies beyond the flow grid (count -1).
struct ToWave {
  SteerState st;
  SteerSettings s;
  WaveModel wm;
  Array1<int> iwet{3, 1};
  Array1<double> zb{3, -3.0}, zbinit{3, -3.0}, p{3, 0.0}, u{3, 0.0}, v{3, 0.0};
  Array1<double> iwet_max{3, 1.0};
  std::ostringstream out;
  Diag d;

  ToWave() {
    d.out = &out;
    s.flow_to_wave_bed_elevation = 0;  // as without sediment transport
    st.nwavecells = 3;
    st.nwavecells_x = 1;
    steer_alloc_flwav(st, 2);
    st.flwav.count(1) = 1;
    st.flwav.idx(1, 1) = 1;
    st.flwav.wt(1, 1) = 1.0;
    st.flwav.count(2) = 2;
    st.flwav.idx(1, 2) = 2;
    st.flwav.idx(2, 2) = 3;
    st.flwav.wt(1, 2) = 0.5;
    st.flwav.wt(2, 2) = 0.5;
    st.flwav.count(3) = -1;
    st.flwav.idx(1, 3) = 3;
    st.flwav.wt(1, 3) = 0.0;
    st.wav_dep0.resize(3, 1, 4.0);
    st.wav_zb.fill(4.0);
    for (auto* a : {&wm.wave_grid_aux, &wm.wave_eta, &wm.wave_curr_u, &wm.wave_curr_v})
      a->resize(4, 2, 0.0);
    wm.wave_grid_aux.fill(4.0);
  }
  SteerFlowFields fields(double grid_angle = 0.0) {
    SteerFlowFields f;
    f.iwet = &iwet;
    f.zb = &zb;
    f.zbinit = &zbinit;
    f.p = &p;
    f.u = &u;
    f.v = &v;
    f.iwet_max = &iwet_max;
    f.gravinv = 1.0 / kG;
    f.drying_depth = 0.05;
    f.grid_angle = grid_angle;
    return f;
  }
  void run(double grid_angle = 0.0) { setwave(st, s, fields(grid_angle), wm, d); }
};

TEST(SetWave, WaterLevelMethodsHandOverTheLevelOfTheirTable) {
  struct Case {
    int method;
    double want1, want2;  // levels of wave points 1 and 2
  };
  // Flow levels 0.2 (cell 1) and 0.1, 0.3 (cells 2, 3); tide 0.05 at the flow time, 0.25 at the
  // wave time.
  for (const Case c :
       {Case{0, 0.0, 0.0}, Case{1, 0.2, 0.2}, Case{2, 0.25, 0.25}, Case{3, 0.2 + 0.2, 0.2 + 0.2}}) {
    ToWave t;
    t.s.flow_to_wave_water_elevation = c.method;
    t.p(1) = 0.2 * kG;
    t.p(2) = 0.1 * kG;
    t.p(3) = 0.3 * kG;
    t.st.wave_time_aux_a = 0.05;
    t.st.wave_time_aux_b = 0.25;
    t.run();
    EXPECT_NEAR(t.st.wav_wse(1, 1), c.want1, 1e-12) << c.method;
    EXPECT_NEAR(t.st.wav_wse(2, 1), c.want2, 1e-12) << c.method;
    EXPECT_NEAR(t.wm.wave_eta(1, 1), c.want1, 1e-12) << c.method;
    EXPECT_NEAR(t.st.wav_dep(1, 1), 4.0 + c.want1, 1e-12) << c.method;
  }
}

TEST(SetWave, BedMethodsTakeTheFlowBedOnlyWhereTheFlowModelHasBeenWet) {
  struct Case {
    int method;
    double raise;  // the flow bed raised since the start, m
    double want;   // the wave model's depth at point 1
  };
  for (const Case c : {Case{0, 0.5, 4.0}, Case{1, 0.0, 3.0}, Case{1, 0.5, 2.5}, Case{2, 0.0, 4.0},
                       Case{2, 0.5, 3.5}}) {
    ToWave t;
    t.s.flow_to_wave_bed_elevation = c.method;
    t.s.flow_to_wave_water_elevation = 0;
    for (int k = 1; k <= 3; ++k) t.zb(k) = -3.0 + c.raise;
    t.run();
    EXPECT_NEAR(t.wm.wave_grid_aux(1, 1), c.want, 1e-12) << c.method << " " << c.raise;
    // Beyond the flow grid the wave model keeps its own depth.
    EXPECT_EQ(t.wm.wave_grid_aux(3, 1), 4.0) << c.method;
  }
  // A cell that has never been wet keeps the wave model's depth.
  ToWave t;
  t.s.flow_to_wave_bed_elevation = 1;
  t.iwet_max(1) = 0.0;
  t.run();
  EXPECT_EQ(t.wm.wave_grid_aux(1, 1), 4.0);
}

TEST(SetWave, PointsWhoseFlowCellsAreDryAreDryOnTheWaveGrid) {
  ToWave t;
  t.iwet(1) = 0;
  t.u(1) = 1.0;
  t.p(1) = 0.5 * kG;
  t.s.flow_to_wave_water_elevation = 1;
  t.run();
  EXPECT_EQ(t.st.wav_dep(1, 1), 1e-5);
  EXPECT_EQ(t.st.wav_wse(1, 1), 0.0);
  EXPECT_EQ(t.wm.wave_eta(1, 1), 0.0);
  EXPECT_EQ(t.wm.wave_curr_u(1, 1), 0.0);
  // Water level 0 over a still-water depth below the drying depth: dry too.
  ToWave s;
  s.s.flow_to_wave_water_elevation = 0;
  s.st.wav_zb(2, 1) = 0.01;
  s.u(2) = s.u(3) = 1.0;
  s.run();
  EXPECT_EQ(s.st.wav_dep(2, 1), 1e-5);
  EXPECT_EQ(s.wm.wave_curr_u(2, 1), 0.0);
}

TEST(SetWave, CurrentsAreTurnedIntoTheWaveGridsFrame) {
  ToWave t;
  t.s.flow_to_wave_water_elevation = 0;
  t.u(1) = 1.0;
  t.v(1) = 0.0;
  t.wm.wave_azimuth = 10.0;
  t.run(40.0);  // the flow grid 30 degrees further round than the wave grid
  const double a = 30.0 * std::numbers::pi / 180.0;
  EXPECT_NEAR(t.wm.wave_curr_u(1, 1), std::cos(a), 1e-12);
  EXPECT_NEAR(t.wm.wave_curr_v(1, 1), std::sin(a), 1e-12);
  ToWave z;
  z.s.flow_to_wave_current_velocity = 0;
  z.s.flow_to_wave_water_elevation = 0;
  z.u(1) = 1.0;
  z.run();
  EXPECT_EQ(z.wm.wave_curr_u(1, 1), 0.0);
}

// A point beyond the flow grid keeps the level it was last given: neither divided by gravity nor
// shifted by the tide again at each exchange.
TEST(SetWave, PointBeyondTheFlowGridKeepsItsLevelOverExchanges) {
  ToWave t;
  t.st.wav_wse(3, 1) = 0.7;
  t.st.wave_time_aux_a = 0.1;
  t.st.wave_time_aux_b = 0.3;
  for (int k = 0; k < 5; ++k) {
    t.run();
    EXPECT_DOUBLE_EQ(t.st.wav_wse(3, 1), 0.7) << k;
    EXPECT_DOUBLE_EQ(t.wm.wave_eta(3, 1), 0.7) << k;
  }
}

// The flow-to-wave wrappers: a uniform field reaches every wave point its stencil reaches, a
// point whose flow cells are all dry gets the fill, and a point beyond the flow grid keeps its
// value; the vector's components go alike.
TEST(ToWaveWrap, UniformFieldDryStencilsAndPointsBeyond) {
  ToWave t;
  const Array1<double> f(3, 2.5), g(3, -1.5);
  for (const bool dry : {false, true}) {
    SCOPED_TRACE(dry);
    Array1<int> iwet(3, 1);
    if (dry) iwet.fill(0);
    Array2<double> out(3, 1, 7.0), ox(3, 1, 7.0), oy(3, 1, 7.0);
    interp_scal_tel2cart_wrap(t.st, f, iwet, out, 0);
    interp_vec_tel2cart_wrap(t.st, f, g, iwet, ox, oy, 0);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_DOUBLE_EQ(out(i, 1), dry ? -999.0 : 2.5) << i;
      EXPECT_DOUBLE_EQ(ox(i, 1), dry ? -999.0 : 2.5) << i;
      EXPECT_DOUBLE_EQ(oy(i, 1), dry ? -999.0 : -1.5) << i;
    }
    EXPECT_EQ(out(3, 1), 7.0);
    EXPECT_EQ(ox(3, 1), 7.0);
  }
  // One wet cell of two: the mean of the wet ones alone.
  Array1<int> iwet(3, 1);
  iwet(3) = 0;
  Array1<double> h(3, 0.0);
  h(2) = 4.0;
  h(3) = 100.0;
  Array2<double> out(3, 1, 7.0);
  interp_scal_tel2cart_wrap(t.st, h, iwet, out, 0);
  EXPECT_DOUBLE_EQ(out(2, 1), 4.0);
}

// Wave to flow: a wave grid of 3 by 2 points and six flow cells, cell (j - 1) 3 + i on point
// (i, j) alone.
struct ToFlow {
  SteerState st;
  SteerSettings s;
  SteerWaveSettings ws;
  WaveModel wm;
  WaveFields wf;
  std::ostringstream out;
  Diag d;
  static constexpr int ni = 3, nj = 2, n = 6;

  ToFlow() {
    d.out = &out;
    st.nwavecells = ni;
    st.nwavecells_x = nj;
    steer_alloc_wavfl(st);
    steer_alloc_flwav(st, 1);
    st.wav_dep.fill(5.0);
    st.frame.wx.fill(10.0);
    st.frame.wy.fill(10.0);
    st.frame.xc = steer_cell_centres(st.frame.wx);
    st.frame.yc = steer_cell_centres(st.frame.wy);
    bool flux_velocity = false;
    wave_grid_spacing(st, false, flux_velocity);
    st.wavfl.resize(n);
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        const int c = (j - 1) * ni + i;
        st.wavfl.wav_ij(1, c) = i;
        st.wavfl.wav_ij(2, c) = j;
        st.wavfl.wav_wt(1, c) = 1.0;
      }
    for (auto* a : {&wm.wave_rs_x, &wm.wave_rs_y, &wm.wave_height, &wm.wave_period, &wm.wave_dir,
                    &wm.wave_dissip})
      a->resize(4, 4, 0.0);
    wm.wave_break_flag.resize(4, 4, 1);
    wm.wave_period.fill(8.0);
    wm.wave_dissip.fill(-1.0);
    wave_alloc(wf, n);
    s.wave_breaking_smooth_iter = s.wave_dissipation_smooth_iter = 0;
    s.wave_stress_smooth_iter = s.wave_period_smooth_iter = 0;
    ws.ncells = n;
    ws.rhow = 1025.0;
  }
  void run() { getwave(st, s, ws, wm, wf, d); }
};

TEST(GetWave, FieldsOfEveryWorkingFrameComeBackInGridOrder) {
  for (int imod = 0; imod <= 3; ++imod) {
    ToFlow t;
    t.wm.result_imod = imod;
    // The height of grid cell (i, j) is 10 i + j, written where the working frame keeps it.
    for (int j = 1; j <= ToFlow::nj; ++j)
      for (int i = 1; i <= ToFlow::ni; ++i) {
        int a = 0, b = 0;
        wave_grid_to_local(imod, ToFlow::ni, ToFlow::nj, i, j, a, b);
        t.wm.wave_height(a, b) = 10.0 * i + j;
      }
    t.run();
    for (int j = 1; j <= ToFlow::nj; ++j)
      for (int i = 1; i <= ToFlow::ni; ++i)
        EXPECT_EQ(t.wf.Whgt2((j - 1) * ToFlow::ni + i), 10.0 * i + j) << imod;
  }
}

TEST(GetWave, DirectionsAndForcingAreTurnedIntoTheFlowGridsFrame) {
  struct Case {
    int imod;
    double local_dir;     // degrees in the working frame
    double grid_angle;    // flow grid, degrees
    double wave_azimuth;  // wave grid, degrees
    double want;          // direction in the flow grid's frame, degrees
  };
  // A working frame of corner 1 has its first axis along the grid's second: local 0 degrees is
  // grid 90 degrees; corner 2 is turned half round, corner 3 a quarter the other way.
  for (const Case c : {Case{0, 0.0, 30.0, 0.0, -30.0}, Case{0, 20.0, 0.0, 0.0, 20.0},
                       Case{1, 0.0, 0.0, 0.0, 90.0}, Case{2, 0.0, 0.0, 0.0, 180.0},
                       Case{3, 0.0, 0.0, 0.0, -90.0}, Case{1, 10.0, 30.0, 10.0, 80.0}}) {
    ToFlow t;
    t.wm.result_imod = c.imod;
    t.wm.wave_dir.fill(c.local_dir);
    t.wm.wave_rs_x.fill(std::cos(c.local_dir * std::numbers::pi / 180.0));
    t.wm.wave_rs_y.fill(std::sin(c.local_dir * std::numbers::pi / 180.0));
    t.st.frame.azimuth = c.wave_azimuth;
    t.ws.grid_angle = c.grid_angle;
    t.run();
    const double want = c.want * std::numbers::pi / 180.0;
    for (int k = 1; k <= ToFlow::n; ++k) {
      EXPECT_NEAR(t.wf.wunitx2(k), std::cos(want), 1e-9) << c.imod << " " << c.want;
      EXPECT_NEAR(t.wf.wunity2(k), std::sin(want), 1e-9) << c.imod << " " << c.want;
      EXPECT_NEAR(t.wf.wavestrx2(k), std::cos(want), 1e-9) << c.imod;
      EXPECT_NEAR(t.wf.wavestry2(k), std::sin(want), 1e-9) << c.imod;
    }
  }
}

TEST(GetWave, ForcingActsOnlyWhereTheWavesBreakWithDissipation) {
  ToFlow t;
  t.wm.wave_rs_x.fill(2.0);
  t.wm.wave_height.fill(1.0);
  t.wm.wave_period.fill(0.5);
  // Cell (1, 1) breaks with dissipation; (2, 1) breaks with almost none; (3, 1) does not break.
  t.wm.wave_dissip(1, 1) = -1.0;
  t.wm.wave_dissip(2, 1) = -0.5e-6;
  t.wm.wave_break_flag(3, 1) = 0;
  t.run();
  EXPECT_EQ(t.wf.wavestrx2(1), 2.0);
  EXPECT_EQ(t.wf.wdiss2(1), 1025.0);
  EXPECT_EQ(t.wf.wbrkind2(1), 1.0);
  EXPECT_EQ(t.wf.wavestrx2(2), 0.0);
  EXPECT_EQ(t.wf.wbrkind2(2), 0.0);
  EXPECT_EQ(t.wf.wavestrx2(3), 0.0);
  EXPECT_EQ(t.wf.wdiss2(3), 0.0);
  // Periods below 1 s are raised to 1 s; heights pass through.
  for (int k = 1; k <= ToFlow::n; ++k) {
    EXPECT_EQ(t.wf.Wper2(k), 1.0);
    EXPECT_EQ(t.wf.Whgt2(k), 1.0);
  }
}

TEST(GetWave, FlowCellsBeyondTheTaperGetNoWaves) {
  ToFlow t;
  t.wm.wave_height.fill(1.0);
  t.wm.wave_rs_x.fill(1.0);
  // Cell 6 extrapolated from point (3, 2) with a taper weight of 0: beyond the distance.
  t.st.wavfl.wav_ij(1, 6) = -3;
  t.st.wavfl.wav_ij(2, 6) = -2;
  t.st.wavfl.wav_wt(1, 6) = 0.0;
  t.run();
  EXPECT_EQ(t.wf.Whgt2(6), 0.0);
  EXPECT_EQ(t.wf.wavestrx2(6), 0.0);
  EXPECT_EQ(t.wf.wdiss2(6), 0.0);
  EXPECT_EQ(t.wf.wbrkind2(6), 0.0);
  EXPECT_EQ(t.wf.Wper2(6), 1.0);
  EXPECT_EQ(t.wf.Whgt2(5), 1.0);
}

TEST(GetWave, WaveIndexAndDateLines) {
  ToFlow t;
  t.wm.wave_spec_date = 12345;
  t.run();
  EXPECT_NE(t.out.str().find("  Wave index =      12345"), std::string::npos) << t.out.str();
  EXPECT_EQ(t.out.str().find("Wave date"), std::string::npos);
  ToFlow u;
  u.wm.wave_spec_date = 24011512;
  u.run();
  EXPECT_NE(u.out.str().find("  Wave date = 2024  1 15 12  0  0"), std::string::npos)
      << u.out.str();
}

}  // namespace
}  // namespace kav
