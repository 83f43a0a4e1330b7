// The program on a sediment run stopped half way through a statistics window and continued from
// its hot-start file: every dataset of its results, its statistics and its closing hot-start file
// has the bits of the run that never stopped, compared by h5py.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// For each pair of files named after it, every dataset of the first file and of the second, by
// name, bit for bit: a line "file" with the pair's first name, the names that differ or that only
// one file holds, and last the count of datasets compared (or the error that stopped the reading).
// One process for every pair: python3 takes longer to start with h5py than to compare the files.
// Exit status 77 when there is no h5py (as 127 when there is no python3).
constexpr const char* kCompare = R"PY(
import sys
try:
    import h5py
except Exception:
    sys.exit(77)
def sets(path):
    out = {}
    with h5py.File(path, 'r') as f:
        def take(name, obj):
            if isinstance(obj, h5py.Dataset) and obj.dtype.kind in 'fiu':
                out[name] = (obj.dtype.str, obj.shape, obj[()].tobytes())
        f.visititems(take)
    return out
args = sys.argv[1:]
for first, second in zip(args[0::2], args[1::2]):
    print('file', first)
    try:
        a, b = sets(first), sets(second)
    except Exception as e:
        print('error:', e)
        continue
    for n in sorted(n for n in set(a) | set(b) if a.get(n) != b.get(n)):
        print('differs:', n)
    print('compared', len(a))
)PY";

// The part of the comparison's output about the pair whose first file is `file`.
std::string pair_report(const std::string& out, const std::string& file) {
  const size_t at = out.find("file " + file + "\n");
  if (at == std::string::npos) return {};
  const size_t from = out.find('\n', at) + 1;
  const size_t next = out.find("file ", from);
  return out.substr(from, next == std::string::npos ? std::string::npos : next - from);
}

TEST(SedimentHotStart, TheProgramContinuesASedimentRunWithStatisticsBitwise) {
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
  // The classes' own concentrations are read without a line.
  EXPECT_EQ(screen.find("Read sediment concentration"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Unable to find"), std::string::npos) << screen;
  const std::vector<std::string> files = {"case_sol.h5", "case_stat.h5", "Hot_Start.h5"};
  std::string pairs;
  for (const std::string& file : files)
    pairs += " '" + whole.file(file) + "' '" + split.file(file) + "'";
  whole.write("compare.py", kCompare);
  const std::string out = whole.file("compare.txt");
  const int status = std::system(
      ("/usr/bin/python3 '" + whole.file("compare.py") + "'" + pairs + " > '" + out + "' 2>&1")
          .c_str());
  const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (rc == 77 || rc == 127) GTEST_SKIP() << "no python3 with h5py";
  EXPECT_EQ(rc, 0) << testing::read_file(out);
  const std::string report = testing::read_file(out);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string part = pair_report(report, whole.file(file));
    EXPECT_EQ(part.find("differs:"), std::string::npos) << part;
    EXPECT_EQ(part.find("error:"), std::string::npos) << part;
    EXPECT_NE(part.find("compared"), std::string::npos) << report;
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

  // A file with a total of all classes in place of theirs: the total is named, in its own words.
  {
    std::filesystem::copy_file(split.file("Hot_Start.h5"), split.file("total.h5"));
    const hid_t f = H5Fopen(split.file("total.h5").c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    EXPECT_GE(H5Lmove(f, "Datasets/Concentration_01", f, "Datasets/Concentration", H5P_DEFAULT,
                      H5P_DEFAULT),
              0);
    for (const char* k : {"02", "03"})
      EXPECT_GE(H5Ldelete(f, (std::string("Datasets/Concentration_") + k).c_str(), H5P_DEFAULT), 0);
    H5Fclose(f);
  }
  split.write("case.kvcards", basin_cards("INITIAL_CONDITION_FILE total.h5\n"
                                          "SIMULATION_DURATION 0.2 hrs\nHOT_START_TIME 0.2 hrs\n"));
  ASSERT_EQ(run_program(split, "case.kvcards"), 0) << testing::read_file(split.file("screen.txt"));
  const std::string total = testing::read_file(split.file("screen.txt"));
  EXPECT_NE(total.find(" Read sediment concentration: Datasets/Concentration"), std::string::npos)
      << total;
  EXPECT_EQ(total.find("Read sediment concentrations"), std::string::npos) << total;
}

}  // namespace
}  // namespace kav::test
