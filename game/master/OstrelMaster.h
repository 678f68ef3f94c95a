#pragma once
#include "game/master/OstrelGameModule.h"
#include "editor/PCementControllerMapping.h"
#include "game/input/POstrelControllerMapping.h"
#include "core/PString.h"
#include "engine/TorvaMaster.h"

class PGameState;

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
  // The level the game starts in (the front end), unless the settings' load-level string
  // names another.
  static constexpr const char* kStartLevel = "main";
  // The environment variable that names a mission to start in (the game state's
  // StartMission, given before its initialisation).
  static constexpr const char* kStartMissionVariable = "KORVANTA_START_MISSION";
  // The environment variable that names another start level (a level of the list, for
  // example "testCity"; init.py's load-level string still wins).
  static constexpr const char* kStartLevelVariable = "KORVANTA_START_LEVEL";

  OstrelMaster();
  ~OstrelMaster() override;

  // Without a start module name the executable's folder becomes data root and data path and
  // the name "game"; then 0, with a message naming the missing file, when the data root lacks
  // start-up content (FindMissingStartupContent); else the engine's initialisation and object
  // kind 8: "PPxActor".
  int Init() override;
  // The first piece of start-up content the game cannot run without that the data root
  // lacks, as a name below it, or null: the start-up scripts, the splash and loading pictures
  // (in either resolution) and the shader sources the render device builds from.
  static const char* FindMissingStartupContent();
  // The engine's start, the window's focus, the loading screen's scene, application state 2,
  // the splash sequence, the resource master's texts of the settings' language, the loading
  // picture with its title, "gameClasses.py" from the data root, the play mapping on the
  // first controller, the game module's initialisation and the renderer's shared quad
  // buffers.
  int Start() override;
  // The game's game state, a POstrelGameState ("GameState", starting in kStartLevel or the
  // level of KORVANTA_START_LEVEL).
  PGameStateBase* CreateGameState() override;
  // kStartLevel, or the level KORVANTA_START_LEVEL names.
  static const char* StartLevelName();
  // The game state a start-up script made the main group's (the updater's, say), else the
  // engine's; the game's own gets its start mission from KORVANTA_START_MISSION. Then its
  // initialisation and the start level (StartLevelOf); the game module becomes current, which
  // enters that level.
  void SetGameState() override;
  // A handed-over game state adopted (AdoptHandedOverGameState), a due level switch (see
  // IsLevelSwitchDue), then the engine's frame begin.
  int FrameBegin() override;
  // When the running game state has made another one the main group's (the updater starting
  // the game), the master owns that one, deletes the one before it and takes the new one's
  // start level (StartLevelOf); true when it did.
  bool AdoptHandedOverGameState();
  // The shipped forms of the bundled levels in the settings, then the game's own state's
  // choice of its start level; false (logged) when the state has no current level after it.
  static bool StartLevelOf(PGameState& state);
  // The engine's update; unless the engine is frozen, the game state's music player moves by
  // the frame's step; then the editor master.
  void Update() override;
  // The current module leaves, the game state is cleaned up, the engine shuts down, the
  // loading screen releases its scene and the shared quad buffers are released.
  int Shutdown() override;

  // A switch is due when the current module is active, a level location exists, the game
  // state has a current level info, and the location names another level than the info (or
  // a reload is forced).
  bool IsLevelSwitchDue() const;
  // The level switch: "Loading level <name>" (log level 3), the loading screen shown with
  // the title of LoadingTitle, the module left and entered again, the loading screen faded
  // out, the frame statistics reset, and the timing line "<name> Load: ..." (log level 3).
  void SwitchLevel();
  // The loading title: the key "/global/loading", or with a current mission the key's text,
  // a blank and the mission's display name.
  static PString LoadingTitle();

  OstrelGameModule& GetGameModule() { return m_gameModule; }

  POstrelControllerMapping& GetPlayMapping() { return m_playMapping; }
  PCementControllerMapping& GetEditorMapping() { return m_editorMapping; }

 private:
  POstrelControllerMapping m_playMapping;
  PCementControllerMapping m_editorMapping;
  OstrelGameModule m_gameModule;
};

// The process's game master; null before the process-wide objects exist.
OstrelMaster* GetOstrelMaster();
// The process-wide pass's steps for the game master.
void CreateOstrelMaster();
void DestroyOstrelMaster();
