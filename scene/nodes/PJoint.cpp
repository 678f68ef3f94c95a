#include "scene/nodes/PJoint.h"

#include "engine/PNodeDescription.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwObject.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/ICharacters.h"

// No attribute of its own and none of PObject's; only the node layer's "Children" stays
// reachable, so that XML files keep the joints below a joint.
PNODE_DESCRIPTION(PJoint) {
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PDNode::GetChildren, &PDNode::AppendChildEntry>("Children"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Joint", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PJoint);

namespace {

// The pose mirrored across the x = 0 plane of its basis: conjugation by the reflection of x,
// which keeps a rotation proper (every entry that mixes x with another axis changes sign).
void ReflectX(PMatrix& m) {
  for (int i : {1, 2, 3, 4, 8, 12}) {
    m.m[i] = -m.m[i];
  }
}

PGroup* OwnerGroup(PDNode* node) {
  PDNode* group = node->GetParentGroup();
  return group != nullptr && group->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(group)
                                                               : nullptr;
}

}  // namespace

PMirrorHelper::PMirrorHelper() {
  MatrixIdentity(basis);
  MatrixIdentity(inverseBasis);
  MatrixIdentity(mirroredLocal);
  MatrixIdentity(rest);
}

PJoint::~PJoint() { delete m_mirror; }

PNode* PJoint::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  return PObject::Clone(target);
}

bool PJoint::IsSkinnedBone() const {
  const RwFrame* frame = GetFrame();
  if (frame == nullptr) {
    return false;
  }
  const int type = frame->GetPluginType();
  return type > 0 || type == RwObject::kPluginTypeName;
}

void PJoint::TakePaletteEntry(PSkinPalette* palette) {
  if (palette != nullptr && palette->matrices != nullptr && IsSkinnedBone()) {
    m_palette = &palette->matrices[palette->count++];
  }
}

void PJoint::BindSkinMatrices(PSkinPalette* palette) {
  TakePaletteEntry(palette);
  PObject::BindSkinMatrices(palette);
}

void PJoint::BindSkinMatricesFrom(PSkinPalette* palette, PDNode* group) {
  TakePaletteEntry(palette);
  if (IsSkinnedBone() && group != nullptr && group->IsOfType(PGroup::s_typeId)) {
    PDNode* found = static_cast<PGroup*>(group)->GetObjectByName(GetName());
    m_source = found != nullptr && found->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(found)
                                                                      : nullptr;
  }
  PObject::BindSkinMatricesFrom(palette, group);
}

void PJoint::CreateMirrorHelpers() {
  if (m_mirror == nullptr) {
    m_mirror = new PMirrorHelper();
    if (GetFrame() != nullptr) {
      m_mirror->rest = GetFrame()->GetModelling();
    }
  }
  PObject::CreateMirrorHelpers();
}

void PJoint::UpdateFrame() {
  if (m_mirror != nullptr && GetFrame() != nullptr) {
    m_mirror->rest = GetFrame()->GetModelling();
  }
  PObject::UpdateFrame();
}

void PJoint::ResetToRestPose() {
  PObject* parent = GetParentObject();
  if (parent != nullptr && parent->AsCharRef() == nullptr && m_mirror != nullptr &&
      GetFrame() != nullptr) {
    GetFrame()->GetModelling() = m_mirror->rest;
    PObject::UpdateFrame();
  }
  PObject::ResetToRestPose();
}

void PJoint::PairMirror(PJoint* other) {
  if (other == nullptr) {
    return;
  }
  for (PJoint* joint : {this, other}) {
    if (joint->m_mirror == nullptr) {
      joint->m_mirror = new PMirrorHelper();
      if (joint->GetFrame() != nullptr) {
        joint->m_mirror->rest = joint->GetFrame()->GetModelling();
      }
    }
  }
  m_mirror->partner = other;
  other->m_mirror->partner = this;
}

void PJoint::SetMirrorBasis(const PMatrix& matrix) {
  if (m_mirror == nullptr) {
    m_mirror = new PMirrorHelper();
    if (GetFrame() != nullptr) {
      m_mirror->rest = GetFrame()->GetModelling();
    }
  }
  if (IsSkinnedBone()) {
    MatrixMultiply4x4(matrix, GetFrame()->GetModelling(), m_mirror->basis);
  } else {
    m_mirror->basis = matrix;
  }
  MatrixInvertAffine(m_mirror->inverseBasis, m_mirror->basis);
}

// 1. A mirror record without partner mirrors onto its own joint; the partner's rest matrix
//    follows the partner's frame.
// 2. A joint that is no skinned bone passes the parent matrix on as a plain object does.
// 3. Mirrored (flag set, record enabled): see UpdateMirrored.
// 4. Plain: the palette entry (when bound) becomes the source's matrix or parent x modelling;
//    that matrix is handed to the child joints.
void PJoint::UpdateSkinMatrices(const PMatrix* matrix, int flag) {
  PMatrix parent;
  if (matrix != nullptr) {
    parent = *matrix;
  } else {
    MatrixIdentity(parent);
  }
  if (m_mirror != nullptr) {
    if (m_mirror->partner.Get() == nullptr) {
      m_mirror->partner = this;
    }
    PJoint* partner = m_mirror->partner.Get();
    if (partner->m_mirror != nullptr && partner->GetFrame() != nullptr) {
      partner->m_mirror->rest = partner->GetFrame()->GetModelling();
    }
  }
  if (!IsSkinnedBone()) {
    UpdateChildSkinMatrices(&parent, flag);
    return;
  }
  if (flag != 0 && m_mirror != nullptr && m_mirror->enabled != 0) {
    UpdateMirrored(parent, flag);
    return;
  }
  PMatrix handed;
  MatrixMultiply4x4(parent, GetFrame()->GetModelling(), handed);
  if (m_palette != nullptr) {
    PObject* source = m_source.Get();
    const PMatrix* sourceMatrix = source != nullptr ? source->GetSkinMatrix() : nullptr;
    *m_palette = sourceMatrix != nullptr ? *sourceMatrix : handed;
    handed = *m_palette;
  }
  UpdateChildSkinMatrices(&handed, flag);
}

// The rest pose, taken into this joint's mirror basis, is reflected across the basis's
// x = 0 plane and brought into the partner's basis: N, the partner's mirrored local matrix.
// The partner's frame takes N (relative to its parent's mirrored pose when that parent is
// mirrored too) and, when this joint is bound, its palette entry C x N (C: the char ref's
// frame). Enabled child joints go on mirrored with parent x rest, the others plainly with
// C x N.
void PJoint::UpdateMirrored(const PMatrix& parent, int flag) {
  PJoint* partner = m_mirror->partner.Get();
  if (partner->m_mirror == nullptr) {
    partner->m_mirror = new PMirrorHelper();
  }
  PMirrorHelper* other = partner->m_mirror;
  PMatrix charRef;
  MatrixIdentity(charRef);
  if (PGroup* group = OwnerGroup(this)) {
    if (PGroup* character = group->GetCharacter()) {
      Characters().GetCharRefMatrix(character, charRef);
    }
  }
  PMatrix local;
  MatrixMultiply4x4(m_mirror->rest, m_mirror->inverseBasis, local);
  ReflectX(local);
  PMatrix mirrored;
  MatrixMultiply4x4(local, other->basis, mirrored);
  other->mirroredLocal = mirrored;
  if (RwFrame* frame = partner->GetFrame()) {
    PMatrix framed = mirrored;
    PObject* above = partner->GetParentObject();
    if (above != nullptr && above->IsMirrorApplied() != 0 && above->GetMirrorHelper() != nullptr) {
      PMatrix inverse;
      MatrixInvertAffine(inverse, above->GetMirrorHelper()->mirroredLocal);
      MatrixMultiply4x4(mirrored, inverse, framed);
    }
    frame->GetModelling() = framed;
    partner->PObject::UpdateFrame();
  }
  other->applied = 1;
  PMatrix placed;
  MatrixMultiply4x4(charRef, mirrored, placed);
  if (m_palette != nullptr && partner->m_palette != nullptr) {
    *partner->m_palette = placed;
  }
  PMatrix rest;
  MatrixMultiply4x4(parent, m_mirror->rest, rest);
  UpdateMirroredChildSkinMatrices(&rest, flag, &placed);
}
