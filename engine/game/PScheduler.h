#pragma once
#include "core/PArray.h"
#include "engine/game/PScheduleTask.h"

// Spreads periodic work over frames: the tasks it owns sit in three chains of periods 1, 2
// and 5, staggered across the frames of the period. Update once per frame, before the owners
// ask their tasks whether they are due.
class PScheduler {
 public:
  static constexpr int kSlots = 3;

  PScheduler();
  // Destroys every task it created.
  virtual ~PScheduler();
  PScheduler(const PScheduler&) = delete;
  PScheduler& operator=(const PScheduler&) = delete;

  // A new task linked right after the head of chain 0, still without a slot (period 0: due
  // every frame).
  PScheduleTask* CreateTask();
  void Update();

  int GetNumTasks() const { return m_tasks.GetCount(); }
  PScheduleTask* GetHead(int slot) { return slot >= 0 && slot < kSlots ? &m_heads[slot] : nullptr; }

 private:
  PArray<PScheduleTask> m_tasks;
  PScheduleTask m_heads[kSlots];
};
