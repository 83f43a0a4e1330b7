// Bed-slope effects: the downslope diffusion of bed load, and the slope corrections of the
// threshold of motion (Dey) and of the capacity (Bailard).
#include <algorithm>
#include <cmath>

#include "numerics/loop_threads.h"
#include "sediment/sed_coef.h"
#include "sediment/sed_formulas.h"

namespace kav {

// Scales the hiding and exposure correction of every class in a cell by one factor. sed_dey_factor
// computes it from the slopes along and across the flow and from avalanche_critical_bedslope as it
// stands.
void bedslopecor_dey(SedState& st, const SedSettings& s, const GridGeometry& g,
                     const SedFlowInputs& f) {
  const double tan_phi = s.avalanche_critical_bedslope;
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      const double u = f.uv(i);
      // A cell whose speed is 1e-4 or less, or NaN, keeps varsigma unchanged, which also keeps the
      // divisions below away from zero.
      if (!(u > 1e-4)) continue;
      // sl is the bed gradient along the flow and sn the gradient across it: u = 1, v = 0, uv = 1,
      // dzbx = 0.1 and dzby = 0.05 give sl = 0.1 and sn = 0.05.
      const double sl = (f.u(i) * g.dzbx(i) + f.v(i) * g.dzby(i)) / u;
      const double sn = (f.u(i) * g.dzby(i) - f.v(i) * g.dzbx(i)) / u;
      const double fac = sed_dey_factor(sl, sn, tan_phi);
      for (int k = 1; k <= s.nsed; ++k) st.varsigma(i, k) *= fac;
    }
  });
}

// Splits CtstarP into its bed and suspended parts by rsk, scales each by the slope along the flow,
// and resets rsk to the suspended share of the result.
void bedslopecor_bailard(SedState& st, const SedSettings& s, const GridGeometry& g,
                         const SedFlowInputs& f) {
  team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
    for (int i = 1; i <= g.ncells; ++i) {
      const double u = f.uv(i);
      if (!(u > 1e-4)) continue;
      const double sl = (f.u(i) * g.dzbx(i) + f.v(i) * g.dzby(i)) / u;
      // Up a slope steep enough the load of either kind stops; it never turns negative.
      const double fb = std::max(1.0 - s.bedslope_bedload_coefficient * sl, 0.0);
      const double es = s.bedslope_suspended_coefficient * f.uelwc(i) * sl;
      for (int k = 1; k <= s.nsed; ++k) {
        const double c = st.CtstarP(i, k);
        // A class whose capacity is under 1e-5 keeps its CtstarP and rsk.
        if (!(c >= 1e-5)) continue;
        const double r = st.rsk(i, k);
        // With fb = 0.6, r = 0.4, c = 1 and es / wsfall = 0.5: cs = 0.2, the bed part is 0.36,
        // CtstarP becomes 0.56 and rsk about 0.357.
        const double cs = std::max(1.0 - es / st.wsfall(k), 0.0) * r * c;
        st.CtstarP(i, k) = (1.0 - r) * fb * c + cs;
        // The 1e-6 floor keeps rsk finite, at 0, when both parts have stopped.
        st.rsk(i, k) = cs / std::max(st.CtstarP(i, k), 1e-6);
      }
    }
  });
}

// For each class, this builds a bed-load rate per cell and face coefficients from those rates,
// closes the open-boundary and hard-bottom faces, then takes Sb from the bed differences across
// the faces; acoef is scratch and is rebuilt for every class.
void bedslope(SedState& st, const SedSettings& s, const GridGeometry& g, const SedFlowInputs& f,
              const SedSlopeInputs& in, Array2<double>& acoef) {
  const int n = g.ncells;
  const double dcoef = s.bedslope_diffusion_coefficient;
  for (int k = 1; k <= s.nsed; ++k) {
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        st.qbk_slope(i, k) = f.h(i) * f.uv(i) * (1.0 - st.rsk(i, k)) * st.Ctk(i, k);
        for (int j = 1; j <= g.nmaxfaces; ++j) acoef(j, i) = 0.0;
      }
    });

    // Each face is set by the one cell that owns it, for both sides.
    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= g.nface_sel(i); ++j) {
          const int face = g.kface_sel(j, i);
          const int m = g.cell2cell(face, i);
          const double qi = st.qbk_slope(i, k);
          const double qm = m <= n ? st.qbk_slope(m, k) : 0.0;
          double q = 0.0;
          if (qi > 1e-10 && qm > 1e-10) {
            const double w = in.c2f(face, i);
            // A weighted harmonic mean, left at 0 unless both rates exceed 1e-10: w = 0.5, qi = 1
            // and qm = 3 give q = 1.5.
            q = 1.0 / ((1.0 - w) / qi + w / qm);
          }
          const double a = f.iwet(i) * f.iwet(m) * g.dsxy(face, i) * q;
          acoef(face, i) = a;
          if (m <= n) acoef(g.kface_nb(face, i), m) = a;
        }
      }
    });

    for (const SedOpenFace& o : in.open_faces) acoef(o.face, o.cell) = 0.0;

    // Sediment may slide into a cell whose bed lies on its hard bottom, never out of it.
    for (int j = 1; j <= s.nhardbottom && j <= st.idhardbottom.size(); ++j) {
      const int c = st.idhardbottom(j);
      if (!(in.zb(c) <= st.hardbottom(c))) continue;
      for (int face = 1; face <= g.ncface(c); ++face) {
        const int m = g.cell2cell(face, c);
        if (in.zb(m) <= st.hardbottom(m) || in.zb(c) > in.zb(m)) {
          acoef(face, c) = 0.0;
          if (m <= n) acoef(g.kface_nb(face, c), m) = 0.0;
        }
      }
    }

    team_region(omp_get_max_threads(), [&] {
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        double nb = 0.0;
        double own = 0.0;
        for (int j = 1; j <= g.ncface(i); ++j) {
          nb += acoef(j, i) * st.zb1(g.cell2cell(j, i));
          own += acoef(j, i) * st.zb1(i);
        }
        // Sb is positive where neighbours lie higher: one face with a = 2, a neighbour 0.1 m up,
        // area 10 and coefficient 0.1 give Sb = 0.002.
        st.Sb(i, k) = dcoef / g.areap(i) * (nb - own);
      }
    });
  }
}

}  // namespace kav
