/*
 * Evaluates a clip at a normalised time through the embedded clip blender and routes the resulting
 * values to their targets through input maps. InitOnce must run before the maps exist: it binds
 * the blender to the controller, then has it make value pointers and maps. Evaluations pass
 * through BeginEvaluation, run the blender, then store clip and time here. The mapper holds one
 * controller's maps and applies the enabled ones in order. A map whose target is another
 * controller refills that controller's track values and has its blender mix them, which is how one
 * controller drives another.
 */
#include "anim/control/PAniController.h"

#include <cstring>

#include "anim/control/PAniChannel.h"
#include "anim/PAniClip.h"
#include "render/stream/PStream.h"
#include "engine/PNodeDescription.h"
#include "scene/nodes/PGroup.h"

// ---------------------------------------------------------------------------------------------
// PAniController

PNODE_DESCRIPTION(PAniController) {
  // Setting CurrentClip is more than a store: it runs a full evaluation of that clip at the
  // current time with a dt of 0.
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&PAniController::GetBlending, &PAniController::SetBlending>("Blending"),
      Attr::Int<&PAniController::GetCurrentClip, &PAniController::SetCurrentClip>("CurrentClip"),
      Attr::NodeList<&PAniController::GetAniClips, &PAniController::AddClip>("AniClips"),
      Attr::NodeList<&PAniController::GetAniChannels, &PAniController::AddChannel>("AniChannels"),
      Script::Action<&PAniController::EnableAllAnimations>("EnableAllAnimations"),
      Script::Method<&PAniController::EnableAnimationByTarget>("EnableAnimationByTarget"),
      Script::Method<+[](PAniController& c) { return &c.GetAniClipBlender(); }>(
          "GetAniClipBlender"),
      Script::Method<&PAniController::GetMemSize>("GetMemSize"),
      Script::Action<&PAniController::SetBlendSpeed>("SetBlendSpeed"),
      Script::Action<&PAniController::SetBlendSpeedInSeconds>("SetBlendSpeedInSeconds"),
      Script::Action<&PAniController::SetBlending>("SetBlending"),
      Script::Method<&PAniController::GetBlending>("GetBlending"),
      Script::Method<&PAniController::GetCurrentClip>("GetCurrentClip"),
      Script::Action<&PAniController::SetCurrentClip>("SetCurrentClip"),
      Script::Method<&PAniController::GetAniClips>("GetAniClips"),
      Script::Method<&PAniController::GetAniChannels>("GetAniChannels"),
      Script::Method<&PAniController::GetAniChannelByAttribute>("GetAniChannelByAttribute"),
      Script::Method<&PAniController::GetLastUsedAniPlayer>("GetLastUsedAniPlayer"),
      Script::Action<&PAniController::SetLastUsedAniPlayer>("SetLastUsedAniPlayer"),
      Script::Action<+[](PAniController& c, int clip, float time, float dt) {
        // Scripts reach the three-argument SetTime, so their time is clamped and the maps' apply
        // argument is 1.
        c.SetTime(clip, time, dt);
      }>("SetTime"),
  };
  static constexpr PClassDescription kDescription{.typeName = "AniController", .rows = kRows};
};
PNODE_DEFINE(PAniController);

// FrameMove is empty for this class, so the node asks for no per-frame call.
PAniController::PAniController() { SetFrameMoveMode(kFrameMoveNone); }

PNode* PAniController::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  // A target of another type, or the controller itself, comes back untouched. The type check also
  // makes the static_cast below valid.
  if (target == nullptr || target == this || !target->IsOfType(s_typeId)) {
    return target;
  }
  PAniControllerBase::Clone(target);
  auto& copy = static_cast<PAniController&>(*target);
  // Clips and channels keep their order in the copy, because clip j is paired with the j-th track
  // of every channel.
  for (PAniClip* clip : GetAniClips()) {
    if (auto* cloned = static_cast<PAniClip*>(clip->Clone(nullptr))) {
      copy.AddClip(cloned);
    }
  }
  for (PAniChannel* channel : GetAniChannels()) {
    if (auto* cloned = static_cast<PAniChannel*>(channel->Clone(nullptr))) {
      copy.AddChannel(cloned);
    }
  }
  return target;
}

void PAniController::FinalCleanup() {
  PAniControllerBase::FinalCleanup();
  // The blender is a member, not a heap node, so it is cleaned up here but never deleted.
  m_blender.FinalCleanup();
}

int PAniController::GetStreamSize(PStream* stream) {
  // PDNode is named directly to pass over the behaviour's own record. Size, write and read must
  // all use these same two parts in this order.
  return PDNode::GetStreamSize(stream) + m_blender.GetStreamSize(stream);
}

int PAniController::WriteToStream(PStream* stream) {
  // A failed node part short-circuits, so the blender's record is then not written.
  return PDNode::WriteToStream(stream) != 0 && m_blender.WriteToStream(stream) != 0 ? 1 : 0;
}

int PAniController::ReadFromStream(PStream* stream) {
  if (PDNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  // Reads into the embedded blender instead of taking a new node.
  return stream->ReadNode(&m_blender) != nullptr ? 1 : 0;
}

void PAniController::InitOnce(PDNode* group) {
  PAniControllerBase::InitOnce(group);
  // Binding comes first: it gives the channels their tracks, and the value pointers are made from
  // each channel's first track.
  m_blender.BindToController(this);
  m_blender.CollectValuePtrs(dynamic_cast<PGroup*>(group));
}

bool PAniController::IsChannelActive(int i) {
  // An index past the end counts as active, and the short circuit keeps it from reaching the
  // array. With 3 channels, index 3 gives true; a negative index is not caught.
  return i >= m_blender.GetAniChannelCount() || m_blender.GetAniChannel(i)->IsActive();
}

bool PAniController::BeginEvaluation() {
  PDNode* group = GetParentGroup();
  // A controller without a parent group may still evaluate.
  if (group != nullptr && group->GetNodeState() == kCleanedUp) {
    return false;
  }
  m_changed = 1;
  return true;
}

void PAniController::SetTimePlain(int clip, float time, float dt, PNode* player, int apply) {
  if (!BeginEvaluation()) {
    return;
  }
  m_blender.SetTime(clip, time, dt, player, apply);
  m_currentClip = clip;
  // The qualified call stores the time without running a derived class's SetCurrentTime.
  PAniControllerBase::SetCurrentTime(time);
}

void PAniController::SetTimeBlended(int clip, float time, float dt, int mode, int apply) {
  if (!BeginEvaluation()) {
    return;
  }
  // 1.2 becomes 1 and -0.1 becomes 0; the clamped value is both evaluated and stored.
  time = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
  m_blender.SetTimeWithMode(clip, time, dt, mode, nullptr, apply);
  m_currentClip = clip;
  PAniControllerBase::SetCurrentTime(time);
}

void PAniController::SetTime(int clip, float time, float dt) {
  SetTimeBlended(clip, time, dt, 0, 1);
}

void PAniController::SetBlendSpeedInSeconds(float seconds) {
  // 0.25 seconds gives a speed of 4. Zero or negative input keeps the old speed and avoids the
  // division.
  if (seconds > 0.0f) {
    m_blender.SetBlendSpeed(1.0f / seconds);
  }
}

PAniChannel* PAniController::GetAniChannelByAttribute(const char* target, const char* attribute) {
  if (target == nullptr || attribute == nullptr) {
    return nullptr;
  }
  for (PAniChannel* channel : GetAniChannels()) {
    if (std::strcmp(channel->GetTargetName().c_str(), target) == 0 &&
        std::strcmp(channel->GetTargetAttributeName().c_str(), attribute) == 0) {
      return channel;
    }
  }
  return nullptr;
}

void PAniController::EnableAllAnimations(bool on) {
  // The mapper pointer starts out null, so a call before the maps are made does nothing.
  if (PAClipMapper* mapper = m_blender.GetMapper()) {
    mapper->EnableAll(on);
  }
}

int PAniController::EnableAnimationByTarget(PNode* node, bool on) {
  PAClipMapper* mapper = m_blender.GetMapper();
  // 0 covers both a missing mapper and a node that no map targets.
  return mapper != nullptr ? mapper->EnableByTarget(node, on) : 0;
}

// ---------------------------------------------------------------------------------------------
// PAClipMapper

PNODE_DESCRIPTION(PAClipMapper) {
  static constexpr PClassDescription kDescription{.typeName = "AClipMapper", .chain = kChainEnd};
};
PNODE_DEFINE(PAClipMapper);

PAClipMapper::~PAClipMapper() { m_maps.DeleteAll(); }

void PAClipMapper::FinalCleanup() {
  PNode::FinalCleanup();
  for (PIMap* map : m_maps) {
    // Every map is cleaned up while the others still exist; deletion follows as a separate step.
    map->FinalCleanup();
  }
  m_maps.DeleteAll();
}

PIMap* PAClipMapper::FindByTarget(PNode* node) const {
  for (PIMap* map : m_maps) {
    if (map->GetTarget() == node) {
      return map;
    }
  }
  return nullptr;
}

void PAClipMapper::Apply(float dt) {
  for (PIMap* map : m_maps) {
    if (map->IsEnabled()) {
      map->Apply(dt);
    }
  }
}

void PAClipMapper::EnableAll(bool on) {
  for (PIMap* map : m_maps) {
    map->SetEnabled(on);
  }
}

int PAClipMapper::EnableByTarget(PNode* node, bool on) {
  int matched = 0;
  for (PIMap* map : m_maps) {
    // Unlike FindByTarget, this goes on after a match, so several maps on one node would all be
    // switched.
    if (map->GetTarget() == node) {
      map->SetEnabled(on);
      matched = 1;
    }
  }
  return matched;
}

int PAClipMapper::GetMemSize() {
  // Counts 4 bytes per reserved slot, used or not: a capacity of 8 adds 32.
  int size = 4 * m_maps.GetCapacity();
  for (PIMap* map : m_maps) {
    size += map->GetMemSize();
  }
  return size;
}

// ---------------------------------------------------------------------------------------------
// PAMapAniControl

PNODE_DESCRIPTION(PAMapAniControl) {
  static constexpr PClassDescription kDescription{.typeName = "AMapAniControl", .chain = kChainEnd};
};
PNODE_DEFINE(PAMapAniControl);

void PAMapAniControl::BindAttribute(const char*, PValuePtr* value) {
  // Only track value records are handed to the target's blender.
  if (value != nullptr && value->IsOfType(PTrackValuePtr::s_typeId)) {
    // Apply relies on this type check when it casts the value address to a track value record.
    m_trackValues.Add(value);
  }
}

void PAMapAniControl::Apply(float dt) {
  auto* target = dynamic_cast<PAniController*>(GetTarget());
  if (target == nullptr) {
    return;
  }
  PAniClipBlender& blender = target->GetAniClipBlender();
  // Cleared first so that records from the previous Apply do not pile up in the target's blender.
  blender.ClearTrackValues();
  for (PValuePtr* value : m_trackValues) {
    auto* record = static_cast<PTRACKVALUE*>(value->GetValueAddress());
    // The clip index is read anew at each Apply, so a bound record can drop out and come back
    // without rebinding.
    if (record != nullptr && record->clipIndex != -1) {
      blender.AddTrackValue(record);
    }
  }
  blender.MixTrackValues(dt, GetSourceController());
}
