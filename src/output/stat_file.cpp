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
#include "numerics/loop_threads.h"
#include "output/output.h"
#include "output/statistics.h"

namespace kav {

namespace {

// Divides the window's sums by its number of accumulations and forms the residual current's
// magnitude.
void finish_flow(StatFlow& a, int ncells, int count) {
  const double inv = 1.0 / std::max(count, 1);
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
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
  });
}

// The arrays of a new window; the times of the extremes and the smoothness stay.
void reset_flow(StatFlow& a, int ncells, bool cartesian) {
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      for (Array1<double>* p : {&a.wse_max, &a.wse_grad_max, &a.cur_max_mag, &a.cur_grad_max,
                                &a.rsu_max, &a.rsv_max, &a.rsp_max, &a.fr_max_x, &a.fr_max_y,
                                &a.dudx_max, &a.dudy_max, &a.dvdx_max, &a.dvdy_max})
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
  });
}

// Writes the flow group's datasets in their fixed order. A cell that holds no value for a
// dataset (never wet in the window, an extreme never set) is written as the null value.
void write_flow(const StatSettings& s, const StatFields& x, double timehrs, Diag& d) {
  const StatFlow& a = s.f;
  const GridGeometry& g = x.g;
  Array1<int> mask(g.ncellsD, 0);
  Array1<int> all(g.ncellsD, 1);
  KoraTarget t{g, mask, x.time_ref_out, x.kora_compression, false, false, true};
  t.double_values = true;
  const KoraTarget t_all{g, all, x.time_ref_out, x.kora_compression, true, false, true};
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

// The cells that an accumulation of the window reached (their marker left its starting value).
Array1<int> reached(const Array1<double>& marker, int ncellsD) {
  Array1<int> mask(ncellsD, 0);
  for (int i = 1; i <= ncellsD; ++i) mask(i) = marker(i) != stat_max_start ? 1 : 0;
  return mask;
}

// The sediment group at a window end, in every cell the window reached (a cell dry at the end
// gets its sums scaled as the others): the net and gross transports times the update interval
// over the window length, the residual over the number of accumulations, and the magnitudes. A
// window of no length closes at every update and takes the mean instead.
void finish_sed(StatSed& a, const StatGroup& grp, int ncells, int count) {
  const double inv = 1.0 / std::max(count, 1);
  const double len = grp.end - grp.start;
  const double f = len > 0.0 ? grp.interval / len : inv;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      if (a.max_mag(i) == stat_max_start) continue;
      a.net_x(i) *= f;
      a.net_y(i) *= f;
      a.gross(i) *= f;
      a.res_sum(i) *= inv;
      a.net_mag(i) = std::hypot(a.net_x(i), a.net_y(i));
      a.max_mag(i) = std::hypot(a.max_x(i), a.max_y(i));
    }
  });
}

void reset_sed(StatSed& a, int ncells) {
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      a.max_x(i) = a.max_y(i) = a.net_x(i) = a.net_y(i) = a.net_mag(i) = 0.0;
      a.gross(i) = a.res_sum(i) = 0.0;
      a.max_mag(i) = stat_max_start;
    }
  });
}

// "Ones" takes every active cell; the other datasets the cells the window reached, the null value
// elsewhere.
void write_sed(const StatSettings& s, const StatFields& x, double timehrs, Diag& d) {
  const StatSed& a = s.se;
  const GridGeometry& g = x.g;
  const Array1<int> mask = reached(a.max_mag, g.ncellsD);
  KoraTarget t{g, mask, x.time_ref_out, x.kora_compression, false, false, true};
  t.double_values = true;
  Array1<int> all(g.ncellsD, 1);
  const KoraTarget t_all{g, all, x.time_ref_out, x.kora_compression, true, false, true};
  const Array1<double> ones(g.ncellsD, 1.0);
  write_kora_scal(t_all, s.stat_file, s.stat_path, "Ones", ones, "none", timehrs, 1, d);
  const char* kgms = "kg/m/s";
  write_kora_vec(t, s.stat_file, s.stat_path, "Sed_Transp_Max", a.max_x, a.max_y, kgms, timehrs, 0,
                 d);
  write_kora_scal(t, s.stat_file, s.stat_path, "Sed_Transp_Max_Mag", a.max_mag, kgms, timehrs, 0,
                  d);
  write_kora_vec(t, s.stat_file, s.stat_path, "Sed_Transp_Net", a.net_x, a.net_y, kgms, timehrs, 0,
                 d);
  write_kora_scal(t, s.stat_file, s.stat_path, "Sed_Transp_Net_Mag", a.net_mag, kgms, timehrs, 0,
                  d);
  write_kora_scal(t, s.stat_file, s.stat_path, "Sed_Transp_Gross_Mag", a.gross, kgms, timehrs, 0,
                  d);
  write_kora_scal(t, s.stat_file, s.stat_path, "Conc_Norm_Res_Avg", a.res_sum, "none", timehrs, 0,
                  d);
}

// The salinity group at a window end: averages of the sums.
void finish_sal(StatSal& a, int ncells, int count) {
  const double inv = 1.0 / std::max(count, 1);
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      a.sal_sum(i) *= inv;
      a.res_sum(i) *= inv;
    }
  });
}

void reset_sal(StatSal& a, int ncells) {
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      a.sal_max(i) = stat_max_start;
      a.sal_min(i) = stat_min_start;
      a.sal_sum(i) = 0.0;
      a.res_sum(i) = 0.0;
    }
  });
}

// A cell that no accumulation reached in the window (none reaches a cell when the window
// closes before its first step) is written as the null value.
void write_sal(const StatSettings& s, const StatFields& x, double timehrs, Diag& d) {
  const StatSal& a = s.sa;
  const GridGeometry& g = x.g;
  const Array1<int> mask = reached(a.sal_max, g.ncellsD);
  KoraTarget t{g, mask, x.time_ref_out, x.kora_compression, false, false, true};
  t.double_values = true;
  const std::pair<const char*, const Array1<double>*> sets[] = {
      {"Salinity_Max", &a.sal_max}, {"Salinity_Min", &a.sal_min}, {"Salinity_Avg", &a.sal_sum}};
  for (const auto& [name, v] : sets)
    write_kora_scal(t, s.stat_file, s.stat_path, name, *v, "ppt", timehrs, 0, d);
  write_kora_scal(t, s.stat_file, s.stat_path, "Salinity_Norm_Res", a.res_sum, "none", timehrs, 0,
                  d);
}

// The wave group at a window end: means over the window's accumulations in every cell that had
// waves in it (a cell dry at the window end keeps its mean, not a raw sum), and the magnitude of
// the mean height vector.
void finish_wave(StatWave& a, int ncells, int count) {
  const double inv = 1.0 / std::max(count, 1);
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      a.hgt_sum_x(i) *= inv;
      a.hgt_sum_y(i) *= inv;
      a.per_sum(i) *= inv;
      a.hgt_mean(i) = std::hypot(a.hgt_sum_x(i), a.hgt_sum_y(i));
    }
  });
}

void reset_wave(StatWave& a, int ncells) {
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      a.hgt_max(i) = a.brk_max(i) = a.ursell_max(i) = stat_max_start;
      a.hgt_sum_x(i) = a.hgt_sum_y(i) = a.hgt_mean(i) = a.per_sum(i) = 0.0;
    }
  });
}

// A cell that was dry through the whole window has no wave statistics: the null value.
void write_wave(const StatSettings& s, const StatFields& x, double timehrs, Diag& d) {
  const StatWave& a = s.wa;
  const GridGeometry& g = x.g;
  const Array1<int> mask = reached(a.hgt_max, g.ncellsD);
  KoraTarget t{g, mask, x.time_ref_out, x.kora_compression, false, false, true};
  t.double_values = true;
  auto scal = [&](const char* name, const Array1<double>& v, const char* units) {
    write_kora_scal(t, s.stat_file, s.stat_path, name, v, units, timehrs, 0, d);
  };
  scal("Wave_Height_Max", a.hgt_max, "m");
  scal("Wave_Breaking_Max", a.brk_max, "none");
  scal("Ursell_Max", a.ursell_max, "none");
  scal("Wave_Height_Mean", a.hgt_mean, "m");
  write_kora_vec(t, s.stat_file, s.stat_path, "Wave_Height_Mean_Vec", a.hgt_sum_x, a.hgt_sum_y, "m",
                 timehrs, 0, d);
  scal("Wave_Period_Mean", a.per_sum, "sec");
}

void stat_message(const char* words, double hrs, Diag& d) {
  diag_print(d, {" ", words + fort_f(hrs, 7, 2) + " hrs", " "});
}

// One update of a group: the start test, the accumulation, and at a window end the finishing,
// the message, the datasets and the reset.
template <class Accum, class Finish>
void udate_group(StatGroup& grp, const char* words, const RunClock& c, Diag& d, Accum accum,
                 Finish finish) {
  const double now = c.time_sec_d;
  if (grp.start > now + 1e-4) return;
  // A step that the running statistics carried over a hot start hold already.
  if (now <= grp.last_sec + 1e-4) return;
  grp.last_sec = now;
  // The step's own time (the result records carry the listed output time instead).
  const double hrs = now / 3600.0;
  grp.count += 1;
  accum(hrs);
  if (!stat_window_due(grp, now)) return;
  stat_message(words, hrs, d);
  finish(hrs, grp.count);
  grp.count = 0;
}

}  // namespace

void stat_udate_flow(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d) {
  udate_group(
      s.flow, "Writing Flow Statistics at: ", c, d,
      [&](double hrs) { stat_accum_flow(s.f, x, c.dt, hrs, s.cartesian); },
      [&](double hrs, int count) {
        finish_flow(s.f, x.g.ncells, count);
        write_flow(s, x, hrs, d);
        reset_flow(s.f, x.g.ncells, s.cartesian);
      });
}

void stat_udate_sed(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d) {
  if (x.qtx == nullptr || x.qty == nullptr || x.conc_res == nullptr) return;
  udate_group(
      s.sed, "Writing Sediment Statistics at: ", c, d,
      [&](double) { stat_accum_sed(s.se, *x.qtx, *x.qty, *x.conc_res, x.f.iwet, x.g.ncells); },
      [&](double hrs, int count) {
        finish_sed(s.se, s.sed, x.g.ncells, count);
        write_sed(s, x, hrs, d);
        reset_sed(s.se, x.g.ncells);
      });
}

void stat_udate_sal(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d) {
  if (x.sal == nullptr) return;
  const Array1<double> none;
  const Array1<double>& res = x.rssal != nullptr ? *x.rssal : none;
  udate_group(
      s.sal, "Writing Salinity Statistics at: ", c, d,
      [&](double) { stat_accum_sal(s.sa, *x.sal, res, x.g.ncells); },
      [&](double hrs, int count) {
        finish_sal(s.sa, x.g.ncells, count);
        write_sal(s, x, hrs, d);
        reset_sal(s.sa, x.g.ncells);
      });
}

void stat_update_wave(StatSettings& s, const StatFields& x, const RunClock& c, Diag& d) {
  if (x.waves == nullptr || !x.waves->on) return;
  udate_group(
      s.wave, "Writing Wave Statistics at: ", c, d,
      [&](double) { stat_accum_wave(s.wa, *x.waves, x.f, x.g.ncells); },
      [&](double hrs, int count) {
        finish_wave(s.wa, x.g.ncells, count);
        write_wave(s, x, hrs, d);
        reset_wave(s.wa, x.g.ncells);
      });
}

namespace {

using StatWriter = void (*)(const StatSettings&, const StatFields&, double, Diag&);

void stat_write_now(const char* words, StatWriter write, const StatSettings& s, const StatFields& x,
                    double timehrs, Diag& d) {
  stat_message(words, timehrs, d);
  write(s, x, timehrs, d);
}

}  // namespace

void stat_write_flow(const StatSettings& s, const StatFields& x, double timehrs, Diag& d) {
  stat_write_now("Writing Flow Statistics at: ", write_flow, s, x, timehrs, d);
}
void stat_write_sed(const StatSettings& s, const StatFields& x, double timehrs, Diag& d) {
  stat_write_now("Writing Sediment Statistics at: ", write_sed, s, x, timehrs, d);
}
void stat_write_sal(const StatSettings& s, const StatFields& x, double timehrs, Diag& d) {
  stat_write_now("Writing Salinity Statistics at: ", write_sal, s, x, timehrs, d);
}
void stat_write_wave(const StatSettings& s, const StatFields& x, double timehrs, Diag& d) {
  stat_write_now("Writing Wave Statistics at: ", write_wave, s, x, timehrs, d);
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

namespace {

constexpr int kStateWidth = 7;  // numbers per group in the stored window state

StatGroup* state_group(StatSettings& s, int k) {
  StatGroup* groups[] = {&s.flow, &s.sed, &s.sal, &s.wave};
  return groups[k];
}

bool read_state(const std::string& file, std::vector<double>& v) {
  kora_id fid = -1, gid = -1, pid = -1;
  kr_status st = 0;
  int n = 0;
  if (kr_open_file(file, true, fid, st) < 0 || fid < 0) return false;
  bool ok = kr_open_group(fid, "Statistics_State", gid, st) >= 0 && gid >= 0;
  ok = ok && kr_open_property_group(gid, pid) >= 0 && pid >= 0;
  ok = ok && kr_get_property_number(pid, "Groups", n, st) >= 0 && n == 4 * kStateWidth;
  if (ok) {
    v.assign(static_cast<size_t>(n), 0.0);
    ok = kr_read_property_double(pid, "Groups", n, v.data()) >= 0;
  }
  if (pid >= 0) kr_close_group(pid, st);
  if (gid >= 0) kr_close_group(gid, st);
  kr_close_file(fid, st);
  return ok;
}

}  // namespace

std::vector<double> stat_running_state(const StatSettings& s) {
  std::vector<double> v;
  for (const StatGroup* g : {&s.flow, &s.sed, &s.sal, &s.wave}) {
    v.insert(v.end(), {g->on ? 1.0 : 0.0, static_cast<double>(g->count), g->start, g->end,
                       g->next_end, g->started ? 1.0 : 0.0, g->last_sec});
  }
  return v;
}

bool stat_hotstart_restore(StatSettings& s, const GridGeometry& g, const std::string& file,
                           const std::string& path, Diag& d) {
  std::vector<double> v;
  if (!read_state(file, v)) return false;
  // Only a group that ran the same window carries over; the others start afresh.
  bool same[4] = {false, false, false, false};
  for (int k = 0; k < 4; ++k) {
    StatGroup& grp = *state_group(s, k);
    const double* w = &v[static_cast<size_t>(k * kStateWidth)];
    same[k] = grp.on && w[0] != 0.0 && w[2] == grp.start && w[3] == grp.end;
  }
  // Everything is read before anything is taken, so that a file that lacks a dataset leaves the
  // arrays as set up.
  bool missing = false;
  std::vector<std::pair<Array1<double>*, Array1<double>>> read;
  auto fetch = [&](const std::string& name, Array1<double>& a) {
    const int k = name.rfind("Stat_Flow_", 0) == 0   ? 0
                  : name.rfind("Stat_Sed_", 0) == 0  ? 1
                  : name.rfind("Stat_Wave_", 0) == 0 ? 3
                                                     : 2;
    if (missing || !same[k]) return;
    int ntimes = 0;
    double time = 0.0;
    Array1<double> r(g.ncellsD, 0.0);
    if (read_kora_cells_last(file, path + name, g.ncells, ntimes, r, nullptr, time, d) == -2)
      missing = true;
    else
      read.emplace_back(&a, std::move(r));
  };
  stat_running_each(s, fetch);
  if (missing) {
    // Part of the sums would be of the earlier run and part afresh: the old re-read is sounder.
    diag_warning(d, {"Incomplete running statistics in hot-start file: ", file,
                     "  The statistics are read back from the statistics file"});
    return false;
  }
  for (auto& [a, r] : read)
    for (int i = 1; i <= g.ncells; ++i) (*a)(i) = r(i);
  for (int k = 0; k < 4; ++k) {
    if (!same[k]) continue;
    StatGroup& grp = *state_group(s, k);
    const double* w = &v[static_cast<size_t>(k * kStateWidth)];
    grp.count = static_cast<int>(w[1]);
    grp.next_end = w[4];
    grp.started = w[5] != 0.0;
    grp.last_sec = w[6];
  }
  return same[0] || same[1] || same[2] || same[3];
}

}  // namespace kav
