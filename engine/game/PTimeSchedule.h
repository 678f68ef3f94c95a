#pragma once
#include "core/PStringArray.h"
#include "engine/PDNode.h"

// A time window (start and end time) with a list of action texts and a triggered flag; read
// by scripts and by whoever consumes the actions.
class PTimeSchedule : public PDNode {
  PNODE_CLASS(PTimeSchedule, PDNode)

 public:
  PStringArray& GetTimeScheduleActions() { return m_actions; }
  float GetTimeScheduleStartTime() const { return m_startTime; }
  void SetTimeScheduleStartTime(float time) { m_startTime = time; }
  float GetTimeScheduleEndTime() const { return m_endTime; }
  void SetTimeScheduleEndTime(float time) { m_endTime = time; }
  int GetTimeScheduleTriggered() const { return m_triggered; }
  void SetTimeScheduleTriggered(int triggered) { m_triggered = triggered; }

 private:
  PStringArray m_actions;
  float m_startTime = 0.0f;
  float m_endTime = 0.0f;
  int m_triggered = 0;
};
