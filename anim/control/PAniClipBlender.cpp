/*
 * Evaluates animation clips and sends the blended results to the nodes their channels target.
 * BindToController hands tracks to the clips, then CollectValuePtrs makes one value pointer per
 * channel and BindChannels ties the pointers to input maps; the order matters, since handler
 * channels get their tracks in the first step. From then on SetTime plays a single clip and
 * MixTrackValues layers several weighted ones. Both rely on a shared index: channel k, value
 * pointer k and track k of a clip belong together. Slot 0 of a pointer holds the pose a fade
 * starts from.
 */
#include "anim/control/PAniClipBlender.h"

#include "anim/PATrack.h"
#include "anim/control/PAniChannel.h"
#include "anim/PAniClip.h"
#include "anim/control/PAniController.h"
#include "anim/PAniRecords.h"
#include "anim/PAnim.h"
#include "render/stream/PStream.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/ICharacters.h"

namespace {

// Weight lost per unit of dt in MixTrackValues: with dt 0.1 a fade runs 1, 0.7, 0.4, 0.1 and then
// 0, the last step being cut off at zero.
constexpr float kTrackFadeSpeed = 3.0f;

}  // namespace

PNODE_DESCRIPTION(PAniClipBlender) {
  // Indexes from scripts: outside the list the answer is None.
  static PAniClip* ClipAt(PAniClipBlender & blender, int index) {
    if (index >= 0 && index < blender.GetAniClipCount()) {
      return blender.GetAniClip(index);
    }
    PENGINE_WARNING("GetAniClip: index %d outside the %d clips of '%s'", index,
                    blender.GetAniClipCount(), blender.GetName());
    return nullptr;
  }
  static PAniChannel* ChannelAt(PAniClipBlender & blender, int index) {
    if (index >= 0 && index < blender.GetAniChannelCount()) {
      return blender.GetAniChannel(index);
    }
    PENGINE_WARNING("GetAniChannel: index %d outside the %d channels of '%s'", index,
                    blender.GetAniChannelCount(), blender.GetName());
    return nullptr;
  }
  static constexpr PClassRow kRows[] = {
      Script::Method<&PAniClipBlender::GetAniClipCount>("GetAniClipCount"),
      Script::Method<&ClipAt>("GetAniClip"),
      Script::Method<&PAniClipBlender::GetAniClips>("GetAniClips"),
      Script::Method<&ChannelAt>("GetAniChannel"),
      Script::Method<&PAniClipBlender::GetAniChannelCount>("GetAniChannelCount"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AniClipBlender", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PAniClipBlender);

PAniClipBlender::~PAniClipBlender() { DeleteContents(); }

void PAniClipBlender::FinalCleanup() {
  PNode::FinalCleanup();
  DeleteContents();
}

// Handlers first, then channels, then clips: each deletes only the tracks that no later
// holder owns, so no holder is left with a freed track.
void PAniClipBlender::DeleteContents() {
  for (HandlerSet* set : m_handlerSets) {
    for (PATracksHandler* handler : *set) {
      handler->FinalCleanup();
      delete handler;
    }
    delete set;
  }
  m_handlerSets.Clear();
  // A channel's destructor asks its tracks whether a clip owns them, so the clips must still exist
  // here.
  for (PAniChannel* channel : m_channels) {
    channel->FinalCleanup();
    delete channel;
  }
  m_channels.Clear();
  for (PAniClip* clip : m_clips) {
    clip->FinalCleanup();
    delete clip;
  }
  m_clips.Clear();
  m_trackValues.Clear();
  m_charRefs.Clear();
  for (PValuePtr* value : m_valuePtrs) {
    value->FinalCleanup();
  }
  m_valuePtrs.DeleteAll();
  if (m_mapper != nullptr) {
    m_mapper->FinalCleanup();
    delete m_mapper;
    m_mapper = nullptr;
  }
}

void PAniClipBlender::BindToController(PAniController* controller) {
  SetNodeState(kInitialized);
  m_controller = controller;
  for (HandlerSet* set : m_handlerSets) {
    for (int j = 0; j < set->GetCount() && j < m_clips.GetCount(); ++j) {
      m_clips[j]->AddTrackHandler((*set)[j]);
    }
  }
  for (PAniChannel* channel : m_channels) {
    const int setIndex = channel->GetHandlerSetIndex();
    // Handler channels get their tracks here, before the loop below passes them on. With track
    // index 2, the channel takes track 2 of handler 0 for clip 0, track 2 of handler 1 for clip 1,
    // and so on.
    if (setIndex >= 0 && setIndex < m_handlerSets.GetCount()) {
      for (PATracksHandler* handler : *m_handlerSets[setIndex]) {
        channel->AddAnim(handler->GetTrack(channel->GetTrackIndex()));
      }
    }
    // Channels are visited in list order because SetTime matches track k of a clip with value
    // pointer k. Tracks beyond the last clip stay with the channel alone.
    for (int j = 0; j < channel->GetAnimCount() && j < m_clips.GetCount(); ++j) {
      m_clips[j]->AddAnim(channel->GetAnim(j));
    }
  }
  for (PAniClip* clip : m_clips) {
    clip->SetAniControl(controller);
  }
}

// Pointers are appended, so one run per set of channels keeps pointer i with channel i; to look
// the targets up again, call BindChannels by itself.
void PAniClipBlender::CollectValuePtrs(PGroup* group) {
  if (m_clips.IsEmpty()) {
    return;
  }
  for (PAniChannel* channel : m_channels) {
    // The first track picks the pointer for the whole channel, so the tracks of a channel have to
    // agree on their value type.
    PAnim* first = channel->GetAnim(0);
    PValuePtr* value = first != nullptr ? first->CreateValuePtr() : nullptr;
    // A channel without a track keeps an empty pointer, so pointer i stays channel i's.
    m_valuePtrs.Add(value != nullptr ? value : PValuePtr::CreateNamed(""));
  }
  BindChannels(group);
}

void PAniClipBlender::BindChannels(PGroup* group) {
  if (m_mapper == nullptr) {
    m_mapper = PAClipMapper::CreateNamed("");
  }
  for (int i = 0; i < m_channels.GetCount(); ++i) {
    PAniChannel* channel = m_channels[i];
    channel->ResolveTarget(this, group, m_charRefs);
    PNode* target = channel->GetTarget();
    if (target == nullptr) {
      continue;
    }
    // Channels that drive different attributes of one node share its map.
    PIMap* map = m_mapper->FindByTarget(target);
    if (map == nullptr) {
      if (auto* controller = dynamic_cast<PAniController*>(target)) {
        auto* control = PAMapAniControl::CreateNamed("");
        control->SetSourceController(m_controller);
        control->SetTarget(controller);
        map = control;
      } else {
        map = GetInputMapperMaster()->CreateMapFor(target);
      }
      if (map == nullptr) {
        continue;
      }
      m_mapper->Add(map);
    }
    map->BindAttribute(channel->GetTargetAttributeName().c_str(),
                       i < m_valuePtrs.GetCount() ? m_valuePtrs[i] : nullptr);
  }
}

// A pointer without a channel counts as inactive. There is no lower bound, so i must not be
// negative.
bool PAniClipBlender::ChannelActive(int i) const {
  return i < m_channels.GetCount() && m_channels[i]->IsActive();
}

bool PAniClipBlender::HasInactiveChannels() const {
  // Asked for every clip evaluated; the channels are looked at again only after a change.
  const std::uint32_t changes = PAniChannel::GetActivityChanges();
  // The counter is shared by the channels of all blenders, so a change elsewhere costs one extra
  // look; the count catches added channels, which do not move the counter.
  if (m_channelsSeen != m_channels.GetCount() || m_activitySeen != changes) {
    m_someInactive = false;
    for (const PAniChannel* channel : m_channels) {
      m_someInactive = m_someInactive || !channel->IsActive();
    }
    m_channelsSeen = m_channels.GetCount();
    m_activitySeen = changes;
  }
  return m_someInactive;
}

void PAniClipBlender::SetTime(int clip, float time, float dt, PNode*, int applyMaps) {
  if (clip < 0 || clip >= m_clips.GetCount()) {
    PENGINE_ERROR("clip blender '%s': no clip %d", GetName(), clip);
    return;
  }
  m_currentClip = clip;
  m_currentTime = time;
  if (m_blending != 0) {
    // A negative previous clip means there is no pose to fade from, so the first clip after a
    // reset starts at full strength. m_forceRestart asks for a fade even when the clip stays the
    // same.
    if (m_restartOnChange != 0 && m_previousClip >= 0 &&
        (clip != m_previousClip || m_forceRestart != 0)) {
      m_forceRestart = 0;
      StartBlend(m_fadeSpeed);
    }
    // Runs in the same call as a restart, so the first frame already moves: speed 4 and dt 0.1
    // take the weight from 1 to 0.6.
    if (m_fadeWeight > 0.0f) {
      m_fadeWeight -= m_fadeSpeed * dt;
      if (!(m_fadeWeight > 0.0f)) {
        m_fadeWeight = 0.0f;
      }
    }
  }
  const float w = m_blending != 0 ? m_fadeWeight : 0.0f;
  // With no fade left, mode 2 settles into 0 and mode 1 into 3. The exact comparison works because
  // the countdown above stops at 0.
  if (w == 0.0f) {
    m_blendMode = m_blendMode == 2 ? 0 : m_blendMode == 1 ? 3 : m_blendMode;
  }
  PAniClip* current = m_clips[clip];
  current->SetTime(time);
  const int count = m_valuePtrs.GetCount() < current->GetAnimCount() ? m_valuePtrs.GetCount()
                                                                     : current->GetAnimCount();
  for (int k = 0; k < count; ++k) {
    if (PAnim* track = current->GetAnim(k)) {
      PValuePtr* value = m_valuePtrs[k];
      // At weight 0 a blend copies the track's value and reads no slot.
      value->Blend(w, w > 0.0f ? value->GetBlendSlot(0) : nullptr, track->GetValueAddress(),
                   m_blendMode);
    }
  }
  // With applyMaps 0 the values stay in the pointers, so a caller can blend further and then call
  // ApplyMaps.
  if (m_mapper != nullptr && applyMaps != 0) {
    m_mapper->Apply(dt);
  }
  m_previousClip = clip;
}

// Chooses the blend mode before SetTime overwrites m_previousClip. A flagged call turns 0 or 2
// into 1, and 1 or 3 into 2; an unflagged call settles the mode if the clip changes. With no fade
// running, a flagged call takes 0 to 1 and SetTime makes it 3; the next takes 3 to 2 and ends at
// 0.
void PAniClipBlender::SetTimeWithMode(int clip, float time, float dt, int flag, PNode* player,
                                      int applyMaps) {
  if (flag != 0) {
    m_blendMode = (m_blendMode == 0 || m_blendMode == 2) ? 1 : 2;
  } else if (clip != m_previousClip) {
    m_blendMode = m_blendMode == 1 ? 3 : m_blendMode == 2 ? 0 : m_blendMode;
  }
  SetTime(clip, time, dt, player, applyMaps);
}

// Repeats the last evaluation at its stored time, while dt still moves a running fade on. It
// returns 1 even if there was no clip to repeat.
int PAniClipBlender::Reevaluate(float dt) {
  if (m_fadeWeight >= 0.0f && m_currentClip >= 0) {
    SetTime(m_currentClip, m_currentTime, dt, nullptr, 1);
  }
  return 1;
}

void PAniClipBlender::SavePose(float speed) {
  for (int i = 0; i < m_valuePtrs.GetCount(); ++i) {
    if (ChannelActive(i)) {
      m_valuePtrs[i]->StoreSlot(0);
    }
  }
}

PAniClipBlender* PAniClipBlender::CharRefBlender(PObject* charRef) {
  PGroup* character = charRef != nullptr ? Characters().GetCharacter(charRef) : nullptr;
  auto* controller = character != nullptr
                         ? dynamic_cast<PAniController*>(character->GetDefaultAniControl())
                         : nullptr;
  return controller != nullptr ? &controller->GetAniClipBlender() : nullptr;
}

// At weight 1 the saved pose counts in full, so the pose does not jump when a new clip comes in.
// The call has to precede the new clip's evaluation, which overwrites the values saved here.
void PAniClipBlender::StartBlend(float speed) {
  m_fadeSpeed = speed;
  m_fadeWeight = 1.0f;
  SavePose(speed);
  for (int i = 0; i < m_charRefs.GetCount(); ++i) {
    if (PAniClipBlender* other = CharRefBlender(m_charRefs.Get(i))) {
      other->m_trackFadeSpeed = speed;
      other->m_trackFadeWeight = 1.0f;
      other->SavePose(speed);
    }
  }
}

void PAniClipBlender::StopBlend() {
  m_fadeWeight = 0.0f;
  for (int i = 0; i < m_charRefs.GetCount(); ++i) {
    if (PAniClipBlender* other = CharRefBlender(m_charRefs.Get(i))) {
      other->m_trackFadeWeight = 0.0f;
    }
  }
}

// Unlike StopBlend this forgets the previous clip, so the next SetTime starts no fade, and it
// leaves the referenced characters alone.
void PAniClipBlender::ResetBlend() {
  m_previousClip = -1;
  m_fadeWeight = 0.0f;
}

void PAniClipBlender::SetBlending(bool on) {
  // Switching on twice must not cut short a fade that is running.
  if ((m_blending != 0) == on) {
    return;
  }
  if (on) {
    m_blending = 1;
    m_fadeWeight = 0.0f;
    m_previousClip = -1;
    return;
  }
  StopBlend();
  m_fadeWeight = 0.0f;
  m_blending = 0;
}

void PAniClipBlender::StoreSlot(int slot) {
  // With all channels active a plain index test replaces the look at each channel; both tests pass
  // over pointers that have no channel.
  const bool all = !HasInactiveChannels();
  const int channels = m_channels.GetCount();
  for (int i = 0; i < m_valuePtrs.GetCount(); ++i) {
    if (all ? i < channels : ChannelActive(i)) {
      m_valuePtrs[i]->StoreSlot(slot);
    }
  }
}

void PAniClipBlender::BlendFromSlot(int slot, float w, PNode*) {
  const bool all = !HasInactiveChannels();
  const int channels = m_channels.GetCount();
  for (int i = 0; i < m_valuePtrs.GetCount(); ++i) {
    if (all ? i < channels : ChannelActive(i)) {
      PValuePtr* value = m_valuePtrs[i];
      value->Blend(w, value->GetValueAddress(), value->GetBlendSlot(slot), 0);
    }
  }
}

void PAniClipBlender::MixSlots(int i, float w, int j, PNode*) {
  const bool all = !HasInactiveChannels();
  const int channels = m_channels.GetCount();
  for (int k = 0; k < m_valuePtrs.GetCount(); ++k) {
    if (all ? k < channels : ChannelActive(k)) {
      PValuePtr* value = m_valuePtrs[k];
      // The pointer serves as workspace, so its own value is overwritten along with slot j. With w
      // 0.25, slot i gives a quarter of the result.
      value->Blend(w, value->GetBlendSlot(i), value->GetBlendSlot(j), 0);
      value->StoreSlot(j);
    }
  }
}

void PAniClipBlender::ApplyMaps(float dt) {
  if (m_mapper != nullptr) {
    m_mapper->Apply(dt);
  }
  if (m_controller != nullptr) {
    m_controller->SetChanged();
  }
}

void PAniClipBlender::MixTrackValues(float dt, PNode*) {
  if (m_trackFadeWeight > 0.0f) {
    m_trackFadeWeight -= kTrackFadeSpeed * dt;
    if (!(m_trackFadeWeight > 0.0f)) {
      m_trackFadeWeight = 0.0f;
    }
  }
  bool used = false;
  // Each record keeps 1 - weight of what lies below it, so order counts: weights 1 and then 0.25
  // end as three quarters of the first clip and a quarter of the second.
  for (PTRACKVALUE* record : m_trackValues) {
    if (record->weight == 0.0f) {
      continue;
    }
    if (record->clipIndex < 0 || record->clipIndex >= m_clips.GetCount()) {
      PENGINE_ERROR("clip blender '%s': no clip %d for a track value", GetName(),
                    record->clipIndex);
      continue;
    }
    used = true;
    PAniClip* clip = m_clips[record->clipIndex];
    clip->SetTime(record->localTime);
    m_currentClip = record->clipIndex;
    m_currentTime = record->localTime;
    for (int k = 0; k < m_valuePtrs.GetCount(); ++k) {
      if (PAnim* track = clip->GetAnim(k)) {
        PValuePtr* value = m_valuePtrs[k];
        value->Blend(1.0f - record->weight, value->GetValueAddress(), track->GetValueAddress(), 0);
      }
    }
  }
  for (PValuePtr* value : m_valuePtrs) {
    value->Blend(m_trackFadeWeight, value->GetBlendSlot(0), value->GetValueAddress(), 0);
  }
  // Records with weight 0 or a bad index do not count as used; if no other is left, the maps are
  // not applied.
  if (used) {
    ApplyMaps(dt);
  }
}

// The exact name wins; failing that, "Walk" also finds "WalkSource". A null name gets no second
// try.
PAniClip* PAniClipBlender::FindClip(const char* name) const {
  if (PAniClip* clip = m_clips.FindByName(name)) {
    return clip;
  }
  return name != nullptr ? m_clips.FindByName((PString(name) + "Source").c_str()) : nullptr;
}

int PAniClipBlender::GetMemSize() {
  if (m_mapper == nullptr) {
    return 0;
  }
  int size = m_mapper->GetMemSize() + 4 * m_clips.GetCapacity();
  for (PAniClip* clip : m_clips) {
    size += clip->GetMemSize();
  }
  size += 4 * m_valuePtrs.GetCapacity() + 4 * m_channels.GetCapacity();
  for (PAniChannel* channel : m_channels) {
    size += channel->GetMemSize();
  }
  return size + 4;
}

void PAniClipBlender::ReduceAllKeys() {
  for (PAniClip* clip : m_clips) {
    clip->ReduceKeys();
  }
  for (PAniChannel* channel : m_channels) {
    for (PAnim* track : channel->GetAnimArray()) {
      track->ReduceKeys();
    }
  }
}

// Counts what WriteToStream writes. An empty blender takes 4 + 8 + 4 = 16 bytes beyond the base:
// the channel count, the clip flag and clip count, and the handler set count. Each set adds 4 for
// its handler count.
int PAniClipBlender::GetStreamSize(PStream* stream) {
  int size = PNode::GetStreamSize(stream) + 4;
  for (PAniChannel* channel : m_channels) {
    size += channel->GetStreamSize(stream);
  }
  size += 4 + 4;
  for (PAniClip* clip : m_clips) {
    size += clip->GetStreamSize(stream);
  }
  size += 4;
  for (HandlerSet* set : m_handlerSets) {
    size += 4;
    for (PATracksHandler* handler : *set) {
      size += handler->GetStreamSize(stream);
    }
  }
  return size;
}

int PAniClipBlender::WriteToStream(PStream* stream) {
  bool ok = PNode::WriteToStream(stream) != 0 && stream->WriteInt(m_channels.GetCount()) != 0;
  for (PAniChannel* channel : m_channels) {
    ok = ok && channel->WriteToStream(stream) != 0;
  }
  // The 1 announces clips and is written even for an empty list; the reader also accepts 0 and
  // then expects no clip count.
  ok = ok && stream->WriteInt(1) != 0 && stream->WriteInt(m_clips.GetCount()) != 0;
  for (PAniClip* clip : m_clips) {
    ok = ok && clip->WriteToStream(stream) != 0;
  }
  ok = ok && stream->WriteInt(m_handlerSets.GetCount()) != 0;
  for (HandlerSet* set : m_handlerSets) {
    ok = ok && stream->WriteInt(set->GetCount()) != 0;
    for (PATracksHandler* handler : *set) {
      ok = ok && handler->WriteToStream(stream) != 0;
    }
  }
  return ok ? 1 : 0;
}

int PAniClipBlender::ReadFromStream(PStream* stream) {
  if (PNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  // Channels come first because the clip reader below hands tracks to them by position.
  if (!ReadAniRecords<PAniChannel>(stream, [&](PAniChannel* channel) { AddChannel(channel); })) {
    return 0;
  }
  const std::int32_t hasClips = stream->ReadInt();
  if (stream->HasError()) {
    return 0;
  }
  if (hasClips != 0 && !ReadAniRecords<PAniClip>(stream, [&](PAniClip* clip) {
        // Tracks stored with a clip go to the channels by position.
        for (int i = 0; i < clip->GetAnimCount() && i < m_channels.GetCount(); ++i) {
          m_channels[i]->AddAnim(clip->GetAnim(i));
        }
        AddClip(clip);
      })) {
    return 0;
  }
  std::int32_t sets = 0;
  if (!stream->ReadCount(sets, 4)) {
    return 0;
  }
  for (int s = 0; s < sets; ++s) {
    auto* set = new HandlerSet();
    // Listed before its handlers are read, so a failed read leaves the set where DeleteContents
    // will free it.
    m_handlerSets.Add(set);
    if (!ReadAniRecords<PATracksHandler>(stream,
                                         [&](PATracksHandler* handler) { set->Add(handler); })) {
      return 0;
    }
  }
  return 1;
}
