// The salinity boundary series of a boundary string (its times "Sal_Times" and values "Salinity"
// in the string's group of the boundary ID file). The input chooses the two arrays (lengths and
// values, NaN and infinities among them) of a well-formed model data file.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz_hdf5.h"
#include "fuzz_input.h"
#include "kora/kora.h"
#include "salinity/salinity.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider p(data, size);
  const std::string file = fuzz::scratch_path("bounds.h5");
  fuzz::scratch_files.note(file);
  kr_status st = 0;
  kora_id fid = -1, gid = -1;
  if (kr_create_file(file, true, fid, st) < 0) return 0;
  if (kr_create_generic_group(fid, "Sea", gid, st) >= 0) {
    for (const char* name : {"Sal_Times", "Salinity"}) {
      if (!p.ConsumeBool()) continue;
      std::vector<double> v(p.ConsumeIntegralInRange<size_t>(1, 12));
      for (double& x : v)
        x = p.ConsumeBool() ? p.ConsumeFloatingPoint<double>() : p.ConsumeIntegralInRange(-5, 40);
      kr_write_property_float(gid, name, static_cast<int>(v.size()), v.data(), -1, st);
    }
    kr_close_group(gid, st);
  }
  kr_close_file(fid, st);
  fuzz::QuietDiag q;
  SalBoundSource src;
  src.file = file;
  src.path = "Sea";
  std::vector<SalBoundRec> recs;
  fuzz::run_reader([&] { bound_sal_read(src, recs, q.d); });
  return 0;
}
