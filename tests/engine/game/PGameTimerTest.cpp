/*
 * Moves game timers by hand and watches which alarms reach their targets, and in what order.
 * FrameMove changes the time, up or down, and then tells the targets of the alarms that are due.
 * The alarm list is sorted by direction and worked through from the back, which explains the
 * firing orders expected here. Targets may change the alarms or delete the timer during a call.
 * The remaining tests cover time texts and attribute access.
 */
#include "engine/game/PGameTimer.h"

#include "engine/BehaviourTestSupport.h"
#include "engine/LogCapture.h"
#include "engine/PAttributeTypes.h"

namespace {

using Calls = std::vector<std::string>;
using PGameTimerTest = BehaviourTest;

TEST_F(PGameTimerTest, SpeedFactorPauseAndCountDown) {
  // The new time is 10 plus or minus the factor times 1.5: factor 2 gives 13, and 0.5 counting
  // down gives 9.25. A factor of 0 marks a row that leaves the modifier unset, which runs at
  // normal speed.
  struct Case {
    float factor;
    int countDown, paused;
    float after;  // game time after 1.5 s from 10 s
  } cases[] = {
      {0.0f, 0, 0, 11.5f}, {2.0f, 0, 0, 13.0f}, {-1.0f, 0, 0, 8.5f},
      {0.0f, 1, 0, 8.5f},  {0.5f, 1, 0, 9.25f}, {2.0f, 0, 1, 10.0f},
  };
  for (const Case& c : cases) {
    PGameTimer timer;
    timer.SetGameTime(10.0f);
    // Zero must not go through the setter here, because the setter stores 1 for it and the
    // untouched default would go untested.
    if (c.factor != 0.0f) {
      timer.SetTimeSpeedModifier(c.factor);
    }
    timer.SetCountDown(c.countDown);
    timer.SetPaused(c.paused);
    timer.FrameMove(1.5f);
    EXPECT_FLOAT_EQ(timer.GetGameTime(), c.after)
        << c.factor << " " << c.countDown << " " << c.paused;
  }
  PGameTimer timer;
  EXPECT_FLOAT_EQ(timer.GetTimeSpeedModifier(), 0.0f);
  timer.SetTimeSpeedModifier(0.0f);
  EXPECT_FLOAT_EQ(timer.GetTimeSpeedModifier(), 1.0f);
  const float zero = 0.0f;
  // Starts from 3 so that the attribute write is seen to change something: zero becomes 1 on this
  // route as well.
  timer.SetTimeSpeedModifier(3.0f);
  GetNodeFactory()->SetAttribute(&timer, "TimeSpeedModifier", &zero);
  EXPECT_FLOAT_EQ(*static_cast<float*>(GetNodeFactory()->GetAttribute(&timer, "TimeSpeedModifier")),
                  1.0f);
}

TEST_F(PGameTimerTest, AlarmsFireInTimeOrderInOnePass) {
  PGameTimer timer;
  timer.SetName("timer");
  RecordingNode target;
  // Added as 5, 3, 20 and kept as 3, 5, 20. At time 10 the last one isn't due yet, so the pass
  // tells five and then three.
  timer.AddAlarm(5.0f, "five", &target);
  timer.AddAlarm(3.0f, "three", &target);
  timer.AddAlarm(20.0f, "later", &target);
  ASSERT_EQ(timer.GetNumAlarms(), 3);
  EXPECT_FLOAT_EQ(timer.GetAlarm(0)->GetTriggerTime(), 3.0f);  // kept ascending
  timer.FrameMove(10.0f);
  // From the back of the list: the latest due time first.
  EXPECT_EQ(target.events,
            (Calls{"alarmTriggered_five from timer", "alarmTriggered_three from timer"}));
  EXPECT_EQ(timer.GetNumAlarms(), 1);
  EXPECT_STREQ(timer.GetAlarm(0)->GetIdentifierString(), "later");
}

TEST_F(PGameTimerTest, EqualTimesGoInFrontAndFireFirstAddedFirst) {
  PGameTimer timer;
  RecordingNode target;
  // The newcomer goes in front of its equal, giving second, first. Since firing starts at the
  // back, alarms due at the same time still fire in the order they were added.
  timer.AddAlarm(2.0f, "first", &target);
  timer.AddAlarm(2.0f, "second", &target);
  EXPECT_STREQ(timer.GetAlarm(0)->GetIdentifierString(), "second");
  timer.FrameMove(2.0f);
  EXPECT_EQ(target.events, (Calls{"alarmTriggered_first from ", "alarmTriggered_second from "}));
}

TEST_F(PGameTimerTest, PassedAlarmsFireEvenWhenPausedAndTriggeredOnesWait) {
  PGameTimer timer;
  timer.SetGameTime(50.0f);
  timer.SetPaused(1);
  RecordingNode target;
  // The offset is added to the current time, 50 - 1 = 49. The pause holds the clock at 50 but
  // doesn't hold back alarms that are already due.
  timer.AddAlarmIn(-1.0f, "", &target);  // already passed; empty identifier
  timer.AddAlarm(60.0f, "marked", &target);
  timer.GetAlarm(1)->SetAlarmTriggered(1);  // as a script may
  timer.FrameMove(0.5f);
  EXPECT_EQ(target.events, Calls{"alarmTriggered_ from "});
  timer.SetPaused(0);
  // The time goes from 50 to 150, well past 60, yet the marked alarm stays in the list. Once
  // ResetAlarm clears the mark, the next small step fires it.
  timer.FrameMove(100.0f);
  EXPECT_EQ(timer.GetNumAlarms(), 1) << "a triggered alarm never fires counting up";
  timer.ResetAlarm(0);
  LogCapture log;
  timer.ResetAlarm(5);  // outside: logged, nothing
  EXPECT_TRUE(log.Contains("no alarm at index 5"));
  timer.FrameMove(0.1f);
  EXPECT_EQ(target.events.back(), "alarmTriggered_marked from ");
}

TEST_F(PGameTimerTest, CountingDownSortsDescendingAndIgnoresTheFlag) {
  PGameTimer timer;
  timer.SetCountDown(1);
  timer.SetGameTime(100.0f);
  RecordingNode target;
  // Counting down, the offset is subtracted: 100 - 10 = 90. The direction therefore has to be set
  // before the alarm is added.
  timer.AddAlarmIn(10.0f, "ninety", &target);
  timer.AddAlarm(95.0f, "ninetyFive", &target);
  timer.AddAlarm(80.0f, "eighty", &target);
  EXPECT_FLOAT_EQ(timer.GetAlarm(0)->GetTriggerTime(), 95.0f);
  EXPECT_FLOAT_EQ(timer.GetAlarm(1)->GetTriggerTime(), 90.0f);
  timer.GetAlarm(0)->SetAlarmTriggered(1);
  // Alarms at 88 or above are now due. From the back, 80 is not reached, then 90 and 95 fire, the
  // latter in spite of its mark.
  timer.FrameMove(12.0f);  // to 88
  EXPECT_EQ(target.events,
            (Calls{"alarmTriggered_ninety from ", "alarmTriggered_ninetyFive from "}));
}

// A target that removes and adds alarms, or deletes the timer, while it is told.
class MeddlingTarget : public PDNode {
 public:
  void EventIn(const char* name, PDNode* sender) override {
    seen.push_back(name);
    if (timer == nullptr) {
      return;
    }
    if (deleteTimer) {
      delete timer;
      // Cleared so that a further event would return early instead of reaching into the deleted
      // timer.
      timer = nullptr;
      return;
    }
    timer->RemoveAllAlarms();
    timer->AddAlarm(0.0f, "added", this);
  }
  PGameTimer* timer = nullptr;
  bool deleteTimer = false;
  std::vector<std::string> seen;
};

TEST_F(PGameTimerTest, TargetsChangingTheAlarmsCannotDisturbThePass) {
  PGameTimer timer;
  MeddlingTarget target;
  target.timer = &timer;
  // The first call already empties the list, yet b and c are still told, so the pass doesn't
  // depend on the list once it has begun telling targets.
  for (const char* id : {"a", "b", "c"}) {
    timer.AddAlarm(1.0f, id, &target);
  }
  timer.FrameMove(2.0f);
  EXPECT_EQ(target.seen, (Calls{"alarmTriggered_a", "alarmTriggered_b", "alarmTriggered_c"}));
  // Each call removes what the one before it added, leaving one. Its time of 0 has long passed,
  // but an alarm added during a pass waits for the next FrameMove.
  ASSERT_EQ(timer.GetNumAlarms(), 1);  // the alarm added by the last call is pending
  EXPECT_STREQ(timer.GetAlarm(0)->GetIdentifierString(), "added");
  target.timer = nullptr;
}

TEST_F(PGameTimerTest, DeletedTargetsAndTimersAreSafe) {
  PGameTimer timer;
  RecordingNode* gone = new RecordingNode("gone");
  RecordingNode kept;
  timer.AddAlarm(1.0f, "x", gone);
  // A null target is accepted, and its alarm is simply used up when due. A plain PNode is refused,
  // so four additions leave three alarms.
  timer.AddAlarm(1.0f, "y", nullptr);
  timer.AddAlarm(1.0f, "z", &kept);
  PNode notDynamic;
  timer.AddAlarm(1.0f, "refused", &notDynamic);
  EXPECT_EQ(timer.GetNumAlarms(), 3);
  delete gone;
  timer.FrameMove(1.0f);
  EXPECT_EQ(kept.events, Calls{"alarmTriggered_z from "});
  EXPECT_EQ(timer.GetNumAlarms(), 0);

  // On the heap because its own alarm target deletes it. After FrameMove the pointer dangles and
  // must not be used or deleted again.
  PGameTimer* doomed = new PGameTimer;
  MeddlingTarget killer;
  killer.timer = doomed;
  killer.deleteTimer = true;
  doomed->AddAlarm(1.0f, "first", &killer);
  doomed->AddAlarm(1.0f, "second", &killer);
  doomed->FrameMove(1.0f);  // the first call deletes the timer: the rest are destroyed untold
  EXPECT_EQ(killer.seen, Calls{"alarmTriggered_first"});
}

TEST_F(PGameTimerTest, RemoveAlarmMatchesTargetAndExactIdentifier) {
  PGameTimer timer;
  RecordingNode a("a"), b("b");
  timer.AddAlarm(1.0f, "door", &a);
  timer.AddAlarm(2.0f, "door", &b);
  // Upper and lower case count as different, and the target must match too: removing b's door
  // leaves a's. The answer is 1 when an alarm was removed and 0 when none matched.
  EXPECT_EQ(timer.RemoveAlarm("Door", &a), 0);
  EXPECT_EQ(timer.RemoveAlarm("door", &b), 1);
  EXPECT_EQ(timer.RemoveAlarm("door", &b), 0);
  EXPECT_EQ(timer.GetNumAlarms(), 1);
  timer.ResetAlarms();
  timer.RemoveAllAlarms();
  EXPECT_EQ(timer.GetNumAlarms(), 0);
}

TEST_F(PGameTimerTest, TimeTexts) {
  // Fractions are cut, not rounded: 59.96 gives 59 seconds and 9 tenths. The leading field doesn't
  // wrap, so 3725 s is 62 minutes and 90061.5 s is 25 hours.
  struct Case {
    float t;
    const char* time;
    const char* minutesSeconds;
    const char* hoursMinutes;
    const char* hoursMinutesSeconds;
  } cases[] = {
      {65.25f, "01:05:2", "01:05", "00:01", "00:01:05"},
      {59.96f, "00:59:9", "00:59", "00:00", "00:00:59"},
      {600.0f, "10:00:0", "10:00", "00:10", "00:10:00"},
      {3725.0f, "62:05:0", "62:05", "01:02", "01:02:05"},
      {90061.5f, "1501:01:5", "1501:01", "25:01", "25:01:01"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(PGameTimer::FormatTime(c.t).c_str(), c.time) << c.t;
    EXPECT_STREQ(PGameTimer::FormatMinutesSeconds(c.t).c_str(), c.minutesSeconds) << c.t;
    EXPECT_STREQ(PGameTimer::FormatHoursMinutes(c.t).c_str(), c.hoursMinutes) << c.t;
    EXPECT_STREQ(PGameTimer::FormatHoursMinutesSeconds(c.t).c_str(), c.hoursMinutesSeconds) << c.t;
  }
  // The start belongs to the interval and the end doesn't, so adjoining intervals never both claim
  // the same moment.
  EXPECT_EQ(PGameTimer::IsTimeBetween(5.0f, 5.0f, 6.0f), 1);
  EXPECT_EQ(PGameTimer::IsTimeBetween(6.0f, 5.0f, 6.0f), 0);
  // Converting a float beyond the int range is undefined in C++, so the minutes have to be limited
  // to the largest int first.
  EXPECT_EQ(PGameTimer::GetMinutes(1e30f), 2147483647) << "kept inside the int range";

  PGameTimer timer;
  timer.SetGameTime(125.5f);
  EXPECT_EQ(timer.GetGameMinutes(), 2);
  // Whole minutes held in a float: 125.5 s gives 2, not 2.09.
  EXPECT_FLOAT_EQ(timer.GetGameMinutesF(), 2.0f);
  EXPECT_EQ(timer.GetGameSeconds(), 5);
  EXPECT_FLOAT_EQ(timer.GetGameMinuteStart(), 120.0f);
  EXPECT_STREQ(timer.GetGameTimeText().c_str(), "02:05:5");
  EXPECT_STREQ(timer.GetGameTimeMinutesSeconds().c_str(), "02:05");
  EXPECT_EQ(timer.GetGameHours(), 0);
}

TEST_F(PGameTimerTest, AttributeTables) {
  PNodeFactory& factory = *GetNodeFactory();
  PGameTimer timer;
  // The count is 1 although several names resolve on a timer, so it can't be used to tell which
  // attributes exist.
  EXPECT_EQ(factory.GetAttributeCount(&timer), 1);
  EXPECT_EQ(factory.GetAttributeType(&timer, "GameTime"), ATTRTYPE_FLOAT);
  EXPECT_EQ(factory.GetAttributeType(&timer, "ScriptClassName"), ATTRTYPE_STRING);
  const float t = 42.0f;
  factory.SetAttribute(&timer, "GameTime", &t);
  EXPECT_FLOAT_EQ(timer.GetGameTime(), 42.0f);

  PAlarmTimer alarm;
  EXPECT_FLOAT_EQ(alarm.GetTriggerTime(), -1.0f);
  EXPECT_EQ(factory.GetAttributeCount(&alarm), 0);
  const int seven = 7;
  factory.SetAttribute(&alarm, "AlarmTriggered", &seven);  // the whole value is stored
  factory.SetAttribute(&alarm, "IdentifierString", "id");
  EXPECT_EQ(alarm.GetAlarmTriggered(), 7);
  EXPECT_STREQ(static_cast<const char*>(factory.GetAttribute(&alarm, "IdentifierString")), "id");
  EXPECT_EQ(factory.GetAttributeType(&alarm, "Children"), ATTRTYPE_NODE_LIST);
}

}  // namespace
