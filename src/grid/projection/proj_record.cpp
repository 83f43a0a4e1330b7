// The projection record, its name tables and the projection blocks of the control file.
#include <fmt/format.h>

#include <span>
#include <string>
#include <string_view>

#include "core/fortran_format.h"
#include "grid/projection/projection.h"

namespace kav {

void proj_record_assign(ProjRecord& p, int value) {
  p.horiz_datum = p.horiz_system = p.horiz_units = p.vert_datum = p.vert_units = value;
  p.vert_offset = value;
}

void proj_record_default(ProjRecord& p) {
  const int zone = p.zone;
  p = ProjRecord{};
  p.zone = zone;
}

namespace {

template <size_t N>
std::string_view name_of(const std::array<std::string_view, N>& table, int index) {
  return index >= 0 && index < static_cast<int>(N) ? table[static_cast<size_t>(index)]
                                                   : std::string_view("UNKNOWN");
}

// The first `n` characters of a card value without the blanks that pad them: values are compared
// with the names over a fixed width, blank-padded.
std::string head(std::string_view v, size_t n) {
  return rtrim(v.substr(0, std::min(n, v.size())));
}

// The code of a card value in a name table: the index of the first name equal to the value's
// first `width` characters, or -1.
int code_of(std::string_view value, size_t width, std::span<const std::string_view> names) {
  const std::string h = head(value, width);
  for (size_t k = 0; k < names.size(); ++k)
    if (h == names[k]) return static_cast<int>(k);
  return -1;
}

std::string where(const Card& c) {
  return fmt::format("  Line {} of {}", c.line_no, c.file);
}

bool is_end_parameters(const Card& c) {
  return c.name.starts_with("END_PARAMETERS");
}
bool is_begin(const Card& c) {
  return c.name.ends_with("_BEGIN");
}

// A block without its END card is never read on into the cards that follow it.
[[noreturn]] void missing_end(Diag& d, std::string_view block, const Card& begin,
                              const Card* found) {
  Lines lines;
  if (found) {
    lines.push_back(fmt::format("Found {} within a {} block", found->name, block));
    lines.push_back(where(*found));
  } else {
    lines.push_back(fmt::format("End of file within a {} block", block));
  }
  lines.push_back(
      fmt::format("  The block begun at line {} of {} has no END card", begin.line_no, begin.file));
  diag_error(d, lines);
}

// An unrecognised word keeps the field as it was; saying so avoids a record that silently stays
// LOCAL and is then never converted.
void unknown_word(Diag& d, const Card& c, std::string_view what, const std::string& value,
                  std::string_view kept, std::string_view hint = {}) {
  Lines lines = {fmt::format("Unrecognized {} on card {}: {}", what, c.name, value), where(c),
                 fmt::format("  The {} stays {}", what, kept)};
  if (!hint.empty()) lines.emplace_back(hint);
  diag_warning(d, lines);
}

}  // namespace

std::string_view horiz_datum_name(int code) {
  return name_of(horiz_datum_names, code);
}
std::string_view horiz_system_name(int code) {
  return name_of(horiz_system_names, code);
}
std::string_view horiz_unit_name(int code) {
  return name_of(horiz_unit_names, code);
}
std::string_view vert_datum_name(int code) {
  return name_of(vert_datum_names, code);
}
std::string_view vert_unit_name(int code) {
  return name_of(vert_unit_names, code - 1);
}

void proj_horiz_block(ProjRecord& p, Diag& d, const Card& begin, ControlFile& cf) {
  static constexpr std::string_view kBlock = "horizontal projection";
  Card c;
  for (;;) {
    if (!cf.next_line(c)) missing_end(d, kBlock, begin, nullptr);
    if (c.name.empty()) continue;  // comment or empty line

    if (c.is("COORDINATE_DATUM") || c.is("HORIZONTAL_DATUM") || c.is("DATUM")) {
      const std::string v = card_read_text(d, c);
      // Card default: LOCAL
      // The first five characters decide, so NAD83_HARN is NAD83.
      const int code = code_of(v, 5, horiz_datum_names);
      if (code >= 0)
        p.horiz_datum = code;
      else
        unknown_word(d, c, "horizontal datum", v, horiz_datum_name(p.horiz_datum),
                     "  Known datums: NAD27, NAD83, LOCAL (upper case)");
    } else if (c.is("COORDINATE_SYSTEM") || c.is("COORD_SYSTEM") || c.is("SYSTEM") ||
               c.is("HORIZONTAL_COORDINATE_SYSTEM")) {
      const std::string v = card_read_text(d, c);
      // Card default: LOCAL
      const int code = code_of(v, 40, horiz_system_names);
      if (code >= 0)
        p.horiz_system = code;
      else
        unknown_word(d, c, "horizontal coordinate system", v, horiz_system_name(p.horiz_system));
    } else if (c.is("COORDINATE_ZONE") || c.is("ZONE")) {
      p.zone = card_read_int(d, c);
    } else if (c.is("COORDINATE_UNITS") || c.is("HORIZONTAL_UNITS") || c.is("UNITS")) {
      const std::string v = card_read_text(d, c);
      // Card default: METERS
      // Only the units that the cartographic package knows (codes 0 to 4) are taken here.
      const int code =
          code_of(v, 15, std::span(horiz_unit_names).first(static_cast<size_t>(kUnitsDegrees) + 1));
      if (code >= 0)
        p.horiz_units = code;
      else
        unknown_word(d, c, "horizontal units", v, horiz_unit_name(p.horiz_units),
                     "  Horizontal units may be RADIANS, FEET, METERS, SECONDS or DEGREES");
    } else if (c.is("HORIZONTAL_PROJECTION_END") || c.is("HORIZ_PROJ_END") || c.is("END")) {
      break;
    } else if (c.is("HORIZONTAL_PROJECTION_BEGIN") || c.is("HORIZ_PROJ_BEGIN")) {
      diag_error(d, {"Found a horizontal projection block within another ",
                     "  horizontal projection block", where(c)});
    } else if (is_begin(c) || is_end_parameters(c)) {
      missing_end(d, kBlock, begin, &c);
    } else {
      card_not_taken(d, c, &begin);
    }
  }

  if (p.horiz_system == kSystemStatePlane && p.zone == 0)
    diag_error(d, {"Invalid horizontal projection specified",
                   "  Zone must be specified for State Plane Coordinate System",
                   fmt::format("  Block begun at line {} of {}", begin.line_no, begin.file)});
}

void proj_vert_block(ProjRecord& p, Diag& d, const Card& begin, ControlFile& cf) {
  static constexpr std::string_view kBlock = "vertical projection";
  Card c;
  for (;;) {
    if (!cf.next_line(c)) missing_end(d, kBlock, begin, nullptr);
    if (c.name.empty()) continue;

    if (c.is("DATUM") || c.is("VERTICAL_DATUM")) {
      const std::string v = card_read_text(d, c);
      // Card default: LOCAL
      const int code = code_of(v, 6, vert_datum_names);
      if (code < 0) diag_error(d, {"Invalid Input Vertical Coordinate Datum: ", v, where(c)});
      p.vert_datum = code;
    } else if (c.is("UNITS") || c.is("VERTICAL_UNITS")) {
      const std::string v = card_read_text(d, c);
      // Card default: METERS
      // Six characters decide, so US_FEET and INTL_FEET are recognised.
      const int code = code_of(v, 6, vert_unit_names) + 1;
      if (code == 0) diag_error(d, {"Invalid Input Vertical Coordinate Units: ", v, where(c)});
      p.vert_units = code;
    } else if (c.is("OFFSET") || c.is("VERTICAL_OFFSET")) {
      p.vert_offset = card_read_real(d, c);
    } else if (c.is("VERTICAL_PROJECTION_END") || c.is("VERT_PROJ_END") || c.is("END")) {
      break;
    } else if (c.is("VERTICAL_PROJECTION_BEGIN") || c.is("VERT_PROJ_BEGIN")) {
      diag_error(d, {"Found a vertical projection block within another ",
                     "  vertical projection block", where(c)});
    } else if (is_begin(c) || is_end_parameters(c)) {
      missing_end(d, kBlock, begin, &c);
    } else {
      card_not_taken(d, c, &begin);
    }
  }
}

}  // namespace kav
