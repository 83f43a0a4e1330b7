// The library's HDF5 access layer: the error-message list, quiet probes, dataset creation from
// a settings record (checked with h5py), growth before a write, and the shape checks.
#include "kora/kora_private.h"

#include <vector>

#include "kora/kora_test_util.h"

namespace kav::test {
namespace {

// Adds nothing to KoraTest; it only names the suite.
class KoraPrivate : public KoraTest {};

TEST_F(KoraPrivate, TheErrorListHoldsAtMost256MessagesOf255Characters) {
  // The error list is not tied to any file, so it is cleared first to start from zero.
  krpClearErrorList();
  std::vector<std::string> got;
  // On an empty list, even a request for zero messages returns -1.
  EXPECT_EQ(kr_get_error_messages(0, got), -1);
  // That is 300 appends in total; the front survives as 255 characters below, so the list keeps
  // the earliest 256 messages and truncates each one.
  krpAppendErrorMessage(std::string(300, 'x'));
  for (int i = 1; i < 300; ++i) krpAppendErrorMessage("m");
  int n = 0;
  EXPECT_EQ(kr_get_num_error_messages(n), 256);
  EXPECT_EQ(n, 256);
  // Asking for fewer than are held fails and leaves the output empty; only the exact count
  // succeeds.
  EXPECT_EQ(kr_get_error_messages(255, got), -1);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(kr_get_error_messages(256, got), 1);
  EXPECT_EQ(got.front().size(), 255U);
  krpClearErrorList();
  EXPECT_EQ(kr_get_num_error_messages(n), 0);
}

TEST_F(KoraPrivate, FailuresAfterAFileOpensFillTheListButProbesDoNot) {
  kora_id fid = new_file("e.h5");
  // Starting at -1 shows that the call really writes 0: creating the file logged nothing.
  int n = -1;
  kr_get_num_error_messages(n);
  EXPECT_EQ(n, 0);
  bool exists = true;
  kr_does_property_exist(fid, "Missing", exists);
  EXPECT_FALSE(exists);
  float f = 0.0F;
  // The existence probe and the float attribute read fail quietly, without adding messages.
  EXPECT_EQ(krpReadAttFloat(fid, "Missing", 1, &f), -1);
  kr_get_num_error_messages(n);
  EXPECT_EQ(n, 0);

  kora_id g = -1;
  // A failed group open copies HDF5's error stack into the list, three lines per entry: "#000:",
  // then major, then minor.
  EXPECT_LT(kr_open_group(fid, "Missing", g), 0);
  kr_get_num_error_messages(n);
  ASSERT_GE(n, 3);
  EXPECT_EQ(n % 3, 0);
  std::vector<std::string> messages;
  ASSERT_EQ(kr_get_error_messages(n, messages), 1);
  EXPECT_EQ(messages[0].rfind("  #000: ", 0), 0U) << messages[0];
  EXPECT_EQ(messages[1].rfind("    major(", 0), 0U) << messages[1];
  EXPECT_EQ(messages[2].rfind("    minor(", 0), 0U) << messages[2];

  // An absent integer attribute is an ordinary failure: HDF5's report goes to the list.
  int value = 0;
  // The int reader, unlike the float reader above, logs its failure.
  EXPECT_LT(krpReadAttInt(fid, "Missing", 1, &value), 0);
  int after = 0;
  kr_get_num_error_messages(after);
  EXPECT_GT(after, n);
  kr_close_file(fid);
}

TEST_F(KoraPrivate, AttributesCheckClassAndLength) {
  kora_id fid = new_file("a.h5");
  const int two[2] = {1, 2};
  ASSERT_GE(krpWriteAttInt(fid, "I", 2, two), 0);
  int one = 0;
  // The stored length 2 does not match the requested 1, giving kr_bad_selection; reading an
  // integer attribute as a double gives kr_bad_class.
  EXPECT_EQ(krpReadAttInt(fid, "I", 1, &one), kr_bad_selection);
  double d = 0.0;
  EXPECT_EQ(krpReadAttDouble(fid, "I", 1, &d), kr_bad_class);
  // The int writer replaces, also with another length; the others create once.
  const int three = 3;
  ASSERT_GE(krpWriteAttInt(fid, "I", 1, &three), 0);
  EXPECT_GE(krpReadAttInt(fid, "I", 1, &one), 0);
  EXPECT_EQ(one, 3);
  const double x = 1.5;
  EXPECT_GE(krpWriteAttDouble(fid, "D", 1, &x), 0);
  // A second write to an existing double attribute fails, and so does one to a string attribute,
  // which keeps "a".
  EXPECT_LT(krpWriteAttDouble(fid, "D", 1, &d), 0);
  ASSERT_GE(krpWriteAttString(fid, "S", "a"), 0);
  EXPECT_LT(krpWriteAttString(fid, "S", "b"), 0);
  std::string s;
  EXPECT_GE(krpReadAttString(fid, "S", s), 0);
  EXPECT_EQ(s, "a");
  kr_close_file(fid);
}

TEST_F(KoraPrivate, StringDatasetsMustHoldOneString) {
  kora_id fid = new_file("s.h5");
  // A fixed-size 4-byte string type is used to build two datasets the reader must refuse.
  const hid_t t = H5Tcopy(H5T_C_S1);
  H5Tset_size(t, 4);
  const hsize_t two[1] = {2};
  const hid_t sp = H5Screate_simple(1, two, two);
  H5Dclose(H5Dcreate2(fid, "two", t, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  const hid_t scalar = H5Screate(H5S_SCALAR);
  H5Dclose(H5Dcreate2(fid, "scalar", t, scalar, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  H5Sclose(scalar);
  H5Sclose(sp);
  H5Tclose(t);
  std::string text;
  // Two strings give kr_bad_selection and a scalar space gives kr_bad_dataspace, so only one
  // string in a one-dimensional space is read.
  EXPECT_EQ(krpReadDsetString(fid, "two", text), kr_bad_selection);
  EXPECT_EQ(krpReadDsetString(fid, "scalar", text), kr_bad_dataspace);
  EXPECT_GE(krpReadDsetString(fid, "File Type", text), 0);
  EXPECT_EQ(text, "Kora");
  kr_close_file(fid);
}

TEST_F(KoraPrivate, CreationSettingsBecomeTheDatasetsFilters) {
  kora_id fid = new_file("c.h5");
  krpDsetCreateSettings s;
  // Rank 2, chunked, deflate level 5.
  krpInitCreateSettings(s, 2, true, 5);
  // Dimension index 2 is out of range for rank 2.
  EXPECT_EQ(krpSetCreateDim(s, 2, 1, 1, 1), kr_bad_selection);
  // Rows 100 of an unlimited maximum in chunks of 10, by a fixed 40: 4000 floats, stored as chunks
  // of (10, 40) with maxshape (None, 40).
  krpSetCreateDim(s, 0, 100, H5S_UNLIMITED, 10);
  krpSetCreateDim(s, 1, 40, 40, 40);
  krpSetCreateShuffle(s, true);
  krpSetCreateSzip(s, true);
  const float fill = -7.0F;
  krpSetCreateFillValue(s, H5T_NATIVE_FLOAT, &fill);
  std::vector<float> v(4000);
  // Values cycle through 0 to 16; row 3 holds flat indices 120 to 159, which the script checks mod
  // 17.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 17);
  ASSERT_GE(krpCreateAndWriteDset(fid, "all", s, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, v.data()), 0);
  // Shuffle alone, without deflate or szip, is no filter at all.
  krpInitCreateSettings(s, 1, true, -1);
  krpSetCreateDim(s, 0, 20, 20, 20);
  krpSetCreateShuffle(s, true);
  ASSERT_GE(krpCreateAndWriteDset(fid, "plain", s, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, v.data()),
            0);
  kr_close_file(fid);

  KORA_REQUIRE_H5PY();
  // szip is expected only when the encoder is available, so the script's assertion is built from
  // this answer.
  const std::string szip = krpSzipEncoderAvailable() ? "True" : "False";
  EXPECT_H5PY(path("c.h5"), R"(
d = f['all']
flt = d._filters
assert d.chunks == (10, 40) and d.maxshape == (None, 40), d.chunks
assert 'shuffle' in flt and flt['gzip'] == 5, flt
assert ('szip' in flt) == )" + szip +
                                R"(, flt
assert d.fillvalue == -7.0
assert (d[3] == np.arange(120, 160) % 17).all()
assert f['plain']._filters == {}, f['plain']._filters
)");
}

TEST_F(KoraPrivate, PortionWritesGrowWithinTheMaximumOnly) {
  kora_id fid = new_file("p.h5");
  krpDsetCreateSettings s;
  krpInitCreateSettings(s, 2, true, -1);
  // Rows start at 2, may grow to 5, and are chunked one at a time.
  krpSetCreateDim(s, 0, 2, 5, 1);
  krpSetCreateDim(s, 1, 3, 3, 3);
  const std::vector<float> zeros(6, 0.0F);
  ASSERT_GE(krpCreateAndWriteDset(fid, "A", s, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, zeros.data()),
            0);
  const std::vector<float> rows(6, 1.0F);
  // Writing rows 2 and 3 lies beyond the current 2 rows, so the dataset grows to 4, within the
  // maximum of 5.
  const hsize_t start[2] = {2, 0};
  const hsize_t count[2] = {2, 3};
  EXPECT_GE(krpWriteDsetPortion(fid, "A", 2, 2, true, H5T_NATIVE_FLOAT, start, count, rows.data()),
            0);
  // Reads the extent straight through HDF5, not through the library being tested.
  const auto dims = [&] {
    const hid_t d = H5Dopen2(fid, "A", H5P_DEFAULT);
    const hid_t sp = H5Dget_space(d);
    hsize_t out[2] = {0, 0};
    H5Sget_simple_extent_dims(sp, out, nullptr);
    H5Sclose(sp);
    H5Dclose(d);
    return std::vector<hsize_t>(out, out + 2);
  };
  EXPECT_EQ(dims(), std::vector<hsize_t>({4, 3}));
  // Rows 4 and 5 would need 6 rows, past the maximum of 5, so the write fails and the extent stays
  // at 4.
  const hsize_t beyond[2] = {4, 0};
  EXPECT_EQ(krpWriteDsetPortion(fid, "A", 2, 2, true, H5T_NATIVE_FLOAT, beyond, count, rows.data()),
            kr_bad_dataset);
  EXPECT_EQ(dims(), std::vector<hsize_t>({4, 3}));
  // The class of the memory type must be the dataset's.
  const std::vector<int> ints(6, 1);
  EXPECT_EQ(krpWriteDsetPortion(fid, "A", 2, 2, true, H5T_NATIVE_INT, start, count, ints.data()),
            kr_bad_dataset);
  // The third dimension of a box never grows.
  krpInitCreateSettings(s, 3, true, -1);
  // All three maxima are unlimited; the sizes are 1 by 2 by 2.
  krpSetCreateDim(s, 0, 1, H5S_UNLIMITED, 1);
  krpSetCreateDim(s, 1, 2, H5S_UNLIMITED, 2);
  krpSetCreateDim(s, 2, 2, H5S_UNLIMITED, 2);
  ASSERT_GE(krpCreateAndWriteDset(fid, "B", s, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, zeros.data()),
            0);
  // Start 1 plus count 2 reaches 3 in the last dimension, whose size is 2, so the write fails even
  // though its maximum is unlimited.
  const hsize_t start3[3] = {0, 0, 1};
  const hsize_t count3[3] = {1, 1, 2};
  EXPECT_EQ(
      krpWriteDsetPortion(fid, "B", 3, 2, true, H5T_NATIVE_FLOAT, start3, count3, rows.data()),
      kr_bad_dataset);
  kr_close_file(fid);
}

}  // namespace
}  // namespace kav::test
