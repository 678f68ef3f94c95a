/*
 * Places an object in the scene by holding its pose twice, as position, rotation and scale fields
 * and as the modelling matrix of a render frame. Setters write the fields, then the matrix, and
 * UpdateFrame marks the world boxes dirty; SyncFromFrame goes the other way after loading or a raw
 * matrix write. InitOnce gives the object a slot in its group's dirty-flag list, ahead of its
 * descendants' slots, and GetWorldBoundingBox rebuilds the box when that flag is set. Most other
 * methods recurse through the child-object list, which is kept apart from node parenthood.
 */
#include "scene/nodes/PObject.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/MemMgr/MemMgr.h"
#include "core/PString.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/TorvaMaster.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwShape.h"
#include "scene/nodes/PCloneTarget.h"
#include "scene/nodes/PGroupCalls.h"
#include "scene/nodes/PShape.h"

PNODE_DESCRIPTION(PObject) {
  static PVec3 WorldPosition(PObject & o) { return o.GetWorldPositionValue(); }
  static PVec3 Position(PObject & o) { return o.GetPosition(); }
  // By-value forms of the const-reference setters, for the script rows.
  static void SetPositionValue(PObject & o, PVec3 p) { o.SetPosition(p); }
  static void SetScaleValue(PObject & o, PVec3 s) { o.SetScale(s); }
  static PVec3 Scale(PObject & o) { return o.GetScale(); }
  static PQuat Rotation(PObject & o) { return o.GetRotation(); }
  static void SetRotationValue(PObject & o, PQuat q) { o.SetRotation(q); }
  static void SetQuaternionValue(PObject & o, PQuat q) { o.SetQuaternion(q); }

  static constexpr PClassRow kRows[] = {
      Attr::Quat<&PObject::GetRotation, &PObject::SetRotation>("Rotation"),
      Attr::Vec3<&PObject::GetPosition, &PObject::SetPosition>("Position"),
      Attr::Vec3<&PObject::GetScale, &PObject::SetScale>("Scale"),
      Attr::Bool<&PObject::GetVisible, &PObject::SetVisible>("Visible"),
      Attr::Node<&PObject::GetShape>("Shape"),
      Script::Action<&PObject::CopyTransformation>("CopyTransformation"),
      Script::Action<&PObject::SetVisibleIncludeChilds>("SetVisibleIncludeChilds"),
      Script::Method<&WorldPosition>("GetWorldPosition"),
      Script::Method<&Position>("GetPosition"),
      Script::Action<&SetPositionValue>("SetPosition"),
      Script::Action<&SetScaleValue>("SetScale"),
      Script::Method<&Scale>("GetScale"),
      Script::Method<&Rotation>("GetRotation"),
      Script::Action<&SetRotationValue>("SetRotation"),
      Script::Method<&Rotation>("GetQuaternion"),
      Script::Action<&SetQuaternionValue>("SetQuaternion"),
      Script::Action<&PObject::SetYAxisRotation>("SetYAxisRotation"),
      Script::Method<&PObject::GetShape>("GetShape"),
      Script::Method<&PObject::GetParentObject>("GetParent"),
      Script::Action<&PObject::SetVisible>("SetVisible"),
      Script::Method<&PObject::GetVisible>("GetVisible"),
      Script::Method<&PObject::GetStatic>("GetStatic"),
      Script::Action<&PObject::SetStatic>("SetStatic"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Object",
      .rows = kRows,
  };
};
PNODE_DEFINE(PObject);

// ---------------------------------------------------------------------------------------
// The dirty-flag list

PDirtyFlagList::~PDirtyFlagList() {
  std::free(m_dirty);
  std::free(m_descendants);
}

// Returns the new slot's index, or -1 when memory runs out. Capacity goes 1, 2, 4, 8. If only the
// second array fails to grow, m_capacity keeps its old value, which both arrays still satisfy, so
// a later call can simply try again.
int PDirtyFlagList::Append(std::uint8_t dirty, int count) {
  if (m_count == m_capacity) {
    const int capacity = m_capacity == 0 ? 1 : m_capacity * 2;
    // The result goes through a local because a failed realloc returns null and leaves the old
    // block alive.
    auto* flags = static_cast<std::uint8_t*>(std::realloc(m_dirty, size_t(capacity)));
    if (flags == nullptr) {
      return -1;
    }
    m_dirty = flags;
    auto* counts = static_cast<int*>(std::realloc(m_descendants, sizeof(int) * size_t(capacity)));
    if (counts == nullptr) {
      return -1;
    }
    m_descendants = counts;
    m_capacity = capacity;
  }
  m_dirty[m_count] = dirty;
  m_descendants[m_count] = count;
  return m_count++;
}

// Both ends are inclusive and clamped to the list: with 5 slots, Fill(3, 7) marks 3 and 4. An
// empty list makes last -1, so nothing is written.
void PDirtyFlagList::Fill(int first, int last) {
  if (first < 0) {
    first = 0;
  }
  if (last >= m_count) {
    last = m_count - 1;
  }
  if (last >= first) {
    std::memset(m_dirty + first, 1, size_t(last - first + 1));
  }
}

// ---------------------------------------------------------------------------------------
// Life cycle

namespace {

// The identity for objects without a frame.
const PMatrix& IdentityMatrix() {
  static const PMatrix identity = [] {
    PMatrix m;
    MatrixIdentity(m);
    return m;
  }();
  return identity;
}

// The rotation SyncFromFrame reads from the identity: the quaternion of its normalised axes.
const PQuat& IdentityRotation() {
  static const PQuat rotation = [] {
    PMatrix m = IdentityMatrix();
    for (int row = 0; row < 3; ++row) {
      // Rows start four floats apart; the vector view covers the first three and leaves the fourth
      // untouched.
      PVec3& axis = *reinterpret_cast<PVec3*>(&m.m[row * 4]);
      Vec3Normalize(axis, axis);
    }
    PQuat q;
    QuatFromMatrix(q, m);
    return q;
  }();
  return rotation;
}

// The frame's owner: its user pointer (RwFrame's own GetUserData is its user-data chain).
void* FrameOwner(RwFrame* frame) { return static_cast<RwObject*>(frame)->GetUserData(); }

int CameraTypeId() { return GetNodeFactory()->FindTypeId("PCamera"); }

// Normalises the right, up and at rows of m and multiplies them by the scale factors.
// A unit row and a base scale of 1 take the short way: x / 1 is x, so the result is the same.
// Always inline: right after a matrix build the rows then come from registers, not from
// stores just made.
[[gnu::always_inline]] inline void ScaleAxes(PMatrix& m, const PVec3& scale, const PVec3& base,
                                             bool normalise) {
  // The written scale is relative to the base: scale 2 over base 4 multiplies the row by 0.5.
  auto factor = [](float s, float b) { return b == 1.0f ? s : s / b; };
  const float factors[3] = {factor(scale.x, base.x), factor(scale.y, base.y),
                            factor(scale.z, base.z)};
  for (int row = 0; row < 3; ++row) {
    PVec3& axis = *reinterpret_cast<PVec3*>(&m.m[row * 4]);
    // Normalising strips the scale a row already carries. Without it, setting scale 2 twice over
    // base 1 would leave the row at length 4. Rows fresh from a quaternion carry none, so
    // SetQuaternion passes false.
    if (normalise && Vec3LengthSquared(axis) != 1.0f) {
      Vec3Normalize(axis, axis);
    }
    if (factors[row] != 1.0f) {
      Vec3Scale(axis, axis, factors[row]);
    }
  }
}

}  // namespace

PObject::PObject() = default;

// Derived classes inherit these operators, so size can be larger than sizeof(PObject); it is
// handed to the block cache on both allocation and release.
void* PObject::operator new(std::size_t size) {
  return PHeapBlockCache<sizeof(PObject)>::AllocSized(size, false);
}

void* PObject::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return PHeapBlockCache<sizeof(PObject)>::AllocSized(size, true);
}

void PObject::operator delete(void* block, std::size_t size) noexcept {
  PHeapBlockCache<sizeof(PObject)>::FreeSized(block, size);
}

PObject::~PObject() {
  // Leaves the child-object list that holds it: its parent's, or the one it was moved into
  // (one in several lists leaves its parent's). Looked for from the back, where a parent
  // deleting its children finds it.
  if (PObject* list = m_listedMany ? m_parentObject : m_listedIn) {
    PBaseArray<PObject>& siblings = list->m_childObjects;
    for (int i = siblings.GetCount() - 1; i >= 0; --i) {
      if (siblings[i] == this) {
        siblings.RemoveAt(i);
        break;
      }
    }
  }
  m_parentObject = nullptr;
  // Child objects go first: their frames may hang in this object's frame tree.
  while (!m_childObjects.IsEmpty()) {
    PObject* child = m_childObjects[m_childObjects.GetCount() - 1];
    // A child whose node parent is this object is deleted, and its destructor takes the entry out
    // of the list, which moves the loop on. A child that is merely listed here survives, so its
    // links back to this object are cleared.
    if (child->GetParent() == this) {
      delete child;  // leaves both child lists
    } else {
      m_childObjects.RemoveAt(m_childObjects.GetCount() - 1);
      child->m_parentObject = nullptr;
      child->Unlisted(this);
    }
  }
  // The shape goes while the frame still exists, since SetShape may have tied its atomic to that
  // frame.
  delete m_shape;
  m_shape = nullptr;
  ReleaseFrame();
}

void PObject::ReleaseFrame() {
  if (m_frame == nullptr) {
    return;
  }
  // Another object may have claimed the frame through SetFrame since; its user pointer must then
  // stay.
  if (FrameOwner(m_frame) == this) {
    m_frame->SetUserData(nullptr);
  }
  // A frame linked under a parent frame is released with that tree.
  if (m_ownsFrame != 0 && m_frame->GetParent() == nullptr) {
    RwFrame::Destroy(m_frame);
  }
  m_frame = nullptr;
}

void PObject::FinalCleanup() {
  PDNode::FinalCleanup();
  if (m_shape != nullptr) {
    m_shape->FinalCleanup();
  }
}

// ---------------------------------------------------------------------------------------
// Frame and transform

void PObject::RebindFrame(RwFrame* frame, int owns) {
  ReleaseFrame();
  // Set only now, because ReleaseFrame reads the old flag to decide whether the old frame is
  // destroyed.
  m_ownsFrame = owns;
  SetFrame(frame);
}

// Neither releases the frame held before nor changes m_ownsFrame; RebindFrame does both.
void PObject::SetFrame(RwFrame* frame) {
  m_frame = frame;
  if (frame != nullptr) {
    frame->SetUserData(this);
  }
}

// Call it only while the object has no frame, as m_frame is overwritten without a release. Under a
// parent with a frame the new one joins that tree and is not owned; otherwise this object owns it.
void PObject::CreateFrame() {
  RwFrame* frame = RwFrame::Create();
  if (frame == nullptr) {
    PENGINE_ERROR("object '%s': no memory for its frame", GetName());
    return;
  }
  frame->SetUserData(this);
  m_frame = frame;
  if (m_parentObject != nullptr && m_parentObject->m_frame != nullptr) {
    RwFrame::AddChild(m_parentObject->m_frame, frame);
    m_ownsFrame = 0;
  } else {
    m_ownsFrame = 1;
  }
  for (PObject* child : m_childObjects) {
    // Child frames made before this one had nothing to hang from and are linked now; those already
    // in a tree stay there.
    if (child->m_frame != nullptr && child->m_frame->GetParent() == nullptr) {
      RwFrame::AddChild(frame, child->m_frame);
    }
  }
}

PVec3 PObject::LocalPosition() const {
  // Without a parent object the frame offsets play no part. With one, position 5, own offset 2 and
  // parent offset 3 give 5 + 2 - 3 = 4.
  if (m_parentObject == nullptr) {
    return m_position;
  }
  PVec3 local = m_position;
  if (m_frame != nullptr) {
    Vec3Add(local, m_frame->GetOffset(), m_position);
  }
  if (m_parentObject->m_frame != nullptr) {
    Vec3Sub(local, local, m_parentObject->m_frame->GetOffset());
  }
  return local;
}

void PObject::BuildMatrix(bool normalise) {
  // Needs a frame; callers test for one first.
  PMatrix& m = m_frame->GetModelling();
  // The unit quaternion with unit scales (objects placed without a turn) builds the identity:
  // its rows are of unit length and scaled by 1, so it is copied.
  static constexpr float kUnit[] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  const float transform[] = {m_rotation.x,  m_rotation.y, m_rotation.z, m_rotation.w,
                             m_scale.x,     m_scale.y,    m_scale.z,    m_baseScale.x,
                             m_baseScale.y, m_baseScale.z};
  // The order of the ten values must match kUnit. The comparison is bitwise, so a component of -0
  // misses the short way and the matrix is built in full.
  if (std::memcmp(transform, kUnit, sizeof kUnit) == 0) {
    m = IdentityMatrix();
    m.GetPos() = LocalPosition();
    return;
  }
  QuatToMatrix(m_rotation, m);
  ScaleAxes(m, m_scale, m_baseScale, normalise);  // the rows straight from the rotation
  m.GetPos() = LocalPosition();
}

// Rewrites only the translation of the matrix; its rotated and scaled rows stay as they are.
void PObject::SetPosition(const PVec3& position) {
  m_position = position;
  if (m_frame == nullptr) {
    return;
  }
  m_frame->GetModelling().GetPos() = LocalPosition();
  UpdateFrame();
}

void PObject::SetQuaternion(const PQuat& rotation) {
  m_rotation = rotation;
  if (m_frame == nullptr) {
    return;
  }
  BuildMatrix(false);
  UpdateFrame();
}

void PObject::SetScale(const PVec3& scale) {
  // Unlike position and rotation, a scale given without a frame is not stored.
  if (m_frame == nullptr) {
    return;
  }
  m_scale = scale;
  ScaleAxes(m_frame->GetModelling(), m_scale, m_baseScale, true);
  UpdateFrame();
}

void PObject::SetRotationAndPosition(const PQuat& rotation, const PVec3& position) {
  m_rotation = rotation;
  m_position = position;
  if (m_frame == nullptr) {
    return;
  }
  PMatrix& m = m_frame->GetModelling();
  // The rows are written without any scale; m_scale is not touched and returns to the matrix with
  // the next SetScale or BuildMatrix.
  QuatToMatrix(m_rotation, m);
  m.GetPos() = LocalPosition();
  UpdateFrame();
}

void PObject::SetRotationPositionScale(const PQuat& rotation, const PVec3& position,
                                       const PVec3& scale) {
  m_rotation = rotation;
  m_position = position;
  m_scale = scale;
  if (m_frame == nullptr) {
    return;
  }
  BuildMatrix(true);
  UpdateFrame();
}

void PObject::SetYAxisRotation(float angle) {
  PMatrix m;
  MatrixRotationY(m, angle);
  PQuat q;
  QuatFromMatrix(q, m);
  SetQuaternion(q);
}

void PObject::SetRotationMatrix(const PMatrix& matrix) {
  PQuat q;
  QuatFromMatrix(q, matrix);
  SetQuaternion(q);
}

void PObject::SetWorldPosition(const PVec3& point) {
  PVec3 p = point;
  // Only a frame that follows its parent is posed relative to it, so just then the point passes
  // through the inverse of the parent's world matrix. With a parent moved by 10 along x and not
  // turned or scaled, world x 12 becomes 2.
  if (m_parentObject != nullptr && m_frame != nullptr && m_frame->GetFollowParent() != 0) {
    PMatrix inverse;
    MatrixInvertAffine(inverse, m_parentObject->GetWorldMatrix());
    Vec3TransformPoint(p, point, inverse);
  }
  SetPosition(p);
}

void PObject::SetLocalMatrix(const PMatrix& matrix) {
  if (m_frame == nullptr) {
    return;
  }
  m_frame->GetModelling() = matrix;
  RwFrame::UpdateObjects(m_frame);
  // The raw matrix bypassed the fields, so position and rotation are read back from it.
  SyncFromFrame();
}

void PObject::SyncFromFrame() {
  if (m_frame == nullptr) {
    return;
  }
  // Works on a copy: normalising the rows takes the scale out before the quaternion is made, while
  // the frame's own matrix keeps it.
  PMatrix m = m_frame->GetModelling();
  m_position = m.GetPos();
  if (std::memcmp(&m, &IdentityMatrix(), sizeof m) == 0) {
    // A new frame's matrix: the same rotation without the square roots.
    m_rotation = IdentityRotation();
  } else {
    for (int row = 0; row < 3; ++row) {
      PVec3& axis = *reinterpret_cast<PVec3*>(&m.m[row * 4]);
      Vec3Normalize(axis, axis);
    }
    QuatFromMatrix(m_rotation, m);
  }
  if (m_baseScale.x != 1.0f || m_baseScale.y != 1.0f || m_baseScale.z != 1.0f) {
    // Here scale equals base, so the factor is 1: with base 2 the rows are normalised and
    // multiplied by 2 / 2, which leaves them at unit length, and m_scale becomes 2.
    SetScale(m_baseScale);
  }
  UpdateFrame();
}

const PMatrix& PObject::GetWorldMatrix() {
  return m_frame != nullptr ? RwFrame::GetWorldMatrix(m_frame) : IdentityMatrix();
}

void PObject::SetFollowParent(int flag) {
  if (m_frame == nullptr || flag == m_frame->GetFollowParent()) {
    return;
  }
  m_frame->SetFollowParent(flag);
  // The modelling matrix is unchanged, but the world pose it leads to is not, so the frame and the
  // world boxes are both marked.
  RwFrame::SetDirty(m_frame, 1);
  SetWorldBoxDirty();
}

void PObject::UpdateFrame() {
  if (m_frame != nullptr) {
    RwFrame::UpdateObjects(m_frame);
  }
  SetWorldBoxDirty();
}

void PObject::CopyTransformation(PObject* other) {
  if (other == nullptr) {
    return;
  }
  m_rotation = other->m_rotation;
  m_position = other->m_position;
  m_scale = other->m_scale;
  m_baseScale = other->m_baseScale;
  // The other frame's matrix is taken as it stands instead of being rebuilt from the copied
  // fields. When either object lacks a frame, only the fields are copied.
  if (m_frame != nullptr && other->m_frame != nullptr) {
    RwFrame::Transform(m_frame, other->m_frame->GetModelling(), 0);
  }
  UpdateFrame();
}

void PObject::LookAt(const PVec3& point, int level) {
  PVec3 d;
  Vec3Sub(d, point, GetWorldPositionValue());
  if (level != 0) {
    // Dropping the height difference keeps the at axis horizontal, so the object turns without
    // tilting.
    d.y = 0.0f;
  }
  // Written as a negated comparison so that NaN returns here as well as a zero distance, which has
  // no direction.
  if (!(Vec3LengthSquared(d) > 0.0f)) {
    return;
  }
  PMatrix m;
  MatrixIdentity(m);
  PVec3& right = *reinterpret_cast<PVec3*>(&m.m[0]);
  PVec3& up = m.GetUp();
  PVec3& at = m.GetAt();
  Vec3Normalize(at, d);
  const PVec3 yAxis{0.0f, 1.0f, 0.0f};
  // For a target straight along +z, y cross z gives +x as right, and z cross x gives +y as up: the
  // identity.
  Vec3Cross(right, yAxis, at);
  Vec3Normalize(right, right);
  Vec3Cross(up, at, right);
  Vec3Normalize(up, up);
  PQuat q;
  QuatFromMatrix(q, m);
  SetQuaternion(q);
}

void PObject::LookAtObject(PObject* other, int level) {
  if (other != nullptr) {
    LookAt(other->GetWorldPositionValue(), level);
  }
}

void PObject::SetStatic(int flag) {
  m_static = flag;
  for (PObject* child : m_childObjects) {
    child->SetStatic(flag);
  }
}

// ---------------------------------------------------------------------------------------
// Boxes

PDirtyFlagList* PObject::GroupDirtyList() {
  // Null means the object keeps its dirty state in m_worldBoxDirty, either because it has no slot
  // or because its group has no list.
  return m_dirtyListIndex >= 0 ? PGroupCalls::DirtyFlagList(GetParentGroup()) : nullptr;
}

bool PObject::IsWorldBoxDirty() const {
  PDirtyFlagList* list =
      m_dirtyListIndex >= 0
          ? PGroupCalls::DirtyFlagList(const_cast<PObject*>(this)->GetParentGroup())
          : nullptr;
  // The slot was given out during InitOnce and is checked against the list of the current group,
  // which may be shorter; if it does not fit, the object's own flag counts.
  if (list != nullptr && m_dirtyListIndex < list->GetCount()) {
    return list->GetDirty(m_dirtyListIndex) != 0;
  }
  return m_worldBoxDirty != 0;
}

void PObject::SetWorldBoxDirty() {
  PDirtyFlagList* list = GroupDirtyList();
  if (list == nullptr) {
    m_worldBoxDirty = 1;
    // Without a list the flags lie in the objects themselves, so the descendants have to be
    // visited one by one.
    for (PObject* child : m_childObjects) {
      child->SetWorldBoxDirty();
    }
    return;
  }
  const int i = m_dirtyListIndex;
  if (i < list->GetCount()) {
    // Descendants hold the slots right after their ancestor's, so one fill covers the subtree:
    // slot 3 with 4 descendants marks 3 to 7.
    list->Fill(i, i + list->GetDescendants(i));
  }
}

void PObject::SetWorldBoxDirtyUpward() {
  // Marks this object and its ancestors, each alone; siblings along the way keep their flags.
  for (PObject* o = this; o != nullptr; o = o->m_parentObject) {
    PDirtyFlagList* list = o->GroupDirtyList();
    if (list != nullptr && o->m_dirtyListIndex < list->GetCount()) {
      list->SetDirty(o->m_dirtyListIndex, 1);
    } else {
      o->m_worldBoxDirty = 1;
    }
  }
}

// Unless frozen, the box is rebuilt on each call from the shape and, recursively, from the child
// objects, so calls on large trees cost accordingly. The pointer leads to a member that the next
// rebuild overwrites.
PBoundingBox* PObject::GetLocalBoundingBox() {
  if (m_localBoxFrozen != 0) {
    return &m_localBox;
  }
  m_localBox.Clear();
  if (m_shape != nullptr) {
    PBoundingBox* shapeBox = m_shape->GetLocalBoundingBox();
    // A shape box of radius 0 is left out, so an empty shape does not pull the object's origin
    // into the box.
    if (shapeBox != nullptr && shapeBox->GetRadius() > 0.0f) {
      m_localBox.Merge(*shapeBox);
    }
  }
  for (PObject* child : m_childObjects) {
    PBoundingBox* childBox = child->GetLocalBoundingBox();
    if (child->m_frame == nullptr) {
      m_localBox.MergeTransformed(IdentityMatrix(), *childBox);
    } else if (child->m_frame->GetFollowParent() != 0 || m_frame == nullptr) {
      m_localBox.MergeTransformed(child->m_frame->GetModelling(), *childBox);
    } else {
      // A child that does not follow this frame is posed in the world: its pose seen from here.
      PMatrix inverse;
      PMatrix local;
      MatrixInvertAffine(inverse, GetWorldMatrix());
      MatrixMultiply4x4(inverse, child->m_frame->GetModelling(), local);
      m_localBox.MergeTransformed(local, *childBox);
    }
  }
  m_localBox.UpdateSphere();
  return &m_localBox;
}

void PObject::SetLocalBoxFrozen(int flag) {
  if (flag != 0) {
    // The flag is lifted first, because GetLocalBoundingBox would otherwise return the old frozen
    // box instead of building the one to freeze.
    m_localBoxFrozen = 0;
    GetLocalBoundingBox();
  }
  m_localBoxFrozen = flag;
}

PBoundingBox* PObject::GetWorldBoundingBox() {
  if (!IsWorldBoxDirty()) {
    return &m_worldBox;
  }
  m_worldBox.Clear();
  if (m_boxAroundPosition != 0) {
    // This box is centred on the position and grown by half the local radius, 4 for a radius of 8,
    // so turning the object does not change its extent.
    const float half = GetLocalBoundingBox()->GetRadius() * 0.5f;
    m_worldBox.SetPoint(GetWorldPositionValue());
    m_worldBox.Grow(half);
    m_worldBox.UpdateSphere();
  } else {
    PBoundingBox local = *GetLocalBoundingBox();
    m_worldBox.MergeTransformed(GetWorldMatrix(), local);
  }
  // The flag is cleared once the box is complete, and in the same place where IsWorldBoxDirty
  // looks for it.
  PDirtyFlagList* list = GroupDirtyList();
  if (list != nullptr && m_dirtyListIndex < list->GetCount()) {
    list->SetDirty(m_dirtyListIndex, 0);
  } else {
    m_worldBoxDirty = 0;
  }
  return &m_worldBox;
}

void PObject::CollectBounds(PBoundingBox* box) {
  for (PObject* child : m_childObjects) {
    // A hidden child object keeps its whole subtree out. At this level nothing is merged into the
    // box; the call is only passed down.
    if (child->GetVisible() != 0) {
      child->CollectBounds(box);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Visibility, children and the skeleton recursions

void PObject::SetVisible(int visible) {
  // Repeating a value throws no event and does not reach the shape. The integers are compared as
  // they are, so going from 1 to 2 counts as a change.
  if (visible == m_visible) {
    return;
  }
  m_visible = visible;
  if (m_shape != nullptr) {
    m_shape->SetVisible(visible);
  }
  if (HasEventIdListeners(eObjectEvent::eVisibilityChanged)) {
    ThrowEventId(eObjectEvent::kGroupId, eObjectEvent::eVisibilityChanged, this, nullptr);
  }
}

void PObject::SetVisibleIncludeChilds(int visible) {
  SetVisible(visible);
  // The descent goes on even when the own flag did not change, which brings children that were set
  // on their own back in line.
  for (PObject* child : m_childObjects) {
    child->SetVisibleIncludeChilds(visible);
  }
}

void PObject::VisitVisibleShapes(void* a, void* b) {
  // Hidden ends the walk for the whole subtree, including children whose own flag is on.
  if (GetVisible() == 0) {
    return;
  }
  if (m_shape != nullptr) {
    m_shape->VisibleShapeHook(a, b);
  }
  for (PObject* child : m_childObjects) {
    child->VisitVisibleShapes(a, b);
  }
}

// This and the three recursions after it do nothing for the object itself; they carry the call
// down to child objects whose classes override it.
void PObject::ResetToRestPose() {
  for (PObject* child : m_childObjects) {
    child->ResetToRestPose();
  }
}

void PObject::CreateMirrorHelpers() {
  for (PObject* child : m_childObjects) {
    child->CreateMirrorHelpers();
  }
}

void PObject::BindSkinMatrices(PSkinPalette* palette) {
  for (PObject* child : m_childObjects) {
    child->BindSkinMatrices(palette);
  }
}

void PObject::BindSkinMatricesFrom(PSkinPalette* palette, PDNode* group) {
  for (PObject* child : m_childObjects) {
    child->BindSkinMatricesFrom(palette, group);
  }
}

// The matrix is handed on unchanged: this object's own pose is not multiplied in.
void PObject::UpdateSkinMatrices(const PMatrix* matrix, int flag) {
  UpdateChildSkinMatrices(matrix, flag);
}

void PObject::UpdateChildSkinMatrices(const PMatrix* matrix, int flag) {
  for (PObject* child : m_childObjects) {
    child->UpdateSkinMatrices(matrix, flag);
  }
}

void PObject::UpdateMirroredChildSkinMatrices(const PMatrix* mirroredMatrix, int flag,
                                              const PMatrix* plainMatrix) {
  for (PObject* child : m_childObjects) {
    if (child->GetMirrorHelper() != nullptr) {
      child->UpdateSkinMatrices(plainMatrix, flag);
    } else {
      child->UpdateSkinMatrices(mirroredMatrix, 0);
    }
  }
}

// Returns 1 for the name "scale" even when the data is refused, so the caller does not go on
// looking. An accepted value only sets m_baseScale; the matrix follows in the SyncFromFrame call
// that InitOnce makes next.
int PObject::ReadUserData(RpUserDataArray* array, const char* name) {
  if (name == nullptr || std::strcmp(name, "scale") != 0) {
    return 0;
  }
  // A scale is three floats; an array that holds fewer (or no floats) sets none. One left
  // empty by a refused read was logged there.
  if (RpUserDataArray::GetFormat(array) != RpUserDataArray::kFormatFloat ||
      RpUserDataArray::GetCount(array) < 3) {
    if (RpUserDataArray::GetCount(array) > 0) {
      PENGINE_ERROR("object '%s': user data 'scale' does not hold three floats; ignored",
                    GetName());
    }
    return 1;
  }
  m_baseScale = PVec3{RpUserDataArray::GetFloat(array, 0), RpUserDataArray::GetFloat(array, 1),
                      RpUserDataArray::GetFloat(array, 2)};
  return 1;
}

void PObject::ChildObjectsHook() {
  for (PObject* child : m_childObjects) {
    child->ChildObjectsHook();
  }
}

void PObject::AddChild(PDNode* child) {
  PDNode::AddChild(child);
  // The base call may have left the child elsewhere, so the parent is checked before linking.
  // Children that are no PObject stay plain nodes without an entry in the child-object list.
  if (child == nullptr || child->GetParent() != this || !child->IsOfType(PObject::s_typeId)) {
    return;
  }
  auto* object = static_cast<PObject*>(child);
  ListChildObject(object);
  object->m_parentObject = this;
  object->SetWorldBoxDirty();
  // The parent's own initialisation is over and will not reach a late child, so both passes run
  // here. The parent link is set before them because CreateFrame uses it.
  if (IsInitialized() && !object->IsInitialized()) {
    object->InitOnce(GetParentGroup());
    object->PostInitOnce(GetParentGroup());
  }
  // A frame that InitOnce just made already hangs under the parent's; this links a frame the child
  // brought along.
  if (object->m_frame != nullptr && object->m_frame->GetParent() == nullptr && m_frame != nullptr) {
    RwFrame::AddChild(m_frame, object->m_frame);
  }
}

int PObject::RemoveChild(PDNode* child) {
  const int index = PDNode::RemoveChild(child);
  if (child != nullptr && child->IsOfType(PObject::s_typeId)) {
    auto* object = static_cast<PObject*>(child);
    // The cheap test spares a search through the list when the object cannot be in it.
    if (object->IsListedIn(this) && m_childObjects.Remove(object) != 0) {
      object->Unlisted(this);
      if (object->m_parentObject == this) {
        object->m_parentObject = nullptr;
      }
    }
  }
  return index;
}

// With m_listedMany set this means "perhaps", so a caller that needs certainty still has to search
// the list.
bool PObject::IsListedIn(const PObject* list) const { return m_listedIn == list || m_listedMany; }

void PObject::Unlisted(const PObject* list) {
  // Once an object has been in several lists, m_listedIn no longer tells where it remains, so it
  // is left alone and the flag stays set.
  if (m_listedIn == list && !m_listedMany) {
    m_listedIn = nullptr;
  }
}

void PObject::ListChildObject(PObject* object) {
  if (object == nullptr) {
    return;
  }
  // The common case needs no search. Listing in A sets m_listedIn to A; listing in B as well sets
  // m_listedMany and moves m_listedIn to B; listing in A again then finds the entry by searching
  // and adds no duplicate.
  if (object->m_listedIn == this && !object->m_listedMany) {
    return;
  }
  if (object->m_listedMany) {
    if (m_childObjects.IndexOf(object) >= 0) {
      return;
    }
  } else if (object->m_listedIn != nullptr) {
    object->m_listedMany = true;  // kept in another list as well
  }
  m_childObjects.Add(object);
  object->m_listedIn = this;
}

void PObject::TakeChildObjects(PArray<PObject>& out) {
  out.Clear();
  for (PObject* child : m_childObjects) {
    out.Add(child);
    // Only the list membership ends; the child keeps its m_parentObject.
    child->Unlisted(this);
  }
  m_childObjects.Clear();
}

// ---------------------------------------------------------------------------------------
// Initialisation

void PObject::InitOnce(PDNode* group) {
  // User data comes before SyncFromFrame, which applies the base scale read here. The loop stops
  // at the first array that is accepted.
  if (m_frame != nullptr) {
    const int count = RwFrame::GetUserDataArrayCount(m_frame);
    for (int i = 0; i < count; ++i) {
      RpUserDataArray* array = RwFrame::GetUserDataArray(m_frame, i);
      if (array != nullptr && ReadUserData(array, RpUserDataArray::GetName(array)) != 0) {
        break;
      }
    }
  } else {
    CreateFrame();
  }
  // The frame's matrix wins: a position or rotation stored before this point is overwritten.
  SyncFromFrame();
  if (m_frame != nullptr) {
    // The field excludes the frame's own offset, which LocalPosition adds again when there is a
    // parent object.
    Vec3Sub(m_position, m_position, m_frame->GetOffset());
  }
  UpdateFrame();
  PDNode* parentGroup = GetParentGroup() != nullptr ? GetParentGroup() : group;
  PDirtyFlagList* list = PGroupCalls::DirtyFlagList(parentGroup);
  if (list != nullptr) {
    // The slot is taken before PDNode::InitOnce runs, so that descendants initialised there get
    // the slots that follow.
    const int index = list->Append(1, 0);
    // The slot number is kept in 16 bits; a failed append or an index above 32767 becomes -1, and
    // the object uses its own flag.
    m_dirtyListIndex = std::int16_t(index >= 0 && index <= 0x7FFF ? index : -1);
  }
  PDNode::InitOnce(group);
  // Looked up again through GetParentGroup alone, as the later box calls do. If only the argument
  // group had a list, the slot is given up.
  list = m_dirtyListIndex >= 0 ? PGroupCalls::DirtyFlagList(GetParentGroup()) : nullptr;
  if (list == nullptr) {
    m_dirtyListIndex = -1;
    // Clean already, since the world box is computed at the end of this method.
    m_worldBoxDirty = 0;
  } else {
    // Whatever was appended since is a descendant: slot 3 and a count of 8 give 8 - 3 - 1 = 4.
    list->SetDescendants(m_dirtyListIndex, list->GetCount() - m_dirtyListIndex - 1);
  }
  if (m_shape != nullptr) {
    m_shape->InitForObject(this);
  }
  m_worldBox.Clear();
  PBoundingBox local = *GetLocalBoundingBox();
  m_worldBox.MergeTransformed(GetWorldMatrix(), local);
  m_worldBox.UpdateSphere();
}

void PObject::PostInitOnce(PDNode* group) {
  PDNode::PostInitOnce(group);
  if (m_shape != nullptr) {
    m_shape->PostInitOnce(group);
  }
  // From here on only parentless objects of a character's group matter; they get the character's
  // reference object as parent, except for the root object.
  if (m_parentObject != nullptr) {
    return;
  }
  PDNode* parentGroup = GetParentGroup();
  if (PGroupCalls::GetCharacter(parentGroup) == nullptr) {
    return;
  }
  PObject* root = PGroupCalls::CharacterRootObject(parentGroup);
  PObject* charRef = PGroupCalls::CharacterCharRef(parentGroup);
  if (root == this || charRef == nullptr) {
    return;
  }
  // Only the pointer is set: the object does not enter charRef's child list, and its frame is not
  // linked.
  m_parentObject = charRef;
}

// ---------------------------------------------------------------------------------------
// Shapes

void PObject::SetShape(PShape* shape) {
  // The object owns its shape, so a different one held before is deleted; passing the same pointer
  // again keeps it alive.
  if (m_shape != nullptr && m_shape != shape) {
    delete m_shape;
  }
  m_shape = shape;
  if (shape == nullptr) {
    return;
  }
  RpAtomic* atomic = shape->GetAtomic();
  // An atomic that already has a frame keeps it.
  if (m_frame != nullptr && atomic != nullptr && RpAtomic::GetFrame(atomic) == nullptr) {
    RwShape::SetFrame(atomic, m_frame);
  }
  if (IsInitialized() && !shape->IsInitialized()) {
    shape->InitForObject(this);
  }
  shape->SetOwnerObject(this);
}

PShape* PObject::FindShapeByName(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  // The own shape is tested before the child objects, so with equal names the one nearest the top
  // of a branch is found first.
  if (m_shape != nullptr && std::strcmp(m_shape->GetName(), name) == 0) {
    return m_shape;
  }
  for (PObject* child : m_childObjects) {
    PShape* found = child->FindShapeByName(name);
    if (found != nullptr) {
      return found;
    }
  }
  return nullptr;
}

PString PObject::GetPathName() {
  // Recurses to the top before adding names: Hand under Arm under Root gives "Root|Arm|Hand".
  if (m_parentObject == nullptr) {
    return PString(GetName());
  }
  PString path = m_parentObject->GetPathName();
  path += "|";
  path += GetName();
  return path;
}

void PObject::AttachShapesFromFrame() {
  SyncFromFrame();
  if (m_frame != nullptr) {
    // The atomics of one frame share a single shape: an existing one is reused, otherwise the
    // first atomic that can create one fills the slot and later ones are set on it.
    PShape* slot = m_shape;
    const RwFrame::ShapeArray& shapes = m_frame->GetShapes();
    for (int i = 0; i < shapes.GetCount(); ++i) {
      CreateShapeForAtomic(shapes[i], slot);
    }
    if (slot != nullptr) {
      SetShape(slot);
    }
  }
  for (PObject* child : m_childObjects) {
    child->AttachShapesFromFrame();
  }
}

void PObject::CreateShapeForAtomic(RwShape* shape, PShape*& slot) {
  if (shape == nullptr || shape->GetType() != RwShape::kKindAtomic) {
    return;
  }
  auto* atomic = static_cast<RpAtomic*>(shape);
  if (slot == nullptr) {
    PNodeFactory* factory = GetNodeFactory();
    RwFrame* frame = shape->GetFrame();
    // The cast holds because SetFrame and CreateFrame store a PObject pointer in the frame;
    // storing anything else there would break it.
    auto* owner = frame != nullptr ? static_cast<PObject*>(FrameOwner(frame)) : nullptr;
    const bool named = !shape->GetTypeName().IsEmpty();
    if (owner != nullptr && owner->AsPxObject() != nullptr) {
      const int asked = named ? factory->FindTypeId(("P" + shape->GetTypeName()).c_str())
                              : GetShapeKindType(shape->GetPluginType());
      const int pxShape = factory->FindTypeId("IPxShape");
      // For an owner with a px object, a requested type derived from IPxShape is replaced by the
      // name "PxShape", so the creation below asks the factory for "PPxShape". Types outside that
      // family keep their name.
      if (asked > 0 && pxShape > 0 && factory->IsTypeOf(asked, pxShape)) {
        shape->SetTypeName("PxShape");
      }
    }
    PNode* node = nullptr;
    if (!shape->GetTypeName().IsEmpty()) {
      node = factory->CreateNodeByTypeName(("P" + shape->GetTypeName()).c_str());
    } else {
      const int typeId = GetShapeKindType(shape->GetPluginType());
      node = typeId > 0 ? factory->CreateNode(typeId) : nullptr;
    }
    if (node == nullptr) {
      return;
    }
    // The name comes from the loaded shape and may denote any node class, so the type is checked
    // before the cast.
    if (!node->IsOfType(PShape::s_typeId)) {
      PENGINE_ERROR("object '%s': %s '%s' is no shape (freed)", GetName(), node->GetTypeName(),
                    shape->GetName());
      delete node;
      return;
    }
    node->SetName(shape->GetName());
    slot = static_cast<PShape*>(node);
  }
  slot->SetAtomic(atomic);
}

// ---------------------------------------------------------------------------------------
// Clone and dump

PNode* PObject::Clone(PNode* target) {
  PObject* into = PCloneTarget<PObject>(target, GetName());
  // Without a usable PObject nothing is copied, and the caller gets back the target it passed.
  if (into == nullptr) {
    return target;
  }
  // Only a target that had no frame takes over the pose; one with a frame keeps where it stands.
  if (into->m_frame == nullptr) {
    into->CreateFrame();
    if (into->m_frame != nullptr && m_frame != nullptr) {
      into->m_frame->SetName(m_frame->GetName());
      // Must precede SetPosition, which works the frame's offset into the matrix.
      into->m_frame->SetOffset(m_frame->GetOffset());
      if (m_frame->GetTypeName().IsEmpty()) {
        into->m_frame->SetPluginType(m_frame->GetPluginType());
      } else {
        into->m_frame->SetTypeName(m_frame->GetTypeName().c_str());
      }
    }
    into->SetQuaternion(m_rotation);
    into->SetPosition(m_position);
    into->SetScale(m_scale);
  }
  // Child object i goes into the target's child object i; missing ones are made.
  const int count = m_childObjects.GetCount();
  for (int i = 0; i < count; ++i) {
    PObject* child = m_childObjects[i];
    if (i < into->m_childObjects.GetCount()) {
      child->Clone(into->m_childObjects[i]);
      continue;
    }
    PNode* copy = child->Clone(nullptr);
    if (copy == nullptr) {
      continue;
    }
    if (copy->IsOfType(PObject::s_typeId)) {
      // AddChild takes over the copy and also initialises it when the target already is.
      into->AddChild(static_cast<PObject*>(copy));
    } else {
      delete copy;
    }
  }
  if (m_shape != nullptr && !m_shape->IsOfType(CameraTypeId())) {
    PShape* targetShape = into->m_shape;
    PNode* copy = m_shape->Clone(targetShape, GetParentGroup());
    // A target with its own shape was written into by the Clone call, so just a newly made copy
    // has to be attached.
    if (targetShape == nullptr && copy != nullptr) {
      if (copy->IsOfType(PShape::s_typeId)) {
        into->SetShape(static_cast<PShape*>(copy));
      } else {
        delete copy;
      }
    }
  }
  // Comes after the shape is attached, so that a change of the flag reaches it too.
  into->SetVisible(m_visible);
  return into;
}

const char* PObject::DumpInto(PString& text) {
  PDNode::DumpInto(text);
  PDNode* group = GetParentGroup();
  if (group != nullptr) {
    text += "ParentGroup:\n";
    group->DumpInto(text);
  } else {
    text += "parentGroup == NULL";
  }
  // The pointer belongs to text and lasts only until that string is changed or destroyed.
  return text.c_str();
}
