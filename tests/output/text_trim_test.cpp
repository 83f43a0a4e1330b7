// The trims of a continuation cut the text files in place: for files of every shape a run (or a
// kill in the middle of a write) leaves, each keeps and drops the very lines that the rules kept
// and dropped when the files were read whole and written again, here restated line by line as
// the reference. The files are made at random (a fixed seed) from the lines the writers write,
// with blank lines, carriage returns, indented lines and a cut at any byte among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "output/global_output.h"
#include "output/output.h"
#include "output/text_file_internal.h"
#include "output/text_output.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::read_file;
using testing::TempDir;

using Lines = std::vector<std::string>;

// ---- The rules as they stood, over the lines of the whole file ----
//
// `cut_short`: the file's last line lacks its line end, as a kill in the middle of a write leaves
// it. That line goes, and with it what it belongs to: its record, its zone, its time step.

// The shapes of cut-short files that the rules met, so that the test knows the random files held
// each: a closing line cut to its first letter or to more, a record left with fewer lines.
struct Seen {
  int letter = 0, closing = 0, short_record = 0;
} seen;

bool ts_end(const std::string& line) {
  const std::string t = trim(line);
  return t == "SCALAR_TS_END" || t == "VECTOR_TS_END";
}

// The lines kept by the filter of the time records (observation cells, save points), or nothing
// when the file stays as it is. A record that the file's end leaves with fewer lines than a
// record has, or whose last line is cut short, goes whatever its time.
bool filter_records(const Lines& lines, bool cut_short, double limit, size_t per_record,
                    const std::function<bool(const std::string&)>& other, Lines& kept) {
  bool changed = false;
  for (size_t k = 0; k < lines.size();) {
    if (other(lines[k])) {
      if (cut_short && k + 1 == lines.size())
        changed = true;
      else
        kept.push_back(lines[k]);
      ++k;
      continue;
    }
    const size_t end = std::min(lines.size(), k + per_record);
    const bool whole = end - k == per_record && !(cut_short && end == lines.size());
    const bool keep = whole && !(record_time(lines[k]) > limit);
    seen.short_record += end - k < per_record;
    for (; k < end; ++k) {
      if (keep)
        kept.push_back(lines[k]);
      else
        changed = true;
    }
  }
  return changed;
}

bool reference_obs(const Lines& lines, bool cut_short, double limit, size_t per_record,
                   Lines& kept) {
  return filter_records(lines, cut_short, limit, per_record, [](const std::string& l) {
    return l.starts_with('%') || trim(l).empty();
  }, kept);
}

bool reference_save_points(const Lines& lines, bool cut_short, double limit, size_t per_record,
                           Lines& kept) {
  bool records = false;
  return filter_records(lines, cut_short, limit, per_record, [&](const std::string& l) {
    const std::string t = trim(l);
    if (records && !t.empty() && !ts_end(l)) return false;
    records = records || t.starts_with("SCALAR_TS_BEGIN") || t.starts_with("VECTOR_TS_BEGIN");
    return true;
  }, kept);
}

bool reference_tecplot(const Lines& lines, bool cut_short, double hours, Lines& kept) {
  const double limit = hours * 3600.0;
  const double tol = 1e-3 + 1e-9 * limit;
  const size_t none = lines.size();
  // A title, or a last line cut short within the first letters of one.
  const auto title = [&](size_t k) {
    const std::string t = trim(lines[k]);
    return t.starts_with("title=") || (cut_short && k + 1 == lines.size() && !t.empty() &&
                                       std::string("title=").starts_with(t));
  };
  size_t cut = none, zone = none;
  for (size_t k = 0; k < lines.size() && cut == none; ++k) {
    if (!title(k)) continue;
    zone = k;
    double t = 0.0;
    bool timed = false;
    for (size_t j = k + 1; j < lines.size() && j < k + 12 && !timed; ++j) {
      const std::string z = trim(lines[j]);
      if (!z.starts_with("zone t=\"")) continue;
      const size_t end = z.find('"', 8);
      timed = end != std::string::npos && parse_real(trim(z.substr(8, end - 8)), t);
      if (!timed) break;
    }
    if (!timed || t > limit + tol) cut = k;
  }
  // The last line cut short goes with the last zone, or alone above the first.
  if (cut == none && cut_short) cut = zone != none ? zone : lines.size() - 1;
  if (cut == none) return false;
  kept.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(cut));
  return true;
}

bool reference_dataset(const Lines& lines, bool cut_short, double limit, Lines& kept) {
  if (lines.empty()) return false;
  size_t k = 0, step = lines.size();
  for (; k < lines.size(); ++k) {
    const std::string t = trim(lines[k]);
    if (t.starts_with("TS")) {
      const std::vector<std::string> w = split_values(t);
      double time = 0.0;
      if (w.size() < 3 || !parse_real(w[2], time) || time > limit) break;
      step = k;
    }
  }
  // The last line cut short goes with the step it stands in (up to the next "TS" line), or alone
  // above the first.
  if (k == lines.size() && cut_short) k = step != lines.size() ? step : lines.size() - 1;
  kept.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(k));
  const bool closed = k > 0 && trim(lines[k - 1]) == "ENDDS";
  if (k == lines.size() && closed) return false;
  if (!closed) kept.push_back("ENDDS");
  return true;
}

// The closing line that the save points' set-up takes off a continued file (one cut short is
// the trim's to drop).
bool reference_closing(const Lines& all, bool, Lines& kept) {
  Lines lines = all;
  while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
  if (lines.empty() || !ts_end(lines.back())) return false;
  lines.pop_back();
  kept = lines;
  return true;
}

// The hot-start time as a file prints its times, read back.
double printed(const std::string& field) {
  double v = std::numeric_limits<double>::quiet_NaN();
  parse_real(trim(field), v);
  return v;
}

// ---- Files at random ----

struct Maker {
  std::mt19937 rng;
  explicit Maker(unsigned seed) : rng(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }

  // A line end, now and then with a carriage return, a blank line or trailing blanks before it.
  std::string end() {
    std::string e = chance(5) ? " \r\n" : chance(5) ? "\r\n" : "\n";
    if (chance(3)) e += chance(50) ? "\n" : "  \t\n";
    return e;
  }
  std::string indent() { return chance(5) ? "  " : ""; }
  // Values now and then on a line of more than the few thousand bytes a trim reads of a line, or
  // over more lines than its buffer holds.
  std::string values(const std::string& v) {
    if (chance(1)) {
      std::string t;
      while (t.size() < 6000) t += v;
      return t;
    }
    if (chance(1)) {
      std::string t;
      while (t.size() < 70000) t += v + "\n";
      return t + v;
    }
    return v;
  }
  // A time as a writer prints it, now and then out of turn or no number at all.
  double time(double t) {
    if (chance(4)) return 0.25 * pick(12);
    return t;
  }
  // The file cut now and then, as a kill in the middle of a write leaves it: at any byte, in its
  // last few bytes (a closing line left as "S" or "SCALAR_TS_E"), or at the start of one of its
  // last lines (a record of two lines left with its first).
  std::string cut(const std::string& t) {
    if (t.empty() || !chance(35)) return t;
    const int n = static_cast<int>(t.size());
    const int way = pick(3);
    if (way == 0) return t.substr(0, static_cast<size_t>(n - 1 - pick(std::min(n, 14))));
    if (way == 1) {
      size_t at = t.size() - 1;
      for (int lines = 1 + pick(3); lines > 0 && at != std::string::npos && at > 0; --lines)
        at = t.rfind('\n', at - 1);
      return at == std::string::npos ? std::string() : t.substr(0, at + 1);
    }
    return t.substr(0, static_cast<size_t>(pick(n + 1)));
  }
};

std::string obs_file(Maker& m, size_t per_record) {
  std::string t = "% time(hrs)         3         7" + m.end();
  const int records = m.pick(12);
  for (int r = 0; r < records; ++r) {
    if (m.chance(10)) t += m.indent() + "% time(hrs)         3         7" + m.end();
    t += m.indent() + (m.chance(3) ? " **********" : fort_f(m.time(0.25 * r), 11, 4));
    for (size_t k = 0; k < per_record; ++k) {
      if (k > 0) t += m.end();
      t += m.values("  1.2500E-01  2.5000E-01");
    }
    t += m.end();
  }
  if (m.chance(30)) t += "% time(hrs)         3         7\n";
  return m.cut(t);
}

std::string save_point_file(Maker& m, size_t per_record) {
  std::string t = "SAVE_POINT_OUTPUT   eta" + m.end() + "TIME_UNITS          hrs\n \nNAME_BEGIN\n"
                  "  One\nNAME_END\n \n" +
                  std::string(m.chance(50) ? "SCALAR_TS_BEGIN" : "VECTOR_TS_BEGIN    !Global space") +
                  m.end();
  const int records = m.pick(12);
  for (int r = 0; r < records; ++r) {
    if (m.chance(4)) t += "SCALAR_TS_END" + m.end();
    t += m.indent() + fort_1pe(m.time(0.25 * r), 12, 4);
    for (size_t k = 0; k < per_record; ++k) {
      if (k > 0) t += m.end();
      t += "  1.0000E+00";
    }
    t += m.end();
  }
  if (m.chance(50)) t += (m.chance(50) ? "SCALAR_TS_END" : "VECTOR_TS_END") + m.end();
  return m.cut(t);
}

std::string tecplot_file(Maker& m) {
  std::string t;
  const int zones = m.pick(8);
  for (int z = 0; z < zones; ++z) {
    t += m.indent() + " title= \"KAV2D Results\"" + m.end() + " variables = \"x\",\"y\"" + m.end();
    for (int extra = m.pick(12); extra > 0; --extra) t += " ,\"sal\"" + m.end();
    if (!m.chance(8)) {
      const std::string time =
          m.chance(4) ? "later" : trim(list_real(3600.0 * m.time(0.25 * z) + 1e-4 * m.pick(3)));
      t += m.indent() + " zone t=\"" + time + "\",    f=block" + m.end();
    }
    t += " i = 4" + m.end() + m.values(" 1.0 2.0 3.0 4.0") + m.end();
  }
  return m.cut(t);
}

std::string dataset_file(Maker& m) {
  std::string t = "DATASET" + m.end() + "OBJTYPE \"scat2d\"\nBEGSCL\nND      2\nTIMEUNITS hours\n";
  const int steps = m.pick(8);
  for (int r = 0; r < steps; ++r) {
    t += m.indent() + (m.chance(5) ? "TS 0" : "TS 0 " + fort_f(m.time(0.25 * r), 12, 4)) + m.end();
    t += m.values(" 1.00000E+00") + m.end() + " 2.00000E+00" + m.end();
    if (!m.chance(8)) t += "ENDDS" + m.end();
  }
  return m.cut(t);
}

// The file's lines as the rules read them, after the trim: what the reference kept, or the file
// untouched.
void expect_trim(const std::string& file, const std::string& before, bool changed,
                 const Lines& kept, const std::string& what) {
  const Lines after = output_read_lines(file);
  if (changed) {
    EXPECT_EQ(after, kept) << what << " from:\n" << before;
  } else {
    EXPECT_EQ(read_file(file), before) << what << " should stay as it was";
  }
}

TEST(TextTrim, EachTrimKeepsWhatTheWholeFileRulesKept) {
  TempDir tmp;
  CapturedDiag cd;
  Maker m(20240601);
  const std::string file = tmp.file("case_eta.txt"), data = tmp.file("case_wse.dat");
  tmp.write("case_sol.sup", "SUPER\nDATA    \"" + data + "\"\n");
  // The file `before` in `path`, trimmed by `cut`, against what the reference keeps of it.
  const auto check = [&](const std::string& path, const std::string& before,
                         const std::function<bool(const Lines&, bool, Lines&)>& reference,
                         const std::function<void()>& cut, const std::string& what) {
    std::ofstream(path, std::ios::binary) << before;
    Lines kept;
    const bool cut_short = !before.empty() && before.back() != '\n';
    const std::string last = before.substr(before.rfind('\n') + 1);
    seen.letter += cut_short && (last == "S" || last == "V");
    seen.closing += cut_short && last.size() > 1 && last.size() < 13 &&
                    (std::string("SCALAR_TS_END").starts_with(last) ||
                     std::string("VECTOR_TS_END").starts_with(last));
    const bool changed = reference(output_read_lines(path), cut_short, kept);
    cut();
    expect_trim(path, before, changed, kept, what);
  };
  for (int n = 0; n < 500 && !::testing::Test::HasFailure(); ++n) {
    const double hours = 0.25 * m.pick(10);
    const std::string at = " at " + std::to_string(hours) + " h";
    OutputSettings s;
    // Observation cells: one line a record, or two for 300 cells.
    const size_t obs_lines = m.chance(50) ? 1 : 2;
    ObsCellGroup& obs = s.obs_groups[0];
    obs.on = true;
    obs.cells.assign(obs_lines == 1 ? 2 : 300, 1);
    obs.file_names = {file};
    obs.file_on = {true};
    check(file, obs_file(m, obs_lines), [&](const Lines& l, bool cut_short, Lines& kept) {
      return reference_obs(l, cut_short, printed(fort_f(hours, 10, 4)), obs_lines, kept);
    }, [&] { obs_cells_restart(s, hours, cd.d); }, "observation cells" + at);
    obs.on = false;
    // Save points: a scalar or a vector, of one point or of so many that 300 numbers take two
    // lines.
    const size_t sp_lines = m.chance(50) ? 1 : 2;
    SavePointGroup& sp = s.save_point_groups[0];
    sp.on = true;
    sp.vars.assign(1, SavePointVar{});
    sp.vars[0].kind = m.chance(50) ? 1 : 2;
    sp.points.assign(sp_lines == 1 ? 1 : 300 / static_cast<size_t>(sp.vars[0].kind), {});
    sp.file_names = {file};
    check(file, save_point_file(m, sp_lines), [&](const Lines& l, bool cut_short, Lines& kept) {
      return reference_save_points(l, cut_short, printed(fort_1pe(hours, 11, 4)), sp_lines, kept);
    }, [&] { save_points_restart(s, hours, cd.d); }, "save points" + at);
    // The closing line that a continued save-point file loses at the set-up.
    const auto set_up = [&] {
      TextLine last;
      if (last_text_line(file, last) && last.whole &&
          (last.head == "SCALAR_TS_END" || last.head == "VECTOR_TS_END"))
        cut_text_file(file, last.begin, "", cd.d);
    };
    check(file, save_point_file(m, 1), reference_closing, set_up, "the closing line");
    // The set-up and then the trim, whatever of the closing line a kill left.
    sp.points.assign(1, {});
    check(file, save_point_file(m, 1), [&](const Lines& l, bool cut_short, Lines& kept) {
      Lines open;
      const bool closed = reference_closing(l, cut_short, open);
      if (!closed) open = l;
      if (reference_save_points(open, cut_short && !closed, printed(fort_1pe(hours, 11, 4)), 1,
                                kept))
        return true;
      kept = open;
      return closed;
    }, [&] {
      set_up();
      save_points_restart(s, hours, cd.d);
    }, "the set-up and the trim of save points" + at);
    sp.on = false;
    s.tecplot_his_file = file;
    check(file, tecplot_file(m), [&](const Lines& l, bool cut_short, Lines& kept) {
      return reference_tecplot(l, cut_short, hours, kept);
    }, [&] { tecplot_restart(s, hours, cd.d); }, "Tecplot history" + at);
    // A SUPER ASCII dataset that the index lists.
    check(data, dataset_file(m), [&](const Lines& l, bool cut_short, Lines& kept) {
      return reference_dataset(l, cut_short, printed(fort_f(hours, 12, 4)), kept);
    }, [&] { super_files_restart(tmp.file("case"), hours, cd.d); }, "dataset" + at);
  }
  EXPECT_GT(seen.letter, 0);
  EXPECT_GT(seen.closing, 0);
  EXPECT_GT(seen.short_record, 0);
}

}  // namespace
}  // namespace kav
