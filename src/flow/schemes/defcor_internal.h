#pragma once
// What the Cartesian and the gradient forms of the deferred corrections share: the guards, the
// scheme part of a face's correction and the source update.
#include "flow/schemes/deferred_correction.h"

namespace kav::defcor {

// Guards: below these the far-upwind difference, the upwind gradient projection and a face's
// offset count as zero.
inline constexpr double kTinyDifference = 1e-20;
inline constexpr double kTinyProjection = 1e-10;
inline constexpr double kTinyOffset = 1e-6;

enum class Scheme { skewness_only, hlpa, gamma };

// An active wet cell: a face onto anything else gets no correction.
inline bool active_wet(const DefcorEquation& e, int c) {
  return c >= 1 && c <= e.g.ncells && e.iwet(c) != 0;
}

// The scheme's change of the outflow of cell P through a face towards N, once phin has passed
// its test: F (phi_D - phi_U) phin for HLPA, F beta(phin) (w phi_N + (1 - w) phi_P - phi_U) for
// the GAMMA family.
inline double scheme_part(Scheme s, NvdFn weight, double F, double phin, double phi_u, double phi_d,
                          double phi_p, double phi_n, double w) {
  switch (s) {
    case Scheme::hlpa:
      return F * (phi_d - phi_u) * phin;
    case Scheme::gamma:
      return weight(phin) * (w * phi_n + (1.0 - w) * phi_p - phi_u) * F;
    default:
      return 0.0;
  }
}

// Only a monotone profile gets a scheme part.
inline bool monotone(double phin) {
  return phin > 0.0 && phin < 1.0;
}

// The work array of one call: one correction per face slot of every cell, all zero.
inline Array2<double> face_corrections(const GridGeometry& g) {
  return Array2<double>(g.nmaxfaces, g.ncellsD, 0.0);
}

// su(i) -= the sum of the corrections of cell i's faces, for every active cell. A work-sharing
// loop: called inside the member's parallel region, after all its face loops.
void subtract_face_sums(const GridGeometry& g, const Array2<double>& fcor, Array1<double>& su);

void check_sizes(const DefcorEquation& e, int field_size, const Array1<double>& su);

}  // namespace kav::defcor
