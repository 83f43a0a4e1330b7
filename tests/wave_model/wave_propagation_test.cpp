// The march across the grid against linear theory: shoaling and depth-limited breaking on a
// plane beach, conservation on a flat bottom, Snell's law, wave action on an opposing current,
// the stresses and the forcing, and reflection at a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "prop_case.h"
#include "support/threads.h"
#include "waves/wave_formulas.h"

namespace kav::testing {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kG = 9.806;

// Shoaling coefficient sqrt(Cg0/Cg) against deep water.
double shoaling(double T, double h) {
  const double om = 2.0 * kPi / T;
  return std::sqrt(kG / (2.0 * om) / linear_wave(om, h).cg);
}

// A plane beach of slope 1:50 from depth h0 at the seaward column, 10 m cells, 5 rows.
std::unique_ptr<PropCase> beach(double h0, double hs, int iwvbk = 2) {
  const double dx = 10.0;
  const int nc = static_cast<int>((h0 - 0.2) * 50.0 / dx);
  auto c = std::make_unique<PropCase>(nc, 5, dx, 10.0,
                                      [&](int i, int) { return h0 - (i - 0.5) * dx / 50.0; });
  c->spectrum({0.125}, 0.01, 35, 18, 1, hs);
  c->w.opt.iwvbk = iwvbk;
  return c;
}

int column_at(const PropCase& c, double h) {
  int best = 1;
  for (int i = 1; i <= c.w.wave_out_nj; ++i)
    if (std::abs(c.w.wave_depth_local(i, 3) - h) < std::abs(c.w.wave_depth_local(best, 3) - h))
      best = i;
  return best;
}

TEST(WavePropagation, ShoalingOnAPlaneBeachFollowsGreensLaw) {
  // The reference values for T = 8 s.
  EXPECT_NEAR(shoaling(8.0, 20.0), 0.918, 0.002);
  EXPECT_NEAR(shoaling(8.0, 10.0), 0.933, 0.002);
  EXPECT_NEAR(shoaling(8.0, 5.0), 1.023, 0.002);
  EXPECT_NEAR(shoaling(8.0, 2.0), 1.226, 0.002);
  auto b = beach(30.0, 0.5);
  PropCase& c = *b;
  c.run();
  const int i0 = column_at(c, 30.0);
  const double h0 = c.w.wave_depth_local(i0, 3);
  for (double h : {20.0, 10.0, 5.0, 2.0}) {
    const int i = column_at(c, h);
    const double hh = c.w.wave_depth_local(i, 3);
    EXPECT_NEAR(c.H(i, 3) / c.H(i0, 3), shoaling(8.0, hh) / shoaling(8.0, h0),
                0.03 * shoaling(8.0, hh))
        << "depth " << hh;
  }
}

TEST(WavePropagation, DepthLimitedBreakingCapsTheHeight) {
  for (int iwvbk : {2, 4}) {
    auto b = beach(12.0, 3.0, iwvbk);
    PropCase& c = *b;
    c.run();
    const int nc = c.w.wave_out_nj;
    const double om = 2.0 * kPi / 8.0;
    int broke = 0;
    double prev = 1e9;
    bool falling = true;
    for (int i = 2; i <= nc; ++i) {
      const double h = c.w.wave_depth_local(i, 3), H = c.H(i, 3);
      ASSERT_TRUE(std::isfinite(H));
      const double hmax = wave_height_max(h, linear_wave(om, h).k);
      EXPECT_LE(H / std::sqrt(2.0), 1.01 * hmax * 1.02) << "iwvbk " << iwvbk << " column " << i;
      EXPECT_LE(H / h, 1.43 * std::max(0.64, 0.76 * linear_wave(om, h).k * h + 0.29) + 0.02);
      if (c.w.wave_break_flag(i, 3) == 1) {
        ++broke;
        if (H > prev * 1.001) falling = false;
      }
      prev = H;
    }
    EXPECT_GT(broke, 5) << "iwvbk " << iwvbk;
    EXPECT_TRUE(falling) << "iwvbk " << iwvbk;
    EXPECT_LT(c.H(nc, 3), 0.5 * c.H(column_at(c, 5.0), 3));
  }
}

TEST(WavePropagation, FlatBottomWithoutSourcesKeepsTheHeight) {
  PropCase c(100, 6, 10.0, 10.0, [](int, int) { return 10.0; });
  c.spectrum({0.1}, 0.01, 35, 18, 1, 1.0);
  c.w.opt.akap = 0.0;
  c.run();
  for (int i = 1; i <= 100; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(c.H(i, j), 1.0, 0.01) << i << " " << j;
}

TEST(WavePropagation, DeepWaterStepsAgreeWithSingleSteps) {
  auto depth = [](int i, int) { return 80.0 - 0.1 * i; };
  PropCase a(160, 5, 10.0, 10.0, depth), b(160, 5, 10.0, 10.0, depth);
  for (PropCase* c : {&a, &b}) c->spectrum({0.08, 0.1, 0.125}, 0.02, 35, 18, 2, 1.0);
  // The look-ahead ends at column 2 for b: one column per step.
  b.w.wave_cell_limit = 2;
  a.run();
  b.run();
  EXPECT_NE(a.q.screen(), b.q.screen());
  for (int i = 1; i <= 160; ++i) EXPECT_NEAR(a.H(i, 3), b.H(i, 3), 0.02 * b.H(i, 3)) << i;
}

TEST(WavePropagation, RefractionOnParallelContoursObeysSnell) {
  const double dx = 10.0, T = 8.0, om = 2.0 * kPi / T;
  auto depth = [&](int i, int) { return std::max(3.0, 20.0 - (i - 0.5) * dx / 50.0); };
  PropCase c(80, 60, dx, 10.0, depth);
  c.spectrum({1.0 / T}, 0.01, 35, 24, 1, 0.5);  // bin 24: 30 degrees
  c.run();
  const int j = 50;  // away from the lower edge the oblique waves leave behind
  const Linear w0 = linear_wave(om, depth(1, j));
  const double th0 = 30.0 * kPi / 180.0, c0 = om / w0.k;
  for (int i : {20, 40, 60, 80}) {
    const double h = depth(i, j);
    const Linear wl = linear_wave(om, h);
    const double th = std::asin(std::sin(th0) * (om / wl.k) / c0);
    EXPECT_NEAR(c.w.wave_dir(i, j), th * 180.0 / kPi, 2.0) << "depth " << h;
    const double k = std::sqrt(w0.cg * std::cos(th0) / (wl.cg * std::cos(th)));
    EXPECT_NEAR(c.H(i, j) / c.H(1, j), k, 0.03 * k) << "depth " << h;
  }
}

TEST(WavePropagation, OpposingCurrentConservesActionUntilBlocking) {
  const int nc = 120;
  const double T = 4.0, om = 2.0 * kPi / T, h = 20.0;  // below 25 m: one column per step
  PropCase c(nc, 5, 10.0, 10.0, [&](int, int) { return h; });
  c.spectrum({1.0 / T}, 0.01, 35, 18, 1, 0.5);
  c.w.opt.akap = 0.0;
  auto U = [&](int i) { return -4.0 * (i - 1.0) / (nc - 1.0); };
  for (int i = 1; i <= nc + 1; ++i)
    for (int j = 1; j <= 6; ++j) c.w.wave_curr_u_local(i, j) = U(std::min(i, nc));
  c.run();
  const Linear w0 = linear_wave(om, h);
  const double flux0 = c.H(1, 3) * c.H(1, 3) * w0.cg / w0.sigma;
  int checked = 0, blocked = 0;
  for (int i = 2; i <= nc; ++i) {
    const double H = c.H(i, 3);
    ASSERT_TRUE(std::isfinite(H));
    ASSERT_GE(H, 0.0);
    // Past the group speed nothing passes.
    if (U(i) + w0.cg <= 0.0) {
      ++blocked;
      EXPECT_LT(H, 0.01) << "column " << i;
    }
    const Linear wl = linear_wave(om, h, U(i));
    if (wl.k == 0.0 || wl.cg + U(i) <= w0.cg / 4.0) continue;
    const double expect = std::sqrt(flux0 * wl.sigma / (wl.cg + U(i)));
    EXPECT_NEAR(H, expect, 0.05 * expect) << "column " << i << " U " << U(i);
    ++checked;
  }
  EXPECT_GT(checked, 30);
  EXPECT_GT(blocked, 10);
}

TEST(WavePropagation, RadiationStressesAndForcing) {
  // Normal incidence on a flat bottom: Sxx = gE(2n - 1/2), Syy = gE(n - 1/2), Sxy = 0.
  PropCase c(20, 8, 10.0, 10.0, [](int, int) { return 6.0; });
  c.spectrum({0.1}, 0.01, 35, 18, 1, 1.0);
  c.w.opt.irs = 1;
  c.w.opt.ibk = 2;
  c.w.opt.akap = 0.0;
  c.run();
  const WaveProp& p = c.w.prop;
  const double E = std::pow(c.H(10, 4) / 4.0, 2);
  const Linear l = linear_wave(2.0 * kPi * 0.1, 6.0);
  const double n = l.cg * l.k / l.sigma;
  EXPECT_NEAR(p.sxx(10, 4), kG * E * (2.0 * n - 0.5), 0.02 * kG * E);
  EXPECT_NEAR(p.syy(10, 4), kG * E * (n - 0.5), 0.02 * kG * E);
  EXPECT_NEAR(p.sxy(10, 4), 0.0, 1e-9);
  // The energy flux g E Cg along the march.
  EXPECT_NEAR(p.flux_x(10, 4), kG * E * l.cg, 0.02 * kG * E * l.cg);
  EXPECT_NEAR(p.flux_y(10, 4), 0.0, 1e-9);
  // A uniform field gives no forcing.
  wave_post_process(c.w);
  for (int i = 1; i <= 20; ++i)
    for (int j = 1; j <= 8; ++j) {
      EXPECT_NEAR(c.w.wave_rs_x(i, j), 0.0, 1e-3 * kG * E / 10.0);
      EXPECT_NEAR(c.w.wave_rs_y(i, j), 0.0, 1e-9);
    }
}

TEST(WavePropagation, ForcingBesideDryLandIsLimited) {
  PropCase c(6, 6, 10.0, 10.0,
             [](int i, int j) { return i == 4 && (j == 5 || j == 3) ? 0.0 : 5.0; });
  c.spectrum({0.1}, 0.01, 35, 18, 1, 1.0);
  WaveProp& p = c.w.prop;
  wave_prepare(c.w);
  // A steep stress field: the forcing would be large everywhere.
  for (int i = 1; i <= 7; ++i)
    for (int j = 1; j <= 7; ++j) {
      p.sxx(i, j) = 100.0 * i;
      p.syy(i, j) = 50.0 * j;
      p.sxy(i, j) = 0.0;
    }
  wave_post_process(c.w);
  const double lim = 5e-4 * std::sqrt(200.0);
  auto mag = [&](int i, int j) { return std::hypot(c.w.wave_rs_x(i, j), c.w.wave_rs_y(i, j)); };
  struct Case {
    int i, j;
    double limit;
  };
  for (const Case k : {Case{4, 4, lim / 2.0},  // two dry direct neighbours
                       Case{5, 5, lim},        // one dry direct neighbour
                       Case{3, 4, lim / 2.0},  // two dry diagonal neighbours only
                       Case{3, 6, lim},        // one dry diagonal neighbour
                       Case{4, 5, 0.0}})       // a dry cell has none
    EXPECT_NEAR(mag(k.i, k.j), k.limit, 1e-9) << k.i << " " << k.j;
  EXPECT_GT(mag(1, 1), 1.0);  // far from land: not limited
}

TEST(WavePropagation, UnknownSolverWarnsAndUsesThePointSolver) {
  auto a = beach(4.0, 1.0), b = beach(4.0, 1.0);
  b->w.opt.isolv = 7;
  a->run();
  b->run();
  EXPECT_NE(b->q.screen().find("isolv = 7"), std::string::npos);
  EXPECT_EQ(b->w.opt.isolv, 0);
  for (int i = 1; i <= a->w.wave_out_nj; ++i) EXPECT_EQ(a->H(i, 3), b->H(i, 3));
}

TEST(WavePropagation, ACalmColumnReportsZeroAverageHeight) {
  PropCase c(4, 3, 10.0, 10.0, [](int, int) { return 5.0; });
  c.spectrum({0.1}, 0.01, 35, 18, 1, 0.0);
  c.run();
  EXPECT_NE(c.q.screen().find("Average wave height =       0.00"), std::string::npos);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(c.w.wave_period(i, 2), 10.0);
}

TEST(WavePropagation, ThreadsGiveTheSameFields) {
  auto a = beach(4.0, 1.0), b = beach(4.0, 1.0);
  b->w.prop.threads = 4;
  b->w.prop.par_min = 0;
  b->w.prop.team_cores = 4;  // a team of four, whatever the machine
  a->run();
  b->run();
  for (int i = 1; i <= a->w.wave_out_nj; ++i)
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(a->H(i, j), b->H(i, j));
}

// Where the environment leaves the team to the program, the first columns run on one thread and
// on the team in turn and the faster keeps the rest (team_trial.h): the same fields to the bit.
TEST(WavePropagation, TheTrialOfTheColumnsTeamKeepsEveryBit) {
  auto a = beach(4.0, 1.0), b = beach(4.0, 1.0);
  b->w.prop.threads = 4;
  b->w.prop.par_min = 0;
  b->w.prop.team_cores = 4;
  a->run();
  {
    const TeamSetting free(nullptr);
    b->run();
  }
  EXPECT_NE(b->w.prop.column_team.verdict, TeamTrial::Verdict::open);
  EXPECT_LT(b->w.prop.column_team.best_team, 1.0);  // a column ran on the team
  for (int i = 1; i <= a->w.wave_out_nj; ++i)
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(a->H(i, j), b->H(i, j));
}

}  // namespace
}  // namespace kav::testing

namespace kav::testing {
namespace {

// The corner currents that the column solve reads are formed from the cell currents for every
// spectrum, whatever gave the cells their currents (a current file, or the flow model under
// steering): a corner of the grid takes its cell, an edge corner the mean of its two cells, an
// inner corner the mean of its four.
TEST(WavePropagation, CornerCurrentsAreTheMeansOfTheCellsAroundThem) {
  const int nc = 4, nr = 3;
  PropCase c(nc, nr, 10.0, 10.0, [](int, int) { return 5.0; });
  c.spectrum({0.1}, 0.01, 35, 18, 1, 0.5);
  auto U = [](int i, int j) { return 0.1 * i + 0.01 * j; };
  auto V = [](int i, int j) { return -0.02 * i + 0.05 * j * j; };
  for (int i = 1; i <= nc; ++i)
    for (int j = 1; j <= nr; ++j) {
      c.w.wave_curr_u_local(i, j) = U(i, j);
      c.w.wave_curr_v_local(i, j) = V(i, j);
    }
  wave_node_currents(c.w);
  const WaveProp& p = c.w.prop;
  using Field = std::function<double(int, int)>;
  for (const auto& [F, node] : {std::pair<Field, const Array2<double>*>{U, &p.node_u},
                                std::pair<Field, const Array2<double>*>{V, &p.node_v}}) {
    for (int i = 1; i <= nc + 1; ++i)
      for (int j = 1; j <= nr + 1; ++j) {
        double sum = 0.0;
        int n = 0;
        for (int a : {i - 1, i})
          for (int b : {j - 1, j})
            if (a >= 1 && a <= nc && b >= 1 && b <= nr) {
              sum += F(a, b);
              ++n;
            }
        EXPECT_NEAR((*node)(i, j), sum / n, 1e-12) << i << ", " << j;
      }
  }
}

}  // namespace
}  // namespace kav::testing
