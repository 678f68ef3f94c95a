/*
 * Renders the scene into textures that take the place of chosen materials' own, for mirrors and
 * for canvases showing another camera's view. A base target attaches its raster to a camera and
 * hands the texture to its materials; the camera is prepared before the raster, which needs the Rw
 * camera to exist. RenderLevelTargetsWith skips targets that are not needed and brackets the
 * caller's draw with BeginRender and EndRender. Canvas and mirror targets switch shared pass flags
 * between those two calls, so the pair must stay together.
 */
#include "gfx/targets/PRenderTarget.h"

#include <GL/gl.h>

#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "gfx/PMaterial.h"
#include "gfx/PRenderPass.h"
#include "gfx/PTexture.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpDrawState.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwTexture.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"

namespace {

constexpr int kFilterLinear = 2;
constexpr int kRasterFlagsDepth = RwRaster::kTypeCameraTexture | RwRaster::kFormatShadow;

PVec3 Add(const PVec3& a, const PVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
PVec3 Sub(const PVec3& a, const PVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
PVec3 Scale(const PVec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Mirrors a direction in the plane with normal n, which must have unit length: (1, 2, 0) with n =
// (0, 1, 0) becomes (1, -2, 0).
PVec3 Reflect(const PVec3& a, const PVec3& n) { return Sub(a, Scale(n, 2.0f * Vec3Dot(a, n))); }
PVec3 Row(const PMatrix& m, int row) { return {m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]}; }
void SetRow(PMatrix& m, int row, const PVec3& v, float w) {
  m.m[row * 4] = v.x;
  m.m[row * 4 + 1] = v.y;
  m.m[row * 4 + 2] = v.z;
  m.m[row * 4 + 3] = w;
}

}  // namespace

PNODE_DESCRIPTION(PRenderTarget) {
  static constexpr PClassDescription kDescription{.typeName = "RenderTarget",
                                                  .block = PBlockForm::kNone};
};
PNODE_DEFINE(PRenderTarget);

PNODE_DESCRIPTION(PCanvasRenderTarget) {
  static constexpr PClassDescription kDescription{
      .typeName = "CanvasRenderTarget", .chain = kChainTo<PBehaviour>, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PCanvasRenderTarget);

PNODE_DESCRIPTION(PMirrorRenderTarget) {
  static constexpr PClassDescription kDescription{
      .typeName = "MirrorRenderTarget", .chain = kChainTo<PBehaviour>, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PMirrorRenderTarget);

// The camera can outlive the target, so it must let go of the raster before the release, but only
// if it still holds this one. m_ownCameraObject is set only when there was no parent group to hold
// the object. Leaving the level's list here covers a target destroyed without FinalCleanup.
PRenderTarget::~PRenderTarget() {
  if (m_raster != nullptr) {
    RwCamera* camera = GetRwCamera();
    if (camera != nullptr && RwCamera::GetRaster(camera) == m_raster) {
      RwCamera::SetRaster(camera, nullptr);
    }
    RwRaster::Release(m_raster);
  }
  if (m_ownCameraObject != nullptr) {
    m_ownCameraObject->FinalCleanup();
    delete m_ownCameraObject;
  }
  if (PLevel* level = GetCurrentLevel()) {
    level->RemoveRenderTarget(this);
  }
}

PNode* PRenderTarget::Clone(PNode* target) {
  if (target == nullptr) {
    PNode* created = GetNodeFactory()->CreateNode(GetUpperType());
    if (created == nullptr) {
      return nullptr;
    }
    created->SetName(GetName());
    target = created;
  }
  PBehaviour::Clone(target);
  return target;
}

void PRenderTarget::InitOnce(PDNode* group) {
  PDNode::PreInitOnce(group);
  if (PLevel* level = GetCurrentLevel()) {
    level->AddRenderTarget(this);
  }
  CreateCamera();
}

// The raster waits for this later pass because a camera object added to the parent group gets its
// Rw camera only when the group initialises it.
void PRenderTarget::PostInitOnce(PDNode* group) {
  PDNode::PreInitOnce(group);
  CreateRaster();
}

void PRenderTarget::FinalCleanup() {
  PBehaviour::FinalCleanup();
  if (PLevel* level = GetCurrentLevel()) {
    level->RemoveRenderTarget(this);
  }
}

// For a target named pool this makes the object pool_camera with the shape pool_cameraShape.
// Without a parent group the target itself initialises and later frees the object.
void PRenderTarget::CreateCamera() {
  PString name;
  name.Format("%s_camera", GetName() != nullptr ? GetName() : "");
  PObject* object = PObject::CreateNamed(name.c_str());
  if (object == nullptr) {
    return;
  }
  name += "Shape";
  PCamera* camera = CreatePCamera(name.c_str());
  if (camera == nullptr) {
    delete object;
    return;
  }
  m_camera = camera;
  camera->SetUseTargetPosition(0);
  object->SetShape(camera);
  if (PDNode* group = GetParentGroup()) {
    // The group's pass initialises the object, which makes the Rw camera.
    group->AddChild(object);
  } else {
    m_ownCameraObject = object;
    object->InitOnce(nullptr);
  }
}

RwCamera* PRenderTarget::GetRwCamera() const {
  return m_camera.Get() != nullptr ? m_camera->GetRwCamera() : nullptr;
}

RwCamera* PRenderTarget::GetViewCamera() {
  PCamera* current = GetCameraMaster()->GetCurrentCamera();
  return current != nullptr ? current->GetRwCamera() : nullptr;
}

// Three parts of the renderer read their own copy of this switch, so the copies are written
// together. What BeginRender turns on, EndRender must turn off.
void PRenderTarget::SetReflectionPass(int on) {
  g_RenderPass.reflectionPassActive = on;
  g_RwCameraSwitches.canvasPass = on;
  g_RpDrawState.canvasPass = on;
}

void PRenderTarget::AddMaterial(PMaterial* material) {
  if (material == nullptr) {
    return;
  }
  if (m_materials.IndexOf(material) < 0) {
    m_materials.Add(material);
  }
  UpdateMaterials();
}

void PRenderTarget::RemoveMaterial(PMaterial* material) {
  if (material == nullptr) {
    return;
  }
  m_materials.Remove(material);
  material->SetTextureRaster(m_savedTexture);
}

// Does nothing until the camera has a raster with a texture. Materials may therefore be added
// before or after CreateRaster, which calls this again at its end.
void PRenderTarget::UpdateMaterials() {
  RwTexture* texture = GetTexture();
  if (texture == nullptr) {
    return;
  }
  for (PMaterial* material : m_materials) {
    PTexture* node = material->GetTexture();
    m_savedTexture = node != nullptr ? node->GetRwTexture() : nullptr;
    material->SetTextureRaster(texture);
  }
}

// The raster is made once; later calls only attach it to the current camera, which is how a canvas
// moves it to another one. Depth targets take the shadow size, others the render-target size.
void PRenderTarget::CreateRaster() {
  RwCamera* camera = GetRwCamera();
  if (camera != nullptr && m_raster == nullptr) {
    PString name;
    name.Format("%s_rwCam", GetName());
    camera->SetName(name.c_str());
    if (m_format == kFormatDepth) {
      m_raster =
          RwRaster::Create(g_RenderApp.shadowWidth, g_RenderApp.shadowHeight, 0, kRasterFlagsDepth);
    } else {
      m_raster = RwRaster::Create(g_RenderApp.rtWidth, g_RenderApp.rtHeight, 0,
                                  RwRaster::kTypeCameraTexture);
    }
    if (m_raster != nullptr) {
      name.Format("%s_texRaster", GetName());
      m_raster->SetName(name.c_str());
      if (RwTexture* texture = m_raster->GetTexture()) {
        if (tagITEXINFO* device = RwTexture::GetDeviceTexture(texture)) {
          SetTextureName(device, name.c_str());
        }
        RwTexture::SetFilterMode(texture, kFilterLinear);
        RwTexture::SetProjectionFlags(texture, GetTextureFlags());
      }
    }
  }
  if (camera != nullptr && m_raster != nullptr) {
    RwCamera::SetRaster(camera, m_raster);
  }
  UpdateMaterials();
}

RwTexture* PRenderTarget::GetTexture() {
  RwCamera* camera = GetRwCamera();
  if (camera == nullptr) {
    return nullptr;
  }
  RwRaster* raster = RwCamera::GetRaster(camera);
  return raster != nullptr ? raster->GetTexture() : nullptr;
}

// Tests against the viewer's camera, not the target's own. When there is no view camera or no
// bounding box the shape counts as in view, so doubt leads to rendering.
bool PRenderTarget::ShapeQualifies(PShape* shape) {
  PObject* object = shape->GetOwnerObject();
  if (object == nullptr || object->GetVisible() == 0 || !shape->IsRenderedInCurrentPass()) {
    return false;
  }
  // A character's shape counts while the char ref that shows it is drawn and the character
  // is in the scene.
  PDNode* group = object->GetParentGroup();
  if (group != nullptr && group->IsOfType(PCharacter::s_typeId)) {
    auto* character = static_cast<PCharacter*>(group);
    POCharRef* charRef = character->GetCharRef();
    if (charRef == nullptr || charRef->GetVisible() == 0 || character->GetInScene() == 0) {
      return false;
    }
  }
  const RwCamera* view = GetViewCamera();
  if (view == nullptr) {
    return true;
  }
  const PBoundingBox* box = object->GetWorldBoundingBox();
  if (box == nullptr) {
    return true;
  }
  return FrustumTestSphere(view, box->GetCentre(), box->GetRadius()) != 0;
}

bool PRenderTarget::IsNeeded() {
  for (PMaterial* material : m_materials) {
    for (PShape* shape : material->GetShapes()) {
      if (ShapeQualifies(shape)) {
        return true;
      }
    }
  }
  return false;
}

void PRenderTarget::BeginRender() {
  if (m_camera.Get() != nullptr) {
    m_camera->ClearBackground();
  }
}

// The mean of the two horizontal extents over the height: a box 6 wide, 2 deep and 3 high gives (2
// + 6) x 0.5 / 3 = 1.33. Without a box the result is 0.
float PRenderTarget::ShapeAspect(PShape* shape) {
  PObject* object = shape != nullptr ? shape->GetOwnerObject() : nullptr;
  const PBoundingBox* box = object != nullptr ? object->GetWorldBoundingBox() : nullptr;
  if (box == nullptr) {
    return 0.0f;
  }
  const PVec3& lo = box->GetMin();
  const PVec3& hi = box->GetMax();
  return ((hi.z - lo.z) + (hi.x - lo.x)) * 0.5f / (hi.y - lo.y);
}

// Returns 0 for outside, 1 for crossing a plane and 2 for wholly inside. The planes face inwards
// and need unit normals, as the distance is compared with the radius. For radius 2, a distance of
// -3 gives 0, a distance of 1 lowers the result to 1, and 5 to all six planes leaves 2.
int FrustumTestSphere(const RwCamera* camera, const PVec3& centre, float radius) {
  int result = 2;
  for (int i = 0; i < 6; ++i) {
    const float* plane = RwCamera::GetFrustumPlane(camera, i);
    const float dist = plane[0] * centre.x + plane[1] * centre.y + plane[2] * centre.z + plane[3];
    if (dist < -radius) {
      return 0;
    }
    if (dist < radius) {
      result = 1;
    }
  }
  return result;
}

void RenderLevelTargetsWith(const PBaseArray<PNode>& targets, void (*render)(PRenderTarget&, void*),
                            void* context) {
  // A mirror changes the mask in BeginRender, so it is restored after each target; otherwise the
  // next one would start with the mirror's mask. The canvas and mirror BeginRender raise the count
  // reset here.
  const std::uint32_t savedMask = GetRenderPassMask();
  g_RenderPass.offscreenPassActive = 1;
  g_RenderPass.renderedTargets = 0;
  for (int i = targets.GetCount() - 1; i >= 0; --i) {
    PNode* node = targets.GetAt(i);
    if (node == nullptr || !node->IsOfType(PRenderTarget::s_typeId)) {
      continue;
    }
    auto& target = static_cast<PRenderTarget&>(*node);
    if (!target.IsNeeded()) {
      continue;
    }
    target.BeginRender();
    render(target, context);
    target.EndRender();
    SetRenderPassMask(savedMask);
  }
  g_RenderPass.offscreenPassActive = 0;
}

// Canvas

void PCanvasRenderTarget::PostInitOnce(PDNode* group) {
  // Shapes are gathered once, after the base call has made the raster, and the first alone sets
  // the aspect ratio.
  PRenderTarget::PostInitOnce(group);
  if (m_materials.IsEmpty()) {
    return;
  }
  for (PMaterial* material : m_materials) {
    for (PShape* shape : material->GetShapes()) {
      m_shapes.Add(shape);
    }
  }
  if (!m_shapes.IsEmpty()) {
    m_aspectRatio = ShapeAspect(m_shapes.GetAt(0));
  }
}

bool PCanvasRenderTarget::IsNeeded() {
  return g_DeviceState.mirrors != 0 && PRenderTarget::IsNeeded();
}

void PCanvasRenderTarget::BeginRender() {
  ++g_RenderPass.renderedTargets;
  SetReflectionPass(1);
  if (m_camera.Get() != nullptr) {
    m_camera->ClearBackground();
    m_camera->LookAtTarget();
  }
}

void PCanvasRenderTarget::EndRender() { SetReflectionPass(0); }

// A canvas makes no camera but looks up the one that carries its own name. The old camera gives up
// the raster first, so that two cameras do not both hold it, and CreateRaster attaches it to the
// camera found.
void PCanvasRenderTarget::CreateCamera() {
  if (m_camera.Get() != nullptr) {
    RwCamera* held = GetRwCamera();
    if (held != nullptr && m_raster != nullptr && RwCamera::GetRaster(held) == m_raster) {
      RwCamera::SetRaster(held, nullptr);
    }
  }
  m_camera = GetCameraMaster()->FindCamera(GetName());
  CreateRaster();
}

void PCanvasRenderTarget::RebindCamera(PNode* ignored) { CreateCamera(); }

// Mirror

PMirrorView MirrorCameraView(const PMatrix& viewer, const PVec3& n, const PVec3& c) {
  PMirrorView view{};
  view.rotation = viewer;
  SetRow(view.rotation, 0, Reflect(Row(viewer, 0), n), viewer.m[3]);
  SetRow(view.rotation, 1, Reflect(Row(viewer, 1), n), viewer.m[7]);
  // A reflection turns right-handed axes into left-handed ones; negating the third row makes the
  // matrix a rotation again.
  SetRow(view.rotation, 2, Scale(Reflect(Row(viewer, 2), n), -1.0f), viewer.m[11]);
  const PVec3 p = Row(viewer, 3);
  // Moves the viewer through the plane by twice its distance: at height 5 over a mirror at height
  // 1 with n = (0, 1, 0), the dot product is -4 and the new height 5 - 8 = -3.
  view.position = Add(p, Scale(n, 2.0f * Vec3Dot(Sub(c, p), n)));
  SetRow(view.rotation, 3, view.position, 1.0f);
  return view;
}

// Expresses the mirror plane in the camera's view space, with points on the normal's side scoring
// positive. The bias shifts it along the normal, so a point exactly on the mirror scores
// -kClipBias.
void MirrorClipPlane(const PMatrix& view, const PVec3& n, const PVec3& c, float plane[4]) {
  PVec3 nv{};
  PVec3 cv{};
  Vec3TransformVector(nv, n, view);
  Vec3TransformPoint(cv, c, view);
  plane[0] = nv.x;
  plane[1] = nv.y;
  plane[2] = nv.z;
  plane[3] = -Vec3Dot(nv, cv) - PMirrorRenderTarget::kClipBias;
}

void PMirrorRenderTarget::PostInitOnce(PDNode* group) {
  PRenderTarget::PostInitOnce(group);
  if (m_materials.IsEmpty() || m_materials.GetAt(0)->GetShapes().IsEmpty()) {
    return;
  }
  // The first shape of the first material stands for the whole mirror. Its plane is measured here
  // in world space, and BeginMirror reuses the stored centre and normal.
  m_mirrorShape = m_materials.GetAt(0)->GetShapes().GetAt(0);
  PObject* object = m_mirrorShape->GetOwnerObject();
  if (object == nullptr) {
    return;
  }
  if (const PBoundingBox* box = object->GetWorldBoundingBox()) {
    m_centre = box->GetCentre();
  }
  PVec3 a{};
  PVec3 b{};
  PVec3 c{};
  const RpGeometry* geometry = m_mirrorShape->GetGeometry();
  const RpMorphTarget* morph = geometry != nullptr && geometry->GetNumMorphTargets() > 0
                                   ? geometry->GetMorphTarget(0)
                                   : nullptr;
  const float* v = morph != nullptr ? morph->GetVertices() : nullptr;
  // The normal comes from the first three vertices, so the mirror must be flat and those three not
  // in line. (0, 0, 0), (1, 0, 0) and (0, 1, 0) give (0, 0, 1); the reverse order flips it. The
  // world transform may scale, hence the second normalisation.
  if (v != nullptr && geometry->GetNumVertices() >= 3) {
    a = {v[0], v[1], v[2]};
    b = {v[3], v[4], v[5]};
    c = {v[6], v[7], v[8]};
    PVec3 cross{};
    PVec3 local{};
    Vec3Normalize(local, Vec3Cross(cross, Sub(b, a), Sub(c, a)));
    PVec3 world{};
    Vec3TransformVector(world, local, object->GetWorldMatrix());
    Vec3Normalize(m_normal, world);
  }
  m_aspectRatio = ShapeAspect(m_mirrorShape);
}

bool PMirrorRenderTarget::IsNeeded() {
  return g_DeviceState.mirrors != 0 && PRenderTarget::IsNeeded();
}

void PMirrorRenderTarget::BeginMirror(PCamera& viewer) {
  if (m_camera.Get() == nullptr || viewer.GetRwFrame() == nullptr) {
    return;
  }
  m_view = MirrorCameraView(RwFrame::GetWorldMatrix(viewer.GetRwFrame()), m_normal, m_centre);
  PMatrix rotation = m_view.rotation;
  rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
  if (PObject* object = m_camera->GetOwnerObject()) {
    object->SetRotationMatrix(rotation);
  }
  m_camera->SetPosition(m_view.position);
  m_camera->SetFocalLength(viewer.GetFocalLength());
  RwCamera* camera = GetRwCamera();
  if (camera != nullptr) {
    RwCamera::SetFieldOfView(camera, m_camera->GetFieldOfView());
  }
  m_camera->LookAtTarget();
  if (camera != nullptr) {
    // The view matrix must hold the new pose before the clip plane is expressed in it.
    camera->FrameChanged();
    MirrorClipPlane(*RwCamera::GetViewMatrix(camera), m_normal, m_centre, m_clipPlane);
  }
  m_clipEnabled = false;
  if (g_DeviceState.mirrors == 2 && camera != nullptr) {
    const GLdouble equation[4] = {m_clipPlane[0], m_clipPlane[1], m_clipPlane[2], m_clipPlane[3]};
    g_GL.glEnable(GL_CLIP_PLANE0);
    // OpenGL transforms a clip plane by the inverse of the modelview matrix current at the call.
    // The equation is already in view space, so the identity is loaded around it.
    g_GL.glMatrixMode(GL_MODELVIEW);
    g_GL.glPushMatrix();
    g_GL.glLoadIdentity();
    g_GL.glClipPlane(GL_CLIP_PLANE0, equation);
    g_GL.glPopMatrix();
    m_clipEnabled = true;
  }
  SetRenderPassMask(PShape::kRenderInMirror);
  // Keeps the mirror out of its own reflection until EndRender lets it back in. The alpha-mesh
  // flag, in contrast, stays set afterwards.
  if (m_mirrorShape != nullptr) {
    m_mirrorShape->SetRenderInMirror(0);
    if (m_mirrorShape->GetIsAlphaMesh() == 0) {
      m_mirrorShape->SetIsAlphaMesh(1);
    }
  }
}

void PMirrorRenderTarget::BeginRender() {
  ++g_RenderPass.renderedTargets;
  if (m_camera.Get() != nullptr) {
    m_camera->ClearBackground();
  }
  SetReflectionPass(1);
  if (PCamera* viewer = GetCameraMaster()->GetCurrentCamera()) {
    BeginMirror(*viewer);
  }
}

void PMirrorRenderTarget::EndRender() {
  SetReflectionPass(0);
  if (m_mirrorShape != nullptr) {
    m_mirrorShape->SetRenderInMirror(1);
  }
  // Either condition is enough, so the plane also goes off when the mirrors setting changed during
  // the pass.
  if ((m_clipEnabled || g_DeviceState.mirrors == 2) && g_GL.glDisable != nullptr) {
    g_GL.glDisable(GL_CLIP_PLANE0);
  }
  m_clipEnabled = false;
}
