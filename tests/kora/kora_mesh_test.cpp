// Meshes: nodes and elements written by the library, read back by the library, h5py and
// h5dump; storage by size and compression; the refusals and their codes.
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "kora/kora_test_util.h"

namespace kav::test {
namespace {

// Fixture for the mesh tests; its coordinate vectors are what write_square stores and what the
// read-back tests compare against exactly.
class KoraMesh : public KoraTest {
 protected:
  // A square of two elements: a quadrilateral and a triangle (its fourth id 0).
  void write_square(kora_id mesh) {
    // The element count goes in before the element arrays, because the refusal test shows types or
    // ids written before NumElems fail with -4501.
    ASSERT_GE(kr_write_num_elems(mesh, 2), 0);
    const std::vector<int> types = {4, 3};
    // Row-major, two rows of four: the triangle pads its fourth slot with 0, so the ids dataset is
    // 4 wide and the max nodes per element reads back as 4.
    const std::vector<int> ids = {1, 2, 3, 4, 2, 5, 3, 0};
    // Level -1 gives a contiguous, uncompressed dataset, as the storage test's {200, -1} case and
    // the h5py check of NodeLocs show.
    ASSERT_GE(kr_write_elem_types(mesh, 2, types.data(), -1), 0);
    ASSERT_GE(kr_write_elem_node_ids(mesh, 2, 4, ids.data(), -1), 0);
    ASSERT_GE(kr_write_num_nodes(mesh, 5), 0);
    // x comes first and alone takes a level; y and z have no level argument and fill columns 1 and
    // 2 of the same (5, 3) NodeLocs dataset, and they are refused if x is not there yet.
    ASSERT_GE(kr_write_node_x(mesh, 5, x.data(), -1), 0);
    ASSERT_GE(kr_write_node_y(mesh, 5, y.data()), 0);
    ASSERT_GE(kr_write_node_z(mesh, 5, z.data()), 0);
  }
  // Every value here is exact in binary (0.5, -2.25, and so on), so comparing the read-back
  // doubles with EXPECT_EQ is sound.
  const std::vector<double> x = {0, 1, 1, 0, 2};
  const std::vector<double> y = {0, 0, 1, 1, 0.5};
  const std::vector<double> z = {-1.5, -2, -2.25, -1, -3};
};

TEST_F(KoraMesh, SquareReadsBackThroughTheLibrary) {
  kora_id fid = new_file("m.h5");
  kora_id mesh = -1;
  // A positive return means success; the path holds a folder level, which comes back unchanged
  // from the mesh path list below.
  ASSERT_GT(kr_create_mesh_group(fid, "Folder/Mesh1", mesh), 0);
  write_square(mesh);
  // Closing the file also releases the mesh group; mesh is never closed on its own, yet the open
  // count is zero at the end.
  kr_close_file(fid);

  ASSERT_GT(kr_open_file(path("m.h5").c_str(), true, fid), 0);
  int count = 0;
  int length = 0;
  EXPECT_EQ(kr_get_mesh_paths_size(fid, count, length), 1);
  EXPECT_EQ(count, 1);
  // 13 is the 12 characters of "Folder/Mesh1" plus the terminator, so the buffer below holds count
  // times length characters.
  EXPECT_EQ(length, 13);
  std::vector<char> paths(13);
  EXPECT_EQ(kr_get_mesh_paths(fid, 1, 13, paths.data()), 1);
  EXPECT_STREQ(paths.data(), "Folder/Mesh1");

  ASSERT_GT(kr_open_group(fid, "Folder/Mesh1", mesh), 0);
  int e = 0;
  int n = 0;
  int m = 0;
  bool single = true;
  EXPECT_GE(kr_get_num_elems(mesh, e), 0);
  EXPECT_GE(kr_get_num_nodes(mesh, n), 0);
  // The max nodes per element is the width of the ids array, 4, and not the 3 of the triangle.
  EXPECT_GE(kr_get_max_nodes_per_elem(mesh, m), 0);
  EXPECT_GE(kr_get_elem_type_single(mesh, single), 0);
  EXPECT_EQ(e, 2);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(m, 4);
  // Types were written as a per-element array, so the single-type flag reads false.
  EXPECT_FALSE(single);
  std::vector<int> types(2);
  std::vector<int> ids(8);
  EXPECT_GE(kr_read_elem_types(mesh, 2, types.data()), 0);
  EXPECT_GE(kr_read_elem_node_ids(mesh, 2, 4, ids.data()), 0);
  EXPECT_EQ(types, std::vector<int>({4, 3}));
  EXPECT_EQ(ids, std::vector<int>({1, 2, 3, 4, 2, 5, 3, 0}));
  std::vector<double> rx(5);
  std::vector<double> ry(5);
  std::vector<double> rz(5);
  EXPECT_GE(kr_read_node_x(mesh, 5, rx.data()), 0);
  EXPECT_GE(kr_read_node_y(mesh, 5, ry.data()), 0);
  EXPECT_GE(kr_read_node_z(mesh, 5, rz.data()), 0);
  EXPECT_EQ(rx, x);
  EXPECT_EQ(ry, y);
  EXPECT_EQ(rz, z);
  kr_close_file(fid);
  EXPECT_EQ(open_objects(), 0);
}

TEST_F(KoraMesh, SquareReadsBackThroughH5py) {
  KORA_REQUIRE_H5PY();
  kora_id fid = new_file("m.h5");
  kora_id mesh = -1;
  ASSERT_GT(kr_create_mesh_group(fid, "Mesh1", mesh), 0);
  write_square(mesh);
  kora_id props = -1;
  // This makes the Nodes/PROPERTIES group, whose Grouptype the script checks.
  ASSERT_GT(kr_create_mesh_node_property_group(mesh, props), 0);
  kr_close_file(fid);
  // The script checks each group's Grouptype tag, the int32 count attributes, the dtypes and
  // shapes, and that a 5-row NodeLocs at level -1 is neither chunked nor compressed.
  EXPECT_H5PY(path("m.h5"), R"(
def kind(g):
    return g.attrs['Grouptype'][0]
m = f['Mesh1']
assert kind(m) == b'MESH'
assert kind(m['Nodes']) == b'NodeGroup' and kind(m['Elements']) == b'ElemGroup'
assert kind(m['Nodes/PROPERTIES']) == b'PROPERTIES'
assert m['Nodes'].attrs['NumNodes'].tolist() == [5]
assert m['Nodes'].attrs['NumNodes'].dtype == np.int32
assert m['Elements'].attrs['NumElems'].tolist() == [2]
locs = m['Nodes/NodeLocs']
assert locs.dtype == np.float64 and locs.shape == (5, 3) and locs.maxshape == (5, 3)
assert locs.chunks is None and locs.compression is None
assert locs[:, 0].tolist() == [0, 1, 1, 0, 2]
assert locs[:, 1].tolist() == [0, 0, 1, 1, 0.5]
assert locs[:, 2].tolist() == [-1.5, -2, -2.25, -1, -3]
ids = m['Elements/Nodeids']
assert ids.dtype == np.int32 and ids.shape == (2, 4)
assert ids[:].tolist() == [[1, 2, 3, 4], [2, 5, 3, 0]]
t = m['Elements/Types']
assert t.dtype == np.int32 and t.shape == (2,) and t[:].tolist() == [4, 3]
)");
}

TEST_F(KoraMesh, OneSharedTypeServesEveryElement) {
  kora_id fid = new_file("m.h5");
  kora_id mesh = -1;
  ASSERT_GT(kr_create_mesh_group(fid, "Mesh1", mesh), 0);
  // No NumElems has been written yet; a single type does not need one.
  ASSERT_GE(kr_write_elem_type_single(mesh, 7), 0);
  bool single = false;
  int type = 0;
  // With a single type present, the call returns 1 and sets the flag.
  EXPECT_EQ(kr_get_elem_type_single(mesh, single), 1);
  EXPECT_TRUE(single);
  EXPECT_GE(kr_read_elem_type_single(mesh, type), 0);
  EXPECT_EQ(type, 7);
  std::vector<int> types(5, 0);
  // The single type expands to however many entries are asked for, here 5 copies of 7.
  EXPECT_GE(kr_read_elem_types(mesh, 5, types.data()), 0);
  EXPECT_EQ(types, std::vector<int>(5, 7));
  // A second array of the same name is refused; the counts can be written again.
  EXPECT_LT(kr_write_elem_type_single(mesh, 8), 0);
  EXPECT_GE(kr_write_num_elems(mesh, 3), 0);
  // Counts are overwritten and the last value wins: 3, then 4.
  EXPECT_GE(kr_write_num_elems(mesh, 4), 0);
  int e = 0;
  EXPECT_GE(kr_get_num_elems(mesh, e), 0);
  EXPECT_EQ(e, 4);
  kr_close_file(fid);
  EXPECT_EQ(open_objects(), 0);
}

TEST_F(KoraMesh, StorageFollowsRowsAndCompression) {
  KORA_REQUIRE_H5PY();
  struct Case {
    int rows;
    int level;
    const char* chunks;  // as h5py shows them
    const char* compression;
  };
  // Expected chunk rows in the table: 200 rows give 10, 40000 give 400 and 500000 give 1000, while
  // 40 or 49 rows stay contiguous and 50 is chunked; level -1 turns chunking off and level 0 keeps
  // gzip at level 0.
  const std::vector<Case> cases = {{40, 5, "None", "None"},     {200, 5, "(10, 3)", "5"},
                                   {40000, 5, "(400, 3)", "5"}, {500000, 5, "(1000, 3)", "5"},
                                   {200, 0, "(10, 3)", "0"},    {200, -1, "None", "None"},
                                   {49, 1, "None", "None"},     {50, 1, "(10, 3)", "1"}};
  kora_id fid = new_file("s.h5");
  std::string checks;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Each case gets its own mesh group, M0 to M7, in one file.
    const std::string name = "M" + std::to_string(i);
    kora_id mesh = -1;
    ASSERT_GT(kr_create_mesh_group(fid, name.c_str(), mesh), 0);
    // The ids are three wide, filled 1, 2, 3, ... by iota, so their values are all distinct.
    std::vector<int> ids(static_cast<std::size_t>(c.rows) * 3);
    std::iota(ids.begin(), ids.end(), 1);
    ASSERT_GE(kr_write_num_elems(mesh, c.rows), 0);
    ASSERT_GE(kr_write_elem_node_ids(mesh, c.rows, 3, ids.data(), c.level), 0) << c.rows;
    std::vector<int> types(static_cast<std::size_t>(c.rows), 3);
    ASSERT_GE(kr_write_elem_types(mesh, c.rows, types.data(), c.level), 0);
    // Only cases up to 40000 rows write NodeLocs, so the 500000-row case checks element datasets
    // alone.
    if (c.rows <= 40000) {
      std::vector<double> xs(static_cast<std::size_t>(c.rows), 1.5);
      ASSERT_GE(kr_write_num_nodes(mesh, c.rows), 0);
      ASSERT_GE(kr_write_node_x(mesh, c.rows, xs.data(), c.level), 0);
      // chunks and compression are pasted as Python source, so "None" becomes None and "(10, 3)" a
      // tuple.
      checks += "check('" + name + "/Nodes/NodeLocs', " + c.chunks + ", " + c.compression + ")\n";
    }
    // The group is closed before the next case creates another.
    kr_close_group(mesh);
    checks += "check('" + name + "/Elements/Nodeids', " + c.chunks + ", " + c.compression + ")\n";
    std::string row_chunk = c.chunks;
    // Types is one-dimensional, so its chunk keeps only the row part: "(400, 3)" becomes "(400,)".
    if (row_chunk != "None") row_chunk = row_chunk.substr(0, row_chunk.find(',')) + ",)";
    checks += "check('" + name + "/Elements/Types', " + row_chunk + ", " + c.compression + ")\n";
  }
  kr_close_file(fid);
  // Each check also requires maxshape equal to shape (nothing growable) and no shuffle filter,
  // whatever the level.
  EXPECT_H5PY(path("s.h5"), R"(
def check(name, chunks, level):
    d = f[name]
    assert d.chunks == chunks, (name, d.chunks, chunks)
    assert d.maxshape == d.shape, (name, d.maxshape)
    if level is None:
        assert d.compression is None, (name, d.compression)
    else:
        assert d.compression == 'gzip' and d.compression_opts == level, (name, d.compression_opts)
    assert 'shuffle' not in d._filters
)" + checks);

  // A missing h5dump skips only what follows; the h5py checks above have already run.
  KORA_REQUIRE_H5DUMP();
  bool ok = false;
  const std::string out =
      run("h5dump -p -H -d /M4/Elements/Nodeids '" + path("s.h5") + "' 2>&1", ok);
  EXPECT_TRUE(ok) << out;
  EXPECT_NE(out.find("CHUNKED ( 10, 3 )"), std::string::npos) << out;
  // This shows gzip at level 0 is stored as a real filter, not dropped.
  EXPECT_NE(out.find("LEVEL 0"), std::string::npos) << out;
}

TEST_F(KoraMesh, RefusalsGiveTheirCodesAndLeaveNothingOpen) {
  kora_id fid = new_file("m.h5");
  kora_id mesh = -1;
  kora_id grid = -1;
  ASSERT_GT(kr_create_mesh_group(fid, "Mesh1", mesh), 0);
  ASSERT_GT(kr_create_grid_group(fid, "Grid1", grid), 0);
  const std::vector<int> ids = {1, 2, 3, 2, 3, 4};
  const std::vector<double> v = {1, 2};
  int out = 0;
  bool flag = false;
  std::vector<int> ints(8);
  std::vector<double> reals(8);
  struct Case {
    const char* what;
    std::function<kr_status()> call;
    kr_status expected;
  };
  // The cases run in order and share one mesh: counts are refused before NumElems and NumNodes are
  // set, and reads follow writes, so reordering rows changes the outcomes.
  const std::vector<Case> cases = {
      {"types before NumElems", [&] { return kr_write_elem_types(mesh, 2, ids.data(), -1); },
       -4501},
      {"ids before NumElems", [&] { return kr_write_elem_node_ids(mesh, 2, 3, ids.data(), -1); },
       -4501},
      {"x before NumNodes", [&] { return kr_write_node_x(mesh, 2, v.data(), -1); }, -4502},
      {"NumElems set", [&] { return kr_write_num_elems(mesh, 2); }, success},
      {"NumNodes set", [&] { return kr_write_num_nodes(mesh, 2); }, success},
      {"ids of another count", [&] { return kr_write_elem_node_ids(mesh, 3, 2, ids.data(), -1); },
       -4501},
      {"x of another count", [&] { return kr_write_node_x(mesh, 3, v.data(), -1); }, -4502},
      {"y before x", [&] { return kr_write_node_y(mesh, 2, v.data()); }, any_failure},
      {"z before x", [&] { return kr_write_node_z(mesh, 2, v.data()); }, any_failure},
      {"types missing", [&] { return kr_read_elem_types(mesh, 2, ints.data()); }, -4505},
      {"single type missing", [&] { return kr_get_elem_type_single(mesh, flag); }, -4505},
      {"ids missing", [&] { return kr_get_max_nodes_per_elem(mesh, out); }, -4505},
      {"ids written", [&] { return kr_write_elem_node_ids(mesh, 2, 3, ids.data(), -1); }, success},
      {"ids of other dimensions", [&] { return kr_read_elem_node_ids(mesh, 2, 2, ints.data()); },
       -4505},
      {"no ids asked", [&] { return kr_read_elem_node_ids(mesh, 0, 3, ints.data()); }, success},
      {"x written", [&] { return kr_write_node_x(mesh, 2, v.data(), -1); }, success},
      {"x twice", [&] { return kr_write_node_x(mesh, 2, v.data(), -1); }, any_failure},
      {"x of other length", [&] { return kr_read_node_x(mesh, 3, reals.data()); }, -4505},
      {"grid: elements", [&] { return kr_get_num_elems(grid, out); }, -4503},
      {"grid: nodes", [&] { return kr_get_num_nodes(grid, out); }, -4503},
      {"grid: types", [&] { return kr_read_elem_types(grid, 2, ints.data()); }, -4503},
      {"grid: single", [&] { return kr_get_elem_type_single(grid, flag); }, -4503},
      {"grid: ids", [&] { return kr_read_elem_node_ids(grid, 2, 3, ints.data()); }, -4503},
      {"grid: width", [&] { return kr_get_max_nodes_per_elem(grid, out); }, -4503},
      {"grid: x", [&] { return kr_read_node_x(grid, 2, reals.data()); }, -4503},
  };
  // Refused calls must close whatever they opened, so the open-object count before and after each
  // call has to match.
  for (const Case& c : cases) {
    const int before = open_objects();
    const kr_status st = c.call();
    // expect_status treats the any_failure and success sentinels as ranges and any other value as
    // an exact code.
    expect_status(st, c.expected, c.what);
    EXPECT_EQ(open_objects(), before) << c.what;
  }
  kr_close_file(fid);
  EXPECT_EQ(open_objects(), 0);
}

TEST_F(KoraMesh, PropertyGroupsAreMadeOnce) {
  kora_id fid = new_file("m.h5");
  kora_id mesh = -1;
  ASSERT_GT(kr_create_mesh_group(fid, "Mesh1", mesh), 0);
  using Maker = kora_id (*)(kora_id, kora_id&);
  const std::vector<std::pair<Maker, Maker>> pairs = {
      {kr_create_mesh_property_group, kr_open_mesh_property_group},
      {kr_create_mesh_node_property_group, kr_open_mesh_node_property_group},
      {kr_create_mesh_elem_property_group, kr_open_mesh_elem_property_group}};
  // For each of the three property groups, a value written through the created group must be
  // visible through the opened one.
  for (const auto& [create, open] : pairs) {
    kora_id a = -1;
    kora_id b = -1;
    ASSERT_GT(create(mesh, a), 0);
    const float one = 1.0F;
    ASSERT_GE(kr_write_property_float(a, "mark", 1, &one, -1), 0);
    kr_close_group(a);
    ASSERT_GT(open(mesh, b), 0);
    bool exists = false;
    // Only the exists flag is checked; the status is ignored.
    kr_does_property_exist(b, "mark", exists);
    EXPECT_TRUE(exists);
    kr_close_group(b);
  }
  // Made from the opener when missing too.
  kora_id other = -1;
  ASSERT_GT(kr_create_mesh_group(fid, "Mesh2", other), 0);
  kora_id p = -1;
  // Opening succeeds on a mesh that has no element property group yet.
  ASSERT_GT(kr_open_mesh_elem_property_group(other, p), 0);
  kr_close_group(p);
  // Creating after that open still succeeds, so an existing group is not a reason to refuse.
  ASSERT_GT(kr_create_mesh_elem_property_group(other, p), 0);
  kr_close_group(p);
  kr_close_file(fid);
}

}  // namespace
}  // namespace kav::test
