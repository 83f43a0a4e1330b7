// The card reference (docs/cards.md) and the names of the nearest-card suggestion
// (src/core/card_names.cpp) are generated from the card readers: both must match the readers
// as they stand, and the suggestion must find the cards a user most likely meant.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/card.h"
#include "flow/friction.h"
#include "flow/hydro.h"
#include "met/met.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

TEST(CardReference, TheGeneratedFilesMatchTheCardReaders) {
  testing::TempDir t;
  const std::string cmd = "python3 " + std::string(KAV_SOURCE_DIR) +
                          "/scripts/card_reference.py --check > " + t.file("out.txt") + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << testing::read_file(t.file("out.txt"));
}

// The rows of the card reference by their first column: the cells of each row.
std::map<std::string, std::vector<std::string>> reference_rows() {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream in(testing::read_file(std::string(KAV_SOURCE_DIR) + "/docs/cards.md"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    std::string cell;
    while (std::getline(row, cell, '|')) {
      const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
    }
    rows.emplace(cells.front(), cells);
  }
  return rows;
}

// Every card says what its value is, and the families of numbered cards stand as patterns.
TEST(CardReference, EveryCardSaysItsValue) {
  const auto rows = reference_rows();
  ASSERT_GT(rows.size(), 500u);
  for (const auto& [name, cells] : rows) {
    if (name == "Card" || name == "Kind" || cells.size() < 5) continue;  // headers, unit words
    EXPECT_FALSE(cells[2].empty() || cells[2] == "as its reader takes it") << name;
  }
  // Cards read through tables of rows: each list of a row is a card of its own, and a row's
  // label (a save-point group's HYDRO) is none.
  for (const char* card : {"ELEV_OBS_CELLS_BEGIN", "TIME_SERIES_INCREMENT", "WSE_OUT_TIMES_LIST",
                           "GLOBAL_WATER_LEVEL_OUTPUT", "HYDRO_OUTPUT_INTERVAL"})
    EXPECT_EQ(rows.count(card), 1u) << card;
  EXPECT_EQ(rows.count("HYDRO"), 0u);
  EXPECT_EQ(rows.at("WSE_OUT_TIMES_LIST")[2], "integer");
  EXPECT_EQ(rows.at("GLOBAL_WATER_LEVEL_OUTPUT")[2], "word");
  for (const char* family : {"TIME_LIST_n", "TIME_SERIES_n", "Dnn_DATASET"}) {
    ASSERT_EQ(rows.count(family), 1u) << family;
    EXPECT_EQ(rows.at(family)[1], "(pattern)") << family;
  }
}

// The defaults the reference gives are those the program starts from, in the unit it keeps.
TEST(CardReference, DefaultsAreThoseTheProgramTakes) {
  HydroSettings h;
  hydro_default(h);
  MetSettings m;
  met_default(m);
  FricSettings f;
  fric_default(f);
  struct Case {
    const char* card;
    double value;
    const char* unit;
  };
  const auto rows = reference_rows();
  for (const Case& c : {Case{"MIN_DEPTH", h.hmin, "m"}, Case{"WATER_DENSITY", h.rhow, "kg/m^3"},
                        Case{"PRESSURE_MAX_RESIDUAL", h.pres_max_res, ""},
                        Case{"EDDY_VISCOSITY_BOTTOM", h.eddy_coef_bottom, ""},
                        Case{"DRYING_DEPTH_ONE_CELL", h.drying_depth_one_cell, "m"},
                        Case{"WIND_FACTOR", m.wind_factor, ""},
                        Case{"ANEMOMETER_HEIGHT", m.anemometer_height, "m"},
                        Case{"AMBIENT_ATM_PRESSURE", m.ambient_atm_pressure, "Pa"},
                        Case{"ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS",
                             static_cast<double>(m.pressure_smoothing_iterations), ""},
                        Case{"WALL_FRICTION_FACTOR", f.wall_friction_factor, ""}}) {
    ASSERT_EQ(rows.count(c.card), 1u) << c.card;
    std::istringstream cell(rows.at(c.card)[4]);
    double value = 0.0;
    std::string unit;
    ASSERT_TRUE(cell >> value) << c.card << ": " << rows.at(c.card)[4];
    cell >> unit;
    EXPECT_DOUBLE_EQ(value, c.value) << c.card;
    EXPECT_EQ(unit, c.unit) << c.card;
  }
  // Switches say ON or OFF.
  EXPECT_EQ(rows.at("WATER_PONDING")[4], h.water_ponding ? "ON" : "OFF");
  EXPECT_EQ(rows.at("VARIABLE_TIMESTEP")[4], h.variable_timestep ? "ON" : "OFF");
}

TEST(CardReference, TheNearestCardIsTheOneMeant) {
  struct Case {
    const char* typed;
    const char* meant;  // empty: no guess
  };
  for (const Case& c : {Case{"MANNING_N_CONSTANT", "MANNINGS_N_CONSTANT"},
                        Case{"SIMULATON_DURATION", "SIMULATION_DURATION"},
                        Case{"WSE_CONSTNT", "WSE_CONSTANT"},
                        Case{"HYDRO_TIEMSTEP", "HYDRO_TIMESTEP"},  // two letters swapped
                        Case{"grid_file", "GRID_FILE"},
                        Case{"NO_SUCH_CARD", ""}}) {
    EXPECT_EQ(card_nearest(c.typed), c.meant) << c.typed;
  }
  // Every name of the table is a known card, found as itself.
  EXPECT_GT(card_known_names().size(), 1000u);
  EXPECT_EQ(card_nearest("MANNINGS_N_CONSTANT"), "MANNINGS_N_CONSTANT");
}

}  // namespace
}  // namespace kav
