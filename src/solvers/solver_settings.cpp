// Solver settings: defaults, the solver named on a card, the iteration counts by solver, and the
// set-up that fits the solver to the grid.
#include <fmt/format.h>

#include "core/fortran_format.h"
#include "solvers/row_pipeline.h"
#include "solvers/solvers_internal.h"

namespace kav {

namespace {

// Gives the entry of solver_name for a code inside the table and "code N" for any other, so a
// warning can still name a code that is out of range.
std::string code_name(int code) {
  return code >= 0 && code < static_cast<int>(solver_name.size())
             ? std::string(solver_name[static_cast<size_t>(code)])
             : fmt::format("code {}", code);
}

bool five_point_code(int code) {
  return code == solver_sip || code == solver_iccg || code == solver_iccgstab;
}
bool krylov_code(int code) {
  return code == solver_bicgstab || code == solver_gmres || code == solver_hybrid;
}

}  // namespace

void solver_default(Solvers& s) {
  s = Solvers{};
}

// Compares the trimmed text with each solver name exactly. The ADI name is replaced by GMRES with
// a warning, and a name that matches nothing leaves the caller's current code in place.
int solver_code_from_card(Diag& d, const Card& c, int current) {
  const std::string v = rtrim(card_read_text(d, c, 1));  // a missing value is fatal
  for (size_t k = 0; k < solver_name.size(); ++k) {
    if (v != solver_name[k]) continue;
    if (k == solver_adi) {
      diag_warning(d, {"Matrix solver ADI on card " + c.name + " is not available",
                       "  Solver used instead: GMRES"});
      return solver_gmres;
    }
    return static_cast<int>(k);
  }
  diag_warning(d, {"Unknown matrix solver on card " + c.name + ": " + v,
                   "  Solver used instead: " + code_name(current)});
  return current;
}

void solver_fill_counts(SolverSettings& st) {
  // Pressure, velocity (U and V), sediment, salinity, by solver code.
  static constexpr int table[9][4] = {{40, 10, 10, 10}, {100, 30, 15, 15}, {80, 20, 15, 15},
                                      {15, 5, 5, 5},    {20, 5, 3, 3},     {20, 5, 3, 3},
                                      {30, 7, 5, 5},    {30, 7, 5, 5},     {30, 7, 5, 5}};
  const int code = st.solver_type;
  if (code >= 0 && code < 9) {
    const int* t = table[code];
    // Spreads the four table columns over the five equations, with the velocity column used for
    // both U and V. For example, code 1 gives 100, 30, 30, 15 and 15.
    const int by_eq[n_equations] = {t[0], t[1], t[1], t[2], t[3]};
    // Only an equation whose given count is zero takes the table value; the others keep the iter
    // they already hold.
    for (size_t e = 0; e < n_equations; ++e)
      if (st.iter_in[e] == 0) st.iter[e] = by_eq[e];
  }
  // Copies the counts back, so a later call treats the counts filled here as given.
  st.iter_in = st.iter;
}

// Faces 1 and 2 (north and east) must lead to higher numbers and faces 3 and 4 to lower ones.
// Dummy neighbours above ncells pass the test. For example, cell 5 whose north neighbour is cell 3
// fails.
bool mesh_is_five_point(const SolverMesh& m) {
  if (m.nmaxfaces < 4) return false;
  for (int i = 1; i <= m.ncells; ++i) {
    if ((*m.ncface)(i) != 4) return false;
    for (int k = 1; k <= 4; ++k) {
      const int j = (*m.cell2cell)(k, i);
      if (j < 1 || j > m.ncellsD) return false;
      // North and east neighbours come later, south and west ones earlier.
      if (j <= m.ncells && (k <= 2 ? j <= i : j >= i)) return false;
    }
  }
  return true;
}

// Two fallbacks run in order. A code outside gauss_seidel..iccgstab becomes GMRES, and then a
// five-point code on a grid that is not five-point also becomes GMRES. settled_type records the
// code that results.
void solver_settle(Solvers& s, const SolverMesh& m, Diag& d) {
  int& code = s.settings.solver_type;
  if (code < solver_gauss_seidel || code > solver_iccgstab) {
    diag_warning(d, {"Matrix solver " + code_name(code) + " is not available",
                     "  Solver used instead: GMRES"});
    code = solver_gmres;
  }
  if (five_point_code(code) && !s.five_point) {
    diag_warning(d, {"Matrix solver " + code_name(code) +
                         " needs a Cartesian grid of four-sided cells numbered row by row",
                     "  Solver used instead: GMRES"});
    code = solver_gmres;
  }
  if (krylov_code(code)) {
    // GMRES keeps a fill of 8 and the other Krylov codes 35.
    s.settings.ilu_fill = code == solver_gmres ? 8 : 35;
    // Rebuilds the pattern only when the cell count or face slots change or no pattern exists yet,
    // so a repeated settle keeps the storage already reserved.
    if (s.csr.n != m.ncells || s.csr.nmf != m.nmaxfaces || s.csr.rowptr.empty()) {
      csr_pattern(s.csr, m);
      // Room for the factors of a typical row; the storage grows when a row needs more.
      const size_t room = static_cast<size_t>(m.ncells) * 8;
      for (auto* c : {&s.ilu.lcol, &s.ilu.ucol}) c->reserve(room);
      for (auto* v : {&s.ilu.lval, &s.ilu.uval}) v->reserve(room);
    }
  }
  s.settled_type = code;
}

// Lower passes follow neighbours numbered below i and upper passes those above. Dummy cells past
// ncells are left out because they have no rows.
void grid_pipeline_build(RowPipeline& p, const SolverMesh& m) {
  const int n = m.ncells;
  auto neighbours = [&](int i, auto keep, auto f) {
    for (int k = 1; k <= (*m.ncface)(i); ++k) {
      const int j = (*m.cell2cell)(k, i);
      if (j <= n && keep(j)) f(j);
    }
  };
  row_pipeline_build(
      p, n,
      [&](int i, auto f) {
        neighbours(
            i, [i](int j) { return j < i; }, f);
      },
      [&](int i, auto f) {
        neighbours(
            i, [i](int j) { return j > i; }, f);
      });
}

void solver_init(Solvers& s, const SolverMesh& m, Diag& d) {
  // Runs these checks before anything reads the mesh arrays.
  KAV_CHECK(m.ncface != nullptr && m.cell2cell != nullptr);
  KAV_CHECK(m.ncells >= 0 && m.ncellsD >= m.ncells && m.nmaxfaces >= 1);
  KAV_CHECK(m.ncface->size() >= m.ncellsD && m.cell2cell->dim1() == m.nmaxfaces &&
            m.cell2cell->dim2() >= m.ncellsD);
  // Every face of an active cell must lead to a cell: the solvers read phi across it unchecked.
  for (int i = 1; i <= m.ncells; ++i) {
    KAV_CHECK((*m.ncface)(i) >= 0 && (*m.ncface)(i) <= m.nmaxfaces);
    for (int k = 1; k <= (*m.ncface)(i); ++k)
      KAV_CHECK((*m.cell2cell)(k, i) >= 1 && (*m.cell2cell)(k, i) <= m.ncellsD);
  }
  // The five-point solvers are allowed only on a Cartesian grid whose numbering also passes
  // mesh_is_five_point.
  s.five_point = m.grid_type == grid_cartesian && mesh_is_five_point(m);
  s.four_faces = m.nmaxfaces == 4;
  // Stops at the first active cell that does not have exactly four faces.
  for (int i = 1; i <= m.ncells && s.four_faces; ++i) s.four_faces = (*m.ncface)(i) == 4;
  grid_pipeline_build(s.grid_pipeline, m);
  // Set before settling, so solver_settle sees a grid that has already been checked.
  s.ready = true;
  solver_settle(s, m, d);
}

void solver_block_cards(SolverBlock& b, Diag& d, ControlFile& cf) {
  Card c;
  // Comment lines count toward the ten, so a block longer than ten lines stops reading early and
  // leaves its later lines unread.
  for (int line = 1; line <= 10; ++line) {
    if (!cf.next_line(c)) return;
    if (c.name.empty()) continue;  // a comment or an empty line
    if (c.is("SOLVER_END") || c.is("END")) return;
    if (c.is("MATRIX_SOLVER") || c.is("SOLVER_TYPE")) {
      const std::string v = rtrim(card_read_text(d, c, 1));
      // A name that matches nothing leaves solver_type unchanged, with no warning.
      for (size_t k = 0; k < solver_name.size(); ++k)
        if (v == solver_name[k]) b.solver_type = static_cast<int>(k);
    } else if (c.is("RELAXATION")) {
      b.relax = card_read_real(d, c);
    } else if (c.is("SUCCESSIVE_OVER_RELAXATION_CONSTANT") || c.is("SOR_CONSTANT") || c.is("SOR")) {
      b.omega = card_read_real(d, c);
    } else if (c.is("ITERATIONS")) {
      b.iter = card_read_int(d, c);
      // Keeps a base copy of the count next to the working one.
      b.iter_base = b.iter;
    } else {
      diag_warning(d, {"Card " + c.name + " not found in the solver block",
                       "  Line " + std::to_string(c.line_no) + " of " + c.file});
    }
  }
}

}  // namespace kav
