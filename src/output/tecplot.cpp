// Tecplot files in the ASCII block format: the snapshot of the current state and the history
// with one zone per twelfth step, each cell (dummy cells included) a scattered point.
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "output/global_output.h"
#include "output/text_file_internal.h"

namespace kav {

namespace {

constexpr int kPerLine = 5;

void block(std::string& t, int n, auto value) {
  for (int i = 1; i <= n; ++i) {
    t += list_real(value(i));
    if (i % kPerLine == 0 || i == n) t += '\n';
  }
}

// The wind stress of a curve is uniform; that of files and stations is the cells' own. Stations
// fill the same cell arrays as the files, so they are shown as well.
bool tecplot_wind(const OutputFields& x) {
  return x.met.wind_curve ||
         (x.met.wind_cells && x.met.tauwindx != nullptr && !x.met.tauwindx->empty());
}
double wind_stress(const OutputFields& x, int i, bool y) {
  if (x.met.wind_curve) return y ? x.met.tauwindy_const : x.met.tauwindx_const;
  return y ? (*x.met.tauwindy)(i) : (*x.met.tauwindx)(i);
}

// The header and the blocks of one zone: the flow variables, the total sediment concentration and
// salinity when they are on, the wave fields of the steered wave model, the wind stress and the
// atmospheric pressure of a file. Constant waves and wave datasets are not shown.
std::string tecplot_zone(const OutputFields& x, const RunClock& c, bool history) {
  const FlowState& f = x.f;
  const int n = x.g.ncellsD;
  const bool wind = tecplot_wind(x);
  std::string t = " title= \"KAV2D Results\"\n variables = \"x\",\"y\",\"u\",\"v\",\n";
  t += " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\"\n";
  if (x.sed) t += " ,\"sed\"\n";
  if (x.sal) t += " ,\"sal\"\n";
  const bool waves = x.steered_waves && x.waves != nullptr && x.waves->on;
  if (waves) {
    // The two files spell the direction differently.
    t += history ? " ,\"wavestrx\",\"wavestry\",  "
                   "\"waveh\",\"wavet\",\"waveob\",\"wavangle\",\"wavediss\"\n"
                 : " ,\"wavestrx\",\"wavestry\", "
                   "\"waveh\",\"wavet\",\"waveob\",\"waveangle\",\"wavediss\"\n";
  }
  if (wind) t += " ,\"tauwindx\",\"tauwindy\"\n";
  const bool pressure = x.met.pressatm != nullptr;
  if (pressure) t += " ,\"pressatm\"\n";
  if (history)
    t += " zone t=\"" + trim(list_real(c.time_sec)) + "\",    f=block\n";
  else
    t += " zone f=block,\n";
  t += " i = " + std::to_string(n) + "\n";
  t.reserve(t.size() + static_cast<size_t>(n) * 11 * 25);
  block(t, n, [&](int i) { return x.g.x(i); });
  block(t, n, [&](int i) { return x.g.y(i); });
  block(t, n, [&](int i) { return f.u(i); });
  block(t, n, [&](int i) { return f.v(i); });
  block(t, n, [&](int i) { return f.uv(i); });
  block(t, n, [&](int i) { return f.h(i); });
  // The level from the pressure, so dry cells show where their water surface would stand.
  block(t, n, [&](int i) { return f.p(i) * x.hydro.gravinv; });
  block(t, n, [&](int i) { return x.g.zb(i); });
  block(t, n, [&](int i) { return x.fric.tau_bed_mean(i); });
  block(t, n, [&](int i) { return f.vis(i); });
  for (int i = 1; i <= n; ++i) {
    t += list_int(f.iwet(i));
    if (i % kPerLine == 0 || i == n) t += '\n';
  }
  if (x.sed) block(t, n, [&](int i) { return (*x.sed->ct)(i); });
  if (x.sal) block(t, n, [&](int i) { return (*x.sal)(i); });
  if (waves) {
    const WaveFields& w = *x.waves;
    for (const Array1<double>* a :
         {&w.wavestrx, &w.wavestry, &w.Whgt, &w.Wper, &w.Worb, &w.Wang, &w.wdiss})
      block(t, n, [&](int i) { return (*a)(i); });
  }
  if (wind) {
    block(t, n, [&](int i) { return wind_stress(x, i, false); });
    block(t, n, [&](int i) { return wind_stress(x, i, true); });
  }
  if (pressure) block(t, n, [&](int i) { return (*x.met.pressatm)(i); });
  return t;
}

}  // namespace

void tecplot_snapshot(const OutputSettings& s, const OutputFields& x, const RunClock& c, Diag& d) {
  output_replace_file(s.tecplot_dat_file, tecplot_zone(x, c, false), d);
}

void tecplot_history(OutputSettings& s, const OutputFields& x, const RunClock& c, Diag& d) {
  const std::string zone = tecplot_zone(x, c, true);
  // A cold start begins the history anew at its first zone; a restarted run continues the
  // earlier run's history.
  if (!s.tecplot_his_started && s.cold_start)
    output_replace_file(s.tecplot_his_file, zone, d);
  else
    output_append_file(s.tecplot_his_file, zone, d);
  s.tecplot_his_started = true;
}

// The history's zones later than the restart time cut off. What a stop can leave after the zones
// up to that time, each whole (written before the hot-start file), is the beginning of the zones
// after it: the file is cut at the first zone later than the restart time, or whose time line a
// stop left out, or at a last line that a kill left without its line end, whatever it holds (a
// blank of the next zone's title line): that line begins what came after, never the end of the
// zone before it.
void tecplot_restart(const OutputSettings& s, double restart_time, Diag& d) {
  const std::string& file = s.tecplot_his_file;
  if (!file_exists(file)) return;
  TextLines in(file);
  const double limit = restart_time * 3600.0;
  const double tol = 1e-3 + 1e-9 * limit;
  TextLine l, z;
  while (in.next(l)) {
    if (!l.ended) {
      cut_text_file(file, l.begin, "", d);
      return;
    }
    if (!l.head.starts_with("title=")) continue;
    // The zone's time stands on its "zone t=" line, a few lines below its title; a zone that a
    // stop cut short before it has none.
    double t = 0.0;
    bool timed = false;
    for (int j = 0; j < 11 && !timed && in.next(z) && z.ended; ++j) {
      if (!z.head.starts_with("zone t=\"")) continue;
      const size_t end = z.head.find('"', 8);
      timed = end != std::string::npos && parse_real(trim(z.head.substr(8, end - 8)), t);
      if (!timed) break;
    }
    if (!timed || t > limit + tol) {
      cut_text_file(file, l.begin, "", d);
      return;
    }
    in.seek(l.end);
  }
}

void tecplot_step(OutputSettings& s, const OutputFields& x, const RunClock& c, Diag& d) {
  if (c.nstep % 2 == 0) tecplot_snapshot(s, x, c, d);
  if (c.nstep % 12 == 0) tecplot_history(s, x, c, d);
}

}  // namespace kav
