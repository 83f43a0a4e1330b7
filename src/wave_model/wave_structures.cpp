// Structure, feature and run-up cells of the wave grid.
#include <algorithm>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "wave_model/wave_model_internal.h"

namespace kav {

namespace {

// One row of the structure file. A value of -1000 means the column was absent, and it is tested
// later as value < -999. The line number is kept so that later checks can name it in their
// diagnostics.
struct StructRecord {
  int i = 0, j = 0, type = 0;
  double value = -1000.0;  // not given
  int line = 0;
};

// The records of the structure file, read up to the count on its first line. A blank line ends
// them as the end of the file does.
std::vector<StructRecord> read_records(const WaveModel& w, const std::string& path, Diag& d) {
  std::vector<StructRecord> out;
  WaveFile f;
  std::string line;
  // If the file cannot be opened or has no first line, the result is empty, so the caller builds
  // no structure cells.
  if (!f.open(path) || !f.line(line)) return out;
  const std::string first = first_value(wave_columns(line, 1, 180));
  if (first.empty()) return out;
  const int n = wave_int(d, first, path, 1, "the number of structure records");
  // Reading stops at whichever comes first: n records, the end of the file, or the blank line
  // checked just below.
  for (int k = 0; k < n && f.line(line); ++k) {
    const auto tok = split_values(wave_columns(line, 1, 180));
    if (tok.empty()) break;
    StructRecord r;
    r.line = f.line_number();
    const std::string what[4] = {"the cell index i", "the cell index j", "the structure type",
                                 "the structure value"};
    r.i = wave_int(d, tok[0], path, r.line, what[0]);
    // Missing trailing columns keep the defaults: j = 0, type 0, value not given. A row holding
    // only i is therefore skipped by the j == 0 test.
    if (tok.size() > 1) r.j = wave_int(d, tok[1], path, r.line, what[1]);
    if (tok.size() > 2) r.type = wave_int(d, tok[2], path, r.line, what[2]);
    if (tok.size() > 3) r.value = wave_real(d, tok[3], path, r.line, what[3]);
    if (r.j == 0) continue;  // no cell
    if (r.i < 1 || r.i > w.wave_ni || r.j < 1 || r.j > w.wave_nj)
      diag_error(d, {"The structure cell (" + std::to_string(r.i) + ", " + std::to_string(r.j) +
                         ") lies outside the wave grid of " + std::to_string(w.wave_ni) + " by " +
                         std::to_string(w.wave_nj) + " cells",
                     "  File: " + path + ", line " + std::to_string(r.line)});
    out.push_back(r);
  }
  return out;
}

// Adds one cell to each parallel vector, so all five stay the same length. The limit is checked
// before the push, against the count already stored.
void append(WaveCellList& l, const StructRecord& r, int type, double value, double depth0,
            const std::string& path, const char* what, Diag& d) {
  if (l.count() >= kWaveMaxList)
    diag_error(d, {"Too many " + std::string(what) + " cells: the limit is " +
                       std::to_string(kWaveMaxList),
                   "  File: " + path + ", line " + std::to_string(r.line)});
  l.i.push_back(r.i);
  l.j.push_back(r.j);
  l.type.push_back(type);
  l.value.push_back(value);
  l.depth0.push_back(depth0);
}

// Run-up cells always carry type 2 and a zero depth0.
void push_runup(WaveCellList& l, int i, int j, double v) {
  l.i.push_back(i);
  l.j.push_back(j);
  l.type.push_back(2);
  l.value.push_back(v);
  l.depth0.push_back(0.0);
}

const std::string kStars51(51, '*');

}  // namespace

void wave_struct_read(WaveModel& w, const WaveRunContext& ctx, Diag& d) {
  // All four lists are cleared first, so a second call does not add to the cells of a first.
  w.feature = w.runup = w.struc = w.mound = WaveCellList{};
  // A missing structure file means no structure cells; it is never created.
  std::string path = wave_in_work_dir(ctx, w.file(kWaveStruc));
  // A struct.dat in the work directory takes precedence over the structure file named in the
  // model.
  const std::string local = wave_in_work_dir(ctx, "struct.dat");
  if (file_exists(local)) {
    wave_say(ctx, d, {" *** struct.dat FILE FOUND ***", "     Read struct.dat file", " "});
    path = local;
  }
  const auto records = read_records(w, path, d);

  // Records are applied in file order, and h is a reference. A later record for the same cell
  // therefore sees the depth left by an earlier one.
  for (const auto& r : records) {
    double& h = w.wave_depth(r.i, r.j);
    const double e = w.wave_eta_in(r.i, r.j);
    // Types 1 and below set the depth outright. A missing value gives -10.
    if (r.type <= 1) {
      const double v = r.value < -999.0 ? -10.0 : r.value;
      h = v;
      append(w.feature, r, r.type, v, 0.0, path, "land/reef/trench feature", d);
    } else if (r.type == 3) {
      // Floating breakwater (type 3): kept only if 0.05 <= draft <= the current depth, and the
      // depth is left as is. A missing value (-1000) is always rejected.
      if (r.value >= 0.05 && r.value <= h)
        append(w.struc, r, 3, r.value, 0.0, path, "breakwater", d);
    } else if (r.type == 4 || r.type == 5) {
      // Mound (types 4 and 5): the new depth is e - v. With e = 0.5, h = 3 and no value, v = -2.5
      // and h stays 3.
      const double v = r.value < -999.0 ? e - h : r.value;
      append(w.mound, r, r.type, v, 0.0, path, "bottom-mound", d);
      h = e - v;
    } else if (r.type >= 6) {
      if (r.value >= 0.05) {
        // depth0 keeps the depth the cell had before the breakwater. With d0 = 4, value 2 and e =
        // 0.5, the new depth is max(2, 4) + 0.5 = 4.5.
        const double d0 = h;
        append(w.struc, r, r.type, r.value, d0, path, "breakwater", d);
        h = std::max(r.value, d0) + e;
      }
    }
  }

  // Run-up cells: found on the land of the grid, or listed as type 2.
  if (w.opt.irunup >= 1 && w.wave_depth_min < -0.01) {
    // The cap is one below kWaveMaxRunup. The scan runs row by row (j outer, i inner) and stops as
    // soon as the cap is reached.
    const int cap = kWaveMaxRunup - 1;
    for (int j = 1; j <= w.wave_nj && w.runup.count() < cap; ++j)
      for (int i = 1; i <= w.wave_ni && w.runup.count() < cap; ++i) {
        const double h = w.wave_depth(i, j);
        // A cell with -3 < h < 0.05 becomes run-up, with its height above the datum as its value.
        // For example, h = -1.2 gives 1.2.
        if (h > -3.0 && h < 0.05) push_runup(w.runup, i, j, -h);
      }
    // The warning is raised whenever the count reaches the cap, including a grid with exactly that
    // many qualifying cells.
    if (w.runup.count() >= cap)
      wave_screen(d, {" ", kStars51, "************ WARNING  WARNING  WARNING ************",
                      kStars51, "This version of KAV-Wave is statically dimensioned.",
                      "It has a limit of total wave run-up cells  = 80000.",
                      "The total wave runup cells found is over the limit.",
                      "This Run-up setting covers only partial model area.",
                      "Suggest switch to non-automatic mode, use *.struct.", kStars51, " "});
    wave_screen(d, {"*** Automatic Runup trigger ***"});
  } else {
    // In this branch only type-2 records make run-up cells. The limit is checked before each push.
    for (const auto& r : records) {
      if (r.type != 2) continue;
      if (w.runup.count() >= kWaveMaxRunup) {
        wave_screen(d, {" ", kStars51, "This version of KAV-Wave is statically dimensioned.",
                        "It has a limit of total wave run-up cells  = 80000.",
                        "The input total wave run-up cells is over the limit",
                        "Please revise the data in *.struct file and re-run.", kStars51});
        diag_error(d, {"More than 80000 run-up cells",
                       "  File: " + path + ", line " + std::to_string(r.line)});
      }
      const double e = w.wave_eta_in(r.i, r.j);
      double& h = w.wave_depth(r.i, r.j);
      // A value of 0 or more is the top elevation: the stored value is value - e and the depth
      // becomes e - value. With e = 0.5 and value 2, 1.5 is stored and h = -1.5. A negative value
      // keeps the cell's existing depth.
      if (r.value >= 0.0) {
        push_runup(w.runup, r.i, r.j, r.value - e);
        h = e - r.value;
      } else {
        push_runup(w.runup, r.i, r.j, -h);
      }
    }
  }

  // Summary.
  auto total = [](const std::string& label, int n) { return label + fort_i(n, 8); };
  if (w.feature.count() >= 1)
    wave_say(ctx, d,
             {" ", "*** Land/reef/trench feature ***", "   (need feature depth info,",
              "    can be negative for land)", total("Total Struc 1 Cell(s)=", w.feature.count())});
  if (w.runup.count() >= 1) {
    const Lines head = {" ", "*** Wave run-up calculation ***", "    (input max beach height,",
                        "     or top structure elev.,", "     no effect if elev < 0 m)"};
    Lines screen = head, file = head;
    // The screen and file copies differ only in the padding of the label. The file copy is written
    // only in run mode 3, and trimmed on the right.
    screen.push_back(total("Total Struc 2 Cell(s)=  ", w.runup.count()));
    file.push_back(total("Total Struc 2 Cell(s)=", w.runup.count()));
    wave_screen(d, screen);
    if (ctx.run_mode == 3)
      for (const auto& l : file) diag_file_only(d, rtrim(l));
    // irs is set to 2 whenever any run-up cell exists, whether found automatically or listed.
    w.opt.irs = 2;
  }
  const struct {
    int type;
    Lines lines;
  } kBreakwaters[] = {
      {3, {"*** Floating Breakwater ***", "    (need average draft", "     < depth & > 0.05 m)"}},
      {6,
       {"*** Flexible Porous Breakwater ***", "    (need without-breakwater",
        "     depth & > 0.05 m)"}},
      {7,
       {"*** Normal Permeable Breakwater ***", "    (need without-breakwater",
        "     depth & > 0.05 m)"}}};
  for (const auto& b : kBreakwaters) {
    // Only types 3, 6 and 7 are summarised here. Cells of type 8 or above are stored in struc but
    // not counted in this summary.
    const int n = static_cast<int>(std::count(w.struc.type.begin(), w.struc.type.end(), b.type));
    if (n < 1) continue;
    Lines l = {" "};
    l.insert(l.end(), b.lines.begin(), b.lines.end());
    l.push_back(total("Total Struc " + std::to_string(b.type) + " Cell(s)=", n));
    wave_say(ctx, d, l);
  }
  // Types 4 and 5 share one total, because both are kept in the mound list.
  if (w.mound.count() >= 1)
    wave_say(ctx, d,
             {" ", "*** Bottom-mound Breakwater ***", "    (input crest elevation,",
              "     can be submerged < 0 m)", total("Total Struc 4/5 Cell(s)=", w.mound.count())});
}

}  // namespace kav
