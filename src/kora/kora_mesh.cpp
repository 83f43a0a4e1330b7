// Unstructured meshes: the nodes and elements of a "MESH" group.
//
// "Nodes" holds "NumNodes" and "NodeLocs" [N][3] (x, y, z per row); "Elements" holds
// "NumElems", "Types" ([1]: one code for every element, or [E]) and "Nodeids" [E][M]. The arrays
// never grow; they are chunked by whole rows when compressed.
#include <algorithm>
#include <vector>

#include "kora/kora_private.h"

namespace kav {

namespace {

constexpr const char* nodes_name = "Nodes";
constexpr const char* elements_name = "Elements";
constexpr const char* num_nodes_name = "NumNodes";
constexpr const char* num_elems_name = "NumElems";
constexpr const char* locations_name = "NodeLocs";
constexpr const char* types_name = "Types";
constexpr const char* node_ids_name = "Nodeids";
constexpr const char* properties_name = "PROPERTIES";

// Creation settings of an array of `rows` rows of `width` values (width 0: one-dimensional) at
// compression c: plain below 50 rows for c of 1 or more and always for c below 0; otherwise
// whole-row chunks of rows/100 rows, at least 10 and at most 1000, deflated at level c.
void array_settings(krpDsetCreateSettings& s, int rows, int width, int c) {
  const auto n = static_cast<hsize_t>(rows);
  const bool chunked = rows > 0 && (c == 0 || (c > 0 && rows >= 50));
  const int rank = width > 0 ? 2 : 1;
  krpInitCreateSettings(s, rank, chunked, chunked ? c : -1);
  // Worked numbers: 20000 rows at c 6 give chunks of 200 rows; 30 rows at c 0 are chunked at 10
  // rows; 30 rows at c 6 stay plain; 5 rows at c 0 get 5-row chunks, because the n term keeps a
  // chunk no larger than the array. Zero rows are never chunked.
  const hsize_t chunk = std::min<hsize_t>({std::max<hsize_t>(n / 100, 10), 1000, n});
  krpSetCreateDim(s, 0, n, n, chunk);
  if (width > 0) {
    const auto w = static_cast<hsize_t>(width);
    // The second dimension is fixed at width and chunked whole, so each chunk holds complete rows.
    krpSetCreateDim(s, 1, w, w, w);
  }
}

// Opens a member group of the mesh and checks its count attribute against `count`.
kr_status open_counted(hid_t mesh, const char* member, const char* count_name, int count,
                       kr_status mismatch, GroupHandle& g) {
  // g stays open for the caller, which writes its dataset into it.
  g.reset(H5Gopen2(mesh, member, H5P_DEFAULT));
  if (!g.ok()) return g.status();
  int stored = 0;
  bool exists = false;
  // Presence is checked before reading, so a missing count returns the mismatch code just as a
  // wrong count does; the count must therefore be written, by kr_write_num_elems or
  // kr_write_num_nodes, before the arrays.
  krpDoesAttributeExist(g.get(), count_name, exists);
  if (!exists || krpReadAttInt(g.get(), count_name, 1, &stored) < 0 || stored != count)
    return mismatch;
  return 0;
}

// Writes the count into an existing Nodes or Elements group; this neither creates that group nor
// checks the MESH type.
kr_status write_count(hid_t mesh, const char* member, const char* count_name, int count) {
  GroupHandle g(H5Gopen2(mesh, member, H5P_DEFAULT));
  if (!g.ok()) return g.status();
  return krpWriteAttInt(g.get(), count_name, 1, &count);
}

// Unlike write_count, reading first requires the mesh to carry Grouptype MESH.
kr_status read_count(hid_t mesh, const char* member, const char* count_name, int& count) {
  if (!krpIsGroupOfType(mesh, "MESH")) return kr_not_a_mesh;
  GroupHandle g(H5Gopen2(mesh, member, H5P_DEFAULT));
  if (!g.ok()) return g.status();
  return krpReadAttInt(g.get(), count_name, 1, &count);
}

// e must equal the stored NumElems; the array is e rows of width ints, with width 0 giving one
// value per element.
kr_status write_elem_array(hid_t mesh, const char* name, int e, int width, const int* values,
                           int c) {
  GroupHandle g;
  const kr_status st =
      open_counted(mesh, elements_name, num_elems_name, e, kr_mesh_bad_num_elems, g);
  if (st < 0) return st;
  krpDsetCreateSettings s;
  array_settings(s, e, width, c);
  return krpWriteDsetInt(g.get(), name, H5T_NATIVE_INT, s, values);
}

// Opens a member dataset of a mesh for reading: the "MESH" test, then the dataset, which must
// be simple; kr_mesh_bad_dataset otherwise.
kr_status open_for_read(hid_t mesh, const char* member, const char* name, DatasetHandle& d,
                        Extent& e) {
  if (!krpIsGroupOfType(mesh, "MESH")) return kr_not_a_mesh;
  GroupHandle g(H5Gopen2(mesh, member, H5P_DEFAULT));
  if (!g.ok()) return g.status();
  {
    QuietErrors quiet;
    d.reset(H5Dopen2(g.get(), name, H5P_DEFAULT));
  }
  // Any failure to open the dataset, whether it is missing or not, is reported as
  // kr_mesh_bad_dataset.
  if (!d.ok()) return kr_mesh_bad_dataset;
  SpaceHandle sp(H5Dget_space(d.get()));
  // e receives the rank and dimensions, which callers check against the sizes they were given.
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0 || krpGetSpaceExtent(sp.get(), e) < 0)
    return kr_mesh_bad_dataset;
  return 0;
}

// Selects column k of the [N][3] node locations in the dataset's file space, and makes the
// memory space of its n values.
kr_status select_column(hid_t dset, int n, int k, SpaceHandle& sp, SpaceHandle& mem) {
  sp.reset(H5Dget_space(dset));
  if (!sp.ok()) return sp.status();
  // One block of n rows by one column, starting at row 0 and column k: n 4 and k 2 select (0,2),
  // (1,2), (2,2) and (3,2).
  const hsize_t start[2] = {0, static_cast<hsize_t>(k)};
  const hsize_t count[2] = {1, 1};
  const hsize_t block[2] = {static_cast<hsize_t>(n), 1};
  const herr_t st = H5Sselect_hyperslab(sp.get(), H5S_SELECT_SET, start, nullptr, count, block);
  if (st < 0) return st;
  // The selection is checked against the dataset's extent: a zero answer, as when n is larger than
  // the stored rows, returns kr_bad_selection, and a negative answer is passed on.
  const htri_t valid = H5Sselect_valid(sp.get());
  if (valid <= 0) return valid < 0 ? static_cast<kr_status>(valid) : kr_bad_selection;
  // The memory side is a plain run of n doubles, so values holds one coordinate per node.
  const hsize_t m[1] = {static_cast<hsize_t>(n)};
  mem.reset(H5Screate_simple(1, m, nullptr));
  return mem.ok() ? 0 : mem.status();
}

kr_status write_node_column(hid_t mesh, int n, int k, const double* values, int c) {
  GroupHandle g;
  // n must equal the stored NumNodes.
  kr_status st = open_counted(mesh, nodes_name, num_nodes_name, n, kr_mesh_bad_num_nodes, g);
  if (st < 0) return st;
  DatasetHandle d;
  // The x column creates NodeLocs [n][3] with the caller's compression, so x must be written
  // before y and z; those open the existing dataset and write only their own column.
  if (k == 0) {
    krpDsetCreateSettings s;
    array_settings(s, n, 3, c);
    d.reset(krpCreateDset(g.get(), locations_name, s, krpGetFileDoubleType()));
  } else {
    d.reset(H5Dopen2(g.get(), locations_name, H5P_DEFAULT));
  }
  if (!d.ok()) return d.status();
  // With no nodes the dataset exists, but there is nothing to select or write.
  if (n == 0) return 0;
  SpaceHandle sp;
  SpaceHandle mem;
  st = select_column(d.get(), n, k, sp, mem);
  if (st < 0) return st;
  return H5Dwrite(d.get(), H5T_NATIVE_DOUBLE, mem.get(), sp.get(), H5P_DEFAULT, values);
}

kr_status read_node_column(hid_t mesh, int n, int k, double* values) {
  DatasetHandle d;
  Extent e;
  kr_status st = open_for_read(mesh, nodes_name, locations_name, d, e);
  if (st < 0) return st;
  // The stored array must be exactly n by 3, and an n of 0 then returns without reading.
  if (n < 0 || e.rank != 2 || e.dims[0] != static_cast<hsize_t>(n) || e.dims[1] != 3)
    return kr_mesh_bad_dataset;
  if (n == 0) return 0;
  SpaceHandle sp;
  SpaceHandle mem;
  st = select_column(d.get(), n, k, sp, mem);
  if (st < 0) return st;
  return H5Dread(d.get(), H5T_NATIVE_DOUBLE, mem.get(), sp.get(), H5P_DEFAULT, values);
}

}  // namespace

// ---- Writers ----

kr_status kr_write_num_elems(kora_id mesh, int e) {
  return write_count(mesh, elements_name, num_elems_name, e);
}

// Writes Types as a single entry that stands for every element; the Elements group must exist, but
// NumElems is not compared.
kr_status kr_write_elem_type_single(kora_id mesh, int type) {
  GroupHandle g(H5Gopen2(mesh, elements_name, H5P_DEFAULT));
  if (!g.ok()) return g.status();
  krpDsetCreateSettings s;
  krpInitCreateSettings(s, 1, false, -1);
  krpSetCreateDim(s, 0, 1, 1, 1);
  return krpWriteDsetInt(g.get(), types_name, H5T_NATIVE_INT, s, &type);
}

kr_status kr_write_elem_types(kora_id mesh, int e, const int* types, int compression) {
  if (e < 0) return kr_bad_selection;
  // Width 0 makes Types a one-dimensional array of e entries.
  return write_elem_array(mesh, types_name, e, 0, types, compression);
}

kr_status kr_write_elem_node_ids(kora_id mesh, int e, int m, const int* ids, int compression) {
  // Zero elements are allowed but create no Nodeids dataset: open_counted then checks that the
  // stored NumElems is 0, and nothing else is written.
  if (e < 0 || m < 1) return kr_bad_selection;
  if (e == 0) {
    GroupHandle g;
    return open_counted(mesh, elements_name, num_elems_name, e, kr_mesh_bad_num_elems, g);
  }
  return write_elem_array(mesh, node_ids_name, e, m, ids, compression);
}

kr_status kr_write_num_nodes(kora_id mesh, int n) {
  return write_count(mesh, nodes_name, num_nodes_name, n);
}

kr_status kr_write_node_x(kora_id mesh, int n, const double* x, int compression) {
  if (n < 0) return kr_bad_selection;
  return write_node_column(mesh, n, 0, x, compression);
}

// y and z pass -1 as compression, but write_node_column creates the dataset only for column 0, so
// the value is not used here.
kr_status kr_write_node_y(kora_id mesh, int n, const double* y) {
  if (n < 0) return kr_bad_selection;
  return write_node_column(mesh, n, 1, y, -1);
}

kr_status kr_write_node_z(kora_id mesh, int n, const double* z) {
  if (n < 0) return kr_bad_selection;
  return write_node_column(mesh, n, 2, z, -1);
}

// ---- Readers ----

kr_status kr_get_num_elems(kora_id mesh, int& e) {
  return read_count(mesh, elements_name, num_elems_name, e);
}

kr_status kr_get_num_nodes(kora_id mesh, int& n) {
  return read_count(mesh, nodes_name, num_nodes_name, n);
}

// single is true when Types has one entry, the layout kr_write_elem_type_single makes; an empty or
// multi-dimensional Types gives kr_mesh_bad_dataset. Returns 1 on success.
kr_status kr_get_elem_type_single(kora_id mesh, bool& single) {
  DatasetHandle d;
  Extent e;
  const kr_status st = open_for_read(mesh, elements_name, types_name, d, e);
  if (st < 0) return st;
  if (e.rank != 1 || e.dims[0] < 1) return kr_mesh_bad_dataset;
  single = e.dims[0] == 1;
  return 1;
}

kr_status kr_read_elem_type_single(kora_id mesh, int& type) {
  DatasetHandle d;
  Extent e;
  const kr_status st = open_for_read(mesh, elements_name, types_name, d, e);
  if (st < 0) return st;
  // Only a Types array with exactly one entry is read here.
  if (e.rank != 1 || e.dims[0] != 1) return kr_mesh_bad_dataset;
  return H5Dread(d.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, &type);
}

kr_status kr_read_elem_types(kora_id mesh, int e, int* types) {
  DatasetHandle d;
  Extent ext;
  const kr_status st = open_for_read(mesh, elements_name, types_name, d, ext);
  if (st < 0) return st;
  if (ext.rank != 1 || ext.dims[0] < 1) return kr_mesh_bad_dataset;
  // A single stored type is spread over the caller's places: type 5 with e 3 gives {5, 5, 5}, and
  // a negative e fills none.
  if (ext.dims[0] == 1) {
    int type = 0;
    const herr_t r = H5Dread(d.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, &type);
    if (r < 0) return r;
    std::fill(types, types + std::max(e, 0), type);
    return r;
  }
  // Never more than the caller's e places.
  if (e < 0 || ext.dims[0] != static_cast<hsize_t>(e)) return kr_mesh_bad_dataset;
  return H5Dread(d.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, types);
}

// m is the width of Nodeids, the M in [E][M], which the caller needs in order to size the buffer
// for kr_read_elem_node_ids.
kr_status kr_get_max_nodes_per_elem(kora_id mesh, int& m) {
  DatasetHandle d;
  Extent e;
  const kr_status st = open_for_read(mesh, elements_name, node_ids_name, d, e);
  if (st < 0) return st;
  if (e.rank != 2) return kr_mesh_bad_dataset;
  m = static_cast<int>(e.dims[1]);
  return 1;
}

kr_status kr_read_elem_node_ids(kora_id mesh, int e, int m, int* ids) {
  // With no elements there is no Nodeids dataset to read, matching kr_write_elem_node_ids; only
  // the MESH type is checked.
  if (e <= 0) return krpIsGroupOfType(mesh, "MESH") ? 0 : kr_not_a_mesh;
  DatasetHandle d;
  Extent ext;
  const kr_status st = open_for_read(mesh, elements_name, node_ids_name, d, ext);
  if (st < 0) return st;
  // The caller's e and m must match the stored shape exactly, so the whole dataset is read into
  // ids as e*m ints.
  if (ext.rank != 2 || ext.dims[0] != static_cast<hsize_t>(e) ||
      ext.dims[1] != static_cast<hsize_t>(m))
    return kr_mesh_bad_dataset;
  return H5Dread(d.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, ids);
}

// Columns 0, 1 and 2 of NodeLocs hold x, y and z.
kr_status kr_read_node_x(kora_id mesh, int n, double* x) {
  return read_node_column(mesh, n, 0, x);
}

kr_status kr_read_node_y(kora_id mesh, int n, double* y) {
  return read_node_column(mesh, n, 1, y);
}

kr_status kr_read_node_z(kora_id mesh, int n, double* z) {
  return read_node_column(mesh, n, 2, z);
}

// ---- Property groups ----

kora_id kr_create_mesh_property_group(kora_id mesh, kora_id& group_id) {
  // Create and open are the same call: an existing PROPERTIES group is opened, otherwise one is
  // created.
  return krpOpenOrCreatePropertyGroup(mesh, properties_name, group_id);
}

kora_id kr_open_mesh_property_group(kora_id mesh, kora_id& group_id) {
  return krpOpenOrCreatePropertyGroup(mesh, properties_name, group_id);
}

// The node and element property groups use a two-part path; if Nodes or Elements is missing,
// krpCreateTypedGroup creates it without a Grouptype.
kora_id kr_create_mesh_node_property_group(kora_id mesh, kora_id& group_id) {
  return krpOpenOrCreatePropertyGroup(mesh, "Nodes/PROPERTIES", group_id);
}

kora_id kr_open_mesh_node_property_group(kora_id mesh, kora_id& group_id) {
  return krpOpenOrCreatePropertyGroup(mesh, "Nodes/PROPERTIES", group_id);
}

kora_id kr_create_mesh_elem_property_group(kora_id mesh, kora_id& group_id) {
  return krpOpenOrCreatePropertyGroup(mesh, "Elements/PROPERTIES", group_id);
}

kora_id kr_open_mesh_elem_property_group(kora_id mesh, kora_id& group_id) {
  return krpOpenOrCreatePropertyGroup(mesh, "Elements/PROPERTIES", group_id);
}

}  // namespace kav
