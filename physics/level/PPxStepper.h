#pragma once
#include <atomic>

#include "platform/px/PxPhysics.h"

// Steppers turn frame time into physics substeps and run them. The multi-thread steppers chain
// the substeps of one step as tasks on the scene's dispatcher: substep 1 is held until the
// main thread releases it, each substep's completion (on a worker, under the scene lock)
// fetches its results, reports them to the owner and starts the next substep; the last sets
// the completion signal. The main thread only starts a step, releases its first substep and
// waits for its end.

// What a stepper calls back on the level physics that owns it.
class PPxStepperOwner {
 public:
  virtual ~PPxStepperOwner() = default;
  // After each substep's results were fetched, on the fetching thread, under the scene lock.
  virtual void OnSubstep(float size) = 0;
  virtual void LockScene() = 0;
  virtual void UnlockScene() = 0;
  // Adds the queued forces and torques to their bodies; substep 1 swaps the buffer first.
  virtual void ApplyBufferedForces(int substep) = 0;
  // True once the owner's final clean-up began (read from workers).
  virtual bool IsCleanedUp() const = 0;
};

class PPxStepper : public PxAllocated {
 public:
  explicit PPxStepper(PPxStepperOwner& owner) : m_owner(owner) {}
  virtual ~PPxStepper() = default;
  // Starts a step for the frame time; false when none was started.
  virtual bool Advance(PxScene& scene, float dt) = 0;
  // Whether the step is finished; blocking waits until it is.
  virtual bool Wait(PxScene& scene, bool blocking) = 0;
  // Lets the first substep's completion run.
  virtual void ReleaseFirstSubstep() {}
  virtual void Cleanup() {}
  // Simulated seconds of the last step.
  virtual float GetSimulatedTime() const { return 0.0f; }

  void SetScratch(void* block, PxU32 size) {
    m_scratch = block;
    m_scratchSize = size;
  }
  void* GetScratch() const { return m_scratch; }
  PxU32 GetScratchSize() const { return m_scratchSize; }

 protected:
  PPxStepperOwner& m_owner;
  void* m_scratch = nullptr;
  PxU32 m_scratchSize = 0;
};

// Every frame simulates 0.04 s, fetched by the owner's wait; the queued forces of the frame
// act in that step.
class PPxDebugStepper : public PPxStepper {
 public:
  using PPxStepper::PPxStepper;
  bool Advance(PxScene& scene, float dt) override;
  bool Wait(PxScene& scene, bool blocking) override;
  float GetSimulatedTime() const override { return m_step; }

 private:
  float m_step = 0.04f;
};

class PPxMultiThreadStepper;

// One link of the substep chain: running it completes the substep it was given to.
class StepperTask : public LightCpuTask {
 public:
  explicit StepperTask(PPxMultiThreadStepper& stepper) : m_stepper(stepper) {}
  void run() override;
  const char* getName() const override { return "Stepper Task"; }
  // Readies the task for one more substep (count 1, no continuation).
  void Arm(PxTaskManager& manager);
  // After run: the task's last touch of the stepper.
  void release() override;
  // Waits until every arming of the task has run and been released.
  void WaitExited();

 private:
  PPxMultiThreadStepper& m_stepper;
  // Armings not yet released: a worker may still be leaving a run after the main thread
  // armed the task again.
  std::atomic<int> m_armed{0};
};

class PPxMultiThreadStepper : public PPxStepper {
 public:
  explicit PPxMultiThreadStepper(PPxStepperOwner& owner);
  ~PPxMultiThreadStepper() override;
  bool Advance(PxScene& scene, float dt) override;
  bool Wait(PxScene& scene, bool blocking) override;
  // Gives up the hold on substep 1, once.
  void ReleaseFirstSubstep() override;
  // Deletes the completion signal (no step may be running).
  void Cleanup() override;
  float GetSimulatedTime() const override { return m_size * float(m_count); }

  // A finished substep (on a worker): fetch, report, start the next or signal the end.
  virtual void OnSubstepDone(StepperTask& finished);
  // Carried time := 0.
  virtual void Reset() = 0;
  // The substeps of a frame: count (0: none) and size.
  virtual void GetSubsteps(float dt, int& count, float& size) = 0;

  bool IsFirstSubstepHeld() const { return m_firstSubstepHeld; }
  int GetSubstepIndex() const { return m_substep; }

 private:
  bool m_firstSubstepHeld = false;
  StepperTask m_taskA{*this};
  StepperTask m_taskB{*this};
  PxScene* m_scene = nullptr;
  Sync* m_completion = nullptr;
  int m_substep = 0;
  int m_count = 0;
  float m_size = 0.0f;
  std::atomic<bool> m_done{false};
};

// Fixed substeps of one step size, at most maxSubsteps a frame; the carried time is first
// clamped to one step.
class PPxFixedStepper : public PPxMultiThreadStepper {
 public:
  PPxFixedStepper(PPxStepperOwner& owner, float step, int maxSubsteps)
      : PPxMultiThreadStepper(owner), m_step(step), m_maxSubsteps(maxSubsteps) {}
  void Reset() override { m_carried = 0.0f; }
  void GetSubsteps(float dt, int& count, float& size) override;
  float GetCarried() const { return m_carried; }

 private:
  float m_carried = 0.0f;
  float m_step;
  int m_maxSubsteps;
};

// Substeps between a minimum and a maximum size; carried time above the maximum is dropped.
class PPxVariableStepper : public PPxMultiThreadStepper {
 public:
  PPxVariableStepper(PPxStepperOwner& owner, float minStep, float maxStep, int maxSubsteps)
      : PPxMultiThreadStepper(owner),
        m_minStep(minStep),
        m_maxStep(maxStep),
        m_maxSubsteps(maxSubsteps) {}
  void Reset() override { m_carried = 0.0f; }
  void GetSubsteps(float dt, int& count, float& size) override;
  float GetCarried() const { return m_carried; }

 private:
  float m_carried = 0.0f;
  float m_minStep;
  float m_maxStep;
  int m_maxSubsteps;
};
