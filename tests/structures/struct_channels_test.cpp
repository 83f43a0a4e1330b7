// Structures in one whole run of kav2d, each in a channel of its own between held levels, their
// discharges read from what the run writes (the gate and weir logs, the culvert's report line,
// the level records and the observation cells' flow rates) and checked against their formulas
// worked by hand. Four channels of 9 by 2 cells of 10 m, 3 m deep, between rows of land, each
// with its structure in column 5:
//  - rows 1 and 2: a METH-1 weir in free flow (levels 0.0 and -1.5 m, crest -1.0 m);
//  - rows 4 and 5: a METH-1 weir drowned (levels 0.0 and -0.1 m);
//  - rows 7 and 8: a box culvert of 1 m by 1 m, 10 m long, under a wall, from (4, 7) to (6, 7),
//    flowing full (levels 0.0 and -0.3 m);
//  - rows 10 and 11: an ebb gate between a level held at 0.0 and a tide of 0.3 m every half hour
//    in the east: open while the tide stands lower, shut while it stands higher.
// The tests share the run through the test runner's folder of shared runs.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "support/records.h"
#include "support/shared_runs.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace kav::struct_channels {
namespace {

using testing::read_file;

constexpr int kNx = 9, kNy = 11;
constexpr double kDx = 10.0, kGrav = 9.81;
constexpr double kDt = 5.0, kHours = 0.5;

// The first row of each channel: free weir, drowned weir, culvert, ebb gate.
constexpr int kFree = 1, kDrowned = 4, kCulvert = 7, kGate = 10;

std::string channels_grid() {
  return test::cart_grid(
      kNx, kNy, kDx, kDx, [](int, int) { return 3.0; },
      [](int i, int j) { return j % 3 != 0 && !(i == 5 && (j == kCulvert || j == kCulvert + 1)); });
}

// The id of cell (i, j) of the input grid.
constexpr int id_of(int i, int j) {
  return (j - 1) * kNx + i;
}

// A boundary across the channel of first row j at its column i holding the level `wse` gives.
std::string boundary(const testing::TempDir& t, int i, int j, const std::string& wse) {
  const std::string name = fmt::format("b{}.bid", id_of(i, j));
  t.write(name, fmt::format("1\n2\n{} {}\n", id_of(i, j), id_of(i, j + 1)));
  return "BOUNDARY_BEGIN\n  CELLSTRING " + name + " 1\n  WSE_BEGIN\n" + wse + "BOUNDARY_END\n";
}

std::string held(double level) {
  return fmt::format("    WSE_CONSTANT {}\n  WSE_END\n", level);
}

// The run of the four channels, shared by the tests that read it.
testing::SharedRun channels_run() {
  testing::TempDir t;
  t.write("case.cart", channels_grid());
  std::string cards = fmt::format(
      "KAV_VERSION 4.1\nGRID_FILE case.cart\nHYDRO_TIMESTEP {} sec\nSIMULATION_DURATION {} hrs\n"
      "RAMP_DURATION 0.1 hrs\nVARIABLE_TIMESTEP OFF\nSTARTING_DATE_TIME 2014-11-14 00:00:00\n"
      "NUM_THREADS 1\nMANNINGS_N_CONSTANT 0.02\nTURBULENCE_MODEL CONSTANT\n"
      "EDDY_VISCOSITY_CONSTANT 0.0\nSIMULATION_LABEL case\n"
      "TIME_LIST_1 1 0.0 {} 60 sec\nWSE_OUT_TIMES_LIST 1\n",
      kDt, kHours, kHours * 3600.0);
  // Flow rates at columns 2 and 9 of both rows of the first three channels: the water that
  // comes to the structure and the water that leaves at the east end. The jet past a structure
  // swings to one side of its channel and turns back along the other, so that the cells' currents
  // between say little of what passes.
  cards += "FLOW_OBS_CELLS_BEGIN\n";
  for (int j : {kFree, kDrowned, kCulvert})
    for (int i : {2, kNx}) cards += fmt::format("{}\n{}\n", id_of(i, j), id_of(i, j + 1));
  cards += fmt::format("FLOW_OBS_CELLS_END\nFLOW_RATE_INCREMENT {}\n", kHours * 3600.0);
  // Two METH-1 weirs across their channels, crest -1.0, coefficient 0.544, flowing east
  // (ORIENTATION 2).
  cards += fmt::format(
      "WEIR 2 2 4 {} {} {} {} 1.0 1.0 1.0 1.0 2 1 0.544 0.544 -1.0 1 2 1 0.544 0.544 -1.0 1\n",
      id_of(5, kFree), id_of(5, kFree + 1), id_of(5, kDrowned), id_of(5, kDrowned + 1));
  // A box culvert, bay cell west: width, height, inverts, length, entry and exit losses, Darcy
  // and Manning factors, outflow angles.
  cards +=
      fmt::format("CULVERT 1 {} {} 2 0 1.0 1.0 -2.5 -2.5 10.0 0.5 0.5 0.5 0.5 0.04 0.02 180 0\n",
                  id_of(4, kCulvert), id_of(6, kCulvert));
  // A METH-1 ebb gate: flow coefficients 0.6, open height 0.5, bottom at the bed.
  cards += fmt::format(
      "TIDE_GATE 1 2 {} {} 1.0 1.0 2 0.6 0.6 0.5 -3.0 1\nTIDE_GATE_OPERATION_SCHEDULE 3 0\n",
      id_of(5, kGate), id_of(5, kGate + 1));
  cards += boundary(t, 1, kFree, held(0.0)) + boundary(t, kNx, kFree, held(-1.5)) +
           boundary(t, 1, kDrowned, held(0.0)) + boundary(t, kNx, kDrowned, held(-0.1)) +
           boundary(t, 1, kCulvert, held(0.0)) + boundary(t, kNx, kCulvert, held(-0.3)) +
           boundary(t, 1, kGate, held(0.0)) +
           boundary(t, kNx, kGate,
                    "    WSE_CONSTITUENTS HARMONIC\n  END\n  HARMONIC_BEGIN\n"
                    "    HARMONIC 720.0 0.3 0.0\n  END\n");
  t.write("case.kvcards", cards + "END_PARAMETERS\n");
  return testing::shared_run(t);
}

// The level records of the run, by input id from 1.
struct Levels {
  testing::Stored s;
  double at(size_t record, int i, int j) const {
    return s.rows[record][static_cast<size_t>(id_of(i, j)) - 1];
  }
};

// Each test reads the shared run, finished, and its 31 level records.
class StructChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    r = channels_run();
    ASSERT_EQ(r.status, 0) << r.screen();
    z.s = testing::read_stored(r.file("case_wse.h5"), "case/Water_Elevation");
    ASSERT_TRUE(z.s.found) << r.screen();
    ASSERT_EQ(z.s.rows.size(), 31u);
  }
  testing::SharedRun r;
  Levels z;
};

// The formulas by hand, per metre of crest or opening: a broad-crested weir of coefficient C,
// head H over its crest and drop dz, drowned by the factor 1 - exp(-8.5 dz / H); an orifice of
// height a under a head dz; a barrel of area A and hydraulic radius R flowing full.
double weir_q(double C, double H, double dz) {
  return C * std::sqrt(kGrav) * std::pow(H, 1.5) * (1.0 - std::exp(-8.5 * dz / H));
}
double gate_q(double C, double a, double dz) {
  return C * a * std::sqrt(2.0 * kGrav * dz);
}
double full_barrel_q(double A, double R, double losses, double f, double L, double dz) {
  return A * std::sqrt(2.0 * kGrav * dz / (losses + f * L / (4.0 * R)));
}

// What each of the first three channels carries at its columns 2 and 9 at the end of the run,
// from the observation cells' flow rates.
std::vector<std::array<double, 2>> channel_flows(const testing::SharedRun& r) {
  const auto qx = testing::number_rows(r.file("case_Qx.txt"));
  EXPECT_EQ(qx.size(), 2u);
  if (qx.empty() || qx.back().size() != 13u) return std::vector<std::array<double, 2>>(3);
  std::vector<std::array<double, 2>> q;
  for (size_t c = 0; c < 3; ++c) {
    const std::vector<double>& v = qx.back();
    q.push_back({kDx * (v[1 + 4 * c] + v[2 + 4 * c]), kDx * (v[3 + 4 * c] + v[4 + 4 * c])});
  }
  return q;
}

// Free and drowned flow over a METH-1 weir: the weir log's last line is the formula of the last
// record's levels on either side of its two cells, and the channel carries it upstream and
// downstream.
TEST_F(StructChannels, WeirsInFreeAndDrownedFlowPassTheirFormula) {
  const auto log = testing::number_rows(r.file("fort.108"));
  // One line per weir and step.
  ASSERT_EQ(log.size(), 2u * static_cast<size_t>(kHours * 3600.0 / kDt));
  const auto flows = channel_flows(r);
  for (int w = 0; w < 2; ++w) {
    SCOPED_TRACE(w == 0 ? "free" : "drowned");
    const int row = w == 0 ? kFree : kDrowned;
    double q = 0.0;
    for (int j : {row, row + 1}) {
      const double up = z.at(30, 4, j), down = z.at(30, 6, j);
      SCOPED_TRACE(fmt::format("levels {} and {}", up, down));
      if (w == 0) {
        EXPECT_LT(down, -1.0);  // below the crest
      } else {
        EXPECT_GT(down, -1.0);
        EXPECT_LT(up - down, 0.2);
      }
      q += kDx * weir_q(0.544, up + 1.0, up - down);
    }
    const std::vector<double>& last = log[log.size() - 2 + static_cast<size_t>(w)];
    ASSERT_EQ(last.size(), 2u);
    EXPECT_NEAR(last[0], kHours, 1e-6);
    ASSERT_GT(q, 10.0);
    EXPECT_NEAR(last[1], q, 1e-6 * q);
    // Steady: the channel carries it on either side.
    EXPECT_NEAR(flows[static_cast<size_t>(w)][0], q, 0.01 * q);
    EXPECT_NEAR(flows[static_cast<size_t>(w)][1], q, 0.01 * q);
  }
}

// A box culvert with both ends under water flows full: its report line is the full barrel's
// formula of the levels at its ends, and the channel carries it.
TEST_F(StructChannels, ABoxCulvertFlowingFullPassesItsFormula) {
  const std::string screen = r.screen();
  const std::string title = "Culvert    1 Flow";
  const size_t at = screen.rfind(title);
  ASSERT_NE(at, std::string::npos) << screen;
  const double reported = std::stod(screen.substr(at + title.size()));
  const double bay = z.at(30, 4, kCulvert), sea = z.at(30, 6, kCulvert);
  ASSERT_GT(sea, -2.5 + 1.0);  // the outlet drowned
  // Entry and exit losses 0.5 each; Darcy factor 0.04 over 10 m; R = 1 / 4.
  const double q = full_barrel_q(1.0, 0.25, 1.0, 0.04, 10.0, bay - sea);
  ASSERT_GT(q, 1.0);
  EXPECT_NEAR(reported, q, 1e-5 * q) << "levels " << bay << " " << sea;
  const auto flows = channel_flows(r);
  EXPECT_NEAR(flows[2][0], q, 0.01 * q);
  EXPECT_NEAR(flows[2][1], q, 0.01 * q);
}

// An ebb gate under a tide: at every record with the tide lower its log holds the orifice's
// formula of the levels on either side of its two cells, and it passes nothing while the tide
// stands higher.
TEST_F(StructChannels, AnEbbGateUnderATidePassesItsFormulaAndNothingOnTheFlood) {
  const auto log = testing::number_rows(r.file("fort.107"));
  ASSERT_EQ(log.size(), static_cast<size_t>(kHours * 3600.0 / kDt));
  for (const auto& line : log) {
    ASSERT_EQ(line.size(), 2u);
    EXPECT_GE(line[1], 0.0) << "at " << line[0] << " h";
  }
  int ebb = 0, flood = 0;
  for (size_t n = 1; n < z.s.rows.size(); ++n) {
    const double hrs = z.s.times[n];
    const size_t step = static_cast<size_t>(std::lround(hrs * 3600.0 / kDt));
    ASSERT_LE(step, log.size());
    const std::vector<double>& line = log[step - 1];
    ASSERT_NEAR(line[0], hrs, 1e-6);
    double q = 0.0, least = 1.0, most = -1.0;
    for (int j : {kGate, kGate + 1}) {
      const double dz = z.at(n, 4, j) - z.at(n, 6, j);
      least = std::min(least, dz);
      most = std::max(most, dz);
      q += kDx * gate_q(0.6, 0.5, std::max(dz, 0.0));
    }
    SCOPED_TRACE(fmt::format("record at {} h, heads {} to {}", hrs, least, most));
    if (least > 0.01) {
      ++ebb;
      EXPECT_NEAR(line[1], q, 1e-6 * q);
    } else if (most < -0.01) {
      ++flood;
      EXPECT_EQ(line[1], 0.0);
    }
  }
  EXPECT_GE(ebb, 8);
  EXPECT_GE(flood, 8);
}

}  // namespace
}  // namespace kav::struct_channels
