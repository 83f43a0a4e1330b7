// Slope limiters: the limiter functions, and what limiting guarantees about face values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "operators/derivatives.h"
#include "operators/interp.h"
#include "operators_fixture.h"
#include "support/captured_diag.h"
#include "support/grids.h"

namespace kav {
namespace {

using testing::CapturedDiag;

TEST(LimiterFunctions, PublishedValues) {
  struct Row {
    const char* name;
    LimiterFn fn;
    double at[6];  // r = 0, 0.5, 1, 2, 3, 10
  };
  const Row rows[] = {
      {"minmod", lim_minmod, {0, 0.666667, 1, 0.666667, 0.5, 0.181818}},
      {"vanleer", lim_vanleer, {0, 0.888889, 1, 0.888889, 0.75, 0.330579}},
      {"vanalbada", lim_vanalbada, {0, 0.8, 1, 0.8, 0.6, 0.19802}},
      {"muscl", lim_muscl, {0, 1, 1, 1, 1, 0.363636}},
      {"bj", lim_bj, {0, 0.5, 1, 1, 1, 1}},
      {"bjv", lim_bjv, {0.00049975, 0.454744, 0.750062, 1, 1.07142, 1.07143}},
  };
  const double r[6] = {0, 0.5, 1, 2, 3, 10};
  for (const Row& row : rows) {
    for (int j = 0; j < 6; ++j) {
      EXPECT_NEAR(row.fn(r[j]), row.at[j], 5e-6 * std::max(1.0, row.at[j]))
          << row.name << " r=" << r[j];
    }
    if (row.fn != lim_bjv) {
      EXPECT_EQ(row.fn(-1.0), 0.0) << row.name;
      EXPECT_EQ(row.fn(-3.0), 0.0) << row.name;
    }
  }
  EXPECT_EQ(lim_bjv(-1.0), 0.0);
  EXPECT_NEAR(lim_bjv(-3.0), 0.375078, 5e-7);
}

struct Limited {
  GridGeometry g;
  Array2<double> c2f;
  DerSettings s;
  DerCoef a, b;
  CapturedDiag q;
  explicit Limited(GridGeometry grid) : g(std::move(grid)) {
    c2f = interp_coef_cell2face(g);
    s.method = der_cbgg;
    der_init(s, g, c2f, Array1<int>(g.ncellsD, 1), true, a, b, q.d);
  }
};

// The exact gradient of a linear field predicts face values between the neighbours'; only the
// Venkatakrishnan function, below 1 for ratios under 2, trims it on uneven grids.
TEST(Limiters, LinearFieldKeepsItsGradient) {
  struct Case {
    const char* what;
    GridGeometry g;
    std::vector<int> codes;
  };
  Case cases[] = {
      {"uniform", testing::uniform_grid(6, 5, 10.0), {1, 2, 3, 4, 5, 6, 7, 8}},
      {"uneven", testing::cartesian_grid({3, 7, 5, 11, 2, 6}, {4, 9, 2, 8, 5}), {1, 2, 3, 4, 5, 7}},
  };
  for (Case& c : cases) {
    Limited m(c.g);
    const Array1<double> phi =
        test::field(m.g, [](double x, double y) { return 1.0 + 0.4 * x - 0.9 * y; });
    for (int code : c.codes) {
      SCOPED_TRACE(std::string(c.what) + " " + std::string(limiter_names[code]));
      Array1<double> gx(m.g.ncellsD, 0.4), gy(m.g.ncellsD, -0.9);
      der_limit_scal(m.g, m.a, code, phi, gx, gy);
      for (int i = 1; i <= m.g.ncells; ++i) {
        EXPECT_NEAR(gx(i), 0.4, 1e-12) << i;
        EXPECT_NEAR(gy(i), -0.9, 1e-12) << i;
      }
    }
  }
}

TEST(Limiters, FlatWestSideKeepsTheSlopeLimiterFromActing) {
  Limited m(testing::uniform_grid(5, 3, 10.0));
  const int p = 8, e = 9, w = 7;  // middle row
  Array1<double> phi(m.g.ncellsD, 0.0);
  phi(p) = phi(w) = 1.0;
  phi(e) = 50.0;
  for (int code = 1; code <= 4; ++code) {
    Array1<double> gx(m.g.ncellsD, 0.3), gy(m.g.ncellsD, 0.0);
    der_limit_scal(m.g, m.a, code, phi, gx, gy);
    EXPECT_EQ(gx(p), 0.3) << code;
  }
}

// The extrapolated value at every face of every active cell after limiting: within the range of
// the cell and all its neighbours (extremum bounds), or of the cell and the neighbour across
// that face (neighbour bounds). Venkatakrishnan's function lets up to 0.0005 of the unlimited
// change through where it should stop it.
void expect_bounded(const GridGeometry& g, const Array1<double>& phi, const Array1<double>& gx,
                    const Array1<double>& gy, const Array1<double>& gx0, const Array1<double>& gy0,
                    bool per_face, double leak, const char* what) {
  for (int i = 1; i <= g.ncells; ++i) {
    double lo = phi(i), hi = phi(i);
    for (int k = 1; k <= g.ncface(i); ++k) {
      lo = std::min(lo, phi(g.cell2cell(k, i)));
      hi = std::max(hi, phi(g.cell2cell(k, i)));
    }
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2cell(k, i);
      const double change = gx(i) * g.rx(k, i) + gy(i) * g.ry(k, i);
      const double f = phi(i) + change;
      const double l = per_face ? std::min(phi(i), phi(n)) : lo;
      const double h = per_face ? std::max(phi(i), phi(n)) : hi;
      const double tol = 1e-6 + leak * std::fabs(gx0(i) * g.rx(k, i) + gy0(i) * g.ry(k, i));
      EXPECT_GE(f, l - tol) << what << " cell " << i << " face " << k;
      EXPECT_LE(f, h + tol) << what << " cell " << i << " face " << k;
    }
  }
}

TEST(Limiters, BoundsLimitersKeepFaceValuesInRange) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  struct Case {
    const char* what;
    GridGeometry g;
  };
  Case cases[] = {
      {"uneven", testing::cartesian_grid({3, 7, 5, 11, 2, 6, 4, 8}, {4, 9, 2, 8, 5, 3, 6})},
      {"telescoping", testing::telescoping_grid(12, 12, 5.0, 3, 10, 5, 8)},
  };
  struct Code {
    int code;
    bool per_face;
    double leak;
  };
  const Code codes[] = {{limiter_bj, false, 0.0},
                        {limiter_bjv, false, 5e-4},
                        {limiter_lcd, true, 0.0},
                        {limiter_lcdv, true, 5e-4}};
  for (Case& c : cases) {
    Limited m(c.g);
    ASSERT_EQ(m.g.nfaces, 0);
    for (int trial = 0; trial < 5; ++trial) {
      Array1<double> phi(m.g.ncellsD), gx0(m.g.ncellsD), gy0(m.g.ncellsD);
      for (int i = 1; i <= m.g.ncellsD; ++i) {
        phi(i) = value(rng);
        // Gradients far too steep for the field, so that every cell needs limiting.
        gx0(i) = value(rng);
        gy0(i) = value(rng);
      }
      for (const Code& k : codes) {
        const std::string what = std::string(c.what) + " " + std::string(limiter_names[k.code]);
        Array1<double> gx = gx0, gy = gy0;
        der_limit_scal(m.g, m.a, k.code, phi, gx, gy);
        expect_bounded(m.g, phi, gx, gy, gx0, gy0, k.per_face, k.leak, what.c_str());
        // Factors between 0 and 1, applied to both components of joint cells alike.
        for (int i = 1; i <= m.g.ncells; ++i) {
          EXPECT_LE(std::fabs(gx(i)), std::fabs(gx0(i)));
          EXPECT_GE(gx(i) * gx0(i), 0.0);
        }
      }
    }
  }
}

// A cell at the bottom of its row in x: the west face's value would undershoot it, so the
// bounds limiters zero the x gradient whichever neighbour owns that face.
TEST(Limiters, SimpleCellsCompareBothNeighboursOfEachAxis) {
  Limited m(testing::uniform_grid(5, 3, 10.0));
  const int p = 8, e = 9, w = 7;
  Array1<double> phi(m.g.ncellsD, 0.0);
  phi(e) = 1.0;
  phi(w) = 0.2;
  ASSERT_LT(w, p);  // the west face is owned by the west neighbour
  for (int code : {limiter_bj, limiter_lcd}) {
    Array1<double> gx(m.g.ncellsD, 0.0), gy(m.g.ncellsD, 0.0);
    gx(p) = (phi(e) - phi(w)) / 20.0;
    der_limit_scal(m.g, m.a, code, phi, gx, gy);
    EXPECT_EQ(gx(p), 0.0) << code;
  }
}

class JointCell : public ::testing::Test {
 protected:
  // The 20 m cell whose south-west fine cell is (3, 3): two 10 m cells across its south side
  // and two across its west side, one 20 m cell across the north and one across the east.
  JointCell() : m(testing::telescoping_grid(8, 8, 10.0, 3, 6, 3, 6)), phi(m.g.ncellsD, 0.0) {
    for (int i = 1; i <= m.g.ncells; ++i)
      if (m.g.idmap(i) == 2 * 8 + 3) p = i;
    EXPECT_EQ(m.g.ncface(p), 6);
    EXPECT_TRUE(std::find(m.g.idcelljoint.begin(), m.g.idcelljoint.end(), p) !=
                m.g.idcelljoint.end());
  }
  double change(int k, double gx, double gy) const { return gx * m.g.rx(k, p) + gy * m.g.ry(k, p); }
  Limited m;
  Array1<double> phi;
  int p = 0;
};

TEST_F(JointCell, LocalMaximum) {
  phi(p) = 10.0;
  const std::pair<LimiterFn, double> cases[] = {{lim_bj, 0.0}, {lim_bjv, 0.001 / 2.001}};
  for (const auto& [fn, factor] : cases) {
    Array1<double> gx(m.g.ncellsD, 0.0), gy(m.g.ncellsD, 0.0);
    gx(p) = 1.0;
    gy(p) = 0.5;
    bjlim(fn, m.g, phi, gx, gy);
    EXPECT_NEAR(gx(p), factor, 1e-15);
    EXPECT_NEAR(gy(p), 0.5 * factor, 1e-15);
  }
}

// The east face's change equals the rise to the east neighbour, every other face has room for
// twice its change: only Venkatakrishnan's function acts, at its value for a ratio of 1, and
// only in the scalar form, which tests joint faces against a threshold.
TEST_F(JointCell, NeighbourBoundsAtTheNeighboursValue) {
  const double gx0 = 0.1;
  phi(p) = 5.0;
  int east = 0;
  for (int k = 1; k <= m.g.ncface(p); ++k) {
    const int n = m.g.cell2cell(k, p);
    const double d = change(k, gx0, 0.0);
    phi(n) = phi(p) + (m.g.idirface(k, p) == 2 ? d : 2.0 * d);
    if (m.g.idirface(k, p) == 2) east = k;
  }
  ASSERT_NE(east, 0);
  ASSERT_DOUBLE_EQ(change(east, gx0, 0.0), 1.0);
  struct Case {
    LimiterFn fn;
    bool vector;
    double factor;
  };
  const Case cases[] = {{lim_bjv, false, lim_bjv(1.0)}, {lim_bj, false, 1.0}, {lim_bjv, true, 1.0}};
  for (const Case& c : cases) {
    Array1<double> gx(m.g.ncellsD, 0.0), gy(m.g.ncellsD, 0.0);
    Array1<double> vx(m.g.ncellsD, 0.0), vy(m.g.ncellsD, 0.0);
    gx(p) = gx0;
    if (c.vector) {
      lcdlimvec(c.fn, m.g, phi, phi, gx, gy, vx, vy);
    } else {
      lcdlim(c.fn, m.g, phi, gx, gy);
    }
    EXPECT_NEAR(gx(p), gx0 * c.factor, 1e-15);
  }
  EXPECT_NEAR(lim_bjv(1.0), 0.750062, 5e-7);
}

// Vector gradients take the same limiters as scalar ones, neighbour bounds included.
TEST(Limiters, VectorGradientsAreLimitedLikeScalarOnes) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  Limited m(testing::cartesian_grid({3, 7, 5, 11, 2, 6}, {4, 9, 2, 8, 5}));
  Array1<double> u(m.g.ncellsD), v(m.g.ncellsD);
  for (int i = 1; i <= m.g.ncellsD; ++i) {
    u(i) = value(rng);
    v(i) = value(rng);
  }
  Array1<double> ux0(m.g.ncellsD), uy0(m.g.ncellsD);
  der_grad_eval(m.g, m.b, limiter_none, u, ux0, uy0);
  for (int code = 1; code <= 8; ++code) {
    SCOPED_TRACE(limiter_names[code]);
    Array1<double> ux(m.g.ncellsD), uy(m.g.ncellsD), vx(m.g.ncellsD), vy(m.g.ncellsD);
    Array1<double> sx(m.g.ncellsD), sy(m.g.ncellsD), tx(m.g.ncellsD), ty(m.g.ncellsD);
    der_gradvec_eval(m.g, m.b, code, u, v, ux, uy, vx, vy);
    der_grad_eval(m.g, m.b, code, u, sx, sy);
    der_grad_eval(m.g, m.b, code, v, tx, ty);
    EXPECT_EQ(ux, sx);
    EXPECT_EQ(uy, sy);
    EXPECT_EQ(vx, tx);
    EXPECT_EQ(vy, ty);
    EXPECT_NE(ux, ux0);
  }
}

// The vector forms of the slope-ratio and extremum-bound limiters equal two scalar calls, one
// per component, on simple and joint cells, with every limiter function.
TEST(Limiters, VectorFormsAreTwoScalarCalls) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  const GridGeometry g = testing::telescoping_grid(12, 12, 5.0, 3, 10, 5, 8);
  ASSERT_GT(g.ncells_joint, 0);
  const int n = g.ncellsD;
  Array1<double> u(n), v(n), ux0(n), uy0(n), vx0(n), vy0(n), fx(n), fy(n);
  for (int i = 1; i <= n; ++i) {
    u(i) = value(rng);
    v(i) = value(rng);
    ux0(i) = value(rng);
    uy0(i) = value(rng);
    vx0(i) = value(rng);
    vy0(i) = value(rng);
    fx(i) = 1.0 + 0.5 * value(rng);
    fy(i) = 1.0 + 0.5 * value(rng);
  }
  for (const LimiterFn fn : {lim_minmod, lim_vanleer, lim_vanalbada, lim_muscl, lim_bj, lim_bjv}) {
    for (const bool slope : {true, false}) {
      Array1<double> ux = ux0, uy = uy0, vx = vx0, vy = vy0;
      Array1<double> sx = ux0, sy = uy0, tx = vx0, ty = vy0;
      if (slope) {
        limitslopevec(fn, g, fx, fy, u, v, ux, uy, vx, vy);
        limitslope(fn, g, fx, fy, u, sx, sy);
        limitslope(fn, g, fx, fy, v, tx, ty);
      } else {
        bjlimvec(fn, g, u, v, ux, uy, vx, vy);
        bjlim(fn, g, u, sx, sy);
        bjlim(fn, g, v, tx, ty);
      }
      EXPECT_EQ(ux, sx);
      EXPECT_EQ(uy, sy);
      EXPECT_EQ(vx, tx);
      EXPECT_EQ(vy, ty);
      EXPECT_NE(ux, ux0);
      EXPECT_NE(vy, vy0);
    }
  }
}

}  // namespace
}  // namespace kav
