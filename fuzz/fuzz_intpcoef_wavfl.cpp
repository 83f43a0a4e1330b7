// The reader of the wave-to-flow stencil cache, intpcoef_read_wavfl, against a small run: a damaged
// file must read as false, never past its end.
#include "fuzz_input.h"
#include "steering/steer_state.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  const std::string path = fuzz::write_input("Intpcoef_wavfl.bin", data, size);
  IntpcoefHeader h;
  h.format = 6;
  h.ncells = 2;
  h.ncellsD = 3;
  h.nwavecells = 2;
  h.nwavecells_x = 2;
  h.distance = 10.0;
  h.tolerance = 0.0001;
  fuzz::run_reader([&] {
    WaveFlowStencil s;
    (void)intpcoef_read_wavfl(path, h, s);
  });
  return 0;
}
