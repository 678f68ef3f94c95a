/*
 * Runs a repeating day with random weather effects. The manager takes the time from the sun's clip
 * player, draws a schedule for each day, and starts or stops an effect when the time passes its
 * record. Effects are state machines that show an object, fade a looped sound and may take over
 * the shared environment player; the first entry of m_playing drives that player. Rain and
 * lightning add wetness through one static intensity common to them all. InitOnce must find the
 * players and lights before PostInitOnce sets the time and builds the first schedule.
 */
#include "game/world/PDayCycle.h"

#include <cmath>

#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "audio/PVoiceInfo.h"
#include "core/PDataPaths.h"
#include "core/PMath.h"
#include "core/PQuat.h"
#include "core/PRandom.h"
#include "engine/IGameState.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/PObjEnumerator.h"
#include "engine/PSettings.h"
#include "game/world/IDayCycleCampaign.h"
#include "game/world/NodeAs.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/effects/PEffectServers.h"
#include "render/device/DeviceState.h"
#include "render/shaders/CShader.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

using gameworld::As;

namespace {

// Set by the constructor, so the manager built last is the current one. The destructor clears it
// only if it still points to the manager being destroyed.
PDayCycleManager* g_manager = nullptr;

PGroup* DayLayer(const char* name) {
  PLevel* level = GetCurrentLevel();
  return level != nullptr ? level->GetLayerByName(name) : nullptr;
}

// A missing level, layer or object all come out as null, so callers need only one test.
PObject* DayLayerObject(const char* layer, const char* name) {
  PGroup* group = DayLayer(layer);
  return group != nullptr ? As<PObject>(group->GetObjectByName(name)) : nullptr;
}

PAniPlayer* DayPlayer(const char* name) {
  PGroup* layer = DayLayer(PDayCycleManager::kLayerName);
  PBehaviour* behaviour = layer != nullptr ? layer->GetBehaviourByName(name) : nullptr;
  return As<PAniPlayer>(behaviour);
}

// Targets 4 and 5 take the touch path: mirrors stay at 0, rain draws through FrameMoveTouch, and
// lightning plays no light effect.
bool DayTouchTarget() {
  const int platform = GetSettings()->GetPlatformTarget();
  return platform == 4 || platform == 5;
}

bool DayEditorLevel() { return GameState().PlayingCementLevel(); }

// Used both for the first start and for the return after an effect, so the two cannot pick
// different clips.
const char* DayDefaultClip() {
  return PDayCycleManager::IsFrozenDay() ? "frozenDayCycle" : "dayCycle1";
}

}  // namespace

// --- PDayCycleEffect ---

PNODE_DESCRIPTION(PDayCycleEffect) {
  using T = PDayCycleEffect;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_dayCycleClip, &T::m_dayCycleClip>("DayCycleClip").Listed(0),
      Attr::Int<&T::m_minTimesPerDay, &T::m_minTimesPerDay>("MinTimesPerDay").Listed(1),
      Attr::Int<&T::m_maxTimesPerDay, &T::m_maxTimesPerDay>("MaxTimesPerDay").Listed(2),
      Attr::Float<&T::m_minDuration, &T::m_minDuration>("MinDuration").Listed(3),
      Attr::Float<&T::m_maxDuration, &T::m_maxDuration>("MaxDuration").Listed(4),
      Attr::String<&T::m_charRefName, &T::m_charRefName>("CharRefName").Listed(5),
      Attr::String<&T::m_loopedSFXName, &T::m_loopedSFXName>("LoopedSFXName").Listed(6),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "DayCycleEffect",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PDayCycleEffect);

PDayCycleEffect::PDayCycleEffect() {
  AddVerifiedState("PDayCycleEffect::NOT_PLAYING", NOT_PLAYING);
  AddVerifiedState("PDayCycleEffect::PLAYING", PLAYING);
  AddVerifiedState("PDayCycleEffect::FADE_OUT", FADE_OUT);
  // Activation is tied to PLAYING and deactivation to NOT_PLAYING, so the SetActive(false) that
  // ends a fade also leads to the hiding and the sound stop in OnStateChanged.
  SetActivatedStateIndex(PLAYING);
  SetDeactivatedStateIndex(NOT_PLAYING);
}

PNode* PDayCycleEffect::Clone(PNode* target) {
  // A copy carries no object or sound name, so its PreInitOnce finds no object and its
  // PostInitOnce asks for no voice.
  return PCloneFromRows<PStateMachine>(*this, target, [](PDayCycleEffect&, PDayCycleEffect& copy) {
    copy.m_charRefName = "";
    copy.m_loopedSFXName = "";
  });
}

void PDayCycleEffect::PreInitOnce(PDNode* group) {
  PStateMachine::PreInitOnce(group);
  if (m_charRefName.IsEmpty()) {
    return;
  }
  PObject* object = DayLayerObject(PDayCycleManager::kLayerName, m_charRefName.c_str());
  m_effectObject = object;
  // A char ref has an initial visibility of its own besides the object's current one; both are
  // cleared so that the effect is not seen before its first start.
  if (POCharRef* charRef = object != nullptr ? object->AsCharRef() : nullptr) {
    charRef->SetInitialVisibility(0);
  }
  if (object != nullptr) {
    object->SetVisible(0);
  }
}

void PDayCycleEffect::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  if (!m_loopedSFXName.IsEmpty()) {
    PAudioMaster* audio = GetAudioMaster();
    m_voiceInfo = audio != nullptr ? audio->GetVoiceInfo(m_loopedSFXName.c_str()) : nullptr;
    if (m_voiceInfo == nullptr) {
      PENGINE_ERROR("day-cycle effect '%s': no sound '%s'; it plays silently", GetName(),
                    m_loopedSFXName.c_str());
    }
  }
  // The effect needs a state before the first schedule is built. The second test covers the case
  // where SetActive(false) set none.
  if (GetState() == nullptr) {
    SetActive(false);
    if (GetState() == nullptr) {
      SetStateIndex(NOT_PLAYING);
    }
  }
  // The player stays null unless the object is a char ref whose character has a child of that
  // name. IsFinished counts a null player as finished, so such an effect does not wait for a clip.
  auto* charRef = dynamic_cast<POCharRef*>(m_effectObject.Get());
  PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
  m_aniPlayer =
      character != nullptr ? As<PAniPlayer>(character->GetChildByName("aniPlayer")) : nullptr;
}

void PDayCycleEffect::Start(bool first) {
  m_drivesEnvironment = first;
  SetActive(true);
  // The state is set explicitly as well, because an effect that is still fading out is already
  // active and has to come back to PLAYING.
  SetStateIndex(PLAYING);
  if (first) {
    ApplyEnvironmentClip();
  }
}

void PDayCycleEffect::ReleaseEnvironment() {
  m_drivesEnvironment = false;
  PAniPlayer* player = m_aniPlayer.Get();
  if (player != nullptr && player->GetPlay()) {
    // Only the looping ends: the clip plays on to its end, which is what IsFinished waits for.
    player->SetLoop(false);
  }
}

// Reached from Start for the first effect and from the manager when the driver before it stops.
// The blend speed is set before the clip so that this change already takes four seconds.
void PDayCycleEffect::ApplyEnvironmentClip() {
  if (PAniPlayer* environment = DayPlayer("envAniPlayer")) {
    if (PAniController* control = dynamic_cast<PAniController*>(environment->GetAniControl())) {
      control->SetBlendSpeedInSeconds(4.0f);
    }
    environment->PlayLoopNoRewind(m_dayCycleClip.c_str());
  }
  m_drivesEnvironment = true;
}

bool PDayCycleEffect::IsFinished() {
  PAniPlayer* player = m_aniPlayer.Get();
  return player == nullptr || !player->GetPlay();
}

void PDayCycleEffect::StopSound() {
  if (m_sound != nullptr) {
    m_sound->SetPlay(0);
    m_sound = nullptr;
  }
}

void PDayCycleEffect::OnStateChanged() {
  PStateMachine::OnStateChanged();
  PObject* object = m_effectObject.Get();
  PAniPlayer* player = m_aniPlayer.Get();
  switch (GetStateIndex()) {
    case PLAYING:
      if (object != nullptr) {
        object->SetVisible(1);
      }
      if (player != nullptr) {
        player->SetLoop(true);
        player->SetPlay(true);
      }
      // An effect restarted during its fade still holds its sound and keeps it, with FrameMove
      // raising the volume from where it stood. A newly taken sound begins at volume 0, so it
      // comes in without a jump.
      if (m_voiceInfo != nullptr && m_sound == nullptr) {
        m_sound = m_voiceInfo->GetFreeSoundFX(1);
        if (m_sound != nullptr) {
          m_sound->SetLoop(1);
          m_sound->SetPlay(1);
          m_sound->SetVolume(0.0f);
        }
      }
      break;
    case NOT_PLAYING:
      if (object != nullptr) {
        object->SetVisible(0);
      }
      StopSound();
      break;
    case FADE_OUT:
      if (player != nullptr) {
        player->SetLoop(false);
      }
      // With neither a sound to fade nor a clip to run out there is nothing to wait for, so the
      // effect ends at once.
      if (m_sound == nullptr && player == nullptr) {
        SetActive(false);
      }
      break;
    default:
      break;
  }
}

// The volume moves by dt, so a full fade takes one second either way: at 0.95 with dt 0.1 a
// playing sound is held at 1, and at 0.05 a fading one is held at 0. While a fading sound is still
// audible the method returns early, so the end of the clip is tested only after silence.
void PDayCycleEffect::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (!GetActive()) {
    return;
  }
  const int state = GetStateIndex();
  if (m_sound != nullptr && m_sound->IsPlaying()) {
    float volume = m_sound->GetVolume();
    if (state == PLAYING) {
      m_sound->SetVolume(volume + dt < 1.0f ? volume + dt : 1.0f);
      return;
    }
    if (state != FADE_OUT) {
      return;
    }
    volume = volume - dt > 0.0f ? volume - dt : 0.0f;
    m_sound->SetVolume(volume);
    if (volume > 0.0f) {
      return;
    }
  } else if (state != FADE_OUT) {
    return;
  }
  // Faded out, or the sound has stopped (or there is none): the clip's end ends the effect.
  if (IsFinished()) {
    SetActive(false);
  }
}

// --- PDayCycleManager ---

PNODE_DESCRIPTION(PDayCycleManager) {
  using T = PDayCycleManager;
  static void AppendEffects(T & self, PDayCycleEffect * node) { self.m_effects.Add(node); }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_effects, &AppendEffects>("Effects"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "DayCycleManager",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PDayCycleManager);

PDayCycleManager* GetDayCycleManager() { return g_manager; }

PDayCycleManager::PDayCycleManager() { g_manager = this; }

PNode* PDayCycleManager::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PDayCycleManager::~PDayCycleManager() {
  // FinalCleanup empties m_location, so this deregisters only when that has not run.
  if (PDNode* location = m_location.Get()) {
    location->DeregisterEventIdListener(eStateMachineEvent::eStateChanged, this);
  }
  // Until InitOnce has added the effects to a group the manager owns them; afterwards deleting
  // them here would free the group's children.
  if (!m_effectsAdopted) {
    for (PDayCycleEffect* effect : m_effects) {
      delete effect;
    }
  }
  if (g_manager == this) {
    g_manager = nullptr;
  }
}

bool PDayCycleManager::IsFrozenDay() {
  return DayTouchTarget() && GetSettings()->GetHighEnd() == 0;
}

void PDayCycleManager::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  // Where the node factory does not make the effects' classes (the level editor, whose
  // environment stands still so that no effect would start) the list is not read.
  const PNodeFactory::CreateFilterFn admits = GetNodeFactory()->GetCreateFilter();
  const bool effectsMade = admits("PDayCycleEffect") && admits("PDayCycleRain");
  // Effects already in the list are kept and no file is read. With low memory set none are loaded,
  // and UpdateSchedule starts none either.
  if (GetSettings()->GetLowMem() == 0 && m_effects.GetCount() == 0 && effectsMade) {
    PString binary = GetDataRootPath();
    binary.Append("resources/dayFX.prb");
    PBaseArray<PNode> nodes;
    GetRessourceMaster()->LoadConfig(binary.c_str(), "../media/config/dayFX.xml", nodes, 0);
    for (PNode* node : nodes) {
      if (node != nullptr && node->IsOfType(PDayCycleEffect::s_typeId)) {
        // An accepted node passes into m_effects, while one of another type is deleted here
        // because nothing else would hold it.
        m_effects.Add(static_cast<PDayCycleEffect*>(node));
      } else if (node != nullptr) {
        PENGINE_ERROR("configuration list 'dayFX': %s '%s' is no day-cycle effect; refused",
                      node->GetTypeName(), node->GetName());
        delete node;
      }
    }
  }
  // Without a group the effects stay out of the tree and remain the manager's to delete.
  if (group != nullptr) {
    for (PDayCycleEffect* effect : m_effects) {
      group->AddChild(effect);
      // Added after the group's first pass: the effect runs its own.
      effect->PreInitOnce(group);
    }
    m_effectsAdopted = true;
  }
  m_environmentPlayer = DayPlayer("envAniPlayer");
  m_sunPlayer = DayPlayer("movingSunAniPlayer");
  m_sunLight = DayLayerObject(kLayerName, "sunLight");
  m_shadowLight = DayLayerObject(kLayerName, "shadowLight");
  m_lightTransform = DayLayerObject(kLayerName, "lightTransform");
  // The lights' matrices are taken once as a fixed base. UpdateLights multiplies from these each
  // frame; starting from the light's current matrix would add each frame's turn to the last.
  if (PObject* light = m_sunLight.Get()) {
    m_sunLightMatrix = light->GetWorldMatrix();
  }
  if (PObject* light = m_shadowLight.Get()) {
    m_shadowLightMatrix = light->GetWorldMatrix();
  }
  if (PLevelLocation* location = GetLevelLocation()) {
    location->RegisterEventIdListener(eStateMachineEvent::eStateChanged, this);
    m_location = location;
  }
}

void PDayCycleManager::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  PAniPlayer* sun = m_sunPlayer.Get();
  PAniPlayer* environment = m_environmentPlayer.Get();
  const bool frozen = IsFrozenDay();
  if (sun != nullptr) {
    sun->SetClipByName(frozen ? "frozenDayCycle2" : "dayCycle");
  }
  // The sun's clip is chosen before the time is set, so the time applies to that clip. The
  // environment gets its time here too, and the later PlayLoopNoRewind does not send it back to
  // the start.
  SetDayTime(DayCycleCampaign().GetStoredDayTime());
  if (sun != nullptr && environment != nullptr) {
    sun->SetFramesPerSecond(environment->GetFramesPerSecond());
  }
  if (sun != nullptr) {
    // A day paused before it starts (the editor's noon) stays paused.
    sun->SetPause(DayEditorLevel() || m_paused);
    // Both players get the same clip duration, so an equal fraction on each means the same time of
    // day.
    sun->SetClipDuration(kDayLength);
  }
  if (environment != nullptr) {
    environment->SetClipDuration(kDayLength);
    environment->PlayLoopNoRewind(DayDefaultClip());
  }
  StartPlayers();
  // Taken before the first update so that records lying before the stored time do not count as
  // just passed: a day resumed at second 300 does not start an effect due at second 200.
  m_lastDayTime = GetDayTime();
  BuildSchedule();
  SetActive(true);
}

// Runs at set-up and again when the level location enters state 1. The pause is applied afresh
// here, so a restart does not set a paused environment going.
void PDayCycleManager::StartPlayers() {
  PAniPlayer* sun = m_sunPlayer.Get();
  PAniPlayer* environment = m_environmentPlayer.Get();
  if (environment != nullptr) {
    environment->SetPause(DayEditorLevel() || m_paused);
    environment->SetLoop(true);
    environment->SetPlay(true);
  }
  if (sun != nullptr) {
    sun->SetLoop(true);
    sun->SetPlay(true);
  }
}

int PDayCycleManager::OnEvent(int groupId, int eventId, PDNode* sender,
                              PEventParameter* parameter) {
  // The cast is valid because the sender has just been compared with the level location itself.
  // The event goes on to the base in every case.
  if (eventId == eStateMachineEvent::eStateChanged && sender != nullptr &&
      sender == GetLevelLocation() && static_cast<PLevelLocation*>(sender)->GetStateIndex() == 1) {
    StartPlayers();
  }
  return PStateMachine::OnEvent(groupId, eventId, sender, parameter);
}

void PDayCycleManager::FinalCleanup() {
  PStateMachine::FinalCleanup();
  // The time saved here is what PostInitOnce reads back through the campaign, so the next day goes
  // on from this point.
  DayCycleCampaign().StoreDayTime(GetDayTime());
  if (PDNode* location = m_location.Get()) {
    location->DeregisterEventIdListener(eStateMachineEvent::eStateChanged, this);
  }
  // Emptied so that the destructor does not deregister a second time.
  m_location = nullptr;
}

void PDayCycleManager::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  UpdateSchedule();
  UpdateLights();
}

float PDayCycleManager::GetDayTime() const {
  const PAniPlayer* sun = m_sunPlayer.Get();
  // The player's time is a fraction of the clip: 0.25 means a quarter of kDayLength. Without a sun
  // the last value set is returned, so the day stands still.
  return sun != nullptr ? sun->GetTime() * kDayLength : m_dayTime;
}

void PDayCycleManager::SetDayTime(float seconds) {
  m_dayTime = seconds;
  if (PAniPlayer* sun = m_sunPlayer.Get()) {
    sun->SetTime(seconds / kDayLength);
  }
  // While an effect is listed as playing, the environment player belongs to that effect's clip and
  // its time is left alone. RestoreEnvironment brings it back into step with the sun.
  if (PAniPlayer* environment = m_environmentPlayer.Get();
      environment != nullptr && m_playing.GetCount() == 0) {
    environment->SetTime(seconds / kDayLength);
  }
}

void PDayCycleManager::SetDayPaused(bool paused) {
  // Remembered so that StartPlayers keeps the pause, and so that a pause set before the players
  // are found still counts.
  m_paused = paused;
  for (PAniPlayer* player : {m_sunPlayer.Get(), m_environmentPlayer.Get()}) {
    if (player != nullptr) {
      player->SetPause(paused);
    }
  }
}

void PDayCycleManager::BuildSchedule() {
  m_schedule.clear();
  // The effects start the day anew: none plays, and the environment has its day clip back.
  const bool wasDriven = m_playing.GetCount() > 0;
  m_playing.Clear();
  if (wasDriven) {
    RestoreEnvironment();
  }
  for (PDayCycleEffect* effect : m_effects) {
    effect->SetStateIndex(PDayCycleEffect::NOT_PLAYING);
    // The added 1 lets the maximum itself be drawn. A draw of 0 leaves the effect out for this
    // day.
    const int n = RandomInt(effect->GetMinTimesPerDay(), effect->GetMaxTimesPerDay() + 1);
    if (n <= 0) {
      continue;
    }
    // Each occurrence gets an equal slot of the window, which spreads them over the day. In a slot
    // of 100 seconds a duration of 30 leaves the first 70 for the start, so the effect ends inside
    // its slot and cannot overlap its own next occurrence. This needs durations no longer than the
    // slot.
    const float slot = kWindow / float(n);
    for (int j = 0; j < n; ++j) {
      const float duration = RandomFloat(effect->GetMinDuration(), effect->GetMaxDuration());
      const float slotStart = kFirstSecond + float(j) * slot;
      const float start = RandomFloat(slotStart, slotStart + slot - duration);
      m_schedule.push_back(SDayCycleSchedule{start, start + duration, effect});
    }
  }
}

void PDayCycleManager::UpdateSchedule() {
  PAniPlayer* environment = m_environmentPlayer.Get();
  const bool run =
      (environment == nullptr || !environment->GetPause()) && GetSettings()->GetLowMem() == 0;
  const float now = GetDayTime();
  // Time that runs backwards means the day has wrapped, or that an earlier time was set. A new day
  // is drawn even while the schedule is paused. If effects were playing, BuildSchedule resets the
  // environment from the sun, which is why the sun is set to 0 first.
  if (m_lastDayTime > now) {
    if (PAniPlayer* sun = m_sunPlayer.Get()) {
      sun->SetTime(0.0f);
    }
    if (environment != nullptr && m_playing.GetCount() == 0) {
      environment->SetTime(0.0f);
    }
    BuildSchedule();
    m_lastDayTime = now;
    return;
  }
  if (run) {
    const float last = m_lastDayTime;
    for (std::size_t i = 0; i < m_schedule.size(); ++i) {
      const SDayCycleSchedule record = m_schedule[i];
      // A record counts when its time lies after the last frame and not after this one. A start at
      // 50 fires in the frame from 49.9 to 50 and not in the next, where the last time is already
      // 50.
      if (last < record.start && record.start <= now) {
        StartEffect(record.effect);
      } else if (last < record.end && record.end <= now) {
        StopEffect(record.effect);
      }
    }
  }
  // Moved on even when nothing may run, so records passed in that time are dropped and do not all
  // fire later.
  m_lastDayTime = now;
}

void PDayCycleManager::UpdateLights() {
  PObject* transform = m_lightTransform.Get();
  if (transform == nullptr) {
    return;
  }
  // One world matrix turns both lights, so they keep their positions relative to each other.
  const PMatrix& world = transform->GetWorldMatrix();
  PMatrix local;
  if (PObject* light = m_shadowLight.Get()) {
    light->SetLocalMatrix(MatrixMultiply4x4(world, m_shadowLightMatrix, local));
  }
  if (PObject* light = m_sunLight.Get()) {
    light->SetLocalMatrix(MatrixMultiply4x4(world, m_sunLightMatrix, local));
  }
}

void PDayCycleManager::StartEffect(PDayCycleEffect* effect) {
  if (effect == nullptr) {
    return;
  }
  // An effect without a clip of its own stays out of m_playing, so it neither drives the
  // environment nor stops another effect from being first.
  if (effect->GetDayCycleClip().IsEmpty()) {
    effect->Start(false);
    return;
  }
  // Read before the effect is added; afterwards the list would never be empty.
  const bool first = m_playing.GetCount() == 0;
  m_playing.Add(effect);
  effect->Start(first);
}

void PDayCycleManager::StopEffect(PDayCycleEffect* effect) {
  if (effect == nullptr) {
    return;
  }
  // Only entry 0 drives the environment. With A and B playing, stopping B gives index 1 and
  // changes nothing for A; stopping A moves B to the front and its clip takes over. When the last
  // one stops, the day clip returns. Index -1 means the effect was not listed, so the environment
  // is left as it is.
  const int index = m_playing.IndexOf(effect);
  if (index >= 0) {
    m_playing.RemoveAt(index);
  }
  effect->FadeOut();
  if (index != 0) {
    return;
  }
  if (m_playing.GetCount() > 0) {
    effect->ReleaseEnvironment();
    m_playing[0]->ApplyEnvironmentClip();
  } else {
    RestoreEnvironment();
  }
}

void PDayCycleManager::RestoreEnvironment() {
  PAniPlayer* environment = m_environmentPlayer.Get();
  if (environment == nullptr) {
    return;
  }
  environment->PlayLoopNoRewind(DayDefaultClip());
  // The player's time was not kept in step with the day while an effect held it, so it is taken
  // from the sun again.
  if (PAniPlayer* sun = m_sunPlayer.Get()) {
    environment->SetTime(sun->GetTime());
  }
}

// --- PDayCycleRain ---

PNODE_PLAIN_DEFINE(PDayCycleRain, PDayCycleEffect, "DayCycleRain");

// One value for all rain and lightning effects, made at the first call. A rain that follows
// another therefore goes on from the current wetness and does not begin dry.
PMtargetValue& PDayCycleRain::GetIntensity() {
  static PMtargetValue intensity = [] {
    PMtargetValue value;
    value.SetRate(kIntensityRate);
    value.SetValue(0.0f, 1);
    return value;
  }();
  return intensity;
}

void PDayCycleRain::PreInitOnce(PDNode* group) {
  PDayCycleEffect::PreInitOnce(group);
  if (DayEditorLevel()) {
    return;
  }
  PObject* object = DayLayerObject("commonMissionLayer", "rainyBackgroundCamera");
  // The colour the touch path blends toward comes from the background camera of the mission layer;
  // if that is missing, m_rainyColour keeps the value it had.
  if (auto* camera = object != nullptr ? dynamic_cast<PCamera*>(object->GetShape()) : nullptr) {
    m_rainyColour = camera->GetBackgroundColor();
  }
}

void PDayCycleRain::PostInitOnce(PDNode* group) {
  PDayCycleEffect::PostInitOnce(group);
  PLevelCharacters* characters = GetCurrentLevelCharacters();
  PCharacter* sky = characters != nullptr ? characters->GetCharacterByName("skyCube") : nullptr;
  m_skyRing = sky != nullptr ? As<PObject>(sky->GetObjectByName("mirrorSkyRing1")) : nullptr;
  // Hidden until the touch path shows it in wet weather.
  if (PObject* ring = m_skyRing.Get()) {
    ring->SetVisible(0);
  }
}

void PDayCycleRain::OnStateChanged() {
  PDayCycleEffect::OnStateChanged();
  // Only the target changes here; the value moves toward it in FrameMove, so rain comes and goes
  // gradually.
  GetIntensity().SetTarget(GetStateIndex() == PLAYING ? 1.0f : 0.0f);
  PVec4 current{};
  PVec4 initial{};
  // The background as it is when the rain starts becomes the dry end of the blend.
  if (GetStateIndex() == PLAYING && !DayEditorLevel() &&
      DayCycleCampaign().GetActionBackgroundColours(current, initial)) {
    m_normalColour = current;
  }
}

void PDayCycleRain::FinalCleanup() {
  // Wetness is shader state outside this node and would stay after the effect is gone.
  SetShaderWetness(0.0f);
  m_combinerMaterials.Clear();
  PDayCycleEffect::FinalCleanup();
}

void PDayCycleRain::OnDeactivate() {
  PDayCycleEffect::OnDeactivate();
  // The same values FrameMove writes in dry weather, so mirrors do not keep their rain setting.
  g_DeviceState.mirrors = DayTouchTarget() ? 0 : 1;
}

bool PDayCycleRain::IsFinished() {
  const PMtargetValue& intensity = GetIntensity();
  // The end of the clip is not enough: the intensity must also be within 0.01 of its target, or
  // the wetness would be cut off partway.
  return std::fabs(intensity.GetValue() - intensity.GetTarget()) <= 0.01f &&
         PDayCycleEffect::IsFinished();
}

// Picks the rain that moves the shared intensity, so that a second one in the list does not apply
// the same dt again. With a fog and two rains playing in that order, the first rain finds itself
// and returns true, while the second meets the first and returns false. Without a manager there is
// no list to consult, and the rain drives itself.
bool PDayCycleRain::DrivesRain() const {
  if (GetDrivesEnvironment()) {
    return true;
  }
  PDayCycleManager* manager = GetDayCycleManager();
  if (manager == nullptr) {
    return true;
  }
  const PBaseArray<PDayCycleEffect>& playing = manager->GetPlayingEffects();
  for (PDayCycleEffect* effect : playing) {
    if (effect == this) {
      return true;
    }
    if (effect->IsRainType()) {
      return false;
    }
  }
  // Out of the list with no rain in it: a fading rain brings the intensity down, even when
  // nothing else plays (else it would stay wet and never finish).
  return playing.GetCount() > 0 || GetStateIndex() == FADE_OUT;
}

void PDayCycleRain::FrameMove(float dt) {
  PDayCycleEffect::FrameMove(dt);
  if (GetStateIndex() == PLAYING) {
    PObject* object = m_effectObject.Get();
    if (PAniPlayer* player = m_aniPlayer.Get()) {
      player->SetLoop(true);
      player->SetPlay(true);
    }
    PCameraMaster* cameras = GetCameraMaster();
    PCamera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    PObject* eyeObject = camera != nullptr ? camera->GetOwnerObject() : nullptr;
    if (object != nullptr && eyeObject != nullptr) {
      object->SetVisible(1);
      const PVec3 eye = eyeObject->GetWorldPositionValue();
      PVec3 lookAt{};
      camera->GetLookAtPoint(lookAt);
      PVec3 toward{lookAt.x - eye.x, lookAt.y - eye.y, lookAt.z - eye.z};
      const float length =
          std::sqrt(toward.x * toward.x + toward.y * toward.y + toward.z * toward.z);
      // When the eye and the look-at point coincide the direction stays zero, which avoids a
      // division by zero; the object then sits straight above the eye.
      if (length > 0.0f) {
        toward = PVec3{toward.x / length, toward.y / length, toward.z / length};
      }
      // Keeps the rain in front of the camera, 2.5 units along the view and 1 up: from an eye at
      // (0, 2, 0) looking along +z it lands at (0, 3, 2.5).
      object->SetPosition(
          PVec3{eye.x + 2.5f * toward.x, eye.y + 2.5f * toward.y + 1.0f, eye.z + 2.5f * toward.z});
    }
  }
  // Everything below writes shared state, so a rain that is not driving stops here.
  if (!DrivesRain()) {
    return;
  }
  PMtargetValue& intensity = GetIntensity();
  intensity.Update(dt);
  // The base's FrameMove may have ended the effect in this very call, so activity is tested again
  // and the wetness then goes to 0.
  const bool wet = GetActive() && intensity.GetValue() > 0.0f;
  SetShaderWetness(wet ? kWetness * intensity.GetValue() : 0.0f);
  if (!DayTouchTarget()) {
    g_DeviceState.mirrors = wet && GetSettings()->GetPlatformTarget() != 2 ? 2 : 1;
    return;
  }
  g_DeviceState.mirrors = 0;
  FrameMoveTouch(wet);
}

void PDayCycleRain::FrameMoveTouch(bool wet) {
  const PMtargetValue& intensity = GetIntensity();
  const float value = intensity.GetValue();
  if (PObject* ring = m_skyRing.Get()) {
    ring->SetVisible(wet ? 1 : 0);
    PShape* shape = wet ? ring->GetShape() : nullptr;
    if (PMaterial* material = shape != nullptr ? shape->GetMainMaterial() : nullptr) {
      material->SetTransparency(value);
    }
  }
  // The materials are gathered once, at the first touch frame, and the walk is not repeated.
  if (!m_combinerCollected) {
    m_combinerCollected = true;
    CollectCombinerMaterials();
  }
  const bool changing = std::fabs(value - intensity.GetTarget()) > 0.01f;
  // One more write follows the last changing frame, so the materials get a value within 0.01 of
  // the target and are then left alone.
  if (changing || m_wasChanging) {
    for (int i = 0; i < m_combinerMaterials.GetCount(); ++i) {
      if (PMaterial* material = m_combinerMaterials.Get(i)) {
        material->SetTransparency(kCombinerTransparency * value);
      }
    }
  }
  m_wasChanging = changing;
  PVec4 current{};
  PVec4 initial{};
  if (DayEditorLevel() || !DayCycleCampaign().GetActionBackgroundColours(current, initial)) {
    return;
  }
  // Once the rain no longer plays, the blend runs back to the initial colour and not to the one
  // captured at its start.
  if (GetStateIndex() != PLAYING) {
    m_normalColour = initial;
  }
  const PVec4& normal = m_normalColour;
  const PVec4& rainy = m_rainyColour;
  // The intensity is the share of the rainy colour: at 0.25 each channel lies a quarter of the way
  // from normal to rainy.
  DayCycleCampaign().SetActionBackgroundColour(
      PVec4{normal.x + value * (rainy.x - normal.x), normal.y + value * (rainy.y - normal.y),
            normal.z + value * (rainy.z - normal.z), normal.w + value * (rainy.w - normal.w)});
}

void PDayCycleRain::CollectCombinerMaterials() {
  m_combinerMaterials.Clear();
  PLevelCharacters* characters = GetCurrentLevelCharacters();
  PCharacter* combiner =
      characters != nullptr ? characters->GetCharacterByName(kCombinerCharacter) : nullptr;
  PObjEnumeratorOf<PObject> walk;
  walk.Start(combiner != nullptr ? combiner->GetRootObject() : nullptr);
  while (PObject* object = walk.NextNode()) {
    PShape* shape = object->GetShape();
    // Shapes drawn after the level's own (priority above 100) only when they are decals.
    if (shape == nullptr || (shape->GetRenderPriority() > 100 && shape->GetIsDecalMesh() == 0)) {
      continue;
    }
    PMaterial* material = shape->GetMainMaterial();
    // Shapes may share a material; listing it once saves setting its transparency again for each
    // shape.
    if (material != nullptr && !m_combinerMaterials.Contains(material)) {
      m_combinerMaterials.Add(material);
    }
  }
}

// --- PDayCycleLightning ---

PNODE_DESCRIPTION(PDayCycleLightning) {
  using T = PDayCycleLightning;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_minDurationBetween, &T::m_minDurationBetween>("MinDurationBetween")
          .Listed(0),
      Attr::Float<&T::m_maxDurationBetween, &T::m_maxDurationBetween>("MaxDurationBetween")
          .Listed(1),
      Attr::StringList<&T::m_thunderSFX, &T::m_thunderSFX>("ThunderSFX").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "DayCycleLightning",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PDayCycleLightning);

PNode* PDayCycleLightning::Clone(PNode* target) {
  return PCloneFromRows<PDayCycleRain>(*this, target);
}

void PDayCycleLightning::PostInitOnce(PDNode* group) {
  PDayCycleRain::PostInitOnce(group);
  FindLightServer();
  if (m_thunderSFX.GetCount() > 0) {
    PAudioMaster* audio = GetAudioMaster();
    // Only the first name of the list is used. Without a voice the effect still flashes.
    m_thunder = audio != nullptr ? audio->GetVoiceInfo(m_thunderSFX[0].c_str()) : nullptr;
    if (m_thunder != nullptr) {
      m_thunder->CreateSoundFXs();
    } else {
      PENGINE_ERROR("lightning '%s': no thunder '%s'; it flashes silently", GetName(),
                    m_thunderSFX[0].c_str());
    }
  }
}

PDNode* PDayCycleLightning::FindLightServer() {
  // A server that was not found is looked up again at the next call, so one that appears after
  // set-up is still picked up.
  if (m_lightServer.Get() == nullptr) {
    PGroup* layer = DayLayer("commonFXLayer");
    // A behaviour of the layer, not an object.
    m_lightServer = layer != nullptr ? layer->GetBehaviourByName(kLightServerName) : nullptr;
  }
  return m_lightServer.Get();
}

void PDayCycleLightning::OnStateChanged() {
  PDayCycleRain::OnStateChanged();
  // Any state change that leaves the effect active flashes at once, so a storm opens with
  // lightning and Flash sets the first waiting time.
  if (GetActive()) {
    Flash();
  }
}

void PDayCycleLightning::FrameMove(float dt) {
  PDayCycleRain::FrameMove(dt);
  if (GetStateIndex() != PLAYING) {
    return;
  }
  // The timer runs only while playing. With 0.02 seconds left and dt 0.05 it falls to -0.03 and
  // flashes; the overshoot is dropped because Flash draws a new wait.
  m_timeToFlash -= dt;
  if (m_timeToFlash <= 0.0f) {
    Flash();
  }
}

void PDayCycleLightning::Flash() {
  PVec3 at{0.0f, 0.0f, 0.0f};
  // The flash falls at a random point above the walkable rectangle, or above the origin when the
  // gameplay gives none, at a height between 23 and 33.
  if (auto* action = dynamic_cast<PPlaceItemsAction*>(GetPlaceItemsGameplay())) {
    const PBoundingBox& box = action->GetWalkableRectangle();
    at = PVec3{RandomFloat(box.GetMin().x, box.GetMax().x), 0.0f,
               RandomFloat(box.GetMin().z, box.GetMax().z)};
  }
  at.y = RandomFloat(23.0f, 33.0f);
  m_lastFlash = at;
  ++m_flashes;
  if (!DayTouchTarget()) {
    if (auto* server = dynamic_cast<PSpecialFXCharServer*>(FindLightServer())) {
      server->PlayEffectVecQuat(at, PQuat{0.0f, 0.0f, 0.0f, 1.0f});
    }
  }
  if (m_thunder != nullptr) {
    // If every sound of the voice is taken the thunder is left out, but the flash still counts and
    // the timer is still set.
    if (PSoundFX* thunder = m_thunder->GetFreeSoundFX(0)) {
      thunder->SetPosition(at);
      if (!thunder->IsPlaying()) {
        thunder->SetPlay(1);
      }
    }
  }
  m_timeToFlash = RandomFloat(m_minDurationBetween, m_maxDurationBetween);
}

// Fog adds no methods here and runs wholly on the base effect's states, clip and sound.
PNODE_PLAIN_DEFINE(PDayCycleFog, PDayCycleEffect, "DayCycleFog");
