// The mission m1's buildings in the running game: the game's application object run in this
// process, headless, started in the mission on a fixed step. Its buildings come up with their
// breakable joints built once the level has settled and stand; a barrel's explosion set off
// beside one breaks its joints, which the building counts, while the other stands. One run per
// process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "core/PLogOutput.h"
#include "engine/PEventTypes.h"
#include "game/world/PActionItem.h"
#include "game/world/PHazards.h"
#include "game/world/PInventoryItem.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PStreetHelpers.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxForceField.h"
#include "physics/level/PPxJoint.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "support/MissionRun.h"
#include "support/PlatformLeakSuppressions.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 600;
constexpr const char* kMission = "m1";
constexpr const char* kTarget = "ostrelTower";
constexpr const char* kOther = "ostrelHall";

// One building of the level as a turn saw it (its nodes valid only during the run).
struct SBuildingSeen {
  std::string name;
  POstrelBuilding* building = nullptr;
  PCharacter* character = nullptr;
  int joints = 0;
  float jointsForDestruction = 0.0f;
  int built = 0;      // joints with their physics joint
  float topY = 0.0f;  // the highest slab's centre
  int broken = 0;
  bool interiorShown = false;
};

struct SRun : gamerun::SSteps {
  std::vector<SBuildingSeen> loaded;    // once the level has settled
  std::vector<SBuildingSeen> standing;  // some turns later
  std::vector<SBuildingSeen> after;     // after the explosion
  std::vector<SBuildingSeen> quake;     // after the earthquake
  bool quakeRan = false;                // the shockwave grew
  bool blastStarted = false;
  int destroyedThrown = 0;
};
SRun g_run;
using gamerun::Level;

// Counts the destructions the buildings throw.
class DestroyedCounter : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    if (eventId == eOstrelPointsEvent::eBuildingCompletelyDestroyed) {
      ++g_run.destroyedThrown;
    }
    return 0;
  }
};
DestroyedCounter* g_counter = nullptr;

void CollectActors(PDNode* node, std::vector<PPxActor*>& out) {
  if (node == nullptr) {
    return;
  }
  if (node->IsOfType(PPxActor::s_typeId)) {
    out.push_back(static_cast<PPxActor*>(node));
  }
  for (PDNode* child : node->GetChildren()) {
    CollectActors(child, out);
  }
}

// Every character of the park with a building behaviour, as it stands now.
std::vector<SBuildingSeen> SeeBuildings() {
  std::vector<SBuildingSeen> seen;
  auto* characters = dynamic_cast<PLevelCharacters*>(Level()->GetLevelCharacters());
  if (characters == nullptr) {
    return seen;
  }
  for (int c = 0; c < characters->GetCharacters().GetCount(); ++c) {
    PCharacter* character = characters->GetCharacters().Get(c);
    PBehaviour* node = character != nullptr
                           ? character->GetDependencyNodeByType(POstrelBuilding::s_typeId)
                           : nullptr;
    if (node == nullptr) {
      continue;
    }
    SBuildingSeen b;
    b.building = static_cast<POstrelBuilding*>(node);
    b.character = character;
    b.name = character->GetCharRef() != nullptr ? character->GetCharRef()->GetName() : "";
    if (b.name.rfind("islandShed", 0) == 0) {
      continue;  // the green island's shed, away from the park
    }
    b.joints = b.building->GetJointCount();
    b.jointsForDestruction = b.building->GetJointsForDestruction();
    for (int i = 0; i < character->GetDependencyNodeCount(); ++i) {
      PBehaviour* dependency = character->GetDependencyNode(i);
      if (dependency != nullptr && dependency->IsOfType(PPxJoint::s_typeId) &&
          static_cast<PPxJoint*>(dependency)->GetPxJoint() != nullptr) {
        ++b.built;
      }
    }
    std::vector<PPxActor*> actors;
    CollectActors(character, actors);
    b.topY = -1000.0f;
    for (PPxActor* actor : actors) {
      const std::string actorName = actor->GetName() != nullptr ? actor->GetName() : "";
      if (actorName.rfind("slab", 0) == 0) {
        b.topY = std::max(b.topY, actor->GetWorldPositionValue().y);
      }
    }
    b.broken = b.building->GetBrokenJointCount();
    PObject* interior = b.building->GetInteriorGeometry().GetCount() > 0
                            ? b.building->GetInteriorGeometry().Get(0)
                            : nullptr;
    b.interiorShown = interior != nullptr && interior->GetVisible() != 0;
    seen.push_back(b);
  }
  return seen;
}

const SBuildingSeen* Find(const std::vector<SBuildingSeen>& list, const std::string& charRef) {
  for (const SBuildingSeen& b : list) {
    if (b.name == charRef) {
      return &b;
    }
  }
  return nullptr;
}

// An item of the inventory's stock (a new one of the template when the stock has none, its
// character initialised as the stocking does), shown.
PActionItem* TakeItem(int type, const char* templateName) {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  if (inventory == nullptr) {
    return nullptr;
  }
  PInventoryItem* slot = inventory->GetSlot(type);
  PActionItem* item = slot != nullptr ? slot->GetFirstItem() : nullptr;
  if (item == nullptr) {
    item = inventory->SpawnItemByName(templateName);
    if (auto* characters = dynamic_cast<PLevelCharacters*>(Level()->GetLevelCharacters())) {
      characters->InitPendingCharacters();
    }
  }
  return item;
}

// A barrel of the inventory's stock stands beside the target building and its explosion goes
// off.
bool SetOffBarrelBeside(const SBuildingSeen& target) {
  PActionItem* barrel = TakeItem(PActionItem::kExplosiveBarrel, "PlaceableExplosiveBarrel");
  POCharRef* charRef = barrel != nullptr ? barrel->GetCharRef() : nullptr;
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  POCharRef* tower = target.character->GetCharRef();
  if (character == nullptr || tower == nullptr) {
    return false;
  }
  const PVec3 at = tower->GetWorldPositionValue();
  charRef->SetPosition(PVec3{at.x + 4.5f, 0.5f, at.z});
  charRef->SetVisible(1);
  PBehaviour* node = character->GetDependencyNodeByType(PPxExplosion::s_typeId);
  if (node == nullptr) {
    return false;
  }
  static_cast<PPxExplosion*>(node)->SetTrigger(1);
  return true;
}

// An earthquake bomb of the inventory's stock, on the ground beside the building.
PEarthquakeBomb* g_bomb = nullptr;
PVec3 g_bombAt{0.0f, 0.0f, 0.0f};
bool PlaceBombBeside(const SBuildingSeen& target) {
  PActionItem* item = TakeItem(PActionItem::kEarthquakeBomb, "EarthquakeBombItem");
  POCharRef* charRef = item != nullptr ? item->GetCharRef() : nullptr;
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  POCharRef* building = target.character->GetCharRef();
  PBehaviour* node = character != nullptr
                         ? character->GetDependencyNodeByType(PEarthquakeBomb::s_typeId)
                         : nullptr;
  if (node == nullptr || building == nullptr) {
    return false;
  }
  const PVec3 at = building->GetWorldPositionValue();
  g_bombAt = PVec3{at.x + 6.0f, 0.0f, at.z};
  charRef->SetPosition(PVec3{g_bombAt.x, 0.6f, g_bombAt.z});
  charRef->SetVisible(1);
  g_bomb = static_cast<PEarthquakeBomb*>(node);
  return true;
}

void AfterTurn() {
  ++g_run.turn;
  gamerun::CloseHelpWhenShown();  // the first placement's help
  if (IsQuitRequested()) {
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  if (g_bomb != nullptr && g_run.step == 4 && g_bomb->GetCurrentRadius() > 10.0f) {
    g_run.quakeRan = true;
  }
  PLevelPhysics* physics = gamerun::Running(kMission) ? GetLevelPhysicsOf(Level()) : nullptr;
  switch (g_run.step) {
    case 0:  // the mission's level runs and its physics has settled
      if (physics != nullptr && !physics->IsRelaxing() && waited >= 2) {
        g_run.loaded = SeeBuildings();
        g_counter = new DestroyedCounter;
        for (const SBuildingSeen& b : g_run.loaded) {
          b.building->RegisterEventIdListener(eOstrelPointsEvent::eBuildingCompletelyDestroyed,
                                              g_counter);
        }
        g_run.Next();
      } else if (waited > 400) {
        g_run.Fail("the mission's level never settled");
      }
      break;
    case 1:  // they stand a while
      if (waited >= 150) {
        g_run.standing = SeeBuildings();
        const SBuildingSeen* target = Find(g_run.standing, std::string(kTarget) + "Ref");
        if (target == nullptr || !SetOffBarrelBeside(*target)) {
          g_run.Fail("no barrel to set off beside the tower");
        }
        g_run.blastStarted = true;
        g_run.Next();
      }
      break;
    case 2:  // what the blast leaves; then the bomb goes off beside the hall
      if (waited >= 60) {
        g_run.after = SeeBuildings();
        const SBuildingSeen* hall = Find(g_run.after, std::string(kOther) + "Ref");
        if (hall == nullptr || !PlaceBombBeside(*hall)) {
          g_run.Fail("no bomb to place beside the hall");
        }
        g_run.Next();
      }
      break;
    case 3:  // it touches the ground there
      if (waited >= 2) {
        g_bomb->Detonate(g_bombAt);
        if (!g_bomb->IsExploding()) {
          g_run.Fail("the bomb did not go off");
        }
        g_run.Next();
      }
      break;
    case 4:  // what the shockwave leaves
      if (waited >= 120) {
        g_run.quake = SeeBuildings();
        for (const SBuildingSeen& b : g_run.quake) {
          b.building->DeregisterEventIdListener(eOstrelPointsEvent::eBuildingCompletelyDestroyed,
                                                g_counter);
        }
        RequestQuit();
        g_run.Next();
      }
      break;
    default:
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000;
}

TEST(BuildingsRun, TheMissionsBuildingsStandOnTheirJointsAndABarrelBreaksOne) {
  EXPECT_EQ(gamerun::RunGame({.mission = kMission}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();
  delete g_counter;

  ASSERT_EQ(g_run.failure, "");
  ASSERT_EQ(g_run.loaded.size(), 2u) << "the mission's two buildings";
  for (const SBuildingSeen& b : g_run.loaded) {
    SCOPED_TRACE(b.name);
    EXPECT_GE(b.joints, 36);
    EXPECT_EQ(b.built, b.joints) << "every joint built once the level settled";
    EXPECT_FLOAT_EQ(b.jointsForDestruction, 0.5f * float(b.joints));
    EXPECT_EQ(b.broken, 0);
    EXPECT_FALSE(b.interiorShown);
  }
  for (const SBuildingSeen& b : g_run.standing) {
    SCOPED_TRACE(b.name);
    const SBuildingSeen* loaded = Find(g_run.loaded, b.name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(b.built, b.joints) << "standing, they lose no joint";
    EXPECT_NEAR(b.topY, loaded->topY, 0.1f) << "nor height";
  }
  const SBuildingSeen* tower = Find(g_run.after, std::string(kTarget) + "Ref");
  const SBuildingSeen* hall = Find(g_run.after, std::string(kOther) + "Ref");
  ASSERT_NE(tower, nullptr);
  ASSERT_NE(hall, nullptr);
  EXPECT_GT(tower->broken, 0) << "the blast broke the tower's joints";
  EXPECT_LT(tower->built, tower->joints);
  EXPECT_TRUE(tower->interiorShown);
  EXPECT_EQ(hall->broken, 0) << "the hall stands out of reach";
  const SBuildingSeen* shaken = Find(g_run.quake, std::string(kOther) + "Ref");
  ASSERT_NE(shaken, nullptr);
  EXPECT_TRUE(g_run.quakeRan) << "the shockwave grew with its effect";
  EXPECT_GT(shaken->broken, 0) << "the earthquake broke the hall's joints";
  EXPECT_EQ(g_run.destroyedThrown, (tower->broken * 2 >= tower->joints ? 1 : 0) +
                                       (shaken->broken * 2 >= shaken->joints ? 1 : 0));
  std::printf("BUILDINGS m1 tower broken=%d/%d hall broken=%d/%d destroyed=%d\n", tower->broken,
              tower->joints, shaken->broken, shaken->joints, g_run.destroyedThrown);
  gamerun::ExpectCleanLog(g_run.engineProblems);
}

}  // namespace
