#pragma once
#include "scene/curves/ITrafficCharServers.h"
#include "scene/curves/ITrafficLevel.h"
#include "core/PArray.h"
#include "core/PInstalled.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"
#include "engine/game/PScheduler.h"
#include "scene/nodes/PNodeHandleArray.h"
#include "render/paths/PMtargetValue.h"
#include "scene/curves/PCurve.h"
#include "scene/curves/PMPathConstrain.h"

class PGroup;
class PLevelTraffic;
class PObject;
class PScheduleTask;
class PTrafficWay;

// One car of a traffic way: a fixed phase along the way's closed curve, moved with the
// traffic time; the char ref it shows is placed by a path constraint.
class PTrCarData {
 public:
  static constexpr float kNearDistanceSq = 150.0f * 150.0f;
  static constexpr float kMiddleDistanceSq = 400.0f * 400.0f;

  PTrCarData() = default;
  virtual ~PTrCarData();
  PTrCarData(const PTrCarData&) = delete;
  PTrCarData& operator=(const PTrCarData&) = delete;

  // Takes the way's curve and joins the way's cars.
  void AttachToWay(PTrafficWay* way);
  void SetRotateYOnly(int flag) { m_constraint.SetFlat(flag); }
  // Shows the char ref on the curve (its character's root box frozen, its last position
  // kept).
  void Attach(PObject* charRef);
  // Hides the char ref and forgets it; the constraint lets go.
  void Detach();
  void SetSchedule(PScheduleTask* task, float phase);
  // Places the char ref at the fraction of a lap phase + advance; nothing without a char ref
  // or while its task is not due.
  void Move(float advance);
  // Near cars move every frame, middle ones every second, far ones every fifth.
  void UpdateLevel();
  // Forgets the char ref and the curve, cleans up the constraint.
  void Reset();

  PObject* GetCharRef() const { return m_charRef.Get(); }
  PCurve* GetCurve() const { return m_curve.Get(); }
  float GetPhase() const { return m_phase; }
  PScheduleTask* GetTask() const { return m_task; }
  const PVec3& GetLastPosition() const { return m_lastPosition; }
  PMPathConstrain& GetConstraint() { return m_constraint; }

 private:
  PNodeHandle<PObject> m_charRef;
  PMPathConstrain m_constraint;
  PNodeHandle<PCurve> m_curve;
  float m_phase = 0.0f;
  PScheduleTask* m_task = nullptr;
  PVec3 m_lastPosition{0.0f, 0.0f, 0.0f};
};

// A closed curve of a layer along which the traffic manager moves a fixed number of cars,
// all at one speed so they keep their spacing.
class PTrafficWay : public PBehaviour {
  PNODE_CLASS(PTrafficWay, PBehaviour)

 public:
  static constexpr float kDefaultSpeed = 27.0f;

  PTrafficWay();
  ~PTrafficWay() override;

  // The behaviour's pass; then the scheduler, the curve (the shape of the object named
  // TrafficCurveName in the named layer, else in the group) and the traffic manager.
  void PreInitOnce(PDNode* group) override;
  // Lays the cars out the same way on every load (seed 1), then starts its servers.
  void PostInitOnce(PDNode* group) override;
  // The behaviour's clean-up; the way leaves the traffic manager.
  void FinalCleanup() override;

  // Speed per length = speed (27 when 0) / the curve's length.
  void UpdateSpeedPerLength();
  // Every car moves by speed per length x time.
  void FrameMove(float trafficTime) override;
  // Nothing when unchanged; else every server of the way is shown or hidden with it.
  void SetVisible(int visible);
  int GetVisible() const { return m_visible; }
  // The servers that feed the way (appended once).
  void AddTrafficCharServer(PBehaviour* server);
  int GetTrafficCharServerCount() const { return m_servers.GetCount(); }
  PBehaviour* GetTrafficCharServer(int i) const { return m_servers.Get(i); }

  void AddCar(PTrCarData* car) { m_cars.Add(car); }
  void RemoveCar(PTrCarData* car) { m_cars.Remove(car); }
  int GetCarCount() const { return m_cars.GetCount(); }
  PTrCarData* GetCar(int i) const { return m_cars[i]; }
  PObject* GetCarCharRef(int index) const;

  float GetTrafficSpeed() const { return m_trafficSpeed; }
  void SetTrafficSpeed(float speed) { m_trafficSpeed = speed; }
  float GetSpeedPerLength() const { return m_speedPerLength; }
  const char* GetTrafficCurveName() const { return m_curveName.c_str(); }
  void SetTrafficCurveName(const char* name) { m_curveName = name; }
  const char* GetTrafficCurveLayerName() const { return m_layerName.c_str(); }
  void SetTrafficCurveLayerName(const char* name) { m_layerName = name; }
  PCurve* GetCurve() const { return m_curve.Get(); }
  void SetCurve(PCurve* curve) { m_curve = curve; }
  PScheduler* GetScheduler() const { return m_scheduler; }
  void SetScheduler(PScheduler* scheduler) { m_scheduler = scheduler; }
  float GetCurrentAdvance() const { return m_currentAdvance; }
  float GetPreviousAdvance() const { return m_previousAdvance; }

 private:
  friend class PLevelTraffic;

  PArray<PTrCarData> m_cars;
  PNodeHandleArray<PBehaviour> m_servers;
  float m_trafficSpeed = 0.0f;
  float m_speedPerLength = 0.0f;
  PScheduler* m_scheduler = nullptr;
  PNodeHandle<PCurve> m_curve;
  PString m_curveName;
  PString m_layerName;
  float m_currentAdvance = 0.0f;
  float m_previousAdvance = 0.0f;
  int m_visible = 0;
  PLevelTraffic* m_manager = nullptr;
};

// The level's traffic: its ways, a global traffic speed that changes smoothly, the traffic
// time, and the scheduler that lets distant cars move less often.
class PLevelTraffic : public PNode {
  PNODE_CLASS(PLevelTraffic, PNode)

 public:
  PLevelTraffic() = default;
  ~PLevelTraffic() override;

  // Value and target = x.
  void SetTrafficSpeed(float x) { m_speed.SetValue(x, 1); }
  // Target = x; the value follows at the rate.
  void SetTrafficSpeedSmooth(float x) { m_speed.SetTarget(x); }
  // The current speed.
  float GetTrafficSpeed() const { return m_speed.GetValue(); }
  // The speed's target.
  float GetTrafficSpeedSmooth() const { return m_speed.GetTarget(); }
  float GetSpeedRate() const { return m_speed.GetRate(); }
  void SetTrafficTime(float t) { m_time = t; }
  float GetTrafficTime() const { return m_time; }
  // Speed and target 1, rate 0.35, time 0.
  void Reset();
  // Levels of the visible ways' cars, the scheduler, the speed, the time, then the ways move.
  void Update(float dt);
  // Hides every server and every way.
  void FinalCleanup() override;
  // Every server shown (hidden).
  void ShowAll();
  void HideAll();

  void AddTrafficWay(PTrafficWay* way);
  void RemoveTrafficWay(PTrafficWay* way);
  int GetTrafficWayCount() const { return m_ways.GetCount(); }
  PBaseArray<PTrafficWay>& GetTrafficWays() { return m_ways; }
  PTrafficWay* GetTrafficWay(int i) const { return m_ways[i]; }
  // Servers are appended once and removed keeping the order.
  void AddTrafficCharServer(PBehaviour* server);
  void RemoveTrafficCharServer(PBehaviour* server) { m_servers.Remove(server); }
  int GetTrafficCharServerCount() const { return m_servers.GetCount(); }
  PBehaviour* GetTrafficCharServer(int i) const { return m_servers.Get(i); }
  PScheduler* GetScheduler() { return &m_scheduler; }

 private:
  PArray<PTrafficWay> m_ways;
  PNodeHandleArray<PBehaviour> m_servers;
  PScheduler m_scheduler;
  PMtargetValue m_speed;
  float m_time = 0.0f;
};

// A plain node with one flag, read by nothing else.
class POATrafficLine : public PNode {
  PNODE_CLASS(POATrafficLine, PNode)

 public:
  POATrafficLine() = default;
  int GetChangeDirection() const { return m_changeDirection; }
  void SetChangeDirection(int flag) { m_changeDirection = flag; }

 private:
  int m_changeDirection = 0;
};
