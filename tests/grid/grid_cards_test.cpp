// Grid defaults, the grid cards of a control file and the grid's run summary.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/card.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "grid_fixture.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using test::GridTest;

// Each test starts from the defaults that grid_default builds for the run name bay in the
// fixture's directory, and the helper pass and the test bodies share the settings s and the
// geometry g.
class GridCards : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // The Defaults test shows the names derived here, bay_grid.h5 and bay.tel, both prefixed with
    // dir().
    grid_default(s, g, dir(), "bay");
  }
  // Offers every card of the text to grid_cards; returns the names it did not take.
  std::vector<std::string> pass(const std::string& text) {
    // The text is first written to bay.kvcards, so every call parses a fresh control file.
    ControlFile cf(d, write("bay.kvcards", text));
    std::vector<std::string> rest;
    Card c;
    while (cf.next_card(c)) {
      // Cards whose name begins with ! or # are comments and are never offered to grid_cards.
      if (c.name[0] == '!' || c.name[0] == '#') continue;
      // grid_cards returns false for a card it does not handle, and that name goes into the
      // result. Its last argument is the file used when a CELL_LATITUDES or CELL_LONGITUDES card
      // names only a dataset.
      if (!grid_cards(s, d, c, cf, dir(), dir() + "bay_mp.h5")) rest.push_back(c.name);
    }
    return rest;
  }
  GridSettings s;
  GridGeometry g;
};

TEST_F(GridCards, Defaults) {
  EXPECT_EQ(s.grid_type, 0);
  EXPECT_EQ(s.grid_file, dir() + "bay_grid.h5");
  EXPECT_EQ(s.telescoping_file, dir() + "bay.tel");
  EXPECT_EQ(s.grid_angle, 0.0);
  EXPECT_EQ(s.grid_proj.horiz_datum, kDatumLocal);
  EXPECT_EQ(s.grid_proj.horiz_system, kSystemLocal);
  EXPECT_EQ(s.grid_proj.horiz_units, kUnitsMeters);
  EXPECT_EQ(s.grid_proj.zone, 0);
  EXPECT_EQ(g.ncells, 0);
  EXPECT_EQ(g.ncellsD, 0);
  EXPECT_EQ(g.nmaxfaces, 4);
  EXPECT_EQ(g.nmaxcellnodes, 2);
  EXPECT_EQ(g.nmaxcellnode, 4);
}

// An empty lons.h5 is written so that the file named by CELL_LONGITUDES exists in the directory.
TEST_F(GridCards, EveryCard) {
  write("lons.h5", "");
  const auto rest = pass(
      "! grid cards\n"
      "GRID_MODIFICATION_NUMBER 7\n"
      "GRID_ANGLE 30\n"
      "GRID_ORIGIN_X 100 ft\n"
      "GRID_ORIGIN_Y 2 km ! comment\n"
      "AVERAGE_LATITUDE 35.5\n"
      "AVERAGE_LONGITUDE 45\n"
      "BATHYMETRY_DATASET bay_grid.h5 Datasets/Depth\n"
      "GRID_CELL_TYPES Datasets/CellTypes\n"
      "TELESCOPING_FILE other.tel\n"
      "CELL_LATITUDES Grid/Lats\n"
      "CELL_LONGITUDES lons.h5 Grid/Lons\n"
      "HORIZONTAL_PROJECTION_BEGIN\n"
      "  DATUM NAD83\n"
      "  SYSTEM UTM\n"
      "  ZONE 17\n"
      "HORIZONTAL_PROJECTION_END\n"
      "VERT_PROJ_BEGIN\n"
      "  DATUM NAVD88\n"
      "VERT_PROJ_END\n"
      "HYDRO_TIMESTEP 60\n"
      "grid_angle 10\n");
  // Only these two cards are handed back: HYDRO_TIMESTEP is not a grid card, and the lower-case
  // grid_angle is not taken as GRID_ANGLE, which also leaves the angle below at its first value.
  EXPECT_EQ(rest, (std::vector<std::string>{"HYDRO_TIMESTEP", "grid_angle"}));
  EXPECT_EQ(s.grid_modification_number, 7);
  // The card angle is stored as 360 minus its value: GRID_ANGLE 30 gives 330.
  EXPECT_DOUBLE_EQ(s.grid_angle, 330.0);
  // The unit word is converted to metres: 100 ft is 100 × 0.3048 = 30.48 m.
  EXPECT_NEAR(s.grid_origin_x, 30.48, 1e-9);
  // 2 km gives 2000 m, and the trailing ! comment is ignored.
  EXPECT_DOUBLE_EQ(s.grid_origin_y, 2000.0);
  EXPECT_DOUBLE_EQ(s.latitude_average, 35.5);
  EXPECT_EQ(s.bathymetry_dataset, "Datasets/Depth");
  EXPECT_EQ(s.grid_cell_types, "Datasets/CellTypes");
  // A bare file name is resolved against the run directory.
  EXPECT_EQ(s.telescoping_file, dir() + "other.tel");
  // Naming an .h5 file in BATHYMETRY_DATASET leaves the grid type at 0.
  EXPECT_EQ(s.grid_type, 0);
  // CELL_LATITUDES gives only a dataset, so the file is the default passed to grid_cards.
  EXPECT_EQ(s.cell_latitudes_file, dir() + "bay_mp.h5");
  EXPECT_EQ(s.cell_latitudes, "Grid/Lats");
  EXPECT_EQ(s.cell_longitudes_file, dir() + "lons.h5");
  EXPECT_EQ(s.cell_longitudes, "Grid/Lons");
  EXPECT_EQ(s.grid_proj.horiz_datum, kDatumNad83);
  EXPECT_EQ(s.grid_proj.horiz_system, kSystemUtm);
  EXPECT_EQ(s.grid_proj.zone, 17);
  EXPECT_EQ(s.grid_proj.vert_datum, 7);
}

TEST_F(GridCards, GridFileNameAndType) {
  struct Case {
    std::string value;
    std::string file;
    int type;
  };
  // An extension of .2DM or .2dm gives type 2 in either case. A value that already has a directory
  // is kept as given, not prefixed with dir().
  const Case cases[] = {
      {"bay.cart", dir() + "bay.cart", 0},
      {"bay.2DM", dir() + "bay.2DM", 2},
      {"meshes/bay.2dm", "meshes/bay.2dm", 2},
      {"\"/data/bay_grid.h5\"", "/data/bay_grid.h5", 0},  // a leading slash needs quotes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Defaults are restored for each case, so the type set by one case does not carry into the
    // next.
    grid_default(s, g, dir(), "bay");
    // An empty result means GRID_FILE was taken.
    EXPECT_TRUE(pass("GRID_FILE " + c.value + "\n").empty());
    EXPECT_EQ(s.grid_file, c.file);
    EXPECT_EQ(s.grid_type, c.type);
  }
}

TEST_F(GridCards, MissingValueIsFatal) {
  const std::string text = fatal([&] { pass("GRID_ANGLE\n"); });
  // The header is kInvalidCard without its trailing blanks, followed by the card name alone.
  EXPECT_NE(text.find("ERROR: " + rtrim(kInvalidCard) + "\nGRID_ANGLE\n  Missing Card Value\n"),
            std::string::npos)
      << text;
}

TEST_F(GridCards, ValuesOutOfRangeAreFatal) {
  // 1e308 still parses as a double but lies outside the latitude range. 1e400 overflows a double
  // and is an invalid value, even when a unit word follows it.
  for (const auto& c : std::vector<std::pair<std::string, std::string>>{
           {"AVERAGE_LATITUDE 1e308", "The latitude must lie between -90 and 90 degrees"},
           {"AVERAGE_LATITUDE -90.5", "The latitude must lie between -90 and 90 degrees"},
           {"GRID_ANGLE 1e400", "Invalid Card Value"},
           {"GRID_ORIGIN_X 1e400 m", "Invalid Card Value"},
       }) {
    const std::string& line = c.first;
    SCOPED_TRACE(line);
    const std::string text = fatal([&] { pass(line + "\n"); });
    EXPECT_NE(text.find("ERROR: " + rtrim(kInvalidCard) + "\n" + line + "\n  " + c.second),
              std::string::npos)
        << text;
  }
}

// The summary's records, blank for blank, on the screen and in the diagnostic file: "Grid "
// keeps its blank, and so does the depth label before an empty dataset name.
TEST_F(GridCards, SummaryRecordsOfEachGridType) {
  struct Case {
    const char* name;
    int grid_type;
    std::string grid_file, bathymetry;
    int system, datum, zone;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"text Cartesian grid, local frame",
       0,
       "/runs/bay/bay.cart",
       "",
       kSystemLocal,
       0,
       0,
       {"", "Grid ", "  Grid File:                    bay.cart",
        "  Depth Dataset:                ", "  Orientation:                  330.000 deg",
        "  x-Origin:                         1234.500 m",
        "  y-Origin:                          -20.000 m",
        "  Average Latitude:             35.50 deg", "  Total cells:                      16",
        "  Active cells:                      6", "  Telescoping:                  OFF",
        "  Horizontal Projection", "    Coordinate System:          LOCAL",
        "    Units:                      METERS"}},
      {"telescoping grid in UTM",
       1,
       "bay.h5",
       "Datasets/Depth   ",
       kSystemUtm,
       kDatumNad83,
       17,
       {"", "Grid ", "  Grid File:                    bay.h5",
        "  Depth Dataset:                Datasets/Depth",
        "  Orientation:                  330.000 deg",
        "  x-Origin:                         1234.500 m",
        "  y-Origin:                          -20.000 m",
        "  Average Latitude:             35.50 deg", "  Total cells:                      16",
        "  Active cells:                      6", "  Telescoping:                  ON",
        "  Regular cells:                    5", "  Joint cells:                      1",
        "  Horizontal Projection", "    Coordinate System:          UTM",
        "    Datum:                      NAD83", "    Zone:                         17",
        "    Units:                      METERS"}},
      {"mesh: no depth dataset, orientation or origin",
       2,
       "meshes/bay.2dm",
       "",
       kSystemLocal,
       0,
       0,
       {"", "Grid ", "  Grid File:                    bay.2dm",
        "  Average Latitude:             35.50 deg", "  Total cells:                      16",
        "  Active cells:                      6", "  Telescoping:                  OFF",
        "  Horizontal Projection", "    Coordinate System:          LOCAL",
        "    Units:                      METERS"}},
  };
  // The screen buffer is cleared and the diagnostic file truncated, so each case compares only its
  // own records.
  for (const auto& c : cases) {
    out.str("");
    std::ofstream(d.diag_file, std::ios::trunc).close();
    // The summary prints only the base name: /runs/bay/bay.cart gives bay.cart.
    s.grid_file = c.grid_file;
    // The trailing blanks of Datasets/Depth do not appear in the record.
    s.bathymetry_dataset = c.bathymetry;
    s.grid_angle = 330.0;
    s.grid_origin_x = 1234.5;
    s.grid_origin_y = -20.0;
    s.latitude_average = 35.5;
    s.grid_proj.horiz_system = c.system;
    s.grid_proj.horiz_datum = c.datum;
    s.grid_proj.zone = c.zone;
    // Type 1 adds the regular and joint cell counts and shows Telescoping ON. Type 2 leaves out
    // the depth, orientation and origin lines.
    g.grid_type = c.grid_type;
    // ncells is printed as Active cells and ncellsD as Total cells.
    g.ncells = 6;
    g.ncellsD = 16;
    g.ncells_simple = 5;
    g.ncells_joint = 1;
    grid_print(s, g, d);
    EXPECT_EQ(testing::records_of(out.str()), c.records) << c.name;
    EXPECT_EQ(testing::read_records(d.diag_file), c.records) << c.name;
  }
}

}  // namespace
}  // namespace kav
