#pragma once
// Helpers shared by the boundary card reader and the BOUNDARY_BEGIN block reader.
#include <initializer_list>
#include <string>
#include <string_view>

#include "boundary/boundary.h"

namespace kav::bnd_detail {

inline constexpr double kDegToRad = 0.017453292519943295;

inline bool is_any(const Card& c, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (c.name == n) return true;
  return false;
}

// Reads the lines of one block after its BEGIN card. Blocks end only at their own END card: the
// end of the file, END_PARAMETERS, or a card that can only stand outside the block (another
// block's BEGIN, the enclosing block's end) is a fatal error naming the block and the line.
class BlockLines {
 public:
  BlockLines(Diag& d, ControlFile& cf, const Card& begin) : d_(d), cf_(cf), begin_(begin) {}
  // The next card of the block, comments and empty lines skipped; fatal at the end of the file.
  Card next();
  // Stops the run: the card c stands where the block's END card should.
  [[noreturn]] void unended(const Card& c) const;
  // Notes a card of the block that no reader of the block takes.
  void not_taken(const Card& c) const { card_not_taken(d_, c, &begin_); }
  const Card& begin() const { return begin_; }

 private:
  Diag& d_;
  ControlFile& cf_;
  Card begin_;
};

// True for a card that cannot stand inside a sub-block: a BEGIN card the sub-block does not
// know, the end of the boundary block, or the end of the card pass.
inline bool outside_sub_block(const Card& c) {
  return c.name.ends_with("_BEGIN") || c.name == "BOUNDARY_END" ||
         c.name.starts_with("END_PARAMETERS");
}

// The i-th item of the card's line as a list-directed read of a word takes it: blank- or
// comma-separated, quotes grouping, and a word beginning with '!' or '#' taken as it stands.
// Empty when the line has fewer items.
std::string raw_item(std::string_view line, int i);

// An angle given on a card in degrees, turned into the grid's frame: 90 - grid_angle - v,
// brought once into 0 to 360.
double card_direction(double grid_angle, double v);

// The n constituent names of a CONSTITUENTS card ("CONSTITUENTS n name1 name2 ..."); names that
// do not fit on the card's line are read from the block's following lines.
std::vector<std::string> constituent_names(Diag& d, const Card& c, BlockLines& lines);

// The position (1 to 37) of a constituent in the table; 0 when the name is not there. The name is
// compared exactly.
int tide_index(std::string_view name);

// Where a card stands, for messages: "  Line 12 of bay.kvcards".
std::string where(const Card& c);

// Reads one BOUNDARY_BEGIN block (begin is its BEGIN card) and appends the record it describes.
void bound_block_cards(Boundaries& b, Diag& d, const Card& begin, ControlFile& cf,
                       const BoundCardFiles& files);

}  // namespace kav::bnd_detail
