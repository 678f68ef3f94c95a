/*
 * Holds the typed blends that turn two values, given as untyped addresses, into the current value.
 * The caller must pass addresses of the type the subclass holds. The weight is not clamped, so
 * numeric blends extrapolate above 1.
 */
#include "anim/PValuePtr.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PValuePtr) {
  static constexpr PClassDescription kDescription{.typeName = "ValuePtr", .chain = kChainEnd};
};
PNODE_DEFINE(PValuePtr);

PNODE_DESCRIPTION(PFloatPtr) {
  static constexpr PClassDescription kDescription{.typeName = "FloatPtr", .chain = kChainEnd};
};
PNODE_DEFINE(PFloatPtr);

PNODE_DESCRIPTION(PIntPtr) {
  static constexpr PClassDescription kDescription{.typeName = "IntPtr", .chain = kChainEnd};
};
PNODE_DEFINE(PIntPtr);

PNODE_DESCRIPTION(PBoolPtr) {
  static constexpr PClassDescription kDescription{.typeName = "BoolPtr", .chain = kChainEnd};
};
PNODE_DEFINE(PBoolPtr);

PNODE_DESCRIPTION(PVec3Ptr) {
  static constexpr PClassDescription kDescription{.typeName = "Vec3Ptr", .chain = kChainEnd};
};
PNODE_DEFINE(PVec3Ptr);

PNODE_DESCRIPTION(PQuatPtr) {
  static constexpr PClassDescription kDescription{.typeName = "QuatPtr", .chain = kChainEnd};
};
PNODE_DEFINE(PQuatPtr);

PNODE_DESCRIPTION(PTrackValuePtr) {
  static constexpr PClassDescription kDescription{.typeName = "TrackValuePtr", .chain = kChainEnd};
};
PNODE_DEFINE(PTrackValuePtr);

void PFloatPtr::Blend(float w, const void* a, const void* b, int) {
  const float from = *static_cast<const float*>(b);
  // Only a positive weight reads a, so a may be null otherwise. With b = 2, a = 4 and w = 0.25 the
  // result is 1.5 + 1 = 2.5.
  if (w > 0.0f) {
    const float to = *static_cast<const float*>(a);
    m_value = from * (1.0f - w) + w * to;
  } else {
    m_value = from;
  }
}

void PIntPtr::Blend(float w, const void* a, const void* b, int) {
  const std::int32_t from = *static_cast<const std::int32_t*>(b);
  if (w > 0.0f) {
    const std::int32_t to = *static_cast<const std::int32_t*>(a);
    // Blending 10 towards 13 at 0.5 gives 11.5, stored as 11. Integers beyond 2^24 may lose their
    // low digits in float, even at w = 1.
    m_value = static_cast<std::int32_t>((1.0f - w) * float(from) + w * float(to));
  } else {
    m_value = from;
  }
}

void PBoolPtr::Blend(float, const void*, const void* b, int) {
  m_value = *static_cast<const std::int32_t*>(b);
}

PVec4* PVec3Ptr::GetVec4() {
  static PVec4 shared;
  // The block is refilled on each call, so a caller must copy one result before requesting
  // another.
  shared = PVec4{m_value.x, m_value.y, m_value.z, 1.0f};
  return &shared;
}

void PVec3Ptr::Blend(float w, const void* a, const void* b, int) {
  const PVec3 from = *static_cast<const PVec3*>(b);
  if (w > 0.0f) {
    const PVec3& to = *static_cast<const PVec3*>(a);
    m_value = PVec3{from.x + w * (to.x - from.x), from.y + w * (to.y - from.y),
                    from.z + w * (to.z - from.z)};
  } else {
    m_value = from;
  }
}

void PQuatPtr::Blend(float w, const void* a, const void* b, int) {
  // Both inputs are copied because either address may be this object's own value, which QuatSlerp
  // writes.
  const PQuat from = *static_cast<const PQuat*>(b);
  if (w > 0.0f) {
    const PQuat to = *static_cast<const PQuat*>(a);
    QuatSlerp(m_value, from, to, w);
  } else {
    m_value = from;
  }
}

void PTrackValuePtr::Blend(float, const void*, const void* b, int) {
  // Keeps the address, not a copy, so later changes to the record show through and it must outlive
  // its use here.
  m_value = static_cast<PTRACKVALUE*>(const_cast<void*>(b));
}
