// Speeds, nodal factors and equilibrium arguments of requested constituents for one run.
#include "core/clock.h"
#include "core/fortran_format.h"
#include "tides/tides.h"

namespace kav {

void tide_run_factors(Diag& d, int year, int month, int day, double hour, double length_days,
                      const Array1<std::string>& names, Array1<double>& speeds,
                      Array1<double>& factors, Array1<double>& args) {
  diag_screen(d, " TIDAL FACTORS STARTING:  HR-" + fort_f(hour, 5, 2) + ",  DAY-" + fort_i(day, 3) +
                     ",  MONTH-" + fort_i(month, 3) + "  YEAR-" + fort_i(year, 5));
  diag_screen(d, " FOR A RUN LASTING " + fort_f(length_days, 8, 2) + " DAYS");

  if (month < 1 || month > 12)
    diag_error(d, {"Invalid month for tidal factors: " + std::to_string(month)});
  const int next_month =
      month == 12 ? julian_day_number(year + 1, 1, 1) : julian_day_number(year, month + 1, 1);
  const int month_days = next_month - julian_day_number(year, month, 1);
  if (day < 1 || day > month_days)
    diag_error(d, {"Invalid day for tidal factors: " + std::to_string(year) + "-" +
                   std::to_string(month) + "-" + std::to_string(day)});

  const double doy = tide_day_of_year(year, month, day);
  // The nodal modulation varies slowly, so the middle of the run represents it best; the
  // astronomical arguments must refer to the run's start, from which its time is counted.
  const double mid_hour = hour + 12.0 * length_days;
  const Array1<double> f = tide_nodal_factors(year, doy, mid_hour);
  const Array1<double> V = tide_equilibrium_args(year, doy, hour, mid_hour);

  const int n = names.size();
  if (speeds.size() < n) speeds.resize(n);
  if (factors.size() < n) factors.resize(n);
  if (args.size() < n) args.resize(n);
  for (int i = 1; i <= n; ++i) {
    const std::string want = rtrim(names(i));
    int found = 0;
    for (int k = 1; k <= tide_ncons && found == 0; ++k)
      if (tide_run_name(k) == want) found = k;
    if (found == 0) diag_error(d, {"Constituent not found", "  Constituent: " + want});
    speeds(i) = tide_constituent(found).speed;
    factors(i) = f(found);
    args(i) = V(found);
  }
}

}  // namespace kav
