// One prepared spectrum and view pass handed to the propagation: the calm second pass that skips
// it, and the current turned against the waves on a steep slope.
#include <gtest/gtest.h>

#include <cmath>

#include "prop_case.h"

namespace kav::testing {
namespace {

// Three columns of 10 m falling `slope` along the march, three rows; a spectrum peaked at 0.1 Hz.
struct SlopeCase : PropCase {
  SlopeCase(double slope, double hs)
      : PropCase(3, 3, 10.0, 10.0, [slope](int i, int) { return 6.0 - 10.0 * slope * (i - 1); }) {
    spectrum({0.08, 0.1, 0.12}, 0.02, 9, 5, 2, hs);
    w.wave_fp = 0.1;
    w.wave_node_ni = 4;
    w.wave_node_nj = 4;
    w.wave_eta_in.resize(4, 4, 0.0);
  }
};

struct SlopeCurrent {
  double hs, slope, fric;
  int imod, icur;
  double u_after;  // the current along the march afterwards, every cell of the first columns
};

TEST(WavePass, AlongshoreCurrentTurnsAgainstTheWavesOnASteepSlope) {
  // hs fp^2 / s^2 below 20 turns U to -|V|: 0.5 * 0.01 / 0.02^2 = 12.5. A gentler slope counts
  // as 0.02; 1 m waves give 25 and keep the current.
  const SlopeCurrent cases[] = {
      {0.5, 0.02, 0.0, 0, 1, -0.3},   {0.5, 0.005, 0.0, 0, 1, -0.3}, {1.0, 0.02, 0.0, 0, 1, 0.1},
      {0.5, 0.02, 0.0, 2, 1, 0.1},    {0.5, 0.02, 0.0, 0, 0, 0.1},   {0.5, 0.02, 0.01, 0, 1, 0.1},
      {0.5, 0.02, 0.004, 0, 1, -0.3},
  };
  for (const auto& sc : cases) {
    SlopeCase c(sc.slope, sc.hs);
    c.w.imod = sc.imod;
    c.w.opt.icur = sc.icur;
    c.w.wave_curr_u_local.fill(0.1);
    c.w.wave_curr_v_local.fill(0.3);
    c.w.wave_fric.fill(sc.fric);
    wave_pass_run(c.w, WaveRunContext{}, c.q.d, WavePass::kReady);
    EXPECT_TRUE(c.w.wave_pass_propagated);
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 3; ++j)
        EXPECT_DOUBLE_EQ(c.w.wave_curr_u_local(i, j), sc.u_after)
            << "hs " << sc.hs << " slope " << sc.slope << " fric " << sc.fric << " imod " << sc.imod
            << " icur " << sc.icur << " at " << i << "," << j;
    // The last column has no neighbour to slope to.
    EXPECT_DOUBLE_EQ(c.w.wave_curr_u_local(3, 2), 0.1);
  }
}

// The corner currents are formed from the currents as they came, before the steep slope turns
// them: a turned cell's own corner (i, j) takes -|Vc|, every other corner keeps the mean of the
// cells' first currents. Steered runs form them too.
TEST(WavePass, CornerCurrentsComeBeforeTheSteepSlopeTurnsTheCells) {
  for (const int run_mode : {1, 3}) {
    SCOPED_TRACE(run_mode);
    SlopeCase c(0.02, 0.5);
    c.w.opt.icur = 1;
    c.w.wave_curr_u_local.fill(0.1);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) c.w.wave_curr_v_local(i, j) = -(0.2 + 0.1 * j);
    c.w.wave_fric.fill(0.0);
    WaveRunContext ctx;
    ctx.run_mode = run_mode;
    wave_pass_run(c.w, ctx, c.q.d, WavePass::kReady);
    const auto& nu = c.w.prop.node_u;
    const auto& nv = c.w.prop.node_v;
    // V at the corners: the rows' means, -0.3 on the first edge, -0.5 on the last.
    const double vc[] = {0.0, -0.3, -0.35, -0.45, -0.5};
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) {
        EXPECT_DOUBLE_EQ(nv(i, j), vc[j]) << i << "," << j;
        const bool turned = i <= 2 && j <= 3;
        EXPECT_DOUBLE_EQ(nu(i, j), turned ? -std::abs(vc[j]) : 0.1) << i << "," << j;
      }
  }
}

struct CalmPass {
  int view_pass;
  double hs, wind, wind_dir;
  bool calm;
};

TEST(WavePass, ACalmSecondPassClearsItsFieldsWithoutPropagating) {
  const CalmPass cases[] = {
      {2, 0.0005, 0.05, 0.0, true},  // no wind
      {2, 0.0005, 8.0, 2.2, true},   // wind from behind the pass
      {2, 0.0005, 8.0, -2.1, true},
      {2, 0.0005, 8.0, 1.0, false},   // wind that raises waves in this pass
      {1, 0.0005, 0.05, 0.0, false},  // only the second pass
      {2, 0.002, 0.05, 0.0, false},
  };
  for (const auto& cp : cases) {
    SlopeCase c(0.0, cp.hs);
    c.w.wave_view_pass = cp.view_pass;
    c.w.wave_in_value = cp.wind;
    c.w.wave_in_dir = cp.wind_dir;
    for (auto* a : {&c.w.wave_height_pass, &c.w.wave_period, &c.w.wave_dir}) a->fill(7.0);
    wave_pass_run(c.w, WaveRunContext{}, c.q.d, WavePass::kReady);
    const std::string tag = "pass " + std::to_string(cp.view_pass) + " hs " +
                            std::to_string(cp.hs) + " wind " + std::to_string(cp.wind) + " dir " +
                            std::to_string(cp.wind_dir);
    EXPECT_EQ(c.w.wave_pass_propagated, !cp.calm) << tag;
    if (cp.calm)
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
          EXPECT_EQ(c.w.wave_height_pass(i, j), 0.0) << tag;
          EXPECT_EQ(c.w.wave_period(i, j), 0.0) << tag;
          EXPECT_EQ(c.w.wave_dir(i, j), 0.0) << tag;
        }
    else
      EXPECT_NE(c.w.wave_period(2, 2), 7.0) << tag;
  }
}

}  // namespace
}  // namespace kav::testing
