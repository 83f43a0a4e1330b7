#pragma once
// Grids for tests. Cartesian grids from column widths and row heights or drawn as text,
// telescoping grids made by merging a block of fine cells two by two, and ".2dm" mesh text from
// node coordinates and element corners. Active cells are numbered and measured by the grid's own
// routines.
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/diag.h"
#include "core/fatal_error.h"
#include "grid/grid.h"
#include "support/captured_diag.h"

namespace kav::testing {

// ---- Cartesian grids ----

// The active cells of a Cartesian grid from column widths, row heights, cell types (empty: every
// cell active) and depths (empty: 1 m everywhere), as a grid file would give them.
inline GridGeometry cartesian_cells(const std::vector<double>& wx, const std::vector<double>& wy,
                                    const std::vector<int>& types, Diag& d,
                                    const std::vector<double>& depths = {}) {
  GridGeometry g;
  g.ncellx = static_cast<int>(wx.size());
  g.ncelly = static_cast<int>(wy.size());
  g.ncellsfull = g.ncellx * g.ncelly;
  g.coordsi.resize(g.ncellx);
  g.coordsj.resize(g.ncelly);
  for (int i = 1; i <= g.ncellx; ++i) g.coordsi(i) = (i > 1 ? g.coordsi(i - 1) : 0.0) + wx[i - 1];
  for (int j = 1; j <= g.ncelly; ++j) g.coordsj(j) = (j > 1 ? g.coordsj(j - 1) : 0.0) + wy[j - 1];
  Array1<int> t(g.ncellsfull, 1);
  for (size_t f = 0; f < types.size(); ++f) t(static_cast<int>(f) + 1) = types[f];
  Array1<double> depth(g.ncellsfull, 1.0);
  for (size_t f = 0; f < depths.size(); ++f) depth(static_cast<int>(f) + 1) = depths[f];
  grid_active_cells(g, t, depth, "test.cart", d);
  return g;
}

// A Cartesian grid with its geometry, from full-grid cell types (empty: every cell active).
inline GridGeometry cartesian_grid(const std::vector<double>& wx, const std::vector<double>& wy,
                                   const std::vector<int>& types = {}) {
  CapturedDiag q;
  GridGeometry g = cartesian_cells(wx, wy, types, q.d);
  grid_geometry_cartesian(g, GridSettings{}, q.d);
  return g;
}

inline GridGeometry uniform_grid(int nx, int ny, double h) {
  return cartesian_grid(std::vector<double>(static_cast<size_t>(nx), h),
                        std::vector<double>(static_cast<size_t>(ny), h));
}

// A grid of square cells drawn row by row from north to south: '.' is outside the grid, any
// digit an active cell whose depth below datum is that digit in metres (bed zb = -digit).
struct DrawnGrid {
  GridGeometry g;
  int nx = 0;
  int ny = 0;
  // The active cell at column i, row j, both counted from 1 at the south-west corner.
  int id(int i, int j) const { return g.idfull2active((j - 1) * nx + i); }
};

inline DrawnGrid drawn_grid(const std::vector<std::string>& rows, double width = 10.0) {
  DrawnGrid r;
  r.ny = static_cast<int>(rows.size());
  r.nx = static_cast<int>(rows.front().size());
  std::vector<int> types(static_cast<size_t>(r.nx * r.ny), 0);
  std::vector<double> depths(static_cast<size_t>(r.nx * r.ny), 0.0);
  for (int j = 1; j <= r.ny; ++j) {
    const std::string& row = rows[static_cast<size_t>(r.ny - j)];
    for (int i = 1; i <= r.nx; ++i) {
      const char ch = row[static_cast<size_t>(i - 1)];
      if (ch == '.') continue;
      const size_t f = static_cast<size_t>((j - 1) * r.nx + i - 1);
      types[f] = 1;
      depths[f] = ch - '0';
    }
  }
  CapturedDiag cd;
  r.g = cartesian_cells(std::vector<double>(static_cast<size_t>(r.nx), width),
                        std::vector<double>(static_cast<size_t>(r.ny), width), types, cd.d, depths);
  grid_geometry_cartesian(r.g, GridSettings{}, cd.d);
  return r;
}

// ---- Telescoping grids ----

// A telescoping grid: nx by ny fine cells of size h, in which the fine cells of columns
// i0..i0+2m-1 and rows j0..j0+2n-1 are merged two by two into coarse cells. Cells are numbered
// by their south-west fine cell, row by row from the south; each side lists its neighbours from
// west to east (south to north), one face each, and one dummy cell closes each open side.
inline GridGeometry telescoping_grid(int nx, int ny, double h, int i0, int i1, int j0, int j1) {
  auto coarse = [&](int i, int j) { return i >= i0 && i <= i1 && j >= j0 && j <= j1; };
  // The south-west fine cell of the cell covering fine cell (i, j), and its extent in fine cells.
  auto corner_i = [&](int i, int j) { return coarse(i, j) ? i0 + ((i - i0) / 2) * 2 : i; };
  auto corner_j = [&](int i, int j) { return coarse(i, j) ? j0 + ((j - j0) / 2) * 2 : j; };
  std::vector<int> owner(static_cast<size_t>(nx * ny), 0);
  auto own = [&](int i, int j) -> int& { return owner[static_cast<size_t>((j - 1) * nx + i - 1)]; };
  GridGeometry g;
  g.grid_type = 1;
  g.nmaxfaces = 6;
  g.nmaxcellnodes = 4;
  struct Cell {
    int i, j, size;
  };
  std::vector<Cell> cells;
  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) {
      if (corner_i(i, j) == i && corner_j(i, j) == j) {
        cells.push_back({i, j, coarse(i, j) ? 2 : 1});
      }
      own(i, j) = 0;
    }
  }
  for (size_t n = 0; n < cells.size(); ++n) {
    const Cell& c = cells[n];
    for (int b = 0; b < c.size; ++b)
      for (int a = 0; a < c.size; ++a) own(c.i + a, c.j + b) = static_cast<int>(n) + 1;
  }
  auto at = [&](int i, int j) { return i < 1 || i > nx || j < 1 || j > ny ? 0 : own(i, j); };
  // Neighbours along each side, in order, 0 for outside (one per side).
  std::vector<std::vector<std::pair<int, int>>> faces(cells.size());
  for (size_t n = 0; n < cells.size(); ++n) {
    const Cell& c = cells[n];
    for (int code = 1; code <= 4; ++code) {
      int last = -1;
      for (int s = 0; s < c.size; ++s) {
        int nb = 0;
        if (code == 1) nb = at(c.i + s, c.j + c.size);
        if (code == 2) nb = at(c.i + c.size, c.j + s);
        if (code == 3) nb = at(c.i + s, c.j - 1);
        if (code == 4) nb = at(c.i - 1, c.j + s);
        if (nb != last) faces[n].push_back({code, nb});
        last = nb;
      }
    }
  }
  constexpr int step_x[5] = {0, 0, 1, 0, -1};
  constexpr int step_y[5] = {0, 1, 0, -1, 0};
  g.ncells = static_cast<int>(cells.size());
  int ndummy = 0;
  for (const auto& f : faces)
    for (const auto& e : f) ndummy += e.second == 0 ? 1 : 0;
  g.ncellsD = g.ncells + ndummy;
  for (auto* a : {&g.x, &g.y, &g.dx, &g.dy, &g.zb}) a->resize(g.ncellsD, 0.0);
  g.idmap.resize(g.ncellsD, 0);
  g.ncface.resize(g.ncellsD, 4);
  g.cell2cell.resize(g.nmaxfaces, g.ncellsD, 0);
  g.idirface.resize(g.nmaxfaces, g.ncellsD, 0);
  g.zbk.resize(g.nmaxfaces, g.ncellsD, 0.0);
  int nd = g.ncells;
  for (int n = 1; n <= g.ncells; ++n) {
    const Cell& c = cells[static_cast<size_t>(n - 1)];
    g.dx(n) = g.dy(n) = c.size * h;
    g.x(n) = (c.i - 1) * h + 0.5 * g.dx(n);
    g.y(n) = (c.j - 1) * h + 0.5 * g.dy(n);
    g.idmap(n) = (c.j - 1) * nx + c.i;
    const auto& f = faces[static_cast<size_t>(n - 1)];
    KAV_CHECK(static_cast<int>(f.size()) <= g.nmaxfaces);
    g.ncface(n) = static_cast<int>(f.size());
    for (int k = 1; k <= g.ncface(n); ++k) {
      const auto [code, nb] = f[static_cast<size_t>(k - 1)];
      g.idirface(k, n) = code;
      if (nb != 0) {
        g.cell2cell(k, n) = nb;
        continue;
      }
      g.cell2cell(k, n) = ++nd;
      g.x(nd) = g.x(n) + step_x[code] * g.dx(n);
      g.y(nd) = g.y(n) + step_y[code] * g.dy(n);
      g.dx(nd) = g.dx(n);
      g.dy(nd) = g.dy(n);
      g.cell2cell(idir_opposite[code], nd) = n;
    }
  }
  CapturedDiag q;
  grid_geometry_cartesian(g, GridSettings{}, q.d);
  return g;
}

// ---- Meshes ----

// ".2dm" mesh text built node by node and element by element.
class MeshBuilder {
 public:
  // The id of the node at (x, y), added on first use.
  int node(double x, double y, double depth = 1.0) {
    const auto key = std::make_pair(x, y);
    const auto it = ids_.find(key);
    if (it != ids_.end()) return it->second;
    nodes_.push_back(fmt::format("ND {} {:.17g} {:.17g} {:.17g}", nodes_.size() + 1, x, y, depth));
    return ids_[key] = static_cast<int>(nodes_.size());
  }
  // An element through the given nodes, in the order given.
  int element(const std::vector<int>& n) {
    std::string line = fmt::format("{} {}", n.size() == 3 ? "E3T" : "E4Q", elements_.size() + 1);
    for (int id : n) line += fmt::format(" {}", id);
    elements_.push_back(line + " 1");
    return static_cast<int>(elements_.size());
  }
  // A node string given ten numbers to a line, its last number negative.
  void string(const std::vector<int>& n) {
    std::string line = "NS";
    for (size_t k = 0; k < n.size(); ++k) {
      if (k > 0 && k % 10 == 0) {
        strings_.push_back(line);
        line = "NS";
      }
      line += fmt::format(" {}", k + 1 == n.size() ? -n[k] : n[k]);
    }
    strings_.push_back(line);
  }
  std::string text() const {
    std::string t = "MESH2D\n";
    for (const auto* part : {&elements_, &nodes_, &strings_}) {
      for (const std::string& l : *part) t += l + '\n';
    }
    return t;
  }

 private:
  std::map<std::pair<double, double>, int> ids_;
  std::vector<std::string> nodes_, elements_, strings_;
};

// An nx by ny lattice of squares of side dx from the origin, every third one (i + j divisible by
// 3) cut into two triangles, as ".2dm" text; depth(i, j) is the depth of the node at (dx i, dx j).
inline std::string lattice_mesh(int nx, int ny, double dx,
                                const std::function<double(int, int)>& depth) {
  MeshBuilder b;
  auto id = [&](int i, int j) { return b.node(dx * i, dx * j, depth(i, j)); };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      if ((i + j) % 3 == 0) {
        b.element({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
        b.element({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
      } else {
        b.element({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
      }
    }
  return b.text();
}

// A jittered nx by ny lattice of spacing h on [0, nx h] x [0, ny h]: squares, every third one
// cut into two triangles. Only interior nodes move, so the cells tile the rectangle. `reverse`
// lists every element's nodes clockwise; (x0, y0) shifts the whole mesh.
inline std::string jittered_mesh(int nx, int ny, bool reverse = false, double x0 = 0.0,
                                 double y0 = 0.0, double h = 1.0) {
  std::mt19937 rng(20141114);
  std::uniform_real_distribution<double> jitter(-0.2, 0.2);
  std::vector<double> px, py;
  for (int j = 0; j <= ny; ++j) {
    for (int i = 0; i <= nx; ++i) {
      const bool inner = i > 0 && i < nx && j > 0 && j < ny;
      const double dx = jitter(rng), dy = jitter(rng);
      px.push_back(i + (inner ? dx : 0.0));
      py.push_back(j + (inner ? dy : 0.0));
    }
  }
  MeshBuilder b;
  auto id = [&](int i, int j) {
    const size_t k = static_cast<size_t>(j * (nx + 1) + i);
    return b.node(x0 + h * px[k], y0 + h * py[k], 2.0 + px[k]);
  };
  auto add = [&](std::vector<int> n) {
    if (reverse) std::reverse(n.begin(), n.end());
    b.element(n);
  };
  int k = 0;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      if (++k % 3 == 0) {
        add({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
        add({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
      } else {
        add({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
      }
    }
  }
  return b.text();
}

}  // namespace kav::testing
