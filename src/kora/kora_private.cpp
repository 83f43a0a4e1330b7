// The library's HDF5 access layer: state, error list, checked reads and writes, dataset
// creation, strings and attributes.
#include "kora/kora_private.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kav {

namespace {

// HDF5 keeps process-wide state of its own (open files, the error report); the library's few
// settings live beside it in the same way.
struct LibraryState {
  // Set by krpInitializeByteOrder and cleared by krpMarkClosed; krpIsInitialized only reads it
  // back.
  bool initialised = false;
  // Chooses the stored byte order of floats and doubles given out by krpGetFileFloatType and
  // krpGetFileDoubleType; false, the default, means little-endian.
  bool big_endian = false;
  // HDF5 error lines gathered by krpErrorWalkCallback, at most max_messages of them, each cut to
  // max_message_length characters; a capacity of zero marks a list that was never made or was
  // freed by krpClearErrorList.
  std::vector<std::string> errors;
  // Stored and handed back as given: krpSetReadBlockSize checks neither sign nor size.
  std::int64_t read_block_size = 2000000;
  // Float data writes are skipped only when a value has been set and that value is nonzero, as
  // krpSkipsDataWrites tests; setting zero still marks the value as set.
  bool skip_set = false;
  int skip_value = 0;
};

// A function-local static is built on first use, so any caller in any file sees one object however
// static construction is ordered across files.
LibraryState& state() {
  static LibraryState s;
  return s;
}

// A walk that would add more messages than this drops the rest silently; each HDF5 stack entry
// adds three lines, so 85 entries fill 255 slots and one line of the 86th takes the last.
constexpr std::size_t max_messages = 256;
// A longer message is kept to its first 255 characters, not refused.
constexpr std::size_t max_message_length = 255;

// HDF5's own texts (file names, descriptions) have no bound; a message is cut at 255 characters.
std::string hdf5_message(hid_t msg_id) {
  // The zeroed buffer keeps a terminator even when nothing is written into it; an invalid id or a
  // failed lookup gives an empty text.
  std::array<char, 256> buf{};
  if (msg_id < 0 || H5Eget_msg(msg_id, nullptr, buf.data(), buf.size()) < 0) return {};
  return std::string(buf.data());
}

}  // namespace

// Turns one HDF5 error-stack entry into three lines (where it failed, then the major and minor
// messages), with missing names printed as empty; e.g. entry 2 starts "  #002: ". Returning 0 lets
// the walk go on to the next entry.
herr_t krpErrorWalkCallback(unsigned n, const H5E_error2_t* err, void*) {
  const char* file = err->file_name ? err->file_name : "";
  const char* func = err->func_name ? err->func_name : "";
  const char* desc = err->desc ? err->desc : "";
  krpAppendErrorMessage(
      fmt::format("  #{:03d}: {} line {} in {}(): {}\n", n, file, err->line, func, desc));
  krpAppendErrorMessage(fmt::format("    major({:02d}): {}\n", static_cast<long long>(err->maj_num),
                                    hdf5_message(err->maj_num)));
  krpAppendErrorMessage(fmt::format("    minor({:02d}): {}\n", static_cast<long long>(err->min_num),
                                    hdf5_message(err->min_num)));
  return 0;
}

// Installed as HDF5's automatic error function by krpInstallErrorHandler: rather than printing, it
// walks the stack from the failing function outward and appends each entry to the library's list.
// It always returns 0.
herr_t krpErrorHandler(hid_t estack, void*) {
  H5Ewalk2(estack, H5E_WALK_UPWARD, krpErrorWalkCallback, nullptr);
  return 0;
}

namespace {

// Reads one string from a dataset or attribute whose stored type is `file_type`, by `read`
// (called with a memory type and a buffer). Fixed-length and variable-length strings both read.
template <class Read>
kr_status read_one_string(hid_t file_type, Read read, std::string& text) {
  // The memory type starts as a C string and takes the stored character set, so the read asks for
  // no change of encoding; a failed charset lookup leaves the default.
  TypeHandle mem(H5Tcopy(H5T_C_S1));
  if (!mem.ok()) return mem.status();
  H5T_cset_t cset = H5Tget_cset(file_type);
  if (cset >= 0) H5Tset_cset(mem.get(), cset);
  // A negative answer is an HDF5 failure and is passed back as the status itself.
  const htri_t variable = H5Tis_variable_str(file_type);
  if (variable < 0) return static_cast<kr_status>(variable);
  if (variable > 0) {
    // For a variable-length string HDF5 allocates the text and stores its pointer in p; it is
    // copied into text and then given back with H5free_memory, and a null pointer reads as an
    // empty text.
    if (H5Tset_size(mem.get(), H5T_VARIABLE) < 0) return kr_failed;
    char* p = nullptr;
    const herr_t st = read(mem.get(), static_cast<void*>(&p));
    if (st < 0) return st;
    text = p ? p : "";
    H5free_memory(p);
    return st;
  }
  // A stored size of zero cannot hold even a terminator, so the read is refused before any buffer
  // is made.
  const std::size_t size = H5Tget_size(file_type);
  if (size == 0) return kr_failed;
  // One byte more than stored, so that a text that fills its field keeps its last character.
  if (H5Tset_strpad(mem.get(), H5T_STR_NULLTERM) < 0 || H5Tset_size(mem.get(), size + 1) < 0)
    return kr_failed;
  // E.g. a stored size of 8 filled by "ABCDEFGH" is read into 9 zeroed bytes; the ninth stays
  // zero, so the text keeps all 8 characters.
  std::vector<char> buf(size + 1, '\0');
  const herr_t st = read(mem.get(), static_cast<void*>(buf.data()));
  if (st < 0) return st;
  // assign stops at the first zero byte, so padding after a shorter text is dropped.
  text.assign(buf.data());
  return st;
}

// Makes a fixed-length, null-terminated C string type of size bytes; the caller owns the returned
// id, while on failure the handle closes the copy and a negative value is returned.
hid_t make_string_type(std::size_t size) {
  TypeHandle t(H5Tcopy(H5T_C_S1));
  if (!t.ok()) return t.get();
  if (H5Tset_strpad(t.get(), H5T_STR_NULLTERM) < 0 || H5Tset_size(t.get(), size) < 0)
    return kr_failed;
  return t.release();
}

// Checks that an attribute holds n values: a one-dimensional space of n, or a scalar for n = 1.
kr_status check_attribute_shape(hid_t attr, int n) {
  // Any space that is not simple, or whose extent cannot be read, counts as a bad dataspace, not a
  // wrong count.
  SpaceHandle sp(H5Aget_space(attr));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataspace;
  Extent e;
  const int rank = krpGetSpaceExtent(sp.get(), e);
  if (rank < 0) return kr_bad_dataspace;
  // A scalar attribute holds exactly one value, so it passes only when one value is asked for.
  if (rank == 0) return n == 1 ? 0 : kr_bad_selection;
  if (rank != 1) return kr_bad_dataspace;
  // E.g. asking for 3 values of an attribute of 4 gives kr_bad_selection, so H5Aread never fills
  // more than the n values the caller's buffer holds.
  if (e.dims[0] != static_cast<hsize_t>(n)) return kr_bad_selection;
  return 0;
}

// Checks in order: open, class, shape, and only then reads; the result is H5Aread's status, so
// success is 0.
kr_status read_attribute(hid_t loc, const char* name, int n, H5T_class_t required, hid_t mem_type,
                         void* values) {
  // A request for no values is refused before the attribute is opened.
  if (n < 1) return kr_bad_selection;
  AttrHandle a(H5Aopen(loc, name, H5P_DEFAULT));
  if (!a.ok()) return a.status();
  TypeHandle t(H5Aget_type(a.get()));
  if (!t.ok()) return t.status();
  // The class must match exactly: e.g. an integer attribute asked for as double fails with
  // kr_bad_class even though HDF5 could convert it.
  if (H5Tget_class(t.get()) != required) return kr_bad_class;
  const kr_status shape = check_attribute_shape(a.get(), n);
  if (shape < 0) return shape;
  return H5Aread(a.get(), mem_type, values);
}

// Always makes a one-dimensional attribute of n values, never a scalar, even for n = 1; H5Acreate2
// fails when the name is already taken, and that failure is returned.
kr_status create_attribute(hid_t loc, const char* name, hid_t file_type, int n, hid_t mem_type,
                           const void* values) {
  if (n < 1) return kr_bad_selection;
  // Current and maximum size are both n, so the attribute can never be resized.
  const hsize_t dims[1] = {static_cast<hsize_t>(n)};
  SpaceHandle sp(H5Screate_simple(1, dims, dims));
  if (!sp.ok()) return sp.status();
  AttrHandle a(H5Acreate2(loc, name, file_type, sp.get(), H5P_DEFAULT, H5P_DEFAULT));
  if (!a.ok()) return a.status();
  return H5Awrite(a.get(), mem_type, values);
}

}  // namespace

// ---- Quiet probes ----

QuietErrors::QuietErrors() {
  // Saves the automatic error function and its data, then turns reporting off; the destructor puts
  // both back, so quiet lasts only for the object's scope.
  H5Eget_auto2(H5E_DEFAULT, &func_, &data_);
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

// Restores whatever was active at construction, even if it changed meanwhile.
QuietErrors::~QuietErrors() {
  H5Eset_auto2(H5E_DEFAULT, func_, data_);
}

// ---- State ----

void krpInitErrorList() {
  // Empties the list and reserves all max_messages slots, so appends never reallocate until the
  // list is freed.
  auto& errors = state().errors;
  errors.clear();
  errors.reserve(max_messages);
}

void krpAppendErrorMessage(std::string_view text) {
  auto& errors = state().errors;
  // After krpClearErrorList has freed the slots, the first new message makes the list again.
  if (errors.capacity() == 0) krpInitErrorList();
  if (errors.size() >= max_messages) return;
  // substr keeps at most max_message_length characters; a shorter text is kept whole.
  errors.emplace_back(text.substr(0, max_message_length));
}

// Counts the lines held, not the HDF5 errors that made them.
int krpGetNumErrorMessages() {
  return static_cast<int>(state().errors.size());
}

const std::vector<std::string>& krpErrorMessages() {
  return state().errors;
}

// The caller's count must equal the number held, which works as a check that the list did not
// change between asking and fetching; an empty list also fails. Success returns 1, not 0.
kr_status krpGetErrorMessages(int count, std::vector<std::string>& messages) {
  const auto& held = state().errors;
  if (held.empty() || count != static_cast<int>(held.size())) return kr_failed;
  messages = held;
  return 1;
}

// Assigning an empty vector frees the reserved slots, unlike clear().
void krpClearErrorList() {
  // Frees the slots as well: the list is made again by the next message.
  state().errors = {};
}

// Starts from an empty list; from here on every HDF5 failure outside a QuietErrors scope is
// appended through krpErrorHandler instead of printed.
void krpInstallErrorHandler() {
  krpClearErrorList();
  H5Eset_auto2(H5E_DEFAULT, krpErrorHandler, nullptr);
}

// Little-endian is the default byte order for stored floating values.
void krpInitialize() {
  krpInitializeByteOrder(false);
}

void krpInitializeByteOrder(bool big_endian) {
  // H5open comes before the flag is set, so a caller that sees krpIsInitialized true finds the
  // HDF5 library already started.
  H5open();
  state().big_endian = big_endian;
  state().initialised = true;
}

bool krpIsInitialized() {
  return state().initialised;
}

// Only the flag is cleared; the byte order and the other settings stay as they were.
void krpMarkClosed() {
  state().initialised = false;
}

// Resolved at each use: HDF5's predefined type identifiers change when the library is closed
// and opened again.
hid_t krpGetFileFloatType() {
  // E.g. after krpInitializeByteOrder(true) this gives the 32-bit big-endian IEEE type.
  return state().big_endian ? H5T_IEEE_F32BE : H5T_IEEE_F32LE;
}

hid_t krpGetFileDoubleType() {
  return state().big_endian ? H5T_IEEE_F64BE : H5T_IEEE_F64LE;
}

// The default is 2000000 until krpSetReadBlockSize is called.
std::int64_t krpGetReadBlockSize() {
  return state().read_block_size;
}

void krpSetReadBlockSize(std::int64_t size) {
  state().read_block_size = size;
}

// Returns the value it was given, so the setting can be used inside an expression.
int krpSetSkipDataWrites(int value) {
  state().skip_set = true;
  state().skip_value = value;
  return value;
}

bool krpIsSkipDataWritesSet() {
  return state().skip_set;
}

int krpGetSkipDataWrites() {
  return state().skip_value;
}

// Both conditions are needed: a value set to 0 is a set value, but writes still happen.
bool krpSkipsDataWrites() {
  return state().skip_set && state().skip_value != 0;
}

// Prints only the last part of the file path, e.g. ".../src/kora/kora_private.cpp" gives
// "kora_private.cpp:834: " before the text. The text needs its own newline; stdout is flushed at
// once.
void krpReportFailure(std::string_view text, const char* file, int line) {
  const std::string base = std::filesystem::path(file).filename().string();
  fmt::print(stdout, "{}:{}: {}", base, line, text);
  std::fflush(stdout);
}

// Szip is counted as available only when the filter is present and set up for encoding; a build
// that can only decode gives false.
bool krpSzipEncoderAvailable() {
  if (H5Zfilter_avail(H5Z_FILTER_SZIP) <= 0) return false;
  unsigned config = 0;
  if (H5Zget_filter_info(H5Z_FILTER_SZIP, &config) < 0) return false;
  return (config & H5Z_FILTER_CONFIG_ENCODE_ENABLED) != 0;
}

// ---- Extents ----

int krpGetSpaceExtent(hid_t space, Extent& e) {
  // A scalar space has rank 0: both vectors stay empty and the size query is skipped, and the rank
  // is returned.
  const int rank = H5Sget_simple_extent_ndims(space);
  if (rank < 0) return rank;
  e.rank = rank;
  e.dims.assign(static_cast<std::size_t>(rank), 0);
  e.maxdims.assign(static_cast<std::size_t>(rank), 0);
  if (rank > 0) {
    const int st = H5Sget_simple_extent_dims(space, e.dims.data(), e.maxdims.data());
    if (st < 0) return st;
  }
  return rank;
}

// A missing dataset and an unreadable space both give kr_failed; otherwise the result is the rank
// from krpGetSpaceExtent.
int krpGetDsetExtent(hid_t loc, const char* name, Extent& e) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return kr_failed;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok()) return kr_failed;
  return krpGetSpaceExtent(sp.get(), e);
}

void krpFreeExtent(Extent& e) {
  e = Extent{};
}

// H5T_NO_CLASS on failure, which never equals a real class a caller asks for.
H5T_class_t krpGetDsetClass(hid_t dset) {
  TypeHandle t(H5Dget_type(dset));
  if (!t.ok()) return H5T_NO_CLASS;
  return H5Tget_class(t.get());
}

// Probes with errors silenced, so an absent name leaves no messages; any open failure, including a
// name that is not a dataset, counts as absent.
bool krpDsetExists(hid_t loc, const char* name) {
  QuietErrors quiet;
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  return d.ok();
}

// ---- Dataset creation settings ----

void krpInitCreateSettings(krpDsetCreateSettings& s, int rank, bool chunked, int deflate_level) {
  // Every field is reset first; dims and maxdims start as H5S_UNLIMITED placeholders that
  // krpSetCreateDim must fill for each index before a dataset is created. Chunk sizes exist only
  // for chunked layouts.
  s = krpDsetCreateSettings{};
  s.rank = rank;
  s.chunked = chunked;
  s.deflate_level = deflate_level;
  const auto r = static_cast<std::size_t>(rank);
  s.dims.assign(r, H5S_UNLIMITED);
  s.maxdims.assign(r, H5S_UNLIMITED);
  if (chunked) s.chunk_dims.assign(r, H5S_UNLIMITED);
}

// Unlike krpInitCreateSettings, sizes are kept when the rank stays the same, and filter_flags is
// left as it was; the fill value is always dropped. E.g. going from plain to chunked at rank 2
// keeps dims and adds unlimited chunk sizes to be set.
void krpResetCreateSettings(krpDsetCreateSettings& s, int rank, bool chunked, int deflate_level) {
  const auto r = static_cast<std::size_t>(rank);
  if (rank != s.rank) {
    s.dims.assign(r, H5S_UNLIMITED);
    s.maxdims.assign(r, H5S_UNLIMITED);
    if (chunked) s.chunk_dims.assign(r, H5S_UNLIMITED);
  } else if (chunked && !s.chunked) {
    s.chunk_dims.assign(r, H5S_UNLIMITED);
  }
  if (!chunked) s.chunk_dims.clear();
  s.rank = rank;
  s.chunked = chunked;
  s.deflate_level = deflate_level;
  s.has_fill = false;
  s.fill_type = H5I_INVALID_HID;
  s.fill_value = nullptr;
}

// Returns 1 on success; the chunk size is ignored for a layout that is not chunked.
kr_status krpSetCreateDim(krpDsetCreateSettings& s, int index, hsize_t size, hsize_t maxsize,
                          hsize_t chunk) {
  if (index < 0 || index >= s.rank) return kr_bad_selection;
  const auto i = static_cast<std::size_t>(index);
  s.dims[i] = size;
  s.maxdims[i] = maxsize;
  if (s.chunked) s.chunk_dims[i] = chunk;
  return 1;
}

// Only the pointer is kept, so the value it points to must stay alive until
// krpCreatePlistFromSettings has run.
void krpSetCreateFillValue(krpDsetCreateSettings& s, hid_t type, const void* value) {
  s.has_fill = true;
  s.fill_type = type;
  s.fill_value = value;
}

// Sets or clears one bit, leaving the other filter flags alone.
void krpSetCreateSzip(krpDsetCreateSettings& s, bool on) {
  s.filter_flags = on ? (s.filter_flags | krp_filter_szip) : (s.filter_flags & ~krp_filter_szip);
}

void krpSetCreateShuffle(krpDsetCreateSettings& s, bool on) {
  s.filter_flags =
      on ? (s.filter_flags | krp_filter_shuffle) : (s.filter_flags & ~krp_filter_shuffle);
}

// Builds the creation list in a fixed order: chunk, shuffle, deflate, fill value, szip. HDF5 runs
// filters in the order they were added, so shuffle always comes before the compressors.
hid_t krpCreatePlistFromSettings(const krpDsetCreateSettings& s) {
  PlistHandle p(H5Pcreate(H5P_DATASET_CREATE));
  if (!p.ok()) return p.get();
  if (s.chunked) {
    const herr_t st = H5Pset_chunk(p.get(), s.rank, s.chunk_dims.data());
    if (st < 0) return st;
  }
  // szip only where this HDF5 can encode it; the data then stay deflated (or plain) alone.
  const bool szip = (s.filter_flags & krp_filter_szip) != 0 && krpSzipEncoderAvailable();
  // Shuffle is added only when some compression follows: e.g. deflate_level -1 with szip
  // unavailable adds no shuffle even if asked.
  if ((s.deflate_level != -1 || szip) && (s.filter_flags & krp_filter_shuffle) != 0)
    H5Pset_shuffle(p.get());
  // HDF5 accepts levels 0 to 9; any other request has no effect.
  if (s.deflate_level >= 0 && s.deflate_level <= 9)
    H5Pset_deflate(p.get(), static_cast<unsigned>(s.deflate_level));
  if (s.has_fill) {
    const herr_t st = H5Pset_fill_value(p.get(), s.fill_type, s.fill_value);
    if (st < 0) return st;
  }
  if (szip) {
    // Szip uses nearest-neighbour coding with 16 pixels per block.
    const herr_t st =
        H5Pset_szip(p.get(), H5_SZIP_NN_OPTION_MASK | H5_SZIP_ALLOW_K13_OPTION_MASK, 16);
    if (st < 0) return st;
  }
  // release hands the list to the caller, who must close it; every early return closes it through
  // the handle.
  return p.release();
}

// Resets to defaults, which drops the fill-value pointer along with the sizes.
void krpFreeCreateSettings(krpDsetCreateSettings& s) {
  s = krpDsetCreateSettings{};
}

// Uses the sizes exactly as set; placeholder unlimited sizes that were never replaced go straight
// to HDF5.
hid_t krpCreateSpaceFromSettings(const krpDsetCreateSettings& s) {
  return H5Screate_simple(s.rank, s.dims.data(), s.maxdims.data());
}

// The space and creation list are closed when this returns; the caller owns and must close the
// dataset id.
hid_t krpCreateDset(hid_t loc, const char* name, const krpDsetCreateSettings& s, hid_t file_type) {
  SpaceHandle sp(krpCreateSpaceFromSettings(s));
  if (!sp.ok()) return sp.get();
  PlistHandle p(krpCreatePlistFromSettings(s));
  if (!p.ok()) return p.get();
  return H5Dcreate2(loc, name, file_type, sp.get(), H5P_DEFAULT, p.get(), H5P_DEFAULT);
}

// Creation comes first, so even a skipped write leaves the dataset in the file with its shape.
kr_status krpCreateAndWriteDset(hid_t loc, const char* name, const krpDsetCreateSettings& s,
                                hid_t file_type, hid_t mem_type, const void* values) {
  DatasetHandle d(krpCreateDset(loc, name, s, file_type));
  if (!d.ok()) return d.status();
  // Ids, types and texts are always written: without them the file could not be read at all.
  if (krpSkipsDataWrites() && H5Tget_class(mem_type) == H5T_FLOAT) return 0;
  return H5Dwrite(d.get(), mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
}

// ---- Reads and writes ----

kr_status krpReadDset1D(hid_t loc, const char* name, int n, H5T_class_t required, hid_t mem_type,
                        void* values) {
  // Reads a whole 1-D dataset that must hold exactly n values; H5T_NO_CLASS as the required class
  // skips the class check.
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  if (required != H5T_NO_CLASS && krpGetDsetClass(d.get()) != required) return kr_bad_class;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  Extent e;
  if (n < 0 || krpGetSpaceExtent(sp.get(), e) != 1 || e.dims[0] != static_cast<hsize_t>(n))
    return kr_bad_dataset;
  return H5Dread(d.get(), mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
}

// The first growable dimensions may be extended to cover the box, up to their maximum size; the
// rest must already contain it. E.g. a 1-D dataset of 10 with unlimited maximum, start 8 and count
// 5, is grown to 13 before the write.
kr_status krpWriteDsetPortion(hid_t loc, const char* name, int rank, int growable, bool check_class,
                              hid_t mem_type, const hsize_t* start, const hsize_t* count,
                              const void* values) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return kr_bad_dataset;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  Extent e;
  if (krpGetSpaceExtent(sp.get(), e) != rank) return kr_bad_dataset;
  std::vector<hsize_t> extent = e.dims;
  bool grow = false;
  for (std::size_t i = 0; i < static_cast<std::size_t>(rank); ++i) {
    const hsize_t end = start[i] + count[i];
    if (static_cast<int>(i) < growable) {
      if (extent[i] < end) {
        extent[i] = end;
        grow = true;
      }
      // Growing past a fixed maximum is refused before anything is changed; an unlimited maximum
      // always passes.
      if (e.maxdims[i] < extent[i]) return kr_bad_dataset;
    } else if (end > e.dims[i]) {
      return kr_bad_dataset;
    }
  }
  // Compares classes only, so e.g. float data may go into a double dataset but not into an integer
  // one.
  if (check_class && H5Tget_class(mem_type) != krpGetDsetClass(d.get())) return kr_bad_dataset;
  if (grow && H5Dset_extent(d.get(), extent.data()) < 0) return kr_bad_dataset;
  // The space is fetched again because the one read before holds the size from before the growth.
  sp.reset(H5Dget_space(d.get()));
  if (!sp.ok()) return kr_bad_dataset;
  if (H5Sselect_hyperslab(sp.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
    return kr_bad_dataset;
  // The memory side is a dense block of the count's shape, so values must hold the product of the
  // counts in row-major order.
  SpaceHandle mem(H5Screate_simple(rank, count, nullptr));
  if (!mem.ok()) return kr_bad_dataset;
  const herr_t st = H5Dwrite(d.get(), mem_type, mem.get(), sp.get(), H5P_DEFAULT, values);
  // Every failure on this path is reported as kr_bad_dataset.
  return st < 0 ? kr_bad_dataset : st;
}

kr_status krpWriteDsetDouble(hid_t loc, const char* name, const krpDsetCreateSettings& s,
                             const double* values) {
  // Doubles are stored in the byte order chosen at initialisation.
  return krpCreateAndWriteDset(loc, name, s, krpGetFileDoubleType(), H5T_NATIVE_DOUBLE, values);
}

kr_status krpWriteDsetFloat(hid_t loc, const char* name, const krpDsetCreateSettings& s,
                            const float* values) {
  // Floats are stored in the native float type whatever byte order was chosen at initialisation.
  return krpCreateAndWriteDset(loc, name, s, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, values);
}

kr_status krpWriteDsetInt(hid_t loc, const char* name, hid_t file_type,
                          const krpDsetCreateSettings& s, const int* values) {
  return krpCreateAndWriteDset(loc, name, s, file_type, H5T_NATIVE_INT, values);
}

kr_status krpWriteDsetUInt(hid_t loc, const char* name, hid_t file_type,
                           const krpDsetCreateSettings& s, const unsigned* values) {
  return krpCreateAndWriteDset(loc, name, s, file_type, H5T_NATIVE_UINT, values);
}

kr_status krpWriteDsetUChar(hid_t loc, const char* name, hid_t file_type,
                            const krpDsetCreateSettings& s, const unsigned char* values) {
  return krpCreateAndWriteDset(loc, name, s, file_type, H5T_NATIVE_UCHAR, values);
}

kr_status krpWriteDset1DPortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                hid_t mem_type, const void* values) {
  // One dimension that may grow, and no class check between the buffer and the dataset.
  return krpWriteDsetPortion(loc, name, 1, 1, false, mem_type, &start, &count, values);
}

kr_status krpWriteDset1DDoublePortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                      const double* values) {
  return krpWriteDset1DPortion(loc, name, start, count, H5T_NATIVE_DOUBLE, values);
}

kr_status krpWriteDset1DFloatPortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                     const float* values) {
  return krpWriteDset1DPortion(loc, name, start, count, H5T_NATIVE_FLOAT, values);
}

kr_status krpWriteDset2DPortion(hid_t loc, const char* name, hid_t mem_type, hsize_t row_start,
                                hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                const void* values) {
  const hsize_t start[2] = {row_start, col_start};
  const hsize_t count[2] = {row_count, col_count};
  // Both dimensions may grow, and the memory class must match the dataset's.
  return krpWriteDsetPortion(loc, name, 2, 2, true, mem_type, start, count, values);
}

kr_status krpWriteDset2DFloatPortion(hid_t loc, const char* name, hsize_t row_start,
                                     hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                     const float* values) {
  return krpWriteDset2DPortion(loc, name, H5T_NATIVE_FLOAT, row_start, row_count, col_start,
                               col_count, values);
}

kr_status krpWriteDset3DPortion(hid_t loc, const char* name, hid_t mem_type, const Box3& box,
                                const void* values) {
  // The first two dimensions may grow; the third must already hold the box.
  return krpWriteDsetPortion(loc, name, 3, 2, true, mem_type, box.start, box.count, values);
}

namespace {

// A whole 1-D dataset of exactly n values of any class, read as mem_type.
kr_status read_1d_any_class(hid_t loc, const char* name, int n, hid_t mem_type, void* values) {
  // The open is silenced so that a missing dataset adds no error lines; it still gives
  // kr_bad_dataset.
  DatasetHandle d;
  {
    QuietErrors quiet;
    d.reset(H5Dopen2(loc, name, H5P_DEFAULT));
  }
  if (!d.ok()) return kr_bad_dataset;
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  Extent e;
  if (n < 0 || krpGetSpaceExtent(sp.get(), e) != 1 || e.dims[0] != static_cast<hsize_t>(n))
    return kr_bad_dataset;
  // A dataset of zero values returns 0 without a read, so values is not touched.
  if (n == 0) return 0;
  // Any stored class is converted by HDF5 to mem_type, e.g. integers read into doubles.
  return H5Dread(d.get(), mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
}

}  // namespace

kr_status krpReadDset1DDouble(hid_t loc, const char* name, int n, double* values) {
  return read_1d_any_class(loc, name, n, H5T_NATIVE_DOUBLE, values);
}

kr_status krpReadDset1DFloat(hid_t loc, const char* name, int n, float* values) {
  return read_1d_any_class(loc, name, n, H5T_NATIVE_FLOAT, values);
}

namespace {

// Appends n slices along dimension `grown` (0 or 1) of a dataset of the given rank and class,
// whose other sizes, in order, are `sizes`.
kr_status append_along(hid_t loc, const char* name, int rank, int grown, int n,
                       const hsize_t* sizes, H5T_class_t cls, hid_t mem_type, bool skippable,
                       const void* values) {
  // Checks the rank, the room left along the grown dimension, the other sizes and the class before
  // changing anything, then grows the dataset and writes the new slab at its old end.
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok()) return sp.status();
  if (H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  Extent e;
  const int r = krpGetSpaceExtent(sp.get(), e);
  if (r < 0) return r;
  if (r != rank || n < 1) return kr_bad_dataset;
  const auto g = static_cast<std::size_t>(grown);
  const auto added = static_cast<hsize_t>(n);
  // E.g. 10 values stored with a maximum of 12: appending 3 needs 13 and is refused.
  if (e.maxdims[g] != H5S_UNLIMITED && e.maxdims[g] < e.dims[g] + added) return kr_bad_dataset;
  // k moves only over the dimensions that do not grow: for rank 3 grown along 0, sizes {s2, s3}
  // are compared with dims 1 and 2. For rank 1 sizes is never read.
  for (std::size_t i = 0, k = 0; i < static_cast<std::size_t>(rank); ++i)
    if (i != g && e.dims[i] != sizes[k++]) return kr_bad_dataset;
  if (krpGetDsetClass(d.get()) != cls) return kr_bad_dataset;
  std::vector<hsize_t> extent = e.dims;
  extent[g] += added;
  // The growth comes before the skip test, so a skipped append still lengthens the dataset; the
  // new cells then read back as the fill value.
  if (H5Dset_extent(d.get(), extent.data()) < 0) return kr_bad_dataset;
  // Only the 1-D double and float appends pass skippable as true.
  if (skippable && krpSkipsDataWrites()) return 0;
  sp.reset(H5Dget_space(d.get()));
  if (!sp.ok()) return sp.status();
  std::vector<hsize_t> start(static_cast<std::size_t>(rank), 0);
  std::vector<hsize_t> count = extent;
  // E.g. dims {10, 4} with 3 rows added: start {10, 0} and count {3, 4}, so values must hold 12
  // numbers.
  start[g] = e.dims[g];
  count[g] = added;
  herr_t st =
      H5Sselect_hyperslab(sp.get(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr);
  if (st < 0) return st;
  SpaceHandle mem(H5Screate_simple(rank, count.data(), nullptr));
  if (!mem.ok()) return mem.status();
  return H5Dwrite(d.get(), mem_type, mem.get(), sp.get(), H5P_DEFAULT, values);
}

// An append whose other sizes are given as ints (a negative one is refused).
kr_status append_sized(hid_t loc, const char* name, int rank, int grown, int n,
                       std::initializer_list<int> given, H5T_class_t cls, hid_t mem_type,
                       bool skippable, const void* values) {
  // Room for at most two other sizes, which covers the rank-2 and rank-3 callers here.
  hsize_t sizes[2] = {0, 0};
  if (!krpSizesOf(given, sizes)) return kr_bad_dataset;
  return append_along(loc, name, rank, grown, n, sizes, cls, mem_type, skippable, values);
}

// Opens a 3-D dataset of floating class for a portion read; kr_bad_dataset otherwise.
kr_status open_3d_float(hid_t loc, const char* name, DatasetHandle& d, SpaceHandle& sp) {
  // Checks class, simple space and rank 3 in that order; an open failure is kr_bad_dataset, not
  // HDF5's own status.
  d.reset(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return kr_bad_dataset;
  TypeHandle t(H5Dget_type(d.get()));
  if (!t.ok()) return t.status();
  if (H5Tget_class(t.get()) != H5T_FLOAT) return kr_bad_dataset;
  sp.reset(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataset;
  if (H5Sget_simple_extent_ndims(sp.get()) != 3) return kr_bad_dataset;
  return 0;
}

}  // namespace

kr_status krpAppendDset1DDouble(hid_t loc, const char* name, int n, const double* values) {
  // Float-class 1-D appends may be skipped by the skip-data-writes setting; the integer one below
  // never is.
  return append_along(loc, name, 1, 0, n, nullptr, H5T_FLOAT, H5T_NATIVE_DOUBLE, true, values);
}

kr_status krpAppendDset1DFloat(hid_t loc, const char* name, int n, const float* values) {
  return append_along(loc, name, 1, 0, n, nullptr, H5T_FLOAT, H5T_NATIVE_FLOAT, true, values);
}

kr_status krpAppendDset1DInt(hid_t loc, const char* name, int n, const int* values) {
  return append_along(loc, name, 1, 0, n, nullptr, H5T_INTEGER, H5T_NATIVE_INT, false, values);
}

kr_status krpAppendDset2DFloat(hid_t loc, const char* name, int n, int width, const float* values) {
  return append_sized(loc, name, 2, 0, n, {width}, H5T_FLOAT, H5T_NATIVE_FLOAT, false, values);
}

kr_status krpAppendDset2DDouble(hid_t loc, const char* name, int n, int width,
                                const double* values) {
  return append_sized(loc, name, 2, 0, n, {width}, H5T_FLOAT, H5T_NATIVE_DOUBLE, false, values);
}

kr_status krpAppendDset2DUChar(hid_t loc, const char* name, int n, int width,
                               const unsigned char* values) {
  return append_sized(loc, name, 2, 0, n, {width}, H5T_INTEGER, H5T_NATIVE_UCHAR, false, values);
}

kr_status krpAppendDset2DDoubleColumns(hid_t loc, const char* name, int n, int height,
                                       const double* values) {
  // Adds columns: each of the height rows gains n values, so values is height rows of n, e.g.
  // height 3 and n 2 gives 6 values, row by row.
  return append_sized(loc, name, 2, 1, n, {height}, H5T_FLOAT, H5T_NATIVE_DOUBLE, false, values);
}

kr_status krpAppendDset3DDouble(hid_t loc, const char* name, int n, int size2, int size3,
                                const double* values) {
  return append_sized(loc, name, 3, 0, n, {size2, size3}, H5T_FLOAT, H5T_NATIVE_DOUBLE, false,
                      values);
}

kr_status krpAppendDset3DFloat(hid_t loc, const char* name, int n, int size2, int size3,
                               const float* values) {
  return append_sized(loc, name, 3, 0, n, {size2, size3}, H5T_FLOAT, H5T_NATIVE_FLOAT, false,
                      values);
}

// Copies each given size in order and stops at the first negative one, giving false; sizes before
// it are already written by then.
bool krpSizesOf(std::initializer_list<int> given, hsize_t* sizes) {
  std::size_t k = 0;
  for (const int v : given) {
    if (v < 0) return false;
    sizes[k++] = static_cast<hsize_t>(v);
  }
  return true;
}

// The two one-block readers of doubles report their failures on standard output, headed by
// this file's name.
kr_status krpReadDset1DDoublePortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                     double* values) {
  // Only a wrong class is reported here; every other failure comes back only as the status.
  const PortionRead r = krpReadPortionSteps(loc, name, 1, H5T_FLOAT, H5T_NATIVE_DOUBLE, &start,
                                            &count, false, nullptr, values);
  if (r.step == PortionStep::type_class) krpReportFailure("ERROR: dataset must be H5T_FLOAT\n");
  return r.status;
}

kr_status krpReadDset2DDoublePortion(hid_t loc, const char* name, hsize_t row_start,
                                     hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                     double* values) {
  const hsize_t start[2] = {row_start, col_start};
  const hsize_t count[2] = {row_count, col_count};
  const PortionRead r = krpReadPortionSteps(loc, name, 2, H5T_FLOAT, H5T_NATIVE_DOUBLE, start,
                                            count, false, nullptr, values);
  // Each failed step prints its own line, headed by this function's name.
  constexpr const char* head = "ERROR in krpReadDset2DDoublePortion:";
  switch (r.step) {
    case PortionStep::open:
      krpReportFailure(fmt::format("{} {} {} {}\n", head, r.result, static_cast<long long>(loc),
                                   name ? name : ""));
      break;
    case PortionStep::type_class:
      krpReportFailure(fmt::format("{} Classtype {} != H5T_FLOAT\n", head, r.result));
      break;
    case PortionStep::simple:
      krpReportFailure(fmt::format("{} NOT H5Sis_simple!\n", head));
      break;
    case PortionStep::extent:
    case PortionStep::memory:
      krpReportFailure(fmt::format("{} {} {}\n", head, r.result, r.extra));
      break;
    case PortionStep::valid:
      break;
    case PortionStep::type:
    case PortionStep::space:
    case PortionStep::select:
    case PortionStep::read:
      // The later steps print only when the overall status is negative.
      if (r.status < 0) krpReportFailure(fmt::format("{} {}\n", head, r.result));
      break;
  }
  return r.status;
}

namespace {

// One box of a 1-D or 2-D dataset of the class, read as mem_type.
kr_status read_portion(hid_t loc, const char* name, int rank, H5T_class_t cls, hid_t mem_type,
                       const hsize_t* start, const hsize_t* count, void* values) {
  // Keeps only the status; the step and its results are dropped.
  return krpReadPortionSteps(loc, name, rank, cls, mem_type, start, count, false, nullptr, values)
      .status;
}

kr_status read_2d_portion(hid_t loc, const char* name, H5T_class_t cls, hid_t mem_type,
                          hsize_t row_start, hsize_t row_count, hsize_t col_start,
                          hsize_t col_count, void* values) {
  const hsize_t start[2] = {row_start, col_start};
  const hsize_t count[2] = {row_count, col_count};
  return read_portion(loc, name, 2, cls, mem_type, start, count, values);
}

// The union of boxes of a 3-D dataset of floating class, read as mem_type.
kr_status read_3d_boxes(hid_t loc, const char* name, const std::vector<Box3>& boxes, hid_t mem_type,
                        std::size_t capacity, void* values) {
  // Order: open and check the dataset, refuse an empty box list, select the union of the boxes,
  // then read through krpAccessSelection with the buffer's capacity.
  DatasetHandle d;
  SpaceHandle sp;
  const kr_status st = open_3d_float(loc, name, d, sp);
  if (st < 0) return st;
  if (boxes.empty()) return kr_bad_selection;
  // HDF5 keeps a hyperslab's start and count unchecked until the selection is tested, so a box
  // outside the extent is caught by the validity test.
  if (krpSelectBoxes(sp.get(), boxes) < 0) return kr_bad_selection;
  return krpAccessSelection(d.get(), sp.get(), false, mem_type, capacity, values);
}

}  // namespace

kr_status krpReadDset1DIntPortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                  int* values) {
  return read_portion(loc, name, 1, H5T_INTEGER, H5T_NATIVE_INT, &start, &count, values);
}

kr_status krpReadDset2DFloatPortion(hid_t loc, const char* name, hsize_t row_start,
                                    hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                    float* values) {
  return read_2d_portion(loc, name, H5T_FLOAT, H5T_NATIVE_FLOAT, row_start, row_count, col_start,
                         col_count, values);
}

kr_status krpReadDset2DIntPortion(hid_t loc, const char* name, hsize_t row_start, hsize_t row_count,
                                  hsize_t col_start, hsize_t col_count, int* values) {
  return read_2d_portion(loc, name, H5T_INTEGER, H5T_NATIVE_INT, row_start, row_count, col_start,
                         col_count, values);
}

kr_status krpReadDset2DUCharPortion(hid_t loc, const char* name, hsize_t row_start,
                                    hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                    unsigned char* values) {
  return read_2d_portion(loc, name, H5T_INTEGER, H5T_NATIVE_UCHAR, row_start, row_count, col_start,
                         col_count, values);
}

kr_status krpReadDset3DDoublePortion(hid_t loc, const char* name, const Box3& box,
                                     std::size_t capacity, double* values) {
  // The single box is wrapped into a list of one and read like the many-box form.
  return read_3d_boxes(loc, name, {box}, H5T_NATIVE_DOUBLE, capacity, values);
}

kr_status krpReadDset3DFloatPortion(hid_t loc, const char* name, const Box3& box,
                                    std::size_t capacity, float* values) {
  return read_3d_boxes(loc, name, {box}, H5T_NATIVE_FLOAT, capacity, values);
}

kr_status krpReadDset3DDoublePortions(hid_t loc, const char* name, const std::vector<Box3>& boxes,
                                      std::size_t capacity, double* values) {
  return read_3d_boxes(loc, name, boxes, H5T_NATIVE_DOUBLE, capacity, values);
}

// ---- Strided copies ----

namespace {

// Whether n blocks of `len` units, `gap` units apart, starting `first` units in, end within
// `size` units; sums and products that would overflow do not.
bool strided_fits(std::size_t size, std::size_t first, std::size_t n, std::size_t len,
                  std::size_t gap) {
  // No blocks always fit, since nothing is touched.
  if (n == 0) return true;
  std::size_t blocks = 0;
  std::size_t gaps = 0;
  std::size_t end = 0;
  // The end is n*len + (n-1)*gap + first: e.g. n 3, len 16, gap 8, first 4 gives 48 + 16 + 4 = 68,
  // which must not exceed size.
  if (__builtin_mul_overflow(n, len, &blocks) || __builtin_mul_overflow(n - 1, gap, &gaps) ||
      __builtin_add_overflow(blocks, gaps, &end) || __builtin_add_overflow(end, first, &end))
    return false;
  return end <= size;
}

template <class T>
std::vector<T> gather_strided(std::span<const T> source, int n, std::size_t gap, int block,
                              std::size_t first) {
  // Negative counts give an empty result, the same as a failed bounds check.
  if (n < 0 || block < 0) return {};
  const auto nb = static_cast<std::size_t>(n);
  // block counts values but len counts bytes, while first counts values and is turned into a byte
  // offset below.
  const auto len = static_cast<std::size_t>(block) * sizeof(T);
  // The gap counts bytes, so a block may start between two values: copied byte by byte.
  const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
  const std::size_t offset = first * sizeof(T);
  // E.g. doubles with n 2, block 2, gap 8, first 1: blocks start at bytes 8 and 32 and end at 48,
  // so the source needs 6 values.
  if (first > source.size() || !strided_fits(source.size_bytes(), offset, nb, len, gap)) return {};
  std::vector<T> out(nb * static_cast<std::size_t>(block));
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  for (std::size_t i = 0; i < nb; ++i)
    std::memcpy(dst + i * len, bytes + offset + i * (len + gap), len);
  return out;
}

// Unlike the gather, here gap and first count values, not bytes; the source must hold n*block
// values and the target first + n*block + (n-1)*gap.
template <class T>
kr_status scatter_strided(std::span<const T> source, std::span<T> target, int n, std::size_t gap,
                          int block, std::size_t first) {
  if (n < 0 || block < 0) return kr_bad_selection;
  const auto nb = static_cast<std::size_t>(n);
  const auto b = static_cast<std::size_t>(block);
  if (!strided_fits(source.size(), 0, nb, b, 0) || !strided_fits(target.size(), first, nb, b, gap))
    return kr_bad_selection;
  // E.g. n 2, block 3, gap 1, first 2: the target receives positions 2 to 4 and 6 to 8, so it
  // needs 9 values.
  for (std::size_t i = 0; i < nb; ++i)
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(i * b), b,
                target.begin() + static_cast<std::ptrdiff_t>(first + i * (b + gap)));
  return 0;
}

}  // namespace

std::vector<double> krpGatherStridedDoubles(std::span<const double> source, int n, std::size_t gap,
                                            int block, std::size_t first) {
  return gather_strided(source, n, gap, block, first);
}

std::vector<float> krpGatherStridedFloats(std::span<const float> source, int n, std::size_t gap,
                                          int block, std::size_t first) {
  return gather_strided(source, n, gap, block, first);
}

kr_status krpScatterStridedDoubles(std::span<const double> source, std::span<double> target, int n,
                                   std::size_t gap, int block, std::size_t first) {
  return scatter_strided(source, target, n, gap, block, first);
}

kr_status krpScatterStridedFloats(std::span<const float> source, std::span<float> target, int n,
                                  std::size_t gap, int block, std::size_t first) {
  return scatter_strided(source, target, n, gap, block, first);
}

// ---- Strings ----

kr_status krpWriteDsetString(hid_t loc, const char* name, std::string_view text) {
  // The type is one byte longer than the text, for the terminator: "abc" gives a type of size 4.
  TypeHandle t(make_string_type(text.size() + 1));
  if (!t.ok()) return t.status();
  const hsize_t dims[1] = {1};
  SpaceHandle sp(H5Screate_simple(1, dims, dims));
  if (!sp.ok()) return sp.status();
  DatasetHandle d(H5Dcreate2(loc, name, t.get(), sp.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  // The view may lack a terminator, so a std::string copy supplies the one the type's size counts
  // on.
  const std::string copy(text);
  return H5Dwrite(d.get(), t.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, copy.c_str());
}

// texts must be n slots of length + 1 bytes, each holding a terminated text, e.g. n 2 and length 5
// gives 12 bytes; texts_of reads the same slot size back. Stored chunked as one chunk of n,
// deflated at level 9.
kr_status krpWriteDsetStrings(hid_t loc, const char* name, int n, int length, const char* texts) {
  if (n < 1 || length < 0) return kr_bad_selection;
  TypeHandle t(make_string_type(static_cast<std::size_t>(length) + 1));
  if (!t.ok()) return t.status();
  krpDsetCreateSettings s;
  krpInitCreateSettings(s, 1, true, 9);
  const auto size = static_cast<hsize_t>(n);
  krpSetCreateDim(s, 0, size, size, size);
  // The memory class is string, so the skip-data-writes setting never drops these.
  return krpCreateAndWriteDset(loc, name, s, t.get(), t.get(), texts);
}

// The dataset must be 1-D with exactly one element of string class; a wrong rank is
// kr_bad_dataspace but a wrong count is kr_bad_selection.
kr_status krpReadDsetString(hid_t loc, const char* name, std::string& text) {
  DatasetHandle d(H5Dopen2(loc, name, H5P_DEFAULT));
  if (!d.ok()) return d.status();
  SpaceHandle sp(H5Dget_space(d.get()));
  if (!sp.ok() || H5Sis_simple(sp.get()) <= 0) return kr_bad_dataspace;
  Extent e;
  if (krpGetSpaceExtent(sp.get(), e) != 1) return kr_bad_dataspace;
  if (e.dims[0] != 1) return kr_bad_selection;
  TypeHandle t(H5Dget_type(d.get()));
  if (!t.ok()) return t.status();
  if (H5Tget_class(t.get()) != H5T_STRING) return kr_bad_class;
  return read_one_string(
      t.get(),
      [&](hid_t mem, void* buf) {
        return H5Dread(d.get(), mem, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf);
      },
      text);
}

// ---- Attributes ----

kr_status krpDoesAttributeExist(hid_t loc, const char* name, bool& exists) {
  // Always returns 1; an HDF5 failure in the test, silenced here, reads as absent.
  QuietErrors quiet;
  exists = H5Aexists(loc, name) > 0;
  return 1;
}

kr_status krpReadAttString(hid_t loc, const char* name, std::string& text) {
  // The open is silenced so that a missing attribute adds no error lines; its status is still
  // returned.
  AttrHandle a;
  {
    QuietErrors quiet;
    a.reset(H5Aopen(loc, name, H5P_DEFAULT));
  }
  if (!a.ok()) return a.status();
  TypeHandle t(H5Aget_type(a.get()));
  if (!t.ok()) return t.status();
  if (H5Tget_class(t.get()) != H5T_STRING) return kr_bad_class;
  const kr_status shape = check_attribute_shape(a.get(), 1);
  if (shape < 0) return shape;
  return read_one_string(
      t.get(), [&](hid_t mem, void* buf) { return H5Aread(a.get(), mem, buf); }, text);
}

kr_status krpReadAttInt(hid_t loc, const char* name, int n, int* values) {
  return read_attribute(loc, name, n, H5T_INTEGER, H5T_NATIVE_INT, values);
}

// Only the float reader tests existence first and gives kr_failed for a missing name; the int and
// double readers go straight to the open, whose failure passes through HDF5's error reporting.
kr_status krpReadAttFloat(hid_t loc, const char* name, int n, float* values) {
  bool exists = false;
  krpDoesAttributeExist(loc, name, exists);
  if (!exists) return kr_failed;
  return read_attribute(loc, name, n, H5T_FLOAT, H5T_NATIVE_FLOAT, values);
}

kr_status krpReadAttDouble(hid_t loc, const char* name, int n, double* values) {
  return read_attribute(loc, name, n, H5T_FLOAT, H5T_NATIVE_DOUBLE, values);
}

kr_status krpWriteAttString(hid_t loc, const char* name, std::string_view text) {
  // Stored as a one-value attribute whose fixed size is the text length plus a terminator.
  TypeHandle t(make_string_type(text.size() + 1));
  if (!t.ok()) return t.status();
  const std::string copy(text);
  return create_attribute(loc, name, t.get(), 1, t.get(), copy.c_str());
}

// An existing integer attribute of exactly n values is written in place; any other existing one is
// deleted and made again as n native ints.
kr_status krpWriteAttInt(hid_t loc, const char* name, int n, const int* values) {
  bool exists = false;
  krpDoesAttributeExist(loc, name, exists);
  if (exists) {
    AttrHandle a(H5Aopen(loc, name, H5P_DEFAULT));
    if (!a.ok()) return a.status();
    TypeHandle t(H5Aget_type(a.get()));
    // An attribute of another class or length is replaced, never written past its end.
    if (t.ok() && H5Tget_class(t.get()) == H5T_INTEGER && check_attribute_shape(a.get(), n) >= 0)
      return H5Awrite(a.get(), H5T_NATIVE_INT, values);
    // The attribute is closed before it is deleted, so no handle to it stays open.
    a.reset();
    const herr_t st = H5Adelete(loc, name);
    if (st < 0) return st;
  }
  return create_attribute(loc, name, H5T_NATIVE_INT, n, H5T_NATIVE_INT, values);
}

kr_status krpWriteAttFloat(hid_t loc, const char* name, int n, const float* values) {
  // Goes straight to creation, so an attribute already using the name makes this fail rather than
  // be replaced.
  return create_attribute(loc, name, krpGetFileFloatType(), n, H5T_NATIVE_FLOAT, values);
}

kr_status krpWriteAttDouble(hid_t loc, const char* name, int n, const double* values) {
  return create_attribute(loc, name, krpGetFileDoubleType(), n, H5T_NATIVE_DOUBLE, values);
}

kr_status krpCloseAllObjects(hid_t file) {
  // Counts every object open in the file, files included; a failed count gives -2.
  const ssize_t n = H5Fget_obj_count(file, H5F_OBJ_ALL);
  if (n < 0) return -2;
  std::vector<kr_open_object_record> open(static_cast<std::size_t>(n));
  // Fills one record of id and type per open object.
  const kr_status st = kr_get_open_objects(file, static_cast<int>(n), open.data());
  if (st < 0) return st;
  {
    // Files last: closing one first would leave the others' identifiers dangling.
    QuietErrors quiet;
    for (const kr_open_object_record& r : open) {
      switch (r.type) {
        case H5I_GROUP:
          H5Gclose(r.id);
          break;
        case H5I_DATATYPE:
          H5Tclose(r.id);
          break;
        case H5I_DATASPACE:
          H5Sclose(r.id);
          break;
        case H5I_DATASET:
          H5Dclose(r.id);
          break;
        case H5I_ATTR:
          H5Aclose(r.id);
          break;
        // Files and any other types are left for the second pass.
        default:
          break;
      }
    }
    for (const kr_open_object_record& r : open)
      if (r.type == H5I_FILE) H5Fclose(r.id);
  }
  // The error list is emptied once the closes are done.
  krpClearErrorList();
  // Returns 1 even if some closes failed, since their results are not checked.
  return 1;
}

}  // namespace kav
