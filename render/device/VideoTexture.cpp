/*
 * Shows a playing video as a GL texture. UpdateVideoTexture takes a frame from the player, uploads
 * it into g_frame and publishes its name, colour and active flag in g_VideoTexture;
 * BindVideoTexture then binds that name for drawing. Starting or stopping a video resets this
 * state, placeholder included, so the placeholder has to be chosen after PlayVideo. Pausing and
 * running go straight to the player.
 */
#include "render/device/VideoTexture.h"

#include "core/PFileUtils.h"

#include <cstdio>
#include <cstring>

#include "core/PContentNames.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"

namespace {
// Current and stop position as last given to SetVideoPositions. GetVideoPositions answers from
// here without asking the player, and ResetVideoTexture leaves them as they are.
int64_t g_positions[2] = {0, 0};
// The current video frame's texture; its name is the state's frame texture.
FrameTexture g_frame;
}  // namespace

void UploadFrameTexture(FrameTexture* t, const uint8_t* pixels, int width, int height) {
  if (t->name == 0) {
    g_GL.glGenTextures(1, &t->name);
    BindTextureForUpload(GL_TEXTURE_2D, t->name);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A new name has no storage yet; the zero size makes the comparison below fail, so
    // glTexImage2D allocates before glTexSubImage2D is ever used.
    t->width = t->height = 0;
  } else {
    BindTextureForUpload(GL_TEXTURE_2D, t->name);
  }
  // Rows are packed without padding: at width 5 a row is 15 bytes, while an alignment of 4 would
  // make GL step 16 and skew the picture. The GL default of 4 is put back afterwards for other
  // uploads.
  g_GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (width == t->width && height == t->height) {
    g_GL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels);
  } else {
    g_GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels);
    t->width = width;
    t->height = height;
  }
  g_GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void DeleteFrameTexture(FrameTexture* t) {
  if (t->name != 0 && g_GL.glDeleteTextures != nullptr) {
    g_GL.glDeleteTextures(1, &t->name);
  }
  *t = FrameTexture{};
}

void BindGLTexture(int unit, uint32_t name) {
  if (unit < 0 || unit >= kDeviceTextureUnits || name == 0) {
    return;
  }
  g_GL.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  // Keeps the recorded active unit in step with the direct glActiveTexture call.
  g_DeviceState.activeUnit = unit;
  BindTextureForUpload(GL_TEXTURE_2D, name);
}

void ResetVideoTexture() {
  DeleteFrameTexture(&g_frame);
  // Clears the published frame name together with the texture it named, so BindVideoTexture has
  // nothing stale to bind.
  g_VideoTexture = VideoTextureState{};
}

int PlayVideo(const char* name, int flags) {
  // Runs before the name is checked, so a refused name still ends the current video.
  StopVideo();
  if (name == nullptr || name[0] == '\0') {
    return 0;
  }
  char folder[sizeof g_RenderApp.dataFolder + 16];
  std::snprintf(folder, sizeof folder, "%sData/Video/", g_RenderApp.dataFolder);
  char file[1024];
  char path[1024];
  // snprintf returns the length it needed, so a name cut short by the buffer is refused instead of
  // opening a different file.
  if (std::snprintf(file, sizeof file, "%s.avi", name) >= int(sizeof file) ||
      ResolveContentPath(folder, folder, file, true, path, sizeof path) < 0) {
    ReportRefusedContentName("video", name, true);
    return 0;
  }
  return VideoPlayer().Open(path, flags);
}

void StopVideo() {
  VideoPlayer().Stop();
  ResetVideoTexture();
}

int IsVideoBusy() { return VideoPlayer().IsOpen() ? 1 : 0; }

int IsVideoPlaying(const char* pattern) {
  if (!IsVideoBusy()) {
    return 0;
  }
  if (pattern == nullptr) {
    return 1;
  }
  const tagITEXINFO* placeholder = g_VideoTexture.placeholder;
  return placeholder != nullptr && std::strstr(placeholder->name, pattern) != nullptr ? 1 : 0;
}

// Without a match the previous placeholder stays.
const char* FindVideoTexture(const char* pattern) {
  if (pattern == nullptr) {
    return nullptr;
  }
  for (tagITEXINFO* t = g_TextureList.GetHead(); t != nullptr; t = t->next) {
    const char* at = std::strstr(t->name, pattern);
    if (at != nullptr) {
      g_VideoTexture.placeholder = t;
      return at;
    }
  }
  return nullptr;
}

void SetVideoTexture(tagITEXINFO* texture) { g_VideoTexture.placeholder = texture; }

int UpdateVideoTexture() {
  VideoTextureState& v = g_VideoTexture;
  if (!g_DeviceState.video) {
    return v.active;
  }
  int width = 0;
  int height = 0;
  uint8_t first[3] = {0, 0, 0};
  const uint8_t* pixels = VideoPlayer().GetFrame(&width, &height, first);
  if (pixels == nullptr || width <= 0 || height <= 0) {
    // With no usable frame the last texture, colour and flag stay in force.
    return v.active;
  }
  // The sample arrives blue first, so index 2 supplies red; bytes 0 to 255 become 0 to 1.
  v.colour[0] = first[2] / 255.0f;
  v.colour[1] = first[1] / 255.0f;
  v.colour[2] = first[0] / 255.0f;
  v.colour[3] = 1.0f;
  UploadFrameTexture(&g_frame, pixels, width, height);
  v.frameTexture = g_frame.name;
  v.active = 1;
  return v.active;
}

// Before the first upload the name is 0 and BindGLTexture leaves the unit untouched.
void BindVideoTexture(int unit) { BindGLTexture(unit, g_VideoTexture.frameTexture); }

int GetVideoColour(float out[4]) {
  std::memcpy(out, g_VideoTexture.colour, sizeof g_VideoTexture.colour);
  return g_VideoTexture.active;
}

void SetVideoPositions(int64_t current, int64_t stop) {
  g_positions[0] = current;
  g_positions[1] = stop;
  VideoPlayer().SetPositions(current, stop);
}

void GetVideoPositions(int64_t* current, int64_t* stop) {
  if (current != nullptr) {
    *current = g_positions[0];
  }
  if (stop != nullptr) {
    *stop = g_positions[1];
  }
}

void PauseVideo() { VideoPlayer().Pause(); }

void RunVideo() { VideoPlayer().Run(); }
