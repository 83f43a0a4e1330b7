// The trims of a continuation (tecplot_restart, super_files_restart, obs_cells_restart,
// save_points_restart, keep_earlier_lines of the structures' logs) and the set-up's part of it
// (obs_cell_file_continue, save_point_file_continue) on a result file of any content; the first
// byte sets the hot-start time.
// The file is cut in place, so a trim may only shorten it and add what it writes after the cut.
#include <cstdlib>

#include "fuzz_input.h"
#include "output/global_output.h"
#include "output/output.h"
#include "output/text_file_internal.h"
#include "output/text_output.h"
#include "structures/struct_internal.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const double hours = 0.25 * (data[0] % 12);
  fuzz::QuietDiag q;
  const std::string prefix = fuzz::scratch_path("trim");
  const std::string file = prefix + "_eta.dat";
  fuzz::scratch_files.note(file);
  const std::string index = fuzz::write_input("trim_sol.sup", nullptr, 0);
  std::ofstream(index) << "SUPER\nDATA    \"" << file << "\"\n";
  OutputSettings s;
  s.tecplot_his_file = file;
  ObsCellGroup& obs = s.obs_groups[0];
  obs.on = true;
  obs.cells.assign(data[0] % 2 == 0 ? 2 : 300, 1);
  obs.file_names = {file};
  obs.file_on = {true};
  SavePointGroup& sp = s.save_point_groups[0];
  sp.on = true;
  sp.vars.assign(1, SavePointVar{});
  sp.vars[0].kind = data[0] % 3 == 0 ? 2 : 1;
  sp.points.assign(data[0] % 5 == 0 ? 200 : 1, SavePoint{});
  sp.file_names = {file};
  // `added`: what the call writes beyond what the file held (a series' header).
  const auto each = [&](auto trim, size_t added = 0) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    fuzz::run_reader(trim);
    // At most a closing line and the headers of the records, never more than the file held.
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > size + 8 + added) std::abort();
  };
  each([&] { tecplot_restart(s, hours, q.d); });
  each([&] { super_files_restart(prefix, hours, q.d); });
  each([&] { obs_cells_restart(s, hours, q.d); });
  each([&] { save_points_restart(s, hours, q.d); });
  each([&] { keep_earlier_lines(file, hours, q.d); });
  each([&] { save_point_file_continue(file, q.d); });
  const std::string header = "% time(hrs)         1         2\n";
  each([&] { obs_cell_file_continue(file, header, 1, q.d); }, header.size());
  return 0;
}
