#pragma once
#include <vector>

#include "platform/px/PxPhysics.h"

// Forces and torques queued by the game between steps, applied to their bodies at every
// substep of the next step (the scene clears applied forces after each substep). Two pairs of
// lists: the game appends to the write pair while a step's substeps read the read pair; the
// swap at substep 1 (main thread, no substep running) exchanges the roles and empties the new
// write pair. The lists keep their capacity.
class PPxForceBuffer {
 public:
  struct Entry {
    PxRigidBody* body;  // null: the entry's actor went during the step
    PxVec3 vector;
    PxForceMode::Enum mode;
  };

  PPxForceBuffer();
  void AddForce(PxRigidBody* body, const PxVec3& force, PxForceMode::Enum mode);
  void AddTorque(PxRigidBody* body, const PxVec3& torque, PxForceMode::Enum mode);
  // Takes the body's entries out of both write lists (searching from the back) and blanks
  // them in the read lists, so a running step skips them; the caller holds the scene lock
  // while a step may run.
  void RemoveBody(PxRigidBody* body);
  // Empties both write lists.
  void ClearWrite();
  void Swap();
  // Every read entry added to its body: forces with addForce, torques with addTorque.
  void ApplyRead() const;

  const std::vector<Entry>& WriteForces() const { return m_lists[m_write * 2]; }
  const std::vector<Entry>& WriteTorques() const { return m_lists[m_write * 2 + 1]; }
  const std::vector<Entry>& ReadForces() const { return m_lists[(1 - m_write) * 2]; }
  const std::vector<Entry>& ReadTorques() const { return m_lists[(1 - m_write) * 2 + 1]; }

 private:
  std::vector<Entry> m_lists[4];  // pair 0 (force, torque), pair 1 (force, torque)
  int m_write = 0;                // the pair being written
};
