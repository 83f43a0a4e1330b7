#pragma once
// The flow control file and its cards.
//
// A card is one line of the control file: its first value is the card name (at most 37
// characters; leading blanks skipped), the card's values follow on the same line. A line whose
// first word begins with '!' or '#' is a comment. Card values are read from the card's own line
// only: a missing value never consumes the next line. Block cards (*_BEGIN) are read by their
// reader with `ControlFile::next_line` up to their end card.
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diag.h"
#include "core/units.h"

namespace kav {

struct Card {
  std::string name;                 // the card name, cut to 37 characters
  std::string line;                 // the whole line as read, carriage return dropped
  std::vector<std::string> values;  // list-directed values of the line; values[0] is the name
  std::string file;                 // the control file, for messages
  int line_no = 0;

  // The i-th value after the card name (1-based); empty when the line has fewer.
  std::string value(int i) const {
    return i >= 1 && i < static_cast<int>(values.size()) ? values[static_cast<size_t>(i)]
                                                         : std::string();
  }
  int nvalues() const { return values.empty() ? 0 : static_cast<int>(values.size()) - 1; }
  bool is(std::string_view n) const { return name == n; }
  // The whole first word: a card whose name is longer than `name` keeps is matched on it.
  const std::string& full_name() const { return values.empty() ? name : values.front(); }
};

// Where a card stands, for messages: "NAME, line N of file".
inline std::string card_where(const Card& c) {
  return c.full_name() + ", line " + std::to_string(c.line_no) + " of " + c.file;
}

// Builds a card from one line (comments and empty lines give an empty name).
Card make_card(std::string_view line, std::string file = {}, int line_no = 0);

// The control file read card by card. Block readers take the lines of their block with
// next_line; a block that meets the end of the file is the reader's fatal error.
class ControlFile {
 public:
  // Opens the file; a file that cannot be opened is a fatal error naming it.
  ControlFile(Diag& d, const std::string& path);
  // The next card, skipping comments and empty lines; false at the end of the file.
  bool next_card(Card& c);
  // The next line as a card, whatever it holds (comments and empty lines give an empty name);
  // false at the end of the file.
  bool next_line(Card& c);
  const std::string& path() const { return path_; }
  int line_no() const { return line_no_; }

 private:
  std::ifstream in_;
  std::string path_;
  int line_no_ = 0;
};

// Every card name the program takes (generated from the card readers by
// scripts/card_reference.py).
const std::vector<std::string_view>& card_known_names();
// The known card name nearest to `name` (fewest letters changed, added or dropped), or empty
// when none is near enough to be the one meant.
std::string card_nearest(std::string_view name);
// Notes a card that no reader took; `block` is the card that begins the block it stands in
// (none at the top level of the file).
void card_not_taken(Diag& d, const Card& c, const Card* block = nullptr);
// One WARNING listing every card noted as not taken, each with its line and the nearest known
// card; nothing when every card was taken.
void card_report_not_taken(Diag& d, const std::string& control_file);
// With the environment variable KAV_CARD_AUDIT naming a file, appends to it one line
// "<control file>:<line>: <card>" for every card noted as not taken: the test programs set it
// to tell the cards a test meant to be unknown from misspelt ones.
void card_audit(const Diag& d, const std::string& control_file);

// The title of the message for a card whose value is missing or cannot be read.
inline constexpr const char* kInvalidCard = "Invalid Card Specification: ";

// Stops the run on a card whose value is missing or wrong: the card's line, the reason and, for a
// card read from a file, its line number and file.
[[noreturn]] void card_invalid(Diag& d, const Card& c, const std::string& why);

// Value readers. Each re-reads the values of the card's own line.

// A real value with an optional unit word, converted from that word (or the card's own unit
// when none is given) to the wanted one. A missing or unreadable value is a fatal
// card_invalid error. The status is 0 when a word follows the value and -1 when the line ends
// after it; a word beginning with '!' or '#' (a trailing comment) counts as read, with the
// card's own unit used in its place.
double card_read_real_units(Diag& d, const Card& c, std::string_view own_unit,
                            std::string_view wanted_unit, int* status = nullptr);
// The conversion from `unit`, a word of card c, to the wanted unit; a word that is unknown or of
// another kind is fatal, naming the card, its line and the units accepted.
UnitPair card_unit_coef(Diag& d, const Card& c, std::string_view unit,
                        std::string_view wanted_unit);
// A real value without units; missing or unreadable is fatal as above, and so is a unit word
// after it (card_no_unit_word).
double card_read_real(Diag& d, const Card& c);
// An integer value; missing or unreadable is fatal as above, and so is a unit word after it.
int card_read_int(Diag& d, const Card& c);
// The i-th value of the card (1-based) as a real or an integer; missing or unreadable is fatal
// naming the value, and so is a unit word right after it (card_no_unit_word).
double card_real_at(Diag& d, const Card& c, int i);
int card_int_at(Diag& d, const Card& c, int i);
// Stops the run on a unit word (one that the unit conversion knows: "rad", "ft", "hrs") standing
// as the i-th value of a card that takes no unit there: dropped, it would leave the value before
// it in the card's own unit (a phase given in radians read as degrees). A number, a comment, any
// other word or nothing there passes. The message names the card, its line and the word.
void card_no_unit_word(Diag& d, const Card& c, int i);
// Stops the run on a hemisphere letter (N, S, E or W, or the word, in any case) after the i-th
// value of a card that gives a place there (a latitude, a longitude, a coordinate that may be
// one), or glued to it (80W): the number's sign says the hemisphere, and the letter, dropped or
// taken for a unit (S for seconds), would put the place in the other one. `sign` says what the
// sign means on this card; the message names the card, its line and the letter.
void card_no_hemisphere(Diag& d, const Card& c, int i, std::string_view sign);
// The i-th value of a card that gives a place: card_no_hemisphere, then card_real_at.
double card_place_at(Diag& d, const Card& c, int i, std::string_view sign);
// What the sign means on the cards that give a latitude, north up.
inline constexpr std::string_view kLatitudeSign =
    "a latitude in degrees north, so 30 N is 30 and 30 S is -30";
// ON or OFF, in any case. Any other word, or none, is a fatal error naming the card, its line
// and the value: a switch that fell back to its default would run another model than the one
// asked for (a salinity run without salinity). Returns 0.
int card_read_onoff(Diag& d, const Card& c, bool& value);
// The same test of one word of the card (a switch among several values on one line).
bool card_onoff_word(Diag& d, const Card& c, const std::string& word);
// A text value (the i-th after the name); missing is a fatal card_invalid error.
std::string card_read_text(Diag& d, const Card& c, int i = 1);

struct DatasetRef {
  std::string file;
  std::string path;
};
// A dataset given as a file and a path inside it (a value without extension is a path inside
// `default_file`); a file that exists neither as written nor in `directory` is fatal.
DatasetRef card_read_dataset(Diag& d, const Card& c, const std::string& default_file,
                             const std::string& directory, const DatasetRef& previous = {});

struct CardDate {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// A date and time in the form YYYY-MM-DD hh:mm:ss, found by the first '-' and the first ':' of
// the card's line; unreadable is fatal "Could not read date: ".
CardDate card_read_date(Diag& d, const Card& c);

// The boundary ID carried in a boundary name: scanning from the end, the integer after a '#',
// or between a '(' and the first ')' after it; 1 when a '/' comes first or the name carries
// none. Empty when the text after the '#' or between the parentheses is not an integer.
std::optional<int> bound_parse_id(std::string_view name);

struct BoundaryIdRef {
  std::string file;
  std::string name;
  int id = 1;
};
// A boundary ID file and boundary name, resolved to an integer boundary ID.
BoundaryIdRef card_read_bid(Diag& d, const Card& c, const std::string& directory);

}  // namespace kav
