#pragma once
// What the level editor's creator walks through: the gadgets' definitions, models, entities
// and editable attribute lists, and the menus of the creator (category, definition and entity
// browsers), the attribute editor and the mission set-up with the attribute rows' styles.
#include <string>

#include "core/PBaseArray.h"

class PCementCharCategory;
class PLayer;
class PNode;
class TiXmlElement;

namespace citygen {

inline constexpr const char* kCementGadgetCategory = "cementGadgets";
// The item box is offered through its browser twin; it brings one of two entities.
inline constexpr const char* kCementItemBox = "cementItemBox";
inline constexpr const char* kCementItemBoxBrowser = "cementItemBoxBrowser";
inline constexpr const char* kCementItemBoxSmall = "cementItemBoxSmall";
inline constexpr const char* kCementItemBoxLarge = "cementItemBoxLarge";
// The traffic light brings its one entity.
inline constexpr const char* kCementTrafficLight = "cementTrafficLight";
inline constexpr const char* kCementItemBoxBehaviour = "itemBox";
inline constexpr const char* kCementLightsBehaviour = "lights";

inline constexpr const char* kCementCategoryBrowser = "cementCategoryBrowser";
inline constexpr const char* kCementCharrefBrowser = "cementCharrefBrowser";
inline constexpr const char* kCementEntityBrowser = "cementEntityBrowser";
inline constexpr const char* kCementAttributeEditor = "cementAttributeEditor";
inline constexpr const char* kCementMissionSetup = "cementMissionSetup";
inline constexpr const char* kCementAttrRowStyle = "cementAttrRow";
inline constexpr const char* kCementToolsHUD = "cementHUDTools";
inline constexpr const char* kCementSelectionHUD = "cementHUDSelection";
inline constexpr const char* kCementMainMenu = "cementMenuMain";
inline constexpr const char* kCementNameEntry = "cementMenuNewLevel";
inline constexpr const char* kCementTemplateChooser = "cementMenuSelectTemplate";
inline constexpr const char* kCementLevelBrowser = "cementMenuLoadLevel";
// The tool list's slots: every tool of the editor's layer has one.
inline constexpr int kCementToolSlots = 8;

// The gadgets' models under the data root.
bool WriteCementGadgetModels(const std::string& dataRoot);
// The gadgets' category (the caller owns it).
PCementCharCategory* CementGadgetCharDefs();
// The gadgets' entity definitions under the data root, their names added to the entity list.
bool WriteCementGadgetEntities(const std::string& dataRoot, TiXmlElement& list);
// The gadgets' editable attribute lists appended (the caller owns them).
void AddCementGadgetAttributes(PBaseArray<PNode>& nodes);
// The five menus of the creator, the main menu, the name entry, the template chooser, the
// level browser, the tools and selection HUDs and the rows' styles under the data root,
// their char refs added to the editor's screen layer.
bool WriteCementMenus(const std::string& dataRoot, PLayer* screenLayer);

}  // namespace citygen
