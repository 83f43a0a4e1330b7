// The unstructured mesh reader, with its connectivity passes.
#include "fuzz_input.h"
#include "grid/grid.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  GridSettings s;
  GridGeometry g;
  MeshDumps dumps;  // no dump files
  s.grid_file = fuzz::write_input("mesh.2dm", data, size);
  fuzz::run_reader([&] {
    grid_read_2dm(s, g, dumps, q.d);
    grid_geometry_unstructured(g, dumps, q.d);
  });
  return 0;
}
