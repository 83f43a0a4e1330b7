// Structured grids: the attributes and coordinate datasets of a "GRID" group.
//
// Integer attributes are replaced when written again; the real ones ("Origin", "Bearing",
// "Dip", "Roll") are written once. "CoordsI", "CoordsJ", "CoordsK" and "Extrudevals" are plain
// one-dimensional arrays of doubles.
#include "kora/kora_private.h"

namespace kav {

namespace {

constexpr const char* num_dimensions_name = "Numdimensions";
constexpr const char* extrude_type_name = "Extrudetype";
constexpr const char* num_i_name = "NumI";
constexpr const char* num_j_name = "NumJ";

// Stores value as a one-element int attribute named name on the grid group; the double writer and
// the two readers below follow the same one-element pattern.
kr_status grid_write_int(hid_t grid, const char* name, int value) {
  return krpWriteAttInt(grid, name, 1, &value);
}

// Checks value against the inclusive range lo to hi before writing, so an out-of-range value
// leaves the attribute untouched and returns the caller's refusal code; for example, Numdimensions
// 4 against 2 to 3 gives kr_grid_bad_dimensions.
kr_status write_int_in(hid_t grid, const char* name, int value, int lo, int hi, kr_status refused) {
  if (value < lo || value > hi) return refused;
  return grid_write_int(grid, name, value);
}

kr_status grid_write_double(hid_t grid, const char* name, double value) {
  return krpWriteAttDouble(grid, name, 1, &value);
}

kr_status grid_read_int(hid_t grid, const char* name, int& value) {
  return krpReadAttInt(grid, name, 1, &value);
}

kr_status grid_read_double(hid_t grid, const char* name, double& value) {
  return krpReadAttDouble(grid, name, 1, &value);
}

// Writes n doubles as a one-dimensional dataset whose current, maximum and chunk sizes all equal
// n, so it cannot grow later; it is made unchunked with -1 as the compression argument. A negative
// n is refused before the cast to hsize_t, where it would turn into a huge size.
kr_status write_values(hid_t grid, const char* name, int n, const double* values) {
  if (n < 0) return kr_bad_selection;
  krpDsetCreateSettings s;
  krpInitCreateSettings(s, 1, false, -1);
  const auto size = static_cast<hsize_t>(n);
  krpSetCreateDim(s, 0, size, size, size);
  return krpWriteDsetDouble(grid, name, s, values);
}

// Sets exists from the attribute check and returns 1; all the kr_grid_has_* queries below go
// through it.
kr_status has(hid_t grid, const char* name, bool& exists) {
  krpDoesAttributeExist(grid, name, exists);
  return 1;
}

}  // namespace

// ---- Writers ----

kr_status kr_write_grid_type(kora_id grid, int code) {
  // Grid type codes 0 to 3 are accepted; anything else returns kr_grid_bad_enum without writing.
  return write_int_in(grid, "Gridtype", code, 0, 3, kr_grid_bad_enum);
}

kr_status kr_write_grid_num_dimensions(kora_id grid, int count) {
  // Only 2 or 3 dimensions are stored; kr_write_grid_coords_k later reads this attribute and needs
  // it to be 3.
  return write_int_in(grid, num_dimensions_name, count, 2, 3, kr_grid_bad_dimensions);
}

kr_status kr_write_grid_extrude_type(kora_id grid, int code) {
  return write_int_in(grid, extrude_type_name, code, 0, 3, kr_grid_bad_enum);
}

// The three coordinates go into one three-element double attribute, which kr_read_grid_origin
// reads back in the same x, y, z order.
kr_status kr_write_grid_origin(kora_id grid, double x, double y, double z) {
  const double origin[3] = {x, y, z};
  return krpWriteAttDouble(grid, "Origin", 3, origin);
}

// Orientation accepts only 0 or 1.
kr_status kr_write_grid_orientation(kora_id grid, int code) {
  return write_int_in(grid, "Orientation", code, 0, 1, kr_grid_bad_enum);
}

kr_status kr_write_grid_bearing(kora_id grid, double value) {
  return grid_write_double(grid, "Bearing", value);
}

kr_status kr_write_grid_dip(kora_id grid, double value) {
  return grid_write_double(grid, "Dip", value);
}

kr_status kr_write_grid_roll(kora_id grid, double value) {
  return grid_write_double(grid, "Roll", value);
}

// CompOrigin, Direction and the NumI, NumJ and NumK counts are written with no range check.
kr_status kr_write_grid_comp_origin(kora_id grid, int code) {
  return grid_write_int(grid, "CompOrigin", code);
}

kr_status kr_write_grid_direction(kora_id grid, int code) {
  return grid_write_int(grid, "Direction", code);
}

// NumI and NumJ are also what kr_write_grid_extrusion reads to size type 2 and type 3 extrusions,
// so they must be written before it.
kr_status kr_write_grid_num_i(kora_id grid, int count) {
  return grid_write_int(grid, num_i_name, count);
}

kr_status kr_write_grid_num_j(kora_id grid, int count) {
  return grid_write_int(grid, num_j_name, count);
}

kr_status kr_write_grid_num_k(kora_id grid, int count) {
  return grid_write_int(grid, "NumK", count);
}

kr_status kr_write_grid_coords_i(kora_id grid, int n, const double* values) {
  return write_values(grid, "CoordsI", n, values);
}

kr_status kr_write_grid_coords_j(kora_id grid, int n, const double* values) {
  return write_values(grid, "CoordsJ", n, values);
}

// Needs Numdimensions to be written first: a failed read is returned as is, and a stored value
// other than 3 refuses the K coordinates with kr_grid_bad_dimensions, writing nothing.
kr_status kr_write_grid_coords_k(kora_id grid, int n, const double* values) {
  int dims = 0;
  const kr_status st = grid_read_int(grid, num_dimensions_name, dims);
  if (st < 0) return st;
  if (dims != 3) return kr_grid_bad_dimensions;
  return write_values(grid, "CoordsK", n, values);
}

// Extrudetype must already be stored, and for types 2 and 3 NumI and NumJ as well, since they fix
// how many values n must hold; Extrudelayers is written before the values, so a failing values
// write can leave layers stored.
kr_status kr_write_grid_extrusion(kora_id grid, int layers, int n, const double* values) {
  int type = 0;
  kr_status st = grid_read_int(grid, extrude_type_name, type);
  if (st < 0) return st;
  // Held as long long so the product of three ints below does not overflow int.
  long long demanded = 0;
  switch (type) {
    // Type 0 takes one value per layer: layers 3 demands n of 3.
    case 0:
      demanded = layers;
      break;
    case 2:
    case 3: {
      int ni = 0;
      int nj = 0;
      st = grid_read_int(grid, num_i_name, ni);
      if (st < 0) return st;
      st = grid_read_int(grid, num_j_name, nj);
      if (st < 0) return st;
      // Type 2 gives a value per cell corner, type 3 per cell, of every layer.
      const long long corner = type == 2 ? 1 : 0;
      // Worked numbers: NumI 4, NumJ 5 and layers 3 give 5*6*3 = 90 for type 2 and 4*5*3 = 60 for
      // type 3; because corner is long long, the multiplication is done in long long.
      demanded = (ni + corner) * (nj + corner) * static_cast<long long>(layers);
      break;
    }
    // Code 1 and any code outside 0, 2 and 3 have no count rule here and are refused with
    // kr_grid_bad_extrude_type.
    default:
      return kr_grid_bad_extrude_type;
  }
  // The caller's count must match exactly; otherwise nothing is written, not even Extrudelayers.
  if (n != demanded) return kr_grid_bad_extrude_count;
  st = grid_write_int(grid, "Extrudelayers", layers);
  if (st < 0) return st;
  return write_values(grid, "Extrudevals", n, values);
}

// ---- Readers ----

kr_status kr_read_grid_type(kora_id grid, int& code) {
  return grid_read_int(grid, "Gridtype", code);
}

kr_status kr_read_grid_num_dimensions(kora_id grid, int& count) {
  return grid_read_int(grid, num_dimensions_name, count);
}

kr_status kr_read_grid_extrude_type(kora_id grid, int& code) {
  return grid_read_int(grid, extrude_type_name, code);
}

// Reads into a local array so x, y and z stay unchanged when the read fails.
kr_status kr_read_grid_origin(kora_id grid, double& x, double& y, double& z) {
  double origin[3] = {0, 0, 0};
  const kr_status st = krpReadAttDouble(grid, "Origin", 3, origin);
  if (st < 0) return st;
  x = origin[0];
  y = origin[1];
  z = origin[2];
  return st;
}

kr_status kr_read_grid_orientation(kora_id grid, int& code) {
  return grid_read_int(grid, "Orientation", code);
}

kr_status kr_read_grid_bearing(kora_id grid, double& value) {
  return grid_read_double(grid, "Bearing", value);
}

kr_status kr_read_grid_dip(kora_id grid, double& value) {
  return grid_read_double(grid, "Dip", value);
}

kr_status kr_read_grid_roll(kora_id grid, double& value) {
  return grid_read_double(grid, "Roll", value);
}

kr_status kr_read_grid_comp_origin(kora_id grid, int& code) {
  return grid_read_int(grid, "CompOrigin", code);
}

kr_status kr_read_grid_direction(kora_id grid, int& code) {
  return grid_read_int(grid, "Direction", code);
}

kr_status kr_read_grid_num_i(kora_id grid, int& count) {
  return grid_read_int(grid, num_i_name, count);
}

kr_status kr_read_grid_num_j(kora_id grid, int& count) {
  return grid_read_int(grid, num_j_name, count);
}

kr_status kr_read_grid_num_k(kora_id grid, int& count) {
  return grid_read_int(grid, "NumK", count);
}

// Extrudelayers is written only by a kr_write_grid_extrusion call that passed its count checks.
kr_status kr_read_grid_extrude_layers(kora_id grid, int& layers) {
  return grid_read_int(grid, "Extrudelayers", layers);
}

// The coordinate and extrusion readers pass the caller's n and buffer on unchanged to
// krpReadDset1DDouble.
kr_status kr_read_grid_coords_i(kora_id grid, int n, double* values) {
  return krpReadDset1DDouble(grid, "CoordsI", n, values);
}

kr_status kr_read_grid_coords_j(kora_id grid, int n, double* values) {
  return krpReadDset1DDouble(grid, "CoordsJ", n, values);
}

kr_status kr_read_grid_coords_k(kora_id grid, int n, double* values) {
  return krpReadDset1DDouble(grid, "CoordsK", n, values);
}

kr_status kr_read_grid_extrude_values(kora_id grid, int n, double* values) {
  return krpReadDset1DDouble(grid, "Extrudevals", n, values);
}

// These let a reader find out whether an attribute is present before reading it.
kr_status kr_grid_has_origin(kora_id grid, bool& exists) {
  return has(grid, "Origin", exists);
}

kr_status kr_grid_has_bearing(kora_id grid, bool& exists) {
  return has(grid, "Bearing", exists);
}

kr_status kr_grid_has_dip(kora_id grid, bool& exists) {
  return has(grid, "Dip", exists);
}

kr_status kr_grid_has_roll(kora_id grid, bool& exists) {
  return has(grid, "Roll", exists);
}

kr_status kr_grid_has_comp_origin(kora_id grid, bool& exists) {
  return has(grid, "CompOrigin", exists);
}

kr_status kr_grid_has_direction(kora_id grid, bool& exists) {
  return has(grid, "Direction", exists);
}

// ---- Property groups ----

kora_id kr_create_grid_property_group(kora_id grid, kora_id& group_id) {
  // Create and open are the same call: an existing PROPERTIES group is opened, otherwise a new one
  // typed "PROPERTIES" is created; the id is both returned and stored in group_id.
  return krpOpenOrCreatePropertyGroup(grid, "PROPERTIES", group_id);
}

kora_id kr_open_grid_property_group(kora_id grid, kora_id& group_id) {
  return krpOpenOrCreatePropertyGroup(grid, "PROPERTIES", group_id);
}

// Cell and node property groups follow the same open-or-create path under their own names.
kora_id kr_create_grid_cell_property_group(kora_id grid, kora_id& group_id) {
  return krpOpenOrCreatePropertyGroup(grid, "GridCellProps", group_id);
}

kora_id kr_open_grid_cell_property_group(kora_id grid, kora_id& group_id) {
  return krpOpenOrCreatePropertyGroup(grid, "GridCellProps", group_id);
}

kora_id kr_create_grid_node_property_group(kora_id grid, kora_id& group_id) {
  return krpOpenOrCreatePropertyGroup(grid, "GridNodeProps", group_id);
}

kora_id kr_open_grid_node_property_group(kora_id grid, kora_id& group_id) {
  return krpOpenOrCreatePropertyGroup(grid, "GridNodeProps", group_id);
}

}  // namespace kav
