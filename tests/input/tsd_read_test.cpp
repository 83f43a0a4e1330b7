// TSD time-series files, written by the program's own TSD writer where it can be.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/clock.h"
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

double rounded(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

// The file without its first line.
std::string without_first_line(const std::string& text) {
  return text.substr(text.find('\n') + 1);
}

TEST(Tsd, RecordsWrittenReadBackRoundedToTheirFields) {
  TempDir tmp;
  CapturedDiag cd;
  const std::string file = tmp.file("nest.tsd");
  const double ref = cal2julian(2014, 11, 14, 6, 30, 15);
  write_tsd_header(file, "Nest 1", "WSE", 2, 0, ref, cd.d);
  const std::vector<std::vector<double>> rows = {
      {0.0, 1.23456, -0.000049}, {1800.0004, -2.5, 99999.99996}, {3600.5, 0.33333, -12.34567}};
  for (const auto& r : rows) write_tsd_record(file, r[0], {r.data() + 1, 2}, cd.d);

  // The same series with and without the TIME_SERIES line.
  const std::string other = tmp.write("plain.tsd", without_first_line(read_file(file)));
  for (const std::string& f : {file, other}) {
    const TsdSeries s = read_tsd(f, cd.d);
    EXPECT_EQ(s.series_label, "Nest 1");
    EXPECT_EQ(s.series_name, "WSE");
    EXPECT_EQ(s.nval, 2);
    ASSERT_EQ(s.nrow, 3);
    EXPECT_NEAR(s.ref_julian, ref, 1e-9);
    for (int i = 1; i <= 3; ++i) {
      const auto& r = rows[static_cast<size_t>(i - 1)];
      EXPECT_DOUBLE_EQ(s.times(i), rounded(r[0], 3)) << f << " row " << i;
      for (int j = 1; j <= 2; ++j) {
        EXPECT_NEAR(s.values(i, j), rounded(r[static_cast<size_t>(j)], 4), 1e-12)
            << f << " row " << i << " column " << j;
      }
    }
  }
  EXPECT_TRUE(cd.screen().empty());
}

TEST(Tsd, HeaderCountZeroReadsRecordsToTheEndOfTheFile) {
  TempDir tmp;
  CapturedDiag cd;
  // A record longer than a line of the writer continues on the next line and reads whole.
  const std::string file = tmp.file("long.tsd");
  std::vector<double> wide(10005);
  for (size_t k = 0; k < wide.size(); ++k) wide[k] = 0.5 * static_cast<double>(k);
  write_tsd_header(file, "wide", "many", static_cast<int>(wide.size()), 0, 40000.0, cd.d);
  write_tsd_record(file, 0.0, wide, cd.d);
  write_tsd_record(file, 60.0, wide, cd.d);
  const TsdSeries s = read_tsd(file, cd.d);
  ASSERT_EQ(s.nrow, 2);
  EXPECT_DOUBLE_EQ(s.times(2), 60.0);
  EXPECT_DOUBLE_EQ(s.values(2, 10005), 5002.0);

  // Blank lines after the last row are no rows; a header count below the rows reads its count.
  const std::string text = "\"a\" \"b\" 2 0 \"01/02/2000 00:00:00\"\n0 1\n10 2\n20 3\n\n   \n";
  EXPECT_EQ(read_tsd(tmp.write("blank.tsd", text), cd.d).nrow, 3);
  const std::string counted = "\"a\" \"b\" 2 2 \"01/02/2000 00:00:00\"\n0 1\n10 2\n20 3\n";
  const TsdSeries two = read_tsd(tmp.write("counted.tsd", counted), cd.d);
  EXPECT_EQ(two.nrow, 2);
  EXPECT_DOUBLE_EQ(two.values(2, 1), 2.0);
  // Surplus numbers of a row are passed over with the rest of its line.
  const TsdSeries surplus =
      read_tsd(tmp.write("surplus.tsd", "a b 2 0 '01/02/2000 00:00:00'\n0 1 7 7\n10 2\n"), cd.d);
  ASSERT_EQ(surplus.nrow, 2);
  EXPECT_DOUBLE_EQ(surplus.times(2), 10.0);
}

TEST(Tsd, ReferenceDateQuotedOrAsDateAndTimeWords) {
  TempDir tmp;
  CapturedDiag cd;
  const double want = cal2julian(2014, 1, 15, 12, 30, 5);
  for (const char* date :
       {"\"01/15/2014 12:30:05\"", "01/15/2014 12:30:05", "'01/15/2014 12:30:05'"}) {
    const std::string text = std::string("TIME_SERIES\nlabel name 2 0 ") + date + "\n0 1\n";
    EXPECT_NEAR(read_tsd(tmp.write("d.tsd", text), cd.d).ref_julian, want, 1e-9) << date;
  }
  // Fields of blanks read as 0; a date without its time word is midnight.
  const std::string no_time = "label name 2 0 01/15/2014\n0 1\n";
  EXPECT_NEAR(read_tsd(tmp.write("d.tsd", no_time), cd.d).ref_julian,
              cal2julian(2014, 1, 15, 0, 0, 0), 1e-9);
  // Lower-case time_series is the label of a one-line header.
  const TsdSeries s =
      read_tsd(tmp.write("d.tsd", "time_series name 2 0 '01/15/2014 00:00:00'\n5 6\n"), cd.d);
  EXPECT_EQ(s.series_label, "time_series");
  EXPECT_DOUBLE_EQ(s.times(1), 5.0);
}

TEST(Tsd, FilesThatCannotBeReadStopTheRun) {
  TempDir tmp;
  CapturedDiag cd;
  const std::string date = " \"01/15/2014 00:00:00\"\n";
  const struct {
    std::string text;
    std::string message;  // after "ERROR: "
    std::string detail;   // a later line
  } cases[] = {
      {"", "Problem reading file:", ""},
      {"TIME_SERIES\n", "Problem reading header in TSD file:", ""},
      {"a b 1 0" + date + "0\n",
       "Invalid Number of Colums in TSD File:", "  Must be equal or greater than 2"},
      {"a b two 0" + date, "Problem reading header in TSD file:", "  Number of columns: two"},
      {"a b 2 -1" + date, "Problem reading header in TSD file:", "  Number of rows: -1"},
      // Dates whose fields are not numbers.
      {"a b 2 0 \"Jan/15/2014 00:00:00\"\n0 1\n",
       "Problem reading header in TSD file:", "  Reference date: Jan/15/2014 00:00:00"},
      {"a b 2 0 01/15/2014 1x:00:00\n0 1\n",
       "Problem reading header in TSD file:", "  Reference date: 01/15/2014 1x:00:00"},
      // Too few rows: the line is the row plus the header lines.
      {"TIME_SERIES\na b 3 4" + date + "0 1 2\n10 1 2\n20 1 2\n",
       "Problem reading data in TSD file:", "  at line 6"},
      // A value written as asterisks.
      {"a b 2 0" + date + "0 1.0\n10 ***********\n20 3.0\n",
       "Problem reading data in TSD file:", "  at line 3\n  Value: ***********"},
      // A column count far beyond the file is not taken on trust.
      {"a b 2000000000 0" + date + "0 1\n", "Problem reading data in TSD file:", "  at line 2"},
      // A row that the end of the file cuts short.
      {"a b 3 0" + date + "0 1 2\n10 1\n", "Problem reading data in TSD file:", "  at line 3"},
  };
  for (const auto& c : cases) {
    const std::string file = tmp.write("bad.tsd", c.text);
    const std::string screen = fatal_screen(cd, [&] { read_tsd(file, cd.d); });
    EXPECT_TRUE(holds(screen, "ERROR: " + c.message + "\n" + file + "\n" + c.detail)) << c.text;
  }
  const std::string missing = tmp.file("missing.tsd");
  EXPECT_TRUE(holds(fatal_screen(cd, [&] { read_tsd(missing, cd.d); }),
                    "ERROR: Could not find file: " + missing));

  // A value of the writer that does not fit its field comes back as asterisks and stops the read.
  const std::string file = tmp.file("wide.tsd");
  write_tsd_header(file, "l", "n", 1, 0, 40000.0, cd.d);
  const double big = 1.0e6;
  write_tsd_record(file, 0.0, {&big, 1}, cd.d);
  EXPECT_TRUE(holds(fatal_screen(cd, [&] { read_tsd(file, cd.d); }), "  at line 3\n  Value: *"));
}

}  // namespace
}  // namespace kav
