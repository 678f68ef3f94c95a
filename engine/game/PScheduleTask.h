#pragma once

class PScheduler;

// One periodic piece of work of a frame scheduler: it belongs to one of the scheduler's three
// chains (due every frame, every second frame, every fifth frame), linked after the chain's
// head, and is due on its turn within the chain's period, or anyway once it has gone
// period + 1 frames without one. Chain heads are tasks too.
class PScheduleTask {
 public:
  PScheduleTask() = default;
  virtual ~PScheduleTask() = default;
  PScheduleTask(const PScheduleTask&) = delete;
  PScheduleTask& operator=(const PScheduleTask&) = delete;

  // Moves the task to chain 0, 1 or 2 (linked right after its head, with the head's period);
  // the same slot again changes nothing. Outside 0-2: a logged warning, nothing else.
  void SetSlot(int slot);
  int GetSlot() const { return m_slot; }
  int IsDue() const { return m_due; }
  int GetPeriod() const { return m_period; }
  int GetFramesSinceDue() const { return m_framesSinceDue; }
  PScheduleTask* GetPrev() const { return m_prev; }
  PScheduleTask* GetNext() const { return m_next; }
  PScheduler* GetScheduler() const { return m_scheduler; }

 private:
  friend class PScheduler;

  // Out of its chain; then in, right after head.
  void Unlink();
  void LinkAfter(PScheduleTask* head);

  int m_slot = -1;
  int m_period = 0;
  int m_cursor = 0;  // chain heads: the position in the period
  PScheduleTask* m_prev = nullptr;
  PScheduleTask* m_next = nullptr;
  PScheduler* m_scheduler = nullptr;
  int m_due = 1;
  int m_framesSinceDue = 0;
};
