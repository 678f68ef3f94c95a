#pragma once
#include <cstdint>

#include "scene/nodes/PObject.h"

class PShape;

// An object that, as part of a character, turns every frame to face the camera: about the
// vertical axis (Axis 1), rolled about z by the camera's elevation (Axis 3), or with the
// camera's orientation (any other value). Main thread only.
//
// Block: Axis (int32; 4 bytes).
class PBillBoard : public PObject {
  PNODE_CLASS(PBillBoard, PObject)

 public:
  PBillBoard() = default;

  PBillBoard* AsBillBoard() override { return this; }
  // The object's clone, then the Axis.
  PNode* Clone(PNode* target) override;
  // The object's initialisation; then it registers with its parent group's billboard list,
  // which only a character keeps.
  void InitOnce(PDNode* group) override;

  // Turns toward the object that carries the camera shape; nothing without one.
  void UpdateFacing(PShape* camera);

  void SetAxis(int axis) { m_axis = axis; }
  int GetAxis() const { return m_axis; }

 private:
  std::int32_t m_axis = 0;
};

PBillBoard* CreatePBillBoard(const char* name);

// MatrixRotationZ(a): right (cos a, sin a, 0), up (-sin a, cos a, 0), at (0, 0, 1), position 0.
PMatrix& MatrixRotationZ(PMatrix& M, float angle);
// The right, up and at rows of in normalised, the position copied, the fourth column
// (0, 0, 0, 1). out may be in.
PMatrix& MatrixNormalizeRows(PMatrix& out, const PMatrix& in);
