#pragma once
// Time-step forms of the dataset reads, appends and extensions: the first dimension of the
// members of a dataset group counts time steps, cut to the group's "NumTimes" when it has one.
#include "kora/kora_private.h"

namespace kav {

// "NumTimes" of the group, or -1 when it has none (probed quietly). Returns 1.
kr_status krtGetNumTimes(hid_t group, int& n);
// Adds one to "NumTimes" when the group has it. 1, or the failure of writing it.
kr_status krtIncrementNumTimes(hid_t group);
// Cuts e.dims[0] to the counted time steps: "NumTimes" for reading, "NumTimes" - 1 for writing
// (the writers raise "NumTimes" before they write a step), when that lies within the extent.
// A "NumTimes" of 0 counts as an empty dataset.
void krtApplyCountedExtent(hid_t group, Extent& e, bool for_writing);
// The counted extent of the named member. 0 or the failure of opening it.
kr_status krtGetSimpleDataspaceInfoFromName(hid_t loc, const char* name, bool for_writing,
                                            Extent& e);

// Reads the first n counted values of a one-dimensional member (n must be its counted length).
kr_status krtReadDset1D(hid_t loc, const char* name, int n, hid_t mem_type, void* values);
kr_status krtReadDset1DDouble(hid_t loc, const char* name, int n, double* values);
kr_status krtReadDset1DFloat(hid_t loc, const char* name, int n, float* values);
// Reads the box start/count of a member of the given rank and class (H5T_NO_CLASS: any).
// kr_bad_dataset for a missing member or another rank or class, kr_bad_selection for a box
// outside the member.
kr_status krtReadDsetPortion(hid_t loc, const char* name, int rank, H5T_class_t required,
                             hid_t mem_type, const hsize_t* start, const hsize_t* count,
                             void* values);
// Reads a block of a two-dimensional member of floating class as doubles, into memory shaped
// as the block (row count by column count), reporting a failure on standard output as well.
kr_status krtReadDset2DDoublePortion(hid_t loc, const char* name, hsize_t row_start,
                                     hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                     double* values);
// The typed block readers: a 2-D member of floating class as floats, of integer class as ints or
// unsigned bytes; a box of a 3-D member of floating class as doubles or floats.
kr_status krtReadDset2DFloatPortion(hid_t loc, const char* name, hsize_t row_start,
                                    hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                    float* values);
kr_status krtReadDset2DIntPortion(hid_t loc, const char* name, hsize_t row_start, hsize_t row_count,
                                  hsize_t col_start, hsize_t col_count, int* values);
kr_status krtReadDset2DUCharPortion(hid_t loc, const char* name, hsize_t row_start,
                                    hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                    unsigned char* values);
kr_status krtReadDset3DDoublePortion(hid_t loc, const char* name, const Box3& box, double* values);
kr_status krtReadDset3DFloatPortion(hid_t loc, const char* name, const Box3& box, float* values);
// Selects the union of the blocks in the dataspace of a two-dimensional dataset (its whole
// extent, "NumTimes" aside). 1; kr_bad_dataset for another rank; kr_bad_selection for a block
// outside it; the failure of adding a block. On failure `space` holds nothing.
kr_status krtSelectHyperslabs2D(hid_t dset, const std::vector<Box2>& blocks, SpaceHandle& space);
// Reads or writes floats at the union of blocks of a two-dimensional member of floating class,
// each point once in row-major order; `capacity` is the number of floats `values` holds.
kr_status krtAccessDset2DFloatPortions(hid_t loc, bool write, const char* name,
                                       const std::vector<Box2>& blocks, std::size_t capacity,
                                       float* values);
// Selects a list of points (npoints tuples of rank 0-based coordinates; none: nothing selected)
// in the dataspace of a dataset of that rank. 1; kr_bad_dataset for another rank;
// kr_bad_selection for a point outside it; the failure of selecting. On failure `space` holds
// nothing.
kr_status krtSelectPoints(hid_t dset, int rank, std::size_t npoints, const hsize_t* coords,
                          SpaceHandle& space);
// Reads or writes floats at a list of points (npoints tuples of rank 0-based coordinates).
kr_status krtAccessDsetFloatPoints(hid_t loc, bool write, const char* name, std::size_t npoints,
                                   const hsize_t* coords, int rank, float* values);

// Adding rows after the counted ones: a dataset of `rank` whose other dimensions have `sizes`
// and whose class is `cls` gets `count` more rows. The check changes nothing and uses the
// counted extent as it stands before "NumTimes" is raised; the others run after it.
kr_status krtCheckAddRows(hid_t loc, const char* name, int rank, hsize_t count,
                          const hsize_t* sizes, H5T_class_t cls);
// Writes n values at the row after the counted ones, growing the dataset to hold them.
kr_status krtAppendDset1D(hid_t loc, const char* name, int n, hid_t mem_type, const void* values);
kr_status krtAppendDset1DDouble(hid_t loc, const char* name, int n, const double* values);
kr_status krtAppendDset1DFloat(hid_t loc, const char* name, int n, const float* values);
// Writes count rows (or planes) after the counted ones into a member of `rank` whose other
// sizes are `sizes` and whose class is `cls`, growing it to hold them; with `skippable` the
// skip-data-writes switch leaves the values out (the member still grows; result 0).
kr_status krtAppendRows(hid_t loc, const char* name, int rank, hsize_t count, const hsize_t* sizes,
                        H5T_class_t cls, hid_t mem_type, bool skippable, const void* values);
// The typed forms: rows of `width` values of a 2-D member, planes of size2 x size3 of a 3-D one.
kr_status krtExtendWriteDset2DFloat(hid_t loc, const char* name, int count, int width,
                                    const float* values);
kr_status krtAppendDset2DDouble(hid_t loc, const char* name, int count, int width,
                                const double* values);
kr_status krtAppendDset2DUChar(hid_t loc, const char* name, int count, int width,
                               const unsigned char* values);
kr_status krtAppendDset3DDouble(hid_t loc, const char* name, int count, int size2, int size3,
                                const double* values);
kr_status krtAppendDset3DFloat(hid_t loc, const char* name, int count, int size2, int size3,
                               const float* values);
// Writes a block of floats into a two-dimensional member of floating class, growing its rows
// and columns first to hold it (kr_bad_dataset for every failure).
kr_status krtWriteDset2DFloatPortion(hid_t loc, const char* name, hsize_t row_start,
                                     hsize_t row_count, hsize_t col_start, hsize_t col_count,
                                     const float* values);
// Grows the dataset to the counted rows + count, writing nothing.
kr_status krtExtendDset(hid_t loc, const char* name, int rank, hsize_t count, const hsize_t* sizes,
                        hid_t mem_type);
// The typed forms: rows of `width` values of a 2-D member, planes of size2 x size3 of a 3-D one,
// whose class must be that of `type`.
kr_status krtExtendDset2D(hid_t loc, const char* name, int count, int width, hid_t type);
kr_status krtExtendDset3D(hid_t loc, const char* name, int count, int size2, int size3, hid_t type);

}  // namespace kav
