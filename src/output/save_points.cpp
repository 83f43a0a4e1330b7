// Save points: named points whose groups of variables are recorded as time series, one ".sp"
// file per variable, listed in the ".spx" index.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/file_guard.h"
#include "core/clock.h"
#include "core/fortran_format.h"
#include "core/held_stops.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "output/global_output.h"
#include "output/text_file_internal.h"
#include "output/text_output.h"

namespace kav {

namespace {

enum { sp_hydro = 1, sp_sediment, sp_salinity, sp_waves, sp_morph };

std::string keyword(const char* k) {
  return pad_right(k, 20);
}

std::string two(int v) {
  return fort_i(v, 2, 2);
}

// The header of variable j (from 0) of a group; values begin in column 21.
std::string sp_header(const OutputSettings& s, const SavePointGroup& grp, size_t j,
                      const OutputContext& x, const RunClock& c, const GridGeometry& g) {
  const SavePointVar& v = grp.vars[j];
  const DateTime now = local_date_time();
  std::string t = keyword("SAVE_POINT_OUTPUT") + rtrim(v.name) + "\n";
  t += keyword("REFERENCE_TIME") + fort_i(c.start_year, 4) + "-" + two(c.start_month) + "-" +
       two(c.start_day) + " " + two(c.start_hour) + ":" + two(c.start_minute) + ":00 UTC\n";
  t += keyword("SAVE_POINT_LABEL") + "\"" + rtrim(s.save_point_label) + "\"\n";
  t += keyword("CREATION_DATE") + fort_i(now.year, 4) + "-" + two(now.month) + "-" + two(now.day) +
       " " + two(now.hour) + ":" + two(now.minute) + "\n";
  t += pad_right("KAV_VERSION", 19) + fort_f(x.version, 5, 2) + "." + two(x.revision) + "\n";
  t += keyword("HORIZ_PROJECTION") + rtrim(g.horiz_projection_name) + "\n";
  t += keyword("VERT_DATUM") + rtrim(g.vert_datum_name) + "\n";
  t += keyword("TIME_UNITS") + "hrs\n";
  t += keyword("OUTPUT_UNITS") + pad_right(v.units, 10) + "\n";
  t += keyword("NUMBER_POINTS") + std::to_string(grp.points.size()) + "\n";
  t += " \nNAME_BEGIN\n";
  for (const SavePoint& p : grp.points) t += "  " + rtrim(p.name) + "\n";
  t += "NAME_END\n \nXY_BEGIN\n";
  for (const SavePoint& p : grp.points)
    t += "  " + fort_f(p.x, 12, 4) + " " + fort_f(p.y, 12, 4) + "\n";
  t += "XY_END\n \n";
  t += v.kind == 1 ? "SCALAR_TS_BEGIN\n" : "VECTOR_TS_BEGIN    !Global space\n";
  return t;
}

bool is_ts_end(const std::string& line) {
  const std::string t = trim(line);
  return t == "SCALAR_TS_END" || t == "VECTOR_TS_END";
}

// The nearest active cell to (px, py): cell centres on a mesh, global centres on the other grids;
// on a tie the lowest cell.
int nearest_cell(const GridGeometry& g, double px, double py) {
  const bool mesh = g.nfaces != 0;
  const Array1<double>& cx = mesh ? g.x : g.xglobal;
  const Array1<double>& cy = mesh ? g.y : g.yglobal;
  int best = 1;
  double dist = 1e10;
  for (int i = 1; i <= g.ncells; ++i) {
    const double r = std::hypot(cx(i) - px, cy(i) - py);
    if (r < dist) {
      dist = r;
      best = i;
    }
  }
  return best;
}

// Every point of the group placed in its nearest active cell, also one whose cell id names no
// active cell (with a warning, so that no output asked for is lost); a point without coordinates
// cannot be placed and is dropped with a warning.
void place_points(SavePointGroup& grp, const GridGeometry& g, Diag& d) {
  std::vector<SavePoint> kept;
  for (SavePoint p : grp.points) {
    const std::string who = "  Save point: " + p.name + ", group " + grp.name;
    if (!p.has_xy) {
      diag_warning(d, {"Save point has no coordinates; the point is left out", who});
      continue;
    }
    p.active = nearest_cell(g, p.x, p.y);
    const int id = grid_cell_id(g, p.active);
    if (p.cell != 0 && grid_active_of_id(g, p.cell) == 0)
      diag_warning(d, {"Save point cell is not an active cell of the grid; the point is placed in "
                       "the nearest cell",
                       who, "  Cell ID: " + std::to_string(p.cell),
                       "  Calculated Cell ID: " + std::to_string(id)});
    else if (p.cell != 0 && p.cell != id)
      diag_warning(d, {"Specific cell ID for Save Point may be incorrect",
                       " Specified Cell ID: " + std::to_string(p.cell),
                       " Calculated Cell ID: " + std::to_string(id)});
    p.cell = id;
    kept.push_back(p);
  }
  grp.points = kept;
}

}  // namespace

void save_point_file_continue(const std::string& file, Diag& d) {
  // The earlier run closed its files; new records go before a closing line, not after it.
  TextLine last;
  if (last_text_line(file, last) && last.whole && is_ts_end(last.head))
    cut_text_file(file, last.begin, "", d);
}

void save_point_init(OutputSettings& s, const OutputContext& x, const RunClock& c,
                     const GridGeometry& g, Diag& d) {
  const std::string prefix = rtrim(x.flow_path) + rtrim(x.base_name);
  for (SavePointGroup& grp : s.save_point_groups) {
    grp.file_names.clear();
    for (const SavePointVar& v : grp.vars)
      grp.file_names.push_back(prefix + "_" + rtrim(v.name) + ".sp");
    grp.interval = std::max(grp.interval, c.dt);
    if (!grp.on) grp.interval = -1.0;
  }
  auto group = [&](int n) -> SavePointGroup& {
    return s.save_point_groups[static_cast<size_t>(n - 1)];
  };
  if (!x.calc_sediment_transport) group(sp_sediment).on = group(sp_morph).on = false;
  if (!x.calc_salinity) group(sp_salinity).on = false;
  if (!x.steering_flag) group(sp_waves).on = false;

  for (SavePointGroup& grp : s.save_point_groups)
    if (grp.on) place_points(grp, g, d);

  if (x.cold_start) {
    for (const SavePointGroup& grp : s.save_point_groups)
      for (const std::string& f : grp.file_names) {
        diag_guard_output(d, f, "The save-point file", kResultAdvice);
        delete_file(f);
      }
    std::string index = "KAV_FLOW_SAVE_PTS_FILENAMES\n" + keyword("SAVE_POINT_LABEL") + "\"" +
                        rtrim(s.save_point_label) + "\"\n";
    for (const SavePointGroup& grp : s.save_point_groups)
      if (grp.on)
        for (const std::string& f : grp.file_names)
          index += pad_right(f, std::max<int>(200, static_cast<int>(f.size()))) + "\n";
    output_replace_file(prefix + ".spx", index, d);
  }
  for (const SavePointGroup& grp : s.save_point_groups) {
    if (!grp.on) continue;
    for (size_t j = 0; j < grp.vars.size(); ++j) {
      const std::string& file = grp.file_names[j];
      if (x.cold_start || !file_exists(file)) {
        output_replace_file(file, sp_header(s, grp, j, x, c, g), d);
        continue;
      }
      save_point_file_continue(file, d);
    }
  }
}

void save_point_write(const OutputSettings& s, const OutputFields& x, const RunClock& c, Diag& d) {
  // A restarted run's first time is the earlier run's last record.
  if (!s.cold_start && c.timehrs == s.restart_time) return;
  const FlowState& f = x.f;
  const Rotation rot = rotation_of(s.grid_angle);
  const std::string head = " " + fort_1pe(c.timehrs, 11, 4);
  for (int n = 1; n <= 5; ++n) {
    const SavePointGroup& grp = s.save_point_groups[static_cast<size_t>(n - 1)];
    if (!grp.on || !(std::abs(point_output_remainder(c.time_sec, grp.interval)) < 0.5)) continue;
    auto scalar = [&](size_t j, auto value) {
      std::vector<double> v;
      for (const SavePoint& p : grp.points) v.push_back(value(p.active));
      output_append_file(grp.file_names[j], wrapped_record(head, v), d);
    };
    auto vector = [&](size_t j, auto value) {
      std::vector<double> v;
      for (const SavePoint& p : grp.points) {
        double a = 0.0, b = 0.0;
        value(p.active, a, b);
        v.push_back(rot.x(a, b));
        v.push_back(rot.y(a, b));
      }
      output_append_file(grp.file_names[j], wrapped_record(head, v), d);
    };
    auto current = [&](int i, double& a, double& b) {
      a = f.u(i) - (f.us.empty() ? 0.0 : f.us(i));
      b = f.v(i) - (f.vs.empty() ? 0.0 : f.vs(i));
    };
    if (n == sp_hydro) {
      scalar(0, [&](int i) { return f.eta(i); });
      vector(1, current);
      vector(2, [&](int i, double& a, double& b) {
        current(i, a, b);
        a *= f.h(i);
        b *= f.h(i);
      });
      scalar(3, [&](int i) { return f.h(i); });
    } else if (n == sp_sediment && x.sed != nullptr) {
      const OutputSediment& sd = *x.sed;
      scalar(0, [&](int i) {
        return f.iwet(i) != 0 ? (*sd.fraction_suspended)(i) * (*sd.ct)(i) : 0.0;
      });
      vector(1, [&](int i, double& a, double& b) {
        a = (*sd.qtx)(i);
        b = (*sd.qty)(i);
      });
      // The mixing coefficient and the correction factor of the suspended load, weighted by the
      // classes' shares of the mixing layer (the coefficient null without a formula that gives
      // it).
      scalar(2, [&](int i) { return (*sd.susp_epsv)(i); });
      scalar(3, [&](int i) { return (*sd.susp_beta)(i); });
    } else if (n == sp_morph && x.sed != nullptr) {
      scalar(0, [&](int i) { return (*x.sed->depth)(i); });
      scalar(1, [&](int i) { return (*x.sed->morph_change)(i); });
    } else if (n == sp_salinity && x.sal) {
      scalar(0, [&](int i) { return (*x.sal)(i); });
    } else if (n == sp_waves && x.waves != nullptr && x.waves->on) {
      const WaveFields& w = *x.waves;
      scalar(0, [&](int i) { return w.Whgt(i); });
      scalar(1, [&](int i) { return w.Wper(i); });
      vector(2, [&](int i, double& a, double& b) {
        a = w.wunitx(i) * w.Whgt(i);
        b = w.wunity(i) * w.Whgt(i);
      });
      scalar(3, [&](int i) { return w.wdiss(i); });
    }
  }
}

void save_point_close(const OutputSettings& s, Diag& d) {
  // A stop by signal waits until every file has its closing line (see HeldStops), as for an
  // output time's records: a run stopped in between left files unclosed.
  HeldStops held;
  for (const SavePointGroup& grp : s.save_point_groups) {
    if (!grp.on) continue;
    for (size_t j = 0; j < grp.vars.size(); ++j) {
      output_append_file(grp.file_names[j],
                         grp.vars[j].kind == 1 ? "SCALAR_TS_END\n" : "VECTOR_TS_END\n", d);
      stops_test_pause("save_point_close");
    }
  }
}

void save_points_restart(const OutputSettings& s, double restart_time, Diag& d) {
  double limit = 0.0;
  if (!parse_real(trim(fort_1pe(restart_time, 11, 4)), limit)) return;
  for (const SavePointGroup& grp : s.save_point_groups) {
    if (!grp.on) continue;
    for (size_t j = 0; j < grp.vars.size(); ++j) {
      const std::string& file = grp.file_names[j];
      if (!file_exists(file)) continue;
      const int numbers = static_cast<int>(grp.points.size()) * grp.vars[j].kind;
      // The header up to its TS_BEGIN line, blank lines and a closing line are no records.
      bool records = false;
      const auto other = [&records](const TextLine& l) {
        const bool blank = l.whole && l.head.empty();
        const bool end = l.whole && is_ts_end(l.head);
        if (records && !blank && !end) return false;
        records = records || l.head.starts_with("SCALAR_TS_BEGIN") ||
                  l.head.starts_with("VECTOR_TS_BEGIN");
        return true;
      };
      trim_time_records(file, limit, static_cast<size_t>(record_lines(numbers)), other, d);
    }
  }
}

void text_output_restart(OutputSettings& s, double restart_time, Diag& d) {
  s.restart_time = restart_time;
  if (s.obs_cells_on) obs_cells_restart(s, restart_time, d);
  if (s.save_points_on) save_points_restart(s, restart_time, d);
  if (s.global_super_ascii) super_files_restart(s.super_prefix, restart_time, d);
  if (s.global_tecplot_files) tecplot_restart(s, restart_time, d);
}

}  // namespace kav
