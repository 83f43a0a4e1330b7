/*
 * Builds every form as a stateless constexpr Form object whose call operator wraps each argument
 * in a Conv picked by the core's parameter type, the flag width and the index choice. It then
 * calls the core through those wrappers, copies any outputs back, and folds the core's result into
 * the status with to_status. KORA_CALL_FORMS is an X-macro expanded three times: into the form
 * objects in call_layer, into the form_names table, and into forwarding templates in kav beside
 * the cores. Where the core is a call_shim function, the shim sits between the form and the
 * library operation, so the form's parameter list follows the shim's signature. Each call keeps
 * one order: every conversion in, the core, every done() out, then the status.
 */
#pragma once
// The call layer: one form of every public operation of the library, for callers that pass
// names as text whose trailing blanks are not part of the name, logical values as 16-bit (or,
// for the calendar's era, 32-bit) integers, and want the status in a last argument as well as
// returned. Every form is made from its core operation by one adapter (Form) that:
//  - hands each input name to the core as a NUL-terminated copy of its significant part
//    (trailing blanks removed; leading blanks stay; an all-blank name is empty);
//  - turns each input flag into a bool (nonzero is true) and each output bool back into 1 or 0;
//  - gives the 64-bit index of the partial time-step writers to the caller as a 32-bit integer;
//  - passes every other value, array and output unchanged;
//  - stores the core's result in the status argument and returns it. Operations whose result is
//    an HDF5 identifier (64-bit, which a 32-bit status cannot hold) give the identifier in their
//    id argument and the status 0, or the failure.
// The forms are listed once, by family, in KORA_CALL_FORMS; the same list makes the forms and the
// table of their names. A form is called as kav::<name>(arguments..., status).
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kav {

// Where a form's core operation is not the operation itself: reals handed over in double
// precision, flags widened per value, a single string, or string lists packed for the core.
namespace call_shim {
// The form built on this shim takes a double array; the shim narrows it to float before the float
// core sees it, so precision beyond float's is lost on the way in.
kr_status write_property_float(kora_id loc, const char* name, int n, const double* values,
                               int compression);
// The time stays a double; only the n values are narrowed to float.
kr_status write_scalar_timestep(kora_id group_id, double time, int n, const double* values);
// Takes n * c doubles, n entries of c components each, in the order the core expects them.
kr_status write_vector_timestep(kora_id group_id, double time, int n, int c, const double* values);
// One string of its significant length.
kr_status write_property_string(kora_id loc, const char* name, const char* text);
// One 32-bit logical per value.
kr_status read_active_timestep(kora_id group_id, int t, int n, std::int32_t* flags);
// Fills a zeroed buffer of max(m, 0) bytes through the core and widens each byte to a 32-bit 0 or
// 1; flags is written only when the core's status is not negative.
kr_status read_active_values_at_index(kora_id group_id, int k, int t, int m, std::int32_t* flags);
// count strings of `length` characters each, back to back in `fields`, handed to the core as
// count fields of length + 1 bytes (the characters, blanks included, and a NUL).
std::string pack_fields(int count, const std::string& fields, int length);
// Core is the library's list writer, fixed at compile time, so each list gets its own plain
// function that can itself be a Form core; the form then takes xsec, count, fields, length and the
// status, in that order.
template <kr_status (*Core)(kora_id, int, int, const char*)>
kr_status string_list(kora_id xsec, int count, const std::string& fields, int length) {
  // A negative count or length stops here, before any packing, and kr_bad_selection becomes the
  // form's status.
  if (count < 0 || length < 0) return kr_bad_selection;
  // The core takes length before the text, unlike this function. The packed string is a temporary
  // that lives to the end of this full expression, so the c_str pointer stays valid for the whole
  // core call. Example: count 2, length 3, fields "ab cde" packs to the 8 bytes "ab \0cde\0"; a
  // short last field is NUL-padded, and a field wholly past the end of fields stays all NUL.
  return Core(xsec, count, length, pack_fields(count, fields, length).c_str());
}
// The same checks and packing as string_list, with j passed to the core ahead of count.
kr_status write_enum_names(kora_id xsec, int j, int count, const std::string& fields, int length);
}  // namespace call_shim

namespace call_layer {

// The significant part of a fixed-length text: without its trailing blanks.
std::string significant(std::string_view text);

// One core argument of type T as the form takes it (type), and what the core receives (arg).
template <class T, class Flag, bool Index32>
struct Conv {
  using type = T;
  // For a reference T, such as an int& output or the fields string of the list writers, v binds to
  // the caller's object and the core works on it directly. For a value or pointer T it is a copy.
  // Output arrays are therefore filled in place through the pointer.
  T v;
  // The cast is to T itself, so nothing is converted and the form's parameter has the core's type
  // unchanged.
  explicit Conv(T x) : v(static_cast<T>(x)) {}
  T arg() { return static_cast<T>(v); }
  // Nothing to copy back, since outputs through references or pointers were written in place by
  // the core.
  void done() {}
};
template <class Flag, bool Index32>
struct Conv<const char*, Flag, Index32> {
  using type = std::string_view;
  // The stripped, owned copy lives in the form's tuple until the core has returned, which keeps
  // the pointer from arg valid for the whole call.
  std::string s;
  // Only trailing blanks go: "  ab  " becomes "  ab". The core always gets a NUL-terminated
  // string, even when the caller's view was not one.
  explicit Conv(std::string_view text) : s(significant(text)) {}
  // Each call of the form makes a fresh copy, so a core never receives a pointer into the caller's
  // own text.
  const char* arg() { return s.c_str(); }
  void done() {}
};
template <class Flag, bool Index32>
struct Conv<bool, Flag, Index32> {
  using type = const Flag&;
  // The form's parameter is the caller's Flag, std::int16_t unless an O entry sets it.
  bool b;
  // Any nonzero value counts as true: -1, 1 and 2 all give true; only 0 gives false.
  explicit Conv(const Flag& x) : b(x != 0) {}
  bool arg() { return b; }
  void done() {}
};
template <class Flag, bool Index32>
struct Conv<bool&, Flag, Index32> {
  using type = Flag&;
  // Refers to the caller's flag; it is written only in done(), after the core has returned.
  Flag& out;
  // Starts false, so a core that returns without setting it leaves the caller's flag at 0.
  bool b = false;
  explicit Conv(Flag& o) : out(o) {}
  // The core writes through this reference into b, not into the caller's Flag, whose width
  // differs.
  bool& arg() { return b; }
  // Runs whatever the core returned, so even on failure the caller's flag ends as exactly 1 or 0,
  // never a leftover value.
  void done() { out = b ? 1 : 0; }
};
template <class Flag>
struct Conv<std::int64_t&, Flag, true> {
  using type = int&;
  // Chosen only when Index32 is true, which only O entries set. It then applies to each
  // std::int64_t& parameter of that core, and the form takes an int& in its place.
  int& out;
  std::int64_t v;
  // v starts as the caller's value, so the core sees it as an input as well as an output.
  explicit Conv(int& o) : out(o), v(o) {}
  std::int64_t& arg() { return v; }
  // Narrows the 64-bit result back to int with static_cast. It runs on any result, so a core that
  // leaves v alone hands the caller's value back unchanged.
  void done() { out = static_cast<int>(v); }
};

// The choice is made at compile time from the core's result type, so the identifier branch exists
// only in forms whose core returns kora_id.
template <class R>
kr_status to_status(R r) {
  if constexpr (std::is_same_v<R, kora_id>) {
    // A negative result is a failure and passes through as the status, so -1 stays -1. Any
    // identifier of zero or more becomes status 0, and the identifier reaches the caller only
    // through the core's own id argument.
    return r < 0 ? static_cast<kr_status>(r) : 0;
  } else {
    // Any other result type is returned as kr_status unchanged, so a core's own status code,
    // success or failure, becomes the form's status.
    return r;
  }
}

// The primary template is only declared. Only a Core that is a pointer to a function matches the
// specialization below, so any other Core fails to compile. F and C entries get the defaults:
// 16-bit flags and no 32-bit index.
template <auto Core, class Flag = std::int16_t, bool Index32 = false>
struct Form;
// R and the core's parameter types A... are deduced from the pointer's type, so each form's
// parameter list is built from the core's own signature, one Conv per parameter.
template <class R, class... A, R (*Core)(A...), class Flag, bool Index32>
struct Form<Core, Flag, Index32> {
  // One parameter per core parameter, in the same order, each of the type its Conv names, then the
  // status as a non-const lvalue reference. A core (kora_id, const char*, bool&) gives a form
  // (kora_id, std::string_view, std::int16_t&, kr_status&).
  kr_status operator()(typename Conv<A, Flag, Index32>::type... a, kr_status& status) const {
    // Braced initialization runs the Conv constructors left to right, so names are stripped, flags
    // read and indexes copied in argument order before the core starts. The tuple keeps every
    // converted value alive until the call ends.
    std::tuple<Conv<A, Flag, Index32>...> c{Conv<A, Flag, Index32>(a)...};
    // The lambda takes the wrappers by non-const reference because arg() is non-const and, for
    // outputs, returns a reference into the wrapper that the core writes through. Wrappers taken
    // by value would receive the core's writes and be discarded, leaving done() on the tuple to
    // copy back only the starting values.
    const R r = std::apply([](auto&... x) { return Core(x.arg()...); }, c);
    // A fold over the comma operator runs done() on each wrapper left to right, after the core and
    // before the status is set. Every output is therefore in the caller's variables by the time
    // the status is stored, whether the core succeeded or not.
    std::apply([](auto&... x) { (x.done(), ...); }, c);
    // The status argument and the return value always hold the same value: a core returning
    // identifier 5 gives 0 in both, one returning -1 gives -1 in both.
    status = to_status(r);
    return status;
  }
};

// F: the form of an operation of that name; C: of another core; O: with its flag width and
// whether it hands out the 32-bit index. Families as the library's parts group them.
#define KORA_CALL_FORMS(F, C, O)                                                                   \
  F(frame, kr_initialize)                                                                          \
  F(frame, kr_close_library)                                                                       \
  F(files, kr_create_file)                                                                         \
  F(files, kr_open_file)                                                                           \
  F(files, kr_close_file)                                                                          \
  F(files, kr_get_library_version)                                                                 \
  F(files, kr_get_file_version)                                                                    \
  F(files, kr_get_num_open_objects)                                                                \
  F(files, kr_close_file_objects)                                                                  \
  F(files, kr_get_object_path_length)                                                              \
  F(files, kr_get_object_path)                                                                     \
  F(files, kr_create_coordinate_group)                                                             \
  F(files, kr_open_coordinate_group)                                                               \
  F(files, kr_create_property_group)                                                               \
  F(files, kr_open_property_group)                                                                 \
  F(files, kr_create_generic_group)                                                                \
  F(files, kr_open_group)                                                                          \
  F(files, kr_close_group)                                                                         \
  F(files, kr_write_property_int)                                                                  \
  F(files, kr_write_property_uint)                                                                 \
  C(files, kr_write_property_float, call_shim::write_property_float)                               \
  F(files, kr_write_property_double)                                                               \
  F(files, kr_does_property_exist)                                                                 \
  F(files, kr_get_property_number)                                                                 \
  F(files, kr_get_property_type)                                                                   \
  F(files, kr_read_property_int)                                                                   \
  C(files, kr_read_property_float, kr_read_property_double)                                        \
  F(files, kr_read_property_double)                                                                \
  O(calendar, kr_calendar_to_julian, kr_calendar_to_julian, std::int32_t, false)                   \
  O(calendar, kr_julian_to_calendar, kr_julian_to_calendar, std::int32_t, false)                   \
  F(datasets, kr_create_scalar_dataset)                                                            \
  F(datasets, kr_create_vector_dataset)                                                            \
  F(datasets, kr_create_scalar_dataset_with_fill)                                                  \
  C(datasets, kr_write_scalar_timestep, call_shim::write_scalar_timestep)                          \
  F(datasets, kr_write_scalar_timestep_min_max)                                                    \
  C(datasets, kr_write_vector_timestep, call_shim::write_vector_timestep)                          \
  F(datasets, kr_write_vector_timestep_min_max)                                                    \
  O(datasets, kr_initialize_scalar_timestep, kr_initialize_scalar_timestep, std::int16_t, true)    \
  O(datasets, kr_initialize_vector_timestep, kr_initialize_vector_timestep, std::int16_t, true)    \
  F(datasets, kr_write_scalar_timestep_portion)                                                    \
  F(datasets, kr_write_vector_timestep_portion)                                                    \
  F(datasets, kr_set_dataset_timestep_min_max)                                                     \
  F(datasets, kr_write_active_timestep)                                                            \
  O(datasets, kr_initialize_active_timestep, kr_initialize_active_timestep, std::int16_t, true)    \
  F(datasets, kr_write_active_timestep_portion)                                                    \
  F(datasets, kr_set_dataset_num_times)                                                            \
  F(datasets, kr_write_reftime)                                                                    \
  F(datasets, kr_has_reftime)                                                                      \
  F(datasets, kr_read_reftime)                                                                     \
  F(datasets, kr_write_dataset_location)                                                           \
  F(datasets, kr_write_dataset_location_ij)                                                        \
  F(datasets, kr_write_dataset_location_ijk)                                                       \
  F(datasets, kr_read_dataset_location)                                                            \
  F(datasets, kr_read_dataset_location_ij)                                                         \
  F(datasets, kr_read_dataset_location_ijk)                                                        \
  F(datasets, kr_get_dataset_num_times)                                                            \
  F(datasets, kr_get_dataset_num_values)                                                           \
  F(datasets, kr_get_dataset_num_active)                                                           \
  F(datasets, kr_get_dataset_vec_num_components)                                                   \
  F(datasets, kr_get_dataset_time_units)                                                           \
  F(datasets, kr_get_dataset_units)                                                                \
  F(datasets, kr_get_dataset_times)                                                                \
  F(datasets, kr_get_dataset_mins)                                                                 \
  F(datasets, kr_get_dataset_maxs)                                                                 \
  C(datasets, kr_read_scalar_values_timestep, kr_read_scalar_values_timestep_double)               \
  F(datasets, kr_read_scalar_values_at_index)                                                      \
  F(datasets, kr_read_scalar_values_at_indices)                                                    \
  C(datasets, kr_read_vector_values_timestep, kr_read_vector_values_timestep_double)               \
  F(datasets, kr_read_vector_values_at_index)                                                      \
  F(datasets, kr_read_vector_values_at_indices)                                                    \
  C(datasets, kr_read_active_timestep, call_shim::read_active_timestep)                            \
  C(datasets, kr_read_active_values_at_index, call_shim::read_active_values_at_index)              \
  F(datasets, kr_write_scalar_values_at_indices)                                                   \
  F(datasets, kr_get_scalar_dataset_paths_size)                                                    \
  F(datasets, kr_get_scalar_dataset_paths)                                                         \
  F(datasets, kr_get_vector_dataset_paths_size)                                                    \
  F(datasets, kr_get_vector_dataset_paths)                                                         \
  F(coordinates, kr_write_horizontal_datum)                                                        \
  F(coordinates, kr_read_horizontal_datum)                                                         \
  F(coordinates, kr_write_horizontal_units)                                                        \
  F(coordinates, kr_read_horizontal_units)                                                         \
  F(coordinates, kr_write_vertical_datum)                                                          \
  F(coordinates, kr_read_vertical_datum)                                                           \
  F(coordinates, kr_write_vertical_units)                                                          \
  F(coordinates, kr_read_vertical_units)                                                           \
  F(coordinates, kr_write_latitude_int)                                                            \
  F(coordinates, kr_read_latitude_int)                                                             \
  F(coordinates, kr_write_longitude_int)                                                           \
  F(coordinates, kr_read_longitude_int)                                                            \
  F(coordinates, kr_write_utm_zone)                                                                \
  F(coordinates, kr_read_utm_zone)                                                                 \
  F(coordinates, kr_write_spc_zone)                                                                \
  F(coordinates, kr_read_spc_zone)                                                                 \
  F(coordinates, kr_write_hpgn_area)                                                               \
  F(coordinates, kr_read_hpgn_area)                                                                \
  F(coordinates, kr_write_ellipse)                                                                 \
  F(coordinates, kr_read_ellipse)                                                                  \
  F(coordinates, kr_write_latitude_double)                                                         \
  F(coordinates, kr_read_latitude_double)                                                          \
  F(coordinates, kr_write_longitude_double)                                                        \
  F(coordinates, kr_read_longitude_double)                                                         \
  F(coordinates, kr_write_major_r)                                                                 \
  F(coordinates, kr_read_major_r)                                                                  \
  F(coordinates, kr_write_minor_r)                                                                 \
  F(coordinates, kr_read_minor_r)                                                                  \
  F(coordinates, kr_read_coordinate_version)                                                       \
  F(coordinates, kr_write_wkt)                                                                     \
  F(coordinates, kr_get_wkt_length)                                                                \
  F(coordinates, kr_read_wkt)                                                                      \
  F(coordinates, kr_dataset_reference_local_coords)                                                \
  F(coordinates, kr_write_group_reftime)                                                           \
  F(coordinates, kr_read_group_reftime)                                                            \
  F(coordinates, kr_has_group_reftime)                                                             \
  F(files, kr_create_mesh_group)                                                                   \
  F(files, kr_create_grid_group)                                                                   \
  F(files, kr_create_xsec_group)                                                                   \
  F(files, kr_get_mesh_paths_size)                                                                 \
  F(files, kr_get_mesh_paths)                                                                      \
  F(files, kr_get_grid_paths_size)                                                                 \
  F(files, kr_get_grid_paths)                                                                      \
  F(files, kr_get_xsec_paths_size)                                                                 \
  F(files, kr_get_xsec_paths)                                                                      \
  F(files, kr_get_geometric_path_paths_size)                                                       \
  F(files, kr_get_geometric_path_paths)                                                            \
  C(files, kr_write_property_string, call_shim::write_property_string)                             \
  F(files, kr_get_property_string_length)                                                          \
  F(files, kr_read_property_string)                                                                \
  F(multi, kr_setup_to_write_datasets)                                                             \
  F(multi, kr_create_multi_dataset_group)                                                          \
  F(multi, kr_open_multi_datasets_group)                                                           \
  F(multi, kr_get_multi_dataset_paths_size)                                                        \
  F(multi, kr_get_multi_dataset_paths)                                                             \
  F(multi, kr_read_multi_dataset_guid)                                                             \
  F(paths, kr_create_geometric_path_group)                                                         \
  F(paths, kr_write_particle_timestep)                                                             \
  F(paths, kr_get_path_null_value)                                                                 \
  F(paths, kr_get_total_num_paths)                                                                 \
  F(paths, kr_get_path_num_times)                                                                  \
  F(paths, kr_get_path_dimensionality)                                                             \
  F(paths, kr_get_path_times)                                                                      \
  F(paths, kr_read_path_locations_at_time)                                                         \
  F(paths, kr_read_path_locations_for_path)                                                        \
  F(paths, kr_read_path_locations_for_paths)                                                       \
  F(meshes, kr_write_num_elems)                                                                    \
  F(meshes, kr_write_elem_type_single)                                                             \
  F(meshes, kr_write_elem_types)                                                                   \
  F(meshes, kr_write_elem_node_ids)                                                                \
  F(meshes, kr_write_num_nodes)                                                                    \
  F(meshes, kr_write_node_x)                                                                       \
  F(meshes, kr_write_node_y)                                                                       \
  F(meshes, kr_write_node_z)                                                                       \
  F(meshes, kr_get_num_elems)                                                                      \
  F(meshes, kr_get_elem_type_single)                                                               \
  F(meshes, kr_read_elem_type_single)                                                              \
  F(meshes, kr_read_elem_types)                                                                    \
  F(meshes, kr_get_max_nodes_per_elem)                                                             \
  F(meshes, kr_read_elem_node_ids)                                                                 \
  F(meshes, kr_get_num_nodes)                                                                      \
  F(meshes, kr_read_node_x)                                                                        \
  F(meshes, kr_read_node_y)                                                                        \
  F(meshes, kr_read_node_z)                                                                        \
  F(meshes, kr_create_mesh_property_group)                                                         \
  F(meshes, kr_open_mesh_property_group)                                                           \
  F(meshes, kr_create_mesh_node_property_group)                                                    \
  F(meshes, kr_open_mesh_node_property_group)                                                      \
  F(meshes, kr_create_mesh_elem_property_group)                                                    \
  F(meshes, kr_open_mesh_elem_property_group)                                                      \
  F(grids, kr_write_grid_type)                                                                     \
  F(grids, kr_write_grid_num_dimensions)                                                           \
  F(grids, kr_write_grid_extrude_type)                                                             \
  F(grids, kr_write_grid_origin)                                                                   \
  F(grids, kr_write_grid_orientation)                                                              \
  F(grids, kr_write_grid_bearing)                                                                  \
  F(grids, kr_write_grid_dip)                                                                      \
  F(grids, kr_write_grid_roll)                                                                     \
  F(grids, kr_write_grid_comp_origin)                                                              \
  F(grids, kr_write_grid_direction)                                                                \
  F(grids, kr_write_grid_num_i)                                                                    \
  F(grids, kr_write_grid_num_j)                                                                    \
  F(grids, kr_write_grid_num_k)                                                                    \
  F(grids, kr_write_grid_coords_i)                                                                 \
  F(grids, kr_write_grid_coords_j)                                                                 \
  F(grids, kr_write_grid_coords_k)                                                                 \
  F(grids, kr_write_grid_extrusion)                                                                \
  F(grids, kr_read_grid_type)                                                                      \
  F(grids, kr_read_grid_num_dimensions)                                                            \
  F(grids, kr_read_grid_extrude_type)                                                              \
  F(grids, kr_read_grid_origin)                                                                    \
  F(grids, kr_read_grid_orientation)                                                               \
  F(grids, kr_read_grid_bearing)                                                                   \
  F(grids, kr_read_grid_dip)                                                                       \
  F(grids, kr_read_grid_roll)                                                                      \
  F(grids, kr_read_grid_comp_origin)                                                               \
  F(grids, kr_read_grid_direction)                                                                 \
  F(grids, kr_read_grid_num_i)                                                                     \
  F(grids, kr_read_grid_num_j)                                                                     \
  F(grids, kr_read_grid_num_k)                                                                     \
  F(grids, kr_read_grid_extrude_layers)                                                            \
  F(grids, kr_read_grid_coords_i)                                                                  \
  F(grids, kr_read_grid_coords_j)                                                                  \
  F(grids, kr_read_grid_coords_k)                                                                  \
  F(grids, kr_read_grid_extrude_values)                                                            \
  F(grids, kr_grid_has_origin)                                                                     \
  F(grids, kr_grid_has_bearing)                                                                    \
  F(grids, kr_grid_has_dip)                                                                        \
  F(grids, kr_grid_has_roll)                                                                       \
  F(grids, kr_grid_has_comp_origin)                                                                \
  F(grids, kr_grid_has_direction)                                                                  \
  F(grids, kr_create_grid_property_group)                                                          \
  F(grids, kr_open_grid_property_group)                                                            \
  F(grids, kr_create_grid_cell_property_group)                                                     \
  F(grids, kr_open_grid_cell_property_group)                                                       \
  F(grids, kr_create_grid_node_property_group)                                                     \
  F(grids, kr_open_grid_node_property_group)                                                       \
  F(xsecs, kr_write_num_cross_sections)                                                            \
  F(xsecs, kr_read_num_cross_sections)                                                             \
  F(xsecs, kr_write_num_line_props)                                                                \
  F(xsecs, kr_read_num_line_props)                                                                 \
  F(xsecs, kr_write_enum_count)                                                                    \
  F(xsecs, kr_read_enum_count)                                                                     \
  F(xsecs, kr_write_cs_ids)                                                                        \
  F(xsecs, kr_read_cs_ids)                                                                         \
  C(xsecs, kr_write_cs_names, call_shim::string_list<&::kav::kr_write_cs_names>)                   \
  F(xsecs, kr_read_cs_names)                                                                       \
  F(xsecs, kr_get_cs_names_size)                                                                   \
  C(xsecs, kr_write_reach_names, call_shim::string_list<&::kav::kr_write_reach_names>)             \
  F(xsecs, kr_read_reach_names)                                                                    \
  F(xsecs, kr_get_reach_names_size)                                                                \
  C(xsecs, kr_write_topo_ids, call_shim::string_list<&::kav::kr_write_topo_ids>)                   \
  F(xsecs, kr_read_topo_ids)                                                                       \
  F(xsecs, kr_get_topo_ids_size)                                                                   \
  F(xsecs, kr_write_cs_stations)                                                                   \
  F(xsecs, kr_read_cs_stations)                                                                    \
  F(xsecs, kr_write_cs_types)                                                                      \
  F(xsecs, kr_read_cs_types)                                                                       \
  F(xsecs, kr_write_cs_ptypes)                                                                     \
  F(xsecs, kr_read_cs_ptypes)                                                                      \
  F(xsecs, kr_write_cs_db_links)                                                                   \
  F(xsecs, kr_read_cs_db_links)                                                                    \
  C(xsecs, kr_write_cs_notes, call_shim::string_list<&::kav::kr_write_cs_notes>)                   \
  F(xsecs, kr_read_cs_notes)                                                                       \
  F(xsecs, kr_get_cs_notes_size)                                                                   \
  F(xsecs, kr_write_geometry_x)                                                                    \
  F(xsecs, kr_read_geometry_x)                                                                     \
  F(xsecs, kr_write_geometry_y)                                                                    \
  F(xsecs, kr_read_geometry_y)                                                                     \
  F(xsecs, kr_write_geometry_d)                                                                    \
  F(xsecs, kr_read_geometry_d)                                                                     \
  F(xsecs, kr_write_geometry_z)                                                                    \
  F(xsecs, kr_read_geometry_z)                                                                     \
  F(xsecs, kr_write_line_prop_from)                                                                \
  F(xsecs, kr_read_line_prop_from)                                                                 \
  F(xsecs, kr_write_line_prop_to)                                                                  \
  F(xsecs, kr_read_line_prop_to)                                                                   \
  F(xsecs, kr_write_line_prop_type)                                                                \
  F(xsecs, kr_read_line_prop_type)                                                                 \
  F(xsecs, kr_write_line_prop_ivalue)                                                              \
  F(xsecs, kr_read_line_prop_ivalue)                                                               \
  F(xsecs, kr_write_line_prop_fvalue)                                                              \
  F(xsecs, kr_read_line_prop_fvalue)                                                               \
  F(xsecs, kr_write_line_prop_ids)                                                                 \
  F(xsecs, kr_read_line_prop_ids)                                                                  \
  C(xsecs, kr_write_line_prop_names, call_shim::string_list<&::kav::kr_write_line_prop_names>)     \
  F(xsecs, kr_read_line_prop_names)                                                                \
  F(xsecs, kr_get_line_prop_names_size)                                                            \
  C(xsecs, kr_write_line_prop_descriptions,                                                        \
    call_shim::string_list<&::kav::kr_write_line_prop_descriptions>)                               \
  F(xsecs, kr_read_line_prop_descriptions)                                                         \
  F(xsecs, kr_get_line_prop_descriptions_size)                                                     \
  F(xsecs, kr_write_line_prop_categories)                                                          \
  F(xsecs, kr_read_line_prop_categories)                                                           \
  F(xsecs, kr_write_line_prop_fdefaults)                                                           \
  F(xsecs, kr_read_line_prop_fdefaults)                                                            \
  F(xsecs, kr_write_line_prop_exclusive)                                                           \
  F(xsecs, kr_read_line_prop_exclusive)                                                            \
  F(xsecs, kr_write_enum_ids)                                                                      \
  F(xsecs, kr_read_enum_ids)                                                                       \
  F(xsecs, kr_write_enum_values)                                                                   \
  F(xsecs, kr_read_enum_values)                                                                    \
  C(xsecs, kr_write_enum_names, call_shim::write_enum_names)                                       \
  F(xsecs, kr_read_enum_names)                                                                     \
  F(xsecs, kr_get_enum_names_size)                                                                 \
  F(xsecs, kr_write_point_prop_measure)                                                            \
  F(xsecs, kr_read_point_prop_measure)                                                             \
  F(xsecs, kr_write_point_prop_type)                                                               \
  F(xsecs, kr_read_point_prop_type)                                                                \
  F(xsecs, kr_write_point_prop_ids)                                                                \
  F(xsecs, kr_read_point_prop_ids)                                                                 \
  C(xsecs, kr_write_point_prop_names, call_shim::string_list<&::kav::kr_write_point_prop_names>)   \
  F(xsecs, kr_read_point_prop_names)                                                               \
  F(xsecs, kr_get_point_prop_names_size)                                                           \
  C(xsecs, kr_write_point_prop_descriptions,                                                       \
    call_shim::string_list<&::kav::kr_write_point_prop_descriptions>)                              \
  F(xsecs, kr_read_point_prop_descriptions)                                                        \
  F(xsecs, kr_get_point_prop_descriptions_size)                                                    \
  F(xsecs, kr_write_point_prop_exclusive)                                                          \
  F(xsecs, kr_read_point_prop_exclusive)                                                           \
  C(xsecs, kr_write_topo_names, call_shim::string_list<&::kav::kr_write_topo_names>)               \
  F(xsecs, kr_read_topo_names)                                                                     \
  F(xsecs, kr_get_topo_names_size)                                                                 \
  C(xsecs, kr_write_topo_descriptions, call_shim::string_list<&::kav::kr_write_topo_descriptions>) \
  F(xsecs, kr_read_topo_descriptions)                                                              \
  F(xsecs, kr_get_topo_descriptions_size)

// Each form is an inline constexpr object in call_layer with the operation's own name. Every
// translation unit shares the one object, and calling it runs Form's operator().
#define KORA_FORM_F(fam, name) inline constexpr Form<&::kav::name> name{};
// The object bears the list's name but wraps core, so its arguments are core's. The
// kr_read_property_float form therefore takes the double reader's arguments, and the float
// writers' forms take doubles through their shims.
#define KORA_FORM_C(fam, name, core) inline constexpr Form<&::kav::core> name{};
// flag sets the width of every bool and bool& parameter of the form; index32 true turns each
// std::int64_t& into int&. In the list, the calendar forms take 32-bit flags, and the three
// initialize forms keep 16-bit flags but take int indexes.
#define KORA_FORM_O(fam, name, core, flag, index32) \
  inline constexpr Form<&::kav::core, flag, index32> name{};
// Expands the list once into definitions. The three definers are removed right after, so the same
// list can be expanded again below with other definers without a clash.
KORA_CALL_FORMS(KORA_FORM_F, KORA_FORM_C, KORA_FORM_O)
#undef KORA_FORM_F
#undef KORA_FORM_C
#undef KORA_FORM_O

// The families and the names of the forms, in the order of the list.
struct FormName {
  // The first argument of the list entry as written: frame, files, datasets, coordinates, multi,
  // paths, meshes, grids or xsecs.
  std::string_view family;
  // The name the form is called by, never its core's name, so a C entry appears here under its own
  // name.
  std::string_view name;
};
// The # operator makes text of each argument, so F(files, kr_open_file) becomes {"files",
// "kr_open_file"}. The comma after each element keeps the braced list valid after the last entry
// too.
#define KORA_NAME_F(fam, name) FormName{#fam, #name},
#define KORA_NAME_C(fam, name, core) FormName{#fam, #name},
#define KORA_NAME_O(fam, name, core, flag, index32) FormName{#fam, #name},
// Holds one element per list entry, in list order, and every entry kind gives the same two fields;
// std::size(form_names) is therefore the number of forms defined above.
inline constexpr FormName form_names[] = {KORA_CALL_FORMS(KORA_NAME_F, KORA_NAME_C, KORA_NAME_O)};
#undef KORA_NAME_F
#undef KORA_NAME_C
#undef KORA_NAME_O

}  // namespace call_layer

// kav::<name>(arguments..., status): the form, beside the core operation of the same name (which
// takes one argument fewer).
#define KORA_FORWARD(name)                                                                \
  template <class... A>                                                                   \
  requires std::is_invocable_v<const decltype(call_layer::name)&, A&&...> kr_status name( \
      A&&... a) {                                                                         \
    return call_layer::name(std::forward<A>(a)...);                                       \
  }
// Every entry kind forwards alike, since call_layer::name already carries its core, flag width and
// index choice; only the name is needed.
#define KORA_FORWARD_F(fam, name) KORA_FORWARD(name)
#define KORA_FORWARD_C(fam, name, core) KORA_FORWARD(name)
#define KORA_FORWARD_O(fam, name, core, flag, index32) KORA_FORWARD(name)
// Defines a kav::name template beside the non-template core of the same name. The requires clause
// makes each one viable only when the form accepts the arguments, which needs the status last as
// an lvalue kr_status, so a literal status does not compile. A call with the core's own arguments
// fails the check and goes to the core, where the template's exact-matching forwarding references
// could otherwise outrank a core call that needs a conversion.
KORA_CALL_FORMS(KORA_FORWARD_F, KORA_FORWARD_C, KORA_FORWARD_O)
#undef KORA_FORWARD_F
#undef KORA_FORWARD_C
#undef KORA_FORWARD_O
#undef KORA_FORWARD

}  // namespace kav
