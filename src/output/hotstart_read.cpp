// The initial condition of a hot start: a model data file (the hot-start file of an earlier run
// or any file with the accepted dataset names) or an ASCII dataset file, read into the flow state.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/units.h"
#include "input/input.h"
#include "kora/kora.h"
#include "output/output.h"

namespace kav {

namespace {

// The time of a dataset whose times cannot be read.
constexpr double kNullTime = -999.0;

struct Found {
  bool found = false;
  int ntimes = 0;
  double time = kNullTime;
  std::string path;
};

// A dataset of the grid's rows holds a value for every cell of the input grid (every node of a
// mesh); any other length is another grid's, whose values would land on the wrong cells.
void check_rows(const GridGeometry& g, const std::string& file, const std::string& path, Diag& d) {
  kora_id fid = -1, gid = -1;
  kr_status st = 0;
  int n = -1;
  if (kr_open_file(file, true, fid, st) < 0 || fid < 0) return;  // the reader says why
  if (kr_open_group(fid, path, gid, st) >= 0 && gid >= 0) {
    if (kr_get_dataset_num_values(gid, n) < 0) n = -1;
    kr_close_group(gid, st);
  }
  kr_close_file(fid, st);
  if (n >= 0 && n != g.ncellsfull)
    diag_error(d, {"Invalid initial conditions size", "  Size of dataset does not match grid.",
                   "  File: " + file, "  Path: " + path,
                   fmt::format("  Values per time step: {}  Grid: {}", n, g.ncellsfull)});
}

}  // namespace

void check_numbers(const std::string& file, const GridGeometry& g, const std::string& path,
                   const Array1<double>& a, Diag& d, double lo, double hi) {
  for (int i = 1; i <= std::min(g.ncells, a.size()); ++i)
    if (!(std::isfinite(a(i)) && a(i) >= lo && a(i) <= hi))
      diag_error(
          d, {std::isfinite(a(i))
                  ? fmt::format("The initial condition holds a value out of its range {} to {}", lo,
                                hi)
                  : std::string("The initial condition holds a value that is not a number"),
              "  File: " + file, "  Dataset: " + path,
              "  Cell: " + std::to_string(grid_cell_id(g, i)) +
                  ", value: " + fmt::format("{}", a(i))});
}

namespace {

// One dataset of the file into a (and b for a vector). On a mesh the cell values that the
// hot-start file keeps under "Cells/" are preferred to the node values; node values of a water
// level (`level`) are carried to the cells from the nodes that hold water.
Found read_one(const HotstartSettings& s, const GridGeometry& g, const std::string& name,
               Array1<double>& a, Array1<double>* b, Diag& d, bool level = false) {
  Found r;
  double reftime = 0.0;
  int st = -2;
  if (g.grid_type == 2) {
    r.path = s.ic_path + "Cells/" + name;
    st = read_kora_cells_last(s.ic_file, r.path, g.ncells, r.ntimes, a, b, r.time, d);
  }
  if (st < 0) {
    r.path = s.ic_path + name;
    check_rows(g, s.ic_file, r.path, d);
    st = b       ? read_kora_vec_last(g, s.ic_file, r.path, r.ntimes, a, *b, reftime, r.time, d)
         : level ? read_kora_level_last(g, s.ic_file, r.path, r.ntimes, a, reftime, r.time, d)
                 : read_kora_scal_last(g, s.ic_file, r.path, r.ntimes, a, reftime, r.time, d);
  }
  r.found = st >= 0;
  if (r.found) {
    check_numbers(s.ic_file, g, r.path, a, d);
    if (b) check_numbers(s.ic_file, g, r.path, *b, d);
    // A time that is no number would start the run at 0 hours, or end it at once.
    if (!std::isfinite(r.time))
      diag_error(d, {"The initial condition's time is not a number: " + fmt::format("{}", r.time),
                     "  File: " + s.ic_file, "  Dataset: " + r.path});
  }
  return r;
}

// The same for the state's own reading, which keeps each dataset's time for warn_mixed_times.
Found read_one(HotstartSettings& s, const GridGeometry& g, const std::string& name,
               Array1<double>& a, Array1<double>* b, Diag& d, bool level = false) {
  const Found r = read_one(std::as_const(s), g, name, a, b, d, level);
  if (r.found) s.ic_dataset_times.emplace_back(r.path, r.time);
  return r;
}

// A hot-start file holds the state of one instant, but a file put together from two sources may
// carry datasets of other times: it is read as it is, and said, with each dataset's time. Times
// that could not be read (kNull, already warned of) take no part.
void warn_mixed_times(const HotstartSettings& s, Diag& d) {
  double lo = 0.0, hi = 0.0;
  bool any = false;
  for (const auto& [path, t] : s.ic_dataset_times) {
    if (t == kNullTime) continue;
    lo = any ? std::min(lo, t) : t;
    hi = any ? std::max(hi, t) : t;
    any = true;
  }
  if (!any || hi - lo <= 1e-6 * std::max({1.0, std::fabs(lo), std::fabs(hi)})) return;
  Lines l = {"The initial condition's datasets are of different times", "  File: " + s.ic_file};
  for (const auto& [path, t] : s.ic_dataset_times)
    l.push_back(fmt::format("  Dataset: {}  Time: {} hrs", path, t));
  l.push_back(s.ic_time == kNullTime
                  ? std::string("  The start time is not taken from the file: none of its "
                                "water level, pressure and current has a readable time")
                  : fmt::format("  The start time is that of the last of the water level, "
                                "pressure and current read: {} hrs",
                                s.ic_time));
  diag_warning(d, l);
}

// The fastest flows a depth-averaged model meets (dam-break fronts, tsunami run-up) reach some
// 20 to 30 m/s. A current of this speed would hold a velocity head u^2/2g of some 500 m, and it is
// the long-wave celerity sqrt(g h) of a sea 1000 m deep: no coastal flow comes near it, while a
// damaged value beyond it diverged at the first step naming nothing.
constexpr double kMaxStartSpeed = 100.0;  // m/s

void check_speed(const HotstartSettings& s, const GridGeometry& g, const Found& r,
                 const Array1<double>& a, Diag& d) {
  if (r.found) check_numbers(s.ic_file, g, r.path, a, d, -kMaxStartSpeed, kMaxStartSpeed);
}

// A wall's dummy cell follows its cell, as the step leaves it.
void fill_dummy(const GridGeometry& g, Array1<double>& a) {
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb > g.ncells) a(nb) = a(i);
    }
}

void set_pressure_from_level(const GridGeometry& g, FlowState& f, double grav) {
  for (int i = 1; i <= g.ncells; ++i) f.p(i) = grav * f.eta(i);
  fill_dummy(g, f.p);
}

// The start time of a model data file's initial condition: the file's readable time, else the
// card's. A card time that disagrees with the file's is named with the one the run takes; where
// neither gives a time the run stops, since the null value would start it at 0 hours or at the
// last time of results in the folder.
void settle_start_time(HotstartSettings& s, bool card_given, double card_time, Diag& d) {
  const bool file_given = s.ic_time != kNullTime;
  if (!file_given && card_given) {
    s.ic_time = card_time;
    diag_warning(d, {"The initial condition file gives no readable time: " + s.ic_file,
                     fmt::format("  The run starts at the time of INITIAL_CONDITION_TIME: {} hrs",
                                 card_time)});
    return;
  }
  if (!file_given)
    diag_error(d, {"The initial condition file gives no readable time: " + s.ic_file,
                   "  The times of its water level, pressure and current cannot be read",
                   "  Give the start time with the card INITIAL_CONDITION_TIME"});
  const double tol = 1e-6 * std::max(1.0, std::fabs(s.ic_time));
  if (card_given && std::fabs(card_time - s.ic_time) > tol)
    diag_warning(d, {"The initial condition's time differs from INITIAL_CONDITION_TIME",
                     "  File: " + s.ic_file,
                     fmt::format("  Card: {} hrs, file: {} hrs", card_time, s.ic_time),
                     fmt::format("  The run starts at the file's time: {} hrs", s.ic_time)});
}

// The last time of the water-level results of the earlier run, so that a run continuing into
// the same files writes no time twice; -1 when there are none.
double last_output_time(const OutputSettings& o, Diag& d) {
  const std::string file = rtrim(o.groups[0].file);
  kora_id fid = -1;
  kr_status st = 0;
  if (file.empty() || !file_exists(file)) {
    diag_print(d, {" Solution file is missing", "  Will create new solution file"});
    return -1.0;
  }
  // A file that is there but cannot be read (a run stopped while writing it) is not missing: the
  // continuation would append to it and fail at its first output time, naming nothing.
  const kora_id opened = kr_open_file(file, true, fid, st);
  if (opened < 0)
    diag_error(d, {"The result file that the run continues cannot be read: " + file,
                   opened == kr_cannot_open ? "  The library's reason: " + kr_open_failure()
                   : opened == kr_not_kora  ? std::string("  It is an HDF5 file of another program")
                                            : std::string("  It is no HDF5 file"),
                   "  A run stopped while writing it may have left it so: remove it (the results "
                   "start anew) or restore it"});
  double last = -1.0;
  const std::string label = rtrim(o.simulation_label);
  for (const char* name : {"/Water_Elevation", "/Current_Velocity"}) {
    kora_id gid = -1;
    if (kr_open_group(fid, label + name, gid, st) < 0) continue;
    int n = 0;
    std::vector<double> times;
    if (kr_get_dataset_num_times(gid, n, st) >= 0 && n > 0) {
      times.assign(static_cast<size_t>(n), 0.0);
      if (kr_get_dataset_times(gid, n, times.data(), st) >= 0) last = times.back();
    }
    kr_close_group(gid, st);
    break;
  }
  kr_close_file(fid, st);
  return last;
}

// The step control of the run that wrote the file; false when the file holds none.
// The step control an earlier run left (group "Run_Clock"). Each value is checked before it is
// taken: a count that is not a whole number of a sensible size, or a time step that is not a
// positive number, would turn into a wild integer or a backward step.
// A file that gives neither a water level, a pressure nor a velocity is no initial condition (a
// control file or a boundary file named by mistake), not a start from rest.
[[noreturn]] void no_initial_condition(Diag& d, const std::string& file) {
  diag_error(d, {"The initial condition file holds no water level, pressure or velocity: " + file,
                 "  Check the card INITIAL_CONDITION_FILE"});
}

bool read_clock(const std::string& file, HotstartClock& c, Diag& d) {
  kora_id fid = -1, gid = -1, pid = -1;
  kr_status st = 0;
  std::array<double, 5> v{};
  int n = 0;
  bool ok = kr_open_file(file, true, fid, st) >= 0 && fid >= 0;
  ok = ok && kr_open_group(fid, "Run_Clock", gid, st) >= 0 && gid >= 0;
  ok = ok && kr_open_property_group(gid, pid) >= 0 && pid >= 0;
  ok = ok && kr_get_property_number(pid, "Step", n, st) >= 0 && n == static_cast<int>(v.size());
  ok = ok && kr_read_property_double(pid, "Step", n, v.data()) >= 0;
  if (pid >= 0) kr_close_group(pid, st);
  if (gid >= 0) kr_close_group(gid, st);
  if (fid >= 0) kr_close_file(fid, st);
  if (!ok) return false;
  static const char* const names[5] = {"time step reductions", "steps towards a longer step",
                                       "time step (s)", "solver status", "pressure residual"};
  for (int k = 0; k < 5; ++k) {
    const double x = v[static_cast<size_t>(k)];
    const bool count = k == 0 || k == 1 || k == 3;
    const bool good =
        std::isfinite(x) &&
        (!count || (x == std::floor(x) && std::fabs(x) <= 1e6 && (k == 3 || x >= 0.0))) &&
        (k != 2 || x > 0.0);
    if (!good)
      diag_error(d, {"Invalid step control in the hot-start file: " + file,
                     "  Run_Clock/Step value " + std::to_string(k + 1) + " (" + names[k] +
                         "): " + fmt::format("{}", x)});
  }
  c = {static_cast<int>(v[0]), static_cast<int>(v[1]), v[2], static_cast<int>(v[3]), v[4]};
  return true;
}

// A hot-start file keeps the centres of a sample of its grid's cells ("Grid_Geometry"), in the
// grid's own frame and placed in the world; a file of another grid with as many cells would lay
// its values row by row onto the wrong places, and one of the same grid moved or turned as a
// whole onto the wrong ground. Files written without a sample are taken as they are.
void check_grid(const HotstartSettings& s, const GridGeometry& g, Diag& d) {
  const auto mismatch = [&](const std::string& what) {
    diag_error(d, {"The hot-start file was written for another grid: " + s.ic_file, what,
                   "  Check the card INITIAL_CONDITION_FILE or the grid file"});
  };
  for (const bool placed : {false, true}) {
    const std::vector<double> v =
        hotstart_read_property(s, "Grid_Geometry", placed ? "Placed_Cells" : "Cells", d);
    if (v.size() < 2) continue;
    // Another count of all cells is reported with the datasets' lengths; the same count with
    // another count of active cells is another grid all the same, whose values would land on
    // other cells.
    if (v[1] != g.ncellsfull) return;
    if (v[0] != g.ncells)
      mismatch(fmt::format("  Active cells: {} in the file, {} in this grid", v[0], g.ncells));
    const Array1<double>& gx = placed ? g.xglobal : g.x;
    const Array1<double>& gy = placed ? g.yglobal : g.y;
    for (size_t k = 2; k + 2 < v.size(); k += 3) {
      const double i = v[k];
      if (!(i >= 1 && i <= g.ncells && i == std::floor(i)) || gx.size() < i || gy.size() < i)
        continue;
      const int c = static_cast<int>(i);
      const double x = gx(c), y = gy(c);
      const double tol = 1e-6 * std::max({1.0, std::fabs(x), std::fabs(y)});
      if (!(std::fabs(v[k + 1] - x) <= tol && std::fabs(v[k + 2] - y) <= tol))
        mismatch(fmt::format("  Cell {}: centre ({}, {}) in the file, ({}, {}) in this grid{}", c,
                             v[k + 1], v[k + 2], x, y,
                             placed ? " (placed by the grid's origin and angle)" : ""));
    }
  }
}

void read_file(HotstartSettings& s, const OutputSettings& o, GridGeometry& g, FlowState& f,
               double grav, Diag& d) {
  diag_print(d, {" *** Reading Hot Start File ***"});
  check_grid(s, g, d);
  s.ic_dataset_times.clear();
  // The time that INITIAL_CONDITION_TIME (or _DATE_TIME) gave; the file's readable times take
  // its place below, and times that cannot be read (the null value) never do.
  const double card_time = s.ic_time;
  const bool card_given = s.ic_time_given;
  s.ic_time = kNullTime;
  const auto take_time = [&](const Found& found) {
    if (found.time != kNullTime) s.ic_time = found.time;
  };
  Found r;
  for (const char* name :
       {"Water_Elevation", "Water_Surface_Elevation", "Water_Level", "eta", "wse"}) {
    r = read_one(s, g, name, f.eta, nullptr, d, true);
    if (r.found) break;
  }
  if (r.found) {
    s.ic_wse_read = true;
    diag_print(d, {"Read water level: " + r.path});
    set_pressure_from_level(g, f, grav);
    take_time(r);
    if (r.ntimes > 1)
      diag_print(d, {"Found multiple time steps in: " + s.ic_file, "  Using last time step"});
  }
  r = read_one(s, g, "Water_Pressure", f.p, nullptr, d);
  if (r.found) {
    s.ic_pressure_read = true;
    fill_dummy(g, f.p);
    diag_print(d, {"Read water pressure: " + r.path});
    if (!s.ic_wse_read) {
      for (int i = 1; i <= g.ncells; ++i) f.eta(i) = f.p(i) / grav;
      diag_print(d, {"   Water level calculated from water pressure"});
    }
    take_time(r);
  }
  r = read_one(s, g, "Current_Velocity", f.u, &f.v, d);
  if (r.found) {
    check_speed(s, g, r, f.u, d);
    check_speed(s, g, r, f.v, d);
  } else {
    r = read_one(s, g, "u", f.u, nullptr, d);
    check_speed(s, g, r, f.u, d);
    if (r.found) r = read_one(s, g, "v", f.v, nullptr, d);
    check_speed(s, g, r, f.v, d);
  }
  if (r.found) {
    s.ic_velocity_read = true;
    diag_print(d, {"Read current velocity: " + r.path});
    take_time(r);
  } else if (!s.ic_wse_read && !s.ic_pressure_read) {
    no_initial_condition(d, s.ic_file);
  } else {
    diag_warning(
        d, {"Unable to find current velocities ", "    Use one of the following paths and names: ",
            "      \"Datasets\\Current_Velocity\"", "      \"Datasets\\u\"",
            "      \"Datasets\\v\"", "   Setting current velocities to zero"});
    s.ic_velocity_read = false;
    f.u.fill(0.0);
    f.v.fill(0.0);
  }
  Array1<double> work(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncellsD; ++i) work(i) = f.iwet(i);
  r = read_one(s, g, "Wet", work, nullptr, d);
  if (r.found) {
    // A flag is 0 or 1: anything else would become a wild integer.
    check_numbers(s.ic_file, g, r.path, work, d, 0.0, 1.0);
    for (int i = 1; i <= g.ncells; ++i) f.iwet(i) = static_cast<int>(work(i));
    s.ic_wetdry_read = true;
    diag_print(d, {"  Read wet/dry states: " + r.path});
  }
  // The depths as the step left them: a dry cell's depth lies anywhere from hmin to the drying
  // depth, which the depth test cannot tell.
  r = read_one(s, g, "Total_Depth", f.h, nullptr, d);
  if (r.found) {
    s.ic_depth_read = true;
    diag_print(d, {"  Read total depths: " + r.path});
  }
  r = read_one(s, g, "Hdry", f.hdry, nullptr, d);
  if (r.found) {
    s.ic_hdry_read = true;
    diag_print(d, {"  Read dry-cell water: " + r.path});
  }
  s.initial_condition_read = false;
  for (int k = 1; k <= f.flux.dim1(); ++k) {
    for (int i = 1; i <= g.ncellsD; ++i) work(i) = f.flux(k, i);
    r = read_one(s, g, "Flux" + std::to_string(k), work, nullptr, d);
    if (!r.found) {
      s.initial_condition_read = false;
      break;
    }
    for (int i = 1; i <= g.ncells; ++i) f.flux(k, i) = work(i);
    s.initial_condition_read = true;
    diag_print(d, {"  Read cell-face fluxes: " + r.path});
  }
  // The older time level: all three parts, or the level is built from the state as usual.
  if (f.p1.size() >= g.ncellsD && f.h1.size() >= g.ncellsD) {
    Array1<double> p1 = f.p1, u1 = f.u1, v1 = f.v1, h1 = f.h1;
    const auto old_speed = [&] {
      const Found r1 = read_one(s, g, "Old_Current_Velocity", u1, &v1, d);
      check_speed(s, g, r1, u1, d);
      check_speed(s, g, r1, v1, d);
      return r1.found;
    };
    if (read_one(s, g, "Old_Water_Pressure", p1, nullptr, d).found && old_speed() &&
        read_one(s, g, "Old_Total_Depth", h1, nullptr, d).found) {
      f.p1 = p1;
      f.u1 = u1;
      f.v1 = v1;
      f.h1 = h1;
      s.ic_old_read = true;
      diag_print(d, {"  Read older time level: " + s.ic_path + "Old_*"});
    }
  }
  // The face beds of a mesh as the earlier run derived them at its start.
  if (g.grid_type == 2) {
    std::vector<Array1<double>> beds(static_cast<size_t>(g.nmaxfaces), work);
    bool all = g.nmaxfaces > 0;
    for (int k = 1; k <= g.nmaxfaces && all; ++k)
      all = read_one(s, g, "Face_Bed" + std::to_string(k), beds[static_cast<size_t>(k - 1)],
                     nullptr, d)
                .found;
    if (all) {
      if (g.zbk.dim1() != g.nmaxfaces || g.zbk.dim2() != g.ncellsD)
        g.zbk.resize(g.nmaxfaces, g.ncellsD);
      for (int k = 1; k <= g.nmaxfaces; ++k)
        for (int i = 1; i <= g.ncells; ++i) g.zbk(k, i) = beds[static_cast<size_t>(k - 1)](i);
      s.ic_face_bed_read = true;
      diag_print(d, {"  Read face beds: " + s.ic_path + "Cells/Face_Bed*"});
    }
  }
  // The gradients the step left: all of them, or the set-up derives them from the state.
  {
    const std::array<std::tuple<const char*, Array1<double>*, Array1<double>*>, 6> grads = {{
        {"Gradient_U", &f.dux, &f.duy},
        {"Gradient_V", &f.dvx, &f.dvy},
        {"Gradient_Uhat", &f.duhatx, &f.duhaty},
        {"Gradient_Vhat", &f.dvhatx, &f.dvhaty},
        {"Gradient_Dap", &f.ddapx, &f.ddapy},
        {"Gradient_Pressure_Correction", &f.dppx, &f.dppy},
    }};
    std::vector<Array1<double>> read(2 * grads.size(), Array1<double>(g.ncellsD, 0.0));
    bool all = true;
    for (size_t k = 0; k < grads.size() && all; ++k)
      all = read_one(s, g, std::get<0>(grads[k]), read[2 * k], &read[2 * k + 1], d).found;
    if (all) {
      for (size_t k = 0; k < grads.size(); ++k) {
        *std::get<1>(grads[k]) = std::move(read[2 * k]);
        *std::get<2>(grads[k]) = std::move(read[2 * k + 1]);
      }
      s.ic_gradients_read = true;
      diag_print(d, {"  Read gradients: " + s.ic_path + "Gradient_*"});
    }
  }
  // The eddy viscosity the step left, at the cells and their faces: all of it, or none.
  if (f.vis.size() >= g.ncellsD && f.visk.dim2() >= g.ncellsD) {
    Array1<double> vis = f.vis;
    std::vector<Array1<double>> faces(static_cast<size_t>(f.visk.dim1()), work);
    bool all = read_one(s, g, "Eddy_Viscosity", vis, nullptr, d).found;
    for (int k = 1; k <= f.visk.dim1() && all; ++k)
      all = read_one(s, g, "Eddy_Viscosity_Face" + std::to_string(k),
                     faces[static_cast<size_t>(k - 1)], nullptr, d)
                .found;
    if (all) {
      for (int i = 1; i <= g.ncells; ++i) {
        f.vis(i) = vis(i);
        for (int k = 1; k <= f.visk.dim1(); ++k)
          f.visk(k, i) = faces[static_cast<size_t>(k - 1)](i);
      }
      s.ic_viscosity_read = true;
      diag_print(d, {"  Read eddy viscosity: " + s.ic_path + "Eddy_Viscosity*"});
    }
  }
  // The pressure gradient the step left, which the next step's first momentum equations read;
  // files written before it was kept lack it.
  {
    Array1<double> dpx = f.dpx, dpy = f.dpy;
    if (dpx.size() >= g.ncellsD && read_one(s, g, "Gradient_Pressure", dpx, &dpy, d).found) {
      f.dpx = std::move(dpx);
      f.dpy = std::move(dpy);
      s.ic_pressure_gradient_read = true;
    }
  }
  s.ic_ghosts = hotstart_read_property(s, "Boundary_State", "Ghosts", d);
  if (s.ic_ghosts.size() !=
      static_cast<size_t>(hotstart_ghost_values * std::max(0, g.ncellsD - g.ncells)))
    s.ic_ghosts.clear();
  // The dummy cells' wet flags (now and a level back) are 0 or 1.
  for (size_t k = 0; k < s.ic_ghosts.size(); ++k) {
    const size_t at = k % static_cast<size_t>(hotstart_ghost_values);
    const double x = s.ic_ghosts[k];
    if ((at == 6 || at == 11) && !(x >= 0.0 && x <= 1.0))
      diag_error(d,
                 {"The initial condition holds a wet flag out of its range 0 to 1",
                  "  File: " + s.ic_file, "  Property: Boundary_State/Ghosts",
                  fmt::format("  Dummy cell: {}, value: {}",
                              g.ncells + 1 + k / static_cast<size_t>(hotstart_ghost_values), x)});
  }
  if (!s.ic_ghosts.empty()) diag_print(d, {"  Read dummy cells: Boundary_State"});
  // Its size is checked against the boundary records, which the model holds.
  s.ic_ramp_start = hotstart_read_property(s, "Boundary_Ramp", "Start", d);
  s.ic_culvert_q = hotstart_read_property(s, "Structures", "Culvert_Discharge", d);
  s.ic_clock_read = read_clock(s.ic_file, s.ic_clock, d);
  if (s.ic_clock_read) diag_print(d, {"  Read step control: Run_Clock"});
  s.ic_steps = -1;
  s.ic_seconds = -1.0;
  const std::vector<double> elapsed = hotstart_read_property(s, "Run_Clock", "Elapsed", d);
  if (!elapsed.empty()) {
    const double n = elapsed[0], sec = elapsed.size() == 2 ? elapsed[1] : -1.0;
    if (elapsed.size() != 2 || !(n >= 0.0 && n <= 2.0e9 && n == std::floor(n)) ||
        !(sec >= 0.0 && sec < 1e15))
      diag_error(d, {"Invalid steps and seconds elapsed in the hot-start file: " + s.ic_file,
                     "  Run_Clock/Elapsed: " + fmt::format("{}", fmt::join(elapsed, ", ")),
                     "  Wanted: the steps taken (a whole number) and the seconds (0 or more)"});
    s.ic_steps = static_cast<int>(n);
    s.ic_seconds = sec;
  }
  warn_mixed_times(s, d);
  settle_start_time(s, card_given, card_time, d);
  s.ic_time_given = true;  // the file's time, else the card's: the settling stops without either
  s.hot_start_time = last_output_time(o, d);
}

// The last time step of an ASCII dataset onto the active cells (node values on a mesh, those of
// a water level (`level`) from the nodes that hold water).
void place_last(const GridGeometry& g, const AsciiDataset& x, int comp, Array1<double>& dst,
                bool level = false) {
  Array1<double> row(x.nd, 0.0);
  for (int i = 1; i <= x.nd; ++i) row(i) = comp > 0 ? x.value(i, comp, x.nt) : x.flag(i, x.nt);
  if (g.nfaces > 0 && level)
    interp_node2cell_level(g, row, dst);
  else if (g.nfaces > 0)
    interp_node2cell_scal(g, row, dst);
  else
    grid_full2active_scal(g, row, dst);
}

void check_size(const AsciiDataset& x, const GridGeometry& g, const std::string& file,
                const std::string& last_line, Diag& d) {
  if (x.nd == g.ncellsfull && x.nt >= 1) return;
  diag_error(d, {"Invalid initial conditions size", last_line, "  File: " + file,
                 "  Dataset: " + rtrim(x.name),
                 fmt::format("  Values per time step: {}  Grid: {}", x.nd, g.ncellsfull)});
}

void flags_to_iwet(const GridGeometry& g, const AsciiDataset& x, FlowState& f,
                   const std::string& file, Diag& d) {
  if (x.istat != 1) return;
  Array1<double> w(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncellsD; ++i) w(i) = f.iwet(i);
  place_last(g, x, 0, w);
  check_numbers(file, g, rtrim(x.name) + " (activity flags)", w, d, 0.0, 1.0);
  for (int i = 1; i <= g.ncells; ++i) f.iwet(i) = static_cast<int>(w(i));
}

// The time of a dataset's last step in hours. Time units that are no time stop the run, naming
// the file and the dataset.
double last_hours(const AsciiDataset& x, const std::string& file, Diag& d) {
  UnitId from, hours;
  unitconv_parse("hrs", hours);
  if (unitconv_parse(x.timeunits, from) < 0 || (from.kind != 0 && from.kind != hours.kind))
    diag_error(d, {"Unit conversion error", "  Unknown time units: " + x.timeunits,
                   "  File: " + file, "  Dataset: " + rtrim(x.name)});
  double t = x.times.size() >= x.nt ? x.times(x.nt) : 0.0;
  unitconv_scal(d, x.timeunits, "hrs", t);
  if (!std::isfinite(t))
    diag_error(d, {"The initial condition's time is not a number: " + fmt::format("{}", t),
                   "  File: " + file, "  Dataset: " + rtrim(x.name)});
  return t;
}

void read_ascii(HotstartSettings& s, const GridGeometry& g, FlowState& f, double grav,
                double& timehrs, Diag& d) {
  bool found = false;
  const AsciiDatasets all = read_dataset_ascii(s.ic_file, d);
  auto find = [](const std::vector<AsciiDataset>& list,
                 std::initializer_list<const char*> names) -> const AsciiDataset* {
    for (const AsciiDataset& x : list)
      for (const char* n : names)
        if (rtrim(x.name) == n) return &x;
    return nullptr;
  };
  if (const AsciiDataset* x = find(
          all.scal, {"Water_Elevation", "Water_Surface_Elevation", "Water_Level", "wse", "WSE"})) {
    check_size(*x, g, s.ic_file, "  Size of dataset does not match grid.", d);
    place_last(g, *x, 1, f.eta, true);
    check_numbers(s.ic_file, g, rtrim(x->name), f.eta, d);
    flags_to_iwet(g, *x, f, s.ic_file, d);
    set_pressure_from_level(g, f, grav);
    timehrs = last_hours(*x, s.ic_file, d);
    found = true;
  }
  if (const AsciiDataset* x =
          find(all.vec, {"Current_Velocity", "Water_Velocity", "Depth-Averaged_Current_Velocity",
                         "Depth-Averaged_Velocity"})) {
    check_size(*x, g, s.ic_file, "  Size of dataset does not match grid", d);
    place_last(g, *x, 1, f.u);
    place_last(g, *x, 2, f.v);
    check_numbers(s.ic_file, g, rtrim(x->name), f.u, d);
    check_numbers(s.ic_file, g, rtrim(x->name), f.v, d);
    flags_to_iwet(g, *x, f, s.ic_file, d);
    for (int i = 1; i <= g.ncells; ++i) {
      f.u(i) *= f.iwet(i);
      f.v(i) *= f.iwet(i);
    }
    timehrs = last_hours(*x, s.ic_file, d);
    found = true;
  }
  if (!found) no_initial_condition(d, s.ic_file);
}

}  // namespace

void hotstart_read_salinity(const HotstartSettings& s, const GridGeometry& g, Array1<double>& sal,
                            Array1<double>& sal1, Diag& d) {
  const Found r = read_one(s, g, "Salinity", sal, nullptr, d);
  if (!r.found) {
    diag_warning(d, {"Unable to find initial salinity concentrations",
                     "   Setting salinity concentrations to zero"});
    sal.fill(0.0);
    sal1 = sal;
    return;
  }
  diag_print(d, {list_record("Read salinity concentrations: " + r.path)});
  Array1<double> old = sal;
  sal1 = read_one(s, g, "Old_Salinity", old, nullptr, d).found ? old : sal;
  // The dummy cells' salinity as the steps left it, the new level and then the old, where the
  // file keeps it; a file without it leaves them as the set-up made them.
  const std::vector<double> ghosts = hotstart_read_property(s, "Boundary_State", "Salinity", d);
  const size_t nd = static_cast<size_t>(std::max(0, g.ncellsD - g.ncells));
  if (nd == 0 || ghosts.size() != 2 * nd || sal.size() < g.ncellsD || sal1.size() < g.ncellsD)
    return;
  for (size_t k = 0; k < ghosts.size(); ++k)
    if (!std::isfinite(ghosts[k]))
      diag_error(d, {"The hot-start file holds a dummy cell's salinity that is not a number",
                     "  File: " + s.ic_file, "  Property: Boundary_State/Salinity",
                     fmt::format("  Dummy cell: {}, value: {}", g.ncells + 1 + k % nd, ghosts[k])});
  for (size_t k = 0; k < nd; ++k) {
    const int i = g.ncells + 1 + static_cast<int>(k);
    sal(i) = ghosts[k];
    sal1(i) = ghosts[nd + k];
  }
}

std::string hotstart_read_dataset(const HotstartSettings& s, const GridGeometry& g,
                                  const std::string& name, Array1<double>& a, Diag& d) {
  Array1<double> v = a;
  const Found r = read_one(s, g, name, v, nullptr, d);
  if (!r.found) return {};
  for (int i = 1; i <= g.ncells; ++i) a(i) = v(i);
  return r.path;
}

std::vector<double> hotstart_read_property(const HotstartSettings& s, const std::string& group,
                                           const std::string& name, Diag& d) {
  kora_id fid = -1, gid = -1, pid = -1;
  kr_status st = 0;
  int n = 0;
  std::vector<double> v;
  bool ok = kr_open_file(s.ic_file, true, fid, st) >= 0 && fid >= 0;
  ok = ok && kr_open_group(fid, group, gid, st) >= 0 && gid >= 0;
  ok = ok && kr_open_property_group(gid, pid) >= 0 && pid >= 0;
  ok = ok && kr_get_property_number(pid, name, n, st) >= 0 && n > 0;
  if (ok) {
    v.assign(static_cast<size_t>(n), 0.0);
    if (kr_read_property_double(pid, name.c_str(), n, v.data()) < 0) v.clear();
  }
  if (pid >= 0) kr_close_group(pid, st);
  if (gid >= 0) kr_close_group(gid, st);
  if (fid >= 0) kr_close_file(fid, st);
  for (size_t k = 0; k < v.size(); ++k)
    if (!std::isfinite(v[k]))
      diag_error(d, {"The initial condition holds a value that is not a number",
                     "  File: " + s.ic_file, "  Property: " + group + "/" + name,
                     fmt::format("  Entry: {}, value: {}", k + 1, v[k])});
  return v;
}

void hotstart_read_ic(HotstartSettings& s, const OutputSettings& o, GridGeometry& g, FlowState& f,
                      double grav, double& timehrs, Diag& d) {
  if (!file_exists(s.ic_file))
    diag_error(d, {"Unable to find Initial Condition File: " + rtrim(s.ic_file)});
  if (file_extension(s.ic_file).rfind("h5", 0) == 0)
    read_file(s, o, g, f, grav, d);
  else
    read_ascii(s, g, f, grav, timehrs, d);
}

}  // namespace kav
