#pragma once
#include "core/PString.h"
#include "engine/PDNode.h"
#include "engine/PNodeHandle.h"

// One alarm of a game timer: when the timer's clock reaches the trigger time, the target is
// sent the named event "alarmTriggered_" + identifier. Owned by its timer, not a child of
// it; the target is kept by handle.
class PAlarmTimer : public PDNode {
  PNODE_CLASS(PAlarmTimer, PDNode)

 public:
  int GetAlarmTriggered() const { return m_alarmTriggered; }
  void SetAlarmTriggered(int triggered) { m_alarmTriggered = triggered; }
  const char* GetIdentifierString() const { return m_identifierString.c_str(); }
  void SetIdentifierString(const char* text) { m_identifierString = text; }
  float GetTriggerTime() const { return m_triggerTime; }
  void SetTriggerTime(float time) { m_triggerTime = time; }
  // The target while it lives, else null.
  PDNode* GetTarget() const { return m_target.Get(); }
  void SetTarget(PDNode* target) { m_target = target; }

 private:
  int m_alarmTriggered = 0;
  PString m_identifierString;
  float m_triggerTime = -1.0f;
  PNodeHandle<PDNode> m_target;
};
