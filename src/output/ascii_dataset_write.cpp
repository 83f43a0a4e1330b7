// SUPER ASCII output: the "_sol.sup" index and the ASCII dataset files it lists.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <vector>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "output/text_file_internal.h"
#include "output/text_output.h"

namespace kav {

namespace {

constexpr int kObjectId = 17255;
constexpr double kNull = -999.0;
constexpr double kFirstOutput = 1e-6;  // hours: an output below it starts the file anew

std::string index_file(const std::string& prefix) {
  return rtrim(prefix) + "_sol.sup";
}

std::string data_line(const std::string& file) {
  return "DATA    \"" + file + "\"";
}

// Lists the dataset file in the index once; an index that is missing (an output switched on at a
// hot start, or deleted by hand) is created first.
void register_dataset(const std::string& prefix, const std::string& file, Diag& d) {
  const std::string index = index_file(prefix);
  if (!file_exists(index)) super_files_init(prefix, d);
  const std::string wanted = data_line(file);
  {
    std::ifstream in(index);
    std::string line;
    while (read_line(in, line)) {
      if (rtrim(line) == wanted) return;
    }
  }
  output_append_file(index, wanted + "\n", d);
}

std::string header(const SuperAscii& s, const std::string& name, bool vector) {
  std::string t = "DATASET\nOBJTYPE \"scat2d\"\n";
  t += vector ? "BEGVEC\n" : "BEGSCL\n";
  t += "OBJID " + fort_i(kObjectId, 5) + "\n";
  t += "ND " + fort_i(s.npoints, 6) + "\n";
  t += "NC " + fort_i(s.npoints, 6) + "\n";
  t += "NAME \"" + rtrim(name) + "\"\n";
  t += "RT_JULIAN " + fort_f(s.time_ref_out, 15, 3) + "\n";
  t += "TIMEUNITS hours\n";
  return t;
}

// The dataset file's time steps later than `limit` (hours, as the file prints them) cut off, and
// the file closed by an ENDDS line where the cut left it without one. What a stop can leave after
// the steps up to the limit, each whole (written before the hot-start file), is the beginning of
// what the run wrote after them: later steps, or the run's closing line. So the file is cut at
// the first step later than the limit, or whose time line cannot be read, or at a last line that
// a kill left without its line end, whatever it holds: that line begins what came after (a "T" of
// the next step, an "ENDD" of the closing line), never the end of the step before it. A file that
// holds no line is left alone.
void trim_dataset(const std::string& file, double limit, Diag& d) {
  TextLines in(file);
  TextLine l;
  bool any = false, closed = false, cut = false;
  std::uint64_t at = 0;
  while (in.next(l)) {
    bool later = !l.ended;
    if (!later && l.head.starts_with("TS")) {
      const std::vector<std::string> w = split_values(l.head);
      double time = 0.0;
      later = w.size() < 3 || !parse_real(w[2], time) || time > limit;
    }
    if (later) {
      cut = true;
      at = l.begin;
      break;
    }
    any = true;
    closed = l.whole && l.head == "ENDDS";
    at = l.end;
  }
  if ((!any && !cut) || (!cut && closed)) return;
  cut_text_file(file, at, closed ? "" : "ENDDS\n", d);
}

void write_step(const SuperAscii& s, double timehrs, const std::string& name,
                const std::string& tag, bool vector, const std::string& values, Diag& d) {
  const std::string file = rtrim(s.prefix) + "_" + rtrim(tag) + ".dat";
  if (s.claimed != nullptr) {
    s.claimed->push_back(file);
    return;
  }
  const std::string step =
      "TS " + fort_i(0, 1) + " " + fort_f(timehrs, 12, 4) + "\n" + values + "ENDDS\n";
  if (timehrs < kFirstOutput || !file_exists(file)) {
    output_replace_file(file, header(s, name, vector) + step, d);
    register_dataset(s.prefix, file, d);
    return;
  }
  // The step goes in place of the closing line.
  TextLine last;
  if (!last_text_line(file, last) || !last.whole || last.head != "ENDDS") {
    // The line as it stands, its first few thousand bytes.
    last.end = std::min(last.end, last.begin + 4096);
    last.ended = true;
    const std::string shown = TextLines(file).bytes(last);
    diag_error(d, {"ASCII dataset file does not end with ENDDS", "  File: " + file,
                   "  Last line: " + rtrim(shown.substr(0, shown.find('\n')))});
  }
  cut_text_file(file, last.begin, step, d);
}

std::string null_field() {
  return fort_f(kNull, 12, 0);
}

bool super_limit(double restart_time, double& limit) {
  // Times are compared as the files print them.
  return parse_real(trim(fort_f(restart_time, 12, 4)), limit);
}

}  // namespace

std::vector<std::string> super_files_listed(const std::string& prefix) {
  const std::string index = index_file(prefix);
  if (!file_exists(index)) return {};
  std::vector<std::string> files = {index};
  if (file_exists(rtrim(prefix) + ".xy")) files.push_back(rtrim(prefix) + ".xy");
  std::ifstream in(index);
  std::string line;
  while (read_line(in, line)) {
    const std::string t = trim(line);
    if (!t.starts_with("DATA")) continue;
    const size_t a = t.find('"'), b = t.rfind('"');
    if (a == std::string::npos || b <= a) continue;
    const std::string f = t.substr(a + 1, b - a - 1);
    if (file_exists(f)) files.push_back(f);
  }
  return files;
}

void super_files_init(const std::string& prefix, Diag& d, bool keep_listed) {
  const std::string p = rtrim(prefix);
  std::string t = "SUPER\nSCAT2D\t\"" + p + ".xy\"\n";
  if (keep_listed)
    for (const std::string& line : output_read_lines(index_file(p)))
      if (trim(line).starts_with("DATA")) t += line + "\n";
  output_replace_file(index_file(p), t, d);
}

void super_files_restart(const std::string& prefix, double restart_time, Diag& d) {
  double limit = 0.0;
  if (!super_limit(restart_time, limit)) return;
  for (const std::string& file : super_files_listed(prefix))
    if (file.ends_with(".dat")) trim_dataset(file, limit, d);
}

void super_files_claim(const std::string& prefix, const std::vector<std::string>& files,
                       bool cold_start, double restart_time, Diag& d) {
  const std::vector<std::string> listed = super_files_listed(prefix);
  double limit = 0.0;
  const bool comparable = restart_time >= 0.0 && super_limit(restart_time, limit);
  for (const std::string& file : files) {
    if (!file_exists(file)) continue;
    if (cold_start) {
      diag_guard_output(d, file, "The result file", kResultAdvice);
      delete_file(file);
      continue;
    }
    // A listed file was trimmed with the others when the run was set up.
    if (std::find(listed.begin(), listed.end(), file) != listed.end()) continue;
    if (comparable) trim_dataset(file, limit, d);
    register_dataset(prefix, file, d);
  }
}

void write_super_xy(const std::string& prefix, const std::string& set_name, const Array1<double>& x,
                    const Array1<double>& y, int npoints, double grid_angle, double origin_x,
                    double origin_y, Diag& d) {
  KAV_CHECK(x.size() >= npoints && y.size() >= npoints);
  const Rotation r = rotation_of(grid_angle);
  std::string t = "SCAT2D\nBEGSET\nNAME  \"" + rtrim(set_name) + "\"\nID " + fort_i(kObjectId, 5) +
                  "\nDELEV 0.0\nIXY " + fort_i(npoints, 6) + "\n";
  t.reserve(t.size() + static_cast<size_t>(npoints) * 35);
  for (int i = npoints; i >= 1; --i)
    t += fort_i(i, 8) + " " + fort_f(r.x(x(i), y(i)) + origin_x, 12, 5) + " " +
         fort_f(r.y(x(i), y(i)) + origin_y, 12, 5) + "\n";
  output_replace_file(rtrim(prefix) + ".xy", t + "ENDSET\n", d);
}

void write_ascii_scal(const SuperAscii& s, double timehrs, const std::string& name,
                      const std::string& tag, const Array1<double>& values, Diag& d) {
  KAV_CHECK(values.size() >= s.npoints);
  // Only the file's name is asked for: the values are not formatted.
  if (s.claimed != nullptr) return write_step(s, timehrs, name, tag, false, {}, d);
  std::string t;
  t.reserve(static_cast<size_t>(s.npoints) * 13);
  for (int i = 1; i <= s.npoints; ++i) {
    t += std::isnan(values(i)) ? null_field() : fort_1pe(values(i), 12, 5);
    t += '\n';
  }
  write_step(s, timehrs, name, tag, false, t, d);
}

void write_ascii_vec(const SuperAscii& s, double timehrs, const std::string& name,
                     const std::string& tag, const Array1<double>& ucomp,
                     const Array1<double>& vcomp, Diag& d) {
  KAV_CHECK(ucomp.size() >= s.npoints && vcomp.size() >= s.npoints);
  if (s.claimed != nullptr) return write_step(s, timehrs, name, tag, true, {}, d);
  const Rotation r = rotation_of(s.grid_angle);
  std::string t;
  t.reserve(static_cast<size_t>(s.npoints) * 26);
  for (int i = 1; i <= s.npoints; ++i) {
    const double u = ucomp(i), v = vcomp(i);
    // Either component missing makes the pair missing: the rotation would spread it anyway.
    if (std::isnan(u) || std::isnan(v)) {
      t += null_field() + null_field() + "\n";
      continue;
    }
    t += fort_1pe(r.x(u, v), 12, 5) + " " + fort_1pe(r.y(u, v), 12, 5) + "\n";
  }
  write_step(s, timehrs, name, tag, true, t, d);
}

}  // namespace kav
