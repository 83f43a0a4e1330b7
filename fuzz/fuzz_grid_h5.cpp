// The model data file grid reader. Bytes of random HDF5 would test the HDF5 library, not this
// program, so the input instead chooses the contents of a well-formed file: the sizes and values
// of the edge coordinates, cell types, depths (and their time steps and stored width, "Indices"
// included) and latitudes. The file is written with the model data file library and read back.
#include <fuzzer/FuzzedDataProvider.h>
#include <hdf5.h>

#include <vector>

#include "fuzz_hdf5.h"
#include "fuzz_input.h"
#include "grid/grid.h"
#include "kora/kora.h"

using namespace kav;

namespace {

std::vector<double> reals(FuzzedDataProvider& p, int max_n) {
  std::vector<double> v(p.ConsumeIntegralInRange<size_t>(0, static_cast<size_t>(max_n)));
  for (double& x : v) {
    // Ordinary values mostly, any bit pattern (NaN, infinities, huge) sometimes.
    x = p.ConsumeBool() ? p.ConsumeFloatingPoint<double>() : p.ConsumeIntegralInRange(-50, 200);
  }
  return v;
}

// Changes a member of the depth dataset with the HDF5 C API, as other software might write it.
void damage_depth(const std::string& file, FuzzedDataProvider& p) {
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  if (f < 0) return;
  if (p.ConsumeBool() && H5Ldelete(f, "Grid/Depth/Values", H5P_DEFAULT) >= 0) {
    // A declared width that the file does not hold (chunked: nothing is stored).
    const hsize_t dims[2] = {1, p.ConsumeIntegralInRange<hsize_t>(1, hsize_t{1} << 40)};
    const hsize_t maxdims[2] = {H5S_UNLIMITED, H5S_UNLIMITED};
    const hsize_t chunk[2] = {1, 64};
    const hid_t sp = H5Screate_simple(2, dims, maxdims);
    const hid_t pl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(pl, 2, chunk);
    const hid_t v =
        H5Dcreate2(f, "Grid/Depth/Values", H5T_NATIVE_FLOAT, sp, H5P_DEFAULT, pl, H5P_DEFAULT);
    if (v >= 0) H5Dclose(v);
    H5Pclose(pl);
    H5Sclose(sp);
  }
  if (p.ConsumeBool()) {
    const int width = p.ConsumeIntegralInRange(1, 80);
    std::vector<int> idx(static_cast<size_t>(width));
    for (int& i : idx) i = p.ConsumeIntegralInRange(-2, 100);
    const hsize_t dims[2] = {1, static_cast<hsize_t>(width)};
    const hid_t sp = H5Screate_simple(2, dims, nullptr);
    const hid_t ds = H5Dcreate2(f, "Grid/Depth/Indices", H5T_NATIVE_INT, sp, H5P_DEFAULT,
                                H5P_DEFAULT, H5P_DEFAULT);
    if (ds >= 0) {
      H5Dwrite(ds, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, idx.data());
      H5Dclose(ds);
    }
    H5Sclose(sp);
  }
  H5Fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider p(data, size);
  const std::string file = fuzz::scratch_path("grid.h5");
  fuzz::scratch_files.note(file);
  const std::vector<double> ci = reals(p, 8);
  const std::vector<double> cj = reals(p, 8);
  std::vector<int> types(p.ConsumeIntegralInRange<size_t>(0, 70));
  for (int& t : types) t = p.ConsumeIntegralInRange(-1, 2);
  const std::vector<double> depth = reals(p, 70);
  const int steps = p.ConsumeIntegralInRange(0, 2);
  const std::vector<double> lats = reals(p, 70);

  kr_status st = 0;
  kora_id fid = -1;
  if (kr_create_file(file, true, fid, st) < 0) return 0;
  kora_id grid = -1;
  kr_create_generic_group(fid, "Grid", grid, st);
  auto n = [](const auto& v) { return static_cast<int>(v.size()); };
  if (!ci.empty()) kr_write_property_float(grid, "CoordsI", n(ci), ci.data(), -1, st);
  if (!cj.empty()) kr_write_property_float(grid, "CoordsJ", n(cj), cj.data(), -1, st);
  kora_id props = -1;
  kr_create_property_group(grid, props, st);
  if (!types.empty()) kr_write_property_int(props, "CellTypes", n(types), types.data(), -1);
  if (!lats.empty()) kr_write_property_float(props, "Lats", n(lats), lats.data(), -1, st);
  if (!depth.empty()) {
    kora_id dg = -1;
    kr_create_scalar_dataset(grid, "Depth", "m", "Hours", -1, dg, st);
    for (int t = 0; t < steps; ++t) kr_write_scalar_timestep(dg, t, n(depth), depth.data(), st);
  }
  kr_close_file(fid, st);
  damage_depth(file, p);

  fuzz::QuietDiag q;
  GridSettings s;
  GridGeometry g;
  s.grid_file = file;
  s.grid_cell_types = "Grid/PROPERTIES/CellTypes";
  s.bathymetry_dataset = "Grid/Depth";
  s.cell_latitudes_file = file;
  s.cell_latitudes = "Grid/PROPERTIES/Lats";
  fuzz::run_reader([&] {
    grid_read_h5(s, g, q.d);
    grid_read_latitudes(s, g, q.d);
    grid_geometry_cartesian(g, s, q.d);
  });
  return 0;
}
