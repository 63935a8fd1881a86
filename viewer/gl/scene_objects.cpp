// The objects of the scene: atoms, bonds, cell edges, cavities, peaks, and
// the live 3D cursor with its distance lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "gl/scene_drawing.h"
#include "gl/shapes.h"

namespace dvz {

namespace {

// Marks a highlighted atom or bond, and is the colour of every peak that is not highlighted.
constexpr Vec3 YELLOW = {1, 1, 0};

Vec3 plus(const Vec3& p, const Vec3& q) { return {p[0] + q[0], p[1] + q[1], p[2] + q[2]}; }
Vec3 midpoint(const Vec3& p, const Vec3& q) { return {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2}; }
Vec3 position(const Atom& a) { return {a.x, a.y, a.z}; }

// Always passes three doubles, and the format uses as many of them as it names. Text longer than
// 255 characters is cut short by snprintf.
std::string formatted(const char* format, double a, double b = 0, double c = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

// Only the specular part and the shininess are set, for front faces. The diffuse colour comes from
// each object's glColor wherever GL_COLOR_MATERIAL is enabled.
void CDVZScene::SetMaterial() {
  const GLfloat specular[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 50);
}

bool CDVZScene::IsHidden(int name) const {
  return std::find(HiddenNames.begin(), HiddenNames.end(), name) != HiddenNames.end();
}

// A fractional element number is truncated, so 6.9 reads Elements[5], the same entry as 6. Any
// number below 1 or above ElementCount gets UNKNOWNCOLOUR.
Vec3 CDVZScene::ElementColour(float element) const {
  // Element numbers are 1-based; 0 (not in the table) gets the unknown grey.
  const int n = static_cast<int>(element);
  if (n < 1 || n > ElementCount) return UNKNOWNCOLOUR;
  const ElementRecord& e = Elements[static_cast<size_t>(n - 1)];
  return {e.red, e.green, e.blue};
}

// Every atom takes the next name, even when it is hidden, outside the pick or drawn with no
// sphere. This keeps the names equal to those counted by DrawStructureList and DrawCopyRuns, which
// add a whole span's size for copies or runs they skip.
void CDVZScene::DrawAtoms(const Vec3& offset, std::span<const Atom* const> atoms) {
  SetMaterial();
  int resolution = 0;
  switch (Display.DisplayStyle) {
    case 2:
    case 3:
    case 4: resolution = static_cast<int>(Display.BallResolution); break;
    case 5: resolution = static_cast<int>(Display.ScaledBallResolution); break;
    default: break;
  }
  const SphereShape sphere(resolution, resolution, feed_);
  for (const Atom* atom : atoms) {
    const int name = NameCounter++;  // hidden atoms use up their name too
    if (Hidden(name)) continue;
    if (namingObjects_ && !NamedInPick(name, AtomBall(*atom), offset)) continue;
    Vec3 colour = {atom->red, atom->green, atom->blue};
    if (Highlighted(name)) {
      colour = YELLOW;
      PickedLabel = atom->label;
      PickedAtomPosition = position(*atom);
    }
    // Styles other than 2 to 5 give a radius of 0, so no sphere is drawn, but the atom still uses
    // up its name.
    const float r = AtomRadius(*atom);
    if (r > 0) sphere.Draw(plus(position(*atom), offset), r, colour);
  }
}

// In style 5 the size follows the atom: a van der Waals radius of 1.7 with ScaledFactor 0.3 draws
// a sphere of 0.51.
float CDVZScene::AtomRadius(const Atom& atom) const {
  switch (Display.DisplayStyle) {
    case 2: return Display.CylinderSize;
    case 3:
    case 4: return Display.BallSize;
    case 5: return atom.vdwRadius * Display.ScaledFactor;
    default: return 0;  // off, or lines: no spheres
  }
}

// A radius of -1 marks an atom that draws nothing. Enclosing and InPickReach skip such balls.
CDVZScene::Ball CDVZScene::AtomBall(const Atom& atom) const {
  const float r = AtomRadius(atom);
  return {position(atom), r > 0 ? r : -1.0f};
}

CDVZScene::Ball CDVZScene::BondBall(const BondRecord& bond) const {
  const Vec3 first = {bond.x1, bond.y1, bond.z1}, second = {bond.x2, bond.y2, bond.z2};
  const float half = Distance(first[0], first[1], first[2], second[0], second[1], second[2]) / 2;
  switch (Display.DisplayStyle) {
    case 1:
    case 3: return {midpoint(first, second), half};  // lines
    case 2:
    case 4:
    case 5: return {midpoint(first, second), half + std::abs(Display.CylinderSize)};
    default: return {first, -1};
  }
}

// The centre of the box around all centres is used, then the radius grows to the farthest centre
// plus its radius. The result encloses every ball, though it may be larger than the smallest such
// ball. Balls at (0,0,0) and (4,0,0), each of radius 1, give centre (2,0,0) and radius 3. With no
// drawn ball the result has radius -1.
CDVZScene::Ball CDVZScene::Enclosing(const std::vector<Ball>& balls) {
  constexpr float INF = std::numeric_limits<float>::infinity();
  Vec3 low = {INF, INF, INF}, high = {-INF, -INF, -INF};
  bool drawn = false;
  for (const Ball& b : balls) {
    if (b.radius < 0) continue;
    drawn = true;
    for (size_t i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], b.centre[i]);
      high[i] = std::max(high[i], b.centre[i]);
    }
  }
  if (!drawn) return {{0, 0, 0}, -1};
  Ball all = {midpoint(low, high), 0};
  for (const Ball& b : balls) {
    if (b.radius < 0) continue;
    const float reach = Distance(all.centre[0], all.centre[1], all.centre[2], b.centre[0], b.centre[1], b.centre[2]) +
                        b.radius;
    // The negated test also catches a NaN reach, which becomes infinite, so such a set is never
    // skipped by the pick.
    if (!(reach <= all.radius)) all.radius = std::isnan(reach) ? INF : reach;
  }
  return all;
}

// pickVolume_ is dereferenced, so this may be called only while DrawNamedObjects has set it.
bool CDVZScene::InPickReach(const Ball& ball, const Vec3& offset) const {
  return !(ball.radius < 0) && pickVolume_->MayReach(plus(ball.centre, offset), ball.radius);
}

bool CDVZScene::NamedInPick(int name, const Ball& ball, const Vec3& offset) {
  if (!InPickReach(ball, offset)) return false;
  glLoadName(static_cast<GLuint>(name));
  // Recorded so that DrawNamedObjects can leave out a glLoadName of the last name when that name
  // is already loaded.
  loadedName_ = name;
  return true;
}

void CDVZScene::DrawBonds(const Vec3& offset, std::span<const BondRecord* const> bonds) {
  // The lighting and line width that every bond of the style sets are set
  // once, before the first bond drawn; the named drawing for picking sets
  // them at every bond.
  trackBondState_ = !namingObjects_;
  // Unknown matches no real state, so the first bond always sets lighting and line width.
  bondState_ = BondState::Unknown;
  for (const BondRecord* r : bonds) {
    const int name = NameCounter++;
    if (Hidden(name)) continue;
    if (namingObjects_ && !NamedInPick(name, BondBall(*r), offset)) continue;
    const bool picked = Highlighted(name);
    DrawBond(plus({r->x1, r->y1, r->z1}, offset), plus({r->x2, r->y2, r->z2}, offset),
             picked ? YELLOW : ElementColour(r->element1), picked ? YELLOW : ElementColour(r->element2), Display);
  }
  trackBondState_ = false;
}

void CDVZScene::SetBondState(BondState state, float linewidth) {
  // Only the compiled drawing skips a state that is already set. When objects are named for
  // picking, every bond sets its state again.
  if (trackBondState_ && bondState_ == state) return;
  bondState_ = state;
  if (state == BondState::Lines) {
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
    glLineWidth(linewidth);
  } else {
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
  }
}

void CDVZScene::DrawBond(const Vec3& first, const Vec3& second, const Vec3& firstcolour, const Vec3& secondcolour,
                         DisplaySettings display) {
  // When two colours are used, each half runs from its end to the middle, so each atom's colour
  // lies on its own side. Lines use the single BondColor for any nonzero BondsColorStyle,
  // cylinders only for the value 1.
  const Vec3 middle = midpoint(first, second);
  switch (display.DisplayStyle) {
    case 1:
    case 3:
      SetBondState(BondState::Lines, display.LineSize);
      // With the colour set inside, so that many of them form one batch in a list.
      if (display.BondsColorStyle != 0) {
        DrawLine(first, second, feed_, &display.BondColor);
      } else {
        DrawLine(first, middle, feed_, &firstcolour);
        DrawLine(second, middle, feed_, &secondcolour);
      }
      break;
    case 2:
    case 4:
    case 5: {
      SetBondState(BondState::Cylinders, 0);
      const int slices = static_cast<int>(display.CylinderResolution);
      if (display.BondsColorStyle == 1) {
        DrawCylinder(first, second, display.BondColor, display.CylinderSize, slices);
      } else {
        DrawCylinder(first, middle, firstcolour, display.CylinderSize, slices);
        DrawCylinder(second, middle, secondcolour, display.CylinderSize, slices);
      }
      break;
    }
    default:
      break;
  }
}

void CDVZScene::DrawCylinder(const Vec3& p, const Vec3& q, const Vec3& colour, float radius, int slices) {
  DrawCylinderBetween(p, q, radius, slices, colour, feed_);
}

void CDVZScene::DrawAtomCylinder(const Atom& p, const Atom& q, const Vec3& colour, float radius, int slices) {
  DrawCylinder(position(p), position(q), colour, radius, slices);
}

// The twelve edges join corners whose indices differ in one bit: 1, 2 and 4 are the ends of a, b
// and c from corner 0.
void CDVZScene::DrawUnitCell(const Vec3& offset) {
  glDisable(GL_LIGHTING);
  glDisable(GL_NORMALIZE);
  // Centred grids (a 2D section or a box) are not cells.
  if (Maps[0] && (Maps[0]->mapType == 2 || Maps[0]->mapType == 3)) return;
  const auto& c = Structures[0]->cornerAtoms;
  auto corner = [&](int i) { return plus(position(c[static_cast<size_t>(i)]), offset); };
  auto line = [&](const Vec3& p, const Vec3& q) { DrawLine(p, q, feed_); };
  glLineWidth(Display.UnitCellLineSize);
  glColor3f(1, 0, 0);
  line(corner(0), corner(1));  // a
  glColor3f(0, 1, 0);
  line(corner(0), corner(2));  // b
  glColor3f(0, 0, 1);
  line(corner(0), corner(4));  // c
  glColor3f(0.8f, 0.8f, 0.8f);
  for (auto [i, j] : {std::pair{1, 3}, {2, 3}, {1, 5}, {2, 6}, {3, 7}, {4, 5}, {4, 6}, {6, 7}, {5, 7}})
    line(corner(i), corner(j));
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
}

// Each cavity is moved by the cell copy's offset inside its own push and pop, so the translations
// do not add up.
void CDVZScene::DrawCavities(const Vec3& offset) {
  if (!Structures[0]) return;
  SetMaterial();
  for (const Cavity& cavity : Structures[0]->cellCavities) {
    glPushMatrix();
    glColor3f(cavity.red, cavity.green, cavity.blue);
    glTranslatef(cavity.x + offset[0], cavity.y + offset[1], cavity.z + offset[2]);
    DrawSphere(cavity.radius, 20, 20, cavity.style == 1, feed_);  // style 1: wire frame
    glPopMatrix();
  }
}

// Peak names follow the names of the structure objects. Each peak loads its name itself, so the
// peaks can be picked in any pass. A highlighted peak is darker and is labelled by its index, for
// example Peak_3.
void CDVZScene::DrawPeaks() {
  SetMaterial();
  for (int i = 0; i < Peaks->GetAtomCount(); ++i) {
    const Atom& peak = *Peaks->GetAtom(i);
    glLoadName(static_cast<GLuint>(NameCounter));
    glPushMatrix();
    if (Highlighted(NameCounter)) {
      glColor3f(0.5f, 0.5f, 0);
      PickedLabel = "Peak_" + std::to_string(i);
      PickedAtomPosition = position(peak);
    } else {
      glColor3fv(YELLOW.data());
    }
    glTranslatef(peak.x, peak.y, peak.z);  // peaks are not repeated over the cells
    DrawSphere(0.2f, 8, 8, false, feed_);
    glPopMatrix();
    ++NameCounter;
  }
}

void CDVZScene::DrawCursorAndDistances() {
  // The material is set before the early return, so it is set even when no cursor is shown.
  SetMaterial();
  if (NewPickPending == 0) return;
  const Vec3 p = PickPosition;
  auto line = [&](const Vec3& a, const Vec3& b) { DrawLine(a, b, feed_); };
  glDisable(GL_LIGHTING);
  glColor3f(1, 1, 1);
  // Three white lines, each 1.2 long, cross at the picked point.
  for (size_t axis = 0; axis < 3; ++axis) {
    Vec3 a = p, b = p;
    a[axis] -= 0.6f;
    b[axis] += 0.6f;
    line(a, b);
  }
  glEnable(GL_LIGHTING);
  glColor3f(0.9f, 0.7f, 0.2f);
  glPushMatrix();
  glTranslatef(p[0], p[1], p[2]);
  DrawSphere(0.22f, 8, 8, false, feed_);
  glPopMatrix();

  auto distance = [&](const Vec3& a) {
    const float d = Distance(p[0], p[1], p[2], a[0], a[1], a[2]);
    // Only points closer than DistanceLimit get a line. The negated test also drops a NaN
    // distance.
    if (!(d < DistanceLimit)) return;
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x8888);
    glLineWidth(Display.LineSize);
    glColor3f(0, 1, 1);
    line(p, a);
    const Vec3 m = midpoint(p, a);
    glRasterPos3f(m[0], m[1], m[2]);
    DrawText3D(formatted("%.3f", d));
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glDisable(GL_LINE_STIPPLE);
  };
  if (Structures[0])
    ForEachCellOffset([&](const Vec3& offset) {
      // The distance is measured to the atom in every cell copy, each at its own offset.
      ForEachSceneAtom([&](const Atom& atom) { distance(plus(position(atom), offset)); });  // hidden ones too
    });
  for (int i = 0; i < Peaks->GetAtomCount(); ++i) distance(position(*Peaks->GetAtom(i)));

  glColor3f(0, 1, 1);
  float x = p[0], y = p[1], z = p[2];
  // The position is shown in fractional coordinates when a structure is loaded, and in Cartesian
  // ones otherwise.
  if (Structures[0]) Structures[0]->CartesianToFractional(x, y, z);
  DrawText2D(0, 0, formatted("position: %.3f, %.3f, %.3f", x, y, z));
}

// Returns -10000 when there is no map, the grid is empty or the point lies off the grid.
float CDVZScene::MapValueAt(float x, float y, float z) const {
  constexpr float OUTSIDE = -10000.0f;
  const DensityMap* map = Maps[0].get();
  if (map == nullptr || map->grid.empty()) return OUTSIDE;
  map->SpaceToGrid(x, y, z, map->mapType);
  // Nearest grid point: index + 0.5 truncated towards zero. Checked as a
  // float first, so that a point far away never overflows the integer.
  const std::array<float, 3> f = {x + 0.5f, y + 0.5f, z + 0.5f};
  const std::array<int32_t, 3> n = {map->nx, map->ny, map->nz};
  std::array<int32_t, 3> g{};
  for (size_t a = 0; a < 3; ++a) {
    // f must lie in (-1, n), so truncating towards zero gives an index from 0 to n-1. A grid
    // coordinate of 3.7 gives f = 4.2 and index 4, and -0.4 gives f = 0.1 and index 0.
    if (!(f[a] > -1.0f && f[a] < static_cast<float>(n[a]))) return OUTSIDE;
    g[a] = static_cast<int32_t>(f[a]);
  }
  return map->at(g[0], g[1], g[2]);
}

}  // namespace dvz
