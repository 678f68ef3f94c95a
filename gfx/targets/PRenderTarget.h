#pragma once
#include "core/PArray.h"
#include "core/PBaseArray.h"
#include "core/PMatrix.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "gfx/camera/PCamera.h"

class PDNode;
class PMaterial;
class PObject;
class PShape;
class RwCamera;
class RwRaster;
class RwTexture;

// What the lights and materials ask of the render targets (the shadow-map target of the
// lights, the mirror and canvas targets of the materials).
class IShadowMapTargets;
class IMaterialScene;
IShadowMapTargets& ShadowMapTargetsProvider();
IMaterialScene& MaterialSceneProvider();

// A behaviour that renders the level's scene through a camera of its own into a texture
// raster that its materials show. Rendered by the level before the main view, only while a
// shape that shows it can be seen.
class PRenderTarget : public PBehaviour {
  PNODE_CLASS(PRenderTarget, PBehaviour)

 public:
  // The raster format of shadow maps (a depth texture); any other value is a colour raster.
  static constexpr int kFormatDepth = 1;

  PRenderTarget() = default;
  // The raster is released, an own camera object deleted and the target leaves the current
  // level's list when its clean-up did not run.
  ~PRenderTarget() override;

  // A target of the same class and name with the behaviour part copied.
  PNode* Clone(PNode* target) override;
  // The node pre-initialisation, registration with the current level (appended once),
  // then CreateCamera; no behaviour targets or script object are resolved.
  void InitOnce(PDNode* group) override;
  // The node pre-initialisation again, then CreateRaster.
  void PostInitOnce(PDNode* group) override;
  // The behaviour's clean-up, then the target leaves the current level's list.
  void FinalCleanup() override;

  // Whether a shape that shows the target can be seen from the view camera.
  virtual bool IsNeeded();
  // Clears the camera's background.
  virtual void BeginRender();
  virtual void EndRender() {}
  virtual int GetTextureFlags() { return 1; }
  // An own camera: object "<name>_camera" with the camera "<object>Shape" looking along its
  // own orientation, added as a child of the target's parent group (kept by the target when
  // it has none, initialised at once).
  virtual void CreateCamera();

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

  PCamera* GetCamera() const { return m_camera.Get(); }
  // The camera's Rw camera, or null.
  RwCamera* GetRwCamera() const;
  PArray<PMaterial>& GetMaterials() { return m_materials; }
  int GetFormat() const { return m_format; }
  RwRaster* GetRaster() const { return m_raster; }

  // The Rw camera of the camera master's current camera, or null.
  static RwCamera* GetViewCamera();

 protected:
  // Whether the shape's object is visible, the shape is in the render mask and the bounding
  // sphere of the object's world box is not outside the current camera's frustum (nothing
  // is culled without a current camera).
  static bool ShapeQualifies(PShape* shape);
  // Sets or clears the reflection pass and the back end's canvas-pass switches with it.
  static void SetReflectionPass(int on);
  // The world box aspect of the first shape's object ((dz + dx) / 2 / dy); 0 without shapes.
  float ShapeAspect(PShape* shape);

  // A handle: a canvas shows a camera it does not own.
  PNodeHandle<PCamera> m_camera;
  PArray<PMaterial> m_materials;
  int m_format = 0;
  RwRaster* m_raster = nullptr;
  RwTexture* m_savedTexture = nullptr;
  // The camera object when the target had no parent group to give it to.
  PObject* m_ownCameraObject = nullptr;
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
  // Counts the target, sets the reflection pass, clears the background and turns the camera
  // towards its target.
  void BeginRender() override;
  // Clears the reflection pass.
  void EndRender() override;
  // The camera registered under the target's name (or the name + "Shape"); the raster of
  // a camera held before is detached from it first, then CreateRaster.
  void CreateCamera() override;
  // CreateCamera again (the argument is ignored): a replaced camera is found anew.
  void RebindCamera(PNode* ignored);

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
  // The mirror camera posed and given the viewer's lens, its clip plane (enabled with
  // mirror mode 2), the mirror render mask and the mirror shape out of its own reflection
  // (an alpha mesh).
  void BeginMirror(PCamera& viewer);
  // Counts the target, clears the background, sets the reflection pass, then BeginMirror
  // with the current camera (only the first steps without one).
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
  bool m_clipEnabled = false;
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
