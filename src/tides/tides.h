#pragma once
// Tidal constituents: the built-in table of 37 constituents with a nodal factor and an
// equilibrium argument for every year from 1850 to 2050, and the astronomy that computes them
// for any run.
//
// Angles are in degrees, speeds in degrees per hour. Equilibrium arguments refer to the
// meridian of Greenwich and to the start of the time they are computed for; nodal factors are
// dimensionless.
#include <string>
#include <string_view>

#include "core/array.h"
#include "core/diag.h"

namespace kav {

inline constexpr int tide_ncons = 37;
// The years the built-in table covers.
inline constexpr int tide_table_first_year = 1850;
inline constexpr int tide_table_last_year = 2050;

// One entry of the constituent list. `species` is the number of cycles per day of the
// constituent's family (0 long-period, 1 diurnal, 2 semidiurnal, ... 8).
struct TideConstituent {
  std::string_view name;  // as the table names it: "M2", "LDA2"
  double speed;           // degrees per hour
  int species;
};

// Constituent k (1 to 37) of the fixed list.
const TideConstituent& tide_constituent(int k);

// Fills the 37 names (without padding blanks), speeds and species of the list, and the nodal
// factors and equilibrium arguments of `year`. A year outside 1850-2050 gets factor 1.0 and
// argument 0.0 for every constituent, without a message. Arrays shorter than 37 are resized.
void tide_const_table(int year, Array1<std::string>& names, Array1<double>& speeds,
                      Array1<int>& species, Array1<double>& factors, Array1<double>& args);

// ---- Astronomy for a run ----------------------------------------------------------------

// Orbital elements at a time, all in degrees: longitude of the moon's node N, lunar perigee p,
// obliquity of the lunar orbit I, nu, xi, corrected perigee pc = p - xi, mean longitude of the
// sun h, solar perigee p1, mean longitude of the moon s, and the K1 and K2 corrections nu' and
// nu''. N, p, I, pc, h, p1 and s lie in [0, 360); the others are small signed angles.
struct TideOrbit {
  double N = 0, p = 0, I = 0, nu = 0, xi = 0, pc = 0, h = 0, p1 = 0, s = 0, nup = 0, nupp = 0;
};

// `day` is the day of the year (1 January is 1, fractions allowed), `hour` hours after its
// 00:00 (may exceed 24).
TideOrbit tide_orbit(int year, double day, double hour);
// The 37 nodal factors at a time, in the order of the constituent list.
Array1<double> tide_nodal_factors(int year, double day, double hour);
// The 37 equilibrium arguments in [0, 360): the astronomical part at `start_hour` and the
// nodal corrections at `mid_hour`, both counted from 00:00 of `day`.
Array1<double> tide_equilibrium_args(int year, double day, double start_hour, double mid_hour);
// Day of the year (1 January is 1) in the Gregorian calendar. The month must be 1 to 12.
double tide_day_of_year(int year, int month, int day);
// Arctangent of y / x in degrees. Flag 0: the principal value. Flag 1: the angle in (0, 360]
// by quadrant, so y = 0 with x > 0 gives 360. x = 0 gives 90, 270 or 0 by the sign of y.
double tide_arctan(double y, double x, int flag);
// The angle reduced to [0, 360).
double tide_angle(double a);

// Speeds, nodal factors and equilibrium arguments of the requested constituents for a run that
// starts at `hour` of the given date and lasts `length_days`: the nodal factors and the nodal
// corrections are taken at the middle of the run, the astronomical arguments at its start.
// The names are those of the constituent list, except that the sixteenth is spelt "LAMBDA2".
// Writes two lines on the screen. An unknown name, a month outside 1-12 or a day outside its
// month is fatal.
void tide_run_factors(Diag& d, int year, int month, int day, double hour, double length_days,
                      const Array1<std::string>& names, Array1<double>& speeds,
                      Array1<double>& factors, Array1<double>& args);
// The name tide_run_factors knows constituent k (1 to 37) by.
std::string_view tide_run_name(int k);

}  // namespace kav
