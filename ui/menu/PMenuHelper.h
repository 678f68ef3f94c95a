#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "ui/menu/PMenuInput.h"

class PController;
class PMenu;
class PSoundFX;

// The level's menu helper: it owns the list of the level's menus and knows the current one,
// turns the controller's menu slots into the menu input record each frame and hands it to
// the current menu, switches menus, keeps the help line and the legend source the current
// menu supplies, and paces held directions with the process-wide key repeat. Main thread
// only.
class PMenuHelper : public PBehaviour {
  PNODE_CLASS(PMenuHelper, PBehaviour)

 public:
  static constexpr float kDefaultKeyRepeat = 0.15f;

  PMenuHelper();
  ~PMenuHelper() override;

  // The behaviour's clean-up; the helper stops listening to its menus, which are cleaned up.
  void FinalCleanup() override;
  // Time, then (with a current menu) the input record to the current menu and its frame move;
  // without one the menu layer is finished.
  void FrameMove(float dt) override;
  // Remembers the last named event and its sender, then the behaviour's.
  void EventIn(const char* name, PDNode* sender) override;

  // Pointer mode from the settings, no current menu, initialised.
  void Init();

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

  // The active controller; controller 0 when it is not connected.
  PController* GetInputController() const;
  // The menu input record of the controller's slots (pointer mode: back and wheel only).
  PMenuInput BuildInput(PController* controller) const;
  int GetPointerMode() const { return m_pointerMode; }
  float GetTime() const { return m_time; }
  const char* GetLastEventName() const { return m_lastEvent.c_str(); }

  // 1 while less than the key-repeat interval has passed since the last accepted key; else
  // the helper's time becomes the last accepted key and 0.
  int IsKeyRepeatBlocked();
  static void SetKeyPressingRate(float seconds) { s_keyRepeat = seconds; }
  static void RestoreDefaultKeyPressingRate() { s_keyRepeat = kDefaultKeyRepeat; }
  static float GetKeyPressingRate() { return s_keyRepeat; }
  // The time of the last accepted key (items give back a time a child's move used).
  static float GetLastKeyTime() { return s_lastKey; }
  static void SetLastKeyTime(float time) { s_lastKey = time; }
  // Default rate, no key accepted yet (tests).
  static void ResetKeyRepeat();

  // --- Interface sounds ---
  enum SoundKind { kSoundCursor, kSoundSelect, kSoundCancel, kSoundNewScreen, kSoundSlider };
  static constexpr int kSoundKinds = 5;
  // The effect of a kind (not owned; null: none).
  void SetInterfaceSound(int kind, PSoundFX* sound);
  PSoundFX* GetInterfaceSound(int kind) const;
  // Plays the sound of the kind when it exists and none of the interface sounds is playing;
  // 1 when it started.
  int PlayInterfaceSound(int kind);
  void PlaySFXCursor() { PlayInterfaceSound(kSoundCursor); }
  void PlaySFXSelect() { PlayInterfaceSound(kSoundSelect); }
  void PlaySFXCancel() { PlayInterfaceSound(kSoundCancel); }
  void PlaySFXNewScreen() { PlayInterfaceSound(kSoundNewScreen); }
  void PlaySFXSlider() { PlayInterfaceSound(kSoundSlider); }

 private:
  void AppendMenuEntry(PMenu* menu) { AddMenu(menu); }

  static inline float s_keyRepeat = kDefaultKeyRepeat;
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
  PSoundFX* m_sounds[kSoundKinds] = {};
};

// The menu helper of the current level, or null.
PMenuHelper* GetLevelMenuHelper();
