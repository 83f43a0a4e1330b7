// The reader read_dataset_ascii.
#include "fuzz_input.h"
#include "input/input.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  // The input's bytes are written unchanged to data.dat, and the reader opens that file by its
  // path.
  const std::string path = fuzz::write_input("data.dat", data, size);
  fuzz::run_reader([&] { read_dataset_ascii(path, q.d); });
  return 0;
}
