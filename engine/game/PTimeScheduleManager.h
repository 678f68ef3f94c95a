#pragma once
#include "core/PBaseArray.h"
#include "engine/PBehaviour.h"
#include "engine/game/PTimeSchedule.h"

// Holds a list of time schedules that live elsewhere in the level (not owned) and an override
// that selects one of them by index. It evaluates nothing per frame; scripts and derived
// classes read it.
class PTimeScheduleManager : public PBehaviour {
  PNODE_CLASS(PTimeScheduleManager, PBehaviour)

 public:
  // Empty: no targets or script class; named events are ignored.
  void InitOnce(PDNode* group) override {}
  void EventIn(const char* name, PDNode* sender) override {}

  // Hooks for derived classes, empty here (the query answers 0).
  virtual void ScheduleHook(float time) {}
  // Empties the list (the schedules live on); no schedules, no override, override index -1.
  virtual void ResetSchedules();
  virtual int ScheduleQuery(float time) { return 0; }
  // The schedule at the index; null with a logged warning outside the list.
  virtual PTimeSchedule* GetTimeSchedule(int index);
  virtual void SetScheduleOverrideIndex(int index) { m_scheduleOverrideIndex = index; }
  virtual void SetScheduleOverride(int on) { m_scheduleOverride = on; }
  virtual void ScheduleHook2(float time) {}
  // 1 when the schedule is given and start <= time <= end.
  virtual int IsTimeInSchedule(float time, PTimeSchedule* schedule);

  int GetScheduleOverrideIndex() const { return m_scheduleOverrideIndex; }
  int GetScheduleOverride() const { return m_scheduleOverride; }
  // A stored number, not the list's count.
  int GetNumTimeSchedules() const { return m_numTimeSchedules; }
  void SetNumTimeSchedules(int n) { m_numTimeSchedules = n; }
  PBaseArray<PTimeSchedule>& GetTimeSchedules() { return m_timeSchedules; }

 private:
  PBaseArray<PTimeSchedule> m_timeSchedules;
  int m_scheduleOverride = 0;
  int m_scheduleOverrideIndex = -1;
  int m_numTimeSchedules = 0;
};
