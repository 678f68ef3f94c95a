// A menu character under test in a character of the test's own: its items and the menu join
// the character and run the three initialisation steps in that order, then the menu is active.
#pragma once
#include <vector>

#include "gamemodule/PMenuCharacter.h"
#include "scene/chars/PCharacter.h"

namespace menutest {

inline void InitInCharacter(PCharacter* character, const std::vector<PDNode*>& items,
                            PMenuCharacter* menu) {
  std::vector<PDNode*> nodes(items.begin(), items.end());
  nodes.push_back(menu);
  for (PDNode* node : nodes) {
    character->AddChild(node);
  }
  for (PDNode* node : nodes) {
    node->PreInitOnce(character);
  }
  for (PDNode* node : nodes) {
    node->InitOnce(character);
  }
  for (PDNode* node : nodes) {
    node->PostInitOnce(character);
  }
  menu->SetActive(true);
}

}  // namespace menutest
