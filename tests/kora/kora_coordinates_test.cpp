// Coordinates, and the model's forms of the library (names as blank-padded text, double
// precision reals, the status in the last argument).
#include <vector>

#include "kora/kora_test_util.h"

namespace kav::test {
namespace {

class KoraCoordinates : public KoraTest {};

TEST_F(KoraCoordinates, AttributesRoundTripWithTheirRules) {
  kora_id fid = new_file("c.h5");
  kora_id c = -1;
  // Creating the coordinate group returns exactly 1. A freshly created group then reads back
  // version 2 with a return of 0.
  ASSERT_EQ(kr_create_coordinate_group(fid, c), 1);
  int version = 0;
  EXPECT_EQ(kr_read_coordinate_version(c, version), 0);
  EXPECT_EQ(version, 2);
  // Integer codes are replaced when written again.
  EXPECT_GE(kr_write_horizontal_units(c, 1), 0);
  EXPECT_GE(kr_write_horizontal_units(c, 2), 0);
  int units = 0;
  EXPECT_GE(kr_read_horizontal_units(c, units), 0);
  EXPECT_EQ(units, 2);
  EXPECT_GE(kr_write_vertical_datum(c, 2), 0);
  EXPECT_GE(kr_write_vertical_units(c, 1), 0);
  EXPECT_GE(kr_write_utm_zone(c, 17), 0);
  int code = 0;
  EXPECT_GE(kr_read_utm_zone(c, code), 0);
  EXPECT_EQ(code, 17);
  // Reals are written once.
  EXPECT_GE(kr_write_major_r(c, 6378137.0), 0);
  // The second write is refused, and the read below still finds the first value.
  EXPECT_LT(kr_write_major_r(c, 1.0), 0);
  double r = 0.0;
  EXPECT_GE(kr_read_major_r(c, r), 0);
  EXPECT_EQ(r, 6378137.0);
  // "Latitude" is an integer or a real, whichever was written.
  EXPECT_GE(kr_write_latitude_int(c, 30), 0);
  // Reading the attribute with the other type fails with kr_bad_class instead of converting the
  // value.
  EXPECT_EQ(kr_read_latitude_double(c, r), kr_bad_class);
  EXPECT_GE(kr_write_longitude_double(c, -81.25), 0);
  EXPECT_EQ(kr_read_longitude_int(c, code), kr_bad_class);
  EXPECT_GE(kr_read_longitude_double(c, r), 0);
  EXPECT_EQ(r, -81.25);

  // "PROJCS[\"x\"," is 11 characters, plus 488 'w' and the closing bracket, 500 in all. The length
  // and the text must both come back whole.
  const std::string wkt = "PROJCS[\"x\"," + std::string(488, 'w') + "]";
  ASSERT_EQ(wkt.size(), 500U);
  EXPECT_GE(kr_write_wkt(c, wkt.c_str()), 0);
  int length = 0;
  EXPECT_GE(kr_get_wkt_length(c, length), 0);
  EXPECT_EQ(length, 500);
  std::string back;
  EXPECT_GE(kr_read_wkt(c, back), 0);
  EXPECT_EQ(back, wkt);
  kr_close_file(fid);
  // Zero once the file is closed: none of the readers above leaves a handle open.
  EXPECT_EQ(open_objects(), 0);
}

// A group named "Coordinates" made as a plain group has no version attribute. It still opens as
// the coordinate group, its version reads as 1 with status 0, and it has no WKT.
TEST_F(KoraCoordinates, AGroupWithoutVersionIsVersionOne) {
  kora_id fid = new_file("c.h5");
  kora_id g = -1;
  ASSERT_GT(kr_create_generic_group(fid, "Coordinates", g), 0);
  kr_close_group(g);
  kora_id c = -1;
  kr_status status = -5;
  ASSERT_EQ(kr_open_coordinate_group(fid, c, status), 0);
  EXPECT_EQ(status, 0);
  int version = 1;
  EXPECT_EQ(kr_read_coordinate_version(c, version, status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(version, 1);
  // Preset to 7 to show that the failing length query leaves its output untouched while storing a
  // negative status.
  int length = 7;
  EXPECT_LT(kr_get_wkt_length(c, length, status), 0);
  EXPECT_LT(status, 0);
  EXPECT_EQ(length, 7);
  kr_close_file(fid);
}

TEST_F(KoraCoordinates, MarksAndFlagsOnAnyGroup) {
  kora_id fid = new_file("m.h5");
  kora_id g = -1;
  ASSERT_GT(kr_create_generic_group(fid, "G", g), 0);
  bool flag = true;
  // The read fails on a group that was never marked, yet still sets the flag to false.
  EXPECT_LT(kr_read_local_coords(g, flag), 0);
  EXPECT_FALSE(flag);
  // Marking a group makes the local-coordinates read succeed and answer true. The separate local
  // flag below can be written repeatedly and reads back its last value.
  EXPECT_GE(kr_dataset_reference_local_coords(g), 0);
  EXPECT_GE(kr_read_local_coords(g, flag), 0);
  EXPECT_TRUE(flag);
  EXPECT_GE(kr_write_local_flag(g, true), 0);
  EXPECT_GE(kr_read_local_flag(g, flag), 0);
  EXPECT_TRUE(flag);
  EXPECT_GE(kr_write_local_flag(g, false), 0);
  EXPECT_GE(kr_read_local_flag(g, flag), 0);
  EXPECT_FALSE(flag);
  bool has = true;
  // The probe itself succeeds with 1. Its answer, false here, goes to the output, and it turns
  // true once the group has a reference time.
  EXPECT_EQ(kr_has_group_reftime(g, has), 1);
  EXPECT_FALSE(has);
  EXPECT_GE(kr_write_group_reftime(g, 2456975.5), 0);
  double jd = 0.0;
  EXPECT_GE(kr_read_group_reftime(g, jd), 0);
  EXPECT_EQ(jd, 2456975.5);
  kr_close_file(fid);
}

class KoraModelForms : public KoraTest {};

// These are the forms that take a status argument. The file path and the group names carry
// trailing blanks, which are removed before use, so "Grid    " and "Grid          " name the same
// group.
TEST_F(KoraModelForms, NamesLoseTheirTrailingBlanksOnly) {
  kora_id fid = -1;
  kr_status status = 0;
  EXPECT_EQ(kr_create_file(path("m.h5") + "     ", true, fid, status), 0);
  EXPECT_EQ(status, 0);
  ASSERT_GT(fid, 0);
  kora_id g = -1;
  EXPECT_EQ(kr_create_generic_group(fid, "Grid    ", g, status), 0);
  kr_close_group(g, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(kr_open_group(fid, "Grid          ", g, status), 0);
  EXPECT_GT(g, 0);
  kr_close_group(g, status);
  // A leading blank is part of the name; an all-blank name is no name.
  EXPECT_LT(kr_open_group(fid, " Grid", g, status), 0);
  EXPECT_LT(status, 0);
  EXPECT_LT(kr_open_group(fid, "     ", g, status), 0);
  EXPECT_LT(kr_create_generic_group(fid, "   ", g, status), 0);
  kr_close_file(fid, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(open_objects(), 0);
  // A path that names no file is reported as kr_not_hdf5, both returned and stored in the status.
  EXPECT_EQ(kr_open_file(path("none.h5") + "  ", true, fid, status), kr_not_hdf5);
  EXPECT_EQ(status, kr_not_hdf5);
}

// What a grid reader does: property arrays and the first step of a bathymetry dataset, read
// into double precision, where the file keeps single precision.
TEST_F(KoraModelForms, AGridAndItsBathymetryRoundTripInDoublePrecision) {
  kr_status status = 0;
  kr_initialize(status);
  EXPECT_EQ(status, 0);
  kora_id fid = -1;
  ASSERT_EQ(kr_create_file(path("grid.h5"), true, fid, status), 0);
  kora_id grid = -1;
  ASSERT_EQ(kr_create_generic_group(fid, "Grid", grid, status), 0);
  const std::vector<int> types = {1, 1, 0, 1, 1, 1};
  ASSERT_GE(kr_write_property_int(grid, "CellTypes", 6, types.data(), -1), 0);
  const std::vector<double> ci = {10.0, 20.5, 35.25};
  const std::vector<double> cj = {0.1, 0.2};
  // 10.0, 20.5 and 35.25 are exact in single precision, so they read back equal. 0.1 is not, so
  // CoordsJ reads back as 0.1F widened to double.
  EXPECT_GE(kr_write_property_float(grid, "CoordsI", 3, ci.data(), -1, status), 0);
  EXPECT_GE(kr_write_property_float(grid, "CoordsJ", 2, cj.data(), -1, status), 0);
  kora_id depth = -1;
  // Created as "Depth   " and opened later as "Depth". The trailing blanks are not part of the
  // stored name.
  ASSERT_EQ(kr_create_scalar_dataset(grid, "Depth   ", "m", "Hours", 4, depth, status), 0);
  const std::vector<double> d = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
  EXPECT_GE(kr_write_scalar_timestep(depth, 0.0, 6, d.data(), status), 0);
  const std::vector<double> uv = {1.0, 2.0, 3.0, 4.0};
  kora_id vel = -1;
  ASSERT_EQ(kr_create_vector_dataset(grid, "Velocity", "m/s", "Hours", -1, vel, status), 0);
  EXPECT_GE(kr_write_vector_timestep(vel, 0.25, 2, 2, uv.data(), status), 0);
  EXPECT_GE(kr_write_reftime(vel, 2456975.5, status), 0);
  EXPECT_GE(kr_write_dataset_location(vel, 1, status), 0);
  EXPECT_GE(kr_write_dataset_location_ij(vel, 3, 2, status), 0);
  EXPECT_GE(kr_dataset_reference_local_coords(vel, status), 0);
  kr_close_file(fid, status);

  ASSERT_EQ(kr_open_file(path("grid.h5"), true, fid, status), 0);
  ASSERT_EQ(kr_open_group(fid, "Grid", grid, status), 0);
  int ncells = 0;
  int ni = 0;
  // A successful count query returns 1, and the status is set to 1 as well.
  EXPECT_EQ(kr_get_property_number(grid, "CellTypes", ncells, status), 1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ncells, 6);
  EXPECT_EQ(kr_get_property_number(grid, "CoordsI", ni, status), 1);
  EXPECT_EQ(ni, 3);
  std::vector<int> rt(6);
  EXPECT_GE(kr_read_property_int(grid, "CellTypes", 6, rt.data(), status), 0);
  EXPECT_EQ(rt, types);
  std::vector<double> rci(3);
  EXPECT_GE(kr_read_property_float(grid, "CoordsI", 3, rci.data(), status), 0);
  EXPECT_EQ(rci, ci);  // exact in single precision
  std::vector<double> rcj(2);
  EXPECT_GE(kr_read_property_float(grid, "CoordsJ", 2, rcj.data(), status), 0);
  EXPECT_EQ(rcj[0], static_cast<double>(0.1F));
  // Asking for 4 values from a 3-value property fails, and kr_bad_dataset is stored in the status.
  EXPECT_LT(kr_read_property_float(grid, "CoordsI", 4, rci.data(), status), 0);
  EXPECT_EQ(status, kr_bad_dataset);
  ASSERT_EQ(kr_open_group(grid, "Depth", depth, status), 0);
  int nt = 0;
  EXPECT_EQ(kr_get_dataset_num_times(depth, nt, status), 1);
  EXPECT_EQ(nt, 1);
  double t = -1.0;
  EXPECT_GE(kr_get_dataset_times(depth, 1, &t, status), 0);
  EXPECT_EQ(t, 0.0);
  std::vector<double> rd(6);
  EXPECT_GE(kr_read_scalar_values_timestep(depth, 1, 6, rd.data(), status), 0);
  EXPECT_EQ(rd, d);
  // Only one step was written, so step 2 is refused.
  EXPECT_LT(kr_read_scalar_values_timestep(depth, 2, 6, rd.data(), status), 0);
  ASSERT_EQ(kr_open_group(grid, "Velocity", vel, status), 0);
  std::vector<double> ruv(4);
  EXPECT_GE(kr_read_vector_values_timestep(vel, 1, 2, 2, ruv.data(), status), 0);
  EXPECT_EQ(ruv, uv);
  double jd = 0.0;
  EXPECT_GE(kr_read_reftime(vel, jd, status), 0);
  EXPECT_EQ(jd, 2456975.5);
  kr_close_file(fid, status);
  EXPECT_EQ(open_objects(), 0);
}

TEST_F(KoraModelForms, CoordinateReadersOfAGridFile) {
  kora_id fid = new_file("c.h5");
  kora_id c = -1;
  // Written with the plain forms, then read below through the status forms on a reopened file.
  ASSERT_EQ(kr_create_coordinate_group(fid, c), 1);
  kr_write_horizontal_units(c, 0);
  kr_write_vertical_datum(c, 2);
  kr_write_vertical_units(c, 1);
  kr_write_wkt(c, "GEOGCS[\"WGS 84\"]");
  kr_close_file(fid);

  // Preset to -5 so that each status form below must overwrite it.
  kr_status status = -5;
  ASSERT_EQ(kr_open_file(path("c.h5"), true, fid, status), 0);
  ASSERT_EQ(kr_open_coordinate_group(fid, c, status), 0);
  int version = 1;
  int hu = -1;
  int vd = -1;
  int vu = -1;
  EXPECT_EQ(kr_read_coordinate_version(c, version, status), 0);
  EXPECT_EQ(version, 2);
  EXPECT_GE(kr_read_horizontal_units(c, hu, status), 0);
  EXPECT_GE(kr_read_vertical_datum(c, vd, status), 0);
  EXPECT_GE(kr_read_vertical_units(c, vu, status), 0);
  // Packs the three codes into one number: 0*100 + 2*10 + 1 = 21 for the values 0, 2 and 1 written
  // above.
  EXPECT_EQ(hu * 100 + vd * 10 + vu, 21);
  int length = 0;
  EXPECT_EQ(kr_get_wkt_length(c, length, status), 0);
  // GEOGCS["WGS 84"] is 16 characters. The length counts no terminating null.
  EXPECT_EQ(length, 16);
  std::string wkt;
  EXPECT_EQ(kr_read_wkt(c, wkt, status), 0);
  EXPECT_EQ(wkt, "GEOGCS[\"WGS 84\"]");
  kr_close_file(fid, status);
}

}  // namespace
}  // namespace kav::test
