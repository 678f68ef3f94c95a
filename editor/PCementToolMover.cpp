// The rotate, move and scale tools: turning in snap steps (random, by key and by dragging
// with the secondary button), moving the selection with its layout kept, snapped to a step
// or a path curve, the curve edits, and stretching along x or z.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/PMath.h"
#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "core/PRandom.h"
#include "editor/PCementHUDs.h"
#include "editor/PCementCursor.h"
#include "editor/PCementDefs.h"
#include "editor/PCementGrid.h"
#include "editor/PCementHistory.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementTools.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodePlain.h"
#include "engine/debug/PDebugMaster.h"
#include "physics/level/PPxJoint.h"
#include "physics/vehicles/PVehiclePath.h"
#include "platform/os/OsCursor.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/PCurve.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PBoundingBox.h"
#include "services/input/PControllerMaster.h"

namespace cement_move {

constexpr int kMoveButton = 16;
constexpr int kSecondButton = 18;
constexpr int kStepDown = 56;
constexpr int kStepUp = 57;
constexpr float kPi = 3.14159265f;
constexpr PVec3 kYAxis{0.0f, 1.0f, 0.0f};

// Null both when there is no controller master and when the master has no active controller;
// callers test for null before they read input.
PController* ActiveController() {
  PControllerMaster* master = GetControllerMaster();
  return master != nullptr ? master->GetActiveController() : nullptr;
}

// Null for anything that is not a POCharRef, so callers can pass any selected node and treat null
// as "no definition of its own".
PCementCharDef* MovedDefinition(PDNode* node) {
  return node != nullptr && node->IsOfType(POCharRef::s_typeId)
             ? GetCementCharDef(static_cast<POCharRef*>(node))
             : nullptr;
}

// The last object under the pointer with a definition, and that definition.
POCharRef* HoveredWithDefinition(PCementCharDef** definition) {
  *definition = nullptr;
  // The loop has no break, so a later entry in the hover list replaces an earlier one. The object
  // and its definition are set together: a non-null definition means the returned object is
  // non-null too, and callers rely on that when they test just the definition.
  POCharRef* found = nullptr;
  if (PCementCursor* cursor = PCementCursor::GetInstance()) {
    for (POCharRef* hovered : cursor->GetHoverList()) {
      if (PCementCharDef* own = GetCementCharDef(hovered)) {
        found = hovered;
        *definition = own;
      }
    }
  }
  return found;
}

bool Stacks(const PCementCharDef* definition) {
  return definition != nullptr && definition->GetStackable() != 0;
}

// AttachesToDynamic as the definition gives it alone, not through Stackable.
bool AttachesOnly(const PCementCharDef* definition) {
  return definition != nullptr && definition->GetStackable() == 0 &&
         definition->GetAttachesToDynamic() != 0;
}

// The surface point when the definition under the pointer stacks or attaches, else the
// ground-plane point.
PVec3 PointerWorldPoint() {
  PCementCursor* cursor = PCementCursor::GetInstance();
  if (cursor == nullptr) {
    // Without a cursor the pointer counts as being at the world origin.
    return PVec3{0.0f, 0.0f, 0.0f};
  }
  PCementCharDef* hovered = nullptr;
  HoveredWithDefinition(&hovered);
  const bool onSurface = hovered != nullptr && (hovered->GetAttachesToDynamic() != 0);
  return onSurface ? cursor->GetWorldPoint() : cursor->GetGroundPoint();
}

// The yaw of a quaternion about y.
float YawOf(const PQuat& q) { return 2.0f * std::asin(std::clamp(q.y, -1.0f, 1.0f)); }

// Takes radians. The result holds a turn about y alone, so setting it on an object drops any tilt
// the object had.
PQuat YawQuat(float angle) {
  PQuat q;
  QuatFromAxisAngle(q, kYAxis, angle);
  return q;
}

// The path whose corner points hold the curve point.
PVehiclePath* PathOf(POCharRef* point) {
  return point != nullptr ? PVehiclePath::FindPathOfCornerPoint(point) : nullptr;
}

// From the object to its character's child named like the character's first joint that may
// glue beyond the character; zero without one.
PVec3 JointPivot(POCharRef* object) {
  PCharacter* character = object != nullptr ? object->GetCharacter() : nullptr;
  for (int i = 0; character != nullptr && i < character->GetDependencyNodeCount(); ++i) {
    PBehaviour* dependency = character->GetDependencyNode(i);
    if (dependency == nullptr || !dependency->IsOfType(PPxJoint::s_typeId) ||
        static_cast<PPxJoint*>(dependency)->m_glueWithinOwnCharacterOnly != 0) {
      // Joints that glue within their own character are passed over; the first joint that gets
      // past this test decides the result.
      continue;
    }
    PDNode* child = character->GetChildByName(dependency->GetName());
    // A missing child, or one that is no PObject, ends the search with a zero pivot; later joints
    // are not tried.
    if (child == nullptr || !child->IsOfType(PObject::s_typeId)) {
      return PVec3{0.0f, 0.0f, 0.0f};
    }
    const PVec3 at = static_cast<PObject*>(child)->GetWorldPositionValue();
    const PVec3 origin = object->GetWorldPositionValue();
    // The offset is a difference of world positions, so it already includes the object's present
    // rotation and can be subtracted from a world position as it stands.
    return PVec3{at.x - origin.x, at.y - origin.y, at.z - origin.z};
  }
  return PVec3{0.0f, 0.0f, 0.0f};
}

}  // namespace cement_move

using namespace cement_move;

// ---------------------------------------------------------------------------------------
// The rotate tool

PNODE_DESCRIPTION(PCementToolRotate) {
  using T = PCementToolRotate;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_rotateSnap, &T::m_rotateSnap>("SnapDist").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementToolRotate", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementToolRotate);

PCementToolRotate::PCementToolRotate() {
  // The order of these names must match the indices used in GetOptionText and SelectOption: 0 for
  // the random turn, 1 for the snap step.
  m_optionNames.Add("Random Rotation");
  m_optionNames.Add("Rot. Snap");
}

PNode* PCementToolRotate::Clone(PNode* target) {
  return PCloneFromRows<PCementTool>(*this, target);
}

bool PCementToolRotate::CanSelect() {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  // A selection that holds a grid piece blocks the tool. With no current location there is no
  // selection to object to, so the tool may be chosen.
  return location == nullptr || !location->SelectionHasGridPiece();
}

PString PCementToolRotate::GetOptionText(int index) {
  PString text;
  if (index == 0) {
    text = "Random Rotation";
  } else if (index == 1) {
    // The degree sign is the code page's byte.
    text.Format("Rot. Snap %d\xB0", m_snapMode);
  }
  return text;
}

void PCementToolRotate::SetSnapMode(int mode) {
  // The mode in degrees feeds the option text and the comparisons, while m_rotateSnap feeds the
  // angle arithmetic, so the two must change together. A mode other than 45 or 1 ends up as 90.
  if (mode == 45) {
    m_snapMode = 45;
    m_rotateSnap = kStep45;
  } else if (mode == 1) {
    m_snapMode = 1;
    m_rotateSnap = kStep1;
  } else {
    m_snapMode = 90;
    m_rotateSnap = kStep90;
  }
  // The option text contains the mode, so the HUD has to be refreshed after the change.
  PCementHUDTools::RefreshInstanceOptions();
}

void PCementToolRotate::SelectOption(int index) {
  if (index == 0) {
    PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
    for (int i = 0; location != nullptr && i < location->GetSelectionCount(); ++i) {
      PDNode* node = location->GetSelected(i);
      if (node != nullptr && node->IsOfType(PObject::s_typeId)) {
        RandomRotate(static_cast<PObject*>(node));
      }
    }
  } else if (index == 1) {
    // Cycles 90, 1, 45 and back to 90.
    SetSnapMode(m_snapMode == 90 ? 1 : m_snapMode == 1 ? 45 : 90);
  }
}

void PCementToolRotate::RandomRotate(PObject* object) {
  if (object == nullptr) {
    return;
  }
  float step = m_rotateSnap;
  PCementCharDef* definition = MovedDefinition(object);
  // A positive degree in the object's own definition takes precedence over the tool's step. A
  // value of 30 gives 30 * pi / 180, about 0.524 radians; zero or less keeps the tool's step.
  if (definition != nullptr && definition->GetRandomRotationDegree() > 0.0f) {
    step = definition->GetRandomRotationDegree() * kPi / 180.0f;
  }
  const float angle = SnapToStep(RandomFloat(-kPi, kPi), step);
  // This replaces the whole rotation instead of adding to it, so the result does not depend on how
  // the object stood before.
  object->SetRotation(YawQuat(angle));
}

void PCementToolRotate::RotateByDrag(PObject* object) {
  PController* controller = ActiveController();
  if (object == nullptr || controller == nullptr) {
    return;
  }
  // The controller is read into a plain struct here, so RotateStep depends on no input device,
  // just on the values it is given.
  SDragInput input;
  input.released = controller->WasButtonReleased(kSecondButton) != 0;
  input.pressed = controller->WasButtonPressed(kSecondButton) != 0;
  input.held = controller->IsButtonDown(kSecondButton) != 0;
  input.pointer = controller->IsPointerInside() != 0;
  input.stepDown = controller->WasButtonPressed(kStepDown) != 0;
  input.stepUp = controller->WasButtonPressed(kStepUp) != 0;
  input.pointerX = controller->GetPointerPosition()[0];
  RotateStep(object, input);
}

void PCementToolRotate::RotateStep(PObject* object, const SDragInput& input) {
  if (object == nullptr) {
    return;
  }
  // Must come before the tests below: on release the button is no longer held, and without a step
  // key the method returns there. The entry runs from the rotation stored at the start of the drag
  // to the present one.
  if (input.released) {
    PCementHistoryManager::RecordRotate(object, m_dragStartRotation, object->GetRotation());
  }
  const bool down = input.stepDown;
  const bool up = input.stepUp;
  const bool held = input.held;
  // Work goes on either for a drag with the pointer inside or for a step key. A step key gets
  // through even when no button is held.
  if (!held || !input.pointer || down || up) {
    if (!down && !up) {
      return;
    }
    // In the 1 degree mode a key press would hardly show, so the keys switch to 90 first and the
    // step added below is a quarter turn.
    if (m_snapMode == 1) {
      SetSnapMode(90);
    }
  }
  const float pointerX = input.pointerX;
  // A key press without a held button also takes a new start. The start x then equals the pointer
  // x, so this frame adds no drag movement and the key's step is what counts.
  if (input.pressed || !held) {
    m_dragStartRotation = object->GetRotation();
    m_dragStartX = pointerX;
    m_cursorKnown = OsGetCursorPos(&m_cursorStart[0], &m_cursorStart[1]);
  }
  // The cursor goes back to where the drag began, so the pointer returns to the start x;
  // where it cannot be put back, each frame's movement counts once.
  const bool warped = m_cursorKnown && OsSetCursorPos(m_cursorStart[0], m_cursorStart[1]);
  // Moving the pointer left increases the angle. Without warping, a start at 100 and a pointer at
  // 90 add 10 and move the start to 90; a pointer at 85 in the next frame adds 5, for 15 in all.
  // With warping the start x stays, because the pointer itself goes back there.
  m_accumulated += m_dragStartX - pointerX;
  if (!warped) {
    m_dragStartX = pointerX;
  }
  // An unusable or very large sum is thrown away, so a jump of the pointer does not spin the
  // object.
  if (std::isnan(m_accumulated) || std::fabs(m_accumulated) > kDragLimit) {
    m_accumulated = 0.0f;
  }
  float delta = m_accumulated * kDragScale;
  if (down) {
    delta -= m_rotateSnap;
  }
  if (up) {
    delta += m_rotateSnap;
  }
  // Drag and keys are summed before snapping, so both can act in the same frame and the turn still
  // comes out in steps.
  delta = SnapToStep(delta, m_rotateSnap);
  // Returns without clearing m_accumulated, so small movements add up over several frames and a
  // slow drag still reaches the next step.
  if (delta == 0.0f) {
    return;
  }
  // The present yaw is snapped as well, so an object that stood between two steps lands on a step
  // after its first turn.
  float angle = SnapToStep(YawOf(object->GetRotation()), m_rotateSnap) + delta;
  // YawOf needs the stored angle to lie between -pi and pi. At 180 degrees a step of 90 gives 270;
  // stored like that, q.y would be sin(135), about 0.707, and would read back as 90. Brought to
  // -90, it gives -0.707 and reads back as -90.
  if (angle > kPi) {
    angle -= 2.0f * kPi;
  } else if (angle < -kPi) {
    angle += 2.0f * kPi;
  }
  object->SetRotation(YawQuat(angle));
  // What was left over beyond the applied steps is dropped too, so the next step needs its full
  // movement again.
  m_accumulated = 0.0f;
}

// ---------------------------------------------------------------------------------------
// The move tool

PNODE_DESCRIPTION(PCementToolMover) {
  using T = PCementToolMover;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_moveSnap, &T::m_moveSnap>("SnapDist").Listed(4),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementToolMover", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementToolMover);

PNode* PCementToolMover::Clone(PNode* target) {
  return PCloneFromRows<PCementToolRotate>(*this, target);
}

POCharRef* PCementToolMover::SelectedCurvePoint() {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  POCharRef* point = location != nullptr ? location->GetLastSelectedCharRef() : nullptr;
  // The name alone is not enough: the point must also belong to a path, because the curve edits
  // work on that path.
  return point != nullptr && std::strcmp(point->GetCharFileName(), "curvePoint") == 0 &&
                 PathOf(point) != nullptr
             ? point
             : nullptr;
}

// The two curve edits come last, so the indices 0 to 3 mean the same whether or not a curve point
// is selected.
int PCementToolMover::GetOptionCount() { return SelectedCurvePoint() != nullptr ? 6 : 4; }

PString PCementToolMover::GetOptionText(int index) {
  switch (index) {
    case 2:
      return PString(m_snap ? "Snap [X]" : "Snap [ ]");
    case 3:
      return PString(m_snapToPath ? "Snap to Path [X]" : "Snap to Path [ ]");
    case 4:
      // Gives an empty text when no curve point is selected; the same holds for option 5.
      return index < GetOptionCount() ? PString("Insert Curve Point") : PString();
    case 5:
      return index < GetOptionCount() ? PString("Reverse Curve Direction") : PString();
    default:
      return PCementToolRotate::GetOptionText(index);
  }
}

void PCementToolMover::SelectOption(int index) {
  switch (index) {
    case 2:
      m_snap = !m_snap;
      break;
    case 3:
      m_snapToPath = !m_snapToPath;
      break;
    case 4:
      // No check of the index against GetOptionCount is needed here, since both curve edits return
      // by themselves when no curve point is selected.
      InsertCurvePoint();
      break;
    case 5:
      ReverseCurveDirection();
      break;
    default:
      PCementToolRotate::SelectOption(index);
      break;
  }
}

void PCementToolMover::FrameMove(float dt) {
  PCementToolRotate::FrameMove(dt);
  if (!IsSelected()) {
    return;
  }
  PController* controller = ActiveController();
  PCementCursor* cursor = PCementCursor::GetInstance();
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (controller == nullptr || location == nullptr) {
    return;
  }
  // The handle lets the code below find out whether the tool still exists once the move steps have
  // run.
  PNodeHandle<PCementToolMover> self(this);
  if (location->GetSelectionCount() > 0 && cursor != nullptr && cursor->IsCursorVisible() != 0) {
    // The frame of the press just begins the move, the following frames update it, and the frame
    // of the release ends it and records it in the history.
    if (controller->WasButtonPressed(kMoveButton) != 0) {
      std::vector<PDNode*> nodes;
      for (int i = 0; i < location->GetSelectionCount(); ++i) {
        nodes.push_back(location->GetSelected(i));
      }
      BeginMove(nodes);
    } else if (controller->IsButtonDown(kMoveButton) != 0) {
      UpdateMove();
    } else if (controller->WasButtonReleased(kMoveButton) != 0) {
      EndMove(true);
    }
  }
  if (self.Get() != nullptr) {
    // Runs even with nothing selected and without a visible cursor: turning acts on the object
    // under the pointer, not on the selection.
    RotateHovered();
  }
}

void PCementToolMover::SnapAnchorToCursor() {
  m_anchor = PointerWorldPoint();
  // Passing no definition makes the tool's own step apply. When snapping to a path is on, this
  // call can also turn an object; see SnapPoint.
  SnapPoint(m_anchor, nullptr);
}

void PCementToolMover::CentreStartPositions() {
  // Also keeps the division by the number of positions below from dividing by zero.
  if (m_startPositions.empty()) {
    return;
  }
  float x = 0.0f;
  float z = 0.0f;
  for (const PVec3& start : m_startPositions) {
    x += start.x;
    z += start.z;
  }
  x /= float(m_startPositions.size());
  z /= float(m_startPositions.size());
  // Makes the positions relative to their mean in x and z, leaving heights alone. Starts at x 2
  // and 6 have the mean 4 and become -2 and 2.
  for (PVec3& start : m_startPositions) {
    start.x -= x;
    start.z -= z;
  }
  m_grabOffset.x = 0.0f;
  m_grabOffset.z = 0.0f;
}

void PCementToolMover::BeginMove(const std::vector<PDNode*>& nodes) {
  m_moved.Clear();
  m_startPositions.clear();
  for (PDNode* node : nodes) {
    if (node != nullptr && node->IsOfType(PObject::s_typeId)) {
      m_moved.Add(static_cast<PObject*>(node));
    }
  }
  if (m_snap) {
    SnapAnchorToCursor();
  }
  // m_startPositions runs parallel to m_moved: index i in one belongs to index i in the other. The
  // last entry is the reference that the others follow.
  for (int i = 0; i < m_moved.GetCount(); ++i) {
    m_startPositions.push_back(m_moved.Get(i)->GetWorldPositionValue());
  }
  m_grabOffset = PVec3{0.0f, 0.0f, 0.0f};
  if (!m_startPositions.empty()) {
    const PVec3 pointer = PointerWorldPoint();
    const PVec3& last = m_startPositions.back();
    // Keeps the distance between the last object and the pointer, so it does not jump when
    // grabbed. With the object at x 7 and the pointer at 5 the offset is 2; a pointer at 8 then
    // puts it at 10, before snapping.
    m_grabOffset = PVec3{last.x - pointer.x, last.y - pointer.y, last.z - pointer.z};
  }
  // Must follow the offset above, because it replaces that offset's y.
  UpdateGrabHeight();
  PCementCharDef* hovered = nullptr;
  HoveredWithDefinition(&hovered);
  // A single object over an attaching surface goes to the pointer itself and does not keep the
  // distance at which it was grabbed.
  if (m_moved.GetCount() == 1 && AttachesOnly(hovered)) {
    m_grabOffset = PVec3{0.0f, 0.0f, 0.0f};
    for (PVec3& start : m_startPositions) {
      start = PVec3{0.0f, 0.0f, 0.0f};
    }
  }
}

void PCementToolMover::UpdateGrabHeight() {
  m_boxTop = 0.0f;
  PCementCharDef* hoveredDef = nullptr;
  POCharRef* hovered = HoveredWithDefinition(&hoveredDef);
  PCementCursor* cursor = PCementCursor::GetInstance();
  // Past this test the hovered object is non-null as well, since it is found together with its
  // definition. If the surface does not stack, the object follows the pointer's height with no
  // offset.
  if (!Stacks(hoveredDef) || cursor == nullptr) {
    m_grabOffset.y = 0.0f;
    return;
  }
  const PVec3 pointer = PointerWorldPoint();
  // Starting from the pointer makes the height difference zero if the search leaves the point
  // unchanged.
  PVec3 top = pointer;
  cursor->FindTopSurface(pointer, top);
  PBoundingBox box;
  box.Clear();
  // The boxes of everything under the pointer are merged, so a pile counts as one body and not
  // just its last object.
  for (POCharRef* under : cursor->GetHoverList()) {
    if (PCharacter* character = under->GetCharacter()) {
      PBoundingBox own;
      character->GetBoundingBox(own);
      box.Merge(own);
    }
  }
  m_boxTop = box.GetMax().y - hovered->GetWorldPositionValue().y;
  // ComputeTargetPosition adds this to the pointer's y. The pointer's height cancels out there,
  // which leaves top.y - m_boxTop, so the height stays steady while the pointer slides up or down
  // a side face.
  m_grabOffset.y = (top.y - pointer.y) - m_boxTop;
}

void PCementToolMover::UpdateMove() {
  PCementCursor* cursor = PCementCursor::GetInstance();
  // Moving and turning objects can change what lies under the pointer, so the second pass reads
  // the cursor again and places everything from the newer state.
  for (int pass = 0; pass < 2; ++pass) {
    if (cursor != nullptr) {
      cursor->UpdatePosition();
    }
    UpdateGrabHeight();
    // Taking the smaller count keeps both lists within bounds should their lengths differ.
    const int count = std::min(m_moved.GetCount(), int(m_startPositions.size()));
    if (count > 0) {
      PObject* last = m_moved.Get(count - 1);
      // This call also moves the last object, which is why the loop below stops before it.
      const PVec3 target = ComputeTargetPosition(last);
      const PVec3& lastStart = m_startPositions[std::size_t(count - 1)];
      for (int i = 0; i + 1 < count; ++i) {
        const PVec3& start = m_startPositions[std::size_t(i)];
        if (PObject* object = m_moved.Get(i)) {
          // Keeps the layout by distances from the last object's start. With starts at x 2 and 6
          // and a target of 10 for the last, the first goes to 10 + 2 - 6 = 6.
          object->SetWorldPosition(PVec3{target.x + start.x - lastStart.x,
                                         target.y + start.y - lastStart.y,
                                         target.z + start.z - lastStart.z});
        }
      }
    }
    PCementCharDef* hoveredDef = nullptr;
    POCharRef* hovered = HoveredWithDefinition(&hoveredDef);
    const PVec3 n = cursor != nullptr ? cursor->GetSurfaceNormal() : PVec3{0.0f, 0.0f, 0.0f};
    // A zero normal gives no direction to face, and a normal with a y of 0.2 or more belongs to a
    // surface that faces too far upwards to take a yaw from.
    if (AttachesOnly(hoveredDef) && Vec3LengthSquared(n) > 0.0f && n.y < 0.2f) {
      hovered->SetRotation(
          YawQuat(YawFromDirection(n) + hoveredDef->GetAttachOffsetAngleY() * kPi / 180.0f));
    }
  }
  // Tested after the passes because ComputeTargetPosition may have just switched m_snap on for a
  // grid piece.
  if (m_snap) {
    SnapAnchorToCursor();
  }
}

PVec3 PCementToolMover::ComputeTargetPosition(PObject* object) {
  const PVec3 pointer = PointerWorldPoint();
  PVec3 p{pointer.x + m_grabOffset.x, pointer.y + m_grabOffset.y, pointer.z + m_grabOffset.z};
  PCementCharDef* definition = MovedDefinition(object);
  // The cast is valid because MovedDefinition returns a definition for a POCharRef and null for
  // other nodes.
  const bool piece = definition != nullptr && HasFootprintGrid(static_cast<POCharRef*>(object));
  if (piece) {
    // These two settings belong to the tool, not to this one call: after a grid piece has been
    // moved, snapping stays on with the cell size as the step for later moves too.
    m_snap = true;
    m_moveSnap = PCementCharDef::kCellSize;
    // The shift comes before snapping, so it helps decide which grid point is chosen.
    p.x -= 2.5f;
    p.z -= 2.5f;
  }
  // Without a definition the tool's own step applies.
  if (m_snap) {
    SnapPoint(p, definition);
  }
  if (definition != nullptr) {
    PVec3 pivot{0.0f, 0.0f, 0.0f};
    if (piece) {
      pivot = definition->GetAnchorOffset();
    } else if (AttachesOnly(definition)) {
      pivot = JointPivot(static_cast<POCharRef*>(object));
    }
    // The pivot is taken off after snapping, so the anchor or joint lands on the snapped point and
    // not the object's own origin. A snapped x of 10 with a pivot x of 1 puts the object at 9.
    p = PVec3{p.x - pivot.x, p.y - pivot.y, p.z - pivot.z};
    PCharInfoCategory* category = definition->GetCategory();
    if (category != nullptr && category->IsOfType(PCementCharCategory::s_typeId) &&
        static_cast<PCementCharCategory*>(category)->GetSnapToZeroY() != 0) {
      // Comes last so that it overrides the grab height and the pivot's y.
      p.y = 0.0f;
    }
  }
  if (object != nullptr) {
    object->SetWorldPosition(p);
  }
  if (PDebugMaster* debug = GetDebugMaster()) {
    debug->PrintAt(100, 100, "OffsetY %f", m_grabOffset.y);
    debug->PrintAt(100, 120, "BoxY %f", m_boxTop);
  }
  // UpdateMove places the other objects from this value, so it must be the final position, after
  // snapping and pivot. It is returned even when there is no object to move.
  return p;
}

void PCementToolMover::SnapPoint(PVec3& point, PCementCharDef* definition) {
  // Path snapping replaces grid snapping completely. It also sets the point's y and may turn an
  // object, whereas grid snapping changes x and z of the point alone.
  if (m_snapToPath) {
    PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
    PLayer* edited = location != nullptr ? location->GetEditLayer() : nullptr;
    bool found = false;
    float best = 0.0f;
    PVec3 nearest{};
    PCurve* nearestCurve = nullptr;
    float nearestDistance = 0.0f;
    for (int i = 0; edited != nullptr && i < edited->GetNumChildren(); ++i) {
      PDNode* child = edited->GetChild(i);
      PShape* shape = child != nullptr && child->IsOfType(PObject::s_typeId)
                          ? static_cast<PObject*>(child)->GetShape()
                          : nullptr;
      // Curves are looked for among the direct children of the edited layer; other children are
      // passed over.
      if (shape == nullptr || !shape->IsOfType(PCurve::s_typeId)) {
        continue;
      }
      auto* curve = static_cast<PCurve*>(shape);
      float along = 0.0f;
      PVec3 previous{};
      for (int k = 0; k < curve->GetPointCount(); ++k) {
        PVec3 at;
        if (!curve->GetWorldPoint(k, at)) {
          continue;
        }
        if (k > 0) {
          PVec3 step;
          // Sums the straight distances between neighbouring points. Points at x 0, 3 and 7 on a
          // line give 0, 3 and 7, and the value at the nearest point is kept for the direction
          // below.
          along += Vec3Length(Vec3Sub(step, at, previous));
        }
        previous = at;
        PVec3 d;
        const float distance = Vec3LengthSquared(Vec3Sub(d, at, point));
        // Comparing squared distances gives the same order without a square root. On a tie the
        // point found first stays.
        if (!found || distance < best) {
          found = true;
          best = distance;
          nearest = at;
          nearestCurve = curve;
          nearestDistance = along;
        }
      }
    }
    // With no curve in the layer the point stays as it is; the grid step is not used in its place.
    if (!found) {
      return;
    }
    point = nearest;
    PObject* reference = nullptr;
    PCementToolManager* manager = PCementToolManager::GetInstance();
    PCementTool* painter =
        manager != nullptr ? manager->FindToolByType(PCementToolPainter::s_typeId) : nullptr;
    // While the painter is selected, its first carried node is the one to turn; otherwise it is
    // the last selected object.
    if (painter != nullptr && painter->GetStateIndex() == SELECTED) {
      PDNode* first = static_cast<PCementToolPainter*>(painter)->GetCarried().Get(0);
      reference = first != nullptr && first->IsOfType(PObject::s_typeId)
                      ? static_cast<PObject*>(first)
                      : nullptr;
    } else if (location != nullptr) {
      reference = location->GetLastSelectedCharRef();
    }
    PVec3 ahead;
    // The direction is taken from a point 0.1 further along the curve. At the end of the curve
    // there is no such point, and the object keeps its rotation.
    if (reference != nullptr && nearestCurve->GetLength() > nearestDistance + 0.1f &&
        nearestCurve->GetWorldPointAtDistance(ahead, nearestDistance + 0.1f)) {
      PVec3 at;
      Vec3Sub(at, ahead, nearest);
      PMatrix turn;
      MatrixFromUpAt(turn, kYAxis, at);
      reference->SetRotationMatrix(turn);
    }
    return;
  }
  float step = definition != nullptr ? definition->GetMoveSnap() : m_moveSnap;
  // A negative step in the definition means it has none of its own, so the tool's step is used. A
  // step of zero is kept and switches snapping off below.
  if (step < 0.0f) {
    step = m_moveSnap;
  }
  if (std::fabs(step) > 0.000001f) {
    point.x = SnapToStep(point.x, step);
    point.z = SnapToStep(point.z, step);
  }
}

void PCementToolMover::EndMove(bool record) {
  // Without recording, the objects stay where they are and just the state of the move is cleared.
  if (record) {
    const int count = std::min(m_moved.GetCount(), int(m_startPositions.size()));
    // One entry per object; those after the first are joined to it, so one undo takes the
    // whole move back.
    bool first = true;
    for (int i = 0; i < count; ++i) {
      if (PObject* object = m_moved.Get(i)) {
        PCementHistoryManager::RecordMove(object, m_startPositions[std::size_t(i)],
                                          object->GetWorldPositionValue(), !first);
        first = false;
      }
    }
  }
  m_moved.Clear();
  m_startPositions.clear();
  m_grabOffset = PVec3{0.0f, 0.0f, 0.0f};
}

void PCementToolMover::RotateHovered() {
  PCementCharDef* definition = nullptr;
  // With nothing suitable under the pointer no input is read, so neither the drag nor the step
  // keys have an effect.
  if (POCharRef* hovered = HoveredWithDefinition(&definition)) {
    RotateByDrag(hovered);
  }
}

// ---------------------------------------------------------------------------------------
// Curve edits

void PCementToolMover::InsertCurvePoint() {
  POCharRef* point = SelectedCurvePoint();
  // PathOf accepts null, so a missing curve point shows up in the shared test below.
  PVehiclePath* path = PathOf(point);
  PDNode* parent = point != nullptr ? point->GetParentGroup() : nullptr;
  if (path == nullptr || parent == nullptr || !parent->IsOfType(PGroup::s_typeId)) {
    return;
  }
  // The copy is a plain point of the path: it takes no entity of its own.
  PDNode* entity = point->GetEntity();
  point->SetEntity(nullptr);
  PDNode* copy = PCementToolSelector::CloneNode(point, static_cast<PGroup*>(parent));
  // Put back before the test of the copy, so the selected point regains its entity even when
  // cloning fails.
  point->SetEntity(entity);
  if (copy == nullptr || !copy->IsOfType(POCharRef::s_typeId)) {
    return;
  }
  auto* inserted = static_cast<POCharRef*>(copy);
  const PVec3 at = point->GetWorldPositionValue();
  // Moved aside in x and z so that the copy does not lie exactly on the point it came from and can
  // be picked separately.
  inserted->SetWorldPosition(PVec3{at.x + 2.5f, at.y, at.z + 2.5f});
  // The copy goes directly after the selected point: if that one has index 2, the new one is put
  // in at 3.
  path->AddCornerPoint(path->FindCornerPoint(point) + 1, inserted);
  // Either way the new point ends up selected, through the selector if there is one, else directly
  // in the location.
  if (PCementToolSelector* selector = PCementToolSelector::GetInstance()) {
    selector->SetCandidate(inserted);
    selector->CommitSelection();
  } else if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    location->ClearSelectionExcept(nullptr);
    location->AddToSelection(inserted, false);
  }
}

void PCementToolMover::ReverseCurveDirection() {
  PVehiclePath* path = PathOf(SelectedCurvePoint());
  if (path == nullptr) {
    return;
  }
  // All positions are read before the first is written; otherwise the second half would read
  // values already overwritten.
  std::vector<PVec3> positions;
  for (int i = 0; i < path->GetCornerPointCount(); ++i) {
    PObject* corner = path->GetCornerPoint(i);
    positions.push_back(corner != nullptr ? corner->GetWorldPositionValue() : PVec3{});
  }
  const int count = int(positions.size());
  for (int i = 0; i < count; ++i) {
    if (PObject* corner = path->GetCornerPoint(i)) {
      // The corner objects keep their order in the path and swap places instead. Points A, B, C at
      // x 0, 5, 9 end up at 9, 5, 0.
      corner->SetWorldPosition(positions[std::size_t(count - 1 - i)]);
    }
  }
  // Done once after the loop, when all the corners have their new positions.
  path->RebuildCurve();
}

// ---------------------------------------------------------------------------------------
// The scale tool

PNODE_PLAIN_DEFINE(PCementToolScale, PCementTool, "CementToolScale");

bool PCementToolScale::CanSelect() {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  return location == nullptr || !location->SelectionHasGridPiece();
}

void PCementToolScale::FrameMove(float dt) {
  PCementTool::FrameMove(dt);
  PController* controller = ActiveController();
  PCementCursor* cursor = PCementCursor::GetInstance();
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (!IsSelected() || controller == nullptr || cursor == nullptr || location == nullptr ||
      cursor->IsCursorVisible() == 0) {
    return;
  }
  PDNode* last = location->GetLastSelected();
  if (last == nullptr || !last->IsOfType(PObject::s_typeId)) {
    return;
  }
  PCementCharDef* definition = MovedDefinition(last);
  // A POCharRef needs a definition that allows scaling; other PObjects can be scaled without one.
  if (last->IsOfType(POCharRef::s_typeId) &&
      (definition == nullptr || definition->GetScalable() == 0)) {
    return;
  }
  float x = 0.0f, y = 0.0f;
  controller->GetPointerPositionNormalized(&x, &y);
  // The secondary button counts as held just while the pointer is inside; the main button has no
  // such condition.
  ScaleStep(static_cast<PObject*>(last), controller->IsButtonDown(kMoveButton) != 0,
            controller->WasButtonPressed(kMoveButton) != 0,
            controller->IsButtonDown(kSecondButton) != 0 && controller->IsPointerInside() != 0,
            controller->WasButtonPressed(kSecondButton) != 0, x);
}

void PCementToolScale::ScaleStep(PObject* object, bool mainHeld, bool mainPressed,
                                 bool secondaryHeld, bool secondaryPressed, float pointerX) {
  if (object == nullptr) {
    return;
  }
  // Letting go of both buttons is what frees the axis for the next drag.
  if (!mainHeld && !secondaryHeld) {
    m_dragX = false;
    m_dragZ = false;
    return;
  }
  // The axis is chosen once per drag and stays until both buttons are up. If a button was already
  // down with no press seen here, neither flag is set and nothing is scaled.
  if (!m_dragX && !m_dragZ) {
    m_dragX = mainPressed;
    m_dragZ = secondaryPressed;
  }
  // A press of either button takes a new start for scale and pointer, so a second press during a
  // drag continues from the size reached so far, on the same axis.
  if (mainPressed || secondaryPressed) {
    m_startScale = object->GetScale();
    m_startPointer[0] = pointerX;
    return;
  }
  // Measured from the start of the drag and not from the last frame, so errors do not build up. A
  // pointer going from 0.5 to 0.75 gives 0.5, which turns a scale of 1 into 1.5.
  const float stretch = (pointerX - m_startPointer[0]) * 2.0f;
  // If both buttons went down in the same frame both flags are set, and x wins. The y scale is set
  // to 1 in either case.
  if (m_dragX) {
    object->SetScale(PVec3{m_startScale.x + stretch, 1.0f, m_startScale.z});
  } else if (m_dragZ) {
    object->SetScale(PVec3{m_startScale.x, 1.0f, m_startScale.z + stretch});
  }
}
