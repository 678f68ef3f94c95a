/*
 * Adds a points event to an event route. After the route's own firing, a positive Points value
 * makes the node throw the configured event to its listeners, among them the level location
 * registered during PostInitOnce. The event can be set by name or by group and id.
 */
#include "game/campaign/PRoutePointsEvent.h"

#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "gamemodule/PLevelLocation.h"

PNODE_DESCRIPTION(PRoutePointsEvent) {
  using T = PRoutePointsEvent;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_INT, "Points", &T::GetPoints, &T::SetPoints>().Listed(8),
      Attr::Property<ATTRTYPE_INT, "Coins", &T::GetCoins, &T::SetCoins>().Listed(9),
      Attr::Property<ATTRTYPE_STRING, "PointsEventName", &T::GetPointsEventName,
                     &T::SetPointsEventName>(),
      Attr::Property<ATTRTYPE_INT, "PointsEventGroup", &T::GetPointsEventGroup,
                     &T::SetPointsEventGroup>()
          .Listed(10),
      Attr::Property<ATTRTYPE_INT, "PointsEvent", &T::GetPointsEvent, &T::SetPointsEvent>().Listed(
          11),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RoutePointsEvent", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PRoutePointsEvent);

PNode* PRoutePointsEvent::Clone(PNode* target) {
  return PCloneFromRows<PRouteEvent>(*this, target);
}

void PRoutePointsEvent::PostInitOnce(PDNode* group) {
  PRouteEvent::PostInitOnce(group);
  // Without a level location nothing is registered here; Fire does not depend on it and still
  // throws the event.
  if (PLevelLocation* location = GetLevelLocation()) {
    RegisterEventGroupListener(eOstrelPointsEvent::kGroupId, location);
  }
}

void PRoutePointsEvent::Fire(PDNode* sender, PEventParameter* parameter) {
  PRouteEvent::Fire(sender, parameter);
  if (m_points > 0) {
    // The event carries no parameter, so a listener has to read the amount from the sender.
    ThrowEventId(m_pointsEventGroup, m_pointsEvent, this, nullptr);
  }
}

void PRoutePointsEvent::SetPointsEventGroup(int group) {
  // Ignoring 0 keeps a group that SetPointsEventName has already derived.
  if (group != 0) {
    m_pointsEventGroup = group;
  }
}

void PRoutePointsEvent::SetPointsEvent(int id) {
  if (id != 0) {
    m_pointsEvent = id;
  }
}

const char* PRoutePointsEvent::GetPointsEventName() const {
  return m_pointsEvent > 0 ? GetEventNameById(m_pointsEvent) : "";
}

void PRoutePointsEvent::SetPointsEventName(const char* name) {
  const int id = GetEventIdByName(name);
  if (id == 0) {
    return;
  }
  m_pointsEvent = id;
  // Taking the group from the id keeps the pair matched; setting the group or the id alone
  // afterwards can separate them.
  m_pointsEventGroup = GetEventGroupById(id);
}
