// The convergence test of the outer iteration, driven through residual histories.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "flow/flow_step.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using Res = std::array<double, 3>;  // pressure correction, U, V

struct ConvCase {
  const char* name;
  int max_iter;
  bool variable_timestep;
  bool debug;
  std::vector<Res> history;  // residuals of iterations 1, 2, ...
  std::vector<int> status;   // expected status of each iteration
  int last_code;             // code of the debug line of the last iteration; 0: no line
};

// Residuals r * (1 + g)^(i - 2) from iteration 2 on (p, U, V each its own r).
std::vector<Res> growing(int n, Res r, double g) {
  std::vector<Res> h;
  for (int i = 1; i <= n; ++i) {
    const double f = std::pow(1.0 + g, std::max(i - 2, 0));
    h.push_back({r[0] * f, r[1] * f, r[2] * f});
  }
  return h;
}

const double kQ = std::ldexp(1.0, -12);  // a power of two, so that 5 kQ / kQ is exactly 5

const ConvCase kCases[] = {
    {"blow_up_in_first_iteration", 20, true, false, {{6.0, 0.0, 0.0}}, {0}, 0},
    {"below_minima_cannot_converge_before_six",
     20,
     true,
     true,
     std::vector<Res>(6, Res{1e-9, 1e-8, 1e-8}),
     {1, 1, 1, 1, 1, 2},
     5},
    {"stagnation_with_zero_drops",
     10,
     true,
     true,
     growing(6, {5e-4, 1e-9, 1e-9}, 0.0),
     {1, 1, 1, 1, 1, 2},
     9},
    {"growth_at_last_iteration_reduces_the_step",
     10,
     true,
     true,
     growing(10, {5e-4, 1e-9, 1e-9}, 0.01),
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 3},
     12},
    {"growth_at_last_iteration_diverges_without_variable_step",
     10,
     false,
     false,
     growing(10, {5e-4, 1e-9, 1e-9}, 0.01),
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
     0},
    {"ratio_exactly_ten_times_the_limit",
     20,
     true,
     true,
     {{kQ, 0, 0}, {kQ, 0, 0}, {kQ, 0, 0}, {kQ, 0, 0}, {kQ, 0, 0}, {5 * kQ, 0, 0}},
     {1, 1, 1, 1, 1, 0},
     2},
    {"last_iteration_above_maximum",
     8,
     true,
     true,
     growing(8, {2e-3, 1e-9, 1e-9}, -0.001),
     {1, 1, 1, 1, 1, 1, 1, 0},
     4},
    {"last_iteration_above_velocity_target",
     7,
     true,
     true,
     growing(7, {1e-9, 5e-3, 1e-9}, -0.001),
     {1, 1, 1, 1, 1, 1, 3},
     13},
    // The residuals of a dam break's second step in a channel flowing along x: V, at the noise
    // of the solves, grows 24-fold while p and U fall; the step goes on.
    {"velocity_growth_below_target_goes_on",
     20,
     true,
     false,
     {{0.1367, 1.4e-14, 0.0},
      {1.079, 0.686, 2.97e-7},
      {0.358, 0.224, 7.5e-6},
      {0.0984, 0.0359, 2.6e-5},
      {0.054, 0.0122, 2.63e-5},
      {0.0304, 3.48e-4, 7.1e-6}},
     {1, 1, 1, 1, 1, 1},
     0},
    {"velocity_growth_above_target_diverges",
     20,
     true,
     true,
     {{1e-3, 2e-3, 0.0},
      {1e-3, 2e-3, 1e-9},
      {1e-3, 4e-3, 1e-9},
      {1e-3, 8e-3, 1e-9},
      {1e-3, 1.6e-2, 1e-9},
      {1e-3, 2.5e-2, 1e-9}},
     {1, 1, 1, 1, 1, 0},
     2},
    {"debug_limit_on_residuals",
     20,
     true,
     true,
     std::vector<Res>(6, Res{0.2, 0, 0}),
     {1, 1, 1, 1, 1, 0},
     0},
};

class ConvTable : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ConvTable, StatusOfEachIteration) {
  const ConvCase& c = GetParam();
  HydroSettings s;
  s.hydro_max_iter = c.max_iter;
  s.variable_timestep = c.variable_timestep;
  testing::CapturedDiag cd;
  ConvTest t;
  std::string last_screen;
  for (size_t i = 0; i < c.history.size(); ++i) {
    std::array<double, 5> res{c.history[i][0], c.history[i][1], c.history[i][2], 0.0, 0.0};
    const size_t before = cd.screen().size();
    const int st =
        flow_conv_test(t, s, static_cast<int>(i) + 1, res, StepStats{}, c.debug, cd.diag);
    EXPECT_EQ(st, c.status[i]) << "iteration " << i + 1;
    last_screen = cd.screen().substr(before);
  }
  if (c.last_code == 0) {
    EXPECT_EQ(last_screen, "");
  } else {
    const int iter = static_cast<int>(c.history.size());
    EXPECT_EQ(last_screen.substr(0, 9), fort_i(c.last_code, 3) + " " + fort_i(iter, 5))
        << last_screen;
  }
}

INSTANTIATE_TEST_SUITE_P(Histories, ConvTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConvTest, DebugLineLayoutAndExtremes) {
  HydroSettings s;
  s.hydro_max_iter = 20;
  testing::CapturedDiag cd;
  ConvTest t;
  const std::array<double, 5> tiny{1e-9, 2e-8, 1e-8, 0, 0};
  for (int i = 1; i <= 5; ++i) flow_conv_test(t, s, i, tiny, StepStats{}, true, cd.diag);
  EXPECT_EQ(flow_conv_test(t, s, 6, tiny, StepStats{}, true, cd.diag), status_converged);
  EXPECT_EQ(cd.screen(), "  5     6    1.00000E-09    2.00000E-08\n");

  // Debug mode also stops an iteration whose state runs past the velocity or level limit.
  StepStats fast;
  fast.max_v = -11.0;
  EXPECT_EQ(flow_conv_test(t, s, 7, tiny, fast, true, cd.diag), status_diverged);
  StepStats high;
  high.max_wse = 9.81 * 21.0;
  EXPECT_EQ(flow_conv_test(t, s, 7, tiny, high, true, cd.diag), status_diverged);
  EXPECT_EQ(flow_conv_test(t, s, 7, tiny, high, false, cd.diag), status_converged);
}

}  // namespace
}  // namespace kav
