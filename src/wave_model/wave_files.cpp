#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/file_guard.h"
#include "core/fatal_error.h"

#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

bool WaveFile::open(const std::string& path) {
  in_.close();
  in_.clear();
  name_ = path;
  line_no_ = 0;
  // Only a regular file (or a link to one): a FIFO would block the opening until something writes
  // into it, and a device such as /dev/zero would be read without end.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  in_.open(path);
  return in_.is_open();
}

bool WaveFile::line(std::string& s) {
  if (!read_line(in_, s)) return false;
  ++line_no_;
  return true;
}

bool WaveFile::values(size_t n, std::vector<std::string>& out) {
  out.clear();
  passed_over_ = 0;
  std::string s;
  // Even a read of nothing passes over one line.
  if (!line(s)) return false;
  for (;;) {
    for (auto& v : split_values(s)) {
      if (out.size() == n) {
        ++passed_over_;
        continue;
      }
      out.push_back(std::move(v));
    }
    if (out.size() == n) return true;
    if (!line(s)) return false;
  }
}

void WaveFile::rewind() {
  in_.clear();
  in_.seekg(0);
  line_no_ = 0;
}

WaveFile::Mark WaveFile::mark() {
  in_.clear();
  return Mark{in_.tellg(), line_no_};
}

void WaveFile::seek(const Mark& m) {
  in_.clear();
  in_.seekg(m.pos);
  line_no_ = m.line_no;
}

void wave_screen(Diag& d, const Lines& lines) {
  for (const auto& l : lines) diag_screen(d, rtrim(l));
}

void wave_say(const WaveRunContext& ctx, Diag& d, const Lines& lines) {
  if (ctx.run_mode == 3)
    diag_print(d, lines);
  else
    wave_screen(d, lines);
}

std::string wave_num(double v) {
  return fmt::format("{}", v);
}

std::string wave_columns(const std::string& line, int a, int b) {
  std::string s = pad_right(line, b);
  return s.substr(static_cast<size_t>(a - 1), static_cast<size_t>(b - a + 1));
}

int wave_int(Diag& d, const std::string& token, const std::string& file, int line,
             const std::string& what) {
  int v = 0;
  if (!parse_int(token, v))
    diag_error(d, {"Cannot read " + what + " from \"" + token + "\"",
                   "  File: " + file + ", line " + std::to_string(line)});
  return v;
}

double wave_real(Diag& d, const std::string& token, const std::string& file, int line,
                 const std::string& what) {
  double v = 0.0;
  if (!parse_real(token, v))
    diag_error(d, {"Cannot read " + what + " from \"" + token + "\"",
                   "  File: " + file + ", line " + std::to_string(line)});
  return v;
}

std::vector<double> wave_read_reals(WaveFile& f, size_t n, Diag& d, const std::string& what) {
  std::vector<std::string> tok;
  if (!f.values(n, tok))
    diag_error(d, {"The file ends before all " + std::to_string(n) + " values of " + what,
                   "  File: " + f.name() + ", line " + std::to_string(f.line_number())});
  std::vector<double> v(n);
  for (size_t k = 0; k < n; ++k) v[k] = wave_real(d, tok[k], f.name(), f.line_number(), what);
  return v;
}

int wave_counter_read(const std::string& path, Diag& d) {
  WaveFile f;
  std::vector<std::string> tok;
  if (!f.open(path) || !f.values(1, tok))
    diag_error(d, {"The cycle counter file holds no cycle number", "  File: " + path});
  return wave_int(d, tok[0], path, f.line_number(), "the cycle number");
}

void wave_counter_write(const std::string& path, const std::string& shown_name, int value,
                        Diag& d) {
  // The counter is replaced whole or not at all, so that an interrupted run leaves the old one.
  diag_guard_output(d, path, "The cycle counter file",
                    "The wave model writes it; give the input file another name");
  const std::string why = replace_file(path, list_int(value) + "\n");
  if (!why.empty())
    diag_error(d, {"Cannot write the cycle counter file", "  File: " + path, "  " + why});
  wave_screen(d,
              {" ", " *** Please check Cycle Number ***", "     You are in Cycle" + list_int(value),
               "     Check Cycle Number is correct not!!",
               " *** Modify " + shown_name + " for correct cycle?", " "});
}

namespace {

// The wave model's input files as the program opens them: the simulation file, the options
// file, the input entries of the name table and the switch files of fixed name.
std::vector<std::string> wave_inputs(const WaveModel& w, const WaveRunContext& ctx) {
  std::vector<std::string> inputs = {w.sim_name, w.opts_name};
  for (int e : {kWaveOpts, kWaveDep, kWaveCurr, kWaveSpec, kWaveStruc, kWaveSur, kWaveMud,
                kWaveFric, kWaveFref, kWaveBref, kWaveSpec2, kWaveWind})
    inputs.push_back(wave_in_work_dir(ctx, w.file(e)));
  for (const char* name :
       {"struct.dat", "nest.dat", "simgrid.dat", "block.dat", "std.dat", "wind.dat", "setup.dat"})
    inputs.push_back(wave_in_work_dir(ctx, name));
  return inputs;
}

}  // namespace

namespace {

// The simulation file read quietly: a file with a fault gives what it names up to the fault, and
// its read at the wave model's start reports the fault.
void sim_read_quietly(WaveModel& w, const WaveRunContext& ctx) {
  QuietDiag quiet;
  try {
    wave_sim_read(w, ctx.run_mode == 3 ? wave_sim_name_steer(ctx) : wave_sim_name_arg(ctx, quiet.d),
                  quiet.d);
  } catch (const FatalError&) {
  }
}

}  // namespace

WaveRunContext wave_names_context(const RunControl& run) {
  WaveRunContext x;
  x.run_mode = run.run_mode == 1 ? 1 : 3;
  x.sim_arg = run.wave_path + run.wave_sim_file;
  x.wave_path = run.wave_path;
  x.wave_sim_file = run.wave_sim_file;
  return x;
}

std::string wave_data_file(const WaveRunContext& ctx) {
  WaveModel w;
  sim_read_quietly(w, ctx);
  return wave_in_work_dir(ctx, w.wave_kora_file());
}

std::vector<std::string> wave_input_files(const WaveRunContext& ctx) {
  WaveModel w;
  sim_read_quietly(w, ctx);
  w.opts_name = wave_in_work_dir(ctx, w.file(kWaveOpts));
  std::vector<std::string> found;
  for (const auto& f : wave_inputs(w, ctx))
    if (file_exists(f)) found.push_back(f);
  return found;
}

std::unique_ptr<std::ostream> wave_result_open(const WaveModel& w, const WaveRunContext& ctx,
                                                const std::string& path, bool append, Diag& d) {
  // Opening for writing truncates: a result file that is one of the run's input files would
  // destroy it, so the names are compared as files, whatever their spelling.
  for (const auto& in : wave_inputs(w, ctx)) {
    std::error_code ec;
    if (!in.empty() && std::filesystem::equivalent(path, in, ec) && !ec)
      diag_error(d, {"The result file " + path + " is the input file " + in,
                     "  Give the result file another name in the wave simulation file"});
  }
  diag_guard_output(d, path, "The wave result file",
                    "Give the result file another name in the wave simulation file",
                    AtName::opened);
  const bool keep = append || w.continuing;
  auto f = std::make_unique<OutFile>(path, keep ? WriteMode::append : WriteMode::truncate);
  if (f->refused())
    diag_error(d, foreign_link_lines(*f->refused(), "The wave result file", path));
  // A result file that cannot be opened stops the run: the results would be lost silently.
  if (!f->is_open()) diag_error(d, {"Could not open the result file: " + path});
  return f;
}

void wave_results_check(std::initializer_list<std::ostream*> files, Diag& d) {
  for (std::ostream* f : files) {
    if (f == nullptr) continue;
    f->flush();
    if (*f) continue;
    const auto* named = dynamic_cast<const OutFile*>(f);
    diag_error(d, {"Could not write the wave model's result file: " +
                       (named ? named->path() : std::string("(unnamed)")),
                   "  Is the disk full?"});
  }
}

std::string wave_in_work_dir(const WaveRunContext& ctx, const std::string& name) {
  if (name.empty() || ctx.work_dir.empty()) return name;
  const bool absolute = name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':');
  return absolute ? name : ctx.work_dir + name;
}

namespace {

// The length the name is taken to have: up to its first pair of blanks.
int name_length(const std::string& name) {
  const size_t p = name.find("  ");
  return static_cast<int>(p == std::string::npos ? rtrim(name).size() : p);
}

// The characters at 1-based positions a..b, empty when they do not all exist.
std::string positions(const std::string& name, int a, int b) {
  if (a < 1 || b < a || b > static_cast<int>(name.size())) return std::string();
  return name.substr(static_cast<size_t>(a - 1), static_cast<size_t>(b - a + 1));
}

bool separator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

bool wave_steering_name(const std::string& name) {
  const int len = name_length(name);
  return len >= 11 && positions(name, len - 10, len - 4) == "swsteer";
}

bool wave_cycle_name(const std::string& name, int cycle) {
  const int len = name_length(name);
  const std::string s = positions(name, len - 12, len - 4);
  return s.size() == 9 && separator(s[0]) && s.substr(1) == std::to_string(cycle) + "swsteer";
}

int wave_name_date(const std::string& name, bool& ok) {
  ok = false;
  if (!wave_steering_name(name)) return 0;
  const int len = name_length(name);
  int from = std::max(1, len - 17);
  for (int p = len - 11; p >= std::max(1, len - 17); --p) {
    if (separator(name[static_cast<size_t>(p - 1)])) {
      from = p + 1;
      break;
    }
  }
  const std::string digits = trim(positions(name, from, len - 11));
  int v = 0;
  ok = parse_int(digits, v);
  return ok ? v : 0;
}

}  // namespace kav
