// The sediment rate series of a cell-string group. Bytes of random HDF5 would test the HDF5
// library, not this program, so the input instead chooses the contents of a well-formed file:
// the times, the total or per-class rates (real or integer, of any length), the cells, and the
// number of size classes. The file is written with the model data file library and read back as
// a SEDIMENT_FLUX_CELLSTRING or SEDIMENT_SOURCE_CELLSTRING string.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_hdf5.h"
#include "fuzz_input.h"
#include "kora/kora.h"
#include "sediment/sed_step.h"

using namespace kav;

namespace {

std::vector<double> reals(FuzzedDataProvider& p, int max_n) {
  std::vector<double> v(p.ConsumeIntegralInRange<size_t>(0, static_cast<size_t>(max_n)));
  for (double& x : v)
    x = p.ConsumeBool() ? p.ConsumeFloatingPoint<double>() : p.ConsumeIntegralInRange(-5, 50);
  return v;
}

void write_reals(kora_id g, const std::string& name, const std::vector<double>& v, bool as_int) {
  if (v.empty()) return;
  kr_status st = 0;
  if (as_int) {
    std::vector<int> iv;
    for (double x : v) iv.push_back(x > -1e9 && x < 1e9 ? static_cast<int>(x) : 0);
    kr_write_property_int(g, name.c_str(), static_cast<int>(iv.size()), iv.data(), -1);
  } else {
    kr_write_property_float(g, name, static_cast<int>(v.size()), v.data(), -1, st);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider p(data, size);
  const std::string file = fuzz::scratch_path("sed.h5");
  fuzz::scratch_files.note(file);
  const int nsed = p.ConsumeIntegralInRange(1, 4);
  const bool source = p.ConsumeBool();
  kr_status st = 0;
  kora_id fid = -1;
  if (kr_create_file(file, true, fid, st) < 0) return 0;
  kora_id g = -1;
  kr_create_generic_group(fid, "S", g, st);
  write_reals(g, "Sed_Times", reals(p, 6), p.ConsumeBool());
  write_reals(g, "Sediment", reals(p, 6), p.ConsumeBool());
  const int classes = p.ConsumeIntegralInRange(0, 4);
  for (int k = 1; k <= classes; ++k)
    write_reals(g, "Sediment_" + std::to_string(k), reals(p, 6), p.ConsumeBool());
  std::vector<int> cells(p.ConsumeIntegralInRange<size_t>(0, 6));
  for (int& c : cells) c = p.ConsumeIntegralInRange(-2, 40);
  if (!cells.empty() && p.ConsumeBool())
    kr_write_property_int(g, "Cells", static_cast<int>(cells.size()), cells.data(), -1);
  kr_close_group(g, st);
  kr_close_file(fid, st);

  fuzz::QuietDiag q;
  SedSettings s;
  s.nsed = nsed;
  (source ? s.sed_source_file : s.sed_flux_file) = file;
  (source ? s.sed_source_cellstrings : s.sed_flux_cellstrings).push_back("S");
  SedState state;
  fuzz::run_reader([&] {
    sed_bound_init(s, state, {}, q.d);
    for (SedBoundRec& r : state.sed_str)
      for (double t : {-1.0, 0.0, 0.5, 3.0, 1e9}) sed_record_rate(r, 1, t, q.d);
  });
  return 0;
}
