// The salinity cards, the SALINITY_BOUNDARY_BEGIN block and the salinity block of the run
// summary.
#include <initializer_list>
#include <string_view>

#include "core/fortran_format.h"
#include "salinity/salinity.h"
#include "salinity/salinity_block.h"

namespace kav {

namespace {

bool salinity_any_of(const Card& c, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (c.is(n)) return true;
  return false;
}

std::string where(const Card& c) {
  return "  Line " + std::to_string(c.line_no) + " of " + c.file;
}

[[noreturn]] void block_unended(Diag& d, const Card& begin, const std::string& why) {
  diag_error(d,
             {"Block " + begin.name + " has no end card", why,
              "  The block begins at line " + std::to_string(begin.line_no) + " of " + begin.file});
}

// The block's cards to one of its end words; unknown lines are passed over as the card pass
// would not know them either.
template <class Curve, class Constant>
void read_block(Diag& d, const Card& begin, ControlFile& cf, const SalCardPaths& paths,
                bool (*is_end)(const Card&), Curve curve, Constant constant) {
  Card c;
  for (;;) {
    if (!cf.next_line(c)) block_unended(d, begin, "  The file ends first");
    if (c.name.empty()) continue;  // comment or empty line
    if (is_end(c)) return;
    if (c.name.size() > 6 && c.name.ends_with("_BEGIN"))
      block_unended(d, begin, "  Found " + c.name + " first," + where(c));
    if (c.is("SALINITY_CURVE")) {
      curve(card_read_dataset(d, c, paths.default_file, paths.flow_path));
    } else if (c.is("SALINITY_CONSTANT")) {
      // Card default: 0 ppt
      constant(card_read_real(d, c));
    } else {
      card_not_taken(d, c, &begin);
    }
  }
}

void read_boundary_block(SalSettings& s, Diag& d, const Card& begin, ControlFile& cf,
                         const SalCardPaths& paths) {
  sal_str_add(s.block_str);
  SalBoundRec& r = s.block_str.back();
  r.source = where(begin);
  read_block(
      d, begin, cf, paths,
      [](const Card& c) {
        return salinity_any_of(c, {"SALINITY_BOUNDARY_END", "SALT_BOUNDARY_END", "END"});
      },
      [&](const DatasetRef& ds) {
        r.curve_file = ds.file;
        r.curve_path = ds.path;
      },
      [&](double v) { r.salbc = v; });
}

}  // namespace

SalBlockResult sal_block_read(Diag& d, const Card& begin, ControlFile& cf,
                              const SalCardPaths& paths) {
  SalBlockResult r;
  read_block(
      d, begin, cf, paths,
      [](const Card& c) {
        return salinity_any_of(c, {"SALINITY_END", "SALT_END", "SAL_END", "END"});
      },
      [&](const DatasetRef& ds) {
        r.kind = 2;
        r.file = ds.file;
        r.path = ds.path;
      },
      [&](double v) {
        r.kind = 1;
        r.value = v;
      });
  return r;
}

void sal_str_add(std::vector<SalBoundRec>& recs) {
  recs.emplace_back();
}

bool sal_cards(SalSettings& s, double& sal_ref, Diag& d, const Card& c, ControlFile& cf,
               const SalCardPaths& paths) {
  if (c.is("WATER_SALINITY")) {
    s.sal_ic_const = sal_ref = card_read_real_units(d, c, "ppt", "ppt");
  } else if (c.is("SALINITY_SCHMIDT_NUMBER")) {
    s.sal_schmidt = card_read_real(d, c);
    if (!(s.sal_schmidt > 0.0))
      card_invalid(d, c, "The Schmidt number must be above 0: " + c.value(1));
  } else if (c.is("CALC_SALINITY")) {
    card_read_onoff(d, c, s.calc_salinity);
  } else if (salinity_any_of(c, {"SALINITY_MAX_ITERATIONS", "SALINITY_MAX_ITER"})) {
    s.sal_maxit = card_read_int(d, c);
  } else if (salinity_any_of(c, {"SALINITY_IC_CONSTANT", "SALINITY_IC"})) {
    s.sal_ic_const = card_read_real_units(d, c, "ppt", "ppt");
    // Brines reach some 300 ppt; a salinity beyond 1000 ppt is a typing error, which would end
    // the run only as a divergence of the transport.
    if (!(s.sal_ic_const >= 0.0 && s.sal_ic_const <= 1000.0))
      card_invalid(d, c, "  The salinity must be 0 to 1000 ppt: " + c.value(1));
    s.sal_ic_type = sal_ic_constant;
  } else if (c.is("SALINITY_IC_DATASET")) {
    s.sal_ic_dataset = card_read_dataset(d, c, paths.default_file, paths.flow_path);
    s.sal_ic_type = sal_ic_dataset;
  } else if (salinity_any_of(c, {"SALINITY_IC_ASCII", "SALINITY_IC_SCATTERSET"})) {
    s.sal_ic_file = card_read_text(d, c);
    s.sal_ic_type = sal_ic_scatter;
  } else if (c.is("SALINITY_CELLSTRING")) {
    // Card value: boundary ID file and boundary name: read, but takes no effect (a WARNING
    //   says so): every open boundary's salinity is the series "Sal_Times" and "Salinity" in
    //   its string's group of its boundary ID file, a model data file (docs/files.md);
    //   default none
    s.sal_cellstr_names.push_back(card_read_text(d, c, 2));
  } else if (c.is("SALINITY_BOUNDARY_BEGIN")) {
    // Card value: block of cards, up to its END card: read, but takes no effect (a WARNING
    //   says so): every open boundary's salinity is the series "Sal_Times" and "Salinity" in
    //   its string's group of its boundary ID file, a model data file (docs/files.md)
    read_boundary_block(s, d, c, cf, paths);
  } else {
    return false;
  }
  return true;
}

void sal_print(const SalSettings& s, Diag& d) {
  Lines l = {""};
  if (!s.calc_salinity) {
    l.push_back("Salinity Transport:             OFF");
  } else {
    l.push_back("Salinity Transport:             ON");
    if (s.sal_ic_type == sal_ic_constant) {
      l.push_back("  Initial Salinity:      " + fort_f(s.sal_ic_const, 13, 3));
    } else if (s.sal_ic_type == sal_ic_dataset) {
      l.push_back("  Initial Condition File:       " + rtrim(s.sal_ic_dataset.file));
      l.push_back("  Initial Condition Dataset:    " + rtrim(s.sal_ic_dataset.path));
    } else {
      l.push_back("  Initial Condition Scatter:    " + rtrim(s.sal_ic_file));
    }
    l.push_back("  Salinity Max Iterations:      " + fort_i(s.sal_maxit, 3));
  }
  diag_records(d, l);
}

}  // namespace kav
