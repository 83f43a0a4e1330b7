// The sediment budget: whether the sediment that the water column and the open boundaries lost
// is what the bed gained, for the step, for the run so far and against the start of the run.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "sediment/sed_step.h"

namespace kav {

namespace {

void clear_volumes(SedBalance& b) {
  b.storage = b.bed_volume = b.erosion = b.deposition = b.net_efflux = 0.0;
}

void add_bed(SedBalance& b, double v) {
  b.bed_volume += v;
  if (v > 0.0) {
    b.deposition += v;
  } else {
    b.erosion += v;
  }
}

std::string budget_line(const std::string& label, const SedBalance& b, double efflux) {
  std::string r = pad_right(label, 15);
  for (double v : {b.storage, efflux, b.erosion, b.deposition, b.balance, b.error_percent})
    r += " " + fort_1pe(v, 9, 2);
  return r;
}

std::string two_digits(int k) {
  return fort_i(k, 2, 2);
}

}  // namespace

void sed_budget(SedState& st, const SedSettings& s, const GridGeometry& g,
                const SedBudgetInputs& in, Diag& d) {
  const int n = s.nsed;
  const int nc = g.ncells;
  const size_t entries = static_cast<size_t>(n) + 1;
  auto& cur = st.sed_balance_current;
  auto& cum = st.sed_balance_cumulative;
  auto& net = st.sed_balance_net;
  // The budget may be switched on after the set-up sized the records (a test, a hot start).
  if (cur.size() != entries) cur.assign(entries, SedBalance{});
  if (cum.size() != entries) cum.assign(entries, SedBalance{});
  if (net.size() != entries) net.assign(entries, SedBalance{});
  for (SedBalance& b : cur) clear_volumes(b);
  for (SedBalance& b : net) clear_volumes(b);

  const FlowState& f = in.f;
  const double rho_s = s.sediment_density;
  const double solid = st.one_minus_porosity;
  // Every cell's sediment by the step's own storage (coeffsourcesink_c): the water it holds, a
  // dry cell's the water it kept, and at the older level of three the trends handed on to it.
  for (int i = 1; i <= nc; ++i) {
    const double w = g.areap(i) / rho_s;
    const TransportWater water = transport_water(f, g, in.water, in.time_levels, false, i);
    for (int ks = 1; ks <= n; ++ks) {
      const double now = water.now * st.Ctk(i, ks) / st.btk(i, ks);
      const double before = water.old * st.Ctk1(i, ks) / st.btk1(i, ks);
      double change = now - before;
      if (in.time_levels != 1) {
        const double older = sed_older_held(st, f, water, i, ks) + sed_older_taken(st, i, ks);
        change = in.flow_coef_a * now - in.flow_coef_b * before + in.flow_coef_c * older;
      }
      net[static_cast<size_t>(ks)].storage += w * now;
      net[0].storage += w * now;
      cur[static_cast<size_t>(ks)].storage += w * change;
      cur[0].storage += w * change;
    }
  }
  // Dry cells count here: their bed changes too (avalanching).
  for (int i = 1; i <= nc; ++i) add_bed(net[0], (in.zb(i) - st.zbinit(i)) * solid * g.areap(i));
  if (n > 1) {
    for (int ks = 1; ks <= n; ++ks) {
      for (int i = 1; i <= nc; ++i) {
        const double v = g.areap(i) * solid * st.dzbk(i, ks);
        add_bed(cur[static_cast<size_t>(ks)], v);
        add_bed(cur[0], v);
      }
    }
  } else {
    for (int i = 1; i <= nc; ++i) {
      const double v = g.areap(i) * solid * st.dzb(i);
      add_bed(cur[0], v);
      add_bed(cur[1], v);
    }
  }
  // What leaves through the open boundaries carries the concentration held beyond them, with the
  // water flux through the face that the transport equation carries it by. The cell's centre
  // velocity would not do: next to a flux boundary it carries less than the boundary imposes, and
  // the budget of a channel whose sediment is conserved would not close.
  for (const SedOpenFace& o : in.open_faces) {
    const int i = o.cell;
    const int k = o.face;
    const int gh = g.cell2cell(k, i);
    const double q = f.flux(k, i) * in.dt / rho_s;
    for (int ks = 1; ks <= n; ++ks) {
      cur[static_cast<size_t>(ks)].net_efflux += st.Ctk(gh, ks) * q;
      cur[0].net_efflux += st.Ctk(gh, ks) * q;
    }
  }
  for (size_t e = 0; e < entries; ++e) {
    cum[e].storage += cur[e].storage;
    cum[e].bed_volume += cur[e].bed_volume;
    cum[e].erosion += cur[e].erosion;
    cum[e].deposition += cur[e].deposition;
    cum[e].net_efflux += cur[e].net_efflux;
  }
  // The bed change is accelerated by the morphologic factor; the water column is not.
  const double m = std::max(s.morph_accel_factor, 1.0);
  auto close = [](SedBalance& b, double efflux, double mfac) {
    b.balance = b.bed_volume / mfac + efflux + b.storage;
    b.volume_sum = b.deposition - b.erosion + std::abs(b.storage) + std::abs(efflux);
    b.error_percent = 100.0 * b.balance / std::max(b.volume_sum, 1e-25);
  };
  for (size_t e = 0; e < entries; ++e) {
    close(cur[e], cur[e].net_efflux, m);
    close(cum[e], cum[e].net_efflux, m);
    close(net[e], cum[e].net_efflux, m);
  }

  Lines r;
  r.push_back(" Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)");
  r.push_back("                 Storage, Net Efflux, Erosion, Deposition, Balance, % Error ");
  r.push_back(budget_line(" Current", cur[0], cur[0].net_efflux));
  if (n > 1)
    for (int ks = 1; ks <= n; ++ks)
      r.push_back(budget_line(" Current_" + two_digits(ks), cur[static_cast<size_t>(ks)],
                              cur[static_cast<size_t>(ks)].net_efflux));
  r.push_back(budget_line(" Cumulative", cum[0], cum[0].net_efflux));
  if (n > 1)
    for (int ks = 1; ks <= n; ++ks)
      r.push_back(budget_line(" Cummulative_" + two_digits(ks), cum[static_cast<size_t>(ks)],
                              cum[static_cast<size_t>(ks)].net_efflux));
  r.push_back(budget_line(" Net", net[0], cum[0].net_efflux));
  diag_records(d, r);
}

}  // namespace kav
