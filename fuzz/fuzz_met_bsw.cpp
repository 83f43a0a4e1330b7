// The reader of the daily Blended Sea Winds files: the input as the day's big-endian file, read
// at each 6-hour slot of the day on a small grid.
#include "core/clock.h"
#include "fuzz_input.h"
#include "met/met_files.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  fuzz::write_input("met_bsw_20141114", data, size);
  const std::string prefix = fuzz::scratch_path("met_bsw_");
  const double start = cal2julian(2014, 11, 14, 0, 0, 0);
  for (double hours : {0.0, 6.0, 12.0, 18.0}) {
    fuzz::run_reader([&] {
      Array2<double> x(2, 3), y(2, 3);
      read_bsw_record(prefix, start, hours, x, y, q.d);
    });
  }
  return 0;
}
