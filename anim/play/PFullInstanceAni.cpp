/*
 * Lets several char refs share one character's crash parts while each shows its own crash state.
 * The behaviour holds the table of animations and the shared switch groups and player; a data per
 * char ref holds the time, clip and variants. StartAni copies a table entry into the data,
 * FrameMove advances it, and the draw, queue and collision hooks load it into the shared parts
 * just before use, so those parts reflect only the char ref loaded last. InitOnce must find the
 * parts before PostInitOnce resolves the entries' names. A second, independent behaviour makes
 * char refs that follow its targets.
 */
#include "anim/play/PFullInstanceAni.h"

#include <algorithm>

#include "anim/control/PAniController.h"
#include "anim/play/IFullInstanceEffects.h"
#include "anim/play/PAniPlayer.h"
#include "audio/nodes/PSoundBehaviours.h"
#include "engine/PNodeDescription.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PGroup.h"

namespace {

// Names the parts are looked up by in the behaviour's group. Each is optional: a missing one
// leaves its handle null, and the code that uses it skips that step.
constexpr const char* kCrashSwitchGroup = "crashSwitchGroup";
constexpr const char* kCrashCollisionMesh = "crashCollisionMesh";
constexpr const char* kCrashCollisionSwitchGroup = "crashCollisionSwitchGroup";
constexpr const char* kCrashAniPlayer = "crashAniPlayer";

PObjSwitch* AsSwitch(PNode* node) {
  return node != nullptr && node->IsOfType(PObjSwitch::s_typeId) ? static_cast<PObjSwitch*>(node)
                                                                 : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PFullInstanceAniData

PNODE_DESCRIPTION(PFullInstanceAniData) {
  using D = PFullInstanceAniData;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&D::GetAniTime, &D::SetAniTime>("AniTime"),
      Attr::Int<&D::GetSwitch, &D::SetSwitch>("Switch"),
      Attr::Int<&D::GetCollisionSwitch, &D::SetCollisionSwitch>("CollisionSwitch"),
      Attr::Int<&D::GetAniClip, &D::SetAniClip>("AniClip"),
      Script::Action<&D::ResetAni>("ResetAni"),
      Script::Action<&D::StartAni>("StartAni"),
      Script::Action<&D::StartAniOnAllPeers>("StartAniOnAllPeers"),
      Script::Method<&D::GetAniTime>("GetAniTime"),
      Script::Action<&D::SetAniTime>("SetAniTime"),
      Script::Method<&D::GetSwitch>("GetSwitch"),
      Script::Action<&D::SetSwitch>("SetSwitch"),
      Script::Method<&D::GetCollisionSwitch>("GetCollisionSwitch"),
      Script::Action<&D::SetCollisionSwitch>("SetCollisionSwitch"),
      Script::Method<&D::GetAniClip>("GetAniClip"),
      Script::Action<&D::SetAniClip>("SetAniClip"),
      Script::Method<&D::GetFullInstanceAniBehaviour>("GetFullInstanceAniBehaviour"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "FullInstanceAniData", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PFullInstanceAniData);

// The effects are stopped first, while both handles still resolve. Unbind is needed because the
// behaviour lists its data as raw pointers and would otherwise call FrameMove on a deleted one.
// When the behaviour's FinalCleanup does the deleting, the behaviour handle is already null, so
// only the user data entry is removed here.
PFullInstanceAniData::~PFullInstanceAniData() {
  if (PFullInstanceAniBehaviour* behaviour = m_behaviour.Get()) {
    if (POCharRef* charRef = m_charRef.Get()) {
      for (PBehaviour* trigger : {behaviour->GetEffectTrigger(), behaviour->GetDistanceTrigger()}) {
        if (trigger != nullptr) {
          FullInstanceEffects().StopEffectsForObject(trigger, charRef);
        }
      }
    }
    behaviour->Unbind(this);
  }
  if (POCharRef* charRef = m_charRef.Get()) {
    charRef->RemoveUserData(this);
  }
}

void PFullInstanceAniData::StartAni(int index) {
  PFullInstanceAniBehaviour* behaviour = m_behaviour.Get();
  if (behaviour == nullptr || index < 0 || index >= behaviour->GetAniCount()) {
    return;
  }
  const PFullInstanceAniInfo& entry = behaviour->GetAni(index);
  m_time = 0.0f;
  // With switchPlaying 1 and finalSwitch 2, an entry with clip 3 shows variant 1 now and 2 when
  // the clip ends; with clip -1 it shows 2 at once. In that second case m_clip keeps its old
  // value, since nothing plays.
  if (entry.clip < 0) {
    m_switch = entry.finalSwitch;
    m_collisionSwitch = entry.finalCollisionSwitch;
    m_current = -1;
  } else {
    m_current = index;
    m_clip = entry.clip;
    m_switch = entry.switchPlaying;
    m_collisionSwitch = entry.collisionSwitchPlaying;
  }
  POCharRef* charRef = m_charRef.Get();
  // Trigger and sound come after the branch, so an entry without a clip still fires them. They
  // also fire again on each restart of the same entry.
  if (PBehaviour* trigger = entry.trigger.Get()) {
    FullInstanceEffects().PulseTrigger(trigger, charRef, 1, 0);
  }
  if (PSound3DBehaviour* sound = entry.sound3D.Get()) {
    sound->TriggerSound(charRef);
  } else if (PSound2DBehaviour* flat = entry.sound2D.Get()) {
    flat->TriggerSound();
  }
}

void PFullInstanceAniData::ResetAni() {
  m_time = 0.0f;
  m_switch = 0;
  m_collisionSwitch = 0;
  m_clip = 0;
  // The idle value is -1 because 0 is the index of the first entry, and IsPlaying counts that as
  // playing. Effects and sounds that were already started are not touched by a reset.
  m_current = -1;
}

void PFullInstanceAniData::FrameMove(float dt) {
  PFullInstanceAniBehaviour* behaviour = m_behaviour.Get();
  // The index is checked against the table again each frame, because m_current is only a number
  // and the table belongs to the behaviour.
  if (m_current < 0 || behaviour == nullptr || m_current >= behaviour->GetAniCount()) {
    return;
  }
  PAniPlayer* player = behaviour->GetCrashPlayer();
  // Time runs from 0 to 1 over the clip. At a clip speed of 0.5, a dt of 0.1 adds 0.05, so 0.98
  // becomes 1.03 and the entry ends below, while exactly 1.0 still counts as playing. Without a
  // crash player the speed is 0, and the entry plays on until it is reset or another is started.
  m_time += (player != nullptr ? player->ClipSpeed(m_clip) : 0.0f) * dt;
  if (m_time > 1.0f) {
    const PFullInstanceAniInfo& entry = behaviour->GetAni(m_current);
    m_time = 0.0f;
    m_switch = entry.finalSwitch;
    m_collisionSwitch = entry.finalCollisionSwitch;
    m_current = -1;
  }
}

// ---------------------------------------------------------------------------------------------
// PFullInstanceAniBehaviour

PNODE_DESCRIPTION(PFullInstanceAniBehaviour) {
  using B = PFullInstanceAniBehaviour;
  static constexpr PClassRow kRows[] = {
      Attr::String<&B::m_specialFXTriggerName, &B::m_specialFXTriggerName>("SpecialFXTriggerName")
          .Listed(1),
      Script::Action<&B::AddAni>("AddAni"),
      Script::Action<&B::AddAni2>("AddAni2"),
      Script::Action<&B::StartAni>("StartAni"),
      Script::Action<&B::StartAniOnAllPeers>("StartAniOnAllPeers"),
      Script::Action<&B::ResetAni>("ResetAni"),
      Script::Method<&B::GetCurrentSwitch>("GetCurrentSwitch"),
      Script::Method<&B::GetSpecialFXTriggerName>("GetSpecialFXTriggerName"),
      Script::Action<&B::SetSpecialFXTriggerName>("SetSpecialFXTriggerName"),
  };
  static constexpr PClassDescription kDescription{.typeName = "FullInstanceAniBehaviour",
                                                  .rows = kRows};
};
PNODE_DEFINE(PFullInstanceAniBehaviour);

// Data still listed here are only detached and stopped, not deleted; deleting them is
// FinalCleanup's work, which leaves this list empty when it has run. Clearing the behaviour handle
// keeps a surviving data's destructor from calling Unbind on this object.
PFullInstanceAniBehaviour::~PFullInstanceAniBehaviour() {
  std::vector<PFullInstanceAniData*> data;
  data.swap(m_data);
  for (PFullInstanceAniData* d : data) {
    d->m_behaviour = nullptr;
    d->m_current = -1;
  }
}

PNode* PFullInstanceAniBehaviour::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  return PBehaviour::Clone(target);
}

void PFullInstanceAniBehaviour::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  auto* owner =
      group != nullptr && group->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(group) : nullptr;
  if (owner == nullptr) {
    return;
  }
  m_crashSwitchGroup = AsSwitch(owner->GetObjectByName(kCrashSwitchGroup));
  PDNode* mesh = owner->GetObjectByName(kCrashCollisionMesh);
  m_crashCollisionMesh =
      mesh != nullptr && mesh->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(mesh) : nullptr;
  m_crashCollisionSwitchGroup = AsSwitch(owner->GetObjectByName(kCrashCollisionSwitchGroup));
  PDNode* player = owner->GetDependencyNodeByName(kCrashAniPlayer);
  m_crashPlayer = player != nullptr && player->IsOfType(PAniPlayer::s_typeId)
                      ? static_cast<PAniPlayer*>(player)
                      : nullptr;
  // Variant 0 matches the switch values a new or reset data starts with.
  for (PObjSwitch* s : {m_crashSwitchGroup.Get(), m_crashCollisionSwitchGroup.Get()}) {
    if (s != nullptr) {
      s->SetWhich(0);
    }
  }
  // The crash player does not run by itself: while a data plays, RenderPreProcess sets the
  // controller's time from that data, since one running clock could not serve several char refs at
  // different points of their clips.
  if (PAniPlayer* crash = m_crashPlayer.Get()) {
    crash->SetLoop(false);
    crash->SetPlay(false);
  }
  if (!m_specialFXTriggerName.IsEmpty()) {
    m_effectTrigger = FullInstanceEffects().AsEffectTrigger(
        owner->GetBehaviourByName(m_specialFXTriggerName.c_str()));
  }
  if (owner->IsOfType(PCharacter::s_typeId)) {
    // Lets go of a character taken by an earlier InitOnce before the new one is recorded, as
    // m_character can remember only one.
    LeaveCharacter();
    auto* character = static_cast<PCharacter*>(owner);
    character->SetFullInstanceHandlers(this, this, this, this);
    m_character = character;
    // The char ref that shows the character takes part: a data it carries unbound is bound
    // here, and one without gets a data of its own.
    if (POCharRef* charRef = character->GetCharRef()) {
      // A data that already has a behaviour, this one or another, stays with it, so repeating this
      // pass does not give the char ref a second data.
      PFullInstanceAniData* data = DataOf(charRef);
      if (data == nullptr) {
        Attach(PFullInstanceAniData::CreateNamed(""), this, charRef);
      } else if (data->GetFullInstanceAniBehaviour() == nullptr) {
        Attach(data, this, charRef);
      }
    }
  }
}

void PFullInstanceAniBehaviour::LeaveCharacter() {
  PCharacter* character = m_character.Get();
  // The handlers are cleared only if the character still draws through this behaviour; if another
  // has registered since, its handlers must stay. The render handler stands for all four, because
  // InitOnce sets them together.
  if (character != nullptr && character->GetFullInstanceRender() == this) {
    character->SetFullInstanceHandlers(nullptr, nullptr, nullptr, nullptr);
  }
  m_character.Reset();
}

void PFullInstanceAniBehaviour::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  PAniPlayer* crash = m_crashPlayer.Get();
  if (PAniController* control = crash != nullptr ? crash->GetAniControl() : nullptr) {
    // Successive SetTime calls on this controller can belong to different char refs, so one's pose
    // must not fade into the next one's.
    control->SetBlending(false);
  }
  auto* owner =
      group != nullptr && group->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(group) : nullptr;
  if (owner == nullptr) {
    return;
  }
  // From here on AddAni2 resolves new entries itself; entries added earlier hold only names, and
  // the loop below resolves them.
  m_resolvingGroup = owner;
  for (PFullInstanceAniInfo& entry : m_animations) {
    ResolveEntry(entry, *owner);
  }
}

// A name that is empty or not found leaves its handle null, and StartAni then skips that effect or
// sound. The sound's type picks the handle, with 3D tested first, so one lookup fills at most one
// of the two.
void PFullInstanceAniBehaviour::ResolveEntry(PFullInstanceAniInfo& entry, PGroup& owner) {
  if (!entry.triggerName.IsEmpty()) {
    entry.trigger =
        FullInstanceEffects().AsEffectTrigger(owner.GetBehaviourByName(entry.triggerName.c_str()));
  }
  PBehaviour* sound =
      entry.soundName.IsEmpty() ? nullptr : owner.GetBehaviourByName(entry.soundName.c_str());
  if (sound != nullptr && sound->IsOfType(PSound3DBehaviour::s_typeId)) {
    entry.sound3D = static_cast<PSound3DBehaviour*>(sound);
  } else if (sound != nullptr && sound->IsOfType(PSound2DBehaviour::s_typeId)) {
    entry.sound2D = static_cast<PSound2DBehaviour*>(sound);
  }
}

void PFullInstanceAniBehaviour::FinalCleanup() {
  PBehaviour::FinalCleanup();
  LeaveCharacter();
  m_crashSwitchGroup = nullptr;
  m_crashCollisionSwitchGroup = nullptr;
  m_crashPlayer = nullptr;
  m_crashCollisionMesh = nullptr;
  m_collisionLists.clear();
  std::vector<PFullInstanceAniData*> data;
  // The list is moved to a local and each data loses its behaviour before it is deleted; otherwise
  // its destructor would call back into Unbind during this loop. All listed data are deleted,
  // including those made elsewhere and passed to Attach, so nobody else may delete them
  // afterwards.
  data.swap(m_data);
  for (PFullInstanceAniData* d : data) {
    d->m_behaviour = nullptr;
    d->m_current = -1;
    delete d;
  }
  m_animations.clear();
  // With no group remembered, an entry added after clean-up keeps only its names until the next
  // PostInitOnce.
  m_resolvingGroup.Reset();
}

void PFullInstanceAniBehaviour::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  // The list can be walked directly because a data's FrameMove changes only its own fields and
  // never attaches or unbinds.
  for (PFullInstanceAniData* d : m_data) {
    d->FrameMove(dt);
  }
}

const char* PFullInstanceAniBehaviour::DumpInto(PString& text) {
  PBehaviour::DumpInto(text);
  text.AppendFormat("\nFullInstanceAniBehaviour: \n");
  text.AppendFormat(m_crashPlayer.Get() != nullptr ? "Have `crashAniPlayer`\n"
                                                   : "NO `crashAniPlayer`\n");
  text.AppendFormat(m_crashCollisionSwitchGroup.Get() != nullptr
                        ? "Have `crashCollisionSwitchGroup`\n"
                        : "NO `crashCollisionSwitchGroup`\n");
  return text.AppendFormat(m_crashSwitchGroup.Get() != nullptr ? "Have `crashSwitchGroup` \n"
                                                               : "NO `crashSwitchGroup`\n");
}

void PFullInstanceAniBehaviour::AddAni2(int clip, int switchPlaying, int collisionSwitchPlaying,
                                        const char* trigger, const char* sound, int finalSwitch,
                                        int finalCollisionSwitch) {
  PFullInstanceAniInfo entry;
  entry.clip = clip;
  entry.switchPlaying = switchPlaying;
  entry.collisionSwitchPlaying = collisionSwitchPlaying;
  entry.finalSwitch = finalSwitch;
  entry.finalCollisionSwitch = finalCollisionSwitch;
  // Null names become empty ones, which ResolveEntry takes as no trigger or no sound.
  entry.triggerName = trigger != nullptr ? trigger : "";
  entry.soundName = sound != nullptr ? sound : "";
  // An entry added after start-up (by a level's script) finds its trigger and sound at once.
  if (PGroup* owner = m_resolvingGroup.Get()) {
    ResolveEntry(entry, *owner);
  }
  // An entry's index is its place in the order of the Add calls, and StartAni takes that index.
  // Growing the table can move it in memory, so a reference from GetAni must not be held across
  // this call.
  m_animations.push_back(entry);
}

void PFullInstanceAniBehaviour::AddAni(int clip, int switchPlaying, const char* trigger,
                                       const char* sound, int finalSwitch, int collisionSwitch) {
  // The last argument is used twice: with collisionSwitch 4, collision variant 4 holds both during
  // the clip and after it.
  AddAni2(clip, switchPlaying, collisionSwitch, trigger, sound, finalSwitch, collisionSwitch);
}

// The one way from a char ref to its state. It gives null for a null object, for one that is not a
// char ref and for one without such user data, so callers need a single null check; the type id in
// the lookup is what makes the cast valid.
PFullInstanceAniData* PFullInstanceAniBehaviour::DataOf(PObject* charRef) {
  POCharRef* ref = charRef != nullptr ? charRef->AsCharRef() : nullptr;
  PNode* data =
      ref != nullptr ? ref->GetCharRefUserDataByType(PFullInstanceAniData::s_typeId) : nullptr;
  return static_cast<PFullInstanceAniData*>(data);
}

void PFullInstanceAniBehaviour::StartAni(int index, PObject* charRef) {
  if (PFullInstanceAniData* data = DataOf(charRef)) {
    data->StartAni(index);
  }
}

void PFullInstanceAniBehaviour::ResetAni(PObject* charRef) {
  if (PFullInstanceAniData* data = DataOf(charRef)) {
    data->ResetAni();
  }
}

int PFullInstanceAniBehaviour::GetCurrentSwitch(PObject* charRef) {
  // Only a null char ref reads the shared group. One without data reads 0, because the group's
  // selection may have been loaded for another char ref; IsAnimating, in contrast, falls back to
  // the crash player in both cases.
  if (charRef != nullptr) {
    PFullInstanceAniData* data = DataOf(charRef);
    return data != nullptr ? data->GetSwitch() : 0;
  }
  PObjSwitch* group = m_crashSwitchGroup.Get();
  return group != nullptr ? group->GetWhich() : 0;
}

bool PFullInstanceAniBehaviour::IsAnimating(PObject* charRef) {
  if (PFullInstanceAniData* data = DataOf(charRef)) {
    return data->IsPlaying();
  }
  PAniPlayer* crash = m_crashPlayer.Get();
  return crash != nullptr && crash->GetPlay();
}

void PFullInstanceAniBehaviour::Attach(PFullInstanceAniData* data,
                                       PFullInstanceAniBehaviour* behaviour, POCharRef* charRef) {
  if (data == nullptr || behaviour == nullptr) {
    return;
  }
  // Keeps a data in at most one behaviour's list: two behaviours holding it would both advance its
  // time and both delete it.
  if (PFullInstanceAniBehaviour* old = data->m_behaviour.Get();
      old != nullptr && old != behaviour) {
    old->Unbind(data);
  }
  data->m_behaviour = behaviour;
  data->m_charRef = charRef;
  // Attaching the same data again must not list it twice, or its clip would run at double speed
  // and FinalCleanup would delete it twice.
  if (std::find(behaviour->m_data.begin(), behaviour->m_data.end(), data) ==
      behaviour->m_data.end()) {
    behaviour->m_data.push_back(data);
  }
  if (charRef != nullptr &&
      charRef->GetCharRefUserDataByType(PFullInstanceAniData::s_typeId) != data) {
    charRef->AddUserData(data, 0);
  }
}

void PFullInstanceAniBehaviour::Unbind(PFullInstanceAniData* data) {
  m_data.erase(std::remove(m_data.begin(), m_data.end(), data), m_data.end());
}

void PFullInstanceAniBehaviour::RenderPreProcess(PObject* charRef, const PVec3& cameraPosition) {
  PFullInstanceAniData* data = DataOf(charRef);
  if (data == nullptr) {
    return;
  }
  PAniPlayer* crash = m_crashPlayer.Get();
  if (PAniController* control = crash != nullptr ? crash->GetAniControl() : nullptr) {
    if (data->IsPlaying()) {
      control->SetTime(data->GetAniClip(), data->GetAniTime(), 0.0f);
      m_animating = 1;
    } else if (m_animating != 0) {
      control->SetTime(0, crash->GetTime(), 0.0f);
      m_animating = 0;
    }
  }
  PBehaviour* trigger = m_distanceTrigger.Get();
  if (trigger == nullptr) {
    return;
  }
  // charRef cannot be null here, since DataOf found a data on it.
  const PVec3 at = charRef->GetWorldMatrix().GetPos();
  const PVec3 offset{at.x - cameraPosition.x, at.y - cameraPosition.y, at.z - cameraPosition.z};
  // Both sides are squared, which spares a square root: an offset of (3, 0, 4) gives 25 and counts
  // as near when the trigger's squared range is 25 or more.
  const int isNear =
      Vec3LengthSquared(offset) <= FullInstanceEffects().GetSquaredRange(trigger) ? 1 : 0;
  // Only the change from far to near pulses the trigger, not every frame spent in range. Leaving
  // just clears the flag, so coming back pulses again. The flag is kept per data and starts at 0,
  // so a char ref first drawn within range pulses at once.
  if (isNear != data->m_triggerNear) {
    data->m_triggerNear = isNear;
    if (isNear != 0) {
      FullInstanceEffects().PulseTrigger(trigger, charRef, 0, 1);
    }
  }
}

int PFullInstanceAniBehaviour::BuildRenderQueue(PObject* charRef) {
  PFullInstanceAniData* data = DataOf(charRef);
  if (PObjSwitch* group = m_crashSwitchGroup.Get(); group != nullptr && data != nullptr) {
    // The group is shared by all char refs of the character, so the variant must be set anew for
    // each one right before its shapes are queued.
    group->SetWhich(data->GetSwitch());
  }
  return 1;
}

std::vector<PObject*>* PFullInstanceAniBehaviour::GetCollisionObjects(PObject* charRef) {
  PFullInstanceAniData* data = DataOf(charRef);
  if (data == nullptr) {
    return nullptr;
  }
  const int index = data->GetCollisionSwitch();
  if (PObjSwitch* group = m_crashCollisionSwitchGroup.Get()) {
    group->SetWhich(index);
  }
  // The range check covers switch values set freely by scripts: with two lists, index 2 gives
  // null. The pointer leads into this behaviour's own storage and is invalid once FinalCleanup
  // clears the lists.
  return index >= 0 && index < int(m_collisionLists.size()) ? &m_collisionLists[std::size_t(index)]
                                                            : nullptr;
}

PObject* PFullInstanceAniBehaviour::GetCustomCollisionObject(PObject* charRef) {
  // This also switches the shared collision group to the char ref's variant, so it is more than a
  // query.
  std::vector<PObject*>* list = GetCollisionObjects(charRef);
  return list != nullptr && !list->empty() ? list->front() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// PRenderCharRefBehaviour

PNODE_DESCRIPTION(PRenderCharRefBehaviour) {
  using R = PRenderCharRefBehaviour;
  static constexpr PClassRow kRows[] = {
      Attr::String<&R::m_characterFileName, &R::m_characterFileName>("CharacterFileName").Listed(0),
      Script::Method<&R::GetCharacterFileName>("GetCharacterFileName"),
      Script::Action<&R::SetCharacterFileName>("SetCharacterFileName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RenderCharRefBehaviour", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PRenderCharRefBehaviour);

PNode* PRenderCharRefBehaviour::Clone(PNode* target) {
  return PCloneFromRows<PBehaviour>(*this, target);
}

void PRenderCharRefBehaviour::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  auto* owner =
      group != nullptr && group->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(group) : nullptr;
  PObject* shown = owner != nullptr ? owner->GetCharacterCharRef() : nullptr;
  // The new char refs become siblings of the char ref that shows this character, or children of
  // the group itself when there is none. With neither, home is null and the loop makes nothing.
  PDNode* home = shown != nullptr ? shown->GetParentGroup() : owner;
  PBaseArray<PNode>& targets = GetTargets();
  for (int i = 0; i < targets.GetCount(); ++i) {
    PNode* target = targets[i];
    if (target == nullptr || home == nullptr) {
      continue;
    }
    PString name;
    // The target's index keeps names apart when targets share one: a target "wheel" at index 2
    // gives "wheelCRef2".
    name.Format("%sCRef%d", target->GetName(), i);
    POCharRef* charRef = POCharRef::CreateNamed(name.c_str());
    charRef->SetCharFileName(m_characterFileName.c_str());
    charRef->CreateFrame();
    home->AddChild(charRef);
    m_made.emplace_back(charRef);
  }
}

void PRenderCharRefBehaviour::FrameMove(float) {
  PBaseArray<PNode>& targets = GetTargets();
  for (std::size_t i = 0; i < m_made.size(); ++i) {
    POCharRef* charRef = m_made[i].Get();
    PNode* target = int(i) < targets.GetCount() ? targets[int(i)] : nullptr;
    // A char ref deleted since InitOnce reads as null through its handle and is skipped, as is a
    // target that is not an object and so has no transform to copy.
    if (charRef != nullptr && target != nullptr && target->IsOfType(PObject::s_typeId)) {
      charRef->CopyTransformation(static_cast<PObject*>(target));
    }
  }
}
