// The reader sal_read_scatter (the scatter set of the initial salinity).
#include "fuzz_input.h"
#include "salinity/salinity.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  const std::string path = fuzz::write_input("points.xys", data, size);
  fuzz::run_reader([&] { sal_read_scatter(path, q.d); });
  return 0;
}
