#pragma once
#include <cstdint>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PQuat.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "scene/chars/PSharedCharacter.h"

class PAniPlayer;
class PObject;
class POCharRef;
class PParticleEmitter;
class PSpecialFXCharServer;
class PSpecialFXTrigger;

// One slot of a special-effect pool. While active it holds a char ref of the shared effect
// character, placed at a pose or on a node, plays its "active" clip, and ends by itself once
// the clip stopped and no emitter of the character has live particles left (AnimType 2: only
// from outside). Ending hides the char ref and gives it back. The nodes it refers to are
// held by handle, so one that dies with the level reads as none. Main thread.
//
// Block: AnimType (int32).
class PSpecialFXBehaviour : public PBehaviour {
  PNODE_CLASS(PSpecialFXBehaviour, PBehaviour)

 public:
  // 0: the clip "active" from its start; 1: paused at a random time; 2: animation untouched.
  static constexpr int kAnimPlay = 0;
  static constexpr int kAnimRandomPause = 1;
  static constexpr int kAnimNone = 2;

  PSpecialFXBehaviour();

  // Copies AnimType.
  PNode* Clone(PNode* target) override;
  // The base pass; the server is the first target; the instance starts inactive.
  void InitOnce(PDNode* group) override;
  // Takes a char ref, finds its emitters, places it and starts the animation; deactivates at
  // once when there is no char ref, no character or (AnimType 0, 1) no clip to play.
  void OnActivate() override;
  // Stops the animation, hides the char ref and gives it back; forgets trigger and nodes.
  void OnDeactivate() override;
  // Ages; follows; ends as the class comment says.
  void FrameMove(float dt) override;

  // Stores trigger, source object, follow node and flag, then activates.
  void StartOnNode(PSpecialFXTrigger* trigger, PNode* sourceObject, PNode* node, int follow);
  // Stores the pose (no trigger, nodes or follow), then activates.
  void StartAtPose(const PVec3& position, const PQuat& rotation);
  // The animation stops; the instance forgets its trigger and nodes and ends once its
  // particles are gone.
  void StopForTrigger();
  // The ani player's clip by name.
  void SetClipByName(const char* name);

  float GetAge() const { return m_age; }
  PSpecialFXTrigger* GetTrigger() const;
  PNode* GetSourceObject() const { return m_sourceObject.Get(); }
  PNode* GetFollowNode() const { return m_followNode.Get(); }
  POCharRef* GetCharRef() const { return m_charRef.Get(); }
  PSpecialFXCharServer* GetServer() const;
  int GetAnimType() const { return m_animType; }
  void SetAnimType(int type) { m_animType = type; }
  int GetStopping() const { return m_stopping; }
  int GetEmitterCount() const { return int(m_emitters.size()); }

 private:
  // The char ref takes the follow node's pose (scale removed), else the stored pose.
  void UpdateTransform();
  void StartAnimation();
  // The clip "inactive" when there is one; stopped and wound to the end.
  void StopAnimation();

  std::vector<PNodeHandle<PParticleEmitter>> m_emitters;
  std::int32_t m_animType = kAnimPlay;
  PNodeHandle<PDNode> m_server;
  PNodeHandle<PAniPlayer> m_aniPlayer;
  PNodeHandle<POCharRef> m_charRef;
  float m_age = -1.0f;
  PNodeHandle<PDNode> m_trigger;
  PNodeHandle<PNode> m_followNode;
  PNodeHandle<PNode> m_sourceObject;
  std::int32_t m_follow = 0;
  PVec3 m_position{0.0f, 0.0f, 0.0f};
  PQuat m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
  std::int32_t m_stopping = 0;
};

// Plays the effect of its special-effect server at one of its objects (its targets, the
// object named TransformObjectName, or its character's char ref), in turn, when triggered
// or switched to play; stopping lets the playing instance run out. Main thread.
//
// Block: Trigger (int32), SpecialFXCharServerName, TransformObjectName (strings),
// TriggerByCameraRange (float), TransformAlways, UseInactiveClipWhenNotPlaying (int32).
class PSpecialFXTrigger : public PBehaviour {
  PNODE_CLASS(PSpecialFXTrigger, PBehaviour)

 public:
  PSpecialFXTrigger() = default;

  // Copies the server, its name, TransformObjectName and UseInactiveClipWhenNotPlaying.
  PNode* Clone(PNode* target) override;
  // The base pass; the server by name (inactive without one); the objects to play at.
  void PostInitOnce(PDNode* group) override;
  // Leaves its server, then the base clean-up.
  void FinalCleanup() override;
  // Every object the group binds goes to the targets (no clone per object).
  bool IsMultiTarget() override { return true; }

  // Before initialisation only stored; then a changed flag plays while the trigger is
  // active, or stops.
  void SetTrigger(int flag);
  int GetTrigger() const { return m_trigger; }
  // Refreshed from the instance that serves the trigger.
  int IsPlaying();
  // Refreshes; a changed flag plays at the next object or stops.
  void SetPlay(int flag);
  // Plays at the node (the next object for none), then the script's "Trigger" with the
  // source object; the char ref played, or null.
  POCharRef* Trigger(PNode* node);
  // Playing: the effect at the node (the next object for none); else the serving instance
  // stops. The char ref played, or null (also when there is no object to play at).
  POCharRef* UpdatePlay(PNode* node);
  // Every active instance of the server whose source object is the node ends.
  void StopEffectsForObject(PNode* node);
  void SetSourceObject(PNode* node) { m_sourceObject = node; }
  PNode* GetSourceObject() const { return m_sourceObject.Get(); }
  void SetServer(PSpecialFXCharServer* server);
  PSpecialFXCharServer* GetServer() const;
  void ClearServer() { m_server.Reset(); }

  const char* GetSpecialFXCharServerName() const { return m_serverName.c_str(); }
  void SetSpecialFXCharServerName(const char* name) { m_serverName = name != nullptr ? name : ""; }
  const char* GetTransformObjectName() const { return m_transformName.c_str(); }
  void SetTransformObjectName(const char* name) { m_transformName = name != nullptr ? name : ""; }
  float GetTriggerByCameraRange() const { return m_cameraRange; }
  // The range and its square.
  void SetTriggerByCameraRange(float range) {
    m_cameraRange = range;
    m_cameraRangeSquared = range * range;
  }
  float GetTriggerByCameraRangeSquared() const { return m_cameraRangeSquared; }
  int GetTransformAlways() const { return m_transformAlways; }
  void SetTransformAlways(int flag) { m_transformAlways = flag; }
  int GetUseInactiveClipWhenNotPlaying() const { return m_useInactiveClip; }
  void SetUseInactiveClipWhenNotPlaying(int flag) { m_useInactiveClip = flag; }
  // Replaces element 0 when there are objects, else appends.
  void AddObject(PNode* node);
  int GetObjectCount() const { return int(m_objects.size()); }
  PNode* GetObject(int i) const { return m_objects[std::size_t(i)].Get(); }
  int GetNextObject() const { return m_nextObject; }

 private:
  std::int32_t m_playing = 0;
  std::int32_t m_trigger = 0;
  PNodeHandle<PDNode> m_server;
  PString m_serverName;
  std::vector<PNodeHandle<PNode>> m_objects;
  PNodeHandle<PNode> m_sourceObject;
  PString m_transformName;
  std::int32_t m_nextObject = 0;
  std::int32_t m_transformAlways = 0;
  float m_cameraRange = 0.0f;
  float m_cameraRangeSquared = 0.0f;
  std::int32_t m_useInactiveClip = 0;
};

// The pool of special-effect instances of one shared effect character: requests restart a
// free instance, or take over the one that played longest unless DontUsePlayingFX forbids
// it. A request that started nothing answers null. Physics hit effects play through it.
// Main thread.
//
// Block (after the server's): DontUsePlayingFX (int32).
class PSpecialFXCharServer : public PSharedCharacterServer {
  PNODE_CLASS(PSpecialFXCharServer, PSharedCharacterServer)

 public:
  PSpecialFXCharServer() = default;

  // The server's clone, then DontUsePlayingFX.
  PNode* Clone(PNode* target) override;
  // Without BehaviourName, a template instance named after the server is made; then the
  // server's pass fills the pool.
  void PreInitOnce(PDNode* group) override;
  // The base clean-up, then every trigger forgets the server.
  void FinalCleanup() override;

  // The first inactive instance; else the oldest playing one (the first of equals) unless
  // DontUsePlayingFX; else null.
  PSpecialFXBehaviour* FindFreeBehaviour();
  // The active instance that serves the trigger, or null.
  PSpecialFXBehaviour* FindBehaviourForTrigger(PSpecialFXTrigger* trigger);

  // Each returns the char ref of the instance it started, or null when none started.
  POCharRef* PlayEffect(PNode* node, int follow);
  POCharRef* PlayEffectOnNode(PNode* node) { return PlayEffect(node, 0); }
  POCharRef* PlayEffectVecQuat(const PVec3& position, const PQuat& rotation);
  // About (0, 1, 0) by a random angle.
  POCharRef* PlayEffectVecRandomRotation(const PVec3& position);
  // Then the character's node of that name is activated and returned (null without one).
  PDNode* PlayEffectAndActivateBehaviour(const PVec3& position, const PQuat& rotation,
                                         const char* behaviourName);
  // Facing along the direction when one is given, else unrotated.
  POCharRef* PlayEffectAtDirection(const PVec3& position, const PVec3* direction);
  POCharRef* PlayEffectForTrigger(PSpecialFXTrigger* trigger, PNode* sourceObject, PNode* node,
                                  int follow);
  // Every active instance ends.
  void StopEffects();
  void SetTriggerEffectClip(PSpecialFXTrigger* trigger, const char* clipName);
  void AddTrigger(PSpecialFXTrigger* trigger);
  // Removed in order; its active instance ends.
  void RemoveTrigger(PSpecialFXTrigger* trigger);
  int GetTriggerCount() const { return int(m_triggers.size()); }

  int GetDontUsePlayingFX() const { return m_dontUsePlayingFX; }
  void SetDontUsePlayingFX(int flag) { m_dontUsePlayingFX = flag; }

 private:
  // The chosen instance stopped and started at the pose; null when none was free.
  PSpecialFXBehaviour* RestartAtPose(const PVec3& position, const PQuat& rotation);

  std::vector<PNodeHandle<PDNode>> m_triggers;
  std::int32_t m_dontUsePlayingFX = 0;
};

PSpecialFXBehaviour* CreatePSpecialFXBehaviour(const char* name);
PSpecialFXCharServer* CreatePSpecialFXCharServer(const char* name);

// The physics' hit-effect player (a hit's effect server plays its effect at the hit's pose) and
// the crash animations' effect triggers.
class IPxHitEffects;
class IFullInstanceEffects;
IPxHitEffects& PxHitEffectsProvider();
IFullInstanceEffects& FullInstanceEffectsProvider();
