#pragma once
#include "engine/PRouteEvent.h"

// An event route that also awards points: each time it fires with Points above 0 it throws
// its points event (PointsEventGroup, PointsEvent) from itself, without parameter. The level
// location listens to its group 10013 and, while gameplay runs, passes the event on to the
// points HUD, which awards Points over the route's entity. Main thread only.
//
// Block (after the route's): Points, Coins, PointsEventGroup, PointsEvent (int32 each).
class PRoutePointsEvent : public PRouteEvent {
  PNODE_CLASS(PRoutePointsEvent, PRouteEvent)

 public:
  PRoutePointsEvent() = default;

  // The route's clone, then Points, Coins and the event (by its name, and its group and id
  // where set).
  PNode* Clone(PNode* target) override;
  // The route's pass, then the current level location listens to group 10013 here.
  void PostInitOnce(PDNode* group) override;
  // The route's firing, then the points event when Points > 0.
  void Fire(PDNode* sender, PEventParameter* parameter) override;

  int GetPoints() const { return m_points; }
  void SetPoints(int points) { m_points = points; }
  int GetCoins() const { return m_coins; }
  void SetCoins(int coins) { m_coins = coins; }
  int GetPointsEventGroup() const { return m_pointsEventGroup; }
  // 0 is ignored.
  void SetPointsEventGroup(int group);
  int GetPointsEvent() const { return m_pointsEvent; }
  // 0 is ignored.
  void SetPointsEvent(int id);
  // The registered name of PointsEvent; "" for 0 or below.
  const char* GetPointsEventName() const;
  // A registered event name sets PointsEvent to its id and PointsEventGroup to the id's
  // group; an unknown name changes nothing.
  void SetPointsEventName(const char* name);

 private:
  friend struct PNodeDescriptionOf<PRoutePointsEvent>;
  int m_points = 0;
  int m_coins = 0;
  int m_pointsEventGroup = 0;
  int m_pointsEvent = 0;
};
