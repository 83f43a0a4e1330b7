// Drag, stress and bedform formulas of the friction library.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "flow/friction.h"
#include "flow/roughness.h"

namespace kav {
namespace {

constexpr double kFormulasPi = std::numbers::pi;

TEST(FricFormulas, LogLawDrag) {
  EXPECT_NEAR(fric_cd_loglaw(1.0, 0.001), 0.0033531, 1e-7);
  EXPECT_NEAR(fric_cd_loglaw(1.0, 0.0), 0.00083827, 1e-8);
  // A wall roughness as high as the distance has no log law (ln 1 = 0): it is taken as half of
  // the distance, so the drag stays finite.
  EXPECT_NEAR(fric_cd_loglaw(0.5, 0.5), std::pow(0.4 / std::log(2.0), 2), 1e-12);
  EXPECT_DOUBLE_EQ(fric_cd_loglaw(0.5, 3.0), fric_cd_loglaw(0.5, 0.5));
  EXPECT_TRUE(std::isfinite(fric_cd_loglaw(0.5, 0.4999999)));
}

TEST(FricFormulas, StressSumsAndSplits) {
  EXPECT_DOUBLE_EQ(fric_wavecur_vecsum(3.0, 4.0, 0.0), 7.0);
  EXPECT_NEAR(fric_wavecur_vecsum(3.0, 4.0, kFormulasPi / 2.0), 5.0, 1e-12);
  EXPECT_NEAR(fric_wavecur_vecsum(3.0, 4.0, kFormulasPi), 1.0, 1e-12);

  const EulerianStress e = fric_eulerian_stress(2.0, 0.5, 0.7, 0.2, 0.3);
  EXPECT_DOUBLE_EQ(e.ue, 0.3);
  EXPECT_DOUBLE_EQ(e.ve, 0.4);
  EXPECT_DOUBLE_EQ(e.speed, 0.5);
  EXPECT_DOUBLE_EQ(e.taux, 1.2);
  EXPECT_DOUBLE_EQ(e.tauy, 1.6);
  // No current relative to the waves: no direction, no stress, no division by zero.
  const EulerianStress none = fric_eulerian_stress(2.0, 0.4, -0.1, 0.4, -0.1);
  EXPECT_EQ(none.taux, 0.0);
  EXPECT_EQ(none.tauy, 0.0);
  EXPECT_EQ(none.speed, 1e-8);

  EXPECT_DOUBLE_EQ(fric_neg2log10(0.01), 4.0);
}

TEST(FricFormulas, ApparentRoughness) {
  // The roughness length over the depth of a depth-averaged log profile whose drag is a c / b.
  const double cf = 0.0025;
  EXPECT_NEAR(fric_cd_limited(1.0, 1.0, cf), std::exp(-1.0 - 0.4 / std::sqrt(cf)), 1e-15);
  EXPECT_NEAR(fric_z0_from_cf(cf, 1.0), fric_cd_limited(1.0, 1.0, cf), 1e-15);
  EXPECT_EQ(fric_cd_limited(3.0, 1.0, 0.05), 0.01);
  EXPECT_NEAR(fric_cd_limited(0.0, 1.0, cf), std::exp(-1.0 - 0.4 / std::sqrt(1e-5)), 1e-70);
  // A still current counts as 1e-6 m/s.
  EXPECT_DOUBLE_EQ(fric_cd_limited(1e-7, 0.0, cf), fric_cd_limited(0.1, 1.0, cf));
}

TEST(FricFormulas, WaveFriction) {
  // Soulsby's fw = 1.39 (A/z0)^-0.52 written with A/ks, ks = 30 z0.
  for (double r : {1.0, 10.0, 100.0, 1e4}) {
    EXPECT_NEAR(fric_fw_soulsby(r), 1.39 * std::pow(30.0 * r, -0.52), 1e-3 * fric_fw_soulsby(r));
  }
  EXPECT_DOUBLE_EQ(fric_fw_soulsby(0.01), fric_fw_soulsby(0.3));
  EXPECT_NEAR(fric_rel_roughness(1.0, 2.0 * kFormulasPi, 0.01), 1.0 / 0.3, 1e-12);

  // Streaming term: 0.0637 c fw Uw^3 q / T with fw = 1.39 (A / 1.25e-5)^-0.52.
  const double uw = 0.8, T = 9.0;
  const double fw = 1.39 * std::pow(uw * T / (2.0 * kFormulasPi) / 1.25e-5, -0.52);
  EXPECT_NEAR(fric_wave_term(1025.0, uw, T, 60.0), 0.0637 * 1025.0 * fw * 0.512 * 60.0 / T,
              1e-4 * fric_wave_term(1025.0, uw, T, 60.0));
  EXPECT_EQ(fric_wave_term(1025.0, 0.0, T, 60.0), 0.0);
}

TEST(FricBedforms, Ripples) {
  // Soulsby's current ripples: length 1000 d50, steepness 1/7.
  const Bedform s = bedform_ripple_soulsby(0.0002);
  EXPECT_DOUBLE_EQ(s.length, 0.2);
  EXPECT_DOUBLE_EQ(s.height, 0.2 / 7.0);
  // Raudkivi in millimetres: length 245 d^0.35, height/length 0.074 d^-0.253.
  const Bedform r = bedform_ripple_raudkivi(0.0002);
  EXPECT_NEAR(r.length, 0.245 * std::pow(0.2, 0.35), 1e-4 * r.length);
  EXPECT_NEAR(r.height, r.length * 0.074 * std::pow(0.2, -0.253), 1e-3 * r.height);

  // Soulsby and Whitehouse wave ripples: short orbits make ripples as long as the excursion and
  // 0.15 as high as long; the length is continuous at A/d = 6000, beyond which they vanish.
  const Bedform small = bedform_wave_ripple_sw(0.01, 0.001);
  EXPECT_NEAR(small.length, 0.01, 1e-7);
  EXPECT_NEAR(small.height, 0.0015, 1e-8);
  const double grain = std::ldexp(1.0, -12);  // exact in binary, so that A/d is 6000 exactly
  const Bedform below = bedform_wave_ripple_sw(6000.0 * grain * (1.0 - 1e-12), grain);
  const Bedform at = bedform_wave_ripple_sw(6000.0 * grain, grain);
  EXPECT_NEAR(below.length, at.length, 1e-5 * at.length);
  EXPECT_NEAR(at.length, 6000.0 * grain / 9.2063, 1e-12);
  EXPECT_EQ(at.height, 0.0);

  // Current ripples are washed out linearly between two Shields numbers, whose two forms meet
  // at D* = 1.58.
  const double d = 0.0001;
  const Bedform full = bedform_current_ripple_sw(d, 1.2, 0.5);
  EXPECT_DOUBLE_EQ(full.length, d * (500.0 + 1881.0 * std::pow(1.2, -1.5)));
  EXPECT_DOUBLE_EQ(full.height, 202.0 * d * std::pow(1.2, -0.554));
  EXPECT_DOUBLE_EQ(bedform_current_ripple_sw(d, 1.2, 0.916).height, full.height);
  EXPECT_NEAR(bedform_current_ripple_sw(d, 1.2, 0.5 * (0.916 + 1.25)).height, 0.5 * full.height,
              1e-12);
  EXPECT_EQ(bedform_current_ripple_sw(d, 1.2, 1.25).height, 0.0);
  EXPECT_EQ(bedform_current_ripple_sw(d, 1.2, 1.25).length, full.length);
  const double h_below = bedform_current_ripple_sw(d, 1.58, 1.0).height;
  const double h_above = bedform_current_ripple_sw(d, 1.58 + 1e-9, 1.0).height;
  EXPECT_NEAR(h_above, h_below, 5e-3 * h_below);
  const double dstar = 5.0;
  const double wo1 = 1.66 * std::pow(dstar, -1.3), wo2 = 2.26 * std::pow(dstar, -1.3);
  EXPECT_GT(bedform_current_ripple_sw(d, dstar, wo1).height, 0.0);
  EXPECT_EQ(bedform_current_ripple_sw(d, dstar, wo2).height, 0.0);

  // Nielsen's wave ripples: the three ranges of the mobility meet (to the fit's rounding).
  const double a = 0.2;
  const Bedform low = bedform_wave_ripple_nielsen(a, 9.999);
  EXPECT_DOUBLE_EQ(low.height, 0.22 * a);
  EXPECT_DOUBLE_EQ(low.length, 1.25 * a);
  const Bedform mid = bedform_wave_ripple_nielsen(a, 10.0);
  EXPECT_NEAR(mid.height, low.height, 0.02 * low.height);
  EXPECT_NEAR(mid.length, low.length, 0.002 * low.length);
  EXPECT_NEAR(bedform_wave_ripple_nielsen(a, 249.999).height, 0.0, 1e-20);
  const Bedform high = bedform_wave_ripple_nielsen(a, 250.0);
  EXPECT_EQ(high.height, 0.0);
  EXPECT_EQ(high.length, 0.0);
}

TEST(FricBedforms, DunesAndRoughness) {
  // Van Rijn's dunes: none at the threshold of motion and from the transport stage 25 on.
  const double h = 2.0, d50 = 0.0003;
  EXPECT_EQ(bedform_dune_vanrijn(h, d50, 0.0).height, 0.0);
  EXPECT_EQ(bedform_dune_vanrijn(h, d50, 25.0).height, 0.0);
  EXPECT_EQ(bedform_dune_vanrijn(h, d50, 30.0).height, 0.0);
  EXPECT_EQ(bedform_dune_vanrijn(h, d50, -1.0).height, 0.0);
  const Bedform dune = bedform_dune_vanrijn(h, d50, 5.0);
  EXPECT_NEAR(dune.height, 0.11 * h * std::pow(d50 / h, 0.3) * (1.0 - std::exp(-2.5)) * 20.0,
              1e-12);
  EXPECT_DOUBLE_EQ(dune.length, 7.3 * h);

  EXPECT_NEAR(rough_dune_form(dune),
              1.1 * dune.height * (1.0 - std::exp(-25.0 * dune.height / dune.length)), 1e-15);
  EXPECT_EQ(rough_dune_form(Bedform{}), 0.0);
  // Ripple roughness 8 eta^2 / lambda; a flat bed has none.
  EXPECT_NEAR(rough_from_bedform({0.02, 0.15}), 8.01 * 0.0004 / 0.15, 1e-15);
  EXPECT_EQ(rough_from_bedform(Bedform{}), 0.0);
  EXPECT_NEAR(rough_from_bedform({0.3, 0.1}), 8.01 * 0.3, 1e-12);

  // Sheet-flow roughness appears only above the threshold of motion.
  EXPECT_EQ(rough_transport_a(0.0002, 0.04, 0.05), 0.0);
  EXPECT_EQ(rough_transport_a(0.0002, 0.05, 0.05), 0.0);
  EXPECT_NEAR(rough_transport_a(0.0002, 0.14, 0.05), 170.0 * 0.0002 * 0.3, 1e-12);
  EXPECT_EQ(rough_transport_b(0.0002, 0.0), 0.0);
  const double l = std::log(0.02);
  EXPECT_NEAR(rough_transport_b(0.0002, 2.0),
              0.0038 * 0.0002 * 2.0 / (1.0 + (0.0204 * l * l + 0.0709 * l) * 2.0), 1e-18);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The formulas that no step calls, each at one point worked by hand, the drag across the
// smooth-rough transition against its two limits, and the dynamic roughness predictor.
TEST(FricUnused, FormulasAtOnePoint) {
  struct Row {
    const char* what;
    double got, want, tol;
  };
  const Row rows[] = {
      {"Swart r 100", fric_fw_swart(100.0), 0.0214180, 1e-6},
      {"Swart capped", fric_fw_swart(0.5), 0.3, 0.0},
      {"Nielsen r 100", fric_fw_nielsen(100.0), 0.0164010, 1e-6},
      {"Manning of z0", fric_manning_from_z0(1.0, 0.001), 0.00927245, 1e-8},
      {"wave Reynolds", fric_wave_reynolds(1.0, 2.0 * std::numbers::pi, 1e-6), 1e6, 1e-6},
      {"megaripple height", bedform_megaripple(1.0, 0.25, 0.3).height, 0.0296885, 1e-6},
      {"megaripple length", bedform_megaripple(8.0, 0.25, 0.3).length, 5.0, 0.0},
      {"no megaripples at x 0.6", bedform_megaripple(1.0, 0.6, 0.0).height, 0.0, 0.0},
      // HT91, tau_c = tau_w = 1, waves along the current, fw / cd = 10: a 1.34, m 0.81, n 0.55.
      {"maximum stress", fric_wavecur_max(fric_wavecur_max_fit(wc_ht91), 1.0, 1.0, 0.1, 0.01, 0.0),
       3.0440805, 1e-6},
      {"maximum stress, no current",
       fric_wavecur_max(fric_wavecur_max_fit(wc_gm79), 0.0, 2.5, 0.1, 0.01, 0.3), 2.5, 0.0},
      // Within the viscous sublayer: the depth mean of the linear profile, cd = 2 nu / (U h).
      {"laminar drag", fric_cd_transition(1e-4, 0.01, 1e-4, 1e-6), 2.0, 1e-12},
      // Fully rough: the depth-averaged log law of the roughness length.
      {"rough drag", fric_cd_transition(1.0, 1.0, 0.01, 1e-6) / fric_cf_from_z0(0.01, 1.0), 1.0,
       1e-3},
  };
  for (const Row& r : rows) EXPECT_NEAR(r.got, r.want, r.tol) << r.what;
  // Hydraulically smooth: 1 / sqrt(cd) = (ln(9 u* h / nu) - 1) / kappa.
  const double cd = fric_cd_transition(1.0, 1.0, 1e-9, 1e-6);
  EXPECT_NEAR(1.0 / std::sqrt(cd), (std::log(9.0 * std::sqrt(cd) * 1e6) - 1.0) / 0.4, 1e-2);

  // Relaxation: a fraction 1 - 1/e after one time scale, the equilibrium long after.
  const Bedform eq{0.01, 0.1}, flat{0.0, 0.0};
  EXPECT_NEAR(bedform_relax(flat, eq, 180000.0, 180000.0).height, 0.01 * (1 - std::exp(-1.0)),
              1e-15);
  EXPECT_NEAR(bedform_relax(flat, eq, 50 * 180000.0, 180000.0).length, 0.1, 1e-15);
  const Bedform later =
      bedform_current_ripple_sw_relaxed(flat, 2e-4, 5.0, 0.1, 180000.0, 100 * 180000.0);
  EXPECT_NEAR(later.height, bedform_current_ripple_sw(2e-4, 5.0, 0.1).height, 1e-15);
  const Bedform waves = bedform_wave_ripple_sw_relaxed(flat, 0.5, 2e-4, 20.0, 8.0, 1e9);
  EXPECT_NEAR(waves.length, bedform_wave_ripple_sw(0.5, 2e-4).length, 1e-12);
}

TEST(FricUnused, DynamicRoughnessIsGrainRoughnessWithoutBedforms) {
  FricSettings s;
  s.ripple_method = 3;  // ripples as held: none
  s.transport_roughness_form = 1;
  RoughnessParams p;
  p.shields_cr = [](double) { return 0.05; };
  RoughnessPoint pt;
  pt.h = 2.0;
  pt.speed = 0.05;  // far below the threshold of motion: no dunes, no sheet flow
  pt.d50 = 2e-4;
  pt.d90 = 4e-4;
  const RoughnessHeights r = fric_dynamic_roughness_point(s, p, pt);
  EXPECT_DOUBLE_EQ(r.grain, 12e-4);
  EXPECT_EQ(r.dune, 0.0);
  EXPECT_EQ(r.megaripple, 0.0);
  EXPECT_EQ(r.ripple, 0.0);
  EXPECT_EQ(r.transport, 0.0);
  EXPECT_DOUBLE_EQ(r.z0, 12e-4 / 30.0);
  // Soulsby ripples add 8.01 eta^2 / lambda with lambda = 1000 d50, eta = lambda / 7.
  s.ripple_method = 1;
  const RoughnessHeights q = fric_dynamic_roughness_point(s, p, pt);
  EXPECT_NEAR(q.ripple, 8.01 * 0.2 / 49.0, 1e-15);
  EXPECT_NEAR(q.z0, (12e-4 + 8.01 * 0.2 / 49.0) / 30.0, 1e-15);
}

// The loop over cells against the one-point form, with ripple method 4 choosing the wave or the
// current ripples by the larger mobility, and a dry cell that keeps what it had.
TEST(FricUnused, DynamicRoughnessLoopAndWaveCurrentRipples) {
  FricSettings s;
  s.ripple_method = 4;
  s.transport_roughness_form = 1;
  RoughnessParams p;
  p.shields_cr = [](double) { return 0.05; };
  const double d50 = 2e-4, sg = p.rhos / p.rho, mob = (sg - 1.0) * p.grav * d50;
  const double dstar = d50 * std::cbrt((sg - 1.0) * p.grav) / std::pow(p.nu, 2.0 / 3.0);
  // Cell 1: waves of 0.5 m/s over a slow current; cell 2: a current of 0.3 m/s under small
  // waves; cell 3: dry.
  const int n = 3;
  Array1<double> h(n), speed(n), d50s(n, d50), d90(n, 4e-4), uw(n), period(n, 8.0);
  h(1) = 2.0, speed(1) = 0.05, uw(1) = 0.5;
  h(2) = 2.0, speed(2) = 0.3, uw(2) = 0.05;
  h(3) = 0.0, speed(3) = 0.0, uw(3) = 0.0;
  ASSERT_GT(uw(1) * uw(1) / mob, speed(1) * speed(1) / mob);
  ASSERT_LT(uw(2) * uw(2) / mob, speed(2) * speed(2) / mob);
  FricState fr;
  for (Array1<double>* a : {&fr.rough_grain, &fr.rough_dune, &fr.rough_megaripple,
                            &fr.rough_ripple, &fr.rough_transport, &fr.norm_rough})
    a->resize(n, 7.0);
  std::vector<Bedform> ripples(n, Bedform{0.02, 0.2});
  fric_dynamic_roughness(fr, s, p, n, h, speed, d50s, d90, uw, period, ripples);

  for (int i = 1; i <= 2; ++i) {
    RoughnessPoint pt;
    pt.h = h(i), pt.speed = speed(i), pt.d50 = d50, pt.d90 = 4e-4, pt.uw = uw(i),
    pt.period = 8.0, pt.ripple = Bedform{0.02, 0.2};
    const RoughnessHeights r = fric_dynamic_roughness_point(s, p, pt);
    EXPECT_EQ(fr.rough_grain(i), r.grain) << i;
    EXPECT_EQ(fr.rough_dune(i), r.dune) << i;
    EXPECT_EQ(fr.rough_megaripple(i), r.megaripple) << i;
    EXPECT_EQ(fr.rough_ripple(i), r.ripple) << i;
    EXPECT_EQ(fr.rough_transport(i), r.transport) << i;
    EXPECT_EQ(fr.norm_rough(i), r.z0) << i;
  }
  // Wave ripples from the excursion A = Uw T / (2 pi), A/d below 6000.
  const double a = 0.5 * 8.0 / (2.0 * kFormulasPi), ad = a / d50;
  const double wave_length = a / (1.0 + 0.00187 * ad * (1.0 - std::exp(-std::pow(2e-4 * ad, 1.5))));
  EXPECT_NEAR(ripples[0].length, wave_length, 1e-12);
  EXPECT_NEAR(ripples[0].height,
              0.15 * wave_length * (1.0 - std::exp(-std::pow(5000.0 / ad, 3.5))), 1e-12);
  // Current ripples below their wash-out: length d (500 + 1881 D*^-1.5), height 202 d D*^-0.554
  // (the predictor's D* takes the exponents 1/3 and 2/3 to seven figures).
  const double length = d50 * (500.0 + 1881.0 * std::pow(dstar, -1.5));
  const double height = 202.0 * d50 * std::pow(dstar, -0.554);
  EXPECT_NEAR(ripples[1].length, length, 1e-6 * length);
  EXPECT_NEAR(ripples[1].height, height, 1e-6 * height);
  // The dry cell keeps its roughness and its ripples.
  for (const Array1<double>* a3 : {&fr.rough_grain, &fr.rough_dune, &fr.rough_megaripple,
                                   &fr.rough_ripple, &fr.rough_transport, &fr.norm_rough})
    EXPECT_EQ((*a3)(3), 7.0);
  EXPECT_EQ(ripples[2].height, 0.02);
  EXPECT_EQ(ripples[2].length, 0.2);

  // With a time since the last state the current ripples relax with ripple_time_scale: from a
  // flat bed 1 - 1/e of the way after one time scale, at equilibrium long after it.
  const Bedform eq = ripples[1];
  const struct {
    double dt, fraction;
  } relax[] = {{s.ripple_time_scale, 1.0 - std::exp(-1.0)}, {60.0 * s.ripple_time_scale, 1.0}};
  for (const auto& r : relax) {
    std::vector<Bedform> flat(n);
    RoughnessParams q = p;
    q.dt = r.dt;
    fric_dynamic_roughness(fr, s, q, n, h, speed, d50s, d90, uw, period, flat);
    EXPECT_NEAR(flat[1].height, r.fraction * eq.height, 1e-12 * eq.height) << r.dt;
    EXPECT_NEAR(flat[1].length, r.fraction * eq.length, 1e-12 * eq.length) << r.dt;
  }
}

}  // namespace
}  // namespace kav
