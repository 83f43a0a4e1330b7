#include <cctype>
#include <string>

#include "core/card.h"
#include "core/fortran_format.h"
#include "core/tokenizer.h"

namespace kav {

int bound_parse_id(std::string_view name_in) {
  const std::string name = rtrim(name_in);
  size_t close = std::string::npos;
  for (size_t k = name.size(); k > 0; --k) {
    const char ch = name[k - 1];
    if (ch == '/') return 1;
    if (ch == ')' && close == std::string::npos) close = k - 1;
    int id = 1;
    if (ch == '#') {
      return parse_int(trim(name.substr(k)), id) ? id : 1;
    }
    if (ch == '(' && close != std::string::npos) {
      return parse_int(trim(name.substr(k, close - k)), id) ? id : 1;
    }
  }
  return 1;
}

}  // namespace kav
