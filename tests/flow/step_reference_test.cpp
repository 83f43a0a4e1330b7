// Fifty flow steps on a Cartesian, a telescoping and a mesh grid, each with an open boundary,
// give exactly the water levels and velocities stored in data/step_reference.txt. The file was
// written by the program before the linear solvers were made faster: a change of speed that
// alters the result in its last bit shows here. The runs use one thread, since the order in
// which the threads' partial sums are added may change the last bits.
//
// To write the file anew (only after a change that is meant to alter the results), run the
// test with KAV_WRITE_STEP_REFERENCE=1 in the environment.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "flow_case.h"
#include "support/grids.h"
#include "support/reference_fields.h"

namespace kav::test {
namespace {

const std::string reference_file =
    std::string(KAV_SOURCE_DIR) + "/tests/flow/data/step_reference.txt";

// A water level of 5 cm held on the west side.
std::string west_level(const std::string& string_card) {
  return "BOUNDARY_BEGIN\n" + string_card +
         "  WSE_BEGIN\n    WSE_CONSTANT 0.05\n  WSE_END\nBOUNDARY_END\n";
}

// The mesh's west edge (x = 0) as a node string, south to north.
std::string with_west_string(const std::string& mesh) {
  std::map<double, int> west;
  std::istringstream in(mesh);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string tag;
    int id = 0;
    double x = 0.0, y = 0.0;
    if (ls >> tag >> id >> x >> y && tag == "ND" && x == 0.0) west[y] = id;
  }
  std::string ns = "NS";
  for (auto it = west.begin(); it != west.end(); ++it)
    ns += " " + std::to_string(std::next(it) == west.end() ? -it->second : it->second);
  return mesh + ns + "\n";
}

// Runs 50 steps of the case and returns level, u and v of every active cell, cell by cell.
std::vector<double> run(const std::string& name) {
  FlowCase c;
  std::string cards;
  if (name == "cartesian") {
    // 24 by 16 cells of 100 m over a bed that varies both ways.
    c.write("case.cart", cart_grid(24, 16, 100.0, 100.0, [](int i, int j) {
              return 3.0 + 0.2 * i + 1.5 * std::sin(0.7 * j) * std::cos(0.4 * i);
            }));
    std::string west = "1\n16\n";
    for (int j = 1; j <= 16; ++j) west += std::to_string((j - 1) * 24 + 1) + " ";
    c.write("west.bid", west + "\n");
    cards = "GRID_FILE case.cart\n" + west_level("  CELLSTRING west.bid 1\n");
  } else if (name == "telescoping") {
    // The example grid: 100 m cells around a patch of 50 m cells.
    c.write("case.tel",
            testing::read_file(std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel"));
    c.write("west.bid", "1\n3\n1 9 17\n");
    cards = "GRID_FILE case.cart\n" + west_level("  CELLSTRING west.bid 1\n");
  } else {
    // A jittered lattice of 14 by 8 cells of 100 m, every third square cut in two.
    c.write("case.2dm", with_west_string(testing::jittered_mesh(14, 8, false, 0.0, 0.0, 100.0)));
    cards =
        "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n" + west_level("  NODESTRING case.2dm 1\n");
  }
  c.setup(cards + basic_cards(60.0, "MANNINGS_N_CONSTANT 0.025\n"));
  c.set_level([](double x, double y) { return 0.1 - 5e-5 * x + 2e-5 * y; });
  for (int n = 0; n < 50; ++n) c.step();
  const FlowState& f = c.m.flow;
  std::vector<double> v;
  for (int i = 1; i <= c.m.grid.ncells; ++i) {
    v.push_back(f.eta(i));
    v.push_back(f.u(i));
    v.push_back(f.v(i));
  }
  return v;
}

const char* const cases[] = {"cartesian", "telescoping", "mesh"};


TEST(StepReference, FiftyStepsGiveTheStoredFieldsToTheBit) {
  omp_set_num_threads(1);
  if (std::getenv("KAV_WRITE_STEP_REFERENCE")) {
    std::ofstream out(reference_file);
    for (const char* name : cases) {
      const std::vector<double> v = run(name);
      testing::write_reference_case(out, name, v);
    }
    GTEST_SKIP() << "wrote " << reference_file;
  }
  const auto ref = testing::read_reference(reference_file);
  for (const char* name : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ref.count(name), 1u) << reference_file;
    const std::vector<double>& want = ref.at(name);
    const std::vector<double> got = run(name);
    ASSERT_EQ(got.size(), want.size());
    // The run must move the water, or the comparison shows little.
    double speed = 0.0;
    for (size_t k = 0; k < got.size(); k += 3)
      speed = std::max({speed, std::fabs(got[k + 1]), std::fabs(got[k + 2])});
    EXPECT_GT(speed, 1e-3);
    int differ = 0;
    for (size_t k = 0; k < got.size(); ++k) {
      if (got[k] == want[k]) continue;
      static const char* const field[] = {"level", "u", "v"};
      if (++differ <= 5)
        ADD_FAILURE() << "cell " << k / 3 + 1 << ", " << field[k % 3] << ": "
                      << fmt::format("{:.17g} against {:.17g}", got[k], want[k]);
    }
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace
}  // namespace kav::test
