// The wave-induced transport of each size class and what its divergence takes from, or gives
// to, the bed.
#include <algorithm>
#include <string>

#include "core/fortran_format.h"
#include "sediment/sed_morph.h"

namespace kav {

namespace {

// A label and values in a list-directed record.
std::string list_line(const std::string& label, std::initializer_list<double> values) {
  std::string r = list_record(label);
  for (double v : values) r += list_real(v);
  return r;
}

}  // namespace

void sed_wave_divergence(SedState& st, const SedSettings& s, const GridGeometry& g,
                         const SedWaveInputs& in, Diag& d) {
  const int n = g.ncells;
  for (int ks = 1; ks <= s.nsed; ++ks)
    for (int i = 1; i <= n; ++i) st.qws(i, ks) = st.pbk(1)(i, ks) * st.sed_wave_aux(i, ks);

  // Face factors: positive where the waves carry sediment out of the cell through the face.
  Array2<double> fac(g.nmaxfaces, g.ncellsD, 0.0);
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int b = g.cell2cell(k, i);
      double wx = in.wunitx(i);
      double wy = in.wunity(i);
      if (b <= n) {
        const double m = in.c2f(k, i);
        wx = m * in.wunitx(b) + (1.0 - m) * in.wunitx(i);
        wy = m * in.wunity(b) + (1.0 - m) * in.wunity(i);
      }
      fac(k, i) = in.iwet(i) * in.iwet(b) * g.ds(k, i) * (g.fnx(k, i) * wx + g.fny(k, i) * wy);
    }
  }

  // Beyond an open boundary the rates are the cell's own.
  for (const SedOpenFace& f : in.open_faces) {
    const int b = g.cell2cell(f.face, f.cell);
    for (int ks = 1; ks <= s.nsed; ++ks) st.qws(b, ks) = st.qws(f.cell, ks);
  }

  // A bed lying on its hard bottom has nothing to give to a lower neighbour, nor to another
  // cell on its hard bottom.
  for (int m = 1; m <= s.nhardbottom && m <= st.idhardbottom.size(); ++m) {
    const int o = st.idhardbottom(m);
    if (!(in.zb(o) <= st.hardbottom(o))) continue;
    for (int k = 1; k <= g.ncface(o); ++k) {
      const int t = g.cell2cell(k, o);
      if (in.zb(t) <= st.hardbottom(t) || in.zb(o) > in.zb(t)) {
        fac(k, o) = 0.0;
        if (t <= n) fac(g.kface_nb(k, o), t) = 0.0;
      }
    }
  }

  for (int ks = 1; ks <= s.nsed; ++ks) {
    for (int i = 1; i <= n; ++i) {
      double outgoing = 0.0;
      double incoming = 0.0;
      for (int k = 1; k <= g.ncface(i); ++k) {
        outgoing += std::max(fac(k, i), 0.0);
        incoming += std::min(fac(k, i), 0.0) * st.qws(g.cell2cell(k, i), ks);
      }
      // Net export per unit area: the bed loses what the waves carry away.
      const double net = (incoming + outgoing * st.qws(i, ks)) / g.areap(i);
      st.Sb(i, ks) -= net;
      if (!(st.Sb(i, ks) <= 50.0)) {
        std::string faces = list_record("acoef(k,i) ");
        for (int k = 1; k <= g.ncface(i); ++k) faces += list_real(fac(k, i));
        diag_print(
            d, {faces, list_line("pbk(i,ks,1)", {st.pbk(1)(i, ks)}),
                list_line("Qws(i,ks)", {st.qws(i, ks)}), list_line("Ctk(i,ks)", {st.Ctk(i, ks)}),
                list_line("Ctkstar(i,ks)", {st.Ctkstar(i, ks)})});
      }
    }
  }
}

}  // namespace kav
