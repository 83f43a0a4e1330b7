#include "core/fortran_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kav {

namespace {
std::string stars(int w) {
  return std::string(static_cast<size_t>(w > 0 ? w : 0), '*');
}

std::string fit(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

std::string non_finite(double v, int w) {
  std::string s;
  if (std::isnan(v)) {
    s = "NaN";
  } else {
    s = (v < 0 ? "-" : (w >= 9 ? "+" : ""));
    s += (w >= 9 ? "Infinity" : "Inf");
    if (v > 0 && w < 9) s = "Inf";
  }
  return fit(s, w);
}
}  // namespace

std::string fort_i(long long v, int w, int m) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (m > 0 && static_cast<int>(digits.size()) < m)
    digits = std::string(static_cast<size_t>(m) - digits.size(), '0') + digits;
  if (m == 0 && v == 0) digits = (w > 0 ? "0" : "");
  if (v < 0) digits = "-" + digits;
  return fit(digits, w);
}

std::string fort_f(double v, int w, int d) {
  if (!std::isfinite(v)) return non_finite(v, w);
  char buf[512];
  // With no decimals the point is still written ("-999."), as Fortran's F12.0 does.
  std::snprintf(buf, sizeof buf, d == 0 ? "%#.*f" : "%.*f", d, std::fabs(v));
  std::string s = buf;
  bool neg = std::signbit(v) && v != 0.0;
  if (neg) {
    // A negative value that rounds to zero keeps its sign, as gfortran writes it.
    s = "-" + s;
  }
  if (static_cast<int>(s.size()) > w) {
    // Drop the optional leading zero of a value below one.
    size_t z = neg ? 1 : 0;
    if (s.size() > z + 1 && s[z] == '0' && s[z + 1] == '.') s.erase(z, 1);
  }
  return fit(s, w);
}

namespace {

// One rendering of Ew.d with scale factor p, the exponent as 'E', sign and at least two digits;
// exp_digits receives the exponent's digit count. The field is not fitted yet.
std::string e_form(double v, int w, int d, int p, int& exp_digits) {
  bool neg = std::signbit(v) && v != 0.0;
  double a = std::fabs(v);
  int exp10 = 0;
  std::string mant;
  // Significant digits: d + p when p > 0, d when p <= 0.
  int sig = p > 0 ? d + 1 : d + p;
  if (sig < 1) sig = 1;
  if (a == 0.0) {
    mant = std::string(static_cast<size_t>(sig), '0');
    exp10 = 0;
  } else {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*e", sig - 1, a);
    std::string t = buf;  // d.ddde+XX
    size_t epos = t.find('e');
    exp10 = std::atoi(t.c_str() + epos + 1) + 1;  // value = 0.digits * 10^exp10
    for (size_t k = 0; k < epos; ++k)
      if (t[k] != '.') mant += t[k];
  }
  // Place the point after p digits (p <= 0 writes 0.000ddd).
  std::string body;
  if (p > 0) {
    body = mant.substr(0, static_cast<size_t>(p)) + "." + mant.substr(static_cast<size_t>(p));
  } else {
    body = "0." + std::string(static_cast<size_t>(-p), '0') + mant;
  }
  int e = (a == 0.0) ? 0 : exp10 - p;
  char ebuf[32];
  std::snprintf(ebuf, sizeof ebuf, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
  exp_digits = std::abs(e) <= 99 ? 2 : std::abs(e) <= 999 ? 3 : 4;
  std::string s = (neg ? "-" : "") + body + ebuf;
  if (static_cast<int>(s.size()) > w && p <= 0) {
    size_t z = neg ? 1 : 0;
    if (s[z] == '0') s.erase(z, 1);
  }
  return s;
}

}  // namespace

std::string fort_e(double v, int w, int d, int p) {
  if (!std::isfinite(v)) return non_finite(v, w);
  int exp_digits = 2;
  std::string s = e_form(v, w, d, p, exp_digits);
  if (exp_digits == 2) return fit(s, w);
  if (exp_digits > 3) return stars(w);
  // A three-digit exponent keeps its 'E', so that every reader takes the value back; the field
  // keeps its width and gives up decimals for it.
  for (int dd = d; static_cast<int>(s.size()) > w && dd > 0;) s = e_form(v, w, --dd, p, exp_digits);
  return fit(s, w);
}

std::string fort_a(std::string_view s, int w) {
  if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, static_cast<size_t>(w)));
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + std::string(s);
}

std::string pad_right(std::string_view s, int w) {
  if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, static_cast<size_t>(w)));
  return std::string(s) + std::string(static_cast<size_t>(w) - s.size(), ' ');
}

std::string rtrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\0'))
    --n;
  return std::string(s.substr(0, n));
}

std::string trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  return rtrim(s.substr(b));
}

}  // namespace kav
