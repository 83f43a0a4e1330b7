// Vector rotation, moving-window smoothing, harmonic smoothing and vector means.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "solvers/solvers_internal.h"

namespace kav {
namespace {

constexpr double pi = std::numbers::pi;

Array1<double> arr(std::initializer_list<double> v) {
  Array1<double> a(static_cast<int>(v.size()));
  int i = 0;
  for (double x : v) a(++i) = x;
  return a;
}

TEST(RotateVector, TurnsTheAxes) {
  struct Row {
    double angle, u, v;
  };
  for (Row r : {Row{0.00009, 1.0, 0.0}, Row{90.0, 0.0, -1.0}, Row{-90.0, 0.0, 1.0},
                Row{45.0, std::sqrt(0.5), -std::sqrt(0.5)}}) {
    Array1<double> u = arr({1.0, 5.0}), v = arr({0.0, 6.0});
    rotate_vector(1, r.angle, u, v);
    EXPECT_NEAR(u(1), r.u, 1e-15);
    EXPECT_NEAR(v(1), r.v, 1e-15);
    EXPECT_EQ(u(2), 5.0);  // beyond n: untouched
    EXPECT_EQ(v(2), 6.0);
  }
  Array1<double> u = arr({1.0}), v = arr({0.0});
  rotate_vector(1, 0.0001, u, v);
  EXPECT_LT(u(1), 1.0);
}

TEST(SmoothMovingWindow, CentredWindowNarrowsAtTheEnds) {
  Array1<double> x = arr({0, 0, 3, 0, 0});
  int width = 3;
  smooth_moving_window(1, width, 5, x);
  EXPECT_EQ(x, arr({0, 1, 1, 1, 0}));

  x = arr({0, 0, 5, 0, 0, 0, 0});
  width = 4;  // raised to 5, and the caller sees it
  smooth_moving_window(1, width, 7, x);
  EXPECT_EQ(width, 5);
  EXPECT_EQ(x, arr({0, 5.0 / 3, 1, 1, 1, 0, 0}));

  for (int w : {0, 1, -2, -5}) {  // no smoothing, and a negative width loses nothing
    x = arr({1, 4, 2, 8});
    smooth_moving_window(3, w, 4, x);
    EXPECT_EQ(x, arr({1, 4, 2, 8}));
  }
  x = arr({1, 4});  // shorter than the window: the ends never change
  width = 5;
  smooth_moving_window(2, width, 2, x);
  EXPECT_EQ(x, arr({1, 4}));
}

TEST(HarmonicSum, AveragesVectorsNotAngles) {
  Array1<double> amp = arr({1, 1, 1}), phase = arr({0.1, 2 * pi - 0.1, 0.1});
  int width = 3;
  harmonic_sum(1, width, 3, amp, phase);
  EXPECT_NEAR(phase(2), std::atan2(std::sin(0.1) / 3, std::cos(0.1)), 1e-12);
  EXPECT_NEAR(phase(2), 0.0333, 1e-3);
  EXPECT_NEAR(phase(1), 0.1, 1e-15);
  EXPECT_NEAR(amp(1), 1.0, 1e-15);
  // No smoothing: a negative amplitude turns positive with the phase shifted by pi.
  amp = arr({-2.0});
  phase = arr({0.5});
  width = 1;
  harmonic_sum(1, width, 1, amp, phase);
  EXPECT_NEAR(amp(1), 2.0, 1e-15);
  EXPECT_NEAR(phase(1), 0.5 - pi, 1e-15);
}

TEST(VecMagDir, MeanVector) {
  double mag = -1, angle = -1;
  vec_mag_dir(2, arr({1, 1}), arr({pi / 2, -pi / 2}), mag, angle);
  EXPECT_NEAR(mag, 0.0, 1e-15);
  vec_mag_dir(1, arr({1}), arr({-pi / 2}), mag, angle);
  EXPECT_NEAR(mag, 1.0, 1e-15);
  EXPECT_NEAR(angle, 1.5 * pi, 1e-15);
  vec_mag_dir(2, arr({2, 2}), arr({0.0, pi / 2}), mag, angle);
  EXPECT_NEAR(mag, std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(angle, pi / 4, 1e-15);
  vec_mag_dir(0, Array1<double>(), Array1<double>(), mag, angle);  // no pairs
  EXPECT_EQ(mag, 0.0);
  EXPECT_EQ(angle, 0.0);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The convolution smoothings keep constants, average what the window covers near the ends (an
// even window reaching one value further ahead), and take any kernel; the principal axes of
// points on a line at 30 degrees lie along it.
TEST(SeriesExtras, ConvolutionSmoothingAndPrincipalAxes) {
  struct Row {
    const char* what;
    std::function<void(Array1<double>&)> smooth;
    Array1<double> in, out;
  };
  const Row rows[] = {
      {"box 3", [](Array1<double>& x) { smooth_box_conv(1, 3, 5, x); }, arr({0, 0, 3, 0, 0}),
       arr({0, 1, 1, 1, 0})},
      {"box 3 constant, 4 passes", [](Array1<double>& x) { smooth_box_conv(4, 3, 4, x); },
       arr({2.5, 2.5, 2.5, 2.5}), arr({2.5, 2.5, 2.5, 2.5})},
      {"box 2 (even)", [](Array1<double>& x) { smooth_box_conv(1, 2, 3, x); }, arr({0, 2, 4}),
       arr({1, 3, 4})},
      {"box 0", [](Array1<double>& x) { smooth_box_conv(1, 0, 3, x); }, arr({1, 5, 2}),
       arr({1, 5, 2})},
      {"ends of the window", [](Array1<double>& x) { smooth_box_conv(1, 3, 3, x); }, arr({3, 0, 6}),
       arr({1.5, 3, 3})},
      {"kernel 1 2 1",
       [](Array1<double>& x) {
         smooth_kernel_conv({1, 2, 1}, 5, x);
       },
       arr({0, 0, 4, 0, 0}), arr({0, 1, 2, 1, 0})},
      {"kernel 1 2 1 at the end",
       [](Array1<double>& x) {
         smooth_kernel_conv({1, 2, 1}, 2, x);
       },
       arr({3, 6}), arr({4, 5})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Array1<double> x = r.in;
    r.smooth(x);
    for (int i = 1; i <= x.size(); ++i) EXPECT_NEAR(x(i), r.out(i), 1e-14) << i;
  }

  Array1<double> x(7), y(7);
  for (int i = 1; i <= 7; ++i) {
    x(i) = 5.0 + (i - 3) * std::cos(pi / 6);
    y(i) = -2.0 + (i - 3) * std::sin(pi / 6);
  }
  PrincipalAxes a = principal_axes(7, x, y);
  EXPECT_NEAR(a.theta, pi / 6, 1e-12);
  EXPECT_NEAR(a.theta2, pi / 6 + pi, 1e-12);
  EXPECT_NEAR(a.var_major, 28.0 / 6.0, 1e-12);  // the variance of 1..7 with n - 1
  EXPECT_NEAR(a.var_minor, 0.0, 1e-12);
  EXPECT_NEAR(a.corr, 1.0, 1e-12);
  // Uncorrelated: x and y along the axes, more spread in y.
  a = principal_axes(4, arr({1, -1, 0, 0}), arr({0, 0, 2, -2}));
  EXPECT_NEAR(std::abs(a.theta), pi / 2, 1e-12);  // the y axis, either way
  EXPECT_NEAR(a.var_major, 8.0 / 3.0, 1e-12);
  EXPECT_NEAR(a.var_minor, 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(a.corr, 0.0, 1e-12);
}

}  // namespace
}  // namespace kav
