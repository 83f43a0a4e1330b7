// The boundary part of the run summary, and the program's stop for runs whose boundaries it
// cannot force yet.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>
#include <string>

#include "boundary/boundary.h"
#include "core/clock.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

// Degrees to radians. Constituent speeds given in deg/hr and phases in degrees are stored in
// radians, and the summary turns them back: 28.984104 deg/hr is printed as 28.98410.
constexpr double kRad = 0.017453292519943295;

// Fills the header fields that every record type shares and returns the same record, so it wraps a
// bound_add_* call directly. Each record gets the bid file edges.bid. The path string becomes the
// printed Cellstring Path, and nbcells becomes Boundary Cells.
template <class R>
R& head(R& r, const std::string& path, int nbcells) {
  r.bidfile = "edges.bid";
  r.bidpath = path;
  r.nbcells = nbcells;
  return r;
}

// Fills a nest parent: control, grid and solution files with their dataset paths, a start given as
// a Julian day, and a UTM projection. Both nested records print every one of these, and the Julian
// day is printed back as a calendar date and time.
void parent(NestParent& p) {
  p.ctlfile = "parent.kvcards";
  p.gridfile = "parent.h5";
  p.wse_solfile = "parent_wse.h5";
  p.wse_solpath = "Water_Elevation";
  p.vel_solfile = "parent_vel.h5";
  p.vel_solpath = "Current_Velocity";
  p.start_jday = cal2julian(2014, 10, 1, 6, 30, 0);
  p.parproj.horiz_system = kSystemUtm;
  p.parproj.horiz_datum = kDatumNad83;
  p.parproj.zone = 18;
  p.parproj.horiz_units = kUnitsMeters;
}

// Sets a single constituent, M2, with its speed in rad/h, a nodal factor of 1 and an equilibrium
// argument of 0. The summary shows these as 28.98410 deg/hr, 1.000 and 0.00.
void constituents(std::vector<std::string>& names, Array1<double>& speed, Array1<double>& nodal,
                  Array1<double>& eqarg) {
  names = {"M2"};
  speed.resize(1, 28.984104 * kRad);
  nodal.resize(1, 1.0);
  eqarg.resize(1, 0.0);
}

// One record of every type, as bound_init leaves them.
Boundaries every_type() {
  // Fills one record of each boundary kind, in the order the summary prints them. Fields that are
  // not set keep their defaults, which the expected text shows as zeros, OFF and the conveyance
  // coefficient 0.667.
  Boundaries b;
  // Printed as 0.500E+00. The next test shows that a damping of 1e-7 gets no line.
  b.boundary_velocity_damping = 0.5;
  // fluxconst is the string's total in m3/s. With fluxunits 0 the summary divides it by the 5
  // cells into 0.200E+01 m^3/s/cell and prints the total 0.100E+02.
  QStr& q = head(bound_add_flux(b), "1", 5);
  q.fluxtype = 1;
  q.fluxunits = 0;
  q.fluxconst = 10.0;  // 2 m3/s per cell
  // The expected text shows qangle 90 as a direction of 0.000 deg, and 180 (on the second record)
  // as 270.000 deg.
  q.qangle = 90.0;
  QStr& q2 = head(bound_add_flux(b), "1", 5);
  q2.fluxtype = 1;
  q2.fluxunits = 3;
  // The total is 5 cells × 100 ft3/s × 0.028316848 m3/ft3 = 14.158 m3/s, printed as 0.142E+02.
  // With fluxunits 3 the flux value is converted back to 100 ft^3/s/cell.
  q2.fluxconst = 5 * 100.0 * 0.028316848;  // 100 ft3/s per cell
  q2.qangle = 180.0;
  // With tidal false the record is printed under the title Harmonic Boundary, with its offset, its
  // one harmonic in deg/hr and degrees, and the correction ON.
  TidStr& t = head(bound_add_tidal(b), "1", 5);
  t.tidal = false;
  t.nconst = 1;
  t.amp.resize(1, 0.5);
  t.speed.resize(1, 28.984104 * kRad);
  t.phase.resize(1, 30.0 * kRad);
  t.wseoffset = 0.1;
  HStr& h = head(bound_add_wse(b), "2", 3);
  h.wseconst = 0.25;
  // Printed as the x gradient 0.10E-03, beside a y gradient of 0.00E+00. wsecorr_on false prints
  // the correction as OFF.
  h.wsegradx = 1e-4;
  h.wsecorr_on = false;
  MhStr& m = head(bound_add_multi_wse(b), "3", 3);
  m.datfile = "m.tsd";
  m.ntimes = 4;
  // These four smoothing values appear, in this order, under Temporal and Spatial smoothing. The
  // record below leaves its own smoothing values at their defaults, so they print as 0.
  m.tsmooth_iter = 2;
  m.tsmooth_width = 5;
  m.ssmooth_iter = 1;
  m.ssmooth_width = 3;
  MhvStr& mv = head(bound_add_multi_wse_vel(b), "3", 3);
  // Water level and velocity come from the same file and dataset, so the two data blocks print
  // alike.
  mv.wse_datfile = mv.vel_datfile = "w.h5";
  mv.wse_datpath = mv.vel_datpath = "Series";
  mv.wse_ntimes = mv.vel_ntimes = 2;
  head(bound_add_cross_shore(b), "3", 3);
  // A single parent serves both nested records below, which refer to it through iparent = 1.
  parent(bound_add_parent(b));
  NhStr& nh = head(bound_add_nest_wse(b), "1", 5);
  nh.iparent = 1;
  nh.wse_out = true;
  // The summary splits this into File Nest_bnd_wse1.tsd and Path out/.
  nh.wse_outfile = "out/Nest_bnd_wse1.tsd";
  NhvStr& nv = head(bound_add_nest_wse_vel(b), "2", 3);
  nv.iparent = 1;
  // Two cells with amplitudes 0.5 and 1.0 and phases 10° and 30°. The Avg columns are the
  // magnitude and angle of the complex mean: (0.5∠10° + 1.0∠30°)/2 = 0.740∠23.4°, not the plain
  // means 0.75 and 20.
  TdbhStr& td = head(bound_add_tdb_wse(b), "2", 2);
  td.ncon = 1;
  constituents(td.con_name, td.con_speed, td.con_nodal, td.con_eqarg);
  td.wse_amp.resize(2, 1);
  td.wse_phase.resize(2, 1);
  td.wse_amp(1, 1) = 0.5;
  td.wse_amp(2, 1) = 1.0;
  td.wse_phase(1, 1) = 10.0 * kRad;
  td.wse_phase(2, 1) = 30.0 * kRad;
  // No cells and zero-row arrays leave the min and max with nothing to reduce over. The expected
  // text shows them as the largest double and its negative: in plain form for the water level, and
  // as asterisks filling the field for the velocities.
  TdbhvStr& tv = head(bound_add_tdb_wse_vel(b), "2", 0);
  tv.ncon = 1;
  constituents(tv.con_name, tv.con_speed, tv.con_nodal, tv.con_eqarg);
  for (Array2<double>* a :
       {&tv.wse_amp, &tv.wse_phase, &tv.u_amp, &tv.u_phase, &tv.v_amp, &tv.v_phase})
    a->resize(0, 1);
  // Gives WSE Output ON, while velocity output stays OFF.
  tv.wse_out = true;
  return b;
}

// The two header lines shared by the records on string path 1.
const char* const kCommon1 =
    "      Cellstring File:          edges.bid\n"
    "      Cellstring Path:          1\n";

TEST(BoundPrint, OneRecordOfEachTypeOnScreenAndInTheFile) {
  testing::TempDir tmp;
  // Diagnostics go both to a captured screen and to KAV_DIAG.txt. The two checks at the end
  // require the same text in both.
  testing::CapturedDiag cd({}, tmp.file("KAV_DIAG.txt"));
  // An empty geometry is enough here, since the expected summary has no lines for the ends or
  // sides of strings.
  bound_print(every_type(), GridGeometry{}, 0.0, cd.d);
  const std::string want =
      std::string(
          "  Boundaries\n"
          "    Open WSE Boundary Velocity Damping:  0.500E+00\n"
          "    Flux Boundary:               1\n") +
      kCommon1 +
      "      Boundary Cells:                5\n"
      "      Flux Value:                0.200E+01\n"
      "      Flux Input Units:          m^3/s/cell\n"
      "      Boundary Total:            0.100E+02 m^3/s over 5 cells\n"
      "      Direction:                   0.000 deg\n"
      "      Conveyance Coefficient:      0.667\n"
      "    Flux Boundary:               2\n" +
      kCommon1 +
      "      Boundary Cells:                5\n"
      "      Flux Value:                0.100E+03\n"
      "      Flux Input Units:          ft^3/s/cell\n"
      "      Boundary Total:            0.142E+02 m^3/s over 5 cells\n"
      "      Direction:                 270.000 deg\n"
      "      Conveyance Coefficient:      0.667\n"
      "    Harmonic Boundary:          1\n" +
      kCommon1 +
      "      Boundary Cells:              5\n"
      "      Water Level Offset:       0.100 m\n"
      "      Number of Harmonics:        1\n"
      "      ID    Speed     Amplitude  Phase\n"
      "           [deg/hr]      [m]     [deg]\n"
      "       1   28.98410    0.500     30.00\n"
      "      WSE Forcing Correction:   ON\n"
      "    Single Water Level Boundary:  1\n"
      "      Cellstring File:          edges.bid\n"
      "      Cellstring Path:          2\n"
      "      Boundary Cells:                3\n"
      "      Water Level Value:        0.250 m\n"
      "      Water Level Offset:       0.000 m\n"
      "      Water Level Gradients:     0.10E-03  0.00E+00\n"
      "      WSE Forcing Correction:   OFF\n"
      "    Multiple Water Level Boundary:  1\n"
      "      Cellstring File:          edges.bid\n"
      "      Cellstring Path:          3\n"
      "      Boundary Cells:                3\n"
      "      WSE Data:\n"
      "        File:                   m.tsd\n"
      "        Data Points:                 4\n"
      "        Temporal Smothing:\n"
      "          Iterations:               2\n"
      "          Width:                    5\n"
      "        Spatial Smothing:\n"
      "          Iterations:               1\n"
      "          Width:                    3\n"
      "    Multiple Water Level and Velocity Boundary:  1\n"
      "      Cellstring File:          edges.bid\n"
      "      Cellstring Path:          3\n"
      "      Boundary Cells:                3\n"
      "      WSE Data:\n"
      "        File:                   w.h5\n"
      "        Path:                   Series\n"
      "        Time Steps:                2\n"
      "        Temporal Smothing:\n"
      "          Iterations:            0\n"
      "          Width:                 0\n"
      "        Spatial Smothing:\n"
      "          Iterations:            0\n"
      "          Width:                 0\n"
      "      Velocity Data:\n"
      "        File:                   w.h5\n"
      "        Path:                   Series\n"
      "        Time Steps:                2\n"
      "        Temporal Smothing:\n"
      "          Iterations:            0\n"
      "          Width:                 0\n"
      "        Spatial Smothing:\n"
      "          Iterations:            0\n"
      "          Width:                 0\n"
      "    Cross-shore Boundary:        1\n"
      "      Cellstring File:          edges.bid\n"
      "      Cellstring Path:          3\n"
      "      Boundary Cells:                3\n"
      "    Nested Water Level Boundary:  1\n" +
      kCommon1 +
      "      Boundary Cells:                5\n"
      "      Parent Simulation:        1\n"
      "        Control File:           parent.kvcards\n"
      "        Grid File:              parent.h5\n"
      "        WSE Input: \n"
      "          File:                 parent_wse.h5\n"
      "          Path:                 Water_Elevation\n"
      "        WSE Output:             ON\n"
      "          File:                 Nest_bnd_wse1.tsd\n"
      "          Path:                 out/\n"
      "        Start Date and Time:    2014-10-01 06:30:00 UTC\n"
      "        Horizontal Projection\n"
      "          Coordinate System:    UTM\n"
      "          Datum:                NAD83\n"
      "          Zone:                   18\n"
      "          Units:                METERS\n"
      "    Nested Water Level and Velocity Boundary:  1\n"
      "      Cellstring File:          edges.bid\n"
      "      Cellstring Path:          2\n"
      "      Boundary Cells:                3\n"
      "      Parent Simulation:        1\n"
      "        Control File:           parent.kvcards\n"
      "        Grid File:              parent.h5\n"
      "        WSE Iput: \n"
      "          File:                 parent_wse.h5\n"
      "          Path:                 Water_Elevation\n"
      "        Vel Input: \n"
      "          File:                 parent_vel.h5\n"
      "          Path:                 Current_Velocity\n"
      "        WSE Output:             OFF\n"
      "        Velocity Output:        OFF\n"
      "        Start Date and Time:    2014-10-01 06:30:00 UTC\n"
      "        Horizontal Projection\n"
      "          Coordinate System:    UTM\n"
      "          Datum:                NAD83\n"
      "          Zone:                   18\n"
      "          Units:                METERS\n"
      "    Tidal Database Water Level Boundary:  1\n"
      "      Cellstring File:          edges.bid\n"
      "      Cellstring Path:          2\n"
      "      Boundary Cells:                2\n"
      "      Number of Constituents:    1\n"
      "      Summary of Water Level Constitients:\n"
      "                             Amplitude            Phase         "
      "Nodal     Eq.\n"
      "                  Speed         [m]               [deg]         "
      "Factor   Arg.\n"
      "      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]   "
      " [deg]\n"
      "       1  M2     28.98410  0.500 1.000 0.740   10.0  30.0  23.4  1.000  "
      "  0.00\n"
      "      WSE Forcing Correction:   ON\n"
      "        WSE Output:             OFF\n"
      "      Tidal Database Horizontal Projection\n"
      "        Coordinate System:      LOCAL\n"
      "        Units:                  METERS\n"
      "    Tidal Database Water Level and Velocity Boundary:  1\n"
      "      Cellstring File:          edges.bid\n"
      "      Cellstring Path:          2\n"
      "      Boundary Cells:                0\n"
      "      Number of Constituents:    1\n"
      "      Summary of Water Level Constitients:\n"
      "                             Amplitude            Phase         "
      "Nodal     Eq.\n"
      "                  Speed         [m]               [deg]         "
      "Factor   Arg.\n"
      "      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]   "
      " [deg]\n"
      " 1 M2 28.9841 1.79769e+308 -1.79769e+308 0 1.79769e+308 -1.79769e+308 "
      "0 1 0\n"
      "      Summary of U-Velocity Constitients:\n"
      "                             Amplitude            Phase         "
      "Nodal     Eq.\n"
      "                  Speed        [m/s]              [deg]         "
      "Factor   Arg.\n"
      "      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]   "
      " [deg]\n"
      "       1  M2     28.98410 ************ 0.000 ************   0.0  1.000  "
      "  0.00\n"
      "      Summary of V-Velocity Constitients:\n"
      "                             Amplitude            Phase         "
      "Nodal     Eq.\n"
      "                  Speed        [m/s]              [deg]         "
      "Factor   Arg.\n"
      "      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]   "
      " [deg]\n"
      "       1  M2     28.98410 ************ 0.000 ************   0.0  1.000  "
      "  0.00\n"
      "      WSE Forcing Correction:   OFF\n"
      "        WSE Output:               ON\n"
      "        Velocity Output:          OFF\n"
      "      Tidal Database Horizontal Projection\n"
      "        Coordinate System:      LOCAL\n"
      "        Units:                  METERS\n";
  EXPECT_EQ(cd.screen(), want);
  EXPECT_EQ(testing::read_file(tmp.file("KAV_DIAG.txt")), want);
}

TEST(BoundPrint, WithoutBoundariesOnlyTheTitle) {
  testing::TempDir tmp;
  testing::CapturedDiag cd({}, tmp.file("KAV_DIAG.txt"));
  Boundaries b;
  // Small enough that the summary drops the damping line, so with no records only the title
  // remains.
  b.boundary_velocity_damping = 1e-7;  // not worth a line
  bound_print(b, GridGeometry{}, 0.0, cd.d);
  EXPECT_EQ(cd.screen(), "  Boundaries\n");
  EXPECT_EQ(testing::read_file(tmp.file("KAV_DIAG.txt")), "  Boundaries\n");
}

// A string's place in the summary: its ends (id and centre in the grid's axes) and the side its
// boundary faces look out of, in a 4 by 3 grid of 10 m cells. A column along the west side, and
// a string round the south-west corner (cell 1 has a face on each side) that a string numbered
// along the wrong edge would show.
TEST(BoundPrint, StringsEndsAndTheSidesOfTheGridTheyLieOn) {
  // Cells are numbered row by row from the south-west corner. Cell 1 has its centre at (5, 5),
  // cell 2 at (15, 5) and cell 9 at (5, 25).
  const GridGeometry g = testing::uniform_grid(4, 3, 10.0);
  // Builds a string from (cell, outward angle) pairs. For each cell it takes the face whose normal
  // matches (cos angle, sin angle) to within 1e-9. A cell that is listed twice gets one entry per
  // face.
  auto string_of = [&](const std::vector<std::pair<int, double>>& cells_facing) {
    BoundHead h;
    h.nbcells = static_cast<int>(cells_facing.size());
    h.cells.resize(h.nbcells);
    h.faces.resize(h.nbcells);
    for (int n = 1; n <= h.nbcells; ++n) {
      const auto [c, angle] = cells_facing[static_cast<size_t>(n - 1)];
      h.cells(n) = c;
      for (int k = 1; k <= g.ncface(c); ++k)
        if (std::abs(g.fnx(k, c) - std::cos(angle)) < 1e-9 &&
            std::abs(g.fny(k, c) - std::sin(angle)) < 1e-9)
          h.faces(n) = k;
    }
    return h;
  };
  // cos π and sin(−π/2) are exact, and the other component is about 1e-16, well inside the 1e-9
  // match. So the west face's normal is (−1, 0) and the south face's is (0, −1).
  const double west = std::numbers::pi, south = -std::numbers::pi / 2;
  // A string lying along one side is reported as a single Grid Side, with its first and last cells
  // in string order.
  EXPECT_EQ(bound_string_extent(string_of({{1, west}, {5, west}, {9, west}}), g),
            (Lines{"      First Cell:               1 at (5.0, 5.0) m",
                   "      Last Cell:                9 at (5.0, 25.0) m",
                   "      Grid Side:                west (-x)"}));
  // The string turns the corner: cells 9, 5 and 1 face west, then 1 and 2 face south. The side
  // line must count 3 west and 2 south cells, with cell 2 reported last.
  EXPECT_EQ(bound_string_extent(
                string_of({{9, west}, {5, west}, {1, west}, {1, south}, {2, south}}), g),
            (Lines{"      First Cell:               9 at (5.0, 25.0) m",
                   "      Last Cell:                2 at (15.0, 5.0) m",
                   "      Grid Sides:               west (-x) 3 cells, south (-y) 2 cells"}));
}

// ---- The program ----

std::string run_program(const testing::TempDir& t, const std::string& cards, int& status) {
  // A 4 by 3 grid of 10 m cells, all active, at a depth of 2 m.
  t.write("case.cart",
          "GRID_NUMBER_CELLS_X 4\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n10\n10\n10\n10\n"
          "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n10\n10\n10\nGRID_RESOLUTION_Y_END\n"
          "GRID_DEPTHS_BEGIN\n2\n2\n2\n2\n2\n2\n2\n2\n2\n2\n2\n2\nGRID_DEPTHS_END\nGRID_ACTIVITY_"
          "BEGIN\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n"
          "GRID_ACTIVITY_END\n");
  // Two strings of 3 cells: string 1 is the west column (1 5 9) and string 2 is the east column (4
  // 8 12). The first line gives the number of strings, then each string gives its count and its
  // cells.
  t.write("case.bid", "2\n3\n1 5 9\n3\n4 8 12\n");
  t.write("case.kvcards",
          "GRID_FILE case.cart\nHYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 1.0 hrs\n" + cards +
              "END_PARAMETERS\n");
  // Runs the built program on the control file with stdin closed. Screen output and errors go to
  // screen.txt, which the checks print when a status does not match.
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file("case.kvcards") +
                          " < /dev/null > " + t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  // A run that does not exit normally, for example one killed by a signal, reports -1, so it
  // cannot pass as status 0 or 1.
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  // The diagnostics file is read after the program has ended, whatever the status.
  return testing::read_file(t.file("KAV_DIAG.txt"));
}

TEST(BoundProgram, RunWithATidalBoundaryRunsAndANestedOneWithoutParentResultsStops) {
  {
    testing::TempDir t;
    int status = 0;
    // A constant tidal constituent on the east column must run to the end, list its record in the
    // summary, and print no "not available" message.
    const std::string diag = run_program(t,
                                         "BOUNDARY_BEGIN\n  CELLSTRING case.bid 2\n"
                                         "  TIDAL_CONSTITUENTS_BEGIN\n    CONSTITUENT M2 0.1 10\n"
                                         "  TIDAL_CONSTITUENTS_END\nBOUNDARY_END\n",
                                         status);
    EXPECT_EQ(status, 0) << testing::read_file(t.file("screen.txt"));
    EXPECT_NE(diag.find("    Tidal Boundary:             1\n"), std::string::npos) << diag;
    EXPECT_EQ(diag.find("not available"), std::string::npos) << diag;
  }
  testing::TempDir t;
  // The parent's grid and control files exist but no solution file does, so the run must stop with
  // status 1 and name the solution path it looked for.
  t.write("par.h5", "");
  t.write("par.kvcards", "");
  int status = 0;
  const std::string diag = run_program(t,
                                       "BOUNDARY_BEGIN\n  CELLSTRING case.bid 2\n"
                                       "  WSE_BEGIN\n    WSE_NEST\n  END\n  PARENT_BEGIN\n"
                                       "    GRID_FILE par.h5\n  END\nBOUNDARY_END\n",
                                       status);
  EXPECT_EQ(status, 1) << testing::read_file(t.file("screen.txt"));
  const size_t stop =
      diag.find("ERROR: Could not find parent wse solution file:\n" + t.file("par_sol.h5"));
  EXPECT_NE(stop, std::string::npos) << diag;
}

TEST(BoundProgram, BadStringStopsWithStatusOneNamingFileAndValue) {
  testing::TempDir t;
  int status = 0;
  // The bid file holds 2 strings, so asking for string 3 must stop the run with status 1 and an
  // error naming that file.
  const std::string diag = run_program(
      t,
      "BOUNDARY_BEGIN\n  CELLSTRING case.bid 3\n  WSE_BEGIN\n    WSE_CONSTANT 0.5\n  WSE_END\n"
      "BOUNDARY_END\n",
      status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(diag.find("ERROR: Boundary ID number is larger than the number of\n"
                      "  strings in the Boundary ID File:\n" +
                      t.file("case.bid")),
            std::string::npos)
      << diag;
}

}  // namespace
}  // namespace kav
