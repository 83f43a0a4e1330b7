// The restart matrix: for each kind of run, kav2d from 0 to 2T against kav2d from 0 to T followed
// by a hot start from T to 2T, into the same folder. Both write their whole state at 2T into a
// hot-start file, which must hold the same bits dataset by dataset, and every output file of the
// two must agree.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "kora/kora.h"
#include "run/basin_hot_start.h"
#include "run/mound_basin.h"
#include "run/steer_case.h"
#include "support/grids.h"
#include "support/shared_runs.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using test::cart_grid;

// A folder of a case: a test's own, or one of a run the tests share.
struct Folder {
  std::filesystem::path p;
  Folder(const testing::TempDir& t) : p(t.path()) {}  // NOLINT: a test's folder is a folder
  explicit Folder(std::filesystem::path q) : p(std::move(q)) {
    std::filesystem::create_directories(p);
  }
  std::string dir() const { return p.string() + "/"; }
  std::string file(const std::string& name) const { return (p / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name)) << text;
  }
  const std::filesystem::path& path() const { return p; }
};

// kav2d in the case's folder, where the files that belong to the working directory (a steered
// mesh's "Poly2cart.xyz") land too.
int run_restart_case(const Folder& t) {
  const std::string cmd = "cd '" + t.dir() + "' && " + std::string(KAV2D_PATH) + " " +
                          t.file("case.kvcards") + " < /dev/null > " + t.file("screen.txt") +
                          " 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string shell_out(const std::string& cmd, const Folder& t) {
  const std::string out = t.file("shell.txt");
  std::system((cmd + " > '" + out + "' 2>&1").c_str());
  return testing::read_file(out);
}

// The time-step datasets of a model data file: the groups that hold "Values".
std::vector<std::string> dataset_paths(const std::string& file, const Folder& t) {
  std::istringstream in(shell_out("h5dump -n '" + file + "'", t));
  std::vector<std::string> paths;
  for (std::string line; std::getline(in, line);) {
    const std::string key = " dataset    /";
    const size_t at = line.find(key);
    if (at == std::string::npos || line.size() < 7 ||
        line.compare(line.size() - 7, 7, "/Values") != 0)
      continue;
    paths.push_back(line.substr(at + key.size(), line.size() - 7 - at - key.size()));
  }
  return paths;
}

// The last time step of a dataset in double precision (a vector's components interleaved).
std::vector<double> last_values(const std::string& file, const std::string& path) {
  std::vector<double> v;
  kora_id f = -1, g = -1;
  kr_status st = 0;
  if (kr_open_file(file, true, f, st) < 0) return v;
  if (kr_open_group(f, path, g, st) >= 0) {
    int nt = 0, n = 0, c = 1;
    kr_get_dataset_num_times(g, nt, st);
    kr_get_dataset_num_values(g, n);
    if (kr_get_dataset_vec_num_components(g, c) < 0 || c < 1) c = 1;
    v.assign(static_cast<size_t>(n * c), 0.0);
    if (c == 1)
      kr_read_scalar_values_timestep_double(g, nt, n, v.data());
    else
      kr_read_vector_values_timestep_double(g, nt, n, c, v.data());
    kr_close_group(g, st);
  }
  kr_close_file(f, st);
  return v;
}

// Where two texts part: the first differing line of each, or empty when they agree.
std::string parting(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool ga = static_cast<bool>(std::getline(x, la));
    const bool gb = static_cast<bool>(std::getline(y, lb));
    if (!ga && !gb) return {};
    if (!ga || !gb || la != lb)
      return "line " + std::to_string(n) + ": [" + (ga ? la : "") + "] vs [" + (gb ? lb : "") + "]";
  }
}

// A model data file as h5dump prints it to 17 digits, named without its folder.
std::string dump(const std::string& file, const Folder& t) {
  const std::filesystem::path p(file);
  return shell_out(
      "cd '" + p.parent_path().string() + "' && h5dump -m %.17g '" + p.filename().string() + "'",
      t);
}

// Every difference between the states of two hot-start files, dataset by dataset, with the
// largest difference of each; with `rest`, the rest of the file (times, properties, step control,
// running statistics and budgets) compared as h5dump prints it to 17 digits.
std::vector<std::string> state_differences(const std::string& a, const std::string& b,
                                           const Folder& t, bool rest = true) {
  std::vector<std::string> out;
  const std::vector<std::string> pa = dataset_paths(a, t), pb = dataset_paths(b, t);
  if (pa != pb) out.push_back("the files hold different datasets");
  for (const std::string& p : pa) {
    const std::vector<double> x = last_values(a, p), y = last_values(b, p);
    if (x.size() != y.size()) {
      out.push_back(p + ": sizes differ");
      continue;
    }
    int n = 0;
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      if (std::memcmp(&x[i], &y[i], sizeof(double)) == 0) continue;
      ++n;
      worst = std::max(worst, std::fabs(x[i] - y[i]));
    }
    if (n > 0) {
      char buf[200];
      std::snprintf(buf, sizeof buf, "%s: %d values differ, by up to %.3g", p.c_str(), n, worst);
      out.emplace_back(buf);
    }
  }
  if (out.empty() && rest) {
    const std::string p = parting(dump(a, t), dump(b, t));
    if (!p.empty()) out.push_back("the files differ outside the datasets' values at " + p);
  }
  return out;
}

// A text output file without its headers, creation dates and folder, which differ between the
// runs by design.
std::string records_of(const std::string& file, const std::string& folder) {
  std::istringstream in(testing::read_file(file));
  std::string r;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '%') continue;
    if (line.find("CREATION_DATE") != std::string::npos) continue;
    for (size_t at = line.find(folder); at != std::string::npos; at = line.find(folder))
      line.erase(at, folder.size());
    line.erase(line.find_last_not_of(' ') + 1);
    r += line + '\n';
  }
  return r;
}

// The output files of the two folders: model data files as h5dump prints them to 17 digits,
// text files record by record.
std::vector<std::string> output_differences(const Folder& whole, const Folder& halves,
                                            const std::set<std::string>& inputs,
                                            const Folder& shell) {
  std::vector<std::string> out;
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(whole.path()))
    names.insert(e.path().filename().string());
  for (const auto& e : std::filesystem::directory_iterator(halves.path()))
    names.insert(e.path().filename().string());
  for (const std::string& n : names) {
    if (inputs.count(n) || n == "KAV_DIAG.txt" || n == "screen.txt" || n == "shell.txt" ||
        n == "case.kvcards" || n == "Hot_Start.h5" || n == "End.h5")
      continue;
    const std::string a = whole.file(n), b = halves.file(n);
    if (!std::filesystem::exists(a) || !std::filesystem::exists(b)) {
      out.push_back(n + ": written by one run only");
      continue;
    }
    const bool h5 = n.size() > 3 && n.compare(n.size() - 3, 3, ".h5") == 0;
    const std::string p = h5 ? parting(dump(a, shell), dump(b, shell))
                             : parting(records_of(a, whole.dir()), records_of(b, halves.dir()));
    if (!p.empty()) out.push_back(n + ": differs at " + p);
  }
  return out;
}

// One row of the matrix: what its folder holds besides the control file, and its cards.
struct Row {
  const char* name;
  double t_hours;  // T: the restart time; the runs end at 2T
  // Writes the grid and input files into the folder; returns the cards of the case.
  std::function<std::string(const testing::TempDir&)> prepare;
  std::set<std::string> inputs;  // the files prepare writes
  std::string cold_start_ic;     // an initial-condition file both first runs start from
  bool points = true;            // observation cells and a save point on this grid
  bool tecplot = false;          // the Tecplot files too
};

// How a row is run. `stop` > 1: the first run goes on to stop x T past its hot-start file, as a
// run stopped by a signal some time after the file was written, and the continuation from T runs
// into its files. `level` false: no water level written at all. `cut`: the first run's text
// result files lose their last bytes (most of them 100, see run_row), as a kill in the middle of
// their writes leaves them, and the structures' discharge logs their lines from the first later
// than T on, but for the start of that line.
// `tecplot`: the Tecplot files too (a snapshot every second step, dear under the sanitizers).
struct RowRun {
  double stop = 1.0;
  bool level = true;
  bool cut = false;
  bool tecplot = false;
  double t_hours = 0.0;  // T when not the row's own
};

// The level and current every T/2, the eddy viscosity every T/4, so that a run stopped at 1.8 T
// holds a later record of the viscosity than of the level. The SUPER ASCII files too, whose
// every record the continuation must write once.
std::string output_cards(double t, bool points, const RowRun& o) {
  return fmt::format(
             "TIME_LIST_1 1 0.0 {0:.17g} {1:.17g}\nTIME_LIST_2 1 0.0 {0:.17g} {2:.17g}\n"
             "{3}VEL_OUT_TIMES_LIST 1\nEDDY_OUT_TIMES_LIST 2\nGLOBAL_SUPER_FILES ON\n{4}{5}",
             2.0 * t, t / 2.0, t / 4.0, o.level ? "WSE_OUT_TIMES_LIST 1\n" : "",
             o.tecplot ? "GLOBAL_TECPLOT_FILES ON\n" : "",
             // The cells' areas, written once at the start: a continuation adds none at its own.
             o.stop > 1.0 && !o.cut ? "CELL_AREA_OUTPUT ON\n" : "") +
         (points ? "ELEV_OBS_CELLS_BEGIN\n17\n50\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 30.0\n"
                   "SAVE_POINT Middle 0 525.0 275.0 HYDRO\nHYDRO_OUTPUT_INTERVAL 30.0 sec\n"
                 : "");
}

std::string hours(double h) {
  return fmt::format("{:.17g} hrs", h);
}

// The whole run of `cards` from its start to `end` hours and a first run to `stop` hours that
// writes a hot-start file at `restart` hours, continued from that file to `end` (`ic`: the first
// runs' initial condition), in the folders `whole` and `halves`; `between` runs before the
// continuation. Empty when each run ended well, else which did not and what it said.
std::string run_continuation(const Folder& whole, const Folder& halves, const std::string& cards,
                             const std::string& ic, double restart, double stop, double end,
                             const std::function<void()>& between) {
  const std::string at_end =
      "SIMULATION_DURATION " + hours(end) + "\nHOT_START_TIME " + hours(end) +
      "\nHOT_START_FILE End.h5\nEND_PARAMETERS\n";
  const auto failed = [](const Folder& f, const char* which) {
    return std::string(which) + " run failed:\n" + testing::read_file(f.file("screen.txt"));
  };
  whole.write("case.kvcards", cards + ic + at_end);
  if (run_restart_case(whole) != 0) return failed(whole, "the whole");
  halves.write("case.kvcards", cards + ic + "SIMULATION_DURATION " + hours(stop) +
                                   "\nHOT_START_TIME " + hours(restart) + "\nEND_PARAMETERS\n");
  if (run_restart_case(halves) != 0) return failed(halves, "the first");
  between();
  halves.write("case.kvcards", cards + "INITIAL_CONDITION_FILE Hot_Start.h5\n" + at_end);
  if (run_restart_case(halves) != 0) return failed(halves, "the continued");
  return {};
}

// What parts the continuation from the whole run: the two hot-start files at the end must hold
// the same bits and every output file the same records (`shell`: a folder of the test's own for
// the tools' output).
std::string continuation_differences(const Folder& whole, const Folder& halves,
                                     const std::set<std::string>& inputs, const Folder& shell) {
  if (!std::filesystem::exists(whole.file("End.h5")) ||
      !std::filesystem::exists(halves.file("End.h5")))
    return "  a run wrote no End.h5\n";
  std::string report;
  for (const std::string& s : state_differences(whole.file("End.h5"), halves.file("End.h5"), shell))
    report += "  state " + s + "\n";
  for (const std::string& s : output_differences(whole, halves, inputs, shell))
    report += "  output " + s + "\n";
  return report;
}

void compare_continuation(const testing::TempDir& whole, const testing::TempDir& halves,
                          const std::string& cards, const std::string& ic, double restart,
                          double stop, double end, const std::set<std::string>& inputs,
                          const std::string& name,
                          const std::function<void()>& between = [] {}) {
  ASSERT_EQ(run_continuation(whole, halves, cards, ic, restart, stop, end, between), "");
  EXPECT_EQ(continuation_differences(whole, halves, inputs, whole), "") << name;
}

void run_row(const Row& r, const RowRun& o = {}) {
  testing::TempDir whole, halves;
  const std::string cards = r.prepare(whole);
  r.prepare(halves);
  const double t = o.t_hours > 0.0 ? o.t_hours : r.t_hours;
  const std::string ic =
      r.cold_start_ic.empty() ? std::string() : "INITIAL_CONDITION_FILE " + r.cold_start_ic + "\n";
  // Of the save point's files, whose last line is their closing line, the level's and the
  // current's keep its first letter and the depth's all of it but its line end; the flow's loses
  // part of its last record.
  const std::map<std::string, std::uintmax_t> closing_cut = {
      {"case_eta.sp", 13}, {"case_uv.sp", 13}, {"case_totdep.sp", 1}};
  const auto cut_short = [&] {
    if (!o.cut) return;
    size_t closed = 0;
    for (const auto& e : std::filesystem::directory_iterator(halves.path())) {
      const std::string n = e.path().filename().string();
      const std::string ext = e.path().extension().string();
      if (n.starts_with("fort.")) {
        // A structure's discharge log as a kill in the middle of its first line later than T
        // leaves it: that line's time cut after its first decimal, where it reads as no later
        // than T (1.0 at a T of 1 h).
        std::istringstream in(testing::read_file(e.path().string()));
        std::string kept;
        for (std::string line; std::getline(in, line);) {
          double time = 0.0;
          std::istringstream(line) >> time;
          if (time <= t * (1.0 + 1e-9)) {
            kept += line + "\n";
            continue;
          }
          const std::string part = line.substr(0, line.find('.') + 2);
          std::istringstream(part) >> time;
          EXPECT_LE(time, t) << n << ": " << part;
          kept += part;
          break;
        }
        std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << kept;
        continue;
      }
      if (n == "KAV_DIAG.txt" || n == "screen.txt" ||
          (ext != ".dat" && ext != ".his" && ext != ".txt" && ext != ".sp"))
        continue;
      const std::uintmax_t size = std::filesystem::file_size(e.path());
      const auto closing = closing_cut.find(n);
      if (closing != closing_cut.end()) {
        if (!testing::read_file(e.path().string()).ends_with("_TS_END\n")) continue;
        ++closed;
        std::filesystem::resize_file(e.path(), size - closing->second);
        continue;
      }
      // An observation cell's series, short lines of few cells, loses part of its last line.
      const std::uintmax_t cut = ext == ".txt" ? 20 : 100;
      if (size >= (ext == ".txt" ? 200 : 1000))
        std::filesystem::resize_file(e.path(), size - cut);
    }
    if (r.points) {
      EXPECT_EQ(closed, closing_cut.size()) << r.name;
    }
  };
  RowRun with = o;
  with.tecplot = o.tecplot || r.tecplot;
  compare_continuation(whole, halves, cards + output_cards(t, r.points, with), ic, t, o.stop * t,
                       2 * t, r.inputs, r.name, cut_short);
  // Each observation-cell series holds the first run's header and the continuation's, the latter
  // below the first run's records, less the one a kill cut short.
  for (const auto& e : std::filesystem::directory_iterator(halves.path())) {
    const std::string n = e.path().filename().string();
    if (e.path().extension() != ".txt" || n == "KAV_DIAG.txt" || n == "screen.txt" || r.inputs.count(n))
      continue;
    std::istringstream in(testing::read_file(e.path().string()));
    int headers = 0;
    for (std::string line; std::getline(in, line);) headers += line.starts_with("% time(hrs)");
    EXPECT_EQ(headers, 2) << r.name << ": " << n;
  }
  // A continuation from the hot-start file of a run that went on past it says that the result
  // file keeps that run's later records (with changed inputs they would not be this run's); one
  // from where the run stopped says nothing. The rows give no version: every group in one file,
  // whose last record before a stop at 1.8 T is at 1.5 T (an example's rows keep its own files).
  const std::string screen = testing::read_file(halves.file("screen.txt"));
  const bool one_file = !std::filesystem::exists(halves.file("case_wse.h5"));
  if (o.stop > 1.0)
    EXPECT_NE(screen.find(fmt::format("   Result files that hold records later than the hot-start "
                                      "time ({:.4f} hours) keep them:\n{}",
                                      t,
                                      one_file ? fmt::format("     {} (up to {:.4f} hours)\n   "
                                                             "Each dataset takes this run's "
                                                             "records only after the last time "
                                                             "it holds\n",
                                                             halves.file("case_sol.h5"), 1.5 * t)
                                               : "")),
              std::string::npos)
        << r.name << "\n" << screen;
  else
    EXPECT_EQ(screen.find("Result files that hold records later"), std::string::npos)
        << r.name << "\n" << screen;
}

// ---- The rows ----

// The basin with a mound of water in the west as an initial condition at time 0.
std::string basin(const testing::TempDir& t, const std::string& extra = {}) {
  test::write_mound_basin(t);
  return "GRID_FILE case.cart\nHYDRO_TIMESTEP 6 sec\nRAMP_DURATION 0 days\n"
         "VARIABLE_TIMESTEP OFF\nMANNINGS_N_CONSTANT 0.025\n" +
         extra;
}

std::string xys(const std::vector<std::pair<double, double>>& pts) {
  std::string t = fmt::format("XYS 1 {} curve\n", pts.size());
  for (auto [x, y] : pts) t += fmt::format("{} {}\n", x, y);
  return t;
}

// A channel of 24 by 6 cells of 50 m, 3 m deep with a rise in the middle: a flux in at the west
// end, a water level at the east end.
std::string channel(const testing::TempDir& t, const std::string& east) {
  t.write("case.cart", cart_grid(24, 6, 50.0, 50.0, [](int i, int j) {
            return 3.0 - 0.8 * std::exp(-0.1 * ((i - 12) * (i - 12) + (j - 3) * (j - 3)));
          }));
  t.write("west.bid", "1\n6\n1 25 49 73 97 121\n");
  t.write("east.bid", "1\n6\n24 48 72 96 120 144\n");
  t.write("flux.xys", xys({{0.0, 20.0}, {0.1, 60.0}, {1.0, 40.0}}));
  return "GRID_FILE case.cart\nHYDRO_TIMESTEP 10 sec\nRAMP_DURATION 0.002 days\n"
         "VARIABLE_TIMESTEP OFF\nMANNINGS_N_CONSTANT 0.025\nSTARTING_DATE_TIME "
         "2011-03-01 00:00:00\nBOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n"
         "    CURVE flux.xys\n    FLUX_UNITS m^3/s\n  FLUX_END\nBOUNDARY_END\n"
         "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n" +
         east + "BOUNDARY_END\n";
}

const std::set<std::string> kBasinInputs = {"case.cart", "mound.h5", "wind.xys", "dir.xys",
                                            "p.xys", "wp.txt"};
const std::set<std::string> kChannelInputs = {"case.cart", "west.bid", "east.bid", "flux.xys"};

// A single wind-and-pressure file over the basin on a wind grid of 100 m with a margin of 200 m:
// three records 0.05 hours apart of a wind and a pressure that vary in space and time.
std::string gridded_wind(const testing::TempDir& t) {
  const int ni = 11, nj = 17;
  const double x0 = -200.0, y0 = 800.0;
  std::string w;
  for (int r = 0; r < 3; ++r)
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        const double x = x0 + 100.0 * (j - 1), y = y0 - 100.0 * (i - 1);
        w += fmt::format("{} {} {}\n", 8.0 + 0.004 * x + 3.0 * r, -4.0 + 0.006 * y - 2.0 * r,
                         101000.0 + 0.4 * x - 0.2 * y - 300.0 * r);
      }
  t.write("wp.txt", w);
  return fmt::format(
      "WIND_PRESSURE_SINGLE_FILE wp.txt\nWIND_PRESSURE_GRID_PARAM {} {} {} {} 100 100\n"
      "WIND_PRESSURE_TIME_INCREMENT 0.05 hrs\nWIND_OUT_TIMES_LIST 1\nOUTPUT_ATM_PRESS ON\n",
      ni, nj, y0, x0);
}

std::string wind_curves(const testing::TempDir& t) {
  t.write("wind.xys", xys({{0.0, 8.0}, {0.05, 14.0}, {1.0, 10.0}}));
  t.write("dir.xys", xys({{0.0, 200.0}, {0.05, 230.0}, {1.0, 260.0}}));
  return "WIND_SPEED_CURVE wind.xys\nWIND_DIRECTION_CURVE dir.xys\n";
}

// The telescoping example basin (cells of 100 m and 50 m), 2 to 6 m deep, under the wind curves.
std::string telescoping(const testing::TempDir& t) {
  t.write("case.tel",
          testing::read_file(std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel"));
  return "GRID_FILE case.tel\nHYDRO_TIMESTEP 20 sec\nRAMP_DURATION 0 days\n"
         "VARIABLE_TIMESTEP OFF\nMANNINGS_N_CONSTANT 0.025\n" +
         wind_curves(t);
}

// A mesh of 12 by 6 cells of 50 m (squares, every third one cut into two triangles) over the
// basin's bed, under the wind curves.
std::string mesh(const testing::TempDir& t) {
  t.write("case.2dm", testing::lattice_mesh(
                          12, 6, 50.0, [](int i, int) { return 2.0 + 0.1 * std::max(0, i - 6); }));
  return "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\nHYDRO_TIMESTEP 10 sec\n"
         "RAMP_DURATION 0 days\nVARIABLE_TIMESTEP OFF\nMANNINGS_N_CONSTANT 0.025\n" +
         wind_curves(t);
}

// A basin of 12 by 8 cells of 50 m in a model data file, 2 m deep shoaling to 1 m in the east,
// with wave datasets of records 50 s apart (run mode 4), interpolated in time, so that the
// restart falls between two records: heights, periods, directions, dissipation and radiation
// stresses that vary from cell to cell and in time.
std::string wave_datasets(const testing::TempDir& t) {
  constexpr int ni = 12, nj = 8, n = ni * nj, kRecords = 9;
  std::vector<double> ci, cj, depth(n);
  for (int i = 1; i <= ni; ++i) ci.push_back(50.0 * i);
  for (int j = 1; j <= nj; ++j) cj.push_back(50.0 * j);
  const std::vector<int> types(n, 1);
  for (int k = 0; k < n; ++k) depth[static_cast<size_t>(k)] = 2.0 - 0.08 * (k / nj);
  kr_status st = 0;
  kora_id fid = -1, grid = -1, props = -1, waves = -1, ds = -1;
  kr_create_file(t.file("grid.h5"), true, fid, st);
  kr_create_generic_group(fid, "Grid", grid, st);
  kr_write_property_float(grid, "CoordsI", ni, ci.data(), -1, st);
  kr_write_property_float(grid, "CoordsJ", nj, cj.data(), -1, st);
  kr_create_property_group(grid, props, st);
  kr_write_property_int(props, "CellTypes", n, types.data(), -1);
  kr_create_scalar_dataset(grid, "Depth", "m", "Hours", -1, ds, st);
  kr_write_scalar_timestep(ds, 0.0, n, depth.data(), st);
  kr_create_generic_group(fid, "Waves", waves, st);
  const auto field = [&](const std::function<double(int, int)>& f, int r) {
    std::vector<double> v(n);
    for (int k = 0; k < n; ++k) v[static_cast<size_t>(k)] = f(k, r);
    return v;
  };
  const std::vector<std::pair<const char*, std::function<double(int, int)>>> scalars = {
      {"Height", [](int k, int r) { return 0.3 + 0.01 * (k % 7) + 0.1 * r; }},
      {"Period", [](int k, int r) { return 6.0 + 0.1 * (k % 5) + 0.5 * r; }},
      {"Direction", [](int k, int r) { return 10.0 + 2.0 * (k % 3) + 5.0 * r; }},
      // Negative: the file's dissipation; breaking where its size passes the threshold.
      {"Diss", [](int k, int r) { return -0.002 * (k % 4) - 0.001 * r; }}};
  for (const auto& [name, f] : scalars) {
    kr_create_scalar_dataset(waves, name, "-", "Seconds", -1, ds, st);
    for (int r = 0; r < kRecords; ++r)
      kr_write_scalar_timestep(ds, 50.0 * r, n, field(f, r).data(), st);
  }
  kr_create_vector_dataset(waves, "Stress", "m2/s2", "Seconds", -1, ds, st);
  for (int r = 0; r < kRecords; ++r) {
    std::vector<double> f(2 * n);  // the components interleaved
    for (int k = 0; k < 2 * n; ++k)
      f[static_cast<size_t>(k)] = (k % 2 == 0 ? 1e-3 : 5e-4) * (1.0 + r) * (1 + k % 3);
    kr_write_vector_timestep(ds, 50.0 * r, n, 2, f.data(), st);
  }
  kr_close_file(fid, st);
  return "GRID_FILE grid.h5\nBATHYMETRY_DATASET grid.h5 Grid/Depth\n"
         "GRID_CELL_TYPES Grid/PROPERTIES/CellTypes\nHYDRO_TIMESTEP 10 sec\nRAMP_DURATION 0 days\n"
         "VARIABLE_TIMESTEP OFF\nMANNINGS_N_CONSTANT 0.025\n"
         "WAVE_HEIGHT_DATASET grid.h5 Waves/Height\nWAVE_PERIOD_DATASET grid.h5 Waves/Period\n"
         "WAVE_DIRECTION_DATASET grid.h5 Waves/Direction\nWAVE_DISS_DATASET grid.h5 Waves/Diss\n"
         "WAVE_RSTRESS_DATASET grid.h5 Waves/Stress\nTEMPORAL_WAVE_INTERPOLATION ON\n"
         "WAVE_OUT_TIMES_LIST 1\n";
}

const std::set<std::string> kWindInputs = {"case.tel", "case.2dm", "wind.xys", "dir.xys"};

// An example case without its run length and output cards (the matrix gives its own), its
// files copied beside it.
std::string example(const Folder& t, const std::string& name,
                    const std::vector<std::string>& files) {
  const std::string dir = std::string(KAV_SOURCE_DIR) + "/examples/" + name + "/";
  for (const std::string& f : files) t.write(f, testing::read_file(dir + f));
  std::istringstream in(testing::read_file(dir + name + ".kvcards"));
  std::string cards;
  for (std::string line; std::getline(in, line);) {
    const std::string card = line.substr(0, line.find(' '));
    if (card == "SIMULATION_DURATION" || card.rfind("TIME_LIST", 0) == 0 ||
        card.ends_with("_OUT_TIMES_LIST") || card == "END_PARAMETERS" || card == "NUM_THREADS")
      continue;
    cards += line + "\n";
  }
  return cards;
}

// The structures example: a bay behind a dyke with a weir, a tide gate, two culverts and a
// rubble mound, the sea held at 0.5 m at the east end; restarted within its ramp.
std::string structures(const testing::TempDir& t) {
  return example(t, "structures", {"structures.cart", "structures_sea.bid"});
}

const std::set<std::string> kStructureInputs = {"structures.cart", "structures_sea.bid"};

// The coupled example's plane beach (28 by 3 cells of 5 m) steering the spectral wave model every
// `interval` s, with the roller and the wave mass flux; each spectrum record is another, so a
// record read out of turn shows. The wave model writes its model data file beside the simulation
// file.
// With `text_files` the wave model writes its text result files instead of the model data file;
// with fewer `records` than exchanges the wave model reads the file again from its first record.
std::string steered(const testing::TempDir& t, int interval, const char* ramp_days,
                    bool text_files = false, int records = 12) {
  const std::string dir = std::string(KAV_SOURCE_DIR) + "/examples/coupled/";
  for (const char* f : {"coupled.cart", "coupled.sim", "dep.in"})
    t.write(f, testing::read_file(dir + f));
  // The options of the example; the 22nd is ikora.
  t.write("options.std", fmt::format("1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 {} 1 0 0\n",
                                     text_files ? 0 : 1));
  std::string spec = "5 7\n0.08 0.09 0.1 0.11 0.12\n";
  for (int r = 0; r < records; ++r) {
    spec += fmt::format("202401{:02d}00 0 0 0.1 0\n", r + 1);
    for (int f = 0; f < 5; ++f)
      spec += fmt::format("0.0 0.0 {} {} {} 0.0 0.0\n", 0.05 * r, f == 2 ? 1.0 + 0.1 * r : 0.3,
                          0.02 * r);
  }
  t.write("spec.in", spec);
  return fmt::format(
             "GRID_FILE coupled.cart\nHYDRO_TIMESTEP 10 sec\nRAMP_DURATION {} days\n"
             "STARTING_DATE_TIME 2024-01-01 00:00:00\nVARIABLE_TIMESTEP OFF\n"
             "MANNINGS_N_CONSTANT 0.03\nWAVE_SIM_FILE coupled.sim\nSTEERING_INTERVAL {} sec\n",
             ramp_days, interval) +
         "ROLLER ON\nWAVE_TRANSPORT_VELOCITY ON\nROLLER_FLUX_VELOCITY ON\nWAVE_OUT_TIMES_LIST 1\n"
         "ROLLER_ENERGY_OUTPUT ON\nROLLER_STRESS_OUTPUT ON\nROLLER_DISSIPATION_OUTPUT ON\n"
         "ELEV_OBS_CELLS_BEGIN\n17\n50\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 30.0\n"
         "SAVE_POINT Middle 0 70.0 7.5 HYDRO\nHYDRO_OUTPUT_INTERVAL 30.0 sec\n";
}

const std::set<std::string> kSteeredInputs = {"coupled.cart", "coupled.sim", "dep.in",
                                              "options.std", "spec.in"};

// The telescoping example basin (cells of 100 m and 50 m) under a wave grid of 16 by 12 cells of
// 50 m, 3 m deep, steered every 50 s, each spectrum record stronger than the one before.
std::string steered_telescoping(const testing::TempDir& t) {
  t.write("case.tel",
          testing::read_file(std::string(KAV_SOURCE_DIR) + "/examples/telescoping/tel.tel"));
  t.write("dep.in", test::wave_depth_file(16, 12, 50.0, [](double) { return 3.0; }));
  t.write("waves.sim", "KAV       400000.0 3300000.0 0.0\n");
  t.write("options.std", test::wave_options(1, 1));
  t.write("spec.in", test::wave_spectrum_file(12, 0.1, 0.02, 0.3));
  return "GRID_FILE case.tel\nGRID_ORIGIN_X 400000.0 m\nGRID_ORIGIN_Y 3300000.0 m\n"
         "HYDRO_TIMESTEP 20 sec\nRAMP_DURATION 0.001 days\n"
         "STARTING_DATE_TIME 2024-01-01 00:00:00\nVARIABLE_TIMESTEP OFF\n"
         "MANNINGS_N_CONSTANT 0.025\nWAVE_SIM_FILE waves.sim\nSTEERING_INTERVAL 50 sec\n"
         "ROLLER ON\nWAVE_TRANSPORT_VELOCITY ON\nWAVE_OUT_TIMES_LIST 1\n";
}

// The same beach as a mesh of 28 by 3 squares and triangles of 5 m over a wave grid of 5 m cells,
// steered every 50 s, each spectrum record stronger than the one before.
std::string steered_mesh(const testing::TempDir& t) {
  auto beach = [](double x) { return 3.0 - x / 50.0; };
  t.write("case.2dm", testing::lattice_mesh(28, 3, 5.0, [&](int i, int) { return beach(5.0 * i); }));
  t.write("dep.in", test::wave_depth_file(28, 3, 5.0, beach));
  t.write("waves.sim", "KAV       0.0 0.0 0.0\n");
  t.write("options.std", test::wave_options(1, 1));
  t.write("spec.in", test::wave_spectrum_file(12, 0.1, 0.5, 0.2));
  return "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\nHYDRO_TIMESTEP 10 sec\n"
         "RAMP_DURATION 0.001 days\nSTARTING_DATE_TIME 2024-01-01 00:00:00\n"
         "VARIABLE_TIMESTEP OFF\nMANNINGS_N_CONSTANT 0.03\nWAVE_SIM_FILE waves.sim\n"
         "STEERING_INTERVAL 50 sec\nROLLER ON\nWAVE_TRANSPORT_VELOCITY ON\n"
         "WAVE_OUT_TIMES_LIST 1\n";
}

const Row kRows[] = {
    {"closed basin", 0.05, [](const testing::TempDir& t) { return basin(t); }, kBasinInputs,
     "mound.h5"},
    {"closed basin with eddy viscosity", 0.05,
     [](const testing::TempDir& t) { return basin(t, "TURBULENCE_MODEL FALCONER\n"); },
     kBasinInputs, "mound.h5"},
    {"wind curve", 0.05, [](const testing::TempDir& t) { return basin(t, wind_curves(t)); },
     kBasinInputs, "mound.h5"},
    {"wind and pressure curves", 0.05,
     [](const testing::TempDir& t) {
       t.write("p.xys", xys({{0.0, 101000.0}, {1.0, 100000.0}}));
       // With the running statistics over the whole run, so the statistics file is compared too.
       return basin(t, wind_curves(t) +
                           "ATM_PRESSURE_CURVE p.xys\nGLOBAL_STATISTICS 0 0.1 0\n");
     },
     kBasinInputs, "mound.h5"},
    {"gridded wind and pressure", 0.05,
     [](const testing::TempDir& t) { return basin(t, gridded_wind(t)); }, kBasinInputs,
     "mound.h5"},
    {"constant waves", 0.05,
     [](const testing::TempDir& t) {
       return basin(t,
                    "CONSTANT_WAVE_HEIGHT 0.4\nCONSTANT_WAVE_PERIOD 6 s\n"
                    "CONSTANT_WAVE_DIRECTION 20\n");
     },
     kBasinInputs, "mound.h5"},
    {"salinity", 0.05,
     [](const testing::TempDir& t) {
       return basin(t, "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 20 ppt\n");
     },
     kBasinInputs, "mound.h5"},
    {"sediment", 0.05,
     [](const testing::TempDir& t) {
       return basin(t, "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\n");
     },
     kBasinInputs, "mound.h5"},
    {"telescoping grid under wind", 0.05, telescoping, kWindInputs, ""},
    {"mesh under wind", 0.05, mesh, kWindInputs, ""},
    // With the Tecplot files, which show the dummy cells beyond the open boundaries.
    {"flux and water-level channel", 0.05,
     [](const testing::TempDir& t) {
       return channel(t, "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n");
     },
     kChannelInputs, "", true, true},
    {"flux and tidal channel", 0.05,
     [](const testing::TempDir& t) {
       return channel(t,
                      "  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL\n  END\n"
                      "  TIDAL_CONSTITUENTS_BEGIN\n    CONSTITUENT M2 0.3 40.0\n"
                      "  TIDAL_CONSTITUENTS_END\n");
     },
     kChannelInputs, ""},
    {"structures", 0.05, structures, kStructureInputs, ""},
    {"wave datasets", 0.05, wave_datasets, {"grid.h5"}, ""},
    // Restarted at 180 s between two exchanges, within the ramp: the step blends two wave runs.
    {"steered between exchanges", 0.05,
     [](const testing::TempDir& t) { return steered(t, 50, "0.003"); }, kSteeredInputs, "",
     false},
    // Restarted on an exchange time, the next exchange due at the first step.
    {"steered on an exchange", 0.05,
     [](const testing::TempDir& t) { return steered(t, 60, "0.001"); }, kSteeredInputs, "",
     false},
    // The wave model's text result files go on from the earlier run's.
    {"steered with the wave models text files", 0.05,
     [](const testing::TempDir& t) { return steered(t, 50, "0.001", true); }, kSteeredInputs, "",
     false},
    // Restarted after the spectrum file's three records were read and the first read again: the
    // continuation passes over them as the run that never stopped read them.
    {"steered past the end of its spectrum file", 0.05,
     [](const testing::TempDir& t) { return steered(t, 50, "0.001", false, 3); }, kSteeredInputs,
     "", false},
    {"steered telescoping grid", 0.05, steered_telescoping,
     {"case.tel", "dep.in", "waves.sim", "options.std", "spec.in"}, "", false},
    {"steered mesh", 0.05, steered_mesh, {"case.2dm", "dep.in", "waves.sim", "options.std",
                                          "spec.in"}, "", false},
};

class RestartMatrix : public ::testing::TestWithParam<int> {};

TEST_P(RestartMatrix, TheContinuedRunHasTheBitsOfTheWholeRun) {
  run_row(kRows[GetParam()]);
}

// A continuation from a hot-start file older than the last result time keeps every observation
// record and statistics window of the whole run: before, those between the hot-start time and
// the stop were lost. A steered one keeps each wave cycle and roller record of the wave model's
// data file once: before, the cycles after the hot-start time were written twice. The Tecplot
// history and the SUPER ASCII files hold each record once, those of the viscosity written after
// the level's last record (1.75 T) too, and so do they in a run that writes no level at all and
// was killed in the middle of its text files' last records or closing lines. The structures'
// discharge logs hold each step once, also after a kill in the middle of a log's line: the logs
// print their times as 1.016666666666667E+00, so that line cut short reads as a time no later
// than the hot-start time only when that is an hour or more, which the rows' T is not.
TEST(RestartMatrix, AContinuationFromAnOlderHotStartFileKeepsEveryRecord) {
  run_row(kRows[3], {.stop = 1.8});
  // The Tecplot files show the dummy cells' salinity too.
  run_row(kRows[6], {.stop = 1.8, .tecplot = true});
  run_row(kRows[14], {.stop = 1.8});
  run_row(kRows[12], {.stop = 1.8});
  run_row(kRows[12], {.stop = 1.8, .cut = true, .t_hours = 1.0});
  run_row(kRows[0], {.stop = 1.8, .level = false, .cut = true, .tecplot = true});
}

// The inlet example at 60 s steps, with a hot-start file at 1.1 hours (between two output times
// half an hour apart), continued from it to 1.5 hours. The first run went on to 1.5 hours, so its
// text files hold records later than the hot start, which the continuation cuts off in place:
// before it, the user made the files' mode 0640 and moved the Tecplot history to a folder of
// their own behind a link, a kill cut the water level's last time line short, and the index lost
// the lines of two datasets, as a run stopped after it began a dataset file and before it listed
// it leaves it. The eddy viscosity is written from 0.25 to 1 hour only, so its file has nothing to
// cut; an earlier run's file of it lay in both folders before their first runs. The runs are
// shared by the tests that check them.
struct InletContinuation {
  std::filesystem::path dir;
  Folder whole() const { return Folder(dir / "whole"); }
  Folder halves() const { return Folder(dir / "halves"); }
  Folder scratch() const { return Folder(dir / "scratch"); }
  // The text files the continuation cuts.
  static std::vector<std::string> cut_files() {
    return {"case_eta.txt", "case_eta.sp", "case_uv.sp", "case_eta.dat", "case_vel.dat",
            "case_tecplot.his"};
  }
  // Each file's inode, mode and time of change (ns) before the continuation, as "name inode mode
  // mtime" lines.
  std::string before() const { return testing::read_file((dir / "before.txt").string()); }
};

std::string stat_line(const std::string& name, const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return fmt::format("{} {} {:o} {}\n", name, st.st_ino, st.st_mode & 07777,
                     st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
}

// The times of a SUPER ASCII dataset's steps as it prints them, each followed by ";", and any
// line that a kill left cut short.
std::string step_times(const std::string& dataset) {
  std::string times;
  std::istringstream in(dataset);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("TS")) times += (line.size() > 5 ? line.substr(5) : "[" + line + "]") + ";";
  return times;
}

const InletContinuation& inlet_continuation() {
  static const InletContinuation run = [] {
    const std::string files = testing::read_file(std::string(KAV_SOURCE_DIR) +
                                                 "/examples/inlet/inlet.kvcards") +
                              testing::read_file(std::string(KAV_SOURCE_DIR) +
                                                 "/examples/inlet/inlet.cart");
    const std::string key = "restart matrix: the inlet continued in place\n" + files;
    InletContinuation r;
    r.dir = testing::shared_folder(key, [](const std::filesystem::path& dir) {
      const InletContinuation c{dir};
      const Folder whole = c.whole(), halves = c.halves(), scratch = c.scratch();
      const std::string cards =
          example(whole, "inlet", {"inlet.cart", "inlet_sea.bid"}) +
          "HYDRO_TIMESTEP 60 sec\nTIME_LIST_1 1 0.0 1.5 0.5\nWSE_OUT_TIMES_LIST 1\n"
          "VEL_OUT_TIMES_LIST 1\nTIME_LIST_2 1 0.25 1.0 0.25\nEDDY_OUT_TIMES_LIST 2\n"
          "GLOBAL_SUPER_FILES ON\nGLOBAL_TECPLOT_FILES ON\n"
          "ELEV_OBS_CELLS_BEGIN\n250\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 600.0\n"
          "SAVE_POINT Mouth 0 402000.0 3301000.0 HYDRO\nHYDRO_OUTPUT_INTERVAL 600.0 sec\n";
      example(halves, "inlet", {"inlet.cart", "inlet_sea.bid"});
      const std::string earlier =
          "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nTS 0       9.0000\n 1.00000E+00\nENDDS\n";
      whole.write("case_vis.dat", earlier);
      halves.write("case_vis.dat", earlier);
      const auto between = [&] {
        std::string index;
        std::istringstream in(testing::read_file(halves.file("case_sol.sup")));
        for (std::string line; std::getline(in, line);)
          if (line.find("case_vel.dat") == std::string::npos &&
              line.find("case_vis.dat") == std::string::npos)
            index += line + "\n";
        halves.write("case_sol.sup", index);
        // A kill in the middle of the last step's time line.
        const std::string eta = testing::read_file(halves.file("case_eta.dat"));
        halves.write("case_eta.dat", eta.substr(0, eta.rfind("TS 0") + 5));
        std::filesystem::rename(halves.file("case_tecplot.his"),
                                scratch.file("case_tecplot.his"));
        std::filesystem::create_symlink("../scratch/case_tecplot.his",
                                        halves.file("case_tecplot.his"));
        std::string stats;
        std::vector<std::string> names = InletContinuation::cut_files();
        names.emplace_back("case_vis.dat");
        for (const std::string& n : names) {
          std::filesystem::permissions(halves.file(n), std::filesystem::perms(0640));
          stats += stat_line(n, halves.file(n));
        }
        std::ofstream(dir / "before.txt") << stats;
      };
      std::ofstream(dir / "ran.txt")
          << run_continuation(whole, halves, cards, "", 1.1, 1.5, 1.5, between);
    });
    return r;
  }();
  return run;
}

// 1.1 hours are 3960.0000000000005 s when turned back from the hot-start file's hours, and the
// tide at that time parted the continuation from the run that never stopped by a rounding error.
// Its text files too hold what the whole run's hold.
TEST(RestartMatrix, TheInletContinuedFromATimeBetweenOutputsHasTheBitsOfTheWholeRun) {
  const InletContinuation& run = inlet_continuation();
  ASSERT_EQ(testing::read_file((run.dir / "ran.txt").string()), "");
  testing::TempDir shell;
  EXPECT_EQ(continuation_differences(run.whole(), run.halves(), {"inlet.cart", "inlet_sea.bid"},
                                     shell),
            "");
  // The continuation counts its steps on from the 66 of the first run's hot start, as the step
  // lines and a stop's report show them.
  const std::string screen = testing::read_file(run.halves().file("screen.txt"));
  EXPECT_NE(screen.find("ntime=      67,"), std::string::npos);
  EXPECT_NE(screen.find("ntime=      90,"), std::string::npos);
  EXPECT_EQ(screen.find("ntime=       1,"), std::string::npos);
}

// The continuation cut each text file in place: the same file (inode) with the mode the user gave
// it, the Tecplot history through the user's link, which stays a link to the file in the user's
// folder; the file with nothing to cut was not touched at all. Before, each file cut was written
// anew under a temporary name: another file, of the default mode, and a plain file in place of
// the link.
TEST(RestartMatrix, TheInletsContinuationCutsItsTextFilesInPlace) {
  const InletContinuation& run = inlet_continuation();
  ASSERT_EQ(testing::read_file((run.dir / "ran.txt").string()), "");
  const Folder halves = run.halves();
  std::istringstream in(run.before());
  for (std::string name, inode, mode, mtime; in >> name >> inode >> mode >> mtime;) {
    std::istringstream now(stat_line(name, halves.file(name)));
    std::string n2, inode2, mode2, mtime2;
    now >> n2 >> inode2 >> mode2 >> mtime2;
    EXPECT_EQ(inode2, inode) << name << " is another file";
    EXPECT_EQ(mode2 + " " + mode, "640 640") << name;
    if (name == "case_vis.dat") {
      EXPECT_EQ(mtime2, mtime) << name << " was written";
    }
  }
  const std::filesystem::path his = halves.file("case_tecplot.his");
  ASSERT_TRUE(std::filesystem::is_symlink(his));
  EXPECT_EQ(std::filesystem::read_symlink(his), "../scratch/case_tecplot.his");
  // The history holds each zone once, every 12 steps up to 1.4 hours (step 84).
  std::istringstream his_in(testing::read_file(run.scratch().file("case_tecplot.his")));
  std::vector<double> times;
  for (std::string line; std::getline(his_in, line);)
    if (line.starts_with(" zone t=\"")) times.push_back(std::stod(line.substr(9)));
  ASSERT_EQ(times.size(), 8u);
  for (size_t k = 0; k < times.size(); ++k) EXPECT_DOUBLE_EQ(times[k], 720.0 * k);
}

// The datasets the index did not list were cut as the listed ones, and the index lists them again
// in the order the run writes them: before, the current's held 1.5 hours twice, and the index
// listed neither.
TEST(RestartMatrix, TheInletsContinuationCutsAndListsTheDatasetsTheIndexLacked) {
  const InletContinuation& run = inlet_continuation();
  ASSERT_EQ(testing::read_file((run.dir / "ran.txt").string()), "");
  const Folder halves = run.halves();
  EXPECT_EQ(testing::read_file(halves.file("case_sol.sup")),
            "SUPER\nSCAT2D\t\"" + halves.dir() + "case.xy\"\nDATA    \"" + halves.dir() +
                "case_eta.dat\"\nDATA    \"" + halves.dir() + "case_vel.dat\"\nDATA    \"" +
                halves.dir() + "case_vis.dat\"\n");
  const std::string vel = testing::read_file(halves.file("case_vel.dat"));
  EXPECT_EQ(step_times(vel), "      0.0000;      0.5000;      1.0000;      1.5000;");
  EXPECT_TRUE(vel.ends_with("ENDDS\n"));
  EXPECT_EQ(step_times(testing::read_file(halves.file("case_vis.dat"))),
            "      0.2500;      0.5000;      0.7500;      1.0000;");
}

// A cold start begins a dataset file that an earlier run left anew at its first time, 0.25 hours:
// before, it appended its steps to the earlier run's and did not list the file.
TEST(RestartMatrix, AColdStartBeginsAnEarlierRunsDatasetFileAnew) {
  const InletContinuation& run = inlet_continuation();
  ASSERT_EQ(testing::read_file((run.dir / "ran.txt").string()), "");
  const Folder whole = run.whole();
  const std::string vis = testing::read_file(whole.file("case_vis.dat"));
  EXPECT_TRUE(vis.starts_with("DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nOBJID 17255\n")) << vis.substr(0, 200);
  EXPECT_EQ(step_times(vis), "      0.2500;      0.5000;      0.7500;      1.0000;");
  EXPECT_NE(testing::read_file(whole.file("case_sol.sup")).find("case_vis.dat"),
            std::string::npos);
}

// The steered beach stopped at 230 s (23/360 hour, which turned back into seconds gives
// 229.99999999999997 s), between its outputs 90 s apart and its exchanges 50 s apart, and
// continued to 360 s.
TEST(RestartMatrix, TheSteeredBeachContinuedFromATimeBetweenOutputsHasTheBitsOfTheWholeRun) {
  testing::TempDir whole, halves;
  const std::string cards = steered(whole, 50, "0.001") +
                            "TIME_LIST_1 1 0.0 0.1 0.025\nWSE_OUT_TIMES_LIST 1\n"
                            "VEL_OUT_TIMES_LIST 1\nGLOBAL_SUPER_FILES ON\n";
  steered(halves, 50, "0.001");
  compare_continuation(whole, halves, cards, "", 230.0 / 3600.0, 230.0 / 3600.0, 0.1,
                       kSteeredInputs, "steered");
}

// A hot-start file written with IMPLICIT_WEIGHTING_FACTOR 0 holds no older level. The basin
// continued from such a file at 1 hour to 2 hours with a factor of 0.5 starts with a two-level
// step, as a continuation of the same file without its step count does: the carried count made
// the first step a three-level one whose older level was the current one, and the level and
// current at 2 hours differed by 1.4e-5. The count still goes on from the first run's 60 steps.
TEST(RestartMatrix, AHotStartFileWithoutAnOlderLevelStartsWithTwoLevels) {
  testing::TempDir carried, uncounted;
  for (const testing::TempDir* t : {&carried, &uncounted})
    ASSERT_NO_FATAL_FAILURE(testing::basin_first_hour(*t));
  {
    const hid_t f = H5Fopen(uncounted.file("Hot_Start.h5").c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    EXPECT_GE(H5Ldelete(f, "/Run_Clock/PROPERTIES/Elapsed", H5P_DEFAULT), 0);
    H5Fclose(f);
  }
  for (const testing::TempDir* t : {&carried, &uncounted}) {
    testing::basin_continued(*t, 2.0,
                             "IMPLICIT_WEIGHTING_FACTOR 0.5\nHOT_START_TIME 2.0 hrs\n"
                             "HOT_START_FILE End.h5\n");
    ASSERT_EQ(run_restart_case(*t), 0) << testing::read_file(t->file("screen.txt"));
  }
  std::string report;
  for (const std::string& s :
       state_differences(carried.file("End.h5"), uncounted.file("End.h5"), carried, false))
    report += "  state " + s + "\n";
  for (const std::string& s : output_differences(carried, uncounted, {}, carried))
    report += "  output " + s + "\n";
  EXPECT_EQ(report, "");
  const std::string screen = testing::read_file(carried.file("screen.txt"));
  EXPECT_NE(screen.find("ntime=      61,"), std::string::npos);
  EXPECT_EQ(screen.find("ntime=       1,"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, RestartMatrix,
                         ::testing::Range(0, static_cast<int>(std::size(kRows))),
                         [](const auto& info) {
                           std::string n = kRows[info.param].name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace kav
