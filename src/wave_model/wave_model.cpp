#include "wave_model/wave_model.h"

namespace kav {

void wave_model_run(WaveModel&, const RunControl& run, Diag& d) {
  diag_error(d, {"The spectral wave model is not available in this version of KAV2D",
                 "  Wave simulation file: " + run.wave_path + run.wave_sim_file,
                 "  Run the flow model alone with a KAV-Flow Card File (*.kvcards)"});
}

}  // namespace kav
