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
  c.setup(grid + basic_cards(30.0, "MANNINGS_N_CONSTANT 0.02\nCALC_SALINITY ON\n") +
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
  for (int i = 1; i <= g.ncells; ++i)
    smax = std::max(smax, st.sal(i)), smin = std::min(smin, st.sal(i));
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
  for (int i = 1; i <= g.ncells; ++i)
    peak = std::max(peak, st.sal(i)), low = std::min(low, st.sal(i));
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

// The three-level time scheme keeps a uniform field uniform while the water sloshes.
TEST(SalinityThreeLevels, AUniformFieldStaysUniform) {
  FlowCase c;
  c.setup(basin_grid(c, Form::cartesian) +
          basic_cards(30.0, "CALC_SALINITY ON\nSALINITY_IC 33 ppt\nTEMPORAL_SCHEME THREE-LEVEL\n"));
  c.set_level([](double x, double) { return 0.3 * (x - 500.0) / 1000.0; });
  double worst = 0.0, moved = 0.0;
  for (int n = 0; n < 200; ++n) {
    c.step();
    for (int i = 1; i <= c.m.grid.ncells; ++i) {
      worst = std::max(worst, std::fabs(c.m.sal_state.sal(i) - 33.0));
      moved = std::max(moved, std::fabs(c.m.flow.u(i)));
    }
  }
  EXPECT_EQ(c.m.clock.time_levels, 2);
  EXPECT_GT(moved, 1e-3);
  EXPECT_LT(worst, 1e-9);
}

// ---- Channels ----

// Salt that entered through the west faces and left through the east faces of a channel in one
// step, from the step's face fluxes and salinities.
double boundary_salt(const FlowModel& m, double dt) {
  double in = 0.0;
  const SalState& st = m.sal_state;
  for (const SalBoundRec& r : st.sal_str) {
    for (int j = 1; j <= r.ncell; ++j) {
      const double q = m.flow.flux(r.faces(j), r.cells(j));
      in += q < 0.0 ? -q * r.salbc : -q * st.sal(r.cells(j));
    }
  }
  return in * dt;
}

// Uniform flow at U = 0.5 m/s; after the flow has settled the inflow salinity steps from 30 to
// 34 ppt. The front follows the Ogata-Banks solution with the implicit upwind scheme's
// diffusivity U dx / 2 + U^2 dt / 2, and the salt in the channel changes by what the boundaries
// pass.
TEST(SalinityChannel, FrontFollowsTheAdvectionDiffusionSolution) {
  const double dt = 30.0, U = 0.5, H = 5.0, dx = 100.0, t0 = 2.0;
  SalChannel ch(60, 2, dx, H, U * H * 2 * dx, dt, {0.0, t0, t0 + 1e-6, 100.0},
                {30.0, 30.0, 34.0, 34.0},
                "ADVECTION_SCHEME UPWIND\nSALINITY_IC 30 ppt\nMANNINGS_N_CONSTANT 0.01\n");
  FlowModel& m = ch.c.m;
  while (m.clock.timehrs < t0 - 1e-9) ch.c.step();
  // A uniform field stays uniform while the inflow carries the same salinity.
  for (int i = 1; i <= m.grid.ncells; ++i) ASSERT_NEAR(m.sal_state.sal(i), 30.0, 1e-9);
  const double m0 = sal_mass(m.grid, m.flow, m.sal_state.sal);
  double passed = 0.0;
  const int steps = 180;  // 1.5 h
  for (int n = 0; n < steps; ++n) {
    ch.c.step();
    passed += boundary_salt(m, dt);
  }
  const double mass1 = sal_mass(m.grid, m.flow, m.sal_state.sal);
  EXPECT_GT(passed, 0.0);
  EXPECT_NEAR(mass1 - m0, passed, 1e-3 * passed);
  // The front (where the salinity crosses 32 ppt) travels at U; about it the profile has the
  // width of the solution with the scheme's diffusivity.
  double x32 = -1.0;
  for (int i = 2; i <= ch.nx && x32 < 0.0; ++i) {
    const double s = ch.column(i), sp = ch.column(i - 1);
    if (s < 32.0) x32 = (i - 1.5) * dx + dx * (sp - 32.0) / (sp - s);
  }
  const double t = steps * dt, K = U * dx / 2.0 + U * U * dt / 2.0;
  EXPECT_NEAR(x32, U * t, 0.02 * U * t);
  const double a = 2.0 * std::sqrt(K * t);
  double worst = 0.0;
  for (int i = 1; i <= ch.nx; ++i) {
    const double x = (i - 0.5) * dx;
    const double exact =
        30.0 + 2.0 * (std::erfc((x - x32) / a) + std::exp(U * x / K) * std::erfc((x + U * t) / a));
    worst = std::max(worst, std::fabs(ch.column(i) - exact));
  }
  EXPECT_LT(worst, 0.05 * 4.0);
}

// The ghost cells of every boundary, the flux string's and the water level's alike, continue
// their cells' initial salinity, here a field that is not uniform.
TEST(SalinityChannel, GhostCellsContinueTheirCellsInitialSalinity) {
  testing::TempDir pts;
  pts.write("pts.xys", "x y s\n50 50 30\n950 50 34\n");
  SalChannel ch(10, 2, 100.0, 5.0, 100.0, 60.0, {0.0}, {30.0},
                "SALINITY_IC_ASCII " + pts.file("pts.xys") + "\n");
  const FlowModel& m = ch.c.m;
  const Array1<double>& sal = m.sal_state.sal;
  ASSERT_EQ(m.bound.bnd_str.size(), 2u);
  for (const BndStr& b : m.bound.bnd_str) {
    for (int j = 1; j <= b.ncells; ++j) {
      const int i = b.cells(j);
      EXPECT_EQ(sal(m.grid.cell2cell(b.faces(j), i)), sal(i)) << j;
    }
  }
  EXPECT_NE(ch.column(1), ch.column(10));  // not a uniform field
}

// A channel fed at 30 ppt flushes water of 35 ppt out: the inflow is the series value itself.
TEST(SalinityChannel, FedAtThirtyConvergesToThirty) {
  SalChannel ch(20, 2, 100.0, 5.0, 500.0, 60.0, {0.0}, {30.0});
  for (int n = 0; n < 600; ++n) ch.c.step();
  for (int i = 1; i <= ch.c.m.grid.ncells; ++i) EXPECT_NEAR(ch.c.m.sal_state.sal(i), 30.0, 1e-3);
  EXPECT_NEAR(ch.c.m.sal_state.sal_str[0].salcell(1), 35.0, 1e-12);  // kept, not added
}

// A step recalculated with a shorter time step starts again from the old salinity, as it starts
// again from the old flow; with sediment off nothing else is restored.
TEST(SalinityRecalculation, StartsAgainFromTheOldSalinity) {
  FlowCase c;
  c.write("case.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 3.0; }));
  c.setup("GRID_FILE case.cart\n" + basic_cards(60.0) + "CALC_SALINITY ON\nSALINITY_IC 31 ppt\n");
  c.set_level([](double x, double) { return 0.001 * x; });
  c.step();
  SalState& st = c.m.sal_state;
  const int n = c.m.grid.ncellsD;
  for (int i = 1; i <= n; ++i) {
    st.sal1(i) = 30.0 + 0.01 * i;
    st.sal(i) = -5.0;  // a step that went astray
  }
  flow_recalculate(c.m, c.d);
  EXPECT_NE(c.screen().find("Time Step Reduced. Recalculating"), std::string::npos);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(st.sal(i), 30.0 + 0.01 * i) << i;
  EXPECT_TRUE(c.m.sed_state.Ctk.empty());
}

// ---- Report lines ----

TEST(SalinityLines, IterationLinesFollowTheLimitAndTheTolerance) {
  struct Row {
    int maxit;
    std::vector<int> screen;  // iterations shown on the screen
  };
  for (const Row& r : {Row{30, {1, 10, 20, 30}}, Row{25, {1, 10, 20, 25}}}) {
    FlowCase c;
    c.write("case.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 3.0; }));
    c.setup("GRID_FILE case.cart\n" + basic_cards(60.0) + "CALC_SALINITY ON\n" +
            "SALINITY_MAX_ITERATIONS " + std::to_string(r.maxit) + "\n");
    c.set_level([](double x, double) { return 0.001 * x; });
    c.m.sal.sal_tol = -1.0;  // never met
    const size_t before = c.screen().size();
    c.step();
    std::vector<int> shown;
    for (const std::string& l : testing::records_of(c.screen().substr(before)))
      if (l.size() == 29 && l.starts_with("    ") && l.ends_with(" "))
        shown.push_back(std::stoi(l));
    EXPECT_EQ(shown, r.screen) << c.screen().substr(before);
    // The diagnostic file has the header, the last iteration and the statistics line.
    const std::string file = c.diag_file();
    EXPECT_NE(file.find(" Salinity: iter     Sal_res\n" +
                        sal_iter_line(r.maxit, c.m.sal_state.sal_residual) +
                        "\n   salavg=35.000, salmax("),
              std::string::npos)
        << file;
  }
  // A residual met at once still takes six iterations.
  FlowCase c;
  c.write("case.cart", cart_grid(4, 3, 100.0, 100.0, [](int, int) { return 3.0; }));
  c.setup("GRID_FILE case.cart\n" + basic_cards(60.0) + "CALC_SALINITY ON\n");
  c.set_level([](double, double) { return 0.0; });
  c.step();
  EXPECT_EQ(c.m.sal_state.iterations, 6);
}

TEST(SalinityLines, StatisticsOfWetCellsAndOfNone) {
  GridGeometry g = testing::uniform_grid(3, 1, 10.0);
  g.idmap = Array1<int>(g.ncellsD, 0);
  for (int i = 1; i <= 3; ++i) g.idmap(i) = 100 + i;
  Array1<double> sal(g.ncellsD, 0.0);
  sal(1) = 30.0, sal(2) = 34.5, sal(3) = 34.5;
  Array1<int> wet(g.ncellsD, 1);
  EXPECT_EQ(sal_stats_line(g, sal_stats(g, wet, sal)),
            "   salavg=33.000, salmax(   102)=34.500, salmin(   101)=30.000");
  wet.fill(0);
  EXPECT_EQ(sal_stats_line(g, sal_stats(g, wet, sal)),
            "   salavg= 0.000, salmax(   101)=******, salmin(   101)=******");
}

}  // namespace
}  // namespace kav::test
