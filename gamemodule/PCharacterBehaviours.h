#pragma once
// Three small behaviours of the game module on characters and cameras: random idle clips,
// the upper-body mixer and the camera switch by digit keys.
#include <vector>

#include "anim/play/PAniMixer.h"
#include "anim/play/PAniPlayer.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

class PAniPlayer;
class PCamera;

// Keeps a character busy while it stands: whenever its animation player has stopped, one of
// the idle clips chosen at random plays once, from its start or from a random time.
// Main thread only.
class PIdleAnimPlayer : public PBehaviour {
  PNODE_CLASS(PIdleAnimPlayer, PBehaviour)

 public:
  static constexpr float kRepeatBlendSpeed = 3.0f;

  // A new idle player of this name without a target; the behaviour part and the names.
  PNode* Clone(PNode* target) override;
  // Nothing without a player, while it plays, or without names; else a random idle starts.
  void FrameMove(float dt) override;

  void SetAniPlayer(PAniPlayer* player);
  PAniPlayer* GetAniPlayer() const;
  void ClearIdleAnims();
  // With a player that has a controller, the controller's clip of exactly that name must
  // exist (else nothing is added) and takes clipFlag as its flag word; then the name and its
  // random-start flag are appended.
  void AddIdleAnim(const char* name, int randomStart, int clipFlag);
  PStringArray& GetIdleAnims() { return m_idleAnims; }
  // The random-start flag of entry i (0 for a name added without one).
  int GetRandomStart(int i) const;

 private:
  PStringArray m_idleAnims;
  std::vector<int> m_randomStart;
  PNodeHandle<PAniPlayer> m_player;
};

// The mixer of menu and dance characters: while a mixed player plays a clip whose name ends
// in "_mxup", only the upper-body channels move; with "_mxfo" every channel but those.
// It has no attributes, inherited ones included. Main thread only.
class PModelAniMixer : public PAniMixer {
  PNODE_CLASS(PModelAniMixer, PAniMixer)

 public:
  static constexpr const char* kUpperSuffix = "_mxup";
  static constexpr const char* kOthersSuffix = "_mxfo";

  // Named "aniMixerDance".
  PModelAniMixer();

  // The channel masks of the player's clip, before it moves.
  void PreMix(PAniPlayer* player) override;
  // Every channel of the player's controller enabled again.
  void PostMix(PAniPlayer* player) override;

  // Whether name ends in suffix and is longer than it.
  static bool EndsWithSuffix(const char* name, const char* suffix);
};

// A development aid: digit keys 1 to 9 make entry 1 to 9 of the camera names the current
// camera, key 0 the camera that was current before the first switch; the switched camera can
// aim at the node selected in the editor. Main thread only.
class PCameraKeyboardSwitcher : public PBehaviour {
  PNODE_CLASS(PCameraKeyboardSwitcher, PBehaviour)

 public:
  PCameraKeyboardSwitcher();
  ~PCameraKeyboardSwitcher() override;

  // The names, then the source's CurrCam applied to the copy.
  PNode* Clone(PNode* target) override;
  // The behaviour's pass, then deactivated and activated again (the cameras are found).
  void InitOnce(PDNode* group) override;
  // The digit keys pressed this frame, in ascending code order; then the aim.
  void FrameMove(float dt) override;
  // The behaviour's, then the default camera is current again.
  void OnDeactivate() override;
  // The behaviour's, then the cameras are found by name in the level.
  void OnActivate() override;

  // Remembers the default camera when leaving entry 0; while active, makes the entry's
  // camera (entry 0: the default one) current.
  void SetCurrCam(int index);
  int GetCurrCam() const { return m_currCam; }
  // 0 forgets the target; another value takes the editor's first selected node.
  void SetUseSelectionAsTarget(int value);
  int GetUseSelectionAsTarget() const { return m_useSelectionAsTarget; }
  PStringArray& GetCameraNames() { return m_cameraNames; }
  int GetCameraCount() const { return int(m_cameras.size()); }
  PCamera* GetCamera(int i) const;
  PCamera* GetDefaultCamera() const;
  PNode* GetTarget() const { return m_target.Get(); }

 private:
  PStringArray m_cameraNames;
  int m_currCam = 0;
  int m_useSelectionAsTarget = 0;
  std::vector<PNodeHandle<PCamera>> m_cameras;
  PNodeHandle<PCamera> m_defaultCamera;
  PNodeHandle<PNode> m_target;
};
