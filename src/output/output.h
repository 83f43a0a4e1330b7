#pragma once
// Output, statistics and hot start: the settings the rest of the program reads.
#include <string>

#include "core/card.h"
#include "core/diag.h"

namespace kav {

struct OutputSettings {
  bool global_super_ascii = false;
  bool global_tecplot_files = false;
  bool write_ascii_input_files = false;
  // Grid dumps of an unstructured mesh.
  bool output_cell_to_cell = false;
  bool output_cell_to_node = false;
  bool output_node_to_cell = false;
  bool output_geo_cells = false;
  bool obs_cells_on = false;
  bool save_points_on = false;
};

struct HotstartSettings {
  bool cold_start = true;  // false: the run starts from the initial-condition file
  // The initial condition: its file ("NONE" after a NONE or DEFAULT value), the group in front of
  // its dataset names, and its time in hours (not given while not above -1e-20).
  std::string ic_file = "Initial_Cond_File.h5";
  std::string ic_path = "Datasets/";
  double ic_time = -999.0;
  // Hot-start output: at one time, every interval, or both (hours).
  bool hot_start_out = false;
  bool hot_start_at_time = false;
  double hot_start_out_time = 0.0;
  bool hot_start_recurring = false;
  double hot_start_interval = 0.0;
  std::string hot_start_file = "Hot_Start.h5";  // the control file's folder in front by default
  std::string hot_start_path = "Datasets/";
  double hot_start_time = -1.0;  // hours; the time of an initial condition read, -1 when none
  bool initial_condition_read = false;
};

inline void output_default(OutputSettings& s) {
  s = OutputSettings{};
}
// The output cards known so far: the grid dump switches.
bool output_cards(OutputSettings& s, Diag& d, const Card& c, ControlFile& cf);
inline void output_print(const OutputSettings&, Diag&) {}
// The defaults; the hot-start file lies in the control file's folder `flow_path`.
inline void hotstart_default(HotstartSettings& s, const std::string& flow_path) {
  s = HotstartSettings{};
  s.hot_start_file = flow_path + s.hot_start_file;
}
// The initial-condition and hot-start cards. File names without a folder get `flow_path` in
// front; a date of the initial condition counts in hours from `start_time_ref`, the start of the
// run (a day count) as the cards read so far set it.
bool hotstart_cards(HotstartSettings& s, Diag& d, const Card& c, ControlFile& cf,
                    const std::string& flow_path, double start_time_ref);
inline void hotstart_print(const HotstartSettings&, Diag&) {}

// Simulation statistics: not part of this version yet.
struct StatSettings {};
inline void stat_default(StatSettings& s) {
  s = StatSettings{};
}
inline bool stat_cards(StatSettings&, Diag&, const Card&, ControlFile&) {
  return false;
}
inline void stat_print(const StatSettings&, Diag&) {}

// What a flow marker file (.flp) switches: a cold start, SUPER ASCII and Tecplot output on, and
// no ASCII input files.
inline void output_apply_flow_marker(OutputSettings& o, HotstartSettings& h) {
  h.cold_start = true;
  o.global_super_ascii = true;
  o.global_tecplot_files = true;
  o.write_ascii_input_files = false;
}

}  // namespace kav
