/*
 * Runs two pop-ups, one showing texts picked by index and one describing cities, on a shared
 * helper that scales a background, types a text and moves a char ref. A request (ShowInfo or
 * ShowCity) records the wanted item, picks a switch from the current state and stores the text.
 * From then on FrameMove calls Step, which grows, types or shrinks and returns the next state,
 * while OnStateChanged calls Enter for the work done once per state. Replacing a shown item goes
 * out through TRANSITION_OUT and back in, because Step sees at the end of the shrink that an item
 * is still wanted.
 */
#include "game/frontend/PTextPopups.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/PNodeDescription.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/frontend/PFrontEndBrowsers.h"
#include "game/frontend/PMain.h"
#include "game/frontend/PSelectMenus.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PAnimatedTextToolTip) {
  static constexpr PClassDescription kDescription{.typeName = "AnimatedTextToolTip",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PAnimatedTextToolTip);

PNODE_DESCRIPTION(PKWMenuCityInfo) {
  static constexpr PClassDescription kDescription{.typeName = "KWMenuCityInfo",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PKWMenuCityInfo);

namespace {

// The four states of both pop-ups, named after their class.
void AddPopupStates(PStateMachine& machine, const char* prefix) {
  // The order must match PTextPopup::State, because its values are passed to SetStateIndex as
  // indices.
  for (const char* state : {"HIDDEN", "TRANSITION_IN", "DISPLAYED", "TRANSITION_OUT"}) {
    machine.AddState((std::string(prefix) + "::" + state).c_str());
  }
}

// The character a behaviour sits in: the group it was pre-initialised with, else its parent.
PCharacter* PopupOwner(PDNode* group, PDNode* self) {
  if (auto* character = dynamic_cast<PCharacter*>(group)) {
    return character;
  }
  return dynamic_cast<PCharacter*>(self->GetParent());
}

// The machine to that state; nothing for -1.
void SwitchTo(PStateMachine& machine, int state) {
  if (state >= 0) {
    machine.SetStateIndex(state);
  }
}

// Null without a resource master; PTextPopup::SetText takes that as no text, so the pop-up opens
// but types nothing.
const char* PopupTextOfKey(const char* key) {
  PRessourceMaster* texts = GetRessourceMaster();
  return texts != nullptr ? texts->GetText(key, 0) : nullptr;
}

}  // namespace

PDNode* FindObjectNear(PCharacter* character, const char* name) {
  if (character != nullptr) {
    if (PDNode* object = character->GetObjectByName(name)) {
      return object;
    }
    POCharRef* charRef = character->GetCharRef();
    // A character without a char ref gives a null layer here, and the search goes on to the level.
    if (auto* layer = dynamic_cast<PGroup*>(charRef != nullptr ? charRef->GetParent() : nullptr)) {
      if (PDNode* object = layer->GetObjectByName(name)) {
        return object;
      }
    }
  }
  PLevel* level = GetCurrentLevel();
  return level != nullptr ? level->GetObjectByName(name) : nullptr;
}

// --- The pop-up ---

void PTextPopup::FindParts(PCharacter* owner) {
  // A part that is missing stays null and is skipped wherever it is used, so the states still run
  // through without it.
  m_charRef = owner != nullptr ? owner->GetCharRef() : nullptr;
  auto* info =
      owner != nullptr ? dynamic_cast<PObject*>(owner->GetObjectByName("txtInfo")) : nullptr;
  m_infoText = info != nullptr ? dynamic_cast<P3DText*>(info->GetShape()) : nullptr;
  m_background = owner != nullptr ? dynamic_cast<PObject*>(owner->GetObjectByName("bg")) : nullptr;
}

void PTextPopup::SetScale(float scale) {
  // The scale is kept even without a background: Grow and Shrink measure their progress by it, and
  // the states would never advance if it stood still.
  m_scale = scale;
  if (m_background != nullptr) {
    m_background->SetScale(PVec3{scale, scale, scale});
  }
}

bool PTextPopup::Grow(float dt) {
  // Frame-rate independent: with dt 0.1 the scale goes from 0.001 to 0.351, 0.701 and then 1,
  // where the limit stops it and ends TRANSITION_IN.
  const float scale = std::min(1.0f, GetScale() + kGrowPerSecond * dt);
  SetScale(scale);
  return scale >= 1.0f;
}

bool PTextPopup::Shrink(float dt) {
  // The limit returns exactly kHiddenScale, so the comparison below is sure to become true.
  const float scale = std::max(kHiddenScale, GetScale() - kGrowPerSecond * dt);
  SetScale(scale);
  return scale <= kHiddenScale;
}

void PTextPopup::Type(float dt) {
  if (!m_hasText) {
    return;
  }
  m_typingTime += dt;
  if (m_typingTime <= kTypeSeconds) {
    return;
  }
  ++m_typed;
  // The surplus is carried over instead of dropped: with dt 0.004 the third frame reaches 0.012,
  // types one character and leaves 0.002 for the next.
  m_typingTime -= kTypeSeconds;
  if (m_infoText == nullptr) {
    return;
  }
  // The typed part grows with the text; no length limit.
  if (std::size_t(m_typed) < m_text.size()) {
    // For the text "Rome" a count of 2 shows "Ro_"; at 4 the other branch shows the whole word
    // without the cursor. The count may run past the length, hence a comparison by size.
    m_infoText->SetText((m_text.substr(0, std::size_t(m_typed)) + "_").c_str());
  } else {
    m_infoText->SetText(m_text.c_str());
  }
}

void PTextPopup::Hide() {
  if (m_charRef != nullptr) {
    m_charRef->SetVisible(0);
  }
  // This is also the scale from which the next Grow starts.
  SetScale(kHiddenScale);
}

void PTextPopup::Show(int place) {
  if (m_charRef == nullptr) {
    return;
  }
  m_charRef->SetVisible(1);
  // -1 and an index beyond the list both leave the char ref where it stands.
  if (place >= 0 && place < m_places.GetCount()) {
    m_charRef->SetPosition(m_places[place]->GetWorldPositionValue());
  }
  // Moving the char ref lays the character out afresh: the pop-up keeps its size.
  SetScale(m_scale);
}

void PTextPopup::ClearInfoText() {
  if (m_infoText != nullptr) {
    m_infoText->SetText("");
  }
}

void PTextPopup::RestartTyping() {
  m_typed = 0;
  m_typingTime = 0.0f;
}

void PTextPopup::SetText(const char* text) {
  // The flag keeps a null text apart from an empty one. The text is copied, and the typed count is
  // left alone: entering DISPLAYED restarts it.
  m_hasText = text != nullptr;
  m_text = text != nullptr ? text : "";
}

int PTextPopup::Step(int state, float dt, bool wanted) {
  switch (state) {
    case TRANSITION_IN:
      return Grow(dt) ? DISPLAYED : -1;
    case DISPLAYED:
      Type(dt);
      return -1;
    case TRANSITION_OUT:
      // Going back in only at the smallest scale means that the move to the new place happens
      // while the background is tiny.
      return Shrink(dt) ? (wanted ? TRANSITION_IN : HIDDEN) : -1;
    default:
      return -1;
  }
}

void PTextPopup::Enter(int state, int place) {
  switch (state) {
    case HIDDEN:
      Hide();
      break;
    case TRANSITION_IN:
      Show(place);
      // The old text must not stand on the growing background; typing begins in DISPLAYED.
      ClearInfoText();
      break;
    case DISPLAYED:
      RestartTyping();
      break;
    case TRANSITION_OUT:
      ClearInfoText();
      break;
    default:
      break;
  }
}

int PTextPopup::SwitchForItem(int state, bool lastShown) {
  switch (state) {
    case HIDDEN:
      return TRANSITION_IN;
    case TRANSITION_IN:
    case DISPLAYED:
      return TRANSITION_OUT;
    case TRANSITION_OUT:
      // An item called back while it shrinks grows again from its present scale. For another item
      // the shrink goes on, and Step starts the new one when it ends.
      return lastShown ? TRANSITION_IN : -1;
    default:
      return -1;
  }
}

int PTextPopup::SwitchForNone(int state) {
  // A hidden pop-up has nothing to close, and one already shrinking finishes by itself.
  return state == TRANSITION_IN || state == DISPLAYED ? TRANSITION_OUT : -1;
}

// --- The animated tooltip ---

PAnimatedTextToolTip::PAnimatedTextToolTip() {
  SetFrameMoveMode(2);
  AddPopupStates(*this, "PAnimatedTextToolTip");
}

PNode* PAnimatedTextToolTip::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

void PAnimatedTextToolTip::PreInitOnce(PDNode* group) {
  PStateMachine::PreInitOnce(group);
  m_owner = PopupOwner(group, this);
}

void PAnimatedTextToolTip::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  // PreInitOnce may have found neither a character group nor a character parent, so the owner is
  // looked up once more before its parts are needed.
  if (m_owner == nullptr) {
    m_owner = PopupOwner(group, this);
  }
  m_popup.FindParts(m_owner);
  SetActive(true);
  // Comes after FindParts, since entering HIDDEN hides the char ref and takes the scale from its
  // initial 1 down to kHiddenScale.
  SetStateIndex(HIDDEN);
}

void PAnimatedTextToolTip::AddPlace(PObject* place) {
  if (place != nullptr) {
    m_popup.GetPlaces().Add(place);
  }
}

void PAnimatedTextToolTip::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (m_current >= 0) {
    // Follows the request, so a new item counts as the last shown even while the old one is still
    // shrinking.
    m_lastShown = m_current;
  }
  SwitchTo(*this, m_popup.Step(GetStateIndex(), dt, m_current >= 0));
}

// With two places, index 5 is shown at place 1; with none the minimum is -1, which Show takes as
// no move.
void PAnimatedTextToolTip::OnStateChanged() {
  PStateMachine::OnStateChanged();
  // An index beyond the places shows at the last one; without places the pop-up stays.
  m_popup.Enter(GetStateIndex(), std::min(m_current, m_popup.GetPlaces().GetCount() - 1));
}

void PAnimatedTextToolTip::ShowInfo(int index) {
  // An item without a text key is none.
  if (index >= m_textKeys.GetCount()) {
    index = -1;
  }
  // Asking again for the same item must not restart its animation.
  if (index == m_current) {
    return;
  }
  // Set before the switch, because OnStateChanged reads it to choose the place.
  m_current = index;
  if (index < 0) {
    SwitchTo(*this, PTextPopup::SwitchForNone(GetStateIndex()));
    m_popup.SetText(nullptr);
    return;
  }
  SwitchTo(*this, PTextPopup::SwitchForItem(GetStateIndex(), index == m_lastShown));
  m_popup.SetText(PopupTextOfKey(m_textKeys[index].c_str()));
}

// --- The city info ---

PKWMenuCityInfo::PKWMenuCityInfo() {
  SetFrameMoveMode(2);
  AddPopupStates(*this, "PKWMenuCityInfo");
}

PNode* PKWMenuCityInfo::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

void PKWMenuCityInfo::PreInitOnce(PDNode* group) {
  PStateMachine::PreInitOnce(group);
  m_owner = PopupOwner(group, this);
}

bool PKWMenuCityInfo::FindPlaces() {
  PLevelLocation* location = GetLevelLocation();
  auto* main = dynamic_cast<PMain*>(location);
  PMenuCharacter* menu = main != nullptr ? main->GetCityMenu() : nullptr;
  // Used when the location is not a PMain or its city menu is not set.
  if (menu == nullptr && location != nullptr) {
    menu = location->GetMenuCharacterByType(PKWMenuCitySelect::s_typeId);
  }
  PCharacter* character = menu != nullptr ? menu->GetCharacter() : nullptr;
  POstrelMissionManager* missions = GetMissionManager();
  const int cities = missions != nullptr ? missions->GetCities().GetCount() : 0;
  PBaseArray<PObject>& places = m_popup.GetPlaces();
  // ShowCity may run this again after an unsuccessful try, so the list is rebuilt from empty.
  places.Clear();
  for (int i = 0; i < cities; ++i) {
    const std::string name = "infoPos" + std::to_string(i);
    // Places the city menu lacks may stand beside the pop-up.
    PDNode* node = character != nullptr ? character->GetObjectByName(name.c_str()) : nullptr;
    if (auto* place = dynamic_cast<PObject*>(
            node != nullptr ? node : FindObjectNear(m_owner, name.c_str()))) {
      places.Add(place);
    }
  }
  // False makes ShowCity search again on its next new city; a menu character alone is enough to
  // end the searching, even if it holds no places.
  return character != nullptr || !places.IsEmpty();
}

void PKWMenuCityInfo::PostInitOnce(PDNode* group) {
  PStateMachine::PostInitOnce(group);
  if (m_owner == nullptr) {
    m_owner = PopupOwner(group, this);
  }
  m_popup.FindParts(m_owner);
  m_placesFound = FindPlaces();
  SetActive(true);
  SetStateIndex(HIDDEN);
}

void PKWMenuCityInfo::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (m_current) {
    m_lastShown = m_current.Get();
  }
  SwitchTo(*this, m_popup.Step(GetStateIndex(), dt, bool(m_current)));
}

void PKWMenuCityInfo::OnStateChanged() {
  PStateMachine::OnStateChanged();
  // A city outside the campaign, or beyond the places, shows where the pop-up stands.
  int place = -1;
  auto* city = dynamic_cast<POstrelCity*>(m_current.Get());
  if (POstrelMissionManager* missions = GetMissionManager(); city != nullptr && missions) {
    place = missions->GetCities().IndexOf(city);
  }
  m_popup.Enter(GetStateIndex(), place);
}

void PKWMenuCityInfo::ShowCity(PNode* city) {
  if (city == m_current.Get()) {
    return;
  }
  // Set before the switch, because OnStateChanged looks up this city's index for the place.
  m_current = city;
  if (city == nullptr) {
    SwitchTo(*this, PTextPopup::SwitchForNone(GetStateIndex()));
    m_popup.SetText(nullptr);
    return;
  }
  if (!m_placesFound) {
    m_placesFound = FindPlaces();
  }
  SwitchTo(*this, PTextPopup::SwitchForItem(GetStateIndex(), city == m_lastShown.Get()));
  if (std::strcmp(city->GetName(), kTutorialCity) == 0) {
    // Overrides the switch just made and hides the pop-up at once, without shrinking. The city
    // stays current, and Step does nothing in HIDDEN, so it remains hidden until another city is
    // asked for.
    SetStateIndex(HIDDEN);
    return;
  }
  // A city named "rome" reads the key "/global/citySelect/romeText".
  const std::string key = std::string("/global/citySelect/") + city->GetName() + "Text";
  m_popup.SetText(PopupTextOfKey(key.c_str()));
}
