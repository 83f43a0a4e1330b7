/*
 * Checks the unit converter. It tests the scale unitconv_coef gives for named pairs, temperatures
 * that need an offset, round trips between every pair of units in each of the twelve kinds,
 * placeholder and error handling, and unitconv_vec on long and short arrays. Each test owns a
 * CapturedDiag, whose diag takes the converter's messages. The error rows search its screen text
 * for the wanted lines.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/fatal_error.h"
#include "core/units.h"
#include "support/captured_diag.h"

namespace kav {
namespace {

using testing::CapturedDiag;

TEST(UnitConversion, PublishedFactors) {
  CapturedDiag cd;
  struct {
    const char *from, *to;
    double scale;
  } cases[] = {
      {"ft", "m", 0.3048},
      {"m", "ft", 3.28084},
      {"knots", "m/s", 0.514444},
      {"hrs", "s", 3600},
      {"days", "hrs", 24},
      {"year", "days", 365},
      {"lb/yd^3", "kg/m^3", 0.593276},
      {"psi", "pa", 6894.76},
      {"psf", "pa", 47.8803},
      {"mb", "hpa", 1},
      {"l/hr", "m^3/s", 2.77778e-7},
      {"ml", "in^3", 0.0610237},
      {"nm", "m", 1852},
      {"M", "Meters", 1},
      {"tonUS", "TONUS", 1},
      {"ton", "kg", 1016.05},
      {"deg", "rad", 0.0174533},
      {"\xBA", "rad", 0.0174533},
      {"\xC2\xBA", "rad", 0.0174533},
      {"m ", "m", 1},
      {"cmps", "m/s", 0.01},
      {"cyd", "m^3/s", 0.764555 / 86400},
      {"g/cm^3", "kg/m^3", 1000},
      {"ft/s^2", "m/s^2", 0.3048},
      {"%", "ppt", 10},
      {"cu ft/s", "m^3/s", 0.0283168},
      {"gal", "l", 3.78541},
  };
  for (const auto& c : cases) {
    UnitPair p = unitconv_coef(cd.diag, c.from, c.to);
    // Scales run from about 1e-7 to 1e4, so the test compares ratios to 1 rather than differences.
    // Every pair here needs no offset.
    EXPECT_NEAR(p.scale / c.scale, 1.0, 1e-5) << c.from << " -> " << c.to;
    EXPECT_EQ(p.offset, 0.0);
  }
}

TEST(UnitConversion, Temperatures) {
  CapturedDiag cd;
  struct {
    const char *from, *to;
    double in, out;
  } cases[] = {
      {"\xBA"
       "f",
       "c", 212, 100},
      {"k", "f", 273.15, 32},
      {"c", "k", 0, 273.15},
      {"f", "f", 77.7, 77.7},
      {"r", "k", 491.67, 273.15},
      {"c", "r", 100, 671.67},
      {"fahrenheit", "kelvin", 32, 273.15},
  };
  for (const auto& c : cases) {
    double v = c.in;
    // unitconv_scal converts its value in place with both scale and offset. For example, 212 in
    // "f" becomes 100 in "c", and a unit converted to itself stays unchanged.
    unitconv_scal(cd.diag, c.from, c.to, v);
    EXPECT_NEAR(v, c.out, 1e-9) << c.from << " -> " << c.to;
  }
}

// Converting there and back is the identity for every pair of units of a kind.
TEST(UnitConversion, EveryPairIsInvertible) {
  CapturedDiag cd;
  // Row k holds the names of kind k in index order, so the name in column a must parse to index a
  // + 1. Row 0 is empty because kinds start at 1.
  const char* names[13][13] = {
      {},
      {"rad", "deg"},
      {"s", "min", "h", "d", "w", "y"},
      {"um", "mm", "cm", "m", "km", "in", "ft", "yd", "mi", "nm"},
      {"mmps", "cmps", "mps", "kph", "fps", "knot", "mph", "m/min", "m/hr", "ft/min", "ft/hr"},
      {"c", "f", "k", "r"},
      {"mg", "cg", "g", "kg", "oz", "lb", "ton"},
      {"g/cm^3", "g/m^3", "kg/m^3", "oz/gal", "oz/in^3", "lb/in^3", "lb/ft^3", "lb/yd^3",
       "ton/yd^3"},
      {"pa", "hpa", "kpa", "kg/cm^2", "kg/m^2", "mb", "bar", "mmhg", "inhg", "psf", "psi"},
      {"pph", "ppt", "ppm", "kg/kg"},
      {"m^3/s", "cmh", "cmd", "cfs", "cfh", "cfd", "ls", "lh", "ld", "cys", "cyh", "cyd"},
      {"mm^3", "cm^3", "m^3", "km^3", "in^3", "ft^3", "yd^3", "mi^3", "nm^3", "gal", "ml", "l"},
      {"m/s^2", "ft/s^2"},
  };
  for (int k = 1; k <= 12; ++k) {
    ASSERT_GT(unitconv_kind_size(k), 0);
    for (int a = 0; a < unitconv_kind_size(k); ++a) {
      UnitId id;
      // unitconv_parse returns 0 when it recognises the name.
      ASSERT_EQ(unitconv_parse(names[k][a], id), 0) << names[k][a];
      EXPECT_EQ(id.kind, k);
      EXPECT_EQ(id.index, a + 1) << names[k][a];
      for (int b = 0; b < unitconv_kind_size(k); ++b) {
        // Going there and back must return 123.456 within 1e-9, including when a equals b.
        double v = 123.456;
        unitconv_scal(cd.diag, names[k][a], names[k][b], v);
        unitconv_scal(cd.diag, names[k][b], names[k][a], v);
        EXPECT_NEAR(v, 123.456, 1e-9) << names[k][a] << " <-> " << names[k][b];
      }
    }
  }
}

TEST(UnitConversion, PlaceholdersAndErrors) {
  CapturedDiag cd;
  // When both sides are empty or placeholder names, the scale is 1. A placeholder paired with a
  // real unit is a mismatch, as the last error row shows.
  UnitPair p = unitconv_coef(cd.diag, "", "");
  EXPECT_EQ(p.scale, 1.0);
  p = unitconv_coef(cd.diag, "-", "!");
  EXPECT_EQ(p.scale, 1.0);

  struct {
    const char *from, *to, *line;
  } bad[] = {
      {" m", "m", "Unknown \"from\" unit type:  m"},
      {"furlong", "m", "Unknown \"from\" unit type: furlong"},
      {"m", "parsec", "Unknown \"to\" unit type: parsec"},
      {"m", "s", "\"To\" and \"from\" units do not match"},
      {"-", "m", "\"To\" and \"from\" units do not match"},
  };
  for (const auto& b : bad) {
    // A fresh capture for each row keeps only that row's messages on screen. The call writes the
    // general heading and the specific line, then throws FatalError.
    CapturedDiag e;
    EXPECT_THROW(unitconv_coef(e.diag, b.from, b.to), FatalError);
    EXPECT_NE(e.screen().find("ERROR: Unit conversion error"), std::string::npos);
    EXPECT_NE(e.screen().find(b.line), std::string::npos) << e.screen();
  }
}

TEST(UnitConversion, LargeArraysConvertLikeSmallOnes) {
  CapturedDiag cd;
  // The long and short arrays must convert to identical values, element by element, whatever path
  // a long array takes. The last element, 2500 ft, must become 762 m.
  std::vector<double> big(5001), small(10);
  for (size_t i = 0; i < big.size(); ++i) big[i] = 0.5 * static_cast<double>(i);
  for (size_t i = 0; i < small.size(); ++i) small[i] = 0.5 * static_cast<double>(i);
  unitconv_vec(cd.diag, "ft", "m", big);
  unitconv_vec(cd.diag, "ft", "m", small);
  for (size_t i = 0; i < small.size(); ++i) EXPECT_EQ(big[i], small[i]);
  EXPECT_DOUBLE_EQ(big[5000], 2500.0 * 0.3048);
}

}  // namespace
}  // namespace kav
