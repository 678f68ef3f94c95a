/*
 * Writes scene and animation files token by token, loads them into a group and checks the nodes
 * that come out. PTokenWriter makes the bytes, Write puts them below the data root, and
 * LoadSceneFile builds objects, shapes, materials and controllers in the target group. Several
 * files are broken on purpose, to pin down what is skipped and what is kept. Clip files and
 * companion scripts are found by name from the scene that is loaded. A Begin needs its End and a
 * children list its ListEnd, unless a test wants a cut file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ImportTestSupport.h"
#include "fakes/ScriptHostFake.h"
#include "anim/PATrack.h"
#include "anim/control/PAniChannel.h"
#include "anim/PAniClip.h"
#include "anim/control/PAniController.h"
#include "anim/PAnim.h"
#include "core/PStringArray.h"
#include "engine/IScriptHost.h"
#include "engine/game/PInitActionPython.h"
#include "engine/PNodeHandle.h"
#include "gfx/PMaterial.h"
#include "gfx/PTexture.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PLight.h"
#include "scene/import/PSceneLoader.h"
#include "scene/import/PTokenWriter.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/curves/PCurve.h"

using importtest::ImportTest;
using importtest::LogCapture;

namespace {

class SceneLoaderTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    // The group is made after the base SetUp, which registers the node types, and it is released
    // before the base TearDown.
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
  // Gives null for an index past the last child and for a child that is not a PObject, so tests
  // check the pointer before they use it where that could happen.
  PObject* Object(int i) {
    PDNode* child = i < m_group->GetNumChildren() ? m_group->GetChild(i) : nullptr;
    return dynamic_cast<PObject*>(child);
  }
  std::unique_ptr<PGroup> m_group;
};

TEST_F(SceneLoaderTest, LampExampleBuildsTheObjectAndCountsTheUnnamedCurve) {
  PTokenWriter tokens;
  tokens.Begin("Transform", "lamp").Field("translation").Vec3(1, 2, 3);
  // Coordinates are a count followed by that many vectors, here 2 and then two points. The curve
  // has no name and takes the number 0.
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
  // The curve from the children list ends up as the lamp's shape, not as a child node.
  auto* curve = dynamic_cast<PCurve*>(lamp->GetShape());
  ASSERT_NE(curve, nullptr);
  EXPECT_STREQ(curve->GetName(), "0");
  ASSERT_EQ(curve->GetPoints()->GetCount(), 2);
}

TEST_F(SceneLoaderTest, CurvesBecomeShapesOfTheirObjectAndTopLevelCurvesAreDropped) {
  PTokenWriter tokens;
  // A curve outside a transform has no object to be the shape of, so it leaves no trace: the group
  // ends with two children, "road" and "cut".
  tokens.Begin("Curve", "stray").Field("coords").Int(1).Vec3(1, 1, 1).End();
  tokens.Begin("Transform", "road").Field("children").Begin("NurbsCurve", "lane");
  tokens.Field("curveFlag").Int(4).Field("coords").Int(3);
  tokens.Vec3(0, 0, 0).Vec3(1, 0, 0).Vec3(2, 1, 0).End().ListEnd().End();
  // A count far beyond the bytes left reserves only what they can hold and ends the file.
  tokens.Begin("Transform", "cut").Field("children").Begin("Curve", "c");
  // The count claims over two thousand million points, but only one vector follows, and the file
  // stops without closing its statements. The curve keeps that one point and the load still
  // returns 1.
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
  // SetUp resets these global settings for every test, so switching lights off here does not reach
  // the others.
  GetImportSettings().ImportLights = 0;
  PTokenWriter tokens;
  tokens.Begin("Transform", "sun").Field("shape").Begin("DirectionalLight", "s");
  tokens.Field("intensity").Float(3).End().End();
  tokens.Begin("Transform", "bulb").Field("shape").Begin("PointLight", "p");
  // Red 2 and blue -1 lie outside the range of a colour, and the light holds them as 1 and 0.
  tokens.Field("intensity").Float(2).Field("color").Vec3(2, 0.5f, -1);
  tokens.Field("shadowLight").Bool(true).Field("localLight").Bool(true).End().End();
  // "dim" is a point light like "bulb" but lacks localLight, so only the flag decides that its
  // object stays without a shape.
  tokens.Begin("Transform", "dim").Field("shape").Begin("PointLight", "q").End().End();
  tokens.Begin("Transform", "cone").Field("shape").Begin("SpotLight", "k");
  tokens.Field("coneAngle").Float(30).Field("localLight").Bool(true).End().End();
  tokens.Begin("Transform", "eye").Field("shape").Begin("Camera", "c");
  tokens.Field("focalLength").Float(50).End().End();
  ASSERT_EQ(Load("lights", tokens), 1);

  // Skipped lights lose only their shape. Their objects are still made, so the five children keep
  // the order of the file and the indices below hold.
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
  // The file gives this light no shadowLight field, so the value is 0, while "bulb" set it to 1.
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
  // Both files go into the same group, so the names 0 and 1 appear twice. Unnamed nodes of
  // different files can't be told apart by name.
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
  // A use statement in the children list adds no object here: "outer" ends with "inner" as its one
  // child.
  tokens.Use("elsewhere");
  tokens.Begin("Transform", "inner").Field("scale").Vec3(2, 2, 2).End();
  // The material stands deep inside the children list but is looked up on the group, not on
  // "outer".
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
  // The tolerance is one step of 255. A value of 0.25 falls between two steps, at 63.75, so an
  // exact comparison could fail.
  EXPECT_NEAR(paint->GetDiffuse().y, 0.25f, 1.0f / 255);
  // The file gives three components; the fourth is filled in as 1.
  EXPECT_FLOAT_EQ(paint->GetDiffuse().w, 1.0f);
}

// The group keeps the first material of a name; the second goes with its texture node.
TEST_F(SceneLoaderTest, ASecondMaterialOfANameIsDroppedWithItsTexture) {
  PTokenWriter tokens;
  tokens.Begin("Material", "paint").Field("diffuseColor").Vec3(1, 0, 0).End();
  tokens.Begin("Material", "paint").Field("texture").Begin("TextureSet");
  tokens.Field("texture").Begin("Texture", "base").Field("file").String("brick.dds").End();
  tokens.End().End();
  // Counted after the tokens are written and before the load, so the difference is just what the
  // load leaves alive.
  const int before = PLiveNodes::GetCount();
  ASSERT_EQ(Load("twice", tokens), 1);
  ASSERT_EQ(m_group->GetMaterials().GetCount(), 1);
  // The kept material has no texture, which shows that it is the earlier one, since only the later
  // one names a texture.
  EXPECT_EQ(m_group->GetMaterialByName("paint")->GetTexture(), nullptr);
  // One live node more is the kept material. The second material, or its texture "base", would
  // raise the count further if it stayed.
  EXPECT_EQ(PLiveNodes::GetCount(), before + 1);
}

TEST_F(SceneLoaderTest, UnknownStatementsAndUnknownMaterialClassesAreSkippedWhole) {
  PTokenWriter tokens;
  // A statement of another keyword whose body nests a node body with its own brace.
  tokens.Begin("Gizmo", "g").Field("inner").Begin("Thing").Field("x").Float(1).End().End();
  // The keyword starts like a known one but names no known class, so the statement is consumed to
  // its end and no material is made. "after" loads only if the reader stops at the right place.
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
  // The bump map stands between the two textures on purpose. If it took a texture slot, the dual
  // texture would be "bump" instead of "dual".
  tokens.Field("bumpmap").Begin("Texture", "bump").Field("file").String("bump.dds").End();
  tokens.Field("texture").Begin("Texture", "dual").Field("file").String("dirt.dds").End();
  tokens.End().End();
  ASSERT_EQ(Load("textures", tokens), 1);

  PMaterial* material = m_group->GetMaterialByName("m");
  ASSERT_NE(material, nullptr);
  ASSERT_NE(material->GetTexture(), nullptr);
  // The texture's name is that of its statement, "base", and not the file "tex\\brick.dds".
  EXPECT_STREQ(material->GetTexture()->GetName(), "base");
  EXPECT_EQ(material->GetTexture()->GetMirrorU(), 1);
  ASSERT_NE(material->GetDualTexture(), nullptr);
  EXPECT_STREQ(material->GetDualTexture()->GetName(), "dual");
}

TEST_F(SceneLoaderTest, MissingFileLoadsNothingAndTruncatedFileKeepsWhatWasBuilt) {
  // A file that can't be found gives 0. The damaged file below gives 1, so a result of 1 does not
  // mean that the file was complete.
  EXPECT_EQ(LoadSceneFile((m_root + "none").c_str(), nullptr, m_group.get(), ""), 0);

  PTokenWriter tokens;
  tokens.Begin("Transform", "kept").End().Begin("Transform", "cut").Field("translation");
  std::string bytes = tokens.GetBytes();
  bytes += "f\x01\x02";  // a float cut off
  PTokenWriter cut;
  LogCapture log;
  std::string path = Write("cut.pra", bytes);
  ASSERT_EQ(LoadSceneFile(path.c_str(), nullptr, m_group.get(), ""), 1);
  // "cut" is in the group although its statement never ended: an object stays once it has been
  // built, even if a later field fails.
  ASSERT_EQ(m_group->GetNumChildren(), 2);
  EXPECT_STREQ(Object(0)->GetName(), "kept");
  EXPECT_TRUE(log.Contains("runs past the end")) << log.Text();
}

// Statements nested past the bound are skipped whole with an error naming the file; what
// lies above them and after them still loads.
TEST_F(SceneLoaderTest, DeeplyNestedStatementsAreSkippedPastTheBound) {
  // 512 is the deepest nesting that still loads whole, 513 is one past it, and 100000 shows that
  // the depth of a file does not drive the reader ever deeper.
  for (const int depth : {512, 513, 100000}) {
    SCOPED_TRACE(depth);
    // A fresh group for each depth keeps the child count at 2: the nested chain and "after".
    m_group.reset(PGroup::CreateNamed("target"));
    PTokenWriter tokens;
    for (int i = 0; i < depth; ++i) {
      tokens.Begin("Transform", "n").Field("children");
    }
    // Each level closes its children list and then its statement. For the skipped levels the
    // reader must match these closings too, or "after" would land inside the chain.
    for (int i = 0; i < depth; ++i) {
      tokens.ListEnd().End();
    }
    tokens.Begin("Transform", "after").End();
    LogCapture log;
    const std::string path = Write("deep.pra", tokens.GetBytes());
    ASSERT_EQ(LoadSceneFile(path.c_str(), nullptr, m_group.get(), ""), 1);
    ASSERT_EQ(m_group->GetNumChildren(), 2);
    EXPECT_STREQ(Object(1)->GetName(), "after");
    int levels = 1;
    // Follows the single child downwards, starting at 1 for the top object. Depth 512 gives 512
    // levels; depth 513 also gives 512, since the innermost statement is skipped.
    for (PObject* object = Object(0); object->GetNumChildObjects() > 0; ++levels) {
      ASSERT_EQ(object->GetNumChildObjects(), 1);
      object = object->GetChildObjects()[0];
    }
    EXPECT_EQ(levels, std::min(depth, 512));
    // The message must appear for 513 and 100000 and must be missing for 512, where nothing is
    // skipped.
    EXPECT_EQ(log.Contains("scene file '" + path + "': statements nested more than 512 deep"),
              depth > 512)
        << log.Text();
  }
}

TEST_F(SceneLoaderTest, ClipAnimationFilesAreFoundWithThePrefix) {
  PTokenWriter walk;
  walk.Begin("Transform", "fromWalk").End();
  // The clip file's name is the prefix, two underscores and the clip. It is found under
  // "characters/" even though the scene itself lies in the data root.
  Write("characters/hero__walk.pan", walk.GetBytes());
  PTokenWriter scene;
  std::string path = Write("hero.pra", scene.GetBytes());
  PStringArray clips;
  clips.Add("walk");
  // There is no file for "run", and the load still succeeds with the clip that exists.
  clips.Add("run");
  ASSERT_EQ(LoadSceneFile(path.c_str(), &clips, m_group.get(), "hero"), 1);
  ASSERT_EQ(m_group->GetNumChildren(), 1);
  EXPECT_STREQ(Object(0)->GetName(), "fromWalk");
}

// The animation statements of a character's clip file: a controller with its clip "walk"
// and a channel whose tracks come in every key kind, one of an unknown kind.
PTokenWriter WalkClipFile() {
  PTokenWriter pan;
  pan.Begin("AniBlock", "heroControl").Field("clips").Int(1);
  // A clip is a name followed by start frame, end frame and frames per second, here 0, 10 and 30.
  pan.String("walk").Float(0).Float(10).Float(30).End();
  pan.Begin("AniChannel", "spin").Field("aniControl").String("heroControl");
  pan.Field("target").String("box").Field("targetAttr").String("Visible");
  pan.Field("anim").Begin("AniBool").Field("aniClip").Int(0);
  // The values are given as floats with fractions, so that the test can see how they become whole
  // numbers.
  pan.Field("keys").Int(2).Float(0).Float(5).Field("values").Int(2).Float(1.9f).Float(-1.9f).End();
  pan.Field("anim").Begin("AniInt").Field("keys").Int(2).Float(0).Float(-3);
  pan.Field("values").Int(2).Float(1.9f).Float(-1.9f).End();
  pan.Field("anim").Begin("AniQuat").Field("keys").Int(1).Float(0);
  pan.Field("values").Int(1).Rotation(PVec3{0, 0, 1}, 0).End();
  // AniColor is the unknown kind. It has keys and values like the others and sits before the last
  // track, so a reader that skipped too little or too much would lose the AniVec3 behind it.
  pan.Field("anim").Begin("AniColor").Field("keys").Int(1).Float(0);
  pan.Field("values").Int(1).Float(0.5f).End();
  // Here the values come before the keys, the other way round from the tracks above; both orders
  // must give one key and one value.
  pan.Field("anim").Begin("AniVec3").Field("values").Int(1).Vec3(1, 2, 3);
  pan.Field("keys").Int(1).Float(2).End();
  pan.Field("targetGroup").String("props").End();
  return pan;
}

TEST_F(SceneLoaderTest, AnimationStatementsBuildControllersChannelsAndTracks) {
  Write("characters/hero__walk.pan", WalkClipFile().GetBytes());
  // The scene has no statements, so whatever the group holds after the load came from the clip
  // file.
  std::string path = Write("hero.pra", PTokenWriter().GetBytes());
  PStringArray clips;
  clips.Add("walk");
  ASSERT_EQ(LoadSceneFile(path.c_str(), &clips, m_group.get(), "hero"), 1);

  auto* controller = dynamic_cast<PAniController*>(m_group->GetDefaultAniControl());
  ASSERT_NE(controller, nullptr) << "hero__walk.pan is found";
  EXPECT_STREQ(controller->GetName(), "heroControl");
  ASSERT_EQ(controller->GetAniClips().GetCount(), 1);
  PAniClip* walk = controller->GetAniClips()[0];
  EXPECT_STREQ(walk->GetName(), "walk");
  EXPECT_FLOAT_EQ(walk->GetEndFrame(), 10);
  EXPECT_FLOAT_EQ(walk->GetFps(), 30);
  ASSERT_EQ(controller->GetAniChannels().GetCount(), 1);
  PAniChannel* channel = controller->GetAniChannels()[0];
  EXPECT_STREQ(channel->GetTargetName().c_str(), "box");
  EXPECT_STREQ(channel->GetTargetAttributeName().c_str(), "Visible");
  EXPECT_STREQ(channel->GetTargetGroupName().c_str(), "props");
  ASSERT_EQ(channel->GetAnimCount(), 4) << "the unknown kind makes no track";
  auto* bools = dynamic_cast<PAniBool*>(channel->GetAnim(0));
  ASSERT_NE(bools, nullptr);
  EXPECT_EQ((*bools->GetValues())[0], 1) << "AniBool 1.9 reads 1";
  // Fractions are cut towards zero, so -1.9 becomes -1 and not -2. A bool track therefore can hold
  // -1 as well as 0 and 1.
  EXPECT_EQ((*bools->GetValues())[1], -1);
  auto* ints = dynamic_cast<PAniInt*>(channel->GetAnim(1));
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ((*ints->GetValues())[0], 1);
  EXPECT_EQ((*ints->GetValues())[1], -1);
  EXPECT_FLOAT_EQ(ints->GetKeyTime(1), 0) << "a negative key time becomes 0";
  auto* rotation = dynamic_cast<PAniQuat*>(channel->GetAnim(2));
  ASSERT_NE(rotation, nullptr);
  // A rotation by angle 0 has w = 1.0, the largest component, which is stored as the largest
  // signed 16-bit number.
  EXPECT_EQ((*rotation->GetValues())[0].w, 32767) << "quaternion 1.0 stores 32767";
  // Index 3 and not 4, because the AniColor before it left no gap in the list.
  auto* vectors = dynamic_cast<PAniVec3*>(channel->GetAnim(3));
  ASSERT_NE(vectors, nullptr);
  EXPECT_EQ(vectors->GetValueCount(), 1);
  EXPECT_EQ(vectors->GetKeyCount(), 1);

  // A second file naming the same controller and channel adds to them.
  PTokenWriter more;
  more.Begin("AniBlock", "heroControl").Field("clips").Int(1);
  more.String("run").Float(0).Float(20).Float(30).End();
  // The channel "spin" exists already, so its new track joins the four others, which makes 5. Its
  // target stays "box"; the "other" given here does not replace it.
  more.Begin("AniChannel", "spin").Field("aniControl").String("heroControl");
  more.Field("target").String("other").Field("anim").Begin("AniFloat");
  more.Field("keys").Int(1).Float(0).Field("values").Int(1).Float(2).End().End();
  // No controller is called "nobody", so this channel and its track are dropped while the load
  // still returns 1.
  more.Begin("AniChannel", "lost").Field("aniControl").String("nobody");
  more.Field("anim").Begin("AniFloat").Field("keys").Int(1).Float(0).End().End();
  std::string morePath = Write("more.pan", more.GetBytes());
  // The call is given no group. Its statements reach the controller of the group that was loaded
  // just before.
  ASSERT_EQ(LoadAnimationFile(morePath.c_str()), 1);
  EXPECT_EQ(m_group->GetAniControllers().GetCount(), 1);
  EXPECT_EQ(controller->GetAniClips().GetCount(), 2);
  EXPECT_EQ(controller->GetAniChannels().GetCount(), 1) << "no controller: no channel";
  EXPECT_EQ(channel->GetAnimCount(), 5);
  EXPECT_STREQ(channel->GetTargetName().c_str(), "box");

  // A clip the controller holds is not loaded again.
  Write("characters/hero__walk.pan", more.GetBytes());
  ASSERT_EQ(LoadSceneFile(path.c_str(), &clips, m_group.get(), "hero"), 1);
  EXPECT_EQ(controller->GetAniClips().GetCount(), 2);
}

TEST_F(SceneLoaderTest, TrackChannelsBindHandlerTracks) {
  // One placement, one empty track and one more placement in the handler; two channels.
  PTokenWriter tokens;
  // Appends one track holding a single clip to the open handler statement. Only the name and start
  // frame differ between calls; it writes to the shared tokens, so it must be called between the
  // handler's Begin and End.
  auto placement = [&](const char* name, float start) {
    tokens.Field("track").Begin("ATrack").Field("trackIndex").Int(0).Field("trackClip");
    tokens.Begin("TrackClip", name).Field("clipSource").String("walk01").Field("blendClip");
    tokens.String("b").Field("startFrame").Float(start).Field("duration").Float(10);
    tokens.Field("cycle").Float(2).Field("scale").Float(1).Field("weight").Float(1);
    tokens.Field("offset").Int(3).Field("enable").Int(1).End().End();
  };
  // The controller is written ahead of the track channels because they attach to the group's
  // controller. The bare group at the end of the test shows what happens without one.
  tokens.Begin("AniBlock", "director").Field("clips").Int(1);
  tokens.String("scene").Float(0).Float(100).Float(30).End();
  tokens.Begin("TrackChannels").Field("charRefName").String("hero").Field("targetGroup");
  // trackCount says 2 while the handler lists three tracks. The handler keeps all three, but only
  // two channels are made.
  tokens.String("people").Field("trackCount").Int(2).Field("handler").Begin("Handler");
  tokens.Field("clip").Int(0);
  placement("a", 4);
  tokens.Field("track").Begin("ATrack").End();
  placement("b", 8);
  tokens.End().End();
  ASSERT_EQ(Load("director", tokens), 1);

  auto* controller = dynamic_cast<PAniController*>(m_group->GetDefaultAniControl());
  ASSERT_NE(controller, nullptr);
  PAniClipBlender& blender = controller->GetAniClipBlender();
  ASSERT_EQ(blender.GetTracksHandlerGroupCount(), 1);
  PAniClipBlender::HandlerSet* set = blender.GetTracksHandlerGroup(0);
  ASSERT_EQ(set->GetCount(), 1);
  PATracksHandler* handler = (*set)[0];
  ASSERT_EQ(handler->GetTrackCount(), 3);
  // The empty track still holds its place in the handler. Without it the placement "b" would move
  // from index 2 to 1, and the channels would bind to the wrong tracks.
  EXPECT_EQ(handler->GetTrack(1), GetDummyTrackAni()) << "a track without clips is the dummy";
  PATrackClip* a = handler->GetTrack(0)->GetClip(0);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->GetName(), "a");
  EXPECT_STREQ(a->GetClipSource().c_str(), "walk01");
  EXPECT_STREQ(a->GetBlendClip().c_str(), "b");
  EXPECT_FLOAT_EQ(a->GetCycle(), 2);
  EXPECT_EQ(a->GetOffset(), 3);
  EXPECT_EQ(handler->GetTrack(2)->GetKeyCount(), 1);
  ASSERT_EQ(blender.GetAniChannelCount(), 2);
  for (int i = 0; i < 2; ++i) {
    PAniChannel* channel = blender.GetAniChannel(i);
    // The name in charRefName serves twice, as the channel's name and as its target, so both
    // channels are called "hero".
    EXPECT_STREQ(channel->GetName(), "hero");
    EXPECT_STREQ(channel->GetTargetName().c_str(), "hero");
    EXPECT_STREQ(channel->GetTargetGroupName().c_str(), "people");
    EXPECT_EQ(channel->GetHandlerSetIndex(), 0);
    EXPECT_EQ(channel->GetTrackIndex(), i) << "track 2 stays unbound";
  }

  // A group without a controller takes nothing.
  std::unique_ptr<PGroup> bare(PGroup::CreateNamed("bare"));
  PTokenWriter lone;
  lone.Begin("TrackChannels").Field("trackCount").Int(1).Field("handler").Begin("Handler");
  lone.Field("track").Begin("ATrack").Field("trackClip").Begin("TrackClip", "x").End().End();
  lone.End().End();
  std::string path = Write("lone.pra", lone.GetBytes());
  // The file is well formed and the load returns 1, but with no controller in the group the
  // channels have nothing to attach to and leave no node behind.
  ASSERT_EQ(LoadSceneFile(path.c_str(), nullptr, bare.get(), ""), 1);
  EXPECT_EQ(bare->GetNumChildren(), 0);
}

TEST_F(SceneLoaderTest, CompanionScriptsRunOnlyForTrustedLoads) {
  // The level loader names the scene with backslashes below the data root.
  PTokenWriter scene;
  Write("levels/town/level.pra", scene.GetBytes());
  Write("levels/town/level.py", "x = 1\n");
  // The root uses forward slashes and the rest backslashes, so finding the script beside the scene
  // requires handling both in one path.
  const std::string path = m_root + "levels\\town\\level.pra";
  {
    // The scope covers just this load. Inside it the companion script becomes an init action of
    // the group; it is not run yet.
    PScriptTrustScope trusted(true);
    ASSERT_EQ(LoadSceneFile(path.c_str(), nullptr, m_group.get(), ""), 1);
  }
  ASSERT_EQ(m_group->GetInitActions()->GetCount(), 1);
  auto* action = dynamic_cast<PInitActionPython*>(m_group->GetInitActions()->GetAt(0));
  ASSERT_NE(action, nullptr);
  EXPECT_STREQ(action->GetName(), "InitActionPython");
  // The name is relative to the data root, so the init action loads the file beside the scene.
  EXPECT_STREQ(action->GetScriptName(), "levels\\town\\level");
  {
    FakeScriptHost host;
    action->Execute(nullptr);
    // On execution the name is split into a folder with forward slashes and a file name that has
    // its extension back; the fake host joins the two with a space in its record.
    EXPECT_EQ(host.calls, std::vector<std::string>{"load " + m_root + "levels/town/ level.py"});
  }

  std::unique_ptr<PGroup> outside(PGroup::CreateNamed("custom"));
  LogCapture log;
  {
    PScriptTrustScope untrusted(false);
    // Written only now, so the load above found one companion script and made one action. This
    // load finds two scripts and has to report each of them.
    Write("levels/town/level_Attributes.py", "x = 2\n");
    ASSERT_EQ(LoadSceneFile(path.c_str(), nullptr, outside.get(), ""), 1);
  }
  // The scene still loads with result 1; only the scripts are left out, with one log line for
  // each.
  EXPECT_EQ(outside->GetInitActions()->GetCount(), 0);
  EXPECT_TRUE(log.Contains("level.py ignored")) << log.Text();
  EXPECT_TRUE(log.Contains("level_Attributes.py ignored")) << log.Text();
}

}  // namespace
