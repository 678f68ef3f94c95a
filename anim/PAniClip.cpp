/*
 * Plays a frame range over a set of tracks: a normalised time becomes a frame, the tracks of
 * active channels are evaluated there, and the handlers then blend at that same frame. Events run
 * beside that path: after loading, each looks up its player and clip by name, joins the clip and
 * turns its frame into a normalised time, which Fire tests against a played interval. The frame
 * range has to be in place before tracks are added or read, because a track takes its length from
 * the range at that moment. SetAniControl links the clip to its controller; until then the index
 * is -1 and no channel is skipped.
 */
#include "anim/PAniClip.h"

#include <cstring>
#include <utility>

#include "anim/PATrack.h"
#include "anim/PAniControllerBase.h"
#include "anim/PAniRecords.h"
#include "anim/PAnim.h"
#include "render/stream/PStream.h"
#include "engine/PNodeDescription.h"

// ---------------------------------------------------------------------------------------------
// PAniClip

PNODE_DESCRIPTION(PAniClip) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&PAniClip::GetFps, &PAniClip::SetFps>("Fps"),
      Attr::Float<&PAniClip::GetStartFrame, &PAniClip::SetStartFrame>("StartFrame"),
      Attr::Float<&PAniClip::GetEndFrame, &PAniClip::SetEndFrame>("EndFrame"),
      Attr::NodeList<&PAniClip::m_events, &PAniClip::m_events>("Events"),
      Script::Method<&PAniClip::GetFps>("GetFps"),
      Script::Action<&PAniClip::SetFps>("SetFps"),
      Script::Method<&PAniClip::GetEndFrame>("GetEndFrame"),
      Script::Method<&PAniClip::GetStartFrame>("GetStartFrame"),
      Script::Action<&PAniClip::SetEndFrame>("SetEndFrame"),
      Script::Action<&PAniClip::SetStartFrame>("SetStartFrame"),
      Script::Method<&PAniClip::GetMemSize>("GetMemSize"),
      Script::Method<&PAniClip::GetIndex>("GetIndex"),
      Script::Method<&PAniClip::GetAniControl>("GetAniControl"),
      Script::Method<&PAniClip::GetEvents>("GetEvents"),
  };
  static constexpr PClassDescription kDescription{.typeName = "AniClip", .rows = kRows};
};
PNODE_DEFINE(PAniClip);

// FinalCleanup empties the list, so a clip that went through it has nothing left to delete here;
// one destroyed without it frees its tracks at this point.
PAniClip::~PAniClip() {
  for (PAnim* track : m_anims) {
    // The shared track is recognised by its name alone. Other clips may list it too, so no single
    // clip may delete it.
    if (track != nullptr && std::strcmp(track->GetName(), "DummyTrackAni") != 0) {
      delete track;
    }
  }
}

PNode* PAniClip::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  // The type test makes the cast below valid; a target of another class comes back unchanged.
  // Tracks are left out because both clips would own, and later delete, the same objects.
  if (target != nullptr && target != this && target->IsOfType(s_typeId)) {
    auto& copy = static_cast<PAniClip&>(*target);
    copy.m_startFrame = m_startFrame;
    copy.m_endFrame = m_endFrame;
    copy.m_fps = m_fps;
  }
  return target;
}

void PAniClip::FinalCleanup() {
  PNode::FinalCleanup();
  for (PAnim* track : m_anims) {
    if (track != nullptr && std::strcmp(track->GetName(), "DummyTrackAni") != 0) {
      track->FinalCleanup();
      delete track;
    }
  }
  // Without this the destructor would delete the same tracks a second time.
  m_anims.Clear();
}

void PAniClip::SetTime(float x) {
  x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  // With StartFrame 10, EndFrame 30 and x 0.25 the frame is 10 + 20 × 0.25 = 15; an x of 1.5 was
  // clamped to 1 and gives 30.
  const float frame = m_startFrame + (m_endFrame - m_startFrame) * x;
  // The controller is asked once whether any channel is off, and per track only then.
  const bool someOff = m_aniControl != nullptr && m_aniControl->HasInactiveChannels();
  for (int i = 0; i < m_anims.GetCount(); ++i) {
    // The index is both track and channel number, so an empty slot is skipped rather than closed
    // up: closing it would shift later tracks onto the wrong channels.
    if (m_anims[i] != nullptr && (!someOff || m_aniControl->IsChannelActive(i))) {
      m_anims[i]->Evaluate(frame);
    }
  }
  // Runs after the track loop, so the handlers blend once this clip's own tracks have been
  // evaluated for the frame.
  for (PATracksHandler* handler : m_trackHandlers) {
    handler->BlendTrackClips(frame);
  }
}

int PAniClip::GetIndex() const {
  return m_aniControl != nullptr ? m_aniControl->GetClipIndex(this) : -1;
}

void PAniClip::AddAnim(PAnim* track) {
  // The list owns its tracks, so a track entered twice would also be deleted twice.
  if (track == nullptr || m_anims.IndexOf(track) >= 0) {
    return;
  }
  m_anims.Add(track);
  track->SetOwnedByClip(true);
  // The length is a copy taken now, 20 for a range of 10 to 30; a later SetStartFrame or
  // SetEndFrame does not reach tracks already added.
  track->SetLength(m_endFrame - m_startFrame);
}

void PAniClip::SetAniControl(PAniControllerBase* controller) {
  SetNodeState(kInitialized);
  m_aniControl = controller;
  for (PAnim* track : m_anims) {
    if (track != nullptr) {
      track->PrepareForControl();
    }
  }
  for (PATracksHandler* handler : m_trackHandlers) {
    handler->ResolveBlendPartners();
  }
}

float PAniClip::GetSpeed() const {
  const float span = m_endFrame - m_startFrame;
  // The negated comparison also catches a rate that is not a number, and the span test prevents a
  // division by zero. At 25 Fps over 50 frames the result is 1 / (50 / 25) = 0.5, so a full pass
  // takes two seconds.
  if (!(m_fps > 0.0f) || span == 0.0f) {
    return 0.0f;
  }
  return 1.0f / (span / m_fps);
}

int PAniClip::GetMemSize() {
  int size = 100 + 4 * m_anims.GetCapacity();
  for (PAnim* track : m_anims) {
    if (track != nullptr) {
      size += track->GetMemSize();
    }
  }
  size += 4 * m_trackHandlers.GetCapacity();
  for (PATracksHandler* handler : m_trackHandlers) {
    size += handler->GetMemSize();
  }
  return size;
}

int PAniClip::GetStreamSize(PStream* stream) {
  // The 16 bytes are the three floats and the track flag of WriteToStream; the 4 added below are
  // the track count. Both methods have to change together.
  int size = PNode::GetStreamSize(stream) + 16;
  if (m_storeAnims) {
    size += 4;
    for (PAnim* track : m_anims) {
      size += track->GetStreamSize(stream);
    }
  }
  return size;
}

int PAniClip::WriteToStream(PStream* stream) {
  bool ok = PNode::WriteToStream(stream) != 0 && stream->WriteFloat(m_startFrame) != 0 &&
            stream->WriteFloat(m_endFrame) != 0 && stream->WriteFloat(m_fps) != 0 &&
            stream->WriteInt(m_storeAnims ? 1 : 0) != 0;
  if (ok && m_storeAnims) {
    ok = stream->WriteInt(m_anims.GetCount()) != 0;
    for (PAnim* track : m_anims) {
      // After the first failure the loop still runs out, but the short circuit keeps further
      // tracks from being written.
      ok = ok && track->WriteToStream(stream) != 0;
    }
  }
  return ok ? 1 : 0;
}

int PAniClip::ReadFromStream(PStream* stream) {
  if (PNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  // A value that is not a finite number is refused and the member keeps its value.
  for (auto [member, name] : {std::pair{&m_startFrame, "StartFrame"},
                              std::pair{&m_endFrame, "EndFrame"}, std::pair{&m_fps, "Fps"}}) {
    // The value is taken from the stream before it is judged, so a refused one still moves the
    // position on and the next field is read from the right place.
    const float value = stream->ReadFloat();
    if (!stream->HasError() && PAttrFiniteOrRefused(stream, this, name, &value, 1)) {
      *member = value;
    }
  }
  // A flag of 0 ends the clip's part successfully; the error check tells that apart from a read
  // that failed.
  if (stream->ReadInt() == 0 || stream->HasError()) {
    return stream->HasError() ? 0 : 1;
  }
  // Keeps the flag with the data, so a clip that was loaded with tracks writes them again.
  m_storeAnims = true;
  // The span passed to each track is valid here because the frame values were read first.
  return ReadAniRecords<PAnim>(stream,
                               [&](PAnim* track) {
                                 m_anims.Add(track);
                                 track->SetOwnedByClip(true);
                                 track->SetLength(m_endFrame - m_startFrame);
                               })
             ? 1
             : 0;
}

const char* PAniClip::DumpInto(PString& text) {
  PNode::DumpInto(text);
  text.AppendFormat("trackhandlers:\n");
  for (PATracksHandler* handler : m_trackHandlers) {
    handler->DumpInto(text);
  }
  text.AppendFormat("anims:\n");
  for (PAnim* track : m_anims) {
    if (track != nullptr) {
      track->DumpInto(text);
    }
  }
  text.AppendFormat("start: %f\n", double(m_startFrame));
  text.AppendFormat("end : %f\n", double(m_endFrame));
  return text.AppendFormat("fps : %f\n", double(m_fps));
}

// ---------------------------------------------------------------------------------------------
// PAniClipEvent

PNODE_DESCRIPTION(PAniClipEvent) {
  static constexpr PClassRow kRows[] = {
      Attr::String<&PAniClipEvent::m_aniPlayer, &PAniClipEvent::m_aniPlayer>("AniPlayer").Listed(0),
      Attr::String<&PAniClipEvent::m_clipName, &PAniClipEvent::m_clipName>("ClipName").Listed(1),
      Attr::String<&PAniClipEvent::m_eventName, &PAniClipEvent::m_eventName>("EventName").Listed(2),
      Attr::Int<&PAniClipEvent::GetFrame, &PAniClipEvent::SetFrame>("Frame").Listed(3),
      Script::Method<&PAniClipEvent::GetAniPlayer>("GetAniPlayer"),
      Script::Action<&PAniClipEvent::SetAniPlayer>("SetAniPlayer"),
      Script::Method<&PAniClipEvent::GetClipName>("GetClipName"),
      Script::Action<&PAniClipEvent::SetClipName>("SetClipName"),
      Script::Method<&PAniClipEvent::GetEventName>("GetEventName"),
      Script::Action<&PAniClipEvent::SetEventName>("SetEventName"),
      Script::Method<&PAniClipEvent::GetFrame>("GetFrame"),
      Script::Action<&PAniClipEvent::SetFrame>("SetFrame"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AniClipEvent", .rows = kRows, .listChain = kChainEnd};
};
PNODE_DEFINE(PAniClipEvent);

PNode* PAniClipEvent::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  PDNode::Clone(target);
  // The time is not copied, so a new clone starts at -1 and computes its own in PostInitOnce.
  if (target != nullptr && target != this && target->IsOfType(s_typeId)) {
    auto& copy = static_cast<PAniClipEvent&>(*target);
    copy.m_aniPlayer = m_aniPlayer;
    copy.m_clipName = m_clipName;
    copy.m_eventName = m_eventName;
    copy.m_frame = m_frame;
  }
  return target;
}

int PAniClipEvent::Fire(float from, float to, PAniClip* clip, PDNode* player) {
  const float t = m_time;
  // Going from 0.2 to 0.5 fires for times 0.2 to 0.5. A loop from 0.9 to 0.1 has to < from and
  // fires for 0.95 or 0.05, but not for 0.5.
  const bool fires = to >= from ? (from <= t && t <= to) : (t >= from || t < to);
  if (!fires) {
    return 0;
  }
  if (player != nullptr) {
    // The clip is no PDNode: the player sees the event without a sender.
    (void)clip;
    player->EventIn(m_eventName.c_str(), nullptr);
  }
  // Reports the time test alone: with a null player the result is still 1, only nothing is sent.
  return 1;
}

void PAniClipEvent::PostInitOnce(PDNode* group) {
  PDNode::PostInitOnce(group);
  if (m_aniPlayer.IsEmpty() || group == nullptr) {
    return;
  }
  // The name may belong to a node that plays no clips; the cast then gives null and the event
  // stays detached.
  auto* player = dynamic_cast<PAniClipSource*>(group->GetNodeByName(m_aniPlayer.c_str()));
  PAniClip* clip = player != nullptr ? player->FindPlayedClip(m_clipName.c_str()) : nullptr;
  if (clip == nullptr) {
    return;
  }
  // An event the clip already lists must not be entered again, or it would stand in the list
  // twice.
  if (clip->GetEvents().IndexOf(this) < 0) {
    clip->AddEvent(this);
  }
  ComputeTime(*clip);
  SetName(m_eventName.c_str());
}

void PAniClipEvent::ComputeTime(const PAniClip& clip) {
  const float span = clip.GetEndFrame() - clip.GetStartFrame();
  // A negative time means not yet computed, so a value from SetTime or an earlier pass is kept.
  // Frame counts from the start of the clip: 5 in a range of 10 to 30 gives 5 / 20 = 0.25.
  if (m_time < 0.0f && span != 0.0f) {
    m_time = float(m_frame) / span;
  }
}
