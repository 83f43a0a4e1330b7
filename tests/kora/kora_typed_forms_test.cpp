// The typed forms of the access layer and the time-step helpers, one table per family: each
// form writes a small dataset and reads it back, or reads one of known contents, and refuses
// what its class, rank or extent does not allow.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kora/kora_private.h"
#include "kora/kora_rows_util.h"
#include "kora/kora_timestep.h"

namespace kav::test {
namespace {

// Adds nothing to KoraTest. The datasets it makes hold 1, 2, 3, ... in row-major order unless a
// form overwrites them.
class KoraTypedForms : public KoraTest {};

// A form's status and what it read, widened to doubles.
struct Outcome {
  kr_status status = 0;
  std::vector<double> values;
};

// Copies each element into a double, so one table can compare reads of floats, ints and unsigned
// bytes.
template <class T>
Outcome widened(kr_status st, const std::vector<T>& v) {
  return {st, std::vector<double>(v.begin(), v.end())};
}

// Shorthand for an unlimited maximum in the extents below.
const hsize_t inf = H5S_UNLIMITED;

// Each case reads through one typed form into a buffer of its own type and widens the result. A
// refused case passes an empty vector to widened, because its values are not compared.
TEST_F(KoraTypedForms, ReadFormsReadTheirBlockAsTheirType) {
  kora_id fid = new_file("read.h5");
  // Every dataset holds 1, 2, 3, ... in row-major order.
  make_dataset(fid, "f1", H5T_IEEE_F32LE, {5}, {5});
  make_dataset(fid, "i1", H5T_STD_I32LE, {5}, {5});
  make_dataset(fid, "f2", H5T_IEEE_F32LE, {3, 4}, {3, 4});
  make_dataset(fid, "i2", H5T_STD_I32LE, {3, 4}, {3, 4});
  make_dataset(fid, "u2", H5T_STD_U8LE, {3, 4}, {3, 4});
  make_dataset(fid, "d3", H5T_IEEE_F64LE, {2, 3, 4}, {2, 3, 4});
  // The box starts at plane 1, row 0, column 2 and covers 1x2x2. In the 2x3x4 dataset d3, element
  // (p, r, c) holds p*12 + r*4 + c + 1, so the box reads 15, 16, 19, 20.
  const Box3 box{{1, 0, 2}, {1, 2, 2}};
  struct Case {
    const char* what;
    std::function<Outcome()> read;
    kr_status status;
    std::vector<double> values;
  };
  // The whole-dataset 1D float reader converts an integer dataset, but the 1D int portion reader
  // refuses a float one. A length other than the stored 5 is refused. The 3D float form reads a
  // double dataset, converting its values.
  const std::vector<Case> cases = {
      {"1D float, whole",
       [&] {
         std::vector<float> v(5);
         return widened(krpReadDset1DFloat(fid, "f1", 5, v.data()), v);
       },
       0,
       {1, 2, 3, 4, 5}},
      {"1D float of an integer dataset (no class check)",
       [&] {
         std::vector<float> v(5);
         return widened(krpReadDset1DFloat(fid, "i1", 5, v.data()), v);
       },
       0,
       {1, 2, 3, 4, 5}},
      {"1D float, wrong length",
       [&] {
         std::vector<float> v(4);
         return widened(krpReadDset1DFloat(fid, "f1", 4, v.data()), std::vector<float>{});
       },
       kr_bad_dataset,
       {}},
      {"1D int portion",
       [&] {
         std::vector<int> v(3);
         return widened(krpReadDset1DIntPortion(fid, "i1", 1, 3, v.data()), v);
       },
       0,
       {2, 3, 4}},
      {"1D int portion of a float dataset",
       [&] {
         std::vector<int> v(3);
         return widened(krpReadDset1DIntPortion(fid, "f1", 1, 3, v.data()), std::vector<int>{});
       },
       kr_bad_dataset,
       {}},
      {"2D float portion",
       [&] {
         std::vector<float> v(6);
         // Rows 1-2 by columns 1-3 of the 3x4 dataset, read row by row: 6, 7, 8, then 10, 11, 12.
         return widened(krpReadDset2DFloatPortion(fid, "f2", 1, 2, 1, 3, v.data()), v);
       },
       0,
       {6, 7, 8, 10, 11, 12}},
      {"2D int portion, one column",
       [&] {
         std::vector<int> v(3);
         // Rows 0-2 of column 2, one value per row: 3, 7, 11.
         return widened(krpReadDset2DIntPortion(fid, "i2", 0, 3, 2, 1, v.data()), v);
       },
       0,
       {3, 7, 11}},
      {"2D unsigned byte portion",
       [&] {
         std::vector<unsigned char> v(4);
         return widened(krpReadDset2DUCharPortion(fid, "u2", 2, 1, 0, 4, v.data()), v);
       },
       0,
       {9, 10, 11, 12}},
      {"2D unsigned byte portion outside the dataset",
       [&] {
         std::vector<unsigned char> v(4);
         // Row 3 of a 3-row dataset lies outside, which is a selection failure, not a dataset one.
         return widened(krpReadDset2DUCharPortion(fid, "u2", 3, 1, 0, 4, v.data()),
                        std::vector<unsigned char>{});
       },
       kr_bad_selection,
       {}},
      {"3D float box",
       [&] {
         std::vector<float> v(4);
         return widened(krpReadDset3DFloatPortion(fid, "d3", box, v.size(), v.data()), v);
       },
       0,
       {15, 16, 19, 20}},
      {"3D float box equals the double form",
       [&] {
         std::vector<double> v(4);
         return widened(krpReadDset3DDoublePortion(fid, "d3", box, v.size(), v.data()), v);
       },
       0,
       {15, 16, 19, 20}},
      {"3D float box of a 2-D dataset",
       [&] {
         std::vector<float> v(4);
         return widened(krpReadDset3DFloatPortion(fid, "f2", box, v.size(), v.data()),
                        std::vector<float>{});
       },
       kr_bad_dataset,
       {}},
  };
  for (const Case& c : cases) {
    const Outcome got = c.read();
    EXPECT_EQ(got.status, c.status) << c.what;
    // Values are compared only for successful cases; a refusal's buffer is not checked.
    if (c.status >= 0) {
      EXPECT_EQ(got.values, c.values) << c.what;
    }
  }
  kr_close_file(fid);
}

// Each case makes its dataset unless the form makes it, writes, and then checks the exact status,
// the extent and the whole contents. Forms grow a dataset within its maxima to hold the block, and
// new cells outside the block read 0.
TEST_F(KoraTypedForms, WriteFormsRoundTripAndGrowWithinTheirMaxima) {
  kora_id fid = new_file("write.h5");
  const std::vector<float> f = {1.5F, 2.5F, 3.5F};
  // 4000000000 is beyond the int range, so only the unsigned form can hold it; the bytes cover
  // both ends of their range.
  const std::vector<unsigned> ui = {1, 2, 4000000000U};
  const std::vector<unsigned char> uc = {0, 7, 255};
  const std::vector<double> d = {5, 6, 7, 8};
  const std::vector<int> i = {5};
  const std::vector<float> f2 = {7, 8};
  const std::vector<unsigned char> u3 = {4, 5, 6};
  // The record of a whole three-value dataset.
  const auto three = [] {
    krpDsetCreateSettings s;
    krpInitCreateSettings(s, 1, false, -1);
    // After the dimension index, the arguments are the size and then the maximum, as the settings
    // test below shows.
    krpSetCreateDim(s, 0, 3, 3, 3);
    return s;
  };
  struct Case {
    const char* what;
    const char* name;
    hid_t made_type;  // -1: the form makes the dataset itself
    std::vector<hsize_t> dims, maxdims;
    std::function<kr_status(const char*)> write;
    kr_status status;
    std::vector<hsize_t> after;
    std::vector<double> values;
  };
  // The 1D double portion at index 3 grows a 2-element dataset to 4 and leaves index 2 at 0.
  // Native ints are converted into a double dataset, but native floats into an integer one are
  // refused. The 3D portion grows its first dimension to add a plane, yet a block reaching column
  // 2 of a 2-wide third dimension is refused though that maximum is unlimited.
  const std::vector<Case> cases = {
      {"whole floats",
       "wf",
       -1,
       {},
       {},
       [&](const char* n) { return krpWriteDsetFloat(fid, n, three(), f.data()); },
       0,
       {3},
       {1.5, 2.5, 3.5}},
      {"whole unsigned ints",
       "wu",
       -1,
       {},
       {},
       [&](const char* n) { return krpWriteDsetUInt(fid, n, H5T_STD_U32LE, three(), ui.data()); },
       0,
       {3},
       {1, 2, 4000000000.0}},
      {"whole unsigned bytes",
       "wc",
       -1,
       {},
       {},
       [&](const char* n) { return krpWriteDsetUChar(fid, n, H5T_STD_U8LE, three(), uc.data()); },
       0,
       {3},
       {0, 7, 255}},
      {"1D double portion past the end grows",
       "p1d",
       H5T_IEEE_F64LE,
       {2},
       {inf},
       [&](const char* n) { return krpWriteDset1DDoublePortion(fid, n, 3, 1, d.data()); },
       0,
       {4},
       {1, 2, 0, 5}},
      {"1D float portion within",
       "p1f",
       H5T_IEEE_F32LE,
       {2},
       {inf},
       [&](const char* n) { return krpWriteDset1DFloatPortion(fid, n, 0, 2, f2.data()); },
       0,
       {2},
       {7, 8}},
      {"1D portion of ints into doubles",
       "p1",
       H5T_IEEE_F64LE,
       {2},
       {2},
       [&](const char* n) { return krpWriteDset1DPortion(fid, n, 1, 1, H5T_NATIVE_INT, i.data()); },
       0,
       {2},
       {1, 5}},
      {"1D portion beyond the maximum",
       "p1x",
       H5T_IEEE_F64LE,
       {2},
       {2},
       [&](const char* n) { return krpWriteDset1DDoublePortion(fid, n, 2, 1, d.data()); },
       kr_bad_dataset,
       {2},
       {1, 2}},
      {"2D float portion adds a row",
       "p2f",
       H5T_IEEE_F32LE,
       {2, 2},
       {inf, inf},
       [&](const char* n) { return krpWriteDset2DFloatPortion(fid, n, 2, 1, 0, 2, f2.data()); },
       0,
       {3, 2},
       {1, 2, 3, 4, 7, 8}},
      {"2D portion of unsigned bytes",
       "p2c",
       H5T_STD_U8LE,
       {1, 3},
       {inf, 3},
       [&](const char* n) {
         return krpWriteDset2DPortion(fid, n, H5T_NATIVE_UCHAR, 1, 1, 0, 3, u3.data());
       },
       0,
       {2, 3},
       {1, 2, 3, 4, 5, 6}},
      {"2D portion of floats into integers",
       "p2i",
       H5T_STD_I32LE,
       {1, 2},
       {inf, 2},
       [&](const char* n) {
         return krpWriteDset2DPortion(fid, n, H5T_NATIVE_FLOAT, 0, 1, 0, 2, f2.data());
       },
       kr_bad_dataset,
       {1, 2},
       {1, 2}},
      {"3D portion adds a plane",
       "p3",
       H5T_IEEE_F64LE,
       {1, 2, 2},
       {inf, inf, 2},
       [&](const char* n) {
         return krpWriteDset3DPortion(fid, n, H5T_NATIVE_DOUBLE, Box3{{1, 0, 0}, {1, 2, 2}},
                                      d.data());
       },
       0,
       {2, 2, 2},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"3D portion never grows the third dimension",
       "p3x",
       H5T_IEEE_F64LE,
       {1, 2, 2},
       {inf, inf, inf},
       [&](const char* n) {
         return krpWriteDset3DPortion(fid, n, H5T_NATIVE_DOUBLE, Box3{{0, 0, 1}, {1, 2, 2}},
                                      d.data());
       },
       kr_bad_dataset,
       {1, 2, 2},
       {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    // A made_type of -1 leaves creation to the form, which uses the record from three.
    if (c.made_type >= 0) make_dataset(fid, c.name, c.made_type, c.dims, c.maxdims);
    // The status is compared exactly, so these forms must return 0 on success, not just a
    // non-negative value.
    EXPECT_EQ(c.write(c.name), c.status) << c.what;
    EXPECT_EQ(dims_of(fid, c.name), c.after) << c.what;
    EXPECT_EQ(read_all(fid, c.name), c.values) << c.what;
  }
  kr_close_file(fid);
}

// Two groups share one layout of six members, each storing 3 rows. The 1D readers must ask for the
// counted length, while the 2D and 3D readers reach any stored row.
TEST_F(KoraTypedForms, TimeStepFormsCountTheStepsOfTheirGroup) {
  kora_id fid = new_file("steps.h5");
  const auto group = [&](const char* name, int num_times) {
    const hid_t g = H5Gcreate2(fid, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    make_dataset(g, "Times", H5T_IEEE_F64LE, {3}, {inf});
    make_dataset(g, "Mins", H5T_IEEE_F32LE, {3}, {inf});
    make_dataset(g, "Values", H5T_IEEE_F32LE, {3, 4}, {inf, 4});
    make_dataset(g, "Indices", H5T_STD_I32LE, {3, 4}, {inf, 4});
    make_dataset(g, "Active", H5T_STD_U8LE, {3, 4}, {inf, 4});
    make_dataset(g, "Vector", H5T_IEEE_F64LE, {3, 2, 2}, {inf, 2, 2});
    krpWriteAttInt(g, "NumTimes", 1, &num_times);
    return g;
  };
  // Two counted steps to read; four to write (the writers' step is the fourth, at row 3).
  const hid_t r = group("read", 2);
  const hid_t w = group("write", 4);
  const std::vector<double> nine = {9};
  const std::vector<float> ninef = {9};
  // Plane 1, rows 0-1, column 1 of the 3x2x2 Vector, where element (p, r, c) holds p*4 + r*2 + c +
  // 1. That gives 6 and 8.
  const Box3 box{{1, 0, 1}, {1, 2, 1}};
  struct Case {
    const char* what;
    std::function<Outcome()> call;
    kr_status status;
    std::vector<double> values;  // read, or the member's contents after the call
  };
  // For the extends, an outcome's values are the extent after the call, not the contents.
  const std::vector<Case> cases = {
      {"1D doubles, the counted length",
       [&] {
         std::vector<double> v(2);
         return widened(krtReadDset1DDouble(r, "Times", 2, v.data()), v);
       },
       0,
       {1, 2}},
      {"1D doubles, the stored length is not the counted one",
       [&] {
         std::vector<double> v(3);
         return widened(krtReadDset1DDouble(r, "Times", 3, v.data()), std::vector<double>{});
       },
       kr_bad_dataset,
       {}},
      {"1D floats",
       [&] {
         std::vector<float> v(2);
         return widened(krtReadDset1DFloat(r, "Mins", 2, v.data()), v);
       },
       0,
       {1, 2}},
      {"2D floats",
       [&] {
         std::vector<float> v(2);
         return widened(krtReadDset2DFloatPortion(r, "Values", 1, 1, 1, 2, v.data()), v);
       },
       0,
       {6, 7}},
      {"2D ints, one location over two steps",
       [&] {
         std::vector<int> v(2);
         // Rows 0-1 of column 3 hold 4 and 8.
         return widened(krtReadDset2DIntPortion(r, "Indices", 0, 2, 3, 1, v.data()), v);
       },
       0,
       {4, 8}},
      {"2D ints of a float member",
       [&] {
         std::vector<int> v(2);
         return widened(krtReadDset2DIntPortion(r, "Values", 0, 2, 3, 1, v.data()),
                        std::vector<int>{});
       },
       kr_bad_dataset,
       {}},
      {"2D unsigned bytes beyond the counted steps",
       [&] {
         std::vector<unsigned char> v(4);
         // Row 2 is past the 2 counted steps but is stored, and the read succeeds.
         return widened(krtReadDset2DUCharPortion(r, "Active", 2, 1, 0, 4, v.data()), v);
       },
       0,
       {9, 10, 11, 12}},
      {"3D doubles",
       [&] {
         std::vector<double> v(2);
         return widened(krtReadDset3DDoublePortion(r, "Vector", box, v.data()), v);
       },
       0,
       {6, 8}},
      {"3D floats",
       [&] {
         std::vector<float> v(2);
         return widened(krtReadDset3DFloatPortion(r, "Vector", box, v.data()), v);
       },
       0,
       {6, 8}},
      {"append a double after the counted steps",
       [&] {
         // Times held 1, 2, 3 in rows 0-2, so the value written at row 3 grows it to four.
         return Outcome{krtAppendDset1DDouble(w, "Times", 1, nine.data()), read_all(w, "Times")};
       },
       0,
       {1, 2, 3, 9}},
      {"append a float after the counted steps",
       [&] {
         return Outcome{krtAppendDset1DFloat(w, "Mins", 1, ninef.data()), read_all(w, "Mins")};
       },
       0,
       {1, 2, 3, 9}},
      {"extend a 2-D member by a row of its width",
       [&] {
         // Adds one row of width 4, matching the 4 columns of Values, so the extent becomes 4x4.
         const kr_status st = krtExtendDset2D(w, "Values", 1, 4, H5T_NATIVE_FLOAT);
         const auto dims = dims_of(w, "Values");
         return Outcome{st, {static_cast<double>(dims[0]), static_cast<double>(dims[1])}};
       },
       0,
       {4, 4}},
      {"extend a 2-D member by a row of another width",
       [&] {
         return Outcome{krtExtendDset2D(w, "Active", 1, 3, H5T_NATIVE_UCHAR), {}};
       },
       kr_bad_dataset,
       {}},
      {"extend a 3-D member by a plane",
       [&] {
         const kr_status st = krtExtendDset3D(w, "Vector", 1, 2, 2, H5T_NATIVE_DOUBLE);
         return Outcome{st, {static_cast<double>(dims_of(w, "Vector")[0])}};
       },
       0,
       {4}},
      {"extend a 3-D member by a plane of another class",
       [&] {
         // A native int plane is refused for a double member, just as a width of 3 is refused for
         // the 4-column Active above.
         return Outcome{krtExtendDset3D(w, "Vector", 1, 2, 2, H5T_NATIVE_INT), {}};
       },
       kr_bad_dataset,
       {}},
  };
  for (const Case& c : cases) {
    const Outcome got = c.call();
    EXPECT_EQ(got.status, c.status) << c.what;
    if (c.status >= 0) {
      EXPECT_EQ(got.values, c.values) << c.what;
    }
  }

  // Point selection: the points selected are those read by the point reader, in list order.
  const hid_t d = H5Dopen2(r, "Vector", H5P_DEFAULT);
  // Two 3D points, in list order (2, 1, 0) and (0, 0, 1). They hold 2*4 + 1*2 + 0 + 1 = 11 and 2.
  const std::vector<hsize_t> points = {2, 1, 0, 0, 0, 1};
  // Plane 3 of a 3-plane dataset, outside the extent.
  const std::vector<hsize_t> outside = {3, 0, 0};
  struct PointCase {
    const char* what;
    int rank;
    std::vector<hsize_t> coords;
    kr_status status;
    hssize_t selected;
  };
  // An empty list selects nothing yet succeeds. A rank of 2 against the rank-3 dataset, or a point
  // outside, leaves no space held.
  for (const PointCase& c : std::vector<PointCase>{{"two points", 3, points, 1, 2},
                                                   {"no point", 3, {}, 1, 0},
                                                   {"another rank", 2, points, kr_bad_dataset, -1},
                                                   {"outside", 3, outside, kr_bad_selection, -1}}) {
    SpaceHandle sp;
    // The point count is always the coordinate count over 3, so the rank-2 case passes the same 2
    // points and differs only in rank.
    const std::size_t n = c.coords.size() / 3;
    EXPECT_EQ(krtSelectPoints(d, c.rank, n, c.coords.data(), sp), c.status) << c.what;
    // -1 stands for no space held after the call.
    EXPECT_EQ(sp.ok() ? H5Sget_select_npoints(sp.get()) : -1, c.selected) << c.what;
  }
  std::vector<float> at(2);
  // Reads the two rank-3 points into at, in the order listed.
  EXPECT_EQ(krtAccessDsetFloatPoints(r, false, "Vector", 2, points.data(), 3, at.data()), 0);
  EXPECT_EQ(at, (std::vector<float>{11, 2}));
  H5Dclose(d);
  H5Gclose(r);
  H5Gclose(w);
  kr_close_file(fid);
}

// The error list is global state. Each case clears it and acts, then checks the count and the
// getter's refusals. If the list has entries, it also checks the shape of the first three lines.
TEST_F(KoraTypedForms, TheErrorWalkFillsTheListThatTheGetterCopies) {
  // Initializes the HDF5 library before its error classes and stacks are used.
  H5open();
  struct Case {
    const char* what;
    std::function<void()> act;
    int count;          // -1: a positive multiple of 3
    std::string first;  // the first message's start
  };
  const std::vector<Case> cases = {
      {"a new list", [] { krpInitErrorList(); }, 0, ""},
      {"one walked entry",
       [] {
         // A hand-built stack entry; the callback turns it into three lines: the location line,
         // the major line and the minor line.
         H5E_error2_t e{};
         e.file_name = "a.c";
         e.func_name = "f";
         e.desc = "d";
         e.line = 7;
         e.maj_num = H5E_DATASET;
         e.min_num = H5E_NOTFOUND;
         // A walk callback returning 0 lets an HDF5 error walk go on to the next entry.
         EXPECT_EQ(krpErrorWalkCallback(0, &e, nullptr), 0);
       },
       3, "  #000: a.c line 7 in f(): d\n"},
      {"a failed call's stack, walked by the handler",
       [&] {
         krpClearErrorList();
         kora_id fid = new_file("errors.h5");
         {
           QuietErrors quiet;
           EXPECT_LT(H5Dopen2(fid, "Missing", H5P_DEFAULT), 0);
         }
         // The failure alone adds nothing to the list; only the handler's walk of the current
         // stack fills it.
         EXPECT_EQ(krpGetNumErrorMessages(), 0);
         // The handler returns 0 and leaves the walked stack in the list, at least one entry of
         // three lines.
         EXPECT_EQ(krpErrorHandler(H5E_DEFAULT, nullptr), 0);
         kr_close_file(fid);
       },
       -1, "  #000: "},
  };
  for (const Case& c : cases) {
    krpClearErrorList();
    c.act();
    const int n = krpGetNumErrorMessages();
    if (c.count >= 0) {
      EXPECT_EQ(n, c.count) << c.what;
    } else {
      EXPECT_GT(n, 0) << c.what;
      EXPECT_EQ(n % 3, 0) << c.what;
    }
    std::vector<std::string> got;
    // Asking for zero messages fails with -1, as does asking for more than the list holds, so an
    // empty list cannot be copied.
    EXPECT_EQ(krpGetErrorMessages(n, got), n > 0 ? 1 : -1) << c.what;
    EXPECT_EQ(krpGetErrorMessages(n + 1, got), -1) << c.what;
    if (n > 0) {
      // The copy matches what krpErrorMessages returns.
      EXPECT_EQ(got, krpErrorMessages()) << c.what;
      // rfind with position 0 tests whether the line starts with the expected text.
      EXPECT_EQ(got[0].rfind(c.first, 0), 0U) << c.what << ": " << got[0];
      EXPECT_EQ(got[1].rfind("    major(", 0), 0U) << c.what;
      EXPECT_EQ(got[2].rfind("    minor(", 0), 0U) << c.what;
    }
  }
  // Leaves the global list empty for the tests that follow.
  krpClearErrorList();
}

// Builds a rank-2 creation record, makes a space from it, reads the extent back, then frees both
// and checks that freeing resets every field. It then makes two files held in memory and checks
// their marking, group and absence from disk.
TEST_F(KoraTypedForms, SettingsExtentsAndFilesAreMadeAndFreed) {
  krpDsetCreateSettings s;
  krpInitCreateSettings(s, 2, true, 5);
  // Dimension 0 starts at 1 and can grow without limit; dimension 1 starts at 4 with a maximum of
  // 8.
  krpSetCreateDim(s, 0, 1, inf, 1);
  krpSetCreateDim(s, 1, 4, 8, 4);
  {
    SpaceHandle sp(krpCreateSpaceFromSettings(s));
    ASSERT_TRUE(sp.ok());
    Extent e;
    // Returns the rank, 2, and copies the sizes and maxima into e.
    EXPECT_EQ(krpGetSpaceExtent(sp.get(), e), 2);
    EXPECT_EQ(e.dims, (std::vector<hsize_t>{1, 4}));
    EXPECT_EQ(e.maxdims, (std::vector<hsize_t>{inf, 8}));
    // Freeing resets the rank to 0 and empties both lists.
    krpFreeExtent(e);
    EXPECT_EQ(e.rank, 0);
    EXPECT_TRUE(e.dims.empty() && e.maxdims.empty());
  }
  // Freeing the record also clears its chunk list and both flags, which were set at
  // initialization.
  krpFreeCreateSettings(s);
  EXPECT_EQ(s.rank, 0);
  EXPECT_TRUE(s.dims.empty() && s.maxdims.empty() && s.chunk_dims.empty());
  EXPECT_FALSE(s.chunked || s.has_fill);

  // A file held in memory, made directly and by the set-up for writing datasets: neither
  // reaches the disk, and both are KORA files with the group asked for.
  struct Case {
    const char* what;
    std::function<kora_id(const std::string&, kora_id&, kora_id&)> make;
    const char* group_kind;
  };
  const std::vector<Case> cases = {
      {"created",
       [](const std::string& f, kora_id& fid, kora_id& gid) {
         // This case makes no group, so gid stays -1 and the group checks are skipped.
         gid = -1;
         return krpCreateFile(f.c_str(), true, true, fid);
       },
       nullptr},
      {"set up",
       [](const std::string& f, kora_id& fid, kora_id& gid) {
         // The status is cast to kora_id to fit the shared signature.
         return static_cast<kora_id>(
             krpSetupToWriteDatasets(f.c_str(), "Multi", "Inner", "guid", 1, true, fid, gid));
       },
       "Generic"},
  };
  for (const Case& c : cases) {
    // The path is only used afterwards, to check that nothing was written there.
    const std::string f = path(std::string("memory_") + c.what + ".h5");
    kora_id fid = -1;
    kora_id gid = -1;
    EXPECT_GE(c.make(f, fid, gid), 0) << c.what;
    ASSERT_GE(fid, 0) << c.what;
    std::string type;
    // Both files are marked by a "File Type" string dataset holding "Kora".
    EXPECT_GE(krpReadDsetString(fid, "File Type", type), 0) << c.what;
    EXPECT_EQ(type, "Kora") << c.what;
    if (c.group_kind) {
      EXPECT_TRUE(krpIsGroupOfType(gid, c.group_kind)) << c.what;
    }
    if (gid >= 0) kr_close_group(gid);
    kr_close_file(fid);
    // The file lived in memory, so after closing nothing exists at its path.
    EXPECT_FALSE(std::filesystem::exists(f)) << c.what;
  }
}

}  // namespace
}  // namespace kav::test
