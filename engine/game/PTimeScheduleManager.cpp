/*
 * Keeps a list of schedules together with an override flag and index, and answers lookups and
 * window tests on request. The override values are only stored here: GetTimeSchedule does not
 * consult them, so the caller has to choose the index.
 */
#include "engine/game/PTimeScheduleManager.h"

#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PTimeScheduleManager) {
  using S = PTimeScheduleManager;
  // The override attributes are written through virtual setters, so a derived class that overrides
  // them also sees attribute writes. NumTimeSchedules goes straight to its field.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&S::m_numTimeSchedules, &S::m_numTimeSchedules>("NumTimeSchedules"),
      Attr::Bool<&S::m_scheduleOverride, &S::SetScheduleOverride>("ScheduleOverride"),
      Attr::Int<&S::m_scheduleOverrideIndex, &S::SetScheduleOverrideIndex>("ScheduleOverrideIndex"),
      Attr::NodeList<&S::m_timeSchedules, &S::m_timeSchedules>("TimeSchedules"),
      Script::Method<&S::GetScheduleOverrideIndex>("GetScheduleOverrideIndex"),
      Script::Method<&S::GetScheduleOverride>("GetScheduleOverride"),
      Script::Method<&S::GetNumTimeSchedules>("GetNumTimeSchedules"),
      Script::Action<&S::SetNumTimeSchedules>("SetNumTimeSchedules"),
      Script::Action<&S::SetScheduleOverrideIndex>("SetScheduleOverrideIndex"),
      Script::Action<&S::SetScheduleOverride>("SetScheduleOverride"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "TimeScheduleManager",
      .rows = kRows,
  };
};
PNODE_DEFINE(PTimeScheduleManager);

void PTimeScheduleManager::ResetSchedules() {
  m_timeSchedules.Clear();
  m_numTimeSchedules = 0;
  m_scheduleOverride = 0;
  m_scheduleOverrideIndex = -1;
}

PTimeSchedule* PTimeScheduleManager::GetTimeSchedule(int index) {
  // The bound is the list's own count, not m_numTimeSchedules: with a stored number of 5 and two
  // listed schedules, index 2 is already refused.
  if (index < 0 || index >= m_timeSchedules.GetCount()) {
    PENGINE_WARNING("time schedule manager '%s': no schedule at index %d", GetName(), index);
    return nullptr;
  }
  return m_timeSchedules[index];
}

int PTimeScheduleManager::IsTimeInSchedule(float time, PTimeSchedule* schedule) {
  // Both ends count as inside, so a window from 8 to 10 accepts 8 and 10 themselves.
  return schedule != nullptr && schedule->GetTimeScheduleStartTime() <= time &&
                 time <= schedule->GetTimeScheduleEndTime()
             ? 1
             : 0;
}
