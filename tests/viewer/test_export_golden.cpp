// The four exporters on the tiny scene against stored files. The stored
// files were checked by hand line by line when they were made; set
// DVZ_UPDATE_GOLDEN=1 to write them anew after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/core/pov_export.h"
#include "app/core/vrml_export.h"
#include "export_fixture.h"
#include "formats/crystals_export.h"
#include "formats/restraints_export.h"

namespace {

using dvztest::exportdata;
using dvztest::readtext;

void comparegolden(const std::filesystem::path& written, const std::string& golden) {
  const auto stored = exportdata() / golden;
  if (std::getenv("DVZ_UPDATE_GOLDEN") != nullptr) std::filesystem::copy_file(written, stored,
                                                                               std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(readtext(written), readtext(stored)) << golden;
}

TEST(ExportGolden, TinySceneInAllFourFormats) {
  dvztest::TinyScene tiny;
  const dvztest::ScratchDir scratch("export_golden");
  const auto& dir = scratch.path;

  ASSERT_TRUE(dvz::WritePovRayScene(dir / "tiny.pov", tiny.scene));
  comparegolden(dir / "tiny.pov", "tiny.pov");
  ASSERT_TRUE(dvz::WriteVrmlScene(dir / "tiny.wrl", tiny.scene));
  comparegolden(dir / "tiny.wrl", "tiny.wrl");

  // The atoms as peaks, fractional as the data engine hands them over.
  dvz::Molecule peaks("peaks");
  for (const auto& atom : tiny.structure->generatedMolecules[0]->atoms) {
    peaks.AddAtom(*atom);
    tiny.structure->CartesianToFractional(*peaks.atoms.back());
  }
  ASSERT_TRUE(dvz::WriteCrystalsPeaks(dir / "peaks.dat", peaks));
  comparegolden(dir / "peaks.dat", "tiny_peaks.dat");

  for (auto& molecule : tiny.structure->generatedMolecules) molecule->ComputeBondsAndAngles();
  ASSERT_TRUE(dvz::WriteZelkRestraints(dir / "restr.txt", *tiny.structure));
  comparegolden(dir / "restr.txt", "tiny_restraints.txt");
}

}  // namespace
