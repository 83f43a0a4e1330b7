// Debug-mode scans of the assembled cell equations before they are solved: every cell with a NaN
// or an inconsistent dry face is reported and dumped. The scans report; the solve that follows
// decides whether the step goes on.
#include <cmath>

#include "core/fortran_format.h"
#include "model/flow_model.h"
#include "model/solver_dump.h"

namespace kav {

int flow_uv_check(const FlowModel& m, Diag& d) {
  const FlowState& f = m.flow;
  const GridGeometry& g = m.grid;
  int status = status_continue;
  auto finding = [&](const Lines& warning, int cell, int ieq) {
    diag_warning(d, warning);
    diag_solver_failure(m, d, cell, ieq);
    status = status_diverged;
  };
  for (int i = 1; i <= g.ncells; ++i) {
    if (std::isnan(f.su(i))) finding({"Source term su(i) = NaN", "for U velocity component"}, i, 2);
    if (std::isnan(f.sv(i))) finding({"Source term sv(i) = NaN", "for V velocity component"}, i, 3);
    if (std::isnan(f.spu(i)))
      finding({"Source term spu(i) = NaN", "for U velocity component"}, i, 2);
    if (std::isnan(f.spv(i)))
      finding({"Source term spv(i) = NaN", "for V velocity component"}, i, 3);
    for (int k = 1; k <= g.ncface(i); ++k) {
      if (std::isnan(f.acoef(k, i)))
        finding({"Coefficient term acoef(k,i) = NaN", "for velocity fields"}, i, 2);
      if (f.iwet(i) * f.iwet(g.cell2cell(k, i)) != 0) continue;
      if (std::fabs(f.flux(k, i)) > 1e-15) finding({"Non-zero flux between at dry boundary"}, i, 2);
      if (std::fabs(f.acoef(k, i)) >= 1e-15)
        finding({"Non-zero coefficient at dry boundary for velocity fields"}, i, 2);
    }
  }
  return status;
}

int equation_nan_scan(const FlowModel& m, Diag& d, int ieq) {
  const FlowState& f = m.flow;
  const GridGeometry& g = m.grid;
  int status = status_continue;
  auto finding = [&](const char* what, int cell) {
    diag_screen(d, list_record(what));
    diag_solver_failure(m, d, cell, ieq);
    status = status_diverged;
  };
  for (int i = 1; i <= g.ncells; ++i) {
    if (std::isnan(f.su(i))) finding("su(i)=NaN", i);
    if (std::isnan(f.sp(i))) finding("sp(i)=NaN", i);
    for (int k = 1; k <= g.ncface(i); ++k) {
      if (std::isnan(f.acoef(k, i))) finding("acoef(k,i)=NaN", i);
    }
  }
  return status;
}

}  // namespace kav
