#pragma once
#include "core/PArray.h"
#include "core/PBaseArray.h"
#include "core/PInstalled.h"
#include "core/PMatrix.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"

class PMaterial;
class PShape;
class RwCamera;
class RwRaster;
class RwTexture;
class PRenderTarget;

// Where render targets register: the current level keeps them in order and renders them
// every frame. The level installs it; the default keeps nothing.
class IRenderTargetLevel {
 public:
  virtual ~IRenderTargetLevel() = default;
  // Appended once, order kept.
  virtual void AddRenderTarget(PRenderTarget* target) {}
  // The order of the others is kept.
  virtual void RemoveRenderTarget(PRenderTarget* target) {}
};
inline IRenderTargetLevel& RenderTargetLevel() { return PInstalled<IRenderTargetLevel>::Get(); }
inline void InstallRenderTargetLevel(IRenderTargetLevel* level) {
  PInstalled<IRenderTargetLevel>::Install(level);
}

// A behaviour that renders the level's scene through a camera of its own into a texture
// raster that its materials show. Rendered by the level before the main view, only while a
// shape that shows it can be seen.
class PRenderTarget : public PBehaviour {
  PNODE_CLASS(PRenderTarget, PBehaviour)

 public:
  // The raster format of shadow maps (a depth texture); any other value is a colour raster.
  static constexpr int kFormatDepth = 1;

  PRenderTarget() = default;
  // The raster is released.
  ~PRenderTarget() override;

  // A target of the same class and name with the behaviour part copied.
  PNode* Clone(PNode* target) override;
  // The node pre-initialisation, registration with the level, then CreateCamera; no
  // behaviour targets or script object are resolved.
  void InitOnce(PDNode* group) override;
  // The node pre-initialisation again, then CreateRaster.
  void PostInitOnce(PDNode* group) override;
  // The behaviour's clean-up, then the target leaves the level's list.
  void FinalCleanup() override;

  // Whether a shape that shows the target can be seen from the view camera.
  virtual bool IsNeeded();
  virtual void BeginRender();
  virtual void EndRender() {}
  virtual int GetTextureFlags() { return 1; }
  // Gives the target the camera it renders through.
  virtual void CreateCamera() {}

  // Null is ignored; a listed material is not added again; all materials are rebound.
  void AddMaterial(PMaterial* material);
  // Null is ignored; the first occurrence goes and gets the saved texture back.
  void RemoveMaterial(PMaterial* material);
  // With a Rw camera whose raster has a texture: each material in order saves the texture it
  // shows and is bound to the raster's texture.
  void UpdateMaterials();
  // Without a Rw camera only UpdateMaterials; else a raster is made once (named after the
  // target, linear filtering, GetTextureFlags added), given to the Rw camera, and the
  // materials are rebound.
  void CreateRaster();
  // The texture of the Rw camera's raster, or null.
  RwTexture* GetTexture();

  RwCamera* GetRwCamera() const { return m_rwCamera; }
  // The Rw camera of the target's camera (its raster is named after the target).
  void SetRwCamera(RwCamera* camera) { m_rwCamera = camera; }
  PArray<PMaterial>& GetMaterials() { return m_materials; }
  int GetFormat() const { return m_format; }
  RwRaster* GetRaster() const { return m_raster; }

  // The camera whose frustum decides IsNeeded (the current view), null: nothing is culled.
  static void SetViewCamera(RwCamera* camera) { s_viewCamera = camera; }
  static RwCamera* GetViewCamera() { return s_viewCamera; }

 protected:
  // Whether the shape's object is visible, the shape is in the render mask and the bounding
  // sphere of the object's world box is not outside the view frustum.
  static bool ShapeQualifies(PShape* shape);
  // The world box aspect of the first shape's object ((dz + dx) / 2 / dy); 0 without shapes.
  float ShapeAspect(PShape* shape);

  RwCamera* m_rwCamera = nullptr;
  PArray<PMaterial> m_materials;
  int m_format = 0;
  RwRaster* m_raster = nullptr;
  RwTexture* m_savedTexture = nullptr;

 private:
  static inline RwCamera* s_viewCamera = nullptr;
};

// A target that shows what a named camera of the level sees.
class PCanvasRenderTarget : public PRenderTarget {
  PNODE_CLASS(PCanvasRenderTarget, PRenderTarget)

 public:
  PCanvasRenderTarget() = default;
  ~PCanvasRenderTarget() override = default;

  // The base pass, then the shapes of every material and the aspect of the first.
  void PostInitOnce(PDNode* group) override;
  // False while mirrors are off, else the base test.
  bool IsNeeded() override;
  // Counts the target, sets the reflection pass and clears the background.
  void BeginRender() override;
  // Clears the reflection pass.
  void EndRender() override;

  float GetAspectRatio() const { return m_aspectRatio; }
  PArray<PShape>& GetShapes() { return m_shapes; }

 private:
  float m_aspectRatio = 1.0f;
  PArray<PShape> m_shapes;
};

// The pose and clip plane of a mirror's camera for a viewer's camera matrix.
struct PMirrorView {
  PMatrix rotation;  // reflected right, up and reflected-then-negated at axes
  PVec3 position;
};
// Reflects the viewer's axes about the mirror normal n (unit) and its position about the
// plane through c.
PMirrorView MirrorCameraView(const PMatrix& viewer, const PVec3& n, const PVec3& c);
// The plane in the view space of view that keeps what lies at least 0.025 in front of the
// mirror: (n', -(n'.c') - 0.025).
void MirrorClipPlane(const PMatrix& view, const PVec3& n, const PVec3& c, float plane[4]);
// 0 outside one of the camera's six planes, 1 partly inside, 2 inside.
int FrustumTestSphere(const RwCamera* camera, const PVec3& centre, float radius);

// A reflective surface: the level seen mirrored about the plane of its first shape.
class PMirrorRenderTarget : public PRenderTarget {
  PNODE_CLASS(PMirrorRenderTarget, PRenderTarget)

 public:
  static constexpr float kClipBias = 0.025f;

  PMirrorRenderTarget() = default;
  ~PMirrorRenderTarget() override = default;

  // The base pass, then the mirror shape, centre, normal and aspect.
  void PostInitOnce(PDNode* group) override;
  bool IsNeeded() override;
  // The mirror view from the viewer's camera matrix, the clip plane with mirror mode 2, the
  // mirror render mask and the mirror shape out of its own reflection (an alpha mesh).
  void BeginMirror(const PMatrix& viewer);
  void BeginRender() override;
  // Clears the reflection pass, the mirror shape back in mirrors, the clip plane off.
  void EndRender() override;
  int GetTextureFlags() override { return 13; }

  const PVec3& GetMirrorCentre() const { return m_centre; }
  const PVec3& GetMirrorNormal() const { return m_normal; }
  PShape* GetMirrorShape() const { return m_mirrorShape; }
  float GetAspectRatio() const { return m_aspectRatio; }
  const PMirrorView& GetMirrorView() const { return m_view; }
  const float* GetClipPlane() const { return m_clipPlane; }
  void SetMirrorPlane(const PVec3& centre, const PVec3& normal) {
    m_centre = centre;
    m_normal = normal;
  }
  void SetMirrorShape(PShape* shape) { m_mirrorShape = shape; }

 private:
  PVec3 m_centre{};
  PVec3 m_normal{};
  float m_aspectRatio = 0.0f;
  PShape* m_mirrorShape = nullptr;
  PMirrorView m_view{};
  float m_clipPlane[4] = {};
};

// The level's targets, rendered from the last registered to the first while needed, each
// through renderScene(target); the offscreen pass is set for the loop and the render mask
// of before is put back after each target.
template <class Render>
void RenderLevelTargets(const PBaseArray<PNode>& targets, Render renderScene);
void RenderLevelTargetsWith(const PBaseArray<PNode>& targets, void (*render)(PRenderTarget&, void*),
                            void* context);
template <class Render>
void RenderLevelTargets(const PBaseArray<PNode>& targets, Render renderScene) {
  RenderLevelTargetsWith(
      targets, [](PRenderTarget& t, void* c) { (*static_cast<Render*>(c))(t); }, &renderScene);
}
