// Stand-ins until these steps are built. Those that only prepare what a
// later step uses do nothing when the job asks for nothing of them; the
// others stop the job with a message naming what is missing.
#include "data/data_services.h"

#include "driver/messages.h"
#include "driver/qx_module.h"

namespace qx {

void generaterandomstructure() { notavailable("the random start structure"); }
void readandfillotherdensities() {
  const QxModule& m = qx_module;
  if (!m.refrhofile.empty() || !m.modelrhofile.empty() || !m.envrhofile.empty())
    notavailable("reading reference, model and envelope densities");
}
void generatehistogram() { notavailable("the target histogram"); }

}  // namespace qx
