#pragma once
#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelGameHooks.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILevelRender.h"
#include "scene/level/ILayerDictionary.h"

class CShader;
class CShaderBlur;
class PCamera;
class PLevel;

// The level's render passes: the off-screen passes of the render targets, the scene pass
// through a camera (characters, worlds, queues, decals, particles), the bloom and blur post
// passes, the debug overlay and the screen layers. One object per process, installed by the
// application as the level's renderer; Reset gives tests a fresh state. Main thread only.
class PRenderQueueContainer;

class PLevelRenderer : public ILevelRender {
 public:
  void RenderFrame(PLevel& level) override;
  void RenderTargets(PLevel& level) override;
  void RenderScene(PLevel& level, PCamera* camera) override;
  void RenderDebugOverlay(PLevel& level, PCamera* camera) override;

  // The post shaders: the bloom, the blur (reading the bloom's blurred frame) and the "Sprite"
  // pipeline of the particles. Each is made from the shader library on first use; a shader
  // handed in here is used instead (not owned).
  void SetPostShaders(CShader* bloom, CShaderBlur* blur, CShader* sprite);
  CShader* GetBloomShader();
  CShaderBlur* GetBlurShader();
  CShader* GetSpriteShader();

  // The shaders are forgotten (the shader library owns and deletes them).
  void Reset();

  // The post passes of an on-screen scene pass: with "Bloom" 1 or 2 the bloom (2: after the
  // main render target is popped), then with "Blur" and "Bloom" both non-zero the blur with
  // program "Blur" - 1; each with blend indices 2 and 1, the indices before put back after.
  void RenderPostPasses();
  // The warp pass of an on-screen scene pass: when the pass collected effect shapes driven by
  // a warp (the level's custom queue), the frame drawn so far is copied into the camera
  // master's screen copy and each warp distorts it. The number of warps drawn.
  int RenderWarps(PRenderQueueContainer& queues, PCamera* camera);

 private:
  void RenderParticles(PLevel& level, PCamera* camera);

  CShader* m_bloom = nullptr;
  CShaderBlur* m_blur = nullptr;
  CShader* m_sprite = nullptr;
};

// The program's one renderer.
PLevelRenderer& GetLevelRenderer();
