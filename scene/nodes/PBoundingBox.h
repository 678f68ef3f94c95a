#pragma once
#include "core/PMatrix.h"
#include "core/PVector.h"

class PStream;
class RpAtomic;

// An axis-aligned box with a bounding sphere: the extent of objects, shapes and characters,
// used for culling and overlap tests. A plain value embedded in its owners. A box holds
// something, for merging, when its radius is above 0 (the sphere is valid after UpdateSphere).
//
// Stream form, 24 bytes: minimum (3 x float32), maximum (3 x float32).
class PBoundingBox {
 public:
  // Everything zero, empty.
  PBoundingBox() = default;
  PBoundingBox(const PBoundingBox&) = default;
  PBoundingBox& operator=(const PBoundingBox&) = default;

  // Empty, both corners 0; the sphere stays.
  void Clear();
  // Both corners, then the sphere; the empty flag is kept.
  void Set(const PVec3& min, const PVec3& max);
  // Both corners become p; not empty.
  void SetPoint(const PVec3& p);
  // Widens the corners to p, per axis (a component below the minimum lowers it, otherwise one
  // above the maximum raises it). Empty flag and sphere untouched.
  void AddPoint(const PVec3& p);
  // Nothing when other's radius is not above 0; an empty box takes other's corners, else both
  // corners of other are added. The sphere is not updated.
  void Merge(const PBoundingBox& other);
  // Nothing when other's radius is not above 0; else other's eight corners transformed by the
  // matrix are merged in (the first makes an empty box non-empty), then UpdateSphere.
  void MergeTransformed(const PMatrix& matrix, const PBoundingBox& other);
  // Transforms the two corners in place, then UpdateSphere.
  void TransformCorners(const PMatrix& matrix);
  // Minimum - s, maximum + s on every axis.
  void Grow(float s);
  // Centre = (min + max) / 2, radius = |max - centre|.
  void UpdateSphere();
  // Corners, centre and radius; the target becomes non-empty.
  void CopyTo(PBoundingBox& target) const;
  // The two corners stored with the first morph target of the atomic's geometry; non-empty,
  // sphere updated. Nothing without a geometry or a morph target.
  void SetFromGeometry(const RpAtomic* atomic);
  // Inside or on the box, on all three axes or on two.
  bool Contains(const PVec3& p) const;
  bool ContainsXZ(const PVec3& p) const;
  bool ContainsXY(const PVec3& p) const;
  // The boxes overlap or touch on x, z and y.
  bool Intersects(const PBoundingBox& other) const;
  // This box lies inside other or on its faces.
  bool IsInside(const PBoundingBox& other) const;
  // x and z drawn uniformly in the box (x first, from the engine's random generator), y at the
  // minimum.
  PVec3 RandomPointOnBottom() const;
  // The twelve edges as an indexed line list through the immediate mode, the eight corners
  // transformed by the matrix, colour (r, g, b, 255).
  void DebugDraw(const PMatrix& matrix, int r, int g, int b) const;

  // 24.
  int GetStreamSize() const { return 24; }
  // Minimum, then maximum.
  void WriteToStream(PStream* stream) const;
  // The first vector becomes both corners (non-empty), the second is added, then the sphere.
  void ReadFromStream(PStream* stream);

  const PVec3& GetMax() const { return m_max; }
  const PVec3& GetMin() const { return m_min; }
  const PVec3& GetCentre() const { return m_centre; }
  float GetRadius() const { return m_radius; }
  bool IsEmpty() const { return m_empty != 0; }
  // The corner of index i (bit 0: maximum x, bit 1: maximum y, bit 2: maximum z).
  PVec3 GetCorner(int i) const;

 private:
  PVec3 m_max{};
  PVec3 m_min{};
  PVec3 m_centre{};
  float m_radius = 0.0f;
  int m_empty = 1;
};
