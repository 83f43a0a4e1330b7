// The reader of a parent run's Cartesian grid in a model data file (nested boundaries). The input
// chooses the contents of a well-formed file (the sizes and values of the edge coordinates and
// cell types, and which arrays are present), written with the model data file library and read
// back, so that the target tests this program and not the format's library.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz_hdf5.h"
#include "fuzz_input.h"
#include "kora/kora.h"
#include "tides/nest.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider p(data, size);
  std::vector<double> ci(p.ConsumeIntegralInRange<size_t>(0, 40));
  std::vector<double> cj(p.ConsumeIntegralInRange<size_t>(0, 40));
  for (double& x : ci)
    x = p.ConsumeBool() ? p.ConsumeFloatingPoint<double>() : p.ConsumeIntegralInRange(-5, 500);
  for (double& x : cj)
    x = p.ConsumeBool() ? p.ConsumeFloatingPoint<double>() : p.ConsumeIntegralInRange(-5, 500);
  std::vector<int> types(p.ConsumeIntegralInRange<size_t>(0, 1700));
  for (int& t : types) t = p.ConsumeIntegralInRange(-2, 3);
  const bool deep = p.ConsumeBool();

  const std::string file = fuzz::scratch_path("parent_grid.h5");
  fuzz::scratch_files.note(file);
  kr_status st = 0;
  kora_id fid = -1, grid = -1, props = -1;
  if (kr_create_file(file, true, fid, st) != 0) return 0;
  kr_create_generic_group(fid, "Grid", grid, st);
  if (!ci.empty())
    kr_write_property_float(grid, "CoordsI", static_cast<int>(ci.size()), ci.data(), -1, st);
  if (!cj.empty())
    kr_write_property_float(grid, "CoordsJ", static_cast<int>(cj.size()), cj.data(), -1, st);
  kr_create_property_group(grid, props, st);
  if (!types.empty())
    kr_write_property_int(props, "CellTypes", static_cast<int>(types.size()), types.data(), -1);
  kr_close_file(fid, st);

  fuzz::QuietDiag q;
  fuzz::run_reader([&] {
    nest_read_parent_grid(file, deep ? "Grid/PROPERTIES/CellTypes" : "Grid/CellTypes", q.d);
  });
  return 0;
}
