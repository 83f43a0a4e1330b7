/*
 * Builds the warning blocks about cards that the run reads but that do not act as written. Each
 * helper starts the block with the card's name and text, adds the card's file and line when it has
 * a file, and hands the block to diag_warning.
 */
#include "core/card_effects.h"

#include <cstdio>

namespace kav {

namespace {

std::string shortest(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

void add_where(Lines& lines, const Card& c) {
  // A card with an empty file name gets no location line.
  if (!c.file.empty()) lines.push_back("  Line " + std::to_string(c.line_no) + " of " + c.file);
}

}  // namespace

void card_without_effect(Diag& d, const Card& c, const std::string& why) {
  Lines lines{"Card " + c.name + " has no effect in this program", "  " + c.line, "  " + why};
  add_where(lines, c);
  diag_warning(d, lines);
}

void card_value_replaced(Diag& d, const Card& c, double value, double in_force,
                         const std::string& unit, const std::string& why) {
  // Exact comparison: a value equal to the one in force gives no warning at all.
  if (value == in_force) return;
  Lines lines{"Card " + c.name + " " + shortest(value) + " " + unit +
                  " is replaced: the run takes " + shortest(in_force) + " " + unit,
              "  " + why};
  add_where(lines, c);
  diag_warning(d, lines);
}

}  // namespace kav
