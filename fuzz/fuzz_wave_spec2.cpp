// The second wave file, read beside the spectrum file.
#include "fuzz_wave_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("wave.spc", "1 0 0 0 0\n", kav::fuzz::WaveFuzzRun::kWhole, data, size);
  return 0;
}
