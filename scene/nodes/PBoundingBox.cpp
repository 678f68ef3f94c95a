/*
 * Keeps an axis-aligned box as two corners, together with a sphere and an empty flag that are
 * maintained separately from them. Points and other boxes widen the corners, and UpdateSphere then
 * derives centre and radius from the result. Some methods refresh the sphere themselves, while
 * SetPoint, AddPoint, Merge and Grow leave that to the caller. The order matters because merging
 * judges its source by the radius and its destination by the empty flag. The containment and
 * overlap tests read the corners alone.
 */
#include "scene/nodes/PBoundingBox.h"

#include <cstdint>

#include "core/PFiniteValues.h"
#include "core/PRandom.h"
#include "render/stream/PStream.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwIm.h"

namespace {

// One value moves at most one bound, which is enough while min is not above max. With the range 2
// to 5, the value 1 gives 1 to 5 and the value 7 gives 2 to 7. A NaN fails both comparisons and
// changes nothing.
void Widen(float v, float& min, float& max) {
  if (v < min) {
    min = v;
  } else if (v > max) {
    max = v;
  }
}

}  // namespace

void PBoundingBox::Clear() {
  // Centre and radius keep their old values, so a cleared box still counts as filled when it is
  // the source of a merge.
  m_empty = 1;
  m_max = PVec3{0.0f, 0.0f, 0.0f};
  m_min = PVec3{0.0f, 0.0f, 0.0f};
}

void PBoundingBox::Set(const PVec3& min, const PVec3& max) {
  m_min = min;
  m_max = max;
  UpdateSphere();
}

void PBoundingBox::SetPoint(const PVec3& p) {
  m_min = p;
  m_max = p;
  m_empty = 0;
}

void PBoundingBox::AddPoint(const PVec3& p) {
  Widen(p.x, m_min.x, m_max.x);
  Widen(p.y, m_min.y, m_max.y);
  Widen(p.z, m_min.z, m_max.z);
}

void PBoundingBox::Merge(const PBoundingBox& other) {
  // Written as a negated comparison so that a NaN radius is refused as well. A box that is a
  // single point has radius 0 and is skipped too.
  if (!(other.m_radius > 0.0f)) {
    return;
  }
  // The zero corners of an empty box are no real extent. Widening them would pull the origin into
  // the result.
  if (m_empty != 0) {
    m_min = other.m_min;
    m_max = other.m_max;
    m_empty = 0;
    return;
  }
  AddPoint(other.m_min);
  AddPoint(other.m_max);
}

PVec3 PBoundingBox::GetCorner(int i) const {
  // Index 5 is binary 101 and gives maximum x, minimum y and maximum z.
  return PVec3{(i & 1) != 0 ? m_max.x : m_min.x, (i & 2) != 0 ? m_max.y : m_min.y,
               (i & 4) != 0 ? m_max.z : m_min.z};
}

void PBoundingBox::MergeTransformed(const PMatrix& matrix, const PBoundingBox& other) {
  if (!(other.m_radius > 0.0f)) {
    return;
  }
  // All eight corners are needed, because after a rotation any of them can be the outermost on an
  // axis.
  for (int i = 0; i < 8; ++i) {
    PVec3 corner = other.GetCorner(i);
    Vec3TransformPoint(corner, corner, matrix);
    // The first corner replaces the meaningless corners of an empty box. SetPoint also clears the
    // flag, so the other seven take the widening branch.
    if (i == 0 && m_empty != 0) {
      SetPoint(corner);
    } else {
      AddPoint(corner);
    }
  }
  UpdateSphere();
}

void PBoundingBox::TransformCorners(const PMatrix& matrix) {
  Vec3TransformPoint(m_min, m_min, matrix);
  Vec3TransformPoint(m_max, m_max, matrix);
  UpdateSphere();
}

void PBoundingBox::Grow(float s) {
  m_min = PVec3{m_min.x - s, m_min.y - s, m_min.z - s};
  m_max = PVec3{m_max.x + s, m_max.y + s, m_max.z + s};
}

void PBoundingBox::UpdateSphere() {
  // For the corners (0, 0, 0) and (2, 4, 4) the centre is (1, 2, 2), the half diagonal is (1, 2,
  // 2) and the radius is 3.
  m_centre =
      PVec3{(m_min.x + m_max.x) * 0.5f, (m_min.y + m_max.y) * 0.5f, (m_min.z + m_max.z) * 0.5f};
  PVec3 half;
  Vec3Sub(half, m_max, m_centre);
  m_radius = Vec3Length(half);
}

void PBoundingBox::CopyTo(PBoundingBox& target) const {
  target.m_min = m_min;
  target.m_max = m_max;
  target.m_centre = m_centre;
  target.m_radius = m_radius;
  // Set to non-empty whatever the flag of this box says.
  target.m_empty = 0;
}

void PBoundingBox::SetFromGeometry(const RpAtomic* atomic) {
  RpGeometry* geometry = atomic != nullptr ? RpAtomic::GetGeometry(atomic) : nullptr;
  RpMorphTarget* target = geometry != nullptr && geometry->GetNumMorphTargets() > 0
                              ? geometry->GetMorphTarget(0)
                              : nullptr;
  if (target == nullptr) {
    return;
  }
  // Starting from one stored corner and widening by the other drops the old extent and orders each
  // axis.
  SetPoint(target->GetBoxUpper());
  AddPoint(target->GetBoxLower());
  UpdateSphere();
}

bool PBoundingBox::Contains(const PVec3& p) const {
  return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y && p.z >= m_min.z &&
         p.z <= m_max.z;
}

bool PBoundingBox::ContainsXZ(const PVec3& p) const {
  return p.x >= m_min.x && p.x <= m_max.x && p.z >= m_min.z && p.z <= m_max.z;
}

bool PBoundingBox::ContainsXY(const PVec3& p) const {
  return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y;
}

bool PBoundingBox::Intersects(const PBoundingBox& other) const {
  // Closed comparisons on each axis, so boxes that share just a face, an edge or a corner count as
  // overlapping.
  return m_min.x <= other.m_max.x && m_max.x >= other.m_min.x && m_min.z <= other.m_max.z &&
         m_max.z >= other.m_min.z && m_min.y <= other.m_max.y && m_max.y >= other.m_min.y;
}

bool PBoundingBox::IsInside(const PBoundingBox& other) const {
  return other.m_min.x <= m_min.x && other.m_min.y <= m_min.y && other.m_min.z <= m_min.z &&
         m_max.x <= other.m_max.x && m_max.y <= other.m_max.y && m_max.z <= other.m_max.z;
}

PVec3 PBoundingBox::RandomPointOnBottom() const {
  const float x = RandomFloat(0.0f, 1.0f);
  const float z = RandomFloat(0.0f, 1.0f);
  return PVec3{m_min.x + (m_max.x - m_min.x) * x, m_min.y, m_min.z + (m_max.z - m_min.z) * z};
}

void PBoundingBox::DebugDraw(const PMatrix& matrix, int r, int g, int b) const {
  // Index pairs into the corners of GetCorner, where the two ends of an edge differ in exactly one
  // bit. The first four pairs run round the minimum z face, the next four round the maximum z
  // face, and the last four join the two.
  static constexpr std::uint16_t kEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7,
                                               7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
  RwIm3DVertex vertices[8] = {};
  for (int i = 0; i < 8; ++i) {
    PVec3 p = GetCorner(i);
    Vec3TransformPoint(p, p, matrix);
    vertices[i].x = p.x;
    vertices[i].y = p.y;
    vertices[i].z = p.z;
    vertices[i].colour[0] = std::uint8_t(r);
    vertices[i].colour[1] = std::uint8_t(g);
    vertices[i].colour[2] = std::uint8_t(b);
    vertices[i].colour[3] = 255;
  }
  // End3D belongs to a Begin3D that succeeded. When it returns null, nothing is drawn and nothing
  // is ended.
  if (RwIm::Begin3D(vertices, 8, nullptr, 0) != nullptr) {
    RwIm::RenderIndexedPrimitive3D(RwIm::kLines, kEdges, 24);
    RwIm::End3D();
  }
}

void PBoundingBox::WriteToStream(PStream* stream) const {
  stream->WriteVec3(m_min);
  stream->WriteVec3(m_max);
}

void PBoundingBox::ReadFromStream(PStream* stream) {
  const PVec3* first = stream->ReadVec3();
  // The value is copied before the next read, so the second call cannot change it through the
  // returned pointer.
  const PVec3 a = first != nullptr ? *first : PVec3{0.0f, 0.0f, 0.0f};
  const PVec3* second = stream->ReadVec3();
  const PVec3 b = second != nullptr ? *second : a;
  // A corner that is not finite leaves the box as it was.
  const float corners[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
  if (!FiniteOrRefused(stream->GetFileName().c_str(), "bounding box", corners, 6)) {
    return;
  }
  SetPoint(a);
  // With the second vector missing the box stays a single point of radius 0, which a merge then
  // ignores.
  if (second != nullptr) {
    AddPoint(b);
  }
  UpdateSphere();
}
