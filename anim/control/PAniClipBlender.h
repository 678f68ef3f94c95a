#pragma once
#include <cstdint>

#include "anim/PValuePtr.h"
#include "core/PArray.h"
#include "core/PBaseArray.h"
#include "engine/PNode.h"
#include "scene/nodes/PNodeHandleArray.h"

class PAClipMapper;
class PAniChannel;
class PAniClip;
class PAniController;
class PATracksHandler;
class PGroup;
class PObject;

// The evaluation core of an animation controller: owns its clips, channels, one value
// pointer per channel, the tracks handler sets and the input maps. It evaluates a clip at
// a normalised time and cross-fades the values from the pose saved at the last clip change;
// a second path mixes clips by weight from the track values that other controllers' clip
// tracks deliver.
class PAniClipBlender : public PNode {
  PNODE_CLASS(PAniClipBlender, PNode)

 public:
  using HandlerSet = PBaseArray<PATracksHandler>;

  ~PAniClipBlender() override;
  // The node's clean-up; clips, channels, handlers and their sets, value pointers and the
  // mapper cleaned up and deleted; tracks that no clip took go with them.
  void FinalCleanup() override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;

  // Initialised; every clip j gets handler j of each set, every channel its handler tracks,
  // clip j the j-th track of every channel, then every clip the controller.
  void BindToController(PAniController* controller);
  // One value pointer per channel (from its first track), then BindChannels; nothing
  // without clips.
  void CollectValuePtrs(PGroup* group);
  // Resolves every channel's target and binds its attribute to its value pointer in the
  // target's input map (one map per target).
  void BindChannels(PGroup* group);

  void SetTime(int clip, float time, float dt, PNode* player, int applyMaps);
  // Moves the blend mode by the flag, then SetTime.
  void SetTimeWithMode(int clip, float time, float dt, int flag, PNode* player, int applyMaps);
  // SetTime again with the current clip and time; 1.
  int Reevaluate(float dt);
  void StartBlend(float speed);
  void StopBlend();
  void ResetBlend();
  void SetBlending(bool on);
  bool GetBlending() const { return m_blending != 0; }
  void SetBlendSpeed(float speed) { m_fadeSpeed = speed; }
  float GetBlendSpeed() const { return m_fadeSpeed; }
  void StoreSlot(int slot);
  void BlendFromSlot(int slot, float w, PNode* ignored);
  void MixSlots(int i, float w, int j, PNode* ignored);
  void ApplyMaps(float dt);

  void AddTrackValue(PTRACKVALUE* record) { m_trackValues.Add(record); }
  void ClearTrackValues() { m_trackValues.Clear(); }
  void MixTrackValues(float dt, PNode* ignored);

  // The first clip named name, else the first named name + "Source", else null.
  PAniClip* FindClip(const char* name) const;
  int GetMemSize();
  // ReduceKeys of every clip and of every track of every channel.
  void ReduceAllKeys();

  void AddClip(PAniClip* clip) { m_clips.Add(clip); }
  void AddChannel(PAniChannel* channel) { m_channels.Add(channel); }
  void AddTracksHandlerGroup(HandlerSet* set) { m_handlerSets.Add(set); }
  int GetTracksHandlerGroupCount() const { return m_handlerSets.GetCount(); }
  HandlerSet* GetTracksHandlerGroup(int i) const { return m_handlerSets[i]; }
  int GetAniClipCount() const { return m_clips.GetCount(); }
  PAniClip* GetAniClip(int i) const { return m_clips[i]; }
  PBaseArray<PAniClip>& GetAniClips() { return m_clips; }
  int GetAniChannelCount() const { return m_channels.GetCount(); }
  PAniChannel* GetAniChannel(int i) const { return m_channels[i]; }
  PBaseArray<PAniChannel>& GetAniChannels() { return m_channels; }
  PValuePtr* GetValuePtr(int i) const { return m_valuePtrs[i]; }
  int GetValuePtrCount() const { return m_valuePtrs.GetCount(); }
  PAClipMapper* GetMapper() const { return m_mapper; }
  PAniController* GetController() const { return m_controller; }
  PNodeHandleArray<PObject>& GetCharRefs() { return m_charRefs; }

  int GetCurrentClip() const { return m_currentClip; }
  float GetCurrentTime() const { return m_currentTime; }
  float GetFadeWeight() const { return m_fadeWeight; }
  float GetTrackFadeWeight() const { return m_trackFadeWeight; }
  int GetBlendMode() const { return m_blendMode; }
  void SetForceRestart(bool on) { m_forceRestart = on ? 1 : 0; }
  void SetRestartOnChange(bool on) { m_restartOnChange = on ? 1 : 0; }
  // Whether any channel is switched off.
  bool HasInactiveChannels() const;

 private:
  bool ChannelActive(int i) const;
  // The blender of the first controller of the char ref's character, or null.
  static PAniClipBlender* CharRefBlender(PObject* charRef);
  void SavePose(float speed);
  void DeleteContents();

  int m_currentClip = -1;
  float m_currentTime = -1.0f;
  PBaseArray<PAniClip> m_clips;
  PBaseArray<PAniChannel> m_channels;
  int m_previousClip = -1;
  int m_blending = 1;
  float m_fadeWeight = 0.0f;
  float m_fadeSpeed = 4.0f;
  float m_trackFadeWeight = 0.0f;
  float m_trackFadeSpeed = 0.0f;
  PAClipMapper* m_mapper = nullptr;
  PArray<PValuePtr> m_valuePtrs;
  PBaseArray<PTRACKVALUE> m_trackValues;
  int m_blendMode = 0;
  PBaseArray<HandlerSet> m_handlerSets;
  PNodeHandleArray<PObject> m_charRefs;
  int m_restartOnChange = 1;
  // HasInactiveChannels' answer, for the channel count and activity changes it saw.
  mutable std::uint32_t m_activitySeen = 0;
  mutable int m_channelsSeen = -1;
  mutable bool m_someInactive = false;
  int m_forceRestart = 0;
  PAniController* m_controller = nullptr;
};
