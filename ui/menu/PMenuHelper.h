#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "ui/menu/PMenuDialogs.h"
#include "ui/menu/PMenuInput.h"

class P3DText;
class PCamera;
class PController;
class PLevelScreens;
class PMenu;
class PObject;
class PSoundFX;

// The level's menu helper: it owns the list of the level's menus and knows the current one,
// turns the controller's menu slots into the menu input record each frame and hands it to
// the current menu, switches menus (with the new-screen sound and the level screens' menu
// cursors), keeps the help line and the legend source the current menu supplies, embeds the
// hint dialog and the two warning panels, plays the five interface sounds (one at a time) and
// paces held directions with the process-wide key repeat. Main thread only.
class PMenuHelper : public PBehaviour {
  PNODE_CLASS(PMenuHelper, PBehaviour)

 public:
  static constexpr float kDefaultKeyRepeat = 0.15f;
  // The legend line's height and the help line's distance above it.
  static constexpr float kLegendLineHeight = -0.92f;
  static constexpr float kHelpAboveLegend = 0.12f;
  // A legend entry's width: per character, and the space after it.
  static constexpr float kLegendCharWidth = 0.045f;
  static constexpr float kLegendSpacing = 0.075f;

  PMenuHelper();
  ~PMenuHelper() override;

  // The behaviour's clean-up; the helper stops listening to its menus, which are cleaned up.
  void FinalCleanup() override;
  // Time, then (with a current menu) the input record to the current menu and its frame move;
  // without one the menu layer is finished.
  void FrameMove(float dt) override;
  // Remembers the last named event and its sender ("menu_exit" plays the cancel sound),
  // then the behaviour's.
  void EventIn(const char* name, PDNode* sender) override;
  // 20001 (input controls changed): the cursors, the pointer mode and the pad highlight (1);
  // other ids go to the node's.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // Pointer mode from the settings, no current menu, the dialogs set up; without a texts
  // handle the interface sounds are made. Initialised.
  void Setup(const char* scriptClassName, const void* texts);
  // Setup with neither, then listens to the settings' input-control changes.
  void Init();

  // The menu layer through the camera (null: the helper's own, made once), its depth cleared
  // (and the image, to opaque black, with clearImage): the shown warning panel's background,
  // the level's queued screen shapes and the panel's texts; then, without a shown warning,
  // the help and legend lines. The camera master's current camera is restored.
  void RenderMenus(PCamera* camera, int clearImage);
  // The x of each entry on the legend line, left to right: the row of slots (a character's
  // width per character plus the spacing, the last without it) centred on x = 0.
  static void LayoutLegend(const PStringArray& entries, float* xs, int count);
  const PStringArray& GetOwnLegend() const { return m_ownLegend; }
  P3DText* GetLegendText() const { return m_legendText; }
  P3DText* GetHelpLineText() const { return m_helpLine; }
  PCamera* GetMenuCamera() const { return m_camera; }
  // The clock of the blocking warning in seconds; null: the system timer (tests).
  static void SetWarningClock(float (*clock)()) { s_warningClock = clock; }

  // The first menu of that name, or null.
  PMenu* GetMenuByName(const char* name) const;
  // Set up when it is not initialised, appended, owned by this helper and listened to.
  void AddMenu(PMenu* menu) { AddMenuNoListen(menu, 0); }
  // As AddMenu; the helper listens only when noListen is 0.
  void AddMenuNoListen(PMenu* menu, int noListen);
  // A new menu of that name, added; the helper deletes it with itself.
  PMenu* CreateMenu(const char* name);
  PBaseArray<PMenu>& GetMenus() { return m_menus; }
  PMenu* GetCurrentMenu() const { return m_currentMenu; }
  PMenu* GetPreviousMenu() const { return m_previousMenu; }
  const char* GetCurrentMenuName() const;
  // Switches to the menu of that name (none: closes the menus) when it is not the current one.
  void ChangeMenu(const char* name);
  void SwitchToMenu(PMenu* menu, int sound);
  void ChangeMenuTo(PMenu* menu, PMenu* returnMenu, int sound);
  // 0 while a current menu exists and is active.
  int IsFinished() const;
  // Closes the menu layer: help hidden, current menu deactivated and forgotten.
  void SetFinished();

  // The help line.
  void ShowHelp(const char* text);
  void HideHelp();
  const char* GetHelpText() const { return m_helpText.c_str(); }
  int GetHelpShown() const { return m_helpShown; }
  // The legend entries of the current menu (not owned), or none (the helper's own list).
  void SetLegendSource(PStringArray* entries);
  void ClearLegendSource();
  PStringArray* GetLegendSource() const { return m_legendSource; }
  int GetLegendShown() const { return m_legendShown; }

  // --- Dialogs ---
  // Whether the current menu is the hint dialog.
  int IsHintMenuActive() const { return m_currentMenu == &m_hint ? 1 : 0; }
  // One-button dialog by text keys, shown with that return menu and the switch sound; 0
  // when the dialog refused.
  int ShowHintMenu(const char* headKey, const char* messageKey, PDNode* target, const char* okEvent,
                   PMenu* returnMenu, const char* okTextKey);
  // Yes/no dialog by text keys ("no" highlighted), with that return menu and the sound.
  int ShowDialogMenu(const char* headKey, const char* messageKey, PDNode* target,
                     const char* yesEvent, const char* noEvent, PMenu* returnMenu,
                     const char* okText, const char* yesText, const char* noText);
  // Yes/no dialog from ready texts ("no" highlighted).
  int ShowDialogMenuWithTexts(const char* head, const char* message, PDNode* target,
                              const char* yesEvent, const char* noEvent, PMenu* returnMenu,
                              const char* okText, const char* yesText, const char* noText);
  // The OK dialog ("/global/menu_hint/ok") and the yes/no dialog ("/global/menu_hint/yes",
  // "/global/menu_hint/no"), with no return menu.
  int ShowHintMenuAndExit(const char* headKey, const char* messageKey, PDNode* target,
                          const char* okEvent);
  int ShowDialogMenuAndExit(const char* headKey, const char* messageKey, PDNode* target,
                            const char* yesEvent, const char* noEvent);
  // With a return name: ChangeMenuTo (menu, return menu, sound); else without return menu.
  void ChangeMenuByNames(const char* menuName, const char* returnMenuName);
  PMenuHint& GetHintMenu() { return m_hint; }
  PMenuWarning& GetWarning(int index) { return index == 0 ? m_warning : m_reportWarning; }
  int GetWarningShown(int index) const { return m_warningShown[index == 0 ? 0 : 1]; }
  // Warning panel 1 with the texts and the icon "none" (not blocking).
  void ShowWarning(const char* head, const char* message);
  // Warning panel 1's texts; both panels' icon; shown. For seconds > 0 it blocks: the menu
  // layer is drawn and presented until that much of the clock has passed.
  void ShowWarningTimed(const char* head, const char* message, float seconds, const char* icon);
  void ShowWarningByKeys(const char* headKey, const char* messageKey, float seconds,
                         const char* icon);
  void HideWarning() { m_warningShown[0] = 0; }
  // Once until ClearReportedWarning: panel 2 shows the texts (title "Warning..." without one).
  void ReportWarning(const char* head, const char* message);
  void ClearReportedWarning() { m_reported = 0; }
  void SetWarningIcon(const char* icon);

  // --- Interface sounds: each plays only when it exists and none of the five is playing ---
  void PlaySFXCursor() { PlayInterfaceSound(m_sfxCursor); }
  void PlaySFXSelect() { PlayInterfaceSound(m_sfxSelect); }
  void PlaySFXCancel() { PlayInterfaceSound(m_sfxCancel); }
  void PlaySFXNewScreen() { PlayInterfaceSound(m_sfxNewScreen); }
  void PlaySFXSlider() { PlayInterfaceSound(m_sfxSlider); }
  // Whether any of the five is playing.
  bool IsInterfaceSoundPlaying() const;
  PSoundFX* GetInterfaceSound(int index) const;

  // The active controller; controller 0 when it is not connected.
  PController* GetInputController() const;
  // The menu input record of the controller's slots (pointer mode: back and wheel only).
  PMenuInput BuildInput(PController* controller) const;
  int GetPointerMode() const { return m_pointerMode; }
  float GetTime() const { return m_time; }
  const char* GetLastEventName() const { return m_lastEvent.c_str(); }

  // 1 while less than the key-repeat interval has passed since the last accepted key; else
  // the helper's time becomes the last accepted key and 0. A new helper forgets the last key.
  int IsKeyRepeatBlocked();
  static void SetKeyPressingRate(float seconds) { s_keyRepeat = seconds; }
  static void RestoreDefaultKeyPressingRate() { s_keyRepeat = kDefaultKeyRepeat; }
  static float GetKeyPressingRate() { return s_keyRepeat; }
  // The time of the last accepted key (items give back a time a child's move used).
  static float GetLastKeyTime() { return s_lastKey; }
  static void SetLastKeyTime(float time) { s_lastKey = time; }
  // Default rate, no key accepted yet (tests).
  static void ResetKeyRepeat();

 private:
  void AppendMenuEntry(PMenu* menu) { AddMenu(menu); }
  void PlayInterfaceSound(PSoundFX* sound);
  // The legend and help 3D texts in their objects (once), and the own legend list.
  void CreateLineTexts();
  void DeleteLineTexts();
  // The helper's own camera, made on first use.
  PCamera* OwnCamera();
  void DrawLines(PCamera* camera);
  // Draws and presents the menu layer until the seconds have passed.
  void BlockForWarning(float seconds);
  void CreateInterfaceSounds();
  // Shows the hint dialog as the current menu with that return menu and the switch sound.
  void EnterHint(PMenu* returnMenu);

  static inline float s_keyRepeat = kDefaultKeyRepeat;
  static inline float (*s_warningClock)() = nullptr;
  static inline float s_lastKey = -1.0e9f;

  float m_time = 0.0f;
  PStringArray* m_legendSource = nullptr;
  int m_legendShown = 0;
  PMenu* m_currentMenu = nullptr;
  PMenu* m_previousMenu = nullptr;
  PBaseArray<PMenu> m_menus;
  PBaseArray<PMenu> m_ownMenus;
  PString m_lastEvent;
  PDNode* m_lastSender = nullptr;
  PString m_helpText;
  int m_helpShown = 0;
  int m_pointerMode = 0;
  PMenuHint m_hint;
  PMenuWarning m_warning;
  PMenuWarning m_reportWarning;
  int m_warningShown[2] = {0, 0};
  int m_reported = 0;
  int m_listensToSettings = 0;
  PSoundFX* m_sfxCursor = nullptr;
  PSoundFX* m_sfxSelect = nullptr;
  PSoundFX* m_sfxCancel = nullptr;
  PSoundFX* m_sfxNewScreen = nullptr;
  PSoundFX* m_sfxSlider = nullptr;
  float m_legendLineHeight = kLegendLineHeight;
  PStringArray m_ownLegend;
  PObject* m_legendObject = nullptr;
  P3DText* m_legendText = nullptr;
  PObject* m_helpObject = nullptr;
  P3DText* m_helpLine = nullptr;
  PObject* m_cameraObject = nullptr;
  PCamera* m_camera = nullptr;
};

// The menu helper of the current level, or null.
PMenuHelper* GetLevelMenuHelper();
// The level screens of the current level, or null.
PLevelScreens* GetCurrentLevelScreens();
