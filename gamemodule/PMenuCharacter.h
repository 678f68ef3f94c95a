#pragma once
#include "core/PVector.h"
#include "engine/PStateMachine.h"

class P3DText;
class PAniPlayer;
class PCamera;
class PCharacter;
class PMenu;
class PMenuItem;
class POCharRef;

// The base of every menu and HUD: a state machine on a character that shows and hides it.
// Showing and hiding are transitions: the character plays its "transitionIn" and
// "transitionOut" clips or fades in and out over the fade time, and the looks of its menu's
// items fade with it. Starting to show makes its menu the level menu helper's current menu;
// "shown" and "hidden" go out as the menu events 190009 and 190010 to its listeners (the
// level location above all, which activates every menu character of a level together).
// Main thread only.
class PMenuCharacter : public PStateMachine {
  PNODE_CLASS(PMenuCharacter, PStateMachine)

 public:
  enum { ENABLED = 0, DISABLED = 1, TRANSITION_IN = 2, TRANSITION_OUT = 3 };
  static constexpr float kDefaultFadeTime = 0.3f;

  // The four states; activation enters DISABLED.
  PMenuCharacter();
  ~PMenuCharacter() override;

  // Stops listening to the menu and the player, leaves the level location.
  void FinalCleanup() override;
  // Character := group; registers with the level location when owned by it.
  void PreInitOnce(PDNode* group) override;
  // The player's clips, the start position; activates itself when not owned by the location.
  void PostInitOnce(PDNode* group) override;
  // Stands still while the loading screen fades in; else the states and the transitions.
  void FrameMove(float dt) override;
  // Finds or makes the menu and listens to it, then the machine's activation.
  void OnActivate() override;
  // Shows, hides and announces (see the .cpp).
  void OnStateChanged() override;

  virtual void UpdateTransitionIn(float dt);
  virtual void UpdateTransitionOut(float dt);
  // True when the state is not DISABLED (also without a state).
  virtual int IsShowing();
  // True when any dependency node of the character is a menu item.
  virtual int HasMenuItems();
  // 1: the level location registers and activates it.
  virtual int IsOwnedByLevelLocation() { return 1; }

  // Starts showing (inactive: only remembered for the activation).
  void Enable();
  // Starts hiding (inactive: only remembered).
  void Disable();
  int IsEnabled() const;
  int IsDisabled() const { return IsEnabled() != 0 ? 0 : 1; }
  int IsInTransition() const;
  // The fade-away factor (0 shown, 1 faded) on the char ref and the menu's item looks.
  void SetFade(float factor);
  // The char ref that shows the character, or null.
  POCharRef* GetRootObject() const;
  // The named object's 3D text shows the text of that key when it is one (1), else the text
  // as given (0); 0 without a name, an object or a shape.
  int SetText(const char* objectName, const char* text);
  // A menu item of that name is hidden; else the object of that name gets the flag.
  void HideElement(const char* name, int flag);
  // The character's menu item of that name, or null.
  PMenuItem* FindNamedItem(const char* name) const;
  // The 3D text shape of the character's object of that name, or null.
  P3DText* FindText(const char* name) const;
  void PlayClip(const char* clip);

  PMenu* GetMenu() const { return m_menu; }
  PCharacter* GetCharacter() const { return m_character; }
  // The character's animation player, or null.
  PAniPlayer* GetAniPlayer() const { return m_player; }
  void SetTransitionCamera(PCamera* camera, float seconds) {
    m_transitionCamera = camera;
    m_blendTime = seconds;
  }
  void SetFadeTime(float seconds) { m_fadeTime = seconds; }
  float GetFadeTime() const { return m_fadeTime; }
  void SetSwitchMenuOnShow(int flag) { m_switchMenuOnShow = flag; }
  int HasTransitionInClip() const { return m_hasInClip; }
  int HasTransitionOutClip() const { return m_hasOutClip; }
  const PVec3& GetStartPosition() const { return m_startPosition; }

 private:
  // The player plays that clip now.
  bool IsPlayingClip(const char* clip) const;
  float CurrentFade() const;

  PVec3 m_startPosition{0.0f, 0.0f, 0.0f};
  PCharacter* m_character = nullptr;
  PMenu* m_menu = nullptr;
  PCamera* m_transitionCamera = nullptr;
  float m_blendTime = 1.0f;
  PAniPlayer* m_player = nullptr;
  float m_fadeTime = kDefaultFadeTime;
  int m_hasInClip = 0;
  int m_hasOutClip = 0;
  int m_switchMenuOnShow = 1;
};
