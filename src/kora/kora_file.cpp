// The library frame, files, groups and property arrays.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

#include "kora/kora_private.h"

namespace kav {

// As a file identifier in HDF5's object count and list calls, H5F_OBJ_ALL stands for every open
// file rather than one.
const kora_id kr_all_files = H5F_OBJ_ALL;

namespace {

// These two name the datasets stamped at the root of every file made here; kr_open_file accepts a
// file only when the first holds file_type_text.
constexpr const char* file_type_name = "File Type";
constexpr const char* file_version_name = "File Version";
constexpr const char* file_type_text = "Kora";
// Written as the version of each new file and also reported as the library version, so the two
// agree for files made by this code.
constexpr float file_version = 2.0F;

// Run before every create or open: the library is started once, and the error handler is installed
// again on each call.
void initialise_for_file_access() {
  if (!krpIsInitialized()) krpInitialize();
  krpInstallErrorHandler();
}

// A file-access list that closes every object of the file with the file.
hid_t strong_close_access_list() {
  PlistHandle p(H5Pcreate(H5P_FILE_ACCESS));
  // A failed list creation returns its negative identifier as the status.
  if (!p.ok()) return p.get();
  // With the strong close degree, closing the file also closes every dataset, group and attribute
  // still open in it, instead of keeping the file alive until they close.
  if (H5Pset_fclose_degree(p.get(), H5F_CLOSE_STRONG) < 0) return kr_failed;
  // No file locks: the run's own lock keeps two runs off one file, and a reader that holds a file
  // open while the run goes on (h5py in a notebook) would otherwise stop the run at its next
  // write. A reader may see a record half written; the run never loses one.
#if H5_VERSION_GE(1, 12, 1) || (H5_VERSION_GE(1, 10, 7) && !H5_VERSION_GE(1, 12, 0))
  if (H5Pset_file_locking(p.get(), false, true) < 0) return kr_failed;
#endif
  // Aborts the process on a library of another version than the headers: never the case
  // with the distribution's packages, but the check costs nothing.
  H5check_version(H5_VERS_MAJOR, H5_VERS_MINOR, H5_VERS_RELEASE);
  // The caller takes ownership of the list from here on.
  return p.release();
}

// Storage of a numeric property array of n values at compression level k.
kr_status write_property(hid_t loc, const char* name, int n, int k, hid_t file_type, hid_t mem_type,
                         const void* values) {
  // Negative counts are refused; a count of zero gives an empty array.
  if (n < 0) return kr_bad_selection;
  // Compression needs chunked storage, so it is used only from 50 values up; a smaller array asked
  // for with k > 0 is stored contiguous at level -1, and with k <= 0 the level k passes through
  // unchunked.
  const bool chunked = k > 0 && n >= 50;
  const int level = (k > 0 && n < 50) ? -1 : k;
  krpDsetCreateSettings s;
  krpInitCreateSettings(s, 1, chunked, level);
  const auto size = static_cast<hsize_t>(n);
  // A hundredth of the array, at least 10, at most 1000 and never more than the array: n = 5000
  // gives 50, n = 200000 gives 1000, n = 60 gives 10.
  const hsize_t chunk = std::min<hsize_t>({std::max<hsize_t>(size / 100, 10), 1000, size});
  krpSetCreateDim(s, 0, size, size, chunk);
  return krpCreateAndWriteDset(loc, name, s, file_type, mem_type, values);
}

// The identifier, or a negative status, is both stored and returned, so callers may test either.
kora_id open_member_group(hid_t loc, const char* name, kora_id& group_id) {
  group_id = H5Gopen2(loc, name, H5P_DEFAULT);
  return group_id;
}

// Same convention as open_member_group: the new group's identifier or a negative status, in both
// places.
kora_id create_typed(hid_t loc, const char* path, const char* kind, kora_id& group_id) {
  group_id = krpCreateTypedGroup(loc, path, kind);
  return group_id;
}

}  // namespace

// ---- Frame ----

kr_status kr_initialize() {
  // Always reports success; what krpInitialize yields is not looked at.
  krpInitialize();
  return 0;
}

kr_status kr_close_library() {
  // H5close closes every HDF5 identifier of the process, so file and group identifiers held by
  // callers become invalid.
  const herr_t st = H5close();
  // HDF5 starts again on its next call; the stored-real types are set afresh then.
  krpMarkClosed();
  // Only a negative HDF5 status is passed on; any success is reported as 0.
  return st < 0 ? st : 0;
}

void kr_debug_line(const char* text, int value) {
  // Appends one line "text:value" per call, opening and closing the file each time; nothing
  // happens when it cannot be opened.
  std::FILE* f = std::fopen("c:\\dbg.txt", "a");
  if (f == nullptr) return;
  std::fprintf(f, "%s:%d\n", text, value);
  std::fclose(f);
}

kr_status kr_get_num_error_messages(int& count) {
  // The count doubles as the return status.
  count = krpGetNumErrorMessages();
  return count;
}

kr_status kr_get_error_messages(int count, std::vector<std::string>& messages) {
  return krpGetErrorMessages(count, messages);
}

// ---- Files ----

kora_id krpCreateFile(const char* name, bool overwrite, bool in_memory, kora_id& file_id) {
  // Stays negative until the file is created and stamped, so a caller checking only file_id sees
  // every failure.
  file_id = kr_failed;
  initialise_for_file_access();
  PlistHandle access(strong_close_access_list());
  if (!access.ok()) return access.get();
  if (in_memory) {
    // The core driver keeps the whole file in memory, growing in steps of 10000 bytes; with no
    // backing store nothing reaches disk on close.
    const herr_t st = H5Pset_fapl_core(access.get(), 10000, false);
    if (st < 0) return st;
  }
  // Without overwrite, an existing file of that name makes the create fail instead of being
  // truncated.
  file_id = H5Fcreate(name, overwrite ? H5F_ACC_TRUNC : H5F_ACC_EXCL, H5P_DEFAULT, access.get());
  if (file_id < 0) return file_id;
  // The type text and version stamp are what kr_open_file later checks for.
  kr_status st = krpWriteDsetString(file_id, file_type_name, file_type_text);
  if (st >= 0) st = kr_write_property_float(file_id, file_version_name, 1, &file_version, -1);
  // A half-stamped file is closed and the status returned in both places; nothing removes the file
  // already created.
  if (st < 0) {
    H5Fclose(file_id);
    file_id = st;
    return st;
  }
  return file_id;
}

kora_id kr_create_file(const char* name, bool overwrite, kora_id& file_id) {
  return krpCreateFile(name, overwrite, false, file_id);
}

kora_id kr_create_file_in_memory(const char* name, kora_id& file_id) {
  // An in-memory file is always created with truncation.
  return krpCreateFile(name, true, true, file_id);
}

kora_id kr_open_file(const char* name, bool read_only, kora_id& file_id) {
  file_id = kr_failed;
  initialise_for_file_access();
  {
    // A missing file is an ordinary answer here, not an HDF5 failure worth reporting.
    QuietErrors quiet;
    // Zero means a readable file that is not HDF5 and a negative value a missing or unreadable
    // one; both give kr_not_hdf5.
    if (H5Fis_hdf5(name) <= 0) return kr_not_hdf5;
  }
  PlistHandle access(strong_close_access_list());
  if (!access.ok()) return kr_not_kora;
  // FileHandle closes the file on every early return below; only a file that passes the type check
  // is released to the caller.
  FileHandle file(H5Fopen(name, read_only ? H5F_ACC_RDONLY : H5F_ACC_RDWR, access.get()));
  if (!file.ok()) return kr_cannot_open;
  std::string type;
  // Only the stored type text is compared, not the version.
  if (krpReadDsetString(file.get(), file_type_name, type) < 0 || type != file_type_text)
    return kr_not_kora;
  file_id = file.release();
  return file_id;
}

std::string kr_open_failure() {
  // The walk goes from the innermost call out: its first descriptions say what the system said.
  std::string reason;
  int taken = 0;
  // Keeps only stack lines beginning with two spaces and '#' that carry "(): ", takes the text
  // after that marker, trims trailing newlines and spaces, and skips text already contained in the
  // reason.
  for (const std::string& m : krpErrorMessages()) {
    const size_t at = m.find("(): ");
    if (m.rfind("  #", 0) != 0 || at == std::string::npos) continue;
    std::string desc = m.substr(at + 4);
    while (!desc.empty() && (desc.back() == '\n' || desc.back() == ' ')) desc.pop_back();
    if (desc.empty() || reason.find(desc) != std::string::npos) continue;
    // Descriptions are joined with "; " and capped at two, so a deep stack still gives a short
    // reason.
    reason += (reason.empty() ? "" : "; ") + desc;
    if (++taken == 2) break;
  }
  return reason;
}

kr_status kr_close_file(kora_id file_id) {
  // Under the strong close degree, every object still open in the file closes with it.
  return H5Fclose(file_id);
}

bool kr_file_on_disk(kora_id file_id, unsigned long long& dev, unsigned long long& ino) {
  PlistHandle access(H5Fget_access_plist(file_id));
  // Only the sec2 driver, a plain POSIX file, yields a descriptor; in-memory files and other
  // drivers give false and leave dev and ino untouched.
  if (!access.ok() || H5Pget_driver(access.get()) != H5FD_SEC2) return false;
  void* handle = nullptr;
  if (H5Fget_vfd_handle(file_id, access.get(), &handle) < 0 || handle == nullptr) return false;
  struct stat st {};
  // For sec2 the handle points at the int descriptor; device and inode identify the file whatever
  // path opened it.
  if (::fstat(*static_cast<int*>(handle), &st) != 0) return false;
  dev = static_cast<unsigned long long>(st.st_dev);
  ino = static_cast<unsigned long long>(st.st_ino);
  return true;
}

kr_status kr_get_library_version(double& version) {
  // The version this code writes into new files, widened from float; no file is read.
  version = file_version;
  return 1;
}

kr_status kr_get_file_version(kora_id file_id, double& version) {
  // The version was stored as a float and is read back into a double.
  return kr_read_property_double(file_id, file_version_name, 1, &version);
}

void kr_set_file_float_types(bool big_endian) {
  krpInitializeByteOrder(big_endian);
}

kora_id kr_get_float_file_type() {
  return krpGetFileFloatType();
}

kora_id kr_get_double_file_type() {
  return krpGetFileDoubleType();
}

kr_status kr_get_num_open_objects(kora_id file_id, int& count) {
  count = 0;
  // Counts every kind of open object of the file, the file itself included.
  const ssize_t n = H5Fget_obj_count(file_id, H5F_OBJ_ALL);
  if (n < 0) return static_cast<kr_status>(n);
  count = static_cast<int>(n);
  return count;
}

kr_status kr_get_open_objects(kora_id file_id, int count, kr_open_object_record* records) {
  const ssize_t n = H5Fget_obj_count(file_id, H5F_OBJ_ALL);
  if (n < 0) return static_cast<kr_status>(n);
  // records must hold count entries, and count must equal the present number of open objects, else
  // -2; take it from kr_get_num_open_objects with nothing opened or closed in between.
  if (n != count) return -2;
  if (n == 0) return 1;
  std::vector<hid_t> ids(static_cast<std::size_t>(n));
  const ssize_t got = H5Fget_obj_ids(file_id, H5F_OBJ_ALL, ids.size(), ids.data());
  if (got < 0) return static_cast<kr_status>(got);
  if (got != n) return -2;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    kr_open_object_record& r = records[i];
    r.id = ids[i];
    // A name longer than the record field is truncated to fit it, NUL included.
    const ssize_t len = H5Iget_name(ids[i], r.name, sizeof r.name);
    if (len < 0) return static_cast<kr_status>(len);
    const H5I_type_t type = H5Iget_type(ids[i]);
    if (type == H5I_BADID) return -3;
    // The HDF5 identifier type is stored as its integer value.
    r.type = static_cast<int>(type);
  }
  return 1;
}

kr_status kr_close_file_objects(kora_id file_id) {
  return krpCloseAllObjects(file_id);
}

kr_status kr_get_object_path_length(kora_id id, int& length) {
  // A null buffer asks only for the length: the leading "/" counted, the NUL not.
  const ssize_t len = H5Iget_name(id, nullptr, 0);
  if (len < 0) return static_cast<kr_status>(len);
  if (len > std::numeric_limits<int>::max()) return kr_bad_dataspace;
  length = static_cast<int>(len);
  return length;
}

kr_status kr_get_object_path(kora_id id, int length, char* buffer) {
  // length is the value from kr_get_object_path_length and buffer must hold length bytes; below 2
  // there is no name after the "/".
  if (length < 2) return kr_failed;
  // One byte over length so the whole name and its NUL fit.
  std::vector<char> scratch(static_cast<std::size_t>(length) + 1, '\0');
  const ssize_t len = H5Iget_name(id, scratch.data(), scratch.size());
  if (len < 0) return static_cast<kr_status>(len);
  // Without the leading "/": the first length - 1 characters after it, and a NUL.
  const std::size_t keep = static_cast<std::size_t>(length) - 1;
  std::size_t i = 0;
  // For "/Coordinates" with length 12: scratch holds all 12 characters, keep is 11, "Coordinates"
  // fills buffer[0..10] and the NUL goes to buffer[11].
  for (; i < keep && scratch[i + 1] != '\0'; ++i) buffer[i] = scratch[i + 1];
  buffer[i] = '\0';
  return 0;
}

// ---- Groups ----

kr_status kr_create_coordinate_group(kora_id file_id, kora_id& group_id) {
  // On each early return the handle closes the group, but the group made in the file remains.
  GroupHandle g(krpCreateTypedGroup(file_id, "Coordinates", "Coordinates"));
  group_id = g.get();
  if (!g.ok()) return g.status();
  // A group version attribute, separate from the file version.
  const int version = 2;
  const kr_status st = krpWriteAttInt(g.get(), "Version", 1, &version);
  if (st < 0) {
    group_id = st;
    return st;
  }
  // Only now does the caller own the identifier; the status returned is 1, not the identifier.
  g.release();
  return 1;
}

kora_id kr_open_coordinate_group(kora_id file_id, kora_id& group_id) {
  return open_member_group(file_id, "Coordinates", group_id);
}

kora_id kr_create_property_group(kora_id loc, kora_id& group_id) {
  // loc may be the file or any group; the PROPERTIES group is made directly inside it.
  return create_typed(loc, "PROPERTIES", "PROPERTIES", group_id);
}

kora_id kr_open_property_group(kora_id loc, kora_id& group_id) {
  return open_member_group(loc, "PROPERTIES", group_id);
}

kora_id kr_create_generic_group(kora_id loc, const char* path, kora_id& group_id) {
  return create_typed(loc, path, "Generic", group_id);
}

kora_id kr_create_material_simulation_group(kora_id loc, const char* path, kora_id& group_id) {
  return create_typed(loc, path, "Material Simulation", group_id);
}

kora_id kr_create_station_group(kora_id loc, const char* path, kora_id& group_id) {
  return create_typed(loc, path, "Station", group_id);
}

kora_id kr_open_group(kora_id loc, const char* path, kora_id& group_id) {
  return open_member_group(loc, path, group_id);
}

kr_status kr_close_group(kora_id group_id) {
  return H5Gclose(group_id);
}

// ---- Property arrays ----

kr_status kr_write_property_int(kora_id loc, const char* name, int n, const int* values,
                                int compression) {
  return write_property(loc, name, n, compression, H5T_NATIVE_INT, H5T_NATIVE_INT, values);
}

kr_status kr_write_property_uint(kora_id loc, const char* name, int n, const unsigned* values,
                                 int compression) {
  return write_property(loc, name, n, compression, H5T_NATIVE_UINT, H5T_NATIVE_UINT, values);
}

kr_status kr_write_property_float(kora_id loc, const char* name, int n, const float* values,
                                  int compression) {
  return write_property(loc, name, n, compression, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, values);
}

kr_status kr_write_property_double(kora_id loc, const char* name, int n, const double* values,
                                   int compression) {
  // Only doubles use the stored type chosen through kr_set_file_float_types; the other writers
  // store native types.
  return write_property(loc, name, n, compression, krpGetFileDoubleType(), H5T_NATIVE_DOUBLE,
                        values);
}

kr_status kr_does_property_exist(kora_id loc, const char* name, bool& exists) {
  // Always returns 1; a missing property shows only through exists.
  exists = krpDsetExists(loc, name);
  return 1;
}

kr_status kr_get_property_number(kora_id loc, const char* name, int& n) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok()) return sp.status();
  // A null dataspace is refused along with any other non-simple one.
  if (H5Sis_simple(sp.get()) <= 0) return kr_bad_dataspace;
  Extent e;
  const int rank = krpGetSpaceExtent(sp.get(), e);
  if (rank < 0) return kr_bad_dataspace;
  // A scalar dataspace holds one value.
  if (rank > 0 && e.dims[0] > static_cast<hsize_t>(std::numeric_limits<int>::max()))
    return kr_bad_dataspace;
  n = rank == 0 ? 1 : static_cast<int>(e.dims[0]);
  return 1;
}

kr_status kr_get_property_type(kora_id loc, const char* name, int& type) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  TypeHandle t(H5Dget_type(d.get()));
  if (!t.ok()) return t.status();
  const std::size_t size = H5Tget_size(t.get());
  // Codes: 1 signed integer, 5 unsigned integer, 2 four-byte float, 3 eight-byte float, 4 string,
  // 11 anything else, including integers of other sign types and floats of other sizes.
  switch (H5Tget_class(t.get())) {
    case H5T_INTEGER: {
      const H5T_sign_t sign = H5Tget_sign(t.get());
      type = sign == H5T_SGN_2 ? 1 : sign == H5T_SGN_NONE ? 5 : 11;
      break;
    }
    case H5T_FLOAT:
      type = size == 4 ? 2 : size == 8 ? 3 : 11;
      break;
    case H5T_STRING:
      type = 4;
      break;
    default:
      type = 11;
  }
  return 1;
}

kr_status kr_read_property_int(kora_id loc, const char* name, int n, int* values) {
  return krpReadDset1D(loc, name, n, H5T_INTEGER, H5T_NATIVE_INT, values);
}

kr_status kr_read_property_int64(kora_id loc, const char* name, int n, long long* values) {
  return krpReadDset1D(loc, name, n, H5T_INTEGER, H5T_NATIVE_LLONG, values);
}

kr_status kr_read_property_uint(kora_id loc, const char* name, int n, unsigned* values) {
  return krpReadDset1D(loc, name, n, H5T_INTEGER, H5T_NATIVE_UINT, values);
}

kr_status kr_read_property_float(kora_id loc, const char* name, int n, float* values) {
  return krpReadDset1D(loc, name, n, H5T_FLOAT, H5T_NATIVE_FLOAT, values);
}

kr_status kr_read_property_double(kora_id loc, const char* name, int n, double* values) {
  return krpReadDset1D(loc, name, n, H5T_FLOAT, H5T_NATIVE_DOUBLE, values);
}

// ---- String property arrays ----

namespace {

// Opens a dataset of fixed-length strings: its identifier and stored size, kr_bad_class for
// another class (variable-length strings included: they are read in another way).
kr_status open_string_array(hid_t loc, const char* name, DatasetHandle& d, std::size_t& size) {
  d.reset(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  TypeHandle t(H5Dget_type(d.get()));
  if (!t.ok()) return t.status();
  if (H5Tget_class(t.get()) != H5T_STRING || H5Tis_variable_str(t.get()) != 0) return kr_bad_class;
  size = H5Tget_size(t.get());
  return 0;
}

// The number of texts of a one-dimensional string dataset, or a negative status.
kr_status string_array_count(hid_t dset, std::int64_t& count) {
  SpaceHandle sp(H5Dget_space(dset));
  // A scalar or null dataspace is not an array of texts.
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataspace;
  Extent e;
  // Only rank 1 is accepted.
  if (krpGetSpaceExtent(sp.get(), e) != 1) return kr_bad_dataspace;
  count = static_cast<std::int64_t>(e.dims[0]);
  return 0;
}

// Reads every text of the dataset as NUL-terminated strings of `slot` bytes each.
kr_status read_strings(hid_t dset, std::size_t slot, char* buffer) {
  TypeHandle mem(H5Tcopy(H5T_C_S1));
  if (!mem.ok()) return mem.status();
  // Each text gets a slot of `slot` bytes ending in a NUL, so a longer stored text keeps only slot
  // - 1 characters.
  if (H5Tset_strpad(mem.get(), H5T_STR_NULLTERM) < 0 || H5Tset_size(mem.get(), slot) < 0)
    return kr_failed;
  // Returns HDF5's read status, 0 on success.
  return H5Dread(dset, mem.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer);
}

}  // namespace

kr_status kr_write_property_string(kora_id loc, const char* name, int count, int length,
                                   const char* texts) {
  return krpWriteDsetStrings(loc, name, count, length, texts);
}

kr_status kr_get_property_string_length(kora_id loc, const char* name, int& count, int& length) {
  DatasetHandle d;
  std::size_t size = 0;
  kr_status st = open_string_array(loc, name, d, size);
  if (st < 0) return st;
  std::int64_t n = 0;
  st = string_array_count(d.get(), n);
  if (st < 0) return st;
  count = static_cast<int>(n);
  length = static_cast<int>(size);
  return 1;
}

kr_status kr_read_property_string(kora_id loc, const char* name, int count, int length,
                                  char* buffer) {
  DatasetHandle d;
  std::size_t size = 0;
  kr_status st = open_string_array(loc, name, d, size);
  if (st < 0) return st;
  std::int64_t n = 0;
  // count must match the array and length be at least the stored size; buffer then receives count
  // slots of the stored size, not of length.
  if (string_array_count(d.get(), n) < 0 || n != count || length < 0 ||
      size > static_cast<std::size_t>(length))
    return kr_bad_dataset;
  // An empty array reads nothing and reports 0.
  if (count == 0) return 0;
  return read_strings(d.get(), size, buffer);
}

kr_status kr_read_property_string_alloc(kora_id loc, const char* name, int& count, int& length,
                                        std::vector<char>& buffer) {
  const kr_status st = kr_get_property_string_length(loc, name, count, length);
  // For an empty array or zero-size texts, the status 1 from the length query is returned and
  // buffer is left as it was.
  if (st < 0 || count <= 0 || length <= 0) return st;
  try {
    // Example: 3 texts stored in 8 bytes each give 27 bytes, three slots of 9.
    buffer.assign(static_cast<std::size_t>(count) * (static_cast<std::size_t>(length) + 1), '\0');
  } catch (const std::bad_alloc&) {
    return kr_no_memory;
  }
  // One byte more than stored per text, so that a text that fills its field (as other writers
  // store them, padded rather than terminated) keeps its last character.
  DatasetHandle d;
  std::size_t size = 0;
  // The dataset is opened again here; the handle used for the length query has already closed.
  const kr_status opened = open_string_array(loc, name, d, size);
  if (opened < 0) return opened;
  // Text i starts at byte i * (length + 1) of buffer.
  return read_strings(d.get(), static_cast<std::size_t>(length) + 1, buffer.data());
}

}  // namespace kav
