/*
 * Describes the random float setter and, once its target is bound, draws one value, keeps it for
 * GetValue and writes it to the target.
 */
#include "scene/setters/PAttributeSetterRandomFloat.h"

#include "core/PRandom.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "scene/setters/PAttributeSetterRows.h"

PNODE_DESCRIPTION(PAttributeSetterRandomFloat) {
  using Rows = PAttributeSetterRows<PAttributeSetterRandomFloat, float>;
  // Min and Max are stored as the first and second value of the shared base. No SetCurrentTime row
  // is listed, since this class writes its target only in Start.
  static constexpr PClassRow kRows[] = {
      Rows::kTargetName,
      Rows::kTargetAttributeName,
      Rows::First("Min"),
      Rows::Second("Max"),
      Rows::kGetTargetName,
      Rows::kSetTargetName,
      Rows::kGetTargetAttributeName,
      Rows::kSetTargetAttributeName,
      Rows::GetFirst("GetMin"),
      Rows::GetSecond("GetMax"),
      Rows::SetFirst("SetMin"),
      Rows::SetSecond("SetMax"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterRandomFloat",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PAttributeSetterRandomFloat);

void PAttributeSetterRandomFloat::Start() {
  m_value = RandomFloat(m_first, m_second);
  m_target.Set(&m_value);
}
