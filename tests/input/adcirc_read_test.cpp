// ADCIRC global output files, read record by record as the nested boundaries read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input.h"
#include "input/input_test_util.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::fatal_screen;
using testing::holds;
using testing::TempDir;

// The second line carries the header values, among them the node count 3 that header_nodes()
// reports; every ADCIRC file in these tests starts with this header.
const std::string kHeader3 = "ADCIRC run of the bay\n   2   3   1800.0   18   1\n";

// Counts overlapping occurrences too, because each search restarts one character past the last
// hit: "aaa" holds "aa" twice.
int adcirc_count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Both texts hold the same two records, and both must read back the same values. The second text
// puts two pairs on a line, splits one pair with a comma and ends a line with a word the read does
// not need.
TEST(Adcirc, WaterLevelRecordsHoweverThePairsAreSpread) {
  TempDir tmp;
  CapturedDiag cd;
  const std::string one_per_line = kHeader3 +
                                   "  1800.0  18\n1 0.5\n2 -0.25\n3 1.0E-01\n"
                                   "  3600.0  36\n3 0.75\n1 0.0\n2 -99999.0\n";
  const std::string two_per_line = kHeader3 +
                                   "  1800.0  18\n1 0.5 2 -0.25\n3 1.0E-01 ignored\n"
                                   "  3600.0  36\n3 0.75, 1 0.0\n2 -99999.0\n";
  // One CapturedDiag serves both texts, so the check after the loop covers every read of both.
  for (const std::string& text : {one_per_line, two_per_line}) {
    AdcircFile f(tmp.write("fort.63", text), cd.d);
    EXPECT_EQ(f.header_nodes(), 3);
    double t = 0.0;
    Array1<double> wse(3, 0.0);
    // Each call takes the next record from where the last one stopped: its time stamp, then one
    // node-value pair per grid node.
    read_fort63(f, 3, t, wse, cd.d);
    EXPECT_EQ(t, 1800.0);
    // 1.0E-01 compares equal to the literal 0.1 because both go through the same decimal parse.
    EXPECT_EQ(wse.vec(), (std::vector<double>{0.5, -0.25, 0.1}));
    // Node numbers are not looked at: the k-th pair fills position k.
    read_fort63(f, 3, t, wse, cd.d);
    EXPECT_EQ(t, 3600.0);
    // -99999.0 comes through as an ordinary value and is not replaced by anything.
    EXPECT_EQ(wse.vec(), (std::vector<double>{0.75, 0.0, -99999.0}));
    // One record too many.
    EXPECT_TRUE(holds(fatal_screen(cd, [&] { read_fort63(f, 3, t, wse, cd.d); }),
                      "ERROR: Could not read time stamp information in\n  ADCIRC fort.63 file\n"
                      "  timesec= 3600\n  ierr= -1\n"));
  }
  EXPECT_TRUE(cd.screen().empty() || cd.screen().find("WARNING") == std::string::npos);
}

TEST(Adcirc, VelocityRecordsAndTheirLargeValues) {
  TempDir tmp;
  CapturedDiag cd;
  const std::string text = kHeader3 +
                           "  600.0 6\n7 0.1 0.2 99\n2 5.0 -5.0\n3\n-5.01 0.0\n"
                           "  1200.0 12\n1 5.01 0.0\n2 -5.01 6.0\n3 0 0\n";
  AdcircFile f(tmp.write("fort.64", text), cd.d);
  double t = 0.0;
  Array1<double> un(3, 0.0), vn(3, 0.0);
  read_fort64(f, 3, t, un, vn, cd.d);
  EXPECT_EQ(t, 600.0);
  EXPECT_EQ(un.vec(), (std::vector<double>{0.1, 5.0, -5.01}));
  EXPECT_EQ(vn.vec(), (std::vector<double>{0.2, -5.0, 0.0}));
  // 5.0 is within the limit; -5.01 beyond it.
  EXPECT_EQ(adcirc_count_of(cd.screen(), "WARNING: Large velocities found in"), 1);
  EXPECT_TRUE(holds(cd.screen(), "  ADCIRC fort.64 file\n  k= 3\n  un(k)= -5.01\n  vn(k)= 0\n"));
  // Emptying the captured stream makes the count below cover the second record alone. Node 1 has
  // one large component and node 2 has two, which gives two warnings, not three.
  cd.out.str("");
  read_fort64(f, 3, t, un, vn, cd.d);
  // One warning per node, however many of its components are large.
  EXPECT_EQ(adcirc_count_of(cd.screen(), "WARNING: Large velocities found in"), 2);
}

TEST(Adcirc, CutRecordsAndAnotherGridsFileStopTheRun) {
  TempDir tmp;
  CapturedDiag cd;
  double t = 0.0;
  Array1<double> a(3, 0.0), b(3, 0.0);
  {
    // The third pair has a node number but no value, and the file ends there.
    AdcircFile f(tmp.write("fort.63", kHeader3 + "  1800.0\n1 0.5\n2 -0.25\n3\n"), cd.d);
    EXPECT_TRUE(holds(fatal_screen(cd, [&] { read_fort63(f, 3, t, a, cd.d); }),
                      "ERROR: Could not read water level data in\n  ADCIRC fort.63 file\n"));
  }
  {
    AdcircFile f(tmp.write("fort.64", kHeader3 + "  1800.0\n1 0.5 0.5\n2 -0.25\n"), cd.d);
    EXPECT_TRUE(holds(fatal_screen(cd, [&] { read_fort64(f, 3, t, a, b, cd.d); }),
                      "ERROR: Could not read velocity data in\n  ADCIRC fort.64 file\n  k= 2\n"));
  }
  {
    // A word that is not a number stops the read with the same message as a cut record, naming the
    // node k where the read failed.
    AdcircFile f(tmp.write("fort.64", kHeader3 + "  1800.0\n1 0.5 0.5\n2 x 1\n"), cd.d);
    EXPECT_TRUE(holds(fatal_screen(cd, [&] { read_fort64(f, 3, t, a, b, cd.d); }),
                      "ERROR: Could not read velocity data in\n  ADCIRC fort.64 file\n  k= 2\n"));
  }
  // A file of another grid would be read out of step.
  {
    const std::string file = tmp.write("fort.63", kHeader3 + "  1800.0\n1 0.5\n2 -0.25\n3 0\n");
    AdcircFile f(file, cd.d);
    Array1<double> four(4, 0.0);
    // The header says 3 nodes while the caller's grid has 4; the message names the file and both
    // counts.
    EXPECT_TRUE(holds(fatal_screen(cd, [&] { read_fort63(f, 4, t, four, cd.d); }),
                      "ERROR: Number of nodes differs from the ADCIRC grid in\n  ADCIRC fort.63 "
                      "file\n  File: " +
                          file + "\n  Nodes in the file: 3\n  Nodes of the grid: 4\n"));
  }
  // A missing header line, a count that is not a number and a count of 0 each fail in the
  // constructor, before any record is read.
  for (const std::string& text : {std::string("only a title\n"), std::string("title\n 2 many\n"),
                                  std::string("title\n 2 0\n")}) {
    const std::string file = tmp.write("fort.63", text);
    EXPECT_TRUE(holds(fatal_screen(cd, [&] { AdcircFile f(file, cd.d); }),
                      "ERROR: Could not read header of ADCIRC file\n  File: " + file))
        << text;
  }
  // tmp.file only names a path in the temporary directory; nothing is written there, so the
  // constructor finds no file.
  const std::string missing = tmp.file("fort.99");
  EXPECT_TRUE(holds(fatal_screen(cd, [&] { AdcircFile f(missing, cd.d); }),
                    "ERROR: Could not find file: " + missing));
}

}  // namespace
}  // namespace kav
