// The forward reflection field file.
#include "fuzz_wave_case.h"

// The input goes to forward.dat; the whole run goes ahead with these two options set.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::fuzz::wave_case_run("forward.dat", "2 !iark\n2 !iarkr\n", kav::fuzz::WaveFuzzRun::kWhole,
                           data, size);
  return 0;
}
