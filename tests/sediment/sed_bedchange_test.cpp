// Bed change of one grain size, the hard-bottom capacity cut, and the bed change of several
// size classes sorted through the mixing layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "sediment/sed_bed_state.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::bed_case;
using testing::BedCase;

// Each row sets the acceleration factor, concentration, capacity and bed load on cells 1 and 2.
// The expected change is B times ws alphat (Ctk - Ctkstar) plus Sb. For "below capacity erodes"
// that is 0.01 times (1 - 2), or -0.01, giving -0.01 B.
TEST(BedChange, ExnerBalanceOfOneGrainSize) {
  struct Row {
    const char* name;
    double morph, ctk, ctkstar, sb, expected;
  };
  // B = M dt / (1 - p) / rho_s with dt 10 s, p 0.4, rho_s 2650; alphat 1, ws 0.01 m/s.
  const double b = 10.0 / 0.6 / 2650.0;
  const Row rows[] = {
      {"no acceleration: no change", 0.0, 1.0, 2.0, 0.3, 0.0},
      {"at capacity without bed load", 1.0, 2.0, 2.0, 0.0, 0.0},
      {"below capacity erodes", 1.0, 1.0, 2.0, 0.0, -0.01 * b},
      {"above capacity deposits", 1.0, 3.0, 2.0, 0.0, 0.01 * b},
      {"bed load deposits", 1.0, 2.0, 2.0, 0.02, 0.02 * b},
      {"accelerated", 10.0, 1.0, 2.0, 0.0, -0.1 * b},
  };
  for (const Row& r : rows) {
    BedCase c = bed_case(3, 1);
    c.s.morph_accel_factor = r.morph;
    for (int i = 1; i <= 2; ++i) {
      c.st.Ctk(i, 1) = r.ctk;
      c.st.Ctkstar(i, 1) = r.ctkstar;
      c.st.Sb(i, 1) = r.sb;
    }
    c.st.dzb(3) = 7.0;  // a dummy cell is not touched
    // Only cells 1 and 2 are passed as active, so cell 3 stands for a dummy cell that must keep
    // its 7.0.
    bedchange(c.st, c.s, 2, 10.0);
    for (int i = 1; i <= 2; ++i) EXPECT_NEAR(c.st.dzb(i), r.expected, 1e-15) << r.name;
    EXPECT_EQ(c.st.dzb(3), 7.0) << r.name;
  }
}

// Cell 1 is listed and would sink below its hard bottom, cell 2 lands exactly on it, and cell 3 is
// not in the index list; only cell 1 may lose capacity.
TEST(BedChange, HardBottomLimitCompoundsAndSparesABedOnTheHardBottom) {
  BedCase c = bed_case(3, 2);
  c.s.nhardbottom = 2;
  c.st.idhardbottom.resize(2);
  c.st.idhardbottom(1) = 1;
  c.st.idhardbottom(2) = 2;
  for (int i = 1; i <= 3; ++i) {
    c.st.zb1(i) = -1.0;
    c.st.dzb(i) = -0.5;
    for (int k = 1; k <= 2; ++k) c.st.CtstarP(i, k) = 2.0 * k;
  }
  c.st.hardbottom(1) = -1.25;  // the bed would sink to -1.5, below it
  c.st.hardbottom(2) = -1.5;   // exactly on it
  c.st.hardbottom(3) = 0.0;    // above, but not in the list
  // The expectation of 0.343 after three calls is 0.7 cubed, so each call scales the capacity of
  // cell 1 again rather than resetting it.
  for (int it = 0; it < 3; ++it) sed_hardbottom_limit(c.st, c.s);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NEAR(c.st.CtstarP(1, k), 0.343 * 2.0 * k, 1e-14);
    EXPECT_EQ(c.st.CtstarP(2, k), 2.0 * k);
    EXPECT_EQ(c.st.CtstarP(3, k), 2.0 * k);
  }
  // With no listed cells the call must leave the compounded value of cell 1 as it stands.
  c.s.nhardbottom = 0;
  sed_hardbottom_limit(c.st, c.s);
  EXPECT_NEAR(c.st.CtstarP(1, 1), 0.343 * 2.0, 1e-14);
}

// Wet cells with random fractions, concentrations, capacities and bed loads; cell `dry` is dry.
struct SortCase {
  BedCase c;
  Array1<int> iwet;
  int ncells = 0;
};

// The arrays are sized ncells + 1 so that there is one cell past the active ones. Five layers are
// allocated so that the second layer can feed the exchange.
SortCase random_sort_case(int ncells, int nsed, unsigned seed, int dry = 0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  SortCase r{bed_case(ncells + 1, nsed, 5), Array1<int>(ncells + 1, 1), ncells};
  SedState& st = r.c.st;
  r.c.s.morph_accel_factor = 5.0;
  // Draws nsed values in [0.05, 1.05) and divides each by their sum, so every fraction is positive
  // and they add to 1. For example, draws of 0.55 and 0.25 give 0.6875 and 0.3125.
  auto fractions = [&](auto set) {
    std::vector<double> f(static_cast<size_t>(nsed));
    double sum = 0.0;
    for (double& v : f) sum += (v = 0.05 + u(rng));
    for (int k = 1; k <= nsed; ++k) set(k, f[static_cast<size_t>(k - 1)] / sum);
  };
  for (int i = 1; i <= ncells; ++i) {
    fractions([&](int k, double v) { st.pbk(1)(i, k) = v; });
    fractions([&](int k, double v) { st.pbk1(i, k) = v; });
    fractions([&](int k, double v) { st.pbk(2)(i, k) = v; });
    st.db(i, 1) = 0.02 + 0.05 * u(rng);
    st.db1(i, 1) = 0.02 + 0.05 * u(rng);
    st.dzb(i) = 0.02 * (u(rng) - 0.5);
    st.alphat(i) = 0.5 + u(rng);
    for (int k = 1; k <= nsed; ++k) {
      st.CtstarP(i, k) = 5.0 * u(rng);
      // The class capacity is kept equal to the potential capacity times the top-layer fraction,
      // as in the sorted step's own input.
      st.Ctkstar(i, k) = st.CtstarP(i, k) * st.pbk(1)(i, k);
      st.Ctk(i, k) = 2.0 * u(rng);
      st.Sb(i, k) = 0.01 * (u(rng) - 0.5);
    }
  }
  for (int k = 1; k <= nsed; ++k) st.wsfall(k) = 0.001 + 0.05 * u(rng);
  // The dry cell keeps iwet 0, so it must come out unchanged.
  if (dry > 0) r.iwet(dry) = 0;
  return r;
}

TEST(BedChangeSort, BothBalancesHoldAndTheFractionsStayAComposition) {
  const int n = 3;
  SortCase r = random_sort_case(40, n, 20141114u, 7);
  // A full copy taken before the call, because the checks need the old fractions, capacities and
  // bed change.
  const SedState before = r.c.st;
  double res = 0.0;
  bedchangesort(r.c.st, r.c.s, r.ncells, 30.0, r.iwet, res);
  const SedState& st = r.c.st;
  // f is M dt, 5 times 30 = 150, and rho_bulk is rho_s (1 - p), 2650 times 0.6 = 1590.
  const double f = 5.0 * 30.0;
  const double rho_bulk = 2650.0 * 0.6;
  double largest = 0.0;
  for (int i = 1; i <= r.ncells; ++i) {
    if (i == 7) continue;
    const double del = st.db(i, 1), del1 = st.db1(i, 1);
    // The sign of dzb - db + db1 picks the exchange fractions: pbk1 when it is not negative, the
    // second layer otherwise.
    const bool rises = before.dzb(i) - del + del1 >= 0.0;
    double sum_dzbk = 0.0, sum_frac = 0.0, sum_new = 0.0;
    std::vector<double> relaxed;
    for (int k = 1; k <= n; ++k) {
      const double x = st.pbk_exch(i, k);
      EXPECT_EQ(x, rises ? before.pbk1(i, k) : before.pbk(2)(i, k));
      // The mixing-layer balance gives the new fraction; the bed balance of the class must then
      // hold with the capacity taken at it.
      const double fresh =
          (del1 * st.pbk1(i, k) + (del - del1) * x + st.dzbk(i, k) - x * st.dzb(i)) / del;
      const double a = st.wsfall(k) * st.alphat(i);
      const double p = before.CtstarP(i, k);
      // The class's Exner balance must hold with the capacity taken at the new fraction, not the
      // old one, so bed change and composition are solved together.
      EXPECT_NEAR(rho_bulk * st.dzbk(i, k), f * (a * (st.Ctk(i, k) - fresh * p) + st.Sb(i, k)),
                  1e-12)
          << "cell " << i << " class " << k;
      sum_dzbk += st.dzbk(i, k);
      sum_frac += st.pbk(1)(i, k);
      sum_new += fresh;
      // Half the new fraction plus half the old one. The renormalised value of this is what the
      // top layer should hold.
      relaxed.push_back(0.5 * fresh + 0.5 * before.pbk(1)(i, k));
      largest = std::max(largest, std::abs(st.pbk(1)(i, k) - before.pbk(1)(i, k)));
    }
    // The class changes must add up to the total bed change.
    EXPECT_NEAR(sum_dzbk, st.dzb(i), 1e-15);
    EXPECT_NEAR(sum_frac, 1.0, 1e-15);
    EXPECT_NEAR(sum_new, 1.0, 1e-12);
    // Unless a fraction was floored, the new one is the relaxed value renormalised.
    double rsum = 0.0;
    for (double v : relaxed) rsum += v;
    // Skipped when a relaxed fraction is at or below 1e-20, where a floor may replace it.
    if (*std::min_element(relaxed.begin(), relaxed.end()) > 1e-20) {
      for (int k = 1; k <= n; ++k)
        EXPECT_NEAR(st.pbk(1)(i, k), relaxed[static_cast<size_t>(k - 1)] / rsum, 1e-15);
    }
  }
  // The residual must be exactly the largest change of a top-layer fraction over the wet cells.
  EXPECT_EQ(res, largest);
  // The dry cell: no bed change, fractions and exchange fractions as they were.
  EXPECT_EQ(st.dzb(7), 0.0);
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(st.dzbk(7, k), 0.0);
    EXPECT_EQ(st.pbk(1)(7, k), before.pbk(1)(7, k));
    EXPECT_EQ(st.pbk_exch(7, k), before.pbk_exch(7, k));
  }
}

TEST(BedChangeSort, TwoIdenticalHalvesChangeTheBedAsOneGrainSize) {
  // Erosion, deposition and bed load: the sorted run of two identical classes split 50/50 and
  // the single-size run agree.
  const double cases[][3] = {
      {1.0, 2.0, 0.0}, {3.0, 2.0, 0.0}, {2.0, 2.0, 0.004}, {0.5, 1.5, -0.002}};
  // For each case, a one-size run and a two-class run with the load, capacity share and bed load
  // split in half must give the same total bed change.
  for (const auto& cs : cases) {
    const double ctk = cs[0], capacity = cs[1], sb = cs[2];
    BedCase one = bed_case(2, 1);
    one.s.morph_accel_factor = 3.0;
    one.st.Ctk(1, 1) = ctk;
    one.st.Ctkstar(1, 1) = capacity;
    one.st.Sb(1, 1) = sb;
    one.st.alphat(1) = 0.7;
    bedchange(one.st, one.s, 1, 20.0);

    BedCase two = bed_case(2, 2, 5);
    two.s.morph_accel_factor = 3.0;
    two.st.alphat(1) = 0.7;
    two.st.db(1, 1) = 0.03;
    two.st.db1(1, 1) = 0.025;
    for (int k = 1; k <= 2; ++k) {
      two.st.Ctk(1, k) = ctk / 2.0;
      two.st.CtstarP(1, k) = capacity;
      // Capacity times the fraction 0.5, in keeping with the even split that bed_case sets.
      two.st.Ctkstar(1, k) = capacity * 0.5;
      two.st.Sb(1, k) = sb / 2.0;
    }
    Array1<int> iwet(2, 1);
    double res = 0.0;
    bedchangesort(two.st, two.s, 1, 20.0, iwet, res);
    EXPECT_NEAR(two.st.dzb(1), one.st.dzb(1), 1e-15 + 1e-12 * std::abs(one.st.dzb(1)));
    EXPECT_NEAR(two.st.dzbk(1, 1), two.st.dzbk(1, 2), 1e-18);
    // Two identical classes must stay split 50/50 whatever the bed does.
    EXPECT_NEAR(two.st.pbk(1)(1, 1), 0.5, 1e-15);
  }
}

TEST(BedChangeSort, WithoutAccelerationTheBedStaysAndFractionsRelaxTowardsTheMixedLayer) {
  SortCase r = random_sort_case(10, 4, 7u);
  r.c.s.morph_accel_factor = 0.0;
  const SedState before = r.c.st;
  double res = 0.0;
  bedchangesort(r.c.st, r.c.s, r.ncells, 30.0, r.iwet, res);
  for (int i = 1; i <= r.ncells; ++i) {
    EXPECT_EQ(r.c.st.dzb(i), 0.0);
    const double del = before.db(i, 1), del1 = before.db1(i, 1);
    double sum = 0.0;
    std::vector<double> v;
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(r.c.st.dzbk(i, k), 0.0);
      const double x = r.c.st.pbk_exch(i, k);
      // With no bed change, the new fraction comes from the old mixing-layer fractions over db1
      // and the exchange fractions over db - db1. This is averaged half and half with the old
      // top-layer fraction, then renormalised.
      v.push_back(0.5 * before.pbk(1)(i, k) +
                  0.5 * (del1 * before.pbk1(i, k) + x * (del - del1)) / del);
      sum += v.back();
    }
    for (int k = 1; k <= 4; ++k)
      EXPECT_NEAR(r.c.st.pbk(1)(i, k), v[static_cast<size_t>(k - 1)] / sum, 1e-15);
  }
}

TEST(BedChangeSort, AllDryLeavesTheResidualAndFloorsTinyFractions) {
  SortCase r = random_sort_case(5, 3, 11u);
  // With every cell dry no fraction changes, so the residual must stay 0.
  r.iwet.fill(0);
  double res = 0.0;
  bedchangesort(r.c.st, r.c.s, r.ncells, 30.0, r.iwet, res);
  EXPECT_EQ(res, 0.0);

  // One class all but gone: it ends at the floor over the sum, the others share the rest.
  SortCase t = random_sort_case(1, 3, 12u);
  t.c.s.morph_accel_factor = 0.0;
  // Class 1 starts at 1e-20 with no source in pbk1 or the second layer. It must end at the floor
  // over a sum near 1, while the other two classes take the rest.
  const double p1[] = {1e-20, 0.5, 0.5}, pold[] = {0.0, 0.25, 0.75}, p2[] = {0.0, 0.6, 0.4};
  for (int k = 1; k <= 3; ++k) {
    t.c.st.pbk(1)(1, k) = p1[k - 1];
    t.c.st.pbk1(1, k) = pold[k - 1];
    t.c.st.pbk(2)(1, k) = p2[k - 1];
    t.c.st.Ctkstar(1, k) = t.c.st.CtstarP(1, k) * p1[k - 1];
  }
  bedchangesort(t.c.st, t.c.s, 1, 30.0, t.iwet, res);
  const double sum = t.c.st.pbk(1)(1, 1) + t.c.st.pbk(1)(1, 2) + t.c.st.pbk(1)(1, 3);
  EXPECT_NEAR(sum, 1.0, 1e-15);
  EXPECT_NEAR(t.c.st.pbk(1)(1, 1), 1e-20, 1e-35);
}

TEST(BedChangeSort, OneAndFourThreadsAgree) {
  auto run = [](int threads) {
    SortCase r = random_sort_case(500, 3, 99u, 17);
    double res = 0.0;
    // The same case run on one and on four threads must give bit-for-bit equal bed changes,
    // fractions and residual.
    testing::on_threads(threads,
                        [&] { bedchangesort(r.c.st, r.c.s, r.ncells, 30.0, r.iwet, res); });
    return std::make_pair(r, res);
  };
  auto [a, ra] = run(1);
  auto [b, rb] = run(4);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(a.c.st.dzb, b.c.st.dzb);
  EXPECT_EQ(a.c.st.dzbk, b.c.st.dzbk);
  EXPECT_EQ(a.c.st.pbk(1), b.c.st.pbk(1));
}

}  // namespace
}  // namespace kav
