// The text Cartesian grid reader, with the geometry that follows it in a run.
#include "fuzz_input.h"
#include "grid/grid.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  GridSettings s;
  GridGeometry g;
  s.grid_file = fuzz::write_input("grid.cart", data, size);
  fuzz::run_reader([&] {
    grid_read_cart(s, g, q.d);
    grid_geometry_cartesian(g, s, q.d);
  });
  return 0;
}
