#pragma once
// The set-up of the run-up cells worked out by hand from the depths and the heights a march left,
// column by column along the march (rows across it):
// - each row carries the height of its wet cells smoothed over the columns, sH = 0.6666 sH + 0.3333
// H,
//   and the swash height R that leaves its last wet cell (R = sH there) and climbs the run-up
//   cells: up a bed that rises by z between the centres of two cells dx apart, R = R - z/2 when
//   0 < z/dx < 1/4 (a
//   bore runs up twice its height), and R = 0.99999 R on a face of 1:4 or steeper or on land that
//   does not rise; both start at the incident height;
// - a run-up cell (neither in the first column nor the last) takes the previous cell's level plus
//   a fifth of (z - that level + its height above the water), the levels of a column are then
//   averaged across the rows with weights 1/4, 1/2, 1/4 (a side that is no run-up cell of the
//   column counts as the cell itself), and each is kept within min(2.3 sH, 1.5 R) of 0;
// - the march stops after the first column without waves past the middle of the grid.
// It holds where no height grows by 5 % from one column to the next within the run-up cells (the
// cut of such a height scales the level by a ratio that the final heights no longer show).
#include <algorithm>
#include <functional>
#include <vector>

namespace kav::testing {

struct RunupBalance {
  std::vector<std::vector<double>> eta, reach, height;  // [i][j], 1-based
};

inline RunupBalance runup_balance(int nc, int nr, const std::function<double(int)>& width,
                                  double hinc, const std::function<double(int, int)>& depth,
                                  const std::function<double(int, int)>& H,
                                  const std::function<bool(int, int)>& listed) {
  RunupBalance b;
  for (auto* a : {&b.eta, &b.reach, &b.height})
    a->assign(static_cast<size_t>(nc + 2), std::vector<double>(static_cast<size_t>(nr + 2), 0.0));
  std::vector<double> sh(static_cast<size_t>(nr + 2), hinc), R = sh, raw(sh.size(), 0.0);
  auto at = [](std::vector<std::vector<double>>& a, int i, int j) -> double& {
    return a[static_cast<size_t>(i)][static_cast<size_t>(j)];
  };
  for (int i = 1; i <= nc; ++i) {
    const bool inner = i > 1 && i < nc;
    double hmax = 0.0;
    for (int j = 1; j <= nr; ++j) {
      const auto u = static_cast<size_t>(j);
      hmax = std::max(hmax, H(i, j));
      const bool ru = inner && listed(i, j);
      if (ru) {
        const double z = depth(i - 1, j) - depth(i, j), prev = at(b.eta, i - 1, j);
        raw[u] = prev + (z - prev - depth(i, j)) / 5.0;
        const double slope = z / (0.5 * (width(i - 1) + width(i)));
        R[u] = slope >= 0.25 || slope <= 0.0 ? 0.99999 * R[u] : std::max(0.0, R[u] - z / 2.0);
      }
      if (depth(i, j) >= 0.01) {
        sh[u] = 0.6666 * sh[u] + 0.3333 * H(i, j);
        if (!ru) R[u] = sh[u];
      }
      at(b.reach, i, j) = R[u];
      at(b.height, i, j) = sh[u];
    }
    for (int j = 1; j <= nr && inner; ++j) {
      if (!listed(i, j)) continue;
      const auto u = static_cast<size_t>(j);
      const double lo = j > 1 && listed(i, j - 1) ? raw[u - 1] : raw[u];
      const double hi = j < nr && listed(i, j + 1) ? raw[u + 1] : raw[u];
      const double bound = std::min(2.3 * sh[u], 1.5 * R[u]);
      at(b.eta, i, j) = std::clamp((lo + 2.0 * raw[u] + hi) / 4.0, -bound, bound);
    }
    if (hmax < 1e-15 && i >= nc / 2) break;
  }
  return b;
}

}  // namespace kav::testing
