// The selector tool: candidates under the pointer or in a dragged rectangle, the selection
// committed from them, and the tints that show both.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/PCementHUDs.h"
#include "editor/PCementControllerMapping.h"
#include "editor/PCementCursor.h"
#include "editor/PCementDefs.h"
#include "editor/PCementGrid.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/PGameStateBase.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PLevelPhysics.h"
#include "render/rw/RwFrame.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"
#include "services/input/PControllerMaster.h"

PNODE_DESCRIPTION(PCementToolSelector) {
  static constexpr PClassDescription kDescription{.typeName = "CementToolSelector",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementToolSelector);

namespace cement_select {

// The two Shift codes go to the controller master's IsKeyDown and kMainButton to the controller's
// button queries, so the numbers belong to different calls and are not interchangeable.
constexpr int kLeftShift = 42;
constexpr int kRightShift = 54;
constexpr int kMainButton = 16;

// The list's entries as handles of their own, so a list changed meanwhile is walked safely.
std::vector<PNodeHandle<PDNode>> HandlesOf(const PNodeHandleArray<PDNode>& list) {
  std::vector<PNodeHandle<PDNode>> handles;
  for (int i = 0; i < list.GetCount(); ++i) {
    handles.emplace_back(list.Get(i));
  }
  return handles;
}

// Without a controller master this answers false, and CommitSelection then replaces the selection
// instead of toggling.
bool ShiftHeld() {
  PControllerMaster* master = GetControllerMaster();
  return master != nullptr &&
         (master->IsKeyDown(kLeftShift) != 0 || master->IsKeyDown(kRightShift) != 0);
}

PCharacter* CharacterOf(PDNode* node) {
  return node != nullptr && node->IsOfType(POCharRef::s_typeId)
             ? static_cast<POCharRef*>(node)->GetCharacter()
             : nullptr;
}

// Null also for nodes that are not char refs. AddCandidate takes null as no objection, so such
// nodes can still become candidates.
PCementCharDef* DefinitionOf(PDNode* node) {
  return node != nullptr && node->IsOfType(POCharRef::s_typeId)
             ? GetCementCharDef(static_cast<POCharRef*>(node))
             : nullptr;
}

// Looks at direct children only, and a null character counts as having none. ObjectsInBox uses the
// answer to leave objects with actors to the physics query.
bool HasPhysicsObjects(PCharacter* character) {
  for (int i = 0; character != nullptr && i < character->GetNumChildren(); ++i) {
    PDNode* child = character->GetChild(i);
    if (child != nullptr && child->IsOfType(PPxActor::s_typeId)) {
      return true;
    }
  }
  return false;
}

// The distance along the ray to the box, or a negative value without a hit.
float RayBoxDistance(const PVec3& from, const PVec3& direction, const PBoundingBox& box) {
  // Each axis gives the stretch of the ray between two planes of the box, and the ray hits when
  // the three stretches overlap. The result counts in lengths of direction, so it is a distance
  // only for a unit vector. From x = 0 towards +x, a box from 4 to 6 gives near 4 and far 6, and
  // the result is 4.
  const PVec3 lo = box.GetMin();
  const PVec3 hi = box.GetMax();
  const float o[3] = {from.x, from.y, from.z};
  const float d[3] = {direction.x, direction.y, direction.z};
  const float a[3] = {lo.x, lo.y, lo.z};
  const float b[3] = {hi.x, hi.y, hi.z};
  // Starting near at 0 cuts off what lies behind the origin: a box wholly behind leaves far
  // negative and fails. An origin inside the box yields 0, which callers must count as a hit.
  float near = 0.0f;
  float far = 1e30f;
  for (int i = 0; i < 3; ++i) {
    // A ray (almost) parallel to these two planes is not divided by its tiny component; it can
    // only hit if it starts between them.
    if (std::fabs(d[i]) < 1e-9f) {
      if (o[i] < a[i] || o[i] > b[i]) {
        return -1.0f;
      }
      continue;
    }
    float t0 = (a[i] - o[i]) / d[i];
    float t1 = (b[i] - o[i]) / d[i];
    // A ray running towards smaller coordinates meets the upper plane first, so the pair is put
    // into the order entry, exit.
    if (t0 > t1) {
      std::swap(t0, t1);
    }
    near = std::max(near, t0);
    far = std::min(far, t1);
    if (near > far) {
      return -1.0f;
    }
  }
  return near;
}

PLayer* EditedGroup() {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  return location != nullptr ? location->GetEditLayer() : nullptr;
}

}  // namespace cement_select

using namespace cement_select;

PCementToolSelector::PCementToolSelector() {
  // The order of the names is the index SelectOption tests, and there must be at least the 2 that
  // GetOptionCount can report.
  m_optionNames.Add("Insert Curve Point");
  m_optionNames.Add("Reverse Curve Direction");
  s_instance = this;
}

PCementToolSelector::~PCementToolSelector() {
  // With two selectors alive the later one holds s_instance, and destroying the earlier one must
  // leave it in place.
  if (s_instance == this) {
    s_instance = nullptr;
  }
}

PNode* PCementToolSelector::Clone(PNode* target) {
  return PCloneFromRows<PCementTool>(*this, target);
}

void PCementToolSelector::PostInitOnce(PDNode* group) {
  PCementTool::PostInitOnce(group);
  PGameStateBase* state = GetCurrentGameState();
  if (state != nullptr && state->GetPlayingCementLevel() != 0) {
    ListenToSelection(true);
  }
}

// Does nothing without a level location. CommitSelection turns the listening off and on again
// around its own edits.
void PCementToolSelector::ListenToSelection(bool listen) {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (location == nullptr) {
    return;
  }
  if (listen) {
    location->RegisterEventIdListener(eCementEvent::eNodeSelectionChanged, this);
  } else {
    location->DeregisterEventIdListener(eCementEvent::eNodeSelectionChanged, this);
  }
}

PString PCementToolSelector::GetToolTipWithShortcut() {
  PString text = m_hint;
  text += PCementTool::GetToolTipWithShortcut();
  return text;
}

int PCementToolSelector::GetOptionCount() {
  return PCementToolMover::SelectedCurvePoint() != nullptr ? 2 : 0;
}

PString PCementToolSelector::GetOptionText(int index) {
  // GetOptionCount is 0 without a selected curve point, so every index then yields an empty text.
  return index >= 0 && index < GetOptionCount() ? m_optionNames[index] : PString();
}

void PCementToolSelector::SelectOption(int index) {
  if (PCementToolMover::SelectedCurvePoint() == nullptr) {
    return;
  }
  if (index == 0) {
    PCementToolMover::InsertCurvePoint();
  } else if (index == 1) {
    PCementToolMover::ReverseCurveDirection();
  }
}

// With the button up, each frame picks the candidate under the pointer; the press frame stores the
// start, held frames may open a rectangle, and the release frame commits the candidates as they
// stand. A click without a drag therefore selects what the last hover frame picked.
void PCementToolSelector::FrameMove(float dt) {
  PCementTool::FrameMove(dt);
  if (!IsSelected()) {
    return;
  }
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  PCementCursor* cursor = PCementCursor::GetInstance();
  if (controller == nullptr || cursor == nullptr || controller->IsPointerInside() == 0 ||
      PCementControllerMapping::IsMenuItemUnderCursor(controller)) {
    return;
  }
  // Turns null if a call below destroys this tool; it is asked before the commit touches any
  // member.
  PNodeHandle<PCementToolSelector> self(this);
  const PVec3 point = cursor->GetWorldPoint();
  if (controller->WasButtonPressed(kMainButton) != 0) {
    PressAt(point);
  } else if (controller->IsButtonDown(kMainButton) != 0) {
    DragTo(point);
  } else if (controller->WasButtonReleased(kMainButton) == 0) {
    // Hovering only. The release frame is kept out of this branch, because a new pick would
    // replace the rectangle's candidates just before they are committed.
    PCamera* camera = cursor->GetCamera();
    if (camera == nullptr) {
      PCameraMaster* cameras = GetCameraMaster();
      camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    }
    if (camera != nullptr) {
      const float* pointer = controller->GetPointerPosition();
      PVec3 nearPoint, farPoint;
      // The pointer taken into the world at a small and a large depth gives two points of its ray.
      // Their normalised difference is the direction, so PickObject compares true distances.
      camera->ScreenToWorld(PVec2{pointer[0], pointer[1]}, 0.0001f, nearPoint);
      camera->ScreenToWorld(PVec2{pointer[0], pointer[1]}, 100000.0f, farPoint);
      PVec3 direction;
      Vec3Sub(direction, farPoint, nearPoint);
      const float length = Vec3Length(direction);
      if (length > 0.0f) {
        direction = PVec3{direction.x / length, direction.y / length, direction.z / length};
      }
      SetCandidate(PickObject(nearPoint, direction));
    }
  }
  if (self.Get() != nullptr && controller->WasButtonReleased(kMainButton) != 0) {
    CommitSelection();
  }
}

void PCementToolSelector::PressAt(const PVec3& point) {
  m_start = point;
  ProjectToHeight(m_start, 0.0f);
}

void PCementToolSelector::DragTo(const PVec3& point) {
  PVec3 end = point;
  ProjectToHeight(end, 0.0f);
  // Both sides must exceed kMinRectangle, so a drag of 5 by 0.05 is ignored. That keeps the hover
  // candidate through the slight pointer movement of an ordinary click.
  if (!(std::fabs(m_start.x - end.x) > kMinRectangle &&
        std::fabs(m_start.z - end.z) > kMinRectangle)) {
    return;
  }
  DrawRectangle(m_start, end);
  SetCandidates(ObjectsInBox(m_start, end));
}

std::vector<PDNode*> PCementToolSelector::ObjectsInBox(const PVec3& a, const PVec3& b) const {
  std::vector<PDNode*> found;
  PLayer* edited = EditedGroup();
  if (edited == nullptr) {
    return found;
  }
  const float minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
  const float minZ = std::min(a.z, b.z), maxZ = std::max(a.z, b.z);
  // An object with several shapes can be hit once per shape, so each find is checked against the
  // list before it joins.
  const auto add = [&found](PDNode* node) {
    if (node != nullptr && std::find(found.begin(), found.end(), node) == found.end()) {
      found.push_back(node);
    }
  };
  PLevelPhysics* physics = GetCurrentLevelPhysics();
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  if (scene != nullptr) {
    std::vector<PxShape*> hits(kMaxOverlapHits);
    PxSceneQueryFilterData filter;
    filter.flags = PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC;
    physics->LockScene();
    // The box geometry takes half extents around a centre: x from 2 to 10 becomes 4 around 6. In y
    // the box is centred on 0 and reaches kBoxHalfHeight both ways.
    const PxI32 count = scene->overlapMultiple(
        PxBoxGeometry(PxVec3((maxX - minX) / 2.0f, kBoxHalfHeight, (maxZ - minZ) / 2.0f)),
        PxTransform(PxVec3((minX + maxX) / 2.0f, 0.0f, (minZ + maxZ) / 2.0f)), hits.data(),
        PxU32(kMaxOverlapHits), filter);
    physics->UnlockScene();
    // A negative count means that the buffer overflowed; it is then full, so all kMaxOverlapHits
    // entries are read.
    const int kept = count < 0 ? kMaxOverlapHits : int(count);
    for (int i = 0; i < kept; ++i) {
      POCharRef* owner = PCementCursor::CharRefOfShape(hits[std::size_t(i)]);
      if (owner != nullptr && owner->GetParentGroup() == edited) {
        add(owner);
      }
    }
  }
  // The second pass finds objects whose character has no physics actor for the query to hit. They
  // are judged by their position alone, bounds included, and only when they have a deleteable
  // definition.
  for (int i = 0; i < edited->GetNumChildren(); ++i) {
    PDNode* child = edited->GetChild(i);
    if (child == nullptr || !child->IsOfType(POCharRef::s_typeId)) {
      continue;
    }
    auto* charRef = static_cast<POCharRef*>(child);
    PCementCharDef* definition = GetCementCharDef(charRef);
    if (definition == nullptr || definition->GetDeleteable() == 0 ||
        HasPhysicsObjects(charRef->GetCharacter())) {
      continue;
    }
    const PVec3 p = charRef->GetWorldPositionValue();
    if (p.x >= minX && p.x <= maxX && p.z >= minZ && p.z <= maxZ && p.y >= -kBoxHalfHeight &&
        p.y <= kBoxHalfHeight) {
      add(charRef);
    }
  }
  return found;
}

PDNode* PCementToolSelector::PickObject(const PVec3& eye, const PVec3& direction) const {
  PLayer* edited = EditedGroup();
  if (edited == nullptr) {
    return nullptr;
  }
  PDNode* nearest = nullptr;
  float best = 0.0f;
  for (int i = 0; i < edited->GetNumChildren(); ++i) {
    PDNode* child = edited->GetChild(i);
    PCharacter* character = CharacterOf(child);
    if (character == nullptr || static_cast<POCharRef*>(child)->GetVisible() == 0) {
      continue;
    }
    PBoundingBox box;
    character->GetBoundingBox(box);
    // An empty character box falls back to the char ref's world box; an object with neither cannot
    // be hit by the ray.
    if (!(box.GetRadius() > 0.0f)) {
      box = *static_cast<POCharRef*>(child)->GetWorldBoundingBox();
    }
    if (!(box.GetRadius() > 0.0f)) {
      continue;
    }
    const float d = RayBoxDistance(eye, direction, box);
    // The strict comparison keeps the earlier child when two boxes are equally far, as when the
    // eye is inside both and each gives 0.
    if (d >= 0.0f && (nearest == nullptr || d < best)) {
      nearest = child;
      best = d;
    }
  }
  if (nearest != nullptr) {
    return nearest;
  }
  // Reached only when the ray met no box. The first suitable entry in the hover list's own order
  // wins, and a character named "testGroundCollision" is passed over.
  if (PCementCursor* cursor = PCementCursor::GetInstance()) {
    for (POCharRef* hovered : cursor->GetHoverList()) {
      PCharacter* character = hovered->GetCharacter();
      if (hovered->GetParentGroup() == edited &&
          (character == nullptr || std::strcmp(character->GetName(), "testGroundCollision") != 0)) {
        return hovered;
      }
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Candidates and the selection

int PCementToolSelector::SetCandidate(PDNode* node) {
  // Returning early for a node that is already a candidate spares it a restore and a new tint on
  // every hover frame.
  const int at = node != nullptr ? m_candidates.IndexOf(node) : -1;
  if (at >= 0) {
    return at;
  }
  // Clear empties the list, so the releases after it walk this copy.
  const std::vector<PNodeHandle<PDNode>> old = HandlesOf(m_candidates);
  m_candidates.Clear();
  for (const PNodeHandle<PDNode>& entry : old) {
    Release(entry.Get());
  }
  if (node != nullptr) {
    AddCandidate(node);
    m_hint.Format("Click to select %s. ", node->GetName());
  } else {
    m_hint = "Click to deselect. ";
  }
  return m_candidates.IndexOf(node);
}

void PCementToolSelector::SetCandidates(const std::vector<PDNode*>& nodes) {
  // With candidates A and B and nodes B and C, C joins first, then A is removed and released; B is
  // not touched and keeps its tint.
  for (PDNode* node : nodes) {
    if (!m_candidates.Contains(node)) {
      AddCandidate(node);
    }
  }
  // Walked backwards because RemoveAt moves the later entries down by one.
  for (int i = m_candidates.GetCount() - 1; i >= 0; --i) {
    PDNode* candidate = m_candidates.Get(i);
    if (std::find(nodes.begin(), nodes.end(), candidate) == nodes.end()) {
      m_candidates.RemoveAt(i);
      Release(candidate);
    }
  }
  m_hint.Format("%d objects highlighted. ", m_candidates.GetCount());
}

void PCementToolSelector::AddCandidate(PDNode* node) {
  PCementCharDef* definition = DefinitionOf(node);
  // Only a definition that exists and says not selectable turns a node down. Callers must
  // therefore not assume that the node is in the list afterwards.
  if (node == nullptr || (definition != nullptr && definition->GetSelectable() == 0)) {
    return;
  }
  m_candidates.Add(node);
  Listen(node);
  Tint(node, kCandidateTint);
}

void PCementToolSelector::Release(PDNode* node) {
  if (node == nullptr) {
    return;
  }
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (location != nullptr && location->IsSelected(node)) {
    Tint(node, kSelectedTint);
  } else {
    Restore(node);
  }
}

void PCementToolSelector::CommitSelection() {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (location == nullptr) {
    return;
  }
  PNodeHandle<PCementToolSelector> self(this);
  // Heard changes would come back through OnEvent and repaint everything while the selection is
  // still being edited. The one RefreshHighlights at the end covers them all.
  ListenToSelection(false);
  const bool shift = ShiftHeld();
  // With A and B selected and B and C as candidates, a plain release leaves B and C; with Shift it
  // leaves A and C. Without candidates a plain release empties the selection.
  if (!shift) {
    location->ClearSelectionExcept(nullptr);
  }
  const std::vector<PNodeHandle<PDNode>> candidates = HandlesOf(m_candidates);
  for (const PNodeHandle<PDNode>& entry : candidates) {
    PDNode* candidate = entry.Get();
    if (candidate == nullptr) {
      continue;
    }
    if (!location->IsSelected(candidate)) {
      location->AddToSelection(candidate, false);
    } else if (shift) {
      location->RemoveFromSelection(candidate);
    }
  }
  if (self.Get() == nullptr) {
    return;
  }
  ListenToSelection(true);
  RefreshHighlights();
}

void PCementToolSelector::RefreshHighlights() {
  PSettings* settings = GetSettings();
  // While the CreateBinaries setting is on, the method leaves before it changes a list or a
  // material.
  if (settings != nullptr && settings->GetCreateBinaries() != 0) {
    return;
  }
  const std::vector<PNodeHandle<PDNode>> shown = HandlesOf(m_shown);
  // Everything shown before gets its own colours back first, so a node that left the selection
  // loses its green. Nodes still selected are tinted again below, and Tint then saves their
  // restored colours afresh.
  m_shown.Clear();
  for (const PNodeHandle<PDNode>& entry : shown) {
    Restore(entry.Get());
  }
  if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    for (int i = 0; i < location->GetSelectionCount(); ++i) {
      PDNode* node = location->GetSelected(i);
      if (node == nullptr || !node->IsOfType(POCharRef::s_typeId)) {
        continue;
      }
      // A selected candidate is left for the blue pass at the end, but it still joins m_shown so
      // that a later refresh restores it.
      if (!m_candidates.Contains(node)) {
        Tint(node, kSelectedTint);
      }
      m_shown.Add(node);
      Listen(node);
    }
  }
  for (int i = 0; i < m_candidates.GetCount(); ++i) {
    Tint(m_candidates.Get(i), kCandidateTint);
  }
}

void PCementToolSelector::Listen(PDNode* node) {
  // A node can become a candidate or a shown node many times; the check keeps it to one
  // registration.
  if (node != nullptr && !node->HasEventIdListener(eOCharRefEvent::eDeleted, this)) {
    node->RegisterEventIdListener(eOCharRefEvent::eDeleted, this);
  }
}

PCementToolSelector::SSavedColours* PCementToolSelector::FindSaved(const PDNode* node) {
  // Purging entries of vanished nodes on each lookup moves the others, so a returned pointer is
  // good only until m_saved changes or FindSaved runs again.
  std::erase_if(m_saved, [](const SSavedColours& entry) { return entry.node.Get() == nullptr; });
  for (SSavedColours& entry : m_saved) {
    if (entry.node.Get() == node) {
      return &entry;
    }
  }
  return nullptr;
}

void PCementToolSelector::Tint(PDNode* node, const std::uint8_t rgb[3]) {
  PCharacter* character = CharacterOf(node);
  if (character == nullptr) {
    return;
  }
  PBaseArray<PMaterial>& materials = character->GetCharMaterials();
  // Saved on the first tint only: going from blue to green must not store the blue as the original
  // colour.
  if (FindSaved(node) == nullptr) {
    SSavedColours saved{PNodeHandle<PDNode>(node), {}};
    // One value per material, 0 for a null one, keeps the positions in step for Restore. Red is
    // the highest byte: 10, 20, 30, 255 becomes 0x0A141EFF.
    for (PMaterial* material : materials) {
      const std::uint8_t* c = material != nullptr ? material->GetDiffuseBytes() : nullptr;
      saved.colours.push_back(c != nullptr
                                  ? (std::uint32_t(c[0]) << 24) | (std::uint32_t(c[1]) << 16) |
                                        (std::uint32_t(c[2]) << 8) | c[3]
                                  : 0u);
    }
    m_saved.push_back(std::move(saved));
  }
  for (PMaterial* material : materials) {
    if (material == nullptr) {
      continue;
    }
    // Each material keeps its own alpha: green over alpha 128 is written as 0x00FF0080.
    const std::uint8_t alpha = material->GetDiffuseBytes()[3];
    material->SetDiffuseRGBA((std::uint32_t(rgb[0]) << 24) | (std::uint32_t(rgb[1]) << 16) |
                             (std::uint32_t(rgb[2]) << 8) | alpha);
  }
}

void PCementToolSelector::Restore(PDNode* node) {
  SSavedColours* saved = node != nullptr ? FindSaved(node) : nullptr;
  if (saved == nullptr) {
    return;
  }
  if (PCharacter* character = CharacterOf(node)) {
    PBaseArray<PMaterial>& materials = character->GetCharMaterials();
    // The smaller count keeps the loop within both arrays if the number of materials has changed
    // since the tint.
    const int count = std::min(materials.GetCount(), int(saved->colours.size()));
    for (int i = 0; i < count; ++i) {
      if (PMaterial* material = materials[i]) {
        material->SetDiffuseRGBA(saved->colours[std::size_t(i)]);
      }
    }
  }
  // The pointer's distance from the start of the data is the entry's index. With the entry gone,
  // the next Tint records the colours anew.
  m_saved.erase(m_saved.begin() + (saved - m_saved.data()));
}

int PCementToolSelector::OnEvent(int groupId, int eventId, PDNode* sender,
                                 PEventParameter* parameter) {
  if (groupId == eOCharRefEvent::kGroupId && eventId == eOCharRefEvent::eDeleted &&
      sender != nullptr) {
    // A deleted node is only forgotten: its colours are dropped, not written back.
    m_candidates.Remove(sender);
    m_shown.Remove(sender);
    std::erase_if(m_saved, [sender](const SSavedColours& entry) {
      return entry.node.Get() == nullptr || entry.node.Get() == sender;
    });
  } else if (groupId == eCementEvent::kGroupId && eventId == eCementEvent::eNodeSelectionChanged) {
    RefreshHighlights();
    // The curve edits come and go with a selected curve point.
    if (IsSelected()) {
      PCementHUDTools::RefreshInstanceOptions();
    }
  }
  return PCementTool::OnEvent(groupId, eventId, sender, parameter);
}

void PCementToolSelector::OnStateChanged() {
  PNodeHandle<PCementToolSelector> self(this);
  PCementTool::OnStateChanged();
  // The state is read again after the base call, since listeners to its event may have changed it
  // or destroyed the tool.
  if (self.Get() != nullptr && GetStateIndex() == DESELECTED) {
    // Must come before the refresh, which would turn any candidate still in the list blue again.
    SetCandidate(nullptr);
    RefreshHighlights();
  }
}

// ---------------------------------------------------------------------------------------
// Copies

PDNode* PCementToolSelector::CloneNode(PDNode* node, PGroup* group) {
  if (group == nullptr || node == nullptr) {
    return nullptr;
  }
  PString name;
  // The number is appended to the whole name, digits included: a copy of "tree1" becomes "tree11",
  // or "tree12" if that is taken.
  for (int n = 1;; ++n) {
    name.Format("%s%d", node->GetName(), n);
    if (group->GetObjectByName(name.c_str()) == nullptr) {
      break;
    }
  }
  PNode* copy = node->Clone(nullptr);
  // Until AddChild the copy belongs to this method, so one of the wrong type is deleted here;
  // deleting null does nothing.
  if (copy == nullptr || !copy->IsOfType(PDNode::s_typeId)) {
    delete copy;
    return nullptr;
  }
  copy->SetName(name.c_str());
  // Taken before AddChild, so the result is null if the copy does not survive joining the group.
  PNodeHandle<PDNode> added(static_cast<PDNode*>(copy));
  PCementLevelLocation::PausePhysics(true);
  group->AddChild(static_cast<PDNode*>(copy));
  PCementLevelLocation::PausePhysics(false);
  return added.Get();
}
