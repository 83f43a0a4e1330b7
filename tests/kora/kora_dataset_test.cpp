// Scalar and vector time-step datasets: written by the library, read back by the library and by
// h5py and h5dump; appends that must fail, rewinding, activity flags, subset storage.
#include <hdf5.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "kora/kora_test_util.h"

namespace kav::test {
namespace {

// Written as each dataset's null value and used inside the data below. Null entries are left out
// of a step's extremes, and an all-null step has null for both its minimum and maximum.
constexpr float null = -999.0F;

// The extent of a member as HDF5 stores it (not cut to "NumTimes"); empty when it is missing.
std::vector<hsize_t> stored_dims(kora_id loc, const char* name) {
  // H5Lexists gives 0 for an absent link and a negative value on error. Both cases yield an empty
  // vector.
  if (H5Lexists(loc, name, H5P_DEFAULT) <= 0) return {};
  const hid_t d = H5Dopen2(loc, name, H5P_DEFAULT);
  const hid_t sp = H5Dget_space(d);
  // The vector is sized to the stored rank, so a Values member with rank 2 yields two extents.
  std::vector<hsize_t> dims(static_cast<std::size_t>(H5Sget_simple_extent_ndims(sp)));
  H5Sget_simple_extent_dims(sp, dims.data(), nullptr);
  H5Sclose(sp);
  H5Dclose(d);
  return dims;
}

// Writes a one-element integer attribute directly through HDF5, bypassing the library, to set up
// states its writers would not produce. Its shape (1,) matches the attributes the library writes.
void write_int_attribute(kora_id loc, const char* name, int value) {
  const hsize_t one[1] = {1};
  const hid_t sp = H5Screate_simple(1, one, one);
  const hid_t a = H5Acreate2(loc, name, H5T_NATIVE_INT, sp, H5P_DEFAULT, H5P_DEFAULT);
  H5Awrite(a, H5T_NATIVE_INT, &value);
  H5Aclose(a);
  H5Sclose(sp);
}

// ASSERT in a void helper only returns from the helper, so the calling test continues after a
// failure here.
void add_null_value(kora_id group) {
  kora_id p = -1;
  ASSERT_GT(kr_create_property_group(group, p), 0);
  ASSERT_GE(kr_write_property_float(p, "nullvalue", 1, &null, -1), 0);
  kr_close_group(p);
}

// The three steps of the round trip.
const std::vector<double> times = {0.0, 0.5, 1.0};
// Step 2 has nulls at both ends, so its extremes are -3 and 8. Step 3 is all null.
const std::vector<std::vector<float>> depth = {
    {1, 2, 3, 4, 5}, {null, 7, -3, 8, null}, {null, null, null, null, null}};
const std::vector<std::vector<unsigned char>> active = {
    {1, 1, 0, 1, 1}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}};
// Three vectors of two components per step, stored as (u, v) pairs. Step 1 magnitudes are 5, 1 and
// 0 (the null pair counts as 0). Step 2 gives √5, √8 and 0. Step 3 gives 10, 1 and 3.
const std::vector<std::vector<float>> velocity = {
    {3, 4, 0, 1, null, null}, {1, 2, 2, 2, 0, 0}, {6, 8, 1, 0, 0, 3}};

class KoraDataset : public KoraTest {
 protected:
  // Writes Results/Depth (scalar, deflate 4, null value, flags) and Results/Velocity (vector,
  // uncompressed), three steps each.
  void write_example(const std::string& name) {
    kora_id fid = new_file(name);
    kora_id s = -1;
    kora_id v = -1;
    // The paths create the intermediate group "Results". The h5py check finds no Grouptype on it.
    // Compression level 4 is given here, and -1 for the uncompressed vector dataset.
    ASSERT_GT(kr_create_scalar_dataset(fid, "Results/Depth", "m", "Hours", 4, s), 0);
    ASSERT_GT(kr_create_vector_dataset(fid, "Results/Velocity", "m/s", "Hours", -1, v), 0);
    add_null_value(s);
    add_null_value(v);
    // For each step, the scalar values, the activity flags and the vector values are written in
    // turn, so all three grow together.
    for (std::size_t t = 0; t < times.size(); ++t) {
      ASSERT_GE(kr_write_scalar_timestep(s, times[t], 5, depth[t].data()), 0);
      ASSERT_GE(kr_write_active_timestep(s, 5, active[t].data()), 0);
      ASSERT_GE(kr_write_vector_timestep(v, times[t], 3, 2, velocity[t].data()), 0);
    }
    ASSERT_GE(kr_write_reftime(s, 2456975.5), 0);
    ASSERT_GE(kr_write_dataset_location(s, 3), 0);
    ASSERT_GE(kr_write_dataset_location_ij(v, 2, 3), 0);
    ASSERT_GE(kr_dataset_reference_local_coords(v), 0);
    kr_close_file(fid);
    // Every handle opened while writing has been released by the file close.
    ASSERT_EQ(open_objects(), 0);
  }

  // A new file "d.h5" with one scalar dataset group "D", both open.
  std::pair<kora_id, kora_id> open_scalar() {
    const kora_id fid = new_file("d.h5");
    kora_id g = -1;
    // EXPECT rather than ASSERT because this helper returns a value.
    EXPECT_GT(kr_create_scalar_dataset(fid, "D", "m", "Hours", -1, g), 0);
    return {fid, g};
  }

  // Step t gets time t and values 10t + k. For example, step 3 with n = 3 holds {30, 31, 32}, and
  // value 2 of steps 1–4 is {11, 21, 31, 41}.
  static void write_steps(kora_id g, int count, int n = 3) {
    for (int t = 1; t <= count; ++t) {
      std::vector<float> v(static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = static_cast<float>(10 * t + k);
      ASSERT_GE(kr_write_scalar_timestep(g, t, n, v.data()), 0);
    }
  }
};

TEST_F(KoraDataset, ThreeStepsReadBackByTheLibrary) {
  write_example("r.h5");
  kora_id fid = -1;
  ASSERT_GT(kr_open_file(path("r.h5").c_str(), true, fid), 0);
  kora_id s = -1;
  ASSERT_GT(kr_open_group(fid, "Results/Depth", s), 0);
  int nt = 0;
  int n = 0;
  int na = 0;
  EXPECT_EQ(kr_get_dataset_num_times(s, nt), 1);
  EXPECT_EQ(nt, 3);
  EXPECT_EQ(kr_get_dataset_num_values(s, n), 1);
  EXPECT_EQ(n, 5);
  // Active holds one flag per value, so its row width is 5 as well.
  EXPECT_EQ(kr_get_dataset_num_active(s, na), 1);
  EXPECT_EQ(na, 5);
  std::vector<double> t(3);
  EXPECT_GE(kr_get_dataset_times(s, 3, t.data()), 0);
  EXPECT_EQ(t, times);
  std::vector<float> mins(3);
  std::vector<float> maxs(3);
  EXPECT_GE(kr_get_dataset_mins(s, 3, mins.data()), 0);
  EXPECT_GE(kr_get_dataset_maxs(s, 3, maxs.data()), 0);
  EXPECT_EQ(mins, std::vector<float>({1, -3, null}));
  EXPECT_EQ(maxs, std::vector<float>({5, 8, null}));
  // Steps are counted from 1.
  for (int step = 1; step <= 3; ++step) {
    std::vector<float> v(5);
    EXPECT_GE(kr_read_scalar_values_timestep(s, step, 5, v.data()), 0);
    EXPECT_EQ(v, depth[static_cast<std::size_t>(step - 1)]);
    std::vector<unsigned char> a(5);
    EXPECT_GE(kr_read_active_timestep(s, step, 5, a.data()), 0);
    EXPECT_EQ(a, active[static_cast<std::size_t>(step - 1)]);
  }
  std::string units;
  EXPECT_GE(kr_get_dataset_units(s, units), 0);
  EXPECT_EQ(units, "m");
  EXPECT_GE(kr_get_dataset_time_units(s, units), 0);
  EXPECT_EQ(units, "Hours");
  double reftime = 0.0;
  EXPECT_GE(kr_read_reftime(s, reftime), 0);
  EXPECT_EQ(reftime, 2456975.5);
  int code = 0;
  EXPECT_GE(kr_read_dataset_location(s, code), 0);
  EXPECT_EQ(code, 3);

  kora_id v = -1;
  ASSERT_GT(kr_open_group(fid, "Results/Velocity", v), 0);
  int c = 0;
  EXPECT_EQ(kr_get_dataset_vec_num_components(v, c), 1);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(kr_get_dataset_num_values(v, n), 1);
  EXPECT_EQ(n, 3);
  for (int step = 1; step <= 3; ++step) {
    std::vector<float> r(6);
    EXPECT_GE(kr_read_vector_values_timestep(v, step, 3, 2, r.data()), 0);
    EXPECT_EQ(r, velocity[static_cast<std::size_t>(step - 1)]);
  }
  // Magnitudes: a vector whose components are all null counts as 0.
  std::vector<double> vmin(3);
  std::vector<double> vmax(3);
  EXPECT_GE(kr_get_dataset_mins_double(v, 3, vmin.data()), 0);
  EXPECT_GE(kr_get_dataset_maxs_double(v, 3, vmax.data()), 0);
  EXPECT_EQ(vmin, std::vector<double>({0, 0, 1}));
  EXPECT_EQ(vmax[0], 5.0);
  // The maximum of step 2 is √8, held in single precision and then widened, so the comparison goes
  // through float.
  EXPECT_EQ(vmax[1], static_cast<double>(static_cast<float>(std::sqrt(8.0))));
  EXPECT_EQ(vmax[2], 10.0);
  int i = 0;
  int j = 0;
  EXPECT_GE(kr_read_dataset_location_ij(v, i, j), 0);
  // Packs i = 2 and j = 3 into 23.
  EXPECT_EQ(i * 10 + j, 23);
  bool local = false;
  EXPECT_GE(kr_read_local_coords(v, local), 0);
  EXPECT_TRUE(local);
  kr_close_file(fid);
  EXPECT_EQ(open_objects(), 0);
}

TEST_F(KoraDataset, ThreeStepsReadBackByH5py) {
  KORA_REQUIRE_H5PY();
  write_example("r.h5");
  // Checks the layout only the file shows: one-element attributes, 1-D members chunked by 10, and
  // Values and Active chunked one step at a time with an unlimited first extent. Deflate is used
  // only for a nonnegative compression level. NumTimes is absent unless a count was set, and a
  // vector dataset has no Active.
  EXPECT_H5PY(path("r.h5"), R"(
def attr(obj, name):
    a = obj.attrs[name]
    assert a.shape == (1,), (name, a.shape)
    return a[0]
null = -999.0
s = f['Results/Depth']
assert 'Grouptype' not in f['Results'].attrs
assert attr(s, 'Grouptype') == b'DATASET SCALAR'
assert attr(s, 'TimeUnits') == b'Hours' and attr(s, 'DatasetUnits') == b'm'
assert attr(s, 'DatasetCompression') == 4 and s.attrs['DatasetCompression'].dtype == np.int32
assert attr(s, 'Data Type') == 0
assert attr(s, 'Reftime') == 2456975.5 and s.attrs['Reftime'].dtype == np.float64
assert attr(s, 'DatasetLocation') == 3
assert 'NumTimes' not in s.attrs
t = s['Times']
assert t.dtype == np.float64 and t.shape == (3,) and t.maxshape == (None,) and t.chunks == (10,)
assert t.compression == 'gzip' and t.compression_opts == 4
assert list(t[:]) == [0.0, 0.5, 1.0]
v = s['Values']
assert v.dtype == np.float32 and v.shape == (3, 5) and v.maxshape == (None, 5)
assert v.chunks == (1, 5) and v.compression == 'gzip' and v.compression_opts == 4
assert 'shuffle' not in v._filters and 'szip' not in v._filters
expected = np.array([[1, 2, 3, 4, 5], [null, 7, -3, 8, null], [null] * 5], dtype=np.float32)
assert (v[:] == expected).all(), v[:]
for name, want in (('Mins', [1, -3, null]), ('Maxs', [5, 8, null])):
    d = s[name]
    assert d.dtype == np.float32 and d.maxshape == (None,) and d.chunks == (10,), name
    assert list(d[:]) == want, (name, d[:])
a = s['Active']
assert a.dtype == np.uint8 and a.shape == (3, 5) and a.maxshape == (None, 5) and a.chunks == (1, 5)
assert a[:].tolist() == [[1, 1, 0, 1, 1], [0, 1, 1, 1, 0], [0] * 5]
nv = s['PROPERTIES/nullvalue']
assert attr(s['PROPERTIES'], 'Grouptype') == b'PROPERTIES'
assert nv.dtype == np.float32 and nv[:].tolist() == [null]

w = f['Results/Velocity']
assert attr(w, 'Grouptype') == b'DATASET VECTOR' and attr(w, 'DatasetUnits') == b'm/s'
assert attr(w, 'DatasetCompression') == -1
assert attr(w, 'DatasetLocationI') == 2 and attr(w, 'DatasetLocationJ') == 3
assert attr(w, 'LocalCoords') == 1
v = w['Values']
assert v.dtype == np.float32 and v.shape == (3, 3, 2) and v.maxshape == (None, 3, 2)
assert v.chunks == (1, 3, 2) and v.compression is None
assert v[2].tolist() == [[6, 8], [1, 0], [0, 3]]
assert w['Mins'][:].tolist() == [0, 0, 1] and w['Maxs'][0] == 5 and w['Maxs'][2] == 10
assert 'Active' not in w
)");
}

TEST_F(KoraDataset, ThreeStepsReadBackByH5dump) {
  KORA_REQUIRE_H5DUMP();
  write_example("r.h5");
  bool ok = false;
  const std::string values =
      run("h5dump -p -d /Results/Depth/Values '" + path("r.h5") + "' 2>&1", ok);
  ASSERT_TRUE(ok) << values;
  for (const char* want : {"H5T_IEEE_F32LE", "( 3, 5 ) / ( H5S_UNLIMITED, 5 )", "CHUNKED ( 1, 5 )",
                           "COMPRESSION DEFLATE { LEVEL 4 }", "(1,0): -999, 7, -3, 8, -999"})
    EXPECT_NE(values.find(want), std::string::npos) << want << "\n" << values;
  const std::string times_dump =
      run("h5dump -d /Results/Depth/Times '" + path("r.h5") + "' 2>&1", ok);
  ASSERT_TRUE(ok) << times_dump;
  EXPECT_NE(times_dump.find("H5T_IEEE_F64LE"), std::string::npos) << times_dump;
  EXPECT_NE(times_dump.find("(0): 0, 0.5, 1"), std::string::npos) << times_dump;
  const std::string type = run("h5dump -d '/File Type' '" + path("r.h5") + "' 2>&1", ok);
  // STRSIZE 5 with null termination is the four visible characters of "Kora" plus the terminator.
  EXPECT_NE(type.find("STRSIZE 5"), std::string::npos) << type;
  EXPECT_NE(type.find("H5T_STR_NULLTERM"), std::string::npos) << type;
  EXPECT_NE(type.find("\"Kora\""), std::string::npos) << type;
}

TEST_F(KoraDataset, DoublePrecisionStepsKeepTheirDigits) {
  auto [fid, g] = open_scalar();
  const std::vector<double> v = {0.1, 1.0 / 3.0, -2.5e-300};
  // The _double writer stores float64: -2.5e-300 would underflow in single precision and 1/3 would
  // lose digits. The "Data Type" attribute becomes 1, where float steps have 0.
  ASSERT_GE(kr_write_scalar_timestep_double(g, 7.25, 3, v.data()), 0);
  std::vector<double> r(3);
  EXPECT_GE(kr_read_scalar_values_timestep_double(g, 1, 3, r.data()), 0);
  EXPECT_EQ(r, v);
  double mn = 0.0;
  double mx = 0.0;
  EXPECT_GE(kr_get_dataset_mins_double(g, 1, &mn), 0);
  EXPECT_GE(kr_get_dataset_maxs_double(g, 1, &mx), 0);
  EXPECT_EQ(mn, -2.5e-300);
  EXPECT_EQ(mx, 1.0 / 3.0);
  // An integer reader refuses floating-point values.
  std::vector<int> ri(3);
  EXPECT_EQ(kr_read_scalar_values_timestep_int(g, 1, 3, ri.data()), kr_bad_dataset);
  kr_close_file(fid);
  // Checked after the file is closed, so that the library checks above run even when h5py is
  // absent.
  KORA_REQUIRE_H5PY();
  EXPECT_H5PY(path("d.h5"), R"(
g = f['D']
assert g['Values'].dtype == np.float64 and g['Mins'].dtype == np.float64
assert g.attrs['Data Type'][0] == 1
)");
}

TEST_F(KoraDataset, EachAppendReturnsTheNextIndex) {
  auto [fid, g] = open_scalar();
  std::int64_t index = 0;
  // Each call appends a step with only its time and extremes and returns its 1-based index. Times,
  // Mins, Maxs and a 2×4 Values all grow by one row.
  ASSERT_GE(kr_initialize_scalar_timestep(g, 0.0, 4, 0.0F, 1.0F, index), 0);
  EXPECT_EQ(index, 1);
  ASSERT_GE(kr_initialize_scalar_timestep(g, 1.0, 4, 2.0F, 3.0F, index), 0);
  EXPECT_EQ(index, 2);
  for (const char* m : {"Times", "Mins", "Maxs"})
    EXPECT_EQ(stored_dims(g, m), std::vector<hsize_t>({2})) << m;
  EXPECT_EQ(stored_dims(g, "Values"), std::vector<hsize_t>({2, 4}));
  // The values of step 2 written in two parts; the extremes set afterwards.
  const std::vector<float> a = {1, 2};
  const std::vector<float> b = {3, 4};
  // Two values of step 2 starting at value 1, then two starting at value 3, fill all four.
  // Starting at value 4 would run past the fourth, so that write is refused.
  EXPECT_GE(kr_write_scalar_timestep_portion(g, 2, 2, 1, a.data()), 0);
  EXPECT_GE(kr_write_scalar_timestep_portion(g, 2, 2, 3, b.data()), 0);
  EXPECT_EQ(kr_write_scalar_timestep_portion(g, 2, 2, 4, b.data()), kr_bad_dataset);
  EXPECT_GE(kr_set_dataset_timestep_min_max(g, 2, 1.0F, 4.0F), 0);
  std::vector<float> r(4);
  EXPECT_GE(kr_read_scalar_values_timestep(g, 2, 4, r.data()), 0);
  EXPECT_EQ(r, std::vector<float>({1, 2, 3, 4}));
  std::vector<float> mins(2);
  EXPECT_GE(kr_get_dataset_mins(g, 2, mins.data()), 0);
  // Step 1 keeps the minimum 0 given when it was initialized, and step 2 has the 1 set explicitly.
  EXPECT_EQ(mins, std::vector<float>({0, 1}));
  kr_close_file(fid);
}

TEST_F(KoraDataset, VectorPortionsAndExtremes) {
  kora_id fid = new_file("v.h5");
  kora_id g = -1;
  ASSERT_GT(kr_create_vector_dataset(fid, "V", "m/s", "Hours", 1, g), 0);
  std::int64_t index = 0;
  ASSERT_GE(kr_initialize_vector_timestep(g, 0.0, 2, 3, 0.0F, 0.0F, index), 0);
  const std::vector<float> second = {1, 2, 2};
  // The portion lands in the second vector only. The first vector reads back as zeros, not as the
  // -1 preset in r.
  EXPECT_GE(kr_write_vector_timestep_portion(g, 1, 1, 3, 2, 1, second.data()), 0);
  std::vector<float> r(6, -1.0F);
  EXPECT_GE(kr_read_vector_values_timestep(g, 1, 2, 3, r.data()), 0);
  EXPECT_EQ(r, std::vector<float>({0, 0, 0, 1, 2, 2}));
  // Magnitudes 1 and 3: of (0, 0, 1) and (1, 2, 2).
  const std::vector<float> step = {0, 0, 1, 1, 2, 2};
  ASSERT_GE(kr_write_vector_timestep(g, 1.0, 2, 3, step.data()), 0);
  // Value 2 of step 2 for one step: the vector (1, 2, 2).
  EXPECT_GE(kr_read_vector_values_at_index(g, 2, 2, 1, 3, r.data()), 0);
  EXPECT_EQ(std::vector<float>(r.begin(), r.begin() + 3), std::vector<float>({1, 2, 2}));
  std::vector<float> mins(2);
  std::vector<float> maxs(2);
  EXPECT_GE(kr_get_dataset_mins(g, 2, mins.data()), 0);
  EXPECT_GE(kr_get_dataset_maxs(g, 2, maxs.data()), 0);
  EXPECT_EQ(mins[1], 1.0F);
  EXPECT_EQ(maxs[1], 3.0F);
  // Listed vectors: value 2 then value 1 of step 2.
  const int indices[2] = {2, 1};
  std::vector<float> listed(6);
  // Two whole vectors from step 2, in the order listed: value 2 is (1, 2, 2) and value 1 is (0, 0,
  // 1).
  EXPECT_GE(kr_read_vector_values_at_indices(g, 2, indices, 2, 1, 3, listed.data()), 0);
  EXPECT_EQ(listed, std::vector<float>({1, 2, 2, 0, 0, 1}));
  kr_close_file(fid);
}

TEST_F(KoraDataset, AppendsThatCannotBeMadeLeaveTheGroupAsItWas) {
  auto [fid, g] = open_scalar();
  write_steps(g, 2);
  // Sets the count explicitly, so each refusal below must also leave NumTimes at 2.
  ASSERT_GE(kr_set_dataset_num_times(g, 2), 0);
  const std::vector<float> four = {1, 2, 3, 4};
  // Zero values is its own error. Four values for a width of 3, and a vector write into a scalar
  // dataset, both give kr_bad_dataset.
  EXPECT_EQ(kr_write_scalar_timestep(g, 3.0, 0, four.data()), kr_no_values);
  EXPECT_EQ(kr_write_scalar_timestep(g, 3.0, 4, four.data()), kr_bad_dataset);
  const std::vector<float> vec = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(kr_write_vector_timestep(g, 3.0, 3, 2, vec.data()), kr_bad_dataset);
  int nt = 0;
  kr_get_dataset_num_times(g, nt);
  EXPECT_EQ(nt, 2);
  EXPECT_EQ(stored_dims(g, "Times"), std::vector<hsize_t>({2}));
  EXPECT_EQ(stored_dims(g, "Values"), std::vector<hsize_t>({2, 3}));
  EXPECT_EQ(stored_dims(g, "Mins"), std::vector<hsize_t>({2}));

  // Half a pair of extremes.
  ASSERT_GE(H5Ldelete(g, "Maxs", H5P_DEFAULT), 0);
  // Without Maxs the append fails with kr_no_memory. Neither the count nor the Times extent moves.
  EXPECT_EQ(kr_write_scalar_timestep(g, 3.0, 3, four.data()), kr_no_memory);
  kr_get_dataset_num_times(g, nt);
  EXPECT_EQ(nt, 2);
  EXPECT_EQ(stored_dims(g, "Times"), std::vector<hsize_t>({2}));
  // Two objects, the file and the group: the failed appends leave no extra handles open.
  EXPECT_EQ(open_in(fid), 2);
  kr_close_file(fid);
}

TEST_F(KoraDataset, AFailureHalfWayUndoesWhatTheAppendDid) {
  auto [fid, g] = open_scalar();
  // Sets NumTimes to 0 before the first append, so the check after the failure can show it was not
  // advanced.
  write_int_attribute(g, "NumTimes", 0);
  // A group where "Mins" should go: the first append makes "Times" and "Values", then fails.
  kora_id blocker = -1;
  ASSERT_GT(kr_create_generic_group(g, "Mins", blocker), 0);
  kr_close_group(blocker);
  const std::vector<float> v = {1, 2, 3};
  // The append makes Times and Values, then fails on the group named "Mins". Both new members are
  // removed again, and no "Data Type" attribute is written.
  EXPECT_LT(kr_write_scalar_timestep(g, 0.0, 3, v.data()), 0);
  EXPECT_TRUE(stored_dims(g, "Times").empty());
  EXPECT_TRUE(stored_dims(g, "Values").empty());
  EXPECT_EQ(H5Aexists(g, "Data Type"), 0);
  int num_times = -1;
  EXPECT_EQ(H5Aread(H5Aopen(g, "NumTimes", H5P_DEFAULT), H5T_NATIVE_INT, &num_times), 0);
  EXPECT_EQ(num_times, 0);
  kr_close_file(fid);
}

TEST_F(KoraDataset, AReadOnlyFileRefusesAppends) {
  {
    auto [fid, g] = open_scalar();
    write_steps(g, 1);
    kr_close_file(fid);
  }
  kora_id fid = -1;
  // Opened with true, which makes the file read-only here. The append fails, and the stored
  // extents keep the one step written earlier.
  ASSERT_GT(kr_open_file(path("d.h5").c_str(), true, fid), 0);
  kora_id g = -1;
  ASSERT_GT(kr_open_group(fid, "D", g), 0);
  const std::vector<float> v = {1, 2, 3};
  EXPECT_LT(kr_write_scalar_timestep(g, 2.0, 3, v.data()), 0);
  EXPECT_EQ(stored_dims(g, "Times"), std::vector<hsize_t>({1}));
  EXPECT_EQ(stored_dims(g, "Values"), std::vector<hsize_t>({1, 3}));
  kr_close_file(fid);
}

TEST_F(KoraDataset, RewindingCountsFewerStepsAndOverwritesTheNext) {
  auto [fid, g] = open_scalar();
  write_steps(g, 3);
  ASSERT_GE(kr_set_dataset_num_times(g, 1), 0);
  int nt = 0;
  kr_get_dataset_num_times(g, nt);
  EXPECT_EQ(nt, 1);
  std::vector<double> t(3);
  // With the count rewound to 1, asking for three times is refused although three rows are stored.
  EXPECT_EQ(kr_get_dataset_times(g, 3, t.data()), kr_bad_dataset);
  EXPECT_GE(kr_get_dataset_times(g, 1, t.data()), 0);
  // A step beyond the count is still there for a reader that names it.
  std::vector<float> r(3);
  EXPECT_GE(kr_read_scalar_values_timestep(g, 3, 3, r.data()), 0);
  EXPECT_EQ(r, std::vector<float>({30, 31, 32}));
  std::int64_t index = 0;
  // The next append reuses row 2 and returns index 2. The stored Times extent stays 3.
  ASSERT_GE(kr_initialize_scalar_timestep(g, 9.0, 3, 0.0F, 0.0F, index), 0);
  EXPECT_EQ(index, 2);
  kr_get_dataset_num_times(g, nt);
  EXPECT_EQ(nt, 2);
  EXPECT_GE(kr_get_dataset_times(g, 2, t.data()), 0);
  EXPECT_EQ(t[1], 9.0);
  EXPECT_EQ(stored_dims(g, "Times"), std::vector<hsize_t>({3}));
  // More steps than there are: refused, the count stays.
  EXPECT_EQ(kr_set_dataset_num_times(g, 5), kr_failed);
  kr_get_dataset_num_times(g, nt);
  EXPECT_EQ(nt, 2);
  kr_close_file(fid);
}

TEST_F(KoraDataset, RewindingToNoStepsStartsAgainAtTheFirstRow) {
  auto [fid, g] = open_scalar();
  write_steps(g, 3);
  // A count of 0 makes the next write fill row 1 again: time 5, minimum 7, values {7, 8, 9}.
  ASSERT_GE(kr_set_dataset_num_times(g, 0), 0);
  int nt = -1;
  kr_get_dataset_num_times(g, nt);
  EXPECT_EQ(nt, 0);
  const std::vector<float> v = {7, 8, 9};
  ASSERT_GE(kr_write_scalar_timestep(g, 5.0, 3, v.data()), 0);
  kr_get_dataset_num_times(g, nt);
  EXPECT_EQ(nt, 1);
  double t = 0.0;
  float mn = 0.0F;
  EXPECT_GE(kr_get_dataset_times(g, 1, &t), 0);
  EXPECT_GE(kr_get_dataset_mins(g, 1, &mn), 0);
  std::vector<float> r(3);
  EXPECT_GE(kr_read_scalar_values_timestep(g, 1, 3, r.data()), 0);
  EXPECT_EQ(t, 5.0);
  EXPECT_EQ(mn, 7.0F);
  EXPECT_EQ(r, v);
  kr_close_file(fid);
}

TEST_F(KoraDataset, ReadersRefuseWhatIsNotThere) {
  auto [fid, g] = open_scalar();
  write_steps(g, 2);
  std::vector<float> r(3);
  // A step past the last one, and 4 values for a width of 3, are both bad selections.
  EXPECT_EQ(kr_read_scalar_values_timestep(g, 3, 3, r.data()), kr_bad_selection);
  EXPECT_EQ(kr_read_scalar_values_timestep(g, 1, 4, r.data()), kr_bad_selection);
  // Reading a scalar dataset as vectors, asking for more times than there are steps, and using a
  // group that is not a dataset all give kr_bad_dataset.
  EXPECT_EQ(kr_read_vector_values_timestep(g, 1, 3, 1, r.data()), kr_bad_dataset);
  std::vector<double> t(3);
  EXPECT_EQ(kr_get_dataset_times(g, 3, t.data()), kr_bad_dataset);
  kora_id other = -1;
  ASSERT_GT(kr_create_generic_group(fid, "Other", other), 0);
  int n = 0;
  EXPECT_EQ(kr_get_dataset_num_times(other, n), kr_bad_dataset);
  EXPECT_EQ(kr_read_scalar_values_timestep(other, 1, 3, r.data()), kr_bad_dataset);
  // A dataset without Active answers 0 active values and still succeeds with 1.
  EXPECT_EQ(kr_get_dataset_num_active(g, n), 1);
  EXPECT_EQ(n, 0);
  kora_id missing = 0;
  EXPECT_LT(kr_open_group(fid, "Nothing/Here", missing), 0);
  EXPECT_LT(kr_open_dataset_scalar_group(fid, missing), 0);
  // Three objects: the file, "D" and "Other". The two failed opens leave nothing open.
  EXPECT_EQ(open_in(fid), 3);
  kr_close_file(fid);
}

TEST_F(KoraDataset, ReferenceTimeIsWrittenOnceAndLocationCodesAreReplaced) {
  auto [fid, g] = open_scalar();
  bool has = true;
  EXPECT_EQ(kr_has_reftime(g, has), 1);
  EXPECT_FALSE(has);
  EXPECT_GE(kr_write_reftime(g, 2451545.0), 0);
  // The reference time is written only once. Location codes, by contrast, take the second value
  // written: 4, 5, 6 packed as 456.
  EXPECT_LT(kr_write_reftime(g, 1.0), 0);
  double jd = 0.0;
  EXPECT_GE(kr_read_reftime(g, jd), 0);
  EXPECT_EQ(jd, 2451545.0);
  EXPECT_EQ(kr_has_reftime(g, has), 1);
  EXPECT_TRUE(has);
  EXPECT_GE(kr_write_dataset_location_ijk(g, 1, 2, 3), 0);
  EXPECT_GE(kr_write_dataset_location_ijk(g, 4, 5, 6), 0);
  int i = 0;
  int j = 0;
  int k = 0;
  EXPECT_GE(kr_read_dataset_location_ijk(g, i, j, k), 0);
  EXPECT_EQ(i * 100 + j * 10 + k, 456);
  kr_close_file(fid);
}

TEST_F(KoraDataset, CreatingADatasetAgainReplacesTheOldOne) {
  auto [fid, g] = open_scalar();
  write_steps(g, 2);
  kr_close_group(g);
  // The new group has no steps yet, so the count query fails until a step is written. It also
  // takes the new units and a new width of 4.
  ASSERT_GT(kr_create_scalar_dataset(fid, "D", "ft", "Seconds", 2, g), 0);
  int nt = 0;
  EXPECT_LT(kr_get_dataset_num_times(g, nt), 0);
  std::string units;
  kr_get_dataset_units(g, units);
  EXPECT_EQ(units, "ft");
  write_steps(g, 1, 4);
  EXPECT_EQ(kr_get_dataset_num_times(g, nt), 1);
  EXPECT_EQ(nt, 1);
  kr_close_file(fid);
}

TEST_F(KoraDataset, UnitTextsLongerThanTheirFieldsAreRefused) {
  kora_id fid = new_file("u.h5");
  kora_id g = -1;
  const std::string t25(25, 'h');
  // 25 characters of time units are kept whole.
  ASSERT_GT(kr_create_scalar_dataset(fid, "A", "m", t25.c_str(), -1, g), 0);
  std::string units = "before";
  EXPECT_GE(kr_get_dataset_time_units(g, units), 0);
  EXPECT_EQ(units, t25);
  kr_close_group(g);
  // Creation succeeds even with 101 characters of units and 26 of time units. Reading either text
  // then fails with kr_bad_dataset, and the output keeps "before".
  ASSERT_GT(kr_create_scalar_dataset(fid, "B", std::string(101, 'u').c_str(),
                                     std::string(26, 'h').c_str(), -1, g),
            0);
  units = "before";
  EXPECT_EQ(kr_get_dataset_time_units(g, units), kr_bad_dataset);
  EXPECT_EQ(kr_get_dataset_units(g, units), kr_bad_dataset);
  EXPECT_EQ(units, "before");
  kr_close_file(fid);
}

TEST_F(KoraDataset, AFillValueLetsTheNumberOfValuesGrow) {
  kora_id fid = new_file("f.h5");
  kora_id g = -1;
  // Creating with a fill value returns exactly 1. It makes Values unlimited in both extents, so
  // its width can grow.
  ASSERT_EQ(kr_create_scalar_dataset_with_fill(fid, "F", "m", "Hours", -1.0F, 3, g), 1);
  const std::vector<float> v = {1, 2, 3};
  ASSERT_GE(kr_write_scalar_timestep(g, 0.0, 3, v.data()), 0);
  // Widening from 3 to 5 values fills the new positions of the existing step with the fill value
  // -1.
  EXPECT_GE(kr_extend_scalar_dataset(g, 5), 0);
  std::vector<float> r(5);
  EXPECT_GE(kr_read_scalar_values_timestep(g, 1, 5, r.data()), 0);
  EXPECT_EQ(r, std::vector<float>({1, 2, 3, -1, -1}));
  // Never narrower.
  EXPECT_GE(kr_extend_scalar_dataset(g, 2), 0);
  EXPECT_EQ(stored_dims(g, "Values"), std::vector<hsize_t>({1, 5}));
  kora_id plain = -1;
  ASSERT_GT(kr_create_scalar_dataset(fid, "P", "m", "Hours", -1, plain), 0);
  ASSERT_GE(kr_write_scalar_timestep(plain, 0.0, 3, v.data()), 0);
  int before = 0;
  kr_get_num_error_messages(before);
  // A dataset made without a fill value cannot be widened. The failure appends one message to the
  // library's error list.
  EXPECT_LT(kr_extend_scalar_dataset(plain, 5), 0);
  std::vector<std::string> messages;
  int after = 0;
  kr_get_num_error_messages(after);
  ASSERT_GT(after, before);
  ASSERT_EQ(kr_get_error_messages(after, messages), 1);
  EXPECT_EQ(messages.back(), "Error-Can't extend the space of the Data Set");
  kr_close_file(fid);
  KORA_REQUIRE_H5PY();
  EXPECT_H5PY(path("f.h5"), R"(
v = f['F/Values']
assert v.maxshape == (None, None) and v.chunks == (1, 3) and v.fillvalue == -1.0, (v.maxshape, v.chunks)
assert f['F'].attrs['DatasetExtendFillValue'][0] == -1.0
)");
}

// Subset storage: "Indices" written by other software (here with the HDF5 C API).
class KoraIndices : public KoraDataset {
 protected:
  // Two steps of three stored values. Indices then gives the position of each stored column in
  // every step, with -1 for a column that has no position: 10 and 11 go to position 3, 20 and 21
  // nowhere, 30 and 31 to position 1.
  void SetUp() override {
    KoraDataset::SetUp();
    std::tie(fid_, g_) = open_scalar();
    const std::vector<float> v1 = {10, 20, 30};
    const std::vector<float> v2 = {11, 21, 31};
    ASSERT_GE(kr_write_scalar_timestep(g_, 0.0, 3, v1.data()), 0);
    ASSERT_GE(kr_write_scalar_timestep(g_, 1.0, 3, v2.data()), 0);
    const int idx[2][3] = {{3, -1, 1}, {3, -1, 1}};
    const hsize_t dims[2] = {2, 3};
    const hid_t sp = H5Screate_simple(2, dims, nullptr);
    const hid_t d =
        H5Dcreate2(g_, "Indices", H5T_NATIVE_INT, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, idx);
    H5Dclose(d);
    H5Sclose(sp);
  }
  void TearDown() override {
    // Restores the block size used as the first value in the loop below, since the setting is not
    // tied to one test.
    kr_set_read_block_size(2000000);
    kr_close_file(fid_);
    KoraDataset::TearDown();
  }
  kora_id fid_ = -1;
  kora_id g_ = -1;
};

TEST_F(KoraIndices, ValuesGoWhereTheIndicesSayWhateverTheBlockSize) {
  // Block sizes down to 1 force reads in several pieces, and every result must match the
  // single-block one.
  for (std::int64_t block : {2000000, 3, 2, 1}) {
    kr_set_read_block_size(block);
    int n = 0;
    EXPECT_EQ(kr_get_dataset_num_values(g_, n), 1);
    // Two values, because only two of the three index entries are nonnegative.
    EXPECT_EQ(n, 2) << block;
    std::vector<float> r = {-5, -5, -5};
    EXPECT_GE(kr_read_scalar_values_timestep(g_, 1, 3, r.data()), 0);
    // Position 2 receives no column, so r[1] keeps its preset -5.
    EXPECT_EQ(r, std::vector<float>({30, -5, 10})) << block;
    std::vector<double> at(2);
    // Position 3 over steps 1 and 2 gives 10 and 11. Position 2 has no stored column, so asking
    // for it is refused.
    EXPECT_GE(kr_read_scalar_values_at_index_double(g_, 3, 1, 2, at.data()), 0);
    EXPECT_EQ(at, std::vector<double>({10, 11})) << block;
    EXPECT_EQ(kr_read_scalar_values_at_index(g_, 2, 1, 1, r.data()), kr_bad_dataset);
  }
}

TEST_F(KoraIndices, ListedValuesComeBackStepByStepInListOrder) {
  const int indices[2] = {3, 1};
  std::vector<float> r(4);
  // Results come step by step, and within each step in the order of the list: {30, 10} for step 1,
  // then {31, 11} for step 2.
  EXPECT_GE(kr_read_scalar_values_at_indices(g_, 2, indices, 1, 2, r.data()), 0);
  EXPECT_EQ(r, std::vector<float>({30, 10, 31, 11}));
}

TEST_F(KoraIndices, WritingListedValuesRecomputesTheStepsExtremes) {
  const int indices[1] = {1};
  const float value = -50.0F;
  EXPECT_GE(kr_write_scalar_values_at_indices(g_, 2, 1, indices, &value), 0);
  std::vector<float> mins(2);
  std::vector<float> maxs(2);
  kr_get_dataset_mins(g_, 2, mins.data());
  kr_get_dataset_maxs(g_, 2, maxs.data());
  // Step 2 now stores (-50, 21, 31); the column that holds no value (21) is left out.
  EXPECT_EQ(mins[1], -50.0F);
  EXPECT_EQ(maxs[1], 31.0F);
  // Step 1 is not rewritten, so its minimum stays 10.
  EXPECT_EQ(mins[0], 10.0F);
}

TEST_F(KoraDataset, ActiveFlagsGrowWithTheSteps) {
  auto [fid, g] = open_scalar();
  const std::vector<unsigned char> flags = {1, 0, 1};
  for (int t = 1; t <= 2; ++t) {
    write_steps(g, 1);
    ASSERT_GE(kr_write_active_timestep(g, 3, flags.data()), 0);
  }
  // Four flags for a width of 3 are refused. Active keeps one row for each step written.
  EXPECT_EQ(kr_write_active_timestep(g, 4, flags.data()), kr_bad_dataset);
  EXPECT_EQ(stored_dims(g, "Active"), std::vector<hsize_t>({2, 3}));
  const unsigned char off = 0;
  // Turns off value 1 of step 2. Reading value 1 over steps 1–2 then gives 1 and 0.
  EXPECT_GE(kr_write_active_timestep_portion(g, 2, 1, 1, &off), 0);
  std::vector<unsigned char> column(2);
  EXPECT_GE(kr_read_active_values_at_index(g, 1, 1, 2, column.data()), 0);
  EXPECT_EQ(column, std::vector<unsigned char>({1, 0}));
  kr_close_file(fid);
}

TEST_F(KoraDataset, OneValueOverTime) {
  auto [fid, g] = open_scalar();
  write_steps(g, 4);
  std::vector<float> r(4);
  // Value 2 over steps 1–4 is 10t + 1: {11, 21, 31, 41}.
  EXPECT_GE(kr_read_scalar_values_at_index(g, 2, 1, 4, r.data()), 0);
  EXPECT_EQ(r, std::vector<float>({11, 21, 31, 41}));
  // Four steps starting at step 2 would run past step 4, so the read is a bad selection.
  EXPECT_EQ(kr_read_scalar_values_at_index(g, 2, 2, 4, r.data()), kr_bad_selection);
  kr_close_file(fid);
}

TEST_F(KoraDataset, BigEndianRealsAreStoredBigEndian) {
  // Makes the reals written from here on big-endian. The h5py check reads both Times and Reftime
  // as '>f8'.
  kr_set_file_float_types(true);
  auto [fid, g] = open_scalar();
  write_steps(g, 1);
  kr_write_reftime(g, 2.5);
  kr_initialize();
  double t = 0.0;
  EXPECT_GE(kr_get_dataset_times(g, 1, &t), 0);
  // The time of step 1 written by write_steps reads back as 1.0 despite the stored byte order.
  EXPECT_EQ(t, 1.0);
  kr_close_file(fid);
  KORA_REQUIRE_H5PY();
  EXPECT_H5PY(path("d.h5"), R"(
g = f['D']
assert g['Times'].dtype == np.dtype('>f8') and g.attrs['Reftime'].dtype == np.dtype('>f8')
assert g['Times'][0] == 1.0
)");
}

}  // namespace
}  // namespace kav::test
