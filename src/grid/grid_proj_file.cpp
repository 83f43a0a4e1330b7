// The projection of a Cartesian grid stored in a model data file: the unit and datum codes of
// the grid's "Coordinates" group and the names in its well-known-text description
// (PROJCS["<name>",GEOGCS[... DATUM["<datum>",SPHEROID[...).
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "grid/grid.h"
#include "grid/grid_kora_internal.h"

namespace kav {

namespace {

// Characters a to b of the text, counting from 1; empty when b < a. Positions outside the text
// are clipped, so a keyword that the text lacks (position 0) never reads outside it.
std::string cut(const std::string& text, long a, long b) {
  a = std::max(a, 1L);
  b = std::min(b, static_cast<long>(text.size()));
  return b < a ? std::string()
               : text.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1));
}

// Position of the first occurrence, counting from 1; 0 when absent.
long position(const std::string& text, std::string_view key) {
  const std::size_t p = text.find(key);
  return p == std::string::npos ? 0 : static_cast<long>(p) + 1;
}

// A four-digit integer field; false when it holds no integer (the zone then stays).
bool read_i4(const std::string& text, int& value) {
  return parse_int(trim(text.substr(0, 4)), value);
}

// One integer attribute of the coordinate group; a missing one is reported and skipped.
template <class Reader>
bool read_code(Diag& d, const std::string& file, const std::string& group, const char* name,
               const Reader& reader, kora_id cid, int& value) {
  kr_status st = 0;
  if (reader(cid, value, st) >= 0) return true;
  diag_warning(d, kora_failure_lines("Projection attribute not read from grid file", file,
                                     group + "Coordinates/" + name, st));
  return false;
}

// What the vertical attribute codes 0, 1 and 2 stand for: a text and a record code.
struct CodeMeaning {
  const char* text;
  int value;
};
constexpr CodeMeaning kVertUnitCodes[3] = {
    {"US ft", kVertUnitsFeet}, {"Intl ft", kVertUnitsFeet}, {"m", kVertUnitsMeters}};
constexpr CodeMeaning kVertDatumCodes[3] = {
    {"Local", kVertDatumLocal}, {"NGVD29", 8}, {"NAVD88", 7}};

// Other codes leave the text and the field as they were.
void apply_code(int code, const CodeMeaning (&table)[3], std::string& text, int& field) {
  if (code < 0 || code > 2) return;
  text = table[code].text;
  field = table[code].value;
}

struct ProjTexts {
  std::string datum;
  std::string name;
  std::string zone;
  std::string units;
  std::string vert_datum;
  std::string vert_units;
};

// The projection name, zone and datum of the well-known text.
void read_wkt(const std::string& wkt, ProjRecord& p, ProjTexts& t) {
  const long u = position(wkt, "GEOGCS");
  const long pr = position(wkt, "PROJCS");
  // The name runs from after PROJCS[" to before ",GEOGCS. Its first underscore parts the
  // projection (UTM, NAD83, ...) from the zone; an underscore further on belongs to other
  // names and is not looked for.
  const std::string full = pr > 0 ? cut(wkt, pr + 8, u - 3) : std::string();
  const std::size_t us = full.find('_');
  t.name = us == std::string::npos ? full : full.substr(0, us);
  t.zone = us == std::string::npos ? std::string() : full.substr(us + 1);

  int zone = 0;
  if (t.name.rfind("UTM", 0) == 0) {
    p.horiz_system = kSystemUtm;
    // "Zone_16_Northern_Hemisphere": the number after the first five characters.
    t.zone = cut(t.zone, 6, static_cast<long>(t.zone.size()));
    t.zone = t.zone.substr(0, t.zone.find('_'));
    if (read_i4(t.zone, zone)) p.zone = zone;
  } else if (t.name.rfind("NAD83", 0) == 0 || t.name.rfind("NAD27", 0) == 0) {
    t.name = "State Plane";
    p.horiz_system = kSystemStatePlane;
    const std::string code = spcs_zone_code_of_name(t.zone);
    if (!code.empty() && read_i4(code, zone)) {
      p.zone = zone;
      t.zone = code;
    }
  }

  const long dp = position(wkt, "DATUM");
  const long sp = position(wkt, "SPHEROID");
  t.datum = dp > 0 ? cut(wkt, dp + 7, sp - 3) : std::string();
  if (t.datum == "NAD83" || t.datum == "D_NORTH_AMERICAN_1983") {
    p.horiz_datum = kDatumNad83;
    t.datum = "NAD83";
  } else if (t.datum == "NAD27" || t.datum == "D_NORTH_AMERICAN_1927") {
    p.horiz_datum = kDatumNad27;
    t.datum = "NAD27";
  }
}

std::string quoted_pieces(std::initializer_list<std::string> pieces) {
  std::string s = "\"";
  bool first = true;
  for (const auto& piece : pieces) {
    if (!first) s += ", ";
    s += rtrim(piece);
    first = false;
  }
  return s + "\"";
}

}  // namespace

void proj_from_grid_file(GridSettings& s, GridGeometry& g, Diag& d) {
  const std::string& file = s.grid_file;
  ProjRecord& p = s.grid_proj;
  const KoraReadFile f(file);
  if (!f.ok()) kora_file_error(d, file, f.status());

  // The group two levels above the cell types: "Grid/" for "Grid/PROPERTIES/CellTypes".
  std::string types_group = kora_group_last(s.grid_cell_types);
  types_group.pop_back();
  const std::string group = kora_group_last(types_group);
  kora_id gid = -1;
  kr_status st = 0;
  if (kr_open_group(f.id(), group, gid, st) < 0) kora_dataset_error(d, file, group, st);

  kora_id cid = -1;
  if (kr_open_coordinate_group(gid, cid, st) < 0) {
    // A grid without coordinates lies in a local frame.
    diag_warning(d, kora_failure_lines("Grid file has no projection; the grid is taken as local",
                                       file, group + "Coordinates", st));
    g.horiz_projection_name = quoted_pieces({"Local", "m"});
    g.vert_datum_name = quoted_pieces({"Local", "m"});
    return;
  }

  ProjTexts t;
  int code = 0;
  // Units other than the two kinds of feet (and units not given) are metres.
  const bool have_units =
      read_code(d, file, group, "HorizontalUnits", call_layer::kr_read_horizontal_units, cid, code);
  if (have_units && (code == 0 || code == 1)) {
    t.units = code == 0 ? "US ft" : "Intl ft";
    p.horiz_units = kUnitsFeet;
  } else {
    t.units = "m";
    p.horiz_units = kUnitsMeters;
  }
  if (read_code(d, file, group, "VerticalUnits", call_layer::kr_read_vertical_units, cid, code)) {
    apply_code(code, kVertUnitCodes, t.vert_units, p.vert_units);
  }
  if (read_code(d, file, group, "VerticalDatum", call_layer::kr_read_vertical_datum, cid, code)) {
    apply_code(code, kVertDatumCodes, t.vert_datum, p.vert_datum);
  }
  int length = 0;
  std::string wkt;
  if (kr_get_wkt_length(cid, length, st) >= 0 && kr_read_wkt(cid, wkt, st) >= 0) {
    read_wkt(wkt, p, t);
  } else {
    diag_warning(d, kora_failure_lines("Projection text not read from grid file", file,
                                       group + "Coordinates/WKT", st));
  }

  g.horiz_projection_name = quoted_pieces({t.datum, t.name, t.zone, t.units});
  g.vert_datum_name = quoted_pieces({t.vert_datum, t.vert_units});
}

}  // namespace kav
