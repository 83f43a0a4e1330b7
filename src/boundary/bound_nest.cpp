// Nested boundaries: each parent run prepared (its control file and grid, or its ADCIRC mesh, in
// this grid's projection, its time origin and empty windows), the stencils of the nested strings,
// and the window of parent records that the forcing keeps around the run's time.
#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "boundary/boundary.h"
#include "core/fortran_format.h"
#include "core/text_utils.h"

namespace kav {

namespace {

constexpr double kSearchRadius = 1.0e6;  // m: a cell farther from the parent has no value

void zero_fill(int n, std::initializer_list<Array1<double>*> arrays) {
  for (Array1<double>* a : arrays) a->resize(n, 0.0);
}

// An angle in degrees within -180 to 180, so that grids a whole turn apart (an angle card of 0
// read as 360) leave the currents as they are.
double turn_angle(double a) {
  a = std::remainder(a, 360.0);
  return std::abs(a) < 1e-9 ? 0.0 : a;
}

void init_flow_parent(NestParent& p, const BoundStart& start, Diag& d) {
  p.ptype = 1;
  ParentCards pc;
  pc.proj = p.parproj;
  pc.gridfile = p.gridfile;
  pc.wse_file = p.wse_solfile;
  pc.wse_path = p.wse_solpath;
  pc.vel_file = p.vel_solfile;
  pc.vel_path = p.vel_solpath;
  // The parent's cards and grid as the set-up for a set of points reads them; the stencils of
  // the strings are built later, string by string, so no points are given here.
  NestParentSetup ps = nest_parent_setup(p.ctlfile, start.grid_proj, start.grid_angle,
                                         Array1<double>{}, Array1<double>{}, std::move(pc),
                                         p.vel_needed, d);
  p.vel_rot_angle = turn_angle(ps.angle_rad * 180.0 / std::numbers::pi);
  pc = std::move(ps.cards);
  p.parproj = pc.proj;
  p.gridfile = pc.gridfile;
  p.wse_solfile = pc.wse_file;
  p.wse_solpath = pc.wse_path;
  p.vel_solfile = pc.vel_file;
  p.vel_solpath = pc.vel_path;
  p.grid = std::move(ps.grid);
  p.nmaxnb = p.grid.nmaxnb;
  // The parent's results hold a value for every cell of its grid file, active or not.
  p.nparcells = p.grid.ncells;
  p.time_scale = 1.0;
  if (p.start_kind == parent_start_none) {
    p.start_jday = pc.start_jday;
    if (std::abs(p.start_jday + 999.0) < 1e-4)
      diag_error(d, {"Parent start date not given", "  Parent control file: " + p.ctlfile,
                     "  Give STARTING_DATE_TIME in the parent's control file, or the start",
                     "  (STARTING_DATE_TIME or RELATIVE_START_TIME) in the parent block"});
    p.start_hours = bound_parent_offset(p.start_jday, start.start_time_ref);
  }
}

void init_adcirc_parent(NestParent& p, const BoundStart& start, Diag& d) {
  p.ptype = 2;
  p.vel_rot_angle = turn_angle(start.grid_angle);
  p.nmaxnb = 3;
  nest_adcirc_mesh(p.gridfile, p.parproj, start.grid_proj, p.xnode, p.ynode, p.elem, d);
  p.nparcells = p.xnode.size();
  p.time_scale = 1.0 / 3600.0;
  nest_adcirc_files(p.wse_solfile, p.wse_solpath, p.vel_solfile, p.vel_solpath, p.vel_needed, d);
  // An ADCIRC record's time counts from the parent's cold start, which only the block can give.
  if (p.start_kind == parent_start_none)
    diag_error(d, {"Parent start date not given", "  Parent grid file: " + p.gridfile,
                   "  Give STARTING_DATE_TIME or RELATIVE_START_TIME in the parent block"});
}

template <class R>
void nest_cells(R& r, const Boundaries& b, const GridGeometry& g, const BoundStart& start,
                Diag& d) {
  bound_read_id(r, g, d);
  if (r.iparent < 1 || r.iparent > static_cast<int>(b.nest_parent.size()))
    diag_error(d, {"Nested boundary without a parent simulation",
                   "  Boundary string " + rtrim(r.bidpath) + " in " + rtrim(r.bidfile)});
  const NestParent& p = b.nest_parent[static_cast<size_t>(r.iparent - 1)];
  // A parent grid lies in the parent's projection and frame; a mesh was brought into this
  // grid's projection with its parent.
  auto stencil = [&](const Array1<double>& x, const Array1<double>& y) {
    return p.ptype == 1 ? nest_grid_stencil(p.grid, p.parproj, start.grid_proj, x, y, d)
                        : interp_coef_tri2pts(d, p.xnode, p.ynode, p.elem, x, y, kSearchRadius);
  };
  // The boundary holds its level (and current) in the dummy cell beyond each face, where the
  // face's slope and flux take it: the parent is sampled at the dummy cell's centre. A dummy cell
  // beyond the parent's cells, whose boundary cell lies within them, samples at its cell's centre.
  const int n = r.nbcells;
  Array1<double> xc(n), yc(n);
  r.xcell.resize(n);
  r.ycell.resize(n);
  for (int j = 1; j <= n; ++j) {
    const int c = r.cells(j);
    const int gh = g.cell2cell(r.faces(j), c);
    xc(j) = g.xglobal(c);
    yc(j) = g.yglobal(c);
    r.xcell(j) = g.xglobal(gh);
    r.ycell(j) = g.yglobal(gh);
  }
  r.stencil = stencil(r.xcell, r.ycell);
  std::vector<int> outside;
  for (int j = 1; j <= n; ++j)
    if (nest_extrapolated(r.stencil, j)) outside.push_back(j);
  if (outside.empty()) return;
  const PointStencil inner = stencil(xc, yc);
  for (int j : outside) {
    if (nest_extrapolated(inner, j)) continue;
    r.xcell(j) = xc(j);
    r.ycell(j) = yc(j);
    r.stencil.count(j) = inner.count(j);
    for (int k = 1; k <= r.stencil.idx.dim1(); ++k) {
      r.stencil.idx(k, j) = k <= inner.idx.dim1() ? inner.idx(k, j) : 0;
      r.stencil.wt(k, j) = k <= inner.wt.dim1() ? inner.wt(k, j) : 0.0;
    }
  }
}

// A parent record must come after the one before it: the window is interpolated in time.
void check_order(const Array1<double>& times, int j, const std::string& file, int record, Diag& d) {
  if (j > 1 && !(times(j) > times(j - 1)))
    diag_error(d, {"Parent solution times do not increase: " + file,
                   "  Record " + list_int(record) + " at " + list_real(times(j)) +
                       " h, after a record at " + list_real(times(j - 1)) + " h"});
}

// One record of a parent's water levels (velocities) into slot j of its window.
// A parent's solution that ends before this run needs its next record: the records read so far
// show where it ended.
[[noreturn]] void parent_ended(Diag& d, const std::string& file, const std::string& path,
                               const char* what, int read, double last_hours) {
  diag_error(d, {std::string("Parent solution ends before this run: no record ") +
                     std::to_string(read) + " of " + what,
                 "  File: " + file + "  Path: " + path,
                 "  Its last record is at " + fmt::format("{:.4f}", last_hours) +
                     " hrs of this run's clock; the parent's run must cover this run's end "
                     "and the records the interpolation reads ahead"});
}

void read_wse_record(NestParent& p, int j, Diag& d) {
  ++p.wse_nread;
  double t = 0.0;
  Array1<double> vals;
  if (file_extension(p.wse_solfile).starts_with("h5")) {
    if (nest_read_times_wse(p.wse_solfile, p.wse_solpath, p.nparcells, p.wse_nread, t, vals) < 0) {
      if (j > 1) parent_ended(d, p.wse_solfile, p.wse_solpath, "Water Elevation", p.wse_nread,
                              p.wse_ptimes(j - 1));
      dataset_not_found(d, p.wse_solfile, p.wse_solpath, "Water Elevation");
    }
  } else {
    vals.resize(p.nparcells);
    read_fort63(*p.wse_stream, p.nparcells, t, vals, d);
  }
  p.wse_ptimes(j) = t * p.time_scale + p.start_hours;
  check_order(p.wse_ptimes, j, p.wse_solfile, p.wse_nread, d);
  for (int i = 1; i <= p.nparcells; ++i) p.wse_pvals(i, j) = vals(i);
}

void read_vel_record(NestParent& p, int j, Diag& d) {
  ++p.vel_nread;
  double t = 0.0;
  Array1<double> u, v;
  if (file_extension(p.vel_solfile).starts_with("h5")) {
    if (nest_read_times_vel(p.vel_solfile, p.vel_solpath, p.vel_nread, p.nparcells, t, u, v) < 0) {
      if (j > 1) parent_ended(d, p.vel_solfile, p.vel_solpath, "Current Velocity", p.vel_nread,
                              p.vel_ptimes(j - 1));
      dataset_not_found(d, p.vel_solfile, p.vel_solpath, "Current Velocity");
    }
  } else {
    u.resize(p.nparcells);
    v.resize(p.nparcells);
    read_fort64(*p.vel_stream, p.nparcells, t, u, v, d);
  }
  p.vel_ptimes(j) = t * p.time_scale + p.start_hours;
  check_order(p.vel_ptimes, j, p.vel_solfile, p.vel_nread, d);
  for (int i = 1; i <= p.nparcells; ++i) {
    p.u_pvals(i, j) = u(i);
    p.v_pvals(i, j) = v(i);
  }
}

// Opens an ADCIRC solution file for the run, checking that its records hold the mesh's nodes.
std::shared_ptr<AdcircFile> open_adcirc(const std::string& file, int nodes, Diag& d) {
  auto f = std::make_shared<AdcircFile>(file, d);
  if (f->header_nodes() != nodes)
    diag_error(d, {"Parent solution file does not match the parent mesh", "  File: " + file,
                   "  Nodes in the file: " + list_int(f->header_nodes()) +
                       "  Nodes in the mesh: " + list_int(nodes)});
  return f;
}

void format_check(const std::string& file, const char* adcirc, Diag& d) {
  const std::string ext = file_extension(file);
  if (!ext.starts_with("h5") && !ext.starts_with(adcirc))
    diag_error(d, {"Format not understood for file: " + file});
}

void shift_window(Array1<double>& times, std::initializer_list<Array2<double>*> vals, int n) {
  for (int j = 1; j <= n; ++j) {
    times(j) = times(j + 1);
    for (Array2<double>* a : vals)
      for (int i = 1; i <= a->dim1(); ++i) (*a)(i, j) = (*a)(i, j + 1);
  }
}

}  // namespace

double bound_parent_offset(double parent_jday, double start_time_ref) {
  // Both starts are whole seconds: the offset is taken to the second, so that starts a day and
  // two hours apart give exactly 26 hours whatever the day count's round-off.
  return std::round((parent_jday - start_time_ref) * 86400.0) / 3600.0;
}

void bound_nest_parents(Boundaries& b, const BoundStart& start, Diag& d) {
  for (NestParent& p : b.nest_parent) {
    if (file_extension(p.ctlfile).starts_with("kvcards")) {
      init_flow_parent(p, start, d);
    } else {
      init_adcirc_parent(p, start, d);
    }
    p.wse_nread = p.vel_nread = 0;
    p.wse_ptimes.resize(p.wse_iorder + 1, 0.0);
    p.wse_pvals.resize(p.nparcells, p.wse_iorder + 1, 0.0);
    if (p.vel_needed) {
      p.vel_ptimes.resize(p.vel_iorder + 1, 0.0);
      p.u_pvals.resize(p.nparcells, p.vel_iorder + 1, 0.0);
      p.v_pvals.resize(p.nparcells, p.vel_iorder + 1, 0.0);
    }
  }
}

void bound_nest_strings(Boundaries& b, const GridGeometry& g, const BoundStart& start, Diag& d) {
  for (NhStr& r : b.nh_str) {
    nest_cells(r, b, g, start, d);
    const NestParent& p = b.nest_parent[static_cast<size_t>(r.iparent - 1)];
    r.wse_buf.resize(r.nbcells, p.wse_iorder);
    zero_fill(r.nbcells, {&r.wseinit, &r.wsecell});
  }
  for (NhvStr& r : b.nhv_str) {
    nest_cells(r, b, g, start, d);
    const NestParent& p = b.nest_parent[static_cast<size_t>(r.iparent - 1)];
    r.wse_buf.resize(r.nbcells, p.wse_iorder);
    r.u_buf.resize(r.nbcells, p.vel_iorder);
    r.v_buf.resize(r.nbcells, p.vel_iorder);
    zero_fill(r.nbcells, {&r.wseinit, &r.wsecell, &r.uinit, &r.ucell, &r.vinit, &r.vcell});
  }
}

void bound_nest_release(Boundaries& b) {
  for (NestParent& p : b.nest_parent) {
    p.grid = CellGrid{};
    p.elem = Array2<int>{};
  }
}

void nest_read_parent_wse(NestParent& p, double timehrs, Diag& d) {
  const int n = p.wse_iorder;
  if (p.wse_nread == 0) {
    format_check(p.wse_solfile, "63", d);
    if (!file_extension(p.wse_solfile).starts_with("h5"))
      p.wse_stream = open_adcirc(p.wse_solfile, p.nparcells, d);
    for (int j = 1; j <= n + 1; ++j) read_wse_record(p, j, d);
  }
  while (timehrs >= p.wse_ptimes(std::max(n, 2))) {
    shift_window(p.wse_ptimes, {&p.wse_pvals}, n);
    read_wse_record(p, n + 1, d);
  }
}

void nest_read_parent_vel(NestParent& p, double timehrs, Diag& d) {
  const int n = p.vel_iorder;
  if (p.vel_nread == 0) {
    format_check(p.vel_solfile, "64", d);
    if (!file_extension(p.vel_solfile).starts_with("h5"))
      p.vel_stream = open_adcirc(p.vel_solfile, p.nparcells, d);
    for (int j = 1; j <= n + 1; ++j) read_vel_record(p, j, d);
  }
  while (timehrs >= p.vel_ptimes(std::max(n, 2))) {
    shift_window(p.vel_ptimes, {&p.u_pvals, &p.v_pvals}, n);
    read_vel_record(p, n + 1, d);
  }
}

}  // namespace kav
