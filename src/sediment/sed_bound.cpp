// Specified sediment rates: the series read at set-up from cell-string groups of model data
// files, and at every step the inflow at the open boundaries and the records' rates shared over
// their strings' inflow faces.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "input/input.h"
#include "kora/kora.h"
#include "sediment/sed_step.h"

namespace kav {

namespace {

// An open model data file or group, closed on leaving by its closing call.
class KoraHandle {
 public:
  using Close = kr_status (*)(kora_id, kr_status&);
  // The handle keeps the closing function that it was made with, and the id -1 means there is
  // nothing to close; the caller sets id after opening.
  explicit KoraHandle(Close close) : close_(close) {}
  // Copying is deleted so each id is closed once; file_handle and group_handle can still return
  // one because a returned prvalue is built in place.
  KoraHandle(const KoraHandle&) = delete;
  KoraHandle& operator=(const KoraHandle&) = delete;
  // The status of the closing call is thrown away, so a failed close goes unreported.
  ~KoraHandle() {
    kr_status st = 0;
    if (id >= 0) close_(id, st);
  }
  kora_id id = -1;

 private:
  Close close_;
};

KoraHandle file_handle() {
  // The captureless lambdas convert to the plain function pointer that Close is.
  return KoraHandle([](kora_id id, kr_status& st) { return kr_close_file(id, st); });
}
KoraHandle group_handle() {
  return KoraHandle([](kora_id id, kr_status& st) { return kr_close_group(id, st); });
}

enum class StringKind { boundary, source };

// This is declared noreturn, so the readers below go on as though the data were valid once a check
// has passed.
[[noreturn]] void format_error(Diag& d, StringKind kind, const std::string& file,
                               const std::string& path, const std::string& what) {
  diag_error(d,
             {kind == StringKind::boundary ? "Invalid input format for sediment boundary condition"
                                           : "Invalid input format for sediment source",
              "  File: " + file, "  Cell string: " + path, "  " + what});
}

// One cell-string group: a record appended when it holds "Sed_Times". Card strings read their
// cells from "Cells" (input-grid ids; they are mapped later).
void read_group(kora_id file, const std::string& file_name, const std::string& path,
                StringKind kind, bool card, int nsed, std::vector<SedBoundRec>& out,
                std::vector<int>* card_ids, Diag& d) {
  KoraHandle g = group_handle();
  kr_status st = 0;
  // When the group does not open, the id is reset so the handle closes nothing, and no record is
  // added; callers see this as out keeping its size.
  if (kr_open_group(file, path, g.id, st) < 0) {
    g.id = -1;
    return;
  }
  int n = -1;
  // A group without "Sed_Times" is passed over quietly rather than rejected.
  if (kr_get_property_number(g.id, "Sed_Times", n, st) < 0) return;
  SedBoundRec r;
  r.source = file_name + ", " + path;
  Array1<double> v;
  if (n < 1 || !read_kora_array(g.id, "Sed_Times", n, v))
    format_error(d, kind, file_name, path,
                 "\"Sed_Times\" is not a one-dimensional real dataset of its length (" +
                     std::to_string(n) + " values)");
  // The times must rise strictly: 0, 2, 2 fails at entry 3. The negated test also rejects a NaN
  // time.
  for (int j = 1; j < n; ++j)
    if (!(v(j + 1) > v(j)))
      format_error(d, kind, file_name, path,
                   "The times \"Sed_Times\" must increase: entry " + std::to_string(j + 1) +
                       " is " + trim(fort_f(v(j + 1), 15, 4)) + " hours after " +
                       trim(fort_f(v(j), 15, 4)));
  r.ntimes = n;
  r.times.resize(n);
  for (int j = 1; j <= n; ++j) r.times(j) = v(j);
  // The rates are zero-filled at n by nsed. A single "Sediment" series fills column 1 only, and
  // iform records which layout was read.
  r.rates.resize(n, nsed, 0.0);
  if (read_kora_array(g.id, "Sediment", n, v)) {
    r.iform = kind == StringKind::boundary ? 1 : 3;
    for (int j = 1; j <= n; ++j) r.rates(j, 1) = v(j);
  } else {
    r.iform = kind == StringKind::boundary ? 2 : 4;
    for (int k = 1; k <= nsed; ++k) {
      const std::string name = "Sediment_" + std::to_string(k);
      // Without "Sediment", every class 1..nsed must have its own "Sediment_k" of n values; one
      // missing class rejects the string.
      if (!read_kora_array(g.id, name, n, v))
        format_error(d, kind, file_name, path,
                     "Neither \"Sediment\" nor \"" + name + "\" holds " + std::to_string(n) +
                         " real values, one for each of \"Sed_Times\"");
      for (int j = 1; j <= n; ++j) r.rates(j, k) = v(j);
    }
  }
  // Any rate that is NaN or infinite is rejected, including the zero-filled columns that were
  // never read.
  for (int k = 1; k <= nsed; ++k)
    for (int j = 1; j <= n; ++j)
      if (!std::isfinite(r.rates(j, k)))
        format_error(d, kind, file_name, path,
                     "Rate " + std::to_string(j) + " of the series is not a number");
  if (card) {
    int m = -1;
    if (kr_get_property_number(g.id, "Cells", m, st) < 0 || m < 1)
      format_error(d, kind, file_name, path, "The cell string has no dataset \"Cells\"");
    // card_ids must be non-null whenever card is true; it receives the raw input-grid ids.
    card_ids->assign(static_cast<size_t>(m), 0);
    if (kr_read_property_int(g.id, "Cells", m, card_ids->data(), st) < 0)
      format_error(d, kind, file_name, path,
                   "\"Cells\" is not a one-dimensional integer dataset of its length");
  }
  out.push_back(std::move(r));
}

// The file of a card kind: the model parameters file when blank, the control file's folder
// when the name has none; it must exist.
std::string card_file(const std::string& given, const SedBoundInputs& in, const char* what,
                      Diag& d) {
  // A blank name falls back to the parameters file, and a name with no folder gets flow_path put
  // in front; the existence check applies to the result.
  std::string f = rtrim(given);
  if (f.empty()) f = in.params_file;
  if (split_file_path(f).directory.empty()) f = in.flow_path + f;
  if (!file_exists(f)) diag_error(d, {std::string(what) + f});
  return f;
}

// The card strings of one file, each a record with its cells made active and given their open
// faces as a boundary's string is.
void read_card_strings(const std::string& file, const std::vector<std::string>& paths,
                       StringKind kind, const SedBoundInputs& in, int nsed,
                       std::vector<SedBoundRec>& out, Diag& d) {
  KoraHandle f = file_handle();
  kr_status st = 0;
  // A file that cannot be opened is a fatal error, not a skip.
  if (kr_open_file(file, true, f.id, st) < 0) {
    f.id = -1;
    diag_error(d, {kind == StringKind::boundary ? "Could not open sediment boundary flux file: "
                                                : "Could not open sediment source file: ",
                   "  " + file});
  }
  for (const std::string& path : paths) {
    std::vector<int> ids;
    const size_t before = out.size();
    read_group(f.id, file, rtrim(path), kind, true, nsed, out, &ids, d);
    // A string with no series adds no record, and without a grid the record keeps no cells or
    // faces.
    if (out.size() == before || in.grid == nullptr) continue;
    const GridGeometry& g = *in.grid;
    // The ids are mapped to active cells in place before their faces are found.
    grid_map_full2active(g, ids, d);
    BoundHead h;
    h.bidfile = file;
    h.bidpath = rtrim(path);
    bound_cells_to_faces(g, ids, h, d);
    SedBoundRec& r = out.back();
    r.ncell = h.nbcells;
    r.cells = h.cells;
    r.faces = h.faces;
  }
}

// Each Rec must bind to a const BoundHead&; the boundary's own cells and faces are reused, not
// read from the file.
template <class Rec>
void read_boundaries(const std::vector<Rec>& recs, int nsed, std::vector<SedBoundRec>& out,
                     Diag& d) {
  for (const BoundHead& b : recs) {
    KoraHandle f = file_handle();
    kr_status st = 0;
    // A missing file or one that does not open as a model data file gives no record.
    if (!file_exists(b.bidfile) || kr_open_file(b.bidfile, true, f.id, st) < 0) {
      f.id = -1;
      continue;  // a text or mesh boundary ID file holds no series
    }
    const size_t before = out.size();
    read_group(f.id, b.bidfile, b.bidpath, StringKind::boundary, false, nsed, out, nullptr, d);
    if (out.size() == before) continue;
    SedBoundRec& r = out.back();
    // ncell is the smallest of the three counts, so the copy never reads past either array.
    r.ncell = std::min({b.nbcells, b.cells.size(), b.faces.size()});
    r.cells.resize(r.ncell);
    r.faces.resize(r.ncell);
    for (int j = 1; j <= r.ncell; ++j) {
      r.cells(j) = b.cells(j);
      r.faces(j) = b.faces(j);
    }
  }
}

}  // namespace

void sed_bound_init(const SedSettings& s, SedState& st, const SedBoundInputs& in, Diag& d) {
  // At least one class, so the rate tables have a column even when nsed is 0.
  const int nsed = std::max(s.nsed, 1);
  st.sed_str.clear();
  if (!s.sed_flux_cellstrings.empty()) {
    const std::string f =
        card_file(s.sed_flux_file, in, "Could not find sediment boundary flux file: ", d);
    // The order is fixed: flux card strings, then the four boundary kinds, and only then sources.
    // Records 1..nsed_flux_str are the flux strings that sed_bnd_inflow walks, and any source
    // records follow them.
    read_card_strings(f, s.sed_flux_cellstrings, StringKind::boundary, in, nsed, st.sed_str, d);
  }
  if (in.bound != nullptr) {
    const Boundaries& b = *in.bound;
    read_boundaries(b.q_str, nsed, st.sed_str, d);
    read_boundaries(b.tid_str, nsed, st.sed_str, d);
    read_boundaries(b.h_str, nsed, st.sed_str, d);
    read_boundaries(b.mh_str, nsed, st.sed_str, d);
  }
  st.nsed_flux_str = static_cast<int>(st.sed_str.size());
  if (!s.sed_source_cellstrings.empty()) {
    const std::string f =
        card_file(s.sed_source_file, in, "Could not find sediment source file: ", d);
    read_card_strings(f, s.sed_source_cellstrings, StringKind::source, in, nsed, st.sed_str, d);
  }
  st.nsed_src_str = static_cast<int>(st.sed_str.size()) - st.nsed_flux_str;
  if (st.nsed_src_str > 0)
    diag_warning(
        d, {"Sediment sources are read but not applied",
            "  Strings of SEDIMENT_SOURCE_CELLSTRING cards: " + std::to_string(st.nsed_src_str),
            "  No sediment enters the model through them"});
  // One row of current rates for each record, flux and source alike.
  st.sed_str_rate.resize(std::max(static_cast<int>(st.sed_str.size()), 0), nsed, 0.0);
}

// The rate is linear in time between entries, with itime as a cursor that only moves forward.
// Times 0, 1, 3 with rates 10, 20, 40 at t = 2 move itime to 2 and give w = 0.5, so the rate is
// 30.
double sed_record_rate(SedBoundRec& r, int k, double t, Diag& d) {
  const int n = r.ntimes;
  if (n < 1) return 0.0;
  if (n == 1) return r.rates(1, k);
  if (r.itime < 1) r.itime = 1;
  while (r.itime + 1 < n && r.times(r.itime + 1) <= t + 1e-20) ++r.itime;
  const bool before = t < r.times(1);
  const bool after = t > r.times(n);
  // The warning is given once for each record; the end values are still returned every time.
  if ((before || after) && !r.warned) {
    r.warned = true;
    diag_warning(d, {"Sediment rate series does not cover the time: " + r.source,
                     "  Series from " + trim(fort_f(r.times(1), 15, 3)) + " to " +
                         trim(fort_f(r.times(n), 15, 3)) + " hours, time " +
                         trim(fort_f(t, 15, 3)) + " hours",
                     "  The end values are held beyond the series"});
  }
  if (before) return r.rates(1, k);
  if (after) return r.rates(n, k);
  const int i = r.itime;
  const double w = (t - r.times(i)) / (r.times(i + 1) - r.times(i));
  return (1.0 - w) * r.rates(i, k) + w * r.rates(i + 1, k);
}

void sed_bnd_inflow(SedState& st, const SedSettings& s, const SedInflowInputs& in, Diag& d) {
  const GridGeometry& g = in.g;
  const int n = s.nsed;
  // ghost_given is cleared on each call, so only this step's given faces are marked.
  if (st.ghost_given.size() != g.ncellsD) st.ghost_given.resize(g.ncellsD);
  st.ghost_given.fill(0);
  for (const SedOpenFace& o : in.open_faces) {
    const int i = o.cell, j = o.face, gc = g.cell2cell(j, i);
    // Only faces with a negative flux, which are taken as inflow here, get a ghost capacity.
    if (!(in.flux(j, i) < 0.0)) continue;
    if (s.sediment_inflow_bc == 1) {
      // bc 1 gives the ghost the interior capacity scaled by the loading factor.
      for (int k = 1; k <= n; ++k)
        st.CtstarP(gc, k) = s.sediment_inflow_loading_factor * st.CtstarP(i, k);
    } else if (s.sediment_inflow_bc == 2) {
      // A dry or stagnant inflow cell carries no given rate in.
      const double q = in.iwet(i) != 0 ? std::max(in.uv(i) * in.h(i), 1e-6) : 0.0;
      // bc 2 turns the given transport rate into a concentration with the cell's discharge per
      // unit width: rate 0.5, q = 2 and density 2650 give c ≈ 9.4e-5.
      const double c = q > 0.0 ? s.sediment_inflow_transport_rate / (q * s.sediment_density) : 0.0;
      for (int k = 1; k <= n; ++k) st.CtstarP(gc, k) = c;
    }
  }

  for (int r = 1; r <= st.nsed_flux_str; ++r) {
    SedBoundRec& rec = st.sed_str[static_cast<size_t>(r - 1)];
    double specified = 0.0;
    // The single total rate is split by the bed fractions averaged over the string's cells.
    // Fractions (0.6, 0.4) and (0.8, 0.2) with q = 10 give 7 and 3.
    if (rec.iform == 1) {
      std::vector<double> f(static_cast<size_t>(n), 0.0);
      for (int c = 1; c <= rec.ncell; ++c) {
        const int i = rec.cells(c), gc = g.cell2cell(rec.faces(c), i);
        for (int k = 1; k <= n; ++k) {
          // The ghost takes the cell's pbk1 fractions, or its current top-layer fractions when
          // pbk1 is empty.
          st.pbk(1)(gc, k) = st.pbk1.empty() ? st.pbk(1)(i, k) : st.pbk1(i, k);
          f[static_cast<size_t>(k - 1)] += st.pbk(1)(gc, k);
        }
      }
      const double q =
          in.ramp * s.sediment_inflow_loading_factor * sed_record_rate(rec, 1, in.timehrs, d);
      for (int k = 1; k <= n; ++k)
        st.sed_str_rate(r, k) = f[static_cast<size_t>(k - 1)] / std::max(rec.ncell, 1) * q;
      specified = q;
    } else {
      // The other forms give each class its own series, scaled by the factor and the ramp;
      // specified is their total.
      for (int k = 1; k <= n; ++k) {
        st.sed_str_rate(r, k) =
            sed_record_rate(rec, k, in.timehrs, d) * s.sediment_inflow_loading_factor * in.ramp;
        specified += st.sed_str_rate(r, k);
      }
    }
    diag_print(d, {list_record("Specified Total Inflow Sediment Transport Rate:" +
                               list_real(specified) + " kg/sec")});
    // width counts only wet faces that take inflow, and its floor avoids a division by zero when
    // none does.
    double width = 0.0;
    for (int c = 1; c <= rec.ncell; ++c) {
      const int i = rec.cells(c), j = rec.faces(c);
      if (in.iwet(i) != 0 && in.flux(j, i) < 0.0) width += g.ds(j, i);
    }
    width = std::max(width, 1e-15);
    double calculated = 0.0;
    for (int c = 1; c <= rec.ncell; ++c) {
      const int i = rec.cells(c), j = rec.faces(c), gc = g.cell2cell(j, i);
      // A dry cell leaves its ghost as it was.
      if (in.iwet(i) == 0) continue;
      if (in.flux(j, i) < 0.0) {
        // The concentration that carries the face's share through it with the cell's depth and
        // current; given directly, so that a class missing from the top layer still gets it.
        const double q = std::max(in.h(i) * in.uv(i), 1e-6);
        st.ghost_given(gc) = 1;
        for (int k = 1; k <= n; ++k) {
          // q cancels in the printed total: each face adds ds·rate/width, so calculated equals
          // specified whenever some face takes inflow.
          const double conc = st.sed_str_rate(r, k) / (width * q);
          st.Ctkstar(gc, k) = conc;
          st.CtstarP(gc, k) = conc;
          calculated += q * g.ds(j, i) * conc;
        }
      } else {
        // Outflow and stagnant faces copy the interior values into the ghost.
        for (int k = 1; k <= n; ++k) {
          st.Ctkstar(gc, k) = st.Ctkstar(i, k);
          st.CtstarP(gc, k) = st.CtstarP(i, k);
        }
      }
    }
    diag_print(d, {list_record("Calculated Total Inflow Sediment Transport Rate:" +
                               list_real(calculated) + " kg/sec")});
  }
}

// The ghost of each open face takes its cell's bed change and elevation, so the bed keeps no step
// across the open faces.
void sed_ghost_bed(SedState& st, GridGeometry& g, std::span<const SedOpenFace> open_faces) {
  for (const SedOpenFace& o : open_faces) {
    const int gc = g.cell2cell(o.face, o.cell);
    st.dzb(gc) = st.dzb(o.cell);
    g.zb(gc) = g.zb(o.cell);
  }
}

}  // namespace kav
