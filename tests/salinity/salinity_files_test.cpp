// Salinity in the files of a run: the result dataset read back by h5dump, the Tecplot, SUPER
// ASCII, observation-cell and save-point files, the hot-start file from which a run continues
// bitwise, and the stop when the salinity is not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "run/flow_driver.h"
#include "salinity/sal_support.h"
#include "support/records.h"

namespace kav::test {
namespace {

// A salinity channel of 12 by 2 cells whose inflow salinity rises from 30 to 34 ppt over the
// first half hour, run through the time loop for `hours`.
std::string channel_cards(double hours, const std::string& extra) {
  return fmt::format("SIMULATION_DURATION {} hrs\nVARIABLE_TIMESTEP OFF\nSIMULATION_LABEL run\n",
                     hours) +
         extra;
}

struct RunChannel {
  SalChannel ch;
  explicit RunChannel(double hours, const std::string& extra, bool at_rest = true)
      : ch(12, 2, 100.0, 4.0, 200.0, 60.0, {0.0, 0.5}, {30.0, 34.0},
           channel_cards(hours, "SALINITY_IC 30 ppt\n" + extra), at_rest) {}
  FlowCase& c() { return ch.c; }
};

std::string dump(FlowCase& c, const std::string& args) {
  const std::string out = c.file("dump.txt");
  EXPECT_EQ(std::system(("h5dump " + args + " > '" + out + "' 2>&1").c_str()), 0);
  return testing::read_file(out);
}

TEST(SalinityFiles, ResultDatasetAndTextFilesCarryTheSalinity) {
  RunChannel r(1.0,
               "TIME_SERIES_1 3 0.0 0.5 1.0\nSALT_OUT_TIMES_LIST 1\nGLOBAL_TECPLOT_FILES ON\n"
               "Q_TRANS_OBS_CELLS_BEGIN\n3\nQ_TRANS_OBS_CELLS_END\nQ_TRANS_RATE_INCREMENT 1800\n"
               "SAVE_POINT Mid 0 650.0 50.0 SALINITY\nSALINITY_OUTPUT_INTERVAL 1800 sec\n"
               "GLOBAL_SUPER_ASCII ON\n");
  FlowCase& c = r.c();
  flow_time_loop(c.sim);
  const SalState& st = c.m.sal_state;
  // Without a version card every group writes into the one result file.
  ASSERT_TRUE(std::filesystem::exists(c.file("case_sol.h5"))) << c.screen();
  // Three steps of "Salinity" in ppt; the last equals the field as the run ended, wet cells.
  const std::string times = dump(c, "-d /run/Salinity/Times '" + c.file("case_sol.h5") + "'");
  EXPECT_NE(times.find("0, 0.5, 1"), std::string::npos) << times;
  const std::string vals =
      dump(c, "-m %.9g -d /run/Salinity/Values -s 2,0 -c 1,24 '" + c.file("case_sol.h5") + "'");
  for (int i : {1, 7, 24})
    EXPECT_NE(vals.find(fmt::format("{:.9g}", static_cast<float>(st.sal(i)))), std::string::npos)
        << i << vals;
  const std::string units = dump(c, "-A -g /run/Salinity '" + c.file("case_sol.h5") + "'");
  EXPECT_NE(units.find("ppt"), std::string::npos) << units;
  // Tecplot: the variable after the flow's, and its block after iwet.
  const std::string tec = testing::read_file(c.file("case_tecplot.dat"));
  EXPECT_NE(tec.find("\"vis\",\"iwet\"\n ,\"sal\"\n zone"), std::string::npos)
      << tec.substr(0, 300);
  // SUPER ASCII: the salinity file at the same three times, listed in the index; its last step
  // holds the field.
  EXPECT_NE(testing::read_file(c.file("case_sol.sup")).find(c.file("case_sal.dat")),
            std::string::npos);
  const std::string sup = testing::read_file(c.file("case_sal.dat"));
  EXPECT_NE(sup.find("Salinity"), std::string::npos) << sup.substr(0, 300);
  const size_t last = sup.rfind("TS ");
  ASSERT_NE(last, std::string::npos) << sup.substr(0, 300);
  for (int i : {1, 7, 24})
    EXPECT_NE(sup.find(fort_1pe(st.sal(i), 12, 5), last), std::string::npos) << i;
  // The observation cell's salinity file and the save point's salinity file: one record at each
  // interval, the last equal to the field.
  const std::string obs = testing::read_file(c.file("case_sal.txt"));
  EXPECT_EQ(testing::records_of(obs).size(), 1u + 3u) << obs;
  EXPECT_NE(obs.find(fort_1pe(st.sal(3), 11, 4)), std::string::npos) << obs;
  bool found = false;
  for (const auto& e : std::filesystem::directory_iterator(c.t.dir())) {
    const std::string name = e.path().filename().string();
    if (name.find("salt") == std::string::npos || !name.ends_with(".sp")) continue;
    found = true;
    const std::string sp = testing::read_file(e.path().string());
    EXPECT_NE(sp.find(fort_1pe(st.sal(c.m.grid.idfull2active(7)), 11, 4)), std::string::npos) << sp;
  }
  EXPECT_TRUE(found);
}

int differing(const Array1<double>& a, const Array1<double>& b, int n) {
  int k = 0;
  for (int i = 1; i <= n; ++i) k += std::memcmp(&a(i), &b(i), sizeof(double)) != 0;
  return k;
}

// A sloshing closed basin whose salinity rises from 30 ppt in the west to 34 ppt in the east.
// A run of 0.4 h, and a run of 0.2 h continued from its hot-start file for 0.2 h more: the same
// salinity, bit for bit.
struct Basin {
  FlowCase c;
  Basin(double hours, const std::string& extra, bool cold) {
    c.write("case.cart", cart_grid(12, 4, 50.0, 50.0, [](int, int) { return 2.0; }));
    c.write("pts.xys", "x y s\n25 25 30\n575 175 34\n");
    c.setup("GRID_FILE case.cart\n" + basic_cards(6.0, "VARIABLE_TIMESTEP OFF\n") +
            fmt::format("SIMULATION_DURATION {} hrs\nCALC_SALINITY ON\nADVECTION_SCHEME HLPA\n",
                        hours) +
            "SALINITY_IC_ASCII " + c.file("pts.xys") + "\n" + extra);
    if (cold) c.set_level([](double x, double) { return 0.2 * (x - 300.0) / 600.0; });
  }
};

TEST(SalinityFiles, AHotStartContinuesBitwise) {
  Basin whole(0.4, "", true);
  flow_time_loop(whole.c.sim);
  Basin first(0.2, "HOT_START_TIME 0.2 hrs\n", true);
  flow_time_loop(first.c.sim);
  ASSERT_TRUE(std::filesystem::exists(first.c.file("Hot_Start.h5")));
  EXPECT_NE(dump(first.c, "-n '" + first.c.file("Hot_Start.h5") + "'")
                .find(" group      /Datasets/Salinity\n"),
            std::string::npos);
  Basin second(0.4, "INITIAL_CONDITION_FILE " + first.c.file("Hot_Start.h5") + "\n", false);
  const int n = whole.c.m.grid.ncells;
  EXPECT_EQ(differing(second.c.m.sal_state.sal, first.c.m.sal_state.sal, n), 0);
  EXPECT_NE(second.c.screen().find(" Read salinity concentrations: "), std::string::npos);
  flow_time_loop(second.c.sim);
  // The continuation counts its steps on from the first run's.
  ASSERT_GT(first.c.m.clock.nstep, 0);
  ASSERT_EQ(whole.c.m.clock.nstep, second.c.m.clock.nstep);
  EXPECT_EQ(differing(second.c.m.flow.p, whole.c.m.flow.p, n), 0);
  EXPECT_EQ(differing(second.c.m.sal_state.sal, whole.c.m.sal_state.sal, n), 0);
  // The salt moved meanwhile.
  EXPECT_NE(whole.c.m.sal_state.sal(1), first.c.m.sal_state.sal(1));
}

// A hot-start file written without salinity: the salinity run warns and starts from zero.
TEST(SalinityFiles, AHotStartWithoutSalinityStartsFromZero) {
  Basin first(0.1, "HOT_START_TIME 0.1 hrs\nCALC_SALINITY OFF\n", true);
  flow_time_loop(first.c.sim);
  ASSERT_TRUE(std::filesystem::exists(first.c.file("Hot_Start.h5")));
  Basin second(0.2, "INITIAL_CONDITION_FILE " + first.c.file("Hot_Start.h5") + "\n", false);
  const std::string screen = second.c.screen();
  EXPECT_NE(screen.find("Unable to find initial salinity concentrations"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Setting salinity concentrations to zero"), std::string::npos);
  const SalState& st = second.c.m.sal_state;
  for (int i = 1; i <= second.c.m.grid.ncells; ++i) {
    EXPECT_EQ(st.sal(i), 0.0) << i;
    EXPECT_EQ(st.sal1(i), 0.0) << i;
  }
}

// A salinity that turns into NaN stops the run with the cell dump and the debug datasets of the
// state it stopped in; in debug mode the assembled equation is reported, and the datasets
// written, before it is solved.
TEST(SalinityFiles, ASalinityThatIsNotANumberStops) {
  for (bool debug : {false, true}) {
    RunChannel r(1.0, debug ? "DEBUG_MODE ON\n" : "");
    FlowCase& c = r.c();
    c.m.sal_state.sal1(5) = std::nan("");
    EXPECT_THROW(c.step(), FatalError);
    const std::string screen = c.screen();
    EXPECT_NE(screen.find("ERROR in solving the salinity transport equation"), std::string::npos);
    EXPECT_NE(screen.find("Salinity transport diverged: the solution is not a number"),
              std::string::npos);
    EXPECT_EQ(screen.find(" su(i)=NaN") != std::string::npos, debug) << screen;
    ASSERT_TRUE(std::filesystem::exists(c.file("case_diag.h5"))) << debug;
    // One time step of the debug datasets at the stop, and one more before the solve in debug
    // mode.
    const std::string times =
        dump(c, "-d /run_diag/Total_Depth_Debug/Times '" + c.file("case_diag.h5") + "'");
    EXPECT_NE(times.find(debug ? "DATASPACE  SIMPLE { ( 2 )" : "DATASPACE  SIMPLE { ( 1 )"),
              std::string::npos)
        << times;
  }
}

}  // namespace
}  // namespace kav::test
