#pragma once
// A level with its physics scene (phystest::LevelFixture) and the game's classes registered once.
#include "PhysicsTestWorld.h"
#include "game/master/GameMasterEntry.h"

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
};

}  // namespace gametest
