#pragma once
#include <cstdint>

class CShader;
class RpAtomic;

// The per-draw switches the geometry drawing reads beside the device's state record: what the
// shape drawing a material sets (decal, water, refraction, shader effect, light word, shadow
// receiving), the passes that are running, the skinning mode, and what the drawing itself
// decides for the material in hand (the shader stages and their words). Main thread only.
struct RpDrawState {
  int decalPass = 0;           // the projected-decal pass runs
  int canvasPass = 0;          // a canvas render target is drawn
  int materialDecal = 0;       // the current material is a decal
  int materialWater = 0;       // the current material is water
  int materialRefraction = 0;  // the current material refracts
  int shaderEffect = 0;    // shaders are required: 1 for a shader material (lit by them), 2 for all
  int receiveShadows = 0;  // the shape receives shadows
  int lightWordChoice = 0;  // the material takes the lights' vertex word (1) or pixel word (0)
  uint32_t shadowBits = 0;  // the shadow feature bits of a shadow-receiving draw
  int skinningMode = 2;   // 0 rigid on the first bone, 1 premultiplied bones, 2 bones and inverses
  float fogScale = 1.0f;  // the material's fog density factor
  int batchingSuspended = 0;  // the shape's wireframe highlight draws its atomic alone
  int drawAllLists = 0;       // single atomics of a batch draw every list of their geometry

  // Decided by RpGeometry::RenderBegin for the material in hand.
  int useVertexShader = 0;
  int usePixelShader = 0;
  uint32_t vertexWord = 0;
  uint32_t pixelWord = 0;
  int savedShaderUsage = 0;
  int lightingSwitchedOff = 0;  // RenderMaterial switched lighting off for this material
  int shadowProjection = 0;     // a shadow texture projection was set up for the draw
};
extern RpDrawState g_RpDrawState;

// A batch of atomics drawn with one material: groups of atomics sharing one geometry, then
// single atomics each with its own geometry.
struct RpAtomicGroup {
  RpAtomic* const* atomics = nullptr;
  int count = 0;
};
struct RpInstanceSet {
  const RpAtomicGroup* groups = nullptr;
  int groupCount = 0;
  RpAtomic* const* singles = nullptr;
  int singleCount = 0;
};
