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
#include "wave_model/wave_prop_state.h"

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
  // The values on the last line of the latest `values` read that the read passed over.
  size_t passed_over() const { return passed_over_; }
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
  size_t passed_over_ = 0;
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
  // A steered hot start from a file that carries the exchange: the spectra the earlier run had
  // read, passed over at the start, which then runs no spectrum (the next exchange does); -1:
  // as many as whole steering intervals lie behind the flow time, and the start runs the next.
  int spectra_read = -1;
  double time_ref_out = 0.0;           // Julian day of the flow run's start (run mode 3)
  int bed_method = 0;                  // the steering's flow-to-wave bed elevation method
};

// The text result files, open from spectrum to spectrum (and from cycle to cycle under steering).
struct WaveResultFiles {
  std::unique_ptr<std::ostream> wave, brk, total, swell, sea, rads, setup, wav_spc, nst, pts;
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
  // A steered run continued from a hot-start file that carries the exchange: the result files of
  // the earlier run go on, appended to without their headers again.
  bool continuing = false;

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
  int result_imod = 0;  // the corner whose frame the last spectrum's result fields are in
  int wave_march_flag = 0;
  long long wave_spec_date = 0, wave_spec_date_hi = 0;

  // Result files opened at start-up (station spectra, station parameters, nest spectra).
  std::unique_ptr<std::ostream> obse_out, selht_out, nest_out;
  WaveResultFiles results;
  int wave_nst_on = 0;  // "nst.dat" takes the nest spectra

  // The water-level file stays open after its first record: later spectra read the next ones.
  WaveFile eta_file;
  // The current file stays open between spectra while records remain.
  WaveFile curr_file;
  int curr_hi = 0, curr_hj = 0;  // its header

  // ---- One input spectrum and view pass ----
  int wave_view_pass = 0;
  int wave_spec_flag = 0;         // iprp of this pass; 2 marks a wind-only spectrum
  bool wave_wind_origin = false;  // the wind direction chooses the local origin
  int wave_nspec_rec = 1;
  // The spectrum: frequency k fastest, direction m.
  int wave_nf = 0;
  Array1<double> wave_freq, wave_df, wave_spec1d;
  Array2<double> wave_spec;
  Array1<double> wave_dir_angle, wave_dir_cos, wave_dir_sin;
  double wave_dtheta = 0.0;
  int wave_dir_first = 1, wave_dir_last = 1, wave_dir_mode = 0, wave_dir_mid = 1;
  double wave_hs = 0.0;
  double wave_hs_orig = 0.0;  // the height "Original 4*sqrt(E) :" reports
  double wave_fp = 0.0;       // the record's peak frequency, then the run's
  double wave_tp = 0.0, wave_l0 = 0.0;
  double wave_incident_dir = 0.0, wave_incident_dir_copy = 0.0;
  double wave_in_value = 0.0, wave_in_dir = 0.0, wave_in_eta = 0.0, wave_in_aux = 0.0;
  Array1<double> wave_wind_weight;  // directional weights of the wind sea
  double wave_height_factor = 4.0;
  double wave_sum_sin = 0.0, wave_sum_cos = 0.0;  // energy-weighted direction sums
  // Boundary points of a nested record; the rows' weights and direction offsets.
  std::vector<double> wave_pt_x, wave_pt_y, wave_pt_height, wave_pt_energy, wave_pt_dir;
  Array1<double> wave_row_weight, wave_row_dir_shift, wave_row_factor, wave_hinc;

  // The local frame of the pass: arrays of (n + 1) by (n + 1), n the larger grid count, so that
  // a turned grid and its nodes fit.
  Array1<double> wave_dx_local, wave_dy_local;
  Array2<double> wave_depth_local, wave_curr_u_local, wave_curr_v_local, wave_fric, wave_mud;
  Array2<double> wave_wind_u, wave_wind_v, wave_depth_node;
  Array2<int> wave_cell_flag;
  Array1<int> wave_col_vary2, wave_col_vary3;
  Array1<double> wave_col_min_depth;
  int wave_node_ni = 0, wave_node_nj = 0, wave_out_nj = 0, wave_out_ni = 0;
  std::vector<double> wave_mound_depth;
  std::vector<int> wave_mound_slope_flag;
  int wave_cell_limit = 10000;
  int wave_block_found = 0;
  int wave_first_shallow = 1;

  // Reflection cell lists.
  int refl_fwd_count = 0, refl_bwd_count = 0;
  std::vector<int> refl_fwd_i, refl_fwd_j, refl_bwd_i, refl_bwd_j;
  std::vector<double> refl_fwd_angle, refl_bwd_angle;

  // Result fields of the pass (local frame) that the preparation sets or clears.
  Array2<double> wave_height_pass, wave_period, wave_dir, wave_field_block2, wave_period2,
      wave_dir2;
  Array2<double> swell_height, sea_height, swell_period, sea_period, swell_dir, sea_dir;
  Array2<double> wave_rs_x, wave_rs_y, wave_dissip;
  Array2<int> wave_break_flag;
  int wave_brk_flag = 0;
  // The record's final fields (local frame) and the run's switches of the pass.
  Array2<double> wave_height, max_water_level;
  int refl_fwd_on = 0, refl_bwd_on = 0;
  int wave_peak_index = 1;
  bool wave_pass_propagated = false;  // the station spectra belong to this pass

  // The propagation's column state, column system and stress fields.
  WaveProp prop;
};

// What the preparation of a pass leaves for the propagation.
enum class WavePass {
  kReady,    // everything the propagation reads is in place
  kCalm,     // calm fields set: no propagation, the writer runs
  kCleared,  // a second pass with nothing to compute: fields cleared, the writer runs
  kEnded     // the spectrum input has ended
};

// ---- The main sequence ----

// The one-time start-up (run mode 1, and run mode 3 in the first steering cycle), or the
// shortcut of later steering cycles.
void wave_model_start(WaveModel& w, const WaveRunContext& ctx, Diag& d);

// Runs the spectral wave model: the start-up (or the shortcut of later steering cycles), then
// every input spectrum (run mode 3: one) propagated and written.
void wave_model_run(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// Run mode 1: the wave model alone on the simulation file of the command line.
void wave_model_run(WaveModel& w, const RunControl& run, Diag& d);

// One spectrum and view pass after its preparation: the propagation, or nothing for a calm or
// cleared pass.
void wave_pass_run(WaveModel& w, const WaveRunContext& ctx, Diag& d, WavePass prepared);
// The index of the frequency nearest `fp`; 1 when none lies within 1 Hz.
int wave_peak_index(const Array1<double>& freq, int nf, double fp);

// ---- Result files ----

// The text result files of the fields (before the cycle files are read), and the spectral
// headers (after the spectrum file's header).
void wave_results_open(WaveModel& w, const WaveRunContext& ctx, Diag& d);
void wave_results_headers(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// The result writer of one spectrum and view pass.
void wave_output_write(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// One time step of every dataset in the model data file.
void wave_kora_write(WaveModel& w, const WaveRunContext& ctx, Diag& d);

// The stamp of a record: `form` 0 the date forms with lo alone in 8 columns, 1 the same with
// five blanks before lo, 2 one blank before lo.
std::string wave_stamp(long long hi, long long lo, int form);
// The rows of one output spectrum on the input file's frequencies and bins, 17 values a line.
Lines wave_spectrum_rows(const WaveModel& w, int point);
// The local element (a, b) of grid cell (i, j) in the frame of corner `imod`.
void wave_grid_to_local(int imod, int ni, int nj, int i, int j, int& a, int& b);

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

// ---- One input spectrum and view pass ----

// Prepares view pass `pass` (0 alone, or 1 then 2) of a spectrum: passes 0 and 1 begin a new
// spectrum. Reads the record, sets the bins, measures the spectrum, turns spectrum and grid into
// the local frame, cleans the local depth, takes the friction, mud, current and wind fields,
// places the structure cells, builds node depths, flags and reflection lists, regroups the
// frequencies and sets the wind sea and the incident wave.
WavePass wave_pass_prepare(WaveModel& w, const WaveRunContext& ctx, Diag& d, int pass);
// The line "TS(=TP/1.05)" that follows the propagation's completion message.
void wave_period_report(const WaveModel& w, Diag& d);

// The steps of a pass, in their order (each used by `wave_pass_prepare`; tests call them alone).
void wave_pass_reset(WaveModel& w, const WaveRunContext& ctx, Diag& d);
void wave_eta_next(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// False when the spectrum input has ended.
bool wave_record_read(WaveModel& w, const WaveRunContext& ctx, Diag& d);
bool wave_record2_read(WaveModel& w, Diag& d);
// The spectra of a record's further points (each `wave_nf_in` by `wave_nd`); false at an end.
bool wave_record_points(WaveModel& w, const WaveRunContext& ctx, Diag& d,
                        std::vector<Array2<double>>& spectra);
void wave_bins(WaveModel& w, const WaveRunContext& ctx, Diag& d);
// True when the spectrum is calm (calm fields set).
bool wave_measure(WaveModel& w, const WaveRunContext& ctx, Diag& d);
void wave_local_frame(WaveModel& w, Diag& d);
void wave_depth_cleanup(WaveModel& w);
void wave_local_fields(WaveModel& w, const WaveRunContext& ctx, Diag& d);
void wave_struct_local(WaveModel& w);
void wave_node_flags(WaveModel& w, const WaveRunContext& ctx, Diag& d);
void wave_reflection_lists(WaveModel& w, Diag& d);
void wave_spectrum_regroup(WaveModel& w, const WaveRunContext& ctx, Diag& d);
void wave_incident(WaveModel& w, Diag& d);

// The local cell (il, jl) of grid cell (i, j) for corner `imod`; nil, njl the local counts.
void wave_to_local(int imod, int nil, int njl, int i, int j, int& il, int& jl);
// Height 4 sqrt(dtheta sum E df) over the active band and the first `nf` frequencies.
double wave_band_height(const WaveModel& w, int nf);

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

// The existing input files of the wave model that the simulation file names or implies, read
// quietly ahead of the run so that nothing the run writes can be one of them. A simulation file
// with a fault gives what it names up to the fault (the wave model's start reports it).
std::vector<std::string> wave_input_files(const WaveRunContext& ctx);
// The context in which the files of the run's wave model are named ahead of the run.
WaveRunContext wave_names_context(const RunControl& run);
// The model data file that the wave model writes (its name from the simulation file, read
// quietly as for the inputs), for the check that no other output of the run shares it.
std::string wave_data_file(const WaveRunContext& ctx);

}  // namespace kav
