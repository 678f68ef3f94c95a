#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PObject.h"

class PObject;
class PSoundFX;
class PSound2DBehaviour;
class PSound3DBehaviour;

// One extra entry of a 2D sound behaviour: a time value and a sound effect of its own, for
// triggering while the main effect still plays. Attached entries list themselves in their
// behaviour; an entry's clean-up releases its effect and leaves that list.
class PSound2DBehaviourData : public PNode {
  PNODE_CLASS(PSound2DBehaviourData, PNode)

 public:
  ~PSound2DBehaviourData() override;
  void FinalCleanup() override;
  // Stores both and joins the behaviour's attached list.
  void Attach(PSound2DBehaviour* behaviour, PSoundFX* effect);
  PSoundFX* GetSoundFX() const { return m_effect; }
  float m_time = 0.0f;

 private:
  PSound2DBehaviour* m_behaviour = nullptr;
  PSoundFX* m_effect = nullptr;
};

// The same entry for a 3D sound behaviour.
class PSound3DBehaviourData : public PNode {
  PNODE_CLASS(PSound3DBehaviourData, PNode)

 public:
  ~PSound3DBehaviourData() override;
  void FinalCleanup() override;
  void Attach(PSound3DBehaviour* behaviour, PSoundFX* effect);
  PSoundFX* GetSoundFX() const { return m_effect; }
  float m_time = 0.0f;

 private:
  PSound3DBehaviour* m_behaviour = nullptr;
  PSoundFX* m_effect = nullptr;
};

// What the 2D and 3D sound behaviours share: one sound effect from the audio master by file
// name (a wave or a sound definition), with volume, distances, loop and play flags applied at
// initialisation, and restarting one-shots when triggered.
template <class Data>
class PSoundBehaviourFields {
 public:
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

// A sound without position (interface or ambience) for its owner node.
class PSound2DBehaviour : public PBehaviour, public PSoundBehaviourFields<PSound2DBehaviourData> {
  PNODE_CLASS(PSound2DBehaviour, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  // The effect from the audio master; a plain wave takes the behaviour's volume; then loop
  // and play.
  void InitOnce(PDNode* owner) override;

  int GetPlay() const { return m_play; }
  // Ignored when unchanged.
  void SetPlay(int play);
  int GetLoop() const { return m_loop; }
  void SetLoop(int loop);
  void SetVolume(float volume) { m_volume = volume; }
  float GetVolume() const { return m_volume; }
  void SetMaxDistance(float d) { m_maxDistance = d; }
  float GetMaxDistance() const { return m_maxDistance; }
  void SetMinDistance(float d) { m_minDistance = d; }
  float GetMinDistance() const { return m_minDistance; }
  void SetFilename(const char* name) { m_filename = name != nullptr ? name : ""; }
  const char* GetFilename() const { return m_filename.c_str(); }
  // Restarts a one-shot (a free entry's, else the oldest entry's, else the main effect);
  // nothing for a loop.
  void TriggerSound();
  // Only while Play is set: Play 0 and the effect stops.
  void StopSounds();

  PSoundFX* GetSoundFX() const { return m_effect; }
  PBaseArray<PSound2DBehaviourData>& GetAttached() { return m_attached; }
  PBaseArray<PSound2DBehaviourData>& GetOwnedEntries() { return m_owned; }
};

// A sound at its owner's object, following it while it plays.
class PSound3DBehaviour : public PBehaviour, public PSoundBehaviourFields<PSound3DBehaviourData> {
  PNODE_CLASS(PSound3DBehaviour, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  // The owner's object is kept; the effect from the audio master (a plain wave takes the
  // behaviour's volume and distances); loop, play and the object's position.
  void InitOnce(PDNode* owner) override;
  // While Play is set the effect follows the object.
  void FrameMove(float dt) override;

  int GetPlay() const { return m_play; }
  // Applied even when unchanged.
  void SetPlay(int play);
  int GetLoop() const { return m_loop; }
  void SetLoop(int loop);
  void SetVolume(float volume) { m_volume = volume; }
  float GetVolume() const { return m_volume; }
  void SetMaxDistance(float d) { m_maxDistance = d; }
  float GetMaxDistance() const { return m_maxDistance; }
  void SetMinDistance(float d) { m_minDistance = d; }
  float GetMinDistance() const { return m_minDistance; }
  void SetFilename(const char* name) { m_filename = name != nullptr ? name : ""; }
  const char* GetFilename() const { return m_filename.c_str(); }
  // As the 2D trigger; the chosen effect then moves to the object (when given).
  void TriggerSound(PObject* at);
  void StopSounds();

  PSoundFX* GetSoundFX() const { return m_effect; }
  PObject* GetOwnerObject() const { return m_object.Get(); }
  PBaseArray<PSound3DBehaviourData>& GetAttached() { return m_attached; }
  PBaseArray<PSound3DBehaviourData>& GetOwnedEntries() { return m_owned; }

 private:
  PNodeHandle<PObject> m_object;
};
