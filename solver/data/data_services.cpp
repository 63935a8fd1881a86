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
void makefips() { notavailable("the intensity repartition of overlapping reflections"); }
void generatehistogram() { notavailable("the target histogram"); }
void getweakrefl() {}  // no reflections can have been processed yet
void wilsonplot() { notavailable("the Wilson plot"); }
void calculategroups(int) { notavailable("the sums of overlap groups"); }
void normalizelocal() { notavailable("the local normalisation"); }
float normalize(std::span<const int>, float, float) { notavailable("the normalisation of amplitudes"); }
float bfactor(std::span<const int>, float) { notavailable("the displacement factor of amplitudes"); }

}  // namespace qx
