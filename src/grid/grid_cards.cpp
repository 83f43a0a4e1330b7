// Grid settings: defaults, the grid cards of the control file, and the grid's run summary.
#include <cmath>
#include <string>

#include "core/card_effects.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "grid/grid.h"

namespace kav {

namespace {

// A file name given without a directory lies in the control file's directory.
std::string with_directory(const std::string& name, const std::string& flow_path) {
  return file_directory(name).empty() ? rtrim(flow_path) + name : name;
}

}  // namespace

void grid_default(GridSettings& s, GridGeometry& g, std::string_view flow_path,
                  std::string_view base_name) {
  s = GridSettings{};
  g = GridGeometry{};
  const std::string stem = std::string(flow_path) + std::string(base_name);
  s.grid_file = stem + "_grid.h5";
  s.telescoping_file = stem + ".tel";
  proj_record_default(s.grid_proj);
}

bool grid_cards(GridSettings& s, Diag& d, const Card& c, ControlFile& cf,
                const std::string& flow_path, const std::string& params_file) {
  if (c.is("GRID_MODIFICATION_NUMBER")) {
    s.grid_modification_number = card_read_int(d, c);
  } else if (c.is("GRID_FILE")) {
    // Card value: the grid file: *.cart or *.h5 (Cartesian), *.2dm (mesh), or *.tel (a
    //   telescoping grid, as TELESCOPING names it); default the control file's name with
    //   _grid.h5 for its extension, in its folder
    // A name with a blank in it must be quoted: unquoted, its first word alone would be the file.
    if (c.nvalues() > 1 && !c.value(2).starts_with('!') && !c.value(2).starts_with('#')) {
      std::string words = c.value(1);
      for (int k = 2; k <= c.nvalues(); ++k) words += " " + c.value(k);
      card_invalid(d, c,
                   "  The grid file name is one word: a name with a blank in it must be quoted, "
                   "as in GRID_FILE \"" +
                       words + "\"");
    }
    s.grid_file = with_directory(card_read_text(d, c), flow_path);
    s.grid_file_card = "  Card GRID_FILE, line " + std::to_string(c.line_no) + " of " + c.file;
    const std::string ext = lowercase(file_extension(s.grid_file));
    if (ext == "2dm") s.grid_type = 2;
    // A telescoping grid file named here is read as TELESCOPING names it, whatever its name.
    if (ext == "tel") s.telescoping_file = s.grid_file;
  } else if (c.is("TELESCOPING") || c.is("TELESCOPING_FILE")) {
    // Card default: the control file's name with .tel for its extension, in its folder
    // Whether the grid is telescoping is decided by the file's existence at set-up.
    s.telescoping_file = with_directory(card_read_text(d, c), flow_path);
  } else if (c.is("BATHYMETRY_DATASET")) {
    // The file word is not used: the depths lie in the grid file.
    s.bathymetry_dataset = card_read_text(d, c, 2);
  } else if (c.is("GRID_CELL_TYPES")) {
    s.grid_cell_types = card_read_text(d, c);
  } else if (c.is("GRID_ANGLE")) {
    // Card default: 0 deg (a Cartesian grid file that gives an angle sets it)
    s.grid_angle = 360.0 - card_read_real_units(d, c, "deg", "deg");
  } else if (c.is("GRID_ORIGIN_X")) {
    s.grid_origin_x = card_read_real_units(d, c, "m", "m");
  } else if (c.is("GRID_ORIGIN_Y")) {
    s.grid_origin_y = card_read_real_units(d, c, "m", "m");
  } else if (c.is("CELL_LATITUDES")) {
    const DatasetRef r =
        card_read_dataset(d, c, params_file, flow_path, {s.cell_latitudes_file, s.cell_latitudes});
    s.cell_latitudes_file = r.file;
    s.cell_latitudes = r.path;
  } else if (c.is("CELL_LONGITUDES")) {
    const DatasetRef r = card_read_dataset(d, c, params_file, flow_path,
                                           {s.cell_longitudes_file, s.cell_longitudes});
    s.cell_longitudes_file = r.file;
    s.cell_longitudes = r.path;
    card_without_effect(d, c, "The cells' longitudes are kept and no step uses them");
  } else if (c.is("AVERAGE_LATITUDE") || c.is("LATITUDE_AVERAGE")) {
    // Card value: number and optional unit word (deg when none), north positive (30 S is -30; a
    //   hemisphere letter is refused); default 0 deg; where the grid gives the cells' latitudes,
    //   their mean replaces it
    card_no_hemisphere(d, c, 1, kLatitudeSign);
    s.latitude_average = card_read_real_units(d, c, "deg", "deg");
    if (!(std::fabs(s.latitude_average) <= 90.0))
      card_invalid(d, c, "  The latitude must lie between -90 and 90 degrees");
  } else if (c.is("AVERAGE_LONGITUDE")) {
    // Card value: a number, accepted and not used; default none
    // Accepted for old control files; the grid has no use for it.
    card_without_effect(d, c, "No step uses a longitude");
  } else if (c.is("HORIZONTAL_PROJECTION_BEGIN") || c.is("HORIZ_PROJ_BEGIN")) {
    proj_horiz_block(s.grid_proj, d, c, cf);
  } else if (c.is("VERTICAL_PROJECTION_BEGIN") || c.is("VERT_PROJ_BEGIN")) {
    proj_vert_block(s.grid_proj, d, c, cf);
  } else {
    return false;
  }
  return true;
}

void grid_print(const GridSettings& s, const GridGeometry& g, Diag& d) {
  const SplitPath grid = split_file_path(s.grid_file);
  Lines l = {"", "Grid ",
             "  Grid File:                   " + (" " + grid.name + "." + grid.extension)};
  if (g.grid_type == 0 || g.grid_type == 1) {
    l.push_back("  Depth Dataset:               " + (" " + rtrim(s.bathymetry_dataset)));
    l.push_back("  Orientation:                 " + fort_f(s.grid_angle, 8, 3) + " deg");
    l.push_back("  x-Origin:                    " + fort_f(s.grid_origin_x, 13, 3) + " m");
    l.push_back("  y-Origin:                    " + fort_f(s.grid_origin_y, 13, 3) + " m");
  }
  l.push_back("  Average Latitude:            " + fort_f(s.latitude_average, 6, 2) + " deg");
  l.push_back("  Total cells:                 " + fort_i(g.ncellsD, 7));
  l.push_back("  Active cells:                " + fort_i(g.ncells, 7));
  if (g.grid_type == 1) {
    l.push_back("  Telescoping:                  ON");
    l.push_back("  Regular cells:              " + fort_i(g.ncells_simple, 7));
    l.push_back("  Joint cells:                " + fort_i(g.ncells_joint, 7));
  } else {
    l.push_back("  Telescoping:                  OFF");
  }
  const ProjRecord& p = s.grid_proj;
  l.push_back("  Horizontal Projection");
  l.push_back("    Coordinate System:          " + std::string(horiz_system_name(p.horiz_system)));
  if (p.horiz_system != kSystemLocal) {
    l.push_back("    Datum:                      " + std::string(horiz_datum_name(p.horiz_datum)));
    l.push_back("    Zone:                       " + fort_i(p.zone, 4));
  }
  l.push_back("    Units:                      " + std::string(horiz_unit_name(p.horiz_units)));
  diag_records(d, l);
}

}  // namespace kav
