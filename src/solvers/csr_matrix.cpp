// The compressed-row copy of the cell equation over the active cells, from which the incomplete
// LU preconditioner is built.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "solvers/solvers_internal.h"

namespace kav {

// Builds the row structure for cells 1..n with 1-based columns: rowptr[i] starts row i and
// rowptr[n+1] ends the last row, so rowptr has n+2 slots and slot 0 is unused.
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
      // Neighbours numbered above ncells are dummy cells; they get no column, and their facepos
      // stays -1.
      if (j <= n) nbrs.emplace_back(j, k);
    }
    nbrs.emplace_back(i, 0);  // the diagonal
    // Sorting the (neighbour, face) pairs puts the columns in ascending order, with the diagonal
    // (face 0) among them; e.g. cell 5 with faces 1..3 to cells 7, 3, 7 gives (3,2), (5,0), (7,1),
    // (7,3).
    std::sort(nbrs.begin(), nbrs.end());
    c.rowptr[static_cast<size_t>(i)] = static_cast<int>(c.col.size());
    // Columns start at 1, so the first pair always opens a new entry.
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
    // In the example the row has three entries for four pairs, so it is not plain.
    c.plain[static_cast<size_t>(i - 1)] = len == nbrs.size();
  }
  c.rowptr[static_cast<size_t>(n) + 1] = static_cast<int>(c.col.size());
  c.val.assign(c.col.size(), 0.0);
}

void coef2csr(CsrMatrix& c, const CellSystem& e) {
  const int n = c.n;
  // The pattern must have been built for a system of the same size.
  KAV_CHECK(n == e.ncells && c.nmf == e.nmf);
  team_region(solver_threads(n), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) csr_fill_row(c, i, e.ap[i - 1], e.a + e.off(i));
  });
}

// y = A x over the active cells; x and y hold one value per row, indexed from 0.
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
