// Cartesian grids, cell latitudes and projections read from model data files that the model
// data file library itself writes.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "grid_fixture.h"
#include "kora/kora.h"

namespace kav {
namespace {

using test::GridTest;

// The attributes and projection text of a grid's "Coordinates" group.
struct Coords {
  int horizontal_units = 2;
  int vertical_units = 2;
  int vertical_datum = 0;
  std::optional<std::string> wkt;
};

// A grid file: "Grid" holds "CoordsI", "CoordsJ", the scalar dataset "Depth" and the
// "Coordinates" group; "Grid/PROPERTIES" holds "CellTypes" and "Lats". Empty arrays are left
// out of the file.
struct GridFile {
  std::vector<double> ci = {10, 30, 60};
  std::vector<double> cj = {5, 15};
  std::vector<int> types = {1, 1, 1, 1, 1, 1};
  std::vector<double> depth = {1, 2, 3, 4, 4.5, 6};
  int depth_steps = 1;
  bool types_as_reals = false;
  std::vector<double> lats;
  std::optional<Coords> coords;
};

class H5Grid : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    s.grid_file = dir() + "grid.h5";
    s.grid_cell_types = "Grid/PROPERTIES/CellTypes";
    s.bathymetry_dataset = "Grid/Depth";
    s.cell_latitudes_file = s.grid_file;
    s.cell_latitudes = "Grid/PROPERTIES/Lats";
  }
  void TearDown() override {
    // Every reader closes what it opened, on the fatal paths too.
    int open = -1;
    kr_get_num_open_objects(kr_all_files, open);
    EXPECT_EQ(open, 0);
    GridTest::TearDown();
  }

  void write_grid(const GridFile& f) const {
    kr_status st = 0;
    kora_id fid = -1;
    ASSERT_EQ(kr_create_file(s.grid_file, true, fid, st), 0);
    kora_id grid = -1;
    ASSERT_EQ(kr_create_generic_group(fid, "Grid", grid, st), 0);
    if (!f.ci.empty()) {
      ASSERT_GE(kr_write_property_float(grid, "CoordsI", size(f.ci), f.ci.data(), -1, st), 0);
    }
    if (!f.cj.empty()) {
      ASSERT_GE(kr_write_property_float(grid, "CoordsJ", size(f.cj), f.cj.data(), -1, st), 0);
    }
    kora_id props = -1;
    ASSERT_EQ(kr_create_property_group(grid, props, st), 0);
    if (f.types_as_reals) {
      const std::vector<double> v(f.types.begin(), f.types.end());
      ASSERT_GE(kr_write_property_float(props, "CellTypes", size(v), v.data(), -1, st), 0);
    } else if (!f.types.empty()) {
      ASSERT_GE(kr_write_property_int(props, "CellTypes", size(f.types), f.types.data(), -1), 0);
    }
    if (!f.lats.empty()) {
      ASSERT_GE(kr_write_property_float(props, "Lats", size(f.lats), f.lats.data(), -1, st), 0);
    }
    if (!f.depth.empty()) {
      kora_id depth = -1;
      ASSERT_EQ(kr_create_scalar_dataset(grid, "Depth", "m", "Hours", -1, depth, st), 0);
      for (int t = 0; t < f.depth_steps; ++t) {
        ASSERT_GE(kr_write_scalar_timestep(depth, t, size(f.depth), f.depth.data(), st), 0);
      }
    }
    if (f.coords) {
      kora_id c = -1;
      ASSERT_EQ(kr_create_coordinate_group(grid, c), 1);
      ASSERT_GE(kr_write_horizontal_units(c, f.coords->horizontal_units), 0);
      ASSERT_GE(kr_write_vertical_units(c, f.coords->vertical_units), 0);
      ASSERT_GE(kr_write_vertical_datum(c, f.coords->vertical_datum), 0);
      if (f.coords->wkt) {
        ASSERT_GE(kr_write_wkt(c, f.coords->wkt->c_str()), 0);
      }
    }
    ASSERT_EQ(kr_close_file(fid, st), 0);
  }

  static int size(const auto& v) { return static_cast<int>(v.size()); }

  GridSettings s;
  GridGeometry g;
};

// The 3 by 2 grid with column edges 10, 30, 60 and row edges 5, 15 gives, from the model data
// file, exactly what the same grid gives from a text grid file: cells, geometry and depths.
TEST_F(H5Grid, ThreeByTwoGridAgreesWithTheTextGrid) {
  write_grid({});
  grid_read_h5(s, g, d);
  EXPECT_EQ(g.ncellsfull, 6);
  EXPECT_EQ(g.ncells, 6);
  EXPECT_EQ(g.ncellsD, 16);
  EXPECT_EQ(g.idmap(5), 5);
  EXPECT_DOUBLE_EQ(g.x(5), 20.0);
  EXPECT_DOUBLE_EQ(g.y(5), 10.0);
  EXPECT_DOUBLE_EQ(g.zb(5), -4.5);
  EXPECT_EQ(g.dx.vec(),
            (std::vector<double>{10, 20, 30, 10, 20, 30, 10, 10, 20, 30, 30, 10, 10, 20, 30, 30}));
  // Cell 1: north 4, east 2, dummy 7 to the south, dummy 8 to the west.
  EXPECT_EQ(g.cell2cell(1, 1), 4);
  EXPECT_EQ(g.cell2cell(2, 1), 2);
  EXPECT_EQ(g.cell2cell(3, 1), 7);
  EXPECT_EQ(g.cell2cell(4, 1), 8);
  EXPECT_DOUBLE_EQ(g.y(7), -2.5);
  EXPECT_DOUBLE_EQ(g.x(8), -5.0);
  grid_geometry_cartesian(g, s, d);

  GridSettings sc;
  sc.grid_file = write("grid.cart",
                       "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n"
                       "GRID_RESOLUTION_X_BEGIN\n10\n20\n30\nGRID_RESOLUTION_X_END\n"
                       "GRID_RESOLUTION_Y_BEGIN\n5\n10\nGRID_RESOLUTION_Y_END\n"
                       "GRID_DEPTHS_BEGIN\n1\n2\n3\n4\n4.5\n6\nGRID_DEPTHS_END\n"
                       "GRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n1\n1\nGRID_ACTIVITY_END\n");
  GridGeometry gc;
  grid_read_cart(sc, gc, d);
  grid_geometry_cartesian(gc, sc, d);

  EXPECT_EQ(g.ncellsD, gc.ncellsD);
  EXPECT_EQ(g.idfull2active.vec(), gc.idfull2active.vec());
  EXPECT_EQ(g.idmap.vec(), gc.idmap.vec());
  EXPECT_EQ(g.coordsi.vec(), gc.coordsi.vec());
  EXPECT_EQ(g.coordsj.vec(), gc.coordsj.vec());
  for (auto a :
       {&GridGeometry::x, &GridGeometry::y, &GridGeometry::dx, &GridGeometry::dy, &GridGeometry::zb,
        &GridGeometry::areap, &GridGeometry::xglobal, &GridGeometry::yglobal}) {
    EXPECT_EQ((g.*a).vec(), (gc.*a).vec());
  }
  for (auto a : {&GridGeometry::cell2cell, &GridGeometry::idirface, &GridGeometry::kface_nb}) {
    EXPECT_EQ((g.*a).vec(), (gc.*a).vec());
  }
  for (auto a : {&GridGeometry::ds, &GridGeometry::dn, &GridGeometry::fnx, &GridGeometry::fny,
                 &GridGeometry::rx, &GridGeometry::ry, &GridGeometry::dsxy}) {
    EXPECT_EQ((g.*a).vec(), (gc.*a).vec());
  }
}

TEST_F(H5Grid, CellTypesOfTheFileDecideTheActiveCells) {
  // 3 by 3 with the centre off (type 0) and a corner off (negative type).
  GridFile f;
  f.ci = {1, 2, 3};
  f.cj = {1, 2, 3};
  f.types = {-1, 1, 1, 1, 0, 1, 1, 1, 1};
  f.depth = {9, 2, 3, 4, 9, 6, 7, 8, 9};
  write_grid(f);
  grid_read_h5(s, g, d);
  EXPECT_EQ(g.ncells, 7);
  EXPECT_EQ(g.idfull2active.vec(), (std::vector<int>{0, 1, 2, 3, 0, 4, 5, 6, 7}));
  EXPECT_DOUBLE_EQ(g.zb(4), -6.0);
  // The cell west of the centre (cell 3) has a dummy cell to its east, where the centre is.
  EXPECT_GT(g.cell2cell(2, 3), g.ncells);
}

// Every broken grid file stops the run naming the file and the dataset, and leaves nothing
// open.
TEST_F(H5Grid, BrokenGridFilesAreFatal) {
  struct Case {
    const char* what;
    std::function<void(GridFile&, GridSettings&)> change;
    std::vector<std::string> expected;
  };
  const std::string none = dir() + "none.h5";
  const Case cases[] = {
      {"missing file",
       [&](GridFile&, GridSettings& gs) { gs.grid_file = none; },
       {"Grid file does not exist: " + none}},
      {"missing CellTypes",
       [](GridFile& f, GridSettings&) { f.types.clear(); },
       {"Cannot read model data file", "Dataset: Grid/PROPERTIES/CellTypes"}},
      {"cell types in another group",
       [](GridFile&, GridSettings& gs) { gs.grid_cell_types = "Mesh/PROPERTIES/CellTypes"; },
       {"Group: Mesh/PROPERTIES/"}},
      {"cell types of reals",
       [](GridFile& f, GridSettings&) { f.types_as_reals = true; },
       {"Dataset: Grid/PROPERTIES/CellTypes", "Values of another type"}},
      {"missing CoordsJ",
       [](GridFile& f, GridSettings&) { f.cj.clear(); },
       {"Dataset: Grid/CoordsJ"}},
      {"sizes that disagree",
       [](GridFile& f, GridSettings&) {
         f.ci = {1, 2, 3, 4};
         f.cj = {1, 2, 3};
         f.types.assign(11, 1);
         f.depth.assign(11, 1.0);
       },
       {"Grid structure is not understood by this code", "Grid/CoordsI: 4 values",
        "Grid/CoordsJ: 3 values", "Grid/PROPERTIES/CellTypes: 11 values"}},
      {"missing bathymetry",
       [](GridFile& f, GridSettings&) { f.depth.clear(); },
       {"Cannot read model data file", "Dataset: Grid/Depth"}},
      {"bathymetry path elsewhere",
       [](GridFile&, GridSettings& gs) { gs.bathymetry_dataset = "Grid/Datasets/Depth"; },
       {"Dataset: Grid/Datasets/Depth"}},
      {"bathymetry of too few values",
       [](GridFile& f, GridSettings&) { f.depth.pop_back(); },
       {"Dataset: Grid/Depth"}},
      {"bathymetry of too many values",
       [](GridFile& f, GridSettings&) { f.depth.push_back(7.0); },
       {"Grid structure is not understood by this code", "Grid/Depth: 7 values for 6 cells"}},
      {"bathymetry without time steps",
       [](GridFile& f, GridSettings&) { f.depth_steps = 0; },
       {"Dataset: Grid/Depth"}},
      {"no bathymetry card",
       [](GridFile&, GridSettings& gs) { gs.bathymetry_dataset.clear(); },
       {"BATHYMETRY_DATASET must be given"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridFile f;
    GridSettings gs = s;
    c.change(f, gs);
    write_grid(f);
    GridGeometry gg;
    const std::string text = fatal([&] { grid_read_h5(gs, gg, d); });
    EXPECT_NE(text.find(gs.grid_file), std::string::npos) << text;
    for (const auto& e : c.expected) EXPECT_NE(text.find(e), std::string::npos) << text;
    int open = -1;
    kr_get_num_open_objects(kr_all_files, open);
    EXPECT_EQ(open, 0);
  }
}

TEST_F(H5Grid, AFileThatIsNotHdf5IsFatal) {
  write("grid.h5", "GRID_NUMBER_CELLS_X 3\n");
  const std::string text = fatal([&] { grid_read_h5(s, g, d); });
  EXPECT_NE(text.find("Cannot open model data file"), std::string::npos) << text;
  EXPECT_NE(text.find(s.grid_file), std::string::npos) << text;
  EXPECT_NE(text.find("Not an HDF5 file"), std::string::npos) << text;
}

TEST_F(H5Grid, LatitudesGoToTheActiveCells) {
  GridFile f;
  f.types = {1, 1, 0, 1, 1, 1};
  f.lats = {99, 30.5, 31, 32, 33, 34};
  write_grid(f);
  grid_read_h5(s, g, d);
  grid_read_latitudes(s, g, d);
  // The first value is replaced by the second; the inactive third cell is skipped; dummy
  // cells stay at zero.
  ASSERT_EQ(g.lat.size(), g.ncellsD);
  EXPECT_EQ(std::vector<double>(g.lat.begin(), g.lat.begin() + g.ncells),
            (std::vector<double>{30.5, 30.5, 32, 33, 34}));
  for (int n = g.ncells + 1; n <= g.ncellsD; ++n) EXPECT_EQ(g.lat(n), 0.0);
}

// Replaces "Grid/Depth/Values" by one declared `width` columns wide that holds nothing (chunked,
// so the file stays small), as a damaged file may declare.
void declare_depth_width(const std::string& file, unsigned long long width) {
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(f, 0);
  ASSERT_GE(H5Ldelete(f, "Grid/Depth/Values", H5P_DEFAULT), 0);
  const hsize_t dims[2] = {1, width};
  const hsize_t maxdims[2] = {H5S_UNLIMITED, H5S_UNLIMITED};
  const hsize_t chunk[2] = {1, 64};
  const hid_t sp = H5Screate_simple(2, dims, maxdims);
  const hid_t pl = H5Pcreate(H5P_DATASET_CREATE);
  H5Pset_chunk(pl, 2, chunk);
  const hid_t v =
      H5Dcreate2(f, "Grid/Depth/Values", H5T_NATIVE_FLOAT, sp, H5P_DEFAULT, pl, H5P_DEFAULT);
  EXPECT_GE(v, 0);
  H5Dclose(v);
  H5Pclose(pl);
  H5Sclose(sp);
  H5Fclose(f);
}

// Adds subset storage to the depths: row 1 of "Indices" names the cell of each stored column.
void add_depth_indices(const std::string& file, const std::vector<int>& idx) {
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(f, 0);
  const hsize_t dims[2] = {1, idx.size()};
  const hid_t sp = H5Screate_simple(2, dims, nullptr);
  const hid_t ds = H5Dcreate2(f, "Grid/Depth/Indices", H5T_NATIVE_INT, sp, H5P_DEFAULT, H5P_DEFAULT,
                              H5P_DEFAULT);
  ASSERT_GE(ds, 0);
  EXPECT_GE(H5Dwrite(ds, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, idx.data()), 0);
  H5Dclose(ds);
  H5Sclose(sp);
  H5Fclose(f);
}

// Widths beyond the int range are refused from the dataset's extent, before any column is
// walked; they once wrapped through a cast to int and passed the width check.
TEST_F(H5Grid, DepthDatasetWiderThanTheGridIsRefusedBeforeItIsRead) {
  for (const unsigned long long width : {1ULL << 36, (1ULL << 31) + 10, (1ULL << 32) + 384, 7ULL}) {
    SCOPED_TRACE(width);
    write_grid({});
    declare_depth_width(s.grid_file, width);
    GridGeometry gg;
    const std::string text = fatal([&] { grid_read_h5(s, gg, d); });
    EXPECT_NE(text.find("Grid structure is not understood by this code"), std::string::npos)
        << text;
    EXPECT_NE(text.find(fmt::format("Grid/Depth: {} values for 6 cells", width)), std::string::npos)
        << text;
  }
  // With "Indices" too: a wide declared extent is never walked column by column.
  write_grid({});
  add_depth_indices(s.grid_file, {1, 2, 3, 4, 5, 6});
  declare_depth_width(s.grid_file, 1ULL << 36);
  GridGeometry gg;
  EXPECT_NE(fatal([&] { grid_read_h5(s, gg, d); }).find("68719476736 values for 6 cells"),
            std::string::npos);
}

TEST_F(H5Grid, DepthIndicesThatNameNoCellAreRefused) {
  for (const std::vector<int>& idx : {std::vector<int>(6, -1), std::vector<int>(6, 100000),
                                      std::vector<int>{1, 2, 3, 4, 5, -1}}) {
    write_grid({});
    add_depth_indices(s.grid_file, idx);
    GridGeometry gg;
    const std::string text = fatal([&] { grid_read_h5(s, gg, d); });
    EXPECT_NE(text.find("Invalid depth in grid file: " + s.grid_file), std::string::npos) << text;
    EXPECT_NE(text.find("No stored value names the cell"), std::string::npos) << text;
  }
  // Indices that place every column are read as they say.
  write_grid({});
  add_depth_indices(s.grid_file, {6, 5, 4, 3, 2, 1});
  grid_read_h5(s, g, d);
  EXPECT_DOUBLE_EQ(g.zb(1), -6.0);
  EXPECT_DOUBLE_EQ(g.zb(6), -1.0);
}

TEST_F(H5Grid, DepthsAndLatitudesOutOfRangeAreRefusedNamingTheCell) {
  GridFile f;
  f.depth = {1, 2, 3e38, 4, 5, 6};
  write_grid(f);
  std::string text = fatal([&] { grid_read_h5(s, g, d); });
  EXPECT_NE(text.find("Cell: 3  Depth: 3.0000000"), std::string::npos) << text;
  EXPECT_NE(text.find("Depths must lie between -100000 and 100000 m"), std::string::npos) << text;

  f.depth = {1, 2, 3, 4, 5, 6};
  f.lats = {30, 30, 95, 30, 30, 30};
  write_grid(f);
  g = GridGeometry{};
  grid_read_h5(s, g, d);
  text = fatal([&] { grid_read_latitudes(s, g, d); });
  EXPECT_NE(text.find("Invalid cell latitude in file: " + s.grid_file), std::string::npos) << text;
  EXPECT_NE(text.find("Cell: 3  Latitude: 95"), std::string::npos) << text;
}

TEST_F(H5Grid, LatitudesThatCannotBeReadKeepTheAverageLatitudeWithAWarning) {
  GridFile f;
  f.lats = {40, 41, 42};  // too short
  write_grid(f);
  grid_read_h5(s, g, d);
  for (const std::string& file : {s.grid_file, dir() + "none.h5"}) {
    SCOPED_TRACE(file);
    out.str("");
    s.cell_latitudes_file = file;
    grid_read_latitudes(s, g, d);
    const std::string text = out.str();
    EXPECT_NE(text.find("WARNING: Error reading all Latitudes - setting latitude to zero."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(file), std::string::npos) << text;
    EXPECT_NE(text.find("Grid/PROPERTIES/Lats"), std::string::npos) << text;
    EXPECT_NE(text.find("The latitude of AVERAGE_LATITUDE is used instead"), std::string::npos)
        << text;
    // No cell latitudes: the set-up keeps the average latitude of the cards.
    EXPECT_TRUE(g.lat.empty());
  }
}

TEST_F(H5Grid, LatitudesNotGivenOrWithoutAFullGrid) {
  write_grid({});
  grid_read_h5(s, g, d);
  s.cell_latitudes = "NONE";
  grid_read_latitudes(s, g, d);
  EXPECT_TRUE(g.lat.empty());

  // A mesh cannot place them: the average latitude of the cards stays in force.
  GridGeometry mesh;
  mesh.nfaces = 2;
  mesh.ncells = 2;
  mesh.ncellsD = 6;
  s.cell_latitudes = "Grid/PROPERTIES/Lats";
  out.str("");
  grid_read_latitudes(s, mesh, d);
  EXPECT_TRUE(mesh.lat.empty());
  EXPECT_NE(out.str().find("WARNING: Cell latitudes cannot be placed"), std::string::npos);
}

// The projection of the grid's "Coordinates" group: unit and datum codes and the names cut
// from its projection text.
TEST_F(H5Grid, ProjectionFromTheCoordinatesGroup) {
  const std::string nad83 = "DATUM[\"D_NORTH_AMERICAN_1983\",SPHEROID[\"GRS_1980\",6378137]]]";
  struct Case {
    const char* what;
    std::string wkt;
    int datum, system, zone;
    std::string horiz;
  };
  const Case cases[] = {
      {"UTM zone",
       "PROJCS[\"UTM_Zone_16_Northern_Hemisphere\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_"
       "North_American_1983\",SPHEROID[\"GRS_1980\"]]]]",
       kDatumLocal, kSystemUtm, 16, "\"D_North_American_1983, UTM, 16, US ft\""},
      {"state plane by zone name",
       "PROJCS[\"NAD83_Alabama_East_Zone\",GEOGCS[\"GCS_North_American_1983\"," + nad83,
       kDatumNad83, kSystemStatePlane, 101, "\"NAD83, State Plane, 0101, US ft\""},
      {"NAD27 zone of South Carolina",
       "PROJCS[\"NAD27_SOUTH_CAROLINA_NORTH_ZONE_(NAD27)\",GEOGCS[\"NAD27\",DATUM[\"NAD27\","
       "SPHEROID[\"Clarke_1866\"]]]",
       kDatumNad27, kSystemStatePlane, 3901, "\"NAD27, State Plane, 3901, US ft\""},
      // A zone that is not a number, a state plane name that no zone has, a name without an
      // underscore and a text without PROJCS leave the system or zone as they were.
      {"UTM zone not a number", "PROJCS[\"UTM_Zone_XY_North\",GEOGCS[\"x\"," + nad83, kDatumNad83,
       kSystemUtm, 7, "\"NAD83, UTM, XY, US ft\""},
      {"unknown state plane zone", "PROJCS[\"NAD83_Atlantis_Zone\",GEOGCS[\"x\"," + nad83,
       kDatumNad83, kSystemStatePlane, 7, "\"NAD83, State Plane, Atlantis_Zone, US ft\""},
      {"name without underscore",
       "PROJCS[\"Mercator\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\"]]]",
       kDatumLocal, kSystemLocal, 7, "\"D_WGS_1984, Mercator, , US ft\""},
      {"geographic text", "GEOGCS[\"WGS 84\"]", kDatumLocal, kSystemLocal, 7, "\", , , US ft\""},
      {"empty text", "", kDatumLocal, kSystemLocal, 7, "\", , , US ft\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridFile f;
    f.coords = Coords{0, 2, 2, c.wkt};
    write_grid(f);
    s.grid_proj = ProjRecord{};
    s.grid_proj.zone = 7;
    proj_from_grid_file(s, g, d);
    EXPECT_EQ(s.grid_proj.horiz_datum, c.datum);
    EXPECT_EQ(s.grid_proj.horiz_system, c.system);
    EXPECT_EQ(s.grid_proj.zone, c.zone);
    EXPECT_EQ(s.grid_proj.horiz_units, kUnitsFeet);
    EXPECT_EQ(s.grid_proj.vert_units, kVertUnitsMeters);
    EXPECT_EQ(s.grid_proj.vert_datum, 7);  // NAVD88
    EXPECT_EQ(g.horiz_projection_name, c.horiz);
    EXPECT_EQ(g.vert_datum_name, "\"NAVD88, m\"");
  }
}

TEST_F(H5Grid, ProjectionCodesAndTheirTexts) {
  struct Case {
    Coords coords;
    int horiz_units, vert_units, vert_datum;
    std::string units_text, vert;
  };
  // Codes outside the lists leave the vertical fields as they were (feet, MSL here).
  const Case cases[] = {
      {{1, 0, 1, {}}, kUnitsFeet, kVertUnitsFeet, 8, "Intl ft", "\"NGVD29, US ft\""},
      {{2, 1, 0, {}}, kUnitsMeters, kVertUnitsFeet, 9, "m", "\"Local, Intl ft\""},
      {{5, 7, 7, {}}, kUnitsMeters, 3, 1, "m", "\", \""},
  };
  for (const Case& c : cases) {
    GridFile f;
    f.coords = c.coords;
    write_grid(f);
    s.grid_proj = ProjRecord{.horiz_units = kUnitsRadians, .vert_datum = 1, .vert_units = 3};
    out.str("");
    proj_from_grid_file(s, g, d);
    EXPECT_EQ(s.grid_proj.horiz_units, c.horiz_units);
    EXPECT_EQ(s.grid_proj.vert_units, c.vert_units);
    EXPECT_EQ(s.grid_proj.vert_datum, c.vert_datum);
    EXPECT_EQ(g.horiz_projection_name, "\", , , " + c.units_text + "\"");
    EXPECT_EQ(g.vert_datum_name, c.vert);
    // Without a projection text the system stays, with a warning naming the attribute.
    EXPECT_EQ(s.grid_proj.horiz_system, kSystemLocal);
    EXPECT_NE(out.str().find("Grid/Coordinates/WKT"), std::string::npos) << out.str();
  }
}

TEST_F(H5Grid, ProjectionOfAGridWithoutCoordinatesIsLocal) {
  write_grid({});
  s.grid_proj.zone = 16;
  proj_from_grid_file(s, g, d);
  EXPECT_EQ(s.grid_proj.horiz_system, kSystemLocal);
  EXPECT_EQ(s.grid_proj.zone, 16);
  EXPECT_EQ(g.horiz_projection_name, "\"Local, m\"");
  EXPECT_EQ(g.vert_datum_name, "\"Local, m\"");
  EXPECT_NE(out.str().find("Grid/Coordinates"), std::string::npos) << out.str();

  s.grid_file = dir() + "none.h5";
  const std::string text = fatal([&] { proj_from_grid_file(s, g, d); });
  EXPECT_NE(text.find("Grid file does not exist: " + s.grid_file), std::string::npos) << text;
}

// What h5dump shows of a file (structure, storage properties, attributes and values), without
// the file's name and the places of the contiguous datasets in it.
std::string h5dump_layout(const std::string& file) {
  std::string text;
  if (FILE* p = ::popen(("h5dump -p '" + file + "' 2>&1").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
      const std::string line = buf;
      if (line.rfind("HDF5 \"", 0) == 0 || line.find("OFFSET") != std::string::npos) continue;
      text += line;
    }
    ::pclose(p);
  }
  return text;
}

// The example's grid file comes from a script rather than from the library: read back by the
// library and written again by it, it must give the same file.
TEST_F(H5Grid, ExampleGridFileHasTheLibraryLayout) {
  if (std::system("h5dump --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no h5dump";
  const std::string example = KAV_SOURCE_DIR "/examples/h5grid/h5grid_grid.h5";
  kr_status st = 0;
  kora_id fid = -1;
  ASSERT_EQ(kr_open_file(example, true, fid, st), 0);
  kora_id grid = -1;
  kora_id props = -1;
  kora_id depth = -1;
  kora_id coords = -1;
  ASSERT_EQ(kr_open_group(fid, "Grid", grid, st), 0);
  ASSERT_EQ(kr_open_group(grid, "PROPERTIES", props, st), 0);
  ASSERT_EQ(kr_open_group(grid, "Depth", depth, st), 0);
  ASSERT_EQ(kr_open_coordinate_group(grid, coords, st), 0);
  GridFile f;
  f.coords = Coords{};
  int ni = 0, nj = 0, n = 0, nt = 0;
  ASSERT_EQ(kr_get_property_number(grid, "CoordsI", ni, st), 1);
  ASSERT_EQ(kr_get_property_number(grid, "CoordsJ", nj, st), 1);
  ASSERT_EQ(kr_get_property_number(props, "CellTypes", n, st), 1);
  f.ci.resize(ni);
  f.cj.resize(nj);
  f.types.resize(n);
  f.depth.resize(n);
  EXPECT_GE(kr_read_property_float(grid, "CoordsI", ni, f.ci.data(), st), 0);
  EXPECT_GE(kr_read_property_float(grid, "CoordsJ", nj, f.cj.data(), st), 0);
  EXPECT_GE(kr_read_property_int(props, "CellTypes", n, f.types.data(), st), 0);
  EXPECT_GE(kr_get_dataset_num_times(depth, nt, st), 0);
  EXPECT_EQ(nt, 1);
  double time = -1.0;
  EXPECT_GE(kr_get_dataset_times(depth, 1, &time, st), 0);
  EXPECT_EQ(time, 0.0);
  EXPECT_GE(kr_read_scalar_values_timestep(depth, 1, n, f.depth.data(), st), 0);
  EXPECT_GE(kr_read_horizontal_units(coords, f.coords->horizontal_units, st), 0);
  EXPECT_GE(kr_read_vertical_units(coords, f.coords->vertical_units, st), 0);
  EXPECT_GE(kr_read_vertical_datum(coords, f.coords->vertical_datum, st), 0);
  f.coords->wkt.emplace();
  EXPECT_GE(kr_read_wkt(coords, *f.coords->wkt, st), 0);
  kr_close_file(fid, st);

  write_grid(f);
  const std::string expected = h5dump_layout(s.grid_file);
  ASSERT_NE(expected.find("DATASET \"Values\""), std::string::npos) << expected;
  EXPECT_EQ(h5dump_layout(example), expected);

  // The projection text names a UTM zone.
  s.grid_file = example;
  proj_from_grid_file(s, g, d);
  EXPECT_EQ(s.grid_proj.horiz_system, kSystemUtm);
  EXPECT_EQ(s.grid_proj.zone, 16);
}

}  // namespace
}  // namespace kav
