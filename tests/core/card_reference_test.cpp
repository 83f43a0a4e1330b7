// The card reference (docs/cards.md) and the names of the nearest-card suggestion
// (src/core/card_names.cpp) are generated from the card readers: both must match the readers
// as they stand, and the suggestion must find the cards a user most likely meant.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/card.h"
#include "core/debug.h"
#include "core/diag.h"
#include "flow/friction.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "grid/projection/projection.h"
#include "met/met.h"
#include "operators/derivatives.h"
#include "output/output.h"
#include "run/flow_driver.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "solvers/solve.h"
#include "steering/steering.h"
#include "structures/structures.h"
#include "support/temp_dir.h"
#include "waves/quasi3d.h"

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

// The rows of the card reference by component (the "## " headings), each row's cells in order:
// a name that two components take stands in both.
std::map<std::string, std::vector<std::vector<std::string>>> component_rows() {
  std::map<std::string, std::vector<std::vector<std::string>>> parts;
  std::istringstream in(testing::read_file(std::string(KAV_SOURCE_DIR) + "/docs/cards.md"));
  std::string line, part;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) part = line.substr(3);
    if (line.rfind("| ", 0) != 0 || line.rfind("| Card ", 0) == 0 || line.rfind("| Kind ", 0) == 0)
      continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    std::string cell;
    while (std::getline(row, cell, '|')) {
      const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
    }
    parts[part].push_back(cells);
  }
  return parts;
}

// A card whose default is a number (and its unit), as the program's default settings hold it.
struct DefaultCase {
  const char* card;
  double value;
  const char* unit;
};

void expect_default(const std::map<std::string, std::vector<std::string>>& rows,
                    const DefaultCase& c) {
  ASSERT_EQ(rows.count(c.card), 1u) << c.card;
  std::istringstream cell(rows.at(c.card)[4]);
  double value = 0.0;
  std::string unit;
  ASSERT_TRUE(cell >> value) << c.card << ": " << rows.at(c.card)[4];
  cell >> unit;
  EXPECT_DOUBLE_EQ(value, c.value) << c.card;
  EXPECT_EQ(unit, c.unit) << c.card;
}

// Every card of every component names its default: a value, or "none" and why.
TEST(CardReference, EveryCardHasADefault) {
  size_t cards = 0;
  for (const auto& [part, rows] : component_rows()) {
    if (part == "Unit words") continue;
    for (const auto& cells : rows) {
      ASSERT_EQ(cells.size(), 5u) << part << ": " << cells.front();
      EXPECT_FALSE(cells[4].empty()) << part << ": " << cells.front();
      ++cards;
    }
  }
  EXPECT_GT(cards, 580u);
}

// A name that a control-file card and another component's block card share stands under both,
// each with its own description: WSE_OUT_FILE names the water-level result group at the top
// level and the parent's water-level file inside a nested boundary's PARENT block.
TEST(CardReference, ANameTwoComponentsTakeStandsUnderBoth) {
  const auto parts = component_rows();
  auto row_naming = [&](const std::string& part, const std::string& name) {
    for (const auto& cells : parts.at(part)) {
      if (cells[0] == name) return cells;
      std::istringstream synonyms(cells[1]);
      std::string s;
      while (std::getline(synonyms, s, ',')) {
        if (s.find_first_not_of(' ') != std::string::npos &&
            s.substr(s.find_first_not_of(' ')) == name)
          return cells;
      }
    }
    return std::vector<std::string>{};
  };
  struct Case {
    const char* name;
    const char* output_card;
    const char* block_card;
  };
  for (const Case& c : {Case{"WSE_OUT_FILE", "GLOBAL_WATER_LEVEL_OUTPUT", "WSE_FILE"},
                        Case{"VEL_OUT_FILE", "GLOBAL_VELOCITY_OUTPUT", "VEL_FILE"}}) {
    const auto top = row_naming("Output", c.name);
    const auto block = row_naming("Boundaries", c.name);
    ASSERT_FALSE(top.empty()) << c.name;
    ASSERT_FALSE(block.empty()) << c.name;
    EXPECT_EQ(top[0], c.output_card);
    EXPECT_EQ(block[0], c.block_card);
    EXPECT_NE(top[4], block[4]) << c.name;
    EXPECT_NE(block[4].find("parent"), std::string::npos) << block[4];
  }
  // The grid file: the run's own, and a parent's inside the PARENT block.
  EXPECT_NE(row_naming("Grid and projection", "GRID_FILE")[4].find("_grid.h5"), std::string::npos);
  EXPECT_NE(row_naming("Boundaries", "PARENT_GRID_FILE")[4].find("parent"), std::string::npos);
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
  // Block cards whose reader takes more than its first read form says: the count before the
  // names (CONSTITUENTS 4 M2 S2 K1 O1), two or three numbers, a file and a path.
  const std::pair<const char*, const char*> read_as[] = {
      {"CONSTITUENTS", "the number of constituents, then their names"},
      {"CONSTITUENT", "a constituent's name, its amplitude and its phase"},
      {"HARMONIC", "three numbers, a harmonic's speed, amplitude and phase"},
      {"WSE_GRADIENTS", "two numbers"},
      {"WSE_CONSTITUENTS", "TIDAL_DATABASE"},
      {"DIAMETER_LIMITS", "two numbers"},
      {"INITIAL_THICKNESS_DATASET", "file, and the dataset's path"},
      {"LATITUDE_LONGITUDE", "two numbers"},
  };
  for (const auto& [card, value] : read_as) {
    ASSERT_EQ(rows.count(card), 1u) << card;
    EXPECT_NE(rows.at(card)[2].find(value), std::string::npos) << card << ": " << rows.at(card)[2];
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
  const auto rows = reference_rows();
  for (const DefaultCase& c :
       {DefaultCase{"MIN_DEPTH", h.hmin, "m"},
        DefaultCase{"PRESSURE_MAX_RESIDUAL", h.pres_max_res, ""},
        DefaultCase{"EDDY_VISCOSITY_BOTTOM", h.eddy_coef_bottom, ""},
        DefaultCase{"DRYING_DEPTH_ONE_CELL", h.drying_depth_one_cell, "m"},
        DefaultCase{"WIND_FACTOR", m.wind_factor, ""},
        DefaultCase{"ANEMOMETER_HEIGHT", m.anemometer_height, "m"},
        DefaultCase{"AMBIENT_ATM_PRESSURE", m.ambient_atm_pressure, "Pa"},
        DefaultCase{"ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS",
                    static_cast<double>(m.pressure_smoothing_iterations), ""},
        DefaultCase{"WALL_FRICTION_FACTOR", f.wall_friction_factor, ""}}) {
    expect_default(rows, c);
  }
  // The water's density and viscosity follow from its temperature and salinity unless a card
  // gives them: the struct's 1025 kg/m^3 is replaced at set-up.
  EXPECT_EQ(h.density_method, property_unesco);
  EXPECT_EQ(h.viscosity_method, property_unesco);
  for (const char* card : {"WATER_DENSITY", "WATER_VISCOSITY_KINEMATIC"})
    EXPECT_EQ(rows.at(card)[4], "from WATER_TEMPERATURE and WATER_SALINITY by the UNESCO formula")
        << card;
  // Switches say ON or OFF.
  EXPECT_EQ(rows.at("WATER_PONDING")[4], h.water_ponding ? "ON" : "OFF");
  EXPECT_EQ(rows.at("VARIABLE_TIMESTEP")[4], h.variable_timestep ? "ON" : "OFF");
}

// More numbers and switches, at least one card of every component, against the settings each
// component's own default routine leaves.
TEST(CardReference, DefaultsOfEveryComponentAreThoseTheProgramTakes) {
  HydroSettings h;
  hydro_default(h);
  GridSettings grid;
  GridGeometry geometry;
  grid_default(grid, geometry, "/cases/", "basin");
  Boundaries bound;
  bound_default(bound);
  Structures structs;
  struct_default(structs);
  FricSettings fric;
  fric_default(fric);
  HotstartSettings hot;
  hotstart_default(hot, "/cases/");
  SedSettings sed;
  sed_default(sed);
  SalSettings sal;
  sal_default(sal);
  MetSettings met;
  met_default(met);
  Q3dSettings q3d;
  q3d_default(q3d);
  OutputSettings out;
  output_default(out, "/cases/");
  Diag diag;
  debug_default(diag);
  DerSettings der;
  der_default(der);
  RunControl run;
  SteerSettings steer;
  steer_default(run, steer);
  SolverSettings solver;
  const auto rows = reference_rows();
  for (const DefaultCase& c : {
           DefaultCase{"GRID_ORIGIN_X", grid.grid_origin_x, "m"},
           DefaultCase{"COORDINATE_ZONE", static_cast<double>(grid.grid_proj.zone), ""},
           DefaultCase{"GRAVITY", h.grav, "m/s2"},
           DefaultCase{"DRYING_DEPTH", h.drying_depth, "m"},
           DefaultCase{"EDDY_VISCOSITY_CONSTANT", h.eddy_visc_const, "m2/s"},
           DefaultCase{"PRESSURE_RELAXATION", solver.relax[7], ""},
           DefaultCase{"VELOCITY_RELAXATION", solver.relax[eq_u - 1], ""},
           DefaultCase{"BOUNDARY_VELOCITY_DAMPING", bound.boundary_velocity_damping, ""},
           DefaultCase{"ROCK_DIAMETER_CONSTANT", structs.rm.dconst, ""},
           DefaultCase{"WAVE_BOTTOM_FRICTION_COEFFICIENT", fric.wave_bottom_friction_coefficient,
                       ""},
           DefaultCase{"SEDIMENT_POROSITY", sed.sediment_porosity, ""},
           DefaultCase{"SEDIMENT_COREY_SHAPE_FACTOR", sed.sediment_corey_shape_factor, ""},
           DefaultCase{"CONCENTRATION_CAPACITY_MAX", sed.capacity_max_total, "kg/m^3"},
           DefaultCase{"REPOSE_ANGLE", sed.avalanche_critical_bedslope, "deg"},
           DefaultCase{"ADAPTATION_LENGTH_TOTAL", sed.adaptation_length_total, "m"},
           DefaultCase{"TOTAL_LOAD_CORR_FACTOR_CONSTANT", sed.total_load_corr_factor, ""},
           DefaultCase{"MORPH_ACCEL_FACTOR", sed.morph_accel_factor, ""},
           DefaultCase{"WATER_SALINITY", sal.sal_ic_const, "ppt"},
           DefaultCase{"SALINITY_MAX_ITERATIONS", static_cast<double>(sal.sal_maxit), ""},
           DefaultCase{"WIND_DRAG_COEFFICIENT", met.wind_drag_coefficient, ""},
           DefaultCase{"WIND_DRAG_SCALE_FACTOR", met.wind_drag_coefficient / 0.4, ""},
           DefaultCase{"UNDEFINED_VELOCITY", met.undefined_velocity, ""},
           DefaultCase{"EDDY_VISCOSITY_VERTICAL_SHEAR", q3d.eddy_viscosity_vertical_shear, ""},
           DefaultCase{"VERTICAL_GRID_NUMBER", static_cast<double>(q3d.nvert), ""},
           DefaultCase{"DIAGNOSTIC_LEVEL", static_cast<double>(diag.diagnostic_level), ""},
           DefaultCase{"INVERSE_DISTANCE_POWER", static_cast<double>(der.idw_power), ""},
       }) {
    expect_default(rows, c);
  }
  // Words: the name the component's own table gives its default setting.
  solver_fill_counts(solver);
  auto by_solver = [&](int eq) {
    return "by the matrix solver: " + std::to_string(solver.iter[static_cast<size_t>(eq - 1)]) +
           " with " + std::string(solver_name[static_cast<size_t>(solver.solver_type)]);
  };
  auto first_word = [&](const char* card) {
    const std::string& v = rows.at(card)[4];
    return v.substr(0, v.find(' '));
  };
  struct Word {
    const char* card;
    std::string expected;
  };
  for (const Word& w : {
           Word{"TEMPORAL_WAVE_INTERPOLATION", steer.temporal_wave_interpolation ? "ON" : "OFF"},
           Word{"COORDINATE_SYSTEM", std::string(horiz_system_name(grid.grid_proj.horiz_system))},
           Word{"COORDINATE_UNITS", std::string(horiz_unit_name(grid.grid_proj.horiz_units))},
           Word{"ADVECTION_SCHEME",
                std::string(advection_scheme_name[static_cast<size_t>(h.advection_scheme)])},
           // "Not given" (-1) runs with two time levels, as 0 does.
           Word{"IMPLICIT_WEIGHTING_FACTOR", h.implicit_weighting_factor > 1e-4 ? "1" : "0"},
           Word{"MATRIX_SOLVER", std::string(solver_name[static_cast<size_t>(solver.solver_type)])},
           Word{"PRESSURE_ITERATIONS", by_solver(eq_pressure)},
           Word{"VELOCITY_ITERATIONS", by_solver(eq_u)},
           Word{"SEDIMENT_CONCENTRATION_ITERATIONS", by_solver(eq_sediment)},
           Word{"WAVE-CURRENT_MEAN_STRESS",
                std::string(
                    wave_current_model_name[static_cast<size_t>(fric.wave_current_mean_stress)])},
           Word{"SED_TRAN_FORMULATION",
                sed_trans_model_names[static_cast<size_t>(sed.sed_trans_formulation)]},
           Word{"NET_TRANSPORT_CAPACITY",
                sed_capacity_names[static_cast<size_t>(sed.sed_capacity_formula)]},
           Word{"CONCENTRATION_PROFILE",
                sed_profile_names[static_cast<size_t>(sed.concentration_profile)]},
           Word{"ADAPTATION_METHOD_TOTAL",
                adapt_total_names[static_cast<size_t>(sed.adaptation_method_total)]},
           Word{"ADAPTATION_METHOD_BED",
                adapt_bed_names[static_cast<size_t>(sed.adaptation_method_bed)]},
           Word{"USE_WALL_FRICTION_TERMS", fric.use_wall_friction ? "ON" : "OFF"},
           Word{"VEL_MAG_OUTPUT", out.sw.vel_mag_output ? "ON" : "OFF"},
           Word{"KORA_COMPRESSION", out.kora_compression != 0 ? "ON" : "OFF"},
           Word{"DEBUG_MODE", diag.debug_mode ? "ON" : "OFF"},
           Word{"SLOPE_LIMITER", std::string(limiter_names[static_cast<size_t>(der.limiter)])},
           Word{"SPATIAL_DERIVATIVE_METHOD",
                std::string(der_method_name[static_cast<size_t>(der.method)])},
       }) {
    ASSERT_EQ(rows.count(w.card), 1u) << w.card;
    const std::string& cell = rows.at(w.card)[4];
    if (w.expected.find(' ') != std::string::npos) {
      EXPECT_EQ(cell, w.expected) << w.card;
    } else {
      EXPECT_EQ(first_word(w.card), w.expected) << w.card << ": " << cell;
    }
  }
  // Files named after the control file: the reference's words and the program's name agree.
  EXPECT_EQ(grid.grid_file, "/cases/basin_grid.h5");
  EXPECT_NE(rows.at("GRID_FILE")[4].find("_grid.h5"), std::string::npos);
  EXPECT_EQ(grid.telescoping_file, "/cases/basin.tel");
  EXPECT_NE(rows.at("TELESCOPING")[4].find(".tel"), std::string::npos);
  EXPECT_EQ(hot.hot_start_file, "/cases/Hot_Start.h5");
  EXPECT_EQ(first_word("HOT_START_OUTPUT_FILE"), "Hot_Start.h5");
}

// Every name in the program's sources that the card pass takes at the top level of a control
// file stands in the reference: the card pass itself decides, not the script that writes the
// reference, so a card read in a form the script does not follow is found missing here.
TEST(CardReference, EveryCardTheProgramTakesIsListed) {
  testing::TempDir t;
  const std::string control = t.file("case.kvcards");
  std::ofstream(control) << "END_PARAMETERS\n";
  std::set<std::string> candidates;
  const std::regex literal("\"([A-Z][A-Z0-9_\\-]{2,36})\"");
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(std::string(KAV_SOURCE_DIR) + "/src")) {
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = testing::read_file(e.path().string());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), literal);
         it != std::sregex_iterator(); ++it)
      candidates.insert((*it)[1].str());
  }
  const std::set<std::string_view> known(card_known_names().begin(), card_known_names().end());
  std::vector<std::string> missing;
  size_t taken = 0;
  for (const std::string& name : candidates) {
    if (!flow_card_taken(name, control)) continue;
    ++taken;
    if (!known.count(name)) missing.push_back(name);
  }
  EXPECT_TRUE(missing.empty()) << "taken by the card pass but not in docs/cards.md: "
                               << ::testing::PrintToString(missing);
  // The cards of a run that steers the wave model are among them.
  for (const char* name : {"WAVE_SIM_FILE", "KAV-WAVE_SIM_FILE", "ROLLER", "CALC_ROLLER",
                           "ROLLER_COURANT", "WAVE_WATER_LEVEL", "WAVE_STRESS_SMOOTH_ITER",
                           "FLOW_TO_WAVE_DEPTH", "CONSTANT_WAVE_HEIGHT", "STEERING_INTERVAL"}) {
    EXPECT_TRUE(flow_card_taken(name, control)) << name;
    EXPECT_EQ(known.count(name), 1u) << name;
  }
  EXPECT_FALSE(flow_card_taken("NO_SUCH_CARD", control));
  EXPECT_GT(taken, 800u);
}

TEST(CardReference, TheNearestCardIsTheOneMeant) {
  struct Case {
    const char* typed;
    const char* meant;  // empty: no guess
  };
  for (const Case& c :
       {Case{"MANNING_N_CONSTANT", "MANNINGS_N_CONSTANT"},
        Case{"SIMULATON_DURATION", "SIMULATION_DURATION"}, Case{"WSE_CONSTNT", "WSE_CONSTANT"},
        Case{"HYDRO_TIEMSTEP", "HYDRO_TIMESTEP"},  // two letters swapped
        Case{"grid_file", "GRID_FILE"}, Case{"NO_SUCH_CARD", ""}}) {
    EXPECT_EQ(card_nearest(c.typed), c.meant) << c.typed;
  }
  // Every name of the table is a known card, found as itself.
  EXPECT_GT(card_known_names().size(), 1000u);
  EXPECT_EQ(card_nearest("MANNINGS_N_CONSTANT"), "MANNINGS_N_CONSTANT");
}

}  // namespace
}  // namespace kav
