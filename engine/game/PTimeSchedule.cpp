#include "engine/game/PTimeSchedule.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PTimeSchedule) {
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&PTimeSchedule::m_actions, &PTimeSchedule::m_actions>("TimeScheduleActions"),
      Attr::Float<&PTimeSchedule::m_startTime, &PTimeSchedule::m_startTime>(
          "TimeScheduleStartTime"),
      Attr::Float<&PTimeSchedule::m_endTime, &PTimeSchedule::m_endTime>("TimeScheduleEndTime"),
      Attr::Bool<&PTimeSchedule::m_triggered, &PTimeSchedule::m_triggered>("TimeScheduleTriggered"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "TimeSchedule",
      .rows = kRows,
  };
};
PNODE_DEFINE(PTimeSchedule);
