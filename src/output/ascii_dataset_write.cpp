// SUPER ASCII output: the "_sol.sup" index and the ASCII dataset files it lists.
#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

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

// The offset of the file's last line when that line is ENDDS; -1 otherwise (an append that was
// cut short, or a file that is no dataset file of this writer).
std::streamoff closing_line_offset(const std::string& file, std::string& last) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  const std::streamoff tail = std::min<std::streamoff>(size, 256);
  std::string buf(static_cast<size_t>(tail), '\0');
  in.seekg(size - tail);
  in.read(buf.data(), tail);
  size_t end = buf.size();
  while (end > 0 && (buf[end - 1] == '\n' || buf[end - 1] == '\r' || buf[end - 1] == ' ')) --end;
  const size_t nl = buf.rfind('\n', end == 0 ? 0 : end - 1);
  const size_t start = nl == std::string::npos ? 0 : nl + 1;
  last = buf.substr(start, end - start);
  if (trim(last) != "ENDDS") return -1;
  // A last line that fills the whole tail may have begun before it: only trust a line start.
  if (nl == std::string::npos && size > tail) return -1;
  return size - tail + static_cast<std::streamoff>(start);
}

void write_step(const SuperAscii& s, double timehrs, const std::string& name,
                const std::string& tag, bool vector, const std::string& values, Diag& d) {
  const std::string file = rtrim(s.prefix) + "_" + rtrim(tag) + ".dat";
  const std::string step =
      "TS " + fort_i(0, 1) + " " + fort_f(timehrs, 12, 4) + "\n" + values + "ENDDS\n";
  if (timehrs < kFirstOutput || !file_exists(file)) {
    output_replace_file(file, header(s, name, vector) + step, d);
    register_dataset(s.prefix, file, d);
    return;
  }
  std::string last;
  const std::streamoff at = closing_line_offset(file, last);
  if (at < 0) {
    diag_error(d, {"ASCII dataset file does not end with ENDDS", "  File: " + file,
                   "  Last line: " + last});
  }
  output_cut_and_append(file, at, step, d);
}

std::string null_field() {
  return fort_f(kNull, 12, 0);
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
  // Times are compared as the files print them.
  double limit = 0.0;
  if (!parse_real(trim(fort_f(restart_time, 12, 4)), limit)) return;
  for (const std::string& file : super_files_listed(prefix)) {
    if (!file.ends_with(".dat")) continue;
    const std::vector<std::string> lines = output_read_lines(file);
    if (lines.empty()) continue;
    std::string kept;
    size_t k = 0;
    for (; k < lines.size(); ++k) {
      const std::string t = trim(lines[k]);
      // A time step line cut short by a stop has no time to keep.
      if (t.starts_with("TS")) {
        const std::vector<std::string> w = split_values(t);
        double time = 0.0;
        if (w.size() < 3 || !parse_real(w[2], time) || time > limit) break;
      }
      kept += lines[k] + "\n";
    }
    const bool closed = !kept.empty() && trim(lines[k == 0 ? 0 : k - 1]) == "ENDDS";
    if (k == lines.size() && closed) continue;
    output_replace_file(file, closed ? kept : kept + "ENDDS\n", d);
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
