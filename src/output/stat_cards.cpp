// Statistics settings: defaults, cards, set-up with the windows and the grid smoothness, and the
// run summary.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "core/units.h"
#include "output/statistics.h"

namespace kav {

namespace {

StatGroup* card_group(StatSettings& s, const Card& c) {
  struct Entry {
    const char* name;
    StatGroup StatSettings::*group;
  };
  // Card value: start, end and interval, in hours unless a unit word follows; default off
  static const Entry table[] = {
      {"GLOBAL_STATISTICS", &StatSettings::global}, {"HYDRO_STATISTICS", &StatSettings::flow},
      {"FLOW_STATISTICS", &StatSettings::flow},     {"SEDIMENT_STATISTICS", &StatSettings::sed},
      {"SED_STATISTICS", &StatSettings::sed},       {"SALINITY_STATISTICS", &StatSettings::sal},
      {"SALT_STATISTICS", &StatSettings::sal},      {"WAVE_STATISTICS", &StatSettings::wave}};
  for (const Entry& e : table)
    if (c.is(e.name)) return &(s.*e.group);
  return nullptr;
}

void alloc(Array1<double>& a, int n, double v) {
  a.resize(n);
  a.fill(v);
}

// The flow, sediment and salinity groups take the global window when they have none of their
// own; otherwise their interval is at least the base step.
void settle_window(StatGroup& g, const StatGroup& global, double dt_base) {
  if (g.end < 0.0) {
    g.start = global.start;
    g.end = global.end;
    g.interval = global.interval;
  } else {
    g.interval = std::max(g.interval, dt_base);
  }
}

// Unevenness of cell sizes around each cell: the largest jump in area over the distance it spans,
// relative to the smaller cell's width. A pair whose divisor is not positive adds nothing.
void grid_smoothness(const GridGeometry& g, Array1<double>& s) {
  auto term = [&g](int a, int b) {
    const double amin = std::min(g.areap(a), g.areap(b));
    const double dist = std::hypot(g.x(a) - g.x(b), g.y(a) - g.y(b));
    const double div = std::sqrt(std::max(amin, 0.0)) * dist;
    return div > 0.0 ? std::abs(g.areap(a) - g.areap(b)) / div : 0.0;
  };
  for (int i = 1; i <= g.ncells; ++i) {
    int large = i, small = i;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      if (j < 1) continue;
      if (g.areap(j) > g.areap(large))
        large = j;
      else if (g.areap(j) < g.areap(small))
        small = j;
    }
    double v = large != small ? term(large, small) : 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      if (j >= 1) v = std::max(v, term(i, j));
    }
    s(i) = v;
  }
}

void stat_alloc_flow(StatSettings& s, const GridGeometry& g) {
  StatFlow& a = s.f;
  const int n = g.ncellsD;
  for (Array1<double>* p :
       {&a.wse_max, &a.wse_grad_max, &a.cur_max_mag, &a.cur_grad_max, &a.rsu_max, &a.rsv_max,
        &a.rsp_max, &a.fr_max_x, &a.fr_max_y, &a.dudx_max, &a.dudy_max, &a.dvdx_max, &a.dvdy_max})
    alloc(*p, n, stat_max_start);
  alloc(a.wse_min, n, stat_min_start);
  for (Array1<double>* p : {&a.wse_max_time, &a.wse_min_time, &a.cur_max_time})
    alloc(*p, n, -999.0);
  for (Array1<double>* p :
       {&a.wse_sum, &a.wet_count, &a.cur_max_x, &a.cur_max_y, &a.cur_sum_x, &a.cur_sum_y,
        &a.cur_res_mag, &a.curv_sum, &a.rsu_sum, &a.rsv_sum, &a.rsp_sum, &a.smoothness})
    alloc(*p, n, 0.0);
  if (s.cartesian) {
    for (Array1<double>* p :
         {&a.cr_max_x, &a.cr_max_y, &a.gq_cr_x, &a.gq_cr_y, &a.gq_fr_x, &a.gq_fr_y})
      alloc(*p, n, stat_max_start);
  }
  grid_smoothness(g, a.smoothness);
}

void stat_alloc_sal(StatSettings& s, const GridGeometry& g) {
  StatSal& a = s.sa;
  alloc(a.sal_max, g.ncellsD, stat_max_start);
  alloc(a.sal_min, g.ncellsD, stat_min_start);
  alloc(a.sal_sum, g.ncellsD, 0.0);
  alloc(a.res_sum, g.ncellsD, 0.0);
}

void stat_alloc_sed(StatSettings& s, const GridGeometry& g) {
  StatSed& a = s.se;
  for (Array1<double>* p :
       {&a.max_x, &a.max_y, &a.net_x, &a.net_y, &a.net_mag, &a.gross, &a.res_sum})
    alloc(*p, g.ncellsD, 0.0);
  alloc(a.max_mag, g.ncellsD, stat_max_start);
}

void stat_alloc_wave(StatSettings& s, const GridGeometry& g) {
  StatWave& a = s.wa;
  for (Array1<double>* p : {&a.hgt_max, &a.brk_max, &a.ursell_max})
    alloc(*p, g.ncellsD, stat_max_start);
  for (Array1<double>* p : {&a.hgt_sum_x, &a.hgt_sum_y, &a.hgt_mean, &a.per_sum})
    alloc(*p, g.ncellsD, 0.0);
}

}  // namespace

void stat_default(StatSettings& s, const std::string& flow_path, const std::string& base_name) {
  s = StatSettings{};
  s.stat_file = rtrim(flow_path) + rtrim(base_name) + "_stat.h5";
}

bool stat_cards(StatSettings& s, Diag& d, const Card& c, ControlFile&) {
  StatGroup* g = card_group(s, c);
  if (g == nullptr) return false;
  double* fields[] = {&g->start, &g->end, &g->interval};
  std::string unit = "hrs";
  int k = 1;
  for (; k <= 3; ++k) {
    double v = 0.0;
    const std::string w = c.value(k);
    if (!parse_real(w, v)) {
      // A line may end early, or with a comment, or name the unit early; any other word would
      // switch the statistics on with a window the user never gave.
      UnitId u, h;
      unitconv_parse("hrs", h);
      const bool unit_word = unitconv_parse(w, u) == 0 && u.kind == h.kind && u.kind != 0;
      if (!w.empty() && w[0] != '!' && w[0] != '#' && !unit_word)
        card_invalid(d, c, "  Invalid Card Value: " + w);
      break;
    }
    if (!std::isfinite(v)) card_invalid(d, c, "  Invalid Card Value: " + w);
    *fields[k - 1] = v;
  }
  // The unit word follows the three values only; a line that ends early keeps the hours.
  if (k == 4 && !c.value(4).empty()) unit = c.value(4);
  UnitId id, hrs;
  unitconv_parse("hrs", hrs);
  if (unitconv_parse(unit, id) != 0 || (id.kind != 0 && id.kind != hrs.kind))
    card_invalid(d, c, "The unit word " + unit + " is not a unit of time");
  g->on = true;
  // Values the card did not give are converted too, as they stand.
  double v[3] = {g->start, g->end, g->interval};
  unitconv_vec(d, unit, "sec", 3, v);
  g->start = v[0];
  g->end = v[1];
  g->interval = v[2];
  return true;
}

void stat_init(StatSettings& s, const StatContext& x, const GridGeometry& g) {
  s.stat_path = rtrim(x.simulation_label) + "/";
  s.cartesian = g.nfaces == 0;
  if (x.cold_start && file_exists(s.stat_file)) delete_file(s.stat_file);
  if (s.global.on) {
    s.flow.on = true;
    if (x.run_mode >= 3) s.wave.on = true;
    s.global.interval = std::max(s.global.interval, x.dt_base);
    if (x.calc_sediment_transport) s.sed.on = true;
    if (x.calc_salinity) s.sal.on = true;
  }
  if (s.flow.on) {
    settle_window(s.flow, s.global, x.dt_base);
    stat_alloc_flow(s, g);
  }
  if (x.calc_sediment_transport && s.sed.on) {
    settle_window(s.sed, s.global, x.dt_base);
    stat_alloc_sed(s, g);
  } else {
    s.sed.on = false;
  }
  if (x.calc_salinity && s.sal.on) {
    settle_window(s.sal, s.global, x.dt_base);
    stat_alloc_sal(s, g);
  } else {
    s.sal.on = false;
  }
  if (x.run_mode >= 3 && s.wave.on) {
    // The wave interval is not raised to the base step, only given it when missing.
    if (s.wave.interval < 0.0) s.wave.interval = x.dt_base;
    if (s.wave.end < 0.0) {
      s.wave.start = s.global.start;
      s.wave.end = s.global.end;
      s.wave.interval = s.global.interval;
    }
    stat_alloc_wave(s, g);
  } else {
    s.wave.on = false;
  }
}

Lines stat_print_group(const std::string& name, double start, double end, double interval) {
  auto line = [](const char* label, double v) {
    return pad_right(label, 30) + fort_f(v / 3600.0, 10, 2) + " hrs";
  };
  return {"",
          name + " Statistics:    ON",
          line("  Starting at:", start),
          line("  Ending at:", end),
          line("  Duration:", end - start),
          line("  Update Interval:", interval)};
}

void stat_print(const StatSettings& s, Diag& d) {
  Lines b;
  const std::pair<const StatGroup*, const char*> groups[] = {
      {&s.flow, "Flow"}, {&s.sed, "Sediment"}, {&s.sal, "Salinity"}, {&s.wave, "Waves"}};
  for (const auto& [g, name] : groups) {
    if (!g->on) continue;
    const Lines l = stat_print_group(name, g->start, g->end, g->interval);
    b.insert(b.end(), l.begin(), l.end());
  }
  if (!b.empty()) diag_records(d, b);
}

}  // namespace kav
