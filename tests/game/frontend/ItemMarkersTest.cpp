// The markers of the action gameplay over a level with its physics scene: the item
// highlighter's icon choice, following and its target's end, and the coin radar's sprites
// around the cursor for the tracked debris.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/world/GameLevelFixture.h"
#include "PhysicsTestWorld.h"
#include "engine/PDNode.h"
#include "engine/PSettings.h"
#include "game/frontend/PCoinRadar.h"
#include "game/frontend/PItemHighlighter.h"
#include "game/world/IGameplayHUDs.h"
#include "game/world/IItemCampaign.h"
#include "game/world/PActionItem.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "gfx/particles/PParticleEmitter.h"
#include "gfx/particles/PParticleMaster.h"
#include "gfx/particles/sim/PParticleWorkers.h"
#include "render/device/DeviceState.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

namespace itemmarkerstest {

constexpr int kBarrel = PActionItem::kExplosiveBarrel;
constexpr int kBomb = 9;

class ItemMarkersTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    Level("itemMarkersTest");
    GetControllerMaster()->SetInputControls(PControllerMaster::kKeyboardMouse);
  }
  void TearDown() override {
    for (PBehaviour* node : owned) {
      node->FinalCleanup();
      delete node;
    }
    owned.clear();
    ResetGlobalEventListeners();
    GetControllerMaster()->Reset();
    LevelFixture::TearDown();
  }

  // The highlighter's character: the switch with the barrel's two icons and the bomb's.
  PItemHighlighter* Highlighter() {
    PCharacter* marker = MakeCharacter("itemHighlighter");
    auto* icons = PObjSwitch::CreateNamed(PItemHighlighter::kSwitchName);
    icons->CreateFrame();
    marker->AddChild(icons);
    for (const char* name : {"ExplosiveBarrel", "ExplosiveBarrelTouch", "EarthquakeBomb"}) {
      auto* icon = PObject::CreateNamed(name);
      icon->CreateFrame();
      icons->AddChild(icon);
    }
    Init(*marker);
    auto* highlighter = new PItemHighlighter;
    owned.push_back(highlighter);
    highlighter->PreInitOnce(marker);
    highlighter->InitOnce(marker);
    highlighter->PostInitOnce(marker);
    return highlighter;
  }

  std::vector<PBehaviour*> owned;
};

TEST_F(ItemMarkersTest, TheIconIsTheTypesInputVariantWhereThereIsOneElseThePlainOne) {
  PItemHighlighter* highlighter = Highlighter();
  ASSERT_NE(highlighter->GetSwitch(), nullptr);
  ASSERT_NE(highlighter->GetOwnCharRef(), nullptr);
  EXPECT_EQ(highlighter->GetStateIndex(), PItemHighlighter::INVISIBLE);
  EXPECT_EQ(highlighter->GetOwnCharRef()->GetVisible(), 0);
  PCharacter* barrel = MakeCharacter("barrel", PVec3{4.0f, 0.0f, 2.0f});
  AddObject(*barrel, "body", {-0.5f, 0.0f, -0.5f}, {0.5f, 1.5f, 0.5f});
  Init(*barrel);
  PCharacter* bomb = MakeCharacter("bomb", PVec3{-3.0f, 0.0f, 1.0f});
  Init(*bomb);
  const struct {
    int controls;
    PCharacter* target;
    int type;
    int icon;
  } cases[] = {
      {PControllerMaster::kKeyboardMouse, barrel, kBarrel, 0},
      {PControllerMaster::kTouch, barrel, kBarrel, 1},
      {PControllerMaster::kTouch, bomb, kBomb, 2},
      {PControllerMaster::kKeyboardMouse, bomb, 23, -1},  // no icon of its type
  };
  for (const auto& c : cases) {
    GetControllerMaster()->SetInputControls(c.controls);
    highlighter->Highlight(nullptr, PActionItem::kNoType);
    highlighter->Highlight(c.target->GetCharRef(), c.type);
    EXPECT_EQ(highlighter->GetSwitch()->GetWhich(), c.icon) << c.type << " " << c.controls;
    EXPECT_EQ(highlighter->GetStateIndex(), PItemHighlighter::HIGHLIGHTED);
    EXPECT_EQ(highlighter->GetOwnCharRef()->GetVisible(), 1);
  }
  highlighter->Highlight(nullptr, kBarrel);
  EXPECT_EQ(highlighter->GetStateIndex(), PItemHighlighter::INVISIBLE);
  EXPECT_EQ(highlighter->GetTarget(), nullptr);
  EXPECT_EQ(highlighter->GetOwnCharRef()->GetVisible(), 0);
}

// The marker hovers over the top of the target's box and follows it; the same target while it
// shows changes nothing; a target that goes hides the marker instead of leaving it pointing at
// freed memory.
TEST_F(ItemMarkersTest, TheMarkerFollowsItsTargetAndHidesWhenTheTargetGoes) {
  PItemHighlighter* highlighter = Highlighter();
  POCharRef* target = POCharRef::CreateNamed("loose");
  target->CreateFrame();
  target->SetPosition(PVec3{4.0f, 0.0f, 2.0f});
  target->SetLocalBoxFrozen(1);
  target->GetLocalBoundingBox()->Set({-0.5f, 0.0f, -0.5f}, {0.5f, 2.0f, 0.5f});
  highlighter->Highlight(target, kBarrel);
  EXPECT_FLOAT_EQ(highlighter->GetOffset().y, 2.0f);
  highlighter->FrameMove(0.1f);
  PVec3 at = highlighter->GetOwnCharRef()->GetPosition();
  EXPECT_FLOAT_EQ(at.x, 4.0f);
  EXPECT_FLOAT_EQ(at.y, 2.0f);
  EXPECT_FLOAT_EQ(at.z, 2.0f);

  target->SetPosition(PVec3{-1.0f, 0.0f, 6.0f});
  highlighter->FrameMove(0.1f);
  const int icon = highlighter->GetSwitch()->GetWhich();
  highlighter->Highlight(target, kBomb);
  EXPECT_EQ(highlighter->GetSwitch()->GetWhich(), icon) << "the same target changes nothing";
  EXPECT_FLOAT_EQ(highlighter->GetOffset().y, 2.0f);
  at = highlighter->GetOwnCharRef()->GetPosition();
  EXPECT_FLOAT_EQ(at.x, -1.0f);
  EXPECT_FLOAT_EQ(at.z, 6.0f);

  target->FinalCleanup();
  delete target;
  EXPECT_EQ(highlighter->GetTarget(), nullptr);
  highlighter->FrameMove(0.1f);
  EXPECT_EQ(highlighter->GetStateIndex(), PItemHighlighter::INVISIBLE);
  EXPECT_EQ(highlighter->GetOwnCharRef()->GetVisible(), 0);
}

// An emitter of its own master's pool that the radar fills around a cursor.
class CoinRadarTest : public ItemMarkersTest {
 protected:
  void SetUp() override {
    ItemMarkersTest::SetUp();
    g_DeviceState.particles = 3;
    master.reset(CreatePParticleMaster("radarParticles"));
    master->Init();
    holder = new PObject;
    holder->CreateFrame();
    emitter = CreatePParticleEmitter("coinRadarParticleEmitterShape");
    holder->SetShape(emitter);
    emitter->GetEmitData().ParticleCount = 4;
    emitter->InitForObject(holder);
    emitter->JoinMaster(master.get());
    cursor = MakeCharacter("worldCursor", PVec3{10.0f, 0.0f, 20.0f});
    Init(*cursor);
    gameplay = new PPlaceItemsAction;
    gameplay->SetName("placeItemsGameplay");
    owned.push_back(gameplay);
    gameplay->InitOnce(GetCurrentLevel()->GetMainGroup());
    gameplay->PostInitOnce(GetCurrentLevel()->GetMainGroup());
    radar = new PCoinRadar;
    owned.push_back(radar);
    radar->Bind(cursor->GetCharRef(), emitter);
    emitter->AcquireFrom(master->GetPool());
  }
  void TearDown() override {
    delete holder;  // its emitter goes with it
    PParticleWorkers::Reset();
    master.reset();
    ItemMarkersTest::TearDown();
  }

  void Debris(const PVec3& offset) {
    auto record = std::make_unique<PDroppedActor>();
    record->offset = offset;
    record->distance2 = offset.x * offset.x + offset.z * offset.z;
    gameplay->GetDroppedActors().push_back(std::move(record));
  }
  int Alive() const {
    int alive = 0;
    for (const PParticle* particle : emitter->GetParticles()) {
      alive += particle->remainingLife >= 0.0f ? 1 : 0;
    }
    return alive;
  }

  std::unique_ptr<PParticleMaster> master;
  PObject* holder = nullptr;
  PParticleEmitter* emitter = nullptr;
  PCharacter* cursor = nullptr;
  PPlaceItemsAction* gameplay = nullptr;
  PCoinRadar* radar = nullptr;
};

TEST_F(CoinRadarTest, EachPieceOfDebrisStandsItsWayFromTheCursorWithinTheCollectRadius) {
  ASSERT_EQ(emitter->GetParticleField(), static_cast<PParticleField*>(radar));
  ASSERT_EQ(emitter->GetParticleCountHeld(), 4);
  radar->UpdateField(0.0f);
  EXPECT_EQ(Alive(), 0) << "no debris, no particles";

  // The collect button held long enough for the collection radius to grow to its full size.
  GetControllerMaster()->GetActiveController()->SetButton(PPlaceItemsAction::kCollectButton, 1);
  gameplay->UpdatePlacing(5.0f);
  const float r = PCoinRadar::kRadiusShare * gameplay->GetCollectRadius();
  ASSERT_GT(r, 0.0f);
  Debris(PVec3{50.0f, 0.0f, 0.0f});
  Debris(PVec3{0.0f, 0.0f, -0.5f * r});
  radar->UpdateField(0.0f);
  ASSERT_EQ(Alive(), 2);
  // At 50 units: 0.9 x min(50, R) along +x, a unit above the cursor.
  const PParticle& far = *emitter->GetParticles()[0];
  EXPECT_NEAR(far.position.x, 10.0f + 0.9f * std::min(50.0f, r), 1e-4f);
  EXPECT_FLOAT_EQ(far.position.y, 1.0f);
  EXPECT_FLOAT_EQ(far.position.z, 20.0f);
  // A near piece keeps its distance, drawn in by 0.8 plus a fifth of its share of 100.
  const PParticle& near = *emitter->GetParticles()[1];
  const float h = 0.5f * r;
  EXPECT_NEAR(near.position.z, 20.0f - h * (h / 100.0f * 0.2f + 0.8f), 1e-4f);
  EXPECT_FLOAT_EQ(near.position.x, 10.0f);
  // The nearer, the younger: its age maps its distance onto the second half of its life.
  EXPECT_NEAR(far.age, 0.75f, 1e-4f);
  EXPECT_LT(near.age, far.age);

  gameplay->GetDroppedActors().pop_back();
  radar->UpdateField(0.0f);
  EXPECT_EQ(Alive(), 1) << "particles beyond the debris count go";
}

}  // namespace itemmarkerstest
