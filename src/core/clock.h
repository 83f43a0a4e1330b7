#pragma once
// Clocks, the model's day count and time strings.
//
// The day count ("Julian day" in messages and files) is days since 1899-12-30 00:00 with the
// time of day as a fraction, held in double precision so that a time of day survives a round
// trip to the second.
#include <string>

#include "core/diag.h"

namespace kav {

struct DateTime {
  int year = 0, month = 0, day = 0;
  int utc_offset_min = 0;  // carried, never used
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// CPU time used by the process (user plus system), seconds.
double time_cpu();
// Seconds since 1899-12-30 00:00 of the given local date and time, or of now.
double time_clock(const DateTime& t);
double time_clock();
DateTime local_date_time();
// A steady clock for elapsed times (immune to clock changes), seconds from an arbitrary origin.
double time_elapsed_clock();
// The same steady clock counted in ticks of 0.1 ms (10000 per second) and turned into seconds:
// readings are whole multiples of 0.0001 s.
double time_system_clock();

// Day number: 0 is 1899-12-30, 2 is 1900-01-01, 36526 is 2000-01-01 (Gregorian calendar).
int julian_day_number(int year, int month, int day);
void julian2date(int day_number, int& year, int& month, int& day);
double cal2julian(int year, int month, int day, int hour, int minute, int second);
// Rounds to the nearest second, carrying into the minute, hour and day.
void julian2cal(double jd, int& year, int& month, int& day, int& hour, int& minute, int& second);
// Month and day of a day of the year (1 = 1 January), Gregorian leap years; a day outside the
// year is fatal "Invalid Julien Day: ".
void julian_day_of_year(Diag& d, int year, int day_of_year, int& month, int& day);
// 0.5 - 0.5 cos(pi min(t,T)/T); 1 when T <= 0 (no ramp).
double ramp_cosine(double t, double T);

struct DateCode {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int status = 0;  // 0 read; -1 the code held only a year
};
// Integer date codes such as 2014111412 (YYYYMMDDhh) and their shorter forms. `hour` is the
// value kept when the code holds only a year.
DateCode parse_date_string(long long code, int hour = 0);

// "  YYYY-MM-DD" (12), "  YYYY-MM-DD hh:mm:ss" (21), "  YYYY-MM-DD hh:mm:ss.mmm" (25): the
// form follows from how many fields are given (3, 6 or 7). A result longer than `width` gives
// the warning "Could not convert calender to string in time_cal2str()" and blanks.
std::string time_cal2str(Diag& d, int width, int year, int month, int day, int hour = -1,
                         int minute = -1, int second = -1, int millisecond = -1);
// Elapsed time as " 12.500 s", " 1 min,   0.000 s", " 1 hrs,  2 min,   5.500 s" or
// "    1 days,  1 hrs,  1 min,   1.250 s". Negative or non-finite input is written as 0 s.
// A result longer than `width` gives the warning "Could not convert time to string in
// time_sec2str()" and blanks.
std::string time_sec2str(Diag& d, double seconds, int width = 40);

struct TimeParts {
  int days = 0, hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
};
// An elapsed time split as time_sec2str splits it: whole days, hours and minutes (each
// truncated), whole seconds and the rest rounded to the millisecond (half away from zero). A
// rest that rounds up is not carried: 59.9996 s is 59 s and 1000 ms. A negative time gives
// parts of its sign (-90 s is -1 min and -30 s); a time that is not finite, or whose day count
// does not fit an int, gives all zeros.
TimeParts time_sec2parts(double seconds);

}  // namespace kav
