// Pixels of the shadow map on the test window: a box over a plane, lit by a tilted sun, casts
// its shadow where the light puts it.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/PMatrix.h"
#include "engine/PSettings.h"
#include "gfx/PRenderPass.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/camera/PLight.h"
#include "gfx/targets/PShadowMapRenderTarget.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpDrawState.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwCore.h"
#include "render/shaders/ShaderFeatures.h"
#include "gfx/targets/RwShaderTestFixture.h"
#include "scene/nodes/PObject.h"

namespace {

constexpr std::uint32_t kFlags = kGeometryPositions | kGeometryNormals;

class ShadowPixelTest : public RwShaderTest {
 protected:
  void SetUp() override {
    RwShaderTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    g_RpDrawState = RpDrawState{};
    g_DeviceFog.enabled = 0;
    g_DeviceFog.density = 0.0f;
    // Lit by ambience alone, so a shadowed fragment shows the plane's white darkened by the
    // shadow's strength.
    SetShadingVector(g_ShadingParams.globalAmbient, 1.0f, 1.0f, 1.0f, 0.25f);
    SetShadingVector(g_ShadingParams.materialAmbient, 1.0f, 1.0f, 1.0f, 1.0f);
    SetShadingVector(g_ShadingParams.materialDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
    SetShadingVector(g_ShadingParams.materialSpecular, 0.0f, 0.0f, 0.0f, 1.0f);
    SetShadingVector(g_ShadingParams.materialEmissive, 0.0f, 0.0f, 0.0f, 1.0f);
    savedShadows = g_DeviceState.shadows;
  }
  void TearDown() override {
    GetCameraMaster()->SetCurrentCamera(nullptr, 1);
    for (RpAtomic* atomic : m_atomics) {
      atomic->Release();
    }
    for (RpGeometry* g : m_geometries) {
      RpGeometry::Release(g);
    }
    for (PObject* object : m_objects) {
      object->FinalCleanup();
      delete object;
    }
    GetCameraMaster()->Shutdown();
    g_DeviceState.shadows = savedShadows;
    g_DeviceState.shadowPass = 0;
    g_RpDrawState = RpDrawState{};
    g_RenderPass = PRenderPassValues{};
    RwShaderTest::TearDown();
  }

  template <class Shape>
  Shape* OnObject(const char* name, Shape* shape) {
    PObject* object = PObject::CreateNamed(name);
    object->SetShape(shape);
    object->InitOnce(nullptr);
    m_objects.push_back(object);
    return shape;
  }

  // Triangles in world coordinates, one white material.
  RpAtomic* Mesh(const std::vector<PVec3>& corners, const std::vector<PVec3>& normals,
                 const std::vector<std::array<int, 3>>& triangles) {
    RpGeometry* g = RpGeometry::Create(int(corners.size()), int(triangles.size()), kFlags);
    m_geometries.push_back(g);
    for (size_t i = 0; i < triangles.size(); ++i) {
      g->GetTriangles()[i] =
          RpTriangle{{std::uint16_t(triangles[i][0]), std::uint16_t(triangles[i][1]),
                      std::uint16_t(triangles[i][2])},
                     0};
    }
    RpMorphTarget* t = g->GetMorphTarget(0);
    for (size_t v = 0; v < corners.size(); ++v) {
      float* p = t->GetVertices() + 3 * v;
      p[0] = corners[v].x;
      p[1] = corners[v].y;
      p[2] = corners[v].z;
      float* n = t->GetNormals() + 3 * v;
      n[0] = normals[v].x;
      n[1] = normals[v].y;
      n[2] = normals[v].z;
    }
    RpMaterial* material = RpMaterial::Create();
    g->AddMaterial(material, -1);
    RpMaterial::Release(material);
    EXPECT_TRUE(t->Instance(false));
    RpAtomic* atomic = RpAtomic::Create();
    atomic->AddRef();
    RpAtomic::SetGeometry(atomic, g);
    atomic->SetFade(0.0f);
    m_atomics.push_back(atomic);
    return atomic;
  }

  // The ground y = 0, 40 across.
  RpAtomic* Plane() {
    const PVec3 up{0.0f, 1.0f, 0.0f};
    return Mesh({{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}}, {up, up, up, up},
                {{0, 2, 1}, {1, 2, 3}});
  }

  // A box of half size h around c.
  RpAtomic* Box(PVec3 c, float h) {
    std::vector<PVec3> corners;
    std::vector<PVec3> normals;
    std::vector<std::array<int, 3>> triangles;
    for (int axis = 0; axis < 3; ++axis) {
      for (float side : {-1.0f, 1.0f}) {
        const int base = int(corners.size());
        PVec3 n{};
        (&n.x)[axis] = side;
        const int u = (axis + 1) % 3;
        const int w = (axis + 2) % 3;
        for (int k = 0; k < 4; ++k) {
          PVec3 p = c;
          (&p.x)[axis] += side * h;
          (&p.x)[u] += (k & 1) != 0 ? h : -h;
          (&p.x)[w] += (k & 2) != 0 ? h : -h;
          corners.push_back(p);
          normals.push_back(n);
        }
        triangles.push_back({base, base + 1, base + 2});
        triangles.push_back({base + 1, base + 3, base + 2});
      }
    }
    return Mesh(corners, normals, triangles);
  }

  // The window pixel where the camera sees the world point.
  static std::array<int, 4> Seen(RwCamera* camera, const PVec3& p) {
    const PMatrix& vp = RwCamera::GetViewProjection(camera);
    float h[4];
    for (int k = 0; k < 4; ++k) {
      h[k] = p.x * vp.m[k] + p.y * vp.m[4 + k] + p.z * vp.m[8 + k] + vp.m[12 + k];
    }
    const int x = int((h[0] / h[3] + 1.0f) * 0.5f * kWidth);
    const int y = int((h[1] / h[3] + 1.0f) * 0.5f * kHeight);
    EXPECT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << " " << y;
    return Pixel(x, y);
  }

  int savedShadows = 0;
  std::vector<RpGeometry*> m_geometries;
  std::vector<RpAtomic*> m_atomics;
  std::vector<PObject*> m_objects;
};

TEST_F(ShadowPixelTest, ABoxOverAPlaneCastsItsShadowWhereTheLightPutsIt) {
  // The view looks down on the origin.
  PCamera* viewer = OnObject("viewer", CreatePCamera("viewerShape"));
  viewer->GetOwnerObject()->SetPosition({0.0f, 40.0f, 12.0f});
  viewer->SetTargetPosition({0.0f, 0.0f, 0.0f});
  viewer->LookAtTarget();
  GetCameraMaster()->SetCurrentCamera(viewer, 1);
  GetCameraMaster()->CreateFrameBuffers(kWidth, kHeight);
  RwCamera* view = viewer->GetRwCamera();
  RwCamera::SetFieldOfView(view, viewer->GetFieldOfView());

  PDirectionalLight* sun = OnObject("sun", CreatePDirectionalLight("sunShape"));
  PShadowMapRenderTarget target;
  target.SetName("sun_ShadowMap");
  target.InitOnce(nullptr);
  target.PostInitOnce(nullptr);
  ASSERT_NE(target.GetRwCamera(), nullptr);
  ASSERT_NE(target.GetRaster(), nullptr);
  target.AddLight(sun);

  RpAtomic* plane = Plane();
  const PVec3 centre{0.0f, 7.0f, 0.0f};
  RpAtomic* box = Box(centre, 3.0f);
  g_DeviceState.shadows = 1;
  // The high texture quality sets anisotropic filtering on every texture; on the shadow map it
  // would turn each comparison lit.
  ASSERT_NE(g_RenderApp.anisotropyAvailable, 0);
  SetTextureAnisotropy(16);
  PMatrix identity;
  MatrixIdentity(identity);

  // The sun shines down, slanted towards +x, then towards -x: one frame each, so the map
  // is sampled with the light matrix it was drawn with.
  for (float slant : {1.0f, -1.0f}) {
    PVec3 dir{0.5f * slant, -1.0f, 0.0f};
    Vec3Normalize(dir, dir);
    // A light shines along its frame's negated at axis.
    PMatrix aim;
    MatrixFromAtUp(aim, PVec3{-dir.x, -dir.y, -dir.z}, PVec3{0.0f, 0.0f, 1.0f});
    sun->GetOwnerObject()->SetRotationMatrix(aim);
    const PVec3 shining = sun->GetDirectionValue();
    ASSERT_NEAR(shining.x, dir.x, 1e-4f);
    ASSERT_NEAR(shining.y, dir.y, 1e-4f);

    ASSERT_TRUE(target.IsNeeded());
    target.BeginRender();
    RwCamera::BeginRender(target.GetRwCamera());
    g_GL.glEnable(GL_DEPTH_TEST);
    g_GL.glDepthMask(GL_TRUE);
    g_GL.glDisable(GL_CULL_FACE);
    SetWorldMatrix(identity.m);
    RpAtomic::Render(box);
    RwCamera::EndRender(target.GetRwCamera());
    target.EndRender();
    EXPECT_EQ(g_DeviceState.shadowPass, 0);

    const std::uint8_t black[4] = {0, 0, 0, 255};
    RwCamera::Clear(view, black, RwCamera::kClearBoth);
    RwCamera::BeginRender(view);
    g_GL.glDisable(GL_CULL_FACE);
    g_GL.glDisable(GL_BLEND);
    g_RpDrawState.shaderEffect = 1;
    g_RpDrawState.receiveShadows = 1;
    g_RpDrawState.shadowBits = SHADERF_SHADOW;
    SetWorldMatrix(identity.m);
    RpAtomic::Render(plane);
    g_RpDrawState.receiveShadows = 0;
    RwCamera::EndRender(view);

    // The box's middle throws its shadow 7 / 2 along the slant: (3.5 slant, 0, 0); under the
    // box on the other side, beyond it and beside the shadow the plane stays lit.
    const PVec3 shadow{centre.x + centre.y / -dir.y * dir.x, 0.0f, centre.z};
    const std::array<int, 4> dark = Seen(view, shadow);
    const std::array<int, 4> under = Seen(view, {-2.5f * slant, 0.0f, 0.0f});
    const std::array<int, 4> away = Seen(view, {-8.0f * slant, 0.0f, 0.0f});
    const std::array<int, 4> beside = Seen(view, {shadow.x, 0.0f, 7.0f});
    for (const auto& lit : {under, away, beside}) {
      EXPECT_GT(lit[0], 240) << slant << ": " << lit[0];
    }
    // Half the white: the shadow's default strength.
    EXPECT_NEAR(dark[0], 128, 12) << slant;
  }
}

}  // namespace
