/*
 * Runs tasks through a scheduler frame by frame to see which are due, then checks a manager that
 * lists time-of-day schedules. Tasks join numbered chains through SetSlot. Update is called once
 * per frame and IsDue is read after it, because a due flag describes the latest update. The
 * schedule tests set values by attribute name through the node factory and read them back through
 * getters, so a renamed attribute fails here too.
 */
#include "engine/game/PScheduler.h"

#include <algorithm>

#include "engine/BehaviourTestSupport.h"
#include "engine/LogCapture.h"
#include "engine/PAttributeTypes.h"
#include "engine/game/PTimeScheduleManager.h"

namespace {

// The due flags of the tasks after one update, as "1" and "0".
std::string DueAfterUpdate(PScheduler& scheduler, const std::vector<PScheduleTask*>& tasks) {
  // One call stands for exactly one frame, so callers count frames by counting calls.
  scheduler.Update();
  std::string due;
  for (PScheduleTask* task : tasks) {
    due += task->IsDue() ? '1' : '0';
  }
  return due;
}

TEST(PSchedulerTest, PeriodTwoChainAlternates) {
  PScheduler scheduler;
  std::vector<PScheduleTask*> tasks;
  for (int i = 0; i < 3; ++i) {
    tasks.push_back(scheduler.CreateTask());
  }
  // Slots are given in creation order, and each newcomer goes in front, so the task slotted first
  // ends up last in the chain.
  for (PScheduleTask* task : tasks) {
    task->SetSlot(1);
  }
  // Linked at the front: the chain runs tasks[2], tasks[1], tasks[0].
  EXPECT_EQ(scheduler.GetHead(1)->GetNext(), tasks[2]);
  // The period belongs to the slot and not to the number of members: three tasks share a period of
  // 2 here.
  EXPECT_EQ(tasks[0]->GetPeriod(), 2);
  std::vector<std::string> frames;
  for (int f = 0; f < 4; ++f) {
    frames.push_back(DueAfterUpdate(scheduler, tasks));
  }
  // With period 2, the first and third places of the chain share a turn and the middle one has the
  // other. So tasks[2] and tasks[0] run in the first frame, tasks[1] in the second, and then the
  // pattern repeats.
  EXPECT_EQ(frames, (std::vector<std::string>{"101", "010", "101", "010"}));
}

TEST(PSchedulerTest, PeriodFiveSpreadsAndUnslottedTasksAreAlwaysDue) {
  PScheduler scheduler;
  PScheduleTask* loose = scheduler.CreateTask();  // never slotted: period 0
  std::vector<PScheduleTask*> tasks;
  for (int i = 0; i < 5; ++i) {
    tasks.push_back(scheduler.CreateTask());
    tasks.back()->SetSlot(2);
  }
  std::vector<int> dueCount(5, 0);
  for (int f = 0; f < 10; ++f) {
    std::string due = DueAfterUpdate(scheduler, tasks);
    EXPECT_EQ(std::count(due.begin(), due.end(), '1'), 1) << "one task of five per frame";
    for (int i = 0; i < 5; ++i) {
      dueCount[i] += due[i] == '1';
    }
    EXPECT_TRUE(loose->IsDue());
  }
  // Ten frames are two full rounds of period 5. One due task per frame would not prove fairness
  // alone; the totals show that no task is skipped or served twice in a round.
  EXPECT_EQ(dueCount, (std::vector<int>{2, 2, 2, 2, 2}));
  EXPECT_EQ(loose->GetSlot(), -1);
  EXPECT_EQ(loose->GetPeriod(), 0);
}

TEST(PSchedulerTest, SetSlotMovesOnlyOnChangeAndOverdueTasksRun) {
  PScheduler scheduler;
  PScheduleTask* a = scheduler.CreateTask();
  PScheduleTask* b = scheduler.CreateTask();
  a->SetSlot(1);
  b->SetSlot(1);  // chain 1: b, a
  a->SetSlot(1);  // the same slot: a keeps its place behind b
  EXPECT_EQ(scheduler.GetHead(1)->GetNext(), b);
  EXPECT_EQ(b->GetNext(), a);
  EXPECT_EQ(a->GetPrev(), b);
  LogCapture log;
  a->SetSlot(7);  // outside 0-2: logged, nothing
  EXPECT_TRUE(log.Contains("no chain 7"));
  // A refused slot number leaves the task linked where it was.
  EXPECT_EQ(a->GetSlot(), 1);
  b->SetSlot(0);
  // Taking b out from the front must join its neighbours: the head now points to a, and a points
  // back to the head, which is a node of the chain itself.
  EXPECT_EQ(scheduler.GetHead(1)->GetNext(), a);
  EXPECT_EQ(a->GetPrev(), scheduler.GetHead(1));
  EXPECT_EQ(scheduler.GetNumTasks(), 2);
  // Every task of chain 0 is due every frame.
  for (int f = 0; f < 3; ++f) {
    scheduler.Update();
    EXPECT_TRUE(b->IsDue());
  }
}

TEST(PSchedulerTest, TaskWithoutItsTurnIsDueAfterPeriodPlusOneFrames) {
  PScheduler scheduler;
  PScheduleTask* task = scheduler.CreateTask();
  task->SetSlot(2);
  // Newly linked tasks in front keep shifting its turn away.
  int frames = 0;
  // Every newcomer pushes the task one place further back, just as the turn moves on. The limit of
  // 20 only keeps a broken scheduler from looping forever; the real bound is period 5 plus 1, so 6
  // frames.
  do {
    scheduler.CreateTask()->SetSlot(2);
    scheduler.Update();
    ++frames;
  } while (!task->IsDue() && frames < 20);
  EXPECT_LE(frames, 6);
  EXPECT_LE(task->GetFramesSinceDue(), task->GetPeriod() + 1);
}

using PTimeScheduleTest = BehaviourTest;

TEST_F(PTimeScheduleTest, ManagerListsSchedulesItDoesNotOwn) {
  PTimeSchedule morning, evening;
  morning.SetTimeScheduleStartTime(6.0f);
  morning.SetTimeScheduleEndTime(12.0f);
  PTimeScheduleManager manager;
  PNodeFactory& factory = *GetNodeFactory();
  // Setting this attribute again appends to the list instead of replacing the first schedule, so
  // morning gets index 0 and evening index 1.
  factory.SetAttribute(&manager, "TimeSchedules", &morning);
  factory.SetAttribute(&manager, "TimeSchedules", &evening);
  const int three = 3, one = 1;
  factory.SetAttribute(&manager, "NumTimeSchedules", &three);
  factory.SetAttribute(&manager, "ScheduleOverride", &one);
  factory.SetAttribute(&manager, "ScheduleOverrideIndex", &one);
  EXPECT_EQ(manager.GetNumTimeSchedules(), 3) << "a stored number, not the count";
  EXPECT_EQ(manager.GetScheduleOverride(), 1);
  EXPECT_EQ(manager.GetScheduleOverrideIndex(), 1);
  EXPECT_EQ(manager.GetTimeSchedule(1), &evening);
  LogCapture log;
  EXPECT_EQ(manager.GetTimeSchedule(2), nullptr);
  EXPECT_TRUE(log.Contains("no schedule at index 2"));
  EXPECT_EQ(manager.GetTimeSchedule(-1), nullptr);

  // Both ends of a schedule belong to it: 6.0 and 12.0 are inside, 5.99 and 12.01 outside. A null
  // schedule contains no time.
  struct Case {
    float time;
    PTimeSchedule* schedule;
    int in;
  } cases[] = {{6.0f, &morning, 1},  {12.0f, &morning, 1},  {9.0f, &morning, 1},
               {5.99f, &morning, 0}, {12.01f, &morning, 0}, {9.0f, nullptr, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(manager.IsTimeInSchedule(c.time, c.schedule), c.in) << c.time;
  }

  // A reset empties the list and the stored numbers, with -1 as the override index for none. It
  // must not delete the schedules, which are local variables here.
  manager.ResetSchedules();
  EXPECT_EQ(manager.GetTimeSchedules().GetCount(), 0);
  EXPECT_EQ(manager.GetScheduleOverrideIndex(), -1);
  EXPECT_EQ(manager.GetScheduleOverride(), 0);
  EXPECT_EQ(manager.GetNumTimeSchedules(), 0);
  EXPECT_FLOAT_EQ(morning.GetTimeScheduleEndTime(), 12.0f) << "the schedules live on";

  RecordingNode listener;
  manager.RegisterEventListener(&listener);
  manager.EventIn("ignored", &listener);
  // Registering as a listener is not enough to hear this: the manager does not pass an incoming
  // event on.
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(PTimeScheduleTest, ScheduleAttributes) {
  PTimeSchedule schedule;
  PNodeFactory& factory = *GetNodeFactory();
  factory.SetAttribute(&schedule, "TimeScheduleActions", "open");
  factory.SetAttribute(&schedule, "TimeScheduleActions", "close");
  const int triggered = 1;
  const float start = 2.5f;
  factory.SetAttribute(&schedule, "TimeScheduleTriggered", &triggered);
  factory.SetAttribute(&schedule, "TimeScheduleStartTime", &start);
  EXPECT_EQ(schedule.GetTimeScheduleActions().GetCount(), 2);
  EXPECT_STREQ(schedule.GetTimeScheduleActions()[1].c_str(), "close");
  EXPECT_EQ(schedule.GetTimeScheduleTriggered(), 1);
  EXPECT_FLOAT_EQ(schedule.GetTimeScheduleStartTime(), 2.5f);
  EXPECT_EQ(factory.GetAttributeType(&schedule, "TimeScheduleActions"), ATTRTYPE_STRING_LIST);
  // The attributes set above do not show up in this count.
  EXPECT_EQ(factory.GetAttributeCount(&schedule), 0);
}

}  // namespace
