// Children nested in a tidal channel at both ends, run by the program: the parent, a channel of
// 100 m cells under a tide at its west end and closed at its east end, writes its levels and
// currents; a child over part of its length, open at both ends to the parent's values, carries
// the parent's tidal current through its length. The level difference between the child's two
// ends drives that current, so the child's ends must hold the parent's levels where its
// boundaries hold them: a child that spreads the parent's difference over more cells than the
// parent has it over carries too little current. The children: of the parent's own cells (levels
// only, or levels and currents), of cells half as wide, and of the parent's own cells as a mesh.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "support/grids.h"
#include "support/parent_runs.h"
#include "support/shared_runs.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace kav::nest_channel {
namespace {

constexpr int kNi = 40, kNj = 3;  // parent cells of 100 m: a channel of 4 km
constexpr double kDepth = 4.0;
constexpr double kAmp = 0.3;  // m, of a tide of 3 hours
constexpr int kChildI0 = 15;  // the child starts after this many parent columns
constexpr int kChildNi = 15;  // and covers this many
constexpr int kRecords = 25;  // the child's levels and currents every 10 minutes for 4 hours

// A run of the given number of hours, which writes its levels and currents every `minutes`.
std::string common_cards(int hours, int minutes) {
  return fmt::format(
      "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION {} hrs\nRAMP_DURATION 0 days\n"
      "STARTING_DATE_TIME 2014-03-16 00:00:00\nTURBULENCE_MODEL CONSTANT\n"
      "EDDY_VISCOSITY_CONSTANT 0.0\nTIME_LIST_1 1 0.0 {} {} sec\nWSE_OUT_TIMES_LIST 1\n"
      "VEL_OUT_TIMES_LIST 1\n",
      hours, 3600 * hours, 60 * minutes);
}

std::string string_file(const std::vector<int>& cells) {
  std::string s = fmt::format("1\n{}\n", cells.size());
  for (int c : cells) s += fmt::format(" {}", c);
  return s + "\n";
}

// The parent's folder, shared by every test: its grid in a model data file, a tide rising from
// rest at its west end. The sudden start sets the channel ringing at periods that records ten
// minutes apart would miss; records every two minutes let the child's time interpolation follow
// them, so that what is left is the child's own error. It runs an hour past the child, whose
// interpolation reads ahead.
std::string parent_folder() {
  std::vector<int> west;
  for (int j = 1; j <= kNj; ++j) west.push_back((j - 1) * kNi + 1);
  const std::string cards =
      "KAV_VERSION 4.1\nGRID_FILE parent_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
      "BATHYMETRY_DATASET parent_grid.h5 Grid/Depth\n" +
      common_cards(5, 2) +
      "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n    WSE_CONSTITUENTS HARMONIC\n"
      "  END\n  HARMONIC_CONSTITUENTS_BEGIN\n    HARMONIC 120 " +
      fmt::format("{}", kAmp) + " 90\n  HARMONIC_CONSTITUENTS_END\nBOUNDARY_END\nEND_PARAMETERS\n";
  const auto dir = testing::shared_folder(
      fmt::format("nest channel parent {} {} {}\n", kNi, kNj, kDepth) + cards,
      [&](const std::filesystem::path& d) {
        std::vector<double> ci, cj;
        for (int i = 1; i <= kNi; ++i) ci.push_back(100.0 * i);
        for (int j = 1; j <= kNj; ++j) cj.push_back(100.0 * j);
        test::write_parent_grid((d / "parent_grid.h5").string(), ci, cj, {}, true,
                                std::vector<double>(kNi * kNj, kDepth));
        std::ofstream(d / "west.bid") << string_file(west);
        std::ofstream(d / "case.kvcards") << cards;
        std::ofstream(d / "status.txt") << testing::run_kav2d_in(d);
      });
  EXPECT_EQ(testing::read_file((dir / "status.txt").string()), "0")
      << testing::read_file((dir / "screen.txt").string());
  return dir.string();
}

struct Child {
  const char* name;
  int refine;         // child cells per parent cell along each axis
  bool currents;      // VEL_NEST as well as WSE_NEST
  bool mesh = false;  // the parent's own cells as quadrilaterals of a mesh
};

// The child's cells as a mesh of quadrilaterals in the global coordinates, its nodes numbered
// row by row from the south-west corner, node strings 1 (west) and 2 (east).
std::string child_mesh(int ni, int nj, double dx) {
  testing::MeshBuilder b;
  auto node = [&](int i, int j) { return b.node(100.0 * kChildI0 + dx * i, dx * j, kDepth); };
  for (int j = 0; j <= nj; ++j)
    for (int i = 0; i <= ni; ++i) node(i, j);
  for (int j = 0; j < nj; ++j)
    for (int i = 0; i < ni; ++i)
      b.element({node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)});
  std::vector<int> west, east;
  for (int j = 0; j <= nj; ++j) {
    west.push_back(node(0, j));
    east.push_back(node(ni, j));
  }
  b.string(west);
  b.string(east);
  return b.text();
}

// A nested boundary block on the string of the given file.
std::string nested_block(const std::string& string, const std::string& parent, bool currents) {
  return "BOUNDARY_BEGIN\n  " + string + "\n  WSE_BEGIN\n    WSE_NEST\n  END\n" +
         (currents ? "  VEL_BEGIN\n    VEL_NEST\n  END\n" : "") +
         "  PARENT_BEGIN\n    CONTROL_FILE " + parent + "/case.kvcards\n    GRID_FILE " + parent +
         "/parent_grid.h5\n  PARENT_END\nBOUNDARY_END\n";
}

// The parent's stored value of record k at x (m along the channel) in row j, linear between the
// centres of its columns.
double parent_at(const testing::Stored& s, int k, int stride, int comp, double x, int j) {
  const double f = std::clamp(x / 100.0 - 0.5, 0.0, kNi - 1.0);
  const int a = std::min(static_cast<int>(f), kNi - 2);
  const double w = f - a;
  auto at = [&](int i) {
    return s.rows[static_cast<size_t>(k)][static_cast<size_t>(stride * ((j - 1) * kNi + i) + comp)];
  };
  return (1.0 - w) * at(a) + w * at(a + 1);
}

class NestChannel : public ::testing::TestWithParam<Child> {};

// The child's currents follow the parent's within 1 % of the largest current (rms over every
// cell and record), and its levels within 0.5 % of the tide's amplitude.
TEST_P(NestChannel, ChildCarriesTheParentsCurrent) {
  const Child& c = GetParam();
  const std::string parent = parent_folder();
  const int r = c.refine;
  const int ni = kChildNi * r, nj = kNj * r;
  const double dx = 100.0 / r;
  testing::TempDir t;
  std::string grid, west_string = "CELLSTRING west.bid 1", east_string = "CELLSTRING east.bid 1";
  if (c.mesh) {
    t.write("child.2dm", child_mesh(ni, nj, dx));
    grid = "GRID_TYPE UNSTRUCTURED\nGRID_FILE child.2dm\n";
    west_string = "NODESTRING child.2dm 1";
    east_string = "NODESTRING child.2dm 2";
  } else {
    t.write("child.cart", test::cart_grid(ni, nj, dx, dx, [](int, int) { return kDepth; }));
    grid = fmt::format("GRID_FILE child.cart\nGRID_ORIGIN_X {}\n", 100.0 * kChildI0);
    std::vector<int> west, east;
    for (int j = 1; j <= nj; ++j) {
      west.push_back((j - 1) * ni + 1);
      east.push_back(j * ni);
    }
    t.write("west.bid", string_file(west));
    t.write("east.bid", string_file(east));
  }
  t.write("case.kvcards", "KAV_VERSION 4.1\n" + grid + common_cards(4, 10) +
                              nested_block(west_string, parent, c.currents) +
                              nested_block(east_string, parent, c.currents) + "END_PARAMETERS\n");
  ASSERT_EQ(testing::run_kav2d_in(t.path()), 0) << testing::read_file(t.file("screen.txt"));

  const auto pe = testing::read_stored(parent + "/case_wse.h5", "Simulation/Water_Elevation");
  const auto pv =
      testing::read_stored(parent + "/case_vel.h5", "Simulation/Current_Velocity", true);
  const auto ce = testing::read_stored(t.file("case_wse.h5"), "Simulation/Water_Elevation");
  const auto cv = testing::read_stored(t.file("case_vel.h5"), "Simulation/Current_Velocity", true);
  ASSERT_TRUE(pe.found && pv.found && ce.found && cv.found);
  ASSERT_EQ(ce.times.size(), static_cast<size_t>(kRecords));
  ASSERT_EQ(cv.times.size(), static_cast<size_t>(kRecords));
  const int every = (static_cast<int>(pe.times.size()) - 1) / 30;  // parent records per child's
  ASSERT_EQ(pe.times.size(), static_cast<size_t>(30 * every + 1));
  for (int k = 0; k < kRecords; ++k) {
    ASSERT_NEAR(ce.times[static_cast<size_t>(k)], pe.times[static_cast<size_t>(every * k)], 1e-9);
    ASSERT_NEAR(cv.times[static_cast<size_t>(k)], pv.times[static_cast<size_t>(every * k)], 1e-9);
  }

  // The child's points: its cells' centres, or a mesh's nodes (those inside it: a node on its
  // rim averages its cells with the dummy cells beyond), row by row.
  struct Point {
    size_t value;  // index in the stored row
    double x;
    int row;  // the parent's row beside it
  };
  std::vector<Point> points;
  const int pi = c.mesh ? ni + 1 : ni, pj = c.mesh ? nj + 1 : nj;
  for (int j = 1; j <= pj; ++j) {
    for (int i = 1; i <= pi; ++i) {
      const bool rim = c.mesh && (i == 1 || i == pi || j == 1 || j == pj);
      if (!rim)
        points.push_back({static_cast<size_t>((j - 1) * pi + i - 1),
                          100.0 * kChildI0 + dx * (c.mesh ? i - 1 : i - 0.5),
                          std::clamp((j - 1) / r + 1, 1, kNj)});
    }
  }
  ASSERT_EQ(ce.rows[0].size(), static_cast<size_t>(pi * pj));
  double umax = 0.0, sum2 = 0.0, worst_eta = 0.0;
  for (int k = 1; k < kRecords; ++k) {
    for (const auto& [p, x, row] : points) {
      const double u = parent_at(pv, every * k, 2, 0, x, row);
      umax = std::max(umax, std::abs(u));
      sum2 += std::pow(cv.rows[static_cast<size_t>(k)][2 * p] - u, 2);
      worst_eta = std::max(worst_eta, std::abs(ce.rows[static_cast<size_t>(k)][p] -
                                               parent_at(pe, every * k, 1, 0, x, row)));
    }
  }
  const int n = static_cast<int>(points.size()) * (kRecords - 1);
  ASSERT_GT(umax, 0.05);
  const double rms = std::sqrt(sum2 / n) / umax;
  EXPECT_LT(rms, 0.01) << "rms current difference over the largest current " << umax;
  EXPECT_LT(worst_eta, 0.005 * kAmp);
}

INSTANTIATE_TEST_SUITE_P(Children, NestChannel,
                         ::testing::Values(Child{"SameCellsLevels", 1, false},
                                           Child{"SameCellsLevelsAndCurrents", 1, true},
                                           Child{"FinerCellsLevelsAndCurrents", 2, true},
                                           Child{"MeshOfTheSameCells", 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kav::nest_channel
