// Flux boundaries: the given flux shared over a string's faces by conveyance, and the face
// fluxes of the flux and cross-shore strings.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "boundary/boundary.h"
#include "core/fortran_format.h"

namespace kav {

// Each flux string's total is shared out in two passes. The first puts a trial velocity in every
// ghost cell, pointed at qangle and weighted by both wet flags times the face depth to the power
// conveyance over the Manning value, and sums the face fluxes into S. The second scales those
// velocities by qflux over |S| and writes each face flux, with its negation on the ghost's
// matching face.
void bound_flux_distrib(Boundaries& b, FlowState& f, const GridGeometry& g,
                        const Array1<double>& coefman, Diag* d) {
  for (size_t iq = 0; iq < b.q_str.size(); ++iq) {
    QStr& q = b.q_str[iq];
    const double ang = q.qangle * std::numbers::pi / 180.0;
    const double cs = std::cos(ang);
    const double sn = std::sin(ang);
    double S = 0.0;
    for (int j = 1; j <= q.nbcells; ++j) {
      const int c = q.cells(j);
      const int k = q.faces(j);
      const int gh = g.cell2cell(k, c);
      const double n = coefman.empty() ? 1.0 : coefman(c);
      // A dry cell on either side gives zero weight, and the 1e-5 floor keeps a zero Manning value
      // from dividing by zero. With hk 2, conveyance 5/3 and n 0.025, G is about 3.17 / 0.025 =
      // 127.
      const double G =
          f.iwet(c) * f.iwet(gh) * std::pow(f.hk(k, c), q.conveyance) / std::max(n, 1e-5);
      f.u(gh) = G * cs;
      f.v(gh) = G * sn;
      S += g.ds(k, c) * f.hk(k, c) * (g.fnx(k, c) * f.u(gh) + g.fny(k, c) * f.v(gh));
    }
    // T, the sum of minus each face flux, equals qflux only when S is negative: with S = -50 and
    // qflux 100, a is 2 and T is 100. The 1e-6 floor keeps a finite when every cell is dry, and T
    // then stays 0.
    const double a = q.qflux / std::max(std::fabs(S), 1e-6);
    double T = 0.0;
    for (int j = 1; j <= q.nbcells; ++j) {
      const int c = q.cells(j);
      const int k = q.faces(j);
      const int gh = g.cell2cell(k, c);
      f.u(gh) *= a;
      f.v(gh) *= a;
      const double F = g.ds(k, c) * f.hk(k, c) * f.iwet(c) * f.iwet(gh) *
                       (g.fnx(k, c) * f.u(gh) + g.fny(k, c) * f.v(gh));
      f.flux(k, c) = F;
      f.flux(g.kface_nb(k, c), gh) = -F;
      T -= F;
    }
    // The relative test is skipped for a zero qflux, which it would divide by, and is reported
    // only while flux_warned.first gives true for this string.
    if (d != nullptr && q.qflux != 0.0 && std::fabs((T - q.qflux) / q.qflux) > 0.001 &&
        b.flux_warned.first(static_cast<int>(iq))) {
      diag_warning(*d, {"Problem distributing flow at flux boundary ",
                        "  Flux Boundary:   " + list_int(q.idnum),
                        "  Specified Flux:  " + list_real(q.qflux) + " m^3/s",
                        "  Calculated Flux: " + list_real(T) + " m^3/s"});
    }
  }
}

// Fills given with one entry per face, flux strings first and then cross-shore strings. With
// neither kind present it returns before clearing given, so earlier entries stay.
void bound_flux_faces(const Boundaries& b, FlowState& f, const GridGeometry& g,
                      std::vector<FaceFlux>& given, bool cs_from_ghosts) {
  if (b.q_str.empty() && b.cs_str.empty()) return;
  given.clear();
  auto faces = [&](const BoundHead& s, bool from_ghosts) {
    for (int j = 1; j <= s.nbcells; ++j) {
      const int c = s.cells(j);
      const int k = s.faces(j);
      const int gh = g.cell2cell(k, c);
      const double area = g.ds(k, c) * f.hk(k, c);
      double F = 0.0;
      if (from_ghosts) {
        F = f.iwet(c) * area * (g.fnx(k, c) * f.u(gh) + g.fny(k, c) * f.v(gh));
      } else {
        // The ghost's normal component carries the flux; its tangential one is kept.
        F = f.iwet(c) * f.flux(k, c);
        // A face area of 1e-12 or less takes a zero normal velocity. With a unit normal (1, 0), u
        // 0.3 and un 0.5, u becomes 0.5 and v is unchanged.
        const double un = area > 1e-12 ? F / area : 0.0;
        const double old = g.fnx(k, c) * f.u(gh) + g.fny(k, c) * f.v(gh);
        f.u(gh) += (un - old) * g.fnx(k, c);
        f.v(gh) += (un - old) * g.fny(k, c);
      }
      f.flux(k, c) = F;
      f.flux(g.kface_nb(k, c), gh) = -F;
      given.push_back({c, k, F});
    }
  };
  // Flux strings take their flux from the ghost velocities, which are the ones bound_flux_distrib
  // leaves when it has run.
  for (const QStr& q : b.q_str) faces(q, true);
  for (const CsStr& c : b.cs_str) faces(c, cs_from_ghosts);
}

}  // namespace kav
