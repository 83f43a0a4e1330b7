// A Cartesian grid and its cell latitudes read from a model data file.
//
// The grid file holds "CellTypes" (greater than 0: active) in the group of the GRID_CELL_TYPES
// path, the edge coordinates "CoordsI" and "CoordsJ" in the group named by the first component
// of the bathymetry path, and the depths (positive down) as time step 1 of the scalar dataset
// BATHYMETRY_DATASET; every cell array is in full-grid order, rows from the south and columns
// from the west.
#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "grid/grid.h"
#include "grid/grid_kora_internal.h"

namespace kav {

std::string kora_group_first(std::string_view path) {
  const std::size_t p = path.find('/');
  return p == std::string_view::npos ? std::string("/") : std::string(path.substr(0, p + 1));
}

std::string kora_group_last(std::string_view path) {
  const std::size_t p = path.rfind('/');
  return p == std::string_view::npos ? std::string("/") : std::string(path.substr(0, p + 1));
}

std::string kora_status_text(kr_status st) {
  switch (st) {
    case kr_not_hdf5:
      return "Not an HDF5 file";
    case kr_not_kora:
      return "Not a model data file";
    case kr_cannot_open:
      return "The file could not be opened: " + kr_open_failure();
    case kr_bad_dataspace:
      return "Not a one-dimensional dataset";
    case kr_bad_class:
      return "Values of another type than expected";
    case kr_bad_selection:
      return "Time step or values out of range";
    case kr_no_values:
      return "No values";
    case kr_bad_dataset:
      return "Missing, or not of the expected kind or length";
    case kr_failed:
      return "Missing or unreadable";
    default:
      return fmt::format("Unreadable (status {})", st);
  }
}

Lines kora_failure_lines(const std::string& first, const std::string& file,
                         const std::string& dataset, kr_status st) {
  Lines l = {first, "  File: " + file};
  // A path that ends in "/" is a group.
  if (!dataset.empty()) {
    l.push_back((dataset.back() == '/' ? "  Group: " : "  Dataset: ") + dataset);
  }
  l.push_back("  " + kora_status_text(st));
  return l;
}

void kora_file_error(Diag& d, const std::string& file, kr_status st) {
  if (!file_exists(file)) diag_error(d, {"Grid file does not exist: " + file});
  diag_error(d, kora_failure_lines("Cannot open model data file", file, "", st));
}

void kora_dataset_error(Diag& d, const std::string& file, const std::string& dataset,
                        kr_status st) {
  diag_error(d, kora_failure_lines("Cannot read model data file", file, dataset, st));
}

namespace {

// A failure to read what the card `card` points to in the grid file names the card.
[[noreturn]] void card_dataset_error(Diag& d, const std::string& file, const std::string& dataset,
                                     kr_status st, const char* card) {
  Lines l = kora_failure_lines("Cannot read model data file", file, dataset, st);
  l.push_back(std::string("  The path is given by card ") + card);
  diag_error(d, l);
}

// A group of the open file, its path given by `card`; a failure is fatal.
kora_id open_group(Diag& d, const KoraReadFile& f, const std::string& file,
                   const std::string& path, const char* card) {
  kora_id gid = -1;
  kr_status st = 0;
  if (kr_open_group(f.id(), path, gid, st) < 0) card_dataset_error(d, file, path, st, card);
  return gid;
}

// Number of values of a one-dimensional dataset.
int property_number(Diag& d, kora_id gid, const std::string& file, const std::string& group,
                    const std::string& name, const char* card) {
  int n = 0;
  kr_status st = 0;
  if (kr_get_property_number(gid, name, n, st) < 0)
    card_dataset_error(d, file, group + name, st, card);
  return n;
}

void require_card(Diag& d, const std::string& value, const char* card, const std::string& file) {
  if (rtrim(value).empty()) {
    diag_error(d, {std::string(card) + " must be given for a grid in a model data file",
                   "  Grid file: " + file});
  }
}

}  // namespace

void grid_read_h5(const GridSettings& s, GridGeometry& g, Diag& d) {
  const std::string& file = s.grid_file;
  require_card(d, s.grid_cell_types, "GRID_CELL_TYPES", file);
  require_card(d, s.bathymetry_dataset, "BATHYMETRY_DATASET", file);
  g.nmaxfaces = 4;
  g.nmaxcellnodes = 2;

  const KoraReadFile f(file);
  if (!f.ok()) kora_file_error(d, file, f.status());

  const std::string celltypes_group = kora_group_last(s.grid_cell_types);
  const kora_id types_gid = open_group(d, f, file, celltypes_group, "GRID_CELL_TYPES");
  const int ncellsfull =
      property_number(d, types_gid, file, celltypes_group, "CellTypes", "GRID_CELL_TYPES");

  const std::string grid_group = kora_group_first(s.bathymetry_dataset);
  const kora_id grid_gid = open_group(d, f, file, grid_group, "BATHYMETRY_DATASET");
  const int ncellx =
      property_number(d, grid_gid, file, grid_group, "CoordsI", "BATHYMETRY_DATASET");
  const int ncelly =
      property_number(d, grid_gid, file, grid_group, "CoordsJ", "BATHYMETRY_DATASET");

  if (ncellx < 1 || ncelly < 1 || static_cast<long long>(ncellx) * ncelly != ncellsfull) {
    diag_error(d, {"Grid structure is not understood by this code", "  Grid file: " + file,
                   fmt::format("  {}CoordsI: {} values, {}CoordsJ: {} values", grid_group, ncellx,
                               grid_group, ncelly),
                   fmt::format("  {}CellTypes: {} values", celltypes_group, ncellsfull)});
  }
  g.ncellx = ncellx;
  g.ncelly = ncelly;
  g.ncellsfull = ncellsfull;

  kr_status st = 0;
  g.coordsi.resize(ncellx, 0.0);
  g.coordsj.resize(ncelly, 0.0);
  if (kr_read_property_float(grid_gid, "CoordsI", ncellx, g.coordsi.data(), st) < 0)
    kora_dataset_error(d, file, grid_group + "CoordsI", st);
  if (kr_read_property_float(grid_gid, "CoordsJ", ncelly, g.coordsj.data(), st) < 0)
    kora_dataset_error(d, file, grid_group + "CoordsJ", st);

  // A dataset of more values than the grid has cells belongs to another grid; one of fewer
  // fails in the read below (or, stored as a subset, leaves the unnamed cells at depth 0).
  const std::string& depth_path = s.bathymetry_dataset;
  const kora_id depth_gid = open_group(d, f, file, depth_path, "BATHYMETRY_DATASET");
  // The width comes from the dataset's extent alone: a damaged file may declare billions of
  // columns that hold nothing, and walking them would take minutes.
  long long width = 0;
  st = kr_get_dataset_width(depth_gid, width);
  if (st < 0) kora_dataset_error(d, file, depth_path, st);
  if (width > ncellsfull) {
    diag_error(d, {"Grid structure is not understood by this code", "  Grid file: " + file,
                   fmt::format("  {}: {} values for {} cells", depth_path, width, ncellsfull)});
  }
  int nvalues = 0;
  st = kr_get_dataset_num_values(depth_gid, nvalues);
  if (st < 0) kora_dataset_error(d, file, depth_path, st);
  if (nvalues > ncellsfull) {
    diag_error(d, {"Grid structure is not understood by this code", "  Grid file: " + file,
                   fmt::format("  {}: {} values for {} cells", depth_path, nvalues, ncellsfull)});
  }
  // A cell that no stored column names keeps NaN and is refused below when it is active.
  Array1<double> depth_full(ncellsfull, std::numeric_limits<double>::quiet_NaN());
  if (kr_read_scalar_values_timestep(depth_gid, 1, ncellsfull, depth_full.data(), st) < 0)
    kora_dataset_error(d, file, depth_path, st);

  // Read at full width: the int reader would narrow a type beyond the 32-bit range to the
  // largest int, and a land cell would become water.
  std::vector<long long> types_wide(static_cast<size_t>(ncellsfull), 0);
  st = kr_read_property_int64(types_gid, "CellTypes", ncellsfull, types_wide.data());
  if (st < 0) kora_dataset_error(d, file, celltypes_group + "CellTypes", st);
  Array1<int> celltypes_full(ncellsfull, 0);
  for (int c = 1; c <= ncellsfull; ++c) {
    const long long t = types_wide[static_cast<size_t>(c - 1)];
    if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max())
      diag_error(d, {"Invalid cell type in grid file: " + file,
                     "  Dataset: " + celltypes_group + "CellTypes",
                     fmt::format("  Cell: {}  Type: {}", c, t),
                     "  Cell types must lie in the 32-bit integer range"});
    celltypes_full(c) = static_cast<int>(t);
  }

  for (int c = 1; c <= ncellsfull; ++c) {
    if (celltypes_full(c) > 0 && !grid_depth_ok(depth_full(c))) {
      diag_error(
          d, {"Invalid depth in grid file: " + file, "  Dataset: " + depth_path,
              fmt::format("  Cell: {}  Depth: {}", c, depth_full(c)),
              std::isnan(depth_full(c)) ? std::string("  No stored value names the cell")
                                        : fmt::format("  Depths must lie between {:g} and {:g} m",
                                                      -kMaxGridDepth, kMaxGridDepth)});
    }
  }
  grid_active_cells(g, celltypes_full, depth_full, file, d);
}

void grid_read_latitudes(const GridSettings& s, GridGeometry& g, Diag& d) {
  const std::string path = rtrim(s.cell_latitudes);
  if (path.empty() || uppercase(path) == "NONE") return;
  if (g.nfaces > 0 || g.idfull2active.size() != g.ncellsfull) {
    // A mesh has no full-grid numbering to place the values on.
    diag_warning(d, {"Cell latitudes cannot be placed on this grid; CELL_LATITUDES is ignored",
                     "  Give the latitude with AVERAGE_LATITUDE"});
    return;
  }
  g.lat.resize(g.ncellsD, 0.0);

  const std::string& file = s.cell_latitudes_file;
  const std::string group = kora_group_last(path);
  const std::string dataset = group + "Lats";
  const int n = g.ncellsfull;
  Array1<double> lats(n, 0.0);
  kr_status st = 0;
  {
    const KoraReadFile f(file);
    st = f.status();
    kora_id gid = -1;
    if (f.ok()) kr_open_group(f.id(), group, gid, st);
    if (st >= 0) kr_read_property_float(gid, "Lats", n, lats.data(), st);
  }
  if (st < 0) {
    Lines l = kora_failure_lines("Error reading all Latitudes - setting latitude to zero.", file,
                                 dataset, st);
    // No cell latitudes at all: the set-up then keeps the average latitude of the control file
    // rather than an average of zeros.
    l.push_back("  The latitude of AVERAGE_LATITUDE is used instead (0 when not given)");
    diag_warning(d, l);
    g.lat.clear();
    return;
  }
  if (n >= 2) lats(1) = lats(2);
  for (int c = 1; c <= n; ++c) {
    const int a = g.idfull2active(c);
    if (a == 0) continue;
    if (!(std::fabs(lats(c)) <= 90.0)) {
      diag_error(d, {"Invalid cell latitude in file: " + file, "  Dataset: " + dataset,
                     fmt::format("  Cell: {}  Latitude: {}", c, lats(c)),
                     "  Latitudes must lie between -90 and 90 degrees"});
    }
    g.lat(a) = lats(c);
  }
}

}  // namespace kav
