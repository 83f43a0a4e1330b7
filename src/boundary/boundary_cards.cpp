// The boundary cards of the card pass: the damping, the one-line cell-string cards with their
// standalone constituent blocks, and the hand-over of BOUNDARY_BEGIN blocks. Also the values
// resolved once the grid's angle and the run's start are known.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "boundary/boundary_cards_internal.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "tides/tides.h"

namespace kav {

using namespace bnd_detail;

namespace bnd_detail {

// Reads ahead to the next card with a non-empty name, so lines without a name are passed over;
// reaching end of file first reports an error naming the file and line where the block began.
Card BlockLines::next() {
  Card c;
  for (;;) {
    if (!cf_.next_line(c)) {
      diag_error(d_, {"End of file within a " + begin_.name + " block",
                      "  The block begun at line " + std::to_string(begin_.line_no) + " of " +
                          begin_.file + " has no END card"});
    }
    if (!c.name.empty()) return c;
  }
}

// Reports a card that does not belong inside the open block, giving both its own position and
// where the block began.
void BlockLines::unended(const Card& c) const {
  diag_error(d_, {"Found " + c.name + " within a " + begin_.name + " block", where(c),
                  "  The block begun at line " + std::to_string(begin_.line_no) + " of " +
                      begin_.file + " has no END card"});
}

std::string where(const Card& c) {
  return "  Line " + std::to_string(c.line_no) + " of " + c.file;
}


// Returns item i, counted from 0, of a raw line split on spaces, tabs, commas and carriage
// returns. A quoted item runs to the matching quote, or to the end of the line if there is none,
// and the quotes are dropped. Asking past the last item gives an empty string. Example: in "A, 'b
// c' d", item 1 is "b c" and item 2 is "d".
std::string raw_item(std::string_view line, int i) {
  auto sep = [](char ch) { return ch == ' ' || ch == '\t' || ch == ',' || ch == '\r'; };
  size_t p = 0;
  std::string item;
  for (int k = 0; k <= i; ++k) {
    while (p < line.size() && sep(line[p])) ++p;
    if (p >= line.size()) return {};
    if (line[p] == '\'' || line[p] == '"') {
      const size_t close = line.find(line[p], p + 1);
      const size_t end = close == std::string_view::npos ? line.size() : close;
      item = std::string(line.substr(p + 1, end - p - 1));
      p = end + 1;
    } else {
      size_t end = p;
      while (end < line.size() && !sep(line[end])) ++end;
      item = std::string(line.substr(p, end - p));
      p = end;
    }
  }
  return item;
}

// Turns a card direction v into 90 minus the grid angle minus v, with one 360 step to wrap it.
// Example: grid angle 30 and v 100 give -40, which becomes 320.
double card_direction(double grid_angle, double v) {
  double a = 90.0 - grid_angle - v;
  if (a < 0.0) {
    a += 360.0;
  } else if (a > 360.0) {
    a -= 360.0;
  }
  return a;
}

// Value 1 is the count n, and a negative count is reported as invalid. Names are taken from value
// 2 on and cut to six characters. If the card has fewer than n names, the rest come from the
// following block lines; values beyond n are ignored. When n is 0, no further lines are read.
std::vector<std::string> constituent_names(Diag& d, const Card& c, BlockLines& lines) {
  const int n = card_int_at(d, c, 1);
  if (n < 0) card_invalid(d, c, "  Invalid Card Value");
  std::vector<std::string> names;
  for (int i = 2; i <= c.nvalues() && static_cast<int>(names.size()) < n; ++i)
    names.push_back(c.value(i).substr(0, 6));
  while (static_cast<int>(names.size()) < n) {
    const Card more = lines.next();
    if (outside_sub_block(more)) lines.unended(more);
    for (const std::string& v : more.values) {
      if (static_cast<int>(names.size()) == n) break;
      names.push_back(v.substr(0, 6));
    }
  }
  return names;
}

// Gives the 1-based position of the constituent with exactly this name in the tide table, or 0
// when no entry matches.
int tide_index(std::string_view name) {
  for (int k = 1; k <= tide_ncons; ++k)
    if (tide_constituent(k).name == name) return k;
  return 0;
}

}  // namespace bnd_detail

namespace {

// A one-line cell-string card's string, into the head of a record.
void read_cell_string(Diag& d, const Card& c, const BoundCardFiles& files, BoundHead& h) {
  // Every one-line cell-string card gives its boundary ID file, name and id to the record head,
  // and marks the id type as 1.
  const BoundaryIdRef r = card_read_bid(d, c, files.flow_path);
  h.bidfile = r.file;
  h.bidpath = r.name;
  h.idnum = r.id;
  h.idtype = 1;
}

// With append set, a new tidal record is added; otherwise the last record is reused, so tid_str
// must not be empty.
TidStr& pairing_record(Boundaries& b, bool append) {
  return append ? bound_add_tidal(b) : b.tid_str.back();
}

// Constituent lines "<18 characters><name> amplitude phase" up to a word whose name part begins
// with "_END". Amplitudes in metres, phases in degrees.
void bound_standalone_tidal_block(Boundaries& b, Diag& d, const Card& begin, ControlFile& cf) {
  BlockLines lines(d, cf, begin);
  std::vector<int> list;  // table positions in the order read
  std::vector<double> amps, phases;
  for (;;) {
    const Card c = lines.next();
    // Any nested _BEGIN card or END_PARAMETERS card means this block was never closed.
    if (c.name.ends_with("_BEGIN") || c.name.starts_with("END_PARAMETERS")) lines.unended(c);
    const std::string word = c.values.front().substr(0, 32);
    // The name is the six characters from position 18 of the first value, right-trimmed. A value
    // of 18 characters or fewer yields an empty name.
    const std::string name = word.size() > 18 ? rtrim(word.substr(18, 6)) : std::string();
    if (name.starts_with("_END")) break;
    const int k = tide_index(name);
    // Lines whose name is not in the tide table are skipped without a message.
    if (k == 0) continue;
    const double amp = card_real_at(d, c, 1);
    const double phase = card_real_at(d, c, 2);
    // A repeated constituent overwrites its earlier values but keeps its first position in the
    // list.
    size_t slot = 0;
    while (slot < list.size() && list[slot] != k) ++slot;
    if (slot < list.size()) {
      diag_warning(d, {"Tidal constituent " + name + " given twice", where(c),
                       "  The later line replaces the earlier values"});
      amps[slot] = amp;
      phases[slot] = phase;
      continue;
    }
    list.push_back(k);
    amps.push_back(amp);
    phases.push_back(phase);
  }
  // Appends a new record unless a TIDAL_CELLSTRING card has already opened one and is waiting for
  // this block.
  TidStr& t = pairing_record(b, !b.tidal_block_open);
  const int n = static_cast<int>(list.size());
  t.nconst = n;
  t.amp.resize(n);
  t.speed.resize(n);
  t.phase.resize(n);
  // Nodal factors and equilibrium arguments are cleared here and filled later by
  // bound_resolve_cards once the start year is known.
  t.nodal = Array1<double>();
  t.eqarg = Array1<double>();
  t.conname.clear();
  for (int i = 1; i <= n; ++i) {
    const TideConstituent& tc = tide_constituent(list[static_cast<size_t>(i - 1)]);
    t.amp(i) = amps[static_cast<size_t>(i - 1)];
    t.speed(i) = tc.speed * kDegToRad;
    t.phase(i) = phases[static_cast<size_t>(i - 1)] * kDegToRad;
    t.conname.emplace_back(tc.name);
  }
  diag_screen(d, list_record("Tidal Constituents read"));
}

// Free harmonics: "HARM... amplitude phase speed/180" or "<word> speed amplitude phase", degrees
// and degrees per hour.
void bound_standalone_harmonic_block(Boundaries& b, Diag& d, const Card& begin, ControlFile& cf) {
  BlockLines lines(d, cf, begin);
  std::vector<double> amps, phases, speeds;
  for (;;) {
    const Card c = lines.next();
    // The end words are checked first, so a bare END card closes this block rather than being
    // taken as a harmonic line.
    if (is_any(c, {"HARMONIC_END", "HARMONICS_END", "HARMONIC_COMPONENTS_END", "END"})) break;
    if (c.name.ends_with("_BEGIN") || c.name.starts_with("END_PARAMETERS")) lines.unended(c);
    const double x1 = card_real_at(d, c, 1);
    const double x2 = card_real_at(d, c, 2);
    const double x3 = card_real_at(d, c, 3);
    // In the HARM form, the third value is the speed divided by 180. For example, 0.1 becomes 18
    // degrees per hour before the conversion to radians.
    if (c.values.front().starts_with("HARM")) {
      amps.push_back(x1);
      phases.push_back(x2);
      speeds.push_back(x3 * 180.0);
    } else {
      speeds.push_back(x1);
      amps.push_back(x2);
      phases.push_back(x3);
    }
  }
  TidStr& t = pairing_record(b, !b.tidal_block_open);
  const int n = static_cast<int>(amps.size());
  // A harmonic record has no constituent names. If TIDAL_CORRECTIONS is ON for it,
  // bound_resolve_cards warns and switches the corrections off.
  t.tidal = false;
  t.nconst = n;
  t.amp.resize(n);
  t.speed.resize(n);
  t.phase.resize(n);
  t.nodal = Array1<double>();
  t.eqarg = Array1<double>();
  t.conname.clear();
  for (int i = 1; i <= n; ++i) {
    const auto j = static_cast<size_t>(i - 1);
    t.amp(i) = amps[j];
    t.speed(i) = speeds[j] * kDegToRad;
    t.phase(i) = phases[j] * kDegToRad;
  }
  diag_screen(d, list_record("Harmonic components read"));
}

// The tidal cell-string card and the standalone constituent block come in either order; the one
// that comes first makes the record and the other fills it.
void tidal_cellstring(Boundaries& b, Diag& d, const Card& c, const BoundCardFiles& files,
                      bool harmonic) {
  // Starting with both flags clear, a cell-string card that comes first appends a record and sets
  // tidal_block_open, so the block that follows reuses that record. A block that comes first
  // leaves tidal_cellstring_open set, so the cell-string card that follows reuses the block's
  // record instead. Either order ends with both flags clear.
  TidStr& t = pairing_record(b, !b.tidal_cellstring_open);
  read_cell_string(d, c, files, t);
  if (harmonic) t.tidal = false;
  b.tidal_block_open = !b.tidal_cellstring_open;
  b.tidal_cellstring_open = false;
}

void standalone_block(Boundaries& b, Diag& d, const Card& c, ControlFile& cf, bool harmonic) {
  // Set before the block is read, so that it stays set only when the block created the record.
  b.tidal_cellstring_open = true;
  if (harmonic) {
    bound_standalone_harmonic_block(b, d, c, cf);
  } else {
    bound_standalone_tidal_block(b, d, c, cf);
  }
  // The block filled a record that a cell-string card had opened, so the pair is complete.
  if (b.tidal_block_open) {
    b.tidal_block_open = false;
    b.tidal_cellstring_open = false;
  }
}

std::string boundary_name(const BoundHead& h) {
  return "  Boundary: " + h.bidpath + " in " + h.bidfile;
}

}  // namespace

// Returns false for any card that is not a boundary card, so the caller can offer it elsewhere;
// every card handled here returns true.
bool bound_cards(Boundaries& b, Diag& d, const Card& c, ControlFile& cf,
                 const BoundCardFiles& files) {
  if (is_any(c, {"BOUNDARY_VELOCITY_DAMPING", "VELOCITY_DAMPING"})) {
    // Damping outside the range 0 to 100 is clamped rather than rejected.
    b.boundary_velocity_damping = std::clamp(card_real_at(d, c, 1), 0.0, 100.0);
  } else if (c.is("BOUNDARY_BEGIN")) {
    bound_block_cards(b, d, c, cf, files);
  } else if (c.is("QDRIVER_CELLSTRING")) {
    QStr& q = bound_add_flux(b);
    read_cell_string(d, c, files, q);
    // A one-line driver card reads its data from the same file and path as its boundary ID.
    q.datfile = q.bidfile;
    q.datpath = q.bidpath;
  } else if (c.is("TIDAL_CELLSTRING")) {
    // Card value: boundary ID file and boundary name or ID; its constituents follow in a
    //   TIDAL_CONSTITUENTS_BEGIN block; default none
    tidal_cellstring(b, d, c, files, false);
  } else if (c.is("TIDAL_CONSTITUENTS_BEGIN")) {
    standalone_block(b, d, c, cf, false);
  } else if (is_any(c, {"TIDAL_CONSTITUENTS_END", "END"})) {
    // Taken without effect.
  } else if (c.is("HARMONIC_CELLSTRING")) {
    // Card value: boundary ID file and boundary name or ID; its harmonics follow in a
    //   HARMONIC_BEGIN block; default none
    tidal_cellstring(b, d, c, files, true);
  } else if (is_any(c, {"HARMONIC_BEGIN", "HARMONICS_BEGIN", "HARMONIC_COMPONENTS_BEGIN"})) {
    standalone_block(b, d, c, cf, true);
  } else if (c.is("TIDAL_CORRECTIONS")) {
    // Card value: ON or OFF, for the tidal boundary given last: ON takes each constituent's
    //   nodal factor and equilibrium argument of 1 January of the start year, so that its phase
    //   is the Greenwich phase lag (see CONSTITUENT); OFF takes the amplitudes and phases as
    //   they are, the phase counted from the run's start, every nodal factor 1; default ON
    if (b.tid_str.empty()) {
      // With no tidal record yet, the ON/OFF value is not stored anywhere.
      diag_warning(d, {"TIDAL_CORRECTIONS found before any tidal boundary", where(c),
                       "  The card has no effect"});
    } else {
      // Only the most recently added tidal or harmonic record is affected.
      card_read_onoff(d, c, b.tid_str.back().tidal);
    }
  } else if (c.is("HDRIVER_CELLSTRING")) {
    HStr& h = bound_add_wse(b);
    read_cell_string(d, c, files, h);
    h.datfile = h.bidfile;
    h.datpath = h.bidpath;
  } else if (c.is("MULTI_HDRIVER_CELLSTRING")) {
    MhStr& h = bound_add_multi_wse(b);
    read_cell_string(d, c, files, h);
    h.datfile = h.bidfile;
    h.datpath = h.bidpath;
  } else if (is_any(c, {"MULTI_VDRIVER_CELLSTRING", "MULTI_HVDRIVER_CELLSTRING"})) {
    MhvStr& h = bound_add_multi_wse_vel(b);
    read_cell_string(d, c, files, h);
    h.wse_datfile = h.vel_datfile = h.bidfile;
    h.wse_datpath = h.vel_datpath = h.bidpath;
  } else if (is_any(c, {"CROSS-SHORE_CELLSTRING", "CROSS_SHORE_CELLSTRING"})) {
    read_cell_string(d, c, files, bound_add_cross_shore(b));
  } else {
    return false;
  }
  return true;
}

BoundStart bound_start(const GridSettings& gs, const RunClock& clock) {
  BoundStart s;
  s.grid_angle = gs.grid_angle;
  s.start_year = clock.start_year;
  s.start_time_ref = clock.start_time_ref;
  s.duration_hours = clock.simulation_duration;
  s.grid_proj = gs.grid_proj;
  // A zero grid latitude leaves the BoundStart default unchanged.
  if (gs.latitude_average != 0.0) s.latitude_average = gs.latitude_average;
  return s;
}

void bound_resolve_cards(Boundaries& b, const BoundStart& start, Diag& d) {
  for (QStr& q : b.q_str)
    if (q.qangle_card) q.qangle = card_direction(start.grid_angle, *q.qangle_card);
  for (HStr& h : b.h_str) {
    // Rotates the card's water-surface gradient by the grid angle. At 90 degrees, wsegradx becomes
    // the card's y value and wsegrady becomes minus its x value.
    const double th = start.grid_angle * kDegToRad;
    h.wsegradx = h.wsegradx_card * std::cos(th) + h.wsegrady_card * std::sin(th);
    h.wsegrady = h.wsegrady_card * std::cos(th) - h.wsegradx_card * std::sin(th);
  }
  Array1<std::string> names;
  Array1<double> speeds, factors, args;
  Array1<int> species;
  // Nodal factors and equilibrium arguments for the start year, indexed by the same table
  // positions that tide_index returns.
  tide_const_table(start.start_year, names, speeds, species, factors, args);
  for (TidStr& t : b.tid_str) {
    if (t.wangle_card) t.wangle = card_direction(start.grid_angle, *t.wangle_card) * kDegToRad;
    // Records with corrections OFF, or with no constituents, are left as read.
    if (!t.tidal || t.nconst <= 0) continue;
    // Only the standalone tidal block fills conname with one name per constituent, so a mismatch
    // marks a harmonic record.
    if (static_cast<int>(t.conname.size()) != t.nconst) {
      diag_warning(d, {"Tidal corrections asked for harmonic constituents", boundary_name(t),
                       "  The boundary is harmonic: no nodal factors or equilibrium arguments"});
      t.tidal = false;
      continue;
    }
    t.nodal.resize(t.nconst);
    t.eqarg.resize(t.nconst);
    for (int i = 1; i <= t.nconst; ++i) {
      const int k = tide_index(t.conname[static_cast<size_t>(i - 1)]);
      // A name that is missing from the table falls back to a nodal factor of 1 and an equilibrium
      // argument of 0.
      t.nodal(i) = k > 0 ? factors(k) : 1.0;
      t.eqarg(i) = k > 0 ? args(k) * kDegToRad : 0.0;
    }
  }
  for (NestParent& p : b.nest_parent) {
    // A date start gives an hour offset from the run's reference. A relative start gives a day
    // number instead: for example, 36 hours becomes the reference plus 1.5 days.
    if (p.start_kind == parent_start_date) {
      p.start_hours = bound_parent_offset(p.start_jday, start.start_time_ref);
    } else if (p.start_kind == parent_start_relative) {
      p.start_jday = p.start_hours / 24.0 + start.start_time_ref;
    }
  }
}

}  // namespace kav
