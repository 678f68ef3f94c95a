#pragma once
#include <vector>

#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "gfx/queues/PRenderQueues.h"
#include "scene/chars/PFullInstanceInterfaces.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/query/PCollisionCharRefs.h"

class PAniPlayer;
class PCharacter;
class PFullInstanceAniBehaviour;
class PGroup;
class PSound2DBehaviour;
class PSound3DBehaviour;

// One crash animation of a character file: the clip it plays (negative: none), the switch and
// collision-switch variants shown while it plays and afterwards, and the effect trigger and
// the sound it starts (named, and resolved among the character's behaviours after start-up).
struct PFullInstanceAniInfo {
  int clip = -1;
  int switchPlaying = 0;
  int collisionSwitchPlaying = 0;
  int finalSwitch = 0;
  int finalCollisionSwitch = 0;
  PString triggerName;
  PNodeHandle<PBehaviour> trigger;
  PString soundName;
  PNodeHandle<PSound3DBehaviour> sound3D;
  PNodeHandle<PSound2DBehaviour> sound2D;
};

// The crash state of one char ref that shares its character with others: the animation time,
// the geometry and collision variants it shows, and the entry it plays. Bound to the
// character's full-instance behaviour and to its char ref (whose user data it is).
class PFullInstanceAniData : public PNode {
  PNODE_CLASS(PFullInstanceAniData, PNode)

 public:
  // A bound data stops the effects its behaviour's triggers play for its char ref, then leaves
  // the behaviour's list and its char ref's user data.
  ~PFullInstanceAniData() override;

  // Entry index of the behaviour's table; nothing outside 0..count-1 or when unbound.
  // Time 0: an entry whose clip is below 0 shows its final variants at once and plays nothing;
  // any other plays with its playing variants. Then the entry's effect trigger is pulsed on
  // and off for the char ref, and its 3D sound (else its 2D sound) is triggered.
  void StartAni(int index);
  void StartAniOnAllPeers(int index) { StartAni(index); }
  // Time, switch, collision switch, clip and current entry all 0.
  void ResetAni();
  // While an entry plays: the time moves by the clip's speed on the crash player; past 1 the
  // time is 0, the final variants show and the entry ends.
  void FrameMove(float dt);
  bool IsPlaying() const { return m_current >= 0; }

  float GetAniTime() const { return m_time; }
  void SetAniTime(float t) { m_time = t; }
  int GetSwitch() const { return m_switch; }
  void SetSwitch(int s) { m_switch = s; }
  int GetCollisionSwitch() const { return m_collisionSwitch; }
  void SetCollisionSwitch(int s) { m_collisionSwitch = s; }
  int GetAniClip() const { return m_clip; }
  void SetAniClip(int clip) { m_clip = clip; }
  PFullInstanceAniBehaviour* GetFullInstanceAniBehaviour() const { return m_behaviour.Get(); }
  POCharRef* GetCharRef() const { return m_charRef.Get(); }
  int GetTriggerNear() const { return m_triggerNear; }

 private:
  friend class PFullInstanceAniBehaviour;

  float m_time = 0.0f;
  int m_switch = 0;
  int m_collisionSwitch = 0;
  int m_clip = 0;
  int m_triggerNear = 0;
  int m_current = -1;  // the entry playing, -1 for none
  PNodeHandle<PFullInstanceAniBehaviour> m_behaviour;
  PNodeHandle<POCharRef> m_charRef;
};

// The crash parts of one character file and its table of crash animations: before a char ref
// that carries a PFullInstanceAniData is drawn, queued or collided, the char ref's own state
// is loaded into the shared crash switch groups and the crash player's controller.
class PFullInstanceAniBehaviour : public PBehaviour,
                                  public PRenderFullInstancePreProcessInterface,
                                  public PBuildCustomRenderQueueInterface,
                                  public PCustomCollisionObjectsContainer {
  PNODE_CLASS(PFullInstanceAniBehaviour, PBehaviour)

 public:
  ~PFullInstanceAniBehaviour() override;
  // The behaviour part only: table, data and parts stay with this one.
  PNode* Clone(PNode* target) override;
  // The crash parts by name; both switch groups show 0; the crash player stops; the effect
  // trigger by SpecialFXTriggerName. In a character it becomes the one the character's char
  // refs are drawn, queued and collided through, and the char ref that shows the character
  // gets a data bound to it when it carries none.
  void InitOnce(PDNode* group) override;
  // The crash player's controller stops cross-fading; each entry's trigger and sound are
  // looked up among the group's behaviours (and so are those of entries added later).
  void PostInitOnce(PDNode* group) override;
  // The behaviour's clean-up; the parts forgotten; the table and the lists deleted; every data
  // unbound and deleted.
  void FinalCleanup() override;
  // The behaviour's move, then every data's.
  void FrameMove(float dt) override;
  const char* DumpInto(PString& text) override;

  void AddAni2(int clip, int switchPlaying, int collisionSwitchPlaying, const char* trigger,
               const char* sound, int finalSwitch, int finalCollisionSwitch);
  // AddAni2 with the one collision switch for both collision values.
  void AddAni(int clip, int switchPlaying, const char* trigger, const char* sound, int finalSwitch,
              int collisionSwitch);
  // Entry index on the char ref's data; nothing without a char ref or data.
  void StartAni(int index, PObject* charRef);
  void StartAniOnAllPeers(int index, PObject* charRef) { StartAni(index, charRef); }
  void ResetAni(PObject* charRef);
  // The char ref's data's switch; for none, the crash switch group's selection (0 without).
  int GetCurrentSwitch(PObject* charRef);
  // Whether the char ref's data plays; without data, whether the crash player plays.
  bool IsAnimating(PObject* charRef);
  // The data records the behaviour and the char ref, joins the data list and becomes the
  // char ref's user data (not owned by it).
  static void Attach(PFullInstanceAniData* data, PFullInstanceAniBehaviour* behaviour,
                     POCharRef* charRef);

  // Before the char ref is drawn: its animation state into the crash player's controller;
  // with a distance trigger, a char ref that came within the trigger's range of the camera
  // pulses the trigger off and on for itself.
  void RenderPreProcess(PObject* charRef, const PVec3& cameraPosition) override;
  // The crash switch group shows the char ref's variant; 1.
  int BuildRenderQueue(PObject* charRef);
  int BuildRenderQueue(PCustomShapeRenderQueue* queue, PObject* charRef) override {
    return BuildRenderQueue(charRef);
  }
  // The crash collision switch group shows the char ref's collision variant; that variant's
  // list of collision objects (null when it has none).
  std::vector<PObject*>* GetCollisionObjects(PObject* charRef);
  // The first object of that list, or null.
  PObject* GetCustomCollisionObject(PObject* charRef) override;
  // The effect trigger that watches the camera range (it registers itself; null: none).
  void SetDistanceTrigger(PBehaviour* trigger) { m_distanceTrigger = trigger; }
  PBehaviour* GetDistanceTrigger() const { return m_distanceTrigger.Get(); }
  PBehaviour* GetEffectTrigger() const { return m_effectTrigger.Get(); }

  int GetAniCount() const { return int(m_animations.size()); }
  const PFullInstanceAniInfo& GetAni(int i) const { return m_animations[std::size_t(i)]; }
  void SetSpecialFXTriggerName(const char* name) { m_specialFXTriggerName = name; }
  const PString& GetSpecialFXTriggerName() const { return m_specialFXTriggerName; }
  PAniPlayer* GetCrashPlayer() const { return m_crashPlayer.Get(); }
  PObjSwitch* GetCrashSwitchGroup() const { return m_crashSwitchGroup.Get(); }
  PObjSwitch* GetCrashCollisionSwitchGroup() const { return m_crashCollisionSwitchGroup.Get(); }
  std::vector<PFullInstanceAniData*>& GetData() { return m_data; }
  bool GetAnimating() const { return m_animating != 0; }

 private:
  friend class PFullInstanceAniData;
  static PFullInstanceAniData* DataOf(PObject* charRef);
  void Unbind(PFullInstanceAniData* data);
  void ResolveEntry(PFullInstanceAniInfo& entry, PGroup& owner);
  // The character stops drawing and colliding its char refs through this behaviour (a deleted
  // behaviour reads as none to it).
  void LeaveCharacter();

  PNodeHandle<PObjSwitch> m_crashSwitchGroup;
  PNodeHandle<PObjSwitch> m_crashCollisionSwitchGroup;
  PNodeHandle<PAniPlayer> m_crashPlayer;
  std::vector<PFullInstanceAniData*> m_data;
  std::vector<PFullInstanceAniInfo> m_animations;
  int m_animating = 0;
  PString m_specialFXTriggerName;
  std::vector<std::vector<PObject*>> m_collisionLists;
  PNodeHandle<PObject> m_crashCollisionMesh;
  PNodeHandle<PBehaviour> m_effectTrigger;
  PNodeHandle<PBehaviour> m_distanceTrigger;
  PNodeHandle<PCharacter> m_character;
  // The group entries resolve their names in, once post-initialised.
  PNodeHandle<PGroup> m_resolvingGroup;
};

// Makes one char ref of CharacterFileName per target of the behaviour, beside the char ref
// that shows the behaviour's character, and keeps each on its target's transform.
class PRenderCharRefBehaviour : public PBehaviour {
  PNODE_CLASS(PRenderCharRefBehaviour, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;
  // The behaviour's pass; per target i a char ref named target name + "CRef" + i.
  void InitOnce(PDNode* group) override;
  // Every made char ref takes its target's rotation, position and scale.
  void FrameMove(float dt) override;

  void SetCharacterFileName(const char* name) { m_characterFileName = name; }
  const PString& GetCharacterFileName() const { return m_characterFileName; }
  int GetMadeCount() const { return int(m_made.size()); }
  POCharRef* GetMade(int i) const { return m_made[std::size_t(i)].Get(); }

 private:
  PString m_characterFileName;
  std::vector<PNodeHandle<POCharRef>> m_made;
};
