/*
 * Implements a curve shape whose points and arc lengths live in m_geometry, and a spline variant
 * that reads the same points as control points. A curve is filled from a stream, by cloning or
 * point by point; InitForObject then fits it to its object by scaling the points, setting the box
 * and registering with the group. Point queries are virtual, so GetWorldPointAtDistance follows
 * the spline when the curve is a PNurbsCurve.
 */
#include "scene/curves/PCurve.h"

#include <cstdint>

#include "core/PArrayBlock.h"
#include "core/PMatrix.h"
#include "core/PRandom.h"
#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "render/rw/RwIm.h"
#include "scene/nodes/PObject.h"
#include "scene/curves/PCurveGroups.h"
#include "scene/curves/PLevelCurves.h"

PNODE_DESCRIPTION(PCurve) {
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_INT, "CurveFlags", &PCurve::GetCurveFlags, &PCurve::SetCurveFlags>()
          .Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Curve",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PCurve);

PNODE_DESCRIPTION(PNurbsCurve) {
  static constexpr PClassDescription kDescription{
      .typeName = "NurbsCurve",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PNurbsCurve);

namespace {

PMatrix Identity() {
  PMatrix m;
  MatrixIdentity(m);
  return m;
}

}  // namespace

const PMatrix& PCurve::OwnerMatrix() {
  // A reference is returned, so the identity must outlive the call; a function-local static does,
  // where a plain local would not.
  static const PMatrix kIdentity = Identity();
  PObject* owner = GetOwnerObject();
  return owner != nullptr ? owner->GetWorldMatrix() : kIdentity;
}

void PCurve::FinalCleanup() {
  PShape::FinalCleanup();
  PObject* owner = GetOwnerObject();
  if (owner != nullptr && PCurveGroups::GetCharacter(owner) == nullptr) {
    CurrentLevelCurves().Remove(owner);
  }
}

int PCurve::GetStreamSize(PStream* stream) {
  // The 4 is the int32 of curve flags, which WriteToStream puts last.
  return PShape::GetStreamSize(stream) + m_geometry.GetStreamSize() + 4;
}

int PCurve::WriteToStream(PStream* stream) {
  const int shape = PShape::WriteToStream(stream);
  // The later parts are written even when an earlier one failed; the result is 1 only when all
  // three succeeded.
  const int geometry = m_geometry.Write(stream);
  const int flags = stream->WriteInt(m_curveFlags);
  return shape != 0 && geometry != 0 && flags != 0 ? 1 : 0;
}

int PCurve::ReadFromStream(PStream* stream) {
  if (PShape::ReadFromStream(stream) == 0) {
    return 0;
  }
  if (m_geometry.Read(stream) == 0) {
    return 0;
  }
  m_curveFlags = stream->ReadInt();
  // ReadInt returns just the value, so the stream's error state tells whether the flags were
  // really read.
  return stream->HasError() ? 0 : 1;
}

PNode* PCurve::Clone(PNode* target, PDNode* group) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PShape::Clone(target, group);
  // A target of another type receives the shape's part alone, and a curve cloned onto itself skips
  // the copying.
  if (target->IsOfType(s_typeId) && target != this) {
    PCurve& copy = static_cast<PCurve&>(*target);
    copy.m_geometry = m_geometry;
    copy.m_curveFlags = m_curveFlags;
    // The flag must travel with the shared points. A coordinate of 3 baked with scale 2 is 6; a
    // clone left at 0 would scale it again to 12, for both curves.
    copy.m_scaleBaked = m_scaleBaked;
  }
  return target;
}

void PCurve::InitForObject(PObject* object) {
  PShape::InitForObject(object);
  if (object == nullptr) {
    return;
  }
  // The base scale goes into the points once; clones share the points already scaled.
  if (m_scaleBaked == 0) {
    m_geometry.ScalePoints(object->GetBaseScale());
    m_scaleBaked = 1;
  }
  // Bounds are taken after the scaling so that the box fits the points in their final size;
  // without bounds the box is left as it was.
  PVec3 min, max;
  if (m_geometry.GetBounds(min, max)) {
    PBoundingBox* box = GetLocalBoundingBox();
    box->SetPoint(min);
    box->AddPoint(max);
    box->UpdateSphere();
  }
  PCurveGroups::RegisterCurveObject(object);
  m_worldSpace = PCurveGroups::GetCharacter(object) == nullptr ? 1 : 0;
  PCurveGroups::RegisterShapeObject(object);
}

bool PCurve::GetPointAtDistance(PVec3& out, float d) { return m_geometry.PointAtDistance(out, d); }

bool PCurve::GetPointAtParameter(PVec3& out, float u) {
  return m_geometry.PointAtParameter(out, u);
}

bool PCurve::GetWorldPointAtDistance(PVec3& out, float d) {
  PVec3 local;
  const bool found = GetPointAtDistance(local, d);
  // The transform runs even when no point was found, so callers must go by the result and not by
  // out.
  Vec3TransformPoint(out, local, OwnerMatrix());
  return found;
}

bool PCurve::GetWorldPoint(int index, PVec3& out) {
  if (index < 0 || index >= m_geometry.GetCount()) {
    out = PVec3{0.0f, 0.0f, 0.0f};
    return false;
  }
  Vec3TransformPoint(out, m_geometry.GetPoint(index), OwnerMatrix());
  return true;
}

void PCurve::DrawDebug(const PMatrix* matrix) {
  int count = m_geometry.GetCount();
  if (count > kMaxDebugPoints) {
    count = kMaxDebugPoints;
  }
  if (count < 2) {
    return;
  }
  std::uint8_t colour[4] = {0, 0, 0, 255};
  // The whole value is compared, not single bits: 2 draws orange, while a combination such as 3
  // falls to the default and stays black.
  switch (m_curveFlags) {
    case 1:
      colour[0] = 255;
      break;
    case 2:
      colour[0] = 255;
      colour[1] = 100;
      break;
    case 4:
      colour[1] = 255;
      break;
    case 16:
      colour[2] = 255;
      break;
    default:
      break;
  }
  auto* vertices = static_cast<RwIm3DVertex*>(PArrayBlock::Alloc(count, sizeof(RwIm3DVertex)));
  auto* indices = static_cast<std::uint16_t*>(PArrayBlock::Alloc(count, sizeof(std::uint16_t)));
  // One allocation may have succeeded, so both pointers are released before giving up.
  if (vertices == nullptr || indices == nullptr) {
    PArrayBlock::Free(vertices);
    PArrayBlock::Free(indices);
    return;
  }
  for (int i = 0; i < count; ++i) {
    indices[i] = std::uint16_t(i);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      const PVec3& p = m_geometry.GetPoint(i);
      RwIm3DVertex& v = vertices[i];
      v = RwIm3DVertex{};
      // Two random offsets add up on x, so a vertex strays at most 0.04 sideways. Fresh values in
      // the second pass keep the two strips from coinciding, which makes the line look thicker.
      const float jitter = RandomFloat(-0.02f, 0.02f);
      v.x = p.x + jitter + RandomFloat(-0.02f, 0.02f);
      v.y = p.y + 0.1f;
      v.z = p.z;
      for (int c = 0; c < 4; ++c) {
        v.colour[c] = colour[c];
      }
    }
    RwIm::Begin3D(vertices, count, m_worldSpace != 0 ? nullptr : matrix, 26);
    RwIm::RenderIndexedPrimitive3D(RwIm::kLineStrip, indices, count);
    RwIm::End3D();
  }
  PArrayBlock::Free(vertices);
  PArrayBlock::Free(indices);
}

PNode* PNurbsCurve::Clone(PNode* target, PDNode* group) {
  // The new node is made here because PCurve::Clone would create a plain PCurve. The spline is not
  // copied; InitForObject builds the clone's knots.
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  return PCurve::Clone(target, group);
}

void PNurbsCurve::InitForObject(PObject* object) {
  PCurve::InitForObject(object);
  // Must follow the curve's initialisation, since baking the scale changes the chord lengths the
  // knots come from.
  BuildKnots();
}

bool PNurbsCurve::GetPointAtDistance(PVec3& out, float d) {
  return m_spline.PointAtDistance(m_geometry, out, d);
}

bool PNurbsCurve::GetPointAtParameter(PVec3& out, float u) {
  return m_spline.PointAtParameter(m_geometry, out, u);
}
