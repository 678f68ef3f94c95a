#include "audio/nodes/PSoundBehaviours.h"

#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "engine/PNodeDescription.h"

namespace {

PObject* AsObject(PNode* node) {
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

// The effect a trigger restarts: the first idle entry's, else the entry with the largest time
// (reset to 0), else the main effect.
template <class Data>
PSoundFX* TriggerTarget(PBaseArray<Data>& owned, PSoundFX* main) {
  if (owned.IsEmpty()) {
    return main;
  }
  Data* oldest = nullptr;
  for (Data* entry : owned) {
    PSoundFX* effect = entry->GetSoundFX();
    if (effect != nullptr && !effect->IsPlaying()) {
      return effect;
    }
    if (oldest == nullptr || entry->m_time > oldest->m_time) {
      oldest = entry;
    }
  }
  oldest->m_time = 0.0f;
  return oldest->GetSoundFX();
}

// Owned entries are cleaned up and deleted; both lists empty.
template <class Data>
void DropEntries(PSoundBehaviourFields<Data>& fields) {
  for (Data* entry : fields.m_owned) {
    entry->FinalCleanup();
    delete entry;
  }
  fields.m_owned.Clear();
  fields.m_attached.Clear();
}

template <class Behaviour, class Data>
void DetachEntry(Behaviour*& behaviour, PSoundFX*& effect, Data* self) {
  if (effect != nullptr) {
    GetAudioMaster()->DeleteSoundFX(effect);
    effect = nullptr;
  }
  if (behaviour != nullptr) {
    behaviour->GetAttached().Remove(self);
    behaviour = nullptr;
  }
}

// Once the behaviour is initialised: the flag reaches its effect, or, without one, the
// behaviour stops working.
template <class Behaviour>
void ApplyToEffect(Behaviour& b, int value, void (PSoundFX::*apply)(int)) {
  if (!b.IsInitialized()) {
    return;
  }
  if (b.m_effect != nullptr) {
    (b.m_effect->*apply)(value);
  } else {
    b.SetActive(false);
  }
}

// Play and Loop through the setters, then the stored values.
template <class Behaviour>
void CopySoundFields(Behaviour& self, Behaviour& copy) {
  copy.SetPlay(self.m_play);
  copy.SetLoop(self.m_loop);
  copy.m_volume = self.m_volume;
  copy.m_maxDistance = self.m_maxDistance;
  copy.m_minDistance = self.m_minDistance;
  copy.m_filename = self.m_filename;
}

// The entries, then the effect goes back to the audio master.
template <class Behaviour>
void ReleaseSound(Behaviour& b) {
  DropEntries(b);
  GetAudioMaster()->DeleteSoundFX(b.m_effect);
  b.m_effect = nullptr;
}

}  // namespace

// --- Entries ---

PNODE_DESCRIPTION(PSound2DBehaviourData) {
  static constexpr PClassDescription kDescription{.typeName = "Sound2DBehaviourData"};
};
PNODE_DEFINE(PSound2DBehaviourData);

PNODE_DESCRIPTION(PSound3DBehaviourData) {
  static constexpr PClassDescription kDescription{.typeName = "Sound3DBehaviourData"};
};
PNODE_DEFINE(PSound3DBehaviourData);

PSound2DBehaviourData::~PSound2DBehaviourData() { DetachEntry(m_behaviour, m_effect, this); }
void PSound2DBehaviourData::FinalCleanup() {
  DetachEntry(m_behaviour, m_effect, this);
  PNode::FinalCleanup();
}
void PSound2DBehaviourData::Attach(PSound2DBehaviour* behaviour, PSoundFX* effect) {
  m_behaviour = behaviour;
  m_effect = effect;
  if (behaviour != nullptr) {
    behaviour->GetAttached().Add(this);
  }
}

PSound3DBehaviourData::~PSound3DBehaviourData() { DetachEntry(m_behaviour, m_effect, this); }
void PSound3DBehaviourData::FinalCleanup() {
  DetachEntry(m_behaviour, m_effect, this);
  PNode::FinalCleanup();
}
void PSound3DBehaviourData::Attach(PSound3DBehaviour* behaviour, PSoundFX* effect) {
  m_behaviour = behaviour;
  m_effect = effect;
  if (behaviour != nullptr) {
    behaviour->GetAttached().Add(this);
  }
}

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
  return CloneWithValues(*this, target, &CopySoundFields<PSound2DBehaviour>);
}

void PSound2DBehaviour::FinalCleanup() {
  PBehaviour::FinalCleanup();
  ReleaseSound(*this);
}

void PSound2DBehaviour::InitOnce(PDNode* owner) {
  PBehaviour::InitOnce(owner);
  m_effect = GetAudioMaster()->Create2DSoundFX(m_filename.c_str());
  if (m_effect->GetVoiceInfo() == nullptr) {
    m_effect->SetVolume(m_volume);
  }
  m_effect->SetLoop(m_loop);
  m_effect->SetPlay(m_play);
}

void PSound2DBehaviour::SetPlay(int play) {
  if (play == m_play) {
    return;
  }
  m_play = play;
  ApplyToEffect(*this, play, &PSoundFX::SetPlay);
}

void PSound2DBehaviour::SetLoop(int loop) {
  m_loop = loop;
  ApplyToEffect(*this, loop, &PSoundFX::SetLoop);
}

void PSound2DBehaviour::TriggerSound() {
  if (m_loop != 0) {
    return;
  }
  if (PSoundFX* effect = TriggerTarget(m_owned, m_effect)) {
    effect->SetPlay(0);
    effect->SetPlay(1);
  }
}

void PSound2DBehaviour::StopSounds() {
  if (m_play == 0) {
    return;
  }
  m_play = 0;
  ApplyToEffect(*this, 0, &PSoundFX::SetPlay);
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
  return CloneWithValues(*this, target, &CopySoundFields<PSound3DBehaviour>);
}

void PSound3DBehaviour::FinalCleanup() {
  PBehaviour::FinalCleanup();
  ReleaseSound(*this);
}

void PSound3DBehaviour::InitOnce(PDNode* owner) {
  PBehaviour::InitOnce(owner);
  PObject* object = AsObject(GetOwner());
  m_object = object != nullptr ? object : AsObject(owner);
  m_effect = GetAudioMaster()->Create3DSoundFX(m_filename.c_str());
  if (m_effect->GetVoiceInfo() == nullptr) {
    m_effect->SetVolume(m_volume);
    m_effect->SetMaxDistance(m_maxDistance);
    m_effect->SetMinDistance(m_minDistance);
  }
  m_effect->SetLoop(m_loop);
  m_effect->SetPlay(m_play);
  if (PObject* at = m_object.Get()) {
    m_effect->SetPosition(at->GetWorldPositionValue());
  }
}

void PSound3DBehaviour::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  PObject* at = m_object.Get();
  if (m_play != 0 && m_effect != nullptr && at != nullptr) {
    m_effect->SetPosition(at->GetWorldPositionValue());
  }
}

void PSound3DBehaviour::SetPlay(int play) {
  m_play = play;
  ApplyToEffect(*this, play, &PSoundFX::SetPlay);
}

void PSound3DBehaviour::SetLoop(int loop) {
  m_loop = loop;
  ApplyToEffect(*this, loop, &PSoundFX::SetLoop);
}

void PSound3DBehaviour::TriggerSound(PObject* at) {
  if (m_loop != 0) {
    return;
  }
  PSoundFX* effect = TriggerTarget(m_owned, m_effect);
  if (effect == nullptr) {
    return;
  }
  effect->SetPlay(0);
  effect->SetPlay(1);
  if (at != nullptr) {
    effect->SetPosition(at->GetWorldPositionValue());
  }
}

void PSound3DBehaviour::StopSounds() {
  m_play = 0;
  ApplyToEffect(*this, 0, &PSoundFX::SetPlay);
}
