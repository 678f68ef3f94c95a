#pragma once
#include <cstdint>
#include <string>

// The generated video clip and music track of the bundled content, encoded with FFmpeg's own
// encoders. Every run gives the same bytes.

struct ContentRgb {
  uint8_t r, g, b;
};

// The clip: kContentClipFrames frames of kContentClipWidth x kContentClipHeight at
// kContentClipRate frames per second (MPEG-4 part 2, every frame a key frame, in AVI). Frame k
// is two flat halves: the top one colour, the bottom another.
constexpr int kContentClipWidth = 64;
constexpr int kContentClipHeight = 48;
constexpr int kContentClipFrames = 6;
constexpr int kContentClipRate = 10;
ContentRgb ContentClipColour(int frame, bool top);

// The track: kContentTrackSeconds of stereo at kContentTrackRate (Windows Media Audio 2 in ASF):
// a tone on each channel under a beat.
constexpr int kContentTrackRate = 44100;
constexpr double kContentTrackSeconds = 1.0;

bool WriteContentClip(const char* path, std::string* error);
bool WriteContentTrack(const char* path, std::string* error);
