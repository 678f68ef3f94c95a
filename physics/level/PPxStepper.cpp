/*
 * Turns frame time into substeps and runs them on the PhysX scene, in one step fetched by the
 * waiting caller or as a chain of worker tasks. For the chain, Advance stores scene, count and
 * size, which the workers then read, so they must not change until Wait reports the end. A
 * blocking wait needs ReleaseFirstSubstep before it, or the signal is never set.
 */
#include "physics/level/PPxStepper.h"

#include <cmath>
#include <thread>

bool PPxDebugStepper::Advance(PxScene& scene, float) {
  // Every step is a first substep: the buffer swaps, so the write lists never grow unread.
  m_owner.ApplyBufferedForces(1);
  scene.simulate(m_step, nullptr, m_scratch, m_scratchSize, true);
  return true;
}

bool PPxDebugStepper::Wait(PxScene& scene, bool blocking) {
  if (!scene.fetchResults(blocking)) {
    return false;
  }
  m_owner.OnSubstep(m_step);
  return true;
}

void StepperTask::run() { m_stepper.OnSubstepDone(*this); }

void StepperTask::Arm(PxTaskManager& manager) {
  m_armed.fetch_add(1);
  setContinuation(manager, nullptr);
}

void StepperTask::release() {
  // The count drops last, because WaitExited lets the destructor go on as soon as it reads 0.
  LightCpuTask::release();
  m_armed.fetch_sub(1);
}

void StepperTask::WaitExited() {
  while (m_armed.load() != 0) {
    std::this_thread::yield();
  }
}

PPxMultiThreadStepper::PPxMultiThreadStepper(PPxStepperOwner& owner) : PPxStepper(owner) {}

PPxMultiThreadStepper::~PPxMultiThreadStepper() {
  // A worker may still be leaving the last task it ran.
  m_taskA.WaitExited();
  m_taskB.WaitExited();
  Cleanup();
}

bool PPxMultiThreadStepper::Advance(PxScene& scene, float dt) {
  if (!m_completion) {
    m_completion = new Sync;
  }
  int count = 0;
  float size = 0.0f;
  GetSubsteps(dt, count, size);
  if (count == 0) {
    return false;
  }
  m_count = count;
  m_size = size;
  m_scene = &scene;
  // Clears the signal of the step before, which would otherwise end the next wait at once.
  m_completion->reset();
  m_substep = 1;
  m_owner.ApplyBufferedForces(1);
  m_done.store(false);
  m_taskA.Arm(*scene.getTaskManager());
  scene.simulate(size, &m_taskA, m_scratch, m_scratchSize, true);
  m_firstSubstepHeld = true;
  return true;
}

void PPxMultiThreadStepper::ReleaseFirstSubstep() {
  if (!m_firstSubstepHeld) {
    return;
  }
  m_firstSubstepHeld = false;
  m_taskA.removeReference();
}

void PPxMultiThreadStepper::OnSubstepDone(StepperTask& finished) {
  if (m_owner.IsCleanedUp()) {
    m_completion->set();
    return;
  }
  m_owner.LockScene();
  m_scene->fetchResults(true);
  m_owner.OnSubstep(m_size);
  if (m_substep < m_count) {
    // The finished task is still inside run and has yet to be released, so the two tasks take
    // turns.
    StepperTask& next = &finished == &m_taskA ? m_taskB : m_taskA;
    next.Arm(*m_scene->getTaskManager());
    ++m_substep;
    m_owner.ApplyBufferedForces(m_substep);
    m_scene->simulate(m_size, &next, m_scratch, m_scratchSize, true);
    next.removeReference();
  } else {
    m_done.store(true);
    m_completion->set();
  }
  m_owner.UnlockScene();
}

bool PPxMultiThreadStepper::Wait(PxScene&, bool blocking) {
  if (!blocking) {
    return m_done.load();
  }
  if (m_completion) {
    m_completion->wait();
  }
  return true;
}

void PPxMultiThreadStepper::Cleanup() {
  delete m_completion;
  m_completion = nullptr;
}

void PPxFixedStepper::GetSubsteps(float dt, int& count, float& size) {
  // With step 0.25, 0.125 carried and dt 0.5, 0.625 gives 2 substeps and carries 0.125.
  m_carried = std::fmin(m_carried, m_step);
  m_carried += dt;
  count = 0;
  size = m_step;
  if (m_carried < m_step) {
    return;
  }
  count = int(m_carried / m_step);
  if (count > m_maxSubsteps) {
    count = m_maxSubsteps;
  }
  m_carried -= float(count) * size;
}

void PPxVariableStepper::GetSubsteps(float dt, int& count, float& size) {
  if (m_carried > m_maxStep) {
    m_carried = 0.0f;
  }
  m_carried += dt;
  count = 0;
  size = m_minStep;
  if (m_carried < m_minStep) {
    return;
  }
  // Rounding up keeps substeps within the maximum: 0.75 carried with maximum 0.5 gives 2 of 0.375.
  // Capped at 1 substep, the size is 0.5 and 0.25 stays carried.
  count = int(std::ceil(m_carried / m_maxStep));
  if (count > m_maxSubsteps) {
    count = m_maxSubsteps;
  }
  size = std::fmin(m_maxStep, m_carried / float(count));
  m_carried -= size * float(count);
}
