// Julian days against known day numbers (astronomical tables: JD 2451545.0 is 2000-01-01 12:00,
// JD 0.0 is 4713 BC January 1 12:00 in the Julian calendar, 1582-10-04 is followed by
// 1582-10-15).
#include <gtest/gtest.h>

#include "kora/kora.h"

namespace kav {
namespace {

// Era is true for years AD and false for years BC; the table pairs {false, 4713, 1, 1, 12} with JD
// 0.0, the start of the count.
struct Date {
  bool era;
  int year, month, day, hour, minute, second;
};

struct Known {
  Date date;
  double julian;
};

// Julian days begin at noon, so a date at midnight ends in .5. The pairs 1582-10-04 / 1582-10-15
// and 1 BC-12-31 / AD 1-01-01 are each one day apart: the calendar skips ten days and has no year
// zero. 2024-02-29 is a leap day.
const Known known[] = {
    {{true, 2014, 11, 14, 0, 0, 0}, 2456975.5}, {{true, 2000, 1, 1, 12, 0, 0}, 2451545.0},
    {{false, 4713, 1, 1, 12, 0, 0}, 0.0},       {{true, 1582, 10, 15, 0, 0, 0}, 2299160.5},
    {{true, 1582, 10, 4, 0, 0, 0}, 2299159.5},  {{true, 1, 1, 1, 0, 0, 0}, 1721423.5},
    {{false, 1, 12, 31, 0, 0, 0}, 1721422.5},   {{true, 1900, 3, 1, 6, 0, 0}, 2415079.75},
    {{true, 2000, 1, 1, 18, 0, 0}, 2451545.25}, {{true, 1858, 11, 17, 0, 0, 0}, 2400000.5},
    {{true, 2024, 2, 29, 0, 0, 0}, 2460369.5},  {{false, 1582, 10, 10, 0, 0, 0}, 1143879.5},
};

TEST(KoraCalendar, DatesGiveTheirJulianDaysAndBack) {
  for (const Known& k : known) {
    const Date& d = k.date;
    // Preset to -1 so that a call which reports success without writing the output is caught by
    // the next check.
    double jd = -1.0;
    EXPECT_EQ(kr_calendar_to_julian(d.era, d.year, d.month, d.day, d.hour, d.minute, d.second, jd),
              1);
    EXPECT_DOUBLE_EQ(jd, k.julian) << d.year << "-" << d.month << "-" << d.day;
    // Zeroed, so every field checked below must have been written by the reverse conversion.
    Date back{};
    EXPECT_EQ(kr_julian_to_calendar(back.era, back.year, back.month, back.day, back.hour,
                                    back.minute, back.second, k.julian),
              1);
    EXPECT_EQ(back.era, d.era) << k.julian;
    EXPECT_EQ(back.year, d.year) << k.julian;
    EXPECT_EQ(back.month, d.month) << k.julian;
    EXPECT_EQ(back.day, d.day) << k.julian;
    EXPECT_EQ(back.hour, d.hour) << k.julian;
    EXPECT_EQ(back.minute, d.minute) << k.julian;
    EXPECT_EQ(back.second, d.second) << k.julian;
  }
}

// October 5 and 14 of 1582 fall in the skipped days, and year 0 exists in neither era. Each is
// refused with -1, and jd keeps its preset 42.
TEST(KoraCalendar, DatesThatDoNotExistAreRefusedAndLeaveTheOutputAlone) {
  for (const Date& d : {Date{true, 1582, 10, 5, 0, 0, 0}, Date{true, 1582, 10, 14, 0, 0, 0},
                        Date{true, 0, 1, 1, 0, 0, 0}, Date{false, 0, 1, 1, 0, 0, 0}}) {
    double jd = 42.0;
    EXPECT_EQ(kr_calendar_to_julian(d.era, d.year, d.month, d.day, d.hour, d.minute, d.second, jd),
              -1);
    EXPECT_EQ(jd, 42.0);
  }
}

// The return values are not checked here: out-of-range fields are carried into the next unit.
// Month 13 of 2013 is January 2014, and day 0 of March 2014 is February 28, since 2014 is not a
// leap year.
TEST(KoraCalendar, FieldsOutsideTheirRangesCountOn) {
  double a = 0.0;
  double b = 0.0;
  kr_calendar_to_julian(true, 2013, 13, 1, 0, 0, 0, a);
  kr_calendar_to_julian(true, 2014, 1, 1, 0, 0, 0, b);
  EXPECT_EQ(a, b);
  kr_calendar_to_julian(true, 2014, 3, 0, 0, 0, 0, a);
  kr_calendar_to_julian(true, 2014, 2, 28, 0, 0, 0, b);
  EXPECT_EQ(a, b);
  kr_calendar_to_julian(true, 2014, 1, 1, 6, 30, 90, a);
  // 2456658.5 is 2014-01-01 00:00, 317 days before 2456975.5 (2014-11-14). The 90 seconds carry
  // into the minutes, giving 23490 s in all, divided by 86400 s per day.
  EXPECT_DOUBLE_EQ(a, 2456658.5 + (6 * 3600 + 30 * 60 + 90) / 86400.0);
}

// Each time lies under half a second before midnight and must round up to 00:00:00 of a real next
// day, across a month end (to 2014-11-01) and a year end (to 2015-01-01), rather than to 24:00:00
// of the day before.
TEST(KoraCalendar, TimesJustBeforeMidnightRoundIntoARealNextDay) {
  struct Case {
    double julian;
    Date date;
  };
  const double third = 1.0 / 3.0 / 86400.0;
  for (const Case& c : {Case{2456975.5 - third, {true, 2014, 11, 14, 0, 0, 0}},
                        Case{2456962.5 - 0.3 / 86400.0, {true, 2014, 11, 1, 0, 0, 0}},
                        Case{2457023.5 - 0.2 / 86400.0, {true, 2015, 1, 1, 0, 0, 0}}}) {
    Date d{};
    kr_julian_to_calendar(d.era, d.year, d.month, d.day, d.hour, d.minute, d.second, c.julian);
    // Year, month and day packed as yyyymmdd, so one comparison covers all three fields.
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day,
              c.date.year * 10000 + c.date.month * 100 + c.date.day)
        << c.julian;
    EXPECT_EQ(d.hour * 3600 + d.minute * 60 + d.second, 0) << c.julian;
  }
}

// The form with a status argument stores the status as well as returning it. Era 1 and era -1 both
// give the AD day, and year 0 gives -1 in both places.
TEST(KoraCalendar, ModelFormTakesTheEraAsAnyNonzeroValue) {
  double jd = 0.0;
  kr_status status = 0;
  EXPECT_EQ(kr_calendar_to_julian(1, 2014, 11, 14, 0, 0, 0, jd, status), 1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(jd, 2456975.5);
  EXPECT_EQ(kr_calendar_to_julian(-1, 2014, 11, 14, 0, 0, 0, jd, status), 1);
  EXPECT_EQ(jd, 2456975.5);
  EXPECT_EQ(kr_calendar_to_julian(0, 0, 1, 1, 0, 0, 0, jd, status), -1);
  EXPECT_EQ(status, -1);
}

}  // namespace
}  // namespace kav
