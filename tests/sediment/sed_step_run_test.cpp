// The sediment transport step in whole runs of the model: the sediment of a sloshing closed
// basin kept between the water column and the bed, the adaptation of a clear-water inflow to
// the capacity of a channel against the upwind recurrence and the exponential law, the first
// bed change, the iteration lines, the inflow conditions and the records' rates at the
// boundary, and a recomputed flow step that starts the sediment again from the old level.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "model/solver_dump.h"
#include "sediment/sed_step.h"
#include "sediment/sed_step_support.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav::test {
namespace {

// The sediment of the water column and of the bed, in m3 of solid grains (the bed change over
// the morphologic acceleration).
double inventory(const FlowModel& m) {
  const SedState& st = m.sed_state;
  const GridGeometry& g = m.grid;
  double water = 0.0, bed = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= m.sed.nsed; ++k)
      water += g.areap(i) * m.flow.h(i) * st.Ctk(i, k) / (st.btk(i, k) * m.sed.sediment_density);
    bed += g.areap(i) * (g.zb(i) - st.zbinit(i));
  }
  return water + st.one_minus_porosity * bed / m.sed.morph_accel_factor;
}

struct BasinRow {
  const char* name;
  const char* cards;
};

class SedBasin : public ::testing::TestWithParam<BasinRow> {};

// A basin that stays wet, sloshing over an erodible bed with sediment in suspension at the start:
// the grains leave the water and the bed and come back, and none is made or lost.
TEST_P(SedBasin, KeepsItsSedimentBetweenWaterAndBed) {
  FlowCase c;
  c.write("case.cart", cart_grid(10, 6, 100.0, 100.0, [](int i, int) { return 1.5 + 0.1 * i; }));
  c.setup("GRID_FILE case.cart\n" + basic_cards(20.0, "MANNINGS_N_CONSTANT 0.02\n") +
          "CALC_SEDIMENT_TRANSPORT ON\nGLOBAL_SEDIMENT_BUDGET ON\n" + GetParam().cards);
  const GridGeometry& g = c.m.grid;
  c.set_level([](double x, double) { return 0.4 * (x - 500.0) / 1000.0; });
  SedState& st = c.m.sed_state;
  for (int i = 1; i <= g.ncellsD; ++i)
    for (int k = 1; k <= c.m.sed.nsed; ++k) st.Ctk(i, k) = st.Ctk1(i, k) = 0.2;
  const double m0 = inventory(c.m);
  double moved = 0.0;
  for (int n = 1; n <= 500; ++n) {
    c.step();
    ASSERT_NEAR(inventory(c.m), m0, 1e-7 * m0) << "step " << n;
    for (const SedBalance* b : {&st.sed_balance_current[0], &st.sed_balance_cumulative[0]})
      ASSERT_LE(std::fabs(b->balance), 1e-6 * std::max(std::fabs(b->volume_sum), 1e-12))
          << "step " << n;
  }
  for (int i = 1; i <= g.ncells; ++i) moved = std::max(moved, std::fabs(g.zb(i) - st.zbinit(i)));
  EXPECT_GT(moved, 1e-6) << "the bed never moved";
}

INSTANTIATE_TEST_SUITE_P(Classes, SedBasin,
                         // Under the basin's Manning's n the bed and the water need more than
                         // the default iterations at some steps to balance to the tolerance.
                         ::testing::Values(BasinRow{"OneGrainSize",
                                                    "CONSTANT_GRAIN_SIZE 0.15\n"
                                                    "SEDIMENT_MAX_ITERATIONS 60\n"},
                                           BasinRow{"ThreeClasses",
                                                    "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
                                                    "SEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 1\n"
                                                    "SEDIMENT_MAX_ITERATIONS 60\n"}),
                         [](const ::testing::TestParamInfo<BasinRow>& i) {
                           return std::string(i.param.name);
                         });

const char* const kAdaptCards =
    "CONSTANT_GRAIN_SIZE 0.2\nSEDIMENT_INFLOW_BC CLEAR_WATER\nTOTAL_LOAD_CORR_FACTOR_CONSTANT 1.0\n"
    "BEDSLOPE_DIFFUSION_COEFFICIENT 0.0\nADAPTATION_METHOD_TOTAL CONSTANT_LENGTH\n"
    "ADAPTATION_LENGTH_TOTAL 150.0 m\n";

// Clear water enters a channel over a held bed: at steady state every cell's concentration is
// what its inflow and its exchange with the bed give (the upwind recurrence on the run's own
// fluxes, exchange and capacities), and along the reach it climbs towards the capacity as
// 1 - exp(-x/L) with L = U h / (alphat ws).
TEST(SedAdaptation, ClearWaterClimbsToTheCapacity) {
  SedChannel ch(30, 2, 50.0, 2.0, 120.0, 30.0,
                std::string(kAdaptCards) + "MORPH_START_TIME 1000.0 hrs\n");
  FlowModel& m = ch.c.m;
  for (int n = 0; n < 400; ++n) ch.c.step();
  const SedState& st = m.sed_state;
  const GridGeometry& g = m.grid;
  const FlowState& f = m.flow;
  double cstar_max = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    double in = 0.0, out = 0.0;
    for (int j = 1; j <= g.ncface(i); ++j) {
      const int nb = g.cell2cell(j, i);
      const double q = f.flux(j, i);
      if (q < 0.0) in += -q * (nb > g.ncells ? 0.0 : st.Ctk(nb, 1));
      if (q > 0.0) out += q;
    }
    const double e = g.areap(i) * st.alphat(i) * st.wsfall(1);
    const double expect = (in + e * st.Ctkstar(i, 1)) / (out + e);
    EXPECT_NEAR(st.Ctk(i, 1), expect, 1e-4 * st.Ctkstar(i, 1)) << "cell " << i;
    cstar_max = std::max(cstar_max, st.Ctkstar(i, 1));
    EXPECT_NEAR(st.alphat(i) * st.wsfall(1), f.uv(i) * f.h(i) / 150.0, 1e-9 * f.uv(i) * f.h(i));
  }
  ASSERT_GT(cstar_max, 1e-4) << "no capacity to adapt to";
  // Along the middle of the reach, where the flow is uniform.
  for (int i = 3; i <= 20; ++i) {
    const int cell = ch.cell(i, 1);
    const double L = f.uv(cell) * f.h(cell) / (st.alphat(cell) * st.wsfall(1));
    const double x = (i - 0.5) * ch.dx;
    const double analytic = st.Ctkstar(cell, 1) * (1.0 - std::exp(-x / L));
    EXPECT_NEAR(st.Ctk(cell, 1), analytic, 0.1 * analytic) << "column " << i;
  }
  // The ghost cells of the clear-water inflow carry nothing in.
  for (int j = 1; j <= ch.ny; ++j) {
    const int cell = ch.cell(1, j);
    for (int k = 1; k <= g.ncface(cell); ++k)
      if (g.cell2cell(k, cell) > g.ncells && f.flux(k, cell) < 0.0) {
        EXPECT_EQ(st.Ctk(g.cell2cell(k, cell), 1), 0.0);
      }
  }
}

// A channel fed its capacity through a flux boundary, its bed free: the sediment the water and
// the bed gained is what came in through the boundaries less what left, and the budget's
// cumulative line says so. Its efflux is carried by the face fluxes the transport equation uses;
// the boundary cells' centre velocities carry less than the boundary imposes and left the budget
// several per cent open.
TEST(SedBudgetRun, AChannelsBudgetClosesOnTheFluxesThroughItsBoundaries) {
  SedChannel ch(12, 2, 50.0, 2.0, 120.0, 30.0,
                "CONSTANT_GRAIN_SIZE 0.2\nGLOBAL_SEDIMENT_BUDGET ON\n");
  FlowModel& m = ch.c.m;
  const double m0 = inventory(m);
  for (int n = 0; n < 120; ++n) ch.c.step();
  const SedBalance& cum = m.sed_state.sed_balance_cumulative[0];
  ASSERT_GT(std::fabs(cum.net_efflux), 0.0) << "nothing crossed the boundaries";
  EXPECT_NEAR(inventory(m) - m0, -cum.net_efflux, 1e-3 * cum.volume_sum);
  EXPECT_LT(std::fabs(cum.error_percent), 0.1) << cum.error_percent;
}

// With the bed free, the first step's bed change is the exchange with the water over the step.
TEST(SedAdaptation, FirstBedChangeIsTheExchange) {
  SedChannel ch(12, 2, 50.0, 2.0, 120.0, 30.0, kAdaptCards);
  FlowModel& m = ch.c.m;
  const Array1<double> zb0 = m.grid.zb;
  ch.c.step();
  const SedState& st = m.sed_state;
  const double b =
      30.0 * m.sed.morph_accel_factor / (st.one_minus_porosity * m.sed.sediment_density);
  double largest = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    // Ctk1 is the step's concentration after the new depths rescaled it by their ratio.
    const double ratio =
        (m.flow.p(i) * m.hydro.gravinv - zb0(i)) / (m.flow.p(i) * m.hydro.gravinv - m.grid.zb(i));
    const double dzb_at_solve =
        st.alphat(i) * st.wsfall(1) * (st.Ctk1(i, 1) / ratio - st.Ctkstar(i, 1)) * b;
    EXPECT_NEAR(m.grid.zb(i) - zb0(i), dzb_at_solve, 1e-9 + 1e-6 * std::fabs(dzb_at_solve))
        << "cell " << i;
    largest = std::max(largest, std::fabs(m.grid.zb(i) - zb0(i)));
  }
  EXPECT_GT(largest, 0.0);
}

// The iteration lines: the header, the first and every tenth on the screen, and the last in the
// diagnostic file; reaching the limit is no error.
TEST(SedStep, IterationLinesAndLimit) {
  SedChannel ch(8, 2, 50.0, 2.0, 120.0, 30.0,
                "CONSTANT_GRAIN_SIZE 0.2\nSEDIMENT_MAX_ITERATIONS 12\n");
  ch.c.step();
  const std::string screen = ch.c.screen();
  EXPECT_NE(screen.find(" Sediment: iter      Ctk_res\n"), std::string::npos) << screen;
  EXPECT_TRUE(std::regex_search(screen, std::regex("\n {13}1 +[0-9]\\.[0-9]{4}E[-+][0-9]{2} \n")))
      << screen;
  const std::string diag = ch.c.diag_file();
  EXPECT_NE(diag.find(" Sediment: iter      Ctk_res"), std::string::npos);
  EXPECT_NE(ch.c.m.sed_state.sed_iter, 0);
  EXPECT_LE(ch.c.m.sed_state.sed_iter, 12);
}

TEST(SedStep, LineLayout) {
  EXPECT_EQ(sed_iter_line(7, 1.5e-3, 0.0, false), "             7    1.5000E-03 ");
  EXPECT_EQ(sed_iter_line(20, 2.0e-9, 3.25e-10, true),
            "            20    2.0000E-09    3.2500E-10 ");
  EXPECT_EQ(sed_iter_header(true), " Sediment: iter     Ctk_res       pbk_err");
}

// The convergence rules: tested only from half the limit on (or at a tiny residual); one grain
// size also stops on a residual that no longer changes; several classes need both residuals.
TEST(SedStep, ConvergenceRules) {
  SedSettings s;
  s.sediment_max_iter = 20;
  struct Row {
    bool single;
    int iter;
    double res, bed, prev;
    bool converged;
  } rows[] = {
      {true, 5, 1e-3, 0.0, 0.0, false},       // too early
      {true, 5, 1e-14, 0.0, 0.0, true},       // tiny residual at any iteration
      {true, 10, 1e-3, 0.0, 0.5, false},      // still changing
      {true, 10, 1e-3, 0.0, 1.005e-3, true},  // changed by less than 1 %
      {true, 10, 1e-9, 0.0, 0.5, true},       // below the tolerance
      {false, 10, 1e-9, 1e-7, 0.0, false},    // bed residual too large
      {false, 10, 1e-9, 1e-9, 0.0, true},
      {false, 10, 1e-3, 0.0, 1.0e-3, false},  // no relative test with several classes
  };
  for (const Row& r : rows) {
    s.singlesize = r.single;
    SedConvState c{r.prev, 0.0};
    EXPECT_EQ(sed_converged(s, r.iter, r.res, r.bed, c), r.converged)
        << r.single << " " << r.iter << " " << r.res;
  }
}

// The ghost concentration at the inflow faces of every boundary string: the boundary cell's
// equilibrium by default, nothing with clear water, and the given rate over the cell's discharge
// per unit width with INFLOW_RATE.
TEST(SedInflow, GhostValuesByInflowCondition) {
  struct Row {
    const char* cards;
    int kind;  // 0 capacity, 1 clear water, 2 rate
  } rows[] = {{"", 0},
              {"SEDIMENT_INFLOW_BC CLEAR_WATER\n", 1},
              {"SEDIMENT_INFLOW_BC INFLOW_RATE\nSEDIMENT_INFLOW_TRANSPORT_RATE 0.05\n", 2}};
  for (const Row& r : rows) {
    // The bed is held, so that the depths stay those the ghost values were made with.
    SedChannel ch(8, 2, 50.0, 2.0, 120.0, 30.0,
                  std::string("CONSTANT_GRAIN_SIZE 0.2\nMORPH_START_TIME 1000.0 hrs\n") + r.cards);
    for (int n = 0; n < 20; ++n) ch.c.step();
    const FlowModel& m = ch.c.m;
    const GridGeometry& g = m.grid;
    const SedState& st = m.sed_state;
    int seen = 0;
    for (int j = 1; j <= ch.ny; ++j) {
      const int i = ch.cell(1, j);
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int gc = g.cell2cell(k, i);
        if (gc <= g.ncells || !(m.flow.flux(k, i) < 0.0)) continue;
        ++seen;
        const double expect = r.kind == 0   ? st.pbk(1)(i, 1) * st.CtstarP(i, 1)
                              : r.kind == 1 ? 0.0
                                            : 0.05 / (m.flow.uv(i) * m.flow.h(i) * 2650.0);
        EXPECT_NEAR(st.Ctk(gc, 1), expect, 1e-12 + 1e-9 * expect) << r.cards;
      }
    }
    EXPECT_EQ(seen, ch.ny) << r.cards;
  }
}

// A record's total series is shared over the wet inflow faces by their length: the specified and
// the calculated totals agree, and the ghost concentrations carry the rate in.
TEST(SedInflow, RecordTotalsAgreeAndAreCarriedIn) {
  SedGroup west;
  west.times = {0.0, 10.0};
  west.total = {2.0, 4.0};
  SedChannel ch(8, 2, 50.0, 2.0, 120.0, 30.0,
                "CONSTANT_GRAIN_SIZE 0.2\nMORPH_START_TIME 1000.0 hrs\n", west);
  FlowModel& m = ch.c.m;
  ASSERT_EQ(m.sed_state.nsed_flux_str, 1);
  EXPECT_EQ(m.sed_state.sed_str[0].iform, 1);
  for (int n = 0; n < 10; ++n) ch.c.step();
  const std::string screen = ch.c.screen();
  std::regex spec("Specified Total Inflow Sediment Transport Rate: *([-0-9.E+]+) kg/sec");
  std::regex calc("Calculated Total Inflow Sediment Transport Rate: *([-0-9.E+]+) kg/sec");
  std::smatch a, b;
  std::string tail = screen.substr(screen.rfind("Specified Total"));
  ASSERT_TRUE(std::regex_search(tail, a, spec)) << tail;
  ASSERT_TRUE(std::regex_search(tail, b, calc)) << tail;
  const double s = std::stod(a[1]), c = std::stod(b[1]);
  const double t = m.clock.timehrs;
  EXPECT_NEAR(s, 2.0 + 0.2 * t, 1e-9);
  EXPECT_NEAR(c, s, 1e-9 * s);
  const GridGeometry& g = m.grid;
  double carried = 0.0;
  for (int j = 1; j <= ch.ny; ++j) {
    const int i = ch.cell(1, j);
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int gc = g.cell2cell(k, i);
      if (gc > g.ncells && m.flow.flux(k, i) < 0.0)
        carried += m.sed_state.Ctk(gc, 1) * m.flow.h(i) * m.flow.uv(i) * g.ds(k, i);
    }
  }
  EXPECT_NEAR(carried, s, 1e-9 * s);
}

// A SEDIMENT_FLUX_CELLSTRING card's string of input-grid ids becomes the same active cells and
// open faces as a boundary's string over those ids, and comes first among the records.
TEST(SedInflow, CardStringTakesActiveCellsAndOpenFaces) {
  const int nx = 6, ny = 3;
  SedGroup west;
  west.times = {0.0, 100.0};
  west.per_class = {{0.5, 0.5}};
  SedChannel ch(
      nx, ny, 50.0, 2.0, 120.0, 30.0,
      "CONSTANT_GRAIN_SIZE 0.2\nSEDIMENT_FLUX_CELLSTRING feed.h5 Feed\n", west, [&](FlowCase& c) {
        write_sed_groups(
            c.file("feed.h5"),
            {{"Feed", sed_column_ids(nx, ny, 1), {0.0, 100.0}, {1.0, 1.0}}, {"Other", {1, 2}}});
      });
  const FlowModel& m = ch.c.m;
  const SedState& st = m.sed_state;
  ASSERT_EQ(st.nsed_flux_str, 2);
  const SedBoundRec& card = st.sed_str[0];
  const BoundHead& b = m.bound.q_str[0];
  EXPECT_EQ(card.iform, 1);
  EXPECT_EQ(st.sed_str[1].iform, 2);
  ASSERT_EQ(card.ncell, b.nbcells);
  for (int j = 1; j <= card.ncell; ++j) {
    EXPECT_EQ(card.cells(j), b.cells(j));
    EXPECT_EQ(card.faces(j), b.faces(j));
  }
  ch.c.step();
  EXPECT_NE(ch.c.screen().find("Calculated Total Inflow Sediment Transport Rate:"),
            std::string::npos);
}

// Every way a series can be unreadable stops the set-up, naming the file and the string; a group
// without "Sed_Times" gives no record; sources are kept with a warning.
TEST(SedBoundInput, BadFormatsAreFatal) {
  testing::TempDir t;
  const std::string f = t.file("sed.h5");
  struct Row {
    SedGroup group;
    int nsed;
    bool source;
    const char* message;  // empty: no stop
  };
  const std::vector<double> tt = {0.0, 1.0, 2.0};
  std::vector<Row> rows = {
      {{"S", {1, 2}, tt, {1.0, 2.0}},
       1,
       false,
       "Invalid input format for sediment boundary condition"},
      {{"S", {1, 2}, tt, {}, {{1, 1, 1}, {2, 2, 2}}},
       3,
       false,
       "Invalid input format for sediment boundary condition"},
      {{"S", {1, 2}, tt, {1.0, 2.0, 3.0}, {}, false, true},
       1,
       false,
       "Invalid input format for sediment boundary condition"},
      {{"S", {1, 2}, tt, {1.0, 2.0, 3.0}, {}, true},
       1,
       false,
       "Invalid input format for sediment boundary condition"},
      {{"S", {1, 2}, tt, {1.0, 2.0, 3.0}, {}, false, false, true},
       1,
       false,
       "Invalid input format for sediment boundary condition"},
      {{"S", {1, 2}, {0.0, 2.0, 1.0}, {1.0, 2.0, 3.0}},
       1,
       false,
       "Invalid input format for sediment boundary condition"},
      {{"S", {1, 2}, tt, {1.0}}, 1, true, "Invalid input format for sediment source"},
      {{"S", {1, 2}, {}, {1.0, 2.0, 3.0}}, 1, false, ""},
      {{"S", {1, 2}, tt, {}, {{1, 1, 1}, {2, 2, 2}}}, 2, false, ""},
      {{"S", {1, 2}, tt, {1.0, 2.0, 3.0}}, 2, true, ""},
  };
  for (const Row& r : rows) {
    write_sed_groups(f, {r.group});
    SedSettings s;
    s.nsed = r.nsed;
    (r.source ? s.sed_source_file : s.sed_flux_file) = f;
    (r.source ? s.sed_source_cellstrings : s.sed_flux_cellstrings).push_back("S");
    SedState st;
    SedBoundInputs in;
    testing::CapturedDiag cd;
    if (*r.message == 0) {
      sed_bound_init(s, st, in, cd.d);
      const int made = r.group.times.empty() ? 0 : 1;
      EXPECT_EQ(st.nsed_flux_str + st.nsed_src_str, made);
      EXPECT_EQ(st.sed_str_rate.dim1(), made);
      if (r.source) {
        EXPECT_NE(cd.screen().find("not applied"), std::string::npos);
      }
      continue;
    }
    try {
      sed_bound_init(s, st, in, cd.d);
      ADD_FAILURE() << "no stop for " << r.message;
    } catch (const FatalError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(r.message), std::string::npos) << what;
      EXPECT_NE(cd.screen().find("File: " + f), std::string::npos) << cd.screen();
    }
  }
  // A missing card file stops before anything is read.
  SedSettings s;
  s.nsed = 1;
  s.sed_flux_file = t.file("none.h5");
  s.sed_flux_cellstrings = {"S"};
  SedState st;
  testing::CapturedDiag cd;
  EXPECT_THROW(sed_bound_init(s, st, {}, cd.d), FatalError);
  s.sed_flux_cellstrings.clear();
  s.sed_source_file = t.file("none.h5");
  s.sed_source_cellstrings = {"S"};
  try {
    sed_bound_init(s, st, {}, cd.d);
    ADD_FAILURE();
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("Could not find sediment source file: "),
              std::string::npos);
  }
}

// A series is held at its ends with one warning, and one entry is a constant.
TEST(SedBoundInput, SeriesHeldBeyondItsEnds) {
  SedBoundRec r;
  r.ntimes = 3;
  r.times.resize(3);
  r.rates.resize(3, 1);
  const double t[] = {1.0, 2.0, 4.0}, v[] = {10.0, 20.0, 40.0};
  for (int j = 1; j <= 3; ++j) r.times(j) = t[j - 1], r.rates(j, 1) = v[j - 1];
  r.source = "f.h5, S";
  testing::CapturedDiag cd;
  EXPECT_EQ(sed_record_rate(r, 1, 0.0, cd.d), 10.0);
  EXPECT_EQ(sed_record_rate(r, 1, 1.5, cd.d), 15.0);
  EXPECT_EQ(sed_record_rate(r, 1, 2.0, cd.d), 20.0);
  EXPECT_EQ(sed_record_rate(r, 1, 3.0, cd.d), 30.0);
  EXPECT_EQ(sed_record_rate(r, 1, 9.0, cd.d), 40.0);
  const std::string sc = cd.screen();
  EXPECT_EQ(sc.find("does not cover"), sc.rfind("does not cover"));
  EXPECT_NE(sc.find("does not cover"), std::string::npos);
  SedBoundRec one;
  one.ntimes = 1;
  one.times.resize(1, 5.0);
  one.rates.resize(1, 1, 7.0);
  EXPECT_EQ(sed_record_rate(one, 1, 0.0, cd.d), 7.0);
  EXPECT_EQ(sed_record_rate(one, 1, 99.0, cd.d), 7.0);
}

// The cell dump of the sediment equation ends with the sediment block: five pairs of class 1
// with one grain size, every class and two bed layers with several.
TEST(SedStep, CellDumpHasTheSedimentBlock) {
  struct Row {
    const char* cards;
    std::vector<const char*> labels;
  } rows[] = {
      {"CONSTANT_GRAIN_SIZE 0.2\n",
       {"alphat(i),dzb(i)", "wsfall(1),varsigma(i,1),Sb(i,1)", "btk(i,1),btk1(i,1)",
        "CtstarP(i,1),Ctkstar(i,1)", "Ctk(i,1),Ctk1(i,1)"}},
      {"SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 1\n",
       {"(wsfall(ks),ks=1,nsed)", "(Ctk1(i,ks),ks=1,nsed)", "(pbk(i,ks,2),ks=1,nsed)",
        "db(i,2),db1(i,2)", "(rsk(i,ks),ks=1,nsed)"}}};
  for (const Row& r : rows) {
    SedChannel ch(6, 2, 50.0, 2.0, 120.0, 30.0, r.cards);
    ch.c.step();
    const int cell = ch.cell(3, 1);
    ch.c.out.str("");
    diag_solver_failure(ch.c.m, ch.c.d, cell, eq_sediment);
    const std::string s = ch.c.screen();
    const size_t block = s.find(" Sediment Iteration:");
    ASSERT_NE(block, std::string::npos) << s;
    for (const char* l : r.labels)
      EXPECT_NE(s.find(std::string(" ") + l + "\n", block), std::string::npos) << l;
    // The values follow their label: class 1's concentration now and one level back.
    if (ch.c.m.sed.singlesize) {
      const size_t at = s.find("Ctk(i,1),Ctk1(i,1)\n");
      const std::string line = s.substr(at, s.find('\n', s.find('\n', at) + 1) - at);
      EXPECT_NE(line.find(list_real(ch.c.m.sed_state.Ctk(cell, 1))), std::string::npos) << line;
    }
    ch.c.out.str("");
    diag_solver_failure(ch.c.m, ch.c.d, cell, eq_u);
    EXPECT_EQ(ch.c.screen().find("Sediment Iteration:"), std::string::npos);
  }
}

// A concentration that is not a number stops the run, in debug mode or not: the cell dump, the
// debug datasets of the state, and a message naming the class and the iteration.
TEST(SedStep, ANotANumberStopsWithTheDebugDatasets) {
  for (bool debug : {false, true}) {
    SedChannel ch(6, 2, 50.0, 2.0, 120.0, 30.0,
                  std::string("CONSTANT_GRAIN_SIZE 0.2\n") + (debug ? "DEBUG_MODE ON\n" : ""));
    ch.c.m.sed_state.Ctk1(5, 1) = std::nan("");
    EXPECT_THROW(ch.c.step(), FatalError);
    const std::string screen = ch.c.screen();
    EXPECT_NE(screen.find("ERROR in solving the sediment transport equation"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Sediment transport diverged"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Size class 1, sediment iteration 1"), std::string::npos) << screen;
    const std::string file = ch.c.m.output.diag_kora_file;
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
  }
}

// A bed change of more than half the depth in a wet cell is a warning with the cell's sediment
// state in the diagnostic file; the bed still takes the change.
TEST(SedStep, LargeBedChangeIsReportedAndApplied) {
  SedChannel ch(
      6, 2, 50.0, 2.0, 120.0, 30.0,
      "CONSTANT_GRAIN_SIZE 0.2\nMORPH_ACCEL_FACTOR 1000\nSEDIMENT_INFLOW_BC CLEAR_WATER\n");
  FlowModel& m = ch.c.m;
  m.sed_state.Ctk.fill(5.0);
  m.sed_state.Ctk1.fill(5.0);
  const Array1<double> zb0 = m.grid.zb;
  ch.c.step();
  const std::string diag = ch.c.diag_file();
  const size_t w = diag.find("Large bed change");
  ASSERT_NE(w, std::string::npos) << ch.c.screen();
  EXPECT_NE(diag.find("Ctkstar(i,ks) =", w), std::string::npos);
  const int cell = ch.cell(3, 1);
  EXPECT_GT(m.grid.zb(cell) - zb0(cell), 0.0);
  EXPECT_NEAR(m.grid.zb(cell) - zb0(cell), m.sed_state.dzb(cell), 1e-12);
}

// A recomputed flow step starts the sediment again from the old time level.
TEST(SedStep, RecalculationRestoresTheSedimentState) {
  SedChannel ch(8, 2, 50.0, 2.0, 120.0, 30.0, "CONSTANT_GRAIN_SIZE 0.2\n");
  FlowModel& m = ch.c.m;
  for (int n = 0; n < 3; ++n) ch.c.step();
  SedState& st = m.sed_state;
  const Array2<double> ctk1 = st.Ctk1;
  const Array1<double> zb1 = st.zb1;
  for (int i = 1; i <= m.grid.ncellsD; ++i) {
    st.Ctk(i, 1) = 99.0;
    m.grid.zb(i) += 0.5;
  }
  m.hydro.variable_timestep = true;
  flow_recalculate(m, ch.c.d);
  for (int i = 1; i <= m.grid.ncellsD; ++i) {
    EXPECT_EQ(st.Ctk(i, 1), ctk1(i, 1));
    EXPECT_EQ(m.grid.zb(i), zb1(i));
  }
}

// The capacity formulas other than LUND-VETR take the vertical mixing coefficient from the
// quasi-3D surface stress and eddy viscosity at every step: zero with the coefficients a run
// holds, depth (Cs (tau_bed + u*s)) + nu0 over the Schmidt number with others, u*s from the
// uniform stress of a wind curve.
TEST(SedMixing, TheQuasiThreeDimensionalViscosityOverTheSchmidtNumber) {
  SedChannel ch(8, 3, 50.0, 2.0, 4.0, 20.0,
                "CONSTANT_GRAIN_SIZE 0.2\nTRANSPORT_FORMULA VAN_RIJN\nSCHMIDT_NUMBER 0.8\n"
                "WIND_SPEED_CURVE ws.xys\n"
                "WIND_DIRECTION_CURVE wd.xys\n",
                {}, [](FlowCase& c) {
                  c.write("ws.xys", "XYS 1 2 speed\n0 12\n100 12\n");
                  c.write("wd.xys", "XYS 1 2 direction\n0 30\n100 30\n");
                });
  FlowModel& m = ch.c.m;
  const int nc = m.grid.ncells, n = m.sed.nsed;
  for (int s = 0; s < 3; ++s) ch.c.step();
  for (int i = 1; i <= nc; ++i)
    for (int k = 1; k <= n; ++k) ASSERT_EQ(m.sed_state.sedk_aux1(i, k), 0.0) << i;

  m.q3d.eddy_viscosity_vertical_base = 1.0e-4;
  m.q3d.eddy_viscosity_vertical_shear = 0.067;
  ch.c.step();
  // The step's own coefficient, then the same from the state it left.
  const Array2<double> stepped = m.sed_state.sedk_aux1;
  EXPECT_GT(stepped(ch.cell(4, 2), 1), 1.0e-4 / 0.8);
  sed_vertical_mixing(m);
  const double tau = std::hypot(m.met.tauwindx_const, m.met.tauwindy_const);
  ASSERT_GT(tau, 0.0);
  const double ustar = std::sqrt(tau / m.hydro.rhow);
  for (int i = 1; i <= nc; ++i) {
    const double want = (m.flow.h(i) * 0.067 * (m.friction.tau_bed_mean(i) + ustar) + 1.0e-4) / 0.8;
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(m.sed_state.sedk_aux1(i, k), want, 1e-15) << i;
  }
}

}  // namespace
}  // namespace kav::test
