#pragma once
#include <cstdint>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "scene/nodes/PNodeHandleArray.h"

class PCementCharDef;
class PCementMenuAttributeEditor;
class PCementMenuCategoryBrowser;
class PCementMenuCharrefBrowser;
class PCementMenuEntityBrowser;
class PCementNodeDef;
class PCementToolPainter;
class PCharInfoCategory;
class PEntityDefinition;
class PObject;
class PGroup;
class POCharRef;

// The level editor's tools and their manager. Each tool is a state machine that the tool
// manager switches; a hidden tool is not offered in the tools HUD. Main thread only.

// The localised text of the key prefix followed by the name; "" for a missing key.
PString CementPrefixedText(const char* prefix, const char* name);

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
  // The rectangle between two corners drawn this frame as four red debug lines of the level
  // at the first corner's height.
  static void DrawRectangle(const PVec3& start, const PVec3& end);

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

// Creates objects of the chosen definition: walks the browsers (category, definition, entity
// type, attributes) as a state machine, creates the object with its entity and hands it to
// the painter. Cancelling a browser steps back.
class PCementToolCreator : public PCementTool {
  PNODE_CLASS(PCementToolCreator, PCementTool)

 public:
  enum State {
    CATEGORY_SELECT = 2,
    CHARREF_SELECT = 3,
    ENTITY_SELECT = 4,
    CREATE_CHARREF = 5,
    ATTRIBUTE_EDITOR = 6,
    PLACEMENT = 7,
  };
  // The created object's name: the definition's name with this.
  static constexpr const char* kCreatedNameFormat = "%s_PaintbrushRef";
  static constexpr const char* kBrowserSuffix = "Browser";

  // The tool's two states and the six of the walk.
  PCementToolCreator();
  PNode* Clone(PNode* target) override;
  // The tool's; the browsers and the painter.
  void PostInitOnce(PDNode* group) override;
  // The tool's; the browsers are no longer heard.
  void FinalCleanup() override;
  // The tool's, then each state's step (see the .cpp).
  void OnStateChanged() override;
  // While the current tool: a browser that closed moves the walk on or back; then the
  // node's.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // A new char ref of that name instancing the definition's character, with its frame, in the
  // group (physics paused meanwhile); with a template, the entity of that template bound to
  // it joins the group too. The level's pending characters are loaded.
  static POCharRef* CreateCharRef(PGroup* group, PCementCharDef* definition,
                                  PEntityDefinition* entityTemplate, const char* name);
  // The definition of the category named like the definition without "Browser"; the
  // definition itself without the suffix or without such a counterpart.
  static PCementNodeDef* ResolveBrowserTwin(PCementNodeDef* definition);

  POCharRef* GetCreated() const { return m_created.Get(); }
  PCementNodeDef* GetDefinition() const { return m_definition; }
  PCementMenuCategoryBrowser* GetCategoryBrowser() const;
  PCementMenuCharrefBrowser* GetCharrefBrowser() const;
  PCementMenuEntityBrowser* GetEntityBrowser() const;
  PCementMenuAttributeEditor* GetAttributeEditor() const;

 private:
  // The browsers of the level location and the painter, as far as they are found.
  void FindParts();
  void Listen(PDNode* menu, bool listen);
  // The object of the chosen definition (CREATE_CHARREF).
  void CreateObject();
  // The walk ends: the editor back to editing, the tool deselected, the painter current.
  void EndWalk(bool toPainter);

  PNodeHandle<POCharRef> m_created;
  PNodeHandle<PDNode> m_menus[4];
  PCementNodeDef* m_definition = nullptr;
  PNodeHandle<PCementToolPainter> m_painter;
};

// Picks placed objects with the pointer: the object under it is the candidate, a drag on the
// ground makes everything in its rectangle candidates, and the release selects them (with
// Shift held, toggles them). Selected objects are tinted green, candidates blue, each with its
// colours from before the first tint kept for restoring. While a curve point is selected it
// offers the mover's curve edits. The most recently made selector is the process-wide one.
class PCementToolSelector : public PCementTool {
  PNODE_CLASS(PCementToolSelector, PCementTool)

 public:
  static constexpr std::uint8_t kSelectedTint[3] = {0, 255, 0};
  static constexpr std::uint8_t kCandidateTint[3] = {0, 0, 255};
  // A rectangle thinner than this in x or z picks nothing.
  static constexpr float kMinRectangle = 0.1f;
  static constexpr int kMaxOverlapHits = 2048;
  static constexpr float kBoxHalfHeight = 250.0f;

  PCementToolSelector();
  // Clears the process-wide selector when it is this one; saved colours are not written back.
  ~PCementToolSelector() override;
  PNode* Clone(PNode* target) override;

  // The tool's, then, in an editor level, the tool hears the location's selection changes.
  void PostInitOnce(PDNode* group) override;
  // While selected, with a pointer over the scene: press, drag and release (see the class).
  void FrameMove(float dt) override;
  // The tool's; leaving SELECTED drops the candidates and refreshes the tints.
  void OnStateChanged() override;
  // eDeleted drops the node from the lists and its colours; a selection change refreshes the
  // tints; then the node's.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The hint, then the tooltip with its shortcut.
  PString GetToolTipWithShortcut() override;
  // The curve edits while a curve point is selected, else none.
  int GetOptionCount() override;
  PString GetOptionText(int index) override;
  void SelectOption(int index) override;

  // The node becomes the one candidate (none: no candidate); its index when it already was.
  int SetCandidate(PDNode* node);
  // Every node not yet a candidate joins; candidates not in the list go, last first.
  void SetCandidates(const std::vector<PDNode*>& nodes);
  // The candidates join the location's selection (or, with Shift, leave it when selected);
  // without Shift the selection is replaced.
  void CommitSelection();
  // The selection tinted green, the candidates blue, everything else restored.
  void RefreshHighlights();

  // The char refs of the edited group in the rectangle of x and z between the two points.
  std::vector<PDNode*> ObjectsInBox(const PVec3& a, const PVec3& b) const;
  // The object the ray from the eye along the direction meets first, else the cursor's first
  // hovered object of the edited group; null when none.
  PDNode* PickObject(const PVec3& eye, const PVec3& direction) const;
  // Press, drag and release at a ground point (the per-frame update's steps).
  void PressAt(const PVec3& point);
  void DragTo(const PVec3& point);

  // A copy of the node in the group named like it with the next free number ("name1", ...),
  // added with the physics paused; null when the node cannot be copied.
  static PDNode* CloneNode(PDNode* node, PGroup* group);

  int GetCandidateCount() const { return m_candidates.GetCount(); }
  PDNode* GetCandidate(int index) const { return m_candidates.Get(index); }
  int GetShownSelectionCount() const { return m_shown.GetCount(); }
  int GetSavedColourCount() const { return int(m_saved.size()); }
  const PString& GetHint() const { return m_hint; }
  // The process-wide selector, or null.
  static PCementToolSelector* GetInstance() { return s_instance; }

 private:
  struct SSavedColours {
    PNodeHandle<PDNode> node;
    std::vector<std::uint32_t> colours;
  };
  void AddCandidate(PDNode* node);
  // Green when selected, else restored.
  void Release(PDNode* node);
  void Tint(PDNode* node, const std::uint8_t rgb[3]);
  void Restore(PDNode* node);
  void Listen(PDNode* node);
  SSavedColours* FindSaved(const PDNode* node);
  void ListenToSelection(bool listen);

  PNodeHandleArray<PDNode> m_candidates;
  PNodeHandleArray<PDNode> m_shown;
  std::vector<SSavedColours> m_saved;
  PVec3 m_start{};
  PString m_hint;
  static inline PCementToolSelector* s_instance = nullptr;
};

// Turns objects about the y axis in steps of SnapDist (radians): a random turn of the
// selection, the snap step (90, 1 or 45 degrees) and the drag with the secondary button that
// the mover and the painter run. Block after the tool's: SnapDist (float32).
class PCementToolRotate : public PCementTool {
  PNODE_CLASS(PCementToolRotate, PCementTool)

 public:
  static constexpr float kStep90 = 1.5707964f;
  static constexpr float kStep45 = 0.78539819f;
  static constexpr float kStep1 = 0.017453292f;
  // Radians of turn per pixel of accumulated drag, and the bound beyond which it restarts.
  static constexpr float kDragScale = 0.01f;
  static constexpr float kDragLimit = 100000.0f;

  PCementToolRotate();
  PNode* Clone(PNode* target) override;
  // Not while a grid piece is selected.
  bool CanSelect() override;
  int GetOptionCount() override { return 2; }
  PString GetOptionText(int index) override;
  // 0: a random turn of every selected object; 1: the next snap step.
  void SelectOption(int index) override;

  // A random yaw rounded to the snap step (the definition's RandomRotationDegree when set).
  void RandomRotate(PObject* object);
  // One frame of the drag-to-rotate on the object, from the active controller.
  void RotateByDrag(PObject* object);
  // What one frame of the drag reads: the secondary button released, pressed and held, a
  // pointer available, the step keys pressed, and the pointer's x in pixels.
  struct SDragInput {
    bool released = false;
    bool pressed = false;
    bool held = false;
    bool pointer = true;
    bool stepDown = false;
    bool stepUp = false;
    float pointerX = 0.0f;
  };
  void RotateStep(PObject* object, const SDragInput& input);

  float GetRotateSnap() const { return m_rotateSnap; }
  int GetSnapMode() const { return m_snapMode; }
  // The mode 90, 45 or 1 with its angle.
  void SetSnapMode(int mode);
  float GetAccumulatedDrag() const { return m_accumulated; }

 private:
  friend struct PNodeDescriptionOf<PCementToolRotate>;
  float m_rotateSnap = kStep90;
  int m_snapMode = 90;
  float m_dragStartX = 0.0f;
  float m_accumulated = 0.0f;
  PQuat m_dragStartRotation{0.0f, 0.0f, 0.0f, 1.0f};
  int m_cursorStart[2] = {0, 0};
  bool m_cursorKnown = false;
};

// Drags the selected objects over the ground or onto other objects, keeping their layout,
// snapped to its own SnapDist (units) or to a path curve; turns the object under the pointer
// with the secondary button; edits path curves. Its own field shares the name of the rotate
// tool's: the name reaches only the mover's, the enumeration lists the name twice and its
// record holds the rotate tool's block before its own. Block after the rotate tool's:
// SnapDist (float32).
class PCementToolMover : public PCementToolRotate {
  PNODE_CLASS(PCementToolMover, PCementToolRotate)

 public:
  PCementToolMover() = default;
  PNode* Clone(PNode* target) override;

  // The rotate tool's two, snap and snap-to-path, and the curve edits while a curve point is
  // selected.
  int GetOptionCount() override;
  PString GetOptionText(int index) override;
  void SelectOption(int index) override;
  // The state machine's; while selected: the move by the main button, then the turn of the
  // hovered object.
  void FrameMove(float dt) override;

  void BeginMove(const std::vector<PDNode*>& nodes);
  void UpdateMove();
  // With record, one undo entry per moved object; then nothing is moved.
  void EndMove(bool record);
  void SnapAnchorToCursor();
  // The start positions centred on their mean x and z, the grab offset's x and z 0: the
  // moved group follows the pointer with its middle.
  void CentreStartPositions();
  void RotateHovered();
  // Where the object goes for the pointer's world point (the grid piece rules, snapping and
  // the pivot offset applied).
  PVec3 ComputeTargetPosition(PObject* object);
  // The point snapped to a path curve or to the step of the definition (or the tool's).
  void SnapPoint(PVec3& point, PCementCharDef* definition);
  // The curve edits on the selected curve point (nothing without one).
  static void InsertCurvePoint();
  static void ReverseCurveDirection();

  float GetMoveSnap() const { return m_moveSnap; }
  void SetMoveSnap(float step) { m_moveSnap = step; }
  bool GetSnap() const { return m_snap; }
  void SetSnap(bool snap) { m_snap = snap; }
  bool GetSnapToPath() const { return m_snapToPath; }
  const PVec3& GetAnchor() const { return m_anchor; }
  int GetMovedCount() const { return m_moved.GetCount(); }
  const PVec3& GetGrabOffset() const { return m_grabOffset; }

  // The selected curve point of the location (a "curvePoint" char ref with a path), or null.
  static POCharRef* SelectedCurvePoint();

 private:
  friend struct PNodeDescriptionOf<PCementToolMover>;
  // The grab offset's y from what is under the pointer.
  void UpdateGrabHeight();

  float m_moveSnap = 2.0f;
  bool m_snap = true;
  bool m_snapToPath = false;
  PVec3 m_anchor{};
  PNodeHandleArray<PObject> m_moved;
  std::vector<PVec3> m_startPositions;
  PVec3 m_grabOffset{};
  float m_boxTop = 0.0f;
};

// Carries objects under the pointer (moved and turned by the mover's steps) and puts a copy
// down on each click, and while dragging each time the pointer has moved far enough; smart
// grid pieces are stamped into their grid every frame the button is held. Selected while
// objects are selected, it carries copies of them. The most recent painter is the
// process-wide one.
class PCementToolPainter : public PCementTool {
  PNODE_CLASS(PCementToolPainter, PCementTool)

 public:
  static constexpr int kPaintButton = 16;
  static constexpr float kDefaultPaintDistanceFactor = 1.5f;
  // Cells of smart update around a stamped piece.
  static constexpr int kStampMargin = 2;

  PCementToolPainter();
  // Clears the process-wide painter when it is this one.
  ~PCementToolPainter() override;
  PNode* Clone(PNode* target) override;
  // The tool's; the after-physics list of its group and the mover.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // The tool's; SELECTED carries (or deselects at once with nothing to carry), DESELECTED
  // drops what is carried.
  void OnStateChanged() override;
  // The machine's; exactly in SELECTED with a pointer over the scene: the carried objects
  // follow the pointer and copies are put down.
  void FrameMove(float dt) override;
  // The carried objects' boxes in red, with depth test and writes on.
  void DrawDebug() override;
  // The mover's options.
  int GetOptionCount() override;
  PString GetOptionText(int index) override;
  void SelectOption(int index) override;

  // Exactly this object carried.
  void CarryObject(PDNode* object);
  // Copies of the nodes in the level's main group carried.
  void CarryCopies(const std::vector<PDNode*>& nodes);
  // What is carried dropped; the nodes carried, moved by the mover, turned at random when
  // their definitions say so, centred on the pointer.
  void Carry(const std::vector<PDNode*>& nodes);
  // Every carried node but entities removed and deleted, last first, the physics paused.
  void DropCarried();
  // A copy of what is carried put down in the edited group at the pointer.
  void PaintOnce();
  // The copies of the nodes in the group, in order (entities and owned behaviours skipped),
  // with their behaviours' targets rebuilt.
  static std::vector<PDNode*> CopyNodes(const std::vector<PDNode*>& nodes, PGroup* group);

  // The objects carried under the pointer (owned while carried).
  PNodeHandleArray<PDNode>& GetCarried() { return m_carried; }
  PCementToolMover* GetMover() const { return m_mover.Get(); }
  const PVec3& GetLastPaintPosition() const { return m_lastPaint; }
  // The process-wide painter, or null.
  static PCementToolPainter* GetInstance() { return s_instance; }

 private:
  // The copied piece stamped into its category grid and the smart update run around it.
  static void StampAndUpdate(POCharRef* piece, PCementCharDef* definition);
  PCementToolMover* Mover();

  PNodeHandleArray<PDNode> m_carried;
  PNodeHandle<PCementToolMover> m_mover;
  PVec3 m_lastPaint{};
  static inline PCementToolPainter* s_instance = nullptr;
};

// Paints rectangles of ground cells with a style in a char category's level grid (or frees
// every category's, "clear") and has the editor level location re-run the smart placement
// around them. The drag's points are snapped to multiples of 5 in x and z.
class PCementToolFill : public PCementTool {
  PNODE_CLASS(PCementToolFill, PCementTool)

 public:
  static constexpr int kStyleCount = 7;
  static constexpr float kSnap = 5.0f;
  // Cells of smart update around the painted area.
  static constexpr int kUpdateMargin = 12;

  // The style table; asphalt current.
  PCementToolFill();
  PNode* Clone(PNode* target) override;
  int GetOptionCount() override { return kStyleCount; }
  PString GetOptionText(int index) override;
  void SelectOption(int index) override;
  // The state machine's; exactly in SELECTED with a pointer over the scene: press, drag
  // (its outline drawn) and release (the fill).
  void FrameMove(float dt) override;

  // The steps of the per-frame update at a pointer world point.
  void PressAt(const PVec3& point);
  void DragTo(const PVec3& point);
  // The current entry over the cells of the start and end points.
  void ApplyFill();

  const PVec3& GetStart() const { return m_start; }
  const PVec3& GetEnd() const { return m_end; }
  int GetCurrentStyle() const { return m_current; }
  const char* GetCategoryName(int index) const;
  const char* GetStyleName(int index) const;

 private:
  // The point on the ground plane, snapped to the cells' step.
  static PVec3 SnapToGround(const PVec3& point);

  PStringArray m_categories;
  PStringArray m_styles;
  int m_current = 5;
  PVec3 m_start{};
  PVec3 m_end{};
};

// Shows and hides the placed objects by the visibility layer of their definitions: "Other"
// (no layer) first, then every layer the level's definitions name, all shown at the start.
class PCementToolLayers : public PCementTool {
  PNODE_CLASS(PCementToolLayers, PCementTool)

 public:
  static constexpr const char* kOther = "Other";

  PCementToolLayers() = default;
  PNode* Clone(PNode* target) override;
  // The state machine's, then the layer names from the current level's definitions.
  void InitOnce(PDNode* group) override;
  int GetOptionCount() override { return m_optionNames.GetCount(); }
  PString GetOptionText(int index) override;
  // Toggles layer i: the edited group's objects of that layer are shown or hidden.
  void SelectOption(int index) override;

  // "Other" and the distinct layers of the definitions of the categories, in the order found
  // (without categories, those of the current level's characters).
  void BuildLayerNames();
  void BuildLayerNames(const PBaseArray<PCharInfoCategory>& categories);
  bool IsLayerVisible(int index) const;

 private:
  std::vector<int> m_visible;
};

// Stretches the last selected object along its x axis (main button) or z axis (secondary
// button) by the pointer's horizontal movement; y scale is always 1.
class PCementToolScale : public PCementTool {
  PNODE_CLASS(PCementToolScale, PCementTool)

 public:
  PCementToolScale() = default;
  PNode* Clone(PNode* target) override;
  // Not while a grid piece is selected.
  bool CanSelect() override;
  void FrameMove(float dt) override;
  // One frame of the scale drag on the object with the buttons and the normalised pointer x.
  void ScaleStep(PObject* object, bool mainHeld, bool mainPressed, bool secondaryHeld,
                 bool secondaryPressed, float pointerX);

 private:
  PVec3 m_startScale{1.0f, 1.0f, 1.0f};
  float m_startPointer[2] = {0.0f, 0.0f};
  bool m_dragX = false;
  bool m_dragZ = false;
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
