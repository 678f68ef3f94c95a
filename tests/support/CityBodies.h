#pragma once
// The running game's characters of one model: where the physics holds their bodies.
#include <cstring>
#include <vector>

#include "core/PVector.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/nodes/IPxNodes.h"

namespace testenv {

// The world positions of the actors named body of every character of the model, in the
// character list's order; empty without a level.
inline std::vector<PVec3> BodyPositions(const char* model, const char* body = "body") {
  std::vector<PVec3> out;
  PLevelCharacters* list = GetCurrentLevelCharacters();
  if (list == nullptr) {
    return out;
  }
  for (PCharacter* character : list->GetCharacters()) {
    if (character == nullptr || std::strcmp(character->GetFileName(), model) != 0) {
      continue;
    }
    for (IPxObject* actor : character->GetActors()) {
      if (actor != nullptr && std::strcmp(actor->GetName(), body) == 0) {
        PVec3 p{};
        actor->GetWorldPosition(p);
        out.push_back(p);
      }
    }
  }
  return out;
}

}  // namespace testenv
