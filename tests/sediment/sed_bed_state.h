#pragma once
// Small hand-set sediment states for the bed-side routines of the sediment step: every array
// that they read, sized for a grid, with neutral values that each test overwrites.
#include <string>

#include "grid/grid.h"
#include "sediment/sed_morph.h"
#include "sediment/sediment.h"
#include "support/captured_diag.h"
#include "support/temp_dir.h"

namespace kav::testing {

struct BedCase {
  SedSettings s;
  SedState st;
};

// A state of nd cells (active and dummy), nsed classes and nlay layers, with even fractions,
// unit correction factors and no hard bottom.
inline BedCase bed_case(int nd, int nsed, int nlay = 1) {
  BedCase c;
  SedSettings& s = c.s;
  SedState& st = c.st;
  s.nsed = nsed;
  s.nlay = nlay;
  s.singlesize = nsed == 1;
  st.one_minus_porosity = 1.0 - s.sediment_porosity;
  s.avalanche_critical_bedslope = 0.62486935190932746;  // tan 32 degrees, as the set-up leaves it
  st.pbk.resize(nlay);
  for (int j = 1; j <= nlay; ++j) st.pbk(j).resize(nd, nsed, 1.0 / nsed);
  for (auto* a : {&st.pbk1, &st.pbk_exch}) a->resize(nd, nsed, 1.0 / nsed);
  for (auto* a : {&st.dzbk, &st.Ctk, &st.Ctk1, &st.ctk2, &st.Ctkstar, &st.CtstarP, &st.Sb,
                  &st.dctkx, &st.dctky, &st.qbk_slope, &st.qws, &st.sed_wave_aux})
    a->resize(nd, nsed, 0.0);
  for (auto* a : {&st.rsk, &st.btk, &st.btk1, &st.btk2}) a->resize(nd, nsed, 1.0);
  st.db.resize(nd, nlay, 0.1);
  st.db1.resize(nd, nlay, 0.1);
  st.wsfall.resize(nsed, 0.01);
  st.alphat.resize(nd, 1.0);
  for (auto* a :
       {&st.dzb, &st.zb1, &st.zbinit, &st.ct, &st.ctstar, &st.fraction_suspended, &st.qtx, &st.qty})
    a->resize(nd, 0.0);
  st.hardbottom.resize(nd, -999.0);
  return c;
}

// The slot of the face of cell i whose direction code is `code` (Cartesian grids).
inline int face_towards(const GridGeometry& g, int i, int code) {
  for (int k = 1; k <= g.ncface(i); ++k)
    if (g.idirface(k, i) == code) return k;
  return 0;
}

// A mesh read from ".2dm" text through the program's reader and geometry.
inline GridGeometry read_mesh(const std::string& text) {
  TempDir dir;
  GridSettings s;
  GridGeometry g;
  MeshDumps dumps;
  s.grid_file = dir.write("mesh.2dm", text);
  CapturedDiag cd;
  grid_read_2dm(s, g, dumps, cd.d);
  grid_geometry_unstructured(g, dumps, cd.d);
  return g;
}

}  // namespace kav::testing
