/*
 * Tracks which proximity sensors and full-instance data one player's area box touches, and sends
 * them Enter and Leave as the box moves. Callers queue char refs and data first, then call Update.
 * Update drops stale sensors, gathers new ones from the collision world and the queued char refs,
 * and settles the data. The char ref queue lasts for one update, while data stays listed as long
 * as it overlaps.
 */
#include "scene/chars/PProxyGroup.h"

#include "engine/PNodeDescription.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/PProxymitySensor.h"

PNODE_DESCRIPTION(PProxyGroup) {
  static constexpr PClassDescription kDescription{
      .typeName = "ProxyGroup",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PProxyGroup);

namespace {

bool Overlaps(PProxymitySensor* sensor, const PBoundingBox& area) {
  return sensor->GetWorldBoundingBox()->Intersects(area);
}

}  // namespace

void PProxyGroup::AddCharRef(PObject* charRef) {
  if (charRef != nullptr && !m_charRefs.Contains(charRef)) {
    m_charRefs.Add(charRef);
  }
}

void PProxyGroup::AddData(PProxyFullInstanceData* data) {
  if (data != nullptr && !m_data.Contains(data)) {
    m_data.Add(data);
  }
}

void PProxyGroup::EnterSensor(PProxymitySensor* sensor) {
  if (!m_entered.Contains(sensor)) {
    m_entered.Add(sensor);
  }
  // Uses the stored info, so Update must set m_info before it reaches this call.
  sensor->Enter(m_info);
}

void PProxyGroup::Update(PPlayerProxInfo* info) {
  if (info == nullptr || m_area == nullptr) {
    return;
  }
  if (m_registered == 0) {
    if (PLevel* level = GetCurrentLevel()) {
      level->AddProxyGroup(this);
    }
    m_registered = 1;
  }
  m_info = info;
  info->SetProxyGroup(this);
  const PBoundingBox& area = *m_area;

  // Walks backwards so that RemoveAt does not shift entries still to be visited.
  for (int i = m_entered.GetCount() - 1; i >= 0; --i) {
    PProxymitySensor* sensor = m_entered.Get(i);
    if (sensor != nullptr && (sensor->GetVisible() == 0 || !Overlaps(sensor, area))) {
      sensor->Leave(info);
      m_entered.RemoveAt(i);
    }
  }

  PBaseArray<PProxymitySensor> found;
  ProximityLevel().FindSensors(area, found);
  // Candidates are only collected here and are entered at the end of the update, after the char
  // ref sensors and the data.
  PBaseArray<PProxymitySensor> taken;
  for (PProxymitySensor* sensor : found) {
    if (sensor->GetVisible() != 0 && !sensor->IsInside(info) && Overlaps(sensor, area)) {
      taken.Add(sensor);
    }
  }

  for (int i = 0; i < m_charRefs.GetCount(); ++i) {
    PObject* charRef = m_charRefs.Get(i);
    PGroup* character = charRef != nullptr ? Characters().GetCharacter(charRef) : nullptr;
    if (character == nullptr) {
      continue;
    }
    PNodeHandleArray<PObject>* sensors = character->GetProximitySensors();
    for (int k = 0; k < sensors->GetCount(); ++k) {
      PObject* object = sensors->Get(k);
      if (object == nullptr || !object->IsOfType(PProxymitySensor::s_typeId)) {
        continue;
      }
      auto* sensor = static_cast<PProxymitySensor*>(object);
      if (sensor->GetVisible() != 0 && Overlaps(sensor, area) && !m_entered.Contains(sensor)) {
        EnterSensor(sensor);
      }
    }
  }
  m_charRefs.Clear();

  for (int i = m_data.GetCount() - 1; i >= 0; --i) {
    PProxyFullInstanceData* data = m_data.Get(i);
    if (data == nullptr) {
      continue;
    }
    PObject* charRef = data->GetCharRefNode();
    if (charRef != nullptr && charRef->GetVisible() != 0 && data->GetVisible() != 0 &&
        data->Overlaps(area)) {
      if (!data->IsInside(info)) {
        data->Enter(info);
      }
    } else {
      if (data->IsInside(info)) {
        data->Leave(info);
      }
      // Dropped data is not looked at again until AddData lists it once more.
      m_data.RemoveAt(i);
    }
  }

  // Visibility and the inside test are repeated, because the Enter and Leave calls made since the
  // sensors were collected may have changed either.
  for (PProxymitySensor* sensor : taken) {
    if (!sensor->IsInside(info) && sensor->GetVisible() != 0) {
      EnterSensor(sensor);
    }
  }
}
