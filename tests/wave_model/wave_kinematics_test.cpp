// Wave numbers with current, the depth-limited height and the breaking models against the
// linear dispersion relation and hand-worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "prop_case.h"
#include "waves/wave_formulas.h"

namespace kav::testing {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(WaveDispersion, WithoutCurrentMatchesTheLinearRelationWithinOnePercent) {
  for (double T : {2.0, 5.0, 8.0, 12.0, 20.0})
    for (double h : {0.1, 1.0, 5.0, 20.0, 100.0}) {
      const double om = 2.0 * kPi / T;
      const WaveKinematics r = wave_dispersion_current(0.3, h, 0.0, 0.0, om);
      const Linear e = linear_wave(om, h);
      EXPECT_NEAR(r.k / e.k, 1.0, 0.01) << "T " << T << " h " << h;
      EXPECT_NEAR(r.cg / e.cg, 1.0, 0.02) << "T " << T << " h " << h;
      EXPECT_NEAR(r.c, r.sigma / r.k, 1e-9);
    }
}

// In deep water at any depth: 6 s waves over 200 m (k h about 22), 4 s waves over 200 m and
// 2000 m (k h about 50 and 500, past the iteration's k h = 30, in the limit sigma^2 = g k).
TEST(WaveDispersion, DopplerShiftInDeepWaterAndBlocking) {
  struct Wave {
    double T, h;
  };
  for (const Wave wv : {Wave{6.0, 200.0}, Wave{4.0, 200.0}, Wave{4.0, 2000.0}}) {
    const double om = 2.0 * kPi / wv.T, h = wv.h;
    const std::string tag = "T " + std::to_string(wv.T) + " h " + std::to_string(h);
    const WaveKinematics still = wave_dispersion_current(0.0, h, 0.0, 0.0, om);
    struct Case {
      double u, v;
    };
    // Along the wave, and at 30 degrees to it.
    for (const Case c : {Case{1.0, 0.0}, Case{-1.0, 0.0}, Case{0.8, 0.5}, Case{-0.8, -0.5}}) {
      const WaveKinematics r = wave_dispersion_current(0.0, h, c.u, c.v, om);
      const double ua = c.u;  // the component along theta = 0
      EXPECT_NEAR(std::pow(om - r.k * ua, 2) / (9.806 * r.k), 1.0, 1e-4) << tag;
      EXPECT_NEAR(r.sigma, om - r.k * ua, 1e-3 * om) << tag;
      // The group speed of deep water, half the phase speed.
      EXPECT_NEAR(r.cg / (0.5 * r.c), 1.0, 0.02) << tag;
      EXPECT_FALSE(r.blocked) << tag;
      if (ua > 0.0) {
        EXPECT_LT(r.k, still.k) << tag;
      } else {
        EXPECT_GT(r.k, still.k) << tag;
      }
    }
    // An opposing current faster than the group speed blocks: the values without current, and
    // the mark that the energy stops there.
    const WaveKinematics b = wave_dispersion_current(0.0, h, -3.0, 0.0, om);
    EXPECT_DOUBLE_EQ(b.sigma, om) << tag;
    EXPECT_DOUBLE_EQ(b.k, still.k) << tag;
    EXPECT_TRUE(b.blocked) << tag;
    // Just short of blocking (g / (4 omega) in deep water) the waves still go on.
    const double ub = 9.806 / (4.0 * om);
    EXPECT_FALSE(wave_dispersion_current(0.0, h, -0.97 * ub, 0.0, om).blocked) << tag;
    EXPECT_TRUE(wave_dispersion_current(0.0, h, -1.03 * ub, 0.0, om).blocked) << tag;
    // A current across the wave (more than 60 degrees off) is not honoured.
    const WaveKinematics x = wave_dispersion_current(0.0, h, 0.0, 1.0, om);
    EXPECT_DOUBLE_EQ(x.k, still.k) << tag;
    EXPECT_FALSE(x.blocked) << tag;
  }
}

TEST(WaveHeightMax, DepthLimitAndBreakingModels) {
  EXPECT_DOUBLE_EQ(wave_height_max(5.0, 0.0), 0.0);
  // Shallow water: H/h tends to gamma = 0.64 (kh small), 0.88 tanh(0.64 kh/0.88)/k ~ 0.64 h.
  EXPECT_NEAR(wave_height_max(1.0, 0.01) / 1.0, 0.64, 0.005);
  // Model A at Hrms/Hmax 0.5, 0.7 and 0.9 (explicit fractions 0.0146, 0.184, 0.658); the first
  // lies below the 0.02 threshold and gives nothing.
  const double hmax = 1.0, f = 0.1;
  struct Case {
    double ratio, qb;
  };
  for (const Case c : {Case{0.7, 0.184}, Case{0.9, 0.658}}) {
    const WaveBreaking b = wave_brk_model_a(hmax, c.ratio * hmax, f);
    EXPECT_NEAR(b.qb, c.qb, 0.002);
    EXPECT_EQ(b.flag, 1);
    // D = (g/4) f Qb Hmax^2 and D/E with E = g Hrms^2/8.
    EXPECT_NEAR(-b.diss, 9.81 / 4.0 * f * b.qb, 1e-6);
    EXPECT_NEAR(b.rate, -b.diss / (9.81 * std::pow(c.ratio, 2) / 8.0), 1e-5);
  }
  EXPECT_EQ(wave_brk_model_a(hmax, 0.5, f).flag, 0);
  EXPECT_EQ(wave_brk_model_a(hmax, 0.0, f).rate, 0.0);
  // At and above the limit all waves break.
  EXPECT_DOUBLE_EQ(wave_brk_model_a(1.0, 1.2, f).qb, 1.0);
  // Model B: R = 2.2 gives 0.106, R = 2.5 falls below its 0.05 threshold.
  EXPECT_NEAR(wave_brk_model_b(2.0, 2.2, 1.0, f).qb, 0.106, 0.002);
  EXPECT_EQ(wave_brk_model_b(2.0, 2.5, 1.0, f).flag, 0);
  EXPECT_EQ(wave_brk_model_b(2.0, 1.0, 0.0, f).rate, 0.0);
}

}  // namespace
}  // namespace kav::testing

namespace kav::testing {
namespace {

// The two kernels at one cell of a column: the model's results from the row's depth, wave
// length and frequency and the cell's height, written into the cell's dissipation and breaking
// index; model B does nothing at a structure of code 6 or more, nor once the backward pass has
// switched breaking off.
TEST(WaveBreakingKernels, TheCellTakesTheModelsResults) {
  PropCase c(3, 4, 10.0, 10.0, [](int, int) { return 2.0; });
  c.spectrum({0.1}, 0.01, 35, 18, 1, 1.0);
  wave_prepare(c.w);
  WaveModel& w = c.w;
  WaveProp& p = w.prop;
  w.wave_two_pi = 2.0 * std::numbers::pi;
  const double h = 2.0, L = 40.0, f = 0.1, k = w.wave_two_pi / L;
  p.row_depth(2) = h;
  p.row_len(2) = L;
  p.row_sigma(2) = w.wave_two_pi * f;
  const double hmax = wave_height_max(h, k);
  for (const double ratio : {0.5, 0.7, 0.9}) {
    p.col_height(3) = ratio * hmax * std::sqrt(2.0);
    w.wave_dissip(2, 3) = 7.0;
    w.wave_break_flag(2, 3) = 7;
    const double rate = wave_brk_diss_a(w, 1, 2, 2, 3);
    const WaveBreaking a = wave_brk_model_a(hmax, ratio * hmax, f);
    EXPECT_DOUBLE_EQ(rate, a.rate) << ratio;
    EXPECT_DOUBLE_EQ(w.wave_dissip(2, 3), a.diss) << ratio;
    EXPECT_EQ(w.wave_break_flag(2, 3), a.flag) << ratio;
    EXPECT_EQ(a.flag, ratio > 0.5 ? 1 : 0) << ratio;  // 0.0146 at 0.5 lies below 0.02
  }
  // No height, no breaking.
  p.col_height(3) = 0.0;
  EXPECT_EQ(wave_brk_diss_a(w, 1, 2, 2, 3), 0.0);
  EXPECT_EQ(wave_brk_diss_b(w, 1, 2, 2, 3), 0.0);
  EXPECT_EQ(w.wave_dissip(2, 3), 0.0);
  // Model B at a breaking height; then at a structure and with breaking switched off.
  p.col_height(3) = 1.2 * hmax * std::sqrt(2.0);
  const WaveBreaking b = wave_brk_model_b(h, hmax, 1.2 * hmax, f);
  EXPECT_DOUBLE_EQ(wave_brk_diss_b(w, 1, 2, 2, 3), b.rate);
  EXPECT_EQ(w.wave_break_flag(2, 3), 1);
  for (int code : {6, 7}) {
    w.wave_dissip(2, 3) = 7.0;
    w.wave_break_flag(2, 3) = 7;
    EXPECT_EQ(wave_brk_diss_b(w, code, 2, 2, 3), 0.0);
    EXPECT_EQ(w.wave_dissip(2, 3), 0.0);
    EXPECT_EQ(w.wave_break_flag(2, 3), 0);
  }
  p.brk_switch = 1;
  EXPECT_EQ(wave_brk_diss_b(w, 1, 2, 2, 3), 0.0);
  EXPECT_GT(wave_brk_diss_a(w, 1, 2, 2, 3), 0.0);  // model A still breaks
}

}  // namespace
}  // namespace kav::testing
