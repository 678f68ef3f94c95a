#pragma once
// The front end's level "main" as the level tool writes it, loaded with its layers and screen
// layer, its level location active; frames run on a fixed step.
#include "LevelPictureTest.h"
#include "fakes/LoadingScreenFake.h"
#include "game/frontend/PMain.h"
#include "gamemodule/PMenuCharacter.h"
#include "scene/level/PLevel.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "tools/levelgen/FrontEndWriter.h"
#include "tools/levelgen/TestCityWriter.h"

class FrontEndLevelTest : public LevelPictureTest {
 protected:
  void SetUp() override {
    LevelPictureTest::SetUp();
    ASSERT_TRUE(citygen::WriteMainLevel(m_root));
    // Writing the level made a level location too.
    PMain::SetNextStartState(-1);
  }
  void TearDown() override {
    GetControllerMaster()->Reset();
    PMain::SetNextStartState(-1);
    LevelPictureTest::TearDown();
  }

  // "main" as the game loads it (its characters from their models or packed), its level
  // location active.
  PMain* Load() {
    m_loader.Unload();
    m_level = m_loader.LoadLevel(m_root, citygen::kMainLevel,
                                 {citygen::kFrontEndLayer, PMain::kAtmosphereLayer},
                                 citygen::kSceneName, 1, 0, {"commonScreenLayer"});
    auto* main = m_level != nullptr ? dynamic_cast<PMain*>(GetLevelLocation()) : nullptr;
    if (main != nullptr) {
      main->SetActive(true);
    }
    return main;
  }
  void Run(int frames, float dt = 0.05f) {
    for (int i = 0; i < frames; ++i) {
      m_level->FrameMove(dt);
    }
  }
  // Frames until the menu is ENABLED (at most a few seconds).
  bool RunUntilEnabled(PMenuCharacter* menu) {
    for (int i = 0; i < 200 && menu != nullptr; ++i) {
      if (menu->GetStateIndex() == PMenuCharacter::ENABLED) {
        return true;
      }
      m_level->FrameMove(0.05f);
    }
    return false;
  }
  void PressBack() {
    PController* controller = GetControllerMaster()->GetActiveController();
    controller->SetButton(PMain::kBackButton, 1);
    m_level->FrameMove(0.05f);
    controller->ResetState();
  }

  PLevel* m_level = nullptr;
  FakeLoadingScreen m_loading;
};
