// Tidal, harmonic and tidal-station strings at set-up (tilt, phase lag along the string) and
// their levels over time.
#include <gtest/gtest.h>

#include <cmath>

#include "boundary/boundary.h"
#include "core/fatal_error.h"
#include "support/captured_diag.h"
#include "support/grids.h"
#include "support/temp_dir.h"

namespace kav {
namespace {

using testing::CapturedDiag;
using testing::TempDir;

// Converts degrees to radians, so a speed in degrees per hour becomes radians per hour, the unit
// that the hour-based times and lags below use.
constexpr double kTidalRad = 0.017453292519943295;

class BoundTidal : public ::testing::Test {
 protected:
  // A row of four 1 km cells on the south edge of a 4 by 2 grid, 10 m deep.
  BoundTidal() : g(testing::uniform_grid(4, 2, 1000.0)) {
    // A bed at -10 m gives 10 m of water under a level of 0, so the shallow-water celerity is
    // sqrt(9.81 * 10) = sqrt(98.1), about 9.90 m/s.
    for (int c = 1; c <= g.zb.size(); ++c) g.zb(c) = -10.0;
  }
  // Writes a cell-string file holding a 1, the cell count, then the ids. The file is named after
  // the string's position in tid_str once it has been added, so every string in one Boundaries
  // gets its own file.
  TidStr& add(Boundaries& b, const std::vector<int>& ids, bool tidal = true) {
    std::string t = "1\n" + std::to_string(ids.size()) + "\n";
    for (int id : ids) t += std::to_string(id) + " ";
    TidStr& r = bound_add_tidal(b);
    r.bidfile = tmp.write("s" + std::to_string(b.tid_str.size()) + ".bid", t + "\n");
    r.bidpath = "1";
    r.idnum = 1;
    r.idtype = 1;
    r.tidal = tidal;
    return r;
  }
  // Fills the constituent arrays in their 1-based layout. The names may be empty, and speeds and
  // phases are given in degrees and stored in radians.
  static void constituents(TidStr& r, const std::vector<std::string>& names,
                           const std::vector<double>& amp, const std::vector<double>& speed_deg,
                           const std::vector<double>& phase_deg) {
    r.nconst = static_cast<int>(amp.size());
    r.conname = names;
    r.amp.resize(r.nconst);
    r.speed.resize(r.nconst);
    r.phase.resize(r.nconst);
    for (int k = 1; k <= r.nconst; ++k) {
      r.amp(k) = amp[k - 1];
      r.speed(k) = speed_deg[k - 1] * kTidalRad;
      r.phase(k) = phase_deg[k - 1] * kTidalRad;
    }
  }
  // Reads r.cells, so it is valid only after bound_init has filled the string's cells.
  double x(const TidStr& r, int j) const { return g.x(r.cells(j)); }

  GridGeometry g;
  TempDir tmp;
  CapturedDiag cd;
};

TEST_F(BoundTidal, LagFollowsTheShallowWaterCelerityAlongTheIncidentDirection) {
  Boundaries b;
  TidStr& a = add(b, {1, 2, 3, 4});
  constituents(a, {}, {0.5, 0.2}, {28.984104, 15.041069}, {10.0, 20.0});
  a.tidal = false;
  a.wangle_card = 90.0;  // the tide runs along the grid's x axis
  TidStr& c = add(b, {1, 2, 3}, false);
  constituents(c, {}, {0.5}, {28.984104}, {10.0});
  bound_init(b, g, cd.d, BoundStart{});
  const TidStr& r = b.tid_str[0];
  ASSERT_EQ(r.cellphase.dim1(), 4);
  ASSERT_EQ(r.cellphase.dim2(), 2);
  const double hours_per_m = 1.0 / std::sqrt(98.1) / 3600.0;
  for (int j = 1; j <= 4; ++j) {
    // With four cells the middle one is the second, so the lags run -1, 0, 1, 2 cell spacings.
    const double dx = x(r, j) - x(r, 2);  // the middle cell is the second of four
    for (int k = 1; k <= 2; ++k)
      EXPECT_NEAR(r.cellphase(j, k), r.speed(k) * dx * hours_per_m, 1e-15) << j << " " << k;
  }
  EXPECT_NEAR(r.cellphase(3, 1) / r.speed(1), 1000.0 / std::sqrt(98.1) / 3600.0, 1e-15);
  EXPECT_NEAR(r.cellphase(3, 1) / r.speed(1), 0.028, 5e-4);
  // Without an incident direction every cell is in phase; each record has its own table.
  const TidStr& s = b.tid_str[1];
  ASSERT_EQ(s.cellphase.dim1(), 3);
  ASSERT_EQ(s.cellphase.dim2(), 1);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(s.cellphase(j, 1), 0.0);
}

// A gradient of 0.001 over 1000 m cells gives offsets of -1, 0 and +1 m for the first three cells,
// measured from the second cell.
TEST_F(BoundTidal, TiltIsTheGradientTimesTheDistanceFromTheMiddleCell) {
  Boundaries b;
  TidStr& a = add(b, {1, 2, 3, 4});
  constituents(a, {}, {0.5}, {28.984104}, {0.0});
  a.wsegradx = 0.001;
  TidStr& two = add(b, {1, 2});
  constituents(two, {}, {0.5}, {28.984104}, {0.0});
  bound_init(b, g, cd.d, BoundStart{});
  const TidStr& r = b.tid_str[0];
  EXPECT_NEAR(r.wseadj(1), -1.0, 1e-12);
  EXPECT_NEAR(r.wseadj(2), 0.0, 1e-12);
  EXPECT_NEAR(r.wseadj(3), 1.0, 1e-12);
  EXPECT_TRUE(r.wsecorr_on);
  EXPECT_EQ(r.wsecorr.size(), 4);
  EXPECT_EQ(r.wseinit.size(), 4);
  EXPECT_FALSE(b.tid_str[1].wsecorr_on);  // two cells: no along-boundary correction
}

TEST_F(BoundTidal, IncidentDirectionOverNoDepthIsFatalNamingTheBoundary) {
  Boundaries b;
  TidStr& a = add(b, {1, 2, 3});
  constituents(a, {}, {0.5}, {28.984104}, {0.0});
  a.wangle_card = 90.0;
  // An offset equal to the bed leaves zero depth and therefore zero celerity, which init must
  // reject before it divides by it.
  a.wseoffset = -10.0;  // the level of the bed: no water
  EXPECT_THROW(bound_init(b, g, cd.d, BoundStart{}), FatalError);
  EXPECT_NE(
      cd.screen().find("ERROR: Tidal boundary with an incident direction over no water depth"),
      std::string::npos);
  EXPECT_NE(cd.screen().find("  Boundary: Tidal 1, string 1 in "), std::string::npos);
}

// Least-squares fit of a mean and a cosine and a sine per speed to samples of a level.
std::vector<double> fit(const std::vector<double>& t, const std::vector<double>& z,
                        const std::vector<double>& w) {
  const size_t n = 1 + 2 * w.size();
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
  for (size_t s = 0; s < t.size(); ++s) {
    std::vector<double> row = {1.0};
    for (double om : w) {
      row.push_back(std::cos(om * t[s]));
      row.push_back(std::sin(om * t[s]));
    }
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) a[i][j] += row[i] * row[j];
      a[i][n] += row[i] * z[s];
    }
  }
  for (size_t i = 0; i < n; ++i) {
    for (size_t k = i + 1; k < n; ++k) {
      const double f = a[k][i] / a[i][i];
      for (size_t j = i; j <= n; ++j) a[k][j] -= f * a[i][j];
    }
  }
  std::vector<double> x(n);
  for (size_t i = n; i-- > 0;) {
    double s = a[i][n];
    for (size_t j = i + 1; j < n; ++j) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
  return x;
}

TEST_F(BoundTidal, HarmonicLevelsFitBackToTheCardsConstantsLessEachCellsLag) {
  Boundaries b;
  TidStr& a = add(b, {1, 2, 3, 4}, false);
  constituents(a, {}, {0.8, 0.3}, {28.984104, 15.041069}, {40.0, 300.0});
  a.wangle_card = 90.0;
  bound_init(b, g, cd.d, BoundStart{});
  const TidStr& r = b.tid_str[0];
  std::vector<double> times;
  std::vector<std::vector<double>> z(4);
  Array1<double> h(g.ncellsD, 10.0);
  for (int s = 0; s < 50; ++s) {
    // 50 samples spread evenly over 72 h cover several periods of both constituents, so the fit is
    // well conditioned.
    const double t = 72.0 * s / 49.0;
    bound_eval(b, t, 1.0, h);
    times.push_back(t);
    for (int j = 1; j <= 4; ++j) z[j - 1].push_back(r.wsecell(j));
  }
  const std::vector<double> w = {r.speed(1), r.speed(2)};
  for (int j = 1; j <= 4; ++j) {
    const std::vector<double> c = fit(times, z[j - 1], w);
    EXPECT_NEAR(c[0], 0.0, 1e-9);
    for (int k = 1; k <= 2; ++k) {
      const double amp = std::hypot(c[2 * k - 1], c[2 * k]);
      // A cos(wt - g) expands to A cos g cos wt + A sin g sin wt, so atan2 of the sine and cosine
      // coefficients recovers g.
      const double g_fit = std::atan2(c[2 * k], c[2 * k - 1]);  // A cos(wt - g)
      EXPECT_NEAR(amp, r.amp(k), 1e-9);
      const double want = r.phase(k) - r.cellphase(j, k);
      // The phases are compared modulo 2 pi, so a fitted phase that wraps past pi still matches.
      EXPECT_NEAR(std::remainder(g_fit - want, 2 * M_PI), 0.0, 1e-9) << j << " " << k;
    }
  }
}

TEST_F(BoundTidal, NodalLevelsDependOnTheAbsoluteTimeNotOnTheStartDay) {
  Boundaries jan, jul;
  for (Boundaries* b : {&jan, &jul}) {
    TidStr& a = add(*b, {1, 2, 3});
    constituents(a, {"M2", "K1"}, {0.8, 0.3}, {28.984104, 15.041069}, {40.0, 300.0});
  }
  BoundStart s;
  s.start_year = 2011;
  bound_init(jan, g, cd.d, s);
  bound_init(jul, g, cd.d, s);
  ASSERT_NE(jan.tid_str[0].nodal(1), 1.0);  // the year's factors are in use
  Array1<double> h(g.ncellsD, 10.0);
  // 181 days are January through June of the non-leap year 2011.
  const double july = 24.0 * 181.0;  // 1 July 2011, 00:00, in hours after 1 January
  for (double t : {4400.0, 4500.3, 5000.7}) {
    // The July run starts its clock 181 days later, so t - july on its clock is the same absolute
    // instant as t on the January clock. The levels then agree only if the nodal factors follow
    // absolute time.
    bound_eval(jan, t, 1.0, h, 0.0);
    bound_eval(jul, t - july, 1.0, h, july);
    EXPECT_NEAR(jan.tid_str[0].wsecell(2), jul.tid_str[0].wsecell(2), 1e-9) << t;
  }
}

TEST_F(BoundTidal, CurrentBoundaryOnADatabaseWithoutCurrentsStopsBeforeReadingIt) {
  // Each of these names must fail during validation, before any database file is opened.
  for (const std::string name : {"FES2004", "FES952", "FESTIVAL", "LEPROVOST"}) {
    SCOPED_TRACE(name);
    Boundaries b;
    TdbhvStr& r = bound_add_tdb_wse_vel(b);
    r.bidfile = tmp.write("v.bid", "1\n3\n1 2 3\n");
    r.bidpath = "1";
    r.idnum = 1;
    r.idtype = 1;
    r.dbname = name;
    r.dbpath = tmp.dir();
    CapturedDiag q;
    EXPECT_THROW(bound_init(b, g, q.d, BoundStart{}), FatalError);
    EXPECT_NE(q.screen().find("ERROR: Invalid Boundary Specified\n"
                              "  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases\n"
                              "  These databases do not contain velocities.\n"
                              "  Either change the boundary condition or select\n"
                              "  a the tidal database which contains current velocities\n"
                              "  such as ORCATD or MANTATIDE\n"),
              std::string::npos)
        << q.screen();
    // The missing-file message must not appear, which shows the error came before any file lookup.
    EXPECT_EQ(q.screen().find("tidal database file"), std::string::npos);
  }
  // The same database for the water level alone goes on to look for its files.
  Boundaries b;
  TdbhStr& r = bound_add_tdb_wse(b);
  r.bidfile = tmp.write("w.bid", "1\n3\n1 2 3\n");
  r.bidpath = "1";
  r.idnum = 1;
  r.idtype = 1;
  r.dbname = "FES2004";
  r.dbpath = tmp.dir();
  r.dbproj.horiz_datum = kDatumNad83;
  r.dbproj.horiz_system = kSystemGeographic;
  r.dbproj.horiz_units = kUnitsDegrees;
  BoundStart start;
  // Giving the grid the database's projection keeps a projection mismatch from being the first
  // failure, so the failure reached is the missing constituent file.
  start.grid_proj = r.dbproj;
  CapturedDiag q;
  EXPECT_THROW(bound_init(b, g, q.d, start), FatalError);
  EXPECT_NE(q.screen().find("Could not find tidal database file: " + tmp.dir() + "M2_fes2004.asc"),
            std::string::npos)
      << q.screen();
}

}  // namespace
}  // namespace kav
