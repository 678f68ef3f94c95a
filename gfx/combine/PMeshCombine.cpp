/*
 * Builds one merged character out of many level characters in three stages. AddCharacter gathers
 * shapes in m_shapes and queues wholly taken characters in m_charRefs, Combine turns the shapes
 * into MeshInfo buffers and then into a clump, and DeleteConsumedCharacters removes the queued
 * sources. The order matters: mesh infos keep pointers to source shapes and physics objects, which
 * Combine reads again after the clump exists, so the sources may go only after that.
 * CombineLevelGeometry drives the whole run and deletes the combiner, whose destructor settles who
 * owns the cloned materials. With the load-char-dictionary setting, Combine builds nothing and
 * makes a char ref to a stored character instead.
 */
#include "gfx/combine/PMeshCombine.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/PLogMaster.h"
#include "core/PMatrix.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwFrame.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/import/PGroupDictionary.h"
#include "scene/import/PImportMaster.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

PNODE_DESCRIPTION(PMeshCombine) {
  static constexpr PClassRow kRows[] = {
      Attr::String<&PNode::GetName, &PNode::SetName>("Name"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "MeshCombine", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PMeshCombine);

PMeshCombine* CreatePMeshCombine(const char* name) { return PMeshCombine::CreateNamed(name); }

namespace {

constexpr float kTwoPi = 6.2831855f;

// A render material with the source's textures, colour and parameters, named name.
RpMaterial* CopyRenderMaterial(const RpMaterial* source, const char* name) {
  // The copy can be renamed and released without touching the source, while both refer to the same
  // textures. A failed Create gives null, and the merged geometry then gets no render material.
  RpMaterial* copy = RpMaterial::Create();
  if (copy == nullptr) {
    return nullptr;
  }
  RpMaterial::SetTexture(copy, source->GetSlotTexture(RpMaterial::kBase));
  RpMaterial::SetEnvTexture(copy, source->GetSlotTexture(RpMaterial::kEnvironment));
  RpMaterial::SetBumpTexture(copy, source->GetSlotTexture(RpMaterial::kBump));
  RpMaterial::SetDualTexture(copy, source->GetSlotTexture(RpMaterial::kDual),
                             source->GetDualParameter(0), source->GetDualParameter(1));
  RpMaterial::SetSpecTexture(copy, source->GetSlotTexture(RpMaterial::kSpecular));
  RpMaterial::SetColor(copy, RpMaterial::GetColor(source));
  RpMaterial::SetEnvParameter(copy, source->GetEnvParameter());
  RpMaterial::SetBumpParameter(copy, source->GetBumpParameter());
  RpMaterial::SetSpecParameter(copy, source->GetSpecParameter());
  const float* surface = source->GetSurfaceProperties();
  RpMaterial::SetSurfaceProperties(copy, surface[0], surface[1], surface[2]);
  RpMaterial::SetTextureMatrix(copy, source->GetTextureMatrix());
  RpMaterial::SetTextureMatrixFlag(copy, source->GetTextureMatrixFlag());
  RpMaterial::SetShader(copy, RpMaterial::GetShader(source));
  copy->SetName(name);
  return copy;
}

bool IsUnderLOD(PObject* object) {
  // The walk starts at the object itself, so a PObjLOD counts as being under one; a null object
  // gives false.
  for (PObject* o = object; o != nullptr; o = o->GetParentObject()) {
    if (o->IsOfType(PObjLOD::s_typeId)) {
      return true;
    }
  }
  return false;
}

const char* TextureNameOf(const PMaterial* material) {
  // Null material and null name both become a valid string, so callers can compare the result
  // without a null check.
  const char* name = material != nullptr ? material->GetTextureName() : nullptr;
  return name != nullptr ? name : "";
}

bool EndsWith(const char* text, const char* tail) {
  const std::size_t n = std::strlen(text);
  const std::size_t m = std::strlen(tail);
  // The length test comes first, since a tail longer than the text would put the start of the
  // comparison before the text. "wall_fadeIn" ends with "fadeIn"; "fadeIn_wall" does not.
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

// Binary megabytes: 3145728 bytes give 3.0.
double Megabytes(std::int64_t bytes) { return double(bytes) * (1.0 / 1048576.0); }

std::int64_t MemoryInUse() { return PHeapManager::GetTotalStats(true).usedBytes; }

// The character that a shape's parent group is, or null.
PCharacter* CharacterOf(PShape* shape) {
  PDNode* group = shape != nullptr ? shape->GetParentGroup() : nullptr;
  return group != nullptr && group->IsOfType(PCharacter::s_typeId) ? static_cast<PCharacter*>(group)
                                                                   : nullptr;
}

}  // namespace

PMeshCombine::~PMeshCombine() {
  for (MeshInfo* info : m_meshInfos) {
    if (info->material != nullptr) {
      // With a combined character, a clone missing from its material list becomes its child and
      // lives on with it. Without one, the clone is deleted here, but only if it has no parent and
      // no shape uses it.
      if (m_combined != nullptr) {
        if (m_combined->GetMaterials().IndexOf(info->material) < 0) {
          m_combined->AddChild(info->material);
        }
      } else if (info->material->GetParent() == nullptr && info->material->GetShapes().IsEmpty()) {
        delete info->material;
      }
    }
    // Gives up the reference this info has held since CopyRenderMaterial.
    if (info->renderMaterial != nullptr) {
      RpMaterial::Release(info->renderMaterial);
    }
    delete info;
  }
  m_meshInfos.clear();
}

PNode* PMeshCombine::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreatePMeshCombine(GetName());
  }
  return target;
}

// Tests run from the object to its materials, and the first that applies decides. AddCharacter
// relies on the answer twice: to collect the shape, and to judge whether the whole character may
// be deleted.
int PMeshCombine::CanCombineShape(PShape* shape) {
  PObject* object = shape != nullptr ? shape->GetOwnerObject() : nullptr;
  if (object == nullptr || object->GetVisible() == 0) {
    return 0;
  }
  PSettings* settings = GetSettings();
  // On platform target 0 a shape below a PObjLOD is refused, and AddCharacter then keeps its
  // character alive.
  if (settings->GetPlatformTarget() == 0 && IsUnderLOD(object)) {
    return 0;
  }
  // Physics objects are decided here alone and never reach the shape type and material tests
  // below. They qualify only when binaries are being created and the object is both kinematic and
  // hidden.
  if (IPxObject* physics = object->AsPxObject()) {
    return settings->GetCreateBinaries() != 0 && physics->GetKinematic() != 0 &&
                   physics->GetHidden() != 0
               ? 1
               : 0;
  }
  if (shape->IsOfType(IPxShape::s_typeId)) {
    return 0;
  }
  // One matching material rules out the whole shape, even if its other materials could be merged.
  // Empty slots are passed over here; AddShapeMeshes reports them later.
  PArray<PMaterial>& materials = *shape->GetMaterialArray();
  for (int i = 0; i < materials.GetCount(); ++i) {
    PMaterial* material = materials[i];
    if (material == nullptr) {
      continue;
    }
    if (EndsWith(material->GetName(), "fadeIn") ||
        std::strcmp(TextureNameOf(material), "canalC") == 0) {
      return 0;
    }
  }
  return 1;
}

void PMeshCombine::AddCharacter(PCharacter* character) {
  if (character == nullptr) {
    return;
  }
  PSettings* settings = GetSettings();
  const int platform = settings->GetPlatformTarget();
  // The LOD state is updated before the loop below, because CanCombineShape refuses objects that
  // are not visible at that moment.
  if (platform == 4 || platform == 5) {
    PCharacter::SetCharacterLODDistance(250.0f);
    character->UpdateLOD();
  }
  // Marks where this character's shapes begin in m_shapes, so that the clean-up at the end leaves
  // those of earlier characters alone.
  const int before = m_shapes.GetCount();
  int whole = 1;
  PNodeHandleArray<PShape>& shapes = character->GetShapes();
  for (int i = 0; i < shapes.GetCount(); ++i) {
    PShape* shape = shapes.Get(i);
    if (shape == nullptr) {
      continue;
    }
    PObject* object = shape->GetOwnerObject();
    if (CanCombineShape(shape) != 0) {
      m_shapes.Add(shape);
      // The merged copy will be drawn in place of this object. Physics objects keep their state
      // here, as they may be dropped from the list again below.
      if (object->AsPxObject() == nullptr) {
        object->SetVisible(0);
      }
    } else if (object != character->GetBoundingBoxObject()) {
      if (platform == 0 || !IsUnderLOD(object)) {
        whole = 0;
      }
    }
  }
  // Only the char ref is queued; the character itself stays until DeleteConsumedCharacters,
  // because its shapes are still to be read.
  if (whole == 1) {
    if (POCharRef* charRef = character->GetCharRef()) {
      m_charRefs.Add(charRef);
    }
    return;
  }
  // The character stays, so its physics objects stay with it and must not be duplicated in the
  // merged one. Its visual shapes remain collected and hidden. Running backwards keeps the indices
  // still to be visited valid when an entry is removed.
  for (int i = m_shapes.GetCount() - 1; i >= before; --i) {
    PObject* object = m_shapes[i]->GetOwnerObject();
    if (object != nullptr && object->AsPxObject() != nullptr) {
      m_shapes.RemoveAt(i);
    }
  }
}

// The info joins m_meshInfos at once, which makes the combiner its owner and gives it a place in
// both loops of Combine. Its flags come from this first shape and decide for all later shapes
// whether normals and texture coordinates are stored.
PMeshCombine::MeshInfo* PMeshCombine::NewMeshInfo(PShape* shape, PMaterial* material) {
  auto* info = new MeshInfo;
  RpGeometry* geometry = shape->GetGeometry();
  info->flags = geometry != nullptr ? geometry->GetFlags() : 0;
  info->sourceShape = shape;
  const RpMaterial* first = material != nullptr && material->GetRpMaterialCount() > 0
                                ? material->GetRpMaterial(0)
                                : nullptr;
  char name[256];
  // The counter keeps names distinct when several sources share a render material name: with the
  // counter at 3, "brick" becomes "3_brick". Names are cut at 255 characters.
  std::snprintf(name, sizeof name, "%d_%s", m_nameCounter,
                first != nullptr && first->GetName() != nullptr ? first->GetName() : "");
  ++m_nameCounter;
  if (material != nullptr) {
    if (first != nullptr) {
      info->renderMaterial = CopyRenderMaterial(first, name);
    }
    PNode* clone = material->Clone(nullptr);
    if (clone != nullptr && clone->IsOfType(PMaterial::s_typeId)) {
      info->material = static_cast<PMaterial*>(clone);
      info->material->SetName(name);
    } else {
      // Reached with null or with a node of another type; deleting null does nothing.
      delete clone;
    }
  }
  // These are copied as values now and applied to the new frame and atomic in Combine.
  if (PObject* object = shape->GetOwnerObject()) {
    if (RwFrame* frame = object->GetFrame()) {
      info->framePluginType = frame->GetPluginType();
      info->frameTypeName = frame->GetTypeName();
    }
  }
  if (RpAtomic* atomic = shape->GetAtomic()) {
    info->atomicPluginType = atomic->GetPluginType();
    info->atomicTypeName = atomic->GetTypeName();
  }
  m_meshInfos.push_back(info);
  return info;
}

PMeshCombine::MeshInfo* PMeshCombine::FindOrCreateMeshInfo(PShape* shape, PMaterial* material,
                                                           int share) {
  // Without sharing, or without a material, a new mesh is made every time.
  if (share != 0 && material != nullptr) {
    const char* texture = TextureNameOf(material);
    for (MeshInfo* info : m_meshInfos) {
      // Meshes without a material, such as those begun for physics objects, are never shared.
      if (info->material == nullptr) {
        continue;
      }
      const char* own = TextureNameOf(info->material);
      // An equal texture name is enough, even if other material settings differ; the first mesh's
      // material then serves all. An empty texture name matches nothing by itself, so such
      // materials must pass IsEqual. A full mesh may be returned too, as AppendShapeToMeshInfo
      // follows its chain.
      if ((own[0] != '\0' && std::strcmp(own, texture) == 0) || info->material->IsEqual(material)) {
        return info;
      }
    }
  }
  return NewMeshInfo(shape, material);
}

void PMeshCombine::AddPhysicsObjectMesh(IPxObject* object) {
  PShape* shape = object->GetShape();
  if (shape == nullptr) {
    PENGINE_ERROR("MeshCombine: physics object '%s' has no shape", object->GetName());
    return;
  }
  PArray<PMaterial>& materials = *shape->GetMaterialArray();
  PMaterial* first = materials.GetCount() > 0 ? materials[0] : nullptr;
  // The null material keeps this mesh private to the object, so its shape can be matched to
  // exactly one physics object later. The first material is still passed on below, where it
  // selects the triangles and the texture projection.
  MeshInfo* info = NewMeshInfo(shape, nullptr);
  const PGroup* group = CharacterOf(shape);
  const POCharRef* charRef =
      group != nullptr ? static_cast<const PCharacter*>(group)->GetCharRef() : nullptr;
  char name[256];
  std::snprintf(name, sizeof name, "%s_%s", charRef != nullptr ? charRef->GetName() : "",
                object->GetName());
  // Set here because Combine generates a name only for meshes that have none.
  info->name = name;
  info->physicsObject = object;
  AppendShapeToMeshInfo(info, shape, first);
}

void PMeshCombine::AddShapeMeshes(PShape* shape) {
  PArray<PMaterial>& materials = *shape->GetMaterialArray();
  // Each material is handled separately, so a shape with three materials can spread its triangles
  // over three merged meshes.
  for (int i = 0; i < materials.GetCount(); ++i) {
    PMaterial* material = materials[i];
    if (material == nullptr) {
      PENGINE_ERROR("MeshCombine: shape '%s' lacks its material %d", shape->GetName(), i);
      continue;
    }
    AppendShapeToMeshInfo(FindOrCreateMeshInfo(shape, material, 1), shape, material);
  }
}

// Works in two passes over the triangles: the first finds the vertices this material uses, the
// second writes triangles with the new indices. Only used vertices are copied, and a shape without
// usable geometry or matching triangles leaves the mesh unchanged.
void PMeshCombine::AppendShapeToMeshInfo(MeshInfo* info, PShape* shape, PMaterial* material) {
  RpGeometry* geometry = shape->GetGeometry();
  if (info == nullptr || geometry == nullptr || geometry->GetNumMorphTargets() == 0) {
    return;
  }
  PMatrix rotation;
  // Degrees to radians with the sign turned: 90 gives -90 / 360 * 6.2831855, about -1.5708.
  MatrixRotationY(
      rotation, material != nullptr ? -material->GetProjectionRotation() / 360.0f * kTwoPi : 0.0f);
  int materialIndex = 0;
  // Triangles name their material by its slot in the shape's array. Without a material, slot 0 is
  // taken.
  if (material != nullptr) {
    materialIndex = shape->GetMaterialArray()->IndexOf(material);
  }
  const int vertexCount = geometry->GetNumVertices();
  const int triangleCount = geometry->GetNumTriangles();
  const RpTriangle* triangles = geometry->GetTriangles();
  if (vertexCount <= 0 || triangleCount <= 0 || triangles == nullptr) {
    return;
  }
  // Old vertex index to new one. -1 means unused; 0 is only a mark for "used" until the copy loop
  // puts in the real index.
  std::vector<int> map(std::size_t(vertexCount), -1);
  int used = 0;
  for (int t = 0; t < triangleCount; ++t) {
    if (int(triangles[t].matIndex) != materialIndex) {
      continue;
    }
    for (std::uint16_t index : triangles[t].vertIndex) {
      if (index < vertexCount && map[index] == -1) {
        map[index] = 0;
        ++used;
      }
    }
  }
  if (used == 0) {
    return;
  }
  // 16-bit indices: a shape that would overflow the mesh goes to the next of its kind.
  while (info->GetVertexCount() + used > kMaxVertices) {
    if (info->next == nullptr) {
      MeshInfo* next = NewMeshInfo(shape, material);
      next->physicsObject = info->physicsObject;
      // Unnamed meshes get their names in Combine.
      if (!info->name.IsEmpty()) {
        next->name.Format("%s_%d", info->name.c_str(), m_nameCounter);
      }
      info->next = next;
    }
    info = info->next;
  }
  const RpMorphTarget* target = geometry->GetMorphTarget(0);
  const float* positions = target->GetVertices();
  // Only what both the mesh and this geometry carry is read.
  const float* normals = (info->flags & kGeometryNormals) != 0 ? target->GetNormals() : nullptr;
  const float* uvs = (info->flags & kGeometryTextured) != 0 ? target->GetTexCoords(1) : nullptr;
  const bool projected = material != nullptr && material->GetProjection() != 0;
  // The projection scale times four is the world distance covered by one texture repeat: 0.5 gives
  // 2 units. Zero is replaced by 1, as it is used as a divisor.
  float scale = material != nullptr ? material->GetProjectionScale() * 4.0f : 0.0f;
  if (scale == 0.0f) {
    scale = 1.0f;
  }
  const PMatrix& world = shape->GetOwnerObject() != nullptr
                             ? shape->GetOwnerObject()->GetWorldMatrix()
                             : rotation;  // unused without an owner (shapes always have one)
  for (int v = 0; v < vertexCount; ++v) {
    if (map[v] == -1) {
      continue;
    }
    // Must be read before the position is pushed. If the mesh holds 100 vertices and the shape
    // uses 5, 7 and 9, these become 100, 101 and 102.
    map[v] = info->GetVertexCount();
    PVec3 p{0.0f, 0.0f, 0.0f};
    if (positions != nullptr) {
      Vec3TransformPoint(p, PVec3{positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]},
                         world);
    }
    info->positions.push_back(p);
    // The mesh's flags decide, not the shape's. A shape without normals adds zero vectors, so that
    // normals stay parallel to positions; Combine indexes both with the same number.
    if ((info->flags & kGeometryNormals) != 0) {
      PVec3 n{0.0f, 0.0f, 0.0f};
      if (normals != nullptr) {
        Vec3TransformVector(n, PVec3{normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]},
                            world);
      }
      info->normals.push_back(n);
    }
    // Two floats go in for every vertex, zeros if there is no source, because Combine reads
    // entries 2 * v and 2 * v + 1.
    if ((info->flags & kGeometryTextured) != 0) {
      float u = 0.0f;
      float t = 0.0f;
      if (projected) {
        PVec3 q;
        // The projection runs along the world's y axis, using the already transformed position, so
        // neighbouring shapes get a continuous texture. With scale 2, x = 3 gives 1.5 before the
        // rotation.
        Vec3TransformPoint(q, PVec3{p.x / scale, 0.0f, p.z / scale}, rotation);
        u = q.x;
        t = q.z;
      } else if (uvs != nullptr) {
        u = uvs[2 * v];
        t = uvs[2 * v + 1];
      }
      info->texCoords.push_back(u);
      info->texCoords.push_back(t);
    }
  }
  for (int t = 0; t < triangleCount; ++t) {
    const RpTriangle& source = triangles[t];
    if (int(source.matIndex) != materialIndex) {
      continue;
    }
    RpTriangle out{};
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      const int index = source.vertIndex[k];
      // Once one corner fails, the triangle stays invalid and is dropped; an index beyond the
      // vertex count would otherwise read outside the map.
      valid = valid && index < vertexCount && map[index] >= 0;
      out.vertIndex[k] = valid ? std::uint16_t(map[index]) : 0;
    }
    // A merged mesh has a single material, so the source's slot number no longer applies.
    out.matIndex = 0;
    if (valid) {
      info->triangles.push_back(out);
    }
  }
}

PLevel* PMeshCombine::TargetLevel() { return GetCurrentLevel(); }

void PMeshCombine::Combine() {
  PSettings* settings = GetSettings();
  // This path reads no collected shapes and leaves m_combined null.
  if (settings->GetLoadCharDictionary() != 0) {
    LoadCombined();
    DeleteConsumedCharacters();
    return;
  }
  const std::int64_t before = MemoryInUse();
  for (PShape* shape : m_shapes) {
    if (shape == nullptr) {
      continue;
    }
    PObject* object = shape->GetOwnerObject();
    // The same physics test as in CanCombineShape, so every collected shape takes the route it was
    // accepted for.
    if (IPxObject* physics = object != nullptr ? object->AsPxObject() : nullptr) {
      AddPhysicsObjectMesh(physics);
    } else {
      AddShapeMeshes(shape);
    }
  }

  PCharacter* character = PCharacter::CreateNamed("combiner");
  RpClump* clump = RpClump::Create();
  clump->SetName("combinerClump");
  // The frame tree is "NFrame", then "root", then one frame for each merged mesh.
  RwFrame* top = RwFrame::Create();
  top->SetName("NFrame");
  RpClump::SetFrame(clump, top);
  RwFrame* root = RwFrame::Create();
  root->SetName("root");
  RwFrame::AddChild(top, root);
  PBoundingBox overall;
  for (std::size_t i = 0; i < m_meshInfos.size(); ++i) {
    MeshInfo& info = *m_meshInfos[i];
    // AppendShapeToMeshInfo has already baked the projection into the texture coordinates.
    if (info.material != nullptr) {
      info.material->SetProjection(0);
    }
    if (info.name.IsEmpty()) {
      const PCharacter* source = CharacterOf(info.sourceShape);
      // The index makes the name unique, for example "house_brick_4". That matters because the
      // object is looked up by this name once the clump is set.
      info.name.Format("%s_%s_%d", source != nullptr ? source->GetName() : "",
                       TextureNameOf(info.material), int(i));
    }
    RwFrame* frame = RwFrame::Create();
    frame->SetName(info.name.c_str());
    frame->SetPluginType(info.framePluginType);
    frame->SetTypeName(info.frameTypeName.c_str());
    RwFrame::AddChild(root, frame);
    RpAtomic* atomic = RpAtomic::Create();
    const PString shapeName = info.name + "Shape";
    atomic->SetName(shapeName.c_str());
    atomic->SetPluginType(info.atomicPluginType);
    atomic->SetTypeName(info.atomicTypeName.c_str());
    // The merged mesh reads only the first texture set.
    const std::uint32_t flags =
        info.flags & ~std::uint32_t(kGeometryTextured2 | kGeometrySkinned | kGeometryIndexLists);
    RpGeometry* geometry =
        RpGeometry::Create(info.GetVertexCount(), int(info.triangles.size()), flags);
    if (geometry == nullptr) {
      PENGINE_ERROR("MeshCombine: no geometry for '%s'", info.name.c_str());
      RpAtomic::Destroy(atomic);
      // The frame stays below root, but without an atomic.
      continue;
    }
    geometry->SetName((shapeName + "Geo").c_str());
    std::copy(info.triangles.begin(), info.triangles.end(), geometry->GetTriangles());
    RpMorphTarget* target = geometry->GetMorphTarget(0);
    for (int v = 0; v < info.GetVertexCount(); ++v) {
      float* p = target->GetVertices() + 3 * v;
      p[0] = info.positions[v].x;
      p[1] = info.positions[v].y;
      p[2] = info.positions[v].z;
      if ((flags & kGeometryNormals) != 0 && target->GetNormals() != nullptr) {
        float* n = target->GetNormals() + 3 * v;
        n[0] = info.normals[v].x;
        n[1] = info.normals[v].y;
        n[2] = info.normals[v].z;
      }
      if ((flags & kGeometryTextured) != 0 && target->GetTexCoords(1) != nullptr) {
        float* uv = target->GetTexCoords(1) + 2 * v;
        uv[0] = info.texCoords[2 * v];
        uv[1] = info.texCoords[2 * v + 1];
      }
    }
    // The bounds are computed from the positions just written, so this must follow the copy loop.
    target->CalcBoundingBox();
    target->CalcBoundingSphere();
    PBoundingBox box;
    box.SetPoint(target->GetBoxLower());
    box.AddPoint(target->GetBoxUpper());
    box.UpdateSphere();
    overall.Merge(box);
    if (info.renderMaterial != nullptr) {
      // Becomes the only material, the one that matIndex 0 in every merged triangle refers to.
      geometry->AddMaterial(info.renderMaterial, -1);
    }
    // Instancing comes after all vertex data is in place and is skipped while no device is ready.
    if (RpGeometry::DeviceReady()) {
      target->Instance(false);
    }
    RpAtomic::SetGeometry(atomic, geometry);
    RwShape::SetFrame(atomic, frame);
    RpClump::AddAtomic(clump, atomic);
    // Gives up the reference from Create; the atomic holds the geometry by now, so the order of
    // these calls matters.
    RpGeometry::Release(geometry);
  }
  character->SetClump(clump);

  // The character's objects can be found only after SetClump. This loop carries over what the
  // clump does not hold: render state, material clones and physics.
  for (MeshInfo* info : m_meshInfos) {
    PObject* root = character->GetRootObject();
    PDNode* found = root != nullptr ? root->GetChildByName(info->name.c_str()) : nullptr;
    PObject* node = found != nullptr && found->IsOfType(PObject::s_typeId)
                        ? static_cast<PObject*>(found)
                        : nullptr;
    PShape* shape = node != nullptr ? node->GetShape() : nullptr;
    if (shape == nullptr) {
      PENGINE_ERROR("MeshCombine: the combined character lacks the object '%s'",
                    info->name.c_str());
      continue;
    }
    // The source shape still exists, as the consumed characters are deleted further down.
    if (info->sourceShape != nullptr) {
      info->sourceShape->CopyRenderStateTo(shape);
    }
    shape->WriteUserData();
    if (info->material != nullptr) {
      shape->GetMaterialArray()->Add(info->material);
    }
    shape->SetMerged(1);
    if (IPxObject* physics = info->physicsObject) {
      // The children are taken off the source before it is cloned and listed under the new node
      // afterwards.
      PArray<PObject> children;
      physics->TakeChildObjects(children);
      // The flag is on only while the start pose is stored and is put back before Clone, so the
      // clone starts from the source's own setting. The new object then gets 0 explicitly.
      const int previous = physics->GetTransformCharRef();
      physics->SetTransformCharRef(1);
      physics->StoreStartPose();
      physics->SetTransformCharRef(previous);
      physics->Clone(node);
      for (int k = 0; k < children.GetCount(); ++k) {
        node->ListChildObject(children[k]);
      }
      children.Clear();
      if (IPxObject* target = node->AsPxObject()) {
        target->SetTransformCharRef(0);
      }
      node->SetVisible(1);
    }
  }

  PLevel* level = TargetLevel();
  POCharRef* charRef = POCharRef::CreateNamed("combinerRef");
  charRef->SetCharFileName(character->GetName());
  charRef->CreateFrame();
  character->AttachCharRef(charRef);
  PLevelCharacters* characters = GetCurrentLevelCharacters();
  if (characters != nullptr) {
    characters->AddCharacter(character, 1);
  }
  if (level != nullptr) {
    character->SetLevel(nullptr, level->GetRenderQueueContainer());
  }
  // The box covers all merged meshes and is made only when no dictionary is being saved. If it is
  // empty or there is no root object to take it, the node has no owner and is deleted.
  if (settings->GetSaveCharDictionary() == 0) {
    PObject* boxObject = PObject::CreateNamed("characterBBox");
    boxObject->SetLocalBoxFrozen(1);
    overall.UpdateSphere();
    if (overall.GetRadius() > 0.0f && character->GetRootObject() != nullptr) {
      overall.CopyTo(*boxObject->GetLocalBoundingBox());
      character->GetRootObject()->AddChild(boxObject);
    } else {
      delete boxObject;
    }
  }
  // Runs once shapes, materials and bounding box are attached; the level's pending characters are
  // initialised after it.
  character->InitOnce(character);
  if (characters != nullptr) {
    characters->InitPendingCharacters();
  }
  charRef->UpdateOctreeEntry();
  if (level != nullptr && level->GetMainGroup() != nullptr) {
    level->GetMainGroup()->AddChild(charRef);
  }
  // The vertices are already in world space, so any other position would shift the merged
  // geometry.
  charRef->SetPosition(PVec3{0.0f, 0.0f, 0.0f});
  // From here on the destructor hands left-over material clones to this character instead of
  // deleting them.
  m_combined = character;

  const std::int64_t afterCombine = MemoryInUse();
  // Read before DeleteConsumedCharacters empties the list.
  const int deleted = m_charRefs.GetCount();
  DeleteConsumedCharacters();
  const std::int64_t afterDelete = MemoryInUse();
  char line[256];
  std::snprintf(line, sizeof line,
                "Beforecombine %.02f, aftercombine %.02f, afterdelete %.02f freed %.02f %d chars",
                Megabytes(before), Megabytes(afterCombine), Megabytes(afterDelete),
                Megabytes(afterCombine - afterDelete), deleted);
  GetLogMaster()->PrintMessage(PLogMaster::kWarning, 3, line);

  PNodeHandleArray<PShape>& shapes = character->GetShapes();
  for (int i = 0; i < shapes.GetCount(); ++i) {
    PShape* shape = shapes.Get(i);
    if (shape == nullptr) {
      continue;
    }
    PArray<PMaterial>& materials = *shape->GetMaterialArray();
    for (int k = 0; k < materials.GetCount(); ++k) {
      PMaterial* material = materials[k];
      // Merged meshes can share a material, so each is listed once. The destructor looks in this
      // same list to decide which clones still need an owner.
      if (material != nullptr && character->GetMaterials().IndexOf(material) < 0) {
        character->AddMaterial(material);
      }
    }
  }
}

// Uses the same group name that Combine gives to a newly built character. Returns 0 and creates
// nothing if there is no dictionary or it lacks that group.
int PMeshCombine::LoadCombined() {
  PGroupDictionary* dictionary = GetImportMaster().GetCharDictionary();
  if (dictionary == nullptr || dictionary->HasGroup("combiner") == 0) {
    return 0;
  }
  PLevel* level = TargetLevel();
  POCharRef* charRef = POCharRef::CreateNamed("combinerRef");
  charRef->SetCharFileName("combiner");
  if (level != nullptr && level->GetMainGroup() != nullptr) {
    level->GetMainGroup()->AddChild(charRef);
  }
  // Runs after the char ref has been placed in the level's main group.
  if (PLevelCharacters* characters = GetCurrentLevelCharacters()) {
    characters->InitPendingCharacters();
  }
  return 1;
}

void PMeshCombine::DeleteConsumedCharacters() {
  PGroupDictionary* dictionary = GetImportMaster().GetCharDictionary();
  for (POCharRef* charRef : m_charRefs) {
    if (charRef == nullptr) {
      continue;
    }
    // The group is removed while the char ref still leads to its character.
    if (dictionary != nullptr && charRef->GetCharacter() != nullptr) {
      dictionary->RemoveGroup(charRef->GetCharacter());
    }
    if (PDNode* parent = charRef->GetParent()) {
      // Detached first, so that the parent keeps no pointer to a deleted child; FinalCleanup must
      // also come before the delete.
      parent->RemoveChild(charRef);
    }
    charRef->FinalCleanup();
    delete charRef;
  }
  // The entries now point to deleted objects; clearing them also makes a second call harmless.
  m_charRefs.Clear();
}

int CombineLevelGeometry(PLevel* level) {
  PLevelCharacters* characters = GetCurrentLevelCharacters();
  if (level == nullptr || characters == nullptr) {
    return 0;
  }
  PMeshCombine* combiner = CreatePMeshCombine("meshCombine");
  // A copy: combining changes the level's list.
  PBaseArray<PCharacter> candidates;
  for (PCharacter* character : characters->GetCharacters()) {
    // Characters without a char info are left out.
    PCharInfoDNode* info = character != nullptr ? character->GetCharInfo() : nullptr;
    if (info != nullptr && info->GetCombineGeometry() != 0) {
      candidates.Add(character);
    }
  }
  for (PCharacter* character : candidates) {
    // All candidates are collected before the single Combine call, so shapes from different
    // characters can share a mesh.
    combiner->AddCharacter(character);
  }
  // Without candidates no "combiner" character is created.
  if (!candidates.IsEmpty()) {
    combiner->Combine();
  }
  delete combiner;
  // Counts the characters offered, including those that were only partly merged and therefore
  // still exist.
  return candidates.GetCount();
}
