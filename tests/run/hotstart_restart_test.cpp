// A run continued from its hot-start file gives the fields of the run that never stopped.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "flow/flow_case.h"
#include "run/flow_driver.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;

// A closed basin: a deep middle, an island that stands above the water, and a beach in the east
// where cells wet and dry as the mound of water in the west arrives.
std::string basin_grid() {
  return cart_grid(24, 12, 50.0, 50.0, [](int i, int j) {
    if (i >= 10 && i <= 12 && j >= 5 && j <= 7) return -1.0;                  // the island
    if (i >= 19) return std::array{1.0, 0.5, 0.1, 0.0, -0.05, -0.3}[i - 19];  // the beach
    return 2.0 + 0.05 * ((i * 7 + j * 3) % 5);                                // an uneven bed
  });
}

double mound(double x, double y) {
  const double r2 = (x - 200.0) * (x - 200.0) + (y - 300.0) * (y - 300.0);
  return 1.0 * std::exp(-r2 / (2.0 * 80.0 * 80.0));
}

const std::string kCards = "GRID_FILE case.cart\n" + basic_cards(6.0, "VARIABLE_TIMESTEP OFF\n");

void run_cold(FlowCase& c, const std::string& cards) {
  c.write("case.cart", basin_grid());
  c.setup(kCards + cards);
  c.set_level(mound);
  flow_time_loop(c.sim);
}

// Bitwise equality of a field on the active cells; returns the number of differing cells.
int differing(const Array1<double>& a, const Array1<double>& b, int n) {
  int k = 0;
  for (int i = 1; i <= n; ++i) k += std::memcmp(&a(i), &b(i), sizeof(double)) != 0;
  return k;
}

TEST(HotstartRestart, TwoHalvesGiveTheFieldsOfTheWholeRun) {
  FlowCase whole;
  run_cold(whole, "SIMULATION_DURATION 0.2 hrs\n");
  FlowCase first;
  run_cold(first, "SIMULATION_DURATION 0.1 hrs\nHOT_START_TIME 0.1 hrs\n");
  ASSERT_TRUE(std::filesystem::exists(first.file("Hot_Start.h5"))) << first.screen();
  FlowCase second;
  second.write("case.cart", basin_grid());
  second.setup(kCards + "SIMULATION_DURATION 0.2 hrs\nINITIAL_CONDITION_FILE " +
               first.file("Hot_Start.h5") + "\n");
  EXPECT_DOUBLE_EQ(second.m.clock.timehrs, 0.1);
  flow_time_loop(second.sim);

  const GridGeometry& g = whole.m.grid;
  const FlowState& a = whole.m.flow;
  const FlowState& b = second.m.flow;
  ASSERT_EQ(whole.m.clock.nstep, first.m.clock.nstep + second.m.clock.nstep);
  int wet_changes = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_EQ(a.iwet(i), b.iwet(i)) << "cell " << i;
    wet_changes += a.iwet(i) != first.m.flow.iwet(i);
  }
  EXPECT_GT(wet_changes, 0) << "no cell wets or dries after the restart time";
  EXPECT_EQ(differing(a.p, b.p, g.ncells), 0);
  EXPECT_EQ(differing(a.u, b.u, g.ncells), 0);
  EXPECT_EQ(differing(a.v, b.v, g.ncells), 0);
  EXPECT_EQ(differing(a.hdry, b.hdry, g.ncells), 0);
  for (int k = 1; k <= g.nmaxfaces; ++k)
    for (int i = 1; i <= g.ncells; ++i)
      EXPECT_EQ(std::memcmp(&a.flux(k, i), &b.flux(k, i), sizeof(double)), 0) << k << " " << i;
  EXPECT_EQ(flow_volume(whole.m), flow_volume(second.m));
}

}  // namespace
}  // namespace kav
