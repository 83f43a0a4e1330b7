// The reader tdb_adcirc_read: the constituent file of an ADCIRC-format tidal database, read for
// three mesh nodes with their currents.
#include "fuzz_input.h"
#include "tides/tidal_db.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  const std::string path = fuzz::write_input("orcatd.tdb", data, size);
  Array1<int> nodes(3);
  nodes(1) = 1;
  nodes(2) = 2;
  nodes(3) = 4;
  fuzz::run_reader([&] { tdb_adcirc_read(q.d, path, nodes, true); });
  return 0;
}
