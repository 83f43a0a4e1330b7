#pragma once
// Small tidal databases written in the documented formats: an ADCIRC-format mesh with its
// constituent file, and regular-grid constituent files. Harmonic constants are given as the
// vector components A cos P and A sin P, so that fields linear in x and y have exact
// interpolated values.
#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tides/tides.h"

namespace kav::testing {

inline constexpr double kDeg = 0.017453292519943295;

// Amplitude and phase (degrees, 0..360) of the vector (c, s).
inline void amp_phase(double c, double s, double& a, double& p) {
  a = std::hypot(c, s);
  p = std::atan2(s, c) / kDeg;
  if (p < 0) p += 360.0;
}

// A field of harmonic constants: the two vector components at a point, for constituent k.
using Harmonic = std::function<void(int k, double x, double y, double& c, double& s)>;

// Speed (degrees per hour) of a constituent of the built-in list, by name.
inline double table_speed(const std::string& name) {
  for (int k = 1; k <= tide_ncons; ++k)
    if (tide_constituent(k).name == name) return tide_constituent(k).speed;
  return -1.0;
}

struct AdcircDb {
  std::vector<double> x, y;
  std::vector<std::array<int, 3>> elems;
  std::vector<std::string> names;
  std::vector<double> speeds;  // degrees per hour
  Harmonic wse, u, v;
  std::string velocity_records_override;  // written in place of both current records when set

  std::string grd() const {
    std::string t = "test database grid\n" + fmt::format("{} {}\n", elems.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i)
      t += fmt::format("{} {:.17g} {:.17g} 10.0\n", i + 1, x[i], y[i]);
    for (size_t e = 0; e < elems.size(); ++e)
      t += fmt::format("{} 3 {} {} {}\n", e + 1, elems[e][0], elems[e][1], elems[e][2]);
    return t;
  }
  std::string pairs(const Harmonic& f, size_t i) const {
    std::string t;
    for (size_t k = 0; k < names.size(); ++k) {
      double c = 0, s = 0, a = 0, p = 0;
      f(static_cast<int>(k) + 1, x[i], y[i], c, s);
      amp_phase(c, s, a, p);
      t += fmt::format(" {:.17g} {:.17g}", a, p);
    }
    return t + "\n";
  }
  // skip_node: a node left out of the file (0: none).
  std::string tdb(int skip_node = 0) const {
    std::string t = fmt::format("{}\n", names.size());
    for (size_t k = 0; k < names.size(); ++k)
      t += fmt::format("{:.17g} 1.0 0.0 {}\n", speeds[k] / 206264.8, names[k]);
    t += fmt::format("{}\n", x.size() - (skip_node > 0 ? 1 : 0));
    for (size_t i = 0; i < x.size(); ++i) {
      if (static_cast<int>(i) + 1 == skip_node) continue;
      t += fmt::format("{}", i + 1) + pairs(wse, i);
      if (!velocity_records_override.empty()) {
        t += velocity_records_override + "\n" + velocity_records_override + "\n";
      } else {
        t += pairs(u, i) + pairs(v, i);
      }
    }
    return t;
  }
  void write(const TempDir& dir, const std::string& base = "orcatd", int skip_node = 0) const {
    dir.write(base + ".grd", grd());
    dir.write(base + ".tdb", tdb(skip_node));
  }
};

// A regular-grid constituent file: nx columns from x0 by dx, ny rows from y0 by dy, amplitude in
// cm, phase in degrees; `undefined(i, j)` marks nodes without data.
struct GridDbFile {
  double x0 = 0, y0 = 40, dx = 6, dy = 1;
  int nx = 60, ny = 3;
  double undef = 999.9;
  bool fes2004 = false;  // two extra records after each row, x written 360 higher
  std::function<void(double x, double y, double& c, double& s)> field;  // c, s in cm
  std::function<bool(int i, int j)> undefined = [](int, int) { return false; };

  std::string text() const {
    const double shift = fes2004 ? 360.0 : 0.0;
    std::string t = fmt::format("{:.17g} {:.17g}\n{:.17g} {:.17g}\n{:.17g} {:.17g}\n{} {}\n{} {}\n",
                                x0 + shift, x0 + shift + (nx - 1) * dx, y0, y0 + (ny - 1) * dy, dx,
                                dy, nx, ny, undef, undef);
    for (int j = 1; j <= ny; ++j) {
      for (int i0 = 1; i0 <= nx; i0 += 30) {
        std::string a, p;
        for (int i = i0; i < i0 + 30 && i <= nx; ++i) {
          double c = 0, s = 0, am = 0, ph = 0;
          field(x0 + (i - 1) * dx, y0 + (j - 1) * dy, c, s);
          amp_phase(c, s, am, ph);
          if (undefined(i, j)) am = ph = undef;
          // Ten values a line: a block read runs over several lines.
          a += fmt::format("{:.17g}{}", am, (i - i0) % 10 == 9 ? "\n" : " ");
          p += fmt::format("{:.17g}{}", ph, (i - i0) % 10 == 9 ? "\n" : " ");
        }
        if (a.back() != '\n') a += "\n";
        if (p.back() != '\n') p += "\n";
        t += a + p;
      }
      if (fes2004) t += "skipped record one\nskipped record two\n";
    }
    return t;
  }
};

}  // namespace kav::testing
