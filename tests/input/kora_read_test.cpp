// Time-step datasets and arrays of model data files, written here with the library and read
// onto Cartesian grids and meshes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input.h"
#include "input/input_test_util.h"
#include "kora/kora.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::fatal_screen;
using testing::holds;
using testing::TempDir;

// Written as every dataset's reference time unless write is told otherwise, and expected back
// unchanged.
constexpr double kRef = 2451544.5;  // 2000-01-01 00:00
// A read must change active cells only. Dummy cells keep 77 after every read, and failed reads
// leave whole arrays at 77.
constexpr double kKeep = 77.0;      // what the caller's arrays hold before a read

// Each test writes its datasets into one file and reads them onto a grid drawn from two strings;
// the arrays are sized for active plus dummy cells.
class KoraRead : public ::testing::Test {
 protected:
  // Two rows of three columns; the north-east input cell (6) is not active.
  KoraRead() : grid(testing::drawn_grid({"22.", "123"})) {
    // Only a path; write creates the file on its first call and opens it on later calls.
    file = tmp.file("data.h5");
    // ncellsD also counts the dummy cells after the active ones, so a read that writes beyond
    // ncells shows up in expect_row.
    values.resize(grid.g.ncellsD, kKeep);
    u.resize(grid.g.ncellsD, kKeep);
    v.resize(grid.g.ncellsD, kKeep);
  }

  void TearDown() override {
    // Every reader closes what it opened, on the fatal paths too.
    int open = -1;
    // kr_all_files counts objects still open in every file. A reader that returns without closing
    // a group, dataset or file leaves a count above 0.
    kr_get_num_open_objects(kr_all_files, open);
    EXPECT_EQ(open, 0);
  }

  // Row k of the scalar test data for input cell f: 10 k + f (cell 6, not active, -999).
  static double datum(int k, int f) { return f == 6 ? -999.0 : 10.0 * k + f; }

  // A dataset group at path with the given rows (vector rows: c = 2 values per input cell),
  // times 0, 1.5, 3, ... and, when wanted, the reference time.
  void write(const std::string& path, const std::vector<std::vector<double>>& rows, int c = 1,
             bool reftime = true) {
    kr_status st = 0;
    kora_id fid = -1;
    // A failed open means the file does not exist yet in this test, so it is created; later
    // datasets go into the same file.
    if (kr_open_file(file, false, fid, st) < 0) {
      ASSERT_EQ(kr_create_file(file, true, fid, st), 0);
    }
    kora_id parent = -1;
    ASSERT_EQ(kr_create_generic_group(fid, "Data", parent, st), 0);
    kora_id ds = -1;
    if (c == 1) {
      // The dataset goes under the group Data, so readers name it as "Data/" plus path.
      ASSERT_EQ(kr_create_scalar_dataset(parent, path, "m", "Hours", -1, ds, st), 0);
    } else {
      ASSERT_EQ(kr_create_vector_dataset(parent, path, "m/s", "Hours", -1, ds, st), 0);
    }
    for (size_t k = 0; k < rows.size(); ++k) {
      // Values per time step divided by values per cell: a vector row of 12 values with c = 2
      // holds 6 cells.
      const int n = static_cast<int>(rows[k].size()) / c;
      if (c == 1) {
        // Row k, counted from 0, is written at 1.5 k hours, giving times 0, 1.5 and 3 for three
        // rows.
        ASSERT_GE(kr_write_scalar_timestep(ds, 1.5 * k, n, rows[k].data(), st), 0);
      } else {
        ASSERT_GE(kr_write_vector_timestep(ds, 1.5 * k, n, c, rows[k].data(), st), 0);
      }
    }
    if (reftime) {
      ASSERT_GE(kr_write_reftime(ds, kRef, st), 0);
    }
    ASSERT_EQ(kr_close_file(fid, st), 0);
  }

  // Rows of the scalar test data, ncellsfull (+ extra) values each.
  std::vector<std::vector<double>> rows(int steps, int extra = 0) const {
    // Row k - 1 holds datum(k, f) for input cells f = 1 to ncellsfull + extra; with extra 3 on
    // this grid, a row has 9 values.
    std::vector<std::vector<double>> r(static_cast<size_t>(steps));
    for (int k = 1; k <= steps; ++k) {
      for (int f = 1; f <= grid.g.ncellsfull + extra; ++f)
        r[static_cast<size_t>(k - 1)].push_back(datum(k, f));
    }
    return r;
  }

  // Active cells hold row k; dummy cells keep what they had.
  void expect_row(const Array1<double>& a, int k, double scale = 1.0) {
    const GridGeometry& g = grid.g;
    // idmap turns active cell i into its input cell number, and the row's value for that input
    // cell is what cell i must hold.
    for (int i = 1; i <= g.ncells; ++i) EXPECT_EQ(a(i), scale * datum(k, g.idmap(i))) << i;
    // The grid must have dummy cells, otherwise the check below would test nothing.
    ASSERT_GT(g.ncellsD, g.ncells);
    for (int i = g.ncells + 1; i <= g.ncellsD; ++i) EXPECT_EQ(a(i), kKeep) << i;
  }

  TempDir tmp;
  testing::DrawnGrid grid;
  CapturedDiag cd;
  std::string file;
  Array1<double> values, u, v;
};

// Three steps at 0, 1.5 and 3 hours: the last-step reader gives step 3 with the time 3.0 and the
// reference time.
TEST_F(KoraRead, LastStepWithItsTimeAndTheReferenceTime) {
  write("Depth", rows(3));
  int ntimes = 0;
  double reftime = 0.0, time = 0.0;
  EXPECT_GE(read_kora_scal_last(grid.g, file, "Data/Depth", ntimes, values, reftime, time, cd.d),
            0);
  EXPECT_EQ(ntimes, 3);
  EXPECT_EQ(time, 3.0);
  EXPECT_EQ(reftime, kRef);
  expect_row(values, 3);
  EXPECT_TRUE(cd.screen().empty());

  // Vectors: u is the row, v its double.
  std::vector<std::vector<double>> vec(2);
  for (int k = 1; k <= 2; ++k) {
    for (int f = 1; f <= 6; ++f) {
      vec[static_cast<size_t>(k - 1)].push_back(datum(k, f));
      vec[static_cast<size_t>(k - 1)].push_back(2.0 * datum(k, f));
    }
  }
  write("Velocity", vec, 2);
  // With two vector steps, the last is step 2 at 1.5 hours. The scalar dataset written earlier in
  // the same file is still read afterwards.
  EXPECT_GE(read_kora_vec_last(grid.g, file, "Data/Velocity", ntimes, u, v, reftime, time, cd.d),
            0);
  EXPECT_EQ(ntimes, 2);
  EXPECT_EQ(time, 1.5);
  expect_row(u, 2);
  expect_row(v, 2, 2.0);

  // The first-step readers.
  EXPECT_GE(read_kora_vec(grid.g, file, "Data/Velocity", u, v, cd.d), 0);
  expect_row(u, 1);
  expect_row(v, 1, 2.0);
  EXPECT_GE(read_kora_scal(grid.g, file, "Data/Depth", values, cd.d), 0);
  expect_row(values, 1);
  EXPECT_TRUE(cd.screen().empty());
}

TEST_F(KoraRead, StepReadersWarnAndLeaveTheArraysForAStepThatIsNotThere) {
  write("Depth", rows(3));
  double time = -5.0;
  // Steps are numbered from 1; step 2 lies at 1.5 hours.
  EXPECT_GE(read_kora_scal_step(grid.g, file, "Data/Depth", 2, time, values, cd.d), 0);
  EXPECT_EQ(time, 1.5);
  expect_row(values, 2);
  EXPECT_TRUE(cd.screen().empty());

  Array1<double> before = values;
  time = -5.0;
  // Step 4 of 3 gives 3, not a negative code, and the values and the time keep what they had.
  EXPECT_EQ(read_kora_scal_step(grid.g, file, "Data/Depth", 4, time, values, cd.d), 3);
  EXPECT_EQ(values, before);
  EXPECT_EQ(time, -5.0);
  EXPECT_TRUE(holds(cd.screen(), "WARNING: Could not read scalar time step\n  File: " + file +
                                     "\n  Path: Data/Depth\n  Time Step: 4\n"));

  cd.out.str("");
  // One step of 12 ones makes 6 cells of two components, so step 2 is not there.
  write("Velocity", {std::vector<double>(12, 1.0)}, 2);
  EXPECT_EQ(read_kora_vec_step(grid.g, file, "Data/Velocity", 2, time, u, v, cd.d), 3);
  EXPECT_EQ(u, Array1<double>(grid.g.ncellsD, kKeep));
  // The vector warning is worded differently and spells "Time step" in lower case; it is matched
  // as written.
  EXPECT_TRUE(holds(cd.screen(), "WARNING: Could not vector time step values\n  File: " + file +
                                     "\n  Path: Data/Velocity\n  Time step: 2\n"));
}

// The step nearest to a time (steps at 0, 1.5 and 3 h): halfway between two the earlier; within
// 0.001 of a step silently; farther from every step with the warning, the nearest read all the
// same; with the reference time. A missing dataset: -2 and nothing else.
TEST_F(KoraRead, TimeReadersTakeTheNearestStep) {
  write("Depth", rows(3));
  struct Case {
    double time;
    int step;
    bool warns;
  };
  // 0.75 lies halfway between 0 and 1.5 and takes step 1. 1.5005 and 1.4995 lie 0.0005 from 1.5
  // and take step 2 silently, while 1.502 lies 0.002 away and warns. 100 and -1 fall to the last
  // and the first step.
  const Case cases[] = {{0.75, 1, true}, {1.5005, 2, false}, {1.4995, 2, false}, {1.502, 2, true},
                        {2.9, 3, true},  {100.0, 3, true},   {-1.0, 1, true},    {3.0, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    cd.out.str("");
    double reftime = 0.0;
    EXPECT_GE(read_kora_scal_time(grid.g, file, "Data/Depth", c.time, values, reftime, cd.d), 0);
    expect_row(values, c.step);
    EXPECT_EQ(reftime, kRef);
    EXPECT_EQ(holds(cd.screen(), "WARNING: Could not find time:\n  File: " + file +
                                     "\n  Path: Data/Depth\n  Time: "),
              c.warns)
        << cd.screen();
  }
  cd.out.str("");
  double reftime = 0.0;
  EXPECT_GE(read_kora_scal_time(grid.g, file, "Data/Depth", 1.502, values, reftime, cd.d), 0);
  // The warning gives the requested time with four decimals, in hours.
  EXPECT_TRUE(holds(cd.screen(), "  Time: 1.5020 hrs\n")) << cd.screen();

  std::vector<std::vector<double>> vec(2);
  for (int k = 1; k <= 2; ++k)
    for (int f = 1; f <= 6; ++f) {
      vec[static_cast<size_t>(k - 1)].push_back(datum(k, f));
      vec[static_cast<size_t>(k - 1)].push_back(-datum(k, f));
    }
  // This dataset is written without a reference time. The read still delivers step 2, the one
  // nearest 1.4, and gives reftime -999 with a warning.
  write("Velocity", vec, 2, false);
  cd.out.str("");
  EXPECT_GE(read_kora_vec_time(grid.g, file, "Data/Velocity", 1.4, u, v, reftime, cd.d), 0);
  expect_row(u, 2);
  expect_row(v, 2, -1.0);
  EXPECT_EQ(reftime, -999.0);
  EXPECT_TRUE(holds(cd.screen(), "WARNING: Could not read reference time from\n  File: " + file +
                                     "\n  Path: Data/Velocity\n"));
  const Array1<double> before = values;
  // A dataset that is not there gives -2 and leaves the values as they were.
  EXPECT_EQ(read_kora_scal_time(grid.g, file, "Data/Nothing", 1.0, values, reftime, cd.d), -2);
  EXPECT_EQ(values, before);
}

TEST_F(KoraRead, MissingDatasetsAndFiles) {
  write("Depth", rows(1));
  int ntimes = -1;
  double reftime = 1.0, time = 1.0;
  // Silently -2 to the readers whose callers look for another dataset.
  EXPECT_EQ(read_kora_scal_step(grid.g, file, "Data/Nothing", 1, time, values, cd.d), -2);
  EXPECT_EQ(read_kora_vec_step(grid.g, file, "Data/Nothing", 1, time, u, v, cd.d), -2);
  EXPECT_EQ(read_kora_scal_last(grid.g, file, "Data/Nothing", ntimes, values, reftime, time, cd.d),
            -2);
  EXPECT_EQ(read_kora_vec_last(grid.g, file, "Data/Nothing", ntimes, u, v, reftime, time, cd.d),
            -2);
  EXPECT_TRUE(cd.screen().empty());
  // The step count and the values keep their earlier contents when the dataset is missing.
  EXPECT_EQ(ntimes, -1);
  EXPECT_EQ(values, Array1<double>(grid.g.ncellsD, kKeep));

  // Fatal to the first-step readers.
  const std::string named = "\n  File: " + file + "\n  Path: Data/Nothing\n";
  EXPECT_TRUE(
      holds(fatal_screen(cd, [&] { read_kora_scal(grid.g, file, "Data/Nothing", values, cd.d); }),
            "ERROR: Could not open dataset from" + named));
  EXPECT_TRUE(
      holds(fatal_screen(cd, [&] { read_kora_vec(grid.g, file, "Data/Nothing", u, v, cd.d); }),
            "ERROR: Could not open dataset from" + named));

  const std::string missing = tmp.file("missing.h5");
  // Unary + turns each captureless lambda into a plain function pointer, so all three share one
  // type and can stand in one initializer list.
  const auto calls = {
      +[](const GridGeometry& g, const std::string& f, Array1<double>& a, Diag& d) {
        read_kora_scal(g, f, "Data/Depth", a, d);
      },
      +[](const GridGeometry& g, const std::string& f, Array1<double>& a, Diag& d) {
        double t = 0.0;
        read_kora_scal_step(g, f, "Data/Depth", 1, t, a, d);
      },
      +[](const GridGeometry& g, const std::string& f, Array1<double>& a, Diag& d) {
        int n = 0;
        double r = 0.0, t = 0.0;
        read_kora_scal_last(g, f, "Data/Depth", n, a, r, t, d);
      },
  };
  for (auto call : calls) {
    // Each of these readers stops the run when the file itself is missing, including those that
    // give -2 for a missing dataset.
    EXPECT_TRUE(holds(fatal_screen(cd, [&] { call(grid.g, missing, values, cd.d); }),
                      "ERROR: Could not open file: " + missing + "\n"));
  }
}

TEST_F(KoraRead, TimesThatCannotBeReadGiveMinus999WithTheRowStillDelivered) {
  // Two steps, written without a reference time.
  write("Depth", rows(2), 1, false);
  int ntimes = 0;
  double reftime = 0.0, time = 0.0;
  EXPECT_GE(read_kora_scal_last(grid.g, file, "Data/Depth", ntimes, values, reftime, time, cd.d),
            0);
  // The reference time is -999 with a warning, while the last time 1.5 and its row still arrive.
  EXPECT_EQ(reftime, -999.0);
  EXPECT_EQ(time, 1.5);
  expect_row(values, 2);
  EXPECT_TRUE(holds(cd.screen(), "WARNING: Could not read reference time from\n  File: " + file +
                                     "\n  Path: Data/Depth\n"));
}

TEST_F(KoraRead, RowsShorterThanTheGridAreFatalAndLongerOnesWarn) {
  // A row of 4 values for a grid of 6 input cells; the vector dataset below holds 8 values, or 4
  // cells of two components.
  write("Short", {std::vector<double>(4, 1.0)});
  write("ShortVec", {std::vector<double>(8, 1.0)}, 2);
  int ntimes = 0;
  double reftime = 0.0, time = 0.0;
  const auto named = [&](const std::string& path) {
    return "\n  File: " + file + "\n  Path: Data/" + path + "\n";
  };
  // The scalar first-step reader returns -1 with the values untouched, for its caller to name
  // the data it wanted; its stopping form and the vector reader stop the run.
  EXPECT_EQ(read_kora_scal(grid.g, file, "Data/Short", values, cd.d), -1);
  // Nothing is written into the array when the row is too short.
  EXPECT_EQ(values, Array1<double>(grid.g.ncellsD, kKeep));
  EXPECT_TRUE(holds(
      fatal_screen(cd, [&] { read_kora_scal_or_stop(grid.g, file, "Data/Short", values, cd.d); }),
      "ERROR: Could not read scalar dataset from" + named("Short")));
  EXPECT_TRUE(
      holds(fatal_screen(cd, [&] { read_kora_vec(grid.g, file, "Data/ShortVec", u, v, cd.d); }),
            "ERROR: Could not read vector dataset from" + named("ShortVec")));
  EXPECT_TRUE(holds(fatal_screen(cd,
                                 [&] {
                                   read_kora_scal_last(grid.g, file, "Data/Short", ntimes, values,
                                                       reftime, time, cd.d);
                                 }),
                    "ERROR: Could not read last time step scalar values from" + named("Short") +
                        "  Time step: 1\n"));
  // A hot start must not go on with velocities as they were set up.
  EXPECT_TRUE(holds(fatal_screen(cd,
                                 [&] {
                                   read_kora_vec_last(grid.g, file, "Data/ShortVec", ntimes, u, v,
                                                      reftime, time, cd.d);
                                 }),
                    "ERROR: Could not read last time step vector values from" + named("ShortVec") +
                        "  Time step: 1\n"));

  cd.out.str("");
  // Three extra values give rows of 9 for a grid of 6. The read warns, and the active cells still
  // get their own input cells' values from row 1.
  write("Long", rows(1, 3));
  EXPECT_GE(read_kora_scal(grid.g, file, "Data/Long", values, cd.d), 0);
  expect_row(values, 1);
  EXPECT_TRUE(holds(cd.screen(), "WARNING: Dataset rows hold more values than the grid has cells" +
                                     named("Long") + "  Values per time step: 9  Grid: 6\n"));
}

TEST_F(KoraRead, MeshCellsTakeTheMeanOfTheirNodes) {
  // Two triangles of a square; the dataset holds one value per node.
  GridSettings gs;
  // Four nodes and two triangles that share nodes 1 and 3.
  gs.grid_file = tmp.write("mesh.2dm",
                           "MESH2D\nE3T 1 1 2 3 1\nE3T 2 1 3 4 1\nND 1 0.0 0.0 1.0\n"
                           "ND 2 2.0 0.0 2.0\nND 3 2.0 2.0 3.0\nND 4 0.0 2.0 4.0\n");
  GridGeometry mesh;
  MeshDumps dumps;
  grid_read_2dm(gs, mesh, dumps, cd.d);
  grid_geometry_unstructured(mesh, dumps, cd.d);
  // ncellsfull equals the node count 4 here, matching the four values in the dataset's row.
  ASSERT_EQ(mesh.ncellsfull, 4);
  write("Nodes", {{1.0, 2.0, 6.0, 4.0}});
  Array1<double> a(mesh.ncellsD, kKeep);
  EXPECT_GE(read_kora_scal(mesh, file, "Data/Nodes", a, cd.d), 0);
  // Cell 1 joins nodes 1, 2 and 3, so (1 + 2 + 6) / 3 = 3; cell 2 joins nodes 1, 3 and 4, giving
  // 11 / 3.
  EXPECT_EQ(a(1), 3.0);
  EXPECT_NEAR(a(2), (1.0 + 6.0 + 4.0) / 3.0, 1e-12);
  for (int i = mesh.ncells + 1; i <= mesh.ncellsD; ++i) EXPECT_EQ(a(i), kKeep);
}

TEST_F(KoraRead, SeriesArraysAndTheirFailures) {
  kr_status st = 0;
  kora_id fid = -1, grp = -1;
  ASSERT_EQ(kr_create_file(file, true, fid, st), 0);
  ASSERT_EQ(kr_create_generic_group(fid, "Curves/Tide", grp, st), 0);
  const std::vector<double> flow = {0.5, -1.25, 3.0};
  // Writes a float property array of three values under Curves/Tide.
  ASSERT_GE(kr_write_property_float(grp, "Flow", 3, flow.data(), -1, st), 0);
  ASSERT_EQ(kr_close_file(fid, st), 0);

  EXPECT_EQ(read_kora_series(file, "Curves/Tide", "Flow", cd.d).vec(), flow);
  // A missing array in an existing group and a missing group each stop the run, naming the file,
  // group and array.
  for (const auto& missing :
       {std::pair<std::string, std::string>{"Curves/Tide", "Times"}, {"Curves/Wind", "Flow"}}) {
    const std::string& group = missing.first;
    const std::string& name = missing.second;
    EXPECT_TRUE(holds(fatal_screen(cd, [&] { read_kora_series(file, group, name, cd.d); }),
                      "ERROR: Could not read array from\n  File: " + file + "\n  Group: " + group +
                          "\n  Array: " + name + "\n"));
  }

  // The one reader of such arrays, on a group already open: any length, a given length, or none.
  ASSERT_GE(kr_open_file(file, true, fid, st), 0);
  ASSERT_GE(kr_open_group(fid, "Curves/Tide", grp, st), 0);
  Array1<double> out;
  // A length of -1 takes any length; a length other than the stored 3, or a name not in the group,
  // gives false.
  EXPECT_TRUE(read_kora_array(grp, "Flow", -1, out));
  EXPECT_EQ(out.vec(), flow);
  EXPECT_TRUE(read_kora_array(grp, "Flow", 3, out));
  EXPECT_FALSE(read_kora_array(grp, "Flow", 4, out));
  EXPECT_FALSE(read_kora_array(grp, "Times", -1, out));
  // Both closes are needed for TearDown's count of open objects to be 0.
  kr_close_group(grp, st);
  kr_close_file(fid, st);
}

}  // namespace
}  // namespace kav
