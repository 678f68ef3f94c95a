#pragma once
#include "core/PArray.h"
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/game/PAlarmTimer.h"

// A game clock in seconds that each frame moves up (or down, counting down) by the time step
// times a speed factor unless paused, then fires the alarms that have come due. The alarms
// are owned and kept sorted by trigger time (ascending counting up, descending counting
// down, by the mode at insertion). Also the time texts of the game's displays.
class PGameTimer : public PBehaviour {
  PNODE_CLASS(PGameTimer, PBehaviour)

 public:
  PGameTimer() = default;
  // Finalises and destroys the alarms still pending.
  ~PGameTimer() override;

  // Empty: no targets, no script class, no children.
  void InitOnce(PDNode* group) override {}
  // Unless paused, GameTime moves by dt (times the speed factor when it is not 0); then,
  // paused or not, the due alarms fire.
  void FrameMove(float dt) override;

  // A new alarm with these values, in its sorted place (before alarms of an equal time). A
  // target that cannot receive events (not a dynamic node) is refused with a logged warning.
  void AddAlarm(float triggerTime, const char* identifier, PNode* target);
  // At GameTime + delay, or GameTime - delay while counting down.
  void AddAlarmIn(float delay, const char* identifier, PNode* target);
  // Destroys the first alarm of that target with exactly that identifier; 1, or 0 for none.
  int RemoveAlarm(const char* identifier, PNode* target);
  void RemoveAllAlarms();
  // Clears AlarmTriggered on every alarm, or on the one at a list position.
  void ResetAlarms();
  void ResetAlarm(int index);
  // Every due alarm is taken from the list first (walking from the back), then each is
  // marked, its target (when it still lives) gets the event with the timer as sender, and it
  // is destroyed; so a target that changes the alarms cannot disturb the pass.
  void CheckAlarms();
  int GetNumAlarms() const { return m_alarms.GetCount(); }
  // Null outside the list.
  PAlarmTimer* GetAlarm(int index) const;

  int GetCountDown() const { return m_countDown; }
  void SetCountDown(int on) { m_countDown = on; }
  int GetPaused() const { return m_paused; }
  void SetPaused(int on) { m_paused = on; }
  float GetTimeSpeedModifier() const { return m_timeSpeedModifier; }
  // 0 is stored as 1.
  void SetTimeSpeedModifier(float factor) { m_timeSpeedModifier = factor == 0.0f ? 1.0f : factor; }
  float GetGameTime() const { return m_gameTime; }
  void SetGameTime(float time) { m_gameTime = time; }

  // Splitting a time t in seconds; ints are truncated after the floor steps. Minutes are not
  // reduced modulo 60 (3725 s is 62:05:0); the hour forms reduce them and lead with the hours.
  static int GetMinutes(float t);
  static float GetMinutesF(float t);
  static int GetSeconds(float t);
  static int GetTenths(float t);
  static int GetHours(float t);
  static int GetMinutesOfHour(float t);
  static int IsTimeBetween(float t, float from, float to) { return from <= t && t < to ? 1 : 0; }
  // "%02d:%02d:%01d" minutes, seconds, tenths; "%02d:%02d" minutes, seconds; "%02d:%02d"
  // hours, minutes; "%02d:%02d:%02d" hours, minutes, seconds.
  static PString FormatTime(float t);
  static PString FormatMinutesSeconds(float t);
  static PString FormatHoursMinutes(float t);
  static PString FormatHoursMinutesSeconds(float t);

  int GetGameMinutes() const { return GetMinutes(m_gameTime); }
  float GetGameMinutesF() const { return GetMinutesF(m_gameTime); }
  int GetGameSeconds() const { return GetSeconds(m_gameTime); }
  float GetGameMinuteStart() const;
  int GetGameHours() const { return GetHours(m_gameTime); }
  PString GetGameTimeText() const { return FormatTime(m_gameTime); }
  PString GetGameTimeMinutesSeconds() const { return FormatMinutesSeconds(m_gameTime); }
  PString GetGameTimeHoursMinutes() const { return FormatHoursMinutes(m_gameTime); }
  PString GetGameTimeHoursMinutesSeconds() const { return FormatHoursMinutesSeconds(m_gameTime); }

 private:
  PArray<PAlarmTimer> m_alarms;
  int m_countDown = 0;
  int m_paused = 0;
  float m_timeSpeedModifier = 0.0f;
  float m_gameTime = 0.0f;
};
