#include <algorithm>

#include "core/fortran_format.h"
#include "core/tokenizer.h"
#include "flow/flow_step.h"
#include "operators/interp.h"
#include "core/card.h"
#include "core/debug.h"
#include "run/flow_driver.h"
#include "run/solver_dump.h"
#include "core/text_utils.h"

namespace kav {

namespace {

void screen(Diag& d, const std::string& s) {
  *d.out << list_record(s) << '\n';
  d.out->flush();
}

// KAV_VERSION is read wherever it stands, after END_PARAMETERS too.
void version_pass(FlowModel& m) {
  ControlFile cf(m.diag, m.run.control_file);
  Card c;
  while (cf.next_card(c)) {
    if (c.name.rfind("KAV_VERSION", 0) == 0) {
      m.run.input_version = card_read_real(m.diag, c);
      return;
    }
  }
}

void set_defaults(FlowModel& m) {
  screen(m.diag, "Setting Module Defaults");
  grid_default(m.grid_settings, m.grid, m.run.flow_path, m.run.base_name);
  hydro_default(m.hydro);
  solver_default(m.solvers);
  fric_default(m.fric);
  bound_default(m.bound);
  struct_default(m.structs);
  hotstart_default(m.hotstart);
  sed_default(m.sed);
  sal_default(m.sal);
  met_default(m.met);
  rol_default(m.rol);
  output_default(m.output);
  stat_default(m.stat);
  der_default(m.der);
  debug_default(m.diag);
  wave_default(m.wave);
  if (m.run.flp_given) output_apply_flow_marker(m.output, m.hotstart);
}

// Offers a card to the component readers in their fixed order; the first that takes it wins.
bool offer_card(FlowModel& m, const Card& c, ControlFile& cf) {
  Diag& d = m.diag;
  return steer_cards_check(c) ||
         grid_cards(m.grid_settings, d, c, cf, m.run.flow_path, m.run.input_file_buf) ||
         hydro_cards(m.hydro, m.clock, m.solvers.settings, m.run, d, c, cf) ||
         bound_cards(m.bound, d, c, cf) || struct_cards(m.structs, d, c, cf) ||
         fric_cards(m.fric, d, c, cf, m.run.flow_path, m.run.input_file_buf) ||
         sed_cards(m.sed, d, c, cf) || sal_cards(m.sal, d, c, cf) || met_cards(m.met, d, c, cf) ||
         rol_cards(m.rol, d, c, cf) || output_cards(m.output, d, c, cf) || debug_cards(d, c) ||
         wave_cards(m.wave, d, c, cf) || der_cards(m.der, d, c, cf) || stat_cards(m.stat, d, c, cf);
}

void card_pass(FlowModel& m) {
  const SplitPath sp = split_file_path(m.run.control_file);
  screen(m.diag, "Reading KAV-Flow Card File: " + sp.name + "." + sp.extension);
  ControlFile cf(m.diag, m.run.control_file);
  Card c;
  while (cf.next_card(c)) {
    if (c.name.rfind("END_PARAMETERS", 0) == 0) break;
    if (!offer_card(m, c, cf)) diag_print(m.diag, {list_record(rtrim(c.name) + " not found")});
  }
}

void read_grid(FlowModel& m) {
  screen(m.diag, "Reading Grid");
  GridSettings& s = m.grid_settings;
  if (file_exists(s.telescoping_file)) s.grid_type = 1;
  switch (s.grid_type) {
    case 0: {
      const std::string ext = file_extension(s.grid_file);
      if (ext.rfind("cart", 0) == 0) {
        grid_read_cart(s, m.grid, m.diag);
      } else if (ext.rfind("h5", 0) == 0) {
        grid_read_h5(s, m.grid, m.diag);
      } else {
        diag_error(m.diag, {"Unsupported Cartesian grid file: " + s.grid_file,
                            "  The file must be *.cart or *.h5"});
      }
      break;
    }
    case 1:
      grid_read_telescoping(s, m.grid, m.diag);
      break;
    case 2: {
      MeshDumps dumps;
      dumps.prefix = rtrim(m.run.flow_path) + rtrim(m.run.base_name);
      dumps.cell_to_cell = m.output.output_cell_to_cell;
      dumps.cell_to_node = m.output.output_cell_to_node;
      dumps.node_to_cell = m.output.output_node_to_cell;
      dumps.geo_cells = m.output.output_geo_cells;
      grid_read_2dm(s, m.grid, dumps, m.diag);
      grid_geometry_unstructured(m.grid, dumps, m.diag);
      return;
    }
    default:
      diag_error(m.diag, {"Unsupported Input Grid Type"});
  }
  grid_geometry_cartesian(m.grid, s, m.diag);
}

SolverMesh solver_mesh(const GridGeometry& g) {
  SolverMesh sm;
  sm.grid_type = g.grid_type;
  sm.ncells = g.ncells;
  sm.ncellsD = g.ncellsD;
  sm.nmaxfaces = g.nmaxfaces;
  sm.ncface = &g.ncface;
  sm.cell2cell = &g.cell2cell;
  return sm;
}

void init_modules(FlowModel& m) {
  screen(m.diag, "Initializing Modules");
  bound_init(m.bound, m.grid, m.diag);
  struct_init(m.structs, m.diag);
  solver_init(m.solvers, solver_mesh(m.grid), m.diag);
  m.links = bound_flow_links(m.bound);
  grid_read_latitudes(m.grid_settings, m.grid, m.diag);  // the hydrodynamics average them
  hydro_init(m.hydro, m.flow, m.clock, m.solvers.settings, m.grid_settings, m.grid, m.links,
             m.diag);
  if (m.grid.grid_type == 2) grid_node_weights(m.grid);
  m.c2f = interp_coef_cell2face(m.grid);
  der_init(m.der, m.grid, m.c2f, m.flow.iwet, m.hydro.skewness_correction, m.der_coef_a,
           m.der_coef_b, m.diag);
  fric_init(m.friction, m.fric, m.grid, FricSediment{m.sed.calc_sediment_transport}, m.diag);
  FlowFriction& ff = m.step.fric;
  ff.cfrict = &m.friction.cfrict;
  ff.uelwc = &m.friction.uelwc;
  ff.fric_aux_a = &m.friction.fric_aux_a;
  ff.ustar = &m.friction.fric_aux_c;
  ff.wall = {m.fric.use_wall_friction, m.fric.wall_friction_factor, &m.friction.norm_rough};
  // No wave fields in the flow model yet: the current-only bed stress.
  ff.eval = [](FlowModel& fm) {
    fric_eval(fm.friction, fm.fric, fm.hydro, fm.flow, fm.grid, FricInputs{});
  };
  met_init(m.met, m.diag);
  if (m.diag.debug_mode)
    m.solvers.on_failure = [&m](int cell, int ieq) { diag_solver_failure(m, cell, ieq); };
}

// The state at the start: wet and dry cells, water surface, bed slopes and face beds, face
// fluxes and eddy viscosity.
void initial_state(FlowModel& m) {
  if (!m.hotstart.cold_start)
    diag_error(m.diag, {"Hot starts and initial-condition files are not supported in this "
                        "version of KAV2D"});
  // The wave start-up: a run that asks for waves must not run silently without them.
  if (m.run.steering_flag)
    diag_error(m.diag, {"Waves are not available in this version of KAV2D",
                        "  Run mode " + std::to_string(m.run.run_mode) +
                            " needs the spectral wave model or wave datasets",
                        "  Remove the wave simulation file and the steering cards to run the "
                        "flow model alone"});
  GridGeometry& g = m.grid;
  FlowState& f = m.flow;
  const Array1<int> iwet_der = f.iwet;  // the wet flags the gradient coefficients were built on
  flow_wetdry(f, m.hydro, g, m.links);
  int ndry = 0;
  for (int i = 1; i <= g.ncells; ++i) ndry += 1 - f.iwet(i);
  if (g.ncells > 0 && ndry == g.ncells) {
    m.hydro.water_ponding = true;
    flow_wetdry(f, m.hydro, g, m.links);
  }
  // A closed basin is all dry until ponding is switched on: the wet-only gradient coefficients
  // must follow the flags the run starts with, or every gradient taken with them stays zero.
  der_coef_update(m.der, g, m.c2f, f.iwet, iwet_der, m.der_coef_b, m.diag);
  f.iwet1 = f.iwet;
  for (int i = 1; i <= g.ncellsD; ++i)
    f.eta(i) = f.p(i) * m.hydro.gravinv * f.iwet(i) - (1 - f.iwet(i)) * 999.0;
  if (m.hydro.water_balance) {
    f.hinit = f.h;
    for (double& h : f.hinit) h = std::max(h, m.hydro.hmin);
  }
  g.dzbx.resize(g.ncellsD);
  g.dzby.resize(g.ncellsD);
  der_grad_eval(g, m.der_coef_a, 0, g.zb, g.dzbx, g.dzby);
  g.zbk.resize(g.nmaxfaces, g.ncellsD);
  interp_scal_cell2face(g, m.c2f, f.iwet, m.hydro.skewness_correction, g.zb, face_linear, g.zbk,
                        g.dzbx, g.dzby);
  flow_grad_interp(f, g, m.c2f, m.der_coef_b, m.der.limiter, m.hydro.skewness_correction,
                   m.hydro.gravinv, m.hydro.hmin);
  flow_convflux(f, g, m.c2f, m.links);
  flow_friction_eddyvis(m);
}

void run_summary(FlowModel& m) {
  steer_print(m.run, m.steer, m.diag);
  debug_print(m.diag);
  grid_print(m.grid_settings, m.grid, m.diag);
  hydro_print(m.hydro, m.clock, m.solvers.settings, m.run, m.grid_settings.latitude_average,
              m.der.method, m.der.limiter, m.diag);
  bound_print(m.bound, m.diag);
  struct_print(m.structs, m.diag);
  fric_print(m.fric, m.run, m.diag);
  met_print(m.met, m.diag);
  sed_print(m.sed, m.diag);
  sal_print(m.sal, m.diag);
  output_print(m.output, m.diag);
  stat_print(m.stat, m.diag);
  rol_print(m.rol, m.diag);
  hotstart_print(m.hotstart, m.diag);
}

}  // namespace

void flow_init(FlowModel& m) {
  version_pass(m);
  set_defaults(m);
  card_pass(m);
  if (m.hotstart.cold_start && m.hotstart.hot_start_out) delete_file(m.hotstart.hot_start_file);
  read_grid(m);
  init_modules(m);
  run_summary(m);
  initial_state(m);
}

}  // namespace kav
