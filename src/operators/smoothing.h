#pragma once
// Smoothing of wave-grid fields, and of cell fields on the flow grid by repeated passes of an
// equal-weight average over a cell and its wet active neighbours. Each pass reads only the field as
// the previous pass left it, so the result does not depend on the order of the cells or on the
// threads.
#include <string>

#include "core/array.h"
#include "core/diag.h"
#include "grid/grid.h"

namespace kav {

// npass passes (none for npass <= 0) over the wet active cells: each becomes the mean of itself
// and its active neighbours that are wet (iwet 1), every neighbour weighing the same. Dry cells
// and dummy cells keep their values.
void smooth_flowgrid_scal(const GridGeometry& g, const Array1<int>& iwet, Array1<double>& f,
                          int npass);
// The same for the two components of a vector, with one pass count.
void smooth_flowgrid_vec(const GridGeometry& g, const Array1<int>& iwet, Array1<double>& fx,
                         Array1<double>& fy, int npass);

// npass passes over a wave-grid field f(ni, nj): each value becomes (2 f + the four neighbours) /
// 6, a missing neighbour at the edge standing in as the value itself. Wet and dry make no
// difference.
void smooth_wavegrid_scal(Array2<double>& f, int npass);
// The same for each component of a vector.
void smooth_wavegrid_vec(Array2<double>& fx, Array2<double>& fy, int npass);
// The wave-grid smoothing by mode: 0 as above; 1 changes only the cells whose total depth dep
// exceeds drying_depth, each becoming f / 3 plus a sixth of each neighbour, a shallow
// neighbour standing in as the cell itself.
void smooth_wavegrid_scal(Array2<double>& f, int npass, int mode, const Array2<double>& dep,
                          double drying_depth);
// Names every NaN of a wave-grid field on the screen and in the diagnostic file ("label(    i
// j)=" and the value) and sets it to 0; -1 when there was one, else 0.
int wavegrid_nan_check(Array2<double>& f, const std::string& label, Diag& d);

}  // namespace kav
