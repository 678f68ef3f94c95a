#pragma once

// The render-pass values the graphics features share for the length of one scene render. The
// shadow-map pass flag, the decal mode and the mirror mode are the device's own switches
// (g_DeviceState.shadowPass, .decals, .mirrors) and the render mask is the shapes' own
// (SetRenderPassMask); these are the rest.
struct PRenderPassValues {
  int offscreenPassActive = 0;
  int reflectionPassActive = 0;
  // The decal key being drawn, 0 outside the decal pass.
  int currentDecalPriority = 0;
  // Set by a decal mesh for the length of its draw.
  int drawingDecalMesh = 0;
  // Suppresses the materials' projected texturing.
  int suppressProjection = 0;
  // Fog-density factor and motion-blur switch of the next draw.
  float fogDensityFactor = 1.0f;
  int motionBlur = 0;
  // Canvas and mirror targets rendered in this frame's pass of the level's targets.
  int renderedTargets = 0;
};

extern PRenderPassValues g_RenderPass;
