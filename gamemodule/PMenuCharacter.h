#pragma once
#include "core/PVector.h"
#include "engine/PStateMachine.h"

class PAniPlayer;
class PCamera;
class PCharacter;
class PMenu;
class POCharRef;

// The base of every menu and HUD: a state machine on a character that shows and hides it.
// Showing and hiding are transitions that play the character's "transitionIn" /
// "transitionOut" clips or fade the char ref and the menu's items over the fade time. On
// showing, the menu becomes the level's current menu; "shown" (190009) and "hidden" (190010)
// go to the listeners of event group 10018, above all the level location, which registers and
// activates the menu characters of its level. Missing pieces (player, clips, menu, character,
// level location) are skipped. Main thread only.
class PMenuCharacter : public PStateMachine {
  PNODE_CLASS(PMenuCharacter, PStateMachine)

 public:
  enum State { ENABLED = 0, DISABLED = 1, TRANSITION_IN = 2, TRANSITION_OUT = 3 };
  static constexpr int kMenuEventGroup = 10018;
  static constexpr int kEventEnabled = 190009;
  static constexpr int kEventDisabled = 190010;

  // The four states; activation enters DISABLED.
  PMenuCharacter();
  ~PMenuCharacter() override = default;

  // The base; stops listening to the menu and the animation player; unregisters from the
  // level location when it is owned by it.
  void FinalCleanup() override;
  // The node pass; character := group; registers with the level location when owned by it.
  void PreInitOnce(PDNode* group) override;
  // The script pass; the animation player and its transition clips; the start position;
  // activates itself unless the level location does.
  void PostInitOnce(PDNode* group) override;
  // Nothing while the loading screen fades in; the states, then the running transition.
  void FrameMove(float dt) override;
  // Finds or makes the menu and listens to it, then the state machine's activation.
  void OnActivate() override;
  void OnStateChanged() override;

  virtual void UpdateTransitionIn(float dt);
  virtual void UpdateTransitionOut(float dt);
  // True unless the state is DISABLED (also without a state).
  virtual bool IsShowing();
  // True when a dependency node of the character is a menu item.
  virtual bool HasMenuItems();
  virtual int IsOwnedByLevelLocation() { return 1; }

  // Starts showing (inactive: shows at activation).
  void Enable();
  // Starts hiding (inactive: stays hidden at activation).
  void Disable();
  bool IsEnabled() const;
  bool IsDisabled() const { return !IsEnabled(); }
  bool IsInTransition() const;
  // The fade-away factor (0 shown, 1 faded) of the char ref and of every item's look.
  void SetFade(float factor);
  // The char ref that shows the character, or null.
  POCharRef* GetRootObject() const;
  // The named object's 3D text shows the text key's text (its result) or the text literally
  // (0); 0 without a name, object or text.
  int SetText(const char* objectName, const char* text);
  // A menu item of that name is hidden; else an object of that name gets the flag.
  void HideElement(const char* name, int flag);
  // The animation player plays the clip once.
  void PlayClip(const char* clipName);

  PMenu* GetMenu() const { return m_menu; }
  PCharacter* GetCharacter() const { return m_character; }
  void SetFadeTime(float seconds) { m_fadeTime = seconds; }
  float GetFadeTime() const { return m_fadeTime; }
  void SetSwitchMenuOnShow(int on) { m_switchMenuOnShow = on; }
  void SetTransitionCamera(PCamera* camera, float blendTime) {
    m_transitionCamera = camera;
    m_blendTime = blendTime;
  }
  int HasTransitionInClip() const { return m_hasTransitionIn; }
  int HasTransitionOutClip() const { return m_hasTransitionOut; }
  const PVec3& GetStartPosition() const { return m_startPosition; }

 private:
  // The player plays the clip while its clip is the named one.
  bool IsPlayingClip(const char* name) const;
  float CurrentFade() const;

  PVec3 m_startPosition{0.0f, 0.0f, 0.0f};
  PCharacter* m_character = nullptr;
  PMenu* m_menu = nullptr;
  PCamera* m_transitionCamera = nullptr;
  float m_blendTime = 1.0f;
  PAniPlayer* m_aniPlayer = nullptr;
  float m_fadeTime = 0.3f;
  int m_hasTransitionIn = 0;
  int m_hasTransitionOut = 0;
  int m_switchMenuOnShow = 1;
};
