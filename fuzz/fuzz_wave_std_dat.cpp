// The switch file "std.dat" that overrides the options.
#include "fuzz_wave_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("std.dat", "1 0 0 0 0\n", kav::fuzz::WaveFuzzRun::kStart, data, size);
  return 0;
}
