#pragma once
// Hand-set flow, wave and sediment states for the coefficient routines of the transport step:
// every array they read, sized for nd cells, with values that each test overwrites.
#include <cmath>

#include "flow/hydro.h"
#include "sediment/sed_bed_state.h"
#include "sediment/sed_coef.h"

namespace kav::testing {

struct CoefFlow {
  HydroSettings hydro;
  Array1<double> h, uv, u, v, tau, cfrict, coefman, uelwc, ustar;
  Array1<int> iwet;
  explicit CoefFlow(int nd)
      : h(nd, 1.0),
        uv(nd, 0.0),
        u(nd, 0.0),
        v(nd, 0.0),
        tau(nd, 0.0),
        cfrict(nd, 0.003),
        coefman(nd, 0.02),
        uelwc(nd, 0.0),
        ustar(nd, 0.0),
        iwet(nd, 1) {
    hydro.rhow = 1025.0;
    hydro.visck = 1.1812e-6;
  }
  // A current of speed s along +x in cell i.
  void current(int i, double s) {
    uv(i) = s;
    u(i) = s;
    v(i) = 0.0;
    uelwc(i) = s;
  }
  SedFlowInputs inputs() const {
    return {h, uv, u, v, iwet, tau, cfrict, coefman, uelwc, ustar, hydro};
  }
};

struct CoefWaves {
  Array1<double> worb, worbrep, wper, wang, wlen, whgt, whgt2, wdiss;
  explicit CoefWaves(int nd)
      : worb(nd, 0.0),
        worbrep(nd, 0.0),
        wper(nd, 8.0),
        wang(nd, 0.0),
        wlen(nd, 50.0),
        whgt(nd, 0.0),
        whgt2(nd, 0.0),
        wdiss(nd, 0.0) {}
  SedWaveFields fields() const { return {worb, worbrep, wper, wang, wlen, whgt, whgt2, wdiss}; }
};

// Reduced gravity and dimensionless-size factor of quartz in sea water as the set-up derives
// them (rho_s 2650, rho_w 1025, g 9.81, nu 1.1812e-6).
inline double quartz_r() {
  return (2650.0 / 1025.0 - 1.0) * 9.81;
}
inline double quartz_dstar(double d) {
  return d * std::cbrt(quartz_r() / (1.1812e-6 * 1.1812e-6));
}

// A sediment state of nd cells and classes of the given diameters (m), each class with the
// Soulsby fall velocity and critical stress of quartz of its size, uniform beds of even
// fractions with d50 and d90 the first class's diameter.
inline BedCase coef_case(int nd, std::vector<double> diams) {
  const int n = static_cast<int>(diams.size());
  BedCase c = bed_case(nd, n);
  SedState& st = c.st;
  st.sed_reduced_gravity = quartz_r();
  st.dstar_factor = quartz_dstar(1.0);
  st.watanabe_coef = 0.5 / (1025.0 * 9.81);
  for (auto* a :
       {&st.diam, &st.dstar, &st.crit_shields, &st.crit_shear_stress, &st.corey_shape_factor})
    a->resize(n, 0.0);
  for (int k = 1; k <= n; ++k) {
    const double d = diams[static_cast<size_t>(k - 1)];
    st.diam(k) = d;
    st.dstar(k) = quartz_dstar(d);
    st.wsfall(k) = 1.1812e-6 / d * (std::sqrt(107.3296 + 1.049 * std::pow(st.dstar(k), 3)) - 10.36);
    st.crit_shields(k) =
        0.3 / (1.0 + 1.2 * st.dstar(k)) + 0.055 * (1.0 - std::exp(-0.02 * st.dstar(k)));
    st.crit_shear_stress(k) = st.crit_shields(k) * (2650.0 - 1025.0) * 9.81 * d;
    st.corey_shape_factor(k) = 0.7;
  }
  st.d50.resize(nd, diams[0]);
  st.d90.resize(nd, diams[0]);
  for (auto* a : {&st.varsigma, &st.sedk_aux1, &st.sedk_aux2, &st.bsk})
    a->resize(nd, n, a == &st.varsigma ? 1.0 : 0.0);
  st.vltot.resize(nd, 10.0);
  st.vlbed.resize(nd, 10.0);
  st.vlsus.resize(nd, 10.0);
  return c;
}

}  // namespace kav::testing
