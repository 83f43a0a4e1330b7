// ASCII dataset files: read back what the SUPER ASCII writers write, and the card format's
// blocks, time steps and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "input/input.h"
#include "input/input_test_util.h"
#include "output/text_output.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::fatal_screen;
using testing::holds;
using testing::read_file;
using testing::TempDir;

// Written as a value to mark it missing; the reader gives -999 in its place.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts overlapping occurrences too, because each search restarts one character past the last
// hit.
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Five cells (three of them active) written at 0 and 1 hour, scalar and vector, then read back.
TEST(AsciiDataset, OutputsReadBackAsWritten) {
  TempDir tmp;
  CapturedDiag cd;
  const int ncells = 3;
  // The fields are the path prefix, the active cell count, the reference time as a Julian day and
  // the grid's angle in degrees. The angle is borne out by the rotated velocities checked below.
  SuperAscii s{tmp.file("bay"), ncells, 2456975.625, 90.0};
  // Runs before any writer. The index file bay_sol.sup it starts gets one DATA line per dataset
  // file, as checked below.
  super_files_init(s.prefix, cd.d);
  const std::vector<std::vector<double>> steps = {{1.0, -2.5e-3, kNaN}, {123456.7, 0.0, -7.25}};
  const Array1<double> unit_x(ncells, 1.0), zero(ncells, 0.0);
  Array1<double> v_nan(ncells, 0.0);
  // Only v is missing at cell 2, yet both components of that cell read back as -999.
  v_nan(2) = kNaN;  // only the second component is missing
  // Step k is written at k hours, so the file's times read back as 0 and 1.
  for (int k = 0; k < 2; ++k) {
    Array1<double> a(ncells);
    a.vec() = steps[static_cast<size_t>(k)];
    write_ascii_scal(s, k, "Water_Elevation", "wse", a, cd.d);
    write_ascii_vec(s, k, "Current_Velocity", "vel", unit_x, v_nan, cd.d);
  }
  EXPECT_TRUE(cd.screen().empty()) << cd.screen();

  const std::string text = read_file(tmp.file("bay_wse.dat"));
  EXPECT_EQ(count_of(text, "\nTS "), 2);
  // Two writes leave a single ENDDS, at the very end of the file.
  EXPECT_EQ(count_of(text, "ENDDS"), 1);
  EXPECT_EQ(text.substr(text.size() - 6), "ENDDS\n");
  const std::string index = read_file(tmp.file("bay_sol.sup"));
  // Each dataset file is listed once, although it was written at two steps.
  EXPECT_EQ(count_of(index, "DATA    \"" + tmp.file("bay_wse.dat") + "\"\n"), 1);
  EXPECT_EQ(count_of(index, "DATA    \"" + tmp.file("bay_vel.dat") + "\"\n"), 1);
  // 14 is the length of "SUPER\n" (6) plus "SCAT2D\t\"" (8), so the slice ends just after the
  // prefix path.
  EXPECT_EQ(index.substr(0, 14 + tmp.file("bay").size()), "SUPER\nSCAT2D\t\"" + tmp.file("bay"));

  const AsciiDatasets scal = read_dataset_ascii(tmp.file("bay_wse.dat"), cd.d);
  ASSERT_EQ(scal.scal.size(), 1u);
  EXPECT_TRUE(scal.vec.empty());
  const AsciiDataset& w = scal.scal[0];
  EXPECT_EQ(w.name, "Water_Elevation");
  EXPECT_EQ(w.nd, ncells);
  EXPECT_EQ(w.nc, ncells);
  EXPECT_EQ(w.nt, 2);
  EXPECT_EQ(w.ncomp, 1);
  EXPECT_EQ(w.objtype, 0);  // OBJID is no card of a block; OBJTYPE stands outside it
  EXPECT_EQ(w.timeunits, "hours");
  EXPECT_TRUE(w.has_reftime);
  EXPECT_EQ(w.rt_julian, 2456975.625);
  EXPECT_EQ(w.istat, 0);
  // No status flags were written, so istat is 0 and the active list stays empty.
  EXPECT_TRUE(w.active.empty());
  EXPECT_EQ(w.times.vec(), (std::vector<double>{0.0, 1.0}));
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= ncells; ++i) {
      const double want = steps[static_cast<size_t>(k - 1)][static_cast<size_t>(i - 1)];
      if (std::isnan(want)) {
        EXPECT_EQ(w.value(i, 1, k), -999.0);
      } else {
        // E12.5: six significant digits.
        EXPECT_NEAR(w.value(i, 1, k), want, 5e-6 * std::fabs(want)) << i << " " << k;
      }
    }
  }

  const AsciiDatasets vec = read_dataset_ascii(tmp.file("bay_vel.dat"), cd.d);
  ASSERT_EQ(vec.vec.size(), 1u);
  const AsciiDataset& c = vec.vec[0];
  EXPECT_EQ(c.nd, ncells);
  EXPECT_EQ(c.nc, ncells);
  EXPECT_EQ(c.ncomp, 2);
  EXPECT_EQ(c.timeunits, "hours");
  EXPECT_EQ(c.rt_julian, 2456975.625);
  for (int k = 1; k <= 2; ++k) {
    // A grid turned by 90 degrees: local (1, 0) points along global y.
    for (int i : {1, 3}) {
      // Turned by 90 degrees, the x component is a cosine of 90 degrees and only needs to be near
      // 0.
      EXPECT_NEAR(c.value(i, 1, k), 0.0, 1e-12);
      EXPECT_EQ(c.value(i, 2, k), 1.0);
    }
    EXPECT_EQ(c.value(2, 1, k), -999.0);
    EXPECT_EQ(c.value(2, 2, k), -999.0);
  }
}

// The file mixes several hard cases: unknown words (COMMENT, OBJID), an OBJTYPE inside a block, a
// quoted name and a long time unit. It also spreads status flags and values over lines, splits
// values with a comma and puts a blank line between blocks.
TEST(AsciiDataset, BlocksInFileOrderWithFlagsAndUnknownWords) {
  TempDir tmp;
  CapturedDiag cd;
  const std::string text =
      "DATASET\nOBJTYPE \"scat2d\"\nCOMMENT anything here\n"
      "BEGSCL\nOBJTYPE 3\nND 2\nNC 5\nNAME 'first one'\nTIMEUNITS minutes_and_more\n"
      "OBJID 1\nTS 1 0.5\n1 0\n10.0\n20.0\nTS 1 1.5\n0\n1\n11 21\nENDDS\n"
      "\n"
      "BEGVEC\nND 2\nNAME second\nTS 0 2\n1.5 -0.5\n2.5,-1.5\nENDDS\n"
      "BEGSCL\nND 1\nNAME third\nRT_JULIAN 36526.3\nTS 0 0\n7\nENDDS\n";
  const AsciiDatasets all = read_dataset_ascii(tmp.write("multi.dat", text), cd.d);
  ASSERT_EQ(all.scal.size(), 2u);
  ASSERT_EQ(all.vec.size(), 1u);
  const AsciiDataset& a = all.scal[0];
  EXPECT_EQ(a.name, "first one");
  EXPECT_EQ(a.objtype, 3);
  EXPECT_EQ(a.nc, 5);
  // TIMEUNITS keeps only its first 10 characters.
  EXPECT_EQ(a.timeunits, "minutes_an");
  EXPECT_FALSE(a.has_reftime);
  // Without an RT_JULIAN card, has_reftime is false and rt_julian is -1.
  EXPECT_EQ(a.rt_julian, -1.0);
  EXPECT_EQ(a.istat, 1);
  EXPECT_EQ(a.times.vec(), (std::vector<double>{0.5, 1.5}));
  // Flags are read per step. Step 1 gives "1 0" on one line and step 2 gives 0 and 1 on lines of
  // their own, so flag(i, k) is 1 only at (1, 1) and (2, 2).
  EXPECT_EQ(a.flag(1, 1), 1);
  EXPECT_EQ(a.flag(2, 1), 0);
  EXPECT_EQ(a.flag(1, 2), 0);
  EXPECT_EQ(a.flag(2, 2), 1);
  EXPECT_EQ(a.value(1, 1, 2), 11.0);
  EXPECT_EQ(a.value(2, 1, 2), 21.0);
  const AsciiDataset& v = all.vec[0];
  EXPECT_EQ(v.nt, 1);
  // A block without a TIMEUNITS card reads as seconds.
  EXPECT_EQ(v.timeunits, "seconds");
  EXPECT_EQ(v.value(1, 1, 1), 1.5);
  EXPECT_EQ(v.value(1, 2, 1), -0.5);
  EXPECT_EQ(v.value(2, 1, 1), 2.5);
  EXPECT_EQ(v.value(2, 2, 1), -1.5);
  EXPECT_EQ(all.scal[1].name, "third");
  EXPECT_EQ(all.scal[1].rt_julian, 36526.3);  // kept to double precision
  EXPECT_TRUE(all.scal[1].has_reftime);

  // An OBJTYPE card with no value outside any block is passed over; the file gives no datasets and
  // no message.
  const AsciiDatasets none = read_dataset_ascii(tmp.write("none.dat", "DATASET\nOBJTYPE\n"), cd.d);
  EXPECT_TRUE(none.scal.empty());
  EXPECT_TRUE(none.vec.empty());
  EXPECT_TRUE(cd.screen().empty());
}

// The one-list reader: every block in file order, its kind in its component count; the same
// contents as the two-list reader; a cut block names no kind.
TEST(AsciiDatasetList, BlocksOfBothKindsInFileOrder) {
  TempDir tmp;
  CapturedDiag cd;
  const std::string file =
      tmp.write("multi.dat",
                "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 3\nNAME depth\nTS 0 0\n1\n2\n3\nENDDS\n"
                "BEGVEC\nND 3\nNAME vel\nRT_JULIAN 2451545.3\nTS 0 0\n1.5 -0.5\n2 2\n3 3\n"
                "TS 0 60\n4 -4\n5 -5\n6 -6\nENDDS\nBEGSCL\nND 1\nNAME last\nTS 1 7\n1\n9\nENDDS\n");
  // The single list keeps file order; a block's kind shows only in ncomp, which is 1 for BEGSCL
  // and 2 for BEGVEC.
  const std::vector<AsciiDataset> list = read_dataset_ascii_list(file, cd.d);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "depth");
  EXPECT_EQ(list[0].ncomp, 1);
  EXPECT_EQ(list[0].value(3, 1, 1), 3.0);
  const AsciiDataset& v = list[1];
  EXPECT_EQ(v.name, "vel");
  EXPECT_EQ(v.ncomp, 2);
  EXPECT_EQ(v.nd, 3);
  EXPECT_EQ(v.nt, 2);
  // nd times ncomp times nt: 3 * 2 * 2 = 12 values.
  EXPECT_EQ(v.values.size(), 3 * 2 * 2);
  EXPECT_EQ(v.value(1, 1, 1), 1.5);
  EXPECT_EQ(v.value(1, 2, 1), -0.5);
  EXPECT_EQ(v.value(3, 2, 2), -6.0);
  EXPECT_EQ(v.times(2), 60.0);
  EXPECT_TRUE(v.has_reftime);
  EXPECT_EQ(v.timeunits, "seconds");
  EXPECT_EQ(list[2].name, "last");
  // TS 1 7 with one point reads one flag (1) and then the value 9.
  EXPECT_EQ(list[2].flag(1, 1), 1);
  EXPECT_EQ(list[2].value(1, 1, 1), 9.0);
  // The same records as the two-list reader's.
  const AsciiDatasets two = read_dataset_ascii(file, cd.d);
  ASSERT_EQ(two.vec.size(), 1u);
  EXPECT_EQ(two.vec[0].values, v.values);
  EXPECT_EQ(two.scal[1].values, list[2].values);
  // A file holding only its DATASET line gives an empty list.
  EXPECT_TRUE(read_dataset_ascii_list(tmp.write("none.dat", "DATASET\n"), cd.d).empty());
  EXPECT_TRUE(cd.screen().empty());

  // Each of these stops this reader: a block cut off before ENDDS, and an OBJTYPE with a word as
  // its value. The message says "dataset" without scalar or vector and names the block.
  for (const std::string& text : {std::string("BEGVEC\nNAME vel\nND 2\nTS 0 0\n1 1\n"),
                                 std::string("BEGSCL\nNAME vel\nOBJTYPE \"x\"\nENDDS\n")}) {
    const std::string bad = tmp.write("bad.dat", text);
    const std::string screen = fatal_screen(cd, [&] { read_dataset_ascii_list(bad, cd.d); });
    EXPECT_TRUE(holds(screen, "ERROR: Problem reading dataset:\nvel")) << screen;
  }
}

TEST(AsciiDataset, BlocksThatCannotBeReadStopNamingTheBlock) {
  TempDir tmp;
  CapturedDiag cd;
  // One bad file per row: its text, the expected kind and name of the block, and a further part of
  // the message.
  const struct {
    std::string text;
    std::string message;  // the block's message and name
    // Left empty where only the first part is checked, since holds finds an empty string in any
    // text.
    std::string detail;
  } cases[] = {
      {"BEGSCL\nNAME depth\nND 2\nTS 0 0\n1\n2\n", "scalar dataset:\ndepth", ""},
      {"BEGSCL\nNAME depth\nND 2\nTS 0 0\n1\n", "scalar dataset:\ndepth",
       "  The file ends in the values of step 1"},
      {"BEGVEC\nNAME vel\nND 1\nTS 0 0\n1\n", "vector dataset:\nvel", ""},
      {"BEGSCL\nNAME depth\nOBJTYPE \"scat2d\"\nENDDS\n", "scalar dataset:\ndepth",
       "  OBJTYPE card at line 3 has the value scat2d"},
      {"BEGSCL\nND 1\nTS 0 0\nx\nENDDS\n", "scalar dataset:\n\n", "x"},
      // ND before the first TS and never changed after it, one status per block, a time.
      {"BEGSCL\nNAME a\nTS 0 0\n1\nENDDS\n", "scalar dataset:\na",
       "  ND must be given before the first TS card (line 3)"},
      {"BEGSCL\nNAME a\nND 1\nTS 0 0\n1\nND 2\nTS 0 1\n1\n2\nENDDS\n", "scalar dataset:\na",
       "  ND changed from 1 to 2 after the first TS card (line 6)"},
      {"BEGVEC\nNAME a\nND 1\nTS 0 0\n1 1\nTS 1 1\n1\n1 1\nENDDS\n", "vector dataset:\na",
       "  TS card at line 6 has status 1; the earlier ones have 0"},
      {"BEGSCL\nNAME a\nND 1\nTS 0 soon\n1\nENDDS\n", "scalar dataset:\na",
       "  TS card without a readable status and time at line 4"},
      {"BEGSCL\nNAME a\nND 2000000000\nTS 0 0\n1\nENDDS\n", "scalar dataset:\na",
       "  Value of point 2 at step 1 cannot be read (line 6): ENDDS"},
      {"BEGSCL\nNAME a\nND -3\nENDDS\n", "scalar dataset:\na", "  ND card at line 3"},
  };
  for (const auto& c : cases) {
    const std::string file = tmp.write("bad.dat", c.text);
    const std::string screen = fatal_screen(cd, [&] { read_dataset_ascii(file, cd.d); });
    EXPECT_TRUE(holds(screen, "ERROR: Problem reading " + c.message)) << c.text;
    EXPECT_TRUE(holds(screen, c.detail)) << c.text;
  }
  // The path is named but the file is never written.
  const std::string missing = tmp.file("missing.dat");
  EXPECT_TRUE(holds(fatal_screen(cd, [&] { read_dataset_ascii(missing, cd.d); }),
                    "ERROR: Could not find file: " + missing));
}

}  // namespace
}  // namespace kav
