// TSD time-series files as the TSD reader reads them.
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

}  // namespace kav
