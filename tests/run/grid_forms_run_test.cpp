// Whole runs of the program on every grid form, the way users combine the grid, the boundaries
// and the outputs: each run must end with status 0 and give physically right values in the
// files it writes, read back as a user would.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "output/bank_program.h"
#include "support/grid_forms.h"
#include "support/temp_dir.h"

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

// The last record of a save-point file (time first), taken from its time-series block.
std::vector<double> read_sp_last(const std::string& path) {
  std::istringstream in(read_file(path));
  std::string line;
  bool series = false;
  std::vector<double> last;
  while (std::getline(in, line)) {
    if (line.find("_TS_BEGIN") != std::string::npos) {
      series = true;
    } else if (line.find("_TS_END") != std::string::npos) {
      series = false;
    } else if (series && !numbers(line).empty()) {
      last = numbers(line);
    }
  }
  return last;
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
              fmt::format("SIMULATION_DURATION {} hrs\n", T / 3600.0) +
              "ELEV_OBS_CELLS_BEGIN\n" + obs + "ELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 600\n" +
              "FLOW_OBS_CELLS_BEGIN\n" + obs + "FLOW_OBS_CELLS_END\nFLOW_RATE_INCREMENT 600\n" +
              points + "HYDRO_OUTPUT_INTERVAL 600 sec\n" + "BOUNDARY_BEGIN\n" + b.west +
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
//    rest, with observation cells, save points, Tecplot and SUPER ASCII files written;
//  - tide: a channel closed at its head, driven by one harmonic constituent at its mouth, has
//    at its head the amplitude and phase of the one-dimensional answer eta ~ cos(k (L - x)),
//    with the wave number of the time scheme (i w replaced by (1 - exp(-i w dt)) / dt).
enum class Check { rest, tide };

struct MatrixCase {
  GridForm form;
  Check check;
};

std::string matrix_name(const MatrixCase& c) {
  return std::string(testing::grid_form_name(c.form)) + (c.check == Check::rest ? "_rest" : "_tide");
}

class GridFormMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(GridFormMatrix, RunEndsWellAndObeysThePhysics) {
  const MatrixCase mc = GetParam();
  testing::TempDir t;
  if (mc.check == Check::rest) {
    const BasinSpec spec{8, 6, 100.0, [](double x) { return 2.0 + 0.005 * x; }};
    const Basin b = testing::write_basin(t, mc.form, spec);
    std::string obs;
    for (const auto& p : {b.nearest(150.0, 250.0), b.nearest(450.0, 350.0), b.nearest(750.0, 550.0)})
      obs += fmt::format("{}\n", p.id);
    t.write("case.kvcards",
            b.grid_cards + test::basic_cards(300.0) + "SIMULATION_DURATION 2.0 hrs\n" +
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
    return;
  }

  // A channel 4 km long and 500 m wide, 5 m deep; a tide of period one hour.
  constexpr double H = 5.0, a = 0.05, speed = 360.0;  // m, m, degrees per hour
  constexpr double T = 3600.0, dt = T / 36.0;
  constexpr int periods = 6;
  const BasinSpec spec{16, 2, 250.0, [](double) { return H; }};
  const Basin b = testing::write_basin(t, mc.form, spec);
  const testing::BasinCell near = b.nearest(125.0, 125.0), far = b.nearest(3875.0, 125.0);
  t.write("case.kvcards",
          b.grid_cards + test::basic_cards(dt) +
              fmt::format("SIMULATION_DURATION {} hrs\n", periods * T / 3600.0) +
              fmt::format("ELEV_OBS_CELLS_BEGIN\n{}\n{}\nELEV_OBS_CELLS_END\n", near.id, far.id) +
              fmt::format("TIME_SERIES_INCREMENT {}\n", dt) + "BOUNDARY_BEGIN\n" + b.west +
              "  WSE_BEGIN\n    WSE_CONSTITUENTS HARMONIC\n  END\n  HARMONIC_BEGIN\n" +
              fmt::format("    HARMONIC {} {} 0.0\n", speed, a) + "  END\nBOUNDARY_END\nEND_PARAMETERS\n");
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

std::vector<MatrixCase> matrix_cases() {
  std::vector<MatrixCase> v;
  for (Check c : {Check::rest, Check::tide})
    for (GridForm f : kForms) v.push_back({f, c});
  return v;
}

INSTANTIATE_TEST_SUITE_P(GridForms, GridFormMatrix, ::testing::ValuesIn(matrix_cases()),
                         [](const auto& info) { return matrix_name(info.param); });

}  // namespace
}  // namespace kav
