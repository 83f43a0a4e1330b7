// The program on a sediment run stopped half way through a statistics window and continued from
// its hot-start file: every dataset of its results, its statistics and its closing hot-start file
// has the bits of the run that never stopped, compared by h5py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "flow/flow_case.h"
#include "output/bank_program.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace kav::test {
namespace {

// A closed basin of 8 by 4 cells of 50 m, 0.5 m deep at its west end to 1.2 m at its east end,
// over three classes of fine sand, under a gale of 30 m/s from the west; flow and sediment
// statistics over windows of 0.1 h, results every 0.05 h. (Open boundaries are left out: their
// ghost cells are not carried by the hot-start file, so a restart there is not bitwise.)
void write_basin(const testing::TempDir& t) {
  t.write("case.cart", cart_grid(8, 4, 50.0, 50.0, [](int i, int) { return 0.4 + 0.1 * i; }));
  t.write("ws.xys", "XYS 1 2 speed\n0 30\n10 30\n");
  t.write("wd.xys", "XYS 1 2 direction\n0 270\n10 270\n");
}

std::string basin_cards(const std::string& extra) {
  return "GRID_FILE case.cart\n" + basic_cards(6.0, "VARIABLE_TIMESTEP OFF\n") +
         "SIMULATION_LABEL run\nWIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n"
         "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.07 0.1 0.2\n"
         "SEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 1\nGLOBAL_SEDIMENT_BALANCE ON\n"
         "GLOBAL_STATISTICS 0 0.2 0.1\nSEDIMENT_STATISTICS 0 0.2 0.1\n"
         "TIME_LIST_1 1 0.0 0.2 0.05\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
         "SED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nCONC_FRAC_OUTPUT ON\n"
         "THICKNESS_OUTPUT ON\nBED_FRAC_OUTPUT ON\n" +
         extra + "END_PARAMETERS\n";
}

// Every dataset of the first file and of the second, by name, bit for bit; the names that differ
// or that only one file holds are printed. The count of datasets compared is printed last.
constexpr const char* kCompare = R"PY(
import sys, h5py, numpy as np
def sets(path):
    out = {}
    with h5py.File(path, 'r') as f:
        def take(name, obj):
            if isinstance(obj, h5py.Dataset) and obj.dtype.kind in 'fiu':
                out[name] = (obj.dtype.str, obj.shape, obj[()].tobytes())
        f.visititems(take)
    return out
a, b = sets(sys.argv[1]), sets(sys.argv[2])
bad = sorted(n for n in set(a) | set(b) if a.get(n) != b.get(n))
for n in bad:
    print('differs:', n)
print('compared', len(a))
sys.exit(1 if bad else 0)
)PY";

TEST(SedimentHotStart, TheProgramContinuesASedimentRunWithStatisticsBitwise) {
  if (std::system("/usr/bin/python3 -c 'import h5py' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no python3 with h5py";
  testing::TempDir whole, split;
  write_basin(whole);
  write_basin(split);
  whole.write("case.kvcards", basin_cards("SIMULATION_DURATION 0.2 hrs\nHOT_START_TIME 0.2 hrs\n"));
  ASSERT_EQ(run_program(whole, "case.kvcards"), 0) << testing::read_file(whole.file("screen.txt"));
  split.write("case.kvcards",
              basin_cards("SIMULATION_DURATION 0.15 hrs\nHOT_START_TIME 0.15 hrs\n"));
  ASSERT_EQ(run_program(split, "case.kvcards"), 0) << testing::read_file(split.file("screen.txt"));
  split.write("case.kvcards", basin_cards("INITIAL_CONDITION_FILE Hot_Start.h5\n"
                                          "SIMULATION_DURATION 0.2 hrs\nHOT_START_TIME 0.2 hrs\n"));
  ASSERT_EQ(run_program(split, "case.kvcards"), 0) << testing::read_file(split.file("screen.txt"));
  const std::string screen = testing::read_file(split.file("screen.txt"));
  EXPECT_NE(screen.find("Read sediment concentrations"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Unable to find"), std::string::npos) << screen;
  whole.write("compare.py", kCompare);
  for (const char* file : {"case_sol.h5", "case_stat.h5", "Hot_Start.h5"}) {
    SCOPED_TRACE(file);
    const std::string out = whole.file("compare.txt");
    const std::string cmd = "/usr/bin/python3 '" + whole.file("compare.py") + "' '" +
                            whole.file(file) + "' '" + split.file(file) + "' > '" + out + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << testing::read_file(out);
    EXPECT_NE(testing::read_file(out).find("compared"), std::string::npos)
        << testing::read_file(out);
  }
  // The wind stirred the sand up and moved the bed in the window under way at the restart.
  const testing::Stored conc = testing::read_stored(whole.file("case_sol.h5"), "run/Concentration");
  const testing::Stored bed =
      testing::read_stored(whole.file("case_sol.h5"), "run/Morphology_Change");
  ASSERT_EQ(conc.rows.size(), 5u);
  ASSERT_EQ(bed.rows.size(), 5u);
  double cmax = 0.0, zmax = 0.0;
  for (size_t k = 0; k < conc.rows[4].size(); ++k) {
    cmax = std::max(cmax, conc.rows[4][k]);
    zmax = std::max(zmax, std::abs(bed.rows[4][k]));
  }
  EXPECT_GT(cmax, 1e-5);
  EXPECT_GT(zmax, 1e-7);
}

}  // namespace
}  // namespace kav::test
