// Vector rotation, moving-window smoothing, harmonic smoothing and vector means.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "solvers/solve.h"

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
