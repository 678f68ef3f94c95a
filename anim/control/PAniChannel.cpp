/*
 * Connects one animated attribute to the node it drives and keeps the tracks that supply its
 * values. A channel begins with names; ResolveTarget turns them into a node handle, or into a
 * character's controller when a handler set is bound, and Classify then tags the target by body
 * part. Tracks are added through AddAnim, which sets the back pointer that the destructor later
 * reads to decide which of them to delete. The three stream methods share one field order, so a
 * change to one needs the same change in the others.
 */
#include "anim/control/PAniChannel.h"

#include <cstring>

#include "anim/PATrack.h"
#include "anim/control/PAniClipBlender.h"
#include "anim/control/PAniController.h"
#include "anim/PAniRecords.h"
#include "anim/PAnim.h"
#include "render/stream/PStream.h"
#include "engine/PNodeDescription.h"
#include "engine/PObjEnumerator.h"
#include "engine/typenames/PTypeLists.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/PJoint.h"
#include "scene/nodes/PNodeHandleArray.h"

namespace {

constexpr int kCharRefType = PTypeIdOf("POCharRef");
static_assert(kCharRefType > 0);

// Compares the length of prefix and no more, with case: "skLEG_L" matches "skLEG", while the
// shorter "skL" does not. Neither pointer may be null.
bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The blender passes one list to all its channels, and several can aim at the same char ref; a
// second entry would make StartBlend save that character's pose twice.
void AddOnce(PNodeHandleArray<PObject>& charRefs, PObject* charRef) {
  if (!charRefs.Contains(charRef)) {
    charRefs.Add(charRef);
  }
}

// The first char ref named name below the groups the group holds, depth first.
PObject* FindCharRef(PGroup* group, const char* name) {
  for (PDNode* child : group->GetChildren()) {
    auto* held = dynamic_cast<PGroup*>(child);
    if (held == nullptr) {
      continue;
    }
    for (int i = 0; i < held->GetObjectCount(); ++i) {
      PObjEnumeratorOf<PObject> walk;
      walk.StartOfType(held->GetObject(i), kCharRefType);
      while (PObject* charRef = walk.NextNode()) {
        if (std::strcmp(charRef->GetName(), name) == 0) {
          return charRef;
        }
      }
    }
  }
  return nullptr;
}

}  // namespace

PNODE_DESCRIPTION(PAniChannel) {
  static constexpr PClassRow kRows[] = {
      Attr::String<&PAniChannel::GetTargetName, &PAniChannel::SetTargetName>("TargetName"),
      Attr::String<&PAniChannel::GetTargetAttributeName, &PAniChannel::SetTargetAttributeName>(
          "TargetAttributeName"),
      Attr::String<&PAniChannel::GetTargetGroupName, &PAniChannel::SetTargetGroupName>(
          "TargetGroupName"),
      Attr::NodeList<&PAniChannel::m_anims, &PAniChannel::AddAnim>("AnimArray"),
      Script::Action<&PAniChannel::SetStepped>("SetStepped"),
      Script::Method<&PAniChannel::GetMemSize>("GetMemSize"),
      Script::Method<&PAniChannel::GetAnimArray>("GetAnimArray"),
      Script::Method<&PAniChannel::GetTarget>("GetTarget"),
      Script::Action<&PAniChannel::SetTargetName>("SetTargetName"),
      Script::Action<&PAniChannel::SetTargetGroupName>("SetTargetGroupName"),
      Script::Action<&PAniChannel::SetTargetAttributeName>("SetTargetAttributeName"),
      Script::Method<&PAniChannel::GetTargetGroupName>("GetTargetGroupName"),
      Script::Method<&PAniChannel::GetTargetAttributeName>("GetTargetAttributeName"),
      Script::Method<&PAniChannel::GetTargetName>("GetTargetName"),
      Script::Method<&PAniChannel::GetStepped>("GetStepped"),
      Script::Action<&PAniChannel::DebugStartTrackingActivity>("DebugStartTrackingActivity"),
      Script::Action<&PAniChannel::DebugStopTrackingActivity>("DebugStopTrackingActivity"),
  };
  static constexpr PClassDescription kDescription{.typeName = "AniChannel", .rows = kRows};
};
PNODE_DEFINE(PAniChannel);

PAniChannel::~PAniChannel() {
  for (int i = 0; i < m_anims.GetCount(); ++i) {
    // The IndexOf test must come before GetAniChannel: with tracks {A, A} the first pass may have
    // deleted A, and the short circuit keeps the second from reading it.
    PAnim* track = m_anims[i];
    // A track listed twice is seen once.
    if (track == nullptr || m_anims.IndexOf(track) != i || track->GetAniChannel() != this) {
      continue;
    }
    // Cleared first, because a track owned by a clip outlives the channel and would keep a
    // dangling pointer.
    track->SetAniChannel(nullptr);
    if (!track->IsOwnedByClip()) {
      track->FinalCleanup();
      delete track;
    }
  }
}

PNode* PAniChannel::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  // A target of another type, or the channel itself, is handed back unchanged; copying onto itself
  // would append to the list being walked.
  if (target == nullptr || target == this || !target->IsOfType(s_typeId)) {
    return target;
  }
  auto& copy = static_cast<PAniChannel&>(*target);
  for (PAnim* track : m_anims) {
    if (auto* cloned = static_cast<PAnim*>(track->Clone(nullptr))) {
      copy.AddAnim(cloned);
    }
  }
  copy.m_targetAttributeName = m_targetAttributeName;
  copy.m_targetGroupName = m_targetGroupName;
  copy.m_targetName = m_targetName;
  copy.SetActive(m_active != 0);
  return target;
}

void PAniChannel::AddAnim(PAnim* track) {
  if (track == nullptr) {
    return;
  }
  m_anims.Add(track);
  // The shared dummy belongs to no channel.
  auto* clipTrack = dynamic_cast<PATrackAni*>(track);
  if (clipTrack == nullptr || !clipTrack->IsDummy()) {
    track->SetAniChannel(this);
  }
  // A track added after SetStepped takes the current setting, so the order of the two calls does
  // not matter.
  if (auto* ints = dynamic_cast<PAniInt*>(track)) {
    ints->SetStepped(m_stepped != 0);
  }
}

void PAniChannel::SetStepped(bool stepped) {
  m_stepped = stepped ? 1 : 0;
  for (PAnim* track : m_anims) {
    if (auto* ints = dynamic_cast<PAniInt*>(track)) {
      ints->SetStepped(stepped);
    }
  }
}

// Example: a capacity of 8 with names of 6, 0 and 9 characters gives 32 + 15 = 47.
int PAniChannel::GetMemSize() {
  return 4 * m_anims.GetCapacity() + m_targetAttributeName.GetLength() +
         m_targetGroupName.GetLength() + m_targetName.GetLength();
}

void PAniChannel::SetTarget(PNode* node) {
  m_target = node;
  Classify();
}

// Walks up the parents and takes the nearest matching name, so a joint "foot" under "skLEG_L" gets
// kLeg even if a spine joint sits above that. The walk ends at the first parent that is no joint.
// kOtherJoint (12) has the bits of both kSpine (4) and kLeg (8), so telling the three apart takes
// both bits.
void PAniChannel::Classify() {
  PNode* target = m_target.Get();
  if (target == nullptr) {
    return;
  }
  auto* object = dynamic_cast<PObject*>(target);
  if (object == nullptr || object->AsJoint() == nullptr) {
    m_bodyPartFlags |= kNotJoint;
    return;
  }
  for (PObject* at = object; at != nullptr && at->AsJoint() != nullptr;
       at = at->GetParentObject()) {
    if (StartsWith(at->GetName(), "skSPINE")) {
      m_bodyPartFlags |= kSpine;
      return;
    }
    if (StartsWith(at->GetName(), "skLEG")) {
      m_bodyPartFlags |= kLeg;
      return;
    }
  }
  m_bodyPartFlags |= kOtherJoint;
}

void PAniChannel::ResolveTarget(PAniClipBlender* blender, PGroup* group,
                                PNodeHandleArray<PObject>& charRefs) {
  m_parentBlender = blender;
  // A group name replaces the group passed in; without a level there is no falling back to that
  // group, and the search finds nothing.
  if (!m_targetGroupName.IsEmpty() && group != nullptr) {
    PLevel* level = group->GetLevel();
    group = level != nullptr ? level->GetLayerByName(m_targetGroupName.c_str()) : nullptr;
  }
  if (m_handlerSetIndex < 0) {
    // A target that is already set is kept, so a repeated call looks the name up again only if the
    // node is gone.
    if (m_target.Get() == nullptr && group != nullptr) {
      m_target = group->GetNodeByName(m_targetName.c_str());
    }
    if (PNode* target = m_target.Get(); target != nullptr && target->IsOfType(kCharRefType)) {
      AddOnce(charRefs, static_cast<PObject*>(target));
    }
  } else {
    PAniController* controller = nullptr;
    if (PObject* charRef = group != nullptr ? FindCharRef(group, m_targetName.c_str()) : nullptr) {
      AddOnce(charRefs, charRef);
      if (PGroup* character = Characters().GetCharacter(charRef)) {
        controller = dynamic_cast<PAniController*>(character->GetDefaultAniControl());
      }
    }
    m_target = controller;
    // With no controller the tracks are still bound, to this empty list, which must be a named
    // object because clips refers to it.
    PBaseArray<PAniClip> none;
    const PBaseArray<PAniClip>& clips =
        controller != nullptr ? controller->GetAniClipBlender().GetAniClips() : none;
    for (PAnim* track : m_anims) {
      if (auto* clipTrack = dynamic_cast<PATrackAni*>(track)) {
        clipTrack->BindClipIndices(clips);
      }
    }
  }
  Classify();
}

// Mirrors WriteToStream: the second 12 covers the three ints after the names, and stored tracks
// add 4 for their count. Names of 5, 0 and 7 characters without tracks take 12 + 12 + 12 = 36
// bytes beyond the base.
int PAniChannel::GetStreamSize(PStream* stream) {
  int size = PNode::GetStreamSize(stream) + 12 + m_targetGroupName.GetLength() +
             m_targetAttributeName.GetLength() + m_targetName.GetLength() + 12;
  if (m_storeAnims) {
    size += 4;
    for (PAnim* track : m_anims) {
      size += track->GetStreamSize(stream);
    }
  }
  return size;
}

int PAniChannel::WriteToStream(PStream* stream) {
  bool ok = PNode::WriteToStream(stream) != 0 && stream->WriteStringObject(m_targetGroupName) &&
            stream->WriteStringObject(m_targetAttributeName) &&
            stream->WriteStringObject(m_targetName) && stream->WriteInt(m_handlerSetIndex) &&
            stream->WriteInt(m_trackIndex) && stream->WriteInt(m_storeAnims ? 1 : 0);
  if (ok && m_storeAnims) {
    ok = stream->WriteInt(m_anims.GetCount()) != 0;
    for (PAnim* track : m_anims) {
      ok = ok && track->WriteToStream(stream) != 0;
    }
  }
  return ok ? 1 : 0;
}

int PAniChannel::ReadFromStream(PStream* stream) {
  if (PNode::ReadFromStream(stream) == 0 || stream->ReadString(m_targetGroupName) == 0 ||
      stream->ReadString(m_targetAttributeName) == 0 || stream->ReadString(m_targetName) == 0) {
    return 0;
  }
  m_handlerSetIndex = stream->ReadInt();
  m_trackIndex = stream->ReadInt();
  const std::int32_t hasAnims = stream->ReadInt();
  // ReadInt returns the value and no status, so the error is checked before hasAnims is acted on.
  if (stream->HasError()) {
    return 0;
  }
  m_storeAnims = hasAnims != 0;
  // Without tracks in the record the channel gets none here; the blender's reader hands it the
  // tracks stored with the clips.
  if (!m_storeAnims) {
    return 1;
  }
  return ReadAniRecords<PAnim>(stream, [&](PAnim* track) { AddAnim(track); }) ? 1 : 0;
}

const char* PAniChannel::DumpInto(PString& text) {
  PNode::DumpInto(text);
  if (m_parentBlender == nullptr) {
    return text.AppendFormat("m_pParentAniClipBlender == NULL\n");
  }
  text.AppendFormat("parent AniControl:\n");
  return m_parentBlender->DumpInto(text);
}
