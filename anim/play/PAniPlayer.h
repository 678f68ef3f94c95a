#pragma once
#include "anim/PAniClip.h"
#include "anim/control/PAniController.h"
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PGroup.h"

// Plays the clips of one animation controller over a normalised clip time (0 the clip's first
// frame, 1 its last): each frame it advances the time by the step times a speed from the
// clip, loops, turns or stops at the ends of its range with "clipEnd" to its listeners, has
// the controller evaluate the clip (plainly, cross-faded with a blend clip, or into the blend
// slots for a mixer) and fires the clip's timed events. A new player is inactive; it plays
// while its behaviour is active. Main thread only.
class PAniPlayer : public PBehaviour, public PAniClipSource {
  PNODE_CLASS(PAniPlayer, PBehaviour)

 public:
  // Flag bit: the player advances while the game is paused.
  static constexpr int kFlagMoveWhilePaused = 4;

  PAniPlayer();

  // A new player of the same name when no target is given; the behaviour part and every
  // playing value (see the .cpp); the controller is not copied.
  PNode* Clone(PNode* target) override;
  // The behaviour's clean-up, then the controller is forgotten.
  void FinalCleanup() override;
  // The behaviour's pass, then ResolveController.
  void InitOnce(PDNode* group) override;
  void FrameMove(float dt) override;

  // Time := PreviousTime := StartTime and the clip evaluated there; blending is left as it is,
  // so a changed clip cross-fades.
  virtual void Rewind();
  // As Rewind, with the controller's blending off for that evaluation.
  virtual void RewindWithoutBlending();
  // PreviousTime := Time, Time := EndTime, evaluated there without blending.
  virtual void WindUp();
  // The behaviour's SetActive.
  virtual void SetPlay(bool on);
  // Without a controller: the first of the parent group's controllers named AniControlTarget
  // ("aniControl" when empty), bound when found.
  virtual void ResolveController();

  // Stores the controller and binds it when not null.
  void SetAniControl(PAniController* controller);
  PAniController* GetAniControl() const { return m_aniControl.Get(); }
  void SetAniControlTarget(const char* name) { m_aniControlTarget = name; }
  const PString& GetAniControlTarget() const { return m_aniControlTarget; }
  // A true flag sets frame-move mode 2; a false one changes nothing.
  void SetMoveAlways(bool on);
  bool GetMoveAlways() const { return GetFrameMoveModeIndex() == kFrameMoveFirst2; }
  void SetPause(bool on) { m_pause = on ? 1 : 0; }
  bool GetPause() const { return m_pause != 0; }
  // The controller's clip count; 0 without a controller.
  int GetClipCount() const;
  // The controller's blending switch; nothing without a controller.
  void SetBlending(bool on);
  // PreviousTime := Time, Time := t; nothing is evaluated.
  void SetTime(float t);
  float GetTime() const { return m_time; }
  float GetPreviousTime() const { return m_previousTime; }
  void SetLevelTimeTriggered(bool on) { m_levelTimeTriggered = on ? 1 : 0; }
  bool GetLevelTimeTriggered() const { return m_levelTimeTriggered != 0; }
  // The clip found by name (then name + "Source"); nothing when none or the current one.
  void SetClipByName(const char* name);
  // Nothing when equal; else stored and bound when a controller is set.
  void SetClip(int index);
  int GetClip() const { return m_clip; }
  // The current clip's name; "" without a controller or outside the clip list.
  const char* GetClipName() const;
  // StartFrame + (span × Time + 0.5), unrounded; -1 without a controller or clip.
  float GetCurrentFrameNumber() const;
  // The index found by name, stored as the blend clip; -1 (nothing stored) when none.
  int SetBlendClipByName(const char* name);
  void SetBlendClip(int index) { m_blendClip = index; }
  int GetBlendClip() const { return m_blendClip; }
  void SetBlendWeight(float w) { m_blendWeight = w; }
  float GetBlendWeight() const { return m_blendWeight; }
  void SetLoop(bool on) { m_loop = on ? 1 : 0; }
  bool GetLoop() const { return m_loop != 0; }
  void SetPlayForward(bool on) { m_playForward = on ? 1 : 0; }
  bool GetPlayForward() const { return m_playForward != 0; }
  void SetPingPong(bool on) { m_pingPong = on ? 1 : 0; }
  bool GetPingPong() const { return m_pingPong != 0; }
  // Stored, then bound when a controller is set.
  void SetFramesPerSecond(float fps);
  float GetFramesPerSecond() const { return m_framesPerSecond; }
  // Negative values become 0.
  void SetStartTime(float t) { m_startTime = t < 0.0f ? 0.0f : t; }
  float GetStartTime() const { return m_startTime; }
  // Values above 1 become 1.
  void SetEndTime(float t) { m_endTime = t > 1.0f ? 1.0f : t; }
  float GetEndTime() const { return m_endTime; }
  bool GetPlay() { return GetActive(); }
  // False: the weight becomes -1; true: a weight of exactly -1 becomes 1, any other stays.
  void SetEnableMultipleClips(bool on);
  bool GetEnableMultipleClips() const { return m_weightMultipleClips >= 0.0f; }
  void SetWeightMultipleClips(float w) { m_weightMultipleClips = w; }
  float GetWeightMultipleClips() const { return m_weightMultipleClips; }

  // The Play family of game code (see the .cpp for each one's order of steps).
  void PlayOnce(const char* name, float start, float end);
  void PlayOnceDefault(const char* name) { PlayOnce(name, 0.0f, 1.0f); }
  void PlayOnceByIndex(int index, float start, float end);
  void PlayLoopByIndex(int index);
  void PlayOnceBlended(const char* name, float start, float end);
  void PlayOnceBlendedDefault(const char* name) { PlayOnceBlended(name, 0.0f, 1.0f); }
  void PlayLoopRangeNoRewind(const char* name, float start, float end);
  void PlayLoopNoRewind(const char* name) { PlayLoopRangeNoRewind(name, 0.0f, 1.0f); }
  void PlayLoop(const char* name);
  void PlayPingPong(const char* name);
  // SetTime, then with apply and a controller the controller's SetTime(Clip, t, 0).
  void SetTimeAndApply(float t, bool apply);
  // Nothing when equal; else stored and bound when a controller is set.
  void SetSpeedFactor(float f);
  float GetSpeedFactor() const { return m_speedFactor; }
  // FramesPerSecond := the current clip's span / seconds, then bound; nothing without a
  // controller, a clip or a positive duration.
  void SetClipDuration(float seconds);
  // Both stored without clamping.
  void SetStartEndTime(float start, float end);
  void SetFlags(int bits, bool on);
  int TestFlags(int bits) const { return m_flags & bits; }
  float GetMixWeight() const { return m_mixWeight; }
  void SetMixWeight(float w) { m_mixWeight = w; }
  void SetBlendClipTimeOffset(float offset) { m_blendClipTimeOffset = offset; }
  float GetBlendClipTimeOffset() const { return m_blendClipTimeOffset; }
  float GetSpeed() const { return m_speed; }

  // The clip's normalised time per second at this player's frame rate (the clip's own rate
  // when FramesPerSecond is 0); 0 for a clip without frames or an index outside the list.
  float ClipSpeed(int index) const;
  // The clip index of that name (then name + "Source"); -1 when neither exists.
  int FindClipIndex(const char* name) const;
  // The first clip of the controller named exactly so; null without one.
  PAniClip* FindPlayedClip(const char* name) override;

 protected:
  // The speed from the clip and this player made the controller's last used player.
  void BindController();
  // Stores the controller without binding it.
  void SetAniControlUnbound(PAniController* controller) { m_aniControl = controller; }
  // The parent group as a group, or null.
  PGroup* GetGroup();

 private:
  // Selects the clip by name as the Play family does: found and different, stored and bound.
  void SelectClipByName(const char* name);
  void SelectClipByIndex(int index);
  // The time step and the end handling; false when nothing more is to be done this frame.
  void AdvanceTime(float dt);
  void Evaluate(float dt);
  void FireClipEvents();
  // The plain evaluation of the rewinds at StartTime / the time given.
  void EvaluatePlain(float time);

  int m_flags = 2;
  PNodeHandle<PAniController> m_aniControl;
  PString m_aniControlTarget;
  int m_clip = 0;
  float m_time = 0.0f;
  float m_previousTime = 0.0f;
  int m_playForward = 1;
  int m_pingPong = 0;
  int m_loop = 1;
  float m_speed = 1.0f;
  float m_framesPerSecond = 30.0f;
  float m_speedFactor = 1.0f;
  int m_pause = 0;
  float m_startTime = 0.0f;
  float m_endTime = 1.0f;
  int m_blendClip = -1;
  float m_blendWeight = 0.0f;
  float m_blendClipTimeOffset = 0.0f;
  int m_levelTimeTriggered = 0;
  float m_weightMultipleClips = -1.0f;
  float m_mixWeight = -1.0f;
};

// A player whose controller lives in another layer (or is the layer's first) and whose
// result is carried by a transform object: after each move the char refs attached to the
// controller's clip blender are placed by the transform's world matrix.
class PAniRefPlayer : public PAniPlayer {
  PNODE_CLASS(PAniRefPlayer, PAniPlayer)

 public:
  // The referenced layer, the player's pass, then the transform by name in the parent group.
  void InitOnce(PDNode* group) override;
  // The player's move; while it was or is active, the char refs follow the transform.
  void FrameMove(float dt) override;
  // Without a layer as the player's; with one, the layer's controller named AniControlTarget
  // (its first without a name), stored as found and not bound.
  void ResolveController() override;

  void SetTransform(PNode* node) { m_transform = node; }
  PNode* GetTransform() const { return m_transform.Get(); }
  void SetTransformName(const char* name) { m_transformName = name; }
  const PString& GetTransformName() const { return m_transformName; }
  void SetLayerName(const char* name) { m_layerName = name; }
  const PString& GetLayerName() const { return m_layerName; }

 private:
  void ApplyTransform();

  PString m_layerName;
  PString m_transformName;
  PNodeHandle<PGroup> m_layer;
  PNodeHandle<PNode> m_transform;
};
