// Spheres and cylinders of the scene with smooth normals pointing outwards,
// front faces counter-clockwise seen from outside; the tessellation is that
// of GLU's quadrics (slices around z, stacks along z). Each shape uses one
// kind of primitive (triangle strips for a sphere, triangles for a cylinder,
// lines for a wire sphere): Mesa's software renderer fails when it replays a
// display list that mixes GLU's fans and quad strips in selection or feedback
// mode, which the picking needs.
//
// The placed shapes below put their vertices where they belong and set the
// colour between begin and end, instead of moving the matrix and setting the
// colour outside: a display list of thousands of them then replays as a few
// large batches, where a matrix or colour change between the shapes would
// cut it into one small draw each (ten times slower with Mesa's software
// renderer).
#pragma once

#include <vector>

#include "model/geometry.h"

namespace dvz {

// How a shape's vertices reach OpenGL. The display lists and the frames take
// them one by one between begin and end. The selection pick sends each
// primitive as one vertex array: Mesa's software renderer never gives back
// the buffers of the vertices it is given one by one in selection mode, and
// keeps nothing of a vertex array.
enum class VertexFeed { OneByOne, Arrays };

// Centred at the origin.
void DrawSphere(float radius, int slices, int stacks, bool wire = false, VertexFeed feed = VertexFeed::OneByOne);

// A line from p to q, in the colour given or the current one.
void DrawLine(const Vec3& p, const Vec3& q, VertexFeed feed, const Vec3* colour = nullptr);

// A sphere tessellation computed once and drawn at many places.
class SphereShape {
 public:
  SphereShape(int slices, int stacks, VertexFeed feed = VertexFeed::OneByOne);
  // Filled, centred at the given point, in the colour given or the current one.
  void Draw(const Vec3& centre, float radius, const Vec3& colour) const;
  void Draw(const Vec3& centre, float radius) const;
  // Circles of latitude and meridians, in the current colour.
  void DrawWire(const Vec3& centre, float radius) const;

 private:
  void Strips(const Vec3& centre, float radius, const Vec3* colour) const;
  const Vec3& Normal(int j, int i) const { return normals_[static_cast<size_t>(j * (slices_ + 1) + i)]; }

  int slices_, stacks_;
  VertexFeed feed_;
  std::vector<Vec3> normals_;  // (stacks + 1) rows of slices + 1 unit normals
};

// Cylinder of radius r around the segment p-q, open at both ends, one stack;
// nothing when p equals q.
void DrawCylinderBetween(const Vec3& p, const Vec3& q, float radius, int slices, const Vec3& colour,
                         VertexFeed feed = VertexFeed::OneByOne);

}  // namespace dvz
