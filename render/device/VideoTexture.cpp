#include "render/device/VideoTexture.h"

#include "core/PFileUtils.h"

#include <cstdio>
#include <cstring>

#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"

namespace {
int64_t g_positions[2] = {0, 0};
// Size of the frame texture's storage, so a frame of another size gets new storage.
int g_frameWidth = 0;
int g_frameHeight = 0;

void DeleteFrameTexture() {
  if (g_VideoTexture.frameTexture != 0 && g_GL.glDeleteTextures != nullptr) {
    g_GL.glDeleteTextures(1, &g_VideoTexture.frameTexture);
  }
  g_VideoTexture.frameTexture = 0;
  g_frameWidth = g_frameHeight = 0;
}

}  // namespace

void ResetVideoTexture() {
  DeleteFrameTexture();
  g_VideoTexture = VideoTextureState{};
}

int PlayVideo(const char* name, int flags) {
  StopVideo();
  if (!IsRelativePathInside(name)) {
    return 0;
  }
  char path[1024];
  if (std::snprintf(path, sizeof path, "%sData/Video/%s.avi", g_RenderApp.dataFolder, name) >=
      int(sizeof path)) {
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
    return v.active;
  }
  v.colour[0] = first[2] / 255.0f;
  v.colour[1] = first[1] / 255.0f;
  v.colour[2] = first[0] / 255.0f;
  v.colour[3] = 1.0f;
  if (v.frameTexture == 0) {
    g_GL.glGenTextures(1, &v.frameTexture);
    BindTextureForUpload(GL_TEXTURE_2D, v.frameTexture);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    BindTextureForUpload(GL_TEXTURE_2D, v.frameTexture);
  }
  g_GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (v.active && width == g_frameWidth && height == g_frameHeight) {
    g_GL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels);
  } else {
    g_GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels);
    g_frameWidth = width;
    g_frameHeight = height;
  }
  g_GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  v.active = 1;
  return v.active;
}

void BindVideoTexture(int unit) {
  if (unit < 0 || unit >= kDeviceTextureUnits || g_VideoTexture.frameTexture == 0) {
    return;
  }
  g_GL.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  g_DeviceState.activeUnit = unit;
  BindTextureForUpload(GL_TEXTURE_2D, g_VideoTexture.frameTexture);
}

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
