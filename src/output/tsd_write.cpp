// TSD time-series files as the TSD reader reads them.
#include <algorithm>

#include "core/clock.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "output/text_file_internal.h"
#include "output/text_output.h"

namespace kav {

namespace {
constexpr size_t kValuesPerLine = 10000;
}

void write_tsd_header(const std::string& file, const std::string& series_label,
                      const std::string& series_name, int nval, int nrow, double ref_julian,
                      Diag& d) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  julian2cal(ref_julian, year, month, day, hour, minute, second);
  std::string t = "TIME_SERIES\n";
  t += "\"" + series_label + "\"  \"" + series_name + "\"  " + fort_i(nval + 1, 6) + "  " +
       fort_i(nrow, 6) + "  \"" + fort_i(month, 2, 2) + "/" + fort_i(day, 2, 2) + "/" +
       fort_i(year, 4) + " " + fort_i(hour, 2, 2) + ":" + fort_i(minute, 2, 2) + ":" +
       fort_i(second, 2, 2) + "\"\n";
  output_replace_file(file, t, d);
}

void write_tsd_record(const std::string& file, double time, std::span<const double> values,
                      Diag& d) {
  if (!file_exists(file)) diag_error(d, {"Could not find output file: ", file});
  std::string t = fort_f(time, 13, 3) + " ";
  for (size_t k = 0; k < values.size(); ++k) {
    if (k > 0 && k % kValuesPerLine == 0) t += "\n";
    // A value that fills its whole field would run into the one before it and read back as
    // one number or none: it gets a blank of its own.
    const std::string field = fort_f(values[k], 11, 4);
    if (field.front() != ' ' && k % kValuesPerLine != 0) t += ' ';
    t += field;
  }
  t += "\n";
  output_append_file(file, t, d);
}

void write_tsd_series(const std::string& file, const std::string& series_label, int index,
                      const std::string& series_name, int nval, int nrow, double ref_julian,
                      const Array1<double>& times, const Array2<double>& values, Diag& d) {
  if (!file_exists(file)) diag_error(d, {"Could not open file: ", file, "  File does not exist"});
  const int rows = std::max(nrow, 1);
  if (times.size() < rows || (nval > 0 && (values.dim1() < rows || values.dim2() < nval)))
    diag_error(
        d, {"Time series to write holds fewer rows or values than its counts", "  File: " + file,
            "  Rows: " + std::to_string(rows) + ", values a row: " + std::to_string(nval)});
  // The header the TSD reader reads back: a row count of 0, so that the rows of later calls that
  // append to the series are read with it.
  if (index <= 1) write_tsd_header(file, series_label, series_name, nval, 0, ref_julian, d);
  if (index < 1) return;
  std::string t;
  for (int i = 1; i <= rows; ++i) {
    std::string r = list_real(times(i));
    for (int j = 1; j <= nval; ++j) r += list_real(values(i, j));
    t += list_record(r) + "\n";
  }
  output_append_file(file, t, d);
}

}  // namespace kav
