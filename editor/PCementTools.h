#pragma once
#include "engine/PStateMachine.h"

class PCementCharDef;
class PGroup;
class POCharRef;

// The level editor's tools and their manager. Each tool is a state machine that the tool
// manager switches; a hidden tool is not offered in the tools HUD. Main thread only.

// The base of the tools. Block after the state machine's: Hidden (int32).
class PCementTool : public PStateMachine {
  PNODE_CLASS(PCementTool, PStateMachine)

 public:
  PCementTool() = default;

  // Into the given tool or a new one of the same name, then the state machine's copy and
  // Hidden.
  PNode* Clone(PNode* target) override;

  int GetHidden() const { return m_hidden; }
  void SetHidden(int hidden) { m_hidden = hidden; }

 private:
  friend struct PNodeDescriptionOf<PCementTool>;
  int m_hidden = 0;
};

// Creates objects of the chosen definition.
class PCementToolCreator : public PCementTool {
  PNODE_CLASS(PCementToolCreator, PCementTool)

 public:
  PCementToolCreator() = default;
  PNode* Clone(PNode* target) override;

  // A new char ref of that name instancing the definition's character, with its frame, in the
  // group (physics paused meanwhile); the level's pending characters are loaded.
  static POCharRef* CreateCharRef(PGroup* group, PCementCharDef* definition, const char* name);
};

// Selects, clones and deletes edited objects.
class PCementToolSelector : public PCementTool {
  PNODE_CLASS(PCementToolSelector, PCementTool)

 public:
  PCementToolSelector() = default;
  PNode* Clone(PNode* target) override;
};

// Turns the selection about the y axis in steps of SnapDist (radians). Block after the tool's:
// SnapDist (float32).
class PCementToolRotate : public PCementTool {
  PNODE_CLASS(PCementToolRotate, PCementTool)

 public:
  PCementToolRotate() = default;
  PNode* Clone(PNode* target) override;

  float GetRotateSnap() const { return m_rotateSnap; }

 private:
  friend struct PNodeDescriptionOf<PCementToolRotate>;
  float m_rotateSnap = 1.5707964f;
};

// Moves the selection in steps of its own SnapDist (units). Its own field shares the name of
// the rotate tool's: the name reaches only the mover's, the enumeration lists the name twice
// and its record holds the rotate tool's block before its own. Block after the rotate tool's:
// SnapDist (float32).
class PCementToolMover : public PCementToolRotate {
  PNODE_CLASS(PCementToolMover, PCementToolRotate)

 public:
  PCementToolMover() = default;
  PNode* Clone(PNode* target) override;

  float GetMoveSnap() const { return m_moveSnap; }

 private:
  friend struct PNodeDescriptionOf<PCementToolMover>;
  float m_moveSnap = 2.0f;
};

// Paints objects of the chosen definition along the cursor's path.
class PCementToolPainter : public PCementTool {
  PNODE_CLASS(PCementToolPainter, PCementTool)

 public:
  PCementToolPainter() = default;
  PNode* Clone(PNode* target) override;
};

// Fills a rectangle of grid cells with a category's pieces.
class PCementToolFill : public PCementTool {
  PNODE_CLASS(PCementToolFill, PCementTool)

 public:
  PCementToolFill() = default;
  PNode* Clone(PNode* target) override;
};

// Shows and hides the editor's visibility layers.
class PCementToolLayers : public PCementTool {
  PNODE_CLASS(PCementToolLayers, PCementTool)

 public:
  PCementToolLayers() = default;
  PNode* Clone(PNode* target) override;
};

// Scales the selection.
class PCementToolScale : public PCementTool {
  PNODE_CLASS(PCementToolScale, PCementTool)

 public:
  PCementToolScale() = default;
  PNode* Clone(PNode* target) override;
};

// Keeps the tools and switches the current one.
class PCementToolManager : public PStateMachine {
  PNODE_CLASS(PCementToolManager, PStateMachine)

 public:
  PCementToolManager() = default;
  PNode* Clone(PNode* target) override;
};
