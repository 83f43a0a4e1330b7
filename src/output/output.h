#pragma once
// Output, statistics and hot start: the settings the rest of the program reads, the result files
// with their groups and output times, and the output step.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "core/run_clock.h"
#include "core/safe_write.h"
#include "flow/hydro.h"
#include "grid/grid.h"
#include "output/statistics.h"
#include "waves/waves.h"

namespace kav {

// Single result datasets and grid dumps, switched by ON/OFF cards.
struct OutputSwitches {
  bool cell_area_output = false;
  // Hydrodynamics.
  bool vel_mag_output = true;
  bool total_vel_output = false;
  bool total_vel_mag_output = false;
  bool pressure_output = false;
  bool pressure_gradient_output = false;
  bool total_depth_output = false;
  bool pred_water_depth_output = false;
  bool predicted_water_level_output = false;
  bool pred_cur_vel_output = false;
  bool velocity_curvature_output = false;
  bool velocity_gradient_output = false;
  bool streamwise_curvature_output = false;
  bool water_level_gradient_output = false;
  bool pressure_correction_output = false;
  bool pressure_correction_gradient_output = false;
  bool vol_res_output = false;
  bool pressure_residuals_output = false;
  bool velocity_residuals_output = false;
  // Sediment.
  bool conc_output = true;
  bool capac_output = true;
  bool morph_output = true;
  bool conc_frac_output = false;
  bool conc_susp_output = false;
  bool frac_susp_output = false;
  bool bed_frac_output = false;
  bool thickness_output = false;
  bool adaptation_coefficient_total_output = false;
  bool adaptation_length_total_output = false;
  bool adaptation_length_suspended_output = false;
  bool adaptation_length_bed_output = false;
  bool sediment_correction_total_output = false;
  bool sediment_correction_suspended_output = false;
  bool bedload_velocity_output = false;
  // Waves, roller, wind and atmospheric pressure.
  bool output_wave_details = false;
  bool wave_diss_output = false;
  bool wave_rad_output = false;
  bool wave_break_index_output = false;
  bool wave_frac_break_output = false;
  bool wave_dissip_coef_output = false;
  bool wave_bot_orb_vel_output = false;
  bool wave_length_output = false;
  bool wave_velocity_output = false;
  bool wave_velocity_magnitude_output = false;
  bool roller_energy_output = false;
  bool roller_stress_output = false;
  bool roller_dissipation_output = false;
  bool wind_velocity_output = false;
  bool output_wind_magnitude = false;
  bool wind_stress_output = false;
  bool wind_stress_mag_output = false;
  bool atm_press_output = false;
  bool atm_press_grad_output = false;
  // Friction and roughness.
  bool mean_bed_shear_stress_output = false;
  bool normalized_bed_roughness_output = false;
  bool normalized_apparent_roughness_output = false;
  bool roughness_height_output = false;
  bool ripple_roughness_height_output = false;
  bool megaripple_roughness_height_output = false;
  bool dune_roughness_height_output = false;
  bool grain_roughness_height_output = false;
  bool transport_roughness_height_output = false;
  bool mannings_coefficient_output = false;  // no card: the friction group's set-up decides
  // Grid dumps.
  bool output_cell_to_cell = false;
  bool cell_from_cell_output = false;
  bool output_cell_to_node = false;
  bool output_node_to_cell = false;
  bool output_geo_cells = false;
  bool grid_ascii_output = false;
};

// The result-file groups, numbered as the cards and the summary count them.
enum OutputGroupId {
  og_wse = 1,
  og_vel,
  og_eddy,
  og_sed,
  og_morph,
  og_salt,
  og_wave,
  og_met,
  og_trans,
  og_bedcomp,
  og_sedfrac,
  og_waveadv,
  og_fric
};
inline constexpr int n_output_groups = 13;

struct OutputGroup {
  std::string name;
  bool on = false;
  int time_list_id = 0;       // 1 to 4; 0 none
  int next_index = 1;         // 1-based index into times of the next output time
  std::vector<double> times;  // hours
  std::string file;
  int last_written = 0;  // index of the last time written
  int ntimes() const { return static_cast<int>(times.size()); }
};

struct ObsCellGroup {
  std::string name;
  bool on = false;
  double increment = 0.0;  // s
  std::vector<std::string> var_names;
  std::vector<int> cells;  // input-grid ids as written (set-up drops those of no active cell)
  // Filled by obs_cell_files_init.
  std::vector<int> active;  // active cell of each id in cells
  std::vector<std::string> file_names;
  std::vector<bool> file_on;  // whether the variable's file exists in this run
};

struct SavePoint {
  std::string name;  // in double quotes
  int cell = 0;      // input-grid id; 0 none given. Set-up puts the nearest cell's id here
  double x = 0.0, y = 0.0;
  bool has_xy = false;  // coordinates were given
  int active = 0;       // active cell, filled by save_point_init
};

struct SavePointVar {
  std::string name, units;
  int kind = 1;  // 1 scalar, 2 vector
};

struct SavePointGroup {
  std::string name;
  bool on = false;
  double interval = 0.0;  // s
  std::vector<SavePointVar> vars;
  std::vector<std::string> file_names;
  std::vector<SavePoint> points;
};

struct OutputSettings {
  std::string simulation_label = "Simulation";
  std::string output_path;       // the control file's folder by default
  std::string output_path_card;  // "OUTPUT_PATH, line N of file" when a card gave it
  std::string cards_folder;      // the control file's folder, where a relative OUTPUT_PATH lies
  int kora_compression = 0;
  bool global_super_ascii = false;
  bool global_tecplot_files = false;
  bool write_ascii_input_files = false;
  std::string save_point_label;
  bool obs_cells_on = false;
  bool save_points_on = false;
  std::array<std::vector<double>, 4> time_lists;    // hours, in the order given
  std::array<OutputGroup, n_output_groups> groups;  // groups[n - 1] is group n
  std::array<ObsCellGroup, 4> obs_groups;
  std::array<SavePointGroup, 5> save_point_groups;
  OutputSwitches sw;

  // Filled by output_init.
  double time_ref_out = 0.0;  // Julian day of the run's start: the reference time of datasets
  std::string tecplot_his_file, tecplot_dat_file, sol_file, diag_kora_file, grid_cart_file;
  std::string super_prefix;  // the control file's folder and base name: SUPER ASCII files
  bool cold_start = true;
  double grid_angle = 0.0;           // degrees
  bool tecplot_his_started = false;  // a zone has been written to the history file in this run
  bool super_claimed = false;        // the run's SUPER ASCII dataset files are claimed
  double restart_time = -1.0;        // hours: the time a hot-started run starts from
  // Listed times after this one (hours) that a group passes without writing them are reported;
  // those before it lie before the run's start.
  double missed_after = -1.0e300;
  // The listed time (hours) that the last output-time test answered true for: the time the
  // records of that output carry. The clock keeps the step's own time.
  double output_time = 0.0;

  OutputGroup& group(int n) { return groups[static_cast<size_t>(n - 1)]; }
  const OutputGroup& group(int n) const { return groups[static_cast<size_t>(n - 1)]; }
};

// The defaults: output path the control file's folder, the save-point groups' variable tables.
void output_default(OutputSettings& s, const std::string& flow_path);
// The output cards. Values are read from the card's line; a time series continues on the lines
// after it when its line holds fewer times than its count; block cards read their block.
bool output_cards(OutputSettings& s, Diag& d, const Card& c, ControlFile& cf);

// What the output set-up needs to know of the run and of the other components.
struct OutputContext {
  std::string flow_path, base_name;
  double input_version = 0.0;
  int run_mode = 2;
  bool debug_mode = false;
  int solution_scheme = 0;
  bool predictor_corrector = false;
  bool wave_transport_velocity = false;
  bool calc_sediment_transport = false;
  bool singlesize = true;
  int adaptation_method_total = 1;
  bool calc_salinity = false;
  bool met_station_on = false, wind_curve_on = false, wind_file_on = false;
  bool pressure_curve_on = false, pressure_file_on = false;
  int met_time_list = 0;     // the meteorological datasets' time list (its card is the met's)
  bool stress_file = false;  // the wind is given as a stress: no wind velocity datasets
  bool roller = false;
  bool cold_start = true;
  bool steering_flag = false;
  double grid_angle = 0.0;  // degrees: vectors and points are written in the global frame
  double grid_origin_x = 0.0, grid_origin_y = 0.0;
  double version = 4.1;  // of the program, for the save-point headers
  int revision = 49;
};

// File names, group times and switches fitted to the active components, the old result files
// removed at a cold start, and the cell areas written when asked for.
void output_init(OutputSettings& s, const OutputContext& ctx, const RunClock& c,
                 const GridGeometry& g, const Array1<int>& iwet, Diag& d);
// Observation cells: increments at least the base step, ids that are no active cell dropped
// with a warning, one file per variable with its "% time(hrs)" header (created at a cold start,
// appended to at a hot start), and the ids turned into active cells.
void obs_cell_files_init(OutputSettings& s, const OutputContext& ctx, const RunClock& c,
                         const GridGeometry& g, Diag& d);
// Save points: file names, intervals at least the time step, groups of components that are off
// switched off, every point placed in its nearest active cell (points without coordinates or
// with an id of no active cell dropped with a warning), the ".spx" index and the headers at a
// cold start; at a hot start existing files are kept and lose their closing line.
void save_point_init(OutputSettings& s, const OutputContext& ctx, const RunClock& c,
                     const GridGeometry& g, Diag& d);
// The closing line of every save-point file, after the time loop or at a stop by signal; a stop
// by signal meanwhile waits until they are all written.
void save_point_close(const OutputSettings& s, Diag& d);
// At a hot start, before the first output: records later than the restart time (hours) are
// removed from the observation-cell, save-point, SUPER ASCII and Tecplot history files, which
// the run writes again from the restart time on: no time twice, whatever stopped the earlier
// run.
void text_output_restart(OutputSettings& s, double restart_time, Diag& d);

// The end of a run: the result files it wrote, then every other file (the structures' discharge
// logs, the statistics and hot-start files, ...), and how to look at them.
void output_files_written(const OutputSettings& s, Diag& d);
// The list of files written that ends a run: `files` first, then every other file the run wrote
// (diag_files_written), each once; nothing where the run wrote none.
void list_files_written(std::vector<std::string> files, Diag& d);

// The "Global Output" block of the run summary.
void output_print(const OutputSettings& s, bool debug_mode, bool sediment, bool salinity, Diag& d);

// Places every group's next output time at the first listed time not before `timehrs` (hours),
// the time the run starts from; listed times before it are passed without a warning. Output
// initialisation calls it with the clock as it stands; a hot start again once the initial
// condition has set the clock.
// written_until: at a restart, the last time of the results it continues (hours; -1 when none);
// times up to it are neither missed nor left unreached.
void output_start_at(OutputSettings& s, double timehrs, double written_until = -1.0);
// A continuation's result files that hold records later than its start time `timehrs` (an
// earlier run went further, from this hot-start file or from a later one): each dataset keeps
// them and takes this run's records only after its last, so a run with changed inputs would
// leave the earlier run's records at those times. Lines that say so, naming each such file and
// its last time; nothing when no file holds a later record.
void output_note_kept_records(const OutputSettings& s, double timehrs, Diag& d);
// Whether the model data file holds the dataset (its path in the file) already: not where there
// is no such file. Read-only.
bool kora_dataset_present(const std::string& file, const std::string& path);
// After the time loop: one warning per group whose listed times after the run's end time
// `timehrs` (hours) no step reached, with their count and span.
void output_end(const OutputSettings& s, double timehrs, Diag& d);
// Whether the clock's time is an output time of group n; when it is, output_time is set to the
// listed time, which the records carry (the clock is left at the step's own time). Listed times
// passed unwritten are reported once each.
bool output_time_check(OutputSettings& s, int n, const RunClock& c, int solution_scheme, Diag& d);
// The line " WRITING GLOBAL OUTPUT - " with the elapsed time, once per output step.
void output_time_print(bool& printed, const RunClock& c, Diag& d);

// One time step of a cell field appended to a dataset of a model data file (created, with the
// file, when missing): input-grid cells (mesh nodes on a mesh), -999 where a cell is not active
// or, unless cell_mode is 1, dry.
struct KoraTarget {
  const GridGeometry& g;
  const Array1<int>& iwet;
  double time_ref_out = 0.0;
  int kora_compression = 0;
  // Values stored in double precision (a restart must continue from the state to the last bit).
  bool double_values = false;
  // Rows of one value per active cell, whatever the grid (a mesh keeps its node rows for other
  // tools, but only the cell values are the state).
  bool cell_rows = false;
  // A time step not later than the dataset's last is not written again: a file that a run
  // continued from an earlier hot-start time shares with the run it continues keeps each record
  // once.
  bool once = false;
};
// An output of the run and what named it, for the check that no two share a file.
struct NamedOutput {
  std::string file;
  std::string what;      // "the hot-start file"
  std::string named_by;  // "HOT_START_FILE, line 12 of case.kvcards", or how its name is made
  // Whether the run opens the file at its name (to add to it or cut it) or writes it whole.
  AtName at_name = AtName::replaced;
};
// The result files of the groups that have output times, as output_init will name them.
std::vector<NamedOutput> output_result_names(const OutputSettings& s, const std::string& base_name,
                                             const std::string& flow_path, double input_version);
// Stops the run when two outputs (the result files apart, which share files by design, and a
// device such as /dev/null, which keeps nothing) name the same file, naming both and what named
// them. When the diagnostic file is one of them, the message
// goes to the screen only.
void output_names_check(const std::vector<NamedOutput>& outputs, const std::string& diag_file,
                        Diag& d);

void write_kora_scal(const KoraTarget& t, const std::string& file, const std::string& group,
                     const std::string& name, const Array1<double>& values,
                     const std::string& units, double time, int cell_mode, Diag& d);
void write_kora_vec(const KoraTarget& t, const std::string& file, const std::string& group,
                    const std::string& name, const Array1<double>& u, const Array1<double>& v,
                    const std::string& units, double time, int cell_mode, Diag& d);
// One dataset of a time step that several datasets of the group "Dataset" share in one file
// (the wave model's and the roller's model data file): created when missing with units "none",
// time units "Hours", compression 0 and its location ("DatasetLocationI" and "J" of a vector,
// "DatasetLocation" 0 of a scalar).
struct KoraStepSet {
  std::string name;
  bool vector = false;
  int loc_i = 0, loc_j = 0;
  const std::vector<float>* values = nullptr;  // n values, or n pairs of a vector
};
struct KoraStepFile {
  std::string file;
  std::string what;    // "the wave model data file", in its messages
  std::string advice;  // how to name it otherwise, when it is an input of the run
  std::string lead;    // what each screen line begins with (the roller's: a blank)
  double time = 0.0;
  int n = 0;
  enum class Reftime { none, at_creation, each_step } reftime = Reftime::none;
  double time_ref_out = 0.0;
  // A dataset that already holds the time is left as it is: a run continued from an earlier
  // hot-start time shares the file with the run it continues and writes no time twice.
  bool skip_times_held = false;
};
// Appends the time step to each set, in one open of the file, after asking the disk for room. A
// new file is made under a temporary name beside it (TempFile) and named once it is whole. Every
// write, and the file's close (where the library flushes it), is checked: the first failure stops
// the run naming the file, with the file and every object of it closed and a file being made
// removed.
void write_kora_step_sets(const KoraStepFile& f, const std::vector<KoraStepSet>& sets, Diag& d);
// Opens an existing model data file for writing (kr_open_file, its answer returned and the id in
// `fid`), never through another user's link: the name is looked at before the open (a refused
// link is set in `refused`, kr_cannot_open returned), and after it the file opened must be the one
// the name leads to, else it is closed with nothing written (kr_cannot_open).
std::int64_t kora_open_for_writing(const std::string& file, std::int64_t& fid,
                                   std::optional<ForeignLink>& refused);

// Opens the dataset `path` of the model data file `fid` (a kora_id) that the caller holds open,
// creating it when missing with the header of the writers above (units, time units "Hours", the
// compression of t, the reference time, the "nullvalue" -999 and the location): kind 1 a scalar
// dataset, 2 a vector one; any other kind does nothing. The dataset is left open in `group` for
// the caller to write and close; `status` is that of the last library call. A dataset that cannot
// be created stops the run, naming `file` and the path. Returns whether it was created.
bool create_kora_dataset(const KoraTarget& t, std::int64_t fid, const std::string& file,
                         const std::string& path, int kind, const std::string& units,
                         std::int64_t& group, std::int32_t& status, Diag& d);

// The state of the clock's step control that a restart continues from, in this order in the
// hot-start file: steps halved, steps since the step last changed, the step (s), the pressure
// solver's status and last residual.
struct HotstartClock {
  int dt_reductions = 0;
  int dt_recalc_count = 0;
  double dt = 0.0;
  int solver_status = 0;
  double pres_residual = 0.0;
};

struct HotstartSettings {
  bool cold_start = true;  // false: the run starts from the initial-condition file
  // The initial condition: its file ("NONE" after a NONE or DEFAULT value), the group in front of
  // its dataset names, and its time in hours (any time, before the start too, once given: by a
  // card, or by the file as it is read).
  std::string ic_file = "Initial_Cond_File.h5";
  std::string ic_path = "Datasets/";
  double ic_time = -999.0;
  bool ic_time_given = false;
  // A date of the initial condition as read; it counts from the start date, which the cards may
  // set after it, so it is turned into hours after the card pass.
  bool ic_date_given = false;
  double ic_date_julian = 0.0;
  // Hot-start output: at one time, every interval, or both (hours).
  bool hot_start_out = false;
  bool hot_start_at_time = false;
  double hot_start_out_time = 0.0;
  bool hot_start_recurring = false;
  double hot_start_interval = 0.0;
  std::string hot_start_file = "Hot_Start.h5";  // the control file's folder in front by default
  std::string hot_start_file_card;  // "HOT_START_FILE, line N of file" when a card named it
  std::string hot_start_path = "Datasets/";
  double hot_start_time = -1.0;       // hours; the last time of the earlier run's results, or -1
  double hot_start_begin_time = 0.0;  // hours; the time a hot-started run starts from
  // What the initial-condition reader found.
  bool ic_wse_read = false;
  bool ic_pressure_read = false;
  bool ic_velocity_read = false;
  bool ic_wetdry_read = false;
  bool ic_hdry_read = false;               // the water held by dry cells
  bool ic_depth_read = false;              // the total depth of every cell as the step left it
  bool ic_old_read = false;                // the older time level of the three-level scheme
  bool ic_gradients_read = false;          // the gradients the step left
  bool ic_face_bed_read = false;           // the face beds of a mesh
  bool ic_viscosity_read = false;          // the eddy viscosity of the cells and their faces
  bool ic_pressure_gradient_read = false;  // the pressure gradient the step left
  // The dummy cells' state as the step left it (hotstart_ghost_values), or empty.
  std::vector<double> ic_ghosts;
  // The boundary records' ramp start ("Boundary_Ramp") and the culverts' discharges
  // ("Structures") as the earlier run kept them, or empty.
  std::vector<double> ic_ramp_start, ic_culvert_q;
  // Every dataset of the initial-condition file read, with the time of its last step (-999: not
  // readable).
  std::vector<std::pair<std::string, double>> ic_dataset_times;
  bool ic_clock_read = false;  // the step control of the earlier run, in ic_clock
  HotstartClock ic_clock;
  // The steps the earlier run had taken and its time in seconds ("Run_Clock/Elapsed"), or -1.
  int ic_steps = -1;
  double ic_seconds = -1.0;
  bool initial_condition_read = false;  // every face flux
};

// The defaults; the hot-start file lies in the control file's folder `flow_path`.
inline void hotstart_default(HotstartSettings& s, const std::string& flow_path) {
  s = HotstartSettings{};
  s.hot_start_file = flow_path + s.hot_start_file;
}
// The initial-condition and hot-start cards. File names without a folder get `flow_path` in
// front. A date of the initial condition is kept as a day count for hotstart_cards_done.
bool hotstart_cards(HotstartSettings& s, Diag& d, const Card& c, ControlFile& cf,
                    const std::string& flow_path);
// After the card pass: the initial condition's date in hours from the run's start date
// `start_time_ref` (a day count) as the whole card pass set it.
// A hot-start file named by a card that gives no time or interval to write it draws a warning.
void hotstart_cards_done(HotstartSettings& s, double start_time_ref, Diag& d);
// The start mode and the hot-start output in the run summary.
void hotstart_print(const HotstartSettings& s, Diag& d);

// Whether a hot-start file is due in the step from prev_sec to now_sec (seconds): a step that
// reaches or passes the output time or a multiple of the interval. The test is made on seconds
// in double precision, so a step that crosses the time without landing on it still writes. The
// windows (prev + tol, now + tol] take their tolerance from the base step (base_step_sec), so the
// windows of steps of any length meet: a time falls in one step's window alone.
bool hotstart_due(const HotstartSettings& s, double prev_sec, double now_sec,
                  double base_step_sec);
// The part of a step within which the clock counts as at a time it is compared with (an output,
// hot-start or end time): times given in hours are seldom exact in binary.
inline constexpr double kStepTolerance = 1e-3;

// One dataset of the hot-start file: a scalar (b null) or a vector field over the cells.
struct HotstartDataset {
  std::string name;
  std::string units;
  const Array1<double>* a = nullptr;
  const Array1<double>* b = nullptr;
  bool cells = false;  // written as one value per active cell
};

// The state of every dummy cell (ncells + 1 .. ncellsD) in the hot-start file, in this order per
// cell: p, u, v, h, eta, vis, iwet, then the older level p1, u1, v1, h1, iwet1. Open boundaries
// set these at every step; a restart continues from them rather than from the boundary cells.
inline constexpr int hotstart_ghost_values = 12;
std::vector<double> hotstart_ghosts(const FlowState& f, const GridGeometry& g);

// Writes the datasets, in order, one time step each at `time` (hours), into a temporary file
// beside `file`, and only when every one was written renames it over `file`: an earlier file
// stays whole whatever fails or whenever the run is stopped. A failure removes the temporary
// file and stops, naming the file and the dataset.
// The count of cells and the centres of a sample of them are stored as the property "Cells" of
// the group "Grid_Geometry", so that a reader can refuse the file on another grid;
// `clock`, when not empty, is stored as the property "Step" of the group "Run_Clock";
// `stat_state`, when not empty, as the property "Groups" of the group "Statistics_State";
// `sed_state`, when not empty, as the property "Budget" of the group "Sediment_State";
// `ghosts`, when not empty, as the property "Ghosts" of the group "Boundary_State";
// and each of `more` that holds values as its property of its group.
struct HotstartProperty {
  const char* group;
  const char* name;
  std::vector<double> values;
  const char* what;  // named when it cannot be written
};
void hotstart_write_datasets(const KoraTarget& t, const std::string& file, const std::string& group,
                             const std::vector<HotstartDataset>& sets, double time, Diag& d,
                             const std::vector<double>& clock = {},
                             const std::vector<double>& stat_state = {},
                             const std::vector<double>& sed_state = {},
                             const std::vector<double>& ghosts = {},
                             const std::vector<HotstartProperty>& more = {});

// What the hot-start file holds of the flow.
struct HotstartFields {
  const GridGeometry& g;
  const FlowState& f;
  bool three_levels = false;  // the older time level is part of the state
  HotstartClock clock;
  double time_ref_out = 0.0;
  // Salinity now and one level back, when salinity transport is on ("Salinity", and with three
  // time levels "Old_Salinity").
  const Array1<double>* sal = nullptr;
  const Array1<double>* sal1 = nullptr;
  // The running statistics, when a group is on: their arrays as "Stat_*" (one value per active
  // cell, under "Cells/" on a mesh) and their window state.
  const StatSettings* stat = nullptr;
  // The sediment's datasets when sediment transport is on ("Depth", the concentrations, the bed
  // layers and what the next sediment step reads besides), after "Current_Velocity", and its
  // running budget.
  std::vector<HotstartDataset> sediment{};
  std::vector<double> sed_budget{};
  // Constant waves: their length and orbital velocities, made from the state of the run's start
  // ("Wave_Length", "Wave_Orbital_Velocity", "Wave_Orbital_Velocity_Rep").
  // Wave datasets too: there the step before takes them under the waves and the current of its
  // start, which the restart state no longer holds.
  const WaveFields* const_waves = nullptr;
  // What the step reads besides that lives outside the fields: the levels (and velocities) the
  // boundary records ramp from ("Boundary_Ramp"), the culverts' discharges, which each step
  // takes half way to the new one ("Structures"); see HotstartProperty.
  std::vector<HotstartProperty> more{};
  // Gravity: with three time levels a cell dry at the old level holds there the water it keeps,
  // at rest, as the next step takes it (flow_update), not the level it followed.
  double grav = 9.81;
};

// The hot-start file, when due in the step from prev_sec to now_sec: "Water_Pressure",
// "Water_Elevation", "Current_Velocity", then what the next step reads besides ("Wet",
// "Total_Depth", "Hdry",
// "Flux1".."FluxN", and with three time levels "Old_Water_Pressure", "Old_Current_Velocity",
// "Old_Total_Depth"; "Gradient_U", "Gradient_V", "Gradient_Uhat", "Gradient_Vhat",
// "Gradient_Dap", "Gradient_Pressure_Correction"; "Eddy_Viscosity" and
// "Eddy_Viscosity_Face1".."Eddy_Viscosity_FaceN"; on a mesh "Face_Bed1".."Face_BedN"); on a mesh
// every field follows once more as cell values under "Cells/". The step control follows in
// "Run_Clock". Every value in double precision, stamped with the actual time.
void hotstart_write(const HotstartSettings& s, const HotstartFields& x, double prev_sec,
                    double now_sec, double base_step_sec, Diag& d);
// The same file at once, stamped with the time t (hours): no test of the output times and no
// message.
void hotstart_write_now(const HotstartSettings& s, const HotstartFields& x, double t, Diag& d);

// The initial condition of a hot start read from `ic_file` into the flow state: a model data
// file (extension beginning "h5") or an ASCII dataset file. The file is opened read-only where
// it is; on a mesh the face beds of the grid come from it too. Afterwards hot_start_time holds the
// last time of the water-level results in `o`. An ASCII file's last time, turned from its time
// units into hours, goes to `timehrs` (the start time is chosen afterwards); time units that are no
// time stop the run.
void hotstart_read_ic(HotstartSettings& s, const OutputSettings& o, GridGeometry& g, FlowState& f,
                      double grav, double& timehrs, Diag& d);
// The salinity of the initial-condition file (a model data file) into sal, and its older level
// "Old_Salinity" into sal1 when the file holds it (else sal1 = sal). A file without "Salinity"
// gives a warning and zero salinity.
void hotstart_read_salinity(const HotstartSettings& s, const GridGeometry& g, Array1<double>& sal,
                            Array1<double>& sal1, Diag& d);
// One scalar dataset of the initial-condition file (a model data file) into a (the cells' values
// on a mesh, where the file keeps them); the path read, or empty when the file holds none.
std::string hotstart_read_dataset(const HotstartSettings& s, const GridGeometry& g,
                                  const std::string& name, Array1<double>& a, Diag& d);
// The property `name` of the group `group` of the initial-condition file; empty when it holds
// none. A value that is not a number stops the run, naming the file, property and entry.
std::vector<double> hotstart_read_property(const HotstartSettings& s, const std::string& group,
                                           const std::string& name, Diag& d);
// Every active cell's value of a field read from an initial-condition file is a number within
// [lo, hi]; otherwise the run stops naming the file, the dataset, the cell and the value.
void check_numbers(const std::string& file, const GridGeometry& g, const std::string& path,
                   const Array1<double>& a, Diag& d,
                   double lo = -std::numeric_limits<double>::infinity(),
                   double hi = std::numeric_limits<double>::infinity());

// The model's state on its way to a failure: the flow fields as one time step of the debug
// datasets of the diagnostics result file under the label + "_diag/", the water level computed
// apart (p/g in wet cells, -999 in dry ones); on a mesh with SUPER ASCII on, the main fields as
// ASCII dataset files beside the control file as well.
struct DebugFields {
  const GridGeometry& g;
  const FlowState& f;
  double gravinv = 0.0;
  double timehrs = 0.0;
  bool debug_mode = false;
  // The wind stress in force: the curves' one value everywhere, else the per-cell stress of
  // gridded files or stations ("Wind_Stress_Debug"); neither, no wind dataset.
  bool wind_curve = false;
  bool wind_cells = false;
  double tauwindx_const = 0.0, tauwindy_const = 0.0;
  const Array1<double>* tauwindx = nullptr;
  const Array1<double>* tauwindy = nullptr;
  // The wave fields when the waves are steered or read from datasets (not constant waves).
  const WaveFields* waves = nullptr;
  // With sediment transport: the totals, the first class's correction factors, the adaptation
  // lengths (adaptation method 5 or more) and the grain sizes (multi-size runs), in file order.
  struct Sediment {
    const Array1<double>* ct = nullptr;
    const Array1<double>* ctstar = nullptr;  // none with the EXNER formulation
    const Array1<double>* qtx = nullptr;
    const Array1<double>* qty = nullptr;
    const Array1<double>* alphat = nullptr;
    const Array1<double>* vlsus = nullptr;
    const Array1<double>* vltot = nullptr;
    const Array1<double>* beta_t = nullptr;
    const Array1<double>* beta_s = nullptr;
    struct Named {
      std::string name;
      const Array1<double>* mm = nullptr;
    };
    std::vector<Named> grain_sizes;  // "D50", then "D16" and "D84" or "D35" and "D90", mm
  };
  const Sediment* sed = nullptr;
};
void debug_output(const OutputSettings& o, const DebugFields& x, Diag& d);

// What a flow marker file (.flp) switches: a cold start, SUPER ASCII and Tecplot output on, and
// no ASCII input files.
inline void output_apply_flow_marker(OutputSettings& o, HotstartSettings& h) {
  h.cold_start = true;
  o.global_super_ascii = true;
  o.global_tecplot_files = true;
  o.write_ascii_input_files = false;
}

}  // namespace kav
