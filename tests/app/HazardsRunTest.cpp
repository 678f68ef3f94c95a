// The hazards of m1 in the running game: the game's application object run in this process,
// headless, started in the mission on a fixed step. The manual item drop lies on the street
// with its barrel; a coin spawned at the UFO plays its clip; the asteroid hail, dropped, rains
// over the cursor's ring; the rolling ball, started by hand where the asteroids burst, eats the
// debris and the coins beside it and turns them into coins and growth. One run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "anim/play/PAniPlayer.h"
#include "app/QuitFlag.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/world/PActionItem.h"
#include "game/world/PDrops.h"
#include "game/world/PHazards.h"
#include "game/world/POstrelCursor.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PUFOCharacter.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "platform/px/PxPhysics.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 3000;
constexpr const char* kMission = "m1";
constexpr int kBallStart = 20;
constexpr int kBallTurns = 600;

struct SRun : gamerun::SSteps {
  // The manual drop: lying, holding its barrel.
  bool manualDropped = false;
  bool manualHasItem = false;
  // A coin from the coin server: its clip.
  std::string coinClip;
  // The templates of itemLayer: the rolling ball's debris ball set up and waiting; the hail
  // with its server and the cursor's ring.
  int templateBallState = -1;
  bool templateBallComplete = false;
  bool hailReady = false;
  int hailState = -1;  // once dropped
  float asteroids = 0.0f;
  // The ball, started under the ring.
  int ballState = -1;
  float ballProgress = 0.0f;
  float ballRadius = 0.0f;
  // The points total when the ball started and when it stopped: its coins paid out.
  int pointsBefore = 0;
  int pointsAfter = 0;
  int coinGifts = 0;
};
SRun g_run;
PNodeHandle<PAsteroidHail> g_hail;
PNodeHandle<PDebrisBall> g_ball;
PNodeHandle<PActionItem> g_ballItem;
gamerun::SCoinCounter g_coins;
PVec3 g_ends[2];
bool g_fed = false;
int g_end = 1;

// The ball pushed at a walking pace toward the end it heads for, turning at each end.
void RollBall(PDebrisBall& ball) {
  PPxActor* actor = ball.GetMainActor();
  PxRigidDynamic* body = actor != nullptr ? actor->GetDynamicActor() : nullptr;
  PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
  if (body == nullptr || ball.GetStateIndex() != PDebrisBall::ACTIVE || physics == nullptr ||
      !physics->CanModifyScene()) {
    return;
  }
  const PxVec3 p = body->getGlobalPose().p;
  const float dx = g_ends[g_end].x - p.x;
  const float dz = g_ends[g_end].z - p.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (d < 1.0f) {
    g_end = 1 - g_end;
    return;
  }
  constexpr float kSpeed = 6.0f;
  const PxVec3 v = body->getLinearVelocity();
  body->setLinearVelocity(PxVec3(dx / d * kSpeed, v.y, dz / d * kSpeed), true);
}

template <typename T>
T* EntityBehaviour(PItem* item) {
  auto* entity = dynamic_cast<PEntity*>(item != nullptr ? item->GetBehaviourEntity() : nullptr);
  if (entity == nullptr) {
    return nullptr;
  }
  for (PBehaviour* behaviour : entity->GetBehaviours()) {
    if (auto* found = dynamic_cast<T*>(behaviour)) {
      return found;
    }
  }
  return nullptr;
}

PItemDrop* ManualDrop() {
  return dynamic_cast<PItemDrop*>(GetCurrentLevel()->GetDNodeByName("manualItemDrop01Drop"));
}

int PointsTotal() {
  PLevelLocation* location = GetLevelLocation();
  auto* hud =
      location != nullptr
          ? static_cast<PMenuPointsHUD*>(location->GetMenuCharacterByType(PMenuPointsHUD::s_typeId))
          : nullptr;
  return hud != nullptr ? hud->GetTotal() : 0;
}

void AfterTurn() {
  ++g_run.turn;
  gamerun::CloseHelpWhenShown();  // the first placement's help
  if (IsQuitRequested()) {
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  switch (g_run.step) {
    case 0: {  // the briefing signed: the placement
      auto* action = PActionLevelLocation::GetGlobal();
      if (action != nullptr && action->GetStateIndex() == PActionLevelLocation::ACTION_PLACEMENT) {
        g_run.Next();
      } else if (waited > 600) {
        g_run.Fail("the briefing never led to the placement");
      } else {
        gamerun::TapReturnEvery20(waited);
      }
      break;
    }
    case 1: {  // what the level holds; a coin; the hail dropped
      PUFOCharacter* ufo = GetUFOCharacter();
      if (inventory == nullptr || ufo == nullptr) {
        g_run.Fail("no inventory or UFO");
        break;
      }
      if (PItemDrop* manual = ManualDrop()) {
        g_run.manualDropped = manual->GetStateIndex() == PDrop::DROPPED;
        g_run.manualHasItem = manual->GetItem() != nullptr;
      }
      const PVec3 at = ufo->GetPosition();
      PDrop* coin = inventory->SpawnDrop(inventory->GetCoinServer(), PVec3{at.x, 1.0f, at.z},
                                         PQuat{0.0f, 0.0f, 0.0f, 1.0f});
      PCharacter* coinCharacter = coin != nullptr ? coin->GetCharacter() : nullptr;
      auto* player = coinCharacter != nullptr
                         ? dynamic_cast<PAniPlayer*>(coinCharacter->GetAniPlayer())
                         : nullptr;
      if (player != nullptr && player->GetPlay() && player->GetClipName() != nullptr) {
        g_run.coinClip = player->GetClipName();
      }
      if (auto* ball = EntityBehaviour<PDebrisBall>(
              inventory->GetItemTemplateByName("ControllableRollingBall"))) {
        g_run.templateBallState = ball->GetStateIndex();
        g_run.templateBallComplete = ball->IsComplete();
      }
      PActionItem* hailItem = inventory->SpawnItemByName("AsteroidHail");
      auto* hail = EntityBehaviour<PAsteroidHail>(hailItem);
      if (hail == nullptr) {
        g_run.Fail("no AsteroidHail item with its hail");
        break;
      }
      g_run.hailReady = hail->GetServer() != nullptr && hail->GetImpactRing() != nullptr;
      g_hail = hail;
      hailItem->Drop(false);
      g_ballItem = inventory->SpawnItemByName("ControllableRollingBall");
      g_run.hailState = hail->GetStateIndex();
      g_run.Next();
      break;
    }
    case 2:  // the asteroids fall over the ring and burst; the ball starts there
      if (waited >= kBallStart) {
        PActionItem* item = g_ballItem.Get();
        PDebrisBall* ball = EntityBehaviour<PDebrisBall>(item);
        POCharRef* ref = item != nullptr ? item->GetCharRef() : nullptr;
        auto* ring = dynamic_cast<PObject*>(g_hail.Get() != nullptr ? g_hail.Get()->GetImpactRing()
                                                                    : nullptr);
        if (ball == nullptr || ref == nullptr || ring == nullptr) {
          g_run.Fail("no rolling ball to start");
          break;
        }
        // As its controller would: the ball put at one end of the ring, then woken; it rolls
        // along the ring to its other end and back.
        const PMatrix& m = ring->GetWorldMatrix();
        const PVec3 at = ring->GetWorldPositionValue();
        const float width = std::max(std::hypot(m.m[0], m.m[2]), 1e-3f);
        const float reach = std::max(width * 0.45f, 4.0f) / width;
        const PVec3 side{m.m[0] * reach, 0.0f, m.m[2] * reach};
        g_ends[0] = PVec3{at.x - side.x, 0.0f, at.z - side.z};
        g_ends[1] = PVec3{at.x + side.x, 0.0f, at.z + side.z};
        ref->SetPosition(PVec3{g_ends[0].x, 4.0f, g_ends[0].z});
        if (PCharacter* character = ref->GetCharacter()) {
          character->SyncRootToCharRef();
        }
        ball->SetStateIndex(PDebrisBall::INITGROWING);
        if (PPxActor* actor = ball->GetMainActor()) {
          actor->TeleportToNode();
        }
        g_ball = ball;
        g_run.pointsBefore = PointsTotal();
        g_coins.Listen(inventory);
        g_run.Next();
      }
      break;
    case 3:  // the ball rolls over the debris and eats it
      if (PAsteroidHail* hail = g_hail.Get()) {
        g_run.asteroids = std::max(g_run.asteroids, hail->GetSpawned());
      }
      if (PDebrisBall* ball = g_ball.Get()) {
        RollBall(*ball);
        PPxActor* actor = ball->GetMainActor();
        if (!g_fed && inventory != nullptr && actor != nullptr &&
            ball->GetStateIndex() == PDebrisBall::ACTIVE && ball->GetCurrentRadius() >= 1.9f) {
          // Coins popping out beside the grown ball: it eats them whatever the asteroids left.
          inventory->QueueCoins(3, actor->GetWorldPositionValue(), PQuat{0.0f, 0.0f, 0.0f, 1.0f});
          g_fed = true;
        }
        g_run.ballState = ball->GetStateIndex();
        g_run.ballProgress = std::max(g_run.ballProgress, ball->GetProgress());
        g_run.ballRadius = std::max(g_run.ballRadius, ball->GetCurrentRadius());
      }
      g_run.pointsAfter = PointsTotal();
      g_run.coinGifts = g_coins.gifts;
      if (waited >= kBallTurns ||
          (g_run.ballProgress > 0.0f && g_run.coinGifts > 0 && g_run.ballRadius >= 1.9f)) {
        g_run.Next();
      }
      break;
    default:
      if (waited >= 3) {
        RequestQuit();
      }
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

TEST(HazardsRun, TheDropsTheHailAndTheRollingBallRunInM1) {
  EXPECT_EQ(gamerun::RunGame({.mission = kMission}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();

  ASSERT_EQ(g_run.failure, "");
  EXPECT_TRUE(g_run.manualDropped) << "the manual item drop lies in the level";
  EXPECT_TRUE(g_run.manualHasItem) << "holding a barrel of the inventory";
  EXPECT_EQ(g_run.coinClip, "dummyClip") << "the lying coin's clip";
  EXPECT_EQ(g_run.templateBallState, PDebrisBall::INACTIVE) << "ControllableRollingBall";
  EXPECT_TRUE(g_run.templateBallComplete) << "char ref, aniPlayer and wreckingBall";
  EXPECT_TRUE(g_run.hailReady) << "sharedAsteroidHailServer and AsteroidHail|impactRadius";
  EXPECT_EQ(g_run.hailState, PAsteroidHail::ACTIVE) << "dropped, the item starts its hail";
  EXPECT_GE(g_run.asteroids, 10.0f) << "asteroids spawned over the ring";
  EXPECT_EQ(g_run.ballState, PDebrisBall::ACTIVE);
  EXPECT_GE(g_run.ballRadius, 1.9f) << "grown to its start radius";
  EXPECT_GT(g_run.ballProgress, 0.0f) << "debris eaten, each piece a coin and progress";
  EXPECT_GT(g_run.coinGifts, 0) << "the inventory given its coins";
  EXPECT_GT(g_run.pointsAfter, g_run.pointsBefore) << "and paying them out as points";
  std::printf("PLAYTHROUGH m1 hazards asteroids=%d ball progress=%.0f points=%d\n",
              int(g_run.asteroids), g_run.ballProgress, g_run.pointsAfter - g_run.pointsBefore);
  gamerun::ExpectCleanLog(g_run.engineProblems);
  // The growing ball's masses wait for the step in flight.
  const std::string log = gamerun::RunLog();
  EXPECT_EQ(log.find("PhysX error"), std::string::npos) << log;
}

}  // namespace
