#pragma once
// The model data file library: KORA files over HDF5.
//
// A KORA file is an HDF5 file whose root holds the datasets "File Type" ("Kora") and
// "File Version" (2.0), with typed groups (string attribute "Grouptype"), "PROPERTIES" groups of
// one-dimensional property arrays, dataset groups of scalar or vector time steps, and a
// "Coordinates" group.
//
// Two forms of each operation:
//  - the core operations take NUL-terminated names and return their status;
//  - the model's forms (at the end of this header) take names as text whose trailing blanks are
//    ignored (leading blanks stay significant), real arrays in double precision, and store the
//    status in a last argument as well as returning it.
//
// Status: 0 or more is success (some operations return 1, a count or an identifier); negative
// is a failure: one of the codes below, or -1 (HDF5 refused the call). The library never stops
// the program and never prints; HDF5's own reports are collected in the error-message list.
//
// Identifiers: an identifier that an operation returns belongs to the caller, who closes it
// (kr_close_file, kr_close_group); every other HDF5 object is closed before the operation
// returns, on every path. Closing a file closes every object still open in it.
//
// Indices at this interface (time steps, value indices) are 1-based.
//
// The library keeps a little process-wide state, as HDF5 itself does (the error-message list,
// the byte order of stored reals, the read block size), and is called from one thread at a time,
// never inside a parallel loop.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

using kora_id = std::int64_t;  // an HDF5 identifier (64-bit)
using kr_status = std::int32_t;

// Status codes of the library.
inline constexpr kr_status kr_not_hdf5 = -4001;       // not an HDF5 file (or missing)
inline constexpr kr_status kr_not_kora = -4002;       // no "File Type" of "Kora"
inline constexpr kr_status kr_bad_dataspace = -4101;  // dataspace not simple or wrong rank
inline constexpr kr_status kr_bad_class = -4201;      // stored type class differs
inline constexpr kr_status kr_bad_selection = -4301;  // count or selection does not fit
inline constexpr kr_status kr_no_values = -4302;      // a time step of no values
inline constexpr kr_status kr_bad_dataset = -4304;    // missing, wrong shape, wrong kind
inline constexpr kr_status kr_no_memory = -9901;      // out of slots, or half a Mins/Maxs pair
inline constexpr kr_status kr_failed = -1;

// All open files, for kr_get_num_open_objects.
extern const kora_id kr_all_files;

// ---- Library frame ----
kr_status kr_initialize();
kr_status kr_close_library();
kr_status kr_get_num_error_messages(int& count);
// 1 after copying every message; -1 when count differs from the number held (or none is held).
kr_status kr_get_error_messages(int count, std::vector<std::string>& messages);

// ---- Files ----
kora_id kr_create_file(const char* name, bool overwrite, kora_id& file_id);
// kr_not_hdf5 or kr_not_kora on failure; no file stays open then.
kora_id kr_open_file(const char* name, bool read_only, kora_id& file_id);
kr_status kr_close_file(kora_id file_id);
kr_status kr_get_library_version(double& version);
kr_status kr_get_file_version(kora_id file_id, double& version);
// Stored reals big-endian (true) or little-endian (false, the default).
void kr_set_file_float_types(bool big_endian);
// The number of open HDF5 objects of the file (kr_all_files: of every file), its own included.
kr_status kr_get_num_open_objects(kora_id file_id, int& count);

// ---- Groups ----
kr_status kr_create_coordinate_group(kora_id file_id, kora_id& group_id);
kora_id kr_open_coordinate_group(kora_id file_id, kora_id& group_id);
kora_id kr_create_property_group(kora_id loc, kora_id& group_id);
kora_id kr_open_property_group(kora_id loc, kora_id& group_id);
// Creates the groups along the path that are missing; the last one is typed "Generic".
// An existing last group must already be "Generic" (else kr_bad_dataset).
kora_id kr_create_generic_group(kora_id loc, const char* path, kora_id& group_id);
kora_id kr_open_group(kora_id loc, const char* path, kora_id& group_id);
kr_status kr_close_group(kora_id group_id);

// ---- Property arrays: one-dimensional datasets of fixed length ----
// Compression level: -1 none, 1 to 9 deflate (arrays of fewer than 50 values are never
// compressed). int, unsigned and float arrays are stored in the native 32-bit types, double
// arrays in the file double type. A name that exists already is refused.
kr_status kr_write_property_int(kora_id loc, const char* name, int n, const int* values,
                                int compression);
kr_status kr_write_property_uint(kora_id loc, const char* name, int n, const unsigned* values,
                                 int compression);
kr_status kr_write_property_float(kora_id loc, const char* name, int n, const float* values,
                                  int compression);
kr_status kr_write_property_double(kora_id loc, const char* name, int n, const double* values,
                                   int compression);
kr_status kr_does_property_exist(kora_id loc, const char* name, bool& exists);
kr_status kr_get_property_number(kora_id loc, const char* name, int& n);
// 1 signed integer, 2 float, 3 double, 4 string, 5 unsigned integer, 11 anything else.
kr_status kr_get_property_type(kora_id loc, const char* name, int& type);
// The readers require the stored class (integer for int/uint, floating point for float/double)
// and exactly n values; HDF5 converts between sizes.
kr_status kr_read_property_int(kora_id loc, const char* name, int n, int* values);
kr_status kr_read_property_uint(kora_id loc, const char* name, int n, unsigned* values);
kr_status kr_read_property_float(kora_id loc, const char* name, int n, float* values);
kr_status kr_read_property_double(kora_id loc, const char* name, int n, double* values);

// ---- Calendar: Julian days (Julian calendar to 1582-10-04, Gregorian from 1582-10-15) ----
// era: true for the common era (AD). 1, or -1 for a date that does not exist (year 0 and
// 1582-10-05 to 1582-10-14 AD), the output then unchanged.
kr_status kr_calendar_to_julian(bool era, int year, int month, int day, int hour, int minute,
                                int second, double& julian);
// The date and time of the Julian day, to the nearest second (a half second rounds down).
kr_status kr_julian_to_calendar(bool& era, int& year, int& month, int& day, int& hour, int& minute,
                                int& second, double julian);
// Values per read when readers go through a dataset's "Indices" (2000000 initially).
std::int64_t kr_get_read_block_size();
void kr_set_read_block_size(std::int64_t size);

// ---- Scalar and vector datasets: writing ----
// Creates the group "DATASET SCALAR" or "DATASET VECTOR" at the path (a group already there is
// removed first); compression -1 none, 0 to 9 deflate for every member dataset.
kora_id kr_create_scalar_dataset(kora_id parent, const char* path, const char* units,
                                 const char* time_units, int compression, kora_id& group_id);
kora_id kr_create_vector_dataset(kora_id parent, const char* path, const char* units,
                                 const char* time_units, int compression, kora_id& group_id);
// A scalar dataset whose number of values can grow later (kr_extend_scalar_dataset), new places
// holding the fill value. 1, or -1.
kr_status kr_create_scalar_dataset_with_fill(kora_id parent, const char* path, const char* units,
                                             const char* time_units, float fill, int compression,
                                             kora_id& group_id);
kr_status kr_extend_scalar_dataset(kora_id group_id, int n);

// Appending one time step: its time, its values (vector: n values of c components, the
// components of one value adjacent), and its minimum and maximum (computed unless given; of
// the magnitudes for vectors; values equal to the group's "PROPERTIES/nullvalue" left out).
// Every check is made before the file is changed; a failed append leaves it as it was.
kr_status kr_write_scalar_timestep(kora_id group_id, double time, int n, const float* values);
kr_status kr_write_scalar_timestep_min_max(kora_id group_id, double time, int n,
                                           const float* values, float min, float max);
kr_status kr_write_scalar_timestep_double(kora_id group_id, double time, int n,
                                          const double* values);
kr_status kr_write_scalar_timestep_min_max_double(kora_id group_id, double time, int n,
                                                  const double* values, double min, double max);
kr_status kr_write_vector_timestep(kora_id group_id, double time, int n, int c,
                                   const float* values);
kr_status kr_write_vector_timestep_min_max(kora_id group_id, double time, int n, int c,
                                           const float* values, float min, float max);
kr_status kr_write_vector_timestep_double(kora_id group_id, double time, int n, int c,
                                          const double* values);
kr_status kr_write_vector_timestep_min_max_double(kora_id group_id, double time, int n, int c,
                                                  const double* values, double min, double max);

// A time step in parts: initialise it (time, extremes, a row of values not yet written), then
// write blocks of its values.
kr_status kr_initialize_scalar_timestep(kora_id group_id, double time, int n, float min, float max,
                                        std::int64_t& index);
kr_status kr_initialize_vector_timestep(kora_id group_id, double time, int n, int c, float min,
                                        float max, std::int64_t& index);
// Values k to k+m-1 of time step t.
kr_status kr_write_scalar_timestep_portion(kora_id group_id, int t, int m, int k,
                                           const float* values);
// The box from value k, component j of time step t, m values of c components.
kr_status kr_write_vector_timestep_portion(kora_id group_id, int t, int m, int c, int k, int j,
                                           const float* values);
kr_status kr_set_dataset_timestep_min_max(kora_id group_id, int t, float min, float max);

// Activity flags: one byte per value and time step.
kr_status kr_write_active_timestep(kora_id group_id, int n, const unsigned char* flags);
kr_status kr_initialize_active_timestep(kora_id group_id, int n, std::int64_t& index);
kr_status kr_write_active_timestep_portion(kora_id group_id, int t, int m, int k,
                                           const unsigned char* flags);

// Rewinds the dataset to k time steps (0 <= k <= the number of time steps): readers count k,
// and the next append writes time step k+1 over the old one.
kr_status kr_set_dataset_num_times(kora_id group_id, int k);

// Reference time (a Julian day; written once) and location codes (replaced when written again).
kr_status kr_write_reftime(kora_id group_id, double julian);
kr_status kr_has_reftime(kora_id group_id, bool& has);
kr_status kr_read_reftime(kora_id group_id, double& julian);
kr_status kr_write_dataset_location(kora_id group_id, int code);
kr_status kr_write_dataset_location_ij(kora_id group_id, int i, int j);
kr_status kr_write_dataset_location_ijk(kora_id group_id, int i, int j, int k);
kr_status kr_read_dataset_location(kora_id group_id, int& code);
kr_status kr_read_dataset_location_ij(kora_id group_id, int& i, int& j);
kr_status kr_read_dataset_location_ijk(kora_id group_id, int& i, int& j, int& k);

// ---- Scalar and vector datasets: reading ----
// Readers honour "NumTimes" (the counted time steps) and subset storage ("Indices": a stored
// column holds the value whose 1-based index the row of "Indices" gives, -1 none).
kr_status kr_get_dataset_num_times(kora_id group_id, int& t);
kr_status kr_get_dataset_num_values(kora_id group_id, int& n);
kr_status kr_get_dataset_num_active(kora_id group_id, int& n);
kr_status kr_get_dataset_vec_num_components(kora_id group_id, int& c);
// At most 25 ("TimeUnits") and 100 ("DatasetUnits") characters, else kr_bad_dataset.
kr_status kr_get_dataset_time_units(kora_id group_id, std::string& units);
kr_status kr_get_dataset_units(kora_id group_id, std::string& units);
// t must equal the number of time steps.
kr_status kr_get_dataset_times(kora_id group_id, int t, double* times);
kr_status kr_get_dataset_mins(kora_id group_id, int t, float* mins);
kr_status kr_get_dataset_maxs(kora_id group_id, int t, float* maxs);
kr_status kr_get_dataset_mins_double(kora_id group_id, int t, double* mins);
kr_status kr_get_dataset_maxs_double(kora_id group_id, int t, double* maxs);
// All n values of time step t (with "Indices", positions no column names keep their contents).
kr_status kr_read_scalar_values_timestep(kora_id group_id, int t, int n, float* values);
kr_status kr_read_scalar_values_timestep_double(kora_id group_id, int t, int n, double* values);
kr_status kr_read_scalar_values_timestep_int(kora_id group_id, int t, int n, int* values);
// Value k at time steps t to t+m-1.
kr_status kr_read_scalar_values_at_index(kora_id group_id, int k, int t, int m, float* values);
kr_status kr_read_scalar_values_at_index_double(kora_id group_id, int k, int t, int m,
                                                double* values);
kr_status kr_read_scalar_values_at_index_int(kora_id group_id, int k, int t, int m, int* values);
// Values at the m listed indices for time steps t to t+s-1, step after step.
kr_status kr_read_scalar_values_at_indices(kora_id group_id, int m, const int* indices, int t,
                                           int s, float* values);
kr_status kr_read_vector_values_timestep(kora_id group_id, int t, int n, int c, float* values);
kr_status kr_read_vector_values_timestep_double(kora_id group_id, int t, int n, int c,
                                                double* values);
kr_status kr_read_vector_values_at_index(kora_id group_id, int k, int t, int m, int c,
                                         float* values);
kr_status kr_read_vector_values_at_index_double(kora_id group_id, int k, int t, int m, int c,
                                                double* values);
kr_status kr_read_vector_values_at_indices(kora_id group_id, int m, const int* indices, int t,
                                           int s, int c, float* values);
kr_status kr_read_active_timestep(kora_id group_id, int t, int n, unsigned char* flags);
kr_status kr_read_active_values_at_index(kora_id group_id, int k, int t, int m,
                                         unsigned char* flags);
// Writes the values at the listed indices of time step t and recomputes its extremes.
kr_status kr_write_scalar_values_at_indices(kora_id group_id, int t, int m, const int* indices,
                                            const float* values);

// Dataset groups below a group (entering untyped and "Generic" groups only): first the count
// and the slot length (longest path + 1), then the paths, one NUL-terminated path per slot of
// `length` bytes, relative to the group searched.
kr_status kr_get_scalar_dataset_paths_size(kora_id loc, int& count, int& length);
kr_status kr_get_scalar_dataset_paths(kora_id loc, int count, int length, char* paths);
kr_status kr_get_vector_dataset_paths_size(kora_id loc, int& count, int& length);
kr_status kr_get_vector_dataset_paths(kora_id loc, int count, int length, char* paths);
kr_status kr_get_station_paths_size(kora_id loc, int& count, int& length);
kr_status kr_get_station_paths(kora_id loc, int count, int length, char* paths);
// The member group named literally "DATASET SCALAR" / "DATASET VECTOR".
kora_id kr_open_dataset_scalar_group(kora_id loc, kora_id& group_id);
kora_id kr_open_dataset_vector_group(kora_id loc, kora_id& group_id);

// ---- Coordinates: attributes of the "Coordinates" group ----
kr_status kr_write_horizontal_datum(kora_id group_id, int value);
kr_status kr_read_horizontal_datum(kora_id group_id, int& value);
kr_status kr_write_horizontal_units(kora_id group_id, int value);
kr_status kr_read_horizontal_units(kora_id group_id, int& value);
kr_status kr_write_vertical_datum(kora_id group_id, int value);
kr_status kr_read_vertical_datum(kora_id group_id, int& value);
kr_status kr_write_vertical_units(kora_id group_id, int value);
kr_status kr_read_vertical_units(kora_id group_id, int& value);
kr_status kr_write_latitude_int(kora_id group_id, int value);
kr_status kr_read_latitude_int(kora_id group_id, int& value);
kr_status kr_write_longitude_int(kora_id group_id, int value);
kr_status kr_read_longitude_int(kora_id group_id, int& value);
kr_status kr_write_utm_zone(kora_id group_id, int value);
kr_status kr_read_utm_zone(kora_id group_id, int& value);
kr_status kr_write_spc_zone(kora_id group_id, int value);
kr_status kr_read_spc_zone(kora_id group_id, int& value);
kr_status kr_write_hpgn_area(kora_id group_id, int value);
kr_status kr_read_hpgn_area(kora_id group_id, int& value);
kr_status kr_write_ellipse(kora_id group_id, int value);
kr_status kr_read_ellipse(kora_id group_id, int& value);
kr_status kr_write_latitude_double(kora_id group_id, double value);
kr_status kr_read_latitude_double(kora_id group_id, double& value);
kr_status kr_write_longitude_double(kora_id group_id, double value);
kr_status kr_read_longitude_double(kora_id group_id, double& value);
kr_status kr_write_major_r(kora_id group_id, double value);
kr_status kr_read_major_r(kora_id group_id, double& value);
kr_status kr_write_minor_r(kora_id group_id, double value);
kr_status kr_read_minor_r(kora_id group_id, double& value);
// "Version": 1 with status 0 when the group has none.
kr_status kr_read_coordinate_version(kora_id group_id, int& version);
kr_status kr_write_wkt(kora_id group_id, const char* wkt);
kr_status kr_get_wkt_length(kora_id group_id, int& length);
kr_status kr_read_wkt(kora_id group_id, std::string& wkt);
// Marks and flags on any group.
kr_status kr_dataset_reference_local_coords(kora_id group_id);
kr_status kr_read_local_coords(kora_id group_id, bool& local);
kr_status kr_write_local_flag(kora_id group_id, bool local);
kr_status kr_read_local_flag(kora_id group_id, bool& local);
kr_status kr_write_group_reftime(kora_id group_id, double julian);
kr_status kr_read_group_reftime(kora_id group_id, double& julian);
kr_status kr_has_group_reftime(kora_id group_id, bool& has);

// ---- The model's forms ----
// Names are text whose trailing blanks are ignored; reals are double (the file keeps single
// precision where the layout says so); the status is stored in the last argument and
// returned. Operations that open or create an object give its identifier in their id
// argument and the status 0.
kr_status kr_initialize(kr_status& status);
kr_status kr_create_file(std::string_view name, bool overwrite, kora_id& file_id,
                         kr_status& status);
kr_status kr_open_file(std::string_view name, bool read_only, kora_id& file_id, kr_status& status);
kr_status kr_close_file(kora_id file_id, kr_status& status);
kr_status kr_open_coordinate_group(kora_id file_id, kora_id& group_id, kr_status& status);
kr_status kr_create_property_group(kora_id loc, kora_id& group_id, kr_status& status);
kr_status kr_write_property_float(kora_id loc, std::string_view name, int n, const double* values,
                                  int compression, kr_status& status);
kr_status kr_get_property_number(kora_id loc, std::string_view name, int& n, kr_status& status);
kr_status kr_read_property_int(kora_id loc, std::string_view name, int n, int* values,
                               kr_status& status);
kr_status kr_read_property_float(kora_id loc, std::string_view name, int n, double* values,
                                 kr_status& status);
kr_status kr_create_generic_group(kora_id loc, std::string_view path, kora_id& group_id,
                                  kr_status& status);
kr_status kr_open_group(kora_id loc, std::string_view path, kora_id& group_id, kr_status& status);
kr_status kr_close_group(kora_id group_id, kr_status& status);
kr_status kr_create_scalar_dataset(kora_id parent, std::string_view path, std::string_view units,
                                   std::string_view time_units, int compression, kora_id& group_id,
                                   kr_status& status);
kr_status kr_create_vector_dataset(kora_id parent, std::string_view path, std::string_view units,
                                   std::string_view time_units, int compression, kora_id& group_id,
                                   kr_status& status);
// Single-precision datasets: the values are stored as floats.
kr_status kr_write_scalar_timestep(kora_id group_id, double time, int n, const double* values,
                                   kr_status& status);
kr_status kr_write_vector_timestep(kora_id group_id, double time, int n, int c,
                                   const double* values, kr_status& status);
kr_status kr_write_reftime(kora_id group_id, double julian, kr_status& status);
kr_status kr_read_reftime(kora_id group_id, double& julian, kr_status& status);
kr_status kr_get_dataset_num_times(kora_id group_id, int& t, kr_status& status);
kr_status kr_get_dataset_times(kora_id group_id, int t, double* times, kr_status& status);
kr_status kr_read_scalar_values_timestep(kora_id group_id, int t, int n, double* values,
                                         kr_status& status);
kr_status kr_read_vector_values_timestep(kora_id group_id, int t, int n, int c, double* values,
                                         kr_status& status);
kr_status kr_write_dataset_location(kora_id group_id, int code, kr_status& status);
kr_status kr_write_dataset_location_ij(kora_id group_id, int i, int j, kr_status& status);
kr_status kr_dataset_reference_local_coords(kora_id group_id, kr_status& status);
// The caller sets the version to 1 first; it stays 1 when the group has none.
kr_status kr_read_coordinate_version(kora_id group_id, int& version, kr_status& status);
kr_status kr_read_horizontal_units(kora_id group_id, int& code, kr_status& status);
kr_status kr_read_vertical_datum(kora_id group_id, int& code, kr_status& status);
kr_status kr_read_vertical_units(kora_id group_id, int& code, kr_status& status);
kr_status kr_get_wkt_length(kora_id group_id, int& length, kr_status& status);
kr_status kr_read_wkt(kora_id group_id, std::string& wkt, kr_status& status);
// era: nonzero for the common era.
kr_status kr_calendar_to_julian(int era, int year, int month, int day, int hour, int minute,
                                int second, double& julian, kr_status& status);

}  // namespace kav
