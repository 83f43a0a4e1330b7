// Moving shorelines run by the program and checked against exact solutions: Thacker's planar
// surface rocking in a paraboloid bowl. The bowl's bed lies h0 (1 - r^2/a^2) below the datum; a
// plane surface tilting along x with a uniform current along x is an exact solution of the
// frictionless shallow-water equations there:
//   level(x, t) = (e h0 / a^2) (2 x cos wt - e cos^2 wt),  u = -e w sin wt,  v = 0,
// with w^2 = 2 g h0 / a^2. The water covers the disc of radius a centred at (e cos wt, 0), so
// the shoreline moves by e each way. Advection and mixing are off (a uniform current has
// neither), and with backward Euler in time the tilt and the current decay together by the
// factor (1 + (w dt)^2)^(-1/2) a step.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_clock.h"
#include "flow/flow_case.h"
#include "output/output.h"
#include "support/grids.h"
#include "support/shared_runs.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGrav = 9.81;

// The bowl and its run: the shoreline moves by a tenth of the radius, two cells each way, 40 steps
// a period over one period (a run of seconds, also under the sanitizers).
struct Bowl {
  double a = 1000.0;      // radius of the bowl at the datum (m)
  double e = 100.0;       // the shoreline's excursion (m)
  double period = 400.0;  // s
  int steps_per_period = 40;
  int periods = 1;
  int n = 48;        // cells along each side
  double dx = 50.0;  // m
  double omega() const { return 2.0 * kPi / period; }
  double h0() const { return omega() * omega() * a * a / (2.0 * kGrav); }
  double dt() const { return period / steps_per_period; }
  int only_steps = 0;  // a run shorter than whole periods
  int steps() const { return only_steps > 0 ? only_steps : steps_per_period * periods; }
  // Cell centres, the bowl's centre in the middle of the grid.
  double xc(int i) const { return (i - 0.5 * (n + 1)) * dx; }
  double bed(double x, double y) const { return -h0() * (1.0 - (x * x + y * y) / (a * a)); }
  double level(double x, double t) const {
    const double c = std::cos(omega() * t);
    return e * h0() / (a * a) * (2.0 * x * c - e * c * c);
  }
  double speed() const { return e * omega(); }  // the exact current's amplitude
  // The exact level's swing at the rim.
  double rim_swing() const { return 2.0 * e * h0() / a; }
  // Backward Euler's amplitude factor over one period.
  double scheme_factor() const {
    const double wdt = omega() * dt();
    return std::pow(1.0 + wdt * wdt, -0.5 * steps_per_period);
  }
};

// The cells of a grid over the bowl, in the order of its files: centres from the bowl's centre,
// areas, beds, and the cell mirrored about the x axis (-1 for none).
struct BowlGrid {
  std::string cards;  // the grid cards
  std::vector<double> x, y, area, bed;
  std::vector<int> mirror;
  // A mesh's nodes (x and y from the bowl's centre, bed) and each cell's nodes; its initial
  // condition is given at the nodes, and a cell takes the mean of its nodes' levels.
  std::vector<double> node_x, node_y, node_bed;
  std::vector<std::vector<size_t>> cell_nodes;
  size_t size() const { return x.size(); }
  void add(double xc, double yc, double a, double zb) {
    x.push_back(xc);
    y.push_back(yc);
    area.push_back(a);
    bed.push_back(zb);
  }
  // The last cell whose centre lies within a micrometre of the mirror image of each one's. The
  // cells are filed by x and |y| to the millimetre, so a cell's image lies in its own box or
  // next to it.
  void find_mirrors() {
    auto box = [](double v) { return std::llround(v * 1e3); };
    std::map<std::pair<long long, long long>, std::vector<size_t>> boxes;
    for (size_t c = 0; c < size(); ++c) boxes[{box(x[c]), box(std::fabs(y[c]))}].push_back(c);
    mirror.assign(size(), -1);
    for (size_t c = 0; c < size(); ++c)
      for (long long i = box(x[c]) - 1; i <= box(x[c]) + 1; ++i)
        for (long long j = box(std::fabs(y[c])) - 1; j <= box(std::fabs(y[c])) + 1; ++j) {
          const auto found = boxes.find({i, j});
          if (found == boxes.end()) continue;
          for (const size_t m : found->second)
            if (std::fabs(x[m] - x[c]) < 1e-6 && std::fabs(y[m] + y[c]) < 1e-6)
              mirror[c] = std::max(mirror[c], static_cast<int>(m));
        }
  }
};

// b.n by b.n square cells.
BowlGrid cartesian_bowl(const Bowl& b, const testing::TempDir& t) {
  t.write("case.cart", test::cart_grid(b.n, b.n, b.dx, b.dx,
                                       [&](int i, int j) { return -b.bed(b.xc(i), b.xc(j)); }));
  BowlGrid r;
  r.cards = "GRID_FILE case.cart\n";
  for (int j = 1; j <= b.n; ++j)
    for (int i = 1; i <= b.n; ++i) r.add(b.xc(i), b.xc(j), b.dx * b.dx, b.bed(b.xc(i), b.xc(j)));
  r.find_mirrors();
  return r;
}

// A telescoping grid: the square cells of the Cartesian grid, those within `half` of the centre
// merged two by two into cells twice as large, the shoreline's zone left fine. Cells are numbered
// by their south-west fine cell, row by row from the south; each side lists its neighbours from
// west to east or from south to north.
BowlGrid telescoping_bowl(const Bowl& b, const testing::TempDir& t, double half) {
  const int n = b.n;
  auto coarse = [&](int i, int j) {
    return std::fabs(b.xc(i)) < half && std::fabs(b.xc(j)) < half;
  };
  // The south-west fine cell of the cell covering fine cell (i, j).
  const int lo = static_cast<int>(std::lround(0.5 * (n + 1) - half / b.dx + 0.5));
  auto corner = [&](int k) { return lo + ((k - lo) / 2) * 2; };
  std::vector<int> owner(static_cast<size_t>(n * n), 0);
  auto own = [&](int i, int j) -> int& { return owner[static_cast<size_t>((j - 1) * n + i - 1)]; };
  struct Cell {
    int i, j, size;
  };
  std::vector<Cell> cells;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const bool c = coarse(i, j);
      if (c && (corner(i) != i || corner(j) != j)) continue;
      cells.push_back({i, j, c ? 2 : 1});
      const int id = static_cast<int>(cells.size());
      for (int jj = j; jj < j + (c ? 2 : 1); ++jj)
        for (int ii = i; ii < i + (c ? 2 : 1); ++ii) own(ii, jj) = id;
    }
  BowlGrid r;
  r.cards = "GRID_FILE case.cart\n";
  std::string text = fmt::format("bowl\n0.0 0.0 0.0 {}\n", cells.size());
  for (size_t c = 0; c < cells.size(); ++c) {
    const Cell& e = cells[c];
    // The neighbours along one side: the cells covering the fine cells (i, j) ... stepping by
    // (di, dj), each once.
    auto side = [&](int i, int j, int di, int dj) {
      std::vector<int> ids;
      for (int k = 0; k < e.size; ++k, i += di, j += dj)
        if (i >= 1 && i <= n && j >= 1 && j <= n && (ids.empty() || ids.back() != own(i, j)))
          ids.push_back(own(i, j));
      ids.resize(2, 0);
      return fmt::format("{} {}", ids[0], ids[1]);
    };
    const double w = e.size * b.dx;
    const double xc = b.xc(e.i) + 0.5 * (e.size - 1) * b.dx;
    const double yc = b.xc(e.j) + 0.5 * (e.size - 1) * b.dx;
    text += fmt::format("{} {} {} {} {} {} {} {} {} {:.17g}\n", c + 1, (e.i - 1) * b.dx + 0.5 * w,
                        (e.j - 1) * b.dx + 0.5 * w, w, w, side(e.i, e.j + e.size, 1, 0),
                        side(e.i + e.size, e.j, 0, 1), side(e.i, e.j - 1, 1, 0),
                        side(e.i - 1, e.j, 0, 1), -b.bed(xc, yc));
    r.add(xc, yc, w * w, b.bed(xc, yc));
  }
  t.write("case.tel", text);
  r.find_mirrors();
  return r;
}

// A mesh over the same square: the grid's squares, every `cut_every`-th of them along the
// diagonals cut into two triangles (those above the axis from south-west to north-east, their
// mirror images below it from north-west to south-east; 1 cuts them all, 0 none), the bed given at
// the nodes. A cell's bed is the mean of its nodes' beds.
BowlGrid mesh_bowl(const Bowl& b, const testing::TempDir& t, int cut_every = 3) {
  const int n = b.n;
  testing::MeshBuilder mesh;
  BowlGrid r;
  r.cards = "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n";
  const double x0 = -0.5 * n * b.dx;
  auto corner = [&](int i, int j) { return std::make_pair(x0 + i * b.dx, x0 + j * b.dx); };
  auto add = [&](const std::vector<std::pair<int, int>>& corners) {
    std::vector<int> ids;
    double zs = 0.0, a2 = 0.0, cx = 0.0, cy = 0.0;
    for (size_t k = 0; k < corners.size(); ++k) {
      const auto [x, y] = corner(corners[k].first, corners[k].second);
      const auto [x1, y1] =
          corner(corners[(k + 1) % corners.size()].first, corners[(k + 1) % corners.size()].second);
      const int id = mesh.node(x + 0.5 * n * b.dx, y + 0.5 * n * b.dx, -b.bed(x, y));
      ids.push_back(id);
      if (static_cast<size_t>(id) > r.node_x.size()) {
        r.node_x.push_back(x);
        r.node_y.push_back(y);
        r.node_bed.push_back(b.bed(x, y));
      }
      zs += b.bed(x, y);
      const double cross = x * y1 - x1 * y;
      a2 += cross;
      cx += (x + x1) * cross;
      cy += (y + y1) * cross;
    }
    mesh.element(ids);
    r.cell_nodes.emplace_back();
    for (const int id : ids) r.cell_nodes.back().push_back(static_cast<size_t>(id - 1));
    r.add(cx / (3.0 * a2), cy / (3.0 * a2), 0.5 * a2, zs / static_cast<double>(corners.size()));
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const bool north = 2 * j >= n;
      const int jm = north ? j : n - 1 - j;
      if (cut_every == 0 || (i + jm) % cut_every != 0) {
        add({{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}});
      } else if (north) {
        add({{i, j}, {i + 1, j}, {i + 1, j + 1}});
        add({{i, j}, {i + 1, j + 1}, {i, j + 1}});
      } else {
        add({{i, j}, {i + 1, j}, {i, j + 1}});
        add({{i + 1, j}, {i + 1, j + 1}, {i, j + 1}});
      }
    }
  t.write("case.2dm", mesh.text());
  r.find_mirrors();
  return r;
}

// The initial condition as a user writes it: the tilted plane where it lies above the bed, the
// bed where it does not, in the grid's order. A film of water thinner than the drying depth may
// lie on the slope above the shoreline, up to 0.5 m above it.
// On a mesh the file gives the nodes' levels (`at_nodes`); a cell takes the mean of its nodes that
// hold water (of all of them where none does).
std::vector<double> initial_levels(const Bowl& b, const BowlGrid& grid, double film = 0.0,
                                   bool at_nodes = false) {
  const bool mesh = !grid.cell_nodes.empty();
  const std::vector<double>& xs = mesh ? grid.node_x : grid.x;
  const std::vector<double>& beds = mesh ? grid.node_bed : grid.bed;
  std::vector<double> eta;
  for (size_t c = 0; c < xs.size(); ++c) {
    const double plane = b.level(xs[c], 0.0);
    const double bed = beds[c];
    eta.push_back(plane >= bed ? plane : bed + (bed - plane < 0.5 ? film : 0.0));
  }
  if (!mesh || at_nodes) return eta;
  std::vector<double> cells;
  for (const auto& nodes : grid.cell_nodes) {
    double all = 0.0, wet = 0.0, nwet = 0.0;
    for (const size_t k : nodes) {
      all += eta[k];
      if (eta[k] > grid.node_bed[k]) {
        wet += eta[k];
        nwet += 1.0;
      }
    }
    cells.push_back(nwet > 0.0 ? wet / nwet : all / static_cast<double>(nodes.size()));
  }
  return cells;
}

// The water of a field of levels over the bowl's bed (m3).
double water(const BowlGrid& grid, const std::vector<double>& eta) {
  double v = 0.0;
  for (size_t c = 0; c < grid.size(); ++c) v += std::max(eta[c] - grid.bed[c], 0.0) * grid.area[c];
  return v;
}

std::string ascii_levels(const std::vector<double>& eta) {
  std::string t = fmt::format(
      "DATASET\nOBJTYPE \"mesh2d\"\nBEGSCL\nND {0}\nNC {0}\nNAME \"Water_Elevation\"\n"
      "TIMEUNITS hours\nTS 0 0.0\n",
      eta.size());
  for (const double v : eta) t += fmt::format("{:.17g}\n", v);
  return t + "ENDDS\n";
}

// Advection is off unless asked for (a uniform current has none); with it on, the default
// scheme, with no viscosity, is upwind.
std::string bowl_cards(const Bowl& b, const BowlGrid& grid, const std::string& start,
                       bool advection = false) {
  const double end = b.steps() * b.dt();
  return grid.cards +
         fmt::format(
             "HYDRO_TIMESTEP {} sec\nSIMULATION_DURATION {} hrs\n"
             "RAMP_DURATION 0.0 days\nTURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0.0\n"
             "{}USE_MIXING_TERMS OFF\nBOTTOM_FRICTION_COEF_CONSTANT 0.0\n"
             "VARIABLE_TIMESTEP OFF\n{}"
             "TIME_LIST_1 1 0.0 {} {} sec\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
             "HOT_START_TIME {:.6f} hrs\nEND_PARAMETERS\n",
             b.dt(), end / 3600.0, advection ? "" : "USE_ADVECTION_TERMS OFF\n", start, end, b.dt(),
             (end - 0.5 * b.dt()) / 3600.0);
}

using testing::case_key;
using testing::shared_folder;
using testing::shared_run;
using ProgramRun = testing::SharedRun;

int run_kav2d(const testing::TempDir& t) { return testing::run_kav2d_in(t.path()); }

// The figures the benchmark is judged by.
struct Figures {
  double volume_error = 0.0;  // water gained at the end of the run, over the initial condition's
  double max_speed = 0.0;     // the largest current anywhere, over the exact amplitude
  double cross_flow = 0.0;    // the largest |v| inside, over the exact amplitude
  double cross_flow_shore = 0.0;  // the same where the shoreline passes
  double mirror_inside = 0.0;     // level differences of mirrored cells, over the rim's swing
  double mirror_shore = 0.0;
  int mirror_flags = 0;       // mirrored pairs with one cell wet and the other dry (all records)
  std::vector<double> decay;  // the amplitude's factor over each period
};

// The water of the active cells from a hot-start file: a wet cell its depth, a dry one what it
// holds.
// A mesh's hot-start file keeps the cells' values in their own group.
double hotstart_volume(const std::string& file, const BowlGrid& grid) {
  const std::string group = grid.cell_nodes.empty() ? "Datasets/" : "Datasets/Cells/";
  const auto p = testing::read_stored(file, group + "Water_Pressure");
  const auto wet = testing::read_stored(file, group + "Wet");
  const auto hdry = testing::read_stored(file, group + "Hdry");
  EXPECT_TRUE(p.found && wet.found && hdry.found) << file;
  if (!(p.found && wet.found && hdry.found)) return 0.0;
  double v = 0.0;
  for (size_t c = 0; c < grid.size(); ++c) {
    const double depth =
        wet.rows.back()[c] > 0.5 ? p.rows.back()[c] / kGrav - grid.bed[c] : hdry.rows.back()[c];
    v += depth * grid.area[c];
  }
  return v;
}

// The points of the solution file: the cells, or a mesh's nodes.
BowlGrid solution_points(const BowlGrid& cells) {
  if (cells.cell_nodes.empty()) return cells;
  BowlGrid r;
  for (size_t k = 0; k < cells.node_x.size(); ++k)
    r.add(cells.node_x[k], cells.node_y[k], 0.0, cells.node_bed[k]);
  r.find_mirrors();
  return r;
}

Figures measure(const ProgramRun& run, const Bowl& b, const BowlGrid& cells, double v0) {
  const BowlGrid grid = solution_points(cells);
  Figures f;
  const auto wse = testing::read_stored(run.file("case_sol.h5"), "Simulation/Water_Elevation");
  const auto vel =
      testing::read_stored(run.file("case_sol.h5"), "Simulation/Current_Velocity", true);
  EXPECT_EQ(wse.rows.size(), static_cast<size_t>(b.steps() + 1));
  EXPECT_EQ(vel.rows.size(), wse.rows.size());
  const size_t nrec = std::min(wse.rows.size(), vel.rows.size());
  auto wet = [&](size_t k, size_t c) { return wse.rows[k][c] > -998.0; };
  // Inside: the cells the shoreline never reaches, two cells in from the zone it sweeps.
  auto inside = [&](size_t c) { return std::hypot(grid.x[c], grid.y[c]) < b.a - b.e - 2.0 * b.dx; };
  // The tilt and the mean current of the interior cells give the oscillation's amplitude, in
  // the level's units: alpha^2 + (2 h0 / (g a^2)) U^2 is constant in the exact solution.
  std::vector<double> amplitude;
  for (size_t k = 0; k < nrec; ++k) {
    double sxx = 0.0, sxz = 0.0, sx = 0.0, sz = 0.0, su = 0.0, cnt = 0.0;
    for (size_t c = 0; c < grid.size(); ++c) {
      const int m = grid.mirror[c];
      if (m >= 0 && grid.y[c] < 0.0 && wet(k, c) != wet(k, static_cast<size_t>(m)))
        ++f.mirror_flags;
      if (!wet(k, c)) continue;
      const double u = vel.rows[k][2 * c];
      const double v = vel.rows[k][2 * c + 1];
      f.max_speed = std::max(f.max_speed, std::hypot(u, v) / b.speed());
      if (m >= 0 && grid.y[c] < 0.0 && wet(k, static_cast<size_t>(m))) {
        const double dz = std::fabs(wse.rows[k][c] - wse.rows[k][static_cast<size_t>(m)]);
        double& worst = inside(c) ? f.mirror_inside : f.mirror_shore;
        worst = std::max(worst, dz / b.rim_swing());
      }
      if (!inside(c)) {
        f.cross_flow_shore = std::max(f.cross_flow_shore, std::fabs(v) / b.speed());
        continue;
      }
      f.cross_flow = std::max(f.cross_flow, std::fabs(v) / b.speed());
      const double x = grid.x[c];
      const double z = wse.rows[k][c];
      sxx += x * x;
      sxz += x * z;
      sx += x;
      sz += z;
      su += u;
      cnt += 1.0;
    }
    const double alpha = (sxz - sx * sz / cnt) / (sxx - sx * sx / cnt);
    const double u = su / cnt;
    amplitude.push_back(std::sqrt(alpha * alpha + 2.0 * b.h0() / (kGrav * b.a * b.a) * u * u));
  }
  for (size_t k = static_cast<size_t>(b.steps_per_period); k < amplitude.size();
       k += static_cast<size_t>(b.steps_per_period))
    f.decay.push_back(amplitude[k] / amplitude[k - static_cast<size_t>(b.steps_per_period)]);
  f.volume_error = hotstart_volume(run.file("Hot_Start.h5"), cells) / v0 - 1.0;
  return f;
}

std::string report(const Figures& f, const Bowl& b) {
  std::string decay;
  for (const double d : f.decay) decay += fmt::format(" {:.4f}", d);
  return fmt::format(
      "volume at the end / initial condition's - 1: {:.3e}\n"
      "largest current / exact amplitude: {:.3f}\n"
      "cross-flow / amplitude: inside {:.4f}, where the shoreline passes {:.4f}\n"
      "mirrored levels / rim swing: inside {:.3e}, shoreline {:.3e}; wet/dry mismatches {}\n"
      "amplitude factor per period:{} (backward Euler {:.4f})\n",
      f.volume_error, f.max_speed, f.cross_flow, f.cross_flow_shore, f.mirror_inside,
      f.mirror_shore, f.mirror_flags, decay, b.scheme_factor());
}

// Runs the bowl on a grid and measures the run against the exact solution.
Figures run_bowl(const Bowl& b, const testing::TempDir& t, const BowlGrid& grid,
                 const std::string& cards = {}) {
  const std::vector<double> eta = initial_levels(b, grid);
  t.write("bowl.dat", ascii_levels(initial_levels(b, grid, 0.0, true)));
  t.write("case.kvcards", bowl_cards(b, grid, "INITIAL_CONDITION_FILE bowl.dat\n" + cards));
  const ProgramRun run = shared_run(t);
  EXPECT_EQ(run.status, 0) << run.screen();
  return measure(run, b, grid, water(grid, eta));
}

// What a grid is held to beyond the exact solution's own figures: the current across the axis
// inside and where the shoreline passes, the mirror symmetry where the shoreline passes, and the
// mirrored cells one wet and the other dry (all records).
struct Bounds {
  double max_speed = 1.5;
  double cross_flow = 0.07;
  double cross_flow_shore = 0.7;
  double mirror_shore = 0.05;
  int mirror_flags = 0;
  double damping = 0.03;  // the amplitude factor per period off the time scheme's
};

// The figures against the exact solution's.
void check(const Figures& f, const Bowl& b, const Bounds& bounds = {}) {
  const std::string r = report(f, b);
  std::printf("%s", r.c_str());
  EXPECT_LT(std::fabs(f.volume_error), 1e-11) << r;
  EXPECT_LT(f.max_speed, bounds.max_speed) << r;
  EXPECT_LT(f.mirror_inside, 0.01) << r;
  EXPECT_LT(f.mirror_shore, bounds.mirror_shore) << r;
  EXPECT_LE(f.mirror_flags, bounds.mirror_flags) << r;
  // A cell holds no water until the level passes its centre's bed and then fills from whichever
  // neighbours are wet, along the shore too: the staircase shoreline drives a current along it
  // (about 0.6 of the amplitude where the shoreline passes, 0.05 two cells inside) and damps the
  // rocking by 0.02 to 0.03 a period more than the time scheme. These bounds hold the figures
  // where they stand.
  EXPECT_LT(f.cross_flow, bounds.cross_flow) << r;
  EXPECT_LT(f.cross_flow_shore, bounds.cross_flow_shore) << r;
  ASSERT_EQ(f.decay.size(), static_cast<size_t>(b.periods)) << r;
  for (const double d : f.decay) {
    EXPECT_LT(d, b.scheme_factor()) << r;
    EXPECT_NEAR(d, b.scheme_factor(), bounds.damping) << r;
  }
}

// Three periods: the damping of each stays near the time scheme's, not only the first's.
TEST(MovingShoreline, PlanarSurfaceInAParaboloidOnACartesianGrid) {
  Bowl b;
  b.periods = 3;
  testing::TempDir t;
  check(run_bowl(b, t, cartesian_bowl(b, t)), b);
}

// The same bowl with cells twice as large in the middle, where the water stays. The fine cells
// at the corners of the coarse block and their mirror images part by some millimetres from the
// first step on, before any cell wets or dries (the joint cells' own treatment); where the
// shoreline passes, that tips a few cells wet on one side a step before their mirror images.
TEST(MovingShoreline, PlanarSurfaceInAParaboloidOnATelescopingGrid) {
  const Bowl b;
  testing::TempDir t;
  const BowlGrid grid = telescoping_bowl(b, t, 600.0);
  ASSERT_LT(grid.size(), static_cast<size_t>(b.n * b.n));
  Bounds bounds;
  bounds.cross_flow = 0.09;
  bounds.mirror_shore = 0.1;
  bounds.mirror_flags = 40;
  check(run_bowl(b, t, grid), b, bounds);
}

// The same bowl on a mesh of squares and triangles, mirror-symmetric about the axis of motion.
// The solution file gives the nodes' values (each the mean of its cells'). The water and the
// mirror symmetry hold as on the Cartesian grid. Where the rim runs along the flow, the thin
// water of a draining triangle lags the falling level and runs off along the shore at about
// 1.5 times the exact amplitude (1.59 in the cell itself, 1.65 before a triangle that wets took
// the current of the water that fills it; at the nodes 1.48, and 1.42 with the triangles at the
// front taking no more slope than the water around them); the triangles carry twice the
// Cartesian grid's current across the axis inside (0.11 of the amplitude) and damp the rocking
// by 0.030 a period more than the time scheme. A triangle that wets on the rising side with one
// wet neighbour runs along the shore at up to 0.93 of the amplitude in its first two wet steps
// (the node beside it); the step it wets in turns on millimetres of level (0.0507 m deep against
// a drying depth of 0.05 m, when draining cells elsewhere give no more water than they hold;
// 0.0417 m, and wetting a step later at 0.01 of the amplitude, when they ran 0.14 m below their
// beds). These bounds hold the figures where they stand.
TEST(MovingShoreline, PlanarSurfaceInAParaboloidOnAMesh) {
  const Bowl b;
  testing::TempDir t;
  Bounds bounds;
  bounds.cross_flow_shore = 0.95;
  bounds.max_speed = 1.6;
  bounds.cross_flow = 0.12;
  bounds.damping = 0.035;
  check(run_bowl(b, t, mesh_bowl(b, t)), b, bounds);
}

// A lake at rest in the bowl, given as a user writes it (the lake's level where it lies above the
// bed, the bed where it does not), stays at rest on every grid. On a mesh the file gives the
// nodes' levels: a cell across the shoreline takes the lake's level from its nodes under water,
// not the mean with the bed of its dry nodes, which stood it above the lake to run off it at
// 0.7 m/s. The bed at a mesh face lies between its two cells' beds, whichever of them start dry.
TEST(MovingShoreline, ALakeAtRestStaysAtRest) {
  Bowl b;
  b.e = 0.0;
  for (const std::string kind : {"cartesian", "telescoping", "mesh"}) {
    SCOPED_TRACE(kind);
    test::FlowCase c;
    const BowlGrid grid = kind == "cartesian"     ? cartesian_bowl(b, c.t)
                          : kind == "telescoping" ? telescoping_bowl(b, c.t, 600.0)
                                                  : mesh_bowl(b, c.t);
    c.write("lake.dat", ascii_levels(initial_levels(b, grid, 0.0, true)));
    std::string cards = bowl_cards(b, grid, "INITIAL_CONDITION_FILE lake.dat\n");
    c.setup(cards.substr(0, cards.find("END_PARAMETERS")));
    const GridGeometry& g = c.m.grid;
    const FlowState& f = c.m.flow;
    int dry = 0;
    for (int i = 1; i <= g.ncells; ++i) {
      dry += f.iwet(i) == 0 ? 1 : 0;
      EXPECT_TRUE(f.iwet(i) == 0 || std::fabs(f.eta(i)) < 1e-12) << "cell " << i;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int n = g.cell2cell(k, i);
        if (n > g.ncells) continue;
        EXPECT_GE(g.zbk(k, i), std::min(g.zb(i), g.zb(n)) - 1e-12) << "cell " << i << " face " << k;
        EXPECT_LE(g.zbk(k, i), std::max(g.zb(i), g.zb(n)) + 1e-12) << "cell " << i << " face " << k;
      }
    }
    EXPECT_GT(dry, 0);
    double fastest = 0.0;
    for (int step = 1; step <= 5; ++step) {
      c.step();
      for (int i = 1; i <= g.ncells; ++i)
        if (f.iwet(i) == 1) fastest = std::max(fastest, std::hypot(f.u(i), f.v(i)));
    }
    EXPECT_LT(fastest, 1e-9);
  }
}

// The figures of a refinement study against the time scheme's own planar solution: any plane
// alpha x + beta with a uniform current U keeps the water within a disc of radius a when
// beta = -alpha^2 a^2 / (4 h0), and dU/dt = -g alpha, d alpha/dt = (2 h0 / a^2) U, advanced by
// backward Euler as the model advances them, is free of spatial error.
struct Refinement {
  double fastest = 0.0;        // the largest current anywhere, over the exact amplitude
  double current_error = 0.0;  // the largest current's departure from the scheme's, three or
                               // more cells inside the shoreline (every cell within two wet)
  double level_rms = 0.0;      // the level's RMS departure where both hold water (m)
  double volume_error = 0.0;   // water at the end over the initial condition's, less 1
};

Refinement refinement_run(const Bowl& b, bool advection) {
  testing::TempDir t;
  const BowlGrid grid = cartesian_bowl(b, t);
  const std::vector<double> eta = initial_levels(b, grid);
  t.write("bowl.dat", ascii_levels(eta));
  t.write("case.kvcards", bowl_cards(b, grid, "INITIAL_CONDITION_FILE bowl.dat\n", advection));
  EXPECT_EQ(run_kav2d(t), 0) << testing::read_file(t.file("screen.txt"));
  const auto wse = testing::read_stored(t.file("case_sol.h5"), "Simulation/Water_Elevation");
  const auto vel = testing::read_stored(t.file("case_sol.h5"), "Simulation/Current_Velocity", true);
  EXPECT_EQ(wse.rows.size(), static_cast<size_t>(b.steps() + 1));
  Refinement r;
  const int n = b.n;
  const double k2 = 2.0 * b.h0() / (b.a * b.a);
  double alpha = 2.0 * b.e * b.h0() / (b.a * b.a), U = 0.0, sq = 0.0, count = 0.0;
  for (size_t k = 0; k < std::min(wse.rows.size(), vel.rows.size()); ++k) {
    if (k > 0) {
      U = (U - kGrav * b.dt() * alpha) / (1.0 + kGrav * k2 * b.dt() * b.dt());
      alpha += k2 * b.dt() * U;
    }
    const double beta = -alpha * alpha * b.a * b.a / (4.0 * b.h0());
    const auto& z = wse.rows[k];
    const auto& uv = vel.rows[k];
    auto cell = [&](int i, int j) { return static_cast<size_t>((j - 1) * n + i - 1); };
    auto wet = [&](int i, int j) {
      return i >= 1 && j >= 1 && i <= n && j <= n && z[cell(i, j)] > -998.0;
    };
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        if (!wet(i, j)) continue;
        const size_t c = cell(i, j);
        const double speed = std::hypot(uv[2 * c], uv[2 * c + 1]);
        r.fastest = std::max(r.fastest, speed / b.speed());
        bool deep = true;
        for (int dj = -2; dj <= 2 && deep; ++dj)
          for (int di = -2; di <= 2 && deep; ++di) deep = wet(i + di, j + dj);
        if (deep)
          r.current_error =
              std::max(r.current_error, std::hypot(uv[2 * c] - U, uv[2 * c + 1]) / b.speed());
        const double planar = alpha * grid.x[c] + beta;
        if (planar > grid.bed[c]) {
          sq += (z[c] - planar) * (z[c] - planar);
          count += 1.0;
        }
      }
  }
  r.level_rms = std::sqrt(sq / std::max(count, 1.0));
  r.volume_error = hotstart_volume(t.file("Hot_Start.h5"), grid) / water(grid, eta) - 1.0;
  return r;
}

// The moving shoreline under refinement, with the cells halved and the step with them (one
// period at 50 m and 40 steps, at 25 m and 80 steps). A cell the shoreline wets held only the
// water it kept while dry, and that at rest: the water that fills it brings its current through
// the advection of momentum. Taken as still water as deep as the level the dry cell followed, each
// wetting held the flow back (the current three cells inside the shoreline 0.123 and 0.120 of the
// amplitude off the scheme's own; 0.104 and 0.109 since). The largest current stays within 1.15
// of the amplitude, and the level's error falls at an order above 0.5 (0.027 m, 0.019 m). The
// current's error three cells inside still does not fall with refinement: the bound holds it
// where it stands. Without advection nothing brings the current into a cell that wets: it keeps
// the deficit it starts with, and the cross-flow that filled it, for good, so that the current's
// error there grows with refinement (0.23, 0.60 of the amplitude over two periods).
TEST(MovingShoreline, TheWaterThatWetsACellBringsItsCurrent) {
  Bowl coarse;
  Bowl fine = coarse;
  fine.n *= 2;
  fine.dx /= 2.0;
  fine.steps_per_period *= 2;
  const Refinement c = refinement_run(coarse, true);
  const Refinement f = refinement_run(fine, true);
  const std::string r = fmt::format(
      "largest current / amplitude {:.3f} {:.3f}; current error 3+ cells inside {:.3f} {:.3f}; "
      "level RMS {:.4f} {:.4f} m; water {:.2e} {:.2e}",
      c.fastest, f.fastest, c.current_error, f.current_error, c.level_rms, f.level_rms,
      c.volume_error, f.volume_error);
  std::printf("%s\n", r.c_str());
  for (const Refinement& x : {c, f}) {
    EXPECT_LT(x.fastest, 1.2) << r;
    EXPECT_LT(x.current_error, 0.115) << r;
    EXPECT_LT(std::fabs(x.volume_error), 1e-11) << r;
  }
  EXPECT_GE(std::log2(c.level_rms / f.level_rms), 0.5) << r;
}

// One step from Thacker's exact state, a quarter period in (the current at its largest, the
// level flat), against the exact state advanced by the scheme's own time stepping: what departs
// is the spatial error of one step. ring(r) is the largest departure of the wet cells whose
// nearest dry cell lies r cells away (in the larger of the two directions), rings of 5 and more
// in ring(5): the current's over the amplitude, the level's in metres.
struct OneStep {
  std::array<double, 6> current{}, level{};
};

OneStep one_step_run(const Bowl& b) {
  testing::TempDir t;
  const BowlGrid grid = cartesian_bowl(b, t);
  const double t0 = 0.25 * b.period;
  const double U0 = -b.speed() * std::sin(b.omega() * t0);
  std::string levels, flags, current;
  for (size_t c = 0; c < grid.size(); ++c) {
    const double plane = b.level(grid.x[c], t0);
    const bool wet = plane > grid.bed[c];
    levels += fmt::format("{:.17g}\n", std::max(plane, grid.bed[c]));
    flags += wet ? "1\n" : "0\n";
    current += fmt::format("{:.17g} 0\n", wet ? U0 : 0.0);
  }
  const std::string head =
      "DATASET\nOBJTYPE \"mesh2d\"\n{}\nND {}\nNC {}\nNAME \"{}\"\n"
      "TIMEUNITS hours\nTS {} 0.0\n";
  const size_t n = grid.size();
  t.write("bowl.dat", fmt::format(fmt::runtime(head), "BEGSCL", n, n, "Water_Elevation", 0) +
                          levels + "ENDDS\n" +
                          fmt::format(fmt::runtime(head), "BEGVEC", n, n, "Current_Velocity", 1) +
                          flags + current + "ENDDS\n");
  t.write("case.kvcards", bowl_cards(b, grid, "INITIAL_CONDITION_FILE bowl.dat\n", true));
  EXPECT_EQ(run_kav2d(t), 0) << testing::read_file(t.file("screen.txt"));
  const auto wse = testing::read_stored(t.file("case_sol.h5"), "Simulation/Water_Elevation");
  const auto vel = testing::read_stored(t.file("case_sol.h5"), "Simulation/Current_Velocity", true);
  OneStep r;
  if (wse.rows.size() < 2 || vel.rows.size() < 2) {
    ADD_FAILURE() << "no record after the step";
    return r;
  }
  // The scheme's plane after the step: backward Euler from the exact tilt and current.
  const double k2 = 2.0 * b.h0() / (b.a * b.a);
  const double alpha0 = 2.0 * b.e * b.h0() / (b.a * b.a) * std::cos(b.omega() * t0);
  const double U = (U0 - kGrav * b.dt() * alpha0) / (1.0 + kGrav * k2 * b.dt() * b.dt());
  const double alpha = alpha0 + k2 * b.dt() * U;
  const double beta = -alpha * alpha * b.a * b.a / (4.0 * b.h0());
  const auto& z = wse.rows[1];
  const auto& uv = vel.rows[1];
  const int m = b.n;
  auto cell = [&](int i, int j) { return static_cast<size_t>((j - 1) * m + i - 1); };
  auto wet = [&](int i, int j) {
    return i >= 1 && j >= 1 && i <= m && j <= m && z[cell(i, j)] > -998.0;
  };
  auto ring = [&](int i, int j) {
    for (int q = 1; q < 5; ++q)
      for (int dj = -q; dj <= q; ++dj)
        for (int di = -q; di <= q; ++di)
          if (!wet(i + di, j + dj)) return q;
    return 5;
  };
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= m; ++i) {
      if (!wet(i, j)) continue;
      const size_t c = cell(i, j);
      const auto q = static_cast<size_t>(ring(i, j));
      r.current[q] = std::max(r.current[q], std::hypot(uv[2 * c] - U, uv[2 * c + 1]) / b.speed());
      r.level[q] = std::max(r.level[q], std::fabs(z[c] - (alpha * grid.x[c] + beta)));
    }
  return r;
}

// The scheme holds the exact state, a planar level with a uniform current, up to the cells next
// to the shoreline: three and more cells inside it a step departs from it by the spatial error
// of the discretisation, which falls with the cells (the step halved with them; at 50 and 25 m
// 0.018 and 0.009 of the amplitude three cells inside, 0.003 and 0.001 beyond). What the step
// does at the shoreline itself is bounded, not falling as fast (0.14 and 0.11 in the last wet
// cells): the face between the last wet cell and the dry one carries no water while the
// shoreline crosses it, so water piles in the last wet cell on the wetting side (0.07 m in a
// step at 50 m) and the current there lags. No term of the cells further in departs.
TEST(MovingShoreline, OneStepFromTheExactStateDepartsOnlyAtTheShoreline) {
  Bowl coarse;
  coarse.only_steps = 1;
  Bowl fine = coarse;
  fine.n *= 2;
  fine.dx /= 2.0;
  fine.steps_per_period *= 2;
  const OneStep c = one_step_run(coarse);
  const OneStep f = one_step_run(fine);
  std::string r;
  for (size_t q = 1; q <= 5; ++q)
    r += fmt::format("ring {}{}: current {:.4f} {:.4f}, level {:.5f} {:.5f} m\n", q,
                     q == 5 ? "+" : "", c.current[q], f.current[q], c.level[q], f.level[q]);
  std::printf("%s", r.c_str());
  for (const size_t q : {size_t{3}, size_t{5}})
    EXPECT_GE(std::log2(c.current[q] / f.current[q]), 0.8) << "ring " << q << "\n" << r;
  for (size_t q = 3; q <= 5; ++q)
    EXPECT_GE(std::log2(c.level[q] / f.level[q]), 0.8) << "ring " << q << "\n" << r;
  for (const OneStep& x : {c, f}) {
    EXPECT_LT(x.current[3], 0.025) << r;
    EXPECT_LT(x.current[4], 0.008) << r;
    EXPECT_LT(x.current[5], 0.004) << r;
    EXPECT_LT(x.level[5], 0.004) << r;
    EXPECT_LT(x.current[1], 0.2) << r;
    EXPECT_LT(x.level[1], 0.2) << r;
  }
}

// The grid forms a whole run is checked on.
struct GridForm {
  const char* name;
  BowlGrid (*make)(const Bowl&, const testing::TempDir&);
};
const GridForm kGridForms[] = {
    {"cartesian", [](const Bowl& b, const testing::TempDir& t) { return cartesian_bowl(b, t); }},
    {"telescoping",
     [](const Bowl& b, const testing::TempDir& t) { return telescoping_bowl(b, t, 600.0); }},
    {"quadrilateral mesh",
     [](const Bowl& b, const testing::TempDir& t) { return mesh_bowl(b, t, 0); }},
    {"triangle mesh", [](const Bowl& b, const testing::TempDir& t) { return mesh_bowl(b, t, 1); }},
};

const char* const kLowThresholds =
    "DRYING_DEPTH 0.01\nMIN_DEPTH 0.01\nDRYING_DEPTH_ONE_CELL 0.01\nDRYING_DEPTH_TWO_CELL 0.01\n";

// The records of a SUPER ASCII dataset file, `per_line` values to a line for each of n cells.
std::vector<std::vector<double>> read_super(const std::string& file, size_t n, size_t per_line) {
  std::ifstream in(file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("TS ", 0) != 0) continue;
    std::vector<double> row(n * per_line);
    for (double& v : row) in >> v;
    if (!in) break;
    rows.push_back(std::move(row));
  }
  return rows;
}

// What the cells of the bowl held through a whole run, read from its outputs. Every output gives
// every cell's pressure, and so its level. A step takes part only the cells whose level the
// output before it left the drying depth or more above their beds (the channel and pond rules
// may dry some of them); a wet cell's level less its bed is the water it holds, while a dry cell
// keeps the water it ran dry with and its level follows its wet neighbours. So a cell that ever
// holds negative water is first below its bed at the end of a step it took part in. The hot-start
// file at the end gives the flags and what the dry cells hold.
struct Holding {
  ProgramRun run;             // the run read
  size_t records = 0;
  int cells_below = 0;        // cells below their bed at one output or more
  double least = 0.0;         // the most negative depth at any output (m)
  double least_end = 0.0;     // the least water a cell holds at the end, wet or dry (m)
  int dry_end = 0;            // dry cells at the end
  double volume_error = 0.0;  // water at the end over the initial condition's, less 1
  double fastest = 0.0;       // the largest current at any output (m/s)
  double level_off = 0.0;     // the largest level of a cell under water at any output (m)
};

// The cells across the faces of each cell of a mesh: those sharing two of its nodes.
std::vector<std::vector<size_t>> face_neighbours(const BowlGrid& grid) {
  std::map<std::pair<size_t, size_t>, std::vector<size_t>> sides;
  for (size_t c = 0; c < grid.cell_nodes.size(); ++c) {
    const std::vector<size_t>& nodes = grid.cell_nodes[c];
    for (size_t k = 0; k < nodes.size(); ++k) {
      const size_t a = nodes[k], b = nodes[(k + 1) % nodes.size()];
      sides[{std::min(a, b), std::max(a, b)}].push_back(c);
    }
  }
  std::vector<std::vector<size_t>> r(grid.cell_nodes.size());
  for (const auto& [side, cells] : sides)
    if (cells.size() == 2) {
      r[cells[0]].push_back(cells[1]);
      r[cells[1]].push_back(cells[0]);
    }
  return r;
}

Holding run_holding(const Bowl& b, const testing::TempDir& t, const BowlGrid& grid,
                    const std::string& thresholds, double drying_depth) {
  Holding r;
  const std::vector<double> eta = initial_levels(b, grid);
  t.write("bowl.dat", ascii_levels(initial_levels(b, grid, 0.0, true)));
  std::string cards = bowl_cards(b, grid,
                                 "INITIAL_CONDITION_FILE bowl.dat\n" + thresholds +
                                     "GLOBAL_SUPER_FILES ON\nPRESSURE_OUTPUT ON\n");
  t.write("case.kvcards", cards);
  r.run = shared_run(t);
  EXPECT_EQ(r.run.status, 0) << r.run.screen();
  const size_t n = grid.size();
  const auto p = read_super(r.run.file("case_p.dat"), n, 1);
  const auto vel = read_super(r.run.file("case_vel.dat"), n, 2);
  EXPECT_EQ(p.size(), static_cast<size_t>(b.steps() + 1));
  EXPECT_EQ(vel.size(), p.size());
  r.records = p.size();
  // The pressure is written to six digits: a level within 1e-5 m of the bed is at the bed.
  constexpr double kPrinted = 1e-5;
  std::vector<char> below(n, 0);
  auto depth = [&](size_t k, size_t c) { return p[k][c] / kGrav - grid.bed[c]; };
  // On a mesh a cell deep enough still dries when none of its face neighbours is: the cells of a
  // step are those left by that rule, applied until it dries no more. On the other grids the
  // channel rules dry cells shallower than the one-cell drying depth, five times the drying
  // depth: only cells deeper than that are sure to take part. A cell within the printing's
  // resolution of that depth may have run dry: on the triangle mesh with advection a cell printed
  // 0.049995 m deep at the defaults was dry in the next step, and its level followed its wet
  // neighbour, 0.22 m below its bed, while it held its water (the step-by-step test above reads
  // the model's own flags).
  const bool mesh = !grid.cell_nodes.empty();
  const std::vector<std::vector<size_t>> faces = mesh ? face_neighbours(grid) : decltype(faces){};
  const double least_depth = (mesh ? 1.0 : 5.0) * drying_depth + kPrinted;
  for (size_t k = 1; k < p.size(); ++k) {
    std::vector<char> part(n, 0);
    for (size_t c = 0; c < n; ++c) part[c] = depth(k - 1, c) >= least_depth ? 1 : 0;
    for (bool dried = mesh; dried;) {
      dried = false;
      for (size_t c = 0; c < n; ++c) {
        if (!part[c] ||
            std::any_of(faces[c].begin(), faces[c].end(), [&](size_t m) { return part[m] != 0; }))
          continue;
        part[c] = 0;
        dried = true;
      }
    }
    for (size_t c = 0; c < n; ++c) {
      if (!part[c]) continue;
      r.least = std::min(r.least, depth(k, c));
      if (depth(k, c) < -kPrinted) below[c] = 1;
      if (depth(k, c) > drying_depth)
        r.level_off = std::max(r.level_off, std::fabs(p[k][c] / kGrav));
    }
  }
  r.cells_below = static_cast<int>(std::count(below.begin(), below.end(), 1));
  for (const auto& row : vel)
    for (size_t c = 0; c < n; ++c)
      r.fastest = std::max(r.fastest, std::hypot(row[2 * c], row[2 * c + 1]));

  const std::string file = r.run.file("Hot_Start.h5");
  const std::string group = grid.cell_nodes.empty() ? "Datasets/" : "Datasets/Cells/";
  const auto pe = testing::read_stored(file, group + "Water_Pressure");
  const auto wet = testing::read_stored(file, group + "Wet");
  const auto hdry = testing::read_stored(file, group + "Hdry");
  EXPECT_TRUE(pe.found && wet.found && hdry.found) << file;
  if (pe.found && wet.found && hdry.found) {
    for (size_t c = 0; c < n; ++c) {
      const double level = pe.rows.back()[c] / kGrav - grid.bed[c];
      const bool is_wet = wet.rows.back()[c] > 0.5;
      const double held = is_wet ? level : hdry.rows.back()[c];
      r.least_end = std::min(r.least_end, held);
      r.dry_end += is_wet ? 0 : 1;
    }
  }
  r.volume_error = hotstart_volume(file, grid) / water(grid, eta) - 1.0;
  return r;
}

std::string report(const Holding& h) {
  return fmt::format(
      "records {}; cells below their bed {}, the most negative depth {:.3e} m; least water at the "
      "end {:.3e} m ({} dry cells); volume at the end / initial - 1 {:.2e}; fastest current "
      "{:.3e} m/s; largest level under water {:.2e} m\n",
      h.records, h.cells_below, h.least, h.least_end, h.dry_end, h.volume_error, h.fastest,
      h.level_off);
}

// The bowl on each grid form, at the default thresholds and with every threshold at 0.01 m, and
// at the defaults with the advection of momentum a user runs with: the cells that wet then take
// their current from the water that fills them, holding little of their own.
class OnEveryGridForm : public ::testing::TestWithParam<GridForm> {
 protected:
  template <class F>
  void each_threshold(F check) {
    const std::string advection = "ADVECTION_SCHEME EXPONENTIAL\n";
    for (const std::string& thresholds : {std::string(), std::string(kLowThresholds), advection}) {
      const bool low = thresholds.find("DRYING_DEPTH") != std::string::npos;
      const std::string what = fmt::format("{}, {}{}", GetParam().name, low ? "0.01 m" : "defaults",
                                           thresholds == advection ? ", advection" : "");
      SCOPED_TRACE(what);
      check(what, thresholds, low ? 0.01 : 0.05);
    }
  }
};

// The bowl on a grid form stepped in the test over its steps: the model's state after each step,
// the first the initial state, as the checks of a stepped bowl read it.
struct SteppedRun {
  double gravinv = 0.0;
  std::vector<int> ncface;  // each cell's faces, cells from 0
  std::vector<double> zb;
  int faces = 0;  // the most faces of a cell: each cell's fluxes take that many places
  struct State {
    double volume = 0.0;  // the water the balance counts
    std::vector<int> iwet;
    std::vector<double> p, hdry, u, v, flux;
  };
  std::vector<State> states;
  size_t cells() const { return zb.size(); }
  double flux(size_t state, size_t cell, int k) const {
    return states[state].flux[cell * static_cast<size_t>(faces) + static_cast<size_t>(k - 1)];
  }
};

template <class T>
void put(std::ostream& out, const std::vector<T>& v) {
  const size_t n = v.size();
  out.write(reinterpret_cast<const char*>(&n), sizeof n);
  out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(n * sizeof(T)));
}

template <class T>
void get(std::istream& in, std::vector<T>& v) {
  size_t n = 0;
  in.read(reinterpret_cast<char*>(&n), sizeof n);
  v.resize(in ? n : 0);
  in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
}

// The bowl on a grid form at the thresholds given, stepped in the test: shared by the tests that
// step the very same case (kept in the shared folder as the states' numbers).
SteppedRun stepped_run(const Bowl& b, const GridForm& form, const std::string& thresholds) {
  test::FlowCase c;
  const BowlGrid grid = form.make(b, c.t);
  c.write("bowl.dat", ascii_levels(initial_levels(b, grid, 0.0, true)));
  std::string cards = bowl_cards(b, grid, "INITIAL_CONDITION_FILE bowl.dat\n" + thresholds);
  cards = cards.substr(0, cards.find("END_PARAMETERS"));
  const std::string key = case_key(c.t) + "stepped in the test\n" + cards;
  const std::filesystem::path dir = shared_folder(key, [&](const std::filesystem::path& d) {
    c.setup(cards);
    const GridGeometry& g = c.m.grid;
    const FlowState& f = c.m.flow;
    SteppedRun r;
    r.gravinv = c.m.hydro.gravinv;
    for (int i = 1; i <= g.ncells; ++i) {
      r.ncface.push_back(g.ncface(i));
      r.zb.push_back(g.zb(i));
      r.faces = std::max(r.faces, g.ncface(i));
    }
    std::ofstream out(d / "states.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&r.gravinv), sizeof r.gravinv);
    out.write(reinterpret_cast<const char*>(&r.faces), sizeof r.faces);
    put(out, r.ncface);
    put(out, r.zb);
    for (int step = 0; step <= b.steps(); ++step) {
      if (step > 0) c.step();
      SteppedRun::State s;
      s.volume = c.volume();
      s.flux.assign(static_cast<size_t>(g.ncells) * static_cast<size_t>(r.faces), 0.0);
      for (int i = 1; i <= g.ncells; ++i) {
        s.iwet.push_back(f.iwet(i));
        s.p.push_back(f.p(i));
        s.hdry.push_back(f.hdry(i));
        s.u.push_back(f.u(i));
        s.v.push_back(f.v(i));
        for (int k = 1; k <= g.ncface(i); ++k)
          s.flux[static_cast<size_t>((i - 1) * r.faces + k - 1)] = f.flux(k, i);
      }
      out.write(reinterpret_cast<const char*>(&s.volume), sizeof s.volume);
      put(out, s.iwet);
      for (const auto* v : {&s.p, &s.hdry, &s.u, &s.v, &s.flux}) put(out, *v);
    }
  });
  SteppedRun r;
  std::ifstream in(dir / "states.bin", std::ios::binary);
  in.read(reinterpret_cast<char*>(&r.gravinv), sizeof r.gravinv);
  in.read(reinterpret_cast<char*>(&r.faces), sizeof r.faces);
  get(in, r.ncface);
  get(in, r.zb);
  for (int step = 0; step <= b.steps(); ++step) {
    SteppedRun::State s;
    in.read(reinterpret_cast<char*>(&s.volume), sizeof s.volume);
    get(in, s.iwet);
    for (auto* v : {&s.p, &s.hdry, &s.u, &s.v, &s.flux}) get(in, *v);
    if (!in) break;
    r.states.push_back(std::move(s));
  }
  EXPECT_EQ(r.states.size(), static_cast<size_t>(b.steps() + 1)) << "states of " << form.name;
  return r;
}

// The bowl on a grid form stepped in the test: after every step no cell holds negative water, by
// the model's own state (a wet cell's level less its bed, a dry cell's water), and the water the
// balance counts is the initial condition's within `kept` (relative). `least_held` is the least
// water a cell may hold (m).
void holds_its_water_every_step(const Bowl& b, const GridForm& form, const std::string& what,
                                const std::string& thresholds, double kept = 1e-12,
                                double least_held = 0.0) {
  testing::TempDir t;
  const BowlGrid grid = form.make(b, t);
  const std::vector<double> eta = initial_levels(b, grid);
  const SteppedRun run = stepped_run(b, form, thresholds);
  const double v0 = water(grid, eta);
  ASSERT_FALSE(run.states.empty());
  EXPECT_NEAR(run.states[0].volume / v0 - 1.0, 0.0, 1e-13);
  double least = 0.0;
  int dried = 0;
  std::vector<char> below(run.cells(), 0);
  for (size_t step = 1; step < run.states.size(); ++step) {
    const SteppedRun::State& before = run.states[step - 1];
    const SteppedRun::State& f = run.states[step];
    for (size_t i = 0; i < run.cells(); ++i) {
      const double held = f.iwet[i] == 1 ? f.p[i] * run.gravinv - run.zb[i] : f.hdry[i];
      least = std::min(least, held);
      if (held < 0.0) below[i] = 1;
      dried += before.iwet[i] == 1 && f.iwet[i] == 0 ? 1 : 0;
    }
    EXPECT_NEAR(f.volume / v0 - 1.0, 0.0, kept) << "step " << step;
  }
  std::printf("%s: cells below their bed %d, the most negative depth %.3e m\n", what.c_str(),
              static_cast<int>(std::count(below.begin(), below.end(), 1)), least);
  EXPECT_GT(dried, 0);
  EXPECT_GE(least, least_held);
}

// No cell ever holds negative water, and the water the balance counts stays the initial
// condition's after every step over a period of the rocking, by the model's own state: a wet
// cell's level less its bed, a dry cell's water. The implicit step alone drained thin cells below
// their beds and gave their neighbours the water they did not have: over one period of this bowl
// at the defaults and with the thresholds at 0.01 m, 136 and 238 cells, down to 0.13 m and 0.22 m
// below the bed on the Cartesian grid, 134 and 232 (0.14 m, 0.25 m) on the quadrilateral mesh and
// 244 and 422 (0.14 m, 0.21 m) on the triangle mesh.
TEST_P(OnEveryGridForm, NoCellHoldsNegativeWater) {
  const Bowl b;
  each_threshold([&](const std::string& what, const std::string& thresholds, double) {
    holds_its_water_every_step(b, GetParam(), what, thresholds);
  });
}

// With the three-level time derivative, (1.5 h - 2 h1 + 0.5 h2) / dt, the water of each cell that
// stays wet follows its fluxes and its older level, and the older levels of the step hold what
// the cells held then, but for the trends that cells running dry or drained below their beds by
// their trend hand on to their neighbours, which add up to nothing: where a cell was dry, the
// water it kept, not the level it followed below its bed. Taken as that level, a cell in the step
// after it wet took the rise from it for the trend of its depth: on the bowl's advancing shore,
// of the 34 such steps in the first eight, some ended 0.16 m off the balance. The step runs as
// the time loop's does, its older levels read before the new level is made the old one.
TEST(MovingShoreline, TheThreeLevelStepKeepsTheBalanceOfCellsThatWet) {
  Bowl b;
  b.only_steps = 8;
  test::FlowCase c;
  const BowlGrid grid = cartesian_bowl(b, c.t);
  c.write("bowl.dat", ascii_levels(initial_levels(b, grid, 0.0, true)));
  const std::string cards =
      bowl_cards(b, grid, "INITIAL_CONDITION_FILE bowl.dat\nTEMPORAL_SCHEME THREE-LEVEL\n");
  c.setup(cards.substr(0, cards.find("END_PARAMETERS")));
  FlowModel& m = c.m;
  const GridGeometry& g = m.grid;
  const FlowState& f = m.flow;
  const size_t n = static_cast<size_t>(g.ncells) + 1;
  auto held = [&](int i) {
    return f.iwet(i) == 1 ? f.p(i) * m.hydro.gravinv - g.zb(i) : f.hdry(i);
  };
  // The water and the flag of each cell at the end of the last two steps.
  std::vector<double> w1(n), w2(n), older(n);
  std::vector<int> wet1(n), wet2(n);
  for (int i = 1; i <= g.ncells; ++i) {
    w1[i] = w2[i] = held(i);
    wet1[i] = wet2[i] = f.iwet(i);
  }
  int after_wetting = 0, handed = 0;
  double worst = 0.0, water = 0.0;
  for (int i = 1; i <= g.ncells; ++i) water += g.areap(i) * w1[i];
  for (int step = 1; step <= b.steps(); ++step) {
    flow_timestep(m.clock, c.d, m.solvers.solver_status, m.solvers.residual[0],
                  m.hydro.pres_target_res, m.hydro.implicit_weighting_factor);
    flow_forcing_eval(m, c.d);
    flow_imp(m, c.d);
    for (int i = 1; i <= g.ncells; ++i) older[i] = f.p2(i) * m.hydro.gravinv - g.zb(i);
    flow_update(m);
    double trends = 0.0;  // the trends the older levels hand on, summed over the cells (m3)
    for (int i = 1; i <= g.ncells && step > 1; ++i) {
      trends += g.areap(i) * (older[i] - w2[i]);
      handed += std::fabs(older[i] - w2[i]) > 1e-9 ? 1 : 0;
      if (f.iwet(i) != 1 || wet1[i] != 1) continue;
      double out = 0.0;
      for (int k = 1; k <= g.ncface(i); ++k) out += f.flux1(k, i);
      const double off = 1.5 * held(i) - 2.0 * w1[i] + 0.5 * older[i] + b.dt() * out / g.areap(i);
      worst = std::max(worst, std::fabs(off));
      after_wetting += wet2[i] == 1 ? 0 : 1;
      // The outer iterations leave some 1e-5 m.
      EXPECT_LT(std::fabs(off), 1e-3) << "step " << step << " cell " << i;
    }
    EXPECT_LT(std::fabs(trends), 1e-12 * water) << "step " << step;
    for (int i = 1; i <= g.ncells; ++i) {
      w2[i] = w1[i];
      w1[i] = held(i);
      wet2[i] = wet1[i];
      wet1[i] = f.iwet(i);
    }
  }
  std::printf(
      "largest departure from the balance %.3e m; %d cells in the step after they wet; %d older "
      "levels that took or handed on a trend\n",
      worst, after_wetting, handed);
  EXPECT_GT(after_wetting, 0);
  EXPECT_GT(handed, 0);
}

// The three-level step through whole runs of the program: no cell of the rocking bowl below its
// bed at any output, none holding negative water at the end, and the water the cells hold, wet or
// dry, the initial condition's to round-off. The derivative carries each cell's trend, c (h1 -
// h2), into the step; a cell that ran dry while draining took the share of it still to come
// out of the solve, while the cells it drained into kept rising by theirs, and a draining cell
// whose trend alone lay below its bed ended the step there. Over this period on the Cartesian
// grid the water grew by 2.3e-3, and cells ran dry holding down to 0.026 m below their beds
// (1.8e-3 and 0.064 m with every threshold at 0.01 m; 2.4e-3 and 0.051 m on the triangle mesh).
// All at the default limit of 20 outer iterations: the steps must settle for the water to be
// kept to round-off. Before the correction counted the new level's storage as the three-level
// derivative does, they settled slowly (30 to 45 iterations a step): the triangle mesh, and every
// grid with advection or at 0.01 m, stopped as "Model is divergent" within seven steps, and the
// Cartesian grid at the defaults, its steps accepted at the limit, ended 9.6e-9 off. The cases
// added with that change run half a period, the shoreline advancing on one side and receding on
// the other. The quadrilateral mesh at 0.01 m stopped at its 13th step while a film 0.02 m deep
// on the receding shore, draining into its deep neighbour eleven times what it held in a step,
// swung between two states from one iteration to the next (flow_front_gradient).
struct ThreeLevelCase {
  const char* name;
  size_t form;  // in kGridForms
  const char* cards;
  double drying_depth;
  int steps;  // 0 for the whole period
};
const char* const kAdvection = "ADVECTION_SCHEME EXPONENTIAL\n";
const ThreeLevelCase kThreeLevelCases[] = {
    {"cartesian", 0, "", 0.05, 0},
    {"cartesian_at_0_01_m", 0, kLowThresholds, 0.01, 0},
    {"cartesian_with_advection", 0, kAdvection, 0.05, 0},
    {"telescoping", 1, "", 0.05, 20},
    {"telescoping_at_0_01_m", 1, kLowThresholds, 0.01, 20},
    {"telescoping_with_advection", 1, kAdvection, 0.05, 20},
    {"quadrilateral_mesh", 2, "", 0.05, 0},
    {"quadrilateral_mesh_at_0_01_m", 2, kLowThresholds, 0.01, 20},
    {"quadrilateral_mesh_with_advection", 2, kAdvection, 0.05, 20},
    {"triangle_mesh", 3, "", 0.05, 0},
    {"triangle_mesh_at_0_01_m", 3, kLowThresholds, 0.01, 20},
    {"triangle_mesh_with_advection", 3, kAdvection, 0.05, 20},
};
void PrintTo(const ThreeLevelCase& c, std::ostream* os) { *os << c.name; }
class TheThreeLevelStep : public ::testing::TestWithParam<ThreeLevelCase> {};

TEST_P(TheThreeLevelStep, KeepsTheWaterOfCellsThatDry) {
  const ThreeLevelCase& c = GetParam();
  Bowl b;
  b.only_steps = c.steps;
  testing::TempDir t;
  const Holding h =
      run_holding(b, t, kGridForms[c.form].make(b, t),
                  std::string("TEMPORAL_SCHEME THREE-LEVEL\n") + c.cards, c.drying_depth);
  std::printf("%s: %s", c.name, report(h).c_str());
  EXPECT_EQ(h.cells_below, 0) << report(h);
  EXPECT_GE(h.least_end, -1e-12) << report(h);
  EXPECT_GT(h.dry_end, 0) << report(h);
  EXPECT_LT(std::fabs(h.volume_error), 1e-10) << report(h);
}

// The sediment budget of the three-level step where cells dry, through whole runs of the program
// with a sand bed under friction: what the water column lost over the period against what the
// bed gained. The budget counts a cell's sediment by the step's time derivative, its older depth
// that of two steps back; but the trends of the cells drying in a step are handed on to their
// neighbours' older levels (see above), and the step's continuity counts that water as theirs.
// Read without it, the budget closed to -0.48, -0.85 and -0.65 % on the Cartesian grid, the
// triangle mesh and the quadrilateral mesh, against 0.031, -0.018 and 0.028 % with two levels;
// read with it, to -0.082, -0.35 and -0.15 %. Since the sediment's storage counts the water the
// cells hold and its trends are handed on with the water's (TheSandBed, below), -0.0044, -0.0080
// and -0.0078 %.
// The bowl with a sand bed under friction, the sediment budget on: the program's run of it.
ProgramRun sand_bed_run(const Bowl& b, const testing::TempDir& t, const BowlGrid& grid,
                        const std::string& cards) {
  t.write("bowl.dat", ascii_levels(initial_levels(b, grid, 0.0, true)));
  t.write("case.kvcards",
          bowl_cards(b, grid,
                     "INITIAL_CONDITION_FILE bowl.dat\n" + cards +
                         "MANNINGS_N_CONSTANT 0.02\nCALC_SEDIMENT_TRANSPORT ON\n"
                         "TRANSPORT_FORMULA SOULSBY\nCONSTANT_GRAIN_SIZE 0.2\n"
                         "GLOBAL_SEDIMENT_BUDGET ON\n"));
  ProgramRun run = shared_run(t);
  EXPECT_EQ(run.status, 0) << run.screen();
  return run;
}

// The cumulative line of a run's last sediment budget: the bed's loss (m3, positive) and the
// balance in per cent of the volumes moved.
struct BudgetLine {
  double eroded = 0.0;
  double error = 1e30;
};

BudgetLine cumulative_budget(const ProgramRun& run) {
  // Storage, net efflux, erosion, deposition, balance, and the balance in per cent.
  std::istringstream diag(testing::read_file(run.file("KAV_DIAG.txt")));
  std::string line;
  bool table = false;
  BudgetLine r;
  while (std::getline(diag, line)) {
    if (line.rfind(" Sediment Balance Volumes", 0) == 0) table = true;
    if (!table || line.rfind(" Cumulative ", 0) != 0) continue;
    std::istringstream v(line.substr(11));
    std::array<double, 6> f{};
    for (double& x : f) v >> x;
    r.eroded = -f[2];
    r.error = f[5];
    table = false;
  }
  return r;
}

double sediment_budget_error(const Bowl& b, const testing::TempDir& t, const BowlGrid& grid,
                             const std::string& cards) {
  const BudgetLine l = cumulative_budget(sand_bed_run(b, t, grid, cards));
  EXPECT_GT(l.eroded, 1e3) << "the bed moved too little to test the budget";
  return l.error;
}

class TheThreeLevelSedimentBudget : public ::testing::TestWithParam<ThreeLevelCase> {};

TEST_P(TheThreeLevelSedimentBudget, CountsTheTrendsHandedOn) {
  const Bowl b;
  const ThreeLevelCase& c = GetParam();
  std::array<double, 2> error{};  // with three levels, with two
  for (size_t k = 0; k < error.size(); ++k) {
    testing::TempDir t;
    const std::string scheme = k == 0 ? "TEMPORAL_SCHEME THREE-LEVEL\n" : "";
    error[k] = sediment_budget_error(b, t, kGridForms[c.form].make(b, t),
                                     scheme + "HYDRO_MAX_ITER 100\n" + c.cards);
  }
  std::printf("%s: the sediment budget's cumulative error %.4f %% (two levels: %.4f %%)\n",
              c.name, error[0], error[1]);
  EXPECT_LT(std::fabs(error[0]), std::fabs(error[1]) + 0.4);
}

// The grid forms of the cases above, at the defaults.
INSTANTIATE_TEST_SUITE_P(MovingShoreline, TheThreeLevelSedimentBudget,
                         ::testing::Values(kThreeLevelCases[0], kThreeLevelCases[9],
                                           kThreeLevelCases[6]),
                         [](const ::testing::TestParamInfo<ThreeLevelCase>& info) {
                           return std::string(info.param.name);
                         });

// The sediment of the bowl at the end of a run (solid m3, the default density 2650 kg/m3 and
// porosity 0.4), from its hot-start file: what the water column holds, a wet cell to its level and
// a dry one in the water it keeps, at the concentration over the total-load correction factor;
// and what the bed gained since the start.
struct SedimentHeld {
  double suspended = 0.0;
  double bed = 0.0;
};

SedimentHeld sediment_held(const ProgramRun& run, const BowlGrid& grid) {
  const std::string file = run.file("Hot_Start.h5");
  const std::string group = grid.cell_nodes.empty() ? "Datasets/" : "Datasets/Cells/";
  SedimentHeld r;
  std::vector<testing::Stored> sets;
  for (const char* name :
       {"Water_Pressure", "Wet", "Hdry", "Concentration", "Correction_Factor", "Depth"}) {
    sets.push_back(testing::read_stored(file, group + name));
    EXPECT_TRUE(sets.back().found) << file << ": " << name;
    if (!sets.back().found) return r;
  }
  auto at = [&](size_t set, size_t c) { return sets[set].rows.back()[c]; };
  for (size_t c = 0; c < grid.size(); ++c) {
    const double bed = -at(5, c);
    const double held = at(1, c) > 0.5 ? at(0, c) / kGrav - bed : at(2, c);
    r.suspended += grid.area[c] * held * at(3, c) / at(4, c) / 2650.0;
    r.bed += grid.area[c] * 0.6 * (bed - grid.bed[c]);
  }
  return r;
}

// The sand bed of the bowl keeps its sediment where the shoreline dries and wets cells, on every
// grid form and with either time scheme: the water column starts clear, so what it holds at the
// end and what the bed gained sum to nothing. The three-level derivative, a S - b S1 + c S2 with
// b = a + c, keeps a S - c S1 with the bed instead, S1 the water column a step before the end
// (a run one step shorter). The budget of the program counts the same sediment, so its
// cumulative error stays near zero too.
// What is left: the bed update rescales a cell's concentration to the new depth only where both
// depths exceed twice the drying depth, so a shallower cell's load moves with its bed (0.006 to
// 0.036 m3 of some 7,000 m3 eroded over the period with two levels, 5e-6 of it); with three
// levels, besides, the extrapolated concentration of a cell running dry in the step reaches the
// cap of 200 kg/m3 at two steps of the period, and the sediment iterations stop at their limit
// there (0.4 to 1.2 m3 without the cap, 1.3 to 3.5 m3 with it, of some 15,000 m3, 2.4e-4).
// Before, the water column lost 1.7 to 2.3 % of the eroded volume with two levels, 1.9 to 2.8 %
// with three: a cell running dry in the step counted its sediment at the least depth (0.05 m)
// while it held less, a wetting one at the depth it had followed while dry, the concentration of
// a dry cell, whose kept water holds sediment too, was overwritten with a wet neighbour's, and
// with three levels the trends of cells that dried were lost.
struct SandBedCase {
  const char* name;
  size_t form;  // in kGridForms
  bool three_levels;
};
const SandBedCase kSandBedCases[] = {
    {"cartesian", 0, false},          {"cartesian_three_levels", 0, true},
    {"telescoping", 1, false},        {"telescoping_three_levels", 1, true},
    {"quadrilateral_mesh", 2, false}, {"quadrilateral_mesh_three_levels", 2, true},
    {"triangle_mesh", 3, false},      {"triangle_mesh_three_levels", 3, true},
};
void PrintTo(const SandBedCase& c, std::ostream* os) { *os << c.name; }
class TheSandBed : public ::testing::TestWithParam<SandBedCase> {};

TEST_P(TheSandBed, KeepsItsSedimentWhereCellsDryAndWet) {
  const SandBedCase& c = GetParam();
  const std::string scheme = c.three_levels ? "TEMPORAL_SCHEME THREE-LEVEL\n" : "";
  const Bowl b;
  testing::TempDir t;
  const BowlGrid grid = kGridForms[c.form].make(b, t);
  const ProgramRun run = sand_bed_run(b, t, grid, scheme);
  const SedimentHeld end = sediment_held(run, grid);
  const BudgetLine budget = cumulative_budget(run);
  double kept = end.suspended + end.bed;
  if (c.three_levels) {
    Bowl shorter = b;
    shorter.only_steps = b.steps() - 1;
    testing::TempDir ts;
    const BowlGrid g1 = kGridForms[c.form].make(shorter, ts);
    const SedimentHeld before = sediment_held(sand_bed_run(shorter, ts, g1, scheme), g1);
    kept = 1.5 * end.suspended - 0.5 * before.suspended + end.bed;
  }
  std::printf(
      "%s: suspended %.6f m3, bed %+.6f m3, eroded %.3f m3: sediment gained %.3e m3 (%.2e of the "
      "eroded); the budget's cumulative error %.4f %%\n",
      c.name, end.suspended, end.bed, budget.eroded, kept, kept / budget.eroded, budget.error);
  EXPECT_GT(budget.eroded, 1e3) << "the bed moved too little to test the sediment kept";
  EXPECT_LT(std::fabs(kept), (c.three_levels ? 5e-4 : 1e-5) * budget.eroded);
  EXPECT_LT(std::fabs(budget.error), c.three_levels ? 0.03 : 0.002);
}

INSTANTIATE_TEST_SUITE_P(MovingShoreline, TheSandBed, ::testing::ValuesIn(kSandBedCases),
                         [](const ::testing::TestParamInfo<SandBedCase>& info) {
                           return std::string(info.param.name);
                         });

// Salt in the rocking bowl, stepped in the test, on every grid form with either time scheme:
// the salt the cells hold, a wet cell in the water to its level and a dry one in the water it
// keeps, stays what it was, with three levels a M - c M1 of the levels now and a step before
// (the initial condition stands at both old levels). The salinity rises from west to east across
// the shore, so that what a cell drying or wetting counts shows. The salinity iterations run to
// round-off here: at their tolerance (a residual of 1e-5) each step leaves up to 2e-6 of the salt,
// which would hide what drying cells lose. Kept to 1e-13 to 3e-13; before, 5.0e-6 to 8.1e-6 was
// lost over the period (a dry cell took its wet neighbours' mean, a wetting one counted the depth
// it followed while dry, and with three levels the trends of cells that dried were lost).
class TheSalinity : public ::testing::TestWithParam<SandBedCase> {};

TEST_P(TheSalinity, IsKeptWhereCellsDryAndWet) {
  const SandBedCase& c = GetParam();
  const Bowl b;
  test::FlowCase fc;
  const BowlGrid grid = kGridForms[c.form].make(b, fc.t);
  fc.write("bowl.dat", ascii_levels(initial_levels(b, grid, 0.0, true)));
  const std::string scheme = c.three_levels ? "TEMPORAL_SCHEME THREE-LEVEL\n" : "";
  std::string cards =
      bowl_cards(b, grid, "INITIAL_CONDITION_FILE bowl.dat\nCALC_SALINITY ON\n" + scheme);
  fc.setup(cards.substr(0, cards.find("END_PARAMETERS")));
  const GridGeometry& g = fc.m.grid;
  const FlowState& f = fc.m.flow;
  SalState& st = fc.m.sal_state;
  fc.m.sal.sal_tol = 1e-13;
  fc.m.sal.sal_maxit = 300;
  const double centre = 0.5 * b.n * b.dx;  // of the grid's frame
  for (int i = 1; i <= g.ncellsD; ++i)
    st.sal(i) = st.sal1(i) = st.sal2(i) = 20.0 + 10.0 * std::tanh((g.x(i) - centre) / 300.0);
  auto salt = [&] {
    double m = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
      const double held = f.iwet(i) == 1 ? f.p(i) * fc.m.hydro.gravinv - g.zb(i) : f.hdry(i);
      m += g.areap(i) * held * st.sal(i);
    }
    return m;
  };
  const double m0 = salt();
  double before = m0, kept = 0.0, worst = 0.0;
  for (int n = 1; n <= b.steps(); ++n) {
    fc.step();
    const double now = salt();
    kept = c.three_levels ? 1.5 * now - 0.5 * before : now;
    worst = std::max(worst, std::fabs(kept / m0 - 1.0));
    before = now;
  }
  std::printf("%s: salt kept to %.3e at the end, %.3e at worst\n", c.name, kept / m0 - 1.0, worst);
  EXPECT_LT(worst, 1e-11);
}

INSTANTIATE_TEST_SUITE_P(MovingShoreline, TheSalinity, ::testing::ValuesIn(kSandBedCases),
                         [](const ::testing::TestParamInfo<SandBedCase>& info) {
                           return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(MovingShoreline, TheThreeLevelStep, ::testing::ValuesIn(kThreeLevelCases),
                         [](const ::testing::TestParamInfo<ThreeLevelCase>& info) {
                           return std::string(info.param.name);
                         });

// The same through whole runs of the program, read back from its outputs: no cell of the rocking
// bowl below its bed at any output, none holding negative water at the end, and the water the
// cells hold, wet or dry, the initial condition's to round-off.
TEST_P(OnEveryGridForm, NoCellHoldsNegativeWaterInAWholeRun) {
  const Bowl b;
  each_threshold([&](const std::string& what, const std::string& thresholds, double dry) {
    testing::TempDir t;
    const Holding h = run_holding(b, t, GetParam().make(b, t), thresholds, dry);
    std::printf("%s: %s", what.c_str(), report(h).c_str());
    EXPECT_EQ(h.cells_below, 0) << report(h);
    // The test's beds are the program's to round-off.
    EXPECT_GE(h.least_end, -1e-12) << report(h);
    EXPECT_GT(h.dry_end, 0) << report(h);
    EXPECT_LT(std::fabs(h.volume_error), 1e-12) << report(h);
  });
}

// A lake at rest in the bowl stays at rest through a whole run: no current, the level of every
// cell under water the lake's, no cell below its bed.
TEST_P(OnEveryGridForm, ALakeAtRestStaysAtRestInAWholeRun) {
  Bowl b;
  b.e = 0.0;
  b.steps_per_period = 10;
  each_threshold([&](const std::string&, const std::string& thresholds, double dry) {
    testing::TempDir t;
    const Holding h = run_holding(b, t, GetParam().make(b, t), thresholds, dry);
    EXPECT_EQ(h.cells_below, 0) << report(h);
    EXPECT_LT(h.fastest, 1e-9) << report(h);
    EXPECT_LT(h.level_off, 1e-9) << report(h);
    EXPECT_LT(std::fabs(h.volume_error), 1e-12) << report(h);
  });
}

INSTANTIATE_TEST_SUITE_P(MovingShoreline, OnEveryGridForm, ::testing::ValuesIn(kGridForms),
                         [](const ::testing::TestParamInfo<GridForm>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// What a grid of the bowl is held to beyond its water: no cell faster than `fastest` times the
// exact amplitude at any output, the current across the axis inside within `cross_flow` of it,
// the rocking damped within `damping` a period of the time scheme's damping.
struct MeshSpeeds {
  int cut_every = 1;  // mesh_bowl's squares cut into triangles
  double fastest = 1.35;
  double cross_flow = 0.05;
  double damping = 0.015;
};

// The bowl on a grid (`make` builds it, `name` says which) at the thresholds given: its speeds
// within the bounds, the water kept.
void speeds_no_water(const Bowl& b, const std::string& name,
                     const std::function<BowlGrid(const testing::TempDir&)>& make,
                     const MeshSpeeds& m, const char* thresholds) {
  SCOPED_TRACE(name + (*thresholds ? ", 0.01 m" : ", defaults"));
  testing::TempDir t;
  const BowlGrid grid = make(t);
  const Holding h = run_holding(b, t, grid, thresholds, *thresholds ? 0.01 : 0.05);
  const Figures f = measure(h.run, b, grid, water(grid, initial_levels(b, grid)));
  const std::string r = report(h) + report(f, b);
  std::printf("%g m, %s, %s:\n%s", b.dx, name.c_str(), *thresholds ? "0.01 m" : "defaults",
              r.c_str());
  EXPECT_EQ(h.records, static_cast<size_t>(b.steps() + 1)) << r;
  EXPECT_LT(h.fastest / b.speed(), m.fastest) << r;
  EXPECT_LT(f.max_speed, m.fastest) << r;
  EXPECT_LT(f.cross_flow, m.cross_flow) << r;
  EXPECT_LT(std::fabs(f.volume_error), 1e-11) << r;
  ASSERT_EQ(f.decay.size(), 1u) << r;
  EXPECT_NEAR(f.decay[0], b.scheme_factor(), m.damping) << r;
}

// The bowl on a mesh at the default thresholds and with every drying threshold at 0.01 m (or
// those of `each`): its speeds within the bounds, the water kept.
void speeds_no_water_on_a_mesh(const Bowl& b, const MeshSpeeds& m,
                               std::initializer_list<const char*> each = {"", kLowThresholds}) {
  for (const char* thresholds : each)
    speeds_no_water(
        b, fmt::format("squares cut every {}", m.cut_every),
        [&](const testing::TempDir& t) { return mesh_bowl(b, t, m.cut_every); }, m, thresholds);
}

// On a triangle mesh no cell runs faster than 1.35 times the exact amplitude, at any output. A
// thin layer left on the slope of the bowl by the falling level drained into a neighbour standing
// at its own bed, far below, and took the difference of the two levels, the step of the bed, for
// the slope of the water: at 0.01 m a layer of 0.02 m ran down at 4.9 m/s, 3.1 times the
// amplitude. With the levels compared over the higher of the two beds that fell to 1.79 (1.76 at
// the defaults): a triangle the shoreline wets along the flanks started from rest while the water
// around it ran at the full current, and kept that lag along the shore for the rest of the
// period. Taking the current of the water that fills it, the fastest cell ran at 1.22 and 1.28
// times the amplitude; with the triangles at the front taking no more slope than the water around
// them (flow_front_gradient), at 1.15 and 1.23.
TEST(MovingShoreline, LowDryingThresholdsSpeedNoWaterOnATriangleMesh) {
  speeds_no_water_on_a_mesh(Bowl(), {});
}

// The same at 25 m cells and 80 steps a period, at the default thresholds (35 to 45 s in the
// Release build, three minutes under the sanitizers). A triangle that wet behind the water piled
// at the front took its level's departure from the plane, about the drying depth, over a cell
// half as wide as at 50 m, for a slope against the flow, and ran 0.8 m/s behind the flow for
// good: the fastest cell ran at 1.55 times the amplitude at the defaults (1.39 at 0.01 m, within
// the bound before as after: 1.30 now). Taking no more slope than the water around it, 1.17.
TEST(MovingShoreline, LowDryingThresholdsSpeedNoWaterOnATriangleMeshOfHalfTheSize) {
  Bowl b;
  b.dx = 25.0;
  b.n = 96;
  b.steps_per_period = 80;
  MeshSpeeds m;
  m.fastest = 1.5;
  speeds_no_water_on_a_mesh(b, m, {""});
}

// The squares of a mesh, and a mesh of squares and triangles, at the default thresholds. A square
// that wet took no current from the water that filled it, and one at the front its own level's
// departure from the plane for its slope: the fastest square ran at 1.42 times the amplitude on
// the mesh of squares and at 1.79 on the mesh with every second square cut (1.35 and 1.61 at the
// nodes); 1.23 and 1.18 now, the current across the axis inside 0.062 and 0.111 of the amplitude
// (0.049 and 0.105 now).
TEST(MovingShoreline, TheSquaresOfAMeshSpeedNoWater) {
  for (const MeshSpeeds& m : {MeshSpeeds{0, 1.3, 0.06, 0.025}, MeshSpeeds{2, 1.3, 0.12, 0.045}}) {
    SCOPED_TRACE(m.cut_every);
    speeds_no_water_on_a_mesh(Bowl(), m, {""});
  }
}

// The cells of a Cartesian and of a telescoping grid at 25 m, at the default thresholds and with
// every one at 0.01 m. A thin cell of the rim on the bowl's flanks wet from rest while the flow
// ran at 1.45 m/s, and kept 0.9 m/s of that lag: at the flow's turn it ran at 1.39 times the
// amplitude on either grid at the defaults (1.46 at 0.01 m; 1.58 and 1.69 at 12.5 m cells), the
// current across the axis inside at 0.08 of it, the rocking damped 0.02 a period more than the
// time scheme. Taking the current of the water that fills it, and wherever a face neighbour is
// dry no steeper gradient than the water around it: 1.13 on the Cartesian grid at the defaults,
// 1.18 on the telescoping grid at 0.01 m, the current across 0.04 and 0.05, the damping 0.01.
TEST(MovingShoreline, TheCellsOfACartesianOrTelescopingGridSpeedNoWater) {
  Bowl b;
  b.dx = 25.0;
  b.n = 96;
  b.steps_per_period = 80;
  const MeshSpeeds m{0, 1.25, 0.06, 0.015};
  speeds_no_water(
      b, kGridForms[0].name, [&](const testing::TempDir& t) { return cartesian_bowl(b, t); }, m,
      "");
  speeds_no_water(
      b, kGridForms[1].name,
      [&](const testing::TempDir& t) { return telescoping_bowl(b, t, 600.0); }, m, kLowThresholds);
}

// The bowl with the advection of momentum a user runs with (upwind) and every drying threshold at
// 0.01 m. A film left on the slope by the falling level, drained below its bed within the outer
// iteration, took its momentum from the millimetres it had held while its faces carried out many
// times that: the fluxes of its faces turned with the sign of its inflow from one iteration to
// the next, and the telescoping grid stopped at the 19th step as "Model is divergent". On the
// triangle mesh a layer of a centimetre or two drained from the slope into water standing below
// its bed took the step of the bed for the slope of the water, and the run stopped at the fifth
// step; with the levels compared over the higher bed (where one of them lies below it) it drains
// by its own depth. Each run now completes with no cell below its bed at any output and none
// holding negative water at the end, the water the cells hold (wet or dry) the initial condition's
// to round-off, the largest current within 1.5 times the exact amplitude and the damping near the
// time scheme's.
TEST(MovingShoreline, LowDryingThresholdsWithAdvectionRunToTheEnd) {
  const Bowl b;
  const std::string cards = std::string(kLowThresholds) + "ADVECTION_SCHEME UPWIND\n";
  // The telescoping grid and both meshes (the Cartesian grid completed before too).
  for (const GridForm& form : {kGridForms[1], kGridForms[2], kGridForms[3]}) {
    SCOPED_TRACE(form.name);
    testing::TempDir t;
    const BowlGrid grid = form.make(b, t);
    const Holding h = run_holding(b, t, grid, cards, 0.01);
    const Figures f = measure(h.run, b, grid, water(grid, initial_levels(b, grid)));
    const std::string r = report(h) + report(f, b);
    std::printf("%s:\n%s", form.name, r.c_str());
    EXPECT_EQ(h.records, static_cast<size_t>(b.steps() + 1)) << r;
    EXPECT_EQ(h.cells_below, 0) << r;
    EXPECT_GE(h.least_end, -1e-12) << r;
    EXPECT_GT(h.dry_end, 0) << r;
    EXPECT_LT(std::fabs(h.volume_error), 1e-11) << r;
    EXPECT_LT(h.fastest / b.speed(), 1.5) << r;
    EXPECT_LT(f.max_speed, 1.5) << r;
    ASSERT_EQ(f.decay.size(), 1u) << r;
    EXPECT_NEAR(f.decay[0], b.scheme_factor(), 0.03) << r;
  }
}

// The bowl on the mesh with every third square cut into two triangles, without the advection of
// momentum, at the default thresholds and with every one at 0.01 m: stepped in the test, no cell
// holds negative water after any step and the water stays the initial condition's to round-off;
// run whole, it reaches the end with no cell below its bed at any output. At 0.01 m a triangle
// on the slope holding 0.0114 m, drained 0.17 m below its bed by the outer iteration through its
// one wet face, swung with that face's depth from one iteration to the next, and the run stopped
// at its 13th step as "Model is divergent".
TEST(MovingShoreline, LowDryingThresholdsRunToTheEndOnSquaresAndTriangles) {
  const Bowl b;
  const GridForm form{"squares and triangles",
                      [](const Bowl& b, const testing::TempDir& t) { return mesh_bowl(b, t, 3); }};
  for (const char* thresholds : {"", kLowThresholds}) {
    const std::string what = fmt::format("{}, {}", form.name, *thresholds ? "0.01 m" : "defaults");
    SCOPED_TRACE(what);
    holds_its_water_every_step(b, form, what, thresholds);
    testing::TempDir t;
    const Holding h = run_holding(b, t, form.make(b, t), thresholds, *thresholds ? 0.01 : 0.05);
    std::printf("%s: %s", what.c_str(), report(h).c_str());
    EXPECT_EQ(h.records, static_cast<size_t>(b.steps() + 1)) << report(h);
    EXPECT_EQ(h.cells_below, 0) << report(h);
    EXPECT_GE(h.least_end, -1e-12) << report(h);
    EXPECT_GT(h.dry_end, 0) << report(h);
    EXPECT_LT(std::fabs(h.volume_error), 1e-12) << report(h);
  }
}

// The same bowl on the triangle mesh, stepped in the test: the water is kept within 1e-11 of the
// bowl's after every step, as the whole runs above keep it on every grid form with advection at
// these thresholds (7.6e-12 at worst here, 1.2e-12 at best), and no cell holds negative water
// after any step. Two cells (a mirror pair) that wet in the 20th step with no water of their own
// and no flux through any face ended it 1.1e-6 m below their beds and ran dry holding that: the
// outer iterations left each 1.4e-3 m3 short of what its storage and fluxes give, and its wet
// neighbour 4.3e-3 m3 over, and flow_keep_water had no outflow of theirs to cut. They now take
// the water back from the neighbour holding it. A cell the outer iteration drained below its own
// bed, next to a wet cell lower down, once compared the two levels over the higher bed, where
// both lie below it: its face then carried no flux the pressure correction could change, the
// outer iterations ended with a continuity residual a thousand times the usual, and the water it
// left unbalanced was lost or gained (3e-10 of the bowl's water in 40 steps without advection).
TEST(MovingShoreline, LowDryingThresholdsWithAdvectionKeepTheWaterOfEveryStepOnATriangleMesh) {
  holds_its_water_every_step(Bowl(), kGridForms[3], "triangle mesh, 0.01 m, advection",
                             std::string(kLowThresholds) + "ADVECTION_SCHEME UPWIND\n", 1e-11);
}

// Cells that start dry hold the water their level gives, whichever way the run starts: from an
// ASCII initial condition, from a model data file that keeps no dry-cell water, and from a level
// set on a cold start. A thin film on the slope above the shoreline starts dry with its water.
// The water the model holds, as its balance counts it, stays the initial condition's over the
// first steps, while the shoreline moves.
TEST(MovingShoreline, CellsThatStartDryHoldTheWaterTheirLevelGives) {
  const Bowl b;
  testing::TempDir grid_folder;
  const BowlGrid cart = cartesian_bowl(b, grid_folder);
  const std::vector<double> eta = initial_levels(b, cart, 0.03);
  const double v0 = water(cart, eta);
  std::string cards = bowl_cards(b, cart, "");
  cards = cards.substr(0, cards.find("END_PARAMETERS"));
  for (const std::string start : {"ascii", "model data file", "cold"}) {
    SCOPED_TRACE(start);
    test::FlowCase c;
    c.write("case.cart", testing::read_file(grid_folder.file("case.cart")));
    if (start == "ascii") {
      c.write("bowl.dat", ascii_levels(eta));
      c.setup(cards + "INITIAL_CONDITION_FILE bowl.dat\n");
    } else if (start == "model data file") {
      test::FlowCase grid;
      grid.write("case.cart", testing::read_file(grid_folder.file("case.cart")));
      grid.setup(cards);
      const GridGeometry& g = grid.m.grid;
      Array1<double> level(g.ncellsD, 0.0);
      for (int i = 1; i <= g.ncells; ++i) level(i) = eta[static_cast<size_t>(i - 1)];
      const Array1<int> all_wet(g.ncellsD, 1);
      KoraTarget kt{g, all_wet, 0.0, 0};
      kt.double_values = true;
      write_kora_scal(kt, c.file("bowl.h5"), "Datasets/", "Water_Elevation", level, "m", 0.0, 1,
                      grid.d);
      c.setup(cards + "INITIAL_CONDITION_FILE bowl.h5\n");
    } else {
      c.setup(cards);
      c.set_level([&](double x, double y) {
        const int i = static_cast<int>(x / b.dx) + 1, j = static_cast<int>(y / b.dx) + 1;
        return eta[static_cast<size_t>((j - 1) * b.n + i - 1)];
      });
    }
    int dry_with_water = 0;
    for (int i = 1; i <= c.m.grid.ncells; ++i)
      dry_with_water += c.m.flow.iwet(i) == 0 && c.m.flow.hdry(i) > 0.0 ? 1 : 0;
    EXPECT_GT(dry_with_water, 0);
    EXPECT_NEAR(c.volume() / v0 - 1.0, 0.0, 1e-13);
    int wetted = 0;
    for (int step = 1; step <= 10; ++step) {
      const Array1<int> before = c.m.flow.iwet;
      c.step();
      for (int i = 1; i <= c.m.grid.ncells; ++i) wetted += c.m.flow.iwet(i) > before(i) ? 1 : 0;
      EXPECT_NEAR(c.volume() / v0 - 1.0, 0.0, 1e-12) << "step " << step;
    }
    EXPECT_GT(wetted, 0);
  }
}

// Water left on the slope when the shoreline falls may be cut off from the rest: a wet cell whose
// faces lead only to dry cells and to each other. Its level has no slope to follow, so its current
// must not grow. On the triangle mesh with every threshold at 0.01 m, a pair of such triangles
// 0.02 m deep, beside wet cells 1.2 m lower that they touched only at a node, took the slope to
// those cells as their own and gained g times it every step: 14.4 m/s, 9.2 times the amplitude,
// with no water through any of their faces. No cell whose faces carried no water over a step is
// faster after it, and the fastest current anywhere is 4.9 m/s, 3.1 times the amplitude: a thin
// triangle still drains through a face whose downhill cell lies at its bed, its level 0.7 m above
// that cell's (the bound keeps a margin of a tenth over that figure).
TEST(MovingShoreline, WaterCutOffOnTheSlopeGainsNoCurrent) {
  const Bowl b;
  const SteppedRun run = stepped_run(b, kGridForms[3], kLowThresholds);
  double fastest = 0.0;
  int cut_off = 0;
  for (size_t step = 1; step < run.states.size(); ++step) {
    const SteppedRun::State& before = run.states[step - 1];
    const SteppedRun::State& f = run.states[step];
    for (size_t i = 0; i < run.cells(); ++i) {
      if (f.iwet[i] != 1) continue;
      const double speed = std::hypot(f.u[i], f.v[i]);
      fastest = std::max(fastest, speed);
      bool carries = false;
      for (int k = 1; k <= run.ncface[i]; ++k)
        carries = carries || std::fabs(run.flux(step, i, k)) > 1e-9;
      if (carries) continue;
      ++cut_off;
      EXPECT_LE(speed, std::hypot(before.u[i], before.v[i]) + 1e-9)
          << "cell " << i + 1 << " step " << step;
    }
  }
  std::printf("fastest current %.3f m/s (%.3f of the amplitude); cut-off cell steps %d\n", fastest,
              fastest / b.speed(), cut_off);
  EXPECT_GT(cut_off, 0);
  EXPECT_LT(fastest / b.speed(), 3.5);
}

// A puddle on a slope, two triangles of one square, touching a lake of two triangles lower down
// only at a node: the two squares beside both stand high and dry. Both stay at rest.
TEST(MovingShoreline, APuddleTouchingALakeAtANodeStaysAtRest) {
  const double dx = 10.0;
  testing::MeshBuilder mesh;
  // Two by two squares on a bed rising 0.05 m a metre towards the north-east; the north-west and
  // south-east corners of the block stand 10 m high.
  auto n = [&](int i, int j) {
    const bool ridge = (i == 0 && j == 2) || (i == 2 && j == 0);
    return mesh.node(i * dx, j * dx, ridge ? -10.0 : -0.05 * dx * (i + j));
  };
  mesh.element({n(0, 0), n(1, 0), n(1, 1)});
  mesh.element({n(0, 0), n(1, 1), n(0, 1)});
  mesh.element({n(1, 0), n(2, 0), n(2, 1), n(1, 1)});
  mesh.element({n(0, 1), n(1, 1), n(1, 2), n(0, 2)});
  mesh.element({n(1, 1), n(2, 1), n(2, 2)});
  mesh.element({n(1, 1), n(2, 2), n(1, 2)});
  test::FlowCase c;
  c.write("case.2dm", mesh.text());
  c.setup(
      "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\nHYDRO_TIMESTEP 10 sec\n"
      "SIMULATION_DURATION 1.0 hrs\nRAMP_DURATION 0.0 days\nTURBULENCE_MODEL CONSTANT\n"
      "EDDY_VISCOSITY_CONSTANT 0.0\nUSE_ADVECTION_TERMS OFF\nUSE_MIXING_TERMS OFF\n"
      "BOTTOM_FRICTION_COEF_CONSTANT 0.0\nVARIABLE_TIMESTEP OFF\n" +
      std::string(kLowThresholds));
  // Both pairs lie 0.1 m deep on beds 0.5 m and 1.5 m up.
  const double lake = 0.6, puddle = 1.6;
  auto level = [&](double x, double y) {
    return x + y < 1.5 * dx ? lake : x + y > 2.5 * dx ? puddle : 0.0;
  };
  c.set_level(level);
  const GridGeometry& g = c.m.grid;
  const FlowState& f = c.m.flow;
  int wet = 0;
  for (int i = 1; i <= g.ncells; ++i) wet += f.iwet(i);
  ASSERT_EQ(wet, 4);
  double fastest = 0.0;
  for (int step = 1; step <= 20; ++step) {
    c.step();
    for (int i = 1; i <= g.ncells; ++i) {
      if (g.ncface(i) == 4) {
        EXPECT_EQ(f.iwet(i), 0) << "cell " << i << " step " << step;
        continue;
      }
      EXPECT_NEAR(f.p(i) * c.m.hydro.gravinv, level(g.x(i), g.y(i)), 1e-9)
          << "cell " << i << " step " << step;
      fastest = std::max(fastest, std::hypot(f.u(i), f.v(i)));
    }
  }
  EXPECT_LT(fastest, 1e-9);
}

// A tide running up a plane beach and back, run by the program from its files: a channel three
// cells wide whose bed rises uniformly from 3.9 m below the datum at its west end, a water-level
// boundary, to 2 m above it at its east end; the tide's level at the boundary is -A cos wt. The
// tide is long against the time a long wave takes to cross the beach (its wavelength over the
// beach's length about 100), so the exact answer is the long-tide limit: the surface stays flat
// at the boundary's level, the shoreline lies where the bed meets it, x0 + level / s, and the
// current is uniform, the rise of the level over the slope, at most A w / s. The run starts from
// an ASCII initial condition (the low-water level where it lies above the bed, the bed where it
// does not) and writes the levels and currents of every step and its own water balance.
// - The balance of storage and the boundary's flux holds to the outer iterations' convergence
//   (2.9e-7 of the storage moved; the same beach kept wet throughout, x0 moved offshore, shows
//   2.3e-6), so the moving shoreline adds nothing of its own.
// - A cell wets at the end of the step in which the level passes its bed, so the shoreline keeps
//   within a cell of the exact one plus one step's travel of the exact shoreline, and is back at
//   the exact one at low water.
// - The last wet cell of a row stores water over its whole area, while the exact beach holds
//   only a wedge there: as it fills or drains that water crosses its seaward face, a tenth of a
//   metre deep, and the current there reaches up to 1.75 times the exact largest (in the cell
//   about to dry, on the ebb), the rest of the beach within a few per cent of the exact current.
//   The bound holds it where it stands.
TEST(MovingShoreline, TideRunningUpAPlaneBeach) {
  const int nx = 30, ny = 3;
  const double dx = 100.0, slope = 0.002, x0 = 2000.0, amp = 1.0;
  const double period = 12.0 * 3600.0, dt = 600.0;
  const int steps = static_cast<int>(std::lround(period / dt));
  const double omega = 2.0 * kPi / period;
  auto tide = [&](double t) { return -amp * std::cos(omega * t); };
  auto bed = [&](int i) { return -slope * (x0 - (i - 0.5) * dx); };
  testing::TempDir t;
  t.write("case.cart", test::cart_grid(nx, ny, dx, dx, [&](int i, int) { return -bed(i); }));
  std::string west = fmt::format("1\n{}\n", ny);
  for (int j = 0; j < ny; ++j) west += fmt::format("{} ", j * nx + 1);
  t.write("west.bid", west + "\n");
  std::string curve = fmt::format("XYS 1 {} tide\n", steps + 1);
  for (int n = 0; n <= steps; ++n)
    curve += fmt::format("{:.17g} {:.17g}\n", n * dt / 3600.0, tide(n * dt));
  t.write("tide.xys", curve);
  std::vector<double> eta;
  for (int j = 0; j < ny; ++j)
    for (int i = 1; i <= nx; ++i) eta.push_back(std::max(tide(0.0), bed(i)));
  t.write("beach.dat", ascii_levels(eta));
  t.write("case.kvcards",
          fmt::format("GRID_FILE case.cart\nHYDRO_TIMESTEP {} sec\nSIMULATION_DURATION {} hrs\n"
                      "RAMP_DURATION 0.0 days\nTURBULENCE_MODEL CONSTANT\n"
                      "EDDY_VISCOSITY_CONSTANT 0.0\nUSE_ADVECTION_TERMS OFF\n"
                      "USE_MIXING_TERMS OFF\nBOTTOM_FRICTION_COEF_CONSTANT 0.0\n"
                      "VARIABLE_TIMESTEP OFF\nWATER_BALANCE ON\n"
                      "INITIAL_CONDITION_FILE beach.dat\n"
                      "TIME_LIST_1 1 0.0 {} {} sec\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
                      "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n"
                      "    WSE_CURVE tide.xys\n  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n",
                      dt, period / 3600.0, period, dt));
  ASSERT_EQ(run_kav2d(t), 0) << testing::read_file(t.file("screen.txt"));

  const auto wse = testing::read_stored(t.file("case_sol.h5"), "Simulation/Water_Elevation");
  const auto vel = testing::read_stored(t.file("case_sol.h5"), "Simulation/Current_Velocity", true);
  ASSERT_EQ(wse.rows.size(), static_cast<size_t>(steps + 1));
  ASSERT_EQ(vel.rows.size(), wse.rows.size());
  double worst_shore = 0.0, fastest = 0.0, lowest = x0, highest = x0, last = 0.0;
  for (int n = 1; n <= steps; ++n) {
    const auto& z = wse.rows[static_cast<size_t>(n)];
    const auto& uv = vel.rows[static_cast<size_t>(n)];
    const double exact = x0 + tide(n * dt) / slope;
    for (int row = 0; row < ny; ++row) {
      // The shoreline: the east face of the last wet cell of the row.
      double shore = 0.0;
      for (int i = 1; i <= nx; ++i)
        if (z[static_cast<size_t>(row * nx + i - 1)] > -998.0) shore = i * dx;
      worst_shore = std::max(worst_shore, std::fabs(shore - exact) / dx);
      lowest = std::min(lowest, shore);
      highest = std::max(highest, shore);
      if (n == steps) last = std::max(last, std::fabs(shore - exact) / dx);
    }
    for (size_t c = 0; c < z.size(); ++c)
      if (z[c] > -998.0)
        fastest = std::max(fastest, std::hypot(uv[2 * c], uv[2 * c + 1]) / (amp * omega / slope));
  }
  // The program's cumulative water balance at the end of the run.
  const std::string diag = testing::read_file(t.file("KAV_DIAG.txt"));
  const std::string title = "Cumulative Water Percent Mass Error:";
  const size_t at = diag.rfind(title);
  ASSERT_NE(at, std::string::npos);
  const double balance = std::strtod(diag.c_str() + at + title.size(), nullptr);
  const std::string r = fmt::format(
      "cumulative water balance error: {:.3e} %\n"
      "shoreline off the exact one, in cells: {:.3f} (it ran from {} m to {} m; {:.3f} at the "
      "end)\nlargest current / exact largest: {:.3f}\n",
      balance, worst_shore, lowest, highest, last, fastest);
  std::printf("%s", r.c_str());
  EXPECT_LT(std::fabs(balance), 1e-4) << r;
  EXPECT_LE(worst_shore, 1.0 + amp * omega / slope * dt / dx) << r;
  EXPECT_LE(last, 1.0) << r;
  EXPECT_LT(fastest, 1.8) << r;
  EXPECT_LE(lowest, x0 - amp / slope + dx) << r;
  EXPECT_GE(highest, x0 + amp / slope - dx) << r;
}

}  // namespace
}  // namespace kav

