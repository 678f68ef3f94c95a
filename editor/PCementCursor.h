#pragma once
#include <vector>

#include "core/PVector.h"
#include "editor/PCementTools.h"
#include "engine/PNodeHandle.h"
#include "gfx/camera/PCamera.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObjSwitch.h"
#include "ui/menu/PMenuCursor.h"

class PCementCharDef;
class PDNode;

// The level editor's 3D cursor: after each physics step it turns the pointer into a point and
// a surface normal in the level (a ray against the level, or the ground plane while ctrl is
// held), moves and turns its object there, keeps the placed objects under the pointer nearest
// first (telling them when they start and stop being under it) and finds where a carried
// stackable object would stand. It is also the filter of the editor's scene queries: carried
// and selected objects are never hit. The most recently made cursor is the process-wide one.
// Main thread only.
class PCementCursor : public PCursor, public PxSceneQueryFilterCallback {
  PNODE_CLASS(PCementCursor, PCursor)

 public:
  static constexpr const char* kIconSwitchName = "cursorIconSwitch";
  // The view depths of the near and far points under the pointer.
  static constexpr float kNearDepth = 10.0f;
  static constexpr float kFarDepth = 20.0f;
  static constexpr float kRayLength = 1000.0f;
  static constexpr int kMaxHoverHits = 100;
  // The stacking sweep starts this far above the point and ends this far below it.
  static constexpr float kStackAbove = 500.0f;
  static constexpr float kStackBelow = 10.0f;

  PCementCursor();
  // Clears the process-wide cursor when it is this one.
  ~PCementCursor() override;

  PNode* Clone(PNode* target) override;
  // The cursor's; the cursor radius from its object's world box; the icon switch.
  void InitOnce(PDNode* group) override;
  // The behaviour's; the cursor joins its group's post-physics nodes, enables itself and
  // takes the painter tool from the tool manager.
  void PostInitOnce(PDNode* group) override;
  // The hover list ended (no highlights), out of the post-physics nodes; the cursor's.
  void FinalCleanup() override;
  // After each physics step: the camera while no menu is up; the update when the cursor is
  // shown; the object shown exactly when the update ran.
  void FrameMovePhysics(float dt) override;
  // eDeleted of a hovered char ref takes it out of the hover list; then the node's.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // No menu item under the menu cursor, the editor level location EDITING and a pointer.
  int IsCursorVisible() override;

  // "regular" of the icon switch when valid, else "invalid".
  void SetValid(int valid);
  // The per-frame update: the points under the pointer, the stacking point, the object's
  // place and turn, the hover list.
  void UpdatePosition();
  // The update from the view ray: from the eye through the near and far points (groundOnly:
  // the world point on the ground plane, as with ctrl held).
  void UpdateFromRay(const PVec3& eye, const PVec3& nearPoint, const PVec3& farPoint,
                     bool groundOnly);

  const PVec3& GetWorldPoint() const { return m_worldPoint; }
  const PVec3& GetGroundPoint() const { return m_groundPoint; }
  const PVec3& GetSurfaceNormal() const { return m_normal; }
  const PVec3& GetStackingPoint() const { return m_stackingPoint; }
  // The char refs under the pointer, nearest first (a deleted one is gone from the list).
  std::vector<POCharRef*> GetHoverList() const;
  // The world point when the carried definition stacks or attaches, else the ground point.
  PVec3 GetPlacementPoint() const;
  // The definition of the last carried object, or null.
  PCementCharDef* GetCarriedDef() const;
  // That definition's object when it is stackable, else null.
  POCharRef* GetStackableCarried() const;
  // The union of the carried objects' boxes, its sphere updated.
  void GetCarriedBounds(PBoundingBox& box) const;
  float GetCursorRadius() const { return m_radius; }
  PObjSwitch* GetIconSwitch() const { return m_iconSwitch.Get(); }
  PCamera* GetCamera() const { return m_camera.Get(); }
  PDNode* GetExcludedNode() const { return m_excluded.Get(); }

  // The scene-query filter: carried, selected and excluded objects are ignored; a shown,
  // non-trigger physics actor, a shown controller and any other node block.
  PxSceneQueryHitType::Enum preFilter(const PxFilterData& filterData, PxShape* shape,
                                      PxU32& hitFlags) override;
  PxSceneQueryHitType::Enum postFilter(const PxFilterData& filterData,
                                       const PxSweepHit& hit) override;

  // The process-wide cursor, or null.
  static PCementCursor* GetInstance() { return s_instance; }
  // Where a ray down from kStackAbove over the point first meets the scene (selected and
  // carried objects ignored); false, out unchanged, without a hit.
  bool FindTopSurface(const PVec3& at, PVec3& out);
  // The char ref whose character holds the node of the shape's actor, or null.
  static POCharRef* CharRefOfShape(const PxShape* shape);
  // The last pointer points at view depths 10 and 20 (zero until first set).
  static const PVec3& GetNearPoint() { return s_near; }
  static const PVec3& GetFarPoint() { return s_far; }

 private:
  // The carried char refs with an editor definition: the painter's while it is SELECTED,
  // else the editor level location's selection.
  std::vector<POCharRef*> CarriedObjects() const;
  // The excluded node and the filter data of the ray and the stacking sweep.
  PxSceneQueryFilterData PrepareQuery();
  // The ground point (y = 0) of the ray from near along the direction; the last one kept
  // for a ray parallel to the ground.
  void UpdateGroundPoint(const PVec3& nearPoint, const PVec3& direction);
  void UpdateHoverList(const PVec3& from);
  void SetHoverList(const std::vector<POCharRef*>& list);
  PCementToolPainter* Painter() const;
  bool PainterCarries(PDNode* node) const;

  PNodeHandle<PObjSwitch> m_iconSwitch;
  PNodeHandle<PCamera> m_camera;
  PVec3 m_worldPoint{};
  PVec3 m_normal{};
  PVec3 m_groundPoint{};
  float m_pointer[2] = {0.0f, 0.0f};
  float m_radius = 0.0f;
  PNodeHandle<PCementToolPainter> m_painter;
  PNodeHandle<PDNode> m_excluded;
  std::vector<PNodeHandle<POCharRef>> m_hover;
  PVec3 m_stackingPoint{};
  static inline PCementCursor* s_instance = nullptr;
  static inline PVec3 s_near{};
  static inline PVec3 s_far{};
};
