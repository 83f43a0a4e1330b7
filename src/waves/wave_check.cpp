// A check of the wave fields on the flow grid through the forcing they would give: the cells
// where the radiation-stress forcing is not a number or implausibly large are shown with every
// field that enters it.
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "waves/wave_formulas.h"
#include "waves/waves.h"

namespace kav {

namespace {

constexpr double kCheckTwoPi = 6.283185307179586;

std::string line_of(const char* label, double v) {
  return list_record(std::string(label) + list_real(v));
}

}  // namespace

WaveStressCheck wave_stress_check(const WaveFields& w, const FlowState& f, const DerCoef& coef,
                                  int ncells, int ncellsD, double grav, Diag& d) {
  WaveStressCheck r;
  r.wavstrx.resize(ncellsD, 0.0);
  r.wavstry.resize(ncellsD, 0.0);
  // Dummy cells carry the stresses of their own fields, so that waves that run on unchanged
  // through an open boundary give no forcing beside it.
  Array1<double> sxx(ncellsD, 0.0), sxy(ncellsD, 0.0), syy(ncellsD, 0.0);
  for (int i = 1; i <= ncellsD; ++i) {
    const double kh = std::min(kCheckTwoPi * f.h(i) / w.Wlen(i), 10.0);
    const double E = grav * w.Whgt(i) * w.Whgt(i) / 16.0;
    const RadStress s = wave_rad_stress_point(E, wave_group_factor(kh), w.wunitx(i), w.wunity(i));
    sxx(i) = s.sxx;
    sxy(i) = s.sxy;
    syy(i) = s.syy;
  }
  for (int i = 1; i <= ncells; ++i) {
    const double x = -(der_gradx_cell(coef, i, sxx) + der_grady_cell(coef, i, sxy));
    const double y = -(der_gradx_cell(coef, i, sxy) + der_grady_cell(coef, i, syy));
    r.wavstrx(i) = x;
    r.wavstry(i) = y;
    // A cell whose own stresses are not numbers is reported too: a central difference leaves the
    // cell itself out of its stencil.
    const bool own = std::isnan(sxx(i)) || std::isnan(sxy(i)) || std::isnan(syy(i));
    if (!(own || std::isnan(x) || std::isnan(y) || std::abs(x) > 10.0 || std::abs(y) > 10.0))
      continue;
    r.cells.push_back(i);
    for (const std::string& line :
         {list_record("ERROR: Found NaN"), list_record("i:          " + list_int(i)),
          line_of("h(i):       ", f.h(i)), line_of("wavstrx(i): ", x), line_of("wavstry(i): ", y),
          line_of("whgt(i):    ", w.Whgt(i)), line_of("wunitx(i):  ", w.wunitx(i)),
          line_of("wunity(i):  ", w.wunity(i)), line_of("wlen(i):    ", w.Wlen(i)),
          line_of("wper(i):    ", w.Wper(i)), line_of("Sxx(i):     ", sxx(i)),
          line_of("Sxy(i):     ", sxy(i)), line_of("Syy(i):     ", syy(i)),
          std::string("  Press any key to continue")})
      diag_screen(d, line);
    console_read_line(d);
  }
  return r;
}

}  // namespace kav
