// The second wave file, read beside the spectrum file: only a run that views the grid from both
// sides (iview 2) opens it.
#include "fuzz_wave_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("wave.spc", "1 !iprp\n2 !iview\n", kav::fuzz::WaveFuzzRun::kWhole, data,
                           size);
  return 0;
}
