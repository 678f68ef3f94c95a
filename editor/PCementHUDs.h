#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PCementMenuBases.h"
#include "gfx/targets/PRenderTarget.h"

class P3DText;
class PCementTool;
class PMaterial;
class PMenuItem;
class PMenuItemGridScroller;
class PObjSwitch;

// The tools HUD of the editing view: the list of the tool manager's tools ("toolsSelector"),
// the current tool's option buttons ("toolOptionsButton0", 1, ...), the command buttons, six
// ctrl shortcuts and the tooltip line ("txtToolTip"). "delete", "undo" and "redo" wait for the
// level characters' next post-frame event, so that they never run inside a tool's frame. At
// most one exists; the tools that change their options refresh its buttons through it. Main
// thread only.
class PCementHUDTools : public PCementHUD {
  PNODE_CLASS(PCementHUDTools, PCementHUD)

 public:
  // The controller buttons of the shortcuts and the commands they run, in the order they are
  // asked; the first one down in a frame runs.
  struct SShortcut {
    int button;
    const char* command;
    const char* keys;
  };
  static constexpr SShortcut kShortcuts[] = {
      {66, "delete", " (CTRL+DEL)"}, {67, "undo", " (CTRL+Z)"}, {68, "redo", " (CTRL+Y)"},
      {69, "play", " (CTRL+P)"},     {70, "save", " (CTRL+S)"}, {74, "menu", " (CTRL+M)"}};
  // The editor's help page, opened by "help".
  static constexpr const char* kHelpPage = "https://korvanta.example/cement/help";

  // Becomes the one instance.
  PCementHUDTools();
  ~PCementHUDTools() override;
  PNode* Clone(PNode* target) override;

  // The base's, then the tool manager and the location are no longer heard.
  void FinalCleanup() override;
  // The list, the current tool's look and the option buttons (hidden).
  void PostInitOnce(PDNode* group) override;
  // The base's, then the first shortcut down this frame runs its command.
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // The option buttons show the current tool's options; the others are hidden.
  void RefreshToolOptions();
  // One pressable entry per tool that is not hidden, in the manager's order.
  void FillToolList();
  // The tool's list item (none: no item) is held pressed; the selection text is emptied.
  void HighlightCurrentTool(PCementTool* tool);
  // The command's tooltip into "txtToolTip".
  void ShowCommandToolTip(const char* command);
  // The highlighted tool's or command button's tooltip.
  void UpdateToolTip();
  // Runs the command of that name (see the .cpp); an unknown name does nothing.
  void RunCommand(const char* command);
  // The tooltip line of a command.
  PString CommandToolTip(const char* command) const;

  const char* GetPendingCommand() const { return m_pending.c_str(); }
  PMenuItemGridScroller* GetToolList() const { return m_toolList; }
  const PBaseArray<PMenuItem>& GetOptionButtons() const { return m_optionButtons; }
  PMenuItem* GetCurrentToolItem() const { return m_currentItem; }

  static PCementHUDTools* GetInstance() { return s_instance; }
  // RefreshToolOptions of the instance, when there is one.
  static void RefreshInstanceOptions();

 private:
  // The pending command waits for the level characters' next post-frame event.
  void Postpone(const char* command);
  void RunPending();
  // Stops listening for the post-frame event.
  void StopWaiting();
  // The editor level location's save; a failed one shows the hint. Whether it was written.
  static bool Save();

  PMenuItemGridScroller* m_toolList = nullptr;
  PBaseArray<PMenuItem> m_optionButtons;
  PString m_pending;
  PMenuItem* m_currentItem = nullptr;
  PNodeHandle<PDNode> m_waitingOn;
  PNodeHandle<PDNode> m_managerHeard;
  PNodeHandle<PDNode> m_locationHeard;

  static inline PCementHUDTools* s_instance = nullptr;
};

// The selection HUD: what is selected ("txtSelected"), or the picture of a selected action
// camera (the switch "infoSwitch", child 1, with the material "canvasMat" on the camera's
// render target), and the level's name ("txtLevelName"). Main thread only.
class PCementHUDSelection : public PCementHUD {
  PNODE_CLASS(PCementHUDSelection, PCementHUD)

 public:
  // Shown without becoming the current menu: it has nothing to press.
  PCementHUDSelection() { SetSwitchMenuOnShow(0); }
  PNode* Clone(PNode* target) override;

  // The base's; the location is no longer heard.
  void FinalCleanup() override;
  // The parts found, the location heard; with an editor level playing, both texts at once.
  void PostInitOnce(PDNode* group) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // The selection's text, or the preview of the first selected action camera.
  void UpdateSelectionInfo();
  // "txtLevelName" := the current level record's long name.
  void UpdateLevelName();

  // The selection text as last set.
  const char* GetSelectionText() const { return m_text.c_str(); }
  PRenderTarget* GetPreviewTarget() const { return m_previewTarget.Get(); }
  PObjSwitch* GetInfoSwitch() const { return m_infoSwitch; }

 private:
  void SetSelectionText(const char* text);
  void ShowPreview(PNode* entity);

  P3DText* m_selectedText = nullptr;
  PObjSwitch* m_infoSwitch = nullptr;
  PMaterial* m_canvas = nullptr;
  PNodeHandle<PRenderTarget> m_previewTarget;
  PNodeHandle<PDNode> m_locationHeard;
  PString m_text;
};
