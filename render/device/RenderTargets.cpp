/*
 * Gives the renderer textures it can draw into, and keeps track of which one drawing currently
 * goes to. Start-up settles formats and sizes in the shared application settings and builds the
 * window copy and the shadow map; the main target waits until something asks for it. Pushing a
 * target binds its framebuffer and makes it current, and popping returns to the one below or to
 * the window, so pushes and pops must pair up. The attachment calls work on whichever framebuffer
 * is bound, and therefore do nothing until a target is pushed. Destroying a target first clears
 * the pointers held here, then releases the texture.
 */
#include "render/device/RenderTargets.h"

#include "core/CLinkList.h"
#include "core/CLogFile.h"
#include "core/PMath.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"

// Zeroed as a global, so even before InitRenderTargets the pointer is at slot 0 and drawing counts
// as going to the window.
tagRTSTACK g_RenderTargetStack;
// The current member follows the top of the stack: push and pop set it, and ForgetRenderTarget
// clears it when that texture goes away.
RenderTargetSet g_RenderTargets;

namespace {
// Holds the textures made by CreateRenderTarget. The window copy and the shadow map come straight
// from CreateTexture and are not added here.
CLinkList g_renderTargetList;
// Read only by RecreateFrameTexture; InitRenderTargets makes the window copy whatever its value.
int g_lowMemory = 0;

// Used when no shadow size was asked for, that is, when the setting is still 0.
constexpr int kDefaultShadowSize = 2048;
constexpr int kLimitedShadowSize = 1024;

bool FramebuffersUsable() { return g_DeviceDetection.fboUsable; }

// The framebuffer drawing goes to: the current target's, or the window's.
void BindCurrentFramebuffer() {
  // The window's framebuffer name is taken from the device state, not assumed to be 0.
  const tagITEXINFO* current = g_RenderTargets.current;
  g_GL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, current != nullptr
                                                    ? current->framebuffer
                                                    : GLuint(g_DeviceState.defaultFramebuffer));
}

// The choice of draw buffers belongs to the bound framebuffer object, so the target must be bound
// before this is called.
void DrawIntoFirstBuffer() {
  const GLenum buffer = GL_COLOR_ATTACHMENT0_EXT;
  g_GL.glDrawBuffersARB(1, &buffer);
}

// Works on the texture bound to GL_TEXTURE_2D, so t must be the bound one; the record is kept in
// step with what GL was told.
void SetRecordedWraps(tagITEXINFO* t, GLint wrap) {
  g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  t->wrapS = t->wrapT = wrap;
}

// Without support for other sizes a dimension goes up to a power of two, for example 1280 to 2048;
// with it the size is kept.
int RoundSize(int size) {
  return (g_DeviceState.caps & RCAPS_NONPOW2) ? size : NextPowerOfTwo(size);
}

// The caller's pointer is cleared before the release, so the global never refers to a texture that
// is already being released.
void ReleaseMain(tagITEXINFO*& t) {
  tagITEXINFO* old = t;
  t = nullptr;
  ReleaseTexture(old);
}
}  // namespace

int IsListedRenderTarget(const tagITEXINFO* texture) {
  return texture != nullptr && g_renderTargetList.Find(texture) != nullptr ? 1 : 0;
}

void ForgetRenderTarget(const tagITEXINFO* texture) {
  if (texture == nullptr) {
    return;
  }
  g_renderTargetList.Remove(g_renderTargetList.Find(texture));
  // Slots are emptied but the stack pointer stays, so pushes and pops still balance. A later pop
  // that lands on an emptied slot finds null and binds the window.
  tagRTSTACK& stack = g_RenderTargetStack;
  for (tagITEXINFO*& slot : stack.slots) {
    if (slot == texture) {
      slot = nullptr;
    }
  }
  RenderTargetSet& set = g_RenderTargets;
  if (set.current == texture) {
    // Cleared before the bind below, because BindCurrentFramebuffer reads it: with null it picks
    // the window's framebuffer instead of the one going away.
    set.current = nullptr;
    if (FramebuffersUsable() && g_GL.glBindFramebufferEXT != nullptr) {
      BindCurrentFramebuffer();
    }
  }
  if (set.frame == texture) {
    set.frame = nullptr;
  }
  if (set.depth == texture) {
    set.depth = nullptr;
  }
  if (set.main == texture) {
    set.main = nullptr;
  }
}

// The order matters: zero sizes get their defaults before rounding, and the textures and the texel
// size are made from the rounded values.
int InitRenderTargets() {
  RenderAppSettings& app = g_RenderApp;
  tagDEVICESTATE& s = g_DeviceState;
  if (s.limitedRendering) {
    app.hdr = 0;
    app.rtFormatMain = app.rtFormatCamera = GL_BGRA;
    // A request of 4096 becomes 1024 here, while 512 is kept.
    if (app.shadowWidth > kLimitedShadowSize - 1) {
      app.shadowWidth = kLimitedShadowSize;
    }
    if (app.shadowHeight > kLimitedShadowSize - 1) {
      app.shadowHeight = kLimitedShadowSize;
    }
    s.blur = 0;
    s.qualityLevel = 1;
  } else {
    // With high dynamic range the targets use half floats, otherwise ordinary 8-bit channels.
    app.rtFormatMain = app.rtFormatCamera = app.hdr ? GL_RGBA16F_ARB : GL_BGRA;
  }
  if (app.rtWidth == 0) {
    app.rtWidth = app.windowWidth;
  }
  if (app.rtHeight == 0) {
    app.rtHeight = app.windowHeight;
  }
  app.rtWidth = RoundSize(app.rtWidth);
  app.rtHeight = RoundSize(app.rtHeight);
  CLogFile::Printf(g_pLogFile, 3, "Render target dimensions: %dx%d", app.rtWidth, app.rtHeight);
  if (app.shadowWidth == 0) {
    app.shadowWidth = kDefaultShadowSize;
  }
  if (app.shadowHeight == 0) {
    app.shadowHeight = kDefaultShadowSize;
  }
  app.shadowWidth = RoundSize(app.shadowWidth);
  app.shadowHeight = RoundSize(app.shadowHeight);
  CLogFile::Printf(g_pLogFile, 3, "Shadow target dimensions: %dx%d", app.shadowWidth,
                   app.shadowHeight);

  // Drops what an earlier call made, so a repeated call does not leak. The main target goes too
  // and is rebuilt on its next request with the new format and size.
  DestroyRenderTargets();

  g_RenderTargets.frame = CreateTexture(GL_BGRA, app.windowWidth, app.windowHeight,
                                        kTextureKeyRenderTarget, "htexFrame");
  if (g_RenderTargets.frame != nullptr) {
    // Redefines level 0 from the framebuffer being read, at window size. It acts on the bound
    // texture, so it depends on CreateTexture leaving the new one bound.
    g_GL.glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, app.windowWidth, app.windowHeight, 0);
  }

  tagITEXINFO* depth = CreateTexture(GL_DEPTH_COMPONENT, app.shadowWidth, app.shadowHeight,
                                     kTextureKeyRenderTarget, "htexDepth");
  g_RenderTargets.depth = depth;
  if (depth != nullptr) {
    // The null pointer reserves storage without supplying depth values; a shadow pass has to fill
    // it.
    g_GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, app.shadowWidth, app.shadowHeight, 0,
                      GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Lookups outside the map return the border colour set below instead of repeating the map or
    // stretching its edge texels.
    SetRecordedWraps(depth, GL_CLAMP_TO_BORDER);
    const float border[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    g_GL.glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // With comparison on, sampling returns the result of testing the coordinate against the stored
    // depth, not the depth itself.
    g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  }

  app.frameCounter = 0;
  g_RenderTargetStack = tagRTSTACK{};
  // The width of one shadow-map texel in texture coordinates, 1/2048 or about 0.000488 at the
  // default size. It must follow the rounding of shadowWidth to match the real texture.
  g_ShadingParams.ctrlData[3] = 1.0f / float(app.shadowWidth);
  return 1;
}

// The main target owns framebuffer objects and is on the list, so it goes through
// DestroyRenderTarget, which accepts null if it was never requested. The other two are plain
// textures and are only released.
void DestroyRenderTargets() {
  RenderTargetSet& set = g_RenderTargets;
  tagITEXINFO* main = set.main;
  set.main = nullptr;
  DestroyRenderTarget(main);
  ReleaseMain(set.frame);
  ReleaseMain(set.depth);
}

void SetRenderTargetLowMemory(int lowMemory) { g_lowMemory = lowMemory ? 1 : 0; }

// The old texture is released before the new one is made, so both are not held by this set at
// once. In low-memory mode the pointer stays null, and GetFrameTexture then returns null while
// drawing goes to the window.
void RecreateFrameTexture() {
  ReleaseMain(g_RenderTargets.frame);
  if (g_lowMemory) {
    return;
  }
  const int w = g_RenderApp.windowWidth;
  const int h = g_RenderApp.windowHeight;
  g_RenderTargets.frame = CreateTexture(GL_BGRA, w, h, kTextureKeyRenderTarget, "htexFrame");
  if (g_RenderTargets.frame != nullptr) {
    g_GL.glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, w, h, 0);
  }
}

tagITEXINFO* CreateRenderTarget(int format, int width, int height, int key, const char* name) {
  // A target is drawn into by GL: without a device there is none.
  if (!HasTextureDevice()) {
    return nullptr;
  }
  tagITEXINFO* t = CreateTexture(format, width, height, key, name);
  if (t == nullptr) {
    return nullptr;
  }
  // Four half-float channels take 8 bytes per pixel, so 1280 x 720 counts as 7,372,800 bytes.
  if (format == GL_RGBA16F_ARB) {
    g_GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F_ARB, width, height, 0, GL_RGBA,
                      GL_HALF_FLOAT_ARB, nullptr);
    t->bytes = width * height * 8;
  } else if (format == GL_DEPTH_COMPONENT) {
    // Depth data has no byte form: a depth-only target is stored as the shadow map is.
    g_GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT,
                      GL_UNSIGNED_INT, nullptr);
    t->bytes = width * height * 4;
  } else {
    g_GL.glTexImage2D(GL_TEXTURE_2D, 0, t->components, width, height, 0, GLenum(format),
                      GL_UNSIGNED_BYTE, nullptr);
    t->bytes = format == GL_LUMINANCE ? width * height : width * height * 4;
  }
  SetRecordedWraps(t, GL_CLAMP_TO_EDGE);

  // Without usable framebuffers the target is just a texture with storage; it is still listed and
  // returned.
  if (FramebuffersUsable()) {
    // The colour renderbuffer only holds the attachment until the texture takes its place.
    const GLenum colourFormat =
        format == GL_RGBA16F_ARB ? GLenum(GL_RGBA16F_ARB) : GLenum(GL_RGBA8);
    g_GL.glGenRenderbuffersEXT(1, &t->colourRenderbuffer);
    g_GL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, t->colourRenderbuffer);
    g_GL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, colourFormat, width, height);
    g_GL.glGenRenderbuffersEXT(1, &t->depthRenderbuffer);
    g_GL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, t->depthRenderbuffer);
    g_GL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
    // Puts the default renderbuffer back, so later renderbuffer calls do not hit this target's
    // depth storage.
    g_GL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, GLuint(g_DeviceState.defaultRenderbuffer));

    g_GL.glGenFramebuffersEXT(1, &t->framebuffer);
    g_GL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t->framebuffer);
    g_GL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                      GL_RENDERBUFFER_EXT, t->colourRenderbuffer);
    g_GL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                      GL_RENDERBUFFER_EXT, t->depthRenderbuffer);
    // A depth-format texture cannot be a colour attachment: a depth-only target keeps the
    // colour renderbuffer, and its pass attaches the depth texture it writes.
    if (format != GL_DEPTH_COMPONENT) {
      g_GL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                     t->glName, 0);
    }
    // A second copy of the same name, not a second object, which is why DestroyRenderTarget
    // deletes the framebuffer once and zeroes both fields.
    t->framebuffer2 = t->framebuffer;
    // Drawing goes on where it went: a target being drawn into keeps its framebuffer.
    BindCurrentFramebuffer();
  }
  g_renderTargetList.AddTail(t);
  return t;
}

int DestroyRenderTarget(tagITEXINFO* t) {
  if (t == nullptr) {
    return 0;
  }
  if (FramebuffersUsable() && t->framebuffer != 0) {
    g_GL.glDeleteRenderbuffersEXT(1, &t->colourRenderbuffer);
    g_GL.glDeleteRenderbuffersEXT(1, &t->depthRenderbuffer);
    g_GL.glDeleteFramebuffersEXT(1, &t->framebuffer);
  }
  // The names are zeroed so the record no longer refers to deleted objects when ForgetRenderTarget
  // and ReleaseTexture see it.
  t->colourRenderbuffer = t->depthRenderbuffer = t->framebuffer = t->framebuffer2 = 0;
  // Must come before the release: it takes the texture out of the stack, the set and the list, and
  // rebinds the window's framebuffer if this was the current target.
  ForgetRenderTarget(t);
  ReleaseTexture(t);
  return 1;
}

// Creation happens on the first call. If it fails the pointer stays null, so the next call tries
// again; callers must expect null.
tagITEXINFO* GetMainRenderTarget() {
  RenderTargetSet& set = g_RenderTargets;
  if (set.main == nullptr) {
    set.main = CreateRenderTarget(g_RenderApp.rtFormatMain, g_RenderApp.rtWidth,
                                  g_RenderApp.rtHeight, 0, "htexRTMain");
  }
  return set.main;
}

tagITEXINFO* GetDepthTexture(int copy) {
  tagITEXINFO* depth = g_RenderTargets.depth;
  if (copy && depth != nullptr) {
    BindTextureForUpload(GL_TEXTURE_2D, depth->glName);
    // Redefines level 0 at window size, replacing the shadow-sized storage, and reads depth from
    // the framebuffer bound at the time of the call.
    g_GL.glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, 0, g_RenderApp.windowWidth,
                          g_RenderApp.windowHeight, 0);
  }
  return depth;
}

tagITEXINFO* GetFrameTexture(int update) {
  RenderTargetSet& set = g_RenderTargets;
  tagITEXINFO* t = set.current != nullptr ? set.current : set.frame;
  if (update) {
    // A current target needs no copy because drawing already lands in its texture; binding its
    // framebuffer again is enough. The window has to be copied.
    if (set.current != nullptr) {
      if (FramebuffersUsable()) {
        g_GL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, set.current->framebuffer);
      }
    } else if (t != nullptr) {
      BindTextureForUpload(GL_TEXTURE_2D, t->glName);
      g_GL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, t->width, t->height);
    }
    ++g_DeviceState.frameTextureUpdates;
  }
  return t;
}

void CopyFramebufferToTexture(tagITEXINFO* t) {
  if (t == nullptr) {
    return;
  }
  // Only replaces texels, from the lower left corner of the framebuffer being read, so the texture
  // must already have storage of its recorded width and height.
  BindTextureForUpload(GL_TEXTURE_2D, t->glName);
  g_GL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, t->width, t->height);
}

tagITEXINFO* GetCurrentRenderTarget() { return g_RenderTargets.current; }
// Always null, as is the second one below, so callers must handle having no extra target.
tagITEXINFO* GetExtraRenderTarget1() { return nullptr; }
tagITEXINFO* GetExtraRenderTarget2() { return nullptr; }

void PushRenderTarget(tagITEXINFO* t) {
  if (t == nullptr || !FramebuffersUsable()) {
    return;
  }
  tagRTSTACK& stack = g_RenderTargetStack;
  // The pointer can reach 7, the last slot. A refused push leaves the stack, the binding and the
  // current target as they were.
  if (stack.iRTStackPtr >= kRenderTargetSlots - 1) {
    CLogFile::Printf(g_pLogFile, 0, "PushRenderTarget %s: render-target stack full (%d slots)",
                     t->name, kRenderTargetSlots);
    return;
  }
  // Incrementing first puts the first target in slot 1 and keeps slot 0 null for the window.
  stack.slots[++stack.iRTStackPtr] = t;
  g_GL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t->framebuffer);
  g_RenderTargets.current = t;
  DrawIntoFirstBuffer();
  g_DeviceState.drawBuffers = 1;
}

void PopRenderTarget(tagITEXINFO* t) {
  if (t == nullptr || !FramebuffersUsable()) {
    return;
  }
  tagRTSTACK& stack = g_RenderTargetStack;
  if (stack.iRTStackPtr <= 0) {
    // Only the window is left: the pointer stays at its slot.
    CLogFile::Printf(g_pLogFile, 0, "iRTStackPtr < 0");
    stack.iRTStackPtr = 0;
  } else {
    // The slot is emptied before the pointer moves down: from 2, slot 2 becomes null and slot 1 is
    // bound next.
    stack.slots[stack.iRTStackPtr--] = nullptr;
  }
  tagITEXINFO* top = stack.slots[stack.iRTStackPtr];
  g_RenderTargets.current = top;
  BindCurrentFramebuffer();
  // Colour attachments exist only on framebuffer objects, so the draw buffer is not chosen this
  // way when the window is back.
  if (top != nullptr) {
    DrawIntoFirstBuffer();
  }
  g_DeviceState.drawBuffers = 0;
}

// The texture takes the place of the depth renderbuffer attached at creation. A null texture gives
// name 0, which clears the attachment point; DetachDepthTexture relies on this.
void AttachDepthTexture(tagITEXINFO* t) {
  if (g_RenderTargetStack.iRTStackPtr <= 0 || !FramebuffersUsable()) {
    return;
  }
  g_GL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                 t != nullptr ? t->glName : 0, 0);
}

void DetachDepthTexture() { AttachDepthTexture(nullptr); }

void SetRenderTargetAttachment(int index, tagITEXINFO* t) {
  if (g_RenderTargetStack.iRTStackPtr <= 0 || !FramebuffersUsable() || t == nullptr || index < 0 ||
      index > 3) {
    return;
  }
  const GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0_EXT + index);
  g_GL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT,
                                    t->colourRenderbuffer);
  g_GL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, t->glName, 0);
  // Enables every buffer up to this index: attaching at 2 draws into 0, 1 and 2, so lower indices
  // should be attached first.
  SetDrawBufferCount(index + 1);
}

void DetachRenderTargetAttachment(tagITEXINFO*, int index) {
  if (g_RenderTargetStack.iRTStackPtr <= 0 || !FramebuffersUsable() || index < 0 || index > 3) {
    return;
  }
  g_GL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GLenum(GL_COLOR_ATTACHMENT0_EXT + index),
                                 GL_TEXTURE_2D, 0, 0);
  // Leaves the buffers below this index enabled: detaching 2 keeps 0 and 1. Several attachments
  // should therefore be removed from the highest index down.
  SetDrawBufferCount(index);
}

void SetDrawBufferCount(int count) {
  static const GLenum kBuffers[4] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                     GL_COLOR_ATTACHMENT2_EXT, GL_COLOR_ATTACHMENT3_EXT};
  // Clamped to 0 to 4 because GL reads count entries from the four-entry array above.
  if (count < 0) {
    count = 0;
  }
  if (count > 4) {
    count = 4;
  }
  // The window's own framebuffer has no colour attachments to draw into.
  if (FramebuffersUsable() && g_RenderTargets.current != nullptr) {
    g_GL.glDrawBuffersARB(count, kBuffers);
  }
  // The count is recorded even when no GL call was made.
  g_DeviceState.drawBuffers = count;
}
