#pragma once
// A rectangular basin of square cells written as each grid form the program reads: a text
// Cartesian grid, a telescoping grid (a block of cells cut into four), and ".2dm" meshes of
// quadrilaterals, of triangles and of both. Each comes with the cards that read it, the cards of
// its west and east boundary strings, and its active cells (id, centre and area), so that a test
// can name cells and points in every form alike, and weigh a result file's level field into the
// volume it holds.
#include <fmt/format.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav::testing {

enum class GridForm { cartesian, telescoping, quads, triangles, mixed };

inline const char* grid_form_name(GridForm f) {
  switch (f) {
    case GridForm::cartesian:
      return "cartesian";
    case GridForm::telescoping:
      return "telescoping";
    case GridForm::quads:
      return "quads";
    case GridForm::triangles:
      return "triangles";
    case GridForm::mixed:
      return "mixed";
  }
  return "";
}

struct BasinCell {
  int id = 0;  // the cell id of cell lists (input-grid id, or element id on a mesh)
  double x = 0.0, y = 0.0;
  double area = 0.0;  // m2
};

// An element of a mesh form: its node ids and its area.
struct BasinElement {
  std::vector<int> nodes;
  double area = 0.0;
};

// nx by ny squares of size h over [0, nx h] x [0, ny h]; depth(x) positive down.
struct BasinSpec {
  int nx = 8, ny = 6;
  double h = 100.0;
  std::function<double(double)> depth = [](double) { return 2.0; };
};

struct Basin {
  std::string grid_cards;        // the cards that read the grid
  std::string west, east;        // boundary string cards of the west and east edges
  std::vector<BasinCell> cells;  // active cells
  double area = 0.0;             // m2
  double length = 0.0, width = 0.0;
  std::vector<BasinElement> elements;  // the mesh forms' elements; empty on the others

  // The volume (m3) above the still level held by a water-level row of a result file: a value
  // per cell of the input grid, or per node of a mesh, whose field is then linear on each
  // triangle and bilinear on each square (the mean of its nodes times its area).
  double volume(const std::vector<double>& row) const {
    double v = 0.0;
    if (elements.empty()) {
      for (const BasinCell& c : cells) v += c.area * row.at(static_cast<size_t>(c.id - 1));
      return v;
    }
    for (const BasinElement& e : elements) {
      double sum = 0.0;
      for (int n : e.nodes) sum += row.at(static_cast<size_t>(n - 1));
      v += e.area * sum / static_cast<double>(e.nodes.size());
    }
    return v;
  }

  // The cell whose centre is nearest (x, y); the lowest id on a tie.
  const BasinCell& nearest(double x, double y) const {
    const BasinCell* best = &cells.front();
    double dist = 1e300;
    for (const BasinCell& c : cells) {
      const double r = std::hypot(c.x - x, c.y - y);
      if (r < dist || (r == dist && c.id < best->id)) {
        dist = r;
        best = &c;
      }
    }
    return *best;
  }
};

namespace grid_forms_internal {

inline std::string bid(const std::vector<int>& ids) {
  std::string t = fmt::format("1\n{}\n", ids.size());
  for (int id : ids) t += fmt::format("{} ", id);
  return t + "\n";
}

// The telescoping file: the cells of columns i0..i1 and rows j0..j1 (from 1) cut into four.
inline Basin telescoping(const TempDir& t, const BasinSpec& s, int i0, int i1, int j0, int j1) {
  const int fx = 2 * s.nx, fy = 2 * s.ny;  // lattice of half cells
  struct Cell {
    int fi, fj, size;  // south-west half cell (from 0) and extent in half cells
  };
  std::vector<Cell> cells;
  std::vector<int> owner(static_cast<size_t>(fx * fy), 0);
  auto own = [&](int fi, int fj) -> int& { return owner[static_cast<size_t>(fj * fx + fi)]; };
  auto at = [&](int fi, int fj) {
    return fi < 0 || fi >= fx || fj < 0 || fj >= fy ? 0 : own(fi, fj);
  };
  for (int j = 1; j <= s.ny; ++j) {
    for (int b = 0; b < 2; ++b) {
      for (int i = 1; i <= s.nx; ++i) {
        const bool cut = i >= i0 && i <= i1 && j >= j0 && j <= j1;
        if (!cut && b == 1) continue;
        for (int a = 0; a < (cut ? 2 : 1); ++a)
          cells.push_back({2 * (i - 1) + a, 2 * (j - 1) + b, cut ? 1 : 2});
      }
    }
  }
  for (size_t n = 0; n < cells.size(); ++n) {
    const Cell& c = cells[n];
    for (int b = 0; b < c.size; ++b)
      for (int a = 0; a < c.size; ++a) own(c.fi + a, c.fj + b) = static_cast<int>(n) + 1;
  }
  Basin r;
  std::string text = fmt::format("Telescoping basin\n0.0 0.0 0.0 {}\n", cells.size());
  std::vector<int> west, east;
  const double hh = 0.5 * s.h;
  for (size_t n = 0; n < cells.size(); ++n) {
    const Cell& c = cells[n];
    // The half cells along each side in clockwise order from the north-west corner.
    int slot[8] = {};
    auto side = [&](int first, auto unit) {
      int last = -1, k = first;
      for (int u = 0; u < c.size; ++u) {
        const int nb = unit(u);
        if (nb != last && nb != 0) slot[k++] = nb;
        last = nb;
      }
    };
    side(0, [&](int u) { return at(c.fi + u, c.fj + c.size); });               // north, W to E
    side(2, [&](int u) { return at(c.fi + c.size, c.fj + c.size - 1 - u); });  // east, N to S
    side(4, [&](int u) { return at(c.fi + c.size - 1 - u, c.fj - 1); });       // south, E to W
    side(6, [&](int u) { return at(c.fi - 1, c.fj + u); });                    // west, S to N
    const double x = (c.fi + 0.5 * c.size) * hh, y = (c.fj + 0.5 * c.size) * hh;
    const double size = c.size * hh;
    text += fmt::format("{} {:.6f} {:.6f} {:.6f} {:.6f}", n + 1, x, y, size, size);
    for (int k = 0; k < 8; ++k) text += fmt::format(" {}", slot[k]);
    text += fmt::format(" {:.17g}\n", s.depth(x));
    r.cells.push_back({static_cast<int>(n) + 1, x, y, size * size});
    if (c.fi == 0) west.push_back(static_cast<int>(n) + 1);
    if (c.fi + c.size == fx) east.push_back(static_cast<int>(n) + 1);
  }
  t.write("case.tel", text);
  t.write("west.bid", bid(west));
  t.write("east.bid", bid(east));
  r.grid_cards = "TELESCOPING case.tel\n";
  r.west = "  CELLSTRING west.bid 1\n";
  r.east = "  CELLSTRING east.bid 1\n";
  return r;
}

}  // namespace grid_forms_internal

// Writes the basin as the given form into the folder ("case.cart", "case.tel" or "case.2dm",
// with "west.bid" and "east.bid" beside a Cartesian or telescoping grid).
inline Basin write_basin(const TempDir& t, GridForm form, const BasinSpec& s) {
  using grid_forms_internal::bid;
  Basin r;
  const double h = s.h;
  switch (form) {
    case GridForm::cartesian: {
      std::string text =
          fmt::format("GRID_NUMBER_CELLS_X {}\nGRID_NUMBER_CELLS_Y {}\n", s.nx, s.ny);
      text += fmt::format("GRID_RESOLUTION_X {}\nGRID_RESOLUTION_Y {}\nGRID_DEPTHS_BEGIN\n", h, h);
      for (int j = 1; j <= s.ny; ++j)
        for (int i = 1; i <= s.nx; ++i) text += fmt::format("{:.17g}\n", s.depth((i - 0.5) * h));
      text += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
      for (int n = 0; n < s.nx * s.ny; ++n) text += "1\n";
      t.write("case.cart", text + "GRID_ACTIVITY_END\n");
      std::vector<int> west, east;
      for (int j = 1; j <= s.ny; ++j) {
        west.push_back((j - 1) * s.nx + 1);
        east.push_back(j * s.nx);
        for (int i = 1; i <= s.nx; ++i)
          r.cells.push_back({(j - 1) * s.nx + i, (i - 0.5) * h, (j - 0.5) * h, h * h});
      }
      t.write("west.bid", bid(west));
      t.write("east.bid", bid(east));
      r.grid_cards = "GRID_FILE case.cart\n";
      r.west = "  CELLSTRING west.bid 1\n";
      r.east = "  CELLSTRING east.bid 1\n";
      break;
    }
    case GridForm::telescoping: {
      // The middle third of the columns and the middle rows in cells of half the size.
      const int i0 = s.nx / 3 + 1, i1 = std::max(i0, 2 * s.nx / 3);
      const int j0 = s.ny > 2 ? 2 : 1, j1 = s.ny > 2 ? s.ny - 1 : s.ny;
      r = grid_forms_internal::telescoping(t, s, i0, i1, j0, j1);
      break;
    }
    default: {
      MeshBuilder b;
      auto node = [&](int i, int j) { return b.node(i * h, j * h, s.depth(i * h)); };
      int k = 0;
      for (int j = 0; j < s.ny; ++j) {
        for (int i = 0; i < s.nx; ++i) {
          const bool cut = form == GridForm::triangles || (form == GridForm::mixed && ++k % 3 == 0);
          auto add = [&](std::vector<int> nodes, double x, double y) {
            const double a = (nodes.size() == 4 ? 1.0 : 0.5) * h * h;
            const int e = b.element(nodes);
            r.cells.push_back({e, x * h, y * h, a});
            r.elements.push_back({std::move(nodes), a});
          };
          if (!cut) {
            add({node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)}, i + 0.5, j + 0.5);
            continue;
          }
          // Diagonals alternate, so that the mesh has no preferred direction.
          if ((i + j) % 2 == 0) {
            add({node(i, j), node(i + 1, j), node(i + 1, j + 1)}, i + 2.0 / 3.0, j + 1.0 / 3.0);
            add({node(i, j), node(i + 1, j + 1), node(i, j + 1)}, i + 1.0 / 3.0, j + 2.0 / 3.0);
          } else {
            add({node(i, j), node(i + 1, j), node(i, j + 1)}, i + 1.0 / 3.0, j + 1.0 / 3.0);
            add({node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)}, i + 2.0 / 3.0, j + 2.0 / 3.0);
          }
        }
      }
      std::vector<int> west, east;
      for (int j = 0; j <= s.ny; ++j) {
        west.push_back(node(0, j));
        east.push_back(node(s.nx, j));
      }
      b.string(west);
      b.string(east);
      t.write("case.2dm", b.text());
      r.grid_cards = "GRID_TYPE UNSTRUCTURED\nGRID_FILE case.2dm\n";
      r.west = "  NODESTRING case.2dm 1\n";
      r.east = "  NODESTRING case.2dm 2\n";
      break;
    }
  }
  r.length = s.nx * h;
  r.width = s.ny * h;
  r.area = r.length * r.width;
  return r;
}

}  // namespace kav::testing
