// Geometric paths and multi-dataset groups: tracks that grow in time and in number, their
// extremes and readers, refused appends that leave the file as it was; the set-up of a file for
// datasets by mode and Guid, and the "Datasets" member of meshes and grids.
#include <hdf5.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "kora/kora_test_util.h"

namespace kav::test {
namespace {

// Passed to the path group when it is made, and expected back wherever a path has no stored
// location: in a Locations slot never written (for example path 3 at time 1) and as the dataset's
// fill value.
constexpr double null_value = -999.0;

class KoraGeompath : public KoraTest {
 protected:
  // A new file "p.h5" with the path group "Tracks", both open.
  std::pair<kora_id, kora_id> new_paths(int compression = 4) {
    const kora_id fid = new_file("p.h5");
    kora_id g = -1;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void, and this one returns the two ids.
    EXPECT_GE(kr_create_geometric_path_group(fid, "Tracks", "guid-1", compression, g, null_value),
              0);
    return {fid, g};
  }

  // Reads the count of queued error messages first and then the messages themselves. It is false
  // when none are queued or reading them fails, and true only for a message equal to the whole of
  // text.
  static bool has_message(const std::string& text) {
    int count = 0;
    kr_get_num_error_messages(count);
    std::vector<std::string> messages;
    if (count == 0 || kr_get_error_messages(count, messages) < 0) return false;
    return std::find(messages.begin(), messages.end(), text) != messages.end();
  }
};

TEST_F(KoraGeompath, MorePathsLaterReadAsNullAtEarlierTimes) {
  auto [fid, g] = new_paths();
  const std::vector<double> t1 = {1, 2, 3, 4, 5, 6};
  const std::vector<double> t2 = {7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Each step passes dimensionality 3, a time, a path count and count times 3 values: t1 is 2
  // paths of 3 coordinates, t2 is 3 paths.
  ASSERT_GE(kr_write_particle_timestep(g, 3, 0.5, 2, t1.data()), 0);
  ASSERT_GE(kr_write_particle_timestep(g, 3, 1.5, 3, t2.data()), 0);
  int p = 0;
  int t = 0;
  int d = 0;
  double nv = 0.0;
  // The getters return 1 on success. The path total is 3, the largest count any step has written,
  // not the count of the first step.
  EXPECT_EQ(kr_get_total_num_paths(g, p), 1);
  EXPECT_EQ(kr_get_path_num_times(g, t), 1);
  EXPECT_EQ(kr_get_path_dimensionality(g, d), 1);
  EXPECT_GE(kr_get_path_null_value(g, nv), 0);
  EXPECT_EQ(std::vector<int>({p, t, d}), std::vector<int>({3, 2, 3}));
  EXPECT_EQ(nv, null_value);
  std::vector<double> times(2);
  EXPECT_GE(kr_get_path_times(g, 2, times.data()), 0);
  EXPECT_EQ(times, std::vector<double>({0.5, 1.5}));
  // Two times are stored, so asking for three is refused with kr_bad_dataset.
  EXPECT_EQ(kr_get_path_times(g, 3, times.data()), kr_bad_dataset);

  std::vector<double> at(9);
  // Indices are 1-based: time 1 is the first step. Paths 1 to 3 are asked for, and path 3 did not
  // exist then, so its three coordinates read as null_value.
  EXPECT_GE(kr_read_path_locations_at_time(g, 1, 1, 3, at.data()), 0);
  EXPECT_EQ(at, std::vector<double>({1, 2, 3, 4, 5, 6, null_value, null_value, null_value}));
  std::vector<double> track(6);
  // Path 3 from time 1 for 2 times gives nulls for the first step, then 13, 14 and 15, its third
  // triple at time 1.5.
  EXPECT_GE(kr_read_path_locations_for_path(g, 3, 1, 2, track.data()), 0);
  EXPECT_EQ(track, std::vector<double>({null_value, null_value, null_value, 13, 14, 15}));
  // Only the first triple of track is checked; its last three values are left over from the read
  // before.
  EXPECT_GE(kr_read_path_locations_for_path(g, 2, 2, 1, track.data()), 0);
  EXPECT_EQ(std::vector<double>(track.begin(), track.begin() + 3),
            std::vector<double>({10, 11, 12}));
  // Outside what is stored.
  const int before = open_objects();
  // Time 3 is past the two stored times, and path 4 is past the three stored paths.
  EXPECT_EQ(kr_read_path_locations_at_time(g, 3, 1, 1, at.data()), kr_bad_selection);
  EXPECT_EQ(kr_read_path_locations_for_path(g, 4, 1, 1, at.data()), kr_bad_selection);
  EXPECT_EQ(open_objects(), before);

  int count = 0;
  int length = 0;
  // One path group is found, and the length 7 is the six characters of "Tracks" plus a terminator.
  EXPECT_EQ(kr_get_geometric_path_paths_size(fid, count, length), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(length, 7);
  kr_close_file(fid);
  EXPECT_EQ(open_objects(), 0);

  KORA_REQUIRE_H5PY();
  // Times grows in chunks of 10, and Locations in chunks of one time by 20 paths, both unlimited
  // in time and path. Because the Locations fill value is null_value, the unwritten third row of
  // the first step reads as -999.
  EXPECT_H5PY(path("p.h5"), R"(
g = f['Tracks']
assert g.attrs['Grouptype'][0] == b'GEOMETRIC PATHS'
assert g['Guid'][0] == b'guid-1'
assert g.attrs['GeompathCompression'].tolist() == [4]
assert g.attrs['GeompathNullvalue'].tolist() == [-999.0]
t = g['Times']
assert t.dtype == np.float64 and t.maxshape == (None,) and t.chunks == (10,)
assert t.compression == 'gzip' and t.compression_opts == 4 and t[:].tolist() == [0.5, 1.5]
l = g['Locations']
assert l.dtype == np.float64 and l.shape == (2, 3, 3) and l.maxshape == (None, None, 3)
assert l.chunks == (1, 20, 3) and l.fillvalue == -999.0
assert l[0].tolist() == [[1, 2, 3], [4, 5, 6], [-999, -999, -999]], l[0]
assert l[1].tolist() == [[7, 8, 9], [10, 11, 12], [13, 14, 15]]
)");
}

TEST_F(KoraGeompath, ExtremesCoverEveryLocationWritten) {
  // A compression of -1 leaves both datasets uncompressed, as the h5py check below asserts.
  auto [fid, g] = new_paths(-1);
  const std::vector<double> a = {1, 2, 3};
  const std::vector<double> b = {-1, 5, 0};
  ASSERT_GE(kr_write_particle_timestep(g, 3, 0.0, 1, a.data()), 0);
  ASSERT_GE(kr_write_particle_timestep(g, 3, 1.0, 1, b.data()), 0);
  kr_close_file(fid);
  KORA_REQUIRE_H5PY();
  // The extremes are taken per coordinate over both steps. For the mins, min(1,-1) = -1, min(2,5)
  // = 2 and min(3,0) = 0, and the maxs by the same steps are 1, 5 and 3.
  EXPECT_H5PY(path("p.h5"), R"(
g = f['Tracks']
assert g.attrs['GeompathMins'].tolist() == [-1, 2, 0], g.attrs['GeompathMins']
assert g.attrs['GeompathMaxs'].tolist() == [1, 5, 3], g.attrs['GeompathMaxs']
assert g.attrs['GeompathMins'].dtype == np.float64
assert g['Times'].compression is None and g['Locations'].compression is None
)");
}

TEST_F(KoraGeompath, ListedPathsComeInFileOrder) {
  auto [fid, g] = new_paths();
  std::vector<double> step(12);
  for (int t = 0; t < 2; ++t) {
    // Each value is 100 times the step index plus its position, so path n at step t holds
    // 100t+3(n-1) to 100t+3(n-1)+2.
    for (int i = 0; i < 12; ++i) step[static_cast<std::size_t>(i)] = 100 * t + i;
    ASSERT_GE(kr_write_particle_timestep(g, 3, t, 4, step.data()), 0);
  }
  const std::vector<int> list = {3, 1};
  std::vector<double> out(12);
  // The list asks for path 3 before path 1, yet path 1 comes out first in each time. The output is
  // time by time: 0..2 and 6..8 at time 1, then the same plus 100 at time 2.
  EXPECT_GE(kr_read_path_locations_for_paths(g, 2, list.data(), 1, 2, out.data()), 0);
  EXPECT_EQ(out, std::vector<double>({0, 1, 2, 6, 7, 8, 100, 101, 102, 106, 107, 108}));
  // A path listed twice comes out once.
  const std::vector<int> twice = {2, 2};
  // Zeroing out makes a second copy of path 2 visible if one were written.
  std::fill(out.begin(), out.end(), 0.0);
  // Path 2 at time 2 is 103 to 105. The fourth value stays 0, so only one copy was written.
  EXPECT_GE(kr_read_path_locations_for_paths(g, 2, twice.data(), 2, 1, out.data()), 0);
  EXPECT_EQ(std::vector<double>(out.begin(), out.begin() + 4),
            std::vector<double>({103, 104, 105, 0}));
  kr_close_file(fid);
}

TEST_F(KoraGeompath, RefusedAppendsChangeNothing) {
  KORA_REQUIRE_H5DUMP();
  {
    auto [fid, g] = new_paths();
    const std::vector<double> three = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_GE(kr_write_particle_timestep(g, 3, 0.0, 3, three.data()), 0);
    kr_close_file(fid);
  }
  // The dump of the file after one good step; each refused case must leave it equal.
  const std::string before = dump(path("p.h5"));
  const std::vector<double> v(12, 1.0);
  struct Case {
    int d;
    int p;
    const char* message;
  };
  // Three paths are stored, so 2 would shrink the count. Dimensionality must be exactly 3, so both
  // 2 and 4 are refused with the same message.
  const std::vector<Case> cases = {
      {3, 2, "Error-Can't reduce the number of Geometric Paths"},
      {3, 0, "Error-Trying to save a timestep with 0 Geometric Paths"},
      {2, 3, "Error-Geometric Paths must have 3 coordinates"},
      {4, 3, "Error-Geometric Paths must have 3 coordinates"},
  };
  for (const Case& c : cases) {
    kora_id fid = -1;
    kora_id g = -1;
    // Each case reopens the file, so the dump after closing reflects that case alone.
    ASSERT_GT(kr_open_file(path("p.h5").c_str(), false, fid), 0);
    ASSERT_GT(kr_open_group(fid, "Tracks", g), 0);
    EXPECT_EQ(kr_write_particle_timestep(g, c.d, 1.0, c.p, v.data()), -1) << c.message;
    EXPECT_TRUE(has_message(c.message)) << c.message;
    // Only the file and the group stay open, so a refused write leaks no handles.
    EXPECT_EQ(open_in(fid), 2) << c.message;
    kr_close_file(fid);
    EXPECT_EQ(dump(path("p.h5")), before) << c.message;
  }
  // Another dimensionality is refused from the first time on.
  auto [fid, g] = new_paths();
  ASSERT_GT(fid, 0);
  EXPECT_EQ(kr_write_particle_timestep(g, 2, 0.0, 3, v.data()), -1);
  // It starts true so that the test sees the call set it false.
  bool exists = true;
  kr_does_property_exist(g, "Times", exists);
  EXPECT_FALSE(exists);
  kr_does_property_exist(g, "Locations", exists);
  EXPECT_FALSE(exists);
  int d = 0;
  // With no step stored, the dimensionality cannot be read.
  EXPECT_LT(kr_get_path_dimensionality(g, d), 0);
  kr_close_file(fid);
  EXPECT_EQ(open_objects(), 0);
}

class KoraMultiDatasets : public KoraTest {
 protected:
  // Writes one scalar dataset "Depth" with one time step into the group.
  static void write_depth(kora_id g) {
    kora_id s = -1;
    // Made directly in g, so the group that setup or the open call hands back gets a "Depth"
    // member.
    ASSERT_GT(kr_create_scalar_dataset(g, "Depth", "m", "Hours", -1, s), 0);
    const float v[2] = {1.0F, 2.0F};
    ASSERT_GE(kr_write_scalar_timestep(s, 0.0, 2, v), 0);
    kr_close_group(s);
  }
  // Counts the links directly in g through HDF5 group info, or gives -1 if the query fails.
  static int members(kora_id g) {
    H5G_info_t info;
    return H5Gget_info(g, &info) < 0 ? -1 : static_cast<int>(info.nlinks);
  }
};

TEST_F(KoraMultiDatasets, ModesGuidAndInnerGroups) {
  const std::string file = path("md.h5");
  kora_id fid = -1;
  kora_id g = -1;
  // Not a KORA file yet: it is made.
  std::ofstream(file) << "plain text\n";
  // The file holds plain text and is not HDF5, so setup makes a new KORA file there and returns 1.
  ASSERT_EQ(kr_setup_to_write_datasets(file.c_str(), "Multi", "Run1", "G-1", 0, fid, g), 1);
  write_depth(g);
  kr_close_group(g);
  kr_close_file(fid);

  // Another Guid: refused, with the file as it was and nothing open.
  KORA_REQUIRE_H5DUMP();
  const std::string before = dump(file);
  // A Guid that differs from the stored "G-1" is refused with -1. No handle stays open and the
  // dump is unchanged.
  EXPECT_EQ(kr_setup_to_write_datasets(file.c_str(), "Multi", "Run1", "G-2", 0, fid, g), -1);
  EXPECT_EQ(open_objects(), 0);
  EXPECT_EQ(dump(file), before);

  // The same Guid keeps what is there in any mode but 1 and 2.
  ASSERT_EQ(kr_setup_to_write_datasets(file.c_str(), "Multi", "Run1", "G-1", 3, fid, g), 1);
  EXPECT_EQ(members(g), 1);
  kr_close_file(fid);
  // Mode 2 empties the inner group.
  ASSERT_EQ(kr_setup_to_write_datasets(file.c_str(), "Multi", "Run1", "G-1", 2, fid, g), 1);
  EXPECT_EQ(members(g), 0);
  write_depth(g);
  kora_id other = -1;
  // A sibling of Run1, made so that the next step shows it being removed with the rest.
  ASSERT_GT(kr_create_generic_group(fid, "Multi/Run2", other), 0);
  kr_close_file(fid);
  // Mode 2 with no inner group empties the multi-dataset group and keeps its Guid.
  ASSERT_EQ(kr_setup_to_write_datasets(file.c_str(), "Multi", "", "G-1", 2, fid, g), 1);
  EXPECT_EQ(members(g), 1);
  std::string guid;
  EXPECT_GE(kr_read_multi_dataset_guid(g, guid), 0);
  EXPECT_EQ(guid, "G-1");
  kr_close_file(fid);

  // Mode 1 replaces the file.
  ASSERT_EQ(kr_setup_to_write_datasets(file.c_str(), "Other", "", "G-9", 1, fid, g), 1);
  int count = 0;
  int length = 0;
  EXPECT_EQ(kr_get_multi_dataset_paths_size(fid, count, length), 1);
  EXPECT_EQ(count, 1);
  // The buffer is sized from the length the size call reports. The result is read as one
  // terminated string, because count is 1.
  std::vector<char> paths(static_cast<std::size_t>(length));
  EXPECT_EQ(kr_get_multi_dataset_paths(fid, count, length, paths.data()), 1);
  EXPECT_STREQ(paths.data(), "Other");
  kr_close_file(fid);
  EXPECT_EQ(open_objects(), 0);

  KORA_REQUIRE_H5PY();
  // Only "Other" and the two file-level entries remain. Guid is stored fixed-length in four bytes,
  // one more than the three characters of "G-9".
  EXPECT_H5PY(file, R"(
assert sorted(f.keys()) == ['File Type', 'File Version', 'Other'], list(f.keys())
o = f['Other']
assert o.attrs['Grouptype'][0] == b'MULTI DATASETS'
assert o['Guid'].dtype == np.dtype('S4') and o['Guid'][0] == b'G-9'
)");
}

TEST_F(KoraMultiDatasets, MeshesAndGridsGetTheirDatasetsGroup) {
  kora_id fid = new_file("g.h5");
  kora_id with = -1;
  kora_id without = -1;
  kora_id mesh = -1;
  kora_id plain = -1;
  ASSERT_GT(kr_create_grid_group(fid, "GridA", with), 0);
  ASSERT_GT(kr_create_grid_group(fid, "GridB", without), 0);
  ASSERT_GT(kr_create_mesh_group(fid, "Mesh", mesh), 0);
  ASSERT_GT(kr_create_generic_group(fid, "Plain", plain), 0);
  kora_id props = -1;
  ASSERT_GT(kr_create_grid_property_group(with, props), 0);
  const std::string text = "{2F1A-77}";
  // A Guid in GridA's property group; its Datasets group is expected to take it over, while GridB
  // has none.
  ASSERT_GE(kr_write_property_string(props, "Guid", 1, static_cast<int>(text.size()), text.c_str()),
            0);
  kr_close_group(props);

  kora_id d = -1;
  ASSERT_GT(kr_open_multi_datasets_group(with, d), 0);
  write_depth(d);
  kr_close_group(d);
  ASSERT_GT(kr_open_multi_datasets_group(with, d), 0);
  // Opening again returns the existing group rather than a new one, so the count is 2.
  EXPECT_EQ(members(d), 2);  // "Guid" and "Depth": the same group again
  std::string guid;
  EXPECT_GE(kr_read_multi_dataset_guid(d, guid), 0);
  EXPECT_EQ(guid, text);
  kr_close_group(d);
  // GridB has no property group, so its Datasets group is empty and has no Guid.
  ASSERT_GT(kr_open_multi_datasets_group(without, d), 0);
  EXPECT_EQ(members(d), 0);
  kr_close_group(d);
  ASSERT_GT(kr_open_multi_datasets_group(mesh, d), 0);
  kr_close_group(d);
  const int before = open_objects();
  // A generic group has no Datasets member: the open is refused with -1 and opens nothing.
  EXPECT_EQ(kr_open_multi_datasets_group(plain, d), -1);
  EXPECT_EQ(open_objects(), before);
  int count = 0;
  int length = 0;
  // Called on GridA, so only GridA/Datasets is counted, though GridB and Mesh each have one too.
  EXPECT_EQ(kr_get_multi_dataset_paths_size(with, count, length), 1);
  EXPECT_EQ(count, 1);
  kr_close_file(fid);

  KORA_REQUIRE_H5PY();
  EXPECT_H5PY(path("g.h5"), R"(
a = f['GridA/Datasets']
assert a.attrs['Grouptype'][0] == b'MULTI DATASETS'
assert a['Guid'][0] == b'{2F1A-77}'
assert a['Depth'].attrs['Grouptype'][0] == b'DATASET SCALAR'
b = f['GridB/Datasets']
assert b.attrs['Grouptype'][0] == b'MULTI DATASETS' and 'Guid' not in b
assert 'Datasets' in f['Mesh'] and 'Datasets' not in f['Plain']
)");
}

}  // namespace
}  // namespace kav::test
