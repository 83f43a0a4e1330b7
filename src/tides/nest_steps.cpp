// One stored time step of a parent run's results, and the average of parent values over a point
// stencil.
#include <algorithm>
#include <vector>

#include "grid/grid_kora_internal.h"
#include "tides/nest.h"

namespace kav {

namespace {

constexpr int kPastEnd = -999;

// Opens the dataset group, checks that step k exists and reads its time; the values are read by
// the caller's `values` with the group open. Each call opens and closes the file.
template <class ReadValues>
int read_step(const std::string& file, const std::string& path, int k, double& time,
              ReadValues values) {
  const KoraReadFile f(file);
  if (!f.ok()) return f.status();
  kr_status st = 0;
  kora_id gid = -1;
  if (kr_open_group(f.id(), path, gid, st) < 0) return st;
  int nt = 0;
  if (kr_get_dataset_num_times(gid, nt, st) < 0) return st;
  if (k < 1 || k > nt) return kPastEnd;
  std::vector<double> times(static_cast<size_t>(nt));
  if (kr_get_dataset_times(gid, nt, times.data(), st) < 0) return st;
  time = times[static_cast<size_t>(k - 1)];
  if (values(gid, st) < 0) return st;
  kr_close_group(gid, st);
  return st;
}

}  // namespace

int nest_read_times_wse(const std::string& file, const std::string& path, int n, int k,
                        double& time, Array1<double>& values) {
  return read_step(file, path, k, time, [&](kora_id gid, kr_status& st) {
    Array1<double> row(n, 0.0);
    if (n > 0 && kr_read_scalar_values_timestep(gid, k, n, row.data(), st) < 0) return st;
    values = std::move(row);
    return kr_status{0};
  });
}

int nest_read_times_vel(const std::string& file, const std::string& path, int k, int n,
                        double& time, Array1<double>& u, Array1<double>& v) {
  return read_step(file, path, k, time, [&](kora_id gid, kr_status& st) {
    std::vector<double> pairs(2 * static_cast<size_t>(n));
    if (n > 0 && kr_read_vector_values_timestep(gid, k, n, 2, pairs.data(), st) < 0) return st;
    u.resize(n);
    v.resize(n);
    for (int i = 1; i <= n; ++i) {
      u(i) = pairs[2 * static_cast<size_t>(i - 1)];
      v(i) = pairs[2 * static_cast<size_t>(i - 1) + 1];
    }
    return kr_status{0};
  });
}

double nest_stencil_value(const PointStencil& s, int i, const Array2<double>& src, int col,
                          double fill) {
  // A point outside the parent has its nearest parent cell as its one entry. A stencil without
  // an entry that holds a value gives the fill value, which the nested boundary then fills
  // along its string from the cells that have one.
  const int used = std::max(s.count(i), 0);
  double sum = 0.0, total = 0.0;
  for (int j = 1; j <= used && j <= s.idx.dim1(); ++j) {
    const int k = s.idx(j, i);
    if (k < 1 || k > src.dim1()) continue;
    const double v = src(k, col);
    if (!(v > nest_no_value)) continue;
    sum += s.wt(j, i) * v;
    total += s.wt(j, i);
  }
  return total < 1e-4 ? fill : sum / total;
}

bool nest_extrapolated(const PointStencil& s, int i) {
  return s.count(i) == 1 && s.wt(1, i) < 1.0;
}

void nest_stencil_average(const PointStencil& s, const Array2<double>& src, int col, double fill,
                          Array1<double>& out) {
  const int n = s.count.size();
  out.resize(n);
  for (int i = 1; i <= n; ++i) out(i) = nest_stencil_value(s, i, src, col, fill);
}

}  // namespace kav
