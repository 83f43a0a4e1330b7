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
//  - the call-layer forms (kora/kora_call.h, included at the end) take names as text whose
//    trailing blanks are ignored (leading blanks stay significant), flags as integers, and store
//    the status in a last argument as well as returning it.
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
inline constexpr kr_status kr_cannot_open = -4003;    // an HDF5 file the library could not open
inline constexpr kr_status kr_bad_dataspace = -4101;  // dataspace not simple or wrong rank
                                                      // (or a size beyond the int range)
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
// kr_not_hdf5, kr_cannot_open or kr_not_kora on failure; no file stays open then.
kora_id kr_open_file(const char* name, bool read_only, kora_id& file_id);
// Why the last file that kr_open_file or kr_create_file could not open or make failed, in the
// library's words (its innermost messages); empty when it gave none.
std::string kr_open_failure();
kr_status kr_close_file(kora_id file_id);
// The device and inode of the file on disk that an open file (of the default file driver) is:
// false for a file held in memory or when they cannot be told. A caller that opened a file by its
// name compares them with what the name leads to, so that a link swapped in meanwhile is seen.
bool kr_file_on_disk(kora_id file_id, unsigned long long& dev, unsigned long long& ino);
kr_status kr_get_library_version(double& version);
kr_status kr_get_file_version(kora_id file_id, double& version);
// Stored reals big-endian (true) or little-endian (false, the default).
void kr_set_file_float_types(bool big_endian);
// Both held by HDF5's core driver only, never written to disk.
kora_id kr_create_file_in_memory(const char* name, kora_id& file_id);
// The HDF5 types in which single- and double-precision reals are stored.
kora_id kr_get_float_file_type();
kora_id kr_get_double_file_type();
// The number of open HDF5 objects of the file (kr_all_files: of every file), its own included.
kr_status kr_get_num_open_objects(kora_id file_id, int& count);
// One open object: its identifier, HDF5's identifier type (1 file, 2 group, 3 datatype,
// 4 dataspace, 5 dataset, 6 attribute) and its path (at most 511 characters, NUL-terminated).
struct kr_open_object_record {
  kora_id id = -1;
  int type = 0;
  char name[512] = {};
};
// Fills count records, one per open object. 1; -2 when count is not the number open now; -3 for
// an object of no valid type; HDF5's failure of the listing or the naming.
kr_status kr_get_open_objects(kora_id file_id, int count, kr_open_object_record* records);
// Closes every object still open in the file, the file included, and clears the error-message
// list. 1; -2 when the objects cannot be counted; the listing's failure.
kr_status kr_close_file_objects(kora_id file_id);
// The length of the object's full path, its leading "/" included (as a count), or HDF5's failure.
kr_status kr_get_object_path_length(kora_id id, int& length);
// The path without its leading "/", cut to length - 1 characters and NUL-terminated, into a
// buffer of length bytes. 0; -1 when length is below 2.
kr_status kr_get_object_path(kora_id id, int length, char* buffer);
// Appends "text:value" and a line end to the file "c:\dbg.txt" of the working folder; nothing
// when it cannot be opened.
void kr_debug_line(const char* text, int value);

// ---- Groups ----
kr_status kr_create_coordinate_group(kora_id file_id, kora_id& group_id);
kora_id kr_open_coordinate_group(kora_id file_id, kora_id& group_id);
kora_id kr_create_property_group(kora_id loc, kora_id& group_id);
kora_id kr_open_property_group(kora_id loc, kora_id& group_id);
// Creates the groups along the path that are missing; the last one is typed "Generic".
// An existing last group must already be "Generic" (else kr_bad_dataset).
kora_id kr_create_generic_group(kora_id loc, const char* path, kora_id& group_id);
kora_id kr_create_material_simulation_group(kora_id loc, const char* path, kora_id& group_id);
kora_id kr_create_station_group(kora_id loc, const char* path, kora_id& group_id);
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
// Integers of any stored size without narrowing (the int reader saturates at the 32-bit range).
kr_status kr_read_property_int64(kora_id loc, const char* name, int n, long long* values);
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
// The number of stored columns of "Values", read from its extent alone (no column is walked).
kr_status kr_get_dataset_width(kora_id group_id, long long& n);
kr_status kr_get_dataset_num_active(kora_id group_id, int& n);
kr_status kr_get_dataset_vec_num_components(kora_id group_id, int& c);
// At most 25 ("TimeUnits") and 100 ("DatasetUnits") characters, else kr_bad_dataset.
kr_status kr_get_dataset_time_units(kora_id group_id, std::string& units);
kr_status kr_get_dataset_units(kora_id group_id, std::string& units);
// t must equal the number of time steps.
kr_status kr_get_dataset_times(kora_id group_id, int t, double* times);
// Whether the dataset holds a time step at `time` or later: a run continued from an earlier
// hot-start time writes no time step twice into a file it shares with the run it continues.
bool kr_dataset_holds_time(kora_id group_id, double time);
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

// ---- Typed containers and their search ----
// A mesh group ("MESH", with "Nodes" and "Elements"), a grid group ("GRID"), a cross-section
// group ("XSECS", with "XSECS", "CrossSectionGeometry", "LineProperties", "PointProperties" and
// "Profiles"). An existing group of the same kind is returned; -1, with nothing left open, when
// the group or one of its members cannot be made.
kora_id kr_create_mesh_group(kora_id loc, const char* path, kora_id& group_id);
kora_id kr_create_grid_group(kora_id loc, const char* path, kora_id& group_id);
kora_id kr_create_xsec_group(kora_id loc, const char* path, kora_id& group_id);
// The groups of a kind below loc, as for the dataset groups: first the count and the slot
// length, then the paths.
kr_status kr_get_mesh_paths_size(kora_id loc, int& count, int& length);
kr_status kr_get_mesh_paths(kora_id loc, int count, int length, char* paths);
kr_status kr_get_grid_paths_size(kora_id loc, int& count, int& length);
kr_status kr_get_grid_paths(kora_id loc, int count, int length, char* paths);
kr_status kr_get_xsec_paths_size(kora_id loc, int& count, int& length);
kr_status kr_get_xsec_paths(kora_id loc, int count, int length, char* paths);
kr_status kr_get_geometric_path_paths_size(kora_id loc, int& count, int& length);
kr_status kr_get_geometric_path_paths(kora_id loc, int count, int length, char* paths);

// ---- String property arrays: fixed-length NUL-terminated texts ----
// count texts of length + 1 bytes each, back to back (the last byte of each a NUL).
kr_status kr_write_property_string(kora_id loc, const char* name, int count, int length,
                                   const char* texts);
// The number of texts and their stored size (terminator included). kr_bad_class for an array
// that is not of fixed-length strings.
kr_status kr_get_property_string_length(kora_id loc, const char* name, int& count, int& length);
// Reads the count texts at their stored size each; the stored size must not exceed length
// (the buffer holds count x length bytes).
kr_status kr_read_property_string(kora_id loc, const char* name, int count, int length,
                                  char* buffer);
// Both at once, into a buffer made here: count texts of length + 1 bytes each, every one
// NUL-terminated (length being the stored size).
kr_status kr_read_property_string_alloc(kora_id loc, const char* name, int& count, int& length,
                                        std::vector<char>& buffer);

// ---- Multi-dataset groups ("MULTI DATASETS", identified by the text "Guid") ----
// Opens or makes the file and the multi-dataset group at mpath (whose "Guid" must match) and
// gives the group to write datasets into: the "Generic" group at `inner` below it, or the
// multi-dataset group itself when `inner` is empty. mode 1 starts a new file; mode 2 empties
// the target group; any other mode keeps what is there. 1, or -1 (the file then closed).
kr_status kr_setup_to_write_datasets(const char* file, const char* mpath, const char* inner,
                                     const char* guid, int mode, kora_id& file_id,
                                     kora_id& group_id);
kr_status kr_create_multi_dataset_group(kora_id parent, const char* path, const char* guid,
                                        kora_id& group_id);
// The member "Datasets" of a mesh or grid group, made when missing (carrying the group's
// "PROPERTIES/Guid" when it has one). -1 for a group of another kind.
kora_id kr_open_multi_datasets_group(kora_id group, kora_id& group_id);
kr_status kr_get_multi_dataset_paths_size(kora_id loc, int& count, int& length);
kr_status kr_get_multi_dataset_paths(kora_id loc, int count, int length, char* paths);
// At most 37 characters (else kr_bad_dataset).
kr_status kr_read_multi_dataset_guid(kora_id group, std::string& guid);

// ---- Geometric paths ("GEOMETRIC PATHS"): P particle tracks of D = 3 coordinates ----
kr_status kr_create_geometric_path_group(kora_id parent, const char* path, const char* guid,
                                         int compression, kora_id& group_id, double null_value);
// Appends one time: P paths of D coordinates each (a path's coordinates adjacent). The number
// of paths may grow from one time to the next (the new paths hold the null value at the
// earlier times) but never shrink. Everything is checked before the file changes.
kr_status kr_write_particle_timestep(kora_id group, int d, double time, int p,
                                     const double* locations);
kr_status kr_get_path_null_value(kora_id group, double& null_value);
kr_status kr_get_total_num_paths(kora_id group, int& p);
kr_status kr_get_path_num_times(kora_id group, int& t);
kr_status kr_get_path_dimensionality(kora_id group, int& d);
kr_status kr_get_path_times(kora_id group, int t, double* times);
// 1-based time steps and paths. Paths p to p+m-1 at time step t (m x D values); path p at time
// steps t to t+m-1 (m x D values); the listed paths at time steps t to t+s-1, time step by time
// step and within one by increasing path (a path listed twice once; at most s x m x D values).
kr_status kr_read_path_locations_at_time(kora_id group, int t, int p, int m, double* locations);
kr_status kr_read_path_locations_for_path(kora_id group, int p, int t, int m, double* locations);
kr_status kr_read_path_locations_for_paths(kora_id group, int m, const int* paths, int t, int s,
                                           double* locations);

// ---- Meshes: "Nodes" (NumNodes, NodeLocs [N][3]) and "Elements" (NumElems, Types [1] or
// [E], Nodeids [E][M]) ----
inline constexpr kr_status kr_mesh_bad_num_elems = -4501;
inline constexpr kr_status kr_mesh_bad_num_nodes = -4502;
inline constexpr kr_status kr_not_a_mesh = -4503;
inline constexpr kr_status kr_mesh_bad_dataset = -4505;
// Compression c: negative none; 0 to 9 deflate, except that arrays of fewer than 50 rows are
// stored plain for c of 1 or more. The writers of the arrays require the count attribute.
kr_status kr_write_num_elems(kora_id mesh, int e);
kr_status kr_write_elem_type_single(kora_id mesh, int type);
kr_status kr_write_elem_types(kora_id mesh, int e, const int* types, int compression);
kr_status kr_write_elem_node_ids(kora_id mesh, int e, int m, const int* ids, int compression);
kr_status kr_write_num_nodes(kora_id mesh, int n);
// x creates "NodeLocs"; y and z fill their columns of it.
kr_status kr_write_node_x(kora_id mesh, int n, const double* x, int compression);
kr_status kr_write_node_y(kora_id mesh, int n, const double* y);
kr_status kr_write_node_z(kora_id mesh, int n, const double* z);
// The readers require a "MESH" group.
kr_status kr_get_num_elems(kora_id mesh, int& e);
kr_status kr_get_elem_type_single(kora_id mesh, bool& single);
kr_status kr_read_elem_type_single(kora_id mesh, int& type);
kr_status kr_read_elem_types(kora_id mesh, int e, int* types);
kr_status kr_get_max_nodes_per_elem(kora_id mesh, int& m);
kr_status kr_read_elem_node_ids(kora_id mesh, int e, int m, int* ids);
kr_status kr_get_num_nodes(kora_id mesh, int& n);
kr_status kr_read_node_x(kora_id mesh, int n, double* x);
kr_status kr_read_node_y(kora_id mesh, int n, double* y);
kr_status kr_read_node_z(kora_id mesh, int n, double* z);
// Property groups, opened or made ("PROPERTIES", "Nodes/PROPERTIES", "Elements/PROPERTIES").
kora_id kr_create_mesh_property_group(kora_id mesh, kora_id& group_id);
kora_id kr_open_mesh_property_group(kora_id mesh, kora_id& group_id);
kora_id kr_create_mesh_node_property_group(kora_id mesh, kora_id& group_id);
kora_id kr_open_mesh_node_property_group(kora_id mesh, kora_id& group_id);
kora_id kr_create_mesh_elem_property_group(kora_id mesh, kora_id& group_id);
kora_id kr_open_mesh_elem_property_group(kora_id mesh, kora_id& group_id);

// ---- Grids: attributes and coordinate datasets of a "GRID" group ----
inline constexpr kr_status kr_grid_bad_enum = -4601;
inline constexpr kr_status kr_grid_bad_dimensions = -4602;
inline constexpr kr_status kr_grid_bad_extrude_type = -4603;
inline constexpr kr_status kr_grid_bad_extrude_count = -4604;
// Integer attributes are replaced when written again; "Origin", "Bearing", "Dip" and "Roll"
// are written once. A refused value changes nothing.
kr_status kr_write_grid_type(kora_id grid, int code);             // 0 to 3
kr_status kr_write_grid_num_dimensions(kora_id grid, int count);  // 2 or 3
kr_status kr_write_grid_extrude_type(kora_id grid, int code);     // 0 to 3
kr_status kr_write_grid_origin(kora_id grid, double x, double y, double z);
kr_status kr_write_grid_orientation(kora_id grid, int code);  // 0 or 1
kr_status kr_write_grid_bearing(kora_id grid, double value);
kr_status kr_write_grid_dip(kora_id grid, double value);
kr_status kr_write_grid_roll(kora_id grid, double value);
kr_status kr_write_grid_comp_origin(kora_id grid, int code);
kr_status kr_write_grid_direction(kora_id grid, int code);
kr_status kr_write_grid_num_i(kora_id grid, int count);
kr_status kr_write_grid_num_j(kora_id grid, int count);
kr_status kr_write_grid_num_k(kora_id grid, int count);
kr_status kr_write_grid_coords_i(kora_id grid, int n, const double* values);
kr_status kr_write_grid_coords_j(kora_id grid, int n, const double* values);
// Only on a grid of 3 dimensions.
kr_status kr_write_grid_coords_k(kora_id grid, int n, const double* values);
// L layers; n values as "Extrudetype" demands: 0 L, 2 (NumI+1)(NumJ+1)L, 3 NumI NumJ L.
kr_status kr_write_grid_extrusion(kora_id grid, int layers, int n, const double* values);
kr_status kr_read_grid_type(kora_id grid, int& code);
kr_status kr_read_grid_num_dimensions(kora_id grid, int& count);
kr_status kr_read_grid_extrude_type(kora_id grid, int& code);
kr_status kr_read_grid_origin(kora_id grid, double& x, double& y, double& z);
kr_status kr_read_grid_orientation(kora_id grid, int& code);
kr_status kr_read_grid_bearing(kora_id grid, double& value);
kr_status kr_read_grid_dip(kora_id grid, double& value);
kr_status kr_read_grid_roll(kora_id grid, double& value);
kr_status kr_read_grid_comp_origin(kora_id grid, int& code);
kr_status kr_read_grid_direction(kora_id grid, int& code);
kr_status kr_read_grid_num_i(kora_id grid, int& count);
kr_status kr_read_grid_num_j(kora_id grid, int& count);
kr_status kr_read_grid_num_k(kora_id grid, int& count);
kr_status kr_read_grid_extrude_layers(kora_id grid, int& layers);
// n must be the stored length (else kr_bad_dataset).
kr_status kr_read_grid_coords_i(kora_id grid, int n, double* values);
kr_status kr_read_grid_coords_j(kora_id grid, int n, double* values);
kr_status kr_read_grid_coords_k(kora_id grid, int n, double* values);
kr_status kr_read_grid_extrude_values(kora_id grid, int n, double* values);
// Existence tests: always 1.
kr_status kr_grid_has_origin(kora_id grid, bool& has);
kr_status kr_grid_has_bearing(kora_id grid, bool& has);
kr_status kr_grid_has_dip(kora_id grid, bool& has);
kr_status kr_grid_has_roll(kora_id grid, bool& has);
kr_status kr_grid_has_comp_origin(kora_id grid, bool& has);
kr_status kr_grid_has_direction(kora_id grid, bool& has);
// Property groups, opened or made ("PROPERTIES", "GridCellProps", "GridNodeProps").
kora_id kr_create_grid_property_group(kora_id grid, kora_id& group_id);
kora_id kr_open_grid_property_group(kora_id grid, kora_id& group_id);
kora_id kr_create_grid_cell_property_group(kora_id grid, kora_id& group_id);
kora_id kr_open_grid_cell_property_group(kora_id grid, kora_id& group_id);
kora_id kr_create_grid_node_property_group(kora_id grid, kora_id& group_id);
kora_id kr_open_grid_node_property_group(kora_id grid, kora_id& group_id);

// ---- Metadata: the group "Metadata" as one line of XML ----
// The status of opening the group (or section group); the text only on success. Values are
// written with "&", "<" and ">" as entities; a bound that cannot be read is an empty element.
kr_status kr_get_metadata_xml(kora_id loc, std::string& xml);
kr_status kr_get_metadata_profile_xml(kora_id metadata, std::string& xml);
kr_status kr_get_metadata_source_xml(kora_id metadata, std::string& xml);
kr_status kr_get_metadata_spatial_xml(kora_id metadata, std::string& xml);

// ---- Cross sections: arrays of a cross-section group ----
// Sections i and line properties j count from 0. The per-section groups ("CrossSectionGeometry"
// i and so on) are made by kr_write_num_cross_sections, the enumeration groups ("Material
// Enums" j) by kr_write_num_line_props; the array writers only open them. Every array is
// written once.
// Counts: the first failing status, or 1.
kr_status kr_write_num_cross_sections(kora_id xsec, int s, int compression);
kr_status kr_read_num_cross_sections(kora_id xsec, int& s);
kr_status kr_write_num_line_props(kora_id xsec, int p, int compression);
kr_status kr_read_num_line_props(kora_id xsec, int& p);
kr_status kr_write_enum_count(kora_id xsec, int j, int count, int compression);
kr_status kr_read_enum_count(kora_id xsec, int j, int& count);
// Arrays. Writers: n ints or doubles with a compression level, or n texts of length + 1 bytes
// each (back to back, NUL-terminated). Readers: 1 after reading the n stored values into at most
// `capacity` values (texts: n texts of the stored size, terminator included, into at most
// `capacity` bytes); 0 when the array is absent, the outputs untouched; kr_bad_dataset when the
// array does not fit (n, and size, then tell what it needs); a failed read's status. Size
// queries give n and the stored size of a text array.
kr_status kr_write_cs_ids(kora_id xsec, int n, const int* values, int compression);
kr_status kr_read_cs_ids(kora_id xsec, int capacity, int& n, int* values);
kr_status kr_write_cs_names(kora_id xsec, int n, int length, const char* texts);
kr_status kr_read_cs_names(kora_id xsec, int capacity, int& n, int& size, char* texts);
kr_status kr_get_cs_names_size(kora_id xsec, int& n, int& size);
kr_status kr_write_reach_names(kora_id xsec, int n, int length, const char* texts);
kr_status kr_read_reach_names(kora_id xsec, int capacity, int& n, int& size, char* texts);
kr_status kr_get_reach_names_size(kora_id xsec, int& n, int& size);
kr_status kr_write_topo_ids(kora_id xsec, int n, int length, const char* texts);
kr_status kr_read_topo_ids(kora_id xsec, int capacity, int& n, int& size, char* texts);
kr_status kr_get_topo_ids_size(kora_id xsec, int& n, int& size);
kr_status kr_write_cs_stations(kora_id xsec, int n, const double* values, int compression);
kr_status kr_read_cs_stations(kora_id xsec, int capacity, int& n, double* values);
kr_status kr_write_cs_types(kora_id xsec, int n, const int* values, int compression);
kr_status kr_read_cs_types(kora_id xsec, int capacity, int& n, int* values);
kr_status kr_write_cs_ptypes(kora_id xsec, int n, const int* values, int compression);
kr_status kr_read_cs_ptypes(kora_id xsec, int capacity, int& n, int* values);
kr_status kr_write_cs_db_links(kora_id xsec, int n, const int* values, int compression);
kr_status kr_read_cs_db_links(kora_id xsec, int capacity, int& n, int* values);
kr_status kr_write_cs_notes(kora_id xsec, int n, int length, const char* texts);
kr_status kr_read_cs_notes(kora_id xsec, int capacity, int& n, int& size, char* texts);
kr_status kr_get_cs_notes_size(kora_id xsec, int& n, int& size);
kr_status kr_write_geometry_x(kora_id xsec, int i, int n, const double* values, int compression);
kr_status kr_read_geometry_x(kora_id xsec, int i, int capacity, int& n, double* values);
kr_status kr_write_geometry_y(kora_id xsec, int i, int n, const double* values, int compression);
kr_status kr_read_geometry_y(kora_id xsec, int i, int capacity, int& n, double* values);
kr_status kr_write_geometry_d(kora_id xsec, int i, int n, const double* values, int compression);
kr_status kr_read_geometry_d(kora_id xsec, int i, int capacity, int& n, double* values);
kr_status kr_write_geometry_z(kora_id xsec, int i, int n, const double* values, int compression);
kr_status kr_read_geometry_z(kora_id xsec, int i, int capacity, int& n, double* values);
kr_status kr_write_line_prop_from(kora_id xsec, int i, int n, const double* values,
                                  int compression);
kr_status kr_read_line_prop_from(kora_id xsec, int i, int capacity, int& n, double* values);
kr_status kr_write_line_prop_to(kora_id xsec, int i, int n, const double* values, int compression);
kr_status kr_read_line_prop_to(kora_id xsec, int i, int capacity, int& n, double* values);
kr_status kr_write_line_prop_type(kora_id xsec, int i, int n, const int* values, int compression);
kr_status kr_read_line_prop_type(kora_id xsec, int i, int capacity, int& n, int* values);
kr_status kr_write_line_prop_ivalue(kora_id xsec, int i, int n, const int* values, int compression);
kr_status kr_read_line_prop_ivalue(kora_id xsec, int i, int capacity, int& n, int* values);
kr_status kr_write_line_prop_fvalue(kora_id xsec, int i, int n, const double* values,
                                    int compression);
kr_status kr_read_line_prop_fvalue(kora_id xsec, int i, int capacity, int& n, double* values);
kr_status kr_write_line_prop_ids(kora_id xsec, int n, const int* values, int compression);
kr_status kr_read_line_prop_ids(kora_id xsec, int capacity, int& n, int* values);
kr_status kr_write_line_prop_names(kora_id xsec, int n, int length, const char* texts);
kr_status kr_read_line_prop_names(kora_id xsec, int capacity, int& n, int& size, char* texts);
kr_status kr_get_line_prop_names_size(kora_id xsec, int& n, int& size);
kr_status kr_write_line_prop_descriptions(kora_id xsec, int n, int length, const char* texts);
kr_status kr_read_line_prop_descriptions(kora_id xsec, int capacity, int& n, int& size,
                                         char* texts);
kr_status kr_get_line_prop_descriptions_size(kora_id xsec, int& n, int& size);
kr_status kr_write_line_prop_categories(kora_id xsec, int n, const int* values, int compression);
kr_status kr_read_line_prop_categories(kora_id xsec, int capacity, int& n, int* values);
kr_status kr_write_line_prop_fdefaults(kora_id xsec, int n, const double* values, int compression);
kr_status kr_read_line_prop_fdefaults(kora_id xsec, int capacity, int& n, double* values);
kr_status kr_write_line_prop_exclusive(kora_id xsec, int n, const int* values, int compression);
kr_status kr_read_line_prop_exclusive(kora_id xsec, int capacity, int& n, int* values);
kr_status kr_write_enum_ids(kora_id xsec, int j, int n, const int* values, int compression);
kr_status kr_read_enum_ids(kora_id xsec, int j, int capacity, int& n, int* values);
kr_status kr_write_enum_values(kora_id xsec, int j, int n, const int* values, int compression);
kr_status kr_read_enum_values(kora_id xsec, int j, int capacity, int& n, int* values);
kr_status kr_write_enum_names(kora_id xsec, int j, int n, int length, const char* texts);
kr_status kr_read_enum_names(kora_id xsec, int j, int capacity, int& n, int& size, char* texts);
kr_status kr_get_enum_names_size(kora_id xsec, int j, int& n, int& size);
kr_status kr_write_point_prop_measure(kora_id xsec, int i, int n, const double* values,
                                      int compression);
kr_status kr_read_point_prop_measure(kora_id xsec, int i, int capacity, int& n, double* values);
kr_status kr_write_point_prop_type(kora_id xsec, int i, int n, const int* values, int compression);
kr_status kr_read_point_prop_type(kora_id xsec, int i, int capacity, int& n, int* values);
kr_status kr_write_point_prop_ids(kora_id xsec, int n, const int* values, int compression);
kr_status kr_read_point_prop_ids(kora_id xsec, int capacity, int& n, int* values);
kr_status kr_write_point_prop_names(kora_id xsec, int n, int length, const char* texts);
kr_status kr_read_point_prop_names(kora_id xsec, int capacity, int& n, int& size, char* texts);
kr_status kr_get_point_prop_names_size(kora_id xsec, int& n, int& size);
kr_status kr_write_point_prop_descriptions(kora_id xsec, int n, int length, const char* texts);
kr_status kr_read_point_prop_descriptions(kora_id xsec, int capacity, int& n, int& size,
                                          char* texts);
kr_status kr_get_point_prop_descriptions_size(kora_id xsec, int& n, int& size);
kr_status kr_write_point_prop_exclusive(kora_id xsec, int n, const int* values, int compression);
kr_status kr_read_point_prop_exclusive(kora_id xsec, int capacity, int& n, int* values);
kr_status kr_write_topo_names(kora_id xsec, int n, int length, const char* texts);
kr_status kr_read_topo_names(kora_id xsec, int capacity, int& n, int& size, char* texts);
kr_status kr_get_topo_names_size(kora_id xsec, int& n, int& size);
kr_status kr_write_topo_descriptions(kora_id xsec, int n, int length, const char* texts);
kr_status kr_read_topo_descriptions(kora_id xsec, int capacity, int& n, int& size, char* texts);
kr_status kr_get_topo_descriptions_size(kora_id xsec, int& n, int& size);

}  // namespace kav

// The call layer: every operation above also as kav::<name>(arguments..., status).
#include "kora/kora_call.h"  // IWYU pragma: export
