// The trims of a continuation cut the text files in place, reading them a buffer at a time. Their
// rules are checked against what the program wrote, cut at every byte, in
// tests/run/continuation_cuts_test.cpp. Here, on files of every shape a run, a user or a kill may
// leave (made at random with a fixed seed from the lines the writers write, with blank lines,
// carriage returns, indented lines, lines longer than the part of a line a trim looks at or than
// its buffer, and a cut at any byte): the bounded reader gives the lines a split of the whole
// file gives, and a trim keeps a beginning of its file, adds no line the file did not hold but a
// closing line, and leaves nothing for a second trim at the same time to cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "output/global_output.h"
#include "output/output.h"
#include "output/text_file_internal.h"
#include "output/text_output.h"
#include "structures/struct_internal.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::read_file;
using testing::TempDir;

// ---- Files at random ----

struct Maker {
  std::mt19937 rng;
  explicit Maker(unsigned seed) : rng(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }

  // A line end, now and then with a carriage return, a blank line or trailing blanks before it.
  std::string end() {
    std::string e = chance(5) ? " \r\n" : chance(5) ? "\r\n" : "\n";
    if (chance(3)) e += chance(50) ? "\n" : "  \t\n";
    return e;
  }
  std::string indent() { return chance(5) ? "  " : ""; }
  // Values now and then on a line of more than the few thousand bytes a trim reads of a line, or
  // over more lines than its buffer holds.
  std::string values(const std::string& v) {
    if (chance(1)) {
      std::string t;
      while (t.size() < 6000) t += v;
      return t;
    }
    if (chance(1)) {
      std::string t;
      while (t.size() < 70000) t += v + "\n";
      return t + v;
    }
    return v;
  }
  // A time as a writer prints it, now and then out of turn or no number at all.
  double time(double t) {
    if (chance(4)) return 0.25 * pick(12);
    return t;
  }
  // The file cut now and then, as a kill in the middle of a write leaves it: at any byte, in its
  // last few bytes (a closing line left as "S" or "SCALAR_TS_E"), or at the start of one of its
  // last lines (a record of two lines left with its first).
  std::string cut(const std::string& t) {
    if (t.empty() || !chance(35)) return t;
    const int n = static_cast<int>(t.size());
    const int way = pick(3);
    if (way == 0) return t.substr(0, static_cast<size_t>(n - 1 - pick(std::min(n, 14))));
    if (way == 1) {
      size_t at = t.size() - 1;
      for (int lines = 1 + pick(3); lines > 0 && at != std::string::npos && at > 0; --lines)
        at = t.rfind('\n', at - 1);
      return at == std::string::npos ? std::string() : t.substr(0, at + 1);
    }
    return t.substr(0, static_cast<size_t>(pick(n + 1)));
  }
};

std::string obs_file(Maker& m, size_t per_record) {
  std::string t = "% time(hrs)         3         7" + m.end();
  const int records = m.pick(12);
  for (int r = 0; r < records; ++r) {
    if (m.chance(10)) t += m.indent() + "% time(hrs)         3         7" + m.end();
    t += m.indent() + (m.chance(3) ? " **********" : fort_f(m.time(0.25 * r), 11, 4));
    for (size_t k = 0; k < per_record; ++k) {
      if (k > 0) t += m.end();
      t += m.values("  1.2500E-01  2.5000E-01");
    }
    t += m.end();
  }
  if (m.chance(30)) t += "% time(hrs)         3         7\n";
  return m.cut(t);
}

std::string save_point_file(Maker& m, size_t per_record) {
  std::string t = "SAVE_POINT_OUTPUT   eta" + m.end() + "TIME_UNITS          hrs\n \nNAME_BEGIN\n"
                  "  One\nNAME_END\n \n" +
                  std::string(m.chance(50) ? "SCALAR_TS_BEGIN" : "VECTOR_TS_BEGIN    !Global space") +
                  m.end();
  const int records = m.pick(12);
  for (int r = 0; r < records; ++r) {
    if (m.chance(4)) t += "SCALAR_TS_END" + m.end();
    t += m.indent() + fort_1pe(m.time(0.25 * r), 12, 4);
    for (size_t k = 0; k < per_record; ++k) {
      if (k > 0) t += m.end();
      t += "  1.0000E+00";
    }
    t += m.end();
  }
  if (m.chance(50)) t += (m.chance(50) ? "SCALAR_TS_END" : "VECTOR_TS_END") + m.end();
  return m.cut(t);
}

std::string tecplot_file(Maker& m) {
  std::string t;
  const int zones = m.pick(8);
  for (int z = 0; z < zones; ++z) {
    t += m.indent() + " title= \"KAV2D Results\"" + m.end() + " variables = \"x\",\"y\"" + m.end();
    for (int extra = m.pick(12); extra > 0; --extra) t += " ,\"sal\"" + m.end();
    if (!m.chance(8)) {
      const std::string time =
          m.chance(4) ? "later" : trim(list_real(3600.0 * m.time(0.25 * z) + 1e-4 * m.pick(3)));
      t += m.indent() + " zone t=\"" + time + "\",    f=block" + m.end();
    }
    t += " i = 4" + m.end() + m.values(" 1.0 2.0 3.0 4.0") + m.end();
  }
  return m.cut(t);
}

std::string dataset_file(Maker& m) {
  std::string t = "DATASET" + m.end() + "OBJTYPE \"scat2d\"\nBEGSCL\nND      2\nTIMEUNITS hours\n";
  const int steps = m.pick(8);
  for (int r = 0; r < steps; ++r) {
    t += m.indent() + (m.chance(5) ? "TS 0" : "TS 0 " + fort_f(m.time(0.25 * r), 12, 4)) + m.end();
    t += m.values(" 1.00000E+00") + m.end() + " 2.00000E+00" + m.end();
    if (!m.chance(8)) t += "ENDDS" + m.end();
  }
  return m.cut(t);
}

// A text's lines as a split of the whole text gives them: where each begins and ends (past its
// line end) and whether it has one.
struct Split {
  size_t begin, end;
  bool ended;
};
std::vector<Split> split_lines(const std::string& t) {
  std::vector<Split> v;
  for (size_t at = 0; at < t.size();) {
    const size_t nl = t.find('\n', at);
    if (nl == std::string::npos) {
      v.push_back({at, t.size(), false});
      break;
    }
    v.push_back({at, nl + 1, true});
    at = nl + 1;
  }
  return v;
}

bool blank_byte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\0';
}

// A file of each kind that the trims meet, or odd bytes.
std::string any_file(Maker& m) {
  switch (m.pick(6)) {
    case 0: return obs_file(m, m.chance(50) ? 1 : 2);
    case 1: return save_point_file(m, m.chance(50) ? 1 : 2);
    case 2: return tecplot_file(m);
    case 3: return dataset_file(m);
    case 4: {
      // A line of several thousand bytes that begins near the end of the reader's buffer (64 KiB)
      // and ends in the next.
      std::string t;
      const size_t before = 65536 - 100 - static_cast<size_t>(m.pick(5000));
      while (t.size() < before) t += "  1.0000E+00  2.0000E+00\n";
      t += std::string(static_cast<size_t>(m.pick(3)), ' ');
      t += std::string(6000 + static_cast<size_t>(m.pick(3000)), 'v');
      if (m.chance(50)) t += std::string(static_cast<size_t>(m.pick(5000)), ' ');
      return m.chance(50) ? t + "\n" : t;
    }
    default: {
      std::string t;
      for (int n = m.pick(200); n > 0; --n) t += " \t\r\nab\0"[m.pick(8)];
      return t;
    }
  }
}

TEST(TextLines, ReadsTheLinesThatASplitOfTheWholeFileGives) {
  TempDir tmp;
  Maker m(20261217);
  const std::string file = tmp.file("any.txt");
  for (int n = 0; n < 400 && !::testing::Test::HasFailure(); ++n) {
    const std::string t = any_file(m);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << t;
    const std::vector<Split> want = split_lines(t);
    TextLines in(file);
    ASSERT_TRUE(in.is_open());
    TextLine l;
    for (const Split& w : want) {
      ASSERT_TRUE(in.next(l)) << "a line short at byte " << w.begin << " of:\n" << t;
      const std::string line = t.substr(w.begin, w.end - w.begin - (w.ended ? 1 : 0));
      const size_t first = line.find_first_not_of(" \t");
      const std::string rest = first == std::string::npos ? "" : line.substr(first);
      EXPECT_EQ(l.begin, w.begin);
      EXPECT_EQ(l.end, w.end);
      EXPECT_EQ(l.ended, w.ended);
      EXPECT_EQ(l.indented, !line.empty() && (line[0] == ' ' || line[0] == '\t'));
      // The head: the first 4096 bytes after the indent; the whole rest, without its trailing
      // blanks, when nothing but blanks follows them.
      const bool whole =
          rest.size() <= 4096 || std::all_of(rest.begin() + 4096, rest.end(), blank_byte);
      EXPECT_EQ(l.whole, whole) << line.size() << " bytes";
      std::string head = rest.substr(0, 4096);
      if (whole)
        while (!head.empty() && blank_byte(head.back())) head.pop_back();
      EXPECT_EQ(l.head, head);
      EXPECT_EQ(in.bytes(l), t.substr(w.begin, w.end - w.begin) + (w.ended ? "" : "\n"));
    }
    EXPECT_FALSE(in.next(l)) << "a line more than the file holds:\n" << t;
  }
}

// Each trim at `hours` of a file of any shape: what it keeps is a beginning of the file, and what
// it writes after the cut are lines the file held after it or a closing line; a second trim at
// the same time (a continuation tried again) finds nothing to cut.
TEST(TextTrim, KeepsABeginningAndLeavesNothingForASecondTrim) {
  TempDir tmp;
  CapturedDiag cd;
  Maker m(20240601);
  const std::string file = tmp.file("case_eta.dat");
  tmp.write("case_sol.sup", "SUPER\nDATA    \"" + file + "\"\n");
  for (int n = 0; n < 250 && !::testing::Test::HasFailure(); ++n) {
    const double hours = 0.25 * m.pick(10);
    OutputSettings s;
    s.tecplot_his_file = file;
    ObsCellGroup& obs = s.obs_groups[0];
    obs.on = true;
    obs.cells.assign(m.chance(50) ? 2 : 300, 1);
    obs.file_names = {file};
    obs.file_on = {true};
    SavePointGroup& sp = s.save_point_groups[0];
    sp.on = true;
    sp.vars.assign(1, SavePointVar{});
    sp.vars[0].kind = m.chance(50) ? 1 : 2;
    sp.points.assign(m.chance(50) ? 1 : 150, SavePoint{});
    sp.file_names = {file};
    const std::vector<std::pair<std::string, std::function<void()>>> trims = {
        {"Tecplot history", [&] { tecplot_restart(s, hours, cd.d); }},
        {"dataset", [&] { super_files_restart(tmp.file("case"), hours, cd.d); }},
        {"observation cells", [&] { obs_cells_restart(s, hours, cd.d); }},
        {"save points", [&] { save_points_restart(s, hours, cd.d); }},
        {"structure log", [&] { keep_earlier_lines(file, hours, cd.d); }},
    };
    for (const auto& [what, trim] : trims) {
      SCOPED_TRACE(what + " at " + std::to_string(hours) + " h");
      const std::string before = any_file(m);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
      trim();
      const std::string once = read_file(file);
      size_t same = 0;
      while (same < once.size() && same < before.size() && once[same] == before[same]) ++same;
      // The cut stands at a line's start; after it, whole lines that stood after it.
      const size_t cut = same == 0 ? 0 : once.rfind('\n', same - 1) == std::string::npos
                                              ? 0
                                              : once.rfind('\n', same - 1) + 1;
      std::set<std::string> after;
      for (const Split& w : split_lines(before.substr(cut)))
        if (w.ended) after.insert(before.substr(cut + w.begin, w.end - w.begin));
      for (const Split& w : split_lines(once.substr(cut))) {
        const std::string line = once.substr(cut + w.begin, w.end - w.begin);
        EXPECT_TRUE(w.ended && (after.count(line) > 0 || line == "ENDDS\n"))
            << "[" << line << "] written after the cut of:\n" << before;
      }
      trim();
      EXPECT_EQ(read_file(file), once) << "a second trim cut again:\n" << before;
    }
  }
}

}  // namespace
}  // namespace kav
