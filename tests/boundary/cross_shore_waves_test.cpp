// A cross-shore string under wind, run through the program's set-up and steps with and without
// constant waves: the current the string holds balances the forcing with the bed friction of the
// current alone, or with the wave-current friction under the waves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flow/flow_case.h"

namespace kav {
namespace {

using test::cart_grid;
using test::FlowCase;

struct HeldCurrent {
  double u = 0.0;         // the string's solved current at its middle cell
  double force = 0.0;     // the forcing across the string there (m2/s2)
  double cf = 0.0;        // the drag coefficient there
  double worb = 0.0;      // the orbital velocity there
  double cw = 0.0;        // the wave friction coefficient of the model
  double ghost_v = 0.0;   // the ghost cell's other component
};

// A 12 by 3 channel of 100 m cells, 2 m deep, its west end a cross-shore string and its east end
// held at 0, under a 10 m/s wind from the west.
HeldCurrent run_with_waves(const std::string& waves) {
  FlowCase c;
  c.write("case.cart", cart_grid(12, 3, 100.0, 100.0, [](int, int) { return 2.0; }));
  c.write("west.bid", "1\n3\n1 13 25\n");
  c.write("east.bid", "1\n3\n12 24 36\n");
  c.write("ws.xys", "XYS 1 2 curve\n0 10\n1000 10\n");
  c.write("wd.xys", "XYS 1 2 curve\n0 270\n1000 270\n");
  c.setup("GRID_FILE case.cart\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 10 hrs\n"
          "RAMP_DURATION 0.0 days\nNUM_THREADS 1\nMANNINGS_N_CONSTANT 0.025\n"
          "WIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n"
          "CROSS-SHORE_CELLSTRING west.bid 1\n"
          "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
          "  WSE_END\nBOUNDARY_END\n" + waves);
  c.set_level([](double, double) { return 0.0; });
  for (int n = 0; n < 10; ++n) c.step();
  const FlowModel& m = c.m;
  const CsStr& s = m.bound.cs_str.at(0);
  HeldCurrent r;
  const int i = s.cells(2);
  r.u = s.csu(2);
  r.force = m.forcing.mom_x(i);
  r.cf = m.friction.cfrict(i);
  r.worb = m.waves.Worb.empty() ? 0.0 : m.waves.Worb(i);
  r.cw = m.fric.wave_bottom_friction_coefficient;
  r.ghost_v = m.flow.v(m.grid.cell2cell(s.faces(2), i));
  return r;
}

TEST(CrossShoreWaves, HeldCurrentTakesTheWaveCurrentStress) {
  const HeldCurrent bare = run_with_waves("");
  const HeldCurrent waves = run_with_waves(
      "CONSTANT_WAVE_HEIGHT 1.0\nCONSTANT_WAVE_PERIOD 8\nCONSTANT_WAVE_DIRECTION 0\n");
  // The wind drives the string in both runs alike; the waves change only the friction.
  ASSERT_GT(bare.force, 1e-5);
  ASSERT_EQ(waves.force, bare.force);
  ASSERT_EQ(bare.worb, 0.0);
  ASSERT_GT(waves.worb, 0.5);
  // Without waves the bare drag coefficient balances the forcing: u = F / cf.
  EXPECT_NEAR(bare.u, bare.force / bare.cf, 1e-6 * bare.u);
  // Under the waves the quadratic wave-current law: u cf sqrt(cw worb^2 + u^2 + v^2) = F, whose
  // root for the ghost's v of 0 is the closed form below.
  ASSERT_LT(std::fabs(waves.ghost_v), 1e-6);
  const double a = waves.cw * waves.worb * waves.worb;
  const double r = waves.force / waves.cf;
  const double U = std::sqrt((std::sqrt(a * a + 4.0 * r * r) - a) / 2.0);
  EXPECT_NEAR(waves.u, U, 1e-6 * U);
  // The two laws give currents that differ well beyond the tolerances above.
  EXPECT_GT(std::fabs(waves.u - bare.u), 0.1 * bare.u);
}

}  // namespace
}  // namespace kav
