// Nested spectral input "nest.dat" in place of the spectrum file's records.
#include "fuzz_wave_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("nest.dat", "1 !iprp\n1 !ibnd\n", kav::fuzz::WaveFuzzRun::kWhole, data,
                           size);
  return 0;
}
