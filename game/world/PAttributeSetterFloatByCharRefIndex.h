#pragma once
#include "anim/PIMap.h"
#include "anim/maps/PIMapEngine.h"
#include "scene/setters/PAttributeSetterFloat.h"

// A float setter for clones of one character: when the character is prepared, the target
// attribute takes the value of the number that ends its char ref's name, read as a place in
// the repeating range [CharRefIndexStart, CharRefIndexEnd): the range's first number gives
// StartValue, each next one a step of (EndValue - StartValue) / length further.
class PAttributeSetterFloatByCharRefIndex : public PAttributeSetterFloat {
  PNODE_CLASS(PAttributeSetterFloatByCharRefIndex, PAttributeSetterFloat)

 public:
  PNode* Clone(PNode* target) override;
  // The base's set-up (the target takes StartValue), then the value of the char ref's number.
  // A character without a char ref, and an empty range, keep StartValue.
  void PreInitOnce(PDNode* group) override;

  // The value of a char-ref name for the setter's range and values.
  float ValueForName(const char* charRefName) const;

  int GetCharRefIndexStart() const { return m_charRefIndexStart; }
  void SetCharRefIndexStart(int index) { m_charRefIndexStart = index; }
  int GetCharRefIndexEnd() const { return m_charRefIndexEnd; }
  void SetCharRefIndexEnd(int index) { m_charRefIndexEnd = index; }

 private:
  friend struct PNodeDescriptionOf<PAttributeSetterFloatByCharRefIndex>;
  int m_charRefIndexStart = 0;
  int m_charRefIndexEnd = 10;
};

// The setter's input map: the two range ints, then the float setter's two values.
class PIMapAttributeSetterFloatByCharRefIndex : public PIMapAttributeSetterFloat {
  PNODE_CLASS(PIMapAttributeSetterFloatByCharRefIndex, PIMapAttributeSetterFloat)
  PIMAP_ROWS(2)
};

// The game module's input-map creator: the map of the setter by char-ref index.
class PIMapCreatorOstrel : public PIMapCreato {
 public:
  PIMap* CreateMap(int typeId) override;
};

PIMapCreatorOstrel& GetOstrelMapCreator();
