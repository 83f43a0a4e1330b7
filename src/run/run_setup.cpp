#include "core/file_guard.h"
#include "run/run_setup.h"

#include <algorithm>
#include <exception>
#include <new>

#include "core/debug.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "output/output.h"
#include "run/flow_driver.h"
#include "wave_model/wave_model.h"

namespace kav {

namespace {

void prompt(Diag& d, const Lines& lines) {
  for (const auto& l : lines) diag_screen(d, list_record(l));
}

// One console answer, read as one list-directed value.
std::string answer(Diag& d) {
  return first_value(console_read_line(d));
}

bool means_none(const std::string& a) {
  return a.empty() || a[0] == '0' || a.rfind("none", 0) == 0;
}

[[noreturn]] void missing_file(Diag& d, const std::string& name) {
  console_error(d, {"ERROR: " + name + " does not exist"});
}

// Offers the first word of every line of the control file to the steering card reader, and takes
// the diagnostic file a DIAGNOSTIC_FILE card names before END_PARAMETERS: a run whose card names
// its own file writes no other diagnostic file, its banner included.
void prescan_steering_cards(Simulation& m, const std::string& path) {
  std::ifstream in(path);
  std::string line;
  int line_no = 0;
  bool ended = false;
  while (read_line(in, line)) {
    ++line_no;
    Card c = make_card(line, path, line_no);
    if (c.name.empty()) continue;
    steer_cards(m.run, m.steer, m.diag, c);
    ended = ended || c.name.rfind("END_PARAMETERS", 0) == 0;
    if (!ended && c.is("DIAGNOSTIC_FILE")) debug_cards(m.diag, c, m.run.flow_path);
  }
}

void take_control_file(Simulation& m, const std::string& typed) {
  const SplitPath sp = split_file_path(typed);
  m.run.control_file = sp.name + "." + sp.extension;
  m.run.flow_path = sp.directory;
  m.run.base_name = sp.name;
  if (!file_exists(typed)) missing_file(m.diag, typed);
  m.run.flow_given = true;
  prescan_steering_cards(m, typed);
}

void take_wave_file(Simulation& m, const std::string& typed) {
  const SplitPath sp = split_file_path(typed);
  m.run.wave_sim_file = sp.name + ".sim";
  m.run.wave_path = sp.directory;
  m.run.wave_name = sp.name;
  if (!file_exists(typed)) missing_file(m.diag, typed);
  m.run.steering_flag = true;
  m.run.run_mode = 3;
}

void take_file(Simulation& m, const std::string& typed) {
  const SplitPath sp = split_file_path(typed);
  if (sp.extension == "kvcards") {
    take_control_file(m, typed);
  } else if (sp.extension == "sim") {
    take_wave_file(m, typed);
  } else if (sp.extension == "flp") {
    m.run.flow_path = sp.directory;
    m.run.base_name = sp.name;
    if (!file_exists(typed)) missing_file(m.diag, typed);
    m.run.flow_given = true;
    m.run.flp_given = true;
    output_apply_flow_marker(m.flow_model.output, m.flow_model.hotstart);
  } else {
    console_error(m.diag, {"File not found: " + (typed.empty() ? "(no file name given)" : typed)});
  }
}

double number_argument(Diag& d, const std::vector<std::string>& args, size_t k) {
  double v = 0.0;
  if (!parse_real(args[k], v))
    console_error(d, {"ERROR: command-line argument " + std::to_string(k + 1) +
                      " is not a number: " + args[k]});
  return v;
}

int integer_argument(Diag& d, const std::vector<std::string>& args, size_t k) {
  int v = 0;
  if (!parse_int(args[k], v))
    console_error(d, {"ERROR: command-line argument " + std::to_string(k + 1) +
                      " is not an integer: " + args[k]});
  return v;
}

// A flow-to-wave method from the command line, kept within 0..hi as the prompt keeps it; a value
// outside is told and clamped.
int method_argument(Diag& d, const std::vector<std::string>& args, size_t k, const char* what,
                    int hi) {
  const int v = integer_argument(d, args, k);
  const int c = std::clamp(v, 0, hi);
  if (c != v)
    diag_warning(d, {std::string("The flow-to-wave ") + what + " method " + std::to_string(v) +
                         " of command-line argument " + std::to_string(k + 1) +
                         " lies outside 0.." + std::to_string(hi),
                     "  Method " + std::to_string(c) + " is used"});
  return c;
}

double number_answer(Diag& d, const char* what) {
  const std::string a = answer(d);
  double v = 0.0;
  if (!parse_real(a, v)) console_error(d, {std::string("ERROR: invalid ") + what + ": " + a});
  return v;
}

int method_answer(Diag& d, const Lines& lines, int hi) {
  prompt(d, lines);
  const std::string a = answer(d);
  int v = 0;
  if (!parse_int(a, v)) console_error(d, {"ERROR: invalid method: " + a});
  return std::clamp(v, 0, hi);
}

// A card that names a file the run writes: the file left by an earlier run is no input.
bool names_output(const std::string& card) {
  auto ends = [&](std::string_view tail) { return card.ends_with(tail); };
  return card == "DIAGNOSTIC_FILE" || card == "HOT_START_FILE" || card == "OUTPUT_FILE" ||
         card == "OUTPUT_GRID_FILE" || ends("_OUT_FILE") || ends("_SOL_FILE") ||
         ends("_OUTPUT_FILE") || (ends("_GRID_FILE") && card.starts_with("OUTPUT_")) ||
         (card.starts_with("GLOBAL_") && ends("_OUTPUT"));
}

// Notes every existing file that a line of a control file names, as written or beside the control
// file: the top-level cards, the lines of every block (BOUNDARY_BEGIN, FLUX_BEGIN ...) and what
// follows END_PARAMETERS. A control file named in one (a nesting parent's) is read the same way.
void note_control_inputs(Diag& d, const std::string& path, std::vector<std::string>& seen) {
  if (std::find(seen.begin(), seen.end(), path) != seen.end() || seen.size() > 16) return;
  seen.push_back(path);
  diag_note_input(d, path);
  const std::string dir = split_file_path(path).directory;
  std::ifstream in(path);
  std::string line;
  while (read_line(in, line)) {
    const auto values = split_values(line);
    if (!values.empty() && names_output(uppercase(values.front()))) continue;
    for (const auto& v : values) {
      for (const std::string& f : {v, dir + v}) {
        if (!file_exists(f)) continue;
        if (file_extension(f) == "kvcards")
          note_control_inputs(d, f, seen);
        else
          diag_note_input(d, f);
      }
    }
  }
}

// Every input file of the run, noted before anything is written: the control file and what its
// lines name, the default grid and parameter files, and the wave model's files. Nothing the run
// writes, removes or appends to may be one of them (diag_guard_output).
void note_run_inputs(const RunControl& run, Diag& d) {
  if (run.run_mode >= 2) {
    std::vector<std::string> seen;
    note_control_inputs(d, run.control_file, seen);
    for (const std::string& f : {run.grid_file, run.input_file_buf, run.telescoping_file})
      if (file_exists(f)) diag_note_input(d, f);
  }
  if (!run.steering_flag) return;
  for (const auto& f : wave_input_files(wave_names_context(run))) diag_note_input(d, f);
}

}  // namespace

void lock_outputs(Simulation& m, const std::vector<NamedOutput>& files) {
  // Before anything is written, the diagnostic file included (the message reaches the screen
  // alone): a name the run appends to or writes in place that is another user's link would turn
  // the writes onto whatever file it points at.
  std::vector<std::string> names;
  for (const NamedOutput& o : files) {
    if (o.file.empty()) continue;
    if (const auto link = foreign_link(o.file, o.at_name)) {
      Lines l = foreign_link_lines(*link, "A file the run writes", o.file);
      l.front() = "ERROR: " + l.front();
      console_error(m.diag, l);
    }
    names.push_back(o.file);
  }
  RunLock::Clash c;
  if (m.lock.acquire(names, c)) return;
  using Kind = RunLock::Clash::Kind;
  if (c.kind == Kind::not_made)
    console_error(m.diag, {"ERROR: Could not lock the run's outputs against another run: " +
                               c.lock_file,
                           "  " + c.why});
  if (c.kind == Kind::unreadable)
    console_error(m.diag,
                  {"ERROR: The lock file of another run cannot be read: " + c.lock_file,
                   "  " + c.why,
                   "  It is taken for the lock of a run under way that writes this run's outputs",
                   "  Once no run writes them, its owner can remove it (runs make their lock "
                   "files readable by all)"});
  console_error(m.diag,
                {"ERROR: Another run under way writes a file that this run writes" +
                     (c.pid > 0 ? " (process " + std::to_string(c.pid) + ")" : std::string()),
                 "  File: " + c.file,
                 c.kind == Kind::on_file ? std::string("  Lock: on the file itself")
                                         : "  Lock: " + c.lock_file,
                 "  Wait for it to end, or give this run's outputs other names (or another "
                 "folder)"});
}

namespace {

// A second run that writes a file of a run under way would remove its results and append its own
// records to them: it stops before it writes anything, the diagnostic file included, naming the
// run that holds the file. What the cards name is added once they are read (lock_outputs).
void lock_case(Simulation& m) {
  // The diagnostic file is emptied or added to where it stands.
  std::vector<NamedOutput> files = {{m.diag.diag_file, "the diagnostic file", "", AtName::opened}};
  if (m.run.steering_flag)
    files.push_back({wave_data_file(wave_names_context(m.run)), "the wave model's data file", ""});
  lock_outputs(m, files);
}

}  // namespace

void run_setup(Simulation& m, const std::vector<std::string>& args) {
  RunControl& run = m.run;
  SteerSettings& st = m.steer;
  Diag& d = m.diag;
  const size_t n = args.size();

  // Files.
  if (n == 0) {
    prompt(d, {"Type name of KAV-Flow Card File or ", "KAV-Wave Sim File and Press <RETURN>"});
    take_file(m, answer(d));
  } else {
    for (size_t k = 0; k < std::min<size_t>(n, 2); ++k) take_file(m, args[k]);
  }

  // Second prompt.
  if (n == 0) {
    if (!run.flow_given && run.steering_flag) {
      prompt(d, {"Type name of KAV-Flow Card File", "or type 0 for none and Press <RETURN>"});
      const std::string a = answer(d);
      if (!means_none(a)) take_control_file(m, a);
    } else if (run.flow_given && !run.steering_flag) {
      prompt(d, {"Type name of KAV-Wave Sim File", "or type 0 for none and Press <RETURN>"});
      const std::string a = answer(d);
      if (!means_none(a)) take_wave_file(m, a);
    }
  }

  // A flow marker file stands for the control file of the same name beside it, when there is one.
  if (run.flp_given && run.control_file.empty()) {
    const std::string beside = run.flow_path + run.base_name + ".kvcards";
    if (file_exists(beside)) take_control_file(m, beside);
  }

  // Run mode. Without a wave simulation file or a wave dataset card there is nothing to steer:
  // the flow model runs alone whatever the number of arguments.
  if (run.steering_flag && !run.flow_given) {
    if (n <= 1) {
      run.run_mode = 1;
      run.base_name = run.wave_name;
    }
  } else if (run.steering_flag && run.flow_given) {
    if (n >= 2) run.run_mode = 3;
  } else if (run.flow_given) {
    run.run_mode = 2;
  }
  if (run.run_mode >= 2 && run.control_file.empty()) {
    console_error(d, {"ERROR: No flow control file given",
                      "A flow run needs a KAV-Flow Card File (*.kvcards)"});
  }

  // Steering interval.
  if (n >= 3) {
    st.steering_interval = number_argument(d, args, 2) * 3600.0;
    if (!(st.steering_interval > 0.0))
      console_error(d, {"ERROR: the steering interval of command-line argument 3 must be more "
                        "than 0 hours: " + args[2]});
  }
  if (run.run_mode == 3 && st.steering_interval < 0.0) {
    if (n == 0) {
      prompt(d, {"Type the steering interval", "in hours and Press <RETURN>"});
      st.steering_interval = number_answer(d, "steering interval") * 3600.0;
      if (!(st.steering_interval > 0.0))
        console_error(d, {"ERROR: the steering interval must be more than 0 hours"});
    } else {
      st.steering_interval = 10800.0;
    }
  }

  // Flow-to-wave methods.
  if (n >= 4) st.flow_to_wave_water_elevation = method_argument(d, args, 3, "water level", 3);
  if (n >= 5) st.flow_to_wave_current_velocity = method_argument(d, args, 4, "current", 1);
  if (n >= 6) st.flow_to_wave_bed_elevation = method_argument(d, args, 5, "bed elevation", 2);
  if (run.run_mode == 3 && n == 0) {
    st.flow_to_wave_water_elevation = method_answer(
        d,
        {"Select the method for estimating the wave ", "water levels from below and Press <RETURN>",
         "  0 - wse(wave_time,wave_grid)=0.0",
         "  1 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid)",
         "  2 - wse(wave_time,wave_grid)=tide(wave_time,flow_grid)",
         "  3 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid) ",
         "        +tide(wave_time)-tide(flow_time)"},
        3);
    st.flow_to_wave_current_velocity = method_answer(
        d,
        {"Select the method for estimating the wave ",
         "current velocities from below and Press <RETURN>", "  0 - vel(wave_time,wave_grid)=0.0",
         "  1 - vel(wave_time,wave_grid)=vel(flow_time,flow_grid)"},
        1);
    st.flow_to_wave_bed_elevation = method_answer(
        d,
        {"Select the method for estimating the wave ",
         "bed elevations from below and Press <RETURN>", "  0 - zb(wave_grid)=zb(wave_grid)",
         "  1 - zb(wave_time,wave_grid)=zb(flow_time,flow_grid)"},
        1);
  }

  // Diagnostic file: the one the control file's DIAGNOSTIC_FILE card names, else KAV_DIAG.txt
  // beside the control file wherever the run is started (a steered run's too), else beside the
  // wave simulation file.
  if (run.wave_path.empty() && !run.flow_path.empty()) run.wave_path = run.flow_path;
  d.diag_unit = 9;
  if (!d.diag_file_card.empty()) {
    // Named by the card.
  } else if (run.flow_given) {
    d.diag_file = run.flow_path + "KAV_DIAG.txt";
  } else if (run.steering_flag && !run.wave_path.empty()) {
    d.diag_file = run.wave_path + "KAV_DIAG.txt";
  } else {
    d.diag_file = "KAV_DIAG.txt";
  }

  // Default file names.
  if (run.run_mode >= 2) {
    run.control_file = run.flow_path + run.control_file;
    run.grid_file = run.flow_path + run.base_name + "_grid.h5";
    run.input_file_buf = run.flow_path + run.base_name + "_mp.h5";
    run.telescoping_file = run.flow_path + run.base_name + ".tel";
  }
  note_run_inputs(run, d);
  lock_case(m);
  diag_check_file(d);
}

std::vector<std::string> banner_lines(const RunControl& run) {
  auto centred = [](const std::string& t) {
    const size_t w = 56;
    const size_t left = t.size() < w ? (w - t.size()) / 2 : 0;
    return pad_right(std::string(left, ' ') + t, static_cast<int>(w));
  };
  const bool release = run.release_flag % 2 != 0;
  const std::string stars = " " + std::string(58, '*');
  std::vector<std::string> b;
  b.emplace_back();
  b.push_back(stars);
  b.push_back(centred("KAV2D"));
  b.push_back(centred("Two-Dimensional Coastal Flow Model"));
  b.push_back(centred("with Spectral Wave Steering"));
  b.push_back("           KAV2D, Version " + fort_f(run.version, 5, 2) + "." +
              fort_i(run.revision, 2, 2) + " " + (release ? "RELEASE" : "BETA"));
  if (!release) b.push_back("          This version is for testing purposes only!    ");
  b.push_back("               Last updated - " + fort_a(run.build_date, 10));
  b.push_back("       For the latest version of KAV please visit       ");
  b.push_back("                 the project's home page                ");
  b.emplace_back();
  b.push_back("  This program is provided as is, without warranty of any");
  b.push_back("  kind. Results must be checked by a qualified engineer   ");
  b.push_back("  before they are used for design. Report problems with   ");
  b.push_back("  the input files and KAV_DIAG.txt of the run.            ");
  b.push_back(stars);
  b.emplace_back();
  return b;
}

void write_banner(Simulation& m) {
  const auto lines = banner_lines(m.run);
  for (const auto& l : lines) diag_screen(m.diag, l);
  diag_start_file(m.diag, lines);
}

void run_guarded(Diag& d, const std::function<void()>& body) {
  try {
    body();
  } catch (const InternalError& e) {
    diag_error(d, {e.what(), "  Please report this error with the input files of the run"});
  } catch (const FatalError&) {
    throw;
  } catch (const std::bad_alloc&) {
    // Sizes are checked against their files where they are read; what still cannot be held
    // (a grid too large for this machine) stops the run like any other bad input.
    diag_error(d, {"Not enough memory for the run",
                   "  The grid or the input files ask for more memory than this machine has"});
  } catch (const std::exception& e) {
    diag_error(d, {std::string("Unexpected failure: ") + e.what(),
                   "  Please report this error with the input files of the run"});
  }
}

void kav_run(Simulation& m, const std::vector<std::string>& args) {
  run_guarded(m.diag, [&] {
    steer_default(m.run, m.steer);
    run_setup(m, args);
    write_banner(m);
    if (m.run.run_mode == 1) {
      // The wave model alone: the run's frame of start message and end summary, without a flow
      // model.
      RunClock frame;
      start_message(frame, m.diag);
      m.steer.steering_interval = 3.0;
      diag_hold(m.diag);
      wave_model_run(m.wave_model, m.run, m.diag);
      diag_release(m.diag);
      end_summary(frame, m.run, m.diag);
      list_files_written({}, m.diag);
    } else {
      flow_driver(m);
    }
  });
}

}  // namespace kav
