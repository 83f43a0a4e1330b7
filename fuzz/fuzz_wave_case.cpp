/*
 * Lays down the fixed case files, then the input under its name, and runs the model inside
 * run_reader so a FatalError ends the input quietly; the folder is cleared on both sides.
 */
#include "fuzz_wave_case.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fuzz_input.h"
#include "wave_model/wave_model.h"

namespace kav::fuzz {

void wave_case_run(const std::string& name, const std::string& options, WaveFuzzRun run,
                   const uint8_t* data, size_t size) {
  // static: the first call's name fixes the folder, which holds because each target always passes
  // the same name.
  static const std::string dir = scratch_path("wave_" + name) + "/";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  auto put = [&](const std::string& file, const char* text, size_t n) {
    std::ofstream f(dir + file, std::ios::binary | std::ios::trunc);
    f.write(text, static_cast<std::streamsize>(n));
  };
  auto put_text = [&](const std::string& file, const std::string& text) {
    put(file, text.data(), text.size());
  };
  put_text("case.sim", "KAV       0.0 0.0 0.0\n");
  put_text("options.std", options);
  put_text("dep.in", "4 3 10.0\n6 5 4 3\n6 5 4 3\n6 5 4 3\n");
  put_text("spec.in", "3 2\n0.05 0.1 0.15\n1 0 0 0.1 0\n0.1 0.2\n0.3 0.4\n0.1 0.1\n");
  // Written last, so a name such as dep.in or options.std replaces the fixed file of that name.
  put(name, reinterpret_cast<const char*>(data), size);
  {
    QuietDiag q;
    run_reader([&] {
      WaveModel w;
      WaveRunContext ctx;
      ctx.run_mode = 1;
      ctx.work_dir = dir;
      ctx.sim_arg = dir + "case.sim";
      if (run == WaveFuzzRun::kSimFile)
        wave_sim_read(w, ctx.sim_arg, q.d);
      else if (run == WaveFuzzRun::kStart)
        wave_model_start(w, ctx, q.d);
      else
        wave_model_run(w, ctx, q.d);
    });
  }
  std::filesystem::remove_all(dir, ec);
}

}  // namespace kav::fuzz
