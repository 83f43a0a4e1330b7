// Salinity boundaries: one per open boundary of the flow, its series read from the boundary's
// own model data file, evaluated in time at every salinity step, and its terms in the equation.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "kora/kora.h"
#include "numerics/loop_threads.h"
#include "salinity/salinity.h"

namespace kav {

namespace {

// An open file and group, closed on leaving.
struct KoraGroup {
  kora_id file = -1;
  kora_id group = -1;
  KoraGroup() = default;
  KoraGroup(const KoraGroup&) = delete;
  KoraGroup& operator=(const KoraGroup&) = delete;
  ~KoraGroup() {
    kr_status st = 0;
    if (group >= 0) kr_close_group(group, st);
    if (file >= 0) kr_close_file(file, st);
  }
};

[[noreturn]] void series_error(Diag& d, const SalBoundSource& src, const Lines& what) {
  Lines l = what;
  l.push_back("  Boundary ID file: " + src.file);
  l.push_back("  Boundary string:  " + src.path);
  diag_error(d, l);
}

bool read_array(kora_id group, const char* name, Array1<double>& out, int& n) {
  kr_status st = 0;
  if (kr_get_property_number(group, name, n, st) < 0 || n < 0) return false;
  out.resize(n);
  return n == 0 || kr_read_property_float(group, name, n, out.data(), st) >= 0;
}

}  // namespace

void bound_sal_read(const SalBoundSource& src, std::vector<SalBoundRec>& recs, Diag& d) {
  const std::string at = src.name.empty() ? std::string("an open boundary") : src.name;
  const Lines missing = {
      "Salinity must be specified at every open boundary: " + at + " has none",
      "  Each open boundary's model data ID file (a .h5 file) holds its salinity series in the",
      "  string's group: \"Sal_Times\" (hours) and \"Salinity\" (ppt); a text boundary ID file",
      "  holds none: give the string in a model data ID file with its series"};
  KoraGroup k;
  kr_status st = 0;
  if (!file_exists(src.file) || kr_open_file(src.file, true, k.file, st) < 0) {
    k.file = -1;
    series_error(d, src, missing);
  }
  if (kr_open_group(k.file, src.path, k.group, st) < 0) {
    k.group = -1;
    series_error(d, src, missing);
  }
  SalBoundRec r;
  int n = 0, ns = 0;
  if (!read_array(k.group, "Sal_Times", r.times, n)) series_error(d, src, missing);
  if (!read_array(k.group, "Salinity", r.sals, ns))
    series_error(d, src, {"Could not read the salinity series \"Salinity\""});
  if (ns != n)
    series_error(d, src,
                 {"The salinity series \"Salinity\" and its times \"Sal_Times\" differ in length",
                  "  Sal_Times: " + std::to_string(n) + " values, Salinity: " + std::to_string(ns) +
                      " values"});
  if (n == 0) series_error(d, src, {"The salinity series \"Sal_Times\" is empty"});
  // A time or salinity that is no number ended the run with exit 0 at the sea, or as a divergence
  // naming nothing at a river.
  for (int j = 1; j <= n; ++j)
    for (const auto& [name, a] :
         {std::pair<const char*, const Array1<double>*>{"Sal_Times", &r.times},
          {"Salinity", &r.sals}})
      if (!std::isfinite((*a)(j)))
        series_error(d, src,
                     {std::string("The salinity series \"") + name +
                          "\" holds a value that is "
                          "not a number",
                      "  Entry " + std::to_string(j) + ": " + fmt::format("{}", (*a)(j))});
  for (int j = 2; j <= n; ++j) {
    if (!(r.times(j) > r.times(j - 1)))
      series_error(d, src,
                   {"The times \"Sal_Times\" of a salinity series must increase",
                    "  Entry " + std::to_string(j) + ": " + trim(fort_f(r.times(j), 15, 4)) +
                        " hours after " + trim(fort_f(r.times(j - 1), 15, 4))});
  }
  r.ntimes = n;
  r.itime = 1;
  r.salbc = r.sals(1);
  r.ncell = src.cells.size();
  r.cells = src.cells;
  r.faces = src.faces;
  r.source = src.file + ", " + src.path;
  recs.push_back(std::move(r));
}

void bound_sal_init(const SalSettings& s, SalState& st, const std::vector<SalBoundSource>& src,
                    double t_start, double t_end, Diag& d) {
  if (!s.block_str.empty() || !s.sal_cellstr_names.empty())
    diag_warning(d, {"SALINITY_BOUNDARY_BEGIN blocks and SALINITY_CELLSTRING cards are not used",
                     "  The salinity of every open boundary comes from its boundary ID file",
                     "  (\"Sal_Times\" and \"Salinity\" in the string's group)"});
  st.sal_str.clear();
  st.sal_str.reserve(src.size());
  for (const SalBoundSource& b : src) bound_sal_read(b, st.sal_str, d);
  if (st.sal_str.size() != src.size())
    diag_error(d, {"Problem determining the salinity boundary conditions"});
  for (const SalBoundRec& r : st.sal_str) {
    // A series of one entry is a constant.
    const double first = r.times(1), last = r.times(r.ntimes);
    if (r.ntimes == 1 || (first <= t_start + 1e-9 && last >= t_end - 1e-9)) continue;
    diag_warning(
        d, {"Salinity series does not cover the simulation: " + r.source,
            "  Series from " + trim(fort_f(first, 15, 3)) + " to " + trim(fort_f(last, 15, 3)) +
                " hours, simulation from " + trim(fort_f(t_start, 15, 3)) + " to " +
                trim(fort_f(t_end, 15, 3)) + " hours",
            "  The end values are held beyond the series"});
  }
}

void bound_sal_update(std::vector<SalBoundRec>& recs, double t) {
  for (SalBoundRec& r : recs) {
    if (r.ntimes == 0) continue;
    if (r.ntimes == 1 || t <= r.times(1)) {
      r.salbc = r.sals(1);
      continue;
    }
    if (t >= r.times(r.ntimes)) {
      r.itime = r.ntimes - 1;
      r.salbc = r.sals(r.ntimes);
      continue;
    }
    int j = std::min(r.itime, r.ntimes - 1);
    while (j < r.ntimes - 1 && t + 1e-20 >= r.times(j + 1)) ++j;
    r.itime = j;
    const double w = (t - r.times(j)) / (r.times(j + 1) - r.times(j));
    r.salbc = (1.0 - w) * r.sals(j) + w * r.sals(j + 1);
  }
}

void bound_sal(const GridGeometry& g, const Array1<int>& iwet, const Array2<double>& flux,
               Array2<double>& acoef, Array1<double>& sp, SalState& st) {
  const int ncells = g.ncells;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const int nf = g.ncface(i);
      if (iwet(i) == 1) {
        for (int k = 1; k <= nf; ++k) acoef(k, i) *= iwet(g.cell2cell(k, i));
      } else if (iwet(i) == 0) {
        // A dry cell keeps the salt of the water it holds, the water it kept when it ran dry:
        // its salinity stays the old one. Taking its wet neighbours' mean, as it once did, the
        // rocking bowl lost salt where cells dried.
        for (int k = 1; k <= nf; ++k) acoef(k, i) = 0.0;
        st.sal(i) = st.sal_aux(i) = st.sal1(i);
        sp(i) = -1.0;
      }
    }
  });
  // One thread: two boundary faces of one cell add to the same sources.
  for (const SalBoundRec& r : st.sal_str) {
    for (int j = 1; j <= r.ncell; ++j) {
      const int c = r.cells(j), k = r.faces(j);
      const int gh = g.cell2cell(k, c);
      if (flux(k, c) < 0.0) {
        // Inflow carries the boundary's salinity as the series gives it, in ppt.
        const double sb = r.salbc;
        st.sal(gh) = sb;
        st.sal_aux(c) += sb * acoef(k, c);
        sp(c) -= acoef(k, c);
      } else {
        st.sal(gh) = st.sal(c);
      }
      acoef(k, c) = 0.0;
    }
  }
}

}  // namespace kav
