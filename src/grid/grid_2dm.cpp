// The unstructured mesh file (".2dm"): element, node and node-string records.
//
// The first word of a line decides what it is: "E3T" a triangle and "E4Q" a quadrilateral (id
// and node ids; a material number after them is not read), "ND" a node (id, x, y, depth positive
// down), "NS" a node string, any other word a line to skip (header, material and other cards).
// Elements and nodes are stored at the index of their id, so the ids of each kind must run
// from 1 to their count, each exactly once; the file may list them in any order. Every id is
// checked before it is used and a bad record stops the run naming the file, the line and the
// value: a mesh read wrongly would give plausible-looking but wrong results.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <cmath>
#include <vector>

#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "grid/grid.h"
#include "grid/grid_mesh_internal.h"

namespace kav {

namespace {

constexpr size_t kCardLength = 10;  // significant characters of a line's first word
constexpr double kMaxNodeCoordinate = 1e9;

struct ElementRecord {
  int id = 0;
  int n = 0;  // 3 or 4 nodes
  std::array<int, 4> nodes{};
  int line = 0;
};

struct NodeRecord {
  int id = 0;
  double x = 0.0, y = 0.0, z = 0.0;
  int line = 0;
};

// A node string as read, with the line of each of its numbers for messages.
struct StringRecord {
  std::vector<int> nodes;
  std::vector<int> lines;
};

class MeshReader {
 public:
  MeshReader(std::istream& in, const std::string& file, Diag& d) : r_(in, file), d_(d) {}

  void read() {
    while (r_.next()) {
      const auto& v = r_.values();
      if (v.empty()) continue;
      const std::string card = v.front().substr(0, kCardLength);
      if (card == "E3T") {
        read_element(3);
      } else if (card == "E4Q") {
        read_element(4);
      } else if (card == "ND") {
        read_node();
      } else if (card == "NS") {
        read_string();
      } else if (is_element_card(card)) {
        // Regular and joint cells (E4R, E5J), line elements and higher-order elements have no
        // geometry here; skipping them would leave holes in the mesh.
        fail(r_.line_number(), r_.line(), {"  Element type not supported: " + card});
      }
    }
  }

  // Checks every id and node reference against the counts read.
  void validate() const {
    const int ncells = static_cast<int>(elements.size());
    const int nnodes = static_cast<int>(nodes.size());
    if (ncells == 0) {
      diag_error(d_, {"Problem reading 2dm file: " + r_.file_name(),
                      "  The file holds no elements (E3T or E4Q)"});
    }
    std::vector<int> seen(static_cast<size_t>(ncells) + 1, 0);
    for (const ElementRecord& e : elements) {
      check_id(e.id, ncells, e.line, "Element", seen);
      for (int k = 0; k < e.n; ++k) {
        const int node = e.nodes[static_cast<size_t>(k)];
        if (node < 1 || node > nnodes) {
          fail(e.line, {},
               {fmt::format("  Element {} names node {}, not a node id (1 to {})", e.id, node,
                            nnodes)});
        }
      }
    }
    seen.assign(static_cast<size_t>(nnodes) + 1, 0);
    for (const NodeRecord& n : nodes) check_id(n.id, nnodes, n.line, "Node", seen);
    for (size_t s = 0; s < strings.size(); ++s) {
      const StringRecord& str = strings[s];
      for (size_t l = 0; l < str.nodes.size(); ++l) {
        if (str.nodes[l] < 1 || str.nodes[l] > nnodes) {
          fail(str.lines[l], {},
               {fmt::format("  Node string {} names node {}, not a node id (1 to {})", s + 1,
                            str.nodes[l], nnodes)});
        }
      }
    }
  }

  // Refuses an element lying over another. With every element turned counter-clockwise, an
  // inner side is walked once in each direction by the two elements beside it; a side walked
  // twice the same way, or shared by three elements, means two elements cover the same ground
  // (a repeated element, an overlap or a fold). An element without area, or naming a node
  // twice, is left to the geometry pass, which names it.
  void check_geometry() const {
    std::vector<double> x(nodes.size() + 1), y(nodes.size() + 1);
    for (const NodeRecord& n : nodes) {
      x[static_cast<size_t>(n.id)] = n.x;
      y[static_cast<size_t>(n.id)] = n.y;
    }
    std::map<std::pair<int, int>, const ElementRecord*> directed;
    std::map<std::pair<int, int>, int> uses;
    for (const ElementRecord& e : elements) {
      std::array<int, 4> v = e.nodes;
      const auto n = static_cast<size_t>(e.n);
      bool repeated = false;
      for (size_t a = 0; a < n; ++a) {
        for (size_t b = a + 1; b < n; ++b) repeated = repeated || v[a] == v[b];
      }
      double twice_area = 0.0;
      for (size_t k = 0; k < n; ++k) {
        const auto p = static_cast<size_t>(v[k]);
        const auto q = static_cast<size_t>(v[(k + 1) % n]);
        twice_area += x[p] * y[q] - x[q] * y[p];
      }
      if (repeated || !(twice_area != 0.0)) continue;
      if (twice_area < 0.0) std::reverse(v.begin(), v.begin() + e.n);
      for (size_t k = 0; k < n; ++k) {
        const int p = v[k];
        const int q = v[(k + 1) % n];
        const auto [it, fresh] = directed.emplace(std::make_pair(p, q), &e);
        if (!fresh) {
          fail(e.line, {},
               {fmt::format("  Element {} overlaps element {} (line {}) along the side from node "
                            "{} to node {}",
                            e.id, it->second->id, it->second->line, p, q)});
        }
        if (++uses[std::minmax(p, q)] > 2) {
          fail(e.line, {},
               {fmt::format("  Element {} is the third element on the side between nodes {} "
                            "and {}",
                            e.id, p, q)});
        }
      }
    }
  }

  std::vector<ElementRecord> elements;
  std::vector<NodeRecord> nodes;
  std::vector<StringRecord> strings;

 private:
  static bool is_element_card(const std::string& card) {
    return card.size() >= 2 && card[0] == 'E' && std::isdigit(static_cast<unsigned char>(card[1]));
  }

  [[noreturn]] void fail(int line_no, const std::string& text, Lines reason) const {
    Lines l = {"Problem reading 2dm file: " + r_.file_name(),
               "  Line " + std::to_string(line_no) + (text.empty() ? "" : ": " + trim(text))};
    l.insert(l.end(), reason.begin(), reason.end());
    diag_error(d_, l);
  }

  // Value k of the current line read by parse (parse_int or parse_real).
  template <class T, class Parse>
  T value(size_t k, const char* what, Parse parse) const {
    const auto& v = r_.values();
    T x{};
    if (k >= v.size()) fail(r_.line_number(), r_.line(), {std::string("  Missing ") + what});
    if (!parse(v[k], x)) {
      fail(r_.line_number(), r_.line(), {std::string("  Invalid ") + what + ": " + v[k]});
    }
    return x;
  }
  int int_value(size_t k, const char* what) const {
    return value<int>(k, what, [](std::string_view t, int& x) { return parse_int(t, x); });
  }
  double real_value(size_t k, const char* what) const {
    return value<double>(k, what, [](std::string_view t, double& x) { return parse_real(t, x); });
  }

  void read_element(int n) {
    ElementRecord e;
    e.n = n;
    e.line = r_.line_number();
    e.id = int_value(1, "element id");
    for (int k = 0; k < n; ++k) {
      e.nodes[static_cast<size_t>(k)] = int_value(static_cast<size_t>(k) + 2, "node number");
    }
    elements.push_back(e);
  }

  void read_node() {
    NodeRecord n;
    n.line = r_.line_number();
    n.id = int_value(1, "node id");
    n.x = real_value(2, "node x");
    n.y = real_value(3, "node y");
    n.z = real_value(4, "node depth");
    // Coordinates beyond a billion metres (or degrees) overflow the cells' areas and face
    // lengths, which would then be refused naming a cell but not the line.
    for (const double xy : {n.x, n.y})
      if (!(std::fabs(xy) <= kMaxNodeCoordinate))
        fail(r_.line_number(), r_.line(),
             {fmt::format("  Node {} coordinate out of range: {:g} (at most {:g} either way)",
                          n.id, xy, kMaxNodeCoordinate)});
    if (!grid_depth_ok(n.z)) {
      fail(r_.line_number(), r_.line(),
           {fmt::format("  Node {} depth out of range: {:g} (at most {:g} m either way)", n.id, n.z,
                        kMaxGridDepth)});
    }
    nodes.push_back(n);
  }

  // Node numbers follow the card word, on as many lines as the string needs, each again
  // beginning with "NS"; the first negative number is the string's last node.
  void read_string() {
    StringRecord s;
    const int first_line = r_.line_number();
    while (true) {
      const auto& v = r_.values();
      for (size_t k = 1; k < v.size(); ++k) {
        const int node = int_value(k, "node number in node string");
        // The negation below must stay an int: the most negative int has no positive twin.
        if (node == 0 || node == std::numeric_limits<int>::min()) {
          fail(r_.line_number(), r_.line(),
               {"  Invalid node number in node string: " + v[k], "  Node ids start at 1"});
        }
        if (node < 0 && s.nodes.empty()) {
          fail(r_.line_number(), r_.line(),
               {"  Invalid node number in node string: " + v[k],
                "  A node string's first node cannot end it (at least two nodes)"});
        }
        s.nodes.push_back(node < 0 ? -node : node);
        s.lines.push_back(r_.line_number());
        if (node < 0) {
          strings.push_back(std::move(s));
          return;
        }
      }
      if (!r_.next()) {
        fail(first_line, {},
             {"  Node string has no last node (a negative number) before the "
              "end of the file"});
      }
      if (r_.values().empty() || r_.values().front() != "NS") {
        fail(r_.line_number(), r_.line(),
             {fmt::format("  Node string begun on line {} has no last node (a negative number)",
                          first_line)});
      }
    }
  }

  void check_id(int id, int count, int line, const char* kind, std::vector<int>& seen) const {
    if (id < 1 || id > count) {
      fail(line, {},
           {fmt::format("  {} id out of range: {} ({} ids must run from 1 to {})", kind, id, kind,
                        count)});
    }
    int& first = seen[static_cast<size_t>(id)];
    if (first != 0) {
      fail(line, {},
           {fmt::format("  {} id repeated: {} (first given on line {})", kind, id, first)});
    }
    first = line;
  }

  RecordReader r_;
  Diag& d_;
};

}  // namespace

void grid_read_2dm(const GridSettings& s, GridGeometry& g, const MeshDumps& dumps, Diag& d) {
  std::ifstream in(s.grid_file, std::ios::binary);
  if (!in) diag_error(d, {"Could not open 2dm file: ", s.grid_file});
  MeshReader mesh(in, s.grid_file, d);
  mesh.read();
  mesh.validate();
  mesh.check_geometry();

  g.grid_type = 2;
  g.ncellx = g.ncelly = 0;
  g.nmaxfaces = 3;
  g.nmaxcellnode = 8;
  for (const ElementRecord& e : mesh.elements) g.nmaxfaces = std::max(g.nmaxfaces, e.n);
  g.ncells_simple = g.ncells_joint = 0;
  g.nfaces = static_cast<int>(mesh.elements.size());
  g.ncells = g.nfaces;
  g.nnodes = static_cast<int>(mesh.nodes.size());
  g.nodestr.clear();
  int segments = 0;
  for (StringRecord& str : mesh.strings) {
    g.nodestr.push_back(NodeString{std::move(str.nodes)});
    segments += g.nodestr.back().segments();
  }
  g.ncellsD = g.ncells + segments;

  g.cell2node.resize(g.nmaxfaces, g.ncellsD, 0);
  g.ncface.resize(g.ncellsD, 0);
  for (const ElementRecord& e : mesh.elements) {
    for (int k = 1; k <= e.n; ++k) g.cell2node(k, e.id) = e.nodes[static_cast<size_t>(k - 1)];
    g.ncface(e.id) = e.n;
  }
  g.xnode.resize(g.nnodes, 0.0);
  g.ynode.resize(g.nnodes, 0.0);
  g.zbnode.resize(g.nnodes, 0.0);
  for (const NodeRecord& n : mesh.nodes) {
    g.xnode(n.id) = n.x;
    g.ynode(n.id) = n.y;
    g.zbnode(n.id) = -n.z;
  }

  grid_nodestring_cells(g);
  grid_node2cell(g, dumps, d);
  grid_cell2cell(g);
  grid_dummy_cells(g, dumps, d);
  grid_node2cell(g, dumps, d);
  grid_backward_connectivity(g, d);
  g.ncellsfull = g.nnodes;
}

}  // namespace kav
