#pragma once
#include "game/input/POstrelControllerMapping.h"
#include "engine/TorvaMaster.h"

// The game's engine master, the one the application drives: the engine master's operations
// with the game's start ("gameClasses.py", the splash sequence, the loading screen, the play
// controller mapping), the switch from one level to the next and the game's shutdown. One
// instance, a process-wide object. Main thread only.
class OstrelMaster : public TorvaMaster {
 public:
  static constexpr int kPhysicsActorKind = 8;  // object kind of "PPxActor" in model files
  static constexpr const char* kLoadingTitle = "/global/loading";
  static constexpr const char* kLoadingPicture = "loading";
  static constexpr const char* kGameClassesScript = "gameClasses.py";

  OstrelMaster();
  ~OstrelMaster() override;

  // Without a start module name the executable's folder becomes data root and data path and
  // the name "game"; then the engine's initialisation; then object kind 8: "PPxActor".
  int Init() override;
  // The engine's start, the window's focus, the loading screen's scene, application state 2,
  // the splash sequence, the resource master's texts of the settings' language, the loading
  // picture with its title, "gameClasses.py" from the data root, the play mapping on the
  // first controller.
  int Start() override;
  // The engine's game state, then its initialisation.
  void SetGameState() override;
  // A due level switch (see IsLevelSwitchDue), then the engine's frame begin.
  int FrameBegin() override;
  // The engine's update, then the editor master moves by the frame's step.
  void Update() override;
  // The current module leaves, the game state is cleaned up, the engine shuts down and the
  // loading screen releases its scene.
  int Shutdown() override;

  // A switch is due when the current module is active and the game module's level location
  // names another level than the game state's current level info (or a reload is forced).
  // The game module and its level location are not built: never.
  bool IsLevelSwitchDue() const;

  POstrelControllerMapping& GetPlayMapping() { return m_playMapping; }

 private:
  POstrelControllerMapping m_playMapping;
};

// The process's game master; null before the process-wide objects exist.
OstrelMaster* GetOstrelMaster();
// The process-wide pass's steps for the game master.
void CreateOstrelMaster();
void DestroyOstrelMaster();
