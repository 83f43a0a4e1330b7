#include "numerics/time_series_interp.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <vector>

namespace kav {
namespace {

// Times 0, 10, 20, 30 with values (x / 10)^2.
struct SquareSeries : ::testing::Test {
  std::vector<double> x{0.0, 10.0, 20.0, 30.0};
  std::vector<double> f{0.0, 1.0, 4.0, 9.0};
  std::array<double, 4> w{};
  std::ostringstream out;

  double eval(double t, int p, int& pos) {
    const int nfit = plagr_fit(x, t, w, p, pos, out);
    return weighted_sum(f, w, nfit, pos);
  }
};

TEST_F(SquareSeries, TableOfCases) {
  struct Case {
    int p;
    double t;
    int pos_in;
    double value;
    int pos_out;
  };
  const Case cases[] = {
      {1, 15.0, 0, 2.5, 2},   // linear between 10 and 20
      {1, 35.0, 0, 9.0, 3},   // after the series: last value held
      {1, -5.0, 0, 0.0, 1},   // before the series: first value held
      {2, 15.0, 0, 2.25, 2},  // bisection: window 10, 20, 30
      {2, 15.0, 1, 2.25, 1},  // forward search keeps 0, 10, 20 (20 is at or after 15)
      {1, 0.0, 0, 0.0, 1},    // the first time is interpolated, not held
      {1, 30.0, 0, 9.0, 3},   // the last time too
      {3, 12.5, 0, 1.5625, 1}, {7, 12.5, 0, 1.5625, 1},  // degree capped at n - 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "p=" << c.p << " t=" << c.t << " pos=" << c.pos_in);
    int pos = c.pos_in;
    EXPECT_NEAR(eval(c.t, c.p, pos), c.value, 1e-12);
    EXPECT_EQ(pos, c.pos_out);
  }
  EXPECT_TRUE(out.str().empty());
}

TEST_F(SquareSeries, LinearWeightsAndHeldEnds) {
  int pos = 0;
  EXPECT_EQ(plagr_fit(x, 15.0, w, 1, pos, out), 1);
  EXPECT_DOUBLE_EQ(w[0], 0.5);
  EXPECT_DOUBLE_EQ(w[1], 0.5);
  EXPECT_EQ(w[2], 0.0);
  EXPECT_EQ(w[3], 0.0);
  EXPECT_EQ(plagr_fit(x, 35.0, w, 1, pos, out), 1);
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[1], 1.0);
}

TEST_F(SquareSeries, WrongSavedPositionIsReportedAndRecovered) {
  int pos = 3;
  EXPECT_DOUBLE_EQ(eval(5.0, 1, pos), 0.5);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(out.str(),
            " WARNING: Problem calculating starting location in plagr_fit\n"
            "   Using Bisection search\n");
}

TEST_F(SquareSeries, PositionBeyondTheLastWindowIsClamped) {
  // A position saved for a degree-1 fit (up to 3) reused at degree 3, whose only window is 1.
  int pos = 3;
  EXPECT_DOUBLE_EQ(eval(25.0, 3, pos), 6.25);
  EXPECT_EQ(pos, 1);
  // A position far past the series (a longer series before) never reads past its end.
  pos = 40;
  EXPECT_DOUBLE_EQ(eval(25.0, 1, pos), 6.5);
  EXPECT_EQ(pos, 3);
}

TEST_F(SquareSeries, ForwardSearchFollowsAdvancingTime) {
  int pos = 0;
  for (double t = 0.0; t <= 30.0; t += 0.5) {
    const double v = eval(t, 2, pos);
    EXPECT_NEAR(v, (t / 10) * (t / 10), 1e-12) << t;
    ASSERT_GE(pos, 1);
    ASSERT_LE(pos, 2);
  }
  EXPECT_TRUE(out.str().empty());
}

TEST(PlagrFit, PolynomialOfDegreePIsReproducedExactly) {
  // Unevenly spaced times; data of degree p, fitted with degree p, from both search paths.
  const std::vector<double> x{-3.0, -1.0, 0.5, 2.0, 2.5, 4.0, 7.0, 8.0};
  const double coef[] = {1.5, -2.0, 0.75, 0.125};
  for (int p = 0; p <= 3; ++p) {
    auto poly = [&](double t) {
      double v = 0.0;
      for (int k = p; k >= 0; --k) v = v * t + coef[k];
      return v;
    };
    std::vector<double> f;
    for (double xi : x) f.push_back(poly(xi));
    std::array<double, 4> w{};
    int forward = 1;
    for (double t = x.front(); t <= x.back(); t += 0.37) {
      int fresh = 0;
      const int nfit = plagr_fit(x, t, w, p, fresh);
      ASSERT_EQ(nfit, p);
      EXPECT_NEAR(weighted_sum(f, w, nfit, fresh), poly(t), 1e-11) << "p=" << p << " t=" << t;
      plagr_fit(x, t, w, p, forward);
      EXPECT_NEAR(weighted_sum(f, w, nfit, forward), poly(t), 1e-11) << "p=" << p << " t=" << t;
    }
  }
}

TEST(PlagrFit, WeightsSumToOne) {
  const std::vector<double> x{0.0, 0.3, 1.1, 1.2, 4.0};
  std::array<double, 4> w{};
  for (double t : {0.05, 0.7, 1.15, 3.9}) {
    int pos = 0;
    plagr_fit(x, t, w, 3, pos);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-13) << t;
  }
}

TEST(PlagrFit, DegenerateSeries) {
  std::array<double, 4> w{};
  // One point: degree 0, weight 1 everywhere.
  const std::vector<double> one{5.0};
  for (double t : {0.0, 5.0, 9.0}) {
    int pos = 0;
    EXPECT_EQ(plagr_fit(one, t, w, 3, pos), 0);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(pos, 1);
  }
  // No points, or a negative order: no fit, zero weights, zero sum.
  const std::vector<double> none;
  int pos = 0;
  w.fill(7.0);
  EXPECT_EQ(plagr_fit(none, 1.0, w, 1, pos), -1);
  EXPECT_EQ(w, (std::array<double, 4>{}));
  EXPECT_EQ(weighted_sum(none, w, -1, pos), 0.0);
  const std::vector<double> x{0.0, 1.0};
  EXPECT_LT(plagr_fit(x, 0.5, w, -1, pos), 0);
  // A single weight slot gives degree 0: the value at the start of the window.
  std::array<double, 1> w1{};
  pos = 0;
  EXPECT_EQ(plagr_fit(x, 0.5, w1, 3, pos), 0);
  EXPECT_EQ(w1[0], 1.0);
}

}  // namespace
}  // namespace kav
