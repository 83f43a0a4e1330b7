// The set-up sequence on small basins read from text grid files.
#include <gtest/gtest.h>

#include "run/flow_driver.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::read_file;
using testing::TempDir;

// A closed 5 by 4 basin of 10 m cells whose bed slopes up to the east (depth 5 - 0.1 x).
std::string basin_cart() {
  std::string s =
      "GRID_NUMBER_CELLS_X 5\nGRID_NUMBER_CELLS_Y 4\nGRID_RESOLUTION_X_BEGIN\n10\n10\n10\n10\n10\n"
      "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n10\n10\n10\n10\nGRID_RESOLUTION_Y_END\n"
      "GRID_DEPTHS_BEGIN\n";
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 5; ++i) s += std::to_string(5.0 - 0.1 * (10.0 * i - 5.0)) + "\n";
  s += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int k = 0; k < 20; ++k) s += "1\n";
  return s + "GRID_ACTIVITY_END\n";
}

struct BasinSetUp {
  TempDir t;
  Simulation sim;
  FlowModel& m = sim.flow_model;
  std::ostringstream out;
  explicit BasinSetUp(const std::string& extra_cards = {}) {
    t.write("b.cart", basin_cart());
    sim.diag.out = &out;
    sim.diag.diag_file = t.file("KAV_DIAG.txt");
    sim.run.control_file = t.write("b.kvcards",
                                   "GRID_FILE b.cart\nHYDRO_TIMESTEP 60\n"
                                   "SIMULATION_DURATION 1\n" +
                                       extra_cards);
    sim.run.flow_path = t.dir();
    sim.run.base_name = "b";
    sim.run.run_mode = 2;
    sim.run.flow_given = true;
    flow_init(sim);
  }
};

TEST(FlowSetUp, ClosedBasinStartsWetWithWorkingGradients) {
  BasinSetUp s;
  const GridGeometry& g = s.m.grid;
  EXPECT_TRUE(s.m.hydro.water_ponding);  // every cell was dry before ponding was switched on
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_EQ(s.m.flow.iwet(i), 1);
    EXPECT_EQ(s.m.flow.iwet1(i), 1);
    EXPECT_DOUBLE_EQ(s.m.flow.eta(i), s.m.flow.p(i) * s.m.hydro.gravinv);
  }
  // The bed is a plane rising 0.1 m per metre to the east: every interior cell has that slope,
  // from both gradient structures.
  Array1<double> gx(g.ncellsD), gy(g.ncellsD);
  der_grad_eval(g, s.m.der_coef_b, 0, g.zb, gx, gy);
  for (int i = 1; i <= g.ncells; ++i) {
    if (g.icol(i) == 1 || g.icol(i) == 5) continue;
    EXPECT_NEAR(g.dzbx(i), 0.1, 1e-12) << i;
    EXPECT_NEAR(g.dzby(i), 0.0, 1e-12) << i;
    EXPECT_NEAR(gx(i), 0.1, 1e-12) << i;
  }
  // The bed at a face between two cells lies on the plane.
  const int i = 7;
  for (int k = 1; k <= g.ncface(i); ++k)
    EXPECT_NEAR(g.zbk(k, i), g.zb(i) + 0.1 * g.rx(k, i), 1e-12);
}

TEST(FlowSetUp, SummaryAndMessagesInOrder) {
  BasinSetUp s("NO_SUCH_CARD 1\n# comment\nEND_PARAMETERS\nALSO_NOT_READ 1\n");
  const std::string d = read_file(s.sim.diag.diag_file);
  EXPECT_NE(d.find(" NO_SUCH_CARD not found"), std::string::npos);
  EXPECT_EQ(d.find("ALSO_NOT_READ"), std::string::npos);
  const size_t grid = d.find("\nGrid \n"), hydro = d.find("\nHydrodynamics\n");
  ASSERT_NE(grid, std::string::npos);
  ASSERT_NE(hydro, std::string::npos);
  EXPECT_LT(grid, hydro);
  const std::string screen = s.out.str();
  const size_t a = screen.find(" Setting Module Defaults"), b = screen.find(" Reading Grid"),
               c = screen.find(" Initializing Modules");
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(c, std::string::npos);
}

// The hot-start cards are taken in the card pass and kept, at a cold start too.
TEST(FlowSetUp, HotStartCardsAreReadAndKept) {
  BasinSetUp s(
      "STARTING_DATE_TIME 2014-11-14 00:00:00\n"
      "INITIAL_CONDITION_DATE_TIME 2014-11-14 06:00:00\n"
      "INITIAL_CONDITION_FILE NONE\n"
      "HOT_START_FILE restart.h5\n"
      "HOT_START_TIME 1 days ! at the end\n"
      "HOT_START_OUTPUT_INTERVAL 6\n");
  const std::string d = read_file(s.sim.diag.diag_file);
  EXPECT_EQ(d.find(" not found"), std::string::npos) << d;
  const HotstartSettings& h = s.m.hotstart;
  EXPECT_TRUE(h.cold_start);
  EXPECT_EQ(h.ic_file, "NONE");
  EXPECT_DOUBLE_EQ(h.ic_time, 6.0);  // hours after the start date
  EXPECT_EQ(h.hot_start_file, s.t.dir() + "restart.h5");
  EXPECT_TRUE(h.hot_start_out);
  EXPECT_TRUE(h.hot_start_at_time);
  EXPECT_DOUBLE_EQ(h.hot_start_out_time, 24.0);
  EXPECT_TRUE(h.hot_start_recurring);
  EXPECT_DOUBLE_EQ(h.hot_start_interval, 6.0);
}

}  // namespace
}  // namespace kav
