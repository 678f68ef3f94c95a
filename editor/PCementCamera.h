#pragma once
#include "engine/PStateMachine.h"
#include "ui/menu/PMenuCursor.h"

// The level editor's camera: a state machine with the speeds and zoom range of its free
// flight over the edited level and the inversion of its two axes. Main thread only.
//
// Block after the state machine's: move, rotate and zoom speed, maximum and minimum zoom
// (float32 each), invert x, invert y (int32 each).
class PCementCamera : public PStateMachine {
  PNODE_CLASS(PCementCamera, PStateMachine)

 public:
  PCementCamera() = default;

  // The state machine's copy, then the seven values.
  PNode* Clone(PNode* target) override;

  float GetMoveSpeed() const { return m_moveSpeed; }
  float GetRotateSpeed() const { return m_rotateSpeed; }
  float GetZoomSpeed() const { return m_zoomSpeed; }
  float GetMaxZoom() const { return m_maxZoom; }
  float GetMinZoom() const { return m_minZoom; }
  int GetInvertX() const { return m_invertX; }
  int GetInvertY() const { return m_invertY; }

 private:
  friend struct PNodeDescriptionOf<PCementCamera>;
  float m_moveSpeed = 14.0f;
  float m_rotateSpeed = 2.0f;
  float m_zoomSpeed = 20.0f;
  float m_maxZoom = 135.0f;
  float m_minZoom = 7.0f;
  int m_invertX = 1;
  int m_invertY = 1;
};

// The level editor's cursor: the engine cursor, with nothing of its own yet.
class PCementCursor : public PCursor {
  PNODE_CLASS(PCementCursor, PCursor)

 public:
  PCementCursor() = default;

  // Into the given cursor or a new one of the same name, then the cursor's copy.
  PNode* Clone(PNode* target) override;
};
