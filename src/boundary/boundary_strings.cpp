// Boundary records, the list of boundary strings of all types, and the wall faces.
#include <algorithm>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/fortran_format.h"

namespace kav {

namespace {

// Adds a value-initialized record at the end of the list and returns it; the reference stays valid
// only until the next append to the same vector, which may reallocate.
template <class R>
R& append(std::vector<R>& records) {
  records.emplace_back();
  return records.back();
}

}  // namespace

void bound_default(Boundaries& b) {
  b = Boundaries{};
}

QStr& bound_add_flux(Boundaries& b) {
  return append(b.q_str);
}
TidStr& bound_add_tidal(Boundaries& b) {
  return append(b.tid_str);
}
HStr& bound_add_wse(Boundaries& b) {
  return append(b.h_str);
}
MhStr& bound_add_multi_wse(Boundaries& b) {
  return append(b.mh_str);
}
MhvStr& bound_add_multi_wse_vel(Boundaries& b) {
  return append(b.mhv_str);
}
CsStr& bound_add_cross_shore(Boundaries& b) {
  return append(b.cs_str);
}
// A parent record's projection starts from the projection defaults, not from a plain
// value-initialized record.
NestParent& bound_add_parent(Boundaries& b) {
  NestParent& p = append(b.nest_parent);
  proj_record_default(p.parproj);
  return p;
}
NhStr& bound_add_nest_wse(Boundaries& b) {
  return append(b.nh_str);
}
NhvStr& bound_add_nest_wse_vel(Boundaries& b) {
  return append(b.nhv_str);
}
TdbhStr& bound_add_tdb_wse(Boundaries& b) {
  TdbhStr& t = append(b.tdbh_str);
  proj_record_default(t.dbproj);
  return t;
}
TdbhvStr& bound_add_tdb_wse_vel(Boundaries& b) {
  TdbhvStr& t = append(b.tdbhv_str);
  proj_record_default(t.dbproj);
  return t;
}

// Copies entries 1 to max(ncells, 0) of cells and faces, so the inputs need at least that many;
// ncells itself is stored as given, and a negative count leaves both arrays empty.
void bound_add_string(std::vector<BndStr>& bnd_str, int bndtype, int ncells,
                      const Array1<int>& cells, const Array1<int>& faces) {
  BndStr& s = append(bnd_str);
  s.bndtype = bndtype;
  s.ncells = ncells;
  const int n = std::max(ncells, 0);
  s.cells.resize(n);
  s.faces.resize(n);
  for (int j = 1; j <= n; ++j) {
    s.cells(j) = cells(j);
    s.faces(j) = faces(j);
  }
}

// Zero gradient: each string cell's ghost (the neighbour across its boundary face) takes the
// cell's value.
void bound_copy_ghost(const Boundaries& b, const GridGeometry& g, Array1<double>& field) {
  for (const BndStr& s : b.bnd_str)
    for (int j = 1; j <= s.ncells; ++j)
      field(g.cell2cell(s.faces(j), s.cells(j))) = field(s.cells(j));
}

void bound_ghost_flux(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                      const GridGeometry& g) {
  for (int j = 1; j <= n; ++j) {
    const int c = cells(j), k = faces(j), gh = g.cell2cell(k, c);
    // The ghost velocity's component along the face normal, times face length and depth; a dry
    // cell (iwet 0) gives no flux.
    const double F =
        f.iwet(c) * g.ds(k, c) * f.hk(k, c) * (g.fnx(k, c) * f.u(gh) + g.fny(k, c) * f.v(gh));
    f.flux(k, c) = F;
    // The ghost's side of the same face gets the opposite flux, so both sides agree on what
    // crosses.
    f.flux(g.kface_nb(k, c), gh) = -F;
  }
}

void bound_ghost_wse(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                     const GridGeometry& g, double gravinv, double hmin) {
  for (int j = 1; j <= n; ++j) {
    const int c = cells(j), gh = g.cell2cell(faces(j), c);
    f.p(gh) = f.p(c);
    // The ghost keeps the cell's level over its own bed, e.g. level 2.0 over bed 1.5 gives depth
    // 0.5; a bed above the level gives hmin.
    f.h(gh) = std::max(hmin, f.p(c) * gravinv - g.zb(gh));
  }
}

void bound_ghost_vel(int n, const Array1<int>& cells, const Array1<int>& faces, FlowState& f,
                     const GridGeometry& g) {
  for (int j = 1; j <= n; ++j) {
    const int c = cells(j), gh = g.cell2cell(faces(j), c);
    // Keeps the unit discharge: h(c)=2 and h(gh)=1 double the ghost velocity; a dry ghost or dry
    // cell gets none.
    const double r = f.h(gh) > 0.0 ? f.h(c) / f.h(gh) * f.iwet(c) : 0.0;
    f.u(gh) = f.u(c) * r;
    f.v(gh) = f.v(c) * r;
  }
}

FlowLinks bound_flow_links(const Boundaries& b) {
  FlowLinks links;
  for (const BndStr& s : b.bnd_str) {
    for (int j = 1; j <= s.ncells; ++j) links.string_faces.push_back({s.cells(j), s.faces(j)});
  }
  links.closed_faces = b.bnd_list;
  auto flux_string = [](const BoundHead& h, bool cross_shore, double qflux) {
    FluxString s;
    s.id = h.idnum;
    s.cross_shore = cross_shore;
    s.qflux = qflux;
    for (int j = 1; j <= h.nbcells; ++j) s.faces.push_back({h.cells(j), h.faces(j)});
    return s;
  };
  // Flux strings are listed as every q_str first, then every cs_str, each in stored order;
  // bound_cs_held_faces relies on this order.
  for (const QStr& q : b.q_str) links.flux_strings.push_back(flux_string(q, false, q.qflux));
  for (const CsStr& c : b.cs_str) links.flux_strings.push_back(flux_string(c, true, 0.0));
  return links;
}

void bound_cs_held_faces(const Boundaries& b, FlowLinks& links) {
  size_t n = 0;
  for (FluxString& s : links.flux_strings) {
    if (!s.cross_shore) continue;
    // The n-th cross-shore flux string pairs with cs_str[n]; held marks faces with a nonzero
    // cscoef, and any size mismatch leaves them all unheld.
    if (n >= b.cs_str.size()) break;
    const CsStr& c = b.cs_str[n++];
    s.held.assign(s.faces.size(), 0);
    if (c.cscoef.size() != c.nbcells || s.faces.size() != static_cast<size_t>(c.nbcells)) continue;
    for (int j = 1; j <= c.nbcells; ++j) s.held[static_cast<size_t>(j - 1)] = c.cscoef(j) != 0.0;
  }
}

}  // namespace kav
