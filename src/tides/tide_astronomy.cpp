// Orbital elements, nodal factors and equilibrium arguments of the 37 constituents.
#include <cmath>
#include <numbers>

#include "core/clock.h"
#include "tides/tides.h"
#include "tides/tides_internal.h"

namespace kav {

namespace {

// Degrees-to-radians factor. The helpers below take and return degrees, so every formula in this
// file works in the unit the tables use.
constexpr double kRad = std::numbers::pi / 180.0;

double sind(double a) {
  return std::sin(a * kRad);
}
double cosd(double a) {
  return std::cos(a * kRad);
}
double tand(double a) {
  return std::tan(a * kRad);
}
// Returns the principal value in (-90, 90) degrees. The quadrant is lost here; tide_arctan
// restores it when its flag asks for that.
double atand(double a) {
  return std::atan(a) / kRad;
}

// Leap days between 1 January 1900 and 1 January of `year` (negative before 1900), Gregorian:
// 1900 itself has no 29 February, 2000 has one.
double leap_days_since_1900(int year) {
  // Subtracting the 365-day years from the Julian-day gap leaves the leap days. Year 2001: the gap
  // is 101 * 365 + 25 days, so the result is 25. Year 1850: the gap is -(50 * 365 + 12), so the
  // result is -12.
  return static_cast<double>(julian_day_number(year, 1, 1) - julian_day_number(1900, 1, 1)) -
         365.0 * (year - 1900);
}

}  // namespace

double tide_angle(double a) {
  // trunc rounds toward zero, so the remainder keeps the sign of a. For a = 725 this gives 5; for
  // a = -30 it gives -30, which the next line lifts to 330.
  double r = a - 360.0 * std::trunc(a / 360.0);
  if (r < 0.0) r += 360.0;
  // A tiny negative remainder can round up to 360 itself.
  if (r >= 360.0) r -= 360.0;
  return r;
}

double tide_arctan(double y, double x, int flag) {
  // Handled first so the division below never sees x = 0. y = 0 with x = 0 has no direction and
  // yields 0.
  if (x == 0.0) {
    if (y > 0.0) return 90.0;
    if (y < 0.0) return 270.0;
    return 0.0;
  }
  const double a = atand(y / x);
  if (flag == 0) return a;
  // Second and third quadrants. For y = 1, x = -1, atand gives -45, which becomes 135.
  if (x < 0.0) return a + 180.0;
  // Fourth quadrant, lifted into (270, 360]. y = -1, x = 1 gives 315; y = 0 with x > 0 gives
  // exactly 360, not 0.
  if (y <= 0.0) return a + 360.0;
  return a;
}

double tide_day_of_year(int year, int month, int day) {
  // Counts days by the difference of Julian day numbers plus one. 1 January gives 1; 1 March 2000
  // gives 61.
  return static_cast<double>(julian_day_number(year, month, day) - julian_day_number(year, 1, 1) +
                             1);
}

TideOrbit tide_orbit(int year, double day, double hour) {
  // Years of 365 days since 1900 plus the days since 1 January 1900 that they leave out.
  const double y = year - 1900.0;
  // With this dd, 365 * y + dd counts the days since 1 January 1900. For day 1 of 2001, y is 101
  // and dd is 0 + 25.
  const double dd = day - 1.0 + leap_days_since_1900(year);
  const double H = hour;
  TideOrbit o;
  // The rates are negative, so N decreases as time advances, unlike p, h, p1 and s.
  o.N = tide_angle(259.15607 - 19.328186 * y - 0.052953932 * dd - 0.002206414 * H);
  o.p = tide_angle(334.38373 + 40.662464 * y + 0.11140402 * dd + 0.004641834 * H);
  // acos already returns a value in [0, 180]; tide_angle only guarantees the same range as the
  // other stored angles.
  o.I = tide_angle(std::acos(0.9136949 - 0.0356926 * cosd(o.N)) / kRad);
  o.nu = std::asin(0.0897056 * sind(o.N) / sind(o.I)) / kRad;
  // The arctangent folds N/2 past 90 degrees by 180, so xi comes out near 360 for N above
  // 180; only whole multiples of xi enter the arguments, and the small signed value reads best.
  double xi = o.N - 2.0 * atand(0.64412 * tand(o.N / 2.0)) - o.nu;
  // Shifts xi into [-180, 180). For example, 355 becomes tide_angle(535) - 180, which is -5.
  xi = tide_angle(xi + 180.0) - 180.0;
  o.xi = xi;
  o.pc = tide_angle(o.p - o.xi);
  o.h = tide_angle(280.1895 - 0.23872499 * y + 0.9856473 * dd + 0.04106864 * H);
  o.p1 = tide_angle(281.22086 + 0.01717836 * y + 0.000047064 * dd + 0.000001961 * H);
  o.s = tide_angle(277.02563 + 129.38483 * y + 13.176396 * dd + 0.54901654 * H);
  // Because atand gives the principal value, nu' stays within (-90, 90).
  o.nup = atand(sind(o.nu) / (cosd(o.nu) + 0.334766 / sind(2.0 * o.I)));
  const double sinI = sind(o.I);
  // The halving happens after the arctangent, so nu'' stays within (-45, 45).
  o.nupp = atand(sind(2.0 * o.nu) / (cosd(2.0 * o.nu) + 0.0726184 / (sinI * sinI))) / 2.0;
  return o;
}

// Every factor comes from a single tide_orbit call at the given time. Each factor depends on I,
// and K1 and K2 also depend on nu. Each base factor is a trigonometric expression divided by a
// fixed constant.
Array1<double> tide_nodal_factors(int year, double day, double hour) {
  const TideOrbit o = tide_orbit(year, day, hour);
  const double sinI = sind(o.I);
  const double sin2I = sind(2.0 * o.I);
  const double cosHalf = cosd(o.I / 2.0);
  const double sinHalf = sind(o.I / 2.0);

  const double fM2 = std::pow(cosHalf, 4) / 0.91544;
  const double fO1 = sinI * cosHalf * cosHalf / 0.37988;
  const double fOO1 = sinI * sinHalf * sinHalf / 0.0164;
  const double fJ1 = sin2I / 0.7214;
  const double fMM = (0.6666667 - sinI * sinI) / 0.5021;
  const double fMF = sinI * sinI / 0.1578;
  const double fM3 = std::pow(cosHalf, 6) / 0.8758;
  const double fK1 = std::sqrt(0.8965 * sin2I * sin2I + 0.6001 * sin2I * cosd(o.nu) + 0.1006);
  const double fK2 = 0.001 + std::sqrt(19.0444 * std::pow(sinI, 4) +
                                       2.7702 * sinI * sinI * cosd(2.0 * o.nu) + 0.0981);

  // Constituents without a lunar nodal modulation keep 1. M1 and L2 do vary with the node, but
  // the table carries them at 1 too; a factor of 0 would silence them altogether.
  Array1<double> f(tide_ncons, 1.0);
  for (int k : {tide_m2, tide_n2, tide_nu2, tide_mu2, tide_2n2, tide_lambda2, tide_msf, tide_2sm2,
                tide_ms4})
    f(k) = fM2;
  // A compound constituent takes the product of its parts' factors. MN4 gets fM2 squared because
  // N2 shares M2's factor.
  f(tide_m4) = f(tide_mn4) = fM2 * fM2;
  f(tide_m6) = fM2 * fM2 * fM2;
  f(tide_m8) = fM2 * fM2 * fM2 * fM2;
  f(tide_k1) = fK1;
  f(tide_mk3) = fM2 * fK1;
  f(tide_2mk3) = fM2 * fM2 * fK1;
  f(tide_k2) = fK2;
  for (int k : {tide_o1, tide_rho1, tide_q1, tide_2q1}) f(k) = fO1;
  f(tide_oo1) = fOO1;
  f(tide_j1) = fJ1;
  f(tide_mm) = fMM;
  f(tide_mf) = fMF;
  f(tide_m3) = fM3;
  return f;
}

Array1<double> tide_equilibrium_args(int year, double day, double start_hour, double mid_hour) {
  const TideOrbit a = tide_orbit(year, day, start_hour);  // astronomical part
  const TideOrbit n = tide_orbit(year, day, mid_hour);    // nodal corrections
  // Hour 0 gives T = 180, and hour 12 gives 360, which reduces to 0.
  const double T = tide_angle(180.0 + 15.0 * start_hour);
  const double s = a.s, p = a.p, h = a.h, p1 = a.p1;
  const double xi = n.xi, nu = n.nu, nup = n.nup, nupp = n.nupp, I = n.I, pc = n.pc;
  // Each M2-type argument adds u times its lunar order: M4 adds 4u, and 2SM2 subtracts 2u.
  const double u = xi - nu;  // the M2-type nodal phase, per unit of lunar order

  // Flag 1 keeps Qa in (0, 360] by quadrant. Only M1 uses it.
  const double Qa =
      tide_arctan((5.0 * cosd(I) - 1.0) * sind(pc), (7.0 * cosd(I) + 1.0) * cosd(pc), 1);
  const double tanHalf = tand(I / 2.0);
  // Only L2 uses R.
  const double R = atand(sind(2.0 * pc) / (0.16666667 / (tanHalf * tanHalf) - cosd(2.0 * pc)));

  Array1<double> V(tide_ncons);
  V(tide_m2) = 2.0 * (T - s + h) + 2.0 * u;
  V(tide_s2) = 2.0 * T;
  V(tide_n2) = 2.0 * (T + h) - 3.0 * s + p + 2.0 * u;
  V(tide_k1) = T + h - 90.0 - nup;
  V(tide_m4) = 4.0 * (T - s + h) + 4.0 * u;
  V(tide_o1) = T - 2.0 * s + h + 90.0 + 2.0 * xi - nu;
  V(tide_m6) = 6.0 * (T - s + h) + 6.0 * u;
  V(tide_mk3) = 3.0 * (T + h) - 2.0 * s - 90.0 + 2.0 * u - nup;
  V(tide_s4) = 4.0 * T;
  V(tide_mn4) = 4.0 * (T + h) - 5.0 * s + p + 4.0 * u;
  V(tide_nu2) = 2.0 * T - 3.0 * s + 4.0 * h - p + 2.0 * u;
  V(tide_s6) = 6.0 * T;
  V(tide_mu2) = 2.0 * (T + 2.0 * (h - s)) + 2.0 * u;
  V(tide_2n2) = 2.0 * (T - 2.0 * s + h + p) + 2.0 * u;
  V(tide_oo1) = T + 2.0 * s + h - 90.0 - 2.0 * xi - nu;
  V(tide_lambda2) = 2.0 * T - s + p + 180.0 + 2.0 * u;
  V(tide_s1) = T;
  V(tide_m1) = T - s + h - 90.0 + u + Qa;
  V(tide_j1) = T + s + h - p - 90.0 - nu;
  V(tide_mm) = s - p;
  V(tide_ssa) = 2.0 * h;
  V(tide_sa) = h;
  V(tide_msf) = 2.0 * (s - h);
  V(tide_mf) = 2.0 * s - 2.0 * xi;
  V(tide_rho1) = T + 3.0 * (h - s) - p + 90.0 + 2.0 * xi - nu;
  V(tide_q1) = T - 3.0 * s + h + p + 90.0 + 2.0 * xi - nu;
  V(tide_t2) = 2.0 * T - h + p1;
  V(tide_r2) = 2.0 * T + h - p1 + 180.0;
  V(tide_2q1) = T - 4.0 * s + h + 2.0 * p + 90.0 + 2.0 * xi - nu;
  V(tide_p1) = T - h + 90.0;
  V(tide_2sm2) = 2.0 * (T + s - h) - 2.0 * u;
  V(tide_m3) = 3.0 * (T - s + h) + 3.0 * u;
  V(tide_l2) = 2.0 * (T + h) - s - p + 180.0 + 2.0 * u - R;
  V(tide_2mk3) = 3.0 * (T + h) - 4.0 * s + 90.0 + 4.0 * u + nup;
  V(tide_k2) = 2.0 * (T + h) - 2.0 * nupp;
  V(tide_m8) = 8.0 * (T - s + h) + 8.0 * u;
  V(tide_ms4) = 2.0 * (2.0 * T - s + h) + 2.0 * u;
  // The raw sums may be negative or exceed 360. All 37 values are reduced to [0, 360) here.
  for (double& v : V) v = tide_angle(v);
  return V;
}

}  // namespace kav
