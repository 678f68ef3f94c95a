#pragma once
#include "render/device/IVideoPlayer.h"
#include <cstdint>

#include "core/PInstalled.h"

struct tagITEXINFO;

// The texture side of video playback: a placeholder texture whose binding the current video
// frame replaces. The player itself (the media layer) is reached through IVideoPlayer.

// Resets the video state: no placeholder, not active, colour zero, the frame texture deleted.
void ResetVideoTexture();
// Stops any video and plays "%sData/Video/%s.avi" of the data folder and name. 0 when the name
// is not a relative path inside that folder or there is no player.
int PlayVideo(const char* name, int flags);
void StopVideo();
// 1 while the player is busy and either pattern is null or the placeholder's name holds it.
int IsVideoPlaying(const char* pattern);
// The first listed texture whose name holds the pattern becomes the placeholder; returns the
// pattern's position in that name, or null.
const char* FindVideoTexture(const char* pattern);
void SetVideoTexture(tagITEXINFO* texture);
// While the "Video" switch is on, uploads the player's newest frame; returns the active flag.
int UpdateVideoTexture();
// Binds the current frame's texture on a unit.
void BindVideoTexture(int unit);
// Copies the frame colour (red, green, blue, 1); returns the active flag.
int GetVideoColour(float out[4]);
void SetVideoPositions(int64_t current, int64_t stop);
void GetVideoPositions(int64_t* current, int64_t* stop);
void PauseVideo();
void RunVideo();
// 1 while the player reports an open video.
int IsVideoBusy();

// A GL texture that takes whole video frames (24-bit blue-green-red rows, the first row at
// texture row 0), with the size of its storage.
struct FrameTexture {
  uint32_t name = 0;  // 0: none yet
  int width = 0;
  int height = 0;
};
// Uploads a frame: generates the texture (linear filters) when it has none, gives it new
// storage when the size differs from its storage, else replaces its contents.
void UploadFrameTexture(FrameTexture* texture, const uint8_t* pixels, int width, int height);
void DeleteFrameTexture(FrameTexture* texture);
// Binds a GL texture of its own (not a device texture) on a unit, past the binding cache.
void BindGLTexture(int unit, uint32_t name);
