// The model's forms of the library's operations: names as text whose trailing blanks are not
// part of the name, reals in double precision, the status also in the last argument.
#include <vector>

#include "kora/kora.h"

namespace kav {

namespace {

// The significant part of a name: without trailing blanks (leading blanks stay).
std::string name_of(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

kr_status done(kr_status st, kr_status& status) {
  status = st;
  return st;
}

// Operations that give an identifier report 0 on success: the identifier is in its argument.
kr_status done_id(kora_id result, kr_status& status) {
  return done(result < 0 ? static_cast<kr_status>(result) : 0, status);
}

std::vector<float> to_float(int n, const double* values) {
  return std::vector<float>(values, values + (n > 0 ? n : 0));
}

}  // namespace

kr_status kr_initialize(kr_status& status) {
  return done(kr_initialize(), status);
}

kr_status kr_create_file(std::string_view name, bool overwrite, kora_id& file_id,
                         kr_status& status) {
  return done_id(kr_create_file(name_of(name).c_str(), overwrite, file_id), status);
}

kr_status kr_open_file(std::string_view name, bool read_only, kora_id& file_id, kr_status& status) {
  return done_id(kr_open_file(name_of(name).c_str(), read_only, file_id), status);
}

kr_status kr_close_file(kora_id file_id, kr_status& status) {
  return done(kr_close_file(file_id), status);
}

kr_status kr_open_coordinate_group(kora_id file_id, kora_id& group_id, kr_status& status) {
  return done_id(kr_open_coordinate_group(file_id, group_id), status);
}

kr_status kr_create_property_group(kora_id loc, kora_id& group_id, kr_status& status) {
  return done_id(kr_create_property_group(loc, group_id), status);
}

kr_status kr_write_property_float(kora_id loc, std::string_view name, int n, const double* values,
                                  int compression, kr_status& status) {
  const auto v = to_float(n, values);
  return done(kr_write_property_float(loc, name_of(name).c_str(), n, v.data(), compression),
              status);
}

kr_status kr_get_property_number(kora_id loc, std::string_view name, int& n, kr_status& status) {
  return done(kr_get_property_number(loc, name_of(name).c_str(), n), status);
}

kr_status kr_read_property_int(kora_id loc, std::string_view name, int n, int* values,
                               kr_status& status) {
  return done(kr_read_property_int(loc, name_of(name).c_str(), n, values), status);
}

// Reads the stored floats straight into doubles (every float is a double exactly).
kr_status kr_read_property_float(kora_id loc, std::string_view name, int n, double* values,
                                 kr_status& status) {
  return done(kr_read_property_double(loc, name_of(name).c_str(), n, values), status);
}

kr_status kr_create_generic_group(kora_id loc, std::string_view path, kora_id& group_id,
                                  kr_status& status) {
  return done_id(kr_create_generic_group(loc, name_of(path).c_str(), group_id), status);
}

kr_status kr_open_group(kora_id loc, std::string_view path, kora_id& group_id, kr_status& status) {
  return done_id(kr_open_group(loc, name_of(path).c_str(), group_id), status);
}

kr_status kr_close_group(kora_id group_id, kr_status& status) {
  return done(kr_close_group(group_id), status);
}

kr_status kr_create_scalar_dataset(kora_id parent, std::string_view path, std::string_view units,
                                   std::string_view time_units, int compression, kora_id& group_id,
                                   kr_status& status) {
  return done_id(kr_create_scalar_dataset(parent, name_of(path).c_str(), name_of(units).c_str(),
                                          name_of(time_units).c_str(), compression, group_id),
                 status);
}

kr_status kr_create_vector_dataset(kora_id parent, std::string_view path, std::string_view units,
                                   std::string_view time_units, int compression, kora_id& group_id,
                                   kr_status& status) {
  return done_id(kr_create_vector_dataset(parent, name_of(path).c_str(), name_of(units).c_str(),
                                          name_of(time_units).c_str(), compression, group_id),
                 status);
}

kr_status kr_write_scalar_timestep(kora_id group_id, double time, int n, const double* values,
                                   kr_status& status) {
  const auto v = to_float(n, values);
  return done(kr_write_scalar_timestep(group_id, time, n, v.data()), status);
}

kr_status kr_write_vector_timestep(kora_id group_id, double time, int n, int c,
                                   const double* values, kr_status& status) {
  const auto v = to_float(n > 0 && c > 0 ? n * c : 0, values);
  return done(kr_write_vector_timestep(group_id, time, n, c, v.data()), status);
}

kr_status kr_write_reftime(kora_id group_id, double julian, kr_status& status) {
  return done(kr_write_reftime(group_id, julian), status);
}

kr_status kr_read_reftime(kora_id group_id, double& julian, kr_status& status) {
  return done(kr_read_reftime(group_id, julian), status);
}

kr_status kr_get_dataset_num_times(kora_id group_id, int& t, kr_status& status) {
  return done(kr_get_dataset_num_times(group_id, t), status);
}

kr_status kr_get_dataset_times(kora_id group_id, int t, double* times, kr_status& status) {
  return done(kr_get_dataset_times(group_id, t, times), status);
}

kr_status kr_read_scalar_values_timestep(kora_id group_id, int t, int n, double* values,
                                         kr_status& status) {
  return done(kr_read_scalar_values_timestep_double(group_id, t, n, values), status);
}

kr_status kr_read_vector_values_timestep(kora_id group_id, int t, int n, int c, double* values,
                                         kr_status& status) {
  return done(kr_read_vector_values_timestep_double(group_id, t, n, c, values), status);
}

kr_status kr_write_dataset_location(kora_id group_id, int code, kr_status& status) {
  return done(kr_write_dataset_location(group_id, code), status);
}

kr_status kr_write_dataset_location_ij(kora_id group_id, int i, int j, kr_status& status) {
  return done(kr_write_dataset_location_ij(group_id, i, j), status);
}

kr_status kr_dataset_reference_local_coords(kora_id group_id, kr_status& status) {
  return done(kr_dataset_reference_local_coords(group_id), status);
}

kr_status kr_read_coordinate_version(kora_id group_id, int& version, kr_status& status) {
  return done(kr_read_coordinate_version(group_id, version), status);
}

kr_status kr_read_horizontal_units(kora_id group_id, int& code, kr_status& status) {
  return done(kr_read_horizontal_units(group_id, code), status);
}

kr_status kr_read_vertical_datum(kora_id group_id, int& code, kr_status& status) {
  return done(kr_read_vertical_datum(group_id, code), status);
}

kr_status kr_read_vertical_units(kora_id group_id, int& code, kr_status& status) {
  return done(kr_read_vertical_units(group_id, code), status);
}

kr_status kr_get_wkt_length(kora_id group_id, int& length, kr_status& status) {
  return done(kr_get_wkt_length(group_id, length), status);
}

kr_status kr_read_wkt(kora_id group_id, std::string& wkt, kr_status& status) {
  return done(kr_read_wkt(group_id, wkt), status);
}

kr_status kr_calendar_to_julian(int era, int year, int month, int day, int hour, int minute,
                                int second, double& julian, kr_status& status) {
  return done(kr_calendar_to_julian(era != 0, year, month, day, hour, minute, second, julian),
              status);
}

}  // namespace kav
