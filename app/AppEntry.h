#pragma once
#include "core/PEntry.h"

// The entry point of the application shell: the providers it owns (the render device's shell
// settings, the application shell and the input layer's view of it, the video player, the
// leaderboards' avatar textures, the debug menu's sounds, the level's sound hooks and the
// options' shell).
const SEntry& AppEntry();

// Every entry the game starts, lowest rank first, this one last: the game registers their
// classes and installs their providers in this order, and removes the providers in reverse.
SEntryList GetGameEntries();

// Writes one log line for each interface of the game's entries still on its default, provided
// or awaited ("interface IAudioMaster left on its default"), and one error for each live method
// an installed provider leaves to the default ("interface IScriptServices: GetLevel left on its
// default"); answers how many lines there were.
int LogDefaultInterfaces();

// The application's own providers, each beside the code it answers for.
class IRenderShell;
class ISteamTextures;
class IShell;
class IInputShell;
class IVideoPlayer;
class IDebugMenuSounds;
IRenderShell& EngineTableSettingsProvider();
ISteamTextures& SteamTexturesProvider();
IShell& AppShellProvider();
IInputShell& AppInputShellProvider();
IVideoPlayer& VideoPlayerProvider();
IDebugMenuSounds& DebugMenuSoundsProvider();
