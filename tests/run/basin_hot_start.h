#pragma once
// The basin example's first hour, which writes its hot-start file at 1 hour, shared by the tests
// that continue it: each takes a copy of the run's folder and continues it there.
#include <filesystem>
#include <string>

#include "support/program_case.h"
#include "support/shared_runs.h"
#include "support/temp_dir.h"

namespace kav::testing {

// The example's cards after its own (one thread, which a continuation keeps): a save point in the
// middle of the basin, recorded every step, besides the example's observation cells.
inline const std::string kBasinSavePoint =
    "SAVE_POINT Middle 0 401500.0 3301000.0 HYDRO\nHYDRO_OUTPUT_INTERVAL 60 sec\n";

// The basin example run to 1 hour with the default IMPLICIT_WEIGHTING_FACTOR (0: two time
// levels, so that its hot-start file "Hot_Start.h5" holds no older level), copied into `into`:
// the control file case.kvcards, the grid and the wind, the run's result files.
inline void basin_first_hour(const TempDir& into) {
  TempDir t;
  copy_example(t, "basin",
               {{"SIMULATION_DURATION         6.0    hrs", "SIMULATION_DURATION 1.0 hrs"},
                {"NUM_THREADS                 2", "NUM_THREADS 1"},
                {"basin.kvcards", "case.kvcards"}},
               kBasinSavePoint + "HOT_START_TIME 1.0 hrs\n");
  const SharedRun run = shared_run(t);
  ASSERT_EQ(run.status, 0) << run.screen();
  ASSERT_TRUE(std::filesystem::exists(run.file("Hot_Start.h5"))) << run.screen();
  for (const auto& e : std::filesystem::directory_iterator(run.dir)) {
    const std::string name = e.path().filename().string();
    if (name == "done" || name == "case.key" || name == "status.txt" || name == "screen.txt" ||
        name.starts_with(".kav2d-"))
      continue;
    std::filesystem::copy_file(e.path(), into.path() / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// The control file of a continuation of the first hour from its hot-start file to `hours`, with
// `cards` added.
inline std::string basin_continued(const TempDir& t, double hours, const std::string& cards = "") {
  std::string text = read_file(t.file("case.kvcards"));
  text = replaced(text, "SIMULATION_DURATION 1.0 hrs",
                  "SIMULATION_DURATION " + std::to_string(hours) + " hrs");
  text = replaced(text, "HOT_START_TIME 1.0 hrs\n", "");
  const size_t end = text.find("END_PARAMETERS");
  t.write("case.kvcards", text.substr(0, end) + "INITIAL_CONDITION_FILE Hot_Start.h5\n" + cards +
                              text.substr(end));
  return "case.kvcards";
}

}  // namespace kav::testing
