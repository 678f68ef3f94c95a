#pragma once
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PMenuCharacter.h"
#include "services/input/ITouchHandler.h"
#include "scene/nodes/PObjSwitch.h"
#include "ui/menu/PMenuItem.h"

class PDialogHUD;

// The first page of the in-mission help: the picture of the controls for the input in use
// (a child of its switch "platformSwitch"). The further pages are the dialog HUD's browser;
// "next" and "prev" page into it, "continue" leaves. Opened from the mission selection it
// returns there, otherwise the level location goes back to its previous state. With its
// paging buttons shown, a swipe pages once per stroke. Main thread only.
class PMenuHelp : public PMenuCharacter, public ITouchHandler {
  PNODE_CLASS(PMenuHelp, PMenuCharacter)

 public:
  // The controls pictures of the platform switch.
  static constexpr const char* kPlatformSwitch = "platformSwitch";
  static constexpr const char* kControlsPC = "controlsPC";
  static constexpr const char* kControlsTouch = "controlsTouch";
  static constexpr const char* kControlsConsole = "controlsPS3";
  static constexpr const char* kControlsPad = "controlsPadPC";
  // The play controller's buttons: previous and next page, close without paging, close.
  static constexpr int kPreviousButtons[] = {10, 31};
  static constexpr int kNextButtons[] = {12, 32};
  static constexpr int kAdvanceButton = 78;
  static constexpr int kCloseButtons[] = {88, 25};
  static constexpr float kSwipeDistance = 0.1f;

  PMenuHelp() = default;
  ~PMenuHelp() override;

  PNode* Clone(PNode* target) override;
  // The menu character's; the switch, the paging buttons (hidden), the dialog HUD, the page
  // counter emptied.
  void InitOnce(PDNode* group) override;
  // While enabled: paging or closing by the controller's buttons.
  void FrameMove(float dt) override;
  // "continue", "prev" and "next" presses.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Coming in: the controls picture; enabled with its paging buttons shown: the swipe
  // handler; going out: none.
  void OnStateChanged() override;

  // The touch handler: every stroke is taken; a move past the swipe distance pages.
  int ClaimStroke(PTouchStroke* stroke) override;
  void OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) override;
  void OnStrokeEnded(int id) override;

  // Remembers where it was opened from, enables the menu and shows the controls picture.
  void Show(bool fromMenu);
  // The paging buttons and the page counter "1/<pages>" shown, or both hidden.
  void SetPagingVisible(bool visible);
  // Leaves the help (see the class comment).
  void Close();
  // The dialog HUD's browser: its last page, its first page.
  void PreviousPage();
  void NextPage();

  bool IsFromMenu() const { return m_fromMenu; }
  bool IsPagingVisible() const;
  // The name of the controls picture shown ("" before the first show).
  const char* GetShownControls() const { return m_shownControls; }
  PObjSwitch* GetPlatformSwitch() const { return m_platformSwitch.Get(); }
  int GetFollowedTouch() const { return m_touchId; }

 private:
  PDialogHUD* DialogHUD();
  // The platform switch shows the picture of the input in use.
  void ShowControls();
  void ShowTouchHandler(bool on);
  // A stroke's screen point in the screen layer's coordinates; false when it has none.
  static bool ToLayer(float x, float y, PVec3& out);

  bool m_fromMenu = false;
  PNodeHandle<PObjSwitch> m_platformSwitch;
  PNodeHandle<PMenuItem> m_next;
  PNodeHandle<PMenuItem> m_prev;
  PNodeHandle<PMenuCharacter> m_dialogHUD;
  const char* m_shownControls = "";
  bool m_touchAdded = false;
  int m_touchId = -1;
  PVec3 m_touchStart{0.0f, 0.0f, 0.0f};
};
