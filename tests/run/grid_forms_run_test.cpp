// Whole runs of the program on every grid form, the way users combine the grid, the boundaries
// and the outputs: each run must end with status 0 and give physically right values in the
// files it writes, read back as a user would.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "output/bank_program.h"
#include "support/grid_forms.h"
#include "support/parent_runs.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"
#include "tides/tides.h"

namespace kav {
namespace {

using testing::Basin;
using testing::BasinSpec;
using testing::GridForm;
using testing::read_file;

constexpr GridForm kForms[] = {GridForm::cartesian, GridForm::telescoping, GridForm::quads,
                               GridForm::triangles, GridForm::mixed};

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  double x = 0.0;
  while (in >> x) v.push_back(x);
  return v;
}

// An observation-cell file: the ids of its header and its last record (time first).
struct ObsFile {
  std::vector<int> ids;
  std::vector<double> last;
};
ObsFile read_obs(const std::string& path) {
  std::istringstream in(read_file(path));
  ObsFile r;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("% time(hrs)", 0) == 0) {
      for (double id : numbers(line.substr(11))) r.ids.push_back(static_cast<int>(id));
    } else if (!numbers(line).empty()) {
      r.last = numbers(line);
    }
  }
  return r;
}

// Every record of an observation-cell file (time in hours first).
std::vector<std::vector<double>> read_obs_rows(const std::string& path) {
  std::istringstream in(read_file(path));
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("%", 0) != 0 && !numbers(line).empty()) rows.push_back(numbers(line));
  }
  return rows;
}

// Every record of a save-point file's time-series block.
std::vector<std::vector<double>> read_sp_rows(const std::string& path) {
  std::istringstream in(read_file(path));
  std::vector<std::vector<double>> rows;
  bool series = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("_TS_BEGIN") != std::string::npos) {
      series = true;
    } else if (line.find("_TS_END") != std::string::npos) {
      series = false;
    } else if (series && !numbers(line).empty()) {
      rows.push_back(numbers(line));
    }
  }
  return rows;
}

// The last record of a save-point file (time first).
std::vector<double> read_sp_last(const std::string& path) {
  const auto rows = read_sp_rows(path);
  return rows.empty() ? std::vector<double>{} : rows.back();
}

// ---- Point outputs on every grid form ----

// A closed basin 800 m by 600 m, deeper to the east, filled through a flux boundary on its west
// side for an hour. The volume that came in gives the mean level; at any section the water that
// crossed it fills the basin beyond, so the discharge per unit width falls linearly to the east
// end: q(x) = Q / W (1 - x / L). Observation cells and save points at three places must show the
// level, the depth of their own cell and that discharge.
class PointOutputs : public ::testing::TestWithParam<GridForm> {};

TEST_P(PointOutputs, ObservationCellsAndSavePointsReadBackTheirOwnCells) {
  testing::TempDir t;
  const BasinSpec spec{8, 6, 100.0, [](double x) { return 2.0 + 0.005 * x; }};
  const Basin b = testing::write_basin(t, GetParam(), spec);
  constexpr double Q = 30.0, T = 3600.0;
  const double probes[3][2] = {{150.0, 250.0}, {350.0, 350.0}, {550.0, 150.0}};
  std::vector<testing::BasinCell> at;
  std::string obs, points;
  for (int p = 0; p < 3; ++p) {
    at.push_back(b.nearest(probes[p][0], probes[p][1]));
    obs += fmt::format("{}\n", at.back().id);
    // The first point is placed by its coordinates alone, the others name their cell too.
    points += fmt::format("SAVE_POINT P{} {} {} {} HYDRO\n", p + 1, p == 0 ? 0 : at.back().id,
                          at.back().x, at.back().y);
  }
  t.write("case.kvcards",
          b.grid_cards + test::basic_cards(60.0) +
              fmt::format("SIMULATION_DURATION {} hrs\n", T / 3600.0) + "ELEV_OBS_CELLS_BEGIN\n" +
              obs + "ELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 600\n" + "FLOW_OBS_CELLS_BEGIN\n" +
              obs + "FLOW_OBS_CELLS_END\nFLOW_RATE_INCREMENT 600\n" + points +
              "HYDRO_OUTPUT_INTERVAL 600 sec\n" + "BOUNDARY_BEGIN\n" + b.west +
              fmt::format("  FLUX_BEGIN\n    FLUX_CONSTANT {} m^3/s\n  FLUX_END\n", Q) +
              "BOUNDARY_END\nEND_PARAMETERS\n");
  ASSERT_EQ(test::run_program(t, "case.kvcards"), 0) << read_file(t.file("screen.txt"));
  const std::string screen = read_file(t.file("screen.txt"));
  EXPECT_EQ(screen.find("Observation cell is not an active cell"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Save Point may be incorrect"), std::string::npos) << screen;

  const double eta = Q * T / b.area;
  auto q = [&](double x) { return Q / b.width * (1.0 - x / b.length); };
  // Cell velocities of triangles wobble across the flow by about a tenth of it.
  const double qtol = 0.15 * Q / b.width;
  const ObsFile eta_obs = read_obs(t.file("case_eta.txt"));
  const ObsFile qx_obs = read_obs(t.file("case_Qx.txt"));
  const ObsFile qy_obs = read_obs(t.file("case_Qy.txt"));
  const std::vector<double> eta_sp = read_sp_last(t.file("case_eta.sp"));
  const std::vector<double> dep_sp = read_sp_last(t.file("case_totdep.sp"));
  const std::vector<double> flux_sp = read_sp_last(t.file("case_flux.sp"));
  for (const ObsFile* f : {&eta_obs, &qx_obs, &qy_obs}) {
    ASSERT_EQ(f->ids.size(), 3u);
    ASSERT_EQ(f->last.size(), 4u);
    EXPECT_NEAR(f->last[0], 1.0, 1e-4);
  }
  ASSERT_EQ(eta_sp.size(), 4u);
  ASSERT_EQ(dep_sp.size(), 4u);
  ASSERT_EQ(flux_sp.size(), 7u);
  EXPECT_NEAR(eta_sp[0], 1.0, 1e-4);
  for (size_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(fmt::format("cell {} at ({}, {})", at[p].id, at[p].x, at[p].y));
    EXPECT_EQ(eta_obs.ids[p], at[p].id);
    EXPECT_NEAR(eta_obs.last[p + 1], eta, 0.003);
    EXPECT_NEAR(qx_obs.last[p + 1], q(at[p].x), qtol);
    EXPECT_NEAR(qy_obs.last[p + 1], 0.0, qtol);
    EXPECT_NEAR(eta_sp[p + 1], eta, 0.003);
    EXPECT_NEAR(dep_sp[p + 1], eta + spec.depth(at[p].x), 0.003);
    EXPECT_NEAR(flux_sp[2 * p + 1], q(at[p].x), qtol);
    EXPECT_NEAR(flux_sp[2 * p + 2], 0.0, qtol);
  }
}

INSTANTIATE_TEST_SUITE_P(GridForms, PointOutputs, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return testing::grid_form_name(info.param); });

// ---- The grid-form matrix ----

// Whole runs of every grid form with the open boundaries it supports and the outputs users ask
// for, each checked against physics (the flux boundary with observation cells and save points
// is PointOutputs above):
//  - rest: a basin over an uneven bed with a water-level boundary at the still level stays at
//    rest, with observation cells, save points, result files, Tecplot and SUPER ASCII files
//    written;
//  - fill: a closed basin filled through a flux boundary: the volume of the level fields of the
//    result file and of the running statistics is the volume that came in, the result file
//    holds the levels the observation cells printed, and the step statistics line names the
//    highest level and the fastest current where they are;
//  - tide: a channel closed at its head, driven by one harmonic constituent at its mouth, has
//    at its head the amplitude and phase of the one-dimensional answer eta ~ cos(k (L - x)),
//    with the wave number of the time scheme (i w replaced by (1 - exp(-i w dt)) / dt);
//  - hotstart: a run through with a flux and a harmonic boundary writes a hot-start file
//    half way; a run continued from it writes the result files and observation cells of the
//    run through, to the bit;
//  - nest: a parent run on a Cartesian or a telescoping grid, a channel driven by a tide, writes
//    its levels and currents; a child of the form over its eastern part, nested on the parent
//    at its west end (levels, or levels and currents), follows the parent's levels at its head;
//  - database: a channel driven by a tidal database at its mouth follows the database's tide
//    along its whole length (it is a small part of the tide's wave length);
//  - wind: a closed basin under a wind-and-pressure file on a grid of its own holds the file's
//    wind and pressure in the meteorological result file.
enum class Check { rest, fill, tide, hotstart, nest, database, wind };

const char* check_name(Check c) {
  switch (c) {
    case Check::rest:
      return "rest";
    case Check::fill:
      return "fill";
    case Check::tide:
      return "tide";
    case Check::hotstart:
      return "hotstart";
    case Check::nest:
      return "nest";
    case Check::database:
      return "database";
    case Check::wind:
      return "wind";
  }
  return "";
}

struct MatrixCase {
  GridForm form;
  Check check;
};

std::string matrix_name(const MatrixCase& c) {
  return std::string(testing::grid_form_name(c.form)) + "_" + check_name(c.check);
}

// The rows of a result file's dataset, or of the statistics file's.
testing::Stored stored(const testing::TempDir& t, const std::string& file, const std::string& name,
                       bool vector = false) {
  return testing::read_stored(t.file(file), "Simulation/" + name, vector);
}

void check_rest(const testing::TempDir& t, GridForm form) {
  const BasinSpec spec{8, 6, 100.0, [](double x) { return 2.0 + 0.005 * x; }};
  const Basin b = testing::write_basin(t, form, spec);
  std::string obs;
  for (const auto& p : {b.nearest(150.0, 250.0), b.nearest(450.0, 350.0), b.nearest(750.0, 550.0)})
    obs += fmt::format("{}\n", p.id);
  t.write("case.kvcards",
          "KAV_VERSION 4.1\n" + b.grid_cards + test::basic_cards(300.0) +
              "SIMULATION_DURATION 2.0 hrs\nTIME_LIST_1 1 0.0 2.0 1.0\nWSE_OUT_TIMES_LIST 1\n"
              "VEL_OUT_TIMES_LIST 1\n" +
              "ELEV_OBS_CELLS_BEGIN\n" + obs + "ELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 600\n" +
              fmt::format("SAVE_POINT Mid 0 {} {} HYDRO\n", 450.0, 350.0) +
              "HYDRO_OUTPUT_INTERVAL 600 sec\nGLOBAL_TECPLOT_FILES ON\nGLOBAL_SUPER_ASCII ON\n" +
              "BOUNDARY_BEGIN\n" + b.west +
              "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  ASSERT_EQ(test::run_program(t, "case.kvcards"), 0) << read_file(t.file("screen.txt"));
  const auto eta = read_obs_rows(t.file("case_eta.txt"));
  const auto u = read_obs_rows(t.file("case_u.txt"));
  const auto v = read_obs_rows(t.file("case_v.txt"));
  ASSERT_GE(eta.size(), 12u);
  for (const auto* rows : {&eta, &u, &v}) {
    for (const auto& row : *rows) {
      ASSERT_EQ(row.size(), 4u);
      for (size_t k = 1; k < row.size(); ++k) EXPECT_LT(std::abs(row[k]), 1e-6) << row[0];
    }
  }
  const std::vector<double> sp = read_sp_last(t.file("case_eta.sp"));
  ASSERT_EQ(sp.size(), 2u);
  EXPECT_LT(std::abs(sp[1]), 1e-6);
  EXPECT_TRUE(std::filesystem::exists(t.file("case_tecplot.dat")));
  EXPECT_TRUE(std::filesystem::exists(t.file("case.xy")));
  EXPECT_TRUE(std::filesystem::exists(t.file("case_sol.sup")));
  for (const char* name : {"Water_Elevation", "Current_Velocity"}) {
    const testing::Stored r =
        stored(t, name[0] == 'W' ? "case_wse.h5" : "case_vel.h5", name, name[0] == 'C');
    ASSERT_TRUE(r.found) << name;
    EXPECT_EQ(r.times, (std::vector<double>{0.0, 1.0, 2.0})) << name;
    for (const auto& row : r.rows)
      for (double x : row) EXPECT_LT(std::abs(x), 1e-6) << name;
  }
}

// The step statistics line a run printed last: the cells and values of the highest level and
// of the fastest currents.
struct StepLine {
  int wse_cell = 0, u_cell = 0, v_cell = 0;
  double wse = 0.0, u = 0.0, v = 0.0;
};
StepLine last_step_line(const std::string& screen) {
  StepLine r;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  WSE(", 0) != 0) continue;
    for (char& c : line)
      if (c == '(' || c == ')' || c == '=' || c == ',' ||
          std::isalpha(static_cast<unsigned char>(c)))
        c = ' ';
    std::istringstream ls(line);
    ls >> r.wse_cell >> r.wse >> r.u_cell >> r.u >> r.v_cell >> r.v;
  }
  return r;
}

void check_fill(const testing::TempDir& t, GridForm form) {
  const BasinSpec spec{8, 6, 100.0, [](double x) { return 2.0 + 0.005 * x; }};
  const Basin b = testing::write_basin(t, form, spec);
  constexpr double Q = 30.0, T = 3600.0, dt = 60.0;
  std::vector<testing::BasinCell> at;
  std::string obs;
  for (const auto& p :
       {b.nearest(150.0, 250.0), b.nearest(450.0, 350.0), b.nearest(750.0, 550.0)}) {
    at.push_back(p);
    obs += fmt::format("{}\n", p.id);
  }
  t.write("case.kvcards",
          "KAV_VERSION 4.1\n" + b.grid_cards + test::basic_cards(dt) +
              "SIMULATION_DURATION 1.0 hrs\nTIME_LIST_1 1 0.0 1.0 0.5\nWSE_OUT_TIMES_LIST 1\n"
              "VEL_OUT_TIMES_LIST 1\nGLOBAL_STATISTICS 0 1 0\nELEV_OBS_CELLS_BEGIN\n" +
              obs + "ELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 1800\nBOUNDARY_BEGIN\n" + b.west +
              fmt::format("  FLUX_BEGIN\n    FLUX_CONSTANT {} m^3/s\n  FLUX_END\n", Q) +
              "BOUNDARY_END\nEND_PARAMETERS\n");
  ASSERT_EQ(test::run_program(t, "case.kvcards"), 0) << read_file(t.file("screen.txt"));
  const std::string screen = read_file(t.file("screen.txt"));

  // The water that came in is the water the level fields hold.
  const testing::Stored eta = stored(t, "case_wse.h5", "Water_Elevation");
  ASSERT_TRUE(eta.found);
  ASSERT_EQ(eta.times, (std::vector<double>{0.0, 0.5, 1.0}));
  for (size_t k = 0; k < eta.times.size(); ++k)
    EXPECT_NEAR(b.volume(eta.rows[k]), Q * 3600.0 * eta.times[k], 2e-3 * Q * T) << eta.times[k];
  const testing::Stored vel = stored(t, "case_vel.h5", "Current_Velocity", true);
  ASSERT_TRUE(vel.found);
  ASSERT_EQ(vel.times, eta.times);

  // The observation cells printed the levels of the result file.
  const std::vector<double> printed = read_obs_rows(t.file("case_eta.txt")).back();
  ASSERT_EQ(printed.size(), 4u);
  EXPECT_NEAR(printed[0], 1.0, 1e-4);
  const bool mesh = !b.elements.empty();
  auto level_of = [&](const testing::BasinCell& c) {
    if (!mesh) return eta.rows.back().at(static_cast<size_t>(c.id - 1));
    double sum = 0.0;  // the mean of the element's nodes
    const auto& e = b.elements.at(static_cast<size_t>(c.id - 1));
    for (int n : e.nodes) sum += eta.rows.back().at(static_cast<size_t>(n - 1));
    return sum / static_cast<double>(e.nodes.size());
  };
  for (size_t p = 0; p < at.size(); ++p)
    EXPECT_NEAR(printed[p + 1], level_of(at[p]), mesh ? 2e-3 : 1e-4) << "cell " << at[p].id;

  // Statistics of the hour after time 0, over a level that rises steadily: the highest level is
  // the last, the mean that of the mean step, the lowest that of the first step.
  const int n = static_cast<int>(T / dt);
  const struct {
    const char* name;
    double volume;
  } stats[] = {{"Water_Elevation_Max", Q * T},
               {"Water_Elevation_Avg", Q * dt * (n + 1) / 2.0},
               {"Water_Elevation_Min", Q * dt}};
  for (const auto& s : stats) {
    const testing::Stored r = stored(t, "case_stat.h5", s.name);
    ASSERT_TRUE(r.found) << s.name;
    ASSERT_EQ(r.times, (std::vector<double>{0.0, 1.0})) << s.name;
    EXPECT_NEAR(b.volume(r.rows.back()), s.volume, 0.02 * Q * T) << s.name;
  }
  // The grid-quality datasets belong to grids of rows and columns.
  const bool rows = form == GridForm::cartesian || form == GridForm::telescoping;
  EXPECT_EQ(stored(t, "case_stat.h5", "Courant_Max_X").found, rows);
  EXPECT_EQ(stored(t, "case_stat.h5", "Grid_Qual_Smoothness").found, rows);

  // The last step statistics line: the highest level is the level of the basin, and the
  // fastest current is in the west, where all the water passes.
  const StepLine line = last_step_line(screen);
  const auto cell = [&](int id) {
    for (const testing::BasinCell& c : b.cells)
      if (c.id == id) return c;
    ADD_FAILURE() << "no cell " << id << " in the basin";
    return testing::BasinCell{};
  };
  EXPECT_NEAR(line.wse, Q * T / b.area, 0.003);
  if (!mesh) {
    EXPECT_NEAR(line.wse, level_of(cell(line.wse_cell)), 1e-4);
  }
  EXPECT_GT(line.u, 0.0);
  EXPECT_LT(cell(line.u_cell).x, 0.25 * b.length) << line.u_cell;
}

void check_tide(const testing::TempDir& t, GridForm form) {
  // A channel 4 km long and 500 m wide, 5 m deep; a tide of period one hour.
  constexpr double H = 5.0, a = 0.05, speed = 360.0;  // m, m, degrees per hour
  constexpr double T = 3600.0, dt = T / 36.0;
  constexpr int periods = 6;
  const BasinSpec spec{16, 2, 250.0, [](double) { return H; }};
  const Basin b = testing::write_basin(t, form, spec);
  const testing::BasinCell near = b.nearest(125.0, 125.0), far = b.nearest(3875.0, 125.0);
  t.write("case.kvcards",
          b.grid_cards + test::basic_cards(dt) +
              fmt::format("SIMULATION_DURATION {} hrs\n", periods * T / 3600.0) +
              fmt::format("ELEV_OBS_CELLS_BEGIN\n{}\n{}\nELEV_OBS_CELLS_END\n", near.id, far.id) +
              fmt::format("TIME_SERIES_INCREMENT {}\n", dt) + "BOUNDARY_BEGIN\n" + b.west +
              "  WSE_BEGIN\n    WSE_CONSTITUENTS HARMONIC\n  END\n  HARMONIC_BEGIN\n" +
              fmt::format("    HARMONIC {} {} 0.0\n", speed, a) +
              "  END\nBOUNDARY_END\nEND_PARAMETERS\n");
  ASSERT_EQ(test::run_program(t, "case.kvcards"), 0) << read_file(t.file("screen.txt"));
  using cplx = std::complex<double>;
  const double w = 2.0 * std::numbers::pi / T;
  cplx z_near = 0.0, z_far = 0.0;
  int n = 0;
  for (const auto& row : read_obs_rows(t.file("case_eta.txt"))) {
    const double ts = std::round(row[0] * 3600.0 / dt) * dt;  // the file keeps 4 decimals of hours
    if (ts <= (periods - 1) * T + 1.0) continue;
    z_near += row[1] * std::exp(cplx(0.0, -w * ts));
    z_far += row[2] * std::exp(cplx(0.0, -w * ts));
    ++n;
  }
  ASSERT_EQ(n, 36);
  const cplx iw = (1.0 - std::exp(cplx(0.0, -w * dt))) / dt;
  const cplx k = std::sqrt(-iw * iw / (9.81 * H));
  const double L = b.length;
  const cplx want = std::cos(k * (L - far.x)) / std::cos(k * (L - near.x));
  const cplx got = z_far / z_near;
  EXPECT_NEAR(std::abs(got) / std::abs(want), 1.0, 0.03) << std::abs(got) << " " << std::abs(want);
  EXPECT_NEAR(std::arg(got / want), 0.0, 0.03);
}

// The continuation of a run from the hot-start file it wrote half way.
void check_hotstart(const testing::TempDir& t, GridForm form) {
  const BasinSpec spec{8, 3, 100.0, [](double x) { return 2.0 + 0.005 * x; }};
  const Basin b = testing::write_basin(t, form, spec);
  std::string obs;
  for (const auto& p : {b.nearest(150.0, 150.0), b.nearest(750.0, 250.0)})
    obs += fmt::format("{}\n", p.id);
  const std::string cards =
      "KAV_VERSION 4.1\n" + b.grid_cards + test::basic_cards(60.0) +
      "MANNINGS_N_CONSTANT 0.025\nTIME_LIST_1 1 0.0 1.0 0.25\nWSE_OUT_TIMES_LIST 1\n"
      "VEL_OUT_TIMES_LIST 1\nELEV_OBS_CELLS_BEGIN\n" +
      obs + "ELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 300\nBOUNDARY_BEGIN\n" + b.west +
      "  FLUX_BEGIN\n    FLUX_CONSTANT 20 m^3/s\n  FLUX_END\nBOUNDARY_END\nBOUNDARY_BEGIN\n" +
      b.east +
      "  WSE_BEGIN\n    WSE_CONSTITUENTS HARMONIC\n  END\n  HARMONIC_BEGIN\n"
      "    HARMONIC 500.0 0.05 30.0\n  END\nBOUNDARY_END\n";
  t.write("case.kvcards",
          cards + "SIMULATION_DURATION 1.0 hrs\nHOT_START_TIME 0.5 hrs\nEND_PARAMETERS\n");
  ASSERT_EQ(test::run_program(t, "case.kvcards"), 0) << read_file(t.file("screen.txt"));
  ASSERT_TRUE(std::filesystem::exists(t.file("Hot_Start.h5")));

  // The continuation, in a folder of its own with the grid and the hot-start file.
  testing::TempDir c;
  for (const auto& e : std::filesystem::directory_iterator(t.path())) {
    const std::string n = e.path().filename().string();
    if (n == "Hot_Start.h5" || n.starts_with("case.") || n.ends_with(".bid"))
      std::filesystem::copy_file(e.path(), c.path() / n);
  }
  c.write("case.kvcards", cards +
                              "SIMULATION_DURATION 1.0 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5\n"
                              "END_PARAMETERS\n");
  ASSERT_EQ(test::run_program(c, "case.kvcards"), 0) << read_file(c.file("screen.txt"));
  // The hot-start file given alone is all a continuation needs: no warning of a missing path.
  EXPECT_EQ(read_file(c.file("screen.txt")).find("Path not specified"), std::string::npos);

  // Every record of the continuation is the record of the run through at the same time.
  for (const auto& [file, name] : {std::pair{"case_wse.h5", "Water_Elevation"},
                                   std::pair{"case_vel.h5", "Current_Velocity"}}) {
    const bool vector = name[0] == 'C';
    const testing::Stored whole = stored(t, file, name, vector),
                          cont = stored(c, file, name, vector);
    ASSERT_TRUE(whole.found && cont.found) << name;
    ASSERT_EQ(whole.times, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0})) << name;
    // The continuation starts at the time of the hot-start file and writes its state there.
    ASSERT_EQ(cont.times, (std::vector<double>{0.5, 0.75, 1.0})) << name;
    for (size_t k = 0; k < cont.times.size(); ++k) {
      const auto at = std::find(whole.times.begin(), whole.times.end(), cont.times[k]);
      ASSERT_NE(at, whole.times.end()) << name << " " << cont.times[k];
      const auto& a = whole.rows[static_cast<size_t>(at - whole.times.begin())];
      const auto& r = cont.rows[k];
      ASSERT_EQ(a.size(), r.size());
      int differ = 0;
      for (size_t i = 0; i < a.size(); ++i)
        differ += std::memcmp(&a[i], &r[i], sizeof(double)) != 0;
      EXPECT_EQ(differ, 0) << name << " at " << cont.times[k] << " hrs";
    }
  }
  const auto whole = read_obs_rows(t.file("case_eta.txt"));
  const auto cont = read_obs_rows(c.file("case_eta.txt"));
  ASSERT_FALSE(cont.empty());
  EXPECT_NEAR(cont.back()[0], 1.0, 1e-4);
  for (const auto& row : cont) {
    const auto at =
        std::find_if(whole.begin(), whole.end(), [&](const auto& w) { return w[0] == row[0]; });
    ASSERT_NE(at, whole.end()) << row[0];
    EXPECT_EQ(*at, row) << row[0];
  }
  // The flow had not settled at the restart: the continuation carried a moving state.
  EXPECT_GT(std::abs(whole.back()[2] - whole[whole.size() / 2][2]), 1e-3);
}

// A parent run, a channel of 12 by 2 cells of 250 m from x = -1000 m, 2 m deep, driven at its
// west end by a tide of two hours; the child is the basin of the form from x = 0 to 2000 m, its
// west end nested on the parent's levels, or on its levels and currents. Both report the level at
// the head. The parent is a Cartesian grid of a model data file or a telescoping grid (the two
// grids a parent may have), in a folder of its own; each kind of parent and of boundary serves
// more than one form.
void check_nest(const testing::TempDir& t, GridForm form) {
  constexpr int ni = 12, nj = 2;
  constexpr double h = 250.0, depth = 2.0, a = 0.05;
  const bool telescoping_parent = form == GridForm::telescoping || form == GridForm::mixed;
  const bool velocity =
      form == GridForm::telescoping || form == GridForm::quads || form == GridForm::triangles;
  testing::TempDir p;
  std::string parent_grid, parent_cards, parent_west;
  int parent_head = ni;  // the cell at the head, centred at x = 1875 m in global coordinates
  if (telescoping_parent) {
    const Basin pb =
        testing::write_basin(p, GridForm::telescoping, {ni, nj, h, [](double) { return depth; }});
    parent_grid = "case.tel";
    parent_cards = pb.grid_cards;
    parent_west = pb.west;
    parent_head = pb.nearest(2875.0, 125.0).id;
  } else {
    std::vector<double> ci, cj;
    for (int i = 1; i <= ni; ++i) ci.push_back(h * i);
    for (int j = 1; j <= nj; ++j) cj.push_back(h * j);
    test::write_parent_grid(p.file("parent_grid.h5"), ci, cj, {}, true,
                            std::vector<double>(ni * nj, depth));
    p.write("west.bid", fmt::format("1\n2\n1 {}\n", ni + 1));
    parent_grid = "parent_grid.h5";
    parent_cards =
        "GRID_FILE parent_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
        "BATHYMETRY_DATASET parent_grid.h5 Grid/Depth\n";
    parent_west = "  CELLSTRING west.bid 1\n";
  }
  const std::string common = test::basic_cards(120.0) +
                             "STARTING_DATE_TIME 2014-03-16 00:00:00\n"
                             "MANNINGS_N_CONSTANT 0.02\nTIME_SERIES_INCREMENT 600\n";
  // The parent's levels must reach past the child's end by the lead of the child's buffer.
  p.write("parent.kvcards",
          "KAV_VERSION 4.1\n" + parent_cards + "GRID_ORIGIN_X -1000\n" + common +
              "SIMULATION_DURATION 6.5 hrs\nTIME_LIST_1 1 0.0 23400 600 sec\nWSE_OUT_TIMES_LIST "
              "1\nVEL_OUT_TIMES_LIST 1\n"
              "SAVE_POINT Head 0 1875.0 125.0 HYDRO\nHYDRO_OUTPUT_INTERVAL 600 sec\n" +
              fmt::format("ELEV_OBS_CELLS_BEGIN\n{}\nELEV_OBS_CELLS_END\n", parent_head) +
              "BOUNDARY_BEGIN\n" + parent_west +
              "  WSE_BEGIN\n    WSE_CONSTITUENTS HARMONIC\n  END\n  HARMONIC_BEGIN\n" +
              fmt::format("    HARMONIC 180.0 {} 0.0\n", a) +
              "  END\nBOUNDARY_END\nEND_PARAMETERS\n");
  ASSERT_EQ(test::run_program(p, "parent.kvcards"), 0) << read_file(p.file("screen.txt"));
  // Every ten minutes a record of the observation cell and of the save point, also where the
  // result file's time, listed in seconds, comes back from hours a rounding error early.
  const auto parent = read_obs_rows(p.file("parent_eta.txt"));
  ASSERT_EQ(parent.size(), 40u);
  for (size_t k = 0; k < parent.size(); ++k) EXPECT_NEAR(parent[k][0], k / 6.0, 1e-4);
  const auto sp = read_sp_rows(p.file("parent_eta.sp"));
  ASSERT_EQ(sp.size(), 40u);
  for (size_t k = 0; k < sp.size(); ++k) EXPECT_NEAR(sp[k][1], parent[k][1], 1e-4);

  const Basin b = testing::write_basin(t, form, {8, nj, h, [](double) { return depth; }});
  const testing::BasinCell head = b.nearest(1875.0, 125.0);
  t.write("case.kvcards",
          "KAV_VERSION 4.1\n" + b.grid_cards + common + "SIMULATION_DURATION 6.0 hrs\n" +
              fmt::format("ELEV_OBS_CELLS_BEGIN\n{}\nELEV_OBS_CELLS_END\n", head.id) +
              "BOUNDARY_BEGIN\n" + b.west + "  WSE_BEGIN\n    WSE_NEST\n  END\n" +
              (velocity ? "  VEL_BEGIN\n    VEL_NEST\n  END\n" : "") + "  PARENT_BEGIN\n" +
              "    CONTROL_FILE " + p.file("parent.kvcards") + "\n    GRID_FILE " +
              p.file(parent_grid) + "\n  PARENT_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  ASSERT_EQ(test::run_program(t, "case.kvcards"), 0) << read_file(t.file("screen.txt"));
  const auto child = read_obs_rows(t.file("case_eta.txt"));
  ASSERT_EQ(child.size(), 37u);
  double range = 0.0, worst = 0.0;
  for (size_t k = 0; k < child.size(); ++k) {
    ASSERT_DOUBLE_EQ(child[k][0], parent[k][0]);
    if (child[k][0] < 2.0) continue;  // the start of both from rest
    range = std::max(range, std::abs(parent[k][1]));
    worst = std::max(worst, std::abs(child[k][1] - parent[k][1]));
  }
  // The head of a channel of a tenth of the wave length raises the tide by a fifth.
  EXPECT_GT(range, 1.1 * a);
  EXPECT_LT(worst, 0.08 * range);
  if (form != GridForm::cartesian) return;
  // A child that runs past the parent's last record says so, naming the file and where it ends.
  std::string longer = read_file(t.file("case.kvcards"));
  longer.replace(longer.find("SIMULATION_DURATION 6.0 hrs"), 27, "SIMULATION_DURATION 8.0 hrs");
  t.write("case.kvcards", longer);
  EXPECT_EQ(test::run_program(t, "case.kvcards"), 1);
  const std::string screen = read_file(t.file("screen.txt"));
  EXPECT_NE(screen.find("Parent solution ends before this run: no record 41 of Water Elevation"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Its last record is at 6.5000 hrs"), std::string::npos) << screen;
}

// One constituent, M2, of 0.1 m and phase 0 everywhere, in a database of two triangles far
// larger than the channel; the channel in the zone's projection.
void check_database(const testing::TempDir& t, GridForm form) {
  constexpr double a = 0.1;
  const char* utm =
      "HORIZONTAL_PROJECTION_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 18\n  UNITS METERS\n"
      "HORIZONTAL_PROJECTION_END\n";
  t.write("orcatd.grd",
          "database\n2 4\n1 -5000 -5000 100.0\n2 5000 -5000 100.0\n3 5000 5000 100.0\n"
          "4 -5000 5000 100.0\n1 3 1 2 3\n2 3 1 3 4\n");
  std::string tdb = fmt::format("1\n{:.17g} 1.0 0.0 M2\n4\n", tide_constituent(1).speed / 206264.8);
  for (int i = 1; i <= 4; ++i) tdb += fmt::format("{} {} 0.0\n0.0 0.0\n0.0 0.0\n", i, a);
  t.write("orcatd.tdb", tdb);
  const BasinSpec spec{16, 2, 250.0, [](double) { return 5.0; }};
  const Basin b = testing::write_basin(t, form, spec);
  const testing::BasinCell near = b.nearest(125.0, 125.0), far = b.nearest(3875.0, 125.0);
  t.write("case.kvcards",
          "KAV_VERSION 4.1\n" + b.grid_cards + utm +
              "HYDRO_TIMESTEP 300 sec\nSIMULATION_DURATION 4.0 hrs\nRAMP_DURATION 0.05 days\n"
              "STARTING_DATE_TIME 2011-03-01 00:00:00\nMANNINGS_N_CONSTANT 0.02\n" +
              fmt::format("ELEV_OBS_CELLS_BEGIN\n{}\n{}\nELEV_OBS_CELLS_END\n", near.id, far.id) +
              "TIME_SERIES_INCREMENT 300\nBOUNDARY_BEGIN\n" + b.west +
              "  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL_DATABASE\n  END\n"
              "  TIDAL_DATABASE_BEGIN\n    NAME ORCATD\n    PATH " +
              t.dir() + "\n" + utm + "  TIDAL_DATABASE_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  ASSERT_EQ(test::run_program(t, "case.kvcards"), 0) << read_file(t.file("screen.txt"));
  // After the ramp the mouth follows f a cos(w t + V) of the year's table, and so does the head.
  Array1<std::string> names;
  Array1<double> speeds, factors, args;
  Array1<int> species;
  tide_const_table(2011, names, speeds, species, factors, args);
  int m2 = 0;
  for (int k = 1; k <= tide_ncons; ++k)
    if (names(k) == "M2") m2 = k;
  ASSERT_GT(m2, 0);
  constexpr double deg = std::numbers::pi / 180.0, start = 24.0 * 59.0;  // hours into 2011
  int checked = 0;
  for (const auto& row : read_obs_rows(t.file("case_eta.txt"))) {
    if (row[0] < 2.0) continue;
    const double want =
        factors(m2) * a * std::cos((speeds(m2) * (row[0] + start) + args(m2)) * deg);
    EXPECT_NEAR(row[1], want, 0.05 * a) << row[0];
    EXPECT_NEAR(row[2], want, 0.05 * a) << row[0];
    ++checked;
  }
  EXPECT_GE(checked, 20);
}

// A wind of (8, -3) m/s and a pressure of 101000 Pa + 0.2 Pa/m x, given on a wind grid of 100 m
// with a margin of 200 m around the basin, two records an hour apart.
void check_wind(const testing::TempDir& t, GridForm form) {
  const Basin b = testing::write_basin(t, form, {8, 6, 100.0, [](double) { return 2.0; }});
  constexpr int ni = 11, nj = 13;  // rows from y = 800 m down, columns from x = -200 m
  std::string w;
  for (int r = 0; r < 2; ++r)
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j)
        w += fmt::format("8 -3 {}\n", 101000.0 + 0.2 * (100.0 * j - 300.0));
  t.write("wp.txt", w);
  t.write(
      "case.kvcards",
      "KAV_VERSION 4.1\n" + b.grid_cards + test::basic_cards(300.0) +
          fmt::format("WIND_PRESSURE_SINGLE_FILE wp.txt\nWIND_PRESSURE_GRID_PARAM {} {} 800 -200 "
                      "100 100\n",
                      ni, nj) +
          "WIND_PRESSURE_TIME_INCREMENT 1 hrs\nSIMULATION_DURATION 1.0 hrs\n"
          "TIME_LIST_1 1 0.0 1.0 0.5\nWIND_OUT_TIMES_LIST 1\nOUTPUT_ATM_PRESS ON\n"
          "END_PARAMETERS\n");
  ASSERT_EQ(test::run_program(t, "case.kvcards"), 0) << read_file(t.file("screen.txt"));
  const testing::Stored wind = stored(t, "case_met.h5", "Wind_Velocity", true);
  const testing::Stored p = stored(t, "case_met.h5", "Atm_Pressure");
  ASSERT_TRUE(wind.found && p.found);
  ASSERT_EQ(wind.times, (std::vector<double>{0.0, 0.5, 1.0}));
  const bool mesh = !b.elements.empty();
  for (size_t k = 0; k < wind.rows.size(); ++k) {
    ASSERT_EQ(wind.rows[k].size(), 2 * p.rows[k].size());
    for (size_t n = 0; n < p.rows[k].size(); ++n) {
      EXPECT_NEAR(wind.rows[k][2 * n], 8.0, 1e-4) << n;
      EXPECT_NEAR(wind.rows[k][2 * n + 1], -3.0, 1e-4) << n;
    }
    // The pressure of a cell's centre; on a mesh the mean of the element's nodes, away from the
    // edges, where a node takes the mean of its cells and so does not carry the slope on.
    for (const testing::BasinCell& c : b.cells) {
      double got = 0.0;
      if (mesh) {
        if (c.x < 100.0 || c.x > b.length - 100.0 || c.y < 100.0 || c.y > b.width - 100.0) continue;
        const auto& e = b.elements.at(static_cast<size_t>(c.id - 1));
        for (int n : e.nodes) got += p.rows[k].at(static_cast<size_t>(n - 1));
        got /= static_cast<double>(e.nodes.size());
      } else {
        got = p.rows[k].at(static_cast<size_t>(c.id - 1));
      }
      // A node's weights over its cells of unlike shapes carry a slope within a tenth of a cell.
      EXPECT_NEAR(got, 101000.0 + 0.2 * c.x, mesh ? 2.5 : 0.5) << "cell " << c.id;
    }
  }
}

// ---- A wind set-up at rest ----

// The levels and velocities of a closed basin under a steady 15 m/s west wind from curves, run
// with the grid's cards and `timing` (the step, duration, ramp and any further cards) and
// written at the times of `times` (a TIME_LIST_1 line's values).
struct WindRun {
  testing::Stored eta, vel;
};

WindRun run_wind_basin(testing::TempDir& t, const Basin& b, const std::string& timing,
                       const std::string& times) {
  t.write("ws.xys", "XYS 1 2 speed\n0.0 15.0\n1000.0 15.0\n");
  t.write("wd.xys", "XYS 2 2 direction\n0.0 270.0\n1000.0 270.0\n");
  t.write("case.kvcards", "KAV_VERSION 4.1\n" + b.grid_cards + timing +
                              "STARTING_DATE_TIME 2014-11-14 00:00:00\n"
                              "WIND_SPEED_CURVE ws.xys\nWIND_DIRECTION_CURVE wd.xys\n"
                              "TIME_LIST_1 1 " + times +
                              "\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
  WindRun r;
  EXPECT_EQ(test::run_program(t, "case.kvcards"), 0) << read_file(t.file("screen.txt"));
  r.eta = stored(t, "case_wse.h5", "Water_Elevation");
  r.vel = stored(t, "case_vel.h5", "Current_Velocity", true);
  return r;
}

// A closed basin 2000 m by 300 m, 1 m deep, under a steady west wind of 15 m/s: the water piles
// up against the east wall until the slope of the level holds the wind's stress, and then rests.
// Before the closed walls of a mesh carried the level of their cells to their faces, a square at
// an end wall felt only half the slope; the rest of the wind's stress drove a current of
// 0.19 m/s there that no face of it carried (their fluxes stayed at 0), kept alternating in sign
// along the basin by its neighbours. The Cartesian grid keeps 8e-7 m/s (its cells' velocities
// are bounded by their faces'). What is left on the squares is the slope one-sided at the wall,
// first order in the cell size: about 2e-3 m/s at the walls after 6 h, growing slowly (in a
// basin of 5000 by 500 m 5.5e-3 after 48 h on 100 m cells, half that on 50 m cells). On the
// mesh of squares and triangles the fastest current stands in a triangle at a corner, about
// 0.01 m/s, as triangles alone keep.
struct WindSetUpCase {
  GridForm form;
  double fastest;  // m/s, the most any node or cell may keep
};

class WindSetUp : public ::testing::TestWithParam<WindSetUpCase> {};

TEST_P(WindSetUp, ComesToRestAtItsEndWalls) {
  testing::TempDir t;
  const BasinSpec spec{20, 3, 100.0, [](double) { return 1.0; }};
  const Basin b = testing::write_basin(t, GetParam().form, spec);
  const auto [eta, vel] = run_wind_basin(
      t, b, "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 6.0 hrs\nRAMP_DURATION 0.0 days\n",
      "4.0 6.0 1.0");
  ASSERT_TRUE(eta.found && vel.found);
  ASSERT_EQ(vel.times, (std::vector<double>{4.0, 5.0, 6.0}));
  for (size_t r = 0; r < vel.rows.size(); ++r) {
    SCOPED_TRACE(fmt::format("{} h", vel.times[r]));
    // The set-up: g h d(eta)/dx = tau / rho, so that h^2 rises along the basin at
    // 2 tau / (rho g), with tau / rho = 0.0012 Cd W^2 and Cd = (0.4 / (14.56 - 2 ln W))^2. Fitted
    // over the cells away from the end walls (a mesh's cell level the mean of its nodes').
    const double w = 15.0;
    const double cd = std::pow(0.4 / (14.56 - 2.0 * std::log(w)), 2.0);
    const double want = 2.0 * 0.0012 * cd * w * w / 9.81;
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, count = 0.0;
    for (const testing::BasinCell& c : b.cells) {
      if (c.x < 200.0 || c.x > b.length - 200.0) continue;
      double level = 0.0;
      if (b.elements.empty()) {
        level = eta.rows[r].at(static_cast<size_t>(c.id - 1));
      } else {
        const auto& e = b.elements.at(static_cast<size_t>(c.id - 1));
        for (int n : e.nodes) level += eta.rows[r].at(static_cast<size_t>(n - 1));
        level /= static_cast<double>(e.nodes.size());
      }
      const double h2 = (1.0 + level) * (1.0 + level);
      sx += c.x;
      sy += h2;
      sxx += c.x * c.x;
      sxy += c.x * h2;
      count += 1.0;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    EXPECT_NEAR(slope, want, 0.01 * want);
    double fastest = 0.0;
    size_t at = 0;
    for (size_t n = 0; 2 * n + 1 < vel.rows[r].size(); ++n) {
      const double speed = std::hypot(vel.rows[r][2 * n], vel.rows[r][2 * n + 1]);
      if (speed > fastest) {
        fastest = speed;
        at = n + 1;
      }
    }
    EXPECT_LT(fastest, GetParam().fastest) << "at node or cell " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(GridForms, WindSetUp,
                         ::testing::Values(WindSetUpCase{GridForm::cartesian, 1e-4},
                                           WindSetUpCase{GridForm::quads, 0.005},
                                           WindSetUpCase{GridForm::mixed, 0.02}),
                         [](const auto& info) { return testing::grid_form_name(info.param.form); });

class GridFormMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(GridFormMatrix, RunEndsWellAndObeysThePhysics) {
  const MatrixCase mc = GetParam();
  testing::TempDir t;
  switch (mc.check) {
    case Check::rest:
      return check_rest(t, mc.form);
    case Check::fill:
      return check_fill(t, mc.form);
    case Check::tide:
      return check_tide(t, mc.form);
    case Check::hotstart:
      return check_hotstart(t, mc.form);
    case Check::nest:
      return check_nest(t, mc.form);
    case Check::database:
      return check_database(t, mc.form);
    case Check::wind:
      return check_wind(t, mc.form);
  }
}

std::vector<MatrixCase> matrix_cases() {
  std::vector<MatrixCase> v;
  for (Check c : {Check::rest, Check::fill, Check::tide, Check::hotstart, Check::nest,
                  Check::database, Check::wind})
    for (GridForm f : kForms) v.push_back({f, c});
  return v;
}

INSTANTIATE_TEST_SUITE_P(GridForms, GridFormMatrix, ::testing::ValuesIn(matrix_cases()),
                         [](const auto& info) { return matrix_name(info.param); });

// ---- A telescoping grid under a steady wind ----

// A closed basin 1600 by 600 m, 2 m deep, of 100 m cells with the cells of some columns and rows
// cut into four, under a steady 15 m/s west wind from curves, run to its set-up. At rest the
// slope of h^2 balances the wind: d(h^2)/dx = 2 tau / g, tau = 0.0012 W^2 (0.4 / (14.56 -
// 2 ln W))^2 the kinematic stress of the drag law; and no current stands at the edges of the
// fine cells.
struct TelescopingWindCase {
  const char* name;
  int i0, i1, j0, j1;  // the columns and rows (from 1) cut into four
};

void PrintTo(const TelescopingWindCase& c, std::ostream* os) {
  *os << c.name;
}

class TelescopingWindSetup : public ::testing::TestWithParam<TelescopingWindCase> {};

TEST_P(TelescopingWindSetup, HalfFacesHoldTheSetUpAtRest) {
  const TelescopingWindCase tc = GetParam();
  testing::TempDir t;
  const BasinSpec spec{16, 6, 100.0, [](double) { return 2.0; }};
  const Basin b = testing::grid_forms_internal::telescoping(t, spec, tc.i0, tc.i1, tc.j0, tc.j1);
  const auto [eta, vel] = run_wind_basin(t, b,
                                         "HYDRO_TIMESTEP 120 sec\nSIMULATION_DURATION 6.0 hrs\n"
                                         "RAMP_DURATION 0.02 days\nMANNINGS_N_CONSTANT 0.025\n",
                                         "0.0 6.0 6.0");
  ASSERT_TRUE(eta.found && vel.found);
  ASSERT_EQ(eta.times, (std::vector<double>{0.0, 6.0}));
  ASSERT_EQ(vel.rows.back().size(), 2 * b.cells.size());

  double fastest = 0.0;
  int at = 0;
  for (size_t n = 0; n < b.cells.size(); ++n) {
    const double speed = std::hypot(vel.rows.back()[2 * n], vel.rows.back()[2 * n + 1]);
    if (speed > fastest) {
      fastest = speed;
      at = b.cells[n].id;
    }
  }
  EXPECT_LT(fastest, 5e-4) << "cell " << at;

  // Every pair of neighbours of one size side by side along x, away from the end walls.
  const double W = 15.0, g = 9.81;
  const double tau = 0.0012 * W * W * std::pow(0.4 / (14.56 - 2.0 * std::log(W)), 2);
  int pairs = 0;
  for (const testing::BasinCell& c : b.cells) {
    const double size = std::sqrt(c.area);
    if (c.x - 0.5 * size < 1.0 || c.x + 1.5 * size > 1599.0) continue;
    const testing::BasinCell& e = b.nearest(c.x + size, c.y);
    if (e.area != c.area || std::fabs(e.y - c.y) > 1e-6) continue;
    const double h0 = 2.0 + eta.rows.back().at(static_cast<size_t>(c.id - 1));
    const double h1 = 2.0 + eta.rows.back().at(static_cast<size_t>(e.id - 1));
    EXPECT_NEAR((h1 * h1 - h0 * h0) / size / (2.0 * tau / g), 1.0, 0.005)
        << "cells " << c.id << " and " << e.id << " at y " << c.y;
    ++pairs;
  }
  EXPECT_GT(pairs, 60);
}

// patch: 50 m cells over 500 <= x < 1100, 100 <= y < 500. The level slopes along the patch's
// north and south edges, where every coarse centre lies a quarter of its width along the face
// from the fine centre beside it (with the levels of the half faces taken straight between the
// two centres, 3.6e-3 m/s across them after 6 h, and the slope of h^2 1.5 % off on each side of
// the patch).
// band: 50 m cells over the whole length, 100 <= y < 400, meeting both end walls. The coarse
// cell where the band's edge meets a wall carries its level to its two half faces with its own
// gradient; with the wall's face at the cell's own level that gradient was half the slope, and
// the two half faces drove water round the cell: 1.4e-2 m/s after 6 h, where the band meets the
// wall (the wall carrying the level leaves 2.3e-5).
INSTANTIATE_TEST_SUITE_P(Cut, TelescopingWindSetup,
                         ::testing::Values(TelescopingWindCase{"patch", 6, 11, 2, 5},
                                           TelescopingWindCase{"band", 1, 16, 2, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kav
