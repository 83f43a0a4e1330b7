// An ADCIRC solution as the parent of nested boundaries: its mesh in the child's projection, the
// triangle stencils to the boundary points and the solution files.
#include "core/fortran_format.h"
#include "core/text_utils.h"
#include "grid/adcirc_grid.h"
#include "tides/nest.h"

namespace kav {

// Reads the ADCIRC mesh and puts its node coordinates into the child's projection in place.
// parent_proj is both input and output: a local one is replaced by the geographic default, which
// the caller then sees.
void nest_adcirc_mesh(const std::string& gridfile, ProjRecord& parent_proj,
                      const ProjRecord& child_proj, Array1<double>& xnode, Array1<double>& ynode,
                      Array2<int>& elem, Diag& d) {
  AdcircGrid g = read_adcirc_grid(gridfile, d);
  // Only a mesh given without a projection is taken as longitudes and latitudes; a state-plane
  // or UTM mesh is converted like any other input.
  if (parent_proj.horiz_datum == kDatumLocal) {
    diag_warning(d, {"No horizontal projection defined for ADCIRC grid",
                     "   Assuming Geographic, NAD83, Degrees"});
    // The whole record is rebuilt from the defaults, so any vertical settings in parent_proj give
    // way too, with a zero vertical offset.
    ProjRecord def;
    proj_record_default(def);
    def.horiz_datum = kDatumNad83;
    def.horiz_system = kSystemGeographic;
    def.horiz_units = kUnitsDegrees;
    def.vert_offset = 0.0;
    parent_proj = def;
  }
  xnode = std::move(g.x);
  ynode = std::move(g.y);
  elem = std::move(g.connectivity);
  // proj_convert is skipped on an empty mesh; otherwise xnode and ynode end up in child
  // coordinates.
  if (xnode.size() > 0) proj_convert(d, parent_proj, child_proj, xnode, ynode);
}

// Checks that the solution files exist and fills in blank dataset paths. The path defaults apply
// only to files whose extension starts with "h5"; other files keep their path as given, blank or
// not. With velocities false, the velocity file is never looked at.
void nest_adcirc_files(const std::string& wse_file, std::string& wse_path,
                       const std::string& vel_file, std::string& vel_path, bool velocities,
                       Diag& d) {
  if (!file_exists(wse_file))
    diag_error(d, {"Could not find parent water level solution file: ", wse_file});
  if (file_extension(wse_file).starts_with("h5") && rtrim(wse_path).empty()) {
    wse_path = "Datasets/Water Surface Elevation (63)";
    diag_warning(d, {"Path not specified for water surface elevation in KORA file",
                     "  Setting path to default: " + wse_path});
  }
  if (!velocities) return;
  if (!file_exists(vel_file))
    diag_error(d, {"Could not find parent current velocity solution file: ", vel_file});
  if (file_extension(vel_file).starts_with("h5") && rtrim(vel_path).empty()) {
    vel_path = "Datasets/Depth-averaged Velocity (64)";
    diag_warning(d, {"Path not specified for depth-averaged current velocity in KORA file",
                     "  Setting path to default: " + vel_path});
  }
}

NestAdcircSetup nest_adcirc_parent_init(const std::string& gridfile, const ProjRecord& parent_proj,
                                        const ProjRecord& child_proj, const Array1<double>& x,
                                        const Array1<double>& y, const std::string& wse_file,
                                        const std::string& wse_path, const std::string& vel_file,
                                        const std::string& vel_path, Diag& d) {
  NestAdcircSetup s;
  s.proj = parent_proj;
  // s.proj may come back as the geographic default rather than parent_proj.
  nest_adcirc_mesh(gridfile, s.proj, child_proj, s.xnode, s.ynode, s.elem, d);
  s.nnodes = s.xnode.size();
  // The stencil is built from nodes already in the child projection, so x and y must be child
  // coordinates.
  s.stencil = interp_coef_tri2pts(d, s.xnode, s.ynode, s.elem, x, y, 1.0e6);
  s.wse_path = wse_path;
  s.vel_path = vel_path;
  // Velocities are always requested here, so the velocity file must exist for every ADCIRC parent.
  nest_adcirc_files(wse_file, s.wse_path, vel_file, s.vel_path, true, d);
  return s;
}

}  // namespace kav
