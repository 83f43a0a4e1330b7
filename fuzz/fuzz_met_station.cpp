// The reader met_station_file_read: one yearly station file, read for a window of its year.
#include <filesystem>

#include "core/clock.h"
#include "fuzz_input.h"
#include "met/met.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  // The reader builds the name from the station, its folder and the year.
  const std::filesystem::path file = fuzz::write_input("STAh2008.txt", data, size);
  std::string name = file.filename().string();
  name.resize(name.size() - std::string("h2008.txt").size());
  const std::string dir = file.parent_path().string() + "/";
  const double start = cal2julian(2008, 3, 1, 0, 0, 0);
  fuzz::run_reader([&] { met_station_file_read(name, dir, start, start + 2.0, q.d); });
  return 0;
}
