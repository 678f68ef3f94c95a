/*
 * Draws a level's frame: the offscreen targets first, then the scene of the current camera.
 * RenderScene culls and queues the characters, draws the world, runs the render queues in a fixed
 * order, then adds warps, post effects, debug drawing and screens. An offscreen pass runs the same
 * function but skips the world and whatever else belongs on the screen. The post and sprite
 * shaders are made on first use and kept until Reset. Bloom spans two methods, as RenderScene may
 * push a render target that RenderPostPasses pops.
 */
#include "scene/render/PLevelRenderer.h"

#include <GL/gl.h>

#include "engine/IAudioMaster.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/PStateMachine.h"
#include "engine/game/PGameStateBase.h"
#include "gfx/PMaterial.h"
#include "gfx/PRenderPass.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "gfx/targets/PRenderTarget.h"
#include "gfx/queues/PRenderSettings.h"
#include "gfx/shapes/PWarpEffectBehaviour.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderTargets.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwIm.h"
#include "render/rw/RwRaster.h"
#include "render/shaders/CShader.h"
#include "render/shaders/CShaderMaster.h"
#include "render/shaders/ShaderPasses.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/curves/PCurve.h"
#include "scene/curves/PLevelCurves.h"
#include "scene/query/PLevelOctreeSceneManager.h"
#include "scene/world/PSceneCamera.h"
#include "scene/world/PWorld.h"

namespace {

constexpr std::uint32_t kPostShaderWord = 0x41000000;
constexpr int kRasterCameraTexture = 5;

PRenderSettings* SettingsOf(PLevel& level) { return level.GetRenderSettings(); }

// Null for a null node or one of another type. The helpers below rely on this to do nothing in
// either case.
PWorld* WorldOf(PNode* node) {
  return node != nullptr && node->IsOfType(PWorld::s_typeId) ? static_cast<PWorld*>(node) : nullptr;
}

// The world's side of a scene pass; a level without that world skips it.
void AddCamera(PNode* world, PCamera* camera) {
  if (PWorld* w = WorldOf(world)) {
    w->AddCamera(camera);
  }
}
void RemoveCamera(PNode* world, PCamera* camera) {
  if (PWorld* w = WorldOf(world)) {
    w->RemoveCamera(camera);
  }
}
void RenderWorld(PNode* world, PCamera* camera) {
  if (PWorld* w = WorldOf(world)) {
    w->Render(camera);
  }
}
void SetRenderMode(PNode* world, int mode) {
  if (PWorld* w = WorldOf(world)) {
    w->SetRenderMode(mode);
  }
}

// Runs one post shader as a pass with source index 2 and destination index 1, then puts the
// blend indices back through the setters.
template <class Pass>
void WithPostBlend(Pass pass) {
  int source = 0;
  int destination = 0;
  RwGetRenderState(10, &source);
  RwGetRenderState(11, &destination);
  SetSourceBlendIndex(2);
  SetDestBlendIndex(1);
  pass();
  SetSourceBlendIndex(source);
  SetDestBlendIndex(destination);
}

// A null shader, as when creation failed, just leaves its effect out.
void RunPass(CShader* shader) {
  if (shader == nullptr) {
    return;
  }
  shader->Bind();
  shader->ResetPasses();
  shader->Apply();
  shader->Unbind();
}

// Every non-null helper in list order: an object's world box in red, a state machine's own
// drawing; after a text shape the depth test and writing are on.
void DrawRenderHelpers(PBaseArray<PNode>& helpers) {
  // Looked up by name on the first call and kept from then on. A result of 0 counts as no such
  // type, and the test below then matches nothing.
  static const int textType = FindTypeId("P3DText");
  PMatrix identity;
  MatrixIdentity(identity);
  for (int i = 0; i < helpers.GetCount(); ++i) {
    PNode* node = helpers[i];
    if (node == nullptr) {
      continue;
    }
    if (node->IsOfType(PObject::s_typeId)) {
      SetDepthTestCached(1);
      SetDepthWriteCached(1);
      if (PBoundingBox* box = static_cast<PObject*>(node)->GetWorldBoundingBox()) {
        box->DebugDraw(identity, 255, 0, 0);
      }
    } else if (node->IsOfType(PStateMachine::s_typeId) &&
               !node->IsOfType(IPxStateMachine::s_typeId)) {
      static_cast<PStateMachine*>(node)->DrawDebug();
    }
    if (textType != 0 && node->IsOfType(textType)) {
      SetDepthTestCached(1);
      SetDepthWriteCached(1);
    }
  }
}

}  // namespace

// Built on the first call. Callers share this one object and with it the cached shaders.
PLevelRenderer& GetLevelRenderer() {
  static PLevelRenderer renderer;
  return renderer;
}

// Replaces the cached pointers without releasing the old shaders. A null makes the matching getter
// create its shader at next use.
void PLevelRenderer::SetPostShaders(CShader* bloom, CShaderBlur* blur, CShader* sprite) {
  m_bloom = bloom;
  m_blur = blur;
  m_sprite = sprite;
}

CShader* PLevelRenderer::GetBloomShader() {
  if (m_bloom == nullptr) {
    // When creation gives null nothing is cached, so the next call tries again.
    m_bloom =
        g_ShaderMaster.CreateShader(kShaderTypeBloom, kPostShaderWord, "BloomPS.fpo", nullptr);
  }
  return m_bloom;
}

CShaderBlur* PLevelRenderer::GetBlurShader() {
  if (m_blur == nullptr) {
    m_blur = static_cast<CShaderBlur*>(
        g_ShaderMaster.CreateShader(kShaderTypeBlur, kPostShaderWord, "Blur2PS.fpo", nullptr));
    // The blur is linked to the bloom shader only when it is created here; one given through
    // SetPostShaders keeps the link it came with.
    CShader* bloom = GetBloomShader();
    // SetPostShaders accepts any CShader as bloom, so the type must be checked before the cast.
    if (m_blur != nullptr && bloom != nullptr && bloom->m_type == kShaderTypeBloom) {
      m_blur->m_bloom = static_cast<CShaderBloom*>(bloom);
    }
  }
  return m_blur;
}

CShader* PLevelRenderer::GetSpriteShader() {
  if (m_sprite == nullptr) {
    m_sprite = g_ShaderMaster.CreateShader(kShaderTypePipeline, 0, "Sprite", nullptr);
  }
  return m_sprite;
}

void PLevelRenderer::Reset() { SetPostShaders(nullptr, nullptr, nullptr); }

// --- The frame ---

void PLevelRenderer::RenderFrame(PLevel& level) {
  // Targets go first so that the scene can show what was drawn into them this frame.
  level.RenderTargets();
  level.RenderScene(GetCameraMaster()->GetCurrentCamera());
}

void PLevelRenderer::RenderTargets(PLevel& level) {
  RenderLevelTargets(level.GetRenderTargets(), [&level](PRenderTarget& target) {
    // A target without a camera gets no scene pass.
    if (PCamera* camera = target.GetCamera()) {
      level.RenderScene(camera);
    }
  });
}

// --- One scene pass ---

void PLevelRenderer::RenderScene(PLevel& level, PCamera* camera) {
  if (camera == nullptr || camera->GetRwCamera() == nullptr) {
    return;
  }
  // Read once at the start, so the whole pass keeps to one answer. When false, only the queue
  // stages below draw.
  const bool onScreen = g_RenderPass.offscreenPassActive == 0;
  const tagDEVICESTATE& device = g_DeviceState;
  PSettings* settings = GetSettings();
  PRenderSettings* renderSettings = SettingsOf(level);
  RwCamera* rwCamera = camera->GetRwCamera();
  PNode* renderWorld = level.GetWorld();

  // In bloom mode 2 the scene goes into the main target instead of the screen. RenderPostPasses
  // pops it again, so the mode must not change in between.
  if (onScreen && device.bloom == 2) {
    tagITEXINFO* target = GetMainRenderTarget();
    PushRenderTarget(target);
    const int width = target != nullptr ? target->width : 0;
    const int height = target != nullptr ? target->height : 0;
    g_GL.glViewport(0, 0, width, height);
    g_GL.glScissor(0, 0, width, height);
    // The clear colour comes from the current camera, not the one passed in, and is opaque black
    // when there is none.
    PCamera* current = GetCameraMaster()->GetCurrentCamera();
    const PVec4 colour = current != nullptr ? current->GetBackgroundColor() : PVec4{0, 0, 0, 1};
    g_GL.glClearColor(colour.x, colour.y, colour.z, colour.w);
    g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  LevelContents().CullCharacters(level, camera);

  RwCamera::SetFarClipPlane(rwCamera, settings->GetFarClipPlane());
  RwCamera::SetNearClipPlane(rwCamera, settings->GetNearClipPlane());
  AddCamera(renderWorld, camera);
  // Only the width takes the aspect ratio: a 0.5 by 0.5 window at a ratio of 1.5 becomes 0.75 by
  // 0.5.
  const float window[2] = {camera->GetViewWindowWidth() * settings->GetScreenAspectRatio(),
                           camera->GetViewWindowHeight()};
  RwCamera::SetViewWindow(rwCamera, window);

  if (PObject* object = camera->GetOwnerObject()) {
    const PVec3 still{0.0f, 0.0f, 0.0f};
    PMatrix frame = object->GetWorldMatrix();
    // Offscreen passes set the listener too. RenderFrame draws the current camera last, so its
    // place is the one that stays.
    AudioMaster().SetListener(frame, object->GetWorldPositionValue(), still);
  }

  LevelContents().QueueVisibleCharacters(level, camera);

  if (onScreen && RwCamera::BeginRender(rwCamera) != nullptr) {
    g_GL.glDisable(GL_POLYGON_OFFSET_FILL);
    SetFaceCulling(2);
    // Missing settings count as world on; the collision view below needs settings that ask for it.
    if (renderSettings == nullptr || renderSettings->renderWorld != 0) {
      RenderWorld(renderWorld, camera);
    }
    RwCamera::EndRender(rwCamera);
  }
  // The camera is attached to the world only around a stage. It is added again for the queues, and
  // each add needs its remove.
  RemoveCamera(renderWorld, camera);

  if (onScreen && renderSettings != nullptr && renderSettings->renderWorldCollision != 0) {
    PNode* collisionWorld = level.GetCollisionWorld();
    AddCamera(collisionWorld, camera);
    if (RwCamera::BeginRender(rwCamera) != nullptr) {
      SetFaceCulling(2);
      SetRenderMode(collisionWorld, 0);
      RenderWorld(collisionWorld, camera);
      // Mode 2 is set outright after the draw; the mode from before is not read back.
      SetRenderMode(collisionWorld, 2);
      RwCamera::EndRender(rwCamera);
    }
    RemoveCamera(collisionWorld, camera);
  }

  PRenderQueueContainer* queues = level.GetRenderQueueContainer();
  // The queue stages run offscreen as well. Their order matters: background, solid shapes, decals
  // over them, the priority queue, then particles, warps and post effects.
  AddCamera(renderWorld, camera);
  if (RwCamera::BeginRender(rwCamera) != nullptr) {
    PSceneCamera view(camera);
    DrawBackground();
    queues->RenderDefault(&view);
    // The shadow map holds the depth of solid shapes only: no decals, no particles.
    const bool shadowPass = device.shadowPass != 0;
    if (!shadowPass && device.noFixedFunctionAttribs == 0 && device.decals != 0) {
      // Decals lie on surfaces already drawn, so they leave the depth buffer alone. Writing goes
      // back on for the stages after them.
      SetDepthWriteCached(0);
      queues->RenderDecals(&view);
      SetDepthWriteCached(1);
    }
    // The workers must have finished before their particles are drawn below. The wait also happens
    // in passes that draw no particles.
    ParticleWorkers().WaitForWorkers();
    queues->RenderPriority(&view);
    if (!shadowPass && device.noFixedFunctionAttribs == 0) {
      RenderParticles(level, camera);
    }
    if (onScreen) {
      // Warps distort a copy of the screen, so they come after everything that should appear in it
      // and before the post effects.
      RenderWarps(*queues, camera);
      RenderPostPasses();
    }
    RwCamera::EndRender(rwCamera);
  }
  RemoveCamera(renderWorld, camera);

  if (onScreen) {
    level.RenderDebugOverlay(camera);
    level.RenderDebugLines();
  }
  // Emptied after every pass, offscreen ones included, so that the next camera does not draw this
  // camera's shapes.
  queues->Clear();
  if (onScreen) {
    g_ShaderMaster.ResetBindStacks();
    // Screens are drawn last and so lie over the scene, the post effects and the debug drawing.
    LevelContents().RenderScreens(level);
  }
}

void PLevelRenderer::RenderParticles(PLevel& level, PCamera* camera) {
  // The copy keeps the face culling from before the sprite setup, which is put back after the
  // draw.
  tagDEVICESTATE copy;
  GetDeviceState(&copy);
  // Without both flags, or when the sprite shader cannot be made, the particles are drawn with the
  // state as it stands.
  const bool sprite = copy.featuresFlag != 0 && copy.shaderUsage != 0;
  CShader* pipeline = sprite ? GetSpriteShader() : nullptr;
  if (pipeline != nullptr) {
    pipeline->Bind();
    static constexpr float kFeatures[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SetShaderVector(pipeline->m_program.params[SP_vFeatures], kFeatures);
    PMatrix identity;
    MatrixIdentity(identity);
    // The world matrix set here stays identity after the particles; only lighting, face culling
    // and the shader binding are undone.
    SetWorldMatrix(identity.m);
    SetFaceCulling(1);
    SetLightingEnabled(0);
  }
  PSceneCamera view(camera);
  level.GetRenderQueueContainer()->RenderParticles(&view);
  if (pipeline != nullptr) {
    RestoreLighting();
    SetFaceCulling(copy.faceCulling);
    pipeline->Unbind();
  }
}

int PLevelRenderer::RenderWarps(PRenderQueueContainer& queues, PCamera* camera) {
  const PArray<PShape>& shapes = queues.GetCustomQueue().GetShapes();
  bool any = false;
  // Stops at the first warp shape. Without one the screen copy is not made at all.
  for (int i = 0; i < shapes.GetCount() && !any; ++i) {
    any = GetWarpOf(shapes[i]) != nullptr;
  }
  if (!any || camera == nullptr) {
    return 0;
  }
  GLint viewport[4] = {0, 0, 0, 0};
  // The copy takes the width and height of the live viewport, so it fits the target now in use,
  // including the one pushed for bloom mode 2.
  g_GL.glGetIntegerv(GL_VIEWPORT, viewport);
  RwRaster* raster = GetCameraMaster()->CopyScreen(viewport[2], viewport[3]);
  if (raster == nullptr) {
    return 0;
  }
  return RenderWarpPass(shapes, camera->GetRwCamera(), raster);
}

void PLevelRenderer::RenderPostPasses() {
  const int bloom = g_DeviceState.bloom;
  if (bloom != 0) {
    WithPostBlend([&] {
      if (bloom == 2) {
        // The pop must come before the bloom pass, so that bloom draws into the target beneath and
        // not into the one holding the scene.
        PopRenderTarget(GetMainRenderTarget());
        RunPass(GetBloomShader());
      } else if (bloom == 1) {
        RunPass(GetBloomShader());
      }
    });
  }
  const int blur = g_DeviceState.blur;
  // Blur runs only together with bloom, whose shader GetBlurShader links to it.
  if (blur != 0 && bloom != 0) {
    WithPostBlend([&] {
      CShaderBlur* shader = GetBlurShader();
      if (shader != nullptr) {
        // The setting counts from 1 and the program from 0: blur 3 picks program 2.
        shader->m_program = blur - 1;
        RunPass(shader);
      }
    });
  }
}

// --- The debug overlay ---

void PLevelRenderer::RenderDebugOverlay(PLevel& level, PCamera* camera) {
  PRenderSettings* renderSettings = SettingsOf(level);
  if (renderSettings != nullptr && renderSettings->renderOctree != 0) {
    // The octree is drawn outside the camera's begin and end below, and whatever the game state
    // is.
    if (PLevelOctreeSceneManager* octree = level.GetOctree()) {
      octree->DebugDraw();
    }
  }
  PGameStateBase* state = GetCurrentGameState();
  PBaseArray<PNode>& helpers = level.GetRenderHelpers();
  if (camera != nullptr && camera->GetRwCamera() != nullptr && state != nullptr &&
      state->GetPlayingCementLevel() != 0) {
    RwCamera* rwCamera = camera->GetRwCamera();
    RwRaster* raster = RwCamera::GetRaster(rwCamera);
    // A camera with no raster, or with one of another type, is given the frame buffer and its
    // depth buffer. It keeps them after this method.
    if (raster == nullptr || raster->GetRasterType() != kRasterCameraTexture) {
      RwCamera::SetRaster(rwCamera, GetCameraMaster()->GetFrameBufferRaster());
      RwCamera::SetZRaster(rwCamera, GetCameraMaster()->GetZBufferRaster());
    }
    camera->LookAtTarget();
    camera->OrthoNormalizeFrames();
    if (RwCamera::BeginRender(rwCamera) != nullptr) {
      // Clears the texture left by earlier drawing, so that the debug shapes start untextured.
      RwSetTextureRasterState(nullptr);
      LevelContents().DebugDrawCharacters(level);
      if (renderSettings != nullptr && renderSettings->showProxymitySensors != 0) {
        PArray<PLayerRef>& refs = level.GetLayerRefs();
        for (int i = 0; i < refs.GetCount(); ++i) {
          PLayerRef* ref = refs.GetAt(i);
          if (ref != nullptr && ref->GetLayer() != nullptr) {
            ref->GetLayer()->DebugDrawProximitySensors();
          }
        }
      }
      if (renderSettings != nullptr && renderSettings->showGrindCurves != 0) {
        PLevelCurves& curves = CurrentLevelCurves();
        for (int i = 0; i < curves.GetCount(); ++i) {
          PObject* object = curves.GetAt(i);
          PShape* shape = object != nullptr ? object->GetShape() : nullptr;
          // Level curves are held as plain objects, so the shape's type must be checked before the
          // cast.
          if (shape != nullptr && shape->IsOfType(PCurve::s_typeId)) {
            static_cast<PCurve*>(shape)->DrawDebug(nullptr);
          }
        }
      }
      DrawRenderHelpers(helpers);
      RwIm::End3D();
      RwCamera::EndRender(rwCamera);
    }
  }
  // Emptied even when nothing was drawn, so that helpers do not pile up from frame to frame while
  // the overlay is off.
  helpers.Clear();
}
