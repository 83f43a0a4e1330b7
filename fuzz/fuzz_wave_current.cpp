// The current file of the wave grid.
#include "fuzz_wave_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("current.in", "1 !icur\n", kav::fuzz::WaveFuzzRun::kWhole, data, size);
  return 0;
}
