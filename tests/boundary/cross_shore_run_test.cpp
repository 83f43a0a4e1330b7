// A channel with a cross-shore string at its west end, run through the program: the water the
// balance counts must be the water the step moved, step after step.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "support/step_lines.h"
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

using testing::last_cumulative_error;
using testing::last_iterations;
using testing::mass_errors;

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
  const std::vector<int> last = last_iterations(screen);
  ASSERT_GE(last.size(), 12u) << screen;
  for (size_t n = 0; n < last.size(); ++n) EXPECT_LE(last[n], 14) << "step " << n + 1;
  EXPECT_EQ(screen.find("Time Step Reduced"), std::string::npos);
  const std::vector<double> errors = mass_errors(screen);
  ASSERT_EQ(errors.size(), last.size());
  for (double e : errors) EXPECT_LT(std::fabs(e), 1e-3);
}

// The strings of an nx by ny grid: its column `column` as `sea`, its first and last rows as
// "south.bid" and "north.bid".
void edge_strings(const testing::TempDir& t, int nx, int ny, int column, const std::string& sea) {
  std::string side = "1\n" + std::to_string(ny) + "\n";
  std::string south = "1\n" + std::to_string(nx) + "\n";
  std::string north = south;
  for (int j = 1; j <= ny; ++j) side += std::to_string((j - 1) * nx + column) + " ";
  for (int i = 1; i <= nx; ++i) {
    south += std::to_string(i) + " ";
    north += std::to_string((ny - 1) * nx + i) + " ";
  }
  t.write(sea, side + "\n");
  t.write("south.bid", south + "\n");
  t.write("north.bid", north + "\n");
}

// A coast 20 cells of 50 m across the shore, sloping from 1 m above the datum to 5 m deep, 8
// cells along it; its offshore (east) edge is a held level, its south edge a cross-shore string.
// `kind` "tide": the level rises and falls 0.5 m in 12.42 h, its north edge a wall, so that the
// water runs across the shore beside the string and the string's faces carry almost nothing.
// `kind` "wind": the level held at 0 and a wind along the shore, the north edge a second string,
// so that the longshore current spins up, entering through one string and leaving through the
// other.
std::string coast(const testing::TempDir& t, const std::string& kind, double hours) {
  const int nx = 20, ny = 8;
  t.write("coast.cart", test::cart_grid(nx, ny, 50.0, 50.0, [](int i, int) {
            return -1.0 + 6.0 * (i - 1) / (nx - 1);
          }));
  edge_strings(t, nx, ny, nx, "east.bid");
  std::string cards = "GRID_FILE coast.cart\nHYDRO_TIMESTEP 60.0 sec\nSIMULATION_DURATION " +
                      std::to_string(hours) +
                      " hrs\nRAMP_DURATION 0.05 days\nNUM_THREADS 1\n"
                      "MANNINGS_N_CONSTANT 0.025\nWATER_BALANCE ON\n"
                      "CROSS-SHORE_CELLSTRING south.bid 1\n";
  std::string level = "WSE_CONSTANT 0.0";
  if (kind == "tide") {
    std::string tide = "XYS 1 50 tide\n";
    for (int n = 0; n < 50; ++n) {
      const double h = 0.5 * n;
      tide +=
          std::to_string(h) + " " + std::to_string(0.5 * std::sin(2.0 * M_PI * h / 12.42)) + "\n";
    }
    t.write("tide.xys", tide);
    level = "WSE_CURVE tide.xys";
  } else {
    t.write("ws.xys", "XYS 1 2 speed\n0 10\n1000 10\n");
    t.write("wd.xys", "XYS 1 2 direction\n0 180\n1000 180\n");
    cards +=
        "CROSS-SHORE_CELLSTRING north.bid 1\nWIND_SPEED_CURVE ws.xys\n"
        "WIND_DIRECTION_CURVE wd.xys\n";
  }
  return cards + "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  WSE_BEGIN\n    " + level +
         "\n  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n";
}

// While the flow spins up, faces of a string whose flux is near zero or turns over took the
// imposed velocity in one outer iteration and the held level in the next, and the iteration
// stopped contracting: on these coasts steps ran to the limit of 20 iterations, were halved, and
// the cumulative balance ended near 1e-3 %. Each face now keeps its condition through the step.
TEST(CrossShoreRun, EveryStepConvergesWhileTheFlowSpinsUp) {
  struct Case {
    const char* name;
    const char* kind;
    double hours;
    double cumulative;  // the bound of the cumulative balance (%)
  };
  // The windy coast stores little water beside what runs through it, so its cumulative balance
  // is a share of a small storage change: the water the held level offshore let through
  // uncounted in each step's last correction showed there most.
  for (const Case& c : {Case{"tide across the shore", "tide", 1.5, 1e-4},
                        Case{"longshore current through two strings", "wind", 1.0, 1e-4}}) {
    SCOPED_TRACE(c.name);
    testing::TempDir t;
    t.write("case.kvcards", coast(t, c.kind, c.hours));
    std::string screen;
    ASSERT_EQ(run(t, screen), 0) << screen;
    const std::vector<int> last = last_iterations(screen);
    ASSERT_GE(last.size(), static_cast<size_t>(c.hours * 60.0));
    // The first step may take the whole budget while the ramp starts the flow.
    for (size_t n = 1; n < last.size(); ++n) EXPECT_LT(last[n], 20) << "step " << n + 1;
    EXPECT_EQ(screen.find("Time Step Reduced"), std::string::npos);
    for (double e : mass_errors(screen)) EXPECT_LT(std::fabs(e), 1e-2);
    EXPECT_LT(std::fabs(last_cumulative_error(screen)), c.cumulative);
  }
}

// A plane beach 1:50, 36 cells of 5 m across the shore (the last six dry) and 8 along it, under
// random waves from 25 degrees off the shore normal that the program's wave model gives it every
// quarter hour: the level held at 0 offshore (west), a cross-shore string at each end (south and
// north), so that the longshore current the waves drive enters through one string and leaves
// through the other. The wave spectrum: five frequencies about 0.1 Hz, 35 bins of 5 degrees
// spread as cos^10 about 25 degrees.
std::string oblique_beach(const testing::TempDir& t) {
  const int nx = 36, ny = 8;
  const double dx = 5.0;
  auto depth = [&](int i) { return 3.0 - (i - 0.5) * dx / 50.0; };
  t.write("beach.cart", test::cart_grid(nx, ny, dx, dx, [&](int i, int) { return depth(i); }));
  std::string dep = std::to_string(nx) + " " + std::to_string(ny) + " 5.0\n";
  for (int j = ny; j >= 1; --j) {
    for (int i = 1; i <= nx; ++i) dep += fmt::format("{:.9g} ", depth(i));
    dep += "\n";
  }
  t.write("dep.in", dep);
  t.write("waves.sim", "KAV       0.0 0.0 0.0\n");
  t.write("options.std", "1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 1 0 0\n");
  const double fw[5] = {0.3, 0.6, 1.0, 0.6, 0.3};
  std::vector<double> dw(35);
  double sum = 0.0;
  for (int m = 1; m <= 35; ++m) {
    dw[m - 1] = std::pow(std::max(0.0, std::cos((5.0 * m - 90.0 - 25.0) * M_PI / 180.0)), 10);
    sum += dw[m - 1];
  }
  std::string spec = "5 35\n0.08 0.09 0.1 0.11 0.12\n";
  for (int r = 0; r < 4; ++r) {
    spec += fmt::format("202401{:02d}00 0 0 0.1 0\n", r + 1);
    for (double f : fw) {
      for (double d : dw) spec += fmt::format("{:.6g} ", 6.0 * f * d / sum);
      spec += "\n";
    }
  }
  t.write("spec.in", spec);
  edge_strings(t, nx, ny, 1, "west.bid");
  return "GRID_FILE beach.cart\nWAVE_SIM_FILE " + t.file("waves.sim") +
         "\nHYDRO_TIMESTEP 5.0 sec\nSIMULATION_DURATION 0.25 hrs\nRAMP_DURATION 0.01 days\n"
         "STEERING_INTERVAL 0.25 hrs\nNUM_THREADS 1\nMANNINGS_N_CONSTANT 0.03\nWATER_BALANCE ON\n"
         "CROSS-SHORE_CELLSTRING south.bid 1\nCROSS-SHORE_CELLSTRING north.bid 1\n"
         "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
         "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n";
}

// While the current spins up, faces of the string it leaves through turn their flux over within
// a step; a face that keeps the held level must keep it through the velocity correction too, or
// the step stalls at the limit of 20 iterations with its residual held (step 37 here).
// And the held level offshore must count the water each step's last correction moved through
// it: uncounted, the cumulative balance ended at -1.4e-4 % after this quarter hour.
TEST(CrossShoreRun, ALongshoreCurrentUnderObliqueWavesRunsThroughTwoStrings) {
  testing::TempDir t;
  t.write("case.kvcards", oblique_beach(t));
  std::string screen;
  ASSERT_EQ(run(t, screen), 0) << screen;
  const std::vector<int> last = last_iterations(screen);
  ASSERT_EQ(last.size(), 180u) << screen.substr(screen.size() > 3000 ? screen.size() - 3000 : 0);
  for (size_t n = 1; n < last.size(); ++n) EXPECT_LT(last[n], 20) << "step " << n + 1;
  EXPECT_EQ(screen.find("Time Step Reduced"), std::string::npos);
  for (double e : mass_errors(screen)) EXPECT_LT(std::fabs(e), 1e-4);
  EXPECT_LT(std::fabs(last_cumulative_error(screen)), 1e-5);
  // The waves drive a longshore current of some 0.1 m/s (the step's largest v, as the screen
  // gives it).
  const std::regex vmax(R"(V\( *[0-9]+\)= *([-0-9.]+))");
  double v = 0.0;
  for (auto it = std::sregex_iterator(screen.begin(), screen.end(), vmax);
       it != std::sregex_iterator(); ++it) {
    v = std::stod((*it)[1].str());
  }
  EXPECT_GT(v, 0.05);
}

}  // namespace
}  // namespace kav
