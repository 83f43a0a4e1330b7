// The statistics file: the flow group's output at a window end, and the re-read of stored
// statistics at a hot start.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "input/input.h"
#include "kora/kora.h"
#include "output/output.h"
#include "output/statistics.h"

namespace kav {

namespace {

// Divides the window's sums by its number of accumulations and forms the residual current's
// magnitude.
void finish_flow(StatFlow& a, int ncells, int count) {
  const double inv = 1.0 / std::max(count, 1);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= ncells; ++i) {
    a.wse_sum(i) *= inv;
    a.wet_count(i) *= inv;
    a.cur_sum_x(i) *= inv;
    a.cur_sum_y(i) *= inv;
    a.curv_sum(i) *= inv;
    a.rsu_sum(i) *= inv;
    a.rsv_sum(i) *= inv;
    a.rsp_sum(i) *= inv;
    a.cur_res_mag(i) = std::hypot(a.cur_sum_x(i), a.cur_sum_y(i));
  }
}

// The arrays of a new window; the times of the extremes and the smoothness stay.
void reset_flow(StatFlow& a, int ncells, bool cartesian) {
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= ncells; ++i) {
    for (Array1<double>* p :
         {&a.wse_max, &a.wse_grad_max, &a.cur_max_mag, &a.cur_grad_max, &a.rsu_max, &a.rsv_max,
          &a.rsp_max, &a.fr_max_x, &a.fr_max_y, &a.dudx_max, &a.dudy_max, &a.dvdx_max, &a.dvdy_max})
      (*p)(i) = stat_max_start;
    a.wse_min(i) = stat_min_start;
    for (Array1<double>* p :
         {&a.wse_sum, &a.wet_count, &a.cur_max_x, &a.cur_max_y, &a.cur_sum_x, &a.cur_sum_y,
          &a.cur_res_mag, &a.curv_sum, &a.rsu_sum, &a.rsv_sum, &a.rsp_sum})
      (*p)(i) = 0.0;
    if (cartesian) {
      for (Array1<double>* p :
           {&a.cr_max_x, &a.cr_max_y, &a.gq_cr_x, &a.gq_cr_y, &a.gq_fr_x, &a.gq_fr_y})
        (*p)(i) = stat_max_start;
    }
  }
}

// Writes the flow group's datasets in their fixed order. A cell that holds no value for a
// dataset (never wet in the window, an extreme never set) is written as the null value.
void write_flow(const StatSettings& s, const StatFields& x, double timehrs, Diag& d) {
  const StatFlow& a = s.f;
  const GridGeometry& g = x.g;
  Array1<int> mask(g.ncellsD, 0);
  Array1<int> all(g.ncellsD, 1);
  KoraTarget t{g, mask, x.time_ref_out, x.kora_compression};
  t.double_values = true;
  const KoraTarget t_all{g, all, x.time_ref_out, x.kora_compression, true};
  auto mask_where = [&](auto has_value) {
    for (int i = 1; i <= g.ncellsD; ++i) mask(i) = has_value(i) ? 1 : 0;
  };
  auto wet = [&a](int i) { return a.wet_count(i) > 0.0; };
  auto set = [](const Array1<double>& v, double unset) {
    return [&v, unset](int i) { return v(i) != unset; };
  };
  auto scal = [&](const char* name, const Array1<double>& v, const char* units, auto has_value) {
    mask_where(has_value);
    write_kora_scal(t, s.stat_file, s.stat_path, name, v, units, timehrs, 0, d);
  };
  auto extreme = [&](const char* name, const Array1<double>& v, const char* units) {
    scal(name, v, units, set(v, stat_max_start));
  };
  scal("Water_Elevation_Max", a.wse_max, "m", set(a.wse_max, stat_max_start));
  scal("Water_Elevation_Min", a.wse_min, "m", set(a.wse_min, stat_min_start));
  scal("Water_Elevation_Max_Time", a.wse_max_time, "hrs", set(a.wse_max_time, -999.0));
  scal("Water_Elevation_Min_Time", a.wse_min_time, "hrs", set(a.wse_min_time, -999.0));
  scal("Water_Elevation_Avg", a.wse_sum, "m", wet);
  write_kora_scal(t_all, s.stat_file, s.stat_path, "Hydroperiod", a.wet_count, "none", timehrs, 1,
                  d);
  extreme("Water_Elevation_Grad_Max_Mag", a.wse_grad_max, "none");
  mask_where(set(a.cur_max_mag, stat_max_start));
  write_kora_vec(t, s.stat_file, s.stat_path, "Current_Velocity_Max", a.cur_max_x, a.cur_max_y,
                 "m/s", timehrs, 0, d);
  extreme("Current_Velocity_Max_Mag", a.cur_max_mag, "m/s");
  scal("Current_Velocity_Max_Time", a.cur_max_time, "hrs", set(a.cur_max_time, -999.0));
  mask_where(wet);
  write_kora_vec(t, s.stat_file, s.stat_path, "Current_Residual", a.cur_sum_x, a.cur_sum_y, "m/s",
                 timehrs, 0, d);
  scal("Current_Residual_Mag", a.cur_res_mag, "m/s", wet);
  scal("Flow_Curvature", a.curv_sum, "1/m", wet);
  extreme("Cur_Grad_Max_Mag", a.cur_grad_max, "1/s");
  if (s.cartesian) {
    write_kora_scal(t_all, s.stat_file, s.stat_path, "Grid_Qual_Smoothness", a.smoothness, "none",
                    timehrs, 1, d);
    extreme("Grid_Qual_Courant_X", a.gq_cr_x, "none");
    extreme("Grid_Qual_Courant_Y", a.gq_cr_y, "none");
    extreme("Grid_Qual_Froude_X", a.gq_fr_x, "none");
    extreme("Grid_Qual_Froude_Y", a.gq_fr_y, "none");
  }
  scal("Vx_Norm_Res_Avg", a.rsu_sum, "none", wet);
  scal("Vy_Norm_Res_Avg", a.rsv_sum, "none", wet);
  scal("Pres_Norm_Res_Avg", a.rsp_sum, "none", wet);
  extreme("Vx_Norm_Res_Max", a.rsu_max, "none");
  extreme("Vy_Norm_Res_Max", a.rsv_max, "none");
  extreme("Pres_Norm_Res_Max", a.rsp_max, "none");
  if (s.cartesian) {
    extreme("Courant_Max_X", a.cr_max_x, "none");
    extreme("Courant_Max_Y", a.cr_max_y, "none");
    extreme("Froude_Max_X", a.fr_max_x, "none");
    extreme("Froude_Max_Y", a.fr_max_y, "none");
  }
  extreme("dudx_Max", a.dudx_max, "1/s");
  extreme("dudy_Max", a.dudy_max, "1/s");
  extreme("dvdx_Max", a.dvdx_max, "1/s");
  extreme("dvdy_Max", a.dvdy_max, "1/s");
}

}  // namespace

void stat_udate_flow(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d) {
  StatGroup& grp = s.flow;
  const double now = c.time_sec_d;
  if (grp.start > now + 1e-4) return;
  // The step's own time: an output time that the output step snapped the clock's hours to is not
  // the time of these fields.
  const double hrs = now / 3600.0;
  grp.count += 1;
  stat_accum_flow(s.f, x, c.dt, hrs, s.cartesian);
  if (!stat_window_due(grp, now)) return;
  finish_flow(s.f, x.g.ncells, grp.count);
  diag_print(d, {" ", "Writing Flow Statistics at: " + fort_f(hrs, 7, 2) + " hrs", " "});
  write_flow(s, x, hrs, d);
  grp.count = 0;
  reset_flow(s.f, x.g.ncells, s.cartesian);
}

bool stat_hotstart_due(const StatSettings& s, double time_sec) {
  return s.global.on && s.global.start <= time_sec && time_sec <= s.global.end;
}

void stat_hotstart_read(StatSettings& s, const GridGeometry& g, Diag& d) {
  const std::string label = s.stat_path.substr(0, s.stat_path.size() - 1);
  {
    kora_id fid = -1, gid = -1;
    kr_status st = 0;
    if (kr_open_file(s.stat_file, true, fid, st) < 0) {
      diag_warning(d, {"Could not open simulation statistics file: ", s.stat_file});
      return;
    }
    const bool has_group = kr_open_group(fid, label, gid, st) >= 0;
    if (has_group) kr_close_group(gid, st);
    kr_close_file(fid, st);
    if (!has_group) {
      diag_warning(
          d, {"Invalid dataset in simulation statistics file: ", s.stat_file, "  Path: ", label});
      return;
    }
  }
  // The maxima of the window the run continues. The stored averages and the wet fraction are
  // those of a finished window and would be divided once more by the new window's count, so the
  // sums start afresh.
  StatFlow& a = s.f;
  auto missing = [&](const std::string& name) {
    diag_warning(d, {"Dataset not found in simulation statistics file: ", s.stat_file,
                     "  Path: " + s.stat_path + name, "  The statistic starts afresh"});
  };
  // A null value read back is a maximum not yet set.
  auto restore = [&](Array1<double>& v) {
    for (int i = 1; i <= g.ncells; ++i)
      if (v(i) == -999.0) v(i) = stat_max_start;
  };
  int ntimes = 0;
  double reftime = 0.0, time = 0.0;
  Array1<double> mx = a.cur_max_x, my = a.cur_max_y;
  if (read_kora_vec_last(g, s.stat_file, s.stat_path + "Current_Velocity_Max", ntimes, mx, my,
                         reftime, time, d) == -2) {
    missing("Current_Velocity_Max");
  } else {
    for (int i = 1; i <= g.ncells; ++i) {
      a.cur_max_x(i) = mx(i) == -999.0 ? 0.0 : mx(i);
      a.cur_max_y(i) = my(i) == -999.0 ? 0.0 : my(i);
    }
  }
  const std::pair<const char*, Array1<double>*> maxima[] = {
      {"Current_Velocity_Max_Mag", &a.cur_max_mag},
      {"Water_Elevation_Max", &a.wse_max},
      {"Water_Elevation_Grad_Max_Mag", &a.wse_grad_max},
      {"Cur_Grad_Max_Mag", &a.cur_grad_max}};
  for (const auto& [name, v] : maxima) {
    if (read_kora_scal_last(g, s.stat_file, s.stat_path + name, ntimes, *v, reftime, time, d) == -2)
      missing(name);
    else
      restore(*v);
  }
}

}  // namespace kav
