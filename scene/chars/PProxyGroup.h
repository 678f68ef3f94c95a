#pragma once
#include "core/PBaseArray.h"
#include "engine/PNode.h"
#include "scene/nodes/PNodeHandleArray.h"

class PBoundingBox;
class PObject;
class PPlayerProxInfo;
class PProxyFullInstanceData;
class PProxymitySensor;

// One player's proximity bookkeeping: its info, an area box around it, the char refs near it,
// the full-instance data it may be inside and the sensors it has entered. Update enters and
// leaves sensors and data as the area box moves.
class PProxyGroup : public PNode {
  PNODE_CLASS(PProxyGroup, PNode)

 public:
  PProxyGroup() = default;

  // The area box (not owned); Update does nothing without one.
  void SetAreaBox(PBoundingBox* box) { m_area = box; }
  PBoundingBox* GetAreaBox() const { return m_area; }
  // Candidates for the next update (emptied by it).
  void AddCharRef(PObject* charRef);
  void AddData(PProxyFullInstanceData* data);

  // Registers with the level once and binds the info; hidden or distant entered sensors are
  // left; visible sensors of the collision world and of the candidate char refs' characters
  // that overlap the area are entered; data entered or left (and dropped) by overlap.
  void Update(PPlayerProxInfo* info);

  PPlayerProxInfo* GetPlayerInfo() const { return m_info; }
  int GetEnteredCount() const { return m_entered.GetCount(); }
  PProxymitySensor* GetEntered(int i) const { return m_entered.Get(i); }
  int GetDataCount() const { return m_data.GetCount(); }
  int GetRegistered() const { return m_registered; }

 private:
  // Enters the sensor for the info and lists it as entered.
  void EnterSensor(PProxymitySensor* sensor);

  PPlayerProxInfo* m_info = nullptr;
  PBoundingBox* m_area = nullptr;
  PNodeHandleArray<PObject> m_charRefs;
  PNodeHandleArray<PProxyFullInstanceData> m_data;
  PNodeHandleArray<PProxymitySensor> m_entered;
  int m_registered = 0;
};
