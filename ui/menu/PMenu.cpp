/*
 * Runs one menu screen around its root item, the container. Input goes to the container first, and
 * what it leaves untaken can become a named key event for listeners. Activation and Refresh both
 * end by giving the helper the legend and the highlighted leaf's help, and SetCurrentItem gets
 * there through Refresh. Setup registers the menu on its container and AddChildMenu on each child;
 * FinalCleanup takes both back.
 */
#include "ui/menu/PMenu.h"

#include "engine/PEventParameter.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/PXMLNodeHandle.h"
#include "ui/menu/PMenuHelper.h"

PNODE_DESCRIPTION(PMenu) {
  using T = PMenu;
  static void SetCurrentItemNode(T & menu, PMenuItem * item) { menu.SetCurrentItem(item); }
  static void SetContextMenu(T & menu, PMenu * other) { menu.SetCurrentContextMenu(other); }
  static constexpr PClassRow kRows[] = {
      Attr::Node<&T::GetItemContainer>("ItemContainer"),
      Script::Action<&SetContextMenu>("SetCurrentContextMenu"),
      Script::Method<&T::GetCurrentContextMenu>("GetCurrentContextMenu"),
      Script::Action<&T::ShowLegend>("ShowLegend"),
      Script::Action<&T::HideLegend>("HideLegend"),
      Script::Action<&T::AddLegendEntry>("AddLegendEntry"),
      Script::Action<&T::ResetLegend>("ResetLegend"),
      Script::Method<&T::GetHighlightedItem>("GetHighlightedItem"),
      Script::Method<&T::GetHighlightedItemIndex>("GetHighlightedItemIndex"),
      Script::Action<&T::Refresh>("Refresh"),
      Script::Action<&T::AddMenuItem>("AddMenuItem"),
      Script::Method<&T::GetMenuItem>("GetMenuItem"),
      Script::Action<&SetCurrentItemNode>("SetCurrentItem"),
      Script::Method<&T::GetItemContainer>("GetItemContainer"),
      Script::Action<&T::Activate>("Activate"),
      Script::Action<&T::DeActivate>("DeActivate"),
      Script::Method<&T::GetCurrentLeafItem>("GetCurrentLeafItem"),
  };
  static constexpr PClassDescription kDescription{.typeName = "Menu", .rows = kRows};
};
PNODE_DEFINE(PMenu);

PMenu::PMenu() = default;

PMenu::~PMenu() { delete m_legend; }

void PMenu::FinalCleanup() {
  if (GetNodeState() == kCleanedUp) {
    return;
  }
  PBehaviour::FinalCleanup();
  // Children are only dropped as event sources here; they are neither cleaned up nor deleted.
  for (PMenu* child : m_childMenus) {
    child->DeregisterEventListener(this);
    child->DeregisterEventGroupListener(kMenuEventGroup, this);
  }
  // The menu stops listening before the container is cleaned up, so nothing the container throws
  // on its way down comes back through these registrations.
  m_container.DeregisterEventListener(this);
  m_container.DeregisterEventGroupListener(kMenuEventGroup, this);
  m_container.FinalCleanup();
  ResetLegend();
}

void PMenu::Setup() {
  SetActive(false);
  PBehaviour::InitOnce(nullptr);
  m_container.RegisterEventListener(this);
  m_container.RegisterEventGroupListener(kMenuEventGroup, this);
  PString name;
  // A menu named "Options" gets a container named "OptionsContainer".
  name.Format("%sContainer", GetName());
  m_container.SetName(name.c_str());
  m_container.AttachToMenu(this);
}

void PMenu::ResetHighlight() { m_container.HighlightFirstAvailable(); }

int PMenu::HandleInput(const PMenuInput& input, float dt) {
  if (!GetActive() || m_inputBlocked != 0) {
    return 0;
  }
  PMenuItem* result = m_container.HandleInput(input, dt);
  if (result != nullptr) {
    if (result != m_currentItem) {
      SetCurrentItem(result);
    }
    return 1;
  }
  // Only the menu's own helper is asked about key repeat; without one the event goes out at once.
  if (input.flags != 0 && (m_helper == nullptr || m_helper->IsKeyRepeatBlocked() == 0)) {
    return ThrowKeyEvent(input);
  }
  // Reached with no flags set or while the helper blocks the repeat: the input counts as taken
  // although nothing was thrown.
  return 1;
}

int PMenu::ThrowKeyEvent(const PMenuInput& input) {
  struct Pair {
    int first;
    int second;
    const char* firstKey;
    const char* secondKey;
  };
  static constexpr Pair kPairs[] = {
      {PMenuInput::kConfirm, PMenuInput::kSkip, "key_confirm", "key_skip"},
      {PMenuInput::kBack, PMenuInput::kStart, "back", "key_start"},
      {PMenuInput::kGameStart, PMenuInput::kSelect, "key_game_start", "key_select"},
      {PMenuInput::kLeft, PMenuInput::kRight, "key_left", "key_right"},
      {PMenuInput::kUp, PMenuInput::kDown, "key_up", "key_down"},
  };
  // One event at most per call, and the table order decides: with kBack and kLeft both set, "back"
  // goes out and the left key is dropped. Within a pair the first flag wins, so confirm with skip
  // gives "key_confirm".
  for (const Pair& pair : kPairs) {
    if ((input.flags & (pair.first | pair.second)) != 0) {
      PStringEventParameter parameter((input.flags & pair.first) != 0 ? pair.firstKey
                                                                      : pair.secondKey);
      ThrowEventId(kMenuEventGroup, eButtonPressed, this, &parameter);
      return 1;
    }
  }
  return 0;
}

void PMenu::SetCurrentItem(PMenuItem* item) {
  if (item == m_currentItem) {
    return;
  }
  if (m_currentItem != nullptr) {
    m_currentItem->SetHighlighted(0);
  }
  m_currentItem = item;
  if (item != nullptr) {
    item->SetHighlighted(1);
    // On an active menu this reads the highlighted leaf back from the container, so m_currentItem
    // can end up as another item than the one passed in; the event below still carries the passed
    // one.
    Refresh();
    EventIn("setCurrentItem", item);
  }
}

void PMenu::Refresh() {
  // An inactive menu must not replace the legend and help of the one showing; OnActivate passes
  // its own later.
  if (!GetActive()) {
    return;
  }
  m_container.SetHighlighted(1);
  m_currentItem = m_container.GetHighlightedLeafMenuItem();
  PassLegendAndHelp();
}

void PMenu::PassLegendAndHelp() {
  PMenuHelper* helper = m_helper != nullptr ? m_helper : GetLevelMenuHelper();
  if (helper == nullptr) {
    return;
  }
  if (m_showLegend != 0) {
    helper->SetLegendSource(m_legend);
  } else {
    helper->ClearLegendSource();
  }
  ShowCurrentHelp();
}

void PMenu::ShowCurrentHelp() {
  PMenuHelper* helper = m_helper != nullptr ? m_helper : GetLevelMenuHelper();
  if (helper == nullptr) {
    return;
  }
  if (m_currentItem != nullptr) {
    // The local string keeps the text alive while ShowHelp reads it.
    const PString help = m_currentItem->GetHelpText();
    helper->ShowHelp(help.c_str());
  } else {
    helper->HideHelp();
  }
}

bool PMenu::FindTextNode(PXMLNodeHandle& out) const {
  return GetRessourceMaster()->FindTextNode(GetName(), out);
}

void PMenu::OnActivate() {
  PBehaviour::OnActivate();
  m_container.MenuActivated();
  if (GetSettings()->GetUseGamePad() != 0) {
    m_container.SetHighlighted(1);
  }
  GetScript().CallMethod("Activate");
  // Read after the script's "Activate", so a highlight chosen there decides the help that is
  // shown.
  m_currentItem = m_container.GetHighlightedLeafMenuItem();
  PassLegendAndHelp();
}

void PMenu::OnDeactivate() {
  PBehaviour::OnDeactivate();
  m_container.MenuDeactivated();
  PMenuHelper* helper = m_helper != nullptr ? m_helper : GetLevelMenuHelper();
  if (helper != nullptr) {
    helper->ClearLegendSource();
    helper->HideHelp();
  }
  GetScript().CallMethod("Deactivate");
}

void PMenu::FrameMove(float dt) {
  if (!GetActive()) {
    return;
  }
  GetScript().CallFloatMethod("FrameMove", dt);
  m_container.FrameMove(dt);
}

void PMenu::AddLegendEntry(const char* text) {
  if (text == nullptr) {
    return;
  }
  if (m_legend == nullptr) {
    m_legend = new PStringArray;
  }
  PXMLNodeHandle legends;
  const char* found = nullptr;
  if (GetRessourceMaster()->GlobalTexts().FindPath("legends", legends)) {
    found = legends.GetText(text);
  }
  // A key with no entry under "legends", or with an empty one, is added as it stands, so the
  // legend line is never blank for want of a text.
  m_legend->Add(found != nullptr && found[0] != '\0' ? found : text);
}

void PMenu::ResetLegend() {
  delete m_legend;
  // Null again, so the next AddLegendEntry starts a new array and the destructor has nothing left
  // to delete.
  m_legend = nullptr;
}

void PMenu::AddChildMenu(PMenu* menu) {
  if (menu == nullptr) {
    return;
  }
  menu->RegisterEventListener(this);
  menu->RegisterEventGroupListener(kMenuEventGroup, this);
  if (PMenuHelper* helper = m_helper != nullptr ? m_helper : GetLevelMenuHelper()) {
    helper->AddMenuNoListen(menu, 1);
  }
  m_childMenus.Add(menu);
}

PMenu* PMenu::GetActiveChildMenu() {
  // If several children are active, the first in the list is returned.
  for (PMenu* child : m_childMenus) {
    if (child->GetActive()) {
      return child;
    }
  }
  return nullptr;
}
