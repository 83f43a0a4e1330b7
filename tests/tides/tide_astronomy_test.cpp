// The astronomy of the constituents: speeds against the rates of the arguments, the helpers,
// the calendar, and the run driver's cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/clock.h"
#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "tides/tides.h"

namespace kav {
namespace {

using testing::CapturedDiag;

int index_of(std::string_view name) {
  for (int k = 1; k <= tide_ncons; ++k)
    if (tide_constituent(k).name == name) return k;
  return 0;
}

// Difference of two angles in [-180, 180).
double angle_diff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d < -180.0) d += 360.0;
  if (d >= 180.0) d -= 360.0;
  return d;
}

// Rates of the mean longitudes in degrees per hour.
constexpr double kRateP = 0.004641834;  // lunar perigee

// The speed of a constituent is the rate of the astronomical part of its argument. Moving the
// start hour and holding the mid-run hour moves exactly that part. The M1 argument also holds
// the term Qa, taken with the nodal corrections, which turns with the lunar perigee.
TEST(TideAstronomy, SpeedsAreTheRatesOfTheArguments) {
  for (const auto& [year, day, hour] :
       {std::tuple{2000, 100.0, 5.0}, {1853, 1.0, 0.0}, {2049, 365.0, 23.0}}) {
    const double mid = hour + 48.0;
    const Array1<double> v0 = tide_equilibrium_args(year, day, hour, mid);
    const Array1<double> v1 = tide_equilibrium_args(year, day, hour + 1.0, mid);
    for (int k = 1; k <= tide_ncons; ++k) {
      const auto& c = tide_constituent(k);
      // One hour turns no constituent by more than 180 degrees beyond whole turns of 360.
      double rate = angle_diff(v1(k), v0(k));
      const double whole = std::round((c.speed - rate) / 360.0) * 360.0;
      rate += whole;
      if (c.name == "M1") rate += kRateP;
      EXPECT_NEAR(rate, c.speed, 1e-5) << c.name << " in " << year;
    }
  }
}

// The speeds also follow from the published rates alone: M2 = 2(T - s + h) and so on.
TEST(TideAstronomy, SpeedsFromMeanLongitudeRates) {
  constexpr double T = 15.0, s = 0.54901654, h = 0.04106864, p = kRateP, p1 = 0.000001961;
  const struct {
    const char* name;
    double speed;
  } cases[] = {
      {"M2", 2 * (T - s + h)},
      {"N2", 2 * (T + h) - 3 * s + p},
      {"L2", 2 * (T + h) - s - p},
      {"T2", 2 * T - h + p1},
      {"R2", 2 * T + h - p1},
      {"MSF", 2 * (s - h)},
      {"M1", T - s + h + p},
      {"J1", T + s + h - p},
      {"2Q1", T - 4 * s + h + 2 * p},
      {"MM", s - p},
      {"K2", 2 * (T + h)},
      {"2MK3", 3 * (T + h) - 4 * s},
  };
  for (const auto& c : cases) {
    const int k = index_of(c.name);
    ASSERT_GT(k, 0) << c.name;
    EXPECT_NEAR(tide_constituent(k).speed, c.speed, 1e-5) << c.name;
  }
}

TEST(TideAstronomy, ArctanByQuadrant) {
  const struct {
    double y, x;
    int flag;
    double want;
  } cases[] = {
      {0, 1, 1, 360},  {0, 1, 0, 0},    {1, 0, 1, 90},    {-1, 0, 1, 270}, {0, 0, 1, 0},
      {1, 1, 1, 45},   {1, -1, 1, 135}, {-1, -1, 1, 225}, {-1, 1, 1, 315}, {-1, 1, 0, -45},
      {1, -1, 0, -45}, {0, -2, 1, 180}, {3, 0, 0, 90},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(tide_arctan(c.y, c.x, c.flag), c.want, 1e-12)
        << "y " << c.y << " x " << c.x << " flag " << c.flag;
}

TEST(TideAstronomy, AngleReducedToOneTurn) {
  const struct {
    double a, want;
  } cases[] = {{0, 0}, {360, 0}, {-30, 330}, {725, 5}, {-720, 0}, {359.5, 359.5}, {-1e-17, 0}};
  for (const auto& c : cases) {
    const double r = tide_angle(c.a);
    EXPECT_NEAR(r, c.want, 1e-9) << c.a;
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 360.0);
  }
}

// 1900 and 2100 have no 29 February; 2000 has one.
TEST(TideAstronomy, DayOfYearIsGregorian) {
  const struct {
    int y, m, d;
    double want;
  } cases[] = {
      {1900, 3, 1, 60}, {2000, 3, 1, 61},    {2100, 3, 1, 60},    {1904, 3, 1, 61},
      {1900, 1, 1, 1},  {1900, 12, 31, 365}, {2000, 12, 31, 366}, {1850, 7, 2, 183},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tide_day_of_year(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
}

// The elements run on without a jump from the last day of one year to the first of the next:
// the day count behind them is the calendar's, in every year and across 1900. The yearly and
// the daily rates are rounded apart, which leaves steps of at most 3e-4 degrees at a new
// year; a day miscounted would move s by 13 degrees and h by 1.
TEST(TideAstronomy, OrbitContinuousAcrossYearEnds) {
  for (int year = 1801; year <= 2150; ++year) {
    const double days_before = julian_day_number(year, 1, 1) - julian_day_number(year - 1, 1, 1);
    const TideOrbit a = tide_orbit(year - 1, days_before + 1.0, 6.0);
    const TideOrbit b = tide_orbit(year, 1.0, 6.0);
    EXPECT_NEAR(angle_diff(a.s, b.s), 0.0, 1e-3) << year;
    EXPECT_NEAR(angle_diff(a.h, b.h), 0.0, 1e-3) << year;
    EXPECT_NEAR(angle_diff(a.N, b.N), 0.0, 1e-3) << year;
  }
}

// Hours past 24 are the next day's.
TEST(TideAstronomy, HoursCarryIntoDays) {
  const TideOrbit a = tide_orbit(1897, 40.0, 30.0);
  const TideOrbit b = tide_orbit(1897, 41.0, 6.0);
  EXPECT_NEAR(angle_diff(a.s, b.s), 0.0, 1e-6);
  EXPECT_NEAR(angle_diff(a.p, b.p), 0.0, 1e-6);
  EXPECT_NEAR(angle_diff(a.p1, b.p1), 0.0, 1e-6);
}

// M1 and L2 are nodally modulated tides, never silent: the table's rule gives them 1.
TEST(TideAstronomy, M1AndL2KeepFactorOne) {
  for (int year : {1850, 1867, 1900, 1932, 2000, 2099})
    for (double day : {1.0, 180.0}) {
      const Array1<double> f = tide_nodal_factors(year, day, 12.0);
      EXPECT_EQ(f(index_of("M1")), 1.0) << year;
      EXPECT_EQ(f(index_of("L2")), 1.0) << year;
    }
}

TEST(TideRunFactors, ScreenLinesAndLookupByName) {
  CapturedDiag c;
  Array1<std::string> names(3);
  names(1) = "M2";
  names(2) = "LAMBDA2";
  names(3) = "K1      ";  // trailing blanks as in fixed-width names
  Array1<double> speeds, f, v;
  tide_run_factors(c.d, 2014, 6, 15, 6.5, 30.0, names, speeds, f, v);
  EXPECT_EQ(c.screen(),
            " TIDAL FACTORS STARTING:  HR- 6.50,  DAY- 15,  MONTH-  6  YEAR- 2014\n"
            " FOR A RUN LASTING    30.00 DAYS\n");
  EXPECT_EQ(speeds(1), 28.984104);
  EXPECT_EQ(speeds(2), 29.455626);
  EXPECT_EQ(speeds(3), 15.041069);
  const double doy = tide_day_of_year(2014, 6, 15);
  const Array1<double> fm = tide_nodal_factors(2014, doy, 6.5 + 12.0 * 30.0);
  const Array1<double> vm = tide_equilibrium_args(2014, doy, 6.5, 6.5 + 12.0 * 30.0);
  EXPECT_EQ(f(1), fm(index_of("M2")));
  EXPECT_EQ(v(2), vm(index_of("LDA2")));
  EXPECT_EQ(f(3), fm(index_of("K1")));
}

// A run of length 0 takes the factors of its start; a longer run those of its middle, so a
// run of 10 days from five days earlier gives the same factors.
TEST(TideRunFactors, FactorsAtTheMiddleOfTheRun) {
  CapturedDiag c;
  Array1<std::string> names(tide_ncons);
  for (int k = 1; k <= tide_ncons; ++k) names(k) = std::string(tide_run_name(k));
  Array1<double> s0, f0, v0, s1, f1, v1;
  tide_run_factors(c.d, 2000, 3, 15, 6.0, 0.0, names, s0, f0, v0);
  const Array1<double> at_start = tide_nodal_factors(2000, 75.0, 6.0);
  tide_run_factors(c.d, 2000, 3, 10, 6.0, 10.0, names, s1, f1, v1);
  for (int k = 1; k <= tide_ncons; ++k) {
    EXPECT_NEAR(f0(k), at_start(k), 1e-12) << names(k);
    EXPECT_NEAR(f1(k), f0(k), 1e-9) << names(k);
  }
  // Over a whole nodal cycle the factors do move: the run's middle matters.
  Array1<double> s2, f2, v2;
  tide_run_factors(c.d, 2000, 3, 15, 6.0, 9.3 * 365.25, names, s2, f2, v2);
  EXPECT_GT(std::abs(f2(index_of("K1")) - f0(index_of("K1"))), 0.05);
}

// Midnight at the end of a day is 00:00 of the next: runs that start at the same instant get
// the same arguments whichever day they count from, across leap days, 1900's missing
// 29 February and new years. A miscounted day would move M2 by about 24 degrees.
TEST(TideRunFactors, SameInstantFromEitherDay) {
  const struct {
    int y0, m0, d0, y1, m1, d1;
  } cases[] = {
      {1900, 2, 28, 1900, 3, 1},  {2000, 2, 29, 2000, 3, 1},  {2000, 2, 28, 2000, 2, 29},
      {2100, 2, 28, 2100, 3, 1},  {1852, 12, 31, 1853, 1, 1}, {1899, 12, 31, 1900, 1, 1},
      {1900, 12, 31, 1901, 1, 1}, {1897, 6, 30, 1897, 7, 1},
  };
  CapturedDiag c;
  Array1<std::string> names(tide_ncons);
  for (int k = 1; k <= tide_ncons; ++k) names(k) = std::string(tide_run_name(k));
  for (const auto& t : cases) {
    Array1<double> s0, f0, v0, s1, f1, v1;
    tide_run_factors(c.d, t.y0, t.m0, t.d0, 24.0, 1.0, names, s0, f0, v0);
    tide_run_factors(c.d, t.y1, t.m1, t.d1, 0.0, 1.0, names, s1, f1, v1);
    for (int k = 1; k <= tide_ncons; ++k) {
      // The yearly and daily rates of the elements are rounded apart: a few thousandths of a
      // degree at a new year.
      EXPECT_LE(std::abs(angle_diff(v0(k), v1(k))), 0.005)
          << names(k) << " " << t.y1 << "-" << t.m1 << "-" << t.d1;
      EXPECT_NEAR(f0(k), f1(k), 1e-6) << names(k);
    }
  }
  // The first of March is day 60 in 1900 and day 61 in 2000.
  Array1<double> s, f, v;
  tide_run_factors(c.d, 1900, 3, 1, 0.0, 0.0, names, s, f, v);
  EXPECT_EQ(v, tide_equilibrium_args(1900, 60.0, 0.0, 0.0));
  tide_run_factors(c.d, 2000, 3, 1, 0.0, 0.0, names, s, f, v);
  EXPECT_EQ(v, tide_equilibrium_args(2000, 61.0, 0.0, 0.0));
}

TEST(TideRunFactors, UnknownNameIsFatal) {
  CapturedDiag c;
  Array1<std::string> names(1);
  names(1) = "LDA2";  // the run list spells it LAMBDA2
  Array1<double> speeds, f, v;
  EXPECT_THROW(tide_run_factors(c.d, 2000, 1, 1, 0.0, 0.0, names, speeds, f, v), FatalError);
  EXPECT_NE(c.screen().find("ERROR: Constituent not found"), std::string::npos) << c.screen();
}

TEST(TideRunFactors, DateOutsideTheCalendarIsFatal) {
  const struct {
    int m, d;
    const char* text;
  } cases[] = {{0, 1, "Invalid month"}, {13, 1, "Invalid month"}, {2, 30, "Invalid day"},
               {2, 29, "Invalid day"},  {4, 31, "Invalid day"},   {1, 0, "Invalid day"}};
  for (const auto& k : cases) {
    CapturedDiag c;
    Array1<std::string> names(1);
    names(1) = "M2";
    Array1<double> speeds, f, v;
    EXPECT_THROW(tide_run_factors(c.d, 2001, k.m, k.d, 0.0, 1.0, names, speeds, f, v), FatalError)
        << k.m << "/" << k.d;
    EXPECT_NE(c.screen().find(k.text), std::string::npos) << c.screen();
  }
}

}  // namespace
}  // namespace kav
