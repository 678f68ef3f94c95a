#pragma once

// The level editor's classes in registration order, registered after the game-module
// classes (PTypeLists.h). Data only: the editor's registration binds its classes to these
// positions. PCementToolMover comes before its base PCementToolRotate.
inline constexpr const char* kCementTypeNames[] = {
    "PCementLevelLocation", "PCementCursor", "PCementCamera", "PCementLevelTemplate",
    "PCementLevel", "PCementCharCategory", "PCementNodeDef", "PCementLayerDef",
    "PCementCharDef", "PCementHistoryManager", "PCementHistoryNode", "PCementHistoryNodeCreate",
    "PCementHistoryNodeMove", "PCementHistoryNodeRotate", "PCementHistoryNodeDelete",
    "PCementTool", "PCementToolCreator", "PCementToolSelector", "PCementToolMover",
    "PCementToolRotate", "PCementToolPainter", "PCementToolFill", "PCementToolLayers",
    "PCementToolManager", "PCementToolScale", "PCementGrid", "PCementMenu", "PCementHUD",
    "PCementMenuNodeBrowser", "PCementHUDSelection", "PCementMenuMain", "PCementMenuNewLevel",
    "PCementMenuSelectTemplate", "PCementMenuLoadLevel", "PCementMenuEntityBrowser",
    "PCementMenuMissionSetup", "PCementMenuCategoryBrowser", "PCementMenuCharrefBrowser",
    "PCementHUDTools", "PCementMenuPublish", "PCementMenuAttributeEditor",
};
static_assert(sizeof(kCementTypeNames) / sizeof(kCementTypeNames[0]) == 41);
