// Writing a Cartesian grid as a text grid file that grid_read_cart reads back.
#include <fmt/format.h>

#include <filesystem>
#include <string>

#include "core/fatal_error.h"
#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "grid/grid.h"
#include "grid/grid_mesh_internal.h"

namespace kav {

namespace {

// 1PE13.4 when that reads back as the same value; otherwise as many decimals as it takes (the
// field grows with them), so that a grid survives the trip through its file.
std::string real_field(double v) {
  for (int decimals = 4; decimals <= 16; ++decimals) {
    const std::string text = fort_1pe(v, decimals + 9, decimals);
    double back = 0.0;
    if (parse_real(trim(text), back) && back == v) return text;
  }
  return fmt::format("{:>13}", fmt::format("{:.16E}", v));
}

// The edges are those of one width repeated, as the single-width line gives them when read.
bool uniform_edges(const Array1<double>& edges) {
  for (int i = 1; i <= edges.size(); ++i)
    if (edges(i) != i * edges(1)) return false;
  return true;
}

void append_widths(std::string& text, const char* axis, const Array1<double>& edges) {
  text += fmt::format("GRID_RESOLUTION_{}_BEGIN\n", axis);
  for (int i = 1; i <= edges.size(); ++i)
    text += real_field(i == 1 ? edges(1) : edges(i) - edges(i - 1)) + "\n";
  text += fmt::format("GRID_RESOLUTION_{}_END\n", axis);
}

bool same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  const auto ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

}  // namespace

void grid_write_cart(const std::string& file, const GridSettings& s, const GridGeometry& g,
                     Diag& d) {
  KAV_CHECK(g.grid_type == 0 && g.ncellx > 0 && g.ncelly > 0 && g.ncells > 0);
  KAV_CHECK(g.ncellsfull == g.ncellx * g.ncelly && g.idfull2active.size() == g.ncellsfull);
  KAV_CHECK(g.coordsi.size() == g.ncellx && g.coordsj.size() == g.ncelly);
  if (same_file(file, s.grid_file) || same_file(file, s.telescoping_file)) {
    diag_error(d, {"Grid file would be overwritten by the grid it describes: ", file});
  }

  const bool regular = uniform_edges(g.coordsi) && uniform_edges(g.coordsj);
  std::string text;
  text += std::string("GRID_TYPE                ") + (regular ? "REGULAR" : "RECTILINEAR") + "\n";
  text += "GRID_VERSION             " + fort_f(1.0, 4, 1) + "\n";
  text += "GRID_MODIFICATION_NUMBER   " + fort_i(0, 5) + "\n";
  text += "GRID_ANGLE           " + real_field(360.0 - s.grid_angle) + " 'deg'\n";
  text += "GRID_ORIGIN_X        " + real_field(s.grid_origin_x) + " 'm'\n";
  text += "GRID_ORIGIN_Y        " + real_field(s.grid_origin_y) + " 'm'\n";
  text += "GRID_NUMBER_CELLS_X  " + fort_i(g.ncellx, 6) + "\n";
  text += "GRID_NUMBER_CELLS_Y  " + fort_i(g.ncelly, 6) + "\n";
  if (regular) {
    text += "GRID_RESOLUTION_X    " + real_field(g.coordsi(1)) + " m\n";
    text += "GRID_RESOLUTION_Y    " + real_field(g.coordsj(1)) + " m\n";
  } else {
    append_widths(text, "X", g.coordsi);
    append_widths(text, "Y", g.coordsj);
  }

  // Depths are positive down; a cell that is not active has none.
  text += "GRID_DEPTHS_BEGIN\n";
  for (int f = 1; f <= g.ncellsfull; ++f) {
    const int n = g.idfull2active(f);
    text += real_field(n > 0 ? -g.zb(n) : -999.0) + "\n";
  }
  text += "GRID_DEPTHS_END\n";
  text += "GRID_ACTIVITY_BEGIN\n";
  for (int f = 1; f <= g.ncellsfull; ++f) text += fort_i(g.idfull2active(f) > 0 ? 1 : 0, 5) + "\n";
  text += "GRID_ACTIVITY_END\n";

  write_text_file(file, text, d);
}

}  // namespace kav
