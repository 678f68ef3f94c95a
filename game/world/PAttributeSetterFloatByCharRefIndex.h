#pragma once
#include "scene/setters/PAttributeSetterFloat.h"

// A float attribute setter over the char refs of an index range.
class PAttributeSetterFloatByCharRefIndex : public PAttributeSetterFloat {
  PNODE_CLASS(PAttributeSetterFloatByCharRefIndex, PAttributeSetterFloat)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PAttributeSetterFloatByCharRefIndex>;
  int m_charRefIndexStart = 0;
  int m_charRefIndexEnd = 0;
};
