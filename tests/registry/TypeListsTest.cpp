/*
 * Checks the type registry that RegisterAllTypes fills against golden tables of ids and class
 * names. The fixture resets and refills the factory before each test, so the tests do not depend
 * on their order. The list tests go mostly through CheckModule, which walks a module's list, its
 * table and the registry in step; the later tests create nodes through the factory and query their
 * bases and attributes. The static_assert lines pin single ids at compile time, so a shifted list
 * stops the build before a test can run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/PAttributeTypes.h"
#include "engine/PNode.h"
#include "engine/PNodeDescription.h"
#include "engine/typenames/PTypeLists.h"
#include "anim/PIMap.h"
#include "anim/play/PAniMixer.h"
#include "anim/play/PAniPlayer.h"
#include "registry/RegisterTypes.h"
#include "support/ClassGolden.h"
#include "support/TestEnv.h"

namespace {

// One row of a module's table: the id and class, then the table's further columns.
struct GoldenRow {
  int id;
  std::string className;
  // Holds the fields from the third on; in the engine and game-module tables columns[0] names the
  // upper type.
  std::vector<std::string> columns;
};

// Rows keep the table's order, which the index arithmetic in the tests relies on. A row with fewer
// than two fields throws from at(), and an id that is no number throws from stoi, so a malformed
// table cannot pass unnoticed. Braces evaluate left to right, so begin() + 2 is formed only after
// at(1) has shown that two fields exist.
std::vector<GoldenRow> ReadGolden(const char* file) {
  std::vector<GoldenRow> rows;
  for (const std::vector<std::string>& fields : classgolden::ReadTable(file)) {
    rows.push_back({std::stoi(fields.at(0)), fields.at(1), {fields.begin() + 2, fields.end()}});
  }
  return rows;
}

class TypeListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterAllTypes();
  }

  // Every row's class has the row's id in the registry and in the module's list; the module
  // list has exactly the rows, in order.
  static void CheckModule(const PTypeNameList& list, const char* file, int count) {
    std::vector<GoldenRow> rows = ReadGolden(file);
    // Both sizes are asserted before the loop because it indexes rows and list.names up to count.
    // A failed ASSERT returns from this helper only, not from the calling test.
    ASSERT_EQ(int(rows.size()), count) << file;
    ASSERT_EQ(list.count, count) << list.module;
    EXPECT_EQ(list.firstId, rows.front().id) << list.module;
    for (int i = 0; i < count; ++i) {
      const GoldenRow& row = rows[i];
      // Ids inside a module are consecutive: with firstId 240, row 3 must carry id 243.
      EXPECT_EQ(row.id, list.firstId + i) << file << " line order";
      EXPECT_STREQ(list.names[i], row.className.c_str()) << row.id;
      EXPECT_STREQ(GetTypeNameById(row.id), row.className.c_str()) << row.id;
      // A row may hold the name Unknown to fill an id. That id still maps to the name, but the
      // name maps back to 0, since it stands for no class.
      const int found = row.className == "Unknown" ? 0 : row.id;
      EXPECT_EQ(FindTypeId(row.className.c_str()), found) << row.className;
    }
  }
};

TEST_F(TypeListsTest, EngineClasses) {
  CheckModule(kEngineTypeList, "engine.tsv", 209);
  // Anchors that records and other Parts rely on.
  static_assert(PTypeIdOf("PNode") == 1 && PTypeIdOf("PObject") == 4);
  static_assert(PTypeIdOf("PBehaviour") == 46 && PTypeIdOf("PDNode") == 59);
  static_assert(PTypeIdOf("PStateMachine") == 166 && PTypeIdOf("PCementEntityAttributes") == 209);
}

TEST_F(TypeListsTest, PhysicsClasses) {
  // The 30 ids follow the engine's 209 directly: 210 + 30 - 1 = 239.
  CheckModule(kPhysicsTypeList, "physics.tsv", 30);
  static_assert(PTypeIdOf("PPxMaterialParams") == 210 && PTypeIdOf("PPxTouchMagnet") == 239);
}

TEST_F(TypeListsTest, GameModuleClasses) {
  // The list spans 20 ids, 240 to 259, although the last name pinned here sits at 257; the next
  // module starts at 260.
  CheckModule(kGameModuleTypeList, "gamemodule.tsv", 20);
  static_assert(PTypeIdOf("POptionDef") == 240 && PTypeIdOf("PCameraKeyboardSwitcher") == 257);
}

TEST_F(TypeListsTest, LevelEditorClasses) {
  CheckModule(kCementTypeList, "cement.tsv", 41);
  static_assert(PTypeIdOf("PCementLevelLocation") == 260);
  static_assert(PTypeIdOf("PCementToolMover") + 1 == PTypeIdOf("PCementToolRotate"));
  static_assert(PTypeIdOf("PCementMenuAttributeEditor") == 300);
}

TEST_F(TypeListsTest, GameClasses) {
  CheckModule(kOstrelTypeList, "ostrel.tsv", 142);
  static_assert(PTypeIdOf("PMissionItem") == 301);
  // Last of the 142 entries, id 442; the import maps go on from 443.
  static_assert(PTypeIdOf("PKWMenuMissionSelectEarth") == 301 + 141);
}

TEST_F(TypeListsTest, ImportMaps) {
  std::vector<GoldenRow> rows = ReadGolden("importmaps.tsv");
  ASSERT_EQ(rows.size(), 47u + 5u + 1u);
  // The order matters: one table covers all three lists, so they must be walked as its rows run,
  // 47 engine maps, then 5, then 1.
  const PTypeNameList* lists[] = {&kEngineImportMapTypeList, &kPhysicsImportMapTypeList,
                                  &kOstrelImportMapTypeList};
  // Runs on through the combined table while i restarts at 0 for each list.
  size_t k = 0;
  for (const PTypeNameList* list : lists) {
    for (int i = 0; i < list->count; ++i, ++k) {
      EXPECT_EQ(rows[k].id, list->firstId + i);
      EXPECT_STREQ(list->names[i], rows[k].className.c_str());
      EXPECT_EQ(FindTypeId(rows[k].className.c_str()), rows[k].id);
    }
  }
  EXPECT_EQ(k, rows.size());
  static_assert(PTypeIdOf("PIMapShaderParam") == 443 && PTypeIdOf("PIMapObjSwitch") == 489);
  static_assert(PTypeIdOf("PIMapPxJoint") == 490 && PTypeIdOf("PIMapDebrisSwitch") == 494);
  static_assert(PTypeIdOf("PIMapAttributeSetterFloatByCharRefIndex") == 495);
}

TEST_F(TypeListsTest, WholeRegistryHolds495Classes) {
  // The sum of the lists checked above: 209 + 30 + 20 + 41 + 142 + 53 = 495.
  EXPECT_EQ(GetNodeFactory()->GetTypeCount(), 495);
  EXPECT_STREQ(GetTypeNameById(0), "Unknown");
  EXPECT_EQ(FindTypeId("Unknown"), 0);
  // The first id past the end gives the same name as id 0, not a null pointer.
  EXPECT_STREQ(GetTypeNameById(496), "Unknown");
}

TEST_F(TypeListsTest, ClassesNotBuiltHaveIdsButCreateNothing) {
  PNodeFactory& factory = *GetNodeFactory();
  // A found id does not prove that a node can be made: these names resolve through the lists, yet
  // creation gives null.
  for (const char* name : {"POstrelModelCharacter", "PCementLevel", "PMissionItem",
                           "PIMapAttributeSetterFloatByCharRefIndex"}) {
    EXPECT_NE(FindTypeId(name), 0) << name;
    EXPECT_EQ(factory.CreateNodeByTypeName(name), nullptr) << name;
  }
}

// Every bound class: its info sits at its id, its upper type at the id its golden row
// names, and its listed rows continue its base's enumeration without a gap.
TEST_F(TypeListsTest, BoundEngineClassesMatchTheirRows) {
  std::vector<GoldenRow> rows = ReadGolden("engine.tsv");
  PNodeFactory& factory = *GetNodeFactory();
  const PModuleClasses engine = GetEngineClasses();
  ASSERT_GT(engine.count, 0);
  for (int i = 0; i < engine.count; ++i) {
    const PNodeClassInfo* info = &engine.classes[i]();
    const int id = *info->typeId;
    // Asserted first, because an id of 0 would make rows[id - 1] read before the table.
    ASSERT_GT(id, 0) << info->className;
    // Engine ids start at 1, so the class with id 46 is in rows[45].
    EXPECT_EQ(rows[id - 1].className, info->className);
    EXPECT_EQ(factory.GetCreateCallback(id), info->create);
    EXPECT_EQ(factory.GetAttributeTypeCallback(id), info->attributeType);
    if (info->upper != nullptr) {
      EXPECT_EQ(rows[id - 1].columns[0], info->upper().className);
      EXPECT_TRUE(factory.IsTypeOf(id, *info->upper().typeId));
    }
    // Listed indices continue the inherited enumeration without a gap or a repeat.
    if (PNode* node = info->create()) {
      const int count = factory.GetAttributeCount(node);
      int own = 0;
      for (int r = 0; r < info->rowCount; ++r) {
        // Rows with a negative listed index stay out of the enumeration and are not counted.
        own += info->rows[r].listed >= 0;
      }
      for (int r = 0; r < info->rowCount; ++r) {
        const PAttrRow& row = info->rows[r];
        if (row.listed < 0) {
          continue;
        }
        // Inherited attributes come first, so a class's own take the last slots: with count 6 and
        // own 2, only 4 and 5 are valid.
        EXPECT_GE(row.listed, count - own) << info->className << " " << row.name;
        EXPECT_LT(row.listed, count) << info->className << " " << row.name;
        EXPECT_STREQ(factory.GetAttributeName(node, row.listed), row.name) << info->className;
      }
      delete node;
    }
  }
}

TEST_F(TypeListsTest, PNodeRegistration) {
  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(PNode::s_typeId, 1);
  EXPECT_EQ(factory.CreateNodeByTypeName("PNode"), nullptr);
  // Built directly, since the factory returns null for PNode.
  PNode node;
  EXPECT_EQ(factory.GetAttributeType(&node, "Name"), ATTRTYPE_STRING);
  // An attribute can be known by name without being enumerated: Name has a type while the count
  // stays 0, and Children has not even a type.
  EXPECT_EQ(factory.GetAttributeType(&node, "Children"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(factory.GetAttributeCount(&node), 0);
  EXPECT_STREQ(factory.GetAttributeName(&node, 0), "");
  EXPECT_EQ(factory.GetAttributesSize(&node, nullptr, 1), 0) << "PNode's block is empty";
  EXPECT_TRUE(factory.IsTypeOf(1, 1));
  // 0 is the id an unknown name resolves to, so it must not pass as a base type.
  EXPECT_FALSE(factory.IsTypeOf(1, 0));
}

// The built game-module classes: each bound at its id with its upper type and its attribute
// count (inherited rows included); the module's import-map creator makes no maps.
TEST_F(TypeListsTest, BoundGameModuleClassesHaveTheirCounts) {
  std::vector<GoldenRow> rows = ReadGolden("gamemodule.tsv");
  PNodeFactory& factory = *GetNodeFactory();
  struct Case {
    const char* name;
    int count;
  };
  // The module's 18 classes in registration order.
  const Case cases[] = {
      {"POptionDef", 5},          {"POptionCategory", 1}, {"POptionsMaster", 1},
      {"PGameState", 1},          {"PLevelLocation", 2},  {"PModelCharacter", 6},
      {"PMenuCharacter", 2},      {"PTileAnimator", 15},  {"PMusicFile", 2},
      {"PModelAniMixer", 0},      {"PSGData", 4},         {"PSGProfile", 3},
      {"PSGPreferences", 3},      {"PSGGlobalUnlock", 1}, {"PSGUnlockedObject", 4},
      {"PPxModelController", 12}, {"PIdleAnimPlayer", 2}, {"PCameraKeyboardSwitcher", 4}};
  ASSERT_EQ(std::size(cases), 18u);
  EXPECT_EQ(GetGameModuleClasses().count, 18);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Ties a line's position in cases to its id: PCameraKeyboardSwitcher, at index 17, must get
    // 240 + 17 = 257.
    EXPECT_EQ(FindTypeId(cases[i].name), kGameModuleTypeList.firstId + int(i)) << cases[i].name;
  }
  for (const Case& c : cases) {
    const int id = FindTypeId(c.name);
    ASSERT_NE(id, 0) << c.name;
    PNode* node = factory.CreateNodeByTypeName(c.name);
    ASSERT_NE(node, nullptr) << c.name;
    // Despite its name, GetUpperType returns the node's own id here; the base is taken from the
    // golden row.
    EXPECT_EQ(node->GetUpperType(), id) << c.name;
    EXPECT_TRUE(factory.IsTypeOf(id, FindTypeId(rows[id - rows[0].id].columns[0].c_str())))
        << c.name;
    EXPECT_EQ(factory.GetAttributeCount(node), c.count) << c.name;
    EXPECT_EQ(factory.GetAttributeType(node, "NoSuchAttribute"), ATTRTYPE_UNKNOWN) << c.name;
    delete node;
  }
  // The mixer answers every attribute query empty, its bases' names included.
  PNode* mixer = factory.CreateNodeByTypeName("PModelAniMixer");
  ASSERT_NE(mixer, nullptr);
  EXPECT_STREQ(mixer->GetName(), "aniMixerDance");
  for (const char* name : {"Anims", "ScriptClassName", "RenderDebug", "Name"}) {
    EXPECT_EQ(factory.GetAttributeType(mixer, name), ATTRTYPE_UNKNOWN) << name;
    EXPECT_EQ(factory.GetAttribute(mixer, name), nullptr) << name;
  }
  const char* anim = "dance";
  factory.SetAttribute(mixer, "Anims", anim);
  // Reads the container directly, because the factory's empty answers would hide a value that had
  // been stored.
  EXPECT_EQ(static_cast<PAniMixer*>(mixer)->GetAnims().GetCount(), 0) << "set changes nothing";
  EXPECT_STREQ(factory.GetAttributeName(mixer, 0), "");
  EXPECT_EQ(factory.GetAttributesSize(mixer, nullptr, FindTypeId("PModelAniMixer")), 0);
  delete mixer;
  PNode* definition = factory.CreateNodeByTypeName("POptionDef");
  EXPECT_EQ(GetGameModuleMapCreator().CreateMap(definition->GetUpperType()), nullptr);
  EXPECT_EQ(GetInputMapperMaster()->CreateMapFor(definition), nullptr);
  delete definition;
}

}  // namespace
