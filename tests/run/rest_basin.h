#pragma once
// A closed basin at rest, run by kav2d: no boundary, no wind, no initial condition, so no water
// moves. 30 by 20 cells of 100 m, the bed sloping from 10 m deep in the west to 2 m in the east;
// half a day in steps of 10 minutes, water level, current and eddy viscosity every hour.
#include <string>

#include "flow/flow_case.h"
#include "support/temp_dir.h"

namespace kav::test {

inline std::string rest_basin_grid() {
  return cart_grid(30, 20, 100.0, 100.0, [](int i, int) { return 10.0 - 8.0 * (i - 1) / 29.0; });
}

// The control file; its grid file is "basin.cart".
inline std::string rest_basin_cards() {
  return "KAV_VERSION                 4.1\n"
         "GRID_FILE                   basin.cart\n"
         "HYDRO_TIMESTEP              600.0  sec\n"
         "SIMULATION_DURATION         12.0   hrs\n"
         "RAMP_DURATION               0.1    days\n"
         "STARTING_DATE_TIME          2014-11-14 00:00:00\n"
         "NUM_THREADS                 2\n"
         "SIMULATION_LABEL            basin\n"
         "TIME_LIST_1                 1  0.0  12.0  1.0\n"
         "WSE_OUT_TIMES_LIST          1\n"
         "VEL_OUT_TIMES_LIST          1\n"
         "EDDY_OUT_TIMES_LIST         1\n"
         "END_PARAMETERS\n";
}

// Writes "basin.cart" and "basin.kvcards" into t.
inline void write_rest_basin(const testing::TempDir& t) {
  t.write("basin.cart", rest_basin_grid());
  t.write("basin.kvcards", rest_basin_cards());
}

}  // namespace kav::test
