#pragma once
// The spectral wave model: its own state on its own rectangular grid, and its start-up from the
// simulation file and the input files it names.
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/diag.h"
#include "core/run_control.h"

namespace kav {

// A text input of the wave model read line by line or free-form (values separated by blanks,
// commas or line ends). A free-form read begins on a new line and passes over what its last
// line holds after the values it took.
class WaveFile {
 public:
  // False when the file cannot be opened for reading.
  bool open(const std::string& path);
  bool is_open() const { return in_.is_open(); }
  void close() { in_.close(); }
  const std::string& name() const { return name_; }
  int line_number() const { return line_no_; }
  // The next line; false at the end of the file.
  bool line(std::string& s);
  // `n` values from the next line on; false when the file ends first (`out` holds those found).
  bool values(size_t n, std::vector<std::string>& out);
  void rewind();
  // Where the next line begins, and a return there.
  struct Mark {
    std::streampos pos;
    int line_no = 0;
  };
  Mark mark();
  void seek(const Mark& m);

 private:
  std::ifstream in_;
  std::string name_;
  int line_no_ = 0;
};

// The 25 options in their file order, the two point lists and the values the reading leaves.
struct WaveOptions {
  int iprp = 1;
  int icur = 0;
  int ibk = 0;
  int irs = 0;
  int kout = 0;
  int ibnd = 0;
  int iwet = 0;  // the model's `wave_iwet`
  int ibf = 0;
  int iark = 0;
  int iarkr = 0;
  double akap = 1.0;
  double bf = 0.0;
  double ark = 0.5;
  double arkr = 0.3;
  int iwvbk = 0;
  int nonln = 0;
  int igrav = 0;
  int irunup = 0;
  int imud = 0;
  int iwnd = 0;
  int isolv = 0;
  int ikora = 0;
  int iproc = 1;
  int iview = 0;
  int iroll = 0;
  int inest = 0;
};

// A grid cell named by an input file, with the line that named it (for messages).
struct WaveGridPoint {
  int i = 0;
  int j = 0;
  int line = 0;
};

// One of the structure cell lists.
struct WaveCellList {
  std::vector<int> i, j, type;
  std::vector<double> value, depth0;
  int count() const { return static_cast<int>(i.size()); }
};

inline constexpr int kWaveMaxCells = 2500;   // cells per grid direction
inline constexpr int kWaveMaxFreq = 50;      // frequencies and directions of a spectrum
inline constexpr int kWaveMaxList = 4000;    // stations, nest points, structure cells per type
inline constexpr int kWaveMaxRunup = 80000;  // run-up cells
inline constexpr int kWaveMaxFwdRefl = 10000;
inline constexpr int kWaveMaxBwdRefl = 5000;

// What a call of the wave model is told by its caller. Switch files such as "std.dat" are looked
// for in `work_dir`, and so are names without a directory.
struct WaveRunContext {
  int run_mode = 1;
  std::string work_dir;  // with its trailing separator; empty: the process's working directory
  std::string sim_arg;   // the program's first command-line argument (run modes other than 3)
  std::string wave_path, wave_sim_file;  // the steering's simulation file (run mode 3)
  int steer_cycle = 0;
  double steering_interval = 10800.0;  // seconds
  double time_sec = 0.0;               // the flow model's time (run mode 3)
  bool cold_start = true;              // false: the flow model read a hot-start file
};

// Indices of the name table.
enum WaveFileEntry {
  kWaveOpts = 1,
  kWaveDep,
  kWaveCurr,
  kWaveSpec,
  kWaveWave,
  kWaveSelht,
  kWaveObse,
  kWaveNest,
  kWaveBreak,
  kWaveRads,
  kWaveStruc,
  kWaveSur,
  kWaveMud,
  kWaveFric,
  kWaveFref,
  kWaveBref,
  kWaveSpec2,
  kWaveWind,
  kWaveKora,
  kWaveSetup
};

struct WaveModel {
  WaveModel() = default;
  WaveModel(const WaveModel&) = delete;
  WaveModel& operator=(const WaveModel&) = delete;

  bool started = false;  // the one-time start-up has run

  // Constants.
  double wave_grav = 9.806;
  double wave_pi = 3.1415927;
  double wave_half_pi = 1.5707964;
  double wave_two_pi = 6.2831855;
  double wave_deg2rad = 0.017453292;

  // Simulation file: its name, the grid placement and the name table (entry 1 to 20).
  std::string sim_name;
  double wave_x0 = 0.0, wave_y0 = 0.0, wave_azimuth = 0.0;
  double wave_sin_azimuth = 0.0, wave_cos_azimuth = 1.0;
  std::array<std::string, 21> wave_file_names;  // [0] unused
  const std::string& file(int entry) const { return wave_file_names[static_cast<size_t>(entry)]; }
  const std::string& wave_kora_file() const { return file(kWaveKora); }

  WaveOptions opt;
  int ibk_min = 0;  // from "std.dat"
  // The options file, read whole: the positional form's lists are taken from it later.
  std::string opts_name;
  std::vector<std::string> opts_lines;
  bool opts_positional = false;
  std::vector<WaveGridPoint> stations, nests;

  // Grid, sized (ni + 1) by (nj + 1) so that the nodes fit as well as the cells.
  int wave_ni = 0, wave_nj = 0;
  double wave_cell_size = 0.0;
  Array1<double> wave_dx, wave_dy;
  double wave_len_x = 0.0, wave_len_y = 0.0;  // total lengths along i and j
  Array2<double> wave_depth, wave_grid_aux, wave_eta_in, wave_eta;
  Array2<double> wave_curr_u, wave_curr_v, wave_fref, wave_bref;
  double wave_depth_min = 0.0, wave_grid_max2 = 0.0, wave_bnd_depth_min = 0.0, wave_grid_max = 0.0,
         wave_dry_depth = 0.001, wave_hmax_bnd = 0.0;

  // Other input files.
  int wave_wind_on = 0;
  int wave_wind_cycle = 0;
  bool wave_wind_read = false;  // the wind file's first record was read at start-up
  bool wave_eta_found = false, wave_mud_found = false, wave_fric_found = false;
  WaveFile wind_file;

  // Structure cells.
  WaveCellList feature, runup, struc, mound;

  // Reflection tables: only the preset coefficients so far.
  std::vector<double> refl_fwd_coef, refl_bwd_coef;

  // Spectrum input: unit 8 (spectrum file or "nest.dat") and the second wave file.
  WaveFile spec_file, spec2_file;
  bool nest_in_use = false;
  int wave_nf_in = 0, wave_nd = 0;
  std::vector<double> wave_freq_in;
  int wave_nspec_rec1 = 1, wave_nspec_rec2 = 1;
  double wave_nest_azimuth = 0.0;
  int spec2_nf = 0, spec2_nd = 0;  // the second wave file's own counts
  int wave_spec2_on = 0;
  bool spec_ended = false;  // the spectrum input ended during the start-up

  // Cycles of a run sequence.
  int isteer = 0;
  int iidate = 0;
  int wave_nest_cycle = 0;

  // Run control.
  int itms = 0;
  int imod = 0;
  int wave_march_flag = 0;
  long long wave_spec_date = 0, wave_spec_date_hi = 0;

  // Result files opened at start-up (station spectra, station parameters, nest spectra).
  std::unique_ptr<std::ofstream> obse_out, selht_out, nest_out;
};

// ---- The main sequence ----

// The one-time start-up (run mode 1, and run mode 3 in the first steering cycle), or the
// shortcut of later steering cycles.
void wave_model_start(WaveModel& w, const WaveRunContext& ctx, Diag& d);

// Runs the spectral wave model for the run as set up. The loop over input spectra is not part of
// this version of the program: the call stops the run with a message that says so.
void wave_model_run(WaveModel& w, const RunControl& run, Diag& d);

// ---- The steps of the start-up, in their order ----

// The simulation file: name table, directory rule, grid placement. "none" reads nothing.
void wave_sim_read(WaveModel& w, const std::string& sim_name, Diag& d);
// The simulation file a run without steering reads: the first argument when it names a file.
std::string wave_sim_name_arg(const WaveRunContext& ctx, Diag& d);
std::string wave_sim_name_steer(const WaveRunContext& ctx);

// Looks for "wind.dat" and the wind file and counts the wind cycle.
void wave_wind_init(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// Options from the options file and "std.dat", with their limits and adjustments.
void wave_options_read(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// The nine lines of the options' echo; the diagnostic file's form differs in its second line.
Lines wave_options_echo(const WaveOptions& o, bool file_form);
void wave_options_print(const WaveModel& w, const WaveRunContext& ctx, Diag& d);
// Depth grid, water level and cell widths.
void wave_depth_read(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// Structure and run-up cells.
void wave_struct_read(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// Reflection fields and the headers of the mud and friction fields.
void wave_fields_init(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// Station and nest lists of the positional options form, checks of every list, nest output.
void wave_points_init(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// Second wave file, counter files, nested input, spectrum header, hot-start skip.
void wave_cycles_init(WaveModel& w, const WaveRunContext& ctx, Diag& d);

// ---- Names of a run sequence ----

// "swsteer" before a four-character extension.
bool wave_steering_name(const std::string& name);
// "\1swsteer" or "/1swsteer" (cycle 1) before the extension.
bool wave_cycle_name(const std::string& name, int cycle);
// The integer before "swsteer" (0 when there is none: `ok` false).
int wave_name_date(const std::string& name, bool& ok);

// A name of the name table or a switch file as the program opens it: relative names lie in the
// working folder.
std::string wave_in_work_dir(const WaveRunContext& ctx, const std::string& name);

}  // namespace kav
