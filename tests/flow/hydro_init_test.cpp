// Hydrodynamic set-up: water properties, ramp and clock, time levels, drying depths, Coriolis
// parameter, setting corrections, iteration counts, threads, and the flow state arrays.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "flow/hydro.h"
#include "flow/water_properties.h"
#include "flow_fixture.h"
#include "support/captured_diag.h"
#include "support/grids.h"

namespace kav {
namespace {

using kav::testing::CapturedDiag;
using testing::drawn_grid;

// Published values of the sea-water formulas.
TEST(WaterProperties, ReferenceValues) {
  // At 0 deg C and 0 ppt every temperature and salinity term of the UNESCO density drops out, so
  // only its constant is left, which is why this case gets the tighter 1e-6 tolerance.
  EXPECT_NEAR(density_unesco(15, 35), 1025.9728, 1e-4);
  EXPECT_NEAR(density_unesco(0, 0), 999.842594, 1e-6);
  EXPECT_NEAR(density_unesco(25, 35), 1023.3431, 1e-4);
  // The two UNESCO variants differ only by a -5e-10 T^3 term: at 15 C that is -5e-10 * 3375 =
  // -1.6875e-6 kg/m^3, checked to 1e-12.
  EXPECT_NEAR(density_unesco_b(15, 35) - density_unesco(15, 35), -5e-10 * 15 * 15 * 15, 1e-12);
  EXPECT_NEAR(density_eckart(15, 35), 1025.9488, 1e-3);
  // Kinematic viscosity is the dynamic viscosity divided by density; this 1.18117e-6 m^2/s at 15 C
  // and 35 ppt is the default that the set-up test below expects.
  EXPECT_NEAR(visc_dynamic_temp_sal(15, 35) / density_unesco(15, 35), 1.18117e-6, 1e-10);
  EXPECT_NEAR(visc_kinematic_temp(20), 1.00429e-6, 1e-10);
  // The expected value follows the f-plane formula used below: 1.4544411e-4 * sin(45 deg) =
  // 1.4544411e-4 * 0.7071068, about 1.028445e-4. At the equator sin(0) makes it exactly zero.
  EXPECT_NEAR(coriolis_param(45), 1.02845e-4, 1e-9);
  EXPECT_EQ(coriolis_param(0), 0.0);
}

TEST(WaterProperties, SecantFindsTheSalinityOfAGivenDensity) {
  // Searches between the starting salinities 25 and 35 for the one whose density at 15 C is 1025
  // kg/m^3; the set-up reaches the same 33.738 when a density is given.
  const SecantResult r = secant_solve([](double S) { return density_unesco(15, S); }, 1025.0, 25,
                                      35, 0.001, 0.001, 100);
  EXPECT_NEAR(r.root, 33.738, 0.002);
  EXPECT_NEAR(density_unesco(15, r.root), 1025.0, 0.002);
  EXPECT_GE(r.iterations, 1);
  // On a straight line the first secant is exact.
  const SecantResult line =
      secant_solve([](double x) { return 2 * x + 1; }, 7, 0, 10, 1e-9, 1e-9, 10);
  // Seeds 0 and 10 give residuals -6 and 14, and the secant through them crosses zero at 0 + 6 *
  // 10 / 20 = 3, so one step lands exactly on the root.
  EXPECT_DOUBLE_EQ(line.root, 3.0);
}

TEST(WaterProperties, SecantStopsWhereNoSecantExists) {
  // Equal residuals would divide by zero: the estimate so far stands, no NaN.
  const SecantResult r = secant_solve([](double) { return 5.0; }, 1.0, 25, 35, 0.001, 0.001, 100);
  // The residual is 4 at both seeds, so the second starting point, 35, is returned without a
  // single iteration.
  EXPECT_EQ(r.root, 35.0);
  EXPECT_EQ(r.iterations, 0);
  // With a limit of zero iterations the solver takes no step at all and reports a step of 0.
  const SecantResult none = secant_solve([](double x) { return x; }, 1.0, 25, 35, 0.001, 0.001, 0);
  EXPECT_EQ(none.iterations, 0);
  EXPECT_EQ(none.step, 0.0);
}

TEST(WaterProperties, Curvature) {
  // Worked by hand: (2 * 1 + (1.5 - 0.5) * 2 - 0.25 * 4) / 8 = 3 / 8 = 0.375.
  EXPECT_DOUBLE_EQ(curvature(1, 2, 4, 0.5, 0.25, 2, 1.5),
                   (2 * 1 + (1.5 - 0.5) * 2 - 0.25 * 4) / 8.0);
  // A zero base in the denominator is raised to 1e-6 before the power 1.5, so the result is large
  // but finite rather than a division by zero.
  EXPECT_DOUBLE_EQ(curvature(1, 0, 0, 0, 0, 1, 0), 1.0 / std::pow(1e-6, 1.5));
}

// A set-up on a small closed basin, 5 m deep, still water at datum.
class HydroInit : public ::testing::Test {
 protected:
  // All three step fields are set to 60 s because the set-up rejects a missing step. The links are
  // built with no extra entries.
  HydroInit() : grid(drawn_grid({"55555", "55555", "55555"})) {
    clk.dt = clk.dt_d = clk.dt_base = 60.0;
    links = flow_links_from_strings(grid.g, {});
  }
  // Each test changes the fixture's inputs first and then calls this. hydro_init writes its
  // derived values back into the same settings, clock and state.
  void init() { hydro_init(s, f, clk, ss, gs, grid.g, links, cd.diag); }

  testing::DrawnGrid grid;
  FlowLinks links;
  HydroSettings s;
  FlowState f;
  RunClock clk;
  SolverSettings ss;
  GridSettings gs;
  CapturedDiag cd;
};

TEST_F(HydroInit, DefaultWaterIsSeaWaterAtFifteenDegrees) {
  s.water_ponding = true;
  init();
  // With nothing given, density and viscosity come from 15 C and 35 ppt, matching the reference
  // values above. The gravity inverse and square root are both derived from 9.81.
  EXPECT_NEAR(s.rhow, 1025.9728, 1e-4);
  EXPECT_NEAR(s.visck, 1.18117e-6, 1e-10);
  EXPECT_EQ(s.sal_ref, 35.0);
  EXPECT_DOUBLE_EQ(s.gravinv, 1 / 9.81);
  EXPECT_DOUBLE_EQ(s.sqrt_grav, std::sqrt(9.81));
}

TEST_F(HydroInit, AGivenDensityKeepsItselfAndSetsTheSalinity) {
  // A given density is kept. The salinity is then found back from it by the secant search, and
  // viscosity is computed at that salinity and divided by the given density.
  s.rhow = 1025.0;
  s.density_method = property_given;
  init();
  EXPECT_EQ(s.rhow, 1025.0);
  EXPECT_NEAR(s.sal_ref, 33.738, 0.002);
  EXPECT_NEAR(s.visck, visc_dynamic_temp_sal(15, s.sal_ref) / 1025.0, 1e-15);
}

TEST_F(HydroInit, GivenViscosityStands) {
  // A given viscosity bypasses the temperature and salinity formula.
  s.visck = 1e-6;
  s.viscosity_method = property_given;
  init();
  EXPECT_EQ(s.visck, 1e-6);
}

TEST_F(HydroInit, RampAndClock) {
  // A zero ramp becomes one time step in hours, 60 / 3600 = 0.01667 h, so the ramp factor is
  // already 1. The clock starts at sal_time_ref: 7200 s is 2 h. The step counter is reset to 0.
  clk.ramp_duration = 0.0;
  clk.sal_time_ref = 7200.0;
  clk.nstep = 9;
  init();
  EXPECT_DOUBLE_EQ(clk.ramp_duration, 60.0 / 3600.0);  // one step: no ramp at all
  EXPECT_EQ(clk.ramp, 1.0);
  EXPECT_EQ(clk.time_sec, 7200.0);
  EXPECT_EQ(clk.time_sec_d, 7200.0);
  EXPECT_EQ(clk.timehrs, 2.0);
  EXPECT_EQ(clk.nstep, 0);

  // A fresh clock with a 24 h ramp keeps that duration, and its ramp factor starts at 0.
  RunClock ramped;
  ramped.dt = 60.0;
  ramped.ramp_duration = 24.0;
  hydro_init(s, f, ramped, ss, gs, grid.g, links, cd.diag);
  EXPECT_EQ(ramped.ramp, 0.0);  // the cosine ramp starts from nothing
  EXPECT_EQ(ramped.ramp_duration, 24.0);
}

// A run that could not end, or whose step is longer than the run, stops at the set-up.
TEST_F(HydroInit, RunsThatCannotEndAreFatal) {
  struct Case {
    double dt, hours;
    std::string message;
  };
  // 1 h at 1e-6 s is 3600 / 1e-6 = 3.6e9 steps. 1e308 hours overflows to inf. 2147483648 h at 60 s
  // is 2147483648 * 60 = 1.28849e11 steps. A 7200 s step is longer than a 3600 s run.
  for (const Case& c : std::vector<Case>{
           {1e-6, 1.0,
            "Too many time steps in the run: 3.6e+09\n  SIMULATION_DURATION 1 hrs "
            "with HYDRO_TIMESTEP 1e-06 s"},
           {60.0, 1e308, "Too many time steps in the run: inf"},
           {60.0, 2147483648.0, "Too many time steps in the run: 1.28849e+11"},
           {7200.0, 1.0,
            "Invalid time step: 7200 s\n  HYDRO_TIMESTEP is longer than the run "
            "(SIMULATION_DURATION 1 hrs)"},
       }) {
    SCOPED_TRACE(c.message);
    // The captured screen is cleared and the clock rebuilt for each case, so the search finds only
    // this case's message and no earlier state leaks in.
    cd.out.str("");
    clk = RunClock{};
    clk.dt = clk.dt_d = clk.dt_base = c.dt;
    clk.simulation_duration = c.hours;
    clk.end_time_sec = 3600.0 * c.hours;
    EXPECT_THROW(init(), FatalError);
    EXPECT_NE(cd.screen().find("ERROR: " + c.message), std::string::npos) << cd.screen();
  }
  // A step as long as the run is one step.
  clk = RunClock{};
  // The boundary case: a 3600 s step in a 3600 s run is exactly one step and passes.
  clk.dt = clk.dt_d = clk.dt_base = 3600.0;
  clk.simulation_duration = 1.0;
  clk.end_time_sec = 3600.0;
  init();
}

TEST_F(HydroInit, MissingTimeStepIsFatal) {
  // A default clock has no step. The message puts the offending value on the line after the label.
  clk = RunClock{};
  EXPECT_THROW(init(), FatalError);
  EXPECT_NE(cd.screen().find("ERROR: Invalid time step:\n0"), std::string::npos) << cd.screen();
}

// A time_levels of 1 is the two-level scheme: no older fields are allocated, and the three-level
// coefficient stays 0.
TEST_F(HydroInit, TwoLevelsByDefault) {
  init();
  EXPECT_EQ(clk.time_levels, 1);
  EXPECT_EQ(clk.print_interval_steps, 20);
  EXPECT_TRUE(f.u2.empty());
  EXPECT_TRUE(f.h2.empty());
  EXPECT_EQ(s.flow_coef_a, 0.0);
}

TEST_F(HydroInit, ThreeLevelsPrepareTheOlderFieldsAndCoefficients) {
  // A weighting factor of 1 selects three levels. The coefficients 1.5, 2 and 0.5 satisfy 1.5 - 2
  // + 0.5 = 0, so a field that does not change gives no time derivative. The older fields start as
  // copies of the current ones, a depth of 5 m in cell 1.
  s.implicit_weighting_factor = 1.0;
  s.water_ponding = true;
  init();
  EXPECT_EQ(clk.time_levels, 2);
  EXPECT_EQ(s.flow_coef_a, 1.5);
  EXPECT_EQ(s.flow_coef_b, 2.0);
  EXPECT_EQ(s.flow_coef_c, 0.5);
  ASSERT_EQ(f.h2.size(), grid.g.ncellsD);
  EXPECT_EQ(f.h2, f.h);
  EXPECT_EQ(f.h1, f.h);
  EXPECT_EQ(f.u2, f.u);
  EXPECT_EQ(f.p2, f.p);
  EXPECT_EQ(f.h(1), 5.0);
}

TEST_F(HydroInit, DryingDepthsFollowTheGrid) {
  // The drying depth overrides hmin. Without narrow channels the one-cell depth is 5 * 0.1 = 0.5
  // and the two-cell depth is 2 * 0.1 = 0.2, whatever was given.
  s.drying_depth = 0.1;
  s.hmin = 0.5;  // a MIN_DEPTH card leaves no trace
  s.drying_depth_one_cell = 0.9;
  init();
  EXPECT_EQ(s.hmin, 0.1);
  EXPECT_DOUBLE_EQ(s.drying_depth_one_cell, 0.5);
  EXPECT_DOUBLE_EQ(s.drying_depth_two_cell, 0.2);
  EXPECT_FALSE(s.skewness_correction);  // nothing skewed on a plain Cartesian grid

  HydroSettings narrow;
  narrow.narrow_channels = true;
  narrow.drying_depth_one_cell = 0.9;
  // With narrow channels the given one-cell depth is kept, and the two-cell depth is 2 times the
  // default drying depth of 0.05, which is 0.1.
  hydro_init(narrow, f, clk, ss, gs, grid.g, links, cd.diag);
  EXPECT_EQ(narrow.drying_depth_one_cell, 0.9);
  EXPECT_EQ(narrow.drying_depth_two_cell, 0.1);

  // A mesh always keeps narrow channels, and its skewness correction.
  GridGeometry mesh = grid.g;
  // A face count equal to the cell count marks the grid as a mesh. The mesh forces narrow channels
  // on, which gives a one-cell depth of 5 * 0.05 = 0.25, and turns skewness correction on.
  mesh.nfaces = mesh.ncells;
  HydroSettings m;
  hydro_init(m, f, clk, ss, gs, mesh, links, cd.diag);
  EXPECT_TRUE(m.narrow_channels);
  EXPECT_EQ(m.drying_depth_one_cell, 0.25);
  EXPECT_TRUE(m.skewness_correction);
}

TEST_F(HydroInit, FirstWetDryStateAndOldLevels) {
  // Raising the bed of cell 1 leaves it dry: it is flagged dry with depth hmin, and the old depth
  // level is copied after that drying. Every dummy cell past ncells is dry too.
  test::set_zb(grid.g, 1, 1.0);  // a dry corner in still water
  s.water_ponding = true;
  init();
  EXPECT_EQ(f.iwet(1), 0);
  EXPECT_EQ(f.iwet(2), 1);
  EXPECT_EQ(f.h(1), s.hmin);
  EXPECT_EQ(f.h1, f.h);
  for (int i = grid.g.ncells + 1; i <= grid.g.ncellsD; ++i) EXPECT_EQ(f.iwet(i), 0);
}

TEST_F(HydroInit, CoriolisFPlane) {
  // fc0 = 1.4544411e-4 * sin(lat * 0.017453292): 0 at the equator and 1.4544411e-4 at the pole.
  // Every cell, dummy cells included, gets that one value. The loop ends on 45 degrees, which
  // gives the reference 1.02845e-4.
  for (const double lat : {0.0, 90.0, 45.0}) {
    gs.latitude_average = lat;
    init();
    EXPECT_DOUBLE_EQ(s.fc0, 1.4544411e-4 * std::sin(0.017453292 * lat));
    ASSERT_EQ(f.fc.size(), grid.g.ncellsD);
    for (int i = 1; i <= grid.g.ncellsD; ++i) EXPECT_EQ(f.fc(i), s.fc0);
  }
  EXPECT_NEAR(s.fc0, 1.02845e-4, 1e-9);
}

TEST_F(HydroInit, CellLatitudesGiveTheAverage) {
  // The 15 real cells hold 21 to 35, whose mean is 28. The 1000 in the last dummy cell would shift
  // that mean if it were counted.
  grid.g.lat.resize(grid.g.ncellsD, 0.0);
  for (int i = 1; i <= grid.g.ncells; ++i) grid.g.lat(i) = 20.0 + i;  // mean 28
  grid.g.lat(grid.g.ncellsD) = 1000.0;                                // a dummy cell does not count
  init();
  EXPECT_DOUBLE_EQ(gs.latitude_average, 28.0);
  EXPECT_DOUBLE_EQ(s.fc0, coriolis_param(28.0));
}

TEST_F(HydroInit, CoriolisBetaPlaneVariesWithNorthing) {
  // Beta is 1.4544411e-4 * cos(lat) / 6.371e6. The cell mean of fc equals fc0, so fc grows
  // linearly across the basin about its middle.
  s.coriolis_approx = coriolis_beta_plane;
  gs.latitude_average = 30.0;
  init();
  const double beta = 1.4544411e-4 * std::cos(0.017453292 * 30.0) / 6.371e6;
  EXPECT_DOUBLE_EQ(s.fc_beta, beta);
  const GridGeometry& g = grid.g;
  double mean = 0.0;
  for (int i = 1; i <= g.ncells; ++i) mean += f.fc(i) / g.ncells;
  EXPECT_NEAR(mean, s.fc0, 1e-18);
  // Rows are 10 m apart; the middle row (y = 15) is the mean.
  EXPECT_NEAR(f.fc(grid.id(1, 3)) - f.fc(grid.id(1, 2)), 10 * beta, 1e-18);
  EXPECT_NEAR(f.fc(grid.id(4, 2)), s.fc0, 1e-18);
}

TEST_F(HydroInit, SettingCorrections) {
  // A subgrid model with a zero horizontal coefficient is turned into the parabolic model, with no
  // horizontal mixing.
  s.turb_model = turb_subgrid;
  s.eddy_coef_horiz = 0.0;
  init();
  EXPECT_EQ(s.turb_model, turb_parabolic);
  EXPECT_EQ(s.hmix_coef, 0.0);

  HydroSettings c;
  // A constant eddy viscosity of zero switches advection to upwind.
  c.turb_model = turb_constant;
  c.eddy_visc_const = 0.0;
  hydro_init(c, f, clk, ss, gs, grid.g, links, cd.diag);
  EXPECT_EQ(c.advection_scheme, adv_upwind);

  HydroSettings h;
  h.eddy_coef_horiz = 0.3;
  hydro_init(h, f, clk, ss, gs, grid.g, links, cd.diag);
  // A horizontal coefficient of 0.3 gives 100 * 0.3^2 = 9, and its square is 81. Advection stays
  // at the default exponential scheme.
  EXPECT_DOUBLE_EQ(h.hmix_coef, 100.0 * 0.09);
  EXPECT_DOUBLE_EQ(h.hmix_coef_sq, 81.0);
  EXPECT_EQ(h.advection_scheme, adv_exponential);
}

TEST(HydroOuterIterations, BySolverAndGridSize) {
  // The count depends on both the solver and the number of cells. The last five solvers give 20 on
  // 15 cells, which is the size of the fixture's grid.
  EXPECT_EQ(hydro_outer_iterations(solver_gmres, 123456), 32);
  EXPECT_EQ(hydro_outer_iterations(solver_gauss_seidel, 123456), 54);
  EXPECT_EQ(hydro_outer_iterations(solver_gauss_seidel_sor, 4999), 30);
  for (int code : {solver_bicgstab, solver_hybrid, solver_sip, solver_iccg, solver_iccgstab}) {
    EXPECT_EQ(hydro_outer_iterations(code, 15), 20);
  }
}

TEST_F(HydroInit, IterationCountsAreCompletedAndWrittenBack) {
  // SIP on 15 cells gives 20 outer iterations. The first inner count of 12 is kept, the unset
  // entries are filled with 7, 7, 5 and 5, and the completed array is copied into iter_in.
  ss.solver_type = solver_sip;
  ss.iter[0] = ss.iter_in[0] = 12;
  init();
  EXPECT_EQ(s.hydro_max_iter, 20);
  EXPECT_EQ(s.hydro_max_iter_in, 20);
  EXPECT_EQ(ss.iter, (std::array<int, 5>{12, 7, 7, 5, 5}));
  EXPECT_EQ(ss.iter_in, ss.iter);
  for (const double r : s.res_ref) EXPECT_EQ(r, 1e10);

  HydroSettings given;
  // Outer iteration counts that are given are not replaced by the table value.
  given.hydro_max_iter = given.hydro_max_iter_in = 45;
  hydro_init(given, f, clk, ss, gs, grid.g, links, cd.diag);
  EXPECT_EQ(given.hydro_max_iter, 45);
}

TEST_F(HydroInit, ThreadCount) {
  init();
  // OpenMP's thread count is shared by the whole process. A setting of 3 is applied to it, so the
  // test sets 1 again at the end for the tests that run after it.
  EXPECT_EQ(omp_get_max_threads(), 1);
  s = HydroSettings{};
  s.num_threads = 3;
  init();
  EXPECT_EQ(omp_get_max_threads(), 3);
  omp_set_num_threads(1);
}

TEST(HydroAlloc, ArraysStartWetAndEmpty) {
  const testing::DrawnGrid grid = drawn_grid({"55", "55"});
  const GridGeometry& g = grid.g;
  HydroSettings s;
  FlowState f;
  // Every cell array covers the dummy cells as well: all cells start wet with no walls, and every
  // field starts at zero. Face arrays are nmaxfaces by ncellsD.
  hydro_alloc(f, s, g);
  ASSERT_EQ(f.iwet.size(), g.ncellsD);
  for (int i = 1; i <= g.ncellsD; ++i) {
    EXPECT_EQ(f.iwet(i), 1);
    EXPECT_EQ(f.iwet1(i), 1);
    EXPECT_EQ(f.iwall(i), 0);
  }
  for (const Array1<double>* a : {&f.p, &f.h, &f.u, &f.v, &f.vis, &f.pp, &f.dap, &f.rsv, &f.us}) {
    ASSERT_EQ(a->size(), g.ncellsD);
    for (const double x : *a) EXPECT_EQ(x, 0.0);
  }
  for (const Array2<double>* a : {&f.flux, &f.flux1, &f.hk, &f.acoef, &f.visk, &f.facevel, &f.pk}) {
    EXPECT_EQ(a->dim1(), g.nmaxfaces);
    EXPECT_EQ(a->dim2(), g.ncellsD);
  }
  EXPECT_TRUE(f.dwall.empty());
  EXPECT_TRUE(f.hinit.empty());
  EXPECT_TRUE(f.u2.empty());

  // These three settings bring in the optional arrays: the mixing-length model adds wall distances
  // that start at 1e8, the water balance adds the initial depths, and a weighting factor of 0.5
  // adds the older levels.
  s.turb_model = turb_mixing_length;
  s.water_balance = true;
  s.implicit_weighting_factor = 0.5;
  FlowState m;
  hydro_alloc(m, s, g);
  ASSERT_EQ(m.dwall.size(), g.ncellsD);
  EXPECT_EQ(m.dwall(1), 1.0e8);
  EXPECT_EQ(m.hinit.size(), g.ncellsD);
  EXPECT_EQ(m.u2.size(), g.ncellsD);
  EXPECT_EQ(m.h2.size(), g.ncellsD);

  // fc is sized by hand because hydro_alloc leaves it empty. Deallocation frees the flow arrays
  // but keeps fc, us and hinit.
  m.fc.resize(g.ncellsD, 1e-4);
  hydro_dealloc(m);
  for (const Array1<double>* a : {&m.p, &m.u2, &m.h2, &m.vis, &m.dwall, &m.uhat})
    EXPECT_TRUE(a->empty());
  EXPECT_TRUE(m.iwet.empty());
  EXPECT_TRUE(m.flux.empty());
  EXPECT_TRUE(m.visk.empty());
  // What lives to the end of the process.
  EXPECT_EQ(m.fc.size(), g.ncellsD);
  EXPECT_EQ(m.us.size(), g.ncellsD);
  EXPECT_EQ(m.hinit.size(), g.ncellsD);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The water-property and porous-flow formulas that no step calls, by hand.
TEST(WaterFormulas, LinearDensityAndPorousCoefficients) {
  const struct {
    const char* what;
    double got, want;
  } rows[] = {
      // 1028.14 - 0.0735 T - 0.00469 T^2 + (0.802 - 0.002 T)(S - 35), worked by hand.
      {"linear, 15 C and 35 ppt", density_linear(15.0, 35.0), 1025.98225},
      {"linear, 20 C and 25 ppt", density_linear(20.0, 25.0), 1017.174},
      {"porous a, first", porous_coef_a(0.01, 1.0).first, 3.33},
      {"porous a, second", porous_coef_a(0.01, 1.0).second, 65.7357663},
      {"porous b, first", porous_coef_b(1.0, 0.01, 0.5, 0.4).first, 1816056.911},
      {"porous b, second", porous_coef_b(1.0, 0.01, 0.5, 0.4).second, 3750.0},
  };
  // Each result is compared as a ratio to 1, so one relative tolerance covers values from 3.33 up
  // to about 1.8e6. The first row works out as 1028.14 - 1.1025 - 1.05525 + 0 = 1025.98225.
  for (const auto& r : rows) EXPECT_NEAR(r.got / r.want, 1.0, 1e-9) << r.what;
}

}  // namespace
}  // namespace kav
