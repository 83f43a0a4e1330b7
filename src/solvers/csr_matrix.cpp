// The compressed-row copy of the cell equation over the active cells, from which the incomplete
// LU preconditioner is built.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "solvers/solvers_internal.h"

namespace kav {

void csr_pattern(CsrMatrix& c, const SolverMesh& m) {
  const int n = m.ncells, nmf = m.nmaxfaces;
  c.n = n;
  c.nmf = nmf;
  c.rowptr.assign(static_cast<size_t>(n) + 2, 0);
  c.diagpos.assign(static_cast<size_t>(n), 0);
  c.facepos.assign(static_cast<size_t>(n) * static_cast<size_t>(nmf), -1);
  c.plain.assign(static_cast<size_t>(n), 0);
  c.col.clear();
  c.col.reserve(static_cast<size_t>(n) * static_cast<size_t>(nmf + 1));
  std::vector<std::pair<int, int>> nbrs;  // (neighbour, face) of one row
  for (int i = 1; i <= n; ++i) {
    nbrs.clear();
    for (int k = 1; k <= (*m.ncface)(i); ++k) {
      const int j = (*m.cell2cell)(k, i);
      KAV_CHECK(j >= 1 && j <= m.ncellsD);
      if (j <= n) nbrs.emplace_back(j, k);
    }
    nbrs.emplace_back(i, 0);  // the diagonal
    std::sort(nbrs.begin(), nbrs.end());
    c.rowptr[static_cast<size_t>(i)] = static_cast<int>(c.col.size());
    int last = 0;
    for (const auto& [j, k] : nbrs) {
      // Two faces to one neighbour (or a face back to the cell itself) share one entry.
      if (j != last) c.col.push_back(j);
      last = j;
      const int pos = static_cast<int>(c.col.size()) - 1;
      if (j == i) c.diagpos[static_cast<size_t>(i - 1)] = pos;
      if (k > 0) c.facepos[static_cast<size_t>(i - 1) * nmf + (k - 1)] = pos;
    }
    const size_t len = c.col.size() - static_cast<size_t>(c.rowptr[static_cast<size_t>(i)]);
    c.plain[static_cast<size_t>(i - 1)] = len == nbrs.size();
  }
  c.rowptr[static_cast<size_t>(n) + 1] = static_cast<int>(c.col.size());
  c.val.assign(c.col.size(), 0.0);
}

void coef2csr(CsrMatrix& c, const CellSystem& e) {
  const int n = c.n, nmf = c.nmf;
  KAV_CHECK(n == e.ncells && nmf == e.nmf);
  team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      // Each entry starts from 0 at its first write (the diagonal from ap), so that the row
      // needs no clearing pass; seen holds the entries written. Every entry of the pattern has
      // the diagonal or a face, but a row too long for seen, or one with an entry left out,
      // is cleared first as a whole.
      const int p0 = c.rowptr[i], len = c.rowptr[i + 1] - p0;
      const size_t o = e.off(i);
      double* v = c.val.data();
      // A row whose entries each have one source (csr_pattern) is written in one go: each face's
      // entry is 0 - a, as at a first write below.
      if (!c.plain.empty() && c.plain[static_cast<size_t>(i - 1)] != 0) {
        v[c.diagpos[i - 1]] = e.ap[i - 1];
        for (int k = 0; k < nmf; ++k) {
          const int p = c.facepos[o + k];
          if (p >= 0) v[p] = 0.0 - e.a[o + k];
        }
        continue;
      }
      if (len <= 64) {
        const int d = c.diagpos[i - 1];
        v[d] = e.ap[i - 1];
        std::uint64_t seen = std::uint64_t{1} << (d - p0);
        for (int k = 0; k < nmf; ++k) {
          const int p = c.facepos[o + k];
          if (p < 0) continue;
          const std::uint64_t bit = std::uint64_t{1} << (p - p0);
          v[p] = ((seen & bit) != 0 ? v[p] : 0.0) - e.a[o + k];
          seen |= bit;
        }
        if (seen == (len == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1)) continue;
      }
      for (int p = p0; p < p0 + len; ++p) v[p] = 0.0;
      v[c.diagpos[i - 1]] = e.ap[i - 1];
      for (int k = 0; k < nmf; ++k) {
        const int p = c.facepos[o + k];
        if (p >= 0) v[p] -= e.a[o + k];
      }
    }
  });
}

void ceaambk(const CsrMatrix& c, const double* x, double* y) {
  const int n = c.n;
#pragma omp parallel for schedule(static) if (n > par_min)
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int k = c.rowptr[static_cast<size_t>(i)]; k < c.rowptr[static_cast<size_t>(i) + 1]; ++k)
      s += c.val[static_cast<size_t>(k)] * x[c.col[static_cast<size_t>(k)] - 1];
    y[i - 1] = s;
  }
}

}  // namespace kav
