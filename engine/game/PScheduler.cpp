/*
 * Keeps three doubly linked chains of tasks and works out once per frame which tasks are due.
 * CreateTask puts a new task into chain 0, SetSlot moves it to the chain of another period, and
 * Update refreshes the due flags that the owners then read.
 */
#include "engine/game/PScheduler.h"

#include "engine/PEngineLog.h"

namespace {
constexpr int kPeriods[PScheduler::kSlots] = {1, 2, 5};
}  // namespace

void PScheduleTask::Unlink() {
  if (m_prev != nullptr) {
    m_prev->m_next = m_next;
  }
  if (m_next != nullptr) {
    m_next->m_prev = m_prev;
  }
  m_prev = nullptr;
  m_next = nullptr;
}

void PScheduleTask::LinkAfter(PScheduleTask* head) {
  m_prev = head;
  m_next = head->m_next;
  if (m_next != nullptr) {
    m_next->m_prev = this;
  }
  head->m_next = this;
}

void PScheduleTask::SetSlot(int slot) {
  if (slot < 0 || slot >= PScheduler::kSlots) {
    PENGINE_WARNING("schedule task: no chain %d", slot);
    return;
  }
  if (slot == m_slot || m_scheduler == nullptr) {
    return;
  }
  PScheduleTask* head = m_scheduler->GetHead(slot);
  m_slot = slot;
  m_period = head->m_period;
  // Unlink comes first because LinkAfter overwrites both links, and the old neighbours would go on
  // pointing at this task.
  Unlink();
  LinkAfter(head);
}

PScheduler::PScheduler() {
  for (int i = 0; i < kSlots; ++i) {
    m_heads[i].m_slot = i;
    m_heads[i].m_period = kPeriods[i];
    m_heads[i].m_scheduler = this;
  }
}

PScheduler::~PScheduler() { m_tasks.DeleteAll(); }

PScheduleTask* PScheduler::CreateTask() {
  PScheduleTask* task = new PScheduleTask;
  const int before = m_tasks.GetCount();
  m_tasks.Add(task);
  if (m_tasks.GetCount() == before) {
    delete task;
    return nullptr;
  }
  task->m_scheduler = this;
  task->LinkAfter(&m_heads[0]);
  return task;
}

void PScheduler::Update() {
  for (PScheduleTask& head : m_heads) {
    if (++head.m_cursor >= head.m_period) {
      head.m_cursor = 0;
    }
    // The head's cursor shifts the count by one each frame, which staggers the chain. With period
    // 2 and tasks A and B, cursor 1 makes A due and cursor 0 makes B due.
    int n = head.m_cursor;
    for (PScheduleTask* task = head.m_next; task != nullptr; task = task->m_next) {
      if (++n >= task->m_period) {
        n = 0;
        task->m_due = 1;
        task->m_framesSinceDue = 0;
      } else {
        // Linking new tasks shifts turns, so a task can miss its own. The counter is not reset
        // here, so an overdue task stays due until its turn comes.
        ++task->m_framesSinceDue;
        task->m_due = task->m_framesSinceDue >= task->m_period + 1 ? 1 : 0;
      }
    }
  }
}
