#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PProxymitySensor.h"

// Ties a proximity sensor of the owner group to the ambient track: while the player is inside
// the sensor the ambient stream plays the behaviour's track; leaving restores the default one.
// Nested locations of the same name keep the track until the player has left them all.
class PMusicLocationBehaviour : public PBehaviour, public PProxymitySensorListener {
  PNODE_CLASS(PMusicLocationBehaviour, PBehaviour)

 public:
  ~PMusicLocationBehaviour() override;
  // The sensor named ProxymitySensorName in the owner group starts telling this behaviour;
  // a name the group lacks is logged and the behaviour listens to nothing.
  void InitOnce(PDNode* owner) override;
  // Leaves the sensor's listener list first.
  void FinalCleanup() override;
  PNode* Clone(PNode* target) override;

  // Only while active, for an active player, with IsAmbient set: the audio master enters or
  // leaves the location named by the track's file name without its extension.
  void OnEnter(PPlayerProxInfo* info) override;
  void OnLeave(PPlayerProxInfo* info) override;

  void SetMusicStreamName(const char* name) { m_musicStreamName = name != nullptr ? name : ""; }
  const char* GetMusicStreamName() const { return m_musicStreamName.c_str(); }
  void SetProxymitySensorName(const char* name) { m_sensorName = name != nullptr ? name : ""; }
  const char* GetProxymitySensorName() const { return m_sensorName.c_str(); }
  void SetIsAmbient(int ambient) { m_isAmbient = ambient; }
  int GetIsAmbient() const { return m_isAmbient; }
  PProxymitySensor* GetSensor() const { return m_sensor.Get(); }
  // The location name: MusicStreamName's file-name part without its extension.
  PString GetLocationName() const;

 private:
  bool Reacts(PPlayerProxInfo* info);

  PString m_musicStreamName;
  PString m_sensorName;
  PNodeHandle<PProxymitySensor> m_sensor;
  int m_isAmbient = 1;
};
