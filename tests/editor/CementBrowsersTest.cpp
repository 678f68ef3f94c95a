// The creator's browsers and the editor's value menus on a menu character of the test's own:
// what the category and definition browsers list, the entity browser closing itself, the
// attribute editor's rows and entries, the mission set-up's bindings and its rank scores.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "MenuInCharacter.h"
#include "editor/PCementBrowsers.h"
#include "editor/PCementDefs.h"
#include "editor/PCementLevel.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "game/world/PDrops.h"
#include "gamemodule/PGameState.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PCementAttribute.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/PEntityDefinition.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/level/PMainGroup.h"
#include "services/input/PControllerMaster.h"
#include "support/ClassGolden.h"
#include "ui/menu/PMenuInput.h"
#include "ui/menu/PMenuItemAttrEditor.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace {

using classgolden::Create;
using classgolden::Factory;

void SetShown(PNode* node, int shown) {
  Factory().SetAttribute(node, "ShowInCharRefBrowser", &shown);
}

std::vector<std::string> Names(const PBaseArray<PNode>& nodes) {
  std::vector<std::string> names;
  for (PNode* node : nodes) {
    names.emplace_back(node->GetName());
  }
  return names;
}

// The mission's rank scores.
std::vector<int> RankScores(PNode* mission) {
  const PAttrRow* row = Factory().GetAttributeRow(mission, "RankScores");
  const void* list = Factory().GetAttribute(mission, "RankScores");
  std::vector<int> scores;
  for (int i = 0; row != nullptr && list != nullptr && i < row->list->count(list); ++i) {
    scores.push_back(*static_cast<const int*>(row->list->at(list, i)));
  }
  return scores;
}

// Counts the eMenuCharacterDisabled of the menu.
class DisabledLog : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode*, PEventParameter*) override {
    disabled += groupId == kMenuEventGroup && eventId == eMenuEvent::eMenuCharacterDisabled ? 1 : 0;
    return 0;
  }
  int disabled = 0;
};

// A menu under test in a character of its own with the list "browser" and the rows
// "attrEditor0" and "attrEditor1", initialised and active (DISABLED).
class CementBrowsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    m_state = PGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    m_charRef = POCharRef::CreateNamed("menuRef");
    m_character = new PCharacter;  // the char ref deletes it with itself
    m_character->SetName("menu");
    m_character->AttachCharRef(m_charRef);
    m_grid = PMenuItemGridScroller::CreateNamed("browser");
    m_grid->SetSizeX(1);
    m_grid->SetSizeY(3);
    m_items.push_back(m_grid);
    for (const char* row : {"attrEditor0", "attrEditor1"}) {
      m_items.push_back(PMenuItemAttrEditor::CreateNamed(row));
    }
    m_entities = std::make_unique<PLevelEntities>();
    GetControllerMaster()->Reset();
  }
  void TearDown() override {
    GetControllerMaster()->Reset();
    if (m_menu != nullptr) {
      m_menu->DeregisterEventGroupListener(kMenuEventGroup, &m_log);
      m_menu->FinalCleanup();
      m_character->RemoveChild(m_menu);
    }
    for (PDNode* item : m_items) {
      m_character->RemoveChild(item);
      item->FinalCleanup();
      delete item;
    }
    delete m_menu;
    delete m_charRef;
    m_entities.reset();
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
  }

  template <class Menu>
  Menu* Init() {
    auto* menu = Menu::CreateNamed("menu");
    m_menu = menu;
    menutest::InitInCharacter(m_character, m_items, menu);
    menu->RegisterEventGroupListener(kMenuEventGroup, &m_log);
    return menu;
  }
  // The transition out run to its end.
  void Settle() {
    for (int i = 0; i < 10 && m_menu->GetStateIndex() != PMenuCharacter::DISABLED; ++i) {
      m_menu->FrameMove(0.5f);
    }
  }
  int Send(int eventId, const char* text, PDNode* sender = nullptr) {
    PStringEventParameter parameter(text);
    return m_menu->OnEvent(kMenuEventGroup, eventId, sender != nullptr ? sender : m_grid,
                           &parameter);
  }
  PEntityDefinition* EntityType(const char* name) {
    auto* type = new PEntityDefinition;  // the level entities delete it
    type->SetName(name);
    m_entities->AddEntityDefinition(type);
    return type;
  }
  // The record's mission (the record deletes it), with a contract reward of 1000000.
  static PNode* Mission(PCementLevel& record) {
    record.SetName("town");
    PNode* mission = Create("POstrelMission").release();
    record.SetMission(mission);
    const int reward = 1000000;
    Factory().SetAttribute(mission, "ContractReward", &reward);
    return mission;
  }
  PMenuItemAttrEditor* Row(int index) {
    return static_cast<PMenuItemAttrEditor*>(m_items[1 + index]);
  }
  std::string EntryText(int index) { return m_grid->GetEntry(index)->text.c_str(); }
  // A press of the row's plus or minus button.
  void Step(PMenuItemAttrEditor* row, const char* command) {
    PMenuItemButton button;
    PStringEventParameter parameter(command);
    row->OnEvent(kMenuEventGroup, eButtonPressed, &button, &parameter);
  }

  PGameState* m_state = nullptr;
  POCharRef* m_charRef = nullptr;
  PCharacter* m_character = nullptr;
  PMenuItemGridScroller* m_grid = nullptr;
  std::vector<PDNode*> m_items;
  PCementMenuNodeBrowser* m_menu = nullptr;
  std::unique_ptr<PLevelEntities> m_entities;
  DisabledLog m_log;
};

// Only editor categories shown in the browser are listed; a choice closes the menu, back
// closes it with nothing chosen.
TEST_F(CementBrowsersTest, TheCategoryBrowserListsTheShownEditorCategories) {
  auto* menu = Init<PCementMenuCategoryBrowser>();
  EXPECT_EQ(menu->GetNextButton(), 0) << "no next button";
  PCementCharCategory shown, hidden;
  PCharInfoCategory plain;
  shown.SetName("houses");
  hidden.SetName("secret");
  plain.SetName("plain");
  SetShown(&hidden, 0);
  PBaseArray<PCharInfoCategory> categories;
  for (PCharInfoCategory* category :
       {static_cast<PCharInfoCategory*>(&plain), static_cast<PCharInfoCategory*>(&hidden),
        static_cast<PCharInfoCategory*>(&shown)}) {
    categories.Add(category);
  }
  menu->CollectCategories(categories);
  EXPECT_EQ(Names(menu->GetCategories()), std::vector<std::string>{"houses"});
  EXPECT_STREQ(menu->GetSelectedText(nullptr), "None selected");

  menu->Enable();
  menu->SetSelectedNode(&shown);
  menu->OnNext();
  EXPECT_EQ(menu->GetStateIndex(), PMenuCharacter::TRANSITION_OUT);
  EXPECT_EQ(menu->GetSelectedCategory(), &shown);
  Settle();
  menu->Enable();
  EXPECT_EQ(menu->GetSelectedNode(), nullptr) << "showing again forgets the choice";
  Send(eButtonPressed, "back");
  EXPECT_EQ(menu->GetStateIndex(), PMenuCharacter::TRANSITION_OUT);
  EXPECT_EQ(menu->GetSelectedCategory(), nullptr);
}

// Definitions hidden from the browser are skipped; a category with a level grid offers only
// char definitions with a footprint pattern; R on an empty list does nothing.
TEST_F(CementBrowsersTest, TheDefinitionBrowserOffersWhatTheCategoryAllows) {
  m_state->SetPlayingCementLevel(1);  // categories make their level grids
  auto* menu = Init<PCementMenuCharrefBrowser>();
  PCementCharCategory props;
  props.SetName("props");
  for (const char* name : {"lamp", "hiddenLamp"}) {
    props.AddCharDef(PCementCharDef::CreateNamed(name));
  }
  props.AddCharDef(PCementLayerDef::CreateNamed("park"));
  SetShown(props.GetCharDef(1), 0);
  menu->SetCategory(&props);
  EXPECT_EQ(Names(menu->GetDefinitions()), (std::vector<std::string>{"lamp", "park"}));

  PCementCharCategory ground;
  ground.SetName("ground");
  auto* tile = PCementCharDef::CreateNamed("tile");
  tile->GetCellPattern().Add("1");
  tile->BuildCellGridsForBox(5.0f, 5.0f);
  auto* unbuilt = PCementCharDef::CreateNamed("unbuiltTile");  // no character to build from
  unbuilt->GetCellPattern().Add("1");
  ground.AddCharDef(tile);
  ground.AddCharDef(unbuilt);
  ground.AddCharDef(PCementCharDef::CreateNamed("noPattern"));
  ground.AddCharDef(PCementLayerDef::CreateNamed("prefab"));
  ground.BindDefinitions();
  ASSERT_NE(ground.GetLevelGrid(), nullptr);
  menu->SetCategory(&ground);
  EXPECT_EQ(Names(menu->GetDefinitions()), std::vector<std::string>{"tile"});

  menu->SetCategory(nullptr);
  menu->Enable();
  EXPECT_EQ(m_grid->GetNumEntries(), 0) << "no category, no list";
  GetControllerMaster()->SetKey(PCementMenuCharrefBrowser::kKeyRandom, 1);
  menu->FrameMove(0.01f);
  EXPECT_EQ(menu->GetSelectedNode(), nullptr) << "R on an empty list";
  EXPECT_NE(menu->GetStateIndex(), PMenuCharacter::TRANSITION_OUT);

  menu->SetCategory(&ground);
  menu->SelectRandom();
  EXPECT_EQ(menu->GetSelectedNode(), tile);
  EXPECT_EQ(menu->GetStateIndex(), PMenuCharacter::TRANSITION_OUT) << "chosen and closed";
}

// With no entity type the browser closes as accepted with nothing chosen, with one as
// accepted with that one; names the level lacks are dropped; with two it waits.
TEST_F(CementBrowsersTest, TheEntityBrowserClosesItselfForNoneOrOneType) {
  auto* menu = Init<PCementMenuEntityBrowser>();
  PEntityDefinition* small = EntityType("smallBox");
  PEntityDefinition* large = EntityType("largeBox");
  PCementCharDef definition;
  definition.SetName("box");
  struct Case {
    std::vector<const char*> entities;
    PNode* chosen;
  };
  for (const Case& c : {Case{{}, nullptr}, Case{{"missingBox", "largeBox"}, large}}) {
    definition.GetEntities().Clear();
    for (const char* name : c.entities) {
      definition.GetEntities().Add(name);
    }
    menu->SetCharDef(&definition);
    const int heard = m_log.disabled;
    menu->Enable();
    EXPECT_EQ(menu->GetStateIndex(), PMenuCharacter::TRANSITION_OUT) << c.entities.size();
    EXPECT_EQ(menu->GetAccepted(), 1);
    EXPECT_EQ(menu->GetSelectedNode(), c.chosen);
    Settle();
    EXPECT_EQ(m_log.disabled, heard + 1) << "the creator hears it close";
  }

  definition.GetEntities().Clear();
  for (const char* name : {"smallBox", "unknown", "largeBox"}) {
    definition.GetEntities().Add(name);
  }
  menu->SetCharDef(&definition);
  EXPECT_EQ(Names(menu->GetEntityTypes()), (std::vector<std::string>{"smallBox", "largeBox"}));
  menu->Enable();
  EXPECT_NE(menu->GetStateIndex(), PMenuCharacter::TRANSITION_OUT) << "two types: a choice";
  EXPECT_EQ(m_grid->GetNumEntries(), 2);
  Send(eScrollItemSelected, "smallBox");
  EXPECT_EQ(menu->GetSelectedNode(), small);
  EXPECT_EQ(menu->GetAccepted(), 1) << "choosing an entry goes on";
  Settle();
  menu->Enable();
  Send(eButtonPressed, "back");
  EXPECT_EQ(menu->GetAccepted(), 0);
  EXPECT_EQ(menu->GetSelectedNode(), nullptr);
}

// The attribute lists of the entity's type and of the type it extends are listed; a chosen
// record is edited in the row on the entity's behaviour, and the change shows in its entry at
// once; an entity without a list shows none and next still accepts.
TEST_F(CementBrowsersTest, TheAttributeEditorEditsTheEntitysBehaviourAndRefreshesItsEntry) {
  auto* menu = Init<PCementMenuAttributeEditor>();
  ASSERT_EQ(menu->GetRow(), Row(0));
  PEntityDefinition* type = EntityType("armedBox");
  type->GetExtendedEntityNames().Add("box");
  const auto list = [this](const char* entity, const char* record, const char* attribute) {
    auto* attributes = new PCementEntityAttributes;  // the level entities delete it
    attributes->SetName(entity);
    auto* entry = new PCementAttribute;
    entry->SetName(record);
    entry->SetBehaviourName("itemBox");
    entry->SetAttributeName(attribute);
    attributes->AddCementAttribute(entry);
    m_entities->GetCementAttributes().Add(attributes);
    return entry;
  };
  PCementAttribute* count = list("armedBox", "count", "NumItems");
  PCementAttribute* kind = list("box", "kind", "ItemType");
  for (const char* name : {"OilSplash", "UNSUPPORTED", "ExplosiveBarrel"}) {
    kind->GetEnumValues().Add(name);
  }
  PEntity entity;
  entity.SetName("armedBox");
  PItemBox box;
  box.SetName("itemBox");
  const int three = 3;
  Factory().SetAttribute(&box, "NumItems", &three);
  entity.AddBehaviour(&box);

  menu->SetEntity(&entity);
  menu->Enable();
  EXPECT_EQ(Names(menu->GetAttributes()), (std::vector<std::string>{"count", "kind"}));
  ASSERT_EQ(m_grid->GetNumEntries(), 2);
  EXPECT_EQ(EntryText(0), "count: 3");
  EXPECT_EQ(EntryText(1), "kind: OilSplash");

  Send(eScrollItemSelected, "kind");
  EXPECT_EQ(Row(0)->GetTarget(), &box);
  EXPECT_EQ(Row(0)->GetDefinition(), kind);
  Step(Row(0), "attributePlus");
  EXPECT_EQ(Send(eAttrValueChanged, "", Row(0)), 1);
  EXPECT_EQ(EntryText(1), "kind: ExplosiveBarrel") << "UNSUPPORTED skipped, shown at once";
  Send(eScrollItemSelected, "count");
  EXPECT_EQ(Row(0)->GetDefinition(), count);
  Step(Row(0), "attributeMinus");
  Send(eAttrValueChanged, "", Row(0));
  EXPECT_EQ(EntryText(0), "count: 2");
  Send(eButtonPressed, "next");
  EXPECT_EQ(menu->GetAccepted(), 1);
  Settle();

  PEntity bare;
  bare.SetName("bare");
  menu->SetEntity(&bare);
  EXPECT_EQ(Row(0)->GetTarget(), nullptr) << "a new entity unbinds the row";
  menu->Enable();
  EXPECT_EQ(m_grid->GetNumEntries(), 0);
  Send(eButtonPressed, "back");
  EXPECT_EQ(menu->GetAccepted(), 0);
  Settle();
  menu->Enable();
  Send(eButtonPressed, "next");
  EXPECT_EQ(menu->GetAccepted(), 1) << "nothing picked, next still accepts";
  entity.GetBehaviours().Clear();
}

// The entries: the three mission values, then the start items; "RankScores" binds both rows
// to its two elements, "ContractReward" only row 0, a start item its quantity and cost (even
// when it is named like a mission value). With one rank score row 1 reads 0 and a write
// gives [old, value].
TEST_F(CementBrowsersTest, TheMissionSetupBindsItsRowsAndGrowsTheRankScores) {
  auto* menu = Init<PCementMenuMissionSetup>();
  PCementLevel record;
  PNode* mission = Mission(record);
  const int score = 500000;
  Factory().SetAttribute(mission, "RankScores", &score);
  PNode* barrel = Create("PMissionItem").release();
  barrel->SetName("ExplosiveBarrel");
  PNode* twin = Create("PMissionItem").release();
  twin->SetName("ContractReward");
  Factory().SetAttribute(mission, "StartItems", barrel);
  Factory().SetAttribute(mission, "StartItems", twin);
  menu->BuildEntries(&record);
  EXPECT_EQ(Names(menu->GetEntries()),
            (std::vector<std::string>{"ContractReward", "RankScores", "MissionFailedTimeoutSecs",
                                      "ExplosiveBarrel", "ContractReward"}));
  menu->BuildEntries(&record);
  EXPECT_EQ(menu->GetEntries().GetCount(), 5) << "built once";
  menu->Enable();

  Send(eScrollItemSelected, "RankScores");
  ASSERT_EQ(Row(0)->GetTarget(), mission);
  ASSERT_EQ(Row(1)->GetTarget(), mission);
  EXPECT_EQ(menu->GetDescriptor(0)->GetArrayIndex(), 0);
  EXPECT_EQ(menu->GetDescriptor(1)->GetArrayIndex(), 1);
  EXPECT_EQ(Row(0)->GetValue(), 500000);
  EXPECT_EQ(Row(1)->GetValue(), 0) << "a missing element reads 0";
  Step(Row(1), "attributePlus");
  EXPECT_EQ(RankScores(mission), (std::vector<int>{500000, 10000}));

  // The start item comes first: the second "ContractReward" entry names a start item too.
  Send(eScrollItemSelected, "ContractReward");
  EXPECT_EQ(Row(0)->GetTarget(), twin);
  Send(eScrollItemSelected, "ExplosiveBarrel");
  EXPECT_EQ(Row(0)->GetTarget(), barrel);
  EXPECT_STREQ(menu->GetDescriptor(1)->GetAttributeName(), "Cost");
  EXPECT_FLOAT_EQ(menu->GetDescriptor(1)->GetStepping(), 10000.0f);
  Send(eScrollItemSelected, "MissionFailedTimeoutSecs");
  EXPECT_EQ(Row(0)->GetTarget(), mission);
  EXPECT_EQ(Row(1)->GetTarget(), nullptr) << "one row for a plain value";
}

// Without a start item of its name, "ContractReward" binds row 0 to the mission's reward in
// steps of 100000 and leaves row 1 empty.
TEST_F(CementBrowsersTest, TheContractRewardBindsRowZeroAndLeavesRowOneEmpty) {
  auto* menu = Init<PCementMenuMissionSetup>();
  PCementLevel record;
  PNode* mission = Mission(record);
  menu->BuildEntries(&record);
  menu->Enable();
  Send(eScrollItemSelected, "ContractReward");
  ASSERT_EQ(Row(0)->GetTarget(), mission);
  EXPECT_EQ(Row(1)->GetTarget(), nullptr);
  Step(Row(0), "attributePlus");
  EXPECT_EQ(*static_cast<const int*>(Factory().GetAttribute(mission, "ContractReward")), 1100000);
}

// A grown list fills the elements before the written one with -1.
TEST(CementAttributeList, AWritePastTheEndGrowsTheListWithMinusOne) {
  RegisterGameTypesOnce();
  std::unique_ptr<PNode> mission = Create("POstrelMission");
  PCementAttribute third;
  third.SetAttributeName("RankScores");
  third.SetArrayIndex(2);
  EXPECT_EQ(third.GetIntValue(mission.get()), 0);
  EXPECT_EQ(third.SetIntValue(7, mission.get()), 1);
  EXPECT_EQ(RankScores(mission.get()), (std::vector<int>{-1, -1, 7}));
}

}  // namespace
