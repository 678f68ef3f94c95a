// Side missions over a level with its physics scene: their dialogs (through a recording
// provider), failing on their character's death, the kinds' completions, a physics reset and
// the level editor's levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/GameLevelFixture.h"
#include "engine/IGameState.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "game/campaign/ISideMissionDialogs.h"
#include "game/campaign/PSideMissions.h"
#include "game/world/POstrelCharacters.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

namespace sidetest {

// Makes plain behaviours for dialogs and keeps what it was asked.
class RecordingDialogs : public ISideMissionDialogs {
 public:
  struct SMade {
    std::string name, text, anim, voice;
    int rewardType, rewardQty;
    bool giveReward, pauseGameplay;
    PBehaviour* node;
  };
  PBehaviour* CreateDialog(const SSideMissionDialog& d) override {
    auto* node = PBehaviour::CreateNamed(d.name);
    made.push_back({d.name, d.text, d.anim, d.audioShow, d.rewardType, d.rewardQty, d.giveReward,
                    d.pauseGameplay, node});
    return node;
  }
  void StartDialog(PBehaviour* dialog) override { started.push_back(dialog->GetName()); }
  const SMade* Made(const std::string& suffix) const {
    for (const SMade& m : made) {
      if (m.name.size() >= suffix.size() &&
          m.name.compare(m.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return &m;
      }
    }
    return nullptr;
  }
  std::vector<SMade> made;
  std::vector<std::string> started;
};

// A model character with its four states, alive first.
class FigureModel : public POstrelModelCharacter {
 public:
  FigureModel() {
    for (const char* name : {"MODEL_ALIVE", "MODEL_DEAD", "MODEL_SPAWN_GHOST", "MODEL_FADE_OUT"}) {
      if (GetStateIndexByName((std::string("POstrelModelCharacter::") + name).c_str()) < 0) {
        AddState((std::string("POstrelModelCharacter::") + name).c_str());
      }
    }
  }
};

class EditorState : public PNullGameState {
 public:
  bool PlayingCementLevel() override { return true; }
};

class SideMissionsTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    Level("sideMissionTest");
    GetCurrentLevel()->SetNodeState(PNode::kInitialized);
    PInstalled<ISideMissionDialogs>::Install(&dialogs);
  }
  void TearDown() override {
    for (POCharRef* charRef : charRefs) {
      if (charRef->GetParent() == &street) {
        street.RemoveChild(charRef);
      }
    }
    PInstalled<ISideMissionDialogs>::Install(nullptr);
    InstallGameState(nullptr);
    GameLevelFixture::TearDown();
    ResetGlobalEventListeners();
  }

  // A figure in the street with its model character and the side mission on its entity.
  template <class T>
  T* Mission(const char* name, PVec3 at = {}) {
    PCharacter* figure = MakeCharacter(name, at);
    street.AddChild(figure->GetCharRef());
    auto* model = new FigureModel;
    model->SetName((std::string(name) + "Model").c_str());
    auto* mission = T::CreateNamed(name);
    mission->SetTextKeyPath((std::string("/global/sideMissions/") + name + "/").c_str());
    mission->SetRewardItem(5);
    mission->SetRewardItemQuantity(2);
    auto* entity = PEntity::CreateNamed((std::string(name) + "Entity").c_str());
    for (PBehaviour* behaviour : std::vector<PBehaviour*>{model, mission}) {
      figure->AddChild(behaviour);
      entity->AddBehaviour(behaviour);
    }
    entity->SetCharRef(figure->GetCharRef());
    figure->GetCharRef()->SetEntity(entity);
    figure->AddChild(entity);
    models.push_back(model);
    pending.push_back(figure);
    return mission;
  }
  void InitAll() {
    for (PCharacter* character : pending) {
      Init(*character);
    }
    pending.clear();
  }
  static void Throw(int id, PEventParameter* parameter) {
    PDNode thrower;
    thrower.ThrowEventId(eOstrelMissionEvent::kGroupId, id, &thrower, parameter);
  }

  RecordingDialogs dialogs;
  PGroup street;
  std::vector<FigureModel*> models;
  std::vector<PCharacter*> pending;
};

// The dialogs as made: the completion one pays the reward, the briefing shows its key and is
// active; the character's death while ACTIVE fails it once; a reset makes it ACTIVE again
// without new dialogs, and a death after completion changes nothing.
TEST_F(SideMissionsTest, ASideMissionFailsOnceWhenItsCharacterDiesWhileActive) {
  PSideMission* mission = Mission<PSideMission>("courier");
  InitAll();
  ASSERT_EQ(mission->GetStateIndex(), PSideMission::ACTIVE);
  EXPECT_EQ(mission->GetWatchedCharacter(), models[0]);
  ASSERT_EQ(dialogs.made.size(), 3u);
  const auto* completed = dialogs.Made("completed");
  const auto* failed = dialogs.Made("failed");
  const auto* briefing = dialogs.Made("briefing");
  ASSERT_TRUE(completed != nullptr && failed != nullptr && briefing != nullptr);
  EXPECT_EQ(completed->anim, "good");
  EXPECT_EQ(completed->voice, PSideMission::kCompleteVoice);
  EXPECT_TRUE(completed->giveReward);
  EXPECT_EQ(completed->rewardType, 5);
  EXPECT_EQ(completed->rewardQty, 2);
  EXPECT_EQ(failed->anim, "bad");
  EXPECT_EQ(failed->voice, PSideMission::kFailVoice);
  EXPECT_FALSE(failed->giveReward);
  EXPECT_EQ(briefing->text, "/global/sideMissions/courier/briefing");
  EXPECT_EQ(briefing->voice, PSideMission::kFailVoice);
  EXPECT_FALSE(briefing->pauseGameplay);
  EXPECT_TRUE(briefing->node->GetActive());
  EXPECT_EQ(briefing->node->GetEntity(), mission->GetBehaviourEntity());

  models[0]->SetStateIndex(POstrelModelCharacter::MODEL_DEAD);
  EXPECT_EQ(mission->GetStateIndex(), PSideMission::FAILED);
  EXPECT_EQ(dialogs.started, std::vector<std::string>{failed->name});
  EXPECT_FALSE(briefing->node->GetActive());
  models[0]->SetStateIndex(POstrelModelCharacter::MODEL_ALIVE);
  models[0]->SetStateIndex(POstrelModelCharacter::MODEL_DEAD);
  EXPECT_EQ(dialogs.started.size(), 1u) << "failed once";

  mission->ResetPhysics();
  EXPECT_EQ(mission->GetStateIndex(), PSideMission::ACTIVE);
  EXPECT_EQ(dialogs.made.size(), 3u) << "no new dialogs";
  mission->Complete();
  EXPECT_EQ(mission->GetStateIndex(), PSideMission::COMPLETED);
  EXPECT_EQ(dialogs.started.back(), completed->name);
  EXPECT_EQ(models[0]->GetStateIndex(), POstrelModelCharacter::MODEL_FADE_OUT);
  models[0]->SetStateIndex(POstrelModelCharacter::MODEL_DEAD);
  EXPECT_EQ(mission->GetStateIndex(), PSideMission::COMPLETED) << "dying after completion";
}

// The zombie killer completes on eAllZombiesKilled, not after it failed; the speed demon on a
// car-control time of 10.0 with DriveTime 10, not on 9.99.
TEST_F(SideMissionsTest, TheKindsCompleteOnTheirEventsOnlyWhileActive) {
  PZombieKiller* killer = Mission<PZombieKiller>("hunter", {10.0f, 0.0f, 0.0f});
  PZombieKiller* late = Mission<PZombieKiller>("lateHunter", {20.0f, 0.0f, 0.0f});
  PSpeedDemon* demon = Mission<PSpeedDemon>("racer", {30.0f, 0.0f, 0.0f});
  InitAll();
  EXPECT_EQ(PSideMission().GetRewardItemQuantity(), 0) << "no reward unless the level sets one";
  EXPECT_EQ(demon->GetDriveTime(), 10);
  models[1]->SetStateIndex(POstrelModelCharacter::MODEL_DEAD);
  ASSERT_EQ(late->GetStateIndex(), PSideMission::FAILED);
  Throw(eOstrelMissionEvent::eAllZombiesKilled, nullptr);
  EXPECT_EQ(killer->GetStateIndex(), PSideMission::COMPLETED);
  EXPECT_EQ(late->GetStateIndex(), PSideMission::FAILED);
  EXPECT_EQ(demon->GetStateIndex(), PSideMission::ACTIVE);

  PFloatEventParameter nearly(9.99f);
  Throw(eOstrelMissionEvent::eCarControlTime, &nearly);
  EXPECT_EQ(demon->GetStateIndex(), PSideMission::ACTIVE);
  PFloatEventParameter enough(10.0f);
  Throw(eOstrelMissionEvent::eCarControlTime, &enough);
  EXPECT_EQ(demon->GetStateIndex(), PSideMission::COMPLETED);
}

// The parking boy listens to the notifier of the nearest parking lot of its street and hides
// that lot's trigger geometry; the other lot's empty street does nothing.
TEST_F(SideMissionsTest, TheParkingBoyWaitsForTheNearestLotsStreet) {
  std::vector<PDNode*> notifiers;
  std::vector<PObject*> geometry;
  for (float x : {30.0f, 8.0f}) {
    PCharacter* lot = MakeCharacter("lotRef", {x, 0.0f, 0.0f});
    lot->SetName(PParkingBoy::kParkingLotCharacter);
    street.AddChild(lot->GetCharRef());
    for (const char* name : {"triggerGeo", "triggerGeo1"}) {
      geometry.push_back(AddObject(*lot, name, {-1, -1, -1}, {1, 1, 1}));
    }
    auto* notifier = PBehaviour::CreateNamed(PParkingBoy::kNotifier);
    lot->AddChild(notifier);
    notifiers.push_back(notifier);
    pending.push_back(lot);
  }
  PParkingBoy* boy = Mission<PParkingBoy>("valet", {0.0f, 0.0f, 0.0f});
  InitAll();
  ASSERT_EQ(boy->GetNotifier(), notifiers[1]);
  EXPECT_EQ(geometry[0]->GetVisible(), 1);
  EXPECT_EQ(geometry[2]->GetVisible(), 0);
  EXPECT_EQ(geometry[3]->GetVisible(), 0);
  notifiers[0]->ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eStreetEmpty,
                             notifiers[0], nullptr);
  EXPECT_EQ(boy->GetStateIndex(), PSideMission::ACTIVE);
  notifiers[1]->ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eStreetEmpty,
                             notifiers[1], nullptr);
  EXPECT_EQ(boy->GetStateIndex(), PSideMission::COMPLETED);
}

// In a level of the level editor no side mission makes dialogs, watches or takes a state, also
// after a reset; none completes or looks for a parking lot.
TEST_F(SideMissionsTest, InAnEditorLevelNoSideMissionTakesAState) {
  EditorState editor;
  InstallGameState(&editor);
  PZombieKiller* killer = Mission<PZombieKiller>("hunter");
  PParkingBoy* boy = Mission<PParkingBoy>("valet", {5.0f, 0.0f, 0.0f});
  InitAll();
  killer->ResetPhysics();
  boy->ResetPhysics();
  Throw(eOstrelMissionEvent::eAllZombiesKilled, nullptr);
  for (PSideMission* mission : std::vector<PSideMission*>{killer, boy}) {
    EXPECT_EQ(mission->GetStateIndex(), -1);
    EXPECT_EQ(mission->GetWatchedCharacter(), nullptr);
  }
  EXPECT_EQ(boy->GetNotifier(), nullptr);
  EXPECT_TRUE(dialogs.made.empty());
}

}  // namespace sidetest
