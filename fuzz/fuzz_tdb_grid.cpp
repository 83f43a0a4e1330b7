// The reader tdb_grid_extract: one constituent grid file of a regular-grid tidal database,
// interpolated to points on, beside and far off the grid, read both as a LEPROVOST file and as a
// FES2004 file (which skips two lines after every row and shifts the grid by a turn).
#include <filesystem>

#include "fuzz_input.h"
#include "tides/tidal_db.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  const std::string path = fuzz::write_input("M2.legi", data, size);
  fuzz::write_input("M2_fes2004.asc", data, size);
  // The file is "<path>M2.legi": the database path is what comes before the short name.
  const std::string dbpath = path.substr(0, path.size() - std::string("M2.legi").size());
  const std::string dir = std::filesystem::path(path).parent_path().string() + "/";
  fuzz::scratch_files.note(dir + "LEPROVOST_M2_Amp.xyz");
  fuzz::scratch_files.note(dir + "LEPROVOST_M2_Pha.xyz");
  fuzz::scratch_files.note(dir + "FES2004_M2_Amp.xyz");
  fuzz::scratch_files.note(dir + "FES2004_M2_Pha.xyz");
  Array1<double> x(4), y(4);
  const double px[] = {10.0, 359.9, -1.0e30, 0.0};
  const double py[] = {40.0, 41.0, 5.0, 1.0e30};
  for (int i = 1; i <= 4; ++i) {
    x(i) = px[i - 1];
    y(i) = py[i - 1];
  }
  for (const char* db : {"LEPROVOST", "FES2004"})
    fuzz::run_reader([&] { tdb_grid_extract(q.d, db, dbpath, x, y, {"M2"}, dir); });
  return 0;
}
