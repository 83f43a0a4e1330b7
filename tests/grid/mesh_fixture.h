#pragma once
// Small meshes for the mesh tests: a builder that writes ".2dm" text from node coordinates and
// element corners, and a fixture that reads such a mesh through the program's reader and
// geometry.
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "grid/grid.h"
#include "grid_fixture.h"

namespace kav::test {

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

class MeshTest : public GridTest {
 protected:
  // Reads the mesh text as "<dir>/mesh.2dm" with the dumps that `dumps` switches on.
  void read(const std::string& text, bool geometry = true) {
    s.grid_file = write("mesh.2dm", text);
    dumps.prefix = dir() + "case";
    grid_read_2dm(s, g, dumps, d);
    if (geometry) grid_geometry_unstructured(g, dumps, d);
  }

  GridSettings s;
  GridGeometry g;
  MeshDumps dumps;
};

// A square of side 2 cut along its diagonal: triangles (1, 2, 3) and (1, 3, 4) counter-clockwise
// from the origin.
inline const char* const kTwoTriangles =
    "MESH2D\n"
    "E3T 1 1 2 3 1\n"
    "E3T 2 1 3 4 1\n"
    "ND 1 0.0 0.0 1.0\n"
    "ND 2 2.0 0.0 2.0\n"
    "ND 3 2.0 2.0 3.0\n"
    "ND 4 0.0 2.0 4.0\n";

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

}  // namespace kav::test
