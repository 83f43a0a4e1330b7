// The wave model's options, in the positional and the tagged form.
#include "fuzz_wave_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("options.std", "", kav::fuzz::WaveFuzzRun::kStart, data, size);
  return 0;
}
