// The text Cartesian grid file: keyword lines and blocks of one value per line.
#include <fmt/format.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/tokenizer.h"
#include "grid/grid.h"

namespace kav {

namespace {

constexpr size_t kKeywordLength = 37;

// A block of values, one per line, read up to its end line.
struct Block {
  const char* end;      // the end line's keyword
  const char* end_alt;  // another accepted end keyword (or nullptr)
  const char* message;  // the first line of every error of the block
};

constexpr Block kResolutionX = {"GRID_RESOLUTION_X_END", nullptr,
                                "Problem reading grid resolution in x-direction"};
constexpr Block kResolutionY = {"GRID_RESOLUTION_Y_END", nullptr,
                                "Problem reading grid resolution in y-direction"};
constexpr Block kDepths = {"GRID_DEPTHS_END", nullptr, "Problem reading water depths"};
constexpr Block kActivity = {"GRID_ACTIVITY_END", "GRID_ACTIVE_END",
                             "Problem reading cell activity"};

struct BlockValue {
  std::string text;
  int line_no = 0;
};

std::string keyword_of(const RecordReader& r) {
  return r.values().empty() ? std::string() : r.values().front().substr(0, kKeywordLength);
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

[[noreturn]] void fail_at(Diag& d, const std::string& file, int line_no, Lines lines) {
  lines.push_back("  File: " + file);
  lines.push_back("  Line: " + std::to_string(line_no));
  diag_error(d, lines);
}

// The first value of each line up to the block's end line; lines without values (empty or
// comment) are skipped. The block must hold exactly `expected` values.
// The size of a block (or of a single-width line) comes from counts given before it.
void require_count(Diag& d, const RecordReader& r, const Block& b, int n, const char* count_cards,
                   const std::string& keyword) {
  if (n <= 0) {
    fail_at(d, r.file_name(), r.line_number(),
            {b.message, std::string("  ") + count_cards + " must be given before " + keyword});
  }
}

// A column width or row height.
double positive_size(Diag& d, const std::string& file, int line_no, const Block& b,
                     const std::string& text) {
  double w = 0.0;
  if (!parse_real(text, w) || !(w > 0.0)) {
    fail_at(d, file, line_no, {b.message, "  Cell size must be a positive number: " + text});
  }
  return w;
}

std::vector<BlockValue> read_block(RecordReader& r, const Block& b, const std::string& begin,
                                   int expected, const char* count_cards, Diag& d) {
  require_count(d, r, b, expected, count_cards, begin);
  const int begin_line = r.line_number();
  std::vector<BlockValue> values;
  while (true) {
    if (!r.next()) {
      fail_at(d, r.file_name(), begin_line,
              {b.message, "  Block " + begin + " has no end line " + b.end});
    }
    const std::string word = keyword_of(r);
    if (word.empty()) continue;
    if (word == b.end || (b.end_alt && word == b.end_alt)) break;
    if (ends_with(word, "_BEGIN")) {
      fail_at(d, r.file_name(), r.line_number(),
              {b.message, "  Block " + begin + " meets " + word + " before its end line"});
    }
    values.push_back({r.values().front(), r.line_number()});
  }
  if (static_cast<int>(values.size()) != expected) {
    fail_at(d, r.file_name(), r.line_number(),
            {b.message, "  Block " + begin +
                            fmt::format(" holds {} values; {} expected from {}", values.size(),
                                        expected, count_cards)});
  }
  return values;
}

// Column widths or row heights turned into edge coordinates.
void read_widths(RecordReader& r, const Block& b, const std::string& begin, int n,
                 const char* count_card, Array1<double>& edges, Diag& d) {
  const auto values = read_block(r, b, begin, n, count_card, d);
  edges.resize(n);
  double edge = 0.0;
  for (int i = 1; i <= n; ++i) {
    const BlockValue& v = values[static_cast<size_t>(i - 1)];
    edge += positive_size(d, r.file_name(), v.line_no, b, v.text);
    edges(i) = edge;
  }
}

// A real value of a one-line keyword: unreadable is fatal with the file and line, a unit word
// is converted by the card reader.
double read_line_real(Diag& d, const RecordReader& r, std::string_view own_unit) {
  return card_read_real_units(d, make_card(r.line(), r.file_name(), r.line_number()), own_unit,
                              own_unit);
}

int read_count(Diag& d, const RecordReader& r) {
  const Card c = make_card(r.line(), r.file_name(), r.line_number());
  int n = 0;
  if (!parse_int(c.value(1), n) || n < 1) {
    fail_at(d, r.file_name(), r.line_number(),
            {"Invalid number of cells in grid file: " + c.value(1),
             "  " + c.name + " must be a positive integer"});
  }
  return n;
}

}  // namespace

void grid_read_cart(GridSettings& s, GridGeometry& g, Diag& d) {
  const std::string& file = s.grid_file;
  std::ifstream in(file);
  if (!in) diag_error(d, {"Could not open Cartesian grid file: ", file});

  g.nmaxfaces = 4;
  g.nmaxcellnodes = 2;
  g.coordsi.clear();
  g.coordsj.clear();
  int nx = 0;
  int ny = 0;
  Array1<double> depth_full;
  Array1<int> celltypes_full;
  double width_x = 0.0;  // the single width of every column, when given so
  double width_y = 0.0;

  RecordReader r(in, file);
  while (r.next()) {
    const std::string word = keyword_of(r);
    if (word == "GRID_ANGLE") {
      s.grid_angle = 360.0 - read_line_real(d, r, "deg");
    } else if (word == "GRID_ORIGIN_X") {
      s.grid_origin_x = read_line_real(d, r, "m");
    } else if (word == "GRID_ORIGIN_Y") {
      s.grid_origin_y = read_line_real(d, r, "m");
    } else if (word == "GRID_NUMBER_CELLS_X") {
      nx = read_count(d, r);
    } else if (word == "GRID_NUMBER_CELLS_Y") {
      ny = read_count(d, r);
    } else if (word == "GRID_RESOLUTION_X_BEGIN") {
      read_widths(r, kResolutionX, word, nx, "GRID_NUMBER_CELLS_X", g.coordsi, d);
      width_x = 0.0;
    } else if (word == "GRID_RESOLUTION_Y_BEGIN") {
      read_widths(r, kResolutionY, word, ny, "GRID_NUMBER_CELLS_Y", g.coordsj, d);
      width_y = 0.0;
    } else if (word == "GRID_RESOLUTION_X" || word == "GRID_RESOLUTION_Y") {
      // The single-width form of a regular grid: the width repeated for every column or row.
      const bool along_x = word == "GRID_RESOLUTION_X";
      const Block& b = along_x ? kResolutionX : kResolutionY;
      const int n = along_x ? nx : ny;
      require_count(d, r, b, n, along_x ? "GRID_NUMBER_CELLS_X" : "GRID_NUMBER_CELLS_Y", word);
      // The value may carry a unit word; the size check sees it in metres.
      const double w = read_line_real(d, r, "m");
      positive_size(d, file, r.line_number(), b, fmt::format("{:g}", w));
      // The edges are laid out at the end, once the depths have shown that the file really has
      // this many columns or rows: a count alone must not size an array.
      (along_x ? width_x : width_y) = w;
      (along_x ? g.coordsi : g.coordsj).clear();
    } else if (word == "GRID_DEPTHS_BEGIN" || word == "GRID_ACTIVITY_BEGIN" ||
               word == "GRID_ACTIVE_BEGIN") {
      const bool depths = word == "GRID_DEPTHS_BEGIN";
      const Block& b = depths ? kDepths : kActivity;
      const long long n = static_cast<long long>(nx) * ny;
      if (n > std::numeric_limits<int>::max()) {
        fail_at(d, file, r.line_number(),
                {b.message, fmt::format("  Too many cells in grid: GRID_NUMBER_CELLS_X {} by "
                                        "GRID_NUMBER_CELLS_Y {}",
                                        nx, ny)});
      }
      const auto values = read_block(r, b, word, static_cast<int>(n),
                                     "GRID_NUMBER_CELLS_X and GRID_NUMBER_CELLS_Y", d);
      if (depths) {
        depth_full.resize(static_cast<int>(n));
      } else {
        celltypes_full.resize(static_cast<int>(n));
      }
      for (int f = 1; f <= static_cast<int>(n); ++f) {
        const BlockValue& v = values[static_cast<size_t>(f - 1)];
        const bool ok =
            depths ? parse_real(v.text, depth_full(f)) : parse_int(v.text, celltypes_full(f));
        if (!ok) fail_at(d, file, v.line_no, {b.message, "  Invalid value: " + v.text});
      }
    }
    // Any other line (GRID_TYPE, GRID_VERSION, GRID_MODIFICATION_NUMBER, comments) is skipped.
  }

  // The counts may have changed after a block was read; every block must fit the final counts.
  if (nx <= 0 || ny <= 0) {
    diag_error(d, {"Grid file does not give the number of cells: ", file,
                   "  GRID_NUMBER_CELLS_X and GRID_NUMBER_CELLS_Y are required"});
  }
  if (width_x == 0.0 && g.coordsi.size() != nx) {
    diag_error(d, {kResolutionX.message, "  File: " + file,
                   fmt::format("  {} column widths given for {} columns", g.coordsi.size(), nx)});
  }
  if (width_y == 0.0 && g.coordsj.size() != ny) {
    diag_error(d, {kResolutionY.message, "  File: " + file,
                   fmt::format("  {} row heights given for {} rows", g.coordsj.size(), ny)});
  }
  if (depth_full.size() != static_cast<long long>(nx) * ny) {
    diag_error(d, {kDepths.message, "  File: " + file,
                   fmt::format("  {} depths given for {} cells (GRID_NUMBER_CELLS_X {} by "
                               "GRID_NUMBER_CELLS_Y {})",
                               depth_full.size(), static_cast<long long>(nx) * ny, nx, ny)});
  }
  g.ncellsfull = depth_full.size();
  if (width_x > 0.0) {
    g.coordsi.resize(nx);
    for (int i = 1; i <= nx; ++i) g.coordsi(i) = i * width_x;
  }
  if (width_y > 0.0) {
    g.coordsj.resize(ny);
    for (int j = 1; j <= ny; ++j) g.coordsj(j) = j * width_y;
  }
  g.ncellx = nx;
  g.ncelly = ny;
  // Without an activity block no cell is active, which grid_active_cells reports.
  if (celltypes_full.empty()) celltypes_full.resize(g.ncellsfull, 0);
  if (celltypes_full.size() != g.ncellsfull) {
    diag_error(d, {kActivity.message, "  File: " + file,
                   fmt::format("  {} cell types given for {} cells", celltypes_full.size(),
                               g.ncellsfull)});
  }
  grid_active_cells(g, celltypes_full, depth_full, file, d);
}

}  // namespace kav
