// A channel with a cross-shore string at its west end, run through the program: the water the
// balance counts must be the water the step moved, step after step.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

// A 30 by 5 channel of 100 m cells, 4 m deep: its west end a cross-shore string, its east end
// held 0.2 m above the starting level, so that water runs out through the cross-shore faces.
std::string channel(const testing::TempDir& t) {
  t.write("case.cart", test::cart_grid(30, 5, 100.0, 100.0, [](int, int) { return 4.0; }));
  t.write("west.bid", "1\n5\n1 31 61 91 121\n");
  t.write("east.bid", "1\n5\n30 60 90 120 150\n");
  return "GRID_FILE case.cart\nHYDRO_TIMESTEP 120.0 sec\nSIMULATION_DURATION 0.4 hrs\n"
         "RAMP_DURATION 0.01 days\nNUM_THREADS 1\n"
         "MANNINGS_N_CONSTANT 0.025\nWATER_BALANCE ON\n"
         "CROSS-SHORE_CELLSTRING west.bid 1\n"
         "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.2\n"
         "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n";
}

int run(const testing::TempDir& t, std::string& screen) {
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file("case.kvcards") +
                          " < /dev/null > " + t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  screen = testing::read_file(t.file("screen.txt"));
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(CrossShoreRun, TheBalanceClosesEveryStep) {
  testing::TempDir t;
  t.write("case.kvcards", channel(t));
  std::string screen;
  ASSERT_EQ(run(t, screen), 0) << screen;
  // Every step's balance line; before the outflow faces took the correction their rows assumed,
  // a step lost between 0.1 % and 3 % of the water it moved.
  const std::regex line("Current Water Percent Mass Error: +([-+0-9.E]+)");
  std::vector<double> errors;
  for (auto it = std::sregex_iterator(screen.begin(), screen.end(), line);
       it != std::sregex_iterator(); ++it) {
    errors.push_back(std::stod((*it)[1].str()));
  }
  ASSERT_GE(errors.size(), 12u) << screen;
  for (double e : errors) EXPECT_LT(std::fabs(e), 0.05) << screen;
  // Water leaves through the cross-shore faces: the cumulative balance moved water out.
  EXPECT_NE(screen.find("Net Efflux"), std::string::npos);
}

}  // namespace
}  // namespace kav
