#include "engine/game/PAlarmTimer.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PAlarmTimer) {
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&PAlarmTimer::m_alarmTriggered, &PAlarmTimer::m_alarmTriggered>("AlarmTriggered"),
      Attr::String<&PAlarmTimer::m_identifierString, &PAlarmTimer::m_identifierString>(
          "IdentifierString"),
      Attr::Float<&PAlarmTimer::m_triggerTime, &PAlarmTimer::m_triggerTime>("TriggerTime"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AlarmTimer",
      .rows = kRows,
  };
};
PNODE_DEFINE(PAlarmTimer);
