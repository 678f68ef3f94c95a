#pragma once
// A test with the game module's game state held by the main group, every class registered;
// the state is cleaned up and deleted and the settings put back afterwards.
#include <gtest/gtest.h>

#include "engine/PSettings.h"
#include "gamemodule/PGameState.h"
#include "registry/RegisterTypes.h"
#include "scene/level/PMainGroup.h"

class GameStateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    m_state = PGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
  }
  void TearDown() override {
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
    m_state = nullptr;
    GetSettings()->ResetToDefaults();
  }

  PGameState* m_state = nullptr;
};
