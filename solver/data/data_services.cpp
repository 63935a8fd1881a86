// Stand-ins until these steps are built. Those that only prepare what a
// later step uses do nothing when the job asks for nothing of them; the
// others stop the job with a message naming what is missing.
#include "data/data_services.h"

#include "driver/messages.h"
#include "driver/qx_module.h"

namespace qx {

void generaterandomstructure() { notavailable("the random start structure"); }
void processreflections() { notavailable("the processing of the reflections"); }
void readandfillotherdensities() {
  const QxModule& m = qx_module;
  if (!m.refrhofile.empty() || !m.modelrhofile.empty() || !m.envrhofile.empty())
    notavailable("reading reference, model and envelope densities");
}
void makefips() { notavailable("the intensity repartition of overlapping reflections"); }
void generatehistogram() { notavailable("the target histogram"); }
void getweakrefl() {}  // no reflections can have been processed yet
void fourier(int) { notavailable("the Fourier synthesis"); }
void writerho(const FftArray&, const std::string&, const std::string&) { notavailable("writing density files"); }

}  // namespace qx
