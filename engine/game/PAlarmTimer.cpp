/*
 * Binds an alarm's triggered flag, identifier and trigger time twice: as attributes that access
 * the fields directly, and as script getters and setters that go through the accessors. The target
 * has no row, so code sets it with SetTarget. Nothing here compares times or sends the event.
 */
#include "engine/game/PAlarmTimer.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PAlarmTimer) {
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&PAlarmTimer::m_alarmTriggered, &PAlarmTimer::m_alarmTriggered>("AlarmTriggered"),
      Attr::String<&PAlarmTimer::m_identifierString, &PAlarmTimer::m_identifierString>(
          "IdentifierString"),
      Attr::Float<&PAlarmTimer::m_triggerTime, &PAlarmTimer::m_triggerTime>("TriggerTime"),
      Script::Method<&PAlarmTimer::GetAlarmTriggered>("GetAlarmTriggered"),
      Script::Method<&PAlarmTimer::GetIdentifierString>("GetIdentifierString"),
      Script::Method<&PAlarmTimer::GetTriggerTime>("GetTriggerTime"),
      Script::Action<&PAlarmTimer::SetAlarmTriggered>("SetAlarmTriggered"),
      Script::Action<&PAlarmTimer::SetIdentifierString>("SetIdentifierString"),
      Script::Action<&PAlarmTimer::SetTriggerTime>("SetTriggerTime"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AlarmTimer",
      .rows = kRows,
  };
};
PNODE_DEFINE(PAlarmTimer);
