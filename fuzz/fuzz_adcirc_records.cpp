// The ADCIRC global output readers: the header, then water level (fort.63) and velocity
// (fort.64) records read for the node count the header gives, record after record.
#include "fuzz_input.h"
#include "input/input.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool velocity = data[0] & 1;
  const std::string path = fuzz::write_input("fort.6x", data + 1, size - 1);
  fuzz::QuietDiag q;
  fuzz::run_reader([&] {
    AdcircFile f(path, q.d);
    // The caller sizes its arrays from its own mesh; a mesh larger than the input is not the
    // reader's business.
    const int n = f.header_nodes();
    if (n < 1 || n > 100000) return;
    Array1<double> a(n, 0.0), b(n, 0.0);
    double t = 0.0;
    for (int record = 0; record < 50; ++record) {
      if (velocity) {
        read_fort64(f, n, t, a, b, q.d);
      } else {
        read_fort63(f, n, t, a, q.d);
      }
    }
  });
  return 0;
}
