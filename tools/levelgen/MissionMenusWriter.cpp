/*
 * Builds three menu characters under a folder and hangs a char ref for each in the caller's layer.
 * Each menu's function gathers its buttons, texts and menu behaviour and hands them to
 * WriteKitMenu in one call. The store and the level select also share a list layout: the same
 * title, selected line, frames and slot count. One name constant ties a menu to its ref, serving
 * as both the character written and the file the ref loads.
 */
#include "tools/levelgen/MissionMenusWriter.h"

#include <vector>

#include "game/frontend/PKWMenuSpacebuckStore.h"
#include "game/frontend/PMenuCustomItemLevelSelect.h"
#include "game/frontend/PMenuHelp.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "tools/levelgen/WriterKit.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace citygen {

namespace {

// Sizes both the frames from KitListFrames and the list from KitList, so the two keep the same
// number of slots.
constexpr int kMenuListSlots = 3;
// Also the x of both "btnBack" buttons, so moving the list's frames moves them along.
constexpr float kMenuListX = 1.6f;

// The title, the selected entry's line and the list's frames.
std::vector<SKitText> MenuListTexts() {
  std::vector<SKitText> texts = {{"txtTitle", PVec3{-1.6f, 1.75f, 0.0f}, 1.2f},
                                 {"txtSelected", PVec3{-1.6f, -1.3f, 0.0f}, 0.7f}};
  for (const SKitText& frame : KitListFrames(kMenuListX, 1.35f, kMenuListSlots)) {
    texts.push_back(frame);
  }
  return texts;
}

// The help: the controls picture of each input below the platform switch, the page counter
// and the paging buttons beside "continue".
bool WriteHelp(const std::string& folder) {
  // The four controls pictures share one position because each hangs under the platform switch. No
  // list is passed, as the help pages through its content with the buttons.
  return WriteKitMenu(
      folder, kHelpCharacter,
      {{"btnPrev", "/global/help/prev", "prev", PVec3{-1.2f, -1.6f, 0.0f}},
       {"btnContinue", "/global/help/continue", "continue", PVec3{0.0f, -1.6f, 0.0f}},
       {"btnNext", "/global/help/next", "next", PVec3{1.2f, -1.6f, 0.0f}}},
      {{"txtTitle", PVec3{-1.5f, 1.75f, 0.0f}, 1.2f},
       {PMenuHelp::kPlatformSwitch, PVec3{0.0f, 0.4f, 0.0f}, 1.0f, "", "", true, "ObjSwitch"},
       {PMenuHelp::kControlsPC, PVec3{-1.5f, 0.0f, 0.0f}, 0.9f, "", PMenuHelp::kPlatformSwitch},
       {PMenuHelp::kControlsTouch, PVec3{-1.5f, 0.0f, 0.0f}, 0.9f, "", PMenuHelp::kPlatformSwitch},
       {PMenuHelp::kControlsConsole, PVec3{-1.5f, 0.0f, 0.0f}, 0.9f, "",
        PMenuHelp::kPlatformSwitch},
       {PMenuHelp::kControlsPad, PVec3{-1.5f, 0.0f, 0.0f}, 0.9f, "", PMenuHelp::kPlatformSwitch},
       {"txtBrowser", PVec3{1.9f, -1.2f, 0.0f}, 0.7f}},
      {}, PMenuHelp::CreateNamed("helpMenu"));
}

// The store: its list, the selected item's cost, the account, the basket and its buttons.
bool WriteStore(const std::string& folder) {
  // A fresh copy, so the store's extra lines do not reach the level select.
  std::vector<SKitText> texts = MenuListTexts();
  // Fills the left column between the shared lines: basket at -0.5, cost at -0.9, selected entry
  // at -1.3, with the button row below at -1.8.
  texts.push_back({"txtSelectedCost", PVec3{-1.6f, -0.9f, 0.0f}, 0.8f});
  texts.push_back({"txtCredits", PVec3{-1.6f, 1.3f, 0.0f}, 0.8f});
  texts.push_back({"txtBasket", PVec3{-1.6f, -0.5f, 0.0f}, 0.7f});
  auto* store = PKWMenuSpacebuckStore::CreateNamed("storeMenu");
  store->SetNextButton(0);
  store->SetTitle("/global/shopMenu/title");
  return WriteKitMenu(
      folder, kStoreCharacter,
      {{"btnAddItem", "/global/shopMenu/addItem", "addItem", PVec3{-1.2f, -1.8f, 0.0f}},
       {"btnRemoveItem", "/global/shopMenu/removeItem", "removeItem", PVec3{0.0f, -1.8f, 0.0f}},
       {"btnBuy", "/global/shopMenu/buy", "buy", PVec3{1.2f, -1.8f, 0.0f}},
       {"btnBack", "/global/shopMenu/cancel", "back", PVec3{kMenuListX, -0.9f, 0.0f}}},
      texts, {KitList(kMenuListSlots)}, store);
}

// The custom item levels: the list of the player's layouts and what to do with one.
bool WriteCustomItemLevels(const std::string& folder) {
  // Set up fully before WriteKitMenu receives it below; nothing touches the menu after that call.
  auto* menu = PMenuCustomItemLevelSelect::CreateNamed("customItemLevelMenu");
  menu->SetNextButton(0);
  menu->SetTitle("/global/customItemLevels/title");
  return WriteKitMenu(
      folder, kCustomItemLevelsCharacter,
      {{"btnPlay", "/global/customItemLevels/play", "play", PVec3{-1.8f, -1.8f, 0.0f}},
       {"btnEdit", "/global/customItemLevels/edit", "edit", PVec3{-0.6f, -1.8f, 0.0f}},
       {"btnCreate", "/global/customItemLevels/create", "create", PVec3{0.6f, -1.8f, 0.0f}},
       {"btnDelete", "/global/customItemLevels/delete", "Delete", PVec3{1.8f, -1.8f, 0.0f}},
       {"btnBack", "/global/customItemLevels/back", "back", PVec3{kMenuListX, -0.9f, 0.0f}}},
      MenuListTexts(), {KitList(kMenuListSlots)}, menu);
}

}  // namespace

bool WriteMissionMenus(const std::string& folder, PLayer* layer) {
  bool ok = WriteHelp(folder);
  // The write stands left of && so it runs even after an earlier failure: if the help fails, the
  // store and level select are still written and the result stays false.
  ok = WriteStore(folder) && ok;
  ok = WriteCustomItemLevels(folder) && ok;
  // The refs are added whether or not the writes succeeded. The layer must not be null, and saving
  // it is left to the caller.
  for (const char* name : {kHelpCharacter, kStoreCharacter, kCustomItemLevelsCharacter}) {
    POCharRef* charRef = POCharRef::CreateNamed(name);
    charRef->CreateFrame();
    charRef->SetPosition(PVec3{0.0f, 0.0f, 0.5f});
    charRef->SetCharFileName(name);
    layer->AddChild(charRef);
  }
  return ok;
}

}  // namespace citygen
