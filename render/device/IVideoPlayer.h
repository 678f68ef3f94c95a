#pragma once
#include <cstdint>

#include "core/PInstalled.h"

class PNullVideoPlayer;

class IVideoPlayer {
 public:
  using Null = PNullVideoPlayer;  // the default while no provider is installed
  virtual ~IVideoPlayer() = default;
  // Stops any video and opens and plays the file; the player's result (0: none played).
  virtual int Open(const char* path, int flags) = 0;
  virtual void Stop() = 0;
  // 1 while a video is open.
  virtual int IsOpen() = 0;
  // The newest frame as 24-bit rows (blue, green, red) with its size and the colour of its
  // first pixel; null when there is no video or no new frame.
  virtual const uint8_t* GetFrame(int* width, int* height, uint8_t firstPixel[3]) = 0;
  // Absolute 64-bit media times; ignored by a player that cannot seek.
  virtual void SetPositions(int64_t current, int64_t stop) = 0;
  virtual void Pause() = 0;
  virtual void Run() = 0;
};
// The installed player, else the default that plays nothing.
inline IVideoPlayer& VideoPlayer() { return PInstalled<IVideoPlayer>::Get(); }
// The media layer installs its player; null restores the default.
inline void InstallVideoPlayer(IVideoPlayer* player) { PInstalled<IVideoPlayer>::Install(player); }

// The default IVideoPlayer, in place while no provider is installed.
class PNullVideoPlayer : public IVideoPlayer {
 public:
  int Open(const char* path, int flags) override { return 0; }
  void Stop() override {}
  int IsOpen() override { return 0; }
  const uint8_t* GetFrame(int* width, int* height, uint8_t firstPixel[3]) override {
    return nullptr;
  }
  void SetPositions(int64_t current, int64_t stop) override {}
  void Pause() override {}
  void Run() override {}
};
