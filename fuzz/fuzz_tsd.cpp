// The reader read_tsd.
#include "fuzz_input.h"
#include "input/input.h"

using namespace kav;

// Each input truncates and rewrites the same series.tsd of this process, so files never pile up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  const std::string path = fuzz::write_input("series.tsd", data, size);
  fuzz::run_reader([&] { read_tsd(path, q.d); });
  return 0;
}
