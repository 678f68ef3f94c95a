/*
 * Runs the level's walking characters: boxes hold pedestrians, a physics body glued to an anchor
 * lets a character be knocked over, and a ghost rises when the fallen body has come to rest.
 * Initialization binds the model's parts and registers event listeners, which FinalCleanup takes
 * back. A broken glue joint sets MODEL_DEAD, PostPhysicsUpdate moves on to the ghost, and
 * SpawnGhost starts the fade-out. Pedestrians put their own states and thoughts on top of this
 * cycle and walk between linked boxes. Two lists shared by the whole program, of boxes and of
 * zombies, are kept by the objects themselves, so creation and destruction have to keep them in
 * step.
 */
#include "game/world/POstrelCharacters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "core/PQuat.h"
#include "core/PRandom.h"
#include "engine/IGameState.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/typenames/PTypeLists.h"
#include "game/world/IItemCampaign.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PPxModelController.h"
#include "gfx/effects/PEffectServers.h"
#include "physics/PLevelPhysicsRay.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxParams.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PShape.h"

namespace {

// A function-local static is built on first use, so a box constructed during static initialization
// still finds a live list.
std::vector<PWalkableBox*>& Boxes() {
  static std::vector<PWalkableBox*> boxes;
  return boxes;
}

std::vector<POstrelModelCharacter*>& Zombies() {
  static std::vector<POstrelModelCharacter*> zombies;
  return zombies;
}

// Keeps the order of the remaining entries. An item that is not in the list is no error, which
// lets destructors call this without knowing whether they were ever listed.
template <class T>
void RemoveFirst(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) {
    list.erase(it);
  }
}

// Looks among the character's objects when object is true and among its dependency nodes
// otherwise. A null character, an unknown name and a part of another type all give null, so
// callers test only the result.
template <class T>
T* CharacterPart(PCharacter* character, const char* name, bool object) {
  if (character == nullptr) {
    return nullptr;
  }
  PDNode* node =
      object ? character->GetObjectByName(name) : character->GetDependencyNodeByName(name);
  return dynamic_cast<T*>(node);
}

// The constructor adds these names in array order, and the code compares GetStateIndex with the
// state constants, so both orders must stay the same.
constexpr const char* kModelStates[] = {
    "POstrelModelCharacter::MODEL_ALIVE", "POstrelModelCharacter::MODEL_DEAD",
    "POstrelModelCharacter::MODEL_SPAWN_GHOST", "POstrelModelCharacter::MODEL_FADE_OUT"};
constexpr const char* kPedestrianStates[] = {"PPedestrian::WALKING", "PPedestrian::DIZZY",
                                             "PPedestrian::ANGRY"};
constexpr const char* kGhostStates[] = {"PCharacterGhost::SPAWNED", "PCharacterGhost::FADE_IN",
                                        "PCharacterGhost::FLOAT_UP", "PCharacterGhost::FADE_OUT",
                                        "PCharacterGhost::DISABLED"};
// The thoughts a dead pedestrian may show, in the order of the draw.
constexpr const char* kDeathThoughts[] = {"dead", "angry", "annoyed"};

// The axis-aligned world box of the local box under the matrix.
PBoundingBox WorldBox(const PBoundingBox& local, const PMatrix& world) {
  // All eight corners are transformed because a rotation can make any of them the outermost. A box
  // 2 by 2 in plan, turned 45 degrees about y, gets a world box about 2.83 wide. The first corner
  // replaces the box's initial content, and the others extend it.
  PBoundingBox out;
  for (int i = 0; i < 8; ++i) {
    PVec3 corner = local.GetCorner(i);
    Vec3TransformPoint(corner, corner, world);
    if (i == 0) {
      out.SetPoint(corner);
    } else {
      out.AddPoint(corner);
    }
  }
  out.UpdateSphere();
  return out;
}

float Length3(const PVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// ---- walkable boxes ----

PNODE_DESCRIPTION(PWalkableBox) {
  static constexpr PClassDescription kDescription{.typeName = "WalkableBox", .scratchGets = true};
};
PNODE_DEFINE(PWalkableBox);

PWalkableBox::PWalkableBox() { Boxes().push_back(this); }

PWalkableBox::~PWalkableBox() {
  // This box leaves the list first, so the loop below visits only the others. Links are stored on
  // one side only, hence every remaining box is searched for a pointer to this one.
  RemoveFirst(Boxes(), this);
  for (PWalkableBox* box : Boxes()) {
    box->m_links.erase(std::remove(box->m_links.begin(), box->m_links.end(), this),
                       box->m_links.end());
  }
  // The pedestrians hold a plain pointer to their box. Clearing it here keeps their destructor and
  // SetWalkableBox from calling RemovePedestrian on a deleted box.
  for (PPedestrian* pedestrian : m_pedestrians) {
    if (pedestrian->m_box == this) {
      pedestrian->m_box = nullptr;
    }
  }
}

PNode* PWalkableBox::Clone(PNode* target) { return PCloneFromRows<PWayPointBox>(*this, target); }

const std::vector<PWalkableBox*>& PWalkableBox::GetBoxList() { return Boxes(); }

void PWalkableBox::RemovePedestrian(PPedestrian* pedestrian) {
  RemoveFirst(m_pedestrians, pedestrian);
}

int PWalkableBox::CapacityOf(const PBoundingBox& bounds) {
  const PVec3& lo = bounds.GetMin();
  const PVec3& hi = bounds.GetMax();
  // The floor area alone counts; height is ignored. Adding 0.5 before the cut to int rounds to the
  // nearest count: an area of 2.6 times kAreaPerPedestrian gives 3, and one of 0.2 times gives 0,
  // which the lower limit raises to 1.
  const float area = (hi.x - lo.x) * (hi.z - lo.z);
  return std::max(1, int(area / kAreaPerPedestrian + 0.5f));
}

// Without a local box the former bounds stay as they were.
void PWalkableBox::UpdateBounds() {
  if (PBoundingBox* local = GetLocalBoundingBox()) {
    m_bounds = WorldBox(*local, GetWorldMatrix());
  }
}

// Adds to this box's links only; the other box gets its link back when it runs this itself. The
// search in m_links keeps a repeated call from entering a neighbour twice.
void PWalkableBox::LinkOverlapping(const std::vector<PWalkableBox*>& boxes) {
  for (PWalkableBox* other : boxes) {
    if (other == this) {
      continue;
    }
    // A box not set up yet is tested with its bounds of this moment.
    if (other->GetBounds().Intersects(m_bounds) &&
        std::find(m_links.begin(), m_links.end(), other) == m_links.end()) {
      m_links.push_back(other);
    }
  }
}

void PWalkableBox::PostInitOnce(PDNode* group) {
  PWayPointBox::PostInitOnce(group);
  if (PBoundingBox* local = GetLocalBoundingBox()) {
    const PVec3& scale = GetScale();
    // The inset is meant in world units but applied to the local box, so it is divided by the
    // scale: at scale 2 the local box shrinks by half of kInset per side, which is kInset in the
    // world. A zero scale skips the division and leaves that axis alone.
    const float dx = scale.x != 0.0f ? kInset / scale.x : 0.0f;
    const float dz = scale.z != 0.0f ? kInset / scale.z : 0.0f;
    const PVec3 lo = local->GetMin();
    const PVec3 hi = local->GetMax();
    SetBox(PVec3{lo.x + dx, lo.y, lo.z + dz}, PVec3{hi.x - dx, hi.y, hi.z - dz});
  }
  // The order matters: the bounds are taken from the shrunk box, and both the capacity and the
  // links are worked out from those bounds.
  UpdateBounds();
  m_setUp = true;
  m_capacity = CapacityOf(m_bounds);
  LinkOverlapping(Boxes());
  if (!GameState().PlayingCementLevel()) {
    SetVisible(0);
  }
}

// ---- game model characters ----

PNODE_DESCRIPTION(POstrelModelCharacter) {
  using T = POstrelModelCharacter;
  // The skin and eye rows write through their setters, so a switch that is already bound follows
  // at once. The health row writes the field directly.
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_health, &T::m_health>("Health").Listed(0),
      Attr::String<&T::m_skinName, &T::SetSkinName>("SkinName").Listed(1),
      Attr::String<&T::m_eyeName, &T::SetEyeName>("EyeName").Listed(2),
      Script::Method<&T::GetHealth>("GetHealth"),
      Script::Action<&T::SetHealth>("SetHealth"),
      Script::Method<&T::GetSkinName>("GetSkinName"),
      Script::Action<&T::SetSkinName>("SetSkinName"),
      Script::Method<&T::GetEyeName>("GetEyeName"),
      Script::Action<&T::SetEyeName>("SetEyeName"),
      Script::Action<&T::ChangeThought>("ChangeThought"),
      Script::Action<&T::FadeOutCharacter>("FadeOutCharacter"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelModelCharacter",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(POstrelModelCharacter);

POstrelModelCharacter::POstrelModelCharacter() {
  for (const char* name : kModelStates) {
    AddState(name);
  }
  // Gives m_home a usable transform until SaveHome has found a char ref to copy.
  MatrixIdentity(m_home);
}

POstrelModelCharacter::~POstrelModelCharacter() { RemoveFirst(Zombies(), this); }

const std::vector<POstrelModelCharacter*>& POstrelModelCharacter::GetZombieList() {
  return Zombies();
}

bool POstrelModelCharacter::PlayingCustomLevel() { return GameState().PlayingCementLevel(); }

PNode* POstrelModelCharacter::Clone(PNode* target) {
  // The copy is created here, with this class's CreateNamed, before the base copies its part. A
  // failed creation ends the clone with null.
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PModelCharacter::Clone(target);
  if (auto* to = dynamic_cast<POstrelModelCharacter*>(target)) {
    to->m_health = m_health;
    to->SetSkinName(m_skinName.c_str());
  }
  return target;
}

PObjSwitch* POstrelModelCharacter::GetThoughtSwitch() const { return m_thoughtSwitch.Get(); }
PObjSwitch* POstrelModelCharacter::GetSkinSwitch() const { return m_skinSwitch.Get(); }
PObjSwitch* POstrelModelCharacter::GetEyeSwitch() const { return m_eyeSwitch.Get(); }
PPxActor* POstrelModelCharacter::GetDynamicActor() const { return m_dynamicActor.Get(); }
PPxActor* POstrelModelCharacter::GetKinematicActor() const { return m_kinematicActor.Get(); }
PPxJoint* POstrelModelCharacter::GetGlueJoint() const { return m_glue.Get(); }

// The name is kept even when no switch is bound yet; InitOnce applies it later through ChooseSkin.
// Null counts as the empty name. No random draw happens here, as that belongs to ChooseSkin.
void POstrelModelCharacter::SetSkinName(const char* name) {
  m_skinName = name != nullptr ? name : "";
  if (PObjSwitch* skins = m_skinSwitch.Get()) {
    skins->SetWhichByName(m_skinName.c_str());
  }
}

void POstrelModelCharacter::SetEyeName(const char* name) {
  m_eyeName = name != nullptr ? name : "";
  if (PObjSwitch* eyes = m_eyeSwitch.Get()) {
    eyes->SetWhichByName(m_eyeName.c_str());
  }
}

void POstrelModelCharacter::ChangeThought(const char* name) {
  if (PObjSwitch* thoughts = m_thoughtSwitch.Get()) {
    thoughts->SetWhichByName(name);
  }
}

void POstrelModelCharacter::ShowThoughts(bool show) {
  if (PObjSwitch* thoughts = m_thoughtSwitch.Get()) {
    thoughts->SetVisibleIncludeChilds(show ? 1 : 0);
  }
}

// Remembers the node in keep so that FinalCleanup can deregister from the very node used here,
// even if the level has another one by then. A null node leaves keep untouched.
void POstrelModelCharacter::Listen(PDNode* node, int groupId, int eventId,
                                   PNodeHandle<PDNode>& keep) {
  (void)groupId;
  if (node == nullptr) {
    return;
  }
  node->RegisterEventIdListener(eventId, this);
  keep = node;
}

// Fills the handles that the other methods test before use, so a model without some part still
// runs with less behaviour. Only the two actors and the joint are reported, and of these just the
// first missing one; the switches are optional.
void POstrelModelCharacter::BindParts() {
  PCharacter* character = GetCharacter();
  m_thoughtSwitch = CharacterPart<PObjSwitch>(character, "thoughtSwitch", true);
  m_skinSwitch = CharacterPart<PObjSwitch>(character, "skinSwitch", true);
  m_eyeSwitch = CharacterPart<PObjSwitch>(character, "eyeSwitch", true);
  m_dynamicActor = CharacterPart<PPxActor>(character, "dynamicActor", true);
  m_kinematicActor = CharacterPart<PPxActor>(character, "kinematicActor", true);
  m_glue = CharacterPart<PPxJoint>(character, "glueBox", false);
  const char* missing = m_dynamicActor.Get() == nullptr     ? "dynamicActor"
                        : m_kinematicActor.Get() == nullptr ? "kinematicActor"
                        : m_glue.Get() == nullptr           ? "glueBox"
                                                            : nullptr;
  if (missing != nullptr) {
    PENGINE_ERROR("model character '%s': its model lacks \"%s\"; it cannot be knocked over",
                  GetName(), missing);
  }
}

// Turns the wanted skin into a switch entry. A name other than kPedestrianSkin is used as it is,
// while kPedestrianSkin stands for a random draw.
void POstrelModelCharacter::ChooseSkin() {
  PObjSwitch* skins = m_skinSwitch.Get();
  if (skins == nullptr) {
    return;
  }
  if (m_skinName != kPedestrianSkin) {
    skins->SetWhichByName(m_skinName.c_str());
    return;
  }
  // Uniform over the entries that are not the zombie's; none keeps the current skin.
  int valid = 0;
  for (int i = 0; i < skins->GetNumChildObjects(); ++i) {
    PObject* child = skins->GetChildObject(i);
    valid += child != nullptr && std::strcmp(child->GetName(), kZombieSkin) != 0;
  }
  if (valid == 0) {
    return;
  }
  // The upper bound must be exclusive for the draw to hit an entry. With the entries A, zombie, B,
  // valid is 2; a pick of 1 passes A and drops to 0, the zombie is skipped without counting, and B
  // is taken at index 2.
  int pick = RandomInt(0, valid);
  for (int i = 0; i < skins->GetNumChildObjects(); ++i) {
    PObject* child = skins->GetChildObject(i);
    if (child == nullptr || std::strcmp(child->GetName(), kZombieSkin) == 0) {
      continue;
    }
    if (pick-- == 0) {
      skins->SetWhich(i);
      // The drawn name replaces kPedestrianSkin, so a later ChooseSkin keeps this skin and
      // SpawnGhost hands the same one to the ghost.
      m_skinName = child->GetName();
      return;
    }
  }
}

void POstrelModelCharacter::ApplyGlue(bool breakable) {
  if (PPxJoint* glue = m_glue.Get()) {
    glue->SetBreakable(breakable ? 1 : 0);
  }
}

// Stores rotation, scale and position as one matrix for Reset. Elements 0-2, 4-6 and 8-10 are the
// three axes, so scaling them applies the scale before the rotation: a scale of (1, 2, 1) doubles
// elements 4 to 6 only. Without a char ref the former home stays.
void POstrelModelCharacter::SaveHome() {
  if (POCharRef* charRef = GetCharRef()) {
    QuatToMatrix(charRef->GetQuaternion(), m_home);
    const PVec3& scale = charRef->GetScale();
    for (int i = 0; i < 3; ++i) {
      m_home.m[i] *= scale.x;
      m_home.m[4 + i] *= scale.y;
      m_home.m[8 + i] *= scale.z;
    }
    m_home.GetPos() = charRef->GetPosition();
  }
}

void POstrelModelCharacter::InitOnce(PDNode* group) {
  PModelCharacter::InitOnce(group);
  // The handle doubles as a flag: the node is added to its parent's post-physics list only while
  // none is remembered, and FinalCleanup removes it from that same group.
  if (auto* parent = dynamic_cast<PGroup*>(GetParentGroup());
      parent != nullptr && m_postPhysicsGroup.Get() == nullptr) {
    parent->AddPostPhysicsNode(this);
    m_postPhysicsGroup = parent;
  }
  BindParts();
  PPxActor* body = m_dynamicActor.Get();
  PPxActor* anchor = m_kinematicActor.Get();
  if (body != nullptr) {
    body->SetGroup(kDynamicGroup, true);
    // The body's place in the model, which the tumbling model keeps.
    if (POCharRef* charRef = GetCharRef()) {
      PMatrix inverse;
      // The body's world position is taken into the char ref's own space while the model still
      // stands as built. FrameMove needs this offset to place the model from the body after the
      // fall.
      MatrixInvertAffine(inverse, charRef->GetWorldMatrix());
      Vec3TransformPoint(m_bodyOffset, body->GetWorldPositionValue(), inverse);
    }
  }
  if (anchor != nullptr) {
    anchor->SetGroup(kKinematicGroup, true);
  }
  if (PPxJoint* glue = m_glue.Get()) {
    glue->SetActorPair(body, anchor);
    // The limit is doubled relative to what the joint holds now, so 50 becomes 100. The glue
    // starts unbreakable and PostPhysicsUpdate releases it later, so that forces while the scene
    // settles do not knock the character over.
    glue->SetBreakableMaxForce(2.0f * glue->m_breakableMaxForce);
    ApplyGlue(false);
    Listen(glue, ePhysicsEvent::kGroupId, ePhysicsEvent::eJointBroken, m_listenedGlue);
  }
  Listen(GetCurrentLevelPhysics(), ePhysicsEvent::kGroupId, ePhysicsEvent::ePrePhysicsReset,
         m_listenedPhysics);
  if (!m_skinName.IsEmpty()) {
    // The flag m_zombie keeps a character from being listed twice. SpawnGhost compares the length
    // of this list with the number of fallen zombies, so a double entry would distort that count.
    if (m_skinName == kZombieSkin && !m_zombie) {
      Zombies().push_back(this);
      m_zombie = true;
    }
    ChooseSkin();
  }
  if (!m_eyeName.IsEmpty()) {
    if (PObjSwitch* eyes = m_eyeSwitch.Get()) {
      eyes->SetWhichByName(m_eyeName.c_str());
    }
  }
}

void POstrelModelCharacter::PostInitOnce(PDNode* group) {
  PModelCharacter::PostInitOnce(group);
  // Taken here, when the attribute has been set, as the value Reset goes back to.
  m_initialHealth = m_health;
  if (!PlayingCustomLevel()) {
    Listen(GetLevelLocation(), eStateMachineEvent::kGroupId, eStateMachineEvent::eStateChanged,
           m_listenedLocation);
  }
  SetActive(true);
  SetStateIndex(MODEL_ALIVE);
  SaveHome();
  Listen(GetPhysicsController(), ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsContactStarted,
         m_listenedController);
}

// Undoes the registrations of InitOnce and PostInitOnce. The pairs of handle and event id below
// must match the Listen calls there; a new Listen call needs a new entry. A handle whose node is
// gone gives null and is merely cleared.
void POstrelModelCharacter::FinalCleanup() {
  if (auto* group = dynamic_cast<PGroup*>(m_postPhysicsGroup.Get())) {
    group->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup = nullptr;
  const struct {
    PNodeHandle<PDNode>* node;
    int eventId;
  } listened[] = {{&m_listenedGlue, ePhysicsEvent::eJointBroken},
                  {&m_listenedPhysics, ePhysicsEvent::ePrePhysicsReset},
                  {&m_listenedLocation, eStateMachineEvent::eStateChanged},
                  {&m_listenedController, ePhysicsEvent::ePhysicsContactStarted}};
  for (const auto& l : listened) {
    if (PDNode* node = l.node->Get()) {
      node->DeregisterEventIdListener(l.eventId, this);
    }
    *l.node = nullptr;
  }
  PModelCharacter::FinalCleanup();
}

// Lowers the health by the contact force and stops at 0: a health of 5 and a force of 8 leave 0.
// The state is not touched here, since MODEL_DEAD comes from the broken joint in OnEvent.
void POstrelModelCharacter::TakeContactForce(float force) {
  m_health -= force;
  ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eModelCharHealthChanged, this,
               nullptr);
  if (m_health <= 0.0f) {
    m_health = 0.0f;
  }
}

// Event ids alone do not tell where an event came from, so the sender is compared with the
// remembered node. The extra null tests are needed because an empty handle also gives null and
// would match a null sender. Contact and location events end here with 1; the reset and joint
// events go on to the base class as well.
int POstrelModelCharacter::OnEvent(int groupId, int eventId, PDNode* sender,
                                   PEventParameter* parameter) {
  if (groupId == ePhysicsEvent::kGroupId) {
    if (eventId == ePhysicsEvent::ePrePhysicsReset && sender == m_listenedPhysics.Get() &&
        sender != nullptr) {
      // Reset comes first because ResetPhysicsState of a pedestrian chooses its box by where the
      // character stands, which must already be the home position.
      Reset();
      ResetPhysicsState();
    } else if (eventId == ePhysicsEvent::ePhysicsContactStarted && sender != nullptr &&
               sender == m_listenedController.Get()) {
      PNode* node = parameter != nullptr ? parameter->GetNode() : nullptr;
      // The type is checked first because the static_cast below would accept any node.
      if (node != nullptr && node->IsOfType(PPxParams::s_typeId)) {
        TakeContactForce(static_cast<PPxParams*>(node)->GetForce());
      }
      return 1;
    } else if (eventId == ePhysicsEvent::eJointBroken && sender != nullptr &&
               sender == m_glue.Get() && IsInitialized()) {
      SetStateIndex(MODEL_DEAD);
    }
  } else if (groupId == eStateMachineEvent::kGroupId &&
             eventId == eStateMachineEvent::eStateChanged && sender != nullptr &&
             sender == m_listenedLocation.Get()) {
    constexpr int kMissionLocation = PTypeIdOf("PMissionLevelLocation");
    constexpr int kCompletionCutscene = 4;
    auto* location = dynamic_cast<PStateMachine*>(sender);
    if (location != nullptr && location->IsOfType(kMissionLocation) &&
        location->GetStateIndex() == kCompletionCutscene) {
      ShowThoughts(false);
    }
    return 1;
  }
  return PModelCharacter::OnEvent(groupId, eventId, sender, parameter);
}

void POstrelModelCharacter::PostPhysicsUpdate(float dt) {
  (void)dt;
  PPxJoint* glue = m_glue.Get();
  PLevelPhysics* physics = GetCurrentLevelPhysics();
  // The glue becomes breakable once the character has been in its state for kUnbreakableTime and
  // the physics gives no notice of a joint reset. Testing m_breakable keeps this from being set
  // again each step.
  if (glue != nullptr && glue->m_breakable == 0 &&
      (physics == nullptr || !physics->GetJointsResetNotice()) &&
      GetStateTime() > kUnbreakableTime) {
    ApplyGlue(true);
  }
  if (GetStateIndex() != MODEL_DEAD) {
    return;
  }
  // Without a dynamic body the speed stays 0 and counts as rest, so the ghost still comes after
  // kUnbreakableTime.
  float speed = 0.0f;
  if (PPxActor* body = m_dynamicActor.Get()) {
    if (PxRigidDynamic* dynamic = body->GetDynamicActor()) {
      const PxVec3 v = dynamic->getLinearVelocity();
      speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
  }
  const float t = GetStateTime();
  // The minimum time keeps a body that has only just begun to fall, and is still slow, from
  // counting as at rest. The deadline ends the wait for a body that keeps rolling.
  if ((t > kUnbreakableTime && speed < kRestSpeed) || t > kGhostDeadline) {
    SetStateIndex(MODEL_SPAWN_GHOST);
  }
}

void POstrelModelCharacter::FrameMove(float dt) {
  if (PlayingCustomLevel()) {
    return;
  }
  PModelCharacter::FrameMove(dt);
  // The state first: the char ref is looked up only by the states that move it.
  const int state = GetStateIndex();
  if (state != MODEL_FADE_OUT && state != MODEL_DEAD) {
    return;
  }
  POCharRef* charRef = GetCharRef();
  if (charRef == nullptr) {
    return;
  }
  if (state == MODEL_FADE_OUT) {
    float f = charRef->GetFadeAwayFactor();
    if (f < 1.0f) {
      f += kFadeRate * dt;
      // The factor runs from 0, fully shown, to 1, fully faded. At the end the character is hidden
      // before the factor goes back to 0, so it does not flash up opaque and a later SetVisible
      // shows it whole.
      if (f >= 1.0f) {
        charRef->SetVisible(0);
        charRef->SetFadeAwayFactor(0.0f);
      } else {
        charRef->SetFadeAwayFactor(f);
      }
    }
  } else if (PPxActor* body = m_dynamicActor.Get()) {
    // The model takes the body's orientation and is moved back by the turned offset. With an
    // offset of (0, 1, 0), an upright body at (5, 1, 0) puts the model at (5, 0, 0); with its up
    // axis tipped to +x and the body at (5, 0.5, 0), the model goes to (4, 0.5, 0).
    PMatrix matrix = body->GetWorldMatrix();
    PVec3 offset;
    Vec3TransformVector(offset, m_bodyOffset, matrix);
    const PVec3 at = matrix.GetPos();
    matrix.GetPos() = PVec3{at.x - offset.x, at.y - offset.y, at.z - offset.z};
    SetCharRefTransform(matrix);
  }
}

// Plays the ghost effect where the character lies and starts the fade-out. A missing layer, server
// or char ref costs only the ghost: the state still changes and the zombies are still counted.
void POstrelModelCharacter::SpawnGhost() {
  const bool zombie = m_skinName == kZombieSkin && !PlayingCustomLevel();
  PLevel* level = GetCurrentLevel();
  PGroup* layer = level != nullptr ? level->GetLayerByName(kFXLayer) : nullptr;
  // The server's full name is its path in the layer.
  auto* server = layer != nullptr
                     ? dynamic_cast<PSpecialFXCharServer*>(layer->FindNodeByPath(kGhostServer))
                     : nullptr;
  POCharRef* charRef = GetCharRef();
  if (server != nullptr && charRef != nullptr) {
    POCharRef* effect =
        server->PlayEffectVecQuat(charRef->GetWorldPositionValue(), PQuat{0.0f, 0.0f, 0.0f, 1.0f});
    PCharacter* character = effect != nullptr ? effect->GetCharacter() : nullptr;
    if (auto* ghost = CharacterPart<PCharacterGhost>(character, "ghost", false)) {
      ghost->Spawn(m_skinName.c_str());
    }
  }
  // The state must change before the count below, or this zombie would miss itself. Of three
  // zombies the last to fall finds gone at 3 and throws the event; the earlier ones find 1 and 2.
  SetStateIndex(MODEL_FADE_OUT);
  if (zombie) {
    int gone = 0;
    for (POstrelModelCharacter* member : Zombies()) {
      gone += member->GetStateIndex() == MODEL_FADE_OUT;
    }
    if (gone >= int(Zombies().size())) {
      ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eAllZombiesKilled, this,
                   nullptr);
    }
  }
}

void POstrelModelCharacter::OnStateChanged() {
  PModelCharacter::OnStateChanged();
  PPxModelController* controller = GetPhysicsController();
  switch (GetStateIndex()) {
    case MODEL_ALIVE:
      ShowThoughts(true);
      if (controller != nullptr) {
        controller->SetCollisionEnabled(true);
      }
      // A controller that is already moving the character keeps its clip; idle would replace the
      // walk.
      if (GetBodyAniPlayer() != nullptr && (controller == nullptr || controller->IsMoving() == 0)) {
        PlayBodyClip("idle", 1, 0);
      }
      if (POCharRef* charRef = GetCharRef()) {
        charRef->SetVisible(1);
        charRef->SetFadeAwayFactor(0.0f);
      }
      break;
    case MODEL_DEAD:
      PlayBodyClip("dead1", 1, 0);
      // The controller stops colliding and goes inactive because from now on FrameMove places the
      // model from the dynamic body.
      if (controller != nullptr) {
        controller->SetCollisionEnabled(false);
        controller->SetStateIndex(PPxController::kInactive);
      }
      break;
    case MODEL_SPAWN_GHOST:
      SpawnGhost();
      break;
    default:
      break;
  }
}

// Brings the character back to its home, alive and glued. The controller is synced after both
// changes of position, since it would otherwise keep the place it had before.
void POstrelModelCharacter::Reset() {
  PPxModelController* controller = GetPhysicsController();
  m_health = m_initialHealth;
  if (controller != nullptr) {
    controller->SetStateIndex(PPxController::kDynamic);
  }
  SetStateIndex(MODEL_ALIVE);
  SetCharRefTransform(m_home);
  if (controller != nullptr) {
    controller->SyncToPositionObject();
  }
  // Made unbreakable again for the move home; PostPhysicsUpdate releases it after
  // kUnbreakableTime.
  ApplyGlue(false);
  ShowThoughts(true);
  SetStateIndex(MODEL_ALIVE);
  const PVec3 home = GetStartPosition();
  PPhysicsRayHitData hit;
  // Only static actors are asked for, so the ray passes other characters and loose bodies and
  // finds the ground. It runs from 10 above home to 90 below: a home height of 3 gives 13 down to
  // -87.
  const PxSceneQueryFilterData filter(PxFilterData(0xffffffffu, 0, 0, 0),
                                      PxSceneQueryFilterFlag::eSTATIC);
  PLevelPhysics* physics = GetCurrentLevelPhysics();
  POCharRef* charRef = GetCharRef();
  if (physics != nullptr && charRef != nullptr &&
      physics->Raycast(PVec3{home.x, home.y + 10.0f, home.z}, PVec3{home.x, home.y - 90.0f, home.z},
                       hit, &filter)) {
    // The point on the ground becomes the new home, so later resets start from there. Without a
    // hit the former home stays.
    charRef->SetWorldPosition(hit.position);
    SaveHome();
  }
  if (controller != nullptr) {
    controller->SyncToPositionObject();
    controller->SetStateIndex(PPxController::kInactive);
  }
}

// ---- pedestrians ----

PNODE_DESCRIPTION(PPedestrian) {
  using T = PPedestrian;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_walkClipName, &T::m_walkClipName>("WalkClipName").Listed(0),
      Attr::Int<&T::m_deathScore, &T::m_deathScore>("DeathScore").Listed(1),
      Script::Method<&T::GetWalkClipName>("GetWalkClipName"),
      Script::Action<&T::SetWalkClipName>("SetWalkClipName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Pedestrian",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PPedestrian);

PPedestrian::PPedestrian() {
  // The base constructor has already added its own states, so these follow them in the numbering.
  for (const char* name : kPedestrianStates) {
    AddState(name);
  }
}

PPedestrian::~PPedestrian() {
  // The box holds a plain pointer to this pedestrian and must forget it. If the box was destroyed
  // first, its destructor has set m_box to null.
  if (m_box != nullptr) {
    m_box->RemovePedestrian(this);
    m_box = nullptr;
  }
}

PNode* PPedestrian::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  return POstrelModelCharacter::Clone(target);
}

// Skips the switch when the thought is unchanged, as UpdateWalking calls this on many frames. The
// pointer is kept rather than a copy, so the text must outlive the pedestrian, as string literals
// do.
void PPedestrian::Think(const char* thought) {
  if (std::strcmp(m_thought, thought) == 0) {
    return;
  }
  m_thought = thought;
  ChangeThought(thought);
}

void PPedestrian::InitOnce(PDNode* group) {
  POstrelModelCharacter::InitOnce(group);
  if (PPxModelController* controller = GetPhysicsController()) {
    controller->SetWalkClip(m_walkClipName.c_str());
    if (m_walkClipName == kZombieWalk) {
      controller->SetPathingSpeed(kZombieSpeed);
    }
  }
  // The box is chosen by where the model stands. Without an overlapping box m_box stays null and
  // UpdateWalking starts no path.
  if (PWalkableBox* box = ChooseWalkableBox(PWalkableBox::GetBoxList())) {
    SetWalkableBox(box);
  }
}

void PPedestrian::ResetPhysicsState() {
  // If no box overlaps the home position, the pedestrian keeps the one it had. Setting MODEL_ALIVE
  // leads on to WALKING through OnStateChanged.
  if (PWalkableBox* box = ChooseWalkableBox(PWalkableBox::GetBoxList())) {
    SetWalkableBox(box);
  }
  SetStateIndex(MODEL_ALIVE);
}

// Draws one of the boxes that overlap the character, preferring those with room; if all are full,
// any overlapping one may come. The box passed as last takes part after the candidates. Null means
// that nothing overlaps or that there are no bounds to test.
PWalkableBox* PPedestrian::ChooseWalkableBox(const std::vector<PWalkableBox*>& candidates,
                                             PWalkableBox* last) {
  POCharRef* charRef = GetCharRef();
  PBoundingBox* own = charRef != nullptr ? charRef->GetWorldBoundingBox() : nullptr;
  if (own == nullptr) {
    return nullptr;
  }
  // Two passes over the candidates instead of lists: the count of the overlapping and of the
  // free ones, then the drawn one.
  const auto visit = [&](auto&& each) {
    for (PWalkableBox* box : candidates) {
      if (each(box)) {
        return box;
      }
    }
    return last != nullptr && each(last) ? last : nullptr;
  };
  int overlapping = 0;
  int free = 0;
  // The callback returns false on purpose, so that the first pass visits every candidate for
  // counting.
  visit([&](PWalkableBox* box) {
    if (box->GetBounds().Intersects(*own)) {
      ++overlapping;
      free += box->HasRoom();
    }
    return false;
  });
  if (overlapping == 0) {
    return nullptr;
  }
  const bool anyFree = free > 0;
  int pick = RandomInt(0, anyFree ? free : overlapping);
  return visit([&](PWalkableBox* box) {
    // The countdown stands last in the condition so that only eligible boxes use it up. With A
    // full and B and C free, the draw is between 0 and 1; a pick of 1 skips A untouched, drops to
    // 0 at B and takes C.
    return box->GetBounds().Intersects(*own) && (!anyFree || box->HasRoom()) && pick-- == 0;
  });
}

// A changed box is left before the new one is entered, which keeps both lists of pedestrians
// right. The clip starts even for an unchanged box; the WALKING state relies on this when it
// passes m_box itself.
void PPedestrian::SetWalkableBox(PWalkableBox* box) {
  if (box != m_box) {
    if (m_box != nullptr) {
      m_box->RemovePedestrian(this);
    }
    m_box = box;
    if (box != nullptr) {
      box->AddPedestrian(this);
    }
  }
  if (box != nullptr) {
    PlayBodyClip(m_walkClipName.c_str(), 1, 1);
  } else {
    if (PPxModelController* controller = GetPhysicsController()) {
      controller->SetStateIndex(PPxController::kDynamic);
    }
    PlayBodyClip("idle", 1, 0);
  }
}

void PPedestrian::WalkToRandomPoint() {
  PPxModelController* controller = GetPhysicsController();
  if (m_box == nullptr || controller == nullptr) {
    return;
  }
  controller->StartPathing(m_box->GetBounds().RandomPointOnBottom());
}

void PPedestrian::OnStateChanged() {
  POstrelModelCharacter::OnStateChanged();
  PPxModelController* controller = GetPhysicsController();
  // Read after the base class has run, because its handling may have moved the state on. The local
  // copy then stays fixed while the cases below set further states.
  const int state = GetStateIndex();
  switch (state) {
    case MODEL_ALIVE:
      // For a pedestrian MODEL_ALIVE is only a step on the way: the base has restored visibility
      // and collision, and walking begins at once.
      SetStateIndex(WALKING);
      break;
    case WALKING:
      m_annoyance = kAnnoyance;
      Think("happy");
      SetWalkableBox(m_box);
      break;
    case MODEL_DEAD:
      // The bound 3 must equal the length of kDeathThoughts.
      Think(kDeathThoughts[RandomInt(0, 3)]);
      if (m_deathScore > 0) {
        ItemCampaign().AddPoints(GetCharRef(), m_deathScore);
      }
      break;
    case DIZZY:
    case ANGRY:
      Think(state == DIZZY ? "dizzy" : "angry");
      PlayBodyClip("idle", 1, 0);
      if (controller != nullptr) {
        controller->SetStateIndex(PPxController::kDynamic);
      }
      break;
    default:
      break;
  }
  // A visible pedestrian whose clip has stopped falls back to idle instead of freezing in its last
  // pose. The dead are left out because they should stay in the pose of their death clip.
  if (state != MODEL_DEAD) {
    POCharRef* charRef = GetCharRef();
    PAniPlayer* body = GetBodyAniPlayer();
    if (charRef != nullptr && charRef->GetVisible() != 0 && body != nullptr && !body->GetPlay()) {
      PlayBodyClip("idle", 1, 0);
    }
  }
}

void PPedestrian::UpdateWalking(float dt) {
  PPxModelController* controller = GetPhysicsController();
  const bool pathing = controller != nullptr && controller->IsPathing();
  if (m_box != nullptr && !pathing) {
    // The path has ended, so the pedestrian may change to a linked box it overlaps here, or stay,
    // since its present box takes part in the draw. Because linked boxes overlap, a walk can go
    // from box to box across the level. A null result keeps the present box.
    PWalkableBox* next = ChooseWalkableBox(m_box->GetLinks(), m_box);
    if (next != nullptr && next != m_box) {
      SetWalkableBox(next);
    }
    WalkToRandomPoint();
    return;
  }
  if (!pathing) {
    return;
  }
  // Being pathing implies a controller, so it needs no test here. Patience runs down from
  // kAnnoyance only while the pedestrian hardly moves: below kAnnoyedBelow the thought changes,
  // below 0 it turns ANGRY. One frame at normal speed refills it completely.
  if (Length3(controller->GetVelocity()) < kBlockedSpeed) {
    m_annoyance -= dt;
    if (m_annoyance < kAnnoyedBelow) {
      Think("annoyed");
    }
    if (m_annoyance < 0.0f) {
      SetStateIndex(ANGRY);
    }
  } else {
    m_annoyance = kAnnoyance;
    Think("happy");
  }
}

void PPedestrian::FrameMove(float dt) {
  if (PlayingCustomLevel()) {
    return;
  }
  POstrelModelCharacter::FrameMove(dt);
  switch (GetStateIndex()) {
    case WALKING:
      UpdateWalking(dt);
      break;
    case DIZZY:
      if (GetStateTime() > kDizzyTime) {
        // The new path is started before the state changes, so walking resumes at once. The ANGRY
        // case starts none; UpdateWalking finds no path on the next frame and picks a point then.
        WalkToRandomPoint();
        SetStateIndex(WALKING);
      }
      break;
    case ANGRY:
      if (GetStateTime() > kAngryTime) {
        SetStateIndex(WALKING);
      }
      break;
    case MODEL_DEAD:
    case MODEL_FADE_OUT:
      if (PObjSwitch* thoughts = GetThoughtSwitch()) {
        // Makes the thought throb: the sine between -1 and 1 becomes a scale between 0.9 and 1.1,
        // starting at 1, with a beat of about 0.7 seconds.
        const float s = (std::sin(9.0f * GetStateTime()) + 1.0f) * 0.1f + 0.9f;
        thoughts->SetScale(PVec3{s, s, s});
      }
      break;
    default:
      break;
  }
}

// ---- the ghost ----

PNODE_DESCRIPTION(PCharacterGhost) {
  using T = PCharacterGhost;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_fadeVel, &T::m_fadeVel>("FadeVel").Listed(0),
      Attr::Float<&T::m_floatVel, &T::m_floatVel>("FloatVel").Listed(1),
      Attr::Float<&T::m_fullFloatTime, &T::m_fullFloatTime>("FullFloatTime").Listed(2),
      Attr::Float<&T::m_targetFade, &T::m_targetFade>("TargetFade").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CharacterGhost",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCharacterGhost);

PCharacterGhost::PCharacterGhost() {
  for (const char* name : kGhostStates) {
    AddState(name);
  }
  // These two settings tie the states to activation, so Spawn and FrameMove can start and end the
  // ghost through SetActive.
  SetActivatedStateIndex(SPAWNED);
  SetDeactivatedStateIndex(DISABLED);
  SetFrameMoveMode(kFrameMoveFirst2);
}

PNode* PCharacterGhost::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

// The ghost node sits directly in its character's group. The const_cast is needed because
// GetParentGroup is called here from a const method.
POCharRef* PCharacterGhost::GetGhostCharRef() const {
  auto* character = dynamic_cast<PCharacter*>(const_cast<PCharacterGhost*>(this)->GetParentGroup());
  return character != nullptr ? character->GetCharRef() : nullptr;
}

void PCharacterGhost::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  auto* character = dynamic_cast<PCharacter*>(GetParentGroup());
  m_wingSwitch = CharacterPart<PObjSwitch>(character, "angelWingSwitch", true);
  m_skinSwitch = CharacterPart<PObjSwitch>(character, "skinSwitch", true);
  m_thoughtSwitch = CharacterPart<PObjSwitch>(character, "thoughtSwitch", true);
  m_player = CharacterPart<PAniPlayer>(character, "aniPlayer", false);
  m_wingPlayer = CharacterPart<PAniPlayer>(character, "wingAniPlayer", false);
  m_controller = character != nullptr
                     ? dynamic_cast<PPxController*>(
                           character->GetDependencyNodeByType(PPxController::s_typeId))
                     : nullptr;
  // A missing part is only reported; the later code tests the handles and goes on with what is
  // there.
  if (m_wingSwitch.Get() == nullptr || m_skinSwitch.Get() == nullptr ||
      m_thoughtSwitch.Get() == nullptr || m_player.Get() == nullptr ||
      m_wingPlayer.Get() == nullptr) {
    PENGINE_ERROR("character ghost '%s': its model lacks a switch or an animation player",
                  GetName());
  }
  if (PPxController* controller = m_controller.Get()) {
    // The ghost is moved by FrameMove alone, so its controller must neither collide nor act.
    controller->SetCollisionEnabled(false);
    controller->SetStateIndex(PPxController::kInactive);
  }
  if (PObjSwitch* thoughts = m_thoughtSwitch.Get()) {
    thoughts->SetVisibleIncludeChilds(0);
  }
  if (PObjSwitch* wings = m_wingSwitch.Get()) {
    wings->SetWhichByName("angelWings");
  }
  if (POCharRef* charRef = GetGhostCharRef()) {
    charRef->SetScale(PVec3{kScale, kScale, kScale});
  }
  if (character != nullptr) {
    PNodeHandleArray<PShape>& shapes = character->GetShapes();
    for (int i = 0; i < shapes.GetCount(); ++i) {
      if (PShape* shape = shapes.Get(i)) {
        shape->SetCastsShadows(0);
        shape->SetReceiveShadows(0);
      }
    }
  }
}

void PCharacterGhost::SetSkin(const char* name) {
  if (PObjSwitch* skins = m_skinSwitch.Get()) {
    skins->SetWhichByName(name);
  }
}

// Starts the ghost, or starts it over if it is still in the air from an earlier call. The skin
// must be set last, because entering SPAWNED draws a random one that would replace it. A null or
// empty name keeps the drawn skin.
void PCharacterGhost::Spawn(const char* skinName) {
  if (GetActive()) {
    SetStateIndex(SPAWNED);
  } else {
    SetActive(true);
  }
  if (skinName != nullptr && skinName[0] != '\0') {
    SetSkin(skinName);
  }
}

void PCharacterGhost::OnStateChanged() {
  PStateMachine::OnStateChanged();
  POCharRef* charRef = GetGhostCharRef();
  switch (GetStateIndex()) {
    case SPAWNED: {
      if (charRef != nullptr) {
        // Starts fully faded, so that making it visible shows nothing until FADE_IN lowers the
        // factor. The random turn covers a full circle, which keeps ghosts from all facing one
        // way.
        charRef->SetFadeAwayFactor(1.0f);
        charRef->SetQuaternion(
            QuatFromAxisAngleStatic(PVec3{0.0f, 1.0f, 0.0f}, RandomFloat(0.0f, 6.28319f)));
        charRef->SetVisible(1);
      }
      if (PObjSwitch* skins = m_skinSwitch.Get()) {
        skins->SetWhich(RandomInt(0, skins->GetNumChildObjects()));
      }
      // Varies the speed by a fifth either way: a FloatVel of 1 gives between 0.8 and 1.2.
      m_floatSpeed = RandomFloat(0.8f * m_floatVel, 1.2f * m_floatVel);
      for (const auto& [player, clip] :
           {std::pair{m_player.Get(), "angel"}, std::pair{m_wingPlayer.Get(), "flap"}}) {
        if (player != nullptr) {
          player->RewindWithoutBlending();
          player->SetClipByName(clip);
          player->SetLoop(true);
          player->SetPlay(true);
        }
      }
      SetStateIndex(FADE_IN);
      break;
    }
    case DISABLED:
      if (charRef != nullptr) {
        charRef->SetVisible(0);
      }
      break;
    default:
      break;
  }
}

void PCharacterGhost::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (!GetActive() || GetSettings()->GetGamePause() != 0) {
    return;
  }
  POCharRef* charRef = GetGhostCharRef();
  if (charRef == nullptr) {
    return;
  }
  switch (GetStateIndex()) {
    case FADE_IN: {
      // The limit stops the factor exactly at m_targetFade, so the test below is sure to be met.
      // With a factor of 0.5, a target of 0.4 and a step of 0.2, the raw 0.3 becomes 0.4 and
      // FLOAT_UP follows.
      const float f = std::max(charRef->GetFadeAwayFactor() - m_fadeVel * dt, m_targetFade);
      charRef->SetFadeAwayFactor(f);
      if (f <= m_targetFade) {
        SetStateIndex(FLOAT_UP);
      }
      break;
    }
    case FLOAT_UP:
      if (GetStateTime() > m_fullFloatTime) {
        SetStateIndex(FADE_OUT);
      }
      break;
    case FADE_OUT: {
      const float f = std::min(charRef->GetFadeAwayFactor() + m_fadeVel * dt, 1.0f);
      charRef->SetFadeAwayFactor(f);
      if (f >= 1.0f) {
        // Deactivation leads to DISABLED, which hides the char ref; the ghost can then be spawned
        // again.
        SetActive(false);
      }
      break;
    }
    default:
      break;
  }
  // The state is read again because the switch may have changed it. A ghost that was just
  // deactivated is no longer moved, while one that went on to FLOAT_UP or FADE_OUT rises without
  // losing a frame.
  const int state = GetStateIndex();
  if (state == FADE_IN || state == FLOAT_UP || state == FADE_OUT) {
    PVec3 at = charRef->GetPosition();
    at.y += m_floatSpeed * dt;
    charRef->SetPosition(at);
  }
}
