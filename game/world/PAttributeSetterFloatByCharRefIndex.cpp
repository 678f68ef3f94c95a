/*
 * Spreads a float over numbered copies of a character by mapping the number at the end of the char
 * ref's name into a repeating range. PreInitOnce runs the base set-up, then replaces the start
 * value with what ValueForName works out. The input map sets the same two range ends through the
 * setters, so a change counts only if it comes before PreInitOnce.
 */
#include "game/world/PAttributeSetterFloatByCharRefIndex.h"

#include "anim/PIMapRows.h"
#include "core/PMath.h"
#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"

PNODE_DESCRIPTION(PAttributeSetterFloatByCharRefIndex) {
  using T = PAttributeSetterFloatByCharRefIndex;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_charRefIndexStart, &T::m_charRefIndexStart>("CharRefIndexStart").Listed(0),
      Attr::Int<&T::m_charRefIndexEnd, &T::m_charRefIndexEnd>("CharRefIndexEnd").Listed(1),
      Script::Method<&T::m_charRefIndexStart>("GetCharRefIndexStart"),
      Script::Action<&T::m_charRefIndexStart>("SetCharRefIndexStart"),
      Script::Method<&T::m_charRefIndexEnd>("GetCharRefIndexEnd"),
      Script::Action<&T::m_charRefIndexEnd>("SetCharRefIndexEnd"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterFloatByCharRefIndex",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PAttributeSetterFloatByCharRefIndex);

PNode* PAttributeSetterFloatByCharRefIndex::Clone(PNode* target) {
  return PCloneFromRows<PAttributeSetterFloat>(*this, target);
}

float PAttributeSetterFloatByCharRefIndex::ValueForName(const char* charRefName) const {
  const int length = m_charRefIndexEnd - m_charRefIndexStart;
  if (length == 0) {
    // An empty range has no places: every clone keeps the first value.
    return GetStartValue();
  }
  // With a range of 2 to 6 and the number 11, the place is (11 - 2) % 4 = 1, a quarter of the way
  // from start to end value. The largest place is length - 1, so a rising range never quite gives
  // the end value. The number 1 leaves -1, which the clamp holds at the start value.
  const int number = PString(charRefName).GetTrailingNumber();
  // C++'s remainder takes the dividend's sign, as the range asks.
  const long long place = (static_cast<long long>(number) - m_charRefIndexStart) % length;
  return RemapClamped(float(place), 0.0f, float(length), GetStartValue(), GetEndValue());
}

void PAttributeSetterFloatByCharRefIndex::PreInitOnce(PDNode* group) {
  PAttributeSetterFloat::PreInitOnce(group);
  auto* character = dynamic_cast<PCharacter*>(group);
  POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr;
  // Without a char ref or a target the base's result stands.
  if (charRef == nullptr || GetTargetNode() == nullptr) {
    return;
  }
  SetValue(ValueForName(charRef->GetName()));
}

PIMAP_DESCRIBE(PIMapAttributeSetterFloatByCharRefIndex, "IMapAttributeSetterFloatByCharRefIndex");

const PIMapRow PIMapAttributeSetterFloatByCharRefIndex::kRows[] = {
    pimap::Int<PAttributeSetterFloatByCharRefIndex,
               &PAttributeSetterFloatByCharRefIndex::SetCharRefIndexStart>("CharRefIndexStart"),
    pimap::Int<PAttributeSetterFloatByCharRefIndex,
               &PAttributeSetterFloatByCharRefIndex::SetCharRefIndexEnd>("CharRefIndexEnd"),
};
PIMAP_ROWS_DEFINE(PIMapAttributeSetterFloatByCharRefIndex, PAttributeSetterFloatByCharRefIndex)

PIMap* PIMapCreatorOstrel::CreateMap(int typeId) {
  // Null tells the caller that the type is not handled here; otherwise each call makes a new map,
  // and no pointer to it is kept.
  if (typeId != PAttributeSetterFloatByCharRefIndex::s_typeId) {
    return nullptr;
  }
  auto* map = new PIMapAttributeSetterFloatByCharRefIndex;
  map->SetName("");
  return map;
}

PIMapCreatorOstrel& GetOstrelMapCreator() {
  static PIMapCreatorOstrel creator;
  return creator;
}
