// The telescoping grid reader.
#include "fuzz_input.h"
#include "grid/grid.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  GridSettings s;
  GridGeometry g;
  // The whole input becomes the telescoping file; it is the only setting filled, so every other
  // setting keeps its default.
  s.telescoping_file = fuzz::write_input("grid.tel", data, size);
  fuzz::run_reader([&] { grid_read_telescoping(s, g, q.d); });
  return 0;
}
