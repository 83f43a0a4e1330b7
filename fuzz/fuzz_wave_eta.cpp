// The water-level file of the wave grid.
#include "fuzz_wave_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("eta.in", "1 0 0 0 0\n", kav::fuzz::WaveFuzzRun::kWhole, data, size);
  return 0;
}
