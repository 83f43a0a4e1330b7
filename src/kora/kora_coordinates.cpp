// Coordinates: the attributes of the "Coordinates" group, and the marks any group can carry.
// The library stores and returns the codes; their meaning belongs to the readers.
#include "kora/kora_private.h"

namespace kav {

namespace {

// Each mark is a one-element int attribute under the given name.
kr_status write_int(hid_t g, const char* name, int value) {
  return krpWriteAttInt(g, name, 1, &value);
}

kr_status read_int(hid_t g, const char* name, int& value) {
  return krpReadAttInt(g, name, 1, &value);
}

// The double marks are one-element double attributes in the same way.
kr_status write_double(hid_t g, const char* name, double value) {
  return krpWriteAttDouble(g, name, 1, &value);
}

kr_status read_double(hid_t g, const char* name, double& value) {
  return krpReadAttDouble(g, name, 1, &value);
}

}  // namespace

// clang-format off
kr_status kr_write_horizontal_datum(kora_id g, int v) { return write_int(g, "HorizontalDatum", v); }
kr_status kr_read_horizontal_datum(kora_id g, int& v) { return read_int(g, "HorizontalDatum", v); }
kr_status kr_write_horizontal_units(kora_id g, int v) { return write_int(g, "HorizontalUnits", v); }
kr_status kr_read_horizontal_units(kora_id g, int& v) { return read_int(g, "HorizontalUnits", v); }
kr_status kr_write_vertical_datum(kora_id g, int v) { return write_int(g, "VerticalDatum", v); }
kr_status kr_read_vertical_datum(kora_id g, int& v) { return read_int(g, "VerticalDatum", v); }
kr_status kr_write_vertical_units(kora_id g, int v) { return write_int(g, "VerticalUnits", v); }
kr_status kr_read_vertical_units(kora_id g, int& v) { return read_int(g, "VerticalUnits", v); }
kr_status kr_write_latitude_int(kora_id g, int v) { return write_int(g, "Latitude", v); }
kr_status kr_read_latitude_int(kora_id g, int& v) { return read_int(g, "Latitude", v); }
kr_status kr_write_longitude_int(kora_id g, int v) { return write_int(g, "Longitude", v); }
kr_status kr_read_longitude_int(kora_id g, int& v) { return read_int(g, "Longitude", v); }
kr_status kr_write_utm_zone(kora_id g, int v) { return write_int(g, "UtmZone", v); }
kr_status kr_read_utm_zone(kora_id g, int& v) { return read_int(g, "UtmZone", v); }
kr_status kr_write_spc_zone(kora_id g, int v) { return write_int(g, "SpcZone", v); }
kr_status kr_read_spc_zone(kora_id g, int& v) { return read_int(g, "SpcZone", v); }
kr_status kr_write_hpgn_area(kora_id g, int v) { return write_int(g, "HpgnArea", v); }
kr_status kr_read_hpgn_area(kora_id g, int& v) { return read_int(g, "HpgnArea", v); }
kr_status kr_write_ellipse(kora_id g, int v) { return write_int(g, "Ellipse", v); }
kr_status kr_read_ellipse(kora_id g, int& v) { return read_int(g, "Ellipse", v); }
// These use the same attribute names, "Latitude" and "Longitude", as the int forms above; only the
// stored type differs.
kr_status kr_write_latitude_double(kora_id g, double v) { return write_double(g, "Latitude", v); }
kr_status kr_read_latitude_double(kora_id g, double& v) { return read_double(g, "Latitude", v); }
kr_status kr_write_longitude_double(kora_id g, double v) { return write_double(g, "Longitude", v); }
kr_status kr_read_longitude_double(kora_id g, double& v) { return read_double(g, "Longitude", v); }
kr_status kr_write_major_r(kora_id g, double v) { return write_double(g, "MajorR", v); }
kr_status kr_read_major_r(kora_id g, double& v) { return read_double(g, "MajorR", v); }
kr_status kr_write_minor_r(kora_id g, double v) { return write_double(g, "MinorR", v); }
kr_status kr_read_minor_r(kora_id g, double& v) { return read_double(g, "MinorR", v); }
// clang-format on

kr_status kr_read_coordinate_version(kora_id group_id, int& version) {
  // Starts at 1 so that a missing or unreadable "Version" still gives version 1.
  int value = 1;
  bool exists = false;
  // The existence status is ignored; on failure exists stays false and the default stands.
  krpDoesAttributeExist(group_id, "Version", exists);
  // A group written before versions were kept has none: version 1.
  version = exists && read_int(group_id, "Version", value) >= 0 ? value : 1;
  // Always reports success, because every outcome gives a usable version.
  return 0;
}

kr_status kr_write_wkt(kora_id group_id, const char* wkt) {
  return krpWriteAttString(group_id, "WKT", wkt);
}

kr_status kr_get_wkt_length(kora_id group_id, int& length) {
  // The whole string is read only to measure it, so getting the length costs as much as reading
  // it.
  std::string text;
  const kr_status st = krpReadAttString(group_id, "WKT", text);
  if (st >= 0) length = static_cast<int>(text.size());
  return st;
}

kr_status kr_read_wkt(kora_id group_id, std::string& wkt) {
  std::string text;
  const kr_status st = krpReadAttString(group_id, "WKT", text);
  // wkt is changed only when the read succeeds; on failure the caller's string is left as it was.
  if (st >= 0) wkt = text;
  return st;
}

kr_status kr_dataset_reference_local_coords(kora_id group_id) {
  // The mark is the int value 1, which is the only value kr_read_local_coords accepts as local.
  return write_int(group_id, "LocalCoords", 1);
}

kr_status kr_read_local_coords(kora_id group_id, bool& local) {
  // Set before the read, so a failed read reports false along with its status.
  local = false;
  int value = 0;
  const kr_status st = read_int(group_id, "LocalCoords", value);
  // Only exactly 1 counts as local; 0 or any other stored value gives false.
  local = st >= 0 && value == 1;
  return st;
}

kr_status kr_write_local_flag(kora_id group_id, bool local) {
  // Stored as 1 or 0, read back by kr_read_local_flag, where only 1 means local.
  return write_int(group_id, "Local", local ? 1 : 0);
}

kr_status kr_read_local_flag(kora_id group_id, bool& local) {
  int value = 0;
  const kr_status st = read_int(group_id, "Local", value);
  local = st >= 0 && value == 1;
  return st;
}

kr_status kr_write_group_reftime(kora_id group_id, double julian) {
  // The reference time is stored unchanged as a one-element double attribute named "Reftime".
  return write_double(group_id, "Reftime", julian);
}

kr_status kr_read_group_reftime(kora_id group_id, double& julian) {
  return read_double(group_id, "Reftime", julian);
}

kr_status kr_has_group_reftime(kora_id group_id, bool& has) {
  // Checks for the attribute without reading it, so callers can tell "absent" apart from a failed
  // read.
  return krpDoesAttributeExist(group_id, "Reftime", has);
}

}  // namespace kav
