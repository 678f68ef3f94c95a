/*
 * Binds a level model to its char ref, animation players, idle player and physics controller, then
 * advances them from one FrameMove. PreInitOnce finds the char ref, registers with the level
 * location and requests clips; InitOnce finds the players and controller; PostInitOnce configures
 * them and applies collision, so the three passes must run in that order. Visibility and the
 * collision flag are stored separately and combined in SetCanCollide, which SetVisible calls again
 * after each change. The location holds plain pointers to this object, so both clean-up and
 * destruction take it out of the lists.
 */
#include "gamemodule/PModelCharacter.h"

#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "core/PRandom.h"
#include "engine/PNodeDescription.h"
#include "engine/game/PGameStateBase.h"
#include "gamemodule/PCharacterBehaviours.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PPxModelController.h"
#include "physics/level/PPxActor.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/import/PImportMaster.h"

namespace {

// These free functions give the description table a getter and an adder for each list, since
// Attr::StringList takes both as template arguments.
void AddIdleClip(PModelCharacter& c, const char* name) { c.GetBodyIdleAnims().Add(name); }
void AddExtraClip(PModelCharacter& c, const char* name) { c.GetBodyExtraAnims().Add(name); }
PStringArray& IdleClips(PModelCharacter& c) { return c.GetBodyIdleAnims(); }
PStringArray& ExtraClips(PModelCharacter& c) { return c.GetBodyExtraAnims(); }

PAniPlayer* AsPlayer(PBehaviour* node) {
  return node != nullptr && node->IsOfType(PAniPlayer::s_typeId) ? static_cast<PAniPlayer*>(node)
                                                                 : nullptr;
}

// Every physics actor below the object takes part in the simulation while enabled and its
// parent object is shown.
void SetActorsVisible(PObject* object, bool enabled) {
  for (PObject* child : object->GetChildObjects()) {
    if (child == nullptr) {
      continue;
    }
    // The direct parent decides: with enabled true, an actor under a hidden object gets 0, while
    // one under a shown object gets 1 even if something higher up is hidden. The actor is set
    // before the descent, so actors below it see its new state.
    if (child->IsOfType(PPxActor::s_typeId)) {
      child->SetVisible(enabled && object->GetVisible() != 0 ? 1 : 0);
    }
    SetActorsVisible(child, enabled);
  }
}

// The char ref of the entity the behaviour belongs to; while the entity has none bound (a
// model's companion entity binds its char ref once the character is attached), the char ref
// of the character it sits in.
POCharRef* EntityCharRef(PBehaviour& self, PDNode* group) {
  PDNode* entity = self.GetEntity();
  PObject* object = nullptr;
  if (entity != nullptr && entity->IsOfType(PEntity::s_typeId)) {
    object = static_cast<PEntity*>(entity)->GetCharRefNode();
  }
  if (object == nullptr && group != nullptr && group->IsOfType(PCharacter::s_typeId)) {
    object = static_cast<PCharacter*>(group)->GetCharRef();
  }
  return object != nullptr && object->IsOfType(POCharRef::s_typeId)
             ? static_cast<POCharRef*>(object)
             : nullptr;
}

// The first idle-animation player among the entity's behaviours (then its internal ones);
// without an entity, among the group's dependency nodes.
PIdleAnimPlayer* FindIdlePlayer(PBehaviour& self, PDNode* group) {
  PDNode* entity = self.GetEntity();
  if (entity != nullptr && entity->IsOfType(PEntity::s_typeId)) {
    auto* e = static_cast<PEntity*>(entity);
    for (PBehaviour* b : e->GetBehaviours()) {
      if (b != nullptr && b->IsOfType(PIdleAnimPlayer::s_typeId)) {
        return static_cast<PIdleAnimPlayer*>(b);
      }
    }
    for (int i = 0; i < e->GetInternalBehaviours().GetCount(); ++i) {
      PBehaviour* b = e->GetInternalBehaviours()[i];
      if (b != nullptr && b->IsOfType(PIdleAnimPlayer::s_typeId)) {
        return static_cast<PIdleAnimPlayer*>(b);
      }
    }
    // An entity without an idle player ends the search; the group is consulted only when there is
    // no entity.
    return nullptr;
  }
  if (group != nullptr && group->IsOfType(PGroup::s_typeId)) {
    // The lookup by type id is what makes the static cast valid; a null result stays null.
    return static_cast<PIdleAnimPlayer*>(
        static_cast<PGroup*>(group)->GetDependencyNodeByType(PIdleAnimPlayer::s_typeId));
  }
  return nullptr;
}

bool PlayingCementLevel() {
  PGameStateBase* state = GetCurrentGameState();
  return state != nullptr && state->GetPlayingCementLevel() != 0;
}

}  // namespace

PNODE_DESCRIPTION(PModelCharacter) {
  using C = PModelCharacter;
  // The attribute rows for Visible and CanCollide write through their setters, so a value set that
  // way also reaches the char ref and collision once these exist. The script actions
  // SetBodyIdleAnims and SetBodyExtraAnims are bound to empty functions: calling them changes
  // nothing.
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&IdleClips, &AddIdleClip>("BodyIdleAnims").Listed(2),
      Attr::StringList<&ExtraClips, &AddExtraClip>("BodyExtraAnims").Listed(3),
      Attr::Bool<&C::m_visible, &C::SetVisible>("Visible").Listed(4),
      Attr::Bool<&C::m_canCollide, &C::SetCanCollide>("CanCollide").Listed(5),
      // Read by name only.
      Attr::Node<&C::GetBodyAniPlayer>("BodyAniPlayer"),
      Script::Action<&C::SetVisible>("SetVisible"),
      Script::Method<&C::GetVisible>("GetVisible"),
      Script::Method<&IdleClips>("GetBodyIdleAnims"),
      Script::Action<+[](C&, PNode*) {}>("SetBodyIdleAnims"),
      Script::Method<&ExtraClips>("GetBodyExtraAnims"),
      Script::Action<+[](C&, PNode*) {}>("SetBodyExtraAnims"),
      Script::Action<&C::SetCanCollide>("SetCanCollide"),
      Script::Method<&C::GetCanCollide>("GetCanCollide"),
      Script::Method<&C::GetBodyAniPlayer>("GetBodyAniPlayer"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ModelCharacter", .rows = kRows};
};
PNODE_DEFINE(PModelCharacter);

PModelCharacter::PModelCharacter() { SetFrameMoveMode(kFrameMoveNone); }

// FinalCleanup may already have left the lists; the m_registered flag makes this second call do
// nothing.
PModelCharacter::~PModelCharacter() { LeaveLevelLocation(); }

// The handles are filled during initialisation and may be empty, so callers of these getters have
// to check for null.
PAniPlayer* PModelCharacter::GetBodyAniPlayer() const { return m_bodyPlayer.Get(); }
PAniPlayer* PModelCharacter::GetEyeAniPlayer() const { return m_eyePlayer.Get(); }
PIdleAnimPlayer* PModelCharacter::GetIdleAnimPlayer() const { return m_idlePlayer.Get(); }
PPxModelController* PModelCharacter::GetPhysicsController() const { return m_controller.Get(); }
POCharRef* PModelCharacter::GetCharRef() const { return m_charRef.Get(); }

PNode* PModelCharacter::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PModelCharacter& from, PModelCharacter& to) {
    // Clips are appended, so a target that already has entries keeps them in front of the copied
    // ones.
    for (int i = 0; i < from.m_bodyIdleAnims.GetCount(); ++i) {
      to.m_bodyIdleAnims.Add(from.m_bodyIdleAnims[i].c_str());
    }
    for (int i = 0; i < from.m_bodyExtraAnims.GetCount(); ++i) {
      to.m_bodyExtraAnims.Add(from.m_bodyExtraAnims[i].c_str());
    }
    to.SetVisible(from.m_visible);
    to.SetCanCollide(from.m_canCollide);
  });
}

void PModelCharacter::LeaveLevelLocation() {
  if (m_registered == 0) {
    return;
  }
  // Cleared even when there is no current location, since there are then no lists to leave and a
  // later call has nothing to repeat.
  m_registered = 0;
  if (PLevelLocation* location = GetLevelLocation()) {
    location->RemoveStateMachine(this);
    location->RemoveModelCharacter(this);
  }
}

void PModelCharacter::FinalCleanup() {
  LeaveLevelLocation();
  PStateMachine::FinalCleanup();
}

void PModelCharacter::PreInitOnce(PDNode* group) {
  PDNode::PreInitOnce(group);
  // This stands before the once-only guard, so a repeated pass looks up the char ref again and
  // gives it the current visibility.
  m_charRef = EntityCharRef(*this, group);
  POCharRef* charRef = m_charRef.Get();
  if (charRef != nullptr) {
    // The value is pushed directly because SetVisible returns early when it is unchanged, and it
    // may have been set before a char ref was known.
    charRef->SetVisible(m_visible);
  }
  // A character's behaviours may pass the pre-initialisation more than once (the character
  // passes it to its behaviours again): the registration, the idles and the clip requests
  // happen once.
  if (m_preInitialised != 0) {
    return;
  }
  m_preInitialised = 1;
  PLevelLocation* location = GetLevelLocation();
  if (location != nullptr && !PlayingCementLevel()) {
    // The location's lists do not check for duplicates: a second entry would make it move this
    // model twice a frame. Without registration m_registered stays 0 and leaving does nothing.
    location->AddStateMachine(this);
    location->AddModelCharacter(this);
    m_registered = 1;
  }
  m_idlePlayer = FindIdlePlayer(*this, group);
  PIdleAnimPlayer* idle = m_idlePlayer.Get();
  // The character's clips to load with it: the idles (also handed to the idle player), then
  // the extras.
  const char* character = charRef != nullptr ? charRef->GetCharFileName() : "";
  for (int i = 0; i < m_bodyIdleAnims.GetCount(); ++i) {
    GetImportMaster().AddAnimation(character, m_bodyIdleAnims[i].c_str());
    // Without an idle player the clips are still requested, so they can be played by name through
    // PlayBodyClip.
    if (idle != nullptr) {
      idle->AddIdleAnim(m_bodyIdleAnims[i].c_str(), 0, 0);
    }
  }
  for (int i = 0; i < m_bodyExtraAnims.GetCount(); ++i) {
    GetImportMaster().AddAnimation(character, m_bodyExtraAnims[i].c_str());
  }
}

void PModelCharacter::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  // A second attempt for a char ref that could not be found during the pre-initialisation; one
  // already found is kept.
  if (GetCharRef() == nullptr) {
    m_charRef = EntityCharRef(*this, group);
  }
  PCharacter* character = GetCharacter();
  if (character != nullptr) {
    // A behaviour of that name that is not an animation player gives null, and the model then runs
    // without that player.
    m_bodyPlayer = AsPlayer(character->GetBehaviourByName("aniPlayer"));
    m_eyePlayer = AsPlayer(character->GetBehaviourByName("eyesAniPlayer"));
    auto* controller = static_cast<PPxModelController*>(
        character->GetDependencyNodeByType(PPxModelController::s_typeId));
    m_controller = controller;
    if (controller != nullptr) {
      controller->SetCharacter(this);
    }
  }
  // Taken once the char ref has been looked up; without one the start position is the zero vector.
  m_startPosition = GetPosition();
}

void PModelCharacter::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  if (POCharRef* charRef = GetCharRef()) {
    // The setter is virtual, so a subclass that overrides it also receives this starting
    // placement.
    SetCharRefTransform(charRef->GetWorldMatrix());
  }
  if (PAniPlayer* body = GetBodyAniPlayer()) {
    // FrameMove advances both players itself. With a frame-move mode of their own they would be
    // moved a second time, and would also go on while the model is hidden.
    body->SetFrameMoveMode(kFrameMoveNone);
    body->SetFramesPerSecond(kFramesPerSecond);
    body->RegisterEventListener(this);
  }
  if (PAniPlayer* eyes = GetEyeAniPlayer()) {
    eyes->SetFrameMoveMode(kFrameMoveNone);
    // The eye rate is drawn per model between 20 and 30, so the eyes of models started together
    // drift apart, whereas bodies share the fixed rate of 25.
    eyes->SetFramesPerSecond(RandomFloat(20.0f, 30.0f));
  }
  if (PIdleAnimPlayer* idle = GetIdleAnimPlayer()) {
    // Needs the body player found in InitOnce; it is passed on even when null.
    idle->SetAniPlayer(GetBodyAniPlayer());
  }
  // Applied again although the flag is unchanged, because earlier calls may have come before the
  // char ref or controller was known and then only stored it.
  SetCanCollide(m_canCollide);
}

void PModelCharacter::FrameMove(float dt) {
  if (m_visible == 0) {
    return;
  }
  // The idle player moves before the body player, so a clip it starts on the body advances in the
  // same frame.
  if (PIdleAnimPlayer* idle = GetIdleAnimPlayer()) {
    idle->FrameMove(dt);
  }
  PAniPlayer* body = GetBodyAniPlayer();
  if (body != nullptr && body->GetPlay()) {
    body->FrameMove(dt);
  }
  PAniPlayer* eyes = GetEyeAniPlayer();
  if (eyes != nullptr && eyes->GetPlay()) {
    eyes->FrameMove(dt);
  }
  // The players above run for any visible model, active or not; only the states wait for
  // activation.
  if (GetActive()) {
    PStateMachine::FrameMove(dt);
  }
}

void PModelCharacter::SetVisible(int visible) {
  if (visible == m_visible) {
    return;
  }
  m_visible = visible;
  if (POCharRef* charRef = GetCharRef()) {
    charRef->SetVisible(visible);
  }
  // Passing the stored flag recomputes the collision without losing the wish. With CanCollide 1,
  // hiding switches collision off but leaves the flag at 1, so showing the model again switches it
  // back on.
  SetCanCollide(m_canCollide);
}

void PModelCharacter::SetCharRefTransform(const PMatrix& matrix) {
  if (POCharRef* charRef = GetCharRef()) {
    charRef->SetLocalMatrix(matrix);
  }
}

void PModelCharacter::SetCanCollide(int flag) {
  // The flag is kept even without a char ref, and PostInitOnce applies it later. There is no early
  // return for an equal value, because callers rely on a repeated call to refresh the collision.
  m_canCollide = flag;
  POCharRef* charRef = GetCharRef();
  if (charRef == nullptr) {
    return;
  }
  // Both conditions are needed: flag 1 on a hidden model gives false, and so does flag 0 on a
  // visible one.
  const bool enabled = flag != 0 && m_visible != 0;
  if (PPxModelController* controller = GetPhysicsController()) {
    controller->SetCollisionEnabled(enabled);
  }
  PCharacter* character = charRef->GetCharacter();
  // The controller and the actors under the root are handled separately, so a model without a
  // controller still has its actors switched.
  if (character != nullptr && character->GetRootObject() != nullptr) {
    SetActorsVisible(character->GetRootObject(), enabled);
  }
}

PCharacter* PModelCharacter::GetCharacter() const {
  POCharRef* charRef = GetCharRef();
  return charRef != nullptr ? charRef->GetCharacter() : nullptr;
}

PVec3 PModelCharacter::GetPosition() const {
  POCharRef* charRef = GetCharRef();
  return charRef != nullptr ? charRef->GetPosition() : PVec3{0.0f, 0.0f, 0.0f};
}

void PModelCharacter::SetWorldPosition(const PVec3& point) {
  if (POCharRef* charRef = GetCharRef()) {
    charRef->SetWorldPosition(point);
  }
}

int PModelCharacter::PlayBodyClip(const char* clip, int loop, int randomStart) {
  PAniPlayer* body = GetBodyAniPlayer();
  // The return value is 0 here as well as after a successful start, so it cannot tell a caller
  // whether the clip plays.
  if (clip == nullptr || clip[0] == '\0' || body == nullptr) {
    return 0;
  }
  if (PAniController* controller = body->GetAniControl()) {
    // The blend is started before the clip changes, while the player still holds the outgoing clip
    // to fade from.
    controller->GetAniClipBlender().StartBlend(kBodyBlendSpeed);
  }
  body->SetClipByName(clip);
  body->SetPlay(true);
  body->SetLoop(loop != 0);
  body->SetFramesPerSecond(kFramesPerSecond);
  // Set after the clip has been chosen, so the start time belongs to the new clip; a random start
  // lies between 0 and 1 and lets models with the same clip run out of step.
  body->SetTime(randomStart != 0 ? RandomFloat(0.0f, 1.0f) : 0.0f);
  return 0;
}
