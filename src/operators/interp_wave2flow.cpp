// Wave-to-flow stencils, the polygon weights, and the appliers of both stencil forms.
//
// The wave grid is rectilinear in its own frame: each rule of the wave-to-flow builder is a test
// along the first axis and a test along the second, so the first (i, j) in i-outer, j-inner order
// is the first i that passes its test with the first j that passes its own. One pass along each
// axis per cell gives what a scan of every wave point gives.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/fortran_format.h"
#include "numerics/loop_threads.h"
#include "operators/bucket_index.h"
#include "operators/interp.h"
#include "operators/interp_wave.h"

namespace kav {

using detail::stencil_dist;

namespace {

constexpr double deg_to_rad = std::numbers::pi / 180.0;

std::string list_of(std::span<const double> v) {
  std::string s;
  for (size_t k = 0; k < v.size(); ++k) s += (k > 0 ? " " : "") + list_real(v[k]);
  return s;
}

// The first index whose test passes, 0 when none does.
template <class F>
int first_of(int n, F&& test) {
  for (int i = 1; i <= n; ++i)
    if (test(i)) return i;
  return 0;
}

// Cells at (xl, yl) in the wave grid's frame; c runs over 1..ncellsD.
void cart_stencils(const WaveGridFrame& w, const Array1<double>& xl, const Array1<double>& yl,
                   double ext_dist, WaveFlowStencil& s, Diag& d, int every, bool closing) {
  const int ni = w.ni, nj = w.nj, n = xl.size();
  s.resize(n);
  if (ni < 1 || nj < 1) return;
  std::vector<int> jcand;
  for (int c = 1; c <= n; ++c) {
    if (c % every == 0) diag_screen(d, "  Percent complete: " + fort_f(100.0 * c / n, 6, 2));
    const double x = xl(c), y = yl(c);
    auto set = [&](int i, int j, std::array<double, 4> wt) {
      s.wav_ij(1, c) = i;
      s.wav_ij(2, c) = j;
      for (int k = 1; k <= 4; ++k) s.wav_wt(k, c) = wt[static_cast<size_t>(k - 1)];
    };

    // A matching wave point: both offsets must be under the tolerance first.
    jcand.clear();
    for (int j = 1; j <= nj; ++j)
      if (std::fabs(y - w.yc(j)) < 0.001) jcand.push_back(j);
    bool done = false;
    for (int i = 1; i <= ni && !done && !jcand.empty(); ++i) {
      if (!(std::fabs(x - w.xc(i)) < 0.001)) continue;
      for (int j : jcand) {
        if (stencil_dist(x, y, w.xc(i), w.yc(j)) < 0.001) {
          set(i, j, {1.0, 0.0, 0.0, 0.0});
          done = true;
          break;
        }
      }
    }
    if (done) continue;

    // Between four centres; along an axis of a single cell, within that cell, which takes the
    // whole weight along it.
    int ib = first_of(ni - 1, [&](int i) { return w.xc(i) <= x && x <= w.xc(i + 1); });
    int jb = first_of(nj - 1, [&](int j) { return w.yc(j) <= y && y <= w.yc(j + 1); });
    if (ni == 1 && 2.0 * std::fabs(x - w.xc(1)) <= w.wx(1)) ib = 1;
    if (nj == 1 && 2.0 * std::fabs(y - w.yc(1)) <= w.wy(1)) jb = 1;
    if (ib > 0 && jb > 0) {
      const double a =
          ni == 1 ? 0.0 : std::clamp((x - w.xc(ib)) / (w.xc(ib + 1) - w.xc(ib)), 0.0, 1.0);
      const double b =
          nj == 1 ? 0.0 : std::clamp((y - w.yc(jb)) / (w.yc(jb + 1) - w.yc(jb)), 0.0, 1.0);
      set(ib, jb, {(1 - a) * (1 - b), a * (1 - b), a * b, (1 - a) * b});
      continue;
    }

    // The outer half of an edge cell.
    const int ie = first_of(ni, [&](int i) { return 2.0 * std::fabs(x - w.xc(i)) <= w.wx(i); });
    const int je = first_of(nj, [&](int j) { return 2.0 * std::fabs(y - w.yc(j)) <= w.wy(j); });
    if (ie > 0 && je > 0) {
      set(ie, je, {1.0, 0.0, 0.0, 0.0});
      continue;
    }

    // Outside: the nearest point of the border, in the order of the two end columns and then
    // the two end rows; a single column or row is searched once.
    int bi = 0, bj = 0;
    double best = 1e20;
    auto visit = [&](int i, int j) {
      const double dist = stencil_dist(y, x, w.yc(j), w.xc(i));
      if (dist < best) {
        best = dist;
        bi = i;
        bj = j;
      }
    };
    for (int i : {1, ni}) {
      for (int j = 1; j <= nj; ++j) visit(i, j);
      if (ni == 1) break;
    }
    for (int i = 1; i <= ni; ++i) {
      visit(i, 1);
      if (nj > 1) visit(i, nj);
    }
    if (bi > 0) set(-bi, -bj, {interp_cutoff_weight(best, ext_dist), 0.0, 0.0, 0.0});
  }
  if (closing) diag_screen(d, "  Percent complete: " + fort_f(100.0, 6, 2));
}

// Position of global (X, Y) in the wave grid's frame.
std::pair<double, double> to_wave_frame(const WaveGridFrame& w, double X, double Y) {
  const double a = w.azimuth * deg_to_rad;
  const double dx = X - w.x0, dy = Y - w.y0;
  return {dx * std::cos(a) + dy * std::sin(a), -dx * std::sin(a) + dy * std::cos(a)};
}

}  // namespace

void WaveFlowStencil::resize(int ncellsD) {
  wav_ij.resize(2, ncellsD, 0);
  wav_wt.resize(4, ncellsD, 0.0);
}

namespace {

// The labels of a weight kernel's dump: its title and the names of its arrays.
struct IdwDump {
  const char* title;
  const char* w;
  const char* x;
  const char* y;
};

// Inverse-distance weights in coordinates normalised by the vertices' extent (see
// interp_poly_coef); weights that do not sum to 1 are dumped under the kernel's labels.
void idw_normalised(Diag& d, const IdwDump& labels, double xi, double yi,
                    std::span<const double> xp, std::span<const double> yp, std::span<double> w) {
  std::fill(w.begin(), w.end(), 0.0);
  const size_t np = xp.size();
  double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin;
  double ymin = xmin, ymax = -xmin;
  for (size_t k = 0; k < np; ++k) {
    xmin = std::min(xmin, xp[k]);
    xmax = std::max(xmax, xp[k]);
    ymin = std::min(ymin, yp[k]);
    ymax = std::max(ymax, yp[k]);
  }
  double wsum = 0.0;
  if (np > 0 && (xmax == xmin || ymax == ymin)) {
    // Nothing to normalise by: the nearest vertex (the first of equals) takes it all.
    size_t best = 0;
    for (size_t k = 1; k < np; ++k)
      if (stencil_dist(xp[k], yp[k], xi, yi) < stencil_dist(xp[best], yp[best], xi, yi)) best = k;
    w[best] = 1.0;
    wsum = 1.0;
  } else if (np > 0) {
    const double sx = xmax - xmin, sy = ymax - ymin;
    const double x0 = (xi - xmin) / sx, y0 = (yi - ymin) / sy;
    double asum = 0.0;
    for (size_t k = 0; k < np; ++k) {
      const double dx = (xp[k] - xmin) / sx - x0, dy = (yp[k] - ymin) / sy - y0;
      w[k] = 1.0 / std::max(std::sqrt(dx * dx + dy * dy), 1e-6);
      asum += w[k];
    }
    for (size_t k = 0; k < np; ++k) {
      w[k] /= asum;
      wsum += w[k];
    }
  }
  if (!(std::fabs(wsum - 1.0) <= 1e-4))
    console_error(
        d, {labels.title, std::string(labels.w) + list_of(w.first(np)), "wsum = " + list_real(wsum),
            std::string(labels.x) + list_of(xp), std::string(labels.y) + list_of(yp),
            "xi = " + list_real(xi), "yi = " + list_real(yi)});
}

}  // namespace

void interp_poly_coef(Diag& d, double xi, double yi, std::span<const double> xp,
                      std::span<const double> yp, std::span<double> w) {
  idw_normalised(d,
                 {"ERROR: Problem calculating polygon interpolation coefficients",
                  "w(1:np) = ", "xp(1:np) = ", "yp(1:np) = "},
                 xi, yi, xp, yp, w);
}

void interp_quad_coef(Diag& d, double xi, double yi, const std::array<double, 4>& xq,
                      const std::array<double, 4>& yq, std::array<double, 4>& w) {
  idw_normalised(d,
                 {"ERROR: Problem calculating quadrilateral interpolation coefficients",
                  "w(1:4) = ", "xq(1:4) = ", "yq(1:4) = "},
                 xi, yi, xq, yq, w);
}

void interp_coef_cart2tel(const WaveGridFrame& w, const GridGeometry& g, double grid_origin_x,
                          double grid_origin_y, double grid_angle, double ext_dist,
                          WaveFlowStencil& s, Diag& d) {
  const double th = grid_angle * deg_to_rad;
  Array1<double> xl(g.ncellsD), yl(g.ncellsD);
  for (int c = 1; c <= g.ncellsD; ++c) {
    const double X = grid_origin_x + g.x(c) * std::cos(th) - g.y(c) * std::sin(th);
    const double Y = grid_origin_y + g.x(c) * std::sin(th) + g.y(c) * std::cos(th);
    std::tie(xl(c), yl(c)) = to_wave_frame(w, X, Y);
  }
  cart_stencils(w, xl, yl, ext_dist, s, d, 10000, true);
}

void interp_coef_cart2poly(const WaveGridFrame& w, const GridGeometry& g, double ext_dist,
                           WaveFlowStencil& s, Diag& d) {
  Array1<double> xl(g.ncellsD), yl(g.ncellsD);
  for (int c = 1; c <= g.ncellsD; ++c) std::tie(xl(c), yl(c)) = to_wave_frame(w, g.x(c), g.y(c));
  cart_stencils(w, xl, yl, ext_dist, s, d, 2000, false);
}

// ---- Appliers ----

namespace {

// One flow-to-wave target: the weighted mean of wet sources, an extrapolation, or nothing.
template <int N>
void apply_f2w(const FlowWaveStencil& s, int p, const std::array<const Array1<double>*, N>& f,
               const Array1<int>& iwet, const std::array<double*, N>& out, double fill,
               int extrap_mode) {
  const int c = s.count(p);
  if (c >= 1) {
    double sw = 0.0;
    std::array<double, N> sf{};
    for (int k = 1; k <= c; ++k) {
      const int src = s.idx(k, p);
      if (src < 1 || iwet(src) != 1) continue;
      sw += s.wt(k, p);
      for (int m = 0; m < N; ++m) sf[m] += s.wt(k, p) * (*f[m])(src);
    }
    for (int m = 0; m < N; ++m) *out[m] = sw > 1e-6 ? sf[m] / sw : fill;
  } else if (c == 0 && extrap_mode > 0 && s.idx(1, p) >= 1) {
    const int src = s.idx(1, p);
    const double wt = s.wt(1, p);
    for (int m = 0; m < N; ++m) {
      const double v = (*f[m])(src);
      if (iwet(src) != 1)
        *out[m] = fill;
      else if (extrap_mode == 1)
        *out[m] = wt * v;
      else if (extrap_mode == 2)
        *out[m] = (1.0 - wt) * *out[m] + wt * v;
      else if (extrap_mode == 3)
        *out[m] = v;
    }
  }
}

template <int N>
void apply_w2f(const WaveFlowStencil& s, int c, const std::array<const Array2<double>*, N>& f,
               const Array2<int>& wav_wet, const std::array<double*, N>& out, double fill,
               int extrap_mode) {
  const int i = s.wav_ij(1, c), j = s.wav_ij(2, c);
  const int ni = wav_wet.dim1(), nj = wav_wet.dim2();
  if (i >= 1 && j >= 1) {
    const int i1 = std::min(i + 1, ni), j1 = std::min(j + 1, nj);
    const int ci[4] = {i, i1, i1, i}, cj[4] = {j, j, j1, j1};
    double sw = 0.0;
    std::array<double, N> sf{};
    for (int k = 0; k < 4; ++k) {
      if (wav_wet(ci[k], cj[k]) != 1) continue;
      const double wt = s.wav_wt(k + 1, c);
      sw += wt;
      for (int m = 0; m < N; ++m) sf[m] += wt * (*f[m])(ci[k], cj[k]);
    }
    for (int m = 0; m < N; ++m) *out[m] = sw > 1e-6 ? sf[m] / sw : fill;
  } else if (i <= -1 && j <= -1 && extrap_mode > 0) {
    const double wt = s.wav_wt(1, c);
    for (int m = 0; m < N; ++m) {
      const double v = (*f[m])(-i, -j);
      if (wav_wet(-i, -j) != 1)
        *out[m] = fill;
      else if (extrap_mode == 1)
        *out[m] = wt * v;
      else if (extrap_mode == 2)
        *out[m] = (1.0 - wt) * *out[m] + wt * v;
      else if (extrap_mode == 3)
        *out[m] = v;
    }
  }
}

}  // namespace

void interp_scal_tel2cart(const FlowWaveStencil& s, const Array1<double>& f,
                          const Array1<int>& iwet, Array2<double>& out, double fill,
                          int extrap_mode) {
  team_region(loop_threads(s.nj), [&] {
#pragma omp for schedule(static)
    for (int j = 1; j <= s.nj; ++j)
      for (int i = 1; i <= s.ni; ++i)
        apply_f2w<1>(s, s.point(i, j), {&f}, iwet, {&out(i, j)}, fill, extrap_mode);
  });
}

void interp_vec_tel2cart(const FlowWaveStencil& s, const Array1<double>& fx,
                         const Array1<double>& fy, const Array1<int>& iwet, Array2<double>& outx,
                         Array2<double>& outy, double fill, int extrap_mode) {
  team_region(loop_threads(s.nj), [&] {
#pragma omp for schedule(static)
    for (int j = 1; j <= s.nj; ++j)
      for (int i = 1; i <= s.ni; ++i)
        apply_f2w<2>(s, s.point(i, j), {&fx, &fy}, iwet, {&outx(i, j), &outy(i, j)}, fill,
                     extrap_mode);
  });
}

void interp_scal_cart2tel(const WaveFlowStencil& s, const Array2<double>& f,
                          const Array2<int>& wav_wet, Array1<double>& out, double fill,
                          int extrap_mode) {
  const int n = s.wav_ij.dim2();
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(static)
    for (int c = 1; c <= n; ++c) apply_w2f<1>(s, c, {&f}, wav_wet, {&out(c)}, fill, extrap_mode);
  });
}

void interp_vec_cart2tel(const WaveFlowStencil& s, const Array2<double>& fx,
                         const Array2<double>& fy, const Array2<int>& wav_wet, Array1<double>& outx,
                         Array1<double>& outy, double fill, int extrap_mode) {
  const int n = s.wav_ij.dim2();
  team_region(loop_threads(n), [&] {
#pragma omp for schedule(static)
    for (int c = 1; c <= n; ++c)
      apply_w2f<2>(s, c, {&fx, &fy}, wav_wet, {&outx(c), &outy(c)}, fill, extrap_mode);
  });
}

}  // namespace kav
