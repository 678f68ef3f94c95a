#pragma once
#include "core/PBaseArray.h"
#include "engine/PStateMachine.h"
#include "gfx/camera/PCameraMaster.h"

class PCamera;
class PMenuCharacter;
class PModelCharacter;
class PObject;

// The state machine that runs the flow of one loaded level: it registers itself with the game
// state as the current level location, owns the level's camera "levelLocationCamera" and the
// blender that moves it, and drives the state machines registered with it each frame, unless
// the game is paused. It keeps the level's menu characters, listens to them and activates
// them together with itself. Subclasses define the level's phases as states. Main thread only.
class PLevelLocation : public PStateMachine {
  PNODE_CLASS(PLevelLocation, PStateMachine)

 public:
  static constexpr const char* kCameraName = "levelLocationCamera";
  static constexpr const char* kCameraTransformName = "levelLocationCameraTrans";

  // Registers itself with the game state: the most recently made location is current.
  PLevelLocation();
  // Clears the game state's registration when it is still this one.
  ~PLevelLocation() override;

  // The state machine's initialisation; the current level info's level name := this node's
  // name; the camera and its transform object (a child of the location's parent group) made,
  // the camera made current and given to the blender.
  void InitOnce(PDNode* group) override;
  // The states advance; unless the game is paused, the blender and every registered state
  // machine move by dt, in registration order.
  void FrameMove(float dt) override;
  // Nothing when the flag is unchanged; else the behaviour's handling.
  void SetActive(bool active) override;
  // Listens to the named events of every menu character and activates it, then the machine's;
  // then the geometry of the level's characters whose char info asks for it is combined.
  void OnActivate() override;
  // Stops listening to the menu characters' named events, then the machine's.
  void FinalCleanup() override;

  // Listens to its menu events (group 10018), then appends; one already listed is not added
  // again.
  void AddMenuCharacter(PMenuCharacter* menu);
  // Stops listening and removes it, keeping the order; nothing when it is not listed.
  void RemoveMenuCharacter(PMenuCharacter* menu);
  // The first menu character whose own type id is typeId (a subclass does not match).
  PMenuCharacter* GetMenuCharacterByType(int typeId) const;
  int GetMenuCharacterCount() const { return m_menuCharacters.GetCount(); }
  PMenuCharacter* GetMenuCharacter(int index) const { return m_menuCharacters[index]; }

  // Appends (no duplicate check); the machine is not owned.
  void AddStateMachine(PStateMachine* machine) { m_stateMachines.Add(machine); }
  // Every entry of the machine goes, the others keep their order.
  void RemoveStateMachine(PStateMachine* machine);
  int GetStateMachineCount() const { return m_stateMachines.GetCount(); }

  // Appends (no duplicate check); the character is not owned.
  void AddModelCharacter(PModelCharacter* character) { m_modelCharacters.Add(character); }
  // Every entry of the character goes, the others keep their order.
  void RemoveModelCharacter(PModelCharacter* character);
  int GetModelCharacterCount() const { return m_modelCharacters.GetCount(); }
  PModelCharacter* GetModelCharacter(int index) const { return m_modelCharacters[index]; }

  // Whether the gameplay camera may move now: always, unless a subclass says otherwise.
  virtual bool CanControlCamera() { return true; }
  PCameraBlender& GetCameraBlender() { return m_blender; }
  PCamera* GetCamera() const { return m_camera; }
  PObject* GetCameraTransform() const { return m_cameraTransform; }

 private:
  PBaseArray<PStateMachine> m_stateMachines;
  PBaseArray<PMenuCharacter> m_menuCharacters;
  PBaseArray<PModelCharacter> m_modelCharacters;
  PCameraBlender m_blender;
  PCamera* m_camera = nullptr;
  PObject* m_cameraTransform = nullptr;
};

// The level location registered in the game state, or null.
PLevelLocation* GetLevelLocation();
// The game-paused flag, set while the game play is paused (the game's pause menu sets it).
bool IsGamePaused();
void SetGamePaused(bool paused);
