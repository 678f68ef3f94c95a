#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PObject.h"

class PObject;
class PSoundFX;

// One extra entry of a sound behaviour: a time value and a sound effect of its own, for
// triggering while the main effect still plays. Attached entries list themselves in their
// behaviour; an entry's clean-up releases its effect and leaves that list. The node classes
// are the 2D and 3D entries below.
template <class Behaviour>
class PSoundBehaviourEntry : public PNode {
 public:
  ~PSoundBehaviourEntry() override { Detach(); }
  void FinalCleanup() override;
  // Stores both and joins the behaviour's attached list.
  void Attach(Behaviour* behaviour, PSoundFX* effect);
  PSoundFX* GetSoundFX() const { return m_effect; }
  float m_time = 0.0f;

 private:
  // The effect goes back to the audio master and the entry leaves its behaviour's list.
  void Detach();

  Behaviour* m_behaviour = nullptr;
  PSoundFX* m_effect = nullptr;
};

// What the 2D and 3D sound behaviours share: one sound effect from the audio master by file
// name (a wave or a sound definition), with volume, distances, loop and play flags applied at
// initialisation, restarting one-shots when triggered, and the owned entries. No node class
// of its own: each behaviour names PBehaviour as its upper class.
template <class Data>
class PSoundBehaviour : public PBehaviour {
 public:
  using Entry = Data;

  // The behaviour's own clean-up; the owned entries are cleaned up and deleted, both lists
  // emptied, and the effect goes back to the audio master.
  void FinalCleanup() override;

  int GetPlay() const { return m_play; }
  int GetLoop() const { return m_loop; }
  // Stored; once initialised it reaches the effect (or, without one, stops the behaviour).
  void SetLoop(int loop);
  void SetVolume(float volume) { m_volume = volume; }
  float GetVolume() const { return m_volume; }
  void SetMaxDistance(float d) { m_maxDistance = d; }
  float GetMaxDistance() const { return m_maxDistance; }
  void SetMinDistance(float d) { m_minDistance = d; }
  float GetMinDistance() const { return m_minDistance; }
  void SetFilename(const char* name) { m_filename = name != nullptr ? name : ""; }
  const char* GetFilename() const { return m_filename.c_str(); }

  PSoundFX* GetSoundFX() const { return m_effect; }
  PBaseArray<Data>& GetAttached() { return m_attached; }
  PBaseArray<Data>& GetOwnedEntries() { return m_owned; }

 protected:
  // Once initialised, the value reaches the effect through apply; without an effect the
  // behaviour stops working.
  void ApplyOnceInitialised(int value, void (PSoundFX::*apply)(int));
  // Play := play, then ApplyOnceInitialised.
  void StorePlay(int play);
  // The effect from the audio master (2D or 3D); a plain wave takes the behaviour's volume,
  // and for 3D its distances; then loop and play.
  void CreateEffect(bool threeD);
  // Nothing for a loop; else the first idle owned entry's effect, or the owned entry with the
  // largest time (reset to 0), or the main effect, stopped and started again. That effect.
  PSoundFX* Retrigger();
  // Play and Loop through the copy's setters, then the stored values.
  template <class Self>
  static void CopyTo(Self& self, Self& copy) {
    copy.SetPlay(self.m_play);
    copy.SetLoop(self.m_loop);
    copy.m_volume = self.m_volume;
    copy.m_maxDistance = self.m_maxDistance;
    copy.m_minDistance = self.m_minDistance;
    copy.m_filename = self.m_filename;
  }

  float m_volume = 1.0f;
  float m_maxDistance = 100.0f;
  float m_minDistance = 1.0f;
  int m_loop = 0;
  int m_play = 0;
  PString m_filename;
  PBaseArray<Data> m_attached;
  PBaseArray<Data> m_owned;
  PSoundFX* m_effect = nullptr;
};

class PSound2DBehaviour;
class PSound3DBehaviour;

// The entry of a 2D sound behaviour.
class PSound2DBehaviourData : public PSoundBehaviourEntry<PSound2DBehaviour> {
  PNODE_CLASS(PSound2DBehaviourData, PNode)
};

// The entry of a 3D sound behaviour.
class PSound3DBehaviourData : public PSoundBehaviourEntry<PSound3DBehaviour> {
  PNODE_CLASS(PSound3DBehaviourData, PNode)
};

// A sound without position (interface or ambience) for its owner node.
class PSound2DBehaviour : public PSoundBehaviour<PSound2DBehaviourData> {
  PNODE_CLASS(PSound2DBehaviour, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;
  // The effect from the audio master; a plain wave takes the behaviour's volume; then loop
  // and play.
  void InitOnce(PDNode* owner) override;

  // Ignored when unchanged.
  void SetPlay(int play);
  // Restarts a one-shot (a free entry's, else the oldest entry's, else the main effect);
  // nothing for a loop.
  void TriggerSound();
  // Only while Play is set: Play 0 and the effect stops.
  void StopSounds();
};

// A sound at its owner's object (for a character, its root object), following it while it
// plays.
class PSound3DBehaviour : public PSoundBehaviour<PSound3DBehaviourData> {
  PNODE_CLASS(PSound3DBehaviour, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;
  // The owner's object is kept; the effect from the audio master (a plain wave takes the
  // behaviour's volume and distances); loop, play and the object's position.
  void InitOnce(PDNode* owner) override;
  // While Play is set the effect follows the object.
  void FrameMove(float dt) override;

  // Applied even when unchanged.
  void SetPlay(int play);
  // As the 2D trigger; the chosen effect then moves to the object (when given).
  void TriggerSound(PObject* at);
  // Play 0 and the effect stops.
  void StopSounds();

  PObject* GetOwnerObject() const { return m_object.Get(); }

 private:
  PNodeHandle<PObject> m_object;
};
