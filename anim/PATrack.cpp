/*
 * Places animation clips on a director's timeline and works out which one plays at a given frame.
 * A PATrackAni pairs its key times with PATrackClip placements by index, and Evaluate leaves the
 * active placement and its clip index, local time and weight in the track. PATracksHandler groups
 * tracks, links placements that cross-fade and adjusts the weights of overlapping pairs.
 * PrepareForControl, BindClipIndices and ResolveBlendPartners have to run before playback; then,
 * for each frame, Evaluate on the tracks comes before BlendTrackClips, which reads their current
 * placements.
 */
#include "anim/PATrack.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "anim/PAniClip.h"
#include "anim/PAniRecords.h"
#include "render/stream/PStream.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"

// ---------------------------------------------------------------------------------------------
// PATrackClip

PNODE_DESCRIPTION(PATrackClip) {
  static constexpr PClassDescription kDescription{.typeName = "ATrackClip", .chain = kChainEnd};
};
PNODE_DEFINE(PATrackClip);

// The partner links and the total length are not copied, so a new copy needs PrepareForControl and
// ResolveBlendPartners of its own. A target of another type is returned unchanged.
PNode* PATrackClip::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  if (target != nullptr && target != this && target->IsOfType(s_typeId)) {
    auto& copy = static_cast<PATrackClip&>(*target);
    copy.m_clipSource = m_clipSource;
    copy.m_blendClip = m_blendClip;
    copy.m_cycle = m_cycle;
    copy.m_scale = m_scale;
    copy.m_weight = m_weight;
    copy.m_duration = m_duration;
    copy.m_startFrame = m_startFrame;
    copy.m_offset = m_offset;
    copy.m_enable = m_enable;
    copy.m_reserved = m_reserved;
    copy.m_clipIndex = m_clipIndex;
  }
  return target;
}

int PATrackClip::GetMemSize() {
  if (std::strcmp(GetName(), "_empty_") == 0) {
    return 0;
  }
  return int(std::strlen(GetName())) + m_clipSource.GetLength() + m_blendClip.GetLength() + 84;
}

int PATrackClip::GetStreamSize(PStream* stream) {
  // The 44 covers nine four-byte numbers, 36 bytes, and 8 for the two strings beyond their
  // characters. A field added to WriteToStream must be counted here.
  return PNode::GetStreamSize(stream) + m_clipSource.GetLength() + m_blendClip.GetLength() + 44;
}

// Stops at the first failed write. The field order is the record format and has to match
// ReadFromStream.
int PATrackClip::WriteToStream(PStream* stream) {
  const bool ok = PNode::WriteToStream(stream) != 0 && stream->WriteStringObject(m_clipSource) &&
                  stream->WriteStringObject(m_blendClip) && stream->WriteFloat(m_cycle) &&
                  stream->WriteFloat(m_scale) && stream->WriteFloat(m_weight) &&
                  stream->WriteFloat(m_duration) && stream->WriteFloat(m_startFrame) &&
                  stream->WriteInt(m_offset) && stream->WriteInt(m_enable) &&
                  stream->WriteInt(m_reserved) && stream->WriteInt(m_clipIndex);
  return ok ? 1 : 0;
}

int PATrackClip::ReadFromStream(PStream* stream) {
  if (PNode::ReadFromStream(stream) == 0 || stream->ReadString(m_clipSource) == 0 ||
      stream->ReadString(m_blendClip) == 0) {
    return 0;
  }
  // A value that is not a finite number is refused and the member keeps its value.
  for (auto [member, name] :
       {std::pair{&m_cycle, "Cycle"}, std::pair{&m_scale, "Scale"}, std::pair{&m_weight, "Weight"},
        std::pair{&m_duration, "Duration"}, std::pair{&m_startFrame, "StartFrame"}}) {
    // Read before the check, so that a refused value is still consumed and the next field starts
    // at its proper place.
    const float value = stream->ReadFloat();
    if (!stream->HasError() && PAttrFiniteOrRefused(stream, this, name, &value, 1)) {
      *member = value;
    }
  }
  m_offset = stream->ReadInt();
  m_enable = stream->ReadInt();
  m_reserved = stream->ReadInt();
  m_clipIndex = stream->ReadInt();
  return stream->HasError() ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// PATrackAni

PNODE_DESCRIPTION(PATrackAni) {
  static constexpr PClassDescription kDescription{.typeName = "ATrackAni", .chain = kChainEnd};
};
PNODE_DEFINE(PATrackAni);

PATrackAni::~PATrackAni() { ShareClips(nullptr); }

void PATrackAni::ShareClips(PATrackClipArray* array) {
  // The new reference is taken before the old one is dropped, so passing the array already held
  // works: its count goes from 1 to 2 and back, and the placements survive.
  if (array != nullptr) {
    array->AddRef();
  }
  if (m_clips != nullptr) {
    // A count of 1 means this track is the last holder. The array stores plain pointers, so the
    // placements are deleted here; those of the dummy are left alone.
    if (m_clips->GetRefCount() == 1 && m_dummy == 0) {
      for (PATrackClip* clip : *m_clips) {
        clip->FinalCleanup();
        delete clip;
      }
    }
    m_clips->Release();
  }
  m_clips = array;
}

PNode* PATrackAni::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed("");
  }
  PAnim::Clone(target);
  if (target != nullptr && target != this && target->IsOfType(s_typeId)) {
    // The clone gets the same array, not copies: a placement changed through one track changes for
    // the other too.
    static_cast<PATrackAni&>(*target).ShareClips(m_clips);
  }
  return target;
}

void PATrackAni::AddClip(PATrackClip* clip) {
  if (m_clips == nullptr) {
    ShareClips(new PATrackClipArray());
  }
  m_clips->Add(clip);
}

// Evaluate depends on the null result: it passes -1 when no key has started yet.
PATrackClip* PATrackAni::GetClip(int i) const {
  return i >= 0 && i < GetClipCount() ? (*m_clips)[i] : nullptr;
}

void PATrackAni::PrepareForControl() {
  for (int i = 0; i < GetClipCount(); ++i) {
    (*m_clips)[i]->PrepareForControl();
  }
}

void PATrackAni::Evaluate(float x) {
  // A track without key times, such as the shared dummy, reports no clip.
  if (GetKeyTimes() == nullptr) {
    m_value.clipIndex = -1;
    return;
  }
  // Marks the track inactive first, so the early return below needs no cleanup. The clip index and
  // local time may then be old; a weight of 0 says to ignore them.
  m_value.weight = 0.0f;
  m_current = nullptr;
  // The latest start at or before x; among equal starts the later key.
  int index = -1;
  float start = 0.0f;
  const int keys = GetKeyCount();
  // Keys need not be sorted, so all are scanned. With keys 0, 30 and 30, x = 40 selects index 2.
  for (int i = 0; i < keys; ++i) {
    const float t = GetKeyTime(i);
    if (t <= x && (index < 0 || t >= start)) {
      index = i;
      start = t;
    }
  }
  PATrackClip* clip = GetClip(index);
  // The end frame itself still counts as active. Once the latest placement has run out, an earlier
  // and longer one does not take over again.
  if (clip == nullptr || start + clip->GetTotalLength() < x) {
    return;
  }
  // Local time is the fraction of one repetition. With duration 20, scale 1 and x 50 frames after
  // the start, two repetitions are complete and the result is 0.5.
  const float b = x - start;
  const float g = clip->GetDuration() * clip->GetScale();
  float local = 0.0f;
  if (g != 0.0f) {
    float h = std::floor(b / g);
    // Exactly at the end of the first repetition the result is 1 instead of 0, so a clip played
    // once finishes on its end and does not jump to its beginning.
    if (b == g) {
      h -= 1.0f;
    }
    local = (b - g * h) / g;
  }
  m_value.localTime = local;
  m_current = clip;
  m_value.weight = 1.0f;
  m_value.clipIndex = clip->GetClipIndex();
}

PValuePtr* PATrackAni::CreateValuePtr() { return PTrackValuePtr::CreateNamed(""); }

void PATrackAni::BindClipIndices(const PBaseArray<PAniClip>& clips) {
  if (m_dummy != 0) {
    if (PATrackClip* first = GetClip(0)) {
      first->SetClipIndex(-1);
    }
    return;
  }
  for (int i = 0; i < GetClipCount(); ++i) {
    PATrackClip* clip = (*m_clips)[i];
    clip->SetClipIndex(-1);
    // The shortened name replaces the stored one, so it is also what WriteToStream writes
    // afterwards.
    clip->SetClipSource(clip->GetClipSource().WithoutTrailingNumber().c_str());
    for (int j = 0; j < clips.GetCount(); ++j) {
      if (clips[j] != nullptr &&
          std::strcmp(clips[j]->GetName(), clip->GetClipSource().c_str()) == 0) {
        clip->SetClipIndex(j);
      }
    }
  }
}

int PATrackAni::GetMemSize() {
  int size = PAnim::GetMemSize() + 28;
  if (m_clips != nullptr) {
    size += 4 * m_clips->GetCapacity();
    for (PATrackClip* clip : *m_clips) {
      size += clip->GetMemSize();
    }
  }
  return size;
}

int PATrackAni::GetStreamSize(PStream* stream) {
  int size = PAnim::GetStreamSize(stream) + 4;
  for (int i = 0; i < GetClipCount(); ++i) {
    size += (*m_clips)[i]->GetStreamSize(stream);
  }
  return size;
}

int PATrackAni::WriteToStream(PStream* stream) {
  bool ok = PAnim::WriteToStream(stream) != 0 && stream->WriteInt(GetClipCount()) != 0;
  for (int i = 0; ok && i < GetClipCount(); ++i) {
    ok = (*m_clips)[i]->WriteToStream(stream) != 0;
  }
  return ok ? 1 : 0;
}

int PATrackAni::ReadFromStream(PStream* stream) {
  if (PAnim::ReadFromStream(stream) == 0) {
    return 0;
  }
  // A fresh array keeps clones that share the old one unaffected; if this track was its last
  // holder, the old placements are deleted.
  ShareClips(new PATrackClipArray());
  return ReadAniRecords<PATrackClip>(stream, [&](PATrackClip* clip) { m_clips->Add(clip); }) ? 1
                                                                                             : 0;
}

PATrackAni* GetDummyTrackAni() {
  static PATrackAni* const dummy = [] {
    auto* track = new PATrackAni();
    track->SetName("DummyTrackAni");
    // The flag keeps ShareClips and the handler's destructor from deleting what all users share,
    // and lets a handler write the track as a bare 1.
    track->m_dummy = 1;
    track->AddClip(new PATrackClip());
    return track;
  }();
  return dummy;
}

// ---------------------------------------------------------------------------------------------
// PATracksHandler

PNODE_DESCRIPTION(PATracksHandler) {
  static constexpr PClassDescription kDescription{.typeName = "ATracksHandler", .chain = kChainEnd};
};
PNODE_DEFINE(PATracksHandler);

PATracksHandler::~PATracksHandler() {
  for (PATrackAni* track : m_tracks) {
    // Every listed track is read for this test, including those owned elsewhere, so they must
    // still exist when the handler is destroyed.
    if (track != nullptr && !track->IsDummy() && track->GetAniChannel() == nullptr &&
        !track->IsOwnedByClip()) {
      track->FinalCleanup();
      delete track;
    }
  }
}

PATrackAni* PATracksHandler::GetTrack(int i) const {
  return i >= 0 && i < m_tracks.GetCount() ? m_tracks[i] : nullptr;
}

void PATracksHandler::ResolveBlendPartners() {
  for (PATrackAni* track : m_tracks) {
    for (int i = 0; track != nullptr && i < track->GetClipCount(); ++i) {
      PATrackClip* clip = track->GetClip(i);
      if (clip->GetBlendClip().IsEmpty()) {
        continue;
      }
      PATrackClip* partner = nullptr;
      PATrackAni* partnerTrack = nullptr;
      for (PATrackAni* other : m_tracks) {
        for (int j = 0; other != nullptr && partner == nullptr && j < other->GetClipCount(); ++j) {
          if (std::strcmp(other->GetClip(j)->GetName(), clip->GetBlendClip().c_str()) == 0) {
            partner = other->GetClip(j);
            partnerTrack = other;
          }
        }
        if (partner != nullptr) {
          break;
        }
      }
      // Also set when nothing matched, which clears a link left from an earlier call.
      clip->SetPartner(partner, partnerTrack);
    }
  }
}

// Expects every track to have been evaluated at the same x. Placements without an active partner
// keep the weight that Evaluate gave them.
void PATracksHandler::BlendTrackClips(float x) {
  for (PATrackAni* track : m_tracks) {
    PATrackClip* own = track != nullptr ? track->GetCurrentClip() : nullptr;
    if (own == nullptr || own->GetPartnerClip() == nullptr) {
      continue;
    }
    PATrackAni* partnerTrack = own->GetPartnerTrack();
    PATrackClip* partner = own->GetPartnerClip();
    // The partner must be what its own track is playing now; otherwise the two do not overlap at
    // this frame.
    if (partnerTrack == nullptr || partnerTrack->GetCurrentClip() != partner) {
      continue;
    }
    const bool ownEarly = own->GetStartFrame() <= partner->GetStartFrame();
    PATrackClip* early = ownEarly ? own : partner;
    PATrackClip* late = ownEarly ? partner : own;
    // An overlap of no length (the early placement ends where the late one starts) hands
    // over at once.
    const float overlap = early->GetStartFrame() + early->GetTotalLength() - late->GetStartFrame();
    // If the early placement runs from 0 to 40 and the late one starts at 30, the overlap is 10,
    // and x = 32 gives weights 0.8 and 0.2. The result stays within 0 and 1 as long as each start
    // frame equals the key time that Evaluate used.
    const float h = overlap > 0.0f ? (x - late->GetStartFrame()) / overlap : 1.0f;
    (ownEarly ? track : partnerTrack)->GetTrackValue().weight = 1.0f - h;
    (ownEarly ? partnerTrack : track)->GetTrackValue().weight = h;
  }
}

int PATracksHandler::GetMemSize() {
  return int(std::strlen(GetName())) + 4 * m_tracks.GetCapacity() + 32;
}

int PATracksHandler::GetStreamSize(PStream* stream) {
  int size = PNode::GetStreamSize(stream) + 4;
  for (PATrackAni* track : m_tracks) {
    // Four bytes for the dummy flag; a dummy has no record after it.
    size += 4 + (track->IsDummy() ? 0 : track->GetStreamSize(stream));
  }
  return size;
}

int PATracksHandler::WriteToStream(PStream* stream) {
  bool ok = PNode::WriteToStream(stream) != 0 && stream->WriteInt(m_tracks.GetCount()) != 0;
  for (PATrackAni* track : m_tracks) {
    if (!ok) {
      break;
    }
    ok = stream->WriteInt(track->IsDummy() ? 1 : 0) != 0 &&
         (track->IsDummy() || track->WriteToStream(stream) != 0);
  }
  return ok ? 1 : 0;
}

int PATracksHandler::ReadFromStream(PStream* stream) {
  if (PNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  std::int32_t count = 0;
  if (!stream->ReadCount(count, 4)) {
    return 0;
  }
  m_tracks.Clear();
  for (int i = 0; i < count; ++i) {
    if (stream->ReadInt() != 0) {
      m_tracks.Add(GetDummyTrackAni());
      continue;
    }
    // The flag's own read may have failed, so the error is checked before a node is read on the
    // strength of it.
    if (stream->HasError()) {
      return 0;
    }
    PNode* node = stream->ReadNewNode();
    if (node == nullptr) {
      if (stream->HasError()) {
        return 0;
      }
      // An unreadable node without a stream error is left out, so the list can end up shorter than
      // count and later tracks move to a lower index.
      continue;
    }
    if (!node->IsOfType(PATrackAni::s_typeId)) {
      PENGINE_ERROR("%s: a %s record where a clip track belongs (freed)",
                    stream->GetFileName().c_str(), node->GetTypeName());
      // The node was created by this read and is not listed anywhere, so it is freed here; reading
      // goes on with the next track.
      delete node;
      continue;
    }
    m_tracks.Add(static_cast<PATrackAni*>(node));
  }
  return stream->HasError() ? 0 : 1;
}

const char* PATracksHandler::DumpInto(PString& text) {
  PNode::DumpInto(text);
  for (PATrackAni* track : m_tracks) {
    track->DumpInto(text);
  }
  return text.c_str();
}
