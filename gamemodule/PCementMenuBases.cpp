/*
 * Runs menus that show a borrowed list of nodes in a grid scroller, and moves an editor level
 * location into its menu state when a menu starts to show. PostInitOnce finds the scroller,
 * buttons and texts by name; until then those pointers are null and the methods that use them skip
 * that work. Entries carry their node's name, so an event or the scroller's selection is turned
 * back into a node by FindNode and passed to SetSelectedNode and, for a chosen entry, ChooseNode.
 * Buttons and keys both end in the OnNext and OnBack hooks, which subclasses fill in.
 */
#include "gamemodule/PCementMenuBases.h"

#include <cstring>

#include "engine/PEventParameter.h"
#include "engine/PNodeDescription.h"
#include "engine/game/PGameStateBase.h"
#include "engine/typenames/PTypeLists.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuInput.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"

PNODE_DESCRIPTION(PCementHUD) {
  static constexpr PClassDescription kDescription{.typeName = "CementHUD"};
};
PNODE_DEFINE(PCementHUD);

PNODE_DESCRIPTION(PCementMenu) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenu"};
};
PNODE_DEFINE(PCementMenu);

void PCementMenu::OnStateChanged() {
  PMenuCharacter::OnStateChanged();
  if (GetStateIndex() != TRANSITION_IN) {
    return;
  }
  // The type is identified by its name, so the location's own class need not be included; a
  // location of another type is left alone.
  static constexpr int kEditorLocation = PTypeIdOf("PCementLevelLocation");
  PLevelLocation* location = GetLevelLocation();
  if (location != nullptr && location->IsOfType(kEditorLocation)) {
    location->SetStateIndex(kLocationMenuState);
  }
}

PNODE_DESCRIPTION(PCementMenuNodeBrowser) {
  using T = PCementMenuNodeBrowser;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_title, &T::SetTitle>("Title").Listed(2),
      Attr::Bool<&T::GetNextButton, &T::SetNextButton>("NextButton").Listed(3),
      Attr::Bool<&T::GetBackButton, &T::SetBackButton>("BackButton").Listed(4),
  };
  static constexpr PClassDescription kDescription{.typeName = "CementMenuNodeBrowser",
                                                  .rows = kRows};
};
PNODE_DEFINE(PCementMenuNodeBrowser);

PNode* PCementMenuNodeBrowser::Clone(PNode* target) {
  return CloneWithValues(*this, target,
                         [](const PCementMenuNodeBrowser& self, PCementMenuNodeBrowser& copy) {
                           // The title goes through its setter so that a copy that already has a
                           // title text shows it. The flags are copied directly because their
                           // setters have already reduced them to 0 or 1.
                           copy.SetTitle(self.m_title.c_str());
                           copy.m_nextButton = self.m_nextButton;
                           copy.m_backButton = self.m_backButton;
                         });
}

PMenuItem* PCementMenuNodeBrowser::FindItem(const char* name) const { return FindNamedItem(name); }

void PCementMenuNodeBrowser::PostInitOnce(PDNode* group) {
  PCementMenu::PostInitOnce(group);
  PMenuItem* browser = FindItem("browser");
  // The type is checked before the cast. An item called "browser" of another type leaves m_browser
  // null, and Refill then does nothing.
  m_browser = browser != nullptr && browser->IsOfType(PMenuItemGridScroller::s_typeId)
                  ? static_cast<PMenuItemGridScroller*>(browser)
                  : nullptr;
  // A used button is the menu's item; an unused one is only an object of the character.
  const struct {
    // A reference, so the loop below writes straight into m_next and m_back.
    PMenuItem*& item;
    const char* name;
    int used;
  } buttons[] = {{m_next, "btnNext", m_nextButton}, {m_back, "btnBack", m_backButton}};
  for (const auto& b : buttons) {
    // An unused button keeps a null pointer, which makes IsUsable false and so blocks its keys in
    // FrameMove too. A used button that is not found takes the same hiding branch.
    b.item = b.used != 0 ? FindItem(b.name) : nullptr;
    if (b.item != nullptr) {
      b.item->SetVisible(1);
    } else {
      HideElement(b.name, 0);
    }
  }
  m_selectedText = FindText("txtSelected");
  m_titleText = FindText("txtTitle");
  // A title set before the texts were found could not be shown then, so it is shown now.
  RefreshTitle();
  // Refill comes last because it needs m_browser and calls hooks that may rely on the items found
  // above.
  if (RefillOnInit() != 0) {
    Refill();
  }
}

void PCementMenuNodeBrowser::SetTitle(const char* title) {
  m_title = title != nullptr ? title : "";
  if (m_titleText != nullptr) {
    RefreshTitle();
  }
}

// A title that exists as a text key is set as that key; another title is shown literally. An empty
// title leaves the text object untouched.
void PCementMenuNodeBrowser::RefreshTitle() {
  if (m_titleText == nullptr) {
    return;
  }
  PRessourceMaster* resources = GetRessourceMaster();
  if (resources != nullptr && !m_title.IsEmpty() && resources->IsTextKeyExisting(m_title.c_str())) {
    m_titleText->SetTextKey(m_title.c_str());
  } else if (!m_title.IsEmpty()) {
    m_titleText->SetText(m_title.c_str());
  }
}

void PCementMenuNodeBrowser::SetSelectedNode(PNode* node) {
  m_selected = node;
  if (m_selectedText != nullptr) {
    // The hook is also called with a null node when the selection is cleared, so overrides must
    // accept null.
    const char* text = GetSelectedText(node);
    m_selectedText->SetText(text != nullptr ? text : "");
  }
}

void PCementMenuNodeBrowser::ReleaseChosen() {
  if (m_chosen != nullptr && m_browser != nullptr) {
    m_browser->PressChild(-1);
  }
  // Forgotten even without a browser, so no pointer to an old button remains.
  m_chosen = nullptr;
}

// When selecting also chooses, a null node does nothing. Otherwise a non-null node does nothing
// here, as OnEvent handles the kept press after this call.
void PCementMenuNodeBrowser::ChooseNode(PNode* node) {
  if (ChoosesOnSelect() != 0) {
    if (node != nullptr) {
      OnNext();
    }
  } else if (node == nullptr) {
    ReleaseChosen();
  }
}

PNode* PCementMenuNodeBrowser::FindNode(const char* name) const {
  if (name == nullptr || name[0] == '\0' || m_nodes == nullptr) {
    return nullptr;
  }
  // Exact, case-sensitive comparison in list order. With two nodes of one name, both entries lead
  // to the first, so names should be unique within a list.
  for (PNode* node : *m_nodes) {
    if (node != nullptr && std::strcmp(node->GetName(), name) == 0) {
      return node;
    }
  }
  return nullptr;
}

void PCementMenuNodeBrowser::SelectNodeOfSelectedEntry() {
  // Without a browser the name is null, FindNode returns null and the selection is cleared.
  SetSelectedNode(FindNode(m_browser != nullptr ? m_browser->GetSelectedEntryName() : nullptr));
}

void PCementMenuNodeBrowser::Refill() {
  if (m_browser == nullptr) {
    return;
  }
  m_chosen = nullptr;  // the entry buttons show other entries now
  m_browser->ResetEntries();
  // Called once the old entries are gone and before the nodes are added, so a subclass can prepare
  // here.
  BeginRefill();
  if (m_nodes != nullptr) {
    for (int i = 0; i < m_nodes->GetCount(); ++i) {
      // Null nodes are skipped by AddNodeEntry, so entry positions can differ from list positions;
      // that is why lookups go by name.
      AddNodeEntry(m_nodes->GetAt(i));
    }
  }
  m_browser->RefreshItems();
}

void PCementMenuNodeBrowser::AddNodeEntry(PNode* node) {
  if (m_browser == nullptr || node == nullptr) {
    return;
  }
  const char* text = GetNodeText(node);
  m_browser->AddEntry(node->GetName(), text != nullptr ? text : "", nullptr, 0.0f, 0.0f, 1.0f, 1.0f,
                      1);
}

int PCementMenuNodeBrowser::UsesKeys() {
  PMainGroup* main = GetGlobalMainGroup();
  PGameStateBase* state = main != nullptr ? main->GetGameState() : nullptr;
  return state != nullptr && state->GetPlayingCementLevel() != 0 ? 1 : 0;
}

bool PCementMenuNodeBrowser::IsUsable(PMenuItem* button) {
  return button != nullptr && button->GetVisible() != 0 &&
         button->GetStateIndex() != PMenuItem::DISABLED;
}

void PCementMenuNodeBrowser::FrameMove(float dt) {
  PCementMenu::FrameMove(dt);
  if (UsesKeys() == 0) {
    return;
  }
  PControllerMaster* keys = GetControllerMaster();
  // Back is tested first and ends the frame's work, so Q and E pressed together only go back.
  if (IsUsable(m_back) && (keys->WasKeyPressed(kKeyQ) != 0 || keys->WasKeyPressed(kKeyPad4) != 0)) {
    OnBack();
    return;
  }
  if (IsUsable(m_next) && (keys->WasKeyPressed(kKeyE) != 0 || keys->WasKeyPressed(kKeyPad6) != 0)) {
    OnNext();
  }
}

int PCementMenuNodeBrowser::OnEvent(int groupId, int eventId, PDNode* sender,
                                    PEventParameter* parameter) {
  int result = 0;
  if (IsEnabled() != 0) {
    PStringEventParameter* text = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
    // An event without a string parameter gets an empty name, which matches neither button and
    // finds no node.
    const char* name = text != nullptr ? text->GetText() : "";
    switch (eventId) {
      case eHighlightChanged:
      case eCurrentItemChanged:
        SelectNodeOfSelectedEntry();
        break;
      case eButtonPressed:
        if (std::strcmp(name, "next") == 0) {
          OnNext();
          result = 1;
        } else if (std::strcmp(name, "back") == 0) {
          SetSelectedNode(nullptr);
          OnBack();
          result = 1;
        }
        break;
      case eScrollItemSelected: {
        PNode* node = FindNode(name);
        SetSelectedNode(node);
        ChooseNode(node);
        // A press is kept only when the two sizes multiply to at least 2 (2 by 1 qualifies, 1 by 1
        // does not), the input is not a pad and selecting does not already choose.
        if (m_browser != nullptr && m_browser->GetSizeX() * m_browser->GetSizeY() >= 2 &&
            GetControllerMaster()->GetInputControls() != PControllerMaster::kPad &&
            ChoosesOnSelect() == 0) {
          // The previous button is released before the new one is pressed, so one button at most
          // is held.
          ReleaseChosen();
          PMenuItem* button = m_browser->GetItemOfEntryIndex(m_browser->GetSelectedEntry());
          // PressChild takes a position among the browser's menu items, not an entry index. If the
          // entry has no button the position is -1 and m_chosen stays null.
          const int index = button != nullptr ? m_browser->GetMenuItems().IndexOf(button) : -1;
          if (index >= 0) {
            m_browser->PressChild(index);
            button->SetStateIndex(PMenuItem::PRESSED);
            m_chosen = button;
          }
        }
        break;
      }
      default:
        break;
    }
  }
  // The node's handler runs even when the menu is disabled or has handled the event, and a handled
  // press still returns 1 whatever it answers.
  const int passed = PDNode::OnEvent(groupId, eventId, sender, parameter);
  return result != 0 ? result : passed;
}
