// Julian days: calendar dates to day numbers and back, and the read block size.
#include <cmath>

#include "kora/kora_private.h"

namespace kav {

kr_status kr_calendar_to_julian(bool era, int year, int month, int day, int hour, int minute,
                                int second, double& julian) {
  if (year == 0) return kr_failed;
  // The days that the Gregorian reform dropped.
  if (era && year == 1582 && month == 10 && day > 4 && day < 15) return kr_failed;
  const double y = era ? year : 1.0 - year;  // astronomical year: 1 BC is 0
  double jy = y;
  double jm = month + 1.0;
  if (month <= 2) {
    jy = y - 1.0;
    jm = month + 13.0;
  }
  double j = std::floor(std::floor(365.25 * jy) + std::floor(30.6001 * jm) + day + 1720995.0);
  if (day + 31.0 * (month + 12.0 * y) >= 588829.0) {
    const double a = std::floor(0.01 * jy);
    j += 2.0 - a + std::floor(0.25 * a);
  }
  double t = hour / 24.0 - 0.5;
  if (t < 0.0) {
    t += 1.0;
    j -= 1.0;
  }
  julian = j + (t + (minute + second / 60.0) / 60.0 / 24.0);
  return 1;
}

kr_status kr_julian_to_calendar(bool& era, int& year, int& month, int& day, int& hour, int& minute,
                                int& second, double julian) {
  // The civil day (midnight to midnight) and the time of day in whole seconds, rounded before
  // the date is formed, so that a time just before midnight rounds into a real next day.
  double z = std::floor(julian);
  double f = julian - z + 0.5;
  if (f >= 1.0) {
    f -= 1.0;
    z += 1.0;
  }
  const double s = f * 86400.0;
  double seconds = std::floor(s);
  if (s - seconds > 0.5) seconds += 1.0;  // a fraction of exactly one half stays down
  if (seconds >= 86400.0) {
    seconds -= 86400.0;
    z += 1.0;
  }
  double a = z;
  if (z >= 2299161.0) {
    const double alpha = std::floor((z - 1867216.0 - 0.25) / 36524.25);
    a = z + 1.0 + alpha - std::floor(0.25 * alpha);
  }
  const double b = a + 1524.0;
  const double c = std::floor(6680.0 + ((b - 2439870.0) - 122.1) / 365.25);
  const double d = std::floor(365.25 * c);
  const double e = std::floor((b - d) / 30.6001);
  day = static_cast<int>(std::floor((b - d) - std::floor(30.6001 * e)));
  month = static_cast<int>(e - 1.0);
  if (month > 12) month -= 12;
  year = static_cast<int>(c - 4715.0);
  if (month > 2) year -= 1;
  if (year <= 0) year -= 1;
  const int secs = static_cast<int>(seconds);
  hour = secs / 3600;
  minute = secs % 3600 / 60;
  second = secs % 60;
  era = year >= 0;
  if (year < 0) year = -year;
  return 1;
}

std::int64_t kr_get_read_block_size() {
  return krpGetReadBlockSize();
}

void kr_set_read_block_size(std::int64_t size) {
  krpSetReadBlockSize(size);
}

}  // namespace kav
