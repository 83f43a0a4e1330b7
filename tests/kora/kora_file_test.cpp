// Files, property arrays and typed groups of the model data file library.
//
// Fixtures that the library never writes (a plain HDF5 file, foreign number types) are made
// with the HDF5 C API directly.
#include <hdf5.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "kora/kora_test_util.h"

namespace kav::test {
namespace {

// Adds nothing to KoraTest; the tests use its helpers new_file, path, open_objects and open_in,
// where open_in(fid) counts 1 when only the file itself is open.
class KoraFile : public KoraTest {};

// A plain HDF5 file (no "File Type"), optionally with a "File Type" dataset of the given text.
void write_plain_hdf5(const std::string& name, const char* file_type = nullptr) {
  // H5F_ACC_TRUNC replaces any file left from an earlier run, so each fixture starts empty.
  const hid_t f = H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  if (file_type) {
    const hid_t t = H5Tcopy(H5T_C_S1);
    // The size counts the terminating NUL, so the fixed-length string holds the whole text; for
    // "Other" that is 6 bytes.
    H5Tset_size(t, std::strlen(file_type) + 1);
    const hsize_t one[1] = {1};
    // One element with a maximum of one, so the dataset has the same fixed shape the library gives
    // its own "File Type".
    const hid_t sp = H5Screate_simple(1, one, one);
    const hid_t d = H5Dcreate2(f, "File Type", t, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, file_type);
    H5Dclose(d);
    H5Sclose(sp);
    H5Tclose(t);
  }
  // The file is closed last, after its dataset, space and type handles are released.
  H5Fclose(f);
}

// Creates the file, closes it and reopens it read-only through the second argument `true`; then a
// property write must fail. Comparing the version with `==` is exact here because 2.0 is
// representable.
TEST_F(KoraFile, CreatedFileOpensReadOnlyWithItsVersionAndTag) {
  kora_id fid = new_file("a.h5");
  ASSERT_GT(fid, 0);
  ASSERT_GE(kr_close_file(fid), 0);
  kora_id rid = -1;
  ASSERT_GT(kr_open_file(path("a.h5").c_str(), true, rid), 0);
  EXPECT_GT(rid, 0);
  double version = 0.0;
  EXPECT_GE(kr_get_file_version(rid, version), 0);
  EXPECT_EQ(version, 2.0);
  // A read-only file refuses writes.
  const float v = 1.0F;
  // The last argument is the compression level, -1 as in most writes here; the write must fail
  // because the file was opened read-only.
  EXPECT_LT(kr_write_property_float(rid, "x", 1, &v, -1), 0);
  kr_close_file(rid);
  // Nothing may stay open after closing, so the refused write released whatever it opened.
  EXPECT_EQ(open_objects(), 0);

  KORA_REQUIRE_H5PY();
  // The script sees the file as f and numpy as np. "S5" is the four characters of the tag plus
  // NUL, and the version must be a one-element unchunked float32.
  EXPECT_H5PY(path("a.h5"), R"(
t = f['File Type']
assert t.shape == (1,) and t.maxshape == (1,) and t.chunks is None, t
assert t.dtype == np.dtype('S5'), t.dtype
assert t[0] == b'Kora'
v = f['File Version']
assert v.dtype == np.float32 and v.shape == (1,) and v.chunks is None and v[0] == 2.0
)");
}

TEST_F(KoraFile, OpenRefusesWhatIsNotAKoraFileAndLeavesNothingOpen) {
  // A text file, so that the HDF5 open itself fails, as it does for the missing name.
  std::ofstream(path("text.h5")) << "not an hdf5 file\n";
  write_plain_hdf5(path("plain.h5"));
  write_plain_hdf5(path("other.h5"), "Other");
  struct Case {
    const char* name;
    kr_status expected;
  };
  for (const Case& c : {Case{"missing.h5", kr_not_hdf5}, Case{"text.h5", kr_not_hdf5},
                        Case{"plain.h5", kr_not_kora}, Case{"other.h5", kr_not_kora}}) {
    // Seeded with 123 so that the check below proves a failed open writes a negative id rather
    // than leaving the old value.
    kora_id fid = 123;
    EXPECT_EQ(kr_open_file(path(c.name).c_str(), true, fid), c.expected) << c.name;
    EXPECT_LT(fid, 0) << c.name;
    // Checked per case: a file that is valid HDF5 but carries no or another tag must still be
    // closed before the open reports kr_not_kora.
    EXPECT_EQ(open_objects(), 0) << c.name;
  }
}

TEST_F(KoraFile, CreateWithoutOverwriteRefusesAnExistingFileAndOverwriteEmptiesIt) {
  kora_id fid = new_file("a.h5");
  kora_id g = -1;
  // A group is written so that the overwrite below can be seen to empty the file.
  ASSERT_GT(kr_create_generic_group(fid, "Results", g), 0);
  kr_close_group(g);
  kr_close_file(fid);

  kora_id again = 0;
  // `false` forbids overwriting, so an existing file is refused and the id is set negative.
  EXPECT_LT(kr_create_file(path("a.h5").c_str(), false, again), 0);
  EXPECT_LT(again, 0);
  EXPECT_EQ(open_objects(), 0);

  // `true` truncates the file; reopening it then finds no "Results" group.
  ASSERT_GT(kr_create_file(path("a.h5").c_str(), true, again), 0);
  kr_close_file(again);
  kora_id rid = -1;
  ASSERT_GT(kr_open_file(path("a.h5").c_str(), true, rid), 0);
  EXPECT_LT(kr_open_group(rid, "Results", g), 0);
  kr_close_file(rid);
}

TEST_F(KoraFile, ClosingAFileClosesItsGroups) {
  kora_id fid = new_file("a.h5");
  kora_id g = -1;
  kora_id p = -1;
  // The path "A/B" also creates the intermediate group A.
  ASSERT_GT(kr_create_generic_group(fid, "A/B", g), 0);
  ASSERT_GT(kr_create_property_group(g, p), 0);
  // Three: the file, the generic group and the property group below it.
  EXPECT_EQ(open_in(fid), 3);
  kr_close_file(fid);
  EXPECT_EQ(open_objects(), 0);
  // g was closed with its file, so its id no longer names anything and closing it again fails.
  EXPECT_LT(kr_close_group(g), 0);
}

TEST_F(KoraFile, TheLibraryWorksAgainAfterItWasClosed) {
  kora_id fid = new_file("a.h5");
  // Switches the stored real types away from the default; closing the library must undo this.
  kr_set_file_float_types(true);
  // Closing the library also closes fid, which is why it is reassigned below without a close.
  EXPECT_EQ(kr_close_library(), 0);
  EXPECT_EQ(open_objects(), 0);
  // Started afresh: stored reals little-endian again.
  fid = new_file("b.h5");
  const double v = 0.125;
  ASSERT_GE(kr_write_property_double(fid, "D", 1, &v, -1), 0);
  double r = 0.0;
  EXPECT_GE(kr_read_property_double(fid, "D", 1, &r), 0);
  EXPECT_EQ(r, v);
  kr_close_file(fid);
  KORA_REQUIRE_H5PY();
  // "<f8" is the little-endian 8-byte real, showing that the earlier switch no longer applies.
  EXPECT_H5PY(path("b.h5"), "assert f['D'].dtype == np.dtype('<f8')");
}

TEST_F(KoraFile, PropertyArraysRoundTripAndConvertBetweenSizes) {
  kora_id fid = new_file("a.h5");
  kora_id g = -1;
  ASSERT_GT(kr_create_property_group(fid, g), 0);
  const std::vector<int> ints = {3, -1, 0, 7};
  // 4000000000 lies above the signed int range, so a round trip shows the unsigned values keep all
  // their bits.
  const std::vector<unsigned> uints = {4000000000U, 1U};
  const std::vector<float> floats = {1.5F, -2.25F, 3.0F};
  const std::vector<double> doubles = {0.1, 1e300, -7.0};
  ASSERT_GE(kr_write_property_int(g, "CellTypes", 4, ints.data(), -1), 0);
  ASSERT_GE(kr_write_property_uint(g, "Ids", 2, uints.data(), -1), 0);
  ASSERT_GE(kr_write_property_float(g, "Lats", 3, floats.data(), -1), 0);
  ASSERT_GE(kr_write_property_double(g, "CoordsI", 3, doubles.data(), -1), 0);

  std::vector<int> ri(4);
  EXPECT_GE(kr_read_property_int(g, "CellTypes", 4, ri.data()), 0);
  EXPECT_EQ(ri, ints);
  std::vector<unsigned> ru(2);
  EXPECT_GE(kr_read_property_uint(g, "Ids", 2, ru.data()), 0);
  EXPECT_EQ(ru, uints);
  std::vector<double> rd(3);
  // Floats read as doubles widen; the chosen values are exact in both sizes, so `==` holds.
  EXPECT_GE(kr_read_property_double(g, "Lats", 3, rd.data()), 0);
  EXPECT_EQ(rd, std::vector<double>({1.5, -2.25, 3.0}));
  std::vector<float> rf(3);
  // Doubles read as floats narrow; 0.1 rounds to the same float as the literal 0.1F, so the
  // comparison is exact.
  EXPECT_GE(kr_read_property_float(g, "CoordsI", 3, rf.data()), 0);
  EXPECT_EQ(rf[0], 0.1F);
  EXPECT_EQ(rf[2], -7.0F);

  int n = 0;
  // Success is reported as 1 here, not just a non-negative status, and n receives the element
  // count 4.
  EXPECT_EQ(kr_get_property_number(g, "CellTypes", n), 1);
  EXPECT_EQ(n, 4);
  struct Code {
    const char* name;
    int code;
  };
  // Expected type codes by stored class: int 1, unsigned 5, float 2, double 3.
  for (const Code& c :
       {Code{"CellTypes", 1}, Code{"Ids", 5}, Code{"Lats", 2}, Code{"CoordsI", 3}}) {
    int type = 0;
    EXPECT_EQ(kr_get_property_type(g, c.name, type), 1);
    EXPECT_EQ(type, c.code) << c.name;
  }
  bool exists = false;
  EXPECT_EQ(kr_does_property_exist(g, "Lats", exists), 1);
  EXPECT_TRUE(exists);
  kr_close_file(fid);
}

TEST_F(KoraFile, PropertyReadsCheckClassAndLengthAndLeaveTheArrayAlone) {
  kora_id fid = new_file("a.h5");
  std::vector<float> v(99, 1.0F);
  const std::vector<int> ints = {1, 2, 3};
  ASSERT_GE(kr_write_property_float(fid, "F", 99, v.data(), -1), 0);
  ASSERT_GE(kr_write_property_int(fid, "I", 3, ints.data(), -1), 0);
  std::vector<float> r(100, -5.0F);
  // 99 values are stored, so asking for 100 is a length mismatch reported as kr_bad_dataset.
  EXPECT_EQ(kr_read_property_float(fid, "F", 100, r.data()), kr_bad_dataset);
  // Reading the integer dataset as floats, or the float one as integers below, is a class
  // mismatch.
  EXPECT_EQ(kr_read_property_float(fid, "I", 3, r.data()), kr_bad_class);
  std::vector<int> ri(3, -5);
  EXPECT_EQ(kr_read_property_int(fid, "F", 3, ri.data()), kr_bad_class);
  // The -5 sentinels prove the refused reads wrote nothing into the caller's arrays.
  EXPECT_EQ(r[0], -5.0F);
  EXPECT_EQ(ri[0], -5);
  EXPECT_LT(kr_read_property_float(fid, "Missing", 3, r.data()), 0);
  int n = 42;
  // On failure the count is left untouched, hence the sentinel 42.
  EXPECT_LT(kr_get_property_number(fid, "Missing", n), 0);
  EXPECT_EQ(n, 42);
  // Written once: a second write of the name fails and the first values stay.
  const std::vector<int> other = {9, 9, 9};
  EXPECT_LT(kr_write_property_int(fid, "I", 3, other.data(), -1), 0);
  EXPECT_GE(kr_read_property_int(fid, "I", 3, ri.data()), 0);
  EXPECT_EQ(ri, ints);
  // Only the file is open, so none of the failed calls above left a handle behind.
  EXPECT_EQ(open_in(fid), 1);
  kr_close_file(fid);
}

TEST_F(KoraFile, PropertyTypeCodesOfForeignTypes) {
  const std::string name = path("foreign.h5");
  kora_id fid = new_file("foreign.h5");
  kr_close_file(fid);
  {
    // The library never writes these types, so the datasets are added with the raw HDF5 API into a
    // file the library made.
    const hid_t f = H5Fopen(name.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    const hsize_t one[1] = {1};
    const hid_t sp = H5Screate_simple(1, one, one);
    // Eight bytes: an int at offset 0 and a float at offset 4.
    const hid_t compound = H5Tcreate(H5T_COMPOUND, 8);
    H5Tinsert(compound, "a", 0, H5T_NATIVE_INT);
    H5Tinsert(compound, "b", 4, H5T_NATIVE_FLOAT);
    for (auto [n, t] : {std::pair{"i64", H5T_STD_I64LE}, std::pair{"u16", H5T_STD_U16LE},
                        std::pair{"cmp", compound}}) {
      // Datasets are only created, never written; type and shape are all the checks below read.
      const hid_t d = H5Dcreate2(f, n, t, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
      H5Dclose(d);
    }
    // A rank-0 dataspace, to check the count reported for a dataset with no dimensions.
    const hid_t scalar = H5Screate(H5S_SCALAR);
    H5Dclose(
        H5Dcreate2(f, "scalar", H5T_NATIVE_INT, scalar, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    H5Sclose(scalar);
    H5Tclose(compound);
    H5Sclose(sp);
    H5Fclose(f);
  }
  kora_id rid = -1;
  ASSERT_GT(kr_open_file(name.c_str(), true, rid), 0);
  // A 64-bit signed integer reports the int code 1, a 16-bit unsigned one the unsigned code 5, and
  // a compound 11.
  for (auto [n, code] : {std::pair{"i64", 1}, std::pair{"u16", 5}, std::pair{"cmp", 11}}) {
    int type = 0;
    EXPECT_EQ(kr_get_property_type(rid, n, type), 1);
    EXPECT_EQ(type, code) << n;
  }
  // A scalar dataspace holds one value.
  int count = 0;
  EXPECT_EQ(kr_get_property_number(rid, "scalar", count), 1);
  EXPECT_EQ(count, 1);
  kr_close_file(rid);
}

TEST_F(KoraFile, PropertyStorageFollowsSizeAndCompressionLevel) {
  kora_id fid = new_file("a.h5");
  // One shared buffer of a million values; each case writes only its first n.
  std::vector<float> v(1000000, 0.5F);
  struct Case {
    const char* name;
    int n;
    int level;
  };
  for (const Case& c :
       {Case{"n49", 49, 4}, Case{"n50", 50, 4}, Case{"n2500", 2500, 4}, Case{"n150000", 150000, 4},
        Case{"n1000000", 1000000, -1}, Case{"neg", 60, -3}})
    EXPECT_GE(kr_write_property_float(fid, c.name, c.n, v.data(), c.level), 0) << c.name;
  // Level 0 asks for a filter on contiguous storage: refused, and nothing is made.
  EXPECT_LT(kr_write_property_float(fid, "zero", 10, v.data(), 0), 0);
  bool exists = true;
  // The status is ignored; exists starts true, so reading false proves the name is absent.
  kr_does_property_exist(fid, "zero", exists);
  EXPECT_FALSE(exists);
  kr_close_file(fid);

  KORA_REQUIRE_H5PY();
  // Expected storage: 49 values stay contiguous, 50 use chunks of 10, 2500 chunks of 25 and 150000
  // chunks of 1000, all at level 4. A million values at level -1 and 60 at level -3 stay
  // contiguous, with no filter.
  EXPECT_H5PY(path("a.h5"), R"(
def check(name, chunks, level):
    d = f[name]
    assert d.maxshape == d.shape, (name, d.maxshape)
    assert d.chunks == chunks, (name, d.chunks)
    assert d.compression_opts == level, (name, d.compression_opts)
check('n49', None, None)
check('n50', (10,), 4)
check('n2500', (25,), 4)
check('n150000', (1000,), 4)
check('n1000000', None, None)
check('neg', None, None)
assert 'zero' not in f
)");
}

TEST_F(KoraFile, TypedGroupsTagOnlyTheLastGroupAndCheckAnExistingKind) {
  kora_id fid = new_file("a.h5");
  kora_id g = -1;
  // Creates the untyped "Results" and the typed "Run1" below it in one call.
  ASSERT_GT(kr_create_generic_group(fid, "Results/Run1", g), 0);
  kr_close_group(g);
  // The existing group of the same kind is returned; a leading or doubled "/" names the same.
  ASSERT_GT(kr_create_generic_group(fid, "/Results//Run1", g), 0);
  kr_close_group(g);
  kora_id p = -1;
  // The property group takes no name; the script finds it as "PROPERTIES".
  ASSERT_GT(kr_create_property_group(fid, p), 0);
  kr_close_group(p);
  // An existing group of another kind is refused, and nothing stays open.
  EXPECT_EQ(kr_create_generic_group(fid, "PROPERTIES", g), kr_bad_dataset);
  // An existing group without a kind is refused too.
  EXPECT_LT(kr_create_generic_group(fid, "Results", g), 0);
  // An empty path is refused as well.
  EXPECT_LT(kr_create_generic_group(fid, "", g), 0);
  // Only the file is open, so the refused calls closed what they opened.
  EXPECT_EQ(open_in(fid), 1);
  kr_close_file(fid);

  KORA_REQUIRE_H5PY();
  // "S8" is "Generic" plus NUL; the attribute is on Run1 only, not on the intermediate group.
  EXPECT_H5PY(path("a.h5"), R"(
assert 'Grouptype' not in f['Results'].attrs
gt = f['Results/Run1'].attrs['Grouptype']
assert gt.shape == (1,) and gt.dtype == np.dtype('S8') and gt[0] == b'Generic', (gt, gt.dtype)
assert f['PROPERTIES'].attrs['Grouptype'][0] == b'PROPERTIES'
)");
}

// A file with scalar datasets at several depths, below untyped, "Generic" and "MESH" groups.
class KoraSearch : public KoraTest {
 protected:
  // Builds scalar datasets at three depths below untyped groups, a "Generic" Folder with one
  // vector and one scalar, and a group tagged "MESH" through raw HDF5 that holds "Hidden".
  void SetUp() override {
    KoraTest::SetUp();
    fid_ = new_file("search.h5");
    for (const char* p : {"Results/Depth", "Results/Elevation", "Deep/Run/Salt"}) add(fid_, p);
    kora_id g = -1;
    kr_create_generic_group(fid_, "Folder", g);
    add(g, "Velocity", true);
    add(g, "Wse");
    kr_close_group(g);
    kora_id mesh = H5Gcreate2(fid_, "Mesh", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t t = H5Tcopy(H5T_C_S1);
    // Five bytes: "MESH" and its NUL.
    H5Tset_size(t, 5);
    const hsize_t one[1] = {1};
    const hid_t sp = H5Screate_simple(1, one, one);
    const hid_t a = H5Acreate2(mesh, "Grouptype", t, sp, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(a, t, "MESH");
    H5Aclose(a);
    H5Sclose(sp);
    H5Tclose(t);
    add(mesh, "Hidden");
    H5Gclose(mesh);
  }
  void TearDown() override {
    // The fixture's file is closed before the base teardown runs.
    kr_close_file(fid_);
    KoraTest::TearDown();
  }
  // Creates a scalar or vector dataset under loc and closes the id it returns, so only the file
  // stays open.
  static void add(kora_id loc, const char* p, bool vector = false) {
    kora_id g = -1;
    if (vector)
      kr_create_vector_dataset(loc, p, "m/s", "Hours", -1, g);
    else
      kr_create_scalar_dataset(loc, p, "m", "Hours", -1, g);
    kr_close_group(g);
  }
  // Splits a buffer of fixed-width, NUL-terminated slots; slot i starts at i * width, so with
  // width 18 the second path begins at byte 18.
  static std::vector<std::string> slots(const std::vector<char>& buf, int count, int width) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.emplace_back(buf.data() + i * width);
    return out;
  }
  kora_id fid_ = -1;
};

TEST_F(KoraSearch, FindsDatasetsBelowUntypedAndGenericGroupsOnly) {
  int count = 0;
  int width = 0;
  ASSERT_EQ(kr_get_scalar_dataset_paths_size(fid_, count, width), 1);
  // Four scalar paths: Velocity is a vector, and Hidden lies below the "MESH" group, which the
  // search does not enter.
  EXPECT_EQ(count, 4);
  // The width is the longest path plus its NUL: "Results/Elevation" has 17 characters, giving 18.
  EXPECT_EQ(width, static_cast<int>(std::string("Results/Elevation").size()) + 1);
  // Filled with 'x' so that a slot without its terminator would show up in the strings read back.
  std::vector<char> buf(static_cast<std::size_t>(count * width), 'x');
  ASSERT_EQ(kr_get_scalar_dataset_paths(fid_, count, width, buf.data()), 1);
  // The paths come back in sorted order.
  EXPECT_EQ(slots(buf, count, width),
            std::vector<std::string>(
                {"Deep/Run/Salt", "Folder/Wse", "Results/Depth", "Results/Elevation"}));
  ASSERT_EQ(kr_get_vector_dataset_paths_size(fid_, count, width), 1);
  // The one vector is Folder/Velocity.
  EXPECT_EQ(count, 1);
}

TEST_F(KoraSearch, PathsAreRelativeToTheGroupSearched) {
  kora_id g = -1;
  ASSERT_GT(kr_open_group(fid_, "Results", g), 0);
  int count = 0;
  int width = 0;
  ASSERT_EQ(kr_get_scalar_dataset_paths_size(g, count, width), 1);
  ASSERT_EQ(count, 2);
  std::vector<char> buf(static_cast<std::size_t>(count * width));
  ASSERT_EQ(kr_get_scalar_dataset_paths(g, count, width, buf.data()), 1);
  // Searching from Results drops the "Results/" prefix.
  EXPECT_EQ(slots(buf, count, width), std::vector<std::string>({"Depth", "Elevation"}));
  kr_close_group(g);
}

TEST_F(KoraSearch, SlotsThatAreTooFewOrTooShortAreReportedAsFailures) {
  std::vector<char> buf(200);
  // Three slots are too few for four paths, and 10 bytes are too short for the 18-byte width; both
  // are kr_no_memory.
  EXPECT_EQ(kr_get_scalar_dataset_paths(fid_, 3, 40, buf.data()), kr_no_memory);
  EXPECT_EQ(kr_get_scalar_dataset_paths(fid_, 4, 10, buf.data()), kr_no_memory);
}

TEST_F(KoraFile, StringArraysReadBackAndRefuseWhatDoesNotFit) {
  kora_id fid = new_file("s.h5");
  // Two texts of 5 characters + terminator.
  const char texts[] = "alpha\0beta\0\0";
  ASSERT_GE(kr_write_property_string(fid, "Names", 2, 5, texts), 0);
  const int one = 1;
  ASSERT_GE(kr_write_property_int(fid, "Number", 1, &one, -1), 0);
  int count = 0;
  int length = 0;
  EXPECT_EQ(kr_get_property_string_length(fid, "Names", count, length), 1);
  // Count and length folded into one number: 2 texts with a reported length 6, one more than the 5
  // given when writing.
  EXPECT_EQ(count * 100 + length, 206);
  // Two slots of 6 fill bytes 0 to 11; byte 12 keeps its 'x', so nothing is written past the
  // slots.
  std::vector<char> buffer(13, 'x');
  EXPECT_GE(kr_read_property_string(fid, "Names", 2, 6, buffer.data()), 0);
  EXPECT_STREQ(buffer.data(), "alpha");
  EXPECT_STREQ(buffer.data() + 6, "beta");
  EXPECT_EQ(buffer[12], 'x');
  std::vector<char> alloc;
  EXPECT_GE(kr_read_property_string_alloc(fid, "Names", count, length, alloc), 0);
  // 14 bytes means two slots of 7, one more than the reported length 6, so the second text starts
  // at offset 7.
  ASSERT_EQ(alloc.size(), 14U);
  EXPECT_STREQ(alloc.data() + 7, "beta");

  const int before = open_objects();
  struct Case {
    const char* what;
    kr_status status;
    kr_status expected;
  };
  // Each status is taken in the initializer, in this order, before any is checked.
  const Case cases[] = {
      {"slot too short", kr_read_property_string(fid, "Names", 2, 5, buffer.data()),
       kr_bad_dataset},
      {"other count", kr_read_property_string(fid, "Names", 3, 6, buffer.data()), kr_bad_dataset},
      {"integers", kr_read_property_string(fid, "Number", 1, 6, buffer.data()), kr_bad_class},
      {"integers sized", kr_get_property_string_length(fid, "Number", count, length), kr_bad_class},
      {"no texts", kr_write_property_string(fid, "Empty", 0, 5, texts), kr_bad_selection},
      {"written twice", kr_write_property_string(fid, "Names", 2, 5, texts), any_failure},
  };
  for (const Case& c : cases) expect_status(c.status, c.expected, c.what);
  // The count taken before the failures must be unchanged, so none of them leaked a handle.
  EXPECT_EQ(open_objects(), before);
  kr_close_file(fid);
}

// Object paths, the listing of open objects and closing them all, files held in memory, and the
// two typed groups that only this family makes.
TEST_F(KoraFile, ObjectPathsOpenObjectsAndClosingThemAll) {
  kora_id fid = new_file("objects.h5"), g = -1;
  ASSERT_GE(kr_create_generic_group(fid, "Datasets/Depth", g), 0);
  int length = 0;
  // 15 is the 14 characters of "Datasets/Depth" plus NUL, given both as the return and through
  // length.
  EXPECT_EQ(kr_get_object_path_length(g, length), 15);
  EXPECT_EQ(length, 15);
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  // A 15-byte buffer holds the whole path; 6 bytes truncate it to 5 characters plus NUL and still
  // return 0, while 1 byte returns -1.
  EXPECT_EQ(kr_get_object_path(g, 15, buffer), 0);
  EXPECT_STREQ(buffer, "Datasets/Depth");
  EXPECT_EQ(kr_get_object_path(g, 6, buffer), 0);
  EXPECT_STREQ(buffer, "Datas");
  EXPECT_EQ(kr_get_object_path(g, 1, buffer), -1);
  kora_id m = -1, s = -1;
  ASSERT_GE(kr_create_material_simulation_group(fid, "Sim", m), 0);
  ASSERT_GE(kr_create_station_group(fid, "Gauges/A", s), 0);
  // The file, Datasets/Depth, Sim and Gauges/A.
  std::vector<kr_open_object_record> r(4);
  // Four objects are open, so room for three records gives -2.
  EXPECT_EQ(kr_get_open_objects(fid, 3, r.data()), -2);
  ASSERT_EQ(kr_get_open_objects(fid, 4, r.data()), 1);
  int files = 0, groups = 0;
  bool saw_sim = false;
  // Type 1 counts as a file and 2 as a group; names carry a leading "/".
  for (const auto& o : r) {
    files += o.type == 1 ? 1 : 0;
    groups += o.type == 2 ? 1 : 0;
    saw_sim = saw_sim || std::string(o.name) == "/Sim";
  }
  EXPECT_EQ(files, 1);
  EXPECT_EQ(groups, 3);
  EXPECT_TRUE(saw_sim);
  // A failure leaves a message; closing everything clears the list and leaves nothing open.
  kora_id bad = -1;
  // The failed open leaves at least one error message.
  EXPECT_LT(kr_open_group(fid, "Missing", bad), 0);
  int messages = 0;
  kr_get_num_error_messages(messages);
  EXPECT_GT(messages, 0);
  // Closing all objects of the file returns 1 and also empties the message list.
  EXPECT_EQ(kr_close_file_objects(fid), 1);
  EXPECT_EQ(open_objects(), 0);
  kr_get_num_error_messages(messages);
  EXPECT_EQ(messages, 0);

  KORA_REQUIRE_H5PY();
  EXPECT_H5PY(path("objects.h5"), R"(
assert f['Sim'].attrs['Grouptype'][0] == b'Material Simulation'
assert f['Gauges/A'].attrs['Grouptype'][0] == b'Station'
assert 'Grouptype' not in f['Gauges'].attrs
)");
}

TEST_F(KoraFile, AFileInMemoryWorksAndLeavesNothingOnDisk) {
  kora_id fid = -1;
  ASSERT_GE(kr_create_file_in_memory(path("memory.h5").c_str(), fid), 0);
  kora_id g = -1;
  ASSERT_GE(kr_create_generic_group(fid, "Results", g), 0);
  double version = 0.0;
  EXPECT_GE(kr_get_file_version(fid, version), 0);
  EXPECT_EQ(version, 2.0);
  kr_close_file(fid);
  // The in-memory file leaves no file at that path once closed.
  EXPECT_FALSE(std::ifstream(path("memory.h5")).good());
  // The stored-real types are the little-endian IEEE ones by default.
  EXPECT_GT(H5Tequal(kr_get_float_file_type(), H5T_IEEE_F32LE), 0);
  EXPECT_GT(H5Tequal(kr_get_double_file_type(), H5T_IEEE_F64LE), 0);
}

TEST_F(KoraFile, DebugLineAppendsTextAndNumber) {
  char* old = getcwd(nullptr, 0);
  // The debug file name has no directory part on POSIX systems, so it is created in the working
  // directory; switching to the test directory keeps it there.
  ASSERT_EQ(chdir(path("").c_str()), 0);
  kr_debug_line("step", 12);
  kr_debug_line("cell", -3);
  std::ifstream in("c:\\dbg.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each call appends one line of text, a colon and the number.
  EXPECT_EQ(text, "step:12\ncell:-3\n");
  // The old directory is restored so later tests resolve paths as before; getcwd(nullptr, 0)
  // allocated it, so it is released with free.
  ASSERT_EQ(chdir(old), 0);
  std::free(old);
}

}  // namespace
}  // namespace kav::test
