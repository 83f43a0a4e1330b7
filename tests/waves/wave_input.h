#pragma once
// The wave datasets' input of the tests: the five datasets of one group, without smoothing.
#include <string>

#include "waves/waves.h"

namespace kav::testing {

// The five datasets of the group "Waves" in the file `file`, without smoothing.
inline WaveDatasetInput wave_input_of(const std::string& file) {
  WaveDatasetInput in;
  in.file = file;
  in.height = "Waves/Height";
  in.period = "Waves/Period";
  in.direction = "Waves/Direction";
  in.diss = "Waves/Diss";
  in.rstress = "Waves/Stress";
  in.breaking_smooth_iter = in.dissipation_smooth_iter = in.stress_smooth_iter =
      in.period_smooth_iter = 0;
  return in;
}

}  // namespace kav::testing
