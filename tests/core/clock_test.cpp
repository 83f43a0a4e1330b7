/*
 * Tests the calendar and clock helpers that convert between calendar dates and day numbers, format
 * dates and elapsed times as text, split elapsed seconds into parts and read the running clocks.
 * Day numbers count from 1899-12-30 as day 0, and fractional day numbers carry the time of day.
 * Bad input either stops the run with a FatalError or prints a warning and returns blanks, and
 * each test captures the screen output to check which.
 */
#include "core/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "core/fatal_error.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using testing::CapturedDiag;

// 1900-03-01 is day 61 because 1900 is not a leap year: January 1 is day 2, so March 1 is 2 + 31 +
// 28.
TEST(Calendar, DayNumbers) {
  struct {
    int y, m, d, n;
  } cases[] = {{1899, 12, 30, 0},    {1899, 12, 31, 1},   {1900, 1, 1, 2},
               {1900, 3, 1, 61},     {2000, 1, 1, 36526}, {2014, 11, 14, 41957},
               {2020, 2, 29, 43890}, {2100, 3, 1, 73110}};
  for (const auto& c : cases) {
    EXPECT_EQ(julian_day_number(c.y, c.m, c.d), c.n);
    int y, m, d;
    julian2date(c.n, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
  // Consecutive days run through every calendar date, Gregorian leap years included.
  for (int n = 0; n < 80000; ++n) {
    int y, m, d;
    julian2date(n, y, m, d);
    ASSERT_EQ(julian_day_number(y, m, d), n);
  }
}

TEST(Calendar, DatesWithSecondsRoundTripExactly) {
  struct {
    int y, mo, d, h, mi, s;
  } cases[] = {{2000, 1, 1, 12, 0, 0}, {2014, 11, 14, 10, 22, 33}, {2014, 11, 14, 23, 59, 59},
               {2020, 2, 29, 0, 0, 1}, {1899, 12, 30, 0, 0, 0},    {2049, 12, 31, 23, 59, 59}};
  for (const auto& c : cases) {
    const double jd = cal2julian(c.y, c.mo, c.d, c.h, c.mi, c.s);
    int y, mo, d, h, mi, s;
    julian2cal(jd, y, mo, d, h, mi, s);
    EXPECT_EQ(std::tie(y, mo, d, h, mi, s), std::tie(c.y, c.mo, c.d, c.h, c.mi, c.s));
  }
  // Noon on 2000-01-01 is day 36526 plus half a day.
  EXPECT_DOUBLE_EQ(cal2julian(2000, 1, 1, 12, 0, 0), 36526.5);
}

TEST(Calendar, DayOfYearFollowsGregorianLeapYears) {
  CapturedDiag cd;
  struct {
    int y, doy, m, d;
  } cases[] = {{2001, 60, 3, 1},    {2000, 60, 2, 29}, {1900, 60, 3, 1}, {2001, 365, 12, 31},
               {2004, 366, 12, 31}, {2001, 1, 1, 1},   {2001, 32, 2, 1}};
  for (const auto& c : cases) {
    int m, d;
    julian_day_of_year(cd.diag, c.y, c.doy, m, d);
    EXPECT_EQ(m, c.m) << c.y << " " << c.doy;
    EXPECT_EQ(d, c.d) << c.y << " " << c.doy;
  }
  // Day 366 of 2001, which is not a leap year, fails just as zero and negative days do.
  for (auto [y, doy] : {std::pair{2001, 366}, std::pair{2001, 0}, std::pair{2001, -5}}) {
    CapturedDiag e;
    int m, d;
    EXPECT_THROW(julian_day_of_year(e.diag, y, doy, m, d), FatalError);
    // The expected text must match the message exactly as it is printed, spelling included.
    EXPECT_NE(e.screen().find("Invalid Julien Day:"), std::string::npos);
  }
}

TEST(Calendar, RampCosine) {
  EXPECT_DOUBLE_EQ(ramp_cosine(0.0, 2.0), 0.0);
  EXPECT_NEAR(ramp_cosine(1.0, 2.0), 0.5, 1e-15);
  EXPECT_EQ(ramp_cosine(3.0, 2.0), 1.0);
  // A zero ramp length gives full weight at once instead of dividing by zero.
  EXPECT_EQ(ramp_cosine(0.0, 0.0), 1.0);  // no ramp
}

// A short code takes its century from its digits: 99 gives 1999, and 14, 4 or 0 give 2014, 2004 or
// 2000. A code of only four digits fails with status -1, and its hour is the second argument, 7.
TEST(Calendar, DateCodes) {
  struct {
    long long code;
    int y, m, d, h, status;
  } cases[] = {{2014111412, 2014, 11, 14, 12, 0}, {14111412, 2014, 11, 14, 12, 0},
               {99111412, 1999, 11, 14, 12, 0},   {4111412, 2004, 11, 14, 12, 0},
               {111412, 2000, 11, 14, 12, 0},     {11412, 2000, 1, 14, 12, 0},
               {1999, 1999, 0, 0, 7, -1}};
  for (const auto& c : cases) {
    DateCode r = parse_date_string(c.code, 7);
    EXPECT_EQ(std::tie(r.year, r.month, r.day, r.hour, r.status),
              std::tie(c.y, c.m, c.d, c.h, c.status))
        << c.code;
  }
}

TEST(TimeStrings, Forms) {
  CapturedDiag cd;
  EXPECT_EQ(time_cal2str(cd.diag, 100, 2014, 11, 14), "  2014-11-14");
  EXPECT_EQ(time_cal2str(cd.diag, 100, 2014, 11, 14, 5, 7, 9), "  2014-11-14 05:07:09");
  EXPECT_EQ(time_cal2str(cd.diag, 100, 2014, 11, 14, 5, 7, 9, 42), "  2014-11-14 05:07:09.042");
  // A days field appears only once the time reaches a whole day, while shorter times print just
  // the fields they need.
  EXPECT_EQ(time_sec2str(cd.diag, 0.0), "  0.000 s");
  EXPECT_EQ(time_sec2str(cd.diag, 12.5), " 12.500 s");
  EXPECT_EQ(time_sec2str(cd.diag, 60.0), " 1 min,   0.000 s");
  EXPECT_EQ(time_sec2str(cd.diag, 3725.5), " 1 hrs,  2 min,   5.500 s");
  EXPECT_EQ(time_sec2str(cd.diag, 86400.0), "    1 days,  0 hrs,  0 min,   0.000 s");
  EXPECT_EQ(time_sec2str(cd.diag, 90061.25), "    1 days,  1 hrs,  1 min,   1.250 s");
  EXPECT_TRUE(cd.screen().empty());
  // A speed computed from no elapsed time is infinite: it prints as zero, never crashes.
  EXPECT_EQ(time_sec2str(cd.diag, 1.0 / 0.0), "  0.000 s");
}

TEST(TimeStrings, TooNarrowGivesWarningAndBlanks) {
  CapturedDiag cd;
  // Twenty columns cannot hold a date with its time, so the result is twenty blanks and a warning
  // instead of cut text.
  EXPECT_EQ(time_cal2str(cd.diag, 20, 2014, 11, 14, 5, 7, 9), std::string(20, ' '));
  EXPECT_NE(cd.screen().find("Could not convert calender to string in time_cal2str()"),
            std::string::npos);
  EXPECT_EQ(time_sec2str(cd.diag, 3725.5, 10), std::string(10, ' '));
  EXPECT_NE(cd.screen().find("Could not convert time to string in time_sec2str()"),
            std::string::npos);
}

TEST(TimeStrings, PartsOfAnElapsedTime) {
  struct {
    double t;
    int days, hours, minutes, seconds, ms;
  } cases[] = {
      {0.0, 0, 0, 0, 0, 0},
      {59.999, 0, 0, 0, 59, 999},
      {59.9996, 0, 0, 0, 59, 1000},  // a rest that rounds up is not carried
      {60.0, 0, 0, 1, 0, 0},
      {3599.0, 0, 0, 59, 59, 0},
      {3600.0, 0, 1, 0, 0, 0},
      {3725.5, 0, 1, 2, 5, 500},
      {86399.0, 0, 23, 59, 59, 0},
      {86400.0, 1, 0, 0, 0, 0},
      {90061.25, 1, 1, 1, 1, 250},
      {1.0625, 0, 0, 0, 1, 63},  // 62.5 ms: half rounds away from zero
      {1.0e9, 11574, 1, 46, 40, 0},
      {-90.0, 0, 0, -1, -30, 0},
      {-3725.5, 0, -1, -2, -5, -500},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0, 0},
      {std::numeric_limits<double>::infinity(), 0, 0, 0, 0, 0},
      {1.0e15, 0, 0, 0, 0, 0},  // more days than an int holds
  };
  for (const auto& c : cases) {
    const TimeParts p = time_sec2parts(c.t);
    EXPECT_EQ(p.days, c.days) << c.t;
    EXPECT_EQ(p.hours, c.hours) << c.t;
    EXPECT_EQ(p.minutes, c.minutes) << c.t;
    EXPECT_EQ(p.seconds, c.seconds) << c.t;
    EXPECT_EQ(p.milliseconds, c.ms) << c.t;
  }
}

TEST(Clocks, SystemClockTicksInTenThousandthsOfASecond) {
  const double e0 = time_elapsed_clock();
  const double s0 = time_system_clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const double s1 = time_system_clock();
  const double e1 = time_elapsed_clock();
  // Each reading of the system clock falls on a whole ten-thousandth of a second, and over the
  // same 30 ms sleep it advances by no more than the elapsed clock.
  for (double s : {s0, s1}) EXPECT_NEAR(s * 1e4, std::round(s * 1e4), 1e-3) << s;
  EXPECT_GE(s1 - s0, 0.030 - 1e-4);
  EXPECT_LE(s1 - s0, e1 - e0 + 1e-4);
}

TEST(Clocks, AdvanceAndAgreeWithTheCalendar) {
  const DateTime now = local_date_time();
  const double t = time_clock(now);
  // The clock counts seconds from day 0, so dividing by 86400 lands within the current day, no
  // more than half a day from its midpoint.
  EXPECT_NEAR(t / 86400.0, julian_day_number(now.year, now.month, now.day) + 0.5, 0.5);
  EXPECT_GE(time_cpu(), 0.0);
  const double t0 = time_elapsed_clock();
  EXPECT_LE(t0, time_elapsed_clock());
}

}  // namespace
}  // namespace kav
