// A channel with a cross-shore string at its west end, run through the program: the water the
// balance counts must be the water the step moved, step after step.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

// A channel of nx by 5 cells of 100 m, 4 m deep: its west end a cross-shore string, its east end
// held 0.2 m above the starting level, so that water runs in there and along the channel.
std::string channel(const testing::TempDir& t, int nx = 30) {
  t.write("case.cart", test::cart_grid(nx, 5, 100.0, 100.0, [](int, int) { return 4.0; }));
  std::string west = "1\n5\n", east = "1\n5\n";
  for (int j = 0; j < 5; ++j) {
    west += std::to_string(j * nx + 1) + " ";
    east += std::to_string((j + 1) * nx) + " ";
  }
  t.write("west.bid", west + "\n");
  t.write("east.bid", east + "\n");
  return "GRID_FILE case.cart\nHYDRO_TIMESTEP 120.0 sec\nSIMULATION_DURATION 0.4 hrs\n"
         "RAMP_DURATION 0.01 days\nNUM_THREADS 1\n"
         "MANNINGS_N_CONSTANT 0.025\nWATER_BALANCE ON\n"
         "CROSS-SHORE_CELLSTRING west.bid 1\n"
         "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.2\n"
         "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n";
}

// Every step's balance line, in percent.
std::vector<double> mass_errors(const std::string& screen) {
  const std::regex line("Current Water Percent Mass Error: +([-+0-9.E]+)");
  std::vector<double> errors;
  for (auto it = std::sregex_iterator(screen.begin(), screen.end(), line);
       it != std::sregex_iterator(); ++it) {
    errors.push_back(std::stod((*it)[1].str()));
  }
  return errors;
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
  // Before the outflow faces took the correction their rows assumed, a step lost between 0.1 %
  // and 3 % of the water it moved.
  const std::vector<double> errors = mass_errors(screen);
  ASSERT_GE(errors.size(), 12u) << screen;
  for (double e : errors) EXPECT_LT(std::fabs(e), 0.05) << screen;
  // Water leaves through the cross-shore faces: the cumulative balance moved water out.
  EXPECT_NE(screen.find("Net Efflux"), std::string::npos);
}

// The channel 60 cells long, on the 120 s step: the string's levels follow its first cell within
// each pressure-correction solve, so the outer iteration converges in about the iterations the
// channel needs with a wall at that end (7 to 12). While the levels followed the first cell of
// the iteration before, the lag fell by only about 0.86 an iteration (the first cell's response
// to its own boundary on this step), and every step ran to the 20 iterations of the budget.
TEST(CrossShoreRun, TheOuterIterationConverges) {
  testing::TempDir t;
  t.write("case.kvcards", channel(t, 60));
  std::string screen;
  ASSERT_EQ(run(t, screen), 0) << screen;
  // The last iteration line of every step: the one the convergence writes, or the budget's.
  std::vector<int> last;
  std::istringstream lines(screen);
  const std::regex iter_line(R"(^ +([0-9]+) +[-+0-9.E]+ +[-+0-9.E]+ +[-+0-9.E]+ *$)");
  for (std::string l; std::getline(lines, l);) {
    std::smatch mm;
    if (l.rfind("ntime=", 0) == 0) last.push_back(0);
    if (!last.empty() && std::regex_match(l, mm, iter_line)) last.back() = std::stoi(mm[1].str());
  }
  ASSERT_GE(last.size(), 12u) << screen;
  for (size_t n = 0; n < last.size(); ++n) EXPECT_LE(last[n], 14) << "step " << n + 1;
  EXPECT_EQ(screen.find("Time Step Reduced"), std::string::npos);
  const std::vector<double> errors = mass_errors(screen);
  ASSERT_EQ(errors.size(), last.size());
  for (double e : errors) EXPECT_LT(std::fabs(e), 1e-3);
}

}  // namespace
}  // namespace kav
