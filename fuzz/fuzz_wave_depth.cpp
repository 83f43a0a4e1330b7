// The wave model's depth grid.
#include "fuzz_wave_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("dep.in", "1 0 0 0 0\n", kav::fuzz::WaveFuzzRun::kStart, data, size);
  return 0;
}
