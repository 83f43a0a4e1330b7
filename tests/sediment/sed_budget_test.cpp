// The sediment budget: what the water column and the open boundaries lose, the bed gains.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sediment/sed_bed_state.h"
#include "support/captured_diag.h"
#include "support/grids.h"

namespace kav {
namespace {

using testing::bed_case;
using testing::BedCase;
using testing::CapturedDiag;

constexpr double kRho = 2650.0;

// A basin of equal cells of 10 m, the flow at rest, depth 1 m.
struct Basin {
  GridGeometry g;
  BedCase c;
  FlowState f;
  Array1<double>& h = f.h;
  Array2<double>& flux = f.flux;
  Array1<int>& iwet = f.iwet;
  Array1<double> zb;
  std::vector<SedOpenFace> open;
  double dt = 10.0;
  int time_levels = 1;
  Basin(int nx, int ny, int nsed)
      : g(testing::uniform_grid(nx, ny, 10.0)), c(bed_case(g.ncellsD, nsed)), zb(g.zb) {
    f.h = f.h1 = f.h2 = Array1<double>(g.ncellsD, 1.0);
    f.hdry = Array1<double>(g.ncellsD, 0.0);
    f.flux = Array2<double>(g.nmaxfaces, g.ncellsD, 0.0);
    f.iwet = f.iwet1 = Array1<int>(g.ncellsD, 1);
    c.s.global_sediment_balance = true;
    c.st.one_minus_porosity = 0.5;
    c.st.zbinit = g.zb;
  }
  std::string run() {
    CapturedDiag cd;
    sed_budget(c.st, c.s, g, {f, WaterDepth{}, zb, dt, time_levels, 1.25, 1.5, 0.25, open}, cd.d);
    return cd.screen();
  }
  // One step: the water column of every wet cell loses `loss` kg/m3 of class k, which the bed
  // of the cell takes up (M times faster).
  void settle(int k, double loss, double m = 1.0) {
    for (int i = 1; i <= g.ncells; ++i) {
      c.st.Ctk1(i, k) = c.st.Ctk(i, k);
      c.st.Ctk(i, k) -= loss;
      const double dz = iwet(i) ? m * loss * h(i) / kRho / 0.5 : 0.0;
      if (c.s.nsed > 1) c.st.dzbk(i, k) = dz;
      c.st.dzb(i) = dz;
      zb(i) += dz;
    }
  }
};

TEST(SedBudget, ABasinWhoseWaterColumnLosesWhatTheBedGainsBalances) {
  Basin b(3, 2, 1);
  for (int i = 1; i <= b.g.ncells; ++i) b.c.st.Ctk(i, 1) = 4.0 + i;
  b.iwet(4) = b.f.iwet1(4) = 0;  // a dry cell that keeps no water holds no load
  b.c.st.Ctk(4, 1) = 100.0;
  for (double loss : {1.0, 0.5, 2.0}) {
    b.settle(1, loss);
    b.c.st.Ctk(4, 1) = 0.0;
    b.run();
    const SedBalance& cur = b.c.st.sed_balance_current[0];
    const SedBalance& cum = b.c.st.sed_balance_cumulative[0];
    const double step = 5.0 * 100.0 * loss / kRho;
    EXPECT_NEAR(cur.storage, -step, 1e-12);
    EXPECT_NEAR(cur.deposition, step, 1e-12);
    EXPECT_NEAR(cur.balance, 0.0, 1e-12);
    EXPECT_NEAR(cum.balance, 0.0, 1e-12);
    EXPECT_NEAR(cur.error_percent, 0.0, 1e-9);
    EXPECT_NEAR(cum.error_percent, 0.0, 1e-9);
  }
  EXPECT_NEAR(b.c.st.sed_balance_cumulative[0].deposition, 5.0 * 100.0 * 3.5 / kRho, 1e-12);
}

// The water column holds what the water of each cell carries: a dry cell the load of the water
// it kept when it ran dry, a cell running dry in the step that of the water its level holds
// below the least depth that holds h.
TEST(SedBudget, DryCellsAndCellsRunningDryCountTheWaterTheyHold) {
  Basin b(2, 1, 1);
  b.f.p = Array1<double>(b.g.ncellsD, 0.0);
  b.iwet(2) = b.f.iwet1(2) = 0;
  b.f.hdry(2) = 0.3;
  b.c.st.Ctk(2, 1) = b.c.st.Ctk1(2, 1) = 10.0;
  b.h(1) = 0.05;
  b.f.p(1) = 9.81 * (b.g.zb(1) + 0.02);
  b.c.st.Ctk(1, 1) = b.c.st.Ctk1(1, 1) = 5.0;
  b.run();
  EXPECT_NEAR(b.c.st.sed_balance_net[0].storage, 100.0 * (0.02 * 5.0 + 0.3 * 10.0) / kRho, 1e-12);
  EXPECT_NEAR(b.c.st.sed_balance_current[0].storage, 100.0 * (0.02 - 1.0) * 5.0 / kRho, 1e-12);
}

TEST(SedBudget, EveryClassBalancesAndTheAccelerationDividesTheBed) {
  Basin b(2, 2, 2);
  for (int i = 1; i <= b.g.ncells; ++i)
    b.c.st.Ctk(i, 1) = b.c.st.Ctk(i, 2) = b.c.st.Ctk1(i, 2) = 30.0;
  b.c.s.morph_accel_factor = 10.0;
  b.settle(1, 2.0, 10.0);
  b.c.st.dzbk.fill(0.0);
  for (int i = 1; i <= b.g.ncells; ++i) b.c.st.dzbk(i, 1) = b.c.st.dzb(i);
  b.run();
  for (size_t e : {size_t{0}, size_t{1}, size_t{2}}) {
    EXPECT_NEAR(b.c.st.sed_balance_current[e].balance, 0.0, 1e-12) << e;
    EXPECT_NEAR(b.c.st.sed_balance_cumulative[e].balance, 0.0, 1e-12) << e;
  }

  // One wet cell: 10 m3 of bed balances 1 m3 of water column at M = 10.
  Basin one(2, 1, 1);
  one.iwet(2) = one.f.iwet1(2) = 0;
  one.c.s.morph_accel_factor = 10.0;
  one.c.st.Ctk(1, 1) = 26.5;
  one.settle(1, 26.5, 10.0);
  one.run();
  EXPECT_NEAR(one.c.st.sed_balance_current[0].storage, -1.0, 1e-14);
  EXPECT_NEAR(one.c.st.sed_balance_current[0].bed_volume, 10.0, 1e-13);
  EXPECT_NEAR(one.c.st.sed_balance_current[0].balance, 0.0, 1e-13);
}

TEST(SedBudget, WhatLeavesThroughAnOpenBoundaryIsCounted) {
  Basin b(2, 1, 1);
  const int k = testing::face_towards(b.g, 2, 2);
  b.open = {{2, k}};
  // 1 m3/s leaves through the face (0.1 m/s over 10 m of a 1 m deep face), whatever the cell's
  // centre velocity: the budget counts what the transport equation carries through the face.
  b.flux(k, 2) = 1.0;
  b.c.st.Ctk(b.g.cell2cell(k, 2), 1) = 2.0;
  b.c.st.Ctk1(2, 1) = 1.0;
  b.c.st.Ctk(2, 1) = 0.8;
  b.run();
  const SedBalance& cur = b.c.st.sed_balance_current[0];
  EXPECT_NEAR(cur.net_efflux, 0.1 * 10.0 * 10.0 * 1.0 * 2.0 / kRho, 1e-15);
  EXPECT_NEAR(cur.balance, 0.0, 1e-15);
  // An inflow through the face counts negative.
  b.flux(k, 2) = -0.5;
  b.run();
  EXPECT_NEAR(b.c.st.sed_balance_current[0].net_efflux, -0.5 * 10.0 * 2.0 / kRho, 1e-15);

  // Three time levels weigh the storage with the scheme's coefficients.
  Basin t(2, 1, 1);
  t.time_levels = 2;
  t.c.st.Ctk(1, 1) = 1.0;
  t.c.st.Ctk1(1, 1) = 2.0;
  t.c.st.ctk2(1, 1) = 4.0;
  t.run();
  EXPECT_NEAR(t.c.st.sed_balance_current[0].storage, 100.0 * (1.25 - 3.0 + 1.0) / kRho, 1e-15);
}

TEST(SedBudget, TheTableVerbatim) {
  Basin b(2, 1, 1);
  b.c.st.Ctk1(1, 1) = 3975.0;  // 150 m3 of solids in the 100 m3 of water
  b.c.st.dzb(1) = 3.0;
  b.zb(1) += 3.0;
  const std::string out = b.run();
  EXPECT_EQ(out,
            " Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)\n"
            "                 Storage, Net Efflux, Erosion, Deposition, Balance, % Error \n"
            " Current        -1.50E+02  0.00E+00  0.00E+00  1.50E+02  0.00E+00  0.00E+00\n"
            " Cumulative     -1.50E+02  0.00E+00  0.00E+00  1.50E+02  0.00E+00  0.00E+00\n"
            " Net             0.00E+00  0.00E+00  0.00E+00  1.50E+02  1.50E+02  1.00E+02\n");

  // A steady suspended load with no bed change: nothing in the Current and Cumulative lines;
  // the Net line holds the load as storage and as balance.
  Basin s(2, 1, 2);
  for (int i = 1; i <= 2; ++i) s.c.st.Ctk(i, 1) = s.c.st.Ctk1(i, 1) = 26.5;
  const std::string t = s.run();
  std::istringstream in(t);
  std::vector<std::string> l;
  for (std::string x; std::getline(in, x);) l.push_back(x);
  ASSERT_EQ(l.size(), 9u);
  const std::string zeros = "  0.00E+00  0.00E+00  0.00E+00  0.00E+00  0.00E+00  0.00E+00";
  EXPECT_EQ(l[2], " Current       " + zeros);
  EXPECT_EQ(l[3], " Current_01    " + zeros);
  EXPECT_EQ(l[4], " Current_02    " + zeros);
  EXPECT_EQ(l[5], " Cumulative    " + zeros);
  EXPECT_EQ(l[6], " Cummulative_01" + zeros);
  EXPECT_EQ(l[7], " Cummulative_02" + zeros);
  EXPECT_EQ(l[8], " Net             2.00E+00  0.00E+00  0.00E+00  0.00E+00  2.00E+00  1.00E+02");
}

}  // namespace
}  // namespace kav
