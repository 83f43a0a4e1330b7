// Damaged input run through the program: each stops with a clear ERROR naming the card or file
// and the value, exit status 1, and leaves every input file as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kora/kora.h"
#include "run/rest_basin.h"
#include "support/program_case.h"

namespace kav {
namespace {

using testing::example;
using testing::ProgramRun;
using testing::read_file;
using testing::run_program;
using testing::TempDir;
using testing::with_line;

// The example grid with its column widths given as one width for every column, and a column
// count far beyond what the file holds.
std::string huge_single_width_grid() {
  std::string text = with_line(example("basin/basin.cart"), "GRID_NUMBER_CELLS_X",
                               "GRID_NUMBER_CELLS_X 2000000000");
  const size_t begin = text.find("GRID_RESOLUTION_X_BEGIN");
  const std::string end_word = "GRID_RESOLUTION_X_END\n";
  const size_t end = text.find(end_word);
  return text.substr(0, begin) + "GRID_RESOLUTION_X 100.0\n" + text.substr(end + end_word.size());
}

// The number of the first line that begins with `key`, as text.
std::string line_of(const std::string& text, const std::string& key) {
  const size_t at = text.find("\n" + key);
  return std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(at) + 1, '\n'));
}

struct BadCase {
  const char* what;
  std::string cards;                     // the control file
  std::vector<std::string> expected;     // texts of the error on the screen
  std::string grid_name = "basin.cart";  // the grid file, and its text
  std::string grid = example("basin/basin.cart");
};

TEST(BadInput, EachStopsWithAnErrorAndStatusOneLeavingTheInputsAlone) {
  const std::string basin = example("basin/basin.kvcards");
  const std::string mesh_cards = example("mesh/mesh.kvcards");
  const std::vector<BadCase> cases = {
      {"diagnostic file is the control file",
       "DIAGNOSTIC_FILE basin.kvcards\n" + basin,
       {"ERROR: The diagnostic file is an input file of the run: /", "/basin.kvcards\n"}},
      // Named before the grid card, with a report in between that would have been appended.
      {"diagnostic file is the grid file",
       "DIAGNOSTIC_FILE basin.cart\nNO_SUCH_CARD 1\n" + basin,
       {"ERROR: The diagnostic file is an input file of the run: /", "/basin.cart\n",
        "Give another name on the card DIAGNOSTIC_FILE"}},
      {"grid size beyond memory",
       basin,
       {"ERROR: Problem reading water depths",
        "Too many cells in grid: GRID_NUMBER_CELLS_X 2000000000 by GRID_NUMBER_CELLS_Y 20"},
       "basin.cart",
       huge_single_width_grid()},
      {"run duration beyond a double",
       with_line(basin, "SIMULATION_DURATION", "SIMULATION_DURATION 1e400 hrs"),
       {"ERROR: Invalid Card Specification:", "SIMULATION_DURATION 1e400 hrs",
        "Invalid Card Value"}},
      {"run duration that never ends",
       with_line(basin, "SIMULATION_DURATION", "SIMULATION_DURATION 1e308 hrs"),
       {"ERROR: Too many time steps in the run: inf"}},
      {"time step of a microsecond for an hour",
       with_line(with_line(basin, "SIMULATION_DURATION", "SIMULATION_DURATION 1 hrs"),
                 "HYDRO_TIMESTEP", "HYDRO_TIMESTEP 1e-6 sec"),
       {"ERROR: Too many time steps in the run: 3.6e+09"}},
      {"time step beyond a double",
       with_line(basin, "HYDRO_TIMESTEP", "HYDRO_TIMESTEP 1e400 sec"),
       {"HYDRO_TIMESTEP 1e400 sec", "Invalid Card Value"}},
      // A telescoping grid named on GRID_FILE is read as TELESCOPING names it: one that is not
      // there is named with the card.
      {"telescoping grid named on GRID_FILE and missing",
       with_line(basin, "GRID_FILE", "GRID_FILE missing.tel"),
       {"ERROR: Could not find the grid file:", "missing.tel", "  Card GRID_FILE, line "},
       "other.tel",
       example("telescoping/tel.tel")},
      // A unit word, a grid file name with a blank and a grid file that is not there: each
      // named with its card, its line, the value and what is accepted.
      {"misspelt unit word",
       with_line(basin, "HYDRO_TIMESTEP", "HYDRO_TIMESTEP 600.0 secs"),
       {"ERROR: Unknown unit on card HYDRO_TIMESTEP: secs", "  HYDRO_TIMESTEP 600.0 secs",
        "  The units accepted here: s, sec, second, seconds, min, minute, minutes, h, hr, hrs,",
        "  Line " + line_of(basin, "HYDRO_TIMESTEP") + " of "}},
      {"unit word of another kind",
       with_line(basin, "HYDRO_TIMESTEP", "HYDRO_TIMESTEP 600.0 m"),
       {"ERROR: Unit of another kind on card HYDRO_TIMESTEP: m", "  The units accepted here: s,",
        "  Line " + line_of(basin, "HYDRO_TIMESTEP") + " of "}},
      {"unquoted grid file name with a blank",
       with_line(basin, "GRID_FILE", "GRID_FILE my basin.cart"),
       {"ERROR: Invalid Card Specification:", "GRID_FILE my basin.cart",
        "a name with a blank in it must be quoted, as in GRID_FILE \"my basin.cart\"",
        "  Line " + line_of(basin, "GRID_FILE") + " of "}},
      {"grid file that is not there",
       with_line(basin, "GRID_FILE", "GRID_FILE nothere.cart"),
       {"ERROR: Could not find the grid file: ", "nothere.cart",
        "  Card GRID_FILE, line " + line_of(basin, "GRID_FILE") + " of "}},
      {"node string naming the most negative int",
       mesh_cards,
       {"ERROR: Problem reading 2dm file:", "Invalid node number in node string: -2147483648"},
       "mesh.2dm",
       example("mesh/mesh.2dm") + "NS 1 -2147483648\n"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const std::string control = c.grid_name == "mesh.2dm" ? "mesh.kvcards" : "basin.kvcards";
    t.write(control, c.cards);
    t.write(c.grid_name, c.grid);
    const ProgramRun r = run_program(t, control);
    EXPECT_EQ(r.status, 1) << r.screen;
    for (const auto& e : c.expected) EXPECT_NE(r.screen.find(e), std::string::npos) << r.screen;
    EXPECT_EQ(r.screen.find("terminate called"), std::string::npos) << r.screen;
    EXPECT_EQ(read_file(t.file(control)), c.cards);
    EXPECT_EQ(read_file(t.file(c.grid_name)), c.grid);
  }
}

// A hemisphere letter after a latitude, a longitude or a coordinate that may be one: a station's
// LATITUDE_LONGITUDE 30 80 E ran with the E dropped (80 degrees west), LONGITUDE 80 W and
// LATITUDE 30 S were refused as unit words not taken, AVERAGE_LATITUDE 30 N as an unknown unit
// and 30 S as a unit of time, a save point's letter after its y was passed over as a group
// word. Each stops on the letter, naming the card, its line and what the number's sign means.
TEST(BadInput, AHemisphereLetterAfterAPlaceStopsSayingWhatTheSignMeans) {
  // The cards added to the basin before END_PARAMETERS, made around the card's line.
  using Make = std::string (*)(const std::string&);
  struct Case {
    Make make;
    std::string line;   // the card's line
    std::string given;  // the card, the value and the letter, as the message gives them
    std::string sign;   // what the message says the sign means
  };
  auto station = [](const std::string& l) {
    return "MET_STATION_BEGIN\nNAME A\n" + l + "\nMET_STATION_END\n";
  };
  auto tidal = [](const std::string& l) {
    return "BOUNDARY_BEGIN\nCELLSTRING sea.bid 1\nTIDAL_STATION_BEGIN\n" + l +
           "\nTIDAL_STATION_END\nBOUNDARY_END\n";
  };
  auto one = [](const std::string& l) { return l + "\n"; };
  auto wind = [](const std::string& l) { return "WIND_PRESSURE_SINGLE_BEGIN\n" + l + "\nEND\n"; };
  auto point = [](const std::string& l) {
    return "SAVE_POINT_BEGIN\nNAME P\n" + l + "\nGROUPS HYDRO\nSAVE_POINT_END\n";
  };
  const std::string north = "a latitude in degrees north, so 30 N is 30 and 30 S is -30";
  const std::string west = "a longitude in degrees west, so 80 W is 80 and 80 E is -80";
  const std::string database =
      "signed as the station database gives its stations' longitudes and latitudes";
  const std::string geographic =
      "a geographic grid's are a latitude in degrees north and a longitude in degrees east, so "
      "30 S is -30 and 80 W is -80";
  const std::string grid = "x and y in the grid's projection, signed as the grid's";
  const std::vector<Case> cases = {
      {station, "LATITUDE_LONGITUDE 30 80 E", "LATITUDE_LONGITUDE: 80 E", west},
      {station, "LATITUDE_LONGITUDE 30 N 80", "LATITUDE_LONGITUDE: 30 N", north},
      {station, "LONGITUDE 80 W", "LONGITUDE: 80 W", west},
      {station, "LATITUDE 30 S", "LATITUDE: 30 S", north},
      {station, "LATITUDE 30s", "LATITUDE: 30s", north},
      {station, "COORDINATES 500000E 4000000", "COORDINATES: 500000E", grid},
      {one, "AVERAGE_LATITUDE 30 N", "AVERAGE_LATITUDE: 30 N", north},
      {one, "LATITUDE_AVERAGE 30 S", "LATITUDE_AVERAGE: 30 S", north},
      {tidal, "LONGITUDE 80 w", "LONGITUDE: 80 w", database},
      {tidal, "LATITUDE 30N", "LATITUDE: 30N", database},
      {wind, "GRID_PARAMETERS 10 10 30 North -80 0.5 0.5", "GRID_PARAMETERS: 30 North",
       geographic},
      {one, "WIND_GRID_PARAMETERS 10 10 30 -80 W 0.5 0.5", "WIND_GRID_PARAMETERS: -80 W",
       geographic},
      {one, "SAVE_POINT P 10 -80 30 N HYDRO", "SAVE_POINT: 30 N", grid},
      {point, "COORDINATES -80 W 30", "COORDINATES: -80 W", grid},
  };
  const std::string basin = example("basin/basin.kvcards");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir t;
    for (const char* f : {"basin.cart", "wind_speed.xys", "wind_dir.xys"})
      t.write(f, example(std::string("basin/") + f));
    t.write("sea.bid", "1\n1\n1\n");
    const size_t end = basin.find("END_PARAMETERS");
    const std::string control = basin.substr(0, end) + c.make(c.line) + basin.substr(end);
    t.write("basin.kvcards", control);
    testing::expect_clear_stop(t, "basin.kvcards",
                               {"ERROR: Hemisphere letter on card " + c.given + "\n  " + c.line +
                                    "\n  The card reads the number's sign, not a letter: ",
                                c.sign, "  Line " + line_of(control, c.line) + " of "});
  }
}

// A grid file name with a blank in it is taken whole when quoted.
TEST(BadInput, AQuotedGridFileNameMayHoldABlank) {
  TempDir t;
  t.write("basin.kvcards",
          with_line(test::rest_basin_cards(), "GRID_FILE", "GRID_FILE \"my basin.cart\""));
  t.write("my basin.cart", test::rest_basin_grid());
  const ProgramRun r = run_program(t, "basin.kvcards");
  EXPECT_EQ(r.status, 0) << r.screen;
}

// A roughness dataset that opens but whose row is shorter than the grid stops the run in the
// friction set-up's words, naming the file and the path.
TEST(BadInput, ARoughnessDatasetThatCannotBeReadStopsNamingFileAndPath) {
  TempDir t;
  const std::string rough = t.file("rough.h5");
  {
    kr_status st = 0;
    kora_id fid = -1, group = -1, ds = -1;
    ASSERT_EQ(kr_create_file(rough, true, fid, st), 0);
    ASSERT_EQ(kr_create_generic_group(fid, "Friction", group, st), 0);
    ASSERT_EQ(kr_create_scalar_dataset(group, "Mannings", "-", "Hours", -1, ds, st), 0);
    const double n[] = {0.02, 0.02, 0.02};
    ASSERT_GE(kr_write_scalar_timestep(ds, 0.0, 3, n, st), 0);
    ASSERT_EQ(kr_close_file(fid, st), 0);
  }
  t.write("basin.kvcards",
          with_line(test::rest_basin_cards(), "NUM_THREADS",
                    "NUM_THREADS 1\nMANNINGS_N_DATASET rough.h5 Friction/Mannings"));
  t.write("basin.cart", test::rest_basin_grid());
  const ProgramRun r = run_program(t, "basin.kvcards");
  EXPECT_EQ(r.status, 1) << r.screen;
  EXPECT_NE(r.screen.find("ERROR: Could not find roughness dataset\n       File: "),
            std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find("rough.h5\n       Path: Friction/Mannings\n  Check input files and "
                          "restart\n"),
            std::string::npos)
      << r.screen;
}

// In a closed basin at rest the storage hardly changes: the cumulative error is given relative
// to the water volume, and says so, instead of a percentage of round-off.
TEST(BadInput, ClosedBasinMassErrorIsRelativeToTheVolume) {
  TempDir t;
  t.write("basin.kvcards", with_line(test::rest_basin_cards(), "SIMULATION_DURATION",
                                     "SIMULATION_DURATION 2.0 hrs\nWATER_BALANCE ON"));
  t.write("basin.cart", test::rest_basin_grid());
  const ProgramRun r = run_program(t, "basin.kvcards");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string diag = read_file(t.file("KAV_DIAG.txt"));
  const std::string title = "Cumulative Water Percent Mass Error:";
  const size_t at = diag.rfind(title);
  ASSERT_NE(at, std::string::npos) << diag;
  const std::string line = diag.substr(at, diag.find('\n', at) - at);
  EXPECT_NE(line.find("(of the water volume)"), std::string::npos) << line;
  const double value = std::strtod(line.c_str() + title.size(), nullptr);
  EXPECT_LT(std::abs(value), 1e-6) << line;
}

}  // namespace
}  // namespace kav
