// The boundary water level at a time ("tide"): the mean over the water-level strings of the
// level each imposes at its middle cell, as the boundary forcing imposes it.
#include <gtest/gtest.h>

#include <cmath>

#include "boundary/boundary.h"

namespace kav {
namespace {

// A string of n cells numbered 1..n with initial levels 0.01 k at cell k.
template <class R>
R string_of(int n) {
  R r;
  r.nbcells = n;
  r.cells.resize(n);
  r.faces.resize(n, 1);
  for (int k = 1; k <= n; ++k) r.cells(k) = k;
  if constexpr (requires { r.wseinit; }) {
    r.wseinit.resize(n);
    for (int k = 1; k <= n; ++k) r.wseinit(k) = 0.01 * k;
  }
  return r;
}

TidStr tidal(int n, double offset) {
  TidStr t = string_of<TidStr>(n);
  t.wseoffset = offset;
  t.nconst = 2;
  t.amp = Array1<double>(2);
  t.speed = Array1<double>(2);
  t.phase = Array1<double>(2);
  t.nodal = Array1<double>(2);
  t.eqarg = Array1<double>(2);
  t.amp(1) = 0.4;
  t.amp(2) = 0.15;
  t.speed(1) = 0.5058680;  // rad/h
  t.speed(2) = 0.2625162;
  t.phase(1) = 0.7;
  t.phase(2) = 2.1;
  t.nodal(1) = 0.97;
  t.nodal(2) = 1.08;
  t.eqarg(1) = 1.3;
  t.eqarg(2) = -0.4;
  t.cellphase.resize(n, 2);
  for (int k = 1; k <= n; ++k) {
    t.cellphase(k, 1) = 0.02 * k;
    t.cellphase(k, 2) = -0.01 * k;
  }
  return t;
}

TdbhStr database(int n) {
  TdbhStr s = string_of<TdbhStr>(n);
  s.wseoffset = -0.05;
  s.ncon = 2;
  s.wse_amp.resize(n, 2);
  s.wse_phase.resize(n, 2);
  for (int k = 1; k <= n; ++k) {
    s.wse_amp(k, 1) = 0.3 + 0.01 * k;
    s.wse_amp(k, 2) = 0.1;
    s.wse_phase(k, 1) = 0.5 + 0.1 * k;
    s.wse_phase(k, 2) = 1.5;
  }
  s.con_nodal = Array1<double>(2);
  s.con_eqarg = Array1<double>(2);
  s.con_speed = Array1<double>(2);
  s.con_nodal(1) = 1.02;
  s.con_nodal(2) = 0.9;
  s.con_eqarg(1) = 0.3;
  s.con_eqarg(2) = 2.0;
  s.con_speed(1) = 0.5058680;
  s.con_speed(2) = 0.2588;
  return s;
}

// The level the forcing imposes at each string's middle cell equals the "tide" of that string
// alone, at any time and ramp: one function serves both, nodal factors, equilibrium arguments
// and the hours from the start of the year included.
TEST(BoundWseEval, EachStringsTideIsTheLevelItImposes) {
  const double time_ref = 24.0 * 59.0;
  const Array1<double> h(10, 5.0);
  for (const double t : {0.0, 3.25, 17.5}) {
    for (const double ramp : {1.0, 0.4}) {
      Boundaries a;
      a.tid_str.push_back(tidal(5, 0.2));
      bound_eval(a, t, ramp, h, time_ref);
      EXPECT_NEAR(bound_wse_eval(a, t * 3600.0, ramp, time_ref), a.tid_str[0].wsecell(2), 1e-9);
      Boundaries b;
      b.tdbh_str.push_back(database(4));
      bound_eval(b, t, ramp, h, time_ref);
      EXPECT_NEAR(bound_wse_eval(b, t * 3600.0, ramp, time_ref), b.tdbh_str[0].wsecell(2), 1e-9);
      Boundaries c;
      HStr s = string_of<HStr>(3);
      s.ntimes = 3;
      s.times = Array1<double>(3);
      s.wsevals = Array1<double>(3);
      for (int k = 1; k <= 3; ++k) {
        s.times(k) = 10.0 * (k - 1);
        s.wsevals(k) = 0.1 * k * k;
      }
      s.wseoffset = 0.05;
      c.h_str.push_back(s);
      bound_eval(c, t, ramp, h, time_ref);
      EXPECT_NEAR(bound_wse_eval(c, t * 3600.0, ramp, time_ref), c.h_str[0].wsecell(1), 1e-9);
    }
  }
}

TEST(BoundWseEval, MeanOverTheStringsAndItsEdgeCases) {
  const Array1<double> h(10, 5.0);
  // A tidal string with an offset of 0.5 m and no constituents.
  Boundaries a;
  TidStr t = string_of<TidStr>(5);
  t.wseoffset = 0.5;
  a.tid_str.push_back(t);
  EXPECT_DOUBLE_EQ(bound_wse_eval(a, 7200.0, 1.0, 0.0), 0.5);
  EXPECT_DOUBLE_EQ(bound_wse_eval(a, 7200.0, 0.0, 0.0), 0.02);  // initial level of cell 2 of 5
  // Four cells take cell 2 too; one cell takes its only cell.
  a.tid_str[0] = string_of<TidStr>(4);
  EXPECT_DOUBLE_EQ(bound_wse_eval(a, 0.0, 0.0, 0.0), 0.02);
  a.tid_str[0] = string_of<TidStr>(1);
  EXPECT_DOUBLE_EQ(bound_wse_eval(a, 0.0, 0.0, 0.0), 0.01);
  // A single water level of 1.2 m beside the tidal string of 0.5 m: their mean.
  a.tid_str[0] = t;
  HStr s = string_of<HStr>(3);
  s.wseconst = 1.2;
  a.h_str.push_back(s);
  EXPECT_DOUBLE_EQ(bound_wse_eval(a, 0.0, 1.0, 0.0), 0.85);
  // Flux strings alone: no level.
  Boundaries q;
  q.q_str.push_back(string_of<QStr>(3));
  EXPECT_EQ(bound_wse_eval(q, 3600.0, 1.0, 0.0), 0.0);
  // Nothing of the records changes.
  Boundaries c;
  c.h_str.push_back(s);
  bound_wse_eval(c, 3600.0, 1.0, 0.0);
  EXPECT_EQ(c.h_str[0].wsecell.size(), 0);
}

}  // namespace
}  // namespace kav
