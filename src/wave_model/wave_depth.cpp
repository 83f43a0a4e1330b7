// The wave grid's depth, water level and cell widths; the wind, reflection, mud and friction
// files the start-up looks for.
#include <algorithm>
#include <cmath>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

// Rows of a field, the last row first, each beginning on a new line.
void read_rows(WaveFile& f, WaveModel& w, Array2<double>& a, Diag& d, const std::string& what) {
  // Rows are read from j = nj down to 1, and each row is a fresh list of ni values that starts on
  // a new line. With ni = 3 and nj = 2, the first three values fill a(1..3, 2).
  for (int j = w.wave_nj; j >= 1; --j) {
    const auto v = wave_read_reals(f, static_cast<size_t>(w.wave_ni), d,
                                   what + " (row j = " + std::to_string(j) + ")");
    for (int i = 1; i <= w.wave_ni; ++i) a(i, j) = v[static_cast<size_t>(i - 1)];
  }
}

void allocate_grid_fields(WaveModel& w) {
  // Each extent is one larger than the grid's count, so that the 1-based indices used throughout,
  // up to ni and nj, fit.
  const int n1 = w.wave_ni + 1, n2 = w.wave_nj + 1;
  for (auto* a : {&w.wave_depth, &w.wave_grid_aux, &w.wave_eta_in, &w.wave_eta, &w.wave_curr_u,
                  &w.wave_curr_v, &w.wave_fref, &w.wave_bref})
    a->resize(n1, n2, 0.0);
  // The writer reads the water level and set-up in the local frame of a turned pass, whose first
  // extent is the grid's second: room for either frame.
  const int n = std::max(n1, n2);
  // This resize comes after the loop's resize of the same field, so the water level ends up
  // square. With ni = 10 and nj = 4 it is 11 by 11.
  w.wave_eta_in.resize(n, n, 0.0);
  // Cell widths start as the square cell size. Only the width switch of the depth file's header
  // changes them afterwards.
  w.wave_dx.resize(n1, w.wave_cell_size);
  w.wave_dy.resize(n2, w.wave_cell_size);
}

// The water level: read whole or not at all.
bool read_eta(WaveModel& w, const std::string& path, Diag& d) {
  // The water-level file has two header lines, and the second begins with a time stamp. An
  // unreadable stamp stops the run, while missing or non-numeric field values only return false,
  // so the caller can carry on without a water level.
  WaveFile& f = w.eta_file;
  std::string l1, l2;
  if (!f.open(path) || !f.line(l1) || !f.line(l2)) return false;
  const std::string stamp = first_value(wave_columns(l2, 1, 150));
  double t = 0.0;
  if (!parse_real(stamp, t))
    diag_error(d, {"Cannot read the water level's time stamp from \"" + stamp + "\"",
                   "  File: " + path + ", line 2"});
  std::vector<std::string> tok;
  // The level is one list of ni·nj values, with no new line required per row, unlike the depth
  // rows.
  const size_t n = static_cast<size_t>(w.wave_ni) * static_cast<size_t>(w.wave_nj);
  if (!f.values(n, tok)) return false;
  std::vector<double> v(n);
  for (size_t k = 0; k < n; ++k)
    if (!parse_real(tok[k], v[k])) return false;
  // Every value is parsed before any is stored, so a failure leaves wave_eta_in untouched. Storing
  // follows the depth file's order: last row first.
  size_t k = 0;
  for (int j = w.wave_nj; j >= 1; --j)
    for (int i = 1; i <= w.wave_ni; ++i) w.wave_eta_in(i, j) = v[k++];
  return true;
}

// Levels of magnitude 900 or more are treated as gaps. This must run before the level is added to
// the depth, because the edge test below compares the bare depths.
void mend_eta(WaveModel& w) {
  auto& e = w.wave_eta_in;
  const int ni = w.wave_ni, nj = w.wave_nj;
  // A gap with valid neighbours on both sides in j takes their mean; for example, 1.0 and 1.4 give
  // 1.2. Two adjacent gaps are both left, since neither has two valid neighbours.
  for (int i = 1; i <= ni; ++i)
    for (int j = 2; j <= nj - 1; ++j)
      if (std::abs(e(i, j)) >= 900.0 && std::abs(e(i, j - 1)) < 900.0 &&
          std::abs(e(i, j + 1)) < 900.0)
        e(i, j) = 0.5 * (e(i, j - 1) + e(i, j + 1));
  if (nj >= 2)
    for (int i = 1; i <= ni; ++i) {
      // An edge row takes the level of the row beside it where the two depths are equal.
      if (w.wave_depth(i, 2) == w.wave_depth(i, 1)) e(i, 1) = e(i, 2);
      if (w.wave_depth(i, nj - 1) == w.wave_depth(i, nj)) e(i, nj) = e(i, nj - 1);
    }
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      // Any gap still left becomes 0, so it adds nothing to the depth.
      if (std::abs(e(i, j)) >= 900.0) e(i, j) = 0.0;
      w.wave_depth(i, j) += e(i, j);
    }
}

}  // namespace

// This one bound serves both as the deepest depth accepted and as the largest cell size accepted
// (100 km).
constexpr double kMaxWaveDepth = 1e5;

// The header is ni, nj, the cell size and an optional fourth value. That value is 0 or absent for
// square cells, 999 when dx and dy lists follow the depth rows, and any other value gives a
// constant dy.
void wave_depth_read(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  const std::string path = wave_in_work_dir(ctx, w.file(kWaveDep));
  WaveFile f;
  if (!f.open(path)) diag_error(d, {"Could not find file: " + path});
  std::string first;
  if (!f.line(first)) diag_error(d, {"The depth file is empty", "  File: " + path});
  const auto tok = split_values(wave_columns(first, 1, 150));
  if (tok.size() < 3)
    diag_error(d, {"The depth file's first line needs ni, nj and the cell size",
                   "  File: " + path + ", line 1: \"" + rtrim(first) + "\""});
  const int ni = wave_int(d, tok[0], path, 1, "ni");
  const int nj = wave_int(d, tok[1], path, 1, "nj");
  const double size = wave_real(d, tok[2], path, 1, "the cell size");
  const double c = tok.size() >= 4 ? wave_real(d, tok[3], path, 1, "the cell width switch") : 0.0;
  if (ni > kWaveMaxCells || nj > kWaveMaxCells) {
    const std::string stars(52, '*');
    wave_screen(d, {stars, "This version of KAV-Wave is statically dimensioned",
                    "and has a limit of NI = 2500, NJ = 2500",
                    "in the near future a dynamically dimensioned version",
                    "will become available. ", stars});
    diag_error(d, {"The wave grid of " + std::to_string(ni) + " by " + std::to_string(nj) +
                       " cells exceeds the limit of 2500 by 2500",
                   "  File: " + path + ", line 1"});
  }
  // A cell of more than 100 km makes the grid's extent overflow into NaN in the interpolation.
  if (ni < 1 || nj < 1 || !(size > 0.0 && size <= kMaxWaveDepth))
    diag_error(d, {"The wave grid needs at least one cell and a cell size above 0 and at most "
                   "100000 m: " +
                       std::to_string(ni) + " " + std::to_string(nj) + " " + wave_num(size),
                   "  File: " + path + ", line 1"});
  // Refused before the grid's arrays (up to 400 MB) are allocated.
  if (!file_may_hold_values(path, static_cast<double>(ni) * nj))
    diag_error(d, {"The depth file is too short for its grid of " + std::to_string(ni) + " by " +
                       std::to_string(nj) + " cells",
                   "  File: " + path + ", line 1"});
  // The grid's counts are stored only once every header check has passed, so the allocation below
  // uses checked sizes.
  w.wave_ni = ni;
  w.wave_nj = nj;
  w.wave_cell_size = size;
  allocate_grid_fields(w);

  // The maxima start at 0 and the minima at 10000. A boundary column deeper than 10000 everywhere
  // therefore leaves wave_bnd_depth_min at 10000.
  w.wave_grid_max2 = w.wave_grid_max = 0.0;
  w.wave_depth_min = w.wave_bnd_depth_min = 10000.0;
  for (int j = nj; j >= 1; --j) {
    const auto v =
        wave_read_reals(f, static_cast<size_t>(ni), d, "the depth row j = " + std::to_string(j));
    // A row that leaves values on its line means the header's ni is not the rows' length: the
    // grid would be read as one list, its rows shifted against each other.
    if (f.passed_over() > 0)
      diag_error(d, {"The depth row j = " + std::to_string(j) + " holds more values than the " +
                         "header's ni of " + std::to_string(ni) + ": " +
                         std::to_string(f.passed_over()) + " more on its line",
                     "  File: " + path + ", line " + std::to_string(f.line_number()) +
                         " (header on line 1: \"" + rtrim(first) + "\")"});
    // The boundary values come from the first value of each row (i = 1) as read, before the
    // clamping below.
    w.wave_bnd_depth_min = std::min(w.wave_bnd_depth_min, v[0]);
    w.wave_grid_max = std::max(w.wave_grid_max, v[0]);
    for (int i = 1; i <= ni; ++i) {
      // No sea is 100 km deep: such a depth is a slip of the pen, which the wave model would
      // take into overflowing wave numbers and the coupled run into a divergence naming nothing.
      if (!(std::fabs(v[static_cast<size_t>(i - 1)]) <= kMaxWaveDepth))
        diag_error(d, {"The depth row j = " + std::to_string(j) + " holds a depth beyond " +
                           "100000 m at i = " + std::to_string(i) + ": " +
                           wave_num(v[static_cast<size_t>(i - 1)]),
                       "  File: " + path + ", line " + std::to_string(f.line_number())});
      // Depths are clamped at -20, so -35 becomes -20. With iwet = 1, anything below 0.01 (0.005,
      // or -20) becomes -10.
      double h = std::max(v[static_cast<size_t>(i - 1)], -20.0);
      if (w.opt.iwet == 1 && h < 0.01) h = -10.0;
      w.wave_depth(i, j) = h;
      w.wave_depth_min = std::min(w.wave_depth_min, h);
      w.wave_grid_max2 = std::max(w.wave_grid_max2, h);
    }
  }
  // Rows beyond the header's nj would be dropped without a word (cell widths follow only with
  // the switch 999).
  if (c != 999.0) {
    // Blank trailing lines are accepted. A line holding any value is a fatal error.
    for (std::string rest; f.line(rest);)
      if (!split_values(wave_columns(rest, 1, 150)).empty())
        diag_error(d, {"The depth file holds more rows than the header's nj of " +
                           std::to_string(nj) + ": \"" + rtrim(rest) + "\"",
                       "  File: " + path + ", line " + std::to_string(f.line_number()) +
                           " (header on line 1: \"" + rtrim(first) + "\")"});
  }
  // A grid deeper than 3 m anywhere gets a dry depth of 0.05, and a shallower one gets 0.001. For
  // example, a deepest cell of 2.5 gives 0.001.
  w.wave_dry_depth = w.wave_grid_max2 > 3.0 ? 0.05 : 0.001;
  // This scales the deepest value of the i = 1 column, not of the whole grid.
  w.wave_hmax_bnd = 0.78 * w.wave_grid_max;
  // This copy keeps the depth before the water level is added to wave_depth.
  w.wave_grid_aux = w.wave_depth;

  // Water level.
  w.wave_eta_in.fill(0.0);
  const std::string eta_path = wave_in_work_dir(ctx, w.file(kWaveSur));
  // The flag records whether the file exists even in run mode 3, where the file is not read.
  w.wave_eta_found = file_exists(eta_path);
  if (ctx.run_mode != 3 && w.wave_eta_found) {
    if (read_eta(w, eta_path, d)) {
      mend_eta(w);
    } else {
      w.eta_file.close();
      w.wave_eta_in.fill(0.0);
      diag_warning(d, {"The water-level file is short or holds a value that is no number: the "
                       "depth is used without water level",
                       "  File: " + eta_path});
    }
  }
  // wave_eta starts as the mended level, or as zeros when no level was read.
  w.wave_eta = w.wave_eta_in;

  // Cell widths.
  if (c != 0.0 && c != 999.0) {
    // Only dy takes the constant; dx keeps the cell size from the allocation.
    w.wave_dy.fill(c);
    wave_say(ctx, d, {" ", "Constant dx=" + wave_num(size), "Constant dy=" + wave_num(c)});
  } else if (c == 999.0) {
    wave_screen(d, {" "});
    std::vector<std::string> t1, t2;
    // The ni dx values and then the nj dy values each start on a new line after the last depth
    // row.
    bool ok = f.values(static_cast<size_t>(ni), t1) && f.values(static_cast<size_t>(nj), t2);
    std::vector<double> dx(t1.size()), dy(t2.size());
    for (size_t k = 0; ok && k < t1.size(); ++k) ok = parse_real(t1[k], dx[k]);
    for (size_t k = 0; ok && k < t2.size(); ++k) ok = parse_real(t2[k], dy[k]);
    if (ok) {
      for (int i = 1; i <= ni; ++i) w.wave_dx(i) = dx[static_cast<size_t>(i - 1)];
      for (int j = 1; j <= nj; ++j) w.wave_dy(j) = dy[static_cast<size_t>(j - 1)];
      wave_screen(d, {" *** Variable dx and dy arrays ***"});
      if (ctx.run_mode == 3)
        for (const char* l : {"", "*** Variable dx & dy arrays ***", ""}) diag_file_only(d, l);
    } else {
      // A short or non-numeric list leaves both directions square, even if one of the lists was
      // complete.
      w.wave_dx.fill(size);
      w.wave_dy.fill(size);
      wave_screen(d, {"*** Incomplete dx dy arrays ***", "  So switch to square cell grid"});
    }
  }
  // The extents are sums of the widths; for example, three cells of 10 m give wave_len_x = 30.
  w.wave_len_x = w.wave_len_y = 0.0;
  for (int i = 1; i <= ni; ++i) w.wave_len_x += w.wave_dx(i);
  for (int j = 1; j <= nj; ++j) w.wave_len_y += w.wave_dy(j);
}

void wave_wind_init(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  w.wave_wind_on = 0;
  w.wave_wind_read = false;
  w.wind_file.close();
  // A wind file counts as read only if it opens and its first two values parse as integers.
  // Otherwise it is closed again and the wind stays off.
  auto try_wind = [&](const std::string& path, const char* screen_second) {
    wave_screen(d, {" *** wind FILE FOUND ***", screen_second, " "});
    if (ctx.run_mode == 3)
      for (const char* l : {" *** wind FILE FOUND ***", "     Read wind file", ""})
        diag_file_only(d, l);
    std::vector<std::string> tok;
    int a = 0, b = 0;
    if (w.wind_file.open(path) && w.wind_file.values(2, tok) && parse_int(tok[0], a) &&
        parse_int(tok[1], b)) {
      w.wave_wind_on = 1;
      w.wave_wind_read = true;
      return true;
    }
    w.wind_file.close();
    return false;
  };
  // wind.dat is tried first. The wind file named in the name table is tried only when wind.dat is
  // absent or fails, and `last` then points at it.
  std::string last = wave_in_work_dir(ctx, "wind.dat");
  bool done = file_exists(last) && try_wind(last, "      Read wind.dat");
  if (!done) {
    const std::string named = wave_in_work_dir(ctx, w.file(kWaveWind));
    last = named;
    if (file_exists(named)) try_wind(named, "     Read wind file");
  }

  int n = 0;
  const std::string counter = wave_in_work_dir(ctx, "wind1.dat");
  if (file_exists(counter)) {
    // The cycle comes from wind1.dat and is reset to 0 when the simulation name marks steering
    // cycle 1.
    n = wave_counter_read(counter, d);
    if (wave_cycle_name(w.sim_name, 1)) {
      n = 0;
      wave_screen(d, {"*** Wind Steering No.1 Cycle ***"});
    }
    wave_counter_write(counter, "wind1.dat", n + 1, d);
  }
  // The counter is also written when no counter existed but the wind file does. For example, with
  // no wind1.dat and wind.dat present, n stays 0 and 1 is written.
  if (file_exists(last)) wave_counter_write(counter, "wind1.dat", n + 1, d);
  w.wave_wind_cycle = n;
}

void wave_fields_init(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  WaveOptions& o = w.opt;
  // A field file's header must describe this grid.
  auto header = [&](WaveFile& f, int count, const char* wrong, bool wrong_to_file, bool& readable) {
    readable = false;
    std::vector<std::string> tok;
    int a = 0, b = 0;
    double s = 0.0;
    if (!f.values(static_cast<size_t>(count), tok) || !parse_int(tok[0], a) ||
        !parse_int(tok[1], b) || (count == 3 && !parse_real(tok[2], s)))
      return;
    readable = true;
    if (a != w.wave_ni || b != w.wave_nj || (count == 3 && s != w.wave_cell_size)) {
      if (wrong_to_file)
        wave_say(ctx, d, {wrong});
      else
        wave_screen(d, {wrong});
      diag_error(d, {std::string(wrong) + ": its header " + tok[0] + " " + tok[1] +
                         (count == 3 ? " " + tok[2] : std::string()) + " does not match the grid " +
                         std::to_string(w.wave_ni) + " " + std::to_string(w.wave_nj) +
                         (count == 3 ? " " + wave_num(w.wave_cell_size) : std::string()),
                     "  File: " + f.name() + ", line " + std::to_string(f.line_number())});
    }
  };
  auto unreadable = [&](const WaveFile& f) {
    diag_error(d, {"Cannot read the header (ni, nj, cell size) of the field file",
                   "  File: " + f.name() + ", line " + std::to_string(f.line_number())});
  };

  // Reflection fields.
  auto reflection = [&](int& iflag, double& coef, int entry, Array2<double>& field,
                        const Lines& found, size_t to_file, const char* wrong, bool wrong_to_file) {
    // A flag of 0 zeroes the coefficient. Only a flag of 2 reads a field, and a missing file
    // lowers the flag to 1 so that the coefficient is used instead.
    if (iflag == 0) coef = 0.0;
    if (iflag != 2) return;
    const std::string path = wave_in_work_dir(ctx, w.file(entry));
    if (!file_exists(path)) {
      iflag = 1;
      return;
    }
    wave_screen(d, found);
    // In run mode 3, the first to_file lines also go to the file: three for the forward field and
    // two for the backward one.
    if (ctx.run_mode == 3)
      for (size_t k = 0; k < to_file; ++k) diag_file_only(d, rtrim(found[k]));
    WaveFile f;
    f.open(path);
    bool readable = false;
    header(f, 3, wrong, wrong_to_file, readable);
    if (!readable) unreadable(f);
    read_rows(f, w, field, d, "the reflection field");
  };
  reflection(o.iark, o.ark, kWaveFref, w.wave_fref,
             {" *** FrflFile Found ***", "     Read forward reflection coef file", " "}, 3,
             "Wrong forward reflection field file", false);
  reflection(o.iarkr, o.arkr, kWaveBref, w.wave_bref,
             {" *** BrflFile FOUND ***", "     Read backward reflection coef file", " "}, 2,
             "Wrong backward reflection field file", true);

  // Mud: only its header now; the field is read with each spectrum.
  const std::string mud = wave_in_work_dir(ctx, w.file(kWaveMud));
  w.wave_mud_found = file_exists(mud);
  // The mud header is checked only when imud is at most 0. A missing file or an unreadable header
  // sets imud to 1, whereas a mismatched header still stops the run.
  if (w.wave_mud_found && o.imud <= 0) {
    wave_say(ctx, d, {" ", " *** MudFile Found ***", " "});
    WaveFile f;
    f.open(mud);
    bool readable = false;
    header(f, 3, "Wrong mud field file", true, readable);
    if (!readable) o.imud = 1;
  } else {
    o.imud = 1;
  }

  // Friction: its header (ni, nj) now, the field with each spectrum.
  if (o.ibf != 0) {
    const std::string fric = wave_in_work_dir(ctx, w.file(kWaveFric));
    w.wave_fric_found = file_exists(fric);
    if (w.wave_fric_found) {
      wave_screen(d, {" ", " *** FricFile FOUND ***", "     Read friction coef file", " "});
      WaveFile f;
      f.open(fric);
      bool readable = false;
      header(f, 2, "Wrong friction field file", false, readable);
      if (!readable) unreadable(f);
    }
  }
}

}  // namespace kav
