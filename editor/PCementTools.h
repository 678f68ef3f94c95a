#pragma once
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "scene/nodes/PNodeHandleArray.h"

class PCementCharDef;
class PGroup;
class POCharRef;

// The level editor's tools and their manager. Each tool is a state machine that the tool
// manager switches; a hidden tool is not offered in the tools HUD. Main thread only.

// The base of the tools: a two-state machine (DESELECTED, SELECTED; states a subclass adds
// after these count as selected) that announces each change as an event with itself as the
// parameter, and offers a tooltip, a display name and a list of options. Block after the state
// machine's: Hidden (int32).
class PCementTool : public PStateMachine {
  PNODE_CLASS(PCementTool, PStateMachine)

 public:
  enum State { DESELECTED = 0, SELECTED = 1 };

  // The two states; activating the tool puts it into DESELECTED.
  PCementTool();

  // Into the given tool or a new one of the same name, then the state machine's copy and
  // Hidden.
  PNode* Clone(PNode* target) override;
  // The behaviour's, then the tool activates itself into DESELECTED.
  void PostInitOnce(PDNode* group) override;
  // The machine's; entering SELECTED a tool that may not be selected goes straight back to
  // DESELECTED, else eToolSelected; entering DESELECTED eToolDeselected.
  void OnStateChanged() override;

  virtual void Select() { SetStateIndex(SELECTED); }
  virtual void Deselect() { SetStateIndex(DESELECTED); }
  virtual bool CanSelect() { return true; }
  // GetToolTip with the shortcut of the tool's node name.
  virtual PString GetToolTipWithShortcut();
  virtual int GetOptionCount() { return 0; }
  virtual PString GetOptionText(int index) { return PString(); }
  virtual void SelectOption(int index) {}
  // A tool answering true is only selected by the manager, never made current.
  virtual bool IsImmediate() { return false; }
  // The text of "/global/cement/tooltip/" and the node name.
  virtual PString GetToolTip();

  // Any state but DESELECTED (also without a state).
  bool IsSelected() const { return GetStateIndex() != DESELECTED; }
  // The text of "/global/cement/tools/" and the node name.
  PString GetDisplayName() const;
  // SelectOption with the index of the name in the option names (exact); else nothing.
  void SelectOptionByName(const char* name);
  // The point replaced by where the line from the current camera's position through it meets
  // the plane y = height; unchanged when the line is parallel to the plane or the point lies
  // in it.
  static void ProjectToHeight(PVec3& point, float height);

  // The shortcut suffix of a node name ("" for a name without one).
  static const char* ShortcutSuffix(const char* nodeName);

  int GetHidden() const { return m_hidden; }
  void SetHidden(int hidden) { m_hidden = hidden; }

 protected:
  // The names of a subclass's options, in option order.
  PStringArray m_optionNames;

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

  // The objects the painter carries under the cursor while it paints (not owned).
  PNodeHandleArray<POCharRef>& GetCarried() { return m_carried; }

 private:
  PNodeHandleArray<POCharRef> m_carried;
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

// Keeps the tools of its group and exactly one current tool (or none), switches tools on
// request and from the shortcut buttons, and announces each switch. The most recently made
// manager is the process-wide one. Main thread only.
class PCementToolManager : public PStateMachine {
  PNODE_CLASS(PCementToolManager, PStateMachine)

 public:
  // The shortcut buttons in the order they are asked, each with the type of its tool.
  static constexpr int kShortcutButtons[7] = {58, 59, 60, 61, 62, 63, 64};

  PCementToolManager();
  // Clears the process-wide manager when it is this one.
  ~PCementToolManager() override;

  PNode* Clone(PNode* target) override;
  // The machine's; every tool among the group's behaviours joins the list, the manager
  // listening to its eToolSelected and eToolDeselected; the manager activates.
  void InitOnce(PDNode* group) override;
  // The machine's; the manager stops listening to its tools.
  void FinalCleanup() override;
  // The machine's; the first held shortcut button selects its tool.
  void FrameMove(float dt) override;
  // eToolSelected and eToolDeselected of the tools (handled); others as the node's.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // Deselects the current tool, selects the given one (none: no tool) and throws
  // eCurrentToolChanged with the tool current after it; a call from inside a switch only
  // stores the tool as current.
  void SetCurrentTool(PCementTool* tool);
  // The first listed tool of the type (or a subclass of it), or null.
  PCementTool* FindToolByType(int typeId) const;
  void SelectToolByType(int typeId) { SetCurrentTool(FindToolByType(typeId)); }

  PCementTool* GetCurrentTool() const { return m_current.Get(); }
  int GetToolCount() const { return m_tools.GetCount(); }
  PCementTool* GetTool(int index) const { return m_tools.Get(index); }

  // The process-wide manager, or null.
  static PCementToolManager* GetInstance() { return s_instance; }
  // The tool type of a shortcut button, -1 for another button.
  static int ShortcutToolType(int button);

 private:
  PNodeHandleArray<PCementTool> m_tools;
  PNodeHandle<PCementTool> m_current;
  static inline PCementToolManager* s_instance = nullptr;
  static inline bool s_switching = false;
};
