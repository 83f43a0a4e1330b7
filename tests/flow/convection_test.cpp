// Face coefficients of the basic convection schemes against their closed forms in the cell
// Peclet number, and the normalised-variable weightings.
#include "flow/convection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "flow/riemann.h"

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
  // From |F| >= D on, the weight is that of c = 1 to the bit as the library's expm1 gives it at
  // run time, as for every other c: a constant that the compiler folds, correctly rounded, ends
  // in another bit here and changes a flow step's result.
  volatile double one = 1.0;
  const double at_one = one / std::expm1(one);
  for (const double F : {1.0, 3.0, -1.0, -3.0, 1e30})
    EXPECT_EQ(conv_exponential(1.0, F), std::max(-F, 0.0) + 1.0 * at_one) << F;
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

namespace kav {
namespace {

// The limiters and Riemann fluxes that no step selects: one table of values per family, worked
// by hand; every TVD limiter passes through 1 at r = 1.
TEST(UnselectedSchemes, TvdAndTwoSlopeLimiters) {
  struct Tvd {
    const char* name;
    double (*fn)(double);
    std::array<double, 4> at;  // r = 0.5, 1, 2, -1
  };
  const Tvd tvd_rows[] = {
      {"superbee", tvd::lim_superbee, {1.0, 1.0, 2.0, 0.0}},
      {"minmod", tvd::lim_minmod, {0.5, 1.0, 1.0, 0.0}},
      {"osher", tvd::lim_osher, {0.5, 1.0, 2.0, 0.0}},
      {"vanleer", tvd::lim_vanleer, {2.0 / 3.0, 1.0, 4.0 / 3.0, 0.0}},
      {"charm", tvd::lim_charm, {5.0 / 9.0, 1.0, 14.0 / 9.0, 0.0}},
      {"hcus", tvd::lim_hcus, {0.6, 1.0, 1.5, 0.0}},
      {"hquick", tvd::lim_hquick, {4.0 / 7.0, 1.0, 1.6, 0.0}},
      {"ospre", tvd::lim_ospre, {9.0 / 14.0, 1.0, 9.0 / 7.0, 0.0}},
      {"koren", tvd::lim_koren, {5.0 / 6.0, 1.0, 4.0 / 3.0, 0.0}},
      {"vanalbada", tvd::lim_vanalbada, {0.6, 1.0, 1.2, 0.0}},
      {"smart", tvd::lim_smart, {0.625, 1.0, 1.75, 0.0}},
  };
  const double rs[4] = {0.5, 1.0, 2.0, -1.0};
  for (const Tvd& t : tvd_rows) {
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(t.fn(rs[k]), t.at[k], 1e-15) << t.name << " r " << rs[k];
  }
  struct Slope {
    const char* name;
    double (*fn)(double, double);
    std::array<double, 3> at;  // (1, 3), (-1, 2), (-2, -2)
  };
  const Slope slope_rows[] = {
      {"minmod", slope_minmod, {1.0, 0.0, -2.0}},
      {"average", slope_average, {2.0, 0.5, -2.0}},
      {"harmonic", slope_harmonic, {1.5, 0.0, -2.0}},
      {"vanalbada", slope_vanalbada, {1.2, -0.4, -2.0}},
      {"mc", slope_mc, {2.0, 0.0, -2.0}},
  };
  const std::pair<double, double> ab[3] = {{1.0, 3.0}, {-1.0, 2.0}, {-2.0, -2.0}};
  for (const Slope& s : slope_rows) {
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(s.fn(ab[k].first, ab[k].second), s.at[k], 1e-14) << s.name << " case " << k;
  }
}

// Equal states give the physical flux; both sides dry give nothing; a still dam break pushes
// water from the deeper side, and swapping the sides mirrors the flux.
TEST(UnselectedSchemes, RiemannFluxes) {
  using Fn =
      RiemannFlux (*)(const RiemannSide&, const RiemannSide&, double, double, double, double);
  const std::pair<const char*, Fn> solvers[] = {
      {"hll", riemann_hll}, {"hllc", riemann_hllc}, {"roe", riemann_roe}};
  const double g = 9.81, hdry = 0.01;
  for (auto [name, fn] : solvers) {
    SCOPED_TRACE(name);
    const RiemannSide s{2.0, 1.0, 0.5, -0.3};
    const double nx = 0.6, ny = 0.8;
    const double un = s.u * nx + s.v * ny;
    const RiemannFlux f = fn(s, s, nx, ny, g, hdry);
    EXPECT_NEAR(f.mass, s.h * un, 1e-13);
    EXPECT_NEAR(f.mom_x, s.h * s.u * un + 0.5 * g * s.h * s.h * nx, 1e-12);
    EXPECT_NEAR(f.mom_y, s.h * s.v * un + 0.5 * g * s.h * s.h * ny, 1e-12);

    const RiemannSide dry{0.005, -1.0, 0.3, 0.1};
    const RiemannFlux z = fn(dry, dry, 1.0, 0.0, g, hdry);
    EXPECT_EQ(z.mass, 0.0);
    EXPECT_EQ(z.mom_x, 0.0);
    EXPECT_EQ(z.mom_y, 0.0);

    const RiemannSide deep{2.0, 2.0, 0.0, 0.0}, shallow{1.0, 1.0, 0.0, 0.0};
    const RiemannFlux a = fn(deep, shallow, 1.0, 0.0, g, hdry);
    const RiemannFlux b = fn(shallow, deep, 1.0, 0.0, g, hdry);
    EXPECT_GT(a.mass, 0.0);
    EXPECT_NEAR(b.mass, -a.mass, 1e-12);  // the mirror image flows the other way
    EXPECT_NEAR(b.mom_x, a.mom_x, 1e-12);
    EXPECT_NEAR(a.mom_y, 0.0, 1e-14);
    EXPECT_NEAR(b.mom_y, 0.0, 1e-14);
  }
  // HLLC carries the upstream side's tangential velocity with the volume flux.
  const RiemannSide l{1.0, 0.0, 1.0, 1.0}, r{1.0, 0.0, 1.0, -1.0};
  const RiemannFlux h = riemann_hllc(l, r, 1.0, 0.0, g, hdry);
  EXPECT_NEAR(h.mom_y, h.mass * 1.0, 1e-13);
  EXPECT_NEAR(h.mass, 1.0, 1e-13);
}

}  // namespace
}  // namespace kav
