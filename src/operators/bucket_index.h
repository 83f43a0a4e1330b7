#pragma once
// Uniform buckets over the plane, for the stencil builders: boxes registered by id, and points
// with an exact nearest search. Lists hold ids in the order they were added, so a builder that
// adds ids in ascending order and tests the candidates in list order finds the same first match
// as a search over every id.
#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace kav::detail {

// The distance every builder measures; one expression so that ties fall alike everywhere.
inline double stencil_dist(double x, double y, double px, double py) {
  const double dx = x - px, dy = y - py;
  return std::sqrt(dx * dx + 1e-15 + dy * dy);
}

class BucketGrid {
 public:
  BucketGrid() = default;
  // Buckets over [x0, x1] x [y0, y1], about n of them in all.
  BucketGrid(double x0, double y0, double x1, double y1, int n) {
    x0_ = x0;
    y0_ = y0;
    const double lx = std::max(x1 - x0, 1e-9), ly = std::max(y1 - y0, 1e-9);
    const double h = std::sqrt(lx * ly / std::max(n, 1));
    nx_ = std::clamp(static_cast<int>(lx / h) + 1, 1, 4096);
    ny_ = std::clamp(static_cast<int>(ly / h) + 1, 1, 4096);
    hx_ = lx / nx_ * (1.0 + 1e-12);
    hy_ = ly / ny_ * (1.0 + 1e-12);
    lists_.resize(static_cast<size_t>(nx_) * static_cast<size_t>(ny_));
  }
  // Bucket coordinates of a point, unclamped (far points are held at a large finite value).
  int bx(double x) const { return to_int((x - x0_) / hx_); }
  int by(double y) const { return to_int((y - y0_) / hy_); }
  int nx() const { return nx_; }
  int ny() const { return ny_; }
  double hmin() const { return std::min(hx_, hy_); }
  std::vector<int>& list(int i, int j) {
    return lists_[static_cast<size_t>(j) * static_cast<size_t>(nx_) + static_cast<size_t>(i)];
  }
  const std::vector<int>& list(int i, int j) const {
    return lists_[static_cast<size_t>(j) * static_cast<size_t>(nx_) + static_cast<size_t>(i)];
  }
  bool inside(int i, int j) const { return i >= 0 && i < nx_ && j >= 0 && j < ny_; }

 private:
  static int to_int(double v) { return static_cast<int>(std::floor(std::clamp(v, -1e8, 1e8))); }
  double x0_ = 0.0, y0_ = 0.0, hx_ = 1.0, hy_ = 1.0;
  int nx_ = 0, ny_ = 0;
  std::vector<std::vector<int>> lists_;
};

// Boxes by id; a point's candidates are the ids of every box that may hold it.
class BoxIndex {
 public:
  struct Box {
    int id;
    double x0, y0, x1, y1;
  };
  // Boxes are widened by a hair so that a rule's own closed test at the box edge is never lost.
  explicit BoxIndex(const std::vector<Box>& boxes) {
    if (boxes.empty()) return;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Box& b : boxes) {
      x0 = std::min(x0, b.x0);
      y0 = std::min(y0, b.y0);
      x1 = std::max(x1, b.x1);
      y1 = std::max(y1, b.y1);
    }
    pad_ = 1e-9 * (1.0 + std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)}));
    grid_ = BucketGrid(x0 - pad_, y0 - pad_, x1 + pad_, y1 + pad_, static_cast<int>(boxes.size()));
    for (const Box& b : boxes) {
      const int i0 = std::max(grid_.bx(b.x0 - pad_), 0),
                i1 = std::min(grid_.bx(b.x1 + pad_), grid_.nx() - 1);
      const int j0 = std::max(grid_.by(b.y0 - pad_), 0),
                j1 = std::min(grid_.by(b.y1 + pad_), grid_.ny() - 1);
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) grid_.list(i, j).push_back(b.id);
    }
    built_ = true;
  }
  std::span<const int> at(double x, double y) const {
    if (!built_) return {};
    const int i = grid_.bx(x), j = grid_.by(y);
    if (!grid_.inside(i, j)) return {};
    return grid_.list(i, j);
  }

 private:
  BucketGrid grid_;
  double pad_ = 0.0;
  bool built_ = false;
};

// The nearest of a set of points by stencil_dist, the lowest id among equal distances.
class NearestIndex {
 public:
  NearestIndex(std::span<const int> ids, std::span<const double> x, std::span<const double> y)
      : x_(x), y_(y) {
    if (ids.empty()) return;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int id : ids) {
      x0 = std::min(x0, at(x_, id));
      x1 = std::max(x1, at(x_, id));
      y0 = std::min(y0, at(y_, id));
      y1 = std::max(y1, at(y_, id));
    }
    grid_ = BucketGrid(x0, y0, x1, y1, static_cast<int>(ids.size()));
    for (int id : ids) grid_.list(grid_.bx(at(x_, id)), grid_.by(at(y_, id))).push_back(id);
    built_ = true;
  }
  // (id, distance); (0, 1e20) for an empty set.
  std::pair<int, double> nearest(double px, double py) const {
    int best_id = 0;
    double best = 1e20;
    if (!built_) return {best_id, best};
    const int pi = grid_.bx(px), pj = grid_.by(py);
    const int nx = grid_.nx(), ny = grid_.ny();
    const int r0 = std::max({0, pi - (nx - 1), -pi, pj - (ny - 1), -pj});
    const int rmax = r0 + nx + ny;
    auto visit = [&](int i, int j) {
      for (int id : grid_.list(i, j)) {
        const double dist = stencil_dist(at(x_, id), at(y_, id), px, py);
        if (dist < best || (dist == best && id < best_id)) {
          best = dist;
          best_id = id;
        }
      }
    };
    for (int r = r0; r <= rmax; ++r) {
      // Every bucket of ring r lies at least (r - 1) bucket widths away.
      if (best_id != 0 && (r - 1) * grid_.hmin() * (1.0 - 1e-9) > best) break;
      const int i0 = std::max(pi - r, 0), i1 = std::min(pi + r, nx - 1);
      for (int i = i0; i <= i1; ++i) {
        if (std::abs(i - pi) == r) {
          for (int j = std::max(pj - r, 0); j <= std::min(pj + r, ny - 1); ++j) visit(i, j);
        } else {
          if (pj - r >= 0 && pj - r < ny) visit(i, pj - r);
          if (r > 0 && pj + r >= 0 && pj + r < ny) visit(i, pj + r);
        }
      }
    }
    return {best_id, best};
  }

 private:
  static double at(std::span<const double> a, int id) { return a[static_cast<size_t>(id - 1)]; }
  std::span<const double> x_, y_;
  BucketGrid grid_;
  bool built_ = false;
};

}  // namespace kav::detail
