/*
 * Writes a POV-Ray scene. WritePovRayScene checks that there is something to write, copies the
 * head file through StartScene, then writes the declarations of radii and colours, then two nested
 * unions. The inner union holds every cell copy of the primary structure and the lines and
 * surfaces of both maps. The outer union closes with the view matrix and a z flip. The structure
 * and map writers use only names that declarations has defined: the radius names, the map colours
 * and the ColorFor names that SceneElements supplies. The declarations must therefore come first
 * in the file.
 */
#include "app/core/pov_export.h"

#include <cstdio>
#include <cstring>

namespace dvz {

namespace {

// Widens a float to double for the print calls' %f conversions.
double d(float value) { return static_cast<double>(value); }

// "cylinder{< P > , < Q>, <radius> pigment {<colour>}}". POV-Ray stops at a
// cylinder whose two ends are equal as written; such a cylinder has no
// direction and nothing to show, and is left out.
void cylinder(TextWriter& out, const Vec3& p, const Vec3& q, const char* radius, const std::string& pigment) {
  // The ends are compared as printed text, not as floats. Ends that differ only beyond the sixth
  // decimal print alike and would reach POV-Ray as a cylinder of zero length.
  char from[128], to[128];
  std::snprintf(from, sizeof from, "%f, %f, %f", d(p[0]), d(p[1]), d(p[2]));
  std::snprintf(to, sizeof to, "%f, %f, %f", d(q[0]), d(q[1]), d(q[2]));
  if (std::strcmp(from, to) == 0) return;
  out.print("cylinder{< %s > , < %s>, %s pigment {%s}}\n", from, to, radius, pigment.c_str());
}

void declarations(TextWriter& out, const SceneInputs& scene) {
  const DisplaySettings& display = scene.Display;
  out.print("background { color rgb <%f, %f,%f>}\n", d(display.BackgroundColor[0]), d(display.BackgroundColor[1]),
            d(display.BackgroundColor[2]));
  // The unit cell line size is divided by 100, so a size of 2 gives a radius of 0.020.
  out.print("#declare cellcylRadius=%0.3f;\n", d(display.UnitCellLineSize / 100));
  // Styles 2, 4 and 5 draw bonds at the cylinder size; every other style gets a fixed radius of
  // 0.04. Style 2 also draws its atoms at this radius.
  const int style = display.DisplayStyle;
  if (style == 2 || style == 4 || style == 5)
    out.print("#declare bondcylRadius=%0.3f;", d(display.CylinderSize));
  else
    out.write("#declare bondcylRadius=0.04;");
  out.write("\n");
  // bondsColor is declared only for the one-colour bond style, the only style in which bonds are
  // written with it.
  if (display.BondsColorStyle == 1)
    out.print("#declare bondsColor = color rgb <%f, %f, %f>;\n", d(display.BondColor[0]), d(display.BondColor[1]),
              d(display.BondColor[2]));
  // In style 5 each atom's radius is its element's own radius scaled by ScaledFactor. Every other
  // style declares one AtomRadius: the cylinder size in style 2 and the ball size otherwise.
  if (style == 5)
    out.print("#declare ScaledFactor=%f;", d(display.ScaledFactor));
  else
    out.print("#declare AtomRadius=%0.3f;", d(style == 2 ? display.CylinderSize : display.BallSize));
  out.write("\n");
  if (display.MapDisplayStyle == 1)
    out.print("#declare MapcylRadius=%f;", d(display.MapCylinderSize));
  else
    out.write("#declare MapcylRadius=0.015;");
  out.write("\n");
  // Three level colours are declared for each loaded map. The contour lines write their colour
  // inline, and only the isosurface refers to Map<m>Level0Color.
  for (int m = 0; m < 2; ++m) {
    const DensityMap* map = scene.Maps[static_cast<std::size_t>(m)];
    if (map == nullptr) continue;
    for (int level = 0; level < 3; ++level) {
      const Vec3& colour = map->levelColors[static_cast<std::size_t>(level)];
      out.print("#declare Map%dLevel%dColor= color rgb <%f, %f,%f>;\n", m, level, d(colour[0]), d(colour[1]),
                d(colour[2]));
    }
  }
  // One colour and one radius for every name that the primary structure's atoms and bond ends use,
  // so no reference below is undeclared.
  for (const SceneElement& element : SceneElements(scene)) {
    const char* name = element.name.c_str();
    out.print("#declare ColorFor%s  = color rgb <%f, %f,%f>;\n", name, d(element.colour[0]), d(element.colour[1]),
              d(element.colour[2]));
    out.print("#declare AtomRadiusFor%s  = %f;\n", name, d(element.vdwRadius));
  }
}

}  // namespace

void WritePovRayStructure(const CrystalStructure& structure, int ix, int iy, int iz, TextWriter& out,
                          const DisplaySettings& display, std::span<const ElementRecord> elements) {
  // The structure is written as it was last filled into the cell: the loaders
  // and the dialogs that change its contents fill it again themselves.
  const Vec3 shift = CellShift(structure, ix, iy, iz);
  const int style = display.DisplayStyle;

  // Only styles 2 to 5 draw atoms as spheres; styles 0 and 1 write no sphere.
  if (style >= 2 && style <= 5)
    for (const Atom* atom : SceneAtoms(structure)) {
      const std::string symbol = AtomSceneName(*atom);
      const Vec3 p = Shifted({atom->x, atom->y, atom->z}, shift);
      out.print("sphere {< %f , %f , %f > , ", d(p[0]), d(p[1]), d(p[2]));
      if (style == 5)
        out.print("AtomRadiusFor%s*ScaledFactor", symbol.c_str());
      else
        out.write(style == 2 ? "bondcylRadius" : "AtomRadius");
      out.print(" pigment {color ColorFor%s}}\n", symbol.c_str());
    }

  // Bonds are written in every style except 0, and only while they are visible.
  if (style != 0 && display.BondsVisible != 0)
    for (const BondRecord* bond : SceneBonds(structure)) {
      const Vec3 p1 = Shifted({bond->x1, bond->y1, bond->z1}, shift);
      const Vec3 p2 = Shifted({bond->x2, bond->y2, bond->z2}, shift);
      // Each bond is split at its midpoint. Each half is drawn from its own end towards the
      // middle, so each end atom's colour covers the half nearest it.
      if (display.BondsColorStyle == 0) {
        // Each half in the colour of the atom at its end.
        const Vec3 mid = {(p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2, (p1[2] + p2[2]) / 2};
        cylinder(out, p1, mid, "bondcylRadius", "color ColorFor" + BondEndSymbol(elements, bond->element1));
        cylinder(out, p2, mid, "bondcylRadius", "color ColorFor" + BondEndSymbol(elements, bond->element2));
      } else {
        cylinder(out, p1, p2, "bondcylRadius", "color bondsColor");
      }
    }

  // All twelve edges are moved by the same shift as the atoms, so the box surrounds this cell
  // copy.
  if (display.UnitCellVisible == 1)
    for (std::size_t e = 0; e < CELLEDGES.size(); ++e) {
      // The a, b and c axes in red, green and blue.
      const char* pigment = e == 0 ? "color rgb <1, 0, 0>"
                            : e == 1 ? "color rgb <0, 1, 0>"
                            : e == 4 ? "color rgb <0, 0, 1>"
                                     : "color rgb <0.8, 0.8, 0.8>";
      cylinder(out, ShiftedCorner(structure, CELLEDGES[e][0], shift), ShiftedCorner(structure, CELLEDGES[e][1], shift),
               "cellcylRadius", pigment);
    }
}

// Mode 0 writes contour lines, mode 1 the surface, mode 2 both and mode 3 nothing. Only the first
// two entries of mapMode are read.
void WritePovRayMaps(const std::array<const DensityMap*, 2>& maps, TextWriter& out, const std::array<int, 4>& mapMode) {
  for (int m = 0; m < 2; ++m) {
    const DensityMap* map = maps[static_cast<std::size_t>(m)];
    if (map == nullptr) continue;
    const int mode = mapMode[static_cast<std::size_t>(m)];
    if (mode == 0 || mode == 2)
      for (int level = 0; level < 3; ++level) {
        if (map->levelVisible[static_cast<std::size_t>(level)] == 0) continue;
        // Each visible level's segments go into one union, so its pigment is written once for all
        // of them.
        out.write("union {");
        // Segments whose ends lie within 0.001 of each other are skipped.
        for (const ContourSegment& s : map->LineMap3D.contourlines[static_cast<std::size_t>(level)])
          if (SegmentWritten(s))
            out.print("cylinder{< %f , %f , %f > , < %f , %f , %f > , MapcylRadius}\n", d(s.x1), d(s.y1), d(s.z1),
                      d(s.x2), d(s.y2), d(s.z2));
        const Vec3& colour = map->levelColors[static_cast<std::size_t>(level)];
        out.print("pigment {color rgb <%f, %f, %f>}}", d(colour[0]), d(colour[1]), d(colour[2]));
      }
    if (mode == 1 || mode == 2) {
      out.write("union {");
      // A smooth_triangle takes three position and normal pairs. Each vertex index of the triangle
      // looks up its pair in surfaceVertices.
      for (const SurfaceTriangle& triangle : map->surfaceTriangles) {
        out.write("smooth_triangle{\n");
        for (int k = 0; k < 3; ++k) {
          const SurfaceVertex& v = map->surfaceVertices[static_cast<std::size_t>(triangle.vertex[static_cast<std::size_t>(k)])];
          out.print("<%f, %f, %f>, <%f, %f, %f>%s", d(v.position[0]), d(v.position[1]), d(v.position[2]),
                    d(v.normal[0]), d(v.normal[1]), d(v.normal[2]), k < 2 ? "\n" : "");
        }
        out.write("}\n");
      }
      out.print("pigment{color Map%dLevel0Color}}\n", m);
    }
  }
}

bool WritePovRayScene(const std::filesystem::path& path, const SceneInputs& scene) {
  // When there is nothing to write, the function returns before the output is created, so an
  // existing file is left as it was.
  if (!SceneHasData(scene)) return false;
  TextWriter out(path);
  // When the head cannot be copied, nothing else is written.
  if (!StartScene(out, scene.headFolder / "DVZ_POVray_head.def")) return false;
  declarations(out, scene);
  out.write("union {\n");
  out.write("union {\n");
  // Only the primary structure is written, once for each cell copy that ForEachCellCopy yields.
  // The secondary structure is not written.
  if (scene.Structures[0] != nullptr)
    ForEachCellCopy(scene.SgSetup, [&](int ix, int iy, int iz) {
      WritePovRayStructure(*scene.Structures[0], ix, iy, iz, out, scene.Display, scene.Elements);
    });
  // The maps are written once, not once per cell copy.
  WritePovRayMaps(scene.Maps, out, scene.MapMode);
  // The outer union carries the view: the first three rows of each column of
  // the model-view matrix, translation last; POV-Ray's z axis points away
  // from the viewer, OpenGL's towards it.
  const auto& m = scene.modelView;
  // This brace closes the inner union; the matrix and the scale then apply to the outer union.
  out.write("}\nmatrix <\n");
  out.print("%f , %f , %f ,\n", d(m[0]), d(m[1]), d(m[2]));
  out.print("%f , %f , %f ,\n", d(m[4]), d(m[5]), d(m[6]));
  out.print("%f , %f , %f ,\n", d(m[8]), d(m[9]), d(m[10]));
  out.print("%f , %f , %f  \n", d(m[12]), d(m[13]), d(m[14]));
  out.write(">\nscale <1,1,-1>\n}\n");
  // The result of closing the output, so a failure on the final write is reported as false.
  return out.close();
}

}  // namespace dvz
