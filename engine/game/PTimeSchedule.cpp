/*
 * Publishes a time window, its action texts and its triggered flag to level data and to scripts.
 * The class only stores these values; comparing a time with the window is left to its users.
 */
#include "engine/game/PTimeSchedule.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PTimeSchedule) {
  // The attributes read and write the fields directly, while the script rows go through the
  // accessors. Neither way orders the two times: a start of 10 with an end of 5 is kept as given,
  // and no time satisfies start <= time <= end.
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&PTimeSchedule::m_actions, &PTimeSchedule::m_actions>("TimeScheduleActions"),
      Attr::Float<&PTimeSchedule::m_startTime, &PTimeSchedule::m_startTime>(
          "TimeScheduleStartTime"),
      Attr::Float<&PTimeSchedule::m_endTime, &PTimeSchedule::m_endTime>("TimeScheduleEndTime"),
      Attr::Bool<&PTimeSchedule::m_triggered, &PTimeSchedule::m_triggered>("TimeScheduleTriggered"),
      Script::Method<&PTimeSchedule::GetTimeScheduleActions>("GetTimeScheduleActions"),
      Script::Method<&PTimeSchedule::GetTimeScheduleStartTime>("GetTimeScheduleStartTime"),
      Script::Method<&PTimeSchedule::GetTimeScheduleEndTime>("GetTimeScheduleEndTime"),
      Script::Method<&PTimeSchedule::GetTimeScheduleTriggered>("GetTimeScheduleTriggered"),
      // Scripts fill the list through the handle GetTimeScheduleActions gives.
      Script::Action<+[](PTimeSchedule&, PScriptAnyObject) {}>("SetTimeScheduleActions"),
      Script::Action<&PTimeSchedule::SetTimeScheduleStartTime>("SetTimeScheduleStartTime"),
      Script::Action<&PTimeSchedule::SetTimeScheduleEndTime>("SetTimeScheduleEndTime"),
      Script::Action<&PTimeSchedule::SetTimeScheduleTriggered>("SetTimeScheduleTriggered"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "TimeSchedule",
      .rows = kRows,
  };
};
PNODE_DEFINE(PTimeSchedule);
