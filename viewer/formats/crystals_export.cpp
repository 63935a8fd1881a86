#include "formats/crystals_export.h"

#include "formats/text_writer.h"

namespace dvz {

bool WriteCrystalsPeaks(const std::filesystem::path& path, const Molecule& peaks) {
  TextWriter out(path);
  if (!out.is_open()) return false;
  out.write("#EDIT\n");
  // Every peak is written as Q 1; CRYSTALS renumbers them when they are kept.
  for (const auto& atom : peaks.atoms)
    out.print("ATOM Q  1   X=%10.6f  Y=%10.6f  Z=%10.6f \n", static_cast<double>(atom->x), static_cast<double>(atom->y),
              static_cast<double>(atom->z));
  out.write("END\n");
  return out.close();
}

}  // namespace dvz
