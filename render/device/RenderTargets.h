#pragma once
#include <cstdint>

struct tagITEXINFO;

// Render targets on EXT framebuffer objects, the main targets "htexFrame", "htexDepth" and
// "htexRTMain", and the render-target stack. Every operation that needs framebuffers does
// nothing when they are not usable; textures are still created then.

// The stack: slot 0 stands for the window (null); at most seven targets are pushed above it.
constexpr int kRenderTargetSlots = 8;
struct tagRTSTACK {
  int iRTStackPtr;
  tagITEXINFO* slots[kRenderTargetSlots];
};
extern tagRTSTACK g_RenderTargetStack;

// The main targets.
struct RenderTargetSet {
  tagITEXINFO* frame = nullptr;    // "htexFrame": a copy of the window
  tagITEXINFO* depth = nullptr;    // "htexDepth": the shadow map
  tagITEXINFO* main = nullptr;     // "htexRTMain", made on first request
  tagITEXINFO* current = nullptr;  // last bound as framebuffer; null for the window
};
extern RenderTargetSet g_RenderTargets;

// Settles the target formats and sizes, makes "htexFrame" and "htexDepth" and empties the
// stack. Returns 1.
int InitRenderTargets();
// Destroys the main target and releases "htexFrame" and "htexDepth" (device shutdown).
void DestroyRenderTargets();
// After a window resize: "htexFrame" again at the window size (not in low-memory mode).
void RecreateFrameTexture();
void SetRenderTargetLowMemory(int lowMemory);

// Null without a device (HasTextureDevice).
tagITEXINFO* CreateRenderTarget(int format, int width, int height, int key, const char* name);
// Deletes the framebuffer objects, takes it off the render-target list and releases it.
// 0 for null, else 1.
int DestroyRenderTarget(tagITEXINFO* texture);
tagITEXINFO* GetMainRenderTarget();
// With copy, the window's depth buffer is copied into "htexDepth" first.
tagITEXINFO* GetDepthTexture(int copy);
// "htexFrame" (with update: the window copied into it), or the current render target (with
// update: its framebuffer bound again).
tagITEXINFO* GetFrameTexture(int update);
void CopyFramebufferToTexture(tagITEXINFO* texture);
tagITEXINFO* GetCurrentRenderTarget();
tagITEXINFO* GetExtraRenderTarget1();
tagITEXINFO* GetExtraRenderTarget2();

// Binds the target's framebuffer and draws into its first buffer. A push onto a full stack is
// refused and logged.
void PushRenderTarget(tagITEXINFO* texture);
// Pops the stack top (texture only has to be non-null) and binds what is below: a target, or
// the window. A pop with only the window left is refused and logged.
void PopRenderTarget(tagITEXINFO* texture);
void AttachDepthTexture(tagITEXINFO* texture);
void DetachDepthTexture();
void SetRenderTargetAttachment(int index, tagITEXINFO* texture);
void DetachRenderTargetAttachment(tagITEXINFO* texture, int index);
void SetDrawBufferCount(int count);

// Clears the device's pointers to a texture that is going away (stack slots, current target,
// main targets, render-target list).
void ForgetRenderTarget(const tagITEXINFO* texture);
// 1 when the texture is on the render-target list.
int IsListedRenderTarget(const tagITEXINFO* texture);
