// The closures of the sediment equation where the flow gives it nothing to work with: a dry cell
// without an active neighbour, an inflow face whose cell is stagnant or dry, and the deposition
// term that the wave-induced transport adds to in every iteration of a step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "sediment/sed_morph.h"
#include "sediment/sed_step.h"
#include "sediment/sed_step_support.h"

namespace kav::test {
namespace {

bool all_finite(const Array2<double>& a, int n, int classes) {
  for (int k = 1; k <= classes; ++k)
    for (int i = 1; i <= n; ++i)
      if (!std::isfinite(a(i, k))) return false;
  return true;
}

// A mesh of two triangles of water sloshing over sand, and apart from them a dry triangle whose
// every neighbour is outside the active mesh. Its equation would be empty (a zero diagonal: a
// solution that is not a number, or a value the solver made up); under every solver it keeps the
// concentration it holds.
TEST(SedDryCell, ACellWithoutActiveNeighboursKeepsItsConcentration) {
  for (const char* solver : {"GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR", "BICGSTAB", "GMRES", "HYBRID"}) {
    SCOPED_TRACE(solver);
    FlowCase c;
    c.write("case.2dm",
            "MESH2D\n"
            "E3T 1 1 2 3 1\nE3T 2 1 3 4 1\nE3T 3 5 6 7 1\n"
            "ND 1 0.0 0.0 2.0\nND 2 200.0 0.0 2.0\nND 3 200.0 200.0 2.0\nND 4 0.0 200.0 2.0\n"
            "ND 5 400.0 0.0 -1.0\nND 6 600.0 0.0 -1.0\nND 7 600.0 200.0 -1.0\n");
    c.setup("GRID_FILE case.2dm\n" + basic_cards(20.0) + "MATRIX_SOLVER " + solver +
            "\nVARIABLE_TIMESTEP OFF\nCALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.1\n");
    c.set_level([](double x, double) { return 0.8 * (x - 100.0) / 200.0; });
    FlowModel& m = c.m;
    ASSERT_EQ(m.grid.ncells, 3);
    const int island = 3;
    ASSERT_EQ(m.flow.iwet(island), 0);
    SedState& st = m.sed_state;
    st.Ctk(island, 1) = st.Ctk1(island, 1) = 0.3;
    for (int n = 0; n < 10; ++n) c.step();
    EXPECT_NEAR(st.Ctk(island, 1), 0.3, 1e-12);
    EXPECT_TRUE(all_finite(st.Ctk, m.grid.ncells, 1));
    // The water moved sand meanwhile.
    EXPECT_GT(st.Ctk(1, 1), 0.0);
  }
}

// With INFLOW_RATE, an inflow face whose cell is stagnant takes the rate over the floor of the
// discharge per unit width (1e-6 m2/s), and one whose cell is dry takes nothing; a record's rate
// goes through the wet faces alone, its calculated total the specified one.
TEST(SedInflow, AStagnantOrDryInflowCellGivesAFiniteGhostConcentration) {
  for (const bool record : {false, true}) {
    SCOPED_TRACE(record ? "a record on the string" : "no record");
    SedGroup west;
    if (record) {
      west.times = {0.0, 10.0};
      west.total = {2.0, 2.0};
    }
    SedChannel ch(6, 2, 50.0, 2.0, 120.0, 30.0,
                  "CONSTANT_GRAIN_SIZE 0.2\nMORPH_START_TIME 1000.0 hrs\n"
                  "SEDIMENT_INFLOW_BC INFLOW_RATE\nSEDIMENT_INFLOW_TRANSPORT_RATE 0.05\n",
                  west);
    for (int n = 0; n < 4; ++n) ch.c.step();
    FlowModel& m = ch.c.m;
    FlowState& f = m.flow;
    const GridGeometry& g = m.grid;
    const int still = ch.cell(1, 1), dry = ch.cell(1, 2);
    f.uv(still) = 0.0;
    f.iwet(dry) = 0;
    auto ghost = [&](int i) {
      for (int j = 1; j <= g.ncface(i); ++j)
        if (g.cell2cell(j, i) > g.ncells && f.flux(j, i) < 0.0) return g.cell2cell(j, i);
      return 0;
    };
    ASSERT_GT(ghost(still), 0);
    ASSERT_GT(ghost(dry), 0);
    SedState& st = m.sed_state;
    const std::vector<SedOpenFace> faces = sed_open_faces(m);
    ch.c.out.str("");
    sed_bnd_inflow(st, m.sed, {g, f.flux, f.iwet, f.h, f.uv, faces, 1.0, m.clock.timehrs}, ch.c.d);
    const double want = record ? 2.0 / (50.0 * 1e-6) : 0.05 / (1e-6 * 2650.0);
    EXPECT_NEAR(st.CtstarP(ghost(still), 1), want, 1e-9 * want);
    EXPECT_EQ(st.CtstarP(ghost(dry), 1), 0.0);
    EXPECT_TRUE(all_finite(st.CtstarP, g.ncellsD, 1));
    if (record) {
      const std::string screen = ch.c.screen();
      EXPECT_NE(screen.find("Specified Total Inflow Sediment Transport Rate:" + list_real(2.0)),
                std::string::npos)
          << screen;
      EXPECT_NE(screen.find("Calculated Total Inflow Sediment Transport Rate:"), std::string::npos);
      const size_t at = screen.find("Calculated Total Inflow Sediment Transport Rate:");
      const double calculated = std::stod(screen.substr(screen.find(':', at) + 1));
      EXPECT_NEAR(calculated, 2.0, 1e-9);
    }
  }
}

// Without bed-slope diffusion, under constant waves with wave-induced transport: after a step of
// several iterations the deposition term holds one iteration's wave divergence, not their sum.
TEST(SedWaveTerm, TheDepositionTermHoldsOneIterationsWaveDivergence) {
  SedChannel ch(10, 2, 50.0, 2.0, 120.0, 30.0,
                "CONSTANT_GRAIN_SIZE 0.1\nMORPH_START_TIME 1000.0 hrs\n"
                "BEDSLOPE_DIFFUSION_COEFFICIENT 0\nSEDIMENT_MAX_ITERATIONS 8\n"
                "CONSTANT_WAVE_HEIGHT 0.4\nCONSTANT_WAVE_PERIOD 6 s\nCONSTANT_WAVE_DIRECTION 20\n"
                "WAVE_INDUCED_SED_TRANS ON\n");
  FlowModel& m = ch.c.m;
  ASSERT_TRUE(m.sed.wave_induced_sed_trans);
  ASSERT_FALSE(m.sed.bedslope_diffusion_on);
  for (int n = 0; n < 4; ++n) ch.c.step();
  SedState& st = m.sed_state;
  ASSERT_GE(st.sed_iter, 2);
  const Array2<double> after = st.Sb;
  st.Sb.fill(0.0);
  const std::vector<SedOpenFace> faces = sed_open_faces(m);
  sed_wave_divergence(st, m.sed, m.grid,
                      {m.waves.wunitx, m.waves.wunity, m.flow.iwet, m.c2f, m.grid.zb, faces},
                      ch.c.d);
  double largest = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    EXPECT_EQ(after(i, 1), st.Sb(i, 1)) << i;
    largest = std::max(largest, std::abs(st.Sb(i, 1)));
  }
  EXPECT_GT(largest, 0.0);
}

}  // namespace
}  // namespace kav::test
