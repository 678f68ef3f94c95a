#pragma once
#include "anim/control/PAniClipBlender.h"
#include "anim/PAniControllerBase.h"
#include "anim/PIMap.h"
#include "core/PArray.h"
#include "engine/PNodeHandle.h"

class PAniChannel;
class PTrackValuePtr;

// The key-frame animation controller: a behaviour of a group that owns the group's clips and
// channels through its embedded clip blender and evaluates a clip at a normalised time when
// a player asks. It has no per-frame work of its own.
class PAniController : public PAniControllerBase {
  PNODE_CLASS(PAniController, PAniControllerBase)

 public:
  PAniController();

  // A new controller of the same name when no target is given; every clip cloned and
  // added, every channel cloned and appended. Input maps are made at InitOnce.
  PNode* Clone(PNode* target) override;
  // The behaviour's clean-up, then the clip blender's.
  void FinalCleanup() override;
  // The node part without the behaviour's target names, then the clip blender's record.
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // The behaviour's pass, then the blender bound to this controller and its value pointers
  // and input maps made.
  void InitOnce(PDNode* group) override;
  void FrameMove(float dt) override {}
  void SetCurrentTime(float time) override { PAniControllerBase::SetCurrentTime(time); }
  // ReduceAllKeys of the clip blender.
  void PrepareClipBlender() override { m_blender.ReduceAllKeys(); }
  bool IsChannelActive(int i) override;
  bool HasInactiveChannels() override { return m_blender.HasInactiveChannels(); }
  int GetClipIndex(const PAniClip* clip) override { return m_blender.GetAniClips().IndexOf(clip); }

  // Time clamped to 0..1, the blender's SetTimeWithMode (no player); stores clip and time.
  virtual void SetTimeBlended(int clip, float time, float dt, int mode, int apply);
  // The time as given and the player passed on; stores clip and time.
  virtual void SetTimePlain(int clip, float time, float dt, PNode* player, int apply);
  // SetTimeBlended(clip, time, dt, 0, 1).
  virtual void SetTime(int clip, float time, float dt);
  virtual void AddClip(PAniClip* clip) { m_blender.AddClip(clip); }

  // SetTime(index, CurrentTime, 0).
  void SetCurrentClip(int index) { SetTime(index, GetCurrentTime(), 0.0f); }
  int GetCurrentClip() const { return m_currentClip; }
  void SetBlending(bool on) { m_blender.SetBlending(on); }
  bool GetBlending() const { return m_blender.GetBlending(); }
  void SetBlendSpeed(float speed) { m_blender.SetBlendSpeed(speed); }
  // Blend speed 1 / seconds; nothing when seconds is not above 0.
  void SetBlendSpeedInSeconds(float seconds);
  PAniClipBlender& GetAniClipBlender() { return m_blender; }
  PBaseArray<PAniClip>& GetAniClips() { return m_blender.GetAniClips(); }
  PBaseArray<PAniChannel>& GetAniChannels() { return m_blender.GetAniChannels(); }
  void AddChannel(PAniChannel* channel) { m_blender.AddChannel(channel); }
  // The first channel with that target name and attribute name (exact), or null.
  PAniChannel* GetAniChannelByAttribute(const char* target, const char* attribute);
  void EnableAllAnimations(bool on);
  // 1 when a map targets the node.
  int EnableAnimationByTarget(PNode* node, bool on);
  int GetMemSize() { return m_blender.GetMemSize(); }
  PNode* GetLastUsedAniPlayer() const { return m_lastUsedAniPlayer.Get(); }
  void SetLastUsedAniPlayer(PNode* player) { m_lastUsedAniPlayer = player; }
  bool IsChanged() const { return m_changed != 0; }
  void ClearChanged() { m_changed = 0; }
  void SetChanged() { m_changed = 1; }
  // Changed := the blender's Reevaluate(dt).
  void Reapply(float dt) { m_changed = m_blender.Reevaluate(dt); }

 private:
  // False (nothing done) once the parent group is cleaned up; else Changed := 1.
  bool BeginEvaluation();

  int m_changed = 1;
  PAniClipBlender m_blender;
  int m_currentClip = 0;
  PNodeHandle<PNode> m_lastUsedAniPlayer;
};

// The input maps of one controller's targets, in the order they were added (owned).
class PAClipMapper : public PNode {
  PNODE_CLASS(PAClipMapper, PNode)

 public:
  ~PAClipMapper() override;
  // The node part, then every map cleaned up and deleted in order; the list is emptied.
  void FinalCleanup() override;

  void Add(PIMap* map) { m_maps.Add(map); }
  PIMap* FindByTarget(PNode* node) const;
  // Every enabled map, in order.
  void Apply(float dt);
  void EnableAll(bool on);
  // 1 when at least one map targets the node.
  int EnableByTarget(PNode* node, bool on);
  int GetMapCount() const { return m_maps.GetCount(); }
  PIMap* GetMap(int i) const { return m_maps[i]; }
  // 4 × the list capacity + the maps' sizes.
  int GetMemSize();

 private:
  PArray<PIMap> m_maps;
};

// The input map through which one controller's clip tracks drive another controller: it
// hands the track value records of its bound value pointers to the target's clip blender.
class PAMapAniControl : public PIMap {
  PNODE_CLASS(PAMapAniControl, PIMap)

 public:
  // Appends a track value pointer (the name is not looked at); other pointers are ignored.
  void BindAttribute(const char* name, PValuePtr* value) override;
  // The target's track values := the bound records whose clip index is not -1, then mixed.
  void Apply(float dt) override;
  void SetSourceController(PAniController* controller) { m_sourceController = controller; }
  PAniController* GetSourceController() const { return m_sourceController.Get(); }
  int GetBoundCount() const { return m_trackValues.GetCount(); }

 private:
  PBaseArray<PValuePtr> m_trackValues;
  PNodeHandle<PAniController> m_sourceController;
};
