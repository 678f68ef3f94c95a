#pragma once
#include "anim/play/PAniPlayer.h"
#include "scene/nodes/PObject.h"
#include <vector>

#include "core/PBaseArray.h"
#include "core/PMatrix.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PNodePlain.h"
#include "engine/PStateMachine.h"
#include "gfx/PMaterial.h"
#include "render/paths/PMtargetValue.h"
#include "scene/nodes/PNodeHandleArray.h"

// The day cycle of a mission level and its weather and mood effects.

class PGroup;
class PSoundFX;
class PSpecialFXCharServer;
class PVoiceInfo;

// One effect of the day cycle: how often and how long it plays, the environment clip it
// drives, an object of "commonLayer" it shows and a looped sound that fades in and out.
class PDayCycleEffect : public PStateMachine {
  PNODE_CLASS(PDayCycleEffect, PStateMachine)

 public:
  enum { NOT_PLAYING = 0, PLAYING = 1, FADE_OUT = 2 };

  PDayCycleEffect();
  // The clip, counts and durations; the object and the sound are not copied.
  PNode* Clone(PNode* target) override;
  // The effect object is taken and hidden.
  void PreInitOnce(PDNode* group) override;
  // The voice info and the object's animation player; NOT_PLAYING unless a state is set.
  void PostInitOnce(PDNode* group) override;
  // The sound's fade in PLAYING and out in FADE_OUT, ending in NOT_PLAYING.
  void FrameMove(float dt) override;
  void OnStateChanged() override;

  // The environment player blends into DayCycleClip over 4 s, looping.
  virtual void ApplyEnvironmentClip();
  // True unless the object's animation player plays.
  virtual bool IsFinished();
  // Rain and lightning share the rain state.
  virtual bool IsRainType() const { return false; }

  // Called by the day cycle manager.
  void Start(bool first);
  void FadeOut() { SetStateIndex(FADE_OUT); }
  void ReleaseEnvironment();

  const PString& GetDayCycleClip() const { return m_dayCycleClip; }
  int GetMinTimesPerDay() const { return m_minTimesPerDay; }
  int GetMaxTimesPerDay() const { return m_maxTimesPerDay; }
  float GetMinDuration() const { return m_minDuration; }
  float GetMaxDuration() const { return m_maxDuration; }
  void SetTimesPerDay(int minimum, int maximum) {
    m_minTimesPerDay = minimum;
    m_maxTimesPerDay = maximum;
  }
  void SetDurations(float minimum, float maximum) {
    m_minDuration = minimum;
    m_maxDuration = maximum;
  }
  void SetDayCycleClip(const char* clip) { m_dayCycleClip = clip; }
  void SetCharRefName(const char* name) { m_charRefName = name; }
  void SetLoopedSFXName(const char* name) { m_loopedSFXName = name; }
  bool GetDrivesEnvironment() const { return m_drivesEnvironment; }
  PObject* GetEffectObject() const { return m_effectObject.Get(); }
  PSoundFX* GetSoundFX() const { return m_sound; }
  PAniPlayer* GetEffectPlayer() const { return m_aniPlayer.Get(); }

 protected:
  PNodeHandle<PObject> m_effectObject;
  PNodeHandle<PAniPlayer> m_aniPlayer;

 private:
  friend struct PNodeDescriptionOf<PDayCycleEffect>;
  void StopSound();

  PString m_dayCycleClip;
  int m_minTimesPerDay = 1;
  int m_maxTimesPerDay = 1;
  float m_minDuration = 5.0f;
  float m_maxDuration = 25.0f;
  PString m_charRefName;
  PString m_loopedSFXName;
  PVoiceInfo* m_voiceInfo = nullptr;
  PSoundFX* m_sound = nullptr;
  bool m_drivesEnvironment = false;
};

// One occurrence of an effect in the day: from start to end, in seconds of the day.
struct SDayCycleSchedule {
  float start;
  float end;
  PDayCycleEffect* effect;
};

// Runs the time of day and schedules its effects. The day lasts kDayLength seconds on the
// players "envAniPlayer" and "movingSunAniPlayer" of the layer "commonLayer"; the sun and
// shadow lights follow "lightTransform". One live manager (GetDayCycleManager).
class PDayCycleManager : public PStateMachine {
  PNODE_CLASS(PDayCycleManager, PStateMachine)

 public:
  static constexpr float kDayLength = 300.0f;
  static constexpr const char* kLayerName = "commonLayer";
  // The window of the day the effects play in.
  static constexpr float kFirstSecond = 5.0f;
  static constexpr float kWindow = 290.0f;

  PDayCycleManager();
  ~PDayCycleManager() override;
  PNode* Clone(PNode* target) override;
  // The effects ("dayFX", unless memory is low) join the group; the layer's players and lights.
  void InitOnce(PDNode* group) override;
  // The day starts at the stored time; the players play; the first schedule.
  void PostInitOnce(PDNode* group) override;
  // The day time goes to the campaign for the next level.
  void FinalCleanup() override;
  void FrameMove(float dt) override;
  // The level location's BRIEFING restarts the players.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // The day time in seconds: the sun player's time of the day, else the time last set.
  float GetDayTime() const;
  // The sun player (and the environment player while no effect plays) at seconds of the day.
  void SetDayTime(float seconds);
  // Both players paused or going on.
  void SetDayPaused(bool paused);
  bool GetDayPaused() const { return m_paused; }

  void BuildSchedule();
  void UpdateSchedule();
  void UpdateLights();
  void StartEffect(PDayCycleEffect* effect);
  void StopEffect(PDayCycleEffect* effect);
  // Both players play, looping; the environment player paused in a played editor level.
  void StartPlayers();

  // A frozen day: a touch target without a high-end device.
  static bool IsFrozenDay();

  // Appends an effect that the manager owns until it joins a group.
  void AddEffect(PDayCycleEffect* effect) { m_effects.Add(effect); }
  const PBaseArray<PDayCycleEffect>& GetEffects() const { return m_effects; }
  const std::vector<SDayCycleSchedule>& GetSchedule() const { return m_schedule; }
  const PBaseArray<PDayCycleEffect>& GetPlayingEffects() const { return m_playing; }
  PAniPlayer* GetEnvironmentPlayer() const { return m_environmentPlayer.Get(); }
  PAniPlayer* GetSunPlayer() const { return m_sunPlayer.Get(); }

 private:
  friend struct PNodeDescriptionOf<PDayCycleManager>;
  // The environment player back on its default clip at the sun's time.
  void RestoreEnvironment();

  PBaseArray<PDayCycleEffect> m_effects;
  // The effects were given to the owning group, which deletes them.
  bool m_effectsAdopted = false;
  PNodeHandle<PAniPlayer> m_environmentPlayer;
  PNodeHandle<PAniPlayer> m_sunPlayer;
  PNodeHandle<PObject> m_sunLight;
  PNodeHandle<PObject> m_shadowLight;
  PNodeHandle<PObject> m_lightTransform;
  PMatrix m_sunLightMatrix;
  PMatrix m_shadowLightMatrix;
  PNodeHandle<PDNode> m_location;
  std::vector<SDayCycleSchedule> m_schedule;
  PBaseArray<PDayCycleEffect> m_playing;
  float m_lastDayTime = 0.0f;
  float m_dayTime = 0.0f;
  bool m_paused = false;
};

// The live day cycle manager, or null.
PDayCycleManager* GetDayCycleManager();

// Rain: the shared rain intensity (0..1 at 0.25 per second) drives the reflections of the
// materials and the background colour; its object stays just in front of the camera.
class PDayCycleRain : public PDayCycleEffect {
  PNODE_CLASS(PDayCycleRain, PDayCycleEffect)

 public:
  static constexpr float kIntensityRate = 0.25f;

  PNode* Clone(PNode* target) override;
  // The rainy background colour of "rainyBackgroundCamera" (not in a played editor level).
  void PreInitOnce(PDNode* group) override;
  // The sky ring "mirrorSkyRing1" of "skyCube" hidden.
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  void OnDeactivate() override;
  void OnStateChanged() override;
  bool IsFinished() override;
  bool IsRainType() const override { return true; }

  // The shader wetness back to dry.
  void FinalCleanup() override;

  // The shader wetness at full intensity.
  static constexpr float kWetness = 0.4f;
  // The level character whose materials the rain fades on touch targets.
  static constexpr const char* kCombinerCharacter = "combiner";
  // The combiner's materials' transparency at full intensity (touch targets).
  static constexpr float kCombinerTransparency = 0.3f;

  // The intensity all rains share.
  static PMtargetValue& GetIntensity();
  const PVec4& GetRainyColour() const { return m_rainyColour; }
  // The action level location's colour the rain blends from.
  const PVec4& GetNormalColour() const { return m_normalColour; }
  int GetCombinerMaterialCount() const { return m_combinerMaterials.GetCount(); }

 private:
  // Whether this rain moves the shared state this frame.
  bool DrivesRain() const;
  // The touch targets' share of the frame: the sky ring, the combiner's materials and the
  // background colour follow the intensity.
  void FrameMoveTouch(bool wet);
  void CollectCombinerMaterials();

  PVec4 m_rainyColour{0.0f, 0.0f, 0.0f, 1.0f};
  PVec4 m_normalColour{0.0f, 0.0f, 0.0f, 1.0f};
  PNodeHandle<PObject> m_skyRing;
  PNodeHandleArray<PMaterial> m_combinerMaterials;
  bool m_combinerCollected = false;
  bool m_wasChanging = false;
};

// A rain that throws lightning flashes with thunder at random pauses while it plays.
class PDayCycleLightning : public PDayCycleRain {
  PNODE_CLASS(PDayCycleLightning, PDayCycleRain)

 public:
  static constexpr const char* kLightServerName = "lightFX|specialFXCharServer";

  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  void OnStateChanged() override;

  // A flash at a random point above the walkable area, with thunder; the next one is drawn.
  void Flash();
  int GetFlashCount() const { return m_flashes; }
  float GetTimeToFlash() const { return m_timeToFlash; }
  const PVec3& GetLastFlashPosition() const { return m_lastFlash; }
  void SetDurationsBetween(float minimum, float maximum) {
    m_minDurationBetween = minimum;
    m_maxDurationBetween = maximum;
  }
  void AddThunderSFX(const char* name) { m_thunderSFX.Add(name); }
  // The light effect server (a behaviour of "commonFXLayer"), looked up again while not found:
  // the layer comes with the mission, after the day's own layer.
  PDNode* FindLightServer();

 private:
  friend struct PNodeDescriptionOf<PDayCycleLightning>;
  float m_minDurationBetween = 0.5f;
  float m_maxDurationBetween = 5.0f;
  PStringArray m_thunderSFX;
  PNodeHandle<PDNode> m_lightServer;
  PVoiceInfo* m_thunder = nullptr;
  float m_timeToFlash = 0.0f;
  int m_flashes = 0;
  PVec3 m_lastFlash{0.0f, 0.0f, 0.0f};
};

// Fog.
PNODE_PLAIN_CLASS(PDayCycleFog, PDayCycleEffect, PDayCycleEffect);
