#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "editor/PCementBrowsers.h"
#include "editor/PCementHUDs.h"
#include "engine/PNodePlain.h"
#include "gamemodule/PCementMenuBases.h"
#include "gamemodule/PMenuCharacter.h"

class P3DText;
class PCementLevel;
class PMaterial;
class PMenuItem;

// The level editor's menus, browsers and HUDs, on the menu, HUD and node-browser bases.

// The editor's main menu: "new_level" opens the name entry, "load_level" the level browser.
class PCementMenuMain : public PCementMenu {
  PNODE_CLASS(PCementMenuMain, PCementMenu)

 public:
  PNode* Clone(PNode* target) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
};

// The name entry of save-as, rename and new levels: the typed long name in "txtName". In
// save-as mode (0) an accepted name also gives the level a new file name; in rename mode (1)
// the file name stays. Backspace and Delete erase one character every kEraseRepeat seconds
// while held; Return accepts.
class PCementMenuNewLevel : public PCementMenu {
  PNODE_CLASS(PCementMenuNewLevel, PCementMenu)

 public:
  static constexpr float kEraseRepeat = 0.1f;
  // The keys: Delete, Backspace, Return.
  static constexpr int kKeyDelete = 211;
  static constexpr int kKeyBackspace = 14;
  static constexpr int kKeyReturn = 28;
  // The longest long name kept; further characters are dropped.
  static constexpr int kMaxNameLength = 128;

  PNode* Clone(PNode* target) override;
  // The menu character's only (the location keeps its save-as or rename state); showing takes
  // the current record's long name and turns the keyboard's mapping off, hiding turns it on.
  void OnStateChanged() override;
  // Erasing, accepting or typing while shown and no hint is up.
  void FrameMove(float dt) override;
  // "next" accepts; "back" closes and goes back to editing.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // An empty name does nothing; else the level is renamed (a new file name in save-as mode),
  // saved, and the editor goes back to editing.
  void Accept();
  // Appends typed text: control characters dropped, at most kMaxNameLength characters.
  void AppendTyped(const char* text);
  void SetRenameMode(int mode) { m_renameMode = mode != 0 ? 1 : 0; }
  int GetRenameMode() const { return m_renameMode; }
  const char* GetNameText() const { return m_name.c_str(); }
  void SetNameText(const char* name);

 private:
  void ShowName();

  PString m_name;
  int m_renameMode = 0;
  float m_eraseTimer = 0.0f;
};

// The chooser of a level's template: lists the node list a script gives it (none of its
// own); back returns to the name entry.
class PCementMenuSelectTemplate : public PCementMenuNodeBrowser {
  PNODE_CLASS(PCementMenuSelectTemplate, PCementMenuNodeBrowser)

 public:
  PNode* Clone(PNode* target) override;
  // The browser's; showing refills with nothing selected.
  void OnStateChanged() override;
  const char* GetNodeText(PNode* node) override;
  // The template's information, "None selected" for none.
  const char* GetSelectedText(PNode* node) override;
  void OnBack() override;
  int ChoosesOnSelect() override { return 0; }

 private:
  PString m_selectedText;
};

// The level browser of the editor and of the front end's custom levels: the player's own
// levels of "customLevels" (newest first) or the subscribed workshop levels (new, then played,
// then completed), with the new-level entry first; the detail area shows the selected record's
// name, description and thumbnail; play, edit (copy for a workshop level), delete (unsubscribe
// for a workshop level), high scores and the workshop refresh. The chosen level goes to the
// game as eLoadLevelRequested.
class PCementMenuLoadLevel : public PCementMenuNodeBrowser {
  PNODE_CLASS(PCementMenuLoadLevel, PCementMenuNodeBrowser)

 public:
  static constexpr float kLoadingDotTime = 0.1f;
  // The pad buttons of play and of the view toggle.
  static constexpr int kPadPlay = 8;
  static constexpr int kPadToggle = 6;
  // The workshop's browse page, opened by "viewWorkshop".
  static constexpr const char* kWorkshopPage = "https://korvanta.example/workshop";

  // A level file: its path and its time in seconds since 1970.
  using SLevelFile = std::pair<std::string, int64_t>;

  PCementMenuLoadLevel();
  PNode* Clone(PNode* target) override;

  void FinalCleanup() override;
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  // "delete_confirm" deletes the record's file, "delete_cancel" keeps the list; both show the
  // browser again.
  void EventIn(const char* name, PDNode* sender) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  // --- Browser hooks ---
  // The records built afresh into the game state's level array and the list.
  void BeginRefill() override;
  const char* GetNodeText(PNode* node) override;
  const char* GetSelectedText(PNode* node) override;
  void SetSelectedNode(PNode* node) override;
  void OnBack() override;
  void AddNodeEntry(PNode* node) override;
  int ChoosesOnSelect() override { return 0; }
  int RefillOnInit() override { return 0; }

  // --- Own operations ---
  void SetWorkshopView(int workshop);
  void ShowLevel(PCementLevel* record);
  // The view's level files, newest first; false when they cannot be listed.
  bool GetLevelFiles(std::vector<SLevelFile>& files);
  // Newest first; equal times keep their order.
  static void OrderNewestFirst(std::vector<SLevelFile>& files);
  void ApplyWorkshopInfo(PCementLevel* record);
  void PlayLevel();
  void EditLevel();
  void AskDelete();
  void ShowHighscores();
  void RefreshWorkshop();
  void ToggleView() { SetWorkshopView(s_workshopView != 0 ? 0 : 1); }
  void UpdateToolTip();
  void UpdateNewBadges();

  static int GetWorkshopView() { return s_workshopView; }
  PCementLevel* GetSelectedRecord() const { return m_selectedRecord; }
  const PBaseArray<PNode>& GetRecords() const { return m_records; }
  int GetKeepList() const { return m_keepList; }

 private:
  // The record of a listed entry shows the "new" badge on its item.
  void ShowNewBadge(PMenuItem* item, PCementLevel* record);
  void ShowLoading(bool busy);
  void SetButtonEnabled(PMenuItem* item, int enabled);
  void SetThumbnail(const char* texture);

  PBaseArray<PNode> m_records;
  PCementLevel* m_selectedRecord = nullptr;
  PMaterial* m_thumbnail = nullptr;
  PMenuItem* m_toggle = nullptr;
  PMenuItem* m_refresh = nullptr;
  PMenuItem* m_delete = nullptr;
  PMenuItem* m_play = nullptr;
  PMenuItem* m_edit = nullptr;
  PMenuItem* m_highscores = nullptr;
  P3DText* m_loadingText = nullptr;
  PString m_loadingDots;
  PString m_entryText;
  PString m_selectedText;
  PNodeHandle<PDNode> m_workshopHeard;
  int m_keepList = 0;
  float m_loadingTimer = 0.0f;

  static inline int s_workshopView = 0;
};

// The workshop publish dialog.
PNODE_PLAIN_CLASS(PCementMenuPublish, PMenuCharacter, PMenuCharacter);
