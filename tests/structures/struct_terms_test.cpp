// The terms one METH-1 weir cell adds to the momentum and pressure-correction equations of its
// neighbours: the jet downstream, the implicit outflow term, the cut links, the cell as a
// junction of the pressure correction, and nothing through its side faces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flow/flow_case.h"

namespace kav::test {
namespace {

TEST(StructTerms, OneWeirCellInTheMomentumAndPressureEquations) {
  FlowCase c;
  c.write("case.cart", cart_grid(7, 3, 10.0, 10.0, [](int, int) { return 3.0; }));
  // One weir cell (4, 2) passing flow east.
  c.setup("GRID_FILE case.cart\n" + basic_cards(5.0) + "WEIR 1 1 11 1 2 1 0.544 0.544 -1.0 1\n");
  c.set_level([](double, double) { return 0.0; });
  FlowModel& m = c.m;
  FlowState& f = m.flow;
  const GridGeometry& g = m.grid;
  const int west = g.idfull2active(10), east = g.idfull2active(12), north = g.idfull2active(18);
  for (int i = 1; i <= g.ncellsD; ++i) {
    f.su(i) = f.sv(i) = f.spu(i) = f.spv(i) = f.sp(i) = 0.0;
    f.h(i) = 2.0;
    for (int k = 1; k <= g.nmaxfaces; ++k) f.acoef(k, i) = 1.0;
  }
  m.structs.wr.q(1) = 0.3;
  m.structs.wr.dqup(1) = 0.2;
  m.structs.wr.dqdn(1) = -0.1;
  struct_bound_uv(m.structs, f, g, struct_inputs(m));
  EXPECT_NEAR(f.su(east), 10.0 * 0.3 * 0.3 / 2.0, 1e-12);  // the jet
  EXPECT_EQ(f.su(west), 0.0);
  EXPECT_NEAR(f.spu(west), -3.0, 1e-12);
  EXPECT_NEAR(f.spu(east), -3.0, 1e-12);
  EXPECT_NEAR(f.spv(east), -1.0, 1e-12);  // the cell as a wall at rest
  // A side face carries no jet; the link is cut all round.
  EXPECT_EQ(f.sv(north), 0.0);
  EXPECT_EQ(f.su(north), 0.0);
  const int wc = m.structs.wr.cells(1);
  for (int k = 1; k <= g.ncface(wc); ++k)
    EXPECT_EQ(f.acoef(g.kface_nb(k, wc), g.cell2cell(k, wc)), 0.0) << k;

  for (int i = 1; i <= g.ncellsD; ++i) f.su(i) = f.sp(i) = 0.0;
  struct_bound_pp(m.structs, f, g, struct_inputs(m));
  const double grav = m.hydro.grav;
  EXPECT_NEAR(f.su(west), -3.0, 1e-12);
  EXPECT_NEAR(f.su(east), 3.0, 1e-12);
  // The weir cell is a junction without storage or source, linked to each side: the two links in
  // series join west and east by the larger derivative, D ds / grav, what leaves one side
  // entering the other.
  EXPECT_EQ(f.sp(west), 0.0);
  EXPECT_EQ(f.sp(east), 0.0);
  EXPECT_EQ(f.su(wc), 0.0);
  EXPECT_EQ(f.sp(wc), 0.0);
  double to_west = 0.0, to_east = 0.0, to_north = 0.0;
  for (int k = 1; k <= g.ncface(wc); ++k) {
    const int n = g.cell2cell(k, wc);
    const double a = f.acoef(k, wc);
    EXPECT_EQ(f.acoef(g.kface_nb(k, wc), n), a) << k;
    if (n == west) to_west = a;
    if (n == east) to_east = a;
    if (n == north) to_north = a;
  }
  EXPECT_NEAR(to_west * to_east / (to_west + to_east), 0.2 * 10.0 / grav, 1e-12);
  EXPECT_EQ(to_west, to_east);
  EXPECT_EQ(to_north, 0.0);
  EXPECT_EQ(f.su(north), 0.0);
  EXPECT_EQ(f.sp(north), 0.0);
}

// An ebb gate links its two sides by the chord of its discharge law from zero head, twice the
// tangent of a law that rises as the root of the head: the tangent's correction overshot to a
// head against the gate, where it passes nothing, and back. An always-open gate keeps the
// tangent; against its direction an ebb gate passes nothing and has no slope.
TEST(StructTerms, AnEbbGateLinksItsSidesByTheChordOfItsLaw) {
  struct Case {
    int operation;  // 3 ebb, 4 always open
    double west;    // the level west of the gate; east 0
    double slope;   // dq/dzu over q/dz
  };
  for (const Case& k : {Case{3, 0.1, 1.0}, Case{4, 0.1, 0.5}, Case{3, -0.1, 0.0}}) {
    SCOPED_TRACE(::testing::Message() << "operation " << k.operation << ", west " << k.west);
    FlowCase c;
    c.write("case.cart", cart_grid(7, 3, 10.0, 10.0, [](int, int) { return 3.0; }));
    // One METH-1 gate cell (4, 2) passing flow east: coefficients 0.6, open 0.5 m, bottom -3.
    c.setup("GRID_FILE case.cart\n" + basic_cards(5.0) +
            "TIDE_GATE 1 1 11 1.0 2 0.6 0.6 0.5 -3.0 1\nTIDE_GATE_OPERATION_SCHEDULE " +
            std::to_string(k.operation) + " 0\n");
    c.set_level([&](double x, double) { return x < 35.0 ? k.west : 0.0; });
    TideGateSet& t = c.m.structs.tg;
    t.open(1) = 1;
    struct_flux(c.m.structs, c.m.flow, c.m.grid, struct_inputs(c.m));
    if (k.slope == 0.0) {
      EXPECT_EQ(t.q(1), 0.0);
      EXPECT_EQ(t.dqup(1), 0.0);
      EXPECT_EQ(t.dqdn(1), 0.0);
      continue;
    }
    // The orifice of 0.5 m under 0.1 m of head, by hand.
    const double q = 0.6 * 0.5 * std::sqrt(2.0 * c.m.hydro.grav * 0.1);
    EXPECT_NEAR(t.q(1), q, 1e-12 * q);
    EXPECT_NEAR(t.dqup(1), k.slope * q / 0.1, 1e-9 * q);
    EXPECT_NEAR(t.dqdn(1), -k.slope * q / 0.1, 1e-9 * q);
  }
}

}  // namespace
}  // namespace kav::test
