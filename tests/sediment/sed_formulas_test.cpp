// Grain physics against published values: Soulsby's (1997) fall velocities and the
// Soulsby-Whitehouse threshold curve, with Stokes' law and Wu and Wang's (2006) curves as
// independent bounds.
#include "sediment/sed_formulas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kav {
namespace {

constexpr double kNu = 1.1812e-6;
const double kR = (2650.0 / 1025.0 - 1.0) * 9.81;

double dstar(double d) {
  return d * std::cbrt(kR / (kNu * kNu));
}
double stokes(double d) {
  return kR * d * d / (18.0 * kNu);
}

TEST(SedFallVelocity, SoulsbyMatchesThePublishedTableAndLiesBelowStokes) {
  struct Row {
    double d_mm, ws, half_digit;  // the value and half a unit of its last digit
  };
  const std::vector<Row> table = {{0.063, 2.63e-3, 0.005e-3}, {0.1, 6.49e-3, 0.005e-3},
                                  {0.2, 2.25e-2, 0.005e-2},   {0.5, 6.91e-2, 0.005e-2},
                                  {1.0, 0.116, 0.0005},       {2.0, 0.175, 0.0005}};
  for (const Row& r : table) {
    const double d = r.d_mm / 1000.0;
    const double ws = sed_fallvel_soulsby(kNu, d, dstar(d), 0.0);
    EXPECT_NEAR(ws, r.ws, r.half_digit) << r.d_mm << " mm";
    EXPECT_LT(ws, stokes(d)) << r.d_mm << " mm";
    if (dstar(d) <= 1.5) {
      EXPECT_GT(ws, 0.9 * stokes(d)) << r.d_mm << " mm";
    }
  }
  // Hindered settling slows the grain.
  const double d = 2e-4;
  EXPECT_LT(sed_fallvel_soulsby(kNu, d, dstar(d), 0.1), sed_fallvel_soulsby(kNu, d, dstar(d), 0.0));
}

TEST(SedFallVelocity, WuWangRisesWithTheGrainAndStaysBelowStokes) {
  double last = 0.0;
  for (double dmm = 0.05; dmm <= 2.0; dmm *= 1.25) {
    const double d = dmm / 1000.0;
    const double ws = sed_fallvel_wuwang(0.7, d, dstar(d), kNu);
    EXPECT_GT(ws, last) << dmm;
    EXPECT_LT(ws, stokes(d)) << dmm;
    last = ws;
  }
}

TEST(SedThreshold, SoulsbyWhitehouseCurveAndWuWangTable) {
  EXPECT_NEAR(sed_shields_cr_soulsby(0.0), 0.30, 5e-5);
  EXPECT_NEAR(sed_shields_cr_soulsby(10.0), 0.0330, 5e-5);
  EXPECT_NEAR(sed_shields_cr_soulsby(100.0), 0.0500, 5e-5);
  EXPECT_NEAR(sed_shields_cr_soulsby(1e5), 0.055, 1e-5);
  for (double ds = 1.0; ds <= 150.0; ds *= 1.1) {
    EXPECT_NEAR(sed_shields_cr_wuwang(ds) / sed_shields_cr_soulsby(ds), 1.0, 0.2) << ds;
  }
  for (double edge : {1.5, 150.0}) {
    const double below = sed_shields_cr_wuwang(edge * (1.0 - 1e-9));
    EXPECT_NEAR(below / sed_shields_cr_wuwang(edge), 1.0, 0.01) << edge;
  }
  EXPECT_EQ(sed_shields_cr_wuwang(150.0), 0.052);
  EXPECT_DOUBLE_EQ(sed_shields_cr_wuwang(1.5), 0.131 * std::pow(1.5, -0.55));
}

TEST(SedFormulas, AdaptationSlopeAndBedLoadLimits) {
  EXPECT_DOUBLE_EQ(adaptcoef_lin(0.4 * 0.05, 0.05), 3.25);
  EXPECT_EQ(adaptcoef_lin(1e-12, 0.05), 0.1);
  EXPECT_EQ(adaptcoef_lin(0.0, 0.05), 0.1);
  EXPECT_EQ(adaptcoef_lin(1e30, 0.05), 30.0);
  for (double u : {0.05, 0.3, 1.0, 3.0}) {
    for (double ws : {1e-4, 0.01, 0.1}) {
      EXPECT_GE(adapttime_gallappatti(2.0, u, ws, 0.05 * u), 0.2) << u << " " << ws;
    }
  }
  const double a = adaptcoef_armanini_disilvio(2.0, 3e-4, 0.02, 0.05, std::sqrt(9.81));
  EXPECT_GE(a, 0.1);
  EXPECT_LE(a, 30.0);
  EXPECT_EQ(sed_dey_factor(0.0, 0.0, 0.6249), 1.0);
  EXPECT_GT(sed_dey_factor(0.2, 0.0, 0.6249), 1.0);  // uphill the grain holds on harder
  EXPECT_LT(sed_dey_factor(-0.2, 0.0, 0.6249), 1.0);
  // Beyond the angle of repose the factor is 0, never a NaN.
  EXPECT_EQ(sed_dey_factor(0.0, 0.8, 0.6249), 0.0);
  EXPECT_EQ(sed_dey_factor(-0.8, 0.0, 0.6249), 0.0);
  const double v = sed_bedload_velocity(0.1, 0.2, 2e-4, kR);
  EXPECT_GT(v, 0.0);
  EXPECT_NEAR(v, 1.64 * std::sqrt(kR * 2e-4 * 1e-15), 1e-18);
  EXPECT_NEAR(sed_bedload_velocity(0.4, 0.2, 2e-4, kR), 1.64 * std::sqrt(kR * 2e-4), 1e-12);
}

TEST(SedFormulas, ClassDiametersAreGeometricMeansOfTheBounds) {
  const std::vector<double> b = {0.1, 0.2, 0.4, 0.8};
  std::vector<double> d(3);
  sed_class_diameters(3, b, d);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(d[k], std::sqrt(b[k] * b[k + 1]));
  std::vector<double> none = {-1.0};
  sed_class_diameters(0, b, none);
  EXPECT_EQ(none[0], -1.0);
}

// The formulas that no step calls, each against its value worked by hand (R = 1.65 g, nu = 1e-6).
TEST(SedFormulas, FormulasWithoutACaller) {
  const double nu = 1e-6, r = 1.65 * 9.81;
  struct Case {
    const char* what;
    double got, expect;
  };
  const Case cases[] = {
      {"Stokes range, 0.08 mm", sed_fallvel_ranges(r, nu, 8e-5), 0.0057552},
      {"transition range, 0.2 mm", sed_fallvel_ranges(r, nu, 2e-4), 0.02574496682948643},
      {"coarse range, 2 mm", sed_fallvel_ranges(r, nu, 0.002), 0.19791748280533483},
      {"coarse law below 0.065 mm", sed_fallvel_ranges(r, nu, 5e-5), 1.1 * std::sqrt(r * 5e-5)},
      {"Zhang, 0.2 mm", sed_fallvel_zhang(nu, 9.81, 2.65, 2e-4), 0.02186724455581493},
      {"0.21 power at 0", sed_power_021(0.0), 0.9044671398464776},
      {"0.21 power at 0.5", sed_power_021(0.5), 0.3727009711504356},
      {"two angles, a > 0", sed_angle_ratio_term(0.3, 0.6, 0.2, 0.1), 0.2887281840002551},
      {"two angles, a <= 0", sed_angle_ratio_term(-0.3, 0.6, 0.2, 0.1), 0.14766241992309573},
      {"Soulsby's critical velocity", sed_ucr_soulsby(2e-4, 5.0, 2.0, r), 0.3255745138671005},
      {"square-root ratio, s > r", sed_sqrt_ratio_term(2.0, 0.5, 1.0, 3.0), 3.571130983376479},
      {"square-root ratio, s = r", sed_sqrt_ratio_term(2.0, 0.5, 3.0, 3.0), 0.0},
  };
  for (const Case& k : cases)
    EXPECT_NEAR(k.got, k.expect, 1e-9 * std::max(1.0, k.expect)) << k.what;
  // The Armanini-di Silvio coefficient at a given relative reference height is the one of depth
  // and d90 at the same height, and keeps its limits.
  const double h = 2.0, d90 = 4e-4, sg = std::sqrt(9.81);
  const double a = 33.0 / std::exp(1.0 + 0.4 * 18.0 * std::log(4.0 * h / d90) / sg);
  EXPECT_NEAR(adaptcoef_armanini_disilvio_ratio(33.0, a, 0.02, 0.05),
              adaptcoef_armanini_disilvio(h, d90, 0.02, 0.05, sg), 1e-12);
  EXPECT_EQ(adaptcoef_armanini_disilvio_ratio(33.0, 1e-9, 1e3, 0.05), 30.0);
}

// Class bounds from class diameters undo the diameters of log-even bounds, and the percentile
// diameter interpolates log-linearly in the class that holds it.
TEST(SedFormulas, ClassBoundsFromDiametersAndPercentiles) {
  const std::vector<double> b = {0.1, 0.2, 0.4, 0.8};
  std::vector<double> d(3), back(4, -1.0);
  sed_class_diameters(3, b, d);
  sed_class_bounds_from_diameters(3, d, back);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(back[k], b[k], 1e-15) << k;
  std::vector<double> one = {-1.0, -1.0};
  sed_class_bounds_from_diameters(1, d, one);
  EXPECT_EQ(one[0], -1.0);
  const std::vector<double> f = {0.25, 0.5, 0.25};
  struct Case {
    double p, expect;
  };
  const Case cases[] = {
      {0.25, 0.2}, {0.5, std::sqrt(0.2 * 0.4)}, {0.125, std::sqrt(0.1 * 0.2)}, {1.0, 0.8},
      {0.0, 0.1},  // below every class: the lowest bound
      {1.5, 0.8},  // above every class: the highest bound
  };
  for (const Case& k : cases)
    EXPECT_NEAR(sed_percentile_diameter(3, f, b, k.p), k.expect, 1e-15) << k.p;
}

}  // namespace
}  // namespace kav
