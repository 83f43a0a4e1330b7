#pragma once
// Helpers shared by the sediment card readers.
#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "sediment/sediment.h"

namespace kav::sed_detail {

inline bool any_of(const Card& c, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), c.name) != names.end();
}

// The first n characters of a word.
inline std::string_view head(std::string_view w, size_t n) {
  return w.substr(0, std::min(n, w.size()));
}

// The code of the first table entry whose first n characters equal the word's (the whole word
// when n is 0), searched from `first`; -1 when none does. Matching is case-sensitive.
template <size_t N>
int keyword_code(const std::array<const char*, N>& table, std::string_view word, size_t n,
                 int first = 1) {
  for (int k = first; k < static_cast<int>(N); ++k) {
    const std::string_view entry = table[static_cast<size_t>(k)];
    if (n == 0 ? entry == word : head(entry, n) == head(word, n)) return k;
  }
  return -1;
}

// "  Line 12 of bay.kvcards", or nothing for a card that was not read from a file.
inline std::string where(const Card& c) {
  if (c.file.empty()) return {};
  return "  Line " + std::to_string(c.line_no) + " of " + c.file;
}

// A fatal error about a card: the message's own lines, then the card's line and where it stands.
[[noreturn]] void card_fail(Diag& d, const Card& c, Lines lines);

// Values of the card's own line, counted from 1 after the card name. A missing or unreadable
// value is the "Invalid Card Specification: " error naming the line.
double plain_real(Diag& d, const Card& c, int i = 1);
int plain_int(Diag& d, const Card& c, int i = 1);
std::string plain_word(Diag& d, const Card& c, int i = 1);
// A count of list values that names at least one entry.
int plain_count(Diag& d, const Card& c, int min = 1);
// n reals that follow the count; a line with fewer stops the run before anything is allocated.
std::vector<double> plain_list(Diag& d, const Card& c, int n);

// The most bed layers and size classes a run holds: every cell keeps a value of each class in
// each layer, so a count beyond these is a typing error, refused before anything is sized to it.
inline constexpr int kMaxBedLayers = 100;
inline constexpr int kMaxSizeClasses = 100;
// Stops the run on a count above `max`, naming the card, its line and the value.
void check_at_most(Diag& d, const Card& c, long long n, int max, const char* what);

// The percentile number written in two characters (blanks ignored, digits otherwise), checked
// against the thirteen percentiles: its slot, or a fatal error naming the card.
int pct_slot_from(Diag& d, const Card& c, std::string_view two_chars);

// Group readers of sed_cards; each returns true when it took the card.
bool sed_run_cards(SedSettings& s, SolverSettings& ss, const RunClock& clk,
                   const SedCardFiles& files, Diag& d, const Card& c);
bool sed_transport_cards(SedSettings& s, Diag& d, const Card& c);
bool sed_property_cards(SedSettings& s, Diag& d, const Card& c, ControlFile& cf);
bool sed_bed_cards(SedSettings& s, const SedCardFiles& files, Diag& d, const Card& c,
                   ControlFile& cf);
bool sed_adaptation_cards(SedSettings& s, Diag& d, const Card& c);
bool sed_slope_cards(SedSettings& s, Diag& d, const Card& c);

// A block read to its END card: end of file, END_PARAMETERS or another block's BEGIN before it
// is a fatal error naming the block and the line.
[[noreturn]] void block_unended(Diag& d, std::string_view block, const Card& begin,
                                const Card* found);
inline bool ends_block_early(const Card& c) {
  return c.name.ends_with("_BEGIN") || c.name.starts_with("END_PARAMETERS");
}

}  // namespace kav::sed_detail
