// The state at a hot start, from what the initial-condition reader found.
#include <algorithm>
#include <cmath>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "model/flow_model.h"

namespace kav {

namespace {

// The value a boundary record keeps for its j-th cell, sized to the record's cells on first use.
void keep(Array1<double>& a, int n, int j, double value) {
  if (a.size() != n) a.resize(n, 0.0);
  a(j) = value;
}

// A dry cell's level is the null value: its ramp starts from the surface its pressure gives.
double level(const FlowState& f, int c, double gravinv) {
  return f.iwet(c) == 0 ? f.p(c) * gravinv : f.eta(c);
}

template <class Rec>
void keep_levels(std::vector<Rec>& recs, const FlowState& f, double gravinv) {
  for (Rec& r : recs)
    for (int j = 1; j <= r.nbcells; ++j)
      keep(r.wseinit, r.nbcells, j, level(f, r.cells(j), gravinv));
}

template <class Rec>
void keep_levels_velocities(std::vector<Rec>& recs, const FlowState& f, double gravinv) {
  for (Rec& r : recs)
    for (int j = 1; j <= r.nbcells; ++j) {
      const int c = r.cells(j);
      keep(r.wseinit, r.nbcells, j, level(f, c, gravinv));
      keep(r.uinit, r.nbcells, j, f.u(c));
      keep(r.vinit, r.nbcells, j, f.v(c));
    }
}

// Every ramp-start array of the boundary records, in the order the hot-start file keeps them, with
// the cell count each should hold.
template <class B, class F>
void each_ramp_array(B& b, F f) {
  auto levels = [&](auto& recs) {
    for (auto& r : recs) f(r.wseinit, r.nbcells);
  };
  auto with_velocities = [&](auto& recs) {
    for (auto& r : recs)
      for (auto* a : {&r.wseinit, &r.uinit, &r.vinit}) f(*a, r.nbcells);
  };
  levels(b.tid_str);
  levels(b.h_str);
  levels(b.mh_str);
  levels(b.nh_str);
  levels(b.tdbh_str);
  with_velocities(b.mhv_str);
  with_velocities(b.nhv_str);
  with_velocities(b.tdbhv_str);
}

bool stat_hotstart_from_file(FlowModel& m, Diag& d) {
  const StatSettings& s = m.stat;
  if (!(s.flow.on || s.sal.on)) return false;
  const HotstartSettings& hs = m.hotstart;
  const std::string file = rtrim(hs.ic_file);
  const size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || uppercase(file.substr(dot + 1)).rfind("H5", 0) != 0) return false;
  const std::string path = hs.ic_path + (m.grid.grid_type == 2 ? "Cells/" : "");
  return stat_hotstart_restore(m.stat, m.grid, file, path, d);
}

}  // namespace

std::vector<double> hotstart_ramp_start(const Boundaries& b) {
  std::vector<double> v;
  each_ramp_array(b, [&](const Array1<double>& a, int n) {
    for (int j = 1; j <= n; ++j) v.push_back(a.size() >= j ? a(j) : 0.0);
  });
  return v;
}

void hotstart_boundary_levels(Boundaries& b, const FlowState& f, double gravinv,
                              const std::vector<double>& kept) {
  size_t n = 0;
  each_ramp_array(b, [&](const Array1<double>&, int cells) { n += static_cast<size_t>(cells); });
  if (n > 0 && kept.size() == n) {
    size_t k = 0;
    each_ramp_array(b, [&](Array1<double>& a, int cells) {
      a.resize(cells, 0.0);
      for (int j = 1; j <= cells; ++j) a(j) = kept[k++];
    });
    return;
  }
  // A file without them: the ramp of a boundary starts from the restart state, not from rest.
  keep_levels(b.tid_str, f, gravinv);
  keep_levels(b.h_str, f, gravinv);
  keep_levels(b.mh_str, f, gravinv);
  keep_levels(b.nh_str, f, gravinv);
  keep_levels(b.tdbh_str, f, gravinv);
  keep_levels_velocities(b.mhv_str, f, gravinv);
  keep_levels_velocities(b.nhv_str, f, gravinv);
  keep_levels_velocities(b.tdbhv_str, f, gravinv);
}

void hotstart_ghost_levels(FlowModel& m) {
  const std::vector<double>& gh = m.hotstart.ic_ghosts;
  const GridGeometry& g = m.grid;
  if (gh.empty()) return;
  for (int i = g.ncells + 1; i <= g.ncellsD; ++i)
    m.flow.eta(i) = gh[static_cast<size_t>(hotstart_ghost_values * (i - g.ncells - 1) + 4)];
}

void hotstart_init(FlowModel& m, Diag& d) {
  HotstartSettings& hs = m.hotstart;
  RunClock& c = m.clock;
  FlowState& f = m.flow;
  const GridGeometry& g = m.grid;
  const HydroSettings& s = m.hydro;
  const double t =
      hs.ic_time_given ? hs.ic_time : (hs.hot_start_time > -1e-20 ? hs.hot_start_time : 0.0);
  c.timehrs = t;
  c.time_sec = c.time_sec_d = c.sal_time_ref = 3600.0 * t;
  // The seconds the earlier run's clock had summed, where the file keeps them and the start is
  // its time: hours times 3600 can miss them by a rounding error (1.1 hours give 3960.0000000000005
  // s), which the times of the boundaries and every later step would carry.
  if (hs.ic_seconds >= 0.0 && std::fabs(hs.ic_seconds / 3600.0 - t) <= 1e-9 * std::max(1.0, t)) {
    c.time_sec = c.time_sec_d = c.sal_time_ref = hs.ic_seconds;
    c.timehrs = c.time_sec / 3600.0;
  }
  hs.hot_start_begin_time = c.timehrs;
  diag_print(d, {" ", "   Hot Start Time:   " + fort_f(t, 10, 3) + " hours",
                 "   Last Output Time: " + fort_f(hs.hot_start_time, 10, 3) + " hours"});
  // The running statistics that a hot-start file carries continue their windows exactly; an
  // initial condition without them falls back on the stored steps of the statistics file.
  if (!stat_hotstart_from_file(m, d) && stat_hotstart_due(m.stat, c.time_sec_d))
    stat_hotstart_read(m.stat, g, d);

  const bool keep_wet = hs.ic_wetdry_read;
  const bool keep_old = hs.ic_old_read;
  const bool keep_depth = keep_wet && hs.ic_depth_read;
  // The dummy cells as the step left them where the file keeps them; else from their boundary
  // cells.
  const std::vector<double>& gh = hs.ic_ghosts;
  const bool ghosts = !gh.empty();
  auto ghost = [&](int i, int k) {
    return gh[static_cast<size_t>(hotstart_ghost_values * (i - g.ncells - 1) + k)];
  };
  // Their older level first: with three levels it becomes the level two steps back.
  for (int i = g.ncells + 1; ghosts && i <= g.ncellsD; ++i) {
    f.p1(i) = ghost(i, 7);
    f.u1(i) = ghost(i, 8);
    f.v1(i) = ghost(i, 9);
    f.h1(i) = ghost(i, 10);
    f.iwet1(i) = static_cast<int>(ghost(i, 11));
  }
  // The older level read is the one two levels back once the update below has run.
  const Array1<double> p_old = f.p1, u_old = f.u1, v_old = f.v1, h_old = f.h1;
  for (int i = 1; i <= g.ncellsD; ++i) {
    const double depth = f.p(i) * s.gravinv - g.zb(i);
    // The step's own wet flags, where the file kept them, decide; the depth test only stands in
    // for them in files without them.
    const bool dry = keep_wet && i <= g.ncells ? f.iwet(i) == 0 : depth < s.hmin + 1e-5;
    // A cell that starts dry holds the water its level gives, none where the level lies at or
    // below the bed; its level is replaced below and no longer tells. A file that kept the
    // water of its dry cells knows better.
    if (!hs.ic_hdry_read && i <= g.ncells) f.hdry(i) = dry ? std::max(depth, 0.0) : 0.0;
    if (dry) {
      f.iwet(i) = 0;
      f.h(i) = keep_depth ? f.h(i) : s.hmin;
      f.u(i) = f.v(i) = 0.0;
      f.eta(i) = -999.0;
      if (!hs.ic_pressure_read) f.p(i) = (s.hmin - 1e-4 + g.zb(i)) * s.grav;
    } else {
      f.eta(i) = f.p(i) * s.gravinv;
      f.iwet(i) = 1;
      f.h(i) = keep_depth && i <= g.ncells ? f.h(i) : depth;
    }
    // The steps give the speed of the active cells only; the dummy cells keep none, as in a run
    // from the start.
    f.uv(i) = i <= g.ncells ? std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i)) : 0.0;
    f.u1(i) = f.u(i);
    f.v1(i) = f.v(i);
    f.h1(i) = f.h(i);
    f.p1(i) = f.p(i);
    f.iwet1(i) = f.iwet(i);
  }
  for (int i = g.ncells + 1; ghosts && i <= g.ncellsD; ++i) {
    f.p(i) = ghost(i, 0);
    f.u(i) = ghost(i, 1);
    f.v(i) = ghost(i, 2);
    f.h(i) = ghost(i, 3);
    f.eta(i) = ghost(i, 4);
    f.vis(i) = ghost(i, 5);
    f.iwet(i) = static_cast<int>(ghost(i, 6));
  }
  for (const BndStr& b : m.bound.bnd_str) {
    if (ghosts) break;
    for (int j = 1; j <= b.ncells; ++j) {
      const int cell = b.cells(j);
      const int ghost = g.cell2cell(b.faces(j), cell);
      f.u(ghost) = f.u(cell);
      f.v(ghost) = f.v(cell);
      f.p(ghost) = f.p(cell);
      f.eta(ghost) = f.eta(cell);
      const double h = std::max(s.hmin, f.p(cell) * s.gravinv - g.zb(cell));
      f.h(cell) = f.h(ghost) = h;
    }
  }
  // zb of the ghost cells belongs to the grid, which the model holds as set up.
  for (const BndStr& b : m.bound.bnd_str)
    for (int j = 1; j <= b.ncells; ++j)
      m.grid.zb(g.cell2cell(b.faces(j), b.cells(j))) = g.zb(b.cells(j));
  flow_update(m);
  // A file without the older level (written with two time levels) starts with a two-level step,
  // whatever step count it carries.
  c.older_level = false;
  if (keep_old && f.u2.size() >= g.ncellsD) {
    f.p2 = p_old;
    f.u2 = u_old;
    f.v2 = v_old;
    f.h2 = h_old;
    // The step before the restart ran with the same time step: the three-level scheme resumes.
    c.dt_prev = c.dt;
    c.older_level = true;
  }
  if (m.sal.calc_salinity) sal_keep_cells(m.sal_state);
  if (hs.ic_clock_read) {
    // The step control goes on where the earlier run left it: the step halved as often, the
    // count towards lengthening it again, and the solver's verdict on the last step.
    const HotstartClock& k = hs.ic_clock;
    c.dt_reductions = k.dt_reductions;
    c.dt_recalc_count = k.dt_recalc_count;
    c.dt_d = c.dt = c.dt_prev = k.dt;
    m.solvers.solver_status = k.solver_status;
    m.solvers.residual[0] = k.pres_residual;
  }
  // The step count goes on from the earlier run's, so that what falls on every so many steps
  // (the Tecplot files) falls where it would have without the stop.
  if (hs.ic_steps >= 0) c.nstep = hs.ic_steps;
  hotstart_boundary_levels(m.bound, f, s.gravinv, hs.ic_ramp_start);
  // The culverts' discharges the step before the restart left; a file without them starts them
  // from none, as a cold start does.
  CulvertSet& cv = m.structs.cv;
  if (m.structs.cv_n > 0 && hs.ic_culvert_q.size() == static_cast<size_t>(m.structs.cv_n))
    for (int i = 1; i <= m.structs.cv_n; ++i) cv.q(i) = hs.ic_culvert_q[static_cast<size_t>(i - 1)];
  diag_print(d, {"*** Hot Start Initialization Complete ***"});
}

}  // namespace kav
