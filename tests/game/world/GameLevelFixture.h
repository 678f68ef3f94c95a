#pragma once
// A level with its physics scene (phystest::LevelFixture) and the game's classes registered once.
#include <string>
#include <vector>

#include "PhysicsTestWorld.h"
#include "game/master/GameMasterEntry.h"
#include "scene/entities/PEntity.h"

namespace gametest {

class GameLevelFixture : public phystest::LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    static const bool registered = [] {
      GameMasterEntry().registerClasses();
      return true;
    }();
    (void)registered;
  }

  // Binds the behaviours into an entity of the character's char ref and initialises it.
  static PEntity* Finish(PCharacter* character, const std::vector<PBehaviour*>& behaviours) {
    return Finish(character, behaviours, behaviours);
  }
  // The same where the character holds the behaviours and the entity takes only some of them.
  static PEntity* Finish(PCharacter* character, const std::vector<PBehaviour*>& behaviours,
                         const std::vector<PBehaviour*>& entityBehaviours) {
    auto* entity = PEntity::CreateNamed((std::string(character->GetName()) + "Entity").c_str());
    for (PBehaviour* behaviour : behaviours) {
      character->AddChild(behaviour);
    }
    for (PBehaviour* behaviour : entityBehaviours) {
      entity->AddBehaviour(behaviour);
    }
    POCharRef* charRef = character->GetCharRef();
    entity->SetCharRef(charRef);
    charRef->SetEntity(entity);
    character->AddChild(entity);
    Init(*character);
    return entity;
  }
};

}  // namespace gametest
