// The hot-start settings in the run summary, and the hot-start file.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "kora/kora.h"
#include "output/output.h"

namespace kav {

namespace {

// Whether a multiple k >= 1 of `step` (s) lies in (prev, now]; tol absorbs the round-off of a
// clock that sums its steps.
bool crossed(double target, double prev, double now, double tol) {
  return target > prev + tol && target <= now + tol;
}

void write_property(const std::string& file, const std::string& path, const char* name,
                    const std::vector<double>& values, const char* what, Diag& d) {
  kora_id fid = -1, gid = -1, pid = -1;
  kr_status st = 0;
  std::optional<ForeignLink> refused;
  bool ok = kora_open_for_writing(file, fid, refused) >= 0 && fid >= 0;
  ok = ok && kr_create_generic_group(fid, path.c_str(), gid) >= 0 && gid >= 0;
  ok = ok && kr_create_property_group(gid, pid) >= 0 && pid >= 0;
  ok = ok &&
       kr_write_property_double(pid, name, static_cast<int>(values.size()), values.data(), -1) >= 0;
  if (pid >= 0) ok = kr_close_group(pid, st) >= 0 && ok;
  if (gid >= 0) ok = kr_close_group(gid, st) >= 0 && ok;
  if (fid >= 0) ok = kr_close_file(fid, st) >= 0 && ok;
  if (!ok)
    diag_error(d,
               {std::string("Could not write the ") + what, "  File: " + file, "  Path: " + path});
}

// Where a sample of the cells lie: the count of active cells and of input cells, then cell
// number, x and y of up to 16 cells spread over the grid. A reader compares them with its own
// grid, so that a file of another grid with as many cells is not laid onto this one.
// With `placed` the centres are those of the grid placed in the world (moved to its origin and
// turned by its angle): a grid moved or turned as a whole keeps its own centres.
std::vector<double> grid_sample(const GridGeometry& g, bool placed = false) {
  std::vector<double> v = {static_cast<double>(g.ncells), static_cast<double>(g.ncellsfull)};
  const Array1<double>& gx = placed ? g.xglobal : g.x;
  const Array1<double>& gy = placed ? g.yglobal : g.y;
  const int n = std::min({g.ncells, gx.size(), gy.size()});
  const int k_max = std::min(n, 16);
  for (int k = 0; k < k_max; ++k) {
    const int i =
        k_max == 1 ? 1 : 1 + static_cast<int>(static_cast<long long>(k) * (n - 1) / (k_max - 1));
    v.insert(v.end(), {static_cast<double>(i), gx(i), gy(i)});
  }
  return v;
}

}  // namespace

void hotstart_print(const HotstartSettings& s, Diag& d) {
  Lines l = {"", std::string("Start Mode:                     ") + (s.cold_start ? "COLD" : "HOT")};
  if (s.hot_start_out) {
    l.push_back("Hot Start Output: ");
    l.push_back("  File:                         " + rtrim(s.hot_start_file));
    if (s.hot_start_at_time)
      l.push_back("  Time:                      " + fort_f(s.hot_start_out_time, 10, 2) + " hrs");
    if (s.hot_start_recurring)
      l.push_back("  Recurring Interval:          " + fort_f(s.hot_start_interval, 6, 2) + " hrs");
  }
  diag_records(d, l);
}

bool hotstart_due(const HotstartSettings& s, double prev_sec, double now_sec,
                  double base_step_sec) {
  if (!s.hot_start_out || !(now_sec > prev_sec)) return false;
  // A small part of the base step: a time given in hours that is not exact in binary (a third of
  // an hour) lands on the step that reaches it, not on the next one. Of the base step, not of the
  // step taken: the windows of a step and of the next one, halved or doubled, meet.
  const double base = base_step_sec > 0.0 ? base_step_sec : now_sec - prev_sec;
  const double tol = std::max(1e-9 * std::max(1.0, std::fabs(now_sec)), kStepTolerance * base);
  if (s.hot_start_at_time && crossed(s.hot_start_out_time * 3600.0, prev_sec, now_sec, tol))
    return true;
  if (s.hot_start_recurring && s.hot_start_interval > 0.0) {
    const double step = s.hot_start_interval * 3600.0;
    const double k = std::floor((now_sec + tol) / step);
    if (k >= 1.0 && crossed(k * step, prev_sec, now_sec, tol)) return true;
  }
  return false;
}

std::vector<double> hotstart_ghosts(const FlowState& f, const GridGeometry& g) {
  std::vector<double> v;
  if (g.ncellsD <= g.ncells || f.p1.size() < g.ncellsD || f.vis.size() < g.ncellsD) return v;
  v.reserve(static_cast<size_t>(hotstart_ghost_values * (g.ncellsD - g.ncells)));
  for (int i = g.ncells + 1; i <= g.ncellsD; ++i)
    for (double x :
         {f.p(i), f.u(i), f.v(i), f.h(i), f.eta(i), f.vis(i), static_cast<double>(f.iwet(i)),
          f.p1(i), f.u1(i), f.v1(i), f.h1(i), static_cast<double>(f.iwet1(i))})
      v.push_back(x);
  return v;
}

void hotstart_write_datasets(const KoraTarget& t, const std::string& file, const std::string& group,
                             const std::vector<HotstartDataset>& sets, double time, Diag& d,
                             const std::vector<double>& clock,
                             const std::vector<double>& stat_state,
                             const std::vector<double>& sed_state,
                             const std::vector<double>& ghosts,
                             const std::vector<HotstartProperty>& more) {
  // The file itself is checked at the set-up, where the initial condition it may replace is known.
  // The new one is made beside it, so the rename that replaces the old one stays within one file
  // system and is atomic; removed on every way out (a fatal stop throws) unless it was renamed.
  // What a run stopped while it wrote one left goes first.
  remove_stale_temp_files(file);
  TempFile tmp(file);
  kora_id fid = -1;
  kr_status st = 0;
  if (!tmp.create_with([&](const std::string& name) {
        return kr_create_file(name, false, fid, st) >= 0 && fid >= 0;
      }) ||
      kr_close_file(fid, st) < 0)
    diag_error(d, {"Could not make the new hot-start file beside the old one", "  File: " + file,
                   "  " + (tmp.name().empty() ? tmp.why() : "Made: " + tmp.name()),
                   "  The library's reason: " + kr_open_failure()});
  for (const HotstartDataset& x : sets) {
    KoraTarget tx = t;
    tx.cell_rows = x.cells;
    const std::string grp = x.cells && t.g.grid_type == 2 ? group + "Cells/" : group;
    if (x.b)
      write_kora_vec(tx, tmp.name(), grp, x.name, *x.a, *x.b, x.units, time, 1, d);
    else
      write_kora_scal(tx, tmp.name(), grp, x.name, *x.a, x.units, time, 1, d);
  }
  write_property(tmp.name(), "Grid_Geometry", "Cells", grid_sample(t.g), "grid's cell centres", d);
  write_property(tmp.name(), "Grid_Geometry", "Placed_Cells", grid_sample(t.g, true),
                 "grid's placed cell centres", d);
  if (!clock.empty()) write_property(tmp.name(), "Run_Clock", "Step", clock, "step control", d);
  if (!stat_state.empty())
    write_property(tmp.name(), "Statistics_State", "Groups", stat_state, "statistics state", d);
  if (!sed_state.empty())
    write_property(tmp.name(), "Sediment_State", "Budget", sed_state, "sediment budget", d);
  if (!ghosts.empty())
    write_property(tmp.name(), "Boundary_State", "Ghosts", ghosts, "dummy cells' state", d);
  for (const HotstartProperty& x : more)
    if (!x.values.empty()) write_property(tmp.name(), x.group, x.name, x.values, x.what, d);
  const std::string why = tmp.commit();
  if (!why.empty())
    diag_error(d, {"Could not replace the hot-start file", "  File: " + file,
                   "  Written: " + tmp.name(), "  " + why});
}

void hotstart_write(const HotstartSettings& s, const HotstartFields& x, double prev_sec,
                    double now_sec, double base_step_sec, Diag& d) {
  if (!hotstart_due(s, prev_sec, now_sec, base_step_sec)) return;
  const double t = now_sec / 3600.0;
  diag_print(d, {" Writing Hotstart File at: " + fort_f(t, 13, 4) + " hrs"});
  hotstart_write_now(s, x, t, d);
}

void hotstart_write_now(const HotstartSettings& s, const HotstartFields& x, double t, Diag& d) {
  const FlowState& f = x.f;
  const GridGeometry& g = x.g;
  const bool mesh = g.grid_type == 2;
  // Per-cell copies of the integer and per-face state.
  Array1<double> wet(g.ncellsD, 0.0);
  for (int i = 1; i <= g.ncellsD && i <= f.iwet.size(); ++i) wet(i) = f.iwet(i);
  const int nf = f.flux.dim1();
  std::vector<Array1<double>> flux(static_cast<size_t>(nf), Array1<double>(g.ncellsD, 0.0));
  for (int k = 1; k <= nf; ++k)
    for (int i = 1; i <= g.ncellsD; ++i) flux[static_cast<size_t>(k - 1)](i) = f.flux(k, i);

  std::vector<HotstartDataset> sets = {{"Water_Pressure", "m^2/s^2", &f.p},
                                       {"Water_Elevation", "m", &f.eta},
                                       {"Current_Velocity", "m/s", &f.u, &f.v}};
  // On a mesh the rows above hold node values; the cell values follow, and a reader takes them.
  if (mesh) {
    for (int i = 0; i < 3; ++i) {
      HotstartDataset c = sets[static_cast<size_t>(i)];
      c.cells = true;
      sets.push_back(c);
    }
  }
  for (const HotstartDataset& s0 : x.sediment) {
    sets.push_back(s0);
    if (mesh) {
      HotstartDataset c = s0;
      c.cells = true;
      sets.push_back(c);
    }
  }
  sets.push_back({"Wet", "none", &wet, nullptr, mesh});
  sets.push_back({"Total_Depth", "m", &f.h, nullptr, mesh});
  sets.push_back({"Hdry", "m", &f.hdry, nullptr, mesh});
  for (int k = 1; k <= nf; ++k)
    sets.push_back(
        {"Flux" + std::to_string(k), "m^3/s", &flux[static_cast<size_t>(k - 1)], nullptr, mesh});
  // The old level as the next step's three-level trend counts it: a cell that was dry holds the
  // water it keeps, at rest (flow_update), not the level it followed below its bed.
  Array1<double> p_old, u_old, v_old, h_old;
  if (x.three_levels) {
    p_old = f.p1;
    u_old = f.u1;
    v_old = f.v1;
    h_old = f.h1;
    for (int i = 1; i <= g.ncells && i <= f.iwet1.size(); ++i) {
      if (f.iwet1(i) != 0) continue;
      p_old(i) = x.grav * (g.zb(i) + f.hdry(i));
      u_old(i) = v_old(i) = 0.0;
      h_old(i) = f.hdry(i);
    }
    sets.push_back({"Old_Water_Pressure", "m^2/s^2", &p_old, nullptr, mesh});
    sets.push_back({"Old_Current_Velocity", "m/s", &u_old, &v_old, mesh});
    sets.push_back({"Old_Total_Depth", "m", &h_old, nullptr, mesh});
  }
  if (x.sal) {
    sets.push_back({"Salinity", "ppt", x.sal});
    if (mesh) sets.push_back({"Salinity", "ppt", x.sal, nullptr, true});
    if (x.three_levels && x.sal1) sets.push_back({"Old_Salinity", "ppt", x.sal1, nullptr, mesh});
  }
  // On a mesh the face beds depend on the wet flags of the start, so they belong to the state.
  std::vector<Array1<double>> face_bed;
  if (mesh && g.zbk.dim1() == g.nmaxfaces && g.zbk.dim2() >= g.ncellsD) {
    face_bed.assign(static_cast<size_t>(g.nmaxfaces), Array1<double>(g.ncellsD, 0.0));
    for (int k = 1; k <= g.nmaxfaces; ++k) {
      for (int i = 1; i <= g.ncellsD; ++i) face_bed[static_cast<size_t>(k - 1)](i) = g.zbk(k, i);
      sets.push_back({"Face_Bed" + std::to_string(k), "m", &face_bed[static_cast<size_t>(k - 1)],
                      nullptr, true});
    }
  }
  // The next step's first momentum equations read the gradients of the step's last iteration,
  // and gradients taken with reconstruction start from them: they are part of the state.
  {
    const auto vec = [&](const char* name, const char* units, const Array1<double>& a,
                         const Array1<double>& b) {
      if (a.size() >= g.ncellsD && b.size() >= g.ncellsD)
        sets.push_back({name, units, &a, &b, mesh});
    };
    vec("Gradient_U", "1/s", f.dux, f.duy);
    vec("Gradient_V", "1/s", f.dvx, f.dvy);
    vec("Gradient_Uhat", "1/s", f.duhatx, f.duhaty);
    vec("Gradient_Vhat", "1/s", f.dvhatx, f.dvhaty);
    vec("Gradient_Dap", "s/m", f.ddapx, f.ddapy);
    vec("Gradient_Pressure_Correction", "m/s^2", f.dppx, f.dppy);
    vec("Gradient_Pressure", "m/s^2", f.dpx, f.dpy);
  }
  // The eddy viscosity of the step's last iteration, which the next step reads before it takes
  // it afresh, at the cells and at their faces.
  std::vector<Array1<double>> visk;
  if (f.vis.size() >= g.ncellsD && f.visk.dim2() >= g.ncellsD) {
    sets.push_back({"Eddy_Viscosity", "m^2/s", &f.vis, nullptr, mesh});
    visk.assign(static_cast<size_t>(f.visk.dim1()), Array1<double>(g.ncellsD, 0.0));
    for (int k = 1; k <= f.visk.dim1(); ++k) {
      for (int i = 1; i <= g.ncellsD; ++i) visk[static_cast<size_t>(k - 1)](i) = f.visk(k, i);
      sets.push_back({"Eddy_Viscosity_Face" + std::to_string(k), "m^2/s",
                      &visk[static_cast<size_t>(k - 1)], nullptr, mesh});
    }
  }
  if (x.const_waves != nullptr) {
    const WaveFields& w = *x.const_waves;
    sets.push_back({"Wave_Length", "m", &w.Wlen, nullptr, mesh});
    sets.push_back({"Wave_Orbital_Velocity", "m/s", &w.Worb, nullptr, mesh});
    sets.push_back({"Wave_Orbital_Velocity_Rep", "m/s", &w.Worbrep, nullptr, mesh});
  }
  // The running statistics, so that a window under way at the restart continues exactly.
  std::vector<double> stat_state;
  if (x.stat != nullptr) {
    stat_running_each(*x.stat, [&sets](const std::string& name, const Array1<double>& a) {
      sets.push_back({name, "none", &a, nullptr, true});
    });
    stat_state = stat_running_state(*x.stat);
  }
  KoraTarget kt{g, f.iwet, x.time_ref_out, 0};
  kt.double_values = true;
  const HotstartClock& c = x.clock;
  hotstart_write_datasets(
      kt, rtrim(s.hot_start_file), s.hot_start_path, sets, t, d,
      {static_cast<double>(c.dt_reductions), static_cast<double>(c.dt_recalc_count), c.dt,
       static_cast<double>(c.solver_status), c.pres_residual},
      stat_state, x.sed_budget, hotstart_ghosts(f, g), x.more);
}

}  // namespace kav
