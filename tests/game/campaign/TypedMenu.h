#pragma once
// A menu that answers to the type of another class (a front-end class the test does not make),
// for the level location's lookups by type.
#include "engine/typenames/PTypeLists.h"
#include "gamemodule/PMenuCharacter.h"

class TypedMenu : public PMenuCharacter {
 public:
  explicit TypedMenu(const char* className) : m_type(PTypeIdOf(className)) {}
  int GetUpperType() const override { return m_type; }

 private:
  int m_type;
};
