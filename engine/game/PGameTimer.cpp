/*
 * Moves a game clock by the frame's time step, fires alarms against it and turns seconds into
 * display texts. FrameMove advances m_gameTime and then calls CheckAlarms, which takes due alarms
 * out of m_alarms before it sends their events. AddAlarm keeps that list sorted by the counting
 * direction of the moment. The static time functions use no clock state, and the Format functions
 * are built from the splitting ones.
 */
#include "engine/game/PGameTimer.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PGameTimer) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&PGameTimer::m_timeSpeedModifier, &PGameTimer::SetTimeSpeedModifier>(
          "TimeSpeedModifier"),
      Attr::Float<&PGameTimer::m_gameTime, &PGameTimer::m_gameTime>("GameTime"),
      Script::Method<&PGameTimer::GetCountDown>("GetCountDown"),
      Script::Method<&PGameTimer::GetPaused>("GetPaused"),
      Script::Method<&PGameTimer::GetGameTime>("GetGameTime"),
      Script::Method<&PGameTimer::GetTimeSpeedModifier>("GetTimeSpeedModifier"),
      Script::Action<&PGameTimer::SetGameTime>("SetGameTime"),
      Script::Action<&PGameTimer::SetTimeSpeedModifier>("SetTimeSpeedModifier"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "GameTimer",
      .rows = kRows,
  };
};
PNODE_DEFINE(PGameTimer);

namespace {

constexpr const char* kAlarmEventPrefix = "alarmTriggered_";

// Truncation toward zero, kept inside the int range (NaN gives 0).
int ToInt(float value) {
  // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) {
    return 0;
  }
  // float(INT_MAX) rounds up to 2147483648, which does not fit an int, so the test must be >= and
  // not >.
  if (value >= float(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (value <= float(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return int(value);
}

}  // namespace

PGameTimer::~PGameTimer() { RemoveAllAlarms(); }

void PGameTimer::FrameMove(float dt) {
  if (m_paused == 0) {
    // A factor of 0, the initial value, leaves dt unscaled. With dt 0.5 and factor 2, a clock at
    // 10 goes to 11, or to 9 counting down.
    if (m_timeSpeedModifier != 0.0f) {
      dt *= m_timeSpeedModifier;
    }
    m_gameTime = m_countDown == 0 ? m_gameTime + dt : m_gameTime - dt;
  }
  // Outside the pause test, so an alarm can still fire on a paused clock, for instance after
  // SetGameTime.
  if (!m_alarms.IsEmpty()) {
    CheckAlarms();
  }
}

void PGameTimer::AddAlarm(float triggerTime, const char* identifier, PNode* target) {
  // A null target passes; its alarm expires without an event. The type test makes the static_cast
  // below valid.
  if (target != nullptr && !target->IsOfType(PDNode::s_typeId)) {
    PENGINE_WARNING("game timer '%s': %s '%s' cannot receive alarm events; refused", GetName(),
                    target->GetTypeName(), target->GetName());
    return;
  }
  PAlarmTimer* alarm = new PAlarmTimer;
  alarm->SetTriggerTime(triggerTime);
  alarm->SetIdentifierString(identifier != nullptr ? identifier : "");
  alarm->SetTarget(static_cast<PDNode*>(target));
  for (int i = 0; i < m_alarms.GetCount(); ++i) {
    const float other = m_alarms[i]->GetTriggerTime();
    // Counting up with alarms at 5 and 8, a new 8 goes to index 1, ahead of the older 8.
    if (m_countDown == 0 ? other >= triggerTime : other <= triggerTime) {
      const int before = m_alarms.GetCount();
      m_alarms.Insert(i, alarm);
      // An unchanged count means that the list did not take the alarm, which has no other owner to
      // free it.
      if (m_alarms.GetCount() == before) {
        delete alarm;  // no memory
      }
      return;
    }
  }
  const int before = m_alarms.GetCount();
  m_alarms.Add(alarm);
  if (m_alarms.GetCount() == before) {
    delete alarm;
  }
}

void PGameTimer::AddAlarmIn(float delay, const char* identifier, PNode* target) {
  AddAlarm(m_countDown == 0 ? m_gameTime + delay : m_gameTime - delay, identifier, target);
}

int PGameTimer::RemoveAlarm(const char* identifier, PNode* target) {
  if (identifier == nullptr) {
    identifier = "";
  }
  for (int i = 0; i < m_alarms.GetCount(); ++i) {
    PAlarmTimer* alarm = m_alarms[i];
    if (alarm->GetTarget() == target &&
        std::strcmp(alarm->GetIdentifierString(), identifier) == 0) {
      m_alarms.RemoveAt(i);
      delete alarm;
      return 1;
    }
  }
  return 0;
}

void PGameTimer::RemoveAllAlarms() {
  // Taken from the list first: an alarm's clean-up cannot reach a half-emptied list.
  PBaseArray<PAlarmTimer> alarms;
  for (PAlarmTimer* alarm : m_alarms) {
    alarms.Add(alarm);
  }
  m_alarms.Clear();
  for (PAlarmTimer* alarm : alarms) {
    alarm->FinalCleanup();
    delete alarm;
  }
}

void PGameTimer::ResetAlarms() {
  for (PAlarmTimer* alarm : m_alarms) {
    alarm->SetAlarmTriggered(0);
  }
}

void PGameTimer::ResetAlarm(int index) {
  if (PAlarmTimer* alarm = GetAlarm(index)) {
    alarm->SetAlarmTriggered(0);
  } else {
    PENGINE_WARNING("game timer '%s': no alarm at index %d", GetName(), index);
  }
}

PAlarmTimer* PGameTimer::GetAlarm(int index) const {
  return index >= 0 && index < m_alarms.GetCount() ? m_alarms[index] : nullptr;
}

void PGameTimer::CheckAlarms() {
  PBaseArray<PAlarmTimer> due;
  // Walking backwards keeps the indices still to visit valid after RemoveAt. It also sets the
  // firing order: counting up at time 10, an alarm at 8 fires before one at 5.
  for (int i = m_alarms.GetCount() - 1; i >= 0; --i) {
    PAlarmTimer* alarm = m_alarms[i];
    const bool isDue =
        m_countDown == 0 ? alarm->GetAlarmTriggered() == 0 && alarm->GetTriggerTime() <= m_gameTime
                         : alarm->GetTriggerTime() >= m_gameTime;
    if (!isDue) {
      continue;
    }
    alarm->SetAlarmTriggered(1);
    m_alarms.RemoveAt(i);
    due.Add(alarm);
  }
  // An event may destroy this timer. The handle then gives null and the remaining alarms are
  // deleted without an event; the local list outlives the timer.
  PNodeHandle<PGameTimer> self(this);
  for (PAlarmTimer* alarm : due) {
    PDNode* target = alarm->GetTarget();
    if (target != nullptr && self.Get() != nullptr) {
      PString name(kAlarmEventPrefix);
      name.Append(alarm->GetIdentifierString());
      target->EventIn(name.c_str(), this);
    }
    delete alarm;
  }
}

int PGameTimer::GetMinutes(float t) { return ToInt(std::floor(t / 60.0f)); }

float PGameTimer::GetMinutesF(float t) { return std::floor(t / 60.0f); }

// floor makes negative times wrap: 3725 gives 5, and -5 gives 55 with GetMinutes at -1.
int PGameTimer::GetSeconds(float t) { return ToInt(t - 60.0f * std::floor(t / 60.0f)); }

// Adding half a millisecond first absorbs float error: 2.3f is stored slightly below 2.3, yet
// gives 3 and not 2.
int PGameTimer::GetTenths(float t) { return ToInt(((t - std::floor(t)) * 1000.0f + 0.5f) * 0.01f); }

int PGameTimer::GetHours(float t) { return ToInt(std::floor(t / 3600.0f)); }

// For 3725 s, 62 whole minutes less 60 for the one whole hour leave 2.
int PGameTimer::GetMinutesOfHour(float t) {
  return ToInt(std::floor(t / 60.0f) - 60.0f * std::floor(t / 3600.0f));
}

PString PGameTimer::FormatTime(float t) {
  PString text;
  text.Format("%02d:%02d:%01d", GetMinutes(t), GetSeconds(t), GetTenths(t));
  return text;
}

PString PGameTimer::FormatMinutesSeconds(float t) {
  PString text;
  text.Format("%02d:%02d", GetMinutes(t), GetSeconds(t));
  return text;
}

PString PGameTimer::FormatHoursMinutes(float t) {
  PString text;
  text.Format("%02d:%02d", GetHours(t), GetMinutesOfHour(t));
  return text;
}

PString PGameTimer::FormatHoursMinutesSeconds(float t) {
  PString text;
  text.Format("%02d:%02d:%02d", GetHours(t), GetMinutesOfHour(t), GetSeconds(t));
  return text;
}

float PGameTimer::GetGameMinuteStart() const { return std::floor(m_gameTime / 60.0f) * 60.0f; }
