// The reader read_adcirc_grid.
#include "fuzz_input.h"
#include "grid/adcirc_grid.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  // The input's bytes go unchanged into a file named fort.14, and the reader gets that path.
  const std::string path = fuzz::write_input("fort.14", data, size);
  fuzz::run_reader([&] { read_adcirc_grid(path, q.d); });
  return 0;
}
