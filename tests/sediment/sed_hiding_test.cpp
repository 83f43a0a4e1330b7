// Hiding and exposure: each method's neutral point, the published factors by hand on a
// three-class bed, the clamp, and the reset that keeps a slope correction from compounding.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sediment/sed_coef_case.h"

namespace kav {
namespace {

using testing::coef_case;

TEST(Hiding, EveryMethodIsOneAtItsNeutralPoint) {
  const double d = 0.3e-3;
  EXPECT_NEAR(hidexp_egiazaroff_factor(d, d), 1.0, 1e-12);
  EXPECT_NEAR(hidexp_ashidamichiue_factor(d, d), 1.0, 1e-12);
  EXPECT_NEAR(hidexp_hayashi_factor(d, d), 1.0, 1e-12);
  for (double m : {0.3, 0.6, 1.0}) EXPECT_DOUBLE_EQ(hidexp_parker_factor(d, d, m), 1.0);
  const std::vector<double> dd = {d};
  const std::vector<double> p = {0.8};
  EXPECT_NEAR(hidexp_wu_factor(1, dd, 1, p, 0.6), 1.0, 1e-12);
  // Hayashi below the mean is 1 / r.
  EXPECT_NEAR(hidexp_hayashi_factor(0.5 * d, d), 2.0, 1e-12);
  // Ashida and Michiue below r = 0.4 keep the published 0.85 / r, close to the upper branch.
  EXPECT_NEAR(hidexp_ashidamichiue_factor(0.2 * d, d), 4.25, 1e-12);
  EXPECT_NEAR(hidexp_ashidamichiue_factor(0.4 * d, d), 2.108, 1e-3);
  EXPECT_NEAR(hidexp_ashidamichiue_factor(0.39999 * d, d), 2.125, 1e-3);
}

TEST(Hiding, ThreeClassBedByHand) {
  const std::vector<double> d = {0.1e-3, 0.4e-3, 1.6e-3};
  const std::vector<double> p = {0.2, 0.5, 0.3};
  auto c = coef_case(2, d);
  for (int k = 1; k <= 3; ++k) c.st.pbk(1)(1, k) = p[static_cast<size_t>(k - 1)];
  c.st.d50(1) = 0.5e-3;
  c.s.hiding_exposure_coef = 0.6;
  const double dm = 0.2 * 0.1e-3 + 0.5 * 0.4e-3 + 0.3 * 1.6e-3;
  struct Case {
    int method;
    std::vector<double> want;
  };
  std::vector<Case> cases;
  {
    std::vector<double> eg, pk, wu;
    for (int k = 0; k < 3; ++k) {
      eg.push_back(std::pow(std::log10(19.0) / std::log10(19.0 * d[k] / dm), 2));
      pk.push_back(std::pow(0.5e-3 / d[k], 0.6));
      double a = 0.0, b = 0.0;
      for (int j = 0; j < 3; ++j) {
        a += p[j] * d[j] / (d[k] + d[j]);
        b += p[j] / (d[k] + d[j]);
      }
      wu.push_back(std::pow(a / (b * d[k]), 0.6));
    }
    cases = {{1, eg}, {2, pk}, {3, wu}};
  }
  for (const Case& cs : cases) {
    c.s.hiding_exposure_formulation = cs.method;
    sed_hiding(c.st, c.s, 1);
    for (int k = 1; k <= 3; ++k) {
      const double want = std::clamp(cs.want[static_cast<size_t>(k - 1)], 0.01, 100.0);
      EXPECT_NEAR(c.st.varsigma(1, k), want, 1e-12 * want) << cs.method << " class " << k;
    }
    // Fines hide (harder to move), coarse grains stand out.
    EXPECT_GT(c.st.varsigma(1, 1), 1.0) << cs.method;
    EXPECT_LT(c.st.varsigma(1, 3), 1.0) << cs.method;
  }
}

TEST(Hiding, TheFactorIsClampedAndNoneResetsToOne) {
  auto c = coef_case(2, {0.1e-3, 10e-3});
  c.st.pbk(1)(1, 1) = 0.0;
  c.st.pbk(1)(1, 2) = 1.0;
  c.s.hiding_exposure_formulation = 1;
  c.s.hid_exp_cor_min = 0.5;
  c.s.hid_exp_cor_max = 3.0;
  sed_hiding(c.st, c.s, 1);
  // r = 0.01 gives (log10 19 / log10 0.19)^2 = 3.15, above the maximum.
  EXPECT_EQ(c.st.varsigma(1, 1), 3.0);
  EXPECT_NEAR(c.st.varsigma(1, 2), 1.0, 1e-12);
  // A bed with nothing in its top layer has no mean: the minimum.
  c.st.pbk(1)(1, 2) = 0.0;
  sed_hiding(c.st, c.s, 1);
  EXPECT_EQ(c.st.varsigma(1, 2), 0.5);
  // With no method the factor starts every step at 1, whatever a slope made of it.
  c.s.hiding_exposure_formulation = 0;
  c.st.varsigma(1, 1) = 1.7;
  sed_hiding(c.st, c.s, 1);
  EXPECT_EQ(c.st.varsigma(1, 1), 1.0);
  EXPECT_EQ(c.st.varsigma(1, 2), 1.0);
}

}  // namespace
}  // namespace kav
