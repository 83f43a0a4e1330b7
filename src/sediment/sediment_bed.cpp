// Bed layers: the bed-composition, layer-thickness and mixing-layer cards, the bed-layer
// records and the BED_LAYER_BEGIN block.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "sediment/sediment_internal.h"

namespace kav {

using namespace sed_detail;

void bed_layer_resize(SedSettings& s) {
  if (s.nlay == 0) s.nlay = 1;
  s.bed_layers.resize(static_cast<size_t>(std::max(s.nlay, 0)));
}

namespace {

std::string fmt_value(double v) {
  return fmt::format("{}", v);
}

constexpr std::string_view kLayerBlock = "BED_LAYER_BEGIN";

BedLayer& layer(SedSettings& s, int l) {
  return s.bed_layers[static_cast<size_t>(l - 1)];
}

// A percentile-dataset card: characters 4 to 11 of its name are "_DATASET" (D50_DATASET).
bool is_pct_card(const Card& c) {
  return c.name.size() >= 11 && c.name.substr(3, 8) == "_DATASET";
}

// A bed layer's thickness as a card gives it: above 0 and no more than 10 km.
double checked_thickness(Diag& d, const Card& c, double t) {
  if (!(t > 0.0 && t <= 1e4))
    card_fail(d, c,
              {"Invalid bed layer thickness on card " + c.name + ": " + fmt_value(t),
               "  A layer is more than 0 and at most 10000 m thick"});
  return t;
}

// How far a list of fractions may add up from 1 (rounded values such as 0.333 three times).
constexpr double kFractionSumTolerance = 0.01;

// Fractions that can be normalised: their sum must be positive.
void check_fraction_sum(Diag& d, const Card& c, const std::vector<double>& f) {
  const double sum = std::accumulate(f.begin(), f.end(), 0.0);
  if (!(sum > 0.0) || !std::isfinite(sum))
    card_fail(d, c,
              {"Invalid sediment size class fractions on card " + c.name,
               "  The fractions must add up to more than 0"});
  for (double v : f)
    if (!(v >= 0.0))
      card_fail(d, c, {"Invalid sediment size class fraction on card " + c.name + ": " +
                       fmt_value(v), "  A fraction is 0 or more"});
  // Ratios are taken and scaled to add up to 1, but a sum far from 1 is more often a typing
  // error than a ratio: the user sees what the fractions became.
  if (std::abs(sum - 1.0) > kFractionSumTolerance)
    diag_warning(d, {"The sediment size class fractions on card " + c.name + " add up to " +
                         fmt_value(sum) + ", not 1",
                     "  Each fraction is divided by " + fmt_value(sum),
                     "  Line " + std::to_string(c.line_no) + " of " + c.file});
}

void read_class_fractions(SedSettings& s, Diag& d, const Card& c) {
  const int n = plain_count(d, c);
  if (n < s.nsed)
    card_fail(d, c,
              {"Number of sediment classes is defined incorrectly",
               "  Check card: SEDIMENT_SIZE_CLASS_DIAMETER"});
  check_at_most(d, c, n, kMaxSizeClasses, "size classes");
  s.nsed = n;
  std::vector<double> f = plain_list(d, c, n);
  check_fraction_sum(d, c, f);
  // Layer 1 gets its list here when no block gave it one.
  if (s.bed_layers.empty()) bed_layer_resize(s);
  layer(s, 1).fractions = std::move(f);
  for (BedLayer& b : s.bed_layers) {
    b.comp_input = 4;
    b.defined = true;
  }
}

void read_pct_dataset(SedSettings& s, const SedCardFiles& files, Diag& d, const Card& c) {
  const DatasetRef r = card_read_dataset(d, c, files.params_file, files.flow_path);
  const bool custom = c.is("CUSTOM_DATASET");
  std::string_view p = c.name;
  if (custom) {
    const std::string path = rtrim(r.path);
    if (path.size() < 2) card_fail(d, c, {"Invalid percentile on card " + c.name + ": " + path});
    p = std::string_view(r.path).substr(path.size() - 2, 2);
  } else {
    p = p.substr(1, 2);
  }
  const int slot = pct_slot_from(d, c, p);
  s.nlay = std::max(s.nlay, 1);
  bed_layer_resize(s);
  for (BedLayer& b : s.bed_layers) {
    SedPctSlot& sl = b.pct[static_cast<size_t>(slot - 1)];
    sl.file = r.file;
    sl.path = r.path;
    sl.given = true;
  }
  if (!custom && sed_percentiles[static_cast<size_t>(slot - 1)] == 50) s.variable_d50 = true;
}

void read_layer_thicknesses(SedSettings& s, Diag& d, const Card& c) {
  const int n = plain_count(d, c);
  check_at_most(d, c, n, kMaxBedLayers, "bed layers");
  const std::vector<double> t = plain_list(d, c, n);
  s.nbed_layer_blocks = n;
  s.nlay = std::max(s.nlay, n);
  bed_layer_resize(s);
  for (int l = 1; l <= s.nlay; ++l) {
    layer(s, l).thickness = checked_thickness(d, c, t[static_cast<size_t>(std::min(l, n) - 1)]);
    layer(s, l).thick_input = 1;
  }
}

// The block's fractions: as many as there are size classes, normalised to add up to 1.
void read_block_fractions(SedSettings& s, Diag& d, const Card& c, int l) {
  const int n = plain_int(d, c);
  if (n != s.nsed)
    card_fail(d, c,
              {"Number of sediment classes is defined incorrectly",
               "Check card: SEDIMENT_SIZE_CLASS_DIAMETER"});
  std::vector<double> f(static_cast<size_t>(s.nsed));
  for (int k = 1; k <= s.nsed; ++k) {
    double v = 0.0;
    if (!parse_real(c.value(k + 1), v))
      card_fail(
          d, c,
          {"Could not read sediment size class fractions ", " for bed layer " + std::to_string(l)});
    f[static_cast<size_t>(k - 1)] = v;
  }
  check_fraction_sum(d, c, f);
  const double sum = std::accumulate(f.begin(), f.end(), 0.0);
  for (double& v : f) v /= sum;
  layer(s, l).fractions = std::move(f);
}

void read_block_pct(SedSettings& s, const SedCardFiles& files, Diag& d, const Card& c, int l) {
  const DatasetRef r = card_read_dataset(d, c, files.params_file, files.flow_path);
  if (rtrim(r.file).empty() || rtrim(r.path).empty()) return;
  const int slot = pct_slot_from(d, c, std::string_view(c.name).substr(1, 2));
  SedPctSlot& sl = layer(s, l).pct[static_cast<size_t>(slot - 1)];
  sl.file = r.file;
  sl.path = r.path;
  sl.given = true;
}

// The layer that a block's lines fill from here on; the array grows to hold it.
void set_block_layer(SedSettings& s, Diag& d, const Card& c, int l) {
  check_at_most(d, c, l, kMaxBedLayers, "bed layers");
  if (l > s.nlay) {
    s.nlay = l;
    bed_layer_resize(s);
  }
}

}  // namespace

void bed_layer_block(SedSettings& s, const SedCardFiles& files, Diag& d, const Card& begin,
                     ControlFile& cf) {
  ++s.nbed_layer_blocks;
  int l = s.nbed_layer_blocks;
  if (l < 1)
    card_fail(
        d, begin,
        {"Invalid bed layer number: " + std::to_string(l), "  Check card: BED_LAYERS_NUMBER"});
  set_block_layer(s, d, begin, l);
  Card c;
  for (;;) {
    if (!cf.next_line(c)) block_unended(d, kLayerBlock, begin, nullptr);
    if (c.name.empty()) continue;  // comment or empty line
    if (any_of(c, {"BED_LAYER_END", "END"})) break;
    if (any_of(c, {"BED_LAYER_NUMBER", "LAYER_NUMBER", "BED_LAYER_ID", "LAYER", "LAYER_ID"})) {
      // Card default: the block's place among the BED_LAYER blocks (1 for the first)
      l = plain_int(d, c);
      if (l < 1)
        card_fail(
            d, c,
            {"Invalid bed layer number: " + std::to_string(l), "  Bed layers are numbered from 1"});
      set_block_layer(s, d, c, l);
    } else if (any_of(c, {"INITIAL_THICKNESS_VALUE", "INITIAL_THICKNESS", "THICKNESS_VALUE",
                          "THICKNESS", "THICKNESS_CONSTANT"})) {
      // Card default: none: the block's cards decide (a thickness or a thickness dataset)
      layer(s, l).thickness = checked_thickness(d, c, card_read_real_units(d, c, "m", "m"));
      layer(s, l).thick_input = 1;
    } else if (any_of(c, {"INITIAL_THICKNESS_DATASET", "THICKNESS_DATASET"})) {
      // Card value: file, and the dataset's path in a model data file; default none
      layer(s, l).thick_file = plain_word(d, c, 1);
      layer(s, l).thick_path = plain_word(d, c, 2);
      layer(s, l).thick_input = 3;
    } else if (any_of(c, {"BED_COMPOSITION_INPUT", "COMPOSITION_INPUT", "COMPOSITION"})) {
      // Card default: none: the layer's other cards decide
      const int k = keyword_code(bed_comp_names, plain_word(d, c), 3);
      if (k > 0) layer(s, l).comp_input = k;
    } else if (any_of(c, {"SEDIMENT_STANDARD_DEVIATION", "GEOMETRIC_STANDARD_DEVIATION",
                          "GEO_STD_DEV", "STANDARD_DEVIATION", "SIGMA"})) {
      // Card default: none
      const double sigma = card_read_real_units(d, c, "mm", "mm");
      layer(s, l).sigma = std::min(std::max(sigma, 1.1), 10.0);
    } else if (any_of(c, {"SEDIMENT_SIZE_CLASS_FRACTIONS", "SIZE_CLASS_FRACTIONS", "FRACTIONS"})) {
      // Card value: the number of size classes, then a fraction for each; default none
      read_block_fractions(s, d, c, l);
      layer(s, l).comp_input = 4;
    } else if (any_of(c, {"FRACTIONS_DATASET", "SEDIMENT_FRACTIONS_DATASET"})) {
      const DatasetRef r = card_read_dataset(d, c, files.params_file, files.flow_path);
      layer(s, l).frac_file = r.file;
      layer(s, l).frac_path = r.path;
      layer(s, l).comp_input = 5;
    } else if (is_pct_card(c)) {
      read_block_pct(s, files, d, c, l);
    } else if (ends_block_early(c)) {
      block_unended(d, kLayerBlock, begin, &c);
    } else {
      diag_warning(d, {"Invalid Card: ", "   " + c.name, " Found in block:", "   BED_LAYER_BEGIN"});
      card_not_taken(d, c, &begin);
    }
  }
  if (layer(s, l).defined)
    card_fail(d, c,
              {"Problem specify sediment bed layers",
               " Bed layer " + std::to_string(l) + " already specified"});
  layer(s, l).defined = true;
}

namespace sed_detail {

bool sed_bed_cards(SedSettings& s, const SedCardFiles& files, Diag& d, const Card& c,
                   ControlFile& cf) {
  if (c.is("BED_COMPOSITION_INPUT")) {
    bed_layer_resize(s);
    const int k = keyword_code(bed_comp_names, plain_word(d, c), 3);
    if (k > 0) layer(s, 1).comp_input = k;
    for (BedLayer& b : s.bed_layers) {
      b.comp_input = layer(s, 1).comp_input;
      b.defined = true;
    }
    s.singlesize = false;
  } else if (c.is("BED_FRACTIONAL_COMPOSITION_DATASET")) {
    // Card default: none
    const std::string file = plain_word(d, c, 1);
    const std::string path = plain_word(d, c, 2);
    bed_layer_resize(s);
    for (BedLayer& b : s.bed_layers) {
      b.frac_file = file;
      b.frac_path = path;
      b.comp_input = 5;
      b.defined = true;
    }
    s.singlesize = false;
  } else if (c.is("SEDIMENT_STANDARD_DEVIATION")) {
    const double sigma = std::min(std::max(card_read_real_units(d, c, "mm", "mm"), 1.1), 10.0);
    bed_layer_resize(s);
    for (BedLayer& b : s.bed_layers) {
      b.sigma = sigma;
      b.comp_input = 1;
      b.defined = true;
    }
  } else if (c.is("SEDIMENT_SIZE_CLASS_FRACTIONS")) {
    read_class_fractions(s, d, c);
  } else if (c.is("BED_LAYER_THICKNESS_INPUT")) {
    // Card default: none: each layer's own cards decide
    const int k = keyword_code(bed_thick_names, plain_word(d, c), 0);
    if (k > 0)
      for (BedLayer& b : s.bed_layers) b.thick_input = k;
    s.singlesize = false;
  } else if (c.is("BED_LAYER_THICKNESS_DATASET")) {
    // Card default: none
    const std::string file = plain_word(d, c, 1);
    const std::string path = plain_word(d, c, 2);
    bed_layer_resize(s);
    for (BedLayer& b : s.bed_layers) {
      b.thick_file = file;
      b.thick_path = path;
      b.thick_input = 3;
    }
    s.singlesize = false;
  } else if (any_of(c, {"BED_LAYERS_MAX_NUMBER", "BED_LAYER_MAX_NUMBER"})) {
    // Card default: as many as the BED_LAYER blocks give; 1 for a single-size bed, at least 5
    //   for a multiple-size one
    s.nlay = plain_count(d, c);
    check_at_most(d, c, s.nlay, kMaxBedLayers, "bed layers");
    bed_layer_resize(s);
  } else if (c.is("BED_LAYERS_NUMBER")) {
    // Card default: the number of BED_LAYER blocks given
    s.nbed_layer_blocks = plain_count(d, c, 0);
    check_at_most(d, c, s.nbed_layer_blocks, kMaxBedLayers, "bed layers");
  } else if (any_of(c, {"BED_LAYERS_CONSTANT_THICKNESS", "BED_LAYER_CONSTANT_THICKNESS",
                        "BED_LAYERS_THICKNESS_CONSTANT", "BED_LAYER_THICKNESS_CONSTANT"})) {
    // Card default: none
    const double t = checked_thickness(d, c, plain_real(d, c));
    bed_layer_resize(s);
    for (BedLayer& b : s.bed_layers) {
      b.thickness = t;
      b.thick_input = 1;
    }
  } else if (any_of(c, {"BED_LAYERS_THICKNESS", "BED_LAYER_THICKNESSES", "BED_LAYER_THICKNESS",
                        "BED_LAYER_THICKNESS_LIST"})) {
    // Card default: none
    read_layer_thicknesses(s, d, c);
  } else if (any_of(c, {"MIXING_LAYER_FORMULATION", "ACTIVE_LAYER_FORMULATION"})) {
    // Card default: AUTOMATIC (any word not beginning with CON)
    s.mixing_layer_constant = head(plain_word(d, c), 3) == "CON";
  } else if (any_of(c, {"MIXING_LAYER_CONSTANT_THICKNESS", "MIXING_LAYER_THICKNESS",
                        "MIXING_LAYER_THICKNESS_CONSTANT", "ACTIVE_LAYER_CONSTANT_THICKNESS",
                        "ACTIVE_LAYER_THICKNESS_CONSTANT"})) {
    s.active_layer_thickness_constant = card_read_real_units(d, c, "m", "m");
    s.mixing_layer_constant = true;
  } else if (any_of(c, {"BED_LAYERS_MIN_THICKNESS", "BED_LAYER_MIN_THICKNESS",
                        "INACTIVE_LAYER_MIN_THICKNESS"})) {
    s.bed_layer_min_thickness = card_read_real_units(d, c, "m", "m");
  } else if (c.is("ACTIVE_LAYER_MIN_THICKNESS")) {
    s.active_layer_min_thickness = card_read_real_units(d, c, "m", "m");
  } else if (any_of(c, {"BED_LAYERS_MAX_THICKNESS", "BED_LAYER_MAX_THICKNESS"})) {
    s.bed_layer_max_thickness = card_read_real_units(d, c, "m", "m");
  } else if (c.is("BED_LAYER_BEGIN")) {
    bed_layer_block(s, files, d, c, cf);
  } else if (c.is("CUSTOM_DATASET") || is_pct_card(c)) {
    // Card value: file, then the dataset's path, whose last two characters give the percentile (50
    //   for the median); default none
    read_pct_dataset(s, files, d, c);
  } else {
    return false;
  }
  return true;
}

}  // namespace sed_detail

}  // namespace kav
