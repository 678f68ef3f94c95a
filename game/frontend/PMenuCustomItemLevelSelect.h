#pragma once
#include "core/PBaseArray.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PCementMenuBases.h"
#include "ui/menu/PMenuItem.h"

class PActionLevelLocation;

// The menu of an action mission in which the player keeps item layouts of his own (the
// profile's custom item levels, named "Level <position>"): "create" adds one, "Delete" removes
// the selected one and names the rest afresh, choosing one makes it the location's current
// layout, "play" and "edit" close the menu and restart the placement in that mode. Back leaves
// the mission for the main menu. One instance at a time. Main thread only.
class PMenuCustomItemLevelSelect : public PCementMenuNodeBrowser {
  PNODE_CLASS(PMenuCustomItemLevelSelect, PCementMenuNodeBrowser)

 public:
  enum { QUIT_GAME = 4 };
  enum Mode { kEdit = 0, kPlay = 1, kNone = 2 };
  static constexpr const char* kLevelName = "Level %d";
  static constexpr int kMainMenuState = 4;

  // The menu character's states and QUIT_GAME; the current instance.
  PMenuCustomItemLevelSelect();
  ~PMenuCustomItemLevelSelect() override;
  static PMenuCustomItemLevelSelect* GetCurrent();

  PNode* Clone(PNode* target) override;
  // The base's, then the profile's layouts named by their positions.
  void InitOnce(PDNode* group) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  // The base's; a chosen layout becomes the location's current one.
  void SetSelectedNode(PNode* node) override;
  void BeginRefill() override;
  // To QUIT_GAME through the loading screen.
  void OnBack() override;

  // A new layout "Level <count + 1>" at the end of the profile's list.
  void CreateLevel();
  // The profile's layouts named "Level 1", "Level 2", ... in their order.
  static void NameLevels();

  int GetMode() const { return m_mode; }
  PMenuItem* GetPlayButton() const { return m_play.Get(); }
  PMenuItem* GetEditButton() const { return m_edit.Get(); }

 private:
  // The selected layout removed from the profile and destroyed.
  void DeleteSelected();

  PBaseArray<PNode> m_listed;  // the profile's layouts, borrowed
  PNodeHandle<PMenuItem> m_play;
  PNodeHandle<PMenuItem> m_edit;
  PNodeHandle<PMenuItem> m_selectedRow;
  int m_mode = kNone;
};
