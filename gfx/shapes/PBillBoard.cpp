/*
 * Turns an object toward a camera by computing a rotation in its parent's space and handing it to
 * SetRotationMatrix. InitOnce enters the object in its parent group's billboard list, and
 * UpdateFacing then does the turning from the current world matrices of the eye and the parent.
 * The axis picks one of three ways to build the rotation, two of them with the matrix helpers
 * defined here.
 */
#include "gfx/shapes/PBillBoard.h"

#include <cmath>

#include "core/PMath.h"
#include "engine/PNodeDescription.h"
#include "scene/nodes/PGroupCalls.h"
#include "scene/nodes/PShape.h"

PNODE_DESCRIPTION(PBillBoard) {
  using T = PBillBoard;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::GetAxis, &T::SetAxis>("Axis").Listed(0),
      Script::Method<&T::GetAxis>("GetAxis"),
      Script::Action<&T::SetAxis>("SetAxis"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "BillBoard", .rows = kRows, .listChain = kChainEnd};
};
PNODE_DEFINE(PBillBoard);

PBillBoard* CreatePBillBoard(const char* name) { return PBillBoard::CreateNamed(name); }

PMatrix& MatrixRotationZ(PMatrix& M, float angle) {
  // The identity supplies the elements not written below. An angle of pi/2 gives right (0, 1, 0)
  // and up (-1, 0, 0).
  MatrixIdentity(M);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  M.m[0] = c;
  M.m[1] = s;
  M.m[4] = -s;
  M.m[5] = c;
  return M;
}

PMatrix& MatrixNormalizeRows(PMatrix& out, const PMatrix& in) {
  const PMatrix source = in;
  for (int row = 0; row < 3; ++row) {
    PVec3 axis{source.m[row * 4], source.m[row * 4 + 1], source.m[row * 4 + 2]};
    Vec3Normalize(axis, axis);
    out.m[row * 4] = axis.x;
    out.m[row * 4 + 1] = axis.y;
    out.m[row * 4 + 2] = axis.z;
    out.m[row * 4 + 3] = 0.0f;
  }
  out.m[12] = source.m[12];
  out.m[13] = source.m[13];
  out.m[14] = source.m[14];
  out.m[15] = 1.0f;
  return out;
}

PNode* PBillBoard::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  // The base copy runs for a target of another type too; the axis is copied just when the target
  // is a billboard.
  PObject::Clone(target);
  if (target->IsOfType(s_typeId)) {
    static_cast<PBillBoard*>(target)->m_axis = m_axis;
  }
  return target;
}

void PBillBoard::InitOnce(PDNode* group) {
  PObject::InitOnce(group);
  PGroupCalls::RegisterBillboard(GetParentGroup(), this);
}

void PBillBoard::UpdateFacing(PShape* camera) {
  PObject* eye = camera != nullptr ? camera->GetOwnerObject() : nullptr;
  if (eye == nullptr) {
    return;
  }
  PObject* parent = GetParentObject();
  PMatrix inverse;
  if (parent != nullptr) {
    MatrixInvertAffine(inverse, parent->GetWorldMatrix());
  }
  PMatrix rotation;
  if (m_axis == 1 || m_axis == 3) {
    PVec3 d;
    Vec3Sub(d, eye->GetWorldPositionValue(), GetWorldPositionValue());
    // The rotation is applied under the parent, so the world direction must first lose the
    // parent's own turn.
    if (parent != nullptr) {
      Vec3TransformVector(d, d, inverse);
    }
    if (m_axis == 1) {
      MatrixRotationY(rotation, YawFromDirection(d));
    } else {
      Vec3Normalize(d, d);
      // After normalising, d.y is the sine of the elevation: (0, 3, 4) gives 0.6, about 37
      // degrees. Rounding could push it just past 1, where asin returns NaN.
      const float y = d.y < -1.0f ? -1.0f : d.y > 1.0f ? 1.0f : d.y;
      MatrixRotationZ(rotation, std::asin(y));
    }
  } else {
    rotation = eye->GetWorldMatrix();
    if (parent != nullptr) {
      MatrixMultiply4x4(inverse, rotation, rotation);
    }
    // Scale carried by the eye or the parent is taken out here, so it does not reach the
    // billboard.
    MatrixNormalizeRows(rotation, rotation);
  }
  SetRotationMatrix(rotation);
}
