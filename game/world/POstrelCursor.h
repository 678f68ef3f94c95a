#pragma once
#include "game/world/GameplayView.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "render/paths/PSmoothDampVector.h"
#include "scene/nodes/PNodeHandleArray.h"
#include "ui/menu/PMenuCursor.h"

class PItem;
class PObjSwitch;
class POCharRef;
class POstrelCamera;
class PObject;
class PxShape;

// The char refs a sweep from a camera toward a point finds in the way, faded out while they
// stand there and back in once they no longer do. Shared by the game cursor and the x-ray
// helper, which differ in the sweep's radius, the lowest top that fades and the camera that
// must be current.
class POccluderFades {
 public:
  static constexpr float kFadeRate = 3.2f;
  static constexpr float kFadedOut = 0.8f;
  // Collision groups the occluder sweep looks at: every bit but 5, 10, 11, 12, 15, 16 and 20.
  static constexpr unsigned kSweepMask = 0xffee63dfu;
  static constexpr int kMaxHits = 100;
  static constexpr float kNearPoint = 10.0f;

  struct SSweep {
    PVec3 from{0.0f, 0.0f, 0.0f};
    PVec3 point{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    // Only char refs whose top is above this height fade; with topGatesOccluders they are
    // not even counted as occluders.
    float lowestTop = 0.0f;
    bool topGatesOccluders = true;
    // Whether the camera watched is the current one (nothing starts fading otherwise).
    bool watchedCamera = false;
    // Run the sweep under the scene lock, with the cache of the last hit.
    bool locked = false;
  };

  // The previous occluders aside; the sweep (when run) fills the occluders and the fading-out
  // list; the keep list leaves both; previous occluders not fading out fade back in.
  void Update(const SSweep& sweep, bool runSweep, const PBaseArray<POCharRef>& keep);
  // One step of every fade: out toward 0.8, in toward 0, leaving the list at 0.
  void StepFades(float dt);
  // Every char ref fading out fades back in.
  void FadeAllBackIn();

  const PNodeHandleArray<POCharRef>& GetOccluders() const { return m_occluders; }
  const PNodeHandleArray<POCharRef>& GetFadingOut() const { return m_fadingOut; }
  const PNodeHandleArray<POCharRef>& GetFadingIn() const { return m_fadingIn; }

 private:
  PNodeHandleArray<POCharRef> m_occluders;
  PNodeHandleArray<POCharRef> m_fadingOut;
  PNodeHandleArray<POCharRef> m_fadingIn;
  PxShape* m_cache = nullptr;
};

// The char ref that owns the node a query hit (the node's own, its character's current one),
// when it may be picked: its pick flag set and no hidden group above it. Null otherwise.
POCharRef* PickableCharRefOf(PObject* node);
// The pick flag of a char ref: bit 0 of its user flags, set on every new char ref.
bool IsPickable(const POCharRef* charRef);
inline constexpr int kPickFlag = 1;

// The 3D cursor of a mission level: it stands on the ground or on what lies below the
// pointer (or the centre of the camera's view with a pad), highlights the char refs under it
// (eHighlightStart, eHighlightEnd), fades out what stands between the camera and itself and
// shows whether the item in hand can be dropped. Main thread only.
class POstrelCursor : public PCursor {
  PNODE_CLASS(POstrelCursor, PCursor)

 public:
  enum Event {
    kHighlightGroup = 10017,
    eHighlightEnd = 180001,
    eHighlightStart = 180002,
  };
  static constexpr const char* kIconSwitchName = "cursorIconSwitch";
  static constexpr const char* kCombinerName = gameplay::kCombinerRefName;
  static constexpr const char* kPlayerCameraName = "playerCamera";
  // The pick sweep: every collision group but 5, 15 and 24; the highlight sweep: 13 and 19.
  static constexpr unsigned kPickMask = 0xfeff7fdfu;
  static constexpr unsigned kHighlightMask = 0x82000u;
  static constexpr float kPickRise = 500.0f;
  static constexpr float kPickDepth = 750.0f;
  static constexpr int kActionPlacementState = 13;

  POstrelCursor();
  ~POstrelCursor() override;

  PNode* Clone(PNode* target) override;
  // Half size, icon switch and camera.
  void InitOnce(PDNode* group) override;
  // Joins the parent group's post-physics list; the combiner ref cached.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // Shown and picking while enabled; else hidden (touch: occluders at the camera's look-at);
  // the fades step.
  void FrameMove(float dt) override;
  // The cursor's own post-physics update does nothing.
  void FrameMovePhysics(float dt) override {}
  int IsCursorVisible() override;

  // False while touch tools, a minimised window, a menu, the radial menu, the debug camera,
  // a level location state other than 13, the pause flag or the hold flag keep it off.
  virtual int IsEnabled();
  // "regular" when valid, "invalid" otherwise.
  virtual void SetIconState(bool valid, PItem* item);
  // Half the extent of the context item's grabbed box, else the half size on every axis.
  virtual PVec3 GetHalfExtents();

  // Whether the cursor object is shown.
  bool IsVisible();
  // The position from the pointer or the camera target and the pick sweep; then highlights
  // and occluders.
  void UpdatePicking();
  void HoldAndUpdatePicking();
  void ClearHold() { m_hold = false; }
  bool IsHeld() const { return m_hold; }
  void FadeAllBackIn();
  // Pixels: with touch the toolbar's drag point raised by 0.15 of the screen height, else the
  // pointer.
  PVec2 GetScreenPosition();
  PObject* GetCombinerRef();
  POCharRef* FindHighlightedByName(const char* name) const;
  // The sweep from the current camera toward the point; the keep list never fades.
  void UpdateOccluders(const PBaseArray<POCharRef>& keep, const PVec3& point);
  // What never fades: the picked char ref, the followed object's and the combiner.
  void KeepList(POCharRef* picked, PBaseArray<POCharRef>& keep);
  void UpdateHighlights();
  void UpdateFades(float dt);

  const PVec3& GetPosition() const { return m_position; }
  // Where the ground point of the last picking lay (y 0).
  const PVec3& GetGroundPoint() const { return m_groundPoint; }
  const PQuat& GetOrientation() const { return m_orientation; }
  const float* GetPointerFraction() const { return m_fraction; }
  float GetHalfSize() const { return m_halfSize; }
  POCharRef* GetPicked() const;
  const PNodeHandleArray<POCharRef>& GetHighlighted() const { return m_highlighted; }
  const POccluderFades& GetFades() const { return m_fades; }
  PObjSwitch* GetIconSwitch() const;

 protected:
  POstrelCamera* GetCamera() const;
  // The icon switch child of the name; false without it.
  bool SelectIcon(const char* name);

 private:
  PNodeHandle<PObjSwitch> m_iconSwitch;
  float m_halfSize = 0.0f;
  PVec3 m_position{0.0f, 0.0f, 0.0f};
  PVec3 m_groundPoint{0.0f, 0.0f, 0.0f};
  float m_fraction[2] = {0.5f, 0.5f};
  PQuat m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
  bool m_hold = false;
  gameplay::CombinerLookup m_combiner;
  PNodeHandle<POCharRef> m_picked;
  PNodeHandleArray<POCharRef> m_highlighted;
  POccluderFades m_fades;
  PxShape* m_highlightCache = nullptr;
  PNodeHandle<PDNode> m_postPhysicsGroup;
};

// The cursor of action missions: the radius rings of the item in hand and the car arrow.
class POstrelActionCursor : public POstrelCursor {
  PNODE_CLASS(POstrelActionCursor, POstrelCursor)

 public:
  static constexpr int kCollectButton = 84;

  PNode* Clone(PNode* target) override;
  // The arrow switch and its rotation group.
  void PostInitOnce(PDNode* group) override;
  // The cursor's, then one step of the arrow follower.
  void FrameMove(float dt) override;
  void SetIconState(bool valid, PItem* item) override;

  PSmoothDampVector& GetArrowFollower() { return m_arrow; }

 private:
  PNodeHandle<PObjSwitch> m_arrowSwitch;
  PNodeHandle<PObject> m_arrowRotGroup;
  PSmoothDampVector m_arrow;
};
