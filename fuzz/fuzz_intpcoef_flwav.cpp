// The reader of the flow-to-wave stencil cache, intpcoef_read_flwav, against a small run: a damaged
// file must read as false, never past its end or into arrays out of range.
#include "fuzz_input.h"
#include "steering/steer_state.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  const std::string path = fuzz::write_input("Intpcoef_flwav.bin", data, size);
  IntpcoefHeader h;
  h.format = 7;
  h.ncells = 2;
  h.ncellsD = 3;
  h.nwavecells = 2;
  h.nwavecells_x = 1;
  h.distance = 10.0;
  h.tolerance = 0.001;
  h.nmaxcellnode = 4;
  fuzz::run_reader([&] {
    FlowWaveStencil s;
    if (intpcoef_read_flwav(path, h, s)) {
      for (int p = 1; p <= 2; ++p)
        for (int k = 1; k <= std::max(s.count(p), 1); ++k) (void)s.idx(k, p);
    }
  });
  return 0;
}
