#pragma once
// What the street helpers ask of the characters and entities they meet.
#include "game/world/NodeAs.h"
#include "scene/entities/PEntity.h"
#include "core/PBaseArray.h"

class PCharacter;
class PDebrisSwitch;
class PObject;
class POCharRef;
class PPxActor;
class PPxExplosion;
class PxShape;

namespace gameworld {

// The first behaviour of the type in the entity's internal behaviours, then its others.
template <class T>
T* FirstBehaviour(PEntity& entity) {
  for (PBehaviour* behaviour : entity.GetInternalBehaviours()) {
    if (T* found = As<T>(behaviour)) {
      return found;
    }
  }
  for (PBehaviour* behaviour : entity.GetBehaviours()) {
    if (T* found = As<T>(behaviour)) {
      return found;
    }
  }
  return nullptr;
}

bool StartsWith(const char* name, const char* prefix);
// The actors at or below the node, depth first.
void CollectActors(PDNode* node, PBaseArray<PPxActor>& out);
// The debris switches at or below the object, depth first.
void CollectDebrisSwitches(PObject* root, PBaseArray<PDebrisSwitch>& out);
// The char ref of the character whose actor owns the scene shape, or null.
POCharRef* CharRefOfShape(PxShape* shape);
// Sets an armed explosive off: every actor of the character whose health (its initial or its
// current touch-force threshold) is above 1e-6 gets 1e-6, so it breaks at the next touch; when
// none was changed, the blast is triggered at once.
void SetOffExplosive(PCharacter* character, PPxExplosion& blast, bool byInitialThreshold);

}  // namespace gameworld
