// Transport capacity of each formula against the published formulas evaluated here on their
// own, with the thresholds, the cap, dry cells and the with-wave branches.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sediment/sed_coef_case.h"

namespace kav {
namespace {

using testing::coef_case;
using testing::CoefFlow;
using testing::CoefWaves;
using testing::quartz_dstar;
using testing::quartz_r;

constexpr double kRhoS = 2650.0;

// Soulsby (1997), eq. 136: qt = As U (U - Ucr)^2.4 with As = Asb + Ass, sand finer than 0.5 mm.
double soulsby_1997(double h, double u, double d) {
  const double r = quartz_r();
  const double ucr = 0.19 * std::pow(d, 0.1) * std::log10(4.0 * h / d);
  if (u <= ucr) return 0.0;
  const double den = std::pow(r * d, 1.2);
  const double asb = 0.005 * h * std::pow(d / h, 1.2) / den;
  const double ass = 0.012 * d * std::pow(quartz_dstar(d), -0.6) / den;
  return kRhoS * (asb + ass) * u * std::pow(u - ucr, 2.4) / (u * h);
}

// Van Rijn (2007), simplified: qb = 0.015 rho_s U h (d/h)^1.2 Me^1.5,
// qs = 0.012 rho_s U d Me^2.4 D*^-0.6; returns the concentration and the suspended share.
std::pair<double, double> vanrijn_2007(double h, double u, double d) {
  const double ucr = 0.19 * std::pow(d, 0.1) * std::log10(4.0 * h / d);
  if (u <= ucr) return {0.0, 0.0};
  const double me = (u - ucr) / std::sqrt(quartz_r() * d);
  const double qb = 0.015 * u * h * std::pow(d / h, 1.2) * std::pow(me, 1.5);
  const double qs = 0.012 * u * d * std::pow(me, 2.4) * std::pow(quartz_dstar(d), -0.6);
  return {kRhoS * (qb + qs) / (u * h), qs / (qb + qs)};
}

struct PublishedCase {
  double h, u, d;
  double soulsby_c, soulsby_rs;  // rs < 0: not published
  double vanrijn_c, vanrijn_rs;
};

TEST(Capacity, SoulsbyAndVanRijnMatchThePublishedFormulas) {
  const PublishedCase cases[] = {
      {5.0, 1.0, 0.2e-3, 0.1723, 0.881, 0.1591, 0.954},
      {2.0, 0.5, 0.2e-3, 0.0108, -1.0, 0.0115, 0.812},
      {10.0, 1.5, 0.3e-3, 0.2597, -1.0, 0.2326, 0.961},
      {1.0, 0.3, 0.2e-3, 0.0, -1.0, 0.0, -1.0},
  };
  for (const PublishedCase& pc : cases) {
    SCOPED_TRACE(::testing::Message() << "h " << pc.h << " U " << pc.u << " d " << pc.d);
    auto c = coef_case(3, {pc.d});
    CoefFlow f(3);
    f.h(1) = pc.h;
    f.current(1, pc.u);
    for (int formula : {4, 2}) {
      c.s.sed_capacity_formula = formula;
      sed_capacity(c.st, c.s, 1, f.inputs(), nullptr);
      const double got = c.st.CtstarP(1, 1);
      const double want = formula == 4 ? pc.soulsby_c : pc.vanrijn_c;
      const double indep =
          formula == 4 ? soulsby_1997(pc.h, pc.u, pc.d) : vanrijn_2007(pc.h, pc.u, pc.d).first;
      EXPECT_NEAR(got, indep, 1e-9 * indep + 1e-15) << formula;
      if (want == 0.0) {
        EXPECT_EQ(got, 0.0);
        EXPECT_EQ(c.st.rsk(1, 1), 0.0);
      } else {
        // 1e-3 relative, or half a unit of the last published digit of the small values.
        EXPECT_NEAR(got, want, std::max(1e-3 * want, 5e-5)) << formula;
      }
      const double rs = formula == 4 ? pc.soulsby_rs : pc.vanrijn_rs;
      if (rs > 0.0) {
        EXPECT_NEAR(c.st.rsk(1, 1) / rs, 1.0, 1e-3) << formula;
      }
    }
  }
  EXPECT_NEAR(sedcap_ucr_current(5.0, 0.2e-3, 0.2e-3), 0.4053, 1e-4);
  EXPECT_NEAR(sedcap_ucr_current(1.0, 0.2e-3, 0.2e-3), 0.3487, 1e-4);
}

TEST(Capacity, SuspendedLoadGrowsWithTheExcessVelocityToThePower2Point4) {
  const double r = quartz_r();
  const double d = 0.25e-3;
  const double ucr = sedcap_ucr_current(4.0, d, d);
  const SedRates a = sedcap_soulsby_current(r, 4.0, 0.8, d, d, quartz_dstar(d), 1.0);
  const SedRates b = sedcap_soulsby_current(r, 4.0, 1.6, d, d, quartz_dstar(d), 1.0);
  EXPECT_NEAR(b.qs / a.qs, 2.0 * std::pow((1.6 - ucr) / (0.8 - ucr), 2.4), 1e-12 * b.qs / a.qs);
  // The hiding factor scales the critical stress: xi = 4 doubles the critical velocity.
  const SedRates hid = sedcap_soulsby_current(r, 4.0, 1.6, d, d, quartz_dstar(d), 4.0);
  EXPECT_NEAR(hid.qs / b.qs, std::pow((1.6 - 2.0 * ucr) / (1.6 - ucr), 2.4), 1e-12);
}

TEST(Capacity, TheCapDryCellsAndQuietWatersOfEveryFormula) {
  struct Case {
    int formula;
    double dry_rsk;
  };
  // WU multiplies its rates by the wet flag, so its dry cells carry no suspended share.
  for (const Case& cs : {Case{1, 1.0}, Case{2, 1.0}, Case{3, 1.0}, Case{4, 1.0}, Case{5, 0.0}}) {
    SCOPED_TRACE(cs.formula);
    auto c = coef_case(4, {0.2e-3});
    c.s.sed_capacity_formula = cs.formula;
    c.s.capacity_max_total = 0.05;
    CoefFlow f(4);
    for (int i = 1; i <= 3; ++i) {
      f.h(i) = 0.5;
      f.current(i, 3.0);
      f.tau(i) = 1025.0 * 0.003 * 9.0;
    }
    f.iwet(2) = 0;
    f.current(3, 0.0);
    f.tau(3) = 0.0;
    for (bool waves : {false, true}) {
      CoefWaves w(4);
      const SedWaveFields wf = w.fields();
      c.st.CtstarP(4, 1) = -7.0;
      sed_capacity(c.st, c.s, 3, f.inputs(), waves ? &wf : nullptr);
      EXPECT_EQ(c.st.CtstarP(1, 1), 0.05) << "cap " << waves;
      EXPECT_EQ(c.st.CtstarP(2, 1), 0.0) << waves;
      EXPECT_EQ(c.st.rsk(2, 1), cs.dry_rsk) << waves;
      EXPECT_EQ(c.st.CtstarP(3, 1), 0.0) << waves;
      EXPECT_EQ(c.st.CtstarP(4, 1), -7.0) << "dummy cells untouched";
    }
  }
}

TEST(Capacity, WithWaveBranches) {
  const double r = quartz_r();
  const double d = 0.2e-3;
  // Van Rijn with neither current nor waves moves nothing.
  const SedRates none = sedcap_vanrijn_wave(r, 3.0, 0.0, 0.0, 8.0, d, d, quartz_dstar(d), 1.0);
  EXPECT_EQ(none.qb, 0.0);
  EXPECT_EQ(none.qs, 0.0);

  // Soulsby's drag over a film of 0.6 mm or less is 0.16.
  auto c = coef_case(2, {d});
  c.s.sed_capacity_formula = 4;
  c.s.capacity_max_total = 1e30;
  CoefFlow f(2);
  CoefWaves w(2);
  f.h(1) = 0.0005;
  f.current(1, 0.5);
  w.worbrep(1) = 0.3;
  const SedWaveFields wf = w.fields();
  sed_capacity(c.st, c.s, 1, f.inputs(), &wf);
  const SedRates q =
      sedcap_soulsby_wave(r, 0.0005, 0.5, 0.16, 0.3 / std::sqrt(2.0), d, d, quartz_dstar(d), 1.0);
  ASSERT_GT(q.qs, 0.0);
  EXPECT_NEAR(c.st.CtstarP(1, 1), kRhoS * (q.qb + q.qs) / std::max(0.5 * 0.0005, 1e-5),
              1e-12 * c.st.CtstarP(1, 1));

  // Waves stir the bed under a current too weak to move it alone.
  f.h(1) = 3.0;
  f.current(1, 0.2);
  w.worb(1) = 0.8;
  w.worbrep(1) = 0.8;
  const SedWaveFields wf2 = w.fields();
  for (int formula : {2, 4}) {
    c.s.sed_capacity_formula = formula;
    sed_capacity(c.st, c.s, 1, f.inputs(), nullptr);
    EXPECT_EQ(c.st.CtstarP(1, 1), 0.0) << formula;
    sed_capacity(c.st, c.s, 1, f.inputs(), &wf2);
    EXPECT_GT(c.st.CtstarP(1, 1), 0.0) << formula;
  }
}

TEST(Capacity, WatanabeIsTheExcessStressTimesTheCurrent) {
  auto c = coef_case(3, {0.3e-3});
  c.s.sed_capacity_formula = 3;
  c.st.varsigma(1, 1) = 1.5;
  c.st.d90(1) = 0.5e-3;
  CoefFlow f(3);
  f.h(1) = 2.0;
  f.current(1, 1.0);
  f.tau(1) = 2.0;
  f.h(2) = 2.0;
  f.current(2, 1e-4);
  f.tau(2) = 2.0;
  sed_capacity(c.st, c.s, 2, f.inputs(), nullptr);
  const double taucr = c.st.crit_shear_stress(1);
  const double q = 0.5 * (2.0 - 1.5 * taucr) * 1.0 / (1025.0 * 9.81);
  const double conc = kRhoS * q / (1.0 * 2.0);
  const SedRates split =
      sedcap_vanrijn_current(quartz_r(), 2.0, 1.0, 0.3e-3, 0.5e-3, quartz_dstar(0.3e-3), 1.5);
  EXPECT_NEAR(c.st.CtstarP(1, 1), conc, 1e-12 * conc);
  EXPECT_NEAR(c.st.rsk(1, 1), split.qs / (split.qb + split.qs), 1e-12);
  EXPECT_EQ(c.st.CtstarP(2, 1), 0.0);
  EXPECT_EQ(c.st.rsk(2, 1), 1.0);
  // The scale factors weight the bed and suspended shares.
  c.s.bed_load_scale_factor = 0.0;
  sed_capacity(c.st, c.s, 1, f.inputs(), nullptr);
  EXPECT_NEAR(c.st.CtstarP(1, 1), c.st.rsk(1, 1) * conc, 1e-12 * conc);
  // Waves at right angles to the current add their stress as a vector.
  EXPECT_NEAR(sedcap_watanabe_tau(1025.0, 0.3e-3, 3.0, std::numbers::pi / 2, 0.0, 8.0), 3.0, 1e-12);
  const double aw = 0.5 * 8.0 / (2.0 * std::numbers::pi);
  const double fw = std::exp(5.5 * std::pow(aw / (2.5 * 0.3e-3), -0.2) - 6.3);
  const double tw = 0.5 * 1025.0 * fw * 0.25;
  EXPECT_NEAR(sedcap_watanabe_tau(1025.0, 0.3e-3, 3.0, std::numbers::pi / 2, 0.5, 8.0),
              std::hypot(3.0, tw), 1e-12);
}

TEST(Capacity, WuAboveAndBelowItsThreshold) {
  const double d = 0.4e-3;
  auto c = coef_case(3, {d});
  c.s.sed_capacity_formula = 5;
  CoefFlow f(3);
  const double taucr = 0.03 * (kRhoS - 1025.0) * 9.81 * d;
  for (int i = 1; i <= 2; ++i) {
    f.h(i) = 2.0;
    f.current(i, 1.0);
    // A Manning coefficient of the grains alone: all of the stress acts on them.
    f.coefman(i) = std::pow(d, 0.166667) / 20.0;
  }
  f.tau(1) = 2.0 * taucr;
  f.tau(2) = 0.99 * taucr;
  sed_capacity(c.st, c.s, 2, f.inputs(), nullptr);
  const double phi = std::sqrt(quartz_r() * d * d * d);
  const double qs = 2.62e-5 * phi * std::pow(1.0 / c.st.wsfall(1), 1.74);
  const double qb = 0.0053 * phi;
  EXPECT_NEAR(c.st.CtstarP(1, 1), kRhoS * (qb + qs) / 2.0, 1e-9 * c.st.CtstarP(1, 1));
  EXPECT_NEAR(c.st.rsk(1, 1), qs / (qb + qs), 1e-8);
  EXPECT_EQ(c.st.CtstarP(2, 1), 0.0);
  EXPECT_EQ(c.st.rsk(2, 1), 0.0);
  // A bed smoother than its grains (grain ratio 2 without waves, not limited) carries more
  // bed load: (2^1.5 x 2 - 1)^2.2 times as much.
  f.coefman(1) = 0.5 * std::pow(d, 0.166667) / 20.0;
  sed_capacity(c.st, c.s, 1, f.inputs(), nullptr);
  const double qb2 = 0.0053 * phi * std::pow(std::pow(2.0, 1.5) * 2.0 - 1.0, 2.2);
  EXPECT_NEAR(c.st.CtstarP(1, 1), kRhoS * (qb2 + qs) / 2.0, 1e-8 * c.st.CtstarP(1, 1));

  // Waves without current: equal half cycles each carry half the mean square orbital velocity.
  c.s.capacity_max_total = 1e30;
  CoefWaves w(3);
  f.current(1, 0.0);
  w.worbrep(1) = 1.0;
  w.wper(1) = 8.0;
  c.st.d90(1) = 0.6e-3;
  const SedWaveFields wf = w.fields();
  sed_capacity(c.st, c.s, 1, f.inputs(), &wf);
  const double aw = 8.0 / (2.0 * std::numbers::pi);
  const double fcw = 0.5 * 0.237 * std::pow(aw / (3.0 * 0.6e-3), -0.52);
  const double tb = 1025.0 * fcw * 0.5;
  const double half = 0.0053 * 0.5 * std::pow(tb / taucr - 1.0, 2.2);
  const double qbw = phi * 2.0 * half;
  EXPECT_NEAR(c.st.CtstarP(1, 1) * 1e-15 / kRhoS, qbw, 1e-9 * qbw);
  EXPECT_EQ(c.st.rsk(1, 1), 0.0);
}

TEST(LundVetr, KernelAnchors) {
  EXPECT_NEAR(lundvetr_fw(100.0), 0.0212, 5e-5);
  EXPECT_EQ(lundvetr_fw(0.5), lundvetr_fw(1.0));
  EXPECT_LE(lundvetr_fw(1.0), 0.3);
  // The ripple height joins its two forms at psi = 10 and vanishes from psi = 250.
  EXPECT_DOUBLE_EQ(lundvetr_ripple_height(10.0, 2.0), 0.44);
  EXPECT_NEAR(lundvetr_ripple_height(10.0 + 1e-9, 2.0), 0.44, 0.01);
  EXPECT_EQ(lundvetr_ripple_height(250.0, 2.0), 0.0);
  EXPECT_EQ(lundvetr_ripple_height(400.0, 2.0), 0.0);
  // No bed load until the skin stress passes a fifth of the threshold.
  EXPECT_EQ(lundvetr_bed_load(9.81, 2650.0, 1025.0, 1.0, 1.0, 0.2, 1.0), 0.0);
  EXPECT_GT(lundvetr_bed_load(9.81, 2650.0, 1025.0, 1.0, 1.0, 0.21, 1.0), 0.0);
  const LundVetrSusp none = lundvetr_susp_load(9.81, 2.0, 1.0, 0.0, 2650.0, 1025.0, 2e-4, 0.02, 5.0,
                                               1.0, 0.0, 1.0, 0.2, 0.003, 0.0, 0.0, 1.0);
  EXPECT_EQ(none.cr, 0.0);
  EXPECT_EQ(none.qs, 0.0);
  EXPECT_GE(none.eps, 1e-6);
}

TEST(LundVetr, BedShearOfCurrentAloneAndOfWaves) {
  const double g = 9.81, d = 0.2e-3, h = 3.0, u = 0.6;
  const LundVetrShear c = lundvetr_bed_shear(g, h, u, 0.0, 10.0, 0.0, 2650.0, 1025.0, d);
  // Current ripples of height 1000 d / 7 and length 1000 d; sheet flow from the current's
  // mobility; grains of roughness length 2 d / 30.
  const double sg = (2650.0 / 1025.0 - 1.0) * g;
  const double eta = 1000.0 * d / 7.0;
  const double krc = 7.5 * eta * eta / (1000.0 * d);
  const double x = std::log(u * u / (sg * h));
  ASSERT_LT(x, -4.0);
  const double ksc = std::exp((0.0083 * x + 1.269405) * x - 4.167248) * h;
  const double z0 = krc / 30.0 + 2.0 * d / 30.0 + ksc / 30.0;
  const double fc = 2.0 * std::pow(0.4 / (std::log(z0 / h) + 1.0), 2);
  EXPECT_NEAR(c.fc, fc, 1e-12);
  EXPECT_NEAR(c.tauc, 0.5 * 1025.0 * fc * u * u, 1e-12);
  EXPECT_EQ(c.fw, 0.0);
  EXPECT_EQ(c.taucwmax, c.tauc);
  // Slow waves (psi <= 10) raise ripples of steepness 0.176.
  const double uw = 0.15;
  const LundVetrShear w = lundvetr_bed_shear(g, h, 0.0, uw, 8.0, 0.0, 2650.0, 1025.0, d);
  ASSERT_LE(uw * uw / (sg * d), 10.0);
  const double aw = uw * 8.0 / (2.0 * std::numbers::pi);
  EXPECT_NEAR(w.kr_w, 7.5 * 0.22 * aw * 0.176, 1e-12);
  EXPECT_EQ(w.tauc, 0.0);
  EXPECT_NEAR(w.tauw, 2.0 * w.tauwm, 1e-15);
  EXPECT_EQ(w.fcw, w.fw);
}

TEST(LundVetr, HidingDividesBothRatesAndStillWaterCarriesNothing) {
  auto c = coef_case(3, {0.2e-3});
  c.s.sed_capacity_formula = 1;
  CoefFlow f(3);
  for (int i = 1; i <= 2; ++i) {
    f.h(i) = 3.0;
    f.current(i, 1.2);
  }
  f.current(2, 0.0);
  sed_capacity(c.st, c.s, 2, f.inputs(), nullptr);
  const double c1 = c.st.CtstarP(1, 1);
  const double rs1 = c.st.rsk(1, 1);
  ASSERT_GT(c1, 0.0);
  ASSERT_GT(rs1, 0.0);
  ASSERT_LT(rs1, 1.0);
  EXPECT_GE(c.st.sedk_aux1(1, 1), 1e-6);
  EXPECT_EQ(c.st.CtstarP(2, 1), 0.0);
  EXPECT_EQ(c.st.rsk(2, 1), 1.0);
  c.st.varsigma(1, 1) = 2.0;
  sed_capacity(c.st, c.s, 1, f.inputs(), nullptr);
  EXPECT_NEAR(c.st.CtstarP(1, 1), 0.5 * c1, 1e-12 * c1);
  EXPECT_NEAR(c.st.rsk(1, 1), rs1, 1e-12);
}

TEST(LundVetr, WaveInducedRatesOnlyWhereTheWavesAndTheDepthAllow) {
  auto c = coef_case(4, {0.2e-3});
  c.s.sed_capacity_formula = 1;
  c.s.wave_induced_sed_trans = true;
  c.st.sed_scale_asym_bed = c.st.sed_scale_roller_susp = c.st.sed_scale_undertow_bed =
      c.st.sed_scale_undertow_susp = 1.0;
  CoefFlow f(4);
  CoefWaves w(4);
  for (int i = 1; i <= 3; ++i) {
    f.h(i) = 2.0;
    f.current(i, 0.3);
    w.worb(i) = w.worbrep(i) = 0.6;
    w.whgt(i) = w.whgt2(i) = 1.0;
    w.wlen(i) = 40.0;
  }
  f.h(2) = 0.1;      // too shallow (3 hmin = 0.15)
  w.whgt(3) = 0.05;  // too low (2 hmin = 0.1)
  for (int i = 1; i <= 3; ++i) c.st.sed_wave_aux(i, 1) = -99.0;
  const SedWaveFields wf = w.fields();
  sed_capacity(c.st, c.s, 3, f.inputs(), &wf);
  EXPECT_NE(c.st.sed_wave_aux(1, 1), -99.0);
  EXPECT_TRUE(std::isfinite(c.st.sed_wave_aux(1, 1)));
  EXPECT_EQ(c.st.sed_wave_aux(2, 1), -99.0);
  EXPECT_EQ(c.st.sed_wave_aux(3, 1), -99.0);
  // Without the undertow the net rate is the asymmetry term alone.
  const LundVetrUndertow calm = lundvetr_undertow(2.0, 1e-6, 8.0, 40.0, 0.0, 2650.0, 1025.0, 2e-4,
                                                  0.02, 0.003, 0.1, 1.0, 1.0, 1e-3, 1e-3);
  EXPECT_EQ(calm.ur, 0.0);
  EXPECT_EQ(calm.qsu + calm.qsr + calm.qbu, 0.0);
}

// The undertow kernel fed the roller's flux: with no flux it is the undertow kernel without
// breaking at H = sqrt(2) Hrms; a flux adds 1.12 Fr / ht to the undertow velocity.
TEST(SedLundVetr, UndertowWithTheRollerFlux) {
  const double h = 2.0, hrms = 0.6, t = 8.0, len = 40.0;
  const LundVetrUndertow a =
      lundvetr_undertow(h, std::numbers::sqrt2 * hrms, t, len, 0.0, 2650.0, 1025.0, 2e-4, 0.02,
                        0.003, 0.1, 1.0, 1.0, 1e-3, 1e-3);
  const LundVetrUndertow b = lundvetr_undertow_roller(h, hrms, t, len, 0.0, 2650.0, 1025.0, 2e-4,
                                                      0.02, 0.003, 0.1, 1.0, 1.0, 1e-3, 1e-3);
  ASSERT_GT(a.ur, 1e-4);
  for (const auto& [x, y] : {std::pair{a.ur, b.ur},
                             {a.ur_ratio, b.ur_ratio},
                             {a.qsu, b.qsu},
                             {a.qsr, b.qsr},
                             {a.qbu, b.qbu}})
    EXPECT_NEAR(x, y, 1e-12 * std::abs(x));
  const double fr = 0.05, ht = h - 0.5 * hrms;
  const LundVetrUndertow c = lundvetr_undertow_roller(h, hrms, t, len, fr, 2650.0, 1025.0, 2e-4,
                                                      0.02, 0.003, 0.1, 1.0, 1.0, 1e-3, 1e-3);
  EXPECT_NEAR(c.ur, b.ur + 1.12 * fr / ht, 1e-15);
  EXPECT_NEAR(c.qbu / b.qbu, c.ur / b.ur, 1e-12);  // the bed load follows the velocity
  // No waves and no flux: nothing.
  const LundVetrUndertow calm = lundvetr_undertow_roller(h, 1e-6, t, len, 0.0, 2650.0, 1025.0, 2e-4,
                                                         0.02, 0.003, 0.1, 1.0, 1.0, 1e-3, 1e-3);
  EXPECT_EQ(calm.ur + calm.qsu + calm.qsr + calm.qbu, 0.0);
}

// The fraction of a = (q / (r p))^2: 0 below 0.13, 1 from 1 on, the fit between (a = 0.25 by
// hand: 0.5046975858 a^5 - 1.420121016 a^4 + 0.9925638881 a^3 + 1.2953117 a^2 - 0.40087873 a
// + 0.028625855 = 0.0198175). The fit meets its limits within 2e-4 at both ends.
TEST(SedLundVetr, FractionPolynomialAndItsLimits) {
  struct Case {
    const char* what;
    double p, q, r, expect, tol;
  };
  const Case cases[] = {
      {"a = 0.09", 1.0, 0.3, 1.0, 0.0, 0.0},
      {"a = 1", 1.0, 1.0, 1.0, 1.0, 0.0},
      {"a = 9", 0.5, 3.0, 2.0, 1.0, 0.0},
      {"the sign drops out", 1.0, -2.0, 1.0, 1.0, 0.0},
      {"a = 0.25", 2.0, 1.0, 1.0, 0.0198175, 1e-7},
      {"just above 0.13", 1.0, std::sqrt(0.130001), 1.0, 0.0, 2e-4},
      {"just below 1", 1.0, std::sqrt(0.999999), 1.0, 1.0, 2e-4},
  };
  for (const Case& k : cases)
    EXPECT_NEAR(lundvetr_fraction(k.p, k.q, k.r), k.expect, k.tol) << k.what;
}

}  // namespace
}  // namespace kav
