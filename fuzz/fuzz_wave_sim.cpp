// The wave simulation file: grid placement and the names of the files.
#include "fuzz_wave_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("case.sim", "1 0 0 0 0\n", kav::fuzz::WaveFuzzRun::kSimFile, data, size);
  return 0;
}
