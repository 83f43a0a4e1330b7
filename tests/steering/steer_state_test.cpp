// The steering's exchange state: starting values, the set-up from the wave model's grid, and the
// wave grid's spacings.
#include "steering/steer_state.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "waves/waves.h"

namespace kav {
namespace {

using testing::CapturedDiag;

// Builds a WaveModel with the given cell widths. The dimension arrays are sized n + 1 and filled
// from index 1, since the code indexes them from 1. wave_grid_aux(i, j) is set to 10 i + j, so
// cell (2, 1) holds 21 and cell (3, 2) holds 32; SteerInit checks these values back in wav_zb,
// wav_dep and wav_dep0. The origin (100, 200) and azimuth 17 are checked back in the frame.
void wave_model(WaveModel& w, const std::vector<double>& wx, const std::vector<double>& wy) {
  w.sim_name = "bay.sim";
  w.wave_ni = static_cast<int>(wx.size());
  w.wave_nj = static_cast<int>(wy.size());
  w.wave_dx.resize(w.wave_ni + 1);
  w.wave_dy.resize(w.wave_nj + 1);
  for (int i = 1; i <= w.wave_ni; ++i) w.wave_dx(i) = wx[static_cast<size_t>(i - 1)];
  for (int j = 1; j <= w.wave_nj; ++j) w.wave_dy(j) = wy[static_cast<size_t>(j - 1)];
  w.wave_grid_aux.resize(w.wave_ni + 1, w.wave_nj + 1);
  for (int j = 1; j <= w.wave_nj; ++j)
    for (int i = 1; i <= w.wave_ni; ++i) w.wave_grid_aux(i, j) = 10.0 * i + j;
  w.wave_x0 = 100.0;
  w.wave_y0 = 200.0;
  w.wave_azimuth = 17.0;
}

TEST(SteerAlloc, StartingValuesAndWetMarksOfEachCell) {
  // Beds of 0.02 m and 3 m below the datum against a drying depth of 0.05 m; one dry cell among
  // wet ones marks only itself as dry.
  const testing::DrawnGrid dg = testing::drawn_grid({"3033", "3333"});
  SteerState st;
  steer_alloc(st, dg.g);
  // n is ncellsD, which can exceed ncells; the wet check below treats every cell past ncells as
  // dry.
  const int n = dg.g.ncellsD;
  // The wave fields on the flow grid, which the flow model owns, start at a period and a length
  // of 1.0 and at 0 otherwise.
  WaveFields w;
  wave_alloc(w, n);
  for (const Array1<double>* a : {&w.Wper, &w.Wper1, &w.Wper2, &w.Wlen}) {
    ASSERT_EQ(a->size(), n);
    for (double v : *a) EXPECT_EQ(v, 1.0);
  }
  for (const Array1<double>* a : {&w.Whgt, &w.Whgt2, &w.Wang, &w.wdiss1, &w.wavestry2, &w.wunitx,
                                  &w.Worbrep, &st.flow_vcur, &w.wave_aux1}) {
    ASSERT_EQ(a->size(), n);
    for (double v : *a) EXPECT_EQ(v, 0.0);
  }
  EXPECT_EQ(st.wavfl.wav_ij.dim2(), n);
  // Every entry starts at 7.0, so any cell that steer_wet_start does not write fails the 0-or-1
  // check below.
  Array1<double> iwet_max(n, 7.0);
  steer_wet_start(iwet_max, dg.g, 0.05);
  for (int c = 1; c <= n; ++c) {
    // A cell counts as wet only if it is one of the first ncells and its depth below the datum,
    // -zb, is greater than the 0.05 m drying depth.
    const bool wet = c <= dg.g.ncells && -dg.g.zb(c) > 0.05;
    EXPECT_EQ(iwet_max(c), wet ? 1.0 : 0.0) << c;
  }
  // The single dry cell is marked 0, while its neighbour keeps 1: dryness does not spread to
  // adjacent cells.
  EXPECT_EQ(iwet_max(dg.id(2, 2)), 0.0);
  EXPECT_EQ(iwet_max(dg.id(1, 2)), 1.0);
}

// Each case gives the sediment flag, the bed card as given, the value steer_init leaves in it, and
// whether wav_dep0 is allocated. Without sediment, a card of 2 drops to 0 and wav_dep0 stays
// empty. With sediment, -1 becomes 1, 0 stays 0, and 2 stays 2; wav_dep0 exists only where the
// result is 1 or 2.
TEST(SteerInit, WaveGridCentresBedMethodAndFileNames) {
  struct Case {
    bool sediment;
    int bed_card, bed_after;
    bool dep0;
  };
  for (const Case& k : {Case{false, 2, 0, false}, Case{true, -1, 1, true}, Case{true, 0, 0, false},
                        Case{true, 2, 2, true}}) {
    WaveModel wm;
    wave_model(wm, {10.0, 20.0, 30.0}, {5.0, 5.0});
    RunControl run;
    run.flow_path = "/runs/flow/";
    run.wave_path = "/runs/wave/";
    SteerSettings s;
    s.flow_to_wave_bed_elevation = k.bed_card;
    SteerState st;
    CapturedDiag q;
    const GridGeometry g = testing::uniform_grid(3, 2, 10.0);
    steer_init(st, s, run, wm, g, k.sediment);
    EXPECT_EQ(s.flow_to_wave_bed_elevation, k.bed_after);
    EXPECT_EQ(st.wav_dep0.empty(), !k.dep0);
    if (k.dep0) {
      // 32 is wave_grid_aux(3, 2) = 10 * 3 + 2.
      EXPECT_EQ(st.wav_dep0(3, 2), 32.0);
    }
    // Each coefficient file name is its run path followed by a fixed name: the flow path for flwav
    // and the wave path for wavfl.
    EXPECT_EQ(st.intpcoef_flwav_file, "/runs/flow/Intpcoef_flwav.bin");
    EXPECT_EQ(st.intpcoef_wavfl_file, "/runs/wave/Intpcoef_wavfl.bin");
    EXPECT_EQ(st.nwavecells, 3);
    EXPECT_EQ(st.nwavecells_x, 2);
    EXPECT_EQ(st.steer_aux_flag, 6);
    EXPECT_EQ(st.wav_zb(2, 1), 21.0);
    EXPECT_EQ(st.wav_dep(2, 1), 21.0);
    EXPECT_EQ(st.wav_hgt.dim1(), 3);
    EXPECT_EQ(st.flwav.idx.dim1(), g.nmaxcellnode);
    EXPECT_EQ(st.flwav.count.size(), 6);
    // Widths 10, 20, 30 m: centres at 5, 20 and 45 m.
    ASSERT_EQ(st.frame.xc.size(), 3);
    // Each centre is the sum of the earlier widths plus half its own width: 10 / 2 = 5, 10 + 20 /
    // 2 = 20, 30 + 30 / 2 = 45. Along y, 5 + 5 / 2 = 7.5.
    EXPECT_EQ(st.frame.xc(1), 5.0);
    EXPECT_EQ(st.frame.xc(2), 20.0);
    EXPECT_EQ(st.frame.xc(3), 45.0);
    EXPECT_EQ(st.frame.yc(2), 7.5);
    EXPECT_EQ(st.frame.x0, 100.0);
    EXPECT_EQ(st.frame.y0, 200.0);
    EXPECT_EQ(st.frame.azimuth, 17.0);
    // steer_dealloc empties the frame's arrays as well as the fields.
    steer_dealloc(st);
    EXPECT_TRUE(st.frame.xc.empty() && st.frame.wy.empty());
  }
}

TEST(SteerInit, OneCellAxis) {
  // The centre of a single cell is half its width ...
  Array1<double> w(1, 12.0);
  // A single 12 m cell gives a centre of 12 / 2 = 6.
  const Array1<double> c = steer_cell_centres(w);
  ASSERT_EQ(c.size(), 1);
  EXPECT_EQ(c(1), 6.0);
  // ... and a wave grid one cell wide along either axis is steered: the cell spans its own width,
  // the spacings along the other axis are those of its centres.
  for (const auto& [wx, wy] :
       {std::pair<std::vector<double>, std::vector<double>>{{12.0}, {5, 5}}, {{5, 5, 5}, {7.0}}}) {
    WaveModel wm;
    wave_model(wm, wx, wy);
    SteerSettings s;
    SteerState st;
    CapturedDiag q;
    steer_init(st, s, RunControl{}, wm, testing::uniform_grid(2, 2, 1.0), false);
    EXPECT_EQ(st.nwavecells, static_cast<int>(wx.size()));
    EXPECT_EQ(st.nwavecells_x, static_cast<int>(wy.size()));
    bool flux = true;
    wave_grid_spacing(st, true, flux);
    // Along the one-cell axis, both the central and forward spacings equal the cell's own width.
    // Along the other axis, widths of 5 put the centres 5 apart, so the first spacing is 5.
    const double w1 = wx.size() == 1 ? wx[0] : wy[0];
    const Array1<double>& dc = wx.size() == 1 ? st.wav_dxc : st.wav_dyc;
    const Array1<double>& df = wx.size() == 1 ? st.wav_dxf : st.wav_dyf;
    ASSERT_EQ(dc.size(), 1);
    EXPECT_EQ(dc(1), w1);
    EXPECT_EQ(df(1), w1);
    const Array1<double>& oc = wx.size() == 1 ? st.wav_dyc : st.wav_dxc;
    EXPECT_EQ(oc(1), 5.0);
  }
}

// For widths 10, 20, 30 the centres are 5, 20 and 45. Central spacings are 20 - 5 = 15 at the
// first cell, 45 - 5 = 40 between the neighbours of the middle cell, and 45 - 20 = 25 at the last.
// Forward spacings are 15 and 25, and the last cell repeats 25. Four 10 m cells give 10, 20, 20,
// 10 and all 10s. Widths 4 and 6 give centres 2 and 7, so every spacing is 5.
TEST(WaveGridSpacing, CentralAndForwardDistancesAndTheRoller) {
  struct Case {
    std::vector<double> widths, dxc, dxf;
  };
  for (const Case& k :
       {Case{{10, 20, 30}, {15, 40, 25}, {15, 25, 25}},
        Case{{10, 10, 10, 10}, {10, 20, 20, 10}, {10, 10, 10, 10}}, Case{{4, 6}, {5, 5}, {5, 5}}}) {
    for (bool roller : {false, true}) {
      WaveModel wm;
      wave_model(wm, k.widths, k.widths);
      SteerSettings s;
      SteerState st;
      CapturedDiag q;
      steer_init(st, s, RunControl{}, wm, testing::uniform_grid(2, 2, 1.0), false);
      bool flux_velocity = true;
      wave_grid_spacing(st, roller, flux_velocity);
      // flux_velocity goes in as true and comes out equal to the roller flag.
      EXPECT_EQ(flux_velocity, roller);
      for (size_t i = 0; i < k.widths.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        EXPECT_DOUBLE_EQ(st.wav_dxc(n), k.dxc[i]);
        EXPECT_DOUBLE_EQ(st.wav_dxf(n), k.dxf[i]);
        // wave_model gets the same widths along both axes, so the y spacings match the x ones.
        EXPECT_DOUBLE_EQ(st.wav_dyc(n), k.dxc[i]);
        EXPECT_DOUBLE_EQ(st.wav_dyf(n), k.dxf[i]);
      }
      // The roller arrays are allocated only when the roller is on, and roller_stress_x starts at
      // zero.
      EXPECT_EQ(st.roller_energy.empty(), !roller);
      if (roller) {
        EXPECT_EQ(st.roller_diss.dim1(), static_cast<int>(k.widths.size()));
        for (double v : st.roller_stress_x.vec()) EXPECT_EQ(v, 0.0);
      }
    }
  }
}

}  // namespace
}  // namespace kav
