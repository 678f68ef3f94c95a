/*
 * Describes the float setter to the node system and writes its start value, then its interpolated
 * values, to the bound attribute.
 */
#include "scene/setters/PAttributeSetterFloat.h"

#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "scene/setters/PAttributeSetterRows.h"

PNODE_DESCRIPTION(PAttributeSetterFloat) {
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterFloat",
      .rows = kStartEndSetterRows<PAttributeSetterFloat, float>,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PAttributeSetterFloat);

void PAttributeSetterFloat::Start() { SetValue(m_first); }

void PAttributeSetterFloat::SetCurrentTime(float time) {
  PAniControllerBase::SetCurrentTime(time);
  // The time is read back from the base, not taken from the argument; from 2 to 6, a current time
  // of 0.25 writes 3.
  SetValue(m_first + (m_second - m_first) * GetCurrentTime());
}

void PAttributeSetterFloat::SetValue(float value) { m_target.Set(&value); }
