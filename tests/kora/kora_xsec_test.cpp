// Cross sections: the section and enumeration groups, every array kind written and read back by
// the library and h5py, readers that respect the caller's capacity, and the counts.
#include <hdf5.h>

#include <cstring>
#include <string>
#include <vector>

#include "kora/kora_test_util.h"

namespace kav::test {
namespace {

// Adds new_xsec to KoraTest. The tests close only the file, and the open-object checks at their
// ends show nothing stays open after that.
class KoraXsec : public KoraTest {
 protected:
  // A new file with the cross-section group "Sections", both open.
  std::pair<kora_id, kora_id> new_xsec(const std::string& name = "x.h5") {
    const kora_id fid = new_file(name);
    kora_id xsec = -1;
    // Creation returns a positive status on success and puts the group's id in xsec.
    EXPECT_GT(kr_create_xsec_group(fid, "Sections", xsec), 0);
    return {fid, xsec};
  }
};

// n texts of length + 1 bytes each.
std::vector<char> texts(const std::vector<std::string>& words, int length) {
  // Packs each word into a zero-filled slot of length + 1 bytes, so a word of up to length
  // characters ends in a terminator. For example, texts({"a", "b"}, 10) gives 22 bytes, with "b"
  // at offset 11.
  std::vector<char> out(words.size() * static_cast<std::size_t>(length + 1), '\0');
  for (std::size_t i = 0; i < words.size(); ++i)
    std::memcpy(out.data() + i * static_cast<std::size_t>(length + 1), words[i].data(),
                words[i].size());
  return out;
}

// Writing the section count creates one numbered subgroup per section in each of three members,
// and per-section writes fail until then. The path search finds cross-section groups and not
// meshes. Creation reopens a group of its own kind but refuses a path holding another kind.
TEST_F(KoraXsec, SectionGroupsAreMadeByTheCountAndFoundByTheSearch) {
  auto [fid, xsec] = new_xsec();
  const std::vector<double> gx = {0, 1, 2};
  // Before any count is written, section 3's geometry group does not exist, so the write fails.
  EXPECT_LT(kr_write_geometry_x(xsec, 3, 3, gx.data(), -1), 0);
  // The file and the section group are the only open objects, so the failed write left nothing
  // open.
  EXPECT_EQ(open_in(fid), 2);
  // A count of 4 makes subgroups numbered 0 to 3, which the script below checks.
  ASSERT_EQ(kr_write_num_cross_sections(xsec, 4, -1), 1);
  EXPECT_GE(kr_write_geometry_x(xsec, 3, 3, gx.data(), -1), 0);
  int s = 0;
  EXPECT_EQ(kr_read_num_cross_sections(xsec, s), 1);
  EXPECT_EQ(s, 4);
  kora_id mesh = -1;
  ASSERT_GT(kr_create_mesh_group(fid, "Mesh", mesh), 0);
  int count = 0;
  int length = 0;
  // The mesh group is not counted, and a length of 9 is "Sections" plus its terminator.
  EXPECT_EQ(kr_get_xsec_paths_size(fid, count, length), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(length, 9);
  std::vector<char> paths(9);
  // Room for one path of 9 bytes.
  EXPECT_EQ(kr_get_xsec_paths(fid, 1, 9, paths.data()), 1);
  EXPECT_STREQ(paths.data(), "Sections");
  EXPECT_EQ(kr_get_mesh_paths_size(fid, count, length), 1);
  EXPECT_EQ(count, 1);
  // A second creation returns the same group.
  kora_id again = -1;
  // Creating an existing group of the right kind returns it, and the stored count of 4 stays
  // readable through the new id.
  ASSERT_GT(kr_create_xsec_group(fid, "Sections", again), 0);
  EXPECT_EQ(kr_read_num_cross_sections(again, s), 1);
  // Another kind at the path is refused, with nothing left open.
  const int before = open_objects();
  kora_id wrong = -1;
  // Mesh is a group of another kind, so the call returns -1.
  EXPECT_EQ(kr_create_xsec_group(fid, "Mesh", wrong), -1);
  EXPECT_EQ(open_objects(), before);
  kr_close_file(fid);

  KORA_REQUIRE_H5PY();
  // Each group is tagged by the first element of its Grouptype attribute. Each numbered member
  // holds exactly the four subgroups the count made, and geometry for section 3 now lands in its
  // subgroup.
  EXPECT_H5PY(path("x.h5"), R"(
def kind(g):
    return g.attrs['Grouptype'][0]
x = f['Sections']
assert kind(x) == b'XSECS'
members = {'CrossSectionGeometry': b'GeomGroup', 'LineProperties': b'LineGroup',
           'PointProperties': b'PointGroup', 'Profiles': b'ProfilesGroup', 'XSECS': b'XSECSGroup'}
assert sorted(x.keys()) == sorted(members), list(x.keys())
for name, k in members.items():
    assert kind(x[name]) == k, name
for name in ('CrossSectionGeometry', 'LineProperties', 'PointProperties'):
    assert sorted(x[name].keys()) == [name + str(i) for i in range(4)], list(x[name].keys())
    for i in range(4):
        assert kind(x[name][name + str(i)]) == members[name]
assert x['XSECS/XSECS'][:].tolist() == [4] and x['XSECS/XSECS'].dtype == np.int32
assert x['CrossSectionGeometry/CrossSectionGeometry3/Geometry X'][:].tolist() == [0, 1, 2]
)");
}

// A count of 0 still makes the members, but puts no numbered subgroups in them. Only the h5py
// script can check this, so the test needs h5py from the start.
TEST_F(KoraXsec, NoSectionsMakesNoSectionGroups) {
  KORA_REQUIRE_H5PY();
  auto [fid, xsec] = new_xsec();
  ASSERT_EQ(kr_write_num_cross_sections(xsec, 0, -1), 1);
  kr_close_file(fid);
  EXPECT_H5PY(path("x.h5"), R"(
x = f['Sections']
assert x['XSECS/XSECS'][:].tolist() == [0]
for name in ('CrossSectionGeometry', 'LineProperties', 'PointProperties'):
    assert len(x[name].keys()) == 0, name
)");
}

// Writes three names in 16-character slots. The stored strings are 17 bytes each, so the reader
// fills 3 x 17 = 51 of the 60 bytes given and leaves the last 9 untouched.
TEST_F(KoraXsec, TextArraysHoldFixedLengthStrings) {
  auto [fid, xsec] = new_xsec();
  const auto names = texts({"North jetty", "Inlet throat 01", "South spit"}, 16);
  ASSERT_GE(kr_write_cs_names(xsec, 3, 16, names.data()), 0);
  int n = 0;
  int size = 0;
  EXPECT_EQ(kr_get_cs_names_size(xsec, n, size), 1);
  EXPECT_EQ(n, 3);
  // The size is the slot width including the terminator, one more than the length written.
  EXPECT_EQ(size, 17);
  std::vector<char> buffer(60, 'x');
  // Capacity 60 is more than the 51 bytes needed; n and size come back as the stored count and
  // width.
  EXPECT_EQ(kr_read_cs_names(xsec, 60, n, size, buffer.data()), 1);
  EXPECT_EQ(std::string(buffer.data()), "North jetty");
  EXPECT_EQ(std::string(buffer.data() + 17), "Inlet throat 01");
  EXPECT_EQ(std::string(buffer.data() + 34), "South spit");
  EXPECT_EQ(std::string(buffer.begin() + 51, buffer.end()), std::string(9, 'x'));
  kr_close_file(fid);

  KORA_REQUIRE_H5PY();
  // The names are a fixed 3-element array in one chunk, compressed with gzip at level 9.
  EXPECT_H5PY(path("x.h5"), R"(
d = f['Sections/XSECS/CS Name']
assert d.dtype == np.dtype('S17'), d.dtype
assert d.shape == (3,) and d.maxshape == (3,) and d.chunks == (3,)
assert d.compression == 'gzip' and d.compression_opts == 9
assert d[:].tolist() == [b'North jetty', b'Inlet throat 01', b'South spit']
)");
}

// Runs every writer and reader of the section group on its own dataset path. It collects one h5py
// assertion per array, so one script checks them all at the end. The counts of 2 sections and 2
// line properties create the subgroups at index 1 that the indexed arrays need.
TEST_F(KoraXsec, EveryArrayRoundTrips) {
  auto [fid, xsec] = new_xsec();
  ASSERT_EQ(kr_write_num_cross_sections(xsec, 2, -1), 1);
  ASSERT_EQ(kr_write_num_line_props(xsec, 2, -1), 1);

  using IntWrite = kr_status (*)(kora_id, int, const int*, int);
  using IntRead = kr_status (*)(kora_id, int, int&, int*);
  using RealWrite = kr_status (*)(kora_id, int, const double*, int);
  using RealRead = kr_status (*)(kora_id, int, int&, double*);
  using TextWrite = kr_status (*)(kora_id, int, int, const char*);
  using TextRead = kr_status (*)(kora_id, int, int&, int&, char*);
  using TextSize = kr_status (*)(kora_id, int&, int&);
  using IntWriteAt = kr_status (*)(kora_id, int, int, const int*, int);
  using IntReadAt = kr_status (*)(kora_id, int, int, int&, int*);
  using RealWriteAt = kr_status (*)(kora_id, int, int, const double*, int);
  using RealReadAt = kr_status (*)(kora_id, int, int, int&, double*);
  // Each table entry pairs a dataset path, relative to the section group, with its writer and
  // reader.
  struct Ints {
    const char* path;
    IntWrite write;
    IntRead read;
  };
  struct Reals {
    const char* path;
    RealWrite write;
    RealRead read;
  };
  struct Texts {
    const char* path;
    TextWrite write;
    TextRead read;
    TextSize size;
  };
  struct IntsAt {
    const char* path;  // of index 1
    IntWriteAt write;
    IntReadAt read;
  };
  struct RealsAt {
    const char* path;
    RealWriteAt write;
    RealReadAt read;
  };
  const std::vector<Ints> ints = {
      {"XSECS/CS ID", kr_write_cs_ids, kr_read_cs_ids},
      {"XSECS/Type", kr_write_cs_types, kr_read_cs_types},
      {"XSECS/pType", kr_write_cs_ptypes, kr_read_cs_ptypes},
      {"XSECS/CSDBlink", kr_write_cs_db_links, kr_read_cs_db_links},
      {"LineProperties/Line Prop. ID", kr_write_line_prop_ids, kr_read_line_prop_ids},
      {"LineProperties/Line Prop. Category", kr_write_line_prop_categories,
       kr_read_line_prop_categories},
      {"LineProperties/Line Prop. Exclusive", kr_write_line_prop_exclusive,
       kr_read_line_prop_exclusive},
      {"PointProperties/Point Prop. ID", kr_write_point_prop_ids, kr_read_point_prop_ids},
      {"PointProperties/Point Prop. Exclusive", kr_write_point_prop_exclusive,
       kr_read_point_prop_exclusive},
  };
  const std::vector<Reals> reals = {
      {"XSECS/Station", kr_write_cs_stations, kr_read_cs_stations},
      {"LineProperties/Line Prop. F-Default", kr_write_line_prop_fdefaults,
       kr_read_line_prop_fdefaults},
  };
  const std::vector<Texts> text_arrays = {
      {"XSECS/CS Name", kr_write_cs_names, kr_read_cs_names, kr_get_cs_names_size},
      {"XSECS/Reach Name", kr_write_reach_names, kr_read_reach_names, kr_get_reach_names_size},
      {"XSECS/Topo ID", kr_write_topo_ids, kr_read_topo_ids, kr_get_topo_ids_size},
      {"XSECS/Note", kr_write_cs_notes, kr_read_cs_notes, kr_get_cs_notes_size},
      {"LineProperties/Line Prop. Name", kr_write_line_prop_names, kr_read_line_prop_names,
       kr_get_line_prop_names_size},
      {"LineProperties/Line Prop. Description", kr_write_line_prop_descriptions,
       kr_read_line_prop_descriptions, kr_get_line_prop_descriptions_size},
      {"PointProperties/Point Prop. Name", kr_write_point_prop_names, kr_read_point_prop_names,
       kr_get_point_prop_names_size},
      {"PointProperties/Point Prop. Desc", kr_write_point_prop_descriptions,
       kr_read_point_prop_descriptions, kr_get_point_prop_descriptions_size},
      {"Profiles/Topo Name", kr_write_topo_names, kr_read_topo_names, kr_get_topo_names_size},
      {"Profiles/Topo Desc", kr_write_topo_descriptions, kr_read_topo_descriptions,
       kr_get_topo_descriptions_size},
  };
  const std::vector<IntsAt> ints_at = {
      {"LineProperties/LineProperties1/Line Prop. Type", kr_write_line_prop_type,
       kr_read_line_prop_type},
      {"LineProperties/LineProperties1/Line Prop. I-Value", kr_write_line_prop_ivalue,
       kr_read_line_prop_ivalue},
      {"PointProperties/PointProperties1/Point Prop. Type", kr_write_point_prop_type,
       kr_read_point_prop_type},
      {"LineProperties/Material Enums1/Line Prop. ID", kr_write_enum_ids, kr_read_enum_ids},
      {"LineProperties/Material Enums1/Line Prop. Enum", kr_write_enum_values, kr_read_enum_values},
  };
  const std::vector<RealsAt> reals_at = {
      {"CrossSectionGeometry/CrossSectionGeometry1/Geometry X", kr_write_geometry_x,
       kr_read_geometry_x},
      {"CrossSectionGeometry/CrossSectionGeometry1/Geometry Y", kr_write_geometry_y,
       kr_read_geometry_y},
      {"CrossSectionGeometry/CrossSectionGeometry1/Geometry D", kr_write_geometry_d,
       kr_read_geometry_d},
      {"CrossSectionGeometry/CrossSectionGeometry1/Geometry Z", kr_write_geometry_z,
       kr_read_geometry_z},
      {"LineProperties/LineProperties1/Line Prop. From", kr_write_line_prop_from,
       kr_read_line_prop_from},
      {"LineProperties/LineProperties1/Line Prop. To", kr_write_line_prop_to, kr_read_line_prop_to},
      {"LineProperties/LineProperties1/Line Prop. F-Value", kr_write_line_prop_fvalue,
       kr_read_line_prop_fvalue},
      {"PointProperties/PointProperties1/Point Prop. Measure", kr_write_point_prop_measure,
       kr_read_point_prop_measure},
  };

  // Each array gets values of its own: k, k+1, k+2 for array k (halves for reals), and texts
  // naming it.
  std::string h5py = "x = f['Sections']\n";
  // k counts arrays across all tables, so each array gets distinct values. The lambdas capture k
  // by reference and read its current value.
  int k = 0;
  auto int_values = [&] { return std::vector<int>({k, k + 1, k + 2}); };
  auto real_values = [&] { return std::vector<double>({k + 0.5, k + 1.5, k + 2.5}); };
  auto expect_h5py = [&](const char* p, const std::string& list) {
    h5py += std::string("assert x['") + p + "'][:].tolist() == " + list + ", '" + p + "'\n";
  };
  auto int_list = [&] {
    return "[" + std::to_string(k) + ", " + std::to_string(k + 1) + ", " + std::to_string(k + 2) +
           "]";
  };
  // Spells k + 0.5 as a Python float literal, for example 25.5 for k = 25.
  auto real_list = [&] {
    return "[" + std::to_string(k) + ".5, " + std::to_string(k + 1) + ".5, " +
           std::to_string(k + 2) + ".5]";
  };
  for (const auto& a : ints) {
    ++k;
    const auto v = int_values();
    ASSERT_GE(a.write(xsec, 3, v.data(), -1), 0) << a.path;
    // Capacity 4 for 3 stored values. The fourth slot must keep its -7, so the reader writes only
    // what is stored.
    std::vector<int> r(4, -7);
    int n = 0;
    // Success is 1, and n becomes the stored count.
    EXPECT_EQ(a.read(xsec, 4, n, r.data()), 1) << a.path;
    EXPECT_EQ(n, 3) << a.path;
    EXPECT_EQ(std::vector<int>(r.begin(), r.begin() + 3), v) << a.path;
    EXPECT_EQ(r[3], -7) << a.path;
    expect_h5py(a.path, int_list());
  }
  for (const auto& a : ints_at) {
    ++k;
    const auto v = int_values();
    ASSERT_GE(a.write(xsec, 1, 3, v.data(), -1), 0) << a.path;
    std::vector<int> r(3);
    int n = 0;
    EXPECT_EQ(a.read(xsec, 1, 3, n, r.data()), 1) << a.path;
    EXPECT_EQ(r, v) << a.path;
    // The other index holds nothing.
    n = -5;
    // Index 0 exists as a subgroup but holds no such array, so the reader returns 0 and leaves n
    // alone.
    EXPECT_EQ(a.read(xsec, 0, 3, n, r.data()), 0) << a.path;
    EXPECT_EQ(n, -5) << a.path;
    expect_h5py(a.path, int_list());
  }
  for (const auto& a : reals) {
    ++k;
    const auto v = real_values();
    ASSERT_GE(a.write(xsec, 3, v.data(), -1), 0) << a.path;
    std::vector<double> r(3);
    int n = 0;
    EXPECT_EQ(a.read(xsec, 3, n, r.data()), 1) << a.path;
    EXPECT_EQ(r, v) << a.path;
    expect_h5py(a.path, real_list());
  }
  for (const auto& a : reals_at) {
    ++k;
    const auto v = real_values();
    ASSERT_GE(a.write(xsec, 1, 3, v.data(), -1), 0) << a.path;
    std::vector<double> r(3);
    int n = 0;
    EXPECT_EQ(a.read(xsec, 1, 3, n, r.data()), 1) << a.path;
    EXPECT_EQ(r, v) << a.path;
    expect_h5py(a.path, real_list());
  }
  for (const auto& a : text_arrays) {
    ++k;
    const std::string word = "text" + std::to_string(k);
    // Two words in 8-character slots of 9 bytes each. The longest, "text34b", has 7 characters and
    // fits.
    const auto t = texts({word, word + "b"}, 8);
    ASSERT_GE(a.write(xsec, 2, 8, t.data()), 0) << a.path;
    int n = 0;
    int size = 0;
    EXPECT_EQ(a.size(xsec, n, size), 1) << a.path;
    // Encodes a count of 2 and a slot size of 9 as one number, 2*100 + 9.
    EXPECT_EQ(n * 100 + size, 209) << a.path;
    std::vector<char> r(18, 'x');
    // Capacity 18 is exactly two slots.
    EXPECT_EQ(a.read(xsec, 18, n, size, r.data()), 1) << a.path;
    EXPECT_EQ(std::string(r.data()), word) << a.path;
    EXPECT_EQ(std::string(r.data() + 9), word + "b") << a.path;
    expect_h5py(a.path, "[b'" + word + "', b'" + word + "b']");
  }
  {
    const auto t = texts({"sand", "rock", "mud"}, 4);
    ASSERT_GE(kr_write_enum_names(xsec, 1, 3, 4, t.data()), 0);
    int n = 0;
    int size = 0;
    EXPECT_EQ(kr_get_enum_names_size(xsec, 1, n, size), 1);
    // Three names in 5-byte slots (3*100 + 5), so "mud" starts at offset 10.
    EXPECT_EQ(n * 100 + size, 305);
    std::vector<char> r(15);
    EXPECT_EQ(kr_read_enum_names(xsec, 1, 15, n, size, r.data()), 1);
    EXPECT_EQ(std::string(r.data() + 10), "mud");
    expect_h5py("LineProperties/Material Enums1/Line Prop. Name", "[b'sand', b'rock', b'mud']");
  }
  // Counts.
  ASSERT_GE(kr_write_enum_count(xsec, 1, 3, -1), 0);
  int c = 0;
  // The count written for line property 1 reads back as 3.
  EXPECT_EQ(kr_read_enum_count(xsec, 1, c), 1);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(kr_read_num_line_props(xsec, c), 1);
  EXPECT_EQ(c, 2);
  c = -3;
  // Line property 0 has no stored enum count, so the reader returns 0 and keeps c.
  EXPECT_EQ(kr_read_enum_count(xsec, 0, c), 0);
  EXPECT_EQ(c, -3);
  // Index 2 is past the 2 line properties, so the write fails.
  EXPECT_LT(kr_write_enum_count(xsec, 2, 3, -1), 0);
  kr_close_file(fid);
  // Closing the file leaves no object open, though the section group was never closed on its own.
  EXPECT_EQ(open_objects(), 0);

  KORA_REQUIRE_H5PY();
  // Both enum subgroups exist and are tagged as line groups, and the integer and real arrays are
  // 32-bit and 64-bit.
  h5py += R"(
e = x['LineProperties']
assert sorted(k for k in e.keys() if k.startswith('Material')) == ['Material Enums0', 'Material Enums1']
assert e['Material Enums1'].attrs['Grouptype'][0] == b'LineGroup'
assert e['Material Enums1/Number of Enums'][:].tolist() == [3]
assert e['Line Prop. Number'][:].tolist() == [2]
assert x['XSECS/CS ID'].dtype == np.int32 and x['XSECS/Station'].dtype == np.float64
)";
  EXPECT_H5PY(path("x.h5"), h5py);
}

// Each reader is given too little room or the wrong stored class, and must refuse without touching
// its buffer or leaving objects open. Absent arrays read as 0, and a second write of an existing
// array fails.
TEST_F(KoraXsec, ReadersNeverWritePastTheCallersCapacity) {
  auto [fid, xsec] = new_xsec();
  const std::vector<int> ids = {11, 12, 13, 14};
  ASSERT_GE(kr_write_cs_ids(xsec, 4, ids.data(), -1), 0);
  const auto notes = texts({"a", "b"}, 10);
  ASSERT_GE(kr_write_cs_notes(xsec, 2, 10, notes.data()), 0);
  // "Station" stored as text: a reader of doubles cannot read it.
  const auto wrong = texts({"km 4"}, 4);
  kora_id sub = -1;
  ASSERT_GT(kr_open_group(xsec, "XSECS", sub), 0);
  // Writes 4 characters of text, in a 5-byte slot, where the station reals would go.
  ASSERT_GE(kr_write_property_string(sub, "Station", 1, 4, wrong.data()), 0);
  kr_close_group(sub);

  std::vector<int> r(4, -1);
  int n = 0;
  const int before = open_objects();
  // Capacity 3 for 4 stored ids is refused. n still reports the 4 stored, and the buffer keeps its
  // -1s.
  EXPECT_EQ(kr_read_cs_ids(xsec, 3, n, r.data()), kr_bad_dataset);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(r, std::vector<int>(4, -1));
  int size = 0;
  std::vector<char> t(30, 'x');
  // Two notes of 11 bytes need 22 bytes. A capacity of 21 is refused with all 30 bytes untouched,
  // and 22 succeeds.
  EXPECT_EQ(kr_read_cs_notes(xsec, 21, n, size, t.data()), kr_bad_dataset);
  EXPECT_EQ(std::string(t.begin(), t.end()), std::string(30, 'x'));
  EXPECT_EQ(kr_read_cs_notes(xsec, 22, n, size, t.data()), 1);
  std::vector<double> s(4);
  // Text stored where doubles are expected is a class failure.
  EXPECT_EQ(kr_read_cs_stations(xsec, 4, n, s.data()), kr_bad_class);
  // Absent arrays leave the outputs alone and succeed.
  n = -9;
  // Reach names were not written, so the read returns 0 and n keeps -9.
  EXPECT_EQ(kr_read_reach_names(xsec, 30, n, size, t.data()), 0);
  EXPECT_EQ(n, -9);
  EXPECT_EQ(open_objects(), before);
  // Arrays are written once.
  EXPECT_LT(kr_write_cs_ids(xsec, 4, ids.data(), -1), 0);
  EXPECT_EQ(open_objects(), before);
  kr_close_file(fid);
}

// With CrossSectionGeometry unlinked, writing the count fails without leaving objects open and
// without making the later members' subgroups. On an intact group, a stored count cannot be
// replaced.
TEST_F(KoraXsec, SectionCountReportsTheFirstFailure) {
  auto [fid, xsec] = new_xsec();
  // Without its geometry member the sections cannot be made, though the point-property member
  // opens.
  ASSERT_GE(H5Ldelete(xsec, "CrossSectionGeometry", H5P_DEFAULT), 0);
  const int before = open_objects();
  // The failed count leaves the open-object total where it was.
  EXPECT_LT(kr_write_num_cross_sections(xsec, 2, -1), 0);
  EXPECT_EQ(open_objects(), before);
  // Nothing in the later members was made.
  int n = 0;
  const std::vector<double> v = {1.0};
  // Section 0's point-property subgroup was not made, so the measure write fails.
  EXPECT_LT(kr_write_point_prop_measure(xsec, 0, 1, v.data(), -1), 0);
  // A second count on a sound group cannot rewrite the stored one.
  auto [fid2, xsec2] = new_xsec("y.h5");
  ASSERT_EQ(kr_write_num_cross_sections(xsec2, 2, -1), 1);
  // A second count fails, and the stored 2 stays.
  EXPECT_LT(kr_write_num_cross_sections(xsec2, 3, -1), 0);
  EXPECT_EQ(kr_read_num_cross_sections(xsec2, n), 1);
  EXPECT_EQ(n, 2);
  kr_close_file(fid2);
  kr_close_file(fid);
  // With both files closed, nothing is left open.
  EXPECT_EQ(open_objects(), 0);
}

}  // namespace
}  // namespace kav::test
