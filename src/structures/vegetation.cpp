// Vegetation drag: cards, set-up, summary and the momentum term.
#include "structures/vegetation.h"

#include <algorithm>

#include "input/input.h"

namespace kav {

// cd and alpha have no card, so these values are the ones veg_drag always uses.
void veg_default(Vegetation& v) {
  v.height = 1.0;
  v.diam = 0.0064;
  v.cd = 0.75;
  v.alpha = 1.0;
}

bool veg_cards(Vegetation& v, Diag& d, const Card& c, const std::string& default_file,
               const std::string& directory) {
  // Any other card returns false and is left to the other components.
  if (c.is("INCLUDE_VEGETATION")) {
    card_read_onoff(d, c, v.on);
  } else if (c.is("VEGETATION_STEM_DENSITY")) {
    v.density_dset = card_read_dataset(d, c, default_file, directory, v.density_dset);
  } else if (c.is("VEGETATION_DIAMETER")) {
    v.diam = card_read_real(d, c);
  } else if (c.is("VEGETATION_HEIGHT")) {
    v.height = card_read_real(d, c);
  } else {
    return false;
  }
  return true;
}

void veg_init(Vegetation& v, const GridGeometry& g, Diag& d) {
  // Zeros at every cell, so without a dataset the drag term adds nothing.
  v.density = Array1<double>(g.ncellsD, 0.0);
  if (v.density_dset.file.empty()) {
    if (v.on) {
      diag_error(d, {"INCLUDE_VEGETATION is ON but no VEGETATION_STEM_DENSITY dataset is given"});
    }
    return;
  }
  read_kora_scal_or_stop(g, v.density_dset.file, v.density_dset.path, v.density, d);
}

void veg_print(const Vegetation& v, Diag& d) {
  diag_records(d, {"", std::string("Vegetation Flow Drag:           ") + (v.on ? "ON" : "OFF")});
}

void veg_drag(const Vegetation& v, const GridGeometry& g, const Array1<double>& h,
              const Array1<double>& uv, Array1<double>& sp) {
  // With the defaults, k = 0.5 * 0.75 * 1.0 * 0.0064 = 0.0024.
  const double k = 0.5 * v.cd * v.alpha * v.diam;
  for (int i = 1; i <= g.ncells; ++i) {
    // Only the submerged stem counts: height 1 in depth 0.5 gives hv = 0.5 and hv^2/h = 0.5; in
    // depth 2 it gives hv = 1 and 0.5.
    const double hv = std::min(v.height, h(i));
    // Subtracting from sp keeps the drag implicit, scaled by the cell's area.
    sp(i) -= k * v.density(i) * hv * hv / h(i) * uv(i) * g.areap(i);
  }
}

}  // namespace kav
