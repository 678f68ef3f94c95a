/*
 * Tracks which player records are inside a trigger box and tells two kinds of subscribers, C++
 * listener objects and event nodes. Enter and Leave of both the sensor and its per-character
 * instance go through one Notify helper, so both report in the same order. InitOnce settles the
 * box and, in a layer, builds a collision sphere whose user data leads back to the sensor;
 * ReleaseOwned takes that down again and deletes the bound instances. Sensor and instance point at
 * each other, so the instance's pointer and the sensor's list have to change together.
 */
#include "scene/nodes/PProxymitySensor.h"

#include "engine/replay/PLevelReplay.h"
#include "render/stream/PStream.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/game/PPlayer.h"
#include "render/rw/RpClump.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PCloneTarget.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PShape.h"

PNODE_DESCRIPTION(PProxymitySensor) {
  // Registering and deregistering each have two script names that reach the same method, so a node
  // added under one name can be removed under the other.
  static constexpr PClassRow kRows[] = {
      Attr::String<&PProxymitySensor::GetEvent, &PProxymitySensor::SetEvent>("Event").Listed(0),
      Script::Action<&PProxymitySensor::DeregisterListener>("DeregisterEventListener"),
      Script::Action<&PProxymitySensor::DeregisterListener>("DeregisterListener"),
      Script::Action<&PProxymitySensor::RegisterListener>("RegisterListener"),
      Script::Action<&PProxymitySensor::RegisterListener>("RegisterEventListener"),
      Script::Method<&PProxymitySensor::HasEventListener>("HasEventListener"),
      Script::Action<&PProxymitySensor::Connect>("Connect"),
      Script::Method<&PProxymitySensor::GetEvent>("GetEvent"),
      Script::Action<&PProxymitySensor::SetEvent>("SetEvent"),
      Script::Method<&PProxymitySensor::GetIsHidden>("GetIsHidden"),
      Script::Action<&PProxymitySensor::SetIsHidden>("SetIsHidden"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ProxymitySensor",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PProxymitySensor);

PNODE_DESCRIPTION(PProxyFullInstanceData) {
  static constexpr PClassRow kRows[] = {
      Script::Action<&PProxyFullInstanceData::DeregisterEventListener>("DeregisterEventListener"),
      Script::Action<&PProxyFullInstanceData::RegisterEventListener>("RegisterEventListener"),
      Script::Method<&PProxyFullInstanceData::GetVisible>("GetVisible"),
      Script::Action<&PProxyFullInstanceData::SetVisible>("SetVisible"),
      Script::Method<&PProxyFullInstanceData::GetCharRefNode>("GetCharRefNode"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ProxyFullInstanceData",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PProxyFullInstanceData);

namespace {

constexpr char kEnterEvent[] = "proxyEnter";
constexpr char kLeaveEvent[] = "proxyLeave";
constexpr char kMarkerSuffix[] = "_marker";

// The listener objects, then the living event listeners (first to last) hear that the info
// entered (left).
void Notify(PBaseArray<PProxymitySensorListener>& listeners, PEventListenerList& events,
            PPlayerProxInfo* info, bool enter, PDNode* sender) {
  for (PProxymitySensorListener* listener : listeners) {
    if (enter) {
      listener->OnEnter(info);
    } else {
      listener->OnLeave(info);
    }
  }
  // The count is read again on each pass, so a node appended by a handler is still reached in this
  // round. Entries whose node is gone come back null and are skipped.
  for (int i = 0; i < events.GetCount(); ++i) {
    if (PDNode* node = events.Get(i)) {
      node->EventIn(enter ? kEnterEvent : kLeaveEvent, sender);
    }
  }
}

RwShape* CollisionOnly(RwShape* shape, void* /*data*/) {
  if (shape->GetType() == RwShape::kKindAtomic) {
    // This replaces the flags instead of adding to them, so an atomic keeps no other flag it had,
    // such as one for drawing.
    RpAtomic::SetFlags(static_cast<RpAtomic*>(shape), RpAtomic::kFlagCollision);
  }
  return shape;
}

}  // namespace

bool IsLevelReplayMode() {
  PLevelReplay* replay = GetReplayLevel().GetCurrentLevelReplay();
  return replay != nullptr && replay->IsReplayMode();
}

// --- PPlayerProxInfo ---

int PPlayerProxInfo::IsPlayerFlag() const {
  PNode* node = m_node.Get();
  // The type test has to come before the cast, because the record may stand for a node that is no
  // player, or for none.
  if (node == nullptr || !node->IsOfType(PPlayer::s_typeId)) {
    return 0;
  }
  return static_cast<PPlayer*>(node)->GetActive();
}

// --- PProxymitySensor ---

PProxymitySensor::~PProxymitySensor() { ReleaseOwned(); }

void PProxymitySensor::ReleaseOwned() {
  if (m_clump != nullptr) {
    // The clump leaves the collision world while it still exists, and the sensor drops the clump's
    // frame before the release; otherwise both would be left holding freed memory.
    ProximityLevel().RemoveFromCollisionWorld(m_clump);
    // The clump's frame goes with the clump.
    RebindFrame(nullptr, 0);
    RpClump::Release(m_clump);
    m_clump = nullptr;
  }
  for (PProxyFullInstanceData* data : m_data) {
    // With the sensor pointer cleared, the instance's destructor does not remove itself from
    // m_data, which this loop is still walking.
    data->m_sensor = nullptr;
    delete data;
  }
  // The cleared list and the null clump make a second call harmless, which matters because
  // FinalCleanup and the destructor both come here.
  m_data.Clear();
}

PNode* PProxymitySensor::Clone(PNode* target) {
  PProxymitySensor* into = PCloneTarget<PProxymitySensor>(target, GetName());
  if (into == nullptr) {
    return target;
  }
  PObject::Clone(into);
  // Listeners, infos inside, the clump and the marker are not copied here; InitOnce gives the copy
  // its own clump and marker.
  into->m_reactInReplay = m_reactInReplay;
  into->m_box = m_box;
  into->m_box.UpdateSphere();
  return into;
}

void PProxymitySensor::FinalCleanup() {
  PObject::FinalCleanup();
  ReleaseOwned();
}

int PProxymitySensor::GetStreamSize(PStream* stream) {
  // This has to equal what WriteToStream puts out: the object's record followed by the box.
  return PObject::GetStreamSize(stream) + m_box.GetStreamSize();
}

int PProxymitySensor::WriteToStream(PStream* stream) {
  // Only the object part's result is returned; the box is written whatever that result is.
  const int ok = PObject::WriteToStream(stream);
  m_box.WriteToStream(stream);
  return ok;
}

int PProxymitySensor::ReadFromStream(PStream* stream) {
  if (PObject::ReadFromStream(stream) == 0) {
    return 0;
  }
  m_box.ReadFromStream(stream);
  if (stream->HasError()) {
    return 0;
  }
  // The record holds just the two corners, so the sphere is worked out again once the read is
  // known to have succeeded.
  m_box.UpdateSphere();
  return 1;
}

void PProxymitySensor::SetBox(const PVec3& min, const PVec3& max) {
  m_box.Set(min, max);
  m_box.UpdateSphere();
}

void PProxymitySensor::MakeAtomicsCollisionOnly() {
  if (GetFrame() != nullptr) {
    RwFrame::ForAllObjects(GetFrame(), &CollisionOnly, nullptr);
  }
}

void PProxymitySensor::BuildCollisionClump() {
  const PMatrix world = GetWorldMatrix();
  // The sphere lies in the clump frame's space, which takes the sensor's place, so it covers
  // the sensor's world box.
  RpClump* clump = RpClump::CreateWithSphere(m_box.GetCentre(), m_box.GetRadius());
  // On failure m_clump stays null, so a later InitOnce tries again.
  if (clump == nullptr) {
    PENGINE_ERROR("proximity sensor '%s': no memory for its collision sphere", GetName());
    return;
  }
  RwFrame* frame = RpClump::GetFrame(clump);
  // For example, a box centred at x = 1 on an unrotated, unscaled sensor standing at x = 10 gives
  // a sphere around x = 11.
  RwFrame::Transform(frame, world, 0);
  RebindFrame(frame, 0);
  // The clump and its atomics carry the sensor as user data, and the atomics also its kind, so a
  // collision hit on either can be traced back here.
  clump->SetUserData(this);
  for (RwShape* shape : frame->GetShapes()) {
    if (shape->GetType() == RwShape::kKindAtomic) {
      shape->SetUserData(this);
      static_cast<RpAtomic*>(shape)->SetOwnerKind(kAtomicKind);
    }
  }
  m_clump = clump;
  ProximityLevel().AddToCollisionWorld(clump);
}

void PProxymitySensor::InitOnce(PDNode* group) {
  PObject::InitOnce(group);
  // The sensor's own parent group wins; the group passed in serves only when there is none.
  PDNode* parent = GetParentGroup() != nullptr ? GetParentGroup() : group;
  PGroup* parentGroup = parent != nullptr && parent->IsOfType(PGroup::s_typeId)
                            ? static_cast<PGroup*>(parent)
                            : nullptr;
  if (parentGroup != nullptr) {
    PNodeHandleArray<PObject>* sensors = parentGroup->GetProximitySensors();
    // The check keeps the sensor from being listed twice if initialisation runs again.
    if (!sensors->Contains(this)) {
      sensors->Add(this);
    }
    if (parentGroup->GetCharacter() != nullptr) {
      if (PShape* shape = GetShape()) {
        m_box = *shape->GetLocalBoundingBox();
        m_box.UpdateSphere();
      }
      SetWorldBoxDirtyUpward();
    }
  }
  // This works on the frame held now, before BuildCollisionClump replaces it with the clump's
  // frame.
  MakeAtomicsCollisionOnly();
  if (m_clump == nullptr && parent != nullptr && ProximityLevel().IsLayer(parent)) {
    BuildCollisionClump();
  }
  // A sensor named "gate" looks for a level object named "gate_marker".
  PString markerName(GetName());
  markerName += kMarkerSuffix;
  m_marker = ProximityLevel().GetLevelObjectByName(markerName.c_str());
  if (PObject* marker = m_marker.Get()) {
    // The marker is matched at once, because SetVisible returns early when the value does not
    // change and would not correct a difference.
    marker->SetVisible(GetVisible());
  }
}

void PProxymitySensor::SetVisible(int visible) {
  if (visible == GetVisible()) {
    return;
  }
  PObject::SetVisible(visible);
  if (PObject* marker = m_marker.Get()) {
    marker->SetVisible(visible);
  }
  if (visible == 0) {
    // Hiding only raises the flag and tells no listener; it stays raised until Leave clears it.
    m_leavePending = 1;
  } else if (GetShape() != nullptr) {
    MakeAtomicsCollisionOnly();
  }
}

bool PProxymitySensor::IgnoredInReplay() const {
  return m_reactInReplay == 0 && IsLevelReplayMode();
}

void PProxymitySensor::Enter(PPlayerProxInfo* info) {
  if (info == nullptr || IgnoredInReplay()) {
    return;
  }
  // The info is filed before anyone is told, so a listener that asks IsInside during OnEnter
  // already gets true.
  m_inside.Add(info);
  info->SetCurrentSensor(this);
  Notify(m_listeners, m_eventListeners, info, true, this);
}

void PProxymitySensor::Leave(PPlayerProxInfo* info) {
  if (info != nullptr && !IgnoredInReplay()) {
    info->SetCurrentSensor(this);
    Notify(m_listeners, m_eventListeners, info, false, this);
  }
  // Removal comes after the notification, so listeners still find the info inside during OnLeave.
  // It also runs when the replay check silenced the notification, which keeps the list from
  // holding infos that have left.
  m_inside.Remove(info);
  m_leavePending = 0;
}

void PProxymitySensor::RegisterListener(PDNode* node) {
  if (node != nullptr) {
    m_eventListeners.Append(node);
  }
}

void PProxymitySensor::DeregisterListener(PDNode* node) { m_eventListeners.Remove(node); }

// --- PProxyFullInstanceData ---

PProxyFullInstanceData::~PProxyFullInstanceData() {
  if (m_sensor != nullptr) {
    m_sensor->GetFullInstanceData().Remove(this);
  }
}

void PProxyFullInstanceData::Bind(PObject* charRef, PProxymitySensor* sensor) {
  // The instance leaves its old sensor's list before joining the new one, so at most one sensor
  // will delete it. Binding to a null sensor detaches it, and no sensor deletes it from then on.
  if (m_sensor != nullptr) {
    m_sensor->GetFullInstanceData().Remove(this);
  }
  m_charRef = charRef;
  m_sensor = sensor;
  if (sensor != nullptr) {
    sensor->GetFullInstanceData().Add(this);
  }
}

void PProxyFullInstanceData::Enter(PPlayerProxInfo* info) {
  if (info == nullptr || (m_reactInReplay == 0 && IsLevelReplayMode())) {
    return;
  }
  m_inside.Add(info);
  info->SetCurrentSensor(nullptr);
  // Event nodes receive the shared sensor as sender, not this instance, and null when the instance
  // is unbound.
  Notify(m_listeners, m_eventListeners, info, true, m_sensor);
}

void PProxyFullInstanceData::Leave(PPlayerProxInfo* info) {
  if (info == nullptr || (m_reactInReplay == 0 && IsLevelReplayMode())) {
    return;
  }
  info->SetCurrentSensor(nullptr);
  Notify(m_listeners, m_eventListeners, info, false, m_sensor);
  m_inside.Remove(info);
}

bool PProxyFullInstanceData::Overlaps(const PBoundingBox& box) {
  PObject* charRef = m_charRef.Get();
  if (m_sensor == nullptr || charRef == nullptr) {
    return false;
  }
  const PBoundingBox& world = *m_sensor->GetWorldBoundingBox();
  const PMatrix& matrix = charRef->GetWorldMatrix();
  PBoundingBox moved;
  // All eight corners are moved and a new axis-aligned box is put around them, since two corners
  // are not enough under rotation. A box from -1 to 1 in x and y, turned 45 degrees about z,
  // becomes about -1.41 to 1.41, so the test can report an overlap slightly outside the turned
  // box.
  for (int i = 0; i < 8; ++i) {
    PVec3 corner = world.GetCorner(i);
    Vec3TransformPoint(corner, corner, matrix);
    // The first corner starts the box afresh, so no earlier content of moved widens the result.
    if (i == 0) {
      moved.SetPoint(corner);
    } else {
      moved.AddPoint(corner);
    }
  }
  moved.UpdateSphere();
  return moved.Intersects(box);
}

void PProxyFullInstanceData::RegisterEventListener(PDNode* node) {
  if (node != nullptr) {
    m_eventListeners.Append(node);
  }
}

void PProxyFullInstanceData::DeregisterEventListener(PDNode* node) {
  m_eventListeners.Remove(node);
}
