// The wave model's options: the positional and the tagged form, "std.dat", limits, echo.
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <variant>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

using OptionRef = std::variant<int WaveOptions::*, double WaveOptions::*>;

// The 25 options in the order of every file form.
struct OptionEntry {
  const char* tag;
  OptionRef ref;
};

const OptionEntry kOptions[25] = {{"!iprp", &WaveOptions::iprp},   {"!icur", &WaveOptions::icur},
                                  {"!ibre", &WaveOptions::ibk},    {"!irs", &WaveOptions::irs},
                                  {"!kout", &WaveOptions::kout},   {"!ibnd", &WaveOptions::ibnd},
                                  {"!iwet", &WaveOptions::iwet},   {"!ibf", &WaveOptions::ibf},
                                  {"!iark", &WaveOptions::iark},   {"!iarkr", &WaveOptions::iarkr},
                                  {"!akap", &WaveOptions::akap},   {"!bf", &WaveOptions::bf},
                                  {"!ark", &WaveOptions::ark},     {"!arkr", &WaveOptions::arkr},
                                  {"!iwvb", &WaveOptions::iwvbk},  {"!nonln", &WaveOptions::nonln},
                                  {"!igrav", &WaveOptions::igrav}, {"!irunu", &WaveOptions::irunup},
                                  {"!imud", &WaveOptions::imud},   {"!iwnd", &WaveOptions::iwnd},
                                  {"!isolv", &WaveOptions::isolv}, {"!ikora", &WaveOptions::ikora},
                                  {"!iproc", &WaveOptions::iproc}, {"!iview", &WaveOptions::iview},
                                  {"!iroll", &WaveOptions::iroll}};

// Sets option k (0-based) from a value; false when the value is not of the option's type.
bool set_option(WaveOptions& o, int k, const std::string& token) {
  const OptionRef& r = kOptions[k].ref;
  if (std::holds_alternative<int WaveOptions::*>(r)) {
    int v = 0;
    if (!parse_int(token, v)) return false;
    o.*std::get<int WaveOptions::*>(r) = v;
  } else {
    double v = 0.0;
    if (!parse_real(token, v)) return false;
    o.*std::get<double WaveOptions::*>(r) = v;
  }
  return true;
}

bool blank_columns(const std::string& line, int a, int b) {
  return trim(wave_columns(line, a, b)).empty();
}

// Tags are tested in this order at each column; "!inest" and "!free" are no options.
const char* const kTagOrder[] = {
    "!free",  "!iprp",  "!icur",  "!ibre", "!irs",   "!kout",  "!inest", "!ibnd",  "!iwet",
    "!ibf",   "!iark",  "!iarkr", "!akap", "!bf",    "!ark",   "!arkr",  "!iwvb",  "!nonln",
    "!igrav", "!irunu", "!imud",  "!iwnd", "!isolv", "!ikora", "!iproc", "!iview", "!iroll"};

// The first tag on the line, searched from column 1 to 75; empty when there is none.
std::string find_tag(const std::string& line80) {
  for (size_t c = 0; c < 75 && c < line80.size(); ++c) {
    if (line80[c] != '!') continue;
    for (const char* t : kTagOrder) {
      const std::string tag = t;
      if (line80.compare(c, tag.size(), tag) != 0) continue;
      const char next = c + tag.size() < line80.size() ? line80[c + tag.size()] : ' ';
      // "!iark" and "!ark" give way to "!iarkr" and "!arkr".
      if ((tag == "!iark" || tag == "!ark") && next == 'r') continue;
      return tag;
    }
  }
  return std::string();
}

// Pairs i j read as one free-form list from the lines after `k`; `k` ends on the last line used.
void read_pairs(const WaveModel& w, size_t& k, int n, std::vector<WaveGridPoint>& out, Diag& d,
                const std::string& what) {
  out.clear();
  std::vector<std::string> tok;
  size_t last = k;
  while (static_cast<int>(tok.size()) < 2 * n) {
    ++last;
    if (last >= w.opts_lines.size())
      diag_error(d, {"The options file ends before all " + std::to_string(n) + " " + what,
                     "  File: " + w.opts_name});
    const auto line = split_values(w.opts_lines[last]);
    // A pair of its own line with a value missing would take the next line's first value.
    if (n == 1 && line.size() == 1)
      diag_error(d, {"The line of one of the " + what + " holds 1 value, not the pair i j",
                     "  File: " + w.opts_name + ", line " + std::to_string(last + 1)});
    for (auto& v : line) tok.push_back(v);
  }
  k = last;
  for (int p = 0; p < n; ++p)
    out.push_back(WaveGridPoint{wave_int(d, tok[static_cast<size_t>(2 * p)], w.opts_name,
                                         static_cast<int>(last) + 1, "the i index of " + what),
                                wave_int(d, tok[static_cast<size_t>(2 * p + 1)], w.opts_name,
                                         static_cast<int>(last) + 1, "the j index of " + what),
                                static_cast<int>(last) + 1});
}

void check_list_size(const WaveModel& w, int n, const char* what, Diag& d) {
  if (std::abs(n) > kWaveMaxList)
    diag_error(d, {"Too many " + std::string(what) + ": " + std::to_string(n) + " (at most " +
                       std::to_string(kWaveMaxList) + ")",
                   "  File: " + w.opts_name});
}

void read_tagged(WaveModel& w, Diag& d) {
  WaveOptions& o = w.opt;
  size_t k = 0;
  for (int count = 0; count < 500 && k < w.opts_lines.size(); ++count, ++k) {
    const std::string line80 =
        w.opts_lines[k].substr(0, std::min<size_t>(80, w.opts_lines[k].size()));
    const std::string tag = find_tag(line80);
    if (tag.empty()) {
      if (blank_columns(line80, 1, 80)) continue;
      return;  // the options end before this line
    }
    if (tag == "!free") continue;
    const std::string value = first_value(line80);
    const int line_no = static_cast<int>(k) + 1;
    if (tag == "!inest") {
      o.inest = wave_int(d, value, w.opts_name, line_no, "inest");
    } else {
      int idx = 0;
      while (kOptions[idx].tag != tag) ++idx;
      if (!set_option(o, idx, value))
        diag_error(d, {"Cannot read the option " + tag.substr(1) + " from \"" + value + "\"",
                       "  File: " + w.opts_name + ", line " + std::to_string(line_no)});
    }
    const bool list = (tag == "!kout" && o.kout >= 1) || (tag == "!inest" && o.inest >= 1);
    if (!list) continue;
    if (tag == "!kout") {
      check_list_size(w, o.kout, "output stations", d);
      read_pairs(w, k, o.kout, w.stations, d, "output stations");
    } else {
      check_list_size(w, o.inest, "nest points", d);
      read_pairs(w, k, o.inest, w.nests, d, "nest points");
    }
    // Lines that are blank in their first ten columns follow the list; the first other one is
    // scanned for tags again.
    for (int s = 0;
         s < 80 && k + 1 < w.opts_lines.size() && blank_columns(w.opts_lines[k + 1], 1, 10); ++s)
      ++k;
  }
}

void read_std_dat(WaveModel& w, const WaveRunContext& ctx) {
  const std::string path = wave_in_work_dir(ctx, "std.dat");
  if (!file_exists(path)) return;
  WaveFile f;
  std::string line;
  if (!f.open(path) || !f.line(line)) return;
  const auto tok = split_values(wave_columns(line, 1, 150));
  WaveOptions& o = w.opt;
  int kout = o.kout;
  int k = 0;
  for (; k < 25 && k < static_cast<int>(tok.size()); ++k) {
    const std::string& t = tok[static_cast<size_t>(k)];
    WaveOptions probe;
    if (!set_option(probe, k, t)) break;
    if (k == 2) w.ibk_min = probe.ibk;
    if (k == 4) kout = probe.kout;
    if (k >= 6) set_option(o, k, t);
  }
  if (k == 25) o.kout = kout;  // the station count only from a complete line
}

}  // namespace

void wave_options_read(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  w.opt = WaveOptions{};
  w.ibk_min = 0;
  w.stations.clear();
  w.nests.clear();
  w.wave_march_flag = 0;
  w.wave_spec2_on = 0;
  w.wave_nspec_rec1 = 1;
  w.wave_nspec_rec2 = 1;

  w.opts_name = wave_in_work_dir(ctx, w.file(kWaveOpts));
  WaveFile f;
  if (!f.open(w.opts_name)) diag_error(d, {"Could not find file: " + w.opts_name});
  w.opts_lines.clear();
  for (std::string l; f.line(l);) w.opts_lines.push_back(l);
  if (w.opts_lines.empty()) diag_error(d, {"The options file is empty", "  File: " + w.opts_name});

  w.opts_positional = wave_columns(w.opts_lines[0], 1, 80).find('!') == std::string::npos;
  if (w.opts_positional) {
    const auto tok = split_values(wave_columns(w.opts_lines[0], 1, 150));
    // The line gives the options in order: a value too many means one of them is not where it is
    // meant to be, and every later option would take its neighbour's value.
    if (tok.size() > 25)
      diag_error(d, {"The options line holds " + std::to_string(tok.size()) +
                         " values, more than the 25 options",
                     "  (a value given twice, or one too many, shifts every later option)",
                     "  File: " + w.opts_name + ", line 1"});
    // A short line leaves the options after its last value at their defaults: when a value in
    // the middle was left out, every later one has moved, which the user is told.
    if (tok.size() < 25)
      diag_warning(d, {"The options line holds " + std::to_string(tok.size()) +
                           " of the 25 options: " + std::string(kOptions[tok.size()].tag + 1) +
                           " and the options after it keep their defaults",
                       "  File: " + w.opts_name + ", line 1"});
    // An unreadable value would leave it and every option after it at their defaults.
    for (int k = 0; k < 25 && k < static_cast<int>(tok.size()); ++k)
      if (!set_option(w.opt, k, tok[static_cast<size_t>(k)]))
        diag_error(d, {"Cannot read the option " + std::string(kOptions[k].tag + 1) + " (value " +
                           std::to_string(k + 1) + ") from \"" + tok[static_cast<size_t>(k)] +
                           "\"",
                       "  File: " + w.opts_name + ", line 1"});
  } else {
    read_tagged(w, d);
  }
  read_std_dat(w, ctx);

  WaveOptions& o = w.opt;
  if (o.iproc == 0) o.iproc = 1;
  if (o.isolv != 0) o.iproc = 1;
  const int procs = omp_get_num_procs();
  if (o.iproc >= 2 && procs >= 2) o.iproc = std::min(o.iproc, procs);
  if (ctx.run_mode != 3 && o.iproc >= 2) omp_set_num_threads(o.iproc);

  if (o.ibk < w.ibk_min) {
    wave_screen(d, {"*** Reset dissipation index to" + list_int(w.ibk_min) + " ***"});
    o.ibk = w.ibk_min;
  }
  if (o.akap > 4.0) {
    wave_say(ctx, d, {"*** diffraction coef akap > 4, reset to 4 ***"});
    o.akap = 4.0;
  }
  if (o.bf > 1.0) {
    wave_say(ctx, d, {"*** bed friction index bf > 3, reset to 1 ***"});
    o.bf = 1.0;
  }
  if (o.ibf == 0) o.bf = 0.0;
  if (o.ark > 1.0) {
    wave_say(ctx, d, {"*** norm reflect index ark > 1, reset to 1 ***"});
    o.ark = 1.0;
  }
  if (o.arkr > 1.0) {
    wave_say(ctx, d, {"*** sea reflect index arkr > 1, reset to 1 ***"});
    o.arkr = 1.0;
  }
  if (wave_steering_name(w.sim_name)) o.ikora = 0;

  check_list_size(w, o.kout, "output stations", d);
  if (o.kout != 0 && o.ikora != 2) {
    if (o.kout >= 1)
      w.obse_out = wave_result_open(w, ctx, wave_in_work_dir(ctx, w.file(kWaveObse)), false, d);
    w.selht_out = wave_result_open(w, ctx, wave_in_work_dir(ctx, w.file(kWaveSelht)), false, d);
  }
}

void wave_points_init(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  WaveOptions& o = w.opt;
  if (w.opts_positional) {
    // Each pair on a line of its own, after the first line.
    size_t k = 0;
    auto read_list = [&](int n, std::vector<WaveGridPoint>& out, const char* what) {
      check_list_size(w, n, what, d);
      out.clear();
      for (int p = 0; p < n; ++p) {
        std::vector<WaveGridPoint> one;
        read_pairs(w, k, 1, one, d, what);
        out.push_back(one[0]);
      }
    };
    if (o.kout != 0) read_list(std::abs(o.kout), w.stations, "output stations");
    // The count of nest points is the next value; a file that ends first has none.
    o.inest = 0;
    while (k + 1 < w.opts_lines.size()) {
      ++k;
      const auto tok = split_values(w.opts_lines[k]);
      if (tok.empty()) continue;
      o.inest =
          wave_int(d, tok[0], w.opts_name, static_cast<int>(k) + 1, "the number of nest points");
      if (o.inest >= 1) read_list(o.inest, w.nests, "nest points");
      break;
    }
  }
  // A cell outside the grid would be read and written out of bounds by the writers.
  auto check = [&](const std::vector<WaveGridPoint>& list, const char* what) {
    for (const auto& p : list)
      if (p.i < 1 || p.i > w.wave_ni || p.j < 1 || p.j > w.wave_nj)
        diag_error(d,
                   {"The " + std::string(what) + " (" + std::to_string(p.i) + ", " +
                        std::to_string(p.j) + ") lies outside the wave grid of " +
                        std::to_string(w.wave_ni) + " by " + std::to_string(w.wave_nj) + " cells",
                    "  File: " + w.opts_name + ", line " + std::to_string(p.line)});
  };
  check(w.stations, "output station");
  check(w.nests, "nest point");
  if (o.inest != 0)
    w.nest_out = wave_result_open(w, ctx, wave_in_work_dir(ctx, w.file(kWaveNest)), false, d);
}

Lines wave_options_echo(const WaveOptions& o, bool file_form) {
  auto i3 = [](int v) { return fort_i(v, 3) + "     "; };
  Lines l;
  l.push_back("iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr");
  std::string s = i3(o.iprp) + i3(o.icur) + i3(o.ibk);
  if (file_form)
    s += i3(o.irs) + i3(o.kout);
  else
    s += fort_i(o.irs, 3) + "   " + fort_i(o.kout, 5) + "     ";
  s += i3(o.ibnd) + i3(o.iwet) + i3(o.ibf) + i3(o.iark) + i3(o.iarkr);
  l.push_back(s);
  l.emplace_back();
  l.push_back("akap    bf      ark     arkr   iwvbk    nonln    igrav   irunup  imud    iwnd ");
  s.clear();
  for (double v : {o.akap, o.bf, o.ark, o.arkr}) s += fort_f(v, 7, 4) + " ";
  for (int v : {o.iwvbk, o.nonln, o.igrav, o.irunup, o.imud, o.iwnd}) s += i3(v);
  l.push_back(s);
  l.emplace_back();
  l.push_back("isolv   ikora   iproc   iview   iroll");
  s.clear();
  for (int v : {o.isolv, o.ikora, o.iproc, o.iview, o.iroll}) s += i3(v);
  l.push_back(s);
  l.emplace_back();
  return l;
}

void wave_options_print(const WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  for (const auto& l : wave_options_echo(w.opt, false)) diag_screen(d, l);
  if (ctx.run_mode == 3)
    for (const auto& l : wave_options_echo(w.opt, true)) diag_file_only(d, l);
}

}  // namespace kav
