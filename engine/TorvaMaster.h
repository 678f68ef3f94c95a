#pragma once
#include <cstdint>

#include "engine/input/PMenuControllerMapping.h"
#include "core/PStdArray.h"
#include "core/PString.h"

class PGameStateBase;
class PModule;

// The engine's master: the one object through which the application starts the engine,
// drives it frame by frame and shuts it down. It settles the engine's folders from the
// process command line, starts the script host and runs the start-up scripts, starts the
// engine's masters in a fixed order, takes each frame's time step, moves and renders the
// current module and, with a static frame rate, holds each frame until its step has passed.
// The game's master derives from it and overrides all but FrameEnd, calling these versions.
// The application calls SetCommandLine, Init, SetupDefaults(0), StartAudioStreams, Start and
// SetGameState once, then per turn FrameBegin, Update and FrameEnd, and Shutdown at the end.
// Main thread only.
class TorvaMaster {
 public:
  // Bounds of the step without a static frame rate.
  static constexpr float kMaxTimeStep = 0.2f;
  static constexpr float kMinTimeStep = 0.0001f;
  // The step when the render device runs at its fixed frame rate.
  static constexpr float kFixedRateTimeStep = 1.0f / 30.0f;

  TorvaMaster();
  virtual ~TorvaMaster();
  TorvaMaster(const TorvaMaster&) = delete;
  TorvaMaster& operator=(const TorvaMaster&) = delete;

  // Keeps the argument and hands it to the camera master, which makes its default camera;
  // the resource master becomes initialised.
  virtual void SetupDefaults(int argument);
  // The script host, the object and shape kinds, the language, "init.py" from the
  // executable's folder, the Steam layer. Returns 1.
  virtual int Init();
  // Random seed, file-system drive, "DummyTrackAni", the start-up scripts, the settings
  // initialised, the editor console and debug master, the controller master with the menu
  // mapping, the fonts when binaries are to be created. Returns 1.
  virtual int Start();
  // CreateGameState's node becomes the main group's game state. The master owns the node it
  // makes (the main group only points to its game state): a later SetGameState deletes the
  // previous one, Shutdown the last (while the interpreter still runs; the master itself may
  // outlive the node registry at exit, so its destructor deletes nothing).
  virtual void SetGameState();
  // The node becomes the owned game state and the main group's: a state a start-up script
  // chose, or one the running state handed over. The previously owned one is cleaned up (when
  // it is not yet) and deleted.
  void AdoptGameState(PGameStateBase* state);
  // The frame's time step (not renewed while the engine is frozen) and the per-frame input.
  // Returns 1.
  virtual int FrameBegin();
  // Moves the current module (frozen: only the level's debug camera).
  virtual void Update();
  // Renders the current module, advances the loading screen, updates the audio master, the
  // module's post-render step, then WaitForFrameTime. Returns 1.
  virtual int FrameEnd();
  // Dictionaries, the level, the final clean-ups, the audio master, the script host, the
  // controller master and the texture layer's globals. Returns 1.
  virtual int Shutdown();
  // A new PGameStateBase named "gameStateBase".
  virtual PGameStateBase* CreateGameState();

  // Stores the text (null: none) and runs SetupDataPath; without a text the process command
  // line is read.
  void SetCommandLine(const char* text);
  // The executable folder, the data root and the data path from the command line (the
  // executable path, quoted when it has blanks, then the arguments) and the application's
  // local or package mode; the start module becomes "game".
  void SetupDataPath();
  // The new step: 1 / the static frame rate when one is set; else 1/30 at the render
  // device's fixed rate, else 1 / its smoothed frame rate, within [0.0001, 0.2]; times the
  // global time scale. Takes the frame start time.
  float ComputeTimeStep();
  // With a static frame rate, yields until the step has passed since the frame start.
  void WaitForFrameTime();
  // The previous module leaves and the new one enters (nothing when it is already current);
  // input playback or recording then takes its first frame.
  void SetCurrentModule(PModule* module);
  PModule* GetCurrentModule() const { return m_currentModule; }
  PModule* GetPreviousModule() const { return m_previousModule; }
  // The audio master's music and ambience streams.
  void StartAudioStreams();

  // Append a type id to the object-kind or shape-kind table; the index is not used.
  void AddObjectKindType(int index, int typeId);
  void AddShapeKindType(int index, int typeId);

  const PString& GetStartModuleName() const { return m_startModuleName; }
  void SetStartModuleName(const char* name) { m_startModuleName = name; }
  const PString& GetCommandLine() const { return m_commandLine; }
  double GetFrameStartTime() const { return m_frameStartTime; }
  int GetDefaultArgument() const { return m_defaultArgument; }
  PMenuControllerMapping& GetMenuControllerMapping() { return m_menuMapping; }
  // The game state made by the last SetGameState (owned), or null.
  PGameStateBase* GetOwnedGameState() const { return m_gameState; }

  // The clock of the time step and the frame wait: seconds now and one yield of the
  // processor. Null restores the engine clock (PSystem) and the operating system's yield.
  using NowFn = double (*)();
  using YieldFn = void (*)();
  static void SetTimeFunctions(NowFn now, YieldFn yield);
  static double Now();

 protected:
  PString m_startModuleName;
  double m_frameStartTime = -1.0;
  int m_defaultArgument = 0;
  PModule* m_currentModule = nullptr;
  PModule* m_previousModule = nullptr;
  PString m_commandLine;
  PMenuControllerMapping m_menuMapping;

 private:
  void FillKindTables();
  void DeleteGameState();

  PGameStateBase* m_gameState = nullptr;
};

// The engine time step in seconds: taken once per frame by FrameBegin and read by everything
// that moves until the next FrameBegin. 0 until the first frame.
extern float g_fTimeStep;
inline float GetTimeStep() { return g_fTimeStep; }
// The global time scale (1.0); a scale not above 0 is not applied.
extern float g_fGlobalTimeScale;

// The tables from the kind numbers of model files to node classes (-1: no class), filled by
// Init; the game master appends its own kinds.
PStdArray<int16_t>& GetObjectKindTypes();
PStdArray<int16_t>& GetShapeKindTypes();
// The type id of a kind, -1 for a kind outside the table.
int GetObjectKindType(int kind);
int GetShapeKindType(int kind);

// The Steam application id passed to the Steam layer's start-up (a build setting).
uint32_t GetSteamAppId();
