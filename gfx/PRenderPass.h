#pragma once

// The render-pass values the graphics features share for the length of one scene render. The
// shadow-map pass flag, the decal mode and the mirror mode are the device's own switches
// (g_DeviceState.shadowPass, .decals, .mirrors); these are the rest.
struct PRenderPassValues {
  // Shape render-flag bits a shape must carry to be pushed: 0x10 world, 0x4 mirror, 0x8 shadow.
  int renderMask = 0x10;
  int offscreenPassActive = 0;
  int reflectionPassActive = 0;
  int shadowMapRendered = 0;
  // The decal key being drawn, 0 outside the decal pass.
  int currentDecalPriority = 0;
  // Set by a decal mesh for the length of its draw.
  int drawingDecalMesh = 0;
  // Suppresses the materials' projected texturing.
  int suppressProjection = 0;
  // Fog-density factor and motion-blur switch of the next draw.
  float fogDensityFactor = 1.0f;
  int motionBlur = 0;
};

extern PRenderPassValues g_RenderPass;

// Shape render flags.
enum : int {
  kShapeRenderInMirror = 0x4,
  kShapeCastsShadows = 0x8,
  kShapeRenderInWorld = 0x10,
  kShapeCastsShadowsLow = 0x20,
};
