#pragma once
#include "scene/nodes/IProximityLevel.h"
#include "core/PArray.h"
#include "core/PBaseArray.h"
#include "core/PInstalled.h"
#include "core/PString.h"
#include "engine/PEventListenerList.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObject.h"

class PProxyFullInstanceData;
class PProxymitySensor;
class RpClump;

// The record of one player (or other node) that sensors notice: the sensor that last reported
// it, the proxy group that owns it and the node it stands for.
class PPlayerProxInfo {
 public:
  PPlayerProxInfo() = default;
  explicit PPlayerProxInfo(PNode* node) : m_node(node) {}
  virtual ~PPlayerProxInfo() = default;

  PNode* GetCurrentSensor() const { return m_sensor.Get(); }
  void SetCurrentSensor(PNode* sensor) { m_sensor = sensor; }
  PNode* GetProxyGroup() const { return m_group.Get(); }
  void SetProxyGroup(PNode* group) { m_group = group; }
  PNode* GetNode() const { return m_node.Get(); }
  void SetNode(PNode* node) { m_node = node; }
  // The player's active flag when the node is a player, else 0.
  int IsPlayerFlag() const;

 private:
  PNodeHandle<PNode> m_sensor;
  PNodeHandle<PNode> m_group;
  PNodeHandle<PNode> m_node;
};

// What a sensor tells the objects that listen to it; every operation does nothing by default.
class PProxymitySensorListener {
 public:
  virtual ~PProxymitySensorListener() = default;
  virtual void OnEnter(PPlayerProxInfo* info) {}
  virtual void OnLeave(PPlayerProxInfo* info) {}
  virtual int Query() { return 0; }
};

// A box-shaped object that notices players entering and leaving it and tells its listeners
// and its event listeners ("proxyEnter", "proxyLeave"). A sensor directly in a layer puts a
// sphere of its box into the level's collision world so box queries find it. Its level object
// named after it + "_marker" shows and hides with it.
//
// Record after the object's: the box's minimum then maximum corner (3 x float32 each).
class PProxymitySensor : public PObject {
  PNODE_CLASS(PProxymitySensor, PObject)

 public:
  static constexpr int kAtomicKind = 6;

  PProxymitySensor() = default;
  // Deletes the bound full-instance data.
  ~PProxymitySensor() override;

  // The object part, react in replay and the box.
  PNode* Clone(PNode* target) override;
  // The object's clean-up; the sphere leaves the collision world and is released; the bound
  // full-instance data is deleted.
  void FinalCleanup() override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // Joins the parent group's sensors; inside a character the box becomes the shape's box;
  // atomics become collision-only; in a layer the sphere clump is built; the marker is found.
  void InitOnce(PDNode* group) override;
  PBoundingBox* GetLocalBoundingBox() override { return &m_box; }
  // Nothing when unchanged; the marker follows, hiding sets leave pending, showing makes the
  // shape's atomics collision-only again.
  void SetVisible(int visible) override;

  // The info is appended to the infos inside (twice when it enters twice), listeners and
  // event listeners are told; nothing in replay mode unless the sensor reacts in replays.
  virtual void Enter(PPlayerProxInfo* info);
  // Listeners are told (unless ignored in replay mode); in every case one entry of the info
  // leaves the infos inside and leave pending is cleared.
  virtual void Leave(PPlayerProxInfo* info);
  bool IsInside(PPlayerProxInfo* info) const { return m_inside.IndexOf(info) >= 0; }

  // Event listeners (appended without a duplicate check; removal takes the first entry).
  void RegisterListener(PDNode* node);
  void DeregisterListener(PDNode* node);
  bool HasEventListener(PDNode* node) const { return m_eventListeners.Contains(node); }
  int GetEventListenerCount() const { return m_eventListeners.GetCount(); }
  // Listener objects (not owned).
  void AddSensorListener(PProxymitySensorListener* listener) { m_listeners.Add(listener); }
  void RemoveSensorListener(PProxymitySensorListener* listener) { m_listeners.Remove(listener); }
  void Connect(const char* name) { m_connection = name != nullptr ? name : ""; }
  const char* GetConnection() const { return m_connection.c_str(); }

  const char* GetEvent() const { return m_event.c_str(); }
  void SetEvent(const char* text) { m_event = text != nullptr ? text : ""; }
  int GetIsHidden() const { return m_isHidden; }
  void SetIsHidden(int flag) { m_isHidden = flag; }
  int GetReactInReplay() const { return m_reactInReplay; }
  void SetReactInReplay(int flag) { m_reactInReplay = flag; }
  int GetLeavePending() const { return m_leavePending; }
  int GetInsideCount() const { return m_inside.GetCount(); }
  RpClump* GetCollisionClump() const { return m_clump; }
  PObject* GetMarker() const { return m_marker.Get(); }
  void SetBox(const PVec3& min, const PVec3& max);
  PBaseArray<PProxyFullInstanceData>& GetFullInstanceData() { return m_data; }

 private:
  // True when enter and leave are ignored now (replay mode, and the sensor does not react).
  bool IgnoredInReplay() const;
  void MakeAtomicsCollisionOnly();
  void BuildCollisionClump();
  // The collision sphere and the bound full-instance data go.
  void ReleaseOwned();

  PBoundingBox m_box;
  PBaseArray<PPlayerProxInfo> m_inside;
  PBaseArray<PProxymitySensorListener> m_listeners;
  PEventListenerList m_eventListeners;
  PString m_event;
  int m_isHidden = 0;
  PString m_connection;
  int m_reactInReplay = 0;
  int m_leavePending = 0;
  RpClump* m_clump = nullptr;
  PBaseArray<PProxyFullInstanceData> m_data;
  PNodeHandle<PObject> m_marker;
};

// A sensor of a character, instanced for one char ref: it reports enter and leave for that
// char ref's copy of the sensor as the sensor does for itself.
class PProxyFullInstanceData : public PNode {
  PNODE_CLASS(PProxyFullInstanceData, PNode)

 public:
  PProxyFullInstanceData() = default;
  // Off its sensor's list.
  ~PProxyFullInstanceData() override;

  // As the sensor's, with this data in place of the sensor; the info's current sensor becomes
  // null.
  void Enter(PPlayerProxInfo* info);
  // In replay mode (unless the data reacts in replays) nothing happens: the info stays inside.
  void Leave(PPlayerProxInfo* info);
  bool IsInside(PPlayerProxInfo* info) const { return m_inside.IndexOf(info) >= 0; }
  // The sensor's world box moved by the char ref's world matrix overlaps the box.
  bool Overlaps(const PBoundingBox& box);
  // Binds the data to the char ref and the sensor (it joins the sensor's data).
  void Bind(PObject* charRef, PProxymitySensor* sensor);

  void RegisterEventListener(PDNode* node);
  void DeregisterEventListener(PDNode* node);
  void AddSensorListener(PProxymitySensorListener* listener) { m_listeners.Add(listener); }
  int GetVisible() const { return m_visible; }
  void SetVisible(int visible) { m_visible = visible; }
  int GetReactInReplay() const { return m_reactInReplay; }
  void SetReactInReplay(int flag) { m_reactInReplay = flag; }
  PObject* GetCharRefNode() const { return m_charRef.Get(); }
  PProxymitySensor* GetSensor() const { return m_sensor; }
  int GetInsideCount() const { return m_inside.GetCount(); }

 private:
  friend class PProxymitySensor;

  PBaseArray<PProxymitySensorListener> m_listeners;
  PEventListenerList m_eventListeners;
  int m_visible = 1;
  int m_reactInReplay = 1;
  PBaseArray<PPlayerProxInfo> m_inside;
  PProxymitySensor* m_sensor = nullptr;
  PNodeHandle<PObject> m_charRef;
};

// True while the current level's replay plays back.
bool IsLevelReplayMode();
