/*
 * Writes three in-game item menus, the item button, the radial menu and the touch toolbar, as
 * packed kit menus and places them on the screen layer. Each menu is laid out around its own
 * origin, and WriteItemHuds then sets where that origin stands through the position of the char
 * ref. The scroller menus pair a grid with one named text frame per cell, so the grid size and the
 * frame names have to stay in step.
 */
#include "tools/levelgen/ItemHudsWriter.h"

#include <cmath>
#include <string>
#include <vector>

#include "game/frontend/PHUDItemTouch.h"
#include "game/frontend/PItemHUDs.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "tools/levelgen/WriterKit.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace citygen {

namespace {

constexpr const char* kStyle = "menuButton";
constexpr float kRadialRadius = 0.9f;
// Sets the scroller's columns, the frame names and the frame positions alike.
constexpr int kToolbarSlots = 6;

PMenuItemGridScroller* Scroller(const char* name, int columns, int rows) {
  auto* scroller = PMenuItemGridScroller::CreateNamed(name);
  scroller->SetSizeX(columns);
  scroller->SetSizeY(rows);
  scroller->SetStyleName(kStyle);
  return scroller;
}

void AddCharRef(PLayer* layer, const char* name, const PVec3& at) {
  POCharRef* charRef = POCharRef::CreateNamed(name);
  charRef->CreateFrame();
  charRef->SetPosition(at);
  charRef->SetCharFileName(name);
  layer->AddChild(charRef);
}

// The item button at the bottom right with the hint over it, the pause button beside it.
bool WriteItemHud(const std::string& folder) {
  // The item button sits at the menu's origin, so the char ref's position is the button's own; the
  // pause button and the hint are offsets from it.
  return WriteKitMenu(
      folder, kItemHudCharacter,
      {{PHUDItem::kItemButton, "", "item_selected", PVec3{0.0f, 0.0f, 0.0f}},
       {PHUDItem::kPauseButton, "", "pause", PVec3{-1.0f, 0.0f, 0.0f}}},
      {{PHUDItem::kHelpText, PVec3{-0.6f, 0.5f, 0.0f}, 0.8f, "/global/HUDItem/openInventory"}}, {},
      PHUDItem::CreateNamed("hudItemMenu"));
}

// The radial menu: its entries on a circle around the centre, the info of the highlighted
// entry under it.
bool WriteRadialMenu(const std::string& folder) {
  auto* scroller = Scroller(PRadialMenuHUD::kScrollerName, kRadialColumns, kRadialRows);
  scroller->SetRadialMenuEnabled(1);
  auto* infos = PMenuItem::CreateNamed("contextInfos");
  std::vector<SKitText> texts = {{"radialCentre", PVec3{0.0f, 0.0f, 0.0f}, 1.0f, "", "", true}};
  std::vector<std::string> names;
  const int slots = kRadialColumns * kRadialRows;
  for (int i = 0; i < slots; ++i) {
    // All names are built before the first c_str() is taken below, since a push_back that
    // reallocates would move the strings and leave earlier pointers dangling.
    names.push_back(std::string(PRadialMenuHUD::kScrollerName) + std::to_string(i));
  }
  for (int i = 0; i < slots; ++i) {
    // From the top, clockwise.
    const float angle = 6.2831853f * float(i) / float(slots);
    // Sine goes to x and cosine to y, which puts entry 0 at (0, 0.9) and an entry a quarter of the
    // way round at (0.9, 0).
    texts.push_back({names[std::size_t(i)].c_str(),
                     PVec3{kRadialRadius * std::sin(angle), kRadialRadius * std::cos(angle), 0.0f},
                     1.0f, "", "", true});
  }
  texts.push_back({"contextName", PVec3{-0.8f, -1.3f, 0.0f}, 1.0f});
  texts.push_back({"contextCountInfo", PVec3{-0.8f, -1.55f, 0.0f}, 0.8f});
  texts.push_back({"contextInfo", PVec3{-0.8f, -1.8f, 0.0f}, 0.7f});
  return WriteKitMenu(folder, kRadialMenuCharacter, {}, texts, {scroller, infos},
                      PRadialMenuHUD::CreateNamed("radialMenuHUD"));
}

// The touch toolbar: a row of buttons along the bottom of the screen.
bool WriteItemToolbar(const std::string& folder) {
  std::vector<std::string> names;
  for (int i = 0; i < kToolbarSlots; ++i) {
    names.push_back(std::string(PHUDItemTouch::kScrollerName) + std::to_string(i));
  }
  // names is complete by now and outlives the WriteKitMenu call, so the pointers taken from it
  // stay valid.
  std::vector<SKitText> texts;
  for (int i = 0; i < kToolbarSlots; ++i) {
    // Slots run to the right from the origin in steps of 0.5, the sixth at x = 2.5; with the char
    // ref at -1.4 the row spans -1.4 to 1.1.
    texts.push_back(
        {names[std::size_t(i)].c_str(), PVec3{0.5f * float(i), 0.0f, 0.0f}, 1.0f, "", "", true});
  }
  texts.push_back({PHUDItemTouch::kHelpText, PVec3{0.0f, 0.4f, 0.0f}, 0.8f});
  return WriteKitMenu(folder, kItemToolbarCharacter, {}, texts,
                      {Scroller(PHUDItemTouch::kScrollerName, kToolbarSlots, 1)},
                      PHUDItemTouch::CreateNamed("hudItemTouchMenu"));
}

}  // namespace

bool WriteItemHuds(const std::string& folder, PLayer* screenLayer) {
  bool ok = WriteItemHud(folder);
  // Each writer is called before ok is tested, so one failed menu does not keep the others from
  // being written.
  ok = WriteRadialMenu(folder) && ok;
  ok = WriteItemToolbar(folder) && ok;
  // The refs are added whatever ok holds, and the layer itself is not written here, so that
  // remains for the caller to do afterwards.
  AddCharRef(screenLayer, kItemHudCharacter, PVec3{2.2f, -1.6f, 0.5f});
  AddCharRef(screenLayer, kRadialMenuCharacter, PVec3{0.0f, 0.2f, 0.4f});
  AddCharRef(screenLayer, kItemToolbarCharacter, PVec3{-1.4f, -1.7f, 0.5f});
  return ok;
}

}  // namespace citygen
