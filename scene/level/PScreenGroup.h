#pragma once
#include <vector>

#include "core/PArray.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "scene/level/PLayer.h"

class PController;
class PLevel;

// A screen layer: what is drawn over the 3D scene in screen space (HUD and menu characters,
// the screen camera). Its char refs get no octree entry and stay out of the layer's list.
class PScreenGroup : public PLayer {
  PNODE_CLASS(PScreenGroup, PLayer)

 public:
  static PScreenGroup* Create(const char* name) { return CreateNamed(name); }

  // Only registered with (taken off) the level characters.
  void AddCharRef(PObject* charRef) override;
  void RemoveCharRef(PObject* charRef) override;
  // Every visible char ref whose character is loaded goes to the render queues for the
  // camera (through the level contents).
  void RenderCharRefs(PNode* camera);
};

// The reference of a screen layer; it belongs to the level screens and binds its layer to
// their render queues. The layer keeps no back link to it.
class PScreenGroupRef : public PLayerRef {
  PNODE_CLASS(PScreenGroupRef, PLayerRef)

 public:
  static PScreenGroupRef* Create(const char* name) { return CreateNamed(name); }

  void LoadLayer() override;
};

// The level's screen layers as one node (held by the level): their references in load order
// (owned), their passes and the lookup by name, the screen camera and screen world that the
// level contents set up (not owned), the char refs to draw this frame and the menu cursors
// (state machines whose state 1 is "enabled"), which register themselves. An aspect change
// goes out as eScreenAspectRatioChanged (30001) to the listeners of the level screens.
// Main thread only.
class PLevelScreens : public PDNode {
  PNODE_CLASS(PLevelScreens, PDNode)

 public:
  enum { kAspectEventGroup = 10002, eScreenAspectRatioChanged = 30001 };

  PLevelScreens() = default;
  ~PLevelScreens() override;

  void AddScreenGroupRef(PScreenGroupRef* ref);
  // The loaded screen layer of that name, or null (also for a null name).
  PLayer* GetScreenGroupByName(const char* name);
  // PreInitOnce of each reference (one without a layer flags itself instead).
  void PreInitScreenGroups();
  void PostInitScreenGroups();
  // Stores dt and frame-moves every reference.
  void FrameMove(float dt) override;
  float GetLastFrameTime() const { return m_lastFrameTime; }
  // Each reference's clean-up, then the node's.
  void FinalCleanup() override;
  // Deletes every reference; the list is empty.
  void ClearScreenGroupRefs() { m_refs.DeleteAll(); }
  PArray<PScreenGroupRef>& GetScreenGroupRefs() { return m_refs; }
  PArray<PScreenGroupRef>& GetRefs() { return m_refs; }

  // The char refs that behaviours ask to have drawn into the screen this frame, in the order
  // asked; the screen rendering takes and clears them. A deleted char ref reads as null.
  void AddScreenCharRef(PNode* charRef) { m_screenCharRefs.emplace_back(charRef); }
  int GetScreenCharRefCount() const { return int(m_screenCharRefs.size()); }
  PNode* GetScreenCharRef(int i) const { return m_screenCharRefs[std::size_t(i)].Get(); }
  void ClearScreenCharRefs() { m_screenCharRefs.clear(); }

  // The screen camera's shape and the screen world, as the level contents found and made
  // them; null before (or without a "cameraScreen").
  void SetScreenCamera(PNode* camera) { m_screenCamera = camera; }
  PNode* GetScreenCamera() const { return m_screenCamera.Get(); }
  void SetScreenWorld(PNode* world) { m_screenWorld = world; }
  PNode* GetScreenWorldNode() const { return m_screenWorld.Get(); }

  // Menu cursors, in registration order (a deleted one reads as null), each with the
  // controller it reads (the cursor tells a new one).
  void AddMenuCursor(PStateMachine* cursor, PController* controller = nullptr);
  void RemoveMenuCursor(PStateMachine* cursor);
  void SetMenuCursorController(PStateMachine* cursor, PController* controller);
  int GetMenuCursorCount() const { return int(m_menuCursors.size()); }
  PStateMachine* GetMenuCursor(int index) const;
  // The first cursor bound to the controller, or null.
  PStateMachine* GetMenuCursorByController(PController* controller) const;
  // The screen point (pixels, y down) in the screen layer: where the screen camera's ray
  // through it, as the camera draws, meets the layer's plane z = 0. 0 (and the origin) without
  // a screen camera that has drawn or when the ray misses the plane.
  int ScreenToLayer(const PVec2& screen, PVec3& out) const;
  // The screen point (pixels, y down) at which the screen camera draws a point of the screen
  // world; 0 without a screen camera or for a point behind it.
  int LayerToScreen(const PVec3& point, PVec2& out) const;
  // Every menu cursor enabled (state 1) or disabled (state 0).
  void EnableMenuCursors() { SetMenuCursorsState(1); }
  void DisableMenuCursors() { SetMenuCursorsState(0); }
  // Throws eScreenAspectRatioChanged with the level screens as sender: the widescreen
  // offsets lay out again and the menu cursors take the new bounds.
  void OnAspectRatioChanged();

 private:
  void SetMenuCursorsState(int state);

  PArray<PScreenGroupRef> m_refs;
  float m_lastFrameTime = 0.0f;
  std::vector<PNodeHandle<PNode>> m_screenCharRefs;
  PNodeHandle<PNode> m_screenCamera;
  PNodeHandle<PNode> m_screenWorld;
  struct MenuCursor {
    PNodeHandle<PStateMachine> cursor;
    PController* controller = nullptr;
  };
  std::vector<MenuCursor> m_menuCursors;
};
