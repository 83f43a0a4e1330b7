// Boundary records, the list of boundary strings of all types, and the wall faces.
#include <algorithm>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/fortran_format.h"

namespace kav {

namespace {

template <class R>
R& append(std::vector<R>& records) {
  records.emplace_back();
  return records.back();
}

// The first record of the array whose string has not been read, or null.
template <class R>
const BoundHead* unread(const std::vector<R>& records) {
  for (const R& r : records)
    if (r.nbcells <= 0) return &r;
  return nullptr;
}

template <class R>
void add_strings(std::vector<BndStr>& bnd_str, int bndtype, const std::vector<R>& records) {
  for (const R& r : records) bound_add_string(bnd_str, bndtype, r.nbcells, r.cells, r.faces);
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

void bound_init(Boundaries& b, const GridGeometry& g, Diag& d, const BoundStart& start) {
  bound_resolve_cards(b, start, d);
  // Until the boundary ID files are read here, a boundary from the cards would silently be a
  // wall: better to stop than to run without it.
  for (const BoundHead* h : {unread(b.q_str), unread(b.tid_str), unread(b.h_str), unread(b.mh_str),
                             unread(b.mhv_str), unread(b.cs_str), unread(b.nh_str),
                             unread(b.nhv_str), unread(b.tdbh_str), unread(b.tdbhv_str)}) {
    if (h)
      diag_error(d, {"Boundary strings cannot be read in this version of KAV2D",
                     "  Boundary: " + h->bidpath + " in " + h->bidfile});
  }
  b.bnd_str.clear();
  add_strings(b.bnd_str, bnd_flux, b.q_str);
  add_strings(b.bnd_str, bnd_tidal, b.tid_str);
  add_strings(b.bnd_str, bnd_wse, b.h_str);
  add_strings(b.bnd_str, bnd_multi_wse, b.mh_str);
  add_strings(b.bnd_str, bnd_multi_wse_vel, b.mhv_str);
  add_strings(b.bnd_str, bnd_cross_shore, b.cs_str);

  // Every boundary face must have a cell behind it, and only an active cell's face on the
  // string can name one.
  std::vector<CellFace> string_faces;
  for (const BndStr& s : b.bnd_str) {
    for (int j = 1; j <= s.ncells; ++j) {
      const int c = s.cells(j);
      const int k = s.faces(j);
      const bool face_ok = c >= 1 && c <= g.ncells && k >= 1 && k <= g.ncface(c);
      if (!face_ok || g.cell2cell(k, c) == 0) {
        const int id = c >= 1 && c <= g.ncells && !g.idmap.empty() ? g.idmap(c) : c;
        diag_error(d, {list_record(" Problem at boundary cell: " + list_int(id))});
      }
      string_faces.push_back({c, k});
    }
  }
  b.bnd_list = flow_links_from_strings(g, string_faces).closed_faces;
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
  for (const QStr& q : b.q_str) links.flux_strings.push_back(flux_string(q, false, q.qflux));
  for (const CsStr& c : b.cs_str) links.flux_strings.push_back(flux_string(c, true, 0.0));
  return links;
}

}  // namespace kav
