// Friction evaluation: the roughness forms against each other, and the wave-current bed-stress
// models against the fits of Soulsby (1995).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "flow/friction.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/threads.h"

namespace kav {
namespace {

using kav::testing::CapturedDiag;

constexpr double kG = 9.81;
constexpr double kRho = 1025.0;
constexpr double kPi = std::numbers::pi;

TEST(FricConversions, ReferenceValues) {
  // The bed's own roughness at 1 m depth.
  EXPECT_NEAR(fric_cf_from_z0(1e-5, 1.0), 0.0014477, 1e-7);
  EXPECT_NEAR(fric_manning_from_cf(kG, fric_cf_from_z0(1e-5, 1.0), 1.0), 0.012148, 1e-6);
  // A roughness length above half the depth is taken as half the depth.
  EXPECT_NEAR(fric_cf_from_z0(0.8, 1.0), 1.6993, 1e-4);
  EXPECT_NEAR(fric_cf_from_z0(0.0, 1.0), 0.0014477, 1e-7);
  // Manning's law sees no depth beyond 10 m ...
  EXPECT_NEAR(fric_cf_from_manning(kG, 0.025, 25.0), 0.0028461, 1e-7);
  EXPECT_DOUBLE_EQ(fric_cf_from_manning(kG, 0.025, 25.0), fric_cf_from_manning(kG, 0.025, 10.0));
  // ... and none below a tenth of n.
  EXPECT_DOUBLE_EQ(fric_cf_from_manning(kG, 0.03, 0.001),
                   kG * 0.03 * 0.03 / std::pow(0.003, 0.3333));
  EXPECT_DOUBLE_EQ(fric_z0_from_cf(0.0, 1.0), 1e-6);
  // z0 and cf are inverse through the depth-averaged profile.
  for (double z0 : {1e-4, 1e-3, 0.01}) {
    EXPECT_NEAR(fric_z0_from_cf(fric_cf_from_z0(z0, 2.0), 2.0), z0, 1e-12 + 1e-9 * z0);
  }
}

// A grid of uniform depth and current, with the friction component set up on it.
class FricGrid : public ::testing::Test {
 protected:
  FricGrid() : grid(testing::drawn_grid({"333", "333"})) {
    const int n = grid.g.ncellsD;
    for (auto* a : {&f.h, &f.u, &f.v, &f.us, &f.vs, &f.uv}) a->resize(n, 0.0);
  }

  void flow(double h, double u, double v, double us = 0.0, double vs = 0.0) {
    f.h.fill(h);
    f.u.fill(u);
    f.v.fill(v);
    f.us.fill(us);
    f.vs.fill(vs);
  }
  void setup(const FricSettings& settings) {
    s = settings;
    fric_init(fr, s, grid.g, FricSediment{}, cd.diag);
  }
  void eval(const FricInputs& in = {}) { fric_eval(fr, s, hs, f, grid.g, in); }

  testing::DrawnGrid grid;
  CapturedDiag cd;
  HydroSettings hs;
  FlowState f;
  FricSettings s;
  FricState fr;
};

FricSettings constant(int method, double value) {
  FricSettings s;
  s.bottom_roughness_method = method;
  s.fric_constant = true;
  s.fric_value = value;
  return s;
}

// One Chezy coefficient C at depth h given in each of the forms the program takes: the drag
// coefficient g / C^2, Manning's n = h^(1/6) / C, the roughness height of the depth-averaged
// log law C = sqrt(g) / kappa (ln(30 h / ks) - 1), and the linear coefficient r with
// rho r h U = rho g U^2 / C^2. Each must give the bed stress rho g U^2 / C^2.
TEST_F(FricGrid, EveryRoughnessFormGivesTheSameBedStress) {
  const double U = 1.2;
  for (double h : {0.3, 1.0, 2.5, 5.0, 10.0}) {
    for (double C : {30.0, 50.0, 70.0}) {
      flow(h, 0.72, 0.96);
      const double tau = kRho * kG * U * U / (C * C);
      const double n = std::pow(h, 1.0 / 6.0) / C;
      const double ks = 30.0 * h * std::exp(-1.0 - 0.4 * C / std::sqrt(kG));
      const struct {
        FricSettings s;
        const char* form;
      } forms[] = {
          {constant(fric_coefficient, kG / (C * C)), "drag coefficient"},
          {constant(fric_manning, n), "Manning's n"},
          {constant(fric_roughness_height, ks), "roughness height"},
          {constant(fric_linear, kG / (C * C) * U / h), "linear coefficient"},
      };
      for (const auto& form : forms) {
        setup(form.s);
        eval();
        // Linear friction takes the speed of the evaluation before.
        if (form.s.bottom_roughness_method == fric_linear) eval();
        for (int i = 1; i <= grid.g.ncells; ++i) {
          ASSERT_NEAR(fr.tau_bed_mean(i), tau, 1e-4 * tau)
              << form.form << " h=" << h << " C=" << C << " cell " << i;
        }
        const int i = grid.g.ncells;
        EXPECT_NEAR(fr.fric_aux_c(i), std::sqrt(tau / kRho), 1e-4 * std::sqrt(tau / kRho));
        EXPECT_DOUBLE_EQ(f.uv(i), U);
        EXPECT_DOUBLE_EQ(fr.uelwc(i), U);
        // The equivalents written back agree with the other forms (Manning's n within the
        // decimal exponent 0.3333 of its law).
        if (form.s.bottom_roughness_method != fric_linear) {
          EXPECT_NEAR(fr.cfrict(i), kG / (C * C), 1e-4 * kG / (C * C)) << form.form;
          EXPECT_NEAR(fr.coefman(i), n, 1e-4 * n) << form.form;
          EXPECT_NEAR(fr.norm_rough(i), ks / 30.0, 1e-3 * ks / 30.0) << form.form;
        }
      }
    }
  }
}

TEST_F(FricGrid, DefaultRoughnessAndDeepWater) {
  setup(FricSettings{});
  flow(1.0, 0.5, 0.0);
  eval();
  EXPECT_NEAR(fr.cfrict(1), 0.0014477, 1e-7);
  EXPECT_NEAR(fr.coefman(1), 0.012148, 1e-6);
  EXPECT_DOUBLE_EQ(fr.norm_rough(1), 1e-5);
  EXPECT_DOUBLE_EQ(fr.tau_bed_mean(1), kRho * fr.cfrict(1) * 0.25);

  // Manning's n in 25 m of water brakes as in 10 m.
  setup(constant(fric_manning, 0.025));
  flow(25.0, 1.0, 0.0);
  eval();
  EXPECT_NEAR(fr.cfrict(1), 0.0028461, 1e-7);

  // Still water: the shear velocity keeps its small floor.
  flow(2.0, 0.0, 0.0);
  eval();
  EXPECT_EQ(fr.tau_bed_mean(1), 0.0);
  EXPECT_DOUBLE_EQ(fr.fric_aux_c(1), std::sqrt(1e-15));
}

TEST_F(FricGrid, BedSlopeFactorNeedsBothSwitches) {
  grid.g.dzbx.resize(grid.g.ncellsD, 0.3);
  grid.g.dzby.resize(grid.g.ncellsD, 0.4);
  FricSettings b;
  b.bed_slope_friction_factor = true;
  setup(b);
  flow(1.0, 0.5, 0.5);
  eval();
  EXPECT_EQ(fr.fric_aux_a(1), 1.0);
  FricInputs in;
  in.morph_during_ramp_calc = true;
  eval(in);
  EXPECT_DOUBLE_EQ(fr.fric_aux_a(1), std::sqrt(1.25));
  // A dummy cell keeps its factor of 1.
  EXPECT_EQ(fr.fric_aux_a(grid.g.ncellsD), 1.0);

  setup(FricSettings{});
  eval(in);
  EXPECT_EQ(fr.fric_aux_a(1), 1.0);
}

TEST_F(FricGrid, WithoutWavesTheModelHasNoEffect) {
  FricSettings ht91 = constant(fric_coefficient, 0.003);
  ht91.wave_current_mean_stress = wc_ht91;
  setup(ht91);
  // The wave mass flux does not enter the current-only stress.
  flow(2.0, 0.6, 0.8, 0.3, 0.1);
  eval();
  EXPECT_DOUBLE_EQ(fr.tau_bed_mean(1), kRho * 0.003 * 1.0);
  EXPECT_DOUBLE_EQ(f.uv(1), 1.0);
}

TEST_F(FricGrid, WaveFieldsGiveThePointModelInEveryCell) {
  FricSettings quad = constant(fric_coefficient, 0.003);
  setup(quad);
  flow(2.0, 0.6, 0.8, 0.1, 0.2);
  Array1<double> worb(grid.g.ncellsD, 0.0);
  for (int i = 1; i <= grid.g.ncellsD; ++i) worb(i) = 0.1 * i;
  FricInputs in;
  in.waves = true;
  in.worb = &worb;
  eval(in);
  for (int i = 1; i <= grid.g.ncells; ++i) {
    const double uc = std::hypot(0.5, 0.6);
    const double uwc = std::sqrt(0.65 * worb(i) * worb(i) + uc * uc);
    EXPECT_DOUBLE_EQ(f.uv(i), uc);
    EXPECT_DOUBLE_EQ(fr.uelwc(i), uwc);
    EXPECT_DOUBLE_EQ(fr.tau_bed_mean(i), kRho * 0.003 * uc * uwc);
    EXPECT_DOUBLE_EQ(fr.fric_aux_c(i), std::sqrt(fr.tau_bed_mean(i) / kRho + 1e-15));
  }
}

TEST_F(FricGrid, ResultsDoNotDependOnTheThreadCount) {
  FricSettings dsk = constant(fric_manning, 0.02);
  dsk.wave_current_mean_stress = wc_dsk88;
  setup(dsk);
  const int n = grid.g.ncellsD;
  Array1<double> uw(n), per(n, 8.0), dir(n);
  for (int i = 1; i <= n; ++i) {
    f.h(i) = 0.5 + 0.3 * i;
    f.u(i) = 0.1 * i;
    f.v(i) = -0.05 * i;
    uw(i) = 0.02 * i;
    dir(i) = 0.2 * i;
  }
  FricInputs in;
  in.waves = true;
  in.worbrep = &uw;
  in.wper = &per;
  in.wang = &dir;
  eval(in);
  const FricState one = fr;
  testing::on_threads(4, [&] {
    setup(dsk);
    eval(in);
  });
  EXPECT_EQ(fr.tau_bed_mean, one.tau_bed_mean);
  EXPECT_EQ(fr.uelwc, one.uelwc);
  EXPECT_EQ(fr.cfrict, one.cfrict);
}

// ---- The wave-current models at one point ----

// The fits of Soulsby (1995) as published: b, p, q (four coefficients each), J, ln fw at
// log10(A/z0) = 2..5 and, for HT91, ln CD at log10(h/z0) = 2..5.
struct Fit {
  int model;
  std::array<double, 4> b, p, q;
  double J;
  std::array<double, 4> fw, cd;
};
const Fit fits[] = {
    {wc_data13,
     {0.47, 0.69, -0.09, -0.08},
     {-0.53, 0.47, 0.07, -0.02},
     {2.34, -2.41, 0.45, -0.61},
     8.8,
     {},
     {}},
    {wc_ht91,
     {0.27, 0.51, -0.10, -0.24},
     {-0.75, 0.13, 0.12, 0.02},
     {0.89, 0.40, 0.50, -0.28},
     2.7,
     {-2.590267, -3.604538, -4.41455, -5.083206},
     {-4.397343, -5.334981, -6.044866, -6.564166}},
    {wc_f84,
     {0.29, 0.55, -0.10, -0.14},
     {-0.77, 0.10, 0.27, 0.14},
     {0.91, 0.25, 0.50, 0.45},
     3.0,
     {-2.826834, -3.812178, -4.585368, -5.184988},
     {}},
    {wc_dsk88,
     {0.22, 0.73, -0.05, -0.35},
     {-0.86, 0.26, 0.34, -0.07},
     {-0.89, 2.33, 2.60, -2.50},
     2.7,
     {-2.657832, -3.868006, -4.422849, -5.019172},
     {}},
    {wc_gm79,
     {0.73, 0.40, -0.23, -0.24},
     {-0.68, 0.13, 0.24, -0.07},
     {1.04, -0.56, 0.34, -0.27},
     0.5,
     {-2.24715, -3.454598, -4.305066, -4.976234},
     {}},
};

FricSettings model_settings(int model) {
  FricSettings s;
  s.wave_current_mean_stress = model;
  return s;
}

// An orbital velocity whose excursion over z0 is 10^k for the period T.
double orbital_for(double k, double z0, double T) {
  return std::pow(10.0, k) * z0 * 2.0 * kPi / T;
}

TEST(FricWaveCurrent, TableWaveFrictionAtItsNodes) {
  for (const Fit& fit : fits) {
    if (fit.model == wc_data13) continue;  // uses the DATA2 friction factor
    const WaveCurrentTable t = fric_wavecur_tables(fit.model);
    for (int k = 2; k <= 5; ++k) {
      EXPECT_NEAR(fric_fw_table(t, orbital_for(k, 0.002, 9.0), 9.0, 0.002),
                  std::exp(fit.fw[static_cast<size_t>(k - 2)]), 1e-9)
          << fit.model << " at 10^" << k;
    }
    // Half-way between nodes the interpolation is in ln fw.
    EXPECT_NEAR(fric_fw_table(t, orbital_for(3.5, 0.002, 9.0), 9.0, 0.002),
                std::exp(0.5 * (fit.fw[1] + fit.fw[2])), 1e-9);
  }
  const WaveCurrentTable ht = fric_wavecur_tables(wc_ht91);
  for (int k = 2; k <= 5; ++k) {
    EXPECT_NEAR(fric_cd_table(ht, std::pow(10.0, k) * 0.001, 0.001),
                std::exp(fits[1].cd[static_cast<size_t>(k - 2)]), 1e-9);
  }
  // Beyond the table the end segments extrapolate: far above from the last one, and near the
  // bed the factor is capped at 0.3.
  const WaveCurrentTable f84 = fric_wavecur_tables(wc_f84);
  EXPECT_NEAR(fric_fw_table(f84, orbital_for(6.5, 0.001, 10.0), 10.0, 0.001),
              std::exp(-1.5 * -4.585368 + 2.5 * -5.184988), 1e-9);
  EXPECT_EQ(fric_fw_table(f84, orbital_for(0.0, 0.001, 10.0), 10.0, 0.001), 0.3);
  EXPECT_EQ(fric_fw_table(f84, 1.0, 0.0, 0.001), 0.3);
}

// The mean stress at X = tau_c / (tau_c + tau_w) = 1/2, with the current at the angle phi to the
// waves: tau_m = tau_c (1 + b X^p (1 - X)^q) with b, p, q from the published fits.
TEST(FricWaveCurrent, ParametricModelsFollowTheirFits) {
  const double z0 = 0.001, T = 8.0, h = 1.0;
  const double uw = orbital_for(3.0, z0, T);
  for (const Fit& fit : fits) {
    const WaveCurrentTable t = fric_wavecur_tables(fit.model);
    const double fw =
        fit.model == wc_data13 ? 0.237 * std::pow(1000.0 / 30.0, -0.52) : std::exp(fit.fw[1]);
    const double cd = fit.model == wc_ht91 ? std::exp(fit.cd[1]) : 0.6 * fw;
    const double uc = uw * std::sqrt(0.5 * fw / cd);  // tau_c = tau_w
    for (double phi : {0.0, kPi / 2.0, kPi / 3.0}) {
      const double c = std::pow(std::abs(std::cos(phi)), fit.J);
      const double L = std::log10(fw / cd);
      auto coef = [&](const std::array<double, 4>& k) {
        return k[0] + k[1] * c + (k[2] + k[3] * c) * L;
      };
      const double Y = 1.0 + coef(fit.b) * std::pow(0.5, coef(fit.p) + coef(fit.q));
      const BedPoint p{h, 0.6 * fw, z0, uc, 0.0, 0.0, 0.0};
      const BedStress b = fric_wavecur_parametric(fit.model, t, kRho, p, uw, T, phi);
      const double tau_c = kRho * cd * uc * uc;
      EXPECT_NEAR(b.tau, tau_c * Y, 1e-9 * tau_c) << fit.model << " phi " << phi;
      EXPECT_NEAR(b.uwc, uc * Y, 1e-9) << fit.model;
      EXPECT_DOUBLE_EQ(b.uv, uc);
      EXPECT_DOUBLE_EQ(b.ustar, std::sqrt(b.tau / kRho + 1e-15));
      // The settings reach the same model, and the one-point form gives cf Uwc.
      const WavePoint w{0.0, uw, T, phi};
      EXPECT_DOUBLE_EQ(fric_bed_stress(model_settings(fit.model), t, kRho, p, w).tau, b.tau);
      EXPECT_NEAR(fric_wave_current_stress(model_settings(fit.model), t, p, w), p.cf * b.uwc,
                  1e-12);
    }
  }
}

TEST(FricWaveCurrent, Data2AndQuad) {
  // DATA2 at A/ks = 100, where fw = 0.237 (A/ks)^-0.52: equal stresses raise the current's by
  // 1 + 1.2 / 2^3.2.
  const double z0 = 0.002, T = 10.0;
  const double uw = 100.0 * 30.0 * z0 * 2.0 * kPi / T;
  const double fw = 0.237 * std::pow(100.0, -0.52);
  const double cf = 0.004;
  const double uc = uw * std::sqrt(0.5 * fw / cf);
  const BedPoint p{3.0, cf, z0, uc * 0.6 + 0.1, uc * 0.8 + 0.2, 0.1, 0.2};
  const BedStress b = fric_wavecur_data2(kRho, p, uw, T);
  EXPECT_NEAR(b.uv, uc, 1e-12);
  EXPECT_NEAR(b.tau, kRho * cf * uc * uc * 1.1305826, 1e-6 * b.tau);
  EXPECT_NEAR(b.uwc, uc * 1.1305826, 1e-6);
  const WavePoint w{0.0, uw, T, 0.0};
  EXPECT_DOUBLE_EQ(fric_bed_stress(model_settings(wc_data2), {}, kRho, p, w).tau, b.tau);

  // QUAD: the orbital velocity weighted by the coefficient, relative current.
  const BedStress q = fric_wavecur_quad(kRho, 0.65, BedPoint{2.0, cf, z0, 0.7, 0.2, 0.1, 0.2}, 1.0);
  EXPECT_DOUBLE_EQ(q.uv, 0.6);
  EXPECT_DOUBLE_EQ(q.uwc, std::sqrt(0.65 + 0.36));
  EXPECT_DOUBLE_EQ(q.tau, kRho * cf * 0.6 * std::sqrt(1.01));
  FricSettings s = model_settings(wc_quad);
  s.wave_bottom_friction_coefficient = 0.65;
  EXPECT_DOUBLE_EQ(
      fric_wave_current_stress(s, {}, BedPoint{2.0, cf, z0, 0.7, 0.2, 0.1, 0.2}, {1.0, 0, 0, 0}),
      cf * std::sqrt(1.01));
}

// When the waves vanish every model gives the current-only stress.
TEST(FricWaveCurrent, VanishingWavesGiveTheCurrentStress) {
  const double cf = 0.003, z0 = 0.001, h = 2.0;
  const BedPoint p{h, cf, z0, 0.6, 0.8, 0.2, -0.1};
  // QUAD without orbital velocity: the current relative to the wave mass flux.
  const BedStress q = fric_wavecur_quad(kRho, 0.65, p, 0.0);
  EXPECT_DOUBLE_EQ(q.tau, kRho * cf * (0.16 + 0.81));
  for (int model = wc_data2; model <= wc_gm79; ++model) {
    const WaveCurrentTable t = fric_wavecur_tables(model);
    const double cd = model == wc_ht91 ? fric_cd_table(t, h, z0) : cf;
    // Orbital velocities up to 1 mm/s count as none: the total current acts alone.
    const BedStress b = fric_bed_stress(model_settings(model), t, kRho, p, {0.0, 0.0005, 8.0, 1.0});
    EXPECT_DOUBLE_EQ(b.uv, 1.0) << model;
    EXPECT_DOUBLE_EQ(b.uwc, 1.0) << model;
    EXPECT_NEAR(b.tau, kRho * cd, 1e-12) << model;
    // Just above the threshold the waves add almost nothing across the current.
    const BedPoint across{h, cf, z0, 1.0, 0.0, 0.0, 0.0};
    const double tau_c = kRho * cd;
    const BedStress weak =
        fric_bed_stress(model_settings(model), t, kRho, across, {0.0, 0.0011, 8.0, kPi / 2.0});
    EXPECT_NEAR(weak.tau, tau_c, 1e-3 * tau_c) << model;
  }
  // Still water under waves: no current stress, Y = 1, no mean stress.
  for (int model = wc_data2; model <= wc_gm79; ++model) {
    const WaveCurrentTable t = fric_wavecur_tables(model);
    const BedStress b =
        fric_bed_stress(model_settings(model), t, kRho, BedPoint{h, cf, z0}, {0.0, 0.5, 8.0, 1.0});
    EXPECT_EQ(b.tau, 0.0) << model;
    EXPECT_EQ(b.uwc, 0.0) << model;
  }
}

}  // namespace
}  // namespace kav
