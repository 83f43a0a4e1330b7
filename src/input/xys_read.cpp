// XYS curve files.
#include <fmt/format.h>

#include <fstream>

#include "core/text_utils.h"
#include "core/tokenizer.h"
#include "input/input.h"

namespace kav {

XysCurve read_xys(const std::string& file, Diag& d) {
  if (!file_exists(file)) diag_error(d, {"Could not find file: " + file});
  std::ifstream in(file);
  if (!in) diag_error(d, {"Could not find file: " + file});
  FreeFormatReader rd(in);

  std::vector<std::string> v;
  XysCurve c;
  // The identifier is an integer that is thrown away; the count sizes the curve.
  int id = 0;
  const bool header = rd.read(3, v);
  if (!header || !parse_int(v[1], id) || !parse_int(v[2], c.npts)) {
    Lines l = {"Problem reading header of XYS file: ", file};
    if (!header)
      l.push_back("  Line 1: the file ends before the keyword, identifier and number of points");
    else if (!parse_int(v[1], id))
      l.push_back("  Line 1: the identifier is no integer: " + v[1]);
    else
      l.push_back("  Line 1: the number of points is no integer: " + v[2]);
    diag_error(d, l);
  }
  if (c.npts < 0) {
    diag_error(d, {"Problem reading header of XYS file: ", file,
                   fmt::format("  Number of points: {}", c.npts)});
  }
  // The values are gathered before anything is sized by the header's count, so a count that the
  // file does not hold costs nothing before the read fails.
  const bool whole = rd.read(2 * static_cast<size_t>(c.npts), v);
  std::vector<double> xy(v.size());
  size_t bad = v.size();
  for (size_t k = 0; k < v.size() && bad == v.size(); ++k) {
    if (!parse_real(v[k], xy[k])) bad = k;
  }
  if (!whole || bad < v.size()) {
    Lines l = {"Problem reading data in XYS file: ", file};
    if (bad < v.size()) {
      l.push_back(fmt::format("  Point {}: {}", bad / 2 + 1, v[bad]));
    } else {
      l.push_back(fmt::format("  The file ends after {} of {} points", v.size() / 2, c.npts));
    }
    diag_error(d, l);
  }
  c.xval.resize(c.npts);
  c.yval.resize(c.npts);
  for (int i = 1; i <= c.npts; ++i) {
    c.xval(i) = xy[2 * static_cast<size_t>(i - 1)];
    c.yval(i) = xy[2 * static_cast<size_t>(i - 1) + 1];
  }
  return c;
}

}  // namespace kav
