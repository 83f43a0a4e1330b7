/*
 * Reads the integer boundary ID from a boundary name by scanning it from the right, where the
 * nearest '/', '#' or closed '(' decides the result and 1 is given when none does.
 */
#include <optional>
#include <string>

#include "core/card.h"
#include "core/fortran_format.h"
#include "core/tokenizer.h"

namespace kav {

std::optional<int> bound_parse_id(std::string_view name_in) {
  const std::string name = rtrim(name_in);
  for (size_t i = name.size(); i > 0; --i) {
    const size_t pos = i - 1;
    const char ch = name[pos];
    if (ch == '/') return 1;
    int id = 1;
    if (ch == '#') {
      if (!parse_int(trim(name.substr(pos + 1)), id)) return std::nullopt;
      return id;
    }
    if (ch == '(' && pos + 1 < name.size()) {
      // The first ')' after the '(' closes it: "Inlet (2) (old)" is read at its last '('.
      const size_t close = name.find(')', pos + 1);
      // An unclosed '(' is passed over: in "Inlet (3" the scan goes on leftwards, finds no marker
      // and gives 1.
      if (close == std::string::npos) continue;
      if (!parse_int(trim(name.substr(pos + 1, close - pos - 1)), id)) return std::nullopt;
      return id;
    }
  }
  return 1;
}

}  // namespace kav
