// The call layer: as many forms per family as the library's family table counts, and per family
// the conversions: names cut at their trailing blanks (leading blanks kept), flags of any nonzero
// value true and answers of 1 or 0, the 64-bit index handed out as 32 bits, and the status both
// stored and returned.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "kora_test_util.h"

namespace kav {
namespace {

TEST(KoraCallForms, OneFormPerOperationAsTheFamilyTableCounts) {
  const std::map<std::string_view, int> table = {
      {"frame", 2}, {"files", 40}, {"calendar", 2}, {"datasets", 47}, {"coordinates", 36},
      {"multi", 6}, {"paths", 10}, {"meshes", 24},  {"grids", 47},    {"xsecs", 87}};
  std::map<std::string_view, int> counted;
  std::set<std::string_view> names;
  for (const auto& f : call_layer::form_names) {
    ++counted[f.family];
    EXPECT_TRUE(names.insert(f.name).second) << f.name << " listed twice";
  }
  EXPECT_EQ(counted, table);
  EXPECT_EQ(names.size(), 301u);
  // The forms the model uses are among them, and operations without a form are not.
  for (std::string_view n : {"kr_initialize",
                             "kr_create_file",
                             "kr_open_file",
                             "kr_close_file",
                             "kr_open_coordinate_group",
                             "kr_create_property_group",
                             "kr_write_property_float",
                             "kr_get_property_number",
                             "kr_read_property_int",
                             "kr_read_property_float",
                             "kr_create_generic_group",
                             "kr_open_group",
                             "kr_close_group",
                             "kr_create_scalar_dataset",
                             "kr_create_vector_dataset",
                             "kr_write_scalar_timestep",
                             "kr_write_vector_timestep",
                             "kr_write_reftime",
                             "kr_read_reftime",
                             "kr_get_dataset_num_times",
                             "kr_get_dataset_times",
                             "kr_read_scalar_values_timestep",
                             "kr_read_vector_values_timestep",
                             "kr_write_dataset_location",
                             "kr_write_dataset_location_ij",
                             "kr_dataset_reference_local_coords",
                             "kr_read_coordinate_version",
                             "kr_read_horizontal_units",
                             "kr_read_vertical_datum",
                             "kr_read_vertical_units",
                             "kr_get_wkt_length",
                             "kr_read_wkt",
                             "kr_calendar_to_julian"})
    EXPECT_EQ(names.count(n), 1u) << n;
  for (std::string_view n :
       {"kr_debug_line", "kr_get_num_error_messages", "kr_get_error_messages",
        "kr_create_file_in_memory", "kr_get_open_objects", "kr_read_property_string_alloc",
        "kr_read_property_uint", "kr_create_material_simulation_group", "kr_create_station_group",
        "kr_get_float_file_type", "kr_get_double_file_type", "kr_set_file_float_types",
        "kr_get_read_block_size", "kr_set_read_block_size"})
    EXPECT_EQ(names.count(n), 0u) << n;
}

class KoraCall : public test::KoraTest {};

// One row per family: a call through a form whose names carry trailing blanks, checked through
// the core operations. Every row's status must be stored as well as returned.
TEST_F(KoraCall, EachFamilyTrimsNamesAndStoresTheStatusItReturns) {
  kr_status st = 0;
  kora_id fid = -1;
  const std::int16_t yes = 2;
  ASSERT_EQ(kr_create_file(path("call.h5") + "    ", yes, fid, st), 0);
  EXPECT_EQ(st, 0);
  struct Row {
    const char* family;
    std::function<kr_status(kr_status&)> call;
    std::function<void()> check;
  };
  kora_id gid = -1, did = -1, cid = -1, mid = -1, grid = -1, xid = -1, multi = -1, pid = -1;
  double jd = 0.0;
  std::int16_t flag = -7;
  const std::vector<Row> rows = {
      {"frame", [](kr_status& s) { return kr_initialize(s); }, [] {}},
      {"files", [&](kr_status& s) { return kr_create_generic_group(fid, "Results   ", gid, s); },
       [&] {
         kora_id g = -1;
         EXPECT_GE(kr_open_group(fid, "Results", g), 0);
         kr_close_group(g);
       }},
      {"calendar",
       [&](kr_status& s) {
         return kr_calendar_to_julian(std::int32_t{1}, 2014, 11, 14, 0, 0, 0, jd, s);
       },
       [&] { EXPECT_EQ(jd, 2456975.5); }},
      {"datasets",
       [&](kr_status& s) {
         return kr_create_scalar_dataset(gid, "Depth  ", "m  ", "Hours ", -1, did, s);
       },
       [&] {
         std::string units;
         EXPECT_GE(kr_get_dataset_units(did, units), 0);
         EXPECT_EQ(units, "m");
       }},
      {"coordinates",
       [&](kr_status& s) {
         kr_create_coordinate_group(fid, cid, s);
         return kr_write_wkt(cid, "PROJCS[\"x\"]   ", s);
       },
       [&] {
         std::string wkt;
         EXPECT_GE(kr_read_wkt(cid, wkt), 0);
         EXPECT_EQ(wkt, "PROJCS[\"x\"]");
       }},
      {"multi",
       [&](kr_status& s) {
         return kr_create_multi_dataset_group(fid, "Multi  ", "G-1  ", multi, s);
       },
       [&] {
         std::string guid;
         EXPECT_GE(kr_read_multi_dataset_guid(multi, guid), 0);
         EXPECT_EQ(guid, "G-1");
       }},
      {"paths",
       [&](kr_status& s) {
         return kr_create_geometric_path_group(fid, "Tracks ", "G-2 ", -1, pid, -999.0, s);
       },
       [&] {
         double null_value = 0.0;
         EXPECT_GE(kr_get_path_null_value(pid, null_value), 0);
         EXPECT_EQ(null_value, -999.0);
       }},
      {"meshes",
       [&](kr_status& s) {
         kr_create_mesh_group(fid, "Mesh1  ", mid, s);
         kr_write_num_elems(mid, 2, s);
         kr_write_elem_type_single(mid, 5, s);
         return kr_get_elem_type_single(mid, flag, s);
       },
       [&] {
         bool single = flag == 0;  // the opposite, so that the core must set it
         EXPECT_GE(kr_get_elem_type_single(mid, single), 0);
         EXPECT_EQ(flag, single ? 1 : 0);
       }},
      {"grids",
       [&](kr_status& s) {
         kr_create_grid_group(fid, "Grid1  ", grid, s);
         kr_write_grid_origin(grid, 1.0, 2.0, 3.0, s);
         flag = -7;
         return kr_grid_has_origin(grid, flag, s);
       },
       [&] { EXPECT_EQ(flag, 1); }},
      {"xsecs",
       [&](kr_status& s) {
         kr_create_xsec_group(fid, "Sections ", xid, s);
         kr_write_num_cross_sections(xid, 2, -1, s);
         return kr_write_cs_names(xid, 2, std::string("ab cd "), 3, s);
       },
       [&] {
         int n = 0, size = 0;
         char texts[16] = {};
         EXPECT_EQ(kr_read_cs_names(xid, sizeof texts, n, size, texts), 1);
         EXPECT_EQ(n, 2);
         EXPECT_EQ(size, 4);
         EXPECT_STREQ(texts, "ab ");  // the field's own blanks stay
         EXPECT_STREQ(texts + 4, "cd ");
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.family);
    kr_status s = 12345;
    const kr_status returned = r.call(s);
    EXPECT_EQ(s, returned);
    EXPECT_GE(returned, 0);
    r.check();
  }
  for (kora_id id : {gid, did, cid, mid, grid, xid, multi, pid}) kr_close_group(id);
  EXPECT_EQ(kr_close_file(fid, st), st);
}

// Leading blanks are part of a name, an all-blank name is empty (which HDF5 refuses), flags of
// any nonzero value are true, and a probe's answer comes back as 1 or 0 with no message.
TEST_F(KoraCall, BlanksAndFlagsAsTheFormsConvertThem) {
  kora_id fid = -1, gid = -1;
  kr_status st = 0;
  ASSERT_GE(kr_create_file(path("flags.h5"), std::int16_t{-1}, fid, st), 0);
  ASSERT_GE(kr_create_generic_group(fid, "Depth", gid, st), 0);
  kr_close_group(gid);
  EXPECT_LT(kr_open_group(fid, " Depth", gid, st), 0);
  EXPECT_EQ(st, kr_open_group(fid, " Depth", gid, st));
  EXPECT_LT(kr_create_generic_group(fid, "     ", gid, st), 0);
  kora_id props = -1;
  ASSERT_GE(kr_create_property_group(fid, props, st), 0);
  const double lats[2] = {1.0, 2.0};
  ASSERT_GE(kr_write_property_float(props, "Lats   ", 2, lats, -1, st), 0);
  std::int16_t exists = -5;
  EXPECT_EQ(kr_does_property_exist(props, "Lats     ", exists, st), 1);
  EXPECT_EQ(exists, 1);
  int before = -1, after = -1;
  kr_get_num_error_messages(before);
  EXPECT_EQ(kr_does_property_exist(props, "Lons", exists, st), 1);
  EXPECT_EQ(exists, 0);
  kr_get_num_error_messages(after);
  EXPECT_EQ(after, before);
  // A 32-bit era flag out of the calendar, and the overwrite flag 2 empties the file.
  std::int32_t era = -3;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  EXPECT_GE(kr_julian_to_calendar(era, y, mo, d, h, mi, s, 2456975.5, st), 0);
  EXPECT_EQ(era, 1);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20141114);
  kr_close_group(props);
  kr_close_file(fid, st);
  ASSERT_GE(kr_create_file(path("flags.h5"), std::int16_t{2}, fid, st), 0);
  EXPECT_LT(kr_open_group(fid, "Depth", gid, st), 0);
  kr_close_file(fid, st);
}

// The partial writer's index crosses the call layer as a 32-bit integer, and the activity flags
// come back widened to one 32-bit logical per value.
TEST_F(KoraCall, IndexAndActivityFlagsCrossTheLayer) {
  kora_id fid = new_file("active.h5"), did = -1;
  kr_status st = 0;
  ASSERT_GE(kr_create_scalar_dataset(fid, "Depth", "m", "Hours", -1, did, st), 0);
  const double values[3] = {1.0, 2.0, 3.0};
  ASSERT_GE(kr_write_scalar_timestep(did, 0.0, 3, values, st), 0);
  const unsigned char act[3] = {1, 0, 7};
  ASSERT_GE(kr_write_active_timestep(did, 3, act, st), 0);
  std::int32_t flags[3] = {-1, -1, -1};
  ASSERT_GE(kr_read_active_timestep(did, 1, 3, flags, st), 0);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(flags[2], 1);
  int index = 0;
  ASSERT_GE(kr_initialize_scalar_timestep(did, 1.0, 3, 0.0F, 5.0F, index, st), 0);
  std::int64_t core_index = 0;
  ASSERT_GE(kr_initialize_scalar_timestep(did, 2.0, 3, 0.0F, 5.0F, core_index), 0);
  EXPECT_EQ(core_index, index + 1);
  kr_close_group(did);
  kr_close_file(fid, st);
}

}  // namespace
}  // namespace kav
