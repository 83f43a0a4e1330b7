// Grid defaults, the grid cards of a control file and the grid's run summary.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/card.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "grid_fixture.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using test::GridTest;

class GridCards : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid_default(s, g, dir(), "bay");
  }
  // Offers every card of the text to grid_cards; returns the names it did not take.
  std::vector<std::string> pass(const std::string& text) {
    ControlFile cf(d, write("bay.kvcards", text));
    std::vector<std::string> rest;
    Card c;
    while (cf.next_card(c)) {
      if (c.name[0] == '!' || c.name[0] == '#') continue;
      if (!grid_cards(s, d, c, cf, dir(), dir() + "bay_mp.h5")) rest.push_back(c.name);
    }
    return rest;
  }
  std::string diag_file_text() const { return testing::read_file(d.diag_file); }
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
  EXPECT_EQ(rest, (std::vector<std::string>{"HYDRO_TIMESTEP", "grid_angle"}));
  EXPECT_EQ(s.grid_modification_number, 7);
  EXPECT_DOUBLE_EQ(s.grid_angle, 330.0);
  EXPECT_NEAR(s.grid_origin_x, 30.48, 1e-9);
  EXPECT_DOUBLE_EQ(s.grid_origin_y, 2000.0);
  EXPECT_DOUBLE_EQ(s.latitude_average, 35.5);
  EXPECT_EQ(s.bathymetry_dataset, "Datasets/Depth");
  EXPECT_EQ(s.grid_cell_types, "Datasets/CellTypes");
  EXPECT_EQ(s.telescoping_file, dir() + "other.tel");
  EXPECT_EQ(s.grid_type, 0);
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
  const Case cases[] = {
      {"bay.cart", dir() + "bay.cart", 0},
      {"bay.2DM", dir() + "bay.2DM", 2},
      {"meshes/bay.2dm", "meshes/bay.2dm", 2},
      {"\"/data/bay_grid.h5\"", "/data/bay_grid.h5", 0},  // a leading slash needs quotes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    grid_default(s, g, dir(), "bay");
    EXPECT_TRUE(pass("GRID_FILE " + c.value + "\n").empty());
    EXPECT_EQ(s.grid_file, c.file);
    EXPECT_EQ(s.grid_type, c.type);
  }
}

TEST_F(GridCards, MissingValueIsFatal) {
  const std::string text = fatal([&] { pass("GRID_ANGLE\n"); });
  EXPECT_NE(text.find("ERROR: " + rtrim(kInvalidCard) + "\nGRID_ANGLE\n  Missing Card Value\n"),
            std::string::npos)
      << text;
}

TEST_F(GridCards, SummaryOfCartesianGrid) {
  s.grid_file = "/runs/bay/bay.cart";
  s.grid_angle = 330.0;
  s.grid_origin_x = 1234.5;
  s.grid_origin_y = -20.0;
  s.latitude_average = 35.5;
  g.ncells = 6;
  g.ncellsD = 16;
  grid_print(s, g, d);
  const std::string expected =
      "\n"
      "Grid\n"
      "  Grid File:                    bay.cart\n"
      "  Depth Dataset:\n"
      "  Orientation:                  330.000 deg\n"
      "  x-Origin:                         1234.500 m\n"
      "  y-Origin:                          -20.000 m\n"
      "  Average Latitude:             35.50 deg\n"
      "  Total cells:                      16\n"
      "  Active cells:                      6\n"
      "  Telescoping:                  OFF\n"
      "  Horizontal Projection\n"
      "    Coordinate System:          LOCAL\n"
      "    Units:                      METERS\n";
  EXPECT_EQ(out.str(), expected);
  EXPECT_EQ(diag_file_text(), expected);
}

TEST_F(GridCards, SummaryOfTelescopingAndMeshGrids) {
  s.grid_file = "bay.h5";
  s.bathymetry_dataset = "Datasets/Depth";
  s.grid_proj.horiz_datum = kDatumNad83;
  s.grid_proj.horiz_system = kSystemUtm;
  s.grid_proj.zone = 17;
  g.grid_type = 1;
  g.ncells = 1200;
  g.ncellsD = 1350;
  g.ncells_simple = 1100;
  g.ncells_joint = 100;
  grid_print(s, g, d);
  EXPECT_EQ(out.str(),
            "\n"
            "Grid\n"
            "  Grid File:                    bay.h5\n"
            "  Depth Dataset:                Datasets/Depth\n"
            "  Orientation:                    0.000 deg\n"
            "  x-Origin:                            0.000 m\n"
            "  y-Origin:                            0.000 m\n"
            "  Average Latitude:              0.00 deg\n"
            "  Total cells:                    1350\n"
            "  Active cells:                   1200\n"
            "  Telescoping:                  ON\n"
            "  Regular cells:                 1100\n"
            "  Joint cells:                    100\n"
            "  Horizontal Projection\n"
            "    Coordinate System:          UTM\n"
            "    Datum:                      NAD83\n"
            "    Zone:                         17\n"
            "    Units:                      METERS\n");

  // A mesh has no depth dataset, orientation or origin.
  out.str("");
  s.grid_file = "meshes/bay.2dm";
  g.grid_type = 2;
  grid_print(s, g, d);
  const std::string text = out.str();
  EXPECT_NE(text.find("  Grid File:                    bay.2dm\n"
                      "  Average Latitude:              0.00 deg\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  Telescoping:                  OFF\n"), std::string::npos);
}

}  // namespace
}  // namespace kav
