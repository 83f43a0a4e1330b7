// The output-point grid "simgrid.dat" that the writer samples the fields on.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_wave_case.h"
#include "wave_model/wave_model.h"

namespace {

// How many points the file's second line declares, read as the writer reads it; 0 when it
// declares none it could use.
long long declared_points(const uint8_t* data, size_t size) {
  const std::string path = kav::fuzz::write_input("points_check", data, size);
  kav::WaveFile f;
  std::vector<std::string> t1, t2;
  if (!f.open(path) || !f.values(3, t1) || !f.values(3, t2)) return 0;
  try {
    return static_cast<long long>(std::stoi(t2[0])) * std::stoi(t2[1]);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A grid of many thousand points is a legal file that only takes long to write: it teaches the
  // fuzzer nothing a small one does not, and would hold it at a few inputs a second.
  if (declared_points(data, size) > 10000) return -1;
  kav::fuzz::wave_case_run("simgrid.dat", "1 0 0 0 0\n", kav::fuzz::WaveFuzzRun::kWhole, data,
                           size);
  return 0;
}
