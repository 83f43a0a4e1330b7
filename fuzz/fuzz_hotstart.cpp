// The initial-condition reader of a hot start (a model data file). As for the grid file, the
// input chooses the contents of a well-formed file rather than its bytes: which datasets it holds,
// their times, lengths and values (NaN, infinities and huge numbers among them), the dummy cells'
// state and the grid sample, read on a small Cartesian grid.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "flow/hydro.h"
#include "fuzz_hdf5.h"
#include "fuzz_input.h"
#include "grid/grid.h"
#include "kora/kora.h"
#include "output/output.h"

using namespace kav;

namespace {

// 4 by 3 cells of 10 m, one of them inactive.
const char* const kGrid =
    "GRID_TYPE RECTILINEAR\nGRID_ANGLE 0.0 deg\nGRID_ORIGIN_X 0.0 m\nGRID_ORIGIN_Y 0.0 m\n"
    "GRID_NUMBER_CELLS_X 4\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n10\n10\n10\n10\n"
    "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n10\n10\n10\nGRID_RESOLUTION_Y_END\n"
    "GRID_DEPTHS_BEGIN\n2\n2\n2\n2\n2\n2\n2\n2\n2\n2\n2\n2\nGRID_DEPTHS_END\n"
    "GRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n1\n0\n1\n1\n1\n1\n1\n1\nGRID_ACTIVITY_END\n";

double value(FuzzedDataProvider& p) {
  // Ordinary values mostly, any bit pattern (NaN, infinities, huge) sometimes.
  return p.ConsumeBool() ? p.ConsumeFloatingPoint<double>() : p.ConsumeIntegralInRange(-2, 3);
}

// Draws n values in turn, so v always has exactly n entries, even once the input is used up.
std::vector<double> values(FuzzedDataProvider& p, size_t n) {
  std::vector<double> v(n);
  for (double& x : v) x = value(p);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider p(data, size);
  fuzz::QuietDiag q;
  GridSettings gs;
  GridGeometry g;
  // The fixed grid text is written as a file and read with the grid readers, so g's cell counts
  // can size the datasets written below.
  gs.grid_file = fuzz::write_input("grid.cart", reinterpret_cast<const uint8_t*>(kGrid),
                                   std::char_traits<char>::length(kGrid));
  // The grid text never changes, so a FatalError here drops the input before any hot start file is
  // written.
  try {
    grid_read_cart(gs, g, q.d);
    grid_geometry_cartesian(g, gs, q.d);
  } catch (const FatalError&) {
    return 0;
  }
  const std::string file = fuzz::scratch_path("hotstart.h5");
  fuzz::scratch_files.note(file);
  kr_status st = 0;
  kora_id fid = -1;
  if (kr_create_file(file, true, fid, st) < 0) return 0;
  static const char* const kScalars[] = {"Water_Elevation", "Water_Pressure", "Wet",
                                         "Total_Depth",     "Hdry",           "Flux1",
                                         "Eddy_Viscosity",  "Salinity"};
  // Each named scalar dataset is written only after a true boolean; its length is either the
  // grid's full cell count or 0 to 20, so both matching and mismatched lengths reach the reader.
  for (const char* name : kScalars) {
    if (!p.ConsumeBool()) continue;
    kora_id ds = -1;
    if (kr_create_scalar_dataset(fid, std::string("Datasets/") + name, "m", "Hours", -1, ds, st) <
        0)
      continue;
    const size_t n = p.ConsumeBool() ? static_cast<size_t>(g.ncellsfull)
                                     : p.ConsumeIntegralInRange<size_t>(0, 20);
    // One or two time steps, each with its own time from value, so times can be NaN, repeated or
    // decreasing.
    const int steps = p.ConsumeIntegralInRange(1, 2);
    for (int t = 0; t < steps; ++t) {
      const std::vector<double> v = values(p, n);
      kr_write_scalar_timestep_double(ds, value(p), static_cast<int>(n), v.data());
    }
    kr_close_group(ds, st);
  }
  // The velocity dataset, when present, always holds two components for each cell of ncellsfull.
  if (p.ConsumeBool()) {
    kora_id ds = -1;
    if (kr_create_vector_dataset(fid, "Datasets/Current_Velocity", "m/s", "Hours", -1, ds, st) >=
        0) {
      const std::vector<double> v = values(p, 2 * static_cast<size_t>(g.ncellsfull));
      kr_write_vector_timestep_double(ds, value(p), g.ncellsfull, 2, v.data());
      kr_close_group(ds, st);
    }
  }
  const struct {
    const char* group;
    const char* name;
    bool ghosts;
  } props[] = {{"Boundary_State", "Ghosts", true},
               {"Grid_Geometry", "Cells", false},
               {"Boundary_Ramp", "Start", false}};
  // For the ghost property the length is hotstart_ghost_values for each cell between ncells and
  // ncellsD, so it always matches that count; the other two get 1 to 12 values.
  for (const auto& pr : props) {
    if (!p.ConsumeBool()) continue;
    kora_id gid = -1, pid = -1;
    if (kr_create_generic_group(fid, pr.group, gid, st) < 0) continue;
    if (kr_create_property_group(gid, pid, st) >= 0) {
      const size_t n = pr.ghosts ? static_cast<size_t>(hotstart_ghost_values) *
                                       static_cast<size_t>(g.ncellsD - g.ncells)
                                 : p.ConsumeIntegralInRange<size_t>(1, 12);
      const std::vector<double> v = values(p, n);
      // An empty property is not written, which for the ghosts happens when ncellsD equals ncells.
      if (!v.empty())
        kr_write_property_double(pid, pr.name, static_cast<int>(v.size()), v.data(), -1);
      kr_close_group(pid, st);
    }
    kr_close_group(gid, st);
  }
  kr_close_file(fid, st);

  // A warm start from the file just written; the output, flow and hydro settings otherwise keep
  // their defaults.
  HotstartSettings s;
  s.cold_start = false;
  s.ic_file = file;
  OutputSettings o;
  FlowState f;
  HydroSettings h;
  double timehrs = 0.0;
  fuzz::run_reader([&] {
    // The flow state is allocated for g before the hot start is read into it, and both calls run
    // inside run_reader.
    hydro_alloc(f, h, g);
    hotstart_read_ic(s, o, g, f, 9.806, timehrs, q.d);
  });
  return 0;
}
