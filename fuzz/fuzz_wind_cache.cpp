// The reader of the wind-to-cell stencil cache, met_wind_cache_read, for a run of two cells (three
// with the dummy cell) on a 3 by 4 wind grid: a damaged file must read as false, never past its
// end nor with corners off the wind grid.
#include "fuzz_input.h"
#include "met/met.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  const std::string path = fuzz::write_input("Intpcoef_wndfl.bin", data, size);
  fuzz::run_reader([&] {
    WindStencil st;
    if (met_wind_cache_read(path, 2, 3, 3, 4, st, q.d)) {
      // What it gives must address the wind grid.
      for (int c = 1; c <= 3; ++c) {
        const int i = st.ij(1, c), j = st.ij(2, c);
        if ((i != 0 || j != 0) && (i < 1 || i >= 3 || j < 1 || j >= 4)) __builtin_trap();
      }
    }
  });
  return 0;
}
