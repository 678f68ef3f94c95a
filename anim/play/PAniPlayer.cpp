/*
 * Plays a controller's clip over a normalised time, where 0 is the clip's start and 1 its end. The
 * controller is found by name in the parent group or set directly, and binding it derives m_speed,
 * the clip fraction played per second. Each FrameMove advances the time, evaluates the clip and
 * fires its events; the sign of m_weightMultipleClips decides whether the result goes to a mixer,
 * nowhere, or to the nodes. The play methods set range, clip and direction on top of this.
 * PAniRefPlayer takes its controller from a layer and places the animated objects by another
 * object's transform.
 */
#include "anim/play/PAniPlayer.h"

#include <cmath>
#include <cstring>

#include "anim/PAniClip.h"
#include "anim/control/PAniClipBlender.h"
#include "anim/control/PAniController.h"
#include "core/PMatrix.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

constexpr const char* kDefaultControllerName = "aniControl";
// Thrown by AdvanceTime whenever the time passes an end of the range: when a single run stops, but
// also at each loop wrap and each ping-pong turn.
constexpr const char* kClipEndEvent = "clipEnd";

bool GetPlayOf(PAniPlayer& p) { return p.GetPlay(); }
void SetPlayOf(PAniPlayer& p, bool on) { p.SetPlay(on); }

}  // namespace

PNODE_DESCRIPTION(PAniPlayer) {
  using P = PAniPlayer;
  // WeightMultipleClips, BlendClip and BlendWeight name their fields for both reading and writing,
  // so these attributes are stored without a setter running. The script name PlayOnce leads to
  // PlayOnceDefault, not to the PlayOnce below that takes a name and a range.
  static constexpr PClassRow kRows[] = {
      Attr::String<&P::m_aniControlTarget, &P::SetAniControlTarget>("AniControlTarget").Listed(1),
      Attr::Bool<&P::GetPingPong, &P::SetPingPong>("PingPong").Listed(2),
      Attr::Bool<&GetPlayOf, &SetPlayOf>("Play").Listed(3),
      Attr::Bool<&P::GetPlayForward, &P::SetPlayForward>("PlayForward").Listed(4),
      Attr::Bool<&P::GetLoop, &P::SetLoop>("Loop").Listed(5),
      Attr::Bool<&P::GetPause, &P::SetPause>("Pause").Listed(6),
      Attr::Float<&P::m_time, &P::SetTime>("Time").Listed(7),
      Attr::Float<&P::m_framesPerSecond, &P::SetFramesPerSecond>("FramesPerSecond").Listed(8),
      Attr::Float<&P::m_startTime, &P::SetStartTime>("StartTime").Listed(9),
      Attr::Float<&P::m_endTime, &P::SetEndTime>("EndTime").Listed(10),
      Attr::Int<&P::m_clip, &P::SetClip>("Clip").Listed(11),
      Attr::Float<&P::m_weightMultipleClips, &P::m_weightMultipleClips>("WeightMultipleClips")
          .Listed(12),
      Attr::Int<&P::m_blendClip, &P::m_blendClip>("BlendClip").Listed(13),
      Attr::Float<&P::m_blendWeight, &P::m_blendWeight>("BlendWeight").Listed(14),
      Attr::Bool<&P::GetLevelTimeTriggered, &P::SetLevelTimeTriggered>("LevelTimeTriggered")
          .Listed(15),
      Attr::Bool<&P::GetMoveAlways, &P::SetMoveAlways>("MoveAlways").Listed(16),
      Script::Action<&P::SetAniControl>("SetAniControl"),
      Script::Method<&P::GetMoveAlways>("GetMoveAlways"),
      Script::Action<&P::SetMoveAlways>("SetMoveAlways"),
      Script::Method<&P::GetPause>("GetPause"),
      Script::Action<&P::SetPause>("SetPause"),
      Script::Method<&P::GetClipCount>("GetClipCount"),
      Script::Method<&P::GetAniControl>("GetAniControl"),
      Script::Action<&P::SetBlending>("SetBlending"),
      Script::Action<&P::SetTime>("SetTime"),
      Script::Method<&P::GetTime>("GetTime"),
      Script::Action<&P::RewindWithoutBlending>("RewindWithoutBlending"),
      Script::Action<&P::Rewind>("Rewind"),
      Script::Action<&P::WindUp>("WindUp"),
      Script::Method<&P::GetAniControlTarget>("GetAniControlTarget"),
      Script::Action<&P::SetAniControlTarget>("SetAniControlTarget"),
      Script::Method<&P::GetLevelTimeTriggered>("GetLevelTimeTriggered"),
      Script::Action<&P::SetLevelTimeTriggered>("SetLevelTimeTriggered"),
      Script::Action<&P::SetClipByName>("SetClipByName"),
      Script::Action<&P::SetClip>("SetClip"),
      Script::Method<&P::GetClip>("GetClip"),
      Script::Method<&P::GetClipName>("GetClipName"),
      Script::Method<&P::GetCurrentFrameNumber>("GetCurrentFrameNumber"),
      Script::Action<&P::SetBlendClipByName>("SetBlendClipByName"),
      Script::Action<&P::SetBlendClip>("SetBlendClip"),
      Script::Method<&P::GetBlendClip>("GetBlendClip"),
      Script::Action<&P::SetBlendWeight>("SetBlendWeight"),
      Script::Method<&P::GetBlendWeight>("GetBlendWeight"),
      Script::Action<&P::SetLoop>("SetLoop"),
      Script::Method<&P::GetLoop>("GetLoop"),
      Script::Action<&P::SetPlayForward>("SetPlayForward"),
      Script::Method<&P::GetPlayForward>("GetPlayForward"),
      Script::Action<&P::SetFramesPerSecond>("SetFramesPerSecond"),
      Script::Method<&P::GetFramesPerSecond>("GetFramesPerSecond"),
      Script::Action<&P::SetStartTime>("SetStartTime"),
      Script::Method<&P::GetStartTime>("GetStartTime"),
      Script::Action<&P::SetEndTime>("SetEndTime"),
      Script::Method<&P::GetEndTime>("GetEndTime"),
      Script::Action<&P::SetPingPong>("SetPingPong"),
      Script::Method<&P::GetPingPong>("GetPingPong"),
      Script::Action<&P::SetPlay>("SetPlay"),
      Script::Method<&P::GetPlay>("GetPlay"),
      Script::Action<&P::PlayOnceDefault>("PlayOnce"),
      Script::Action<&P::SetEnableMultipleClips>("SetEnableMultipleClips"),
      Script::Method<&P::GetEnableMultipleClips>("GetEnableMultipleClips"),
      Script::Action<&P::SetWeightMultipleClips>("SetWeightMultipleClips"),
      Script::Method<&P::GetWeightMultipleClips>("GetWeightMultipleClips"),
  };
  static constexpr PClassDescription kDescription{.typeName = "AniPlayer", .rows = kRows};
};
PNODE_DEFINE(PAniPlayer);

// A new player is registered for frame moves but inactive, so nothing plays until SetPlay(true) or
// one of the play methods.
PAniPlayer::PAniPlayer() {
  SetFrameMoveMode(kFrameMoveFirst2);
  PBehaviour::SetActive(false);
}

// Controller and m_speed are not copied here. The target gets its controller from its own InitOnce
// or from SetAniControl, and the speed is derived when that controller is bound. The setters used
// here bind again by themselves if the target already has one.
PNode* PAniPlayer::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PAniPlayer& from, PAniPlayer& to) {
    to.m_aniControlTarget = from.m_aniControlTarget;
    to.SetClip(from.m_clip);
    to.SetFramesPerSecond(from.m_framesPerSecond);
    to.m_levelTimeTriggered = from.m_levelTimeTriggered;
    to.m_loop = from.m_loop;
    to.m_pingPong = from.m_pingPong;
    to.SetPlay(from.GetPlay());
    to.m_playForward = from.m_playForward;
    to.m_pause = from.m_pause;
    if (from.GetMoveAlways()) {
      to.SetMoveAlways(true);
    }
    to.m_blendClip = from.m_blendClip;
    to.m_blendWeight = from.m_blendWeight;
    to.SetTime(from.m_time);
    to.SetSpeedFactor(from.m_speedFactor);
    to.SetStartTime(from.m_startTime);
    to.SetEndTime(from.m_endTime);
    to.m_blendClipTimeOffset = from.m_blendClipTimeOffset;
    to.m_weightMultipleClips = from.m_weightMultipleClips;
    to.m_mixWeight = from.m_mixWeight;
  });
}

void PAniPlayer::FinalCleanup() {
  PBehaviour::FinalCleanup();
  m_aniControl = nullptr;
}

void PAniPlayer::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  ResolveController();
}

// Null also when the parent is a node of another type, so callers have to test the result even for
// a player that has a parent.
PGroup* PAniPlayer::GetGroup() {
  PDNode* group = GetParentGroup();
  return group != nullptr && group->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(group)
                                                               : nullptr;
}

// A controller that is already set is kept, so SetAniControl before InitOnce wins over the name.
// Otherwise the first PAniController in the group with the target name is taken; a controller of
// another type with that name is passed over. Without a match the player stays without a
// controller and FrameMove does nothing.
void PAniPlayer::ResolveController() {
  if (m_aniControl.Get() != nullptr) {
    return;
  }
  if (m_aniControlTarget.IsEmpty()) {
    // The default is stored in the field, so GetAniControlTarget reports it from then on.
    m_aniControlTarget = kDefaultControllerName;
  }
  PGroup* group = GetGroup();
  if (group == nullptr) {
    return;
  }
  PNodeHandleArray<PAniControllerBase>& controllers = group->GetAniControllers();
  for (int i = 0; i < controllers.GetCount(); ++i) {
    PAniControllerBase* controller = controllers.Get(i);
    if (controller != nullptr && controller->IsOfType(PAniController::s_typeId) &&
        std::strcmp(controller->GetName(), m_aniControlTarget.c_str()) == 0) {
      m_aniControl = static_cast<PAniController*>(controller);
      BindController();
      return;
    }
  }
}

// Null detaches the player. Nothing is bound then, and m_speed keeps its last value until the next
// bind.
void PAniPlayer::SetAniControl(PAniController* controller) {
  m_aniControl = controller;
  if (controller != nullptr) {
    BindController();
  }
}

// The result is a fraction of the clip per second, not a frame rate. A clip of 60 frames at 30
// frames per second lasts 2 seconds, so the speed is 0.5. A frame rate of 0 means the clip's own
// speed is used. A missing controller or clip gives 0, and the time stands still.
float PAniPlayer::ClipSpeed(int index) const {
  PAniController* controller = m_aniControl.Get();
  if (controller == nullptr || index < 0 ||
      index >= controller->GetAniClipBlender().GetAniClipCount()) {
    return 0.0f;
  }
  PAniClip* clip = controller->GetAniClipBlender().GetAniClip(index);
  if (clip == nullptr) {
    return 0.0f;
  }
  if (m_framesPerSecond == 0.0f) {
    return clip->GetSpeed();
  }
  // A clip without frames has no duration to play over: it stands still.
  const float span = clip->GetEndFrame() - clip->GetStartFrame();
  if (span == 0.0f) {
    return 0.0f;
  }
  const float seconds = span / m_framesPerSecond;
  return 1.0f / seconds;
}

// m_speed is a derived value: the setters of clip, frame rate and speed factor come back here so
// that it follows them. Code that writes one of those fields directly has to bind as well, or the
// old speed stays in use. A controller without clips leaves everything unchanged.
void PAniPlayer::BindController() {
  PAniController* controller = m_aniControl.Get();
  if (controller == nullptr || controller->GetAniClipBlender().GetAniClipCount() == 0) {
    return;
  }
  if (m_clip >= 0 && m_clip < controller->GetAniClipBlender().GetAniClipCount()) {
    m_speed = ClipSpeed(m_clip) * m_speedFactor;
  } else {
    m_clip = 0;
  }
  controller->SetLastUsedAniPlayer(this);
}

// Returns -1 without a controller, for a null name and for an unknown clip. Names can therefore be
// resolved only once a controller is set; before that, a choice by name is dropped, not
// remembered.
int PAniPlayer::FindClipIndex(const char* name) const {
  PAniController* controller = m_aniControl.Get();
  if (controller == nullptr || name == nullptr) {
    return -1;
  }
  PAniClipBlender& blender = controller->GetAniClipBlender();
  PAniClip* clip = blender.FindClip(name);
  return clip != nullptr ? blender.GetAniClips().IndexOf(clip) : -1;
}

void PAniPlayer::SetMoveAlways(bool on) {
  if (on) {
    SetFrameMoveMode(kFrameMoveFirst2);
  }
}

int PAniPlayer::GetClipCount() const {
  PAniController* controller = m_aniControl.Get();
  return controller != nullptr ? controller->GetAniClipBlender().GetAniClipCount() : 0;
}

void PAniPlayer::SetBlending(bool on) {
  if (PAniController* controller = m_aniControl.Get()) {
    controller->SetBlending(on);
  }
}

// The old time is kept as the previous one so that the next events cover the jump. After
// SetTime(0.6) from 0.2 and a further step of 0.1, FrameMove fires events between 0.2 and 0.7. The
// value is not clamped here.
void PAniPlayer::SetTime(float t) {
  m_previousTime = m_time;
  m_time = t;
}

void PAniPlayer::SetClipByName(const char* name) {
  const int index = FindClipIndex(name);
  if (index < 0 || index == m_clip) {
    return;
  }
  m_clip = index;
  if (m_aniControl.Get() != nullptr) {
    BindController();
  }
}

// The index is not checked here. Without a controller it is just stored, which lets data name a
// clip before InitOnce; BindController replaces an index outside the clip list by 0.
void PAniPlayer::SetClip(int index) {
  if (index == m_clip) {
    return;
  }
  m_clip = index;
  if (m_aniControl.Get() != nullptr) {
    BindController();
  }
}

const char* PAniPlayer::GetClipName() const {
  PAniController* controller = m_aniControl.Get();
  if (controller == nullptr || m_clip < 0 || m_clip >= GetClipCount()) {
    return "";
  }
  PAniClip* clip = controller->GetAniClipBlender().GetAniClip(m_clip);
  return clip != nullptr ? clip->GetName() : "";
}

// The added half makes truncation to a whole number round to the nearest frame. For frames 10 to
// 50 at time 0.25 the result is 10 + (40 * 0.25 + 0.5) = 20.5, that is frame 20. -1 means there is
// no valid clip.
float PAniPlayer::GetCurrentFrameNumber() const {
  PAniController* controller = m_aniControl.Get();
  if (controller == nullptr || m_clip < 0 || m_clip >= GetClipCount()) {
    return -1.0f;
  }
  PAniClip* clip = controller->GetAniClipBlender().GetAniClip(m_clip);
  if (clip == nullptr) {
    return -1.0f;
  }
  return clip->GetStartFrame() + ((clip->GetEndFrame() - clip->GetStartFrame()) * m_time + 0.5f);
}

// An unknown name returns -1 and leaves the present blend clip in place, so the cross-fade goes on
// as before.
int PAniPlayer::SetBlendClipByName(const char* name) {
  const int index = FindClipIndex(name);
  if (index >= 0) {
    m_blendClip = index;
  }
  return index;
}

void PAniPlayer::SetFramesPerSecond(float fps) {
  m_framesPerSecond = fps;
  if (m_aniControl.Get() != nullptr) {
    BindController();
  }
}

// Playing is the behaviour's active state and not a flag of its own, so stopping the player also
// makes the behaviour inactive.
void PAniPlayer::SetPlay(bool on) { PBehaviour::SetActive(on); }

// -1 marks a player that works alone. Switching on replaces just that mark by 1, so a weight
// chosen earlier, such as 0.3, survives a repeated call; switching off discards it.
void PAniPlayer::SetEnableMultipleClips(bool on) {
  if (!on) {
    m_weightMultipleClips = -1.0f;
  } else if (m_weightMultipleClips == -1.0f) {
    m_weightMultipleClips = 1.0f;
  }
}

void PAniPlayer::SetSpeedFactor(float f) {
  if (f == m_speedFactor) {
    return;
  }
  m_speedFactor = f;
  if (m_aniControl.Get() != nullptr) {
    BindController();
  }
}

void PAniPlayer::SetClipDuration(float seconds) {
  PAniController* controller = m_aniControl.Get();
  // The negated comparison also turns away NaN, which a test for seconds <= 0 would let through.
  if (controller == nullptr || m_clip < 0 || m_clip >= GetClipCount() || !(seconds > 0.0f)) {
    return;
  }
  PAniClip* clip = controller->GetAniClipBlender().GetAniClip(m_clip);
  if (clip == nullptr) {
    return;
  }
  // The duration is turned into a frame rate: 90 frames in 3 seconds give 30 frames per second. It
  // replaces any rate set before, and because the rate is what is stored, a later change of clip
  // keeps the rate and not the duration.
  m_framesPerSecond = (clip->GetEndFrame() - clip->GetStartFrame()) / seconds;
  BindController();
}

// Both are fractions of the clip, not seconds. The current time is not moved into the new range; a
// rewind or the next AdvanceTime deals with that.
void PAniPlayer::SetStartEndTime(float start, float end) {
  m_startTime = start;
  m_endTime = end;
}

void PAniPlayer::SetFlags(int bits, bool on) {
  if (on) {
    m_flags |= bits;
  } else {
    m_flags &= ~bits;
  }
}

// ---------------------------------------------------------------------------------------------
// Play family

void PAniPlayer::SelectClipByName(const char* name) {
  // An unknown name leaves the current clip selected, so the play methods that call this go on to
  // start that clip.
  const int index = FindClipIndex(name);
  if (index >= 0 && index != m_clip) {
    m_clip = index;
    if (m_aniControl.Get() != nullptr) {
      BindController();
    }
  }
}

void PAniPlayer::SelectClipByIndex(int index) { SetClip(index); }

// The order matters: the rewind evaluates the selected clip at m_startTime, so range and clip have
// to be set first. Direction and ping-pong are left as they were, unlike in PlayOnceByIndex.
void PAniPlayer::PlayOnce(const char* name, float start, float end) {
  SetStartEndTime(start, end);
  SelectClipByName(name);
  RewindWithoutBlending();
  m_loop = 0;
  SetPlay(true);
}

void PAniPlayer::PlayOnceByIndex(int index, float start, float end) {
  SetStartEndTime(start, end);
  m_pingPong = 0;
  m_playForward = 1;
  SelectClipByIndex(index);
  RewindWithoutBlending();
  m_loop = 0;
  SetPlay(true);
}

// There is no rewind, so the time runs on from where the last clip stood. A call for the clip
// already looping therefore does not make it jump.
void PAniPlayer::PlayLoopByIndex(int index) {
  SetStartEndTime(0.0f, 1.0f);
  m_pingPong = 0;
  m_playForward = 1;
  SelectClipByIndex(index);
  m_loop = 1;
  SetPlay(true);
}

void PAniPlayer::PlayOnceBlended(const char* name, float start, float end) {
  PAniController* controller = m_aniControl.Get();
  if (controller != nullptr && name != nullptr && std::strcmp(name, GetClipName()) == 0 &&
      GetClipName()[0] != '\0') {
    // Asking for the clip that is already selected changes no index, so the blender is told
    // explicitly to restart. The test for an empty name keeps this from happening when no clip is
    // selected.
    controller->GetAniClipBlender().SetForceRestart(true);
  }
  SetStartEndTime(start, end);
  SelectClipByName(name);
  m_pingPong = 0;
  m_playForward = 1;
  // Rewind leaves the controller's blending setting alone, whereas RewindWithoutBlending would
  // switch it off for this evaluation and start the clip with a hard cut.
  Rewind();
  m_loop = 0;
  SetPlay(true);
}

void PAniPlayer::PlayLoopRangeNoRewind(const char* name, float start, float end) {
  SetStartEndTime(start, end);
  m_playForward = 1;
  m_pingPong = 0;
  SelectClipByName(name);
  m_loop = 1;
  SetPlay(true);
}

void PAniPlayer::PlayLoop(const char* name) {
  RewindWithoutBlending();
  SetStartEndTime(0.0f, 1.0f);
  m_pingPong = 0;
  m_playForward = 1;
  SelectClipByName(name);
  m_loop = 1;
  SetPlay(true);
}

void PAniPlayer::PlayPingPong(const char* name) {
  RewindWithoutBlending();
  SetStartEndTime(0.0f, 1.0f);
  m_pingPong = 1;
  // Ping-pong needs the loop flag, because AdvanceTime tests m_loop first: with 0 the clip would
  // stop at the end instead of turning back.
  m_loop = 1;
  SelectClipByName(name);
  SetPlay(true);
}

// Without apply only the time changes, and the pose follows at the next FrameMove. With it the
// controller is set at once, whatever the play state.
void PAniPlayer::SetTimeAndApply(float t, bool apply) {
  SetTime(t);
  if (apply) {
    if (PAniController* controller = m_aniControl.Get()) {
      controller->SetTime(m_clip, t, 0.0f);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Rewinds

void PAniPlayer::EvaluatePlain(float time) {
  PAniController* controller = m_aniControl.Get();
  if (controller == nullptr || GetClipCount() == 0) {
    return;
  }
  // The time step is 0, since this sets a pose and plays nothing. The last argument is 1 for a
  // player that works alone, as on the single-clip path of Evaluate, and 0 for one that belongs to
  // a mix.
  controller->SetTimePlain(m_clip, time, 0.0f, this, m_weightMultipleClips < 0.0f ? 1 : 0);
}

void PAniPlayer::Rewind() {
  // Both times are set to the start, so the jump back does not count as movement and fires no clip
  // events.
  m_time = m_previousTime = m_startTime;
  EvaluatePlain(m_startTime);
}

void PAniPlayer::RewindWithoutBlending() {
  m_time = m_previousTime = m_startTime;
  PAniController* controller = m_aniControl.Get();
  // Blending is switched off just for this evaluation, so the start pose is taken at once. It is
  // switched on again only if it was on before; doing so in both cases would enable it on
  // controllers that do not use it.
  if (controller != nullptr && controller->GetBlending()) {
    controller->SetBlending(false);
    EvaluatePlain(m_startTime);
    controller->SetBlending(true);
  } else {
    EvaluatePlain(m_startTime);
  }
}

void PAniPlayer::WindUp() {
  // Unlike the rewinds, this keeps the old time as the previous one, so a following FrameMove can
  // still fire the events between there and the end.
  m_previousTime = m_time;
  m_time = m_endTime;
  PAniController* controller = m_aniControl.Get();
  if (controller != nullptr && controller->GetBlending()) {
    controller->SetBlending(false);
    EvaluatePlain(m_time);
    controller->SetBlending(true);
  } else {
    EvaluatePlain(m_time);
  }
}

// ---------------------------------------------------------------------------------------------
// Frame move

void PAniPlayer::FrameMove(float dt) {
  // During a game pause only players with kFlagMoveWhilePaused go on. The others keep their time
  // and resume where they stood.
  if (GetSettings()->GetGamePause() != 0 && TestFlags(kFlagMoveWhilePaused) == 0) {
    return;
  }
  if (PGroup* group = GetGroup(); group != nullptr && group->GetCharacter() != nullptr) {
    PObject* charRef = group->GetCharacterCharRef();
    // A hidden character's player stops entirely: its time does not advance, so no events fire and
    // a single run does not end until the character is visible again.
    if (charRef != nullptr && charRef->GetVisible() == 0) {
      return;
    }
  }
  if (m_aniControl.Get() == nullptr || GetClipCount() == 0) {
    return;
  }
  // Pausing holds the time, but the clip is still evaluated, so the pose is kept up and a time set
  // from outside is shown.
  if (m_pause == 0) {
    AdvanceTime(dt);
  }
  Evaluate(dt);
  // While m_pause is 1 the previous time is not updated either, so a time change made during the
  // pause is handed to the events after it ends.
  if (m_time != m_previousTime && m_pause != 1) {
    FireClipEvents();
    m_previousTime = m_time;
  }
}

void PAniPlayer::AdvanceTime(float dt) {
  if (m_levelTimeTriggered != 0) {
    PLevel* level = GetCurrentLevel();
    // The time is computed afresh from the level time, so players of equal speed stay in step
    // whenever they were started. Level time 3.5 at speed 0.5 gives 1.75, whose fraction 0.75 is
    // used. Range, loop flag and the clip end event play no part in this mode.
    float t = (level != nullptr ? level->GetLevelTime() : 0.0f) * m_speed;
    if (m_pingPong != 0) {
      // Ping-pong runs there and back in one cycle, so it takes half the rate here and is doubled
      // and folded below. With 1.75 this gives 0.875, doubled 1.75, folded 0.25.
      t *= 0.5f;
    }
    t -= std::floor(t);
    if (m_playForward == 0) {
      t = 1.0f - t;
    }
    if (m_pingPong != 0) {
      t *= 2.0f;
      if (t > 1.0f) {
        t = 2.0f - t;
      }
    }
    m_time = t;
    return;
  }
  if (m_playForward != 0) {
    m_time += dt * m_speed;
    // The comparison is strict: a time exactly at the end is still shown, and the wrap, turn or
    // stop comes with the next step.
    if (m_time > m_endTime) {
      if (m_loop == 0) {
        // The time is held at the end before stopping. FrameMove still evaluates after this, so
        // the last pose is shown even if the step overshot it.
        m_time = m_endTime;
        SetPlay(false);
      } else if (m_pingPong != 0) {
        m_playForward = 0;
        // The overshoot is mirrored at the end, so no time is lost at the turn: with end 1, a time
        // of 1.05 becomes 0.95.
        m_time = m_endTime - (m_time - m_endTime);
      } else {
        // The overshoot carries over into the next round. With a range from 0.2 to 0.8, a time of
        // 0.85 becomes 0.25.
        m_time = m_startTime + (m_time - m_endTime);
      }
      ThrowEvent(kClipEndEvent);
    }
  } else {
    m_time -= dt * m_speed;
    if (m_time < m_startTime) {
      if (m_loop == 0) {
        m_time = m_startTime;
        SetPlay(false);
      } else if (m_pingPong != 0) {
        m_playForward = 1;
        m_time = -m_time;
      } else {
        m_time = m_time + m_endTime;
        if (m_time > m_endTime) {
          m_time = m_endTime;
        }
      }
      ThrowEvent(kClipEndEvent);
    }
  }
  // Catches steps longer than the range: with range 0 to 1, a time of 2.4 wraps to 1.4 above and
  // to 0.4 here. Exactly 1 is left alone, since it is the valid end pose.
  if (m_time > 1.0f) {
    m_time -= std::floor(m_time);
  }
}

void PAniPlayer::Evaluate(float dt) {
  PAniController* controller = m_aniControl.Get();
  const int clips = GetClipCount();
  if (controller == nullptr || clips == 0) {
    return;
  }
  PAniClipBlender& blender = controller->GetAniClipBlender();
  const float w = m_weightMultipleClips;
  if (w > 0.0f) {
    // Nothing is written to the nodes on this path. The clip goes through slot 0 into slot 1 with
    // the weight PAniMixer::ComputeWeights has set, and PAniMixer::FrameMove applies slot 1 after
    // the last player.
    controller->SetBlending(false);
    controller->SetTimeBlended(m_clip, m_time, dt, 0, 0);
    blender.StoreSlot(0);
    blender.MixSlots(0, m_mixWeight, 1, nullptr);
    return;
  }
  // Weight 0 skips the evaluation, but the time has already advanced and events still fire, so the
  // player is in step when its weight rises again.
  if (w == 0.0f) {
    return;
  }
  // A blend clip index that names no clip (from data or a script) counts as none.
  if (m_blendClip < 0 || m_blendClip >= clips) {
    // A time outside 0 to 1, which SetTime can store, is not evaluated and the last pose stays.
    if (m_time >= 0.0f && m_time <= 1.0f) {
      controller->SetTimePlain(m_clip, m_time, dt, this, 1);
    }
    return;
  }
  // Both clips are evaluated into the value pointers without writing them into the nodes:
  // only the cross-faded result is applied, once, so setters see one value per frame.
  controller->SetBlending(false);
  controller->SetTimeBlended(m_clip, m_time, dt, 0, 0);
  blender.StoreSlot(1);
  // The offset wraps around the clip: 0.75 + 0.5 gives 0.25. Offset 0 bypasses fmod, which would
  // turn an end time of 1 into 0 and show the first pose instead of the last.
  const float t2 =
      m_blendClipTimeOffset == 0.0f ? m_time : std::fmod(m_blendClipTimeOffset + m_time, 1.0f);
  controller->SetTimeBlended(m_blendClip, t2, dt, 0, 0);
  blender.BlendFromSlot(1, m_blendWeight, nullptr);
  blender.ApplyMaps(dt);
}

void PAniPlayer::FireClipEvents() {
  PAniController* controller = m_aniControl.Get();
  if (controller == nullptr || m_clip < 0 || m_clip >= GetClipCount()) {
    return;
  }
  PAniClip* clip = controller->GetAniClipBlender().GetAniClip(m_clip);
  if (clip == nullptr) {
    return;
  }
  PBaseArray<PAniClipEvent>& events = clip->GetEvents();
  for (int i = 0; i < events.GetCount(); ++i) {
    if (PAniClipEvent* event = events[i]) {
      // The two times are passed as they are. After a forward loop wrap the previous time is the
      // larger one, for example 0.95 and then 0.05, so an event cannot take them as an ordered
      // interval.
      event->Fire(m_previousTime, m_time, clip, this);
    }
  }
}

PAniClip* PAniPlayer::FindPlayedClip(const char* name) {
  PAniController* controller = m_aniControl.Get();
  return controller != nullptr && name != nullptr
             ? controller->GetAniClipBlender().GetAniClips().FindByName(name)
             : nullptr;
}

// ---------------------------------------------------------------------------------------------
// PAniRefPlayer

PNODE_DESCRIPTION(PAniRefPlayer) {
  using P = PAniRefPlayer;
  // The Listed numbers continue from 16, the last one of PAniPlayer's rows.
  static constexpr PClassRow kRows[] = {
      Attr::String<&P::GetLayerName, &P::SetLayerName>("LayerName").Listed(17),
      Attr::String<&P::GetTransformName, &P::SetTransformName>("TransformName").Listed(18),
      Script::Action<&P::SetTransform>("SetTransform"),
      Script::Action<&P::SetTransformName>("SetTransformName"),
      Script::Method<&P::GetTransformName>("GetTransformName"),
      Script::Action<&P::SetLayerName>("SetLayerName"),
      Script::Method<&P::GetLayerName>("GetLayerName"),
  };
  static constexpr PClassDescription kDescription{.typeName = "AniRefPlayer", .rows = kRows};
};
PNODE_DEFINE(PAniRefPlayer);

void PAniRefPlayer::InitOnce(PDNode* group) {
  auto* owner =
      group != nullptr && group->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(group) : nullptr;
  // The layer has to be found before PAniPlayer::InitOnce, because that call resolves the
  // controller and ResolveController below searches the layer.
  if (!m_layerName.IsEmpty() && owner != nullptr && owner->GetLevel() != nullptr) {
    m_layer = owner->GetLevel()->GetLayerByName(m_layerName.c_str());
  }
  PAniPlayer::InitOnce(group);
  if (!m_transformName.IsEmpty()) {
    if (PGroup* parent = GetGroup()) {
      m_transform = parent->GetObjectByName(m_transformName.c_str());
    }
  }
}

// With a layer, the search differs from the base class: a controller already set is looked up
// again, and an empty target name means the layer's default controller rather than a fixed name.
// No match, or a first match of another type, leaves the player without a controller.
void PAniRefPlayer::ResolveController() {
  PGroup* layer = m_layer.Get();
  if (layer == nullptr) {
    PAniPlayer::ResolveController();
    return;
  }
  PAniControllerBase* found = nullptr;
  if (!GetAniControlTarget().IsEmpty()) {
    PNodeHandleArray<PAniControllerBase>& controllers = layer->GetAniControllers();
    for (int i = 0; i < controllers.GetCount() && found == nullptr; ++i) {
      PAniControllerBase* controller = controllers.Get(i);
      if (controller != nullptr &&
          std::strcmp(controller->GetName(), GetAniControlTarget().c_str()) == 0) {
        found = controller;
      }
    }
  } else {
    found = layer->GetDefaultAniControl();
  }
  // Stored as found, not bound: the speed follows at the next bind.
  PAniController* controller = found != nullptr && found->IsOfType(PAniController::s_typeId)
                                   ? static_cast<PAniController*>(found)
                                   : nullptr;
  SetAniControlUnbound(controller);
}

void PAniRefPlayer::FrameMove(float dt) {
  // A single run can end inside the base call and make the player inactive. Remembering the
  // earlier state lets that last pose be placed too.
  const bool wasActive = GetActive();
  PAniPlayer::FrameMove(dt);
  if (wasActive || GetActive()) {
    ApplyTransform();
  }
}

void PAniRefPlayer::ApplyTransform() {
  PNode* node = m_transform.Get();
  PAniController* controller = GetAniControl();
  if (node == nullptr || controller == nullptr || !node->IsOfType(PObject::s_typeId)) {
    return;
  }
  PMatrix m = static_cast<PObject*>(node)->GetWorldMatrix();
  // Normalising the three axes removes the object's scale and keeps its rotation, so a row (0, 2,
  // 0) becomes (0, 1, 0). The position in elements 12 to 14 stays, and the fourth column is set to
  // 0, 0, 0, 1.
  for (int row = 0; row < 3; ++row) {
    PVec3 axis{m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]};
    Vec3Normalize(axis, axis);
    m.m[row * 4] = axis.x;
    m.m[row * 4 + 1] = axis.y;
    m.m[row * 4 + 2] = axis.z;
    m.m[row * 4 + 3] = 0.0f;
  }
  m.m[15] = 1.0f;
  PNodeHandleArray<PObject>& charRefs = controller->GetAniClipBlender().GetCharRefs();
  for (int i = 0; i < charRefs.GetCount(); ++i) {
    if (PObject* charRef = charRefs.Get(i)) {
      PMatrix placed;
      MatrixMultiply4x4(m, charRef->GetWorldMatrix(), placed);
      charRef->SetLocalMatrix(placed);
    }
  }
}
