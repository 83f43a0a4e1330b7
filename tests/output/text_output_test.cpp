// Text output writers: the TSD header and records, and the SUPER ASCII index and dataset files.
#include "output/text_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::read_file;
using testing::TempDir;

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TsdWriter, HeaderAndRecordsLaidOutByTheirFields) {
  TempDir tmp;
  CapturedDiag cd;
  const std::string file = tmp.file("bc.tsd");
  write_tsd_header(file, "Parent 1", "Water level", 2, 0, cal2julian(2014, 3, 7, 5, 4, 9), cd.d);
  const double v[] = {1.5, -1234.56789};
  write_tsd_record(file, 3600.0, v, cd.d);
  EXPECT_EQ(read_file(file),
            "TIME_SERIES\n"
            "\"Parent 1\"  \"Water level\"       3       0  \"03/07/2014 05:04:09\"\n"
            "     3600.000      1.5000 -1234.5679\n");

  // A value that fills its field is kept apart from the one before it.
  const double wide[] = {-99999.5, 123456.0, 2.0};
  write_tsd_record(file, 7200.0, wide, cd.d);
  EXPECT_NE(read_file(file).find("\n     7200.000 -99999.5000 123456.0000     2.0000\n"),
            std::string::npos)
      << read_file(file);
  // A header starts the file anew.
  write_tsd_header(file, "a", "b", 1, 5, 2.0, cd.d);
  EXPECT_EQ(read_file(file),
            "TIME_SERIES\n\"a\"  \"b\"       2       5  \"01/01/1900 00:00:00\"\n");

  const std::string missing = tmp.file("none.tsd");
  EXPECT_THROW(write_tsd_record(missing, 0.0, v, cd.d), FatalError);
  EXPECT_NE(cd.screen().find("ERROR: Could not find output file:\n" + missing), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

class SuperAsciiFiles : public ::testing::Test {
 protected:
  SuperAsciiFiles() : s{tmp.file("run"), 2, 2451544.5, 0.0}, values(2, 0.25) {}
  std::string data() const { return tmp.file("run_wse.dat"); }
  std::string index() const { return tmp.file("run_sol.sup"); }
  void write(double hours) { write_ascii_scal(s, hours, "Water_Elevation", "wse", values, cd.d); }

  TempDir tmp;
  CapturedDiag cd;
  SuperAscii s;
  Array1<double> values;
};

TEST_F(SuperAsciiFiles, FirstOutputWritesTheWholeLayout) {
  super_files_init(s.prefix, cd.d);
  values(2) = std::nan("");
  write(0.0);
  EXPECT_EQ(read_file(index()),
            "SUPER\nSCAT2D\t\"" + s.prefix + ".xy\"\nDATA    \"" + data() + "\"\n");
  EXPECT_EQ(read_file(data()),
            "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nOBJID 17255\nND      2\nNC      2\n"
            "NAME \"Water_Elevation\"\nRT_JULIAN     2451544.500\nTIMEUNITS hours\n"
            "TS 0       0.0000\n 2.50000E-01\n       -999.\nENDDS\n");
}

TEST_F(SuperAsciiFiles, ADatasetFileMissingAtALaterOutputIsCreatedAndListedOnce) {
  // No index and no dataset file: the first output comes after a hot start at 2 h.
  write(2.0);
  write(3.0);
  const std::string text = read_file(data());
  EXPECT_EQ(count_of(text, "BEGSCL"), 1);
  EXPECT_EQ(count_of(text, "\nTS "), 2);
  EXPECT_EQ(count_of(text, "ENDDS"), 1);
  EXPECT_EQ(count_of(read_file(index()), "DATA "), 1);
  // A new run from time 0 writes the file anew and does not list it again.
  write(0.0);
  EXPECT_EQ(count_of(read_file(data()), "\nTS "), 1);
  EXPECT_EQ(count_of(read_file(index()), "DATA "), 1);
  EXPECT_EQ(read_file(index()).substr(0, 6), "SUPER\n");
  EXPECT_TRUE(cd.screen().empty());
}

TEST_F(SuperAsciiFiles, AnAppendNeedsTheClosingLine) {
  write(0.0);
  // An append that was cut short left the file without ENDDS: it is not extended blindly.
  std::string text = read_file(data());
  text.resize(text.size() - 6);
  tmp.write("run_wse.dat", text);
  EXPECT_THROW(write(1.0), FatalError);
  EXPECT_NE(cd.screen().find("ERROR: ASCII dataset file does not end with ENDDS\n  File: " +
                             data() + "\n  Last line:  2.50000E-01\n"),
            std::string::npos)
      << cd.screen();
  EXPECT_EQ(read_file(data()), text);
}

TEST_F(SuperAsciiFiles, VectorsTurnIntoTheGlobalFrameAndAMissingComponentMissesBoth) {
  s.grid_angle = 90.0;
  Array1<double> u(2, 1.0), v(2, 0.0);
  u(2) = 3.0;
  v(2) = std::nan("");
  write_ascii_vec(s, 0.0, "Current_Velocity", "vel", u, v, cd.d);
  const std::string text = read_file(tmp.file("run_vel.dat"));
  EXPECT_NE(text.find("BEGVEC\n"), std::string::npos);
  // A quarter turn is exact: the x component stays exactly zero.
  EXPECT_NE(text.find("\n 0.00000E+00  1.00000E+00\n       -999.       -999.\nENDDS\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace kav
