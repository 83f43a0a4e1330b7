// The two stencils between the grids, cached in files so that a repeated run starts at once.
//
// A cache file is a sequence of records, each framed by its byte count (4 bytes, little-endian)
// before and after; integers and reals are 4-byte little-endian. A file is reused only when it
// reads whole and matches the run; anything else (stale, cut short, damaged) is removed and the
// stencil built again.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/file_guard.h"
#include "core/fortran_format.h"
#include "core/safe_write.h"
#include "steering/steer_state.h"

namespace kav {

namespace fs = std::filesystem;

namespace {

static_assert(std::endian::native == std::endian::little, "cache files are little-endian");

class RecordReader {
 public:
  explicit RecordReader(std::istream& in) : in_(in) {}
  // The next record, which must hold exactly n four-byte items.
  bool record(int n) {
    std::int32_t len = 0, tail = 0;
    if (!in_.read(reinterpret_cast<char*>(&len), 4)) return false;
    // The stored count must be exactly four bytes per expected item, so record(2) wants a leading
    // 8, eight bytes of items, then a trailing 8; any other count rejects the file even when the
    // record itself is well framed.
    if (len != 4 * n) return false;
    buf_.resize(static_cast<size_t>(n));
    if (n > 0 && !in_.read(reinterpret_cast<char*>(buf_.data()), 4LL * n)) return false;
    if (!in_.read(reinterpret_cast<char*>(&tail), 4)) return false;
    // A trailing count that differs from the leading one marks a record cut short or damaged.
    return tail == len;
  }
  // i and r read a word of the last successful record, so k must lie below that record's n; r
  // widens the stored single-precision real to double.
  std::int32_t i(int k) const { return static_cast<std::int32_t>(buf_[static_cast<size_t>(k)]); }
  double r(int k) const { return std::bit_cast<float>(buf_[static_cast<size_t>(k)]); }

 private:
  std::istream& in_;
  std::vector<std::uint32_t> buf_;
};

// Collects the items of one record and writes nothing to the stream until end(), which frames them
// with their byte count and starts the next record.
class RecordWriter {
 public:
  explicit RecordWriter(std::ostream& out) : out_(out) {}
  RecordWriter& i(std::int32_t v) {
    buf_.push_back(static_cast<std::uint32_t>(v));
    return *this;
  }
  RecordWriter& r(double v) {
    // Reals are kept in single precision, so a double loses bits here; keep_as_cached applies the
    // same rounding to the weights left in memory.
    buf_.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(v)));
    return *this;
  }
  void end() {
    // An end() with no items writes an empty record, a count of 0 before and after.
    const auto len = static_cast<std::int32_t>(4 * buf_.size());
    out_.write(reinterpret_cast<const char*>(&len), 4);
    out_.write(reinterpret_cast<const char*>(buf_.data()), static_cast<std::streamsize>(len));
    out_.write(reinterpret_cast<const char*>(&len), 4);
    buf_.clear();
  }

 private:
  std::ostream& out_;
  std::vector<std::uint32_t> buf_;
};

// The records are checked in the order write_header writes them, and the first malformed or
// mismatched one returns false so the caller rebuilds the stencil.
bool read_header(RecordReader& rd, const IntpcoefHeader& h) {
  if (!rd.record(1) || rd.i(0) != h.format) return false;
  if (!rd.record(1) || rd.i(0) != h.grid_modification_number) return false;
  if (!rd.record(4) || rd.i(0) != h.ncells || rd.i(1) != h.ncellsD || rd.i(2) != h.nwavecells ||
      rd.i(3) != h.nwavecells_x)
    return false;
  // The distance went through a float, so it is matched within h.tolerance rather than exactly;
  // the negated comparison also rejects a NaN.
  if (!rd.record(1) || !(std::fabs(rd.r(0) - h.distance) < h.tolerance)) return false;
  // The 64-bit geometry fingerprint travels as two 32-bit words, low word first.
  if (!rd.record(2) || static_cast<std::uint32_t>(rd.i(0)) != (h.geometry & 0xffffffffu) ||
      static_cast<std::uint32_t>(rd.i(1)) != (h.geometry >> 32))
    return false;
  return true;
}

// Five records: format, grid modification number, the four cell counts, the distance, and the
// fingerprint's two words.
void write_header(RecordWriter& w, const IntpcoefHeader& h) {
  w.i(h.format).end();
  w.i(h.grid_modification_number).end();
  w.i(h.ncells).i(h.ncellsD).i(h.nwavecells).i(h.nwavecells_x).end();
  w.r(h.distance).end();
  w.i(static_cast<std::int32_t>(h.geometry & 0xffffffffu))
      .i(static_cast<std::int32_t>(h.geometry >> 32))
      .end();
}

// Writes through `body` into a file beside `path` and renames it over `path` when complete.
template <class F>
void write_replacing(const std::string& path, Diag& d, F&& body) {
  diag_guard_output(d, path, "The interpolation coefficient file",
                    "The steering writes this cache; give the input file another name");
  // The records go to a temporary file, so a failure partway leaves no half-written cache under
  // path for a later run to read.
  TempFile out(path);
  if (!out.create())
    diag_error(d, {"Cannot create the interpolation coefficient file " + path, "  " + out.why(),
                   "  Check that the folder exists and may be written"});
  RecordWriter w(out.out());
  body(w);
  // An empty string from commit means success; anything else is the reason for the failure.
  const std::string why = out.commit();
  if (!why.empty())
    diag_error(d, {"Cannot write the interpolation coefficient file " + path, "  " + why});
}

// Opens an existing cache for reading; a file that exists but cannot be opened is fatal.
bool open_cache(const std::string& path, std::ifstream& in, Diag& d) {
  // Filesystem errors go into ec instead of throwing, so an exists check that fails counts as no
  // cache.
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  // A FIFO would block the opening until something writes into it, a device be read without end;
  // neither can be the cache the run would replace.
  if (!fs::is_regular_file(path, ec))
    diag_error(d, {"The interpolation coefficient file is not a regular file: " + path,
                   "  The run reads and writes its cached stencils there; remove it or rename it"});
  in.open(path, std::ios::binary);
  if (!in)
    diag_error(d, {"Cannot open the interpolation coefficient file " + path,
                   "  Remove it or make it readable"});
  return true;
}

void remove_stale(const std::string& path, Diag& d) {
  std::error_code ec;
  // Removing a file that is already gone sets no error; only a real failure makes this fatal.
  fs::remove(path, ec);
  if (ec) diag_error(d, {"Cannot remove the interpolation coefficient file " + path});
}

}  // namespace

// The stencil is built into t and moved into s only after the whole file has passed, so any
// failure leaves s as it was.
bool intpcoef_read_flwav(const std::string& path, const IntpcoefHeader& h, FlowWaveStencil& s) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  RecordReader rd(in);
  if (!read_header(rd, h)) return false;
  // The stencil's width, nmaxcellnode, must match the run as well as the header.
  if (!rd.record(1) || rd.i(0) != h.nmaxcellnode) return false;
  const int nmax = h.nmaxcellnode;
  if (nmax < 1) return false;
  FlowWaveStencil t;
  t.resize(nmax, h.nwavecells, h.nwavecells_x);
  // Points come in the writer's order, i outer and j inner, each as a count record, an index
  // record and a weight record.
  for (int i = 1; i <= h.nwavecells; ++i) {
    for (int j = 1; j <= h.nwavecells_x; ++j) {
      const int p = t.point(i, j);
      if (!rd.record(1)) return false;
      const int n = rd.i(0);
      // A count below 1 still carries one index and one weight, hence m = max(n, 1): for n = -1 or
      // 0, m is 1.
      if (n < -1 || n > nmax) return false;
      const int m = std::max(n, 1);
      t.count(p) = n;
      if (!rd.record(m)) return false;
      for (int k = 1; k <= m; ++k) {
        const int c = rd.i(k - 1);
        // Regular sources are cells; an extrapolation source may be 0 (no dummy cell at all).
        if (c < (n >= 1 ? 1 : 0) || c > h.ncellsD) return false;
        t.idx(k, p) = c;
      }
      if (!rd.record(m)) return false;
      for (int k = 1; k <= m; ++k) {
        const double w = rd.r(k - 1);
        // A NaN or infinite weight rejects the whole file.
        if (!std::isfinite(w)) return false;
        t.wt(k, p) = w;
      }
    }
  }
  s = std::move(t);
  return true;
}

bool intpcoef_read_wavfl(const std::string& path, const IntpcoefHeader& h, WaveFlowStencil& s) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  RecordReader rd(in);
  if (!read_header(rd, h)) return false;
  WaveFlowStencil t;
  t.resize(h.ncellsD);
  // One record of wave indices and one of four weights for each flow cell 1..ncellsD.
  for (int c = 1; c <= h.ncellsD; ++c) {
    if (!rd.record(2)) return false;
    const int i = rd.i(0), j = rd.i(1);
    // Both positive, both negative, or both 0 (a cell left unbuilt), within the wave grid.
    const bool pos = i >= 1 && j >= 1, neg = i <= -1 && j <= -1, none = i == 0 && j == 0;
    // For example (3, 5), (-3, -5) and (0, 0) pass within the grid, while (3, -5) and (0, 2)
    // reject the file.
    if (!(pos || neg || none) || std::abs(i) > h.nwavecells || std::abs(j) > h.nwavecells_x)
      return false;
    t.wav_ij(1, c) = i;
    t.wav_ij(2, c) = j;
    if (!rd.record(4)) return false;
    for (int k = 1; k <= 4; ++k) {
      const double w = rd.r(k - 1);
      if (!std::isfinite(w)) return false;
      t.wav_wt(k, c) = w;
    }
  }
  s = std::move(t);
  return true;
}

namespace {

// The weights as the cache file keeps them (single precision): a run that builds a stencil then
// interpolates as every later run that reads it does, so that neither a second run nor a run
// continued from a hot-start file depends on whether the cache was there.
void keep_as_cached(Array2<double>& wt) {
  // Rounds every weight through float in place, the cast RecordWriter::r applies, so 0.1 becomes
  // 0.100000001490116...
  double* p = wt.data();
  const size_t n = static_cast<size_t>(wt.dim1()) * static_cast<size_t>(wt.dim2());
  for (size_t k = 0; k < n; ++k) p[k] = static_cast<double>(static_cast<float>(p[k]));
}

}  // namespace

void intpcoef_write_flwav(const std::string& path, const IntpcoefHeader& h,
                          const FlowWaveStencil& s, Diag& d) {
  // Writes exactly what intpcoef_read_flwav reads; a point with a count below 1 still writes one
  // index and one weight, matching the reader's max(n, 1).
  write_replacing(path, d, [&](RecordWriter& w) {
    write_header(w, h);
    w.i(h.nmaxcellnode).end();
    for (int i = 1; i <= h.nwavecells; ++i) {
      for (int j = 1; j <= h.nwavecells_x; ++j) {
        const int p = s.point(i, j);
        const int n = s.count(p), m = std::max(n, 1);
        w.i(n).end();
        for (int k = 1; k <= m; ++k) w.i(s.idx(k, p));
        w.end();
        for (int k = 1; k <= m; ++k) w.r(s.wt(k, p));
        w.end();
      }
    }
  });
}

void intpcoef_write_wavfl(const std::string& path, const IntpcoefHeader& h,
                          const WaveFlowStencil& s, Diag& d) {
  // Mirrors intpcoef_read_wavfl: after the header, an index pair and four weights for every flow
  // cell.
  write_replacing(path, d, [&](RecordWriter& w) {
    write_header(w, h);
    for (int c = 1; c <= h.ncellsD; ++c) {
      w.i(s.wav_ij(1, c)).i(s.wav_ij(2, c)).end();
      for (int k = 1; k <= 4; ++k) w.r(s.wav_wt(k, c));
      w.end();
    }
  });
}

namespace {

std::string distance_line(double dist) {
  return "   Extrapolation distance: " + fort_f(dist, 9, 3) + " m";
}

// FNV-1a over the bits of the values, in order.
struct Fingerprint {
  // The FNV-1a 64-bit offset basis; 1099511628211 below is the FNV 64-bit prime.
  std::uint64_t h = 14695981039346656037ull;
  void add(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int k = 0; k < 8; ++k) {
      // The eight bytes go in lowest first, so the fingerprint follows the bits: 0.0 and -0.0 hash
      // differently.
      h ^= (bits >> (8 * k)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  void add(const Array1<double>& a) {
    // The length goes in first, so x of three values and y of two hash differently from the same
    // five values split two and three.
    add(static_cast<double>(a.size()));
    for (int i = 1; i <= a.size(); ++i) add(a(i));
  }
};

// A change in the flow grid's origin, angle or coordinates, or in the wave frame's origin, azimuth
// or cell widths, changes the fingerprint, barring a hash collision, and so turns away both
// caches.
std::uint64_t geometry_of(const SteerState& st, const GridGeometry& g, const GridSettings& gs) {
  Fingerprint f;
  for (double v : {gs.grid_origin_x, gs.grid_origin_y, gs.grid_angle}) f.add(v);
  f.add(g.x);
  f.add(g.y);
  for (double v : {st.frame.x0, st.frame.y0, st.frame.azimuth}) f.add(v);
  f.add(st.frame.wx);
  f.add(st.frame.wy);
  return f.h;
}

// Format, distance, tolerance and nmaxcellnode are left to the caller, since they differ between
// the two stencils.
IntpcoefHeader header_of(const SteerState& st, const GridGeometry& g, const GridSettings& gs) {
  IntpcoefHeader h;
  h.geometry = geometry_of(st, g, gs);
  h.grid_modification_number = gs.grid_modification_number;
  h.ncells = g.ncells;
  h.ncellsD = g.ncellsD;
  h.nwavecells = st.nwavecells;
  h.nwavecells_x = st.nwavecells_x;
  return h;
}

}  // namespace

void steer_intpcoef_flwav(SteerState& st, SteerSettings& s, const GridGeometry& g,
                          const GridSettings& gs, const Boundaries& b, Diag& d,
                          const std::string& xyz_folder, StencilSearch search) {
  // Mode 2 derives the distance as twice the square root of grid_aux_a, so 2500 gives 100 m; it is
  // set before the header so that the cache is matched against the derived value.
  if (s.flow_to_wave_extrapolation_mode == 2)
    s.flow_to_wave_extrapolation_distance = 2.0 * std::sqrt(g.grid_aux_a);
  IntpcoefHeader h = header_of(st, g, gs);
  // The two stencils use formats 7 and 6, so one stencil's file fails the other's first header
  // record.
  h.format = 7;
  h.distance = s.flow_to_wave_extrapolation_distance;
  h.tolerance = 0.001;
  h.nmaxcellnode = g.nmaxcellnode;
  const std::string& path = st.intpcoef_flwav_file;

  // The probe only tests the path, and open_cache stops the run on a path that is not a regular
  // file or cannot be opened; it is closed before the reader reopens the file.
  std::ifstream probe;
  if (open_cache(path, probe, d)) {
    probe.close();
    if (intpcoef_read_flwav(path, h, st.flwav)) {
      diag_print(d, {" ", "Reading flow-to-wave interpolation coefficients", " "});
      return;
    }
    // A file that fails any check is removed before the stencil is rebuilt.
    remove_stale(path, d);
  }
  diag_print(
      d, {" ", "Calculating flow-to-wave interpolation coefficients", distance_line(h.distance)});
  st.flwav.resize(g.nmaxcellnode, st.nwavecells, st.nwavecells_x);
  // Cells of the boundary strings are marked for the builder, skipping indices outside 1..ncellsD
  // and looking at no more than ncells of each string; with neither simple cells nor faces, the
  // resized stencil is saved as it stands.
  if (g.ncells_simple > 0) {
    Array1<int> bnd_cell(g.ncellsD, 0);
    for (const BndStr& r : b.bnd_str)
      for (int k = 1; k <= std::min(r.ncells, r.cells.size()); ++k)
        if (r.cells(k) >= 1 && r.cells(k) <= g.ncellsD) bnd_cell(r.cells(k)) = 1;
    interp_coef_tel2cart(g, gs.grid_origin_x, gs.grid_origin_y, gs.grid_angle, st.frame, h.distance,
                         bnd_cell, st.flwav, d, search);
  } else if (g.nfaces > 0) {
    interp_coef_poly2cart(g, st.frame, h.distance, st.flwav, d, xyz_folder, search);
  }
  diag_print(d, {" ", "Saving flow-to-wave interpolation coefficients", " "});
  intpcoef_write_flwav(path, h, st.flwav, d);
  // The file is written from the unrounded weights, and the writer rounds them the same way, so
  // this run and a run reading the file interpolate with the same values.
  keep_as_cached(st.flwav.wt);
}

void steer_intpcoef_wavfl(SteerState& st, SteerSettings& s, const GridGeometry& g,
                          const GridSettings& gs, Diag& d) {
  // Mode 2 takes twice the widest wave cell along either axis, so widths of 20 m and 50 m give 100
  // m.
  if (s.wave_to_flow_extrapolation_mode == 2) {
    double widest = 0.0;
    for (double v : st.frame.wx) widest = std::max(widest, v);
    for (double v : st.frame.wy) widest = std::max(widest, v);
    s.wave_to_flow_extrapolation_distance = 2.0 * widest;
  }
  IntpcoefHeader h = header_of(st, g, gs);
  h.format = 6;
  h.distance = s.wave_to_flow_extrapolation_distance;
  // The wave-to-flow distance must match within 0.0001 m, a tighter tolerance than the
  // flow-to-wave one.
  h.tolerance = 0.0001;
  const std::string& path = st.intpcoef_wavfl_file;

  std::ifstream probe;
  if (open_cache(path, probe, d)) {
    probe.close();
    if (intpcoef_read_wavfl(path, h, st.wavfl)) {
      diag_print(d, {" ", "Reading wave-to-flow interpolation coefficients", " "});
      return;
    }
    remove_stale(path, d);
  }
  diag_print(d, {"Calculating wave-to-flow interpolation coefficients", distance_line(h.distance)});
  st.wavfl.resize(g.ncellsD);
  if (g.ncells_simple > 0)
    interp_coef_cart2tel(st.frame, g, gs.grid_origin_x, gs.grid_origin_y, gs.grid_angle, h.distance,
                         st.wavfl, d);
  else if (g.nfaces > 0)
    interp_coef_cart2poly(st.frame, g, h.distance, st.wavfl, d);
  diag_print(d, {" ", "Saving wave-to-flow interpolation coefficients", " "});
  intpcoef_write_wavfl(path, h, st.wavfl, d);
  keep_as_cached(st.wavfl.wav_wt);
}

}  // namespace kav
