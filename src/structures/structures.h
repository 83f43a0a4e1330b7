#pragma once
// Hydraulic structures: tide gates, weirs, culverts and rubble mounds.
//
// Each kind is a record set of parallel arrays numbered from 1. Gates, weirs and mounds act on
// lists of cells: the cells of structure j are the list positions icum[j-1]+1 to icum[j] (icum
// has entries 0 to n, entry 0 being 0). Culverts join a bay cell and a sea cell. Cells are read
// as input-grid ids and become active cells in struct_init, which also changes the bed under
// the structures.
//
// In a time step the structures act through the routines below, which the flow step, the
// forcing evaluation and the transport steps call at fixed points: gate operation and the cells
// the flow must keep dry (struct_wetdry, into the flow links), discharges (struct_flux), their
// terms in the momentum and pressure-correction equations (struct_bound_uv, struct_bound_pp),
// the face velocities beside gates and weirs (struct_velface), the totals and logs of the step
// (struct_update), and the salinity and sediment terms.
//
// The side conventions: a gate or weir has an orientation (direction code 1 +y, 2 +x, 3 -y,
// 4 -x) and its opposite. The neighbours of a structure cell across faces of the orientation
// code form its orientation side, those across faces of the opposite code its opposite side.
// A positive discharge flows from the opposite side to the orientation side.
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/card.h"
#include "core/diag.h"
#include "core/safe_write.h"
#include "flow/hydro.h"
#include "grid/grid.h"

namespace kav {

struct TideGateSet {
  std::vector<int> icum;  // running totals of cell counts, entries 0..n
  Array1<int> orient, orient2, orientopp;
  Array1<double> fcoef1, fcoef2;  // with and against the orientation
  Array1<double> hopen, zbot;
  Array1<int> meth;
  Array1<double> qsum;
  // Schedule: operation type (1 regular, 2 designated, 3 ebb, 4 always open) and control values.
  Array1<int> optype;
  std::vector<int> ctlcum;  // running totals of control elements, entries 0..n
  Array1<double> sched;     // hours
  // Per cell.
  Array1<int> cells;
  Array1<double> dcoef;
  Array1<int> open;
  Array1<double> q, dqdn, dqup;
};

struct WeirSet {
  std::vector<int> icum;
  Array1<int> orient, orient2, orientopp, type;
  Array1<double> fcoef1, fcoef2, zcrest;
  Array1<int> meth;
  Array1<double> qsum;
  Array1<int> cells;
  Array1<double> dcoef;
  Array1<double> q, dqdn, dqup;
};

struct CulvertSet {
  Array1<int> bay, sea;  // cells
  Array1<int> type;      // 1 circular, 2 box
  Array1<int> flap;      // 1: a flap gate stops sea-to-bay flow
  Array1<double> radius, width, height, length;
  Array1<double> zinvbay, zinvsea;
  Array1<double> kentbay, kentsea, kexbay, kexsea;
  Array1<double> darcy, manning;
  Array1<double> angbay, angsea;  // radians
  Array1<double> q, dqsea, dqbay, vel;
};

struct RubbleMoundSet {
  std::vector<int> icum;
  Array1<double> d, por, meth, base, fa, fb;
  Array1<int> has_base;  // 1 when the mound has a base depth (block form)
  Array1<int> cells;
  // The block form: datasets and constants (a constant above 0 wins over its dataset).
  bool blockform = false;
  double dconst = 0.0, porconst = 0.0, baseconst = 0.0, methconst = 0.0;
  DatasetRef dset, d_dset, por_dset, base_dset, meth_dset;
};

// The discharge logs, opened at their first line. A run continued from a hot-start file sets
// `continue_after` (hours): it keeps the earlier run's lines up to that time and appends to them.
struct StructLogs {
  std::map<int, std::unique_ptr<OutFile>> files;
  double continue_after = -1.0;
};

struct Structures {
  bool on() const { return tg_n > 0 || wr_n > 0 || cv_n > 0 || rm_n > 0; }
  int tg_n = 0, wr_n = 0, cv_n = 0, rm_n = 0;
  // Whether each kind was given (a kind is given once), the gates' schedule too.
  bool tg_given = false, wr_given = false, cv_given = false, rm_given = false;
  bool tg_sched_given = false;
  int cv_fields = 0;  // culvert fields without default that the input gave (bits)
  TideGateSet tg;
  WeirSet wr;
  CulvertSet cv;
  RubbleMoundSet rm;
  StructLogs logs;
};

// ---- Cards, set-up, summary ----

void struct_default(Structures& s);
// Takes the nine structure cards (five one-line cards, four blocks). Bad input is fatal.
bool struct_cards(Structures& s, Diag& d, const Card& c, ControlFile& cf);

// Block mounds from their datasets, cell ids to active cells, the checks of what the input left
// open, the bed changed under the structures (g.zb).
void struct_init(Structures& s, GridGeometry& g, Diag& d);
// The mounds' Forchheimer coefficients, once the water's viscosity visck (m2/s) is known.
void struct_mound_coefficients(Structures& s, double visck, double grav);
void struct_print(const Structures& s, Diag& d);

// Forchheimer coefficients a (s/m) and b (s2/m2) of rock of diameter dm and porosity n by the
// method code 1-4.
struct Forchheimer {
  double a = 0.0, b = 0.0;
};
Forchheimer struct_forchheimer(int code, double dm, double n, double visck, double grav);

// ---- Discharge formulas (per unit width for gates and weirs) ----

// A discharge and its derivatives with respect to the upstream and downstream level.
struct StructQ {
  double q = 0.0, dqup = 0.0, dqdn = 0.0;
};
// Below this head (m) gate and culvert discharges go linearly to 0 instead of as sqrt.
inline constexpr double kStructLinearHead = 1e-3;
// sqrt(dz) made linear below kStructLinearHead, with its derivative.
struct SqrtHead {
  double v = 0.0, dv = 0.0;
};
SqrtHead struct_sqrt_head(double dz);

// Orifice flow through a gate opening H: zu, zd the upstream and downstream levels, zb the gate
// cell's bed, zbot the gate bottom, C the flow coefficient, dcoef the distribution coefficient.
StructQ struct_gate_q(double zu, double zd, double zb, double zbot, double H, double C,
                      double dcoef, double grav);
// Weir flow over the crest (the cell bed zb) with submergence.
StructQ struct_weir_q(double zu, double zd, double zb, double C, double dcoef, double grav);

struct CulvertGeom {
  int type = 2;  // 1 circular, 2 box
  double radius = 0.5, width = 1.0, height = 1.0, length = 10.0;
  double darcy = 0.04, manning = 0.02;
};
// Flow through a culvert from the upstream to the downstream end; area is the flow area of the
// regime used.
struct CulvertQ {
  double q = 0.0, dqup = 0.0, dqdn = 0.0, area = 0.0;
};
CulvertQ struct_culvert_q(const CulvertGeom& cg, double zu, double zd, double zinv_u, double zinv_d,
                          double kent, double kex, double grav);
// Area, top width and its derivative, wetted perimeter of a part-full section at depth y.
struct Section {
  double area = 0.0, top = 0.0, dtop = 0.0, perim = 0.0;
};
Section struct_culvert_section(const CulvertGeom& cg, double y);

// ---- The structure terms of a step ----

// What the structure routines read beyond the flow state and the grid.
struct StructStepInputs {
  double grav = 9.81;
  double hmin = 0.05;
  double time_hrs = 0.0;
  double dt = 1.0;
  int time_levels = 1;  // 2: three time levels with the weights a, b, c
  double a = 1.0, b = 1.0, c = 0.0;
};

// The structure cells the flow keeps dry (METH-1 gate and weir cells, closed gate cells), those
// that seed ponding reach (gate, weir and culvert cells) and the faces of mound cells closed to
// the eddy viscosity, into the links; they replace what the links held of these.
void struct_links(const Structures& s, const GridGeometry& g, FlowLinks& links);
// Warns of each gate or weir cell with no water on one of its two sides (the ORIENTATION side
// or the opposite one): every neighbour there is land, a wall or the grid's edge (a dummy cell
// behind no boundary string), and a METH-1 structure passes nothing there for the whole run.
void struct_check_sides(const Structures& s, const GridGeometry& g, const FlowLinks& links,
                        Diag& d);
// Gate operation at the time (tg.open), and the structure cells the flow keeps dry, those that
// seed ponding reach, and the faces closed to the eddy viscosity, into the links.
void struct_wetdry(Structures& s, const FlowState& f, const GridGeometry& g,
                   const StructStepInputs& in, FlowLinks& links);
// Discharges of METH-1 gates and weirs and of culverts, with their derivatives.
void struct_flux(Structures& s, const FlowState& f, const GridGeometry& g,
                 const StructStepInputs& in);
// Terms of the U and V equations, after the boundary terms.
void struct_bound_uv(const Structures& s, FlowState& f, const GridGeometry& g,
                     const StructStepInputs& in);
// Terms of the pressure-correction equation, after the boundary terms.
void struct_bound_pp(const Structures& s, FlowState& f, const GridGeometry& g,
                     const StructStepInputs& in);
// After the pressure-correction solve: the METH-1 gate and weir cells, junctions of the
// equation, keep their level (their correction set to 0).
void struct_after_pressure(const Structures& s, FlowState& f);
// After the step: the normal velocity of the neighbours of open METH-1 gate and weir cells
// along the structure's axis doubled.
void struct_velface(const Structures& s, FlowState& f, const GridGeometry& g);
// Totals of the step, the discharge logs ("fort.107", "fort.207" gates by METH, "fort.108",
// "fort.208" weirs; FORTnnn in the environment renames one) and the culvert report lines.
void struct_update(Structures& s, const FlowState& f, const GridGeometry& g, double time_sec,
                   Diag& d);
// The file name of log `unit`.
std::string struct_log_name(int unit);
// Where that name comes from, for messages: its fixed name, or the environment variable.
std::string struct_log_origin(int unit);
// The logs the run writes, known once the cards are read: a gate's or a weir's by its METH.
std::vector<int> struct_log_units(const Structures& s);

// ---- Transport through structures ----

// Salinity: the equation's explicit source sal_aux, its implicit source sp and face
// coefficients acoef.
void struct_bound_sal(const Structures& s, const GridGeometry& g, const Array1<double>& sal,
                      Array1<double>& sal_aux, Array1<double>& sp, Array2<double>& acoef);
// Sediment of one size class: concentration C and suspended fraction r per cell.
void struct_sed_b(const Structures& s, const GridGeometry& g, const Array1<double>& C,
                  const Array1<double>& r, Array1<double>& su, Array1<double>& sp,
                  Array2<double>& acoef);
// Bed change at structure cells: none under gates and weirs, through the pores of mounds.
// dzbk(i, k) is the bed change of class k (no columns with one class).
void struct_sed_a(const Structures& s, Array1<double>& dzb, Array2<double>& dzbk);
// Gate bottoms become hard bottom.
void struct_sed_init(const Structures& s, Array1<double>& hardbottom);

}  // namespace kav
