// Values between the cells and the nodes of a mesh. Result datasets of a mesh are written per
// node, as the mean of the node's active cells weighted by the inverse of their areas (small
// cells resolve the field better); datasets given per node come to a cell as the plain mean of
// its nodes.
#include "grid/grid.h"

namespace kav {

namespace {

constexpr double kNoWeightValue = -999.0;
constexpr double kMinWetWeight = 1e-5;

// Hands each cell of node n that counts to add(cell, weight) and returns the sum of their
// weights: every cell with wetmode 1, otherwise the wet active cells only.
template <class Add>
double node_cells(const GridGeometry& g, int n, int wetmode, const Array1<int>& iwet, Add add) {
  double w = 0.0;
  for (int k = 1; k <= g.nncell(n); ++k) {
    const int c = g.node2cell(k, n);
    if (wetmode == 1 || (c <= g.ncells && iwet(c) == 1)) {
      add(c, g.interp_out_coef(k, n));
      w += g.interp_out_coef(k, n);
    }
  }
  return w;
}

}  // namespace

void interp_coef_idw(const Array1<int>& nsrc, const Array2<int>& src, int highest,
                     const Array1<double>& v, Array2<double>& w) {
  for (int t = 1; t <= nsrc.size(); ++t) {
    double sum = 0.0;
    for (int k = 1; k <= w.dim1(); ++k) w(k, t) = 0.0;
    for (int k = 1; k <= nsrc(t); ++k) {
      const int s = src(k, t);
      if (s < 1 || s > highest) continue;
      w(k, t) = 1.0 / v(s);
      sum += w(k, t);
    }
    // A target whose sources all lie above `highest` (a node with dummy cells only) keeps zero
    // weights instead of dividing by a zero sum.
    if (sum == 0.0) continue;
    for (int k = 1; k <= nsrc(t); ++k) w(k, t) /= sum;
  }
}

void grid_node_weights(GridGeometry& g) {
  if (g.nfaces <= 0) return;
  g.interp_out_coef.resize(g.nmaxcellnode, g.nnodes, 0.0);
  interp_coef_idw(g.nncell, g.node2cell, g.ncells, g.areap, g.interp_out_coef);
}

void interp_out_scal(const GridGeometry& g, const Array1<double>& phi, Array1<double>& node,
                     int wetmode, const Array1<int>& iwet) {
  for (int n = 1; n <= g.nnodes; ++n) {
    double s = 0.0;
    const double w = node_cells(g, n, wetmode, iwet, [&](int c, double wk) { s += wk * phi(c); });
    if (wetmode == 1) {
      node(n) = s;
    } else {
      node(n) = w > kMinWetWeight ? s / w : kNoWeightValue;
    }
  }
}

void interp_out_vec(const GridGeometry& g, const Array1<double>& u, const Array1<double>& v,
                    Array2<double>& node, int wetmode, const Array1<int>& iwet) {
  for (int n = 1; n <= g.nnodes; ++n) {
    double su = 0.0, sv = 0.0;
    const double w = node_cells(g, n, wetmode, iwet, [&](int c, double wk) {
      su += wk * u(c);
      sv += wk * v(c);
    });
    if (wetmode == 1) {
      node(1, n) = su;
      node(2, n) = sv;
    } else if (w > kMinWetWeight) {
      node(1, n) = su / w;
      node(2, n) = sv / w;
    } else {
      node(1, n) = node(2, n) = kNoWeightValue;
    }
  }
}

void interp_node2cell_scal(const GridGeometry& g, const Array1<double>& node, Array1<double>& phi) {
  for (int i = 1; i <= g.ncells; ++i) {
    double s = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) s += node(g.cell2node(k, i));
    phi(i) = s / g.ncface(i);
  }
}

// A node that holds no water gives its bed (or the null value) as its level: in the mean of a
// cell that lies partly under water that is no level at all, and a lake at rest would start
// with its shoreline cells standing above the lake and running off it.
void interp_node2cell_level(const GridGeometry& g, const Array1<double>& node, Array1<double>& eta) {
  for (int i = 1; i <= g.ncells; ++i) {
    double all = 0.0, wet = 0.0;
    int nwet = 0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2node(k, i);
      all += node(n);
      if (node(n) > g.zbnode(n)) {
        wet += node(n);
        ++nwet;
      }
    }
    eta(i) = nwet > 0 ? wet / nwet : all / g.ncface(i);
  }
}

void interp_node2cell_vec(const GridGeometry& g, const Array2<double>& node, Array1<double>& u,
                          Array1<double>& v) {
  for (int i = 1; i <= g.ncells; ++i) {
    double su = 0.0, sv = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      su += node(1, g.cell2node(k, i));
      sv += node(2, g.cell2node(k, i));
    }
    u(i) = su / g.ncface(i);
    v(i) = sv / g.ncface(i);
  }
}

}  // namespace kav
