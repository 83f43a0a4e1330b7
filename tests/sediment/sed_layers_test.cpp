// The bed layers below the mixing layer: layer 2 takes the exchange, and splits or merges to
// stay within its thickness band, without creating or losing bed material.
#include <gtest/gtest.h>

#include <vector>

#include "sediment/sed_bed_state.h"
#include "support/threads.h"

namespace kav {
namespace {

using testing::bed_case;
using testing::BedCase;

constexpr int kLayers = 5;
constexpr int kClasses = 2;
// Thicknesses are multiples of 1/64 m, so that the band tests are exact.
constexpr double kMin = 0.0625;
constexpr double kMax = 0.5;

struct Row {
  const char* name;
  double dzb;
  std::vector<double> d1;  // start thicknesses of layers 1 to 5; layer 1 keeps its thickness
  // What to expect of layer 2 and 3 after the call (negative: not checked).
  double d2, d3;
};

// Class 1's fraction in each layer of the start state, and the exchange fraction.
constexpr double kP[kLayers + 1] = {0.0, 0.5, 0.25, 0.75, 0.125, 0.625};
constexpr double kExch = 0.875;

BedCase layer_case(const Row& r) {
  BedCase c = bed_case(2, kClasses, kLayers);
  c.s.bed_layer_min_thickness = kMin;
  c.s.bed_layer_max_thickness = kMax;
  for (int k = 1; k <= kLayers; ++k) {
    c.st.db1(1, k) = r.d1[static_cast<size_t>(k - 1)];
    c.st.db(1, k) = k == 1 ? r.d1[0] : -1.0;
    c.st.pbk(k)(1, 1) = kP[k];
    c.st.pbk(k)(1, 2) = 1.0 - kP[k];
  }
  // Layer 2 gains the mixing layer's old material, or loses its own.
  const double exch = r.dzb >= 0.0 ? kExch : kP[2];
  c.st.pbk_exch(1, 1) = exch;
  c.st.pbk_exch(1, 2) = 1.0 - exch;
  c.st.dzb(1) = r.dzb;
  return c;
}

// Class ks's inventory (thickness times fraction) of layers 2 to 5, or their thickness (ks 0).
double inventory(const Array2<double>& db, const SedState& st, int ks) {
  double v = 0.0;
  for (int k = 2; k <= kLayers; ++k) v += db(1, k) * (ks == 0 ? 1.0 : st.pbk(k)(1, ks));
  return v;
}

TEST(BedLayers, EveryBranchChangesTheInventoryByExactlyTheExchange) {
  const double q = 1.0 / 64.0;
  const Row rows[] = {
      {"keep", 4 * q, {q, 12 * q, 8 * q, 8 * q, 8 * q}, 16 * q, 8 * q},
      {"keep, exactly max", 4 * q, {q, 28 * q, 8 * q, 8 * q, 8 * q}, 32 * q, 8 * q},
      {"keep, exactly min", -4 * q, {q, 8 * q, 8 * q, 8 * q, 8 * q}, 4 * q, 8 * q},
      {"split, new material becomes layer 2",
       20 * q,
       {q, 16 * q, 8 * q, 8 * q, 8 * q},
       20 * q,
       16 * q},
      {"split, gain exactly min halves", 4 * q, {q, 30 * q, 8 * q, 8 * q, 8 * q}, 17 * q, 17 * q},
      {"split, small gain halves", 2 * q, {q, 31 * q, 8 * q, 8 * q, 8 * q}, 16.5 * q, 16.5 * q},
      {"merge, bottom layer exactly max", -4 * q, {q, 6 * q, 8 * q, 8 * q, 32 * q}, 10 * q, 8 * q},
      {"merge, thin bottom layer", -4 * q, {q, 6 * q, 8 * q, 8 * q, 8 * q}, 10 * q, 8 * q},
      {"merge, layer 2 emptied exactly", -6 * q, {q, 6 * q, 8 * q, 8 * q, 8 * q}, 8 * q, 8 * q},
      {"merge, layer 2 overdrawn", -10 * q, {q, 6 * q, 8 * q, 8 * q, 8 * q}, 4 * q, 8 * q},
      {"merge, layers 2 and 3 overdrawn", -16 * q, {q, 6 * q, 8 * q, 8 * q, 8 * q}, 6 * q, -1.0},
  };
  for (const Row& r : rows) {
    BedCase c = layer_case(r);
    const SedState before = c.st;
    Array1<int> iwet(2, 1);
    bedgrad(c.st, c.s, 1, iwet);
    const double g = r.dzb;  // layer 1 keeps its thickness
    EXPECT_NEAR(inventory(c.st.db, c.st, 0) - inventory(before.db1, before, 0), g, 1e-15) << r.name;
    for (int ks = 1; ks <= kClasses; ++ks) {
      const double exch = before.pbk_exch(1, ks);
      EXPECT_NEAR(inventory(c.st.db, c.st, ks) - inventory(before.db1, before, ks), exch * g, 1e-15)
          << r.name << ", class " << ks;
    }
    EXPECT_EQ(c.st.db(1, 2), r.d2) << r.name;
    if (r.d3 >= 0.0) {
      EXPECT_EQ(c.st.db(1, 3), r.d3) << r.name;
    }
    for (int k = 2; k <= kLayers; ++k) {
      EXPECT_GT(c.st.db(1, k), 0.0) << r.name << ", layer " << k;
      EXPECT_NEAR(c.st.pbk(k)(1, 1) + c.st.pbk(k)(1, 2), 1.0, 1e-15) << r.name;
      EXPECT_GE(c.st.pbk(k)(1, 1), 0.0) << r.name;
    }
    EXPECT_EQ(c.st.db(1, 1), r.d1[0]) << r.name;
    EXPECT_EQ(c.st.pbk(1)(1, 1), kP[1]) << r.name;
  }
}

TEST(BedLayers, SplitAndMergeMoveTheLayersBelow) {
  const double q = 1.0 / 64.0;
  // Split: the two lowest layers merge, layer 3 moves down, both halves carry the mixture.
  BedCase c = layer_case({"", 20 * q, {q, 16 * q, 8 * q, 4 * q, 2 * q}, 0, 0});
  Array1<int> iwet(2, 1);
  bedgrad(c.st, c.s, 1, iwet);
  EXPECT_EQ(c.st.db(1, 4), 8 * q);
  EXPECT_EQ(c.st.db(1, 5), 6 * q);
  EXPECT_EQ(c.st.pbk(4)(1, 1), kP[3]);
  EXPECT_NEAR(c.st.pbk(5)(1, 1), (kP[4] * 4 + kP[5] * 2) / 6, 1e-15);
  EXPECT_EQ(c.st.pbk(3)(1, 1), c.st.pbk(2)(1, 1));
  EXPECT_NEAR(c.st.pbk(2)(1, 1), (kExch * 20 + kP[2] * 16) / 36, 1e-15);

  // Merge: layer 3 joins layer 2, layer 4 moves up, the bottom layer is split in halves (never
  // repeated, which would create bed material).
  for (double bottom : {32 * q, 8 * q}) {
    BedCase m = layer_case({"", -4 * q, {q, 6 * q, 8 * q, 4 * q, bottom}, 0, 0});
    bedgrad(m.st, m.s, 1, iwet);
    EXPECT_EQ(m.st.db(1, 2), 10 * q);
    EXPECT_NEAR(m.st.pbk(2)(1, 1), (kP[2] * 2 + kP[3] * 8) / 10, 1e-15);
    EXPECT_EQ(m.st.db(1, 3), 4 * q);
    EXPECT_EQ(m.st.pbk(3)(1, 1), kP[4]);
    EXPECT_EQ(m.st.db(1, 4), bottom / 2);
    EXPECT_EQ(m.st.db(1, 5), bottom / 2);
    EXPECT_EQ(m.st.pbk(4)(1, 1), kP[5]);
    EXPECT_EQ(m.st.pbk(5)(1, 1), kP[5]);
  }
}

TEST(BedLayers, ADryCellTakesBackItsStartThicknesses) {
  const double q = 1.0 / 64.0;
  BedCase c = layer_case({"", 20 * q, {q, 16 * q, 8 * q, 4 * q, 2 * q}, 0, 0});
  c.st.db(1, 1) = 3 * q;
  const SedState before = c.st;
  Array1<int> iwet(2, 0);
  bedgrad(c.st, c.s, 1, iwet);
  for (int k = 1; k <= kLayers; ++k) {
    EXPECT_EQ(c.st.db(1, k), before.db1(1, k));
    EXPECT_EQ(c.st.pbk(k), before.pbk(k));
  }
}

TEST(BedLayers, OneAndFourThreadsAgree) {
  auto run = [](int threads) {
    const int n = 300;
    BedCase c = bed_case(n + 1, 3, 6);
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= 6; ++k) c.st.db1(i, k) = 0.05 + 0.01 * ((i * k) % 17);
      c.st.db(i, 1) = c.st.db1(i, 1) + 0.001 * (i % 5);
      c.st.dzb(i) = 0.005 * ((i % 200) - 100);
      c.st.pbk_exch(i, 1) = 0.2;
      c.st.pbk_exch(i, 2) = 0.3;
      c.st.pbk_exch(i, 3) = 0.5;
    }
    Array1<int> iwet(n + 1, 1);
    testing::on_threads(threads, [&] { bedgrad(c.st, c.s, n, iwet); });
    return c;
  };
  const BedCase a = run(1);
  const BedCase b = run(4);
  EXPECT_EQ(a.st.db, b.st.db);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(a.st.pbk(k), b.st.pbk(k));
}

}  // namespace
}  // namespace kav
