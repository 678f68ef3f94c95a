#pragma once
#include <string>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class P3DText;
class PCharacter;
class PObject;
class POCharRef;

// The character's object of that name, else the one beside its char ref (in the layer that
// holds it), else the current level's; null when none has it.
PDNode* FindObjectNear(PCharacter* character, const char* name);

// The pop-up of a front-end character that an animated text behaviour drives: the char ref
// that shows the character, its background "bg" (uniform scale 0.001 hidden, 1 fully grown),
// its text "txtInfo" and the places the pop-up moves to. The text types in one character per
// 0.01 s behind a "_" cursor, never more than one character a frame. Main thread only.
class PTextPopup {
 public:
  // The states of the behaviours that drive a pop-up.
  enum State { HIDDEN = 0, TRANSITION_IN = 1, DISPLAYED = 2, TRANSITION_OUT = 3 };
  static constexpr float kGrowPerSecond = 3.5f;
  static constexpr float kHiddenScale = 0.001f;
  static constexpr float kTypeSeconds = 0.01f;

  // The character's char ref, "bg" and the shape of "txtInfo" (each null when missing).
  void FindParts(PCharacter* owner);
  // The background one frame larger (smaller); true once it is fully grown (shrunk).
  bool Grow(float dt);
  bool Shrink(float dt);
  // One frame of typing the current text into "txtInfo".
  void Type(float dt);
  // One frame in that state: the state to switch to (grown: DISPLAYED; shrunk: TRANSITION_IN
  // while an item is wanted, else HIDDEN), or -1.
  int Step(int state, float dt, bool wanted);
  // What entering the state does; TRANSITION_IN shows the pop-up at that place (-1: where it
  // stands).
  void Enter(int state, int place);
  // The switch that asking for an item (lastShown: the one shown last) or for none makes from
  // that state, or -1.
  static int SwitchForItem(int state, bool lastShown);
  static int SwitchForNone(int state);

  // The char ref hidden, the background at its hidden scale.
  void Hide();
  // The char ref shown and, for a place in the list, moved to that place's position.
  void Show(int place);
  void ClearInfoText();
  void RestartTyping();

  void SetText(const char* text);
  // The text being shown, or null.
  const char* GetText() const { return m_hasText ? m_text.c_str() : nullptr; }
  int GetTypedCount() const { return m_typed; }
  PBaseArray<PObject>& GetPlaces() { return m_places; }
  POCharRef* GetCharRef() const { return m_charRef; }
  PObject* GetBackground() const { return m_background; }
  P3DText* GetInfoText() const { return m_infoText; }
  // The background's scale as the pop-up last set it.
  float GetScale() const { return m_scale; }

 private:
  void SetScale(float scale);

  POCharRef* m_charRef = nullptr;
  PObject* m_background = nullptr;
  P3DText* m_infoText = nullptr;
  PBaseArray<PObject> m_places;  // borrowed
  std::string m_text;            // grows with the text
  bool m_hasText = false;
  float m_scale = 1.0f;
  float m_typingTime = 0.0f;
  int m_typed = 0;
};

// A pop-up that shows one of a list of texts (by key) at one of a list of places; the owner
// adds the keys and places. Asking for another item shrinks the pop-up and grows it again
// with the new text; asking for none shrinks it away. An index beyond the keys counts as none;
// an index beyond the places shows at the last place. Main thread only.
class PAnimatedTextToolTip : public PStateMachine {
  PNODE_CLASS(PAnimatedTextToolTip, PStateMachine)

 public:
  using enum PTextPopup::State;

  PAnimatedTextToolTip();
  PNode* Clone(PNode* target) override;
  void PreInitOnce(PDNode* group) override;
  // The owner character's parts; active and HIDDEN.
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  void OnStateChanged() override;

  // The item of that index (the text of its key), or none for a negative index.
  void ShowInfo(int index);

  void AddTextKey(const char* key) { m_textKeys.Add(key); }
  void AddPlace(PObject* place);
  PStringArray& GetTextKeys() { return m_textKeys; }
  int GetCurrentIndex() const { return m_current; }
  int GetLastShownIndex() const { return m_lastShown; }
  PTextPopup& GetPopup() { return m_popup; }

 private:
  PCharacter* m_owner = nullptr;
  PTextPopup m_popup;
  PStringArray m_textKeys;
  int m_current = -1;
  int m_lastShown = -1;
};

// The front end's city info: the description "/global/citySelect/<city>Text" of the city
// the city select shows, at that city's place ("infoPos<index>", one per city of the current
// campaign: the city menu's object, else the one beside this pop-up's char ref). The city
// "tutorial" never shows.
// Main thread only.
class PKWMenuCityInfo : public PStateMachine {
  PNODE_CLASS(PKWMenuCityInfo, PStateMachine)

 public:
  using enum PTextPopup::State;
  static constexpr const char* kTutorialCity = "tutorial";

  PKWMenuCityInfo();
  PNode* Clone(PNode* target) override;
  void PreInitOnce(PDNode* group) override;
  // The owner character's parts and the cities' places; active and HIDDEN.
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  void OnStateChanged() override;

  // The info of a city node of the current campaign, or none for null.
  void ShowCity(PNode* city);

  PNode* GetCurrentCity() const { return m_current.Get(); }
  PNode* GetLastShownCity() const { return m_lastShown.Get(); }
  PTextPopup& GetPopup() { return m_popup; }

 private:
  // "infoPos%d" of the city menu's character for each city of the campaign; false while the
  // front end knows no city menu yet.
  bool FindPlaces();

  PCharacter* m_owner = nullptr;
  PTextPopup m_popup;
  PNodeHandle<PNode> m_current;
  PNodeHandle<PNode> m_lastShown;
  bool m_placesFound = false;
};
