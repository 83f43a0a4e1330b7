// Connectivity of an unstructured mesh: node-string cells, cells around each node, the
// neighbour across each face, dummy cells of the open faces and the back-pointing faces.
//
// A cell above ncells (a dummy cell) has one face and two nodes, the ends of the face it
// closes; its face 1 points back at the real cell. Node-string cells come first, one per
// segment, then one dummy cell per face still open, by real cell and face.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "grid/grid.h"
#include "grid/grid_mesh_internal.h"

namespace kav {

namespace {

// Nodes of a cell: its faces' count for a real cell, the two ends of its face for a dummy cell.
int cell_nodes(const GridGeometry& g, int i) {
  return i <= g.ncells ? g.ncface(i) : 2;
}

// Node k of cell i and the node after it (the last face closes on the first node).
int node_after(const GridGeometry& g, int k, int i) {
  return k < cell_nodes(g, i) ? g.cell2node(k + 1, i) : g.cell2node(1, i);
}

// Widens the cell extent of a per-face array to n2 cells, keeping what it holds.
template <class T>
void grow_cells(Array2<T>& a, int n2) {
  Array2<T> b(a.dim1(), n2, T{});
  std::copy(a.vec().begin(), a.vec().end(), b.vec().begin());
  a = std::move(b);
}

void write_node2cell(const GridGeometry& g, const std::string& path, Diag& d) {
  std::string t = "j,(node2cell(i,j),i=1,nncell(j))\n";
  for (int j = 1; j <= g.nnodes; ++j) {
    t += fort_i(j, 6);
    for (int k = 1; k <= g.nncell(j); ++k) t += fort_i(g.node2cell(k, j), 8);
    t += '\n';
  }
  write_text_file(path, t, d);
}

// One line per cell: the cell and `count(i)` entries (k, i) of `a`, in free format.
template <class Count>
void write_cell_lists(const GridGeometry& g, const Array2<int>& a, Count count,
                      const std::string& header, const std::string& path, Diag& d) {
  std::string t = header + '\n';
  for (int i = 1; i <= g.ncellsD; ++i) {
    t += fmt::format(" {}", i);
    for (int k = 1; k <= count(i); ++k) t += fmt::format(" {}", a(k, i));
    t += '\n';
  }
  write_text_file(path, t, d);
}

// The node string and segment of a node-string cell, for messages; empty for other cells.
std::string nodestring_of(const GridGeometry& g, int cell) {
  int d = g.ncells;
  for (size_t s = 0; s < g.nodestr.size(); ++s) {
    const NodeString& ns = g.nodestr[s];
    if (cell <= d + ns.segments()) {
      const int l = cell - d;
      return fmt::format("  Node string {}, segment {} (nodes {} to {})", s + 1, l,
                         ns.nodes[static_cast<size_t>(l - 1)], ns.nodes[static_cast<size_t>(l)]);
    }
    d += ns.segments();
  }
  return {};
}

}  // namespace

void write_text_file(const std::string& path, const std::string& text, Diag& d) {
  diag_guard_output(d, path, "The grid output file",
                    "The grid output cards write it; give the input file another name");
  const std::string why = replace_file(path, text);
  if (!why.empty()) diag_error(d, {"Could not write file: ", path, "  " + why});
}

void grid_nodestring_cells(GridGeometry& g) {
  for (int c = g.ncells + 1; c <= g.ncellsD; ++c) g.ncface(c) = 0;
  int c = g.ncells;
  for (const NodeString& ns : g.nodestr) {
    for (int l = 1; l <= ns.segments(); ++l) {
      ++c;
      g.cell2node(1, c) = ns.nodes[static_cast<size_t>(l - 1)];
      g.cell2node(2, c) = ns.nodes[static_cast<size_t>(l)];
      g.ncface(c) = 1;
    }
  }
}

void grid_node2cell(GridGeometry& g, const MeshDumps& dumps, Diag& d) {
  g.node2cell.resize(g.nmaxcellnode, g.nnodes, 0);
  g.nncell.resize(g.nnodes, 0);
  for (int i = 1; i <= g.ncellsD; ++i) {
    for (int k = 1; k <= cell_nodes(g, i); ++k) {
      const int node = g.cell2node(k, i);
      const int n = ++g.nncell(node);
      if (n > g.nmaxcellnode) {
        diag_error(d, {"Problem calculating node to cell connectivity",
                       "  Node:                           " + std::to_string(node),
                       "  Neighboring cells:              " + std::to_string(n),
                       "  Maximum # of neighboring cells: " + std::to_string(g.nmaxcellnode)});
      }
      g.node2cell(n, node) = i;
    }
  }
  if (dumps.node_to_cell) write_node2cell(g, dumps.prefix + "_node2cell.txt", d);
}

void grid_cell2cell(GridGeometry& g) {
  g.cell2cell.resize(g.nmaxfaces, g.ncellsD, 0);
  for (int i = 1; i <= g.ncellsD; ++i) {
    // A dummy cell looks at its one segment in both directions.
    const int nfaces = i <= g.ncells ? g.ncface(i) : 2;
    for (int j = 1; j <= nfaces; ++j) {
      const int a = g.cell2node(j, i);
      const int b = node_after(g, j, i);
      // Every candidate is examined, so the highest-numbered cell holding the face wins: a face
      // on a node string gets the string's cell.
      for (int m = 1; m <= g.nncell(a); ++m) {
        const int c = g.node2cell(m, a);
        if (c == i) continue;
        for (int k = 1; k <= cell_nodes(g, c); ++k) {
          if (g.cell2node(k, c) == b) g.cell2cell(j, i) = c;
        }
      }
    }
  }
}

void grid_dummy_cells(GridGeometry& g, const MeshDumps& dumps, Diag& d) {
  int open = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) open += g.cell2cell(k, i) == 0 ? 1 : 0;
  }
  if (open > 0) {
    int c = g.ncellsD;
    g.ncellsD += open;
    grow_cells(g.cell2cell, g.ncellsD);
    grow_cells(g.cell2node, g.ncellsD);
    g.ncface.grow(g.ncellsD, 0);
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k) {
        if (g.cell2cell(k, i) != 0) continue;
        ++c;
        g.ncface(c) = 1;
        g.cell2cell(k, i) = c;
        g.cell2cell(1, c) = i;
        g.cell2node(1, c) = g.cell2node(k, i);
        g.cell2node(2, c) = node_after(g, k, i);
      }
    }
  }
  if (dumps.cell_to_node) {
    write_cell_lists(
        g, g.cell2node, [&](int i) { return cell_nodes(g, i); }, "i,(cell2node(j,i),j=1,ncface(i))",
        dumps.prefix + "_cell2node.txt", d);
  }
  if (dumps.cell_to_cell) {
    write_cell_lists(
        g, g.cell2cell, [&](int i) { return g.ncface(i); }, "i,(cell2cell(j,i),j=1,ncface(i))",
        dumps.prefix + "_cell2cell.txt", d);
  }
}

void grid_backward_connectivity(GridGeometry& g, Diag& d) {
  g.kface_nb.resize(g.nmaxfaces, g.ncellsD, 0);
  for (int i = 1; i <= g.ncellsD; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      if (nb >= 1 && nb <= g.ncellsD) {
        for (int m = 1; m <= g.ncface(nb); ++m) {
          if (g.cell2cell(m, nb) == i) g.kface_nb(k, i) = m;
        }
      }
      if (g.kface_nb(k, i) == 0) {
        // A node-string segment that is no face of one real cell (an interior edge, a segment
        // given twice, or nodes that no cell joins) ends here.
        Lines l = {"Problem calculating backwards cell to cell connectivity",
                   "  Cell: " + std::to_string(i), "  Neighbor: " + std::to_string(nb)};
        for (const int c : {i, nb}) {
          if (c > g.ncells) {
            const std::string s = nodestring_of(g, c);
            if (!s.empty()) l.push_back(s);
          }
        }
        diag_error(d, l);
      }
    }
  }
}

}  // namespace kav
