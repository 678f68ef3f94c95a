#pragma once

// A method an interface's provider must answer itself (its work is built), by its name and
// whether the installed provider does (PIsLiveMethod).
struct SLiveMethod {
  const char* name;
  bool (*isLive)();
};

// The interfaces through which the lower libraries call the higher ones, as the game checks
// them at start-up: each by its name, whether it still answers with its do-nothing default,
// and the methods its provider must answer itself.
struct SAppInterface {
  const char* name;
  bool (*isDefault)();
  const SLiveMethod* live;
  int liveCount;
};

// Every interface, by the rank of the library that calls through it (lowest first); *count
// receives their number.
const SAppInterface* GetAppInterfaces(int* count);

// Installs the providers that no subsystem's own start installs: the camera master, the
// current game state, the main group's view, level master and script services, the script
// masters, the level's group list, the animation master, the import master's dictionaries,
// the resource master, the text master and the audio master (for the engine, the sound
// definitions and the level).
void InstallAppInterfaces();

// Writes one log line for each interface still on its default ("interface IAudioMaster left on
// its default") and one error for each live method an installed provider leaves to the default
// ("interface IScriptServices: GetLevel left on its default"); answers how many lines there
// were.
int LogDefaultInterfaces();
