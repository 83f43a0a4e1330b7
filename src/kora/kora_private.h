#pragma once
// The library's HDF5 access layer: the process-wide state (error-message list, byte order of
// stored reals, read block size), handles that close what they hold, typed reads and writes
// with their checks, dataset creation from a settings record, string datasets, attributes,
// typed groups and the search for groups of a kind.
//
// Only the model data file library includes this header (and with it hdf5.h).
#include <hdf5.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kora/kora.h"

namespace kav {

static_assert(std::is_same_v<hid_t, kora_id>, "kora_id must be HDF5's identifier type");

// ---- Handles ----
// Holds one HDF5 identifier and closes it when it goes; a negative identifier is nothing.
template <herr_t (*Close)(hid_t)>
class H5Handle {
 public:
  H5Handle() = default;
  explicit H5Handle(hid_t id) : id_(id) {}
  H5Handle(const H5Handle&) = delete;
  H5Handle& operator=(const H5Handle&) = delete;
  H5Handle(H5Handle&& o) noexcept : id_(std::exchange(o.id_, H5I_INVALID_HID)) {}
  H5Handle& operator=(H5Handle&& o) noexcept {
    if (this != &o) {
      reset();
      id_ = std::exchange(o.id_, H5I_INVALID_HID);
    }
    return *this;
  }
  ~H5Handle() { reset(); }

  void reset(hid_t id = H5I_INVALID_HID) {
    if (id_ >= 0) Close(id_);
    id_ = id;
  }
  hid_t release() { return std::exchange(id_, H5I_INVALID_HID); }
  hid_t get() const { return id_; }
  bool ok() const { return id_ >= 0; }
  // The failure status of the call that should have given the identifier.
  kr_status status() const { return id_ < 0 ? static_cast<kr_status>(id_) : 0; }

 private:
  hid_t id_ = H5I_INVALID_HID;
};

using FileHandle = H5Handle<H5Fclose>;
using GroupHandle = H5Handle<H5Gclose>;
using DatasetHandle = H5Handle<H5Dclose>;
using SpaceHandle = H5Handle<H5Sclose>;
using TypeHandle = H5Handle<H5Tclose>;
using AttrHandle = H5Handle<H5Aclose>;
using PlistHandle = H5Handle<H5Pclose>;

// Switches HDF5's automatic error report off for a probe whose failure is expected, and
// restores the report that was installed.
class QuietErrors {
 public:
  QuietErrors();
  ~QuietErrors();
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  H5E_auto2_t func_ = nullptr;
  void* data_ = nullptr;
};

// ---- Process-wide state ----
// The error-message list holds at most 256 messages of at most 255 characters. It is made
// empty, with its slots, by the first message after a clear.
void krpInitErrorList();
void krpAppendErrorMessage(std::string_view text);
int krpGetNumErrorMessages();
const std::vector<std::string>& krpErrorMessages();
// Copies the messages held: -1 while none is held or when count is not their number; else 1.
kr_status krpGetErrorMessages(int count, std::vector<std::string>& messages);
void krpClearErrorList();
// HDF5's automatic report while a file is open: walks the failed call's stack from the innermost
// entry out, and the walk appends three messages per entry (where, major, minor). Both give 0.
herr_t krpErrorHandler(hid_t estack, void* client_data);
herr_t krpErrorWalkCallback(unsigned n, const H5E_error2_t* err, void* client_data);
// Clears the list and makes HDF5's failures fill it (in place of HDF5's printing).
void krpInstallErrorHandler();

void krpInitialize();
void krpInitializeByteOrder(bool big_endian);
bool krpIsInitialized();
void krpMarkClosed();
hid_t krpGetFileFloatType();
hid_t krpGetFileDoubleType();
std::int64_t krpGetReadBlockSize();
void krpSetReadBlockSize(std::int64_t size);

// The switch that makes the writers of floating-point data (the whole-dataset writers and the
// appends of times and extremes) leave their values out: the datasets are still made and grown.
// Setting it returns the value; a set switch with the value 0 skips nothing.
int krpSetSkipDataWrites(int value);
bool krpIsSkipDataWritesSet();
int krpGetSkipDataWrites();
// Whether the writers that may skip their data skip it now.
bool krpSkipsDataWrites();

// Prints one failure line on standard output, headed by the reporting source file's name and
// line ("kora_private.cpp:123: "; the defaults are the caller's); `text` ends with its own line
// end.
void krpReportFailure(std::string_view text, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE());
// Whether this HDF5 can write szip-compressed data.
bool krpSzipEncoderAvailable();

// ---- Extents ----
struct Extent {
  int rank = 0;
  std::vector<hsize_t> dims;
  std::vector<hsize_t> maxdims;
};
// The rank (0 for a scalar dataspace), or a negative status.
int krpGetSpaceExtent(hid_t space, Extent& e);
// The extent of the named dataset: its rank (0 for a scalar), or -1 when the dataset or its
// dataspace cannot be opened, or the failure of reading the extent.
int krpGetDsetExtent(hid_t loc, const char* name, Extent& e);
// Releases the sizes and maxima: the extent is empty (rank 0) afterwards.
void krpFreeExtent(Extent& e);
// Opens the dataset; the type class of an open dataset; H5T_NO_CLASS when it cannot be had.
H5T_class_t krpGetDsetClass(hid_t dset);
// Whether a dataset of the name opens (probed quietly).
bool krpDsetExists(hid_t loc, const char* name);

// ---- Dataset creation settings ----
struct krpDsetCreateSettings {
  int rank = 0;
  std::vector<hsize_t> dims;
  std::vector<hsize_t> maxdims;  // H5S_UNLIMITED for unlimited
  bool chunked = false;
  std::vector<hsize_t> chunk_dims;
  int deflate_level = -1;  // -1 no deflate filter
  unsigned filter_flags = 0;
  bool has_fill = false;
  hid_t fill_type = H5I_INVALID_HID;
  const void* fill_value = nullptr;  // the caller's, alive until the dataset is made
};
inline constexpr unsigned krp_filter_szip = 1U;
inline constexpr unsigned krp_filter_shuffle = 2U;

void krpInitCreateSettings(krpDsetCreateSettings& s, int rank, bool chunked, int deflate_level);
// Prepares a record for the next dataset: a new rank or chunking gives dims, maxdims and chunk
// dims of every entry -1 (H5S_UNLIMITED), kept entries stay; no fill value and the given level.
// The filter flags stay as they were.
void krpResetCreateSettings(krpDsetCreateSettings& s, int rank, bool chunked, int deflate_level);
kr_status krpSetCreateDim(krpDsetCreateSettings& s, int index, hsize_t size, hsize_t maxsize,
                          hsize_t chunk);
void krpSetCreateFillValue(krpDsetCreateSettings& s, hid_t type, const void* value);
void krpSetCreateSzip(krpDsetCreateSettings& s, bool on);
void krpSetCreateShuffle(krpDsetCreateSettings& s, bool on);
// Releases the record's arrays: it is empty (rank 0) afterwards and must be initialised again.
void krpFreeCreateSettings(krpDsetCreateSettings& s);
// The dataspace of the record's sizes and maxima (the caller closes it), or a negative status.
hid_t krpCreateSpaceFromSettings(const krpDsetCreateSettings& s);
hid_t krpCreatePlistFromSettings(const krpDsetCreateSettings& s);
// Creates the dataset (the caller closes it); its identifier or a negative status.
hid_t krpCreateDset(hid_t loc, const char* name, const krpDsetCreateSettings& s, hid_t file_type);
// Creates the dataset and writes it whole from memory of mem_type. With the skip-data-writes
// switch on, floating-point data are left out (the dataset is made; result 0).
kr_status krpCreateAndWriteDset(hid_t loc, const char* name, const krpDsetCreateSettings& s,
                                hid_t file_type, hid_t mem_type, const void* values);

// ---- Whole and partial reads and writes ----
// A whole one-dimensional dataset of n values of the required class (H5T_NO_CLASS: any).
kr_status krpReadDset1D(hid_t loc, const char* name, int n, H5T_class_t required, hid_t mem_type,
                        void* values);
// Writes the box start/count of a dataset of the given rank, first growing the dimensions
// below `growable` (the first one, or the first two) to hold it within their maxima. With
// check_class the memory type's class must be the dataset's. Every failure is kr_bad_dataset.
kr_status krpWriteDsetPortion(hid_t loc, const char* name, int rank, int growable, bool check_class,
                              hid_t mem_type, const hsize_t* start, const hsize_t* count,
                              const void* values);

// Creates the dataset from the settings and writes it whole: floats as native floats, doubles
// into the file double type, ints, unsigned ints and unsigned bytes into the given file type.
// The float and double forms leave their values out while the skip-data-writes switch is on.
kr_status krpWriteDsetFloat(hid_t loc, const char* name, const krpDsetCreateSettings& s,
                            const float* values);
kr_status krpWriteDsetDouble(hid_t loc, const char* name, const krpDsetCreateSettings& s,
                             const double* values);
kr_status krpWriteDsetInt(hid_t loc, const char* name, hid_t file_type,
                          const krpDsetCreateSettings& s, const int* values);
kr_status krpWriteDsetUInt(hid_t loc, const char* name, hid_t file_type,
                           const krpDsetCreateSettings& s, const unsigned* values);
kr_status krpWriteDsetUChar(hid_t loc, const char* name, hid_t file_type,
                            const krpDsetCreateSettings& s, const unsigned char* values);
// The portion writers: a block of a 1-D dataset (growing it, no class check) or a 2-D one
// (growing rows and columns; the memory type's class must be the dataset's).
kr_status krpWriteDset1DPortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                hid_t mem_type, const void* values);
kr_status krpWriteDset1DDoublePortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                      const double* values);
kr_status krpWriteDset1DFloatPortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                     const float* values);
kr_status krpWriteDset2DPortion(hid_t loc, const char* name, hid_t mem_type, hsize_t row_start,
                                hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                const void* values);
kr_status krpWriteDset2DFloatPortion(hid_t loc, const char* name, hsize_t row_start,
                                     hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                     const float* values);
// A whole one-dimensional dataset of exactly n values read as doubles or floats, whatever its
// class (kr_bad_dataset when it is missing or of another shape).
kr_status krpReadDset1DDouble(hid_t loc, const char* name, int n, double* values);
kr_status krpReadDset1DFloat(hid_t loc, const char* name, int n, float* values);

// Appends along the first dimension of an extendible dataset (the columns form: along the
// second): n values (1-D), n rows of `width` values (2-D), n columns of `height` values, or n
// planes of size2 x size3 values (3-D); the dataset's other sizes must be those, its class the
// one of the values (floating, or integer for int and unsigned bytes). Every check is made
// before the dataset grows; a refused append is kr_bad_dataset. The 1-D appends of reals leave
// their values out when the skip-data-writes switch is on (the dataset still grows; result 0).
kr_status krpAppendDset1DDouble(hid_t loc, const char* name, int n, const double* values);
kr_status krpAppendDset1DFloat(hid_t loc, const char* name, int n, const float* values);
kr_status krpAppendDset1DInt(hid_t loc, const char* name, int n, const int* values);
kr_status krpAppendDset2DFloat(hid_t loc, const char* name, int n, int width, const float* values);
kr_status krpAppendDset2DDouble(hid_t loc, const char* name, int n, int width,
                                const double* values);
kr_status krpAppendDset2DUChar(hid_t loc, const char* name, int n, int width,
                               const unsigned char* values);
kr_status krpAppendDset2DDoubleColumns(hid_t loc, const char* name, int n, int height,
                                       const double* values);
kr_status krpAppendDset3DDouble(hid_t loc, const char* name, int n, int size2, int size3,
                                const double* values);
kr_status krpAppendDset3DFloat(hid_t loc, const char* name, int n, int size2, int size3,
                               const float* values);

// Copies sizes given as ints; false when one is negative.
bool krpSizesOf(std::initializer_list<int> given, hsize_t* sizes);

// A whole dataset of the given rank and sizes (else kr_bad_dataset), of integer class, as ints.
kr_status krpReadDsetInt(hid_t loc, const char* name, int rank, const hsize_t* dims, int* values);
// A whole dataset of the given rank and sizes, of floating class, as doubles. When "Indices"
// stands beside it (one index per value), value i goes to position Indices[i] (0-based, -1:
// nowhere) of the caller's array of `capacity` doubles; an index outside it refuses the read
// with kr_bad_selection before anything is placed. Positions no index names keep their values.
kr_status krpReadDsetDoubleIndexed(hid_t loc, const char* name, int rank, const hsize_t* dims,
                                   std::size_t capacity, double* values);

// The steps of a checked portion read, so that a reader can report where one stopped.
enum class PortionStep {
  open,
  type,
  type_class,
  space,
  simple,
  extent,
  select,
  valid,
  memory,
  read
};
struct PortionRead {
  kr_status status = 0;
  PortionStep step = PortionStep::read;
  long long result = 0;  // the failing call's result, or the class found
  long long extra = 0;   // the rank found, or the number of values selected
};
// Gives the rank that a portion read checks (and the status of finding it).
using PortionRank = kr_status (*)(hid_t loc, const char* name, hid_t space, int& rank);
// Reads one box start/count of a dataset of `rank` and class `required` as mem_type. The
// memory space is 1-D of the selected count, or shaped as the box when `box_memory`. Codes:
// kr_bad_dataset (missing, not simple, another class or rank), kr_bad_selection (a box
// outside the dataset), else the failing call's result. `rank_of` null: the stored rank.
PortionRead krpReadPortionSteps(hid_t loc, const char* name, int rank, H5T_class_t required,
                                hid_t mem_type, const hsize_t* start, const hsize_t* count,
                                bool box_memory, PortionRank rank_of, void* values);
// One block of a 1-D or 2-D dataset: of integer class as ints or unsigned bytes, of floating
// class as floats (kr_bad_dataset for another class, rank or a missing dataset;
// kr_bad_selection for a block outside it).
kr_status krpReadDset1DIntPortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                  int* values);
kr_status krpReadDset2DFloatPortion(hid_t loc, const char* name, hsize_t row_start,
                                    hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                    float* values);
kr_status krpReadDset2DIntPortion(hid_t loc, const char* name, hsize_t row_start, hsize_t row_count,
                                  hsize_t col_start, hsize_t col_count, int* values);
kr_status krpReadDset2DUCharPortion(hid_t loc, const char* name, hsize_t row_start,
                                    hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                    unsigned char* values);
// One block of a 1-D or 2-D dataset of floating class, as doubles. They report a failure on
// standard output as well.
kr_status krpReadDset1DDoublePortion(hid_t loc, const char* name, hsize_t start, hsize_t count,
                                     double* values);
kr_status krpReadDset2DDoublePortion(hid_t loc, const char* name, hsize_t row_start,
                                     hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                     double* values);

// A block of a two-dimensional dataset, 0-based.
struct Box2 {
  hsize_t start[2] = {0, 0};
  hsize_t count[2] = {0, 0};
};
// Makes the space's selection the union of the boxes (no boxes: nothing selected). 0, or the
// failure of adding a box.
template <class Box>
kr_status krpSelectBoxes(hid_t space, const std::vector<Box>& boxes) {
  herr_t st = H5Sselect_none(space);
  for (std::size_t i = 0; st >= 0 && i < boxes.size(); ++i)
    st =
        H5Sselect_hyperslab(space, H5S_SELECT_OR, boxes[i].start, nullptr, boxes[i].count, nullptr);
  return st < 0 ? static_cast<kr_status>(st) : 0;
}
// Reads or writes the selection made in `space` (kr_bad_selection when HDF5 finds it outside
// the dataset or it holds more than `capacity` values), through a 1-D memory space, in the
// file's row-major order. An empty selection moves nothing and gives 0.
kr_status krpAccessSelection(hid_t dset, hid_t space, bool write, hid_t mem_type,
                             std::size_t capacity, void* values);
// The union of blocks of a two-dimensional dataset of floating class, as floats, each point
// once; capacity as above.
kr_status krpReadDset2DFloatPortions(hid_t loc, const char* name, const std::vector<Box2>& blocks,
                                     std::size_t capacity, float* values);

// A box of a three-dimensional dataset of floating class, 0-based.
struct Box3 {
  hsize_t start[3] = {0, 0, 0};
  hsize_t count[3] = {0, 0, 0};
};
// Reads one box, or the union of several (each point once, in the file's row-major order),
// as doubles. kr_bad_dataset for a missing dataset or another class or rank; kr_bad_selection
// for a box outside the dataset. `capacity` is the number of doubles `values` holds.
kr_status krpReadDset3DDoublePortion(hid_t loc, const char* name, const Box3& box,
                                     std::size_t capacity, double* values);
kr_status krpReadDset3DDoublePortions(hid_t loc, const char* name, const std::vector<Box3>& boxes,
                                      std::size_t capacity, double* values);
kr_status krpReadDset3DFloatPortion(hid_t loc, const char* name, const Box3& box,
                                    std::size_t capacity, float* values);
// Writes one box of a 3-D dataset, growing its first two dimensions (never the third) to hold
// it; the memory type's class must be the dataset's. Every failure is kr_bad_dataset.
kr_status krpWriteDset3DPortion(hid_t loc, const char* name, hid_t mem_type, const Box3& box,
                                const void* values);

// ---- Strided copies ----
// n blocks of `block` values from the source, the first at value `first`, with `gap` bytes
// skipped after each block. Empty when a block would reach past the source.
std::vector<double> krpGatherStridedDoubles(std::span<const double> source, int n, std::size_t gap,
                                            int block, std::size_t first);
std::vector<float> krpGatherStridedFloats(std::span<const float> source, int n, std::size_t gap,
                                          int block, std::size_t first);
// The reverse: n consecutive blocks of the source into the target from value `first`, `gap`
// values skipped after each block. 0; kr_bad_selection, copying nothing, when a block would
// reach past the source or the target.
kr_status krpScatterStridedDoubles(std::span<const double> source, std::span<double> target, int n,
                                   std::size_t gap, int block, std::size_t first);
kr_status krpScatterStridedFloats(std::span<const float> source, std::span<float> target, int n,
                                  std::size_t gap, int block, std::size_t first);

// ---- Strings ----
kr_status krpWriteDsetString(hid_t loc, const char* name, std::string_view text);
kr_status krpReadDsetString(hid_t loc, const char* name, std::string& text);
// n fixed-length NUL-terminated strings of length + 1 bytes (texts: n fields of length + 1
// bytes), stored as one deflated chunk of n. kr_bad_selection for n < 1 or length < 0.
kr_status krpWriteDsetStrings(hid_t loc, const char* name, int n, int length, const char* texts);

// ---- Attributes (one-dimensional of n values) ----
kr_status krpDoesAttributeExist(hid_t loc, const char* name, bool& exists);
kr_status krpReadAttString(hid_t loc, const char* name, std::string& text);
kr_status krpReadAttInt(hid_t loc, const char* name, int n, int* values);
// -1, with nothing in the error list, when the attribute is absent.
kr_status krpReadAttFloat(hid_t loc, const char* name, int n, float* values);
kr_status krpReadAttDouble(hid_t loc, const char* name, int n, double* values);
// The string, float and double writers create the attribute and fail when it exists; the int
// writer replaces an existing value.
kr_status krpWriteAttString(hid_t loc, const char* name, std::string_view text);
kr_status krpWriteAttInt(hid_t loc, const char* name, int n, const int* values);
kr_status krpWriteAttFloat(hid_t loc, const char* name, int n, const float* values);
kr_status krpWriteAttDouble(hid_t loc, const char* name, int n, const double* values);

// ---- Typed groups and group search ----
// The group at the end of the path (created with the missing groups before it and then typed
// `kind`); an existing last group must be of that kind (else kr_bad_dataset). Empty path
// components are skipped, so a leading "/" still means "below loc".
hid_t krpCreateTypedGroup(hid_t loc, const char* path, const char* kind);
// A properties group at the path below loc: the existing group as it is, else a new one typed
// "PROPERTIES"; group_id and the return value are the identifier or a negative status.
hid_t krpOpenOrCreatePropertyGroup(hid_t loc, const char* path, hid_t& group_id);
kr_status krpReadGroupType(hid_t group, std::string& kind);
bool krpIsGroupOfType(hid_t group, const char* kind);
// The object's path without its leading "/"; -1 for the root or a nameless object.
kr_status krpGetObjectPath(hid_t obj, std::string& path);
// Counts the groups of the kind below start (not descending into other typed groups except
// "Generic", nor into matches unless `descend`): their number and the longest path + 1.
kr_status krpCountGroupsOfType(hid_t start, const char* kind, int& count, int& width, bool descend);
// Lists their paths, relative to start, into count slots of width bytes; kr_no_memory when a
// path does not fit its slot or there are more groups than slots.
kr_status krpGetGroupPathsOfType(hid_t start, const char* kind, int count, int width, char* buffer,
                                 bool descend);

// Unlinks every member of the group (its own attributes stay). 1, or HDF5's failure.
kr_status krpDeleteGroupMembers(hid_t group);

// Closes every object still open in the file (H5F_OBJ_ALL: in every file), the file included,
// and clears the error-message list. 1; -2 when they cannot be counted; the listing's failure.
kr_status krpCloseAllObjects(hid_t file);

// ---- Files ----
// Creates a KORA file ("File Type" and "File Version" written), on disk or, in_memory, held by
// HDF5's core driver without a backing store. The file's identifier, or a negative status.
kora_id krpCreateFile(const char* name, bool overwrite, bool in_memory, kora_id& file_id);
// Opens or creates a file to write datasets into a multi-dataset group and an inner group (mode
// 1 a new file, 2 the target group emptied, else kept); the new file may be held in memory.
kr_status krpSetupToWriteDatasets(const char* file, const char* mpath, const char* inner,
                                  const char* guid, int mode, bool in_memory, kora_id& file_id,
                                  kora_id& group_id);

// A path with its empty components dropped ("/a//b/" gives "a/b").
std::string krpCleanPath(std::string_view path);

}  // namespace kav
