// The reader of a parent run's telescoping grid (nested boundaries).
#include "fuzz_input.h"
#include "tides/nest.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  const std::string file = fuzz::write_input("parent.tel", data, size);
  fuzz::run_reader([&] { nest_find_parent_grid(file, q.d); });
  return 0;
}
