#pragma once
#include <memory>
#include <vector>

class PLevel;

// Sends the model characters of a level along their routes: a character whose char ref X has
// objects "XRoute0", "XRoute1", … in the level's layers walks to them in order and round
// again, heading for the next point whenever its walking controller reports
// "pathingCompleted". Main thread only.
class RouteWalkers {
 public:
  static constexpr int kMaxRoutePoints = 64;

  RouteWalkers();
  ~RouteWalkers();
  RouteWalkers(const RouteWalkers&) = delete;
  RouteWalkers& operator=(const RouteWalkers&) = delete;

  // Every model character of the level with a route and a walking controller starts toward
  // its first point; the walkers started before are stopped. The number started.
  int Start(PLevel& level);
  // The walkers stop listening (the controllers walk on to their current targets).
  void Stop();
  int GetCount() const { return int(m_walkers.size()); }

 private:
  class Walker;
  std::vector<std::unique_ptr<Walker>> m_walkers;
};
