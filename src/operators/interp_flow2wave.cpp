// Flow-to-wave stencils: every wave point finds the flow cells it takes its value from.
//
// The rules are tried in a fixed order (a matching cell, a regular block or a triangle of cell
// centres, a polygon, the nearest cell) and each takes the first candidate in cell (or node)
// order. The bucket search hands each rule only the candidates whose box can hold the point, in
// ascending order, and the rule's own test decides, so it finds what a scan over every cell finds.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <vector>

#include "core/fatal_error.h"
#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "numerics/polygon.h"
#include "operators/bucket_index.h"
#include "operators/interp.h"
#include "operators/interp_wave.h"

namespace kav {

using detail::BoxIndex;
using detail::NearestIndex;
using detail::stencil_dist;

namespace {

constexpr double deg2rad = std::numbers::pi / 180.0;

// Global position of wave point (i, j).
std::pair<double, double> wave_point(const WaveGridFrame& w, int i, int j) {
  const double a = w.azimuth * deg2rad;
  const double xc = w.xc(i), yc = w.yc(j);
  return {w.x0 + xc * std::cos(a) - yc * std::sin(a), w.y0 + xc * std::sin(a) + yc * std::cos(a)};
}

std::vector<int> range_ids(int first, int last) {
  std::vector<int> v;
  for (int c = first; c <= last; ++c) v.push_back(c);
  return v;
}

int count_code(const GridGeometry& g, int c, int code) {
  int n = 0;
  for (int f = 1; f <= g.ncface(c); ++f) n += g.idirface(f, c) == code ? 1 : 0;
  return n;
}

// The second cell of face f's fan triangle: the next face's neighbour, the first after the last.
int fan_next(const GridGeometry& g, int c, int f) {
  return g.cell2cell(f < g.ncface(c) ? f + 1 : 1, c);
}

}  // namespace

void FlowWaveStencil::resize(int nmax_, int ni_, int nj_) {
  nmax = nmax_;
  ni = ni_;
  nj = nj_;
  count.resize(ni * nj, 0);
  idx.resize(nmax, ni * nj, 0);
  wt.resize(nmax, ni * nj, 0.0);
}

namespace {

// One point's stencil on a Cartesian or telescoping grid.
struct TelStencil {
  int count = 0;
  std::array<int, 4> idx{};
  std::array<double, 4> wt{};
  void set1(int code, int c, double w) {
    count = code;
    idx = {c, 0, 0, 0};
    wt = {w, 0.0, 0.0, 0.0};
  }
};

// The rules of the Cartesian and telescoping builders for points inside the grid: a matching
// cell, a regular block of four centres, a fan triangle of centres, the cell whose rectangle
// holds the point.
class TelSearch {
 public:
  TelSearch(const GridGeometry& g, bool brute) : g_(g), brute_(brute), mark_(g.ncellsD, 0) {
    const int nc = g.ncells;
    // Lower-left corners of regular blocks of four centres.
    for (int c = 1; c <= nc; ++c) {
      if (count_code(g, c, 1) != 1 || count_code(g, c, 2) != 1) continue;
      const int e = g.cell2cell(2, c);
      if (!active(e) || count_code(g, e, 1) != 1) continue;
      if (g.cell2cell(1, e) > 0) mark_(c) = -1;
    }
    std::vector<BoxIndex::Box> match_boxes, block_boxes, fan_boxes;
    for (int c = 1; c <= nc; ++c) {
      match_boxes.push_back({c, g.x(c) - 0.01 * g.dx(c), g.y(c) - 0.01 * g.dy(c),
                             g.x(c) + 0.01 * g.dx(c), g.y(c) + 0.01 * g.dy(c)});
      const double hx = 0.5 * (g.dx(c) + 1e-5), hy = 0.5 * (g.dy(c) + 1e-5);
      fan_boxes.push_back({c, g.x(c) - hx, g.y(c) - hy, g.x(c) + hx, g.y(c) + hy});
      if (block_ok(c))
        block_boxes.push_back({c, g.x(c), g.y(c), g.x(g.cell2cell(2, c)), g.y(g.cell2cell(1, c))});
    }
    match_index_ = BoxIndex(brute ? std::vector<BoxIndex::Box>{} : match_boxes);
    block_index_ = BoxIndex(brute ? std::vector<BoxIndex::Box>{} : block_boxes);
    fan_index_ = BoxIndex(brute ? std::vector<BoxIndex::Box>{} : fan_boxes);
    all_ = range_ids(1, nc);
    dummies_ = range_ids(nc + 1, g.ncellsD);
    const std::span<const double> xs(g.x.data(), static_cast<size_t>(g.ncellsD));
    const std::span<const double> ys(g.y.data(), static_cast<size_t>(g.ncellsD));
    near_active_.emplace(all_, xs, ys);
    near_dummy_.emplace(dummies_, xs, ys);
  }

  bool active(int c) const { return c >= 1 && c <= g_.ncells; }

  // The first active cell whose centre lies within 1 % of its size of the point.
  bool match(double xw, double yw, TelStencil& o) const {
    for (int c : candidates(match_index_, xw, yw)) {
      if (std::fabs(g_.x(c) - xw) <= 0.01 * g_.dx(c) &&
          std::fabs(g_.y(c) - yw) <= 0.01 * g_.dy(c)) {
        o.set1(1, c, 1.0);
        return true;
      }
    }
    return false;
  }

  // The block, fan and holding-cell rules, in that order.
  bool inside(double xw, double yw, Diag& d, TelStencil& o) const {
    const GridGeometry& g = g_;
    for (int c : candidates(block_index_, xw, yw)) {
      if (!block_ok(c)) continue;
      const int e = g.cell2cell(2, c), n = g.cell2cell(1, c), ne = g.cell2cell(1, e);
      if (!(g.x(c) <= xw && xw <= g.x(e) && g.y(c) <= yw && yw <= g.y(n))) continue;
      const double sx = std::clamp((xw - g.x(c)) / (g.x(e) - g.x(c)), 0.0, 1.0);
      const double ty = std::clamp((yw - g.y(c)) / (g.y(n) - g.y(c)), 0.0, 1.0);
      o.count = 4;
      o.idx = {c, e, ne, n};
      o.wt = {(1 - sx) * (1 - ty), sx * (1 - ty), sx * ty, (1 - sx) * ty};
      return true;
    }

    // Whether cell c's rectangle holds the point, with a hair's margin.
    auto holds = [&](int c) {
      return 2.0 * std::fabs(g.x(c) - xw) <= g.dx(c) + 1e-5 &&
             2.0 * std::fabs(g.y(c) - yw) <= g.dy(c) + 1e-5;
    };
    for (int c : candidates(fan_index_, xw, yw)) {
      if (!holds(c)) continue;
      for (int f = 1; f <= g.ncface(c); ++f) {
        const int a = g.cell2cell(f, c), b = fan_next(g, c, f);
        if (!active(a) || !active(b)) continue;
        const std::array<double, 3> xt{g.x(c), g.x(a), g.x(b)}, yt{g.y(c), g.y(a), g.y(b)};
        if (!interp_tri_weights(xw, yw, xt, yt)) continue;
        std::array<double, 3> wt{};
        interp_tri_coef(d, xw, yw, xt, yt, wt);
        o.count = 3;
        o.idx = {c, a, b, 0};
        o.wt = {wt[0], wt[1], wt[2], 0.0};
        return true;
      }
    }

    // Between an edge cell's centre and its outer side no block or triangle of centres holds
    // the point, yet it lies in the flow grid: it takes the value of the cell that holds it, as
    // a flow cell in the outer half of an edge wave cell takes that wave cell's. Left to the
    // rule for points outside, it would keep the wave model's own depth and level (or fade
    // towards them), so that a strip along every wall missed the set-up and the tide.
    for (int c : candidates(fan_index_, xw, yw)) {
      if (holds(c)) {
        o.set1(1, c, 1.0);
        return true;
      }
    }
    return false;
  }

  // The nearest active cell and the nearest dummy cell, with their distances (0 and 1e20 when
  // there is none).
  std::pair<int, double> nearest_active(double px, double py) const {
    return nearest(all_, *near_active_, px, py);
  }
  std::pair<int, double> nearest_dummy(double px, double py) const {
    return nearest(dummies_, *near_dummy_, px, py);
  }

 private:
  // Beside a coarser cell the four centres need not form a rectangle, and bilinear weights
  // over them would misplace the value: such a corner is left to the fan triangles.
  bool block_ok(int c) const {
    const GridGeometry& g = g_;
    if (mark_(c) != -1) return false;
    const int e = g.cell2cell(2, c), n = g.cell2cell(1, c), ne = g.cell2cell(1, e);
    if (!active(n) || !active(e) || !active(ne)) return false;
    const double tol = 1e-6 * (g.dx(c) + g.dy(c));
    return std::fabs(g.x(n) - g.x(c)) <= tol && std::fabs(g.y(e) - g.y(c)) <= tol &&
           std::fabs(g.x(ne) - g.x(e)) <= tol && std::fabs(g.y(ne) - g.y(n)) <= tol;
  }
  std::span<const int> candidates(const BoxIndex& ix, double px, double py) const {
    return brute_ ? std::span<const int>(all_) : ix.at(px, py);
  }
  std::pair<int, double> nearest(const std::vector<int>& ids, const NearestIndex& ix, double px,
                                 double py) const {
    if (!brute_) return ix.nearest(px, py);
    std::pair<int, double> best{0, 1e20};
    for (int c : ids) {
      const double dist = stencil_dist(g_.x(c), g_.y(c), px, py);
      if (dist < best.second) best = {c, dist};
    }
    return best;
  }

  const GridGeometry& g_;
  bool brute_;
  Array1<int> mark_;
  BoxIndex match_index_{std::vector<BoxIndex::Box>{}};
  BoxIndex block_index_{std::vector<BoxIndex::Box>{}};
  BoxIndex fan_index_{std::vector<BoxIndex::Box>{}};
  std::vector<int> all_, dummies_;
  std::optional<NearestIndex> near_active_, near_dummy_;
};

// A point in global coordinates in the flow grid's frame.
std::pair<double, double> to_grid_frame(double X, double Y, double ox, double oy, double th) {
  return {(X - ox) * std::cos(th) + (Y - oy) * std::sin(th),
          -(X - ox) * std::sin(th) + (Y - oy) * std::cos(th)};
}

}  // namespace

void interp_coef_tel2cart(const GridGeometry& g, double grid_origin_x, double grid_origin_y,
                          double grid_angle, const WaveGridFrame& w, double ext_dist,
                          const Array1<int>& bnd_cell, FlowWaveStencil& s, Diag& d,
                          StencilSearch search) {
  const int ni = w.ni, nj = w.nj;
  s.resize(4, ni, nj);
  const TelSearch ts(g, search == StencilSearch::brute);
  const double th = grid_angle * deg2rad;
  const long long total = static_cast<long long>(ni) * nj;
  for (int i = 1; i <= ni; ++i) {
    for (int j = 1; j <= nj; ++j) {
      const long long k = static_cast<long long>(i - 1) * nj + j;
      if (k % 50000 == 0) diag_screen(d, "  Percent complete: " + fort_f(100.0 * k / total, 6, 2));
      const auto [X, Y] = wave_point(w, i, j);
      const auto [xw, yw] = to_grid_frame(X, Y, grid_origin_x, grid_origin_y, th);
      TelStencil o;
      if (!ts.match(xw, yw, o) && !ts.inside(xw, yw, d, o)) {
        const auto [n, dist] = ts.nearest_active(xw, yw);
        if (n == 0) continue;  // no active cell at all
        if (!bnd_cell.empty() && bnd_cell(n) == 1) {
          o.set1(0, n, interp_cutoff_weight(dist, ext_dist));
        } else {
          const auto [m, dm] = ts.nearest_dummy(xw, yw);
          o.set1(-1, m, m == 0 ? 0.0 : interp_cutoff_weight(dm, ext_dist));
        }
      }
      const int p = s.point(i, j);
      s.count(p) = o.count;
      for (int m = 1; m <= 4; ++m) {
        s.idx(m, p) = o.idx[static_cast<size_t>(m - 1)];
        s.wt(m, p) = o.wt[static_cast<size_t>(m - 1)];
      }
    }
  }
  diag_screen(d, "  Percent complete: " + fort_f(100.0, 6, 2));
}

void interp_coef_tel2pts(const GridGeometry& g, double grid_origin_x, double grid_origin_y,
                         double grid_angle, const Array1<double>& xpt, const Array1<double>& ypt,
                         double x0, double y0, double angle, double ext_dist, PointStencil& s,
                         Diag& d) {
  const int npts = xpt.size();
  s.count.resize(npts, 0);
  s.idx.resize(4, npts, 0);
  s.wt.resize(4, npts, 0.0);
  const TelSearch ts(g, false);
  const double th = grid_angle * deg2rad, a = angle * deg2rad;
  for (int p = 1; p <= npts; ++p) {
    const double X = x0 + xpt(p) * std::cos(a) - ypt(p) * std::sin(a);
    const double Y = y0 + xpt(p) * std::sin(a) + ypt(p) * std::cos(a);
    const auto [xw, yw] = to_grid_frame(X, Y, grid_origin_x, grid_origin_y, th);
    TelStencil o;
    bool matched = false;
    for (int c = 1; c <= g.ncells && !matched; ++c) {
      if (stencil_dist(g.x(c), g.y(c), xw, yw) < 0.001) {
        o.set1(1, c, 1.0);
        matched = true;
      }
    }
    if (!matched && !ts.inside(xw, yw, d, o)) {
      const auto [n, dist] = ts.nearest_active(xw, yw);
      if (n == 0) continue;
      o.set1(0, n, interp_cutoff_weight(dist, ext_dist));
    }
    s.count(p) = o.count;
    for (int m = 1; m <= 4; ++m) {
      s.idx(m, p) = o.idx[static_cast<size_t>(m - 1)];
      s.wt(m, p) = o.wt[static_cast<size_t>(m - 1)];
    }
  }
}

void interp_coef_poly2cart(const GridGeometry& g, const WaveGridFrame& w, double ext_dist,
                           FlowWaveStencil& s, Diag& d, const std::string& folder,
                           StencilSearch search) {
  const int nc = g.ncells, ni = w.ni, nj = w.nj, nmax = g.nmaxcellnode;
  const bool brute = search == StencilSearch::brute;
  auto active = [nc](int c) { return c >= 1 && c <= nc; };
  s.resize(nmax, ni, nj);
  const double tol = 0.1 * std::sqrt(g.grid_aux_b);

  // The active cells around each node, in list order.
  std::vector<std::vector<int>> ring(static_cast<size_t>(g.nnodes) + 1);
  for (int n = 1; n <= g.nnodes; ++n)
    for (int k = 1; k <= g.nncell(n); ++k)
      if (active(g.node2cell(k, n))) ring[static_cast<size_t>(n)].push_back(g.node2cell(k, n));

  std::vector<BoxIndex::Box> match_boxes, fan_boxes, poly_boxes;
  auto widened = [](int id, double x0, double y0, double x1, double y1) {
    // The containment tests accept a point a relative hair outside; 1% more is ample.
    const double m = 0.01 * std::max(x1 - x0, y1 - y0) + 1e-9;
    return BoxIndex::Box{id, x0 - m, y0 - m, x1 + m, y1 + m};
  };
  if (!brute) {
    for (int c = 1; c <= nc; ++c) {
      match_boxes.push_back({c, g.x(c) - tol, g.y(c) - tol, g.x(c) + tol, g.y(c) + tol});
      double x0 = g.x(c), x1 = x0, y0 = g.y(c), y1 = y0;
      bool any = false;
      for (int f = 1; f <= g.ncface(c); ++f) {
        const int a = g.cell2cell(f, c), b = fan_next(g, c, f);
        if (!active(a) || !active(b)) continue;
        any = true;
        x0 = std::min({x0, g.x(a), g.x(b)});
        x1 = std::max({x1, g.x(a), g.x(b)});
        y0 = std::min({y0, g.y(a), g.y(b)});
        y1 = std::max({y1, g.y(a), g.y(b)});
      }
      if (any) fan_boxes.push_back(widened(c, x0, y0, x1, y1));
    }
    for (int n = 1; n <= g.nnodes; ++n) {
      const auto& r = ring[static_cast<size_t>(n)];
      if (r.empty()) continue;
      double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
      for (int c : r) {
        x0 = std::min(x0, g.x(c));
        x1 = std::max(x1, g.x(c));
        y0 = std::min(y0, g.y(c));
        y1 = std::max(y1, g.y(c));
      }
      poly_boxes.push_back(widened(n, x0, y0, x1, y1));
    }
  }
  const BoxIndex match_index(match_boxes), fan_index(fan_boxes), poly_index(poly_boxes);
  const std::vector<int> all = range_ids(1, nc), nodes = range_ids(1, g.nnodes);
  const NearestIndex near_active(all, std::span<const double>(g.x.data(), static_cast<size_t>(nc)),
                                 std::span<const double>(g.y.data(), static_cast<size_t>(nc)));
  auto candidates = [&](const BoxIndex& ix, const std::vector<int>& every, double px,
                        double py) -> std::span<const int> {
    return brute ? std::span<const int>(every) : ix.at(px, py);
  };

  Array2<int> method(ni, nj, 0);
  long long counter[4] = {0, 0, 0, 0};
  auto row = [&](double pct) {
    std::string r = fort_f(pct, 7, 2);
    for (long long v : counter) r += fort_i(v, 10);
    diag_screen(d, r);
  };
  diag_screen(d, " Percent   Matching  Interp.    Interp.   ");
  diag_screen(d, " Complete   Points   Triangles  Polygons  Extrap.");
  const long long total = static_cast<long long>(ni) * nj;
  std::vector<double> px, py, pw;
  for (int i = 1; i <= ni; ++i) {
    for (int j = 1; j <= nj; ++j) {
      const long long k = static_cast<long long>(i - 1) * nj + j;
      if (k % 5000 == 0) row(100.0 * k / total);
      const auto [X, Y] = wave_point(w, i, j);
      const int p = s.point(i, j);
      bool done = false;
      for (int c : candidates(match_index, all, X, Y)) {
        if (std::fabs(g.x(c) - X) < tol && std::fabs(g.y(c) - Y) < tol) {
          s.count(p) = 1;
          s.idx(1, p) = c;
          s.wt(1, p) = 1.0;
          method(i, j) = 1;
          done = true;
          break;
        }
      }
      for (int c : done ? std::span<const int>{} : candidates(fan_index, all, X, Y)) {
        for (int f = 1; f <= g.ncface(c) && !done; ++f) {
          const int a = g.cell2cell(f, c), b = fan_next(g, c, f);
          if (!active(a) || !active(b)) continue;
          const std::array<double, 3> xt{g.x(c), g.x(a), g.x(b)}, yt{g.y(c), g.y(a), g.y(b)};
          if (!interp_tri_weights(X, Y, xt, yt)) continue;
          std::array<double, 3> wt{};
          interp_tri_coef(d, X, Y, xt, yt, wt);
          s.count(p) = 3;
          const int src[3] = {c, a, b};
          for (int m = 1; m <= 3; ++m) {
            s.idx(m, p) = src[m - 1];
            s.wt(m, p) = wt[static_cast<size_t>(m - 1)];
          }
          method(i, j) = 2;
          done = true;
        }
        if (done) break;
      }
      for (int n : done ? std::span<const int>{} : candidates(poly_index, nodes, X, Y)) {
        const auto& r = ring[static_cast<size_t>(n)];
        if (r.empty()) continue;
        px.clear();
        py.clear();
        for (int c : r) {
          px.push_back(g.x(c));
          py.push_back(g.y(c));
        }
        if (!interp_nearest_sort(X, Y, px, py)) continue;
        pw.assign(static_cast<size_t>(nmax), 0.0);
        interp_poly_coef(d, X, Y, px, py, pw);
        s.count(p) = static_cast<int>(r.size());
        for (size_t m = 0; m < r.size(); ++m) {
          s.idx(static_cast<int>(m) + 1, p) = r[m];
          s.wt(static_cast<int>(m) + 1, p) = pw[m];
        }
        method(i, j) = 3;
        done = true;
        break;
      }
      if (!done) {
        std::pair<int, double> best{0, 1e20};
        if (brute) {
          for (int c = 1; c <= nc; ++c) {
            const double dist = stencil_dist(g.x(c), g.y(c), X, Y);
            if (dist < best.second) best = {c, dist};
          }
        } else {
          best = near_active.nearest(X, Y);
        }
        s.count(p) = 1;
        s.idx(1, p) = best.first;
        s.wt(1, p) = best.first == 0 ? 0.0 : interp_cutoff_weight(best.second, ext_dist);
        method(i, j) = 4;
      }
      ++counter[method(i, j) - 1];
    }
  }
  row(100.0);

  // The stage of every point, for looking at in a plotting tool; replaced whole.
  namespace fs = std::filesystem;
  const fs::path final_path = fs::path(folder.empty() ? "." : folder) / "Poly2cart.xyz";
  diag_guard_output(d, final_path.string(), "The interpolation stage file",
                    "The steering writes it; give the input file another name");
  TempFile out(final_path.string());
  if (!out.create())
    diag_error(d, {"Cannot create the file " + final_path.string(), "  " + out.why()});
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      const auto [X, Y] = wave_point(w, i, j);
      out.out() << fmt::format("{:.9g} {:.9g} {}\n", X, Y, method(i, j));
    }
  const std::string why = out.commit();
  if (!why.empty()) diag_error(d, {"Cannot write the file " + final_path.string(), "  " + why});
}

}  // namespace kav
