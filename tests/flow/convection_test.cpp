// Face coefficients of the basic convection schemes against their closed forms in the cell
// Peclet number, and the normalised-variable weightings.
#include "flow/convection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kav {
namespace {

// Diffusion weight A(|P|) of each scheme, written from the textbook forms.
double weight_upwind(double) {
  return 1.0;
}
double weight_hybrid(double P) {
  return std::max(0.0, 1.0 - 0.5 * P);
}
double weight_powerlaw(double P) {
  return P < 1.0 ? 1.0 - std::pow(P, 5) : 0.0;
}
double weight_exponential(double P) {
  const double c = std::min(P, 1.0);  // the weight stays at its |P| = 1 value beyond
  return c == 0.0 ? 1.0 : c / std::expm1(c);
}

TEST(ConvectionWeights, PecletTable) {
  struct Scheme {
    const char* name;
    ConvFn fn;
    double (*weight)(double);
  };
  const Scheme schemes[] = {{"UPWIND", conv_upwind, weight_upwind},
                            {"HYBRID", conv_hybrid, weight_hybrid},
                            {"POWERLAW", conv_powerlaw, weight_powerlaw},
                            {"EXPONENTIAL", conv_exponential, weight_exponential}};
  const double D = 2.0;
  for (const Scheme& s : schemes) {
    for (const double P : {0.0, 1e-9, 0.01, 0.1, 0.5, 0.99, 1.0, 1.5, 2.0, 2.5, 3.0, 10.0}) {
      for (const double sign : {1.0, -1.0}) {
        const double F = sign * P * D;
        SCOPED_TRACE(std::string(s.name) + " P=" + std::to_string(sign * P));
        EXPECT_NEAR(s.fn(D, F), D * s.weight(P) + std::max(-F, 0.0), 1e-12);
      }
    }
    EXPECT_EQ(conv_none(D, -3.0), 0.0);
  }
}

TEST(ConvectionWeights, EdgeCases) {
  EXPECT_EQ(conv_upwind(1.5, 2.0), 1.5);  // outflow
  EXPECT_EQ(conv_upwind(1.5, -2.0), 3.5);
  for (ConvFn fn : {conv_hybrid, conv_powerlaw, conv_exponential}) {
    EXPECT_EQ(fn(0.0, 0.0), 0.0);   // no division by zero
    EXPECT_EQ(fn(0.0, -2.0), 2.0);  // no conductance: the outflow part alone
    EXPECT_EQ(fn(0.0, 2.0), 0.0);
  }
  EXPECT_EQ(conv_hybrid(1.0, -2.0), 2.0);  // |F| = 2D: the diffusion part has gone
  EXPECT_NEAR(conv_exponential(1.0, -3.0), 3.0 + 1.0 / (std::numbers::e - 1.0), 1e-15);
  EXPECT_NEAR(conv_exponential(1.0, 3.0), conv_exponential(1.0, 1.0), 1e-15);
  EXPECT_NEAR(conv_exponential(1.0, 1.0), 0.58198, 1e-5);
  // Still water diffuses fully; the weight tends to 1 smoothly below any small Peclet number.
  EXPECT_EQ(conv_exponential(2.0, 0.0), 2.0);
  EXPECT_NEAR(conv_exponential(2.0, 1e-8), 2.0, 1e-7);
  EXPECT_EQ(conv_powerlaw(2.0, 0.0), 2.0);
  EXPECT_EQ(conv_hybrid(2.0, 0.0), 2.0);
}

TEST(ConvectionWeights, NormalisedVariableWeightings) {
  struct Point {
    NvdFn fn;
    double x, w;
  };
  const Point table[] = {
      {nvd_gamma, 0.25, 0.5},      {nvd_gamma, 0.5, 1.0},
      {nvd_gamma, 0.5000001, 1.0}, {nvd_gamma, 1.0, 1.0},
      {nvd_cubista, 0.2, 0.375},   {nvd_cubista, 0.375, 0.9},
      {nvd_cubista, 0.5, 1.0},     {nvd_cubista, 0.75, 1.5},
      {nvd_cubista, 0.9, 1.5},     {nvd_alvsmart, 0.25, 5.0 / 6},
      {nvd_alvsmart, 0.5, 1.0},    {nvd_alvsmart, 0.8, 1.5},
      {nvd_hoab, 0.1, 5.0 / 9},    {nvd_hoab, 0.1667, 5 * 0.1667 / 0.8333},
      {nvd_hoab, 0.3, 1.0},        {nvd_hoab, 0.5, 1.0},
      {nvd_hoab, 0.6, 1.25},       {nvd_hoab, 0.75, 2.0},
      {nvd_hoab, 1.0, 2.0},
  };
  for (const Point& p : table) EXPECT_NEAR(p.fn(p.x), p.w, 1e-12) << p.x;
  for (NvdFn fn : {nvd_gamma, nvd_cubista, nvd_alvsmart, nvd_hoab}) {
    for (const double x : {-0.5, 0.0, 1.0000001, 2.0, std::nan("")}) EXPECT_EQ(fn(x), 0.0) << x;
  }
}

TEST(ConvectionWeights, SchemeCodesChooseTheirFunctions) {
  EXPECT_EQ(conv_momentum(adv_none), conv_none);
  EXPECT_EQ(conv_transport(adv_none), conv_upwind);
  EXPECT_EQ(conv_momentum(adv_upwind), conv_upwind);
  EXPECT_EQ(conv_momentum(adv_hybrid), conv_hybrid);
  EXPECT_EQ(conv_transport(adv_powerlaw), conv_powerlaw);
  EXPECT_EQ(conv_momentum(adv_exponential), conv_exponential);
  for (int code = adv_hlpa; code < n_advection_schemes; ++code) {
    EXPECT_EQ(conv_momentum(code), conv_upwind) << code;
    EXPECT_EQ(conv_transport(code), conv_upwind) << code;
  }
  EXPECT_EQ(nvd_weighting(adv_gamma), nvd_gamma);
  EXPECT_EQ(nvd_weighting(adv_cubista), nvd_cubista);
  EXPECT_EQ(nvd_weighting(adv_alvsmart), nvd_alvsmart);
  EXPECT_EQ(nvd_weighting(adv_hoab), nvd_hoab);
  for (int code : {0, 1, 2, 3, 4, 5, 10, 18}) EXPECT_EQ(nvd_weighting(code), nullptr) << code;
}

}  // namespace
}  // namespace kav
