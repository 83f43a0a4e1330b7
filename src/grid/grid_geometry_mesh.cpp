// Metrics of an unstructured mesh, once its connectivity stands.
//
// A real cell takes its area, centroid and face vectors from its polygon; a dummy cell is its
// real cell mirrored across the face it closes, with the face seen from outside. The mesh's own
// coordinates are used as they are: no rotation or origin applies to a mesh.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "grid/grid.h"
#include "grid/grid_mesh_internal.h"
#include "numerics/polygon.h"

namespace kav {

namespace {

void allocate(GridGeometry& g) {
  const int nf = g.nmaxfaces, nD = g.ncellsD;
  for (Array1<double>* a : {&g.zb, &g.x, &g.y, &g.areap, &g.dzbx, &g.dzby}) a->resize(nD, 0.0);
  for (Array2<double>* a : {&g.fnx, &g.fny, &g.ds, &g.dsx, &g.dsy, &g.rx, &g.ry, &g.rnx, &g.rny,
                            &g.rpx, &g.rpy, &g.dcell, &g.dn, &g.rfx, &g.rfy, &g.dsxy, &g.zbk}) {
    a->resize(nf, nD, 0.0);
  }
  g.nface_sel.resize(nD, 0);
  g.kface_sel.resize(nf, nD, 0);
  g.nmaxfacenodes = 12;
  g.istencil.resize(g.nmaxfacenodes, nD, 0);
  g.nstencil.resize(nD, 0);
}

std::string node_list(const GridGeometry& g, int i) {
  std::string s;
  for (int k = 1; k <= g.ncface(i); ++k) s += fmt::format(" {}", g.cell2node(k, i));
  return s;
}

// A fault of the mesh's geometry, naming the mesh file where the caller gave it.
[[noreturn]] void mesh_error(Diag& d, std::vector<std::string> lines, const std::string& file) {
  if (!file.empty()) lines.push_back("  Mesh file: " + file);
  diag_error(d, lines);
}

void real_cell(GridGeometry& g, int i, const std::string& file, Diag& d) {
  const int n = g.ncface(i);
  std::vector<double> xn(static_cast<size_t>(n)), yn(static_cast<size_t>(n));
  double zsum = 0.0;
  for (int k = 1; k <= n; ++k) {
    const int node = g.cell2node(k, i);
    xn[static_cast<size_t>(k - 1)] = g.xnode(node);
    yn[static_cast<size_t>(k - 1)] = g.ynode(node);
    zsum += g.zbnode(node);
  }
  g.zb(i) = zsum / n;

  const PolygonGeometry p = polygon_geometry(xn, yn);
  if (p.fault == PolygonFault::zero_face_length) {
    const int a = g.cell2node(p.fault_face, i);
    const int b = g.cell2node(p.fault_face < n ? p.fault_face + 1 : 1, i);
    mesh_error(d,
               {"Problem in calculating cell face length at: ", "  Cell: " + std::to_string(i),
                "  Face: " + std::to_string(p.fault_face),
                fmt::format("  Nodes {} and {} coincide", a, b)},
               file);
  }
  if (p.fault == PolygonFault::zero_area) {
    mesh_error(d,
               {"Problem in calculating cell area at: ", "  Cell: " + std::to_string(i),
                "  Nodes:" + node_list(g, i), "  The cell has no area"},
               file);
  }
  g.areap(i) = p.area;
  g.x(i) = p.xc;
  g.y(i) = p.yc;
  for (int k = 1; k <= n; ++k) {
    const PolygonFace& f = p.face(k);
    g.ds(k, i) = f.ds;
    g.fnx(k, i) = f.fnx;
    g.fny(k, i) = f.fny;
    g.dsx(k, i) = f.dsx;
    g.dsy(k, i) = f.dsy;
    g.rx(k, i) = f.rx;
    g.ry(k, i) = f.ry;
    g.rnx(k, i) = f.rnx;
    g.rny(k, i) = f.rny;
    g.rpx(k, i) = f.rpx;
    g.rpy(k, i) = f.rpy;
  }
}

// The real cell u mirrored across its face t, seen from outside.
void dummy_cell(GridGeometry& g, int o) {
  const int u = g.cell2cell(1, o);
  const int t = g.kface_nb(1, o);
  g.areap(o) = g.areap(u);
  g.zb(o) = g.zb(u);
  g.x(o) = g.x(u) + 2.0 * g.rnx(t, u);
  g.y(o) = g.y(u) + 2.0 * g.rny(t, u);
  g.ds(1, o) = g.ds(t, u);
  g.rx(1, o) = g.x(u) - g.x(o) + g.rx(t, u);
  g.ry(1, o) = g.y(u) - g.y(o) + g.ry(t, u);
  g.fnx(1, o) = -g.fnx(t, u);
  g.fny(1, o) = -g.fny(t, u);
  g.dsx(1, o) = -g.dsx(t, u);
  g.dsy(1, o) = -g.dsy(t, u);
  g.rnx(1, o) = -g.rnx(t, u);
  g.rny(1, o) = -g.rny(t, u);
  g.rpx(1, o) = -g.rpx(t, u);
  g.rpy(1, o) = -g.rpy(t, u);
}

void face_metrics(GridGeometry& g, const std::string& file, Diag& d) {
  for (int i = 1; i <= g.ncellsD; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      const int kb = g.kface_nb(k, i);
      g.dcell(k, i) = std::hypot(g.x(i) - g.x(nb), g.y(i) - g.y(nb));
      g.dn(k, i) = std::hypot(g.rnx(k, i), g.rny(k, i)) + std::hypot(g.rnx(kb, nb), g.rny(kb, nb));
      // Both centres on the face line leave no distance to divide the face difference by.
      if (!(g.dn(k, i) > 1e-9 * g.ds(k, i))) {
        mesh_error(d,
                   {"Problem in calculating distance between cell centres at: ",
                    "  Cell: " + std::to_string(i), "  Face: " + std::to_string(k),
                    "  Neighbor: " + std::to_string(nb)},
                   file);
      }
      g.rfx(k, i) = g.fnx(k, i) * g.dn(k, i);
      g.rfy(k, i) = g.fny(k, i) * g.dn(k, i);
      g.dsxy(k, i) = g.ds(k, i) / g.dn(k, i);
    }
  }
}

void area_statistics(GridGeometry& g) {
  double sum = 0.0;
  double lo = std::numeric_limits<double>::max();
  double hi = std::numeric_limits<double>::lowest();
  for (int i = 1; i <= g.ncells; ++i) {
    sum += g.areap(i);
    lo = std::min(lo, g.areap(i));
    hi = std::max(hi, g.areap(i));
  }
  g.grid_aux_a = sum / g.ncells;
  g.grid_aux_b = lo;
  g.grid_aux_c = hi;
}

// Of the two sides of a face the lower-numbered real cell owns it; a face towards a dummy cell
// belongs to its real cell.
void mesh_face_ownership(GridGeometry& g) {
  Array2<int> unowned(g.nmaxfaces, g.ncellsD, 1);
  for (int i = 1; i <= g.ncells; ++i) {
    g.nface_sel(i) = 0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      if (!unowned(k, i)) continue;
      unowned(g.kface_nb(k, i), g.cell2cell(k, i)) = 0;
      g.kface_sel(++g.nface_sel(i), i) = k;
    }
  }
}

// Cells that share a node with cell i but no face; a cell that shares two nodes is listed twice.
void extended_stencil(GridGeometry& g, Diag& d) {
  for (int i = 1; i <= g.ncellsD; ++i) {
    bool full = false;
    for (int k = 1; k <= g.ncface(i) && !full; ++k) {
      const int node = g.cell2node(k, i);
      for (int m = 1; m <= g.nncell(node); ++m) {
        const int c = g.node2cell(m, node);
        if (c == i || c == 0) continue;
        bool neighbour = false;
        for (int j = 1; j <= g.ncface(i); ++j) neighbour = neighbour || g.cell2cell(j, i) == c;
        if (neighbour) continue;
        if (g.nstencil(i) == g.nmaxfacenodes) {
          diag_warning(d, {"Reached limit for extended stencil"});
          full = true;
          break;
        }
        g.istencil(++g.nstencil(i), i) = c;
      }
    }
  }
}

// A zero is written without a sign, whichever side of zero a product came from.
double unsigned_zero(double v) {
  return v == 0.0 ? 0.0 : v;
}

void write_geo(const GridGeometry& g, const std::string& path, Diag& d) {
  std::string t = fmt::format(" {} {}\n", g.ncellsD, g.nmaxfaces);
  for (int i = 1; i <= g.ncellsD; ++i) {
    t += "     i,       x,          y,        areap,   ncface\n";
    t += fort_i(i, 6) + fort_1pe(g.x(i), 12, 4) + fort_1pe(g.y(i), 12, 4) +
         fort_1pe(g.areap(i), 12, 4) + fort_i(g.ncface(i), 4) + '\n';
    t += "         k, cell2cell,   fnx,      fny,        ds,        dsx,       dsy,      "
         "   rx,         ry,        rnx,        rny,        rpx,        rpy,         dsxy,"
         "       dn\n";
    for (int k = 1; k <= g.ncface(i); ++k) {
      t += std::string(8, ' ') + fort_i(k, 2) + fort_i(g.cell2cell(k, i), 8) + "  " +
           fort_f(unsigned_zero(g.fnx(k, i)), 10, 5) + fort_f(unsigned_zero(g.fny(k, i)), 10, 5);
      for (const Array2<double>* a :
           {&g.ds, &g.dsx, &g.dsy, &g.rx, &g.ry, &g.rnx, &g.rny, &g.rpx, &g.rpy, &g.dsxy, &g.dn}) {
        t += fort_1pe(unsigned_zero((*a)(k, i)), 12, 4);
      }
      t += '\n';
    }
  }
  write_text_file(path, t, d);
}

}  // namespace

void grid_geometry_unstructured(GridGeometry& g, const MeshDumps& dumps, Diag& d) {
  allocate(g);
  for (int i = 1; i <= g.ncells; ++i) real_cell(g, i, dumps.mesh_file, d);
  for (int o = g.ncells + 1; o <= g.ncellsD; ++o) dummy_cell(g, o);
  area_statistics(g);
  face_metrics(g, dumps.mesh_file, d);
  // A mesh's nodes lie in the global coordinates already: the cells' global centres are their
  // centres, which nesting, tidal databases, meteorological stations and wind grids read.
  g.xglobal = g.x;
  g.yglobal = g.y;
  g.nfaces = g.ncells;
  mesh_face_ownership(g);
  extended_stencil(g, d);
  if (dumps.geo_cells) write_geo(g, dumps.prefix + "_geo.txt", d);
}

}  // namespace kav
