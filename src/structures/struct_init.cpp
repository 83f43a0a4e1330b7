// The structures' set-up (block mounds from their datasets, cells to active cells, checks of
// what the input left open, Forchheimer coefficients, the bed under the structures) and their
// block of the run summary.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "input/input.h"
#include "structures/struct_internal.h"

namespace kav {

namespace {

// Reports a fault of structure or cell `j` in one message form; being `[[noreturn]]`, it lets each
// caller's later checks assume the earlier ones passed.
[[noreturn]] void bad(Diag& d, const std::string& what, int j, const std::string& why) {
  diag_error(d, {"Invalid structure input", "  " + what + " " + std::to_string(j) + ": " + why});
}

// A cell left at 0 was never given: its block has no CELLS line (or too short a one).
void map_cells(const GridGeometry& g, Array1<int>& cells, Diag& d, const char* what) {
  // Positions are 1-based; every position is checked before any mapping, so the message names the
  // first position the input left at 0.
  for (int i = 1; i <= cells.size(); ++i)
    if (cells(i) == 0) bad(d, what, i, "no cell given on a CELLS line");
  // Turns full-grid cell numbers into active-cell numbers in place; an empty list is skipped.
  if (!cells.empty()) grid_map_full2active(g, std::span<int>(cells.data(), cells.size()), d);
}

// A property of the block mounds: the constant when above 0, else the dataset's value at each
// mound's own cell.
void mound_property(const GridGeometry& g, RubbleMoundSet& r, double constant, const DatasetRef& ds,
                    const char* what, Array1<double>& out, Diag& d) {
  // A constant above 0 wins over any dataset; 0 or a negative constant means the value is read per
  // mound from the dataset.
  if (constant > 0.0) {
    out.fill(constant);
    return;
  }
  // Neither a positive constant nor a dataset file: the property cannot be set.
  if (ds.file.empty()) {
    diag_error(d, {"Invalid structure input",
                   std::string("  The rubble mounds have no ") + what + " constant or dataset"});
  }
  Array1<double> vals(g.ncellsD, 0.0);
  read_kora_scal_or_stop(g, ds.file, ds.path, vals, d);
  // Each mound reads the dataset at its own cell: a mound at cell 17 gets `vals(17)`, so `r.cells`
  // must be filled before this runs.
  for (int j = 1; j <= out.size(); ++j) out(j) = vals(r.cells(j));
}

// Every cell whose mound dataset holds a value above 0 becomes a mound of its own, with its
// properties then read and checked.
void build_block_mounds(Structures& s, const GridGeometry& g, Diag& d) {
  RubbleMoundSet& r = s.rm;
  Array1<double> vals(g.ncellsD, 0.0);
  read_kora_scal_or_stop(g, r.dset.file, r.dset.path, vals, d);
  std::vector<int> cells;
  // Only cells 1 to `ncells` are scanned, so cells past `ncells` in the `ncellsD`-sized dataset
  // never become mounds.
  for (int i = 1; i <= g.ncells; ++i) {
    if (vals(i) > 0.0) cells.push_back(i);
  }
  const int n = static_cast<int>(cells.size());
  s.rm_n = n;
  // With no positive cell the mound arrays are left untouched and `rm_n` is 0, so every later
  // mound loop runs zero times.
  if (n == 0) return;
  r.icum.resize(static_cast<size_t>(n) + 1);
  // `icum[j] = j` gives each mound exactly one list position: mound 3 covers positions 3 to 3.
  for (int j = 0; j <= n; ++j) r.icum[static_cast<size_t>(j)] = j;
  // `fa` and `fb` are only sized here; `struct_mound_coefficients` fills them.
  for (Array1<double>* a : {&r.d, &r.por, &r.meth, &r.base, &r.fa, &r.fb}) a->resize(n, 0.0);
  // Block mounds always carry a base, so the bed step in `struct_init` sets their cells.
  r.has_base.resize(n, 1);
  r.cells.resize(n);
  for (int j = 1; j <= n; ++j) r.cells(j) = cells[static_cast<size_t>(j) - 1];
  mound_property(g, r, r.dconst, r.d_dset, "diameter", r.d, d);
  mound_property(g, r, r.porconst, r.por_dset, "porosity", r.por, d);
  mound_property(g, r, r.baseconst, r.base_dset, "base depth", r.base, d);
  mound_property(g, r, r.methconst, r.meth_dset, "Forchheimer method", r.meth, d);
  for (int j = 1; j <= n; ++j) {
    const std::string at = "cell " + std::to_string(grid_cell_id(g, r.cells(j)));
    // Written as `!(x > 0)` so a NaN value is refused as well.
    if (!(r.d(j) > 0.0)) bad(d, "Rubble mound", j, "diameter not above 0 at " + at);
    if (!(r.por(j) > 0.0 && r.por(j) <= 1.0))
      bad(d, "Rubble mound", j, "porosity outside (0, 1] at " + at);
    const double m = r.meth(j);
    // The method is held as a double, so only the exact values 1 to 4 pass.
    if (!(m == 1.0 || m == 2.0 || m == 3.0 || m == 4.0))
      bad(d, "Rubble mound", j, fmt::format("Forchheimer method {} at {}", m, at));
  }
}

void check_gates(Structures& s, Diag& d) {
  TideGateSet& t = s.tg;
  // Any gate needs a schedule; this runs only when `tg_n > 0`.
  if (!s.tg_sched_given)
    bad(d, "Tide gate", 1, "no operation schedule (SCHEDULE_BEGIN block) is given");
  for (int j = 1; j <= s.tg_n; ++j) {
    if (t.orient(j) < 1 || t.orient(j) > 4)
      bad(d, "Tide gate", j, "ORIENTATION outside 1-4: " + std::to_string(t.orient(j)));
    if (t.meth(j) == 1 && !(t.hopen(j) > 0.0))
      bad(d, "Tide gate", j, fmt::format("OPEN_HEIGHT not above 0: {}", t.hopen(j)));
    // `ctlcum` slices `sched`: gate `j` owns entries `b+1` to `b+m`. With `ctlcum = {0,3,7}`, gate
    // 2 has `b = 3`, `m = 4`, entries 4 to 7.
    const int b = t.ctlcum[static_cast<size_t>(j) - 1];
    const int m = t.ctlcum[static_cast<size_t>(j)] - b;
    if (t.optype(j) == 1) {
      // A regular schedule reads start, period and duration at `b+1`, `b+2`, `b+3`, so fewer than
      // three entries would read another gate's slice.
      if (m < 3) bad(d, "Tide gate", j, "a regular schedule needs start, period and duration");
      // `gate_open` divides by this period.
      if (!(t.sched(b + 2) > 0.0))
        bad(d, "Tide gate", j,
            fmt::format("a regular schedule's period not above 0: {}", t.sched(b + 2)));
    }
    t.orient2(j) = t.orient(j);
    // `struct_opposite` pairs 1 with 3 and 2 with 4.
    t.orientopp(j) = struct_opposite(t.orient(j));
  }
}

void check_weirs(Structures& s, Diag& d) {
  WeirSet& w = s.wr;
  for (int j = 1; j <= s.wr_n; ++j) {
    if (w.orient(j) < 1 || w.orient(j) > 4)
      bad(d, "Weir", j, "ORIENTATION outside 1-4: " + std::to_string(w.orient(j)));
    w.orient2(j) = w.orient(j);
    w.orientopp(j) = struct_opposite(w.orient(j));
  }
}

void check_culverts(Structures& s, Diag& d) {
  CulvertSet& v = s.cv;
  const int f = s.cv_fields;
  // `cv_fields` holds one bit per keyword for all culverts together, so a missing field is
  // reported against culvert 1.
  auto missing = [&](int bit, const char* kw) {
    if ((f & bit) == 0) bad(d, "Culvert", 1, std::string("no ") + kw + " is given");
  };
  missing(kCulvertCells, "CELLS");
  missing(kCulvertWidth, "WIDTH or RADIUS");
  missing(kCulvertLength, "LENGTH");
  missing(kCulvertInverts, "INVERT_ELEVATIONS");
  missing(kCulvertAngles, "OUTFLOW_ANGLES");
  for (int i = 1; i <= s.cv_n; ++i) {
    // A circular barrel is as high as it is wide: the regimes and the section agree.
    if (v.type(i) == 1) {
      // Circular barrels (type 1) get their height from the radius: radius 0.5 gives height 1.0,
      // whatever HEIGHT said.
      v.height(i) = 2.0 * v.radius(i);
    } else if ((f & kCulvertHeight) == 0) {
      bad(d, "Culvert", i, "a box culvert with no HEIGHT");
    }
    if (!(v.width(i) > 0.0)) bad(d, "Culvert", i, fmt::format("width not above 0: {}", v.width(i)));
    if (!(v.height(i) > 0.0))
      bad(d, "Culvert", i, fmt::format("height not above 0: {}", v.height(i)));
    if (!(v.length(i) > 0.0))
      bad(d, "Culvert", i, fmt::format("length not above 0: {}", v.length(i)));
    // Runs before `map_cells`, so the bay and sea cells are compared as given in the input.
    if (v.bay(i) == v.sea(i)) bad(d, "Culvert", i, "the bay and sea cells are one cell");
  }
}

}  // namespace

// Returns the pair {a, b} of the gradient a u + b u|u| for rock diameter `dm`, porosity `n`,
// viscosity `nu` and gravity `g`; any code but 2, 3 or 4 takes the default formula. Case 3 with
// `dm` 0.5, `nu` 1e-6, `g` 9.81 gives a ≈ 1.47e-4 and b ≈ 2.13.
Forchheimer struct_forchheimer(int code, double dm, double n, double nu, double g) {
  switch (code) {
    case 2:
      return {255.0 * nu * (1.0 - n) / (g * std::pow(n, 3.7) * dm * dm),
              2.0 * (1.0 - n) / (g * n * n * n * dm)};
    case 3:
      return {360.0 * nu / (g * dm * dm), 10.44 / (g * dm)};
    case 4:
      return {nu * n / dm, n * n / std::sqrt(dm)};
    default:
      return {0.00333 * std::pow(dm, -1.5) * std::pow(n, 0.06),
              0.194 * std::pow(dm, -1.265) * std::pow(n, -1.14)};
  }
}

// Needs the mound methods, diameters and porosities already set and checked; the truncating cast
// relies on methods being whole 1 to 4.
void struct_mound_coefficients(Structures& s, double visck, double grav) {
  for (int j = 1; j <= s.rm_n; ++j) {
    const Forchheimer f =
        struct_forchheimer(static_cast<int>(s.rm.meth(j)), s.rm.d(j), s.rm.por(j), visck, grav);
    s.rm.fa(j) = f.a;
    s.rm.fb(j) = f.b;
  }
}

void struct_init(Structures& s, GridGeometry& g, Diag& d) {
  // The logs are made at the run's first step, emptied or added to where they stand: one that
  // cannot be written or made stops the set-up here, as every other output does, not the time
  // loop. A device that takes writes (FORT107=/dev/null) throws the log away; the user's own
  // link is followed to where it leads.
  const auto whole = [](const std::string& name) {
    // Names the log with its absolute path in brackets, unless resolving failed or gave the same
    // text.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(name, ec);
    return ec || p == name ? name : name + " (" + p.string() + ")";
  };
  // One check per distinct log unit, as `struct_log_units` returns them sorted without repeats.
  for (int unit : struct_log_units(s)) {
    const std::string log = struct_log_name(unit);
    diag_guard_output(d, log, "The structure log",
                      "The structures write it in the folder the program is started from; give "
                      "the input file another name",
                      AtName::opened);
    const std::string why = cannot_write(log, nullptr, Devices::taken);
    // An empty reason means the log can be written.
    if (why.empty()) continue;
    std::string origin = struct_log_origin(unit);
    // `struct_log_origin` always returns a non-empty phrase, so its first letter can be raised.
    origin[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(origin[0])));
    Lines l = {"The structure log cannot be written: " + whole(log), "  " + origin};
    const std::string leads_to = link_destination(log);
    // When the name resolves elsewhere, the message names the destination as well.
    if (leads_to != log) l.push_back("  The name is a link that leads to " + whole(leads_to));
    l.push_back("  " + why);
    l.push_back(
        "  Start the run from a folder this user can write, or name the log with the "
        "environment variable FORT" +
        std::to_string(unit));
    diag_error(d, l);
  }
  if (s.rm.blockform) build_block_mounds(s, g, d);

  if (s.tg_n > 0) {
    map_cells(g, s.tg.cells, d, "Tide gate cell");
    check_gates(s, d);
  }
  if (s.wr_n > 0) {
    map_cells(g, s.wr.cells, d, "Weir cell");
    check_weirs(s, d);
  }
  if (s.cv_n > 0) {
    // Checked before mapping, so the field bits and the bay-equals-sea test see the input numbers.
    check_culverts(s, d);
    map_cells(g, s.cv.bay, d, "Bay cell of culvert");
    map_cells(g, s.cv.sea, d, "Sea cell of culvert");
  }
  if (s.rm_n > 0 && !s.rm.blockform) map_cells(g, s.rm.cells, d, "Rubble mound cell");

  // The bed under the structures, in this order: gates and weirs raise it, culverts lower it
  // to their inverts, block mounds set it to their base. One-line mounds give no base and leave
  // it.
  struct_each_cell(s.tg.icum, s.tg_n, [&](int j, int k) {
    const int c = s.tg.cells(k);
    // The bed is raised only where it stands below the gate bottom.
    g.zb(c) = std::max(g.zb(c), s.tg.zbot(j));
  });
  struct_each_cell(s.wr.icum, s.wr_n, [&](int j, int k) {
    const int c = s.wr.cells(k);
    g.zb(c) = std::max(g.zb(c), s.wr.zcrest(j));
  });
  for (int i = 1; i <= s.cv_n; ++i) {
    // A bed of 2.0 at an invert of 1.5 drops to 1.5; a bed of 1.0 stays.
    g.zb(s.cv.bay(i)) = std::min(g.zb(s.cv.bay(i)), s.cv.zinvbay(i));
    g.zb(s.cv.sea(i)) = std::min(g.zb(s.cv.sea(i)), s.cv.zinvsea(i));
  }
  struct_each_cell(s.rm.icum, s.rm_n, [&](int j, int k) {
    // Base is a depth, so a base of 3.0 puts the bed at −3.0; as the last step it overrides any
    // earlier raise of the same cell.
    if (s.rm.has_base(j) == 1) g.zb(s.rm.cells(k)) = -s.rm.base(j);
  });
}

namespace {

// Whether a side of cell c (the faces of direction code `dir`) has water: an active cell, or the
// dummy cell of a boundary string, across one of its faces.
bool side_has_water(const GridGeometry& g, const FlowLinks& links, int c, int dir) {
  // Only faces whose direction code equals `dir` are looked at; a cell without such a face has no
  // water on that side.
  for (int k = 1; k <= g.ncface(c); ++k) {
    if (g.idirface(k, c) != dir) continue;
    const int nb = g.cell2cell(k, c);
    // A neighbour numbered 1 to `ncells` is an active cell; anything else has water only if that
    // face is listed among the boundary-string faces.
    if (nb >= 1 && nb <= g.ncells) return true;
    for (const CellFace& f : links.string_faces)
      if (f.cell == c && f.face == k) return true;
  }
  return false;
}

void check_sides_of(const std::vector<int>& icum, int n, const Array1<int>& cells,
                    const Array1<int>& orient, const char* what, const GridGeometry& g,
                    const FlowLinks& links, Diag& d) {
  struct_each_cell(icum, n, [&](int j, int k) {
    const int c = cells(k);
    // Both the orientation side and its opposite must have water.
    for (const int dir : {orient(j), struct_opposite(orient(j))}) {
      if (side_has_water(g, links, c, dir)) continue;
      diag_warning(d, {std::string(what) + " " + std::to_string(j) + ", cell " +
                           std::to_string(grid_cell_id(g, c)) + ": no water on its " +
                           grid_side_name(dir) + " side (ORIENTATION " + std::to_string(orient(j)) +
                           "): only land, a wall or the grid's edge there",
                       "  A gate or weir passes water between the side its ORIENTATION names (1 "
                       "north, 2 east, 3 south, 4 west, in grid axes) and the opposite side: this "
                       "one passes nothing (METH 1) or holds back one side only (METH 2)",
                       "  Give the ORIENTATION across the channel the structure stands in"});
      // Leaves the lambda for this cell only, so each cell gives at most one warning and the next
      // cell is still checked.
      return;
    }
  });
}

}  // namespace

void struct_check_sides(const Structures& s, const GridGeometry& g, const FlowLinks& links,
                        Diag& d) {
  if (g.grid_type == 2) return;  // a mesh's faces carry no direction codes
  check_sides_of(s.tg.icum, s.tg_n, s.tg.cells, s.tg.orient, "Tide gate", g, links, d);
  check_sides_of(s.wr.icum, s.wr_n, s.wr.cells, s.wr.orient, "Weir", g, links, d);
}

void struct_print(const Structures& s, Diag& d) {
  Lines l;
  // Rubble mounds are not counted here, so a run with mounds alone prints OFF.
  if (s.tg_n + s.wr_n + s.cv_n <= 0) {
    l.push_back("  Structures:                   OFF");
    diag_records(d, l);
    return;
  }
  l.push_back("  Structures:                   ON");
  if (s.tg_n > 0) l.push_back("    Number of Tidal Gates: " + fort_i(s.tg_n, 8));
  if (s.wr_n > 0) l.push_back("    Number of Weirs: " + fort_i(s.wr_n, 8));
  if (s.cv_n > 0) {
    const CulvertSet& v = s.cv;
    l.push_back("    Number of Culverts:     " + fort_i(s.cv_n, 8));
    l.push_back(
        "                                                 Loss Coefficients                     "
        "Outflow");
    l.push_back(
        "                                     Elevation    Exit      Entry     Friction         "
        "Angles ");
    l.push_back(
        "    ID, Type, Width, Height, Length, Bay, Sea,  Bay, Sea, Bay, Sea, Darcy, Mannings, Bay, "
        "   Sea");
    // Radians to degrees, 180/π, for the outflow angles.
    constexpr double kToDeg = 57.295776;
    for (int i = 1; i <= s.cv_n; ++i) {
      // Fixed-width fields placed to line up under the three header lines above.
      l.push_back(fort_i(i, 5) + fort_i(v.type(i), 5) + "  " + fort_f(v.width(i), 7, 3) +
                  fort_f(v.height(i), 7, 3) + " " + fort_f(v.length(i), 7, 2) + " " +
                  fort_f(v.zinvbay(i), 6, 2) + fort_f(v.zinvsea(i), 6, 2) +
                  fort_f(v.kexbay(i), 5, 2) + fort_f(v.kexsea(i), 5, 2) +
                  fort_f(v.kentbay(i), 5, 2) + fort_f(v.kentsea(i), 5, 2) +
                  fort_f(v.darcy(i), 6, 3) + "  " + fort_f(v.manning(i), 6, 3) + "  " +
                  fort_f(v.angbay(i) * kToDeg, 7, 2) + fort_f(v.angsea(i) * kToDeg, 7, 2));
    }
  }
  diag_records(d, l);
}

}  // namespace kav
