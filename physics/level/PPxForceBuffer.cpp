/*
 * Collects forces and torques in one pair of lists while the other pair is applied to the bodies.
 * List m_write * 2 holds forces and the next one torques: with m_write 1, lists 2 and 3 are
 * written and 0 and 1 read.
 */
#include "physics/level/PPxForceBuffer.h"

PPxForceBuffer::PPxForceBuffer() {
  for (std::vector<Entry>& list : m_lists) {
    list.reserve(128);
  }
}

void PPxForceBuffer::AddForce(PxRigidBody* body, const PxVec3& force, PxForceMode::Enum mode) {
  m_lists[m_write * 2].push_back({body, force, mode});
}

void PPxForceBuffer::AddTorque(PxRigidBody* body, const PxVec3& torque, PxForceMode::Enum mode) {
  m_lists[m_write * 2 + 1].push_back({body, torque, mode});
}

void PPxForceBuffer::RemoveBody(PxRigidBody* body) {
  for (int k = 0; k < 2; ++k) {
    std::vector<Entry>& list = m_lists[m_write * 2 + k];
    for (std::size_t i = list.size(); i-- > 0;) {
      if (list[i].body == body) {
        list.erase(list.begin() + std::ptrdiff_t(i));
      }
    }
    // Blanked, not erased: erasing would shift entries under a running ApplyRead.
    for (Entry& entry : m_lists[(1 - m_write) * 2 + k]) {
      if (entry.body == body) {
        entry.body = nullptr;
      }
    }
  }
}

void PPxForceBuffer::ClearWrite() {
  m_lists[m_write * 2].clear();
  m_lists[m_write * 2 + 1].clear();
}

void PPxForceBuffer::Swap() {
  m_write = 1 - m_write;
  ClearWrite();
}

// The entries stay in place, so the next substep can apply them again.
void PPxForceBuffer::ApplyRead() const {
  for (const Entry& entry : ReadForces()) {
    if (entry.body) {
      entry.body->addForce(entry.vector, entry.mode, true);
    }
  }
  for (const Entry& entry : ReadTorques()) {
    if (entry.body) {
      entry.body->addTorque(entry.vector, entry.mode, true);
    }
  }
}
