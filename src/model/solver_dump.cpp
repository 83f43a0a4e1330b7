/*
 * Builds the text dump of one cell, written when an equation fails, as a list of records handed to
 * diag_print in one call. A heading names the equation, flow iteration, cell ID and position. Then
 * come label and value pairs: each pair is a label record followed by one record holding the
 * values, each formatted by list_real or list_int and concatenated. Arrays that may not be
 * allocated are read through at(), which gives 0.0 for an index outside the array, so the dump
 * still prints them. The sediment block is added only for the sediment equation, and the wave
 * block only when waves are on.
 */
#include "model/solver_dump.h"

#include "core/fortran_format.h"

namespace kav {

namespace {

// Concatenates the list_real text of each value, in order, into one string that becomes a single
// record.
std::string reals(std::initializer_list<double> v) {
  std::string s;
  for (double x : v) s += list_real(x);
  return s;
}

// Same as reals for integer values, through list_int.
std::string ints(std::initializer_list<long long> v) {
  std::string s;
  for (long long x : v) s += list_int(x);
  return s;
}

// One value per face of cell i, or per neighbour across those faces.
template <class F>
std::string per_face(const GridGeometry& g, int i, F value) {
  // Faces run 1..ncface(i), so value(k) receives the 1-based face index; a cell with no faces
  // gives an empty string.
  std::string s;
  for (int k = 1; k <= g.ncface(i); ++k) s += value(k);
  return s;
}

// Range-checked read of a 1-based array: 0.0 for i outside 1..size.
double at(const Array1<double>& a, int i) {
  return i >= 1 && i <= a.size() ? a(i) : 0.0;
}
// Same for a face array indexed (face k, cell i); each index is checked against its own dimension,
// so face 5 of a cell reads 0.0 when dim1 is 4.
double at(const Array2<double>& a, int k, int i) {
  return i >= 1 && i <= a.dim2() && k >= 1 && k <= a.dim1() ? a(k, i) : 0.0;
}

// The sediment state of cell i: class 1 alone with one grain size, else every class and the
// first two bed layers.
void sediment_block(const FlowModel& m, int i, Lines& b) {
  const SedState& st = m.sed_state;
  const int n = m.sed.nsed;
  auto pair = [&](const char* label, const std::string& values) {
    b.push_back(list_record(label));
    b.push_back(list_record(values));
  };
  // Reads a(i, k), cell first and class second, as the sediment arrays are laid out; only the
  // upper bound of i is checked, and a class outside 1..dim2 gives 0.0.
  auto v = [&](const Array2<double>& a, int k) {
    return i <= a.dim1() && k >= 1 && k <= a.dim2() ? a(i, k) : 0.0;
  };
  auto classes = [&](const Array2<double>& a) {
    std::string s;
    for (int k = 1; k <= n; ++k) s += list_real(v(a, k));
    return s;
  };
  // Layers missing from pbk are read from this empty array, so both layer records are written even
  // when pbk holds fewer than two layers.
  const Array2<double> none;
  const Array2<double>& layer1 = st.pbk.size() >= 1 ? st.pbk(1) : none;
  const Array2<double>& layer2 = st.pbk.size() >= 2 ? st.pbk(2) : none;
  b.push_back(list_record("Sediment Iteration:" + list_int(m.flow_iter)));
  // Single-size runs print class 1 only and return before the per-class records below.
  if (m.sed.singlesize) {
    pair("alphat(i),dzb(i)", reals({at(st.alphat, i), at(st.dzb, i)}));
    pair("wsfall(1),varsigma(i,1),Sb(i,1)",
         reals({at(st.wsfall, 1), v(st.varsigma, 1), v(st.Sb, 1)}));
    pair("btk(i,1),btk1(i,1)", reals({v(st.btk, 1), v(st.btk1, 1)}));
    pair("CtstarP(i,1),Ctkstar(i,1)", reals({v(st.CtstarP, 1), v(st.Ctkstar, 1)}));
    pair("Ctk(i,1),Ctk1(i,1)", reals({v(st.Ctk, 1), v(st.Ctk1, 1)}));
    return;
  }
  std::string ws;
  // wsfall is indexed by class alone, so it is read with at() rather than v.
  for (int k = 1; k <= n; ++k) ws += list_real(at(st.wsfall, k));
  pair("alphat(i)", reals({at(st.alphat, i)}));
  pair("(wsfall(ks),ks=1,nsed)", ws);
  pair("(Sb(i,ks),ks=1,nsed)", classes(st.Sb));
  pair("(varsigma(i,ks),ks=1,nsed)", classes(st.varsigma));
  pair("(CtstarP(i,ks),ks=1,nsed)", classes(st.CtstarP));
  pair("(btk(i,ks),ks=1,nsed)", classes(st.btk));
  pair("(btk1(i,ks),ks=1,nsed)", classes(st.btk1));
  pair("(Ctk(i,ks),ks=1,nsed)", classes(st.Ctk));
  pair("(Ctk1(i,ks),ks=1,nsed)", classes(st.Ctk1));
  pair("dzb(i)", reals({at(st.dzb, i)}));
  pair("(dzbk(i,ks),ks=1,nsed)", classes(st.dzbk));
  pair("(pbk(i,ks,1),ks=1,nsed)", classes(layer1));
  pair("(pbk(i,ks,2),ks=1,nsed)", classes(layer2));
  pair("(pbk1(i,ks),ks=1,nsed)", classes(st.pbk1));
  pair("db(i,1),db1(i,1)", reals({v(st.db, 1), v(st.db1, 1)}));
  pair("db(i,2),db1(i,2)", reals({v(st.db, 2), v(st.db1, 2)}));
  pair("(rsk(i,ks),ks=1,nsed)", classes(st.rsk));
}

}  // namespace

void diag_solver_failure(const FlowModel& m, Diag& d, int i, int ieq) {
  const GridGeometry& g = m.grid;
  const FlowState& f = m.flow;
  // Indexed by ieq itself, so slot 0 is padding that the range test below never reaches.
  static const char* const kEquation[] = {
      nullptr,
      "ERROR in solving the pressure equation",
      "ERROR in solving the U-momentum equation",
      "ERROR in solving the V-momentum equation",
      "ERROR in solving the sediment transport equation",
      "ERROR in solving the salinity transport equation",
  };
  Lines b;
  // The dump opens with an empty line.
  b.emplace_back();
  // An ieq outside 1..5 still gets the full dump, only without the heading naming the equation.
  if (ieq >= 1 && ieq <= 5) b.push_back(list_record(kEquation[ieq]));
  b.push_back(list_record("Flow Iteration:" + list_int(m.flow_iter)));
  b.push_back(list_record("Cell ID:" + list_int(grid_cell_id(g, i))));
  // Grid type 0 prints global coordinates and the cell's column and row; any other type prints
  // x(i), y(i) and no indices.
  if (g.grid_type == 0) {
    b.push_back(list_record("Global Coordinates: " + reals({g.xglobal(i), g.yglobal(i)})));
    b.push_back(list_record(" i: " + list_int(g.icol(i)) + ", j: " + list_int(g.irow(i))));
  } else {
    b.push_back(list_record("Global Coordinates: " + reals({g.x(i), g.y(i)})));
  }

  auto pair = [&](const char* label, const std::string& values) {
    b.push_back(list_record(label));
    b.push_back(list_record(values));
  };
  // Cell on the other side of face k of cell i; the neighbour records below index the flow arrays
  // with it directly.
  auto nb = [&](int k) { return g.cell2cell(k, i); };
  pair("iwet(i),iwet1(i)", ints({f.iwet(i), f.iwet1(i)}));
  pair("u(i),v(i),uv(i),u1(i),v1(i)", reals({f.u(i), f.v(i), f.uv(i), f.u1(i), f.v1(i)}));
  pair("zb(i),p(i)*gravinv,pp(i),h(i),h1(i)",
       reals({g.zb(i), f.p(i) * m.hydro.gravinv, f.pp(i), f.h(i), f.h1(i)}));
  pair("cell2cell(1:ncface(i),i)", per_face(g, i, [&](int k) { return list_int(nb(k)); }));
  pair("iwet(cell2cell(1:ncface(i),i))",
       per_face(g, i, [&](int k) { return list_int(f.iwet(nb(k))); }));
  pair("pp(cell2cell(1:ncface(i),i)",
       per_face(g, i, [&](int k) { return list_real(f.pp(nb(k))); }));
  pair("h(cell2cell(1:ncface(i),i)", per_face(g, i, [&](int k) { return list_real(f.h(nb(k))); }));
  pair("p(cell2cell(1:ncface(i),i)", per_face(g, i, [&](int k) { return list_real(f.p(nb(k))); }));
  // flux, hk and dsxy are read directly for every face, while acoef and visk go through at() and
  // print 0.0 beyond their dimensions.
  pair("(flux(k,i),k=1,ncface(i))", per_face(g, i, [&](int k) { return list_real(f.flux(k, i)); }));
  pair("(acoef(k,i),k=1,ncface(i))",
       per_face(g, i, [&](int k) { return list_real(at(f.acoef, k, i)); }));
  pair("(hk(k,i),k=1,ncface(i))", per_face(g, i, [&](int k) { return list_real(f.hk(k, i)); }));
  pair("(dsxy(k,i),k=1,ncface(i))", per_face(g, i, [&](int k) { return list_real(g.dsxy(k, i)); }));
  pair("(visk(k,i),k=1,ncface(i))",
       per_face(g, i, [&](int k) { return list_real(at(f.visk, k, i)); }));
  pair("su(i),sp(i)", reals({at(f.su, i), at(f.sp, i)}));
  pair("cfrict(i)", reals({at(m.friction.cfrict, i)}));
  pair("vis(i),uelwc(i)", reals({at(f.vis, i), at(m.friction.uelwc, i)}));
  pair("dpx(i),dpy(i)", reals({f.dpx(i), f.dpy(i)}));
  pair("dppx(i),dppy(i)", reals({at(f.dppx, i), at(f.dppy, i)}));
  pair("dux(i),duy(i),dvx(i),dvy(i)", reals({f.dux(i), f.duy(i), f.dvx(i), f.dvy(i)}));
  const SedState& st = m.sed_state;
  // The sediment block is added only for the sediment equation and only when Ctk has a row for
  // cell i.
  if (ieq == eq_sediment && st.Ctk.dim1() >= i) sediment_block(m, i, b);
  // The waves, when they act on the flow:
  if (m.waves.on) {
    // Every wave field is read through at(), so one not sized for the cell prints 0.0; the flow's
    // us and vs are listed here too.
    const WaveFields& w = m.waves;
    pair("Whgt(i),Wper(i),Wlen(i)", reals({at(w.Whgt, i), at(w.Wper, i), at(w.Wlen, i)}));
    pair("wavestrx(i),wavestry(i)", reals({at(w.wavestrx, i), at(w.wavestry, i)}));
    pair("wunitx(i),wunity(i)", reals({at(w.wunitx, i), at(w.wunity, i)}));
    pair("Worb(i),Worbrep(i)", reals({at(w.Worb, i), at(w.Worbrep, i)}));
    pair("us(i),vs(i)", reals({at(f.us, i), at(f.vs, i)}));
  }
  // The whole dump is built first and printed in a single call.
  diag_print(d, b);
}

}  // namespace kav
