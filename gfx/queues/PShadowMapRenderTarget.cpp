/*
 * Renders scene depth from the first listed light for use as a shadow map. BeginRender derives a
 * focus point from the view camera; BeginShadow places the shadow camera relative to it and
 * changes shared GL, device and settings state. EndRender puts back the clip distances, polygon
 * offset, lighting and pass flag, so a begun pass needs its EndRender before other views are
 * drawn.
 */
#include "gfx/queues/PShadowMapRenderTarget.h"

#include <GL/gl.h>

#include "core/PMatrix.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/PRenderPass.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/rw/RwCamera.h"
#include "scene/nodes/PShape.h"

PNODE_DESCRIPTION(PShadowMapRenderTarget) {
  static constexpr PClassDescription kDescription{.typeName = "ShadowMapRenderTarget",
                                                  .chain = kChainTo<PBehaviour>,
                                                  .block = PBlockForm::kNone};
};
PNODE_DEFINE(PShadowMapRenderTarget);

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
      // 0.01 is 0.1 squared: a closer light gives no dependable direction to normalise. The
      // fallback then puts the camera at about focus + (27.6, 92.1, 27.6).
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
  return fallback;
}

PShadowMapRenderTarget::PShadowMapRenderTarget() { s_current = this; }

PShadowMapRenderTarget::~PShadowMapRenderTarget() {
  // A newer target may have become current and must stay so when an older one is destroyed.
  if (s_current == this) {
    s_current = nullptr;
  }
}

void PShadowMapRenderTarget::PostInitOnce(PDNode* group) {
  // Set first, because the base pass goes on to create the raster.
  m_format = kFormatDepth;
  PRenderTarget::PostInitOnce(group);
}

bool PShadowMapRenderTarget::IsNeeded() {
  return g_DeviceState.shadows != 0 && !m_lights.IsEmpty();
}

void PShadowMapRenderTarget::BeginRender() {
  if (m_lights.IsEmpty()) {
    return;
  }
  // The view camera's look-at point: its position minus its at axis.
  PVec3 focus{};
  if (const RwCamera* viewer = GetViewCamera()) {
    const PMatrix* view = RwCamera::GetViewMatrix(viewer);
    PVec3 position{};
    Vec3InverseTransformPoint(position, *view, PVec3{0.0f, 0.0f, 0.0f});
    // The third row of the view rotation is the camera's at axis in world space. An unrotated
    // viewer at (0, 0, 5) gives focus (0, 0, 4).
    const PVec3 at{view->m[2], view->m[6], view->m[10]};
    focus = {position.x - at.x, position.y - at.y, position.z - at.z};
  }
  BeginShadow(focus);
}

void PShadowMapRenderTarget::BeginShadow(const PVec3& focus) {
  if (m_lights.IsEmpty()) {
    return;
  }
  m_passBegun = true;
  g_DeviceState.shadowPass = 1;
  if (g_GL.glDisable != nullptr) {
    g_GL.glDisable(GL_LIGHTING);
  }
  g_RenderPass.shadowMapRendered = 1;
  m_cameraTarget = focus;
  m_cameraPosition = ShadowCameraPosition(focus, ShadowLights().Describe(m_lights.GetAt(0)));
  if (m_rwCamera != nullptr &&
      ShadowLights().Describe(m_lights.GetAt(0)).kind != PShadowLight::kDirectional) {
    RwCamera::SetProjection(m_rwCamera, 1);
  }
  PSettings* settings = GetSettings();
  // Read before being overwritten, or EndRender would put back the shadow pass's own 1 and 100.
  m_savedNear = settings->GetNearClipPlane();
  m_savedFar = settings->GetFarClipPlane();
  settings->SetNearClipPlane(kNearClip);
  settings->SetFarClipPlane(kFarClip);
  if (g_GL.glEnable != nullptr) {
    // Pushes the stored depths away from the light, which keeps lit surfaces from shadowing
    // themselves.
    g_GL.glEnable(GL_POLYGON_OFFSET_FILL);
    g_GL.glPolygonOffset(kOffsetFactor, kOffsetUnits);
  }
  SetRenderPassMask(kShadowMask);
}

void PShadowMapRenderTarget::EndRender() {
  PRenderTarget::EndRender();
  // Without a begun pass the saved distances are stale or still 0 and must not reach the settings.
  if (!m_passBegun) {
    return;
  }
  m_passBegun = false;
  if (g_GL.glDisable != nullptr) {
    g_GL.glDisable(GL_POLYGON_OFFSET_FILL);
  }
  PSettings* settings = GetSettings();
  settings->SetNearClipPlane(m_savedNear);
  settings->SetFarClipPlane(m_savedFar);
  // BeginShadow disables lighting whatever its state, so the device's own switch decides whether
  // it comes back.
  if (g_GL.glEnable != nullptr && g_DeviceState.lighting != 0) {
    g_GL.glEnable(GL_LIGHTING);
  }
  g_DeviceState.shadowPass = 0;
}

void PShadowMapRenderTarget::AddLight(PNode* light) {
  if (light != nullptr && m_lights.IndexOf(light) < 0) {
    m_lights.Add(light);
  }
}

void PShadowMapRenderTarget::RemoveLight(PNode* light) { m_lights.Remove(light); }
