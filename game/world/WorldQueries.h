#pragma once
// What the street helpers ask of the characters and entities they meet.
#include "game/world/NodeAs.h"
#include "scene/entities/PEntity.h"
#include "core/PBaseArray.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"

class PDebrisSwitch;
class PObject;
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

// The first behaviour of the type that goes with the char ref: its entity's, else one of its
// character's dependency nodes (a model's companion entity joins its behaviours there).
template <class T>
T* FirstBehaviourOf(POCharRef* charRef);

// The char ref a behaviour belongs to: its entity's, else its character's (the group).
POCharRef* OwnCharRef(PBehaviour* behaviour, PDNode* group);

bool StartsWith(const char* name, const char* prefix);
// The node joins or leaves the group's post-physics list once each way (member keeps which);
// nothing without a group.
void JoinGroupPostPhysics(PDNode* self, PDNode* groupNode, bool on, bool& member);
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

template <class T>
T* FirstBehaviourOf(POCharRef* charRef) {
  if (charRef == nullptr) {
    return nullptr;
  }
  if (auto* entity = dynamic_cast<PEntity*>(charRef->GetEntity())) {
    if (T* found = FirstBehaviour<T>(*entity)) {
      return found;
    }
  }
  PCharacter* character = charRef->GetCharacter();
  return character != nullptr ? As<T>(character->GetDependencyNodeByType(T::s_typeId)) : nullptr;
}

}  // namespace gameworld
