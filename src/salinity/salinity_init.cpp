// The initial salinity: a constant, the first time step of a dataset, or scattered measurements
// interpolated by inverse squared distance and smoothed by a Laplace equation in which the
// boundary cells and the measured cells keep their values.
#include <cmath>
#include <fstream>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "input/input.h"
#include "numerics/loop_threads.h"
#include "salinity/salinity.h"

namespace kav {

namespace {

// Whether (px, py) lies on the segment from a to b, to a tolerance relative to its length.
bool on_segment(double px, double py, double ax, double ay, double bx, double by) {
  const double ex = bx - ax, ey = by - ay;
  const double len2 = ex * ex + ey * ey;
  const double t = len2 > 0.0 ? ((px - ax) * ex + (py - ay) * ey) / len2 : 0.0;
  if (t < 0.0 || t > 1.0) return false;
  const double dx = ax + t * ex - px, dy = ay + t * ey - py;
  return dx * dx + dy * dy <= 1e-18 * std::max(len2, 1.0);
}

// The cell's polygon of nodes in face order, edges included.
bool in_mesh_cell(const GridGeometry& g, int i, double px, double py) {
  const int n = g.ncface(i);
  bool inside = false;
  for (int k = 1, j = n; k <= n; j = k++) {
    const int a = g.cell2node(j, i), b = g.cell2node(k, i);
    const double ax = g.xnode(a), ay = g.ynode(a), bx = g.xnode(b), by = g.ynode(b);
    if (on_segment(px, py, ax, ay, bx, by)) return true;
    if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay)) inside = !inside;
  }
  return inside;
}

// The Laplace equation of the smoothing: neighbours weighted by dsxy across the faces between
// active cells. A face to a dummy cell carries nothing: the dummy cells of walls hold no salinity
// of their own, and boundary cells are fixed anyway.
void laplace_coefficients(const GridGeometry& g, FlowState& f) {
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k)
        f.acoef(k, i) = g.cell2cell(k, i) <= g.ncells ? g.dsxy(k, i) : 0.0;
      f.su(i) = 0.0;
      f.sp(i) = 0.0;
    }
  });
}

void fix_cell(const GridGeometry& g, FlowState& f, int c, double value) {
  for (int k = 1; k <= g.ncface(c); ++k) f.acoef(k, c) = 0.0;
  f.sp(c) = -1.0;
  f.su(c) = value;
}

// Boundary cells take their boundary salinity and the measured cells their measurement (the
// last point of a cell wins). The wet and dry state is not known before the initial state, so
// every cell takes part as a wet cell.
void sal_ic_fix(const GridGeometry& g, FlowState& f, SalState& st,
                const std::vector<SalPoint>& pts) {
  for (const SalBoundRec& r : st.sal_str)
    for (int j = 1; j <= r.ncell; ++j)
      if (r.cells(j) != 0) fix_cell(g, f, r.cells(j), r.salbc);
  for (const SalPoint& p : pts) fix_cell(g, f, p.cell, p.sal);
}

void scatter_ic(const SalSettings& s, SalState& st, const SalInitInputs& in, Diag& d) {
  const GridGeometry& g = in.g;
  FlowState& f = in.f;
  if (!file_exists(s.sal_ic_file))
    diag_error(d, {"Salinity initial condition scatterset not found: ", s.sal_ic_file,
                   "  Check KAV-Flow card: SALINITY_IC_ASCII"});
  std::vector<SalPoint> pts = sal_read_scatter(s.sal_ic_file, d);
  if (pts.empty())
    diag_error(d, {"Salinity initial condition scatterset holds no points: ", s.sal_ic_file,
                   "  After its header line every line gives x, y and salinity"});
  const double a = in.grid_angle * 0.017453292519943295;
  const double ca = std::cos(a), sa = std::sin(a);
  for (SalPoint& p : pts) {
    const double xr = p.x - in.grid_origin_x, yr = p.y - in.grid_origin_y;
    const double xl = xr * ca + yr * sa, yl = -xr * sa + yr * ca;
    p.x = xl;
    p.y = yl;
    p.cell = sal_locate_point(g, xl, yl);
    if (p.cell == 0)
      diag_error(
          d, {"Found salinity initial condition measurement point outside of "
              "computational grid",
              "  File: " + s.sal_ic_file,
              "  Point (local x, y): " + trim(fort_f(xl, 20, 3)) + ", " + trim(fort_f(yl, 20, 3))});
    const int c = p.cell;
    const int col = g.icol.empty() ? 0 : g.icol(c), row = g.irow.empty() ? 0 : g.irow(c);
    diag_screen(d, list_record(list_int(c) + list_int(col) + list_int(row)));
  }
  for (int i = 1; i <= g.ncellsD; ++i) {
    double sw = 0.0, sws = 0.0;
    for (const SalPoint& p : pts) {
      const double dx = g.x(i) - p.x, dy = g.y(i) - p.y;
      const double w = 1.0 / (dx * dx + 1e-15 + dy * dy);
      sw += w;
      sws += w * p.sal;
    }
    st.sal(i) = sws / sw;
  }
  bound_sal_update(st.sal_str, in.timehrs);
  diag_screen(d, list_record("Salinity Initial Condition"));
  diag_screen(d, list_record("          itersal  ResidueSal"));
  const SolverMesh mesh{g.grid_type, g.ncells, g.ncellsD, g.nmaxfaces, &g.ncface, &g.cell2cell};
  const int status = in.solvers.solver_status;
  const Array1<int> wet(g.ncellsD, 1);
  const int maxit = 3 * s.sal_maxit;
  for (int iter = 1; iter <= maxit; ++iter) {
    laplace_coefficients(g, f);
    sal_ic_fix(g, f, st, pts);
    solve(in.solvers, mesh, wet, f.acoef, f.su, f.sp, st.rssal, st.sal, eq_salinity, d);
    const double res = in.solvers.residual[eq_salinity - 1];
    st.sal_residual = res;
    if (iter % 5 == 0)
      diag_screen(d, "     " + fort_i(iter, 10) + "    " + fort_e(res, 13, 4) + " ");
    if (in.solvers.outcome[eq_salinity - 1].stop == SolverStop::not_a_number)
      diag_error(d, {"ERROR in solving the salinity transport equation",
                     "  The smoothing of the initial salinity gave a value that is not a number",
                     "  File: " + s.sal_ic_file});
    if (res <= s.sal_tol) break;
  }
  in.solvers.solver_status = status;
}

}  // namespace

std::vector<SalPoint> sal_read_scatter(const std::string& file, Diag& d) {
  std::ifstream in(file);
  if (!in) diag_error(d, {"Could not open salinity initial condition scatterset: ", file});
  std::vector<SalPoint> pts;
  std::string line;
  int line_no = 0;
  if (read_line(in, line)) ++line_no;  // the header
  while (read_line(in, line)) {
    ++line_no;
    const std::vector<std::string> v = split_values(line);
    if (v.empty()) continue;  // an empty line, as at the end of many files
    SalPoint p;
    if (v.size() < 3 || !parse_real(v[0], p.x) || !parse_real(v[1], p.y) ||
        !parse_real(v[2], p.sal) || !std::isfinite(p.x) || !std::isfinite(p.y) ||
        !std::isfinite(p.sal))
      diag_error(d, {"Could not read salinity initial condition scatterset: " + file,
                     "  Line " + std::to_string(line_no) + ": " + rtrim(line),
                     "  Each line after the header gives x, y and salinity"});
    pts.push_back(p);
  }
  return pts;
}

int sal_locate_point(const GridGeometry& g, double x, double y) {
  for (int i = 1; i <= g.ncells; ++i) {
    if (g.grid_type == 2) {
      if (in_mesh_cell(g, i, x, y)) return i;
    } else if (std::fabs(x - g.x(i)) <= 0.5 * g.dx(i) && std::fabs(y - g.y(i)) <= 0.5 * g.dy(i)) {
      return i;
    }
  }
  return 0;
}

void sal_init(const SalSettings& s, SalState& st, const SalInitInputs& in, Diag& d) {
  const GridGeometry& g = in.g;
  const int n = g.ncellsD;
  for (Array1<double>* a :
       {&st.sal, &st.sal1, &st.sal2, &st.dsalx, &st.dsaly, &st.sal_aux, &st.rssal}) {
    a->resize(n);
    a->fill(0.0);
  }
  if (s.sal_ic_type == sal_ic_constant) {
    st.sal.fill(s.sal_ic_const);
  } else if (s.sal_ic_type == sal_ic_dataset) {
    double time = 0.0;
    const int status =
        read_kora_scal_step(g, s.sal_ic_dataset.file, s.sal_ic_dataset.path, 1, time, st.sal, d);
    if (status < 0 || status == 3)
      diag_error(d, {"ERROR: Check path for salinity initial concentration dataset",
                     "  File: " + s.sal_ic_dataset.file, "  Dataset: " + s.sal_ic_dataset.path,
                     "  Check KAV-Flow card: SALINITY_IC_DATASET"});
  } else {
    scatter_ic(s, st, in, d);
  }
  // The ghost cells of every boundary continue their cells.
  if (in.bound != nullptr) bound_copy_ghost(*in.bound, g, st.sal);
  st.sal1 = st.sal;
  st.sal2 = st.sal1;
  sal_keep_cells(st);
}

void sal_keep_cells(SalState& st) {
  for (SalBoundRec& r : st.sal_str) {
    r.salcell.resize(r.ncell);
    for (int j = 1; j <= r.ncell; ++j) r.salcell(j) = st.sal(r.cells(j));
  }
}

}  // namespace kav
