// The level physics' vehicle list, its per-substep update and the tyre friction table.
#include "engine/game/IMainGroupView.h"
#include "physics/level/PLevelPhysics.h"

namespace {

constexpr int kTyreTypes = 8;
// Friction of tyre types 0..7 (AI dry, human dry, human oily, AI oily; front and rear).
constexpr float kTyreFriction[kTyreTypes] = {4.0f, 4.0f, 3.6f, 3.0f, 2.8f, 1.8f, 0.6f, 0.3f};
constexpr float kVehicleWake = 0.4f;
// Parked vehicles may sleep once m_timeSinceRelax has reached this value: at 1.5 a parked one is
// still updated, at 2.0 it is put to sleep.
constexpr float kSleepersAfterRelax = 2.0f;

}  // namespace

void PLevelPhysics::AddVehicle(PxVehicleDrive4W* drive) {
  if (drive == nullptr) {
    return;
  }
  m_sceneLock.Lock();
  bool listed = false;
  for (int i = 0; i < m_vehicleCount; ++i) {
    listed = listed || m_vehicles[i] == drive;
  }
  // A vehicle already listed, or one arriving when the list is full, is ignored without a message.
  if (!listed && m_vehicleCount < kMaxVehicles) {
    m_vehicles[m_vehicleCount] = drive;
    m_vehicleParked[m_vehicleCount].store(false);
    ++m_vehicleCount;
  }
  m_sceneLock.Unlock();
}

void PLevelPhysics::RemoveVehicle(PxVehicleDrive4W* drive) {
  if (drive == nullptr) {
    return;
  }
  m_sceneLock.Lock();
  for (int i = 0; i < m_vehicleCount; ++i) {
    if (m_vehicles[i] != drive) {
      continue;
    }
    // Closing the gap keeps the order and moves each parked flag along with its vehicle, since
    // both arrays share one index.
    for (int j = i + 1; j < m_vehicleCount; ++j) {
      m_vehicles[j - 1] = m_vehicles[j];
      m_vehicleParked[j - 1].store(m_vehicleParked[j].load());
    }
    --m_vehicleCount;
    m_vehicles[m_vehicleCount] = nullptr;
    break;
  }
  m_sceneLock.Unlock();
}

void PLevelPhysics::SetVehicleParked(PxVehicleDrive4W* drive, bool parked) {
  for (int i = 0; i < m_vehicleCount; ++i) {
    if (m_vehicles[i] == drive) {
      m_vehicleParked[i].store(parked);
    }
  }
}

void PLevelPhysics::UpdateVehicles(float size) {
  if (IsRelaxing() || IsCleanedUp() || m_scene == nullptr || m_vehicleCount == 0 ||
      PlayingEditorLevel()) {
    return;
  }
  const bool sleepersAllowed = m_timeSinceRelax >= kSleepersAfterRelax;
  m_vehicleUpdates.clear();
  for (int i = 0; i < m_vehicleCount; ++i) {
    PxRigidDynamic* body = m_vehicles[i]->getRigidDynamicActor();
    if (body == nullptr) {
      continue;
    }
    if ((m_vehicleParked[i].load() && sleepersAllowed) || body->IsKinematic()) {
      body->putToSleep();
      continue;
    }
    // Renewing the wake counter on every update keeps PhysX from putting a driven body to sleep
    // between updates.
    body->wakeUp(kVehicleWake);
    m_vehicleUpdates.push_back(m_vehicles[i]);
  }
  if (m_vehicleUpdates.empty()) {
    return;
  }
  const PxU32 count = PxU32(m_vehicleUpdates.size());
  // The raycasts come first because the vehicle update computes the suspension from their results.
  PxVehicleSuspensionRaycasts(*m_scene, count, m_vehicleUpdates.data());
  PxVehicleUpdates(size, m_scene->getGravity(), m_tyreFriction, count, m_vehicleUpdates.data());
}

// Covers the whole list, including parked vehicles that UpdateVehicles left out.
void PLevelPhysics::PublishVehicleStates() {
  PxVehicleSnapshotWheelStates(PxU32(m_vehicleCount), m_vehicles);
}

void PLevelPhysics::RebuildTyreFrictionTable() {
  if (m_materials.empty()) {
    return;
  }
  std::vector<const PxMaterial*> materials(m_materials.begin(), m_materials.end());
  // Every material gets surface type 0, so friction depends on the tyre type alone and one column
  // of the table is enough.
  std::vector<PxU32> surfaces(materials.size(), 0);
  PxVehicleDrivableSurfaceToTireFrictionPairs* table =
      PxVehicleDrivableSurfaceToTireFrictionPairs::create(kTyreTypes, 1, materials.data(),
                                                          surfaces.data(), PxU32(materials.size()));
  if (table == nullptr) {
    return;
  }
  for (int t = 0; t < kTyreTypes; ++t) {
    table->setTypePairFriction(0, PxU32(t), kTyreFriction[t]);
  }
  // A running substep may be reading the old table.
  m_sceneLock.Lock();
  PxVehicleDrivableSurfaceToTireFrictionPairs* old = m_tyreFriction;
  m_tyreFriction = table;
  m_sceneLock.Unlock();
  // Released after the swap: a substep that held the lock has finished with the old table, and
  // later ones see the new one.
  if (old != nullptr) {
    old->release();
  }
}

// Empties the list and drops the friction table under the lock, so a substep sees either the full
// state or none of it.
void PLevelPhysics::ReleaseVehicles() {
  m_sceneLock.Lock();
  m_vehicleCount = 0;
  for (PxVehicleDrive4W*& drive : m_vehicles) {
    drive = nullptr;
  }
  PxVehicleDrivableSurfaceToTireFrictionPairs* old = m_tyreFriction;
  m_tyreFriction = nullptr;
  m_tyreFrictionWanted = false;
  m_sceneLock.Unlock();
  if (old != nullptr) {
    old->release();
  }
}
