// Damaged examples run through the program: a value that the run cannot take stops it at once
// with exit status 1 and a message naming the card or file, its line and the value, never a crash
// or a run with something else than what was asked for, and every input file stays as it was.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/damaged_cases.h"

namespace kav {
namespace {

using testing::copy_example;
using testing::DamagedCase;
using testing::edited;
using testing::kSpectrumHead;
using testing::Renames;
using testing::run_cases;
using testing::run_program;
using testing::TempDir;

// Cases that crashed or asked for terabytes before any check.
TEST(DamagedExamples, CrashesBecomeClearErrors) {
  run_cases({
      {"spectrum file cut inside its first record",
       "coupled",
       {},
       "",
       {"ERROR: The spectrum file ends inside a record: 7 of its 35 spectrum values found",
        "spec.in, line 4"},
       {{"spec.in", std::string(kSpectrumHead) +
                        "2024010100 0 0 0.1 0\n0.0 0.0 0.0 0.3 0.0 0.0 0.0\n"}}},
      {"spectrum file cut inside its first record's header",
       "coupled",
       {},
       "",
       {"ERROR: The spectrum file ends inside a record's header: 2 of its 5 values found"},
       {{"spec.in", std::string(kSpectrumHead) + "2024010100 0\n"}}},
      {"spectrum file without a record",
       "coupled",
       {},
       "",
       {"ERROR: The wave model gave no wave fields to the flow model", "spec.in"},
       {{"spec.in", kSpectrumHead}}},
      {"bed layer number at the top of the integers",
       "sediment",
       {},
       "BED_LAYER_BEGIN\n  LAYER_NUMBER 2147483647\nBED_LAYER_END\n",
       {"ERROR: Too many bed layers on card LAYER_NUMBER: 2147483647",
        "A run holds at most 100"}},
      {"size class count at the top of the integers",
       "sediment",
       {},
       "SEDIMENT_SIZE_CLASS_NUMBER 2147483647\n",
       {"ERROR: Too many size classes on card SEDIMENT_SIZE_CLASS_NUMBER: 2147483647"}},
      {"size class list shorter than its count",
       "sediment",
       {},
       "MULTIPLE_GRAIN_SIZES 5 0.1 0.2\n",
       {"ERROR: Invalid Card Specification:", "MULTIPLE_GRAIN_SIZES 5 0.1 0.2",
        "Missing Card Value"}},
  });
}

// Sets one value of the step control that a hot-start file keeps for the run that continues.
void set_step_control(const std::string& file, int k, double value) {
  // The file is opened read-write so that the changed value is written back into the file the
  // continuation reads. The write goes into the same dataset, keeping its shape and type.
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  // An ASSERT in a helper returning void ends only this helper. The failure still marks the
  // calling test as failed.
  ASSERT_GE(f, 0);
  const hid_t ds = H5Dopen2(f, "/Run_Clock/PROPERTIES/Step", H5P_DEFAULT);
  ASSERT_GE(ds, 0);
  // H5S_ALL reads the whole dataset, so the five-element buffer must be at least as long as Step.
  // k is 0-based: k = 2 is the third value, which the expected messages label "value 3".
  double v[5] = {};
  ASSERT_GE(H5Dread(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v), 0);
  // Only the element at k changes. The other values go back exactly as read, so each case damages
  // a single value.
  v[k] = value;
  ASSERT_GE(H5Dwrite(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v), 0);
  H5Dclose(ds);
  H5Fclose(f);
}

// The step control of a hot-start file is checked before it is taken: a NaN became INT_MIN step
// reductions and a step back in time.
TEST(DamagedExamples, HotStartStepControlIsChecked) {
  // This cuts the 12-hour run to half an hour, so the first run ends at the 0.5 hrs hot-start time
  // given below and writes restart.h5 there.
  const Renames shorter = {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 0.5 hrs"}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each case holds the 0-based index in Step, the damaged value, and the fragment that must name
  // it. It covers a NaN count, a negative count, a negative step and a solver status of 2.5, which
  // is no whole number.
  const struct {
    int k;
    double value;
    const char* expected;
  } cases[] = {{0, nan, "Run_Clock/Step value 1 (time step reductions): nan"},
               {1, -3.0, "Run_Clock/Step value 2 (steps towards a longer step): -3"},
               {2, -300.0, "Run_Clock/Step value 3 (time step (s)): -300"},
               {3, 2.5, "Run_Clock/Step value 4 (solver status): 2.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each case gets a fresh TempDir, so each continuation reads a restart.h5 written by its own
    // first run with only one value damaged.
    TempDir t;
    const std::string control =
        copy_example(t, "channel", shorter, "HOT_START_FILE restart.h5\nHOT_START_TIME 0.5 hrs\n");
    // The first run must succeed. Otherwise restart.h5 would not exist and the continuation would
    // stop for another reason than the damaged value.
    ASSERT_EQ(run_program(t, control).status, 0);
    set_step_control(t.file("restart.h5"), c.k, c.value);
    // The continuation takes the damaged file as its initial condition and keeps the half-hour
    // duration.
    const std::string again = copy_example(t, "channel", shorter, "INITIAL_CONDITION_FILE restart.h5\n");
    const auto r = run_program(t, again);
    // Status 1, the general header and the case's own fragment are all required. A run that fails
    // elsewhere or ends differently does not pass.
    EXPECT_EQ(r.status, 1) << r.screen;
    EXPECT_NE(r.screen.find("ERROR: Invalid step control in the hot-start file:"),
              std::string::npos)
        << r.screen;
    EXPECT_NE(r.screen.find(c.expected), std::string::npos) << r.screen;
  }
}

// A switch is ON or OFF: anything else would run another model than the one asked for.
TEST(DamagedExamples, SwitchesTakeOnlyOnOrOff) {
  // "0N" has a zero in place of the letter O. It, YES, SHUT and OFFSET must all be refused, each
  // named in the message, rather than taken as on or off.
  run_cases({
      {"salinity switch typed with a zero",
       "estuary",
       {{"CALC_SALINITY               ON", "CALC_SALINITY 0N"}},
       "",
       {"ERROR: Invalid value for card CALC_SALINITY: 0N", "The value must be either ON or OFF",
        "estuary.kvcards"}},
      {"sediment switch as YES",
       "sediment",
       {{"CALC_SEDIMENT_TRANSPORT     ON", "CALC_SEDIMENT_TRANSPORT YES"}},
       "",
       {"ERROR: Invalid value for card CALC_SEDIMENT_TRANSPORT: YES"}},
      {"flap gate neither on nor off",
       "structures",
       {{"FLAP_GATE                 ON OFF", "FLAP_GATE ON SHUT"}},
       "",
       {"ERROR: Invalid value for card FLAP_GATE: SHUT", "FLAP_GATE ON SHUT"}},
      {"compression switch as YES",
       "channel",
       {},
       "KORA_COMPRESSION YES\n",
       {"ERROR: Invalid value for card KORA_COMPRESSION: YES", "either ON or OFF"}},
      {"advection switch as OFFSET",
       "channel",
       {},
       "USE_ADVECTION_TERMS OFFSET\n",
       {"ERROR: Invalid value for card USE_ADVECTION_TERMS: OFFSET", "either ON or OFF"}},
  });
}

// Values that ended only as "Model is divergent" or an error naming neither card, file, line nor
// value: each is now refused where it is read, naming them.
TEST(DamagedExamples, DivergencesAndUnnamedErrorsNameTheirInput) {
  // The time list case asks for 2147483647 segments. The original card gives three values per
  // segment after the count (0.0 12.0 1.0), so 3 × 2147483647 = 6442450941. With a count of 0, the
  // reader takes "0.0" where a unit stands, so the unit error names that value. 2147483648 is
  // 2^31, one past the largest 32-bit int. In the coincidence case node 3 moves to 350300, which
  // the expected message shows lies on node 4.
  run_cases({
      {"boundary water level of 1e308",
       "channel",
       {{"WSE_CONSTANT            0.0", "WSE_CONSTANT 1e308"}},
       "",
       {"ERROR: Invalid Card Specification:", "WSE_CONSTANT 1e308",
        "A water level lies between -10000 and 10000 m: 1e308", "Line 24 of"}},
      {"boundary flux of 2^31",
       "estuary",
       {{"FLUX_CONSTANT           300.0  m^3/s", "FLUX_CONSTANT 2147483648 m^3/s"}},
       "",
       {"FLUX_CONSTANT 2147483648 m^3/s", "A flow lies between -1e7 and 1e7: 2147483648",
        "Line 18 of"}},
      {"flux block without its flux",
       "estuary",
       {{"FLUX_CONSTANT           300.0  m^3/s", "! no flux"}},
       "",
       {"ERROR: Input flux data must be specified for flux block",
        "gives no FLUX_CONSTANT, FLUX_CURVE or RATING_CURVE card", "Block begins on line"}},
      {"water level series value of 1e308",
       "cross_shore",
       {},
       "",
       {"ERROR: Invalid water level in boundary series:", "cross_shore_tide.xys", "Point 3:",
        "A water level lies between -10000 and 10000 m"},
       {edited("cross_shore", "cross_shore_tide.xys", "6.0 0.0", "6.0 1e308")}},
      {"time list of 2^31-1 segments",
       "channel",
       {{"TIME_LIST_1                 1  0.0  12.0  1.0", "TIME_LIST_1 2147483647 0.0 12.0 1.0"}},
       "",
       {"TIME_LIST_1 2147483647", "2147483647 segments need 6442450941 values", "Line 28 of"}},
      {"time list without segments but with times",
       "channel",
       {{"TIME_LIST_1                 1  0.0  12.0  1.0", "TIME_LIST_1 0 0.0 12.0 1.0"}},
       "",
       {"ERROR: Unknown unit on card TIME_LIST_1: 0.0", "Line 28 of"}},
      {"weir distribution coefficient of -1",
       "structures",
       {{"DISTRIBUTION_COEFFICIENT  1.0\n  ORIENTATION               4",
         "DISTRIBUTION_COEFFICIENT  -1\n  ORIENTATION               4"}},
       "",
       {"DISTRIBUTION_COEFFICIENT  -1", "coefficient 1 must be at least 0 and at most 100: -1",
        "Line 26 of"}},
      {"gate flow coefficient of 1e308",
       "structures",
       {{"FLOW_COEFFICIENT          0.6 0.6", "FLOW_COEFFICIENT 1e308 0.6"}},
       "",
       {"FLOW_COEFFICIENT 1e308 0.6", "first coefficient of gate 1 must be at least 0",
        ": 1e308"}},
      {"culvert radius of 0",
       "structures",
       {{"RADIUS                    0.5 0.75", "RADIUS 0 0.75"}},
       "",
       {"RADIUS 0 0.75", "radius of culvert 1 must be above 0 and at most 10000: 0"}},
      {"gate open height of 1e308",
       "structures",
       {{"OPEN_HEIGHT               1.0", "OPEN_HEIGHT 1e308"}},
       "",
       {"OPEN_HEIGHT 1e308", "open height of gate 1 must be at least 0 and at most 10000: 1e308"}},
      {"culvert invert of -1e308",
       "structures",
       {{"INVERT_ELEVATIONS         -1.8 -2.0 -1.8 -2.0", "INVERT_ELEVATIONS -1e308 -2.0 -1.8 -2.0"}},
       "",
       {"INVERT_ELEVATIONS -1e308", "bay invert elevation of culvert 1 must be at least -10000"}},
      {"weir cell 0",
       "structures",
       {{"CELLS                     75", "CELLS 0"}},
       "",
       {"CELLS 0", "cell 1 must be a cell number of 1 or more: 0"}},
      {"tide gate without its schedule",
       "structures",
       {{"  SCHEDULE_BEGIN\n    OPERATION_TYPE          EBB\n  SCHEDULE_END\n", ""}},
       "",
       {"Tide gate 1: no operation schedule (SCHEDULE_BEGIN block) is given"}},
      {"grain size of 1e-300 mm",
       "sediment",
       {{"CONSTANT_GRAIN_SIZE         0.2", "CONSTANT_GRAIN_SIZE 1e-300"}},
       "",
       {"ERROR: Invalid grain size on card CONSTANT_GRAIN_SIZE: 1e-300 mm",
        "A grain size is 0.0001 to 10000 mm"}},
      {"wind speed of 1e308",
       "h5grid",
       {},
       "",
       {"ERROR: Invalid wind record in the wind curve", "wind_speed.xys", "Record 2"},
       {edited("h5grid", "wind_speed.xys", "1000.0 15.0", "1000.0 1e308")}},
      {"wind direction curve whose times fall",
       "h5grid",
       {},
       "",
       {"ERROR: Times do not increase in the wind direction curve", "wind_dir.xys"},
       {edited("h5grid", "wind_dir.xys", "1000.0 270.0", "0.0 270.0")}},
      {"wind direction curve named 0",
       "h5grid",
       {{"WIND_DIRECTION_CURVE        wind_dir.xys", "WIND_DIRECTION_CURVE 0"}},
       "",
       {"ERROR: Could not find the wind direction curve: 0", "Named by WIND_DIRECTION_CURVE"}},
      {"wind speed curve named 0",
       "h5grid",
       {{"WIND_SPEED_CURVE            wind_speed.xys", "WIND_SPEED_CURVE 0"}},
       "",
       {"ERROR: Could not find Met Station File:", "Station: 0, named by WIND_SPEED_CURVE"}},
      {"cell types path that is no dataset",
       "h5grid",
       {{"GRID_CELL_TYPES             Grid/PROPERTIES/CellTypes", "GRID_CELL_TYPES XYZ"}},
       "",
       {"ERROR: Cannot read model data file", "The path is given by card GRID_CELL_TYPES"}},
      {"mesh node coordinate of 1e308",
       "mesh",
       {},
       "",
       {"Node 3 coordinate out of range: 1e+308", "mesh.2dm", "Line 23: ND 3 1e308"},
       {edited("mesh", "mesh.2dm", "ND 3 350200.000", "ND 3 1e308")}},
      {"mesh node moved onto its neighbour",
       "mesh",
       {},
       "",
       {"Problem in calculating cell face length at:", "Nodes 3 and 4 coincide", "Mesh file:",
        "mesh.2dm"},
       {edited("mesh", "mesh.2dm", "ND 3 350200.000", "ND 3 350300.000")}},
      {"wave depth of 2^31",
       "coupled",
       {},
       "",
       {"holds a depth beyond 100000 m at i = 1: 2147483648", "dep.in, line"},
       {edited("coupled", "dep.in", "2.950", "2147483648")}},
      {"wave cell size of 1e308",
       "coupled",
       {},
       "",
       {"cell size above 0 and at most 100000 m: 28 3 1e+308", "dep.in, line 1"},
       {edited("coupled", "dep.in", "28 3 5.0", "28 3 1e308")}},
      {"wave grid placed at 1e308",
       "coupled",
       {},
       "",
       {"The header of the wave simulation file gives x0 beyond", ": 1e308", "coupled.sim, line 1"},
       {edited("coupled", "coupled.sim", "KAV       0.0", "KAV       1e308")}},
      {"wave simulation file named 0",
       "coupled",
       {{"WAVE_SIM_FILE               coupled.sim", "WAVE_SIM_FILE 0"}},
       "",
       {"ERROR: Cannot open the wave simulation file:", "Named by the card WAVE_SIM_FILE"}},
  });
}

// Values taken silently before, each now refused where it is read.
TEST(DamagedExamples, ValuesAreCheckedWhereTheyAreRead) {
  run_cases({
      {"flux units card without its units",
       "channel",
       {{"FLUX_UNITS              m^3/s", "FLUX_UNITS"}},
       "",
       {"ERROR: Invalid Card Specification:", "Missing Card Value: the flux units",
        "Line 18 of"}},
      {"boundary string listing a cell twice",
       "channel",
       {},
       "",
       {"ERROR: A boundary cell string lists a cell twice", "Cell: 61 at entries 2 and 3",
        "channel_west.bid"},
       {{"channel_west.bid", "1\n5\n1 61 61 181 241\n"}}},
      {"unknown tidal constituent",
       "channel",
       {{"WSE_BEGIN\n    WSE_CONSTANT            0.0\n  WSE_END",
         "TIDAL_CONSTITUENTS_BEGIN\n    CONSTITUENT M2 0.5 0\n    CONSTITUENT MM2 0.5 0\n"
         "  TIDAL_CONSTITUENTS_END"}},
       "",
       {"ERROR: Invalid Card Specification:", "CONSTITUENT MM2 0.5 0",
        "Unknown tidal constituent: \"MM2\"", "Line 25 of"}},
      {"tidal constituent of negative amplitude",
       "channel",
       {{"WSE_BEGIN\n    WSE_CONSTANT            0.0\n  WSE_END",
         "TIDAL_CONSTITUENTS_BEGIN\n    CONSTITUENT M2 -0.5 0\n  TIDAL_CONSTITUENTS_END"}},
       "",
       {"CONSTITUENT M2 -0.5 0", "Invalid amplitude: -0.5"}},
      {"tidal block without a constituent",
       "channel",
       {{"WSE_BEGIN\n    WSE_CONSTANT            0.0\n  WSE_END",
         "TIDAL_CONSTITUENTS_BEGIN\n  TIDAL_CONSTITUENTS_END"}},
       "",
       {"TIDAL_CONSTITUENTS_BEGIN", "The block gives no constituent"}},
      {"harmonic of speed 0",
       "channel",
       {{"WSE_BEGIN\n    WSE_CONSTANT            0.0\n  WSE_END",
         "HARMONIC_BEGIN\n    HARMONIC 0 0.5 0\n  HARMONIC_END"}},
       "",
       {"HARMONIC 0 0.5 0", "Invalid speed: 0"}},
      {"harmonic of speed 1e308",
       "channel",
       {{"WSE_BEGIN\n    WSE_CONSTANT            0.0\n  WSE_END",
         "HARMONIC_BEGIN\n    HARMONIC 1e308 0.5 0\n  HARMONIC_END"}},
       "",
       {"HARMONIC 1e308 0.5 0", "Invalid speed: 1e308"}},
      {"statistics window that cannot be read",
       "channel",
       {},
       "FLOW_STATISTICS 0 x 1\n",
       {"ERROR: Invalid Card Specification:", "FLOW_STATISTICS 0 x 1", "Invalid Card Value: x"}},
      {"negative steering interval",
       "coupled",
       {{"STEERING_INTERVAL           0.5   hrs", "STEERING_INTERVAL -1 hrs"}},
       "",
       {"STEERING_INTERVAL -1 hrs", "The steering interval must be more than 0: -1"}},
      {"steering interval of 0",
       "coupled",
       {{"STEERING_INTERVAL           0.5   hrs", "STEERING_INTERVAL 0 hrs"}},
       "",
       {"STEERING_INTERVAL 0 hrs", "The steering interval must be more than 0: 0"}},
      {"initial condition that is a boundary ID file",
       "channel",
       {},
       "INITIAL_CONDITION_FILE channel_west.bid\n",
       {"ERROR: The initial condition file holds no water level, pressure or velocity:",
        "channel_west.bid"}},
      {"initial condition that is the control file",
       "channel",
       {},
       "INITIAL_CONDITION_FILE channel.kvcards\n",
       {"ERROR: The initial condition file holds no water level, pressure or velocity:",
        "channel.kvcards"}},
      {"bed layer of negative thickness",
       "sediment",
       {},
       "BED_LAYER_BEGIN\n  LAYER_NUMBER 1\n  THICKNESS -0.5\nBED_LAYER_END\n",
       {"ERROR: Invalid bed layer thickness on card THICKNESS: -0.5"}},
      {"bed layer 1e30 m thick",
       "sediment",
       {},
       "BED_LAYER_BEGIN\n  LAYER_NUMBER 1\n  THICKNESS 1e30\nBED_LAYER_END\n",
       {"ERROR: Invalid bed layer thickness on card THICKNESS: 1e+30"}},
      {"Manning's n of 1e308",
       "channel",
       {{"MANNINGS_N_CONSTANT         0.025", "MANNINGS_N_CONSTANT 1e308"}},
       "",
       {"ERROR: Invalid value for card MANNINGS_N_CONSTANT", "Value: 1e308",
        "Manning's n must be at most 1", "Line 11 of"}},
      {"initial salinity of 1e308",
       "estuary",
       {{"SALINITY_IC                 32.0   ppt", "SALINITY_IC 1e308 ppt"}},
       "",
       {"SALINITY_IC 1e308 ppt", "The salinity must be 0 to 1000 ppt: 1e308"}},
      {"time step of 0",
       "channel",
       {{"HYDRO_TIMESTEP              300.0  sec", "HYDRO_TIMESTEP 0 sec"}},
       "",
       {"ERROR: Invalid time step:", "HYDRO_TIMESTEP 0 sec", "Line 6 of"}},
      {"flux units mistyped",
       "channel",
       {{"FLUX_UNITS              m^3/s", "FLUX_UNITS m3/s"}},
       "",
       {"ERROR: Unrecognized Flux Units", "Units given: m3/s", "FLUX_UNITS m3/s", "Line 18 of"}},
  });
}

// Values of the files that cards name (the wave model's options and depth files, series files)
// that were taken silently or ended in an error naming nothing, each now refused where it is
// read, naming the file, its line and the value.
TEST(DamagedExamples, FilesNamedByCardsAreCheckedWhereTheyAreRead) {
  // Eight daily records, the third line of the last one holding `bad`: the run of two hours
  // reaches only the first records, and the file is still refused before it starts.
  std::string spectrum = kSpectrumHead;
  for (int day = 1; day <= 8; ++day) {
    // Days below 10 get a leading zero, so day 3 gives "2024010300" and every stamp has the same
    // ten digits.
    spectrum += "202401" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "00 0 0 0.1 0\n";
    // Every value line is the same 0.3 row except the third line of day 8, which holds nan in that
    // place.
    for (int line = 1; line <= 5; ++line)
      spectrum += day == 8 && line == 3 ? "0.0 0.0 0.0 nan 0.0 0.0 0.0\n"
                                        : "0.0 0.0 0.0 0.3 0.0 0.0 0.0\n";
  }
  run_cases({
      {"spectrum file with a value that is no number in a record after the run's end",
       "coupled",
       {},
       "",
       {"ERROR: Cannot read a spectrum value from \"nan\"", "spec.in, line 48"},
       {{"spec.in", spectrum}}},
      {"options file with a value that is no number",
       "coupled",
       {},
       "",
       {"ERROR: Cannot read the option bf (value 12) from \"nan\"", "options.std, line 1"},
       {edited("coupled", "options.std", "1.0 0.0 0.5", "1.0 nan 0.5")}},
      {"depth file whose rows are longer than its header's ni",
       "coupled",
       {},
       "",
       {"ERROR: The depth row j = 3 holds more values than the header's ni of 27: 1 more",
        "dep.in, line 2", "27 3 5.0"},
       {edited("coupled", "dep.in", "28 3 5.0", "27 3 5.0")}},
      {"depth file with more rows than its header's nj",
       "coupled",
       {},
       "",
       {"ERROR: The depth file holds more rows than the header's nj of 2", "dep.in, line 4"},
       {edited("coupled", "dep.in", "28 3 5.0", "28 2 5.0")}},
      {"series header whose identifier is no number",
       "channel",
       {},
       "",
       {"ERROR: Problem reading header of XYS file:", "channel_flux.xys",
        "Line 1: the identifier is no integer: nan"},
       {edited("channel", "channel_flux.xys", "XYS 1 4", "XYS nan 4")}},
      {"flux series value of 2^31",
       "channel",
       {},
       "",
       {"ERROR: Invalid flow in boundary series: channel_flux.xys", "Point 2:", "2.147483648",
        "Boundary: Flux 1"},
       {edited("channel", "channel_flux.xys", "6.0 500.0", "6.0 2147483648")}},
      {"series curve given as a path alone",
       "channel",
       {{"CURVE                   channel_flux.xys", "CURVE -1"}},
       "",
       {"ERROR: Could not open boundary series file:", "Series path: -1", "Boundary: Flux 1",
        "model parameters file"}},
      {"boundary string with a gap",
       "channel",
       {},
       "",
       {"ERROR: A boundary cell string has a gap",
        "Cells 61 and 181 at entries 2 and 3 do not touch", "channel_west.bid"},
       {{"channel_west.bid", "1\n4\n1 61 181 241\n"}}},
      {"boundary string whose count is smaller than its entries",
       "channel",
       {},
       "",
       {"ERROR: Boundary string 1 holds more entries than its count: 4 counted, 5 written",
        "channel_west.bid", "Line 3"},
       {{"channel_west.bid", "1\n4\n1 61 121 181 241\n"}}},
      {"last boundary string with entries beyond its count on lines of their own",
       "channel",
       {},
       "",
       {"ERROR: Boundary string 1 holds more entries than its count: 3 counted, 5 written",
        "channel_west.bid", "Line 6"},
       {{"channel_west.bid", "1\n3\n1\n61\n121\n181\n241\n"}}},
      {"boundary block whose string card stands before it",
       "channel",
       {{"BOUNDARY_BEGIN\n  CELLSTRING                channel_west.bid 1",
         "  CELLSTRING                channel_west.bid 1\nBOUNDARY_BEGIN"}},
       "",
       {"ERROR: Missing Boundary ID file", "The block BOUNDARY_BEGIN gives no CELLSTRING",
        "Block begins on line 15 of"}},
  });
}

// Replaces the cell types of a model data file grid by 64-bit ones, one of them `type`.
void set_wide_cell_type(const std::string& file, int cell, long long type) {
  // The file is opened read-write because the grid's dataset is replaced inside it.
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(f, 0);
  const char* path = "/Grid/PROPERTIES/CellTypes";
  const hid_t ds = H5Dopen2(f, path, H5P_DEFAULT);
  ASSERT_GE(ds, 0);
  // The old dataspace is kept and reused for the new dataset, so the grid keeps its number and
  // shape of cells.
  const hid_t sp = H5Dget_space(ds);
  const hssize_t n = H5Sget_simple_extent_npoints(sp);
  // The existing types are read converted to long long, whatever integer type stores them, so
  // every other cell keeps its value in the wider dataset.
  std::vector<long long> v(static_cast<size_t>(n));
  ASSERT_GE(H5Dread(ds, H5T_NATIVE_LLONG, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
  H5Dclose(ds);
  // The link is deleted first so the path is free again. H5Dcreate2 does not create a dataset
  // under a name that already exists.
  ASSERT_GE(H5Ldelete(f, path, H5P_DEFAULT), 0);
  // cell is 1-based, so cell 7 is v[6]. There is no bounds check, so cell must lie between 1 and
  // the number of cells.
  v[static_cast<size_t>(cell - 1)] = type;
  // H5T_STD_I64LE is a 64-bit little-endian integer, wide enough to hold 4294967296 unchanged.
  const hid_t wide = H5Dcreate2(f, path, H5T_STD_I64LE, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(wide, 0);
  ASSERT_GE(H5Dwrite(wide, H5T_NATIVE_LLONG, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
  H5Dclose(wide);
  H5Sclose(sp);
  H5Fclose(f);
}

// A cell type beyond the 32-bit range was narrowed to the largest int, so land became water.
TEST(DamagedExamples, WideCellTypesAreNotNarrowed) {
  TempDir t;
  const std::string control = copy_example(t, "h5grid", {});
  // 4294967296 is 2^32, past the 32-bit range and twice INT_MAX (2147483647) plus 2. A narrowing
  // read would turn it into some other valid-looking type.
  set_wide_cell_type(t.file("h5grid_grid.h5"), 7, 4294967296LL);
  testing::expect_clear_stop(t, control,
                             {"ERROR: Invalid cell type in grid file:", "h5grid_grid.h5",
                              "Cell: 7  Type: 4294967296", "32-bit integer range"});
}

// The example run for its first half hour into "restart.h5" (with the edits `first`); returns the
// control file of its continuation from there (with the edits `then`).
std::string continuation(const TempDir& t, const std::string& example, const Renames& first,
                         const Renames& then) {
  // The added cards make the first run write restart.h5 at 0.5 hrs. The caller's `first` edits set
  // how long that run lasts, and the tests here end it at half an hour or earlier.
  const std::string control =
      copy_example(t, example, first, "HOT_START_FILE restart.h5\nHOT_START_TIME 0.5 hrs\n");
  // This uses EXPECT, not ASSERT: a failed first run is recorded, and the continuation's control
  // file is still returned.
  EXPECT_EQ(run_program(t, control).status, 0);
  // The continuation reads restart.h5 from the same TempDir, so t must outlive both runs.
  return copy_example(t, example, then, "INITIAL_CONDITION_FILE restart.h5\n");
}

// A hot-start file keeps where its grid's cells lie: the same grid starts from it, another grid
// with as many cells is refused rather than given the values row by row.
TEST(DamagedExamples, HotStartOfAnotherGridIsRefused) {
  const Renames shorter = {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 0.5 hrs"}};
  TempDir t;
  // Both runs last half an hour. The unchanged grid must continue with status 0 first, so each
  // refusal below comes from the edited grid alone.
  const std::string again = continuation(t, "channel", shorter, shorter);
  const auto same = run_program(t, again);
  EXPECT_EQ(same.status, 0) << same.screen;
  // A row wider; the same grid moved or turned as a whole (before, taken: the same cells in the
  // grid's own frame).
  const std::vector<std::pair<std::string, std::string>> grids = {
      {"GRID_RESOLUTION_Y_BEGIN\n100.0", "GRID_RESOLUTION_Y_BEGIN\n120.0"},
      {"GRID_ORIGIN_X 400000.0 m", "GRID_ORIGIN_X 400500.0 m"},
      {"GRID_ANGLE 0.0 deg", "GRID_ANGLE 10.0 deg"}};
  // Each pass edits the example's channel.cart afresh, so the three changes are tried one at a
  // time, not stacked. The same restart.h5 and control file are reused, so a refused run must
  // leave them usable for the next pass.
  for (const auto& [from, to] : grids) {
    SCOPED_TRACE(to);
    // edited returns the file name and its edited text, which t.write puts in place of the grid
    // the continuation reads.
    const auto [grid, other_grid] = edited("channel", "channel.cart", from, to);
    t.write(grid, other_grid);
    const auto other = run_program(t, again);
    EXPECT_EQ(other.status, 1) << other.screen;
    for (const char* e : {"ERROR: The hot-start file was written for another grid:", "restart.h5",
                          "in the file,", "in this grid"})
      EXPECT_NE(other.screen.find(e), std::string::npos) << other.screen;
  }
}

// A steered hot-start file of another wave grid with as many cells (moved, turned, or cut into
// other cells) was taken: only the lengths of its arrays were compared.
TEST(DamagedExamples, SteeredHotStartOfAnotherWaveGridIsRefused) {
  // The first run lasts 0.5 and the continuation 1.0 in the card's unit, so the continuation goes
  // past the time at which restart.h5 was written.
  TempDir t;
  const std::string again =
      continuation(t, "coupled", {{"SIMULATION_DURATION         2.0", "SIMULATION_DURATION 0.5"}},
                   {{"SIMULATION_DURATION         2.0", "SIMULATION_DURATION 1.0"}});
  // The wave simulation file is kept as copied, both to build the altered headers and to put it
  // back after the loop.
  const std::string sim = testing::read_file(t.file("coupled.sim"));
  const std::vector<std::string> others = {"KAV       5.0 0.0 0.0", "KAV       0.0 0.0 2.0"};
  for (const std::string& header : others) {
    SCOPED_TRACE(header);
    t.write("coupled.sim", header + sim.substr(sim.find('\n')));
    const auto other = run_program(t, again);
    EXPECT_EQ(other.status, 1) << other.screen;
    // The fragments require the message to show the grid stored in the file as well as the one
    // this run reads.
    for (const char* e : {"ERROR: The hot-start file's steering state was written for another "
                          "wave grid",
                          "restart.h5", "In the file: origin (0, 0), azimuth 0, ", "This run:"})
      EXPECT_NE(other.screen.find(e), std::string::npos) << other.screen;
  }
  // The original header is written back after the loop, and the continuation must then succeed.
  // This shows the refusals came from the header alone and left restart.h5 usable.
  t.write("coupled.sim", sim);
  const auto same = run_program(t, again);
  EXPECT_EQ(same.status, 0) << same.screen;
}

// A card that is read and then not used says so, naming the card, its value and its line.
TEST(DamagedExamples, CardsReadButNotUsedSaySo) {
  // VEL_OUT_FILE is added to a half-hour channel run. Its value, mine_vel.h5, is a name the run
  // does not write.
  TempDir t;
  const std::string control = copy_example(
      t, "channel", {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 0.5 hrs"}},
      "VEL_OUT_FILE mine_vel.h5\n");
  const auto r = run_program(t, control);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find("WARNING: The card VEL_OUT_FILE is not used: mine_vel.h5 is not written"),
            std::string::npos)
      << r.screen;
  // The warning must point at the card's line in the control file, as errors do.
  EXPECT_NE(r.screen.find("Line 31 of"), std::string::npos) << r.screen;
  // The run still writes its velocities as channel_vel.h5, not under the name the card gives.
  EXPECT_FALSE(std::filesystem::exists(t.file("mine_vel.h5")));
  EXPECT_TRUE(std::filesystem::exists(t.file("channel_vel.h5")));
}

// Files an earlier run wrote under names the cards give (the diagnostic and hot-start files) are
// outputs, not inputs: the same case runs again.
TEST(DamagedExamples, ACaseRunsAgainOverItsOwnResults) {
  // The control file names a log, a hot-start file written at the run's end, and the unused
  // VEL_OUT_FILE card. The same control file then runs twice in one directory.
  TempDir t;
  const std::string control = copy_example(
      t, "channel", {{"SIMULATION_DURATION         12.0   hrs", "SIMULATION_DURATION 0.5 hrs"}},
      "DIAGNOSTIC_FILE mylog.txt\nHOT_START_FILE restart.h5\nHOT_START_TIME 0.5 hrs\n"
      "VEL_OUT_FILE mine_vel.h5\n");
  // The second pass finds mylog.txt, restart.h5 and the first run's other outputs already present,
  // and must still end with status 0.
  for (int run = 1; run <= 2; ++run) {
    const auto r = run_program(t, control);
    EXPECT_EQ(r.status, 0) << r.screen;
  }
  EXPECT_TRUE(std::filesystem::exists(t.file("restart.h5")));
  // After both runs the hot-start file must exist and the log must hold text.
  EXPECT_FALSE(testing::read_file(t.file("mylog.txt")).empty());
}

}  // namespace
}  // namespace kav
