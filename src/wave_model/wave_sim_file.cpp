// The wave simulation file: grid placement and the name table.
#include <cmath>
#include <filesystem>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

const char* const kDefaults[21] = {
    "",           "options.std",     "dep.in",       "current.in",  "spec.in",      "wavfld",
    "selhts.out", "spec.out",        "nest.out",     "break",       "radstress",    "struct.dat",
    "eta.in",     "mud.dat",         "friction.dat", "forward.dat", "backward.dat", "wave.spc",
    "wind.dat",   "kav-wave_out.h5", "setup.wav"};

struct Keyword {
  const char* word;
  int entry;
};

// SPEC2 stands before SPEC: a field beginning "SPEC2" is the second wave file.
const Keyword kKeywords[] = {
    {"OPTS", kWaveOpts}, {"CURR", kWaveCurr},   {"SPEC2", kWaveSpec2}, {"SPEC", kWaveSpec},
    {"WAVE", kWaveWave}, {"OBSE", kWaveObse},   {"NEST", kWaveNest},   {"RADS", kWaveRads},
    {"FRIC", kWaveFric}, {"FREF", kWaveFref},   {"BREF", kWaveBref},   {"WIND", kWaveWind},
    {"KORA", kWaveKora}, {"SELHT", kWaveSelht}, {"BREAK", kWaveBreak}, {"STRUC", kWaveStruc},
    {"DEP", kWaveDep},   {"SUR", kWaveSur},     {"ETA", kWaveSur},     {"MUD", kWaveMud}};

// Up to and including the last "/", else the last "\".
std::string directory_part(const std::string& path) {
  size_t p = path.find_last_of('/');
  if (p == std::string::npos) p = path.find_last_of('\\');
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string name_part(const std::string& path) {
  return path.substr(directory_part(path).size());
}

}  // namespace

void wave_sim_read(WaveModel& w, const std::string& sim_name, Diag& d) {
  for (int e = 1; e <= 20; ++e) w.wave_file_names[static_cast<size_t>(e)] = kDefaults[e];
  w.sim_name = sim_name;
  if (sim_name.compare(0, 4, "none") == 0) return;

  WaveFile f;
  std::error_code ec;
  if (std::filesystem::exists(sim_name, ec) && !std::filesystem::is_regular_file(sim_name, ec) &&
      !std::filesystem::is_directory(sim_name, ec))
    diag_error(d, {"The wave simulation file is not a regular file: " + sim_name,
                   "  Named by the card WAVE_SIM_FILE or the command line"});
  if (!f.open(sim_name))
    diag_error(d, {"Cannot open the wave simulation file: " + sim_name,
                   sim_name.empty() || sim_name.back() == '/' || sim_name.back() == '\\'
                       ? "  No file is named: the card WAVE_SIM_FILE names it"
                       : "  Named by the card WAVE_SIM_FILE or the command line"});
  std::string header;
  if (!f.line(header)) return;  // an empty file: the defaults

  // The numbers stand in columns 11 to 90; a placement read only in part would put the grid in
  // a wrong place, so all three are read or the run stops.
  const auto tok = split_values(wave_columns(header, 11, 90));
  double v[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 3; ++k) {
    if (static_cast<int>(tok.size()) <= k || !parse_real(tok[static_cast<size_t>(k)], v[k]))
      diag_error(d, {"The header of the wave simulation file needs x0, y0 and the azimuth in "
                     "columns 11 to 90",
                     "  File: " + sim_name + ", line 1: \"" + rtrim(header) + "\""});
  }
  // A place beyond 100,000 km or a turn beyond a full circle either way is a slip of the pen: the
  // grids would not overlap and the coupled run would end as a divergence naming nothing.
  const char* names[3] = {"x0", "y0", "the azimuth"};
  const double limits[3] = {1e8, 1e8, 360.0};
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(v[k]) <= limits[k]))
      diag_error(d, {std::string("The header of the wave simulation file gives ") + names[k] +
                         " beyond " + wave_num(limits[k]) + ": " + tok[static_cast<size_t>(k)],
                     "  File: " + sim_name + ", line 1: \"" + rtrim(header) + "\""});
  w.wave_x0 = v[0];
  w.wave_y0 = v[1];
  w.wave_azimuth = v[2];
  w.wave_sin_azimuth = std::sin(w.wave_azimuth * w.wave_deg2rad);
  w.wave_cos_azimuth = std::cos(w.wave_azimuth * w.wave_deg2rad);

  const std::string key = wave_columns(header, 1, 6);
  const bool accepted = key.compare(0, 6, "TORNEL") == 0 || key.compare(0, 5, "VESKO") == 0 ||
                        key.compare(0, 3, "KAV") == 0;
  std::string kora_value;
  if (accepted) {
    std::string line;
    while (f.line(line)) {
      const std::string field = wave_columns(line, 1, 6);
      for (const auto& k : kKeywords) {
        const std::string word = k.word;
        if (field.compare(0, word.size(), word) != 0) continue;
        std::string value = line.size() > 6 ? line.substr(6) : std::string();
        const size_t first = value.find_first_not_of(' ');
        value = first == std::string::npos ? std::string() : rtrim(value.substr(first));
        w.wave_file_names[static_cast<size_t>(k.entry)] = value;
        if (k.entry == kWaveKora) kora_value = value;
        break;
      }
    }
  } else {
    diag_warning(d, {"The wave simulation file's header keyword \"" + rtrim(key) +
                         "\" is not TORNEL, VESKO or KAV: its file names are not read",
                     "  File: " + sim_name});
  }

  // Names lie beside the simulation file, whatever directory a keyword line gives.
  const std::string dir = directory_part(sim_name);
  for (int e = 1; e <= 18; ++e) {
    auto& n = w.wave_file_names[static_cast<size_t>(e)];
    n = dir + name_part(n);
  }
  std::string kora = name_part(kora_value);
  if (!kora.empty()) kora = kora.substr(0, kora.find('.')) + "_out.h5";
  if (kora.empty() || kora == "_out.h5") kora = kDefaults[kWaveKora];
  w.wave_file_names[kWaveKora] = dir + kora;
}

std::string wave_sim_name_arg(const WaveRunContext& ctx, Diag& d) {
  if (ctx.sim_arg.empty()) return "none";
  if (file_exists(ctx.sim_arg)) return ctx.sim_arg;
  wave_screen(d,
              {"!ERROR - Simulation file \"" + rtrim(ctx.sim_arg) + "\" not found, use defaults."});
  return "none";
}

std::string wave_sim_name_steer(const WaveRunContext& ctx) {
  return rtrim(ctx.wave_path) + ctx.wave_sim_file;
}

}  // namespace kav
