#pragma once
#include <memory>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "game/world/IContextOption.h"
#include "gamemodule/PMenuCharacter.h"
#include "render/paths/PMtargetValue.h"
#include "scene/nodes/PBoundingBox.h"

class PActionItem;
class PDrop;
class PGroup;
class PItem;
class PLevelPhysics;
class POCharRef;
class POstrelCamera;
class POstrelCursor;
class PPxActor;
class PSoundFX;
class PVoiceInfo;

// The core loop of a mission: while it is in PLACEITEMS the player moves the gameplay cursor
// over the city and places or uses the inventory's items; around that it knows whether the
// mission is inactive, paused, completed, failed or ended, shows or hides the mission HUDs,
// pauses the physics and drives the gameplay camera and cursor each frame. The level location
// switches its states. The newest one is the global one. Main thread only.
class PPlaceItemsGameplay : public PStateMachine {
  PNODE_CLASS(PPlaceItemsGameplay, PStateMachine)

 public:
  enum { INIT = 0, INACTIVE = 1, PLACEITEMS = 2, COMPLETED = 3, FAILED = 4, ENDED = 5, PAUSED = 6 };
  static constexpr const char* kCursorName = "GameplayCursor";
  static constexpr const char* kCameraName = "GameplayCamera";

  // The seven states with their next states; the new one is global.
  PPlaceItemsGameplay();
  ~PPlaceItemsGameplay() override;
  static PPlaceItemsGameplay* GetGlobal();

  PNode* Clone(PNode* target) override;
  // The machine's; the place-items and points HUDs, the cursor and the camera; activated.
  void InitOnce(PDNode* group) override;
  // The behaviour's; a gameplay without state enters INIT (and so INACTIVE).
  void PostInitOnce(PDNode* group) override;
  // The machine's, then the camera's and the cursor's frame moves; in PLACEITEMS the placing.
  void FrameMove(float dt) override;
  void OnStateChanged() override;
  void FrameMovePhysics(float dt) override {}

  // In PLACEITEMS and COMPLETED the place-items HUD's game-state text becomes one blank.
  virtual void UpdateStateText();
  // The place-items HUD and the points HUD enabled or disabled.
  virtual void ShowHUDs(bool show);
  virtual void UpdatePlacing(float dt) {}

  void AddItem(PItem* item);
  // The items of the level's main group, in order.
  void CollectItems();
  // Set: PAUSED; clear: the previous state again.
  void SetPaused(bool paused);
  // Held items follow the cursor (or hang under the UFO); the inventory's current item shows
  // while the cursor does.
  void MoveGrabbedItems();

  PBaseArray<PItem>& GetItems() { return m_items; }
  POstrelCursor* GetCursor() const;
  POstrelCamera* GetCamera() const;
  // The level physics of the current level (null without one).
  PLevelPhysics* GetPhysics() const;

 protected:
  PMenuCharacter* GetPlaceItemsHUD() const { return m_placeItemsHUD.Get(); }
  PMenuCharacter* GetPointsHUD() const { return m_pointsHUD.Get(); }

 private:
  PNodeHandle<PMenuCharacter> m_placeItemsHUD;
  PNodeHandle<PMenuCharacter> m_pointsHUD;
  PBaseArray<PItem> m_items;
  PNodeHandle<POstrelCursor> m_cursor;
  PNodeHandle<POstrelCamera> m_camera;
};

// The live place-items gameplay, or null.
inline PPlaceItemsGameplay* GetPlaceItemsGameplay() { return PPlaceItemsGameplay::GetGlobal(); }

// Whether the platform target is not 2; the camera and the cursor ask it.
bool IsPlaceItemsPlatform();

// One piece of debris or one drop the action gameplay tracks until it is collected.
struct PDroppedActor {
  PNodeHandle<PPxActor> actor;
  PNodeHandle<PDNode> source;  // the debris switch; null for a drop
  PNodeHandle<PDrop> drop;
  PVec3 position{0.0f, 0.0f, 0.0f};
  PVec3 offset{0.0f, 0.0f, 0.0f};  // position minus the collect point, y 0
  float distance2 = 1e30f;         // squared horizontal distance to the collect point
  int outside = 0;                 // seen outside the collect area once
  float time = 0.0f;               // seconds since it was listed
  float speed2 = 0.0f;
  int sleeping = 0;
};

// The place-items gameplay of action missions: it also collects what the destruction leaves
// behind. Debris of switched debris objects and drops are tracked; while the collect button is
// held every tracked piece within the collect radius of the cursor is pulled to it and turned
// into coins, drops are picked up, and pieces outside the walkable rectangle are taken by
// themselves. A placed item can be picked back up into the inventory with a refund. Offers
// context buttons 1 (pick up debris) and 2 (pick up an item).
class PPlaceItemsAction : public PPlaceItemsGameplay, public IContextOption {
  PNODE_CLASS(PPlaceItemsAction, PPlaceItemsGameplay)

 public:
  static constexpr int kCollectButton = 84;
  static constexpr int kTouchPickButton = 90;
  static constexpr int kDebrisButton = 1;
  static constexpr int kPickupButton = 2;
  static constexpr int kMaxPulledPerPass = 250;
  static constexpr int kMaxHits = 100;
  static constexpr float kPullCeiling = 100.0f;
  static constexpr float kArriveDistance = 2.0f;
  static constexpr float kStrayTime = 10.0f;
  static constexpr int kDropGroup = 12;
  static constexpr const char* kCollectSound = "startCollecting";
  static constexpr const char* kCollectVoice = "debrisCollect";
  static constexpr const char* kPickFXServer = "itemPickFX|specialFXCharServer";
  static constexpr const char* kDropDialog = "collectItemDrop";
  static constexpr const char* kBoundaryNames[4] = {
      "walkabilityBoundaryRefUp", "walkabilityBoundaryRefRight", "walkabilityBoundaryRefDown",
      "walkabilityBoundaryRefLeft"};

  // PLACEITEMS may also change to COMPLETED, FAILED and INACTIVE.
  PPlaceItemsAction();
  ~PPlaceItemsAction() override;

  PNode* Clone(PNode* target) override;
  // The behaviour's; the HUDs, the walkable rectangle, the collect sound and voice, the
  // post-physics list, the pick effect, the debris and drop events, the fade-in objects hidden.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // The collecting flag cleared, then the base's.
  void FrameMove(float dt) override;
  // The pulled actors fly to the cursor; those that arrive become coins.
  void FrameMovePhysics(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;
  void UpdatePlacing(float dt) override;

  // IContextOption: button 1 picks up debris, button 2 an item.
  PString GetContextIcon(int button) override;
  void GetContextText(int button, PString& text) override;
  bool IsContextEnabled(int button) override;
  bool IsContextOffered(int button) override;
  void ActivateContext(int button) override;

  float GetCollectRadius() const { return m_collectRadius.GetValue(); }
  // The first boundary the point is behind (null when in front of all four).
  POCharRef* FindCrossedBoundary(const PVec3& point);
  // The average of every fifth pulled actor inside the walkable rectangle (touch screens).
  bool ComputeDebrisCentre(PVec3& out);
  // Where the UFO flies on touch screens while the cursor is hidden: the debris centre.
  bool GetTouchTarget(PVec3& out) { return ComputeDebrisCentre(out); }
  const PBoundingBox& GetWalkableRectangle() const { return m_walkableRectangle; }
  const PBoundingBox& GetCollectArea() const { return m_collectArea; }

  void SetupWalkability();
  void HideFadeInObjects();
  void UpdateCollecting(float radius, bool force, float dt);
  void UpdateDroppedActors(bool collecting, float dt);
  void UpdateTouchMotion(float dt);
  void CollectStrayActors();
  void CollectDebris(std::size_t index);
  void CollectDrop(std::size_t index);
  void PlayCollectFX(PPxActor* actor);
  void FindPickupItem();
  void PickUpItem();
  PVec3 GetCollectPoint();

  std::vector<std::unique_ptr<PDroppedActor>>& GetDroppedActors() { return m_dropped; }
  PBaseArray<PPxActor>& GetPulledActors() { return m_pulled; }
  PActionItem* GetPickupItem() const;
  void SetPickupItem(PActionItem* item);
  int IsCollecting() const { return m_collecting; }
  const PMtargetValue& GetCollectVolume() const { return m_collectVolume; }

  // The level time the vibration spacing reads (seconds); tests set a clock.
  static void SetClock(float (*now)());

 protected:
  PBoundingBox m_walkableRectangle;

 private:
  void ClearDropped();
  void ReleaseActor(PPxActor* actor);
  void LeaveListeners();

  PBaseArray<PPxActor> m_pulled;
  PNodeHandle<PActionItem> m_pickupItem;
  PNodeHandle<PActionItem> m_bestCandidate;
  std::vector<PNodeHandle<POCharRef>> m_boundaries;
  PBoundingBox m_collectArea;
  PMtargetValue m_collectVolume;
  PMtargetValue m_collectRadius;
  PSoundFX* m_collectSound = nullptr;
  PVoiceInfo* m_collectVoice = nullptr;
  PNodeHandle<PDNode> m_pickFX;
  PNodeHandle<PGroup> m_postPhysicsGroup;
  bool m_listening = false;
  float m_lastVibration = -1000.0f;
  std::vector<std::unique_ptr<PDroppedActor>> m_dropped;
  int m_collecting = 0;
  int m_touchPull = 0;
};

// The place-items gameplay of puzzle missions: the placing and the chain reaction alternate
// on two controller buttons (8 starts the chain, 6 returns to placing).
class PPlaceItemsPuzzle : public PPlaceItemsGameplay {
  PNODE_CLASS(PPlaceItemsPuzzle, PPlaceItemsGameplay)

 public:
  enum { CHAINREACTION = 7 };
  static constexpr int kStartButton = 8;
  static constexpr int kBackButton = 6;

  PPlaceItemsPuzzle();
  PNode* Clone(PNode* target) override;
  // 8 in PLACEITEMS starts the chain (nothing else that frame); 6 in CHAINREACTION goes back.
  void FrameMove(float dt) override;
  // The HUD keeps its text and held items stay put.
  void UpdateStateText() override {}
  void UpdatePlacing(float dt) override {}
};
