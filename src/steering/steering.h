#pragma once
// Flow-wave coupling ("steering"): its settings and cards.
#include <string>

#include "core/card.h"
#include "core/diag.h"
#include "core/run_control.h"

namespace kav {

struct SteerSettings {
  int steer_cycle = 0;
  double steering_interval = -1.0;  // seconds; negative: not set
  bool temporal_wave_interpolation = true;
  int flow_to_wave_water_elevation = 3;   // 0..3
  int flow_to_wave_current_velocity = 1;  // 0..1
  int flow_to_wave_bed_elevation = 1;     // 0..2
  double flow_to_wave_extrapolation_distance = 0.0;
  int flow_to_wave_extrapolation_mode = 2;
  double wave_to_flow_extrapolation_distance = 0.0;
  int wave_to_flow_extrapolation_mode = 2;
  int wave_breaking_smooth_iter = 3;
  int wave_dissipation_smooth_iter = 3;
  int wave_stress_smooth_iter = 1;
  int wave_period_smooth_iter = 4;
  double steer_tol = 0.001;
  std::string wave_height_dataset, wave_period_dataset, wave_direction_dataset, wave_diss_dataset,
      wave_rstress_dataset;
};

// Defaults of the steering and of the run-control fields it owns (run mode 3, no flow, no
// steering, blank paths).
void steer_default(RunControl& run, SteerSettings& s);
// The pre-scan reader: takes a steering card's values; ignores every other card.
void steer_cards(RunControl& run, SteerSettings& s, Diag& d, const Card& c);
// The card pass: claims KAV_VERSION and the steering cards (already read) without reading them.
bool steer_cards_check(const Card& c);
// The steering part of the run summary.
void steer_print(const RunControl& run, const SteerSettings& s, Diag& d);

// Method words of the flow-to-wave cards.
int steer_water_level_method(const std::string& word);
int steer_current_method(const std::string& word);
int steer_bed_method(const std::string& word);

}  // namespace kav
