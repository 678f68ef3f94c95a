#include "tools/levelgen/ControllerItemsWriter.h"

#include <cstring>
#include <string>

#include "game/world/PActionItem.h"
#include "game/world/PItemControllers.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"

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

}  // namespace

void AddControllerItems(PLayer* layer) {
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
    auto* item = PActionItem::CreateNamed((std::string(each.entity) + "Item").c_str());
    item->SetItemType(each.type);
    item->SetSelectable(1);
    item->SetPlaceable(0);
    item->SetDefaultCost(1000);
    item->SetAddToInventory(1);
    each.controller->SetAutoZoomDist(0.5f);
    auto* entity = PEntity::CreateNamed(each.entity);
    entity->AddBehaviour(item);
    entity->AddBehaviour(each.controller);
    AddEntity(layer, entity);
  }
}

}  // namespace citygen
