// A continuation from a hot-start file at T cuts each text result file at T. What a kill can have
// left in a file is every record up to T whole (each was written before the hot-start file), then
// any beginning of what the run wrote after it: records after T, or the run's closing lines. So
// wherever the kill cut the file, the continuation must go on from what it goes on from in the
// file of a run that stopped at T: the reference is that run's file, as the program wrote it.
//
// Each kind of text file the continuation cuts is taken from two runs of a small structures case
// (a run that stopped at T, and one that went on past it), cut at every byte from the end of its
// records at T to its end, and made ready for the continuation by the routines the continuation
// calls. Then the structures example, killed as a user found it (one byte into the next step, the
// next zone's title, the closing line), is continued through kav2d from its hot-start file: every
// text file must equal, byte for byte, that of the continuation of the uncut files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "output/output.h"
#include "output/text_file_internal.h"
#include "output/text_output.h"
#include "structures/struct_internal.h"
#include "support/captured_diag.h"
#include "support/program_case.h"
#include "support/shared_runs.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::replaced;
using testing::TempDir;

std::string bytes_of(const fs::path& file) {
  std::error_code ec;
  std::string t(static_cast<size_t>(fs::file_size(file, ec)), '\0');
  if (ec) return {};
  std::ifstream(file, std::ios::binary).read(t.data(), static_cast<std::streamsize>(t.size()));
  return t;
}

void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// kav2d on `control` started in its folder, so that the files name one another without the folder
// and a copy of the folder is a case of its own.
int run_in(const fs::path& dir, const std::string& control) {
  const std::string cmd = "cd '" + dir.string() + "' && " + std::string(KAV2D_PATH) + " " +
                          control + " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The folder of a shared run of the case `files` (name, text) whose control file is `control`.
fs::path shared_case(const std::vector<std::pair<std::string, std::string>>& files,
                     const std::string& control) {
  std::string key = control + "\n";
  for (const auto& [name, text] : files) key += name + "\n" + text + "\n";
  return testing::shared_folder(key, [&](const fs::path& dir) {
    for (const auto& [name, text] : files) write_bytes(dir / name, text);
    std::ofstream(dir / "status.txt") << run_in(dir, control);
  });
}

// ---- Every cut of every kind of text file ----

// T, and the ends of the two runs, in hours.
constexpr double kT = 0.2, kPast = 0.4;

// A bay of 5 by 3 cells of 50 m behind a dyke in the third column, with a weir (its log fort.108)
// and a tide gate (fort.107) in it, the sea held at 0.5 m at the east end. Every text result:
// the SUPER ASCII and Tecplot histories (a zone every twelfth step of a minute: at 0, T and 2T),
// the water level, current and depth at a save point, and observation cells, 260 of them (the
// twelve bay and sea cells over and over), so that a record takes two lines.
std::vector<std::pair<std::string, std::string>> small_structures(double hours) {
  std::string grid =
      "GRID_TYPE RECTILINEAR\nGRID_ANGLE 0.0 deg\nGRID_ORIGIN_X 0.0 m\nGRID_ORIGIN_Y 0.0 m\n"
      "GRID_NUMBER_CELLS_X 5\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n";
  for (int i = 0; i < 5; ++i) grid += "50.0\n";
  grid += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n50.0\n50.0\n50.0\n"
          "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
  for (int c = 1; c <= 15; ++c) grid += "2.0\n";
  grid += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int c = 1; c <= 15; ++c) grid += c == 13 ? "0\n" : "1\n";
  grid += "GRID_ACTIVITY_END\n";
  std::string cells;
  for (int k = 0; k < 260; ++k) cells += std::to_string(1 + k % 12) + "\n";
  const std::string cards =
      "KAV_VERSION 4.1\nGRID_FILE small.cart\nHYDRO_TIMESTEP 60.0 sec\n"
      "SIMULATION_DURATION " + std::to_string(hours) + " hrs\n"
      "RAMP_DURATION 0.01 days\nSTARTING_DATE_TIME 2014-11-14 00:00:00\nNUM_THREADS 1\n"
      "MANNINGS_N_CONSTANT 0.025\n"
      "BOUNDARY_BEGIN\nCELLSTRING small_sea.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.5\nWSE_END\n"
      "BOUNDARY_END\n"
      "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 1\nCELLS 3\nDISTRIBUTION_COEFFICIENT 1.0\n"
      "ORIENTATION 4\nTYPE 1\nFLOW_COEFFICIENT 0.544 0.544\nCREST_ELEVATION -0.5\nMETH 1\n"
      "WEIR_END\n"
      "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 1\nCELLS 8\n"
      "DISTRIBUTION_COEFFICIENT 1.0\nORIENTATION 2\nFLOW_COEFFICIENT 0.6 0.6\nOPEN_HEIGHT 1.0\n"
      "BOTTOM_ELEVATION -2.0\nMETH 1\nSCHEDULE_BEGIN\nOPERATION_TYPE EBB\nSCHEDULE_END\n"
      "TIDE_GATE_END\n"
      "TIME_LIST_1 1 0.0 0.4 0.1\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
      "GLOBAL_SUPER_FILES ON\nGLOBAL_TECPLOT_FILES ON\n"
      "ELEV_OBS_CELLS_BEGIN\n" + cells + "ELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 360.0\n"
      "SAVE_POINT Bay 0 25.0 75.0 HYDRO\nHYDRO_OUTPUT_INTERVAL 360.0 sec\n"
      "HOT_START_TIME 0.2 hrs\nEND_PARAMETERS\n";
  return {{"small.cart", grid}, {"small_sea.bid", "1\n3\n5 10 15\n"}, {"small.kvcards", cards}};
}

// A folder for the cuts, which write and cut a file thousands of times: in memory where the
// machine has a tmpfs at /dev/shm (a disk's journal makes each cut cost several times as much).
class CutFolder {
 public:
  CutFolder() {
    std::error_code ec;
    const fs::path shm = "/dev/shm";
    const fs::path base = fs::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0
                              ? shm
                              : fs::temp_directory_path();
    path_ = base / ("kav_cuts_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    fs::create_directories(path_);
  }
  ~CutFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  CutFolder(const CutFolder&) = delete;
  CutFolder& operator=(const CutFolder&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
  static inline int count_ = 0;
};

enum class Kind { dataset, tecplot, series, save_point, structure_log };

struct TextKind {
  const char* name;
  Kind kind;
  std::vector<std::string> files;
};

// The file `name` with `bytes`, in `dir`, made ready for the continuation from T as the
// continuation makes it: the set-up's part (the series' header added, the save point's closing
// line taken off) and then the cut at T. Returns what the file then holds.
std::string continued(const TextKind& k, const CutFolder& dir, const std::string& name,
                      const std::string& bytes) {
  const std::string file = dir.file(name);
  write_bytes(file, bytes);
  testing::CapturedDiag cd;
  OutputSettings s;
  switch (k.kind) {
    case Kind::dataset:
      write_bytes(dir.file("small_sol.sup"), "SUPER\nDATA    \"" + file + "\"\n");
      super_files_restart(dir.file("small"), kT, cd.d);
      break;
    case Kind::tecplot:
      s.tecplot_his_file = file;
      tecplot_restart(s, kT, cd.d);
      break;
    case Kind::series: {
      // The header that the run wrote at its start, which the continuation writes again.
      std::string header;
      for (size_t at = 0; at < bytes.size() && bytes[at] == '%';) {
        const size_t end = bytes.find('\n', at);
        if (end == std::string::npos) break;
        header += bytes.substr(at, end + 1 - at);
        at = end + 1;
      }
      ObsCellGroup& obs = s.obs_groups[0];
      obs.on = true;
      obs.cells.assign(260, 1);
      obs.file_names = {file};
      obs.file_on = {true};
      obs_cell_file_continue(file, header, 2, cd.d);
      obs_cells_restart(s, kT, cd.d);
      break;
    }
    case Kind::save_point: {
      SavePointGroup& sp = s.save_point_groups[0];
      sp.on = true;
      sp.vars.assign(1, SavePointVar{});
      // The current and the flow are vectors: two numbers a point.
      sp.vars[0].kind = name.ends_with("_uv.sp") || name.ends_with("_flux.sp") ? 2 : 1;
      sp.points.assign(1, SavePoint{});
      sp.file_names = {file};
      save_point_file_continue(file, cd.d);
      save_points_restart(s, kT, cd.d);
      break;
    }
    case Kind::structure_log:
      keep_earlier_lines(file, kT, cd.d);
      break;
  }
  return bytes_of(file);
}

// The last bytes of a text, with its line ends shown.
std::string tail_of(const std::string& t) {
  return replaced(t.substr(t.size() - std::min<size_t>(t.size(), 40)), "\n", "\\n");
}

void PrintTo(const TextKind& k, std::ostream* os) {
  *os << k.name;
}

class EveryCut : public ::testing::TestWithParam<TextKind> {};

TEST_P(EveryCut, GivesTheFileOfTheRunThatStoppedAtTheRestartTime) {
  const TextKind& k = GetParam();
  const auto stopped_case = small_structures(kT), past_case = small_structures(kPast);
  const fs::path stopped = shared_case(stopped_case, "small.kvcards");
  const fs::path past = shared_case(past_case, "small.kvcards");
  ASSERT_EQ(read_file((stopped / "status.txt").string()), "0") << read_file((stopped / "screen.txt").string());
  ASSERT_EQ(read_file((past / "status.txt").string()), "0") << read_file((past / "screen.txt").string());
  CutFolder dir;
  for (const std::string& name : k.files) {
    SCOPED_TRACE(name);
    const std::string at_t = bytes_of(stopped / name), on = bytes_of(past / name);
    // Where the two runs part, at the start of a line: the end of the records up to T.
    const size_t same = static_cast<size_t>(
        std::mismatch(at_t.begin(), at_t.end(), on.begin(), on.end()).first - at_t.begin());
    const size_t from = same == 0 ? 0 : at_t.rfind('\n', same - 1) + 1;
    ASSERT_GT(from, 0u) << "the runs part in the first line";
    ASSERT_GT(on.size(), from + 20) << "the run past T wrote nothing after it";
    const std::string truth = continued(k, dir, name, at_t);
    // Every record up to T stays as the program wrote it.
    EXPECT_EQ(truth.substr(0, from), at_t.substr(0, from));
    EXPECT_EQ(continued(k, dir, name, on), truth) << "the uncut file of the run past T";
    int wrong = 0;
    for (const std::string* whole : {&at_t, &on})
      for (size_t cut = from; cut <= whole->size() && wrong < 3; ++cut) {
        const std::string kept = whole->substr(0, cut);
        const std::string got = continued(k, dir, name, kept);
        if (got == truth) continue;
        ++wrong;
        ADD_FAILURE() << "cut after byte " << cut << " of " << whole->size() << " ("
                      << (whole == &at_t ? "run stopped at T" : "run past T") << "), ending ["
                      << tail_of(kept) << "]: the continuation goes on from a file ending ["
                      << tail_of(got) << "] (" << got.size() << " bytes), not ["
                      << tail_of(truth) << "] (" << truth.size() << " bytes)";
      }
  }
}

INSTANTIATE_TEST_SUITE_P(
    TextFiles, EveryCut,
    ::testing::Values(
        TextKind{"super_ascii", Kind::dataset, {"small_eta.dat", "small_vel.dat"}},
        TextKind{"tecplot_history", Kind::tecplot, {"small_tecplot.his"}},
        TextKind{"observation_cells", Kind::series, {"small_eta.txt"}},
        TextKind{"save_points",
                 Kind::save_point,
                 {"small_eta.sp", "small_uv.sp", "small_flux.sp", "small_totdep.sp"}},
        TextKind{"structure_logs", Kind::structure_log, {"fort.107", "fort.108"}}),
    [](const ::testing::TestParamInfo<TextKind>& p) { return std::string(p.param.name); });

// ---- Whole continuations of the structures example ----

// The structures example with every text result on and a hot-start file at 1 h, run to `hours`.
std::vector<std::pair<std::string, std::string>> structures_case(double hours) {
  std::string cards = testing::example("structures/structures.kvcards");
  cards = testing::with_line(cards, "SIMULATION_DURATION",
                             "SIMULATION_DURATION " + std::to_string(hours) + " hrs");
  cards = replaced(cards, "END_PARAMETERS",
                   "GLOBAL_SUPER_FILES ON\nGLOBAL_TECPLOT_FILES ON\n"
                   "ELEV_OBS_CELLS_BEGIN\n17\n50\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 300.0\n"
                   "SAVE_POINT Middle 0 525.0 275.0 HYDRO\nHYDRO_OUTPUT_INTERVAL 300.0 sec\n"
                   "HOT_START_TIME 1.0 hrs\nEND_PARAMETERS");
  return {{"structures.kvcards", cards},
          {"structures.cart", testing::example("structures/structures.cart")},
          {"structures_sea.bid", testing::example("structures/structures_sea.bid")}};
}

// A copy of the run's folder continued from its hot-start file to 2 h, after `cut` has done to
// its files what a kill did.
void continue_copy(const fs::path& run, const TempDir& copy,
                   const std::function<void(const TempDir&)>& cut) {
  for (const auto& e : fs::directory_iterator(run)) {
    const std::string n = e.path().filename().string();
    if (e.is_regular_file() && n != "case.key" && n != "done" && n != "status.txt")
      fs::copy_file(e.path(), copy.path() / n);
  }
  std::string cards = read_file(copy.file("structures.kvcards"));
  cards = testing::with_line(cards, "SIMULATION_DURATION", "SIMULATION_DURATION 2.0 hrs");
  cards = testing::with_line(cards, "HOT_START_TIME", "INITIAL_CONDITION_FILE Hot_Start.h5");
  write_bytes(copy.file("structures.kvcards"), cards);
  cut(copy);
  EXPECT_EQ(run_in(copy.path(), "structures.kvcards"), 0) << read_file(copy.file("screen.txt"));
}

// The text files of two folders that differ, byte for byte; `dated`: but for the save points'
// creation date (two first runs).
std::vector<std::string> text_differences(const TempDir& a, const TempDir& b, bool dated = false) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(a.path())) {
    const std::string n = e.path().filename().string();
    if (n.ends_with(".h5") || n == "KAV_DIAG.txt" || n == "screen.txt")
      continue;
    std::string x = bytes_of(e.path()), y = bytes_of(b.path() / n);
    if (dated) {
      const auto undated = [](std::string t) {
        const size_t at = t.find("CREATION_DATE");
        return at == std::string::npos ? t : t.erase(at, t.find('\n', at) - at);
      };
      x = undated(x);
      y = undated(y);
    }
    if (x != y) out.push_back(n);
  }
  return out;
}

// The offset of the line that holds `text`, after `from`.
size_t line_of(const std::string& t, const std::string& text, size_t from = 0) {
  const size_t at = t.find(text, from);
  EXPECT_NE(at, std::string::npos) << text;
  return at == std::string::npos ? t.size() : t.rfind('\n', at) + 1;
}

void cut_at(const TempDir& t, const std::string& name, size_t size) {
  fs::resize_file(t.file(name), size);
}

TEST(ContinuedRun, KilledAnywhereAfterItsHotStartItContinuesAsFromTheWholeFiles) {
  const fs::path past = shared_case(structures_case(1.25), "structures.kvcards");
  const fs::path stopped = shared_case(structures_case(1.0), "structures.kvcards");
  ASSERT_EQ(read_file((past / "status.txt").string()), "0");
  ASSERT_EQ(read_file((stopped / "status.txt").string()), "0");
  TempDir from_past, from_stopped;
  continue_copy(past, from_past, [](const TempDir&) {});
  continue_copy(stopped, from_stopped, [](const TempDir&) {});
  // The run that went on past its hot-start file continues as the one that stopped there.
  EXPECT_EQ(text_differences(from_past, from_stopped, true), std::vector<std::string>{});

  // Killed at 1.25 h: the water level's dataset file one byte into the time line of its step
  // after 1 h (it ends in "T"), the current's in that line's time where it reads as 1 h
  // ("TS 0       1."), the Tecplot history one byte into the title line of its zone after 1 h
  // (a blank).
  TempDir killed;
  continue_copy(past, killed, [](const TempDir& t) {
    const std::string eta = bytes_of(t.file("structures_eta.dat"));
    cut_at(t, "structures_eta.dat", line_of(eta, "TS 0       1.2500") + 1);
    const std::string vel = bytes_of(t.file("structures_vel.dat"));
    cut_at(t, "structures_vel.dat", line_of(vel, "TS 0       1.2500") + 13);
    const std::string his = bytes_of(t.file("structures_tecplot.his"));
    const size_t zone = line_of(his, "zone t=\"4.320000000000000E+03\"");
    cut_at(t, "structures_tecplot.his", his.rfind(" title=", zone) + 1);
  });
  EXPECT_EQ(text_differences(from_past, killed), std::vector<std::string>{});

  // Stopped at 1 h, then killed in its closing lines: each dataset file and the save point's
  // files lose 1, 3 or 5 bytes of their last line, the closing ENDDS or TS_END.
  for (const size_t lost : {1, 3, 5}) {
    SCOPED_TRACE(std::to_string(lost) + " bytes lost");
    TempDir closing;
    continue_copy(stopped, closing, [lost](const TempDir& t) {
      for (const char* name : {"structures_eta.dat", "structures_vel.dat", "structures_eta.sp",
                               "structures_uv.sp"})
        cut_at(t, name, fs::file_size(t.file(name)) - lost);
    });
    EXPECT_EQ(text_differences(from_stopped, closing), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kav
