/*
 * Turns a mesh node into collision shapes on an actor's SDK body. Reading takes the mesh record
 * and, where present, a cooked convex or triangle block. CreatePhysicsShapes then has BuildShapes
 * derive a plane, sphere, capsule or box, or pass the cooked kinds to BuildCookedMesh, and sets up
 * the first shape with its pose, flags, offsets and the back pointer that FromPxShape reads. It
 * also stores the actor, whose hidden state then counts in UpdateVisibility. The actor needs its
 * SDK body and material beforehand, or nothing is built.
 */
#include "physics/level/PPxShape.h"

#include <cmath>

#include "core/CLogFile.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeRecordBytes.h"
#include "engine/PSettings.h"
#include "physics/PPxGlue.h"
#include "physics/level/PPxActor.h"
#include "platform/px/PxPhysics.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"

PNODE_DESCRIPTION(PPxShape) {
  using C = PPxShape;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&C::m_kind, &C::m_kind>("PxShape").Listed(0),
      Attr::Bool<&C::GetCollectShapes, &C::SetCollectShapes>("CollectShapes").Listed(1),
      Attr::Float<&C::GetMass, &C::SetMass>("Mass").Listed(2),
      Attr::Float<&C::GetDensity, &C::SetDensity>("Density").Listed(3),
      Attr::Bool<&C::GetHidden, &C::SetHidden>("Hidden").Listed(4),
      Attr::Bool<&C::GetDrain, &C::SetDrain>("Drain").Listed(5),
      Script::Method<&C::m_kind>("GetPxShape"),
      Script::Action<&C::m_kind>("SetPxShape"),
      Script::Method<&C::GetCollectShapes>("GetCollectShapes"),
      Script::Action<&C::SetCollectShapes>("SetCollectShapes"),
      Script::Method<&C::GetMass>("GetMass"),
      Script::Action<&C::SetMass>("SetMass"),
      Script::Method<&C::GetDensity>("GetDensity"),
      Script::Action<&C::SetDensity>("SetDensity"),
      Script::Method<&C::GetHidden>("GetHidden"),
      Script::Action<&C::SetHidden>("SetHidden"),
      Script::Method<&C::GetDrain>("GetDrain"),
      Script::Action<&C::SetDrain>("SetDrain"),
      Script::Method<&C::GetIgnoreHiddenActor>("GetIgnoreHiddenActor"),
      Script::Action<&C::SetIgnoreHiddenActor>("SetIgnoreHiddenActor"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "PxShape", .rows = kRows, .chain = kChainTo<PMesh>};
};
PNODE_DEFINE(PPxShape);

namespace {

// The quarter turn about Z that stands a capsule's axis (and a plane's normal) along Y.
PxQuat QuarterTurnZ() {
  // A quaternion takes half the angle, so 90 degrees goes in as 45 and z and w are both about
  // 0.7071. The SDK lays a capsule along X and points a plane's normal along +X; this turn carries
  // +X to +Y.
  const float s = std::sin(3.14159265f * 0.25f);
  return PxQuat(0.0f, 0.0f, s, std::cos(3.14159265f * 0.25f));
}

bool InMainLevel() {
  PLevel* level = GetCurrentLevel();
  // The match is exact, and having no current level counts as not being in the main one.
  return level != nullptr && std::strcmp(level->GetName(), "main") == 0;
}

}  // namespace

PPxShape::~PPxShape() { ReleaseCookedMesh(); }

void PPxShape::ReleaseCookedMesh() {
  // Only the node that created the meshes gives up their reference; a clone holds borrowed
  // pointers and just drops them. SDK shapes already built keep their own references, so they
  // outlive this call.
  if (m_ownsCooked) {
    if (m_convex != nullptr) {
      m_convex->release();
    }
    if (m_triangles != nullptr) {
      m_triangles->release();
    }
  }
  m_convex = nullptr;
  m_triangles = nullptr;
  m_ownsCooked = false;
}

PNode* PPxShape::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  // Runs before the type check, so a target of another kind still receives the mesh part.
  PMesh::Clone(target);
  if (!target->IsOfType(s_typeId)) {
    return target;
  }
  auto& to = static_cast<PPxShape&>(*target);
  to.m_kind = m_kind;
  to.m_collectShapes = m_collectShapes;
  to.m_mass = m_mass;
  if (to.m_hidden != m_hidden) {
    to.m_hidden = m_hidden;
    to.UpdateVisibility();
  }
  to.m_drain = m_drain;
  // The target first lets go of its own meshes, which also clears m_ownsCooked. It then borrows
  // this node's pointers, so the two nodes never release the same mesh twice; the owner has to
  // keep the meshes for as long as a clone builds from them.
  to.ReleaseCookedMesh();
  to.m_convex = m_convex;
  to.m_triangles = m_triangles;
  return target;
}

int PPxShape::ReadFromStream(PStream* stream) {
  if (PMesh::ReadFromStream(stream) == 0) {
    return 0;
  }
  // The cooking tools append the cooked extension; a record as WriteToStream writes it ends
  // with the shape record.
  if (NodeRecordBytesLeft(*stream) == 0) {
    return 1;
  }
  // The extension is a flag, then a byte count, then that many bytes. A zero flag ends it with
  // success and no count is read.
  const std::int32_t hasCooked = stream->ReadInt();
  if (stream->HasError()) {
    return 0;
  }
  if (hasCooked == 0) {
    return 1;
  }
  std::int32_t count = 0;
  if (!stream->ReadCount(count, 1) || stream->HasError()) {
    return 0;
  }
  if (count < 0) {
    stream->SetError("negative cooked mesh byte count");
    return 0;
  }
  auto* bytes = new PPxMemoryStream(PxU32(count));
  // The buffer is reference counted: this reference is dropped on the short-read exit and again at
  // the normal end, so a new exit in between needs its own Release.
  bytes->AddRef();
  const bool whole = count == 0 || stream->Read(bytes->GetBuffer(), count) == count;
  if (!whole) {
    stream->SetError("cooked mesh block cut short");
    bytes->Release();
    return 0;
  }
  PxPhysics* physics = PxGetPhysics();
  // The block has been read from the stream by now whatever happens here, so skipping the mesh in
  // the main level, without an SDK or for a simple kind does not shift what is read next.
  if (!InMainLevel() && physics != nullptr && (m_kind == kConvex || m_kind == kTriangleMesh)) {
    ReleaseCookedMesh();
    if (m_kind == kConvex) {
      m_convex = physics->createConvexMesh(*bytes);
    } else {
      m_triangles = physics->createTriangleMesh(*bytes);
    }
    // A failed creation leaves both pointers null and nothing owned; the read still succeeds, and
    // BuildCookedMesh later adds no shape.
    m_ownsCooked = m_convex != nullptr || m_triangles != nullptr;
  }
  bytes->Release();
  return 1;
}

void PPxShape::InitOnce(PDNode* group) {
  IPxShape::InitOnce(group);
  // Until CreatePhysicsShapes stores an actor again, visibility depends on the shape's own state
  // alone.
  m_actor = nullptr;
}

void PPxShape::SetHidden(int hidden) {
  const int value = hidden != 0 ? 1 : 0;
  if (value != m_hidden) {
    m_hidden = value;
    UpdateVisibility();
  }
}

void PPxShape::UpdateVisibility() {
  bool show = PShape::GetVisible() != 0 && m_hidden == 0;
  if (m_actor != nullptr) {
    // The actor can only take visibility away: a hidden actor hides the shape unless
    // m_ignoreHiddenActor is set, and a visible one does not override m_hidden.
    show = show && (m_ignoreHiddenActor != 0 || m_actor->GetHidden() == 0);
  }
  PShape::SetVisible(show ? 1 : 0);
}

void PPxShape::SetVisible(int visible) {
  // Compared as on or off, so 1 and 5 are the same request. Turning on a hidden shape sets it
  // visible first, then UpdateVisibility turns it off again.
  if ((visible != 0) != (PShape::GetVisible() != 0)) {
    PShape::SetVisible(visible);
    UpdateVisibility();
  }
}

void PPxShape::BuildShapes(PPxActor& actor, std::vector<PxShape*>& built) {
  PxRigidActor* px = actor.GetPxActor();
  PxMaterial* material = actor.GetMaterial();
  if (px == nullptr || material == nullptr) {
    return;
  }
  PBoundingBox* box = GetLocalBoundingBox();
  // A box that binary loading left unset (a model read from its scene file) comes from the
  // geometry's first morph target.
  RpGeometry* geometry = GetGeometry();
  if (box != nullptr && box->GetRadius() <= 0.0f && geometry != nullptr &&
      geometry->GetNumMorphTargets() > 0) {
    RpMorphTarget* target = geometry->GetMorphTarget(0);
    box->Set(target->GetBoxLower(), target->GetBoxUpper());
  }
  // Without a box all extents are zero.
  const PVec3 min = box != nullptr ? box->GetMin() : PVec3{0, 0, 0};
  const PVec3 max = box != nullptr ? box->GetMax() : PVec3{0, 0, 0};
  const float ex = max.x - min.x;
  const float ey = max.y - min.y;
  const float ez = max.z - min.z;
  PVec3 scale{1.0f, 1.0f, 1.0f};
  PDNode* group = GetParentGroup();
  // Only a shape whose parent group is a character with a char ref takes a scale; otherwise it
  // stays at 1.
  if (group != nullptr && group->IsOfType(PCharacter::s_typeId)) {
    if (POCharRef* charRef = static_cast<PCharacter*>(group)->GetCharRef()) {
      scale = charRef->GetScale();
    }
  }
  PxShape* shape = nullptr;
  switch (m_kind) {
    case kPlane: {
      PObject* object = GetOwnerObject();
      CLogFile::Printf(g_pLogFile, 3, "Creating PLANE! Shape %s in Object %s in char %s\n",
                       GetName(), object != nullptr ? object->GetName() : "",
                       group != nullptr ? group->GetName() : "");
      shape = px->createShape(PxPlaneGeometry(), *material, PxTransform(QuarterTurnZ()));
      break;
    }
    case kSphere: {
      // Half the mean of the three scaled extents: 2, 4 and 6 at scale 1 give a radius of about 2.
      const float radius = (ex * scale.x + ey * scale.y + ez * scale.z) * 0.333333f * 0.5f;
      shape = px->createShape(PxSphereGeometry(radius), *material);
      break;
    }
    case kCapsule: {
      // The radius is half the mean of the X and Z extents. The SDK's half height leaves out the
      // round caps, so the radius is taken off: a 1 x 3 x 1 box gives radius 0.5 and half height
      // 1, which is 3 from tip to tip.
      const float radius = (ex + ez) * 0.25f;
      const float half = ey * 0.5f - radius;
      shape =
          px->createShape(PxCapsuleGeometry(radius, half), *material, PxTransform(QuarterTurnZ()));
      break;
    }
    case kBox:
      // The SDK takes half extents, hence the 0.5 on each side.
      shape = px->createShape(
          PxBoxGeometry(ex * scale.x * 0.5f, ey * scale.y * 0.5f, ez * scale.z * 0.5f), *material);
      break;
    case kConvex:
    case kTriangleMesh:
      // The callee appends to the list itself, so this returns instead of reaching the push below.
      BuildCookedMesh(actor, built);
      return;
    default:
      return;
  }
  if (shape != nullptr) {
    built.push_back(shape);
  }
}

void PPxShape::BuildCookedMesh(PPxActor& actor, std::vector<PxShape*>& built) {
  PxRigidActor* px = actor.GetPxActor();
  PxMaterial* material = actor.GetMaterial();
  auto build = [&] {
    PxShape* shape = nullptr;
    if (m_kind == kConvex && m_convex != nullptr) {
      shape = px->createShape(PxConvexMeshGeometry(m_convex), *material);
    } else if (m_kind == kTriangleMesh && m_triangles != nullptr) {
      shape = px->createShape(PxTriangleMeshGeometry(m_triangles), *material);
    }
    if (shape != nullptr) {
      built.push_back(shape);
    }
  };
  PObject* owner = GetOwnerObject();
  // Without an owner object not even the node's own mesh is built.
  if (owner == nullptr) {
    return;
  }
  build();
  // With collecting off there is one shape at most. With it on, every descendant object that has a
  // shape adds one more shape made from this node's cooked mesh, not from the descendant's.
  if (m_collectShapes == 0) {
    return;
  }
  std::vector<PObject*> work(owner->GetChildObjects().begin(), owner->GetChildObjects().end());
  std::vector<PObject*> order;
  // Depth first, child order.
  std::vector<PObject*> stack(work.rbegin(), work.rend());
  while (!stack.empty()) {
    PObject* object = stack.back();
    stack.pop_back();
    if (object == nullptr) {
      continue;
    }
    if (object->GetShape() != nullptr) {
      build();
    }
    const PArray<PObject>& children = object->GetChildObjects();
    // Pushed last to first so that the first child is popped next. With children A and B, where A
    // holds A1, the visit goes A, A1, B.
    for (int i = children.GetCount() - 1; i >= 0; --i) {
      stack.push_back(children[i]);
    }
  }
}

PPxShape* PPxShape::FromPxShape(const PxShape* shape) {
  auto* node = shape != nullptr ? static_cast<PNode*>(shape->userData) : nullptr;
  // The pointer is the one stored by CreatePhysicsShapes. It is read as a plain node and its type
  // checked before the downcast; a null shape, empty user data or another node type gives null.
  return node != nullptr && node->IsOfType(s_typeId) ? static_cast<PPxShape*>(node) : nullptr;
}

void PPxShape::CreatePhysicsShapes(std::vector<PxShape*>& list, PPxActor& actor) {
  // Stored before the settings check, so the actor's hidden state counts even when physics is
  // switched off.
  m_actor = &actor;
  if (!GetSettings()->GetEnablePhysics()) {
    return;
  }
  std::vector<PxShape*> built;
  BuildShapes(actor, built);
  if (!built.empty()) {
    m_pxShape = built.front();
    PObject* owner = GetOwnerObject();
    // A shape on the actor object itself keeps the pose it was created with. On any other object,
    // the owner's position and rotation become the local pose, with the rotation scaled to unit
    // length because the SDK expects a unit quaternion.
    if (owner != nullptr && owner != &actor) {
      PQuat rotation = owner->GetQuaternion();
      const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y +
                                     rotation.z * rotation.z + rotation.w * rotation.w);
      if (length > 0.0f) {
        rotation = PQuat{rotation.x / length, rotation.y / length, rotation.z / length,
                         rotation.w / length};
      }
      const PVec3& position = owner->GetPosition();
      m_pxShape->setLocalPose(PxTransform(PxVec3(position.x, position.y, position.z),
                                          PxQuat(rotation.x, rotation.y, rotation.z, rotation.w)));
    }
    // A trigger takes no part in the simulation: that flag goes first.
    if (actor.GetTriggerShape() != 0) {
      m_pxShape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    }
    m_pxShape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, actor.GetTriggerShape() != 0);
    // The SDK wants the rest offset below the contact offset, and halving keeps it so for a
    // positive skin width: 0.1 gives 0.1 and 0.05.
    m_pxShape->setContactOffset(actor.GetSkinWidth());
    m_pxShape->setRestOffset(actor.GetSkinWidth() * 0.5f);
    m_pxShape->userData = this;
  }
  list.insert(list.end(), built.begin(), built.end());
  // The shapes hold their own references to the cooked mesh now.
  if (GetSettings()->GetCreateBinaries() == 0) {
    PObject* owner = GetOwnerObject();
    const bool actorHidden =
        owner != nullptr && owner->AsPxObject() != nullptr && owner->AsPxObject()->GetHidden() != 0;
    // A shape that is hidden, or whose owner is a hidden physics object, gives up its render
    // atomic once the collision shapes exist. It leaves the render queues first, so that they do
    // not keep an atomic that is being released.
    if ((m_hidden != 0 || actorHidden) && GetAtomic() != nullptr) {
      LeaveRenderQueues();
      ReleaseAtomic();
    }
  }
}
