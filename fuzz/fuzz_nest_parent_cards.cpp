// The reader of a parent run's control file (nested boundaries). The result files it derives may
// be missing: a fatal error is the proper answer then.
#include "fuzz_input.h"
#include "tides/nest.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  ProjRecord child;
  proj_record_default(child);
  ParentCards p;
  const std::string file = fuzz::write_input("parent.kvcards", data, size);
  fuzz::run_reader([&] { nest_read_parent_cards(file, child, p, q.d); });
  return 0;
}
