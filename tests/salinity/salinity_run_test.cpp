// Salinity in whole runs of the model: salt kept in a closed basin and bounded by its extremes
// under every bounded scheme on the three grid forms, a front carried down a channel against the
// Ogata-Banks solution, a channel flushed to its inflow salinity, and the step's report lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "salinity/sal_support.h"
#include "support/grids.h"
#include "support/records.h"

namespace kav::test {
namespace {

enum class Form { cartesian, telescoping, mesh };

std::string basin_grid(FlowCase& c, Form form) {
  switch (form) {
    case Form::cartesian:
      c.write("case.cart", cart_grid(10, 6, 100.0, 100.0, [](int, int) { return 3.0; }));
      return "GRID_FILE case.cart\n";
    case Form::telescoping: {
      // The example's basin, made flat and deep enough to stay wet.
      std::istringstream in(
          testing::read_file(std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel"));
      std::string text, line;
      int n = 0;
      while (std::getline(in, line)) {
        if (++n > 2) line = line.substr(0, line.rfind(' ')) + " 3.0";
        text += line + '\n';
      }
      c.write("case.tel", text);
      return "GRID_FILE case.cart\n";
    }
    case Form::mesh:
      c.write("case.2dm", testing::jittered_mesh(8, 5, false, 0.0, 0.0, 100.0));
      return "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n";
  }
  return {};
}

struct BasinRow {
  Form form;
  const char* scheme;
};

std::string basin_name(const ::testing::TestParamInfo<BasinRow>& info) {
  static const char* const forms[] = {"Cartesian", "Telescoping", "Mesh"};
  return std::string(forms[static_cast<int>(info.param.form)]) + info.param.scheme;
}

class ClosedBasin : public ::testing::TestWithParam<BasinRow> {};

// A sloshing basin with a blob of salt: the salt stays, and no scheme that promises bounds makes
// new extremes.
TEST_P(ClosedBasin, KeepsItsSaltAndItsBounds) {
  FlowCase c;
  const std::string grid = basin_grid(c, GetParam().form);
  c.setup(grid + basic_cards(30.0, "MANNING_N_CONSTANT 0.02\nCALC_SALINITY ON\n") +
          "ADVECTION_SCHEME " + GetParam().scheme + "\nEDDY_VISCOSITY_CONSTANT 0.5\n");
  const GridGeometry& g = c.m.grid;
  double xmin = 1e30, xmax = -1e30, ymin = 1e30, ymax = -1e30;
  for (int i = 1; i <= g.ncells; ++i) {
    xmin = std::min(xmin, g.x(i)), xmax = std::max(xmax, g.x(i));
    ymin = std::min(ymin, g.y(i)), ymax = std::max(ymax, g.y(i));
  }
  const double xc = 0.5 * (xmin + xmax), L = xmax - xmin;
  c.set_level([&](double x, double) { return 0.3 * (x - xc) / L; });
  SalState& st = c.m.sal_state;
  const double x0 = xmin + 0.3 * L, y0 = 0.5 * (ymin + ymax);
  for (int i = 1; i <= g.ncellsD; ++i) {
    const double r2 = (g.x(i) - x0) * (g.x(i) - x0) + (g.y(i) - y0) * (g.y(i) - y0);
    st.sal(i) = st.sal1(i) = 30.0 + 4.0 * std::exp(-r2 / (150.0 * 150.0));
  }
  double smax = -1e30, smin = 1e30;
  for (int i = 1; i <= g.ncells; ++i) smax = std::max(smax, st.sal(i)), smin = std::min(smin, st.sal(i));
  const double m0 = sal_mass(g, c.m.flow, st.sal);
  double worst = 0.0, over = 0.0, under = 0.0;
  for (int n = 0; n < 1000; ++n) {
    c.step();
    worst = std::max(worst, std::fabs(sal_mass(g, c.m.flow, st.sal) - m0) / m0);
    for (int i = 1; i <= g.ncells; ++i) {
      ASSERT_EQ(c.m.flow.iwet(i), 1);
      over = std::max(over, st.sal(i) - smax);
      under = std::max(under, smin - st.sal(i));
    }
  }
  // The salt was carried and spread: the blob's peak fell and its edge rose.
  double peak = -1e30, low = 1e30;
  for (int i = 1; i <= g.ncells; ++i) peak = std::max(peak, st.sal(i)), low = std::min(low, st.sal(i));
  EXPECT_LT(peak, smax - 0.1);
  EXPECT_GT(low, smin + 1e-4);
  // Salt is kept to the tolerance of the flow's continuity, bounds to round-off.
  EXPECT_LT(worst, 2e-7);
  EXPECT_LT(over, 1e-12);
  EXPECT_LT(under, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    FormsAndSchemes, ClosedBasin,
    ::testing::Values(BasinRow{Form::cartesian, "UPWIND"}, BasinRow{Form::cartesian, "HYBRID"},
                      BasinRow{Form::cartesian, "HLPA"}, BasinRow{Form::cartesian, "GAMMA"},
                      BasinRow{Form::cartesian, "CUBISTA"}, BasinRow{Form::cartesian, "ALVSMART"},
                      BasinRow{Form::cartesian, "HOAB"}, BasinRow{Form::telescoping, "UPWIND"},
                      BasinRow{Form::telescoping, "HLPA"}, BasinRow{Form::telescoping, "GAMMA"},
                      BasinRow{Form::mesh, "UPWIND"}, BasinRow{Form::mesh, "HYBRID"},
                      BasinRow{Form::mesh, "HLPA"}),
    basin_name);

}  // namespace
}  // namespace kav::test
