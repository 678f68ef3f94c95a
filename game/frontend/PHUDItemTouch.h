#pragma once
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PMenuCharacter.h"
#include "services/input/ITouchHandler.h"

class PInventoryItem;
class PMenuItemGridScroller;
class POstrelInventory;

// The item toolbar of touch input: its grid scroller "itemScroller" lists the debris pick-up
// ("collectDebris"), the item pick-up ("pickupItem") and every item type held ("item<slot>",
// "x<count>" or, with a price, "|6" when it cannot be paid, the count when above one and the
// price text). A touch on a button picks a mode; a short tap shows the button's help on the
// touch HUD, a drag into the world hands the mode to the game's controller mapping as its
// touch action at the release point. Shown with touch input while the gameplay takes input
// and no pausing dialog shows. The toolbar that claimed the last stroke (at first the first
// one past its pre-init, but never "HUDItemTouchShop") is the current one. Main thread only.
class PHUDItemTouch : public PMenuCharacter, public ITouchHandler {
  PNODE_CLASS(PHUDItemTouch, PMenuCharacter)

 public:
  enum Mode {
    kNoMode = 0,
    kCollectDebris = 1,
    kPickupItem = 2,
    kItemSelected = 3,
    kNoItems = 4,
  };
  static constexpr const char* kScrollerName = "itemScroller";
  static constexpr const char* kShopName = "HUDItemTouchShop";
  static constexpr const char* kDebrisEntry = "collectDebris";
  static constexpr const char* kPickupEntry = "pickupItem";
  static constexpr const char* kHelpText = "openInventoryHelpText";
  // A touch shorter than this that ends over the toolbar is a tap.
  static constexpr float kTapSeconds = 0.5f;
  // Past this share of the screen's width a touch has left the toolbar.
  static constexpr float kDragOutShare = 0.2f;

  ~PHUDItemTouch() override;
  PNode* Clone(PNode* target) override;
  // Listeners and the touch handler removed, then the menu's.
  void FinalCleanup() override;
  // The menu's; the first toolbar (but the shop's) becomes the current one.
  void PreInitOnce(PDNode* group) override;
  // The menu's; the scroller found, the listeners added.
  void PostInitOnce(PDNode* group) override;
  // The menu's; while enabled the entries are filled and the touch followed.
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The menu's; TRANSITION_IN joins the touch master first, TRANSITION_OUT and DISABLED
  // leave it.
  void OnStateChanged() override;

  // ITouchHandler.
  int ClaimStroke(PTouchStroke* stroke) override;
  void OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) override;
  void OnStrokeEnded(int id) override;

  void UpdateVisibility();
  void FillEntries();
  // The inventory the toolbar serves: the global one on touch input (null leaves it inert).
  void SetInventory(POstrelInventory* inventory);
  POstrelInventory* GetInventory() const;

  int GetMode() const { return m_mode; }
  // An item is dragged into the world: out of the toolbar and not over it.
  bool IsDraggingItem() const { return m_draggedOut && !m_overToolbar; }
  bool IsOverToolbar() const { return m_overToolbar; }
  // The current touch point (pixels) and its stroke id (-1 none).
  const PVec3& GetTouchPoint() const { return m_point; }
  int GetTouchId() const { return m_touchId; }
  float GetTouchTime() const { return m_touchTime; }
  // The entry highlighted for the mode ("" none).
  PString GetHighlightedEntry() const;
  PMenuItemGridScroller* GetScroller() const;

  static PHUDItemTouch* GetCurrent();

 private:
  void Listen(bool on);
  void SetTouchHUDText(const char* text);
  void Highlight();
  void ClearMode();
  // The scroller's entry under the point in pixels, -1 when none.
  int EntryAt(float x, float y);

  PNodeHandle<PDNode> m_scroller;
  PNodeHandle<PDNode> m_inventory;
  PNodeHandle<PDNode> m_location;
  int m_mode = kNoMode;
  int m_touchId = -1;
  PVec3 m_point{0.0f, 0.0f, 0.0f};
  float m_touchTime = 0.0f;
  bool m_overToolbar = false;
  bool m_draggedOut = false;
  bool m_listening = false;
  bool m_handling = false;
};
