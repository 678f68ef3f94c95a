/*
 * Start collects a route for each suitable character and gives it to a Walker, which then runs on
 * events alone: every completed path makes it request the next one. No per-frame update is
 * involved. The walkers' lifetime is the subscription, so clearing the list is all that Stop
 * needs.
 */
#include "game/world/RouteWalkers.h"

#include <cstring>
#include <string>

#include "engine/PNodeHandle.h"
#include "gamemodule/PModelCharacter.h"
#include "gamemodule/PPxModelController.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"

// One walking character: its controller, its route and the point it heads for.
class RouteWalkers::Walker : public PDNode {
 public:
  Walker(PPxModelController* controller, std::vector<PVec3> route)
      : m_controller(controller), m_route(std::move(route)) {
    // Listens before the first request, so a completion reported during StartPathing is not
    // missed. The route must not be empty, because front() is read; Start ensures this.
    controller->RegisterEventListener(this);
    controller->StartPathing(m_route.front());
  }
  ~Walker() override {
    // The handle is null if the controller has gone first; otherwise it must drop this listener
    // before the walker's memory is freed.
    if (PPxModelController* controller = m_controller.Get()) {
      controller->DeregisterEventListener(this);
    }
  }
  void EventIn(const char* name, PDNode* sender) override {
    PPxModelController* controller = m_controller.Get();
    if (controller == nullptr || sender != controller ||
        std::strcmp(name, PPxModelController::kPathingCompleted) != 0) {
      return;
    }
    // With three points the index runs 0, 1, 2, 0. With one point, (0 + 1) % 1 stays 0 and the
    // same target is requested again.
    m_next = (m_next + 1) % m_route.size();
    controller->StartPathing(m_route[m_next]);
  }

 private:
  PNodeHandle<PPxModelController> m_controller;
  std::vector<PVec3> m_route;
  std::size_t m_next = 0;
};

RouteWalkers::RouteWalkers() = default;

RouteWalkers::~RouteWalkers() { Stop(); }

void RouteWalkers::Stop() { m_walkers.clear(); }

int RouteWalkers::Start(PLevel& level) {
  // Runs before the early return, so a level without characters still ends the earlier walkers.
  Stop();
  auto* characters = dynamic_cast<PLevelCharacters*>(level.GetLevelCharacters());
  if (characters == nullptr) {
    return 0;
  }
  for (PCharacter* character : characters->GetCharacters()) {
    POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr;
    PBehaviour* node = charRef != nullptr
                           ? character->GetDependencyNodeByType(PModelCharacter::s_typeId)
                           : nullptr;
    PPxModelController* controller =
        node != nullptr ? static_cast<PModelCharacter*>(node)->GetPhysicsController() : nullptr;
    if (controller == nullptr) {
      continue;
    }
    std::vector<PVec3> route;
    for (int i = 0; i < kMaxRoutePoints; ++i) {
      const std::string name = std::string(charRef->GetName()) + "Route" + std::to_string(i);
      PDNode* point = level.GetObjectByName(name.c_str());
      // The first gap ends the route: with Route0, Route1 and Route3 present, only two points are
      // used. Positions are copied here, so moving a point object later doesn't change the route.
      if (point == nullptr || !point->IsOfType(PObject::s_typeId)) {
        break;
      }
      route.push_back(static_cast<PObject*>(point)->GetWorldPositionValue());
    }
    if (!route.empty()) {
      m_walkers.push_back(std::make_unique<Walker>(controller, std::move(route)));
    }
  }
  return GetCount();
}
