#pragma once
// The program run on a control file of a temporary folder, the small basin with an inactive cell
// and a dry bank that the result-file programs run on, and the basin with a dry bank whose fields
// the text-output tests set by hand.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "flow/flow_case.h"
#include "support/temp_dir.h"

namespace kav::test {

// Runs kav2d on the control file, its screen into "screen.txt"; the exit status.
inline int run_program(const testing::TempDir& t, const std::string& control) {
  const std::string cmd = std::string(KAV2D_PATH) + " " + t.file(control) + " < /dev/null > " +
                          t.file("screen.txt") + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A basin of 4 by 3 cells of 100 m, 3 m deep: cell 1 inactive, cell 12 a dry bank above the water.
inline std::string bank_grid() {
  std::string t = "GRID_NUMBER_CELLS_X 4\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n";
  t += "100\n100\n100\n100\nGRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n100\n100\n100\n";
  t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
  for (int n = 1; n <= 12; ++n) t += n == 12 ? "-1.0\n" : "3.0\n";
  t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int n = 1; n <= 12; ++n) t += n == 1 ? "0\n" : "1\n";
  return t + "GRID_ACTIVITY_END\n";
}

// A basin of 5 by 4 cells of 10 m, 2 m deep, with a dry bank at cell 7, set up at rest with the
// given cards after the basic ones.
inline constexpr int kNx = 5, kNy = 4, kBank = 7;
inline void bank_basin_setup(FlowCase& c, const std::string& cards) {
  c.write("case.cart", cart_grid(kNx, kNy, 10.0, 10.0, [](int i, int j) {
            return (j - 1) * kNx + i == kBank ? -1.0 : 2.0;
          }));
  c.setup("KAV_VERSION 4.1\nGRID_FILE case.cart\n" + basic_cards(60.0) + cards);
  c.set_level([](double, double) { return 0.0; });
}

}  // namespace kav::test
