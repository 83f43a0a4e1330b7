// A cycle counter file ("wind1.dat"; "wave1.dat" and "nest1.dat" are read alike), which the run
// asks the user to correct by hand.
#include "fuzz_wave_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("wind1.dat", "1 0 0 0 0\n", kav::fuzz::WaveFuzzRun::kStart, data, size);
  return 0;
}
