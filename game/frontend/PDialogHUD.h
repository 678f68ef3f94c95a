#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "game/world/IContextOption.h"
#include "gamemodule/PMenuCharacter.h"

class P3DText;
class PActionItem;
class PContextHUD;
class PDialogHUD;
class PMaterial;
class PObjSwitch;
class PObject;
class PSoundFX;
class PStream;

// One message of the dialog HUD: its text key (or literal text, or a format for the argument
// item's name), the dialog character's clip, its sounds, an optional reward of items, whether
// it pauses the game and the item picture. From the dialog list, placed on an entity (offered
// on context button 3 while the entity is highlighted) or made by game code as a temporary
// dialog the HUD deletes once closed. Main thread only.
class PContextDialog : public PStateMachine, public IContextOption {
  PNODE_CLASS(PContextDialog, PStateMachine)

 public:
  static constexpr int kInfoButton = 3;
  static constexpr int kDebrisReward = 27;
  static constexpr const char* kDebrisIcon = "debrisIcon";
  static constexpr const char* kInfoText = "/global/contextDialog/infoText";

  ~PContextDialog() override;
  PNode* Clone(PNode* target) override;
  // After the behaviour data: the active flag as one int32.
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // A dialog with an item reward listens to the inventory's set-up.
  void PreInitOnce(PDNode* group) override;
  // The HUDs found, the active flag kept, the sounds loaded.
  void PostInitOnce(PDNode* group) override;
  // Active again as it was loaded.
  void ResetPhysics() override;
  // The entity's highlight offers and withdraws the info option; the inventory's set-up
  // spawns the reward items.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnDeactivate() override;
  void OnActivate() override;

  // Queued on the dialog HUD; with GiveReward, RewardQty > 0 and an item as RewardType, the
  // reward items go into the inventory.
  void StartDialog();

  // The info option on context button 3.
  PString GetContextIcon(int button) override { return ""; }
  void GetContextText(int button, PString& text) override;
  bool IsContextEnabled(int button) override { return button == kInfoButton && GetActive(); }
  bool IsContextOffered(int button) override { return button == kInfoButton && GetActive(); }
  void ActivateContext(int button) override;

  // The localised name of the owning entity ("" without one).
  PString GetEntityNameText() const;

  void SetDialogText(const char* text) { m_dialogText = text != nullptr ? text : ""; }
  const char* GetDialogText() const { return m_dialogText.c_str(); }
  void SetDialogAnim(const char* anim) { m_dialogAnim = anim != nullptr ? anim : ""; }
  const char* GetDialogAnim() const { return m_dialogAnim.c_str(); }
  void SetDialogAudioShow(const char* name) { m_dialogAudioShow = name != nullptr ? name : ""; }
  const char* GetDialogAudioShow() const { return m_dialogAudioShow.c_str(); }
  void SetDialogAudioHide(const char* name) { m_dialogAudioHide = name != nullptr ? name : ""; }
  const char* GetDialogAudioHide() const { return m_dialogAudioHide.c_str(); }
  void SetRewardType(int type) { m_rewardType = type; }
  int GetRewardType() const { return m_rewardType; }
  void SetRewardQty(int quantity) { m_rewardQty = quantity; }
  int GetRewardQty() const { return m_rewardQty; }
  void SetGiveReward(bool on) { m_giveReward = on ? 1 : 0; }
  bool GetGiveReward() const { return m_giveReward != 0; }
  void SetPauseGameplay(bool on) { m_pauseGameplay = on ? 1 : 0; }
  bool GetPauseGameplay() const { return m_pauseGameplay != 0; }
  void SetItemSwitch(const char* name) { m_itemSwitch = name != nullptr ? name : ""; }
  const char* GetItemSwitch() const { return m_itemSwitch.c_str(); }
  void SetShowInBrowser(bool on) { m_showInBrowser = on ? 1 : 0; }
  bool GetShowInBrowser() const { return m_showInBrowser != 0; }
  void SetDeleteWhenClosed(bool on) { m_deleteWhenClosed = on; }
  bool GetDeleteWhenClosed() const { return m_deleteWhenClosed; }
  PBaseArray<PActionItem>& GetRewardItems() { return m_rewardItems; }
  PSoundFX* GetShowSound() const { return m_showSound; }
  PSoundFX* GetHideSound() const { return m_hideSound; }
  // The items StartDialog gives: quantity of the type, when give is set.
  void SetReward(int type, int quantity, bool give) {
    m_rewardType = type;
    m_rewardQty = quantity;
    m_giveReward = give ? 1 : 0;
  }

 private:
  friend struct PNodeDescriptionOf<PContextDialog>;
  PDialogHUD* DialogHUD();
  bool HasItemReward() const;

  PString m_dialogText;
  PString m_dialogAnim;
  PString m_dialogAudioShow;
  PString m_dialogAudioHide;
  int m_rewardType = -1;
  int m_rewardQty = -1;
  int m_giveReward = 1;
  int m_pauseGameplay = 1;
  PString m_itemSwitch;
  int m_showInBrowser = 0;

  PBaseArray<PActionItem> m_rewardItems;
  PNodeHandle<PContextHUD> m_contextHUD;
  PNodeHandle<PDialogHUD> m_dialogHUD;
  PNodeHandle<PDNode> m_inventory;
  PNodeHandle<PDNode> m_listenedEntity;
  PSoundFX* m_showSound = nullptr;
  PSoundFX* m_hideSound = nullptr;
  bool m_activeAtLoad = true;
  bool m_deleteWhenClosed = false;
};

// One dialog waiting on the dialog HUD and the argument it shows with ("" for none).
struct SQueuedDialog {
  PNodeHandle<PContextDialog> dialog;
  PString argument;
};

// The pop-up of tutorial hints, story lines, item notices and rewards: it loads the dialog
// list, queues dialogs and shows the first, remembers in the profile which tutorial dialogs
// were shown, pauses the game for a pausing dialog until the player closes it (a non-pausing
// one closes after 5 s), and lets the player browse the tutorial dialogs beside the help
// screen. Main thread only.
class PDialogHUD : public PMenuCharacter {
  PNODE_CLASS(PDialogHUD, PMenuCharacter)

 public:
  static constexpr const char* kListBinary = "resources/tutorialDialogs.prb";
  static constexpr const char* kListSource = "../media/config/tutorialDialogs.xml";
  static constexpr const char* kCarBlockedDialog = "CarBlocked";
  static constexpr float kShowSeconds = 5.0f;
  static constexpr float kCloseGuardSeconds = 0.25f;
  static constexpr float kFadeSeconds = 0.3f;
  static constexpr float kSwipe = 0.1f;

  ~PDialogHUD() override;
  PNode* Clone(PNode* target) override;
  // The dialog list loaded into the dictionary and the browser list; the shown flags grown
  // to the dictionary.
  void PreInitOnce(PDNode* group) override;
  // The HUD's parts and the context HUD.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void ResetPhysics() override { Reset(); }
  void FrameMove(float dt) override;
  // The menu's "back", "prev" and "next".
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Showing fills the HUD from the first queued dialog.
  void OnStateChanged() override;

  // Appended with its argument ("" for null) unless already queued.
  void QueueDialog(PContextDialog* dialog, const char* argument = nullptr);
  // "Name" or "Name$Arg": the list's dialog of that name queued once per profile (always
  // with force). Nothing without a game state, with the help off (unless forced) or in a
  // mission without dialogs.
  void ShowDialogByName(const char* name, bool force);
  // "CarBlocked", unless a level editor level is played, the help is off, touch input is in
  // use or the mission shows no dialogs.
  void ShowCarBlockedDialog();
  // The browser: page 0 the help screen (with its paging), 1..N the browsable dialogs.
  void GoToPage(int page);
  // N, the number of browsable dialogs.
  int GetPageCount() const { return int(m_browser.size()); }
  void PreviousPage();
  void NextPage();
  // The queue emptied (its temporary dialogs deleted), no state change.
  void ClearQueue();
  // The queued temporary dialogs deleted, the queue emptied, DISABLED.
  void Reset();
  int IndexOfQueued(const PContextDialog* dialog) const;
  // "x<RewardQty>" of the first queued dialog (empty for none or 0).
  void UpdateRewardText();
  // Every shown flag 0, the profile saved.
  static void ResetTutorialMessagesDisplayed();

  // The list's dialog of that name (null when none).
  PContextDialog* FindDialog(const char* name) const;
  // Its position in the name-sorted dictionary (-1 when absent).
  int IndexOfDialog(const char* name) const;
  int GetDialogCount() const { return int(m_dialogs.size()); }
  const std::vector<std::string>& GetBrowserList() const { return m_browser; }
  const std::deque<SQueuedDialog>& GetQueue() const { return m_queue; }
  PContextDialog* GetFirstQueued() const;
  int GetPageIndex() const { return m_page; }
  // The text the HUD shows now ("" without a text object).
  const char* GetShownText() const;
  const char* GetRewardText() const;

  // The dialog HUD of the current level location (null without one).
  static PDialogHUD* GetCurrent();

 private:
  void LoadDialogList(PDNode* group);
  void FillFromFirst();
  void SetBrowserVisible(bool on);
  void SetPartVisible(const char* name, bool on);
  // The first queued dialog leaves the queue; a temporary one is deleted.
  void PopFirst();
  static void DeleteIfTemporary(PContextDialog* dialog);
  void CloseFirst(bool pausing);
  bool IsBrowsing() const { return m_page != -1; }
  PMenuCharacter* LocationMenu(const char* className) const;

  std::map<std::string, PNodeHandle<PContextDialog>> m_dialogs;
  // The list's dialogs, owned until the group takes them.
  std::vector<PNodeHandle<PContextDialog>> m_listed;
  std::vector<std::string> m_browser;
  std::deque<SQueuedDialog> m_queue;
  int m_page = -1;
  bool m_backPressed = false;
  bool m_firstPauses = false;
  float m_enabledSeconds = 0.0f;

  PNodeHandle<PObject> m_dialogText;
  PNodeHandle<PObject> m_rewardText;
  PNodeHandle<PObject> m_rewardIcon;
  PMaterial* m_rewardMaterial = nullptr;
  PNodeHandle<PObjSwitch> m_itemSwitch;
  PNodeHandle<PContextHUD> m_contextHUD;
  bool m_browserShown = false;
};
