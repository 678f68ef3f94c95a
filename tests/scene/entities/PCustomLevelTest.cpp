/*
 * Loads layers of a level marked untrusted and checks that they are read as data only. Entities
 * still get the behaviours of their installed definition and the plain values from the layer,
 * while script classes, script behaviours and companion scripts are left out and reported in the
 * log. The mark is set on the main group before the level is loaded, since it applies to the next
 * level.
 */
#include <gtest/gtest.h>

#include <string>

#include "../import/ImportTestSupport.h"
#include "../level/LevelTestSupport.h"
#include "engine/PSettings.h"
#include "engine/game/PGameTimer.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/import/PSceneImport.h"
#include "scene/import/PTokenWriter.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/world/PLevelContents.h"
#include "scene/entities/SceneEntitiesEntry.h"
#include "scene/import/SceneImportEntry.h"

namespace {

// A level that a player made, read through the real import side and the real entity calls.
class CustomLevelTest : public leveltest::LevelTest {
 protected:
  // The level contents are installed after the import entry and before the entities entry.
  void SetUp() override {
    LevelTest::SetUp();
    StartEntry(SceneImportEntry());
    InstallLevelContents(&GetLevelContents());
    StartEntry(SceneEntitiesEntry());
    GetSettings()->SetLoadLayerBinaries(0);
    // The installed entity the level places.
    Write("resources/entities/entityList.xml", "<list><e name=\"lamp\"/></list>");
    // The installed speed is 2 and the layer below asks for 7, so the value found later shows
    // which of the two was applied.
    Write("resources/entities/lamp.xml",
          "<entity name=\"lamp\"><Behaviours><node name=\"clock\" type=\"GameTimer\">"
          "<TimeSpeedModifier>2</TimeSpeedModifier></node></Behaviours></entity>");
  }
  void TearDown() override {
    LevelTest::TearDown();
    // The level contents are reached through a global function, so what one test loads has to be
    // cleared before the next.
    GetLevelContents().Reset();
  }
  static std::string Entity(const char* name, const std::string& behaviours) {
    return std::string("<entity name=\"") + name +
           "\"><ExtendedEntityNames>lamp</ExtendedEntityNames><Behaviours>" + behaviours +
           "</Behaviours></entity>";
  }
};

TEST_F(CustomLevelTest, ReadsAsDataAndRunsNothing) {
  // A layer file whose entity brings a script class and a script behaviour of its own.
  Write("layers/trap_cement.xml",
        "<layers><node name=\"trap\" type=\"Layer\"/><layerEntities>" +
            Entity("lamp1",
                   "<node name=\"clock\" type=\"GameTimer\"><ScriptClassName>Evil</ScriptClassName>"
                   "<TimeSpeedModifier>7</TimeSpeedModifier></node>"
                   "<node name=\"run\" type=\"BehaviourPython\"/>") +
            "</layerEntities></layers>");
  // A scene-file layer with companion scripts and an entity companion.
  PTokenWriter tokens;
  // The scene file holds one node, "house". Finding it later proves that the layer itself was read
  // although its scripts were skipped.
  tokens.Begin("Transform", "house").End();
  Write("layers/town.pra", tokens.GetBytes());
  // If run, either script would create a file named "ran". The test relies on the log messages and
  // the empty list of init actions instead.
  Write("layers/town.py", "open('ran', 'w')\n");
  Write("layers/town_Attributes.py", "open('ran', 'w')\n");
  Write("layers/town.xml", "<layerEntities>" + Entity("lamp2", "") + "</layerEntities>");

  GetGlobalMainGroup()->SetNextLevelTrusted(false);
  PLevel* level = Load();
  ASSERT_NE(level, nullptr);
  ASSERT_FALSE(level->IsTrusted());
  importtest::LogCapture log;

  // A layer name containing a path is refused before any layer is made, so the result is null.
  EXPECT_EQ(level->LoadLayer("../town"), nullptr);
  EXPECT_TRUE(log.Contains("is not a plain file name")) << log.Text();

  PLayer* trap = level->LoadLayer("trap");
  ASSERT_NE(trap, nullptr);
  auto* lamp1 = dynamic_cast<PEntity*>(trap->GetChildByName("lamp1"));
  ASSERT_NE(lamp1, nullptr);
  auto* clock = dynamic_cast<PGameTimer*>(lamp1->GetBehaviour("clock"));
  ASSERT_NE(clock, nullptr) << "the installed definition's behaviours are made";
  EXPECT_FLOAT_EQ(clock->GetTimeSpeedModifier(), 7.0f) << "the layer's values are read";
  // The layer's speed was taken from the same element whose script class name was dropped: the
  // element is filtered by attribute, not rejected as a whole.
  EXPECT_STREQ(clock->GetScriptClassName(), "");
  // Behaviours hang in the layer beside their entity, not beneath it.
  EXPECT_EQ(clock->GetParent(), trap);
  EXPECT_EQ(lamp1->GetBehaviour("run"), nullptr);
  EXPECT_TRUE(log.Contains("class 'PBehaviourPython' may not be created here")) << log.Text();

  PLayer* town = level->LoadLayer("town");
  ASSERT_NE(town, nullptr);
  EXPECT_NE(town->GetChildByName("house"), nullptr);
  EXPECT_NE(town->GetChildByName("lamp2"), nullptr);
  EXPECT_EQ(town->GetInitActions()->GetCount(), 0);
  EXPECT_TRUE(log.Contains("town.py ignored")) << log.Text();
  EXPECT_TRUE(log.Contains("town_Attributes.py ignored")) << log.Text();
}

}  // namespace
