/*
 * Runs the item-placing part of a mission as a state machine, with an action variant that also
 * gathers debris and drops, and a puzzle variant that adds a chain-reaction state. The base moves
 * camera and cursor each frame and, while placing, calls the variant's placing update. In the
 * action variant events fill a list of dropped actors; the frame update picks those within reach
 * and moves debris to a second, pulled list. After the physics step the pulled pieces are steered
 * to the cursor or the UFO, and each arrival pays a coin to the global inventory. Leaving the
 * placing state silences the collecting, and pausing halts both the level physics and the game.
 */
#include "game/world/PPlaceItemsGameplay.h"

#include <cfloat>
#include <cstring>

#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "audio/PVoiceInfo.h"
#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "core/PRandom.h"
#include "core/PSystem.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodePlain.h"
#include "engine/PSettings.h"
#include "engine/typenames/PTypeLists.h"
#include "game/world/GameplayView.h"
#include "game/world/IGameplayHUDs.h"
#include "game/world/IItemCampaign.h"
#include "game/world/PActionItem.h"
#include "game/world/PDrops.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCursor.h"
#include "game/world/POstrelInventory.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuCursor.h"

PNODE_PLAIN_DEFINE(PPlaceItemsGameplay, PStateMachine, "PlaceItemsGameplay");
PNODE_PLAIN_DEFINE(PPlaceItemsAction, PPlaceItemsGameplay, "PlaceItemsAction");
PNODE_PLAIN_DEFINE(PPlaceItemsPuzzle, PPlaceItemsGameplay, "PlaceItemsPuzzle");

namespace {

// The most recently constructed gameplay. A new instance takes over in its constructor, and the
// destructor clears the pointer only when it still names the dying object, so destroying an older
// instance leaves the newer one registered.
PPlaceItemsGameplay* g_global = nullptr;

// The inventory's pickup effect, where collected debris turns into a coin.
constexpr const char* kPickupFXServer = "pickupFX|specialFXCharServer";

float LevelTime() { return GetTimeSeconds(); }
// Shared by all instances and replaced through SetClock, where null brings back the engine time.
// CollectDebris reads it to space out the vibrations.
float (*g_clock)() = &LevelTime;

bool UseTouchInput() { return GetSettings()->GetUseTouchInput() != 0; }

PController* ActiveController() {
  PControllerMaster* master = GetControllerMaster();
  return master != nullptr ? master->GetActiveController() : nullptr;
}

bool ButtonDown(int button) {
  PController* controller = ActiveController();
  return controller != nullptr && controller->IsButtonDown(button) != 0;
}

bool ButtonPressed(int button) {
  PController* controller = ActiveController();
  return controller != nullptr && controller->WasButtonPressed(button) != 0;
}

PMenuCharacter* LocationMenu(int typeId) {
  PLevelLocation* location = GetLevelLocation();
  return location != nullptr ? location->GetMenuCharacterByType(typeId) : nullptr;
}

void EnableMenu(PMenuCharacter* menu, bool enable) {
  if (menu == nullptr) {
    return;
  }
  if (enable) {
    menu->Enable();
  } else {
    menu->Disable();
  }
}

// Searches the level's nodes by name first and its objects second, then checks the type before the
// cast. A missing level, an unknown name or a node of another type all give null, so callers need
// only one test.
template <typename T>
T* LevelNodeOf(const char* name) {
  PLevel* level = GetCurrentLevel();
  PDNode* node = level != nullptr ? level->GetDNodeByName(name) : nullptr;
  if (node == nullptr && level != nullptr) {
    node = level->GetObjectByName(name);
  }
  return node != nullptr && node->IsOfType(T::s_typeId) ? static_cast<T*>(node) : nullptr;
}

// The char ref that shows the actor's character (null without one).
POCharRef* CharRefOf(PPxActor* actor) {
  PCharacter* character = actor != nullptr ? actor->GetCharacter() : nullptr;
  return character != nullptr ? character->GetCharRef() : nullptr;
}

PxRigidDynamic* BodyOf(PPxActor* actor) {
  return actor != nullptr ? actor->GetDynamicActor() : nullptr;
}

// Collision and gravity are switched together: both off while a piece is pulled, so only the
// velocity set in FrameMovePhysics drives it, and both on again when it is let go. The actor must
// not be null.
void SetActorFree(PPxActor* actor, bool free) {
  actor->SetCollisionEnabled(free ? 1 : 0);
  actor->SetGravityEnabled(free ? 1 : 0);
}

PVec3 Sub(const PVec3& a, const PVec3& b) { return PVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

// The edges count as inside and the height is ignored, so a piece high above the area still
// belongs to it.
bool InsideXZ(const PBoundingBox& box, const PVec3& p) {
  const PVec3& lo = box.GetMin();
  const PVec3& hi = box.GetMax();
  return p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z;
}

// Every non-static physics actor below the node, depth first.
void CollectDynamicActors(PDNode* node, std::vector<PPxActor*>& out) {
  if (node == nullptr) {
    return;
  }
  // The node itself is tested as well as its descendants. A static actor is left out, but the walk
  // still goes on into its children.
  if (node->IsOfType(PPxActor::s_typeId)) {
    auto* actor = static_cast<PPxActor*>(node);
    if (actor->GetStatic() == 0) {
      out.push_back(actor);
    }
  }
  for (PDNode* child : node->GetChildren()) {
    CollectDynamicActors(child, out);
  }
}

}  // namespace

// ---- The place-items gameplay ----

PPlaceItemsGameplay::PPlaceItemsGameplay() {
  // The state constants serve as indices into this list, so the order of these calls has to agree
  // with them.
  AddState("PPlaceItemsGameplay::INIT");
  AddState("PPlaceItemsGameplay::INACTIVE");
  AddState("PPlaceItemsGameplay::PLACEITEMS");
  AddState("PPlaceItemsGameplay::COMPLETED");
  AddState("PPlaceItemsGameplay::FAILED");
  AddState("PPlaceItemsGameplay::ENDED");
  AddState("PPlaceItemsGameplay::PAUSED");
  // These are the moves common to both variants. Placing can only be paused here; the action
  // variant adds its ways to COMPLETED, FAILED and INACTIVE, while the puzzle variant leads from
  // placing to the chain reaction and decides the outcome there.
  AddTransitions(INIT, {INACTIVE});
  AddTransitions(INACTIVE, {PLACEITEMS, PAUSED, COMPLETED, FAILED});
  AddTransitions(PLACEITEMS, {PAUSED});
  AddTransitions(COMPLETED, {ENDED});
  AddTransitions(ENDED, {INACTIVE});
  AddTransitions(PAUSED, {INACTIVE, PLACEITEMS});
  g_global = this;
}

PPlaceItemsGameplay::~PPlaceItemsGameplay() {
  if (g_global == this) {
    g_global = nullptr;
  }
}

PPlaceItemsGameplay* PPlaceItemsGameplay::GetGlobal() { return g_global; }

POstrelCursor* PPlaceItemsGameplay::GetCursor() const { return m_cursor.Get(); }

POstrelCamera* PPlaceItemsGameplay::GetCamera() const { return m_camera.Get(); }

bool IsPlaceItemsPlatform() { return GetSettings()->GetPlatformTarget() != 2; }

PLevelPhysics* PPlaceItemsGameplay::GetPhysics() const {
  return GetLevelPhysicsOf(GetCurrentLevel());
}

void PPlaceItemsGameplay::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  m_placeItemsHUD = LocationMenu(PTypeIdOf("PMenuPlaceItemsHUD"));
  m_pointsHUD = LocationMenu(PTypeIdOf("PMenuPointsHUD"));
  m_cursor = LevelNodeOf<POstrelCursor>(kCursorName);
  m_camera = LevelNodeOf<POstrelCamera>(kCameraName);
  // From now on the gameplay moves both, after its own state.
  for (PDNode* driven :
       {static_cast<PDNode*>(m_cursor.Get()), static_cast<PDNode*>(m_camera.Get())}) {
    if (driven != nullptr) {
      driven->SetDoFrameMove(false);
    }
  }
  SetActive(true);
}

void PPlaceItemsGameplay::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  // The start state is set only when the machine has none yet, so a state that is already there is
  // kept.
  if (GetState() == nullptr) {
    SetStateIndex(INIT);
  }
}

void PPlaceItemsGameplay::FrameMove(float dt) {
  // The order matters: the state settles first, then the camera and the cursor move, and placing
  // comes last so that grabbed items and the collecting read this frame's cursor position.
  PStateMachine::FrameMove(dt);
  if (POstrelCamera* camera = m_camera.Get()) {
    camera->FrameMove(dt);
  }
  if (POstrelCursor* cursor = m_cursor.Get()) {
    cursor->FrameMove(dt);
  }
  if (GetStateIndex() == PLACEITEMS) {
    UpdatePlacing(dt);
  }
}

void PPlaceItemsGameplay::OnStateChanged() {
  PStateMachine::OnStateChanged();
  const int prev = GetPreviousStateIndex();
  const int now = GetStateIndex();
  POstrelCursor* cursor = m_cursor.Get();
  // What the old state left behind is undone before the new state acts. Going from INACTIVE to
  // PAUSED therefore shows the HUDs here and hides them again in the switch, while PAUSED to
  // INACTIVE lifts the pause without showing them.
  if (prev == INACTIVE) {
    ShowHUDs(true);
  } else if (prev == PAUSED) {
    if (now != INACTIVE) {
      ShowHUDs(true);
    }
    if (PLevelPhysics* physics = GetPhysics()) {
      physics->SetPause(0);
    }
    GetSettings()->SetGamePause(0);
  }
  switch (now) {
    // INIT only passes through: the camera is brought up to date once and the machine moves on.
    // The early return leaves the state text and the cursor to the change to INACTIVE.
    case INIT:
      gameplayview::UpdateCameraNow(m_camera.Get());
      SetStateIndex(INACTIVE);
      return;
    case INACTIVE:
      gameplayview::FadeAllBackIn(cursor);
      ShowHUDs(false);
      break;
    case PAUSED:
      if (PLevelPhysics* physics = GetPhysics()) {
        physics->SetPause(1);
      }
      GetSettings()->SetGamePause(1);
      ShowHUDs(false);
      break;
    case COMPLETED:
      gameplayview::FadeAllBackIn(cursor);
      break;
    case FAILED:
      gameplayview::UpdatePicking(cursor);
      gameplayview::FadeAllBackIn(cursor);
      EnableMenu(m_pointsHUD.Get(), false);
      break;
    case ENDED:
      if (PLevelPhysics* physics = GetPhysics()) {
        physics->SetPause(1);
      }
      ShowHUDs(false);
      break;
    default:
      break;
  }
  UpdateStateText();
  // The cursor is enabled in PLACEITEMS alone. The state is read again rather than taken from the
  // copy above.
  if (cursor != nullptr) {
    cursor->SetEnabled(GetStateIndex() == PLACEITEMS ? 1 : 0);
  }
}

void PPlaceItemsGameplay::UpdateStateText() {
  const int state = GetStateIndex();
  if (state == PLACEITEMS || state == COMPLETED) {
    GameplayHUDs().SetGameStateText(" ");
  }
}

void PPlaceItemsGameplay::ShowHUDs(bool show) {
  EnableMenu(m_placeItemsHUD.Get(), show);
  EnableMenu(m_pointsHUD.Get(), show);
}

void PPlaceItemsGameplay::AddItem(PItem* item) {
  if (item != nullptr) {
    m_items.Add(item);
  }
}

void PPlaceItemsGameplay::CollectItems() {
  // Rebuilds the list from the main group's dependency nodes, so items added earlier through
  // AddItem are dropped unless they are among those nodes. Without a level or a main group the
  // list ends up empty.
  m_items.Clear();
  PLevel* level = GetCurrentLevel();
  PGroup* main = level != nullptr ? level->GetMainGroup() : nullptr;
  if (main == nullptr) {
    return;
  }
  for (int i = 0; i < main->GetDependencyNodeCount(); ++i) {
    PBehaviour* node = main->GetDependencyNode(i);
    if (node != nullptr && node->IsOfType(PItem::s_typeId)) {
      m_items.Add(static_cast<PItem*>(node));
    }
  }
}

// Resuming goes back to the state that was interrupted, which is why PAUSED needs a transition to
// each state it can be entered from and has to come back to.
void PPlaceItemsGameplay::SetPaused(bool paused) {
  if (paused) {
    SetStateIndex(PAUSED);
  } else {
    RestorePreviousState();
  }
}

void PPlaceItemsGameplay::MoveGrabbedItems() {
  POstrelCursor* cursor = m_cursor.Get();
  const PVec3 at = gameplayview::CursorPosition(cursor);
  const float yaw = gameplayview::CursorYaw(cursor, m_camera.Get());
  PLevelPhysics* physics = GetPhysics();
  // Only items in ITEM_GRABBED follow the cursor; those already placed keep their pose.
  for (PItem* item : m_items) {
    if (item == nullptr || item->GetStateIndex() != PItem::ITEM_GRABBED) {
      continue;
    }
    auto* action =
        item->IsOfType(PActionItem::s_typeId) ? static_cast<PActionItem*>(item) : nullptr;
    // An item that belongs under the UFO hangs at its connection point and keeps its rotation.
    // When no such point is available it stays where it was last put.
    if (action != nullptr && action->GetPlaceUnderUFO() != 0) {
      PVec3 under;
      if (gameplayview::UFOConnectionPoint(under)) {
        item->SetPlacedPosition(under);
      }
      continue;
    }
    item->SetPlacedPosition(at);
    // The item turns about the vertical axis only, by the yaw worked out from cursor and camera,
    // so it stays upright.
    PQuat rotation;
    QuatFromAxisAngle(rotation, PVec3{0.0f, 1.0f, 0.0f}, yaw);
    item->SetPlacedRotation(rotation);
    POCharRef* charRef = item->GetCharRef();
    // The pose was set directly, so the physics of the char ref has to be reset to follow it.
    // Hidden char refs are passed over.
    if (physics != nullptr && charRef != nullptr && charRef->GetVisible() != 0) {
      physics->ScheduleResetPhysicsForCharRef(charRef);
    }
  }
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
    // The inventory's current item is shown only while the cursor is visible, whether or not it is
    // in this gameplay's own list.
    if (PItem* current = inventory->GetCurrentItem()) {
      current->SetGrabbedVisible(gameplayview::IsCursorVisible(cursor));
    }
  }
}

// ---- The action variant ----

PPlaceItemsAction::PPlaceItemsAction() {
  // Unlike the puzzle variant, this one can end or be abandoned straight from placing.
  AddTransitions(PLACEITEMS, {COMPLETED, FAILED, INACTIVE});
}

// The global listener registrations name this object, so they must be gone before it dies. After a
// FinalCleanup the flag is already false and this does nothing.
PPlaceItemsAction::~PPlaceItemsAction() { LeaveListeners(); }

void PPlaceItemsAction::SetClock(float (*now)()) { g_clock = now != nullptr ? now : &LevelTime; }

void PPlaceItemsAction::LeaveListeners() {
  if (m_listening) {
    DeregisterGlobalEventListener(ePhysicsEvent::eDebrisSwitched, this);
    DeregisterGlobalEventListener(eOstrelItemEvent::eDropSpawned, this);
    m_listening = false;
  }
}

void PPlaceItemsAction::PostInitOnce(PDNode* group) {
  PPlaceItemsGameplay::PostInitOnce(group);
  SetupWalkability();
  m_collectVolume.SetRate(0.5f);
  if (PAudioMaster* audio = GetAudioMaster()) {
    if (audio->GetVoiceInfo(kCollectSound) != nullptr) {
      m_collectSound = audio->GetSoundFX(kCollectSound, 0);
    }
    m_collectVoice = audio->GetVoiceInfo(kCollectVoice);
    if (m_collectVoice != nullptr) {
      m_collectVoice->CreateSoundFXs();
    }
  }
  // The handle remembers the joined group, so a repeated call does not join twice and FinalCleanup
  // knows which group to leave.
  if (auto* parent = dynamic_cast<PGroup*>(GetParentGroup());
      parent != nullptr && m_postPhysicsGroup.Get() == nullptr) {
    parent->AddPostPhysicsNode(this);
    m_postPhysicsGroup = parent;
  }
  m_pickFX = LevelNodeOf<PDNode>(kPickFXServer);
  if (!m_listening) {
    RegisterGlobalEventListener(ePhysicsEvent::eDebrisSwitched, this);
    RegisterGlobalEventListener(eOstrelItemEvent::eDropSpawned, this);
    m_listening = true;
  }
  HideFadeInObjects();
}

void PPlaceItemsAction::FinalCleanup() {
  LeaveListeners();
  if (PGroup* group = m_postPhysicsGroup.Get()) {
    group->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup = nullptr;
  IGameplayHUDs& huds = GameplayHUDs();
  // The option is cleared only when this object holds it; another owner's offer on the same button
  // is left alone.
  for (int button : {kDebrisButton, kPickupButton}) {
    if (huds.GetContextOption(button) == this) {
      huds.SetContextOption(button, nullptr);
    }
  }
  ClearDropped();
  m_pulled.Clear();
  PPlaceItemsGameplay::FinalCleanup();
}

// Finds the barriers in the order up, right, down, left, which kBoundaryNames has to keep, and
// stops at the first one missing. Only with all four is the rectangle set: x runs from left to
// right, z from up to down, and the height from -1000 to 1000 so that it hardly limits anything.
// With fewer, the rectangle keeps its default value, and the collect area copies whichever
// results.
void PPlaceItemsAction::SetupWalkability() {
  m_boundaries.clear();
  m_walkableRectangle = PBoundingBox();
  for (const char* name : kBoundaryNames) {
    POCharRef* boundary = gameplayview::FindBarrierCharRef(GetCamera(), name);
    if (boundary == nullptr) {
      break;
    }
    m_boundaries.emplace_back(boundary);
  }
  if (m_boundaries.size() == 4) {
    const PVec3 up = m_boundaries[0].Get()->GetWorldPositionValue();
    const PVec3 right = m_boundaries[1].Get()->GetWorldPositionValue();
    const PVec3 down = m_boundaries[2].Get()->GetWorldPositionValue();
    const PVec3 left = m_boundaries[3].Get()->GetWorldPositionValue();
    m_walkableRectangle.Set(PVec3{left.x, -1000.0f, up.z}, PVec3{right.x, 1000.0f, down.z});
    m_walkableRectangle.UpdateSphere();
  }
  m_collectArea = m_walkableRectangle;
}

void PPlaceItemsAction::HideFadeInObjects() {
  PLevel* level = GetCurrentLevel();
  PLevelLocation* location = GetLevelLocation();
  if (level == nullptr || location == nullptr) {
    return;
  }
  PString name = location->GetName();
  PGroup* layer = level->GetLayerByName(name.c_str());
  // The layer is looked up under the location's name first and then with the suffix, so a location
  // called "farm" would fall back to "farm_editor".
  if (layer == nullptr) {
    name += "_editor";
    layer = level->GetLayerByName(name.c_str());
  }
  if (layer != nullptr) {
    gameplayview::HideFadeInShapes(layer);
  }
}

POCharRef* PPlaceItemsAction::FindCrossedBoundary(const PVec3& point) {
  for (auto& handle : m_boundaries) {
    POCharRef* boundary = handle.Get();
    if (boundary == nullptr) {
      continue;
    }
    const PVec3 axis = boundary->GetWorldMatrix().GetUp();
    // Each barrier is a plane through its position with its up axis as the normal, pointing to the
    // allowed side. A point 2 units in front gives 2 and passes; a point on the plane gives 0 and
    // counts as crossed. The first barrier crossed in list order wins.
    if (Vec3Dot(axis, Sub(point, boundary->GetWorldPositionValue())) <= 0.0001f) {
      return boundary;
    }
  }
  return nullptr;
}

// Averages a sample of the pulled pieces that lie inside the walkable rectangle. It returns false
// and leaves the output untouched when none does. As a side effect it sets the touch-pull flag,
// which UpdateCollecting consumes to fade the collecting sound in on touch input.
bool PPlaceItemsAction::ComputeDebrisCentre(PVec3& out) {
  m_touchPull = 0;
  const int n = m_pulled.GetCount();
  if (n == 0) {
    return false;
  }
  // The stride limits the work on long lists. With 23 pieces it is 4, so indices 0, 4, 8, 12, 16
  // and 20 are read; below 10 pieces it is 1 and each one is read.
  const int step = n / 5 > 1 ? n / 5 : 1;
  PVec3 sum{0.0f, 0.0f, 0.0f};
  int count = 0;
  for (int i = 0; i < n; i += step) {
    PPxActor* actor = m_pulled.GetAt(i);
    if (actor == nullptr) {
      continue;
    }
    const PVec3 p = actor->GetWorldPositionValue();
    const PVec3& lo = m_walkableRectangle.GetMin();
    const PVec3& hi = m_walkableRectangle.GetMax();
    if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z) {
      m_touchPull = 1;
      Vec3Add(sum, sum, p);
      ++count;
    }
  }
  if (count == 0) {
    return false;
  }
  Vec3Scale(out, sum, 1.0f / float(count));
  return true;
}

void PPlaceItemsAction::FrameMove(float dt) {
  // Cleared ahead of the base update, which sets it again only through the placing update, so it
  // reads 0 in the other states.
  m_collecting = 0;
  PPlaceItemsGameplay::FrameMove(dt);
}

void PPlaceItemsAction::UpdatePlacing(float dt) {
  MoveGrabbedItems();
  // Touch input has no collect button and no reach limit; there the age and rest of a piece decide
  // in UpdateCollecting.
  const float radius = UseTouchInput() ? FLT_MAX : ItemCampaign().GetCollectRadius();
  UpdateCollecting(radius, false, dt);
  FindPickupItem();
  UpdateStateText();
  // Both values advance after UpdateCollecting has set this frame's targets. The sound is stopped
  // only once its volume has faded to zero, not at the moment the button is let go.
  m_collectVolume.Update(dt);
  m_collectRadius.Update(dt);
  if (PSoundFX* sound = m_collectSound) {
    sound->SetVolume(m_collectVolume.GetValue());
    if (sound->IsPlaying() && m_collectVolume.GetValue() == 0.0f) {
      sound->SetPlay(0);
    }
  }
}

PVec3 PPlaceItemsAction::GetCollectPoint() {
  POstrelCursor* cursor = GetCursor();
  // On touch input the cursor may be hidden, and then the point the camera looks at stands in for
  // it.
  if (!UseTouchInput() || gameplayview::IsCursorVisible(cursor)) {
    return gameplayview::CursorPosition(cursor);
  }
  return gameplayview::CameraTargetPoint();
}

void PPlaceItemsAction::UpdateCollecting(float radius, bool force, float dt) {
  const bool touch = UseTouchInput();
  // Touch input collects all the time and a forced call does so regardless of the button;
  // otherwise the button must be held.
  const bool collecting = touch || force || ButtonDown(kCollectButton);
  m_collecting = collecting ? 1 : 0;
  if (!touch && dt > 0.0f) {
    UpdateDroppedActors(collecting, dt);
  }
  if (collecting) {
    // On the first frame of a hold the volume is still zero, since its target is set further down,
    // so the sound starts on a later frame once the volume has risen. Starting it at zero would
    // clash with the stop in UpdatePlacing.
    if (PSoundFX* sound = m_collectSound;
        sound != nullptr && !sound->IsPlaying() && !force && m_collectVolume.GetValue() > 0.0f) {
      sound->SetLoop(1);
      sound->SetPlay(1);
    }
    m_collectRadius.SetTarget(radius);
    m_collectRadius.SetRate(radius * 0.5f);
  } else {
    // Releasing the button drops the reach to zero at once, so the next hold grows from the cursor
    // outwards again.
    m_collectRadius.SetValue(0.0f, 1);
  }
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  if (inventory == nullptr || inventory->GetSelectedOption() == nullptr) {
    gameplayview::SetIconState(GetCursor(), true, nullptr);
  }
  const float value = m_collectRadius.GetValue();
  const float r2 = value * value;
  // Taken before the loop removes anything, so the prompt still shows in the frame the last piece
  // is collected.
  const bool hasDropped = !m_dropped.empty();
  if (collecting) {
    // Collecting erases the entry, so the walk runs backwards to keep the remaining indices valid.
    // The bounds test covers a list that has shrunk further in the meantime.
    for (std::size_t i = m_dropped.size(); i-- > 0;) {
      if (i >= m_dropped.size()) {
        continue;
      }
      PDroppedActor& record = *m_dropped[i];
      if (r2 < record.distance2) {
        continue;
      }
      // Records made for drops carry no source node, while debris records name the switch they
      // came from; this is how the two are told apart.
      if (record.source.Get() == nullptr) {
        CollectDrop(i);
        continue;
      }
      // Untouched debris is left to settle first: it is taken after 15 seconds in any case, or
      // after 5 if asleep or slower than 0.25 units per second. At 6 seconds a speed of 0.2 gives
      // 0.04 and is taken; 0.3 gives 0.09 and waits.
      if (touch && !force) {
        const bool resting = record.sleeping != 0 || record.speed2 < 0.0625f;
        if (!(record.time > 15.0f || (record.time > 5.0f && resting))) {
          continue;
        }
      }
      // FrameMovePhysics lets go of pieces above this same height, so one taken from there would
      // be released again straight away.
      if (record.position.y < kPullCeiling) {
        CollectDebris(i);
      }
    }
  }
  IGameplayHUDs& huds = GameplayHUDs();
  if (hasDropped && !ItemCampaign().IsControllingItem()) {
    if (!touch || huds.GetTouchItemEntry() == 1) {
      huds.SetContextOption(kDebrisButton, this);
    }
  } else {
    huds.SetContextOption(kDebrisButton, nullptr);
  }
  bool pressed = false;
  // The touch flag is used up here, so the sound keeps rising only while ComputeDebrisCentre goes
  // on finding pieces.
  if (touch) {
    pressed = m_touchPull != 0;
    m_touchPull = 0;
  } else {
    pressed = ButtonDown(kCollectButton);
  }
  if (pressed) {
    m_collectVolume.SetTarget(1.0f);
    m_collectVolume.SetRate(2.0f);
  } else {
    m_collectVolume.SetTarget(0.0f);
    m_collectVolume.SetRate(1.5f);
  }
  if (!touch) {
    CollectStrayActors();
  }
}

void PPlaceItemsAction::UpdateDroppedActors(bool collecting, float dt) {
  const PVec3 point = GetCollectPoint();
  bool dropSeen = false;
  for (auto& entry : m_dropped) {
    PDroppedActor& record = *entry;
    record.time += dt;
    PPxActor* actor = record.actor.Get();
    if (actor == nullptr) {
      continue;
    }
    record.position = actor->GetWorldPositionValue();
    // Once a piece has left the collect area it stays marked, even if it rolls back in, and
    // CollectStrayActors deals with it.
    if (record.outside == 0) {
      record.outside = InsideXZ(m_collectArea, record.position) ? 0 : 1;
    }
    // The distance is measured along the ground. A piece offset by 3 in x and 4 in z has a squared
    // distance of 25 and is reached when the radius gets to 5, whatever its height. Outside pieces
    // keep their last value.
    if (collecting && record.outside == 0) {
      record.offset = Sub(record.position, point);
      record.offset.y = 0.0f;
      record.distance2 = Vec3LengthSquared(record.offset);
    }
    if (!collecting && actor->GetGroup() == kDropGroup) {
      dropSeen = true;
    }
  }
  if (dropSeen && !UseTouchInput()) {
    ItemCampaign().ShowDialogByName(kDropDialog, true);
  }
}

// The touch counterpart of UpdateDroppedActors. Each record's age advances in only one of the two,
// chosen by the input mode, so it is not counted twice. Speed and sleep are read from the physics
// body for the settling test in UpdateCollecting.
void PPlaceItemsAction::UpdateTouchMotion(float dt) {
  for (auto& entry : m_dropped) {
    PDroppedActor& record = *entry;
    record.time += dt;
    if (PxRigidDynamic* body = BodyOf(record.actor.Get())) {
      const PxVec3 v = body->getLinearVelocity();
      record.speed2 = v.x * v.x + v.y * v.y + v.z * v.z;
      record.sleeping = body->isSleeping() ? 1 : 0;
    }
  }
}

void PPlaceItemsAction::CollectStrayActors() {
  for (std::size_t i = m_dropped.size(); i-- > 0;) {
    if (i >= m_dropped.size()) {
      continue;
    }
    PDroppedActor& record = *m_dropped[i];
    if (record.outside == 0) {
      continue;
    }
    // A drop that left the area is collected at once, while debris must first reach kStrayTime.
    // Neither needs the collect button or the radius.
    if (record.source.Get() == nullptr) {
      CollectDrop(i);
    } else if (record.time >= kStrayTime) {
      CollectDebris(i);
    }
  }
}

void PPlaceItemsAction::CollectDebris(std::size_t index) {
  if (index >= m_dropped.size()) {
    return;
  }
  const float now = g_clock();
  // Many pieces may be taken in one frame. More than 0.1 seconds after the last pulse the
  // controller vibrates for certain; sooner than that, only when the random draw comes out above
  // 2.
  if (now - m_lastVibration > 0.1f || RandomInt(0, 4) > 2) {
    if (PController* controller = ActiveController()) {
      controller->Vibrate(1, 0, 0.05f);
    }
    m_lastVibration = now;
  }
  // The piece changes lists here: it becomes weightless and passes through things until
  // FrameMovePhysics releases it. If the actor is already gone, only the record is removed.
  if (PPxActor* actor = m_dropped[index]->actor.Get()) {
    SetActorFree(actor, false);
    m_pulled.Add(actor);
  }
  m_dropped.erase(m_dropped.begin() + std::ptrdiff_t(index));
}

void PPlaceItemsAction::CollectDrop(std::size_t index) {
  if (index >= m_dropped.size()) {
    return;
  }
  PDroppedActor& record = *m_dropped[index];
  PDrop* drop = record.drop.Get();
  // Without a stored drop, the first PDrop among the children of the actor's character is used. If
  // there is none either, the record is just removed.
  if (drop == nullptr) {
    POCharRef* charRef = CharRefOf(record.actor.Get());
    PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
    for (int i = 0; character != nullptr && drop == nullptr && i < character->GetNumChildren();
         ++i) {
      PDNode* child = character->GetChild(i);
      if (child != nullptr && child->IsOfType(PDrop::s_typeId)) {
        drop = static_cast<PDrop*>(child);
      }
    }
  }
  if (drop != nullptr) {
    drop->EventIn("PDrop::PICKEDUP", this);
  }
  m_dropped.erase(m_dropped.begin() + std::ptrdiff_t(index));
}

void PPlaceItemsAction::ReleaseActor(PPxActor* actor) { SetActorFree(actor, true); }

void PPlaceItemsAction::FrameMovePhysics(float dt) {
  const bool touch = UseTouchInput();
  if (touch && dt > 0.0f) {
    UpdateTouchMotion(dt);
  }
  PVec3 target = gameplayview::CursorPosition(GetCursor());
  const float cursorY = target.y;
  // On touch input the pieces fly to the UFO rather than the cursor, but the height still comes
  // from the cursor. Without a UFO position the cursor serves for all three.
  if (touch) {
    PVec3 ufo;
    if (gameplayview::UFOBodyPosition(ufo)) {
      target.x = ufo.x;
      target.z = ufo.z;
    }
  }
  target.y = cursorY + 2.0f;
  const float speed = ItemCampaign().GetCollectSpeed();
  // Pieces that are done are gathered here and removed after the loop, so the list keeps its
  // indices while it is walked.
  std::vector<PPxActor*> leaving;
  // The cap bounds the work of one step. Pieces past it are not steered until earlier entries have
  // left the list.
  const int count =
      m_pulled.GetCount() < kMaxPulledPerPass ? m_pulled.GetCount() : kMaxPulledPerPass;
  for (int i = 0; i < count; ++i) {
    PPxActor* actor = m_pulled.GetAt(i);
    if (actor == nullptr) {
      leaving.push_back(actor);
      continue;
    }
    POCharRef* charRef = CharRefOf(actor);
    PDNode* parent = charRef != nullptr ? charRef->GetParentGroup() : nullptr;
    // A piece that was hidden, or whose group was switched off, is given its collision and gravity
    // back and pays no coin.
    if (actor->GetHidden() != 0 || (charRef != nullptr && charRef->GetVisible() == 0) ||
        (parent != nullptr && !parent->GetActive())) {
      ReleaseActor(actor);
      leaving.push_back(actor);
      continue;
    }
    if (actor->GetWorldPositionValue().y > kPullCeiling) {
      // Above the pull's reach the piece falls back into the world as a free body.
      ReleaseActor(actor);
      leaving.push_back(actor);
      continue;
    }
    PxRigidDynamic* body = BodyOf(actor);
    PVec3 p = actor->GetWorldPositionValue();
    if (body != nullptr) {
      const PxVec3 q = body->getGlobalPose().p;
      p = PVec3{q.x, q.y, q.z};
    }
    const PVec3 to = Sub(target, p);
    // On arrival the effect is played first, while the piece is still shown. Collision and gravity
    // are then restored before it is hidden, so the actor is not left in its pulled state.
    if (Vec3Length(to) < kArriveDistance) {
      PlayCollectFX(actor);
      ReleaseActor(actor);
      actor->SetVisibleIncludeChilds(0);
      leaving.push_back(actor);
      if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
        inventory->AddCoins(1);
      }
      if (!touch && m_collectVoice != nullptr) {
        m_collectVoice->PlayRandomSound();
      }
    } else if (body != nullptr) {
      // The velocity is set anew each step at the campaign's collect speed, so the piece homes in
      // on a moving target. The length is at least kArriveDistance here, so the direction is well
      // defined.
      PVec3 direction;
      Vec3Normalize(direction, to);
      body->setLinearVelocity(PxVec3(direction.x * speed, direction.y * speed, direction.z * speed),
                              true);
    }
  }
  for (PPxActor* actor : leaving) {
    m_pulled.Remove(actor);
  }
}

void PPlaceItemsAction::PlayCollectFX(PPxActor* actor) {
  auto* server = LevelNodeOf<PSpecialFXCharServer>(kPickupFXServer);
  if (server == nullptr || actor == nullptr) {
    return;
  }
  const PVec3 at = actor->GetWorldPositionValue();
  PVec3 ufo;
  // Straight up is the fallback when there is no UFO or it sits at the piece itself, where
  // normalizing would divide by almost zero. The matrix below takes the x axis as its up hint,
  // because the y axis would be parallel to this direction.
  PVec3 direction{0.0f, 1.0f, 0.0f};
  if (gameplayview::UFOBodyPosition(ufo)) {
    const PVec3 to = Sub(ufo, at);
    if (Vec3Length(to) > 1e-6f) {
      Vec3Normalize(direction, to);
    }
  }
  PMatrix matrix;
  MatrixFromAtUp(matrix, direction, PVec3{1.0f, 0.0f, 0.0f});
  PQuat rotation;
  QuatFromMatrix(rotation, matrix);
  server->PlayEffectVecQuat(at, rotation);
}

int PPlaceItemsAction::OnEvent(int groupId, int eventId, PDNode* sender,
                               PEventParameter* parameter) {
  if (groupId == ePhysicsEvent::kGroupId && eventId == ePhysicsEvent::eDebrisSwitched) {
    // Only the child the switch currently shows is searched for actors. A sender of another type
    // or an index out of range yields none, and the event still counts as handled.
    auto* debris = sender != nullptr && sender->IsOfType(PObjSwitch::s_typeId)
                       ? static_cast<PObjSwitch*>(sender)
                       : nullptr;
    std::vector<PPxActor*> actors;
    CollectDynamicActors(debris != nullptr && debris->GetWhich() >= 0 &&
                                 debris->GetWhich() < debris->GetNumChildObjects()
                             ? debris->GetChildObject(debris->GetWhich())
                             : nullptr,
                         actors);
    for (PPxActor* actor : actors) {
      auto record = std::make_unique<PDroppedActor>();
      record->actor = actor;
      record->source = sender;
      m_dropped.push_back(std::move(record));
    }
    return 1;
  }
  if (groupId == eOstrelItemEvent::kGroupId && eventId == eOstrelItemEvent::eDropSpawned) {
    if (sender != nullptr && sender->IsOfType(PDrop::s_typeId)) {
      auto* drop = static_cast<PDrop*>(sender);
      auto record = std::make_unique<PDroppedActor>();
      record->actor = gameplayview::DropActor(drop);
      record->drop = drop;
      m_dropped.push_back(std::move(record));
    }
    return 1;
  }
  return PPlaceItemsGameplay::OnEvent(groupId, eventId, sender, parameter);
}

void PPlaceItemsAction::OnStateChanged() {
  PPlaceItemsGameplay::OnStateChanged();
  if (GetPreviousStateIndex() == PLACEITEMS && GetStateIndex() != PLACEITEMS) {
    GameplayHUDs().SetContextOption(kDebrisButton, nullptr);
  }
  // The volume is zeroed at once instead of fading, because UpdatePlacing no longer runs to do it.
  // The records survive as long as the campaign reports the gameplay as running, so collecting can
  // go on after an interruption.
  if (GetStateIndex() != PLACEITEMS) {
    if (m_collectSound != nullptr && m_collectSound->IsPlaying()) {
      m_collectSound->SetPlay(0);
    }
    m_collectVolume.SetValue(0.0f, 1);
    if (!ItemCampaign().IsGameplayRunning()) {
      ClearDropped();
    }
  }
}

void PPlaceItemsAction::ClearDropped() { m_dropped.clear(); }

PActionItem* PPlaceItemsAction::GetPickupItem() const { return m_pickupItem.Get(); }
void PPlaceItemsAction::SetPickupItem(PActionItem* item) { m_pickupItem = item; }

void PPlaceItemsAction::FindPickupItem() {
  // On touch input an item under the touch is picked up directly, with no offer on the context
  // button, and not at all while the custom item level menu is open.
  if (UseTouchInput()) {
    if (GameplayHUDs().IsCustomItemLevelMenuShown() || !ButtonDown(kTouchPickButton)) {
      return;
    }
    if (PActionItem* item = gameplayview::SweepForItem(GetPhysics())) {
      m_pickupItem = item;
      PickUpItem();
    }
    return;
  }
  POstrelCursor* cursor = GetCursor();
  const float r = gameplayview::CursorHalfSize(cursor);
  const PVec3 at = gameplayview::CursorPosition(cursor);
  PActionItem* best = gameplayview::NearestItemAround(GetPhysics(), at, r);
  m_bestCandidate = best;
  float distance = FLT_MAX;
  if (best != nullptr && best->GetActor() != nullptr) {
    distance = Vec3Length(Sub(best->GetActor()->GetWorldPositionValue(), at));
  }
  // The item must be strictly closer than the cursor's half size: with 2.0, one at 1.9 is offered
  // and one at 2.0 is not. An item without an actor keeps the distance at FLT_MAX and is not
  // offered.
  m_pickupItem = distance < r ? best : nullptr;
  GameplayHUDs().SetContextOption(kPickupButton, m_pickupItem.Get() != nullptr ? this : nullptr);
}

void PPlaceItemsAction::PickUpItem() {
  PActionItem* item = m_pickupItem.Get();
  if (item == nullptr) {
    return;
  }
  POCharRef* charRef = item->GetCharRef();
  // The effect is attached while the char ref is still visible; the item is hidden just after.
  if (auto* server = m_pickFX.Get();
      server != nullptr && server->IsOfType(PSpecialFXCharServer::s_typeId) && charRef != nullptr) {
    static_cast<PSpecialFXCharServer*>(server)->PlayEffectOnNode(charRef);
  }
  if (charRef != nullptr) {
    charRef->SetVisible(0);
  }
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
    // The item goes back into stock announced, without help, and with its price refunded.
    inventory->AddItem(item, true, false, true);
  }
  // Cleared so that a second activation cannot return the same item twice.
  m_pickupItem = nullptr;
}

PString PPlaceItemsAction::GetContextIcon(int button) {
  PString icon;
  if (button == kPickupButton && m_pickupItem.Get() != nullptr) {
    icon = PActionItem::ItemTypeToName(m_pickupItem.Get()->GetItemType());
  }
  return icon;
}

void PPlaceItemsAction::GetContextText(int button, PString& text) {
  if (button == kDebrisButton) {
    text = gameplayview::TextOf("/global/contextHUD/pickupDebris");
  } else if (button == kPickupButton) {
    const char* name = m_pickupItem.Get() != nullptr ? m_pickupItem.Get()->GetDisplayName() : "";
    text = gameplayview::FormatText("/global/contextHUD/pickupItem", name);
  }
}

bool PPlaceItemsAction::IsContextEnabled(int button) {
  return button == kDebrisButton || (button == kPickupButton && m_pickupItem.Get() != nullptr);
}

bool PPlaceItemsAction::IsContextOffered(int button) { return IsContextEnabled(button); }

void PPlaceItemsAction::ActivateContext(int button) {
  // The debris button needs no action here, since UpdateCollecting polls the held button itself.
  if (button == kPickupButton) {
    PickUpItem();
    GameplayHUDs().SetContextOption(kPickupButton, nullptr);
  }
}

// ---- The puzzle variant ----

PPlaceItemsPuzzle::PPlaceItemsPuzzle() {
  // Added after the base constructor's states, so it follows them in the index order. The lists
  // below extend the base's transitions.
  AddState("PPlaceItemsPuzzle::CHAINREACTION");
  AddTransitions(INACTIVE, {CHAINREACTION});
  AddTransitions(CHAINREACTION, {PLACEITEMS, PAUSED, COMPLETED, FAILED});
  AddTransitions(PLACEITEMS, {CHAINREACTION});
  AddTransitions(PAUSED, {CHAINREACTION});
  // FAILED keeps its way to a new briefing and to the results besides the chain reaction.
  AddTransitions(FAILED, {INACTIVE, ENDED, CHAINREACTION});
}

void PPlaceItemsPuzzle::FrameMove(float dt) {
  // The state is read once, so starting and going back cannot both happen in one frame. Starting
  // skips the rest of the frame, camera and cursor included, while going back still runs the base
  // update.
  const int state = GetStateIndex();
  if (state == PLACEITEMS && ButtonPressed(kStartButton)) {
    SetStateIndex(CHAINREACTION);
    return;
  }
  if (state == CHAINREACTION && ButtonPressed(kBackButton)) {
    SetStateIndex(PLACEITEMS);
  }
  PPlaceItemsGameplay::FrameMove(dt);
}
