// The total-load correction factor: the tables built from their rule against the published
// values, the look-up, its edges, and the weighting of the suspended and bed-load factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "flow/friction.h"
#include "sediment/sed_coef_case.h"
#include "sediment/sed_formulas.h"

namespace kav {
namespace {

using testing::coef_case;
using testing::CoefFlow;

struct Telling {
  double x;
  double v[7];
};

// The published rows of both tables, columns at the y values below.
constexpr double kExpY[7] = {0.01, 1.02, 5.06, 10.11, 20.21, 50.51, 100.0};
constexpr Telling kExp[5] = {
    {0.0001, {0.999, 0.966, 0.848, 0.763, 0.677, 0.565, 0.492}},
    {0.0010, {1.000, 0.980, 0.853, 0.771, 0.701, 0.633, 0.601}},
    {0.0050, {1.000, 1.000, 0.950, 0.890, 0.847, 0.813, 0.800}},
    {0.0100, {1.000, 1.000, 1.000, 1.000, 0.981, 0.958, 0.950}},
    {0.0120, {1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 0.999}},
};
constexpr double kRouseY[7] = {0.001, 0.051, 0.501, 1.001, 2.001, 3.001, 4.951};
constexpr Telling kRouse[5] = {
    {0.0001, {0.998, 0.988, 0.844, 0.612, 0.435, 0.417, 0.414}},
    {0.0010, {1.000, 1.000, 0.906, 0.801, 0.675, 0.626, 0.595}},
    {0.0050, {1.000, 1.000, 1.000, 0.954, 0.890, 0.857, 0.829}},
    {0.0100, {1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 0.979}},
    {0.0120, {1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000}},
};

// The ratio of the concentration-weighted velocity to the mean velocity over 100 equal
// heights from the reference level 30 z0 to the surface, written out here on its own.
double profile_ratio(bool rouse, double x, double y) {
  const double a = 30.0 * x;
  double cu = 0.0, c = 0.0;
  for (int k = 0; k < 100; ++k) {
    const double z = a + (1.0 - a) * k / 99.0;
    const double conc =
        rouse ? std::pow((1.0 - z) * a / (z * (1.0 - a)), y) : std::exp(-y * (z - a));
    cu += conc * std::log(z / x) / (std::log(1.0 / x) - 1.0);
    c += conc;
  }
  return std::min(1.0, std::round(1000.0 * cu / c) / 1000.0);
}

TEST(TotalLoadTable, TheRuleGivesEveryPublishedValueAndTheOneException) {
  for (int method : {1, 2}) {
    BtkTable t;
    btk_table_init(t, method);
    ASSERT_EQ(t.nx, 120);
    ASSERT_EQ(t.ny, 100);
    const Telling* rows = method == 1 ? kExp : kRouse;
    const double* ys = method == 1 ? kExpY : kRouseY;
    for (int r = 0; r < 5; ++r) {
      for (int j = 0; j < 7; ++j) {
        const double x = rows[r].x;
        const double y = ys[j];
        const int ix = static_cast<int>(std::lround((x - t.x0) / t.dx)) + 1;
        const int iy = static_cast<int>(std::lround((y - t.y0) / t.dy)) + 1;
        EXPECT_NEAR(t.t(ix, iy), rows[r].v[j], 1e-12) << method << " x " << x << " y " << y;
        EXPECT_NEAR(profile_ratio(method == 2, x, y), rows[r].v[j], 1e-12);
        EXPECT_NEAR(btk_lookup(t, x, y), rows[r].v[j], 1e-9);
      }
    }
    if (method == 2) {
      EXPECT_EQ(t.t(7, 2), 0.999);
      EXPECT_NEAR(btk_table_rule(true, 0.0007, 0.051), 0.9997, 5e-5);
      for (int i = 109; i <= 120; ++i)
        for (int j = 1; j <= 100; ++j) EXPECT_EQ(t.t(i, j), 1.0);
    }
  }
}

TEST(TotalLoadTable, LookUpBetweenAndBeyondTheAxes) {
  BtkTable e;
  btk_table_init(e, 1);
  EXPECT_NEAR(btk_lookup(e, 0.001, 10.11), 0.771, 1e-9);
  // Half-way between grid points, the mean of the four corners.
  const double mid = btk_lookup(e, 0.00105, 10.615);
  EXPECT_NEAR(mid, 0.25 * (e.t(10, 11) + e.t(11, 11) + e.t(10, 12) + e.t(11, 12)), 1e-12);
  // Beyond the axes the edge values hold: no sawtooth below the first roughness or past the
  // last profile parameter (a mixing coefficient floored at 1e-6 gives y of thousands).
  for (double x : {0.0, 0.00002, 0.00005, 0.00009})
    EXPECT_DOUBLE_EQ(btk_lookup(e, x, 10.11), e.t(1, 11));
  for (double y : {100.0, 100.5, 101.01, 5000.0, 1e9})
    EXPECT_DOUBLE_EQ(btk_lookup(e, 0.001, y), e.t(10, 100));
  EXPECT_DOUBLE_EQ(btk_lookup(e, 0.5, -3.0), e.t(120, 1));
  // The Rouse table tends to the velocity at the reference level for large Rouse numbers.
  BtkTable r;
  btk_table_init(r, 2);
  const double limit = std::log(30.0) / (std::log(1e4) - 1.0);
  EXPECT_NEAR(limit, 0.414, 5e-4);
  EXPECT_NEAR(btk_table_rule(true, 1e-4, 60.0), limit, 1e-6);
  EXPECT_NEAR(btk_lookup(r, 1e-4, 4.951), 0.414, 1e-12);
  EXPECT_NEAR(btk_lookup(r, 1e-4, 50.0), 0.414, 1e-12);
}

// The closed form of the exponential profile's factor lies within 0.07 of the table's 100-point
// sums (0.0712 at the worst, the corner x = 0.0001, y = 100, where the integral gives 0.563
// against the sums' 0.492), and within its limits.
TEST(TotalLoadTable, ClosedFormOfTheExponentialProfileFollowsTheTable) {
  BtkTable e;
  btk_table_init(e, 1);
  double worst = 0.0;
  int wi = 0, wj = 0;
  for (int i = 1; i <= e.nx; ++i)
    for (int j = 1; j <= e.ny; ++j) {
      const double x = e.x0 + (i - 1) * e.dx, y = e.y0 + (j - 1) * e.dy;
      const double b = btk_exp_analytic(x, y);
      ASSERT_TRUE(b >= 0.1 && b <= 1.0) << x << " " << y;
      if (std::abs(b - e.t(i, j)) > worst) {
        worst = std::abs(b - e.t(i, j));
        wi = i;
        wj = j;
      }
    }
  EXPECT_NEAR(worst, 0.07, 0.0015);
  EXPECT_EQ(wi, 1);
  EXPECT_EQ(wj, e.ny);
  EXPECT_NEAR(btk_exp_analytic(1e-4, 100.0), 0.563, 5e-4);
  EXPECT_EQ(btk_exp_analytic(1e-4, 0.01), 1.0);  // a uniform profile: no correction
}

TEST(TotalLoadFactor, WeightsTheSuspendedAndBedLoadFactors) {
  auto c = coef_case(5, {0.3e-3});
  BtkTable t;
  btk_table_init(t, 1);
  c.st.btk_table = t;
  CoefFlow f(5);
  for (int i = 1; i <= 4; ++i) {
    f.h(i) = 3.0;
    f.current(i, 1.0);
    f.tau(i) = 1025.0 * 0.003;
    f.coefman(i) = 0.025;
    c.st.sedk_aux1(i, 1) = 0.01;
  }
  c.st.rsk(1, 1) = 1.0;
  c.st.rsk(2, 1) = 0.0;
  c.st.rsk(3, 1) = 0.5;
  f.iwet(4) = 0;
  btklogexp(c.st, c.s, 4, f.inputs());
  const double x = fric_cd_limited(1.0, 1.0, 0.003);
  const double y = 3.0 * c.st.wsfall(1) / 0.01;
  const double bs = btk_lookup(t, x, y);
  const double n = std::min(0.05 * std::pow(0.3e-3, 1.0 / 6.0) / 0.025, 1.0);
  const double ub =
      sed_bedload_velocity(std::pow(n, 1.5) * 1025.0 * 0.003, c.st.crit_shear_stress(1), 0.3e-3,
                           c.st.sed_reduced_gravity);
  const double betab = std::clamp(ub, 0.2, 1.0);
  EXPECT_DOUBLE_EQ(c.st.bsk(1, 1), bs);
  EXPECT_NEAR(c.st.btk(1, 1), bs, 1e-12);
  EXPECT_NEAR(c.st.btk(2, 1), betab, 1e-12);
  EXPECT_NEAR(c.st.btk(3, 1), 1.0 / (0.5 / bs + 0.5 / betab), 1e-12);
  EXPECT_EQ(c.st.btk(4, 1), 1.0);
  EXPECT_EQ(c.st.bsk(4, 1), 1.0);
  // A formula that leaves no mixing coefficient: the floor 1e-6 gives y far past the table,
  // which reads its last column.
  c.st.sedk_aux1(1, 1) = 0.0;
  btklogexp(c.st, c.s, 1, f.inputs());
  const double px = (x - t.x0) / t.dx + 1.0;
  const int ix = static_cast<int>(px);
  const double wx = px - ix;
  EXPECT_NEAR(c.st.bsk(1, 1), t.t(ix, 100) * (1.0 - wx) + t.t(ix + 1, 100) * wx, 1e-12);
  // Below the threshold the bed load barely moves: its factor is the lower limit 0.2.
  f.tau(2) = 0.0;
  btklogexp(c.st, c.s, 4, f.inputs());
  EXPECT_NEAR(c.st.btk(2, 1), 0.2, 1e-12);
  // The Rouse form reads the Rouse number of the shear velocity.
  btk_table_init(c.st.btk_table, 2);
  f.ustar(1) = 0.05;
  btklogrouse(c.st, c.s, 1, f.inputs());
  EXPECT_DOUBLE_EQ(c.st.bsk(1, 1), btk_lookup(c.st.btk_table, x, c.st.wsfall(1) / (0.4 * 0.05)));
}

}  // namespace
}  // namespace kav
