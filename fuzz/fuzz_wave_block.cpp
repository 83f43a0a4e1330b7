// The result writer's reading of "block.dat" on a small wave grid.
#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "wave_model/wave_model.h"

using namespace kav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietDiag q;
  // The writer looks for "block.dat" by that name in the run's folder.
  const std::string dir = fuzz::scratch_path("wave") + "/";
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir + "block.dat", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fuzz::run_reader([&] {
    WaveModel w;
    w.wave_ni = 4;
    w.wave_nj = 3;
    for (auto* a : {&w.wave_depth, &w.wave_grid_aux, &w.wave_eta_in, &w.wave_eta, &w.wave_curr_u,
                    &w.wave_curr_v})
      a->resize(5, 4, 0.0);
    w.wave_dx.resize(5, 10.0);
    w.wave_dy.resize(4, 10.0);
    WaveRunContext ctx;
    ctx.work_dir = dir;
    wave_pass_reset(w, ctx, q.d);
    w.wave_out_nj = 4;
    w.wave_out_ni = 3;
    w.wave_col_vary2.fill(1);
    w.wave_block_found = 1;
    w.wave_pass_propagated = false;
    wave_output_write(w, ctx, q.d);
  });
  return 0;
}
