// Examples run by kav2d show what they are about: in the basin a wind sets the water up against
// the far shore, and when it drops the basin seiches with the period of a long wave's run to the
// far shore and back; the sediment example writes its sediment and bed results; the cross-shore
// example converges at every step and keeps its water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/step_lines.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::TempDir;

struct Record {
  double hours, west, east;
};

// The rows of an observation-cell file of two cells (hours, then a value a cell).
std::vector<Record> records_of(const std::string& text) {
  std::vector<Record> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '%') continue;
    std::istringstream row(line);
    Record r{};
    if (row >> r.hours >> r.west >> r.east) out.push_back(r);
  }
  return out;
}

// The example run by kav2d in a folder of its own; each file named is in the list of result files
// written that the run ends with.
testing::ProgramOutcome run_example(const TempDir& t, const std::string& name,
                                    std::initializer_list<const char*> files) {
  testing::copy_example(t, name);
  testing::ProgramOutcome r = testing::run_kav2d(t, name + ".kvcards");
  EXPECT_EQ(r.status, 0) << r.screen;
  const size_t listed = r.screen.find("Result files written:");
  EXPECT_NE(listed, std::string::npos) << r.screen;
  if (listed == std::string::npos) return r;
  for (const char* f : files) {
    EXPECT_NE(r.screen.find(f, listed), std::string::npos) << f << "\n" << r.screen;
  }
  return r;
}

TEST(BasinExample, TheWindSetsTheWaterUpAndTheBasinSeichesWhenItDrops) {
  TempDir t;
  const testing::ProgramOutcome r =
      run_example(t, "basin", {"basin_wse.h5", "basin_vel.h5", "basin_eta.txt"});
  ASSERT_EQ(r.status, 0);

  const std::vector<Record> rec = records_of(testing::read_file(t.file("basin_eta.txt")));
  ASSERT_EQ(rec.size(), 361u);  // every minute of six hours, and the start

  // Under each steady wind (its last 40 minutes) the downwind end is up, the upwind end down, and
  // the tilt holds; the east wind over the same basin tilts it as far the other way.
  auto tilt = [&](double from, double to, double sign) {
    double lo = 1e9, hi = -1e9;
    for (const Record& x : rec) {
      if (x.hours < from || x.hours > to) continue;
      EXPECT_GT(sign * x.east, 0.02) << x.hours;
      EXPECT_LT(sign * x.west, -0.01) << x.hours;
      lo = std::min(lo, sign * (x.east - x.west));
      hi = std::max(hi, sign * (x.east - x.west));
    }
    EXPECT_LT(hi - lo, 0.05 * hi) << from;
    return hi;
  };
  const double west_wind = tilt(0.8, 1.5, 1.0);
  const double east_wind = tilt(4.3, 5.0, -1.0);
  EXPECT_NEAR(east_wind / west_wind, 1.0, 0.05);

  // After the wind: the east end rises and falls about the level at rest, each swing smaller.
  // Its period is the time a long wave takes to cross the basin and come back, 2 * integral of
  // dx / sqrt(g h) over the bed sloping from 10 m to 2 m across 3 km (from the cell centres'
  // depths, carried to the walls).
  const double g = 9.80665, L = 3000.0, h0 = 10.0 + 8.0 / 58.0, h1 = 2.0 - 8.0 / 58.0;
  const double period =
      2.0 * 2.0 * L * (std::sqrt(h0) - std::sqrt(h1)) / ((h0 - h1) * std::sqrt(g));
  std::vector<double> ups;  // the times the east end rises through 0
  std::vector<double> peaks;
  double peak = 0.0;
  for (size_t k = 1; k < rec.size(); ++k) {
    if (rec[k].hours < 1.7 || rec[k].hours > 3.0) continue;  // while the swing is plain
    if (rec[k - 1].east < 0.0 && rec[k].east >= 0.0) {
      const double f = rec[k - 1].east / (rec[k - 1].east - rec[k].east);
      ups.push_back(3600.0 * (rec[k - 1].hours + f * (rec[k].hours - rec[k - 1].hours)));
      if (peak > 0.0) peaks.push_back(peak);
      peak = 0.0;
    }
    peak = std::max(peak, rec[k].east);
  }
  ASSERT_GE(ups.size(), 4u);
  const double measured = (ups.back() - ups.front()) / static_cast<double>(ups.size() - 1);
  EXPECT_NEAR(measured / period, 1.0, 0.15) << measured << " s against " << period << " s";
  for (size_t k = 1; k < peaks.size(); ++k) EXPECT_LT(peaks[k], peaks[k - 1]) << k;
  // At rest again before the east wind, and after it.
  for (const Record& x : rec) {
    if ((x.hours > 3.0 && x.hours < 3.5) || x.hours > 5.9) {
      EXPECT_LT(std::fabs(x.east), 1e-3) << x.hours;
    }
  }
}

TEST(SedimentExample, WritesItsSedimentAndBedResults) {
  TempDir t;
  const testing::ProgramOutcome r =
      run_example(t, "sediment", {"sediment_sed.h5", "sediment_morph.h5"});
  ASSERT_EQ(r.status, 0);
  for (const char* f : {"sediment_sed.h5", "sediment_morph.h5"}) {
    EXPECT_TRUE(std::filesystem::exists(t.file(f))) << f;
  }
}

// The structures example: the weirs' and tide gates' discharge logs are among the files listed.
TEST(StructuresExample, ListsItsDischargeLogs) {
  TempDir t;
  const testing::ProgramOutcome r = run_example(t, "structures", {"structures_wse.h5"});
  ASSERT_EQ(r.status, 0);
  const size_t listed = r.screen.find("Result files written:");
  ASSERT_NE(listed, std::string::npos);
  int logs = 0;
  for (const char* f : {"fort.107", "fort.207", "fort.108", "fort.208"})
    if (std::filesystem::exists(t.file(f))) {
      ++logs;
      EXPECT_NE(r.screen.find(f, listed), std::string::npos) << f << "\n" << r.screen;
    }
  EXPECT_GT(logs, 0);
}

// The cross-shore example: the tide pushes water in at the east end and it leaves through the
// cross-shore string at the west end. Every step converges within the budget (the first may take
// it while the ramp starts the flow), none is halved, and the water balance closes: each step
// within 2e-4 % and the run within 1e-6 % (2.4e-4 % and 1.6e-6 % while the held level at the
// east end let each step's last correction through uncounted).
TEST(CrossShoreExample, EveryStepConvergesAndTheBalanceCloses) {
  TempDir t;
  const testing::ProgramOutcome r = run_example(t, "cross_shore", {"cross_shore_wse.h5"});
  ASSERT_EQ(r.status, 0);
  const std::vector<int> last = testing::last_iterations(r.screen);
  ASSERT_EQ(last.size(), 60u);  // 2 h of 120 s
  for (size_t n = 1; n < last.size(); ++n) EXPECT_LT(last[n], 20) << "step " << n + 1;
  EXPECT_EQ(r.screen.find("Time Step Reduced"), std::string::npos);
  for (double e : testing::mass_errors(r.screen)) EXPECT_LT(std::fabs(e), 2e-4);
  EXPECT_LT(std::fabs(testing::last_cumulative_error(r.screen)), 1e-6);
}

}  // namespace
}  // namespace kav
