/*
 * Reads an ADCIRC triangular mesh into an AdcircGrid, cuts out the part of a mesh around a
 * rectangle with its nodes renumbered, and writes a mesh back in the same fixed-width format. The
 * reader gathers node and element values in vectors, then copies them into arrays indexed from 1.
 * adcirc_subgrid flags elements by the chosen rule and flags the nodes of every flagged element.
 * It then builds node_map and a reverse lookup to renumber the kept connectivity. The writer
 * builds the whole text in memory and hands it to write_text_file in one call.
 */
#include "grid/adcirc_grid.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "grid/grid_mesh_internal.h"
#include "grid/list_reader.h"

namespace kav {

namespace {

// Copies values gathered while reading: a count larger than the file then costs nothing.
template <class T>
Array1<T> to_array(const std::vector<T>& v) {
  Array1<T> a(static_cast<int>(v.size()));
  // Vector entry i - 1 goes to array entry i, because the arrays count from 1.
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<size_t>(i - 1)];
  return a;
}

// Names the element, the file line holding field k, and that field's text after the reason.
[[noreturn]] void connectivity_error(Diag& d, const ListReader& r, int i, int k,
                                     const std::string& what) {
  diag_error(d, {"Problem reading ADCIRC grid connectivity at ", "  Element: " + std::to_string(i),
                 "  File: " + r.file_name(), "  Line: " + std::to_string(r.line_of(k)),
                 "  " + what + r.text(k)});
}

}  // namespace

AdcircGrid read_adcirc_grid(const std::string& file, Diag& d) {
  if (!file_exists(file)) diag_error(d, {"Could not find ADCIRC grid file: ", file});
  std::ifstream in(file);
  if (!in) diag_error(d, {"Could not open ADCIRC grid file: ", file});
  ListReader r(in, file, "Problem reading ADCIRC grid file", d);

  AdcircGrid g;
  // The title line is skipped.
  r.skip_line();
  r.read(2, "the numbers of elements and nodes");
  g.ne = r.integer(1);
  g.nn = r.integer(2);
  // Negative counts are refused; a count of zero just leaves the loops below empty.
  if (g.ne < 0) r.fail(1, "Invalid number of elements: ");
  if (g.nn < 0) r.fail(2, "Invalid number of nodes: ");

  // Node numbers are not used: nodes are known by their position, in whatever order numbered.
  std::vector<double> x, y, depth;
  for (int i = 1; i <= g.nn; ++i) {
    r.read(4, fmt::format("node {}", i));
    // The node number must still parse, but it is dropped: the i-th node line becomes node i.
    r.integer(1);
    x.push_back(r.real(2));
    y.push_back(r.real(3));
    depth.push_back(r.real(4));
  }
  g.x = to_array(x);
  g.y = to_array(y);
  g.depth = to_array(depth);

  std::vector<int> nodes;
  for (int i = 1; i <= g.ne; ++i) {
    r.read(5, fmt::format("element {}", i));
    // Elements must be numbered 1 to ne in file order; if the second element line is numbered 3,
    // reading fails at element 2.
    if (r.integer(1) != i) connectivity_error(d, r, i, 1, "Element number found: ");
    r.integer(2);  // the number of nodes of the element; always three
    for (int k = 3; k <= 5; ++k) {
      const int node = r.integer(k);
      // Bounding each node here keeps the later g.x(node) and keep_node(node) lookups in range.
      if (node < 1 || node > g.nn) {
        connectivity_error(d, r, i, k, fmt::format("Node number outside 1 to {}: ", g.nn));
      }
      nodes.push_back(node);
    }
  }
  // Element i's node k sits at flat index 3 * (i - 1) + k - 1; for example, element 2 node 3 is at
  // index 5.
  g.connectivity.resize(3, g.ne, 0);
  for (int i = 1; i <= g.ne; ++i) {
    for (int k = 1; k <= 3; ++k)
      g.connectivity(k, i) = nodes[static_cast<size_t>(3 * (i - 1) + k - 1)];
  }
  return g;
}

void adcirc_subgrid_count_check(int counted, int listed, bool elements, Diag& d) {
  if (counted == listed) return;
  diag_error(d, {elements ? "Problem counting elements on subgrid"
                          : "Problem counting nodes on subgrid",
                 fmt::format("  Flagged: {}  Listed: {}", counted, listed)});
}

AdcircSubgrid adcirc_subgrid(const AdcircGrid& g, double xmin, double xmax, double ymin,
                             double ymax, Diag& d, SubgridRule rule) {
  // The flags are 0 or 1, so summing them counts the kept entries.
  Array1<int> keep_element(g.ne, 0);
  Array1<int> keep_node(g.nn, 0);
  auto inside = [&](int node) {
    return xmin <= g.x(node) && g.x(node) <= xmax && ymin <= g.y(node) && g.y(node) <= ymax;
  };
  for (int e = 1; e <= g.ne; ++e) {
    bool any = false;
    if (rule == SubgridRule::node_inside) {
      for (int k = 1; k <= 3; ++k) any = any || inside(g.connectivity(k, e));
    } else {
      // With extent_meets, the triangle's bounding box is tested against the rectangle with <=. A
      // box from x 5 to 7 meets a rectangle ending at xmax 5, so that element is kept.
      double ex0 = g.x(g.connectivity(1, e)), ex1 = ex0;
      double ey0 = g.y(g.connectivity(1, e)), ey1 = ey0;
      for (int k = 2; k <= 3; ++k) {
        ex0 = std::min(ex0, g.x(g.connectivity(k, e)));
        ex1 = std::max(ex1, g.x(g.connectivity(k, e)));
        ey0 = std::min(ey0, g.y(g.connectivity(k, e)));
        ey1 = std::max(ey1, g.y(g.connectivity(k, e)));
      }
      any = ex0 <= xmax && xmin <= ex1 && ey0 <= ymax && ymin <= ey1;
    }
    if (!any) continue;
    keep_element(e) = 1;
    // All nodes of a kept element are kept, even ones outside the rectangle, so every kept element
    // is whole.
    for (int k = 1; k <= 3; ++k) keep_node(g.connectivity(k, e)) = 1;
  }

  // The flags counted, then the elements and nodes listed from them: the two must agree.
  int nes = 0, nns = 0;
  for (int e = 1; e <= g.ne; ++e) nes += keep_element(e);
  for (int node = 1; node <= g.nn; ++node) nns += keep_node(node);
  std::vector<int> elements;
  for (int e = 1; e <= g.ne; ++e) {
    if (keep_element(e)) elements.push_back(e);
  }
  adcirc_subgrid_count_check(nes, static_cast<int>(elements.size()), true, d);

  AdcircSubgrid s;
  // Maps a full-mesh node to its subgrid number, or 0 if dropped; kept nodes 4 and 9 become 1 and
  // 2.
  Array1<int> sub_number(g.nn, 0);
  std::vector<int> node_map;
  for (int node = 1; node <= g.nn; ++node) {
    if (!keep_node(node)) continue;
    node_map.push_back(node);
    sub_number(node) = static_cast<int>(node_map.size());
  }
  adcirc_subgrid_count_check(nns, static_cast<int>(node_map.size()), false, d);
  s.node_map = to_array(node_map);
  AdcircGrid& sg = s.grid;
  sg.nn = s.node_map.size();
  sg.x.resize(sg.nn);
  sg.y.resize(sg.nn);
  sg.depth.resize(sg.nn);
  for (int k = 1; k <= sg.nn; ++k) {
    sg.x(k) = g.x(s.node_map(k));
    sg.y(k) = g.y(s.node_map(k));
    sg.depth(k) = g.depth(s.node_map(k));
  }

  // After the check, nes equals the number of listed elements.
  sg.ne = nes;
  sg.connectivity.resize(3, sg.ne, 0);
  for (int j = 1; j <= sg.ne; ++j) {
    const int e = elements[static_cast<size_t>(j - 1)];
    // Each node of a kept element was flagged, so sub_number gives it a nonzero number.
    for (int k = 1; k <= 3; ++k) sg.connectivity(k, j) = sub_number(g.connectivity(k, e));
  }
  return s;
}

void write_adcirc_grid(const std::string& file, const std::string& title, const AdcircGrid& g,
                       Diag& d) {
  std::string text = title + "\n" + fort_i(g.ne, 6) + fort_i(g.nn, 6) + "\n";
  // Nodes are written numbered by position, matching how the reader ignores node numbers.
  for (int n = 1; n <= g.nn; ++n) {
    text += fort_i(n, 6) + " " + fort_f(g.x(n), 20, 10) + " " + fort_f(g.y(n), 20, 10) + " " +
            fort_f(g.depth(n), 20, 10) + "\n";
  }
  for (int e = 1; e <= g.ne; ++e) {
    // The node count of every element is written as 3.
    text += fort_i(e, 6) + " " + fort_i(3, 3);
    for (int k = 1; k <= 3; ++k) text += " " + fort_i(g.connectivity(k, e), 6);
    text += "\n";
  }
  write_text_file(file, text, d);
}

}  // namespace kav
