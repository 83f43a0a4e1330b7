// Settings of the derivative component: defaults and cards.
#include <string>
#include <string_view>

#include "core/fortran_format.h"
#include "operators/derivatives.h"

namespace kav {

namespace {

// Card words of each method (index = code), matched exactly as written.
struct MethodWords {
  int code;
  std::string_view words[3];
};
constexpr MethodWords kMethodWords[] = {
    {der_cbgg, {"CBGG", "CELL-BASED_GREEN-GAUSS", "CELL_BASED_GREEN_GAUSS"}},
    {der_cbggcr, {"CBGGCR", "CELL-BASED_GREEN-GAUSS_CELL-RECON", {}}},
    {der_cbggfr, {"CBGGFR", "CELL-BASED_GREEN-GAUSS_FACE-RECON", {}}},
    {der_cbgglr, {"CBGGLR", "CELL-BASED_GREEN-GAUSS_LINEAR", {}}},
    {der_nbgg, {"NBGG", "NODE-BASED_GREEN-GAUSS", {}}},
    {der_cbwlsfs, {"CBWLSFS", "CELL-BASED_WEIGHTED-LEAST-SQUARES", {}}},
    {der_cbwlsns, {"CBWLSNS", "EXTENDED_CELL-BASED_LEAST-SQUARES", {}}},
    {der_cbfd, {"CBFD", "CELL-BASED_FINITE-DIFFERENCE", {}}},
};

// Card values are words of at most 37 characters; trailing blanks do not count.
std::string card_word(const Card& c) {
  return rtrim(c.value(1).substr(0, 37));
}

int method_code(const std::string& word) {
  for (const MethodWords& m : kMethodWords) {
    for (std::string_view w : m.words) {
      if (!w.empty() && word == w) return m.code;
    }
  }
  return 0;
}

// Methods that have a name but that no code of this program builds: their gradients would all
// be zero.
bool method_has_no_variant(int code) {
  return code == der_cbggfr || code == der_cbgglr || code == der_nbgg || code == der_cbwlsns;
}

}  // namespace

void der_default(DerSettings& s) {
  s = DerSettings{};
}

bool der_cards(DerSettings& s, Diag& d, const Card& c, ControlFile& /*cf*/) {
  if (c.is("SPATIAL_DERIVATIVE_METHOD") || c.is("SPATIAL_DERIVATIVE_SCHEME") ||
      c.is("SPATIAL_DERIVATIVE") || c.is("SPATIAL_DERIVATIVES")) {
    // Card default: CBGGCR
    const std::string word = card_word(c);
    const int code = method_code(word);
    if (code == 0) {
      console_error(d, {"ERROR: Invalid spatial derivative method or scheme",
                        "  Card: " + rtrim(c.name), "  Value: " + word});
    }
    if (method_has_no_variant(code)) {
      const DerSettings defaults;
      diag_warning(d, {"Spatial derivative method " + word + " is not available",
                       "  Using the default method " +
                           std::string(der_method_name[static_cast<size_t>(defaults.method)])});
      s.method = defaults.method;
    } else {
      s.method = code;
    }
  } else if (c.is("INVERSE_DISTANCE_POWER")) {
    // Card default: 1
    const int v = card_read_int(d, c);
    s.idw_power = v < 0 ? 0 : (v > 2 ? 2 : v);
  } else if (c.is("SLOPE_LIMITER")) {
    // Card default: NONE
    const std::string word = card_word(c);
    for (size_t code = 0; code < limiter_names.size(); ++code) {
      if (word == limiter_names[code]) {
        s.limiter = static_cast<int>(code);
        return true;
      }
    }
    diag_warning(
        d, {"Unknown slope limiter: " + word,
            "  Slope limiter used: " + std::string(limiter_names[static_cast<size_t>(s.limiter)])});
  } else {
    return false;
  }
  return true;
}

}  // namespace kav
