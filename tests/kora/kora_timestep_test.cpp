// Time-step helpers of the members of a dataset group: access to unions of blocks, the block
// writer, the counted appends of rows and planes, and the block reader of doubles with its
// console lines; written and read back through files, and once through h5dump.
#include "kora/kora_timestep.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <vector>

#include "kora/kora_rows_util.h"

namespace kav::test {
namespace {

// Adds nothing to KoraTest. The expected contents below show that make_dataset leaves each dataset
// holding 1, 2, 3, ... in row-major order.
class KoraTimestep : public KoraTest {};

// Writes four floats into a union of two blocks of a 3x4 float dataset and reads them back. It
// then runs the same accessor, in both directions, on blocks, buffers and datasets it must refuse,
// and on empty selections that must move nothing. The selection helper is checked on its own, and
// h5dump reads the closed file last.
TEST_F(KoraTimestep, BlocksWrittenAsAUnionReadBack) {
  kora_id fid = new_file("b.h5");
  // Only Values is valid. Ints and Cube exist to be refused for their integer class and their rank
  // of three.
  make_dataset(fid, "Values", H5T_IEEE_F32LE, {3, 4}, {H5S_UNLIMITED, 4});
  make_dataset(fid, "Ints", H5T_STD_I32LE, {3, 4}, {3, 4});
  make_dataset(fid, "Cube", H5T_IEEE_F32LE, {2, 2, 2}, {2, 2, 2});
  // Two blocks: row 0, columns 2-3, and rows 1-2 of column 0; each point once, in row order.
  const std::vector<Box2> two = {{{0, 2}, {1, 2}}, {{1, 0}, {2, 1}}};
  std::vector<float> w = {-1, -2, -3, -4};
  // The values go to the points of the union in row order: (0,2) gets -1, (0,3) gets -2, (1,0)
  // gets -3 and (2,0) gets -4. That is why flat indices 2, 3, 4 and 8 change below.
  ASSERT_GE(krtAccessDset2DFloatPortions(fid, true, "Values", two, w.size(), w.data()), 0);
  std::vector<float> r(4, 0.0F);
  // Reading with the same blocks returns the points in the same order, so the buffer equals what
  // was written.
  ASSERT_GE(krtAccessDset2DFloatPortions(fid, false, "Values", two, r.size(), r.data()), 0);
  EXPECT_EQ(r, w);
  EXPECT_EQ(read_all(fid, "Values"),
            (std::vector<double>{1, 2, -1, -2, -3, 6, 7, 8, -4, 10, 11, 12}));

  using Blocks = std::vector<Box2>;
  // One refused call: a label, the member, its blocks, the buffer's element count, and the status
  // expected from both the read and the write.
  struct Case {
    const char* what;
    const char* name;
    Blocks blocks;
    std::size_t capacity;
    kr_status status;
  };
  // Start {2,0} with count {2,1} asks for rows 2 and 3 of a 3-row dataset, so the unlimited row
  // maximum does not let the accessor grow it. The two blocks need four elements, more than a
  // capacity of 3.
  const std::vector<Case> refused = {
      {"a block outside", "Values", {{{2, 0}, {2, 1}}}, 8, kr_bad_selection},
      {"too small a buffer", "Values", two, 3, kr_bad_selection},
      {"integer class", "Ints", two, 8, kr_bad_dataset},
      {"three dimensions", "Cube", two, 8, kr_bad_dataset},
      {"missing", "None", two, 8, kr_bad_dataset},
  };
  // Filled with 9, so a refused write would show as 9s in Values and a refused read would
  // overwrite some of these values; both are checked after the loop.
  std::vector<float> eight(8, 9.0F);
  for (const Case& c : refused) {
    for (const bool write : {false, true}) {
      EXPECT_EQ(
          krtAccessDset2DFloatPortions(fid, write, c.name, c.blocks, c.capacity, eight.data()),
          c.status)
          << c.what << (write ? " (write)" : " (read)");
    }
  }
  // No blocks, or an empty one, move nothing.
  EXPECT_EQ(krtAccessDset2DFloatPortions(fid, true, "Values", {}, 8, eight.data()), 0);
  // A row count of zero makes the block empty, and the call returns 0 with nothing written.
  EXPECT_EQ(krtAccessDset2DFloatPortions(fid, true, "Values", {{{1, 1}, {0, 2}}}, 8, eight.data()),
            0);
  // No refused or empty write changed the contents left by the first write.
  EXPECT_EQ(read_all(fid, "Values"),
            (std::vector<double>{1, 2, -1, -2, -3, 6, 7, 8, -4, 10, 11, 12}));
  // No refused read and no empty call wrote into the buffer.
  EXPECT_EQ(eight, std::vector<float>(8, 9.0F));

  // The selection itself: 1 and a space holding the union, or nothing held on failure.
  const hid_t d = H5Dopen2(fid, "Values", H5P_DEFAULT);
  SpaceHandle sp;
  // On success the status is 1 and sp holds the union's selection: 2 + 2 = 4 points, since the
  // blocks do not overlap.
  EXPECT_EQ(krtSelectHyperslabs2D(d, two, sp), 1);
  ASSERT_TRUE(sp.ok());
  EXPECT_EQ(H5Sget_select_npoints(sp.get()), 4);
  // Columns 3 and 4 of a 4-column dataset reach outside the extent, and the call releases the
  // space sp held from the previous call.
  EXPECT_EQ(krtSelectHyperslabs2D(d, {{{0, 3}, {1, 2}}}, sp), kr_bad_selection);
  EXPECT_FALSE(sp.ok());
  H5Dclose(d);
  const hid_t cube = H5Dopen2(fid, "Cube", H5P_DEFAULT);
  // A rank-3 dataset is refused as a dataset, again leaving sp empty.
  EXPECT_EQ(krtSelectHyperslabs2D(cube, two, sp), kr_bad_dataset);
  EXPECT_FALSE(sp.ok());
  H5Dclose(cube);
  // Only the file itself is counted as open, so no dataset or space from the calls above stayed
  // open.
  EXPECT_EQ(open_in(fid), 1);
  kr_close_file(fid);

  // The rest needs the h5dump tool and is skipped without it.
  KORA_REQUIRE_H5DUMP();
  bool ok = false;
  // Standard error is merged into the captured text, so a failure message shows in the assertion
  // output.
  const std::string out = run("h5dump -d /Values '" + path("b.h5") + "' 2>&1", ok);
  ASSERT_TRUE(ok) << out;
  // h5dump prefixes each row with the index of its first element, so each string pins one whole
  // row of the contents read_all returned.
  for (const char* want : {"(0,0): 1, 2, -1, -2,", "(1,0): -3, 6, 7, 8,", "(2,0): -4, 10, 11, 12"})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

// The cases run in order against shared datasets, so each expected extent includes the growth made
// by the cases before it.
TEST_F(KoraTimestep, TheBlockWriterGrowsToHoldTheBlock) {
  kora_id fid = new_file("w.h5");
  const int three = 3;
  ASSERT_GE(krpWriteAttInt(fid, "NumTimes", 1, &three), 0);
  // Values can gain rows without limit but has a fixed width of 3. Wide can gain columns without
  // limit but has at most 4 rows.
  make_dataset(fid, "Values", H5T_IEEE_F32LE, {2, 3}, {H5S_UNLIMITED, 3});
  make_dataset(fid, "Wide", H5T_IEEE_F32LE, {1, 2}, {4, H5S_UNLIMITED});
  make_dataset(fid, "Ints", H5T_STD_I32LE, {2, 3}, {H5S_UNLIMITED, 3});
  // Six values cover the largest block, 2 rows by 2 columns; smaller blocks use only the leading
  // ones.
  const std::vector<float> v = {7, 8, 9, 10, 11, 12};
  struct Case {
    const char* what;
    const char* name;
    // Start and count of the rows, then start and count of the columns.
    hsize_t rs, rc, cs, cc;
    kr_status status;
    std::vector<hsize_t> dims;  // after the call
  };
  // Wide's case writes rows 1-2 and columns 1-2, so it grows from 1x2 to 3x3 in one call. Columns
  // 2-3 would need a fourth column where Values allows three, and rows 3-4 would need five rows
  // where Wide allows four, so both leave the extent as it was.
  const std::vector<Case> cases = {
      // The step being written is row NumTimes - 1 = 2, one past the stored rows.
      {"the counted step", "Values", 2, 1, 0, 3, 0, {3, 3}},
      {"within the extent", "Values", 0, 1, 1, 2, 0, {3, 3}},
      {"rows and columns", "Wide", 1, 2, 1, 2, 0, {3, 3}},
      {"beyond the column maximum", "Values", 0, 1, 2, 2, kr_bad_dataset, {3, 3}},
      {"beyond the row maximum", "Wide", 3, 2, 0, 1, kr_bad_dataset, {3, 3}},
      {"an integer member", "Ints", 0, 1, 0, 1, kr_bad_dataset, {2, 3}},
      {"a missing member", "None", 0, 1, 0, 1, kr_bad_dataset, {}},
  };
  for (const Case& c : cases) {
    const kr_status st = krtWriteDset2DFloatPortion(fid, c.name, c.rs, c.rc, c.cs, c.cc, v.data());
    // A successful write only has to return a non-negative status.
    if (c.status == 0) {
      EXPECT_GE(st, 0) << c.what;
    } else {
      EXPECT_EQ(st, c.status) << c.what;
    }
    // A missing member has no extent, so dims_of reports an empty list.
    EXPECT_EQ(dims_of(fid, c.name), c.dims) << c.what;
  }
  // Row 0 was 1, 2, 3, and its columns 1-2 took 7, 8. Row 1 is untouched. Row 2 was added by the
  // first case as 7, 8, 9.
  EXPECT_EQ(read_all(fid, "Values"), (std::vector<double>{1, 7, 8, 4, 5, 6, 7, 8, 9}));
  // Row 0 keeps its original 1, 2. New cells outside the block read 0, and the block holds 7, 8
  // and 9, 10.
  EXPECT_EQ(read_all(fid, "Wide"), (std::vector<double>{1, 2, 0, 0, 7, 8, 0, 9, 10}));
  EXPECT_EQ(open_in(fid), 1);
  kr_close_file(fid);
}

// Each case gets a group of its own, so its NumTimes attribute and its member M do not affect
// other cases. Without NumTimes the rows go after the stored extent. With it they start at row
// NumTimes - 1, overwriting stored rows there and growing M only as far as the last written row
// needs.
TEST_F(KoraTimestep, CountedAppendsWriteFromTheRowAfterTheCountedSteps) {
  // The float and double sources hold the same values, so expected contents do not depend on the
  // form's type.
  const std::vector<float> f = {-1, -2, -3, -4, -5, -6};
  const std::vector<double> d = {-1, -2, -3, -4, -5, -6};
  const std::vector<unsigned char> u = {21, 22, 23, 24};
  const hsize_t inf = H5S_UNLIMITED;
  struct Case {
    const char* what;
    int num_times;  // -1: the group has none
    hid_t type;
    std::vector<hsize_t> dims, maxdims;
    // Calls the form under test on the case's group; the form writes to that group's member M.
    std::function<kr_status(hid_t)> append;
    kr_status status;
    // The extent after the call, then the whole contents widened to doubles.
    std::vector<hsize_t> after;
    std::vector<double> values;
  };
  // In "double planes", a NumTimes of 1 puts the start at row 0. The stored plane 1, 2 becomes -1,
  // -2, and one plane is added. Refused cases keep their original extent and contents, and zero
  // rows give kr_no_values.
  const std::vector<Case> cases = {
      {"rows after the whole extent",
       -1,
       H5T_IEEE_F32LE,
       {2, 2},
       {inf, 2},
       [&](hid_t g) { return krtExtendWriteDset2DFloat(g, "M", 1, 2, f.data()); },
       0,
       {3, 2},
       {1, 2, 3, 4, -1, -2}},
      // "NumTimes" 2 raised for the second step: the row is 1, and a third stored row stays.
      {"the counted row",
       2,
       H5T_IEEE_F32LE,
       {3, 2},
       {inf, 2},
       [&](hid_t g) { return krtExtendWriteDset2DFloat(g, "M", 1, 2, f.data()); },
       0,
       {3, 2},
       {1, 2, -1, -2, 5, 6}},
      {"two double rows",
       2,
       H5T_IEEE_F64LE,
       {1, 3},
       {inf, 3},
       [&](hid_t g) { return krtAppendDset2DDouble(g, "M", 2, 3, d.data()); },
       0,
       {3, 3},
       {1, 2, 3, -1, -2, -3, -4, -5, -6}},
      {"flag rows",
       -1,
       H5T_STD_U8LE,
       {1, 2},
       {inf, 2},
       [&](hid_t g) { return krtAppendDset2DUChar(g, "M", 2, 2, u.data()); },
       0,
       {3, 2},
       {1, 2, 21, 22, 23, 24}},
      {"double planes",
       1,
       H5T_IEEE_F64LE,
       {1, 1, 2},
       {inf, 1, 2},
       [&](hid_t g) { return krtAppendDset3DDouble(g, "M", 2, 1, 2, d.data()); },
       0,
       {2, 1, 2},
       {-1, -2, -3, -4}},
      {"float planes",
       -1,
       H5T_IEEE_F32LE,
       {1, 2, 1},
       {inf, 2, 1},
       [&](hid_t g) { return krtAppendDset3DFloat(g, "M", 1, 2, 1, f.data()); },
       0,
       {2, 2, 1},
       {1, 2, -1, -2}},
      {"a row width other than the column count",
       -1,
       H5T_IEEE_F32LE,
       {1, 2},
       {inf, 2},
       [&](hid_t g) { return krtExtendWriteDset2DFloat(g, "M", 1, 3, f.data()); },
       kr_bad_dataset,
       {1, 2},
       {1, 2}},
      {"a member that cannot grow",
       -1,
       H5T_IEEE_F32LE,
       {1, 2},
       {1, 2},
       [&](hid_t g) { return krtAppendDset2DDouble(g, "M", 1, 2, d.data()); },
       kr_bad_dataset,
       {1, 2},
       {1, 2}},
      {"reals into flags",
       -1,
       H5T_STD_U8LE,
       {1, 2},
       {inf, 2},
       [&](hid_t g) { return krtAppendDset2DDouble(g, "M", 1, 2, d.data()); },
       kr_bad_dataset,
       {1, 2},
       {1, 2}},
      {"planes of another size",
       -1,
       H5T_IEEE_F64LE,
       {1, 1, 2},
       {inf, 1, 2},
       [&](hid_t g) { return krtAppendDset3DDouble(g, "M", 1, 2, 1, d.data()); },
       kr_bad_dataset,
       {1, 1, 2},
       {1, 2}},
      {"no rows",
       -1,
       H5T_IEEE_F32LE,
       {1, 2},
       {inf, 2},
       [&](hid_t g) { return krtExtendWriteDset2DFloat(g, "M", 0, 2, f.data()); },
       kr_no_values,
       {1, 2},
       {1, 2}},
  };
  kora_id fid = new_file("c.h5");
  for (const Case& c : cases) {
    const hid_t g = H5Gcreate2(fid, c.what, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(g, 0);
    // The attribute is left off for -1, so the form has no counted steps to start from.
    if (c.num_times >= 0) krpWriteAttInt(g, "NumTimes", 1, &c.num_times);
    make_dataset(g, "M", c.type, c.dims, c.maxdims);
    const kr_status st = c.append(g);
    if (c.status == 0) {
      EXPECT_GE(st, 0) << c.what;
    } else {
      EXPECT_EQ(st, c.status) << c.what;
    }
    // The extent is checked for refused cases too, which shows a refused append does not grow the
    // member.
    EXPECT_EQ(dims_of(g, "M"), c.after) << c.what;
    EXPECT_EQ(read_all(g, "M"), c.values) << c.what;
    // Closing each group keeps the final open count down to the file alone.
    H5Gclose(g);
  }
  EXPECT_EQ(open_in(fid), 1);
  kr_close_file(fid);
}

// NumTimes is 2 but Values stores four rows, and reads reach any stored row. Each failure prints
// one line on standard output naming the reader and the check that failed. Each case matches the
// whole captured output against a pattern; the pattern is empty for a success.
TEST_F(KoraTimestep, TheDoubleBlockReaderReportsItsFailuresOnStandardOutput) {
  kora_id fid = new_file("r.h5");
  const int two = 2;
  ASSERT_GE(krpWriteAttInt(fid, "NumTimes", 1, &two), 0);
  make_dataset(fid, "Values", H5T_IEEE_F32LE, {4, 3}, {H5S_UNLIMITED, 3});
  make_dataset(fid, "Ints", H5T_STD_I32LE, {4, 3}, {4, 3});
  make_dataset(fid, "Cube", H5T_IEEE_F32LE, {2, 2, 2}, {2, 2, 2});
  {
    // A null dataspace gives a dataset with no extent, which the reader refuses at its
    // simple-space check.
    const hid_t sp = H5Screate(H5S_NULL);
    H5Dclose(H5Dcreate2(fid, "Empty", H5T_IEEE_F32LE, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    H5Sclose(sp);
  }
  // The dot is escaped and the line number is left open, so the pattern does not depend on where
  // the check sits in its source.
  const std::string head = "kora_timestep\\.cpp:[0-9]+: ERROR in krtReadDset2DDoublePortion: ";
  struct Case {
    const char* what;
    const char* name;
    hsize_t rs, rc, cs, cc;
    kr_status status;
    std::string line;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {
      // One location over four steps, past the counted two: the block is not cut to them.
      {"one location's history", "Values", 0, 4, 1, 1, 0, "", {2, 5, 8, 11}},
      {"part of one step", "Values", 1, 1, 0, 2, 0, "", {4, 5}},
      {"an empty block", "Values", 1, 0, 0, 2, 0, "", {}},
      {"a block outside",
       "Values",
       3,
       2,
       0,
       1,
       kr_bad_selection,
       head + "H5Sselect_valid < 0\n",
       {}},
      {"a missing member", "None", 0, 1, 0, 1, kr_bad_dataset, head + "H5Dopen = -?[0-9]+\n", {}},
      {"an integer member",
       "Ints",
       0,
       1,
       0,
       1,
       kr_bad_dataset,
       head + "H5Tget_class H5T_FLOAT != 0\n",
       {}},
      {"three dimensions",
       "Cube",
       0,
       1,
       0,
       1,
       kr_bad_dataset,
       head + "krtGetSimpleDataspaceInfoFromName 0 < 0 \\|\\| Rank 3 != 2\n",
       {}},
      {"no extent", "Empty", 0, 1, 0, 1, kr_bad_dataset, head + "H5Sis_simple <= 0\n", {}},
  };
  for (const Case& c : cases) {
    // One slot beyond the expected values, preset to -7, catches a reader that writes past the
    // block.
    std::vector<double> out(c.values.size() + 1, -7.0);
    ::testing::internal::CaptureStdout();
    const kr_status st =
        krtReadDset2DDoublePortion(fid, c.name, c.rs, c.rc, c.cs, c.cc, out.data());
    // Ends the capture, so later output reaches the console again.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    if (c.status == 0) {
      EXPECT_GE(st, 0) << c.what;
    } else {
      EXPECT_EQ(st, c.status) << c.what;
    }
    // The extra slot must still hold -7 in every case, failures included.
    EXPECT_EQ(out.back(), -7.0) << c.what;
    out.pop_back();
    // Values are compared only for successful reads; the content of a failure's buffer is not
    // checked.
    if (c.status == 0) {
      EXPECT_EQ(out, c.values) << c.what;
    }
    // regex_match needs the whole output to match, so a success prints nothing and a failure
    // prints exactly one line.
    EXPECT_TRUE(std::regex_match(printed, std::regex(c.line))) << c.what << ": " << printed;
  }
  EXPECT_EQ(open_in(fid), 1);
  kr_close_file(fid);
}

}  // namespace
}  // namespace kav::test
