/*
 * Turns control-file lines into Card records and reads checked values from them. ControlFile feeds
 * lines through make_card; the value readers re-read a card's own line and stop the run through
 * card_error or diag_error on a missing, unreadable or misplaced value, naming the line and file.
 * Cards that no reader took are gathered in the Diag's cards_not_taken list by card_not_taken.
 * card_report_not_taken later warns once about all of them, with a suggestion from card_nearest
 * (built on edit_distance), and card_audit can append the same list to a file.
 */
#include "core/card.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "core/units.h"

namespace kav {

namespace {

// make_card cuts the first value to this length to form Card::name, while full_name still gives
// the uncut word for messages.
constexpr size_t kCardNameLength = 37;

// A card error's lines, followed by where the card stands ("  Line 12 of bay.kvcards") when it
// was read from a file.
[[noreturn]] void card_error(Diag& d, const Card& c, Lines lines) {
  // Cards built without a file, as make_card's defaults give, get no location line; lines is a
  // copy, so the caller's list is untouched.
  if (!c.file.empty()) lines.push_back("  Line " + std::to_string(c.line_no) + " of " + c.file);
  diag_error(d, lines);
}

[[noreturn]] void invalid_card(Diag& d, const Card& c, const char* why) {
  card_invalid(d, c, why);
}

// The third value of a card line (after the card name and the number), read as a plain
// list-directed read does: a word beginning with '!' or '#' counts as a value here, so a
// trailing comment stands where the unit word would. False when the line ends first.
bool unit_word(std::string_view line, std::string& word) {
  // Blank, tab, comma and carriage return separate values; nothing else does.
  auto sep = [](char ch) { return ch == ' ' || ch == '\t' || ch == ',' || ch == '\r'; };
  size_t i = 0;
  // Value 1 is the card name, value 2 the number and value 3 the unit word: "STEP 30 min" gives
  // "min", and "STEP 30 ! note" gives "!".
  for (int k = 1; k <= 3; ++k) {
    while (i < line.size() && sep(line[i])) ++i;
    if (i >= line.size()) return false;
    size_t end = 0;
    // A quoted value runs to the matching quote, or to the end of the line when unclosed; the word
    // is kept without its quotes, so '' gives an empty word.
    if (line[i] == '\'' || line[i] == '"') {
      const size_t close = line.find(line[i], i + 1);
      end = close == std::string_view::npos ? line.size() : close;
      if (k == 3) word = std::string(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      end = i;
      while (end < line.size() && !sep(line[end])) ++end;
      if (k == 3) word = std::string(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

// The edit distance between two names: letters changed, added, dropped, or two neighbours
// swapped (the commonest slip of a typing hand).
size_t edit_distance(std::string_view a, std::string_view b) {
  // Three rows are kept: before for prefix i-2 of a, prev for i-1 and cur for i. The before row is
  // needed for the swap step, where "TIEM" against "TIME" costs 1 and not 2.
  std::vector<size_t> before(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        cur[j] = std::min(cur[j], before[j - 2] + 1);
    }
    // The rows are rotated so that old prev becomes before and old cur becomes prev; the old
    // before is reused as cur and fully rewritten. When a is empty, the result is b's length.
    before.swap(prev);
    prev.swap(cur);
  }
  return prev[b.size()];
}

}  // namespace

std::string card_nearest(std::string_view name) {
  const std::string wanted = uppercase(std::string(name));
  // A name further off than this is as likely another card as a slip of this one.
  const size_t limit = std::clamp<size_t>(wanted.size() / 5, 2, 4);
  std::string best;
  size_t best_distance = limit + 1;
  for (std::string_view known : card_known_names()) {
    // The difference in length is a lower bound on the edit distance, so a name that cannot beat
    // the best so far is skipped without computing its distance. On a tie, the earlier known name
    // stays.
    const size_t far = known.size() > wanted.size() ? known.size() - wanted.size()
                                                    : wanted.size() - known.size();
    if (far >= best_distance) continue;
    const size_t dist = edit_distance(wanted, known);
    if (dist < best_distance) {
      best_distance = dist;
      best = std::string(known);
    }
  }
  return best;
}

void card_not_taken(Diag& d, const Card& c, const Card* block) {
  // The block fields stay empty at the top level of the file; card_report_not_taken tests this to
  // decide whether to name a block.
  CardNotTaken n;
  n.name = c.name;
  n.line_no = c.line_no;
  if (block) {
    n.block = block->name;
    n.block_line = block->line_no;
  }
  d.cards_not_taken.push_back(std::move(n));
}

void card_report_not_taken(Diag& d, const std::string& control_file) {
  const std::vector<CardNotTaken>& list = d.cards_not_taken;
  if (list.empty()) return;
  const size_t n = list.size();
  // One card gives "1 card ... was ... has", and several give "cards ... were ... have".
  Lines lines = {std::to_string(n) + (n == 1 ? " card" : " cards") + " of " + control_file +
                 (n == 1 ? " was" : " were") + " taken by no component and " +
                 (n == 1 ? "has" : "have") + " no effect on the run:"};
  for (const CardNotTaken& c : list) {
    std::string line = "  Line " + std::to_string(c.line_no) + ": " + c.name;
    if (!c.block.empty())
      line += " (in the " + c.block + " block of line " + std::to_string(c.block_line) + ")";
    const std::string near = card_nearest(c.name);
    // A name that is itself the nearest known name gets no suggestion.
    if (!near.empty() && near != c.name) line += ": did you mean " + near + "?";
    lines.push_back(line);
  }
  lines.push_back("  Mend or remove them: the run goes on as if they were not there.");
  diag_warning(d, lines);
}

void card_audit(const Diag& d, const std::string& control_file) {
  const char* file = std::getenv("KAV_CARD_AUDIT");
  // With the variable unset or empty, or with no cards noted, the audit file is not opened at all.
  if (!file || !*file || d.cards_not_taken.empty()) return;
  // Append mode lets the lines of several runs gather in one file.
  OutFile out(file, WriteMode::append);
  for (const CardNotTaken& c : d.cards_not_taken)
    out << control_file << ':' << c.line_no << ": " << c.name << '\n';
}

void card_invalid(Diag& d, const Card& c, const std::string& why) {
  card_error(d, c, {kInvalidCard, c.line, why});
}

Card make_card(std::string_view line, std::string file, int line_no) {
  Card c;
  c.line = std::string(line);
  // One trailing carriage return is dropped, so lines read from CRLF files compare like the
  // others.
  if (!c.line.empty() && c.line.back() == '\r') c.line.pop_back();
  c.values = split_values(c.line);
  c.file = std::move(file);
  c.line_no = line_no;
  // The name stays empty when the line yields no values; next_card skips such cards.
  if (!c.values.empty()) c.name = c.values.front().substr(0, kCardNameLength);
  return c;
}

ControlFile::ControlFile(Diag& d, const std::string& path) : in_(path), path_(path) {
  if (!in_) diag_error(d, {"Could not open KAV-Flow Card File: ", path});
  diag_note_input(d, path);
}

bool ControlFile::next_line(Card& c) {
  std::string line;
  if (!read_line(in_, line)) return false;
  // Every physical line is counted, including comments and block lines, so line_no always matches
  // the file.
  ++line_no_;
  c = make_card(line, path_, line_no_);
  return true;
}

bool ControlFile::next_card(Card& c) {
  while (next_line(c)) {
    if (!c.name.empty()) return true;
  }
  return false;
}

double card_read_real_units(Diag& d, const Card& c, std::string_view own_unit,
                            std::string_view wanted_unit, int* status) {
  if (c.nvalues() < 1) invalid_card(d, c, "  Missing Card Value");
  double v = 0.0;
  if (!parse_real(c.value(1), v)) invalid_card(d, c, "  Invalid Card Value");
  std::string unit;
  const bool has_word = unit_word(c.line, unit);
  // The status tells a word after the value (0) from a line that ends there (-1), whatever the
  // word is.
  if (status) *status = has_word ? 0 : -1;
  // A blank word or a comment where the unit stands leaves the card's own unit.
  if (unit.empty() || unit[0] == ' ' || unit[0] == '!' || unit[0] == '#')
    unit = std::string(own_unit);
  const UnitPair p = card_unit_coef(d, c, unit, wanted_unit);
  // The conversion is linear: with a scale of 2 and an offset of 1, a value of 3 becomes 7.
  v = v * p.scale + p.offset;
  // A product that overflows to infinity, or a NaN, stops the run instead of going into the model.
  if (!std::isfinite(v)) invalid_card(d, c, "  Value out of range in the unit wanted");
  return v;
}

UnitPair card_unit_coef(Diag& d, const Card& c, std::string_view unit,
                        std::string_view wanted_unit) {
  // A unit word that is unknown, or of another kind, is named with the card and the words that
  // the card accepts.
  UnitId got, want;
  const bool known = unitconv_parse(unit, got) == 0;
  // The test is fatal when the word is unknown, or when both kinds are known, nonzero and
  // different. A kind of 0 on either side, or a wanted unit that fails to parse, skips the kind
  // test.
  if (!known || (unitconv_parse(wanted_unit, want) == 0 && got.kind != 0 && want.kind != 0 &&
                 got.kind != want.kind))
    card_error(d, c,
               {(known ? "Unit of another kind on card " : "Unknown unit on card ") + c.name +
                    ": " + std::string(unit),
                "  " + rtrim(c.line),
                "  The units accepted here: " + unitconv_words_of_kind(wanted_unit)});
  return unitconv_coef(d, unit, wanted_unit);
}

double card_read_real(Diag& d, const Card& c) {
  return card_real_at(d, c, 1);
}

int card_read_int(Diag& d, const Card& c) {
  return card_int_at(d, c, 1);
}

double card_real_at(Diag& d, const Card& c, int i) {
  if (c.nvalues() < i) invalid_card(d, c, "  Missing Card Value");
  double v = 0.0;
  if (!parse_real(c.value(i), v)) card_invalid(d, c, "  Invalid Card Value: " + c.value(i));
  // The value after i is checked, so "PHASE 1.2 rad" on a card without units stops the run.
  card_no_unit_word(d, c, i + 1);
  return v;
}

int card_int_at(Diag& d, const Card& c, int i) {
  if (c.nvalues() < i) invalid_card(d, c, "  Missing Card Value");
  int v = 0;
  if (!parse_int(c.value(i), v)) card_invalid(d, c, "  Invalid Card Value: " + c.value(i));
  card_no_unit_word(d, c, i + 1);
  return v;
}

void card_no_unit_word(Diag& d, const Card& c, int i) {
  const std::string w = c.value(i);
  double number = 0.0;
  UnitId unit;
  // Only a word that parses as a unit with a nonzero kind stops the run; numbers, unknown words
  // and empty values pass.
  if (w.empty() || parse_real(w, number) || unitconv_parse(w, unit) != 0 || unit.kind == 0)
    return;
  card_error(d, c,
             {"Unit word not taken on card " + c.full_name() + ": " + w, "  " + rtrim(c.line),
              "  The card takes no unit word after its value " + std::to_string(i - 1) +
                  ": the value is read in the card's own unit (or the one its block's *_UNITS "
                  "card names). Give it in that unit, without the word"});
}

namespace {

bool hemisphere_word(std::string_view w) {
  const std::string u = uppercase(std::string(w));
  return u == "N" || u == "S" || u == "E" || u == "W" || u == "NORTH" || u == "SOUTH" ||
         u == "EAST" || u == "WEST";
}

}  // namespace

void card_no_hemisphere(Diag& d, const Card& c, int i, std::string_view sign) {
  const std::string v = c.value(i), next = c.value(i + 1);
  double number = 0.0;
  std::string given;
  // Two forms are caught: the letter as the next value ("30 N") or glued to the number ("80W").
  // For "80W", the whole does not parse as a number, its last letter is a hemisphere letter and
  // "80" does. The size test keeps a lone "W" out.
  if (hemisphere_word(next))
    given = v + " " + next;
  else if (v.size() > 1 && !parse_real(v, number) && hemisphere_word(v.substr(v.size() - 1)) &&
           parse_real(v.substr(0, v.size() - 1), number))
    given = v;
  if (given.empty()) return;
  card_error(d, c,
             {"Hemisphere letter on card " + c.full_name() + ": " + given, "  " + rtrim(c.line),
              "  The card reads the number's sign, not a letter: " + std::string(sign),
              "  Give the number alone, with its sign"});
}

double card_place_at(Diag& d, const Card& c, int i, std::string_view sign) {
  // The hemisphere test comes first, so "80W" gets the hemisphere message and not the plain
  // "Invalid Card Value".
  card_no_hemisphere(d, c, i, sign);
  return card_real_at(d, c, i);
}

std::string card_read_text(Diag& d, const Card& c, int i) {
  if (c.nvalues() < i) invalid_card(d, c, "  Missing Card Value");
  return c.value(i);
}

bool card_onoff_word(Diag& d, const Card& c, const std::string& word) {
  const std::string w = uppercase(word);
  if (w == "ON") return true;
  if (w == "OFF") return false;
  card_error(d, c,
             {"Invalid value for card " + c.name + ": " + (word.empty() ? "(none)" : word),
              "  The value must be either ON or OFF", "  " + rtrim(c.line)});
}

int card_read_onoff(Diag& d, const Card& c, bool& value) {
  value = card_onoff_word(d, c, c.value(1));
  // card_onoff_word never returns on a bad word, so 0 is the only result.
  return 0;
}

DatasetRef card_read_dataset(Diag& d, const Card& c, const std::string& default_file,
                             const std::string& directory, const DatasetRef& previous) {
  if (c.nvalues() < 1) card_error(d, c, {"Could not read dataset card: ", c.name});
  DatasetRef r;
  const std::string value = c.value(1);
  const SplitPath sp = split_file_path(value);
  // A value without an extension is taken as a path inside default_file, and no file check is
  // made.
  if (sp.extension.empty()) {
    r.file = default_file;
    r.path = value;
    return r;
  }
  r.file = value;
  r.path = previous.path;
  // The test is a case-sensitive prefix test: the extension must begin with "h5". Another
  // extension keeps previous.path.
  if (sp.extension.rfind("h5", 0) == 0) {
    if (c.nvalues() >= 2) {
      r.path = c.value(2);
    } else if (c.name != "INITIAL_STARTUP_FILE" && c.name != "INITIAL_CONDITION_FILE") {
      // An initial-condition file given alone keeps its datasets under the default path.
      diag_warning(d, {"Path not specified for dataset card: ", c.name});
    }
  }
  if (file_exists(r.file)) return r;
  // The directory is joined by plain concatenation, so it must already end with its separator.
  const std::string prefixed = directory + r.file;
  if (file_exists(prefixed)) {
    r.file = prefixed;
    return r;
  }
  card_error(d, c, {"Could not find file: ", prefixed});
}

CardDate card_read_date(Diag& d, const Card& c) {
  const std::string& line = c.line;
  auto fail = [&]() { card_error(d, c, {"Could not read date: ", line}); };
  // Reads a field of digits (blanks inside a field are ignored, as a formatted read does).
  auto field = [&](size_t pos, size_t width, int& out) {
    // A field running past the end of the line, holding a character that is neither a digit nor a
    // blank, or holding only blanks is fatal; " 6" reads as 6.
    if (pos + width > line.size()) fail();
    std::string digits;
    for (size_t k = pos; k < pos + width; ++k) {
      const char ch = line[k];
      if (ch == ' ') continue;
      if (!std::isdigit(static_cast<unsigned char>(ch))) fail();
      digits += ch;
    }
    if (digits.empty() || !parse_int(digits, out)) fail();
  };
  CardDate r;
  // The date is found by the first '-' of the line, the time by its first ':'.
  const size_t dash = line.find('-');
  // The year is the 4 characters before the first '-', the month starts 5 after the year's start
  // and the day 8 after it; the time is laid out the same way around the first ':'.
  if (dash == std::string::npos || dash < 4) fail();
  const size_t y0 = dash - 4;
  field(y0, 4, r.year);
  field(y0 + 5, 2, r.month);
  field(y0 + 8, 2, r.day);
  const size_t colon = line.find(':');
  if (colon == std::string::npos || colon < 2) fail();
  const size_t h0 = colon - 2;
  field(h0, 2, r.hour);
  field(h0 + 3, 2, r.minute);
  field(h0 + 6, 2, r.second);
  // Day is checked only against 31, not against the month; a second of 60 is accepted.
  if (r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31 || r.hour > 23 || r.minute > 59 ||
      r.second > 60)
    fail();
  return r;
}

BoundaryIdRef card_read_bid(Diag& d, const Card& c, const std::string& directory) {
  if (c.nvalues() < 2) invalid_card(d, c, "  Missing Card Value");
  BoundaryIdRef r;
  r.file = c.value(1);
  r.name = c.value(2);
  const SplitPath sp = split_file_path(r.file);
  // A name with a directory part must exist as written. A bare name is looked for first as
  // written, then under the directory.
  if (!file_exists(r.file)) {
    if (!sp.directory.empty()) card_error(d, c, {"Could not find Boundary ID file: ", r.file});
    r.file = directory + r.file;
    if (!file_exists(r.file)) card_error(d, c, {"Could not find Boundary ID file: ", r.file});
  }
  // The extension is compared without regard to case: "H5" and "h5" are both read as HDF5 names.
  const std::string ext = lowercase(sp.extension);
  if (ext == "h5") {
    const std::optional<int> id = bound_parse_id(r.name);
    if (!id)
      diag_error(d, {"Invalid boundary ID on card " + c.name + ": " + r.name,
                     "  The number after '#' or between '(' and ')' must be an integer",
                     "  Boundary ID File: " + r.file});
    r.id = *id;
  } else if (ext == "2dm" || ext == "bid") {
    // For *.2dm and *.bid files, the whole name must be an integer, so "#2" is not accepted there.
    if (!parse_int(r.name, r.id))
      diag_error(d, {"Invalid boundary ID on card " + c.name + ": " + r.name,
                     "  The ID of a *.2dm or *.bid boundary must be an integer"});
  } else {
    diag_error(
        d, {"Unsupported Boundary ID File type: ", r.name, "  File must be *.h5, *.2dm, or *.bid"});
  }
  return r;
}

}  // namespace kav
