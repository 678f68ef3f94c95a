#pragma once
#include <cstdint>

// The application's side of the media players: the render device's video player, the media
// folder, the video event handler of the window and the full-screen video check.

// Points the video texture's events at the full-screen player, the media folder at the data
// root and the window's video event handling at OnVideoEvent (the render device's video player
// is the application entry's provider).
void ConnectMediaPlayers();
void DisconnectMediaPlayers();

// The window message 0x500: lParam names the player whose graph has events.
void OnVideoEvent(uintptr_t wParam, intptr_t lParam);

// Whether the mode-5 player (the full-screen video) is open and not paused.
bool IsFullScreenVideoPlaying();

// The render turn's part of the window videos: each open player of the application and of the
// global list whose video window holds a frame has its newest frame uploaded into its texture
// (only when a new one arrived) and drawn as a 2D quad over the window rectangle (left, top,
// right, bottom; y downwards). Closed players lose their textures.
void DrawWindowVideos();
// Deletes every window video's texture (before the render device goes).
void ReleaseWindowVideos();
