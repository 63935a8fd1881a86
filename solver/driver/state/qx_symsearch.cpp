#include "driver/state/qx_symsearch.h"

namespace qx {

QxSymSearch qx_symsearch;

}  // namespace qx
