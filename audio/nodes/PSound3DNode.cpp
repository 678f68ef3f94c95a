/*
 * Wraps one 3D sound effect in a scene node and keeps the node's settings in step with it. Before
 * InitForObject creates the effect, the setters only fill fields; InitForObject hands these over,
 * and from then on setters write to both sides and most getters refresh the field from the effect.
 * UpdateActivity pauses and resumes loops with visibility. m_play holds what was asked for, which
 * can differ from what is sounding.
 */
#include "audio/nodes/PSound3DNode.h"

#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "core/CLogFile.h"
#include "engine/PNodeDescription.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PSound3DNode) {
  using T = PSound3DNode;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::GetFilename, &T::SetFilename>("Filename").Listed(0),
      Attr::Bool<&T::GetPlay, &T::SetPlay>("Play").Listed(1),
      Attr::Bool<&T::GetLoop, &T::SetLoop>("Loop").Listed(2),
      Attr::Float<&T::GetVolume, &T::SetVolume>("Volume").Listed(3),
      Attr::Float<&T::GetMaxDistance, &T::SetMaxDistance>("MaxDistance").Listed(4),
      Attr::Float<&T::GetMinDistance, &T::SetMinDistance>("MinDistance").Listed(5),
      Attr::Float<&T::GetFrequency, &T::SetFrequency>("Frequency").Listed(6),
      Attr::Bool<&T::GetIsMovingSound, &T::SetIsMovingSound>("IsMovingSound").Listed(7),
      Attr::Bool<&T::GetIsAnimated, &T::SetIsAnimated>("IsAnimated").Listed(8),
      Script::Action<&T::SetFilename>("SetFilename"),
      Script::Method<&T::GetFilename>("GetFilename"),
      Script::Action<&T::SetPlay>("SetPlay"),
      Script::Method<&T::GetPlay>("GetPlay"),
      Script::Action<&T::SetLoop>("SetLoop"),
      Script::Method<&T::GetLoop>("GetLoop"),
      Script::Action<&T::SetVolume>("SetVolume"),
      Script::Method<&T::GetVolume>("GetVolume"),
      Script::Action<&T::SetFrequency>("SetFrequency"),
      Script::Method<&T::GetFrequency>("GetFrequency"),
      Script::Action<&T::SetMaxDistance>("SetMaxDistance"),
      Script::Action<&T::SetMinDistance>("SetMinDistance"),
      Script::Method<&T::GetMaxDistance>("GetMaxDistance"),
      Script::Method<&T::GetMinDistance>("GetMinDistance"),
      Script::Action<&T::SetIsMovingSound>("SetIsMovingSound"),
      Script::Method<&T::GetIsMovingSound>("GetIsMovingSound"),
      Script::Action<&T::SetIsAnimated>("SetIsAnimated"),
      Script::Method<&T::GetIsAnimated>("GetIsAnimated"),
  };
  static constexpr PClassDescription kDescription{.typeName = "Sound3DNode", .rows = kRows};
};
PNODE_DEFINE(PSound3DNode);

// Takes the node off the character's list if FinalCleanup has not already done so and emptied the
// handle.
PSound3DNode::~PSound3DNode() {
  if (PCharacter* character = m_character.Get()) {
    character->RemoveSound3DNode(this);
  }
}

void PSound3DNode::FinalCleanup() {
  PShape::FinalCleanup();
  // InitForObject creates the effect before it joins the character, so this one test covers both.
  // Clearing the pointer makes a second call harmless to the effect.
  if (m_effect != nullptr) {
    m_effect->SetPlay(0);
    GetAudioMaster()->DeleteSoundFX(m_effect);
    m_effect = nullptr;
    if (PCharacter* character = m_character.Get()) {
      character->RemoveSound3DNode(this);
    }
    m_character = nullptr;
  }
}

// Names the base version because this class's own SetVisible does nothing.
void PSound3DNode::PrepareForCollision() { PShape::SetVisible(0); }

PNode* PSound3DNode::Clone(PNode* target, PDNode* group) {
  // Creates the node here so that PShape::Clone fills one of this class.
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode* into = PShape::Clone(target, group);
  // Copies the fields directly and leaves out the effect, character and root object: each copy
  // gets its own in InitForObject.
  if (into != nullptr && into->IsOfType(s_typeId) && into != this) {
    auto& copy = static_cast<PSound3DNode&>(*into);
    copy.m_filename = m_filename;
    copy.m_play = m_play;
    copy.m_loop = m_loop;
    copy.m_volume = m_volume;
    copy.m_frequency = m_frequency;
    copy.m_maxDistance = m_maxDistance;
    copy.m_minDistance = m_minDistance;
    copy.m_isMovingSound = m_isMovingSound;
    copy.m_isAnimated = m_isAnimated;
  }
  return into;
}

void PSound3DNode::InitForObject(PObject* object) {
  PShape::InitForObject(object);
  m_effect = GetAudioMaster()->Create3DSoundFX(m_filename.c_str());
  // An effect with voice info keeps its own values, and GetVolume and GetFrequency later bring
  // them into the node's fields.
  if (m_effect->GetVoiceInfo() == nullptr) {
    m_effect->SetVolume(m_volume);
    m_effect->SetMaxDistance(m_maxDistance);
    m_effect->SetMinDistance(m_minDistance);
    m_effect->SetPitch(m_frequency);
  }
  // The loop flag goes first so that playback begins with it set. Play is sent straight to the
  // effect because this class's SetPlay would ignore the unchanged m_play.
  m_effect->SetLoop(m_loop);
  m_effect->SetPlay(m_play);
  PDNode* group = object != nullptr ? object->GetParentGroup() : nullptr;
  // Without a character the root object handle stays empty, so SetPlay never refuses a one-shot.
  if (group != nullptr && group->IsOfType(PCharacter::s_typeId)) {
    auto* character = static_cast<PCharacter*>(group);
    m_character = character;
    m_rootObject = character->GetRootObject();
    character->AddSound3DNode(this);
  } else {
    CLogFile::Printf(g_pLogFile, 1, "Sound3DNode %s: its object belongs to no character",
                     GetName());
  }
  PShape::SetVisible(0);
}

void PSound3DNode::UpdateActivity(int visible) {
  if (m_effect == nullptr) {
    return;
  }
  if (visible != 0) {
    // Restarts a loop that was stopped while hidden. One-shots are left alone, or they would
    // repeat each time they ended.
    if (m_play != 0 && m_effect->GetLoop() != 0 && !m_effect->IsPlaying()) {
      m_effect->SetPlay(1);
    }
    if (m_isMovingSound != 0) {
      if (PObject* object = Object()) {
        m_effect->SetPosition(object->GetWorldPositionValue());
      }
    }
  } else if (m_play != 0 && m_loop != 0 && m_effect->IsPlaying()) {
    // Stops the effect but leaves m_play at 1, which is what lets the branch above resume the
    // loop. A one-shot already sounding plays to its end.
    m_effect->SetPlay(0);
  }
}

void PSound3DNode::SetPlay(int play) {
  // Compares with the last request, not with what is heard: after a one-shot runs out m_play is
  // still 1, so SetPlay(0) must come before another SetPlay(1).
  if (play == m_play) {
    return;
  }
  PObject* root = m_rootObject.Get();
  // Returns before m_play is stored, so the same request succeeds once the character is visible.
  // Loops pass, because UpdateActivity stops them while hidden.
  if (play != 0 && m_loop == 0 && root != nullptr && root->GetVisible() == 0) {
    return;
  }
  if (m_effect != nullptr) {
    PObject* object = Object();
    // Places the effect before it starts, so that even a sound that does not move begins at its
    // object.
    if (play != 0 && object != nullptr) {
      m_effect->SetPosition(object->GetWorldPositionValue());
    }
    m_effect->SetPlay(play);
  }
  m_play = play;
}

// Unlike the other getters this does not write the field back: a loop stopped while hidden reads
// 0, yet m_play must stay 1 for UpdateActivity to resume it.
int PSound3DNode::GetPlay() {
  return m_effect != nullptr ? (m_effect->IsPlaying() ? 1 : 0) : m_play;
}

void PSound3DNode::SetLoop(int loop) {
  if (m_effect != nullptr) {
    m_effect->SetLoop(loop);
  }
  m_loop = loop;
}

int PSound3DNode::GetLoop() {
  if (m_effect != nullptr) {
    m_loop = m_effect->GetLoop();
  }
  return m_loop;
}

void PSound3DNode::SetVolume(float volume) {
  if (m_effect != nullptr) {
    m_effect->SetVolume(volume);
  }
  m_volume = volume;
}

float PSound3DNode::GetVolume() {
  if (m_effect != nullptr) {
    m_volume = m_effect->GetVolume();
  }
  return m_volume;
}

void PSound3DNode::SetMaxDistance(float distance) {
  if (m_effect != nullptr) {
    m_effect->SetMaxDistance(distance);
  }
  m_maxDistance = distance;
}

float PSound3DNode::GetMaxDistance() {
  // The distance is read only while the effect has a voice; otherwise the last stored value
  // stands. GetMinDistance does the same.
  if (m_effect != nullptr && m_effect->GetVoice() != nullptr) {
    m_maxDistance = m_effect->GetMaxDistance();
  }
  return m_maxDistance;
}

void PSound3DNode::SetMinDistance(float distance) {
  if (m_effect != nullptr) {
    m_effect->SetMinDistance(distance);
  }
  m_minDistance = distance;
}

float PSound3DNode::GetMinDistance() {
  if (m_effect != nullptr && m_effect->GetVoice() != nullptr) {
    m_minDistance = m_effect->GetMinDistance();
  }
  return m_minDistance;
}

// The node's frequency is the effect's pitch, with 1.0 as the field's default.
void PSound3DNode::SetFrequency(float frequency) {
  if (m_effect != nullptr) {
    m_effect->SetPitch(frequency);
  }
  m_frequency = frequency;
}

float PSound3DNode::GetFrequency() {
  if (m_effect != nullptr) {
    m_frequency = m_effect->GetPitch();
  }
  return m_frequency;
}
