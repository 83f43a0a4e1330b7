#pragma once
// Vegetation drag: stems standing in the water slow the current through the drag on their
// submerged part, with the stem density of each cell read from a dataset.
//
// The component has the shape of the others (defaults, cards, set-up, summary, a term of the
// momentum equations), but the flow model does not connect it: its cards are not offered by
// the card pass, and no step calls veg_drag, so vegetation has no effect on a run.
#include <string>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "grid/grid.h"

namespace kav {

struct Vegetation {
  bool on = false;             // INCLUDE_VEGETATION
  double height = 1.0;         // VEGETATION_HEIGHT, stem height (m)
  double diam = 0.0064;        // VEGETATION_DIAMETER, stem diameter (m)
  double cd = 0.75;            // drag coefficient of a stem
  double alpha = 1.0;          // further factor of the drag term
  DatasetRef density_dset;     // VEGETATION_STEM_DENSITY
  Array1<double> density;      // stems per m2 of each cell, ncellsD entries (veg_init)
};

// The defaults of height, diameter, drag coefficient and factor; the switch is left alone.
void veg_default(Vegetation& v);
// Takes the four vegetation cards (true), reading the stem-density dataset's file relative to
// `directory`, a path alone inside `default_file`. INCLUDE_VEGETATION reads ON or OFF.
bool veg_cards(Vegetation& v, Diag& d, const Card& c, const std::string& default_file,
               const std::string& directory);
// Sizes the stem densities and reads them from their dataset. With the drag on and no dataset
// given the run stops: the summary would promise a drag that no stem exerts.
void veg_init(Vegetation& v, const GridGeometry& g, Diag& d);
void veg_print(const Vegetation& v, Diag& d);
// Adds the drag of the submerged stems, linearised in the current speed, to the implicit source
// sp of the momentum equation being assembled: at every active cell
// sp -= 0.5 cd alpha diam N hv^2 / h |U| A, hv = min(height, h).
void veg_drag(const Vegetation& v, const GridGeometry& g, const Array1<double>& h,
              const Array1<double>& uv, Array1<double>& sp);

}  // namespace kav
