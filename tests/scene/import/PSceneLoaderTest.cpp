#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ImportTestSupport.h"
#include "core/PStringArray.h"
#include "engine/IScriptHost.h"
#include "engine/game/PInitActionPython.h"
#include "gfx/PMaterial.h"
#include "gfx/PTexture.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PLight.h"
#include "scene/import/PSceneLoader.h"
#include "scene/import/PTokenWriter.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/paths/curves/PCurve.h"

using importtest::ImportTest;
using importtest::LogCapture;

namespace {

class SceneLoaderTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    m_group.reset(PGroup::CreateNamed("scene"));
  }
  void TearDown() override {
    m_group.reset();
    ImportTest::TearDown();
  }
  // Writes the tokens to "<name>.pra" and loads it into the group.
  int Load(const std::string& name, const PTokenWriter& tokens) {
    std::string path = Write(name + ".pra", tokens.GetBytes());
    return LoadSceneFile(path.c_str(), nullptr, m_group.get(), "");
  }
  PObject* Object(int i) {
    PDNode* child = i < m_group->GetNumChildren() ? m_group->GetChild(i) : nullptr;
    return dynamic_cast<PObject*>(child);
  }
  std::unique_ptr<PGroup> m_group;
};

TEST_F(SceneLoaderTest, LampExampleBuildsTheObjectAndCountsTheUnnamedCurve) {
  PTokenWriter tokens;
  tokens.Begin("Transform", "lamp").Field("translation").Vec3(1, 2, 3);
  tokens.Field("children").Begin("Curve").Field("coords").Int(2).Vec3(0, 0, 0).Vec3(5, 0, 0);
  tokens.End().ListEnd().End();
  // The counter goes on over the file: this unnamed object is the second unnamed node.
  tokens.Begin("Transform").End();
  ASSERT_EQ(Load("lamp", tokens), 1);

  ASSERT_EQ(m_group->GetNumChildren(), 2);
  PObject* lamp = Object(0);
  ASSERT_NE(lamp, nullptr);
  EXPECT_STREQ(lamp->GetName(), "lamp");
  EXPECT_FLOAT_EQ(lamp->GetPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(lamp->GetPosition().y, 2.0f);
  EXPECT_FLOAT_EQ(lamp->GetPosition().z, 3.0f);
  EXPECT_NE(lamp->GetFrame(), nullptr);
  EXPECT_STREQ(Object(1)->GetName(), "1");
  auto* curve = dynamic_cast<PCurve*>(lamp->GetShape());
  ASSERT_NE(curve, nullptr);
  EXPECT_STREQ(curve->GetName(), "0");
  ASSERT_EQ(curve->GetPoints()->GetCount(), 2);
}

TEST_F(SceneLoaderTest, CurvesBecomeShapesOfTheirObjectAndTopLevelCurvesAreDropped) {
  PTokenWriter tokens;
  tokens.Begin("Curve", "stray").Field("coords").Int(1).Vec3(1, 1, 1).End();
  tokens.Begin("Transform", "road").Field("children").Begin("NurbsCurve", "lane");
  tokens.Field("curveFlag").Int(4).Field("coords").Int(3);
  tokens.Vec3(0, 0, 0).Vec3(1, 0, 0).Vec3(2, 1, 0).End().ListEnd().End();
  // A count far beyond the bytes left reserves only what they can hold and ends the file.
  tokens.Begin("Transform", "cut").Field("children").Begin("Curve", "c");
  tokens.Field("coords").Int(0x7fffffff).Vec3(3, 3, 3);
  ASSERT_EQ(Load("curves", tokens), 1);

  ASSERT_EQ(m_group->GetNumChildren(), 2);
  auto* cut = dynamic_cast<PCurve*>(Object(1)->GetShape());
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->GetPoints()->GetCount(), 1);
  auto* lane = dynamic_cast<PNurbsCurve*>(Object(0)->GetShape());
  ASSERT_NE(lane, nullptr);
  EXPECT_EQ(lane->GetCurveFlags(), 4);
  ASSERT_EQ(lane->GetPoints()->GetCount(), 3);
  EXPECT_FLOAT_EQ((*lane->GetPoints())[2].y, 1.0f);
}

TEST_F(SceneLoaderTest, LightsAndCamerasSetTheirValuesThroughTheirOwnCalls) {
  GetImportSettings().ImportLights = 0;
  PTokenWriter tokens;
  tokens.Begin("Transform", "sun").Field("shape").Begin("DirectionalLight", "s");
  tokens.Field("intensity").Float(3).End().End();
  tokens.Begin("Transform", "bulb").Field("shape").Begin("PointLight", "p");
  tokens.Field("intensity").Float(2).Field("color").Vec3(2, 0.5f, -1);
  tokens.Field("shadowLight").Bool(true).Field("localLight").Bool(true).End().End();
  tokens.Begin("Transform", "dim").Field("shape").Begin("PointLight", "q").End().End();
  tokens.Begin("Transform", "cone").Field("shape").Begin("SpotLight", "k");
  tokens.Field("coneAngle").Float(30).Field("localLight").Bool(true).End().End();
  tokens.Begin("Transform", "eye").Field("shape").Begin("Camera", "c");
  tokens.Field("focalLength").Float(50).End().End();
  ASSERT_EQ(Load("lights", tokens), 1);

  ASSERT_EQ(m_group->GetNumChildren(), 5);
  // Without imported lights only the local ones are made.
  EXPECT_EQ(Object(0)->GetShape(), nullptr);
  EXPECT_EQ(Object(2)->GetShape(), nullptr);
  auto* bulb = dynamic_cast<PPointLight*>(Object(1)->GetShape());
  ASSERT_NE(bulb, nullptr);
  EXPECT_FLOAT_EQ(bulb->GetIntensity(), 2.0f);
  EXPECT_EQ(bulb->GetShadowLight(), 1);
  EXPECT_EQ(bulb->GetLocalLight(), 1);
  EXPECT_FLOAT_EQ(bulb->GetColor().x, 1.0f);
  EXPECT_FLOAT_EQ(bulb->GetColor().z, 0.0f);
  EXPECT_NE(bulb->GetRwLight(), nullptr);
  auto* cone = dynamic_cast<PSpotLight*>(Object(3)->GetShape());
  ASSERT_NE(cone, nullptr);
  EXPECT_FLOAT_EQ(cone->GetConeAngle(), 30.0f);
  EXPECT_EQ(cone->GetShadowLight(), 0);
  auto* camera = dynamic_cast<PCamera*>(Object(4)->GetShape());
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->GetFocalLength(), 50.0f);
  EXPECT_EQ(camera->GetUseTargetPosition(), 0);
}

TEST_F(SceneLoaderTest, UnnamedNodesCountFromZeroInEveryFile) {
  PTokenWriter tokens;
  tokens.Begin("Transform").End().Begin("Transform").End();
  ASSERT_EQ(Load("a", tokens), 1);
  ASSERT_EQ(Load("b", tokens), 1);
  ASSERT_EQ(m_group->GetNumChildren(), 4);
  const char* expected[] = {"0", "1", "0", "1"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(Object(i)->GetName(), expected[i]) << i;
  }
}

TEST_F(SceneLoaderTest, ChildrenNestAndMaterialsGoToTheGroup) {
  PTokenWriter tokens;
  tokens.Begin("Transform", "outer").Field("children");
  tokens.Use("elsewhere");
  tokens.Begin("Transform", "inner").Field("scale").Vec3(2, 2, 2).End();
  tokens.Begin("Material", "paint").Field("diffuseColor").Vec3(0.5f, 0.25f, 1).End();
  tokens.ListEnd().End();
  ASSERT_EQ(Load("nested", tokens), 1);

  ASSERT_EQ(m_group->GetNumChildren(), 1);
  PObject* outer = Object(0);
  ASSERT_EQ(outer->GetNumChildObjects(), 1);
  PObject* inner = outer->GetChildObject(0);
  EXPECT_STREQ(inner->GetName(), "inner");
  EXPECT_FLOAT_EQ(inner->GetScale().y, 2.0f);
  PMaterial* paint = m_group->GetMaterialByName("paint");
  ASSERT_NE(paint, nullptr);
  EXPECT_NEAR(paint->GetDiffuse().y, 0.25f, 1.0f / 255);
  EXPECT_FLOAT_EQ(paint->GetDiffuse().w, 1.0f);
}

TEST_F(SceneLoaderTest, UnknownStatementsAndUnknownMaterialClassesAreSkippedWhole) {
  PTokenWriter tokens;
  // A statement of another keyword whose body nests a node body with its own brace.
  tokens.Begin("Gizmo", "g").Field("inner").Begin("Thing").Field("x").Float(1).End().End();
  tokens.Begin("MaterialOstrel", "ostrel").Field("diffuseColor").Vec3(1, 0, 0).End();
  tokens.Begin("Transform", "after").End();
  ASSERT_EQ(Load("skip", tokens), 1);

  ASSERT_EQ(m_group->GetNumChildren(), 1);
  EXPECT_STREQ(Object(0)->GetName(), "after");
  EXPECT_EQ(m_group->GetMaterialByName("ostrel"), nullptr);
}

TEST_F(SceneLoaderTest, AnUnknownFieldIsConsumedAloneAndItsValueReadAsTheNextField) {
  PTokenWriter tokens;
  // "bogus" is not a field of a transform: its string value is taken as the next field name.
  tokens.Begin("Transform", "t").Field("bogus").String("translation").Vec3(4, 5, 6).End();
  ASSERT_EQ(Load("fields", tokens), 1);
  ASSERT_EQ(m_group->GetNumChildren(), 1);
  EXPECT_FLOAT_EQ(Object(0)->GetPosition().z, 6.0f);
}

TEST_F(SceneLoaderTest, SecondTextureIsTheDualTextureAndBumpmapOnAPlainMaterialIsSkipped) {
  PTokenWriter tokens;
  tokens.Begin("Material", "m").Field("texture").Begin("TextureSet");
  tokens.Field("texture").Begin("Texture", "base").Field("file").String("tex\\brick.dds");
  tokens.Field("mirrorU").Bool(true).End();
  tokens.Field("bumpmap").Begin("Texture", "bump").Field("file").String("bump.dds").End();
  tokens.Field("texture").Begin("Texture", "dual").Field("file").String("dirt.dds").End();
  tokens.End().End();
  ASSERT_EQ(Load("textures", tokens), 1);

  PMaterial* material = m_group->GetMaterialByName("m");
  ASSERT_NE(material, nullptr);
  ASSERT_NE(material->GetTexture(), nullptr);
  EXPECT_STREQ(material->GetTexture()->GetName(), "base");
  EXPECT_EQ(material->GetTexture()->GetMirrorU(), 1);
  ASSERT_NE(material->GetDualTexture(), nullptr);
  EXPECT_STREQ(material->GetDualTexture()->GetName(), "dual");
}

TEST_F(SceneLoaderTest, MissingFileLoadsNothingAndTruncatedFileKeepsWhatWasBuilt) {
  EXPECT_EQ(LoadSceneFile((m_root + "none").c_str(), nullptr, m_group.get(), ""), 0);

  PTokenWriter tokens;
  tokens.Begin("Transform", "kept").End().Begin("Transform", "cut").Field("translation");
  std::string bytes = tokens.GetBytes();
  bytes += "f\x01\x02";  // a float cut off
  PTokenWriter cut;
  LogCapture log;
  std::string path = Write("cut.pra", bytes);
  ASSERT_EQ(LoadSceneFile(path.c_str(), nullptr, m_group.get(), ""), 1);
  ASSERT_EQ(m_group->GetNumChildren(), 2);
  EXPECT_STREQ(Object(0)->GetName(), "kept");
  EXPECT_TRUE(log.Contains("runs past the end")) << log.Text();
}

TEST_F(SceneLoaderTest, ClipAnimationFilesAreFoundWithThePrefix) {
  PTokenWriter walk;
  walk.Begin("Transform", "fromWalk").End();
  Write("characters/hero__walk.pan", walk.GetBytes());
  PTokenWriter scene;
  std::string path = Write("hero.pra", scene.GetBytes());
  PStringArray clips;
  clips.Add("walk");
  clips.Add("run");
  ASSERT_EQ(LoadSceneFile(path.c_str(), &clips, m_group.get(), "hero"), 1);
  ASSERT_EQ(m_group->GetNumChildren(), 1);
  EXPECT_STREQ(Object(0)->GetName(), "fromWalk");
}

TEST_F(SceneLoaderTest, CompanionScriptsRunOnlyForTrustedLoads) {
  PTokenWriter scene;
  std::string path = Write("level.pra", scene.GetBytes());
  Write("level.py", "x = 1\n");
  {
    PScriptTrustScope trusted(true);
    ASSERT_EQ(LoadSceneFile(path.c_str(), nullptr, m_group.get(), ""), 1);
  }
  ASSERT_EQ(m_group->GetInitActions()->GetCount(), 1);
  auto* action = dynamic_cast<PInitActionPython*>(m_group->GetInitActions()->GetAt(0));
  ASSERT_NE(action, nullptr);
  EXPECT_STREQ(action->GetName(), "InitActionPython");
  EXPECT_EQ(std::string(action->GetScriptName()), m_root + "level");

  std::unique_ptr<PGroup> outside(PGroup::CreateNamed("custom"));
  LogCapture log;
  {
    PScriptTrustScope untrusted(false);
    Write("level_Attributes.py", "x = 2\n");
    ASSERT_EQ(LoadSceneFile(path.c_str(), nullptr, outside.get(), ""), 1);
  }
  EXPECT_EQ(outside->GetInitActions()->GetCount(), 0);
  EXPECT_TRUE(log.Contains("level.py ignored")) << log.Text();
  EXPECT_TRUE(log.Contains("level_Attributes.py ignored")) << log.Text();
}

}  // namespace
