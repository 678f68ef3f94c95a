/*
 * Sets up and tears down the depth pass that renders the scene from the side of the first
 * registered light. BeginRender binds the shadow shaders, changes shared device and settings
 * state, places the camera about the viewer's look-at point and fits its projection to the
 * viewer's frustum. EndRender undoes the shader, lighting, clip plane and projection changes, so
 * the two must bracket the draws as a pair. IsNeeded allows the pass only while shadows are on and
 * a light is registered.
 */
#include "gfx/targets/PShadowMapRenderTarget.h"

#include <GL/gl.h>

#include "core/PMatrix.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/PRenderPass.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/camera/PLight.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/rw/RwCamera.h"
#include "render/shaders/CShader.h"
#include "render/shaders/CShaderMaster.h"
#include "render/shaders/ShaderFeatures.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

PNODE_DESCRIPTION(PShadowMapRenderTarget) {
  static constexpr PClassDescription kDescription{.typeName = "ShadowMapRenderTarget",
                                                  .chain = kChainTo<PBehaviour>,
                                                  .block = PBlockForm::kNone};
};
PNODE_DEFINE(PShadowMapRenderTarget);

namespace {

// Binds the shader of that word; whether one was bound.
bool BindShadowShader(std::uint32_t word) {
  CShader* shader = g_ShaderMaster.FindShaderByWord(word);
  // The result is kept by BeginRender so that EndRender unbinds only what was really bound.
  if (shader == nullptr) {
    return false;
  }
  shader->Bind();
  return true;
}

}  // namespace

// The vector's meaning depends on the kind: a direction for a directional light, the owner
// object's world position for a spot or point light. A null light or another type returns the
// default description, and a light without an owner object keeps the default vector.
PShadowLight DescribeShadowLight(PLight* light) {
  PShadowLight out;
  if (light == nullptr) {
    return out;
  }
  if (light->IsOfType(PDirectionalLight::s_typeId)) {
    out.kind = PShadowLight::kDirectional;
    static_cast<PDirectionalLight*>(light)->GetDirection(out.vector);
    return out;
  }
  if (light->IsOfType(PSpotLight::s_typeId)) {
    out.kind = PShadowLight::kSpot;
  } else if (light->IsOfType(PPointLight::s_typeId)) {
    out.kind = PShadowLight::kPoint;
  } else {
    return out;
  }
  if (PObject* object = light->GetOwnerObject()) {
    object->GetWorldPosition(out.vector);
  }
  return out;
}

// The camera always stands kCameraDistance from the focus for a known light kind. A directional
// light shining along (0, -1, 0) puts it straight above the focus. For point and spot lights only
// the direction towards the light counts, not how far away it is.
PVec3 ShadowCameraPosition(const PVec3& focus, const PShadowLight& light) {
  constexpr float kDistance = PShadowMapRenderTarget::kCameraDistance;
  const PVec3 fallback{30.0f, 100.0f, 30.0f};
  switch (light.kind) {
    case PShadowLight::kDirectional:
      return {focus.x - kDistance * light.vector.x, focus.y - kDistance * light.vector.y,
              focus.z - kDistance * light.vector.z};
    case PShadowLight::kPoint:
    case PShadowLight::kSpot: {
      PVec3 d{light.vector.x - focus.x, light.vector.y - focus.y, light.vector.z - focus.z};
      // A light within 0.1 of the focus (0.01 squared) gives no dependable direction to normalise,
      // so a fixed slanting one is used.
      if (Vec3LengthSquared(d) < 0.01f) {
        d = fallback;
      }
      PVec3 n{};
      Vec3Normalize(n, d);
      return {focus.x + kDistance * n.x, focus.y + kDistance * n.y, focus.z + kDistance * n.z};
    }
    case PShadowLight::kOther:
      break;
  }
  // Here the fallback is a world position and does not move with the focus, unlike its use as a
  // direction above.
  return fallback;
}

PShadowMapRenderTarget::PShadowMapRenderTarget() { s_current = this; }

PShadowMapRenderTarget::~PShadowMapRenderTarget() {
  // A newer target may have taken over s_current; destroying an older one must not clear it.
  if (s_current == this) {
    s_current = nullptr;
  }
}

void PShadowMapRenderTarget::PostInitOnce(PDNode* group) {
  // Set before the base pass, because that pass creates the raster.
  m_format = kFormatDepth;
  PRenderTarget::PostInitOnce(group);
}

// Replaces the base test, so no shape showing the target has to be in view.
bool PShadowMapRenderTarget::IsNeeded() {
  return g_DeviceState.shadows != 0 && !m_lights.IsEmpty();
}

void PShadowMapRenderTarget::BeginRender() {
  // Leaves m_passBegun false, so the matching EndRender restores nothing.
  if (m_lights.IsEmpty()) {
    return;
  }
  m_passBegun = true;
  g_DeviceState.shadowPass = 1;
  std::uint32_t vertexWord = SHADERF_VSSHADOW;
  if (g_DeviceState.instancing != 0) {
    vertexWord |= SHADERF_INSTANCING;
  }
  m_vertexBound = BindShadowShader(vertexWord);
  m_pixelBound = BindShadowShader(SHADERF_PSSHADOW);
  // Through the device's lighting switch, whose cached state the later draws trust.
  m_savedLighting = SetLightingEnabled(0);
  // Unlike shadowPass, this stays set after EndRender.
  g_DeviceState.shadowMapRendered = 1;
  PRenderTarget::BeginRender();

  PCamera* viewer = GetCameraMaster()->GetCurrentCamera();
  // Without a viewer the focus stays at the origin, and the projection fit below is skipped.
  PVec3 focus{};
  if (viewer != nullptr) {
    viewer->GetLookAtPoint(focus);
  }
  m_cameraTarget = focus;
  // Only the light at index 0 shapes the map; further lights have no influence on the camera.
  PLight* light = m_lights.GetAt(0);
  const PShadowLight described = DescribeShadowLight(light);
  m_cameraPosition = ShadowCameraPosition(focus, described);
  RwCamera* camera = GetRwCamera();
  if (m_camera.Get() != nullptr) {
    m_camera->SetTargetPosition(focus);
    m_camera->SetPosition(m_cameraPosition);
    if (camera != nullptr && described.kind != PShadowLight::kDirectional) {
      RwCamera::SetProjection(camera, RwCamera::kProjectionPerspective);
    }
    m_camera->LookAtTarget();
  }

  PSettings* settings = GetSettings();
  // These settings are shared, so the previous planes are kept for EndRender.
  m_savedNear = settings->GetNearClipPlane();
  m_savedFar = settings->GetFarClipPlane();
  settings->SetNearClipPlane(kNearClip);
  settings->SetFarClipPlane(kFarClip);

  if (viewer != nullptr && m_camera.Get() != nullptr && camera != nullptr) {
    // The camera was just moved, so its frame is marked changed before the fit and before its
    // view-projection is read.
    camera->FrameChanged();
    viewer->GetFrustumCorners(m_corners, kNearClip, kFarClip);
    if (s_orthoFit != 0) {
      PObject* lightObject = light != nullptr ? light->GetOwnerObject() : nullptr;
      m_camera->FitShadowProjectionOrtho(
          m_corners, lightObject != nullptr ? &lightObject->GetWorldMatrix() : nullptr);
    } else {
      m_camera->FitShadowProjection(m_corners);
    }
    // The shadow pass places its vertices with the light matrix; give it this frame's, not
    // the one the last pass left.
    SetSavedViewProj(RwCamera::GetViewProjection(camera).m);
  }
  if (g_GL.glEnable != nullptr) {
    // The offset shifts the stored depths so that lit surfaces do not shadow themselves through
    // rounding.
    g_GL.glEnable(GL_POLYGON_OFFSET_FILL);
    g_GL.glPolygonOffset(kOffsetFactor, kOffsetUnits);
  }
  // EndRender does not restore this mask; the loop over the level's targets puts the earlier one
  // back.
  SetRenderPassMask(kShadowMask);
}

void PShadowMapRenderTarget::EndRender() {
  PRenderTarget::EndRender();
  if (!m_passBegun) {
    return;
  }
  m_passBegun = false;
  if (g_GL.glDisable != nullptr) {
    g_GL.glDisable(GL_POLYGON_OFFSET_FILL);
  }
  if (RwCamera* camera = GetRwCamera()) {
    // Removes the projection fitted for this pass, so it does not carry over into later use of the
    // camera.
    RwCamera::DropCustomProjection(camera);
  }
  PSettings* settings = GetSettings();
  settings->SetNearClipPlane(m_savedNear);
  settings->SetFarClipPlane(m_savedFar);
  SetLightingEnabled(m_savedLighting);
  if (m_pixelBound) {
    g_ShaderMaster.UnbindProgram(kProgramFragment);
  }
  if (m_vertexBound) {
    g_ShaderMaster.UnbindProgram(kProgramVertex);
  }
  m_vertexBound = m_pixelBound = false;
  g_DeviceState.shadowPass = 0;
}

// Null and already listed lights are ignored. Order matters, since the first light is the one that
// casts.
void PShadowMapRenderTarget::AddLight(PLight* light) {
  if (light != nullptr && m_lights.IndexOf(light) < 0) {
    m_lights.Add(light);
  }
}

// Whichever light is then at index 0 casts in the next pass; with none left, IsNeeded turns false.
void PShadowMapRenderTarget::RemoveLight(PLight* light) { m_lights.Remove(light); }
