/*
 * Builds the level editor's gadgets and menus and writes them under the data root. The gadget half
 * makes two models, four entity files, a category of character definitions and the attribute lists
 * that say which values can be edited and in what range. These pieces refer to each other by name
 * only, so entity and behaviour names come from the shared constants. The menu half assembles
 * buttons, texts and item nodes in memory, hands them to WriteKitMenu, and adds one char ref per
 * menu to the screen layer. Writers that return bool carry on after a failed file and report false
 * at the end.
 */
#include "tools/levelgen/CementCreateWriter.h"

#include <tinyxml.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/PCementBrowsers.h"
#include "editor/PCementDefs.h"
#include "editor/PCementHUDs.h"
#include "editor/PCementMenus.h"
#include "engine/PNodeFactory.h"
#include "engine/PXmlNodes.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PCementAttribute.h"
#include "scene/level/PLayer.h"
#include "tools/levelgen/WriterKit.h"
#include "ui/menu/PMenuItemAttrEditor.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace citygen {

namespace {

// The x shared by the list slots and page buttons in both the plain list menus and the level
// browser, so changing it moves the column in both. The level browser's back button has its own x.
constexpr float kCementListX = 2.3f;
// The names of the item types, in their order, as the item box's choice offers them; the
// types a box cannot hold are skipped by the row.
constexpr const char* kGadgetItemTypes[] = {
    "OilSplash",   "Nails",       "UNSUPPORTED", "UNSUPPORTED", "ExplosiveBarrel",
    "UNSUPPORTED", "UNSUPPORTED", "UNSUPPORTED", "UNSUPPORTED", "EarthquakeBomb"};

// Saves one entity as its own XML file, named after the entity. The path is joined without a
// separator, so dataRoot has to end with one.
bool SaveGadgetEntity(const std::string& dataRoot, const char* name, TiXmlElement& entity) {
  const std::string path = dataRoot + "resources/entities/" + name + ".xml";
  // The overload with an error code does not throw. Its result is not looked at, because a folder
  // that could not be made shows up as SaveFile returning false below.
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  // TinyXML inserts a copy, so the document and the caller's element are freed independently.
  document.InsertEndChild(entity);
  return document.SaveFile(path.c_str());
}

// A behaviour element of the entity with its values.
TiXmlElement GadgetBehaviour(const char* type, const char* name,
                             std::initializer_list<std::pair<const char*, const char*>> values) {
  // The name and type become XML attributes, while each value becomes a child element with text.
  // The large box, for example, gives a node named itemBox of type ItemBox holding NumItems with
  // the text 3.
  TiXmlElement node("node");
  node.SetAttribute("name", name);
  node.SetAttribute("type", type);
  for (const auto& [attribute, value] : values) {
    TiXmlElement element(attribute);
    element.InsertEndChild(TiXmlText(value));
    node.InsertEndChild(element);
  }
  return node;
}

// Both pointers may be null, and the matching section is then left out: a base entity has no
// ExtendedEntityNames, and one that only inherits has no InternalBehaviours. The behaviour is
// copied in, so the caller keeps its own.
TiXmlElement GadgetEntity(const char* name, const char* extends, const TiXmlElement* internal) {
  TiXmlElement entity("entity");
  entity.SetAttribute("name", name);
  if (extends != nullptr) {
    TiXmlElement names("ExtendedEntityNames");
    PStringArray list;
    list.Add(extends);
    WriteStringArrayToElement(&names, list);
    entity.InsertEndChild(names);
  }
  if (internal != nullptr) {
    TiXmlElement behaviours("InternalBehaviours");
    behaviours.InsertEndChild(*internal);
    entity.InsertEndChild(behaviours);
  }
  return entity;
}

// The one name serves three times: as the record's name, as the attribute it edits and as the end
// of the help text key. NumItems gives "/global/cement/attributeDesc/NumItems", so a new attribute
// also needs a text under that key. The behaviour has to be the name given to GadgetBehaviour, not
// its type.
PCementAttribute* AttributeRecord(const char* name, const char* behaviour, float step, float low,
                                  float high) {
  auto* record = PCementAttribute::CreateNamed(name);
  record->SetBehaviourName(behaviour);
  record->SetAttributeName(name);
  record->SetStepping(step);
  record->SetMinValue(low);
  record->SetMaxValue(high);
  record->SetHelpText((std::string("/global/cement/attributeDesc/") + name).c_str());
  return record;
}

// The list is named after the entity it belongs to, and the records are added in the order given.
PCementEntityAttributes* AttributeList(const char* entity,
                                       std::initializer_list<PCementAttribute*> records) {
  auto* list = PCementEntityAttributes::CreateNamed(entity);
  for (PCementAttribute* record : records) {
    list->AddCementAttribute(record);
  }
  return list;
}

// A list menu: the title, the selected entry's line, three slots of the list "browser" with
// its page buttons, back and next, and the rows when given.
bool WriteCementListMenu(const std::string& dataRoot, const char* name,
                         PCementMenuNodeBrowser* menu, const char* title, int rows) {
  menu->SetTitle(title);
  // The texts below are named after this scroller: its name with Up, Down or a slot number added.
  // Renaming it, or changing its size of 1 by 3, means changing those entries too.
  auto* browser = PMenuItemGridScroller::CreateNamed("browser");
  browser->SetSizeX(1);
  browser->SetSizeY(3);
  browser->SetStyleName("menuButton");
  browser->SetButtonStyleUp("menuButton");
  browser->SetButtonStyleDown("menuButton");
  std::vector<PDNode*> items{browser};
  std::vector<SKitText> texts = {{"txtTitle", PVec3{1.7f, 1.75f, 0.0f}, 1.2f},
                                 {"txtSelected", PVec3{-2.2f, -1.2f, 0.0f}, 0.7f},
                                 {"browserUp", PVec3{kCementListX, 1.35f, 0.0f}, 0.0f},
                                 {"browser0", PVec3{kCementListX, 0.9f, 0.0f}, 0.0f},
                                 {"browser1", PVec3{kCementListX, 0.45f, 0.0f}, 0.0f},
                                 {"browser2", PVec3{kCementListX, 0.0f, 0.0f}, 0.0f},
                                 {"browserDown", PVec3{kCementListX, -0.4f, 0.0f}, 0.0f}};
  // Only two row names exist, so rows must be from 0 to 2; a larger count would read past the
  // array.
  static const char* const kRows[] = {"attrEditor0", "attrEditor1"};
  for (int i = 0; i < rows; ++i) {
    // Rows go downwards in steps of 0.55: the first is at y 0.6, the second at 0.05. The text
    // entry and the attribute editor item made next carry the same name.
    texts.push_back({kRows[i], PVec3{-0.6f, 0.6f - 0.55f * float(i), 0.0f}, 0.0f, "", "", true});
    auto* row = PMenuItemAttrEditor::CreateNamed(kRows[i]);
    row->SetStyleName(kCementAttrRowStyle);
    items.push_back(row);
  }
  return WriteKitMenu(
      dataRoot, name,
      {{"btnNext", "/global/cement/browser/next", "next", PVec3{kCementListX, -0.9f, 0.0f}},
       {"btnBack", "/global/cement/browser/back", "back", PVec3{kCementListX, -1.4f, 0.0f}}},
      texts, items, menu);
}

// The char ref of a menu of the screen layer, in front of the view.
void AddCementMenuRef(PLayer* screenLayer, const char* name) {
  POCharRef* charRef = POCharRef::CreateNamed(name);
  charRef->CreateFrame();
  // The name is both the node's own and that of its character file, so it has to equal the name
  // the menu was written under.
  charRef->SetCharFileName(name);
  charRef->SetPosition(PVec3{0.0f, 0.0f, 0.3f});
  screenLayer->AddChild(charRef);
}

// The tools HUD along the top of the view: the tool list, five option buttons and the command
// buttons in two rows, the tooltip line under them.
bool WriteCementToolsHUD(const std::string& dataRoot) {
  // One row of kCementToolSlots columns. As in the list menus, the slot and page button texts take
  // the scroller's name as their prefix.
  auto* list = PMenuItemGridScroller::CreateNamed("toolsSelector");
  list->SetSizeX(kCementToolSlots);
  list->SetSizeY(1);
  list->SetStyleName("menuButton");
  list->SetButtonStyleUp("menuButton");
  list->SetButtonStyleDown("menuButton");
  std::vector<SKitText> texts = {{"txtToolTip", PVec3{-2.9f, 1.05f, 0.0f}, 0.45f},
                                 {"txtSelected", PVec3{-2.9f, 0.85f, 0.0f}, 0.45f},
                                 {"toolsSelectorUp", PVec3{-3.1f, 1.75f, 0.0f}, 0.0f},
                                 {"toolsSelectorDown", PVec3{3.1f, 1.75f, 0.0f}, 0.0f}};
  // The array is sized by the constant but filled by hand. Raising kCementToolSlots without adding
  // names leaves null entries that the loop below would use; lowering it stops the build.
  static const char* const kSlots[kCementToolSlots] = {
      "toolsSelector0", "toolsSelector1", "toolsSelector2", "toolsSelector3",
      "toolsSelector4", "toolsSelector5", "toolsSelector6", "toolsSelector7"};
  for (int i = 0; i < kCementToolSlots; ++i) {
    // With eight slots x runs from -2.8 to 2.8, which just fits between the page buttons at -3.1
    // and 3.1. More slots need a smaller step.
    texts.push_back({kSlots[i], PVec3{-2.8f + 0.8f * float(i), 1.75f, 0.0f}, 0.0f});
  }
  std::vector<SKitButton> buttons;
  static const char* const kOptions[] = {"toolOptionsButton0", "toolOptionsButton1",
                                         "toolOptionsButton2", "toolOptionsButton3",
                                         "toolOptionsButton4"};
  static const char* const kOptionEvents[] = {"option0", "option1", "option2", "option3",
                                              "option4"};
  for (int i = 0; i < 5; ++i) {
    // The five buttons are centred on the view, from x -2.6 to 2.6, each pairing a button name
    // with the event of the same index.
    buttons.push_back(
        {kOptions[i], "", kOptionEvents[i], PVec3{-2.6f + 1.3f * float(i), 1.4f, 0.0f}});
  }
  // The commands along the bottom of the view.
  static const char* const kCommands[][2] = {
      {"btnDelete", "delete"}, {"btnUndo", "undo"},           {"btnRedo", "redo"},
      {"btnPlay", "play"},     {"btnSave", "save"},           {"btnSaveAs", "saveAs"},
      {"btnRename", "rename"}, {"btnThumbnail", "thumbnail"}, {"btnSetup", "setup"},
      {"btnMenu", "menu"},     {"btnPublish", "publish"},     {"btnEditEntity", "editEntity"},
      {"btnHelp", "help"}};
  // These keys run parallel to kCommands: entry i is the text of command i. Insert or remove in
  // both arrays at the same place, or buttons get another command's text.
  static const char* const kKeys[] = {
      "/global/cement/commands/delete",  "/global/cement/commands/undo",
      "/global/cement/commands/redo",    "/global/cement/commands/play",
      "/global/cement/commands/save",    "/global/cement/commands/saveAs",
      "/global/cement/commands/rename",  "/global/cement/commands/thumbnail",
      "/global/cement/commands/setup",   "/global/cement/commands/menu",
      "/global/cement/commands/publish", "/global/cement/commands/editEntity",
      "/global/cement/commands/help"};
  // The 13 is the length of both arrays and has to follow them. All the commands sit in a single
  // row at y -1.75, from x -3.0 to 3.0 in steps of 0.5.
  for (int i = 0; i < 13; ++i) {
    buttons.push_back(
        {kCommands[i][0], kKeys[i], kCommands[i][1], PVec3{-3.0f + 0.5f * float(i), -1.75f, 0.0f}});
  }
  return WriteKitMenu(dataRoot, kCementToolsHUD, buttons, texts, {list},
                      PCementHUDTools::CreateNamed("hudTools"));
}

// The selection HUD at the right: what is selected and the level's name.
bool WriteCementSelectionHUD(const std::string& dataRoot) {
  return WriteKitMenu(dataRoot, kCementSelectionHUD, {},
                      {{"txtSelected", PVec3{1.6f, 0.6f, 0.0f}, 0.45f},
                       {"txtLevelName", PVec3{1.6f, 0.85f, 0.0f}, 0.55f}},
                      {}, PCementHUDSelection::CreateNamed("hudSelection"));
}

// The editor's main menu: a new level or one of the browser.
bool WriteCementMainMenu(const std::string& dataRoot) {
  return WriteKitMenu(
      dataRoot, kCementMainMenu,
      {{"btnNewLevel", "/global/cement/mainMenu/newLevel", "new_level", PVec3{0.0f, 0.3f, 0.0f}},
       {"btnLoadLevel", "/global/cement/mainMenu/loadLevel", "load_level",
        PVec3{0.0f, -0.3f, 0.0f}}},
      {{"txtTitle", PVec3{-1.0f, 1.2f, 0.0f}, 1.2f, "/global/cement/mainMenu/title"}}, {},
      PCementMenuMain::CreateNamed("mainMenu"));
}

// The name entry: the typed name under its title, next and back.
bool WriteCementNameEntry(const std::string& dataRoot) {
  return WriteKitMenu(
      dataRoot, kCementNameEntry,
      {{"btnNext", "/global/cement/browser/next", "next", PVec3{1.2f, -0.9f, 0.0f}},
       {"btnBack", "/global/cement/browser/back", "back", PVec3{-1.2f, -0.9f, 0.0f}}},
      {{"txtTitle", PVec3{-1.8f, 1.0f, 0.0f}, 1.0f, "/global/cement/newLevel/title"},
       {"txtName", PVec3{-1.8f, 0.2f, 0.0f}, 0.9f}},
      {}, PCementMenuNewLevel::CreateNamed("nameEntry"));
}

// The level browser: the list on the right, the detail area on the left, the commands along
// the bottom.
bool WriteCementLevelBrowser(const std::string& dataRoot) {
  // The scroller's set-up and the slot positions repeat those of WriteCementListMenu, so a change
  // to the list's look has to be made in both places.
  auto* list = PMenuItemGridScroller::CreateNamed("browser");
  list->SetSizeX(1);
  list->SetSizeY(3);
  list->SetStyleName("menuButton");
  list->SetButtonStyleUp("menuButton");
  list->SetButtonStyleDown("menuButton");
  auto* browser = PCementMenuLoadLevel::CreateNamed("levelBrowser");
  // The title key is set on the menu node here, as the list menus do, while the main menu and the
  // name entry put theirs in the txtTitle entry.
  browser->SetTitle("/global/customLevelMenu/title");
  return WriteKitMenu(
      dataRoot, kCementLevelBrowser,
      {{"btnPlay", "/global/customLevelMenu/play", "play", PVec3{-2.4f, -1.4f, 0.0f}},
       {"btnEdit", "/global/customLevelMenu/edit", "edit", PVec3{-1.4f, -1.4f, 0.0f}},
       {"btnDelete", "/global/customLevelMenu/delete", "delete", PVec3{-0.4f, -1.4f, 0.0f}},
       {"btnHighscores", "/global/customLevelMenu/highscores", "highscores",
        PVec3{0.6f, -1.4f, 0.0f}},
       {"btnWorkshopToggle", "", "workshopToggle", PVec3{1.6f, -1.4f, 0.0f}},
       {"btnRefresh", "/global/customLevelMenu/refresh", "refresh", PVec3{2.6f, -1.4f, 0.0f}},
       {"btnNext", "/global/cement/browser/next", "next", PVec3{kCementListX, -0.9f, 0.0f}},
       {"btnBack", "/global/cement/browser/back", "back", PVec3{2.6f, -1.8f, 0.0f}}},
      {{"txtTitle", PVec3{1.7f, 1.75f, 0.0f}, 1.2f},
       {"txtSelected", PVec3{-2.2f, 1.5f, 0.0f}, 0.0f, "", "", true},
       {"txtLevelName", PVec3{-2.8f, 1.2f, 0.0f}, 0.9f},
       {"txtDescription", PVec3{-2.8f, 0.6f, 0.0f}, 0.5f},
       {"txtWorkshopLoading", PVec3{-2.8f, -0.6f, 0.0f}, 0.5f},
       {"txtTooltip", PVec3{-2.8f, -1.0f, 0.0f}, 0.45f},
       {"browserUp", PVec3{kCementListX, 1.35f, 0.0f}, 0.0f},
       {"browser0", PVec3{kCementListX, 0.9f, 0.0f}, 0.0f},
       {"browser1", PVec3{kCementListX, 0.45f, 0.0f}, 0.0f},
       {"browser2", PVec3{kCementListX, 0.0f, 0.0f}, 0.0f},
       {"browserDown", PVec3{kCementListX, -0.4f, 0.0f}, 0.0f}},
      {list}, browser);
}

}  // namespace

bool WriteCementGadgetModels(const std::string& dataRoot) {
  const std::vector<SKitPart> box = {
      {SKitPart::kBox, "crate", -1, PVec3{0.0f, 0.8f, 0.0f}, PVec3{0.8f, 0.8f, 0.8f}, 0},
      {SKitPart::kBox, "lid", 0, PVec3{0.0f, 0.82f, 0.0f}, PVec3{0.85f, 0.05f, 0.85f}, 1},
  };
  bool ok =
      WriteKitModel(dataRoot, kCementItemBox, box, {{150, 105, 55}, {230, 200, 60}}, {}, {}, {});
  const std::vector<SKitPart> light = {
      {SKitPart::kBox, "post", -1, PVec3{0.0f, 1.5f, 0.0f}, PVec3{0.1f, 1.5f, 0.1f}, 0},
      {SKitPart::kBox, "head", 0, PVec3{0.0f, 1.6f, 0.0f}, PVec3{0.25f, 0.5f, 0.2f}, 1},
  };
  // The call stands to the left of ok, so the traffic light is still written when the item box
  // failed.
  return WriteKitModel(dataRoot, kCementTrafficLight, light, {{60, 64, 70}, {40, 180, 60}}, {}, {},
                       {}) &&
         ok;
}

PCementCharCategory* CementGadgetCharDefs() {
  auto* category = PCementCharCategory::CreateNamed(kCementGadgetCategory);
  // The box itself is offered through its twin, which stands for it.
  auto* box = PCementCharDef::CreateNamed(kCementItemBox);
  // The hidden definition carries both sizes as its entities; the browser twin added below is
  // given none of its own.
  box->GetEntities().Add(kCementItemBoxSmall);
  box->GetEntities().Add(kCementItemBoxLarge);
  const int hidden = 0;
  // The attribute is set by its name through the node factory, which takes the address of the
  // value, hence the local int. The compiler does not check the spelling of the name.
  GetNodeFactory()->SetAttribute(box, "ShowInCharRefBrowser", &hidden);
  category->AddCharDef(box);
  category->AddCharDef(PCementCharDef::CreateNamed(kCementItemBoxBrowser));
  auto* light = PCementCharDef::CreateNamed(kCementTrafficLight);
  light->GetEntities().Add(kCementTrafficLight);
  category->AddCharDef(light);
  return category;
}

bool WriteCementGadgetEntities(const std::string& dataRoot, TiXmlElement& list) {
  // The names go into the list before any file is saved, so a failed save still leaves its entity
  // listed. The browser twin is absent because no entity is written for it.
  for (const char* name :
       {kCementItemBox, kCementItemBoxSmall, kCementItemBoxLarge, kCementTrafficLight}) {
    TiXmlElement entry("entity");
    entry.SetAttribute("name", name);
    list.InsertEndChild(entry);
  }
  // ItemType 4 is the position of ExplosiveBarrel in kGadgetItemTypes, counted from 0. Reordering
  // that table means changing this number as well.
  const TiXmlElement box =
      GadgetBehaviour("ItemBox", kCementItemBoxBehaviour, {{"ItemType", "4"}, {"NumItems", "1"}});
  TiXmlElement base = GadgetEntity(kCementItemBox, nullptr, &box);
  bool ok = SaveGadgetEntity(dataRoot, kCementItemBox, base);
  // The small box adds no behaviour and only extends the base, whose values are one item of type
  // 4.
  TiXmlElement small = GadgetEntity(kCementItemBoxSmall, kCementItemBox, nullptr);
  ok = SaveGadgetEntity(dataRoot, kCementItemBoxSmall, small) && ok;
  // Uses the base's behaviour name again but gives only NumItems, leaving the item type to the
  // entity it extends.
  const TiXmlElement more =
      GadgetBehaviour("ItemBox", kCementItemBoxBehaviour, {{"NumItems", "3"}});
  TiXmlElement large = GadgetEntity(kCementItemBoxLarge, kCementItemBox, &more);
  ok = SaveGadgetEntity(dataRoot, kCementItemBoxLarge, large) && ok;
  // The starting GreenTime of 8 lies inside the range of 2 to 60 that AddCementGadgetAttributes
  // offers for it.
  const TiXmlElement lights =
      GadgetBehaviour("TrafficLightSet", kCementLightsBehaviour, {{"GreenTime", "8"}});
  TiXmlElement light = GadgetEntity(kCementTrafficLight, nullptr, &lights);
  return SaveGadgetEntity(dataRoot, kCementTrafficLight, light) && ok;
}

// Appends two lists, one for the box and one for the light. The box's list is filed under the base
// entity, not under the small or large one.
void AddCementGadgetAttributes(PBaseArray<PNode>& nodes) {
  // A counter and a choice of the box, which both its entities extend.
  PCementAttribute* type = AttributeRecord("ItemType", kCementItemBoxBehaviour, 1.0f, 0.0f, 9.0f);
  // A name's position is its item type, so the UNSUPPORTED entries must stay: without them
  // EarthquakeBomb would no longer be 9. The record's range of 0 to 9 covers exactly these ten
  // names and has to grow with the table.
  for (const char* name : kGadgetItemTypes) {
    type->GetEnumValues().Add(name);
  }
  type->SetTextKeyPath("/global/items/name/");
  nodes.Add(AttributeList(
      kCementItemBox,
      {AttributeRecord("NumItems", kCementItemBoxBehaviour, 1.0f, 1.0f, 10.0f), type}));
  // A duration of the light.
  nodes.Add(AttributeList(kCementTrafficLight, {AttributeRecord("GreenTime", kCementLightsBehaviour,
                                                                1.0f, 2.0f, 60.0f)}));
}

bool WriteCementMenus(const std::string& dataRoot, PLayer* screenLayer) {
  // Writes the styles under the name that WriteCementListMenu sets on its attribute rows.
  bool ok =
      WriteKitAttrRowStyles(dataRoot, kCementAttrRowStyle, "cementAttrPlus", "cementAttrMinus");
  // Each menu with its title and its rows of attributes.
  const struct {
    const char* name;
    PCementMenuNodeBrowser* menu;
    const char* title;
    // At most 2, the number of row names WriteCementListMenu knows.
    int rows;
  } menus[] = {{kCementCategoryBrowser, PCementMenuCategoryBrowser::CreateNamed("categoryBrowser"),
                "/global/cement/categoryBrowser/title", 0},
               {kCementCharrefBrowser, PCementMenuCharrefBrowser::CreateNamed("charrefBrowser"),
                "/global/cement/charBrowser/title", 0},
               {kCementEntityBrowser, PCementMenuEntityBrowser::CreateNamed("entityBrowser"),
                "/global/cement/entityBrowser/title", 0},
               {kCementAttributeEditor, PCementMenuAttributeEditor::CreateNamed("attributeEditor"),
                "/global/cement/attributeEditor/title", 1},
               {kCementMissionSetup, PCementMenuMissionSetup::CreateNamed("missionSetup"),
                "/global/cement/missionSetup/title", 2}};
  for (const auto& menu : menus) {
    // The write comes before ok so that an earlier failure does not skip it. The char ref is added
    // whether or not the file was written.
    ok = WriteCementListMenu(dataRoot, menu.name, menu.menu, menu.title, menu.rows) && ok;
    AddCementMenuRef(screenLayer, menu.name);
  }
  // The template chooser is a list menu like the five above but is not in the table, so its char
  // ref comes from the loop at the end.
  ok = WriteCementListMenu(dataRoot, kCementTemplateChooser,
                           PCementMenuSelectTemplate::CreateNamed("templateChooser"),
                           "/global/cement/selectTemplate/title", 0) &&
       ok;
  ok = WriteCementToolsHUD(dataRoot) && ok;
  ok = WriteCementSelectionHUD(dataRoot) && ok;
  ok = WriteCementMainMenu(dataRoot) && ok;
  ok = WriteCementNameEntry(dataRoot) && ok;
  ok = WriteCementLevelBrowser(dataRoot) && ok;
  // Covers the menus written outside the table. A new menu written on its own needs its name here
  // too, or the screen layer gets no char ref for it.
  for (const char* name : {kCementTemplateChooser, kCementToolsHUD, kCementSelectionHUD,
                           kCementMainMenu, kCementNameEntry, kCementLevelBrowser}) {
    AddCementMenuRef(screenLayer, name);
  }
  return ok;
}
}  // namespace citygen
