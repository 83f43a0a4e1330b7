// The structure cards: the one-line cards TIDE_GATE, TIDE_GATE_OPERATION_SCHEDULE, WEIR,
// CULVERT and RUBBLE_MOUND, and the blocks TIDE_GATE_BEGIN (with SCHEDULE_BEGIN), WEIR_BEGIN,
// CULVERT_BEGIN and RUBBLE_MOUND_BEGIN.
//
// Every value stands on its card's own line: a missing or unreadable value stops the run naming
// the card, its line and what was expected. A kind is given once, by its card or its block, and
// a keyword whose arrays a count has not yet made is refused. Blocks read to their end card;
// comments and empty lines are allowed in them.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "structures/struct_internal.h"

namespace kav {

namespace {

// The values of one card line, taken in order.
class Values {
 public:
  Values(Diag& d, const Card& c) : d_(d), c_(c) {}
  std::string word(const std::string& what) {
    if (pos_ > c_.nvalues()) card_invalid(d_, c_, "  Missing value: " + what);
    return c_.value(pos_++);
  }
  int integer(const std::string& what) {
    const std::string s = word(what);
    int v = 0;
    if (!parse_int(s, v)) card_invalid(d_, c_, "  Not an integer for " + what + ": " + s);
    card_no_unit_word(d_, c_, pos_);
    return v;
  }
  double real(const std::string& what) {
    const std::string s = word(what);
    double v = 0.0;
    if (!parse_real(s, v)) card_invalid(d_, c_, "  Not a number for " + what + ": " + s);
    card_no_unit_word(d_, c_, pos_);
    return v;
  }
  // A real that must lie in [lo, hi] (above lo when `above`): beyond, the structure's flow
  // diverges and the run would end naming nothing.
  double real_in(const std::string& what, double lo, double hi, bool above = false) {
    const std::string s = c_.nvalues() >= pos_ ? c_.value(pos_) : std::string();
    const double v = real(what);
    if (!((above ? v > lo : v >= lo) && v <= hi))
      card_invalid(d_, c_,
                   "  " + what + " must be " + (above ? "above " : "at least ") +
                       fmt::format("{}", lo) + " and at most " + fmt::format("{}", hi) + ": " + s);
    return v;
  }
  // A full-grid cell number: 1 or more.
  int cell(const std::string& what) {
    const std::string s = c_.nvalues() >= pos_ ? c_.value(pos_) : std::string();
    const int v = integer(what);
    if (v < 1) card_invalid(d_, c_, "  " + what + " must be a cell number of 1 or more: " + s);
    return v;
  }

 private:
  Diag& d_;
  const Card& c_;
  int pos_ = 1;
};

// Coefficients far beyond any structure's (distribution about 1, discharge coefficients below
// 2 in SI units and below 4 in English ones) and sizes beyond 10 km.
constexpr double kMaxCoefficient = 100.0;
constexpr double kMaxSize = 1e4;

std::string num(double v) {
  return fmt::format("{}", v);
}

std::string nth(const std::string& what, int i) {
  return what + " " + std::to_string(i);
}

[[noreturn]] void refuse(Diag& d, const Card& c, const std::string& why) {
  card_invalid(d, c, "  " + why);
}

// More structures or cells than any grid of this program holds: refused before arrays of that
// size are made.
constexpr int kMaxCount = 1000000;

void check_size(Diag& d, const Card& c, long long n, const char* what) {
  if (n < 0) refuse(d, c, std::string("A negative ") + what + ": " + std::to_string(n));
  if (n > kMaxCount) refuse(d, c, std::string("Too large a ") + what + ": " + std::to_string(n));
}

int read_count(Diag& d, const Card& c, Values& v, const char* what) {
  const int n = v.integer(what);
  check_size(d, c, n, what);
  return n;
}

void check_given(Diag& d, const Card& c, bool given, const char* kind) {
  if (given) refuse(d, c, std::string("The ") + kind + " are already given");
}

void check_orientation(Diag& d, const Card& c, int o) {
  if (o < 1 || o > 4) refuse(d, c, "An ORIENTATION outside 1-4: " + std::to_string(o));
}

// Running totals given as per-structure counts.
std::vector<int> running_totals(Diag& d, const Card& c, Values& v, int n) {
  std::vector<int> icum(static_cast<size_t>(n) + 1, 0);
  for (int j = 1; j <= n; ++j) {
    const int k = v.integer(nth("count", j));
    const long long total = static_cast<long long>(icum[static_cast<size_t>(j) - 1]) + k;
    check_size(d, c, k, "count");
    check_size(d, c, total, "total count");
    icum[static_cast<size_t>(j)] = static_cast<int>(total);
  }
  return icum;
}

// Running totals given as running totals: each at least the one before.
std::vector<int> given_totals(Diag& d, const Card& c, Values& v, int n, const char* what) {
  std::vector<int> icum(static_cast<size_t>(n) + 1, 0);
  for (int j = 1; j <= n; ++j) {
    const int e = v.integer(nth(what, j));
    if (e < icum[static_cast<size_t>(j) - 1])
      refuse(d, c, std::string("A running total that falls: ") + std::to_string(e));
    check_size(d, c, e, what);
    icum[static_cast<size_t>(j)] = e;
  }
  return icum;
}

void size_gates(TideGateSet& t, int n) {
  t.icum.assign(static_cast<size_t>(n) + 1, 0);
  for (Array1<int>* a : {&t.orient, &t.orient2, &t.orientopp, &t.meth}) a->resize(n, 0);
  for (Array1<double>* a : {&t.fcoef1, &t.fcoef2, &t.hopen, &t.zbot, &t.qsum}) a->resize(n, 0.0);
}
void size_gate_cells(TideGateSet& t) {
  const int e = t.icum.back();
  t.cells.resize(e, 0);
  t.open.resize(e, 0);
  for (Array1<double>* a : {&t.dcoef, &t.q, &t.dqdn, &t.dqup}) a->resize(e, 0.0);
}
void size_weirs(WeirSet& w, int n) {
  w.icum.assign(static_cast<size_t>(n) + 1, 0);
  for (Array1<int>* a : {&w.orient, &w.orient2, &w.orientopp, &w.type, &w.meth}) a->resize(n, 0);
  for (Array1<double>* a : {&w.fcoef1, &w.fcoef2, &w.zcrest, &w.qsum}) a->resize(n, 0.0);
}
void size_weir_cells(WeirSet& w) {
  const int e = w.icum.back();
  w.cells.resize(e, 0);
  for (Array1<double>* a : {&w.dcoef, &w.q, &w.dqdn, &w.dqup}) a->resize(e, 0.0);
}
void size_culverts(CulvertSet& v, int n) {
  for (Array1<int>* a : {&v.bay, &v.sea, &v.type, &v.flap}) a->resize(n, 0);
  for (Array1<double>* a : {&v.radius, &v.width, &v.height, &v.length, &v.zinvbay, &v.zinvsea,
                            &v.kentbay, &v.kentsea, &v.kexbay, &v.kexsea, &v.darcy, &v.manning,
                            &v.angbay, &v.angsea, &v.q, &v.dqsea, &v.dqbay, &v.vel})
    a->resize(n, 0.0);
}
void size_mounds(RubbleMoundSet& r, int n) {
  for (Array1<double>* a : {&r.d, &r.por, &r.meth, &r.base, &r.fa, &r.fb}) a->resize(n, 0.0);
  r.has_base.resize(n, 0);
}

// The per-gate values of the one-line card.
void read_gate_values(Diag& d, const Card& c, Values& v, TideGateSet& t, int n) {
  for (int g = 1; g <= n; ++g) {
    t.orient(g) = v.integer(nth("ORIENTATION of gate", g));
    check_orientation(d, c, t.orient(g));
    t.fcoef1(g) = v.real_in(nth("first FLOW_COEFFICIENT of gate", g), 0.0, kMaxCoefficient);
    t.fcoef2(g) = v.real_in(nth("second FLOW_COEFFICIENT of gate", g), 0.0, kMaxCoefficient);
    t.hopen(g) = v.real(nth("OPEN_HEIGHT of gate", g));
    t.zbot(g) = v.real(nth("BOTTOM_ELEVATION of gate", g));
    t.meth(g) = v.integer(nth("METH of gate", g));
  }
}

// The head of a one-line gate or weir card: the count (true when above 0), the running totals,
// the cells and their distribution coefficients, with the kind's arrays sized.
template <typename Set, typename SizeAll, typename SizeCells>
bool read_cell_head(Diag& d, const Card& c, Values& v, bool& given, int& count, const char* kind,
                    Set& t, SizeAll size_all, SizeCells size_cells) {
  check_given(d, c, given, kind);
  given = true;
  count = read_count(d, c, v, kind);
  if (count < 1) return false;
  size_all(t, count);
  t.icum = given_totals(d, c, v, count, "running cell total");
  size_cells(t);
  const int e = t.icum.back();
  for (int i = 1; i <= e; ++i) t.cells(i) = v.cell(nth("cell", i));
  for (int i = 1; i <= e; ++i)
    t.dcoef(i) = v.real_in(nth("DISTRIBUTION_COEFFICIENT", i), 0.0, kMaxCoefficient);
  return true;
}

void card_tide_gate(Structures& s, Diag& d, const Card& c) {
  Values v(d, c);
  if (read_cell_head(d, c, v, s.tg_given, s.tg_n, "tide gates", s.tg, size_gates, size_gate_cells))
    read_gate_values(d, c, v, s.tg, s.tg_n);
}

void card_gate_schedule(Structures& s, Diag& d, const Card& c) {
  if (!s.tg_given) refuse(d, c, "The schedule comes before the tide gates");
  if (s.tg_sched_given) refuse(d, c, "The tide-gate schedule is already given");
  s.tg_sched_given = true;
  const int n = s.tg_n;
  if (n < 1) return;
  TideGateSet& t = s.tg;
  Values v(d, c);
  t.optype.resize(n, 4);
  for (int g = 1; g <= n; ++g) t.optype(g) = v.integer(nth("operation type of gate", g));
  t.ctlcum = given_totals(d, c, v, n, "running control-element total");
  t.sched.resize(t.ctlcum.back(), 0.0);
  for (int k = 1; k <= t.sched.size(); ++k) t.sched(k) = v.real(nth("schedule value", k));
}

void card_weir(Structures& s, Diag& d, const Card& c) {
  Values v(d, c);
  WeirSet& w = s.wr;
  if (!read_cell_head(d, c, v, s.wr_given, s.wr_n, "weirs", w, size_weirs, size_weir_cells)) return;
  const int n = s.wr_n;
  for (int j = 1; j <= n; ++j) {
    w.orient(j) = v.integer(nth("ORIENTATION of weir", j));
    check_orientation(d, c, w.orient(j));
    w.type(j) = v.integer(nth("TYPE of weir", j));
    w.fcoef1(j) = v.real_in(nth("first FLOW_COEFFICIENT of weir", j), 0.0, kMaxCoefficient);
    w.fcoef2(j) = v.real_in(nth("second FLOW_COEFFICIENT of weir", j), 0.0, kMaxCoefficient);
    w.zcrest(j) = v.real(nth("CREST_ELEVATION of weir", j));
    w.meth(j) = v.integer(nth("METH of weir", j));
  }
}

void card_culvert(Structures& s, Diag& d, const Card& c) {
  check_given(d, c, s.cv_given, "culverts");
  s.cv_given = true;
  Values v(d, c);
  const int n = read_count(d, c, v, "number of culverts");
  s.cv_n = n;
  if (n < 1) return;
  CulvertSet& cv = s.cv;
  size_culverts(cv, n);
  for (int i = 1; i <= n; ++i) {
    const std::string of = " of culvert " + std::to_string(i);
    cv.bay(i) = v.cell("bay cell" + of);
    cv.sea(i) = v.cell("sea cell" + of);
    cv.type(i) = v.integer("type" + of);
    cv.flap(i) = v.integer("flap" + of);
    cv.width(i) = v.real_in("width" + of, 0.0, kMaxSize, true);
    cv.height(i) = v.real("height" + of);
    cv.zinvbay(i) = v.real("bay invert elevation" + of);
    cv.zinvsea(i) = v.real("sea invert elevation" + of);
    cv.length(i) = v.real_in("length" + of, 0.0, kMaxSize, true);
    cv.kentbay(i) = v.real("bay entry loss" + of);
    cv.kexbay(i) = v.real("bay exit loss" + of);
    cv.kentsea(i) = v.real("sea entry loss" + of);
    cv.kexsea(i) = v.real("sea exit loss" + of);
    cv.darcy(i) = v.real("Darcy friction factor" + of);
    cv.manning(i) = v.real("Manning coefficient" + of);
    cv.angbay(i) = v.real("bay outflow angle" + of) * kDegToRad;
    cv.angsea(i) = v.real("sea outflow angle" + of) * kDegToRad;
    cv.radius(i) = cv.width(i) / 2.0;
    if (cv.type(i) != 1) cv.type(i) = 2;
  }
  s.cv_fields = kCulvertAllFields;
}

void card_rubble_mound(Structures& s, Diag& d, const Card& c) {
  check_given(d, c, s.rm_given, "rubble mounds");
  s.rm_given = true;
  Values v(d, c);
  const int n = read_count(d, c, v, "number of rubble mounds");
  s.rm_n = n;
  if (n < 1) return;
  RubbleMoundSet& r = s.rm;
  size_mounds(r, n);
  r.icum = given_totals(d, c, v, n, "running cell total");
  r.cells.resize(r.icum.back(), 0);
  for (int i = 1; i <= r.cells.size(); ++i) r.cells(i) = v.cell(nth("cell", i));
  for (int j = 1; j <= n; ++j) {
    r.d(j) = v.real(nth("diameter of mound", j));
    r.por(j) = v.real(nth("porosity of mound", j));
    r.meth(j) = v.real(nth("method of mound", j));
    struct_check_mound(d, c, r.d(j), r.por(j), r.meth(j));
  }
}

// ---- Blocks ----

// The next line of a block; comments and empty lines are passed over. The end of the file or
// another block's BEGIN card before the end card is fatal.
Card block_line(Diag& d, const Card& begin, ControlFile& cf, const char* inner_begin = nullptr) {
  Card c;
  for (;;) {
    if (!cf.next_line(c)) {
      diag_error(
          d, {"Block " + begin.name + " has no end card", "  The file ends first",
              "  The block begins at line " + std::to_string(begin.line_no) + " of " + begin.file});
    }
    if (c.name.empty()) continue;
    const bool other_begin = c.name.size() > 6 && c.name.ends_with("_BEGIN") &&
                             (inner_begin == nullptr || c.name != inner_begin);
    if (other_begin) {
      diag_error(
          d, {"Block " + begin.name + " has no end card",
              "  Found " + c.name + " first, line " + std::to_string(c.line_no) + " of " + c.file,
              "  The block begins at line " + std::to_string(begin.line_no) + " of " + begin.file});
    }
    return c;
  }
}

// How each block names a keyword it does not know. The gate, schedule and weir blocks pad the
// name to the width of their card names; the culvert block writes it as it stands; the mound
// block reports it as the control-file reader reports any card that nothing takes.
enum class Unknown { padded, plain, as_card };

void unknown_keyword(Diag& d, const Card& c, const Card& begin, Unknown form) {
  const std::string where = "  Line " + std::to_string(c.line_no) + " of " + c.file;
  if (form == Unknown::as_card) {
    diag_records(d, {list_record(c.name + " not found"), where});
  } else {
    std::string name = c.name;
    if (form == Unknown::padded && name.size() < 34) name.resize(34, ' ');
    // diag_warning puts the "WARNING: " in front of the first line itself.
    diag_warning(d, {"Card " + name + " not found", where});
  }
  card_not_taken(d, c, &begin);
}

bool is_end(const Card& c, const char* end) {
  return c.is(end) || c.is("END");
}

// A keyword that needs the count (n > 0 known) or the cell list first.
void need(Diag& d, const Card& c, bool ok, const char* first) {
  if (!ok) refuse(d, c, std::string("The keyword comes before ") + first);
}

void schedule_block(Structures& s, Diag& d, const Card& begin, ControlFile& cf) {
  need(d, begin, s.tg_n > 0, "NUMBER_TIDE_GATE");
  if (s.tg_sched_given) refuse(d, begin, "The tide-gate schedule is already given");
  s.tg_sched_given = true;
  TideGateSet& t = s.tg;
  const int n = s.tg_n;
  t.optype.resize(n, 4);
  t.ctlcum.assign(static_cast<size_t>(n) + 1, 0);
  bool counts = false;
  int v = 0;
  for (;;) {
    const Card c = block_line(d, begin, cf);
    if (is_end(c, "SCHEDULE_END")) return;
    Values x(d, c);
    if (c.is("OPERATION_TYPE")) {
      // Card default: always open (the schedule block itself is required for tide gates)
      for (int g = 1; g <= n; ++g) t.optype(g) = struct_optype(x.word(nth("type of gate", g)));
    } else if (c.is("NUM_CONTROL_ELEMENT")) {
      // Card default: 0 schedule values for every gate
      t.ctlcum = running_totals(d, c, x, n);
      t.sched.resize(t.ctlcum.back(), 0.0);
      counts = true;
      v = 0;
    } else if (c.is("REG_START_TIME") || c.is("REG_OPEN_FREQUENCY") || c.is("REG_OPEN_DURATION")) {
      // Card default: 0 hours; a REGULAR gate needs all three and a period above 0
      need(d, c, counts, "NUM_CONTROL_ELEMENT");
      v += 1;
      if (v > t.sched.size()) refuse(d, c, "More schedule values than control elements");
      t.sched(v) = x.real("schedule value");
    } else if (c.is("DES_START_TIME") || c.is("DES_OPEN_DURATION")) {
      // Card default: 0 hours
      need(d, c, counts, "NUM_CONTROL_ELEMENT");
      v += 1;
      if (v > t.sched.size()) refuse(d, c, "More schedule values than control elements");
      for (int k = v; k <= t.sched.size(); k += 2) t.sched(k) = x.real(nth("schedule element", k));
    } else {
      unknown_keyword(d, c, begin, Unknown::padded);
    }
  }
}

void tide_gate_block(Structures& s, Diag& d, const Card& begin, ControlFile& cf) {
  TideGateSet& t = s.tg;
  bool cells = false;
  for (;;) {
    const Card c = block_line(d, begin, cf, "SCHEDULE_BEGIN");
    if (is_end(c, "TIDE_GATE_END")) return;
    Values x(d, c);
    const int n = s.tg_n;
    if (c.is("NUMBER_TIDE_GATE")) {
      // Card default: 0 (no tide gates)
      check_given(d, c, s.tg_given, "tide gates");
      s.tg_given = true;
      s.tg_n = read_count(d, c, x, "number of tide gates");
      size_gates(t, s.tg_n);
    } else if (c.is("SCHEDULE_BEGIN")) {
      schedule_block(s, d, c, cf);
    } else if (c.is("NUM_CELL_TIDE_GATE")) {
      // Card default: none: required before CELLS, DISTRIBUTION_COEFFICIENT and METH
      need(d, c, n > 0, "NUMBER_TIDE_GATE");
      t.icum = running_totals(d, c, x, n);
      size_gate_cells(t);
      cells = true;
    } else if (c.is("CELLS")) {
      // Card default: none: required (in a culvert block, the bay and sea cell of each culvert)
      need(d, c, cells, "NUM_CELL_TIDE_GATE");
      for (int i = 1; i <= t.cells.size(); ++i) t.cells(i) = x.cell(nth("cell", i));
    } else if (c.is("DISTRIBUTION_COEFFICIENT")) {
      // Card default: 0 for every cell
      need(d, c, cells, "NUM_CELL_TIDE_GATE");
      for (int i = 1; i <= t.dcoef.size(); ++i)
        t.dcoef(i) = x.real_in(nth("coefficient", i), 0.0, kMaxCoefficient);
    } else if (c.is("ORIENTATION")) {
      // Card value: one integer per gate or weir, the side of its cells that a positive
      //   discharge flows to: 1 north (+y), 2 east (+x), 3 south (-y), 4 west (-x), in the
      //   grid's axes. The structure passes water between its cells' neighbours on that side
      //   and on the opposite one (FLOW_COEFFICIENT's first value for flow toward the ORIENTATION
      //   side, its second against it); a cell with no water on one of the two sides (land, a
      //   wall or the grid's edge) passes nothing, and the set-up names it in a WARNING. Give it
      //   across the channel: in a channel running north-south, 1 or 3; default none: required
      need(d, c, n > 0, "NUMBER_TIDE_GATE");
      for (int g = 1; g <= n; ++g) {
        t.orient(g) = x.integer(nth("orientation of gate", g));
        check_orientation(d, c, t.orient(g));
      }
    } else if (c.is("FLOW_COEFFICIENT")) {
      // Card default: 0 and 0 for every gate or weir
      need(d, c, n > 0, "NUMBER_TIDE_GATE");
      for (int g = 1; g <= n; ++g) {
        t.fcoef1(g) = x.real_in(nth("first coefficient of gate", g), 0.0, kMaxCoefficient);
        t.fcoef2(g) = x.real_in(nth("second coefficient of gate", g), 0.0, kMaxCoefficient);
      }
    } else if (c.is("OPEN_HEIGHT")) {
      // Card default: 0 m; required above 0 for a gate of METH 1
      need(d, c, n > 0, "NUMBER_TIDE_GATE");
      for (int g = 1; g <= n; ++g)
        t.hopen(g) = x.real_in(nth("open height of gate", g), 0.0, kMaxSize);
    } else if (c.is("BOTTOM_ELEVATION")) {
      // Card default: 0 m
      need(d, c, n > 0, "NUMBER_TIDE_GATE");
      for (int g = 1; g <= n; ++g)
        t.zbot(g) = x.real_in(nth("bottom elevation of gate", g), -kMaxSize, kMaxSize);
    } else if (c.is("METH")) {
      // Card default: 0 for every gate or weir
      need(d, c, cells, "NUM_CELL_TIDE_GATE");
      for (int g = 1; g <= n; ++g) t.meth(g) = x.integer(nth("METH of gate", g));
    } else {
      unknown_keyword(d, c, begin, Unknown::padded);
    }
  }
}

void weir_block(Structures& s, Diag& d, const Card& begin, ControlFile& cf) {
  WeirSet& w = s.wr;
  bool cells = false;
  for (;;) {
    const Card c = block_line(d, begin, cf);
    if (is_end(c, "WEIR_END")) return;
    Values x(d, c);
    const int n = s.wr_n;
    if (c.is("NUMBER_WEIRS")) {
      // Card default: 0 (no weirs)
      check_given(d, c, s.wr_given, "weirs");
      s.wr_given = true;
      s.wr_n = read_count(d, c, x, "number of weirs");
      size_weirs(w, s.wr_n);
    } else if (c.is("NUM_CELL_WEIRS")) {
      // Card default: none: required before CELLS, DISTRIBUTION_COEFFICIENT and METH
      need(d, c, n > 0, "NUMBER_WEIRS");
      w.icum = running_totals(d, c, x, n);
      size_weir_cells(w);
      cells = true;
    } else if (c.is("CELLS")) {
      need(d, c, cells, "NUM_CELL_WEIRS");
      for (int i = 1; i <= w.cells.size(); ++i) w.cells(i) = x.cell(nth("cell", i));
    } else if (c.is("DISTRIBUTION_COEFFICIENT")) {
      need(d, c, cells, "NUM_CELL_WEIRS");
      for (int i = 1; i <= w.dcoef.size(); ++i)
        w.dcoef(i) = x.real_in(nth("coefficient", i), 0.0, kMaxCoefficient);
    } else if (c.is("ORIENTATION")) {
      need(d, c, n > 0, "NUMBER_WEIRS");
      for (int j = 1; j <= n; ++j) {
        w.orient(j) = x.integer(nth("orientation of weir", j));
        check_orientation(d, c, w.orient(j));
      }
    } else if (c.is("TYPE")) {
      // Card default: 0 for every weir; BOX for every culvert
      need(d, c, n > 0, "NUMBER_WEIRS");
      for (int j = 1; j <= n; ++j) w.type(j) = x.integer(nth("type of weir", j));
    } else if (c.is("FLOW_COEFFICIENT")) {
      need(d, c, n > 0, "NUMBER_WEIRS");
      for (int j = 1; j <= n; ++j) {
        w.fcoef1(j) = x.real_in(nth("first coefficient of weir", j), 0.0, kMaxCoefficient);
        w.fcoef2(j) = x.real_in(nth("second coefficient of weir", j), 0.0, kMaxCoefficient);
      }
    } else if (c.is("CREST_ELEVATION")) {
      // Card default: 0 m
      need(d, c, n > 0, "NUMBER_WEIRS");
      for (int j = 1; j <= n; ++j)
        w.zcrest(j) = x.real_in(nth("crest elevation of weir", j), -kMaxSize, kMaxSize);
    } else if (c.is("METH")) {
      need(d, c, cells, "NUM_CELL_WEIRS");
      for (int j = 1; j <= n; ++j) w.meth(j) = x.integer(nth("METH of weir", j));
    } else {
      unknown_keyword(d, c, begin, Unknown::padded);
    }
  }
}

// Culvert keywords with 2n values read bay then sea for each culvert.
// Each value as written lies within +-bound.
void read_pairs(Values& x, int n, const char* what, Array1<double>& bay, Array1<double>& sea,
                double scale, double floor, double bound) {
  for (int i = 1; i <= n; ++i) {
    bay(i) = std::max(
        x.real_in(nth(std::string("bay ") + what + " of culvert", i), -bound, bound) * scale,
        floor);
    sea(i) = std::max(
        x.real_in(nth(std::string("sea ") + what + " of culvert", i), -bound, bound) * scale,
        floor);
  }
}

void culvert_block(Structures& s, Diag& d, const Card& begin, ControlFile& cf) {
  CulvertSet& v = s.cv;
  constexpr double kNoFloor = -1e300;
  for (;;) {
    const Card c = block_line(d, begin, cf);
    if (is_end(c, "CULVERT_END")) return;
    Values x(d, c);
    const int n = s.cv_n;
    if (c.is("NUMBER_CULVERTS")) {
      // Card default: 0 (no culverts)
      check_given(d, c, s.cv_given, "culverts");
      s.cv_given = true;
      s.cv_n = read_count(d, c, x, "number of culverts");
      size_culverts(v, s.cv_n);
      v.type.fill(2);
      for (Array1<double>* a : {&v.kentbay, &v.kentsea, &v.kexbay, &v.kexsea}) a->fill(0.5);
      v.darcy.fill(0.04);
      v.manning.fill(0.02);
      continue;
    }
    need(d, c, n > 0, "NUMBER_CULVERTS");
    if (c.is("CELLS")) {
      for (int i = 1; i <= n; ++i) {
        v.bay(i) = x.cell(nth("bay cell of culvert", i));
        v.sea(i) = x.cell(nth("sea cell of culvert", i));
      }
      s.cv_fields |= kCulvertCells;
    } else if (c.is("TYPE")) {
      for (int i = 1; i <= n; ++i)
        v.type(i) = x.word(nth("type of culvert", i)).rfind("CIR", 0) == 0 ? 1 : 2;
    } else if (c.is("FLAP_GATE")) {
      // Card default: OFF for every culvert
      for (int i = 1; i <= n; ++i)
        v.flap(i) = card_onoff_word(d, c, x.word(nth("flap gate of culvert", i))) ? 1 : 0;
    } else if (c.is("RADIUS")) {
      // Card default: none: RADIUS or WIDTH is required
      for (int i = 1; i <= n; ++i) {
        v.radius(i) = x.real_in(nth("radius of culvert", i), 0.0, kMaxSize, true);
        v.width(i) = 2.0 * v.radius(i);
      }
      s.cv_fields |= kCulvertWidth;
    } else if (c.is("WIDTH")) {
      // Card default: none: RADIUS or WIDTH is required
      for (int i = 1; i <= n; ++i) {
        v.width(i) = x.real_in(nth("width of culvert", i), 0.0, kMaxSize, true);
        v.radius(i) = v.width(i) / 2.0;
      }
      s.cv_fields |= kCulvertWidth;
    } else if (c.is("HEIGHT")) {
      // Card default: none: required for a box culvert (a circular one is as high as it is wide)
      for (int i = 1; i <= n; ++i)
        v.height(i) = x.real_in(nth("height of culvert", i), 0.0, kMaxSize, true);
      s.cv_fields |= kCulvertHeight;
    } else if (c.is("LENGTH")) {
      // Card default: none: required
      for (int i = 1; i <= n; ++i)
        v.length(i) = x.real_in(nth("length of culvert", i), 0.0, kMaxSize, true);
      s.cv_fields |= kCulvertLength;
    } else if (c.is("DARCY_FRICTION_FACTOR")) {
      // Card default: 0.04 for every culvert
      for (int i = 1; i <= n; ++i)
        v.darcy(i) = std::max(x.real(nth("Darcy factor of culvert", i)), 0.001);
    } else if (c.is("MANNINGS_COEFFICIENT")) {
      // Card default: 0.02 for every culvert
      for (int i = 1; i <= n; ++i)
        v.manning(i) = std::max(x.real(nth("Manning coefficient of culvert", i)), 0.001);
    } else if (c.is("INVERT_ELEVATIONS")) {
      // Card default: none: required
      read_pairs(x, n, "invert elevation", v.zinvbay, v.zinvsea, 1.0, kNoFloor, kMaxSize);
      s.cv_fields |= kCulvertInverts;
    } else if (c.is("ENTRY_HEAD_LOSSES")) {
      // Card default: 0.5 and 0.5 for every culvert
      read_pairs(x, n, "entry loss", v.kentbay, v.kentsea, 1.0, 0.0, kMaxCoefficient);
    } else if (c.is("EXIT_HEAD_LOSSES")) {
      // Card default: 0.5 and 0.5 for every culvert
      read_pairs(x, n, "exit loss", v.kexbay, v.kexsea, 1.0, 0.0, kMaxCoefficient);
    } else if (c.is("OUTFLOW_ANGLES")) {
      // Card default: none: required
      read_pairs(x, n, "outflow angle", v.angbay, v.angsea, kDegToRad, kNoFloor, 360.0);
      s.cv_fields |= kCulvertAngles;
    } else {
      unknown_keyword(d, c, begin, Unknown::plain);
    }
  }
}

DatasetRef read_ref(Diag& d, const Card& c, const std::string& dir) {
  Values x(d, c);
  DatasetRef r;
  r.file = x.word("dataset file");
  r.path = x.word("dataset path");
  if (!file_exists(r.file) && file_exists(dir + r.file)) r.file = dir + r.file;
  if (!file_exists(r.file)) refuse(d, c, "Could not find file: " + r.file);
  return r;
}

void rubble_block(Structures& s, Diag& d, const Card& begin, ControlFile& cf) {
  check_given(d, begin, s.rm_given, "rubble mounds");
  s.rm_given = true;
  RubbleMoundSet& r = s.rm;
  r.blockform = true;
  const std::string dir = file_directory(cf.path());
  bool dataset = false;
  for (;;) {
    const Card c = block_line(d, begin, cf);
    if (is_end(c, "RUBBLE_MOUND_END")) break;
    if (c.is("RUBBLE_MOUND_DATASET")) {
      r.dset = read_ref(d, c, dir);
      dataset = true;
    } else if (c.is("ROCK_DIAMETER_DATASET")) {
      r.d_dset = read_ref(d, c, dir);
    } else if (c.is("ROCK_DIAMETER_CONSTANT")) {
      r.dconst = card_read_real(d, c);
    } else if (c.is("STRUCTURE_POROSITY_DATASET")) {
      r.por_dset = read_ref(d, c, dir);
    } else if (c.is("STRUCTURE_POROSITY_CONSTANT")) {
      r.porconst = card_read_real(d, c);
    } else if (c.is("STRUCTURE_BASE_DEPTH_DATASET")) {
      r.base_dset = read_ref(d, c, dir);
    } else if (c.is("STRUCTURE_BASE_DEPTH_CONSTANT")) {
      r.baseconst = card_read_real(d, c);
    } else if (c.is("FORCHHEIMER_COEFF_METHOD_DATASET")) {
      r.meth_dset = read_ref(d, c, dir);
    } else if (c.is("FORCHHEIMER_COEFF_METHOD")) {
      r.methconst = card_read_real(d, c);
      struct_check_mound(d, c, 1.0, 1.0, r.methconst);
    } else {
      unknown_keyword(d, c, begin, Unknown::as_card);
    }
  }
  if (!dataset) refuse(d, begin, "The block gives no RUBBLE_MOUND_DATASET");
}

}  // namespace

int struct_optype(const std::string& word) {
  const std::string w = word.substr(0, 3);
  if (w == "REG") return 1;
  if (w == "DES") return 2;
  if (w == "EBB") return 3;
  return 4;
}

void struct_check_mound(Diag& d, const Card& c, double dm, double por, double meth) {
  if (!(dm > 0.0)) refuse(d, c, "A rock diameter that is not above 0: " + num(dm));
  if (!(por > 0.0 && por <= 1.0)) refuse(d, c, "A porosity outside (0, 1]: " + num(por));
  if (!(meth == 1.0 || meth == 2.0 || meth == 3.0 || meth == 4.0))
    refuse(d, c, "A Forchheimer method other than 1, 2, 3 or 4: " + num(meth));
}

void struct_default(Structures& s) {
  s = Structures{};
}

bool struct_cards(Structures& s, Diag& d, const Card& c, ControlFile& cf) {
  if (c.is("TIDE_GATE")) {
    // Card value: one line holding what a TIDE_GATE_BEGIN block holds: the number of gates, the
    //   number of cells of each and their cells, then each gate's values in the block's order;
    //   default no tide gates
    card_tide_gate(s, d, c);
  } else if (c.is("TIDE_GATE_OPERATION_SCHEDULE")) {
    // Card value: one line holding each tide gate's operation schedule, after TIDE_GATE; default
    //   none
    card_gate_schedule(s, d, c);
  } else if (c.is("TIDE_GATE_BEGIN")) {
    tide_gate_block(s, d, c, cf);
  } else if (c.is("WEIR")) {
    // Card value: one line holding what a WEIR_BEGIN block holds: the number of weirs, the number
    //   of cells of each and their cells, then each weir's values in the block's order; default no
    //   weirs
    card_weir(s, d, c);
  } else if (c.is("WEIR_BEGIN")) {
    weir_block(s, d, c, cf);
  } else if (c.is("CULVERT")) {
    // Card value: one line holding what a CULVERT_BEGIN block holds: the number of culverts, then
    //   each culvert's values in the block's order; default no culverts
    card_culvert(s, d, c);
  } else if (c.is("CULVERT_BEGIN")) {
    culvert_block(s, d, c, cf);
  } else if (c.is("RUBBLE_MOUND")) {
    // Card value: one line holding what a RUBBLE_MOUND_BEGIN block holds: the number of rubble
    //   mounds, then their values in the block's order; default no rubble mounds
    card_rubble_mound(s, d, c);
  } else if (c.is("RUBBLE_MOUND_BEGIN")) {
    rubble_block(s, d, c, cf);
  } else {
    return false;
  }
  return true;
}

}  // namespace kav
