/*
 * Drives the cursor in the level: it finds the ground point under the pointer or near the camera's
 * target, sweeps down from above to pick what stands there, and fades what hides the view.
 * FrameMove leads the work: an enabled cursor runs UpdatePicking, which sets the position first
 * and then hands it to the highlight and occluder updates. POccluderFades sorts the swept objects
 * into fade lists, and UpdateFades moves their factors afterwards in the same frame. The action
 * cursor builds on this with icons, radius rings and a direction arrow chosen by the current item;
 * its PostInitOnce needs the visual object that InitOnce finds.
 */
#include "game/world/POstrelCursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/PMath.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/world/GameplayView.h"
#include "game/world/IItemCampaign.h"
#include "game/world/PActionItem.h"
#include "game/world/PHazards.h"
#include "game/world/PItemControllers.h"
#include "game/world/PItem.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PPositionedCharacter.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxForceField.h"
#include "physics/vehicles/PDriverTrigger.h"
#include "engine/PAttributeTypes.h"
#include "platform/os/OsGLWindow.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"

PNODE_DESCRIPTION(POstrelCursor) {
  static constexpr PClassDescription kDescription{.typeName = "OstrelCursor", .scratchGets = true};
};
PNODE_DEFINE(POstrelCursor);

PNODE_DESCRIPTION(POstrelActionCursor) {
  static constexpr PClassDescription kDescription{.typeName = "OstrelActionCursor",
                                                  .scratchGets = true};
};
PNODE_DEFINE(POstrelActionCursor);

namespace {

// Occluder sweeps pass over actors of this group, so they neither enter the occluder list nor
// fade.
constexpr int kIgnoredActorGroup = 20;

PLevelPhysics* LevelPhysics() { return GetLevelPhysicsOf(GetCurrentLevel()); }

float Distance(const PVec3& a, const PVec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Several hits may belong to one character, one for each shape struck; this keeps such a character
// from being listed, and so faded or notified, twice.
void AddOnce(PNodeHandleArray<POCharRef>& list, POCharRef* charRef) {
  if (!list.Contains(charRef)) {
    list.Add(charRef);
  }
}

// Searches the character behind a char ref, not the root's scene children. A root that is no char
// ref gives null, as does a found node that is no PObject.
PObject* ChildObjectByName(PObject* root, const char* name) {
  if (root == nullptr) {
    return nullptr;
  }
  PCharacter* character = nullptr;
  if (POCharRef* charRef = root->AsCharRef()) {
    character = charRef->GetCharacter();
  }
  PDNode* found = character != nullptr ? character->GetObjectByName(name) : nullptr;
  return dynamic_cast<PObject*>(found);
}

// A descendant object of the name, depth first.
PObject* DescendantByName(PObject* root, const char* name) {
  // The root's own name is not compared. A child is tested before its descendants and before its
  // later siblings, so with duplicate names the first in that order wins.
  if (root == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < root->GetChildObjectCount(); ++i) {
    PObject* child = root->GetChildObject(i);
    if (child == nullptr) {
      continue;
    }
    if (std::strcmp(child->GetName(), name) == 0) {
      return child;
    }
    if (PObject* deeper = DescendantByName(child, name)) {
      return deeper;
    }
  }
  return nullptr;
}

// Writes each ring's rotation and position back unchanged, so only the scale differs. The scale is
// absolute: repeated calls with one radius do not add up. A ring that isn't found is skipped.
void ScaleRings(PObject* icon, const char* first, const char* second, const PVec3& scale) {
  for (const char* name : {first, second}) {
    if (PObject* ring = DescendantByName(icon, name)) {
      ring->SetRotationPositionScale(ring->GetRotation(), ring->GetPosition(), scale);
    }
  }
}

void TurnAboutVertical(PObject* object, float angle) {
  if (object != nullptr) {
    object->SetYAxisRotation(angle);
  }
}

// The first behaviour of the item's entity (its own list, then its internal one) of the type.
PBehaviour* ItemBehaviourOfType(PItem* item, int typeId) {
  // A null item, an item without a behaviour entity and a behaviour entity of another class all
  // end here as null. Callers rely on the type test below when they static_cast the result.
  auto* entity = dynamic_cast<PEntity*>(item != nullptr ? item->GetBehaviourEntity() : nullptr);
  if (entity == nullptr) {
    return nullptr;
  }
  for (PBehaviour* behaviour : entity->GetBehaviours()) {
    if (behaviour != nullptr && behaviour->IsOfType(typeId)) {
      return behaviour;
    }
  }
  PArray<PBehaviour>& internal = entity->GetInternalBehaviours();
  for (int i = 0; i < internal.GetCount(); ++i) {
    if (internal[i] != nullptr && internal[i]->IsOfType(typeId)) {
      return internal[i];
    }
  }
  return nullptr;
}

// The type is checked before the cast: the attribute comes as an untyped pointer, and reading
// another type as a float would give garbage. A missing node, another type or a null value gives
// the fallback.
float FloatAttribute(PNode* node, const char* name, float fallback) {
  if (node == nullptr || node->GetAttributeType(name) != ATTRTYPE_FLOAT) {
    return fallback;
  }
  const void* value = node->GetAttribute(name);
  return value != nullptr ? *static_cast<const float*>(value) : fallback;
}

// The ring radius of the item type: the driver trigger's reach, the explosion's radius or
// the bomb's shockwave; negative when the item has none.
float RingRadius(PItem* item, int type) {
  // The negative result is the sign for no ring and leaves the icon's rings as they are; zero
  // counts as a real radius. Types 0 and 1 take theirs from the local box of the trigger actor, so
  // scaling of the actor in the world is not part of it.
  switch (type) {
    case 0:
    case 1: {
      auto* trigger =
          static_cast<PDriverTrigger*>(ItemBehaviourOfType(item, PDriverTrigger::s_typeId));
      PPxActor* actor = trigger != nullptr ? trigger->GetTriggerActor() : nullptr;
      PBoundingBox* box = actor != nullptr ? actor->GetLocalBoundingBox() : nullptr;
      return box != nullptr ? box->GetRadius() : -1.0f;
    }
    case 4:
    case 22:
      return FloatAttribute(ItemBehaviourOfType(item, PPxExplosion::s_typeId), "Radius", -1.0f);
    case 9: {
      auto* bomb =
          static_cast<PEarthquakeBomb*>(ItemBehaviourOfType(item, PEarthquakeBomb::s_typeId));
      return bomb != nullptr ? bomb->GetShockwaveRadius() : -1.0f;
    }
    default:
      return -1.0f;
  }
}

}  // namespace

// ---- occluder fades ----

bool IsPickable(const POCharRef* charRef) {
  return charRef != nullptr && (charRef->GetCharRefUserFlags() & kPickFlag) != 0;
}

// Accepts a char ref directly or a physics actor through its character. The pick flag must be set
// and the owner group, if there is one, must be visible; a char ref without a group passes.
POCharRef* PickableCharRefOf(PObject* node) {
  if (node == nullptr) {
    return nullptr;
  }
  POCharRef* charRef = node->AsCharRef();
  if (charRef == nullptr) {
    if (auto* actor = dynamic_cast<PPxActor*>(node)) {
      PCharacter* character = actor->GetCharacter();
      charRef = character != nullptr ? character->GetCharRef() : nullptr;
    }
  }
  if (!IsPickable(charRef)) {
    return nullptr;
  }
  PGroup* group = charRef->GetOwnerGroup();
  if (group != nullptr && group->GetVisible() == 0) {
    return nullptr;
  }
  return charRef;
}

// Rebuilds the occluder and fading-out lists from one sphere sweep, then sends to fading-in
// whatever was an occluder last time and is not fading out now. With runSweep false, both lists
// end empty and every former occluder is released, which is how a disabled touch cursor lets go of
// them.
void POccluderFades::Update(const SSweep& sweep, bool runSweep, const PBaseArray<POCharRef>& keep) {
  // Last time's occluders are copied before the lists are cleared, since the comparison at the end
  // needs them. Handles that have gone null are dropped here.
  PBaseArray<POCharRef> previous;
  for (int i = 0; i < m_occluders.GetCount(); ++i) {
    if (POCharRef* charRef = m_occluders.Get(i)) {
      previous.Add(charRef);
    }
  }
  m_occluders.Clear();
  m_fadingOut.Clear();
  PLevelPhysics* physics = LevelPhysics();
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  const PVec3 d{sweep.point.x - sweep.from.x, sweep.point.y - sweep.from.y,
                sweep.point.z - sweep.from.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The direction is divided by the length below, so a start that coincides with the target point
  // must not reach the sweep.
  if (runSweep && scene != nullptr && length > 1e-6f) {
    // The buffer is shared by all instances and overwritten by each call, so two updates must not
    // run at once.
    static PxSweepHit hits[kMaxHits];
    const PxSphereGeometry sphere(std::max(sweep.radius, 0.001f));
    const PxVec3 unit(d.x / length, d.y / length, d.z / length);
    const PxSceneQueryFilterData filter(
        PxFilterData(kSweepMask, 0, 0, 0),
        PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
    // The shape remembered from the last sweep is offered to the physics scene as a first
    // candidate, which can speed up the query. It is passed only when the sweep is locked.
    const PxSceneQueryCache cache(m_cache);
    bool blocking = false;
    if (sweep.locked) {
      physics->LockScene();
    }
    PxI32 count = scene->sweepMultiple(
        sphere, PxTransform(PxVec3(sweep.from.x, sweep.from.y, sweep.from.z)), unit, length,
        PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eDISTANCE, hits, kMaxHits, blocking, filter,
        nullptr, sweep.locked ? &cache : nullptr);
    if (sweep.locked) {
      physics->UnlockScene();
    }
    m_cache = nullptr;
    // A negative count means that more shapes were touched than the buffer holds. The buffer is
    // then full, so all kMaxHits entries are read.
    count = count < 0 ? kMaxHits : count;
    for (PxI32 i = 0; i < count; ++i) {
      PPxActor* actor = PPxActor::FromPxShape(hits[i].shape);
      if (actor == nullptr || actor->GetVisible() == 0 || actor->GetGroup() == kIgnoredActorGroup) {
        continue;
      }
      POCharRef* charRef = PickableCharRefOf(actor);
      PBoundingBox* box = charRef != nullptr ? charRef->GetWorldBoundingBox() : nullptr;
      if (charRef == nullptr) {
        continue;
      }
      // Tall means that the top of the world box lies above lowestTop: with the cursor's 2.0, a
      // top at 3.0 is tall and one at 1.5 is not. A char ref without a box is never tall.
      const bool tall = box != nullptr && box->GetMax().y > sweep.lowestTop;
      if (!tall && sweep.topGatesOccluders) {
        continue;
      }
      // An object can be an occluder without fading. Fading out also needs a tall box, an impact
      // at least kNearPoint from the target point and the watched camera, so that what stands
      // right at the cursor stays solid.
      AddOnce(m_occluders, charRef);
      const PVec3 impact{hits[i].impact.x, hits[i].impact.y, hits[i].impact.z};
      if (tall && !m_fadingOut.Contains(charRef) && Distance(impact, sweep.point) >= kNearPoint &&
          sweep.watchedCamera) {
        m_fadingOut.Add(charRef);
        m_cache = hits[i].shape;
      }
    }
  }
  // The kept char refs go only after the sweep and before the comparison below. One that was an
  // occluder last time is therefore absent from the fading-out list and fades back in.
  for (POCharRef* kept : keep) {
    m_occluders.Remove(kept);
    m_fadingOut.Remove(kept);
  }
  // Former occluders that never faded land here too. Their factor is already 0, so the next
  // StepFades takes them off again.
  for (POCharRef* charRef : previous) {
    if (!m_fadingOut.Contains(charRef)) {
      AddOnce(m_fadingIn, charRef);
    }
  }
}

// Raises the factor of the fading-out list up to kFadedOut and lowers that of the fading-in list
// down to 0, both by kFadeRate * dt. The first list keeps its finished entries until the next
// Update; the second drops them at 0.
void POccluderFades::StepFades(float dt) {
  const float step = kFadeRate * dt;
  for (int i = 0; i < m_fadingOut.GetCount(); ++i) {
    if (POCharRef* charRef = m_fadingOut.Get(i)) {
      charRef->SetFadeAwayFactor(std::min(charRef->GetFadeAwayFactor() + step, kFadedOut));
    }
  }
  // Runs backwards because RemoveAt shifts the later entries; those still to be visited keep their
  // index.
  for (int i = m_fadingIn.GetCount() - 1; i >= 0; --i) {
    POCharRef* charRef = m_fadingIn.Get(i);
    if (charRef == nullptr) {
      continue;
    }
    const float factor = std::max(charRef->GetFadeAwayFactor() - step, 0.0f);
    charRef->SetFadeAwayFactor(factor);
    if (factor <= 0.0f) {
      m_fadingIn.RemoveAt(i);
    }
  }
}

// Moves the fading-out list over without touching the factors, so nothing jumps: StepFades brings
// them back gradually. The occluder list stays, and the next Update still compares against it.
void POccluderFades::FadeAllBackIn() {
  for (int i = 0; i < m_fadingOut.GetCount(); ++i) {
    if (POCharRef* charRef = m_fadingOut.Get(i)) {
      AddOnce(m_fadingIn, charRef);
    }
  }
  m_fadingOut.Clear();
}

// ---- game cursor ----

POstrelCursor::POstrelCursor() = default;

POstrelCursor::~POstrelCursor() = default;

PNode* POstrelCursor::Clone(PNode* target) { return PCloneFromRows<PCursor>(*this, target); }

void POstrelCursor::InitOnce(PDNode* group) {
  PCursor::InitOnce(group);
  // A visual object that is already set wins; otherwise the char ref of the cursor's behaviour
  // entity serves. The half size, the icon switch and all later placing hang on this choice.
  if (GetVisualObject() == nullptr) {
    auto* entity = dynamic_cast<PEntity*>(GetBehaviourEntity());
    SetVisualObject(entity != nullptr ? entity->GetCharRefNode() : nullptr);
  }
  PObject* visual = GetVisualObject();
  PBoundingBox* box = visual != nullptr ? visual->GetWorldBoundingBox() : nullptr;
  // Half of the box's bounding radius: a radius of 1.0 gives 0.5. It becomes the sphere radius of
  // the highlight and occluder sweeps and the pick box when no item is held; without a box it is 0
  // and the sweeps fall back to a tiny minimum.
  m_halfSize = box != nullptr ? 0.5f * box->GetRadius() : 0.0f;
  m_iconSwitch = dynamic_cast<PObjSwitch*>(ChildObjectByName(visual, kIconSwitchName));
  if (visual != nullptr && m_iconSwitch.Get() == nullptr) {
    PENGINE_ERROR("cursor '%s': no '%s'; its icons stay as they are", GetName(), kIconSwitchName);
  }
  const int platform = GetSettings()->GetPlatformTarget();
  if (PObjSwitch* icons = m_iconSwitch.Get();
      icons != nullptr && (platform == 4 || platform == 5)) {
    // The lift is relative to where the switch stands, so running this set-up twice would raise
    // the icons by 0.4 instead of 0.2.
    PVec3 at = icons->GetPosition();
    at.y += 0.2f;
    icons->SetPosition(at);
  }
}

void POstrelCursor::PostInitOnce(PDNode* group) {
  PCursor::PostInitOnce(group);
  // Registers once and remembers the group it registered with. FinalCleanup uses that handle, not
  // the current parent, so the node leaves the right list even if it has been moved to another
  // group.
  if (auto* parent = dynamic_cast<PGroup*>(GetParentGroup());
      parent != nullptr && m_postPhysicsGroup.Get() == nullptr) {
    parent->AddPostPhysicsNode(this);
    m_postPhysicsGroup = parent;
  }
  GetCombinerRef();
}

void POstrelCursor::FinalCleanup() {
  // Leaves the post-physics list before the base class cleans up. An empty handle, from a cursor
  // that was never registered or a group that is gone, simply skips the removal.
  if (auto* group = dynamic_cast<PGroup*>(m_postPhysicsGroup.Get())) {
    group->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup = nullptr;
  PCursor::FinalCleanup();
}

POstrelCamera* POstrelCursor::GetCamera() const { return GetOstrelCamera(); }

PObject* POstrelCursor::GetCombinerRef() { return m_combiner.Get(); }

int POstrelCursor::IsCursorVisible() { return IsEnabled(); }

// Gives 1 only when nothing stands in the way: the window is not minimized, no debug camera is on,
// the level location is in its action placement state, and the game is neither paused nor held. It
// is asked anew each time and several updates depend on it.
int POstrelCursor::IsEnabled() {
  PSettings* settings = GetSettings();
  if (OsIsGLWindowMinimized()) {
    return 0;
  }
  // An active menu or an enabled first menu cursor takes the pointer over from this cursor. With a
  // gamepad these two tests are skipped.
  if (settings->GetUseGamePad() == 0) {
    PMenuHelper* menus = GetLevelMenuHelper();
    PMenu* menu = menus != nullptr ? menus->GetCurrentMenu() : nullptr;
    if (menu != nullptr && menu->GetActive()) {
      return 0;
    }
    PLevel* level = GetCurrentLevel();
    PLevelScreens* screens = level != nullptr ? level->GetLevelScreens() : nullptr;
    PStateMachine* first = screens != nullptr && screens->GetMenuCursorCount() > 0
                               ? screens->GetMenuCursor(0)
                               : nullptr;
    if (first != nullptr && first->GetStateIndex() == PCursor::ENABLED) {
      return 0;
    }
  }
  if (gameplay::DebugCameraActive()) {
    return 0;
  }
  PLevelLocation* location = GetLevelLocation();
  if (location == nullptr || location->GetStateIndex() != kActionPlacementState) {
    return 0;
  }
  if (settings->GetGamePause() != 0 || m_hold) {
    return 0;
  }
  return 1;
}

bool POstrelCursor::IsVisible() {
  PObject* visual = GetVisualObject();
  return visual != nullptr && visual->GetVisible() != 0;
}

// Collects what must not fade although it may stand in the sweep: the picked object, the character
// the camera follows and the combiner. Nulls are left out, and the list is only appended to.
void POstrelCursor::KeepList(POCharRef* picked, PBaseArray<POCharRef>& keep) {
  if (picked != nullptr) {
    keep.Add(picked);
  }
  POstrelCamera* camera = GetCamera();
  PPositionedCharacter* follow = camera != nullptr ? camera->GetFollowObject() : nullptr;
  if (POCharRef* followed = follow != nullptr ? follow->GetCharRef() : nullptr) {
    keep.Add(followed);
  }
  if (PObject* combiner = GetCombinerRef()) {
    if (POCharRef* charRef = combiner->AsCharRef()) {
      keep.Add(charRef);
    }
  }
}

void POstrelCursor::FrameMove(float dt) {
  PCursor::FrameMove(dt);
  PObject* visual = GetVisualObject();
  if (IsEnabled() != 0) {
    if (visual != nullptr) {
      visual->SetVisible(1);
    }
    UpdatePicking();
  } else {
    if (visual != nullptr) {
      visual->SetVisible(0);
    }
    // With touch input the occluder update still runs while the cursor is disabled.
    // UpdateOccluders then skips its sweep, so objects hidden earlier fade back in instead of
    // staying faded.
    if (GetSettings()->GetUseTouchInput() != 0) {
      PBaseArray<POCharRef> keep;
      KeepList(nullptr, keep);
      PVec3 lookAt{};
      if (PCamera* camera = gameplay::CurrentEngineCamera()) {
        camera->GetLookAtPoint(lookAt);
      }
      UpdateOccluders(keep, lookAt);
    }
  }
  // Comes after the lists are updated and runs for a disabled cursor as well, so fades already
  // begun go on to their end.
  UpdateFades(dt);
}

PVec2 POstrelCursor::GetScreenPosition() {
  PController* controller = gameplay::ActiveController();
  const float* pointer = controller != nullptr ? controller->GetPointerPosition() : nullptr;
  return pointer != nullptr ? PVec2{pointer[0], pointer[1]} : PVec2{0.0f, 0.0f};
}

// The hold is set first because UpdatePicking reads it: the pointer is then ignored and the point
// comes from the camera target. While the hold lasts IsEnabled gives 0, so FrameMove hides the
// cursor and no longer moves it.
void POstrelCursor::HoldAndUpdatePicking() {
  m_hold = true;
  UpdatePicking();
}

// Works in a fixed order: ground point, downward pick, height offset, visual, then highlights and
// occluders, which both read the final position. An invisible cursor still gets its position and
// pick, but its highlights and occluder lists stay as they were.
void POstrelCursor::UpdatePicking() {
  PSettings* settings = GetSettings();
  PCamera* view = gameplay::CurrentEngineCamera();
  const bool pointerMode =
      settings->GetPlatformTarget() != 2 && !m_hold && settings->GetUseGamePad() == 0;
  if (pointerMode && view != nullptr) {
    const PVec2 screen = GetScreenPosition();
    const float w = float(view->GetViewWidth());
    const float h = float(view->GetViewHeight());
    // The pointer is kept as a fraction of the view: x 320 in a view 1280 wide gives 0.25. A view
    // without width or height gives 0 instead of a division by zero.
    m_fraction[0] = w > 0.0f ? screen.x / w : 0.0f;
    m_fraction[1] = h > 0.0f ? screen.y / h : 0.0f;
  }
  POstrelCamera* camera = GetCamera();
  const float yaw = camera != nullptr ? camera->GetRotation().value : 0.0f;
  QuatFromAxisAngle(m_orientation, PVec3{0.0f, 1.0f, 0.0f}, yaw);

  PVec3 ground{m_position.x, 0.0f, m_position.z};
  float followY = 0.0f;
  bool placed = false;
  if (pointerMode && view != nullptr) {
    const PVec2 screen{m_fraction[0] * float(view->GetViewWidth()),
                       m_fraction[1] * float(view->GetViewHeight())};
    placed = gameplay::GroundUnderScreenPoint(*view, screen, ground);
  }
  // Used without a pointer, or when the screen point meets no ground. The starting point is the
  // camera's target, shifted by the followed character's offset.
  if (!placed && camera != nullptr) {
    ground = camera->GetTargetPosition();
    if (PPositionedCharacter* follow = camera->GetFollowObject()) {
      PVec3 offset = follow->GetCameraOffset();
      followY = offset.y;
      // Turns the offset by the camera's yaw about the vertical axis: with a yaw of 90 degrees an
      // offset of (0, 1) in x and z becomes (1, 0). The offset's height is kept apart in followY,
      // since the pick must start from ground level.
      const float c = std::cos(yaw), s = std::sin(yaw);
      ground.x += offset.x * c + offset.z * s;
      ground.z += -offset.x * s + offset.z * c;
    }
    ground.y = 0.0f;
  }
  m_groundPoint = ground;

  // The pick and position are reset before the sweep, so a miss leaves nothing picked and the
  // cursor on the ground point instead of on last frame's object.
  m_picked = nullptr;
  m_position = ground;
  PLevelPhysics* physics = LevelPhysics();
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  if (scene != nullptr) {
    const PVec3 half = GetHalfExtents();
    // Box extents must be positive for the physics query, so a flat item or a cursor without size
    // still gets a thin box.
    const PxBoxGeometry box(std::max(half.x, 0.001f), std::max(half.y, 0.001f),
                            std::max(half.z, 0.001f));
    const PxSceneQueryFilterData filter(
        PxFilterData(kPickMask, 0, 0, 0),
        PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
    PxSweepHit hit;
    physics->LockScene();
    const bool found = scene->sweepSingle(
        box, PxTransform(PxVec3(ground.x, ground.y + kPickRise, ground.z)), PxVec3(0, -1, 0),
        kPickDepth, PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eDISTANCE, hit, filter);
    physics->UnlockScene();
    if (found) {
      // Only the height comes from the impact. A wide box can strike an object off its centre, and
      // taking x and z from there would pull the cursor away from the pointer.
      m_position = PVec3{ground.x, hit.impact.y, ground.z};
      PPxActor* actor = PPxActor::FromPxShape(hit.shape);
      PCharacter* character = actor != nullptr ? actor->GetCharacter() : nullptr;
      m_picked = character != nullptr ? character->GetCharRef() : nullptr;
    }
  }
  // Added after the sweep, so it doesn't alter what is picked. It is 0 whenever the pointer gave
  // the point.
  m_position.y += followY;
  if (PObject* visual = GetVisualObject()) {
    visual->SetPosition(m_position);
  }
  if (!IsVisible()) {
    return;
  }
  UpdateHighlights();
  PBaseArray<POCharRef> keep;
  KeepList(m_picked.Get(), keep);
  UpdateOccluders(keep, m_position);
}

// Sweeps a sphere straight down from the camera's eye height to the cursor and lists the pickable
// objects on the way. Comparing with the previous list turns this into events: an object gets one
// start when it enters and one end when it leaves, and nothing while it stays.
void POstrelCursor::UpdateHighlights() {
  PBaseArray<POCharRef> previous;
  for (int i = 0; i < m_highlighted.GetCount(); ++i) {
    if (POCharRef* charRef = m_highlighted.Get(i)) {
      previous.Add(charRef);
    }
  }
  m_highlighted.Clear();
  const bool touch = GetSettings()->GetUseTouchInput() != 0;
  PLevelPhysics* physics = LevelPhysics();
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  POstrelCamera* camera = GetCamera();
  const float eyeY = camera != nullptr ? camera->GetEyePosition().y : m_position.y;
  const float length = eyeY - m_position.y;
  // With touch input the sweep runs only if something was highlighted before. A cursor at or above
  // eye height leaves no distance to sweep, so the list stays empty and every earlier highlight
  // ends.
  if ((!touch || previous.GetCount() > 0) && scene != nullptr && length > 1e-6f) {
    static PxSweepHit hits[POccluderFades::kMaxHits];
    const PxSphereGeometry sphere(std::max(m_halfSize, 0.001f));
    const PxSceneQueryFilterData filter(
        PxFilterData(touch ? 0u : kHighlightMask, 0, 0, 0),
        PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
    const PxSceneQueryCache cache(m_highlightCache);
    bool blocking = false;
    physics->LockScene();
    PxI32 count = scene->sweepMultiple(
        sphere, PxTransform(PxVec3(m_position.x, eyeY, m_position.z)), PxVec3(0, -1, 0), length,
        PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eDISTANCE, hits, POccluderFades::kMaxHits,
        blocking, filter, nullptr, &cache);
    physics->UnlockScene();
    m_highlightCache = nullptr;
    count = count < 0 ? POccluderFades::kMaxHits : count;
    for (PxI32 i = 0; i < count; ++i) {
      PPxActor* actor = PPxActor::FromPxShape(hits[i].shape);
      if (actor == nullptr || actor->GetVisible() == 0) {
        continue;
      }
      POCharRef* charRef = PickableCharRefOf(actor);
      if (charRef == nullptr) {
        continue;
      }
      AddOnce(m_highlighted, charRef);
      m_highlightCache = hits[i].shape;
    }
  }
  // Ends are sent before starts, so an object that loses the highlight is told before another
  // gains it.
  for (POCharRef* charRef : previous) {
    if (!m_highlighted.Contains(charRef)) {
      charRef->OnEvent(kHighlightGroup, eHighlightEnd, this, nullptr);
    }
  }
  for (int i = 0; i < m_highlighted.GetCount(); ++i) {
    POCharRef* charRef = m_highlighted.Get(i);
    if (charRef != nullptr && previous.IndexOf(charRef) < 0) {
      charRef->OnEvent(kHighlightGroup, eHighlightStart, this, nullptr);
    }
  }
}

// Sets up the sweep from the camera's owner object to the given point. Without a camera object
// there is no line of sight to test, and Update only releases the earlier occluders. Only a camera
// named kPlayerCameraName lets objects fade out; under others they are merely listed.
void POstrelCursor::UpdateOccluders(const PBaseArray<POCharRef>& keep, const PVec3& point) {
  const bool touch = GetSettings()->GetUseTouchInput() != 0;
  const bool skip = touch && IsEnabled() == 0;
  PCamera* view = gameplay::CurrentEngineCamera();
  PObject* eye = view != nullptr ? view->GetOwnerObject() : nullptr;
  POccluderFades::SSweep sweep;
  sweep.from = eye != nullptr ? eye->GetWorldPositionValue() : point;
  sweep.point = point;
  sweep.radius = m_halfSize;
  sweep.lowestTop = 2.0f;
  sweep.watchedCamera = view != nullptr && std::strcmp(view->GetName(), kPlayerCameraName) == 0;
  sweep.locked = true;
  m_fades.Update(sweep, !skip && eye != nullptr, keep);
}

void POstrelCursor::UpdateFades(float dt) { m_fades.StepFades(dt); }

void POstrelCursor::FadeAllBackIn() { m_fades.FadeAllBackIn(); }

POCharRef* POstrelCursor::FindHighlightedByName(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < m_highlighted.GetCount(); ++i) {
    POCharRef* charRef = m_highlighted.Get(i);
    if (charRef != nullptr && std::strcmp(charRef->GetName(), name) == 0) {
      return charRef;
    }
  }
  return nullptr;
}

// The held item's grabbed box sets the size of the pick, so the cursor rests where the whole item
// would touch and not just its centre. A box from -1 to 3 on x gives a half extent of 2. Without
// an item it is a cube of the cursor's half size.
PVec3 POstrelCursor::GetHalfExtents() {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  PItem* item = inventory != nullptr ? inventory->GetCurrentItem() : nullptr;
  if (item != nullptr && item->GetCharRef() != nullptr) {
    PBoundingBox box;
    item->GetGrabbedBox(box);
    const PVec3& hi = box.GetMax();
    const PVec3& lo = box.GetMin();
    return PVec3{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f};
  }
  return PVec3{m_halfSize, m_halfSize, m_halfSize};
}

// Gives false when there is no switch or the switch has no child of that name. The action cursor
// relies on this to fall back to the plain icon.
bool POstrelCursor::SelectIcon(const char* name) {
  PObjSwitch* icons = m_iconSwitch.Get();
  return icons != nullptr && icons->SetWhichByName(name) >= 0;
}

void POstrelCursor::SetIconState(bool valid, PItem* item) {
  SelectIcon(valid ? "regular" : "invalid");
}

// ---- action cursor ----

PNode* POstrelActionCursor::Clone(PNode* target) {
  return PCloneFromRows<POstrelCursor>(*this, target);
}

void POstrelActionCursor::PostInitOnce(PDNode* group) {
  POstrelCursor::PostInitOnce(group);
  PObject* visual = GetVisualObject();
  // Both parts are optional: SetIconState skips the arrow or its turning when the handle is empty.
  m_arrowSwitch = dynamic_cast<PObjSwitch*>(ChildObjectByName(visual, "arrowSwitch"));
  m_arrowRotGroup = ChildObjectByName(visual, "arrowRotGroup");
}

void POstrelActionCursor::FrameMove(float dt) {
  POstrelCursor::FrameMove(dt);
  m_arrow.Update(dt);
}

// Chooses in order: the collect button beats any item, then a valid item shows the icon of its
// type, then an invalid item or no item uses the base class's plain icons. The arrow starts as
// "nothing" on each call, so one shown for an earlier item vanishes unless it is chosen again.
void POstrelActionCursor::SetIconState(bool valid, PItem* item) {
  const char* arrow = "nothing";
  PController* controller = gameplay::ActiveController();
  PObjSwitch* icons = GetIconSwitch();
  if (controller != nullptr && controller->IsButtonDown(kCollectButton) != 0) {
    SelectIcon("PickupDebris");
    auto* action = dynamic_cast<PPlaceItemsAction*>(GetPlaceItemsGameplay());
    // The floor of 0.01 keeps the rings from being scaled to zero when there is no placement
    // action or its radius is 0.
    const float r = std::max(action != nullptr ? action->GetCollectRadius() : 0.0f, 0.01f);
    PObject* pickup = icons != nullptr ? DescendantByName(icons, "PickupDebris") : nullptr;
    ScaleRings(pickup, "debrisRadius", "debrisRadius1", PVec3{r, r, r});
    PLevel* level = GetCurrentLevel();
    // The angle is computed from the level time and not accumulated, so the icon's spin doesn't
    // depend on how often this is called.
    TurnAboutVertical(pickup, -2.0f * (level != nullptr ? level->GetLevelTime() : 0.0f));
  } else if (item != nullptr && valid) {
    auto* actionItem = dynamic_cast<PActionItem*>(item);
    const int type = actionItem != nullptr ? actionItem->GetItemType() : -1;
    const char* typeName = PActionItem::ItemTypeToName(type);
    // An item that is no action item has type -1. A type without a name, or one whose name the
    // icon switch lacks, shows the regular icon and gets no rings or arrow.
    if (typeName == nullptr || !SelectIcon(typeName)) {
      POstrelCursor::SetIconState(valid, item);
    } else {
      PObject* icon = DescendantByName(icons, typeName);
      static constexpr struct {
        int type;
        const char* first;
        const char* second;
      } kRings[] = {{0, "oilSplashRadius", "oilSplashRadius1"},
                    {1, "nailsRadius", "nailsRadius1"},
                    {4, "explosionRadius", "explosionRadius1"},
                    {22, "explosionRadius", "explosionRadius1"},
                    {9, "shockwaveRadius", "shockwaveRadius1"}};
      for (const auto& ring : kRings) {
        // Only the row of the item's own type asks for a radius; the others get -1 and are passed
        // over. For type 9, for example, only the two shockwave rings are scaled, to the bomb's
        // shockwave radius.
        const float radius = ring.type == type ? RingRadius(item, type) : -1.0f;
        if (radius >= 0.0f) {
          ScaleRings(icon, ring.first, ring.second, PVec3{radius, radius, radius});
        }
      }
      auto* controller =
          static_cast<PItemController*>(ItemBehaviourOfType(item, PItemController::s_typeId));
      POCharRef* controlled = controller != nullptr ? controller->GetControlledCharRef() : nullptr;
      if (type == 2 && controlled != nullptr) {
        arrow = "car";
        PVec3 at = controlled->GetWorldPositionValue();
        if (PObject* visual = GetVisualObject()) {
          Vec3TransformPoint(at, at, visual->GetWorldMatrix());
        }
        m_arrow.target = at;
      }
      PNode* hail = ItemBehaviourOfType(item, PAsteroidHail::s_typeId);
      PObject* hailIcon = type == 24 ? DescendantByName(icon, "AsteroidHail") : nullptr;
      if (hail != nullptr && hailIcon != nullptr) {
        // The icon covers the target area on x and z, while its height stays at 1. A size that
        // can't be read as a float counts as 1.
        const PVec3 size{FloatAttribute(hail, "TargetSizeX", 1.0f), 1.0f,
                         FloatAttribute(hail, "TargetSizeZ", 1.0f)};
        hailIcon->SetRotationPositionScale(hailIcon->GetRotation(), hailIcon->GetPosition(), size);
        if (POstrelCamera* camera = GetCamera()) {
          const PVec3& eye = camera->GetEyePosition();
          const PVec3 target = camera->GetTargetPosition();
          // The heading from the camera's eye to its target on the ground plane, brought into the
          // range from 0 to a full turn: -1.57 becomes about 4.71. It is negated for the turn so
          // that the area lines up with the view.
          float angle = std::atan2(target.z - eye.z, target.x - eye.x);
          if (angle < 0.0f) {
            angle += 6.2831855f;
          }
          TurnAboutVertical(hailIcon, -angle);
        }
      }
    }
  } else if (item != nullptr) {
    POstrelCursor::SetIconState(false, item);
  } else {
    POstrelCursor::SetIconState(valid, item);
  }
  if (PObjSwitch* arrows = m_arrowSwitch.Get()) {
    arrows->SetWhichByName(arrow);
  }
  if (PObject* turn = m_arrowRotGroup.Get()) {
    const PVec3& p = m_arrow.value;
    // A zero vector has no direction, so the arrow keeps its last rotation. Otherwise the angle is
    // measured from the z axis: (1, 0) in x and z gives a quarter turn. It reads the smoothed
    // value that FrameMove updates, not the target set above.
    if (p.x != 0.0f || p.z != 0.0f) {
      turn->SetYAxisRotation(std::atan2(p.x, p.z));
    }
  }
}

POCharRef* POstrelCursor::GetPicked() const { return m_picked.Get(); }

PObjSwitch* POstrelCursor::GetIconSwitch() const { return m_iconSwitch.Get(); }
