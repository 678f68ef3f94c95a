/*
 * Keeps a drawable shape's render switches, atomic, box and materials, and keeps the render queues
 * it is filed in in step with them. Setters that affect queueing store their field and then call
 * UpdateRenderQueues, while the modulate and prelit switches are written into the geometry itself.
 * InitForObject ties these together: it links the shape to its owner object, through which the
 * parent group is found, applies values from the geometry's user data, creates the materials,
 * fills the queues and files the shape with the group. The alpha switch and the alpha priority are
 * coupled, so changing one can change the other. PMesh adds frame sharing with its object,
 * creation of a clone target and registration of the object with the group.
 */
#include "scene/nodes/PShape.h"

#include <cstring>

#include "render/stream/PStream.h"
#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PCloneTarget.h"
#include "scene/nodes/PGroupCalls.h"
#include "scene/nodes/PObject.h"

namespace {

// The main pass draws the shapes that render in the world; render targets narrow it.
std::uint32_t g_renderPassMask = PShape::kRenderInWorld;

// The match is case-sensitive and finds the part anywhere in the name, which is why InitForObject
// tests both "Ground" and "ground"; "playground" matches the second.
bool NameHas(const char* name, const char* part) { return std::strstr(name, part) != nullptr; }

}  // namespace

// The mask is one global value for all shapes, so code that narrows it for a render target has to
// put the earlier value back afterwards.
void SetRenderPassMask(std::uint32_t mask) { g_renderPassMask = mask; }
std::uint32_t GetRenderPassMask() { return g_renderPassMask; }

IRenderQueueContainer& DefaultRenderQueueContainer() {
  // One instance, built on the first call, is shared by all callers, who must not delete it.
  static IRenderQueueContainer none;
  return none;
}

// The attribute table answers through the setters, so each change refreshes the queues as a
// script call does. PDNode's and PNode's attributes are not reachable through a shape.
PNODE_DESCRIPTION(PShape) {
  // The RenderWireframe, ReceiveShadows and MaterialArray rows name the field itself as their
  // write side, so setting those attributes runs no setter.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&PShape::GetAlphaPriority, &PShape::SetAlphaPriority>("AlphaPriority"),
      Attr::Int<&PShape::GetRenderPriority, &PShape::SetRenderPriority>("RenderPriority"),
      Attr::Bool<&PShape::GetRenderWireframe, &PShape::m_renderWireframe>("RenderWireframe"),
      Attr::Bool<&PShape::GetIsAlphaMesh, &PShape::SetIsAlphaMesh>("IsAlphaMesh"),
      Attr::Bool<&PShape::GetIsSelfEmissive, &PShape::SetIsSelfEmissive>("IsSelfEmissive"),
      Attr::Bool<&PShape::GetIsDecalMesh, &PShape::SetIsDecalMesh>("IsDecalMesh"),
      Attr::Bool<&PShape::GetModulateMatColor, &PShape::SetModulateMatColor>("ModulateMatColor"),
      Attr::Bool<&PShape::GetLighted, &PShape::SetLighted>("Lighted"),
      Attr::Bool<&PShape::GetPrelighted, &PShape::SetPrelighted>("Prelighted"),
      Attr::Bool<&PShape::GetRenderInMirror, &PShape::SetRenderInMirror>("RenderInMirror"),
      Attr::Bool<&PShape::GetRenderInWorld, &PShape::SetRenderInWorld>("RenderInWorld"),
      Attr::Bool<&PShape::GetCastsShadows, &PShape::SetCastsShadows>("CastsShadows"),
      Attr::Bool<&PShape::GetReceiveShadows, &PShape::m_receiveShadows>("ReceiveShadows"),
      Attr::Bool<&PShape::GetCastsShadowsLow, &PShape::SetCastsShadowsLow>("CastsShadowsLow"),
      Attr::NodeList<&PShape::m_materials, &PShape::m_materials>("MaterialArray"),
      Script::Method<&PShape::GetModulateMatColor>("GetModulateMatColor"),
      Script::Action<&PShape::SetModulateMatColor>("SetModulateMatColor"),
      Script::Action<&PShape::SetDestBlending>("SetDestBlending"),
      Script::Method<&PShape::GetDestBlending>("GetDestBlending"),
      Script::Action<&PShape::SetSrcBlending>("SetSrcBlending"),
      Script::Method<&PShape::GetSrcBlending>("GetSrcBlending"),
      Script::Method<&PShape::GetIsDecalMesh>("GetIsDecalMesh"),
      Script::Action<&PShape::SetIsDecalMesh>("SetIsDecalMesh"),
      Script::Action<&PShape::SetRenderPriority>("SetRenderPriority"),
      Script::Method<&PShape::GetRenderPriority>("GetRenderPriority"),
      Script::Action<&PShape::SetAlphaPriority>("SetAlphaPriority"),
      Script::Method<&PShape::GetAlphaPriority>("GetAlphaPriority"),
      Script::Method<&PShape::GetIsSelfEmissive>("GetIsSelfEmissive"),
      Script::Action<&PShape::SetIsSelfEmissive>("SetIsSelfEmissive"),
      Script::Action<&PShape::SetIsAlphaMesh>("SetIsAlphaMesh"),
      Script::Method<&PShape::GetIsAlphaMesh>("GetIsAlphaMesh"),
      Script::Action<&PShape::SetPrelighted>("SetPrelighted"),
      Script::Method<&PShape::GetPrelighted>("GetPrelighted"),
      Script::Action<&PShape::SetLighted>("SetLighted"),
      Script::Method<&PShape::GetLighted>("GetLighted"),
      Script::Method<&PShape::GetCastsShadows>("GetCastsShadows"),
      Script::Action<&PShape::SetCastsShadows>("SetCastsShadows"),
      Script::Method<&PShape::GetCastsShadowsLow>("GetCastsShadowsLow"),
      Script::Action<&PShape::SetCastsShadowsLow>("SetCastsShadowsLow"),
      Script::Method<&PShape::GetReceiveShadows>("GetReceiveShadows"),
      Script::Action<&PShape::SetReceiveShadows>("SetReceiveShadows"),
      Script::Method<&PShape::GetRenderInMirror>("GetRenderInMirror"),
      Script::Action<&PShape::SetRenderInMirror>("SetRenderInMirror"),
      Script::Method<&PShape::GetRenderInWorld>("GetRenderInWorld"),
      Script::Action<&PShape::SetRenderInWorld>("SetRenderInWorld"),
      Script::Action<&PShape::SetRenderWireframe>("SetRenderWireframe"),
      Script::Method<&PShape::GetRenderWireframe>("GetRenderWireframe"),
      Script::Method<&PShape::GetMaterialArray>("GetMaterialArray"),
      Script::Method<&PShape::GetMainMaterial>("GetMainMaterial"),
      Script::Action<&PShape::SetMainMaterial>("SetMainMaterial"),
      Script::Method<&PShape::GetParentGroup>("GetParentGroup"),
      Script::Method<&PShape::GetNumMorphTargets>("GetNumMorphTargets"),
      Script::Action<&PShape::SetNumMorphTargets>("SetNumMorphTargets"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Shape",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PShape);

// Every name goes to the shape's callbacks; the same script table.
PNODE_DESCRIPTION(PMesh) {
  static constexpr PClassDescription kDescription{
      .typeName = "Mesh",
      .chain = kChainUpper,
  };
};
PNODE_DEFINE(PMesh);

// ---------------------------------------------------------------------------------------
// Life cycle

PShape::PShape() = default;

PShape::~PShape() {
  // Materials and attachment go while the atomic is still held; the reference to the atomic is
  // given up last.
  DeleteCreatedMaterials();
  delete m_attachment;
  m_attachment = nullptr;
  ReleaseAtomic();
}

void PShape::ReleaseAtomic() {
  if (m_atomic == nullptr) {
    return;
  }
  // The back pointer is cleared only if it still names this shape, because another shape may have
  // taken the same atomic since and set its own.
  if (m_atomic->GetUserData() == this) {
    m_atomic->SetUserData(nullptr);
  }
  m_atomic->Release();
  m_atomic = nullptr;
}

void PShape::SetAttachment(IShapeAttachment* attachment) {
  // The shape owns its attachment and deletes the one it replaces. Setting the same pointer again
  // must not delete it, or the field would be left dangling.
  if (attachment != m_attachment) {
    delete m_attachment;
  }
  m_attachment = attachment;
}

void PShape::FinalCleanup() {
  PDNode::FinalCleanup();
  LeaveRenderQueues();
}

PDNode* PShape::GetParentGroup() {
  // The group is asked of the owner object each time, so a shape without an owner has none, and
  // its queue container is then the one PGroupCalls gives for null.
  return m_ownerObject != nullptr ? m_ownerObject->GetParentGroup() : nullptr;
}

RpGeometry* PShape::GetGeometry() const {
  return m_atomic != nullptr ? RpAtomic::GetGeometry(m_atomic) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Render switches

void PShape::SetIsSelfEmissive(int on) {
  m_isSelfEmissive = on;
  UpdateRenderQueues();
}

void PShape::SetIsDecalMesh(int on) {
  m_isDecalMesh = on;
  UpdateRenderQueues();
}

void PShape::SetSrcBlending(int blend) {
  m_srcBlending = blend;
  UpdateRenderQueues();
}

void PShape::SetDestBlending(int blend) {
  m_destBlending = blend;
  UpdateRenderQueues();
}

void PShape::SetLighted(int on) {
  // Only the shape's field changes, not the geometry's lit flag; a later SetAtomic reads that flag
  // and overwrites this value.
  m_lighted = on;
  UpdateRenderQueues();
}

void PShape::SetRenderPriority(int priority) {
  m_renderPriority = priority;
  UpdateRenderQueues();
}

void PShape::SetIsAlphaMesh(int on) {
  m_isAlphaMesh = on;
  // Switching alpha off drops the priority to 0. Switching it on keeps a priority of 1 or more and
  // otherwise takes the default, so an alpha mesh does not end up with a priority below 1.
  if (on == 0) {
    m_alphaPriority = 0;
  } else if (m_alphaPriority < 1) {
    m_alphaPriority = kDefaultAlphaPriority;
  }
  UpdateRenderQueues();
}

void PShape::ApplyAlphaPriority(int priority) {
  // The value is narrowed to 8 bits first, so 200 becomes -56 and counts as not alpha.
  m_alphaPriority = std::int8_t(priority);
  const int alpha = m_alphaPriority >= 1 ? 1 : 0;
  // The priority decides the alpha switch: 3 on an opaque shape turns alpha on and stays 3, while
  // -2 on an alpha shape turns alpha off and becomes 0. On a shape that is already opaque, -2 is
  // kept as it is.
  if (alpha != (m_isAlphaMesh != 0 ? 1 : 0)) {
    m_isAlphaMesh = alpha;
    if (m_alphaPriority < 1) {
      m_alphaPriority = 0;
    }
  }
}

void PShape::SetAlphaPriority(int priority) {
  // The comparison uses the narrowed value, as the stored one is, so 256 on a shape with priority
  // 0 changes nothing and spares the queue refresh.
  if (std::int8_t(priority) == m_alphaPriority) {
    return;
  }
  ApplyAlphaPriority(priority);
  UpdateRenderQueues();
}

void PShape::RestoreAlphaPriority() {
  if (m_savedAlphaPriority == m_alphaPriority) {
    return;
  }
  // The saved value is the one InitForObject recorded; going through ApplyAlphaPriority brings the
  // alpha switch back in line with it.
  ApplyAlphaPriority(m_savedAlphaPriority);
  UpdateRenderQueues();
}

void PShape::SetRenderFlags(std::uint32_t mask, int on) {
  if (on != 0) {
    m_renderFlags |= mask;
  } else {
    m_renderFlags &= ~mask;
  }
}

bool PShape::IsVisibleWithFlags(std::uint32_t mask) const {
  // Every bit of the mask has to be set: flags 0x5 pass mask 0x4 but fail mask 0x6. A mask of 0
  // leaves just the visibility test.
  return m_visible != 0 && (m_renderFlags & mask) == mask;
}

int PShape::GetModulateMatColor() {
  RpGeometry* geometry = GetGeometry();
  return geometry != nullptr && (geometry->GetFlags() & kGeometryModulateMaterialColor) != 0;
}

void PShape::SetModulateMatColor(int on) {
  RpGeometry* geometry = GetGeometry();
  if (geometry == nullptr) {
    return;
  }
  // The switch lives in the geometry, so other shapes whose atomics use the same geometry see the
  // change too. Without a geometry the call has no effect, and the getter answers 0.
  const std::uint32_t flags = geometry->GetFlags();
  geometry->SetFlags(on != 0 ? flags | kGeometryModulateMaterialColor
                             : flags & ~kGeometryModulateMaterialColor);
}

int PShape::GetPrelighted() {
  RpGeometry* geometry = GetGeometry();
  return geometry != nullptr && (geometry->GetFlags() & kGeometryPrelit) != 0;
}

void PShape::SetPrelighted(int on) {
  RpGeometry* geometry = GetGeometry();
  if (geometry == nullptr) {
    return;
  }
  const std::uint32_t flags = geometry->GetFlags();
  geometry->SetFlags(on != 0 ? flags | kGeometryPrelit : flags & ~kGeometryPrelit);
}

int PShape::GetNumMorphTargets() {
  RpGeometry* geometry = GetGeometry();
  // -1 means there is no geometry, which keeps that case apart from a geometry with 0 targets.
  return geometry != nullptr ? geometry->GetNumMorphTargets() : -1;
}

// ---------------------------------------------------------------------------------------
// Visibility, queues

void PShape::SetVisible(int visible) {
  m_visible = visible;
  // The group is told even when the value is unchanged, so calling this again also files the shape
  // anew.
  RefileVisible();
}

void PShape::RefileVisible() {
  PDNode* group = GetParentGroup();
  if (group != nullptr) {
    // The group also learns whether the shape has exactly one material.
    PGroupCalls::RefileVisibleShape(group, this, m_materials.GetCount() == 1, m_visible != 0);
  }
}

IRenderQueueContainer& PShape::Container() {
  return PGroupCalls::RenderQueueContainer(GetParentGroup());
}

void PShape::LeaveRenderQueues() {
  IRenderQueueContainer& container = Container();
  for (int i = 0; i < m_renderQueues.GetCount(); ++i) {
    PShapeRenderQueueBase* queue = m_renderQueues[i];
    if (queue == nullptr) {
      continue;
    }
    // Queue i belongs to material i. If the material list has become shorter than the queue list,
    // the surplus queues are still left, with a null material.
    container.RemoveShape(queue, i < m_materials.GetCount() ? m_materials[i] : nullptr);
    // The slot is emptied but the array keeps its length, so a second call finds nothing to remove
    // and the submit methods skip the slot.
    m_renderQueues[i] = nullptr;
  }
}

void PShape::SubmitToRenderQueues() {
  for (PShapeRenderQueueBase* queue : m_renderQueues) {
    if (queue != nullptr) {
      queue->AddShape(this);
    }
  }
}

void PShape::SubmitToFirstRenderQueue() {
  // Just slot 0 is looked at; if it is empty the shape is not submitted, even when a later slot
  // holds a queue.
  if (!m_renderQueues.IsEmpty() && m_renderQueues[0] != nullptr) {
    m_renderQueues[0]->AddShape(this);
  }
}

void PShape::Render(void* pass) {
  for (int i = 0; i < m_materials.GetCount(); ++i) {
    RenderMaterial(pass, i, nullptr);
  }
}

// ---------------------------------------------------------------------------------------
// Atomic and box

void PShape::SetAtomic(RpAtomic* atomic) {
  if (atomic != m_atomic) {
    // The new atomic is referenced before the old one is released, so it cannot disappear if the
    // old one was what kept it alive. Setting the same atomic again leaves the count alone but
    // still repeats the steps below.
    if (atomic != nullptr) {
      atomic->AddRef();
    }
    ReleaseAtomic();
  }
  m_atomic = atomic;
  if (atomic != nullptr) {
    atomic->SetUserData(this);
    RpGeometry* geometry = RpAtomic::GetGeometry(atomic);
    if (geometry != nullptr) {
      // The geometry's lit flag replaces any earlier SetLighted value. With no geometry, m_lighted
      // and the queues stay as they are.
      m_lighted = (geometry->GetFlags() & kGeometryLit) != 0 ? 1 : 0;
      UpdateRenderQueues();
    }
  }
  UpdateBoundingBox();
}

void PShape::UpdateBoundingBox() {
  // A box read with packed data is kept; a shape read from a model file has none and takes
  // the geometry's, whichever forms the other level files are read in.
  if (m_atomic == nullptr || m_box.GetRadius() > 0.0f) {
    return;
  }
  RpGeometry* geometry = GetGeometry();
  // The box comes from the first morph target, so the count is checked before target 0 is asked
  // for.
  RpMorphTarget* target = geometry != nullptr && geometry->GetNumMorphTargets() > 0
                              ? geometry->GetMorphTarget(0)
                              : nullptr;
  if (target == nullptr) {
    return;
  }
  m_box.Set(target->GetBoxLower(), target->GetBoxUpper());
}

void PShape::WriteUserData() {
  RpGeometry* geometry = GetGeometry();
  if (geometry == nullptr) {
    return;
  }
  // These names must match the ones InitForObject compares. The alpha switch has no entry of its
  // own, because reading alphaPriority back sets it: a stored 3 turns alpha on.
  const struct {
    const char* name;
    int value;
  } values[] = {{"selfEmissive", m_isSelfEmissive},
                {"decalMesh", m_isDecalMesh},
                {"alphaPriority", m_alphaPriority}};
  for (const auto& value : values) {
    RpUserDataArray* array = nullptr;
    // An existing array of the same name is reused, so repeated calls do not pile up duplicates in
    // the geometry.
    for (int i = 0; i < geometry->GetUserDataArrayCount(); ++i) {
      RpUserDataArray* candidate = geometry->GetUserDataArray(i);
      if (std::strcmp(RpUserDataArray::GetName(candidate), value.name) == 0) {
        array = candidate;
        break;
      }
    }
    if (array == nullptr) {
      const int index = geometry->AddUserDataArray(value.name, RpUserDataArray::kFormatInt, 1);
      // A negative index means the array could not be added; that value is then left out and the
      // loop goes on with the next.
      array = index >= 0 ? geometry->GetUserDataArray(index) : nullptr;
    }
    if (array != nullptr && RpUserDataArray::GetCount(array) > 0) {
      RpUserDataArray::SetInt(array, 0, value.value);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Clone and render state

void PShape::CopyRenderStateTo(PShape* target) {
  target->m_isSelfEmissive = m_isSelfEmissive;
  target->UpdateRenderQueues();
  target->m_isAlphaMesh = m_isAlphaMesh;
  // This is the coupling of SetIsAlphaMesh applied to the target; the source's exact priority
  // follows further down. With source priority 9 and target 0, the target takes the default first
  // and 9 afterwards.
  if (m_isAlphaMesh == 0) {
    target->m_alphaPriority = 0;
  } else if (target->m_alphaPriority < 1) {
    target->m_alphaPriority = kDefaultAlphaPriority;
  }
  target->UpdateRenderQueues();
  target->m_isDecalMesh = m_isDecalMesh;
  target->UpdateRenderQueues();
  target->m_srcBlending = m_srcBlending;
  target->UpdateRenderQueues();
  target->m_destBlending = m_destBlending;
  target->UpdateRenderQueues();
  if (std::int8_t(m_alphaPriority) != target->m_alphaPriority) {
    target->ApplyAlphaPriority(m_alphaPriority);
  }
  target->UpdateRenderQueues();
  target->m_renderPriority = m_renderPriority;
  target->UpdateRenderQueues();
  target->m_lighted = m_lighted;
  target->UpdateRenderQueues();
  target->m_renderFlags = m_renderFlags;
  target->m_receiveShadows = m_receiveShadows;
}

PNode* PShape::Clone(PNode* target, PDNode* group) {
  PShape* into = PCloneTarget<PShape>(target, GetName());
  if (into == nullptr) {
    return target;
  }
  // An atomic the target already has is kept; otherwise it gets a clone, so the two shapes do not
  // share one atomic and its single user data pointer.
  if (m_atomic != nullptr && into->m_atomic == nullptr) {
    RpAtomic* copy = RpAtomic::Clone(m_atomic);
    if (copy != nullptr) {
      into->SetAtomic(copy);
    }
  }
  // The rule changes this source shape, not the copy, and must run before the render state is
  // copied so that the copy receives its result.
  ApplyGreenShapeRule();
  CopyRenderStateTo(into);
  // A box without a radius counts as unset and does not overwrite the target's, which SetAtomic
  // may just have filled.
  if (m_box.GetRadius() > 0.0f) {
    m_box.CopyTo(into->m_box);
  }
  return into;
}

void PShape::ApplyGreenShapeRule() {
  const char* name = GetName();
  if (!NameHas(name, "greenShape") && !NameHas(name, "ruinGreenLowShape")) {
    return;
  }
  m_isDecalMesh = 1;
  UpdateRenderQueues();
  // The fields are written directly, so priority 9 replaces any earlier value and the saved
  // priority stays untouched.
  m_alphaPriority = 9;
  m_isAlphaMesh = 1;
  UpdateRenderQueues();
  ClearMainMaterialThreshold();
}

// ---------------------------------------------------------------------------------------
// Initialisation

void PShape::InitForObject(PObject* object) {
  const char* name = GetName();
  // Shapes with these name parts, decals and decal projectors lose the flag for casting shadows;
  // the low shadow flag is left alone.
  if (NameHas(name, "Ground") || NameHas(name, "ground") || NameHas(name, "pavement") ||
      NameHas(name, "curl") || NameHas(name, "walkability") || NameHas(name, "buildingsShape") ||
      m_isDecalMesh != 0 || AsDecalProjector() != nullptr) {
    m_renderFlags &= ~kCastsShadows;
  }
  SetNodeState(kInitialized);
  if (object != nullptr) {
    // The owner has to be set before GetParentGroup is used below, since the group is found
    // through it. A null object keeps the owner set earlier.
    m_ownerObject = object;
    SetParentGroup(object->GetParentGroup());
  }
  RpGeometry* geometry = GetGeometry();
  if (geometry != nullptr) {
    // Only element 0 of each array counts, and empty arrays are skipped because they have none.
    for (int i = 0; i < geometry->GetUserDataArrayCount(); ++i) {
      RpUserDataArray* array = geometry->GetUserDataArray(i);
      if (array == nullptr || RpUserDataArray::GetCount(array) < 1) {
        continue;
      }
      const char* arrayName = RpUserDataArray::GetName(array);
      const int value = RpUserDataArray::GetInt(array, 0);
      if (std::strcmp(arrayName, "selfEmissive") == 0) {
        m_isSelfEmissive = value;
      } else if (std::strcmp(arrayName, "alphaMesh") == 0) {
        m_isAlphaMesh = value;
        if (value != 0) {
          if (m_alphaPriority <= 0) {
            m_alphaPriority = kDefaultAlphaPriority;
          }
        } else {
          m_alphaPriority = 0;
        }
        UpdateRenderQueues();
      } else if (std::strcmp(arrayName, "decalMesh") == 0) {
        m_isDecalMesh = value;
      } else if (std::strcmp(arrayName, "alphaPriority") == 0) {
        // This can flip the alpha switch, so the order of the arrays matters. alphaMesh 0 followed
        // by alphaPriority 3 ends with alpha on and priority 3; the reverse order ends with alpha
        // off and priority 0.
        SetAlphaPriority(value);
      }
    }
  }
  PDNode* group = GetParentGroup();
  int charPriority = 0;
  // A render priority of -1 means none was chosen, and just then does a character's priority take
  // its place. Any other value, including one read from the stream, wins.
  if (m_renderPriority == -1 && PGroupCalls::GetCharacter(group) != nullptr &&
      PGroupCalls::CharacterRenderPriority(group, charPriority)) {
    m_renderPriority = charPriority;
    UpdateRenderQueues();
  }
  // Materials come before the queues, because queue slots are paired with materials by index.
  CreateMaterials();
  if (m_atomic != nullptr) {
    m_atomic->SetUserData(this);
    FillRenderQueues();
  }
  ApplyMaterialShadowRules();
  // On mobile the low shadow flag has the last word and replaces whatever the name test and the
  // material rules left in kCastsShadows, so this must stay after both.
  if (GetSettings()->IsMobilePlatform()) {
    SetRenderFlags(kCastsShadows, (m_renderFlags & kCastsShadowsLow) != 0);
  }
  if (group != nullptr) {
    PGroupCalls::AddShape(group, this);
  }
  // The priority is saved before the green shape rule runs, so RestoreAlphaPriority goes back to
  // the value from before that rule, not to its 9.
  m_savedAlphaPriority = m_alphaPriority;
  ApplyGreenShapeRule();
  // Filing comes last because it needs the material count and the group, both settled above.
  RefileVisible();
}

// ---------------------------------------------------------------------------------------
// Persistence and dumps

int PShape::GetStreamSize(PStream* stream) { return PDNode::GetStreamSize(stream) + 24 + 12; }

int PShape::WriteToStream(PStream* stream) {
  PDNode::WriteToStream(stream);
  // The box is six 4-byte floats, 24 bytes, and the three values after it take 12; these are the
  // constants in GetStreamSize, so a field added here must be added there and in ReadFromStream,
  // in the same order.
  m_box.WriteToStream(stream);
  stream->WriteUInt(m_renderFlags);
  stream->WriteUInt(std::uint32_t(m_receiveShadows));
  stream->WriteInt(m_renderPriority);
  return 1;
}

int PShape::ReadFromStream(PStream* stream) {
  if (PDNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  m_box.ReadFromStream(stream);
  // The three values go into locals first, so a stream error leaves those fields as they were. The
  // box is read straight into its member before the check.
  const std::uint32_t flags = stream->ReadUInt();
  const std::uint32_t receive = stream->ReadUInt();
  const std::int32_t priority = stream->ReadInt();
  if (stream->HasError()) {
    return 0;
  }
  m_renderFlags = flags;
  m_receiveShadows = int(receive);
  m_renderPriority = priority;
  return 1;
}

const char* PShape::DumpInto(PString& text) {
  PDNode::DumpInto(text);
  if (m_ownerObject != nullptr) {
    text += "ParentObject:\n";
    m_ownerObject->DumpInto(text);
  } else {
    text += "parentObject == NULL";
  }
  return text.c_str();
}

const char* PShape::DumpDetailsInto(PString& text) {
  // This calls PNode's version directly instead of PDNode's.
  PNode::DumpDetailsInto(text);
  RpGeometry* geometry = GetGeometry();
  if (geometry == nullptr) {
    text += "Shape has no Geometry.";
    return text.c_str();
  }
  const bool colours = (geometry->GetFlags() & kGeometryPrelit) != 0;
  text.AppendFormat(
      "Geoemtry:\nNumMorphTargets %d\nNumTriangles %d\nNumUVSets %d\nNumVertices %d\n"
      "HasVertexColors %s\n",
      geometry->GetNumMorphTargets(), geometry->GetNumTriangles(), geometry->GetTexSetCount(),
      geometry->GetNumVertices(), colours ? "True" : "False");
  return text.c_str();
}

// ---------------------------------------------------------------------------------------
// Meshes

void PMesh::PrepareForCollision() {
  RpAtomic* atomic = GetAtomic();
  if (atomic != nullptr) {
    // The collision flag is added to the flags already there, so a mesh that is drawn goes on
    // being drawn.
    RpAtomic::SetFlags(atomic, RpAtomic::GetFlags(atomic) | RpAtomic::kFlagCollision);
  }
}

void PMesh::SetOwnerObject(PObject* object) {
  PShape::SetOwnerObject(object);
  RpAtomic* atomic = GetAtomic();
  // The atomic takes the object's frame only if it has none, so one already placed by a frame of
  // its own is not moved. Either side may lack an atomic or frame, and then nothing is attached.
  if (object != nullptr && atomic != nullptr && RpAtomic::GetFrame(atomic) == nullptr &&
      object->GetFrame() != nullptr) {
    RwShape::SetFrame(atomic, object->GetFrame());
  }
}

PNode* PMesh::Clone(PNode* target, PDNode* group) {
  if (target == nullptr) {
    // The new target is made as a PMesh under the same name, so the copy has the mesh type; null
    // is returned if it cannot be created.
    target = PMesh::CreateNamed(GetName());
    if (target == nullptr) {
      return nullptr;
    }
  }
  return PShape::Clone(target, group);
}

void PMesh::InitForObject(PObject* object) {
  // The base step must run first, because it sets the owner object that both the group lookup and
  // the registration below rely on.
  PShape::InitForObject(object);
  PDNode* group = GetParentGroup();
  if (group != nullptr) {
    PGroupCalls::RegisterShapeObject(group, GetOwnerObject());
  }
}
