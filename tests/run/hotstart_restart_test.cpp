// A run continued from its hot-start file gives the fields of the run that never stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "flow/flow_case.h"
#include "run/flow_driver.h"
#include "support/grids.h"

namespace kav {
namespace {

using test::basic_cards;
using test::cart_grid;
using test::FlowCase;

enum class Form { cartesian, telescoping, mesh };

// A closed basin: a deep middle, an island that stands above the water, and a beach in the east
// where cells wet and dry as the mound of water in the west arrives.
double basin_depth(int i, int j) {
  if (i >= 10 && i <= 12 && j >= 5 && j <= 7) return -1.0;                  // the island
  if (i >= 19) return std::array{1.0, 0.5, 0.1, 0.0, -0.05, -0.3}[i - 19];  // the beach
  return 2.0 + 0.05 * ((i * 7 + j * 3) % 5);                                // an uneven bed
}

// The grid of each form and its grid cards.
std::string write_grid(FlowCase& c, Form form) {
  switch (form) {
    case Form::cartesian:
      c.write("case.cart", cart_grid(24, 12, 50.0, 50.0, basin_depth));
      return "GRID_FILE case.cart\n";
    case Form::telescoping: {
      // The example grid with one cell of each size raised above the water and a beach along
      // its eastern edge, 0.01 m deep, whose corner cells dry and wet again after the restart
      // time.
      std::istringstream in(
          testing::read_file(std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel"));
      std::string text, line;
      while (std::getline(in, line)) {
        std::istringstream ls(line);
        int id = 0;
        double x = 0.0;
        const bool cell = static_cast<bool>(ls >> id >> x);
        const std::string head = line.substr(0, line.rfind(' '));
        if (cell && (id == 28 || id == 50)) line = head + " -1.0";
        if (cell && x > 700.0) line = head + " 0.01";
        text += line + '\n';
      }
      c.write("case.tel", text);
      return "GRID_FILE case.cart\n";
    }
    case Form::mesh: {
      testing::MeshBuilder b;
      auto id = [&](int i, int j) {
        const int ci = std::clamp(i, 1, 24), cj = std::clamp(j, 1, 12);
        return b.node(50.0 * i, 50.0 * j, basin_depth(ci, cj));
      };
      for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 24; ++i) {
          if ((i + j) % 3 == 0) {
            b.element({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            b.element({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
          } else {
            b.element({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
          }
        }
      c.write("case.2dm", b.text());
      return "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n";
    }
  }
  return {};
}

double mound(double x, double y) {
  const double r2 = (x - 200.0) * (x - 200.0) + (y - 300.0) * (y - 300.0);
  return 1.0 * std::exp(-r2 / (2.0 * 80.0 * 80.0));
}

const std::string kCards = basic_cards(6.0, "VARIABLE_TIMESTEP OFF\n");

void run_cold(FlowCase& c, Form form, const std::string& cards) {
  c.setup(write_grid(c, form) + kCards + cards);
  c.set_level(mound);
  flow_time_loop(c.sim);
}

// Bitwise equality of a field on the active cells; returns the number of differing cells.
int differing(const Array1<double>& a, const Array1<double>& b, int n) {
  int k = 0;
  for (int i = 1; i <= n; ++i) k += std::memcmp(&a(i), &b(i), sizeof(double)) != 0;
  return k;
}

class HotstartRestart : public ::testing::TestWithParam<Form> {};

TEST_P(HotstartRestart, TwoHalvesGiveTheFieldsOfTheWholeRun) {
  FlowCase whole;
  run_cold(whole, GetParam(), "SIMULATION_DURATION 0.2 hrs\n");
  FlowCase first;
  run_cold(first, GetParam(), "SIMULATION_DURATION 0.1 hrs\nHOT_START_TIME 0.1 hrs\n");
  ASSERT_TRUE(std::filesystem::exists(first.file("Hot_Start.h5"))) << first.screen();
  // What the file holds besides the flow fields, as h5dump lists it: the gradients and the eddy
  // viscosity the step left, the face beds on a mesh, the step control always.
  {
    const std::string dump = first.file("names.txt");
    ASSERT_EQ(
        std::system(("h5dump -n '" + first.file("Hot_Start.h5") + "' > '" + dump + "'").c_str()),
        0);
    const std::string n = testing::read_file(dump);
    const std::string cells = GetParam() == Form::mesh ? "Cells/" : "";
    EXPECT_NE(n.find(" group      /Datasets/" + cells + "Gradient_U\n"), std::string::npos) << n;
    EXPECT_NE(n.find(" group      /Datasets/" + cells + "Gradient_Pressure_Correction\n"),
              std::string::npos);
    EXPECT_NE(n.find(" group      /Datasets/" + cells + "Eddy_Viscosity_Face1\n"),
              std::string::npos);
    EXPECT_EQ(n.find(" group      /Datasets/Cells/Face_Bed1\n") != std::string::npos,
              GetParam() == Form::mesh);
    EXPECT_NE(n.find(" dataset    /Run_Clock/PROPERTIES/Step\n"), std::string::npos) << n;
  }
  FlowCase second;
  second.setup(write_grid(second, GetParam()) + kCards +
               "SIMULATION_DURATION 0.2 hrs\nINITIAL_CONDITION_FILE " + first.file("Hot_Start.h5") +
               "\n");
  EXPECT_DOUBLE_EQ(second.m.clock.timehrs, 0.1);
  // The state read back equals the state written, bitwise, on every active cell.
  {
    const FlowState& x = first.m.flow;
    const FlowState& y = second.m.flow;
    const int n = first.m.grid.ncells;
    for (const auto& [name, fx, fy] : {std::tuple{"p", &x.p, &y.p},
                                       {"u", &x.u, &y.u},
                                       {"v", &x.v, &y.v},
                                       {"h", &x.h, &y.h},
                                       {"hdry", &x.hdry, &y.hdry},
                                       {"p1", &x.p1, &y.p1}})
      EXPECT_EQ(differing(*fx, *fy, n), 0) << name;
    int flags = 0, fluxes = 0;
    for (int i = 1; i <= n; ++i) {
      flags += x.iwet(i) != y.iwet(i);
      for (int k = 1; k <= first.m.grid.nmaxfaces; ++k)
        fluxes += std::memcmp(&x.flux(k, i), &y.flux(k, i), sizeof(double)) != 0;
    }
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(fluxes, 0);
  }
  flow_time_loop(second.sim);

  const GridGeometry& g = whole.m.grid;
  const FlowState& a = whole.m.flow;
  const FlowState& b = second.m.flow;
  // The continuation counts its steps on from the first run's.
  ASSERT_GT(first.m.clock.nstep, 0);
  ASSERT_EQ(whole.m.clock.nstep, second.m.clock.nstep);
  int wet_changes = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_EQ(a.iwet(i), b.iwet(i)) << "cell " << i;
    wet_changes += a.iwet(i) != first.m.flow.iwet(i);
  }
  EXPECT_GT(wet_changes, 0) << "no cell wets or dries after the restart time";
  if (GetParam() == Form::telescoping) {
    EXPECT_GT(g.ncells_joint, 0);
  }
  if (GetParam() == Form::mesh) {
    EXPECT_GT(g.nfaces, 0);
  }
  EXPECT_EQ(differing(a.p, b.p, g.ncells), 0);
  EXPECT_EQ(differing(a.u, b.u, g.ncells), 0);
  EXPECT_EQ(differing(a.v, b.v, g.ncells), 0);
  EXPECT_EQ(differing(a.hdry, b.hdry, g.ncells), 0);
  int flux_diff = 0;
  for (int k = 1; k <= g.nmaxfaces; ++k)
    for (int i = 1; i <= g.ncells; ++i)
      flux_diff += std::memcmp(&a.flux(k, i), &b.flux(k, i), sizeof(double)) != 0;
  EXPECT_EQ(flux_diff, 0);
  EXPECT_EQ(flow_volume(whole.m), flow_volume(second.m));
}

// With three time levels the file holds the old level as the next step's trend counts it: a
// cell dry then holds the water it keeps, at rest, not the level it followed. Read back as that
// level, the older level of a cell that wet since held it, and its trend took the rise from it
// (here 45 cells on the Cartesian grid, up to 1.1 m, and a cell running dry handed that on: the
// continued run ended with 0.2 % less water than the whole run).
TEST_P(HotstartRestart, AThreeLevelRunContinuesWithTheOlderLevelOfTheWholeRun) {
  const std::string three = "TEMPORAL_SCHEME THREE-LEVEL\nHYDRO_MAX_ITER 100\n";
  FlowCase whole;
  run_cold(whole, GetParam(), three + "SIMULATION_DURATION 0.2 hrs\n");
  FlowCase first;
  run_cold(first, GetParam(), three + "SIMULATION_DURATION 0.1 hrs\nHOT_START_TIME 0.1 hrs\n");
  FlowCase second;
  second.setup(write_grid(second, GetParam()) + kCards + three +
               "SIMULATION_DURATION 0.2 hrs\nINITIAL_CONDITION_FILE " + first.file("Hot_Start.h5") +
               "\n");
  const int n = first.m.grid.ncells;
  int dry_before = 0;
  for (int i = 1; i <= n; ++i) dry_before += first.m.flow.iwet1(i) == 0 ? 1 : 0;
  EXPECT_GT(dry_before, 0);
  for (const auto& [name, fx, fy] : {std::tuple{"p2", &first.m.flow.p2, &second.m.flow.p2},
                                     {"u2", &first.m.flow.u2, &second.m.flow.u2},
                                     {"v2", &first.m.flow.v2, &second.m.flow.v2}})
    EXPECT_EQ(differing(*fx, *fy, n), 0) << name;
  flow_time_loop(second.sim);
  const FlowState& a = whole.m.flow;
  const FlowState& b = second.m.flow;
  EXPECT_EQ(differing(a.p, b.p, n), 0);
  EXPECT_EQ(differing(a.hdry, b.hdry, n), 0);
  EXPECT_EQ(flow_volume(whole.m), flow_volume(second.m));
}

INSTANTIATE_TEST_SUITE_P(GridForms, HotstartRestart,
                         ::testing::Values(Form::cartesian, Form::telescoping, Form::mesh),
                         [](const auto& info) {
                           switch (info.param) {
                             case Form::cartesian:
                               return std::string("Cartesian");
                             case Form::telescoping:
                               return std::string("Telescoping");
                             default:
                               return std::string("Mesh");
                           }
                         });

}  // namespace
}  // namespace kav

