/*
 * Turns the stored settings of a sound behaviour into calls on an effect from the audio master.
 * Before initialisation the setters only store; InitOnce then creates the effect from the file
 * name and applies what was stored, and later Play and Loop changes go straight through.
 * Triggering restarts a one-shot on an owned entry's effect or on the main one. The 3D behaviour
 * also places its effect at its owner's object, at initialisation and on each frame while Play is
 * set.
 */
#include "audio/nodes/PSoundBehaviours.h"

#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "engine/PNodeDescription.h"
#include "scene/chars/PCharacter.h"

namespace {

// An object itself; for a character, its root object, which follows the char ref that shows
// it; null for anything else.
PObject* AsObject(PNode* node) {
  if (node == nullptr) {
    return nullptr;
  }
  if (node->IsOfType(PObject::s_typeId)) {
    return static_cast<PObject*>(node);
  }
  if (node->IsOfType(PCharacter::s_typeId)) {
    return static_cast<PCharacter*>(node)->GetRootObject();
  }
  return nullptr;
}

}  // namespace

// --- Entries ---

template <class Behaviour>
void PSoundBehaviourEntry<Behaviour>::Detach() {
  // Both fields are nulled once dealt with, because FinalCleanup and the destructor each call this
  // and the second call must find nothing left to release.
  if (m_effect != nullptr) {
    GetAudioMaster()->DeleteSoundFX(m_effect);
    m_effect = nullptr;
  }
  if (m_behaviour != nullptr) {
    m_behaviour->GetAttached().Remove(static_cast<typename Behaviour::Entry*>(this));
    m_behaviour = nullptr;
  }
}

template <class Behaviour>
void PSoundBehaviourEntry<Behaviour>::FinalCleanup() {
  Detach();
  PNode::FinalCleanup();
}

// The entry takes the effect over, since Detach later deletes it. It must hold nothing yet:
// earlier values are overwritten without being released.
template <class Behaviour>
void PSoundBehaviourEntry<Behaviour>::Attach(Behaviour* behaviour, PSoundFX* effect) {
  m_behaviour = behaviour;
  m_effect = effect;
  if (behaviour != nullptr) {
    behaviour->GetAttached().Add(static_cast<typename Behaviour::Entry*>(this));
  }
}

// The member definitions live in this source file, so both instantiations are spelled out here for
// other sources to link against.
template class PSoundBehaviourEntry<PSound2DBehaviour>;
template class PSoundBehaviourEntry<PSound3DBehaviour>;

PNODE_DESCRIPTION(PSound2DBehaviourData) {
  static constexpr PClassDescription kDescription{.typeName = "Sound2DBehaviourData"};
};
PNODE_DEFINE(PSound2DBehaviourData);

PNODE_DESCRIPTION(PSound3DBehaviourData) {
  static constexpr PClassDescription kDescription{.typeName = "Sound3DBehaviourData"};
};
PNODE_DEFINE(PSound3DBehaviourData);

// --- What both behaviours share ---

template <class Data>
void PSoundBehaviour<Data>::FinalCleanup() {
  PBehaviour::FinalCleanup();
  // An attached entry's clean-up removes it from m_attached, so this loop runs while that list is
  // still filled; m_owned is emptied only after its pointers are deleted.
  for (Data* entry : m_owned) {
    entry->FinalCleanup();
    delete entry;
  }
  m_owned.Clear();
  m_attached.Clear();
  GetAudioMaster()->DeleteSoundFX(m_effect);
  m_effect = nullptr;
}

template <class Data>
void PSoundBehaviour<Data>::ApplyOnceInitialised(int value, void (PSoundFX::*apply)(int)) {
  if (!IsInitialized()) {
    return;
  }
  if (m_effect != nullptr) {
    (m_effect->*apply)(value);
  } else {
    SetActive(false);
  }
}

template <class Data>
void PSoundBehaviour<Data>::StorePlay(int play) {
  m_play = play;
  ApplyOnceInitialised(play, &PSoundFX::SetPlay);
}

template <class Data>
void PSoundBehaviour<Data>::SetLoop(int loop) {
  m_loop = loop;
  ApplyOnceInitialised(loop, &PSoundFX::SetLoop);
}

template <class Data>
void PSoundBehaviour<Data>::CreateEffect(bool threeD) {
  m_effect = threeD ? GetAudioMaster()->Create3DSoundFX(m_filename.c_str())
                    : GetAudioMaster()->Create2DSoundFX(m_filename.c_str());
  // Without voice info the behaviour's own volume and range are applied; otherwise the effect
  // keeps the values it was created with. Set them before InitOnce, as this is the only place that
  // passes them on.
  if (m_effect->GetVoiceInfo() == nullptr) {
    m_effect->SetVolume(m_volume);
    if (threeD) {
      m_effect->SetMaxDistance(m_maxDistance);
      m_effect->SetMinDistance(m_minDistance);
    }
  }
  m_effect->SetLoop(m_loop);
  m_effect->SetPlay(m_play);
}

template <class Data>
PSoundFX* PSoundBehaviour<Data>::Retrigger() {
  if (m_loop != 0) {
    return nullptr;
  }
  PSoundFX* effect = m_effect;
  // With owned entries the main effect is left out of the choice, so it can go on playing while an
  // entry's effect sounds.
  if (!m_owned.IsEmpty()) {
    Data* oldest = nullptr;
    effect = nullptr;
    for (Data* entry : m_owned) {
      PSoundFX* own = entry->GetSoundFX();
      if (own != nullptr && !own->IsPlaying()) {
        effect = own;
        break;
      }
      // Remembers the largest m_time in case no idle effect turns up. With times 2, 5 and 3 the
      // second entry wins; equal times keep the earlier one.
      if (oldest == nullptr || entry->m_time > oldest->m_time) {
        oldest = entry;
      }
    }
    if (effect == nullptr) {
      // Resetting the time puts this entry behind the others for the next such choice: 2, 0 and 3
      // would now pick the third.
      oldest->m_time = 0.0f;
      effect = oldest->GetSoundFX();
    }
  }
  if (effect != nullptr) {
    effect->SetPlay(0);
    effect->SetPlay(1);
  }
  return effect;
}

template class PSoundBehaviour<PSound2DBehaviourData>;
template class PSoundBehaviour<PSound3DBehaviourData>;

// --- 2D ---

PNODE_DESCRIPTION(PSound2DBehaviour) {
  using T = PSound2DBehaviour;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::GetFilename, &T::SetFilename>("Filename").Listed(1),
      Attr::Bool<&T::GetLoop, &T::SetLoop>("Loop").Listed(2),
      Attr::Bool<&T::GetPlay, &T::SetPlay>("Play").Listed(3),
      Attr::Float<&T::GetVolume, &T::SetVolume>("Volume").Listed(4),
      Script::Method<&T::GetPlay>("GetPlay"),
      Script::Action<&T::SetPlay>("SetPlay"),
      Script::Method<&T::GetLoop>("GetLoop"),
      Script::Action<&T::SetLoop>("SetLoop"),
      Script::Action<&T::SetVolume>("SetVolume"),
      Script::Method<&T::GetVolume>("GetVolume"),
      Script::Action<&T::SetMaxDistance>("SetMaxDistance"),
      Script::Method<&T::GetMaxDistance>("GetMaxDistance"),
      Script::Action<&T::SetMinDistance>("SetMinDistance"),
      Script::Method<&T::GetMinDistance>("GetMinDistance"),
      Script::Action<&T::SetFilename>("SetFilename"),
      Script::Method<&T::GetFilename>("GetFilename"),
      Script::Action<&T::TriggerSound>("TriggerSound"),
      Script::Action<&T::StopSounds>("StopSounds"),
  };
  static constexpr PClassDescription kDescription{.typeName = "Sound2DBehaviour", .rows = kRows};
};
PNODE_DEFINE(PSound2DBehaviour);

PNode* PSound2DBehaviour::Clone(PNode* target) {
  // CopyTo carries settings only, not the effect or the entries, so the clone makes an effect of
  // its own in its InitOnce.
  return CloneWithValues(*this, target, &CopyTo<PSound2DBehaviour>);
}

void PSound2DBehaviour::InitOnce(PDNode* owner) {
  PBehaviour::InitOnce(owner);
  CreateEffect(false);
}

void PSound2DBehaviour::SetPlay(int play) {
  // A repeated SetPlay(1) therefore does not restart the sound; TriggerSound does, for a one-shot.
  if (play != m_play) {
    StorePlay(play);
  }
}

void PSound2DBehaviour::TriggerSound() { Retrigger(); }

void PSound2DBehaviour::StopSounds() {
  if (m_play != 0) {
    StorePlay(0);
  }
}

// --- 3D ---

PNODE_DESCRIPTION(PSound3DBehaviour) {
  using T = PSound3DBehaviour;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::GetFilename, &T::SetFilename>("Filename").Listed(1),
      Attr::Bool<&T::GetLoop, &T::SetLoop>("Loop").Listed(2),
      Attr::Bool<&T::GetPlay, &T::SetPlay>("Play").Listed(3),
      Attr::Float<&T::GetVolume, &T::SetVolume>("Volume").Listed(4),
      Attr::Float<&T::GetMaxDistance, &T::SetMaxDistance>("MaxDistance").Listed(5),
      Attr::Float<&T::GetMinDistance, &T::SetMinDistance>("MinDistance").Listed(6),
      Script::Method<&T::GetPlay>("GetPlay"),
      Script::Action<&T::SetPlay>("SetPlay"),
      Script::Action<&T::StopSounds>("StopSounds"),
      Script::Method<&T::GetLoop>("GetLoop"),
      Script::Action<&T::SetLoop>("SetLoop"),
      Script::Action<&T::SetVolume>("SetVolume"),
      Script::Method<&T::GetVolume>("GetVolume"),
      Script::Action<&T::SetMaxDistance>("SetMaxDistance"),
      Script::Method<&T::GetMaxDistance>("GetMaxDistance"),
      Script::Action<&T::SetMinDistance>("SetMinDistance"),
      Script::Method<&T::GetMinDistance>("GetMinDistance"),
      Script::Action<&T::SetFilename>("SetFilename"),
      Script::Method<&T::GetFilename>("GetFilename"),
  };
  static constexpr PClassDescription kDescription{.typeName = "Sound3DBehaviour", .rows = kRows};
};
PNODE_DEFINE(PSound3DBehaviour);

PNode* PSound3DBehaviour::Clone(PNode* target) {
  return CloneWithValues(*this, target, &CopyTo<PSound3DBehaviour>);
}

void PSound3DBehaviour::InitOnce(PDNode* owner) {
  PBehaviour::InitOnce(owner);
  PObject* object = AsObject(GetOwner());
  // The node from GetOwner is tried first and the argument second; if neither is an object or a
  // character, the handle stays empty and FrameMove leaves the position alone.
  m_object = object != nullptr ? object : AsObject(owner);
  CreateEffect(true);
  if (PObject* at = m_object.Get()) {
    m_effect->SetPosition(at->GetWorldPositionValue());
  }
}

void PSound3DBehaviour::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  // The handle is read anew each frame and may give null, in which case the effect stays where it
  // was last put.
  PObject* at = m_object.Get();
  if (m_play != 0 && m_effect != nullptr && at != nullptr) {
    m_effect->SetPosition(at->GetWorldPositionValue());
  }
}

void PSound3DBehaviour::SetPlay(int play) { StorePlay(play); }

void PSound3DBehaviour::TriggerSound(PObject* at) {
  PSoundFX* effect = Retrigger();
  if (effect != nullptr && at != nullptr) {
    // The position is set once. If the main effect was chosen and Play is set, the next FrameMove
    // puts it back at the owner's object, if there is one.
    effect->SetPosition(at->GetWorldPositionValue());
  }
}

void PSound3DBehaviour::StopSounds() { StorePlay(0); }
