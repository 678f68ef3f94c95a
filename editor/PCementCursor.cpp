/*
 * Finds what lies under the pointer in the edited level and keeps the points at which the tools
 * place things. After physics, FrameMovePhysics calls UpdatePosition, which turns the pointer into
 * a ray; UpdateFromRay derives the ground, world and stacking points from it and then has
 * UpdateHoverList sweep towards the world point. The ray and box queries share one filter:
 * PrepareQuery notes the object to ignore in m_excluded, and preFilter reads it during the query,
 * so PrepareQuery has to run first. Changes in the hover list go out to the char refs as highlight
 * events.
 */
#include "editor/PCementCursor.h"

#include <algorithm>
#include <cmath>

#include "core/PGeometry.h"
#include "core/PMatrix.h"
#include "editor/PCementControllerMapping.h"
#include "editor/PCementDefs.h"
#include "editor/PCementGrid.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/script/PPythonMaster.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxController.h"
#include "render/rw/RwFrame.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuHelper.h"

PNODE_DESCRIPTION(PCementCursor) {
  static constexpr PClassDescription kDescription{.typeName = "CementCursor", .scratchGets = true};
};
PNODE_DEFINE(PCementCursor);

namespace {

constexpr PVec3 kUp{0.0f, 1.0f, 0.0f};

PVec3 Sub(const PVec3& a, const PVec3& b) { return PVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
float Length(const PVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A zero vector stays zero instead of dividing by zero; the ray cast tests for that before it
// queries the scene.
PVec3 Normalised(const PVec3& v) {
  const float length = Length(v);
  return length > 0.0f ? PVec3{v.x / length, v.y / length, v.z / length} : PVec3{0.0f, 0.0f, 0.0f};
}

// The char ref that shows the node's character (the node's own group), or null.
POCharRef* CharRefShowing(PNode* node) {
  if (node == nullptr || !node->IsOfType(PDNode::s_typeId)) {
    return nullptr;
  }
  PDNode* group = static_cast<PDNode*>(node)->GetParentGroup();
  if (group == nullptr || !group->IsOfType(PCharacter::s_typeId)) {
    return nullptr;
  }
  return static_cast<PCharacter*>(group)->GetCharRef();
}

// Relies on the user data of an actor in the scene being a PNode or null, since the cast checks
// nothing.
PNode* NodeOf(const PxShape* shape) {
  return shape != nullptr && shape->hasActor() ? static_cast<PNode*>(shape->getActor().userData)
                                               : nullptr;
}

// Without a camera or a frame the result is the world origin.
PVec3 CameraPosition(PCamera* camera) {
  return camera != nullptr && camera->GetRwFrame() != nullptr
             ? RwFrame::GetWorldMatrix(camera->GetRwFrame()).GetPos()
             : PVec3{0.0f, 0.0f, 0.0f};
}

}  // namespace

POCharRef* PCementCursor::CharRefOfShape(const PxShape* shape) {
  return CharRefShowing(NodeOf(shape));
}

// Casts straight down from kStackAbove over the point, so a surface higher than that or more than
// kStackBelow under the point is not found. On a miss, or without a scene, out keeps its old
// value. What is carried or selected is skipped through preFilter.
bool PCementCursor::FindTopSurface(const PVec3& at, PVec3& out) {
  PLevelPhysics* physics = GetCurrentLevelPhysics();
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  if (scene == nullptr) {
    return false;
  }
  const PxSceneQueryFilterData filter = PrepareQuery();
  PxRaycastHit hit;
  physics->LockScene();
  const bool found = scene->raycastSingle(
      PxVec3(at.x, at.y + kStackAbove, at.z), PxVec3(0.0f, -1.0f, 0.0f), kStackAbove + kStackBelow,
      PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eDISTANCE, hit, filter, this);
  physics->UnlockScene();
  if (found) {
    out = PVec3{hit.impact.x, hit.impact.y, hit.impact.z};
  }
  return found;
}

PCementCursor::PCementCursor() { s_instance = this; }

PCementCursor::~PCementCursor() {
  // A newer cursor may already be the current one and has to stay so.
  if (s_instance == this) {
    s_instance = nullptr;
  }
}

PNode* PCementCursor::Clone(PNode* target) { return PCloneFromRows<PCursor>(*this, target); }

void PCementCursor::InitOnce(PDNode* group) {
  PCursor::InitOnce(group);
  // A cursor with no visual set borrows the char ref of the entity it belongs to. This must come
  // before the radius and the icon switch, which are both read from the visual.
  if (GetVisualObject() == nullptr) {
    PDNode* entity = GetBehaviourEntity();
    if (entity != nullptr && entity->IsOfType(PEntity::s_typeId)) {
      SetVisualObject(static_cast<PEntity*>(entity)->GetCharRefNode());
    }
  }
  PObject* visual = GetVisualObject();
  PBoundingBox* box = visual != nullptr ? visual->GetWorldBoundingBox() : nullptr;
  // Half the radius of the visual's world box, or 0 without one; the sweeps below scale it down
  // further.
  m_radius = box != nullptr ? 0.5f * box->GetRadius() : 0.0f;
  POCharRef* charRef = visual != nullptr ? visual->AsCharRef() : nullptr;
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  PDNode* icons = character != nullptr ? character->GetObjectByName(kIconSwitchName) : nullptr;
  // Stays null when the character has no such switch, and SetValid then does nothing.
  m_iconSwitch = icons != nullptr && icons->IsOfType(PObjSwitch::s_typeId)
                     ? static_cast<PObjSwitch*>(icons)
                     : nullptr;
}

void PCementCursor::PostInitOnce(PDNode* group) {
  PCursor::PostInitOnce(group);
  // Enters the cursor in its group's post-physics list; FinalCleanup takes it out again, and the
  // two must stay paired.
  if (PGroup* owner = GetParentPGroup(this)) {
    owner->AddPostPhysicsNode(this);
  }
  SetEnabled(1);
  if (PCementToolManager* manager = PCementToolManager::GetInstance()) {
    PCementTool* painter = manager->FindToolByType(PCementToolPainter::s_typeId);
    // The cast is unchecked and relies on the lookup by type. With no painter found, the level's
    // selection stands in for the carried objects.
    m_painter = static_cast<PCementToolPainter*>(painter);
  }
}

void PCementCursor::FinalCleanup() {
  // Empties the list directly rather than through SetHoverList, so no highlight end events go out
  // during the cleanup.
  m_hover.clear();
  if (PGroup* owner = GetParentPGroup(this)) {
    owner->RemovePostPhysicsNode(this);
  }
  PCursor::FinalCleanup();
}

void PCementCursor::FrameMovePhysics(float dt) {
  // While a menu is up the last camera is kept, so a camera that the menu makes current does not
  // become the cursor's.
  if (!PCementControllerMapping::IsMenuUp()) {
    PCameraMaster* cameras = GetCameraMaster();
    m_camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
  }
  // While the cursor is hidden nothing is recomputed: the points and the hover list keep their
  // last values.
  const bool update = IsCursorVisible() != 0;
  if (update) {
    UpdatePosition();
  }
  if (PObject* visual = GetVisualObject()) {
    visual->SetVisible(update ? 1 : 0);
  }
}

int PCementCursor::IsCursorVisible() {
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  return controller != nullptr && controller->IsPointerInside() != 0 &&
                 !PCementControllerMapping::IsMenuItemUnderCursor(controller) &&
                 location != nullptr && location->GetStateIndex() == PCementLevelLocation::EDITING
             ? 1
             : 0;
}

int PCementCursor::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eOCharRefEvent::kGroupId && eventId == eOCharRefEvent::eDeleted &&
      sender != nullptr) {
    // Drops the deleted char ref, and with it the entries whose handle has already gone null,
    // before the base class sees the event.
    std::erase_if(m_hover, [sender](const PNodeHandle<POCharRef>& entry) {
      return entry.Get() == nullptr || entry.Get() == sender;
    });
  }
  return PCursor::OnEvent(groupId, eventId, sender, parameter);
}

void PCementCursor::SetValid(int valid) {
  if (PObjSwitch* icons = m_iconSwitch.Get()) {
    icons->SetWhichByName(valid != 0 ? "regular" : "invalid");
  }
}

// Nodes deleted since the last update are left out, so the list can be shorter than m_hover. The
// order, nearest first, is kept.
std::vector<POCharRef*> PCementCursor::GetHoverList() const {
  std::vector<POCharRef*> list;
  for (const PNodeHandle<POCharRef>& entry : m_hover) {
    if (POCharRef* charRef = entry.Get()) {
      list.push_back(charRef);
    }
  }
  return list;
}

// The painter counts only while it is the selected tool; otherwise callers see null and turn to
// the level's selection.
PCementToolPainter* PCementCursor::Painter() const {
  PCementToolPainter* painter = m_painter.Get();
  return painter != nullptr && painter->GetStateIndex() == PCementTool::SELECTED ? painter
                                                                                 : nullptr;
}

// Null is allowed and gives false; preFilter relies on this for shapes that show no char ref.
bool PCementCursor::PainterCarries(PDNode* node) const {
  PCementToolPainter* painter = Painter();
  if (painter == nullptr || node == nullptr || !node->IsOfType(POCharRef::s_typeId)) {
    return false;
  }
  return painter->GetCarried().Contains(node);
}

// A selected painter decides alone: if it carries nothing the list is empty, even when objects are
// selected. Nodes that are no char refs or have no definition are left out.
std::vector<POCharRef*> PCementCursor::CarriedObjects() const {
  std::vector<POCharRef*> carried;
  const auto consider = [&carried](PNode* node) {
    if (node != nullptr && node->IsOfType(POCharRef::s_typeId) &&
        GetCementCharDef(static_cast<POCharRef*>(node)) != nullptr) {
      carried.push_back(static_cast<POCharRef*>(node));
    }
  };
  if (PCementToolPainter* painter = Painter()) {
    for (int i = 0; i < painter->GetCarried().GetCount(); ++i) {
      consider(painter->GetCarried().Get(i));
    }
  } else if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    for (int i = 0; i < location->GetSelectionCount(); ++i) {
      consider(location->GetSelected(i));
    }
  }
  return carried;
}

// With several objects carried, the last one decides how the whole group is placed.
PCementCharDef* PCementCursor::GetCarriedDef() const {
  const std::vector<POCharRef*> carried = CarriedObjects();
  return carried.empty() ? nullptr : GetCementCharDef(carried.back());
}

POCharRef* PCementCursor::GetStackableCarried() const {
  PCementCharDef* definition = GetCarriedDef();
  return definition != nullptr && definition->GetStackable() != 0 ? definition->GetPlacedObject()
                                                                  : nullptr;
}

// A stackable or attaching object goes to the surface the ray met, any other to the plane y = 0
// beneath the pointer, even when the ray met something on the way.
PVec3 PCementCursor::GetPlacementPoint() const {
  PCementCharDef* definition = GetCarriedDef();
  const bool onTop = definition != nullptr &&
                     (definition->GetStackable() != 0 || definition->GetAttachesToDynamic() != 0);
  return onTop ? m_worldPoint : m_groundPoint;
}

void PCementCursor::GetCarriedBounds(PBoundingBox& box) const {
  box.Clear();
  for (POCharRef* charRef : CarriedObjects()) {
    PCharacter* character = charRef->GetCharacter();
    if (character == nullptr) {
      continue;
    }
    PBoundingBox own;
    character->GetBoundingBox(own);
    // A character whose own box has no extent is represented by the world box of its char ref, so
    // it still counts in the merged box.
    if (!(own.GetRadius() > 0.0f)) {
      own = *charRef->GetWorldBoundingBox();
    }
    box.Merge(own);
  }
  box.UpdateSphere();
}

// Chooses the object to ignore, the painter's first carried one or else the last selected one, and
// stores it for preFilter. Unlike CarriedObjects, it falls back to the selection when a selected
// painter carries nothing.
PxSceneQueryFilterData PCementCursor::PrepareQuery() {
  PDNode* excluded = nullptr;
  PCementToolPainter* painter = Painter();
  if (painter != nullptr && painter->GetCarried().GetCount() > 0) {
    excluded = painter->GetCarried().Get(0);
  } else if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    excluded = location->GetLastSelected();
  }
  m_excluded = excluded;
  PxSceneQueryFilterData filter;
  filter.flags = PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC |
                 PxSceneQueryFilterFlag::ePREFILTER;
  if (excluded != nullptr && excluded->IsOfType(POCharRef::s_typeId)) {
    PCementCharDef* definition =
        PCementLevelLocation::FindCharDef(static_cast<POCharRef*>(excluded)->GetCharFileName());
    if (definition == nullptr || definition->GetAttachesToDynamic() == 0) {
      // An object that does not attach to dynamic actors, or has no definition, sees static ones
      // alone, so it cannot be put down on something that moves.
      filter.flags &= ~PxU32(PxSceneQueryFilterFlag::eDYNAMIC);
    }
  }
  return filter;
}

void PCementCursor::UpdateGroundPoint(const PVec3& nearPoint, const PVec3& direction) {
  if (direction.y == 0.0f) {
    return;  // parallel to the ground: the last point stays
  }
  // Solves y = 0 along the ray. From (0, 10, 0) in direction (0.6, -0.8, 0), t is 12.5 and the
  // ground point (7.5, 0, 0).
  const float t = -nearPoint.y / direction.y;
  m_groundPoint = PVec3{nearPoint.x + direction.x * t, 0.0f, nearPoint.z + direction.z * t};
}

void PCementCursor::UpdatePosition() {
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  PCamera* camera = m_camera.Get();
  if (controller == nullptr || camera == nullptr) {
    return;
  }
  const float* pointer = controller->GetPointerPosition();
  const int width = camera->GetViewWidth(), height = camera->GetViewHeight();
  // The pointer as a share of the view, with 0 for a view that has no size.
  m_pointer[0] = width > 0 ? pointer[0] / float(width) : 0.0f;
  m_pointer[1] = height > 0 ? pointer[1] / float(height) : 0.0f;
  // With a menu up the near and far points of the last call are used again, so the ray does not
  // follow the pointer across the menu.
  if (!PCementControllerMapping::IsMenuUp()) {
    camera->ScreenToWorld(PVec2{pointer[0], pointer[1]}, kNearDepth, s_near);
    camera->ScreenToWorld(PVec2{pointer[0], pointer[1]}, kFarDepth, s_far);
  }
  // Button 65 is set by the controller mapping while ctrl is down; it makes the ray ignore objects
  // and aim at the ground.
  UpdateFromRay(CameraPosition(camera), s_near, s_far,
                controller->IsButtonDown(PCementControllerMapping::kButtonCtrlHeld) != 0);
}

void PCementCursor::UpdateFromRay(const PVec3& eye, const PVec3& nearPoint, const PVec3& farPoint,
                                  bool groundOnly) {
  // Has to come first: the ground point is the fallback when the ray below hits nothing.
  UpdateGroundPoint(nearPoint, Normalised(Sub(farPoint, nearPoint)));
  const PxSceneQueryFilterData filter = PrepareQuery();
  PLevelPhysics* physics = GetCurrentLevelPhysics();
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  constexpr PxU32 kHitData =
      PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eNORMAL | PxSceneQueryFlag::eDISTANCE;
  if (groundOnly) {
    const PVec3 segment[2] = {eye, farPoint};
    IntersectLinePlane(m_worldPoint, segment, kUp, PVec3{0.0f, 0.0f, 0.0f});
    m_normal = kUp;
  } else {
    PxRaycastHit hit;
    bool found = false;
    const PVec3 direction = Normalised(Sub(farPoint, eye));
    if (scene != nullptr && Length(direction) > 0.0f) {
      found = scene->raycastSingle(PxVec3(eye.x, eye.y, eye.z),
                                   PxVec3(direction.x, direction.y, direction.z), kRayLength,
                                   kHitData, hit, filter, this);
      // A hit without an actor cannot be traced to a node, so it is reported and then treated as a
      // miss.
      if (found && (hit.shape == nullptr || !hit.shape->hasActor())) {
        GetPythonMaster()->Printf("WARNING no actor found on shape!\n");
        found = false;
      }
    }
    if (found) {
      m_worldPoint = PVec3{hit.impact.x, hit.impact.y, hit.impact.z};
      m_normal = PVec3{hit.normal.x, hit.normal.y, hit.normal.z};
    } else {
      m_worldPoint = m_groundPoint;
      m_normal = kUp;
    }
  }

  // The stacking point equals the world point unless a stackable object is carried and the sweep
  // below finds a support.
  m_stackingPoint = m_worldPoint;
  POCharRef* stackable = GetStackableCarried();
  if (stackable != nullptr && scene != nullptr) {
    PVec3 from{m_worldPoint.x, m_worldPoint.y + kStackAbove, m_worldPoint.z};
    PVec3 to{m_worldPoint.x, m_worldPoint.y - kStackBelow, m_worldPoint.z};
    PBoundingBox box;
    GetCarriedBounds(box);
    // Used when the carried objects have no extent: a small cube below the cursor's own point.
    // Otherwise the real box is swept, centred on the carried objects and not on the pointer; a
    // box of 2 by 1 by 2 has half extents 1, 0.5 and 1.
    PxVec3 half(0.1f * m_radius, 0.1f * m_radius, 0.1f * m_radius);
    if (box.GetRadius() > 0.0f) {
      const PVec3 size = Sub(box.GetMax(), box.GetMin());
      half = PxVec3(size.x / 2.0f, size.y / 2.0f, size.z / 2.0f);
      from.x = to.x = box.GetCentre().x;
      from.z = to.z = box.GetCentre().z;
    }
    const PVec3 along = Sub(to, from);
    PxSweepHit hit;
    physics->LockScene();
    // Sweeping the whole box finds the support that any part of it would touch first, which a
    // single ray through the centre could miss. The transform has no rotation because the bounds
    // are aligned to the axes.
    const bool found =
        scene->sweepSingle(PxBoxGeometry(half), PxTransform(PxVec3(from.x, from.y, from.z)),
                           PxVec3(Normalised(along).x, Normalised(along).y, Normalised(along).z),
                           1.5f * Length(along), kHitData, hit, filter, this);
    physics->UnlockScene();
    if (found) {
      // This is the point of contact, so its x and z can lie off the centre of the box.
      m_stackingPoint = PVec3{hit.impact.x, hit.impact.y, hit.impact.z};
    }
  }

  PObject* visual = GetVisualObject();
  if (visual != nullptr) {
    visual->SetWorldPosition(m_worldPoint);
  }
  UpdateHoverList(eye);
  if (visual != nullptr) {
    PMatrix turn;
    // Tilts the visual to the surface it is on; after a miss or with ctrl held the normal is kUp
    // and it stands upright.
    MatrixFromUpAt(turn, m_normal, PVec3{1.0f, 0.0f, 0.0f});
    visual->SetRotationMatrix(turn);
  }
}

void PCementCursor::UpdateHoverList(const PVec3& from) {
  PLevelPhysics* physics = GetCurrentLevelPhysics();
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  PLayer* edited = location != nullptr ? location->GetEditLayer() : nullptr;
  // The sweep ends at the world point, so objects hidden behind the surface under the pointer are
  // not hovered.
  const PVec3 along = Sub(m_worldPoint, from);
  const float distance = Length(along);
  std::vector<std::pair<float, POCharRef*>> found;
  if (scene != nullptr && distance > 0.0f) {
    PxSweepHit hits[kMaxHoverHits];
    bool blocking = false;
    const PVec3 direction = Normalised(along);
    PxSceneQueryFilterData filter;
    // No pre-filter here: selected and carried objects, which the placing ray passes through, can
    // still be hovered.
    filter.flags = PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC;
    const PxI32 count = scene->sweepMultiple(
        PxSphereGeometry(std::max(0.1f * m_radius, 1e-3f)),
        PxTransform(PxVec3(from.x, from.y, from.z)), PxVec3(direction.x, direction.y, direction.z),
        distance, PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eDISTANCE, hits, kMaxHoverHits,
        blocking, filter);
    // A negative count means that more hits were found than fit, in which case the buffer is full
    // and all of its entries are used.
    const int kept = count < 0 ? kMaxHoverHits : int(count);
    for (int i = 0; i < kept; ++i) {
      PNode* node = NodeOf(hits[i].shape);
      if (node == nullptr) {
        continue;
      }
      if (node->IsOfType(PObject::s_typeId) && static_cast<PObject*>(node)->GetVisible() == 0) {
        continue;
      }
      if (node->IsOfType(PPxActor::s_typeId) &&
          static_cast<PPxActor*>(node)->GetTriggerShape() != 0) {
        continue;
      }
      POCharRef* charRef = CharRefShowing(node);
      if (charRef == nullptr || charRef->GetVisible() == 0) {
        continue;
      }
      PDNode* parent = charRef->GetParentGroup();
      // Only visible objects directly in the layer being edited can be hovered. The null test
      // matters: without it, a char ref with no parent would match a missing edit layer.
      if ((parent != nullptr && parent->IsOfType(PGroup::s_typeId) &&
           static_cast<PGroup*>(parent)->GetVisible() == 0) ||
          parent != edited || edited == nullptr) {
        continue;
      }
      const float d =
          Length(Sub(PVec3{hits[i].impact.x, hits[i].impact.y, hits[i].impact.z}, from));
      // A character can be hit through several shapes. It gets one entry with the smallest
      // distance: hits at 12 and 9 leave a single entry at 9.
      auto at = std::find_if(found.begin(), found.end(),
                             [charRef](const auto& entry) { return entry.second == charRef; });
      if (at == found.end()) {
        found.emplace_back(d, charRef);
      } else {
        at->first = std::min(at->first, d);
      }
    }
  }
  // Sorted nearest first; the stable sort leaves equal distances in the order of the hits.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<POCharRef*> list;
  for (const auto& entry : found) {
    list.push_back(entry.second);
  }
  // Called with an empty list too, which ends the highlight of whatever was hovered before.
  SetHoverList(list);
}

void PCementCursor::SetHoverList(const std::vector<POCharRef*>& list) {
  // Taken before m_hover is replaced, since the comparison needs both lists. Handlers of the
  // events below already see the new one.
  const std::vector<POCharRef*> old = GetHoverList();
  m_hover.clear();
  for (POCharRef* charRef : list) {
    m_hover.emplace_back(charRef);
    // The deletion event lets OnEvent remove the entry between two updates.
    charRef->RegisterEventIdListener(eOCharRefEvent::eDeleted, this);
  }
  // Each side's events may delete nodes: every char ref is checked through its handle.
  std::vector<PNodeHandle<POCharRef>> ended, started;
  // Only the differences are reported: from A, B to B, C, A gets the end event and C the start
  // event, while B hears nothing. Ends go out before starts.
  for (POCharRef* charRef : old) {
    if (std::find(list.begin(), list.end(), charRef) == list.end()) {
      ended.emplace_back(charRef);
    }
  }
  for (POCharRef* charRef : list) {
    if (std::find(old.begin(), old.end(), charRef) == old.end()) {
      started.emplace_back(charRef);
    }
  }
  for (const PNodeHandle<POCharRef>& entry : ended) {
    if (POCharRef* charRef = entry.Get()) {
      charRef->OnEvent(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eHighlightEnd, this,
                       nullptr);
    }
  }
  for (const PNodeHandle<POCharRef>& entry : started) {
    if (POCharRef* charRef = entry.Get()) {
      charRef->OnEvent(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eHighlightStart, this,
                       nullptr);
    }
  }
}

// Decides during a query whether a shape stops it: eBLOCK makes it a hit, eNONE lets the query
// pass through. What is being placed has to be passed through, or it would land on itself.
PxSceneQueryHitType::Enum PCementCursor::preFilter(const PxFilterData&, PxShape* shape, PxU32&) {
  PNode* node = NodeOf(shape);
  // A shape with no node behind it still counts as a surface.
  if (node == nullptr) {
    return PxSceneQueryHitType::eBLOCK;
  }
  POCharRef* charRef = CharRefShowing(node);
  PDNode* excluded = m_excluded.Get();
  // The null test is needed because a shape without a char ref would otherwise match an empty
  // exclusion and be ignored.
  if (excluded != nullptr && (node == excluded || charRef == excluded)) {
    return PxSceneQueryHitType::eNONE;
  }
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (charRef != nullptr && location != nullptr && location->IsSelected(charRef)) {
    return PxSceneQueryHitType::eNONE;
  }
  // m_excluded holds a single object, so the others that the painter carries are caught here.
  if ((node->IsOfType(PDNode::s_typeId) && PainterCarries(static_cast<PDNode*>(node))) ||
      PainterCarries(charRef)) {
    return PxSceneQueryHitType::eNONE;
  }
  if (node->IsOfType(PPxActor::s_typeId)) {
    auto* actor = static_cast<PPxActor*>(node);
    // Triggers and hidden actors offer no surface to place things on, so the query goes on behind
    // them.
    return actor->GetVisible() != 0 && actor->GetTriggerShape() == 0 ? PxSceneQueryHitType::eBLOCK
                                                                     : PxSceneQueryHitType::eNONE;
  }
  if (node->IsOfType(PPxController::s_typeId)) {
    // A controller is judged by the object it positions, and one without such an object does not
    // block.
    PObject* object = static_cast<PPxController*>(node)->GetPositionObject();
    return object != nullptr && object->GetVisible() != 0 ? PxSceneQueryHitType::eBLOCK
                                                          : PxSceneQueryHitType::eNONE;
  }
  return PxSceneQueryHitType::eBLOCK;
}

// PrepareQuery asks for the pre-filter alone; this answer would accept a hit as it is.
PxSceneQueryHitType::Enum PCementCursor::postFilter(const PxFilterData&, const PxSweepHit&) {
  return PxSceneQueryHitType::eBLOCK;
}
