// The record readers of the gridded meteorological files: the input read to its end as an
// Oceanweather wind file, an Oceanweather pressure file, a fleet file, a single file and a wind
// grid coordinates file, each on a small wind grid.
#include "core/clock.h"
#include "fuzz_input.h"
#include "met/met_files.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  const std::string path = fuzz::write_input("met_gridded.txt", data, size);
  const double start = cal2julian(2014, 11, 14, 0, 0, 0);
  Array2<double> x(2, 3), y(2, 3), p(2, 3);
  for (int kind = 0; kind < 4; ++kind) {
    fuzz::run_reader([&] {
      MetTextFile f;
      if (!f.open(path)) return;
      std::string skip;
      if (kind <= 1) f.next_line(skip);
      double time = -1.0;
      // Every read either takes a record or ends the file; a few hundred suffice for any seed.
      for (int n = 0; n < 200 && f.is_open(); ++n) {
        if (kind == 0) read_ow_wind_record(f, q.d, start, time, x, y);
        if (kind == 1) read_ow_pressure_record(f, q.d, start, time, p);
        if (kind == 2) read_fleet_record(f, q.d, start, time, x, y);
        if (kind == 3) read_single_record(f, q.d, time, 1.0, x, y, p);
      }
    });
  }
  fuzz::run_reader([&] {
    Array2<double> gx, gy;
    read_wind_grid_file(path, 2, 3, gx, gy, q.d);
  });
  return 0;
}
