#pragma once
#include "core/PArray.h"
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "scene/chars/PSharedCharacter.h"
#include "scene/curves/PTraffic.h"

// Feeds a traffic way: one car per shared character it owns, each shown with a char ref from
// the pool while the server is visible and given back while it is hidden. It serves nothing
// until its way's post-initialisation starts it.
//
// Block: TrafficWayName (string), RotateYOnly (int32), Visible (int32).
class PTrafficCharServer : public PSharedCharacterServer {
  PNODE_CLASS(PTrafficCharServer, PSharedCharacterServer)

 public:
  PTrafficCharServer() = default;
  // The cars leave their way and go.
  ~PTrafficCharServer() override;

  // The server's pass; it joins the traffic manager and the way named TrafficWayName.
  void PreInitOnce(PDNode* group) override;
  // The server's pass; then one car per shared character, on the way.
  void InitOnce(PDNode* group) override;
  // Hides, leaves the traffic manager, the server's clean-up, then every car is reset.
  void FinalCleanup() override;

  // Nothing when unchanged; once started, every car takes a char ref (or its worker is
  // activated) when shown and gives it back when hidden; the way follows.
  void SetVisible(int visible);
  int GetVisible() const { return m_visible; }
  // Started; the current visibility is applied to the cars.
  void StartServing();
  int GetStarted() const { return m_started; }

  const char* GetTrafficWayName() const { return m_wayName.c_str(); }
  void SetTrafficWayName(const char* name) { m_wayName = name != nullptr ? name : ""; }
  int GetRotateYOnly() const { return m_rotateYOnly; }
  void SetRotateYOnly(int flag) { m_rotateYOnly = flag; }
  PTrafficWay* GetTrafficWay() const { return m_way.Get(); }
  int GetCarCount() const { return m_cars.GetCount(); }
  PTrCarData* GetCar(int i) const { return m_cars[i]; }

 private:
  // Shows or hides the cars (once started) and the way.
  void ApplyVisible();

  PString m_wayName;
  PNodeHandle<PTrafficWay> m_way;
  int m_rotateYOnly = 0;
  PArray<PTrCarData> m_cars;
  int m_visible = 1;
  int m_started = 0;
  PNodeHandle<PLevelTraffic> m_manager;
};

// The traffic's view of the level's char servers.
class ITrafficCharServers;
ITrafficCharServers& TrafficCharServersProvider();
