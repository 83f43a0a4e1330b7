// No run writes, removes or appends to one of its input files: a file the run would write that
// is an input (named on a card, inside a block, by the wave simulation file, through a link or
// "./") stops the run at set-up with the output and the input named, exit status 1, and every
// file of the case left byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/program_case.h"

namespace kav {
namespace {

using testing::TempDir;

struct GuardCase {
  const char* what;
  std::string example;                                     // folder under examples/
  std::vector<std::pair<std::string, std::string>> renames;  // input files renamed (and on cards)
  std::string cards;                                       // lines added before END_PARAMETERS
  std::vector<std::string> expected;                       // texts of the error on the screen
  std::pair<std::string, std::string> link = {};           // a link and the file it leads to
  std::pair<std::string, std::string> extra = {};          // a further input file and its text
};

// Copies the example with its files renamed, the further input file and the link.
std::string copy_case(const TempDir& t, const GuardCase& c) {
  const std::string control = testing::copy_example(t, c.example, c.renames, c.cards);
  if (!c.extra.first.empty()) t.write(c.extra.first, c.extra.second);
  if (!c.link.first.empty())
    std::filesystem::create_symlink(t.file(c.link.second), t.file(c.link.first));
  return control;
}

TEST(InputGuard, AnOutputThatIsAnInputStopsTheRunAndLeavesEveryFileAsItWas) {
  const std::vector<GuardCase> cases = {
      {"hot-start file is the control file",
       "channel",
       {},
       "HOT_START_FILE channel.kvcards\nHOT_START_TIME 1.0\n",
       {"ERROR: The hot-start file is an input file of the run:", "channel.kvcards",
        "Give another name on the card HOT_START_FILE"}},
      {"hot-start file is a boundary ID file, written with ./",
       "channel",
       {},
       "HOT_START_FILE ./channel_west.bid\nAUTO_HOT_START_INTERVAL 1.0\n",
       {"ERROR: The hot-start file is an input file of the run:", "channel_west.bid"}},
      {"hot-start file is a link to the grid",
       "channel",
       {},
       "HOT_START_FILE restart.h5\nHOT_START_TIME 1.0\n",
       {"ERROR: The hot-start file is an input file of the run:", "restart.h5",
        "Input file: ", "channel.cart"},
       {"restart.h5", "channel.cart"}},
      {"boundary ID file named like the diagnostic data file",
       "estuary",
       {{"estuary_bounds.h5", "estuary_diag.h5"}},
       "",
       {"ERROR: The result file is an input file of the run:", "estuary_diag.h5"}},
      {"boundary ID file named like the water level results",
       "estuary",
       {{"estuary_bounds.h5", "estuary_wse.h5"}},
       "",
       {"ERROR: The result file of group WSE is an input file of the run:", "estuary_wse.h5",
        "WSE_OUT_TIMES_LIST"}},
      {"boundary ID file named like the salinity results",
       "estuary",
       {{"estuary_bounds.h5", "estuary_salt.h5"}},
       "",
       {"ERROR: The result file of group SALT is an input file of the run:", "estuary_salt.h5"}},
      {"boundary ID file named like the statistics file",
       "estuary",
       {{"estuary_bounds.h5", "estuary_stat.h5"}},
       "",
       {"ERROR: The statistics file is an input file of the run:", "estuary_stat.h5"}},
      {"initial condition named like the SUPER ASCII points",
       "channel",
       {},
       "GLOBAL_SUPER_ASCII ON\nINITIAL_CONDITION_FILE channel.xy\n",
       {"ERROR: The result file is an input file of the run:", "channel.xy"},
       {},
       {"channel.xy", "SCAT2D\n"}},
      {"initial condition named like the SUPER ASCII index",
       "channel",
       {},
       "GLOBAL_SUPER_ASCII ON\nINITIAL_CONDITION_FILE channel_sol.sup\n",
       {"ERROR: The result file is an input file of the run:", "channel_sol.sup"},
       {},
       {"channel_sol.sup", "SUPER\n"}},
      {"flux series named like the diagnostic file",
       "channel",
       {{"channel_flux.xys", "KAV_DIAG.txt"}},
       "",
       {"ERROR: The diagnostic file is an input file of the run:", "KAV_DIAG.txt"}},
      {"diagnostic file is a series named inside a block",
       "channel",
       {},
       "DIAGNOSTIC_FILE channel_flux.xys\n",
       {"ERROR: The diagnostic file is an input file of the run:", "channel_flux.xys",
        "Give another name on the card DIAGNOSTIC_FILE"}},
      {"diagnostic file is the wave model's depth file",
       "coupled",
       {},
       "DIAGNOSTIC_FILE dep.in\n",
       {"ERROR: The diagnostic file is an input file of the run:", "dep.in"}},
      {"diagnostic file is the wave model's options file",
       "coupled",
       {},
       "DIAGNOSTIC_FILE options.std\n",
       {"ERROR: The diagnostic file is an input file of the run:", "options.std"}},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    testing::expect_clear_stop(t, copy_case(t, c), c.expected);
  }
}

}  // namespace
}  // namespace kav
