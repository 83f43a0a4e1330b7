// The access layer's appends, whole and indexed reads, one-block reads with their console
// reports, unions of blocks, the skip-data-writes switch, the settings reset, extents and the
// strided copies: written and read back through files, refused calls checked with h5dump.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>
#include <vector>

#include "kora/kora_private.h"
#include "kora/kora_rows_util.h"

namespace kav::test {
namespace {

// Sets the skip-data-writes switch for one scope; the switch is process-wide.
struct SkipWrites {
  // Setting a nonzero value turns skipping on for the scope that holds this object.
  explicit SkipWrites(int value) { krpSetSkipDataWrites(value); }
  // Resets to 0 rather than to the value found on entry, so tests that run later always begin with
  // skipping off.
  ~SkipWrites() { krpSetSkipDataWrites(0); }
  SkipWrites(const SkipWrites&) = delete;
  SkipWrites& operator=(const SkipWrites&) = delete;
};

class KoraAccess : public KoraTest {};

// Every case appends to its own dataset in one shared file; `after` is the extent expected after
// growing and `values` the whole dataset in row-major order. The expected values read
// `make_dataset`'s starting contents as 1, 2, 3, ... in file order.
TEST_F(KoraAccess, AppendsGrowOneDimensionAndWriteAfterTheStoredValues) {
  const std::vector<double> d = {10, 20, 30, 40, 50, 60};
  const std::vector<float> f = {10, 20, 30, 40, 50, 60};
  const std::vector<int> i = {10, 20, 30};
  const std::vector<unsigned char> u = {10, 20, 30};
  const hsize_t inf = H5S_UNLIMITED;
  struct Case {
    const char* what;
    hid_t type;
    std::vector<hsize_t> dims, maxdims;
    std::function<kr_status(hid_t, const char*)> append;
    std::vector<hsize_t> after;
    std::vector<double> values;  // the whole dataset after the append
  };
  // For "2D double columns", the new block of two rows by two columns is taken row by row from
  // `d`. Row 0 gains 10 and 20, and row 1 gains 30 and 40, which gives {1, 10, 20, 2, 30, 40}.
  const std::vector<Case> cases = {
      {"1D double",
       H5T_IEEE_F64LE,
       {2},
       {inf},
       [&](hid_t g, const char* n) { return krpAppendDset1DDouble(g, n, 2, d.data()); },
       {4},
       {1, 2, 10, 20}},
      {"1D float",
       H5T_IEEE_F32LE,
       {1},
       {3},
       [&](hid_t g, const char* n) { return krpAppendDset1DFloat(g, n, 2, f.data()); },
       {3},
       {1, 10, 20}},
      {"1D int",
       H5T_STD_I32LE,
       {2},
       {inf},
       [&](hid_t g, const char* n) { return krpAppendDset1DInt(g, n, 1, i.data()); },
       {3},
       {1, 2, 10}},
      {"2D float rows",
       H5T_IEEE_F32LE,
       {1, 3},
       {inf, 3},
       [&](hid_t g, const char* n) { return krpAppendDset2DFloat(g, n, 2, 3, f.data()); },
       {3, 3},
       {1, 2, 3, 10, 20, 30, 40, 50, 60}},
      {"2D double rows",
       H5T_IEEE_F64LE,
       {1, 2},
       {inf, 2},
       [&](hid_t g, const char* n) { return krpAppendDset2DDouble(g, n, 1, 2, d.data()); },
       {2, 2},
       {1, 2, 10, 20}},
      {"2D bytes",
       H5T_STD_U8LE,
       {1, 3},
       {inf, 3},
       [&](hid_t g, const char* n) { return krpAppendDset2DUChar(g, n, 1, 3, u.data()); },
       {2, 3},
       {1, 2, 3, 10, 20, 30}},
      // Columns go along the second dimension: each new column is one value of every row.
      {"2D double columns",
       H5T_IEEE_F64LE,
       {2, 1},
       {2, inf},
       [&](hid_t g, const char* n) { return krpAppendDset2DDoubleColumns(g, n, 2, 2, d.data()); },
       {2, 3},
       {1, 10, 20, 2, 30, 40}},
      {"3D double planes",
       H5T_IEEE_F64LE,
       {1, 1, 2},
       {inf, 1, 2},
       [&](hid_t g, const char* n) { return krpAppendDset3DDouble(g, n, 1, 1, 2, d.data()); },
       {2, 1, 2},
       {1, 2, 10, 20}},
      {"3D float planes",
       H5T_IEEE_F32LE,
       {1, 2, 1},
       {inf, 2, 1},
       [&](hid_t g, const char* n) { return krpAppendDset3DFloat(g, n, 2, 2, 1, f.data()); },
       {3, 2, 1},
       {1, 2, 10, 20, 30, 40}},
  };
  // The dataset name is the case's `what`, so each case appends to a dataset that was made fresh
  // for it.
  kora_id fid = new_file("a.h5");
  for (const Case& c : cases) {
    make_dataset(fid, c.what, c.type, c.dims, c.maxdims);
    EXPECT_GE(c.append(fid, c.what), 0) << c.what;
    EXPECT_EQ(dims_of(fid, c.what), c.after) << c.what;
    EXPECT_EQ(read_all(fid, c.what), c.values) << c.what;
  }
  EXPECT_EQ(open_in(fid), 1);
  kr_close_file(fid);

  // The rest of the test needs the external h5dump tool and checks the file with a reader other
  // than this library.
  KORA_REQUIRE_H5DUMP();
  bool ok = false;
  const std::string rows = run("h5dump -d '/2D float rows' '" + path("a.h5") + "' 2>&1", ok);
  // h5dump prints row 2 starting at "(2,0)", so this shows the appended rows were stored after the
  // existing row 0 and row 1.
  EXPECT_NE(rows.find("(2,0): 40, 50, 60"), std::string::npos) << rows;
}

// Every refused append must return `kr_bad_dataset` and change nothing. "full" has room for only
// one more value, so appending two is refused. The zero and negative row widths are refused the
// same way as the shape mismatches.
TEST_F(KoraAccess, RefusedAppendsLeaveTheFileAsItWas) {
  const std::vector<double> d(8, 7.0);
  const std::vector<float> f(8, 7.0F);
  const std::vector<int> i(8, 7);
  {
    kora_id fid = new_file("r.h5");
    make_dataset(fid, "rows", H5T_IEEE_F32LE, {2, 3}, {H5S_UNLIMITED, 3});
    make_dataset(fid, "fixed", H5T_IEEE_F32LE, {2, 3}, {2, 3});
    make_dataset(fid, "full", H5T_IEEE_F64LE, {2}, {3});
    make_dataset(fid, "cube", H5T_IEEE_F64LE, {1, 2, 2}, {H5S_UNLIMITED, 2, 2});
    kr_close_file(fid);
  }
  // The dump is taken once with the file closed. Every later dump must match it byte for byte.
  const std::string before = dump(path("r.h5"));
  struct Case {
    const char* what;
    std::function<kr_status(hid_t)> append;
  };
  const std::vector<Case> cases = {
      {"a row width other than the column count",
       [&](hid_t g) { return krpAppendDset2DFloat(g, "rows", 1, 4, f.data()); }},
      {"a dataset that cannot grow",
       [&](hid_t g) { return krpAppendDset2DFloat(g, "fixed", 1, 3, f.data()); }},
      {"more rows than the maximum",
       [&](hid_t g) { return krpAppendDset1DDouble(g, "full", 2, d.data()); }},
      {"ints onto reals", [&](hid_t g) { return krpAppendDset1DInt(g, "full", 1, i.data()); }},
      {"another rank", [&](hid_t g) { return krpAppendDset2DDouble(g, "full", 1, 1, d.data()); }},
      {"a column height other than the row count",
       [&](hid_t g) { return krpAppendDset2DDoubleColumns(g, "rows", 1, 3, d.data()); }},
      {"planes of another size",
       [&](hid_t g) { return krpAppendDset3DFloat(g, "cube", 1, 2, 3, f.data()); }},
      {"no rows", [&](hid_t g) { return krpAppendDset2DFloat(g, "rows", 0, 3, f.data()); }},
      {"a negative width",
       [&](hid_t g) { return krpAppendDset2DFloat(g, "rows", 1, -3, f.data()); }},
  };
  // The file is reopened for each case, so a refusal that left a handle open or wrote partly would
  // show up in that case alone.
  for (const Case& c : cases) {
    kora_id fid = -1;
    ASSERT_GT(kr_open_file(path("r.h5").c_str(), false, fid), 0);
    EXPECT_EQ(c.append(fid), kr_bad_dataset) << c.what;
    EXPECT_EQ(open_in(fid), 1) << c.what;
    kr_close_file(fid);
    // The file comparison needs h5dump; without it, only the status and the open count are
    // checked.
    if (have_h5dump()) {
      EXPECT_EQ(dump(path("r.h5")), before) << c.what;
    }
  }
}

// With the switch on, double appends return exactly 0 and double writes still create or grow the
// dataset, but they leave its new values at 0. Float and int data are written as usual.
TEST_F(KoraAccess, TheSkipSwitchLeavesOutRealDataButGrowsAndCreates) {
  kora_id fid = new_file("s.h5");
  make_dataset(fid, "times", H5T_IEEE_F64LE, {1}, {H5S_UNLIMITED});
  make_dataset(fid, "rows", H5T_IEEE_F32LE, {1, 2}, {H5S_UNLIMITED, 2});
  make_dataset(fid, "ids", H5T_STD_I32LE, {1}, {H5S_UNLIMITED});
  // The test depends on the process-wide switch being 0 on entry, which `SkipWrites`' destructor
  // ensures for tests that use it.
  EXPECT_FALSE(krpSkipsDataWrites());
  const double t[1] = {5.0};
  const float r[2] = {5.0F, 6.0F};
  const int id[1] = {5};
  {
    SkipWrites on(3);
    EXPECT_TRUE(krpIsSkipDataWritesSet());
    EXPECT_EQ(krpGetSkipDataWrites(), 3);
    // "times" grows from {1} to {1, 0}: the slot is added but 5.0 is not stored.
    EXPECT_EQ(krpAppendDset1DDouble(fid, "times", 1, t), 0);
    EXPECT_GE(krpAppendDset2DFloat(fid, "rows", 1, 2, r), 0);
    EXPECT_GE(krpAppendDset1DInt(fid, "ids", 1, id), 0);
    krpDsetCreateSettings s;
    krpInitCreateSettings(s, 1, false, -1);
    krpSetCreateDim(s, 0, 1, 1, 1);
    // "made" is created with one element and keeps the value 0.
    EXPECT_EQ(krpWriteDsetDouble(fid, "made", s, t), 0);
    EXPECT_GE(krpWriteDsetInt(fid, "made ids", H5T_STD_I32LE, s, id), 0);
  }
  // Set with 0, the switch skips nothing.
  EXPECT_EQ(krpSetSkipDataWrites(0), 0);
  EXPECT_TRUE(krpIsSkipDataWritesSet());
  EXPECT_GE(krpAppendDset1DDouble(fid, "times", 1, t), 0);

  // The 0 is the skipped append and the 5 is the one made after the switch was set to 0.
  EXPECT_EQ(read_all(fid, "times"), (std::vector<double>{1, 0, 5}));
  EXPECT_EQ(read_all(fid, "rows"), (std::vector<double>{1, 2, 5, 6}));
  EXPECT_EQ(read_all(fid, "ids"), (std::vector<double>{1, 5}));
  EXPECT_EQ(read_all(fid, "made"), (std::vector<double>{0}));
  EXPECT_EQ(read_all(fid, "made ids"), (std::vector<double>{5}));
  kr_close_file(fid);
}

// Whole reads require the dataset's class, its rank and every extent to match the caller's shape
// exactly. A transposed shape {3, 2} is refused just like a wrong rank.
TEST_F(KoraAccess, WholeReadsCheckClassRankAndSizes) {
  kora_id fid = new_file("w.h5");
  make_dataset(fid, "ints", H5T_STD_I32LE, {2, 3}, {2, 3});
  make_dataset(fid, "reals", H5T_IEEE_F32LE, {3}, {3});
  const hsize_t d23[2] = {2, 3};
  const hsize_t d32[2] = {3, 2};
  const hsize_t d3[1] = {3};
  std::vector<int> iv(6, 0);
  EXPECT_GE(krpReadDsetInt(fid, "ints", 2, d23, iv.data()), 0);
  EXPECT_EQ(iv, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  struct Case {
    const char* name;
    int rank;
    const hsize_t* dims;
  };
  // Each refusal must leave the caller's buffer as it was; the -5 fill shows any partial write.
  for (const Case& c :
       std::vector<Case>{{"ints", 2, d32}, {"ints", 1, d3}, {"reals", 1, d3}, {"missing", 1, d3}}) {
    std::vector<int> untouched(6, -5);
    EXPECT_EQ(krpReadDsetInt(fid, c.name, c.rank, c.dims, untouched.data()), kr_bad_dataset)
        << c.name << " rank " << c.rank;
    EXPECT_EQ(untouched, std::vector<int>(6, -5));
  }
  // Without "Indices" the indexed reader reads straight into the caller's array.
  std::vector<double> dv(3, 0.0);
  // The fifth argument is the caller's capacity in values. Here it is 3, which fits the three
  // stored values.
  EXPECT_GE(krpReadDsetDoubleIndexed(fid, "reals", 1, d3, dv.size(), dv.data()), 0);
  EXPECT_EQ(dv, (std::vector<double>{1, 2, 3}));
  // The double indexed reader refuses an integer dataset as a bad dataset.
  EXPECT_EQ(krpReadDsetDoubleIndexed(fid, "ints", 2, d23, 6, dv.data()), kr_bad_dataset);
  // A capacity of 2 is less than the dataset's 3 values, so the read is refused as a bad
  // selection.
  EXPECT_EQ(krpReadDsetDoubleIndexed(fid, "reals", 1, d3, 2, dv.data()), kr_bad_selection);
  kr_close_file(fid);
}

// With an "Indices" dataset present, value k of "reals" goes to out[indices[k]], and index -1
// drops that value. For {4, -1, 0}, 1 goes to out[4], 2 is dropped and 3 goes to out[0].
TEST_F(KoraAccess, IndexedReadsPlaceEachValueWhereItsIndexSays) {
  const hsize_t d3[1] = {3};
  struct Case {
    std::vector<int> indices;
    kr_status status;
    std::vector<double> result;  // of a caller's array of five -9
  };
  // An index count that differs from the value count (2 against 3) is a bad dataset, not a bad
  // selection.
  const std::vector<Case> cases = {
      {{4, -1, 0}, 0, {3, -9, -9, -9, 1}},
      {{2, 1, 0}, 0, {3, 2, 1, -9, -9}},
      {{-1, -1, -1}, 0, {-9, -9, -9, -9, -9}},
      // An index from the file beyond the caller's array refuses the read, placing nothing.
      {{1, 5, 0}, kr_bad_selection, {-9, -9, -9, -9, -9}},
      {{1, -2, 0}, kr_bad_selection, {-9, -9, -9, -9, -9}},
      {{1, 2}, kr_bad_dataset, {-9, -9, -9, -9, -9}},
  };
  // Each case makes a new file, because "Indices" is written once per case.
  for (const Case& c : cases) {
    kora_id fid = new_file("i.h5");
    make_dataset(fid, "reals", H5T_IEEE_F64LE, {3}, {3});
    krpDsetCreateSettings s;
    krpInitCreateSettings(s, 1, false, -1);
    // "Indices" is a fixed 1-D int dataset that is exactly as long as the case's index list.
    const auto n = static_cast<hsize_t>(c.indices.size());
    krpSetCreateDim(s, 0, n, n, n);
    ASSERT_GE(krpWriteDsetInt(fid, "Indices", H5T_STD_I32LE, s, c.indices.data()), 0);
    std::vector<double> out(5, -9.0);
    const kr_status st = krpReadDsetDoubleIndexed(fid, "reals", 1, d3, out.size(), out.data());
    if (c.status == 0) {
      EXPECT_GE(st, 0) << c.indices[0];
    } else {
      EXPECT_EQ(st, c.status) << c.indices[0];
    }
    EXPECT_EQ(out, c.result) << c.indices[0];
    EXPECT_EQ(open_in(fid), 1);
    kr_close_file(fid);
  }
}

// The arguments are row start, row count, column start and column count on a 3×4 grid holding
// 1..12. Rows 1–2 by columns 1–2 give {6, 7, 10, 11}, and column 3 of all rows gives {4, 8, 12}.
TEST_F(KoraAccess, OneBlockDoubleReadsReportTheirFailuresOnStandardOutput) {
  kora_id fid = new_file("b.h5");
  make_dataset(fid, "grid", H5T_IEEE_F32LE, {3, 4}, {3, 4});
  make_dataset(fid, "ints", H5T_STD_I32LE, {3, 4}, {3, 4});
  make_dataset(fid, "line", H5T_IEEE_F64LE, {5}, {5});
  make_dataset(fid, "cube", H5T_IEEE_F64LE, {2, 2, 2}, {2, 2, 2});
  {
    // A dataset with a null dataspace is not simple, which the reader reports.
    const hid_t sp = H5Screate(H5S_NULL);
    H5Dclose(H5Dcreate2(fid, "empty", H5T_IEEE_F64LE, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    H5Sclose(sp);
  }
  // Each report begins with the source file name and a line number. The pattern allows any line
  // number.
  const std::string where = "kora_private\\.cpp:[0-9]+: ";
  const std::string head = where + "ERROR in krpReadDset2DDoublePortion: ";
  struct Case {
    const char* name;
    hsize_t rs, rc, cs, cc;
    kr_status status;
    std::string line;  // a pattern of the whole output; empty for none
    std::vector<double> values;
  };
  // The missing-dataset report includes the file id, so the pattern is built from this run's id.
  const std::string fid_text = std::to_string(fid);
  // A zero row count succeeds and reads nothing. Selections past the grid are refused without
  // printing; only the refused datasets print.
  const std::vector<Case> cases = {
      {"grid", 1, 2, 1, 2, 0, "", {6, 7, 10, 11}},
      {"grid", 0, 3, 3, 1, 0, "", {4, 8, 12}},
      {"grid", 1, 0, 0, 4, 0, "", {}},
      {"grid", 2, 2, 0, 1, kr_bad_selection, "", {}},
      {"grid", 0, 1, 4, 1, kr_bad_selection, "", {}},
      {"missing", 0, 1, 0, 1, kr_bad_dataset, head + "-?[0-9]+ " + fid_text + " missing\n", {}},
      {"ints", 0, 1, 0, 1, kr_bad_dataset, head + "Classtype 0 != H5T_FLOAT\n", {}},
      {"empty", 0, 1, 0, 1, kr_bad_dataset, head + "NOT H5Sis_simple!\n", {}},
      {"line", 0, 1, 0, 1, kr_bad_dataset, head + "1 1\n", {}},
      {"cube", 0, 1, 0, 1, kr_bad_dataset, head + "3 3\n", {}},
  };
  for (const Case& c : cases) {
    // The extra slot gives an overlong read room inside the vector. It is dropped before the
    // comparison.
    std::vector<double> out(c.values.size() + 1, -1.0);
    ::testing::internal::CaptureStdout();
    const kr_status st =
        krpReadDset2DDoublePortion(fid, c.name, c.rs, c.rc, c.cs, c.cc, out.data());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const std::string what = std::string(c.name) + " at " + std::to_string(c.rs);
    if (c.status == 0) {
      EXPECT_GE(st, 0) << what;
      out.pop_back();
      EXPECT_EQ(out, c.values) << what;
    } else {
      EXPECT_EQ(st, c.status) << what;
    }
    // `regex_match` must match the whole output, so an empty pattern requires that nothing was
    // printed.
    EXPECT_TRUE(std::regex_match(printed, std::regex(c.line))) << what << ": " << printed;
  }
  // The 1-D reader names only a class other than floating.
  std::vector<double> two(2, 0.0);
  ::testing::internal::CaptureStdout();
  // Start 3, count 2 on "line" = {1..5} gives {4, 5}. Start 4 would end one past the last value.
  EXPECT_GE(krpReadDset1DDoublePortion(fid, "line", 3, 2, two.data()), 0);
  EXPECT_EQ(two, (std::vector<double>{4, 5}));
  EXPECT_EQ(krpReadDset1DDoublePortion(fid, "line", 4, 2, two.data()), kr_bad_selection);
  // A 2-D float dataset is refused silently. The capture that starts before these calls expects no
  // output at all.
  EXPECT_EQ(krpReadDset1DDoublePortion(fid, "grid", 0, 1, two.data()), kr_bad_dataset);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  make_dataset(fid, "ints1", H5T_STD_I32LE, {12}, {12});
  ::testing::internal::CaptureStdout();
  // An integer class, unlike a wrong rank, is reported on standard output.
  EXPECT_EQ(krpReadDset1DDoublePortion(fid, "ints1", 0, 1, two.data()), kr_bad_dataset);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::regex_match(printed, std::regex(where + "ERROR: dataset must be H5T_FLOAT\n")))
      << printed;
  kr_close_file(fid);
}

// Blocks are given as {start, count} pairs. Points covered by more than one block are read once,
// and results come in row-major file order.
TEST_F(KoraAccess, UnionsOfBlocksReadEachPointOnceInFileOrder) {
  kora_id fid = new_file("u.h5");
  make_dataset(fid, "grid", H5T_IEEE_F32LE, {3, 4}, {3, 4});
  make_dataset(fid, "ints", H5T_STD_I32LE, {3, 4}, {3, 4});
  make_dataset(fid, "cube", H5T_IEEE_F32LE, {2, 2, 2}, {2, 2, 2});
  using Blocks = std::vector<Box2>;
  struct Case {
    const char* what;
    const char* name;
    Blocks blocks;
    std::size_t capacity;
    kr_status status;
    std::vector<float> values;
  };
  // The overlap of {1, 1} and {1, 2} repeats 6, which shows up only once in {1, 2, 5, 6, 7}. A 2×2
  // block has 4 points, which is more than the capacity of 3.
  const std::vector<Case> cases = {
      {"two blocks", "grid", {{{0, 0}, {1, 2}}, {{2, 2}, {1, 2}}}, 8, 0, {1, 2, 11, 12}},
      {"overlapping blocks", "grid", {{{0, 0}, {2, 2}}, {{1, 1}, {1, 2}}}, 8, 0, {1, 2, 5, 6, 7}},
      {"no blocks", "grid", {}, 8, 0, {}},
      {"an empty block", "grid", {{{1, 1}, {0, 3}}}, 8, 0, {}},
      {"a block outside", "grid", {{{0, 3}, {1, 2}}}, 8, kr_bad_selection, {}},
      {"too small a buffer", "grid", {{{0, 0}, {2, 2}}}, 3, kr_bad_selection, {}},
      {"integer class", "ints", {{{0, 0}, {1, 1}}}, 8, kr_bad_dataset, {}},
      {"three dimensions", "cube", {{{0, 0}, {1, 1}}}, 8, kr_bad_dataset, {}},
      {"missing", "none", {{{0, 0}, {1, 1}}}, 8, kr_bad_dataset, {}},
  };
  for (const Case& c : cases) {
    // Slots the read does not fill keep -1, so a refusal has to leave all 8 slots unchanged.
    std::vector<float> out(8, -1.0F);
    const kr_status st = krpReadDset2DFloatPortions(fid, c.name, c.blocks, c.capacity, out.data());
    if (c.status == 0) {
      EXPECT_GE(st, 0) << c.what;
      // Truncating to the expected length discards the unfilled tail before the comparison.
      out.resize(c.values.size());
      EXPECT_EQ(out, c.values) << c.what;
    } else {
      EXPECT_EQ(st, c.status) << c.what;
      EXPECT_EQ(out, std::vector<float>(8, -1.0F)) << c.what;
    }
  }
  EXPECT_EQ(open_in(fid), 1);
  kr_close_file(fid);
}

// The cases run in order on the same record, so each expectation depends on the reset before it. A
// reset to the same rank keeps dims and chunk sizes. Turning chunking off empties `chunk_dims`,
// and turning it back on fills them with H5S_UNLIMITED. A new rank sets every dim to unlimited.
// Every reset clears the fill value, while the shuffle flag survives.
TEST_F(KoraAccess, ResettingSettingsKeepsFiltersAndClearsWhatChanged) {
  krpDsetCreateSettings s;
  krpInitCreateSettings(s, 2, true, 4);
  krpSetCreateDim(s, 0, 5, H5S_UNLIMITED, 1);
  krpSetCreateDim(s, 1, 6, 6, 6);
  krpSetCreateShuffle(s, true);
  const float fill = 1.0F;
  krpSetCreateFillValue(s, H5T_NATIVE_FLOAT, &fill);
  const std::vector<hsize_t> none2(2, H5S_UNLIMITED);
  struct Case {
    int rank;
    bool chunked;
    int level;
    std::vector<hsize_t> dims, chunks;
  };
  const std::vector<Case> cases = {
      // Same shape: the sizes stay for the next dataset of that shape.
      {2, true, 9, {5, 6}, {1, 6}},
      {2, false, -1, {5, 6}, {}},
      {2, true, 1, {5, 6}, none2},
      {3, true, 2, std::vector<hsize_t>(3, H5S_UNLIMITED), std::vector<hsize_t>(3, H5S_UNLIMITED)},
      {1, false, 0, {H5S_UNLIMITED}, {}},
  };
  for (const Case& c : cases) {
    krpResetCreateSettings(s, c.rank, c.chunked, c.level);
    EXPECT_EQ(s.rank, c.rank);
    EXPECT_EQ(s.chunked, c.chunked);
    EXPECT_EQ(s.deflate_level, c.level);
    EXPECT_EQ(s.dims, c.dims) << c.rank << c.chunked;
    EXPECT_EQ(s.maxdims.size(), c.dims.size());
    EXPECT_EQ(s.chunk_dims, c.chunks) << c.rank << c.chunked;
    EXPECT_FALSE(s.has_fill);
    EXPECT_EQ(s.filter_flags, krp_filter_shuffle);
  }
  // A reset record makes a dataset as a new one would.
  kora_id fid = new_file("z.h5");
  // After the reset the record is reused with fresh dims, and the dataset it makes must show
  // exactly those extents.
  krpResetCreateSettings(s, 2, true, -1);
  krpSetCreateDim(s, 0, 2, H5S_UNLIMITED, 1);
  krpSetCreateDim(s, 1, 2, 2, 2);
  const double v[4] = {1, 2, 3, 4};
  ASSERT_GE(krpWriteDsetDouble(fid, "made", s, v), 0);
  Extent e;
  // The extent call returns the rank: 2 here, -1 for a missing dataset and 0 for a scalar.
  EXPECT_EQ(krpGetDsetExtent(fid, "made", e), 2);
  EXPECT_EQ(e.dims, (std::vector<hsize_t>{2, 2}));
  EXPECT_EQ(e.maxdims, (std::vector<hsize_t>{H5S_UNLIMITED, 2}));
  EXPECT_EQ(krpGetDsetExtent(fid, "missing", e), -1);
  {
    const hid_t sp = H5Screate(H5S_SCALAR);
    H5Dclose(H5Dcreate2(fid, "one", H5T_IEEE_F64LE, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    H5Sclose(sp);
  }
  EXPECT_EQ(krpGetDsetExtent(fid, "one", e), 0);
  EXPECT_EQ(open_in(fid), 1);
  kr_close_file(fid);
}

// Gathers take the gap between blocks in bytes, while scatters take it in values. Both read n
// blocks of `block` values starting at index `first`.
TEST_F(KoraAccess, GatherThenScatterRestoresTheLayout) {
  // Three interleaved records of (a, b, c); the gathers take the (a, b) pairs, skipping c.
  const std::vector<double> rec = {1, 2, 0.5, 3, 4, 0.5, 5, 6, 0.5};
  const std::vector<float> recf(rec.begin(), rec.end());
  const std::vector<double> g = krpGatherStridedDoubles(rec, 3, sizeof(double), 2, 0);
  EXPECT_EQ(g, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  const std::vector<float> gf = krpGatherStridedFloats(recf, 3, sizeof(float), 2, 0);
  EXPECT_EQ(gf, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  std::vector<double> back(9, 0.5);
  // Scattering with a gap of one value restores rec, because the skipped c slots already hold 0.5.
  EXPECT_EQ(krpScatterStridedDoubles(g, back, 3, 1, 2, 0), 0);
  EXPECT_EQ(back, rec);
  std::vector<float> backf(9, 0.5F);
  EXPECT_EQ(krpScatterStridedFloats(gf, backf, 3, 1, 2, 0), 0);
  EXPECT_EQ(backf, recf);
  struct Case {
    int n;
    std::size_t gap_values;
    int block;
    std::size_t first;
    std::vector<double> gathered;  // empty: refused
  };
  // {2, 1, 1, 1} reads index 1 and then index 3, giving {2, 3}. A count of zero gives an empty
  // gather, and its scatter succeeds. {3, 1, 2, 2} starts blocks at 2, 5 and 8, and the last one
  // would need index 9. {4, 1, 2, 0} would need a fourth block at 9.
  const std::vector<Case> cases = {
      {2, 1, 1, 1, {2, 3}}, {1, 0, 9, 0, rec},
      {0, 5, 2, 0, {}},     {3, 1, 2, 2, {}},  // the third block would end past the records
      {4, 1, 2, 0, {}},
  };
  // Gaps and starts so large that the reach would wrap around are refused as well.
  const std::size_t huge = std::numeric_limits<std::size_t>::max();
  // A huge gap or start would overflow the end-offset arithmetic. Such calls give an empty gather
  // and `kr_bad_selection` from a scatter that writes nothing.
  EXPECT_TRUE(krpGatherStridedDoubles(rec, 2, huge, 1, 0).empty());
  EXPECT_TRUE(krpGatherStridedDoubles(rec, 1, 0, 1, huge).empty());
  std::vector<double> target(9, 0.0);
  EXPECT_EQ(krpScatterStridedDoubles(g, target, 2, huge, 1, 0), kr_bad_selection);
  EXPECT_EQ(krpScatterStridedDoubles(g, target, 1, 0, 1, huge), kr_bad_selection);
  EXPECT_EQ(target, std::vector<double>(9, 0.0));
  for (const Case& c : cases) {
    const std::vector<double> got =
        krpGatherStridedDoubles(rec, c.n, c.gap_values * sizeof(double), c.block, c.first);
    EXPECT_EQ(got, c.gathered) << c.n << " blocks of " << c.block << " from " << c.first;
    std::vector<double> target(9, 0.0);
    // The source holds exactly n×block values and is clamped at zero so the vector size can never
    // be negative.
    const std::vector<double> source(static_cast<std::size_t>(std::max(c.n * c.block, 0)), 8.0);
    const kr_status st =
        krpScatterStridedDoubles(source, target, c.n, c.gap_values, c.block, c.first);
    // A refused gather with blocks requested means the scatter must be refused too, with the
    // target left untouched.
    if (c.gathered.empty() && c.n > 0) {
      EXPECT_EQ(st, kr_bad_selection);
      EXPECT_EQ(target, std::vector<double>(9, 0.0));
    } else {
      EXPECT_EQ(st, 0);
    }
  }
}

}  // namespace
}  // namespace kav::test
