/*
 * Runs three small menus on top of PMenuCharacter: a cheat list, the save slot's buttons and the
 * rolling credits. The first two react to named events and then hand each event on to the base.
 * The credits are driven by state instead: PostInitOnce finds the roll, numbers the texts and
 * enables the menu, OnStateChanged starts and stops the roll, and FrameMove watches for its end or
 * the back button.
 */
#include "game/frontend/PFrontEndMenus.h"

#include <cstdio>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "engine/PNodeDescription.h"
#include "engine/PObjEnumerator.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "services/input/InputSwitches.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuItemGridScroller.h"

PNODE_PLAIN_DEFINE(POstrelCheatMenu, PMenuCharacter, "OstrelCheatMenu");

PNODE_PLAIN_DEFINE(PMenuSaveLoad, PMenuCharacter, "MenuSaveLoad");

PNODE_PLAIN_DEFINE(PMenuCredits, PMenuCharacter, "MenuCredits");

namespace {

bool Is(const char* name, const char* expected) {
  return name != nullptr && std::strcmp(name, expected) == 0;
}

// Null when the character, the named object or a text shape on it is missing, so callers need only
// one check.
P3DText* TextNamed(PCharacter* character, const char* name) {
  auto* object =
      character != nullptr ? dynamic_cast<PObject*>(character->GetObjectByName(name)) : nullptr;
  return object != nullptr ? dynamic_cast<P3DText*>(object->GetShape()) : nullptr;
}

}  // namespace

// --- Cheat menu ---

POstrelCheatMenu::POstrelCheatMenu() {
  // States are numbered in the order they are added: these three must follow the base's and keep
  // the order of the enum, which expects them at 4, 5 and 6.
  AddState("POstrelCheatMenu::CHAPTERMENU");
  AddState("POstrelCheatMenu::LEVELMENU");
  AddState("POstrelCheatMenu::LOCATIONSMENU");
  SetFrameMoveMode(kFrameMoveFirst2);
  SetFadeTime(0.0f);
}

void POstrelCheatMenu::PostInitOnce(PDNode* group) {
  PCharacter* character = dynamic_cast<PCharacter*>(group);
  m_list = character != nullptr ? dynamic_cast<PMenuItemGridScroller*>(
                                      character->GetDependencyNodeByName("questListScroller"))
                                : nullptr;
  if (m_list != nullptr) {
    m_list->RegisterEventListener(this);
  }
  m_infoText = TextNamed(character, "questInfoText");
  m_legend = TextNamed(character, "legend");
  PMenuCharacter::PostInitOnce(group);
}

void POstrelCheatMenu::EventIn(const char* name, PDNode* sender) {
  if (IsEnabled() != 0 && m_list != nullptr) {
    if (Is(name, "scrollitem_highlighted")) {
      const int index = m_list->GetHighlightedEntryIndex();
      const char* entry = m_list->GetEntryName(index);
      // A missing name is stored as "", so GetHighlightedName returns a valid string.
      m_highlighted = entry != nullptr ? entry : "";
    } else if (Is(name, "scrollitem_selected")) {
      const char* entry = m_list->GetSelectedEntryName();
      if (entry == nullptr || entry[0] == '\0') {
        Disable();
      }
    }
  }
  PMenuCharacter::EventIn(name, sender);
}

// --- Save and load ---

void PMenuSaveLoad::EventIn(const char* name, PDNode* sender) {
  // All three buttons work on slot 0. A nonzero result from the load or the new save closes the
  // menu; a delete leaves it open.
  PGameState* game = GetGameState();
  if (game != nullptr) {
    if (Is(name, "btn_load")) {
      if (game->LoadGame(0) != 0) {
        Disable();
      }
    } else if (Is(name, "btn_new")) {
      if (game->SaveNewGame(0) != 0) {
        Disable();
      }
    } else if (Is(name, "btn_del")) {
      game->DeleteSaveGame(0);
    }
  }
  PMenuCharacter::EventIn(name, sender);
}

// --- Credits ---

void PMenuCredits::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  PCharacter* character = GetCharacter();
  // Must be set before Enable below, because OnStateChanged does nothing while the roll is null.
  m_roll = character != nullptr ? dynamic_cast<PAniPlayer*>(character->GetChildByName("aniPlayer"))
                                : nullptr;
  m_texts = 0;
  auto* root = character != nullptr
                   ? dynamic_cast<PObject*>(character->GetObjectByName("animatedGroup"))
                   : nullptr;
  if (root != nullptr) {
    PObjEnumeratorOf<PObject> walk;
    walk.Start(root);
    while (PObject* object = walk.NextNode()) {
      if (auto* text = dynamic_cast<P3DText*>(object->GetShape())) {
        char key[48];
        // The counter steps after use: the first text gets "text00", the twelfth "text11", and
        // m_texts ends as the number of texts found.
        std::snprintf(key, sizeof key, "/global/menuCredits/text%02d", m_texts++);
        text->SetTextKey(key);
      }
    }
  }
  // The roll runs over the credits from their start.
  Enable();
}

void PMenuCredits::OnStateChanged() {
  PMenuCharacter::OnStateChanged();
  if (m_roll == nullptr) {
    return;
  }
  switch (GetStateIndex()) {
    case TRANSITION_IN:
      m_roll->Rewind();
      break;
    case ENABLED:
      m_roll->SetPlay(true);
      break;
    case DISABLED:
      m_roll->SetPlay(false);
      break;
    default:
      break;
  }
}

void PMenuCredits::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  // Tested after the base's FrameMove, so a state change made there already counts in this frame.
  if (GetStateIndex() != ENABLED) {
    return;
  }
  PController* controller = GetControllerMaster()->GetActiveController();
  const bool back = controller != nullptr && controller->WasButtonPressed(kBackButton) != 0;
  // A stopped roll means its end, which holds only because ENABLED started it in OnStateChanged.
  // Without a roll, the back button alone ends the credits.
  if (back || (m_roll != nullptr && !m_roll->GetPlay())) {
    if (back) {
      ConsumeButtonPress(kBackButton);
    }
    Disable();
    if (PLevelLocation* location = GetLevelLocation()) {
      location->SetStateIndex(kFinishState);
    }
  }
}
