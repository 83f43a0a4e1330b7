/*
 * Reads process CPU time, the local date and time, and steady clocks, and converts between
 * calendar dates and the model's day count with integer arithmetic. julian_day_number and
 * julian2date are inverses about the same origin, and cal2julian and julian2cal add the time of
 * day as a fraction. split_elapsed serves both time_sec2parts and time_sec2str. The strings are
 * built with fort_i and fort_f and checked against the caller's width.
 */
#include "core/clock.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <ratio>

#include "core/fortran_format.h"

namespace kav {

double time_cpu() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // Whole seconds are added as integers before the microseconds are scaled, so no precision is
  // lost on the whole part.
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

DateTime local_date_time() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t tt = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&tt, &tm);
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  // tm_gmtoff is in seconds east of UTC; dividing by 60 truncates any odd seconds.
  t.utc_offset_min = static_cast<int>(tm.tm_gmtoff / 60);
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  // Taken from the same `now` as the calendar fields, so the milliseconds belong to the second
  // shown.
  t.millisecond =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return t;
}

double time_clock(const DateTime& t) {
  // For example, 2000-01-01 12:00:00 gives 86400 * 36526 + 43200 seconds.
  return 86400.0 * julian_day_number(t.year, t.month, t.day) + 3600.0 * t.hour + 60.0 * t.minute +
         t.second + 0.001 * t.millisecond;
}

double time_clock() {
  return time_clock(local_date_time());
}

double time_elapsed_clock() {
  using namespace std::chrono;
  // Only differences between two readings mean anything.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double time_system_clock() {
  using namespace std::chrono;
  using Ticks = duration<long long, std::ratio<1, 10000>>;
  // duration_cast truncates, so anything under 0.1 ms is dropped.
  const long long ticks = duration_cast<Ticks>(steady_clock::now().time_since_epoch()).count();
  return static_cast<double>(ticks) / 10000.0;
}

int julian_day_number(int year, int month, int day) {
  // Fliegel and Van Flandern, with truncating integer division.
  const long a = (month - 14) / 12;
  const long y = year, m = month;
  // January and February give a = -1 and count as late months of the year before. For 1900-01-01,
  // n = 2446809 + 336 - 50 + 1 - 32075 = 2415021, and subtracting 2415019 gives 2.
  long n = 1461 * (y + 4800 + a) / 4 + 367 * (m - 2 - 12 * a) / 12 -
           3 * ((y + 4900 + a) / 100) / 4 + day - 32075;
  return static_cast<int>(n - 2415019);
}

void julian2date(int day_number, int& year, int& month, int& day) {
  // 2483588 is 2415019 + 68569. It restores the offset that julian_day_number removed and adds the
  // constant this inverse needs, so day_number 2 gives back 1900-01-01.
  long l = static_cast<long>(day_number) + 2483588;
  const long k = 4 * l / 146097;
  l = l - (146097 * k + 3) / 4;
  const long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const long j = 80 * l / 2447;
  day = static_cast<int>(l - 2447 * j / 80);
  const long m = j / 11;
  month = static_cast<int>(j + 2 - 12 * m);
  year = static_cast<int>(100 * (k - 49) + i + m);
}

double cal2julian(int year, int month, int day, int hour, int minute, int second) {
  return ((hour / 24.0 + minute / 1440.0) + second / 86400.0) +
         static_cast<double>(julian_day_number(year, month, day));
}

void julian2cal(double jd, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  // Whole seconds since the day-count origin, rounded, then split exactly.
  const long long total = std::llround(jd * 86400.0);
  long long n = total / 86400;
  long long rem = total % 86400;
  // % truncates toward zero. For jd = -0.25, total is -21600, which becomes n = -1 and rem =
  // 64800: 18:00 of the day before.
  if (rem < 0) {
    rem += 86400;
    --n;
  }
  julian2date(static_cast<int>(n), year, month, day);
  hour = static_cast<int>(rem / 3600);
  minute = static_cast<int>((rem % 3600) / 60);
  second = static_cast<int>(rem % 60);
}

void julian_day_of_year(Diag& d, int year, int day_of_year, int& month, int& day) {
  // Each row holds the day of the year on which each month ends, common year first, then leap
  // year.
  static const int kCum[2][12] = {{31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                  {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int* cum = kCum[leap ? 1 : 0];
  // diag_error throws, so the search below only sees days 1 to 365 (or 366).
  if (day_of_year < 1 || day_of_year > cum[11]) {
    diag_error(
        d, {"Invalid Julien Day: ", list_record("Year: " + std::to_string(year) +
                                                ", Julein day: " + std::to_string(day_of_year))});
  }
  month = 12;
  // Picks the first month whose end reaches the day. Day 60 in a leap year meets cum[1] = 60, so
  // it gives month 2, day 60 - 31 = 29.
  for (int m = 0; m < 11; ++m) {
    if (cum[m] >= day_of_year) {
      month = m + 1;
      break;
    }
  }
  day = day_of_year - (month == 1 ? 0 : cum[month - 2]);
}

double ramp_cosine(double t, double T) {
  // Written as !(T > 0) so that a NaN T also gives 1.
  if (!(T > 0.0)) return 1.0;
  if (t >= T) return 1.0;
  return 0.5 - 0.5 * std::cos(M_PI * t / T);
}

DateCode parse_date_string(long long code, int hour) {
  DateCode r;
  r.hour = hour;
  auto digits = [](long long v, int from_right, int width) {
    long long p = 1;
    for (int k = 0; k < from_right; ++k) p *= 10;
    long long w = 1;
    for (int k = 0; k < width; ++k) w *= 10;
    return static_cast<int>((v / p) % w);
  };
  // A code up to 9998 is a bare year: month and day stay 0 and hour keeps the argument.
  if (code <= 9998) {
    r.year = static_cast<int>(code);
    r.status = -1;
    return r;
  }
  // The last six digits are month, day and hour in every other form (the month may be one
  // digit in the shortest form).
  r.hour = digits(code, 0, 2);
  r.day = digits(code, 2, 2);
  // For example, 11412 gives month 1, day 14, hour 12 of 2000.
  if (code <= 99998) {
    r.month = digits(code, 4, 1);
    r.year = 2000;
  } else if (code <= 999998) {
    r.month = digits(code, 4, 2);
    r.year = 2000;
  } else if (code <= 9999998) {
    r.month = digits(code, 4, 2);
    r.year = 2000 + digits(code, 6, 1);
  } else if (code <= 99999998) {
    r.month = digits(code, 4, 2);
    const int yy = digits(code, 6, 2);
    // For example, 14111412 gives yy = 14, so 2014-11-14 at 12 h; yy = 31 gives 1931.
    r.year = yy > 30 ? 1900 + yy : 2000 + yy;
  } else {
    r.month = digits(code, 4, 2);
    // For example, 2014111412 gives the year 2014 from the top four digits.
    r.year = digits(code, 6, 4);
  }
  return r;
}

std::string time_cal2str(Diag& d, int width, int year, int month, int day, int hour, int minute,
                         int second, int millisecond) {
  std::string s = "  " + fort_i(year, 4, 4) + "-" + fort_i(month, 2, 2) + "-" + fort_i(day, 2, 2);
  // The time is written only when second is given; hour and minute are not checked on their own.
  if (second >= 0) {
    s += " " + fort_i(hour, 2, 2) + ":" + fort_i(minute, 2, 2) + ":" + fort_i(second, 2, 2);
    if (millisecond >= 0) s += "." + fort_i(millisecond, 3, 3);
  }
  if (static_cast<int>(s.size()) > width) {
    diag_warning(d, {"Could not convert calender to string in time_cal2str()"});
    // A negative width gives an empty string.
    return std::string(static_cast<size_t>(width > 0 ? width : 0), ' ');
  }
  return s;
}

namespace {

// Whole days, hours and minutes of an elapsed time (each truncated toward zero) and the
// seconds left over.
struct ElapsedSplit {
  double days, hours, minutes, seconds;
};

ElapsedSplit split_elapsed(double t) {
  // Each later field subtracts the larger units already taken. For 90061.25 s this gives 1 day,
  // trunc(1.017) = 1 h, trunc(1.021) = 1 min and 1.25 s left.
  const double days = std::trunc(t / 86400.0);
  const double hours = std::trunc(t / 3600.0 - 24.0 * days);
  const double minutes = std::trunc(t / 60.0 - 1440.0 * days - 60.0 * hours);
  return {days, hours, minutes, t - 86400.0 * days - 3600.0 * hours - 60.0 * minutes};
}

}  // namespace

TimeParts time_sec2parts(double t) {
  TimeParts p;
  if (!std::isfinite(t)) return p;
  const ElapsedSplit e = split_elapsed(t);
  // The day count must fit an int before it is cast.
  if (std::fabs(e.days) > static_cast<double>(std::numeric_limits<int>::max())) return p;
  const double whole = std::trunc(e.seconds);
  p.days = static_cast<int>(e.days);
  p.hours = static_cast<int>(e.hours);
  p.minutes = static_cast<int>(e.minutes);
  p.seconds = static_cast<int>(whole);
  p.milliseconds = static_cast<int>(std::round((e.seconds - whole) * 1000.0));
  return p;
}

std::string time_sec2str(Diag& d, double t, int width) {
  // The time is clamped to 0 before splitting, so no field is negative.
  if (!std::isfinite(t) || t < 0.0) t = 0.0;
  const auto [days, hours, minutes, rest] = split_elapsed(t);
  const double s = std::trunc(rest) + std::round((rest - std::trunc(rest)) * 1000.0) / 1000.0;
  std::string r;
  const std::string secs = fort_f(s, 7, 3) + " s";
  // The largest unit that is at least 1 chooses which form is written.
  if (days >= 1.0) {
    r = fort_i(static_cast<long long>(days), 5) + " days, " +
        fort_i(static_cast<long long>(hours), 2) + " hrs, " +
        fort_i(static_cast<long long>(minutes), 2) + " min, " + secs;
  } else if (hours >= 1.0) {
    r = fort_i(static_cast<long long>(hours), 2) + " hrs, " +
        fort_i(static_cast<long long>(minutes), 2) + " min, " + secs;
  } else if (minutes >= 1.0) {
    r = fort_i(static_cast<long long>(minutes), 2) + " min, " + secs;
  } else {
    r = secs;
  }
  if (static_cast<int>(r.size()) > width) {
    diag_warning(d, {"Could not convert time to string in time_sec2str()"});
    return std::string(static_cast<size_t>(width > 0 ? width : 0), ' ');
  }
  return r;
}

}  // namespace kav
