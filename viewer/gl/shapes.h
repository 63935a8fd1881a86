// Spheres and cylinders of the scene with smooth normals pointing outwards,
// front faces counter-clockwise seen from outside; the tessellation is that
// of GLU's quadrics (slices around z, stacks along z). Each shape uses one
// kind of primitive (triangle strips for a sphere, triangles for a cylinder,
// lines for a wire sphere): Mesa's software renderer fails when it replays a
// display list that mixes GLU's fans and quad strips in selection or feedback
// mode, which the picking needs.
#pragma once

namespace dvz {

// Centred at the origin.
void DrawSphere(float radius, int slices, int stacks, bool wire = false);
// Radius r around the z axis from z = 0 to z = 1, open at both ends.
void DrawCylinderShape(float radius, int slices);

}  // namespace dvz
