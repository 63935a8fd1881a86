/*
 * Writes the scene as VRML 1.0 text through a TextWriter. WriteVrmlScene first checks there is
 * data and opens the output and the head file. It then defines every material the geometry uses:
 * one per scene element, mat_bond, one per level of each present map, and mat_Cell, plus an Info
 * node holding the background colour. Next it opens a MatrixTransform with the model-view matrix,
 * writes the first structure once per cell copy through WriteVrmlStructure and the contour lines
 * through WriteVrmlMaps, and closes the head's Separator. Each atom, bond half, cell edge and
 * contour segment is a USE of a material followed by a Separator whose Transforms place a shared
 * sphere or cylinder.
 */
#include "app/core/vrml_export.h"

#include <cmath>

namespace dvz {

namespace {

// Explicit widening of each float handed to the %f conversions of print.
double d(float value) { return static_cast<double>(value); }

// The diffuse colour comes from the 0 to 1 components; ambient, specular and shininess are the
// same for every material, so element, bond, level and cell materials differ only in colour.
void material(TextWriter& out, const std::string& name, const Vec3& colour) {
  out.print("DEF  %s Material {\n", name.c_str());
  out.print("diffuseColor %f %f %f\n", d(colour[0]), d(colour[1]), d(colour[2]));
  out.write("ambientColor 0.2 0.2 0.2\nspecularColor 0.8 0.8 0.8\nshininess 0.2\n}\n");
}

}  // namespace

bool WriteVrmlCylinder(TextWriter& out, const std::string& material, const Vec3& p, const Vec3& q, float radius,
                       bool define) {
  // Example: p = (0,0,0) and q = (0,0,2) give length 2 and u = (0,0,1). The axis is (0,0,2), the
  // translation (0,0,1) and the scale (radius, 2, radius), so the unit-height shape spans the
  // segment about its midpoint.
  const float length = Distance(p[0], p[1], p[2], q[0], q[1], q[2]);
  // The negated test also skips a NaN length, which fails every comparison.
  if (!(length > 0)) return false;
  const Vec3 u = {(q[0] - p[0]) / length, (q[1] - p[1]) / length, (q[2] - p[2]) / length};
  // The shape lies along y; the inner transform turns it onto z, and a half
  // turn about the bisector of z and u takes z onto u. Along -z the bisector
  // vanishes (also where it would be written as zeros); any axis normal to
  // z serves, x is taken.
  Vec3 axis = {u[0], u[1], u[2] + 1};
  // %f prints six decimals, so a component below this prints as 0.000000. Example: u = (0,0,-1)
  // gives axis (0,0,0), and x is used instead; a half turn about x also takes z onto -z.
  constexpr float PRINTEDZERO = 5e-7f;
  if (std::fabs(axis[0]) < PRINTEDZERO && std::fabs(axis[1]) < PRINTEDZERO && std::fabs(axis[2]) < PRINTEDZERO)
    axis = {1, 0, 0};
  out.print("USE %s\n", material.c_str());
  out.write("Separator {\nTransform {\n");
  out.print("translation %f %f %f\n", d((p[0] + q[0]) / 2), d((p[1] + q[1]) / 2), d((p[2] + q[2]) / 2));
  out.print("rotation %f %f %f 3.1413\n}\n", d(axis[0]), d(axis[1]), d(axis[2]));
  out.write("Transform {\n");
  out.write("rotation 1 0 0 1.57\n");
  out.print("scaleFactor %f %f %f\n", d(radius), d(length), d(radius));
  // The DEF has to precede every USE of cylinder in the file; the caller tracks which call carries
  // it.
  out.write(define ? "}\nDEF cylinder Cylinder {\nparts SIDES\nheight 1\n}\n}\n\n" : "}\nUSE cylinder\n}\n\n");
  return true;
}

void WriteVrmlStructure(const CrystalStructure& structure, int ix, int iy, int iz, TextWriter& out,
                        const DisplaySettings& display, std::span<const ElementRecord> elements) {
  // The structure is written as it was last filled into the cell: the loaders
  // and the dialogs that change its contents fill it again themselves.
  const Vec3 shift = CellShift(structure, ix, iy, iz);
  const int style = display.DisplayStyle;

  // Only styles 2 to 5 write spheres. Style 2 uses the cylinder radius, style 5 the ball size
  // times the scaled factor, and styles 3 and 4 the ball size, so all atoms share one radius.
  if (style >= 2 && style <= 5) {
    const float scale = style == 2 ? display.CylinderSize
                        : style == 5 ? display.ScaledFactor * display.BallSize
                                     : display.BallSize;
    // The first sphere carries DEF sphere; every later one reuses it.
    bool first = true;
    for (const Atom* atom : SceneAtoms(structure)) {
      const Vec3 p = Shifted({atom->x, atom->y, atom->z}, shift);
      // The material is named, not built, so it has to be one of the mat_ names WriteVrmlScene
      // defined from SceneElements.
      out.print("USE mat_%s\n", AtomSceneName(*atom).c_str());
      out.write("Separator {\nTransform {\n");
      out.print("translation %f %f %f\n", d(p[0]), d(p[1]), d(p[2]));
      out.print("scaleFactor %f %f %f\n", d(scale), d(scale), d(scale));
      out.write(first ? "}\nDEF sphere Sphere {}\n}\n\n" : "}\nUSE sphere\n}\n\n");
      first = false;
    }
  }

  // Style 0 draws no bonds, whatever BondsVisible says.
  if (style != 0 && display.BondsVisible != 0) {
    // Stays true until a cylinder is actually written, so a zero-length first bond does not
    // swallow the definition.
    bool define = true;
    for (const BondRecord* bond : SceneBonds(structure)) {
      const Vec3 p1 = Shifted({bond->x1, bond->y1, bond->z1}, shift);
      const Vec3 p2 = Shifted({bond->x2, bond->y2, bond->z2}, shift);
      if (display.BondsColorStyle == 0) {
        // Each half in the material of the atom at its end.
        const Vec3 mid = {(p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2, (p1[2] + p2[2]) / 2};
        if (WriteVrmlCylinder(out, "mat_" + BondEndSymbol(elements, bond->element1), p1, mid, display.CylinderSize,
                              define))
          define = false;
        // The second half never defines the shape. It has the same length as the first half, so
        // either the first wrote the definition or both have length 0.
        WriteVrmlCylinder(out, "mat_" + BondEndSymbol(elements, bond->element2), p2, mid, display.CylinderSize, false);
      } else {
        WriteVrmlCylinder(out, "mat_bond", p1, p2, display.CylinderSize, define);
      }
    }
  }

  // Cell edges are drawn in every copy. The line size in pixels becomes a radius by dividing by
  // 100, so a size of 2 gives 0.02.
  for (const auto& edge : CELLEDGES)
    WriteVrmlCylinder(out, "mat_Cell", ShiftedCorner(structure, edge[0], shift), ShiftedCorner(structure, edge[1], shift),
                      display.UnitCellLineSize / 100, false);
}

void WriteVrmlMaps(const std::array<const DensityMap*, 2>& maps, TextWriter& out, const DisplaySettings& display,
                   const std::array<int, 4>& mapMode) {
  for (int m = 0; m < 2; ++m) {
    const DensityMap* map = maps[static_cast<std::size_t>(m)];
    const int mode = mapMode[static_cast<std::size_t>(m)];
    // Only maps in mode 0 or 2 are written; of the four mapMode entries, only the first two are
    // read here.
    if (map == nullptr || (mode != 0 && mode != 2)) continue;
    for (int level = 0; level < 3; ++level) {
      if (map->levelVisible[static_cast<std::size_t>(level)] == 0) continue;
      // Map 1, level 2 gives mat_12, the name WriteVrmlScene defined from that level's colour.
      const std::string name = "mat_" + std::to_string(m) + std::to_string(level);
      for (const ContourSegment& s : map->LineMap3D.contourlines[static_cast<std::size_t>(level)])
        if (SegmentWritten(s))
          WriteVrmlCylinder(out, name, {s.x1, s.y1, s.z1}, {s.x2, s.y2, s.z2}, display.MapLineSize / 100, false);
    }
  }
}

bool WriteVrmlScene(const std::filesystem::path& path, const SceneInputs& scene) {
  // Nothing is opened or created when the scene has nothing to write.
  if (!SceneHasData(scene)) return false;
  TextWriter out(path);
  if (!StartScene(out, scene.headFolder / "DVZ_VRML_head.def")) return false;
  const DisplaySettings& display = scene.Display;

  // All materials are defined here, ahead of the geometry that uses them by name.
  for (const SceneElement& element : SceneElements(scene)) material(out, "mat_" + element.name, element.colour);
  material(out, "mat_bond", display.BondColor);
  for (int m = 0; m < 2; ++m)
    if (const DensityMap* map = scene.Maps[static_cast<std::size_t>(m)])
      for (int level = 0; level < 3; ++level)
        material(out, "mat_" + std::to_string(m) + std::to_string(level),
                 map->levelColors[static_cast<std::size_t>(level)]);
  // The background colour is stored as an Info string with two decimals, not as a material.
  out.write("DEF BackgroundColor Info { \nstring \"");
  out.print("%0.2f %0.2f %0.2f", d(display.BackgroundColor[0]), d(display.BackgroundColor[1]),
            d(display.BackgroundColor[2]));
  out.write("\"\n}\n");
  material(out, "mat_Cell", {0.9f, 0.9f, 0.9f});

  // VRML and OpenGL share the order of the sixteen numbers.
  const auto& m = scene.modelView;
  out.print("MatrixTransform {\nmatrix\t%f  %f  %f  %f\n", d(m[0]), d(m[1]), d(m[2]), d(m[3]));
  out.print("\t%f  %f  %f  %f\n", d(m[4]), d(m[5]), d(m[6]), d(m[7]));
  out.print("\t%f  %f  %f  %f\n", d(m[8]), d(m[9]), d(m[10]), d(m[11]));
  out.print("\t%f  %f  %f  %f\n}\n", d(m[12]), d(m[13]), d(m[14]), d(m[15]));

  // Only the first structure is written, once for each cell copy that ForEachCellCopy yields from
  // the space-group setup.
  if (scene.Structures[0] != nullptr)
    ForEachCellCopy(scene.SgSetup, [&](int ix, int iy, int iz) {
      WriteVrmlStructure(*scene.Structures[0], ix, iy, iz, out, display, scene.Elements);
    });
  WriteVrmlMaps(scene.Maps, out, display, scene.MapMode);
  out.write("}");  // closes the Separator that the head file opens
  // The export's result is whatever closing the writer reports.
  return out.close();
}

}  // namespace dvz
