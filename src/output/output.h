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
  bool cold_start = true;
  bool hot_start_out = false;
  std::string hot_start_file;
  double hot_start_time = -1.0;  // hours; the time of an initial condition read, -1 when none
  bool initial_condition_read = false;
};

inline void output_default(OutputSettings& s) {
  s = OutputSettings{};
}
// The output cards known so far: the grid dump switches.
bool output_cards(OutputSettings& s, Diag& d, const Card& c, ControlFile& cf);
inline void output_print(const OutputSettings&, Diag&) {}
inline void hotstart_default(HotstartSettings& s) {
  s = HotstartSettings{};
}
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
