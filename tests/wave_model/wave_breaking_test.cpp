// The breaking formulas that the driver never selects: the slope formula with its current
// factor, the formula that carries breaking on from the upstream cell, and the bulk rms
// dissipation; each against values worked out from its formula, and their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "prop_case.h"

namespace kav::testing {
namespace {

// A row of 2 m depth with a bottom slope of 0.05, waves of speed 5 m/s over a 10 m step, and an
// incident period of 6.2 s with a deep-water length of 60 m.
struct Row : PropCase {
  Row() : PropCase(3, 4, 10.0, 10.0, [](int, int) { return 2.0; }) {
    spectrum({0.1}, 0.01, 35, 18, 1, 1.0);
    wave_prepare(w);
    w.wave_two_pi = 2.0 * std::numbers::pi;
    w.wave_l0 = 60.0;
    w.wave_tp = 6.2;
    WaveProp& p = w.prop;
    p.step_dx = 10.0;
    p.row_depth(2) = 2.0;
    p.row_slope(2) = 0.05;
    p.row_len(2) = 40.0;
    p.row_c(2) = 5.0;
  }
  void height(double h) { w.prop.col_height(3) = h; }
};

TEST(WaveBreakingFormulas, RayleighFraction) {
  // x = (1.6 X / H)^2 = 1 at X = H / 1.6: (1 + pi/4) exp(-pi/4).
  EXPECT_NEAR(wave_brk_rayleigh_q(1.0, 1.6), (1 + 0.7853982) * std::exp(-0.7853982), 1e-15);
  EXPECT_EQ(wave_brk_rayleigh_q(0.0, 1.0), 1.0);
  // x = 25 still counts; beyond it the fraction is 0.
  EXPECT_NEAR(wave_brk_rayleigh_q(5.0, 1.6), (1 + 0.7853982 * 25) * std::exp(-0.7853982 * 25),
              1e-20);
  EXPECT_EQ(wave_brk_rayleigh_q(5.01, 1.6), 0.0);
  EXPECT_EQ(wave_brk_rayleigh_q(1.0, 0.0), 0.0);
  // Equal limits lose nothing; a zero upper limit leaves no wave below it.
  EXPECT_EQ(wave_brk_rayleigh(1.0, 1.0, 1.5, 5.0, 10.0), 0.0);
  EXPECT_EQ(wave_brk_rayleigh(0.0, 0.0, 1.5, 5.0, 10.0), 0.0);
}

struct SlopeCase {
  const char* what;
  double slope, height, u, v;
  double rate;  // 0 when nothing breaks
};

TEST(WaveBreakingFormulas, SlopeFormula) {
  const SlopeCase cases[] = {
      // Breaker height 1.853 m, half its change over the step 0.209 m.
      {"following current", 0.05, 1.5, 0.1, 0.0, 0.11085655813912379},
      // x_c = 0.00248: the breaker height falls to 0.506 of itself, 0.938 m.
      {"strong opposing current", 0.05, 1.5, -2.0, 0.0, 0.2484443964373869},
      // x_c = 0.00138: factor 1.13 - 260 x_c = 0.770.
      {"moderate opposing current", 0.05, 1.5, -1.0, 0.5, 0.18164043128554974},
      {"no waves", 0.05, 0.0, 0.1, 0.0, 0.0},
      {"deepening water", -0.01, 1.5, 0.1, 0.0, 0.0},
      {"flat bottom", 0.0, 1.5, 0.1, 0.0, 0.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Row r;
    r.w.prop.row_slope(2) = k.slope;
    r.height(k.height);
    r.w.wave_break_flag(2, 3) = 7;
    r.w.wave_dissip(2, 3) = 7.0;
    const double rate = wave_brk_slope(r.w, 1, 2, 2, 3, k.u, k.v);
    EXPECT_NEAR(rate, k.rate, 1e-12);
    EXPECT_EQ(r.w.wave_break_flag(2, 3), k.rate > 0.0 ? 1 : 0);
    EXPECT_NEAR(r.w.wave_dissip(2, 3), -0.125 * 9.806 * k.height * k.height / 2.0 * k.rate, 1e-12);
  }
}

TEST(WaveBreakingFormulas, PersistFormulaCarriesBreakingFromUpstream) {
  // Breaker height 2.006 m: waves of rms height 1.77 m break only behind a breaking cell.
  for (const int upstream : {0, 1}) {
    Row r;
    r.height(2.5);
    r.w.wave_break_flag(1, 3) = upstream;
    const double rate = wave_brk_persist(r.w, 1, 2, 2, 3);
    EXPECT_NEAR(rate, upstream ? 0.21695238785117543 : 0.0, 1e-12) << upstream;
    EXPECT_EQ(r.w.wave_break_flag(2, 3), upstream);
    EXPECT_NEAR(r.w.wave_dissip(2, 3), upstream ? -0.8310293419018069 : 0.0, 1e-12);
  }
  // At the first column the upstream cell is the cell itself.
  Row first;
  first.height(2.5);
  first.w.wave_break_flag(1, 3) = 1;
  EXPECT_EQ(wave_brk_persist(first.w, 1, 1, 2, 3), 0.0);
  EXPECT_EQ(first.w.wave_break_flag(1, 3), 0);
  // No waves behind a breaking cell: breaking, but nothing lost.
  Row calm;
  calm.height(0.0);
  calm.w.wave_break_flag(1, 3) = 1;
  EXPECT_EQ(wave_brk_persist(calm.w, 1, 2, 2, 3), 0.0);
  // Switched off in the backward pass, at structures and without a wave length.
  for (int what = 0; what < 3; ++what) {
    Row r;
    r.height(2.5);
    r.w.wave_break_flag(1, 3) = 1;
    r.w.wave_break_flag(2, 3) = 1;
    int code = 1;
    if (what == 0) r.w.prop.brk_switch = 1;
    if (what == 1) code = 6;
    if (what == 2) r.w.prop.row_len(2) = 0.0;
    EXPECT_EQ(wave_brk_persist(r.w, code, 2, 2, 3), 0.0) << what;
    EXPECT_EQ(r.w.wave_break_flag(2, 3), 0) << what;
  }
}

TEST(WaveBreakingFormulas, RmsFormula) {
  Row r;
  r.height(1.5);
  EXPECT_NEAR(wave_brk_rms(r.w, 1, 2, 2, 3), 0.00420690491362951, 1e-15);
  EXPECT_NEAR(r.w.wave_dissip(2, 3), -0.005801190410116542, 1e-15);
  EXPECT_EQ(r.w.wave_break_flag(2, 3), 1);
  // Without waves the rate is 0, not 0/0.
  r.height(0.0);
  const double rate = wave_brk_rms(r.w, 1, 2, 2, 3);
  EXPECT_EQ(rate, 0.0);
  EXPECT_EQ(r.w.wave_break_flag(2, 3), 0);
  // Small waves: a finite rate, falling like the fifth power of the height.
  r.height(0.01);
  const double a = wave_brk_rms(r.w, 1, 2, 2, 3);
  r.height(0.02);
  const double b = wave_brk_rms(r.w, 1, 2, 2, 3);
  EXPECT_NEAR(b / a, 32.0, 0.1);
}

// The column assembly takes its breaking rate from the formula that iwvbk names; 0 and any value
// not listed take the slope formula with the cell's current.
TEST(WaveBreakingFormulas, TheOptionSelectsTheFormula) {
  using Formula = double (*)(WaveModel&);
  const double u = -1.0, v = 0.5;
  const struct {
    int iwvbk;
    Formula direct;
  } cases[] = {
      {0, [](WaveModel& w) { return wave_brk_slope(w, 1, 2, 2, 3, -1.0, 0.5); }},
      {7, [](WaveModel& w) { return wave_brk_slope(w, 1, 2, 2, 3, -1.0, 0.5); }},
      {-1, [](WaveModel& w) { return wave_brk_slope(w, 1, 2, 2, 3, -1.0, 0.5); }},
      {1, [](WaveModel& w) { return wave_brk_persist(w, 1, 2, 2, 3); }},
      {2, [](WaveModel& w) { return wave_brk_diss_a(w, 1, 2, 2, 3); }},
      {3, [](WaveModel& w) { return wave_brk_rms(w, 1, 2, 2, 3); }},
      {4, [](WaveModel& w) { return wave_brk_diss_b(w, 1, 2, 2, 3); }},
  };
  const auto prepared = [](Row& r) {
    r.height(2.5);
    r.w.wave_break_flag(1, 3) = 1;  // the upstream cell breaks, so the persisting formula does too
    r.w.prop.row_sigma(2) = 2.0 * std::numbers::pi * 0.1;
  };
  std::vector<double> rates;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iwvbk);
    Row a, b;
    prepared(a);
    prepared(b);
    const double got = wave_brk_select(a.w, c.iwvbk, 1, 2, 2, 3, u, v);
    EXPECT_EQ(got, c.direct(b.w));
    EXPECT_EQ(a.w.wave_break_flag(2, 3), b.w.wave_break_flag(2, 3));
    EXPECT_EQ(a.w.wave_dissip(2, 3), b.w.wave_dissip(2, 3));
    if (c.iwvbk >= 0 && c.iwvbk <= 4) rates.push_back(got);
  }
  // The five formulas give five different rates here, so a swap of any two would show.
  for (size_t k = 0; k < rates.size(); ++k)
    for (size_t l = k + 1; l < rates.size(); ++l) EXPECT_NE(rates[k], rates[l]) << k << " " << l;
}

}  // namespace
}  // namespace kav::testing
