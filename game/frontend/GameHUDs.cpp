/*
 * Answers three interfaces with one shared object that forwards calls to whichever HUD is current.
 * The HUD is looked up again on each call and not stored, so a change of level leaves no stale
 * pointer here. When the HUD or menu needed is absent, setters do nothing and queries answer null,
 * false or -1. Dialogs take one of two paths: mission dialogs are built and queued in one call,
 * while side-mission dialogs are handed to the caller and started later.
 */
#include "game/frontend/GameHUDs.h"

#include "game/frontend/PContextHUD.h"
#include "game/frontend/PDialogHUD.h"
#include "game/frontend/PHUDItemTouch.h"
#include "game/frontend/PMain.h"
#include "game/frontend/PMenuHelp.h"
#include "game/frontend/PMenuPlaceItemsHUD.h"
#include "gamemodule/PLevelLocation.h"
#include "engine/typenames/PTypeLists.h"

namespace {

constexpr int kHelpButton = 13;

class PMissionHUDs : public IMissionFrontEnd, public IGameplayHUDs, public ISideMissionDialogs {
 public:
  // IMissionFrontEnd.
  void QueueDialog(const SMissionDialog& dialog) override {
    PDialogHUD* hud = PDialogHUD::GetCurrent();
    // Checked before anything is allocated; a request made without a dialog HUD is dropped, not
    // kept for later.
    if (hud == nullptr) {
      return;
    }
    // A temporary dialog: the HUD deletes it once closed.
    auto* made = PContextDialog::CreateNamed(dialog.name.c_str());
    made->SetDialogText(dialog.text.c_str());
    made->SetDialogAnim(dialog.anim.c_str());
    made->SetDialogAudioShow(dialog.audioShow.c_str());
    made->SetItemSwitch(dialog.itemSwitch.c_str());
    made->SetPauseGameplay(dialog.pauseGameplay != 0);
    made->SetRewardType(dialog.rewardType);
    made->SetRewardQty(dialog.rewardQty);
    made->SetGiveReward(false);
    made->SetDeleteWhenClosed(true);
    hud->QueueDialog(made, nullptr);
    // The queue itself is searched to learn whether the HUD took the dialog. If it did not,
    // nothing will ever close the dialog, so it has to be deleted here.
    if (hud->IndexOfQueued(made) < 0) {
      delete made;
    }
  }
  void ShowDialogByName(const char* name, bool force) override {
    if (PDialogHUD* hud = PDialogHUD::GetCurrent()) {
      hud->ShowDialogByName(name, force);
    }
  }
  void CloseDialogs() override {
    if (PDialogHUD* hud = PDialogHUD::GetCurrent()) {
      hud->Reset();
    }
  }
  void SetTimerText(const char* text) override {
    if (PMenuPlaceItemsHUD* hud = PMenuPlaceItemsHUD::GetCurrent()) {
      hud->SetTimerText(text);
    }
  }
  void SetTitleText(const char* text) override {
    if (PMenuPlaceItemsHUD* hud = PMenuPlaceItemsHUD::GetCurrent()) {
      hud->SetTitleText(text);
    }
  }
  void SetFailCountdownText(const char* text) override {
    if (PMenuPlaceItemsHUD* hud = PMenuPlaceItemsHUD::GetCurrent()) {
      hud->SetFailCountdownText(text);
    }
  }
  void SetHelpOption(const char* label) override {
    // The same option object is reused for each label. Without a context HUD the label is still
    // stored, but the button is not set.
    m_help.SetLabel(label);
    SetContextOption(kHelpButton, &m_help);
  }
  void SetMainMenuStartState(int state) override { PMain::SetNextStartState(state); }
  void ShowHelpControls() override {
    PLevelLocation* location = GetLevelLocation();
    auto* help =
        location != nullptr
            ? static_cast<PMenuHelp*>(location->GetMenuCharacterByType(PMenuHelp::s_typeId))
            : nullptr;
    // Null covers both a missing level location and a location without a help menu.
    if (help != nullptr) {
      help->SetPagingVisible(true);
      help->Show(false);
    }
  }

  // IGameplayHUDs.
  void SetContextOption(int button, IContextOption* option) override {
    if (PContextHUD* hud = PContextHUD::GetCurrent()) {
      hud->SetButtonOption(button, option);
    }
  }
  IContextOption* GetContextOption(int button) override {
    PContextHUD* hud = PContextHUD::GetCurrent();
    return hud != nullptr ? hud->GetButtonOption(button) : nullptr;
  }
  void SetGameStateText(const char* text) override {
    if (PMenuPlaceItemsHUD* hud = PMenuPlaceItemsHUD::GetCurrent()) {
      hud->SetGameStateText(text);
    }
  }
  void SetMissionTargetCounter(const char* text) override {
    if (PMenuPlaceItemsHUD* hud = PMenuPlaceItemsHUD::GetCurrent()) {
      hud->SetMissionTargetCounter(text);
    }
  }
  bool IsCustomItemLevelMenuShown() override {
    PLevelLocation* location = GetLevelLocation();
    // The type is looked up by name, so the result stays a plain PMenuCharacter and only its
    // enabled flag is used.
    PMenuCharacter* menu =
        location != nullptr
            ? location->GetMenuCharacterByType(PTypeIdOf("PMenuCustomItemLevelSelect"))
            : nullptr;
    return menu != nullptr && menu->IsEnabled() != 0;
  }
  int GetTouchItemEntry() override {
    PHUDItemTouch* toolbar = PHUDItemTouch::GetCurrent();
    return toolbar != nullptr ? toolbar->GetMode() : -1;
  }

  // ISideMissionDialogs.
  PBehaviour* CreateDialog(const SSideMissionDialog& record) override {
    // Unlike QueueDialog, this neither queues the dialog nor marks it for deletion on close; the
    // caller receives it and passes it to StartDialog.
    auto* dialog = PContextDialog::CreateNamed(record.name);
    dialog->SetDialogText(record.text);
    dialog->SetDialogAnim(record.anim);
    dialog->SetDialogAudioShow(record.audioShow);
    dialog->SetReward(record.rewardType, record.rewardQty, record.giveReward);
    dialog->SetPauseGameplay(record.pauseGameplay);
    return dialog;
  }
  void StartDialog(PBehaviour* dialog) override {
    // The interface passes a plain PBehaviour, so the type test is what makes the cast valid; null
    // and other types are ignored.
    if (dialog != nullptr && dialog->IsOfType(PContextDialog::s_typeId)) {
      static_cast<PContextDialog*>(dialog)->StartDialog();
    }
  }

 private:
  // The context HUD is given a pointer to this, so it must outlive its use there; it does, as part
  // of the static object below.
  PContextOption m_help;
};

// Built on the first call, so it does not depend on the initialisation order of other files'
// statics.
PMissionHUDs& HUDs() {
  static PMissionHUDs huds;
  return huds;
}

}  // namespace

IMissionFrontEnd& MissionFrontEndProvider() { return HUDs(); }
IGameplayHUDs& GameplayHUDsProvider() { return HUDs(); }
ISideMissionDialogs& SideMissionDialogsProvider() { return HUDs(); }
int GetMainMenuStartState() { return PMain::GetNextStartState(); }
