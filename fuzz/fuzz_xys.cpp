// The reader read_xys.
#include "fuzz_input.h"
#include "input/input.h"

using namespace kav;

// Each input truncates and rewrites curve.xys of this process; the file is removed when the
// process ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  const std::string path = fuzz::write_input("curve.xys", data, size);
  fuzz::run_reader([&] { read_xys(path, q.d); });
  return 0;
}
