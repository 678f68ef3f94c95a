#pragma once
#include <chrono>
#include <cstdint>

#include "app/FWApplication.h"
#include "app/FrameTimes.h"

class PLevel;

class TorvaMaster;

// The game's application object: reads the options, settles the data root, opens the pack
// and the log, creates the application's services in their fixed order, starts the render
// device and then the engine and the game through the game master. Every turn it updates the
// input hub, follows the Steam overlay, runs the game update and renders; at shutdown it
// releases everything in a fixed order. One instance, a process-wide object. Main thread only.
class CGameApp : public FWGLApplication {
 public:
  static constexpr const char* kProductName = "Korvanta";
  static constexpr const char* kArgumentFile = "fwArgs.txt";
  static constexpr const char* kPackName = "Torva.rsc";
  static constexpr const char* kLogName = "Torva.log";
  // The log's level: messages above it are not written. The registry value (0 to kMaxLogLevel)
  // replaces it, and KORVANTA_LOG_LEVEL (a whole number from 0 to kMaxLogLevel) raises it.
  static constexpr int kLogLevel = 2;
  static constexpr int kMaxLogLevel = 99;
  static constexpr const char* kLogLevelSetting = "AppCfg.dwLogLevel";
  static constexpr const char* kLogLevelVariable = "KORVANTA_LOG_LEVEL";
  static constexpr unsigned kIdleSleepMs = 50;
  // An automated run: the number of turns after which the game quits by itself.
  static constexpr const char* kTurnsVariable = "KORVANTA_TURNS";
  // With an automated run: the PNG file the run's last frame is written to.
  static constexpr const char* kLastFrameVariable = "KORVANTA_LAST_FRAME";
  // The file that, after each frame that shows a level with its loading screen gone, holds
  // the number of such frames of that level (a decimal number and a newline): a watching
  // script counts the level's frames by it.
  static constexpr const char* kLevelFramesVariable = "KORVANTA_LEVEL_FRAMES";
  // The exit status when KORVANTA_TURNS is not a positive number.
  static constexpr int kBadTurnsStatus = 2;

  // Reads KORVANTA_TURNS into *turns: 0 when it is unset or empty, else a positive whole
  // number. False, with a message on standard error, for any other value.
  static bool ReadTurnVariable(int* turns);
  // The log's level: the registry value (kLogLevel when missing or above kMaxLogLevel), or
  // KORVANTA_LOG_LEVEL when higher. A variable that is no whole number from 0 to kMaxLogLevel is named on standard
  // error and ignored.
  static int ReadLogLevel();

  CGameApp();
  ~CGameApp() override;

  // False when the program cannot run (the pack is missing, or the data root or the log path
  // does not fit the application record); nothing is created then.
  bool OnInit(int argc, char** argv) override;
  void OnShutdown() override;
  // Sleeps while inactive when "-goidle" was given; always true.
  bool OnIdle() override;
  void OnActivate(bool active) override;
  void OnFrame() override;
  void OnResize(const FWDisplayMode& mode) override;
  // First step of every frame; nothing here.
  void OnFrameHook() override {}

  // The engine's start, one turn's update and render, and the engine's shutdown. The start
  // is false, and stops, when the game master's initialisation fails.
  bool AppStartup();
  void AppUpdateFrame();
  void AppRenderFrame();
  void AppShutdownEngine();

  void GetScreenSize(int* width, int* height) const;

  // The master the application drives: the game master, unless a test gives another (null
  // goes back to the game master).
  void SetMaster(TorvaMaster* master) { m_master = master; }
  TorvaMaster* GetMaster() const;

  // Turns rendered since OnInit, and the bound of an automated run (0: none; read from
  // KORVANTA_TURNS by OnInit).
  int GetTurnCount() const { return m_turns; }
  int GetTurnLimit() const { return m_turnLimit; }
  void SetTurnLimit(int turns) { m_turnLimit = turns > 0 ? turns : 0; }

 private:
  // The executable, the working folder and the data root; false when start-up must stop.
  bool SettleFolders();
  void CreateServices();
  // Step 14 of OnInit: the seven start-up shader slots.
  void CreateStartupShaders();
  void DeleteServices();
  void ConfineCursor();
  void ReleaseCursor();
  int64_t NowMicros() const;
  // Once, at the first frame that shows a loaded level (no loading screen over it): its name
  // and the wall-clock seconds since the application object was made, on the standard output
  // and in the log ("first frame of level '<name>' drawn <s> s after start").
  void ReportFirstLevelFrame();
  // A loaded level with no loading screen over it.
  static bool LevelOnScreen(const PLevel* level);
  // After a frame: with KORVANTA_LEVEL_FRAMES set and the level shown without its loading
  // screen, one more frame of that level is written there (replaced whole, never half written).
  void CountShownLevelFrame();
  // Each turn of an automated run from kSettleFrames after the first level frame on is timed;
  // its last turn says how they went on the standard output and in the log ("frame times:
  // frames=<n> median=<ms> p95=<ms> main_cpu=<ms>").
  void TimeAutomatedFrame();
  // At start-up and after every frame: the shader programs not drawn with yet are parked, and
  // the heap's free pages go back to the system when some were or when a newly loaded level
  // has drawn its first frame.
  void ReturnFreeMemory();

  std::chrono::steady_clock::time_point m_createdAt = std::chrono::steady_clock::now();
  bool m_firstLevelFrameReported = false;
  const PLevel* m_shownLevel = nullptr;  // the level CountShownLevelFrame counts
  int m_shownLevelFrames = 0;
  bool m_levelFramesRefused = false;      // the file could not be written: said once
  const PLevel* m_loadedLevel = nullptr;  // the last level whose load ReturnFreeMemory closed
  double m_counterFrequency = 0.0;        // performance-counter ticks per second
  TorvaMaster* m_master = nullptr;
  int m_turns = 0;
  int m_turnLimit = 0;
  static constexpr int kSettleFrames = 30;
  int m_levelFrames = 0;
  FrameTimes m_frameTimes;
};

// The process's application object; null before the process-wide objects exist.
CGameApp* GetGameApp();
// The process-wide pass's steps for the application object.
void CreateGameApp();
void DestroyGameApp();
