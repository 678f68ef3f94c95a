#include "tools/levelgen/ControllerItemsWriter.h"

#include <cstring>
#include <string>
#include <vector>

#include "anim/play/PAniPlayer.h"
#include "game/world/PActionItem.h"
#include "game/world/PHazards.h"
#include "game/world/PItemControllers.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxTouchMagnet.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/WriterKit.h"

namespace citygen {

namespace {

// The entity holds its behaviours in both layer forms (the binary one reads no entity list).
void AddEntity(PLayer* layer, PEntity* entity) {
  layer->AddChild(entity);
  for (PBehaviour* each : entity->GetBehaviours()) {
    if (layer->HoldsChild(each)) {
      layer->RemoveChild(each);
    }
  }
}

// The entity of the name among the layer's children, or null.
PEntity* EntityNamed(PLayer* layer, const char* name) {
  for (PDNode* child : layer->GetChildren()) {
    if (child != nullptr && child->IsOfType(PEntity::s_typeId) &&
        std::strcmp(child->GetName(), name) == 0) {
      return static_cast<PEntity*>(child);
    }
  }
  return nullptr;
}

constexpr const char* kRopeJoint = "ropeJoint";
constexpr float kBallRadius = 0.8f;

// One item hung under the UFO: its entity and model, type and controller, and what its model's
// companion adds to the anchor, the rope and the ball.
struct SUFOItem {
  const char* entity;
  const char* model;
  int type;
  PItemController* controller;
  std::vector<PBehaviour*> extra;
  KitColour colour;
};

// The model: the anchor (a dynamic box the controller makes kinematic) at the origin, the ball
// kUFORopeLength below it, and the rope's joint object between them reaching into both; the
// debris eater's ball also has the spiked "wreckingBall" and the clip "melt" that turns it.
bool WriteUFOItemModel(const std::string& folder, const SUFOItem& item, bool eater) {
  const float y = -kUFORopeLength;
  std::vector<SKitPart> parts = {
      {SKitPart::kBox,
       PUFOItemController::kAnchorName,
       -1,
       PVec3{0.0f, 0.0f, 0.0f},
       PVec3{0.3f, 0.3f, 0.3f},
       0,
       "PPxActor",
       {{"PxShape", 3}, {"Static", 0}}},
      {SKitPart::kBox, kRopeJoint, -1, PVec3{0.0f, y * 0.5f, 0.0f},
       PVec3{0.05f, kUFORopeLength * 0.5f - 0.2f, 0.05f}, 1},
      {SKitPart::kGlobe,
       PUFOBallController::kBallName,
       -1,
       PVec3{0.0f, y, 0.0f},
       PVec3{kBallRadius, kBallRadius, kBallRadius},
       1,
       "PPxActor",
       {{"PxShape", 1}, {"Static", 0}},
       {{"Mass", 400.0f}}},
  };
  std::vector<PBehaviour*> behaviours = item.extra;
  behaviours.push_back(PPxDistanceJoint::CreateNamed(kRopeJoint));
  std::vector<SKitClip> clips;
  std::vector<SKitTurn> turns;
  if (eater) {
    parts.push_back({SKitPart::kBox, "wreckingBall", 2, PVec3{0.0f, 0.0f, 0.0f},
                     PVec3{kBallRadius * 1.05f, kBallRadius * 0.3f, kBallRadius * 1.05f}, 0});
    clips.push_back({"melt", 0.0f, 1800.0f});
    turns.push_back(
        {"wreckingBall", PVec3{0.0f, 1.0f, 0.0f}, {{0.0f, 0.0f}, {1800.0f, 6.2831855f}}});
    auto* player = PAniPlayer::CreateNamed("aniPlayer");
    player->SetAniControlTarget("aniControl");
    behaviours.push_back(player);
  }
  return WriteKitModel(folder, item.model, parts, {item.colour, {90, 90, 95}}, clips, turns,
                       behaviours);
}

constexpr const char* kCraneModel = "crane";
constexpr const char* kChainJoint = "chainJoint";
// The pickable group of the cursor's highlight.
constexpr int kPickableGroup = 13;

bool WriteCraneModel(const std::string& folder) {
  const float h = kCraneHeight;
  const float magnetY = h - 4.0f;
  const std::vector<SKitPart> parts = {
      {SKitPart::kBox,
       "craneTower",
       -1,
       PVec3{0.0f, h * 0.5f, 0.0f},
       PVec3{0.6f, h * 0.5f, 0.6f},
       0,
       "PPxActor",
       {{"PxShape", 3}, {"Static", 1}, {"Group", kPickableGroup}}},
      {SKitPart::kBox, "craneBoom", -1, PVec3{kCraneReach * 0.5f, h + 0.4f, 0.0f},
       PVec3{kCraneReach * 0.5f + 1.0f, 0.2f, 0.4f}, 0},
      {SKitPart::kBox,
       "chainAnchor",
       -1,
       PVec3{kCraneReach, h, 0.0f},
       PVec3{0.3f, 0.2f, 0.3f},
       1,
       "PPxActor",
       {{"PxShape", 3}, {"Static", 0}, {"Kinematic", 1}}},
      {SKitPart::kBox, kChainJoint, -1, PVec3{kCraneReach, (h + magnetY) * 0.5f, 0.0f},
       PVec3{0.04f, (h - magnetY) * 0.5f + 0.05f, 0.04f}, 1},
      {SKitPart::kBox,
       "magnet",
       -1,
       PVec3{kCraneReach, magnetY, 0.0f},
       PVec3{0.8f, 0.2f, 0.8f},
       1,
       "PPxActor",
       {{"PxShape", 3}, {"Static", 0}},
       {{"Mass", 300.0f}}},
      {SKitPart::kBox, "craneBeacon", -1, PVec3{0.0f, h + 0.9f, 0.0f}, PVec3{0.2f, 0.2f, 0.2f}, 2},
  };
  auto* magnet = PPxTouchMagnet::CreateNamed("pxTouchMagnet");
  magnet->m_magnetActorName = "magnet";
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  return WriteKitModel(
      folder, kCraneModel, parts, {{230, 180, 30}, {60, 60, 65}, {220, 40, 30}},
      {{"beacon", 0.0f, 60.0f}},
      {{"craneBeacon", PVec3{0.0f, 1.0f, 0.0f}, {{0.0f, 0.0f}, {60.0f, 6.2831855f}}}},
      {PPxDistanceJoint::CreateNamed(kChainJoint), magnet, player});
}

// A selectable item that is never placed: its entity's controller steers.
PActionItem* SteeredItem(const char* entity, int type) {
  auto* item = PActionItem::CreateNamed((std::string(entity) + "Item").c_str());
  item->SetItemType(type);
  item->SetSelectable(1);
  item->SetPlaceable(0);
  item->SetDefaultCost(1000);
  item->SetAddToInventory(1);
  return item;
}

}  // namespace

bool AddControllerItems(const std::string& folder, PLayer* layer) {
  // The rolling ball's template, when the layer has one: selected, never placed, steered by
  // its rolling ball controller.
  if (PEntity* ball = EntityNamed(layer, kRollingBallItem)) {
    for (PBehaviour* behaviour : ball->GetBehaviours()) {
      if (behaviour != nullptr && behaviour->IsOfType(PActionItem::s_typeId)) {
        static_cast<PActionItem*>(behaviour)->SetSelectable(1);
        static_cast<PActionItem*>(behaviour)->SetPlaceable(0);
      }
    }
    auto* roller = PRollingBallController::CreateNamed("rollingBallController");
    ball->AddBehaviour(roller);
    if (layer->HoldsChild(roller)) {
      layer->RemoveChild(roller);
    }
  }
  const struct {
    const char* entity;
    int type;
    PItemController* controller;
  } items[] = {
      {kControllableCarItem, PActionItem::kCarController,
       PCarController::CreateNamed("carController")},
      {kCarMagnetItem, PActionItem::kCarMagnet, PCarMagnet::CreateNamed("carMagnet")},
      {kCarSwarmItem, PActionItem::kCarSwarm, PCarSwarm::CreateNamed("carSwarm")},
  };
  for (const auto& each : items) {
    each.controller->SetAutoZoomDist(0.5f);
    auto* entity = PEntity::CreateNamed(each.entity);
    entity->AddBehaviour(SteeredItem(each.entity, each.type));
    entity->AddBehaviour(each.controller);
    AddEntity(layer, entity);
  }
  auto* magnet = PPxTouchMagnet::CreateNamed("pxTouchMagnet");
  magnet->m_magnetActorName = PUFOBallController::kBallName;
  const SUFOItem ufoItems[] = {
      {kUFOBallItem, "ufoBall", PActionItem::kUFOBall, nullptr, {}, {120, 125, 135}},
      {kUFOMagnetItem,
       "ufoMagnet",
       PActionItem::kUFOMagnet,
       PUFOMagnetController::CreateNamed("ufoMagnetController"),
       {magnet},
       {200, 40, 30}},
      {kUFODebrisEaterItem,
       "ufoDebrisEater",
       PActionItem::kUFODebrisEater,
       PUFODebrisBallController::CreateNamed("ufoDebrisBallController"),
       {PDebrisBall::CreateNamed("debrisBall")},
       {230, 170, 40}},
  };
  auto* crane = PCraneController::CreateNamed("craneController");
  crane->GetAllowedCharRefs().Add(kCraneRef);
  crane->SetRotationStep(0.5f);
  auto* craneEntity = PEntity::CreateNamed(kCraneItem);
  craneEntity->AddBehaviour(SteeredItem(kCraneItem, PActionItem::kUFOItem));
  craneEntity->AddBehaviour(crane);
  AddEntity(layer, craneEntity);
  bool ok = WriteCraneModel(folder);
  for (const SUFOItem& each : ufoItems) {
    ok = WriteUFOItemModel(folder, each, each.type == PActionItem::kUFODebrisEater) && ok;
    // The inventory keeps one template a type, and the rolling ball's template holds the UFO
    // ball's type: the UFO ball's model is written, its item left out of the layer.
    if (each.controller == nullptr) {
      continue;
    }
    POCharRef* charRef = POCharRef::CreateNamed(each.model);
    charRef->CreateFrame();
    charRef->SetCharFileName(each.model);
    charRef->SetInitialVisibility(0);
    layer->AddChild(charRef);
    auto* entity = PEntity::CreateNamed(each.entity);
    entity->SetCharRefName(each.model);
    entity->AddBehaviour(SteeredItem(each.entity, each.type));
    entity->AddBehaviour(each.controller);
    AddEntity(layer, entity);
  }
  return ok;
}

PVec3 GetCranePosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x - 9.0f, 0.0f, park.z + 9.0f};
}

bool WriteCraneLayer(const std::string& folder) {
  PLayer* layer = PLayer::Create(kCraneLayer);
  POCharRef* charRef = POCharRef::CreateNamed(kCraneRef);
  charRef->CreateFrame();
  charRef->SetCharFileName(kCraneModel);
  charRef->SetPosition(GetCranePosition());
  layer->AddChild(charRef);
  return WriteKitLayer(folder, layer);
}

}  // namespace citygen
