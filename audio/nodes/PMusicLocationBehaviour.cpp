/*
 * Turns a player's entry to and exit from a proximity sensor into enter and leave calls on the
 * audio master, which picks the ambient track. InitOnce finds the sensor by name and registers
 * this object as a listener; OnEnter and OnLeave then filter the events through Reacts.
 * Registration must be undone before the object goes, which FinalCleanup or else the destructor
 * does.
 */
#include "audio/nodes/PMusicLocationBehaviour.h"

#include <cstring>

#include "audio/PAudioMaster.h"
#include "core/CLogFile.h"
#include "core/PFileUtils.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PMusicLocationBehaviour) {
  using T = PMusicLocationBehaviour;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::GetMusicStreamName, &T::SetMusicStreamName>("MusicStreamName").Listed(1),
      Attr::String<&T::GetProxymitySensorName, &T::SetProxymitySensorName>("ProxymitySensorName")
          .Listed(2),
      Attr::Bool<&T::GetIsAmbient, &T::SetIsAmbient>("IsAmbient").Listed(3),
      Script::Action<&T::SetMusicStreamName>("SetMusicStreamName"),
      Script::Method<&T::GetMusicStreamName>("GetMusicStreamName"),
      Script::Action<&T::SetProxymitySensorName>("SetProxymitySensorName"),
      Script::Method<&T::GetProxymitySensorName>("GetProxymitySensorName"),
      Script::Action<&T::SetIsAmbient>("SetIsAmbient"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MusicLocationBehaviour",
                                                  .rows = kRows};
};
PNODE_DEFINE(PMusicLocationBehaviour);

// Covers an object destroyed without FinalCleanup; after one, the handle is empty and nothing
// happens.
PMusicLocationBehaviour::~PMusicLocationBehaviour() {
  if (PProxymitySensor* sensor = m_sensor.Get()) {
    sensor->RemoveSensorListener(this);
  }
}

void PMusicLocationBehaviour::InitOnce(PDNode* owner) {
  PBehaviour::InitOnce(owner);
  if (m_sensorName.IsEmpty()) {
    return;
  }
  PNode* node = owner != nullptr ? owner->GetNodeByName(m_sensorName.c_str()) : nullptr;
  // The type is tested before the cast below, since another kind of node may bear the name.
  if (node == nullptr || !node->IsOfType(PProxymitySensor::s_typeId)) {
    CLogFile::Printf(g_pLogFile, 1, "MusicLocationBehaviour %s: no sensor %s in its group",
                     GetName(), m_sensorName.c_str());
    return;
  }
  auto* sensor = static_cast<PProxymitySensor*>(node);
  m_sensor = sensor;
  sensor->AddSensorListener(this);
}

void PMusicLocationBehaviour::FinalCleanup() {
  if (PProxymitySensor* sensor = m_sensor.Get()) {
    sensor->RemoveSensorListener(this);
  }
  m_sensor = nullptr;
  PBehaviour::FinalCleanup();
}

PNode* PMusicLocationBehaviour::Clone(PNode* target) {
  return PCloneFromRows<PBehaviour>(*this, target);
}

// "music/forest.ogg" gives "forest". Entering and leaving build the name the same way, so they
// match while MusicStreamName is unchanged.
PString PMusicLocationBehaviour::GetLocationName() const {
  PString location;
  GetFileTitle(m_musicStreamName.c_str(), location);
  return location;
}

bool PMusicLocationBehaviour::Reacts(PPlayerProxInfo* info) {
  // The null test has to come before IsPlayerFlag is called.
  return GetActive() && info != nullptr && info->IsPlayerFlag() != 0 && m_isAmbient != 0;
}

void PMusicLocationBehaviour::OnEnter(PPlayerProxInfo* info) {
  if (Reacts(info)) {
    // The temporary string lives until the call returns, so its c_str stays valid throughout it.
    GetAudioMaster()->EnterAmbientLocation(GetLocationName().c_str());
  }
}

void PMusicLocationBehaviour::OnLeave(PPlayerProxInfo* info) {
  if (Reacts(info)) {
    GetAudioMaster()->LeaveAmbientLocation(GetLocationName().c_str());
  }
}
