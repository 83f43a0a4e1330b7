// Grids: attributes and coordinates round trips, the extrusion counts, and refused values that
// leave the file as it was.
#include <functional>
#include <string>
#include <vector>

#include "kora/kora_test_util.h"

namespace kav::test {
namespace {

class KoraGrid : public KoraTest {
 protected:
  // A new file "g.h5" with the grid group "Grid1", both open.
  std::pair<kora_id, kora_id> new_grid() {
    const kora_id fid = new_file("g.h5");
    kora_id grid = -1;
    // EXPECT, not ASSERT, because this function returns a value.
    EXPECT_GT(kr_create_grid_group(fid, "Grid1", grid), 0);
    return {fid, grid};
  }
};

TEST_F(KoraGrid, AttributesAndCoordinatesRoundTrip) {
  auto [fid, grid] = new_grid();
  const std::vector<double> ci = {0, 10, 25, 45};
  const std::vector<double> cj = {0, 5, 10};
  // Each coordinate list has one more value than its count: NumI 3 takes 4 values, NumJ 2 takes 3
  // and NumK 1 takes 2.
  const std::vector<double> ck = {-1, -2};
  ASSERT_GE(kr_write_grid_type(grid, 2), 0);
  ASSERT_GE(kr_write_grid_num_dimensions(grid, 3), 0);
  ASSERT_GE(kr_write_grid_extrude_type(grid, 0), 0);
  ASSERT_GE(kr_write_grid_origin(grid, 1000.5, 2000.25, -3), 0);
  ASSERT_GE(kr_write_grid_orientation(grid, 1), 0);
  ASSERT_GE(kr_write_grid_bearing(grid, 33.5), 0);
  ASSERT_GE(kr_write_grid_dip(grid, 0.25), 0);
  ASSERT_GE(kr_write_grid_comp_origin(grid, 4), 0);
  ASSERT_GE(kr_write_grid_num_i(grid, 3), 0);
  ASSERT_GE(kr_write_grid_num_j(grid, 2), 0);
  ASSERT_GE(kr_write_grid_num_k(grid, 1), 0);
  ASSERT_GE(kr_write_grid_coords_i(grid, 4, ci.data()), 0);
  ASSERT_GE(kr_write_grid_coords_j(grid, 3, cj.data()), 0);
  ASSERT_GE(kr_write_grid_coords_k(grid, 2, ck.data()), 0);
  const std::vector<double> layers = {0.5, 1.5};
  // Extrude type 0 takes one value per layer, so 2 layers take 2 values.
  ASSERT_GE(kr_write_grid_extrusion(grid, 2, 2, layers.data()), 0);
  kr_close_file(fid);

  // Reopened with true for reading, so every value below is read back from the file rather than
  // from open handles.
  ASSERT_GT(kr_open_file(path("g.h5").c_str(), true, fid), 0);
  int count = 0;
  int length = 0;
  EXPECT_EQ(kr_get_grid_paths_size(fid, count, length), 1);
  EXPECT_EQ(count, 1);
  ASSERT_GT(kr_open_group(fid, "Grid1", grid), 0);
  int v = 0;
  EXPECT_GE(kr_read_grid_type(grid, v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_GE(kr_read_grid_num_dimensions(grid, v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_GE(kr_read_grid_extrude_type(grid, v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_GE(kr_read_grid_orientation(grid, v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_GE(kr_read_grid_comp_origin(grid, v), 0);
  EXPECT_EQ(v, 4);
  EXPECT_GE(kr_read_grid_num_i(grid, v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_GE(kr_read_grid_num_j(grid, v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_GE(kr_read_grid_num_k(grid, v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_GE(kr_read_grid_extrude_layers(grid, v), 0);
  EXPECT_EQ(v, 2);
  double x = 0;
  double y = 0;
  double z = 0;
  EXPECT_GE(kr_read_grid_origin(grid, x, y, z), 0);
  EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({1000.5, 2000.25, -3}));
  EXPECT_GE(kr_read_grid_bearing(grid, x), 0);
  EXPECT_EQ(x, 33.5);
  EXPECT_GE(kr_read_grid_dip(grid, x), 0);
  EXPECT_EQ(x, 0.25);
  std::vector<double> r(4);
  EXPECT_GE(kr_read_grid_coords_i(grid, 4, r.data()), 0);
  EXPECT_EQ(r, ci);
  r.resize(3);
  EXPECT_GE(kr_read_grid_coords_j(grid, 3, r.data()), 0);
  EXPECT_EQ(r, cj);
  r.resize(2);
  EXPECT_GE(kr_read_grid_coords_k(grid, 2, r.data()), 0);
  EXPECT_EQ(r, ck);
  EXPECT_GE(kr_read_grid_extrude_values(grid, 2, r.data()), 0);
  EXPECT_EQ(r, layers);
  // Four CoordsI values are stored; asking for 3 is refused with kr_bad_dataset, so the count must
  // match.
  EXPECT_EQ(kr_read_grid_coords_i(grid, 3, r.data()), kr_bad_dataset);

  struct Has {
    // A presence query to run, paired with the answer it must give. Roll and direction were never
    // written, so they are expected false.
    kr_status (*test)(kora_id, bool&);
    bool expected;
  };
  for (const Has& h : {Has{kr_grid_has_origin, true}, Has{kr_grid_has_bearing, true},
                       Has{kr_grid_has_dip, true}, Has{kr_grid_has_roll, false},
                       Has{kr_grid_has_comp_origin, true}, Has{kr_grid_has_direction, false}}) {
    // It starts at the opposite value, so a call that leaves it untouched fails.
    bool flag = !h.expected;
    EXPECT_EQ(h.test(grid, flag), 1);
    EXPECT_EQ(flag, h.expected);
  }
  kr_close_file(fid);
  EXPECT_EQ(open_objects(), 0);

  KORA_REQUIRE_H5PY();
  EXPECT_H5PY(path("g.h5"), R"(
g = f['Grid1']
a = g.attrs
assert a['Grouptype'][0] == b'GRID'
for name, want in (('Gridtype', 2), ('Numdimensions', 3), ('Extrudetype', 0), ('Orientation', 1),
                   ('CompOrigin', 4), ('NumI', 3), ('NumJ', 2), ('NumK', 1), ('Extrudelayers', 2)):
    assert a[name].dtype == np.int32 and a[name].tolist() == [want], (name, a[name])
assert a['Origin'].dtype == np.float64 and a['Origin'].tolist() == [1000.5, 2000.25, -3.0]
assert a['Bearing'].tolist() == [33.5] and a['Dip'].tolist() == [0.25]
for name, want in (('CoordsI', [0, 10, 25, 45]), ('CoordsJ', [0, 5, 10]), ('CoordsK', [-1, -2]),
                   ('Extrudevals', [0.5, 1.5])):
    d = g[name]
    assert d.dtype == np.float64 and d.chunks is None and d.maxshape == d.shape, name
    assert d[:].tolist() == want, (name, d[:])
)");
}

TEST_F(KoraGrid, ExtrusionTakesExactlyTheCountItsTypeDemands) {
  // NumI 10, NumJ 20, 3 layers: type 2 one value per cell corner, type 3 per cell, type 0 per
  // layer; type 1 has no layout.
  struct Case {
    int type;
    int n;
    kr_status expected;
  };
  // Type 2 needs (10+1)×(20+1)×3 = 693 values and type 3 needs 10×20×3 = 600. Type 0 needs 3. Any
  // other count gives -4604, and type 1 gives -4603 whatever the count.
  const std::vector<Case> cases = {
      {2, 693, success}, {2, 692, -4604}, {2, 600, -4604}, {3, 600, success}, {3, 601, -4604},
      {0, 3, success},   {0, 4, -4604},   {1, 3, -4603},   {1, 0, -4603},
  };
  for (const Case& c : cases) {
    auto [fid, grid] = new_grid();
    ASSERT_GE(kr_write_grid_num_i(grid, 10), 0);
    ASSERT_GE(kr_write_grid_num_j(grid, 20), 0);
    ASSERT_GE(kr_write_grid_extrude_type(grid, c.type), 0);
    // It has n+1 elements, so even n = 0 passes a real, non-empty buffer, and a wrong count is
    // refused by the check rather than by a short buffer.
    std::vector<double> values(static_cast<std::size_t>(c.n) + 1, 2.5);
    const std::string what = std::to_string(c.type) + "/" + std::to_string(c.n);
    expect_status(kr_write_grid_extrusion(grid, 3, c.n, values.data()), c.expected, what.c_str());
    bool has = false;
    kr_does_property_exist(grid, "Extrudevals", has);
    // "Extrudevals" exists only when the write succeeded; a refused count writes nothing.
    EXPECT_EQ(has, c.expected == success) << what;
    // The file and grid stay the only open objects after either outcome.
    EXPECT_EQ(open_in(fid), 2) << what;
    kr_close_file(fid);
  }
}

TEST_F(KoraGrid, RefusedValuesLeaveTheFileUnchanged) {
  KORA_REQUIRE_H5DUMP();
  // Variables, not a structured binding: the lambdas below capture grid, and both are reopened.
  const auto ids = new_grid();
  auto fid = ids.first;
  auto grid = ids.second;
  const std::vector<double> v = {1, 2, 3};
  int out = 0;
  struct Case {
    const char* what;
    std::function<kr_status()> call;
    kr_status expected;
  };
  // The lambdas capture grid by reference, so each one runs against the grid reopened in the loop,
  // not the one closed below.
  const std::vector<Case> cases = {
      {"grid type 4", [&] { return kr_write_grid_type(grid, 4); }, -4601},
      {"grid type -1", [&] { return kr_write_grid_type(grid, -1); }, -4601},
      {"extrude type 4", [&] { return kr_write_grid_extrude_type(grid, 4); }, -4601},
      {"orientation 2", [&] { return kr_write_grid_orientation(grid, 2); }, -4601},
      {"dimensions 1", [&] { return kr_write_grid_num_dimensions(grid, 1); }, -4602},
      {"dimensions 4", [&] { return kr_write_grid_num_dimensions(grid, 4); }, -4602},
      {"K without dimensions", [&] { return kr_write_grid_coords_k(grid, 3, v.data()); },
       any_failure},
      {"extrusion without type", [&] { return kr_write_grid_extrusion(grid, 3, 3, v.data()); },
       any_failure},
      {"missing attribute", [&] { return kr_read_grid_num_k(grid, out); }, any_failure},
  };
  // Both are closed before the dump, so the baseline is taken from the file on disk with nothing
  // open.
  kr_close_group(grid);
  kr_close_file(fid);
  const std::string before = dump(path("g.h5"));
  for (const Case& c : cases) {
    ASSERT_GT(kr_open_file(path("g.h5").c_str(), false, fid), 0);
    ASSERT_GT(kr_open_group(fid, "Grid1", grid), 0);
    // The last three cases fail on what the grid lacks: no dimension count for CoordsK, no extrude
    // type for the extrusion, and no NumK to read.
    expect_status(c.call(), c.expected, c.what);
    EXPECT_EQ(open_in(fid), 2) << c.what;
    kr_close_file(fid);
    EXPECT_EQ(dump(path("g.h5")), before) << c.what;
  }
  // A grid of two dimensions refuses "CoordsK".
  ASSERT_GT(kr_open_file(path("g.h5").c_str(), false, fid), 0);
  ASSERT_GT(kr_open_group(fid, "Grid1", grid), 0);
  ASSERT_GE(kr_write_grid_num_dimensions(grid, 2), 0);
  // Two dimensions are allowed, but CoordsK is then refused with the same -4602 that refused the
  // count.
  EXPECT_EQ(kr_write_grid_coords_k(grid, 3, v.data()), -4602);
  kr_close_file(fid);
  EXPECT_EQ(open_objects(), 0);
}

TEST_F(KoraGrid, IntegerAttributesAreReplacedAndRealOnesWrittenOnce) {
  auto [fid, grid] = new_grid();
  ASSERT_GE(kr_write_grid_num_i(grid, 5), 0);
  // An integer attribute may be written again; the later value replaces the earlier one.
  EXPECT_GE(kr_write_grid_num_i(grid, 7), 0);
  int n = 0;
  EXPECT_GE(kr_read_grid_num_i(grid, n), 0);
  EXPECT_EQ(n, 7);
  ASSERT_GE(kr_write_grid_bearing(grid, 10.0), 0);
  const int before = open_objects();
  // A second Bearing is refused, opens nothing and keeps 10. The h5py check below finds no extra
  // attribute.
  EXPECT_LT(kr_write_grid_bearing(grid, 20.0), 0);
  EXPECT_EQ(open_objects(), before);
  double b = 0.0;
  EXPECT_GE(kr_read_grid_bearing(grid, b), 0);
  EXPECT_EQ(b, 10.0);
  kr_close_file(fid);

  KORA_REQUIRE_H5PY();
  EXPECT_H5PY(path("g.h5"), R"(
a = f['Grid1'].attrs
assert sorted(a.keys()) == ['Bearing', 'Grouptype', 'NumI'], list(a.keys())
assert a['NumI'].tolist() == [7] and a['Bearing'].tolist() == [10.0]
)");
}

TEST_F(KoraGrid, PropertyGroupsAreMadeOnce) {
  auto [fid, grid] = new_grid();
  using Maker = kora_id (*)(kora_id, kora_id&);
  const std::vector<std::pair<Maker, Maker>> pairs = {
      {kr_create_grid_property_group, kr_open_grid_property_group},
      {kr_create_grid_cell_property_group, kr_open_grid_cell_property_group},
      {kr_create_grid_node_property_group, kr_open_grid_node_property_group}};
  for (const auto& [create, open] : pairs) {
    kora_id a = -1;
    kora_id b = -1;
    ASSERT_GT(create(grid, a), 0);
    const int one = 1;
    // The mark is written through the create handle and looked for through the open handle, so
    // finding it shows both reach the same group.
    ASSERT_GE(kr_write_property_int(a, "mark", 1, &one, -1), 0);
    kr_close_group(a);
    ASSERT_GT(open(grid, b), 0);
    bool exists = false;
    kr_does_property_exist(b, "mark", exists);
    EXPECT_TRUE(exists);
    kr_close_group(b);
  }
  kr_close_file(fid);

  KORA_REQUIRE_H5PY();
  // Each kind is a distinct child: PROPERTIES, GridCellProps and GridNodeProps, all tagged with
  // the PROPERTIES group type.
  EXPECT_H5PY(path("g.h5"), R"(
g = f['Grid1']
assert sorted(g.keys()) == ['GridCellProps', 'GridNodeProps', 'PROPERTIES'], list(g.keys())
for k in g.keys():
    assert g[k].attrs['Grouptype'][0] == b'PROPERTIES'
)");
}

}  // namespace
}  // namespace kav::test
